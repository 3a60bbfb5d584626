// _TimelineWidgetState as a drop target. Materials and stickers become a slice on the row
// under the dragged picture, placed like any moved slice; a transition drag highlights the
// video and image slices under its box, and its drop joins neighbours among them with
// transitions and gives every other highlighted slice a transition at its nearer end.
#include <QFileInfo>
#include <QImage>
#include <algorithm>

#include "tressel/generated/l10n.h"
#include "tressel/ui/view_model/edit_material_data.h"
#include "tressel/ui/view_model/sticker_data.h"
#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/view_model/transition_data.h"
#include "tressel/ui/widget/preview/preview_drop.h"
#include "tressel/ui/widget/track/timeline_units.h"
#include "tressel/ui/widget/track/timeline_widget_state.h"
#include "tressel/ui/widget/track/video_thumbnail_manager.h"
#include "tressel/undo/structure_changes.h"
#include "tressel/undo/timing_changes.h"

namespace tressel {

namespace {

// A transition between two slices takes at most 1000 ms from each of them, so it lasts 2000 ms at
// the longest; one at a free end may take the whole 2000 ms from its only slice.
constexpr std::int64_t kPairSideMs = 1000;
constexpr std::int64_t kOneSidedMs = 2000;

// The slice among `slices` with the smallest start at or after the end of `slice`.
EditSlicePtr _findNextSlice(const EditSlicePtr& slice, const std::vector<EditSlicePtr>& slices) {
    const std::int64_t end = slice->start() + slice->duration();
    EditSlicePtr next;
    for (const auto& other : slices) {
        // A slice starting exactly at the end counts as next, while one that overlaps does not.
        // For a slice from 0 to 2000 and others starting at 1500, 2000 and 5000, the result is the
        // one at 2000; without it the one at 5000 is taken, however wide the gap.
        if (other == slice || other->start() < end) continue;
        if (!next || other->start() < next->start()) next = other;
    }
    return next;
}

} // namespace

// A slice already highlighted keeps its colour, so the random choice does not flicker with every
// move of the drag. Only a slice new under the box draws a colour, which needs at least one entry
// in _highlightColors.
QColor _TimelineWidgetState::_getSliceColor(const EditSlicePtr& slice) {
    for (const auto& highlight : _tempModel.highlights) {
        if (highlight.slice == slice) return highlight.color;
    }
    return _highlightColors[_random.bounded(int(_highlightColors.size()))];
}

void _TimelineWidgetState::_onMoveMaterial(const std::shared_ptr<DraggableEditResource>& resource,
                                           QPointF itemTopLeft) {
    stopPlayback(true);
    // Materials and stickers stop the playback too but show no highlight; their row is chosen only
    // at the drop.
    if (!dynamic_cast<const TransitionData*>(resource.get())) return;

    const double x = itemTopLeft.x();
    const double y = itemTopLeft.y();
    const double pps = _pps();
    // The box stands for a stretch of time, so its width follows the zoom.
    const double boxWidth = kDropBoxSeconds * pps;
    std::vector<TempSelectModel> highlights;
    for (const TimelineRow& row : timelineRows(*_editProject, _offsetY())) {
        if (row.track->type != EditTrackType::video && row.track->type != EditTrackType::image) continue;
        // The box has to reach more than 2 px below the row's top edge, so merely brushing a row
        // from above does not highlight it.
        if (!(y + kDropRowOffset < row.bottom() && y + kDropRowOffset + kDropBoxHeight > row.top + 2)) continue;
        for (const auto& slice : row.track->slices) {
            if (slice->type() == EditSliceType::transition) continue;
            // A selected slice is wider by the same margin as in _findSliceAtPos, so it can be hit
            // just outside its ends.
            const double margin = slice->selected() ? kSliceEdgeMargin : 0;
            const double startX = timeToX(slice->start(), pps, _offsetX());
            const double endX = timeToX(slice->start() + slice->duration(), pps, _offsetX());
            if (endX + margin > x && x + boxWidth > startX - margin) {
                highlights.push_back({slice, row.track, _getSliceColor(slice)});
            }
        }
    }
    // The old list is replaced only once the new one is complete, because _getSliceColor looks up
    // the earlier colours in it during the loop.
    _tempModel.highlights = std::move(highlights);
    _tempModel.isDropHighlight = true;
    _tempModel.dropBoxOrigin = QPointF(x, y + kDropRowOffset);
    _updateTimeline();
}

void _TimelineWidgetState::_onDragLeave() {
    if (!_tempModel.isDropHighlight) return;
    // The highlights themselves stay, so slices found under the box again when the drag returns
    // keep their colours.
    _tempModel.isDropHighlight = false;
    _updateTimeline();
}

void _TimelineWidgetState::_onDragMaterial(const std::shared_ptr<DraggableEditResource>& resource,
                                           QPointF itemTopLeft) {
    if (const auto* transition = dynamic_cast<const TransitionData*>(resource.get())) {
        _dropTransition(transition->id, itemTopLeft);
    } else if (dynamic_cast<const EditMaterialData*>(resource.get()) ||
               dynamic_cast<const StickerData*>(resource.get())) {
        _dropMaterial(resource, itemTopLeft);
    }
}

// Works from the highlights of the last drag-over in three passes: neighbours on one row, then
// neighbours among all highlighted slices, then one transition for each slice left over.
// Everything is collected in created first, and the change records are built from it at the end.
void _TimelineWidgetState::_dropTransition(const QString& effect, QPointF itemTopLeft) {
    std::vector<EditSlicePtr> highlighted;
    std::vector<std::pair<EditTrackPtr, std::vector<EditSlicePtr>>> groups;
    for (const auto& highlight : _tempModel.highlights) {
        // A slice that left its row since the last drag-over (an undo meanwhile) is not joined.
        if (!highlight.track->contains(highlight.slice.get())) continue;
        highlighted.push_back(highlight.slice);
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == highlight.track; });
        if (group == groups.end()) group = groups.insert(groups.end(), {highlight.track, {}});
        group->second.push_back(highlight.slice);
    }

    const QSizeF canvasSize = _editProject->gsScene()->size();
    std::vector<EditTransitionSlicePtr> created;
    // A slice counts as taken once it is on either side of a new transition, which limits each
    // highlighted slice to one transition per drop.
    auto taken = [&](const EditSlicePtr& slice) {
        return std::any_of(created.begin(), created.end(), [&](const EditTransitionSlicePtr& t) {
            return t->leftSlice() == slice || t->rightSlice() == slice;
        });
    };
    auto joinPairs = [&](const std::vector<EditSlicePtr>& among) {
        for (const auto& a : among) {
            if (taken(a)) continue;
            const EditSlicePtr b = _findNextSlice(a, among);
            // When the nearest following slice is already taken, no later one is tried; the slice
            // is left for the next pass.
            if (!b || taken(b)) continue;
            // The transition lies across the join. With a from 0 to 5000 and b lasting 300 ms,
            // left is 1000 and right is 300, so it starts at 4000 and lasts 1300.
            const std::int64_t left = std::min(a->duration(), kPairSideMs);
            const std::int64_t right = std::min(b->duration(), kPairSideMs);
            created.push_back(EditTransitionSlice::create(left + right, a->start() + a->duration() - left, effect,
                                                          canvasSize, a, b));
        }
    };
    // Rows go first so that neighbours on the same row are joined before a slice can be paired
    // with one from another row.
    for (const auto& group : groups) joinPairs(group.second);
    joinPairs(highlighted);
    for (const auto& a : highlighted) {
        if (taken(a)) continue;
        const double startX = timeToX(a->start(), _pps(), _offsetX());
        const double endX = timeToX(a->start() + a->duration(), _pps(), _offsetX());
        // A slice shorter than 2000 ms is covered entirely by its transition. A longer one, say
        // from 1000 to 6000, gets it at 4000 for its end or at 1000 for its start.
        const std::int64_t duration = std::min(a->duration(), kOneSidedMs);
        // The left edge of the dragged picture is compared with both ends of the slice, and equal
        // distances choose the end. The slice is then the left one of a transition with no right
        // side; at its start it is the right one.
        if (std::abs(itemTopLeft.x() - startX) >= std::abs(itemTopLeft.x() - endX)) {
            created.push_back(EditTransitionSlice::create(duration, a->start() + a->duration() - duration, effect,
                                                          canvasSize, a, nullptr));
        } else {
            created.push_back(EditTransitionSlice::create(duration, a->start(), effect, canvasSize, nullptr, a));
        }
    }

    // Each new transition replaces the ones the project has at the same slice ends.
    ChangeList changes;
    for (const auto& transition : created) {
        auto replace = [&](const EditTransitionSlicePtr& old) {
            if (!old) return;
            if (auto removal = _editProject->removeSlice(old)) appendChanges(changes, std::move(*removal));
        };
        // A transition at a slice's end holds it as left slice, one at its start as right slice.
        // Looking up only the sides the new transition has leaves one at the opposite end of the
        // slice in place.
        if (const EditSlicePtr left = transition->leftSlice()) replace(_editProject->getTransitionByLeftSlice(left));
        if (const EditSlicePtr right = transition->rightSlice()) replace(_editProject->getTransitionByRightSlice(right));
        changes.push_back(std::make_shared<AddTransitionChange>(_editProject, transition));
    }
    if (!changes.empty()) addGroup(std::move(changes));

    // With the list empty, the next drag chooses its colours anew.
    _tempModel.highlights.clear();
    _tempModel.isDropHighlight = false;
    _updateTimeline();
}

