/*
 * Does the hit tests, snapping, stretching and turning of the preview canvas from plain numbers,
 * with no state kept between calls. Tests against a turned item rotate the pointer back by the
 * item's angle, after which plain comparisons along the two axes are enough. A stretch relies on
 * handleAnchor and calcStretchPos agreeing: the first says which corner holds still, the second
 * rebuilds the centre from that corner, so their cases have to change together.
 */
#include "tressel/ui/widget/preview/preview_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tressel {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool mapsSomething(double scale) { return std::isfinite(scale) && scale > 0; }

// The first guide along one axis that `value`s reach: centre, then the corners against the near
// edge, the centre line and the far edge.
std::pair<double, double> snapAxis(double centre, double a, double b, double extent, double threshold) {
    // The order is the priority: the first target within reach wins even if a later one is nearer.
    // With a centre at 8, b at 500, an extent of 1000 and a threshold of 10, the result is -8
    // towards the centre line, not 0 at the far edge.
    const struct {
        double value, target;
    } tests[] = {{centre, 0},          {a, -extent / 2}, {b, -extent / 2}, {a, 0},
                 {b, 0},               {a, extent / 2},  {b, extent / 2}};
    for (const auto& t : tests) {
        if (std::abs(t.value - t.target) < threshold) return {t.target - t.value, t.target};
    }
    return {0, kNaN};
}

} // namespace

QPointF rotateVec2(QPointF v, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return {v.x() * c - v.y() * s, v.x() * s + v.y() * c};
}

QPointF viewPosToScenePos(QPointF p, QPointF previewOffset, double previewScale) {
    if (!mapsSomething(previewScale)) return {0, 0};
    return (p + previewOffset) / previewScale;
}

QSizeF viewSizeToSceneSize(QSizeF s, double previewScale) {
    if (!mapsSomething(previewScale)) return {0, 0};
    return s / previewScale;
}

bool frameContains(const ItemFrame& frame, QPointF p) {
    // At a quarter turn a 200 x 100 item centred at the origin contains (0, 80): turned back, the
    // point is (80, 0), within 100 and 50.
    const QPointF d = rotateVec2(p - frame.centre, -frame.rotation);
    return std::abs(d.x()) <= frame.size.width() / 2 && std::abs(d.y()) <= frame.size.height() / 2;
}

QPointF handleOffset(int code, QSizeF size, double previewScale) {
    const double w = size.width(), h = size.height();
    if (code == HandleCode::rotate) return {0, -h / 2 - kRotateHandleDistance / previewScale};
    const double x = (code & HandleCode::left) ? -w / 2 : (code & HandleCode::right) ? w / 2 : 0;
    const double y = (code & HandleCode::top) ? -h / 2 : (code & HandleCode::bottom) ? h / 2 : 0;
    return {x, y};
}

QPointF handleAnchor(int code, QSizeF size) {
    const double w = size.width(), h = size.height();
    switch (code) {
    case 6: // top-right corner
        return {-w / 2, h / 2};
    case 9: // bottom-left corner
    case HandleCode::rotate:
        return {w / 2, -h / 2};
    // An edge handle also holds a corner, one on the opposite edge: right and bottom share the
    // top-left, left and top the bottom-right.
    case 2:
    case 8:
    case 10:
        return {-w / 2, -h / 2};
    default: // 5, 4, 1
        return {w / 2, h / 2};
    }
}

int hitHandle(const ItemFrame& frame, QPointF p, double previewScale) {
    if (!mapsSomething(previewScale)) return HandleCode::none;
    const QSizeF box = viewSizeToSceneSize(QSizeF(kHandleBox, kHandleBox), previewScale);
    for (int code : kHandleOrder) {
        const QPointF point = frame.centre + rotateVec2(handleOffset(code, frame.size, previewScale), frame.rotation);
        const QPointF d = rotateVec2(p - point, -frame.rotation);
        // The rotate handle is drawn twice as large as the square handles and reacts as far.
        const double reachX = code == HandleCode::rotate ? box.width() : box.width() / 2;
        const double reachY = code == HandleCode::rotate ? box.height() : box.height() / 2;
        if (std::abs(d.x()) <= reachX && std::abs(d.y()) <= reachY) return code;
    }
    return HandleCode::none;
}

SnapOffset getSnapOffset(QPointF centre, QSizeF size, QSizeF canvas, double rotation, double threshold) {
    const QPointF a = centre + rotateVec2(QPointF(-size.width() / 2, -size.height() / 2), rotation);
    const QPointF b = centre + rotateVec2(QPointF(size.width() / 2, size.height() / 2), rotation);
    const auto [dx, gx] = snapAxis(centre.x(), a.x(), b.x(), canvas.width(), threshold);
    const auto [dy, gy] = snapAxis(centre.y(), a.y(), b.y(), canvas.height(), threshold);
    return {{dx, dy}, {gx, gy}};
}

