// The encoder's own forward transform kernel, SSE2 (see the header).
#include "transform/dct/fdct_8bit_fast.h"

#include <emmintrin.h>

#include "transform/dct/fdct_rotation.h"
#include "transform/dct/sse2_util.h"

using namespace dct_sse2;

namespace fdct_fast {

bool MakeQuantReciprocals(const float* zigzagQuantisers, QuantReciprocals* out) {
    u32 quantiser[64], least[64];  // by layout position
    for (int k = 0; k < 64; ++k) {
        const float f = zigzagQuantisers[k];
        if (!(f >= 1.0f && f <= 255.0f) || f != static_cast<float>(static_cast<int>(f))) return false;
        const u32 q = static_cast<u32>(f);
        u32 n = 12;
        while ((1u << n) < 1151u * q) ++n;
        const int p = kLayout.ofZigzag[k];
        quantiser[p] = q;
        least[p] = n;
        out->divisor[p] = f;
    }
    for (int j = 0; j < 8; ++j) {
        u32 shared = 12;
        for (int i = 0; i < 8; ++i) shared = least[8 * j + i] > shared ? least[8 * j + i] : shared;
        bool fits = true;
        for (int i = 0; i < 8; ++i) fits = fits && ((1u << shared) + quantiser[8 * j + i] - 1) / quantiser[8 * j + i] <= 65535u;
        out->rowShift[j] = fits ? shared - 11 : 0;
        for (int i = 0; i < 8; ++i) {
            const int p = 8 * j + i;
            const u32 q = quantiser[p], n = fits ? shared : least[p];
            out->multiplier[p] = static_cast<u16>(((1u << n) + q - 1) / q);
            out->scale[p] = static_cast<u16>(1u << (27 - n));
            out->half[p] = static_cast<u16>((q / 2) * 32);
            out->tieCheck[p] = static_cast<u16>((q & 1) == 0 ? q * 32 : 1);
        }
    }
    return true;
}

namespace {

inline __m128i LoadA(const void* p) { return _mm_load_si128(static_cast<const __m128i*>(p)); }

// Quantisation -----------------------------------------------------------------

// Eight coefficients of |c| <= 1024 by the reciprocals of table row j (the
// second multiply is the shift of a row that shares one n too).
inline __m128i QuantiseRow(__m128i c, const QuantReciprocals& q, int j) {
    const __m128i sign = _mm_srai_epi16(c, 15);
    const __m128i a = _mm_sub_epi16(_mm_xor_si128(c, sign), sign);
    const __m128i x = _mm_add_epi16(_mm_slli_epi16(a, 5), LoadA(q.half + 8 * j));
    const __m128i r = _mm_mulhi_epu16(_mm_mulhi_epu16(x, LoadA(q.multiplier + 8 * j)), LoadA(q.scale + 8 * j));
    // A tie (only where q is even) with r odd goes down to the even r.
    const __m128i tie = _mm_cmpeq_epi16(_mm_mullo_epi16(r, LoadA(q.tieCheck + 8 * j)), x);
    const __m128i even = _mm_andnot_si128(_mm_and_si128(tie, Set16(1)), r);
    return _mm_sub_epi16(_mm_xor_si128(even, sign), sign);
}

// Non-zero where a lane of c lies beyond -1024..1024.
inline __m128i Beyond1024(__m128i c) {
    const __m128i sign = _mm_srai_epi16(c, 15);
    const __m128i a = _mm_sub_epi16(_mm_xor_si128(c, sign), sign);  // -32768 stays 0x8000
    return _mm_subs_epu16(a, Set16(1024));
}

// Bit k set where zigzag position k is not zero, from the rows in layout.
struct ZigzagBits {
    u64 ofByte[8][256] = {};  // byte b of the layout mask (positions 8b .. 8b + 7)
    constexpr ZigzagBits() {
        for (int b = 0; b < 8; ++b)
            for (int m = 0; m < 256; ++m)
                for (int i = 0; i < 8; ++i)
                    if ((m >> i) & 1) ofByte[b][m] |= u64{1} << kNaturalToZigzag[kLayout.naturalOf[8 * b + i]];
    }
};
constexpr ZigzagBits kZigzagBits{};

// Layout bits 8j .. 8j + 15 of the vectors j, j + 1, set where zero (the
// packing saturates, so a lane packs to zero only where it is zero).
inline u32 ZeroPair(__m128i a, __m128i b) {
    return static_cast<u32>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_packs_epi16(a, b), _mm_setzero_si128())));
}

