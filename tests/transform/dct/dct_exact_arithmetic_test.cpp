// Bit-exact references of the 8x8 transforms' fixed-point arithmetic,
// written step by step from the definition of each kernel (independent of
// the classes' own code), compared with every twin on random blocks. The
// double-precision tests allow one step and so cannot see a slip in a
// rounding term or a shift; these can.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "dct_test_util.h"
#include "transform/dct/dct_tables.h"
#include "transform/dct/fdct_8bit.h"
#include "transform/dct/idct_8bit_full.h"
#include "transform/dct/idct_8bit_reduced.h"

using namespace dcttest;

namespace {

using I = int64_t;

// Keeps the low 16 bits and reads them as two's complement, so 32768 becomes -32768 and 40000
// becomes -25536. The references call this wherever a value has to wrap as it would in a 16-bit
// register.
I W16(I v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v) & 0xFFFF)); }
// Clamps where W16 would wrap: 60000 gives 32767 here but -5536 there.
I Sat16(I v) { return v > 32767 ? 32767 : (v < -32768 ? -32768 : v); }
// The shift rounds toward minus infinity, so -3 >> 1 is -2. Rounding to nearest comes only from
// the term a caller adds before the shift.
I Sra(I v, int s) { return v >> s; }

// Forward, Lee kernel: natural-order coefficients F[8v + u].
void ForwardLee(const i16* s, I* F) {
    // The product and rounding term are formed in 64 bits and only the shifted result wraps. Each
    // r passed in is half of 1 << sh, for example 512 with a shift of 10.
    auto M = [](I a, I c, I r, int sh) { return W16(Sra(a * c + r, sh)); };
    I X[8][8];
    for (int y = 0; y < 8; ++y) {
        const i16* x = s + 8 * y;
        // The factor 32 gives the row pass five fractional bits and just fits: with all samples at
        // -128, a0 is -8192, e0 is -16384 and X[y][0] is exactly -32768.
        const I a0 = W16(32 * (x[0] + x[7])), a1 = W16(32 * (x[1] + x[6]));
        const I a2 = W16(32 * (x[2] + x[5])), a3 = W16(32 * (x[3] + x[4]));
        const I e0 = W16(a0 + a3), e1 = W16(a1 + a2);
        X[y][0] = W16(e0 + e1);
        X[y][4] = W16(e0 - e1);
        const I g0 = M(W16(a0 - a3), 17734, 16384, 15), g1 = M(W16(a1 - a2), 21407, 8192, 14);
        const I h = M(W16(g0 - g1), 23170, 16384, 15);
        X[y][2] = W16(g0 + g1 + h);
        X[y][6] = h;
        // These differences are not multiplied by 32 beforehand. The shift is five smaller
        // instead, 10 for 15 and 8 for 13, so the odd half has the same scale as the even half
        // while rounding only once.
        const I d0 = M(W16(x[0] - x[7]), 16705, 512, 10), d1 = M(W16(x[1] - x[6]), 19705, 512, 10);
        const I d2 = M(W16(x[2] - x[5]), 29490, 512, 10), d3 = M(W16(x[3] - x[4]), 20995, 128, 8);
        const I p = W16(d1 + d2), q = W16(d0 + d3);
        // The difference is halved before the product, which drops its lowest bit. For q - p = 5
        // this gives (2 * 23170 + 8192) >> 14 = 3, while one product with a shift of 15 would
        // round to 4.
        const I r = W16(Sra(Sra(q - p, 1) * 23170 + 8192, 14));
        const I u = M(W16(d0 - d3), 17734, 16384, 15), w = M(W16(d1 - d2), 21407, 8192, 14);
        const I z = M(W16(u - w), 23170, 16384, 15), t = W16(u + w + z);
        X[y][1] = W16(q + p + t);
        X[y][3] = W16(t + r);
        X[y][5] = W16(r + z);
        X[y][7] = z;
    }
    // The column pass wraps nothing until the final store; the sums and products stay in 64 bits.
    for (int u = 0; u < 8; ++u) {
        I t[8], G[8];
        for (int y = 0; y < 8; ++y) t[y] = X[y][u];
        // The even sums are halved with rounding, 5 to 3 and -5 to -2. The odd constants below
        // carry the same half, 8352 in place of 16705, so both halves of the network stay on one
        // scale.
        const I a0 = Sra(t[0] + t[7] + 1, 1), a1 = Sra(t[1] + t[6] + 1, 1);
        const I a2 = Sra(t[2] + t[5] + 1, 1), a3 = Sra(t[3] + t[4] + 1, 1);
        G[0] = a0 + a3 + a1 + a2;
        G[4] = a0 + a3 - (a1 + a2);
        const I c0 = Sra((a0 - a3) * 8867 + 8192, 14), c1 = Sra((a1 - a2) * 21407 + 8192, 14);
        const I c2 = Sra((c0 - c1) * 11585 + 8192, 14);
        G[2] = c0 + c1 + c2;
        G[6] = c2;
        const I d0 = Sra((t[0] - t[7]) * 8352 + 16384, 15), d1 = Sra((t[1] - t[6]) * 9852 + 16384, 15);
        const I d2 = Sra((t[2] - t[5]) * 14745 + 16384, 15), d3 = Sra((t[3] - t[4]) * 20995 + 8192, 14);
        const I q = d0 + d3, p = d1 + d2, r = Sra((q - p) * 11585 + 8192, 14);
        const I uu = Sra((d0 - d3) * 8867 + 8192, 14), w = Sra((d1 - d2) * 21407 + 8192, 14);
        const I z = Sra((uu - w) * 11585 + 8192, 14), tt = uu + w + z;
        G[1] = q + p + tt;
        G[3] = tt + r;
        G[5] = r + z;
        G[7] = z;
        for (int v = 0; v < 8; ++v) {
            const bool ue = u == 0 || u == 4, ve = v == 0 || v == 4;
            // Frequencies 0 and 4 each take a factor of about 1/sqrt(2) per direction: 16384 for
            // neither, 11585 for one, 8191 for both. With all samples at 127, G[0] is 130048 and
            // F[0] comes out as 1016, which is 8 * 127.
            const I S = ue && ve ? 8191 : (ue || ve ? 11585 : 16384);
            // Odd rows add one less than half, so an exact tie goes down there and up in even
            // rows. G[v] = 32 with S = 16384 is such a tie: it gives 1 for even v and 0 for odd v.
            F[8 * v + u] = W16(Sra(G[v] * S + (v % 2 != 0 ? 0x7FFFF : 0x80000), 20));
        }
    }
}

