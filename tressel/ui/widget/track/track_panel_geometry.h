#pragma once
// The arithmetic of the timeline panel: how large its scrolled content is, where zoom and the
// play position take the horizontal scroll bar, what the wheel and a drag of the panel do.
//
// The panel never scrolls its views; its two scroll bars only stand for content of the size
// computed here, and their positions become the viewport model's offsets, from which the
// ruler, the heads and the timeline view paint themselves. Every function is plain arithmetic
// over the numbers it is given, so the panel's behaviour is tested without a window.
#include <QPointF>
#include <cstdint>
#include <optional>

#include "tressel/ui/view_model/edit_track.h"

namespace tressel {

class TrackViewportModel;

namespace track_panel {

inline constexpr int kRulerHeight = 40;
inline constexpr int kHeadWidth = 128;
// The row that holds the horizontal bar and the column that holds the vertical one.
inline constexpr int kScrollBox = 12;
inline constexpr int kThumbThickness = 8;
// Content space left after the project's end, so the end can be scrolled past.
inline constexpr double kTrailingSpace = kHeadWidth;
// One wheel notch (an angle delta of 120) scrolls this far.
inline constexpr double kWheelNotchPixels = 50;

// The width of the scrolled content: the project at the scale plus the trailing space, and
// always at least one pixel more than the visible width, so the range is never empty.
double contentWidth(std::int64_t durationMs, double pixelsPerSecond, double visibleWidth);

// The height of the scrolled content: 40 px per unfolded video track, 34 px per other unfolded
// track. Added tracks count as much as main ones, although their rows are lower.
double contentHeight(const EditTrackList& tracks);

// The range of a scroll bar over `content` seen through `viewport`.
int scrollRange(double content, double viewport);

// The zoom level after one wheel step: a downward step (positive dy) zooms out by one
// level, an upward step in, clamped to the model's levels.
double zoomStep(double level, double dy);

// The wheel's vertical delta in content pixels (positive scrolls down) for Qt's angle delta.
double wheelDeltaY(int angleDeltaY);

// The horizontal position that centres the play position after a zoom to `pixelsPerSecond`.
double centreTarget(std::int64_t previewPts, std::int64_t durationMs, double pixelsPerSecond, double visibleWidth);

// Where the horizontal position must jump so that the play position `pts` (already capped at
// the duration) is in view: none while it is visible at `position`; otherwise the play
// position at the left edge, stopping at the end of the scroll range.
std::optional<double> followTarget(std::int64_t pts, std::int64_t durationMs, double pixelsPerSecond,
                                   double position, double visibleWidth);

// A drag of the panel by (dx, dy): the content follows the pointer, each axis clamped to its
// range. An axis without a delta keeps its position.
QPointF panTarget(QPointF position, QPointF delta, QPointF range);

} // namespace track_panel
} // namespace tressel