inline u64 ZigzagOfLayout(u64 layout) {
    u64 bits = 0;
#pragma GCC unroll 8
    for (int b = 0; b < 8; ++b) bits |= kZigzagBits.ofByte[b][(layout >> (8 * b)) & 0xFF];
    return bits;
}

// First pass ----------------------------------------------------------------------
// The product steps M(a, c, r, s) of the first pass in forms exact wherever
// the product stays in the 16-bit range, as it does for samples in -128..127.

// (x c + 2^13) >> 14 for 0 <= c < 2^15: four times the high half of the
// product plus the rounded top bits of its low half.
inline __m128i MulRound14(__m128i x, __m128i c) {
    const __m128i hi = _mm_mulhi_epi16(x, c), lo = _mm_mullo_epi16(x, c);
    const __m128i carry = _mm_avg_epu16(_mm_srli_epi16(lo, 13), _mm_setzero_si128());
    return _mm_add_epi16(_mm_slli_epi16(hi, 2), carry);
}

// (x 21407 + 2^13) >> 14 for |x| < 2^14: x + round(x 5023 / 2^14), the
// quotient by 2^13 taken from the high half of 2x times 20092 (= 8 x 5023).
inline __m128i Mul21407Round14(__m128i x) {
    const __m128i q = _mm_mulhi_epi16(_mm_slli_epi16(x, 1), Set16(20092));
    return _mm_add_epi16(x, _mm_srai_epi16(_mm_add_epi16(q, Set16(1)), 1));
}

// (d c + 512) >> 10 for |d| < 256: round(high half of (d << 7) c, halved).
inline __m128i MulRound10(__m128i d, i32 c) {
    const __m128i q = _mm_mulhi_epi16(_mm_slli_epi16(d, 7), Set16(c));
    return _mm_srai_epi16(_mm_add_epi16(q, Set16(1)), 1);
}

// (d 20995 + 128) >> 8 for |d| < 256: 82 d + ((3 d + 128) >> 8), since
// 20995 = 82 x 256 + 3.
inline __m128i Mul20995Round8(__m128i d) {
    const __m128i small = _mm_srai_epi16(_mm_add_epi16(_mm_mullo_epi16(d, Set16(3)), Set16(128)), 8);
    return _mm_add_epi16(_mm_mullo_epi16(d, Set16(82)), small);
}

// floor((q - p) / 2) of 16-bit lanes, exact at full width: q - p = q + ~p
// + 1, so the quotient is the rounded-up average of q and ~p, taken as the
// unsigned average of the values moved into the unsigned range.
inline __m128i HalfDifference(__m128i q, __m128i p) {
    const __m128i bias = Set16(-32768);
    return _mm_xor_si128(_mm_avg_epu16(_mm_xor_si128(q, bias), _mm_xor_si128(p, Set16(0x7FFF))), bias);
}

