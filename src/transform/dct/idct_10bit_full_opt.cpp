// SSE2 inverse DCT, 10-bit samples, full size: both passes on 32-bit lanes,
// a row of eight values in two registers; 16-bit lanes for the input stage
// and the transpose between the passes.
#include "transform/dct/dct_tables.h"
#include "transform/dct/idct_10bit_full.h"
#include "transform/dct/idct_8bit_full.h"
#include "transform/dct/idct_network.h"
#include "transform/dct/sse2_util.h"

using namespace dct_sse2;

namespace {

// The network's arithmetic here: four 32-bit lanes (sums wrapping, which no
// 16-bit input reaches), each product as wide as it needs to be. halved:
// pass 2 (K2, K1, K3 of x >> 1, 14-bit forms).
struct Lanes32 : idct_network::PlainSums<Lanes32> {
    using V = __m128i;
    using Out = __m128i;
    bool halved;
    // Gives k times x scaled by the constant's own rounding and shift. In pass 2, K1, K2 and K3
    // instead drop the lowest bit of x first (7 enters as 3) and round with 8192, half of 1 << 14.
    __m128i Mul(idct_network::Constant k, __m128i x) const {
        const idct_network::ConstantForm& f = idct_network::kForms[k];
        if (halved && (k == idct_network::K1 || k == idct_network::K2 || k == idct_network::K3))
            return MulShift32(_mm_srai_epi32(x, 1), Set32(f.C), Set32(8192), 14);
        return MulShift32(x, Set32(f.C), Set32(f.R), f.s);
    }
    __m128i Add(__m128i a, __m128i b) const { return _mm_add_epi32(a, b); }
    __m128i Sub(__m128i a, __m128i b) const { return _mm_sub_epi32(a, b); }
};

// The network on eight rows of eight 32-bit values (lo: positions 0..3, hi:
// 4..7).
void Network8(bool halved, const __m128i* lo, const __m128i* hi, __m128i* yLo, __m128i* yHi) {
    // Lanes never mix, so the two halves can run one after the other. The empty braces initialise
    // the base class; halved is the second initialiser.
    idct_network::Network(Lanes32{{}, halved}, lo, yLo);
    idct_network::Network(Lanes32{{}, halved}, hi, yHi);
}


// Row m's rounding plus 16384, which becomes the level shift of 512 after the shift by 5. A
// remainder of exactly one half rounds up in rows 1 and 4 only: for 16, row 0 gives 16415 >> 5 =
// 512, row 1 gives 16416 >> 5 = 513.
constexpr i16 kClampedAddend[8] = {16399, 16400, 16399, 16399, 16400, 16399, 16399, 16399};
constexpr i16 kSignedAddend[8] = {15, 16, 15, 15, 16, 15, 15, 15};

}  // namespace

