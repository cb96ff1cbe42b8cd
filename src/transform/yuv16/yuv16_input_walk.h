// The input block walk of the packed YCbCr 4:2:2 layouts whose components
// are wider than a byte, over a layout coding and a twin.
//
// A layout coding (Coding2_14, Coding10_6, CodingFloat below) says how a
// host component becomes a 16-bit video value, how the video value comes to
// the coding depth in each twin, which call fields and chroma codes it
// serves and where its subsampled chroma blocks go; the walk does the rest:
// lines by field order, blank MCUs, sampling codes 1, 32 and 8, clip limits
// and level shift. The SSE2 twin converts the rows of chroma code 1 sixteen
// pixels at a time; other rows go pixel by pixel with the same arithmetic.
//
// Results: 0, -1 not ready, -2 null source or blocks, -3 field order other
// than 1, 2, 4, 8, 64, 128, 256. A null call record reads as all zero.
// Host memory needs no alignment.
#pragma once

#include <emmintrin.h>

#include <cstddef>

#include "transform/dct_input_formatter.h"
#include "transform/source_lines.h"
#include "transform/yuv16/yuv16_coding.h"

namespace yuv16 {

// Per-call conversion rules of one twin: coding depth, clip limits, level
// shift and blank value.
struct InputRules {
    bool sse2;
    u32 depth;    // scalar: 1..16; SSE2: 10 or 8
    i32 level;    // 0 when the level shift is off
    i16 blank;    // level shift minus 1, whatever noLevelShift says
    u16 lumaMin, lumaMax, chromaMin, chromaMax;

    InputRules(const Formatter& f, bool simd, bool noLevelShift) : sse2(simd) {
        if (simd) {
            depth = f.bitDepth == 10 ? 10 : 8;
        } else {
            depth = f.bitDepth < 1 ? 1 : (f.bitDepth > 16 ? 16 : f.bitDepth);
        }
        const i32 shift = simd ? (depth == 10 ? 512 : 128) : i32(1) << (depth - 1);
        blank = i16(shift - 1);
        level = noLevelShift ? 0 : shift;
        lumaMin = f.lumaMin;
        lumaMax = f.lumaMax;
        chromaMin = f.chromaMin;
        chromaMax = f.chromaMax;
    }

