// The passes of the 10-bit reduced-size inverse transforms, written once over
// a lane type. Ops supplies V (a 32-bit value, or four 32-bit lanes) and
// M(a, K) = floor(a K / 65536), Add, Sub and Shl, none of which wraps for
// any block of 16-bit coefficients, and Const(K).
#pragma once

#include "platform/types.h"
#include "transform/dct/idct_8bit_reduced.h"

namespace reduced10_detail {

template <class Ops>
struct Passes {
    using V = typename Ops::V;

    // Luma first pass over one lane group: a[0..3] the pre-scaled rows 0, 2,
    // 4, 6 (horizontal frequencies 0, 2, 1, 3); h[0..3] the half-size columns.
    static void LumaFirst(const V* w, const V* k, V* h) {
        const V a0 = Ops::Shl(Ops::M(w[0], k[0]), 1), a2 = Ops::Shl(Ops::M(w[2], k[2]), 1);
        const V a4 = Ops::Shl(Ops::M(w[4], k[4]), 1), a6 = Ops::Shl(Ops::M(w[6], k[6]), 1);
        const V t = Ops::Shl(Ops::M(Ops::Add(a6, a4), Ops::Const(23170)), 1);
        const V e1 = Ops::Shl(Ops::M(Ops::Add(a4, t), Ops::Const(17734)), 1);
        const V e2 = Ops::Shl(Ops::M(Ops::Sub(a4, t), Ops::Const(21407)), 2);
        const V s = Ops::Add(a0, a2), d = Ops::Sub(a0, a2);
        h[0] = Ops::Add(s, e1);
        h[1] = Ops::Add(d, e2);
        h[2] = Ops::Sub(d, e2);
        h[3] = Ops::Sub(s, e1);
    }

    // Chroma first pass: the full-size columns 0, 2, 4, 6 into X[0..3].
    static void ChromaFirst(const V* w, const V* k, V* X) {
        V a[8];
        for (int i = 0; i < 8; ++i) a[i] = Ops::M(w[i], k[i]);
        const V c = Ops::Const(23170);
        const V t0 = Ops::M(Ops::Shl(Ops::Add(a[3], a[2]), 1), c);
        const V t1 = Ops::M(Ops::Shl(Ops::Add(a[5], a[6]), 1), c);
        const V s = Ops::Add(a[6], a[4]);
        const V t2 = Ops::M(Ops::Shl(Ops::Add(Ops::Add(a[7], a[5]), s), 1), c);
        const V p0 = Ops::Add(a[0], a[1]), p1 = Ops::Sub(a[0], a[1]);
        const V e1 = Ops::M(Ops::Shl(Ops::Add(a[2], t0), 1), Ops::Const(17734));
        const V e2 = Ops::Shl(Ops::M(Ops::Shl(Ops::Sub(a[2], t0), 1), Ops::Const(21407)), 1);
        const V u1 = Ops::Add(a[4], t1), u2 = Ops::Sub(a[4], t1);
        const V d1 = Ops::Shl(Ops::M(Ops::Add(s, t2), Ops::Const(17734)), 1);
        const V d2 = Ops::Shl(Ops::M(Ops::Shl(Ops::Sub(s, t2), 1), Ops::Const(21407)), 1);
        const V k0 = Ops::Shl(Ops::M(Ops::Add(u1, d1), Ops::Const(8352)), 2);
        const V k3 = Ops::Shl(Ops::M(Ops::Shl(Ops::Sub(u1, d1), 2), Ops::Const(20995)), 1);
        const V k1 = Ops::Shl(Ops::M(Ops::Add(u2, d2), Ops::Const(9852)), 2);
        const V k2 = Ops::Shl(Ops::M(Ops::Shl(Ops::Sub(u2, d2), 1), Ops::Const(14745)), 1);
        X[0] = Ops::Add(Ops::Add(p0, e1), k0);
        X[1] = Ops::Add(Ops::Sub(p1, e2), k2);
        X[2] = Ops::Sub(Ops::Sub(p0, e1), k3);
        X[3] = Ops::Sub(Ops::Add(p1, e2), k1);
    }

