// Decoded MCUs into 16-bit RGB pictures: YCbCr-coded (4:2:2) and RGB-coded.
#include "transform/rgb16_out/rgb16_output_formatter.h"
#include "transform/rgb16_out/rgb_word_blocks.h"
#include "transform/rgb16_out/rgb_word_sample.h"

// --- CBaseDCTOutputFormatter_RGB_SHORT ----------------------------------------------

void CBaseDCTOutputFormatter_RGB_SHORT::WritePixelPair(u16* dst, const u16* positions, const u16* luma,
                                                       const u16* cb, const u16* cr, u8 next, u32 use601) {
    // A `next` of 0 gives the second pixel the pair's own chroma, since the rounded-up mean of two
    // equal samples is that sample.
    rgb_out::WritePixelPairT<Rgb16Sample, 4>(dst, positions, luma, cb, cr, next, use601);
}

LibraryResult_t CBaseDCTOutputFormatter_RGB_SHORT::FormatBlocks(u16* src, void* dst, u32, u32 mcuCount,
                                                                DCTOutputCall_t* call) {
    // The final flag picks the scalar arithmetic and, with it, the handling of odd orders: order
    // 64 is written as A R G B here, while the SSE2 twin answers 3.
    return rgb_out::FormatWordYCbCr<Rgb16Sample>(*this, src, dst, mcuCount, call, false);
}

LibraryResult_t CBaseDCTOutputFormatter_RGB_SHORT::ReservedOperation() { return kLibOk; }

// Touches none of its arguments, so kLibOk here does not mean a picture was written. The _10BitIn
// subclass overrides this with a real conversion.
LibraryResult_t CBaseDCTOutputFormatter_RGB_SHORT::ConvertFromPlanar(const void*, const void*, const void*, void*,
                                                                     u32, u32, PlanarCall_t*) {
    return kLibOk;
}

// --- COptDCTOutputFormatter_RGB_SHORT -----------------------------------------------

LibraryResult_t COptDCTOutputFormatter_RGB_SHORT::FormatBlocks(u16* src, void* dst, u32, u32 mcuCount,
                                                               DCTOutputCall_t* call) {
    // Same body as the scalar class with the SSE2 flag set; an order other than 4 and 8 leaves dst
    // unchanged.
    return rgb_out::FormatWordYCbCr<Rgb16Sample>(*this, src, dst, mcuCount, call, true);
}

LibraryResult_t COptDCTOutputFormatter_RGB_SHORT::ReservedOperation() { return kLibOk; }

// --- RGB-coded classes ---------------------------------------------------------------

LibraryResult_t CBaseDCTRGBOutputFormatter_RGB_SHORT::FormatBlocks(u16* src, void* dst, u32, u32 mcuCount,
                                                                   DCTOutputCall_t* call) {
    // The cap on each sample keeps the result within 16 bits: 16320 gives 65280 + 255 = 65535,
    // whereas an uncapped 16383 would give 65532 + 255 = 65787 and wrap. A mid level of 128 x 64 =
    // 8192 gives 32768 + 128 = 32896.
    return rgb_out::FormatWordRgbCoded<Rgb16Sample>(*this, src, dst, mcuCount, call, false);
}

LibraryResult_t CBaseDCTRGBOutputFormatter_RGB_SHORT::ReservedOperation() { return kLibNotSupported; }

// Refuses with an error, where the YCbCr scalar class answers kLibOk, so callers can tell that no
// lines came out.
LibraryResult_t CBaseDCTRGBOutputFormatter_RGB_SHORT::ConvertFromPlanar(const void*, const void*, const void*,
                                                                        void*, u32, u32, PlanarCall_t*) {
    return kLibNotSupported;
}

LibraryResult_t COptDCTRGBOutputFormatter_RGB_SHORT::FormatBlocks(u16* src, void* dst, u32, u32 mcuCount,
                                                                  DCTOutputCall_t* call) {
    // Works on 16 pixels of a row at a time. Four-word orders go through the shared word store
    // with the policy's alpha; three-word orders are placed pixel by pixel, 48 words per group.
    return rgb_out::FormatWordRgbCoded<Rgb16Sample>(*this, src, dst, mcuCount, call, true);
}

LibraryResult_t COptDCTRGBOutputFormatter_RGB_SHORT::ReservedOperation() { return kLibNotSupported; }

LibraryResult_t COptDCTRGBOutputFormatter_RGB_SHORT::ConvertFromPlanar(const void*, const void*, const void*,
                                                                       void*, u32, u32, PlanarCall_t*) {
    return kLibNotSupported;
}
