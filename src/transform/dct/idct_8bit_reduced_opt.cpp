// SSE2 inverse DCT, 8-bit samples, half and quarter size. One row (first
// pass: lanes are vertical frequencies) or one kept row of samples (second
// pass: lanes are the kept columns) per register; every product is the high
// half of a signed 16-bit multiplication.
#include "transform/dct/dct_tables.h"
#include "transform/dct/idct_8bit_reduced.h"
#include "transform/dct/sse2_util.h"

using namespace dct_sse2;
using namespace reduced_detail;

namespace {

constexpr i32 C4 = 23170, C2 = 17734, C6 = 21407, C1 = 8352, C3 = 9852, C5 = 14745, C7 = 20995;

inline __m128i M(__m128i a, i32 K) { return _mm_mulhi_epi16(a, Set16(K)); }
inline __m128i Two(__m128i a) { return _mm_add_epi16(a, a); }
inline __m128i Four(__m128i a) { return _mm_slli_epi16(a, 2); }
inline __m128i Add(__m128i a, __m128i b) { return _mm_add_epi16(a, b); }
inline __m128i Sub(__m128i a, __m128i b) { return _mm_sub_epi16(a, b); }

inline void Even(__m128i r0, __m128i r1, __m128i e0, __m128i e1, __m128i* g) {
    g[0] = Add(Add(r0, r1), e0);
    g[3] = Sub(Add(r0, r1), e0);
    g[1] = Add(Sub(r0, r1), e1);
    g[2] = Sub(Sub(r0, r1), e1);
}

inline void Odd(const __m128i* r, __m128i b, __m128i* h) {
    const __m128i c = M(Add(Add(r[4], r[5]), Add(r[6], r[7])), C4);
    const __m128i s = Add(r[4], r[6]);
    const __m128i f0 = M(Add(s, Two(c)), C2);
    const __m128i f1 = M(Sub(Two(s), Four(c)), C6);
    h[0] = Add(Add(r[4], b), Two(f0));
    h[3] = Sub(Add(r[4], b), Two(f0));
    h[1] = Add(Sub(r[4], b), Two(f1));
    h[2] = Sub(Sub(r[4], b), Two(f1));
}

// Dequantised coefficients of one block, rows of the bit-reversed layout.
void Dequantise(const CInverseDCT& dct, const i16* coef, const u16* table, __m128i* d) {
    const u32 dq = dct.dequantize;
    const bool zigzag = dq == 1 && dct.reorderInput == 1;
    const bool supported = dq == 0 || (dq == 1 && (zigzag || dct.clampCoefficients <= 1));
    if (!supported) {
        for (int a = 0; a < 8; ++a) d[a] = _mm_setzero_si128();
        return;
    }
    alignas(16) i16 c[64];
    alignas(16) u16 q[64];
    for (int s = 0; s < 64; ++s) {
        int from = s;
        if (zigzag) from = kNaturalToZigzag[BitReversedIndex[s]];
        else if (dq == 0 && dct.transposeInput != 0) from = BitReversedIndex[s];
        c[s] = coef[from];
        q[s] = table != nullptr ? table[from] : 1;
    }
    for (int a = 0; a < 8; ++a) {
        const __m128i v = Load(c + 8 * a);
        if (dq == 0) {
            d[a] = _mm_slli_epi16(v, 4);
            continue;
        }
        const __m128i qq = Load(q + 8 * a);
        const __m128i lo = _mm_mullo_epi16(v, qq), hi = _mm_mulhi_epi16(v, qq);
        __m128i p = _mm_packs_epi32(_mm_unpacklo_epi16(lo, hi), _mm_unpackhi_epi16(lo, hi));
        if (!zigzag && dct.clampCoefficients == 1)
            p = _mm_slli_epi16(_mm_min_epi16(_mm_max_epi16(p, Set16(-1024)), Set16(1023)), 4);
        d[a] = p;
    }
}

// Whether a 16-bit pass could leave 16 bits. Every value a pass forms (but
// the second pass's last sums, which saturate) is a fixed combination w . r
// of the eight inputs of its lane plus the truncations of the products before
// it (below 17 in all); the largest |w| is 2.83 in both passes of luma blocks
// and in the second pass of chroma blocks, 3.70 in the first pass of chroma
// blocks (2 (r2 + a)), so |w . r| + 17 stays within 32767 while |r| < 11584
// (8866). The sum over the eight inputs of floor(r^2 / 2^16) is at least
// |r|^2 / 2^16 - 8, which gives the limits on that sum below. Blocks of
// picture content stay far below them; a block beyond a limit in a lane of
// either pass goes to the exact passes, which give the same results where
// nothing would have wrapped.
constexpr i16 kLaneEnergyLimit = 2039, kChromaFirstPassLimit = 1191;

bool WithinLimit(const __m128i* v, i16 limit) {
    __m128i e = _mm_mulhi_epi16(v[0], v[0]);
    for (int a = 1; a < 8; ++a) e = _mm_adds_epu16(e, _mm_mulhi_epi16(v[a], v[a]));
    const __m128i over = _mm_subs_epu16(e, Set16(limit));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(over, _mm_setzero_si128())) == 0xFFFF;
}

