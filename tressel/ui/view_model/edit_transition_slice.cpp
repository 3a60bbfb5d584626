/*
 * Draws the effect between two neighbours by feeding two off-screen filters into one canvas-sized
 * item. create() writes the links back into the neighbours and gives the filters their items;
 * setLeftSlice() and setRightSlice() move those links later. As time advances,
 * updateGraphicsVisible() decides whether the item shows, and _updateFilterAndProgress() then
 * attaches or detaches the filters and writes the shader's constants.
 */
#include "tressel/ui/view_model/edit_transition_slice.h"

#include <cmath>

#include "quelm/gs_texture.h"
#include "tressel/ui/view_model/edit_graphics_slice.h"

namespace tressel {

namespace {

// Keeps a negative side from wrapping to a huge unsigned number; 1919.6 gives 1920.
std::uint32_t roundedSide(double side) { return side > 0 ? static_cast<std::uint32_t>(std::lround(side)) : 0; }

// Null for an empty pointer and for a slice that is not a graphics slice, which has no link to
// set.
EditGraphicsSlice* asGraphics(const EditSlicePtr& slice) { return dynamic_cast<EditGraphicsSlice*>(slice.get()); }

// Only a link that points at `transition` is its to clear.
void releaseLink(std::shared_ptr<EditTransitionSlice>& link, const EditTransitionSlice* transition) {
    if (link.get() == transition) link.reset();
}

} // namespace

std::shared_ptr<EditTransitionSlice> EditTransitionSlice::create(std::int64_t duration, std::int64_t start,
                                                                 const QString& shader, QSizeF canvasSize,
                                                                 const EditSlicePtr& leftSlice,
                                                                 const EditSlicePtr& rightSlice) {
    auto transition =
        std::make_shared<EditTransitionSlice>(Token{}, duration, start, shader, canvasSize, leftSlice, rightSlice);
    if (leftSlice) {
        // Written here and not in the constructor, where no shared_ptr to the transition exists
        // yet. The assignment replaces whatever transition held this edge before.
        if (auto* graphics = asGraphics(leftSlice)) graphics->_rightTransition = transition;
        transition->_leftFiler.setGsItem(leftSlice->gsItem());
    }
    if (rightSlice) {
        if (auto* graphics = asGraphics(rightSlice)) graphics->_leftTransition = transition;
        transition->_rightFiler.setGsItem(rightSlice->gsItem());
    }
    return transition;
}

EditTransitionSlice::EditTransitionSlice(Token, std::int64_t duration, std::int64_t start, const QString& shader,
                                         QSizeF canvasSize, const EditSlicePtr& leftSlice,
                                         const EditSlicePtr& rightSlice)
    : EditSlice(start, duration),
      _shader(shader),
      _canvasSize(canvasSize),
      _leftSlice(leftSlice),
      _rightSlice(rightSlice),
      _leftFiler(quelm::GsFilter::create(roundedSide(canvasSize.width()), roundedSide(canvasSize.height()))),
      _rightFiler(quelm::GsFilter::create(roundedSide(canvasSize.width()), roundedSide(canvasSize.height()))),
      _constantBuffer(quelm::GsConstantBuffer::create(kConstantDataSize)) {
    _resetGsItem(canvasSize);
}

EditTransitionSlice::~EditTransitionSlice() = default;

void EditTransitionSlice::_resetGsItem(QSizeF size) {
    auto item = quelm::GsItem::create(size.width(), size.height());
    item.setVisible(false);
    item.setSelectable(false);
    item.setHoverable(false);
    if (_constantBuffer) item.setConstantBuffer(*_constantBuffer);
    auto left = _leftFiler.outputTexture();
    auto right = _rightFiler.outputTexture();
    item.setTexture(left ? &*left : nullptr, right ? &*right : nullptr);
    item.setShader(_shader);
    // The effect takes the stacking depth of the left neighbour, or of the right one if there is
    // no left.
    if (auto neighbour = leftSlice()) {
        item.setZ(neighbour->gsItem() ? neighbour->gsItem()->z() : 0);
    } else if (auto neighbour = rightSlice()) {
        item.setZ(neighbour->gsItem() ? neighbour->gsItem()->z() : 0);
    }
    setGsItem(std::move(item));
}

void EditTransitionSlice::setShader(const QString& shader) {
    _shader = shader;
    if (_gsItem) _gsItem->setShader(shader);
}

void EditTransitionSlice::setLeftSlice(const EditSlicePtr& slice) {
    auto current = leftSlice();
    // When the slice is the same as before, its link is left alone here and written again below,
    // which linkNeighbours() relies on. The caller must hold its own reference to the transition,
    // since the link dropped here is a strong one and could be the last.
    if (current && current != slice) {
        if (auto* graphics = asGraphics(current)) releaseLink(graphics->_rightTransition, this);
    }
    _leftSlice = slice;
    if (slice) {
        if (auto* graphics = asGraphics(slice)) {
            graphics->_rightTransition = std::static_pointer_cast<EditTransitionSlice>(shared_from_this());
        }
    }
    _leftFiler.setGsItem(slice ? slice->gsItem() : nullptr);
}

void EditTransitionSlice::setRightSlice(const EditSlicePtr& slice) {
    auto current = rightSlice();
    if (current && current != slice) {
        if (auto* graphics = asGraphics(current)) releaseLink(graphics->_leftTransition, this);
    }
    _rightSlice = slice;
    if (slice) {
        if (auto* graphics = asGraphics(slice)) {
            graphics->_leftTransition = std::static_pointer_cast<EditTransitionSlice>(shared_from_this());
        }
    }
    _rightFiler.setGsItem(slice ? slice->gsItem() : nullptr);
}

void EditTransitionSlice::linkNeighbours() {
    // Setting the same neighbours again looks idle but takes back links that another transition
    // wrote over. A dead neighbour comes as null and clears its filter's item.
    setLeftSlice(leftSlice());
    setRightSlice(rightSlice());
}

void EditTransitionSlice::releaseNeighbours() {
    if (auto* graphics = asGraphics(leftSlice())) releaseLink(graphics->_rightTransition, this);
    if (auto* graphics = asGraphics(rightSlice())) releaseLink(graphics->_leftTransition, this);
}

std::int64_t EditTransitionSlice::dTime() const {
    auto left = leftSlice();
    auto right = rightSlice();
    if (!left || !right) return 0;
    // A left slice from 0 lasting 1000 and a right one from 1200 give 200; a right one from 900
    // gives -100.
    return right->start() - left->start() - left->duration();
}

TransitionConstantData EditTransitionSlice::constantsAt(std::int64_t t) const {
    TransitionConstantData data;
    // The division is done in double, as whole numbers would give 0 until the end: start 1000,
    // duration 500 and t 1250 give 0.5.
    data.progress = duration() == 0
                        ? 1.0f
                        : static_cast<float>(static_cast<double>(t - start()) / static_cast<double>(duration()));
    data.aspect = static_cast<float>(_canvasSize.width() / _canvasSize.height());
    return data;
}

QCoro::Task<> EditTransitionSlice::readFrame(std::int64_t) { co_return; }

void EditTransitionSlice::updateGraphicsVisible(std::int64_t t) {
    if (_gsItem) {
        const bool bothAlive = leftSlice() && rightSlice();
        // With start 1000, duration 500 and a gap of 200 the item shows from 1000 up to but not
        // including 1700. EditVideoSlice::_isActive() uses the same window, so the two must change
        // together.
        const std::int64_t end = start() + duration() + (bothAlive ? dTime() : 0);
        _gsItem->setVisible(start() <= t && t < end);
    }
    _updateFilterAndProgress(t);
}

void EditTransitionSlice::_updateFilterAndProgress(std::int64_t t) {
    // Reads the visibility set just before, so the order in updateGraphicsVisible() matters. The
    // flag lets attach and detach run only when that visibility changes, not at each time step.
    if (!_gsItem || !_gsItem->isVisible()) {
        if (_filtersAttached) {
            _leftFiler.detach();
            _rightFiler.detach();
            _filtersAttached = false;
        }
        return;
    }
    if (!_filtersAttached) {
        _leftFiler.attach();
        _rightFiler.attach();
        _filtersAttached = true;
    }
    _constants = constantsAt(t);
    if (_constantBuffer) _constantBuffer->update(&_constants, sizeof(_constants));
}

} // namespace tressel
