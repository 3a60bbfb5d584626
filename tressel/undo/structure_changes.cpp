/*
 * Moves tracks, slices and transitions in and out of the project, changing the project's lists
 * before touching the pictures. Removing a track takes its slices' items out of the scene, while
 * removing a slice only hides its item here. Frames are loaded in detached tasks, so execute() and
 * undo() do not wait for them. Each record shares ownership of its objects, so undo brings back
 * the same object and not a copy.
 */
#include "tressel/ui/view_model/bulk_edit.h"
#include "tressel/undo/structure_changes.h"

#include <algorithm>

#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/view_model/edit_image_slice.h"

namespace tressel {

namespace change_detail {

// The task holds the project and the slice by shared pointer, since it can outlast the call and
// the record.
void showAtPlayPosition(const EditProjectPtr& project, const EditSlicePtr& slice) {
    detach(
        [project, slice]() -> QCoro::Task<> {
            auto updating = slice->updateFrame(project->previewPts());
            co_await updating;
            // The play position is read again, because it may have moved while the frame was
            // loading.
            slice->updateGraphicsVisible(project->previewPts());
        },
        "slice frame update");
}

void refreshNeighbours(const EditProjectPtr& project, const EditTransitionSlice& transition) {
    for (const auto& neighbour : {transition.leftSlice(), transition.rightSlice()}) {
        // A transition can lack a neighbour on either side.
        if (!neighbour) continue;
        detach([neighbour, t = project->previewPts()] { return neighbour->updateFrame(t); }, "slice frame update");
        // Visibility is set at once, without waiting for the detached frame load above.
        neighbour->updateGraphicsVisible(project->previewPts());
    }
}

void frameRefresh(const EditProjectPtr& project, const EditSlicePtr& slice) {
    // Read once, so that the test and the load use the same position.
    const std::int64_t t = project->previewPts();
    if (slice->contains(t)) detach([slice, t] { return slice->updateFrame(t); }, "slice frame update");
}

// The lines of `size` bytes from `object`, and the line before, where a shared object's
// counts are kept.
void prefetchObject(const void* object, std::size_t size) {
    const char* bytes = static_cast<const char*>(object);
    // Starts one line early: a size of 192 gives offsets 0, 64, 128 and 192, so the lines at -64,
    // 0, 64 and 128. A prefetch is only a hint and does not fault on a bad address.
    for (std::size_t offset = 0; offset < size + 64; offset += 64) __builtin_prefetch(bytes + offset - 64);
}

// The slice, or at `depth` 1 its picture's item in the engine (about 200 bytes).
void prefetchSlice(const EditSlice& slice, int depth) {
    // The size of an image slice stands in for every kind of slice, as it only decides how many
    // lines are hinted. Any other depth reads the slice itself to find the item, so it gains from
    // an earlier pass at depth 0.
    if (depth == 0) return prefetchObject(&slice, sizeof(EditImageSlice));
    if (const auto* item = slice.gsItem()) prefetchObject(reinterpret_cast<const void*>(item->address()), 192);
}

void hideItem(const EditSlice& slice) {
    if (slice.gsItem()) slice.gsItem()->setVisible(false);
}

} // namespace change_detail

using namespace change_detail;

// --- tracks ---------------------------------------------------------------------------------

AddTrackChange::AddTrackChange(EditProjectPtr project, EditTrackPtr track)
    : _project(std::move(project)), _track(std::move(track)) {}

void AddTrackChange::execute() {
    // A type without a list gets no insertion, but its fold state is still cleared below.
    if (auto* list = _project->typeTracks(_track->type)) list->push_back(_track);
    _project->setFolded(_track->type, false);
}

void AddTrackChange::undo() {
    if (auto* list = _project->typeTracks(_track->type)) {
        // Compares pointers, so only this very track is taken out, wherever it stands by now.
        auto it = std::find(list->begin(), list->end(), _track);
        if (it != list->end()) list->erase(it);
    }
    _project->setFolded(_track->type, false);
}

RemoveTrackChange::RemoveTrackChange(EditProjectPtr project, EditTrackPtr track)
    : _project(std::move(project)), _track(std::move(track)), _index(_currentIndex()) {}

// Gives -1 both for a type without a list and for a track that is not in its list.
int RemoveTrackChange::_currentIndex() const {
    const auto* list = _project->typeTracks(_track->type);
    if (!list) return -1;
    auto it = std::find(list->begin(), list->end(), _track);
    return it == list->end() ? -1 : static_cast<int>(it - list->begin());
}

void RemoveTrackChange::execute() {
    // Taken again because earlier removals shift the list. With tracks at 1 and 2 removed in that
    // order, both record 1; undone last first, the second goes in at 1 and the first then at 1
    // before it.
    _index = _currentIndex();
    if (auto* list = _project->typeTracks(_track->type); list && _index >= 0) list->erase(list->begin() + _index);
    if (const auto& scene = _project->gsScene()) {
        // The track keeps its slices and they keep their items, so undo can add the same items
        // again.
        for (const auto& slice : _track->slices) {
            if (slice->gsItem()) scene->removeItem(*slice->gsItem());
        }
    }
    _project->setFolded(_track->type, false);
}

void RemoveTrackChange::undo() {
    if (auto* list = _project->typeTracks(_track->type); list && _index >= 0) {
        // Clamped, so a list that has become shorter takes the track at its end.
        list->insert(list->begin() + std::min<std::size_t>(static_cast<std::size_t>(_index), list->size()), _track);
    }
    if (const auto& scene = _project->gsScene()) {
        // Only items of media that exist are drawn, as when the slices were first placed.
        for (const auto& slice : _track->slices) {
            if (slice->gsItem() && slice->isExists()) scene->addItem(*slice->gsItem());
        }
        // Sorted once, after all the items are in, since they were added in the order of the
        // track's slices.
        BulkEdit::sortScene(scene);
    }
    _project->setFolded(_track->type, false);
}

// --- slices ---------------------------------------------------------------------------------

AddSliceChange::AddSliceChange(EditProjectPtr project, EditTrackPtr track, EditSlicePtr slice)
    : _project(std::move(project)), _track(std::move(track)), _slice(std::move(slice)) {}

void AddSliceChange::execute() {
    _track->addEditSlice(_slice);
    showAtPlayPosition(_project, _slice);
    // A transition can also arrive here as a plain slice; its neighbours are then reloaded too.
    if (auto* transition = dynamic_cast<EditTransitionSlice*>(_slice.get())) refreshNeighbours(_project, *transition);
    // Comes after the track has the slice, so that the duration is worked out from the new
    // contents.
    _project->updateDuration();
}

void AddSliceChange::prefetch(int depth) const { prefetchSlice(*_slice, depth); }

// The record keeps the slice alive, so nothing is released by destruction: the selection, the
// picture and the decoder each have to be dealt with here.
void AddSliceChange::undo() {
    _slice->setSelected(false);
    _track->removeSlice(_slice);
    hideItem(*_slice);
    _slice->closeDecoderAsync();
    if (auto* transition = dynamic_cast<EditTransitionSlice*>(_slice.get())) refreshNeighbours(_project, *transition);
    _project->updateDuration();
}

RemoveSliceChange::RemoveSliceChange(EditProjectPtr project, EditTrackPtr track, EditSlicePtr slice)
    : _project(std::move(project)), _track(std::move(track)), _slice(std::move(slice)) {}

void RemoveSliceChange::execute() {
    _slice->setSelected(false);
    _track->removeSlice(_slice);
    hideItem(*_slice);
    _slice->closeDecoderAsync();
}

void RemoveSliceChange::undo() {
    _track->addEditSlice(_slice);
    // Sets the visibility that hideItem() took away, once the frame has been loaded.
    showAtPlayPosition(_project, _slice);
}

// --- transitions ----------------------------------------------------------------------------

AddTransitionChange::AddTransitionChange(EditProjectPtr project, EditTransitionSlicePtr transition)
    : _project(std::move(project)), _transition(std::move(transition)) {}

// The transition goes into the project first; its own frame is then read in a detached task, and
// its visibility and its neighbours are brought up to date without waiting for that.
void AddTransitionChange::execute() {
    _project->addTransitionItem(_transition);
    detach([transition = _transition, t = _project->previewPts()] { return transition->readFrame(t); },
           "transition frame");
    _transition->updateGraphicsVisible(_project->previewPts());
    refreshNeighbours(_project, *_transition);
}

void AddTransitionChange::prefetch(int depth) const { prefetchSlice(*_transition, depth); }

void AddTransitionChange::undo() {
    _transition->setSelected(false);
    _project->removeTransitionItem(_transition);
    // The neighbours are asked from the transition, which the record still holds after its
    // removal.
    refreshNeighbours(_project, *_transition);
}

RemoveTransitionChange::RemoveTransitionChange(EditProjectPtr project, EditTransitionSlicePtr transition)
    : _project(std::move(project)), _transition(std::move(transition)) {}

void RemoveTransitionChange::execute() {
    _transition->setSelected(false);
    // The place must be found before the removal, and is found anew at each execute; a transition
    // that is not listed gives -1.
    const auto& list = _project->transitions;
    const auto it = std::find(list.begin(), list.end(), _transition);
    _index = it == list.end() ? -1 : static_cast<int>(it - list.begin());
    _project->removeTransitionItem(_transition);
}

void RemoveTransitionChange::undo() {
    // The recorded index is passed on as it is, -1 included.
    _project->addTransitionItem(_transition, _index);
    detach([transition = _transition, t = _project->previewPts()] { return transition->readFrame(t); },
           "transition frame");
    _transition->updateGraphicsVisible(_project->previewPts());
}

} // namespace tressel
