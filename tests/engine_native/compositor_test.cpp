// Pixels the compositor draws: placement, rotation, z order, crop, colour adjustments, opacity,
// planar YUV, shader errors, and drawing from several threads.
#include "engine_fixture.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <thread>
#include <utility>
#include <vector>

using namespace engine_test;

namespace {

constexpr uint32_t kW = 64, kH = 48;
constexpr Rgba kBlack{0, 0, 0, 255}, kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};

// Gives `item` the picture block, through a constant buffer of its own.
void setBlock(void* item, const std::array<float, 14>& block) {
    void* cb = constantBuffer(block.data(), 14);
    gsItemSetConstantBuffer(item, cb);
    destroyGsConstantBuffer(cb);
}

// All six colour adjustments of a block away from neutral.
void adjustAll(std::array<float, 14>& block) {
    const float adjustments[6] = {0.3f, 0.1f, 0.4f, 0.15f, 0.3f, -0.35f};
    std::copy(adjustments, adjustments + 6, block.begin() + 7);
}

// Registers the program of `asset` again as `name` with the given macros renamed, so that the
// engine has none of the builds they mark and always draws with the full program.
void registerWithout(const char* asset, const char* name, std::initializer_list<const char*> macros) {
    std::string source = readAsset(asset);
    for (const std::string macro : macros)
        for (size_t at = source.find(macro); at != std::string::npos; at = source.find(macro, at))
            source.replace(at, macro.size(), "QUELM_NEVER_DEFINED");
    gsDeviceAddShader(name, readAsset("assets/hlsl/tex.v.hlsl").c_str(), source.c_str());
}

// The largest difference of any channel of two pictures of one size.
int worstDifference(const Picture& a, const Picture& b) {
    if (a.pixels.size() != b.pixels.size()) return 256;
    int worst = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) worst = std::max(worst, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    return worst;
}

class Compositor : public ::testing::Test {
protected:
    void SetUp() override {
        setUpDevice();
        scene = createGsScene(kW, kH);
    }
    void TearDown() override {
        for (void* i : items) destroyGsItem(i);
        destroyGsScene(scene);
    }
    void* add(void* i) {
        gsSceneAddItem(scene, i);
        items.push_back(i);
        return i;
    }
    // A canvas-size planar item whose picture block is neutral for a w x h picture.
    void* addPlanar(float w = 16, float h = 8) {
        void* i = add(item(kW, kH, nullptr, "i420_bt709"));
        const auto block = neutralBlock(w, h);
        setBlock(i, block);
        return i;
    }
    // A filter of `source` and an item at z showing its output over the whole canvas, by the
    // built-in program.
    std::pair<void*, void*> addFilterShowing(void* source, int32_t z) {
        void* filter = createGsFilter(kW, kH);
        gsFilterSetGsItem(filter, source);
        void* output = gsFilterGetOutputTexture(filter);
        void* shown = add(item(kW, kH, output, "rgba"));
        destroyGsTexture(output);
        gsItemSetZValue(shown, z);
        return {filter, shown};
    }
    // Canvas point -> view pixel of a kW x kH view at scale 1.
    static Rgba pixel(const Picture& p, float cx, float cy) {
        return p.at(static_cast<uint32_t>(cx + kW / 2.0f), static_cast<uint32_t>(cy + kH / 2.0f));
    }
    void* scene = nullptr;
    std::vector<void*> items;
};

TEST_F(Compositor, SolidItemCoversItsRectangleOnly) {
    void* red = solidTexture(kRed);
    add(item(20, 10, red, "rgba", 10, 5));
    destroyGsTexture(red); // the item keeps its own reference
    const Picture p = draw(scene, kW, kH);
    ASSERT_EQ(p.width, kW);
    struct Case {
        float x, y;
        Rgba expected;
    } cases[] = {{10, 5, kRed}, {0.5f, 0.5f, kRed}, {19.5f, 9.5f, kRed}, {-0.5f, 5, kBlack}, {10, -0.5f, kBlack},
                 {20.5f, 5, kBlack}, {10, 10.5f, kBlack}};
    for (const Case& c : cases) EXPECT_TRUE(near(pixel(p, c.x, c.y), c.expected)) << c.x << ", " << c.y;
}

TEST_F(Compositor, RotatedItemTurnsAboutItsCentre) {
    void* red = solidTexture(kRed);
    void* i = add(item(30, 6, red, "rgba"));
    destroyGsTexture(red);
    gsItemSetRotation(i, static_cast<float>(M_PI / 2));
    EXPECT_NEAR(gsItemGetRotation(i), M_PI / 2, 1e-6);
    Picture p = draw(scene, kW, kH);
    EXPECT_TRUE(near(pixel(p, 0.5f, 12), kRed));
    EXPECT_TRUE(near(pixel(p, 0.5f, -12), kRed));
    EXPECT_TRUE(near(pixel(p, 12, 0.5f), kBlack));
    gsItemSetRotation(i, static_cast<float>(M_PI / 4));
    p = draw(scene, kW, kH);
    EXPECT_TRUE(near(pixel(p, 7, 7), kRed));
    EXPECT_TRUE(near(pixel(p, 7, -7), kBlack));
}

TEST_F(Compositor, HigherZIsDrawnOnTop) {
    void* redTex = solidTexture(kRed);
    void* greenTex = solidTexture(kGreen);
    void* red = add(item(20, 20, redTex));
    void* green = add(item(20, 20, greenTex, "rgba", 5, 0));
    destroyGsTexture(redTex);
    destroyGsTexture(greenTex);
    struct Case {
        int32_t redZ, greenZ;
        Rgba overlap;
    } cases[] = {{1, 2, kGreen}, {2, 1, kRed}, {2000000, 1000000, kRed}, {0, 2000001, kGreen}};
    for (const Case& c : cases) {
        gsItemSetZValue(red, c.redZ);
        gsItemSetZValue(green, c.greenZ);
        gsSceneSortItem(scene);
        const Picture p = draw(scene, kW, kH);
        EXPECT_TRUE(near(pixel(p, 2, 0), c.overlap)) << c.redZ << " vs " << c.greenZ;
        EXPECT_TRUE(near(pixel(p, -8, 0), kRed));
        EXPECT_TRUE(near(pixel(p, 13, 0), kGreen));
    }
    // The scene hands its items out in z order after sorting, each with its own reference.
    void* slots[4] = {};
    ASSERT_EQ(gsSceneGetItems(scene, slots, 4), 2u);
    EXPECT_EQ(slots[0], red);
    EXPECT_EQ(slots[1], green);
    destroyGsItem(slots[0]);
    destroyGsItem(slots[1]);
    EXPECT_EQ(gsSceneItemCount(scene), 2u);
}

