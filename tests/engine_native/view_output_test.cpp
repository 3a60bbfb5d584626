// Views (scale, offset, draw callback, overlay rectangles), filters with transitions, raw NV12
// output and the release of objects in any order.
#include "engine_fixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <thread>

using namespace engine_test;

namespace {

// Colours are red, green, blue, alpha with alpha 255, so a shape filled with one hides what lies
// under it and the picture can be compared with the constant itself.
constexpr Rgba kBlack{0, 0, 0, 255}, kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};

// Prepares the device before each test body. The tests make and destroy their own objects, so
// there is no TearDown here; Transition below inherits the same set-up.
class Engine : public ::testing::Test {
protected:
    void SetUp() override { setUpDevice(); }
};

// The preview scale is the tighter of the two fits of the scene into the padded view, times the
// user scale. With padding 20 the width gives (1000 - 40) / 1280 = 0.75 and the height 560 / 720 =
// 0.778, so 0.75 wins; without padding 1000 / 1280 = 0.78125 wins over 600 / 720.
TEST_F(Engine, PreviewScaleAndOffsetOfAView) {
    void* scene = createGsScene(1280, 720);
    void* view = createGsView(1000, 600, nullptr, nullptr);
    gsViewSetScene(view, scene);
    struct Case {
        float padding, userScale, scale;
    } cases[] = {{20, 1, 0.75f}, {0, 1, 0.78125f}, {20, 0.5f, 0.375f}, {0, 2, 1.5625f}};
    // The cases run on one view, so each must set both padding and user scale; a value left out
    // would carry over from the case before.
    for (const Case& c : cases) {
        gsViewSetPreviewPadding(view, c.padding);
        gsViewSetUserScale(view, c.userScale);
        EXPECT_NEAR(gsViewGetPreviewScale(view), c.scale, 1e-5) << c.padding << " " << c.userScale;
        float ox = 0, oy = 0;
        gsViewGetPreviewOffset(view, &ox, &oy);
        // The offset is minus half the view's size, 1000 x 600, and stays the same for each
        // padding and user scale in the table.
        EXPECT_FLOAT_EQ(ox, -500);
        EXPECT_FLOAT_EQ(oy, -300);
    }
    uint32_t w = 0, h = 0;
    gsViewSetSize(view, 800, 450);
    gsViewGetSize(view, &w, &h);
    EXPECT_EQ(w, 800u);
    EXPECT_EQ(h, 450u);
    // The getter returns the same address but adds a reference, which the caller has to release.
    // The scene therefore gets two destroy calls in this test, one for this reference and one for
    // its creation.
    void* shown = gsViewGetScene(view);
    EXPECT_EQ(shown, scene);
    destroyGsScene(shown);
    // A null view writes zero into the outputs; w still held 800 from the call above, so the check
    // would catch a call that left it untouched.
    gsViewGetSize(nullptr, &w, &h);
    EXPECT_EQ(w, 0u);
    // NaN stands for no clamp set, because 0 is a valid clamp position, as the next lines show.
    // Test for it with isnan: NaN compares unequal even to itself.
    EXPECT_TRUE(std::isnan(gsViewGetClampX(view)));
    gsViewSetClampX(view, 0);
    gsViewSetClampY(view, 12.5f);
    EXPECT_EQ(gsViewGetClampX(view), 0);
    EXPECT_EQ(gsViewGetClampY(view), 12.5f);
    destroyGsView(view);
    destroyGsScene(scene);
}

// Checks where the composed picture lands by probing pixels just inside and just outside its
// edges, with the view's background showing around it.
TEST_F(Engine, ViewDrawsTheSceneAtThePreviewScaleInItsCentre) {
    void* scene = createGsScene(1280, 720);
    void* redTex = solidTexture(kRed);
    void* red = item(1280, 720, redTex);
    destroyGsTexture(redTex);
    gsSceneAddItem(scene, red);
    Capture capture;
    void* view = createGsView(1000, 600, reinterpret_cast<void*>(&Capture::setTexture), &capture);
    // 0.196 x 255 is 49.98, which rounds to the grey of 50 expected in the margins.
    gsViewSetBackground(view, 0.196f, 0.196f, 0.196f, 1);
    gsViewPresent(view);
    gsViewAttach(view);
    gsViewSetScene(view, scene);
    // The device lock is not held here, so the picture reaches the capture before this call
    // returns and can be read at once.
    gsDeviceDrawDisplay();
    ASSERT_EQ(capture.frames, 1);
    // Scale 0.75: the canvas is 960 x 540, centred, so it spans x 20..980 and y 30..570.
    const Picture& p = capture.last;
    const Rgba grey{50, 50, 50, 255};
    EXPECT_TRUE(near(p.at(21, 31), kRed));
    EXPECT_TRUE(near(p.at(978, 568), kRed));
    EXPECT_TRUE(near(p.at(18, 300), grey));
    EXPECT_TRUE(near(p.at(500, 28), grey));
    EXPECT_TRUE(near(p.at(500, 572), grey));
    // A detached view is not drawn.
    gsViewDetach(view);
    gsDeviceDrawDisplay();
    EXPECT_EQ(capture.frames, 1);
    destroyGsView(view);
    destroyGsItem(red);
    destroyGsScene(scene);
}

// What the draw callback and the test share. The callback receives only the view, so its texture
// comes in and its results go out through a global. The test owns the texture and releases it.
struct OverlayState {
    void* texture = nullptr;
    int calls = 0;
    bool bound = false;
};
OverlayState gOverlay;