// Forward, rotation kernel: natural-order coefficients F[8v + u].
void ForwardRotation(const i16* s, I* F) {
    I Y[8][8];
    for (int y = 0; y < 8; ++y) {
        const i16* x = s + 8 * y;
        const I S0 = x[0] + x[7], S1 = x[1] + x[6], S2 = x[2] + x[5], S3 = x[3] + x[4];
        // Multiplying by 32768 puts the plain sums on the same 15-bit fraction as the cosine
        // products. The row pass does not round at all; its full products go straight to the
        // column pass.
        Y[y][0] = (S0 + S3) * 32768 + (S1 + S2) * 32768;
        Y[y][4] = (S0 + S3) * 32768 - (S1 + S2) * 32768;
        const I E = W16(S1 - S2), Fv = W16(S0 - S3);
        Y[y][2] = E * 12540 + Fv * 30274;
        Y[y][6] = Fv * 12540 - E * 30274;
        const I D0 = W16(x[0] - x[7]), D1 = W16(x[1] - x[6]), D2 = W16(x[2] - x[5]), D3 = W16(x[3] - x[4]);
        const I A = D3 * 27246 + D0 * 18205, B = D0 * 27246 - D3 * 18205;
        const I C = D2 * 32138 + D1 * 6393, D = D1 * 32138 - D2 * 6393;
        // Outputs 1 and 7 are left without their factor 1/sqrt(2), as are 0 and 4 above. The
        // column pass makes up for it in the constants it picks for those columns.
        Y[y][1] = (B + C) + (A + D);
        Y[y][7] = (B + C) - (A + D);
        Y[y][3] = B - C;
        Y[y][5] = A - D;
    }
    // N takes the 15-bit fraction down to two bits. A block of -128 gives N(E0 + E1) = 64 * -128 *
    // 4 = -32768, the lowest value that 16 bits hold.
    auto N = [](I a) { return W16(Sra(a + 4096, 13)); };
    // The shift of 19 removes the 15 bits of the constant, the two fractional bits and the factor
    // 4 of the two-dimensional transform.
    auto L = [](I a, I K) { return Sra(a * K + (1 << 18), 19); };
    for (int u = 0; u < 8; ++u) {
        I t[8];
        for (int y = 0; y < 8; ++y) t[y] = Y[y][u];
        const I S0 = t[0] + t[7], S1 = t[1] + t[6], S2 = t[2] + t[5], S3 = t[3] + t[4];
        const I E0 = S0 + S3, E1 = S1 + S2, e = N(S1 - S2), f = N(S0 - S3);
        const I d0 = N(t[0] - t[7]), d1 = N(t[1] - t[6]), d2 = N(t[2] - t[5]), d3 = N(t[3] - t[4]);
        const I A = d3 * 27246 + d0 * 18205, B = d0 * 27246 - d3 * 18205;
        const I C = d2 * 32138 + d1 * 6393, D = d1 * 32138 - d2 * 6393;
        const I P2 = W16(Sra(e * 12540 + f * 30274 + 16384, 15));
        const I P6 = W16(Sra(f * 12540 - e * 30274 + 16384, 15));
        const I P3 = W16(Sra(B - C + 16384, 15)), P5 = W16(Sra(A - D + 16384, 15));
        // Columns 0, 1, 4 and 7 arrive too large by sqrt(2) from the row pass, so their constants
        // are smaller by that ratio: 16383 against 23170, and 23170 against 32767.
        const bool outer = u == 0 || u == 1 || u == 4 || u == 7;
        I c[8];
        c[0] = L(N(E0 + E1), outer ? 16383 : 23170);
        c[4] = L(N(E0 - E1), outer ? 16383 : 23170);
        c[2] = L(P2, outer ? 23170 : 32767);
        c[6] = L(P6, outer ? 23170 : 32767);
        c[3] = L(P3, outer ? 23170 : 32767);
        // In the inner columns the unrounded A - D is used, so this coefficient is rounded once,
        // whereas c[3] goes through P3 and is rounded twice. Using P5 in both cases would change
        // results by a step.
        c[5] = outer ? L(P5, 23170) : Sra(A - D + (1 << 18), 19);
        // The halving and the shift of 14 bring the sum to 16 bits before the multiplication by
        // 1/sqrt(2). The halving drops a bit ahead of the rounding term, so the two shifts cannot
        // be merged into one of 15.
        const I H1 = W16(Sra(Sra(A + D, 1) + 8192, 14)) * 23170;
        const I H2 = W16(Sra(Sra(B + C, 1) + 8192, 14)) * 23170;
        // In the outer columns the two factors of 1/sqrt(2) combine to a plain half, so no
        // multiplication is needed. Each operand is halved on its own, before the addition, and
        // loses its own lowest bit.
        c[1] = outer ? Sra(Sra(A + D, 1) + Sra(B + C, 1) + (1 << 18), 19) : Sra(H1 + H2 + (1 << 18), 19);
        c[7] = outer ? Sra(Sra(B + C, 1) - Sra(A + D, 1) + (1 << 18), 19) : Sra(H2 - H1 + (1 << 18), 19);
        for (int v = 0; v < 8; ++v) F[8 * v + u] = W16(c[v]);
    }
}