TEST_F(Compositor, AnItemIsInTheSceneOnceUntilItIsRemoved) {
    void* first = add(item(4, 4, nullptr));
    void* second = add(item(4, 4, nullptr));
    gsSceneAddItem(scene, first); // already there: nothing happens
    EXPECT_EQ(gsSceneItemCount(scene), 2u);
    gsSceneRemoveItem(scene, first);
    gsSceneRemoveItem(scene, first); // no longer there: nothing happens
    EXPECT_EQ(gsSceneItemCount(scene), 1u);
    gsSceneAddItem(scene, first); // back, after the other
    void* slots[2] = {};
    ASSERT_EQ(gsSceneGetItems(scene, slots, 2), 2u);
    EXPECT_EQ(slots[0], second);
    EXPECT_EQ(slots[1], first);
    destroyGsItem(slots[0]);
    destroyGsItem(slots[1]);
}

// Sorting puts the items in rising z and keeps the order of equal z as they were: for one run
// of rising z (nothing moves), two (slices then their transitions, each tie going after the
// slice it copies), an odd number of runs, and falling z (a run for every item).
TEST_F(Compositor, SortingKeepsTheOrderOfEqualZ) {
    const std::vector<std::vector<int32_t>> cases = {
        {1, 2, 2, 3, 5},
        {10, 20, 30, 40, 10, 30, 40},
        {4, 6, 9, 1, 4, 8, 2, 4, 4, 0, 9},
        {7, 6, 5, 5, 4, 3, 2, 1, 0},
        {3, 3, 3, 1, 1, 2, 2, 3, 0, 3},
    };
    for (const auto& zs : cases) {
        void* sorted = createGsScene(kW, kH);
        std::vector<void*> made;
        for (int32_t z : zs) {
            void* i = item(4, 4, nullptr);
            gsItemSetZValue(i, z);
            gsSceneAddItem(sorted, i);
            made.push_back(i);
        }
        gsSceneSortItem(sorted);
        std::vector<size_t> expected(zs.size());
        for (size_t k = 0; k < expected.size(); ++k) expected[k] = k;
        std::stable_sort(expected.begin(), expected.end(), [&](size_t a, size_t b) { return zs[a] < zs[b]; });
        std::vector<void*> slots(zs.size() + 1, nullptr);
        ASSERT_EQ(gsSceneGetItems(sorted, slots.data(), uint32_t(slots.size())), uint32_t(zs.size()));
        for (size_t k = 0; k < zs.size(); ++k) {
            EXPECT_EQ(slots[k], made[expected[k]]) << "case of " << zs.size() << " items, place " << k;
            destroyGsItem(slots[k]);
        }
        for (void* i : made) destroyGsItem(i);
        destroyGsScene(sorted);
    }
}

// A scene whose items came in rising z has nothing to sort, until an item's z changes (before
// the first sort or after one) or an item comes with a lower z than the last: each of these
// steps, after a scene sorted once or never, leaves the items in rising z after the next sort.
TEST_F(Compositor, ASortFollowsEveryChangeOfZAndEveryLowerArrival) {
    enum Step { sortNow, raiseFirst, lowerLast, addLowest, addHighest, removeMiddle };
    const std::vector<std::vector<Step>> cases = {
        {raiseFirst},
        {sortNow, raiseFirst},
        {sortNow, lowerLast},
        {sortNow, addLowest},
        {addHighest, sortNow, addLowest},
        {sortNow, removeMiddle, lowerLast},
        {sortNow, addHighest, sortNow, raiseFirst},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        void* sorted = createGsScene(kW, kH);
        std::vector<void*> made;
        const auto addWithZ = [&](int32_t z) {
            void* i = item(4, 4, nullptr);
            gsItemSetZValue(i, z);
            gsSceneAddItem(sorted, i);
            made.push_back(i);
        };
        for (int32_t z : {10, 20, 30}) addWithZ(z);
        const auto inScene = [&] {
            std::vector<void*> slots(made.size() + 1, nullptr);
            slots.resize(gsSceneGetItems(sorted, slots.data(), uint32_t(slots.size())));
            return slots;
        };
        for (const Step step : cases[c]) {
            const std::vector<void*> now = inScene();
            switch (step) {
            case sortNow: gsSceneSortItem(sorted); break;
            case raiseFirst: gsItemSetZValue(now.front(), 50); break;
            case lowerLast: gsItemSetZValue(now.back(), 5); break;
            case addLowest: addWithZ(1); break;
            case addHighest: addWithZ(99); break;
            case removeMiddle: gsSceneRemoveItem(sorted, now[1]); break;
            }
            for (void* i : now) destroyGsItem(i);
        }
        gsSceneSortItem(sorted);
        const std::vector<void*> order = inScene();
        for (size_t k = 1; k < order.size(); ++k) {
            EXPECT_LE(gsItemGetZValue(order[k - 1]), gsItemGetZValue(order[k])) << "case " << c << ", place " << k;
        }
        for (void* i : order) destroyGsItem(i);
        for (void* i : made) destroyGsItem(i);
        destroyGsScene(sorted);
    }
}

TEST_F(Compositor, HiddenAndDrawDisabledItemsAreLeftOut) {
    void* redTex = solidTexture(kRed);
    void* red = add(item(20, 20, redTex));
    destroyGsTexture(redTex);
    gsItemSetVisible(red, false);
    EXPECT_TRUE(near(pixel(draw(scene, kW, kH), 0, 0), kBlack));
    gsItemSetVisible(red, true);
    gsItemDisableDraw(red);
    EXPECT_TRUE(gsItemIsVisible(red));
    EXPECT_TRUE(near(pixel(draw(scene, kW, kH), 0, 0), kBlack));
    gsItemEnableDraw(red);
    EXPECT_TRUE(near(pixel(draw(scene, kW, kH), 0, 0), kRed));
}

