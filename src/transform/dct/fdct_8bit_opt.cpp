// SSE2 forward DCT, 8-bit samples: Lee kernel (with quantisation) and
// rotation kernel.
#include <cstring>

#include "transform/dct/dct_tables.h"
#include "transform/dct/fdct_8bit.h"
#include "transform/dct/fdct_rotation.h"
#include "transform/dct/sse2_util.h"

using namespace dct_sse2;

namespace {

// Lee first pass on eight rows at once: x[i] holds sample i of every row.
void LeeFirstPass(const __m128i* x, __m128i* X) {
    const __m128i a0 = _mm_slli_epi16(_mm_add_epi16(x[0], x[7]), 5);
    const __m128i a1 = _mm_slli_epi16(_mm_add_epi16(x[1], x[6]), 5);
    const __m128i a2 = _mm_slli_epi16(_mm_add_epi16(x[2], x[5]), 5);
    const __m128i a3 = _mm_slli_epi16(_mm_add_epi16(x[3], x[4]), 5);
    const __m128i e0 = _mm_add_epi16(a0, a3), e1 = _mm_add_epi16(a1, a2);
    X[0] = _mm_add_epi16(e0, e1);
    X[4] = _mm_sub_epi16(e0, e1);
    const __m128i g0 = MulAdd16(_mm_sub_epi16(a0, a3), Pair(17734, 16384), 15);
    const __m128i g1 = MulAdd16(_mm_sub_epi16(a1, a2), Pair(21407, 8192), 14);
    const __m128i h = MulAdd16(_mm_sub_epi16(g0, g1), Pair(23170, 16384), 15);
    X[2] = _mm_add_epi16(_mm_add_epi16(g0, g1), h);
    X[6] = h;
    const __m128i d0 = MulAdd16(_mm_sub_epi16(x[0], x[7]), Pair(16705, 512), 10);
    const __m128i d1 = MulAdd16(_mm_sub_epi16(x[1], x[6]), Pair(19705, 512), 10);
    const __m128i d2 = MulAdd16(_mm_sub_epi16(x[2], x[5]), Pair(29490, 512), 10);
    const __m128i d3 = MulAdd16(_mm_sub_epi16(x[3], x[4]), Pair(20995, 128), 8);
    const __m128i p = _mm_add_epi16(d1, d2), q = _mm_add_epi16(d0, d3);
    // q - p at full width, halved, back to 16 bits (it fits after halving).
    const __m128i half = _mm_packs_epi32(
        _mm_srai_epi32(_mm_sub_epi32(Widen16Lo(q), Widen16Lo(p)), 1),
        _mm_srai_epi32(_mm_sub_epi32(Widen16Hi(q), Widen16Hi(p)), 1));
    const __m128i r = MulAdd16(half, Pair(23170, 8192), 14);
    const __m128i u = MulAdd16(_mm_sub_epi16(d0, d3), Pair(17734, 16384), 15);
    const __m128i w = MulAdd16(_mm_sub_epi16(d1, d2), Pair(21407, 8192), 14);
    const __m128i z = MulAdd16(_mm_sub_epi16(u, w), Pair(23170, 16384), 15);
    const __m128i t = _mm_add_epi16(_mm_add_epi16(u, w), z);
    X[1] = _mm_add_epi16(_mm_add_epi16(q, p), t);
    X[3] = _mm_add_epi16(t, r);
    X[5] = _mm_add_epi16(r, z);
    X[7] = z;
}

// Lee second pass and output scaling of four columns (H 0: columns 0..3,
// H 1: 4..7) from the first-pass rows X[0..7] (16-bit): the scaled
// coefficients G[v] of rows v = 0..7 before the final shift, 32-bit. Every
// value is the one of the 32-bit column pass: the pairwise halved sums fit
// 16 bits, and each product of a difference of two 16-bit values is the
// multiply-add of the pair.
template <int H>
void LeeSecondPassScaled(const __m128i* X, __m128i* G) {
    const __m128i a0 = HalfSumRounded(X[0], X[7]), a1 = HalfSumRounded(X[1], X[6]);
    const __m128i a2 = HalfSumRounded(X[2], X[5]), a3 = HalfSumRounded(X[3], X[4]);
    const __m128i p03 = Pairs<H>(a0, a3), p12 = Pairs<H>(a1, a2);
    // Output scale by (u, v): 8191 both edge frequencies (0 or 4), 11585 one
    // of them, 16384 neither; the lanes of columns 0 and 4 are the edge ones.
    const __m128i sEdge = _mm_setr_epi32(8191, 11585, 11585, 11585);
    const __m128i sInner = _mm_setr_epi32(11585, 16384, 16384, 16384);
    // Rows 0 and 4: (a0 + a3 +- (a1 + a2)) s as two multiply-adds.
    const __m128i sEdgePairs = _mm_or_si128(sEdge, _mm_slli_epi32(sEdge, 16));
    const __m128i e03 = _mm_madd_epi16(p03, sEdgePairs), e12 = _mm_madd_epi16(p12, sEdgePairs);
    G[0] = _mm_add_epi32(e03, e12);
    G[4] = _mm_sub_epi32(e03, e12);
    const __m128i c0 = Round(MulDiff(p03, 8867), 8192, 14);
    const __m128i c1 = Round(MulDiff(p12, 21407), 8192, 14);
    const __m128i c2 = Round(MulC(_mm_sub_epi32(c0, c1), 11585), 8192, 14);
    G[2] = MulLo32ByU16(_mm_add_epi32(_mm_add_epi32(c0, c1), c2), sInner);
    G[6] = MulLo32ByU16(c2, sInner);
    const __m128i d0 = Round(MulDiff(Pairs<H>(X[0], X[7]), 8352), 16384, 15);
    const __m128i d1 = Round(MulDiff(Pairs<H>(X[1], X[6]), 9852), 16384, 15);
    const __m128i d2 = Round(MulDiff(Pairs<H>(X[2], X[5]), 14745), 16384, 15);
    const __m128i d3 = Round(MulDiff(Pairs<H>(X[3], X[4]), 20995), 8192, 14);
    const __m128i q = _mm_add_epi32(d0, d3), p = _mm_add_epi32(d1, d2);
    const __m128i r = Round(MulC(_mm_sub_epi32(q, p), 11585), 8192, 14);
    const __m128i u = Round(MulC(_mm_sub_epi32(d0, d3), 8867), 8192, 14);
    const __m128i w = Round(MulC(_mm_sub_epi32(d1, d2), 21407), 8192, 14);
    const __m128i z = Round(MulC(_mm_sub_epi32(u, w), 11585), 8192, 14);
    const __m128i tt = _mm_add_epi32(_mm_add_epi32(u, w), z);
    G[1] = MulLo32ByU16(_mm_add_epi32(_mm_add_epi32(q, p), tt), sInner);
    G[3] = MulLo32ByU16(_mm_add_epi32(tt, r), sInner);
    G[5] = MulLo32ByU16(_mm_add_epi32(r, z), sInner);
    G[7] = MulLo32ByU16(z, sInner);
}

}  // namespace

