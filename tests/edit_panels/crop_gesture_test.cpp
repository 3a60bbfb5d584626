// The crop editor's pointer arithmetic without a window: a 1920 x 1080 source on a 400 x 225
// overlay (392 x 217 inside the 4-pixel insets). Mapping both ways, handle detection, sliding
// along the border, stretching to the border and up to 8 pixels before the opposite side,
// independent corners, and the undo step of a drag.
#include <gtest/gtest.h>

#include "panel_support.h"
#include "tressel/ui/widget/edit/crop_gesture.h"

using namespace tressel;
using namespace tressel::test;

namespace {

// Source pixels per overlay pixel, about 4.898 across and 4.977 down. They differ because taking 8
// pixels off both sides of a 16:9 overlay leaves an area that is no longer 16:9, so x and y must
// never share one factor.
constexpr double kSx = 1920.0 / 392;
constexpr double kSy = 1080.0 / 217;

// The values pass through overlay coordinates and back in floating point, so they are compared
// with a tolerance far below one pixel.
void expectCrop(const CropRect& actual, const CropRect& expected) {
    EXPECT_NEAR(actual.left, expected.left, 1e-6);
    EXPECT_NEAR(actual.top, expected.top, 1e-6);
    EXPECT_NEAR(actual.right, expected.right, 1e-6);
    EXPECT_NEAR(actual.bottom, expected.bottom, 1e-6);
}

class CropGestureTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        slice = std::make_shared<ProbeSlice>(EditSliceType::video, 0, 1000, true, QSizeF(1920, 1080));
        gesture = std::make_unique<CropGesture>(slice);
        gesture->setSize({400, 225});
        gesture->realtime = [this] { ++realtime; };
    }

    // Sets the starting rectangle straight on the slice, without the gesture.
    void crop(CropRect rect) { slice->setCropRect(rect); }
    // Hover, press, the moves, release.
    void drag(QPointF from, std::initializer_list<QPointF> moves) {
        // The hover has to come first: it is what looks up the handle under the pointer and sets
        // handleType().
        gesture->onMouseHover(from);
        gesture->onMouseDown(true, from);
        for (QPointF p : moves) gesture->onMouseMove(p);
        gesture->onMouseUp();
    }

    std::shared_ptr<ProbeSlice> slice;
    std::unique_ptr<CropGesture> gesture;
    int realtime = 0;
};

// Source to overlay is value / scale + 4. For the second case, 480 * 392 / 1920 + 4 = 102 and 270
// * 217 / 1080 + 4 = 58.25. An empty crop in the far corner becomes an empty rectangle at (396,
// 221), not an error.
TEST_F(CropGestureTest, TheCropMapsOntoTheOverlayInsideItsInsetsAndBack) {
    const struct {
        CropRect crop;
        QRectF paint;
    } cases[] = {
        {{0, 0, 1920, 1080}, QRectF(QPointF(4, 4), QPointF(396, 221))},
        {{480, 270, 1440, 810}, QRectF(QPointF(102, 58.25), QPointF(298, 166.75))},
        {{1920, 1080, 1920, 1080}, QRectF(QPointF(396, 221), QPointF(396, 221))},
    };
    for (const auto& c : cases) {
        const QRectF r = _calcCropPaintRect({400, 225}, {1920, 1080}, c.crop);
        EXPECT_NEAR(r.left(), c.paint.left(), 1e-9);
        EXPECT_NEAR(r.top(), c.paint.top(), 1e-9);
        EXPECT_NEAR(r.right(), c.paint.right(), 1e-9);
        EXPECT_NEAR(r.bottom(), c.paint.bottom(), 1e-9);
    }

    // Back: a slide of (10, 10) overlay pixels is (10 sx, 10 sy) source pixels; the size stays.
    crop({480, 270, 1440, 810});
    drag({200, 112}, {{210, 122}});
    // The left edge lies 98 overlay pixels from the inset and the slide makes it 108, about 529
    // source pixels. Right and bottom are the new left and top plus the old 960 by 540.
    expectCrop(slice->cropRect(), {108 * kSx, 64.25 * kSy, 108 * kSx + 960, 64.25 * kSy + 540});
}

