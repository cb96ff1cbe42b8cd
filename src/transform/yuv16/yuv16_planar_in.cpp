// Packed 16-bit and float YCbCr lines into Y, Cb and Cr planes:
// ConvertToPlanar of the six input formatters.
#include <cstddef>
#include <initializer_list>

#include "transform/planar_rows.h"
#include "transform/source_lines.h"
#include "transform/yuv16/yuv16_input_formatter.h"
#include "transform/yuv16/yuv16_input_walk.h"

namespace yuv16 {
namespace {

// The planar depth rule: scalar twins round at every depth (for the 10_6
// layout too, unlike its FormatBlocks), SSE2 twins as their blocks.
inline u32 PlanarDepth(u32 v, const InputRules& r) {
    return r.sse2 ? DepthSse2(v, r.depth) : DepthRounded(v, r.depth);
}

inline u8 SaturateByte(i32 v) { return u8(v < 0 ? 0 : (v > 255 ? 255 : v)); }

template <class Coding, bool kSse2>
LibraryResult_t ToPlanar(CDCTInputFormatter& f, const void* source, void* planes, u32 firstLine,
                         u32 endLine, const DCTInputCall_t* call) {
    using S = typename Coding::Sample;
    if (f.ready == 0) return kLibNotReady;
    if (source == nullptr || planes == nullptr || call == nullptr) return kLibNullBuffer;

    // Source geometry in bytes.
    const std::size_t W = f.width;
    const std::size_t p = f.rowBytes != 0 ? f.rowBytes : W * 2 * sizeof(S);
    const std::size_t H = std::size_t(f.lines / 2) * p + f.fieldOffset;
    // Any non-zero singleField counts as one field here.
    const bool single = f.singleField != 0;
    SourceLines lines;
    if (!SourceLineTable(f.fieldOrder, single ? 1 : 0, p, H, &lines)) return kLibBadFieldLayout;
    const std::size_t A = lines.even, B = lines.odd, Sp = lines.step;
    // Sample sizes and sampling codes served: 16-bit planes of 4:2:2 in both
    // twins, 8-bit planes (codes 1, 256, 512) in the SSE2 twins.
    const u32 size = f.planarSampleCode, code = f.chromaSubSampling;
    if (size != 2 && !(kSse2 && size == 1)) return kLibPlaneSampleSize;
    if (size == 2 ? code != 1 : (code != 1 && code != 256 && code != 512)) return kLibSamplingNotServed;
    if (W % 2 != 0) return kLibOddWidth;
    f.linePitch = u32(single ? p : 2 * p);

    const InputRules rules(f, kSse2, call->noLevelShift == 1);
    const u8* src = static_cast<const u8*>(source);
    auto row = [&](u32 pair, bool second) {
        return reinterpret_cast<const S*>(src + (Sp * firstLine) / 2 + (second ? B : A) + std::size_t(pair) * Sp);
    };
    const bool cbFirst = f.componentOrder == 2;
    const int pY0 = cbFirst ? 1 : 0, pCb = cbFirst ? 0 : 1, pY1 = cbFirst ? 3 : 2, pCr = cbFirst ? 2 : 3;
    auto luma = [&](S s) {
        return rules.Clip(PlanarDepth(Coding::Luma(s, kSse2), rules), rules.lumaMin, rules.lumaMax);
    };

    // Plane layout.
    const std::size_t R = size == 2 ? W * 2 : (size == 3 ? W * 4 : W);
    const std::size_t N = (f.planarFieldSplit != 0 ? f.lines / 2 : f.lines) + std::size_t(f.padRows);
    const std::size_t c = code == 1 ? 1 : 2;
    u8* base = static_cast<u8*>(planes);
    u8* yPlane = base + std::size_t(firstLine) * R;
    u8* cbPlane = base + N * R + (firstLine / c) * (R / 2);
    u8* crPlane = base + N * R + (N / c) * (R / 2) + (firstLine / c) * (R / 2);

    // Pairs and groups counted from firstLine (no row at or past endLine);
    // rows past the planes are refused before anything is written.
    const PlanarRows counted = CountPlanarRows(firstLine, endLine);
    const bool split = f.planarFieldSplit != 0;
    const bool adjacent = f.fieldOrder == 64 || f.fieldOrder == 128 || f.fieldOrder == 256;
    u64 yRows = 2ull * counted.pairs, cRows = yRows;
    if (size != 2) {
        yRows = u64(counted.groups) * (split ? 2 : 4) + (counted.tail ? (split ? 1 : 2) : 0);
        // A two-row remainder of field codes 1, 2, 4, 8 gives a chroma row
        // of each of its rows.
        cRows = code == 1 ? yRows
                          : u64(counted.groups) * (split ? 1 : 2) + (counted.tail ? (split || adjacent ? 1 : 2) : 0);
    }
    if (!PlanarRowsFit(firstLine, yRows, N) || !PlanarRowsFit(firstLine / c, cRows, N / c))
        return kLibLinesDoNotFit;

    if (size == 2) {
        auto chroma = [&](S s) {
            return rules.Clip(PlanarDepth(Coding::Chroma(s, kSse2), rules), rules.chromaMin, rules.chromaMax);
        };
        i16* y = reinterpret_cast<i16*>(yPlane);
        i16* cb = reinterpret_cast<i16*>(cbPlane);
        i16* cr = reinterpret_cast<i16*>(crPlane);
        for (u32 j = 0; j < counted.pairs; ++j)
            for (bool second : {false, true}) {
                const S* s = row(j, second);
                std::size_t k = 0;
                if (kSse2) {
                    // Sixteen pixels at a time, then the remaining pairs.
                    for (; k + 8 <= W / 2; k += 8, s += 32, y += 16, cb += 8, cr += 8) {
                        __m128i v[4];
                        Coding::VideoSse2(s, cbFirst, v);
                        StoreRowSse2(v, rules, y, y + 8, cb, cr);
                    }
                }
                for (; k < W / 2; ++k, s += 4) {
                    *y++ = luma(s[pY0]);
                    *y++ = luma(s[pY1]);
                    *cb++ = chroma(s[pCb]);
                    *cr++ = chroma(s[pCr]);
                }
            }
        return kLibOk;
    }

    // 8-bit planes (SSE2 twins): groups of four rows, the rows of pairs 2g
    // and 2g + 1; a two-row remainder as the first half of a group.
    const u32 groups = counted.groups;
    const bool half = counted.tail;
    const std::size_t chromaRow = R / 2;
    auto chromaByte = [&](u32 ten) {
        // Ten-bit chroma to the byte of its plane: ((x + 2) >> 2), limits, shift.
        return SaturateByte(i32(rules.Clip((ten + 2) >> 2, rules.chromaMin, rules.chromaMax)));
    };
    auto videoChroma = [&](S s) { return Coding::Chroma(s, kSse2) >> 6; };
    for (u32 g = 0; g < groups + (half ? 1u : 0u); ++g) {
        const u32 rows = g < groups ? 4 : 2;
        const S* r[4];
        for (u32 i = 0; i < rows; ++i) r[i] = row(2 * g + i / 2, i % 2 == 1);
        // Luma: every row, or rows 0 and 2 of one field.
        u32 yRows = 0;
        for (u32 i = 0; i < rows; ++i) {
            if (split && i % 2 == 1) continue;
            u8* out = yPlane + std::size_t(yRows++) * R;
            const S* s = r[i];
            for (std::size_t k = 0; k < W / 2; ++k, s += 4) {
                out[2 * k] = SaturateByte(luma(s[pY0]));
                out[2 * k + 1] = SaturateByte(luma(s[pY1]));
            }
        }
        yPlane += std::size_t(yRows) * R;
        // Chroma rows: one per row (code 1), or the rounded-up mean of two.
        u32 cRows = 0;
        auto emit = [&](const S* a, const S* b) {
            u8* ob = cbPlane + std::size_t(cRows) * chromaRow;
            u8* orr = crPlane + std::size_t(cRows) * chromaRow;
            ++cRows;
            for (std::size_t k = 0; k < W / 2; ++k) {
                const u32 cbA = videoChroma(a[4 * k + pCb]), crA = videoChroma(a[4 * k + pCr]);
                const u32 cbB = videoChroma(b[4 * k + pCb]), crB = videoChroma(b[4 * k + pCr]);
                ob[k] = chromaByte((cbA + cbB + 1) >> 1);
                orr[k] = chromaByte((crA + crB + 1) >> 1);
            }
        };
        if (code == 1) {
            for (u32 i = 0; i < rows; ++i)
                if (!split || i % 2 == 0) emit(r[i], r[i]);
        } else if (adjacent) {
            for (u32 i = 0; i + 1 < rows; i += 2)
                if (!split || i == 0) emit(r[i], r[i + 1]);
        } else {
            // Rows 0 with 2 and 1 with 3; a row without its partner alone.
            for (u32 i = 0; i < 2; ++i)
                if (!split || i == 0) emit(r[i], i + 2 < rows ? r[i + 2] : r[i]);
        }
        cbPlane += std::size_t(cRows) * chromaRow;
        crPlane += std::size_t(cRows) * chromaRow;
    }
    return kLibOk;
}

}  // namespace
}  // namespace yuv16

