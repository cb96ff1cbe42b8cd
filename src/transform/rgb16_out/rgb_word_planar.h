// Planar line conversions of the RGB families with 16-bit words on the
// shared RGB line kernels (rgb8_out/rgb_output_lines.h): 8-bit Y, Cb and Cr
// lines (three planes, 4:2:2, or 4:2:0 chroma rows by the call record) into
// lines of four-word pixels. Lines are `width` pixels: whole groups of 16
// through the SSE2 core, the rest by the family's tail.
#pragma once

#include <cstddef>

#include "transform/dct_output_formatter.h"
#include "transform/rgb16_out/rgb_word_sample.h"
#include "transform/rgb8_out/rgb_output_kernels.h"
#include "transform/rgb8_out/rgb_output_lines.h"

namespace rgb_out {

// Host words between output lines: the row bytes (8 x width without them)
// times the record's line step; `round16` keeps whole 16-byte units of the
// row bytes (the 4:2:0 paths) where they hold lines of `linePixels` pixels
// (PlannedRowBytes).
inline std::size_t WordLineStep(const CDCTOutputFormatter& f, const PlanarCall_t& call, bool round16,
                                u32 linePixels = 0) {
    const u32 rowBytes = f.rowBytes2 != 0 ? f.rowBytes2 : 8u * f.width;
    return std::size_t(call.lineStep) * (PlannedRowBytes(rowBytes, round16, 8u * linePixels) / 2);
}

// The tails of an 8-bit line after its groups. kPairs: pixel pairs with the
// pair's chroma sample unchanged, an odd last pixel alone (16-bit RGB);
// otherwise pixel by pixel with the rounded-up mean of neighbouring chroma
// samples (the 8-bit RGB family's tail).
enum class Tail8 : u8 { kPairs, kMeans };

template <class Policy>
void ConvertLine8Words(u16* out, const Line8& l, u32 width, u32 groupsEnd, const CoreWeights& cw,
                       const RgbWeights& w, u32 order, Tail8 tail) {
    if (tail == Tail8::kMeans) {
        ConvertLine8Sse2<Policy>(out, l, width, groupsEnd, cw, w, order);
        return;
    }
    ConvertLine8Sse2<Policy>(out, l, groupsEnd, groupsEnd, cw, w, order);
    const PixelPositions pos = PositionsFor(order);
    const bool mean = l.cbA != l.cbB;
    for (u32 p = groupsEnd; p < width; ++p) {
        const u32 k = p / 2;
        const i32 cb = mean ? Mean8(l.cbA[k], l.cbB[k]) : l.cbA[k];
        const i32 cr = mean ? Mean8(l.crA[k], l.crB[k]) : l.crA[k];
        const ByteRgb v = ConvertByte(l.y[p], cb, cr, w);
        StorePixel<Policy>(out + 4 * p, pos, v.r, v.g, v.b);
    }
}

// How the 4:2:0 plan with previous-row chroma ends at the bottom edge: its
// last line takes row lineCount - 2 (kRowBefore) or row lineCount - 1
// (kOwnRow) alone.
enum class BottomRow : u8 { kRowBefore, kOwnRow };

// The line plan of a 4:2:0 call, with the last line at the bottom edge of
// the plan with previous-row chroma as `bottom` says.
template <class LineFn>
void ForEachWordPlannedLine(LinePlan plan, u32 lineCount, bool topEdge, bool bottomEdge, BottomRow bottom,
                            LineFn&& line) {
    if (plan == LinePlan::kWithPrevious && bottomEdge && bottom == BottomRow::kOwnRow) {
        if (lineCount == 0) return;
        ForEachPlannedLine(plan, lineCount - 1, topEdge, false, line);
        line(i64(lineCount) - 1, i64(lineCount) - 1, i64(lineCount) - 1);
        return;
    }
    ForEachPlannedLine(plan, lineCount, topEdge, bottomEdge, line);
}

// ConvertFromPlanar of the SSE2 classes on 8-bit planes: 4:2:2 lines from
// startLine (chromaSubSampling 1) or a 4:2:0 band by the record (256, or
// any code but 1 with `otherCodesAsBand`); `otherSampling` and nothing
// written for other codes. A null record reads as the RGB default.
template <class Policy>
LibraryResult_t ConvertPlanar8Words(CDCTOutputFormatter& f, const void* yPlane, const void* cbPlane,
                                    const void* crPlane, void* dst, u32 firstLine, u32 lineCount,
                                    const PlanarCall_t* callIn, Tail8 tail, BottomRow bottom,
                                    LibraryResult_t otherSampling, bool otherCodesAsBand = false) {
    if (f.ready == 0) return kLibNotReady;
    if (yPlane == nullptr || cbPlane == nullptr || crPlane == nullptr || dst == nullptr) return kLibNullBuffer;
    if (f.componentOrder != 4 && f.componentOrder != 8) return kLibNotSupported;
    const PlanarCall_t& call = PlanarCallOrDefault(callIn);
    const RgbWeights& w = RgbWeightsFor(f.use601Matrix);
    const CoreWeights cw = MakeCoreWeights(w);
    const u8* Y = static_cast<const u8*>(yPlane);
    const u8* Cb = static_cast<const u8*>(cbPlane);
    const u8* Cr = static_cast<const u8*>(crPlane);
    u16* out = static_cast<u16*>(dst);
    const u32 width = f.width;
    const std::size_t w16 = width & ~15u;
    if (f.chromaSubSampling == 1) {
        const std::size_t step = WordLineStep(f, call, false);
        for (u32 i = 0; i < lineCount; ++i) {
            const std::size_t L = std::size_t(firstLine) + i;
            const Line8 l{Y + 2 * w16 * L, Cb + w16 * L, Cb + w16 * L, Cr + w16 * L, Cr + w16 * L};
            ConvertLine8Words<Policy>(out + step * i, l, width, width & ~31u, cw, w, f.componentOrder, tail);
        }
        return kLibOk;
    }
    if (f.chromaSubSampling != 256 && !otherCodesAsBand) return otherSampling;
    LinePlan plan;
    std::ptrdiff_t chromaStep;
    if (call.chromaPerLine == 1) {
        plan = call.chromaPhase != 0 ? LinePlan::kWithPrevious : LinePlan::kOwn;
        chromaStep = std::ptrdiff_t(16 * (width / 32));
    } else {
        plan = call.chromaPhase != 0 ? LinePlan::kOddSited : LinePlan::kEvenSited;
        chromaStep = std::ptrdiff_t(w16);
    }
    const std::size_t step = WordLineStep(f, call, true, width);
    ForEachWordPlannedLine(plan, lineCount, call.topEdge != 0, call.bottomEdge != 0, bottom,
                           [&](i64 k, i64 a, i64 b) {
                               const Line8 l{Y + std::ptrdiff_t(2 * w16) * k, Cb + chromaStep * a,
                                             Cb + chromaStep * b, Cr + chromaStep * a, Cr + chromaStep * b};
                               ConvertLine8Words<Policy>(out + step * std::size_t(k), l, width, u32(w16), cw, w,
                                                         f.componentOrder, tail);
                           });
    return kLibOk;
}

// ConvertFromPlanar420 of the SSE2 classes: a luma plane and an interleaved
// CbCr plane, lines of (width >> 4) groups of 16 pixels (the rest of a line
// untouched) with the Q13 weights of matrixIndex; chromaSubSampling 1 a
// chroma line per line, 256 a band by the record (a null record reads as
// the RGB default). Order 8 stores B G R A, every other order A R G B.
// -2 for a null pointer, 3 for a matrixIndex above 8, `otherSampling` for
// other codes. Aligned
// lines go out through non-temporal stores, fenced before the return.
template <class Policy>
LibraryResult_t ConvertPlanar420Words(CDCTOutputFormatter& f, const void* luma, const void* chroma, void* dst,
                                      u32 lineCount, const PlanarCall_t* callIn, LibraryResult_t otherSampling) {
    if (luma == nullptr || chroma == nullptr || dst == nullptr) return kLibNullBuffer;
    if (f.matrixIndex > 8) return kLibNotSupported;
    if (f.chromaSubSampling != 1 && f.chromaSubSampling != 256) return otherSampling;
    const PlanarCall_t& call = PlanarCallOrDefault(callIn);
    LinePlan plan = LinePlan::kOwn;
    bool lineRate = false;
    if (f.chromaSubSampling == 256) {
        lineRate = call.chromaPerLine == 1;
        if (lineRate)
            plan = call.chromaPhase != 0 ? LinePlan::kWithPrevious : LinePlan::kOwn;
        else
            plan = call.chromaPhase != 0 ? LinePlan::kOddSited : LinePlan::kEvenSited;
    }
    const u32 groups = f.width >> 4;
    const std::ptrdiff_t lumaStep = std::ptrdiff_t(32) * groups;
    const std::ptrdiff_t chromaStep = lineRate ? std::ptrdiff_t(16) * groups : lumaStep;
    const std::size_t outStep = WordLineStep(f, call, true);
    const RgbCoefficientPair& e = RgbCoefficientPairTable[f.matrixIndex];
    const CoreWeights w = MakeCoreWeights(e.blueRed[1], e.green[0], e.green[1], e.blueRed[0]);
    const u8* Y = static_cast<const u8*>(luma);
    const u8* C = static_cast<const u8*>(chroma);
    u16* out = static_cast<u16*>(dst);
    if (groups != 0)
        ForEachWordPlannedLine(plan, lineCount, call.topEdge != 0, call.bottomEdge != 0, BottomRow::kRowBefore,
                               [&](i64 k, i64 a, i64 b) {
                                   Line420Sse2<Policy>(out + outStep * std::size_t(k), Y + lumaStep * k,
                                                       C + chromaStep * a, C + chromaStep * b, groups, w,
                                                       f.componentOrder);
                               });
    _mm_sfence();
    return kLibOk;
}

}  // namespace rgb_out