namespace fdct_detail {

void LeeBlockRows(const i16* in, __m128i* Fv) {
    __m128i x[8], X[8];
    for (int y = 0; y < 8; ++y) x[y] = Load(in + 8 * y);
    Transpose8x8(x);  // x[i]: sample i of rows 0..7
    LeeFirstPass(x, X);
    Transpose8x8(X);  // X[y]: first-pass values of row y
    LeeColumnRows(X, Fv);
}

void LeeColumnRows(const __m128i* X, __m128i* Fv) {
    __m128i gLo[8], gHi[8];
    LeeSecondPassScaled<0>(X, gLo);
    LeeSecondPassScaled<1>(X, gHi);
    for (int v = 0; v < 8; ++v) {
        const __m128i r = Set32((v & 1) != 0 ? 0x7FFFF : 0x80000);
        const __m128i lo = _mm_srai_epi32(_mm_add_epi32(gLo[v], r), 20);
        const __m128i hi = _mm_srai_epi32(_mm_add_epi32(gHi[v], r), 20);
        Fv[v] = _mm_packs_epi32(lo, hi);
    }
}

}  // namespace fdct_detail

namespace {

using fdct_detail::LeeBlockRows;

// Lanes (bit i: lane i) of coefficient row R, the others zero.
template <int R, int Lanes>
inline __m128i Pick(const __m128i* F) {
    constexpr auto m = [](int i) { return static_cast<short>((Lanes >> i) & 1 ? -1 : 0); };
    return _mm_and_si128(F[R], _mm_setr_epi16(m(0), m(1), m(2), m(3), m(4), m(5), m(6), m(7)));
}

// Every lane moved D lanes up (D > 0) or down (D < 0).
template <int D>
inline __m128i Move(__m128i x) {
    if constexpr (D > 0) return _mm_slli_si128(x, 2 * D);
    else return _mm_srli_si128(x, -2 * D);
}

inline __m128i Or(__m128i a) { return a; }
template <class... Rest>
inline __m128i Or(__m128i a, Rest... rest) {
    return _mm_or_si128(a, Or(rest...));
}

// The 64 coefficients of one block in zigzag order, eight per register, from
// the natural-order rows F. Group j takes zigzag positions 8j .. 8j + 7; the
// lanes of the rows that move the same distance into it are joined and
// moved together (from the zigzag table: position 8j + b holds row n / 8,
// lane n % 8 of n = kZigzagToNatural[8j + b], moved b - n % 8 lanes).
inline void ZigzagRows(const __m128i* F, __m128i* Z) {
    Z[0] = Or(Pick<0, 0x03>(F),
               Move<2>(Pick<1, 0x01>(F)),
               Move<3>(Or(Pick<0, 0x0C>(F), Pick<1, 0x02>(F), Pick<2, 0x01>(F))),
               Move<5>(Pick<1, 0x04>(F)));
    Z[1] = Or(Move<-1>(Pick<2, 0x02>(F)),
               Move<1>(Pick<3, 0x01>(F)),
               Move<2>(Or(Pick<0, 0x30>(F), Pick<1, 0x08>(F), Pick<2, 0x04>(F), Pick<3, 0x02>(F), Pick<4, 0x01>(F))));
    Z[2] = Or(Move<-4>(Pick<1, 0x10>(F)),
               Move<-2>(Pick<2, 0x08>(F)),
               Pick<3, 0x04>(F),
               Move<2>(Pick<4, 0x02>(F)),
               Move<4>(Pick<5, 0x01>(F)),
               Move<5>(Or(Pick<4, 0x04>(F), Pick<5, 0x02>(F), Pick<6, 0x01>(F))));
    Z[3] = Or(Move<-3>(Or(Pick<0, 0xC0>(F), Pick<1, 0x20>(F), Pick<2, 0x10>(F), Pick<3, 0x08>(F))),
               Move<-1>(Pick<1, 0x40>(F)),
               Move<1>(Pick<2, 0x20>(F)),
               Move<3>(Pick<3, 0x10>(F)));
    Z[4] = Or(Move<-3>(Pick<4, 0x08>(F)),
               Move<-1>(Pick<5, 0x04>(F)),
               Move<1>(Pick<6, 0x02>(F)),
               Move<3>(Or(Pick<4, 0x10>(F), Pick<5, 0x08>(F), Pick<6, 0x04>(F), Pick<7, 0x03>(F))));
    Z[5] = Or(Move<-5>(Or(Pick<1, 0x80>(F), Pick<2, 0x40>(F), Pick<3, 0x20>(F))),
               Move<-4>(Pick<2, 0x80>(F)),
               Move<-2>(Pick<3, 0x40>(F)),
               Pick<4, 0x20>(F),
               Move<2>(Pick<5, 0x10>(F)),
               Move<4>(Pick<6, 0x08>(F)));
    Z[6] = Or(Move<-2>(Or(Pick<3, 0x80>(F), Pick<4, 0x40>(F), Pick<5, 0x20>(F), Pick<6, 0x10>(F), Pick<7, 0x0C>(F))),
               Move<-1>(Pick<4, 0x80>(F)),
               Move<1>(Pick<5, 0x40>(F)));
    Z[7] = Or(Move<-5>(Pick<6, 0x20>(F)),
               Move<-3>(Or(Pick<5, 0x80>(F), Pick<6, 0x40>(F), Pick<7, 0x30>(F))),
               Move<-2>(Pick<6, 0x80>(F)),
               Pick<7, 0xC0>(F));
}

// Rotation kernel -----------------------------------------------------------

// Two 32-bit lanes' worth of 16-bit values a, b (each in 16-bit range) as the
// pair (a, b) for a multiply-add.
inline __m128i PairLanes(__m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(a, Set32(0xFFFF)), _mm_slli_epi32(b, 16));
}
inline __m128i N(__m128i a) { return Trunc16In32(_mm_srai_epi32(_mm_add_epi32(a, Set32(4096)), 13)); }
// (a K + 2^18) >> 19 for a in 16-bit range, K per lane (below 2^15).
inline __m128i L(__m128i a, __m128i K) {
    return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_and_si128(a, Set32(0xFFFF)), K),
                                        Set32(1 << 18)), 19);
}
inline __m128i R19(__m128i a) { return _mm_srai_epi32(_mm_add_epi32(a, Set32(1 << 18)), 19); }

