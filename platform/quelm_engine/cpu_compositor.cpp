#include "cpu_compositor.h"

#include "vector_clones.h"
#include "worker_pool.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace quelm {
namespace {

// Every loop below works on one run of a row at a time, one step per array, so that each step
// vectorises on its own: the quad points, the texel coordinates, the filtering, the program's
// colour and the blend.
struct Scratch {
    std::vector<float> u, v, ax, ay, bx, by;
    std::vector<uint32_t> left, right, colour;
    std::vector<int32_t> at, across, down, wx, wy;
    std::vector<uint8_t> inside, second;
    void fit(size_t n) {
        if (u.size() >= n) return;
        for (auto* f : {&u, &v, &ax, &ay, &bx, &by}) f->resize(n);
        for (auto* f : {&at, &across, &down, &wx, &wy}) f->resize(n);
        for (auto* p : {&left, &right, &colour}) p->resize(n);
        inside.resize(n);
        second.resize(n);
    }
};

// Clamped to 0..1 (-0 to 0), on the bits: positive floats order as their bits do, and negative
// ones have the sign bit, so integer minimum and maximum clamp them, one instruction each where
// the float ones would take a compare and a blend.
inline float unit(float v) { return std::bit_cast<float>(std::clamp(std::bit_cast<int32_t>(v), 0, 0x3f800000)); }
inline uint32_t channel(uint32_t pixel, int k) { return (pixel >> (8 * k)) & 255u; }
// Rounded a x b / 255, as the blender multiplies bytes.
inline uint32_t times(uint32_t a, uint32_t b) {
    const uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}
inline uint32_t byteOf(float v) { return static_cast<uint32_t>(static_cast<int32_t>(unit(v) * 255.0f + 0.5f)); }

// The quad point of each pixel of the run from target column x on, and whether it is covered.
QUELM_VECTOR_CLONES void quadPoints(float u0, float ux, float v0, float vx, int x, size_t n, float* __restrict u,
                                    float* __restrict v, uint8_t* __restrict inside) {
    for (size_t i = 0; i < n; ++i) {
        const float px = static_cast<float>(x + static_cast<int>(i)) + 0.5f;
        const float uu = u0 + ux * px, vv = v0 + vx * px;
        u[i] = uu, v[i] = vv;
        inside[i] = uu >= 0.0f && uu < 1.0f && vv >= 0.0f && vv < 1.0f;
    }
}

// The picture block's stored-texture point of each quad point, in texels of a w x h picture.
QUELM_VECTOR_CLONES void blockTexels(const ComposedLayer& l, const float* __restrict u, const float* __restrict v,
                                     size_t n, float w, float h, float* __restrict tx, float* __restrict ty) {
    const float cx = l.crop[0], cy = l.crop[1], cw = l.crop[2], ch = l.crop[3];
    const float x0 = l.clampBox[0], y0 = l.clampBox[1], x1 = l.clampBox[2], y1 = l.clampBox[3];
    const float a0 = l.toTexX[0], a1 = l.toTexX[1], a2 = l.toTexX[2];
    const float b0 = l.toTexY[0], b1 = l.toTexY[1], b2 = l.toTexY[2];
    for (size_t i = 0; i < n; ++i) {
        const float dx = std::min(std::max(cx + u[i] * cw, x0), x1);
        const float dy = std::min(std::max(cy + v[i] * ch, y0), y1);
        tx[i] = (a0 * dx + a1 * dy + a2) * w - 0.5f;
        ty[i] = (b0 * dx + b1 * dy + b2) * h - 0.5f;
    }
}

// Texels of a w x h picture at texture points (s, t).
QUELM_VECTOR_CLONES void texels(const float* __restrict s, const float* __restrict t, size_t n, float w, float h,
                                float* __restrict tx, float* __restrict ty) {
    for (size_t i = 0; i < n; ++i) {
        tx[i] = s[i] * w - 0.5f;
        ty[i] = t[i] * h - 0.5f;
    }
}

// Where linear filtering at texel points (tx, ty) reads a w x h picture, edges repeating: the
// top-left texel, the step to the next texel across and down (0 at an edge), and the weights
// of the far texels in 256ths.
QUELM_VECTOR_CLONES void taps(int w, int h, const float* __restrict tx, const float* __restrict ty, size_t n,
                              int32_t* __restrict at, int32_t* __restrict across, int32_t* __restrict down,
                              int32_t* __restrict wx, int32_t* __restrict wy) {
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    // Far outside the picture every texel is an edge texel; the clamp keeps the fixed-point
    // coordinates in range. The bias makes the conversion round down for negative points too.
    constexpr float kBias = 4096.0f;
    constexpr int kBiasFixed = 4096 * 256;
    for (size_t i = 0; i < n; ++i) {
        const float x = std::min(std::max(tx[i], -1.0f), fw), y = std::min(std::max(ty[i], -1.0f), fh);
        const int sx = static_cast<int>((x + kBias) * 256.0f + 0.5f) - kBiasFixed;
        const int sy = static_cast<int>((y + kBias) * 256.0f + 0.5f) - kBiasFixed;
        wx[i] = sx & 255, wy[i] = sy & 255;
        const int x0 = std::min(std::max(sx >> 8, 0), w - 1), x1 = std::min(std::max((sx >> 8) + 1, 0), w - 1);
        const int y0 = std::min(std::max(sy >> 8, 0), h - 1), y1 = std::min(std::max((sy >> 8) + 1, 0), h - 1);
        at[i] = y0 * w + x0;
        across[i] = x1 - x0;
        down[i] = (y1 - y0) * w;
    }
}

// One filtered pixel from its four texels: across first, then down, each step rounded to a
// byte with weights in 256ths.
inline uint32_t filteredPixel(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, uint32_t wx, uint32_t wy) {
    uint32_t r = 0;
    for (int k = 0; k < 4; ++k) {
        const uint32_t top = (channel(p00, k) * (256 - wx) + channel(p01, k) * wx + 128) >> 8;
        const uint32_t bottom = (channel(p10, k) * (256 - wx) + channel(p11, k) * wx + 128) >> 8;
        r |= ((top * (256 - wy) + bottom * wy + 128) >> 8) << (8 * k);
    }
    return r;
}

// Whether the run reads texel after texel of one row, each at its centre (no weight on a far
// texel): a picture drawn at its own size and on whole pixels, as a transition between two
// pictures of the canvas's size samples them. Filtering then gives each texel as it is.
QUELM_VECTOR_CLONES bool texelForTexel(const int32_t* __restrict at, const int32_t* __restrict wx,
                                       const int32_t* __restrict wy, size_t n) {
    int32_t off = 0;
    for (size_t i = 0; i < n; ++i) off |= wx[i] | wy[i] | (at[i] - at[0] - static_cast<int32_t>(i));
    return off == 0;
}

void filtered(const SourcePicture& p, const float* tx, const float* ty, size_t n, Scratch& s, uint32_t* out) {
    const uint32_t* src = reinterpret_cast<const uint32_t*>(p.pixels);
    int32_t *at = s.at.data(), *across = s.across.data(), *down = s.down.data(), *wx = s.wx.data(), *wy = s.wy.data();
    taps(static_cast<int>(p.width), static_cast<int>(p.height), tx, ty, n, at, across, down, wx, wy);
    if (n > 0 && texelForTexel(at, wx, wy, n)) {
        std::memcpy(out, src + at[0], n * sizeof(uint32_t));
        return;
    }
    size_t i = 0;
#if defined(__SSE2__)
    // Two pixels at a time, their four channels side by side in 16-bit lanes: each weighted sum
    // stays below 65536.
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128), whole = _mm_set1_epi16(256);
    for (; i + 2 <= n; i += 2) {
        const __m128i p00 = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(src[at[i]])),
                                                                 _mm_cvtsi32_si128(static_cast<int>(src[at[i + 1]]))),
                                              zero);
        const __m128i p01 = _mm_unpacklo_epi8(
            _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(src[at[i] + across[i]])),
                               _mm_cvtsi32_si128(static_cast<int>(src[at[i + 1] + across[i + 1]]))),
            zero);
        const __m128i p10 = _mm_unpacklo_epi8(
            _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(src[at[i] + down[i]])),
                               _mm_cvtsi32_si128(static_cast<int>(src[at[i + 1] + down[i + 1]]))),
            zero);
        const __m128i p11 = _mm_unpacklo_epi8(
            _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(src[at[i] + down[i] + across[i]])),
                               _mm_cvtsi32_si128(static_cast<int>(src[at[i + 1] + down[i + 1] + across[i + 1]]))),
            zero);
        const short x0 = static_cast<short>(wx[i]), x1 = static_cast<short>(wx[i + 1]);
        const short y0 = static_cast<short>(wy[i]), y1 = static_cast<short>(wy[i + 1]);
        const __m128i wxv = _mm_set_epi16(x1, x1, x1, x1, x0, x0, x0, x0);
        const __m128i wyv = _mm_set_epi16(y1, y1, y1, y1, y0, y0, y0, y0);
        const __m128i kx = _mm_sub_epi16(whole, wxv), ky = _mm_sub_epi16(whole, wyv);
        const __m128i top = _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(p00, kx), _mm_mullo_epi16(p01, wxv)), half), 8);
        const __m128i bottom = _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(p10, kx), _mm_mullo_epi16(p11, wxv)), half), 8);
        const __m128i both = _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(top, ky), _mm_mullo_epi16(bottom, wyv)), half), 8);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(both, zero));
    }