// The block by the exact passes, from its dequantised coefficients formed
// again.
[[gnu::noinline, gnu::cold]] void ExactBlock(const CInverseDCT& dct, bool luma, const i16* coef,
                                             const u16* table, PassResult& res) {
    __m128i d[8];
    Dequantise(dct, coef, table, d);
    alignas(16) i16 lanes[64];
    for (int a = 0; a < 8; ++a) Store(lanes + 8 * a, d[a]);
    i64 D[64];
    for (int s = 0; s < 64; ++s) D[s] = lanes[s];
    ExactPasses(true, luma, D, res);
}

void Block(const CInverseDCT& dct, bool luma, const i16* coef, const u16* table, PassResult& res) {
    __m128i r[8];
    Dequantise(dct, coef, table, r);
    const i16* K = luma ? kPrescale.luma : kPrescale.chroma;
    for (int a = 0; a < 8; ++a) {
        const __m128i p = _mm_mulhi_epi16(r[a], Load(K + 8 * a));
        r[a] = luma ? _mm_slli_epi16(p, 3) : Two(p);
    }

    const bool firstPassWithin = WithinLimit(r, luma ? kLaneEnergyLimit : kChromaFirstPassLimit);

    __m128i X[8];  // X[j]: kept column j, lanes b (vertical frequency positions)
    if (luma) {
        const __m128i r0 = r[0], r1 = r[2], r2 = r[4], r3 = r[6];  // u = 0, 2, 1, 3
        const __m128i a = M(Two(Add(r2, r3)), C4);
        const __m128i e0 = Two(M(Add(r2, a), C2));
        const __m128i e1 = Two(M(Two(Sub(r2, a)), C6));
        X[0] = Add(Add(r0, r1), e0);
        X[1] = Add(Sub(r0, r1), e1);
        X[2] = Sub(Sub(r0, r1), e1);
        X[3] = Sub(Add(r0, r1), e0);
    } else {
        const __m128i a = M(Two(Add(r[2], r[3])), C4);
        const __m128i e0 = M(Two(Add(r[2], a)), C2);
        const __m128i e1 = Two(M(Two(Sub(r[2], a)), C6));
        __m128i g[4], h[4];
        Even(r[0], r[1], e0, e1, g);
        Odd(r, M(Two(Add(r[5], r[6])), C4), h);
        X[0] = Add(g[0], Four(M(h[0], C1)));        // x = 0
        X[1] = Add(g[2], Two(M(Two(h[2]), C5)));    // x = 2
        X[2] = Sub(g[3], Two(M(Four(h[3]), C7)));   // x = 4
        X[3] = Sub(g[1], Four(M(h[1], C3)));        // x = 6
    }
    for (int j = 4; j < 8; ++j) X[j] = _mm_setzero_si128();
    Transpose8x8(X);  // X[b]: vertical frequency position b, lanes j
    if (!firstPassWithin || !WithinLimit(X, kLaneEnergyLimit)) {
        ExactBlock(dct, luma, coef, table, res);
        return;
    }

    const __m128i* q = X;
    const __m128i a = luma ? Two(M(Add(q[2], q[3]), C4)) : M(Two(Add(q[2], q[3])), C4);
    const __m128i e0 = Two(M(Add(q[2], a), C2));
    const __m128i e1 = Two(M(Two(Sub(q[2], a)), C6));
    __m128i g[4], h[4];
    Even(q[0], q[1], e0, e1, g);
    Odd(q, M(Two(Add(q[5], q[6])), C4), h);
    const __m128i k0 = Four(M(h[0], C1)), k1 = Four(M(h[1], C3));
    const __m128i k2 = Four(M(h[2], C5)), k3 = Four(M(Two(h[3]), C7));
    // The last sums saturate: a result beyond 16 bits is beyond the sample
    // range on the side it saturates to.
    const __m128i Y[8] = {_mm_adds_epi16(g[0], k0), _mm_adds_epi16(g[1], k1), _mm_adds_epi16(g[2], k2),
                          _mm_adds_epi16(g[3], k3), _mm_subs_epi16(g[3], k3), _mm_subs_epi16(g[2], k2),
                          _mm_subs_epi16(g[1], k1), _mm_subs_epi16(g[0], k0)};
    for (int y = 0; y < 8; ++y) {
        alignas(16) i16 lanes[8];
        Store(lanes, Y[y]);
        for (int j = 0; j < 4; ++j) res.Y[y][j] = lanes[j];
    }
}

}  // namespace

LibraryResult_t COptIDCT_8Bit_Half_QuartRes_IEEE::Transform(const i16* in, u16* out, u16 blockCount,
                                                            const u8* componentIds,
                                                            const InverseDCTCall_t* call) {
    return TransformBlocks(*this, &Block, TwinTraits{false}, resolution != 2, in, out, blockCount,
                           componentIds, call);
}