// First pass on eight rows at once: x[i] holds sample i of every row; the
// results are 32-bit, Ylo for rows 0..3 and Yhi for rows 4..7.
void RotationFirstPass(const __m128i* x, __m128i* Ylo, __m128i* Yhi) {
    const __m128i s0 = _mm_add_epi16(x[0], x[7]), s1 = _mm_add_epi16(x[1], x[6]);
    const __m128i s2 = _mm_add_epi16(x[2], x[5]), s3 = _mm_add_epi16(x[3], x[4]);
    const __m128i E = _mm_sub_epi16(s1, s2), F = _mm_sub_epi16(s0, s3);
    const __m128i D0 = _mm_sub_epi16(x[0], x[7]), D1 = _mm_sub_epi16(x[1], x[6]);
    const __m128i D2 = _mm_sub_epi16(x[2], x[5]), D3 = _mm_sub_epi16(x[3], x[4]);
    for (int half = 0; half < 2; ++half) {
        __m128i* Y = half == 0 ? Ylo : Yhi;
        auto wide = [half](__m128i a) { return half == 0 ? Widen16Lo(a) : Widen16Hi(a); };
        auto pair = [half](__m128i a, __m128i b) {
            return half == 0 ? _mm_unpacklo_epi16(a, b) : _mm_unpackhi_epi16(a, b);
        };
        // Full-width sums S0..S3 (x0 + x7 and so on, 17 bits).
        const __m128i S0 = _mm_add_epi32(wide(x[0]), wide(x[7]));
        const __m128i S1 = _mm_add_epi32(wide(x[1]), wide(x[6]));
        const __m128i S2 = _mm_add_epi32(wide(x[2]), wide(x[5]));
        const __m128i S3 = _mm_add_epi32(wide(x[3]), wide(x[4]));
        const __m128i p03 = _mm_slli_epi32(_mm_add_epi32(S0, S3), 15);
        const __m128i p12 = _mm_slli_epi32(_mm_add_epi32(S1, S2), 15);
        Y[0] = _mm_add_epi32(p03, p12);
        Y[4] = _mm_sub_epi32(p03, p12);
        const __m128i ef = pair(E, F);
        Y[2] = _mm_madd_epi16(ef, Pair(12540, 30274));
        Y[6] = _mm_madd_epi16(ef, Pair(-30274, 12540));
        const __m128i d30 = pair(D3, D0), d21 = pair(D2, D1);
        const __m128i A = _mm_madd_epi16(d30, Pair(27246, 18205));
        const __m128i B = _mm_madd_epi16(d30, Pair(-18205, 27246));
        const __m128i C = _mm_madd_epi16(d21, Pair(32138, 6393));
        const __m128i D = _mm_madd_epi16(d21, Pair(-6393, 32138));
        const __m128i bc = _mm_add_epi32(B, C), ad = _mm_add_epi32(A, D);
        Y[1] = _mm_add_epi32(bc, ad);
        Y[7] = _mm_sub_epi32(bc, ad);
        Y[3] = _mm_sub_epi32(B, C);
        Y[5] = _mm_sub_epi32(A, D);
    }
}

