// Planar line operations of the 8-bit YCbCr formatters.
#include "transform/yuv8/yuv8_planar.h"

#include <emmintrin.h>

#include <cstring>

#include "transform/planar_rows.h"
#include "transform/source_lines.h"
#include "transform/yuv8/yuv8_input_formatter.h"
#include "transform/yuv8/yuv8_output_formatter.h"
#include "transform/yuv8/yuv8_samples.h"

namespace yuv8 {

namespace {

inline u8 Mean(u8 a, u8 b) { return static_cast<u8>((a + b + 1) >> 1); }

// --- ConvertToPlanar ---------------------------------------------------------

// The planes of one call; a line outside its plane is not written.
struct Planes {
    u8* y;
    u8* cb;
    u8* cr;
    u64 pitch;        // bytes per Y line (chroma lines half of it)
    u64 height;       // Y lines
    u64 chromaHeight; // lines of each chroma plane
};

inline void Store16(u8* at, i16 v) { std::memcpy(at, &v, sizeof v); }

// One source line into Y line `yl` and (when chromaLine) chroma line `cl`
// of 16-bit planes.
// The SSE2 twin: 16 pixels (32 source bytes) per step, luma and chroma
// parted by masks and shifts of 16-bit lanes, clipped with signed maxima and
// minima; unaligned loads and stores of exactly those pixels' bytes.
// Returns the pairs done.
u32 Line16Sse2(const Conversion& cv, const u8* line, u32 width, bool cbFirst, u8* yOut, u8* cbOut, u8* crOut) {
    const __m128i low = _mm_set1_epi16(0xFF), word = _mm_set1_epi32(0xFFFF);
    const __m128i level = _mm_set1_epi16(i16(cv.level));
    const __m128i lumaLo = _mm_set1_epi16(i16(cv.lumaMin)), lumaHi = _mm_set1_epi16(i16(cv.lumaMax));
    const __m128i chromaLo = _mm_set1_epi16(i16(cv.chromaMin)), chromaHi = _mm_set1_epi16(i16(cv.chromaMax));
    const int shift = cv.scale == 4 ? 2 : 0;
    auto clip = [&](__m128i v, __m128i lo, __m128i hi) {
        v = _mm_slli_epi16(v, shift);
        return _mm_sub_epi16(_mm_min_epi16(_mm_max_epi16(v, lo), hi), level);
    };
    u32 i = 0;
    for (; 2 * (i + 8) <= width; i += 8) {
        __m128i luma[2], chroma[2];
        for (int h = 0; h < 2; ++h) {
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 4 * std::size_t(i) + 16 * h));
            luma[h] = cbFirst ? _mm_srli_epi16(w, 8) : _mm_and_si128(w, low);
            chroma[h] = cbFirst ? _mm_and_si128(w, low) : _mm_srli_epi16(w, 8);  // Cb Cr Cb Cr ...
        }
        const __m128i cb = _mm_packs_epi32(_mm_and_si128(chroma[0], word), _mm_and_si128(chroma[1], word));
        const __m128i cr = _mm_packs_epi32(_mm_srli_epi32(chroma[0], 16), _mm_srli_epi32(chroma[1], 16));
        if (yOut != nullptr) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(yOut + 4 * std::size_t(i)), clip(luma[0], lumaLo, lumaHi));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(yOut + 4 * std::size_t(i) + 16), clip(luma[1], lumaLo, lumaHi));
        }
        if (cbOut != nullptr) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(cbOut + 2 * std::size_t(i)), clip(cb, chromaLo, chromaHi));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(crOut + 2 * std::size_t(i)), clip(cr, chromaLo, chromaHi));
        }
    }
    return i;
}

void Line16(const Conversion& cv, const u8* line, u32 width, bool cbFirst, const Planes& p, u64 yl,
            u64 cl, bool chromaLine) {
    const int oY0 = cbFirst ? 1 : 0, oCb = cbFirst ? 0 : 1, oY1 = cbFirst ? 3 : 2, oCr = cbFirst ? 2 : 3;
    const bool lumaIn = yl < p.height, chromaIn = chromaLine && cl < p.chromaHeight;
    u32 done = 0;
    if (cv.sse2 && (cv.scale == 1 || cv.scale == 4))
        done = Line16Sse2(cv, line, width, cbFirst, lumaIn ? p.y + yl * p.pitch : nullptr,
                          chromaIn ? p.cb + cl * (p.pitch / 2) : nullptr, chromaIn ? p.cr + cl * (p.pitch / 2) : nullptr);
    for (u32 i = done; i < width / 2; ++i) {
        const u8* q = line + 4 * std::size_t(i);
        if (lumaIn) {
            u8* at = p.y + yl * p.pitch + 4 * std::size_t(i);
            Store16(at, cv.Luma(q[oY0]));
            Store16(at + 2, cv.Luma(q[oY1]));
        }
        if (chromaIn) {
            const std::size_t at = cl * (p.pitch / 2) + 2 * std::size_t(i);
            Store16(p.cb + at, cv.Chroma(q[oCb]));
            Store16(p.cr + at, cv.Chroma(q[oCr]));
        }
    }
}