// A picture whose every texel differs from its neighbours.
std::vector<uint8_t> gradient(uint32_t w, uint32_t h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>(x * 4 + 1), p[1] = static_cast<uint8_t>(y * 5 + 2);
            p[2] = static_cast<uint8_t>((x * 7 + y * 11) % 256), p[3] = 255;
        }
    return px;
}

TEST_F(Compositor, NeutralCropPipelineReproducesTheSourceExactly) {
    const std::vector<uint8_t> src = gradient(kW, kH);
    void* tex = texture(kW, kH, src);
    for (const char* shader : {"rgba", "rgba_crop"}) {
        void* i = add(item(kW, kH, tex, shader));
        const auto block = neutralBlock(kW, kH);
        setBlock(i, block);
        const Picture p = draw(scene, kW, kH);
        ASSERT_EQ(p.pixels.size(), src.size());
        size_t differing = 0;
        for (size_t k = 0; k < src.size(); ++k) differing += p.pixels[k] != src[k];
        EXPECT_EQ(differing, 0u) << shader;
        gsSceneRemoveItem(scene, i);
    }
    destroyGsTexture(tex);
}

TEST_F(Compositor, BgraCropSwapsRedAndBlue) {
    void* tex = solidTexture({10, 20, 200, 255});
    void* i = add(item(kW, kH, tex, "bgra_crop"));
    destroyGsTexture(tex);
    const auto block = neutralBlock(2, 2);
    setBlock(i, block);
    EXPECT_TRUE(near(pixel(draw(scene, kW, kH), 0, 0), {200, 20, 10, 255}));
}

// Four quadrants: red, green / blue, white.
std::vector<uint8_t> quadrants() {
    std::vector<uint8_t> px(4 * 4 * 4);
    const Rgba colours[4] = {kRed, kGreen, kBlue, {255, 255, 255, 255}};
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
            const Rgba c = colours[(y / 2) * 2 + x / 2];
            uint8_t* p = &px[(y * 4 + x) * 4];
            p[0] = static_cast<uint8_t>(c.r), p[1] = static_cast<uint8_t>(c.g), p[2] = static_cast<uint8_t>(c.b);
            p[3] = 255;
        }
    return px;
}

TEST_F(Compositor, CropShowsOnlyTheCropRectangle) {
    void* tex = texture(4, 4, quadrants());
    void* i = add(item(40, 40, tex, "rgba_crop"));
    destroyGsTexture(tex);
    void* cb = createGsConstantBuffer(64);
    gsItemSetConstantBuffer(i, cb);
    struct Case {
        float left, top;
        Rgba expected;
    } cases[] = {{0, 0, kRed}, {2, 0, kGreen}, {0, 2, kBlue}, {2, 2, {255, 255, 255, 255}}};
    for (const Case& c : cases) {
        auto block = neutralBlock(4, 4);
        block[2] = c.left, block[3] = c.top, block[4] = 2, block[5] = 2;
        gsConstantBufferUpdate(cb, block.data(), 56);
        gsItemSetCropSize(i, 2, 2);
        const Picture p = draw(scene, kW, kH);
        for (auto [x, y] : {std::pair{-19.f, -19.f}, {19.f, 19.f}, {0.f, 0.f}, {-19.f, 19.f}})
            EXPECT_TRUE(near(pixel(p, x, y), c.expected, 3)) << c.left << "," << c.top << " at " << x << "," << y;
    }
    destroyGsConstantBuffer(cb);
}

TEST_F(Compositor, SourceRotationTurnsThePicture) {
    // Stored 4 x 2: left half red, right half green; shown turned a quarter clockwise as 2 x 4.
    std::vector<uint8_t> px = solid(4, 2, kRed);
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 2; x < 4; ++x) px[(y * 4 + x) * 4] = 0, px[(y * 4 + x) * 4 + 1] = 255;
    void* tex = texture(4, 2, px);
    void* i = add(item(20, 40, tex, "rgba_crop"));
    destroyGsTexture(tex);
    std::array<float, 14> block = neutralBlock(2, 4);
    block[13] = static_cast<float>(M_PI / 2);
    setBlock(i, block);
    const Picture p = draw(scene, kW, kH);
    EXPECT_TRUE(near(pixel(p, 0, -15), kRed, 3));
    EXPECT_TRUE(near(pixel(p, 0, 15), kGreen, 3));
}

Rgba drawAdjusted(void* scene, void* cb, int offset, float value, Rgba source) {
    std::array<float, 14> block = neutralBlock(2, 2);
    block[static_cast<size_t>(offset / 4)] = value;
    gsConstantBufferUpdate(cb, block.data(), 56);
    const Picture p = draw(scene, kW, kH);
    (void)source;
    return p.at(kW / 2, kH / 2);
}

