// The FormatBlocks bodies of the RGB families with 16-bit words (16-bit and
// 10-in-16-bit RGB) on the shared RGB bodies (rgb8_out/rgb_output_blocks.h),
// with the checks these families add.
#pragma once

#include <emmintrin.h>

#include "transform/rgb16_out/rgb_word_sample.h"
#include "transform/rgb8_out/rgb_output_blocks.h"

namespace rgb_out {

// YCbCr MCUs. The SSE2 twin answers 3 for an order other than 4 and 8 and
// changes nothing; the scalar twin writes such orders as A R G B.
template <class Policy>
LibraryResult_t FormatWordYCbCr(CDCTOutputFormatter& f, u16* src, void* dst, u32 mcuCount, DCTOutputCall_t* call,
                                bool sse2) {
    return FormatYCbCrBlocks<Policy>(f, src, dst, mcuCount, call, sse2);
}

// Sixteen RGB-coded pixels of one row in SSE2: eight samples from each of the
// six pointers, mapped by the policy, four-word orders through the word
// store, three-word orders from the mapped words.
template <class Policy>
void WriteRgbCodedWordsSse2(u16* out, const mcu_walk::Row& row, const RgbCodedForm& form) {
    __m128i c[3][2];
    for (int k = 0; k < 3; ++k)
        for (int h = 0; h < 2; ++h) c[k][h] = Policy::FromRgbCodedx8(LoadU(row.pointer[2 * k + h]));
    if (form.bytes == 4) {
        StoreWords16(out, c[0], c[1], c[2], form.b == 0 ? 8 : 4, 16, false, Policy::kAlpha);
        return;
    }
    alignas(16) u16 w[3][16];
    for (int k = 0; k < 3; ++k)
        for (int h = 0; h < 2; ++h) _mm_store_si128(reinterpret_cast<__m128i*>(w[k] + 8 * h), c[k][h]);
    for (int p = 0; p < 16; ++p) {
        u16* px = out + 3 * p;
        px[form.r] = w[0][p];
        px[form.g] = w[1][p];
        px[form.b] = w[2][p];
    }
}

// RGB-coded MCUs through the shared walks (3 for a layout other than 7).
template <class Policy>
LibraryResult_t FormatWordRgbCoded(CDCTOutputFormatter& f, u16* src, void* dst, u32 mcuCount, DCTOutputCall_t* call,
                                   bool sse2) {
    if (!sse2) return FormatRgbCodedScalar<Policy>(f, src, dst, mcuCount, call, 0);
    return FormatRgbCodedSse2<Policy>(f, src, dst, mcuCount, call, WriteRgbCodedWordsSse2<Policy>);
}

}  // namespace rgb_out
