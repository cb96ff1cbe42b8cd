// SSE2 inverse DCT, 8-bit samples, full size. A block stays in eight
// registers (one row of eight 16-bit lanes each) from load to store.
#include <cstring>

#include "transform/dct/dct_tables.h"
#include "transform/dct/idct_8bit_full.h"
#include "transform/dct/idct_network.h"
#include "transform/dct/sse2_util.h"

using namespace dct_sse2;

namespace {

struct Constants {
    __m128i k4, k2, k6, k1, k3, k5, k7;
    __m128i scaleLow, scaleHigh;  // input scaling of rows 0, 1 and of rows 2..7
    __m128i lo1024, hi1023;
    Constants()
        : k4(Pair(23170, 16384)), k2(Pair(17734, 16384)), k6(Pair(21407, 8192)),
          k1(Pair(16705, 16384)), k3(Pair(19705, 16384)), k5(Pair(29490, 16384)),
          k7(Pair(20995, 4096)),
          scaleLow(_mm_setr_epi16(32767, 32767, 19200, 19200, 19200, 19200, 19200, 19200)),
          scaleHigh(_mm_setr_epi16(19200, 19200, 8, 8, 8, 8, 8, 8)), lo1024(Set16(-1024)),
          hi1023(Set16(1023)) {}
};

// The network's arithmetic here: eight 16-bit lanes, sums wrapping,
// products saturating.
struct Lanes16 : idct_network::PlainSums<Lanes16> {
    using V = __m128i;
    using Out = __m128i;
    const Constants& k;
    __m128i Mul(idct_network::Constant c, __m128i x) const {
        const idct_network::ConstantForm& form = idct_network::kForms[c];
        if (form.s == 15 && form.R == 16384) return MulRound15(x, Set16(form.C));
        const __m128i* pairs[7] = {&k.k4, &k.k2, &k.k6, &k.k1, &k.k3, &k.k5, &k.k7};
        return MulAdd16(x, *pairs[c], form.s);
    }
    __m128i Add(__m128i a, __m128i b) const { return _mm_add_epi16(a, b); }
    __m128i Sub(__m128i a, __m128i b) const { return _mm_sub_epi16(a, b); }
};

[[gnu::always_inline]] inline void Network(const Constants& k, const __m128i* r, __m128i* y) {
    idct_network::Network(Lanes16{{}, k}, r, y);
}

// Permutes a block held in registers: S[s] = old[index[s]].
void Permute(__m128i* r, const u8* index) {
    alignas(16) i16 from[64], to[64];
    for (int a = 0; a < 8; ++a) Store(from + 8 * a, r[a]);
    for (int s = 0; s < 64; ++s) to[s] = from[index[s]];
    for (int a = 0; a < 8; ++a) r[a] = Load(to + 8 * a);
}


}  // namespace

