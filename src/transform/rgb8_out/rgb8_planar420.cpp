// A luma plane and an interleaved CbCr plane into 8-bit RGB pictures.
#include <emmintrin.h>

#include <cstddef>

#include "transform/rgb8_out/rgb8_output_formatter.h"
#include "transform/rgb8_out/rgb8_sample.h"
#include "transform/rgb8_out/rgb_output_kernels.h"
#include "transform/rgb8_out/rgb_output_lines.h"

namespace {

using rgb_out::ClampI;
using rgb_out::LinePlan;
// The SSE2 line kernel with this family's sample.
constexpr auto Line420Sse2 = rgb_out::Line420Sse2<Rgb8Sample>;

// The plan of a call by the record (chromaSubSampling 1 has its own).
LinePlan PlanOf(const PlanarCall_t& call, bool& lineRate) {
    lineRate = call.chromaPerLine == 1;
    if (lineRate) return call.chromaPhase != 0 ? LinePlan::kWithPrevious : LinePlan::kOwn;
    return call.chromaPhase != 0 ? LinePlan::kOddSited : LinePlan::kEvenSited;
}

}  // namespace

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
                                                                       PlanarCall_t* callIn) {
    if (luma == nullptr || chroma == nullptr || dst == nullptr) return kLibNullBuffer;
    if (matrixIndex > 8) return kLibNotSupported;  // past the nine matrices
    const PlanarCall_t& call = rgb_out::PlanarCallOrDefault(callIn);
    bool lineRate = false;
    LinePlan plan = LinePlan::kOwn;
    if (chromaSubSampling != 1) plan = PlanOf(call, lineRate);
    const u32 groups = width >> 4;
    const std::ptrdiff_t lumaStep = std::ptrdiff_t(32) * groups;
    const std::ptrdiff_t chromaStep = lineRate ? std::ptrdiff_t(16) * groups : lumaStep;
    const u32 rowBytes = rowBytes2 != 0 ? rowBytes2 : 4u * width;
    const std::size_t outStep = std::size_t(16) * (rowBytes >> 4) * call.lineStep;
    const RgbCoefficientPair& e = RgbCoefficientPairTable[matrixIndex];
    const rgb_out::CoreWeights w =
        rgb_out::MakeCoreWeights(e.blueRed[1], e.green[0], e.green[1], e.blueRed[0]);
    const u8* Y = static_cast<const u8*>(luma);
    const u8* C = static_cast<const u8*>(chroma);
    u8* out = static_cast<u8*>(dst);
    if (groups != 0)
        rgb_out::ForEachPlannedLine(
            plan, lineCount, call.topEdge != 0, call.bottomEdge != 0, [&](i64 k, i64 a, i64 b) {
                Line420Sse2(out + outStep * std::size_t(k), Y + lumaStep * k, C + chromaStep * a,
                            C + chromaStep * b, groups, w, componentOrder);
            });
    // The output went out through non-temporal stores: order them before
    // the caller hands the picture on.
    _mm_sfence();
    return kLibOk;
}
