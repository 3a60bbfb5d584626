/*
 * Turns four-channel pictures into NV12 frames and lays a premultiplied layer over them, either in
 * colour before the conversion or directly on the planes. The picture conversions end in toNv12,
 * which handles two picture rows per chroma row, and the shared variants give it separate bands of
 * chroma rows, so threads write disjoint output without locking. A layer used on planar frames
 * goes through layerToPlanes first, and layPlanarLayer can then apply that result to frames of the
 * same size. Both routes use the same integer weights, so their colours agree up to rounding.
 */
#include "nv12.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "vector_clones.h"
#include "worker_pool.h"

namespace quelm {
namespace {

// Fixed point with 16 fraction bits. Y = 16 + 219/255 * (0.2126 R + 0.7152 G + 0.0722 B); U and V
// from the sums of four pixels, so their weights carry a further quarter.
constexpr int32_t fixed(double v) { return static_cast<int32_t>(v * 65536.0 + (v < 0 ? -0.5 : 0.5)); }
constexpr double kLumaScale = 219.0 / 255.0;
// The rounded weights add up to 56284, so white gives (56284 * 255 + kYBase) >> 16 = 235 and black
// gives 16. Luma therefore stays within 16 to 235 and lumaRow can narrow it without a clamp.
constexpr int32_t kYr = fixed(kLumaScale * 0.2126), kYg = fixed(kLumaScale * 0.7152), kYb = fixed(kLumaScale * 0.0722);
constexpr double kUScale = 224.0 / 255.0 / 1.8556 / 4.0, kVScale = 224.0 / 255.0 / 1.5748 / 4.0;
// The three U weights round to -1649, -5547 and 7196, which cancel exactly, as do the V weights
// below. A grey block thus gives exactly 128 in both values; a change to one weight has to keep
// that sum at zero.
constexpr int32_t kUr = fixed(-0.2126 * kUScale), kUg = fixed(-0.7152 * kUScale), kUb = fixed(0.9278 * kUScale);
constexpr int32_t kVr = fixed(0.7874 * kVScale), kVg = fixed(-0.7152 * kVScale), kVb = fixed(-0.0722 * kVScale);
// Each base holds the offset of the range plus half a unit, so that the shift by 16 rounds to
// nearest instead of down.
constexpr int32_t kYBase = (16 << 16) + (1 << 15), kCBase = (128 << 16) + (1 << 15);

inline int32_t channel(uint32_t pixel, int shift) { return static_cast<int32_t>((pixel >> shift) & 0xff); }
inline uint8_t clampByte(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Pixels are read as little-endian words, so that the loops vectorise.

// R and B are the bit offsets of red and blue in a pixel read as a little-endian word.
template <int R, int B>
QUELM_VECTOR_CLONES void lumaRow(const uint8_t* pixels, uint32_t w, uint8_t* out) {
    for (uint32_t x = 0; x < w; ++x) {
        uint32_t v;
        // memcpy reads the word without asking for an aligned address or breaking the aliasing
        // rules.
        std::memcpy(&v, pixels + 4 * static_cast<size_t>(x), 4);
        out[x] = static_cast<uint8_t>((kYr * channel(v, R) + kYg * channel(v, 8) + kYb * channel(v, B) + kYBase) >> 16);
    }
}

// Takes sums over four pixels, not means, since the weights already contain the quarter. A blue
// block has sb = 1020 and gives U = (7196 * 1020 + kCBase) >> 16 = 240.
inline void chromaOf(int32_t sr, int32_t sg, int32_t sb, uint8_t* out) {
    out[0] = clampByte((kUr * sr + kUg * sg + kUb * sb + kCBase) >> 16);
    out[1] = clampByte((kVr * sr + kVg * sg + kVb * sb + kCBase) >> 16);
}

template <int R, int B>
QUELM_VECTOR_CLONES void chromaRow(const uint8_t* a, const uint8_t* b, uint32_t pairs, uint8_t* out) {
    // Each step takes two neighbouring pixels, eight bytes, from both rows. Only whole pairs are
    // handled here; toNv12 adds the last column of an odd width.
    for (uint32_t i = 0; i < pairs; ++i) {
        uint32_t p0, p1, q0, q1;
        std::memcpy(&p0, a + 8 * static_cast<size_t>(i), 4);
        std::memcpy(&p1, a + 8 * static_cast<size_t>(i) + 4, 4);
        std::memcpy(&q0, b + 8 * static_cast<size_t>(i), 4);
        std::memcpy(&q1, b + 8 * static_cast<size_t>(i) + 4, 4);
        const int32_t sr = channel(p0, R) + channel(p1, R) + channel(q0, R) + channel(q1, R);
        const int32_t sg = channel(p0, 8) + channel(p1, 8) + channel(q0, 8) + channel(q1, 8);
        const int32_t sb = channel(p0, B) + channel(p1, B) + channel(q0, B) + channel(q1, B);
        out[2 * static_cast<size_t>(i)] = clampByte((kUr * sr + kUg * sg + kUb * sb + kCBase) >> 16);
        out[2 * static_cast<size_t>(i) + 1] = clampByte((kVr * sr + kVg * sg + kVb * sb + kCBase) >> 16);
    }
}

// Chroma rows [from, to) and the picture rows they cover; `row(r, k)` gives picture row r, for
// k = 0 the upper and k = 1 the lower of its pair.
template <int R, int B, class Rows>
void toNv12(Rows row, uint32_t w, uint32_t h, uint8_t* y, uint8_t* uv, uint32_t from, uint32_t to) {
    const uint32_t cw = (w + 1) / 2, pairs = w / 2;
    for (uint32_t cy = from; cy < to; ++cy) {
        // With an odd height the last chroma row has no lower picture row: r1 falls back to r0,
        // the upper row counts twice in the chroma, and its luma is written once.
        const uint32_t r0 = cy * 2, r1 = r0 + 1 < h ? r0 + 1 : r0;
        const uint8_t* a = row(r0, 0);
        // The upper pointer is still in use when the lower row is fetched, so `row` must not reuse
        // the memory behind k = 0 for k = 1.
        const uint8_t* b = r1 != r0 ? row(r1, 1) : a;
        uint8_t* c = uv + static_cast<size_t>(cy) * cw * 2;
        lumaRow<R, B>(a, w, y + static_cast<size_t>(r0) * w);
        if (r1 != r0) lumaRow<R, B>(b, w, y + static_cast<size_t>(r1) * w);
        chromaRow<R, B>(a, b, pairs, c);
        if (cw != pairs) { // odd width: the last column pairs with itself
            // For w = 5, pairs is 2 and p points at pixel 4, the last one. Doubling p + q makes
            // the sum of four that chromaOf expects.
            const uint8_t* p = a + 8 * static_cast<size_t>(pairs);
            const uint8_t* q = b + 8 * static_cast<size_t>(pairs);
            constexpr int r = R / 8, bl = B / 8;
            chromaOf(2 * (p[r] + q[r]), 2 * (p[1] + q[1]), 2 * (p[bl] + q[bl]), c + 2 * static_cast<size_t>(pairs));
        }
    }
}

void convertRows(const uint8_t* pixels, PixelOrder order, size_t stride, uint32_t w, uint32_t h, uint8_t* y,
                 uint8_t* uv, uint32_t from, uint32_t to) {
    // Rows are read in place, so the upper or lower index doesn't matter here. The byte order is
    // settled once per call, which makes the channel shifts compile-time constants in the loops.
    auto row = [=](uint32_t r, int) { return pixels + r * stride; };
    if (order == PixelOrder::Bgra)
        toNv12<16, 0>(row, w, h, y, uv, from, to);
    else
        toNv12<0, 16>(row, w, h, y, uv, from, to);
}

// x / 255 rounded, for x up to 255 * 255.
inline uint32_t divide255(uint32_t x) {
    // Replaces the division with shifts: for 200 * 127 = 25400, x becomes 25528, and (25528 + 99)
    // >> 8 = 100, the rounded value of 99.6.
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// `over` (premultiplied) laid on `row` (straight), n pixels of the same byte order.
QUELM_VECTOR_CLONES void layOver(const uint8_t* over, uint8_t* row, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* o = over + 4 * static_cast<size_t>(i);
        uint8_t* d = row + 4 * static_cast<size_t>(i);
        const uint32_t keep = 255u - o[3];
        for (int k = 0; k < 4; ++k) {
            // With alpha 128 and colour 64 over 200, keep is 127 and the result 64 + 100 = 164.
            // The clamp only matters when a colour exceeds its alpha, which proper premultiplied
            // pixels never do.
            const uint32_t v = o[k] + divide255(d[k] * keep);
            d[k] = static_cast<uint8_t>(v > 255 ? 255 : v);
        }
    }
}

// Chroma rows [from, to) of a picture of height h, in bands that a worker-pool thread shares with
// the caller; a small picture all on the caller.
void inBands(uint32_t h, const std::function<void(uint32_t from, uint32_t to)>& rows) {
    const uint32_t ch = (h + 1) / 2;
    constexpr uint32_t kBands = 8;
    // Below 32 chroma rows, that is up to a height of 62, the work isn't split.
    if (ch < kBands * 4) {
        rows(0, ch);
        return;
    }
    // Each band ends where the next begins, so no row is lost or done twice: 540 chroma rows split
    // at 67, 135 and so on. Counting in chroma rows also keeps both picture rows of a pair in one
    // band.
    WorkerPool::shared().share(kBands, 2, [&](uint32_t band) { rows(ch * band / kBands, ch * (band + 1) / kBands); });
}

} // namespace

void layerToNv12Shared(const uint8_t* pixels, size_t stride, const Layer& layer, uint32_t w, uint32_t h, uint8_t* y,
                       uint8_t* uv) {
    inBands(h, [&](uint32_t from, uint32_t to) {
        // Rows the layer touches are composed here first, the others read where they are.
        thread_local std::vector<uint8_t> scratch;
        // Room for two rows, because toNv12 holds the upper and the lower one at once. Each thread
        // has its own buffer, so bands running side by side don't overwrite each other's rows.
        scratch.resize(static_cast<size_t>(w) * 8);
        auto row = [&](uint32_t r, int k) -> const uint8_t* {
            const uint8_t* source = pixels + r * stride;
            const RowSpan span = layer.spans[r];
            if (span.from >= span.to) return source;
            uint8_t* composed = scratch.data() + static_cast<size_t>(k) * w * 4;
            // The whole row is copied, not just the span, since the conversion reads its full
            // width and the source must stay unchanged.
            std::memcpy(composed, source, static_cast<size_t>(w) * 4);
            layOver(layer.pixels + r * layer.stride + 4 * static_cast<size_t>(span.from), composed + 4 * static_cast<size_t>(span.from),
                    span.to - span.from);
            return composed;
        };
        toNv12<16, 0>(row, w, h, y, uv, from, to);
    });
}

void pictureToNv12(const uint8_t* pixels, PixelOrder order, size_t stride, uint32_t w, uint32_t h, uint8_t* y,
                   uint8_t* uv) {
    convertRows(pixels, order, stride, w, h, y, uv, 0, (h + 1) / 2);
}

void pictureToNv12Shared(const uint8_t* pixels, PixelOrder order, size_t stride, uint32_t w, uint32_t h, uint8_t* y,
                         uint8_t* uv) {
    inBands(h, [&](uint32_t from, uint32_t to) { convertRows(pixels, order, stride, w, h, y, uv, from, to); });
}

QUELM_VECTOR_CLONES void swapRedBlue(uint8_t* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint32_t v;
        std::memcpy(&v, pixels + 4 * i, 4);
        // Green and alpha stay in place while the outer two colours trade positions: 0x11223344
        // becomes 0x11443322. A second call restores the pixels.
        v = (v & 0xff00ff00u) | ((v >> 16) & 0xffu) | ((v & 0xffu) << 16);
        std::memcpy(pixels + 4 * i, &v, 4);
    }
}

namespace {

// The offsets of the limited range, carried by the layer's own coverage: 16 / 255 of its alpha
// to the luma, 128 / 1020 of a block's summed alpha to each chroma value.
constexpr int32_t kLumaFloor = fixed(16.0 / 255.0), kChromaMiddle = fixed(128.0 / 1020.0);

QUELM_VECTOR_CLONES void interleaveRow(const uint8_t* u, const uint8_t* v, uint32_t n, uint8_t* out) {
    for (uint32_t i = 0; i < n; ++i) {
        out[2 * static_cast<size_t>(i)] = u[i];
        out[2 * static_cast<size_t>(i) + 1] = v[i];
    }
}

QUELM_VECTOR_CLONES void layRow(const uint8_t* add, const uint8_t* keep, uint8_t* row, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t v = add[i] + divide255(row[i] * static_cast<uint32_t>(keep[i]));
        row[i] = static_cast<uint8_t>(v > 255 ? 255 : v);
    }
}

QUELM_VECTOR_CLONES void layPairs(const uint8_t* add, const uint8_t* keep, uint8_t* row, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        // U and V of a pair share one keep value but have their own add values.
        for (int k = 0; k < 2; ++k) {
            const size_t at = 2 * static_cast<size_t>(i) + static_cast<size_t>(k);
            const uint32_t v = add[at] + divide255(row[at] * static_cast<uint32_t>(keep[i]));
            row[at] = static_cast<uint8_t>(v > 255 ? 255 : v);
        }
    }
}

} // namespace