    // Clip a depth value to [lo, hi] and level-shift it.
    i16 Clip(u32 x, u16 lo, u16 hi) const {
        i32 c;
        if (sse2) {
            // Signed 16-bit maximum with the minimum, then minimum with the maximum.
            const i32 sx = i16(u16(x)), slo = i16(lo), shi = i16(hi);
            c = sx > slo ? sx : slo;
            c = c < shi ? c : shi;
        } else {
            // Above the maximum gives the maximum, otherwise at least the minimum.
            c = i32(x > hi ? hi : (x > lo ? x : lo));
        }
        return i16(u16(u32(c - level)));
    }
};

// The SSE2 depth rule of every layout: depth 10 truncates, any other depth
// rounds to 8 bits.
inline u32 DepthSse2(u32 v, u32 depth) { return depth == 10 ? v >> 6 : ((v >> 6) + 2) >> 2; }
// The scalar depth rule of the 2.14 and float layouts.
inline u32 DepthRounded(u32 v, u32 depth) {
    return depth >= 16 ? v : (v + (1u << (15 - depth))) >> (16 - depth);
}

// --- SSE2 helpers -------------------------------------------------------------

inline __m128i LoadU(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void StoreU(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// Eight 32-bit values 0..65535 into eight unsigned 16-bit lanes.
inline __m128i PackU32ToU16(__m128i lo, __m128i hi) {
    const __m128i bias = _mm_set1_epi32(32768);
    return _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(lo, bias), _mm_sub_epi32(hi, bias)),
                         _mm_set1_epi16(i16(0x8000)));
}

// Signed 32-bit lanes clamped to 0..65535.
inline __m128i ClampVideo32(__m128i v) {
    v = _mm_andnot_si128(_mm_srai_epi32(v, 31), v);
    const __m128i top = _mm_set1_epi32(65535);
    const __m128i over = _mm_cmpgt_epi32(v, top);
    return _mm_or_si128(_mm_andnot_si128(over, v), _mm_and_si128(over, top));
}

// Swaps the two 16-bit halves of every 32-bit lane (Cb Y0 Cr Y1 to Y0 Cb Y1 Cr).
inline __m128i SwapHalves(__m128i v) {
    v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
    return _mm_shufflehi_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
}

// Sixteen pixels of video values, four vectors of two Y0 Cb Y1 Cr pairs
// each, into the luma of pixels 0..7 and 8..15 and the 8 Cb and 8 Cr values;
// then the SSE2 depth rule, clip and level shift; stores the non-null rows.
inline void StoreRowSse2(const __m128i (&v)[4], const InputRules& r, i16* y0, i16* y1, i16* cb,
                         i16* cr) {
    const __m128i low = _mm_set1_epi32(0xFFFF);
    const __m128i l0 = PackU32ToU16(_mm_and_si128(v[0], low), _mm_and_si128(v[1], low));
    const __m128i l1 = PackU32ToU16(_mm_and_si128(v[2], low), _mm_and_si128(v[3], low));
    const __m128i c01 = PackU32ToU16(_mm_srli_epi32(v[0], 16), _mm_srli_epi32(v[1], 16));
    const __m128i c23 = PackU32ToU16(_mm_srli_epi32(v[2], 16), _mm_srli_epi32(v[3], 16));
    const __m128i vb = PackU32ToU16(_mm_and_si128(c01, low), _mm_and_si128(c23, low));
    const __m128i vr = PackU32ToU16(_mm_srli_epi32(c01, 16), _mm_srli_epi32(c23, 16));
    auto depth = [&](__m128i x) {
        x = _mm_srli_epi16(x, 6);
        if (r.depth != 10) x = _mm_srli_epi16(_mm_add_epi16(x, _mm_set1_epi16(2)), 2);
        return x;
    };
    const __m128i level = _mm_set1_epi16(i16(r.level));
    auto clip = [&](__m128i x, u16 lo, u16 hi) {
        x = _mm_max_epi16(x, _mm_set1_epi16(i16(lo)));
        x = _mm_min_epi16(x, _mm_set1_epi16(i16(hi)));
        return _mm_sub_epi16(x, level);
    };
    if (y0) StoreU(y0, clip(depth(l0), r.lumaMin, r.lumaMax));
    if (y1) StoreU(y1, clip(depth(l1), r.lumaMin, r.lumaMax));
    if (cb) StoreU(cb, clip(depth(vb), r.chromaMin, r.chromaMax));
    if (cr) StoreU(cr, clip(depth(vr), r.chromaMin, r.chromaMax));
}

// --- layout codings -------------------------------------------------------------

// Signed 2.14 components.
struct Coding2_14 {
    using Sample = i16;
    static constexpr bool kReadsNoLevelShift = true;
    static constexpr bool kSubsampledCodes = true;  // serves chroma codes 32 and 8
    static constexpr int kSubsampledCbBlock = -1;   // Cb block one block before the upper Cb entry
    static constexpr bool kSse2AltRowsEvenOdd = false;

