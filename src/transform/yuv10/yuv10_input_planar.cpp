// Ten-bit split-plane and V210 host lines into Y, Cb and Cr planes:
// ConvertToPlanar of the four input formatters.
#include <emmintrin.h>

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "transform/planar_rows.h"
#include "transform/source_lines.h"
#include "transform/yuv10/yuv10_input_formatter.h"
#include "transform/yuv10/yuv10_sample.h"
#include "transform/yuv10/yuv10_split_plane.h"
#include "transform/yuv10/yuv10_v210.h"
#include "transform/yuv16/yuv16_input_walk.h"

namespace yuv10 {
namespace {

// Pixels per step of a row: whole V210 groups and whole 16-pixel groups.
constexpr u32 kSpan = 96;

struct SpanCodes {
    u16 y[kSpan], cb[kSpan / 2], cr[kSpan / 2];
};

// Row `second` (0: A, 1: B) of pair `pair`, counted from the call's first
// pair: origin + (S x firstLine) / 2 + A or B + pair x S.
inline std::size_t RowOffset(const SourceLines& l, std::size_t origin, u32 pair, bool second) {
    return origin + (second ? l.odd : l.even) + std::size_t(pair) * l.step;
}

// Split-plane rows: the 8-bit and the 2-bit line of each row.
struct SplitRows {
    static constexpr bool kVector = true;
    const u8* high;
    const u8* low;
    SourceLines hi, lo;
    std::size_t hiOrigin, loOrigin;
    bool cbFirst;

    const u8* High(u32 pair, bool second) const { return high + RowOffset(hi, hiOrigin, pair, second); }
    const u8* Low(u32 pair, bool second) const { return low + RowOffset(lo, loOrigin, pair, second); }

    // Codes of pixels start .. start + n - 1 (start and n even).
    void Codes(u32 pair, bool second, u32 start, u32 n, SpanCodes& c) const {
        const u8* h = High(pair, second) + 2 * std::size_t(start);
        const u8* l = Low(pair, second) + start / 2;
        const int pY0 = cbFirst ? 1 : 0, pCb = cbFirst ? 0 : 1, pY1 = cbFirst ? 3 : 2, pCr = cbFirst ? 2 : 3;
        for (u32 k = 0; k < n / 2; ++k) {
            auto code = [&](int pos) { return u16(4u * h[4 * k + pos] + ((l[k] >> (2 * pos)) & 3u)); };
            c.y[2 * k] = code(pY0);
            c.y[2 * k + 1] = code(pY1);
            c.cb[k] = code(pCb);
            c.cr[k] = code(pCr);
        }
    }
    // Sixteen pixels from `start` as video values of the SSE2 row kernel.
    void Vector(u32 pair, bool second, u32 start, __m128i (&v)[4]) const {
        SplitPlaneVideoSse2(High(pair, second) + 2 * std::size_t(start), Low(pair, second) + start / 2,
                            cbFirst, v);
    }
};

// V210 rows, read from phase 0 at the row's first word.
struct V210Rows {
    static constexpr bool kVector = false;
    const u8* base;
    SourceLines lines;
    std::size_t origin;

