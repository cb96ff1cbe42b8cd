// Decoded MCUs into 2.14 RGB pictures: YCbCr-coded (4:2:2) and RGB-coded.
#include "transform/rgb16_out/rgb_word_blocks.h"
#include "transform/rgb214_out/rgb214_output_formatter.h"
#include "transform/rgb214_out/rgb214_sample.h"

namespace {

// Word positions of alpha, R, G, B: order 4 gives A R G B, any other B G R A.
rgb_out::PixelPositions Positions2_14(u32 order) {
    // Entries are the word indexes of alpha, R, G and B in that sequence, so {3, 2, 1, 0} puts B
    // in word 0 and alpha in word 3. The fallback runs the other way from StoreWords16, where only
    // order 8 selects B G R A; the two agree for orders 4 and 8 but not for other codes.
    return order == 4 ? rgb_out::PixelPositions{0, 1, 2, 3} : rgb_out::PixelPositions{3, 2, 1, 0};
}

// Shared by the scalar and SSE2 YCbCr classes, so `sse2` is the one thing that differs between
// their block output.
LibraryResult_t Format2_14(CDCTOutputFormatter& f, u16* src, void* dst, u32 mcuCount, DCTOutputCall_t* call,
                           bool sse2) {
    // Positions2_14 is handed over as a function, not called here; the template applies it to an
    // order itself, which keeps the layout rule of this family in one place.
    return rgb_out::FormatYCbCrBlocks<Rgb214Sample>(f, src, dst, mcuCount, call, sse2, Positions2_14);
}

}  // namespace

// --- BaseOutputFormatter_RGB_USHORT_2_14 ----------------------------------------------

void BaseOutputFormatter_RGB_USHORT_2_14::WritePixelPair(u16* dst, const u16* positions, const u16* luma,
                                                         const u16* cb, const u16* cr, u8 next, u32 use601) {
    // Touches no object state: layout, weights and chroma distance all come in as arguments.
    // `positions` must list alpha, R, G, B, as Positions2_14 does. With `next` 0 the second pixel
    // averages a chroma sample with itself and so keeps the pair's own colour.
    rgb_out::WritePixelPairT<Rgb214Sample, 4>(dst, positions, luma, cb, cr, next, use601);
}

LibraryResult_t BaseOutputFormatter_RGB_USHORT_2_14::FormatBlocks(u16* src, void* dst, u32, u32 mcuCount,
                                                                  DCTOutputCall_t* call) {
    // false selects the scalar arithmetic; the unnamed third argument is dropped.
    return Format2_14(*this, src, dst, mcuCount, call, false);
}

// Succeeds without doing anything, whereas the RGB-coded classes below refuse the same call.
LibraryResult_t BaseOutputFormatter_RGB_USHORT_2_14::ReservedOperation() { return kLibOk; }

// --- OptOutputFormatter_RGB_USHORT_2_14 -----------------------------------------------

LibraryResult_t OptOutputFormatter_RGB_USHORT_2_14::FormatBlocks(u16* src, void* dst, u32, u32 mcuCount,
                                                                 DCTOutputCall_t* call) {
    return Format2_14(*this, src, dst, mcuCount, call, true);
}

LibraryResult_t OptOutputFormatter_RGB_USHORT_2_14::ReservedOperation() { return kLibOk; }

// --- RGB-coded classes ---------------------------------------------------------------

LibraryResult_t CBaseDCTRGBOutputFormatter_RGB_USHORT_2_14::FormatBlocks(u16* src, void* dst, u32, u32 mcuCount,
                                                                         DCTOutputCall_t* call) {
    // RGB-coded samples need no colour matrix and bypass Positions2_14, whose two layouts could
    // not describe the three-word orders 64 and 128.
    return rgb_out::FormatWordRgbCoded<Rgb214Sample>(*this, src, dst, mcuCount, call, false);
}

LibraryResult_t CBaseDCTRGBOutputFormatter_RGB_USHORT_2_14::ReservedOperation() { return kLibNotSupported; }

// Refuses before looking at any argument, so null pointers also get kLibNotSupported and dst stays
// untouched.
LibraryResult_t CBaseDCTRGBOutputFormatter_RGB_USHORT_2_14::ConvertFromPlanar(const void*, const void*,
                                                                              const void*, void*, u32, u32,
                                                                              PlanarCall_t*) {
    return kLibNotSupported;
}

LibraryResult_t CBaseDCTRGBOutputFormatter_RGB_USHORT_2_14::ConvertFromPlanar420(const void*, const void*, void*,
                                                                                 u64, u32, PlanarCall_t*) {
    return kLibNotSupported;
}

LibraryResult_t COptDCTRGBOutputFormatter_RGB_USHORT_2_14::FormatBlocks(u16* src, void* dst, u32, u32 mcuCount,
                                                                        DCTOutputCall_t* call) {
    // Same template as the scalar class; the final true asks for the SSE2 variant, which accepts
    // full size only.
    return rgb_out::FormatWordRgbCoded<Rgb214Sample>(*this, src, dst, mcuCount, call, true);
}

LibraryResult_t COptDCTRGBOutputFormatter_RGB_USHORT_2_14::ReservedOperation() { return kLibNotSupported; }

LibraryResult_t COptDCTRGBOutputFormatter_RGB_USHORT_2_14::ConvertFromPlanar(const void*, const void*,
                                                                             const void*, void*, u32, u32,
                                                                             PlanarCall_t*) {
    return kLibNotSupported;
}

LibraryResult_t COptDCTRGBOutputFormatter_RGB_USHORT_2_14::ConvertFromPlanar420(const void*, const void*, void*,
                                                                                u64, u32, PlanarCall_t*) {
    return kLibNotSupported;
}