// Full-size inverse: dequantisation (both twins) with clampCoefficients 1,
// the input scaling, the two passes of the 8-point network and the output
// stage of unclampedOutput 0. Input: the bit-reversed layout (SSE2; table in
// the same layout) or natural order (scalar; natural-order table).
void InverseFull(bool sse2, const i16* coef, const u16* table, u16* out) {
    // The product saturated to 16 bits and limited to -1024..1023, times 16.
    I S[64];
    for (int i = 0; i < 64; ++i) {
        // The table entry is read as signed. A coefficient of 1000 with an entry of 60 gives
        // 60000, saturates to 32767, is limited to 1023 and is stored as 16368.
        const I c = Sat16(I{coef[i]} * static_cast<i16>(table[i]));
        S[sse2 ? i : BitRev6(i)] = (c < -1024 ? -1024 : (c > 1023 ? 1023 : c)) * 16;
    }
    for (int a = 0; a < 8; ++a)
        for (int b = 0; b < 8; ++b) {
            // In bit-reversed order the indices 0 and 1 are the frequencies 0 and 4, so low counts
            // in how many directions the coefficient needs the factor 1/sqrt(2).
            const int low = (a < 2) + (b < 2);
            I& x = S[8 * a + b];
            if (sse2) {
                const I C = low == 2 ? 32767 : (low == 1 ? 19200 : 8);
                // Doubling cannot wrap, because the limits above keep x within -16384..16368 and
                // the double within -32768..32736.
                const I y = W16(2 * x);
                // The scale is applied by subtracting the fraction C / 65536 of the doubled value,
                // then halving, without a rounding term. For x = 16368 and low = 0 this gives
                // 16366, while the scalar branch gives 16368, so the twins need separate
                // references.
                x = Sra(W16(y - Sra(y * C, 16)), 1);
            } else {
                const I C = low == 2 ? 16384 : (low == 1 ? 23168 : 32767);
                x = Sra(x * C + 16384, 15);
            }
        }
    // The constants as the SSE2 class writes them (the scalar writing of K6
    // and K7, 42814 and 83980 with a shift of 15, gives the same products).
    struct K {
        I c, r;
        int s;
    };
    const K k[7] = {{23170, 16384, 15}, {17734, 16384, 15}, {21407, 8192, 14}, {16705, 16384, 15},
                    {19705, 16384, 15}, {29490, 16384, 15}, {20995, 4096, 13}};
    auto mul = [&](I x, int n) { return Sra(x * k[n].c + k[n].r, k[n].s); };
    // Clamped samples come from the network with every value exact in both
    // twins: where the 16-bit arithmetic would wrap, a sample beyond the range
    // is clamped to the end it lies beyond.
    auto net = [&](const I* r, I* y) {
        // The input order is 0, 4, 2, 6, 1, 5, 3, 7: r[0] to r[3] feed the even half and r[4] to
        // r[7] the odd half.
        const I a = mul(r[2] + r[3], 0), k2 = mul(r[2] + a, 1), k6 = mul(r[2] - a, 2);
        const I E0 = r[0] + r[1] + k2, E3 = r[0] + r[1] - k2;
        const I E1 = r[0] - r[1] + k6, E2 = r[0] - r[1] - k6;
        const I b = mul(r[5] + r[6], 0), s = r[4] + r[6], r57 = r[5] + r[7];
        const I c = mul(s + r57, 0), p = r[4] + b, q = r[4] - b;
        const I ks = mul(s + c, 1), kc = mul(s - c, 2);
        const I O0 = p + ks, O3 = p - ks, O1 = q + kc, O2 = q - kc;
        const I m0 = mul(O0, 3), m1 = mul(O1, 4), m2 = mul(O2, 5), m3 = mul(O3, 6);
        // Outputs i and 7 - i share the same even and odd terms and differ only in the sign of the
        // odd one.
        const I v[8] = {E0 + m0, E1 + m1, E2 + m2, E3 + m3, E3 - m3, E2 - m2, E1 - m1, E0 - m0};
        for (int i = 0; i < 8; ++i) y[i] = v[i];
    };
    I P[64], Y[64];
    for (int b = 0; b < 8; ++b) {
        I r[8], y[8];
        for (int a = 0; a < 8; ++a) r[a] = S[8 * a + b];
        net(r, y);
        for (int m = 0; m < 8; ++m) P[8 * b + m] = y[m];  // transposed: row b, position m
    }
    for (int m = 0; m < 8; ++m) {
        I r[8], y[8];
        // Reading down the transposed array collects all vertical frequencies for horizontal
        // position m, so the second pass runs along the columns of the picture.
        for (int b = 0; b < 8; ++b) r[b] = P[8 * b + m];
        net(r, y);
        for (int row = 0; row < 8; ++row) Y[8 * row + m] = y[row];
    }
    for (int row = 0; row < 8; ++row)
        for (int x = 0; x < 8; ++x) {
            // 8224 is 128 * 64 + 32: it restores the level of 128 and rounds. Odd rows add one
            // less, so a tie goes down: Y = 32 gives 129 in an even row and 128 in an odd one.
            const I v = Sra(Y[8 * row + x] + (row % 2 != 0 ? 8223 : 8224), 6);
            out[8 * row + x] = static_cast<u16>((v < 0 ? 0 : (v > 255 ? 255 : v)) * 64);
        }
}