inline u8 Byte(i32 v) { return static_cast<u8>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// 8-bit planes: the luma of a source line into Y line yl.
void Luma8(const Conversion& cv, const u8* line, u32 width, bool cbFirst, const Planes& p, u64 yl) {
    if (yl >= p.height) return;
    const int oY0 = cbFirst ? 1 : 0, oY1 = cbFirst ? 3 : 2;
    u8* at = p.y + yl * p.pitch;
    for (u32 i = 0; i < width / 2; ++i) {
        at[2 * i] = Byte(cv.Luma(line[4 * std::size_t(i) + oY0]));
        at[2 * i + 1] = Byte(cv.Luma(line[4 * std::size_t(i) + oY1]));
    }
}

// 8-bit planes: chroma line cl from a source line or the mean of two
// (taken before the clip).
void Chroma8(const Conversion& cv, const u8* a, const u8* b, u32 width, bool cbFirst, const Planes& p,
             u64 cl) {
    if (cl >= p.chromaHeight) return;
    const int oCb = cbFirst ? 0 : 1, oCr = cbFirst ? 2 : 3;
    const std::size_t at = cl * (p.pitch / 2);
    for (u32 i = 0; i < width / 2; ++i) {
        const std::size_t q = 4 * std::size_t(i);
        const u8 vb = b != nullptr ? Mean(a[q + oCb], b[q + oCb]) : a[q + oCb];
        const u8 vr = b != nullptr ? Mean(a[q + oCr], b[q + oCr]) : a[q + oCr];
        p.cb[at + i] = Byte(cv.Chroma(vb));
        p.cr[at + i] = Byte(cv.Chroma(vr));
    }
}

}  // namespace