#endif
    for (; i < n; ++i) {
        const uint32_t* t = src + at[i];
        out[i] = filteredPixel(t[0], t[across[i]], t[down[i]], t[down[i] + across[i]], static_cast<uint32_t>(wx[i]),
                               static_cast<uint32_t>(wy[i]));
    }
}

// Where linear filtering along one axis reads a picture `size` texels long at texel points t, as
// taps() decides it for each axis: the first texel, the step to the next (0 at an edge) and the
// weight of the far one in 256ths.
QUELM_VECTOR_CLONES void axisTaps(int size, const float* __restrict t, size_t n, int32_t* __restrict first,
                                  int32_t* __restrict step, int32_t* __restrict weight) {
    const float fs = static_cast<float>(size);
    constexpr float kBias = 4096.0f;
    constexpr int kBiasFixed = 4096 * 256;
    for (size_t i = 0; i < n; ++i) {
        const float c = std::min(std::max(t[i], -1.0f), fs);
        const int sc = static_cast<int>((c + kBias) * 256.0f + 0.5f) - kBiasFixed;
        weight[i] = sc & 255;
        const int c0 = std::min(std::max(sc >> 8, 0), size - 1), c1 = std::min(std::max((sc >> 8) + 1, 0), size - 1);
        first[i] = c0;
        step[i] = c1 - c0;
    }
}

