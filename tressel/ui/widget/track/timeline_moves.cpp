// _TimelineWidgetState: where one dragged slice would go. A move snaps to the edges of the
// slices on other rows and keeps among the rows of its kind; a trim keeps the other edge in
// place, stays clear of the neighbours on its row and inside the source. Only the temporary
// model changes; the release turns it into records.
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "tressel/ui/view_model/edit_audio_slice.h"
#include "tressel/ui/view_model/edit_gif_slice.h"
#include "tressel/ui/view_model/edit_video_slice.h"
#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/widget/track/timeline_units.h"
#include "tressel/ui/widget/track/timeline_widget_state.h"

namespace tressel {

namespace {

// Below one frame a slice could not be seen or taken.
constexpr std::int64_t kShortestTrim = 30;
// A snap reaches this far even where 10 px is less.
constexpr std::int64_t kSnapReachMs = 30;
constexpr double kSnapReachPx = 10;

// The longest the slice may last from its source offset on; none for kinds without a source.
std::optional<std::int64_t> sourceLimit(const EditSlice& slice) {
    if (const auto* video = dynamic_cast<const EditVideoSlice*>(&slice)) {
        if (!video->mediaInfo()) return slice.duration();
        return video->mediaInfo()->duration / 1000 - slice.offset();
    }
    if (const auto* sticker = dynamic_cast<const EditGifSlice*>(&slice)) {
        return sticker->animationDuration() - slice.offset();
    }
    if (const auto* sound = dynamic_cast<const EditAudioSlice*>(&slice)) {
        if (!sound->mediaInfo()) return 1000;
        return sound->mediaInfo()->duration / 1000 - slice.offset();
    }
    return std::nullopt;
}

} // namespace

std::int64_t _TimelineWidgetState::_minTrimDuration() const {
    const auto px = static_cast<std::int64_t>(10000 / _pps());
    const std::int64_t frames = (px * 30 + 999) / 1000;
    return (frames * 1000 + 29) / 30;
}

std::int64_t _TimelineWidgetState::_getStartTimeEdge(const EditTrack& track, const EditSlice& slice) const {
    std::int64_t edge = -1;
    for (const auto& other : track.slices) {
        if (other.get() == &slice || other->type() == EditSliceType::transition) continue;
        const std::int64_t end = other->start() + other->duration();
        if (end <= slice.start()) edge = std::max(edge, end);
    }
    return edge;
}

std::int64_t _TimelineWidgetState::_getEndTimeEdge(const EditTrack& track, const EditSlice& slice) const {
    std::int64_t edge = -1;
    for (const auto& other : track.slices) {
        if (other.get() == &slice || other->type() == EditSliceType::transition) continue;
        if (other->start() >= slice.start() && (edge == -1 || other->start() < edge)) edge = other->start();
    }
    return edge;
}

void _TimelineWidgetState::_moveCenter(double dx, double dy) {
    const EditSlicePtr& slice = _touchSlice;
    const EditTrackPtr track = _editProject->getSliceTrack(slice);
    std::int64_t e = std::max<std::int64_t>(0, frameFloor(slice->start() + px2time(dx, _pps())));
    const std::int64_t f = slice->duration();

    _tempModel.isSnapped = false;
    if (_viewport->autoAlign()) {
        struct Candidate {
            std::int64_t start, edge;
        };
        std::optional<Candidate> best;
        for (const TimelineRow& row : timelineRows(*_editProject, 0)) {
            if (row.track == track) continue;
            for (const auto& other : row.track->slices) {
                if (other->type() == EditSliceType::transition) continue;
                const std::int64_t s = other->start();
                const std::int64_t l = s + other->duration();
                const std::int64_t m = std::abs(e - l) < std::abs(e - s) ? l : s;
                const std::int64_t n = std::abs(e + f - l) < std::abs(e + f - s) ? l : s;
                const Candidate candidate = std::abs(e - m) <= std::abs(e - (n - f)) ? Candidate{m, m}
                                                                                      : Candidate{n - f, n};
                if (candidate.start < 0) continue;
                if (candidate.start == e) {
                    best = candidate;
                    break;
                }
                if (!best || std::abs(e - candidate.start) < std::abs(e - best->start)) best = candidate;
            }
        }
        if (best) {
            const std::int64_t distance = std::abs(e - best->start);
            if (distance < px2time(kSnapReachPx, _pps()) || distance <= kSnapReachMs) {
                e = best->start;
                _tempModel.isSnapped = true;
                _tempModel.snapPts = best->edge;
            }
        }
    }

    // The vertical offset keeps the slice's top among the tops of the rows of its kind.
    double offsetY = 0;
    if (track) {
        std::optional<double> first, last, own;
        for (const TimelineRow& row : timelineRows(*_editProject, 0)) {
            if (row.track->type != track->type) continue;
            if (!first) first = row.top;
            last = row.top;
            if (row.track == track) own = row.top;
        }
        if (own) offsetY = std::clamp(dy, *first - *own, *last - *own);
    }

    _tempModel.tempPts = e;
    _tempModel.tempOffsetY = offsetY;
    _updateTimeline();
}

void _TimelineWidgetState::_moveLeftBar(double dx) {
    const EditSlicePtr& slice = _touchSlice;
    const EditTrackPtr track = _editProject->getSliceTrack(slice);
    const std::int64_t start = slice->start();
    const std::int64_t end = start + slice->duration();

    std::int64_t b = std::max<std::int64_t>(0, frameFloor(start + px2time(dx, _pps())));
    const std::int64_t previousEnd = track ? _getStartTimeEdge(*track, *slice) : -1;
    if (previousEnd != -1 && b < previousEnd) b = previousEnd;
    // The earliest start: the previous slice's end, 0, and the beginning of the source.
    std::int64_t earliest = std::max<std::int64_t>(0, previousEnd);
    if (hasSourceOffset(*slice)) {
        const std::int64_t offset = slice->offset();
        if (offset + (b - start) <= 0) b = start - offset;
        earliest = std::max(earliest, start - offset);
    }

    std::int64_t newStart = b;
    std::int64_t duration = end - b;
    for (const std::int64_t shortest : {kShortestTrim, _minTrimDuration()}) {
        if (duration < shortest) {
            duration = shortest;
            newStart = end - shortest;
        }
    }
    // The shortest length must not push the start before what it may reach: a slice already
    // shorter than that keeps its length instead.
    if (newStart < earliest) {
        newStart = earliest;
        duration = end - earliest;
    }

    _tempModel.tempPts = newStart;
    _tempModel.tempDuration = duration;
    _updateTimeline();
}

void _TimelineWidgetState::_moveRightBar(double dx) {
    const EditSlicePtr& slice = _touchSlice;
    const EditTrackPtr track = _editProject->getSliceTrack(slice);
    std::int64_t d = slice->duration() + px2time(dx, _pps());
    d = std::max({d, kShortestTrim, _minTrimDuration()});
    const std::int64_t nextStart = track ? _getEndTimeEdge(*track, *slice) : -1;
    if (nextStart != -1 && slice->start() + d > nextStart) d = nextStart - slice->start();
    if (const auto limit = sourceLimit(*slice)) d = std::min(d, *limit);

    // Limits that leave less than a frame (a neighbour at the same start, a source ending
    // within a frame) keep the length the slice has.
    const std::int64_t floored = frameFloor(d);
    _tempModel.tempDuration = floored > 0 ? floored : slice->duration();
    _updateTimeline();
}

} // namespace tressel
