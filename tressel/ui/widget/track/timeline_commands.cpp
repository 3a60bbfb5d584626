// _TimelineWidgetState: the context menu and the keys Delete, C, V and B.
#include "tressel/generated/l10n.h"
#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/widget/track/timeline_units.h"
#include "tressel/ui/widget/track/timeline_widget_state.h"
#include "tressel/undo/structure_changes.h"

namespace tressel {

// An empty list never reaches addGroup, so a command that changed nothing leaves no group behind.
void _TimelineWidgetState::_addGroupIfAny(ChangeList changes) {
    if (!changes.empty()) addGroup(std::move(changes));
}

// A transition can leave the project while _menuSlice still points at it, so it is looked up again
// before use. Callers read null as nothing to act on.
EditSlicePtr _TimelineWidgetState::_menuTarget() const {
    if (_menuSlice && _menuSlice->type() == EditSliceType::transition &&
        !_editProject->containsTransition(static_cast<const EditTransitionSlice*>(_menuSlice.get()))) {
        return nullptr;
    }
    return _menuSlice;
}

void _TimelineWidgetState::_showContextMenu(QRect anchor) {
    stopPlayback(true);
    if (popupMenu) popupMenu(anchor, _contextMenuItems());
}

std::vector<TimelineMenuItem> _TimelineWidgetState::_contextMenuItems() const {
    const S& s = S::of();
    // With several slices selected only delete stays enabled, because it works on the selection;
    // the other commands act on the single slice from _menuTarget.
    if (_isMultiSelect) {
        return {{s.edit(), false, TimelineCommand::none},
                {s.upLevel(), false, TimelineCommand::none},
                {s.downLevel(), false, TimelineCommand::none},
                {s.delete_(), true, TimelineCommand::delete_}};
    }
    if (const EditSlicePtr target = _menuTarget(); target && target->type() == EditSliceType::transition) {
        return {{s.editTrans(), true, TimelineCommand::edit}, {s.deleteTrans(), true, TimelineCommand::delete_}};
    }
    return {{s.edit(), true, TimelineCommand::edit},
            {s.upLevel(), true, TimelineCommand::upLevel},
            {s.downLevel(), true, TimelineCommand::downLevel},
            {s.copy(), true, TimelineCommand::copy},
            {s.delete_(), true, TimelineCommand::delete_}};
}

void _TimelineWidgetState::_runCommand(TimelineCommand command) {
    switch (command) {
    case TimelineCommand::edit: _editSelectedSilice(); break;
    case TimelineCommand::upLevel: _moveToPrevious(); break;
    case TimelineCommand::downLevel: _moveToNext(); break;
    case TimelineCommand::copy: _copySelectedSlice(); break;
    case TimelineCommand::delete_: _deleteSelectedSlice(); break;
    case TimelineCommand::none: break;
    }
}

void _TimelineWidgetState::_editSelectedSilice() {
    const EditSlicePtr target = _menuTarget();
    if (!target) return;
    // The press position becomes a time on the frame grid, kept within the project. The inner max
    // keeps the upper bound at 0 or more, since std::clamp is undefined when its upper bound lies
    // below its lower one.
    const std::int64_t t = std::clamp<std::int64_t>(frameFloor(px2time(_downX + _offsetX(), _pps())), 0,
                                                    std::max<std::int64_t>(0, _editProject->duration()));
    // The play position moves only when it is not already inside the target near the click.
    const std::int64_t pts = _editProject->previewPts();
    // This is 20 px expressed in milliseconds. At 100 px per second it is 200, so with the click
    // at 3000 inside the target a play position of 3100 stays, while 3300 is brought back to 3000.
    const auto near = static_cast<std::int64_t>(20000 / _pps());
    if (pts < target->start() || pts > target->start() + target->duration() || pts > t + near) {
        _editProject->setPreviewPts(t);
    }
    _viewport->setEditingSlice(target);
}

void _TimelineWidgetState::_moveToPrevious() {
    if (const EditSlicePtr target = _menuTarget()) _addGroupIfAny(_editProject->moveToPrevious(target));
}

void _TimelineWidgetState::_moveToNext() {
    if (const EditSlicePtr target = _menuTarget()) _addGroupIfAny(_editProject->moveToNext(target));
}

// Shared by copy and paste. The new slice is put on the row first, the placement then pushes what
// it overlaps, and only then are broken transitions looked for, because that test needs the final
// starts. All the records go in as one group, in the order the steps were made.
void _TimelineWidgetState::_addCopy(const EditTrackPtr& track, const EditSlicePtr& source, std::int64_t start) {
    _editProject->recordTransitionTime();
    // The cast is unchecked: copySlice has to return an AddSliceChange here, and its slice is used
    // at once.
    const auto added = std::static_pointer_cast<AddSliceChange>(_editProject->copySlice(track, source, start));
    const EditSlicePtr& copy = added->slice();
    ChangeList changes{added};
    // The start is read back from the copy, because the placement requires that the slice already
    // starts at the time it is given.
    appendChanges(changes, _placeEditSliceAtTrack(copy, copy->start(), *track));
    // A copy that lands in a join (right after its source, or between any two joined slices)
    // breaks it, and that transition goes.
    appendChanges(changes, _editProject->removeSeparatedTransitions(copy, *track));
    addGroup(std::move(changes));
    // This comes after the placement, since slices pushed right may now end later than before.
    _editProject->updateDuration();
}

void _TimelineWidgetState::_copySelectedSlice() {
    const EditSlicePtr target = _menuTarget();
    if (!target) return;
    if (const EditTrackPtr track = _editProject->getSliceTrack(target)) {
        // The copy begins exactly where its source ends: a source at 1000 lasting 2000 gives a
        // copy at 3000. Slices already there are pushed on by the placement.
        _addCopy(track, target, target->start() + target->duration());
    }
}

void _TimelineWidgetState::_pasteSlice() {
    const EditSlicePtr copied = _viewport->copiedSlice();
    if (!copied) return;
    stopPlayback(true);
    // The copy goes on the row that holds the source now, at the play position. If getSliceTrack
    // finds no row for the source, nothing is pasted.
    if (const EditTrackPtr track = _editProject->getSliceTrack(copied)) {
        _addCopy(track, copied, _editProject->previewPts());
    }
}

// A single transition under the menu is removed alone, whatever else is selected. In every other
// case the selection decides, not the menu's slice: selected slices on unfolded rows go, the same
// ones _getSelectedSliceCount counts, and all their removals form one group.
void _TimelineWidgetState::_deleteSelectedSlice() {
    if (const EditSlicePtr target = _menuTarget();
        !_isMultiSelect && target && target->type() == EditSliceType::transition) {
        if (auto changes = _editProject->removeSlice(target)) _addGroupIfAny(std::move(*changes));
        return;
    }
    ChangeList changes;
    for (const auto& track : _editProject->tracks()) {
        if (track->folded) continue;
        for (const auto& slice : track->slices) {
            if (!slice->selected() || slice->type() == EditSliceType::transition) continue;
            if (auto removal = _editProject->removeSlice(slice)) appendChanges(changes, std::move(*removal));
        }
    }
    _addGroupIfAny(std::move(changes));
    // The touched slice may be among those just removed, so the reference to it is dropped.
    _touchSlice = nullptr;
}

void _TimelineWidgetState::_splitCurrentSlice() {
    stopPlayback(true);
    _addGroupIfAny(_editProject->splitCurrentSlice());
}

// The result tells the caller whether the key was used here. A listed key counts as used even when
// its command found nothing to do.
bool _TimelineWidgetState::_onKeyEvent(int key) {
    switch (key) {
    case Qt::Key_Delete: _deleteSelectedSlice(); return true;
    case Qt::Key_C: {
        const auto selected = _editProject->selectedSlices();
        // Of several selected slices only the last is remembered. With nothing selected the
        // remembered slice is cleared, so a following V pastes nothing.
        _viewport->setCopiedSlice(selected.empty() ? nullptr : selected.back());
        return true;
    }
    case Qt::Key_V: _pasteSlice(); return true;
    case Qt::Key_B: _splitCurrentSlice(); return true;
    default: return false;
    }
}

} // namespace tressel
