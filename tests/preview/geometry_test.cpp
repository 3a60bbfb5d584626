// The canvas arithmetic on its own: view to scene, item and handle hit tests, snapping,
// stretching, turning, zoom, double clicks and frame counts.
#include <QString>
#include <cmath>
#include <gtest/gtest.h>

#include "tressel/ui/widget/preview/preview_geometry.h"

using namespace tressel;

namespace {

constexpr double kPi = 3.14159265358979323846;

void expectPoint(QPointF actual, QPointF expected, const std::string& what, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.x(), expected.x(), tolerance) << what;
    EXPECT_NEAR(actual.y(), expected.y(), tolerance) << what;
}

} // namespace

TEST(PreviewGeometry, ViewPointsMapThroughOffsetAndScale) {
    // A 640 x 360 view showing a 1280 x 720 canvas: offset -(320, 180), scale 0.5.
    const QPointF offset(-320, -180);
    expectPoint(viewPosToScenePos({320, 180}, offset, 0.5), {0, 0}, "view centre is the canvas centre");
    expectPoint(viewPosToScenePos({0, 0}, offset, 0.5), {-640, -360}, "top-left corner");
    expectPoint(viewPosToScenePos({640, 360}, offset, 0.5), {640, 360}, "bottom-right corner");
    expectPoint(viewPosToScenePos({330, 170}, offset, 0.25), {40, -40}, "zoomed out");
    EXPECT_EQ(viewSizeToSceneSize({8, 8}, 0.5), QSizeF(16, 16));
    // Without a usable scale nothing maps anywhere but the origin.
    for (double scale : {0.0, -1.0, std::nan("")}) {
        expectPoint(viewPosToScenePos({100, 100}, offset, scale), {0, 0}, "scale " + std::to_string(scale));
        EXPECT_EQ(viewSizeToSceneSize({8, 8}, scale), QSizeF(0, 0));
    }
}

TEST(PreviewGeometry, ItemTestCountsTheEdgeAndFollowsTheRotation) {
    const ItemFrame flat{{100, 50}, {200, 100}, 0};
    EXPECT_TRUE(frameContains(flat, {200, 100})) << "corner on the edge";
    EXPECT_TRUE(frameContains(flat, {0, 50})) << "left edge";
    EXPECT_FALSE(frameContains(flat, {200.01, 50}));
    EXPECT_FALSE(frameContains(flat, {100, 100.01}));

    // Turned a quarter clockwise the 200 x 100 item stands 100 wide and 200 high.
    const ItemFrame turned{{100, 50}, {200, 100}, kPi / 2};
    EXPECT_TRUE(frameContains(turned, {100, 149}));
    EXPECT_FALSE(frameContains(turned, {199, 50})) << "inside the unturned box only";
    EXPECT_TRUE(frameContains(turned, {149, 50}));

    // At 45 degrees the unturned corner lies outside, a point along the turned axis inside.
    const ItemFrame diagonal{{0, 0}, {200, 20}, kPi / 4};
    EXPECT_FALSE(frameContains(diagonal, {90, -9}));
    EXPECT_TRUE(frameContains(diagonal, {60, 60}));
    EXPECT_FALSE(frameContains(diagonal, {60, -60}));
}

TEST(PreviewGeometry, HandlesReactWithinFourViewPixelsAndTheRotateHandleWithinEight) {
    const QSizeF size(200, 100);
    for (double scale : {0.5, 2.0}) {
        for (double rotation : {0.0, kPi / 6, kPi / 2, -2.5}) {
            const ItemFrame frame{{-150, 40}, size, rotation};
            for (int code : kHandleOrder) {
                const QPointF point = frame.centre + rotateVec2(handleOffset(code, size, scale), rotation);
                const double reach = (code == HandleCode::rotate ? 8 : 4) / scale; // view pixels to scene
                const std::string what = "code " + std::to_string(code) + " rotation " + std::to_string(rotation) +
                                         " scale " + std::to_string(scale);
                // Along the item's own axes, just inside and just outside the reach.
                const QPointF along = rotateVec2(QPointF(reach * 0.99, -reach * 0.99), rotation);
                const QPointF beyond = rotateVec2(QPointF(reach * 1.01, 0), rotation);
                EXPECT_EQ(hitHandle(frame, point, scale), code) << what;
                EXPECT_EQ(hitHandle(frame, point + along, scale), code) << what;
                EXPECT_NE(hitHandle(frame, point + beyond, scale), code) << what;
            }
        }
    }
    // The rotate handle sits 20 view pixels above the top edge, whatever the zoom.
    expectPoint(handleOffset(HandleCode::rotate, size, 0.5), {0, -90}, "rotate handle at scale 0.5");
    expectPoint(handleOffset(HandleCode::rotate, size, 2), {0, -60}, "rotate handle at scale 2");
    // Turned a quarter, the top edge faces right and so does the rotate handle.
    const ItemFrame turned{{0, 0}, size, kPi / 2};
    EXPECT_EQ(hitHandle(turned, {90, 0}, 0.5), HandleCode::rotate);
    EXPECT_EQ(hitHandle(turned, {50, 0}, 0.5), HandleCode::top);
    EXPECT_EQ(hitHandle(turned, {0, 0}, 0.5), HandleCode::none);
    EXPECT_EQ(hitHandle(turned, {90, 0}, 0), HandleCode::none) << "without a scale no handle is found";
}

