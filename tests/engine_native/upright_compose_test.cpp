// The processor compositor's loops for upright layers (columns and rows of texels found once,
// picture rows filtered across once, eight columns at a time) against its general loops, which
// find every pixel's texels on their own: the same layer nudged off upright by a turn far below a
// float's precision takes the general loops and must give the same bytes. And the planar
// conversion of a part of a frame against the same pixels of the whole.
#include "quelm_engine/cpu_compositor.h"
#include "quelm_engine/planar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using quelm::ComposedLayer;
using quelm::LayerProgram;
using quelm::SourcePicture;

constexpr uint32_t kW = 160, kH = 90;

// Repeatable pixels with every byte value; `opaque` sets alpha 255.
std::vector<uint32_t> noise(size_t n, uint32_t seed, bool opaque) {
    std::vector<uint32_t> v(n);
    uint32_t s = seed * 2654435761u + 1;
    for (auto& p : v) {
        s = s * 1664525u + 1013904223u;
        p = opaque ? (s >> 8) | 0xff000000u : s;
    }
    return v;
}

struct Picture {
    std::vector<uint32_t> pixels;
    SourcePicture source;
    Picture(uint32_t w, uint32_t h, uint32_t seed, bool opaque, bool redFirst = false)
        : pixels(noise(static_cast<size_t>(w) * h, seed, opaque)) {
        source = {reinterpret_cast<const uint8_t*>(pixels.data()), w, h, redFirst};
    }
};

// A layer whose quad spans target pixels [left, left + width) x [top, top + height).
ComposedLayer placed(float left, float top, float width, float height) {
    ComposedLayer l;
    l.ux = 1.0f / width, l.u0 = -left / width;
    l.vy = 1.0f / height, l.v0 = -top / height;
    return l;
}

struct Case {
    std::string name;
    ComposedLayer layer;
};

std::vector<uint32_t> composed(const ComposedLayer& l, int x, int y, uint32_t w, uint32_t h) {
    std::vector<uint32_t> target = noise(static_cast<size_t>(kW) * kH, 99, false);
    uint32_t* box = target.data() + static_cast<size_t>(y) * kW + static_cast<size_t>(x);
    quelm::composeLayers(&l, 1, reinterpret_cast<uint8_t*>(box), kW * 4, x, y, w, h);
    return target;
}

