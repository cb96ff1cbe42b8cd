// Scalar inverse DCT, 8-bit samples, half and quarter size.
#include "transform/dct/dct_tables.h"
#include "transform/dct/idct_8bit_reduced.h"

using namespace reduced_detail;

namespace {

constexpr i32 C4 = 23170, C2 = 17734, C6 = 21407, C1 = 8352, C3 = 9852, C5 = 14745, C7 = 20995;

// The high half of a K (rounded with 16384 for chroma blocks); the argument
// is formed exactly, the result taken as 16-bit.
struct Arith {
    bool round;
    i32 M(i64 a, i32 K) const { return Low16(Sra64(a * K + (round ? 16384 : 0), 16)); }
};

// The even-part butterflies of an 8-point pass on r0, r1 with e0, e1.
inline void Even(i32 r0, i32 r1, i32 e0, i32 e1, i32* g) {
    g[0] = Low16(r0 + r1 + e0);
    g[3] = Low16(r0 + r1 - e0);
    g[1] = Low16(r0 - r1 + e1);
    g[2] = Low16(r0 - r1 - e1);
}

// The odd part: h0..h3 from r4..r7; b given.
inline void Odd(const Arith& m, const i32* r, i32 b, i32* h) {
    const i32 c = m.M(static_cast<i64>(r[4]) + r[5] + r[6] + r[7], C4);
    const i32 s = Low16(r[4] + r[6]);
    const i32 f0 = m.M(static_cast<i64>(s) + 2 * static_cast<i64>(c), C2);
    const i32 f1 = m.M(2 * static_cast<i64>(s) - 4 * static_cast<i64>(c), C6);
    h[0] = Low16(r[4] + b + 2 * f0);
    h[3] = Low16(r[4] + b - 2 * f0);
    h[1] = Low16(r[4] - b + 2 * f1);
    h[2] = Low16(r[4] - b - 2 * f1);
}

void Block(const CInverseDCT& dct, bool luma, const i16* coef, const u16* table, PassResult& res) {
    // Dequantised coefficients in the bit-reversed layout.
    i32 D[64] = {};
    if (dct.dequantize == 1) {
        for (int n = 0; n < 64; ++n) {
            const i64 q = table != nullptr ? table[n] : 1;
            D[BitReversedIndex[n]] = Low16(Low16(coef[n] * q) * 16);
        }
    } else if (dct.dequantize == 0) {
        for (int n = 0; n < 64; ++n)
            D[dct.transposeInput != 0 ? BitReversedIndex[n] : n] = Low16(coef[n] * 16);
    }  // any other value: a block of zeros

    const Arith m{!luma};
    i32 P[64];
    for (int s = 0; s < 64; ++s)
        P[s] = luma ? Low16(m.M(D[s], kPrescale.luma[s]) * 8) : Low16(m.M(D[s], kPrescale.chroma[s]) * 2);

    // First (horizontal) pass per vertical frequency position b.
    i32 X[4][8];  // [kept column j][b]
    for (int b = 0; b < 8; ++b) {
        i32 r[8];
        for (int a = 0; a < 8; ++a) r[a] = P[8 * a + b];
        if (luma) {
            const i32 r0 = r[0], r1 = r[2], r2 = r[4], r3 = r[6];  // u = 0, 2, 1, 3
            const i32 a = m.M(2 * (static_cast<i64>(r2) + r3), C4);
            const i32 e0 = Low16(2 * m.M(static_cast<i64>(r2) + a, C2));
            const i32 e1 = Low16(2 * m.M(2 * (static_cast<i64>(r2) - a), C6));
            X[0][b] = Low16(r0 + r1 + e0);
            X[1][b] = Low16(r0 - r1 + e1);
            X[2][b] = Low16(r0 - r1 - e1);
            X[3][b] = Low16(r0 + r1 - e0);
        } else {
            const i32 a = m.M(2 * (static_cast<i64>(r[2]) + r[3]), C4);
            const i32 e0 = m.M(2 * (static_cast<i64>(r[2]) + a), C2);
            const i32 e1 = Low16(2 * m.M(2 * (static_cast<i64>(r[2]) - a), C6));
            i32 g[4], h[4];
            Even(r[0], r[1], e0, e1, g);
            const i32 bb = m.M(2 * (static_cast<i64>(r[5]) + r[6]), C4);
            Odd(m, r, bb, h);
            X[0][b] = Low16(g[0] + 4 * m.M(h[0], C1));                          // x = 0
            X[1][b] = Low16(g[2] + 2 * m.M(2 * static_cast<i64>(h[2]), C5));    // x = 2
            X[2][b] = Low16(g[3] - 2 * m.M(4 * static_cast<i64>(h[3]), C7));    // x = 4
            X[3][b] = Low16(g[1] - 4 * m.M(h[1], C3));                          // x = 6
        }
    }

    // Second (vertical) pass per kept column.
    for (int j = 0; j < 4; ++j) {
        const i32* q = X[j];
        const i32 a = luma ? Low16(2 * m.M(static_cast<i64>(q[2]) + q[3], C4))
                           : m.M(2 * (static_cast<i64>(q[2]) + q[3]), C4);
        const i32 e0 = Low16(2 * m.M(static_cast<i64>(q[2]) + a, C2));
        const i32 e1 = Low16(2 * m.M(2 * (static_cast<i64>(q[2]) - a), C6));
        i32 g[4], h[4];
        Even(q[0], q[1], e0, e1, g);
        const i32 b = luma ? Low16(2 * m.M(static_cast<i64>(q[5]) + q[6], C4))
                           : m.M(2 * (static_cast<i64>(q[5]) + q[6]), C4);
        Odd(m, q, b, h);
        const i32 k0 = Low16(4 * m.M(h[0], C1)), k1 = Low16(4 * m.M(h[1], C3));
        const i32 k2 = Low16(4 * m.M(h[2], C5)), k3 = Low16(4 * m.M(2 * static_cast<i64>(h[3]), C7));
        res.Y[0][j] = Low16(g[0] + k0);
        res.Y[1][j] = Low16(g[1] + k1);
        res.Y[2][j] = Low16(g[2] + k2);
        res.Y[3][j] = Low16(g[3] + k3);
        res.Y[4][j] = Low16(g[3] - k3);
        res.Y[5][j] = Low16(g[2] - k2);
        res.Y[6][j] = Low16(g[1] - k1);
        res.Y[7][j] = Low16(g[0] - k0);
    }
}

}  // namespace

LibraryResult_t CBaseIDCT_8Bit_Half_QuartRes_IEEE::Transform(const i16* in, u16* out, u16 blockCount,
                                                             const u8* componentIds,
                                                             const InverseDCTCall_t* call) {
    return TransformBlocks(*this, &Block, TwinTraits{true}, resolution == 4, in, out, blockCount,
                           componentIds, call);
}
