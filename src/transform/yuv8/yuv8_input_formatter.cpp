// Packed 8-bit YCbCr 4:2:2 pictures into MCU sample blocks.
#include "transform/yuv8/yuv8_input_formatter.h"

#include <emmintrin.h>

#include <cstddef>

namespace {

constexpr std::size_t kSlot = 512;  // samples of an MCU slot (SSE2 twin; blank fill)

// Sample conversion of one twin: scale, clip, level shift.
struct Conversion {
    bool sse2;
    i32 scale;  // multiplier of the byte
    i32 level;  // level shift (0 with noLevelShift)
    i16 blank;  // blank-fill value
    u16 lumaMin, lumaMax, chromaMin, chromaMax;

    Conversion(const Formatter& f, bool simd, bool noLevelShift) : sse2(simd) {
        if (simd) {
            const bool ten = f.bitDepth == 10;
            scale = ten ? 4 : 1;
            level = ten ? 512 : 128;
            blank = static_cast<i16>(ten ? 511 : 127);
        } else {
            // Depths outside 8..16 have no meaning for 8-bit pictures; they
            // are taken as the nearest of the two.
            const int depth = f.bitDepth < 8 ? 8 : (f.bitDepth > 16 ? 16 : f.bitDepth);
            scale = 1 << (depth - 8);
            level = 1 << (depth - 1);
            blank = static_cast<i16>(level - 1);
        }
        if (noLevelShift) level = 0;
        lumaMin = f.lumaMin;
        lumaMax = f.lumaMax;
        chromaMin = f.chromaMin;
        chromaMax = f.chromaMax;
    }

    i16 Clip(u8 v, u16 lo, u16 hi) const {
        const u32 x = static_cast<u32>(v) * static_cast<u32>(scale);
        i32 c;
        if (sse2) {
            // Signed 16-bit maximum with the minimum, then minimum with the maximum.
            const i32 sx = static_cast<i16>(static_cast<u16>(x));
            const i32 slo = static_cast<i16>(lo), shi = static_cast<i16>(hi);
            c = sx > slo ? sx : slo;
            c = c < shi ? c : shi;
        } else {
            // Unsigned compare: above the maximum gives the maximum,
            // otherwise the larger of the value and the minimum.
            const u32 ux = x & 0xFFFFu;
            c = static_cast<i32>(ux > hi ? hi : (ux > lo ? ux : lo));
        }
        return static_cast<i16>(static_cast<u16>(static_cast<u32>(c - level) & 0xFFFFu));
    }
    i16 Luma(u8 v) const { return Clip(v, lumaMin, lumaMax); }
    i16 Chroma(u8 v) const { return Clip(v, chromaMin, chromaMax); }
};

// Pointer to a block of the slot, or null when the table places it outside.
inline i16* Block(i16* slot, i64 start) {
    return start >= 0 && start + 64 <= static_cast<i64>(kSlot) ? slot + start : nullptr;
}

// One row of 8 pairs (chroma code 1) with SSE2: luma into y0 (pairs 0..3) and
// y1 (pairs 4..7), Cb and Cr into cb and cr.
void RowSse2(const u8* line, bool cbFirst, const Conversion& cv, i16* y0, i16* y1, i16* cb, i16* cr) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 16));
    if (cbFirst) {  // Cb Y0 Cr Y1: swap the bytes of every word
        a = _mm_or_si128(_mm_slli_epi16(a, 8), _mm_srli_epi16(a, 8));
        b = _mm_or_si128(_mm_slli_epi16(b, 8), _mm_srli_epi16(b, 8));
    }
    const __m128i byteMask = _mm_set1_epi16(0xFF), wordMask = _mm_set1_epi32(0xFFFF);
    __m128i la = _mm_and_si128(a, byteMask), lb = _mm_and_si128(b, byteMask);
    const __m128i ca = _mm_srli_epi16(a, 8), cc = _mm_srli_epi16(b, 8);  // Cb Cr Cb Cr ...
    __m128i vb = _mm_packs_epi32(_mm_and_si128(ca, wordMask), _mm_and_si128(cc, wordMask));
    __m128i vr = _mm_packs_epi32(_mm_srli_epi32(ca, 16), _mm_srli_epi32(cc, 16));
    if (cv.scale == 4) {
        la = _mm_slli_epi16(la, 2);
        lb = _mm_slli_epi16(lb, 2);
        vb = _mm_slli_epi16(vb, 2);
        vr = _mm_slli_epi16(vr, 2);
    }
    const __m128i lmin = _mm_set1_epi16(static_cast<short>(cv.lumaMin));
    const __m128i lmax = _mm_set1_epi16(static_cast<short>(cv.lumaMax));
    const __m128i cmin = _mm_set1_epi16(static_cast<short>(cv.chromaMin));
    const __m128i cmax = _mm_set1_epi16(static_cast<short>(cv.chromaMax));
    const __m128i level = _mm_set1_epi16(static_cast<short>(cv.level));
    auto clipL = [&](__m128i v) { return _mm_sub_epi16(_mm_min_epi16(_mm_max_epi16(v, lmin), lmax), level); };
    auto clipC = [&](__m128i v) { return _mm_sub_epi16(_mm_min_epi16(_mm_max_epi16(v, cmin), cmax), level); };
    if (y0) _mm_storeu_si128(reinterpret_cast<__m128i*>(y0), clipL(la));
    if (y1) _mm_storeu_si128(reinterpret_cast<__m128i*>(y1), clipL(lb));
    if (cb) _mm_storeu_si128(reinterpret_cast<__m128i*>(cb), clipC(vb));
    if (cr) _mm_storeu_si128(reinterpret_cast<__m128i*>(cr), clipC(vr));
}

