// Raw frames of an untouched video filling the canvas: made of the video's own planes (scaled
// where the sizes differ, with still pictures laid over them in the planes), and the same picture
// as the drawn composition within the rounding of one conversion, also when a frame stops being
// one of them.
#include "engine_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <string>

using namespace engine_test;

namespace {

class PlanarFrames : public ::testing::Test {
protected:
    void SetUp() override { setUpDevice(); }
};

struct Frame {
    std::vector<uint8_t> y, uv;
    uint32_t width = 0, height = 0;
    int32_t yStride = 0, uvStride = 0;
    int count = 0;
    uint8_t lumaAt(uint32_t x, uint32_t r) const { return y[r * static_cast<size_t>(yStride) + x]; }
    const uint8_t* pairAt(uint32_t cx, uint32_t cy) const { return &uv[cy * static_cast<size_t>(uvStride) + 2 * cx]; }
};
Frame gFrame;

void onFrame(const uint8_t* y, int32_t ys, const uint8_t* uv, int32_t uvs, uint32_t w, uint32_t h, int64_t) {
    gFrame.y.assign(y, y + static_cast<size_t>(ys) * h);
    gFrame.uv.assign(uv, uv + static_cast<size_t>(uvs) * ((h + 1) / 2));
    gFrame.yStride = ys, gFrame.uvStride = uvs, gFrame.width = w, gFrame.height = h;
    ++gFrame.count;
}

// A rectangle of frame pixels whose edges are left out of comparisons: there the two paths
// blend differently filtered pictures.
struct Box {
    int x0, y0, x1, y1;
    bool nearEdge(int x, int y, int margin) const {
        const bool inside = x >= x0 - margin && x < x1 + margin && y >= y0 - margin && y < y1 + margin;
        const bool deep = x >= x0 + margin && x < x1 - margin && y >= y0 + margin && y < y1 - margin;
        return inside && !deep;
    }
    bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// The largest difference of Y, U and V between two frames of one size, outside the edges of `boxes`
// (a chroma pair is left out when one of its pixels is).
int worstDifference(const Frame& a, const Frame& b, const std::vector<Box>& boxes) {
    auto skipped = [&](int x, int y) {
        return std::any_of(boxes.begin(), boxes.end(), [&](const Box& box) { return box.nearEdge(x, y, 2); });
    };
    int worst = 0;
    for (uint32_t r = 0; r < a.height; ++r)
        for (uint32_t x = 0; x < a.width; ++x)
            if (!skipped(static_cast<int>(x), static_cast<int>(r)))
                worst = std::max(worst, std::abs(a.lumaAt(x, r) - b.lumaAt(x, r)));
    for (uint32_t cy = 0; cy < (a.height + 1) / 2; ++cy)
        for (uint32_t cx = 0; cx < (a.width + 1) / 2; ++cx) {
            const int x = static_cast<int>(2 * cx), y = static_cast<int>(2 * cy);
            if (skipped(x, y) || skipped(x + 1, y) || skipped(x, y + 1) || skipped(x + 1, y + 1)) continue;
            for (int k = 0; k < 2; ++k) worst = std::max(worst, std::abs(a.pairAt(cx, cy)[k] - b.pairAt(cx, cy)[k]));
        }
    return worst;
}

void givePlanes(void* item, const std::vector<void*>& planes) {
    setTextures(item, planes[0], planes[1], planes[2]);
    for (void* p : planes) destroyGsTexture(p);
}

void giveBlock(void* item, const std::array<float, 14>& block) {
    void* cb = constantBuffer(block.data(), 14);
    gsItemSetConstantBuffer(item, cb);
    destroyGsConstantBuffer(cb);
}

// A video item filling a canvas of w x h, showing a picture of sw x sh.
void* videoItem(uint32_t w, uint32_t h, uint32_t sw, uint32_t sh) {
    void* video = item(static_cast<float>(w), static_cast<float>(h), nullptr, "i420_bt709");
    giveBlock(video, neutralBlock(static_cast<float>(sw), static_cast<float>(sh)));
    return video;
}

// A still picture at 80 % with alpha of every value and a text of hard letters stretched twice
// over its item, as an export lays them over a video; `boxes` gets where they land.
std::vector<void*> stillAndText(void* scene, uint32_t w, uint32_t h, std::vector<Box>& boxes) {
    std::vector<uint8_t> ramp(48 * 30 * 4);
    for (uint32_t y = 0; y < 30; ++y)
        for (uint32_t x = 0; x < 48; ++x) {
            uint8_t* p = &ramp[(y * 48 + x) * 4];
            p[0] = static_cast<uint8_t>(40 + x * 4), p[1] = static_cast<uint8_t>(220 - y * 6),
            p[2] = static_cast<uint8_t>(90 + x + y), p[3] = static_cast<uint8_t>(x < 12 ? x * 21 : 255);
        }
    void* stillTex = texture(48, 30, ramp);
    const float sx = -static_cast<float>(w) / 4, sy = -static_cast<float>(h) / 4;
    void* still = item(48, 30, stillTex, "rgba_crop", sx, sy);
    destroyGsTexture(stillTex);
    auto block = neutralBlock(48, 30);
    block[6] = 0.2f;
    giveBlock(still, block);
    gsItemSetZValue(still, 1);
    std::vector<uint8_t> letters = solid(30, 8, {0, 0, 0, 0});
    for (uint32_t y = 2; y < 6; ++y)
        for (uint32_t x = 0; x < 30; x += 5) std::fill_n(&letters[(y * 30 + x) * 4], 8, uint8_t{255});
    void* textTex = texture(30, 8, letters);
    void* text = item(60, 16, textTex, "rgba", 10, static_cast<float>(h) / 4);
    destroyGsTexture(textTex);
    gsItemSetZValue(text, 2);
    for (void* i : {still, text}) gsSceneAddItem(scene, i);
    const int cx = static_cast<int>(w) / 2, cy = static_cast<int>(h) / 2;
    boxes.push_back({cx + static_cast<int>(sx) - 24, cy + static_cast<int>(sy) - 15, cx + static_cast<int>(sx) + 24,
                     cy + static_cast<int>(sy) + 15});
    // Every letter's edges: the stretched letters are filtered across them.
    for (int x = 0; x < 30; x += 5)
        boxes.push_back({cx + 10 - 30 + 2 * x, cy + static_cast<int>(h) / 4 - 8 + 4, cx + 10 - 30 + 2 * x + 4,
                         cy + static_cast<int>(h) / 4 - 8 + 12});
    return {still, text};
}

// A transparent picture over everything that changes by itself (a filter's output): frames under
// it are always composed by drawing, the general path.
struct DrawnPath {
    void* filter;
    void* shown;
    DrawnPath(void* scene, uint32_t w, uint32_t h) : filter(createGsFilter(8, 8)) {
        void* output = gsFilterGetOutputTexture(filter);
        shown = item(static_cast<float>(w), static_cast<float>(h), output);
        destroyGsTexture(output);
        gsItemSetZValue(shown, 10);
        gsFilterAttach(filter);
        gsSceneAddItem(scene, shown);
    }
    void remove(void* scene) {
        gsSceneRemoveItem(scene, shown);
        gsFilterDetach(filter);
        destroyGsFilter(filter);
        destroyGsItem(shown);
    }
};

Frame nextFrame() {
    const int before = gFrame.count;
    gsDeviceHandleFilter();
    gsDeviceOutputFrame(static_cast<uint64_t>(before), 1);
    EXPECT_EQ(gFrame.count, before + 1);
    return gFrame;
}

} // namespace

// The frame is the video's own planes, byte for byte, even where its colours lie outside the
// range of colours (a step through colour would clamp them), at even and odd sizes; where a still
// picture lies over part of it, everything beside the still is still the video's own.
TEST_F(PlanarFrames, UntouchedVideoReachesTheFrameInItsOwnPlanes) {
    for (auto [w, h] : {std::pair<uint32_t, uint32_t>{160, 96}, {161, 97}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const uint32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
        std::vector<uint8_t> y(static_cast<size_t>(w) * h), u(static_cast<size_t>(cw) * ch), v(u.size());
        for (size_t i = 0; i < y.size(); ++i) y[i] = static_cast<uint8_t>(i * 7 % 256);
        for (size_t i = 0; i < u.size(); ++i) u[i] = static_cast<uint8_t>(i % 3 ? 10 : 250), v[i] = static_cast<uint8_t>(i * 13 % 256);
        void* scene = createGsScene(w, h);
        void* video = videoItem(w, h, w, h);
        givePlanes(video, {createGsTexture(y.data(), w, QUELM_FORMAT_R8, w, h),
                           createGsTexture(u.data(), cw, QUELM_FORMAT_R8, cw, ch),
                           createGsTexture(v.data(), cw, QUELM_FORMAT_R8, cw, ch)});
        gsSceneAddItem(scene, video);
        void* raw = createGsOutputRaw(scene, w, h);
        gsOutputRawStart(raw, reinterpret_cast<void*>(&onFrame));

        auto check = [&](const Frame& f, const std::vector<Box>& over) {
            ASSERT_EQ(f.width, w);
            int wrongLuma = 0, wrongChroma = 0;
            for (uint32_t r = 0; r < h; ++r)
                for (uint32_t x = 0; x < w; ++x) {
                    const bool covered = std::any_of(over.begin(), over.end(), [&](const Box& b) {
                        return b.contains(static_cast<int>(x), static_cast<int>(r));
                    });
                    if (covered) continue;
                    wrongLuma += f.lumaAt(x, r) != y[r * w + x];
                    const uint8_t* pair = f.pairAt(x / 2, r / 2);
                    wrongChroma += pair[0] != u[(r / 2) * cw + x / 2] || pair[1] != v[(r / 2) * cw + x / 2];
                }
            EXPECT_EQ(wrongLuma, 0);
            EXPECT_EQ(wrongChroma, 0);
        };
        check(nextFrame(), {});

        void* stillTex = solidTexture({200, 40, 40, 255});
        void* still = item(20, 12, stillTex, "rgba", 0, 0);
        destroyGsTexture(stillTex);
        gsItemSetZValue(still, 1);
        gsSceneAddItem(scene, still);
        // Covered pairs reach two pixels past the still; the first frame under a new still is drawn.
        const std::vector<Box> over{{static_cast<int>(w / 2) - 12, static_cast<int>(h / 2) - 8,
                                     static_cast<int>(w / 2) + 12, static_cast<int>(h / 2) + 8}};
        nextFrame();
        check(nextFrame(), over);
        check(nextFrame(), over);

        gsOutputRawStop(raw);
        destroyGsOutputRaw(raw);
        for (void* i : {video, still}) destroyGsItem(i);
        destroyGsScene(scene);
    }
}

// Both ways of making a frame give the same picture within the rounding of one conversion: the
// video's planes (scaled in the planes where its size differs, stills laid over them in the
// planes) against composing the frame by drawing.
TEST_F(PlanarFrames, PlanesGiveTheDrawnPictureWithinOneRounding) {
    struct Case {
        const char* what;
        uint32_t w, h, sw, sh;
        bool over;
    };
    const Case cases[] = {
        {"untouched video", 160, 96, 160, 96, false},
        {"video under a still and a text", 160, 96, 160, 96, true},
        {"video of twice the size", 160, 96, 320, 192, true},
        {"video of a smaller size", 160, 96, 112, 60, false},
        {"odd sizes", 161, 97, 161, 97, true},
        {"odd canvas, video of another size", 161, 97, 128, 72, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        void* scene = createGsScene(c.w, c.h);
        void* video = videoItem(c.w, c.h, c.sw, c.sh);
        gsSceneAddItem(scene, video);
        std::vector<Box> boxes;
        std::vector<void*> over;
        if (c.over) over = stillAndText(scene, c.w, c.h, boxes);
        void* raw = createGsOutputRaw(scene, c.w, c.h);
        gsOutputRawStart(raw, reinterpret_cast<void*>(&onFrame));
        for (uint32_t frame = 0; frame < 3; ++frame) {
            SCOPED_TRACE(frame);
            givePlanes(video, smoothPlanes(c.sw, c.sh, frame));
            nextFrame(); // stills that have just appeared are drawn for one frame
            const Frame planar = nextFrame();
            DrawnPath drawn(scene, c.w, c.h);
            const Frame general = nextFrame();
            drawn.remove(scene);
            ASSERT_EQ(planar.width, c.w);
            ASSERT_EQ(general.width, c.w);
            EXPECT_LE(worstDifference(planar, general, boxes), 2);
        }
        gsOutputRawStop(raw);
        destroyGsOutputRaw(raw);
        destroyGsItem(video);
        for (void* i : over) destroyGsItem(i);
        destroyGsScene(scene);
    }
}

// An export reaches a transition: the frame before it is the video's planes, the first frame of
// the transition (at its start, the left picture) is drawn. The two show the same picture.
TEST_F(PlanarFrames, FrameThatStartsATransitionShowsNoJump) {
    constexpr uint32_t w = 160, h = 96;
    void* scene = createGsScene(w, h);
    void* left = videoItem(w, h, w, h);
    void* right = videoItem(w, h, w, h);
    givePlanes(right, smoothPlanes(w, h, 7));
    gsItemSetVisible(right, false);
    for (void* i : {left, right}) gsSceneAddItem(scene, i);
    void* raw = createGsOutputRaw(scene, w, h);
    gsOutputRawStart(raw, reinterpret_cast<void*>(&onFrame));
    givePlanes(left, smoothPlanes(w, h, 0));
    const Frame before = nextFrame();

    void* leftFilter = createGsFilter(w, h);
    void* rightFilter = createGsFilter(w, h);
    gsFilterSetGsItem(leftFilter, left);
    gsFilterSetGsItem(rightFilter, right);
    void* lo = gsFilterGetOutputTexture(leftFilter);
    void* ro = gsFilterGetOutputTexture(rightFilter);
    void* transition = item(w, h, nullptr, "over_cross");
    setTextures(transition, lo, ro);
    destroyGsTexture(lo);
    destroyGsTexture(ro);
    const float block[2] = {0, static_cast<float>(w) / h};
    void* constants = constantBuffer(block, 2);
    gsItemSetConstantBuffer(transition, constants);
    gsItemSetZValue(transition, 5);
    gsItemDisableDraw(left);
    gsItemDisableDraw(right);
    gsFilterAttach(leftFilter);
    gsFilterAttach(rightFilter);
    gsSceneAddItem(scene, transition);
    const Frame start = nextFrame();
    EXPECT_LE(worstDifference(before, start, {}), 2);

    gsOutputRawStop(raw);
    destroyGsOutputRaw(raw);
    for (void* f : {leftFilter, rightFilter}) {
        gsFilterDetach(f);
        destroyGsFilter(f);
    }
    for (void* i : {left, right, transition}) destroyGsItem(i);
    destroyGsConstantBuffer(constants);
    destroyGsScene(scene);
}

// A transition between two videos, the usual cut of an export, is composed on the processor: no
// frame of it goes through the rasterizer, and each shows the picture the rasterizer draws of it
// within the rounding of one conversion.
TEST_F(PlanarFrames, TransitionFramesAreComposedOnTheProcessorAsTheyAreDrawn) {
    constexpr uint32_t w = 160, h = 96;
    const char* programs[] = {"over_cross", "over_black", "clip_herase", "trans_move", "scale_in"};
    for (const char* program : programs)
        for (float progress : {0.3f, 0.7f}) {
            SCOPED_TRACE(std::string(program) + " at " + std::to_string(progress));
            void* scene = createGsScene(w, h);
            void* left = videoItem(w, h, w, h);
            void* right = videoItem(w, h, w, h);
            givePlanes(left, smoothPlanes(w, h, 0));
            givePlanes(right, smoothPlanes(w, h, 7));
            void* filters[2] = {createGsFilter(w, h), createGsFilter(w, h)};
            gsFilterSetGsItem(filters[0], left);
            gsFilterSetGsItem(filters[1], right);
            void* lo = gsFilterGetOutputTexture(filters[0]);
            void* ro = gsFilterGetOutputTexture(filters[1]);
            void* transition = item(w, h, nullptr, program);
            setTextures(transition, lo, ro);
            destroyGsTexture(lo);
            destroyGsTexture(ro);
            const float block[2] = {progress, static_cast<float>(w) / h};
            void* constants = constantBuffer(block, 2);
            gsItemSetConstantBuffer(transition, constants);
            gsItemSetZValue(transition, 5);
            for (void* i : {left, right}) {
                gsItemDisableDraw(i);
                gsSceneAddItem(scene, i);
            }
            for (void* f : filters) gsFilterAttach(f);
            gsSceneAddItem(scene, transition);
            void* raw = createGsOutputRaw(scene, w, h);
            gsOutputRawStart(raw, reinterpret_cast<void*>(&onFrame));

            const uint64_t before = quelmDiagnosticsRasterizedFrames();
            const Frame composed = nextFrame();
            const Frame again = nextFrame();
            EXPECT_EQ(quelmDiagnosticsRasterizedFrames(), before);
            DrawnPath drawn(scene, w, h);
            const Frame general = nextFrame();
            drawn.remove(scene);
            EXPECT_EQ(quelmDiagnosticsRasterizedFrames(), before + 1);
            ASSERT_EQ(composed.width, w);
            ASSERT_EQ(general.width, w);
            EXPECT_EQ(worstDifference(composed, again, {}), 0);
            EXPECT_LE(worstDifference(composed, general, {}), 2);

            gsOutputRawStop(raw);
            destroyGsOutputRaw(raw);
            for (void* f : filters) {
                gsFilterDetach(f);
                destroyGsFilter(f);
            }
            for (void* i : {left, right, transition}) destroyGsItem(i);
            destroyGsConstantBuffer(constants);
            destroyGsScene(scene);
        }
}
