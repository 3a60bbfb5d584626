/*
 * Decides whether two boxes, each possibly turned, overlap on the canvas. outlineOf() makes the
 * corners, and isIntersecting() picks a plain edge comparison or the separating-axis test. The
 * corner order must be kept, since the tests address corners by index.
 */
#include "tressel/ui/view_model/layer_geometry.h"

#include <algorithm>
#include <cmath>

namespace tressel {

namespace {

// Exact equality suffices for an unturned box, whose corners share the same computed x or y.
bool isAxisAligned(const Outline& o) { return o[0].y == o[1].y && o[0].x == o[3].x; }

} // namespace

Outline outlineOf(double x, double y, double w, double h, double rotation) {
    Outline corners{CanvasPoint{x - w / 2, y - h / 2}, CanvasPoint{x + w / 2, y - h / 2},
                    CanvasPoint{x + w / 2, y + h / 2}, CanvasPoint{x - w / 2, y + h / 2}};
    // Truncation goes toward zero: 0.9 and -0.9 degrees both give 0 and stay unturned, while 1.2
    // gives 1 and is turned.
    const auto degrees = static_cast<long long>(std::trunc(rotation * 180 / 3.141592653589793));
    if (degrees % 360 == 0) return corners;
    const double c = std::cos(rotation);
    const double s = std::sin(rotation);
    for (auto& p : corners) {
        const double dx = p.x - x;
        const double dy = p.y - y;
        // For a 4 x 2 box at the origin turned by 90 degrees, the corner (-2, -1) lands at about
        // (1, -2).
        p = CanvasPoint{dx * c - dy * s + x, dx * s + dy * c + y};
    }
    return corners;
}

std::pair<double, double> projectOutline(const Outline& corners, double ax, double ay) {
    double lo = corners[0].x * ax + corners[0].y * ay;
    double hi = lo;
    for (const auto& p : corners) {
        const double v = p.x * ax + p.y * ay;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    return {lo, hi};
}

bool hasSeparatingAxis(const Outline& a, const Outline& b) {
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        double ax = -(a[j].y - a[i].y);
        double ay = a[j].x - a[i].x;
        const double length = std::hypot(ax, ay);
        if (length == 0) continue; // a degenerate edge has no normal
        ax /= length;
        ay /= length;
        const auto [aMin, aMax] = projectOutline(a, ax, ay);
        const auto [bMin, bMax] = projectOutline(b, ax, ay);
        if (aMax < bMin || bMax < aMin) return true;
    }
    return false;
}

bool isIntersecting(const Outline& a, const Outline& b) {
    if (isAxisAligned(a) && isAxisAligned(b)) {
        return a[1].x > b[0].x && b[1].x > a[0].x && a[2].y > b[0].y && b[2].y > a[0].y;
    }
    // Each call tries the edge normals of its first outline alone, so both orders are needed.
    return !hasSeparatingAxis(a, b) && !hasSeparatingAxis(b, a);
}

} // namespace tressel