inline i16* At(i16* block, int row) { return block != nullptr ? block + 8 * row : nullptr; }

LibraryResult_t Format(CDCTInputFormatter& f, const void* source, i16* dst, u32 mcuCount,
                       const DCTInputCall_t* callIn, bool sse2) {
    if (f.ready == 0) return kLibNotReady;
    if (source == nullptr || dst == nullptr) return kLibNullBuffer;
    f.componentsPerPixel = 2;
    const DCTInputCall_t call = callIn != nullptr ? *callIn : DCTInputCall_t{};

    // Line addressing: MCU row 2g at A + g step, row 2g + 1 at B + g step.
    const std::size_t S = f.rowBytes != 0 ? f.rowBytes : 2u * f.width;
    const std::size_t H = static_cast<std::size_t>(f.lines / 2) * S + f.fieldOffset;
    std::size_t A, B, step;
    const bool single = f.singleField == 1;
    switch (f.fieldOrder) {
    case 1: case 2: case 64:
        A = 0; B = single ? S : 2 * S; step = single ? 2 * S : 4 * S; break;
    case 4: case 128:
        A = 0; B = single ? H : S; step = single ? S : 2 * S; break;
    case 8: case 256:
        A = single ? H : 0; B = single ? 0 : S; step = single ? S : 2 * S; break;
    default:
        return kLibBadFieldLayout;
    }

    const u8* src = static_cast<const u8*>(source);
    const Conversion cv(f, sse2, call.noLevelShift != 0);
    const u32 code = f.chromaSubSampling;
    const bool stacked = call.halvesStacked != 0;
    const bool eightLine = f.mcuLayout == 2 || f.mcuLayout == 8;
    const bool sixteen = (code == 1 && !eightLine) || code == 8 || (code == 32 && stacked);

    // Rows read (upper rows 0..7 and lower rows 8..15), blank fill first.
    int upper = 8, lower = sixteen ? 8 : 0;
    if (call.blankFill != 0 && f.padRows != 0) {
        for (std::size_t i = 0; i < kSlot * mcuCount; ++i) dst[i] = cv.blank;
        const int skip = f.padRows;
        if (!sse2 && single) {
            upper = 8;
            lower = 0;
        } else if (skip <= 8) {
            upper = 8;
            if (sixteen) lower = sse2 ? 2 * ((8 - skip) / 2) : 2 * (4 - skip / 2);
        } else {
            upper = skip >= 16 ? 0 : 2 * (8 - skip / 2);
            lower = 0;
        }
    }
    auto rowRead = [&](int r) { return r < 8 ? r < upper : (r - 8) < lower; };
    auto line = [&](int r) {
        const std::size_t g = static_cast<std::size_t>(r / 2);
        return src + ((r % 2 == 0) ? A : B) + g * step;
    };

    const bool cbFirst = f.componentOrder == 2;
    const int posY0 = cbFirst ? 1 : 0, posCb = cbFirst ? 0 : 1, posY1 = cbFirst ? 3 : 2,
              posCr = cbFirst ? 2 : 3;
    const u16* bs = f.blockStart;
    std::size_t slotSize = kSlot;
    if (!sse2) slotSize = code == 1 ? (eightLine ? 256 : 512) : ((code == 32 || code == 8) ? 384 : 512);
    const std::size_t advance = (code == 32 && !stacked) ? 64 : 32;

    for (u32 m = 0; m < mcuCount; ++m, src += advance) {
        i16* slot = dst + slotSize * m;
        if (code == 1) {
            for (int r = 0; r < 16; ++r) {
                if ((r >= 8 && !sixteen) || !rowRead(r)) continue;
                const int half = r < 8 ? 0 : 1, br = r % 8;
                i16* y0 = At(Block(slot, i64{8} * bs[0 + 2 * half]), br);
                i16* y1 = At(Block(slot, i64{8} * bs[1 + 2 * half]), br);
                i16* cb = At(Block(slot, i64{8} * bs[4 + half]), br);
                i16* cr = At(Block(slot, i64{8} * bs[6 + half]), br);
                const u8* p = line(r);
                if (sse2) {
                    RowSse2(p, cbFirst, cv, y0, y1, cb, cr);
                    continue;
                }
                for (int k = 0; k < 8; ++k, p += 4) {
                    i16* y = k < 4 ? y0 : y1;
                    if (y) {
                        y[(2 * k) % 8] = cv.Luma(p[posY0]);
                        y[(2 * k) % 8 + 1] = cv.Luma(p[posY1]);
                    }
                    if (cb) cb[k] = cv.Chroma(p[posCb]);
                    if (cr) cr[k] = cv.Chroma(p[posCr]);
                }
            }
        } else if (code == 32) {
            i16* crBlock = Block(slot, i64{8} * bs[6]);
            i16* cbBlock = Block(slot, i64{8} * bs[4] - 64);
            i16* cbLeft = sse2 ? Block(slot, i64{8} * bs[4]) : nullptr;
            i16* cbRight = sse2 ? Block(slot, i64{8} * bs[5]) : nullptr;
            for (int r = 0; r < 8; ++r) {
                for (int k = 0; k < 16; ++k) {
                    const u8* p;
                    if (stacked && k >= 8) {
                        if (!rowRead(r + 8)) continue;
                        p = line(r + 8) + 4 * (k - 8);
                    } else {
                        if (!rowRead(r)) continue;
                        p = line(r) + 4 * k;
                    }
                    i16* y = At(Block(slot, i64{8} * bs[k / 4]), r);
                    if (y) {
                        y[(2 * k) % 8] = cv.Luma(p[posY0]);
                        y[(2 * k) % 8 + 1] = cv.Luma(p[posY1]);
                    }
                    if (k % 2 == 0) {
                        if (crBlock) crBlock[8 * r + k / 2] = cv.Chroma(p[posCr]);
                        if (cbBlock) cbBlock[8 * r + k / 2] = cv.Chroma(p[posCb]);
                    }
                    i16* extra = k < 8 ? cbLeft : cbRight;
                    if (extra) extra[8 * r + k % 8] = cv.Chroma(p[posCb]);
                }
            }
        } else if (code == 8) {
            i16* crBlock = Block(slot, i64{8} * bs[6]);
            i16* cbBlock = Block(slot, i64{8} * bs[4] - 64);
            for (int r = 0; r < 16; ++r) {
                if (!rowRead(r)) continue;
                const int half = r < 8 ? 0 : 1, br = r % 8;
                i16* y0 = At(Block(slot, i64{8} * bs[0 + 2 * half]), br);
                i16* y1 = At(Block(slot, i64{8} * bs[1 + 2 * half]), br);
                // Cr takes rows 0, 1, 4, 5, 8, ...; Cb rows 2, 3, 6, 7, 10, ...
                const bool takesCr = (r % 4) < 2;
                i16* c = At(takesCr ? crBlock : cbBlock, (r / 4) * 2 + r % 2);
                const u8* p = line(r);
                for (int k = 0; k < 8; ++k, p += 4) {
                    i16* y = k < 4 ? y0 : y1;
                    if (y) {
                        y[(2 * k) % 8] = cv.Luma(p[posY0]);
                        y[(2 * k) % 8 + 1] = cv.Luma(p[posY1]);
                    }
                    if (c) c[k] = cv.Chroma(p[takesCr ? posCr : posCb]);
                }
            }
        }
        // Any other chroma code: no samples.
    }
    return kLibOk;
}

}  // namespace

LibraryResult_t CBaseDCTInputFormatter_YUV_UCHAR::FormatBlocks(const void* src, i16* dst, u32,
                                                               u32 mcuCount, DCTInputCall_t* call) {
    return Format(*this, src, dst, mcuCount, call, false);
}

LibraryResult_t COptDCTInputFormatter_YUV_UCHAR::FormatBlocks(const void* src, i16* dst, u32,
                                                              u32 mcuCount, DCTInputCall_t* call) {
    return Format(*this, src, dst, mcuCount, call, true);
}
