// Four-channel pictures shown at another size, filtered on the processor as the rasterizer's
// linear sampling filters a texture stretched over a rectangle.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quelm {

// `in` (w x h tightly packed four-byte pixels) stretched over ow x oh pixels: each pixel is the
// linear filtering of `in` at its centre, (x + 0.5) * w / ow - 0.5 pixels across and likewise down,
// with the edges repeating, in steps of 1/256 as the rasterizer weighs texels. `out` gets ow * 4
// bytes a row.
void stretchPicture(const uint8_t* in, uint32_t w, uint32_t h, uint8_t* out, uint32_t ow, uint32_t oh);

// The same filtering for one plane of one byte a pixel: `in` has `inStride` bytes a row, `out`
// gets ow bytes a row. A planar frame scaled plane by plane so stays in its own colours.
void stretchPlane(const uint8_t* in, uint32_t w, uint32_t h, size_t inStride, uint8_t* out, uint32_t ow, uint32_t oh);

} // namespace quelm
