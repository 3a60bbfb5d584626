// Views composed on the processor instead of by the rasterizer, for scenes whose every item is
// drawn by one of the engine's known picture or transition programs: without a GPU the
// rasterizer spends most of a preview frame on a few full-size textured quads, and vectorised
// loops over the covered rows do the same work in a fraction of the time.
//
// The loops reproduce what the rasterizer does for those programs: pixel centres inside the
// item's quad are covered, textures are filtered linearly between texel centres with the edges
// repeating and weights in 256ths, fragments are rounded to bytes and blended as the pass blends
// them (colour by source alpha, alpha by one and one minus source alpha).
#pragma once

#include "planar.h"

#include <cstddef>
#include <cstdint>

namespace quelm {

// A picture to sample: four bytes a pixel, rows tightly packed.
struct SourcePicture {
    const uint8_t* pixels = nullptr;
    uint32_t width = 0, height = 0;
    bool redFirst = false; // red, green, blue, alpha; otherwise blue first, as targets store them
};

// The program that draws a layer; the transitions are those of the asset programs of the same
// names (left: the picture before the cut, right: the one after).
enum class LayerProgram : uint8_t {
    picture,   // one picture through the picture block (crop, clamp, source rotation), tone, opacity
    cross,     // over_cross: left and right mixed by progress
    fadeBlack, // over_black: left to black, then black to right
    fadeWhite, // over_white: the same through white
    box,       // clip_box: right inside a box growing from the centre
    wipe,      // clip_herase: right left of the progress
    push,      // trans_move: right pushes left out to the left
    grow,      // scale_in: right grows from the centre over left
};

struct ComposedLayer {
    LayerProgram program = LayerProgram::picture;
    // The item's unit-quad point (vUV) at the centre of target pixel (x, y):
    // u = u0 + ux (x + 0.5) + uy (y + 0.5), v likewise. Pixels whose centre lies outside
    // [0, 1) x [0, 1) are not covered.
    float u0 = 0, ux = 0, uy = 0, v0 = 0, vx = 0, vy = 0;
    SourcePicture left;  // the picture of `picture`, else the transition's first side
    SourcePicture right; // the transition's second side
    // `picture`: the stored-texture point of a quad point, as tex.v.hlsl derives it: the crop
    // point crop + uv * cropSize, clamped to the clamp box, then through the two rows of the map.
    float crop[4] = {0, 0, 1, 1};                    // x, y, width, height
    float clampBox[4] = {-1e9f, -1e9f, 1e9f, 1e9f}; // x0, y0, x1, y1
    float toTexX[3] = {1, 0, 0}, toTexY[3] = {0, 1, 0};
    const ColourTone* tone = nullptr; // `picture`: the adjustments to apply here, or none
    float opacity = 1;                // `picture`: alpha is multiplied by it
    float progress = 0;               // transitions: clamped to [0, 1]
    bool blend = true;                // over the target; otherwise the fragment replaces it
    // Every fragment is opaque (opaque pictures, no opacity): what the layer covers fully hides
    // the layers under it, which are then not drawn there.
    bool opaque = false;
};

// Composes `layers` in order into the box of `target` (blue-first rows, `stride` bytes apart)
// whose top-left pixel is target pixel (x, y) and that is w x h pixels; `target` points at that
// pixel. Rows go in bands to the worker pool.
void composeLayers(const ComposedLayer* layers, size_t count, uint8_t* target, size_t stride, int x, int y, uint32_t w,
                   uint32_t h);

} // namespace quelm