    static u32 Luma(Sample s, bool) { return LumaFrom2_14(s); }
    static u32 Chroma(Sample s, bool) { return ChromaFrom2_14(s); }
    static u32 Depth(u32 v, const InputRules& r) {
        return r.sse2 ? DepthSse2(v, r.depth) : DepthRounded(v, r.depth);
    }
    // Sixteen pixels (order 1 after swapping) to video values.
    static void VideoSse2(const Sample* line, bool cbFirst, __m128i (&v)[4]) {
        const __m128i lumaPair = _mm_set1_epi32(219 | (16 << 16));
        const __m128i chromaPair = _mm_set1_epi32(7 | (4 << 16));
        const __m128i lumaConst = _mm_set1_epi32(16386 << 16);
        const __m128i chromaConst = _mm_set1_epi32(16384 << 16);
        const __m128i low = _mm_set1_epi32(0xFFFF);
        for (int i = 0; i < 4; ++i) {
            __m128i a = LoadU(line + 8 * i);
            if (cbFirst) a = SwapHalves(a);
            // (v, 16386) . (219, 16) = 219 v + 262176; (v, 16384) . (7, 4) = 7 v + 65536.
            const __m128i y = _mm_madd_epi16(_mm_or_si128(_mm_and_si128(a, low), lumaConst), lumaPair);
            __m128i c = _mm_madd_epi16(_mm_or_si128(_mm_srli_epi32(a, 16), chromaConst), chromaPair);
            c = _mm_add_epi32(c, _mm_set1_epi32(1));
            const __m128i yv = ClampVideo32(_mm_srai_epi32(y, 6));
            const __m128i cv = ClampVideo32(_mm_srai_epi32(c, 1));
            v[i] = _mm_or_si128(yv, _mm_slli_epi32(cv, 16));
        }
    }
};

// 16-bit words with ten significant high bits.
struct Coding10_6 {
    using Sample = u16;
    static constexpr bool kReadsNoLevelShift = false;
    static constexpr bool kSubsampledCodes = true;
    static constexpr int kSubsampledCbBlock = 0;    // at the upper Cb entry itself
    static constexpr bool kSse2AltRowsEvenOdd = true;

    static u32 Luma(Sample s, bool) { return s; }
    static u32 Chroma(Sample s, bool) { return s; }
    static u32 Depth(u32 w, const InputRules& r) {
        if (r.sse2) return DepthSse2(w, r.depth);
        const u32 v = w >> 6;
        if (r.depth == 10) return v;
        if (r.depth < 10) return (v + (1u << (9 - r.depth))) >> (10 - r.depth);
        return v << (r.depth - 10);
    }
    static void VideoSse2(const Sample* line, bool cbFirst, __m128i (&v)[4]) {
        for (int i = 0; i < 4; ++i) {
            // The words are the video values already.
            const __m128i a = LoadU(line + 8 * i);
            v[i] = cbFirst ? SwapHalves(a) : a;
        }
    }
};

// 32-bit floats.
struct CodingFloat {
    using Sample = float;
    static constexpr bool kReadsNoLevelShift = false;
    static constexpr bool kSubsampledCodes = false;  // 4:2:2 MCUs only
    static constexpr int kSubsampledCbBlock = 0;
    static constexpr bool kSse2AltRowsEvenOdd = false;

