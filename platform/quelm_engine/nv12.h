// Conversions of composed pictures, read back from their targets or composed on the processor:
// into the NV12 frames the raw output hands over, and into the red-first order the views hand over.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quelm {

// Byte order of four-channel pixels.
enum class PixelOrder { Rgba, Bgra };

// Straight 8-bit rows (row 0 on top, `stride` bytes apart) of a w x h picture into BT.709
// limited-range NV12: `y` gets w bytes a row, `uv` (w + 1) / 2 interleaved U, V pairs a row for
// (h + 1) / 2 rows, each pair from the mean of its 2 x 2 block (an odd last column or row pairs
// with itself). Alpha is ignored.
void pictureToNv12(const uint8_t* pixels, PixelOrder order, size_t stride, uint32_t w, uint32_t h, uint8_t* y,
                   uint8_t* uv);
// The same, with a worker-pool thread taking bands of rows while the caller converts others.
void pictureToNv12Shared(const uint8_t* pixels, PixelOrder order, size_t stride, uint32_t w, uint32_t h, uint8_t* y,
                         uint8_t* uv);

// Pixels in [from, to) of one row.
struct RowSpan {
    uint32_t from = 0, to = 0;
};

// A premultiplied blue-first picture to lay over another of its size: `stride` bytes a row, and
// for each row the span outside which every pixel is fully transparent.
struct Layer {
    const uint8_t* pixels;
    size_t stride;
    const RowSpan* spans;
};

// pictureToNv12Shared of blue-first `pixels` with `layer` laid over them first (each colour
// c + pixel x (1 - alpha) of the layer's); `pixels` stay as they are.
void layerToNv12Shared(const uint8_t* pixels, size_t stride, const Layer& layer, uint32_t w, uint32_t h, uint8_t* y,
                       uint8_t* uv);

// Swaps the first and third byte of each of `count` four-byte pixels (BGRA <-> RGBA), in place.
void swapRedBlue(uint8_t* pixels, size_t count);

} // namespace quelm
