// A luma plane and an interleaved CbCr plane into 2.14 RGB pictures.
#include "transform/rgb16_out/rgb_word_planar.h"
#include "transform/rgb214_out/rgb214_output_formatter.h"
#include "transform/rgb214_out/rgb214_sample.h"
#include "transform/rgb8_out/rgb_output_lines.h"

LibraryResult_t BaseOutputFormatter_RGB_USHORT_2_14::ConvertFromPlanar420(const void* luma, const void* chroma,
                                                                          void* dst, u64, u32 lineCount,
                                                                          PlanarCall_t* call) {
    if (luma == nullptr || chroma == nullptr || dst == nullptr) return kLibNullBuffer;
    if (matrixIndex > 8) return kLibNotSupported;
    if (chromaSubSampling != 1 && chromaSubSampling != 256) return kLibOk;
    // Both edges set: the twin's plans start at the top and end at the
    // bottom of the picture; the edge lines are those of the SSE2 twin.
    rgb_out::ConvertPlanar420Pairs<Rgb214Sample>(
        *this, luma, chroma, dst, lineCount, rgb_out::PlanarCallOrDefault(call), Rgb214MatrixTable[matrixIndex],
        [](rgb_out::LinePlan plan, u32 n, auto&& line) {
            rgb_out::ForEachWordPlannedLine(plan, n, true, true, rgb_out::BottomRow::kRowBefore, line);
        });
    return kLibOk;
}

LibraryResult_t OptOutputFormatter_RGB_USHORT_2_14::ConvertFromPlanar420(const void* luma, const void* chroma,
                                                                         void* dst, u64, u32 lineCount,
                                                                         PlanarCall_t* call) {
    return rgb_out::ConvertPlanar420Words<Rgb214Sample>(*this, luma, chroma, dst, lineCount, call, kLibOk);
}
