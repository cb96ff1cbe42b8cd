// SSE2 helpers of the 8x8 transforms. Every load and store is unaligned-safe.
#pragma once

#include <emmintrin.h>

#include "platform/types.h"

namespace dct_sse2 {

inline __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void Store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

inline __m128i Set16(i32 v) { return _mm_set1_epi16(static_cast<short>(v)); }
inline __m128i Set32(i32 v) { return _mm_set1_epi32(v); }
// A pair (c, r) for the multiply-add of (x, 1): x c + r in each 32-bit lane.
inline __m128i Pair(i32 c, i32 r) {
    return _mm_set1_epi32(static_cast<int>((static_cast<u32>(c) & 0xFFFFu) |
                                           (static_cast<u32>(r) << 16)));
}

// Transposes an 8x8 matrix of 16-bit values held as eight rows.
inline void Transpose8x8(__m128i r[8]) {
    const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
    const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
    const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
    const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    r[0] = _mm_unpacklo_epi64(b0, b4);
    r[1] = _mm_unpackhi_epi64(b0, b4);
    r[2] = _mm_unpacklo_epi64(b1, b5);
    r[3] = _mm_unpackhi_epi64(b1, b5);
    r[4] = _mm_unpacklo_epi64(b2, b6);
    r[5] = _mm_unpackhi_epi64(b2, b6);
    r[6] = _mm_unpacklo_epi64(b3, b7);
    r[7] = _mm_unpackhi_epi64(b3, b7);
}

// Transposes a 4x4 matrix of 32-bit values.
inline void Transpose4x4(__m128i& a, __m128i& b, __m128i& c, __m128i& d) {
    const __m128i t0 = _mm_unpacklo_epi32(a, b), t1 = _mm_unpackhi_epi32(a, b);
    const __m128i t2 = _mm_unpacklo_epi32(c, d), t3 = _mm_unpackhi_epi32(c, d);
    a = _mm_unpacklo_epi64(t0, t2);
    b = _mm_unpackhi_epi64(t0, t2);
    c = _mm_unpacklo_epi64(t1, t3);
    d = _mm_unpackhi_epi64(t1, t3);
}

// x c + r, shifted right arithmetically by s, saturated to 16 bits, in each
// of eight lanes; `cr` comes from Pair(c, r).
inline __m128i MulAdd16(__m128i x, __m128i cr, int s) {
    const __m128i one = _mm_set1_epi16(1);
    const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi16(x, one), cr);
    const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi16(x, one), cr);
    return _mm_packs_epi32(_mm_srai_epi32(lo, s), _mm_srai_epi32(hi, s));
}

// (x c + 2^14) >> 15 in each of eight lanes for 0 <= c < 2^15, the form of
// MulAdd16(x, Pair(c, 16384), 15), which never saturates there: twice the
// high half of the product plus the rounded top bits of its low half.
inline __m128i MulRound15(__m128i x, __m128i c) {
    const __m128i hi = _mm_mulhi_epi16(x, c), lo = _mm_mullo_epi16(x, c);
    const __m128i carry = _mm_avg_epu16(_mm_srli_epi16(lo, 14), _mm_setzero_si128());
    return _mm_add_epi16(_mm_add_epi16(hi, hi), carry);
}

// Sign-extends the low or high four 16-bit lanes to 32 bits.
inline __m128i Widen16Lo(__m128i x) { return _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16); }
inline __m128i Widen16Hi(__m128i x) { return _mm_srai_epi32(_mm_unpackhi_epi16(x, x), 16); }

