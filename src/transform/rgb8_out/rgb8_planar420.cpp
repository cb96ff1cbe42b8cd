// A luma plane and an interleaved CbCr plane into 8-bit RGB pictures.
#include <emmintrin.h>

#include <cstddef>

#include "transform/rgb8_out/rgb8_output_formatter.h"
#include "transform/rgb8_out/rgb8_sample.h"
#include "transform/rgb8_out/rgb_output_kernels.h"

namespace {

using rgb_out::ClampI;
using rgb_out::LinePlan;

// The plan of a call by the record (chromaSubSampling 1 has its own).
LinePlan PlanOf(const PlanarCall_t& call, bool& lineRate) {
    lineRate = call.chromaPerLine == 1;
    if (lineRate) return call.chromaPhase != 0 ? LinePlan::kWithPrevious : LinePlan::kOwn;
    return call.chromaPhase != 0 ? LinePlan::kOddSited : LinePlan::kEvenSited;
}

u32 MatrixRow(u16 matrixIndex) { return matrixIndex < 9 ? matrixIndex : 0; }

// One SSE2 line: groups of 16 pixels, chroma pairs (Cb, Cr) centred as
// (c - 128) x 256, the pair after each group's last read ahead from the next
// group and the line's last pair alone. `b` == `a` takes chroma line a
// unchanged, else the rounded-up byte mean of the two lines.
void Line420Sse2(u8* out, const u8* y, const u8* a, const u8* b, u32 groups, const rgb_out::CoreWeights& w,
                 u32 order) {
    const bool mean = a != b;
    auto chroma = [&](u32 g) {
        __m128i c = rgb_out::LoadU(a + 16 * g);
        if (mean) c = _mm_avg_epu8(c, rgb_out::LoadU(b + 16 * g));
        return c;
    };
    auto words = [](__m128i c, bool high) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i v = high ? _mm_unpackhi_epi8(c, zero) : _mm_unpacklo_epi8(c, zero);
        return _mm_xor_si128(_mm_slli_epi16(v, 8), _mm_set1_epi16(i16(0x8000)));
    };
    __m128i current = chroma(0);
    for (u32 g = 0; g < groups; ++g) {
        const __m128i cc[2] = {words(current, false), words(current, true)};
        __m128i next;
        if (g + 1 < groups) {
            const __m128i ahead = chroma(g + 1);
            next = words(ahead, false);
            current = ahead;
        } else {
            next = _mm_srli_si128(cc[1], 12);
        }
        const __m128i yb = rgb_out::LoadU(y + 16 * g);
        const __m128i yw[2] = {Rgb8Sample::LumaWords(yb), Rgb8Sample::LumaWords(_mm_srli_si128(yb, 8))};
        __m128i rgb[3][2];
        rgb_out::Core16<13, 1>(yw, cc, next, w, rgb);
        Rgb8Sample::Store16(out + 64 * g, rgb, order, 16, true);
    }
}

// One scalar line of `pairs` pixel pairs with the Q16 matrix m; `b` == `a`
// takes chroma line a unchanged, else the truncated byte mean.
void Line420Scalar(u8* out, const u8* y, const u8* a, const u8* b, u32 pairs, const i32* m, u32 order) {
    const bool mean = a != b;
    auto c = [&](u32 i) { return mean ? i32((u32(a[i]) + b[i]) >> 1) : i32(a[i]); };
    auto byte = [](i32 v) { return u8(ClampI(v >> 16, 0, 255)); };
    const bool argb = order == 4;
    for (u32 j = 0; j < pairs; ++j) {
        const u32 jn = j + 1 < pairs ? j + 1 : j;
        const i32 u = c(2 * j) - 128, v = c(2 * j + 1) - 128;
        const i32 su = c(2 * j) + c(2 * jn) - 256, sv = c(2 * j + 1) + c(2 * jn + 1) - 256;
        const i32 y0 = y[2 * j], y1 = y[2 * j + 1];
        const u8 px[2][3] = {
            {byte(m[0] * y0 + m[1] * u + m[2] * v + 32768), byte(m[3] * y0 - m[4] * u - m[5] * v + 32768),
             byte(m[6] * y0 + m[7] * u + m[8] * v + 32768)},
            {byte(m[0] * y1 + (m[1] * su) / 2 + (m[2] * sv) / 2 + 32768),
             byte(m[3] * y1 - (m[4] * su) / 2 - (m[5] * sv) / 2 + 32768),
             byte(m[6] * y1 + (m[7] * su) / 2 + (m[8] * sv) / 2 + 32768)},
        };
        for (int i = 0; i < 2; ++i) {
            u8* o = out + 8 * j + 4 * i;
            if (argb) {
                o[0] = Rgb8Sample::kAlpha;
                o[1] = px[i][0];
                o[2] = px[i][1];
                o[3] = px[i][2];
            } else {
                o[0] = px[i][2];
                o[1] = px[i][1];
                o[2] = px[i][0];
                o[3] = Rgb8Sample::kAlpha;
            }
        }
    }
}

}  // namespace

