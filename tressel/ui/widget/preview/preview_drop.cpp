/*
 * Turns a drop into one group of undo records, and answers the item menu. A drop finds its length
 * and track type, picks a track, adds the slice, moves it to the play position and then resolves
 * overlaps. Changes are applied at once and recorded alongside, so every later step reads
 * positions that are already current. The records are collected in the order the changes were made
 * and reach the change stack as a single group.
 */
#include "tressel/ui/widget/preview/preview_drop.h"

#include <algorithm>

#include "tressel/generated/l10n.h"
#include "tressel/ui/view_model/edit_material_data.h"
#include "tressel/ui/view_model/sticker_data.h"
#include "tressel/ui/widget/preview/preview_geometry.h"
#include "tressel/undo/change_stack.h"
#include "tressel/undo/structure_changes.h"
#include "tressel/undo/timing_changes.h"

namespace tressel {

namespace {

// Length of a dropped picture or subtitle template.
constexpr std::int64_t kStillLength = 5000;

void append(ChangeList& records, ChangeList more) {
    records.insert(records.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// Moves `slice` to `start` now and records it, with its transitions refitted.
void moveSlice(const EditProjectPtr& project, ChangeList& records, const EditSlicePtr& slice, std::int64_t start) {
    // The record is built before setStart, because it reads the old start from the slice.
    records.push_back(std::make_shared<SlicePtsChange>(project, slice, slice->start(), start));
    slice->setStart(start);
    append(records, project->updateTransitionSlicePts(slice));
}

// The start of the last frame (30 per second) of a slice ending at `end`.
std::int64_t lastFrameStart(std::int64_t end) {
    // An end of 5000 is 150 frames, so the last one is number 149 and starts at 4966. An end
    // shorter than one frame gives 0 rather than a negative time.
    const std::int64_t frames = end * 30 / 1000;
    return std::max<std::int64_t>(frames - 1, 0) * 1000 / 30;
}

} // namespace

EditTrackType _materialType2TrackType(EditMaterialType type) {
    switch (type) {
    case EditMaterialType::video: return EditTrackType::video;
    case EditMaterialType::image: return EditTrackType::image;
    case EditMaterialType::music: return EditTrackType::music;
    case EditMaterialType::subtitle: return EditTrackType::text;
    case EditMaterialType::none:
    case EditMaterialType::audio: break;
    }
    // Callers take unknow as the sign to ignore the material.
    return EditTrackType::unknow;
}

bool acceptsPreviewDrop(const DraggableEditResource* resource) {
    // A null resource fails both casts and is refused.
    return dynamic_cast<const EditMaterialData*>(resource) != nullptr ||
           dynamic_cast<const StickerData*>(resource) != nullptr;
}

EditTrackPtr _getTargetTrack(const EditProject& project, EditTrackType type, std::int64_t t, std::int64_t d) {
    EditTrackPtr last;
    for (const auto& track : project.tracks()) {
        if (track->folded || track->type != type) continue;
        // Remembered before the overlap test, so the fallback is the last track of the type even
        // when all are taken.
        last = track;
        const bool taken = std::any_of(track->slices.begin(), track->slices.end(), [&](const EditSlicePtr& s) {
            // Both ends count: with a slice over 0 to 5000 and a drop at 5000, the test is 5000 <=
            // 5000 and the track is taken. If it is used as the fallback after all, the new slice
            // can still start at 5000 unmoved.
            return std::max(t, s->start()) <= std::min(t + d, s->start() + s->duration());
        });
        if (!taken) return track;
    }
    return last;
}

// The slice must already stand at t, since its own start divides the others into earlier and later
// ones. Example: a slice of 2000 is dropped at 3000, a predecessor covers 1000 to 4000, and others
// of 1000 start at 4500 and 8000. The slice moves to 4000 and ends at 6000, the first later one
// moves to 6000 and ends at 7000, and the one at 8000 stays.
ChangeList _placeEditSliceAtTrack(const EditProjectPtr& project, const EditSlicePtr& slice, std::int64_t t,
                                  const EditTrackPtr& track) {
    EditSlicePtr predecessor;
    std::vector<EditSlicePtr> later;
    for (const auto& other : track->slices) {
        // Transitions are not placed on their own; moveSlice refits them with the slice they
        // belong to.
        if (other == slice || other->type() == EditSliceType::transition) continue;
        if (other->start() >= slice->start()) {
            later.push_back(other);
        } else if (!predecessor || other->start() > predecessor->start()) {
            predecessor = other;
        }
    }
    ChangeList records;
    if (!predecessor && later.empty()) return records;

    const std::int64_t start = predecessor ? std::max(t, predecessor->start() + predecessor->duration()) : t;
    if (start != t) moveSlice(project, records, slice, start);

    // The push below carries the end of one slice to the next, so it has to go in time order.
    std::stable_sort(later.begin(), later.end(),
                     [](const EditSlicePtr& a, const EditSlicePtr& b) { return a->start() < b->start(); });
    std::int64_t end = start + slice->duration();
    for (const auto& next : later) {
        if (next->start() < end) moveSlice(project, records, next, end);
        // Taken from the slice's start after any move, so a gap in the track absorbs the push and
        // the slices behind it keep their places.
        end = next->start() + next->duration();
    }
    return records;
}

PreviewDrop _onDragMaterial(const EditProjectPtr& project, const std::shared_ptr<DraggableEditResource>& resource) {
    if (!project || !resource) return {};
    std::int64_t length = 0;
    EditTrackType type = EditTrackType::unknow;
    if (const auto* material = dynamic_cast<const EditMaterialData*>(resource.get())) {
        const auto* image = dynamic_cast<const EditImageData*>(material);
        const auto* media = dynamic_cast<const EditMediaData*>(material);
        // Failed files are reported before any change is made, so a hint comes with an untouched
        // project.
        if (image && !image->image) return {nullptr, S::of().image()};
        // A host that cannot tell the length reports 0 or less: the file did not open either.
        if (media && (!media->mediaInfo || media->mediaInfo->duration <= 0)) {
            return {nullptr, material->type == EditMaterialType::audio ? S::of().audio() : S::of().video()};
        }
        // Dividing by 1000 brings the media length to the project's milliseconds; 5000000 becomes
        // 5000, the same as a still.
        length = media ? media->mediaInfo->duration / 1000 : kStillLength;
        type = _materialType2TrackType(material->type);
    } else if (const auto* sticker = dynamic_cast<const StickerData*>(resource.get())) {
        length = sticker->duration;
        type = EditTrackType::image;
    }
    if (type == EditTrackType::unknow) return {};

    const std::int64_t t = project->previewPts();
    const EditTrackPtr target = _getTargetTrack(*project, type, t, length);
    if (!target) return {};
    // The first picture of a project whose size the user left open gives the canvas its size,
    // before the new slice's item is fitted to it; a drop that makes no slice gives it back.
    const ChangePtr canvas = project->canvasSizeFor(*resource);
    if (canvas) canvas->execute();
    project->recordTransitionTime();
    // A resource that gives no slice (a sticker of no length) leaves the selection alone too.
    const std::shared_ptr<AddSliceChange> adding = project->addSliceToTrack(target, resource);
    // Only the canvas change has to be taken back here, because selection and undo stack are
    // touched further down.
    if (!adding) {
        if (canvas) canvas->undo();
        return {};
    }
    project->unSelectedAll();
    const EditSlicePtr slice = adding->slice();
    slice->setSelected(true);

    ChangeList group;
    if (canvas) group.push_back(canvas);
    group.push_back(adding);
    // Has to come before the placement, which compares the other slices with this slice's start.
    moveSlice(project, group, slice, t);
    append(group, _placeEditSliceAtTrack(project, slice, t, target));
    // Runs after all moves, when it is settled which slices still stand where their transitions
    // need them.
    append(group, project->removeSeparatedTransitions(slice, *target));
    ChangeStack::instance().addGroup(std::move(group));

    // Uses the slice's final start, which may lie after t when a predecessor pushed it back.
    project->setPreviewPts(lastFrameStart(slice->start() + slice->duration()));
    project->updateDuration();
    return {slice, std::nullopt};
}

EditSlicePtr _menuSliceAt(const EditProject& project, QPointF p) {
    const auto& scene = project.gsScene();
    if (!scene) return nullptr;
    // Kept in a local because the chosen pointer refers to an element of this vector until the
    // lookup at the end.
    const std::vector<quelm::GsItem> items = scene->items();
    const quelm::GsItem* chosen = nullptr;
    for (const auto& item : items) {
        if (!item.isSelectable() || !item.isVisible()) continue;
        if (!frameContains({item.pos(), item.size(), item.rotation()}, p)) continue;
        // Each hit replaces the one before, so the last in scene order wins unless a selected item
        // ends the search. With A, B and C under the point and B selected, the result is B; with
        // none selected it is C.
        chosen = &item;
        if (item.isSelected()) break;
    }
    return chosen ? project.findSliceByGsItem(*chosen) : nullptr;
}

void _deleteSelectedSlice(const EditProjectPtr& project, const EditSlicePtr& slice) {
    if (!project || !slice) return;
    ChangeList records;
    // A transition goes alone, even when other slices are selected.
    if (slice->type() == EditSliceType::transition) {
        if (auto removal = project->removeSlice(slice)) records = std::move(*removal);
    } else {
        for (const auto& track : project->tracks()) {
            if (track->folded) continue;
            for (const auto& selected : track->slices) {
                // Selected transitions are passed over, as this branch deletes only the other
                // kinds directly.
                if (!selected->selected() || selected->type() == EditSliceType::transition) continue;
                // A slice for which removeSlice gives no records adds nothing to the group.
                if (auto removal = project->removeSlice(selected)) append(records, std::move(*removal));
            }
        }
    }
    ChangeStack::instance().addGroup(std::move(records));
}

} // namespace tressel
