// Parts shared by both twins of the reduced-size inverse transform: the
// pre-scale tables, the block store and the direct-mode destinations.
#include "transform/dct/dct_tables.h"
#include "transform/dct/idct_8bit_reduced.h"

namespace reduced_detail {

namespace {


// Codes other than these four make both helpers false. StoreBlock's doubled layout then writes no
// luma, while its reduced layouts test OddRows alone and so fall back to the even rows.
inline bool OddRows(u32 fieldOrder) { return fieldOrder == 32 || fieldOrder == 1024; }
inline bool EvenRows(u32 fieldOrder) { return fieldOrder == 16 || fieldOrder == 512; }
inline u32 Avg(u32 a, u32 b) { return (a + b + 1) >> 1; }

}  // namespace

// Row and column reduction happens only here; both passes always deliver 8 rows by 4 columns. The
// doubled layout returns early, and the other modes gather rows[][] first, then write it as plane
// bytes or as block words.
void StoreBlock(const CInverseDCT& dct, const TwinTraits& twin, bool quarter, bool luma,
                const PassResult& result, u16* out, u8* directRow0, std::size_t directPitch,
                bool alternateLines) {
    const bool twoSets = alternateLines || dct.singleField == 0;
    // Finished samples: T = clamp((Y + level shift) >> 6, 0, 255).
    auto addend = [&](int y) { return twin.scalar && luma && (y & 1) != 0 ? 8223 : 8224; };
    // The addend is 128 * 64 plus rounding: Y = 64 gives (64 + 8224) >> 6 = 129. With 8223 an
    // exact half rounds down, so Y = -32 gives 127 instead of 128. Limiting to -1024..1023 before
    // the cast keeps any i64 value inside i32.
    auto R6 = [&](int j, int y) {
        const i64 v = Sra64(result.Y[y][j] + addend(y), 6);
        return static_cast<i32>(v < -1024 ? -1024 : (v > 1023 ? 1023 : v));
    };
    auto S = [&](int j, int y) { return static_cast<u32>(Clamp(R6(j, y), 0, 255) * 64); };

    if (dct.directMode != 1 && dct.unclampedOutput == 1 && !alternateLines) {
        // The full 8 x 8 layout, each sample twice side by side.
        if (!luma) {
            for (int y = 0; y < 8; ++y)
                for (int j = 0; j < 4; ++j) {
                    // The scalar twin stores the rounded value without level shift or clamp, so
                    // negative results appear as their low 16 bits; the SSE2 twin stores the usual
                    // sample times 64. Neither field order nor size matters for chroma here.
                    const u16 v = twin.scalar ? static_cast<u16>(Low16(Sra64(result.Y[y][j] + 32, 6)))
                                              : static_cast<u16>(S(j, y));
                    out[8 * y + 2 * j] = v;
                    out[8 * y + 2 * j + 1] = v;
                }
            return;
        }
        const int first = OddRows(dct.fieldOrder) ? 1 : (EvenRows(dct.fieldOrder) ? 0 : -1);
        if (first < 0) return;  // no field chosen: a luma block writes nothing
        if (!quarter) {
            for (int y = first; y < 8; y += 2)
                for (int j = 0; j < 4; ++j) {
                    out[8 * y + 2 * j] = static_cast<u16>(S(j, y));
                    out[8 * y + 2 * j + 1] = static_cast<u16>(S(j, y));
                }
            return;
        }
        // Each pair fills only its upper row ya, one mean per four words: rows 0 and 4, or 1 and
        // 5.
        for (int pair = 0; pair < 2; ++pair) {
            const int ya = first + 4 * pair, yb = ya + 2;
            u32 A[4];
            // Negative values become 0 because Avg is unsigned, but the upper limit waits until
            // after both averages. 300 and 100 therefore average to 200; clamping them first would
            // give 178.
            for (int x = 0; x < 4; ++x)
                A[x] = Avg(static_cast<u32>(R6(x, ya) > 0 ? R6(x, ya) : 0),
                           static_cast<u32>(R6(x, yb) > 0 ? R6(x, yb) : 0));
            for (int j = 0; j < 2; ++j) {
                const u32 q = Avg(A[2 * j], A[2 * j + 1]);
                const u16 v = static_cast<u16>((q > 255 ? 255 : q) * 64);
                for (int w = 0; w < 4; ++w) out[8 * ya + 4 * j + w] = v;
            }
        }
        return;
    }

    // The reduced rows, top to bottom: rows[k][j] in units of 1/64.
    u32 rows[8][4];
    int nRows;
    const int odd = OddRows(dct.fieldOrder) ? 1 : 0;
    if (!quarter) {
        nRows = twoSets ? 8 : 4;
        for (int k = 0; k < nRows; ++k)
            for (int j = 0; j < 4; ++j) rows[k][j] = S(j, twoSets ? k : 2 * k + odd);
    } else {
        nRows = twoSets ? 4 : 2;
        for (int k = 0; k < nRows; ++k) {
            // Two-field pictures: row pairs (0, 1), (2, 3), ...; one field:
            // (0, 2), (4, 6) or (1, 3), (5, 7).
            const int ya = twoSets ? 2 * k : 4 * k + odd;
            const int yb = twoSets ? ya + 1 : ya + 2;
            for (int j = 0; j < 2; ++j) {
                // Each S is a multiple of 64, so the halved sums are exact and Avg's rounding has
                // no effect. Samples 10, 11 in one column and 10, 10 in the next give 672 and 640,
                // hence 656, which is 10.25 * 64. Chroma is not averaged: it takes row ya alone.
                if (luma)
                    rows[k][j] = Avg((S(2 * j, ya) + S(2 * j, yb)) >> 1,
                                     (S(2 * j + 1, ya) + S(2 * j + 1, yb)) >> 1);
                else
                    rows[k][j] = S(2 * j, ya);  // columns 0 and 4
            }
        }
    }
    const int nCols = quarter ? 2 : 4;

    if (dct.directMode == 1) {
        // Half-size values are multiples of 64 and convert exactly; a luma mean rounds to nearest,
        // 656 giving 10. The largest value, 255 * 64, still gives 255, so the byte cannot
        // overflow.
        for (int k = 0; k < nRows; ++k)
            for (int j = 0; j < nCols; ++j)
                directRow0[static_cast<std::size_t>(k) * directPitch + j] =
                    static_cast<u8>((rows[k][j] + 32) >> 6);
        return;
    }

    for (int k = 0; k < nRows; ++k)
        for (int j = 0; j < nCols; ++j) {
            // With two sets, even rows go to the first set and odd rows to the second: row 3
            // starts at word 16 + 4 = 20 at half size and at word 8 + 2 = 10 at quarter size.
            int word;
            if (!quarter) word = twoSets ? (k % 2) * 16 + (k / 2) * 4 + j : 4 * k + j;
            else word = twoSets ? (k % 2) * 8 + (k / 2) * 2 + j : 2 * k + j;
            out[word] = static_cast<u16>(rows[k][j]);
        }
    if (quarter) {
        if (twoSets) {
            for (int w = 4; w < 8; ++w) out[w] = 0;
            for (int w = 12; w < 16; ++w) out[w] = 0;
        } else if (luma) {
            for (int w = 4; w < 8; ++w) out[w] = 0;
        } else {
            out[4] = out[0];
            out[5] = out[0];
            out[6] = out[2];
            out[7] = out[2];
        }
    }
}

namespace {

// Each constant acts as K / 65536 and fits a signed 16-bit lane. The SSE2 file holds the same
// values, and ExactPasses stands in for its lanes, so the two sets must stay equal.
constexpr i64 C4 = 23170, C2 = 17734, C6 = 21407, C1 = 8352, C3 = 9852, C5 = 14745, C7 = 20995;

// The high half of a K, rounded with 16384 where `round` is set.
struct Products {
    bool round;
    // The shift rounds towards minus infinity. Adding 16384 carries only from a fraction of 0.75
    // upwards: 5 * 23170 = 115850 gives 1 without it and 2 with it.
    i64 M(i64 a, i64 K) const { return Sra64(a * K + (round ? 16384 : 0), 16); }
};

// The even-part butterflies of an 8-point pass on r0, r1 with e0, e1.
void Even(i64 r0, i64 r1, i64 e0, i64 e1, i64* g) {
    g[0] = r0 + r1 + e0;
    g[3] = r0 + r1 - e0;
    g[1] = r0 - r1 + e1;
    g[2] = r0 - r1 - e1;
}

// The odd part: h0..h3 from r4..r7; b given.
void Odd(const Products& m, const i64* r, i64 b, i64* h) {
    // Positions 4, 5, 6, 7 hold frequencies 1, 5, 3, 7. The caller supplies b because the passes
    // double it on different sides of the product.
    const i64 c = m.M(r[4] + r[5] + r[6] + r[7], C4);
    const i64 s = r[4] + r[6];
    const i64 f0 = m.M(s + 2 * c, C2);
    const i64 f1 = m.M(2 * s - 4 * c, C6);
    h[0] = r[4] + b + 2 * f0;
    h[3] = r[4] + b - 2 * f0;
    h[1] = r[4] - b + 2 * f1;
    h[2] = r[4] - b - 2 * f1;
}

}  // namespace

void ExactPasses(bool sse2, bool luma, const i64* D, PassResult& res) {
    const Products m{!sse2 && !luma};
    i64 P[64];
    // Both tables reach the same scale after their shifts, 4096 * 8 = 16384 * 2. A lone DC
    // coefficient of 8 arrives as 128, becomes 64 here for luma and chroma alike, passes both
    // stages unchanged and raises every sample by one.
    for (int s = 0; s < 64; ++s) P[s] = luma ? m.M(D[s], kPrescale.luma[s]) * 8 : m.M(D[s], kPrescale.chroma[s]) * 2;

    // First (horizontal) pass per vertical frequency position b.
    i64 X[4][8];  // [kept column j][b]
    for (int b = 0; b < 8; ++b) {
        i64 r[8];
        for (int a = 0; a < 8; ++a) r[a] = P[8 * a + b];
        if (luma) {
            // The skipped rows 1, 3, 5, 7 hold frequencies 4 to 7, whose luma factors are zero
            // anyway.
            const i64 r0 = r[0], r1 = r[2], r2 = r[4], r3 = r[6];  // u = 0, 2, 1, 3
            const i64 a = m.M(2 * (r2 + r3), C4);
            const i64 e0 = 2 * m.M(r2 + a, C2);
            const i64 e1 = 2 * m.M(2 * (r2 - a), C6);
            X[0][b] = r0 + r1 + e0;
            X[1][b] = r0 - r1 + e1;
            X[2][b] = r0 - r1 - e1;
            X[3][b] = r0 + r1 - e0;
        } else {
            const i64 a = m.M(2 * (r[2] + r[3]), C4);
            // Doubling before or after a product changes the truncation: for 3, M(6, C2) is 1 but
            // 2 * M(3, C2) is 0. Keep each factor of two where it stands, or the SSE2 results no
            // longer match.
            const i64 e0 = m.M(2 * (r[2] + a), C2);
            const i64 e1 = 2 * m.M(2 * (r[2] - a), C6);
            i64 g[4], h[4];
            Even(r[0], r[1], e0, e1, g);
            Odd(m, r, m.M(2 * (r[5] + r[6]), C4), h);
            // Outputs x and 7 - x are the sum and difference of one g, h pair. Columns 4 and 6 are
            // thus the partners of 3 and 1, which is why they subtract.
            X[0][b] = g[0] + 4 * m.M(h[0], C1);      // x = 0
            X[1][b] = g[2] + 2 * m.M(2 * h[2], C5);  // x = 2
            X[2][b] = g[3] - 2 * m.M(4 * h[3], C7);  // x = 4
            X[3][b] = g[1] - 4 * m.M(h[1], C3);      // x = 6
        }
    }

    // Second (vertical) pass per kept column.
    for (int j = 0; j < 4; ++j) {
        const i64* q = X[j];
        const i64 a = luma ? 2 * m.M(q[2] + q[3], C4) : m.M(2 * (q[2] + q[3]), C4);
        const i64 e0 = 2 * m.M(q[2] + a, C2);
        const i64 e1 = 2 * m.M(2 * (q[2] - a), C6);
        i64 g[4], h[4];
        Even(q[0], q[1], e0, e1, g);
        // Only the scalar luma pass doubles after the product, so its b is always even.
        const i64 b = luma && !sse2 ? 2 * m.M(q[5] + q[6], C4) : m.M(2 * (q[5] + q[6]), C4);
        Odd(m, q, b, h);
        const i64 k0 = 4 * m.M(h[0], C1), k1 = 4 * m.M(h[1], C3);
        const i64 k2 = 4 * m.M(h[2], C5), k3 = 4 * m.M(2 * h[3], C7);
        // The four sums give rows 0 to 3 and the matching differences rows 7 to 4. All 32 values
        // are set, as StoreBlock relies on for an uninitialised result.
        res.Y[0][j] = g[0] + k0;
        res.Y[1][j] = g[1] + k1;
        res.Y[2][j] = g[2] + k2;
        res.Y[3][j] = g[3] + k3;
        res.Y[4][j] = g[3] - k3;
        res.Y[5][j] = g[2] - k2;
        res.Y[6][j] = g[1] - k1;
        res.Y[7][j] = g[0] - k0;
    }
}

void PrepareDirectTargets(const CInverseDCT& dct, u16* out, const u8* componentIds, u16 blockCount,
                          const InverseDCTCall_t& call, bool quarter, bool twoSets,
                          DirectTarget& target) {
    const std::size_t lines = dct.planeGeometry[0];
    const std::size_t lumaPitch = dct.planeGeometry[1];
    const std::size_t chromaPitch = lumaPitch / 2;
    u8* planeY = reinterpret_cast<u8*>(out);
    // The planes follow one another without gaps, each with the same number of lines, so Cr starts
    // 1.5 * lines * lumaPitch bytes in when the pitch is even.
    u8* planeCb = planeY + lines * lumaPitch;
    u8* planeCr = planeCb + lines * chromaPitch;
    const std::size_t w = quarter ? 2 : 4;
    const std::size_t h = quarter ? (twoSets ? 4 : 2) : (twoSets ? 8 : 4);
    const bool wide = call.wideMcu != 0;
    for (int n = 0; n < 8; ++n) {
        int plane;
        std::size_t line = 0, column = 0;
        if (n < 4) {
            plane = 0;
            if (wide) column = n * w;
            else {
                column = (n & 1) * w;
                line = (n >> 1) * h;
            }
        } else {
            plane = n < 6 ? 1 : 2;
            if (wide) column = (n & 1) * w;
            else line = (n & 1) * h;
        }
        u8* base = plane == 0 ? planeY : (plane == 1 ? planeCb : planeCr);
        const std::size_t planePitch = plane == 0 ? lumaPitch : chromaPitch;
        const std::size_t x = plane == 0 ? call.lineOffset : call.lineOffset / 2;
        target.row0[n] = base + line * planePitch + x + column;
        // Blocks beyond the call are never written: their code is not read.
        const bool lumaRows = componentIds == nullptr || n >= blockCount || componentIds[n] == 1;
        target.pitch[n] = lumaRows ? lumaPitch : chromaPitch;
    }
}

LibraryResult_t TransformBlocks(const CInverseDCT& dct, BlockFunction block, const TwinTraits& twin,
                                bool quarter, const i16* in, u16* out, u16 blockCount,
                                const u8* componentIds, const InverseDCTCall_t* call) {
    // Readiness is tested before the buffers, and both before the block count, so an empty call
    // can still report an error.
    if (dct.ready == 0) return kLibNotReady;
    if (in == nullptr || out == nullptr) return kLibNullBuffer;
    const InverseDCTCall_t record = call != nullptr ? *call : InverseDCTCall_t{};
    const bool alternate = record.alternateLines != 0;
    // Outside direct mode the targets stay null, and StoreBlock does not touch them.
    DirectTarget target{};
    if (dct.directMode == 1)
        PrepareDirectTargets(dct, out, componentIds, blockCount, record, quarter,
                             alternate || dct.singleField == 0, target);
    if (blockCount == 0) return kLibOk;
    for (u32 i = 0; i < blockCount; ++i) {
        // Codes repeat every eight blocks, so componentIds needs min(blockCount, 8) entries.
        // Without it every block is luma; any code above 1 is chroma and uses the second quantiser
        // table.
        const u8 code = componentIds != nullptr ? componentIds[i % 8] : 1;
        if (code == 0) continue;
        const bool luma = code == 1;
        PassResult res;
        block(dct, luma, in + 64 * static_cast<std::size_t>(i), dct.quantTable[luma ? 0 : 1], res);
        StoreBlock(dct, twin, quarter, luma, res, out + 64 * static_cast<std::size_t>(i),
                   target.row0[i % 8], target.pitch[i % 8], alternate);
    }
    return kLibOk;
}

}  // namespace reduced_detail
