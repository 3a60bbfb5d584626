#pragma once
// EditTrack: one timeline row of one track type, owning its slices in insertion order.
//
// Each type has exactly one main track, made with the project and never removed or folded.
// Putting a slice on a track puts its item into the canvas scene, but only when the slice's
// media exists; taking it off takes the item out. Nothing here keeps slices from overlapping:
// the callers that place slices build the records that make room.
//
// Membership is answered from an index of the list (ListMembers); `slices` stays a plain list.
#include <memory>
#include <vector>

#include "quelm/gs_scene.h"
#include "tressel/ui/view_model/edit_slice.h"
#include "tressel/ui/view_model/list_members.h"

namespace tressel {

class EditTrack {
public:
    EditTrack(bool isMain, std::shared_ptr<quelm::GsScene> gsScene, EditTrackType type);

    // The scene the slices' items go into; EditProject::resetScene rebinds it.
    std::shared_ptr<quelm::GsScene> gsScene;
    EditTrackType type;
    bool isMain;
    std::vector<EditSlicePtr> slices;
    bool hovered = false;
    bool folded = false;

    bool contains(const EditSlice* slice) const;
    // Appends the slice unless it is already here; its item joins the scene when its media exists.
    void addEditSlice(const EditSlicePtr& slice);
    // Removes the first occurrence and takes its item out of the scene.
    void removeSlice(const EditSlicePtr& slice);

private:
    ListMembers<EditSlice> _members;
};

using EditTrackPtr = std::shared_ptr<EditTrack>;
using EditTrackList = std::vector<EditTrackPtr>;

} // namespace tressel
