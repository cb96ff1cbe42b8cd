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

// The same with the eight last sums saturating: a result beyond 16 bits is
// beyond the sample range on the side it saturates to.
struct Lanes16SaturatingLast : Lanes16 {
    __m128i LastAdd(__m128i a, __m128i b) const { return _mm_adds_epi16(a, b); }
    __m128i LastSub(__m128i a, __m128i b) const { return _mm_subs_epi16(a, b); }
};

[[gnu::always_inline]] inline void Network(const Constants& k, const __m128i* r, __m128i* y) {
    idct_network::Network(Lanes16{{}, k}, r, y);
}
[[gnu::always_inline]] inline void NetworkSaturatingLast(const Constants& k, const __m128i* r, __m128i* y) {
    idct_network::Network(Lanes16SaturatingLast{{{}, k}}, r, y);
}

// Whether a 16-bit pass could leave 16 bits. Every value a pass forms (but
// its last sums, where the second pass saturates) is a fixed combination of
// the pass's eight inputs of its lane, w . r, plus the roundings of the
// products before it (below 5 in all): the largest |w| is 2.775 (the odd
// sum O0), so |w . r| + 5 stays within 32767 while |r| < 11806. The sum over
// the eight inputs of floor(r^2 / 2^16) is at least |r|^2 / 2^16 - 8, so a
// lane whose sum is at most kLaneEnergyLimit has |r| < 256 sqrt(2128). A
// lane of the second pass whose eight samples lie within the range has |r|^2
// at most a quarter of the sum of its results squared (a sum of 2048 at
// most); blocks of picture content stay far below the limit in both passes.
// A block beyond it in a lane of either pass goes to the exact network,
// which gives the same results where nothing would have wrapped.
constexpr i16 kLaneEnergyLimit = 2120;

// Per lane, the sum over eight registers of floor(v^2 / 2^16), saturating.
[[gnu::always_inline]] inline __m128i LaneEnergy(const __m128i* v) {
    __m128i e = _mm_mulhi_epi16(v[0], v[0]);
#pragma GCC unroll 7
    for (int a = 1; a < 8; ++a) e = _mm_adds_epu16(e, _mm_mulhi_epi16(v[a], v[a]));
    return e;
}

// Whether every lane of a pass over these eight registers is within the limit.
[[gnu::always_inline]] inline bool WithinLimit(const __m128i* v) {
    const __m128i over = _mm_subs_epu16(LaneEnergy(v), Set16(kLaneEnergyLimit));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(over, _mm_setzero_si128())) == 0xFFFF;
}

// The block from its scaled inputs S (rows of the bit-reversed layout) by the
// exact network, each result saturated to 16 bits: row m of `rows` is
// spatial row m. Only blocks whose 16-bit passes could wrap come here.
[[gnu::noinline, gnu::cold]] void ExactRows(const i16* S, i16* rows) {
    i64 wide[64], Y[64];
    for (int i = 0; i < 64; ++i) wide[i] = S[i];
    idct_network::ExactBlock(wide, Y);
    for (int i = 0; i < 64; ++i) rows[i] = static_cast<i16>(Y[i] < -32768 ? -32768 : (Y[i] > 32767 ? 32767 : Y[i]));
}

// Permutes a block held in registers: S[s] = old[index[s]].
void Permute(__m128i* r, const u8* index) {
    alignas(16) i16 from[64], to[64];
    for (int a = 0; a < 8; ++a) Store(from + 8 * a, r[a]);
    for (int s = 0; s < 64; ++s) to[s] = from[index[s]];
    for (int a = 0; a < 8; ++a) r[a] = Load(to + 8 * a);
}


// What one call asks of every block. The engine's scan decoder always asks
// for the same thing (EngineOptions): the per-block body below is then
// compiled with those choices fixed, so the whole block stays in registers;
// any other choice runs the same body with the choices read at run time.
struct CallOptions {
    bool dequantize, reorder, transpose, clamp, mismatch, direct;
    u32 output;  // unclampedOutput
    int scaleShift;
    u32 period;  // of the skip test
};
struct EngineOptions {
    static constexpr bool dequantize = true, reorder = false, transpose = false, clamp = true,
                          mismatch = false, direct = false;
    static constexpr u32 output = 0;
    static constexpr int scaleShift = 4;
    static constexpr u32 period = 4;
};

[[gnu::always_inline]] inline bool AllZero(__m128i v) {
    return _mm_movemask_epi8(_mm_cmpeq_epi16(v, _mm_setzero_si128())) == 0xFFFF;
}
[[gnu::always_inline]] inline __m128i OrRows1To7(const __m128i* v) {
    return _mm_or_si128(_mm_or_si128(_mm_or_si128(v[1], v[2]), _mm_or_si128(v[3], v[4])),
                        _mm_or_si128(_mm_or_si128(v[5], v[6]), v[7]));
}