// The first pass of eight rows: x[i] holds sample i of every row; X[u]
// receives value u of every row.
[[gnu::always_inline]] inline void FirstPass(const __m128i* x, __m128i* X) {
    const __m128i a0 = _mm_slli_epi16(_mm_add_epi16(x[0], x[7]), 5);
    const __m128i a1 = _mm_slli_epi16(_mm_add_epi16(x[1], x[6]), 5);
    const __m128i a2 = _mm_slli_epi16(_mm_add_epi16(x[2], x[5]), 5);
    const __m128i a3 = _mm_slli_epi16(_mm_add_epi16(x[3], x[4]), 5);
    const __m128i e0 = _mm_add_epi16(a0, a3), e1 = _mm_add_epi16(a1, a2);
    X[0] = _mm_add_epi16(e0, e1);
    X[4] = _mm_sub_epi16(e0, e1);
    // (v 17734 + 2^14) >> 15 for v = a0 - a3, a multiple of 32: v / 2 plus
    // the rounded product by 1350 (17734 = 2^14 + 1350).
    const __m128i v03 = _mm_sub_epi16(a0, a3);
    const __m128i g0 = _mm_add_epi16(_mm_srai_epi16(v03, 1),
                                     _mm_srai_epi16(_mm_add_epi16(_mm_mulhi_epi16(v03, Set16(4 * 1350)), Set16(1)), 1));
    const __m128i g1 = Mul21407Round14(_mm_sub_epi16(a1, a2));
    const __m128i h = MulRound15(_mm_sub_epi16(g0, g1), Set16(23170));
    X[2] = _mm_add_epi16(_mm_add_epi16(g0, g1), h);
    X[6] = h;
    const __m128i d0 = MulRound10(_mm_sub_epi16(x[0], x[7]), 16705);
    const __m128i d1 = MulRound10(_mm_sub_epi16(x[1], x[6]), 19705);
    const __m128i d2 = MulRound10(_mm_sub_epi16(x[2], x[5]), 29490);
    const __m128i d3 = Mul20995Round8(_mm_sub_epi16(x[3], x[4]));
    const __m128i p = _mm_add_epi16(d1, d2), q = _mm_add_epi16(d0, d3);
    const __m128i r = MulRound14(HalfDifference(q, p), Set16(23170));
    const __m128i u = MulRound15(_mm_sub_epi16(d0, d3), Set16(17734));
    const __m128i w = Mul21407Round14(_mm_sub_epi16(d1, d2));
    const __m128i z = MulRound15(_mm_sub_epi16(u, w), Set16(23170));
    const __m128i t = _mm_add_epi16(_mm_add_epi16(u, w), z);
    X[1] = _mm_add_epi16(_mm_add_epi16(q, p), t);
    X[3] = _mm_add_epi16(t, r);
    X[5] = _mm_add_epi16(r, z);
    X[7] = z;
}

// Second pass -----------------------------------------------------------------
// In 16-bit lanes, one lane per column, for blocks whose first-pass
// differences t_i - t_(7-i) and halved-sum differences a0 - a3, a1 - a2 all
// lie within -kSmall..kSmall: every value of the column pass then fits 16
// bits (the largest, G1, stays below 5.4 kSmall + 8) and each product step
// has an exact 16-bit form. Other blocks take the class's 32-bit pass (its
// first-pass values are these for samples in -128..127).
constexpr i32 kSmall = 6000;

// ((x k + 2^(s-1)) >> s) where the high half of (x << m) times c equals
// floor(x k / 2^(s-1)): the rounded half of that quotient.
template <int M>
inline __m128i RoundedHalf(__m128i x, i32 c) {
    const __m128i q = _mm_mulhi_epi16(_mm_slli_epi16(x, M), Set16(c));
    return _mm_srai_epi16(_mm_add_epi16(q, Set16(1)), 1);
}

// (x k + 2^13) >> 14 for k = 2^14 + c: x + the rounded product by c, for
// |x| < 2^14 and |4 c| < 2^15 (c4 = 4 c).
inline __m128i PlusRound14(__m128i x, i32 c4) { return _mm_add_epi16(x, RoundedHalf<1>(x, c4)); }

// F = (G S + R) >> 20 for 16-bit G, S 11585 in the lanes of columns 0 and
// 4 and 16384 in the others: (high half of G S + 8) >> 4 in every lane for
// R = 2^19; for R = 2^19 - 1 the 16384 lanes take G - 1 (the 11585 lanes
// give the same either way).
template <bool Odd>
inline __m128i ScaleRow(__m128i G) {
    const __m128i s = _mm_setr_epi16(11585, 16384, 16384, 16384, 11585, 16384, 16384, 16384);
    if constexpr (Odd) G = _mm_sub_epi16(G, _mm_setr_epi16(0, 1, 1, 1, 0, 1, 1, 1));
    return _mm_srai_epi16(_mm_add_epi16(_mm_mulhi_epi16(G, s), Set16(8)), 4);
}