// How an upright layer (its quad points vary along the row with u alone and down the column with
// v alone) samples one of its pictures in each target column: the same for every row, so found
// once for the whole box.
struct ColumnTaps {
    std::vector<int32_t> first, step;
    std::vector<int16_t> keep, take; // 256 - weight and weight, four lanes a pixel
    // Groups of eight columns, from box column 8 g on, whose near texels lie among the eight
    // picture pixels from column base[g] and whose far ones among the eight from base[g] + 1 (-1:
    // they do not): where they lie there, and the weights in the order the eight-column step
    // takes the pixels (0, 1, 4, 5 then 2, 3, 6, 7).
    std::vector<int32_t> base, near, far;
    std::vector<int16_t> keepLow, takeLow, keepHigh, takeHigh;
};

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUELM_EIGHT_COLUMNS 1
bool eightColumns() {
    static const bool avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return avx2;
}
#endif

// The eight-column groups of columns `c` over a picture `width` pixels wide.
void groupColumns(ColumnTaps& c, size_t columns, int width) {
    const size_t groups = columns / 8;
    c.base.assign(groups, -1);
    c.near.resize(8 * groups), c.far.resize(8 * groups);
    for (auto* v : {&c.keepLow, &c.takeLow, &c.keepHigh, &c.takeHigh}) v->resize(16 * groups);
    for (size_t g = 0; g < groups; ++g) {
        const int32_t base = c.first[8 * g];
        bool fits = base + 9 <= width; // the pixels are read eight at once
        for (size_t j = 0; j < 8; ++j) {
            const int32_t nearAt = c.first[8 * g + j] - base, farAt = nearAt + c.step[8 * g + j] - 1;
            fits = fits && nearAt >= 0 && nearAt < 8 && farAt >= 0 && farAt < 8;
            c.near[8 * g + j] = nearAt, c.far[8 * g + j] = farAt;
            // Pixel j's lanes: pixels 0, 1 (4, 5) are the low half of the low (high) 128 bits.
            const bool high = (j & 2) != 0;
            const size_t lane = 16 * g + 4 * ((j & 1) + 2 * (j >> 2));
            for (size_t ch = 0; ch < 4; ++ch) {
                (high ? c.keepHigh : c.keepLow)[lane + ch] = c.keep[4 * (8 * g + j) + ch];
                (high ? c.takeHigh : c.takeLow)[lane + ch] = c.take[4 * (8 * g + j) + ch];
            }
        }
        if (fits) c.base[g] = base;
    }
}

// One picture row filtered across at the columns' taps, the run of columns [c0, c0 + n): four
// 16-bit channels a pixel, each rounded to a byte as the first step of the filtering rounds it.
void acrossColumns(const uint32_t* row, const ColumnTaps& c, size_t c0, size_t n, uint16_t* out) {
    const int32_t* first = c.first.data() + c0;
    const int32_t* step = c.step.data() + c0;
    const int16_t* keep = c.keep.data() + 4 * c0;
    const int16_t* take = c.take.data() + 4 * c0;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
    for (; i + 2 <= n; i += 2) {
        const __m128i near = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(row[first[i]])),
                                                                  _mm_cvtsi32_si128(static_cast<int>(row[first[i + 1]]))),
                                               zero);
        const __m128i far = _mm_unpacklo_epi8(
            _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(row[first[i] + step[i]])),
                               _mm_cvtsi32_si128(static_cast<int>(row[first[i + 1] + step[i + 1]]))),
            zero);
        const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep + 4 * i));
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(take + 4 * i));
        const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(near, k), _mm_mullo_epi16(far, w)), half);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), _mm_srli_epi16(sum, 8));
    }
