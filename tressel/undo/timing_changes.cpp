/*
 * Writes a slice's timing or layer, or a transition's neighbours, with execute and undo sharing
 * one path that differs only in the value. Timing changes reload the frame, and layer changes sort
 * the scene.
 */
#include "tressel/ui/view_model/bulk_edit.h"
#include "tressel/undo/timing_changes.h"

#include "tressel/undo/structure_changes.h"

namespace tressel {

SliceTimingChange::SliceTimingChange(EditProjectPtr project, EditSlicePtr slice, std::int64_t oldValue,
                                     std::int64_t newValue)
    : _project(std::move(project)), _slice(std::move(slice)), _oldValue(oldValue), _newValue(newValue) {}

void SliceTimingChange::execute() { _apply(_newValue); }

void SliceTimingChange::undo() { _apply(_oldValue); }

void SliceTimingChange::_apply(std::int64_t value) {
    // Must come first: frameRefresh() tests the play position against the slice's new timing, and
    // loads nothing for a slice that no longer holds it.
    _write(value);
    change_detail::frameRefresh(_project, _slice);
}

SliceZChange::SliceZChange(EditProjectPtr project, EditSlicePtr slice, std::int64_t oldZ, std::int64_t newZ)
    : _project(std::move(project)), _slice(std::move(slice)), _oldZ(oldZ), _newZ(newZ) {}

void SliceZChange::execute() {
    _slice->setZ(_newZ);
    _sort();
}

void SliceZChange::undo() {
    _slice->setZ(_oldZ);
    _sort();
}

// Runs after setZ(), so that the scene is sorted by the new layer.
void SliceZChange::_sort() const {
    BulkEdit::sortScene(_project->gsScene());
}

std::shared_ptr<EditProject> SliceZChange::projectToRefresh() const {
    // Null means that no refresh is asked for.
    return _slice->contains(_project->previewPts()) ? _project : nullptr;
}

EditTransitionSliceChange::EditTransitionSliceChange(EditTransitionSlicePtr transition, WeakTransition oldNeighbours,
                                                     WeakTransition newNeighbours)
    : _transition(std::move(transition)), _old(std::move(oldNeighbours)), _new(std::move(newNeighbours)) {}

void EditTransitionSliceChange::execute() { _apply(_new); }

void EditTransitionSliceChange::undo() { _apply(_old); }

void EditTransitionSliceChange::_apply(const WeakTransition& neighbours) {
    // lock() gives null for a neighbour that has died, which clears that side.
    _transition->setLeftSlice(neighbours.leftSlice.lock());
    _transition->setRightSlice(neighbours.rightSlice.lock());
}

} // namespace tressel