QPointF calcStretchPos(QPointF fixedPos, int code, QSizeF size, double rotation) {
    const double w = size.width() / 2, h = size.height() / 2;
    // The offset from anchor to centre is handleAnchor's with both signs turned: for code 10, an
    // anchor at (0, 0) and an unturned size of 200 x 100, the centre is (100, 50).
    QPointF k;
    switch (code) {
    case 2:
    case 8:
    case 10:
        k = {w, h};
        break;
    case 6:
        k = {w, -h};
        break;
    case 9:
        k = {-w, h};
        break;
    default: // 1, 4, 5
        k = {-w, -h};
        break;
    }
    return fixedPos + rotateVec2(k, rotation);
}

StretchResult stretchFrame(const ItemFrame& frame, int code, QPointF p, QPointF fixedPos, double aspectRatio,
                           QSizeF minimum) {
    const double w = frame.size.width(), h = frame.size.height();
    const QPointF v = rotateVec2(p - frame.centre, -frame.rotation);
    QPointF tl(-w / 2, -h / 2), br(w / 2, h / 2);
    if (code & HandleCode::left) {
        tl.setX(v.x());
    } else if (code & HandleCode::right) {
        br.setX(v.x());
    }
    if (code & HandleCode::top) {
        tl.setY(v.y());
    } else if (code & HandleCode::bottom) {
        br.setY(v.y());
    }
    // A pointer dragged past the anchor gives a positive side again, while the centre is still
    // placed by the handle code, so the item does not mirror: 30 units beyond makes a side of 30
    // in the original direction.
    double nw = std::abs(br.x() - tl.x());
    double nh = std::abs(br.y() - tl.y());
    const bool corner = code == 5 || code == 6 || code == 9 || code == 10;
    // A 200 x 100 item centred at the origin, pulled by code 10 to (150, 60), measures 250 x 110;
    // 250 / 110 exceeds the ratio 2, so the height becomes 125.
    if (corner && std::isfinite(aspectRatio) && aspectRatio > 0) {
        // A zero height counts as wider than any ratio, so a collapsed drag still gets a size.
        if (nh == 0 || nw / nh >= aspectRatio) {
            nh = nw / aspectRatio;
        } else {
            nw = nh * aspectRatio;
        }
    }
    nw = std::round(nw);
    nh = std::round(nh);
    // An item is never squeezed below one canvas pixel: a side of 0 has no picture left to
    // grab and no ratio for a later corner drag.
    nw = std::max({nw, std::round(minimum.width()), 1.0});
    nh = std::max({nh, std::round(minimum.height()), 1.0});
    const QSizeF size(nw, nh);
    return {calcStretchPos(fixedPos, code, size, frame.rotation), size};
}

std::optional<double> rotationTowards(QPointF centre, QPointF p) {
    const QPointF v = p - centre;
    const double length = std::hypot(v.x(), v.y());
    if (!(length > 0)) return std::nullopt;
    // The clamp keeps rounding from pushing the cosine past 1, where acos returns NaN. The angle
    // runs from 0 (up) to pi (down) on both sides, so the snaps are tested once and the sign comes
    // last: a point straight left gives pi / 2, then -pi / 2.
    double a = std::acos(std::clamp(-v.y() / length, -1.0, 1.0));
    if (a < kRotateSnap) {
        a = 0;
    } else if (std::abs(a - M_PI / 2) < kRotateSnap) {
        a = M_PI / 2;
    } else if (std::abs(a - M_PI) < kRotateSnap) {
        a = M_PI;
    }
    if (v.x() < 0) a = -a;
    return a;
}

double clampZoom(double zoom) { return std::clamp(zoom, kZoomMin, kZoomMax); }

bool isDoubleClick(std::int64_t lastTime, QPointF lastPos, std::int64_t now, QPointF pos) {
    return now - lastTime < kDoubleClickMs && std::abs(pos.x() - lastPos.x()) < kDoubleClickDistance &&
           std::abs(pos.y() - lastPos.y()) < kDoubleClickDistance;
}

std::int64_t framesOfMs(std::int64_t ms) {
    std::int64_t hundreds = ms / 100, rest = ms % 100;
    // Division truncates towards zero, so a negative time is moved to the hundred below: -34 ms
    // becomes -1 hundred and 66, which is frame -3 + 2 = -1. For comparison, 166 ms is 3 + 2 = 5.
    if (rest < 0) {
        rest += 100;
        hundreds -= 1;
    }
    return hundreds * 3 + rest / 33;
}

} // namespace tressel
