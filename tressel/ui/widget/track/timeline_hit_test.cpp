// _TimelineWidgetState: what lies under a point of the view, and the rows by height.
#include <algorithm>

#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/widget/track/timeline_units.h"
#include "tressel/ui/widget/track/timeline_widget_state.h"

namespace tressel {

// A hit also stores the centre of its row in _clickRowCenterY, which _findClickTransition relies
// on; a miss leaves the earlier value. Transitions are skipped here because they are found through
// the slice they belong to.
EditSlicePtr _TimelineWidgetState::_findSliceAtPos(QPointF pos) {
    const double pps = _pps();
    for (const TimelineRow& row : timelineRows(*_editProject, _offsetY())) {
        if (!row.bandContains(pos.y())) continue;
        for (const auto& slice : row.track->slices) {
            if (slice->type() == EditSliceType::transition) continue;
            const double margin = slice->selected() ? kSliceEdgeMargin : 0;
            const double startX = timeToX(slice->start(), pps, _offsetX());
            const double endX = timeToX(slice->start() + slice->duration(), pps, _offsetX());
            // The right end is exclusive, so where two unselected slices meet at x = 200, that
            // pixel belongs to the later one. Where a selected slice's margin reaches over its
            // neighbour, the first of the two in the row's list wins.
            if (startX - margin <= pos.x() && pos.x() < endX + margin) {
                _clickRowCenterY = row.centre();
                return slice;
            }
        }
    }
    return nullptr;
}

// Call this after _findSliceAtPos has hit the slice at the same point, since the height of the
// marks comes from the row centre stored there.
EditTransitionSlicePtr _TimelineWidgetState::_findClickTransition(const EditSlicePtr& slice, QPointF pos) const {
    if (!slice) return nullptr;
    const EditTrackPtr track = _editProject->getSliceTrack(slice);
    if (!track) return nullptr;
    const MarkBand band = transitionMarkBand(_clickRowCenterY, getTrackHeight(*track));
    if (pos.y() < band.top || pos.y() >= band.bottom) return nullptr;
    auto marked = [&](const EditTransitionSlicePtr& transition) {
        if (!transition) return false;
        const std::int64_t p = _getTransitionPts(*transition);
        const double left = timeToX(p, _pps(), _offsetX());
        const double right = timeToX(p + transition->duration() + transition->dTime(), _pps(), _offsetX());
        return left <= pos.x() && pos.x() < right;
    };
    // Where the marks at both ends of a short slice overlap, the one at its end wins.
    if (auto atEnd = _editProject->getTransitionByLeftSlice(slice); marked(atEnd)) return atEnd;
    if (auto atStart = _editProject->getTransitionByRightSlice(slice); marked(atStart)) return atStart;
    return nullptr;
}

// A transition with one slice is located from that slice rather than from its own start. For a
// left slice at 1000 lasting 5000 and a transition of 2000, the result is 4000.
std::int64_t _TimelineWidgetState::_getTransitionPts(const EditTransitionSlice& transition) const {
    const EditSlicePtr left = transition.leftSlice();
    const EditSlicePtr right = transition.rightSlice();
    if (left && right) return transition.start();
    if (right) return right->start();
    if (left) return left->start() + left->duration() - transition.duration();
    return transition.start();
}

// Uses the same conditions as _deleteSelectedSlice: folded rows and transitions do not count.
int _TimelineWidgetState::_getSelectedSliceCount() const {
    int count = 0;
    for (const auto& track : _editProject->tracks()) {
        if (track->folded) continue;
        count += int(std::count_if(track->slices.begin(), track->slices.end(), [](const EditSlicePtr& slice) {
            return slice->selected() && slice->type() != EditSliceType::transition;
        }));
    }
    return count;
}

// Takes the last row of the wanted kind whose top is at or above y, even when y lies in a row of
// another kind. With video rows at 0 and 60 and an audio row at 120, a video at y = 130 goes to
// the row at 60. Above all of them the first is used; null means the project has no such row.
EditTrackPtr _TimelineWidgetState::_getTargetTrack(EditTrackType kind, double y) const {
    EditTrackPtr first;
    EditTrackPtr found;
    for (const TimelineRow& row : timelineRows(*_editProject, 0)) {
        if (row.track->type != kind) continue;
        if (!first) first = row.track;
        if (row.top <= y) found = row.track;
    }
    return found ? found : first;
}

// The height is counted from the top of the unscrolled rows, and is 0 when no row holds the
// touched slice.
double _TimelineWidgetState::_getSliceOffsetY() const {
    for (const TimelineRow& row : timelineRows(*_editProject, 0)) {
        if (row.track->contains(_touchSlice.get())) return row.top;
    }
    return 0;
}

void _TimelineWidgetState::_unSelectedAll() { _editProject->unSelectedAll(); }

} // namespace tressel