TEST_F(Compositor, EachAdjustmentChangesThePictureAsNamed) {
    const Rgba source{150, 100, 60, 255};
    void* tex = solidTexture(source);
    void* i = add(item(kW, kH, tex, "rgba_crop"));
    destroyGsTexture(tex);
    void* cb = createGsConstantBuffer(64);
    gsItemSetConstantBuffer(i, cb);
    EXPECT_TRUE(near(drawAdjusted(scene, cb, 28, 0, source), source, 0));
    auto sum = [](Rgba c) { return c.r + c.g + c.b; };
    auto spread = [](Rgba c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); };
    struct Case {
        const char* name;
        int offset;
        float value;
        std::function<bool(Rgba)> holds;
    } cases[] = {
        {"contrast up spreads the channels", 28, 1.0f, [&](Rgba c) { return spread(c) > spread(source) + 40; }},
        {"contrast down flattens them", 28, -0.8f, [&](Rgba c) { return spread(c) < spread(source) - 40; }},
        {"brightness up", 32, 0.5f, [&](Rgba c) { return sum(c) > sum(source) + 150; }},
        {"brightness down", 32, -0.5f, [&](Rgba c) { return sum(c) < sum(source) - 150; }},
        {"highlight lifts bright parts", 36, 1.0f, [&](Rgba c) { return sum(c) > sum(source) + 20; }},
        {"hue turns the colour", 40, 0.5f, [&](Rgba c) { return c.r < source.r - 40 || c.b > source.b + 40; }},
        {"temperature warms", 44, 1.0f, [&](Rgba c) { return c.r > source.r + 20 && c.b < source.b - 20; }},
        {"temperature cools", 44, -1.0f, [&](Rgba c) { return c.r < source.r - 20 && c.b > source.b + 20; }},
        {"saturation down greys", 48, -1.0f, [&](Rgba c) { return spread(c) <= 2; }},
        {"saturation up", 48, 1.0f, [&](Rgba c) { return spread(c) > spread(source) + 40; }},
    };
    for (const Case& c : cases) {
        const Rgba got = drawAdjusted(scene, cb, c.offset, c.value, source);
        EXPECT_TRUE(c.holds(got)) << c.name << ": (" << got.r << ", " << got.g << ", " << got.b << ")";
    }
    destroyGsConstantBuffer(cb);
}

TEST_F(Compositor, OpacityBlendsOverWhatIsBelow) {
    void* whiteTex = solidTexture({255, 255, 255, 255});
    void* redTex = solidTexture(kRed);
    void* below = add(item(kW, kH, whiteTex));
    void* over = add(item(kW, kH, redTex, "rgba_crop"));
    gsItemSetZValue(below, 0);
    gsItemSetZValue(over, 1);
    destroyGsTexture(whiteTex);
    destroyGsTexture(redTex);
    void* cb = createGsConstantBuffer(64);
    gsItemSetConstantBuffer(over, cb);
    struct Case {
        float transparency;
        Rgba expected;
    } cases[] = {{0.0f, kRed}, {0.5f, {255, 128, 128, 255}}, {1.0f, {255, 255, 255, 255}}};
    for (const Case& c : cases) {
        std::array<float, 14> block = neutralBlock(2, 2);
        block[6] = c.transparency;
        gsConstantBufferUpdate(cb, block.data(), 56);
        EXPECT_TRUE(near(pixel(draw(scene, kW, kH), 0, 0), c.expected, 3)) << c.transparency;
    }
    destroyGsConstantBuffer(cb);
}

TEST_F(Compositor, PlanarYuvWhiteAndBlack) {
    void* i = addPlanar();
    struct Case {
        uint8_t y, u, v;
        Rgba expected;
    } cases[] = {{235, 128, 128, {255, 255, 255, 255}},
                 {16, 128, 128, kBlack},
                 {126, 128, 128, {128, 128, 128, 255}},
                 {63, 102, 240, kRed}};
    for (const Case& c : cases) {
        setFlatPlanes(i, c.y, c.u, c.v);
        EXPECT_TRUE(near(pixel(draw(scene, kW, kH), 3, 3), c.expected, 3)) << int(c.y);
    }
}

// A planar picture has no alpha of its own: over white, only its transparency lets the white
// through, and any one adjustment changes it as it changes an RGBA picture.
TEST_F(Compositor, PlanarYuvOpacityAndAdjustments) {
    void* whiteTex = solidTexture({255, 255, 255, 255});
    void* below = add(item(kW, kH, whiteTex));
    destroyGsTexture(whiteTex);
    void* over = add(item(kW, kH, nullptr, "i420_bt709"));
    gsItemSetZValue(below, 0);
    gsItemSetZValue(over, 1);
    setFlatPlanes(over, 63, 102, 240); // red
    void* cb = createGsConstantBuffer(64);
    gsItemSetConstantBuffer(over, cb);
    struct Case {
        int slot;
        float value;
        Rgba expected;
    } cases[] = {{6, 0.0f, kRed},
                 {6, 0.5f, {255, 128, 128, 255}},
                 {6, 1.0f, {255, 255, 255, 255}},
                 {12, -1.0f, {54, 54, 54, 255}},     // saturation down: the red's luma
                 {8, 0.5f, {255, 64, 64, 255}},      // brightness up
                 {6, -0.5f, kRed}};                  // below zero is as opaque as zero
    for (const Case& c : cases) {
        std::array<float, 14> block = neutralBlock(16, 8);
        block[static_cast<size_t>(c.slot)] = c.value;
        gsConstantBufferUpdate(cb, block.data(), 56);
        EXPECT_TRUE(near(pixel(draw(scene, kW, kH), 3, 3), c.expected, 3)) << c.slot << " = " << c.value;
    }
    destroyGsConstantBuffer(cb);
}

TEST_F(Compositor, ChromaPlanesAlreadyDrawnAloneStillGiveTheirColour) {
    // The planar shader reads the two chroma planes as one texture made from their bytes; a plane
    // that another program has already uploaded (and whose CPU copy is gone) is read back for it.
    gsDeviceAddShader("second_plane", readAsset("assets/hlsl/tex.v.hlsl").c_str(),
                      "#version 330 core\nin vec2 vUV;\nout vec4 fragColor;\nuniform sampler2D tex1;\n"
                      "void main() { float v = texture(tex1, vUV).r; fragColor = vec4(v, v, v, 1.0); }\n");
    void* i = add(item(kW, kH, nullptr, "second_plane"));
    const auto block = neutralBlock(16, 8);
    setBlock(i, block);
    setFlatPlanes(i, 63, 102, 240);
    EXPECT_TRUE(near(pixel(draw(scene, kW, kH), 3, 3), {102, 102, 102, 255}, 2));
    gsItemSetShader(i, "i420_bt709");
    EXPECT_TRUE(near(pixel(draw(scene, kW, kH), 3, 3), kRed, 3));
}