// Half- and quarter-size inverse, engine settings (dequantize 1,
// clampCoefficients 1): the second-pass values Y[row][j] of the kept columns
// j (luma x = 0..3, chroma x = 0, 2, 4, 6). Coefficients and table in
// natural order here; the caller hands each twin its own layout.
void InverseReducedPasses(bool sse2, bool luma, const i16* natural, const u16* table, I Y[8][4]) {
    // The product saturated to 16 bits and limited to -1024..1023, times 16.
    I d[64];
    for (int n = 0; n < 64; ++n) {
        const I c = Sat16(I{natural[n]} * static_cast<i16>(table[n]));
        d[n] = (c < -1024 ? -1024 : (c > 1023 ? 1023 : c)) * 16;
    }
    const bool round = !sse2 && !luma;  // the scalar twin rounds chroma products
    // M: the high half of a x K. Every value is exact in both twins: where
    // the 16-bit arithmetic would wrap, a sample beyond the range is clamped
    // to the end it lies beyond.
    auto M = [&](I a, I K) { return Sra(a * K + (round ? 16384 : 0), 16); };
    const I C4 = 23170, C2 = 17734, C6 = 21407, C1 = 8352, C3 = 9852, C5 = 14745, C7 = 20995;
    // Scales one coefficient. Luma uses a four-point horizontal transform of u = 0..3, in which u
    // = 2 takes the place that u = 4 has in the eight-point one and so gets the smaller constants.
    auto p = [&](int u, int v) {
        const bool ue = u == 0 || u == 4, ve = v == 0 || v == 4;
        I K;
        if (!luma) K = ue ? (ve ? 16384 : 23168) : (ve ? 23168 : 32764);
        else if (u == 0) K = ve ? 4096 : 5792;
        else if (u == 2) K = ve ? 4095 : 5791;
        else K = ve ? 5792 : 8191;  // u = 1, 3
        // The multiplication follows the truncating shift, so the low bits are already lost: luma
        // values are multiples of 8 and chroma values multiples of 2. Folding the factor into K
        // would give other results.
        return (M(d[8 * v + u], K) * (luma ? 8 : 2));
    };
    // The odd half up to its last multiplication, shared by both passes. The caller supplies b,
    // the scaled sum of r[5] and r[6], because the place of its doubling depends on pass and twin.
    auto odd = [&](const I* r, I b, I* h) {
        const I c = M(r[4] + r[5] + r[6] + r[7], C4), s = (r[4] + r[6]);
        const I f0 = M(s + 2 * c, C2), f1 = M(2 * s - 4 * c, C6);
        h[0] = (r[4] + b + 2 * f0);
        h[3] = (r[4] + b - 2 * f0);
        h[1] = (r[4] - b + 2 * f1);
        h[2] = (r[4] - b - 2 * f1);
    };
    I X[4][8];  // [kept column][v]
    for (int v = 0; v < 8; ++v) {
        if (luma) {
            const I r0 = p(0, v), r1 = p(2, v), r2 = p(1, v), r3 = p(3, v);
            const I a = M(2 * (r2 + r3), C4), e0 = (2 * M(r2 + a, C2)), e1 = (2 * M(2 * (r2 - a), C6));
            X[0][v] = (r0 + r1 + e0);
            X[1][v] = (r0 - r1 + e1);
            X[2][v] = (r0 - r1 - e1);
            X[3][v] = (r0 + r1 - e0);
        } else {
            const I r[8] = {p(0, v), p(4, v), p(2, v), p(6, v), p(1, v), p(5, v), p(3, v), p(7, v)};
            const I a = M(2 * (r[2] + r[3]), C4), e0 = M(2 * (r[2] + a), C2), e1 = (2 * M(2 * (r[2] - a), C6));
            const I g0 = (r[0] + r[1] + e0), g3 = (r[0] + r[1] - e0);
            const I g1 = (r[0] - r[1] + e1), g2 = (r[0] - r[1] - e1);
            I h[4];
            odd(r, M(2 * (r[5] + r[6]), C4), h);
            // Only outputs 0, 2, 4 and 6 of the eight-point network are formed. Outputs 4 and 6
            // are the mirrors of 3 and 1, hence the minus signs and the use of g3 and g1.
            X[0][v] = (g0 + 4 * M(h[0], C1));
            X[1][v] = (g2 + 2 * M(2 * h[2], C5));
            X[2][v] = (g3 - 2 * M(4 * h[3], C7));
            X[3][v] = (g1 - 4 * M(h[1], C3));
        }
    }
    const int order[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int j = 0; j < 4; ++j) {
        I q[8];
        for (int i = 0; i < 8; ++i) q[i] = X[j][order[i]];
        // Luma doubles after the shift and chroma before it, which can differ in the last bit.
        const I a = luma ? (2 * M(q[2] + q[3], C4)) : M(2 * (q[2] + q[3]), C4);
        const I e0 = (2 * M(q[2] + a, C2)), e1 = (2 * M(2 * (q[2] - a), C6));
        const I g0 = (q[0] + q[1] + e0), g3 = (q[0] + q[1] - e0);
        const I g1 = (q[0] - q[1] + e1), g2 = (q[0] - q[1] - e1);
        I h[4];
        // Scalar luma alone doubles this product after the shift; the other three cases double the
        // operand.
        odd(q, !sse2 && luma ? (2 * M(q[5] + q[6], C4)) : M(2 * (q[5] + q[6]), C4), h);
        const I k0 = (4 * M(h[0], C1)), k1 = (4 * M(h[1], C3));
        // The constant for h[3] needs a total factor of 8, where the others need 4, so its operand
        // is doubled as well.
        const I k2 = (4 * M(h[2], C5)), k3 = (4 * M(2 * h[3], C7));
        const I y[8] = {g0 + k0, g1 + k1, g2 + k2, g3 + k3, g3 - k3, g2 - k2, g1 - k1, g0 - k0};
        for (int i = 0; i < 8; ++i) Y[i][j] = (y[i]);
    }
}

