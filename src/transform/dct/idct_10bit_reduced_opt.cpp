// SSE2 inverse DCT, 10-bit samples, half and quarter size: eight 16-bit
// lanes (first pass: the vertical frequencies; second pass: the kept
// columns), every product the high half of a signed multiplication, every
// sum wrapping.
#include "transform/dct/dct_tables.h"
#include "transform/dct/idct_10bit_reduced.h"
#include "transform/dct/idct_10bit_reduced_passes.h"
#include "transform/dct/sse2_util.h"

using namespace dct_sse2;
using namespace reduced10_detail;

namespace {

struct Lanes16 {
    using V = __m128i;
    static __m128i M(__m128i a, __m128i K) { return _mm_mulhi_epi16(a, K); }
    static __m128i Add(__m128i a, __m128i b) { return _mm_add_epi16(a, b); }
    static __m128i Sub(__m128i a, __m128i b) { return _mm_sub_epi16(a, b); }
    static __m128i Shl(__m128i a, int n) { return _mm_sll_epi16(a, _mm_cvtsi32_si128(n)); }
    static __m128i Const(i32 K) { return Set16(K); }
};

void Block(bool luma, const i16* w, i16 chromaAddend, LineValues& out) {
    using P = Passes<Lanes16>;
    const i16* K = luma ? reduced_detail::kPrescale.luma : reduced_detail::kPrescale.chroma;
    __m128i rows[8], k[8], X[8];
    for (int a = 0; a < 8; ++a) {
        rows[a] = Load(w + 8 * a);
        k[a] = Load(K + 8 * a);
    }
    if (luma) P::LumaFirst(rows, k, X);
    else P::ChromaFirst(rows, k, X);
    for (int c = 4; c < 8; ++c) X[c] = _mm_setzero_si128();
    Transpose8x8(X);  // X[b]: position b of the kept columns (lanes 0..3)
    if (!luma) X[0] = _mm_add_epi16(X[0], Set16(chromaAddend));
    __m128i G[4], W[4];
    P::Second(!luma, X, G, W);
    for (int y = 0; y < 8; ++y) {
        const int e = EvenIndex(y);
        alignas(16) i16 lanes[8];
        Store(lanes, y < 4 ? _mm_add_epi16(G[e], W[e]) : _mm_sub_epi16(G[e], W[e]));
        for (int c = 0; c < 4; ++c) out.r[y][c] = lanes[c];
    }
}

}  // namespace

LibraryResult_t COptIDCT_10Bit_Half_QuartRes_IEEE::Transform(const i16* in, u16* out, u16 blockCount,
                                                             const u8* componentIds,
                                                             const InverseDCTCall_t* call) {
    return TransformBlocks(*this, false, &Block, in, out, blockCount, componentIds, call);
}
