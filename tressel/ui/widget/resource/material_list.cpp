/*
 * Paints the materials of a ResourceModel as a wrapped grid of thumbnails with name lines, and
 * turns mouse and key events into selection changes, drags and delete or zoom callbacks. A model
 * change queues _applyModel, which takes a new snapshot of the list, drops stale cache entries and
 * selected items, and then lays the grid out. Painting, hit testing and dragging index into that
 * snapshot, so it and the base class's geometry have to change together. The selection belongs to
 * the owner and is edited here through a reference, which is how the delete callback knows what
 * was picked.
 */
#include "tressel/ui/widget/resource/material_list.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <unordered_set>

#include "tressel/generated/l10n.h"
#include "tressel/ui/view_model/language_provider.h"
#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/widget/parts/asset_image.h"
#include "tressel/ui/widget/parts/control_style.h"
#include "tressel/ui/widget/resource/resource_menu.h"

namespace tressel {

using namespace material_grid;

namespace {

const QColor kSelectedBorder(0xF5, 0xA6, 0x23);
const QColor kHoveredBorder(0xC0, 0xC0, 0xC0);
const QColor kSubtitleGround(0xF0, 0xF0, 0xF0);
const QColor kEmptyNote(0x99, 0x99, 0x99);
// Serves both as the height the picture is scaled to at most and as the space kept for it when the
// asset is null.
constexpr int kEmptyPictureHeight = 116;

} // namespace

_MaterialList::_MaterialList(ResourceModelPtr resource, const TrackViewportModel* viewport,
                             MaterialSelection& selection, std::function<void()> onDelete,
                             std::function<void(int)> onZoomWheel, QWidget* parent)
    : ResourceGridView(parent),
      _resource(std::move(resource)),
      _viewport(viewport),
      _selectedMaterial(selection),
      _onDelete(std::move(onDelete)),
      _onZoomWheel(std::move(onZoomWheel)),
      _cellSize(material_grid::cellSize(1)) {
    setObjectName(QStringLiteral("materialList"));
    setFocusPolicy(Qt::StrongFocus);
    setStyleSheet(QStringLiteral(
        "QToolTip{color:#333333;background:white;border:1px solid #C0C0C0;font-size:12px;}"));
    connect(_resource.get(), &ResourceModel::changed, this, &_MaterialList::_scheduleApply);
    // On the application rather than on the grid, so that Ctrl is tracked while another widget has
    // the keyboard focus.
    qApp->installEventFilter(this);
    // Called directly, not queued, so materials() and the layout are filled as soon as the
    // constructor returns.
    _applyModel();
}

_MaterialList::~_MaterialList() {
    qApp->removeEventFilter(this);
    if (_menu) _menu->close();
}

QFont _MaterialList::nameFont() { return style::uiFont(11); }

void _MaterialList::setCellSize(QSizeF size) {
    if (size == _cellSize) return;
    _cellSize = size;
    relayout();
}

// Queued with this grid as the context object, so Qt drops the call if the grid is destroyed
// first. Three model signals in a row post one call: the first sets the flag and the other two
// return at once.
void _MaterialList::_scheduleApply() {
    if (_applyPending) return;
    _applyPending = true;
    QMetaObject::invokeMethod(this, &_MaterialList::_applyModel, Qt::QueuedConnection);
}

void _MaterialList::_applyModel() {
    // Cleared before the model is read, so a change signalled while this runs can schedule another
    // pass.
    _applyPending = false;
    // The indices of cells refer to this copy. The relayout at the end takes its count from it, so
    // do not return in between: the old count could then index past a shorter list.
    _materials = _resource->materialList();
    // Thumbnails of materials that left the model go; those merely hidden by the filter stay.
    std::unordered_set<const EditMaterialData*> alive;
    for (const auto& material : _resource->materials) alive.insert(material.get());
    for (auto it = _cache.begin(); it != _cache.end();) {
        // erase already returns the following iterator, so the loop advances by hand only past
        // entries it keeps.
        it = alive.count(it->first) ? std::next(it) : _cache.erase(it);
    }
    // A material that is no longer shown cannot stay selected.
    _selectedMaterial.items.removeIf([this](const EditMaterialDataPtr& m) { return !_materials.contains(m); });
    relayout();
}

// The base class calls this from relayout. The cell count comes from _materials, which is why
// paintCell can use its index without a range check.
GridGeometry _MaterialList::layoutFor(double width) const {
    return wrapGrid(width, _cellSize, kSpacing, kRunSpacing, QMarginsF(kSideMargin, 0, kSideMargin, 0),
                    int(_materials.size()));
}

// The cache is keyed by raw address, and the weak owner proves that the entry still belongs to
// this material. A fresh entry has an empty owner, so it takes the same reset path. The returned
// reference survives later insertions into the map, but not the erase in _applyModel.
_MaterialList::Cached& _MaterialList::cached(const EditMaterialDataPtr& material) {
    Cached& entry = _cache[material.get()];
    if (entry.owner.lock() != material) {
        entry = Cached(); // a new material at a freed one's address
        entry.owner = material;
    }
    return entry;
}

// Subtitles get a box drawn anew on each call, while other materials go through the cache: decoded
// once, then scaled per size. An empty size gives a null pixmap.
QPixmap _MaterialList::picture(const EditMaterialDataPtr& material, QSize size) {
    if (size.isEmpty()) return {};
    if (auto* subtitle = dynamic_cast<const SubtitleData*>(material.get())) {
        QPixmap box(size);
        box.fill(kSubtitleGround);
        QPainter painter(&box);
        painter.setFont(style::uiFont(10));
        painter.setPen(subtitle->color.isValid() ? subtitle->color : QColor(Qt::black));
        painter.drawText(box.rect(), Qt::AlignCenter, LanguageProvider::getSubtitleLabel());
        return box;
    }
    Cached& entry = cached(material);
    if (!entry.triedDecode) {
        // Set before the attempt and kept whatever comes of it. Bytes that are not an image leave
        // `decoded` null, and without the flag they would be decoded again at each paint.
        entry.triedDecode = true;
        if (material->thumbnail) {
            entry.decoded = QImage::fromData(*material->thumbnail);
            ++_decoded;
        }
    }
    // Covers both a material without thumbnail bytes and one whose bytes did not decode. These
    // cells share one scaled picture, remade when the size asked for changes.
    if (entry.decoded.isNull()) {
        if (_noneScaled.size() != size) {
            _noneScaled = assetPixmap(QStringLiteral("assets/images/resource/thumbnail_none.png"))
                              .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        return _noneScaled;
    }
    if (entry.scaled.size() != size) {
        // Scaled from the decoded image and not from the last scaled one, so zooming out and in
        // again loses no detail. One size is kept per material: a drag asks for its own size and
        // replaces the cell's, which the next paint then makes again.
        entry.scaled = QPixmap::fromImage(entry.decoded.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    return entry.scaled;
}

EllipsisText _MaterialList::nameLine(int index) {
    if (index < 0 || index >= _materials.size()) return {};
    const EditMaterialDataPtr& material = _materials.at(index);
    Cached& entry = cached(material);
    const double width = _cellSize.width();
    // The cut text depends on the cell width, so a zoom step measures it again. The initial width
    // of -1 matches no real cell, which forces the first measurement.
    if (entry.nameWidth != width) {
        entry.name = ellipsisText(materialName(*material), nameFont(), width);
        entry.nameWidth = width;
    }
    return entry.name;
}

void _MaterialList::paintCell(QPainter& painter, int index, const QRectF& rect) {
    const EditMaterialDataPtr& material = _materials.at(index);
    const QRectF pictureArea = material_grid::pictureRect(rect);
    painter.drawPixmap(pictureArea.topLeft(), picture(material, pictureArea.size().toSize()));
    const bool selected = _selectedMaterial.contains(material);
    // One frame at most: a cell that is both selected and hovered gets the selection colour.
    if (selected || index == hoveredIndex()) {
        QPen pen(selected ? kSelectedBorder : kHoveredBorder, kBorder);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Qt centres a stroke on its outline, so drawn on frameRect itself half of the border
        // would fall outside it. Hence the shift inwards by kBorder / 2.
        painter.drawRect(material_grid::frameRect(rect).adjusted(kBorder / 2, kBorder / 2, -kBorder / 2, -kBorder / 2));
    }
    const EllipsisText name = nameLine(index);
    painter.setFont(nameFont());
    painter.setPen(style::kDarkText);
    const QRectF line = material_grid::nameRect(rect);
    // A name that fits nowhere starts at the left edge and is cut at the right one.
    painter.drawText(line, (name.clipped ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter, name.text);
}

// Centres the picture, a gap of 10 and the note as one block. In a view 400 high with a picture of
// 116 and a note of 20, the block is 146 high and starts at 127.
void _MaterialList::paintEmpty(QPainter& painter) {
    const QPixmap none = assetPixmap(QStringLiteral("assets/images/resource/material_none.png"));
    const QFont font = style::uiFont(12);
    const QString note = S::of(this).resEmptyNote();
    const QRect viewportRect = viewport()->rect();
    // Measured with the same font, width and wrapping as the drawing below, so the height reserved
    // is that of the wrapped text.
    const QRect textBounds =
        QFontMetrics(font).boundingRect(viewportRect, Qt::AlignHCenter | Qt::TextWordWrap, note);
    const QSize pictureSize = none.isNull() ? QSize(0, kEmptyPictureHeight)
                                            : none.size().scaled(viewportRect.width(), kEmptyPictureHeight,
                                                                 Qt::KeepAspectRatio);
    const int total = pictureSize.height() + 10 + textBounds.height();
    // A view lower than the block shows it from the top edge instead of cutting off the picture's
    // upper part.
    const int top = std::max(0, (viewportRect.height() - total) / 2);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!none.isNull()) {
        painter.drawPixmap(QRect(QPoint((viewportRect.width() - pictureSize.width()) / 2, top), pictureSize), none);
    }
    painter.setFont(font);
    painter.setPen(kEmptyNote);
    painter.drawText(QRect(0, top + pictureSize.height() + 10, viewportRect.width(), textBounds.height()),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, note);
}

// The modifiers cover a Ctrl that went down while another application had the keyboard, which the
// key filter never saw.
bool _MaterialList::ctrlHeld(const QMouseEvent* event) const {
    return _ctrl || (event->modifiers() & Qt::ControlModifier);
}

void _MaterialList::pressed(int, QMouseEvent* event) {
    // The menu opens on release but at the point of the press, so a small slip of the pointer in
    // between does not move it.
    if (event->button() == Qt::RightButton) _lastRightClick = event->globalPosition().toPoint();
}

// The base class calls this when no drag took place. The index is that of the cell under the
// release, which can differ from the pressed one.
void _MaterialList::released(int index, QMouseEvent* event) {
    const EditMaterialDataPtr material = index >= 0 ? _materials.at(index) : nullptr;
    if (event->button() == Qt::LeftButton) {
        if (material) _selectedMaterial.click(material, ctrlHeld(event));
        else _selectedMaterial.clickEmpty(ctrlHeld(event));
        // Brings the keyboard back to the grid, so that Delete reaches keyPressEvent after a
        // click.
        setFocus();
        viewport()->update();
    } else if (event->button() == Qt::RightButton && material) {
        // Must come before the menu: its Delete entry carries no material and acts on the shared
        // selection.
        _selectedMaterial.rightClick(material);
        viewport()->update();
        _showContextMenu(_lastRightClick);
    }
}

void _MaterialList::_showContextMenu(QPoint globalPos) {
    if (_menu) _menu->close();
    QMenu* menu = makeResourceMenu(this);
    menu->setObjectName(QStringLiteral("materialMenu"));
    QPointer<_MaterialList> self(this);
    menu->addAction(S::of(this).delete_(), this, [self] {
        if (self && self->_onDelete) {
            // Runs a local copy, because the action may destroy the grid and with it the member
            // function object that would still be executing.
            auto onDelete = self->_onDelete;
            onDelete();
        }
    });
    _menu = menu;
    // popup returns at once, unlike exec, so no nested event loop runs inside the mouse release.
    menu->popup(globalPos);
}

std::optional<ResourceDragStart> _MaterialList::dragStart(int index, QPoint hotSpot, Qt::KeyboardModifiers modifiers) {
    if (index < 0 || index >= _materials.size()) return std::nullopt;
    const EditMaterialDataPtr material = _materials.at(index);
    // The selection is updated before the drag begins. The base class repaints nothing for it,
    // hence the update below.
    _selectedMaterial.dragStart(material, _ctrl || (modifiers & Qt::ControlModifier));
    viewport()->update();
    return ResourceDragStart{material, picture(material, QSize(kDragWidth, kDragHeight)), hotSpot};
}

void _MaterialList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) {
        event->accept();
        if (_onDelete) {
            // Copied for the same reason as in the menu. Nothing of the grid is touched after the
            // call.
            auto onDelete = _onDelete;
            onDelete();
        }
        return;
    }
    // Delete is the grid's only key; the arrows step the play position, Space plays.
    event->ignore();
}

void _MaterialList::wheelEvent(QWheelEvent* event) {
    // Zooming comes first: the callback may change the cell size and so the scroll range, and the
    // base class then scrolls within the new range.
    if (_viewport && _viewport->ctrlPressed() && _onZoomWheel) {
        auto onZoomWheel = _onZoomWheel;
        onZoomWheel(event->angleDelta().y());
    }
    ResourceGridView::wheelEvent(event);
}

void _MaterialList::showEvent(QShowEvent* event) {
    ResourceGridView::showEvent(event);
    // Lets Delete work as soon as the page appears, without a click in the grid first.
    setFocus();
}

bool _MaterialList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = indexAtView(help->pos());
        // The full name is offered over the name line alone, not over the picture. The same
        // rectangle goes to showText, so Qt hides the tip once the pointer leaves it.
        if (index >= 0 && material_grid::nameRect(cellRectInView(index)).contains(help->pos())) {
            QToolTip::showText(help->globalPos(), materialName(*_materials.at(index)), viewport(),
                               material_grid::nameRect(cellRectInView(index)).toAlignedRect());
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return ResourceGridView::viewportEvent(event);
}

bool _MaterialList::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The filter sees the event once for every widget it is offered to; setting the flag again is harmless.
        if (key->key() == Qt::Key_Control && !key->isAutoRepeat()) _ctrl = event->type() == QEvent::KeyPress;
    }
    return ResourceGridView::eventFilter(watched, event);
}

} // namespace tressel
