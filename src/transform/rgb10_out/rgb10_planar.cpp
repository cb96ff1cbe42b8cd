// Planar Y, Cb and Cr lines into 10-in-16-bit RGB pictures.
#include "transform/rgb10_out/rgb10_output_formatter.h"
#include "transform/rgb16_out/rgb_word_planar.h"
#include "transform/rgb16_out/rgb_word_tenbit.h"
#include "transform/rgb16_out/rgb_word_sample.h"

// Answers the entry checks first: kLibNotReady, then kLibNullBuffer for a null plane or
// destination, then kLibNotSupported for an order other than 4 and 8. Sampling codes other than 1
// and 256 leave dst untouched.
LibraryResult_t COptDCTOutputFormatter_RGB_USHORT_10_6::ConvertFromPlanar(const void* y, const void* cb,
                                                                          const void* cr, void* dst, u32 firstLine,
                                                                          u32 lineCount, PlanarCall_t* call) {
    return rgb_out::ConvertPlanar8Words<Rgb10in16Sample>(*this, y, cb, cr, dst, firstLine, lineCount, call,
                                                         rgb_out::Tail8::kMeans, rgb_out::BottomRow::kOwnRow,
                                                         kLibSamplingNotServed);
}

LibraryResult_t CBaseDCTOutputFormatter_RGB_USHORT_10_6_10BitIn::ConvertFromPlanar(const void* y, const void* cb,
                                                                                   const void* cr, void* dst,
                                                                                   u32 firstLine, u32 lineCount,
                                                                                   PlanarCall_t* call) {
    // kLibOk is the answer for sampling codes that are not served, so a zero result does not prove
    // that lines were written.
    return rgb_out::ConvertPlanar10Words<Rgb10in16Sample>(*this, y, cb, cr, dst, firstLine, lineCount, call,
                                                          rgb_out::TenBitKind::kScalarTenBit, kLibOk);
}

LibraryResult_t COptDCTOutputFormatter_RGB_USHORT_10_6_10BitIn::ConvertFromPlanar(const void* y, const void* cb,
                                                                                  const void* cr, void* dst,
                                                                                  u32 firstLine, u32 lineCount,
                                                                                  PlanarCall_t* call) {
    // Unlike the scalar twin, reports sampling codes that are not served as an error.
    return rgb_out::ConvertPlanar10Words<Rgb10in16Sample>(*this, y, cb, cr, dst, firstLine, lineCount, call,
                                                          rgb_out::TenBitKind::kSse2, kLibSamplingNotServed);
}

LibraryResult_t COptDCTOutputFormatter_RGB_USHORT_10_6::ConvertFromPlanar420(const void* luma, const void* chroma,
                                                                             void* dst, u64, u32 lineCount,
                                                                             PlanarCall_t* call) {
    // Writes whole groups of 16: at width 50, 48 pixels, leaving the last 2 untouched. Other
    // sampling codes return kLibOk with dst unchanged.
    return rgb_out::ConvertPlanar420Words<Rgb10in16Sample>(*this, luma, chroma, dst, lineCount, call, kLibOk);
}
