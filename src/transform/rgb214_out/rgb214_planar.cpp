// Planar Y, Cb and Cr lines into 2.14 RGB pictures.
#include <cstddef>

#include "transform/rgb16_out/rgb_word_planar.h"
#include "transform/rgb16_out/rgb_word_tenbit.h"
#include "transform/rgb214_out/rgb214_output_formatter.h"
#include "transform/rgb214_out/rgb214_sample.h"
#include "transform/rgb8_out/rgb_output_lines.h"

LibraryResult_t BaseOutputFormatter_RGB_USHORT_2_14::ConvertFromPlanar(const void* yPlane, const void* cbPlane,
                                                                       const void* crPlane, void* dst, u32,
                                                                       u32 lineCount, PlanarCall_t*) {
    // Readiness is tested before the pointers, so an object that is not ready answers kLibNotReady
    // even when a pointer is null.
    if (ready == 0) return kLibNotReady;
    if (yPlane == nullptr || cbPlane == nullptr || crPlane == nullptr || dst == nullptr) return kLibNullBuffer;
    // Halved because dst is advanced as u16: width 1920 without row bytes gives 15360 bytes, a
    // step of 7680 words.
    const std::size_t step = (rowBytes2 != 0 ? rowBytes2 : 8u * width) / 2;
    const RgbWeights& w = RgbWeightsFor(use601Matrix);
    const rgb_out::PixelPositions pos = rgb_out::PositionsFor(componentOrder);
    for (u32 k = 0; k < lineCount; ++k) {
        const u8* y = static_cast<const u8*>(yPlane) + std::size_t(width) * k;
        const u8* cb = static_cast<const u8*>(cbPlane) + std::size_t(width / 2) * k;
        const u8* cr = static_cast<const u8*>(crPlane) + std::size_t(width / 2) * k;
        rgb_out::ConvertPackedLine8<Rgb214Sample>(static_cast<u16*>(dst) + step * k, y, cb, cr, width, w, pos);
    }
    return kLibOk;
}

LibraryResult_t OptOutputFormatter_RGB_USHORT_2_14::ConvertFromPlanar(const void* y, const void* cb, const void* cr,
                                                                      void* dst, u32 firstLine, u32 lineCount,
                                                                      PlanarCall_t* call) {
    // Tail8::kMeans covers the pixels left after the groups of 16: width 1926 has 120 groups and 6
    // such pixels.
    return rgb_out::ConvertPlanar8Words<Rgb214Sample>(*this, y, cb, cr, dst, firstLine, lineCount, call,
                                                      rgb_out::Tail8::kMeans, rgb_out::BottomRow::kRowBefore, kLibOk,
                                                      true);
}

LibraryResult_t BaseOutputFormatter_RGB_USHORT_2_14_10BitIn::ConvertFromPlanar(const void* y, const void* cb,
                                                                               const void* cr, void* dst,
                                                                               u32 firstLine, u32 lineCount,
                                                                               PlanarCall_t* call) {
    // kScalarTenBit sends 4:2:2 lines to ConvertLine10Floored and 4:2:0 bands to
    // ConvertLine10Quarter. Their means round differently: 513 and 514 give 513 between neighbours
    // in the first, 514 between two rows in the second. The closing kLibOk is the answer for other
    // sampling codes, so success does not prove that anything was written.
    return rgb_out::ConvertPlanar10Words<Rgb214Sample>(*this, y, cb, cr, dst, firstLine, lineCount, call,
                                                       rgb_out::TenBitKind::kScalarTenBit, kLibOk);
}

LibraryResult_t OptOutputFormatter_RGB_USHORT_2_14_10BitIn::ConvertFromPlanar(const void* y, const void* cb,
                                                                              const void* cr, void* dst,
                                                                              u32 firstLine, u32 lineCount,
                                                                              PlanarCall_t* call) {
    // With kSse2 the order is checked before the sampling code, so an order other than 4 and 8
    // gets kLibNotSupported even where the sampling code alone would have given kLibOk.
    return rgb_out::ConvertPlanar10Words<Rgb214Sample>(*this, y, cb, cr, dst, firstLine, lineCount, call,
                                                       rgb_out::TenBitKind::kSse2, kLibOk);
}
