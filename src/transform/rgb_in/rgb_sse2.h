// The SSE2 classes' weighing of 16 pixels at once: the components of each
// pixel type at 16-bit scale, the Q14 weights in 32-bit sums. Unaligned loads
// only; the arithmetic is exactly that of WeighSimd (rgb_kernels.h).
#pragma once

#include <emmintrin.h>

#include <type_traits>

#include "transform/rgb_in/rgb_pixels.h"

namespace rgb_in {
namespace sse2 {

inline __m128i Load(const u8* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Unsigned 32-bit lanes (values 0 .. 65535) of a and b into eight 16-bit lanes.
inline __m128i PackUnsigned(__m128i a, __m128i b) {
    const __m128i bias = _mm_set1_epi32(32768);
    const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(a, bias), _mm_sub_epi32(b, bias));
    return _mm_xor_si128(packed, _mm_set1_epi16(static_cast<short>(0x8000)));
}

// Element `k` of four four-element pixels of 16-bit words (8 pixels in four
// vectors, two pixels each) as 32-bit lanes: pixels 0-3 and 4-7.
inline void WordsOfPixels(const __m128i (&v)[4], int k, __m128i* lo, __m128i* hi) {
    const __m128i mask = _mm_set_epi32(0, 0xFFFF, 0, 0xFFFF);
    __m128i w[4];
    for (int i = 0; i < 4; ++i) {
        const __m128i shifted = _mm_and_si128(_mm_srl_epi64(v[i], _mm_cvtsi32_si128(16 * k)), mask);
        w[i] = _mm_shuffle_epi32(shifted, _MM_SHUFFLE(3, 1, 2, 0));  // values in lanes 0 and 1
    }
    *lo = _mm_unpacklo_epi64(w[0], w[1]);
    *hi = _mm_unpacklo_epi64(w[2], w[3]);
}

// Signed 2.14 components in 32-bit lanes (low 16 bits) to studio levels.
inline __m128i StudioLevels(__m128i v) {
    const __m128i low = _mm_and_si128(v, _mm_set1_epi32(0xFFFF));
    __m128i t = _mm_madd_epi16(low, _mm_set1_epi32(219));  // 219 x v, v signed
    t = _mm_srai_epi32(_mm_add_epi32(t, _mm_set1_epi32(262176)), 6);
    t = _mm_and_si128(t, _mm_cmpgt_epi32(t, _mm_setzero_si128()));
    const __m128i over = _mm_cmpgt_epi32(t, _mm_set1_epi32(65535));
    return _mm_or_si128(_mm_andnot_si128(over, t), _mm_and_si128(over, _mm_set1_epi32(65535)));
}

// R, G and B of 8 pixels at 16-bit scale (the SSE2 entry of each type).
template <class P>
void Entries(const u8* p, Positions pos, __m128i* rgb);

template <>
inline void Entries<Rgb8Pixels>(const u8* p, Positions pos, __m128i* rgb) {
    const __m128i a = Load(p), b = Load(p + 16);
    const int at[3] = {pos.r, pos.g, pos.b};
    const __m128i byte = _mm_set1_epi32(0xFF);
    for (int c = 0; c < 3; ++c) {
        const __m128i shift = _mm_cvtsi32_si128(8 * at[c]);
        const __m128i lo = _mm_and_si128(_mm_srl_epi32(a, shift), byte);
        const __m128i hi = _mm_and_si128(_mm_srl_epi32(b, shift), byte);
        rgb[c] = _mm_slli_epi16(_mm_packs_epi32(lo, hi), 8);
    }
}

template <class P>
inline void WordEntries(const u8* p, Positions pos, __m128i* rgb) {
    const __m128i v[4] = {Load(p), Load(p + 16), Load(p + 32), Load(p + 48)};
    const int at[3] = {pos.r, pos.g, pos.b};
    for (int c = 0; c < 3; ++c) {
        __m128i lo, hi;
        WordsOfPixels(v, at[c], &lo, &hi);
        if (std::is_same<P, Rgb214Pixels>::value) {
            lo = StudioLevels(lo);
            hi = StudioLevels(hi);
        }
        __m128i x = PackUnsigned(lo, hi);
        if (std::is_same<P, Rgb16Pixels>::value) {
            // v x 255/256 rounded to a multiple of 64.
            x = _mm_sub_epi16(x, _mm_srli_epi16(x, 8));
            x = _mm_slli_epi16(_mm_srli_epi16(_mm_add_epi16(x, _mm_set1_epi16(32)), 6), 6);
        }
        rgb[c] = x;
    }
}

template <>
inline void Entries<Rgb16Pixels>(const u8* p, Positions pos, __m128i* rgb) { WordEntries<Rgb16Pixels>(p, pos, rgb); }
template <>
inline void Entries<Rgb214Pixels>(const u8* p, Positions pos, __m128i* rgb) { WordEntries<Rgb214Pixels>(p, pos, rgb); }
template <>
inline void Entries<Rgb10In16Pixels>(const u8* p, Positions pos, __m128i* rgb) { WordEntries<Rgb10In16Pixels>(p, pos, rgb); }

// (a R + b G + g B + 8192) >> 14 of 8 pixels (unsigned entries, signed
// weights) into two vectors of four 32-bit sums: the entries enter as
// x - 32768 and the 32768 x (a + b + g) comes back as a constant.
inline void Weigh(const __m128i (&rgb)[3], const i32 (&w)[3], i32 offset, i32* out) {
    const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i r = _mm_xor_si128(rgb[0], flip), g = _mm_xor_si128(rgb[1], flip);
    const __m128i b = _mm_xor_si128(rgb[2], flip), zero = _mm_setzero_si128();
    const __m128i rg = _mm_set1_epi32(static_cast<i32>((static_cast<u32>(w[1]) << 16) | (static_cast<u32>(w[0]) & 0xFFFFu)));
    const __m128i b0 = _mm_set1_epi32(w[2] & 0xFFFF);
    const __m128i k = _mm_set1_epi32(32768 * (w[0] + w[1] + w[2]) + 8192);
    const __m128i add = _mm_set1_epi32(offset);
    for (int half = 0; half < 2; ++half) {
        const __m128i pairs = half == 0 ? _mm_unpacklo_epi16(r, g) : _mm_unpackhi_epi16(r, g);
        const __m128i blue = half == 0 ? _mm_unpacklo_epi16(b, zero) : _mm_unpackhi_epi16(b, zero);
        __m128i s = _mm_add_epi32(_mm_madd_epi16(pairs, rg), _mm_madd_epi16(blue, b0));
        s = _mm_add_epi32(_mm_srai_epi32(_mm_add_epi32(s, k), 14), add);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * half), s);
    }
}

// 16 pixels: w of luma and of both chroma components (offset 32768).
template <class P>
void WeighRun(const u8* p, Positions pos, const Weights& m, i32* wy, i32* wcb, i32* wcr) {
    for (int half = 0; half < 2; ++half) {
        __m128i rgb[3];
        Entries<P>(p + half * 8 * 4 * P::kBytes, pos, rgb);
        Weigh(rgb, m.y, 0, wy + 8 * half);
        Weigh(rgb, m.cb, 32768, wcb + 8 * half);
        Weigh(rgb, m.cr, 32768, wcr + 8 * half);
    }
}

}  // namespace sse2
}  // namespace rgb_in