// The engine draws items that need less of a picture program with builds that leave those parts
// out (a whole upright picture sampled directly; planar planes converted on the processor). Each
// build must give the pixels of the full program, registered again here under another name with
// the build's macro renamed so that the engine cannot choose it. Converted planes shown at another
// size are filtered after the conversion instead of before, which only leaves smooth colours that
// nowhere clip unchanged.
TEST_F(Compositor, ReducedBuildsGiveTheFullProgramsPixels) {
    registerWithout("assets/hlsl/i420_bt709.p.hlsl", "i420_full", {"QUELM_CONVERTED_PLANES", "QUELM_WHOLE_PICTURE"});
    registerWithout("assets/hlsl/rgba_crop.p.hlsl", "rgba_full", {"QUELM_WHOLE_PICTURE"});

    std::vector<uint8_t> ramp(kW * kH * 4);
    for (uint32_t i = 0; i < kW * kH; ++i) {
        ramp[4 * i] = static_cast<uint8_t>(i * 5), ramp[4 * i + 1] = static_cast<uint8_t>(i / 7);
        ramp[4 * i + 2] = static_cast<uint8_t>(255 - i % 256), ramp[4 * i + 3] = static_cast<uint8_t>(128 + i % 128);
    }
    void* rampTex = texture(kW, kH, ramp);

    struct Case {
        const char* shader;
        const char* full;
        bool planarPicture, sharp;
        float width, height; // item size; the picture is kW x kH
        float transparency;
        int tolerance;
        bool adjusted = false; // all six colour adjustments away from neutral
        std::array<float, 4> crop{0, 0, kW, kH}; // left, top, width, height in picture pixels
    } cases[] = {
        {"i420_bt709", "i420_full", true, true, kW, kH, 0.0f, 2}, // converted, at its own size
        {"i420_bt709", "i420_full", true, true, kW, kH, 0.4f, 2}, // and through opacity
        {"i420_bt709", "i420_full", true, false, kW * 0.5f, kH * 0.5f, 0.0f, 4},
        {"i420_bt709", "i420_full", true, false, kW * 1.7f, kH * 1.3f, 0.0f, 4},
        {"i420_bt709", "i420_full", true, true, kW, kH, 0.0f, 2, true}, // adjusted on the processor
        {"i420_bt709", "i420_full", true, false, kW * 0.6f, kH * 1.2f, 0.2f, 4, true},
        {"i420_bt709", "i420_full", true, true, 40, 30, 0.0f, 2, true, {7, 5, 40, 30}}, // only the crop converted
        {"i420_bt709", "i420_full", true, false, 52, 26, 0.0f, 4, true, {7, 5, 40, 30}},
        {"i420_bt709", "i420_full", true, false, 40, 30, 0.0f, 4, false, {6.5f, 5.25f, 40, 30}}, // between pixels
        {"rgba_crop", "rgba_full", false, false, kW, kH, 0.0f, 1},
        {"rgba_crop", "rgba_full", false, false, kW * 1.5f, kH * 0.75f, 0.3f, 1},
    };
    void* whiteTex = solidTexture({255, 255, 255, 255});
    void* below = add(item(kW, kH, whiteTex));
    destroyGsTexture(whiteTex);
    gsItemSetZValue(below, 0);
    for (const Case& c : cases) {
        void* i = add(item(c.width, c.height, nullptr, c.shader));
        gsItemSetZValue(i, 1);
        std::vector<void*> planes;
        if (c.planarPicture) {
            planes = planarPlanes(kW, kH, c.sharp);
            setTextures(i, planes[0], planes[1], planes[2]);
            for (void* t : planes) destroyGsTexture(t);
        } else {
            setTextures(i, rampTex);
        }
        auto block = neutralBlock(kW, kH);
        block[6] = c.transparency;
        std::copy(c.crop.begin(), c.crop.end(), block.begin() + 2);
        if (c.adjusted) adjustAll(block);
        setBlock(i, block);
        const Picture reduced = draw(scene, kW, kH);
        gsItemSetShader(i, c.full);
        const Picture full = draw(scene, kW, kH);
        ASSERT_FALSE(reduced.empty());
        EXPECT_LE(worstDifference(reduced, full), c.tolerance) << c.shader << " " << c.width << " x " << c.height << (c.adjusted ? " adjusted" : "") << " crop " << c.crop[0] << ", " << c.crop[1];
        gsItemSetVisible(i, false);
    }
    destroyGsTexture(rampTex);
}