// Low 32 bits of the lane products (the instruction set has no 32-bit lane
// multiplication).
inline __m128i MulLo32(__m128i a, __m128i b) {
    const __m128i even = _mm_mul_epu32(a, b);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// Low 32 bits of the lane products a c, for factors c in 0 .. 65535 (one
// per 32-bit lane): the product of the low half, whose high 16 bits come
// from the unsigned high multiply, plus the low 16 bits of the high half's
// product moved up.
inline __m128i MulLo32ByU16(__m128i a, __m128i c) {
    const __m128i c16 = _mm_or_si128(c, _mm_slli_epi32(c, 16));
    const __m128i lo = _mm_mullo_epi16(a, c16);
    const __m128i carry = _mm_slli_epi32(_mm_mulhi_epu16(a, c16), 16);
    return _mm_add_epi32(lo, carry);
}

// Helpers of the forward transforms' column passes.
// a c for a 32-bit lane value a and 0 <= c < 65536.
inline __m128i MulC(__m128i a, i32 c) { return MulLo32ByU16(a, Set32(c)); }
// (a + r) >> s in each 32-bit lane.
inline __m128i Round(__m128i a, i32 r, int s) { return _mm_srai_epi32(_mm_add_epi32(a, Set32(r)), s); }

// (x + y + 1) >> 1 of 16-bit lanes, exact: the unsigned average of the
// values moved into the unsigned range, moved back.
inline __m128i HalfSumRounded(__m128i x, __m128i y) {
    const __m128i bias = Set16(-32768);
    return _mm_xor_si128(_mm_avg_epu16(_mm_xor_si128(x, bias), _mm_xor_si128(y, bias)), bias);
}

// The low (lanes 0..3) or high (lanes 4..7) half of the pairs (a, b).
template <int H>
inline __m128i Pairs(__m128i a, __m128i b) {
    return H == 0 ? _mm_unpacklo_epi16(a, b) : _mm_unpackhi_epi16(a, b);
}

// c (a - b) for the pairs (a, b): the multiply-add with (c, -c).
inline __m128i MulDiff(__m128i pairs, i32 c) { return _mm_madd_epi16(pairs, Pair(c, -c)); }

// (a c + r) >> s in each 32-bit lane, with the product as wide as it
// needs to be (no wrap where the result fits in 32 bits), for factors c in
// 0 .. 32767 (one per 32-bit lane, high half 0), 0 <= r < 65536 and
// 0 <= s <= 16: a = h 2^16 + l with l the unsigned low half, so that
// (a c + r) >> s = ((l c + r) >> s) + (h c << (16 - s)); l c + r stays
// below 2^31 and h c is one multiply-add of the signed high half.
inline __m128i MulShift32(__m128i a, __m128i c, __m128i r, int s) {
    const __m128i low = _mm_add_epi32(_mm_mullo_epi16(a, c), _mm_slli_epi32(_mm_mulhi_epu16(a, c), 16));
    const __m128i high = _mm_madd_epi16(_mm_srai_epi32(a, 16), c);
    return _mm_add_epi32(_mm_sra_epi32(_mm_add_epi32(low, r), _mm_cvtsi32_si128(s)),
                         _mm_sll_epi32(high, _mm_cvtsi32_si128(16 - s)));
}

// Each 32-bit lane reduced to its low 16 bits, sign-extended again.
inline __m128i Trunc16In32(__m128i x) { return _mm_srai_epi32(_mm_slli_epi32(x, 16), 16); }
// Two vectors of 32-bit lanes to eight 16-bit lanes, keeping the low 16 bits.
inline __m128i PackTrunc(__m128i lo, __m128i hi) {
    return _mm_packs_epi32(Trunc16In32(lo), Trunc16In32(hi));
}

// Lanes of a where mask is set, of b elsewhere.
inline __m128i Select(__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// Round-to-nearest for the duration of a call, whatever the caller had set.
class NearestRounding {
public:
    NearestRounding() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ & ~0x6000u); }
    ~NearestRounding() { _mm_setcsr(saved_); }
    NearestRounding(const NearestRounding&) = delete;
    NearestRounding& operator=(const NearestRounding&) = delete;

private:
    unsigned saved_;
};

}  // namespace dct_sse2