    // start is a multiple of 6 (a group start), n even.
    void Codes(u32 pair, bool second, u32 start, u32 n, SpanCodes& c) const {
        const u8* row = base + RowOffset(lines, origin, pair, second) + 16 * std::size_t(start / 6);
        UnpackV210Pairs(row, 0, n, [&](u32 j, u32 b, u32 y0, u32 r, u32 y1) {
            c.y[2 * j] = u16(y0);
            c.y[2 * j + 1] = u16(y1);
            c.cb[j] = u16(b);
            c.cr[j] = u16(r);
        });
    }
    void Vector(u32, bool, u32, __m128i (&)[4]) const {}
};

inline u8 SaturateByte(i32 v) { return u8(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Where the call's first rows go and how far the rows lie apart, in bytes.
struct PlaneCursors {
    u8* y;
    u8* cb;
    u8* cr;
};

// The plane layout of the 16-bit families: row size R by the sample code,
// N rows per plane, chroma rows halved for chroma codes other than 1.
PlaneCursors LayoutPlanes(u8* base, std::size_t R, std::size_t N, std::size_t c, u32 firstLine) {
    return {base + std::size_t(firstLine) * R, base + N * R + (firstLine / c) * (R / 2),
            base + N * R + (N / c) * (R / 2) + (firstLine / c) * (R / 2)};
}

// 16-bit planes: every row of pairs 0 .. pairs - 1, `width` luma and
// width / 2 chroma samples each, rows back to back.
template <class Rows, bool kSse2Kernel>
void Planes16(const Rows& rows, const TenBitRule& rule, const yuv16::InputRules& vectorRules, u32 width,
              u32 pairs, PlaneCursors out) {
    SpanCodes codes;
    i16 y[kSpan], cb[kSpan / 2], cr[kSpan / 2];
    for (u32 j = 0; j < pairs; ++j)
        for (bool second : {false, true}) {
            for (u32 start = 0; start < width; start += kSpan) {
                const u32 n = width - start < kSpan ? width - start : kSpan;
                u32 done = 0;
                if constexpr (kSse2Kernel && Rows::kVector) {
                    for (; done + 16 <= n; done += 16) {
                        __m128i v[4];
                        rows.Vector(j, second, start + done, v);
                        yuv16::StoreRowSse2(v, vectorRules, y + done, y + done + 8, cb + done / 2,
                                            cr + done / 2);
                    }
                }
                if (done < n) {
                    rows.Codes(j, second, start + done, n - done, codes);
                    for (u32 i = 0; i < n - done; ++i) y[done + i] = rule.Luma(codes.y[i]);
                    for (u32 k = 0; k < (n - done) / 2; ++k) {
                        cb[done / 2 + k] = rule.Chroma(codes.cb[k]);
                        cr[done / 2 + k] = rule.Chroma(codes.cr[k]);
                    }
                }
                std::memcpy(out.y + 2 * std::size_t(start), y, 2 * std::size_t(n));
                std::memcpy(out.cb + std::size_t(start), cb, std::size_t(n));
                std::memcpy(out.cr + std::size_t(start), cr, std::size_t(n));
            }
            out.y += 2 * std::size_t(width);
            out.cb += width;
            out.cr += width;
        }
}

// 8-bit planes (SSE2 twins): groups of four rows, the rows of pairs 2g and
// 2g + 1; a two-row remainder as the first half of a group. Luma bytes are
// the samples saturated to 0..255; chroma bytes come from `chroma`(code of
// row a, code of row b), one per row (code 1) or the mean of two rows.
// Returns -5 after the groups when one or three rows are left over.
template <class Rows, class ChromaByte>
LibraryResult_t Planes8(const Rows& rows, const TenBitRule& rule, const CDCTInputFormatter& f, u32 firstLine,
                        u32 endLine, PlaneCursors out, ChromaByte&& chroma) {
    const u32 width = f.width, code = f.chromaSubSampling;
    const std::size_t R = width, chromaRow = R / 2;
    const bool split = f.planarFieldSplit != 0;
    const bool adjacent = f.fieldOrder == 64 || f.fieldOrder == 128 || f.fieldOrder == 256;
    const PlanarRows counted = CountPlanarRows(firstLine, endLine);
    const u32 groups = counted.groups;
    SpanCodes a, b;
    for (u32 g = 0; g < groups + (counted.tail ? 1u : 0u); ++g) {
        const u32 count = g < groups ? 4 : 2;
        // Row i of the group: pair 2g + i / 2, A or B.
        auto pairOf = [&](u32 i) { return 2 * g + i / 2; };
        u32 yRows = 0;
        for (u32 i = 0; i < count; ++i) {
            if (split && i % 2 == 1) continue;
            u8* o = out.y + std::size_t(yRows++) * R;
            for (u32 start = 0; start < width; start += kSpan) {
                const u32 n = width - start < kSpan ? width - start : kSpan;
                rows.Codes(pairOf(i), i % 2 == 1, start, n, a);
                for (u32 x = 0; x < n; ++x) o[start + x] = SaturateByte(rule.Luma(a.y[x]));
            }
        }
        out.y += std::size_t(yRows) * R;
        u32 cRows = 0;
        auto emit = [&](u32 ia, u32 ib) {
            u8* ob = out.cb + std::size_t(cRows) * chromaRow;
            u8* orr = out.cr + std::size_t(cRows) * chromaRow;
            ++cRows;
            for (u32 start = 0; start < width; start += kSpan) {
                const u32 n = width - start < kSpan ? width - start : kSpan;
                rows.Codes(pairOf(ia), ia % 2 == 1, start, n, a);
                rows.Codes(pairOf(ib), ib % 2 == 1, start, n, b);
                for (u32 k = 0; k < n / 2; ++k) {
                    ob[start / 2 + k] = chroma(a.cb[k], b.cb[k]);
                    orr[start / 2 + k] = chroma(a.cr[k], b.cr[k]);
                }
            }
        };
        if (code == 1) {
            for (u32 i = 0; i < count; ++i)
                if (!split || i % 2 == 0) emit(i, i);
        } else if (adjacent) {
            for (u32 i = 0; i + 1 < count; i += 2)
                if (!split || i == 0) emit(i, i + 1);
        } else {
            // Rows 0 with 2 and 1 with 3; a row without its partner alone.
            for (u32 i = 0; i < 2; ++i)
                if (!split || i == 0) emit(i, i + 2 < count ? i + 2 : i);
        }
        out.cb += std::size_t(cRows) * chromaRow;
        out.cr += std::size_t(cRows) * chromaRow;
    }
    return counted.odd ? kLibOddWidth : kLibOk;
}

// Whether the rows of a call fit planes of N rows (chroma rows N / c): Y
// and chroma rows of the pairs (16-bit planes) or of the groups and the
// two-row remainder (8-bit planes) from the rows of firstLine on.
bool RowsFit(const CDCTInputFormatter& f, bool eightBit, u32 firstLine, u32 endLine, std::size_t N) {
    const PlanarRows counted = CountPlanarRows(firstLine, endLine);
    const u32 c = eightBit && f.chromaSubSampling != 1 ? 2 : 1;
    const bool split = f.planarFieldSplit != 0;
    const bool adjacent = f.fieldOrder == 64 || f.fieldOrder == 128 || f.fieldOrder == 256;
    u64 yRows = 2ull * counted.pairs, cRows = yRows;
    if (eightBit) {
        yRows = u64(counted.groups) * (split ? 2 : 4) + (counted.tail ? (split ? 1 : 2) : 0);
        // A two-row remainder of field codes 1, 2, 4, 8 gives a chroma row
        // of each of its rows.
        cRows = c == 1 ? yRows
                       : u64(counted.groups) * (split ? 1 : 2) + (counted.tail ? (split || adjacent ? 1 : 2) : 0);
    }
    return PlanarRowsFit(firstLine, yRows, N) && PlanarRowsFit(firstLine / c, cRows, N / c);
}

// The plane modes served: 16-bit planes of chroma code 1, and with
// `eightBitPlanes` 8-bit planes of chroma codes 1, 256 and 512.
LibraryResult_t CheckMode(const CDCTInputFormatter& f, bool eightBitPlanes) {
    const u32 size = f.planarSampleCode, code = f.chromaSubSampling;
    if (size != 2 && !(eightBitPlanes && size == 1)) return kLibPlaneSampleSize;
    if (size == 2 ? code != 1 : (code != 1 && code != 256 && code != 512)) return kLibSamplingNotServed;
    return kLibOk;
}

template <bool kSse2>
LibraryResult_t SplitPlaneToPlanar(CDCTInputFormatter& f, const void* source, void* planes, u32 firstLine,
                                   u32 endLine, const DCTInputCall_t* call) {
    if (f.ready == 0) return kLibNotReady;
    if (source == nullptr || planes == nullptr || call == nullptr) return kLibNullBuffer;
    const bool single = f.singleField != 0;
    const bool recordPlanes = call->firstPlane != nullptr && call->secondPlane != nullptr;
    // Two fields come from the record's planes; one field from them only in
    // the SSE2 twin, and when both are given.
    const bool fromRecord = !single || (kSse2 && recordPlanes);
    if (fromRecord && !recordPlanes) return kLibNullBuffer;
    const u32 order = f.fieldOrder;
    if (!kSse2 && order != 1 && order != 4 && order != 8) return kLibBadFieldLayout;
    const std::size_t P = f.rowBytes != 0 ? f.rowBytes : 2 * std::size_t(f.width), Q = P / 4;
    const std::size_t H = std::size_t(f.lines / 2) * (P + Q) + f.fieldOffset;
    SourceLines hi, lo;
    if (!SourceLineTable(order, single ? 1 : 0, P, H, &hi)) return kLibBadFieldLayout;
    SourceLineTable(order, single ? 1 : 0, Q, H, &lo);
    if (kSse2) {
        const LibraryResult_t mode = CheckMode(f, true);
        if (mode != kLibOk) return mode;
    }
    if (f.width % 2 != 0) return kLibOddWidth;
    f.linePitch = u32(single ? P : 2 * P);

    const u8* low = static_cast<const u8*>(source);
    const u8* high;
    if (fromRecord) {
        low = call->secondPlane;
        high = call->firstPlane;
    } else {
        const bool interleaved = order == 1 || order == 2 || order == 64;
        high = low + (interleaved ? std::size_t(f.lines) : std::size_t(f.lines / 2)) * Q;
    }
    const SplitRows rows{high, low, hi, lo, (hi.step * firstLine) / 2, (lo.step * firstLine) / 2,
                         f.componentOrder == 2};
    const bool noShift = call->noLevelShift == 1;
    const TenBitRule rule(f, kSse2, noShift);
    Formatter depthView = f;
    depthView.bitDepth = u8(NearestDepth(f.bitDepth));
    const yuv16::InputRules vectorRules(depthView, true, noShift);
    const u32 pairs = CountPlanarRows(firstLine, endLine).pairs;
    u8* base = static_cast<u8*>(planes);
    const std::size_t W = f.width;
    const std::size_t N = (f.planarFieldSplit != 0 ? f.lines / 2 : f.lines) + std::size_t(f.padRows);
    // Rows past the planes: refused before anything is written.
    if (!RowsFit(f, kSse2 && f.planarSampleCode == 1, firstLine, endLine, kSse2 ? N : f.lines))
        return kLibLinesDoNotFit;
    if (!kSse2) {
        // The scalar twin's own layout: lines rows per plane.
        Planes16<SplitRows, false>(rows, rule, vectorRules, f.width, pairs,
                                   LayoutPlanes(base, 2 * W, f.lines, 1, firstLine));
        return kLibOk;
    }
    if (f.planarSampleCode == 2) {
        Planes16<SplitRows, true>(rows, rule, vectorRules, f.width, pairs, LayoutPlanes(base, 2 * W, N, 1, firstLine));
        return kLibOk;
    }
    const std::size_t c = f.chromaSubSampling == 1 ? 1 : 2;
    return Planes8(rows, rule, f, firstLine, endLine, LayoutPlanes(base, W, N, c, firstLine),
                   [&](u32 a, u32 b) {
                       // Ten-bit chroma, the rounded-up mean of two rows, to
                       // 8 bits whatever the depth; limits, shift, a byte.
                       const u32 mean = (a + b + 1) >> 1;
                       return SaturateByte(TenBitSampleSse2(mean, 8, rule.chromaMin, rule.chromaMax, rule.level));
                   });
}

template <bool kSse2>
LibraryResult_t V210ToPlanar(CDCTInputFormatter& f, const void* source, void* planes, u32 firstLine, u32 endLine,
                             const DCTInputCall_t* call) {
    if (f.ready == 0) return kLibNotReady;
    if (source == nullptr || planes == nullptr || call == nullptr) return kLibNullBuffer;
    const bool single = f.singleField != 0;
    const u64 P = V210Pitch(f.rowBytes, f.width);
    SourceLines lines;
    if (!SourceLineTable(f.fieldOrder, single ? 1 : 0, std::size_t(P),
                         std::size_t(f.lines / 2) * std::size_t(P) + f.fieldOffset, &lines))
        return kLibBadFieldLayout;
    const LibraryResult_t mode = CheckMode(f, kSse2);
    if (mode != kLibOk) return mode;
    if (P == 0 || f.width % 2 != 0) return kLibOddWidth;
    f.linePitch = u32(single ? P : 2 * P);

    const V210Rows rows{static_cast<const u8*>(source), lines, (lines.step * firstLine) / 2};
    const TenBitRule rule(f, kSse2, call->noLevelShift == 1);
    u8* base = static_cast<u8*>(planes);
    const std::size_t W = f.width;
    const std::size_t N = (f.planarFieldSplit != 0 ? f.lines / 2 : f.lines) + std::size_t(f.padRows);
    // Rows past the planes: refused before anything is written.
    if (!RowsFit(f, f.planarSampleCode == 1, firstLine, endLine, N)) return kLibLinesDoNotFit;
    if (f.planarSampleCode == 2) {
        const u32 pairs = CountPlanarRows(firstLine, endLine).pairs;
        Planes16<V210Rows, false>(rows, rule, yuv16::InputRules(f, kSse2, false), f.width, pairs,
                                  LayoutPlanes(base, 2 * W, N, 1, firstLine));
        return kLibOk;
    }
    const std::size_t c = f.chromaSubSampling == 1 ? 1 : 2;
    return Planes8(rows, rule, f, firstLine, endLine, LayoutPlanes(base, W, N, c, firstLine),
                   [&](u32 a, u32 b) {
                       // The rounded-up mean of the two rows' samples, a byte.
                       return SaturateByte((i32(rule.Chroma(a)) + rule.Chroma(b) + 1) >> 1);
                   });
}

}  // namespace
}  // namespace yuv10

LibraryResult_t CBaseInputFormatterYUV_10_2_8::ConvertToPlanar(const void* src, void* planes, u32 firstLine,
                                                               u32 endLine, DCTInputCall_t* call) {
    return yuv10::SplitPlaneToPlanar<false>(*this, src, planes, firstLine, endLine, call);
}

LibraryResult_t COptInputFormatter_YUV_10Bit_2_8::ConvertToPlanar(const void* src, void* planes, u32 firstLine,
                                                                  u32 endLine, DCTInputCall_t* call) {
    return yuv10::SplitPlaneToPlanar<true>(*this, src, planes, firstLine, endLine, call);
}

LibraryResult_t CBaseInputFormatterYUV_V210::ConvertToPlanar(const void* src, void* planes, u32 firstLine,
                                                             u32 endLine, DCTInputCall_t* call) {
    return yuv10::V210ToPlanar<false>(*this, src, planes, firstLine, endLine, call);
}

LibraryResult_t COptDCTInputFormatter_YUV_V210::ConvertToPlanar(const void* src, void* planes, u32 firstLine,
                                                                u32 endLine, DCTInputCall_t* call) {
    return yuv10::V210ToPlanar<true>(*this, src, planes, firstLine, endLine, call);
}