    // Second (vertical) pass on b[0..7] (vertical frequency positions): the
    // even and odd halves G[0..3] and W[0..3], line y being G ± W. Luma and
    // chroma differ in where the doublings stand.
    static void Second(bool chroma, const V* b, V* G, V* W) {
        const V c4 = Ops::Const(23170);
        const V T1 = chroma ? Ops::M(Ops::Shl(Ops::Add(b[5], b[6]), 1), c4)
                            : Ops::Shl(Ops::M(Ops::Add(b[5], b[6]), c4), 1);
        const V T0 = chroma ? Ops::M(Ops::Shl(Ops::Add(b[3], b[2]), 1), c4)
                            : Ops::Shl(Ops::M(Ops::Add(b[3], b[2]), c4), 1);
        const V S = Ops::Add(b[6], b[4]);
        const V T2 = Ops::Shl(Ops::M(Ops::Add(Ops::Add(b[7], b[5]), S), c4), 1);
        const V P0 = Ops::Add(b[0], b[1]), P1 = Ops::Sub(b[0], b[1]);
        const V U1 = Ops::Add(b[4], T1), U2 = Ops::Sub(b[4], T1);
        const V E1 = Ops::Shl(Ops::M(Ops::Add(b[2], T0), Ops::Const(17734)), 1);
        const V E2 = chroma ? Ops::Shl(Ops::M(Ops::Shl(Ops::Sub(b[2], T0), 1), Ops::Const(21407)), 1)
                            : Ops::Shl(Ops::M(Ops::Sub(b[2], T0), Ops::Const(21407)), 2);
        const V V1 = Ops::Shl(Ops::M(Ops::Add(S, T2), Ops::Const(17734)), 1);
        const V V2 = chroma ? Ops::Shl(Ops::M(Ops::Shl(Ops::Sub(S, T2), 1), Ops::Const(21407)), 1)
                            : Ops::Shl(Ops::M(Ops::Sub(S, T2), Ops::Const(21407)), 2);
        G[0] = Ops::Add(P0, E1);
        G[3] = Ops::Sub(P0, E1);
        G[1] = Ops::Add(P1, E2);
        G[2] = Ops::Sub(P1, E2);
        W[0] = Ops::Shl(Ops::M(Ops::Add(U1, V1), Ops::Const(8352)), 2);
        W[3] = chroma ? Ops::Shl(Ops::M(Ops::Shl(Ops::Sub(U1, V1), 1), Ops::Const(20995)), 2)
                      : Ops::Shl(Ops::M(Ops::Sub(U1, V1), Ops::Const(20995)), 3);
        W[1] = Ops::Shl(Ops::M(Ops::Add(U2, V2), Ops::Const(9852)), 2);
        W[2] = Ops::Shl(Ops::M(Ops::Sub(U2, V2), Ops::Const(14745)), 2);
    }
};

// Line y of G ± W: y = 0..3 from G[y] + W[y], y = 4..7 from G[7 - y] - W[7 - y].
inline int EvenIndex(int y) { return y < 4 ? y : 7 - y; }

// The scalar class's chroma pre-scale: the 8-bit reduced-size table with
// 32767 in place of 32764 for the inner factors (the luma table and the SSE2
// chroma table are the 8-bit ones).
struct ChromaPrescaleScalar {
    i16 k[64] = {};
    constexpr ChromaPrescaleScalar() {
        for (int i = 0; i < 64; ++i) {
            const i16 v = reduced_detail::kPrescale.chroma[i];
            k[i] = v == 32764 ? 32767 : v;
        }
    }
};
inline constexpr ChromaPrescaleScalar kChromaPrescaleScalar{};

}  // namespace reduced10_detail
