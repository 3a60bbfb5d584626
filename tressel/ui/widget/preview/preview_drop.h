#pragma once
// What the preview canvas does with a dropped resource and with its item menu, as plain
// functions of the project (the canvas widget only turns drag events and the menu's choices
// into these calls).
//
// A material or a sticker dropped anywhere on the picture becomes a new slice at the play
// position: on the first unfolded track of its kind that is free over the slice's length, else
// on the last unfolded one, where it starts after a predecessor that covers the play position
// and pushes later slices back only as far as it must. The drop is one undo step and leaves
// the play position on the new slice's last frame. The first clip or picture dropped into an
// empty project whose canvas the user did not fix gives the canvas its size. Transitions are
// the timeline's business and are refused here.
//
// The timeline has a drop target of its own with functions of the same names; the two differ
// (the timeline picks a track by the drop point) and share nothing.
//
// User-interface thread only.
#include <QPointF>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "tressel/ui/view_model/edit_material_type.h"
#include "tressel/ui/view_model/edit_project.h"

namespace tressel {

class DraggableEditResource;

// The track type a material goes to; unknow for kinds that make no slice here (none, audio).
EditTrackType _materialType2TrackType(EditMaterialType type);

// Whether the picture takes this resource at all: materials and stickers, not transitions.
bool acceptsPreviewDrop(const DraggableEditResource* resource);

// The first unfolded track of `type`, in project order, none of whose slices overlaps
// [t, t + d] (a slice that only touches it counts as overlapping); the last unfolded track of
// the type when every one is taken; null when the type has no unfolded track.
EditTrackPtr _getTargetTrack(const EditProject& project, EditTrackType type, std::int64_t t, std::int64_t d);

// The records that place `slice` at `t` on `track`, setting every start now: after the slice
// that begins before it when that one reaches past t, with the slices from its start on pushed
// behind it where they would overlap, each pushed slice's transitions refitted.
ChangeList _placeEditSliceAtTrack(const EditProjectPtr& project, const EditSlicePtr& slice, std::int64_t t,
                                  const EditTrackPtr& track);

// What a drop did: the new slice, or the word the failure hint names (the material's file
// failed to open); both empty when the drop was ignored.
struct PreviewDrop {
    EditSlicePtr slice;
    std::optional<QString> hintWord;
};
PreviewDrop _onDragMaterial(const EditProjectPtr& project, const std::shared_ptr<DraggableEditResource>& resource);

// The slice whose item menu opens for a secondary release at scene point `p`: of the visible,
// selectable items there, the first selected one in scene order, else the top one; null when
// there is no item or it belongs to no slice.
EditSlicePtr _menuSliceAt(const EditProject& project, QPointF p);

// The menu's Delete: a transition alone, any other slice together with every selected slice on
// an unfolded track, as one undo step.
void _deleteSelectedSlice(const EditProjectPtr& project, const EditSlicePtr& slice);

} // namespace tressel
