// The editing operations of EditProject: each builds the undo records of one edit for the
// caller to hand to ChangeStack. The few values an operation writes at once (a split's right
// part, transition refits, recorded gaps) are written again by the records when they execute.
#include <algorithm>

#include "tressel/ui/view_model/edit_project.h"
#include "tressel/undo/structure_changes.h"
#include "tressel/undo/timing_changes.h"

namespace tressel {

namespace {

// The kinds at whose edges the operations below look for transitions.
bool isVisualSourceSlice(const EditSlice& slice) {
    return slice.type() == EditSliceType::video || slice.type() == EditSliceType::image;
}

// Kinds whose right part of a split goes on at the same source time.
bool carriesSourceOffset(const EditSlice& slice) {
    switch (slice.type()) {
    case EditSliceType::video:
    case EditSliceType::image: // stickers; still pictures have no offset and ignore it
    case EditSliceType::music:
    case EditSliceType::audio: return true;
    default: return false;
    }
}

} // namespace

ChangeList EditProject::splitCurrentSlice() {
    const EditSlicePtr slice = getCurrentSlice();
    if (!slice) return {};
    const EditTrackPtr track = getSliceTrack(slice);
    if (!track) return {};
    // getCurrentSlice() accepts only a slice with the play position strictly inside, so start <
    // time < end holds and neither part is empty.
    return _splitSlice(track, slice, _previewPts);
}

ChangeList EditProject::_splitSlice(const EditTrackPtr& track, const EditSlicePtr& slice, std::int64_t time) {
    auto self = shared_from_this();
    ChangeList records;
    EditSlicePtr copy = slice->copy();
    // This only records the shorter length; the slice itself keeps its full duration, and the
    // copy's length below is computed from that. For a slice at 1000 of length 4000 split at 2500,
    // the left part gets 1500, and the copy starts at 2500 with length 2500 and an offset 1500
    // further on.
    records.push_back(std::make_shared<SliceDurationChange>(self, slice, slice->duration(), time - slice->start()));

    slice->setSelected(false);
    copy->setSelected(true);
    copy->setStart(time);
    copy->setDuration(slice->start() + slice->duration() - time);
    if (carriesSourceOffset(*slice)) copy->setOffset(slice->offset() + (time - slice->start()));
    records.push_back(std::make_shared<AddSliceChange>(self, track, copy));

    if (isVisualSourceSlice(*slice)) {
        // Only the transition at the end changes hands. One at the start still borders the left
        // part, which stays the same slice object, so it needs no record.
        if (auto transition = getTransitionByLeftSlice(slice)) {
            const EditSlicePtr right = transition->rightSlice();
            transition->setLeftSlice(copy);
            records.push_back(std::make_shared<EditTransitionSliceChange>(transition, WeakTransition(slice, right),
                                                                          WeakTransition(copy, right)));
        }
    }
    return records;
}

// The source slice is untouched and its transitions are not copied.
ChangePtr EditProject::copySlice(const EditTrackPtr& track, const EditSlicePtr& slice, std::int64_t start) {
    EditSlicePtr copy = slice->copy();
    copy->setStart(start);
    return std::make_shared<AddSliceChange>(shared_from_this(), track, copy);
}

// The slice must not be null. The empty optional says that there is nothing to remove, which is
// different from a list of records.
std::optional<ChangeList> EditProject::removeSlice(const EditSlicePtr& slice) {
    auto self = shared_from_this();
    if (slice->type() == EditSliceType::transition) {
        auto transition = std::static_pointer_cast<EditTransitionSlice>(slice);
        if (!containsTransition(transition.get())) return std::nullopt;
        return ChangeList{std::make_shared<RemoveTransitionChange>(self, transition)};
    }
    const auto* list = typeTracks(trackTypeOf(slice->type()));
    if (!list) return std::nullopt;
    // Only tracks of the slice's own type are searched, so a slice that sits in another type's
    // list counts as not found.
    auto it = std::find_if(list->begin(), list->end(), [&](const EditTrackPtr& t) { return t->contains(slice.get()); });
    if (it == list->end()) return std::nullopt;

    ChangeList records;
    if (isVisualSourceSlice(*slice)) records = removeTransitionBySrcSlice(slice);
    records.push_back(std::make_shared<RemoveSliceChange>(self, *it, slice));
    return records;
}

// Gives at most two records, the end first. Null and other kinds of slice give an empty list.
ChangeList EditProject::removeTransitionBySrcSlice(const EditSlicePtr& slice) {
    ChangeList records;
    if (!slice || !isVisualSourceSlice(*slice)) return records;
    auto self = shared_from_this();
    if (auto atEnd = getTransitionByLeftSlice(slice)) records.push_back(std::make_shared<RemoveTransitionChange>(self, atEnd));
    if (auto atStart = getTransitionByRightSlice(slice))
        records.push_back(std::make_shared<RemoveTransitionChange>(self, atStart));
    return records;
}

// Tracks stay, whether main or not; clearTrack() gives the records for those. Transitions are
// taken straight from their list because going through removeSlice() would record a transition
// twice, once for each of its two neighbours.
ChangeList EditProject::clear() {
    auto self = shared_from_this();
    ChangeList records;
    for (const auto& track : tracks()) {
        for (const auto& slice : track->slices) records.push_back(std::make_shared<RemoveSliceChange>(self, track, slice));
    }
    for (const auto& transition : transitions) records.push_back(std::make_shared<RemoveTransitionChange>(self, transition));
    return records;
}

// Slices on these tracks get no records of their own here; clear() builds those.
ChangeList EditProject::clearTrack() {
    auto self = shared_from_this();
    ChangeList records;
    for (const auto& track : tracks()) {
        if (!track->isMain) records.push_back(std::make_shared<RemoveTrackChange>(self, track));
    }
    return records;
}

ChangePtr EditProject::addTrack(EditTrackType type) {
    // The track is made at once, with the scene the project has now, but its joining the project
    // is left to the record.
    return std::make_shared<AddTrackChange>(shared_from_this(), std::make_shared<EditTrack>(false, _gsScene, type));
}

ChangePtr EditProject::removeTrack(const EditTrackPtr& track) {
    return std::make_shared<RemoveTrackChange>(shared_from_this(), track);
}

void EditProject::recordTransitionTime() {
    for (const auto& transition : transitions) {
        const EditSlicePtr left = transition->leftSlice();
        const EditSlicePtr right = transition->rightSlice();
        // A transition that has lost a neighbour has no gap to measure and keeps the values
        // recorded earlier.
        if (!left || !right) continue;
        const std::int64_t leftEnd = left->start() + left->duration();
        transition->setGap(right->start() - leftEnd);
        // The left part is the stretch of the transition lying before the left slice's end. With
        // that end at 4000, the right slice starting there and a transition at 3500 of length
        // 1000, the gap is 0 and the left part 500. The rest, 500, counts as the right part when
        // updateTransitionSlicePts() refits. A transition starting after the end gets 0.
        transition->setLeftPart(std::max<std::int64_t>(0, leftEnd - transition->start()));
    }
}

namespace {

// A join whose neighbours overlap, or lie further apart than when recordTransitionTime() ran.
bool gapBroken(const EditTransitionSlice& transition) {
    const EditSlicePtr left = transition.leftSlice();
    const EditSlicePtr right = transition.rightSlice();
    if (!left || !right) return false;
    const std::int64_t gap = right->start() - (left->start() + left->duration());
    // Moving closer is allowed: with a recorded gap of 100, gaps from 0 to 100 keep the join,
    // while -1 and 101 break it.
    return gap < 0 || gap > transition.gap();
}

} // namespace

// The comparison is with the gaps stored by the last recordTransitionTime(), so that call has to
// precede the move. The loop only builds records, which leaves the list it walks unchanged.
ChangeList EditProject::removeChangedTransition() {
    auto self = shared_from_this();
    ChangeList records;
    for (const auto& transition : transitions) {
        if (gapBroken(*transition)) records.push_back(std::make_shared<RemoveTransitionChange>(self, transition));
    }
    return records;
}

ChangeList EditProject::removeSeparatedTransitions(const EditSlicePtr& inserted, const EditTrack& track) {
    auto self = shared_from_this();
    ChangeList records;
    for (const auto& transition : transitions) {
        const EditSlicePtr left = transition->leftSlice();
        const EditSlicePtr right = transition->rightSlice();
        if (!left || !right) continue;
        // On the track of either neighbour, a slice placed clear of both that reaches from the
        // left one's end to the right one's start stands in the join.
        const bool between = inserted && inserted != left && inserted != right &&
                             (track.contains(left.get()) || track.contains(right.get())) &&
                             inserted->start() <= right->start() &&
                             inserted->start() + inserted->duration() >= left->start() + left->duration();
        // One condition for both reasons, so a transition that meets both is still removed by a
        // single record.
        if (between || gapBroken(*transition)) {
            records.push_back(std::make_shared<RemoveTransitionChange>(self, transition));
        }
    }
    return records;
}

// Call it once the slice has its new start and length, and with left parts recorded beforehand:
// the refit keeps each side's share of the transition and trims it to the slice on that side.
ChangeList EditProject::updateTransitionSlicePts(const EditSlicePtr& slice) {
    ChangeList records;
    if (!slice || !isVisualSourceSlice(*slice)) return records;
    auto self = shared_from_this();

    auto refit = [&](const EditTransitionSlicePtr& transition, std::int64_t newStart, std::int64_t newDuration,
                     bool startFirst) {
        auto setDuration = [&] {
            if (newDuration == transition->duration()) return;
            // The record has to be built before the value is written, because it reads the old
            // duration from the transition. setStart below follows the same order. An unchanged
            // value gives no record.
            records.push_back(std::make_shared<SliceDurationChange>(self, transition, transition->duration(), newDuration));
            transition->setDuration(newDuration);
        };
        auto setStart = [&] {
            if (newStart == transition->start()) return;
            records.push_back(std::make_shared<SlicePtsChange>(self, transition, transition->start(), newStart));
            transition->setStart(newStart);
        };
        if (startFirst) {
            setStart();
            setDuration();
        } else {
            setDuration();
            setStart();
        }
    };

    const std::int64_t start = slice->start();
    const std::int64_t length = slice->duration();
    const std::int64_t end = start + length;

    // The transition at the slice's end.
    if (auto atEnd = getTransitionByLeftSlice(slice)) {
        std::int64_t newDuration = 0;
        std::int64_t newStart = 0;
        if (const EditSlicePtr right = atEnd->rightSlice()) {
            // The left part can be no longer than the slice. With a left part of 500, a duration
            // of 1000 and a slice cut to 0..200, left is 200 and the right part 500, so the
            // transition gets length 700 and starts at 0.
            const std::int64_t left = std::clamp<std::int64_t>(atEnd->leftPart(), 0, length);
            // std::clamp needs an upper bound that is not below the lower one, hence the max with
            // 0 around the duration.
            const std::int64_t rightPart = std::min(
                std::clamp<std::int64_t>(atEnd->duration() - atEnd->leftPart(), 0, std::max<std::int64_t>(0, atEnd->duration())),
                right->duration());
            newDuration = left + rightPart;
            newStart = end - left;
        } else {
            // Without a right neighbour the whole transition lies inside this slice and finishes
            // at its end.
            newDuration = std::min(atEnd->duration(), length);
            newStart = end - newDuration;
        }
        refit(atEnd, newStart, newDuration, false);
    }

    // The transition at the slice's start.
    if (auto atStart = getTransitionByRightSlice(slice)) {
        std::int64_t newDuration = 0;
        if (const EditSlicePtr leftSlice = atStart->leftSlice()) {
            const std::int64_t left0 = std::clamp<std::int64_t>(atStart->leftPart(), 0, std::max<std::int64_t>(0, atStart->duration()));
            const std::int64_t left = std::min(left0, leftSlice->duration());
            // The right share is counted from left0, not from the trimmed left. Otherwise a short
            // left slice would pass its lost part to the right: with left part 500, duration 1000
            // and a left slice of 200, the sum is 200 + 500 = 700, not 200 + 800.
            const std::int64_t right = std::min(std::max<std::int64_t>(atStart->duration() - left0, 0), length);
            newDuration = left + right;
            // The start is passed back unchanged, so only the duration can give a record here.
            refit(atStart, atStart->start(), newDuration, false);
        } else {
            newDuration = std::min(atStart->duration(), length);
            // With the left neighbour gone, the transition moves to this slice's start and is no
            // longer than the slice.
            refit(atStart, start, newDuration, true);
        }
    }
    return records;
}

} // namespace tressel
