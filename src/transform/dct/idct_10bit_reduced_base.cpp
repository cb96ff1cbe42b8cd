// Scalar inverse DCT, 10-bit samples, half and quarter size: the passes one
// lane (then one column) at a time in 32-bit values, each product's high
// half taken from 64 bits, so that no value wraps.
#include "transform/dct/dct_tables.h"
#include "transform/dct/idct_10bit_reduced.h"
#include "transform/dct/idct_10bit_reduced_passes.h"

using namespace reduced10_detail;

namespace {

struct Scalar32 {
    using V = i32;
    static i32 M(i32 a, i32 K) { return static_cast<i32>((static_cast<i64>(a) * K) >> 16); }
    static i32 Add(i32 a, i32 b) { return a + b; }
    static i32 Sub(i32 a, i32 b) { return a - b; }
    static i32 Shl(i32 a, int n) { return a * (1 << n); }
    static i32 Const(i32 K) { return K; }
};

void Block(bool luma, const i16* w, i16 chromaAddend, LineValues& out) {
    using P = Passes<Scalar32>;
    const i16* K = luma ? reduced_detail::kPrescale.luma : kChromaPrescaleScalar.k;
    i32 X[4][8];  // X[column][lane]
    for (int j = 0; j < 8; ++j) {
        i32 wv[8], kv[8], x[4];
        for (int a = 0; a < 8; ++a) {
            wv[a] = w[8 * a + j];
            kv[a] = K[8 * a + j];
        }
        if (luma) P::LumaFirst(wv, kv, x);
        else P::ChromaFirst(wv, kv, x);
        for (int c = 0; c < 4; ++c) X[c][j] = x[c];
    }
    for (int c = 0; c < 4; ++c) {
        i32 b[8], G[4], W[4];
        for (int k = 0; k < 8; ++k) b[k] = X[c][k];
        if (!luma) b[0] += chromaAddend;
        P::Second(!luma, b, G, W);
        for (int y = 0; y < 8; ++y) {
            const int e = EvenIndex(y);
            out.r[y][c] = y < 4 ? G[e] + W[e] : G[e] - W[e];
        }
    }
}

}  // namespace

LibraryResult_t CBaseIDCT_10Bit_Half_QuartRes_IEEE::Transform(const i16* in, u16* out, u16 blockCount,
                                                              const u8* componentIds,
                                                              const InverseDCTCall_t* call) {
    return TransformBlocks(*this, true, &Block, in, out, blockCount, componentIds, call);
}