TEST(PreviewGeometry, TinyItemsFindTheirHandlesInTableOrder) {
    // On a 4 x 4 item every square handle overlaps the top-left corner's reach.
    const ItemFrame tiny{{0, 0}, {4, 4}, 0};
    EXPECT_EQ(hitHandle(tiny, {0, 0}, 1), 5);
    EXPECT_EQ(hitHandle(tiny, {2, 2}, 1), 5);
    EXPECT_EQ(hitHandle(tiny, {2, 5.5}, 1), 9) << "below the top-left reach, the bottom-left corner comes first";
}

TEST(PreviewGeometry, HandleAnchorsAreTheOppositeCorners) {
    const QSizeF size(200, 100);
    const struct {
        int code;
        QPointF anchor;
    } cases[] = {{5, {100, 50}},  {4, {100, 50}},  {6, {-100, 50}},  {1, {100, 50}},  {2, {-100, -50}},
                 {9, {100, -50}}, {8, {-100, -50}}, {10, {-100, -50}}, {16, {100, -50}}};
    for (const auto& c : cases) expectPoint(handleAnchor(c.code, size), c.anchor, "code " + std::to_string(c.code));
}

TEST(PreviewGeometry, SnapOrderCentreThenNearEdgeThenCentreLineThenFarEdge) {
    const QSizeF canvas(1280, 720);
    const double t = 20;
    struct Case {
        const char* what;
        QPointF centre;
        QSizeF size;
        double rotation;
        QPointF correction, guide;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"centre near both centre lines", {5, -7}, {100, 100}, 0, {-5, 7}, {0, 0}},
        {"centre wins over a corner near an edge", {-12, 0}, {1260, 50}, 0, {12, 0}, {0, 0}},
        {"left corner on the left edge", {-585, 300}, {100, 40}, 0, {-5, 0}, {-640, nan}},
        {"right corner on the left edge", {-700, 300}, {100, 40}, 0, {10, 0}, {-640, nan}},
        {"left corner on the centre line", {55, 300}, {100, 40}, 0, {-5, 0}, {0, nan}},
        {"right corner on the centre line", {-45, 300}, {100, 40}, 0, {-5, 0}, {0, nan}},
        {"right corner on the right edge", {595, 300}, {100, 40}, 0, {-5, 0}, {640, nan}},
        {"top corner on the top edge", {300, -332}, {100, 40}, 0, {0, -8}, {nan, -360}},
        {"bottom corner on the bottom edge", {300, 345}, {100, 40}, 0, {0, -5}, {nan, 360}},
        // Left corner near the left edge and right corner near the centre line: the edge wins.
        {"left edge before centre line", {-325, 300}, {630, 40}, 0, {0, 0}, {-640, nan}},
        {"nothing near", {300, 200}, {100, 40}, 0, {0, 0}, {nan, nan}},
    };
    for (const Case& c : cases) {
        const SnapOffset snap = getSnapOffset(c.centre, c.size, canvas, c.rotation, t);
        EXPECT_NEAR(snap.correction.x(), c.correction.x(), 1e-9) << c.what;
        EXPECT_NEAR(snap.correction.y(), c.correction.y(), 1e-9) << c.what;
        for (auto [guide, expected] : {std::pair{snap.guide.x(), c.guide.x()}, std::pair{snap.guide.y(), c.guide.y()}}) {
            if (std::isnan(expected)) {
                EXPECT_TRUE(std::isnan(guide)) << c.what;
            } else {
                EXPECT_EQ(guide, expected) << c.what;
            }
        }
    }
    // Exactly at the threshold is not near.
    EXPECT_TRUE(std::isnan(getSnapOffset({20, 300}, {0, 0}, canvas, 0, 20).guide.x())) << "|20 - 0| is not below 20";
    // The right corner of the fourth case lies 10 from the left edge.
    EXPECT_EQ(getSnapOffset({-700, 300}, {100, 40}, canvas, 0, 10.01).guide.x(), -640);
}