LibraryResult_t ConvertToPlanar(CDCTInputFormatter& f, bool sse2, const void* source, void* planes,
                                u32 firstLine, u32 endLine, const DCTInputCall_t* call) {
    if (f.ready == 0) return kLibNotReady;
    if (source == nullptr || planes == nullptr) return kLibNullBuffer;
    const u32 width = f.width;
    f.linePitch = 2 * width;
    const std::size_t S = f.rowBytes != 0 ? f.rowBytes : 2u * width;
    const std::size_t F = std::size_t(f.lines / 2) * S + f.fieldOffset;
    SourceLines table;
    if (!SourceLineTable(f.fieldOrder, f.singleField != 0 ? 1 : 0, S, F, &table)) return kLibBadFieldLayout;
    f.linePitch = static_cast<u32>(f.singleField != 0 ? S : 2 * S);
    if ((width & 1) != 0) return kLibOddWidth;
    const u32 code = f.planarSampleCode;
    bool eight = false;
    if (sse2) {
        if (code == 1) eight = true;
        else if (code != 2) return kLibPlaneSampleSize;
    } else if (code != 2 && code != 3) {
        // The scalar twin writes 16-bit samples only: lines of `width`
        // bytes cannot hold them.
        return kLibPlaneSampleSize;
    }
    const u32 cs = f.chromaSubSampling;
    if (sse2 && !eight && cs != 1) return kLibSamplingNotServed;
    // Pairs and groups counted from firstLine: no row at or past endLine.
    const PlanarRows rows = CountPlanarRows(firstLine, endLine);
    const u32 firstPair = firstLine / 2, endPair = firstPair + rows.pairs;
    if (rows.pairs == 0) return kLibOk;
    if (sse2 && eight && cs != 1 && cs != 256 && cs != 512) return kLibSamplingNotServed;

    Conversion cv(f, sse2, call != nullptr && call->noLevelShift == 1);
    if (eight) cv.scale = 1;  // 8-bit planes take the bytes unscaled
    const bool cbFirst = f.componentOrder == 2;
    const u64 v = cs == 1 ? 1 : 2;
    const u64 H = u64(f.planarFieldSplit != 0 ? f.lines / 2 : f.lines) + f.padRows;
    const u64 P = eight ? width : (code == 3 ? 4ull * width : 2ull * width);
    u8* base = static_cast<u8*>(planes);
    const Planes p{base, base + H * P, base + H * P + (H / v) * (P / 2), P, H, H / v};
    // Y rows past the plane: refused before anything is written.
    const bool split = f.planarFieldSplit != 0;
    const u64 yRows = !eight ? 2ull * rows.pairs
                             : u64(rows.groups) * (split ? 2 : 4) + (rows.tail ? (split ? 1 : 2) : 0);
    if (!PlanarRowsFit(firstLine, yRows, H)) return kLibLinesDoNotFit;
    const u8* src = static_cast<const u8*>(source);
    // Pair t: its two source lines, and whether each lies in the picture.
    const bool everyOther = f.singleField == 0 && (f.fieldOrder == 1 || f.fieldOrder == 2 || f.fieldOrder == 64);
    auto line = [&](u32 t, int k) -> const u8* {
        const u64 frameLine = everyOther ? 4ull * t + 2 * k : 2ull * t + k;
        if (frameLine >= f.lines) return nullptr;  // outside the picture
        return src + (k == 0 ? table.even : table.odd) + std::size_t(t) * table.step;
    };

    if (!eight) {
        u64 yl = firstLine, cl = firstLine / v;
        // Pairs from `lines` on lie wholly below the picture: nothing to read.
        const u32 lastPair = endPair < u32(f.lines) + 1 ? endPair : u32(f.lines) + 1;
        for (u32 t = firstPair; t < lastPair; ++t)
            for (int k = 0; k < 2; ++k, ++yl, ++cl) {
                const u8* l = line(t, k);
                if (l != nullptr) Line16(cv, l, width, cbFirst, p, yl, cl, true);
            }
        return kLibOk;
    }

    // 8-bit planes: groups of four lines, then a remaining pair.
    const bool neighbours = f.fieldOrder == 64 || f.fieldOrder == 128 || f.fieldOrder == 256;
    u64 yl = firstLine, cl = firstLine / v;
    auto luma = [&](const u8* l) {
        if (l != nullptr) Luma8(cv, l, width, cbFirst, p, yl);
        ++yl;
    };
    auto chroma = [&](const u8* a, const u8* b) {
        if (a != nullptr && (b != nullptr || v == 1)) Chroma8(cv, a, b, width, cbFirst, p, cl);
        ++cl;
    };
    const u32 firstGroup = firstLine / 4, endGroup = firstGroup + rows.groups;
    const u32 lastGroup = endGroup < u32(f.lines) + 1 ? endGroup : u32(f.lines) + 1;  // below: nothing to read
    for (u32 q = firstGroup; q < lastGroup; ++q) {
        const u8* A0 = line(2 * q, 0);
        const u8* A1 = line(2 * q, 1);
        const u8* B0 = line(2 * q + 1, 0);
        const u8* B1 = line(2 * q + 1, 1);
        luma(A0);
        if (!split) luma(A1);
        luma(B0);
        if (!split) luma(B1);
        if (v == 1) {
            chroma(A0, nullptr);
            chroma(A1, nullptr);
            chroma(B0, nullptr);
            chroma(B1, nullptr);
        } else {
            chroma(A0, neighbours ? A1 : B0);
            if (!split) chroma(neighbours ? B0 : A1, B1);
        }
    }
    if (rows.odd) return kLibOddWidth;
    if (rows.tail) {
        const u32 t = 2 * endGroup;
        const u8* a = line(t, 0);
        const u8* b = line(t, 1);
        luma(a);
        if (!split) luma(b);
        if (v == 1) {
            chroma(a, nullptr);
            chroma(b, nullptr);
        } else {
            // No following pair to average with: the two lines of the
            // pair (fields of one frame line apart), or the first alone.
            if (neighbours) chroma(a, b);
            else if (a != nullptr) {
                Chroma8(cv, a, nullptr, width, cbFirst, p, cl);
                ++cl;
            }
        }
    }
    return kLibOk;
}

