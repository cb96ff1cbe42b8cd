// Packed 8-bit YCbCr 4:2:2 pictures into MCU sample blocks.
#include "transform/yuv8/yuv8_input_formatter.h"

#include <emmintrin.h>

#include <cstddef>

#include "transform/source_lines.h"
#include "transform/yuv8/yuv8_samples.h"

namespace {

using yuv8::Conversion;

constexpr std::size_t kSlot = 512;  // samples of an MCU slot (SSE2 twin; blank fill)

// Pointer to a block of the slot, or null when the table places it outside.
inline i16* Block(i16* slot, i64 start) {
    return start >= 0 && start + 64 <= static_cast<i64>(kSlot) ? slot + start : nullptr;
}

// The sample conversion of the SSE2 twin's rows.
void SetConversion(const Conversion& cv, bool cbFirst, yuv8::Walk422* w) {
    w->cbFirst = cbFirst;
    w->tenBit = cv.scale == 4;
    w->lumaMin = static_cast<i16>(cv.lumaMin);
    w->lumaMax = static_cast<i16>(cv.lumaMax);
    w->chromaMin = static_cast<i16>(cv.chromaMin);
    w->chromaMax = static_cast<i16>(cv.chromaMax);
    w->level = static_cast<i16>(cv.level);
    auto byte = [](i16 v) { return v >= 0 && v <= 255; };
    w->bytes = !w->tenBit && w->level == 128 && byte(w->lumaMin) && byte(w->lumaMax) && byte(w->chromaMin) &&
               byte(w->chromaMax);
}

// The constant vectors of RowSse2.
struct RowConstants {
    __m128i lumaMin, lumaMax, chromaMin, chromaMax, level;
    bool cbFirst, tenBit;
    explicit RowConstants(const yuv8::Walk422& w)
        : lumaMin(_mm_set1_epi16(w.lumaMin)),
          lumaMax(_mm_set1_epi16(w.lumaMax)),
          chromaMin(_mm_set1_epi16(w.chromaMin)),
          chromaMax(_mm_set1_epi16(w.chromaMax)),
          level(_mm_set1_epi16(w.level)),
          cbFirst(w.cbFirst),
          tenBit(w.tenBit) {}
};

// One row of 8 pairs (chroma code 1) with SSE2: luma into y0 (pairs 0..3) and
// y1 (pairs 4..7), Cb and Cr into cb and cr (each skipped when null).
inline void RowSse2(const u8* line, const RowConstants& k, i16* y0, i16* y1, i16* cb, i16* cr) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 16));
    if (k.cbFirst) {  // Cb Y0 Cr Y1: swap the bytes of every word
        a = _mm_or_si128(_mm_slli_epi16(a, 8), _mm_srli_epi16(a, 8));
        b = _mm_or_si128(_mm_slli_epi16(b, 8), _mm_srli_epi16(b, 8));
    }
    const __m128i byteMask = _mm_set1_epi16(0xFF), wordMask = _mm_set1_epi32(0xFFFF);
    __m128i la = _mm_and_si128(a, byteMask), lb = _mm_and_si128(b, byteMask);
    const __m128i ca = _mm_srli_epi16(a, 8), cc = _mm_srli_epi16(b, 8);  // Cb Cr Cb Cr ...
    __m128i vb = _mm_packs_epi32(_mm_and_si128(ca, wordMask), _mm_and_si128(cc, wordMask));
    __m128i vr = _mm_packs_epi32(_mm_srli_epi32(ca, 16), _mm_srli_epi32(cc, 16));
    if (k.tenBit) {
        la = _mm_slli_epi16(la, 2);
        lb = _mm_slli_epi16(lb, 2);
        vb = _mm_slli_epi16(vb, 2);
        vr = _mm_slli_epi16(vr, 2);
    }
    auto clipL = [&](__m128i v) {
        return _mm_sub_epi16(_mm_min_epi16(_mm_max_epi16(v, k.lumaMin), k.lumaMax), k.level);
    };
    auto clipC = [&](__m128i v) {
        return _mm_sub_epi16(_mm_min_epi16(_mm_max_epi16(v, k.chromaMin), k.chromaMax), k.level);
    };
    if (y0) _mm_storeu_si128(reinterpret_cast<__m128i*>(y0), clipL(la));
    if (y1) _mm_storeu_si128(reinterpret_cast<__m128i*>(y1), clipL(lb));
    if (cb) _mm_storeu_si128(reinterpret_cast<__m128i*>(cb), clipC(vb));
    if (cr) _mm_storeu_si128(reinterpret_cast<__m128i*>(cr), clipC(vr));
}

