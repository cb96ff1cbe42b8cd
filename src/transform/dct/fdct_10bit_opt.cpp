// SSE2 forward DCT, 10-bit samples: the 8-bit rotation first pass, then the
// 10-bit second pass on four columns of 32-bit lanes at a time.
#include "transform/dct/dct_tables.h"
#include "transform/dct/fdct_10bit.h"
#include "transform/dct/fdct_rotation.h"
#include "transform/dct/sse2_util.h"

using namespace dct_sse2;

namespace {

inline __m128i Sra(__m128i a, i32 r, int s) { return _mm_srai_epi32(_mm_add_epi32(a, Set32(r)), s); }
inline __m128i Half(__m128i a, __m128i b) { return Sra(_mm_add_epi32(a, b), 1, 1); }
// Rounds off 14 bits and keeps 16, so that differences fit the 16-bit multiply-adds. The 8-bit
// column pass drops 13 here; later shifts make up for it.
inline __m128i N(__m128i a) { return Trunc16In32(Sra(a, 8192, 14)); }
// 16-bit values a, b (one per 32-bit lane) as the pair (a, b) for a multiply-add.
inline __m128i PairLanes(__m128i a, __m128i b) {
    // Without the mask, the sign bits of a negative a would overwrite b: a = -1, b = 2 must give
    // 0x0002FFFF.
    return _mm_or_si128(_mm_and_si128(a, Set32(0xFFFF)), _mm_slli_epi32(b, 16));
}
// Equals (a * K + 2^18) >> 19, but shifts by 2 before rounding so that the rounding term cannot
// overflow: 131072 * 16383 is 2147352576, and adding 2^18 to that would pass 2^31 - 1.
inline __m128i L(__m128i a, __m128i K) {
    return Sra(_mm_srai_epi32(MulLo32(a, K), 2), 1 << 16, 17);
}
inline __m128i R17(__m128i a) { return Sra(a, 1 << 16, 17); }

// Both the outer and the inner scaling are computed for all four lanes, and the mask outer picks
// per lane.
void SecondPass10(const __m128i* t, __m128i outer, __m128i* F) {
    const __m128i a0 = Half(t[0], t[7]), a1 = Half(t[1], t[6]);
    const __m128i a2 = Half(t[2], t[5]), a3 = Half(t[3], t[4]);
    const __m128i b0 = Half(a0, a3), b1 = Half(a1, a2);
    const __m128i e = N(_mm_sub_epi32(a1, a2)), f = N(_mm_sub_epi32(a0, a3));
    const __m128i d0 = N(_mm_sub_epi32(t[0], t[7])), d1 = N(_mm_sub_epi32(t[1], t[6]));
    const __m128i d2 = N(_mm_sub_epi32(t[2], t[5])), d3 = N(_mm_sub_epi32(t[3], t[4]));
    const __m128i d30 = PairLanes(d3, d0), d21 = PairLanes(d2, d1), ef = PairLanes(e, f);
    // Halving A to D keeps their sums in range: with 16-bit inputs A can reach about 1.49e9 and D
    // 1.26e9, too much for one 32-bit sum, while the halves add up to at most 1.38e9.
    const __m128i A = Sra(_mm_madd_epi16(d30, Pair(27246, 18205)), 1, 1);
    const __m128i B = Sra(_mm_madd_epi16(d30, Pair(-18205, 27246)), 1, 1);
    const __m128i C = Sra(_mm_madd_epi16(d21, Pair(32138, 6393)), 1, 1);
    const __m128i D = Sra(_mm_madd_epi16(d21, Pair(-6393, 32138)), 1, 1);
    const __m128i Q0 = Sra(_mm_add_epi32(b0, b1), 1024, 11), Q4 = Sra(_mm_sub_epi32(b0, b1), 1024, 11);
    const __m128i P2 = Sra(_mm_madd_epi16(ef, Pair(12540, 30274)), 4096, 13);
    const __m128i P6 = Sra(_mm_madd_epi16(ef, Pair(-30274, 12540)), 4096, 13);
    const __m128i P3 = Sra(_mm_sub_epi32(B, C), 4096, 13), P5 = Sra(_mm_sub_epi32(A, D), 4096, 13);
    const __m128i k0 = Select(outer, Set32(16383), Set32(23170));
    const __m128i k1 = Select(outer, Set32(23170), Set32(32767));
    F[0] = L(Q0, k0);
    F[4] = L(Q4, k0);
    F[2] = L(P2, k1);
    F[6] = L(P6, k1);
    F[3] = L(P3, k1);
    F[5] = Select(outer, L(P5, Set32(23170)), R17(_mm_sub_epi32(A, D)));
    const __m128i hAD = _mm_srai_epi32(_mm_add_epi32(A, D), 1);
    const __m128i hBC = _mm_srai_epi32(_mm_add_epi32(B, C), 1);
    const __m128i H1 = _mm_srai_epi32(MulLo32(Sra(hAD, 4096, 13), Set32(23170)), 1);
    const __m128i H2 = _mm_srai_epi32(MulLo32(Sra(hBC, 4096, 13), Set32(23170)), 1);
    F[1] = Select(outer, R17(_mm_add_epi32(hAD, hBC)), R17(_mm_add_epi32(H1, H2)));
    F[7] = Select(outer, R17(_mm_sub_epi32(hBC, hAD)), R17(_mm_sub_epi32(H2, H1)));
}

}  // namespace

LibraryResult_t COptFDCT_10Bit_FullRes_IEEE::Transform(const i16* in, i16* out, u16 mcuCount,
                                                       const u8*, const float* const*) {
    const bool zigzag = flagA == 1;
    return fdct_detail::ForEachBlock(*this, in, out, mcuCount, [zigzag](const i16* block, i16* dst, u32) {
        alignas(16) i16 F[64];
        fdct_detail::RotationBlockSse2(block, F, &SecondPass10);
        if (zigzag) {
            for (int k = 0; k < 64; ++k) dst[k] = F[kZigzagToNatural[k]];
            return;
        }
        // Only this natural-order path scales by 8: a coefficient of 5 is stored as 40 here but as
        // 5 in zigzag order. The shift wraps outside -4096..4095.
        for (int v = 0; v < 8; ++v) Store(dst + 8 * v, _mm_slli_epi16(Load(F + 8 * v), 3));
    });
}

i32 COptFDCT_10Bit_FullRes_IEEE::SelectKernel(i32) { return 0; }