// The file and the row are checked before anything in the project changes, so those refusals need
// no clean-up. After that the slice is added, given its start, placed among its neighbours and
// recorded as one group with the canvas size.
void _TimelineWidgetState::_dropMaterial(const std::shared_ptr<DraggableEditResource>& resource,
                                         QPointF itemTopLeft) {
    const auto* material = dynamic_cast<const EditMaterialData*>(resource.get());
    EditTrackType kind = EditTrackType::image; // stickers
    if (material) {
        const S& s = S::of();
        // A file that failed to open, or is no longer there, makes no slice.
        if (const auto* image = dynamic_cast<const EditImageData*>(material)) {
            if (!image->image || !QFileInfo::exists(image->path)) return _showNoFileTips(s.image());
        } else if (const auto* media = dynamic_cast<const EditMediaData*>(material)) {
            if (!media->mediaInfo || media->mediaInfo->duration == 0 || !QFileInfo::exists(media->path)) {
                return _showNoFileTips(media->type == EditMaterialType::audio ? s.audio() : s.video());
            }
        }
        kind = _materialType2TrackType(material->type);
        if (kind == EditTrackType::unknow) return;
    }

    // The view's y is turned into a position among the unscrolled rows, which is what
    // _getTargetTrack compares with.
    const EditTrackPtr target = _getTargetTrack(kind, itemTopLeft.y() + kDropRowOffset + _offsetY());
    if (!target) return;
    // The first picture of a project whose size the user left open gives the canvas its size,
    // before the new slice's item is fitted to it; a drop that makes no slice gives it back.
    const ChangePtr canvas = _editProject->canvasSizeFor(*resource);
    if (canvas) canvas->execute();
    _editProject->recordTransitionTime();
    // The old selection is cleared so that the dropped slice ends up as the only selected one.
    _unSelectedAll();
    const auto added = _editProject->addSliceToTrack(target, resource);
    if (!added) {
        if (canvas) canvas->undo();
        return;
    }
    const EditSlicePtr& slice = added->slice();
    slice->setSelected(true);
    if (material && material->type == EditMaterialType::video && resource->thumbnail) {
        VideoThumbnailManager::keepDroppedThumbnail(material->path, *resource->thumbnail);
    }

    // A picture dropped left of time zero gives a negative time, which becomes 0.
    const std::int64_t t = std::max<std::int64_t>(0, frameFloor(px2time(itemTopLeft.x() + _offsetX(), _pps())));
    ChangeList changes;
    if (canvas) changes.push_back(canvas);
    changes.push_back(added);
    // The record takes 0 as the slice's start before the drop. The start itself is set right
    // below, before the placement, which expects the slice to be at t already.
    changes.push_back(std::make_shared<SlicePtsChange>(_editProject, slice, 0, t));
    slice->setStart(t);
    appendChanges(changes, _placeEditSliceAtTrack(slice, t, *target));
    // Checked after the placement, when the slice has its final start.
    appendChanges(changes, _editProject->removeSeparatedTransitions(slice, *target));
    addGroup(std::move(changes));
    _editProject->updateDuration();
}

void _TimelineWidgetState::_showNoFileTips(const QString& word) {
    const S& s = S::of();
    // Without a showTip handler the drop is refused silently.
    if (showTip) showTip(MessageDialog<int>{QSizeF(300, 140), s.hint(), s.materialInvail(word), {{s.confirm(), 0}}});
}

} // namespace tressel