LibraryResult_t CBaseDCTOutputFormatter_RGB_UCHAR::ConvertFromPlanar420(const void* luma, const void* chroma, void* dst,
                                                                        u64, u32 lineCount, PlanarCall_t* callIn) {
    if (luma == nullptr || chroma == nullptr || dst == nullptr) return kLibNullBuffer;
    if (chromaSubSampling != 1 && chromaSubSampling != 256) return kLibOk;
    const PlanarCall_t& call = rgb_out::PlanarCallOrDefault(callIn);
    bool lineRate = false;
    LinePlan plan = LinePlan::kOwn;
    if (chromaSubSampling == 256) plan = PlanOf(call, lineRate);
    // Whole pixel pairs of the row bytes; the twin reads no edge flag: its
    // plans end at the bottom and start at the top of the picture.
    const u32 pairs = rowBytes2 / 8;
    const std::ptrdiff_t lumaStep = rowBytes2 >> 1, chromaStep = lineRate ? rowBytes2 >> 2 : rowBytes2 >> 1;
    const std::size_t outStep = std::size_t(call.lineStep) * rowBytes2;
    const i32* m = YuvToRgbMatrixTable[MatrixRow(matrixIndex)];
    const u8* Y = static_cast<const u8*>(luma);
    const u8* C = static_cast<const u8*>(chroma);
    u8* out = static_cast<u8*>(dst);
    rgb_out::ForEachPlannedLine(plan, lineCount, true, true, [&](i64 k, i64 a, i64 b) {
        Line420Scalar(out + outStep * std::size_t(k), Y + lumaStep * k, C + chromaStep * a, C + chromaStep * b, pairs,
                      m, componentOrder);
    });
    return kLibOk;
}

LibraryResult_t COptDCTOutputFormatter_RGB_UCHAR::ConvertFromPlanar420(const void* luma, const void* chroma, void* dst,
                                                                       u64, u32 lineCount, PlanarCall_t* callIn) {
    if (luma == nullptr || chroma == nullptr || dst == nullptr) return kLibNullBuffer;
    const PlanarCall_t& call = rgb_out::PlanarCallOrDefault(callIn);
    bool lineRate = false;
    LinePlan plan = LinePlan::kOwn;
    if (chromaSubSampling != 1) plan = PlanOf(call, lineRate);
    const u32 groups = width >> 4;
    const std::ptrdiff_t lumaStep = std::ptrdiff_t(32) * groups;
    const std::ptrdiff_t chromaStep = lineRate ? std::ptrdiff_t(16) * groups : lumaStep;
    const u32 rowBytes = rowBytes2 != 0 ? rowBytes2 : 4u * width;
    const std::size_t outStep = std::size_t(16) * (rowBytes >> 4) * call.lineStep;
    const RgbCoefficientPair& e = RgbCoefficientPairTable[MatrixRow(matrixIndex)];
    const rgb_out::CoreWeights w = rgb_out::MakeCoreWeights(e.blueRed[1], e.green[0], e.green[1], e.blueRed[0]);
    const u8* Y = static_cast<const u8*>(luma);
    const u8* C = static_cast<const u8*>(chroma);
    u8* out = static_cast<u8*>(dst);
    if (groups != 0)
        rgb_out::ForEachPlannedLine(plan, lineCount, call.topEdge != 0, call.bottomEdge != 0, [&](i64 k, i64 a, i64 b) {
            Line420Sse2(out + outStep * std::size_t(k), Y + lumaStep * k, C + chromaStep * a, C + chromaStep * b, groups,
                        w, componentOrder);
        });
    // The output went out through non-temporal stores: order them before
    // the caller hands the picture on.
    _mm_sfence();
    return kLibOk;
}