// The same row where the walk's samples are bytes (Walk422::bytes): clipped
// as bytes by the per-byte limits lo and hi, moved to -128..127 by flipping
// the top bit, and sign-extended from their byte positions (each 32-bit
// group of the line is Cb Y0 Cr Y1, or Y0 Cb Y1 Cr).
template <bool CbFirst>
inline void RowBytes(const u8* line, __m128i lo, __m128i hi, i16* y0, i16* y1, i16* cb, i16* cr) {
    const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
    auto clip = [&](const u8* p) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        return _mm_xor_si128(_mm_min_epu8(_mm_max_epu8(v, lo), hi), flip);
    };
    const __m128i a = clip(line), b = clip(line + 16);
    auto luma = [](__m128i v) { return CbFirst ? _mm_srai_epi16(v, 8) : _mm_srai_epi16(_mm_slli_epi16(v, 8), 8); };
    auto blue = [](__m128i v) { return _mm_srai_epi32(_mm_slli_epi32(v, CbFirst ? 24 : 16), 24); };
    auto red = [](__m128i v) { return CbFirst ? _mm_srai_epi32(_mm_slli_epi32(v, 8), 24) : _mm_srai_epi32(v, 24); };
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y0), luma(a));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y1), luma(b));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cb), _mm_packs_epi32(blue(a), blue(b)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cr), _mm_packs_epi32(red(a), red(b)));
}

inline i16* At(i16* block, int row) { return block != nullptr ? block + 8 * row : nullptr; }

// The lines of one strip, which of its rows are read, and where the
// components lie in a pixel pair.
struct Strip {
    const Formatter& f;
    const Conversion& cv;
    std::size_t firstOffset, secondOffset, step;  // MCU row 2g at first + g step, 2g + 1 at second + g step
    int upper, lower;                             // rows read of 0..7 and of 8..15
    int posY0, posCb, posY1, posCr;

    bool RowRead(int r) const { return r < 8 ? r < upper : (r - 8) < lower; }
    const u8* Line(const u8* src, int r) const {
        const std::size_t g = static_cast<std::size_t>(r / 2);
        return src + ((r % 2 == 0) ? firstOffset : secondOffset) + g * step;
    }
    // Pair k of a row (pixels 2k and 2k + 1) into its place in luma block y.
    void LumaPair(i16* y, int k, const u8* pair) const {
        if (y == nullptr) return;
        y[(2 * k) % 8] = cv.Luma(pair[posY0]);
        y[(2 * k) % 8 + 1] = cv.Luma(pair[posY1]);
    }
    i16* BlockAt(i16* slot, u32 entry, i64 delta = 0) const {
        return Block(slot, i64{8} * f.blockStart[entry] + delta);
    }
};

// Chroma code 1 (4:2:2): per row 8 pairs, Cb and Cr into the half's blocks.
void FillChroma422(const Strip& st, const u8* src, i16* slot, bool sixteen, bool sse2, bool cbFirst) {
    yuv8::Walk422 constants;
    SetConversion(st.cv, cbFirst, &constants);
    const RowConstants k(constants);
    for (int r = 0; r < (sixteen ? 16 : 8); ++r) {
        if (!st.RowRead(r)) continue;
        const u32 half = r < 8 ? 0 : 1;
        const int br = r % 8;
        i16* y0 = At(st.BlockAt(slot, 0 + 2 * half), br);
        i16* y1 = At(st.BlockAt(slot, 1 + 2 * half), br);
        i16* cb = At(st.BlockAt(slot, 4 + half), br);
        i16* cr = At(st.BlockAt(slot, 6 + half), br);
        const u8* p = st.Line(src, r);
        if (sse2) {
            RowSse2(p, k, y0, y1, cb, cr);
            continue;
        }
        for (int k = 0; k < 8; ++k, p += 4) {
            st.LumaPair(k < 4 ? y0 : y1, k, p);
            if (cb) cb[k] = st.cv.Chroma(p[st.posCb]);
            if (cr) cr[k] = st.cv.Chroma(p[st.posCr]);
        }
    }
}