#endif
    for (; i < n; ++i) {
        const uint32_t a = row[first[i]], b = row[first[i] + step[i]];
        const uint32_t k = static_cast<uint32_t>(keep[4 * i]), w = static_cast<uint32_t>(take[4 * i]);
        for (int ch = 0; ch < 4; ++ch)
            out[4 * i + ch] = static_cast<uint16_t>((channel(a, ch) * k + channel(b, ch) * w + 128) >> 8);
    }
}

#if defined(QUELM_EIGHT_COLUMNS)
// The same for the eight-column groups from g on, `groups` of them: eight pixels read at once and
// the texels picked from them.
__attribute__((target("avx2"))) void acrossGroups(const uint32_t* row, const ColumnTaps& c, size_t g, size_t groups,
                                                 uint16_t* out) {
    const __m256i zero = _mm256_setzero_si256(), half = _mm256_set1_epi16(128);
    for (size_t end = g + groups; g < end; ++g, out += 32) {
        if (c.base[g] < 0) {
            acrossColumns(row, c, 8 * g, 8, out);
            continue;
        }
        const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + c.base[g]));
        const __m256i near = _mm256_permutevar8x32_epi32(
            pixels, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.near.data() + 8 * g)));
        const __m256i far = _mm256_permutevar8x32_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + c.base[g] + 1)), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.far.data() + 8 * g)));
        const __m256i keepLow = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.keepLow.data() + 16 * g));
        const __m256i takeLow = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.takeLow.data() + 16 * g));
        const __m256i keepHigh = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.keepHigh.data() + 16 * g));
        const __m256i takeHigh = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.takeHigh.data() + 16 * g));
        const __m256i low = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(near, zero), keepLow),
                                              _mm256_mullo_epi16(_mm256_unpacklo_epi8(far, zero), takeLow)),
                             half),
            8);
        const __m256i high = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(near, zero), keepHigh),
                                              _mm256_mullo_epi16(_mm256_unpackhi_epi8(far, zero), takeHigh)),
                             half),
            8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(low, high, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16), _mm256_permute2x128_si256(low, high, 0x31));
    }
}
#endif

void acrossRow(const uint32_t* row, const ColumnTaps& c, size_t c0, size_t n, uint16_t* out) {
#if defined(QUELM_EIGHT_COLUMNS)
    if (eightColumns()) {
        const size_t head = std::min(n, (8 - c0 % 8) % 8);
        acrossColumns(row, c, c0, head, out);
        const size_t g = (c0 + head) / 8, groups = std::min((n - head) / 8, c.base.size() - std::min(g, c.base.size()));
        acrossGroups(row, c, g, groups, out + 4 * head);
        const size_t done = head + 8 * groups;
        acrossColumns(row, c, c0 + done, n - done, out + 4 * done);
        return;
    }
#endif
    acrossColumns(row, c, c0, n, out);
}

// Two rows filtered across into pixels, the second weighted `weight` 256ths: the second step of
// the filtering. Every sum stays below 65536.
QUELM_VECTOR_CLONES void downRows(const uint16_t* __restrict top, const uint16_t* __restrict bottom, uint32_t weight,
                                  size_t n, uint32_t* __restrict out) {
    const auto k = static_cast<uint16_t>(256 - weight), w = static_cast<uint16_t>(weight);
    auto* bytes = reinterpret_cast<uint8_t*>(out);
    for (size_t i = 0; i < 4 * n; ++i)
        bytes[i] = static_cast<uint8_t>(
            static_cast<uint16_t>(static_cast<uint16_t>(top[i] * k) + static_cast<uint16_t>(bottom[i] * w) + 128) >> 8);
}

// Red and blue change places.
QUELM_VECTOR_CLONES void swapped(uint32_t* __restrict pixels, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const uint32_t p = pixels[i];
        pixels[i] = (p & 0xff00ff00u) | ((p >> 16) & 255u) | ((p & 255u) << 16);
    }
}

// finish() of the picture programs on blue-first pixels: the tone curve, the highlight lift and
// the colour map, clamped; then the opacity. Without `Lift` the highlight is 0, and so is the
// lift: adding it changes no byte.
template <bool Lift>
QUELM_VECTOR_CLONES void toned(const ColourTone& t, float opacity, uint32_t* __restrict pixels, size_t n) {
    const float m00 = t.matrix[0][0], m01 = t.matrix[0][1], m02 = t.matrix[0][2];
    const float m10 = t.matrix[1][0], m11 = t.matrix[1][1], m12 = t.matrix[1][2];
    const float m20 = t.matrix[2][0], m21 = t.matrix[2][1], m22 = t.matrix[2][2];
    const float s0 = t.shift[0], s1 = t.shift[1], s2 = t.shift[2];
    const float gain = t.gain, offset = t.offset, highlight = t.highlight;
    constexpr float k255 = 1.0f / 255.0f;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t p = pixels[i];
        float b = static_cast<float>(channel(p, 0)) * k255 * gain + offset;
        float g = static_cast<float>(channel(p, 1)) * k255 * gain + offset;
        float r = static_cast<float>(channel(p, 2)) * k255 * gain + offset;
        if constexpr (Lift) {
            const float luma = 0.2126f * unit(r) + 0.7152f * unit(g) + 0.0722f * unit(b);
            const float k = unit((luma - 0.2f) * (1.0f / 0.7f));
            const float lift = highlight * k * k * (3.0f - 2.0f * k);
            r += lift, g += lift, b += lift;
        }
        const uint32_t R = byteOf(m00 * r + m01 * g + m02 * b + s0);
        const uint32_t G = byteOf(m10 * r + m11 * g + m12 * b + s1);
        const uint32_t B = byteOf(m20 * r + m21 * g + m22 * b + s2);
        const uint32_t A = byteOf(static_cast<float>(channel(p, 3)) * k255 * opacity);
        pixels[i] = B | (G << 8) | (R << 16) | (A << 24);
    }
}

