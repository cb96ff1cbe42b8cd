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
            out->times32[p] = static_cast<u16>(q * 32);
            out->tieBit[p] = static_cast<u16>((q & 1) == 0 ? 1 : 0);
        }
    }
    return true;
}

namespace {

inline __m128i LoadA(const void* p) { return _mm_load_si128(static_cast<const __m128i*>(p)); }

// Quantisation -----------------------------------------------------------------

// Eight coefficients of |c| <= 1024 by the reciprocals of table row j.
inline __m128i QuantiseRow(__m128i c, const QuantReciprocals& q, int j) {
    const __m128i sign = _mm_srai_epi16(c, 15);
    const __m128i a = _mm_sub_epi16(_mm_xor_si128(c, sign), sign);
    const __m128i x = _mm_add_epi16(_mm_slli_epi16(a, 5), LoadA(q.half + 8 * j));
    const __m128i y = _mm_mulhi_epu16(x, LoadA(q.multiplier + 8 * j));
    __m128i r = q.rowShift[j] != 0 ? _mm_srl_epi16(y, _mm_cvtsi32_si128(static_cast<int>(q.rowShift[j])))
                                   : _mm_mulhi_epu16(y, LoadA(q.scale + 8 * j));
    const __m128i tie = _mm_cmpeq_epi16(_mm_mullo_epi16(r, LoadA(q.times32 + 8 * j)), x);
    r = _mm_sub_epi16(r, _mm_and_si128(tie, _mm_and_si128(r, LoadA(q.tieBit + 8 * j))));
    return _mm_sub_epi16(_mm_xor_si128(r, sign), sign);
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

// Layout bits 8j .. 8j + 15 (set where not zero) of the vectors j, j + 1.
inline u32 NonZeroPair(__m128i a, __m128i b) {
    const __m128i zero = _mm_setzero_si128();
    return ~static_cast<u32>(_mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero)))) &
           0xFFFFu;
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

// floor((q - p) / 2) of 16-bit lanes, exact at full width.
inline __m128i HalfDifference(__m128i q, __m128i p) {
    const __m128i borrow = _mm_and_si128(_mm_andnot_si128(q, p), Set16(1));
    return _mm_sub_epi16(_mm_sub_epi16(_mm_srai_epi16(q, 1), _mm_srai_epi16(p, 1)), borrow);
}

// The first pass of eight rows: x[i] holds sample i of every row; the
// results go to X in the column order of the layout's halves (X[j]: value
// u of every row, u = 0, 4, 1, 2, 3, 5, 6, 7 for j = 0..7).
inline void FirstPass(const __m128i* x, __m128i* X) {
    const __m128i a0 = _mm_slli_epi16(_mm_add_epi16(x[0], x[7]), 5);
    const __m128i a1 = _mm_slli_epi16(_mm_add_epi16(x[1], x[6]), 5);
    const __m128i a2 = _mm_slli_epi16(_mm_add_epi16(x[2], x[5]), 5);
    const __m128i a3 = _mm_slli_epi16(_mm_add_epi16(x[3], x[4]), 5);
    const __m128i e0 = _mm_add_epi16(a0, a3), e1 = _mm_add_epi16(a1, a2);
    X[0] = _mm_add_epi16(e0, e1);  // column 0
    X[1] = _mm_sub_epi16(e0, e1);  // column 4
    const __m128i g0 = MulRound15(_mm_sub_epi16(a0, a3), Set16(17734));
    const __m128i g1 = Mul21407Round14(_mm_sub_epi16(a1, a2));
    const __m128i h = MulRound15(_mm_sub_epi16(g0, g1), Set16(23170));
    X[3] = _mm_add_epi16(_mm_add_epi16(g0, g1), h);  // column 2
    X[6] = h;                                        // column 6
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
    X[2] = _mm_add_epi16(_mm_add_epi16(q, p), t);  // column 1
    X[4] = _mm_add_epi16(t, r);                    // column 3
    X[5] = _mm_add_epi16(r, z);                    // column 5
    X[7] = z;                                      // column 7
}

// Second pass -----------------------------------------------------------------

// F = (G S + R(v)) >> 20 of the rows other than 0 and 4: lanes 0..3 (H 0,
// columns 0, 4, 1, 2) by their scales 11585, 11585, 16384, 16384; lanes
// 4..7 (H 1, columns 3, 5, 6, 7) all by 16384, that is (G + 32) >> 6 for
// even v (R 2^19) and (G + 31) >> 6 for odd v (R 2^19 - 1).
template <int H, bool Odd>
inline __m128i ScaleInner(__m128i G) {
    if constexpr (H == 0) {
        const __m128i s = _mm_setr_epi32(11585, 11585, 16384, 16384);
        return Round(MulLo32ByU16(G, s), Odd ? 0x7FFFF : 0x80000, 20);
    } else {
        return Round(G, Odd ? 31 : 32, 6);
    }
}

