// Parts shared by both twins of the reduced-size inverse transform: the
// pre-scale tables, the block store and the direct-mode destinations.
#include "transform/dct/dct_tables.h"
#include "transform/dct/idct_8bit_reduced.h"

namespace reduced_detail {

namespace {


inline bool OddRows(u32 fieldOrder) { return fieldOrder == 32 || fieldOrder == 1024; }
inline bool EvenRows(u32 fieldOrder) { return fieldOrder == 16 || fieldOrder == 512; }
inline u32 Avg(u32 a, u32 b) { return (a + b + 1) >> 1; }

}  // namespace

void StoreBlock(const CInverseDCT& dct, const TwinTraits& twin, bool quarter, bool luma,
                const PassResult& result, u16* out, u8* directRow0, std::size_t directPitch,
                bool alternateLines) {
    const bool twoSets = alternateLines || dct.singleField == 0;
    // Finished samples: T = clamp((Y + level shift) >> 6, 0, 255), the sum
    // wrapping at 16 bits.
    auto addend = [&](int y) { return twin.scalar && luma && (y & 1) != 0 ? 8223 : 8224; };
    auto R6 = [&](int j, int y) { return Low16(result.Y[y][j] + addend(y)) >> 6; };
    auto S = [&](int j, int y) { return static_cast<u32>(Clamp(R6(j, y), 0, 255) * 64); };

    if (dct.directMode != 1 && dct.unclampedOutput == 1 && !alternateLines) {
        // The full 8 x 8 layout, each sample twice side by side.
        if (!luma) {
            for (int y = 0; y < 8; ++y)
                for (int j = 0; j < 4; ++j) {
                    const u16 v = twin.scalar ? static_cast<u16>(Low16(result.Y[y][j] + 32) >> 6)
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
        for (int pair = 0; pair < 2; ++pair) {
            const int ya = first + 4 * pair, yb = ya + 2;
            u32 A[4];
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
        for (int k = 0; k < nRows; ++k)
            for (int j = 0; j < nCols; ++j)
                directRow0[static_cast<std::size_t>(k) * directPitch + j] =
                    static_cast<u8>((rows[k][j] + 32) >> 6);
        return;
    }

    for (int k = 0; k < nRows; ++k)
        for (int j = 0; j < nCols; ++j) {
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

void PrepareDirectTargets(const CInverseDCT& dct, u16* out, const u8* componentIds, u16 blockCount,
                          const InverseDCTCall_t& call, bool quarter, bool twoSets,
                          DirectTarget& target) {
    const std::size_t lines = dct.planeGeometry[0];
    const std::size_t lumaPitch = dct.planeGeometry[1];
    const std::size_t chromaPitch = lumaPitch / 2;
    u8* planeY = reinterpret_cast<u8*>(out);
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
    if (dct.ready == 0) return kLibNotReady;
    if (in == nullptr || out == nullptr) return kLibNullBuffer;
    const InverseDCTCall_t record = call != nullptr ? *call : InverseDCTCall_t{};
    const bool alternate = record.alternateLines != 0;
    DirectTarget target{};
    if (dct.directMode == 1)
        PrepareDirectTargets(dct, out, componentIds, blockCount, record, quarter,
                             alternate || dct.singleField == 0, target);
    if (blockCount == 0) return kLibOk;
    for (u32 i = 0; i < blockCount; ++i) {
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