// Draw callback that replaces the plain drawing of the view: it draws the scene itself, then two
// rectangles over it. It is handed its own reference to the view and takes another to the scene,
// and must release both or they leak with each drawn frame.
void drawOverlay(void* view) {
    ++gOverlay.calls;
    void* scene = gsViewGetScene(view);
    uint32_t sw = 0, sh = 0, vw = 0, vh = 0;
    gsSceneGetSize(scene, &sw, &sh);
    const float scale = gsViewGetPreviewScale(view);
    // The size to draw is the scene's size at the preview scale: 1280 x 0.75 = 960 by 720 x 0.75 =
    // 540. The casts cut off any fraction.
    gsViewDrawScene(view, static_cast<uint32_t>(sw * scale), static_cast<uint32_t>(sh * scale));
    gsViewGetSize(view, &vw, &vh);
    // The viewport has to cover the whole view, because the rectangles below are placed against
    // the view size given as their last two arguments.
    gsContextSetViewport(vw, vh);
    // Binding can fail, and then nothing is bound to draw with or to undo. The result is kept so
    // that the test can tell a failed bind from a rectangle in the wrong place.
    gOverlay.bound = gsContextBindShader("rgba");
    if (gOverlay.bound) {
        gsTextureBindShaderResource(gOverlay.texture, 0);
        // Scaled-scene space: (100, 50) lies at view pixel (100, 50) - previewOffset.
        gsContextDrawRect(100, 50, 10, 10, 0, static_cast<float>(vw), static_cast<float>(vh));
        // The rectangle is placed by its centre and turned about it. This one is centred on view
        // pixel (400, 300); a quarter turn makes the 40 x 4 bar 4 wide and 40 high, so it covers
        // about x 398..402 and y 280..320.
        gsContextDrawRect(-100, 0, 40, 4, static_cast<float>(M_PI / 2), static_cast<float>(vw),
                          static_cast<float>(vh));
        gsTextureUnbindShaderResource(gOverlay.texture);
        gsContextUnbindShader();
    }
    destroyGsScene(scene);
    destroyGsView(view); // the callback's own reference
}

TEST_F(Engine, DrawCallbackPaintsOverlayRectanglesInScaledSceneSpace) {
    void* scene = createGsScene(1280, 720);
    void* blueTex = solidTexture(kBlue);
    void* blue = item(1280, 720, blueTex);
    destroyGsTexture(blueTex);
    gsSceneAddItem(scene, blue);
    // Clears what an earlier run left in the global, so the call count below starts from zero.
    gOverlay = {};
    gOverlay.texture = solidTexture(kGreen);
    Capture capture;
    void* view = createGsView(1000, 600, reinterpret_cast<void*>(&Capture::setTexture), &capture);
    gsViewSetScene(view, scene);
    gsViewAttach(view);
    // The draw function belongs to the engine and not to one view, so it is taken off again after
    // the pass; otherwise views drawn by later tests would call it too.
    gsViewSetDrawFunction(reinterpret_cast<void*>(&drawOverlay));
    gsDeviceEnter();
    gsDeviceDrawDisplay();
    // Leaving the lock is what delivers the picture drawn under it, so the capture may be read
    // only after this line.
    gsDeviceLeave();
    gsViewSetDrawFunction(nullptr);
    ASSERT_EQ(gOverlay.calls, 1);
    ASSERT_TRUE(gOverlay.bound);
    const Picture& p = capture.last;
    // The square is centred on (600, 350) and reaches 5 pixels each way, to 605 and 355: (604,
    // 354) is still inside it and (607, 350) is not.
    EXPECT_TRUE(near(p.at(600, 350), kGreen));   // centre of the 10 x 10 rectangle
    EXPECT_TRUE(near(p.at(604, 354), kGreen));
    EXPECT_TRUE(near(p.at(607, 350), kBlue));    // beside it: the scene
    EXPECT_TRUE(near(p.at(400, 300 - 18), kGreen)); // the turned 40 x 4 bar stands upright
    EXPECT_TRUE(near(p.at(400 + 6, 300), kBlue));
    EXPECT_TRUE(near(p.at(500, 300), kBlue));
    // The view outlives the callback's reference: it is still ours to destroy.
    uint32_t w = 0, h = 0;
    gsViewGetSize(view, &w, &h);
    EXPECT_EQ(w, 1000u);
    gsViewDetach(view);
    destroyGsView(view);
    destroyGsTexture(gOverlay.texture);
    destroyGsItem(blue);
    destroyGsScene(scene);
}

// --- Transitions ---------------------------------------------------------------------------------

constexpr uint32_t kTW = 64, kTH = 36;

// A small scene with a transition between two pictures. Each texture is shown by an item, the item
// is rendered by a filter, and the two filter outputs are the textures of the transition item.
// Members are initialised in the order they are declared, so the textures must stand before the
// items that take them.
struct TransitionRig {
    void* scene = createGsScene(kTW, kTH);
    void* leftTex = solidTexture(kRed);
    void* rightTex = solidTexture(kBlue);
    void* left = item(kTW, kTH, leftTex);
    void* right = item(kTW, kTH, rightTex);
    void* leftFilter = createGsFilter(kTW, kTH);
    void* rightFilter = createGsFilter(kTW, kTH);
    void* transition = createGsItem(kTW, kTH);
    void* constants = createGsConstantBuffer(64);