namespace {

// --- 4:2:0 line plans ----------------------------------------------------------

// Where the two 4:2:0 writers differ in their plans.
struct PlanRules {
    bool halfProgressivePhaseTakesPrevious;  // half size, progressive phase 1: C(r - 1), else C(r)
    bool halfProgressiveLastRow;             // ... and the last-row rule applies there
    bool quarterFieldRowZeroAlone;           // quarter size, field phase 1: row 0 C(0) whatever topEdge
};
constexpr PlanRules kRules420{false, true, false};     // Y plane and CbCr plane
constexpr PlanRules kRulesPlanes{true, false, true};   // three planes (SSE2 ConvertFromPlanar)

// emit(row, lumaLine, chromaA, chromaB): chromaB == chromaA means the line
// alone. A strip of fewer than two lines writes nothing (false). Row 0 of
// the progressive phase-1 plan takes C(0) alone with topEdge, so no line
// above the strip is read then (`top`); row 0 of the field phase-1 plan
// takes C(0) alone with `fieldTop`, which a caller may force on.
template <class Emit>
bool Plan420(u32 n, u32 resolution, bool progressive, bool phase, bool top, bool fieldTop, bool bottom,
             const PlanRules& rules, Emit&& emit) {
    if (n < 2) return false;
    const i64 N = n;
    if (resolution == 4) {
        for (i64 j = 0; j < N / 2; ++j) {
            const i64 r = 2 * j;
            if (!phase) emit(j, 4 * j, r, r);
            else if (progressive) {
                if (j == 0 && top) emit(j, 0, 0, 0);
                else emit(j, 4 * j, r - 1, r);
            } else if (j == 0 && (fieldTop || rules.quarterFieldRowZeroAlone)) {
                emit(j, 0, 0, 0);
            } else {
                emit(j, 4 * j, r - 2, r);
            }
        }
        return true;
    }
    const bool half = resolution == 2;
    const i64 rows = progressive ? N : 2 * (N / 2);
    for (i64 r = 0; r < rows; ++r) {
        const i64 luma = 2 * r;
        const bool last = r == rows - 1;
        if (progressive && !phase) {
            emit(r, luma, r, r);
        } else if (progressive) {
            if (r == 0 && top) emit(r, luma, 0, 0);
            else if (last && bottom && (!half || rules.halfProgressiveLastRow)) emit(r, luma, N - 2, N - 2);
            else if (!half) emit(r, luma, r - 1, r);
            else if (rules.halfProgressivePhaseTakesPrevious) emit(r, luma, r - 1, r - 1);
            else emit(r, luma, r, r);
        } else if (!phase) {
            if (r % 2 == 0) emit(r, luma, r, r);
            else if (last && bottom) emit(r, luma, r - 1, r - 1);
            else if (half) emit(r, luma, r + 1, r + 1);
            else emit(r, luma, r - 1, r + 1);
        } else {
            if (r % 2 == 1) emit(r, luma, r - 1, r - 1);
            else if (half || (r == 0 && fieldTop)) emit(r, luma, r, r);
            else emit(r, luma, r - 2, r);
        }
    }
    return true;
}

// Pixel pairs of an output row: from `width` source pixels, whole pairs
// within rowBytes2.
inline u32 RowPairs(u32 width, u32 resolution, u32 rowBytes2) {
    const u32 fromWidth = width / (2 * resolution);
    const u32 fromRow = rowBytes2 / 4;
    return fromWidth < fromRow ? fromWidth : fromRow;
}

inline u32 Step(u32 resolution) { return resolution == 1 ? 1 : (resolution == 2 ? 2 : 4); }

}  // namespace

