// The output block walk of the packed YCbCr 4:2:2 layouts whose components
// are wider than a byte, over a sample encoder and a twin.
//
// A sample encoder (Encoder2_14, Encoder10_6, EncoderFloat below) turns a
// decoded sample (the 8-bit level times 64) into a host component in each
// twin and, for the SSE2 twin, a row of 16 pixels at once. The walk places
// the block rows on the host lines by the geometry of
// CDCTOutputFormatter::UpdateGeometry: at full size one row of 16 pixels per
// block row; at half and quarter size (both twins, each in its own coding)
// the passes, pair steps and block-row shifts of the reduced placement that
// every output family shares (ReducedPlacement below).
//
// The twins' walks differ in two points: component orders other than 1 and
// 2 are written as order 1 by the scalar twin and not at all by the SSE2
// twin; the lower rows of a field-pair MCU whose second-field offset is 0
// lie linePitch x lineMultiplier / 2 further down in the SSE2 twin and
// linePitch further in the scalar twin. Rows whose samples would lie outside
// their MCU's 512 samples are not written. Host memory needs no alignment.
//
// Results: 0, -1 not ready, -2 null blocks or destination, -3 (nothing
// written) when the second field would start 4 GiB or more into the picture.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstring>

#include "transform/color_conversion.h"
#include "transform/dct_output_formatter.h"
#include "transform/mcu_row_walker.h"
#include "transform/yuv16/yuv16_coding.h"

