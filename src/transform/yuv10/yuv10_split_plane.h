// Sixteen pixels of a split-plane line (layout in yuv10_input_formatter.h)
// as the 16-bit video values of the shared SSE2 row kernel
// (yuv16::StoreRowSse2): each ten-bit code times 64, in four vectors of two
// Y0 Cb Y1 Cr pairs. Reads 32 bytes of the 8-bit line at `high` and 8 bytes
// of the 2-bit line at `low`, neither aligned.
#pragma once

#include <emmintrin.h>

#include "platform/types.h"
#include "transform/yuv16/yuv16_input_walk.h"

namespace yuv10 {

inline void SplitPlaneVideoSse2(const u8* high, const u8* low, bool cbFirst, __m128i (&v)[4]) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lowBytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(low));
    // Each 2-bit byte into four 16-bit lanes (one per component of its
    // group), lane k shifted so that its field lands in bits 6-7.
    const __m128i spread = _mm_unpacklo_epi8(lowBytes, zero);  // 8 bytes as u16
    const __m128i twice0 = _mm_unpacklo_epi16(spread, spread), twice1 = _mm_unpackhi_epi16(spread, spread);
    const __m128i groups[4] = {_mm_unpacklo_epi32(twice0, twice0), _mm_unpackhi_epi32(twice0, twice0),
                               _mm_unpacklo_epi32(twice1, twice1), _mm_unpackhi_epi32(twice1, twice1)};
    const __m128i scale = _mm_setr_epi16(64, 16, 4, 1, 64, 16, 4, 1);
    const __m128i mask = _mm_set1_epi16(0xC0);
    for (int i = 0; i < 4; ++i) {
        // Groups 2i and 2i+1.
        const __m128i lowParts = _mm_srli_epi16(_mm_and_si128(_mm_mullo_epi16(groups[i], scale), mask), 6);
        const __m128i highParts =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(high + 8 * i)), zero);
        __m128i code = _mm_or_si128(_mm_slli_epi16(highParts, 2), lowParts);
        code = _mm_slli_epi16(code, 6);
        v[i] = cbFirst ? yuv16::SwapHalves(code) : code;
    }
}

}  // namespace yuv10