// Second pass on four columns at once: t[i] holds row i of those columns;
// outer marks the lanes of columns 0, 1, 4 and 7. F[v]: coefficient rows.
void RotationSecondPass(const __m128i* t, __m128i outer, __m128i* F) {
    const __m128i S0 = _mm_add_epi32(t[0], t[7]), S1 = _mm_add_epi32(t[1], t[6]);
    const __m128i S2 = _mm_add_epi32(t[2], t[5]), S3 = _mm_add_epi32(t[3], t[4]);
    const __m128i E0 = _mm_add_epi32(S0, S3), E1 = _mm_add_epi32(S1, S2);
    const __m128i e = N(_mm_sub_epi32(S1, S2)), f = N(_mm_sub_epi32(S0, S3));
    const __m128i d0 = N(_mm_sub_epi32(t[0], t[7])), d1 = N(_mm_sub_epi32(t[1], t[6]));
    const __m128i d2 = N(_mm_sub_epi32(t[2], t[5])), d3 = N(_mm_sub_epi32(t[3], t[4]));
    const __m128i d30 = PairLanes(d3, d0), d21 = PairLanes(d2, d1), ef = PairLanes(e, f);
    const __m128i A = _mm_madd_epi16(d30, Pair(27246, 18205));
    const __m128i B = _mm_madd_epi16(d30, Pair(-18205, 27246));
    const __m128i C = _mm_madd_epi16(d21, Pair(32138, 6393));
    const __m128i D = _mm_madd_epi16(d21, Pair(-6393, 32138));
    const __m128i r15 = Set32(16384);
    const __m128i P2 = Trunc16In32(_mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(ef, Pair(12540, 30274)), r15), 15));
    const __m128i P6 = Trunc16In32(_mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(ef, Pair(-30274, 12540)), r15), 15));
    const __m128i P3 = Trunc16In32(_mm_srai_epi32(_mm_add_epi32(_mm_sub_epi32(B, C), r15), 15));
    const __m128i P5 = Trunc16In32(_mm_srai_epi32(_mm_add_epi32(_mm_sub_epi32(A, D), r15), 15));
    const __m128i k0 = Select(outer, Set32(16383), Set32(23170));
    const __m128i k1 = Select(outer, Set32(23170), Set32(32767));
    F[0] = L(N(_mm_add_epi32(E0, E1)), k0);
    F[4] = L(N(_mm_sub_epi32(E0, E1)), k0);
    F[2] = L(P2, k1);
    F[6] = L(P6, k1);
    F[3] = L(P3, k1);
    F[5] = Select(outer, L(P5, Set32(23170)), R19(_mm_sub_epi32(A, D)));
    const __m128i hAD = _mm_srai_epi32(_mm_add_epi32(A, D), 1);
    const __m128i hBC = _mm_srai_epi32(_mm_add_epi32(B, C), 1);
    const __m128i H1 = _mm_madd_epi16(
        _mm_and_si128(_mm_srai_epi32(_mm_add_epi32(hAD, Set32(8192)), 14), Set32(0xFFFF)), Set32(23170));
    const __m128i H2 = _mm_madd_epi16(
        _mm_and_si128(_mm_srai_epi32(_mm_add_epi32(hBC, Set32(8192)), 14), Set32(0xFFFF)), Set32(23170));
    F[1] = Select(outer, R19(_mm_add_epi32(hAD, hBC)), R19(_mm_add_epi32(H1, H2)));
    F[7] = Select(outer, R19(_mm_sub_epi32(hBC, hAD)), R19(_mm_sub_epi32(H2, H1)));
}

}  // namespace

