/*
 * Settles a slice at a wanted start on a track without overlapping its neighbours. The other
 * slices, transitions left out, are split into the nearest earlier one, which limits how far left
 * ours may go, and the later ones, which are pushed right as needed. Every move is applied at once
 * and also recorded in the returned list, followed by the updates of that slice's transitions.
 */
#include "tressel/ui/widget/track/slice_placement.h"

#include <algorithm>

#include "tressel/undo/timing_changes.h"

namespace tressel {

ChangeList placeEditSliceAtTrack(const EditProjectPtr& project, const EditSlicePtr& slice, std::int64_t start,
                                 const EditTrack& track, double pixelsPerSecond) {
    // The window of 30 px before our start in which a slice may still go behind ours.
    const auto window = static_cast<std::int64_t>(30000 / pixelsPerSecond);
    const std::int64_t s = slice->start();

    const EditSlice* previous = nullptr; // the earlier slice with the largest start
    std::vector<EditSlicePtr> later;
    bool behindOurs = false;
    for (const auto& other : track.slices) {
        if (other == slice || other->type() == EditSliceType::transition) continue;
        bool isLater = other->start() >= s;
        // At 100 px per second the window is 300 ms. With ours at 1000, a slice at 800 lasting
        // 1000 began inside the window and has its middle at 1300, so it goes behind ours, which
        // then aims for 700.
        if (!isLater && other->start() >= s - window && s < other->start() + other->duration() / 2.0) {
            isLater = true;
            behindOurs = true;
        }
        if (isLater) {
            later.push_back(other);
        } else if (!previous || other->start() > previous->start()) {
            previous = other.get();
        }
    }
    if (!previous && later.empty()) return {};

    ChangeList changes;
    std::int64_t d = behindOurs ? s - window : start;
    // The end of the earlier slice wins over the window's start, so moving ahead of one slice
    // cannot run into another.
    if (previous) d = std::max(d, previous->start() + previous->duration());
    d = std::max<std::int64_t>(d, 0);
    if (d != start) {
        changes.push_back(std::make_shared<SlicePtsChange>(project, slice, slice->start(), d));
        slice->setStart(d);
        for (auto& change : project->updateTransitionSlicePts(slice)) changes.push_back(std::move(change));
    }

    // The push below needs time order. Each slice moves only if it starts before the running end,
    // so a wide enough gap absorbs the shift and the slices after it stay put.
    std::stable_sort(later.begin(), later.end(),
                     [](const EditSlicePtr& a, const EditSlicePtr& b) { return a->start() < b->start(); });
    std::int64_t end = d + slice->duration();
    for (const auto& other : later) {
        if (other->start() < end) {
            changes.push_back(std::make_shared<SlicePtsChange>(project, other, other->start(), end));
            other->setStart(end);
            for (auto& change : project->updateTransitionSlicePts(other)) changes.push_back(std::move(change));
        }
        end = other->start() + other->duration();
    }
    return changes;
}

} // namespace tressel