// The input stages of one block: r receives the scaled inputs S of the
// passes; the answer tells whether its rows 1..7 are zero. `table` is null
// when the block is not dequantised.
template <class O>
[[gnu::always_inline]] inline bool InputStage(const O& o, const Constants& k, const i16* coef,
                                              const u16* table, __m128i* r) {
    // Saturation and scaling up, then the input scaling (y = 2x, t = y - high
    // half of y C, result t >> 1). Without mismatch control between them the
    // scaling up and the doubling are one shift.
    const bool oneShift = o.clamp && !o.mismatch;
    const __m128i shift = _mm_cvtsi32_si128(oneShift ? o.scaleShift + 1 : o.scaleShift);
    const auto dequantiseAndClamp = [&](int a, __m128i v) {
        if (o.dequantize && table != nullptr) {
            const __m128i q = Load(table + 8 * a);
            const __m128i lo = _mm_mullo_epi16(v, q), hi = _mm_mulhi_epi16(v, q);
            v = _mm_packs_epi32(_mm_unpacklo_epi16(lo, hi), _mm_unpackhi_epi16(lo, hi));
        }
        if (o.clamp) v = _mm_sll_epi16(_mm_min_epi16(_mm_max_epi16(v, k.lo1024), k.hi1023), shift);
        return v;
    };
    const auto scale = [&](int a, __m128i v) {
        const __m128i y = oneShift ? v : _mm_add_epi16(v, v);
        return _mm_srai_epi16(_mm_sub_epi16(y, _mm_mulhi_epi16(y, a < 2 ? k.scaleLow : k.scaleHigh)), 1);
    };

#pragma GCC unroll 8
    for (int a = 0; a < 8; ++a) r[a] = Load(coef + 8 * a);

    // A zero coefficient stays zero through every input stage but the
    // permutations and mismatch control, so where those are off, rows 1..7
    // of zeros are seen before any work is done on them.
    if (!o.reorder && !o.transpose && !o.mismatch && AllZero(OrRows1To7(r))) {
        r[0] = scale(0, dequantiseAndClamp(0, r[0]));
        return true;
    }
#pragma GCC unroll 8
    for (int a = 0; a < 8; ++a) r[a] = dequantiseAndClamp(a, r[a]);
    if (o.reorder) Permute(r, kBitReversedReorder.zigzag);
    if (o.transpose) Permute(r, kBitReversedReorder.transpose);
    if (o.mismatch) {
        __m128i sum = r[0];
        for (int a = 1; a < 8; ++a) sum = _mm_add_epi16(sum, r[a]);
        alignas(16) i16 lanes[8];
        Store(lanes, sum);
        i32 total = 0;
        for (int b = 0; b < 8; ++b) total += lanes[b];
        const i32 magnitude = total < 0 ? -total : total;
        if ((magnitude & 16) == 0) r[7] = _mm_xor_si128(r[7], _mm_setr_epi16(0, 0, 0, 0, 0, 0, 0, 16));
    }
#pragma GCC unroll 8
    for (int a = 0; a < 8; ++a) r[a] = scale(a, r[a]);
    return AllZero(OrRows1To7(r));
}

// The rows of a block whose 16-bit passes could wrap: the exact network over
// the block's inputs, formed again here so that no register of the passes
// has to outlive them.
template <class O>
[[gnu::noinline, gnu::cold]] void ExactRowsOfBlock(const O& o, const Constants& k, const i16* coef,
                                                   const u16* table, __m128i* rows) {
    __m128i S[8];
    InputStage(o, k, coef, table, S);
    alignas(16) i16 in[64], out[64];
    for (int a = 0; a < 8; ++a) Store(in + 8 * a, S[a]);
    ExactRows(in, out);
    for (int m = 0; m < 8; ++m) rows[m] = Load(out + 8 * m);
}

// The same into registers r, through a copy of its own, so that r itself
// can stay in registers on the way that does not come here.
template <class O>
[[gnu::always_inline]] inline void ExactRowsInto(const O& o, const Constants& k, const i16* coef,
                                                 const u16* table, __m128i* r) {
    __m128i rows[8];
    ExactRowsOfBlock(o, k, coef, table, rows);
#pragma GCC unroll 8
    for (int m = 0; m < 8; ++m) r[m] = rows[m];
}