// Chroma code 32 (halved horizontally): 16 pairs per row (the second 8 from
// the lines below when the halves are stacked), every other pair's chroma.
void FillHalvedChroma(const Strip& st, const u8* src, i16* slot, bool stacked, bool sse2) {
    i16* crBlock = st.BlockAt(slot, 6);
    i16* cbBlock = st.BlockAt(slot, 4, -64);
    i16* cbLeft = sse2 ? st.BlockAt(slot, 4) : nullptr;
    i16* cbRight = sse2 ? st.BlockAt(slot, 5) : nullptr;
    for (int r = 0; r < 8; ++r) {
        for (int k = 0; k < 16; ++k) {
            const int row = stacked && k >= 8 ? r + 8 : r;
            if (!st.RowRead(row)) continue;
            const u8* p = st.Line(src, row) + 4 * (row == r ? k : k - 8);
            st.LumaPair(At(st.BlockAt(slot, static_cast<u32>(k / 4)), r), k, p);
            if (k % 2 == 0) {
                if (crBlock) crBlock[8 * r + k / 2] = st.cv.Chroma(p[st.posCr]);
                if (cbBlock) cbBlock[8 * r + k / 2] = st.cv.Chroma(p[st.posCb]);
            }
            i16* extra = k < 8 ? cbLeft : cbRight;
            if (extra) extra[8 * r + k % 8] = st.cv.Chroma(p[st.posCb]);
        }
    }
}

// Chroma code 8 (from alternate lines): 16 rows of 8 pairs; Cr takes rows
// 0, 1, 4, 5, 8, ..., Cb rows 2, 3, 6, 7, 10, ...
void FillAlternateLineChroma(const Strip& st, const u8* src, i16* slot) {
    i16* crBlock = st.BlockAt(slot, 6);
    i16* cbBlock = st.BlockAt(slot, 4, -64);
    for (int r = 0; r < 16; ++r) {
        if (!st.RowRead(r)) continue;
        const u32 half = r < 8 ? 0 : 1;
        const int br = r % 8;
        i16* y0 = At(st.BlockAt(slot, 0 + 2 * half), br);
        i16* y1 = At(st.BlockAt(slot, 1 + 2 * half), br);
        const bool takesCr = (r % 4) < 2;
        i16* c = At(takesCr ? crBlock : cbBlock, (r / 4) * 2 + r % 2);
        const u8* p = st.Line(src, r);
        for (int k = 0; k < 8; ++k, p += 4) {
            st.LumaPair(k < 4 ? y0 : y1, k, p);
            if (c) c[k] = st.cv.Chroma(p[takesCr ? st.posCr : st.posCb]);
        }
    }
}

// The line offsets of the walk and whether the call takes the eight-line
// 4:2:2 layout of yuv8::Walk422 (field order checked by the caller).
bool WalkLines(const CDCTInputFormatter& f, const DCTInputCall_t& call, std::size_t* line) {
    const bool eightLine = f.mcuLayout == 2 || f.mcuLayout == 8;
    const bool blank = call.blankFill != 0 && f.padRows != 0;
    if (f.chromaSubSampling != 1 || !eightLine || blank || f.blockStart[0] != 0 || f.blockStart[1] != 8 ||
        f.blockStart[4] != 16 || f.blockStart[6] != 24)
        return false;
    const std::size_t S = f.rowBytes != 0 ? f.rowBytes : 2u * f.width;
    const std::size_t H = static_cast<std::size_t>(f.lines / 2) * S + f.fieldOffset;
    SourceLines lines;
    if (!SourceLineTable(f.fieldOrder, f.singleField, S, H, &lines)) return false;
    for (int r = 0; r < 8; ++r) line[r] = lines.Line(r);
    return true;
}

