// A luma plane and an interleaved CbCr plane into 8-bit RGB pictures.
#include "transform/rgb8_out/rgb8_output_formatter.h"
#include "transform/rgb8_out/rgb8_sample.h"
#include "transform/rgb8_out/rgb_output_kernels.h"
#include "transform/rgb8_out/rgb_output_lines.h"
#include "transform/rgb16_out/rgb_word_planar.h"

using rgb_out::LinePlan;

LibraryResult_t CBaseDCTOutputFormatter_RGB_UCHAR::ConvertFromPlanar420(const void* luma, const void* chroma,
                                                                        void* dst, u64, u32 lineCount,
                                                                        PlanarCall_t* callIn) {
    if (luma == nullptr || chroma == nullptr || dst == nullptr) return kLibNullBuffer;
    if (matrixIndex > 8) return kLibNotSupported;  // past the nine matrices
    if (chromaSubSampling != 1 && chromaSubSampling != 256) return kLibOk;
    // The twin reads no edge flag: its plans end at the bottom and start at
    // the top of the picture.
    rgb_out::ConvertPlanar420Pairs<Rgb8Sample>(*this, luma, chroma, dst, lineCount,
                                               rgb_out::PlanarCallOrDefault(callIn),
                                               YuvToRgbMatrixTable[matrixIndex],
                                               [](LinePlan plan, u32 n, auto&& line) {
                                                   rgb_out::ForEachPlannedLine(plan, n, true, true, line);
                                               });
    return kLibOk;
}

LibraryResult_t COptDCTOutputFormatter_RGB_UCHAR::ConvertFromPlanar420(const void* luma, const void* chroma,
                                                                       void* dst, u64, u32 lineCount,
                                                                       PlanarCall_t* call) {
    // Every code but 1 is a band by the record.
    return rgb_out::ConvertPlanar420Words<Rgb8Sample>(*this, luma, chroma, dst, lineCount, call, kLibOk, true);
}