// Converting c + p * (1 - a) splits into a part from the layer, its weighted colour plus a times
// the offset, and (1 - a) times the converted p. The first goes into the add planes, the second
// factor into the keep planes. The spans are copied, so `out` doesn't depend on `layer`
// afterwards.
void layerToPlanes(const Layer& layer, uint32_t w, uint32_t h, PlanarLayer& out) {
    const uint32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
    out.width = w, out.height = h;
    out.lumaAdd.assign(static_cast<size_t>(w) * h, 0);
    // Adding 0 and keeping 255 leaves a frame value unchanged, so this is the neutral state for
    // whatever the layer doesn't cover.
    out.lumaKeep.assign(static_cast<size_t>(w) * h, 255);
    out.chromaAdd.assign(static_cast<size_t>(cw) * ch * 2, 0);
    out.chromaKeep.assign(static_cast<size_t>(cw) * ch, 255);
    out.lumaSpans.assign(layer.spans, layer.spans + h);
    out.chromaSpans.assign(ch, RowSpan{});
    auto pixel = [&](uint32_t x, uint32_t r) { return layer.pixels + r * layer.stride + 4 * static_cast<size_t>(x); };
    for (uint32_t r = 0; r < h; ++r) {
        const RowSpan span = layer.spans[r];
        for (uint32_t x = span.from; x < span.to; ++x) {
            const uint8_t* p = pixel(x, r); // blue, green, red, alpha
            const size_t at = static_cast<size_t>(r) * w + x;
            // White at alpha 128 is stored as 128 in each colour and gives add 118 and keep 127.
            // Over black, luma 16, that makes 118 + 8 = 126, the same as converting the composed
            // grey of 128.
            out.lumaAdd[at] = clampByte((kYr * p[2] + kYg * p[1] + kYb * p[0] + kLumaFloor * p[3] + (1 << 15)) >> 16);
            out.lumaKeep[at] = static_cast<uint8_t>(255 - p[3]);
        }
    }
    for (uint32_t cy = 0; cy < ch; ++cy) {
        const uint32_t r0 = 2 * cy, r1 = r0 + 1 < h ? r0 + 1 : r0;
        const RowSpan a = layer.spans[r0], b = layer.spans[r1];
        // Starting from w and 0 leaves the range empty when neither row has a span. Otherwise it
        // becomes the smallest range holding both, including a gap between them.
        uint32_t from = w, to = 0;
        for (const RowSpan& s : {a, b})
            if (s.from < s.to) from = std::min(from, s.from), to = std::max(to, s.to);
        if (from >= to) continue;
        // Rounds outwards to whole pairs: pixels [3, 5) become pairs [1, 3), which read pixels 2
        // to 5. Pixels just outside a span are therefore read too and must really hold zeros.
        const RowSpan pairs{from / 2, (to + 1) / 2};
        out.chromaSpans[cy] = pairs;
        for (uint32_t cx = pairs.from; cx < pairs.to; ++cx) {
            // At an odd right or bottom edge the last pixel column or row is counted twice,
            // matching toNv12.
            const uint32_t x0 = 2 * cx, x1 = x0 + 1 < w ? x0 + 1 : x0;
            int32_t sum[4] = {0, 0, 0, 0};
            for (const uint8_t* p : {pixel(x0, r0), pixel(x1, r0), pixel(x0, r1), pixel(x1, r1)})
                for (int k = 0; k < 4; ++k) sum[k] += p[k];
            const size_t at = static_cast<size_t>(cy) * cw + cx;
            const int32_t coverage = kChromaMiddle * sum[3] + (1 << 15);
            out.chromaAdd[2 * at] = clampByte((kUr * sum[2] + kUg * sum[1] + kUb * sum[0] + coverage) >> 16);
            out.chromaAdd[2 * at + 1] = clampByte((kVr * sum[2] + kVg * sum[1] + kVb * sum[0] + coverage) >> 16);
            // The mean alpha is rounded before it is subtracted: one opaque pixel among four clear
            // ones in a block sums to 255, giving (255 + 2) / 4 = 64 and a keep of 191.
            out.chromaKeep[at] = static_cast<uint8_t>(255 - (sum[3] + 2) / 4);
        }
    }
}