    explicit TransitionRig(const char* shader) {
        for (void* i : {left, right, transition}) gsSceneAddItem(scene, i);
        gsFilterSetGsItem(leftFilter, left);
        gsFilterSetGsItem(rightFilter, right);
        // Getting the output adds a reference, released below once the transition item has the
        // texture; the item keeps it alive from then on.
        void* lo = gsFilterGetOutputTexture(leftFilter);
        void* ro = gsFilterGetOutputTexture(rightFilter);
        setTextures(transition, lo, ro);
        destroyGsTexture(lo);
        destroyGsTexture(ro);
        gsItemSetShader(transition, shader);
        gsItemSetConstantBuffer(transition, constants);
        gsItemSetSelectable(transition, false);
        gsItemSetHoverable(transition, false);
        // While the transition shows, the neighbours are drawn only through the filters; the
        // left one is even hidden: a filter renders its item whatever its visibility.
        gsItemDisableDraw(left);
        gsItemDisableDraw(right);
        gsItemSetVisible(left, false);
        // Only an attached filter renders its item, so without these two calls the transition
        // would have no current pictures to mix.
        gsFilterAttach(leftFilter);
        gsFilterAttach(rightFilter);
    }
    // Undoes the constructor and releases the rig's own handles. A test may detach or re-attach a
    // filter in between, but must not destroy any of these handles itself.
    ~TransitionRig() {
        gsFilterDetach(leftFilter);
        destroyGsFilter(leftFilter);
        gsFilterDetach(rightFilter);
        destroyGsFilter(rightFilter);
        for (void* t : {leftTex, rightTex}) destroyGsTexture(t);
        for (void* i : {left, right, transition}) destroyGsItem(i);
        destroyGsConstantBuffer(constants);
        destroyGsScene(scene);
    }
    // Draws the scene with the transition at the given progress. The shader's block starts with
    // two floats, 8 bytes: the progress, then the width over the height, here 64 / 36 = 1.78.
    // Progress is not clamped, so values past 1 reach the shader.
    Picture at(float progress) {
        const float block[2] = {progress, static_cast<float>(kTW) / kTH};
        gsConstantBufferUpdate(constants, block, 8);
        return draw(scene, kTW, kTH);
    }
};

// The share of pixels, 0 to 1, whose red, green and blue differ by more than 24 in sum; alpha is
// ignored. The second picture must be at least as large as the first, which sets the range, and
// the first must not be empty, or the division gives NaN.
double fractionDiffering(const Picture& a, const Picture& b) {
    size_t n = 0;
    for (uint32_t y = 0; y < a.height; ++y)
        for (uint32_t x = 0; x < a.width; ++x) {
            const Rgba p = a.at(x, y), q = b.at(x, y);
            // The comparison counts as 0 or 1. An even mix of red and blue, about (128, 0, 128),
            // differs from pure red by 127 + 128 = 255 and so counts, while small rounding
            // differences do not.
            n += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 24;
        }
    return static_cast<double>(n) / (a.width * a.height);
}

// Runs on the prepared device and takes the shader's name as its parameter, so each kind of
// transition is reported as a test of its own.
class Transition : public Engine, public ::testing::WithParamInterface<const char*> {};

TEST_P(Transition, StartsOnTheLeftPictureEndsOnTheRightOneAndDiffersBetween) {
    TransitionRig rig(GetParam());
    // The four pictures are drawn in this order with one rig, so the later ones also show that
    // moving the progress on takes effect without rebuilding anything.
    const Picture start = rig.at(0), middle = rig.at(0.5f), end = rig.at(1), beyond = rig.at(1.25f);
    const Picture leftOnly{kTW, kTH, solid(kTW, kTH, kRed)};
    const Picture rightOnly{kTW, kTH, solid(kTW, kTH, kBlue)};
    EXPECT_EQ(fractionDiffering(start, leftOnly), 0.0);
    EXPECT_EQ(fractionDiffering(end, rightOnly), 0.0);
    EXPECT_EQ(fractionDiffering(beyond, rightOnly), 0.0); // past 1 across a gap
    // Halfway, more than 15 % of the pixels must differ from each end. The bound is low enough for
    // wipes, which keep part of either picture untouched, as well as for blends.
    EXPECT_GT(fractionDiffering(middle, leftOnly), 0.15);
    EXPECT_GT(fractionDiffering(middle, rightOnly), 0.15);
    EXPECT_TRUE(near(start.at(kTW / 2, kTH / 2), kRed, 1));
    EXPECT_TRUE(near(end.at(1, 1), kBlue, 1));
}

// A further transition needs only its shader name here, provided that it reads progress and aspect
// from the start of the constant buffer as the rig writes them.
INSTANTIATE_TEST_SUITE_P(AllKinds, Transition,
                         ::testing::Values("clip_banding", "clip_box", "clip_circle", "clip_cross", "clip_herase",
                                           "clip_open", "clip_radial", "clip_winshades", "over_black", "over_cross",
                                           "over_white", "scale_boxes", "scale_in", "trans_move"));

TEST_F(Engine, DetachedFilterStopsRenderingItsItem) {
    TransitionRig rig("over_cross");
    EXPECT_TRUE(near(rig.at(0).at(5, 5), kRed, 1));
    gsFilterDetach(rig.leftFilter);
    void* green = solidTexture(kGreen);
    // The item changes while its filter is detached. This must not show until the filter is
    // attached again, when the filter has to pick up the new texture.
    setTextures(rig.left, green);
    destroyGsTexture(green);
    // The output keeps the last run's picture.
    EXPECT_TRUE(near(rig.at(0).at(5, 5), kRed, 1));
    gsFilterAttach(rig.leftFilter);
    EXPECT_TRUE(near(rig.at(0).at(5, 5), kGreen, 1));
}

