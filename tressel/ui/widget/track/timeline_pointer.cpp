// _TimelineWidgetState: press, move, release and hover, and the records a release commits.
#include <QLineF>
#include <QRectF>
#include <algorithm>
#include <cmath>

#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/widget/track/timeline_units.h"
#include "tressel/ui/widget/track/timeline_widget_state.h"
#include "tressel/undo/structure_changes.h"
#include "tressel/undo/timing_changes.h"

namespace tressel {

namespace {

// A null transition counts as not two-sided, so the result of a failed lookup can be passed
// straight in.
bool isTwoSided(const EditTransitionSlicePtr& transition) {
    return transition && transition->leftSlice() && transition->rightSlice();
}

} // namespace

// A transition under the pointer wins over the slice that carries it.
EditSlicePtr _TimelineWidgetState::_panelTarget(const EditSlicePtr& slice, QPointF pos) const {
    if (auto transition = _findClickTransition(slice, pos)) return transition;
    return slice;
}

// Decides what the gesture will be; moves and the release only follow the state set here. A left
// press becomes a group move, a drag or trim of one slice, or a rubber band on empty ground. The
// press position is kept because later offsets are measured from it.
void _TimelineWidgetState::_onMouseButtonDown(const TimelinePointer& event) {
    const QPointF pos = event.pos;
    _isCtrlDown = event.ctrl;
    _tempModel.reset();
    _isDragging = false;
    stopPlayback(false);
    _downX = pos.x();
    _downY = pos.y();

    if (event.buttons == Qt::RightButton) {
        _isRightButton = true;
        const EditSlicePtr slice = _findSliceAtPos(pos);
        _isMultiSelect = false;
        // A right press inside a selection of several slices leaves it whole. Without the early
        // return, _unSelectedAll would cut it down to one slice.
        if (slice && slice->selected() && _getSelectedSliceCount() > 1) {
            _isMultiSelect = true;
            return;
        }
        _unSelectedAll();
        _touchSlice = slice;
        _menuSlice = slice;
        if (slice) {
            slice->setSelected(true);
            // Only the menu target becomes the transition; the slice itself stays selected and
            // touched.
            if (auto transition = _findClickTransition(slice, pos)) _menuSlice = transition;
        }
        _updateTimeline();
        return;
    }

    _isRightButton = false;
    // A transition picked for the menu is not the target of the keys once the user clicked on.
    if (_menuSlice && _menuSlice->type() == EditSliceType::transition) _menuSlice = nullptr;
    if (onPointerDownChanged) onPointerDownChanged(true);

    const std::int64_t now = clock();
    // Compared with the previous left press, so this must run before _lastDownTime and
    // _lastDownPos are overwritten at the end. A right press returns earlier and does not count.
    const bool isDoubleClick = now - _lastDownTime < kDoubleClickMs &&
                               std::abs(pos.x() - _lastDownPos.x()) < kDoubleClickPx &&
                               std::abs(pos.y() - _lastDownPos.y()) < kDoubleClickPx;

    const EditSlicePtr slice = _findSliceAtPos(pos);
    _isMultiSelect = false;
    // Pressing a selected slice, or any slice with Ctrl, keeps the others selected. If it turns
    // out to be the only one, the press is handled as a single drag or trim. Ctrl on empty ground
    // still clears the selection and starts a rubber band.
    if (slice && (slice->selected() || _isCtrlDown)) {
        slice->setSelected(true);
        _isMultiSelect = _getSelectedSliceCount() > 1;
    }
    // Runs before the gesture can change a slice's times; the release calls
    // removeChangedTransition once they have changed.
    _editProject->recordTransitionTime();

    if (_isMultiSelect) {
        if (isDoubleClick) _viewport->setEditingSlice(_panelTarget(slice, pos));
        // A group is only ever moved: a press near a slice edge does not trim here.
        _touchMode = TouchMode::center;
        _tempModel.isGroupMoving = true;
        _updateTimeline();
    } else {
        _unSelectedAll();
        _touchSlice = slice;
        if (slice) {
            slice->setSelected(true);
            const double startX = timeToX(slice->start(), _pps(), _offsetX());
            const double endX = timeToX(slice->start() + slice->duration(), _pps(), _offsetX());
            // The left edge is tested first, so on a slice so narrow that both margins overlap,
            // the press trims the start.
            if (startX - kSliceEdgeMargin <= pos.x() && pos.x() <= startX + kSliceEdgeMargin) {
                _touchMode = TouchMode::left;
            } else if (endX - kSliceEdgeMargin <= pos.x() && pos.x() <= endX + kSliceEdgeMargin) {
                _touchMode = TouchMode::right;
            } else {
                _touchMode = TouchMode::center;
            }
            _tempModel.editSlice = slice;
            // Starting from the stored values keeps the slice from jumping when drawn, and gives a
            // release after a long hold without a move valid numbers to commit.
            _tempModel.tempPts = slice->start();
            _tempModel.tempDuration = slice->duration();
            _tempModel.isEditing = true;
            // While something is already being edited, a single press switches to the new target;
            // otherwise it takes a double click.
            if (_viewport->editingSlice() || isDoubleClick) _viewport->setEditingSlice(_panelTarget(slice, pos));
        } else {
            _tempModel.selectStart = pos;
            _tempModel.selectEnd = pos;
            _tempModel.isSelecting = true;
            _viewport->setEditingSlice(nullptr);
        }
        _editProject->notifyListeners();
    }

    if (slice) {
        // The inner maximum keeps the upper bound from falling below 0, since std::clamp needs its
        // bounds in order.
        const std::int64_t t = std::clamp<std::int64_t>(frameFloor(px2time(pos.x() + _offsetX(), _pps())), 0,
                                                        std::max<std::int64_t>(0, _editProject->duration()));
        const double playX = timeToX(_editProject->previewPts(), _pps(), _offsetX());
        // A press close to the play position leaves it alone, so small misses do not shift it.
        if (std::abs(playX - pos.x()) > kSeekSlackPx) _editProject->setPreviewPts(t);
    }
    _lastDownTime = now;
    _lastDownPos = pos;
}

// Offsets are measured from the press, not from the previous event. The stored times stay
// unchanged during the gesture, so each move is worked out afresh and rounding does not add up.
void _TimelineWidgetState::_onMouseMove(const TimelinePointer& event) {
    if (_isRightButton) return;
    const QPointF pos = event.pos;
    const double dx = pos.x() - _downX;
    const double dy = pos.y() - _downY;
    if (!_isDragging) {
        // Holding long enough starts a drag as well as moving far enough. Once set, the flag
        // stays, so a drag can return to its starting point without stopping.
        _isDragging = clock() - _lastDownTime >= kDragDelayMs || std::abs(dx) >= kDragDistancePx ||
                      std::abs(dy) >= kDragDistancePx;
        if (!_isDragging) return;
    }

    if (!_tempModel.isEditing) {
        if (_tempModel.isSelecting) {
            const QRectF band = QRectF(_tempModel.selectStart, pos).normalized();
            const double pps = _pps();
            for (const TimelineRow& row : timelineRows(*_editProject, _offsetY())) {
                // The band has to reach more than 2 px below the top of a row to touch its slices.
                const bool rowCrossed = band.top() < row.bottom() && band.bottom() > row.top + 2;
                for (const auto& slice : row.track->slices) {
                    if (slice->type() == EditSliceType::transition) continue;
                    const double startX = timeToX(slice->start(), pps, _offsetX());
                    const double endX = timeToX(slice->start() + slice->duration(), pps, _offsetX());
                    const bool inside = rowCrossed && endX > band.left() && band.right() > startX;
                    // The selection follows the band in both directions: slices it no longer
                    // covers are deselected again.
                    if (slice->selected() != inside) slice->setSelected(inside);
                }
            }
            _tempModel.selectEnd = pos;
            _updateTimeline();
        } else if (_tempModel.isGroupMoving) {
            // Only the offset is kept; getSlicePosition draws the slices with it and
            // _groupMoveChanges applies it on release.
            _tempModel.groupOffsetX = dx;
            _updateTimeline();
        }
        return;
    }
    if (!_touchSlice) return;
    switch (_touchMode) {
    case TouchMode::center: _moveCenter(dx, dy); break;
    case TouchMode::left: _moveLeftBar(dx); break;
    case TouchMode::right: _moveRightBar(dx); break;
    case TouchMode::none: break;
    }
}

// Clears what the change builders read, so the release calls it only after the list is complete.
// The touched slice and the selection remain.
void _TimelineWidgetState::_onTouchUp() {
    _isMultiSelect = false;
    _touchMode = TouchMode::none;
    _tempModel.reset();
    _isDragging = false;
}

void _TimelineWidgetState::_onMouseButtonUp(const TimelinePointer& event) {
    // A right press never announced a pressed pointer, so this branch returns before the callback
    // below.
    if (_isRightButton) {
        _showContextMenu(QRect(event.globalPos, QSize(2, 2)));
        _isRightButton = false;
        return;
    }
    if (onPointerDownChanged) onPointerDownChanged(false);

    const QPointF pos = event.pos;
    // Measured again from the final position instead of taken from _isDragging: a quick drag that
    // comes back to its start counts as a click and commits nothing.
    const bool heldOrMoved = clock() - _lastDownTime >= kDragDelayMs ||
                             std::abs(pos.x() - _downX) >= kDragDistancePx ||
                             std::abs(pos.y() - _downY) >= kDragDistancePx;
    // A rubber band ends here too, as it has no touched slice; the selection made during the moves
    // stays.
    if (!heldOrMoved || (!_isMultiSelect && !_touchSlice)) {
        _onTouchUp();
        _updateTimeline();
        return;
    }

    ChangeList changes;
    if (_isMultiSelect) {
        changes = _groupMoveChanges();
    } else if (_editProject->getSliceTrack(_touchSlice)) {
        // A slice that left the project during the gesture (an undo meanwhile) gets nothing.
        switch (_touchMode) {
        case TouchMode::center: changes = _moveChanges(); break;
        case TouchMode::left: changes = _trimLeftChanges(); break;
        case TouchMode::right: changes = _trimRightChanges(); break;
        case TouchMode::none: break;
        }
    }

    // The play position stays where it was, even beyond a shortened project's end. The history
    // already brought every picture to the new arrangement, so it is set again only when the
    // new length pulled it back.
    const std::int64_t playPosition = _editProject->previewPts();
    _onTouchUp();
    // Remembered now because the list is moved away below and can no longer be asked.
    const bool changed = !changes.empty();
    if (changed) {
        // Called after the slices have their new times, and put in the same group as the move or
        // trim that caused it.
        appendChanges(changes, _editProject->removeChangedTransition());
        addGroup(std::move(changes));
        _editProject->updateDuration();
    }
    if (_editProject->previewPts() != playPosition) _editProject->setPreviewPts(playPosition);
    // Without a change the view still has to drop the gesture's temporary drawing.
    if (!changed) _updateTimeline();
}

// Works in two passes: first the slices of all unfolded tracks get their new starts, then each is
// placed on its track. The placement thus sees the whole group where it ends up, not half moved.
ChangeList _TimelineWidgetState::_groupMoveChanges() {
    ChangeList changes;
    if (_tempModel.groupOffsetX == 0) return changes;
    const std::int64_t d = px2time(_tempModel.groupOffsetX, _pps());
    std::vector<std::pair<EditSlicePtr, EditTrackPtr>> moved;
    for (const auto& track : _editProject->tracks()) {
        if (track->folded) continue;
        std::vector<EditSlicePtr> selected;
        for (const auto& slice : track->slices) {
            if (slice->selected() && slice->type() != EditSliceType::transition) selected.push_back(slice);
        }
        // The running limit below needs ascending starts, and the track's list order is not relied
        // on for that.
        std::stable_sort(selected.begin(), selected.end(),
                         [](const EditSlicePtr& a, const EditSlicePtr& b) { return a->start() < b->start(); });
        // Holds the group's slices clear of each other and of negative time, separately for each
        // track. Moving slices at 200 (300 long) and 600 by -500 puts the first at 0; the second
        // would land near 100 but is held at 300.
        std::int64_t earliest = 0;
        for (const auto& slice : selected) {
            const std::int64_t start = std::max(earliest, frameFloor(slice->start() + d));
            // The record takes the old start from the slice, so it must be made before setStart.
            changes.push_back(std::make_shared<SlicePtsChange>(_editProject, slice, slice->start(), start));
            slice->setStart(start);
            appendChanges(changes, _editProject->updateTransitionSlicePts(slice));
            earliest = start + slice->duration();
            moved.emplace_back(slice, track);
        }
    }
    for (const auto& [slice, track] : moved) appendChanges(changes, _placeEditSliceAtTrack(slice, slice->start(), *track));
    return changes;
}

ChangeList _TimelineWidgetState::_moveChanges() {
    const EditSlicePtr slice = _touchSlice;
    EditTrackPtr track = _editProject->getSliceTrack(slice);
    ChangeList changes;
    changes.push_back(std::make_shared<SlicePtsChange>(_editProject, slice, slice->start(), _tempModel.tempPts));
    slice->setStart(_tempModel.tempPts);

    if (_tempModel.tempOffsetY != 0) {
        // The track is looked up from where the slice's top was dropped. No match, or the same
        // track, leaves the slice on its row.
        const EditTrackPtr target =
            _getTargetTrack(track->type, _getSliceOffsetY() + _tempModel.tempOffsetY + kDropRowOffset);
        if (target && target != track) {
            if (isVisualSource(*slice)) {
                // One-sided transitions go along with the slice; those joining it to a neighbour break.
                if (auto atEnd = _editProject->getTransitionByLeftSlice(slice); isTwoSided(atEnd)) {
                    changes.push_back(std::make_shared<RemoveTransitionChange>(_editProject, atEnd));
                }
                if (auto atStart = _editProject->getTransitionByRightSlice(slice); isTwoSided(atStart)) {
                    changes.push_back(std::make_shared<RemoveTransitionChange>(_editProject, atStart));
                }
            }
            changes.push_back(std::make_shared<RemoveSliceChange>(_editProject, track, slice));
            changes.push_back(std::make_shared<AddSliceChange>(_editProject, target, slice));
            // The placement at the end must work on the row the slice has moved to.
            track = target;
        }
    }
    appendChanges(changes, _editProject->updateTransitionSlicePts(slice));
    appendChanges(changes, _placeEditSliceAtTrack(slice, _tempModel.tempPts, *track));
    return changes;
}

// Start, length and source offset change together, so the end keeps its place and the remaining
// content its timing.
ChangeList _TimelineWidgetState::_trimLeftChanges() {
    const EditSlicePtr slice = _touchSlice;
    ChangeList changes;
    const bool hasOffset = hasSourceOffset(*slice);
    const std::int64_t oldOffset = hasOffset ? slice->offset() : 0;
    // Must be worked out before setStart below. An offset of 1000 with the start going from 2000
    // to 2600 becomes 1600. For a slice without a source offset the value only serves the test
    // that follows.
    const std::int64_t newOffset = std::max<std::int64_t>(0, _tempModel.tempPts + oldOffset - slice->start());
    // An empty list tells the release that nothing changed, so no group is added.
    if (slice->duration() == _tempModel.tempDuration && newOffset == oldOffset) return changes;
    if (hasOffset) changes.push_back(std::make_shared<SliceOffsetChange>(_editProject, slice, oldOffset, newOffset));
    changes.push_back(std::make_shared<SlicePtsChange>(_editProject, slice, slice->start(), _tempModel.tempPts));
    slice->setStart(_tempModel.tempPts);
    changes.push_back(
        std::make_shared<SliceDurationChange>(_editProject, slice, slice->duration(), _tempModel.tempDuration));
    slice->setDuration(_tempModel.tempDuration);
    appendChanges(changes, _editProject->updateTransitionSlicePts(slice));
    return changes;
}

// Start and source offset are untouched; only the length differs, and an equal length gives an
// empty list.
ChangeList _TimelineWidgetState::_trimRightChanges() {
    const EditSlicePtr slice = _touchSlice;
    ChangeList changes;
    if (slice->duration() == _tempModel.tempDuration) return changes;
    changes.push_back(
        std::make_shared<SliceDurationChange>(_editProject, slice, slice->duration(), _tempModel.tempDuration));
    slice->setDuration(_tempModel.tempDuration);
    appendChanges(changes, _editProject->updateTransitionSlicePts(slice));
    return changes;
}

void _TimelineWidgetState::_onMouseHover(QPointF pos) {
    const EditSlicePtr slice = _findSliceAtPos(pos);
    // A move within the same slice changes nothing that is drawn.
    if (slice == _hoverSlice && (!slice || slice->hovered())) return;
    const EditSlicePtr before = _hoverSlice;
    if (before && before != slice) before->setHovered(false);
    _hoverSlice = slice;
    if (slice) slice->setHovered(true);
    _hoverMoved(before.get(), slice.get());
}

void _TimelineWidgetState::_onMouseExit() {
    if (!_hoverSlice) return;
    // The local pointer keeps hold of the slice until the notification below has used its address.
    const EditSlicePtr before = std::move(_hoverSlice);
    before->setHovered(false);
    _hoverSlice = nullptr;
    _hoverMoved(before.get(), nullptr);
}

// A listener gets both slices, either of which may be null, and takes over the refresh; without
// one the whole timeline is updated.
void _TimelineWidgetState::_hoverMoved(const EditSlice* before, const EditSlice* after) const {
    if (hoverChanged) {
        hoverChanged(before, after);
    } else {
        _updateTimeline();
    }
}

} // namespace tressel