// An opaque planar picture that fills its target upright at one picture pixel per target pixel
// is copied into the target instead of being drawn. Scenes, filters, and the same picture shown
// at another size before or after the copy must all look as the full program draws them.
TEST_F(Compositor, AFillingPlanarPictureLooksAsDrawn) {
    registerWithout("assets/hlsl/i420_bt709.p.hlsl", "i420_full", {"QUELM_CONVERTED_PLANES", "QUELM_WHOLE_PICTURE"});
    void* bottom = add(item(kW, kH, nullptr, "i420_bt709"));
    const std::vector<void*> planes = planarPlanes(kW, kH, true);
    setTextures(bottom, planes[0], planes[1], planes[2]);
    std::vector<uint8_t> ramp(20 * 12 * 4);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i * 37 % 256);
    void* rampTex = texture(20, 12, ramp);
    void* over = add(item(20, 12, rampTex, "rgba", 5, -7)); // translucent, partly over the picture's edge rows
    destroyGsTexture(rampTex);
    gsItemSetZValue(over, 1);
    auto [filter, shown] = addFilterShowing(bottom, 2);

    auto setPlanes = [&] {
        // New planes each time, so that nothing is left from before.
        const std::vector<void*> fresh = planarPlanes(kW, kH, true);
        setTextures(bottom, fresh[0], fresh[1], fresh[2]);
        for (void* t : fresh) destroyGsTexture(t);
    };
    struct Case {
        const char* what;
        bool adjusted, overlay, throughFilter, prepared = false;
    } cases[] = {
        {"alone", false, false, false},
        {"adjusted", true, false, false},
        {"under an item", false, true, false},
        {"in a filter", true, false, true},
        {"in a filter, prepared before the pass", false, false, true, true},
    };
    for (const Case& c : cases) {
        auto block = neutralBlock(kW, kH);
        if (c.adjusted) adjustAll(block);
        setBlock(bottom, block);
        gsItemSetVisible(over, c.overlay);
        gsItemSetVisible(shown, c.throughFilter);
        if (c.throughFilter) gsFilterAttach(filter);
        setPlanes();
        gsItemSetShader(bottom, "i420_bt709");
        if (c.prepared) gsDevicePrepareRender();
        const Picture copied = draw(scene, kW, kH);
        gsItemSetShader(bottom, "i420_full");
        const Picture drawn = draw(scene, kW, kH);
        ASSERT_FALSE(copied.empty()) << c.what;
        EXPECT_LE(worstDifference(copied, drawn), 2) << c.what;
        if (c.throughFilter) gsFilterDetach(filter);
    }

    // The picture copied at its own size still shows at another size, as a fresh one does; and one
    // already shown at another size still fills its target afterwards.
    gsItemSetVisible(over, false);
    gsItemSetVisible(shown, false);
    gsItemSetShader(bottom, "i420_bt709");
    setPlanes();
    EXPECT_FALSE(draw(scene, kW, kH).empty());
    const Picture afterCopy = draw(scene, 2 * kW, 2 * kH);
    setPlanes();
    const Picture fresh = draw(scene, 2 * kW, 2 * kH);
    ASSERT_FALSE(fresh.empty());
    EXPECT_EQ(worstDifference(afterCopy, fresh), 0);
    const Picture fillingAfter = draw(scene, kW, kH);
    gsItemSetShader(bottom, "i420_full");
    EXPECT_LE(worstDifference(fillingAfter, draw(scene, kW, kH)), 2);

    // A picture tall enough to be converted in bands, of a height the bands do not divide evenly.
    constexpr uint32_t kTall = 134;
    void* tall = createGsScene(kW, kTall);
    void* picture = item(kW, kTall, nullptr, "i420_bt709");
    gsSceneAddItem(tall, picture);
    const auto tallBlock = neutralBlock(kW, kTall);
    setBlock(picture, tallBlock);
    const std::vector<void*> tallPlanes = planarPlanes(kW, kTall, true);
    setTextures(picture, tallPlanes[0], tallPlanes[1], tallPlanes[2]);
    for (void* t : tallPlanes) destroyGsTexture(t);
    const Picture inBands = draw(tall, kW, kTall);
    gsItemSetShader(picture, "i420_full");
    EXPECT_LE(worstDifference(inBands, draw(tall, kW, kTall)), 2);
    destroyGsItem(picture);
    destroyGsScene(tall);

    for (void* t : planes) destroyGsTexture(t);
    destroyGsFilter(filter);
}

// A picture that fills its target at another size is stretched over it on the processor. It must
// give the pixels the rasterizer draws for the same item where the item fills no target (in a view
// with a margin): larger and smaller, cropped, adjusted, and in a filter.
TEST_F(Compositor, AFillingPictureOfAnotherSizeLooksAsDrawn) {
    void* picture = add(item(kW, kH, nullptr, "i420_bt709"));
    auto cropped = [](float w, float h, float x, float y, float cw, float ch) {
        auto block = neutralBlock(w, h);
        block[2] = x, block[3] = y, block[4] = cw, block[5] = ch;
        return block;
    };
    auto adjusted = neutralBlock(32, 24);
    adjustAll(adjusted);
    struct Case {
        const char* what;
        uint32_t w, h;
        std::array<float, 14> block;
    } cases[] = {
        {"a crop shown larger", kW, kH, cropped(kW, kH, 8, 6, 40, 30)},
        {"a crop of another shape", kW, kH, cropped(kW, kH, 2, 4, 50, 38)},
        {"a larger picture shown whole", 2 * kW, 2 * kH, neutralBlock(2 * kW, 2 * kH)},
        {"a wider picture shown whole", 100, 40, neutralBlock(100, 40)},
        {"a smaller picture, adjusted", 32, 24, adjusted},
    };
    for (const Case& c : cases) {
        setBlock(picture, c.block);
        const std::vector<void*> planes = planarPlanes(c.w, c.h, true);
        setTextures(picture, planes[0], planes[1], planes[2]);
        for (void* t : planes) destroyGsTexture(t);
        const Picture stretched = draw(scene, kW, kH);
        const Picture drawn = drawInMargin(scene, kW, kH, 4);
        ASSERT_FALSE(stretched.empty()) << c.what;
        EXPECT_LE(worstDifference(stretched, drawn), 1) << c.what;
    }

    // Through a filter whose output another item shows over the canvas.
    auto [filter, shown] = addFilterShowing(picture, 1);
    gsFilterAttach(filter);
    setBlock(picture, cropped(kW, kH, 8, 6, 40, 30));
    const std::vector<void*> planes = planarPlanes(kW, kH, true, 3);
    setTextures(picture, planes[0], planes[1], planes[2]);
    for (void* t : planes) destroyGsTexture(t);
    const Picture throughFilter = drawInMargin(scene, kW, kH, 4);
    gsItemSetVisible(shown, false);
    EXPECT_LE(worstDifference(throughFilter, drawInMargin(scene, kW, kH, 4)), 1);
    gsFilterDetach(filter);
    destroyGsFilter(filter);
}

