/*
 * Turns pointer events into live edits of the engine items and, at release, into undo entries. A
 * hover comes first, since it finds the handle under the pointer and stores the anchor and side
 * ratio that a later stretch uses. A press only notes its point and clears what the last gesture
 * left; the moves then change the items at once, and the first step stores the values from before
 * the change. The release compares those stored values with what the items hold by then.
 */
#include "tressel/ui/widget/preview/preview_editor.h"

#include <cmath>
#include <limits>

#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/undo/change_stack.h"
#include "tressel/undo/value_changes.h"

namespace tressel {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

PreviewEditor::PreviewEditor(EditProjectPtr project, TrackViewportModel* viewport)
    : _editProject(std::move(project)), _viewport(viewport) {}

// The 0 returned without a view is a working value: hitHandle finds no handle at it, and
// _snapItemMovement turns it into a threshold of 0, which no distance is below.
double PreviewEditor::_previewScale() const { return _gsView ? _gsView->previewScale() : 0; }

void PreviewEditor::_requestRealtime() const {
    if (realtime) realtime();
}

void PreviewEditor::_hideGuides() const {
    if (!_gsView) return;
    _gsView->setClampX(kNaN);
    _gsView->setClampY(kNaN);
}

void PreviewEditor::_updateCursorForHandle() {
    _cursor = _handleType != HandleCode::none ? Cursor::precise : Cursor::normal;
}

ItemFrame PreviewEditor::_frameOf(const quelm::GsItem& item) const {
    return {item.pos(), item.size(), item.rotation()};
}

// --- pointer events ------------------------------------------------------------------------

void PreviewEditor::onMouseDown(bool primaryAlone, bool secondaryAlone, QPointF p) {
    _isRightButtonDown = secondaryAlone;
    if (!primaryAlone) return;
    // Must run before _isMouseDown is set, because dropStaleHandle leaves the handle alone during
    // a press.
    dropStaleHandle();
    _requestRealtime();
    _isMouseDown = true;
    _isMouseMoved = false;
    _isPressOnSelected = _selectedAtPos(p);
    _mouseDownPos = p;
    _movedOffset = {0, 0};
    // The three start values are filled by the first step that finds them empty, so one left over
    // would give the next gesture a wrong starting point in its undo entry.
    _moveStartPositions.reset();
    _stretchStartRect.reset();
    _rotateStartAngle.reset();
}

void PreviewEditor::onMouseMove(QPointF p) {
    if (!_isMouseDown) return;
    _requestRealtime();
    if (!_isMouseMoved && !_isPressOnSelected && _handleType == HandleCode::none) {
        // A press on an unselected item and a drag select that item and move it in one go.
        _processClick(p);
        _isPressOnSelected = _selectedAtPos(p);
    }
    if (_handleType == HandleCode::rotate) {
        if (!_rotateStartAngle && _handleItem) _rotateStartAngle = _handleItem->rotation();
        _rotateItem(p);
    } else if (_handleType != HandleCode::none) {
        _stretchItem(p);
    } else if (_isPressOnSelected) {
        _cursor = Cursor::move;
        _moveItems(p);
    }
    _isMouseMoved = true;
}

PreviewEditor::Release PreviewEditor::onMouseUp(QPointF p, QPointF viewPos, std::int64_t nowMs) {
    if (_isRightButtonDown) {
        _isRightButtonDown = false;
        return {true};
    }
    if (!_isMouseDown) return {};
    _requestRealtime();
    // Selection waits for the release, so a press on one of several selected items can still
    // become a drag of them all. It also comes before the double-click search below, which looks
    // for the selected slice.
    if (!_isMouseMoved && _handleType == HandleCode::none) _processClick(p);

    // Has to read the previous release before the next two lines overwrite it.
    const bool doubleClick = isDoubleClick(_lastClickTime, _lastClickPos, nowMs, viewPos);
    _lastClickTime = nowMs;
    _lastClickPos = viewPos;
    if (doubleClick && _viewport) {
        // Opens the panel of the first selected slice; an open panel keeps its slice.
        for (const auto& track : _editProject->tracks()) {
            for (const auto& slice : track->slices) {
                if (!_viewport->editingSlice() && slice->selected()) _viewport->setEditingSlice(slice);
            }
        }
    }

    _isMouseDown = false;
    _isMouseMoved = false;
    _updateCursorForHandle();
    _recordGesture();
    _hideGuides();
    _editProject->previewNotifier.update();
    return {};
}

void PreviewEditor::onMouseHover(QPointF p) {
    if (!_gsScene) return;
    _requestRealtime();
    // Held in a local because `hovered` points into this list and the second loop finds the item
    // by comparing element addresses.
    auto items = _gsScene->items();
    const quelm::GsItem* hovered = nullptr;
    for (const auto& item : items) {
        if (item.isVisible() && item.isHoverable() && !item.isSelected() && frameContains(_frameOf(item), p)) {
            hovered = &item;
        }
    }
    for (const auto& item : items) item.setHovered(&item == hovered);
    _hoveredItem = hovered ? hovered->address() : 0;
    _findHandleAtPos(p);
    _updateCursorForHandle();
}

void PreviewEditor::onMouseEnter() { _requestRealtime(); }

// --- hit tests and selection ---------------------------------------------------------------

bool PreviewEditor::_selectedAtPos(QPointF p) const {
    if (!_gsScene) return false;
    for (const auto& item : _gsScene->items()) {
        if (item.isSelected() && frameContains(_frameOf(item), p)) return true;
    }
    return false;
}

void PreviewEditor::_processClick(QPointF p) {
    if (!_gsScene) return;
    std::uintptr_t hit = 0;
    for (const auto& item : _gsScene->items()) {
        if (!item.isVisible() || !item.isSelectable()) continue;
        // Every candidate loses its selection first; the hit gets it back through its slice.
        item.setSelected(false);
        // No break here: the last item in the list that contains p wins, the same rule as in
        // onMouseHover.
        if (frameContains(_frameOf(item), p)) hit = item.address();
    }
    EditSlicePtr chosen;
    for (const auto& track : _editProject->tracks()) {
        for (const auto& slice : track->slices) {
            const bool isHit = hit != 0 && slice->gsItem() && slice->gsItem()->address() == hit;
            slice->setSelected(isHit);
            if (isHit && !chosen) chosen = slice;
        }
    }
    // A single click switches an open panel to the clicked slice but never opens one.
    if (chosen && _viewport && _viewport->editingSlice()) _viewport->setEditingSlice(chosen);
    _editProject->timelineNotifier.update();
}

void PreviewEditor::_findHandleAtPos(QPointF p) {
    if (!_gsView || !_gsScene) return;
    _handleItem.reset();
    _handleType = HandleCode::none;
    const double scale = _previewScale();
    for (auto& item : _gsScene->items()) {
        if (!item.isSelected()) continue;
        const ItemFrame frame = _frameOf(item);
        const int code = hitHandle(frame, p, scale);
        if (code == HandleCode::none) continue;
        // A later selected item owns a handle that overlaps an earlier one's.
        _handleType = code;
        // An unturned 200 x 100 item centred at (100, 50) and held at its bottom-right corner
        // (code 10) keeps (0, 0) fixed. Anchor and ratio are taken once here, so the rounding in
        // each stretch step cannot add up to a drift.
        _fixedPos = frame.centre + rotateVec2(handleAnchor(code, frame.size), frame.rotation);
        _aspectRatio = frame.size.height() > 0 ? frame.size.width() / frame.size.height() : 1;
        _handleItem = std::move(item);
    }
}

void PreviewEditor::dropStaleHandle() {
    if (_isMouseDown || !_handleItem) return;
    bool present = false;
    if (_gsScene) {
        for (const auto& item : _gsScene->items()) {
            if (item.address() == _handleItem->address()) {
                present = item.isSelected();
                break;
            }
        }
    }
    if (present) return;
    _handleItem.reset();
    _handleType = HandleCode::none;
    _updateCursorForHandle();
}

// --- moving --------------------------------------------------------------------------------

void PreviewEditor::_moveItems(QPointF p) {
    if (!_gsScene || !_gsView) return;
    // The step is the pointer's travel since the press minus what the items have already moved,
    // snap corrections included, so a snapped item can break free. Take a centre starting at x =
    // -37, a threshold of 10 and only the centre line near: a travel of 30 reaches -7 and snaps to
    // 0, leaving an offset of 37. A travel of 31 gives a step of -6, which is corrected to 0; a
    // travel of 48 gives 11, out of reach, and the item follows the pointer.
    QPointF step = (p - _mouseDownPos) - _movedOffset;
    step = _snapItemMovement(step);
    _movedOffset += step;
    std::vector<std::pair<quelm::GsItem, QPointF>> notes;
    for (auto& item : _gsScene->items()) {
        if (!item.isSelected()) continue;
        const QPointF pos = item.pos();
        item.setPos(pos + step);
        notes.emplace_back(std::move(item), pos);
    }
    // Only the first step's positions are kept as the start; the lists of later steps are dropped.
    if (!_moveStartPositions) _moveStartPositions = std::move(notes);
}

QPointF PreviewEditor::_snapItemMovement(QPointF step) {
    if (!_gsScene || !_gsView) return step;
    const double scale = _previewScale();
    for (const auto& item : _gsScene->items()) {
        if (!item.isSelected()) continue;
        const ItemFrame frame = _frameOf(item);
        // Only the first selected item is measured, and its correction goes to all of them, which
        // keeps their spacing. The threshold is in view pixels and is converted to scene units: at
        // scale 0.5 it reaches 20.
        const SnapOffset snap = getSnapOffset(frame.centre + step, frame.size, _gsScene->size(), frame.rotation,
                                              scale > 0 ? kSnapDistance / scale : 0);
        // A NaN guide stays NaN after the multiplication, so an axis that did not snap clears its
        // guide.
        _gsView->setClampX(snap.guide.x() * scale);
        _gsView->setClampY(snap.guide.y() * scale);
        return step + snap.correction;
    }
    _hideGuides();
    return step;
}

// --- stretching and turning ----------------------------------------------------------------

void PreviewEditor::_stretchItem(QPointF p) {
    if (!_handleItem) return;
    const ItemFrame frame = _frameOf(*_handleItem);
    if (!_stretchStartRect) _stretchStartRect = frame;
    // A default QSizeF is -1 x -1, which stretchFrame's floor of one pixel overrides, so an item
    // without a bound needs no special case.
    QSizeF minimum;
    if (minimumSize) {
        if (auto slice = _editProject->findSliceByGsItem(*_handleItem)) minimum = minimumSize(*slice).value_or(QSizeF());
    }
    const StretchResult result = stretchFrame(frame, _handleType, p, _fixedPos, _aspectRatio, minimum);
    _handleItem->setPos(result.centre);
    _handleItem->setSize(result.size);
}

void PreviewEditor::_rotateItem(QPointF p) {
    if (!_handleItem) return;
    // At the very centre there is no direction to point at; the item keeps its angle.
    if (auto angle = rotationTowards(_handleItem->pos(), p)) _handleItem->setRotation(*angle);
}

void PreviewEditor::_recordGesture() {
    ChangeStack& stack = ChangeStack::instance();
    if (_moveStartPositions) {
        // The offset is the net movement, so a drag out and back to its start records nothing.
        if (std::hypot(_movedOffset.x(), _movedOffset.y()) > kMinRecordedMove) {
            ChangeList group;
            for (const auto& [item, start] : *_moveStartPositions) {
                if (auto slice = _editProject->findSliceByGsItem(item))
                    group.push_back(std::make_shared<PositionChange>(slice, start, item.pos()));
            }
            stack.addGroup(std::move(group));
        }
        _moveStartPositions.reset();
    } else if (_stretchStartRect) {
        if (_handleItem) {
            if (auto slice = _editProject->findSliceByGsItem(*_handleItem)) {
                // Both changes are needed because a stretch also shifts the centre to hold the
                // anchor in place.
                stack.addGroup({std::make_shared<PositionChange>(slice, _stretchStartRect->centre, _handleItem->pos()),
                                std::make_shared<SizeChange>(slice, _stretchStartRect->size, _handleItem->size())});
            }
        }
        _stretchStartRect.reset();
    } else if (_rotateStartAngle) {
        if (_handleItem) {
            if (auto slice = _editProject->findSliceByGsItem(*_handleItem))
                stack.add(std::make_shared<RotateChange>(slice, *_rotateStartAngle, _handleItem->rotation()));
        }
        _rotateStartAngle.reset();
    }
}

} // namespace tressel
