/*
 * Resizes pictures with two-tap linear filtering, done as a vertical step and then a horizontal
 * one. Both entry points work out one table of taps for the columns and one for the rows, then
 * share bands of output rows between the calling thread and the worker pool. For each output row,
 * two source rows are blended into the band's own scratch row, which is then blended across into
 * the output. The tables and the input are only read while bands run, and each band writes its own
 * output rows.
 */
#include "scale.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "vector_clones.h"
#include "worker_pool.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quelm {
namespace {

// Where output column (or row) i of `outSize` samples a source of `inSize`: the texel on either
// side and the weight of the far one in 256ths.
struct Tap {
    uint32_t near, far, weight;
};

// With inSize 4 and outSize 8 the step is 0.5: entry 1 lies at 0.25 and gets near 0, far 1, weight
// 64, while entry 0 lies at -0.25 and has both texels clamped to 0. Both sizes must be nonzero,
// which the callers check.
std::vector<Tap> taps(uint32_t inSize, uint32_t outSize) {
    std::vector<Tap> t(outSize);
    const double step = static_cast<double>(inSize) / outSize;
    for (uint32_t i = 0; i < outSize; ++i) {
        const double at = (i + 0.5) * step - 0.5;
        double whole = std::floor(at);
        uint32_t weight = static_cast<uint32_t>(std::lround((at - whole) * 256.0));
        // A fraction within half a step of 1 rounds to 256, which is the next texel at weight 0,
        // so stored weights stay within 0 to 255.
        if (weight == 256) whole += 1, weight = 0;
        const auto clampTo = [&](double v) {
            return static_cast<uint32_t>(v < 0 ? 0 : v > inSize - 1 ? inSize - 1 : v);
        };
        t[i] = {clampTo(whole), clampTo(whole + 1), weight};
    }
    return t;
}

// Each step of the filtering is rounded to a byte, as the rasterizer rounds its own.
inline uint32_t mix(uint32_t a, uint32_t b, uint32_t weight) { return (a * (256 - weight) + b * weight + 128) >> 8; }

// Two source rows mixed down into one.
QUELM_VECTOR_CLONES void mixRows(const uint8_t* __restrict a, const uint8_t* __restrict b, uint32_t weight, size_t n,
                                 uint8_t* __restrict out) {
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(mix(a[i], b[i], weight));
}

// One mixed row across: two output pixels at a time, their four channels side by side.
void mixColumns(const uint8_t* row, const Tap* columns, uint32_t ow, uint8_t* out) {
    uint32_t x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128), whole = _mm_set1_epi16(256);
    for (; x + 2 <= ow; x += 2) {
        const Tap c0 = columns[x], c1 = columns[x + 1];
        uint32_t p0, p1, q0, q1;
        std::memcpy(&p0, row + 4 * static_cast<size_t>(c0.near), 4);
        std::memcpy(&p1, row + 4 * static_cast<size_t>(c1.near), 4);
        std::memcpy(&q0, row + 4 * static_cast<size_t>(c0.far), 4);
        std::memcpy(&q1, row + 4 * static_cast<size_t>(c1.far), 4);
        const __m128i p = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(p0)),
                                                               _mm_cvtsi32_si128(static_cast<int>(p1))), zero);
        const __m128i q = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(q0)),
                                                               _mm_cvtsi32_si128(static_cast<int>(q1))), zero);
        const __m128i w = _mm_set_epi16(short(c1.weight), short(c1.weight), short(c1.weight), short(c1.weight),
                                        short(c0.weight), short(c0.weight), short(c0.weight), short(c0.weight));
        // The largest sum is 255 * 256 + 128 = 65408, which fits 16 unsigned bits, so the low
        // halves kept by the multiplication lose nothing. The shift must be the logical one, as
        // sums above 32767 would count as negative in an arithmetic one.
        const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(p, _mm_sub_epi16(whole, w)), _mm_mullo_epi16(q, w)), half);
        const __m128i bytes = _mm_packus_epi16(_mm_srli_epi16(sum, 8), zero);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * static_cast<size_t>(x)), bytes);
    }
#endif
    // Takes the last pixel of an odd width, or the whole row without SSE2, with the same rounding.
    for (; x < ow; ++x) {
        const Tap c = columns[x];
        const uint8_t* p = row + 4 * static_cast<size_t>(c.near);
        const uint8_t* q = row + 4 * static_cast<size_t>(c.far);
        for (int k = 0; k < 4; ++k) out[4 * static_cast<size_t>(x) + k] = static_cast<uint8_t>(mix(p[k], q[k], c.weight));
    }
}

// One mixed row across, one byte a pixel.
void mixPlaneColumns(const uint8_t* row, const Tap* columns, uint32_t ow, uint8_t* out) {
    for (uint32_t x = 0; x < ow; ++x) {
        const Tap c = columns[x];
        out[x] = static_cast<uint8_t>(mix(row[c.near], row[c.far], c.weight));
    }
}

} // namespace

void stretchPicture(const uint8_t* in, uint32_t w, uint32_t h, uint8_t* out, uint32_t ow, uint32_t oh) {
    if (!w || !h || !ow || !oh) return;
    const std::vector<Tap> columns = taps(w, ow), rows = taps(h, oh);
    const uint32_t bands = oh >= 128 ? 8 : 1;
    // Capturing the tables by reference holds because share returns only once every band is done.
    WorkerPool::shared().share(bands, 3, [&](uint32_t band) {
        std::vector<uint8_t> mixed(static_cast<size_t>(w) * 4);
        // A band ends where the next begins: with oh = 130 and 8 bands, band 0 covers rows 0 to 15
        // and band 1 rows 16 to 31.
        for (uint32_t y = oh * band / bands, end = oh * (band + 1) / bands; y < end; ++y) {
            const Tap r = rows[y];
            const size_t stride = static_cast<size_t>(w) * 4;
            mixRows(in + r.near * stride, in + r.far * stride, r.weight, stride, mixed.data());
            mixColumns(mixed.data(), columns.data(), ow, out + static_cast<size_t>(y) * ow * 4);
        }
    });
}

void stretchPlane(const uint8_t* in, uint32_t w, uint32_t h, size_t inStride, uint8_t* out, uint32_t ow, uint32_t oh) {
    if (!w || !h || !ow || !oh) return;
    const std::vector<Tap> columns = taps(w, ow), rows = taps(h, oh);
    const uint32_t bands = oh >= 256 ? 4 : 1;
    WorkerPool::shared().share(bands, 3, [&](uint32_t band) {
        std::vector<uint8_t> mixed(w);
        for (uint32_t y = oh * band / bands, end = oh * (band + 1) / bands; y < end; ++y) {
            const Tap r = rows[y];
            // Only w bytes of a source row are read, so padding up to inStride stays out of the
            // result.
            mixRows(in + r.near * inStride, in + r.far * inStride, r.weight, w, mixed.data());
            mixPlaneColumns(mixed.data(), columns.data(), ow, out + static_cast<size_t>(y) * ow);
        }
    });
}

} // namespace quelm