// Changes one thing about the item at a time and draws after each, so that a filter which wrongly
// kept its old output would show the previous colour.
TEST_F(Engine, FilterFollowsEveryChangeOfItsItem) {
    TransitionRig rig("over_cross");
    void* cb = createGsConstantBuffer(64);
    // The 14 floats, 56 bytes, that leave the picture as it is. Index 6 is how transparent it is:
    // 0 shows it fully and 1 hides it.
    const auto neutral = std::array<float, 14>{2, 2, 0, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0};
    gsConstantBufferUpdate(cb, neutral.data(), 56);
    gsItemSetConstantBuffer(rig.left, cb);
    gsItemSetShader(rig.left, "rgba_crop");
    const uint32_t cx = kTW / 2, cy = kTH / 2;
    EXPECT_TRUE(near(rig.at(0).at(cx, cy), kRed, 1));
    // Flags do not change what the filter shows.
    gsItemSetSelected(rig.left, true);
    gsItemEnableDraw(rig.left);
    gsItemDisableDraw(rig.left);
    EXPECT_TRUE(near(rig.at(0).at(cx, cy), kRed, 1));
    void* green = solidTexture(kGreen);
    setTextures(rig.left, green);
    destroyGsTexture(green);
    EXPECT_TRUE(near(rig.at(0).at(cx, cy), kGreen, 1));
    // A copy, so that the unchanged block can be written back below to prove that the picture
    // returns.
    auto faded = neutral;
    faded[6] = 1.0f; // fully transparent
    gsConstantBufferUpdate(cb, faded.data(), 56);
    EXPECT_TRUE(near(rig.at(0).at(cx, cy), kBlack, 1));
    gsConstantBufferUpdate(cb, neutral.data(), 56);
    EXPECT_TRUE(near(rig.at(0).at(cx, cy), kGreen, 1));
    // Positions are offsets of the item's centre from the canvas's centre, with y growing
    // downwards. Moved up by 18, the 36 high item covers only rows 0..17, so row 2 is green and
    // row 33 black.
    gsItemSetPos(rig.left, 0, -static_cast<float>(kTH) / 2); // the upper half only, the right way up
    const Picture up = rig.at(0);
    EXPECT_TRUE(near(up.at(cx, 2), kGreen, 1));
    EXPECT_TRUE(near(up.at(cx, kTH - 3), kBlack, 1));
    // Moved right by its full width of 64, the item begins at canvas column 64, just past the last
    // column.
    gsItemSetPos(rig.left, static_cast<float>(kTW), 0); // moved off the filter's canvas
    EXPECT_TRUE(near(rig.at(0).at(cx, cy), kBlack, 1));
    gsFilterSetGsItem(rig.leftFilter, rig.right);
    EXPECT_TRUE(near(rig.at(0).at(cx, cy), kBlue, 1));
    // Without an item the filter clears its output to black. That differs from detaching it, which
    // keeps the last picture.
    gsFilterSetGsItem(rig.leftFilter, nullptr);
    EXPECT_TRUE(near(rig.at(0).at(cx, cy), kBlack, 1));
    destroyGsConstantBuffer(cb);
}

// --- Raw output ---------------------------------------------------------------------------------

struct Nv12 {
    // Both planes are kept with their full strides, padding included, so a pixel must be looked up
    // by stride and not by width.
    std::vector<uint8_t> y, uv;
    int32_t yStride = 0, uvStride = 0;
    uint32_t width = 0, height = 0;
    // Starts at -1, so a frame that never came cannot be mistaken for one with time 0.
    int64_t pts = -1;
    int frames = 0;
};
// The frame callback has no argument for user data, so it leaves its frame here. Tests reset it
// before they start an output.
Nv12 gNv12;

// Copies the frame, so that the tests can look at it after the callback has returned. The strides
// must not be negative, because they are turned into sizes.
void onFrame(const uint8_t* y, int32_t ys, const uint8_t* uv, int32_t uvs, uint32_t w, uint32_t h, int64_t pts) {
    gNv12.y.assign(y, y + static_cast<size_t>(ys) * h);
    // Chroma has half the rows, rounded up: a frame 21 high has 11 chroma rows, and plain h / 2
    // would lose the last.
    gNv12.uv.assign(uv, uv + static_cast<size_t>(uvs) * ((h + 1) / 2));
    gNv12.yStride = ys, gNv12.uvStride = uvs, gNv12.width = w, gNv12.height = h, gNv12.pts = pts;
    ++gNv12.frames;
}

