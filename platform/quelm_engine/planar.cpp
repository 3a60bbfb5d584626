#include "planar.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "vector_clones.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quelm {
namespace {

// Fixed point with 16 fraction bits; chroma arrives as sixteen times its filtered value, so its
// weights carry a further 1/16 and luma is scaled by 16 to match.
constexpr int32_t fixed(double v) { return static_cast<int32_t>(v * 65536.0 + (v < 0 ? -0.5 : 0.5)); }
constexpr int32_t kY = fixed(255.0 / 219.0);
constexpr int32_t kRv = fixed(255.0 * 1.5748 / 224.0 / 16.0);
constexpr int32_t kGu = fixed(255.0 * -0.18732 / 224.0 / 16.0), kGv = fixed(255.0 * -0.46812 / 224.0 / 16.0);
constexpr int32_t kBu = fixed(255.0 * 1.8556 / 224.0 / 16.0);
constexpr int32_t kHalf = 1 << 15;

inline uint32_t clampByte(int32_t v) { return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Two chroma rows blended 3:1 (near, far) and spread to full width the same way: out[x] is
// sixteen times the filtered chroma of pixel column x, for the pixel columns [2 k0, 2 k1) of
// chroma columns [k0, k1). Every value fits in 16 bits (at most 16 x 255).
// `column` has room for cw + 2 values; `out` for 2 * cw.
QUELM_VECTOR_CLONES void chromaRow(const uint8_t* __restrict near, const uint8_t* __restrict far, uint32_t cw,
                                   uint32_t k0, uint32_t k1, int16_t* __restrict column, int16_t* __restrict out) {
    // column[1 + k] is chroma column k; the edges repeat into column[0] and column[cw + 1]. The
    // columns [k0, k1) take their neighbours too.
    for (uint32_t k = std::max(k0, 1u) - 1, end = std::min(k1 + 1, cw); k < end; ++k)
        column[k + 1] = static_cast<int16_t>(3 * near[k] + far[k]);
    column[0] = column[1];
    column[cw + 1] = column[cw];
    uint32_t k = k0;
#if defined(__SSE2__)
    // Compilers do not vectorise the interleaving by themselves.
    for (; k + 8 <= k1; k += 8) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(column + k + 1));
        const __m128i c3 = _mm_add_epi16(_mm_add_epi16(c, c), c);
        const __m128i even = _mm_add_epi16(c3, _mm_loadu_si128(reinterpret_cast<const __m128i*>(column + k)));
        const __m128i odd = _mm_add_epi16(c3, _mm_loadu_si128(reinterpret_cast<const __m128i*>(column + k + 2)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * k), _mm_unpacklo_epi16(even, odd));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * k + 8), _mm_unpackhi_epi16(even, odd));
    }
#endif
    for (; k < k1; ++k) {
        out[2 * k] = static_cast<int16_t>(3 * column[k + 1] + column[k]);
        out[2 * k + 1] = static_cast<int16_t>(3 * column[k + 1] + column[k + 2]);
    }
}

QUELM_VECTOR_CLONES void pixelRow(const uint8_t* y, const int16_t* u, const int16_t* v, uint32_t w, uint8_t* out) {
    for (uint32_t x = 0; x < w; ++x) {
        const int32_t l = kY * (static_cast<int32_t>(y[x]) - 16) + kHalf;
        const int32_t cu = u[x] - 16 * 128, cv = v[x] - 16 * 128;
        const uint32_t r = clampByte((l + kRv * cv) >> 16);
        const uint32_t g = clampByte((l + kGu * cu + kGv * cv) >> 16);
        const uint32_t b = clampByte((l + kBu * cu) >> 16);
        const uint32_t pixel = b | (g << 8) | (r << 16) | 0xff000000u;
        std::memcpy(out + 4 * static_cast<size_t>(x), &pixel, 4);
    }
}

// Clamped to 0..1 (-0 to 0), on the bits: positive floats order as their bits do, and negative
// ones have the sign bit, so integer minimum and maximum clamp them, one instruction each where
// the float ones would take a compare and a blend.
inline float unit(float v) { return std::bit_cast<float>(std::clamp(std::bit_cast<int32_t>(v), 0, 0x3f800000)); }

// Straight colour of each pixel, 0 to 1, then the tone curve, the highlight lift and the colour
// map, clamped, as finish() in the picture programs does it. Without `Lift` the highlight is 0,
// and so is the lift: adding it changes no byte.
template <bool Lift>
QUELM_VECTOR_CLONES void tonedRow(const uint8_t* y, const int16_t* u, const int16_t* v, uint32_t w,
                                  const ColourTone& t, uint8_t* out) {
    const float m00 = t.matrix[0][0], m01 = t.matrix[0][1], m02 = t.matrix[0][2];
    const float m10 = t.matrix[1][0], m11 = t.matrix[1][1], m12 = t.matrix[1][2];
    const float m20 = t.matrix[2][0], m21 = t.matrix[2][1], m22 = t.matrix[2][2];
    const float s0 = t.shift[0], s1 = t.shift[1], s2 = t.shift[2];
    const float gain = t.gain, offset = t.offset, highlight = t.highlight;
    for (uint32_t x = 0; x < w; ++x) {
        const float l = (static_cast<float>(y[x]) - 16.0f) * (1.0f / 219.0f);
        const float cu = static_cast<float>(u[x] - 16 * 128) * (1.0f / (16.0f * 224.0f));
        const float cv = static_cast<float>(v[x] - 16 * 128) * (1.0f / (16.0f * 224.0f));
        float r = unit(l + 1.5748f * cv);
        float g = unit(l - 0.18732f * cu - 0.46812f * cv);
        float b = unit(l + 1.8556f * cu);
        r = r * gain + offset, g = g * gain + offset, b = b * gain + offset;
        if constexpr (Lift) {
            const float luma = 0.2126f * unit(r) + 0.7152f * unit(g) + 0.0722f * unit(b);
            const float k = unit((luma - 0.2f) * (1.0f / 0.7f));
            const float lift = highlight * k * k * (3.0f - 2.0f * k);
            r += lift, g += lift, b += lift;
        }
        const float rr = m00 * r + m01 * g + m02 * b + s0;
        const float gg = m10 * r + m11 * g + m12 * b + s1;
        const float bb = m20 * r + m21 * g + m22 * b + s2;
        const uint32_t R = static_cast<uint32_t>(static_cast<int32_t>(unit(rr) * 255.0f + 0.5f));
        const uint32_t G = static_cast<uint32_t>(static_cast<int32_t>(unit(gg) * 255.0f + 0.5f));
        const uint32_t B = static_cast<uint32_t>(static_cast<int32_t>(unit(bb) * 255.0f + 0.5f));
        const uint32_t pixel = B | (G << 8) | (R << 16) | 0xff000000u;
        std::memcpy(out + 4 * static_cast<size_t>(x), &pixel, 4);
    }
}