// Each block passes through dequantising and reordering, input scaling, two runs of the network
// with a transpose between them, and final rounding. Block i always reads at 64 i, so skipped
// blocks leave gaps and their output words stay untouched. Without componentIds no block is
// skipped for its code, and all use table 0.
LibraryResult_t COptIDCT_10Bit_FullRes_IEEE::Transform(const i16* in, u16* out, u16 blockCount,
                                                       const u8* componentIds,
                                                       const InverseDCTCall_t* call) {
    if (ready == 0) return kLibNotReady;
    if (in == nullptr || out == nullptr) return kLibNullBuffer;
    const InverseDCTCall_t record = call != nullptr ? *call : InverseDCTCall_t{};
    const bool direct = directMode == 1;
    idct_detail::DirectTarget target{};
    if (direct)
        idct_detail::PrepareDirectTargets(*this, out, componentIds, blockCount, record, {false, true},
                                          target);
    if (blockCount == 0) return kLibOk;

    const u32 period = blocksPerMcu >= 1 ? static_cast<u32>(blocksPerMcu) : 8u;
    // A first code of 4 puts every block on table 0, whatever its own code.
    const bool allFirstTable = componentIds != nullptr && componentIds[0] == 4;
    const bool unclamped = unclampedOutput == 1;
    // (x, 1) . (C, 1024): the input scaling of rows 0, 1 and of rows 2..7.
    const __m128i scaleEdgeLo = _mm_setr_epi16(16384, 1024, 16384, 1024, 23168, 1024, 23168, 1024);
    const __m128i scaleEdgeHi = Pair(23168, 1024);
    // The factors are about 8, 8 * sqrt(2) and 16, after the shift by 11 with 1024 as rounding.
    // 32767 stands in for 32768, which a signed 16-bit lane cannot hold; x = 100 still gives
    // 3277724 >> 11 = 1600.
    const __m128i scaleInnerLo = _mm_setr_epi16(23168, 1024, 23168, 1024, 32767, 1024, 32767, 1024);
    const __m128i scaleInnerHi = Pair(32767, 1024);
    const __m128i one = Set16(1), zero = _mm_setzero_si128(), max1023 = Set16(1023);

    for (u32 i = 0; i < blockCount; ++i) {
        const u32 n = i % 8;
        if (componentIds != nullptr && componentIds[i % period] == 0) continue;
        if (direct && !target.valid[n]) continue;
        const u8 code = componentIds != nullptr ? componentIds[n] : 1;
        const u16* table = quantTable[allFirstTable || code == 1 ? 0 : 1];
        const i16* coef = in + 64 * static_cast<std::size_t>(i);

        // Input stage (16-bit lanes).
        alignas(16) i16 S[64] = {};
        // The table is multiplied in before the reordering, so it must be in the same order as the
        // coefficients. Low and high halves rebuild the full 32-bit product; after the shift by 3
        // it saturates: 20000 * 16 >> 3 = 40000 becomes 32767. The multiply is signed, so
        // quantisers must stay below 32768.
        if (dequantize == 1) {
            alignas(16) i16 d[64];
            for (int a = 0; a < 8; ++a) {
                const __m128i c = Load(coef + 8 * a);
                const __m128i q = table != nullptr ? Load(table + 8 * a) : one;
                const __m128i lo = _mm_mullo_epi16(c, q), hi = _mm_mulhi_epi16(c, q);
                const __m128i p0 = _mm_srai_epi32(_mm_unpacklo_epi16(lo, hi), 3);
                const __m128i p1 = _mm_srai_epi32(_mm_unpackhi_epi16(lo, hi), 3);
                Store(d + 8 * a, _mm_packs_epi32(p0, p1));
            }
            // Any dequantize value other than 0 and 1 leaves S at its initial zeros.
            for (int s = 0; s < 64; ++s) S[s] = d[kBitReversedReorder.zigzag[s]];
        } else if (dequantize == 0) {
            for (int a = 0; a < 8; ++a) Store(S + 8 * a, Load(coef + 8 * a));
        }
        if (transposeInput == 1) {
            // The permutation needs a copy, since writing in place would overwrite entries still
            // to be read.
            alignas(16) i16 t[64];
            for (int s = 0; s < 64; ++s) t[s] = S[kBitReversedReorder.transpose[s]];
            for (int s = 0; s < 64; ++s) S[s] = t[s];
        }
        // Input scaling into 32-bit lanes.
        __m128i lo[8], hi[8];
        for (int a = 0; a < 8; ++a) {
            const __m128i x = Load(S + 8 * a);
            const bool edge = a < 2;
            lo[a] = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(x, one), edge ? scaleEdgeLo : scaleInnerLo), 11);
            hi[a] = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(x, one), edge ? scaleEdgeHi : scaleInnerHi), 11);
        }

        // Pass 1, halved and saturated to 16 bits, transposed.
        __m128i yLo[8], yHi[8], rows[8];
        Network8(false, lo, hi, yLo, yHi);
        const __m128i round1 = Set32(1);
        for (int k = 0; k < 8; ++k)
            rows[k] = _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(yLo[k], round1), 1),
                                      _mm_srai_epi32(_mm_add_epi32(yHi[k], round1), 1));
        // The network combines registers, not lanes within one, so the transpose lets the same
        // code handle the other direction.
        Transpose8x8(rows);
        for (int k = 0; k < 8; ++k) {
            lo[k] = Widen16Lo(rows[k]);
            hi[k] = Widen16Hi(rows[k]);
        }
        // Pass 2: register m is spatial row m.
        Network8(true, lo, hi, yLo, yHi);

        for (int m = 0; m < 8; ++m) {
            const __m128i add = Set32(unclamped ? kSignedAddend[m] : kClampedAddend[m]);
            // The pack saturates to signed 16 bits, so the clamp below can work on 16-bit lanes
            // without a large value having wrapped.
            __m128i v = _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(yLo[m], add), 5),
                                        _mm_srai_epi32(_mm_add_epi32(yHi[m], add), 5));
            if (!unclamped) {
                v = _mm_min_epi16(_mm_max_epi16(v, zero), max1023);
                // Block output stores samples times 16, at most 1023 * 16 = 16368; direct mode
                // stores them unscaled.
                if (!direct) v = _mm_slli_epi16(v, 4);
            }
            // rowStride counts 16-bit words, not bytes, because it is added to a u16 pointer.
            u16* row = direct ? target.row0[n] + m * target.rowStride[n]
                              : out + 64 * static_cast<std::size_t>(i) + 8 * m;
            Store(row, v);
        }
    }
    return kLibOk;
}
