// Helpers of the engine's native tests: the device with the shader assets registered, RGBA
// pictures, textures, and drawing a scene through a view into a captured picture.
#pragma once

#include "quelm_engine/quelm_engine.h"
#include "quelm_plugin/quelm_texture_frame.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace engine_test {

struct Rgba {
    int r, g, b, a;
};

struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels; // RGBA rows, top first
    Rgba at(uint32_t x, uint32_t y) const {
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    bool empty() const { return pixels.empty(); }
};

// Every channel within tolerance (alpha ignored unless asked).
::testing::AssertionResult near(Rgba actual, Rgba expected, int tolerance = 2, bool alpha = false);

std::string readAsset(const std::string& relative);
// Creates the device and registers the seventeen shaders from the asset files, once per process.
void setUpDevice();

std::vector<uint8_t> solid(uint32_t w, uint32_t h, Rgba c);
void* texture(uint32_t w, uint32_t h, const std::vector<uint8_t>& rgba);
void* solidTexture(Rgba c); // 2 x 2, stride 8
// An item of the given size at (x, y), showing `tex` with `shader` (the item takes its own reference).
void* item(float w, float h, void* tex, const char* shader = "rgba", float x = 0, float y = 0);
void setTextures(void* item, void* t0, void* t1 = nullptr, void* t2 = nullptr, void* t3 = nullptr);
// Gives `item` a flat 16 x 8 planar YUV 4:2:0 picture of the given values.
void setFlatPlanes(void* item, uint8_t y, uint8_t u, uint8_t v);

// The three planes of a w x h 4:2:0 picture: sharp luma and chroma edges, so that any other
// filtering shows, or gentle ramps. Sharp ones of another `shift` differ everywhere.
std::vector<void*> planarPlanes(uint32_t w, uint32_t h, bool sharp, uint32_t shift = 0);
// The same for any size (chroma planes of half the size rounded up): gentle ramps whose colours
// all lie inside the colours' range, so that composing in colour clamps nothing.
std::vector<void*> smoothPlanes(uint32_t w, uint32_t h, uint32_t shift = 0);
// The largest difference between an NV12 frame and the BT.709 limited formulas applied to
// `picture` (of the frame's size), the chroma from the mean of each 2 x 2 block, an odd edge
// pairing with itself.
int worstNv12Difference(const Picture& picture, const uint8_t* y, int32_t yStride, const uint8_t* uv, int32_t uvStride);

// The 56-byte block of a visual item, with neutral values for a picture of w x h.
std::array<float, 14> neutralBlock(float w, float h);
void* constantBuffer(const float* values, uint32_t count);

// Draws `scene` once into a view of w x h (padding 0, black background) and returns the frame the
// plugin function received.
Picture draw(void* scene, uint32_t w, uint32_t h);
// The same in a view with a black margin of `margin` pixels all round, so that the scene fills no
// target; the w x h picture inside the margin.
Picture drawInMargin(void* scene, uint32_t w, uint32_t h, uint32_t margin);
// The scene through a w x h view at `zoom` times its size (larger than the view: cut at its edges).
Picture drawZoomed(void* scene, uint32_t w, uint32_t h, float zoom);

// Collects what the engine hands to the plugin for one view.
struct Capture {
    Picture last;
    int frames = 0;
    static void setTexture(void* output, void* frame);
};

} // namespace engine_test