// Rows [part.y, part.y + part.height) of a frame through `row`, which gets each pixel row with its
// filtered chroma, indexed by pixel column as the row is (only the part's columns are filled in).
template <class Row>
void convertFrame(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint32_t w, uint32_t h, const PlaneRect& part,
                  Row row) {
    const uint32_t cw = w / 2, ch = h / 2;
    if (cw == 0 || ch == 0) return;
    thread_local std::vector<int16_t> scratch;
    scratch.resize((static_cast<size_t>(cw) + 2) * 2 + static_cast<size_t>(w) * 2);
    int16_t* column = scratch.data();
    int16_t* column2 = column + cw + 2;
    int16_t* rowU = column2 + cw + 2;
    int16_t* rowV = rowU + w;
    // The chroma columns of the part's pixel columns.
    const uint32_t k0 = part.x / 2, k1 = std::min(cw, (part.x + part.width + 1) / 2);
    for (uint32_t r = part.y; r < part.y + part.height; ++r) {
        // Pixel row 2k + 0 sits a quarter sample below chroma row k, towards k - 1; 2k + 1 towards k + 1.
        const uint32_t k = r / 2;
        const uint32_t other = (r & 1) ? std::min(k + 1, ch - 1) : (k == 0 ? 0 : k - 1);
        chromaRow(u + static_cast<size_t>(k) * cw, u + static_cast<size_t>(other) * cw, cw, k0, k1, column, rowU);
        chromaRow(v + static_cast<size_t>(k) * cw, v + static_cast<size_t>(other) * cw, cw, k0, k1, column2, rowV);
        row(y + static_cast<size_t>(r) * w, rowU, rowV, static_cast<size_t>(r - part.y));
    }
}

} // namespace

ColourTone colourTone(const float a[6]) {
    const float contrast = a[0], brightness = a[1], highlight = a[2], hue = a[3], temperature = a[4],
                saturation = a[5];
    ColourTone t;
    t.gain = std::max(1.0f + contrast, 0.0f);
    t.offset = (brightness * 0.5f - 0.5f) * t.gain + 0.5f;
    t.highlight = highlight * 0.6f;
    // Saturation about the luma, after a hue turn about the grey axis (Rodrigues), after the
    // temperature shift.
    const float angle = hue * 3.14159265f, ca = std::cos(angle), sa = std::sin(angle);
    const float k = 0.57735027f;
    float turn[3][3];
    const float cross[3][3] = {{0, -k, k}, {k, 0, -k}, {-k, k, 0}}; // v -> k x v
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) turn[i][j] = (i == j ? ca : 0.0f) + sa * cross[i][j] + (1.0f - ca) * k * k;
    const float s = std::max(1.0f + saturation, 0.0f);
    const float luma[3] = {0.2126f, 0.7152f, 0.0722f};
    float sat[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) sat[i][j] = (i == j ? s : 0.0f) + (1.0f - s) * luma[j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            t.matrix[i][j] = 0;
            for (int n = 0; n < 3; ++n) t.matrix[i][j] += sat[i][n] * turn[n][j];
        }
    const float warm[3] = {0.15f * temperature, 0.03f * temperature, -0.15f * temperature};
    for (int i = 0; i < 3; ++i) t.shift[i] = t.matrix[i][0] * warm[0] + t.matrix[i][1] * warm[1] + t.matrix[i][2] * warm[2];
    return t;
}

void planarToBgra(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint32_t w, uint32_t h, const PlaneRect& part,
                  const ColourTone* tone, uint8_t* out) {
    if (part.x + part.width > w || part.y + part.height > h) return;
    const size_t x0 = part.x, pitch = static_cast<size_t>(part.width) * 4;
    convertFrame(y, u, v, w, h, part, [&](const uint8_t* yr, const int16_t* ur, const int16_t* vr, size_t r) {
        if (tone && tone->highlight != 0.0f)
            tonedRow<true>(yr + x0, ur + x0, vr + x0, part.width, *tone, out + r * pitch);
        else if (tone)
            tonedRow<false>(yr + x0, ur + x0, vr + x0, part.width, *tone, out + r * pitch);
        else
            pixelRow(yr + x0, ur + x0, vr + x0, part.width, out + r * pitch);
    });
}

} // namespace quelm
