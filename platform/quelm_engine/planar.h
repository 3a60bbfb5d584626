// Planar 4:2:0 frames converted to colour on the processor, for pictures the rasterizer would
// otherwise convert pixel by pixel in a program.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quelm {

// A BT.709 limited-range frame of even size w x h (planes tightly packed: y w x h, u and v
// w/2 x h/2) into blue-first 8-bit pixels with alpha 255, `out` w * 4 bytes a row. The chroma is
// filtered as linear sampling filters it for a picture shown at its own size: each pixel takes
// 9/16 of its nearest chroma sample, 3/16 of each of the next two and 1/16 of the diagonal one,
// samples past the edge repeating the edge. The colours are those of the planar program, rounded.
void planarToBgra(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint32_t w, uint32_t h, uint8_t* out);

} // namespace quelm