LibraryResult_t ConvertFromPlanar(CDCTOutputFormatter& f, const OptColorConversion* conversion,
                                  const void* yIn, const void* cbIn, const void* crIn, void* dstIn,
                                  u32 firstLine, u32 count, const PlanarCall_t* call) {
    if (f.ready == 0) return kLibNotReady;
    if (yIn == nullptr || cbIn == nullptr || crIn == nullptr || dstIn == nullptr) return kLibNullBuffer;
    const bool sse2 = conversion != nullptr;
    const u8* y = static_cast<const u8*>(yIn);
    const u8* cb = static_cast<const u8*>(cbIn);
    const u8* cr = static_cast<const u8*>(crIn);
    u8* dst = static_cast<u8*>(dstIn);
    const u32 width = f.width;
    const bool cbFirst = f.componentOrder == 2;

    if (sse2 && f.chromaSubSampling == 256) {
        // Three 4:2:0 planes (Y lines width apart, Cb and Cr width / 2).
        if (call == nullptr) return kLibNullBuffer;
        const u32 res = f.resolution;
        if (res != 1 && res != 2 && res != 4) return kLibOk;
        const std::size_t R = f.rowBytes2 & ~15u;
        const u32 step = Step(res);
        const bool phase = call->chromaPhase != 0;
        PackRules rules{RowPairs(width, res, f.rowBytes2), step, cbFirst, 0xFFFFFFFFu,
                        f.colorConvertEnable != 0 ? (res == 4 && phase ? Convert::OutputPairs : Convert::SourcePairs)
                                                  : Convert::None,
                        f.colorConvertMode, true};
        const std::size_t chromaPitch = width / 2;
        const bool top = call->topEdge != 0;
        Plan420(count, res, call->chromaPerLine == 1, phase, top, top, call->bottomEdge != 0, kRulesPlanes, [&](i64 row, i64 luma, i64 ca, i64 cbLine) {
                    const ChromaLine<u8> a{cb + ca * i64(chromaPitch), cr + ca * i64(chromaPitch), 1};
                    const ChromaLine<u8> b{cb + cbLine * i64(chromaPitch), cr + cbLine * i64(chromaPitch), 1};
                    const PlanarLine<u8> line{y + luma * i64(width), a, cbLine != ca ? &b : nullptr};
                    WritePackedLine(dst + std::size_t(row) * call->lineStep * R, line, rules, ByteSamples{});
                });
        return kLibOk;
    }
    if (sse2 && f.chromaSubSampling != 1) return kLibOk;

    f.linePitch = 2 * width;
    const std::size_t D = f.rowBytes2 != 0 ? f.rowBytes2 : 2u * width;
    if ((width & 1) != 0) return kLibOddWidth;
    if (count == 0) return kLibOk;
    if (sse2 && count > 1 && call == nullptr) return kLibNullBuffer;  // the line spacing is in the record
    const std::size_t E = sse2 && count > 1 ? call->lineStep * D : D;
    const std::size_t W = 16 * (width / 16);
    PackRules rules{width / 2, 1, cbFirst, sse2 ? 16 * (width / 32) : 0,
                    sse2 && f.colorConvertEnable == 1 ? Convert::SourcePairs : Convert::None,
                    conversion != nullptr ? conversion->colorConvertMode : 0, sse2};
    for (u32 n = 0; n < count; ++n) {
        const u64 k = u64(firstLine) + n;
        std::size_t yAt, cAt;
        if (!sse2) {
            yAt = std::size_t(n) * width;
            cAt = std::size_t(n) * (width / 2);
        } else if (count <= 1) {
            yAt = cAt = 0;
        } else {
            yAt = 2 * W * k;
            cAt = W * k;
        }
        const PlanarLine<u8> line{y + yAt, {cb + cAt, cr + cAt, 1}, nullptr};
        WritePackedLine(dst + n * E, line, rules, ByteSamples{});
    }
    return kLibOk;
}