// A filter's output shows the converted picture of an item that fills it upright instead of the
// item drawn into it. Whatever the item does, the output must show what the item drawn looks like,
// and a detached filter keeps showing its last run.
TEST_F(Compositor, AFilterOutputFollowsItsItemBetweenShownAndDrawnPictures) {
    void* picture = add(item(kW, kH, nullptr, "i420_bt709"));
    auto [filter, shown] = addFilterShowing(picture, 1);
    gsFilterAttach(filter);
    auto cropped = neutralBlock(kW, kH);
    cropped[2] = 8, cropped[3] = 6, cropped[4] = 40, cropped[5] = 30;
    auto givePlanes = [&](uint32_t shift) {
        const std::vector<void*> planes = planarPlanes(kW, kH, true, shift);
        setTextures(picture, planes[0], planes[1], planes[2]);
        for (void* t : planes) destroyGsTexture(t);
    };
    // The filter's output alone over the canvas, and the item itself drawn where it fills no
    // target.
    auto output = [&] {
        gsItemDisableDraw(picture);
        gsItemSetVisible(shown, true);
        return draw(scene, kW, kH);
    };
    auto drawn = [&] {
        gsItemEnableDraw(picture);
        gsItemSetVisible(shown, false);
        return drawInMargin(scene, kW, kH, 4);
    };
    setBlock(picture, cropped);
    givePlanes(0);
    const struct {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"shown", [] {}},
        {"turned, so drawn", [&] { gsItemSetRotation(picture, 0.2f); }},
        {"upright again", [&] { gsItemSetRotation(picture, 0); }},
        {"new planes", [&] { givePlanes(1); }},
        {"whole picture", [&] { setBlock(picture, neutralBlock(kW, kH)); }},
        {"translucent, so drawn", [&] {
             auto faded = neutralBlock(kW, kH);
             faded[6] = 0.4f;
             setBlock(picture, faded);
         }},
    };
    for (const auto& step : steps) {
        step.change();
        const Picture out = output();
        ASSERT_FALSE(out.empty()) << step.what;
        EXPECT_LE(worstDifference(out, drawn()), 1) << step.what;
    }

    setBlock(picture, cropped);
    const Picture last = output();
    gsFilterDetach(filter);
    givePlanes(2);
    setBlock(picture, neutralBlock(kW, kH));
    EXPECT_EQ(worstDifference(output(), last), 0) << "detached";
    gsFilterAttach(filter);
    EXPECT_LE(worstDifference(output(), drawn()), 1) << "attached again";
    gsFilterSetGsItem(filter, nullptr);
    EXPECT_TRUE(near(pixel(output(), 0, 0), kBlack, 0)) << "no item";
    gsFilterDetach(filter);
    destroyGsFilter(filter);
}

// Plain pictures (no adjustments, the whole picture upright) are what software rasterizers draw
// through their fast path for large rectangles, from the second pass on; their colours must be
// those of every other path. A target much larger than the other tests' shows it.
TEST(PlainPictures, KeepTheirColoursOnLargeTargetsPassAfterPass) {
    setUpDevice();
    constexpr uint32_t kLW = 640, kLH = 360;
    void* scene = createGsScene(kLW, kLH);
    // Red pictures a little narrower than the canvas, so that they are drawn rather than copied.
    void* planar = item(kLW - 2, kLH, nullptr, "i420_bt709");
    std::vector<uint8_t> red(kLW * kLH * 4), redBlueFirst(red.size());
    for (uint32_t i = 0; i < kLW * kLH; ++i) {
        red[4 * i] = redBlueFirst[4 * i + 2] = 255;
        red[4 * i + 3] = redBlueFirst[4 * i + 3] = 255;
    }
    void* redTex = texture(kLW, kLH, red);
    void* redBlueFirstTex = texture(kLW, kLH, redBlueFirst);
    void* picture = item(kLW - 2, kLH, redTex, "rgba_crop");
    void* blueFirst = item(kLW - 2, kLH, redBlueFirstTex, "bgra_crop");
    destroyGsTexture(redTex);
    destroyGsTexture(redBlueFirstTex);
    struct Case {
        void* item;
        const char* what;
    } cases[] = {{planar, "planar"}, {picture, "red first"}, {blueFirst, "blue first"}};
    for (const Case& c : cases) gsSceneAddItem(scene, c.item);
    for (const Case& c : cases) {
        for (float transparency : {0.0f, 0.4f}) {
            for (const Case& other : cases) gsItemSetVisible(other.item, other.item == c.item);
            auto block = neutralBlock(kLW, kLH);
            block[6] = transparency;
            setBlock(c.item, block);
            const int r = static_cast<int>(std::lround(255 * (1 - transparency)));
            for (int pass = 0; pass < 3; ++pass) {
                if (c.item == planar) { // new red planes each pass, of the picture's size
                    std::vector<uint8_t> y(kLW * kLH, 63), u(kLW * kLH / 4, 102), v(kLW * kLH / 4, 240);
                    void* ty = createGsTexture(y.data(), kLW, QUELM_FORMAT_R8, kLW, kLH);
                    void* tu = createGsTexture(u.data(), kLW / 2, QUELM_FORMAT_R8, kLW / 2, kLH / 2);
                    void* tv = createGsTexture(v.data(), kLW / 2, QUELM_FORMAT_R8, kLW / 2, kLH / 2);
                    setTextures(planar, ty, tu, tv);
                    for (void* t : {ty, tu, tv}) destroyGsTexture(t);
                }
                const Picture p = draw(scene, kLW, kLH);
                ASSERT_FALSE(p.empty());
                int wrong = 0;
                for (uint32_t y = 0; y < kLH; y += 5)
                    for (uint32_t x = 4; x < kLW - 4; x += 5) wrong += !near(p.at(x, y), {r, 0, 0, 255}, 3);
                EXPECT_EQ(wrong, 0) << c.what << ", transparency " << transparency << ", pass " << pass;
            }
        }
    }
    for (const Case& c : cases) destroyGsItem(c.item);
    destroyGsScene(scene);
}

// A text drawn again at another size gives a texture of another size than the picture its block
// describes: the whole texture is stretched over the picture, not cut to it.
TEST_F(Compositor, ATextureOfAnotherSizeIsStretchedOverItsPicture) {
    // Four upright stripes, red, green, blue, white, of 5 x 10 texels each.
    constexpr uint32_t kTexW = 20, kTexH = 10;
    std::vector<uint8_t> stripes(kTexW * kTexH * 4);
    const Rgba colours[4] = {kRed, kGreen, kBlue, {255, 255, 255, 255}};
    for (uint32_t y = 0; y < kTexH; ++y)
        for (uint32_t x = 0; x < kTexW; ++x) {
            const Rgba& c = colours[x / 5];
            uint8_t* p = &stripes[(y * kTexW + x) * 4];
            p[0] = static_cast<uint8_t>(c.r), p[1] = static_cast<uint8_t>(c.g), p[2] = static_cast<uint8_t>(c.b), p[3] = 255;
        }
    void* tex = texture(kTexW, kTexH, stripes);
    void* i = add(item(40, 20, tex, "rgba_crop"));
    destroyGsTexture(tex);
    struct Case {
        float originW, originH, rotation;
    } cases[] = {{10, 5, 0}, {30, 15, 0}, {20, 10, 0}, {5, 10, static_cast<float>(M_PI / 2)}};
    for (const Case& c : cases) {
        auto block = neutralBlock(c.originW, c.originH);
        block[13] = c.rotation;
        setBlock(i, block);
        const Picture p = draw(scene, kW, kH);
        if (c.rotation == 0) {
            // Each stripe covers a quarter of the 40-pixel item.
            for (int s = 0; s < 4; ++s)
                EXPECT_TRUE(near(pixel(p, -20 + 10 * s + 5, 0), colours[s])) << c.originW << " x " << c.originH << ", stripe " << s;
        } else {
            // Turned a quarter: the stripes run across the item, all four of them.
            int found = 0;
            for (int s = 0; s < 4; ++s)
                for (float y = -9.5f; y < 10; y += 1) found |= near(pixel(p, 0, y), colours[s]) ? 1 << s : 0;
            EXPECT_NE(found & 1, 0);
            EXPECT_NE(found & 8, 0);
        }
    }
}