    static u32 Luma(Sample s, bool sse2) {
        const float v = FloatLumaScaled(s);
        return sse2 ? FloatToVideoNearest(v) : FloatToVideoTruncate(v);
    }
    static u32 Chroma(Sample s, bool sse2) {
        const float v = FloatChromaScaled(s);
        return sse2 ? FloatToVideoNearest(v) : FloatToVideoTruncate(v);
    }
    static u32 Depth(u32 v, const InputRules& r) {
        return r.sse2 ? DepthSse2(v, r.depth) : DepthRounded(v, r.depth);
    }
    static void VideoSse2(const Sample* line, bool cbFirst, __m128i (&v)[4]) {
        // Per pair Y0 Cb Y1 Cr: scale and offset by lane, round to nearest;
        // NaN and out-of-range lanes convert to the most negative integer,
        // which the clamp makes 0.
        const __m128 scale = _mm_setr_ps(56064.0f, 57344.0f, 56064.0f, 57344.0f);
        const __m128 offset = _mm_setr_ps(4096.5f, 32768.5f, 4096.5f, 32768.5f);
        for (int i = 0; i < 4; ++i) {
            __m128i pair[2];
            for (int h = 0; h < 2; ++h) {
                __m128 f = _mm_loadu_ps(line + 8 * i + 4 * h);
                if (cbFirst) f = _mm_shuffle_ps(f, f, _MM_SHUFFLE(2, 3, 0, 1));
                const __m128 s = _mm_add_ps(_mm_mul_ps(f, scale), offset);
                pair[h] = ClampVideo32(_mm_cvtps_epi32(s));
            }
            // Y0 Cb Y1 Cr of two pairs as 16-bit lanes, then back into
            // 32-bit lanes of (luma | chroma << 16).
            v[i] = PackU32ToU16(pair[0], pair[1]);
        }
    }
};

// --- the walk -----------------------------------------------------------------

template <class Coding, bool kSse2>
LibraryResult_t InputWalk(CDCTInputFormatter& f, const void* source, i16* dst, u32 mcuCount,
                          const DCTInputCall_t* callIn) {
    using S = typename Coding::Sample;
    if (f.ready == 0) return kLibNotReady;
    if (source == nullptr || dst == nullptr) return kLibNullBuffer;
    f.componentsPerPixel = 2;
    const DCTInputCall_t call = callIn != nullptr ? *callIn : DCTInputCall_t{};

    // Line addressing in samples: even block rows at A + g S, odd ones at B + g S.
    const std::size_t P = f.rowBytes != 0 ? f.rowBytes / sizeof(S) : 2u * std::size_t(f.width);
    const std::size_t H =
        std::size_t(f.lines / 2) * P + (f.fieldOffset != 0 ? f.fieldOffset / sizeof(S) : 0);
    SourceLines src0;
    if (!SourceLineTable(f.fieldOrder, f.singleField, P, H, &src0)) return kLibBadFieldLayout;
    const bool single = f.singleField == 1;
    const std::size_t A = src0.even, B = src0.odd, S2 = src0.step;

    const InputRules rules(f, kSse2, Coding::kReadsNoLevelShift && call.noLevelShift != 0);
    const u32 code = f.chromaSubSampling;
    const bool eightLine = f.mcuLayout == 8 || f.mcuLayout == 2;
    const bool stacked = call.halvesStacked != 0;
    const bool served = code == 1 || (Coding::kSubsampledCodes && (code == 32 || code == 8));
    const std::size_t mcuSamples = code == 1 ? (eightLine ? 256 : 512) : 384;
    // Samples along the line per MCU: 16 pixels, 32 for chroma code 32 side by side.
    const std::size_t advance = code == 32 && !stacked ? 64 : 32;

    // Rows walked in each half; blank MCUs first.
    i32 upper = 8, lower = 8;
    if (call.blankFill != 0 && f.padRows != 0) {
        for (std::size_t i = 0; i < mcuSamples * mcuCount; ++i) dst[i] = rules.blank;
        // The rows of the lines in the picture, nothing past its last line.
        const RowsInPicture rows = BlankFillRows(f.padRows, !kSse2 && single);
        upper = rows.upper;
        lower = rows.lower;
    }
    if (!served) return kLibOk;

    const S* src = static_cast<const S*>(source);
    auto line = [&](const S* base, i32 r) {  // block row r of 0..15
        return base + ((r % 2 == 0) ? A : B) + std::size_t(r / 2) * S2;
    };
    const bool cbFirst = f.componentOrder == 2;
    const int pY0 = cbFirst ? 1 : 0, pCb = cbFirst ? 0 : 1, pY1 = cbFirst ? 3 : 2, pCr = cbFirst ? 2 : 3;
    const u16* bs = f.blockStart;
    auto block = [&](i16* slot, i64 start) -> i16* {
        // Blocks that the table places outside the MCU are not written.
        return start >= 0 && start + 64 <= i64(mcuSamples) ? slot + start : nullptr;
    };
    auto at = [](i16* blk, i32 row) -> i16* { return blk != nullptr ? blk + 8 * row : nullptr; };
    auto luma = [&](S s) { return rules.Clip(Coding::Depth(Coding::Luma(s, kSse2), rules), rules.lumaMin, rules.lumaMax); };
    auto chroma = [&](S s) { return rules.Clip(Coding::Depth(Coding::Chroma(s, kSse2), rules), rules.chromaMin, rules.chromaMax); };
    // One row of 8 pixel pairs: luma into y0 / y1, chroma into cb / cr.
    auto row = [&](const S* p, i16* y0, i16* y1, i16* cb, i16* cr) {
        if (kSse2) {
            __m128i v[4];
            Coding::VideoSse2(p, cbFirst, v);
            StoreRowSse2(v, rules, y0, y1, cb, cr);
            return;
        }
        for (int k = 0; k < 8; ++k, p += 4) {
            i16* y = k < 4 ? y0 : y1;
            if (y) {
                y[(2 * k) % 8] = luma(p[pY0]);
                y[(2 * k) % 8 + 1] = luma(p[pY1]);
            }
            if (cb) cb[k] = chroma(p[pCb]);
            if (cr) cr[k] = chroma(p[pCr]);
        }
    };

    for (u32 m = 0; m < mcuCount; ++m, src += advance) {
        i16* slot = dst + mcuSamples * m;
        if (code == 1) {
            for (i32 r = 0; r < (eightLine ? 8 : 16); ++r) {
                if (r < 8 ? r >= upper : r - 8 >= lower) continue;
                const int half = r < 8 ? 0 : 1, br = r % 8;
                row(line(src, r), at(block(slot, 8 * i64(bs[0 + 2 * half])), br),
                    at(block(slot, 8 * i64(bs[1 + 2 * half])), br),
                    at(block(slot, 8 * i64(bs[4 + half])), br), at(block(slot, 8 * i64(bs[6 + half])), br));
            }
        } else if (code == 32) {
            i16* cbBlock = block(slot, 8 * i64(bs[4]) + 64 * Coding::kSubsampledCbBlock);
            i16* crBlock = block(slot, 8 * i64(bs[6]));
            for (i32 r = 0; r < 8; ++r) {
                const bool up = r < upper, low = r < lower;
                if (!up && !low) continue;
                i16 cbUp[8], crUp[8], cbLow[8], crLow[8];
                if (up)
                    row(line(src, r), at(block(slot, 8 * i64(bs[0])), r),
                        at(block(slot, 8 * i64(bs[1])), r), cbUp, crUp);
                if (low) {
                    const S* p = stacked ? line(src, r) + 4 * S2 : line(src, r) + 32;
                    row(p, at(block(slot, 8 * i64(bs[2])), r), at(block(slot, 8 * i64(bs[3])), r),
                        cbLow, crLow);
                }
                for (int k = 0; k < 8; ++k) {
                    i16 b, c;
                    if (up && low) {
                        b = k < 4 ? cbUp[2 * k] : cbLow[2 * (k - 4)];
                        c = k < 4 ? crUp[2 * k] : crLow[2 * (k - 4)];
                    } else if (up) {
                        b = cbUp[k];
                        c = crUp[k];
                    } else {
                        continue;  // a lower row alone leaves the chroma row as it is
                    }
                    if (cbBlock) cbBlock[8 * r + k] = b;
                    if (crBlock) crBlock[8 * r + k] = c;
                }
            }
        } else {  // code 8
            i16* cbBlock = block(slot, 8 * i64(bs[4]) + 64 * Coding::kSubsampledCbBlock);
            i16* crBlock = block(slot, 8 * i64(bs[6]));
            for (i32 r = 0; r < 16; ++r) {
                if (r < 8 ? r >= upper : r - 8 >= lower) continue;
                const int half = r < 8 ? 0 : 1, br = r % 8;
                bool toCb;
                i32 chromaRow;
                if (kSse2 && Coding::kSse2AltRowsEvenOdd) {
                    toCb = r % 2 == 0;
                    chromaRow = r / 2;
                } else {
                    toCb = (r & 2) != 0;
                    chromaRow = (r / 4) * 2 + r % 2;
                }
                i16 cb[8], cr[8];
                row(line(src, r), at(block(slot, 8 * i64(bs[0 + 2 * half])), br),
                    at(block(slot, 8 * i64(bs[1 + 2 * half])), br), cb, cr);
                i16* dstRow = at(toCb ? cbBlock : crBlock, chromaRow);
                if (dstRow)
                    for (int k = 0; k < 8; ++k) dstRow[k] = toCb ? cb[k] : cr[k];
            }
        }
    }
    return kLibOk;
}

}  // namespace yuv16
