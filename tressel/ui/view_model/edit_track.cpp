/*
 * Keeps the slice list, its membership index and the canvas scene in step as slices are added and
 * removed.
 */
#include "tressel/ui/view_model/bulk_edit.h"
#include "tressel/ui/view_model/edit_track.h"

#include <algorithm>

namespace tressel {

EditTrack::EditTrack(bool isMain, std::shared_ptr<quelm::GsScene> gsScene, EditTrackType type)
    : gsScene(std::move(gsScene)), type(type), isMain(isMain) {}

bool EditTrack::contains(const EditSlice* slice) const { return _members.contains(slices, slice); }

void EditTrack::addEditSlice(const EditSlicePtr& slice) {
    // A null or duplicate slice is turned away before the list or the scene changes.
    if (!slice || !_members.admit(slices, slice.get())) return;
    slices.push_back(slice);
    _members.noted(slices);
    if (slice->gsItem() && slice->isExists() && gsScene) {
        gsScene->addItem(*slice->gsItem());
        BulkEdit::sortScene(gsScene);
    }
}

void EditTrack::removeSlice(const EditSlicePtr& slice) {
    _members.sync(slices);
    auto it = std::find(slices.begin(), slices.end(), slice);
    if (it != slices.end()) {
        slices.erase(it);
        _members.removed(slices, slice.get());
    }
    // Runs even when the slice was not in the list, so its item leaves the scene either way.
    if (slice && slice->gsItem() && gsScene) gsScene->removeItem(*slice->gsItem());
}

} // namespace tressel