void layPlanarLayer(const PlanarLayer& layer, uint8_t* y, size_t yStride, uint8_t* uv, size_t uvStride) {
    const uint32_t w = layer.width, h = layer.height, cw = (w + 1) / 2, ch = (h + 1) / 2;
    for (uint32_t r = 0; r < h; ++r) {
        const RowSpan s = layer.lumaSpans[r];
        // Skipping empty spans also protects the unsigned s.to - s.from below, which would wrap to
        // a huge count if from were larger.
        if (s.from >= s.to) continue;
        const size_t at = static_cast<size_t>(r) * w + s.from;
        layRow(&layer.lumaAdd[at], &layer.lumaKeep[at], y + r * yStride + s.from, s.to - s.from);
    }
    for (uint32_t cy = 0; cy < ch; ++cy) {
        const RowSpan s = layer.chromaSpans[cy];
        if (s.from >= s.to) continue;
        // The layer's planes are tightly packed while the frame has its own strides, so the two
        // positions are computed separately. `at` counts pairs and is doubled only for the add
        // plane.
        const size_t at = static_cast<size_t>(cy) * cw + s.from;
        layPairs(&layer.chromaAdd[2 * at], &layer.chromaKeep[at], uv + cy * uvStride + 2 * static_cast<size_t>(s.from),
                 s.to - s.from);
    }
}

void interleaveChroma(const uint8_t* u, size_t uStride, const uint8_t* v, size_t vStride, uint32_t cw, uint32_t ch,
                      uint8_t* uv, size_t uvStride) {
    for (uint32_t r = 0; r < ch; ++r) interleaveRow(u + r * uStride, v + r * vStride, cw, uv + r * uvStride);
}

} // namespace quelm