QUELM_VECTOR_CLONES void faded(float opacity, uint32_t* __restrict pixels, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const uint32_t p = pixels[i];
        const uint32_t a = byteOf(static_cast<float>(p >> 24) * (1.0f / 255.0f) * opacity);
        pixels[i] = (p & 0x00ffffffu) | (a << 24);
    }
}

// mix(a, b, weight) of each channel, rounded to a byte.
QUELM_VECTOR_CLONES void mixed(const uint32_t* __restrict a, const uint32_t* __restrict b, float weight, size_t n,
                               uint32_t* __restrict out) {
    const float keep = 1.0f - weight;
    for (size_t i = 0; i < n; ++i) {
        uint32_t r = 0;
        for (int k = 0; k < 4; ++k) {
            const float c = static_cast<float>(channel(a[i], k)) * keep + static_cast<float>(channel(b[i], k)) * weight;
            r |= static_cast<uint32_t>(static_cast<int32_t>(c + 0.5f)) << (8 * k);
        }
        out[i] = r;
    }
}

// mix(a, flat, weight) or mix(flat, a, weight) with `flat` one colour for every pixel.
QUELM_VECTOR_CLONES void mixedWith(const uint32_t* __restrict a, uint32_t flat, float weight, bool flatFirst, size_t n,
                                   uint32_t* __restrict out) {
    const float wa = flatFirst ? weight : 1.0f - weight, wf = 1.0f - wa;
    float f[4];
    for (int k = 0; k < 4; ++k) f[k] = static_cast<float>(channel(flat, k)) * wf + 0.5f;
    for (size_t i = 0; i < n; ++i) {
        uint32_t r = 0;
        for (int k = 0; k < 4; ++k)
            r |= static_cast<uint32_t>(static_cast<int32_t>(static_cast<float>(channel(a[i], k)) * wa + f[k])) << (8 * k);
        out[i] = r;
    }
}

QUELM_VECTOR_CLONES void chosen(const uint32_t* __restrict a, const uint32_t* __restrict b,
                                const uint8_t* __restrict second, size_t n, uint32_t* __restrict out) {
    for (size_t i = 0; i < n; ++i) out[i] = second[i] ? b[i] : a[i];
}

// The fragments into the covered pixels of a target run: over it (colour by the fragment's
// alpha, alpha by one and one minus it) or in its place.
QUELM_VECTOR_CLONES void blended(const uint32_t* __restrict colour, const uint8_t* __restrict inside, size_t n,
                                 uint32_t* __restrict target) {
    for (size_t i = 0; i < n; ++i) {
        const uint32_t s = colour[i], d = target[i];
        const uint32_t a = s >> 24, keep = 255 - a;
        uint32_t r = 0;
        for (int k = 0; k < 3; ++k) r |= std::min(times(channel(s, k), a) + times(channel(d, k), keep), 255u) << (8 * k);
        r |= std::min(a + times(d >> 24, keep), 255u) << 24;
        target[i] = inside[i] ? r : d;
    }
}

// Whether every fragment of the run has alpha 255: over the target, each then gives its own
// pixel, as in place of it.
QUELM_VECTOR_CLONES bool allOpaque(const uint32_t* __restrict colour, size_t n) {
    uint32_t all = ~0u;
    for (size_t i = 0; i < n; ++i) all &= colour[i];
    return (all >> 24) == 255u;
}

QUELM_VECTOR_CLONES void replaced(const uint32_t* __restrict colour, const uint8_t* __restrict inside, size_t n,
                                  uint32_t* __restrict target) {
    for (size_t i = 0; i < n; ++i) target[i] = inside[i] ? colour[i] : target[i];
}

