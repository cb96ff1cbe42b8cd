// The output sample of the 2.14 fixed-point RGB pictures: four signed 16-bit
// words per pixel (A R G B or B G R A), 1.0 = 16384, studio black 0, studio
// white 16384, alpha 16384. Values below black and above white are kept.
//
// Every result of the RGB kernels is mapped by ScaleToFixed2_14, which reads
// a 16-bit value whose top ten bits carry a ten-bit studio-range level
// (black 64 << 6 = 4096 -> 0, white 940 << 6 = 60160 -> 16384):
//
//   SSE2 core      the clamped 8.8 value c with its lowest bit cleared
//   ten-bit        a ten-bit result v as v << 6
//   8-bit          an 8-bit result v as v << 8
//   RGB-coded      a block sample s (the 8-bit value times 64) as
//                  ((s + 8) >> 4) << 6
#pragma once

#include <emmintrin.h>

#include "platform/types.h"
#include "transform/rgb16_out/rgb_word_sample.h"
#include "transform/rgb8_out/rgb_output_kernels.h"

// floor((x * 1197 - 4900743) / 4096) as a signed word, in 32-bit arithmetic
// (only the low 16 bits are kept, so every x has a defined word).
inline i16 Fixed2_14Of(u16 x) {
    const u32 t = u32(x) * 1197u - 4900743u;
    return i16(u16(u32(i32(t) >> 12)));
}
inline void ScaleToFixed2_14(u16 x, i16* out) { *out = Fixed2_14Of(x); }

// The coefficient tables of the two-plane converters (ConvertFromPlanar420),
// indexed by matrixIndex 0..8: the Q16 matrices of the scalar twin and the
// Q13 pairs of the SSE2 twin. They are the tables every RGB family uses.
inline constexpr const i32 (&Rgb214MatrixTable)[9][9] = YuvToRgbMatrixTable;
inline constexpr const RgbCoefficientPair (&Rgb214CoefficientPairs)[9] = RgbCoefficientPairTable;

namespace rgb_out {

// Eight clamped core values (0..65535, unsigned 16-bit lanes) to 2.14 words:
// floor(((c >> 1) * 2394 - 4900743) / 4096), saturated to the signed range.
inline __m128i Fixed2_14x8(__m128i c) {
    const __m128i half = _mm_srli_epi16(c, 1);
    const __m128i zero = _mm_setzero_si128();
    const __m128i factor = _mm_set1_epi32(2394);
    const __m128i offset = _mm_set1_epi32(4900743);
    const __m128i lo = _mm_srai_epi32(_mm_sub_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(half, zero), factor), offset), 12);
    const __m128i hi = _mm_srai_epi32(_mm_sub_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(half, zero), factor), offset), 12);
    return _mm_packs_epi32(lo, hi);
}

// RGB-coded samples: ((s + 8) >> 4) << 6 kept to 16 bits, then mapped.
inline u16 RgbCodedTo2_14(u16 s) { return u16(Fixed2_14Of(u16(((u32(s) + 8) >> 4) << 6))); }
inline __m128i RgbCodedTo2_14(__m128i s) {
    const __m128i v = _mm_slli_epi16(_mm_srli_epi16(_mm_adds_epu16(s, _mm_set1_epi16(8)), 4), 6);
    return Fixed2_14x8(v);
}

}  // namespace rgb_out

struct Rgb214Sample {
    using Sample = u16;  // the signed word's bit pattern
    static constexpr u32 kBytesPerSample = 2;
    static constexpr Sample kAlpha = 16384;

    static Sample Map(u32 x) { return u16(Fixed2_14Of(u16(x))); }
    // A clamped core result (0..65535), its lowest bit cleared.
    static Sample FromCore(u32 v) { return Map(v & 0xFFFEu); }
    static Sample FromTenBit(i32 v) { return Map(u32(rgb_out::ClampI(v, 0, 1023)) << 6); }
    static Sample FromByte(i32 v) { return Map(u32(rgb_out::ClampI(v, 0, 255)) << 8); }
    static Sample FromRgbCoded(u16 s, i32 /*low*/) { return rgb_out::RgbCodedTo2_14(s); }
    static __m128i FromRgbCodedx8(__m128i s) { return rgb_out::RgbCodedTo2_14(s); }

    // Planes widened to 256 Y and 256 (C - 128).
    static __m128i LumaWords(__m128i bytes8) { return rgb_out::Widen256(bytes8); }
    static __m128i ChromaWords(__m128i bytes8) { return rgb_out::Centre256(bytes8); }

    static void Store16(Sample* dst, const __m128i rgb[3][2], u32 order, u32 count = 16, bool stream = false) {
        using rgb_out::Fixed2_14x8;
        const __m128i r[2] = {Fixed2_14x8(rgb[0][0]), Fixed2_14x8(rgb[0][1])};
        const __m128i g[2] = {Fixed2_14x8(rgb[1][0]), Fixed2_14x8(rgb[1][1])};
        const __m128i b[2] = {Fixed2_14x8(rgb[2][0]), Fixed2_14x8(rgb[2][1])};
        rgb_out::StoreWords16(dst, r, g, b, order, count, stream, kAlpha);
    }
};
