#pragma once
// Outline tests of the layer moves: two items overlap on the canvas when their rotated
// outlines do. Axis-aligned outlines are compared directly (touching edges do not overlap);
// others by the separating-axis test, where projections that only touch do not separate.
#include <array>
#include <utility>

namespace tressel {

struct CanvasPoint {
    double x = 0;
    double y = 0;
};

// The four corners of an outline: top left, top right, bottom right, bottom left before rotation.
using Outline = std::array<CanvasPoint, 4>;

// The outline of a box centred at (x, y) of size w x h turned by `rotation` radians about its
// centre. A rotation of less than one whole degree away from a multiple of 360 is ignored.
Outline outlineOf(double x, double y, double w, double h, double rotation);

// Minimum and maximum of the corners projected on the axis (ax, ay).
std::pair<double, double> projectOutline(const Outline& corners, double ax, double ay);

// Whether an edge normal of `a` separates the two outlines.
bool hasSeparatingAxis(const Outline& a, const Outline& b);

bool isIntersecting(const Outline& a, const Outline& b);

} // namespace tressel
