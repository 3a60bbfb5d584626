/*
 * Computes content sizes, scroll ranges and scroll targets for the timeline panel from plain
 * numbers. Times are in milliseconds, hence the division by 1000 wherever they meet pixels per
 * second. Targets come back clamped to the scroll range.
 */
#include "tressel/ui/widget/track/track_panel_geometry.h"

#include <algorithm>
#include <cmath>

#include "tressel/ui/view_model/track_viewport_model.h"

namespace tressel::track_panel {

// 10000 ms at 50 px/s need 500 + 128 = 628 px; in a view of 900 px the result is 901.
double contentWidth(std::int64_t durationMs, double pixelsPerSecond, double visibleWidth) {
    return std::max(double(durationMs) * pixelsPerSecond / 1000 + kTrailingSpace, visibleWidth + 1);
}

double contentHeight(const EditTrackList& tracks) {
    double height = 0;
    for (const EditTrackPtr& track : tracks) {
        if (track->folded) continue;
        height += track->type == EditTrackType::video ? 40 : 34;
    }
    return height;
}

int scrollRange(double content, double viewport) {
    // Up, so that the last fraction of a pixel of content can be reached.
    return std::max(0, int(std::ceil(content - viewport)));
}

double zoomStep(double level, double dy) {
    if (dy > 0) level -= 1;
    else if (dy < 0) level += 1;
    return std::clamp(level, TrackViewportModel::kMinScale, TrackViewportModel::kMaxScale);
}

double wheelDeltaY(int angleDeltaY) { return -double(angleDeltaY) / 120 * kWheelNotchPixels; }

// At 50 px/s, 600 px visible and a 30000 ms project, the range ends at 1628 - 600 = 1028. Position
// 20000 gives 1000 - 300 = 700; position 2000 gives -200, held at 0.
double centreTarget(std::int64_t previewPts, std::int64_t durationMs, double pixelsPerSecond, double visibleWidth) {
    const double content = contentWidth(durationMs, pixelsPerSecond, visibleWidth);
    const double target = double(previewPts) * pixelsPerSecond / 1000 - visibleWidth / 2;
    return std::clamp(target, 0.0, std::max(0.0, content - visibleWidth));
}

std::optional<double> followTarget(std::int64_t pts, std::int64_t durationMs, double pixelsPerSecond,
                                   double position, double visibleWidth) {
    const double x = double(pts) * pixelsPerSecond / 1000;
    // Both edges count as visible, so a play position exactly on one causes no jump.
    if (position <= x && x <= position + visibleWidth) return std::nullopt;
    const double content = contentWidth(durationMs, pixelsPerSecond, visibleWidth);
    return std::clamp(x, 0.0, std::max(0.0, content - visibleWidth));
}

// The delta is subtracted because content follows the pointer: dragging right by 30 from position
// 100 scrolls to 70.
QPointF panTarget(QPointF position, QPointF delta, QPointF range) {
    QPointF next = position;
    if (delta.x() != 0) next.setX(std::clamp(position.x() - delta.x(), 0.0, std::max(0.0, range.x())));
    if (delta.y() != 0) next.setY(std::clamp(position.y() - delta.y(), 0.0, std::max(0.0, range.y())));
    return next;
}

} // namespace tressel::track_panel
