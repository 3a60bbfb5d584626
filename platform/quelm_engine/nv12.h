// Conversion of a composed picture into the NV12 frames the raw output hands over.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quelm {

// Straight RGBA8 rows (row 0 on top, `stride` bytes apart) of a w x h picture into BT.709
// limited-range NV12: `y` gets w bytes a row, `uv` (w + 1) / 2 interleaved U, V pairs a row for
// (h + 1) / 2 rows, each pair from the mean of its 2 x 2 block (an odd last column or row pairs
// with itself). Alpha is ignored.
void rgbaToNv12(const uint8_t* rgba, size_t stride, uint32_t w, uint32_t h, uint8_t* y, uint8_t* uv);

} // namespace quelm
