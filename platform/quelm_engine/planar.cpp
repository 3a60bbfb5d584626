#include "planar.h"

#include <algorithm>
#include <cstring>
#include <vector>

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

#define QUELM_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))

// Two chroma rows blended 3:1 (near, far) and spread to full width the same way: out[x] is
// sixteen times the filtered chroma of pixel column x.
// `column` has room for cw + 2 values; `out` for 2 * cw.
QUELM_VECTOR_CLONES void chromaRow(const uint8_t* __restrict near, const uint8_t* __restrict far, uint32_t cw,
                                   int32_t* __restrict column, int32_t* __restrict out) {
    // column[1 + k] is chroma column k; the edges repeat into column[0] and column[cw + 1].
    for (uint32_t k = 0; k < cw; ++k) column[k + 1] = 3 * near[k] + far[k];
    column[0] = column[1];
    column[cw + 1] = column[cw];
    uint32_t k = 0;
#if defined(__SSE2__)
    // Compilers do not vectorise the interleaving by themselves.
    for (; k + 4 <= cw; k += 4) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(column + k + 1));
        const __m128i c3 = _mm_add_epi32(_mm_add_epi32(c, c), c);
        const __m128i even = _mm_add_epi32(c3, _mm_loadu_si128(reinterpret_cast<const __m128i*>(column + k)));
        const __m128i odd = _mm_add_epi32(c3, _mm_loadu_si128(reinterpret_cast<const __m128i*>(column + k + 2)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * k), _mm_unpacklo_epi32(even, odd));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * k + 4), _mm_unpackhi_epi32(even, odd));
    }
#endif
    for (; k < cw; ++k) {
        out[2 * k] = 3 * column[k + 1] + column[k];
        out[2 * k + 1] = 3 * column[k + 1] + column[k + 2];
    }
}

QUELM_VECTOR_CLONES void pixelRow(const uint8_t* y, const int32_t* u, const int32_t* v, uint32_t w, uint8_t* out) {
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

} // namespace

void planarToBgra(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint32_t w, uint32_t h, uint8_t* out) {
    const uint32_t cw = w / 2, ch = h / 2;
    if (cw == 0 || ch == 0) return;
    thread_local std::vector<int32_t> scratch;
    scratch.resize((static_cast<size_t>(cw) + 2) * 2 + static_cast<size_t>(w) * 2);
    int32_t* column = scratch.data();
    int32_t* column2 = column + cw + 2;
    int32_t* rowU = column2 + cw + 2;
    int32_t* rowV = rowU + w;
    for (uint32_t row = 0; row < h; ++row) {
        // Pixel row 2k + 0 sits a quarter sample below chroma row k, towards k - 1; 2k + 1 towards k + 1.
        const uint32_t k = row / 2;
        const uint32_t other = (row & 1) ? std::min(k + 1, ch - 1) : (k == 0 ? 0 : k - 1);
        chromaRow(u + static_cast<size_t>(k) * cw, u + static_cast<size_t>(other) * cw, cw, column, rowU);
        chromaRow(v + static_cast<size_t>(k) * cw, v + static_cast<size_t>(other) * cw, cw, column2, rowV);
        pixelRow(y + static_cast<size_t>(row) * w, rowU, rowV, w, out + static_cast<size_t>(row) * w * 4);
    }
}

} // namespace quelm
