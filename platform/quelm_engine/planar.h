// Planar 4:2:0 frames converted to colour on the processor, for pictures the rasterizer would
// otherwise convert pixel by pixel in a program.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quelm {

// The six colour adjustments of a picture block (contrast, brightness, highlight, hue,
// temperature, saturation) as the picture programs apply them (see tex.v.hlsl): a tone curve,
// then one affine colour map.
struct ColourTone {
    float gain = 1, offset = 0, highlight = 0;
    float matrix[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}; // [row][column]
    float shift[3] = {0, 0, 0};
};
ColourTone colourTone(const float adjustments[6]);

// A rectangle of a frame, in luma pixels.
struct PlaneRect {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PlaneRect&) const = default;
};

// The part `part` (inside the frame) of a BT.709 limited-range frame of even size w x h (planes
// tightly packed: y w x h, u and v w/2 x h/2) into blue-first 8-bit pixels with alpha 255, `out`
// part.width * 4 bytes a row. The chroma is filtered as linear sampling filters it for a picture
// shown at its own size: each pixel takes 9/16 of its nearest chroma sample, 3/16 of each of the
// next two and 1/16 of the diagonal one, samples past the frame's edge repeating the edge, so a
// part is the same as those pixels of the whole. The colours are those of the planar program,
// rounded; with `tone`, adjusted as the program adjusts them before they are rounded.
void planarToBgra(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint32_t w, uint32_t h, const PlaneRect& part,
                  const ColourTone* tone, uint8_t* out);

} // namespace quelm
