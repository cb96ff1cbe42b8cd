// Planar Y, Cb and Cr lines into 16-bit RGB pictures.
#include "transform/rgb16_out/rgb16_output_formatter.h"
#include "transform/rgb16_out/rgb_word_planar.h"
#include "transform/rgb16_out/rgb_word_tenbit.h"
#include "transform/rgb16_out/rgb_word_sample.h"

LibraryResult_t COptDCTOutputFormatter_RGB_SHORT::ConvertFromPlanar(const void* y, const void* cb, const void* cr,
                                                                    void* dst, u32 firstLine, u32 lineCount,
                                                                    PlanarCall_t* call) {
    if (chromaSubSampling == 1) {
        // The checks must come before the line conversion, which uses the planes without testing
        // them and returns kLibOk for an order it does not write. Without them, order 64 would
        // look like success instead of kLibNotSupported.
        const LibraryResult_t entry = rgb_out::Planar8Entry(*this, y, cb, cr, dst);
        if (entry != kLibOk) return entry;
        // The result can be dropped because this conversion returns nothing but kLibOk.
        ConvertThreePlaneLines(y, cb, cr, dst, firstLine, lineCount, call);
        return kLibOk;
    }
    // Repeats the entry checks itself. With previous-row chroma, kRowBefore makes the last line of
    // an 8-line band at the bottom edge take chroma row 6 alone.
    return rgb_out::ConvertPlanar8Words<Rgb16PlaneSample>(*this, y, cb, cr, dst, firstLine, lineCount, call,
                                                          rgb_out::Tail8::kPairs, rgb_out::BottomRow::kRowBefore,
                                                          kLibOk);
}

LibraryResult_t COptDCTOutputFormatter_RGB_SHORT::ConvertThreePlaneLines(const void* y, const void* cb,
                                                                         const void* cr, void* dst, u32 firstLine,
                                                                         u32 lineCount, PlanarCall_t* call) {
    return rgb_out::ConvertThreePlaneLines8<Rgb16PlaneSample>(*this, y, cb, cr, dst, firstLine, lineCount, call,
                                                              rgb_out::Tail8::kPairs);
}

LibraryResult_t CBaseDCTOutputFormatter_RGB_SHORT_10BitIn::ConvertFromPlanar(const void* y, const void* cb,
                                                                             const void* cr, void* dst,
                                                                             u32 firstLine, u32 lineCount,
                                                                             PlanarCall_t* call) {
    // Keeps the fraction of a vertical chroma mean: rows 512 and 513 count as 512.5, which the
    // SSE2 twin rounds to a whole ten-bit value.
    return rgb_out::ConvertPlanar10Words<Rgb16PlaneSample>(*this, y, cb, cr, dst, firstLine, lineCount, call,
                                                           rgb_out::TenBitKind::kScalarExact, kLibOk);
}

LibraryResult_t COptDCTOutputFormatter_RGB_SHORT_10BitIn::ConvertFromPlanar(const void* y, const void* cb,
                                                                            const void* cr, void* dst,
                                                                            u32 firstLine, u32 lineCount,
                                                                            PlanarCall_t* call) {
    // Sampling codes that are not served come back as an error here, not as the scalar twin's
    // kLibOk.
    return rgb_out::ConvertPlanar10Words<Rgb16PlaneSample>(*this, y, cb, cr, dst, firstLine, lineCount, call,
                                                           rgb_out::TenBitKind::kSse2, kLibSamplingNotServed);
}

LibraryResult_t COptDCTOutputFormatter_RGB_SHORT::ConvertFromPlanar420(const void* luma, const void* chroma,
                                                                       void* dst, u64, u32 lineCount,
                                                                       PlanarCall_t* call) {
    // With 3 groups per line, luma lines are 96 bytes apart; interleaved chroma lines are 48 apart
    // for a 256 band with chromaPerLine 1, otherwise 96. The stores are fenced before the return,
    // so other threads can then be told the lines are ready.
    return rgb_out::ConvertPlanar420Words<Rgb16PlaneSample>(*this, luma, chroma, dst, lineCount, call,
                                                            kLibSamplingNotServed);
}