// Scene and output are both 16 : 9, so the picture fills the frame without bars and even the
// corner pixels must be red.
TEST_F(Engine, RawOutputDeliversBt709LimitedNv12OfTheScene) {
    void* scene = createGsScene(320, 180);
    void* redTex = solidTexture(kRed);
    void* red = item(320, 180, redTex);
    destroyGsTexture(redTex);
    gsSceneAddItem(scene, red);
    void* raw = createGsOutputRaw(scene, 64, 36);
    gNv12 = {};
    gsDeviceOutputFrame(5, 1); // not started: nothing
    EXPECT_EQ(gNv12.frames, 0);
    gsOutputRawStart(raw, reinterpret_cast<void*>(&onFrame));
    gsDeviceHandleFilter();
    // The time is handed through unchanged and comes back in the callback.
    gsDeviceOutputFrame(40000, 1);
    ASSERT_EQ(gNv12.frames, 1);
    EXPECT_EQ(gNv12.width, 64u);
    EXPECT_EQ(gNv12.height, 36u);
    EXPECT_EQ(gNv12.pts, 40000);
    EXPECT_GE(gNv12.yStride, 64);
    EXPECT_GE(gNv12.uvStride, 64);
    for (auto [x, y] : {std::pair{0, 0}, {63, 35}, {30, 17}}) {
        // Pure red in BT.709 limited range: Y = 16 + 219 x 0.2126 = 62.6, U = 128 - 25.7 = 102.3
        // and V = 128 + 112 = 240.
        EXPECT_NEAR(gNv12.y[static_cast<size_t>(y * gNv12.yStride + x)], 63, 1);
        // One U, V pair serves 2 x 2 pixels, so the column is halved and then doubled again to
        // land on a U byte. Pixel (63, 35) reads row 17 at bytes 62 and 63.
        const size_t c = static_cast<size_t>((y / 2) * gNv12.uvStride + (x / 2) * 2);
        EXPECT_NEAR(gNv12.uv[c], 102, 1);
        EXPECT_NEAR(gNv12.uv[c + 1], 240, 1);
    }
    gsOutputRawStop(raw);
    gsDeviceOutputFrame(80000, 1);
    EXPECT_EQ(gNv12.frames, 1);
    destroyGsOutputRaw(raw);
    destroyGsItem(red);
    destroyGsScene(scene);
}

// A square scene in a frame twice as wide as high keeps its shape: it covers x 50..150, and the
// bars on both sides are black, which is luma 16 in limited range.
TEST_F(Engine, RawOutputLetterboxesTheScene) {
    void* scene = createGsScene(100, 100);
    void* whiteTex = solidTexture({255, 255, 255, 255});
    void* white = item(100, 50, whiteTex, "rgba", 0, -25); // the upper half of the canvas
    destroyGsTexture(whiteTex);
    gsSceneAddItem(scene, white);
    void* raw = createGsOutputRaw(scene, 200, 100);
    gNv12 = {};
    gsOutputRawStart(raw, reinterpret_cast<void*>(&onFrame));
    gsDeviceOutputFrame(1, 1);
    ASSERT_EQ(gNv12.frames, 1);
    auto luma = [](int x, int y) { return gNv12.y[static_cast<size_t>(y * gNv12.yStride + x)]; };
    EXPECT_NEAR(luma(10, 20), 16, 1);   // bar
    EXPECT_NEAR(luma(100, 20), 235, 1); // picture, upper half
    EXPECT_NEAR(luma(100, 80), 16, 1);  // lower half of the canvas: black
    EXPECT_NEAR(luma(190, 20), 16, 1);  // bar
    gsOutputRawStop(raw);
    destroyGsOutputRaw(raw);
    destroyGsItem(white);
    destroyGsScene(scene);
}