TEST(UprightLayers, GiveTheGeneralLoopsPixels) {
    const Picture small(37, 23, 1, false), large(200, 120, 2, true, true), same(64, 48, 3, true),
        wide(300, 40, 4, true), side(90, 60, 5, true);
    const float highlight[6] = {0.3f, 0.1f, 0.4f, 0.15f, 0.3f, -0.35f}, plain[6] = {0.2f, 0.05f, 0, 0, 0, 0.3f};
    const quelm::ColourTone lifted = quelm::colourTone(highlight), toned = quelm::colourTone(plain);
    std::vector<Case> cases;
    {
        ComposedLayer l = placed(10.25f, -3.5f, 97, 51);
        l.left = small.source, l.tone = &lifted, l.opacity = 0.6f;
        cases.push_back({"enlarged, adjusted with highlight, translucent", l});
    }
    {
        ComposedLayer l = placed(30, 20, 61, 40);
        l.left = large.source, l.opaque = true;
        cases.push_back({"shrunk, red first", l});
    }
    {
        ComposedLayer l = placed(17, 9, 64, 48);
        l.left = same.source, l.blend = false, l.tone = &toned;
        cases.push_back({"own size, replacing", l});
    }
    {
        ComposedLayer l = placed(-37.5f, 12.75f, 500, 70);
        l.left = wide.source, l.tone = &toned;
        cases.push_back({"enlarged wide picture, off the left edge", l});
    }
    {
        ComposedLayer l = placed(5, 4, 140, 80);
        l.left = large.source;
        const float crop[4] = {0.1f, 0.2f, 0.7f, 0.6f}, box[4] = {0.1025f, 0.204f, 0.7975f, 0.796f};
        std::memcpy(l.crop, crop, sizeof crop);
        std::memcpy(l.clampBox, box, sizeof box);
        cases.push_back({"cropped and clamped", l});
    }
    for (float progress : {0.3f, 0.8f})
        for (LayerProgram program : {LayerProgram::cross, LayerProgram::fadeBlack, LayerProgram::fadeWhite}) {
            ComposedLayer l = placed(0, 0, kW, kH);
            l.program = program, l.progress = progress;
            l.left = wide.source, l.right = side.source;
            cases.push_back({"transition " + std::to_string(static_cast<int>(program)) + " at " +
                                 std::to_string(progress),
                             l});
        }
    for (const Case& c : cases) {
        ComposedLayer general = c.layer;
        general.uy = 1e-30f; // far too small to move a quad point, but not upright
        for (const auto& [x, y, w, h] : {std::array<int, 4>{0, 0, kW, kH}, std::array<int, 4>{3, 2, 150, 81}}) {
            const std::vector<uint32_t> fast = composed(c.layer, x, y, static_cast<uint32_t>(w), static_cast<uint32_t>(h));
            const std::vector<uint32_t> slow = composed(general, x, y, static_cast<uint32_t>(w), static_cast<uint32_t>(h));
            size_t differing = 0, first = 0;
            for (size_t i = fast.size(); i-- > 0;)
                if (fast[i] != slow[i]) ++differing, first = i;
            EXPECT_EQ(differing, 0u) << c.name << ", box at " << x << "," << y << ": first at pixel " << first % kW
                                     << "," << first / kW;
        }
    }
}

// A part of a frame, starting at odd and even columns, converts to the same pixels as the whole.
TEST(UprightLayers, APlanarPartIsThoseOfTheWhole) {
    constexpr uint32_t w = 64, h = 40;
    std::vector<uint8_t> planes(w * h * 3 / 2);
    const std::vector<uint32_t> bytes = noise(planes.size(), 7, false);
    for (size_t i = 0; i < planes.size(); ++i) planes[i] = static_cast<uint8_t>(16 + bytes[i] % 220);
    const uint8_t *y = planes.data(), *u = y + w * h, *v = u + w * h / 4;
    const float highlight[6] = {0.3f, 0.1f, 0.4f, 0.15f, 0.3f, -0.35f}, plain[6] = {0.2f, 0.05f, 0, 0, 0, 0.3f};
    const quelm::ColourTone lifted = quelm::colourTone(highlight), toned = quelm::colourTone(plain);
    for (const quelm::ColourTone* tone : {static_cast<const quelm::ColourTone*>(nullptr), &toned, &lifted}) {
        std::vector<uint32_t> whole(w * h);
        quelm::planarToBgra(y, u, v, w, h, {0, 0, w, h}, tone, reinterpret_cast<uint8_t*>(whole.data()));
        for (const quelm::PlaneRect part : {quelm::PlaneRect{5, 3, 37, 21}, quelm::PlaneRect{16, 0, 48, 40},
                                            quelm::PlaneRect{0, 7, 1, 9}, quelm::PlaneRect{63, 39, 1, 1}}) {
            std::vector<uint32_t> pixels(static_cast<size_t>(part.width) * part.height);
            quelm::planarToBgra(y, u, v, w, h, part, tone, reinterpret_cast<uint8_t*>(pixels.data()));
            size_t differing = 0;
            for (uint32_t r = 0; r < part.height; ++r)
                for (uint32_t c = 0; c < part.width; ++c)
                    differing += pixels[r * part.width + c] != whole[(part.y + r) * w + part.x + c];
            EXPECT_EQ(differing, 0u) << "part at " << part.x << "," << part.y << " of " << part.width << "x"
                                     << part.height << (tone ? ", adjusted" : "");
        }
    }
}

} // namespace