// Planar pictures are converted ahead on worker threads as soon as an item gets them; a pass
// must always show the planes the item has now, never an earlier conversion.
TEST_F(Compositor, EachNewPlanarPictureShowsAtOnce) {
    void* i = addPlanar();
    for (int round = 0; round < 12; ++round) {
        const bool red = round % 2 == 0;
        setFlatPlanes(i, red ? 63 : 32, red ? 102 : 240, red ? 240 : 118); // red or blue
        EXPECT_TRUE(near(pixel(draw(scene, kW, kH), 3, 3), red ? kRed : kBlue, 3)) << round;
    }
}

// Planes the processor conversion does not take (odd sizes, chroma not half the luma) draw with the
// program as before.
TEST_F(Compositor, PlanarPicturesOfOtherShapesStillDraw) {
    struct Case {
        uint32_t w, h, cw, ch;
    } cases[] = {{15, 9, 8, 5}, {16, 8, 16, 8}};
    for (const Case& c : cases) {
        void* i = addPlanar(static_cast<float>(c.w), static_cast<float>(c.h));
        std::vector<uint8_t> y(c.w * c.h, 63), u(c.cw * c.ch, 102), v(c.cw * c.ch, 240);
        void* ty = createGsTexture(y.data(), c.w, QUELM_FORMAT_R8, c.w, c.h);
        void* tu = createGsTexture(u.data(), c.cw, QUELM_FORMAT_R8, c.cw, c.ch);
        void* tv = createGsTexture(v.data(), c.cw, QUELM_FORMAT_R8, c.cw, c.ch);
        setTextures(i, ty, tu, tv);
        for (void* t : {ty, tu, tv}) destroyGsTexture(t);
        EXPECT_TRUE(near(pixel(draw(scene, kW, kH), 3, 3), kRed, 3)) << c.w << " x " << c.h;
        gsItemSetVisible(i, false);
    }
}

TEST_F(Compositor, ShaderThatFailsToCompileIsReportedByName) {
    gsDeviceAddShader("broken_shader", readAsset("assets/hlsl/tex.v.hlsl").c_str(),
                      "#version 330 core\nvoid main() { this is not glsl }\n");
    void* tex = solidTexture(kRed);
    add(item(kW, kH, tex, "broken_shader"));
    destroyGsTexture(tex);
    ::testing::internal::CaptureStderr();
    const Picture p = draw(scene, kW, kH);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("broken_shader"), std::string::npos) << log;
    EXPECT_TRUE(near(pixel(p, 0, 0), kBlack));
}

TEST_F(Compositor, TexturesAreRefusedWithoutEnoughBytes) {
    std::vector<uint8_t> px(4 * 4 * 4, 255);
    struct Case {
        uint64_t bytes;
        uint32_t stride, w, h;
        bool accepted;
    } cases[] = {
        {64, 16, 4, 4, true},  {63, 16, 4, 4, false}, {64, 12, 4, 4, false}, // stride below a row
        {64, 32, 4, 2, true},  {64, 32, 4, 3, false}, {0, 16, 0, 4, false},
    };
    for (const Case& c : cases) {
        void* t = createGsTextureFromBuffer(px.data(), c.bytes, c.stride, 0, c.w, c.h);
        EXPECT_EQ(t != nullptr, c.accepted) << c.bytes << " bytes, stride " << c.stride << ", " << c.w << "x" << c.h;
        destroyGsTexture(t);
    }
    EXPECT_EQ(createGsTexture(nullptr, 16, 0, 4, 4), nullptr);
    EXPECT_EQ(createGsTexture(px.data(), 15, 0, 4, 4), nullptr);
    EXPECT_EQ(createGsTexture(px.data(), 16, 7, 4, 4), nullptr); // unknown format
    const std::vector<uint8_t> wide(20000 * 4, 255);
    EXPECT_EQ(createGsTextureFromBuffer(wide.data(), wide.size(), 20000 * 4, 0, 20000, 1), nullptr); // too wide for GL
}

TEST_F(Compositor, PropertiesChangeFromAnotherThreadWhileDrawing) {
    void* redTex = solidTexture(kRed);
    void* i = add(item(10, 10, redTex));
    destroyGsTexture(redTex);
    std::atomic<bool> stop{false};
    std::thread ui([&] {
        int n = 0;
        while (!stop) {
            gsItemSetPos(i, static_cast<float>(n % 20), 0);
            gsItemSetRotation(i, static_cast<float>(n) * 0.1f);
            void* t = solidTexture(n % 2 ? kGreen : kRed);
            setTextures(i, t);
            destroyGsTexture(t);
            gsItemSetShader(i, n % 3 ? "rgba" : "rgba_crop");
            ++n;
        }
    });
    for (int k = 0; k < 40; ++k) draw(scene, kW, kH);
    stop = true;
    ui.join();
    gsItemSetPos(i, 0, 0);
    gsItemSetRotation(i, 0);
    gsItemSetShader(i, "rgba");
    void* blue = solidTexture(kBlue);
    setTextures(i, blue);
    destroyGsTexture(blue);
    EXPECT_TRUE(near(pixel(draw(scene, kW, kH), 0, 0), kBlue));
}

} // namespace
