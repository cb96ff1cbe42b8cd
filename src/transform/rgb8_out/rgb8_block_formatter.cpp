// Decoded MCUs into 8-bit RGB pictures: YCbCr-coded (4:2:2) and RGB-coded.
#include <emmintrin.h>

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "transform/mcu_row_walker.h"
#include "transform/rgb8_out/rgb8_output_formatter.h"
#include "transform/rgb8_out/rgb8_sample.h"
#include "transform/rgb8_out/rgb_output_blocks.h"
#include "transform/rgb8_out/rgb_output_kernels.h"
#include "transform/rgb8_out/rgb_output_lines.h"

namespace {

using rgb_out::RgbCodedForm;

// SSE2 row of 16 RGB-coded pixels.
void WriteRgbCodedRowSse2(u8* out, const mcu_walk::Row& row, const RgbCodedForm& form) {
    // One 16-byte plane per component in the order R, G, B. The row brings six block pointers, two
    // per component with eight samples each: 0 and 1 for R, 2 and 3 for G, 4 and 5 for B.
    alignas(16) u8 c[3][16];
    for (int k = 0; k < 3; ++k) {
        auto map = [](__m128i s) {
            // The saturating add keeps samples near 65535 from wrapping round to black. A sample
            // of 6400 (level 100) gives 6408 >> 4 = 400 here, then 402 >> 2 = 100 on the next
            // line.
            const __m128i v = _mm_srli_epi16(_mm_adds_epu16(s, _mm_set1_epi16(8)), 4);
            return _mm_srli_epi16(_mm_add_epi16(v, _mm_set1_epi16(2)), 2);
        };
        const __m128i lo = map(rgb_out::LoadU(row.pointer[2 * k]));
        const __m128i hi = map(rgb_out::LoadU(row.pointer[2 * k + 1]));
        // The pack does the upper clamp: a sample of 65535 arrives as 1024 and is stored as 255.
        // Nothing raises 0 to 1 here, so black can be written as 0, unlike in the scalar class.
        _mm_store_si128(reinterpret_cast<__m128i*>(c[k]), _mm_packus_epi16(lo, hi));
    }
    // Only 4 and 3 reach this test, because FormatRgbCodedSse2 returns before the walk when the
    // order has no form.
    if (form.bytes == 4) {
        for (int p = 0; p < 16; ++p) {
            u8* px = out + 4 * p;
            px[form.r] = c[0][p];
            px[form.g] = c[1][p];
            px[form.b] = c[2][p];
            px[form.a] = Rgb8Sample::kAlpha;
        }
    } else {
        // Three-byte pixels fill exactly 48 bytes. form.a must not be used here: it is 0 in these
        // forms, which is the place of R in order 64 and of B in order 128.
        for (int p = 0; p < 16; ++p) {
            u8* px = out + 3 * p;
            px[form.r] = c[0][p];
            px[form.g] = c[1][p];
            px[form.b] = c[2][p];
        }
    }
}

}  // namespace

// --- CBaseDCTOutputFormatter_RGB_UCHAR -------------------------------------------------

void CBaseDCTOutputFormatter_RGB_UCHAR::WritePixelPair(u8* dst, const u16* positions, const u16* luma,
                                                       const u16* cb, const u16* cr, u8 next, u32 use601) {
    rgb_out::WritePixelPairT<Rgb8Sample, 4>(dst, positions, luma, cb, cr, next, use601);
}

LibraryResult_t CBaseDCTOutputFormatter_RGB_UCHAR::FormatBlocks(u16* src, void* dst, u32, u32 mcuCount,
                                                                DCTOutputCall_t* call) {
    // The false picks the scalar row writer, which accepts any componentOrder and places the
    // components by PositionsFor.
    return rgb_out::FormatYCbCrBlocks<Rgb8Sample>(*this, src, dst, mcuCount, call, false);
}

LibraryResult_t CBaseDCTOutputFormatter_RGB_UCHAR::ReservedOperation() { return kLibOk; }

// --- COptDCTOutputFormatter_RGB_UCHAR --------------------------------------------------

LibraryResult_t COptDCTOutputFormatter_RGB_UCHAR::FormatBlocks(u16* src, void* dst, u32, u32 mcuCount,
                                                               DCTOutputCall_t* call) {
    // The true picks the SSE2 rows. Their order check comes before the geometry update, so a
    // refused call leaves the formatter unchanged.
    return rgb_out::FormatYCbCrBlocks<Rgb8Sample>(*this, src, dst, mcuCount, call, true);
}

LibraryResult_t COptDCTOutputFormatter_RGB_UCHAR::ReservedOperation() { return kLibOk; }

// --- RGB-coded classes -------------------------------------------------------------------

LibraryResult_t CBaseDCTRGBOutputFormatter_RGB_UCHAR::FormatBlocks(u16* src, void* dst, u32, u32 mcuCount,
                                                                   DCTOutputCall_t* call) {
    // The last argument is the lower clamp of FromRgbCoded, so R, G and B are written as 1..255.
    return rgb_out::FormatRgbCodedScalar<Rgb8Sample>(*this, src, dst, mcuCount, call, 1);
}

LibraryResult_t CBaseDCTRGBOutputFormatter_RGB_UCHAR::ReservedOperation() { return kLibNotSupported; }

LibraryResult_t CBaseDCTRGBOutputFormatter_RGB_UCHAR::ConvertFromPlanar(const void*, const void*, const void*,
                                                                        void*, u32, u32, PlanarCall_t*) {
    return kLibNotSupported;
}

LibraryResult_t COptDCTRGBOutputFormatter_RGB_UCHAR::FormatBlocks(u16* src, void* dst, u32, u32 mcuCount,
                                                                  DCTOutputCall_t* call) {
    // The row writer stores 16 pixels whatever the picture size, which is why the walk refuses any
    // resolution but 1 before the first row.
    return rgb_out::FormatRgbCodedSse2<Rgb8Sample>(*this, src, dst, mcuCount, call, WriteRgbCodedRowSse2);
}

LibraryResult_t COptDCTRGBOutputFormatter_RGB_UCHAR::ReservedOperation() { return kLibNotSupported; }

LibraryResult_t COptDCTRGBOutputFormatter_RGB_UCHAR::ConvertFromPlanar(const void*, const void*, const void*,
                                                                       void*, u32, u32, PlanarCall_t*) {
    return kLibNotSupported;
}