TEST(PreviewGeometry, ATurnedItemSnapsItsFrameCornersNotItsBoundingBox) {
    const QSizeF canvas(1280, 720);
    // A 200 x 20 item turned a quarter: its frame corners lie at centre + (10, -100) and
    // centre + (-10, 100); its bounding box's left side would be at centre.x - 10 as well, but its
    // top at centre.y - 100, which only the turned corner gives.
    const SnapOffset snap = getSnapOffset({300, -255}, {200, 20}, canvas, kPi / 2, 10);
    EXPECT_TRUE(std::isnan(snap.guide.x()));
    EXPECT_EQ(snap.guide.y(), -360) << "corner A turned to (310, -355) lies near the top edge";
    EXPECT_NEAR(snap.correction.y(), -5, 1e-9);
    // At 45 degrees the bounding box reaches further than the two frame corners do.
    const double r = std::sqrt(2.0) / 2;
    const QSizeF square(100, 100);
    const SnapOffset diamond = getSnapOffset({-640 + 100 * r + 3, 0 + 200}, square, canvas, kPi / 4, 10);
    // Corner A (-50, -50) turned by 45 degrees is (0, -70.7): not near the left edge, which only the
    // box's left point (-70.7, 0) would reach.
    EXPECT_TRUE(std::isnan(diamond.guide.x()));
}

TEST(PreviewGeometry, StretchFromEveryHandle) {
    // A 200 x 100 item centred at (0, 0), the pointer dragged 20 units out of each handle's side,
    // diagonally for corners (which keep 2:1 when asked to).
    const ItemFrame frame{{0, 0}, {200, 100}, 0};
    struct Case {
        int code;
        QPointF pointer;
        bool keep;
        QSizeF size;
        QPointF centre;
    };
    const Case cases[] = {
        {1, {-120, 30}, false, {220, 100}, {-10, 0}},   // left edge: only the width changes
        {2, {130, -40}, false, {230, 100}, {15, 0}},    // right edge
        {4, {70, -80}, false, {200, 130}, {0, -15}},    // top edge
        {8, {-70, 70}, false, {200, 120}, {0, 10}},     // bottom edge
        {5, {-140, -60}, false, {240, 110}, {-20, -5}}, // top-left corner without a ratio
        {5, {-140, -60}, true, {240, 120}, {-20, -10}}, // with 2:1 the width leads
        {6, {110, -90}, true, {280, 140}, {40, -20}},   // top-right: the height leads
        {9, {-100, 60}, true, {220, 110}, {-10, 5}},    // bottom-left
        {10, {120, 70}, true, {240, 120}, {20, 10}},    // bottom-right
        {10, {120, 70}, false, {220, 120}, {10, 10}},
    };
    for (const Case& c : cases) {
        const QPointF fixed = frame.centre + handleAnchor(c.code, frame.size);
        const StretchResult r = stretchFrame(frame, c.code, c.pointer, fixed, c.keep ? 2.0 : 0.0);
        const std::string what = "code " + std::to_string(c.code) + (c.keep ? " keeping 2:1" : "");
        EXPECT_EQ(r.size, c.size) << what;
        expectPoint(r.centre, c.centre, what);
    }
}

TEST(PreviewGeometry, StretchOfATurnedItemKeepsItsAnchorInPlace) {
    const double rotation = kPi / 3;
    const ItemFrame frame{{50, -20}, {200, 100}, rotation};
    for (int code : {1, 2, 4, 8, 5, 6, 9, 10}) {
        const QPointF anchor = frame.centre + rotateVec2(handleAnchor(code, frame.size), rotation);
        // The pointer 30 units beyond the handle, along the item's own axes.
        const QPointF handle = frame.centre + rotateVec2(handleOffset(code, frame.size, 1), rotation);
        const QPointF pointer = handle + rotateVec2(QPointF(30, 30), rotation);
        const StretchResult r = stretchFrame(frame, code, pointer, anchor, 2.0);
        // The same anchor of the new frame is where the old one was.
        const QPointF newAnchor = r.centre + rotateVec2(handleAnchor(code, r.size), rotation);
        expectPoint(newAnchor, anchor, "code " + std::to_string(code), 1e-6);
    }
}