TEST_F(CropGestureTest, HandlesAreFoundCornersFirstInHalfOpenBoxes) {
    const struct Case {
        QPointF p;
        // The codes add up from sides: 1 left, 2 right, 4 top, 8 bottom. A corner is the sum of
        // its two, so 5 is top left and 10 bottom right; 0 means no handle.
        int code;
        // The point that stays put. For a corner it is the opposite corner; the left and top sides
        // use the bottom right one, the right and bottom sides the top left one.
        QPointF anchor;
    } full[] = {
        {{0, 0}, 5, {396, 221}},     {{7.99, 7.99}, 5, {396, 221}}, {{8, 4}, 0, {}},
        {{392, 0}, 6, {4, 221}},     {{400, 0}, 0, {}},             {{0, 217}, 9, {396, 4}},
        {{395, 220}, 10, {4, 4}},    {{0, 112}, 1, {396, 221}},     {{200, 0}, 4, {396, 221}},
        {{399, 112}, 2, {4, 4}},     {{200, 224}, 8, {4, 4}},       {{200, 112}, 0, {}},
    };
    for (const Case& c : full) {
        SCOPED_TRACE(testing::Message() << c.p.x() << "," << c.p.y());
        gesture->onMouseHover(c.p);
        EXPECT_EQ(gesture->handleType(), c.code);
        if (c.code != 0) { EXPECT_EQ(gesture->fixedPos(), c.anchor); }
        EXPECT_EQ(gesture->cursor(), c.code ? CropGesture::Cursor::precise : CropGesture::Cursor::normal);
    }

    // On a rectangle 6 pixels wide the corners' boxes cover the top middle's.
    crop({0, 0, 6 * kSx, 1080});
    // The rectangle spans 4 to 10 on the overlay, so the corner boxes cover 0 to 8 and 6 to 14 and
    // the top middle's 3 to 11. Both points lie in the middle box too, and the corner wins each
    // time.
    for (const auto& [p, code] : {std::pair{QPointF(5, 2), 5}, std::pair{QPointF(9, 2), 6}}) {
        gesture->onMouseHover(p);
        EXPECT_EQ(gesture->handleType(), code);
    }
}

TEST_F(CropGestureTest, ASlideStopsAtTheBorderAndKeepsItsSize) {
    crop({480, 270, 1440, 810});
    // Each drag presses inside the rectangle the previous one left. The first goes past the left
    // border and then far right in one press, so being stopped at 0 may neither shrink the crop
    // nor keep it from reaching the other border.
    drag({200, 112}, {{0, 112}, {1000, 112}});
    expectCrop(slice->cropRect(), {960, 270, 1920, 810});
    drag({300, 112}, {{300, -500}});
    expectCrop(slice->cropRect(), {960, 0, 1920, 540});
    drag({300, 100}, {{-900, 900}});
    expectCrop(slice->cropRect(), {0, 540, 960, 1080});
}