// Natural-order coefficients of a block of picture content: a few low
// frequencies of ordinary size, and now and then larger ones.
std::vector<i16> Coefficients(Random& rnd, int trial) {
    std::vector<i16> c(64, 0);
    c[0] = static_cast<i16>(rnd.Int(-128, 127));
    const int count = rnd.Int(1, 20);
    for (int i = 0; i < count; ++i) {
        // An index may be drawn twice and the later value wins, so count is only an upper limit.
        // Every fourth trial reaches all frequencies; the rest stay within the first three rows.
        const int n = rnd.Int(1, trial % 4 == 0 ? 63 : 20);
        // Values up to 1200 in size pass the limits of -1024..1023, so the clamp is exercised even
        // with a table of ones.
        c[n] = static_cast<i16>(trial % 7 == 0 ? rnd.Int(-1200, 1200) : rnd.Int(-40, 40));
    }
    return c;
}

}  // namespace

TEST(DctExactArithmetic, ForwardKernelsOfBothTwins) {
    Random rnd(606);
    for (int trial = 0; trial < 1500; ++trial) {
        i16 s[64];
        // Every fifth block holds only the two extreme sample values, which drives the sums toward
        // the ends of the 16-bit range.
        for (i16& v : s) v = static_cast<i16>(trial % 5 == 0 ? (rnd.Int(0, 1) ? 127 : -128) : rnd.Int(-128, 127));
        I lee[64], rot[64];
        ForwardLee(s, lee);
        ForwardRotation(s, rot);
        for (bool sse2 : {false, true})
            for (bool rotation : {false, true}) {
                std::unique_ptr<CForwardDCT> dct;
                if (sse2) dct = std::make_unique<COptFDCT_8Bit_FullRes_IEEE>();
                else dct = std::make_unique<CBaseFDCT_8Bit_FullRes_IEEE>();
                if (rotation) dct->SelectKernel(1);
                DCTInfo_t info;
                info.flagA = 1;  // zigzag, not quantised, in every kernel
                info.blocksPerMcu = 1;
                dct->SetParameters(info);
                i16 out[64];
                ASSERT_EQ(dct->Transform(s, out, 1, nullptr, nullptr), 0);
                // The output is in zigzag order and the references in natural order, so each
                // position is looked up through the table.
                for (int k = 0; k < 64; ++k)
                    ASSERT_EQ(out[k], (rotation ? rot : lee)[kZigzagToNatural[k]])
                        << (sse2 ? "SSE2 " : "scalar ") << (rotation ? "rotation" : "Lee") << " position " << k
                        << " trial " << trial;
            }
    }
}

