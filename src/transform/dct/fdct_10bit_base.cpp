// Scalar forward DCT, 10-bit samples.
#include "transform/dct/dct_tables.h"
#include "transform/dct/fdct_10bit.h"
#include "transform/dct/fdct_rotation.h"

namespace {

// Mean rounded upward on ties: 3 and 4 give 4, -3 and -4 give -3.
inline i32 Half(i32 a, i32 b) { return Sra(Add32(Add32(a, b), 1), 1); }
// (a + 8192) >> 14, taken as 16-bit.
inline i32 N(i32 a) { return Low16(Sra(Add32(a, 8192), 14)); }
// ((a K) >> 2 + 2^16) >> 17, 32-bit.
inline i32 L(i32 a, i32 K) { return Sra(Add32(Sra(Mul32(a, K), 2), 1 << 16), 17); }
inline i32 R17(i32 a) { return Sra(Add32(a, 1 << 16), 17); }

// The 10-bit second pass of column u.
void Column10(const i32* t, int u, i32* F) {
    const i32 a0 = Half(t[0], t[7]), a1 = Half(t[1], t[6]);
    const i32 a2 = Half(t[2], t[5]), a3 = Half(t[3], t[4]);
    const i32 b0 = Half(a0, a3), b1 = Half(a1, a2);
    // N cuts the differences to 16 bits so that the plain products below cannot overflow: the
    // largest sum is 32768 * (27246 + 18205) = 1489338368.
    const i32 e = N(Sub32(a1, a2)), f = N(Sub32(a0, a3));
    const i32 d0 = N(Sub32(t[0], t[7])), d1 = N(Sub32(t[1], t[6]));
    const i32 d2 = N(Sub32(t[2], t[5])), d3 = N(Sub32(t[3], t[4]));
    const i32 A = Sra(d3 * 27246 + d0 * 18205 + 1, 1), B = Sra(d0 * 27246 - d3 * 18205 + 1, 1);
    const i32 C = Sra(d2 * 32138 + d1 * 6393 + 1, 1), D = Sra(d1 * 32138 - d2 * 6393 + 1, 1);
    const i32 Q0 = Sra(Add32(Add32(b0, b1), 1024), 11), Q4 = Sra(Add32(Sub32(b0, b1), 1024), 11);
    const i32 P2 = Sra(e * 12540 + f * 30274 + 4096, 13), P6 = Sra(f * 12540 - e * 30274 + 4096, 13);
    const i32 P3 = Sra(Add32(Sub32(B, C), 4096), 13), P5 = Sra(Add32(Sub32(A, D), 4096), 13);
    // Halved so that adding the two for rows 1 and 7 stays within 32 bits.
    const i32 hAD = Sra(Add32(A, D), 1), hBC = Sra(Add32(B, C), 1);
    const bool outer = u == 0 || u == 1 || u == 4 || u == 7;
    // The outer columns take weights about 0.707 times those of the others, 16383 against 23170
    // and 23170 against 32767.
    const i32 k0 = outer ? 16383 : 23170;  // rows 0 and 4
    const i32 k1 = outer ? 23170 : 32767;  // rows 2, 6, 3 (and 5 for the outer columns)
    // In column 0, eight inputs of 133955584 give Q0 = 130816 and F[0] = 4088; the product 130816
    // * 16383 = 2143158528 only just fits 32 bits.
    F[0] = L(Q0, k0);
    F[4] = L(Q4, k0);
    F[2] = L(P2, k1);
    F[6] = L(P6, k1);
    F[3] = L(P3, k1);
    if (outer) {
        F[5] = L(P5, 23170);
        F[1] = R17(Add32(hAD, hBC));
        F[7] = R17(Sub32(hBC, hAD));
    } else {
        // Scales by 23170 / 16384, about 1.414, dropping 13 bits first to keep the product within
        // 32 bits.
        const i32 H1 = Sra(Mul32(Sra(Add32(hAD, 4096), 13), 23170), 1);
        const i32 H2 = Sra(Mul32(Sra(Add32(hBC, 4096), 13), 23170), 1);
        F[5] = R17(Sub32(A, D));
        F[1] = R17(Add32(H1, H2));
        F[7] = R17(Sub32(H2, H1));
    }
}

}  // namespace

LibraryResult_t CBaseFDCT_10Bit_FullRes_IEEE::Transform(const i16* in, i16* out, u16 mcuCount,
                                                        const u8*, const float* const*) {
    const bool natural = flagA == 0;
    return fdct_detail::ForEachBlock(*this, in, out, mcuCount, [natural](const i16* block, i16* dst, u32) {
        i16 F[64];
        fdct_detail::RotationBlock(block, F, &Column10);
        // In zigzag order natural index 8, the first coefficient of the second row, goes to
        // position 2.
        for (int n = 0; n < 64; ++n) dst[natural ? n : kNaturalToZigzag[n]] = F[n];
    });
}

i32 CBaseFDCT_10Bit_FullRes_IEEE::SelectKernel(i32) { return 0; }