// A frame of the canvas's own size is converted from the composed picture; every Y, U and V
// must match the BT.709 limited formulas applied to that picture (the view shows the same
// composition), with the chroma from the mean of each 2 x 2 block, an odd edge pairing with itself.
// Large pictures are converted in bands shared with a worker thread: 322 x 203 has uneven bands.
TEST_F(Engine, RawOutputAtCanvasSizeMatchesTheComposedPicture) {
    // The sizes cover an even frame, one with odd width and height whose last chroma pairs have no
    // neighbour, and one large enough to be split into bands.
    for (auto [w, h] : {std::pair<uint32_t, uint32_t>{64, 36}, {37, 21}, {322, 203}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
        // A fixed seed gives the same pixels in each run, so a failure can be repeated.
        uint32_t seed = 12345;
        for (size_t i = 0; i < pixels.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            // The top byte is used because the low bits of such a generator repeat after few
            // steps. Alpha, the fourth byte, stays 255 so that nothing blends with the background.
            pixels[i] = i % 4 == 3 ? 255 : static_cast<uint8_t>(seed >> 24);
        }
        void* scene = createGsScene(w, h);
        void* tex = texture(w, h, pixels);
        void* noise = item(static_cast<float>(w), static_cast<float>(h), tex);
        destroyGsTexture(tex);
        gsSceneAddItem(scene, noise);
        // The reference is drawn by a view of the same size before the raw output exists, so the
        // two pictures come from the same unchanged scene.
        const Picture picture = draw(scene, w, h);
        ASSERT_EQ(picture.width, w);
        void* raw = createGsOutputRaw(scene, w, h);
        gNv12 = {};
        gsOutputRawStart(raw, reinterpret_cast<void*>(&onFrame));
        gsDeviceOutputFrame(7, 1);
        ASSERT_EQ(gNv12.frames, 1);
        ASSERT_EQ(gNv12.width, w);
        const int worst = worstNv12Difference(picture, gNv12.y.data(), gNv12.yStride, gNv12.uv.data(), gNv12.uvStride);
        // One step of difference is left for rounding.
        EXPECT_LE(worst, 1);
        gsOutputRawStop(raw);
        destroyGsOutputRaw(raw);
        destroyGsItem(noise);
        destroyGsScene(scene);
    }
}

// A raw frame of a video filling the canvas under pictures that stay the same is composed on the
// processor once they have stayed so for a frame. Every frame, whatever changed just before it,
// must show what a view of the scene shows: here a still picture with every alpha, partly past the
// canvas's edge, at an opacity that changes; a text stretched over its item, moved and hidden; the
// video cropped; and a filter's output, which changes with the filter's item while the item
// showing it does not.
TEST_F(Engine, RawOutputOfAVideoUnderStillPicturesFollowsEveryChange) {
    constexpr uint32_t w = 160, h = 96; // tall enough for the frame to be converted in bands
    void* scene = createGsScene(w, h);
    // Gives an item a fresh block of its own. The item keeps the buffer alive, so the local handle
    // can be released at once.
    auto giveBlock = [](void* i, float bw, float bh) {
        const auto block = neutralBlock(bw, bh);
        void* cb = constantBuffer(block.data(), 14);
        gsItemSetConstantBuffer(i, cb);
        destroyGsConstantBuffer(cb);
    };
    // Colours inside their range: an untouched video's frames keep its own planes, which a view
    // shows clamped where they lie outside it.
    auto givePlanes = [](void* i, uint32_t shift) {
        // The three planes go in as the textures of one item. Another shift gives another picture,
        // which is how the tests make the video move.
        const std::vector<void*> planes = smoothPlanes(w, h, shift);
        setTextures(i, planes[0], planes[1], planes[2]);
        for (void* p : planes) destroyGsTexture(p);
    };
    void* video = item(w, h, nullptr, "i420_bt709");
    giveBlock(video, w, h);
    gsSceneAddItem(scene, video);

    std::vector<uint8_t> ramp(60 * 40 * 4);
    for (uint32_t y = 0; y < 40; ++y)
        for (uint32_t x = 0; x < 60; ++x) {
            uint8_t* p = &ramp[(y * 60 + x) * 4];
            p[0] = static_cast<uint8_t>(x * 4), p[1] = static_cast<uint8_t>(255 - y * 6), p[2] = static_cast<uint8_t>(x * y);
            // Alpha is 0 in the left six columns and 255 in the right six; between them it runs on
            // and wraps. At x 30, y 10 it is (270 + 50) % 256 = 64.
            p[3] = x < 6 ? 0 : x >= 54 ? 255 : static_cast<uint8_t>((x * 9 + y * 5) % 256);
        }
    void* stillTex = texture(60, 40, ramp);
    // Its centre lies 70 left of the canvas's centre, so it spans -100..-40 while the canvas
    // starts at -80: the first 20 columns are cut off.
    void* still = item(60, 40, stillTex, "rgba_crop", -static_cast<float>(w) / 2 + 10, -20);
    destroyGsTexture(stillTex);
    auto stillBlock = neutralBlock(60, 40);
    stillBlock[6] = 0.2f; // 80 % opaque
    void* stillCb = constantBuffer(stillBlock.data(), 14);
    gsItemSetConstantBuffer(still, stillCb);
    gsItemSetZValue(still, 1);
    gsSceneAddItem(scene, still);

    std::vector<uint8_t> letters = solid(50, 10, {0, 0, 0, 0});
    // Stripes in rows 3..6: two opaque white pixels, 8 bytes, then two transparent ones. The last
    // pair starts at column 48 and ends exactly at the row's end.
    for (uint32_t y = 3; y < 7; ++y)
        for (uint32_t x = 0; x < 50; x += 4) std::fill_n(&letters[(y * 50 + x) * 4], 8, uint8_t{255});
    void* textTex = texture(50, 10, letters);
    void* text = item(100, 20, textTex, "rgba", 20, 30);
    destroyGsTexture(textTex);
    gsItemSetZValue(text, 2);
    gsSceneAddItem(scene, text);

    // This item is never added to the scene; it reaches the picture only through the filter and
    // the item showing the filter's output.
    void* source = item(w, h, nullptr, "i420_bt709");
    giveBlock(source, w, h);
    void* filter = createGsFilter(w, h);
    gsFilterSetGsItem(filter, source);
    void* output = gsFilterGetOutputTexture(filter);
    void* shown = item(40, 24, output, "rgba", 50, -30);
    destroyGsTexture(output);
    gsItemSetZValue(shown, 3);
    // Hidden until the last step, so the steps before it run without a filter's output in the
    // scene.
    gsItemSetVisible(shown, false);
    gsSceneAddItem(scene, shown);

    void* raw = createGsOutputRaw(scene, w, h);
    gNv12 = {};
    gsOutputRawStart(raw, reinterpret_cast<void*>(&onFrame));
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // The steps build on one another: each starts from the scene the one before left behind, so
    // moving or removing one changes what the later ones test.
    const Step steps[] = {
        {"first frames", [] {}},
        {"opacity changed", [&] {
             stillBlock[6] = 0.5f;
             gsConstantBufferUpdate(stillCb, stillBlock.data(), 14 * 4);
         }},
        {"text moved", [&] { gsItemSetPos(text, -10, 25); }},
        {"text hidden", [&] { gsItemSetVisible(text, false); }},
        {"video alone", [&] { gsItemSetVisible(still, false); }},
        {"still shown again", [&] { gsItemSetVisible(still, true); }},
        {"video cropped, so stretched", [&] {
             auto block = neutralBlock(w, h);
             block[2] = 12, block[3] = 8, block[4] = 120, block[5] = 70;
             // A new buffer is set here, while the opacity step rewrites the existing one, so both
             // ways of changing a block are covered.
             void* cb = constantBuffer(block.data(), 14);
             gsItemSetConstantBuffer(video, cb);
             destroyGsConstantBuffer(cb);
         }},
        {"a filter's output over it", [&] {
             gsFilterAttach(filter);
             gsItemSetVisible(shown, true);
         }},
    };
    uint32_t frame = 0;
    for (const Step& step : steps) {
        step.change();
        // Three frames for each step: the first comes right after the change, and by the later
        // ones the still pictures have stayed the same long enough for composing on the processor.
        // The frame number runs on across steps, so the video differs in each frame.
        for (int k = 0; k < 3; ++k, ++frame) {
            givePlanes(video, frame);
            givePlanes(source, frame + 50);
            // The view is drawn after the frame went out: it shows what the frame had to show.
            const Picture picture = draw(scene, w, h);
            // Each draw also sends one raw frame, so the count must keep pace with the loop. A
            // skipped or doubled frame would compare the picture with the wrong one.
            ASSERT_EQ(gNv12.frames, static_cast<int>(frame) + 1) << step.what;
            ASSERT_EQ(picture.width, w);
            EXPECT_LE(worstNv12Difference(picture, gNv12.y.data(), gNv12.yStride, gNv12.uv.data(), gNv12.uvStride), 2)
                << step.what << ", frame " << k;
        }
    }
    gsOutputRawStop(raw);
    destroyGsOutputRaw(raw);
    gsFilterDetach(filter);
    destroyGsFilter(filter);
    for (void* i : {video, still, text, source, shown}) destroyGsItem(i);
    destroyGsConstantBuffer(stillCb);
    destroyGsScene(scene);
}

// --- Lifetimes ----------------------------------------------------------------------------------

TEST_F(Engine, ObjectsMayBeReleasedInAnyOrder) {
    // Indexes into the array of handles below; kCount comes last and gives its size.
    enum Obj { kScene, kItem, kTexture, kView, kFilter, kRaw, kBuffer, kCount };
    // Each order must name each of the seven objects exactly once: a missing one would leak and a
    // repeated one would be released twice.
    const std::vector<std::vector<int>> orders = {
        {kScene, kItem, kTexture, kView, kFilter, kRaw, kBuffer},
        {kBuffer, kRaw, kFilter, kView, kTexture, kItem, kScene},
        {kItem, kView, kScene, kBuffer, kTexture, kRaw, kFilter},
        {kTexture, kFilter, kBuffer, kScene, kRaw, kItem, kView},
    };
    for (const auto& order : orders) {
        void* obj[kCount];
        obj[kScene] = createGsScene(32, 32);
        obj[kTexture] = solidTexture(kGreen);
        obj[kItem] = item(32, 32, obj[kTexture], "rgba_crop");
        obj[kBuffer] = createGsConstantBuffer(64);
        gsItemSetConstantBuffer(obj[kItem], obj[kBuffer]);
        gsSceneAddItem(obj[kScene], obj[kItem]);
        // Lives for one whole order, longer than the view that holds its address, since the inner
        // loop destroys the view.
        Capture capture;
        obj[kView] = createGsView(32, 32, reinterpret_cast<void*>(&Capture::setTexture), &capture);
        gsViewSetPreviewPadding(obj[kView], 0);
        gsViewSetScene(obj[kView], obj[kScene]);
        gsViewAttach(obj[kView]);
        obj[kFilter] = createGsFilter(32, 32);
        gsFilterSetGsItem(obj[kFilter], obj[kItem]);
        gsFilterAttach(obj[kFilter]);
        obj[kRaw] = createGsOutputRaw(obj[kScene], 32, 32);
        gNv12 = {};
        gsOutputRawStart(obj[kRaw], reinterpret_cast<void*>(&onFrame));
        size_t released = 0;
        for (int which : order) {
            // Half of the objects go while everything is still attached and drawing.
            if (released == 3) {
                // Runs before the fourth release. In the first order the scene, item and texture
                // handles are already gone, so the filter, raw output and view work on objects
                // that only they or other objects still hold.
                gsDeviceHandleFilter();
                gsDeviceOutputFrame(0, 1);
                gsDeviceDrawDisplay();
            }
            switch (which) {
            case kScene: destroyGsScene(obj[kScene]); break;
            case kItem: destroyGsItem(obj[kItem]); break;
            case kTexture: destroyGsTexture(obj[kTexture]); break;
            case kView: destroyGsView(obj[kView]); break;   // attached: leaves the device's views
            case kFilter: destroyGsFilter(obj[kFilter]); break;
            case kRaw: destroyGsOutputRaw(obj[kRaw]); break;
            case kBuffer: destroyGsConstantBuffer(obj[kBuffer]); break;
            }
            ++released;
        }
        // Nothing is left attached: passes run on empty lists.
        const int framesBefore = capture.frames;
        const int nv12Before = gNv12.frames;
        // View, filter and raw output were destroyed without being detached or stopped first, so
        // unchanged counts show that destroying them also took them off the device's lists.
        gsDeviceHandleFilter();
        gsDeviceOutputFrame(0, 1);
        gsDeviceDrawDisplay();
        EXPECT_EQ(capture.frames, framesBefore);
        EXPECT_EQ(gNv12.frames, nv12Before);
    }
}

TEST_F(Engine, RenderThreadsTakeTurnsOnSharedObjects) {
    // The preview thread draws, ends, and a later thread (an export, the next preview thread)
    // draws the same scene, view and filter with its own context.
    void* scene = createGsScene(32, 32);
    void* redTex = solidTexture(kRed);
    void* red = item(32, 32, redTex);
    destroyGsTexture(redTex);
    gsSceneAddItem(scene, red);
    void* filter = createGsFilter(32, 32);
    gsFilterSetGsItem(filter, red);
    gsFilterAttach(filter);
    void* out = gsFilterGetOutputTexture(filter);
    // The filter's picture, halved, in the right half: the item shows in its left half.
    void* mirror = item(16, 16, out, "rgba", 8, 0);
    destroyGsTexture(out);
    gsItemSetZValue(mirror, 1);
    gsSceneAddItem(scene, mirror);
    // The item now covers only columns 0..15, so the filter's output is coloured on the left and
    // black on the right. The half-size copy in columns 16..31 repeats this: coloured up to 23,
    // black from 24. The pixels probed at x 4, 20 and 28 follow from that.
    gsItemSetPos(red, -16, 0);
    Capture capture;
    void* view = createGsView(32, 32, reinterpret_cast<void*>(&Capture::setTexture), &capture);
    gsViewSetPreviewPadding(view, 0);
    gsViewSetScene(view, scene);
    gsViewAttach(view);
    auto renderOnNewThread = [&](Rgba colour) {
        std::thread worker([&] {
            // The thread needs its context before it makes the texture and until it has left the
            // lock, since leaving hands over the view's picture. That is why the context is ended
            // last.
            gsDeviceInitThreadContext();
            void* t = solidTexture(colour);
            setTextures(red, t);
            destroyGsTexture(t);
            gsDeviceEnter();
            gsDeviceHandleFilter();
            gsDeviceDrawDisplay();
            gsDeviceLeave();
            gsDeviceUninitThreadContext();
        });
        // Waiting for the thread makes its capture safe to read here and ensures that no two
        // contexts of these workers exist at once.
        worker.join();
    };
    for (Rgba colour : {kRed, kGreen, kBlue}) {
        const int before = capture.frames;
        renderOnNewThread(colour);
        ASSERT_EQ(capture.frames, before + 1);
        EXPECT_TRUE(near(capture.last.at(4, 16), colour));  // the item
        EXPECT_TRUE(near(capture.last.at(20, 16), colour)); // its copy through the filter
        EXPECT_TRUE(near(capture.last.at(28, 16), kBlack)); // the empty half of the copy
    }
    gsViewDetach(view);
    destroyGsView(view);
    destroyGsFilter(filter);
    destroyGsItem(mirror);
    destroyGsItem(red);
    destroyGsScene(scene);
}

TEST_F(Engine, AddressZeroIsIgnoredEverywhere) {
    // Both start at 1, so reading 0 afterwards shows that the call wrote to its output and did not
    // just return.
    float x = 1, y = 1;
    gsItemGetPos(nullptr, &x, &y);
    EXPECT_EQ(x, 0);
    gsItemSetPos(nullptr, 1, 2);
    gsSceneAddItem(nullptr, nullptr);
    EXPECT_EQ(gsSceneItemCount(nullptr), 0u);
    EXPECT_EQ(gsSceneGetItems(nullptr, nullptr, 0), 0u);
    EXPECT_EQ(gsViewGetScene(nullptr), nullptr);
    EXPECT_EQ(gsFilterGetOutputTexture(nullptr), nullptr);
    EXPECT_FALSE(gsTextureBindShaderResource(nullptr, 0));
    EXPECT_FALSE(gsItemIsVisible(nullptr));
    destroyGsItem(nullptr);
    destroyGsScene(nullptr);
    destroyGsView(nullptr);
    destroyGsFilter(nullptr);
    destroyGsOutputRaw(nullptr);
    destroyGsTexture(nullptr);
    destroyBlockingAudioMixer(nullptr);
    destroySoundTouchController(nullptr);
    // Calls without a result to check are here only to show that they return without crashing.
    gsOutputRawStart(nullptr, nullptr);
    blockingAudioMixerDoMix(nullptr, nullptr, 4);
    EXPECT_EQ(soundTouchControllerReadSamples(nullptr, nullptr, 1), 0u);
    // Calls that need a draw callback do nothing outside one.
    EXPECT_FALSE(gsContextBindShader("rgba"));
    gsContextDrawRect(0, 0, 1, 1, 0, 1, 1);
}

TEST_F(Engine, ItemFlagsAndGeometryReadBack) {
    void* i = createGsItem(30, 20);
    float w = 0, h = 0;
    gsItemGetSize(i, &w, &h);
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 20);
    // A new item can be hovered and selected by default; the loop below overwrites both flags.
    EXPECT_TRUE(gsItemIsHoverable(i));
    EXPECT_TRUE(gsItemIsSelectable(i));
    struct Flag {
        void (*set)(void*, bool);
        bool (*get)(void*);
    } flags[] = {{gsItemSetKeepAspect, gsItemIsKeepAspect}, {gsItemSetVisible, gsItemIsVisible},
                 {gsItemSetSelected, gsItemIsSelected},     {gsItemSetHoverable, gsItemIsHoverable},
                 {gsItemSetSelectable, gsItemIsSelectable}};
    // Setting true and then false makes each getter follow its setter in both directions, so a
    // flag that merely has the expected default cannot pass.
    for (const Flag& f : flags) {
        f.set(i, true);
        EXPECT_TRUE(f.get(i));
        f.set(i, false);
        EXPECT_FALSE(f.get(i));
    }
    // Both numbers can be held exactly in a float, so they can be compared without a tolerance.
    gsItemSetPos(i, -3.5f, 7.25f);
    float x = 0, y = 0;
    gsItemGetPos(i, &x, &y);
    EXPECT_EQ(x, -3.5f);
    EXPECT_EQ(y, 7.25f);
    gsItemSetZValue(i, -42);
    EXPECT_EQ(gsItemGetZValue(i), -42);
    destroyGsItem(i);
}

} // namespace
