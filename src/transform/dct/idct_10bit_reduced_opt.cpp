// SSE2 inverse DCT, 10-bit samples, half and quarter size: four 32-bit lanes
// (first pass: the vertical frequencies, a row of eight in two registers;
// second pass: the four kept columns), every product's high half taken
// without wrap, so that no value wraps.
#include "transform/dct/dct_tables.h"
#include "transform/dct/idct_10bit_reduced.h"
#include "transform/dct/idct_10bit_reduced_passes.h"
#include "transform/dct/sse2_util.h"

using namespace dct_sse2;
using namespace reduced10_detail;

namespace {

struct Lanes32 {
    using V = __m128i;
    // floor(a K / 65536) for the constants and pre-scales (0 .. 32767).
    static __m128i M(__m128i a, __m128i K) { return MulShift32(a, K, _mm_setzero_si128(), 16); }
    static __m128i Add(__m128i a, __m128i b) { return _mm_add_epi32(a, b); }
    static __m128i Sub(__m128i a, __m128i b) { return _mm_sub_epi32(a, b); }
    static __m128i Shl(__m128i a, int n) { return _mm_sll_epi32(a, _mm_cvtsi32_si128(n)); }
    static __m128i Const(i32 K) { return Set32(K); }
};

void Block(bool luma, const i16* w, i16 chromaAddend, LineValues& out) {
    using P = Passes<Lanes32>;
    const i16* K = luma ? reduced_detail::kPrescale.luma : reduced_detail::kPrescale.chroma;
    // Lanes 0..3 and 4..7 of each row (vertical frequency positions).
    __m128i rows[2][8], k[2][8], X[2][4];
    for (int a = 0; a < 8; ++a) {
        const __m128i r = Load(w + 8 * a), c = Load(K + 8 * a);
        rows[0][a] = Widen16Lo(r);
        rows[1][a] = Widen16Hi(r);
        k[0][a] = Widen16Lo(c);
        k[1][a] = Widen16Hi(c);
    }
    for (int h = 0; h < 2; ++h) {
        if (luma) P::LumaFirst(rows[h], k[h], X[h]);
        else P::ChromaFirst(rows[h], k[h], X[h]);
        Transpose4x4(X[h][0], X[h][1], X[h][2], X[h][3]);  // X[h][j]: position 4h + j of columns 0..3
    }
    __m128i b[8];
    for (int j = 0; j < 4; ++j) {
        b[j] = X[0][j];
        b[4 + j] = X[1][j];
    }
    if (!luma) b[0] = _mm_add_epi32(b[0], Set32(chromaAddend));
    __m128i G[4], W[4];
    P::Second(!luma, b, G, W);
    for (int y = 0; y < 8; ++y) {
        const int e = EvenIndex(y);
        alignas(16) i32 lanes[4];
        Store(lanes, y < 4 ? _mm_add_epi32(G[e], W[e]) : _mm_sub_epi32(G[e], W[e]));
        for (int c = 0; c < 4; ++c) out.r[y][c] = lanes[c];
    }
}

}  // namespace

LibraryResult_t COptIDCT_10Bit_Half_QuartRes_IEEE::Transform(const i16* in, u16* out, u16 blockCount,
                                                             const u8* componentIds,
                                                             const InverseDCTCall_t* call) {
    return TransformBlocks(*this, false, &Block, in, out, blockCount, componentIds, call);
}