// Where along the row (pixel centres px) the quad point's coordinate c = c0 + cx px lies in
// [0, 1): [from, to), widened by a pixel on each side; the loops decide each pixel exactly.
void spanOf(float c0, float cx, float& from, float& to) {
    if (cx == 0.0f) {
        if (!(c0 >= 0.0f && c0 < 1.0f)) from = 1, to = 0;
        return;
    }
    float a = -c0 / cx, b = (1.0f - c0) / cx;
    if (a > b) std::swap(a, b);
    from = std::max(from, a - 1.0f), to = std::min(to, b + 1.0f);
}

// --- Upright layers ---------------------------------------------------------------------------
// An unturned item over an unturned picture (or a transition between such pictures) samples each
// target column at the same texel columns in every row, and each row at the same texel rows in
// every column: the taps of the columns are found once for the box, those of a row once for the
// row, and a picture row filtered across serves the next target rows too. The pixels are those of
// the general loops, step by step.

bool isUpright(const ComposedLayer& l) {
    if (l.uy != 0.0f || l.vx != 0.0f) return false;
    switch (l.program) {
    case LayerProgram::picture: return l.toTexX[1] == 0.0f && l.toTexY[0] == 0.0f;
    case LayerProgram::cross:
    case LayerProgram::fadeBlack:
    case LayerProgram::fadeWhite: return true;
    default: return false;
    }
}

// An upright layer's columns over the box's columns [x, x + w): which are covered, and the taps
// of each picture it samples.
struct UprightLayer {
    bool on = false;
    std::vector<uint8_t> inside;
    ColumnTaps side[2];
};

// The texel point of row v of an upright layer's picture p (a w x h picture); the quad point's u
// does not change it.
float rowTexel(const ComposedLayer& l, const SourcePicture& p, float v) {
    const float u = 0.5f;
    float tx = 0, ty = 0;
    const float w = static_cast<float>(p.width), h = static_cast<float>(p.height);
    if (l.program == LayerProgram::picture)
        blockTexels(l, &u, &v, 1, w, h, &tx, &ty);
    else
        texels(&u, &v, 1, w, h, &tx, &ty);
    return ty;
}

void prepareUpright(const ComposedLayer& l, int x, int y, uint32_t w, UprightLayer& up) {
    up.on = isUpright(l);
    if (!up.on) return;
    thread_local std::vector<float> u, v, tx, ty;
    thread_local std::vector<int32_t> weight;
    for (auto* f : {&u, &v, &tx, &ty}) f->resize(w);
    weight.resize(w);
    up.inside.resize(w);
    // Any row gives the same quad points' u; any v inside the quad leaves the coverage to u.
    const float rowU = l.u0 + l.uy * (static_cast<float>(y) + 0.5f);
    quadPoints(rowU, l.ux, 0.5f, 0.0f, x, w, u.data(), v.data(), up.inside.data());
    for (int k = 0; k < 2; ++k) {
        const SourcePicture& p = k == 0 ? l.left : l.right;
        if (k == 1 && l.program == LayerProgram::picture) break;
        const float pw = static_cast<float>(p.width), ph = static_cast<float>(p.height);
        if (l.program == LayerProgram::picture)
            blockTexels(l, u.data(), v.data(), w, pw, ph, tx.data(), ty.data());
        else
            texels(u.data(), v.data(), w, pw, ph, tx.data(), ty.data());
        ColumnTaps& c = up.side[k];
        c.first.resize(w), c.step.resize(w), c.keep.resize(4 * static_cast<size_t>(w)), c.take.resize(4 * static_cast<size_t>(w));
        axisTaps(static_cast<int>(p.width), tx.data(), w, c.first.data(), c.step.data(), weight.data());
        for (size_t i = 0; i < w; ++i)
            for (size_t ch = 0; ch < 4; ++ch) {
                c.keep[4 * i + ch] = static_cast<int16_t>(256 - weight[i]);
                c.take[4 * i + ch] = static_cast<int16_t>(weight[i]);
            }
        groupColumns(c, w, static_cast<int>(p.width));
    }
}

// The last two picture rows of one side filtered across, for the run of columns they were
// filtered for.
struct AcrossRows {
    int row[2] = {-1, -1};
    size_t c0[2] = {0, 0}, n[2] = {0, 0};
    std::vector<uint16_t> filtered[2];
};

// Picture row r filtered across for columns [c0, c0 + n), from `rows` when it holds it; a new
// one takes the place of the row other than `keep`.
const uint16_t* across(const SourcePicture& p, const ColumnTaps& c, int r, size_t c0, size_t n, int keep,
                       AcrossRows& rows) {
    for (int k = 0; k < 2; ++k)
        if (rows.row[k] == r && rows.c0[k] == c0 && rows.n[k] == n) return rows.filtered[k].data();
    const int k = rows.row[0] == keep ? 1 : 0;
    rows.row[k] = r, rows.c0[k] = c0, rows.n[k] = n;
    rows.filtered[k].resize(4 * n);
    acrossRow(reinterpret_cast<const uint32_t*>(p.pixels) + static_cast<size_t>(r) * p.width, c, c0, n,
              rows.filtered[k].data());
    return rows.filtered[k].data();
}