TEST(DctExactArithmetic, FullSizeInverseOfBothTwins) {
    Random rnd(607);
    u16 table[64];
    for (int trial = 0; trial < 1500; ++trial) {
        const auto natural = Coefficients(rnd, trial);
        // Two trials in three use a table of ones, which leaves the transform's own arithmetic to
        // be compared without scaling.
        for (u16& q : table) q = static_cast<u16>(trial % 3 == 0 ? rnd.Int(1, 60) : 1);
        for (bool sse2 : {false, true}) {
            std::unique_ptr<CInverseDCT> dct;
            if (sse2) dct = std::make_unique<COptIDCT_8Bit_FullRes_IEEE>();
            else dct = std::make_unique<CBaseIDCT_8Bit_FullRes_IEEE>();
            const std::vector<i16> coef = sse2 ? ToBitReversed(natural.data()) : natural;
            // Coefficients and table must share one layout, since they are multiplied entry by
            // entry. The vector lives until the end of the loop body, so the pointer put into info
            // stays valid through Transform.
            const std::vector<u16> quant = sse2 ? ToBitReversed(table) : std::vector<u16>(table, table + 64);
            DCTInfo_t info;
            info.resolution = 1;
            info.singleField = 1;
            info.quantByComponent = 1;
            info.clampCoefficients = 1;
            info.blocksPerMcu = 4;
            info.quantTable[0] = info.quantTable[1] = quant.data();
            dct->SetParameters(info);
            u16 out[64], ref[64];
            const u8 ids[8] = {1, 1, 2, 3, 0, 0, 0, 0};
            InverseDCTCall_t call;
            ASSERT_EQ(dct->Transform(coef.data(), out, 1, ids, &call), 0);
            InverseFull(sse2, coef.data(), quant.data(), ref);
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ(out[i], ref[i]) << (sse2 ? "SSE2" : "scalar") << " sample " << i << " trial " << trial;
        }
    }
}