// Rows 0 and 4: ((a0 + a3 +- (a1 + a2)) S + 2^19) >> 20 with S 8191 in the
// lanes of columns 0 and 4 and 11585 elsewhere, as multiply-adds of the
// pairs (exact for any 16-bit a).
inline void EdgeRows(__m128i a0, __m128i a1, __m128i a2, __m128i a3, __m128i* F0, __m128i* F4) {
    const __m128i s = _mm_setr_epi32(8191 * 65537, 11585 * 65537, 11585 * 65537, 11585 * 65537);
    const __m128i e03lo = _mm_madd_epi16(_mm_unpacklo_epi16(a0, a3), s);
    const __m128i e03hi = _mm_madd_epi16(_mm_unpackhi_epi16(a0, a3), s);
    const __m128i e12lo = _mm_madd_epi16(_mm_unpacklo_epi16(a1, a2), s);
    const __m128i e12hi = _mm_madd_epi16(_mm_unpackhi_epi16(a1, a2), s);
    const __m128i r = Set32(0x80000);
    const __m128i blo = _mm_add_epi32(e03lo, r), bhi = _mm_add_epi32(e03hi, r);
    *F0 = _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(blo, e12lo), 20), _mm_srai_epi32(_mm_add_epi32(bhi, e12hi), 20));
    *F4 = _mm_packs_epi32(_mm_srai_epi32(_mm_sub_epi32(blo, e12lo), 20), _mm_srai_epi32(_mm_sub_epi32(bhi, e12hi), 20));
}

// The second pass and output scaling of the first-pass rows T (T[y]: row y,
// lane u: column u) into the coefficient rows F (natural order); false,
// with F not written, when the block is not small in the sense above.
[[gnu::always_inline]] inline bool SecondPassSmall(const __m128i* T, __m128i* F) {
    const __m128i D0 = _mm_subs_epi16(T[0], T[7]), D1 = _mm_subs_epi16(T[1], T[6]);
    const __m128i D2 = _mm_subs_epi16(T[2], T[5]), D3 = _mm_subs_epi16(T[3], T[4]);
    const __m128i a0 = HalfSumRounded(T[0], T[7]), a1 = HalfSumRounded(T[1], T[6]);
    const __m128i a2 = HalfSumRounded(T[2], T[5]), a3 = HalfSumRounded(T[3], T[4]);
    const __m128i E03 = _mm_subs_epi16(a0, a3), E12 = _mm_subs_epi16(a1, a2);
    const __m128i hi = _mm_max_epi16(_mm_max_epi16(_mm_max_epi16(D0, D1), _mm_max_epi16(D2, D3)), _mm_max_epi16(E03, E12));
    const __m128i lo = _mm_min_epi16(_mm_min_epi16(_mm_min_epi16(D0, D1), _mm_min_epi16(D2, D3)), _mm_min_epi16(E03, E12));
    const __m128i beyond = _mm_or_si128(_mm_cmpgt_epi16(hi, Set16(kSmall)), _mm_cmplt_epi16(lo, Set16(-kSmall)));
    if (_mm_movemask_epi8(beyond) != 0) return false;
    EdgeRows(a0, a1, a2, a3, &F[0], &F[4]);
    // Even rows: c0 = R14(8867 E03) (|4 E03| < 2^15), c1 = R14(21407 E12),
    // c2 = R14(11585 (c0 - c1)) with 11585 = 2^14 - 4799.
    const __m128i c0 = RoundedHalf<2>(E03, 17734);
    const __m128i c1 = PlusRound14(E12, 4 * 5023);
    const __m128i c2 = PlusRound14(_mm_sub_epi16(c0, c1), -4 * 4799);
    F[2] = ScaleRow<false>(_mm_add_epi16(_mm_add_epi16(c0, c1), c2));
    F[6] = ScaleRow<false>(c2);
    // Odd rows: d0..d2 = R15(k D) as rounded halves of the products by 2k,
    // d3 = R14(20995 D3) with 20995 = 2^14 + 4611, 8867 = 2^14 - 7517.
    const __m128i d0 = RoundedHalf<1>(D0, 2 * 8352);
    const __m128i d1 = RoundedHalf<1>(D1, 2 * 9852);
    const __m128i d2 = RoundedHalf<1>(D2, 2 * 14745);
    const __m128i d3 = PlusRound14(D3, 4 * 4611);
    const __m128i q = _mm_add_epi16(d0, d3), p = _mm_add_epi16(d1, d2);
    const __m128i r = PlusRound14(_mm_sub_epi16(q, p), -4 * 4799);
    const __m128i u = PlusRound14(_mm_sub_epi16(d0, d3), -4 * 7517);
    const __m128i w = PlusRound14(_mm_sub_epi16(d1, d2), 4 * 5023);
    const __m128i z = PlusRound14(_mm_sub_epi16(u, w), -4 * 4799);
    const __m128i t = _mm_add_epi16(_mm_add_epi16(u, w), z);
    F[1] = ScaleRow<true>(_mm_add_epi16(_mm_add_epi16(q, p), t));
    F[3] = ScaleRow<true>(_mm_add_epi16(t, r));
    F[5] = ScaleRow<true>(_mm_add_epi16(r, z));
    F[7] = ScaleRow<true>(z);
    return true;
}

