#pragma once
// The arithmetic of the preview canvas, as plain functions of scene and view coordinates.
//
// Scene space is the project canvas in canvas pixels, origin at the canvas centre, y downward;
// an item is its centre, its size and its rotation in radians, positive clockwise on screen.
// View space is the picture area in logical pixels from its top-left corner. The engine tells
// how one maps to the other (the view's preview scale and offset); everything else here (item
// and handle hit tests, snapping, stretching, turning, zoom and double clicks) follows from
// the numbers it is given and touches no engine object, so it is tested without a window.
#include <QPointF>
#include <QSizeF>
#include <array>
#include <cstdint>
#include <optional>

namespace tressel {

// Handle codes: bit sets of the edges a handle moves; a corner is the sum of its two edges.
namespace HandleCode {
inline constexpr int none = 0;
inline constexpr int left = 1;
inline constexpr int right = 2;
inline constexpr int top = 4;
inline constexpr int bottom = 8;
inline constexpr int rotate = 16;
} // namespace HandleCode

// The order in which the nine handles of one item are tested.
inline constexpr std::array<int, 9> kHandleOrder{5, 4, 6, 1, 2, 9, 8, 10, 16};

// Sizes in view pixels, the same at every zoom.
inline constexpr double kHandleBox = 8;            // a resize handle reacts within 4 pixels of its centre
inline constexpr double kRotateHandleDistance = 20; // the rotate handle's centre beyond the top edge
inline constexpr double kSnapDistance = 10;         // snapping reaches this far
// A move of this many scene units or less is not worth an undo step.
inline constexpr double kMinRecordedMove = 2;
// Angles within this of 0, 90 and 180 degrees snap to them.
inline constexpr double kRotateSnap = 0.17453292519943295;

// Zoom: the user scale of the view is 1 - zoom.
inline constexpr double kZoomMin = -0.3;
inline constexpr double kZoomMax = 0.7;
inline constexpr double kZoomStep = 0.1;

// Two primary releases closer than this in time and in each axis make a double click.
inline constexpr std::int64_t kDoubleClickMs = 500;
inline constexpr double kDoubleClickDistance = 50;

// An item's placement on the canvas.
struct ItemFrame {
    QPointF centre;
    QSizeF size;
    double rotation = 0;
};

// (x cos a - y sin a, x sin a + y cos a).
QPointF rotateVec2(QPointF v, double angle);

// The scene point of view point p: (p + offset) / scale; (0, 0) for a scale that maps nothing
// (no view, or a view whose scene has no size).
QPointF viewPosToScenePos(QPointF p, QPointF previewOffset, double previewScale);
QSizeF viewSizeToSceneSize(QSizeF s, double previewScale);

// Whether p lies inside the item's turned rectangle; the edge counts as inside.
bool frameContains(const ItemFrame& frame, QPointF p);

// A handle's point and the anchor its stretch keeps in place, both in the item's own frame
// (origin at the centre, before turning). The rotate handle sits 20 view pixels above the top.
QPointF handleOffset(int code, QSizeF size, double previewScale);
QPointF handleAnchor(int code, QSizeF size);

// The first handle of the item, in test order, within reach of p: an 8 x 8 view-pixel box
// around a resize handle, 16 x 16 around the rotate handle. 0 when none is, or when the scale
// maps nothing.
int hitHandle(const ItemFrame& frame, QPointF p, double previewScale);

// The correction that puts an item on the nearest guide within the threshold, per axis, and
// the guide it snapped to; a NaN guide and a correction of 0 where nothing is near.
struct SnapOffset {
    QPointF correction;
    QPointF guide;
};
// The centre is tested first, then the item's two frame corners (top-left, bottom-right of its
// own frame, turned with it) against the near edge, the centre line and the far edge.
SnapOffset getSnapOffset(QPointF centre, QSizeF size, QSizeF canvas, double rotation, double threshold);

// The centre that keeps `fixedPos` at the handle's anchor for an item of the new size.
QPointF calcStretchPos(QPointF fixedPos, int code, QSizeF size, double rotation);

// One stretch step: the item's new centre and size for the pointer at p, from its current
// frame, the anchor found with the handle and the width / height kept by corner handles.
// Sides are rounded to whole canvas pixels and never drop below `minimum` or one pixel.
struct StretchResult {
    QPointF centre;
    QSizeF size;
};
StretchResult stretchFrame(const ItemFrame& frame, int code, QPointF p, QPointF fixedPos, double aspectRatio,
                           QSizeF minimum = {});

// The rotation that points the item's top at p, clockwise from straight up, -pi to pi, snapped
// to 0, +-90 and +-180 degrees; none when p is the centre, where no direction is defined.
std::optional<double> rotationTowards(QPointF centre, QPointF p);

// The zoom value kept within its bounds, and the view's user scale for it.
double clampZoom(double zoom);
inline double userScaleOf(double zoom) { return 1 - zoom; }

// Whether a primary release at `now` and `pos` (view space) completes a double click with the
// one before it.
bool isDoubleClick(std::int64_t lastTime, QPointF lastPos, std::int64_t now, QPointF pos);

// Frames of a play time on the 30 frames-per-second grid (k*100 + 0, 33 or 66 ms).
std::int64_t framesOfMs(std::int64_t ms);

} // namespace tressel