// The 8 pixels are overlay pixels. For the left side pushed over the right one at 298, the limit
// is 298 - 8 = 290, and without the inset 286, hence 286 * kSx. The top side stops at 221 - 8 - 4
// = 209 in the same way.
TEST_F(CropGestureTest, AStretchedSideStopsAtTheBorderAndEightPixelsBeforeTheOppositeOne) {
    const struct Case {
        const char* what;
        CropRect start;
        QPointF handle;
        std::vector<QPointF> moves;
        CropRect expected;
    } cases[] = {
        {"the right side outward", {0, 0, 1920, 1080}, {396, 112.5}, {{500, 112.5}}, {0, 0, 1920, 1080}},
        {"the right side over the left one", {0, 0, 1920, 1080}, {396, 112.5}, {{500, 112.5}, {0, 112.5}},
         {0, 0, 8 * kSx, 1080}},
        {"the left side outward", {480, 270, 1440, 810}, {102, 112.5}, {{-50, 112.5}}, {0, 270, 1440, 810}},
        {"the left side over the right one", {480, 270, 1440, 810}, {102, 112.5}, {{390, 112.5}},
         {286 * kSx, 270, 1440, 810}},
        {"the top side down", {0, 0, 1920, 1080}, {200, 4}, {{200, 400}}, {0, 209 * kSy, 1920, 1080}},
        {"the bottom side up", {0, 0, 1920, 1080}, {200, 221}, {{200, -20}}, {0, 0, 1920, 8 * kSy}},
        {"a corner moves both sides without a ratio", {0, 0, 1920, 1080}, {396, 221}, {{296, 201}},
         {0, 0, 292 * kSx, 197 * kSy}},
        {"a corner to its border", {480, 270, 1440, 810}, {102, 58.25}, {{-40, -40}}, {0, 0, 1440, 810}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        crop(c.start);
        gesture->onMouseHover(c.handle);
        // Without a handle under the press the drag would slide the rectangle or do nothing, and
        // the comparison below would fail with a misleading result.
        ASSERT_NE(gesture->handleType(), 0);
        gesture->onMouseDown(true, c.handle);
        for (QPointF p : c.moves) gesture->onMouseMove(p);
        gesture->onMouseUp();
        expectCrop(slice->cropRect(), c.expected);
    }
}

TEST_F(CropGestureTest, ADragIsOneUndoStepAndAClickNone) {
    crop({480, 270, 1440, 810});
    // Makes the step counts below start at 0.
    stack.clearHistory();

    drag({200, 112}, {});
    EXPECT_EQ(stack.undoCount(), 0u) << "a click";

    // Beside the rectangle and its handles: nothing moves, yet the drag is a step.
    drag({30, 20}, {{20, 20}, {10, 20}});
    EXPECT_EQ(stack.undoCount(), 1u);
    expectCrop(slice->cropRect(), {480, 270, 1440, 810});

    // The moves add up to 20 overlay pixels, 20 * kSx or about 98 source pixels. The single undo
    // further down must take back all of them, not just the last move.
    drag({200, 112}, {{205, 112}, {210, 112}, {220, 112}});
    EXPECT_EQ(stack.undoCount(), 2u) << "one step however many moves";
    expectCrop(slice->cropRect(), {480 + 20 * kSx, 270, 1440 + 20 * kSx, 810});
    EXPECT_FLOAT_EQ(slice->itemConstants().cropLeft, float(480 + 20 * kSx)) << "the canvas item shows the cropped part";
    EXPECT_FLOAT_EQ(slice->itemConstants().cropWidth, 960.f);
    stack.undo();
    expectCrop(slice->cropRect(), {480, 270, 1440, 810});
    stack.redo();
    expectCrop(slice->cropRect(), {480 + 20 * kSx, 270, 1440 + 20 * kSx, 810});
    EXPECT_GT(realtime, 0) << "drag steps ask for prompt redraws";

    // A press beside the rectangle whose first move enters it slides it.
    drag({200, 50}, {{200, 60}});
    // The top goes from 54.25 to 64.25 pixels below the inset, so the slide counts the full 10
    // pixels from the press at y = 50, not just the part travelled inside the rectangle.
    expectCrop(slice->cropRect(), {480 + 20 * kSx, 64.25 * kSy, 1440 + 20 * kSx, 64.25 * kSy + 540});
}

// The insets take 8 pixels, so a side of 8 leaves a zero length to scale by and a side of 3 a
// negative one. The point (1, 1) would otherwise fall into the top left handle's box, yet no
// handle may be found. At 9 by 9 one pixel remains, which is enough.
TEST_F(CropGestureTest, AnOverlayWithoutRoomForTheSourceTakesNoInput) {
    for (QSizeF size : {QSizeF(8, 225), QSizeF(400, 8), QSizeF(3, 3)}) {
        gesture->setSize(size);
        EXPECT_FALSE(gesture->isActive());
        drag({1, 1}, {{2, 2}, {-5, 7}});
        expectCrop(slice->cropRect(), {0, 0, 1920, 1080});
        EXPECT_EQ(gesture->handleType(), 0);
    }
    EXPECT_EQ(stack.undoCount(), 0u);
    gesture->setSize({9, 9});
    EXPECT_TRUE(gesture->isActive());
}

} // namespace