LibraryResult_t COptIDCT_8Bit_FullRes_IEEE::Transform(const i16* in, u16* out, u16 blockCount,
                                                      const u8* componentIds,
                                                      const InverseDCTCall_t* call) {
    if (ready == 0) return kLibNotReady;
    if (in == nullptr || out == nullptr) return kLibNullBuffer;
    const InverseDCTCall_t record = call != nullptr ? *call : InverseDCTCall_t{};
    const bool direct = directMode == 1;
    idct_detail::DirectTarget target;  // read only in direct mode
    if (direct) {
        target = idct_detail::DirectTarget{};
        idct_detail::PrepareDirectTargets(*this, out, componentIds, blockCount, record, {true, false},
                                          target);
    }
    if (blockCount == 0) return kLibOk;

    const Constants k;
    const u32 period = blocksPerMcu >= 1 ? static_cast<u32>(blocksPerMcu) : 8u;
    const int scaleShift = unclampedOutput == 1 ? 3 : 4;
    const __m128i zero = _mm_setzero_si128(), max255 = Set16(255);

    for (u32 i = 0; i < blockCount; ++i) {
        const u8 skipCode = componentIds != nullptr ? componentIds[i % period] : 1;
        if (skipCode == 0) continue;
        const u8 code = componentIds != nullptr ? componentIds[i % 8] : 1;
        const u16* table = quantTable[code == 1 ? 0 : 1];
        const i16* coef = in + 64 * static_cast<std::size_t>(i);

        // Input stage.
        __m128i r[8];
        for (int a = 0; a < 8; ++a) {
            r[a] = Load(coef + 8 * a);
            if (dequantize == 1 && table != nullptr) {
                const __m128i q = Load(table + 8 * a);
                const __m128i lo = _mm_mullo_epi16(r[a], q), hi = _mm_mulhi_epi16(r[a], q);
                r[a] = _mm_packs_epi32(_mm_unpacklo_epi16(lo, hi), _mm_unpackhi_epi16(lo, hi));
            }
        }
        if (reorderInput == 1) Permute(r, kBitReversedReorder.zigzag);
        if (transposeInput == 1) Permute(r, kBitReversedReorder.transpose);
        if (clampCoefficients == 1) {
            const __m128i shift = _mm_cvtsi32_si128(scaleShift);
            for (int a = 0; a < 8; ++a)
                r[a] = _mm_sll_epi16(_mm_min_epi16(_mm_max_epi16(r[a], k.lo1024), k.hi1023), shift);
        }
        if (mismatchControl == 1) {
            __m128i sum = r[0];
            for (int a = 1; a < 8; ++a) sum = _mm_add_epi16(sum, r[a]);
            alignas(16) i16 lanes[8];
            Store(lanes, sum);
            i32 total = 0;
            for (int b = 0; b < 8; ++b) total += lanes[b];
            const i32 magnitude = total < 0 ? -total : total;
            if ((magnitude & 16) == 0) r[7] = _mm_xor_si128(r[7], _mm_setr_epi16(0, 0, 0, 0, 0, 0, 0, 16));
        }
        // Input scaling: y = 2x, t = y - high half of y C, result t >> 1.
        for (int a = 0; a < 8; ++a) {
            const __m128i y = _mm_add_epi16(r[a], r[a]);
            const __m128i t = _mm_sub_epi16(y, _mm_mulhi_epi16(y, a < 2 ? k.scaleLow : k.scaleHigh));
            r[a] = _mm_srai_epi16(t, 1);
        }

        // With zero inputs every product of the network is 0 (each rounding
        // term is below its shift), so a pass over inputs whose rows 1..7
        // are zero gives row 0 in all eight outputs; such blocks skip pass 1,
        // and those whose only coefficient is the first skip pass 2 too.
        __m128i high = r[1];
        for (int a = 2; a < 8; ++a) high = _mm_or_si128(high, r[a]);
        const __m128i zero16 = _mm_setzero_si128();
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, zero16)) == 0xFFFF) {
            const __m128i rest = _mm_srli_si128(r[0], 2);
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(rest, zero16)) == 0xFFFF) {
                const __m128i dc = _mm_shuffle_epi32(_mm_shufflelo_epi16(r[0], 0), 0);
                for (int a = 0; a < 8; ++a) r[a] = dc;
            } else {
                __m128i y[8];
                for (int a = 0; a < 8; ++a) y[a] = r[0];
                Transpose8x8(y);
                Network(k, y, r);
            }
        } else {
            __m128i y[8];
            Network(k, r, y);  // pass 1: lane b, output k in register k
            Transpose8x8(y);
            Network(k, y, r);  // pass 2: register m is spatial row m
        }

        if (direct) {
            const u32 n = i % 8;
            if (!target.valid[n]) continue;
            for (int m = 0; m < 8; ++m) {
                __m128i v;
                if (unclampedOutput == 1) {
                    v = _mm_srai_epi16(_mm_add_epi16(r[m], Set16((m & 1) != 0 ? 15 : 16)), 5);
                } else {
                    v = _mm_srai_epi16(_mm_add_epi16(r[m], Set16((m & 1) != 0 ? 8223 : 8224)), 6);
                    if (unclampedOutput == 0) v = _mm_min_epi16(_mm_max_epi16(v, zero), max255);
                }
                Store(target.row0[n] + m * target.rowStride[n], _mm_slli_epi16(v, 2));
            }
            continue;
        }
        u16* dst = out + 64 * static_cast<std::size_t>(i);
        for (int m = 0; m < 8; ++m) {
            __m128i v;
            if (unclampedOutput == 1) {
                v = _mm_srai_epi16(_mm_add_epi16(r[m], Set16((m & 1) != 0 ? 15 : 16)), 5);
            } else {
                v = _mm_srai_epi16(_mm_add_epi16(r[m], Set16((m & 1) != 0 ? 8223 : 8224)), 6);
                if (unclampedOutput == 0) v = _mm_min_epi16(_mm_max_epi16(v, zero), max255);
                v = _mm_slli_epi16(v, 6);
            }
            Store(dst + 8 * m, v);
        }
    }
    return kLibOk;
}