// One block: input stage, scaling, both passes and the output stage.
template <class O>
[[gnu::always_inline]] inline void TransformBlock(const O& o, const Constants& k, const i16* coef,
                                                  const u16* table, u16* dst,
                                                  const idct_detail::DirectTarget& target, u32 n) {
    const __m128i zero = _mm_setzero_si128();
    const auto allZero = [](__m128i v) { return AllZero(v); };
    __m128i r[8];
    const bool upperRowsZero = InputStage(o, k, coef, table, r);

    // Output stage of spatial row m: even rows round with 8224 (16
    // unclamped), odd rows with 8223 (15).
    const auto output = [&](int m, __m128i y) {
        __m128i v;
        if (o.output == 1) {
            v = _mm_srai_epi16(_mm_add_epi16(y, Set16((m & 1) != 0 ? 15 : 16)), 5);
            return o.direct ? _mm_slli_epi16(v, 2) : v;
        }
        const __m128i addend = Set16((m & 1) != 0 ? 8223 : 8224);
        // Clamped samples saturate the level shift (a sum beyond 16 bits is
        // beyond the range); the unclamped modes keep the 16-bit sum.
        const __m128i shifted = o.output == 0 ? _mm_adds_epi16(y, addend) : _mm_add_epi16(y, addend);
        if (o.direct) {
            v = _mm_srai_epi16(shifted, 6);
            if (o.output == 0) v = _mm_min_epi16(_mm_max_epi16(v, zero), Set16(255));
            return _mm_slli_epi16(v, 2);
        }
        // ((y + addend) >> 6) << 6 is (y + addend) with its low six bits
        // cleared, and clamping commutes with the scaling by 64.
        v = _mm_and_si128(shifted, Set16(~63));
        if (o.output == 0) v = _mm_min_epi16(_mm_max_epi16(v, zero), Set16(255 * 64));
        return v;
    };
    const auto store = [&](int m, __m128i v) {
        if (o.direct)
            Store(target.row0[n] + m * target.rowStride[n], v);
        else
            Store(dst + 8 * m, v);
    };
    if (o.direct && !target.valid[n]) return;

    // With zero inputs every product of the network is 0 (each rounding
    // term is below its shift), so a pass over inputs whose rows 1..7
    // are zero gives row 0 in all eight outputs; such blocks skip pass 1,
    // and those whose only coefficient is the first skip pass 2 too: all
    // their rows are alike but for the rounding of even and odd rows.
    // Clamped samples (output mode 0) come from passes in which no value
    // wraps: the second pass saturates its last sums, and a block whose
    // passes could wrap elsewhere (LaneEnergy beyond the limit in a lane of
    // either pass) takes the exact network instead. The unclamped modes keep
    // the 16-bit arithmetic throughout.
    const bool exactSamples = o.output == 0;
    if (upperRowsZero) {
        if (allZero(_mm_srli_si128(r[0], 2))) {
            const __m128i dc = _mm_shuffle_epi32(_mm_shufflelo_epi16(r[0], 0), 0);
            const __m128i even = output(0, dc), odd = output(1, dc);
#pragma GCC unroll 8
            for (int m = 0; m < 8; ++m) store(m, (m & 1) != 0 ? odd : even);
            return;
        }
        __m128i y[8];
#pragma GCC unroll 8
        for (int a = 0; a < 8; ++a) y[a] = r[0];
        Transpose8x8(y);
        if (!exactSamples) {
            Network(k, y, r);
        } else if (WithinLimit(y)) {
            NetworkSaturatingLast(k, y, r);
        } else {
            ExactRowsInto(o, k, coef, table, r);
        }
    } else {
        __m128i y[8];
        if (!exactSamples) {
            Network(k, r, y);  // pass 1: lane b, output k in register k
            Transpose8x8(y);
            Network(k, y, r);  // pass 2: register m is spatial row m
        } else {
            const bool first = WithinLimit(r);
            Network(k, r, y);
            Transpose8x8(y);
            if (first && WithinLimit(y))
                NetworkSaturatingLast(k, y, r);
            else
                ExactRowsInto(o, k, coef, table, r);
        }
    }
#pragma GCC unroll 8
    for (int m = 0; m < 8; ++m) store(m, output(m, r[m]));
}

// The blocks of one call under options O, out of line: the block loop keeps
// its registers to itself.
template <class O>
[[gnu::noinline]] void TransformBlocks(const O& o, const CInverseDCT& dct, const i16* in, u16* out, u16 blockCount,
                     const u8* componentIds, const idct_detail::DirectTarget& target) {
    const Constants k;
    for (u32 i = 0; i < blockCount; ++i) {
        const u8 skipCode = componentIds != nullptr ? componentIds[i % o.period] : 1;
        if (skipCode == 0) continue;
        const u8 code = componentIds != nullptr ? componentIds[i % 8] : 1;
        const u16* table = dct.quantTable[code == 1 ? 0 : 1];
        TransformBlock(o, k, in + 64 * static_cast<std::size_t>(i), table,
                       out + 64 * static_cast<std::size_t>(i), target, i % 8);
    }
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

    const CallOptions options{dequantize == 1, reorderInput == 1, transposeInput == 1,
                              clampCoefficients == 1, mismatchControl == 1, direct,
                              unclampedOutput, unclampedOutput == 1 ? 3 : 4,
                              blocksPerMcu >= 1 ? static_cast<u32>(blocksPerMcu) : 8u};
    // The engine's layout: blocks of four with codes that pick a table each.
    const bool engineLayout = options.dequantize && !options.reorder && !options.transpose &&
                              options.clamp && !options.mismatch && !direct && options.output == 0 &&
                              quantTable[0] != nullptr && quantTable[1] != nullptr &&
                              blocksPerMcu == 4;
    if (engineLayout)
        TransformBlocks(EngineOptions{}, *this, in, out, blockCount, componentIds, target);
    else
        TransformBlocks(options, *this, in, out, blockCount, componentIds, target);
    return kLibOk;
}
