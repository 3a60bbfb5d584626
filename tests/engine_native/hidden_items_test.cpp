// Items hidden under an opaque item that covers the whole view cost nothing: the view's picture
// is the one of the scene without them, and the pass draws none of them. Items it only partly
// covers, and items that show again once the cover goes, are drawn as before.
#include "engine_fixture.h"

#include <functional>

using namespace engine_test;

namespace {

constexpr uint32_t kW = 160, kH = 90;

void setBlock(void* item, const std::array<float, 14>& block) {
    void* cb = constantBuffer(block.data(), 14);
    gsItemSetConstantBuffer(item, cb);
    destroyGsConstantBuffer(cb);
}

void givePlanes(void* item, const std::vector<void*>& planes) {
    setTextures(item, planes[0], planes[1], planes[2]);
    for (void* p : planes) destroyGsTexture(p);
}

// A planar picture of the canvas's own size in an item of w x h at (x, y), turned, adjusted.
void* planarItem(void* scene, float w, float h, float x, float y, float rotation, int32_t z, uint32_t shift) {
    void* i = createGsItem(w, h);
    gsItemSetPos(i, x, y);
    gsItemSetRotation(i, rotation);
    gsItemSetShader(i, "i420_bt709");
    gsItemSetZValue(i, z);
    auto block = neutralBlock(kW, kH);
    block[7] = 0.2f; // contrast: the picture goes through the adjusted conversion
    setBlock(i, block);
    givePlanes(i, planarPlanes(kW, kH, true, shift));
    gsSceneAddItem(scene, i);
    return i;
}

struct Drawn {
    Picture picture;
    uint64_t items = 0; // drawn by the pass
};

Drawn drawCounted(void* scene) {
    const uint64_t before = quelmDiagnosticsDrawnItems();
    Drawn d;
    d.picture = draw(scene, kW, kH);
    d.items = quelmDiagnosticsDrawnItems() - before;
    return d;
}

bool samePixels(const Picture& a, const Picture& b) { return !a.empty() && a.pixels == b.pixels; }

struct Cover {
    const char* name;
    float w, h, x, y, rotation;
    bool coversAll;
};

class HiddenItems : public ::testing::TestWithParam<Cover> {
protected:
    void SetUp() override { setUpDevice(); }
};

TEST_P(HiddenItems, AreNeitherDrawnNorSeenUnderAnOpaqueCover) {
    const Cover& c = GetParam();
    void* scene = createGsScene(kW, kH);
    void* under = planarItem(scene, 160, 90, 0, 0, 0, 0, 3);
    void* red = solidTexture({200, 40, 90, 255});
    void* middle = item(60, 40, red, "rgba", 30, -10);
    gsItemSetZValue(middle, 1);
    gsSceneAddItem(scene, middle);
    void* cover = planarItem(scene, c.w, c.h, c.x, c.y, c.rotation, 2, 11);
    gsSceneSortItem(scene);

    // The cover alone in a scene of its own.
    void* alone = createGsScene(kW, kH);
    void* coverAlone = planarItem(alone, c.w, c.h, c.x, c.y, c.rotation, 2, 11);

    const Drawn all = drawCounted(scene);
    const Drawn only = drawCounted(alone);
    ASSERT_EQ(only.items, 1u);
    if (c.coversAll) {
        EXPECT_TRUE(samePixels(all.picture, only.picture)) << c.name;
        EXPECT_EQ(all.items, 1u) << c.name << ": the hidden items were drawn";
    } else {
        EXPECT_FALSE(samePixels(all.picture, only.picture)) << c.name;
        EXPECT_EQ(all.items, 3u) << c.name << ": items that show were left out";
    }

    // New pictures arrive while the items are hidden, then the cover goes: they show at once,
    // as in a scene that never had the cover.
    givePlanes(under, planarPlanes(kW, kH, true, 7));
    drawCounted(scene);
    gsItemSetVisible(cover, false);
    void* uncovered = createGsScene(kW, kH);
    void* underAgain = planarItem(uncovered, 160, 90, 0, 0, 0, 0, 7);
    void* middleAgain = item(60, 40, red, "rgba", 30, -10);
    gsItemSetZValue(middleAgain, 1);
    gsSceneAddItem(uncovered, middleAgain);
    gsSceneSortItem(uncovered);
    const Drawn shown = drawCounted(scene);
    EXPECT_EQ(shown.items, 2u);
    EXPECT_TRUE(samePixels(shown.picture, drawCounted(uncovered).picture)) << c.name;

    for (void* i : {under, middle, cover, coverAlone, underAgain, middleAgain}) destroyGsItem(i);
    for (void* s : {scene, alone, uncovered}) destroyGsScene(s);
    destroyGsTexture(red);
}

INSTANTIATE_TEST_SUITE_P(Covers, HiddenItems,
                         ::testing::Values(Cover{"turned and larger than the canvas", 200, 120, 2, -1, 0.05f, true},
                                           Cover{"the canvas exactly, upright", 160, 90, 0, 0, 0, true},
                                           Cover{"all but a strip at the left", 150, 90, 5, 0, 0, false},
                                           Cover{"turned, leaving the corners", 160, 90, 0, 0, 0.05f, false}),
                         [](const auto& info) {
                             std::string n;
                             for (const char* p = info.param.name; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

} // namespace
