// Planar line conversions of the SSE2 RGB classes on the shared RGB line
// kernels (rgb8_out/rgb_output_lines.h): 8-bit Y, Cb and Cr lines (three
// planes, 4:2:2, or 4:2:0 chroma rows by the call record) and a luma plane
// with an interleaved CbCr plane into lines of four-sample pixels, one body
// for the 8-bit family and the families with 16-bit words (the Policy's
// Sample). Lines are `width` pixels: whole groups of 16 through the SSE2
// core, the rest by the family's tail.
#pragma once

#include <cstddef>

#include "transform/dct_output_formatter.h"
#include "transform/rgb16_out/rgb_word_sample.h"
#include "transform/rgb8_out/rgb_output_kernels.h"
#include "transform/rgb8_out/rgb_output_lines.h"

namespace rgb_out {

// Samples of `sampleBytes` between output lines of four-sample pixels: the
// row bytes (4 x sampleBytes x width without them) times the record's line
// step; `round16` keeps whole 16-byte units of the row bytes (the 4:2:0
// paths) where they hold lines of `linePixels` pixels (PlannedRowBytes).
inline std::size_t PlanarLineStep(const CDCTOutputFormatter& f, const PlanarCall_t& call, bool round16,
                                  u32 linePixels, u32 sampleBytes) {
    const u32 pixelBytes = 4u * sampleBytes;
    const u32 rowBytes = f.rowBytes2 != 0 ? f.rowBytes2 : pixelBytes * f.width;
    return std::size_t(call.lineStep) * (PlannedRowBytes(rowBytes, round16, pixelBytes * linePixels) / sampleBytes);
}

// Host words between output lines of the families with 16-bit words.
inline std::size_t WordLineStep(const CDCTOutputFormatter& f, const PlanarCall_t& call, bool round16,
                                u32 linePixels = 0) {
    return PlanarLineStep(f, call, round16, linePixels, 2);
}

// The tails of an 8-bit line after its groups. kPairs: pixel pairs with the
// pair's chroma sample unchanged, an odd last pixel alone (16-bit RGB);
// otherwise pixel by pixel with the rounded-up mean of neighbouring chroma
// samples (the 8-bit RGB family's tail).
enum class Tail8 : u8 { kPairs, kMeans };

template <class Policy>
void ConvertLine8Words(typename Policy::Sample* out, const Line8& l, u32 width, u32 groupsEnd,
                       const CoreWeights& cw, const RgbWeights& w, u32 order, Tail8 tail) {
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

// What a call on 8-bit planes works with: the weights by use601Matrix, the
// planes, the output and the width (and its whole groups of 16).
template <class Policy>
struct Planes8 {
    const RgbWeights& w;
    CoreWeights cw;
    const u8 *Y, *Cb, *Cr;
    typename Policy::Sample* out;
    u32 width;
    std::size_t w16;
    Planes8(const CDCTOutputFormatter& f, const void* y, const void* cb, const void* cr, void* dst)
        : w(RgbWeightsFor(f.use601Matrix)), cw(MakeCoreWeights(w)), Y(static_cast<const u8*>(y)),
          Cb(static_cast<const u8*>(cb)), Cr(static_cast<const u8*>(cr)),
          out(static_cast<typename Policy::Sample*>(dst)), width(f.width), w16(f.width & ~15u) {}
};

// The three-plane path of the SSE2 classes on 8-bit planes (chromaSubSampling
// 1): lines firstLine .. firstLine + lineCount - 1 of the planes (luma lines
// 2 x (width & ~15) samples apart, chroma lines width & ~15), output line i
// the row bytes times the record's line step from dst (a null record reads
// as the RGB default). An order other than 4 and 8 writes nothing. Returns 0.
template <class Policy>
LibraryResult_t ConvertThreePlaneLines8(const CDCTOutputFormatter& f, const void* yPlane, const void* cbPlane,
                                        const void* crPlane, void* dst, u32 firstLine, u32 lineCount,
                                        const PlanarCall_t* callIn, Tail8 tail) {
    if (f.componentOrder != 4 && f.componentOrder != 8) return kLibOk;
    const PlanarCall_t& call = PlanarCallOrDefault(callIn);
    const Planes8<Policy> p(f, yPlane, cbPlane, crPlane, dst);
    const std::size_t step = PlanarLineStep(f, call, false, 0, sizeof(typename Policy::Sample));
    for (u32 i = 0; i < lineCount; ++i) {
        const std::size_t L = std::size_t(firstLine) + i, w16 = p.w16;
        const Line8 l{p.Y + 2 * w16 * L, p.Cb + w16 * L, p.Cb + w16 * L, p.Cr + w16 * L, p.Cr + w16 * L};
        ConvertLine8Words<Policy>(p.out + step * i, l, p.width, p.width & ~31u, p.cw, p.w, f.componentOrder, tail);
    }
    return kLibOk;
}

// The entry checks of the SSE2 classes' ConvertFromPlanar on 8-bit planes:
// -1 not ready, -2 a null plane or destination, 3 an order other than 4 and
// 8; 0 to go on.
inline LibraryResult_t Planar8Entry(const CDCTOutputFormatter& f, const void* yPlane, const void* cbPlane,
                                    const void* crPlane, const void* dst) {
    if (f.ready == 0) return kLibNotReady;
    if (yPlane == nullptr || cbPlane == nullptr || crPlane == nullptr || dst == nullptr) return kLibNullBuffer;
    if (f.componentOrder != 4 && f.componentOrder != 8) return kLibNotSupported;
    return kLibOk;
}

// ConvertFromPlanar of the SSE2 classes on 8-bit planes: the entry checks,
// then the three-plane path (chromaSubSampling 1) or a 4:2:0 band by the
// record (256, or any code but 1 with `otherCodesAsBand`); `otherSampling`
// and nothing written for other codes. A null record reads as the RGB
// default.
template <class Policy>
LibraryResult_t ConvertPlanar8Words(CDCTOutputFormatter& f, const void* yPlane, const void* cbPlane,
                                    const void* crPlane, void* dst, u32 firstLine, u32 lineCount,
                                    const PlanarCall_t* callIn, Tail8 tail, BottomRow bottom,
                                    LibraryResult_t otherSampling, bool otherCodesAsBand = false) {
    const LibraryResult_t entry = Planar8Entry(f, yPlane, cbPlane, crPlane, dst);
    if (entry != kLibOk) return entry;
    if (f.chromaSubSampling == 1)
        return ConvertThreePlaneLines8<Policy>(f, yPlane, cbPlane, crPlane, dst, firstLine, lineCount, callIn, tail);
    if (f.chromaSubSampling != 256 && !otherCodesAsBand) return otherSampling;
    const PlanarCall_t& call = PlanarCallOrDefault(callIn);
    const Planes8<Policy> p(f, yPlane, cbPlane, crPlane, dst);
    LinePlan plan;
    std::ptrdiff_t chromaStep;
    if (call.chromaPerLine == 1) {
        plan = call.chromaPhase != 0 ? LinePlan::kWithPrevious : LinePlan::kOwn;
        chromaStep = std::ptrdiff_t(16 * (p.width / 32));
    } else {
        plan = call.chromaPhase != 0 ? LinePlan::kOddSited : LinePlan::kEvenSited;
        chromaStep = std::ptrdiff_t(p.w16);
    }
    const std::size_t step = PlanarLineStep(f, call, true, p.width, sizeof(typename Policy::Sample));
    ForEachWordPlannedLine(plan, lineCount, call.topEdge != 0, call.bottomEdge != 0, bottom,
                           [&](i64 k, i64 a, i64 b) {
                               const Line8 l{p.Y + std::ptrdiff_t(2 * p.w16) * k, p.Cb + chromaStep * a,
                                             p.Cb + chromaStep * b, p.Cr + chromaStep * a, p.Cr + chromaStep * b};
                               ConvertLine8Words<Policy>(p.out + step * std::size_t(k), l, p.width, u32(p.w16),
                                                         p.cw, p.w, f.componentOrder, tail);
                           });
    return kLibOk;
}

// ConvertFromPlanar420 of the SSE2 classes: a luma plane and an interleaved
// CbCr plane, lines of (width >> 4) groups of 16 pixels (the rest of a line
// untouched) with the Q13 weights of matrixIndex; chromaSubSampling 1 a
// chroma line per line, 256 (or any code but 1 with `otherCodesAsBand`) a
// band by the record (a null record reads as the RGB default). Order 8
// stores B G R A, every other order A R G B. -2 for a null pointer, 3 for a
// matrixIndex above 8, `otherSampling` for other codes. Aligned lines go
// out through non-temporal stores, fenced before the return.
template <class Policy>
LibraryResult_t ConvertPlanar420Words(CDCTOutputFormatter& f, const void* luma, const void* chroma, void* dst,
                                      u32 lineCount, const PlanarCall_t* callIn, LibraryResult_t otherSampling,
                                      bool otherCodesAsBand = false) {
    using Sample = typename Policy::Sample;
    if (luma == nullptr || chroma == nullptr || dst == nullptr) return kLibNullBuffer;
    if (f.matrixIndex > 8) return kLibNotSupported;
    if (f.chromaSubSampling != 1 && f.chromaSubSampling != 256 && !otherCodesAsBand) return otherSampling;
    const PlanarCall_t& call = PlanarCallOrDefault(callIn);
    LinePlan plan = LinePlan::kOwn;
    bool lineRate = false;
    if (f.chromaSubSampling != 1) {
        lineRate = call.chromaPerLine == 1;
        if (lineRate)
            plan = call.chromaPhase != 0 ? LinePlan::kWithPrevious : LinePlan::kOwn;
        else
            plan = call.chromaPhase != 0 ? LinePlan::kOddSited : LinePlan::kEvenSited;
    }
    const u32 groups = f.width >> 4;
    const std::ptrdiff_t lumaStep = std::ptrdiff_t(32) * groups;
    const std::ptrdiff_t chromaStep = lineRate ? std::ptrdiff_t(16) * groups : lumaStep;
    const std::size_t outStep = PlanarLineStep(f, call, true, 0, sizeof(Sample));
    const RgbCoefficientPair& e = RgbCoefficientPairTable[f.matrixIndex];
    const CoreWeights w = MakeCoreWeights(e.blueRed[1], e.green[0], e.green[1], e.blueRed[0]);
    const u8* Y = static_cast<const u8*>(luma);
    const u8* C = static_cast<const u8*>(chroma);
    Sample* out = static_cast<Sample*>(dst);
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