// One side of an upright layer sampled in row v over columns [c0, c0 + n) of the box.
void sampleUpright(const ComposedLayer& l, const SourcePicture& p, const ColumnTaps& c, float v, size_t c0, size_t n,
                   AcrossRows& rows, uint32_t* out) {
    const float ty = rowTexel(l, p, v);
    int32_t r = 0, step = 0, weight = 0;
    axisTaps(static_cast<int>(p.height), &ty, 1, &r, &step, &weight);
    const uint16_t* top = across(p, c, r, c0, n, -1, rows);
    // A row sampled on its texels' centres takes nothing of the next.
    const uint16_t* bottom = weight ? across(p, c, r + step, c0, n, r, rows) : top;
    downRows(top, bottom, static_cast<uint32_t>(weight), n, out);
    if (p.redFirst) swapped(out, n);
}

// The layer's picture program after sampling, and the blend, for a run of n pixels of which
// `inside` are covered.
void finishRun(const ComposedLayer& l, uint32_t* colour, const uint8_t* inside, size_t n, uint32_t* target) {
    if (l.program == LayerProgram::picture) {
        if (l.tone && l.tone->highlight != 0.0f)
            toned<true>(*l.tone, l.opacity, colour, n);
        else if (l.tone)
            toned<false>(*l.tone, l.opacity, colour, n);
        else if (l.opacity < 1.0f)
            faded(l.opacity, colour, n);
    }
    if (l.blend && !allOpaque(colour, n))
        blended(colour, inside, n, target);
    else
        replaced(colour, inside, n, target);
}

// The run of an upright layer from box column c0 on in a row at quad point v.
void composeUpright(const ComposedLayer& l, const UprightLayer& up, AcrossRows* rows, float rowV, size_t c0, size_t n,
                    Scratch& s, uint32_t* target) {
    uint32_t* colour = s.colour.data();
    const float p = l.progress;
    switch (l.program) {
    case LayerProgram::picture: sampleUpright(l, l.left, up.side[0], rowV, c0, n, rows[0], colour); break;
    case LayerProgram::cross:
        sampleUpright(l, l.left, up.side[0], rowV, c0, n, rows[0], s.left.data());
        sampleUpright(l, l.right, up.side[1], rowV, c0, n, rows[1], s.right.data());
        mixed(s.left.data(), s.right.data(), p, n, colour);
        break;
    default: { // the fades
        const uint32_t flat = l.program == LayerProgram::fadeBlack ? 0xff000000u : 0xffffffffu;
        if (p < 0.5f) {
            sampleUpright(l, l.left, up.side[0], rowV, c0, n, rows[0], s.left.data());
            mixedWith(s.left.data(), flat, p * 2.0f, false, n, colour);
        } else {
            sampleUpright(l, l.right, up.side[1], rowV, c0, n, rows[1], s.right.data());
            mixedWith(s.right.data(), flat, p * 2.0f - 1.0f, true, n, colour);
        }
        break;
    }
    }
    finishRun(l, colour, up.inside.data() + c0, n, target);
}

void composeRun(const ComposedLayer& l, float rowU, float rowV, int x, size_t n, Scratch& s, uint32_t* target) {
    quadPoints(rowU, l.ux, rowV, l.vx, x, n, s.u.data(), s.v.data(), s.inside.data());
    const auto sample = [&](const SourcePicture& p, const float* ss, const float* tt, uint32_t* out) {
        texels(ss, tt, n, static_cast<float>(p.width), static_cast<float>(p.height), s.ax.data(), s.ay.data());
        filtered(p, s.ax.data(), s.ay.data(), n, s, out);
        if (p.redFirst) swapped(out, n);
    };
    uint32_t* colour = s.colour.data();
    const float p = l.progress;
    switch (l.program) {
    case LayerProgram::picture:
        blockTexels(l, s.u.data(), s.v.data(), n, static_cast<float>(l.left.width), static_cast<float>(l.left.height),
                    s.ax.data(), s.ay.data());
        filtered(l.left, s.ax.data(), s.ay.data(), n, s, colour);
        if (l.left.redFirst) swapped(colour, n);
        break;
    case LayerProgram::cross:
        sample(l.left, s.u.data(), s.v.data(), s.left.data());
        sample(l.right, s.u.data(), s.v.data(), s.right.data());
        mixed(s.left.data(), s.right.data(), p, n, colour);
        break;
    case LayerProgram::fadeBlack:
    case LayerProgram::fadeWhite: {
        const uint32_t flat = l.program == LayerProgram::fadeBlack ? 0xff000000u : 0xffffffffu;
        if (p < 0.5f) {
            sample(l.left, s.u.data(), s.v.data(), s.left.data());
            mixedWith(s.left.data(), flat, p * 2.0f, false, n, colour);
        } else {
            sample(l.right, s.u.data(), s.v.data(), s.right.data());
            mixedWith(s.right.data(), flat, p * 2.0f - 1.0f, true, n, colour);
        }
        break;
    }
    case LayerProgram::box:
    case LayerProgram::wipe:
    case LayerProgram::push:
    case LayerProgram::grow: {
        // Points on each side and which side each pixel shows.
        float* bs = s.bx.data();
        float* bt = s.by.data();
        float* as = s.u.data();
        const float* at = s.v.data();
        for (size_t i = 0; i < n; ++i) {
            const float u = s.u[i], v = s.v[i];
            bool right = false;
            float su = u, sv = v, ru = u;
            switch (l.program) {
            case LayerProgram::box: right = std::max(std::abs(u - 0.5f), std::abs(v - 0.5f)) < p * 0.5f; break;
            case LayerProgram::wipe: right = u < p; break;
            case LayerProgram::push:
                su = u + p;
                right = su >= 1.0f;
                ru = su - 1.0f;
                break;
            default: {
                const float du = u - 0.5f, dv = v - 0.5f;
                right = p > 0.0f && std::max(std::abs(du), std::abs(dv)) < p * 0.5f;
                if (right) ru = du / p + 0.5f, sv = dv / p + 0.5f;
                break;
            }
            }
            s.second[i] = right;
            bs[i] = ru;
            bt[i] = l.program == LayerProgram::grow ? sv : v;
            if (l.program == LayerProgram::push) as[i] = su;
        }
        sample(l.left, as, at, s.left.data());
        sample(l.right, bs, bt, s.right.data());
        chosen(s.left.data(), s.right.data(), s.second.data(), n, colour);
        break;
    }
    }
    // The quad points were overwritten by the push's first side; coverage was decided before.
    finishRun(l, colour, s.inside.data(), n, target);
}

} // namespace