namespace yuv16 {

constexpr std::size_t kOutSlot = 512;  // samples per MCU in the block buffer

inline __m128i OutLoadU(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void OutStoreU(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// Unsigned 16-bit lanes clamped to 256..65279.
inline __m128i Clamp256To65279(__m128i x) {
    const __m128i k = _mm_set1_epi16(256);
    x = _mm_adds_epu16(_mm_subs_epu16(x, k), k);
    return _mm_subs_epu16(_mm_adds_epu16(x, k), k);
}

// Interleaves 8 + 8 luma, 8 Cb and 8 Cr 16-bit lanes into the four vectors
// of 8 pixel pairs (Y0 Cb Y1 Cr, or Cb Y0 Cr Y1 with cbFirst).
inline void InterleavePairs(__m128i l0, __m128i l1, __m128i cb, __m128i cr, bool cbFirst,
                            __m128i (&w)[4]) {
    const __m128i cLo = _mm_unpacklo_epi16(cb, cr), cHi = _mm_unpackhi_epi16(cb, cr);
    if (cbFirst) {
        w[0] = _mm_unpacklo_epi16(cLo, l0);
        w[1] = _mm_unpackhi_epi16(cLo, l0);
        w[2] = _mm_unpacklo_epi16(cHi, l1);
        w[3] = _mm_unpackhi_epi16(cHi, l1);
    } else {
        w[0] = _mm_unpacklo_epi16(l0, cLo);
        w[1] = _mm_unpackhi_epi16(l0, cLo);
        w[2] = _mm_unpacklo_epi16(l1, cHi);
        w[3] = _mm_unpackhi_epi16(l1, cHi);
    }
}

// 2.14 of the SSE2 twin on doubled-and-clamped samples x (= video / 2):
// luma (2x x 1197 - 4900743) >> 12, chroma (2x x 37449 - 1227067392) >> 17,
// saturated to 16 bits.
inline __m128i Luma2_14Sse2(__m128i x) {
    const __m128i k = _mm_set1_epi16(2394);
    const __m128i lo = _mm_mullo_epi16(x, k), hi = _mm_mulhi_epu16(x, k);
    const __m128i off = _mm_set1_epi32(4900743);
    const __m128i a = _mm_srai_epi32(_mm_sub_epi32(_mm_unpacklo_epi16(lo, hi), off), 12);
    const __m128i b = _mm_srai_epi32(_mm_sub_epi32(_mm_unpackhi_epi16(lo, hi), off), 12);
    return _mm_packs_epi32(a, b);
}
inline __m128i Chroma2_14Sse2(__m128i x) {
    const __m128i k = _mm_set1_epi16(i16(37449));
    const __m128i lo = _mm_mullo_epi16(x, k), hi = _mm_mulhi_epu16(x, k);
    // Halved offset and one bit less of shift: no step leaves the 32-bit range.
    const __m128i off = _mm_set1_epi32(613533696);
    const __m128i a = _mm_srai_epi32(_mm_sub_epi32(_mm_unpacklo_epi16(lo, hi), off), 16);
    const __m128i b = _mm_srai_epi32(_mm_sub_epi32(_mm_unpackhi_epi16(lo, hi), off), 16);
    return _mm_packs_epi32(a, b);
}
inline i32 Luma2_14Clamped(u32 x) {
    const i32 v = (i32(x) * 2394 - 4900743) >> 12;
    return v < -32768 ? -32768 : (v > 32767 ? 32767 : v);
}
inline i32 Chroma2_14Clamped(u32 x) {
    const i32 v = i32(x * 37449u - 613533696u) >> 16;
    return v < -32768 ? -32768 : (v > 32767 ? 32767 : v);
}
inline u32 DoubledClamped(u16 s) {
    u32 x = 2u * s;
    x = x > 65535 ? 65535 : x;
    return x < 256 ? 256 : (x > 65279 ? 65279 : x);
}

// --- sample encoders ---------------------------------------------------------

// Signed 2.14. Scalar: video 4 s (low 16 bits) through the family's 2.14
// mapping; SSE2: the doubled sample clamped to 256..65279 first, so levels
// 0 and 1 come out as level 2.
struct Encoder2_14 {
    using Out = i16;
    static Out Luma(u16 s, bool sse2) {
        return sse2 ? Out(Luma2_14Clamped(DoubledClamped(s))) : Luma2_14(4u * s);
    }
    static Out Chroma(u16 s, bool sse2) {
        return sse2 ? Out(Chroma2_14Clamped(DoubledClamped(s))) : Chroma2_14(4u * s);
    }
    static void RowSse2(const u16* y0, const u16* y1, const u16* cb, const u16* cr, bool cbFirst,
                        Out* dst) {
        const __m128i l0 = Luma2_14Sse2(Clamp256To65279(_mm_adds_epu16(OutLoadU(y0), OutLoadU(y0))));
        const __m128i l1 = Luma2_14Sse2(Clamp256To65279(_mm_adds_epu16(OutLoadU(y1), OutLoadU(y1))));
        const __m128i b = Chroma2_14Sse2(Clamp256To65279(_mm_adds_epu16(OutLoadU(cb), OutLoadU(cb))));
        const __m128i r = Chroma2_14Sse2(Clamp256To65279(_mm_adds_epu16(OutLoadU(cr), OutLoadU(cr))));
        __m128i w[4];
        InterleavePairs(l0, l1, b, r, cbFirst, w);
        for (int i = 0; i < 4; ++i) OutStoreU(dst + 8 * i, w[i]);
    }
};

// 16-bit words with ten significant high bits. Scalar: (4 s) mod 65536;
// SSE2: 4 s limited to 0x0100..0xFEFF.
struct Encoder10_6 {
    using Out = u16;
    static Out Word(u16 s, bool sse2) {
        if (!sse2) return u16(4u * s);
        u32 v = 4u * s;
        v = v > 0xFEFF ? 0xFEFF : v;
        return u16(v < 0x0100 ? 0x0100 : v);
    }
    static Out Luma(u16 s, bool sse2) { return Word(s, sse2); }
    static Out Chroma(u16 s, bool sse2) { return Word(s, sse2); }
    static __m128i WordsSse2(const u16* p) {
        __m128i v = OutLoadU(p);
        v = _mm_adds_epu16(v, v);
        v = _mm_adds_epu16(v, v);
        const __m128i k = _mm_set1_epi16(256);
        v = _mm_subs_epu16(_mm_adds_epu16(v, k), k);  // at most 0xFEFF
        return _mm_adds_epu16(_mm_subs_epu16(v, k), k);  // at least 0x0100
    }
    static void RowSse2(const u16* y0, const u16* y1, const u16* cb, const u16* cr, bool cbFirst,
                        Out* dst) {
        __m128i w[4];
        InterleavePairs(WordsSse2(y0), WordsSse2(y1), WordsSse2(cb), WordsSse2(cr), cbFirst, w);
        for (int i = 0; i < 4; ++i) OutStoreU(dst + 8 * i, w[i]);
    }
};

// 32-bit floats: (u - 4096) x kY for luma, (u - 32768) x kC for chroma, with
// u = (4 s) mod 65536; kY, kC the nearest single-precision values of
// 1 / 56064 and 1 / 57344 (scalar) or the processor's reciprocal estimates
// (SSE2).
struct EncoderFloat {
    using Out = float;
    static Out Luma(u16 s, bool sse2) {
        const float k = sse2 ? LumaFactorEstimate() : kLumaFactor;
        return float(i32(u16(4u * s)) - 4096) * k;
    }
    static Out Chroma(u16 s, bool sse2) {
        const float k = sse2 ? ChromaFactorEstimate() : kChromaFactor;
        return float(i32(u16(4u * s)) - 32768) * k;
    }
    static void RowSse2(const u16* y0, const u16* y1, const u16* cb, const u16* cr, bool cbFirst,
                        Out* dst) {
        auto words = [](const u16* p) { return _mm_slli_epi16(OutLoadU(p), 2); };
        StoreVideoSse2(words(y0), words(y1), words(cb), words(cr), cbFirst, dst);
    }
    // Sixteen pixels of 16-bit video values (luma 0..7, 8..15, Cb, Cr).
    static void StoreVideoSse2(__m128i y0, __m128i y1, __m128i cb, __m128i cr, bool cbFirst, Out* dst) {
        __m128i w[4];
        InterleavePairs(y0, y1, cb, cr, cbFirst, w);
        const __m128 rl = _mm_rcp_ps(_mm_set1_ps(56064.0f)), rc = _mm_rcp_ps(_mm_set1_ps(57344.0f));
        // Per lane of a pair: luma, chroma, luma, chroma (or the reverse).
        const __m128 factor = cbFirst ? _mm_unpacklo_ps(rc, rl) : _mm_unpacklo_ps(rl, rc);
        const __m128i offset = cbFirst ? _mm_setr_epi32(32768, 4096, 32768, 4096)
                                       : _mm_setr_epi32(4096, 32768, 4096, 32768);
        const __m128i zero = _mm_setzero_si128();
        for (int i = 0; i < 4; ++i) {
            const __m128i lo = _mm_sub_epi32(_mm_unpacklo_epi16(w[i], zero), offset);
            const __m128i hi = _mm_sub_epi32(_mm_unpackhi_epi16(w[i], zero), offset);
            _mm_storeu_ps(dst + 8 * i, _mm_mul_ps(_mm_cvtepi32_ps(lo), factor));
            _mm_storeu_ps(dst + 8 * i + 4, _mm_mul_ps(_mm_cvtepi32_ps(hi), factor));
        }
    }
};

// --- chroma pre-step (2.14 layout) -----------------------------------------

// Chroma codes 32 (halved horizontally) and 8 (alternate lines) at full size:
// the block at the upper Cr entry and the one two blocks after it are each
// widened into themselves and the block after them (the shared pre-step of
// chroma_prestep.h, when the four blocks lie inside the MCU clear of luma).
void WidenChroma2_14(const CDCTOutputFormatter& f, u16* slot, const DCTOutputCall_t& call);

// --- the walk -----------------------------------------------------------------

// One block row: sample cursors and the host position of its first pixel.
template <class Out>
struct OutRow {
    Out* out;
    const u16* luma0;
    const u16* luma1;
    const u16* cb;
    const u16* cr;
};

inline bool InOutSlot(const u16* slot, const u16* p, std::size_t count) {
    return p >= slot && p + count <= slot + kOutSlot;
}

template <class Enc, bool kSse2>
void WriteOutRowPairs(const CDCTOutputFormatter& f, const OutRow<typename Enc::Out>& row) {
    const u32 step = f.columnStep != 0 ? f.columnStep : 1;
    const u16* y = row.luma0;
    const u16* cb = row.cb;
    const u16* cr = row.cr;
    typename Enc::Out* o = row.out;
    const u16* pos = f.componentPos;
    for (u32 c = 0; c < 8; c += step) {
        if (c == 4) y = row.luma1;
        o[pos[0]] = Enc::Luma(y[0], kSse2);
        o[pos[1]] = Enc::Chroma(*cb, kSse2);
        o[pos[2]] = Enc::Luma(y[1], kSse2);
        o[pos[3]] = Enc::Chroma(*cr, kSse2);
        y += 2;
        ++cb;
        ++cr;
        o += 4;
    }
}

// Where block row r of pass h goes, in samples from the MCU's first pixel,
// and which block row of which half it reads.
struct RowPlace {
    std::size_t out;
    bool lower;       // from the lower blocks
    u32 blockRow;     // row within the half: r (upper) or r - 8 counted from 8 (lower)
};

template <bool kSse2>
RowPlace PlaceRow(const CDCTOutputFormatter& f, const DCTOutputCall_t& call, u32 r, u32 h) {
    const u32 upper = f.firstRows;
    const u32 divisor = f.rowDivisor != 0 ? f.rowDivisor : 1;
    const std::size_t lineSamples = std::size_t(f.linePitch) * f.lineMultiplier;
    const std::size_t field = f.secondFieldOffset;
    const bool geo = call.geometryFlag != 0;
    const bool sideBySide = call.halvesSideBySide != 0;
    if (r < upper) {
        if (geo) {
            const u32 q = sideBySide ? r % 4 : r;
            const std::size_t across = sideBySide ? 32u * (r / 4) : 0;
            return {(q / divisor + h) * lineSamples + across + field * f.firstPartInSecondField, false, r};
        }
        return {(r / divisor + h) * lineSamples + field * ((f.parityBase + r) % 2), false, r};
    }
    // Lower rows count from 8 however many upper rows were written.
    const u32 lr = 8 + (r - upper), q = lr - 8;
    std::size_t line;
    if (geo) {
        const u32 qq = sideBySide ? q % 4 : q;
        const std::size_t across = sideBySide ? 32u * (q / 4) : 0;
        std::size_t down = 0;
        if (field == 0) down = kSse2 ? lineSamples / 2 : f.linePitch;
        line = qq * lineSamples + across + down + field * f.secondPartInSecondField;
    } else if (!sideBySide) {
        line = (lr / divisor + h) * lineSamples + field * ((f.parityBase + lr) % 2);
    } else {
        line = (q / divisor + h) * lineSamples + f.mcuStep + field * ((f.parityBase + lr) % 2);
    }
    return {line, true, lr};
}

// Writes one MCU from its slot at `out` by the geometry members.
template <class Enc, bool kSse2>
void WriteOutMcu(const CDCTOutputFormatter& f, const u16* slot, typename Enc::Out* out,
                 const DCTOutputCall_t& call) {
    using Out = typename Enc::Out;
    const u16* bs = f.blockStart;
    const u32 upper = f.firstRows, total = u32(f.firstRows) + f.secondRows;
    const u32 rowStep = f.rowStep != 0 ? f.rowStep : 1;
    const u32 divisor = f.rowDivisor != 0 ? f.rowDivisor : 1;
    const u32 shift = f.rowShift < 16 ? f.rowShift : 15;
    const bool side = f.skipFirstPart == 1;
    const u32 step = f.columnStep != 0 ? f.columnStep : 1;
    const bool vector = kSse2 && step == 1;
    const u32 pairs = (8 + step - 1) / step;
    const u32 firstHalf = 4 % step == 0 ? 4 / step : pairs;
    const std::size_t luma0Count = 2u * firstHalf, luma1Count = 2u * (pairs - firstHalf);
    for (u32 h = 0; h <= f.extraPasses; ++h) {
        const u16* base = slot + (16 / divisor) * h;
        for (u32 r = f.firstRow; r < total; r += rowStep) {
            const RowPlace place = PlaceRow<kSse2>(f, call, r, h);
            OutRow<Out> row;
            row.out = out + place.out;
            if (!place.lower) {
                const std::size_t off = (8u * r) >> shift;
                const std::size_t lumaSide = side ? upper * 16u : 0, chromaSide = side ? upper * 8u : 0;
                row.luma0 = base + 8u * bs[0] + off + lumaSide;
                row.luma1 = base + 8u * bs[1] + (((r % 8) * 8u) >> shift) + lumaSide;
                row.cb = base + 8u * bs[4] + off + chromaSide;
                row.cr = base + 8u * bs[6] + off + chromaSide;
            } else {
                const u32 lr = place.blockRow;
                const std::size_t off = (8u * lr - 64) >> shift;
                row.luma0 = base + 8u * bs[2] + off;
                row.luma1 = base + 8u * bs[3] + (((lr % 8) * 8u) >> shift);
                row.cb = base + 8u * bs[5] + off;
                row.cr = base + 8u * bs[7] + off;
            }
            if (!InOutSlot(slot, row.luma0, luma0Count) || !InOutSlot(slot, row.luma1, luma1Count) ||
                !InOutSlot(slot, row.cb, pairs) || !InOutSlot(slot, row.cr, pairs))
                continue;
            if (vector) Enc::RowSse2(row.luma0, row.luma1, row.cb, row.cr, f.componentPos[1] == 0, row.out);
            else WriteOutRowPairs<Enc, kSse2>(f, row);
        }
    }
}

// Half and quarter size: the reduced placement that every output family
// uses (mcu_walk::UseReducedPlacement: 8 x 4 or 4 x 2 pixels per field on
// consecutive lines, whatever the field order), so that no row is wider than
// the reduced line. Returns the record the rows are placed by: at reduced
// sizes without side-by-side halves.
inline DCTOutputCall_t ReducedPlacement(CDCTOutputFormatter& f, const DCTOutputCall_t& call) {
    DCTOutputCall_t walk = call;
    if (f.resolution == 1) return walk;
    mcu_walk::UseReducedPlacement(f, call);
    walk.halvesSideBySide = 0;
    return walk;
}

// The whole call. `conversion` is the SSE2 twin's colour converter (run
// when colorConvertEnable is set), `widen` whether the layout has the
// chroma pre-step.
template <class Enc, bool kSse2>
LibraryResult_t OutputWalk(CDCTOutputFormatter& f, u16* src, void* dst, u32 mcuCount,
                           DCTOutputCall_t* callIn, const OptColorConversion* conversion, bool widen) {
    using Out = typename Enc::Out;
    if (f.ready == 0) return kLibNotReady;
    if (src == nullptr || dst == nullptr) return kLibNullBuffer;
    DCTOutputCall_t local{};
    DCTOutputCall_t& call = callIn != nullptr ? *callIn : local;
    f.componentsPerPixel = 2;
    call.splitPlanes = 0;
    // A second field beyond the 32-bit range (-3) writes nothing.
    if (kSse2) {
        if (const LibraryResult_t g = f.UpdateGeometry(&call, sizeof(Out)); g != kLibOk) return g;
        if (widen)
            for (u32 m = 0; m < mcuCount; ++m) WidenChroma2_14(f, src + kOutSlot * m, call);
    } else {
        if (widen)
            for (u32 m = 0; m < mcuCount; ++m) WidenChroma2_14(f, src + kOutSlot * m, call);
        if (const LibraryResult_t g = f.UpdateGeometry(&call, sizeof(Out)); g != kLibOk) return g;
    }
    if (kSse2 && conversion != nullptr && f.colorConvertEnable != 0)
        for (u32 m = 0; m < mcuCount; ++m)
            conversion->ConvertBlocks(src + kOutSlot * m, src + kOutSlot * m, 1, &call);
    const DCTOutputCall_t walk = ReducedPlacement(f, call);
    f.ApplyLastMcuRow(&call);

    const bool cbFirst = f.componentOrder == 2;
    if (kSse2 && f.componentOrder != 1 && f.componentOrder != 2) return kLibOk;
    f.componentPos[0] = cbFirst ? 1 : 0;  // Y0
    f.componentPos[1] = cbFirst ? 0 : 1;  // Cb
    f.componentPos[2] = cbFirst ? 3 : 2;  // Y1
    f.componentPos[3] = cbFirst ? 2 : 3;  // Cr

    Out* out = static_cast<Out*>(dst);
    for (u32 m = 0; m < mcuCount; ++m)
        WriteOutMcu<Enc, kSse2>(f, src + kOutSlot * m, out + std::size_t(f.mcuStep) * m, walk);
    return kLibOk;
}

}  // namespace yuv16