using yuv16::Coding10_6;
using yuv16::Coding2_14;
using yuv16::CodingFloat;
using yuv16::ToPlanar;

LibraryResult_t CBaseInputFormatterYUV_Short_2_14::ConvertToPlanar(const void* src, void* planes, u32 firstLine,
                                                                   u32 endLine, DCTInputCall_t* call) {
    return ToPlanar<Coding2_14, false>(*this, src, planes, firstLine, endLine, call);
}

LibraryResult_t COptInputFormatter_YUV_USHORT_2_14::ConvertToPlanar(const void* src, void* planes, u32 firstLine,
                                                                    u32 endLine, DCTInputCall_t* call) {
    return ToPlanar<Coding2_14, true>(*this, src, planes, firstLine, endLine, call);
}

LibraryResult_t CBaseDCTInputFormatter_YUV_USHORT_10_6::ConvertToPlanar(const void* src, void* planes,
                                                                        u32 firstLine, u32 endLine,
                                                                        DCTInputCall_t* call) {
    return ToPlanar<Coding10_6, false>(*this, src, planes, firstLine, endLine, call);
}

LibraryResult_t COptDCTInputFormatter_YUV_USHORT_10_6::ConvertToPlanar(const void* src, void* planes,
                                                                       u32 firstLine, u32 endLine,
                                                                       DCTInputCall_t* call) {
    return ToPlanar<Coding10_6, true>(*this, src, planes, firstLine, endLine, call);
}

LibraryResult_t CBaseDCTInputFormatter_YUV_FLOAT::ConvertToPlanar(const void* src, void* planes, u32 firstLine,
                                                                  u32 endLine, DCTInputCall_t* call) {
    return ToPlanar<CodingFloat, false>(*this, src, planes, firstLine, endLine, call);
}

LibraryResult_t COptDCTInputFormatter_YUV_FLOAT::ConvertToPlanar(const void* src, void* planes, u32 firstLine,
                                                                 u32 endLine, DCTInputCall_t* call) {
    return ToPlanar<CodingFloat, true>(*this, src, planes, firstLine, endLine, call);
}
