// Scalar forward DCT, 8-bit samples: Lee and rotation kernels.
#include <cstring>

#include "transform/dct/dct_tables.h"
#include "transform/dct/fdct_8bit.h"
#include "transform/dct/fdct_rotation.h"

namespace {

// Rotation kernel ----------------------------------------------------------

// First pass of one row: 32-bit values (wrapping).
void RotationRow(const i16* x, i32* Y) {
    const i32 S0 = x[0] + x[7], S1 = x[1] + x[6], S2 = x[2] + x[5], S3 = x[3] + x[4];
    // 32768 stands for 1.0 in 15 fraction bits. The factor 1/sqrt(2) that outputs 0, 4, 1 and 7
    // still lack is left to Column8, which applies it to those four columns.
    Y[0] = Add32(Mul32(S0 + S3, 32768), Mul32(S1 + S2, 32768));
    Y[4] = Sub32(Mul32(S0 + S3, 32768), Mul32(S1 + S2, 32768));
    // Cutting the differences to 16 bits bounds the plain products below: E * 12540 + F * 30274
    // stays under 1.41e9 in size, so only the later sums need wrapping arithmetic.
    const i32 E = Low16(S1 - S2), F = Low16(S0 - S3);
    Y[2] = E * 12540 + F * 30274;
    Y[6] = F * 12540 - E * 30274;
    const i32 D0 = Low16(x[0] - x[7]), D1 = Low16(x[1] - x[6]);
    const i32 D2 = Low16(x[2] - x[5]), D3 = Low16(x[3] - x[4]);
    const i32 A = D3 * 27246 + D0 * 18205, B = D0 * 27246 - D3 * 18205;
    const i32 C = D2 * 32138 + D1 * 6393, D = D1 * 32138 - D2 * 6393;
    Y[1] = Add32(Add32(B, C), Add32(A, D));
    Y[7] = Sub32(Add32(B, C), Add32(A, D));
    Y[3] = Sub32(B, C);
    Y[5] = Sub32(A, D);
}

// Drops 13 bits with rounding and wraps to 16, so that the next multiplication by a 15-bit
// constant fits 32 bits.
inline i32 N(i32 a) { return Low16(Sra(Add32(a, 4096), 13)); }
// Final scaling by K / 2^19, rounded. For a constant block of 1, N yields 256, and (256 * 16383 +
// 2^18) >> 19 gives the expected 8.
inline i32 L(i32 a, i32 K) { return Sra(Add32(a * K, 1 << 18), 19); }

// Second pass of one column u: coefficients F[v] for v = 0..7.
void Column8(const i32* t, int u, i32* F) {
    const i32 S0 = Add32(t[0], t[7]), S1 = Add32(t[1], t[6]);
    const i32 S2 = Add32(t[2], t[5]), S3 = Add32(t[3], t[4]);
    const i32 E0 = Add32(S0, S3), E1 = Add32(S1, S2);
    const i32 e = N(Sub32(S1, S2)), f = N(Sub32(S0, S3));
    const i32 d0 = N(Sub32(t[0], t[7])), d1 = N(Sub32(t[1], t[6]));
    const i32 d2 = N(Sub32(t[2], t[5])), d3 = N(Sub32(t[3], t[4]));
    const i32 A = d3 * 27246 + d0 * 18205, B = d0 * 27246 - d3 * 18205;
    const i32 C = d2 * 32138 + d1 * 6393, D = d1 * 32138 - d2 * 6393;
    // The rotated pairs return to 16 bits here because L multiplies them once more, by k1 or
    // 23170.
    const i32 P2 = Low16(Sra(e * 12540 + f * 30274 + 16384, 15));
    const i32 P6 = Low16(Sra(f * 12540 - e * 30274 + 16384, 15));
    const i32 P3 = Low16(Sra(Add32(Sub32(B, C), 16384), 15));
    const i32 P5 = Low16(Sra(Add32(Sub32(A, D), 16384), 15));
    const i32 hAD = Sra(Add32(A, D), 1), hBC = Sra(Add32(B, C), 1);
    // These are the columns whose first-pass values lack 1/sqrt(2). Each constant for them is
    // therefore about 0.707 times the one for the other columns: 16383 against 23170, and 23170
    // against 32767.
    const bool outer = u == 0 || u == 1 || u == 4 || u == 7;
    const i32 k0 = outer ? 16383 : 23170;  // rows 0 and 4
    const i32 k1 = outer ? 23170 : 32767;  // rows 2, 6, 3 (and 5 for the outer columns)
    F[0] = L(N(Add32(E0, E1)), k0);
    F[4] = L(N(Sub32(E0, E1)), k0);
    F[2] = L(P2, k1);
    F[6] = L(P6, k1);
    F[3] = L(P3, k1);
    if (outer) {
        F[5] = L(P5, 23170);
        // The sums for rows 1 and 7 need 1/sqrt(2) of their own. Together with the column's factor
        // that makes 1/2, already applied by the shift in hAD and hBC, so no multiplication is
        // needed.
        F[1] = Sra(Add32(Add32(hAD, hBC), 1 << 18), 19);
        F[7] = Sra(Add32(Sub32(hBC, hAD), 1 << 18), 19);
    } else {
        // Only the row's own 1/sqrt(2) is due in these columns, so it is multiplied in as 23170 /
        // 32768. The sums are first reduced to 16 bits to keep the product within 32.
        const i32 H1 = Low16(Sra(Add32(hAD, 8192), 14)) * 23170;
        const i32 H2 = Low16(Sra(Add32(hBC, 8192), 14)) * 23170;
        F[5] = Sra(Add32(Sub32(A, D), 1 << 18), 19);
        F[1] = Sra(Add32(Add32(H1, H2), 1 << 18), 19);
        F[7] = Sra(Add32(Sub32(H2, H1), 1 << 18), 19);
    }
}

}  // namespace