TEST(DctExactArithmetic, HalfSizeInverseOfBothTwins) {
    Random rnd(608);
    u16 table[64];
    for (int trial = 0; trial < 1500; ++trial) {
        const auto natural = Coefficients(rnd, trial);
        for (u16& q : table) q = static_cast<u16>(trial % 3 == 0 ? rnd.Int(1, 60) : 1);
        for (bool sse2 : {false, true})
            for (bool luma : {true, false})
                for (u32 fieldOrder : {16u, 32u}) {
                    std::unique_ptr<CInverseDCT> dct;
                    if (sse2) dct = std::make_unique<COptIDCT_8Bit_Half_QuartRes_IEEE>();
                    else dct = std::make_unique<CBaseIDCT_8Bit_Half_QuartRes_IEEE>();
                    const std::vector<i16> coef = sse2 ? ToBitReversed(natural.data()) : natural;
                    const std::vector<u16> quant = sse2 ? ToBitReversed(table) : std::vector<u16>(table, table + 64);
                    DCTInfo_t info;
                    info.resolution = 2;
                    info.singleField = 1;
                    info.fieldOrder = fieldOrder;
                    info.quantByComponent = 1;
                    info.clampCoefficients = 1;
                    info.blocksPerMcu = 4;
                    info.quantTable[0] = info.quantTable[1] = quant.data();
                    dct->SetParameters(info);
                    u16 out[64];
                    const u8 ids[8] = {static_cast<u8>(luma ? 1 : 2), 0, 0, 0, 0, 0, 0, 0};
                    InverseDCTCall_t call;
                    ASSERT_EQ(dct->Transform(coef.data(), out, 1, ids, &call), 0);
                    I Y[8][4];
                    InverseReducedPasses(sse2, luma, natural.data(), table, Y);
                    // Field order 32 keeps rows 1, 3, 5 and 7, and 16 keeps rows 0, 2, 4 and 6.
                    const int first = fieldOrder == 32 ? 1 : 0;
                    for (int k = 0; k < 4; ++k)
                        for (int j = 0; j < 4; ++j) {
                            const int row = 2 * k + first;
                            // The scalar twin rounds the odd luma rows with 8223.
                            const I addend = !sse2 && luma && row % 2 != 0 ? 8223 : 8224;
                            const I t = Sra(Y[row][j] + addend, 6);
                            const u16 want = static_cast<u16>((t < 0 ? 0 : (t > 255 ? 255 : t)) * 64);
                            // The output is a packed 4x4 block: with field order 32, k = 2 and j =
                            // 3 compare out[11] with row 5 of the reference.
                            ASSERT_EQ(out[4 * k + j], want) << (sse2 ? "SSE2" : "scalar") << (luma ? " luma" : " chroma")
                                                            << " row " << row << " column " << j << " trial " << trial;
                        }
                }
    }
}