namespace fdct_detail {

void RotationBlockSse2(const i16* in, i16* Fout, RotationSecondPassFn secondPass) {
    __m128i x[8];
    for (int y = 0; y < 8; ++y) x[y] = Load(in + 8 * y);
    Transpose8x8(x);
    __m128i Ylo[8], Yhi[8];  // Y?[u]: first-pass value u of rows 0..3 / 4..7
    RotationFirstPass(x, Ylo, Yhi);
    // Rows of the 8x8 matrix of 32-bit values, split into columns 0..3 and 4..7.
    __m128i tA[8], tB[8];
    for (int i = 0; i < 4; ++i) {
        tA[i] = Ylo[i];      // rows 0..3 of columns 0..3 after the transposes below
        tB[i] = Ylo[4 + i];
        tA[4 + i] = Yhi[i];
        tB[4 + i] = Yhi[4 + i];
    }
    Transpose4x4(tA[0], tA[1], tA[2], tA[3]);  // rows 0..3, columns 0..3
    Transpose4x4(tB[0], tB[1], tB[2], tB[3]);  // rows 0..3, columns 4..7
    Transpose4x4(tA[4], tA[5], tA[6], tA[7]);  // rows 4..7, columns 0..3
    Transpose4x4(tB[4], tB[5], tB[6], tB[7]);  // rows 4..7, columns 4..7
    __m128i FA[8], FB[8];
    secondPass(tA, _mm_setr_epi32(-1, -1, 0, 0), FA);
    secondPass(tB, _mm_setr_epi32(-1, 0, 0, -1), FB);
    for (int v = 0; v < 8; ++v) Store(Fout + 8 * v, PackTrunc(FA[v], FB[v]));
}

}  // namespace fdct_detail