// The second pass and output scaling of the four columns of half H from the
// rows T (16-bit, layout lanes) and their rounded pairwise half sums a0..a3,
// quantised by the table rows 4H .. 4H + 3 into out (vectors 4H .. 4H + 3 of
// the layout); the result: the non-zero bits of those 32 positions.
template <int H>
inline u32 SecondPassQuantised(const __m128i* T, const __m128i* a, const QuantReciprocals& tables, i16* out) {
    auto put = [&](int i, __m128i first, __m128i second) {
        const __m128i v = QuantiseRow(_mm_packs_epi32(first, second), tables, 4 * H + i);
        _mm_store_si128(reinterpret_cast<__m128i*>(out + 8 * (4 * H + i)), v);
        return v;
    };
    const __m128i p03 = Pairs<H>(a[0], a[3]), p12 = Pairs<H>(a[1], a[2]);
    // Rows 0 and 4: scales 8191 for columns 0 and 4, 11585 for the others.
    const __m128i sEdge = H == 0 ? _mm_setr_epi32(8191 * 65537, 8191 * 65537, 11585 * 65537, 11585 * 65537)
                                 : Set32(11585 * 65537);
    const __m128i e03 = _mm_madd_epi16(p03, sEdge), e12 = _mm_madd_epi16(p12, sEdge);
    const __m128i v04 = put(0, Round(_mm_add_epi32(e03, e12), 0x80000, 20), Round(_mm_sub_epi32(e03, e12), 0x80000, 20));
    const __m128i c0 = Round(MulDiff(p03, 8867), 8192, 14);
    const __m128i c1 = Round(MulDiff(p12, 21407), 8192, 14);
    const __m128i c2 = Round(MulC(_mm_sub_epi32(c0, c1), 11585), 8192, 14);
    const __m128i v26 = put(1, ScaleInner<H, false>(_mm_add_epi32(_mm_add_epi32(c0, c1), c2)),
                            ScaleInner<H, false>(c2));
    const u32 low = NonZeroPair(v04, v26);
    const __m128i d0 = Round(MulDiff(Pairs<H>(T[0], T[7]), 8352), 16384, 15);
    const __m128i d1 = Round(MulDiff(Pairs<H>(T[1], T[6]), 9852), 16384, 15);
    const __m128i d2 = Round(MulDiff(Pairs<H>(T[2], T[5]), 14745), 16384, 15);
    const __m128i d3 = Round(MulDiff(Pairs<H>(T[3], T[4]), 20995), 8192, 14);
    const __m128i q = _mm_add_epi32(d0, d3), p = _mm_add_epi32(d1, d2);
    const __m128i r = Round(MulC(_mm_sub_epi32(q, p), 11585), 8192, 14);
    const __m128i u = Round(MulC(_mm_sub_epi32(d0, d3), 8867), 8192, 14);
    const __m128i w = Round(MulC(_mm_sub_epi32(d1, d2), 21407), 8192, 14);
    const __m128i z = Round(MulC(_mm_sub_epi32(u, w), 11585), 8192, 14);
    const __m128i t = _mm_add_epi32(_mm_add_epi32(u, w), z);
    const __m128i v13 = put(2, ScaleInner<H, true>(_mm_add_epi32(_mm_add_epi32(q, p), t)),
                            ScaleInner<H, true>(_mm_add_epi32(t, r)));
    const __m128i v57 = put(3, ScaleInner<H, true>(_mm_add_epi32(r, z)), ScaleInner<H, true>(z));
    return low | (NonZeroPair(v13, v57) << 16);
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

// The class's own transform for samples beyond -128..127 (its products
// saturate there), moved into the layout.
void LayoutRowsByClassKernel(const i16* in, __m128i* F) {
    __m128i N[8];
    fdct_detail::LeeBlockRows(in, N);
    alignas(16) i16 natural[64], layout[64];
    for (int v = 0; v < 8; ++v) _mm_store_si128(reinterpret_cast<__m128i*>(natural + 8 * v), N[v]);
    for (int i = 0; i < 64; ++i) layout[kLayout.ofNatural[i]] = natural[i];
    for (int v = 0; v < 8; ++v) F[v] = LoadA(layout + 8 * v);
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

u64 LeeQuantised(const i16* in, i16* out, const QuantReciprocals& q) {
    __m128i x[8];
#pragma GCC unroll 8
    for (int y = 0; y < 8; ++y) x[y] = LoadA(in + 8 * y);
    if (!SamplesInRange(x)) {
        // The class's kernel (its products saturate here) and division.
        __m128i F[8];
        LayoutRowsByClassKernel(in, F);
        {
            NearestRounding rounding;
            fdct_detail::DivideRounded(F, q.divisor);
        }
        u64 layout = 0;
        for (int j = 0; j < 8; j += 2) {
            _mm_store_si128(reinterpret_cast<__m128i*>(out + 8 * j), F[j]);
            _mm_store_si128(reinterpret_cast<__m128i*>(out + 8 * j + 8), F[j + 1]);
            layout |= static_cast<u64>(NonZeroPair(F[j], F[j + 1])) << (8 * j);
        }
        return ZigzagOfLayout(layout);
    }
    // Samples in -128..127: every coefficient lies within -1024..1024.
    Transpose8x8(x);  // x[i]: sample i of rows 0..7
    __m128i T[8];
    FirstPass(x, T);
    Transpose8x8(T);  // T[y]: first-pass values of row y, layout lanes
    __m128i a[4];
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) a[i] = HalfSumRounded(T[i], T[7 - i]);
    const u64 low = SecondPassQuantised<0>(T, a, q, out);
    const u64 high = SecondPassQuantised<1>(T, a, q, out);
    return ZigzagOfLayout(low | (high << 32));
}

}  // namespace fdct_fast
