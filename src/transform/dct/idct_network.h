// The 8-point network of the full-size inverse transforms, written once over
// the arithmetic of a lane type. A policy P supplies the value type V, the
// type Out of the eight outputs and the operations:
//   V Add(V, V), V Sub(V, V)          sums and differences of named values
//   V MulSum(Constant, V a, V b)      K(a + b), the argument formed as P forms it
//   V MulDiff(Constant, V a, V b)     K(a - b)
//   V Mul(Constant, V)                K(x)
//   Out LastAdd(V, V), LastSub(V, V)  the eight final sums
// The constants K4, K2, K6, K1, K3, K5, K7 are 1/(2 cos(k pi/16)) in fixed
// point; each policy writes them in its own width (and may halve some of
// them in a pass of its own).
#pragma once

#include "platform/types.h"

namespace idct_network {

enum Constant { K4, K2, K6, K1, K3, K5, K7 };

// Inputs r[0..7] in bit-reversed frequency order (X0, X4, X2, X6, X1, X5,
// X3, X7), outputs y[0..7] in spatial order.
template <class P>
[[gnu::always_inline]] inline void Network(const P& p, const typename P::V* r, typename P::Out* y) {
    using V = typename P::V;
    const V a = p.MulSum(K4, r[2], r[3]);
    const V k2 = p.MulSum(K2, r[2], a);
    const V k6 = p.MulDiff(K6, r[2], a);
    const V sum = p.Add(r[0], r[1]), dif = p.Sub(r[0], r[1]);
    const V E0 = p.Add(sum, k2), E3 = p.Sub(sum, k2);
    const V E1 = p.Add(dif, k6), E2 = p.Sub(dif, k6);
    const V b = p.MulSum(K4, r[5], r[6]);
    const V s = p.Add(r[4], r[6]);
    const V c = p.MulSum(K4, s, p.Add(r[5], r[7]));
    const V pp = p.Add(r[4], b), q = p.Sub(r[4], b);
    const V ks = p.MulSum(K2, s, c), kc = p.MulDiff(K6, s, c);
    const V O0 = p.Add(pp, ks), O3 = p.Sub(pp, ks);
    const V O1 = p.Add(q, kc), O2 = p.Sub(q, kc);
    const V n0 = p.Mul(K1, O0), n1 = p.Mul(K3, O1), n2 = p.Mul(K5, O2), n3 = p.Mul(K7, O3);
    y[0] = p.LastAdd(E0, n0);
    y[7] = p.LastSub(E0, n0);
    y[1] = p.LastAdd(E1, n1);
    y[6] = p.LastSub(E1, n1);
    y[2] = p.LastAdd(E2, n2);
    y[5] = p.LastSub(E2, n2);
    y[3] = p.LastAdd(E3, n3);
    y[4] = p.LastSub(E3, n3);
}

// The operations of a policy whose multiplications take the sum or
// difference as its Add and Sub form them, and whose last sums are plain
// sums: Derived supplies V, Out (= V), Add, Sub and Mul.
template <class Derived>
struct PlainSums {
    template <class V>
    V MulSum(Constant k, V a, V b) const { return Self().Mul(k, Self().Add(a, b)); }
    template <class V>
    V MulDiff(Constant k, V a, V b) const { return Self().Mul(k, Self().Sub(a, b)); }
    template <class V>
    V LastAdd(V a, V b) const { return Self().Add(a, b); }
    template <class V>
    V LastSub(V a, V b) const { return Self().Sub(a, b); }

private:
    const Derived& Self() const { return static_cast<const Derived&>(*this); }
};

// (C, R, s) of each constant in the 16-bit lane form: x C + R >> s.
struct ConstantForm {
    int C, R, s;
};
inline constexpr ConstantForm kForms[7] = {
    {23170, 16384, 15}, {17734, 16384, 15}, {21407, 8192, 14}, {16705, 16384, 15},
    {19705, 16384, 15}, {29490, 16384, 15}, {20995, 4096, 13},
};

// The network's fixed-point design with every value exact: sums and
// differences never wrap, and each product is (x C + R) >> s of the exact
// argument. Where no value of a 16-bit computation leaves 16 bits (no sum
// wraps, no product saturates) it gives that computation's results; beyond
// that it gives what the design means, so a sample beyond the range is
// clamped to the end it lies beyond.
struct Exact : PlainSums<Exact> {
    using V = i64;
    using Out = i64;
    static i64 Mul(Constant k, i64 x) {
        const ConstantForm& f = kForms[k];
        return (x * f.C + f.R) >> f.s;
    }
    static i64 Add(i64 a, i64 b) { return a + b; }
    static i64 Sub(i64 a, i64 b) { return a - b; }
};

// Both passes of the exact network over one block: S in the bit-reversed
// layout (row a, position b at 8a + b), Y the results of spatial row m,
// column x at 8m + x, before the level shift.
inline void ExactBlock(const i64* S, i64* Y) {
    i64 P[64];
    for (int b = 0; b < 8; ++b) {
        i64 r[8], y[8];
        for (int a = 0; a < 8; ++a) r[a] = S[8 * a + b];
        Network(Exact{}, r, y);
        for (int k = 0; k < 8; ++k) P[8 * k + b] = y[k];
    }
    for (int k = 0; k < 8; ++k) {
        i64 y[8];
        Network(Exact{}, P + 8 * k, y);
        for (int m = 0; m < 8; ++m) Y[8 * m + k] = y[m];
    }
}

}  // namespace idct_network