// True when every sample of the rows lies in -128..127.
inline bool SamplesInRange(const __m128i* r) {
    const __m128i hi = _mm_max_epi16(_mm_max_epi16(_mm_max_epi16(r[0], r[1]), _mm_max_epi16(r[2], r[3])),
                                     _mm_max_epi16(_mm_max_epi16(r[4], r[5]), _mm_max_epi16(r[6], r[7])));
    const __m128i lo = _mm_min_epi16(_mm_min_epi16(_mm_min_epi16(r[0], r[1]), _mm_min_epi16(r[2], r[3])),
                                     _mm_min_epi16(_mm_min_epi16(r[4], r[5]), _mm_min_epi16(r[6], r[7])));
    const __m128i out = _mm_or_si128(_mm_cmpgt_epi16(hi, Set16(127)), _mm_cmplt_epi16(lo, Set16(-128)));
    return _mm_movemask_epi8(out) == 0;
}

// Stores the eight rows and answers their non-zero bits in zigzag order.
inline u64 StoreRows(const __m128i* F, i16* out) {
    u64 zeros = 0;
#pragma GCC unroll 4
    for (int j = 0; j < 8; j += 2) {
        _mm_store_si128(reinterpret_cast<__m128i*>(out + 8 * j), F[j]);
        _mm_store_si128(reinterpret_cast<__m128i*>(out + 8 * j + 8), F[j + 1]);
        zeros |= static_cast<u64>(ZeroPair(F[j], F[j + 1])) << (8 * j);
    }
    return ~ZigzagOfLayout(zeros);  // the zigzag order only moves the bits
}

}  // namespace

void QuantiseLayout(const i16* coefficients, i16* out, const QuantReciprocals& q) {
    __m128i F[8];
    __m128i beyond = _mm_setzero_si128();
    for (int j = 0; j < 8; ++j) {
        F[j] = LoadA(coefficients + 8 * j);
        beyond = _mm_or_si128(beyond, Beyond1024(F[j]));
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(beyond, _mm_setzero_si128())) != 0xFFFF) {
        NearestRounding rounding;
        fdct_detail::DivideRounded(F, q.divisor);
    } else {
        for (int j = 0; j < 8; ++j) F[j] = QuantiseRow(F[j], q, j);
    }
    for (int j = 0; j < 8; ++j) _mm_store_si128(reinterpret_cast<__m128i*>(out + 8 * j), F[j]);
}

namespace {

template <bool Checked>
[[gnu::always_inline]] inline u64 LeeQuantisedBlock(const i16* in, i16* out, const QuantReciprocals& q) {
    __m128i x[8];
#pragma GCC unroll 8
    for (int y = 0; y < 8; ++y) x[y] = LoadA(in + 8 * y);
    __m128i F[8];
    if (Checked && !SamplesInRange(x)) {
        // The class's kernel (its products saturate here) and division.
        fdct_detail::LeeBlockRows(in, F);
        NearestRounding rounding;
        fdct_detail::DivideRounded(F, q.divisor);
        return StoreRows(F, out);
    }
    // Samples in -128..127: every coefficient lies within -1024..1024.
    Transpose8x8(x);  // x[i]: sample i of rows 0..7
    __m128i T[8];
    FirstPass(x, T);
    Transpose8x8(T);  // T[y]: first-pass values of row y
    if (!SecondPassSmall(T, F)) fdct_detail::LeeColumnRows(T, F);  // the first pass is the class's
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) F[j] = QuantiseRow(F[j], q, j);
    return StoreRows(F, out);
}

}  // namespace

u64 LeeQuantised(const i16* in, i16* out, const QuantReciprocals& q) { return LeeQuantisedBlock<true>(in, out, q); }

u64 LeeQuantisedBytes(const i16* in, i16* out, const QuantReciprocals& q) {
    return LeeQuantisedBlock<false>(in, out, q);
}

}  // namespace fdct_fast
