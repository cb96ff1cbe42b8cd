/*
 * Converts studio-range YCbCr 4:2:2 samples between two colour matrices by applying small rounded
 * deltas worked out from each chroma pair, instead of a full matrix product. PairDeltas handles
 * one pair and Deltas8 does the same sums for eight, so the scalar and SSE2 forms share one
 * arithmetic. The block forms walk each MCU through PlanFor and RowStarts and spread every chroma
 * delta over the luma samples that share it, while the line forms step along planar rows. The
 * dispatching methods of OptColorConversion pick a form on each call, and the formatter's
 * parameters are read but not changed.
 */
#include "transform/color_conversion.h"

#include <emmintrin.h>

#include "transform/mcu_block_start.h"
#include "transform/processor_features.h"

namespace {

// Fixed-point matrices: the luma row in units of 2^-17, the chroma rows as
// departures from identity in units of 2^-18; the first weight of each row
// applies to cb, the second to cr. The sign multiplies the rounded deltas.
struct Matrix {
    // The weights must stay below 32768, because VectorsFor packs each one into a signed 16-bit
    // lane for the SSE2 multiply.
    i32 aY, bY, aCb, bCb, aCr, bCr, sign;
};

// For centred chroma (100, 0) the luma delta is (1514500 + 65536) >> 17 = 12, the cb delta (488600
// + 131072) >> 18 = 2 and the cr delta (1967400 + 131072) >> 18 = 8. Luma therefore falls by 12
// while cb and cr rise by 2 and 8.
constexpr Matrix k601To709{15145, 27255, 4886, 30046, 19674, 6639, 1};
constexpr Matrix k709To601{13017, 25126, 2660, 29007, 18993, 4352, -1};
// Zero weights leave only the rounding term, which shifts down to 0, so samples take the usual
// path and meet nothing but the clamp.
constexpr Matrix kClampOnly{0, 0, 0, 0, 0, 0, 0};

const Matrix& MatrixFor(u32 mode) {
    if (mode == 8) return k601To709;
    if (mode == 4) return k709To601;
    return kClampOnly;
}

inline i32 Clamp(i32 v, i32 hi) { return v < 0 ? 0 : (v > hi ? hi : v); }

// Rounded deltas of one chroma pair (already centred), sign applied.
struct Deltas {
    i32 y, cb, cr;
};

// Callers subtract the luma delta and add the chroma ones. The sign comes after the shift because
// the shift rounds ties upward: a luma sum of -65536 gives 0, whereas negating it first would give
// 1. Deltas8 keeps the same order, so both must change together.
inline Deltas PairDeltas(const Matrix& m, i32 cb, i32 cr) {
    const i32 dY = (m.aY * cb + m.bY * cr + 65536) >> 17;
    const i32 dCb = (m.aCb * cb + m.bCb * cr + 131072) >> 18;
    const i32 dCr = (m.aCr * cb + m.bCr * cr + 131072) >> 18;
    return {m.sign * dY, m.sign * dCb, m.sign * dCr};
}

// Chroma positions within a row of eight that the luma samples 2j, 2j+1 of
// the first and of the second luma block share, by resolution.
struct ChromaLists {
    u8 first[4];
    u8 second[4];
};

constexpr ChromaLists kListsFull{{0, 1, 2, 3}, {4, 5, 6, 7}};
// Samples 0 to 3 of both luma blocks draw on chroma 0 to 3, and samples 4 to 7 on chroma 4 to 7.
// Luma 4 and 5 (j = 2) thus use chroma 4 in the first block and chroma 6 in the second.
constexpr ChromaLists kListsHalf{{0, 1, 4, 5}, {2, 3, 6, 7}};
// The left half is split once more: luma 0 and 1 of the two blocks use chroma 0 and 1, luma 2 and
// 3 use chroma 2 and 3. SpreadLuma builds the same orders with shuffles and must match these
// lists.
constexpr ChromaLists kListsQuarter{{0, 2, 4, 5}, {1, 3, 6, 7}};

// Any resolution other than 1 or 2 is taken as quarter size, as in PlanFor and SpreadLuma.
const ChromaLists& ListsFor(u32 resolution) {
    if (resolution == 1) return kListsFull;
    if (resolution == 2) return kListsHalf;
    return kListsQuarter;
}

// Rows of eight samples per block converted per MCU, and the MCU's size.
struct BlockPlan {
    u32 rows;       // R
    bool fourBlocks;
    u32 mcuSamples;
};

// The count covers the upper and lower blocks together, so a four-block MCU, which has no lower
// ones, gets half of it. Half size with geometryFlag set and mcuLayout 8 gives 4 / 2 = 2 rows. At
// full size neither singleField nor the call has an effect.
BlockPlan PlanFor(const Formatter& f, const DCTOutputCall_t* call) {
    u32 rows;
    if (f.resolution == 1) {
        rows = 16;
    } else {
        const bool reduced = f.singleField == 1 || (call != nullptr && call->geometryFlag != 0);
        rows = f.resolution == 2 ? (reduced ? 4 : 8) : (reduced ? 2 : 4);
    }
    const bool fourBlocks = f.mcuLayout == 8 || f.mcuLayout == 2;
    if (fourBlocks) rows /= 2;
    return {rows, fourBlocks, fourBlocks ? kMcuSamples4Blocks : kMcuSamples8Blocks};
}

// Start of row `row` of each of the four blocks that a row of the MCU uses.
struct RowBlocks {
    u32 y0, y1, cb, cr;
};

// Table entries count units of eight samples, one block row, so an entry of 8 means sample 64. The
// first half of the rows lies in the upper blocks and the rest in the lower ones, counted from 0
// again: with 16 rows, r = 9 is row 1 of the lower blocks, offset 8.
inline RowBlocks RowStarts(const Formatter& f, const BlockPlan& plan, u32 r) {
    const u16* t = f.blockStart;
    if (plan.fourBlocks || r < plan.rows / 2) {
        const u32 row = r * 8;
        return {t[kBlockLumaUpperLeft] * 8u + row, t[kBlockLumaUpperRight] * 8u + row,
                t[kBlockCbUpper] * 8u + row, t[kBlockCrUpper] * 8u + row};
    }
    const u32 row = (r - plan.rows / 2) * 8;
    return {t[kBlockLumaLowerLeft] * 8u + row, t[kBlockLumaLowerRight] * 8u + row,
            t[kBlockCbLower] * 8u + row, t[kBlockCrLower] * 8u + row};
}

// --- scalar forms ------------------------------------------------------------

void Lines10Scalar(const Formatter& f, const u16* sY, const u16* sCb, const u16* sCr, u16* dY,
                   u16* dCb, u16* dCr) {
    const Matrix& m = MatrixFor(f.colorConvertMode);
    // An odd last luma sample is not converted: width 7 gives three pairs.
    const u32 pairs = f.width / 2u;
    for (u32 k = 0; k < pairs; ++k) {
        // All four samples are read before any is written, which is what allows the source and
        // destination lines to be the same.
        const i32 y0 = sY[2 * k] & 0xFFF, y1 = sY[2 * k + 1] & 0xFFF;
        const i32 cb = sCb[k] & 0xFFF, cr = sCr[k] & 0xFFF;
        const Deltas d = PairDeltas(m, cb - 512, cr - 512);
        dY[2 * k] = u16(Clamp(y0 - d.y, 1023));
        dY[2 * k + 1] = u16(Clamp(y1 - d.y, 1023));
        dCb[k] = u16(Clamp(cb + d.cb, 1023));
        dCr[k] = u16(Clamp(cr + d.cr, 1023));
    }
}

// --- SSE2 helpers ------------------------------------------------------------

struct MatrixVectors {
    __m128i y, cb, cr, sign;
};

MatrixVectors VectorsFor(const Matrix& m) {
    // _mm_madd_epi16 multiplies 16-bit lanes and adds neighbours, so the cb weight sits in the low
    // half and the cr weight in the high half, matching the order in which Deltas8 interleaves the
    // samples.
    auto pair = [](i32 a, i32 b) { return _mm_set1_epi32(i32(u32(u16(a)) | (u32(u16(b)) << 16))); };
    return {pair(m.aY, m.bY), pair(m.aCb, m.bCb), pair(m.aCr, m.bCr), _mm_set1_epi16(i16(m.sign))};
}

// Deltas of eight chroma pairs (centred 16-bit cb, cr), sign applied.
inline void Deltas8(const MatrixVectors& v, __m128i cb, __m128i cr, __m128i& dY, __m128i& dCb,
                    __m128i& dCr) {
    // The low interleave holds pairs 0 to 3 and the high one pairs 4 to 7; packing them in that
    // order puts pair k back in lane k. Centred 12-bit samples reach at most 3583, so the sums fit
    // 32 bits and the deltas fit 16.
    const __m128i lo = _mm_unpacklo_epi16(cb, cr);
    const __m128i hi = _mm_unpackhi_epi16(cb, cr);
    const __m128i r17 = _mm_set1_epi32(65536);
    const __m128i r18 = _mm_set1_epi32(131072);
    auto row = [&](__m128i w, __m128i round, int shift) {
        const __m128i a = _mm_add_epi32(_mm_madd_epi16(lo, w), round);
        const __m128i b = _mm_add_epi32(_mm_madd_epi16(hi, w), round);
        const __m128i sh = _mm_cvtsi32_si128(shift);
        return _mm_packs_epi32(_mm_sra_epi32(a, sh), _mm_sra_epi32(b, sh));
    };
    dY = _mm_mullo_epi16(row(v.y, r17, 17), v.sign);
    dCb = _mm_mullo_epi16(row(v.cb, r18, 18), v.sign);
    dCr = _mm_mullo_epi16(row(v.cr, r18, 18), v.sign);
}

// Both comparisons are signed, so a negative result becomes 0 instead of passing for a large
// unsigned value.
inline __m128i Clamp1023(__m128i v) {
    return _mm_max_epi16(_mm_min_epi16(v, _mm_set1_epi16(1023)), _mm_setzero_si128());
}

inline __m128i LoadU(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void StoreU(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// Spreads the eight luma deltas of a block row onto the luma samples of the
// first and second luma block by the chroma lists of the resolution.
inline void SpreadLuma(u32 resolution, __m128i d, __m128i& first, __m128i& second) {
    if (resolution == 2) {
        // lists 0,1,4,5 / 2,3,6,7
        d = _mm_shuffle_epi32(d, _MM_SHUFFLE(3, 1, 2, 0));
    } else if (resolution != 1) {
        // lists 0,2,4,5 / 1,3,6,7
        d = _mm_shufflelo_epi16(d, _MM_SHUFFLE(3, 1, 2, 0));
        // The shuffle above orders the low words 0, 2, 1, 3; swapping the two middle dwords then
        // yields 0, 2, 4, 5, 1, 3, 6, 7.
        d = _mm_shuffle_epi32(d, _MM_SHUFFLE(3, 1, 2, 0));
    }
    // Unpacking a register with itself doubles each word, giving one delta to both luma samples of
    // a pair. The low four words serve the first block and the high four the second.
    first = _mm_unpacklo_epi16(d, d);
    second = _mm_unpackhi_epi16(d, d);
}

}  // namespace

// --- BaseColorConversion -----------------------------------------------------

void ConvertPixelPair8(u32 colorConvertMode, u8& y0, u8& y1, u8& cb, u8& cr) {
    // The weights are those of the ten-bit forms, as the deltas scale with the samples; only the
    // centre and the ceiling differ. The deltas are complete before the references are
    // overwritten. Mode 8 turns (100, 100, 228, 128) into (88, 88, 230, 136).
    const Deltas d = PairDeltas(MatrixFor(colorConvertMode), i32(cb) - 128, i32(cr) - 128);
    y0 = u8(Clamp(i32(y0) - d.y, 255));
    y1 = u8(Clamp(i32(y1) - d.y, 255));
    cb = u8(Clamp(i32(cb) + d.cb, 255));
    cr = u8(Clamp(i32(cr) + d.cr, 255));
}

void BaseColorConversion::ReservedOperation() {}

// Shares its loop with OptColorConversion::ConvertLines10Scalar, which skips null lines without
// reporting them.
i32 BaseColorConversion::ConvertLines10(const u16* srcY, const u16* srcCb, const u16* srcCr,
                                        u16* dstY, u16* dstCb, u16* dstCr) const {
    if (!srcY || !srcCb || !srcCr || !dstY || !dstCb || !dstCr) return 1;
    Lines10Scalar(*this, srcY, srcCb, srcCr, dstY, dstCb, dstCr);
    return 0;
}

// --- OptColorConversion: dispatch -------------------------------------------

namespace {
// The choice is made afresh on every call, with the check run before the flag is read.
bool UseSse2() {
    CheckProcessorFeatures();
    return ProcessorFeatureFlags.sse2 != 0;
}
}  // namespace

void OptColorConversion::ConvertBlocks(const u16* src, u16* dst, u16 mcuCount,
                                       const DCTOutputCall_t* call) const {
    if (UseSse2()) ConvertBlocksSse2(src, dst, mcuCount, call);
    else ConvertBlocksScalar(src, dst, mcuCount, call);
}

void OptColorConversion::ConvertLines10(const u16* srcY, const u16* srcCb, const u16* srcCr,
                                        u16* dstY, u16* dstCb, u16* dstCr) const {
    if (UseSse2()) ConvertLines10Sse2(srcY, srcCb, srcCr, dstY, dstCb, dstCr);
    else ConvertLines10Scalar(srcY, srcCb, srcCr, dstY, dstCb, dstCr);
}

void OptColorConversion::ConvertLines8(const u8* srcY, const u8* srcCb, const u8* srcCr, u8* dstY,
                                       u8* dstCb, u8* dstCr) const {
    if (UseSse2()) ConvertLines8Sse2(srcY, srcCb, srcCr, dstY, dstCb, dstCr);
    else ConvertLines8Scalar(srcY, srcCb, srcCr, dstY, dstCb, dstCr);
}

// --- OptColorConversion: scalar forms ---------------------------------------

void OptColorConversion::ConvertBlocksScalar(const u16* src, u16* dst, u16 mcuCount,
                                             const DCTOutputCall_t* call) const {
    if (src == nullptr || dst == nullptr || mcuCount == 0) return;
    const Matrix& m = MatrixFor(colorConvertMode);
    const ChromaLists& lists = ListsFor(resolution);
    const BlockPlan plan = PlanFor(*this, call);
    for (u32 mcu = 0; mcu < mcuCount; ++mcu) {
        const u16* s = src + std::size_t(mcu) * plan.mcuSamples;
        u16* d = dst + std::size_t(mcu) * plan.mcuSamples;
        // Only the planned rows are written, so in a separate destination the other samples of the
        // MCU keep their old contents.
        for (u32 r = 0; r < plan.rows; ++r) {
            const RowBlocks b = RowStarts(*this, plan, r);
            i32 y0[8], y1[8], cb[8], cr[8];
            // The whole row is copied out first, since in-place writes would otherwise destroy
            // samples still needed. The shift brings stored samples to ten bits: an 8-bit 100 is
            // stored as 6400 and read as 400.
            for (u32 i = 0; i < 8; ++i) {
                y0[i] = s[b.y0 + i] >> 4;
                y1[i] = s[b.y1 + i] >> 4;
                cb[i] = s[b.cb + i] >> 4;
                cr[i] = s[b.cr + i] >> 4;
            }
            Deltas dl[8];
            for (u32 c = 0; c < 8; ++c) dl[c] = PairDeltas(m, cb[c] - 512, cr[c] - 512);
            // Sample i takes the delta at list entry i / 2: at half size, sample 5 of the first
            // block uses chroma position 4. Clamping before the shift back limits results to 1023
            // << 4 = 16368.
            for (u32 i = 0; i < 8; ++i) d[b.y0 + i] = u16(Clamp(y0[i] - dl[lists.first[i / 2]].y, 1023) << 4);
            for (u32 i = 0; i < 8; ++i) d[b.y1 + i] = u16(Clamp(y1[i] - dl[lists.second[i / 2]].y, 1023) << 4);
            for (u32 c = 0; c < 8; ++c) d[b.cb + c] = u16(Clamp(cb[c] + dl[c].cb, 1023) << 4);
            for (u32 c = 0; c < 8; ++c) d[b.cr + c] = u16(Clamp(cr[c] + dl[c].cr, 1023) << 4);
        }
    }
}

void OptColorConversion::ConvertLines10Scalar(const u16* srcY, const u16* srcCb, const u16* srcCr,
                                              u16* dstY, u16* dstCb, u16* dstCr) const {
    if (!srcY || !srcCb || !srcCr || !dstY || !dstCb || !dstCr) return;
    Lines10Scalar(*this, srcY, srcCb, srcCr, dstY, dstCb, dstCr);
}

void OptColorConversion::ConvertLines8Scalar(const u8* srcY, const u8* srcCb, const u8* srcCr,
                                             u8* dstY, u8* dstCb, u8* dstCr) const {
    if (!srcY || !srcCb || !srcCr || !dstY || !dstCb || !dstCr) return;
    const u32 pairs = width / 2u;
    for (u32 k = 0; k < pairs; ++k) {
        // Works on local copies, so the destination lines receive finished values only.
        u8 y0 = srcY[2 * k], y1 = srcY[2 * k + 1], cb = srcCb[k], cr = srcCr[k];
        ConvertPixelPair8(colorConvertMode, y0, y1, cb, cr);
        dstY[2 * k] = y0;
        dstY[2 * k + 1] = y1;
        dstCb[k] = cb;
        dstCr[k] = cr;
    }
}

// --- OptColorConversion: SSE2 forms -----------------------------------------

void OptColorConversion::ConvertBlocksSse2(const u16* src, u16* dst, u16 mcuCount,
                                           const DCTOutputCall_t* call) const {
    if (src == nullptr || dst == nullptr || mcuCount == 0) return;
    const MatrixVectors v = VectorsFor(MatrixFor(colorConvertMode));
    const BlockPlan plan = PlanFor(*this, call);
    const __m128i offset = _mm_set1_epi16(512);
    for (u32 mcu = 0; mcu < mcuCount; ++mcu) {
        const u16* s = src + std::size_t(mcu) * plan.mcuSamples;
        u16* d = dst + std::size_t(mcu) * plan.mcuSamples;
        for (u32 r = 0; r < plan.rows; ++r) {
            const RowBlocks b = RowStarts(*this, plan, r);
            // The logical shift leaves at most 4095, which stays positive in the signed arithmetic
            // below. All four rows are loaded before the first store, as in-place use requires.
            const __m128i y0 = _mm_srli_epi16(LoadU(s + b.y0), 4);
            const __m128i y1 = _mm_srli_epi16(LoadU(s + b.y1), 4);
            const __m128i cb = _mm_srli_epi16(LoadU(s + b.cb), 4);
            const __m128i cr = _mm_srli_epi16(LoadU(s + b.cr), 4);
            __m128i dY, dCb, dCr;
            Deltas8(v, _mm_sub_epi16(cb, offset), _mm_sub_epi16(cr, offset), dY, dCb, dCr);
            __m128i dY0, dY1;
            SpreadLuma(resolution, dY, dY0, dY1);
            StoreU(d + b.y0, _mm_slli_epi16(Clamp1023(_mm_sub_epi16(y0, dY0)), 4));
            StoreU(d + b.y1, _mm_slli_epi16(Clamp1023(_mm_sub_epi16(y1, dY1)), 4));
            StoreU(d + b.cb, _mm_slli_epi16(Clamp1023(_mm_add_epi16(cb, dCb)), 4));
            StoreU(d + b.cr, _mm_slli_epi16(Clamp1023(_mm_add_epi16(cr, dCr)), 4));
        }
    }
}

void OptColorConversion::ConvertLines10Sse2(const u16* srcY, const u16* srcCb, const u16* srcCr,
                                            u16* dstY, u16* dstCb, u16* dstCr) const {
    if (!srcY || !srcCb || !srcCr || !dstY || !dstCb || !dstCr) return;
    const MatrixVectors v = VectorsFor(MatrixFor(colorConvertMode));
    const __m128i mask = _mm_set1_epi16(0x0FFF);
    const __m128i offset = _mm_set1_epi16(512);
    // Width 20 takes two steps and so touches 32 luma samples and 16 of each chroma, whereas the
    // scalar twin stops at the width.
    const u32 steps = (u32(width) + 15) / 16;
    for (u32 i = 0; i < steps; ++i) {
        const u32 l = i * 16, c = i * 8;
        // The mask matches the scalar form and also keeps every lane non-negative for the signed
        // clamp.
        const __m128i ya = _mm_and_si128(LoadU(srcY + l), mask);
        const __m128i yb = _mm_and_si128(LoadU(srcY + l + 8), mask);
        const __m128i cb = _mm_and_si128(LoadU(srcCb + c), mask);
        const __m128i cr = _mm_and_si128(LoadU(srcCr + c), mask);
        __m128i dY, dCb, dCr;
        Deltas8(v, _mm_sub_epi16(cb, offset), _mm_sub_epi16(cr, offset), dY, dCb, dCr);
        // Each delta is doubled for two neighbouring luma samples: the low four cover luma 0 to 7
        // of the step, the high four luma 8 to 15.
        StoreU(dstY + l, Clamp1023(_mm_sub_epi16(ya, _mm_unpacklo_epi16(dY, dY))));
        StoreU(dstY + l + 8, Clamp1023(_mm_sub_epi16(yb, _mm_unpackhi_epi16(dY, dY))));
        StoreU(dstCb + c, Clamp1023(_mm_add_epi16(cb, dCb)));
        StoreU(dstCr + c, Clamp1023(_mm_add_epi16(cr, dCr)));
    }
}

void OptColorConversion::ConvertLines8Sse2(const u8* srcY, const u8* srcCb, const u8* srcCr,
                                           u8* dstY, u8* dstCb, u8* dstCr) const {
    if (!srcY || !srcCb || !srcCr || !dstY || !dstCb || !dstCr) return;
    const MatrixVectors v = VectorsFor(MatrixFor(colorConvertMode));
    const __m128i zero = _mm_setzero_si128();
    const __m128i offset = _mm_set1_epi16(128);
    // Width 720 gives 23 steps, which is 736 luma samples.
    const u32 steps = (u32(width) + 31) / 32;
    for (u32 i = 0; i < steps; ++i) {
        const u32 l = i * 32, c = i * 16;
        const __m128i yA = LoadU(srcY + l);
        const __m128i yB = LoadU(srcY + l + 16);
        const __m128i cb8 = LoadU(srcCb + c);
        const __m128i cr8 = LoadU(srcCr + c);
        // Chroma is widened to 16 bits so that centring on 128 can go negative.
        __m128i cbHalf[2] = {_mm_unpacklo_epi8(cb8, zero), _mm_unpackhi_epi8(cb8, zero)};
        __m128i crHalf[2] = {_mm_unpacklo_epi8(cr8, zero), _mm_unpackhi_epi8(cr8, zero)};
        const __m128i yHalf[2] = {yA, yB};
        __m128i yOut[2], cbOut[2], crOut[2];
        // Deltas8 takes eight pairs at a time, so pass h joins chroma 8h to 8h + 7 with luma 16h
        // to 16h + 15.
        for (int h = 0; h < 2; ++h) {
            __m128i dY, dCb, dCr;
            Deltas8(v, _mm_sub_epi16(cbHalf[h], offset), _mm_sub_epi16(crHalf[h], offset), dY, dCb,
                    dCr);
            const __m128i yLo = _mm_unpacklo_epi8(yHalf[h], zero);
            const __m128i yHi = _mm_unpackhi_epi8(yHalf[h], zero);
            // The unsigned saturating pack does the work of the scalar clamp: -3 becomes 0 and 260
            // becomes 255.
            yOut[h] = _mm_packus_epi16(_mm_sub_epi16(yLo, _mm_unpacklo_epi16(dY, dY)),
                                       _mm_sub_epi16(yHi, _mm_unpackhi_epi16(dY, dY)));
            // Kept at 16 bits for now, because the final pack clamps and joins both halves at
            // once.
            cbOut[h] = _mm_add_epi16(cbHalf[h], dCb);
            crOut[h] = _mm_add_epi16(crHalf[h], dCr);
        }
        StoreU(dstY + l, yOut[0]);
        StoreU(dstY + l + 16, yOut[1]);
        StoreU(dstCb + c, _mm_packus_epi16(cbOut[0], cbOut[1]));
        StoreU(dstCr + c, _mm_packus_epi16(crOut[0], crOut[1]));
    }
}