void composeLayers(const ComposedLayer* layers, size_t count, uint8_t* target, size_t stride, int x, int y, uint32_t w,
                   uint32_t h) {
    if (!count || !w || !h) return;
    thread_local std::vector<UprightLayer> uprights;
    if (uprights.size() < count) uprights.resize(count);
    for (size_t i = 0; i < count; ++i) prepareUpright(layers[i], x, y, w, uprights[i]);
    const UprightLayer* upright = uprights.data();
    const uint32_t bands = std::min<uint32_t>(h, 16);
    WorkerPool::shared().share(bands, 3, [&](uint32_t band) {
        thread_local Scratch s;
        thread_local std::vector<AcrossRows> rows;
        s.fit(w);
        // Filtered rows are the band's own: the pictures are new with every call.
        rows.resize(std::max(rows.size(), 2 * count));
        for (AcrossRows& r : rows) r.row[0] = r.row[1] = -1;
        for (uint32_t row = h * band / bands, end = h * (band + 1) / bands; row < end; ++row) {
            const float py = static_cast<float>(y + static_cast<int>(row)) + 0.5f;
            auto* line = reinterpret_cast<uint32_t*>(target + row * stride);
            // The top layer that covers the whole row opaquely hides those under it. Quad points
            // change monotonically along the row, so the row's first and last pixels decide.
            size_t bottom = 0;
            const float left = static_cast<float>(x) + 0.5f, right = static_cast<float>(x + static_cast<int>(w)) - 0.5f;
            for (size_t i = count; i-- > 0;) {
                const ComposedLayer& l = layers[i];
                if (!l.opaque) continue;
                const float rowU = l.u0 + l.uy * py, rowV = l.v0 + l.vy * py;
                const float u0 = rowU + l.ux * left, u1 = rowU + l.ux * right;
                const float v0 = rowV + l.vx * left, v1 = rowV + l.vx * right;
                const auto in = [](float c) { return c >= 0.0f && c < 1.0f; };
                if (in(u0) && in(u1) && in(v0) && in(v1)) {
                    bottom = i;
                    break;
                }
            }
            for (size_t i = bottom; i < count; ++i) {
                const ComposedLayer& l = layers[i];
                const float rowU = l.u0 + l.uy * py, rowV = l.v0 + l.vy * py;
                float from = static_cast<float>(x), to = static_cast<float>(x) + static_cast<float>(w);
                spanOf(rowU, l.ux, from, to);
                spanOf(rowV, l.vx, from, to);
                if (!(from < to)) continue;
                // Pixel columns whose centre may lie in the span.
                const int first = std::max(x, static_cast<int>(std::floor(from)));
                const int last = std::min(x + static_cast<int>(w), static_cast<int>(std::ceil(to)));
                if (first >= last) continue;
                if (upright[i].on)
                    composeUpright(l, upright[i], &rows[2 * i], rowV, static_cast<size_t>(first - x),
                                   static_cast<size_t>(last - first), s, line + (first - x));
                else
                    composeRun(l, rowU, rowV, first, static_cast<size_t>(last - first), s, line + (first - x));
            }
        }
    });
}

} // namespace quelm
