// Conversions of composed pictures, read back from their targets or composed on the processor:
// into the NV12 frames the raw output hands over, and into the red-first order the views hand over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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

// A layer of that kind converted once into the planes of an NV12 frame of its size, so that it is
// laid over planar frames without a step through colour: for each luma value and each chroma pair
// what the layer adds and how much of the frame's own value it keeps, in 255ths (U and V side by
// side, from the mean of the 2 x 2 block as pictureToNv12 takes it). Over a picture in the
// colours' range the result is that of composing in colour and converting, up to rounding.
struct PlanarLayer {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> lumaAdd, lumaKeep, chromaAdd, chromaKeep; // chromaKeep: one per pair
    std::vector<RowSpan> lumaSpans, chromaSpans;                    // chroma spans count pairs
};
void layerToPlanes(const Layer& layer, uint32_t w, uint32_t h, PlanarLayer& out);
// Lays `layer` over an NV12 frame of its size in place, touching only the spans it covers.
void layPlanarLayer(const PlanarLayer& layer, uint8_t* y, size_t yStride, uint8_t* uv, size_t uvStride);

// Chroma planes u and v (cw x ch, their own strides) as the interleaved rows of an NV12 frame.
void interleaveChroma(const uint8_t* u, size_t uStride, const uint8_t* v, size_t vStride, uint32_t cw, uint32_t ch,
                      uint8_t* uv, size_t uvStride);

// Swaps the first and third byte of each of `count` four-byte pixels (BGRA <-> RGBA), in place.
void swapRedBlue(uint8_t* pixels, size_t count);

} // namespace quelm