TEST(PreviewGeometry, StretchRoundsAndNeverGoesBelowOnePixelOrTheGivenMinimum) {
    const ItemFrame frame{{0, 0}, {200, 100}, 0};
    const QPointF anchor(-100, -50); // kept by the right edge and the bottom-right corner
    // Rounding halves away from zero.
    EXPECT_EQ(stretchFrame(frame, 2, {50.5, 0}, anchor, 0).size, QSizeF(151, 100));
    // Dragged onto the anchor, a side stays one pixel wide.
    StretchResult collapsed = stretchFrame(frame, 2, {-100, 0}, anchor, 0);
    EXPECT_EQ(collapsed.size, QSizeF(1, 100));
    expectPoint(collapsed.centre, {-99.5, 0}, "the item stays on its side of the anchor");
    collapsed = stretchFrame(frame, 10, {-100, -50}, anchor, 2.0);
    EXPECT_EQ(collapsed.size, QSizeF(1, 1));
    // A drag past the anchor does not turn the item over: the size is the distance.
    const StretchResult past = stretchFrame(frame, 2, {-160, 0}, anchor, 0);
    EXPECT_EQ(past.size, QSizeF(60, 100));
    expectPoint(past.centre, {-70, 0}, "past the anchor");
    // A lower bound (a text's measured size) holds the sides up.
    EXPECT_EQ(stretchFrame(frame, 10, {-50, -40}, anchor, 0, QSizeF(80.4, 30.5)).size, QSizeF(80, 31));
    // An item that had no height gives no ratio: the corner still gives a size.
    const ItemFrame flat{{0, 0}, {200, 0}, 0};
    EXPECT_EQ(stretchFrame(flat, 10, {20, 0}, {-100, 0}, 200 / 0.0).size, QSizeF(120, 1));
}

TEST(PreviewGeometry, RotationPointsTheTopAtThePointerAndSnaps) {
    const QPointF c(100, 100);
    const double deg = kPi / 180;
    const struct {
        const char* what;
        QPointF pointer;
        double angle;
    } cases[] = {
        {"straight up", {100, 0}, 0},
        {"5 degrees right of up", {100 + 100 * std::sin(5 * deg), 100 - 100 * std::cos(5 * deg)}, 0},
        {"11 degrees right of up", {100 + 100 * std::sin(11 * deg), 100 - 100 * std::cos(11 * deg)}, 11 * deg},
        {"straight right", {300, 100}, kPi / 2},
        {"95 degrees", {100 + 100 * std::sin(95 * deg), 100 - 100 * std::cos(95 * deg)}, kPi / 2},
        {"45 degrees left", {0, 0}, -kPi / 4},
        {"straight down", {100, 250}, kPi},
        {"just left of straight down", {99.9, 250}, -kPi},
        {"straight left", {-50, 100}, -kPi / 2},
    };
    for (const auto& c2 : cases) {
        const auto angle = rotationTowards(c, c2.pointer);
        ASSERT_TRUE(angle) << c2.what;
        EXPECT_NEAR(*angle, c2.angle, 1e-9) << c2.what;
    }
    EXPECT_FALSE(rotationTowards(c, c)) << "no direction at the centre";
}

TEST(PreviewGeometry, ZoomDoubleClickAndFrames) {
    EXPECT_EQ(clampZoom(-0.4), kZoomMin);
    EXPECT_EQ(clampZoom(0.8), kZoomMax);
    EXPECT_DOUBLE_EQ(userScaleOf(kZoomMin), 1.3);
    EXPECT_DOUBLE_EQ(userScaleOf(kZoomMax), 1 - 0.7);

    EXPECT_TRUE(isDoubleClick(1000, {10, 10}, 1499, {59.9, 59.9}));
    EXPECT_FALSE(isDoubleClick(1000, {10, 10}, 1500, {10, 10})) << "500 ms is two clicks";
    EXPECT_FALSE(isDoubleClick(1000, {10, 10}, 1200, {60, 10})) << "50 pixels is two clicks";
    EXPECT_FALSE(isDoubleClick(1000, {10, 10}, 1200, {10, -40}));

    const struct {
        std::int64_t ms, frames;
    } frames[] = {{0, 0}, {33, 1}, {66, 2}, {99, 3}, {100, 3}, {1000, 30}, {1033, 31}, {1066, 32}, {3600000, 108000}};
    for (const auto& f : frames) EXPECT_EQ(framesOfMs(f.ms), f.frames) << f.ms;
}