LibraryResult_t FillMcuBlocks(CDCTInputFormatter& f, const void* source, i16* dst, u32 mcuCount,
                              const DCTInputCall_t* callIn, bool sse2) {
    if (f.ready == 0) return kLibNotReady;
    if (source == nullptr || dst == nullptr) return kLibNullBuffer;
    f.componentsPerPixel = 2;
    const DCTInputCall_t call = callIn != nullptr ? *callIn : DCTInputCall_t{};
    yuv8::Walk422 walk;
    if (sse2 && yuv8::PlanWalk422(f, call, &walk)) {
        const u8* src = static_cast<const u8*>(source);
        for (u32 m = 0; m < mcuCount; ++m) yuv8::FormatMcuByWalk(walk, src + 32 * std::size_t(m), dst + kSlot * m);
        return kLibOk;
    }

    // Line addressing: MCU row 2g at A + g step, row 2g + 1 at B + g step.
    const std::size_t S = f.rowBytes != 0 ? f.rowBytes : 2u * f.width;
    const std::size_t H = static_cast<std::size_t>(f.lines / 2) * S + f.fieldOffset;
    SourceLines lines;
    if (!SourceLineTable(f.fieldOrder, f.singleField, S, H, &lines)) return kLibBadFieldLayout;
    const std::size_t A = lines.even, B = lines.odd, step = lines.step;
    const bool single = f.singleField == 1;

    const Conversion cv(f, sse2, call.noLevelShift != 0);
    const u32 code = f.chromaSubSampling;
    const bool stacked = call.halvesStacked != 0;
    const bool eightLine = f.mcuLayout == 2 || f.mcuLayout == 8;
    const bool sixteen = (code == 1 && !eightLine) || code == 8 || (code == 32 && stacked);

    // Rows read (upper rows 0..7 and lower rows 8..15), blank fill first.
    int upper = 8, lower = sixteen ? 8 : 0;
    if (call.blankFill != 0 && f.padRows != 0) {
        for (std::size_t i = 0; i < kSlot * mcuCount; ++i) dst[i] = cv.blank;
        // The rows of the lines in the picture, nothing past its last line.
        const RowsInPicture rows = BlankFillRows(f.padRows, !sse2 && single);
        upper = rows.upper;
        lower = sixteen ? rows.lower : 0;
    }

    const bool cbFirst = f.componentOrder == 2;
    const Strip st{f, cv, A, B, step, upper, lower,
                   cbFirst ? 1 : 0, cbFirst ? 0 : 1, cbFirst ? 3 : 2, cbFirst ? 2 : 3};
    std::size_t slotSize = kSlot;
    if (!sse2) slotSize = code == 1 ? (eightLine ? 256 : 512) : ((code == 32 || code == 8) ? 384 : 512);
    const std::size_t advance = (code == 32 && !stacked) ? 64 : 32;

    const u8* src = static_cast<const u8*>(source);
    for (u32 m = 0; m < mcuCount; ++m, src += advance) {
        i16* slot = dst + slotSize * m;
        if (code == 1) FillChroma422(st, src, slot, sixteen, sse2, cbFirst);
        else if (code == 32) FillHalvedChroma(st, src, slot, stacked, sse2);
        else if (code == 8) FillAlternateLineChroma(st, src, slot);
        // Any other chroma code: no samples.
    }
    return kLibOk;
}

}  // namespace

namespace yuv8 {

bool PlanWalk422(CDCTInputFormatter& f, const DCTInputCall_t& call, Walk422* walk) {
    if (f.ready == 0 || !WalkLines(f, call, walk->line)) return false;
    SetConversion(Conversion(f, true, call.noLevelShift != 0), f.componentOrder == 2, walk);
    f.componentsPerPixel = 2;
    return true;
}

void FormatMcuByWalk(const Walk422& walk, const u8* strip, i16* slot) {
    if (walk.bytes) {
        // Each 16-bit word holds one luma and one chroma byte.
        auto pair = [&](i16 luma, i16 chroma) {
            return _mm_set1_epi16(static_cast<short>(walk.cbFirst ? (luma << 8) | chroma : (chroma << 8) | luma));
        };
        const __m128i lo = pair(walk.lumaMin, walk.chromaMin), hi = pair(walk.lumaMax, walk.chromaMax);
        if (walk.cbFirst) {
            for (int r = 0; r < 8; ++r)
                RowBytes<true>(strip + walk.line[r], lo, hi, slot + 8 * r, slot + 64 + 8 * r, slot + 128 + 8 * r,
                               slot + 192 + 8 * r);
        } else {
            for (int r = 0; r < 8; ++r)
                RowBytes<false>(strip + walk.line[r], lo, hi, slot + 8 * r, slot + 64 + 8 * r, slot + 128 + 8 * r,
                                slot + 192 + 8 * r);
        }
        return;
    }
    const RowConstants k(walk);
    for (int r = 0; r < 8; ++r)
        RowSse2(strip + walk.line[r], k, slot + 8 * r, slot + 64 + 8 * r, slot + 128 + 8 * r, slot + 192 + 8 * r);
}

}  // namespace yuv8

LibraryResult_t CBaseDCTInputFormatter_YUV_UCHAR::FormatBlocks(const void* src, i16* dst, u32,
                                                               u32 mcuCount, DCTInputCall_t* call) {
    return FillMcuBlocks(*this, src, dst, mcuCount, call, false);
}

LibraryResult_t COptDCTInputFormatter_YUV_UCHAR::FormatBlocks(const void* src, i16* dst, u32,
                                                              u32 mcuCount, DCTInputCall_t* call) {
    return FillMcuBlocks(*this, src, dst, mcuCount, call, true);
}