namespace fdct_detail {

// Runs all rows before any column, since each column needs one value from every row. The column
// function receives u because its scaling may depend on it, and its eight results are wrapped to
// 16 bits.
void RotationBlock(const i16* in, i16* F, RotationColumnFn column) {
    i32 Y[64];
    for (int y = 0; y < 8; ++y) RotationRow(in + 8 * y, Y + 8 * y);
    for (int u = 0; u < 8; ++u) {
        i32 t[8], col[8];
        for (int y = 0; y < 8; ++y) t[y] = Y[8 * y + u];
        column(t, u, col);
        for (int v = 0; v < 8; ++v) F[8 * v + u] = Low16(col[v]);
    }
}

void RotationColumn8(const i32* t, int u, i32* F) { Column8(t, u, F); }

}  // namespace fdct_detail

namespace {


// Position of vertical frequency v in a row of the column layout.
constexpr u8 kColumnLayoutPos[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Product step of the Lee first pass: a times c, plus r, shifted right by s,
// taken as 16-bit.
inline i32 M(i32 a, i32 c, i32 r, int s) { return Low16(Sra(a * c + r, s)); }

// Lee first pass of one row (16-bit values, sums wrap).
void LeeRow(const i16* x, i32* X) {
    // The factor 32 adds fraction bits and just fits: a row of eight samples of -128 makes X[0] =
    // -32768, the 16-bit minimum. Larger samples can wrap.
    const i32 a0 = Low16(32 * (x[0] + x[7])), a1 = Low16(32 * (x[1] + x[6]));
    const i32 a2 = Low16(32 * (x[2] + x[5])), a3 = Low16(32 * (x[3] + x[4]));
    const i32 e0 = Low16(a0 + a3), e1 = Low16(a1 + a2);
    X[0] = Low16(e0 + e1);
    X[4] = Low16(e0 - e1);
    const i32 g0 = M(Low16(a0 - a3), 17734, 16384, 15);
    const i32 g1 = M(Low16(a1 - a2), 21407, 8192, 14);
    const i32 h = M(Low16(g0 - g1), 23170, 16384, 15);
    X[2] = Low16(g0 + g1 + h);
    X[6] = h;
    // The odd half folds the same factor 32 into its constants, as 16705 / 1024 is about 32 *
    // 0.5098. The last constant uses a shift of 8, because at a shift of 10 it would be about
    // 83980 and no longer fit 16 bits.
    const i32 d0 = M(Low16(x[0] - x[7]), 16705, 512, 10);
    const i32 d1 = M(Low16(x[1] - x[6]), 19705, 512, 10);
    const i32 d2 = M(Low16(x[2] - x[5]), 29490, 512, 10);
    const i32 d3 = M(Low16(x[3] - x[4]), 20995, 128, 8);
    const i32 p = Low16(d1 + d2), q = Low16(d0 + d3);
    // The difference of two 16-bit values may need 17 bits, so it is halved before multiplying and
    // the shift is 14 instead of 15. The halving drops the low bit: differences of 4 and 5 both
    // give 3.
    const i32 r = Low16(Sra(Sra(q - p, 1) * 23170 + 8192, 14));  // q - p at full width
    const i32 u = M(Low16(d0 - d3), 17734, 16384, 15);
    const i32 w = M(Low16(d1 - d2), 21407, 8192, 14);
    const i32 z = M(Low16(u - w), 23170, 16384, 15);
    const i32 t = Low16(u + w + z);
    X[1] = Low16(q + p + t);
    X[3] = Low16(t + r);
    X[5] = Low16(r + z);
    X[7] = z;
}

// Lee second pass of one column (exact; 64-bit so that no input can overflow).
void LeeColumn(const i64* t, i64* G) {
    // Even rows work on halved sums. The differences for the odd rows are not halved; their
    // constants carry the half instead, such as 8352 / 32768 for 0.2549, half of 0.5098.
    const i64 a0 = Sra64(t[0] + t[7] + 1, 1), a1 = Sra64(t[1] + t[6] + 1, 1);
    const i64 a2 = Sra64(t[2] + t[5] + 1, 1), a3 = Sra64(t[3] + t[4] + 1, 1);
    const i64 b0 = a0 + a3, b1 = a1 + a2;
    G[0] = b0 + b1;
    G[4] = b0 - b1;
    const i64 c0 = Sra64((a0 - a3) * 8867 + 8192, 14);
    const i64 c1 = Sra64((a1 - a2) * 21407 + 8192, 14);
    const i64 c2 = Sra64((c0 - c1) * 11585 + 8192, 14);
    G[2] = c0 + c1 + c2;
    G[6] = c2;
    const i64 d0 = Sra64((t[0] - t[7]) * 8352 + 16384, 15);
    const i64 d1 = Sra64((t[1] - t[6]) * 9852 + 16384, 15);
    const i64 d2 = Sra64((t[2] - t[5]) * 14745 + 16384, 15);
    const i64 d3 = Sra64((t[3] - t[4]) * 20995 + 8192, 14);
    const i64 q = d0 + d3, p = d1 + d2;
    const i64 r = Sra64((q - p) * 11585 + 8192, 14);
    const i64 u = Sra64((d0 - d3) * 8867 + 8192, 14);
    const i64 w = Sra64((d1 - d2) * 21407 + 8192, 14);
    const i64 z = Sra64((u - w) * 11585 + 8192, 14);
    const i64 tt = u + w + z;
    G[1] = q + p + tt;
    G[3] = tt + r;
    G[5] = r + z;
    G[7] = z;
}

// Outputs 0 and 4 of both Lee passes are plain sums and differences that still lack the factor
// 1/sqrt(2), which LeeBlock applies through S.
inline bool IsEdge(int k) { return k == 0 || k == 4; }

// Lee kernel of one block: natural-order coefficients F[8v + u].
void LeeBlock(const i16* in, i16* F) {
    i32 X[64];
    for (int y = 0; y < 8; ++y) LeeRow(in + 8 * y, X + 8 * y);
    for (int u = 0; u < 8; ++u) {
        i64 t[8], G[8];
        for (int y = 0; y < 8; ++y) t[y] = X[8 * y + u];
        LeeColumn(t, G);
        for (int v = 0; v < 8; ++v) {
            const int edges = (IsEdge(u) ? 1 : 0) + (IsEdge(v) ? 1 : 0);
            // S is 1, 1/sqrt(2) or about 1/2 in 14 fraction bits, by how many of u and v are
            // edges. A constant block of 1 reaches G[0] = 1024, and (1024 * 8191 + 0x80000) >> 20
            // gives 8.
            const i64 S = edges == 2 ? 8191 : (edges == 1 ? 11585 : 16384);
            // Exact halves round up in even rows and down in odd ones: with S = 16384, G = 32
            // becomes 1 for even v but 0 for odd v.
            const i64 R = (v & 1) != 0 ? 0x7FFFF : 0x80000;
            F[8 * v + u] = Low16(Sra64(G[v] * S + R, 20));
        }
    }
}

enum class Order { Natural, Zigzag, Columns };

void Store(const i16* F, i16* out, Order order) {
    switch (order) {
    case Order::Natural: std::memcpy(out, F, 64 * sizeof(i16)); break;
    case Order::Zigzag:
        for (int k = 0; k < 64; ++k) out[k] = F[kZigzagToNatural[k]];
        break;
    // The block is also transposed, each group of eight outputs holding one column u: v = 3, u = 2
    // moves from F[26] to out[22].
    case Order::Columns:
        for (int v = 0; v < 8; ++v)
            for (int u = 0; u < 8; ++u) out[8 * u + kColumnLayoutPos[v]] = F[8 * v + u];
        break;
    }
}

}  // namespace

LibraryResult_t CBaseFDCT_8Bit_FullRes_IEEE::Transform(const i16* in, i16* out, u16 mcuCount,
                                                       const u8* componentIds,
                                                       const float* const* quantTables) {
    return (this->*kernel)(in, out, mcuCount, componentIds, quantTables);
}

i32 CBaseFDCT_8Bit_FullRes_IEEE::SelectKernel(i32 kernelCode) {
    // The choice is kept in the object and applies to every later Transform call until it is
    // changed again.
    kernel = kernelCode == 1 ? &CBaseFDCT_8Bit_FullRes_IEEE::ForwardRotation
                             : &CBaseFDCT_8Bit_FullRes_IEEE::ForwardLee;
    return 0;
}

LibraryResult_t CBaseFDCT_8Bit_FullRes_IEEE::ForwardLee(const i16* in, i16* out, u16 mcuCount,
                                                        const u8*, const float* const*) {
    // The order is fixed once per call and captured by value. Component ids and tables are
    // ignored, so the coefficients leave this kernel unquantised.
    const Order order = flagA == 0 ? Order::Columns : Order::Zigzag;
    return fdct_detail::ForEachBlock(*this, in, out, mcuCount, [order](const i16* block, i16* dst, u32) {
        i16 F[64];
        LeeBlock(block, F);
        Store(F, dst, order);
    });
}

LibraryResult_t CBaseFDCT_8Bit_FullRes_IEEE::ForwardRotation(const i16* in, i16* out, u16 mcuCount,
                                                             const u8*, const float* const*) {
    // A flagA of 0 means plain row order here, not the column layout that ForwardLee gives, so
    // switching kernels also changes how the output must be read.
    const Order order = flagA == 0 ? Order::Natural : Order::Zigzag;
    return fdct_detail::ForEachBlock(*this, in, out, mcuCount, [order](const i16* block, i16* dst, u32) {
        i16 F[64];
        fdct_detail::RotationBlock(block, F, &fdct_detail::RotationColumn8);
        Store(F, dst, order);
    });
}