namespace {

void StoreZigzag(const i16* F, i16* out) {
    for (int k = 0; k < 64; ++k) out[k] = F[kZigzagToNatural[k]];
}

}  // namespace

namespace fdct_detail {

// Divides the 64 zigzag-ordered coefficients by the table in IEEE single
// precision and rounds to nearest, ties to even, saturating to 16 bits. The
// quotients are limited to the 16-bit range before the conversion, so that
// one beyond the 32-bit range (a quantiser close to 0) saturates as well.
// The caller sets the rounding (NearestRounding).
void DivideRounded(__m128i* Z, const float* table) {
    const __m128 top = _mm_set1_ps(32767.0f), bottom = _mm_set1_ps(-32768.0f);
    auto limit = [&](__m128 q) { return _mm_max_ps(_mm_min_ps(q, top), bottom); };
    for (int j = 0; j < 8; ++j) {
        const __m128i c = Z[j];
        const __m128 lo = _mm_div_ps(_mm_cvtepi32_ps(Widen16Lo(c)), _mm_loadu_ps(table + 8 * j));
        const __m128 hi = _mm_div_ps(_mm_cvtepi32_ps(Widen16Hi(c)), _mm_loadu_ps(table + 8 * j + 4));
        Z[j] = _mm_packs_epi32(_mm_cvtps_epi32(limit(lo)), _mm_cvtps_epi32(limit(hi)));
    }
}

}  // namespace fdct_detail

LibraryResult_t COptFDCT_8Bit_FullRes_IEEE::Transform(const i16* in, i16* out, u16 mcuCount,
                                                      const u8* componentIds,
                                                      const float* const* quantTables) {
    return (this->*kernel)(in, out, mcuCount, componentIds, quantTables);
}

i32 COptFDCT_8Bit_FullRes_IEEE::SelectKernel(i32 kernelCode) {
    kernel = kernelCode == 1 ? &COptFDCT_8Bit_FullRes_IEEE::ForwardRotation
                             : &COptFDCT_8Bit_FullRes_IEEE::ForwardLee;
    return 0;
}

LibraryResult_t COptFDCT_8Bit_FullRes_IEEE::ForwardLee(const i16* in, i16* out, u16 mcuCount,
                                                       const u8* componentIds,
                                                       const float* const* quantTables) {
    const bool quantise = flagA != 1;
    dct_sse2::NearestRounding rounding;
    return fdct_detail::ForEachBlock(*this, in, out, mcuCount, [&](const i16* block, i16* dst, u32 b) {
        __m128i F[8], Z[8];
        LeeBlockRows(block, F);  // reads the whole block before anything is written
        ZigzagRows(F, Z);
        if (quantise && quantTables != nullptr) {
            const bool luma = componentIds == nullptr || componentIds[b] == 1;
            const float* table = quantTables[luma ? 0 : 1];
            if (table != nullptr) fdct_detail::DivideRounded(Z, table);
        }
        for (int j = 0; j < 8; ++j) Store(dst + 8 * j, Z[j]);
    });
}

LibraryResult_t COptFDCT_8Bit_FullRes_IEEE::ForwardRotation(const i16* in, i16* out, u16 mcuCount,
                                                            const u8*, const float* const*) {
    return fdct_detail::ForEachBlock(*this, in, out, mcuCount, [](const i16* block, i16* dst, u32) {
        alignas(16) i16 F[64];
        alignas(16) i16 z[64];
        fdct_detail::RotationBlockSse2(block, F, &RotationSecondPass);
        StoreZigzag(F, z);
        std::memcpy(dst, z, sizeof z);
    });
}