LibraryResult_t ConvertFromPlanar420(const CDCTOutputFormatter& f, bool sse2, const void* lumaIn,
                                     const void* chromaIn, void* outIn, u32 lines,
                                     const PlanarCall_t* call) {
    if (f.ready == 0) return kLibNotReady;
    if (lumaIn == nullptr || chromaIn == nullptr || outIn == nullptr || call == nullptr)
        return kLibNullBuffer;
    const u32 cs = f.chromaSubSampling, res = f.resolution;
    if ((cs != 1 && cs != 256) || (res != 1 && res != 2 && res != 4)) return kLibOk;
    const u8* luma = static_cast<const u8*>(lumaIn);
    const u8* chroma = static_cast<const u8*>(chromaIn);
    u8* out = static_cast<u8*>(outIn);
    const u32 width = f.width;
    // Plane pitch (luma bytes, or Cb Cr pairs, per line): the SSE2 twin's
    // from the width, the scalar twin's from the output row bytes.
    const std::size_t S = sse2 ? width : std::size_t(f.rowBytes2) * res / 2;
    const std::size_t R = sse2 ? (f.rowBytes2 & ~15u) : f.rowBytes2;
    const std::size_t rowStep = std::size_t(call->lineStep) * R;
    const u32 step = Step(res);
    const bool cbFirst = sse2 ? f.componentOrder != 1 : f.componentOrder == 2;
    const bool convert = sse2 && f.colorConvertEnable != 0;
    const bool phase = call->chromaPhase != 0, progressive = call->chromaPerLine == 1;
    PackRules rules{RowPairs(width, res, f.rowBytes2), step, cbFirst, sse2 ? 0xFFFFFFFFu : 0, Convert::None,
                    f.colorConvertMode, sse2};
    auto chromaLine = [&](i64 m) { return ChromaLine<u8>{chroma + m * i64(S), chroma + m * i64(S) + 1, 2}; };

    if (cs == 1) {
        if (convert) rules.convert = Convert::SourcePairs;
        const u32 rows = res == 4 ? lines / 2 : lines;
        const bool halfStep = f.planar420Step == 1;
        for (u32 j = 0; j < rows; ++j) {
            const u64 a = res == 1 ? 2ull * j : (res == 2 ? (halfStep ? j : 2ull * j) : (halfStep ? 2ull * j : 4ull * j));
            const PlanarLine<u8> line{luma + a * S, chromaLine(i64(a)), nullptr};
            WritePackedLine(out + j * rowStep, line, rules, ByteSamples{});
        }
        return kLibOk;
    }
    if (convert) {
        const bool averaging = res == 4 && phase;  // progressive and field phase 1
        rules.convert = res == 1 || averaging ? Convert::OutputPairs : Convert::SourcePairs;
    }
    // The scalar twin behaves as though both strip flags were set, except
    // that, as in the SSE2 twin, row 0 of the progressive phase-1 plan
    // averages with the line above the strip unless topEdge says there is
    // none.
    const bool top = call->topEdge != 0, fieldTop = !sse2 || top, bottom = !sse2 || call->bottomEdge != 0;
    Plan420(lines, res, progressive, phase, top, fieldTop, bottom, kRules420, [&](i64 row, i64 l, i64 ca, i64 cb) {
        const ChromaLine<u8> a = chromaLine(ca), b = chromaLine(cb);
        const PlanarLine<u8> line{luma + l * i64(S), a, cb != ca ? &b : nullptr};
        WritePackedLine(out + std::size_t(row) * rowStep, line, rules, ByteSamples{});
    });
    return kLibOk;
}

}  // namespace yuv8

// --- The classes ---------------------------------------------------------------

LibraryResult_t CBaseDCTInputFormatter_YUV_UCHAR::ConvertToPlanar(const void* src, void* planes, u32 firstLine,
                                                                  u32 endLine, DCTInputCall_t* call) {
    return yuv8::ConvertToPlanar(*this, false, src, planes, firstLine, endLine, call);
}

LibraryResult_t COptDCTInputFormatter_YUV_UCHAR::ConvertToPlanar(const void* src, void* planes, u32 firstLine,
                                                                 u32 endLine, DCTInputCall_t* call) {
    return yuv8::ConvertToPlanar(*this, true, src, planes, firstLine, endLine, call);
}

LibraryResult_t CBaseDCTOutputFormatter_YUV_UCHAR::ConvertFromPlanar(const void* y, const void* cb, const void* cr,
                                                                     void* dst, u32 firstLine, u32 lineCount,
                                                                     PlanarCall_t* call) {
    return yuv8::ConvertFromPlanar(*this, nullptr, y, cb, cr, dst, firstLine, lineCount, call);
}

LibraryResult_t CBaseDCTOutputFormatter_YUV_UCHAR::ConvertFromPlanar420(const void* luma, const void* chroma,
                                                                        void* dst, u64, u32 lineCount,
                                                                        PlanarCall_t* call) {
    return yuv8::ConvertFromPlanar420(*this, false, luma, chroma, dst, lineCount, call);
}

LibraryResult_t COptDCTOutputFormatter_YUV_UCHAR::ConvertFromPlanar(const void* y, const void* cb, const void* cr,
                                                                    void* dst, u32 firstLine, u32 lineCount,
                                                                    PlanarCall_t* call) {
    return yuv8::ConvertFromPlanar(*this, &optConversion, y, cb, cr, dst, firstLine, lineCount, call);
}

LibraryResult_t COptDCTOutputFormatter_YUV_UCHAR::ConvertFromPlanar420(const void* luma, const void* chroma,
                                                                       void* dst, u64, u32 lineCount,
                                                                       PlanarCall_t* call) {
    return yuv8::ConvertFromPlanar420(*this, true, luma, chroma, dst, lineCount, call);
}
