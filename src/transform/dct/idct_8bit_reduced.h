// Inverse 8x8 DCT of 8-bit samples at half and quarter size: the scalar
// class and its SSE2 twin. The reduction is built into the passes: luma
// blocks (code 1) use only the four lowest horizontal frequencies and a
// 4-point horizontal pass (4 columns), chroma blocks the full 8-point pass
// and keep the columns 0, 2, 4, 6; the vertical pass is 8-point and the rows
// kept follow the field layout. Samples are stored as the 8-bit value times
// 64 (luma at quarter size: the exact mean of four such values, a multiple
// of 16).
//
// Output words of a block (the rest of its 64 words keep their contents):
//   half size, one field:  words 0..15, 4 rows of 4 (row k at 4k)
//   half size, two-field pictures or alternateLines: words 0..15 rows
//     0, 2, 4, 6 and words 16..31 rows 1, 3, 5, 7
//   quarter size, one field: words 0..3, 2 rows of 2; words 4..7 are 0 for
//     luma and copies of words 0, 0, 2, 2 for chroma
//   quarter size, two-field pictures or alternateLines: words 0, 1 / 8, 9 /
//     2, 3 / 10, 11 hold the reduced rows from top to bottom; 4..7 and 12..15
//     are 0
// One field: fieldOrder 32 and 1024 keep the odd rows 1, 3, 5, 7 (quarter
// size: luma row pairs (1, 3), (5, 7), chroma rows 1, 5); every other code
// the even rows (pairs (0, 2), (4, 6), chroma rows 0, 4).
//
// Input: the SSE2 class takes coefficients and quantisers in the
// bit-reversed layout (8 x bitrev3(u) + bitrev3(v)), the scalar class in
// natural order when it dequantises. Entry order and results as every
// CInverseDCT: -1 not ready, -2 null buffer, 0 otherwise; a block whose
// code is 0 is skipped, both pointers advancing by 64 values.
//
// Samples never come from a wrapped value: the scalar class forms every value
// exactly; the SSE2 class keeps 16-bit lanes, saturating its last sums, and
// transforms a block whose passes could wrap elsewhere by the same design
// with exact values (the same results wherever no value leaves 16 bits), so
// a sample beyond the range is clamped to the end it lies beyond.
//
// Differences between the twins: both limit a dequantised coefficient to
// -1024..1023 (the SSE2 class only with clampCoefficients 1, which the
// engine always sets; otherwise it keeps the saturated product unscaled);
// the scalar chroma products round, its luma vertical pass halves b
// differently and its odd luma rows use 8223 in place of 8224; the SSE2 class treats every
// resolution other than 2 as quarter size, the scalar class every one other
// than 4 as half size. Ordinary coefficients therefore differ by at most one
// step of the 8-bit result in a few samples.
//
// Modes the engine does not use: dequantize 0 (coefficients taken as
// dequantised, in the bit-reversed layout or, with transposeInput, in natural
// order), clampCoefficients 0, reorderInput 1 (SSE2: zigzag order),
// unclampedOutput 1 with alternateLines 0 (the full 8 x 8 layout, each sample
// written twice side by side), and directMode 1: the reduced rows are written
// as bytes into three planes (Y with planeGeometry[1] bytes per line, Cb and
// Cr with half as many, planeGeometry[0] lines each), block by block as the
// full-size transform places them, at lineOffset bytes (chroma half of it).
// Unsupported values of dequantize or clampCoefficients transform a block of
// zeros.
#pragma once

#include "transform/dct/inverse_dct.h"

class CBaseIDCT_8Bit_Half_QuartRes_IEEE : public CInverseDCT {
public:
    LibraryResult_t Transform(const i16* in, u16* out, u16 blockCount, const u8* componentIds,
                              const InverseDCTCall_t* call) override;
};

class COptIDCT_8Bit_Half_QuartRes_IEEE : public CInverseDCT {
public:
    LibraryResult_t Transform(const i16* in, u16* out, u16 blockCount, const u8* componentIds,
                              const InverseDCTCall_t* call) override;
};

namespace reduced_detail {

// Pre-scale factors by row a and position b of the bit-reversed layout
// (u = bitrev3(a), v = bitrev3(b); an edge frequency is 0 or 4).
struct Prescale {
    i16 luma[64] = {};
    i16 chroma[64] = {};
    constexpr Prescale() {
        for (int a = 0; a < 8; ++a)
            for (int b = 0; b < 8; ++b) {
                const bool uEdge = a < 2, vEdge = b < 2;
                chroma[8 * a + b] = uEdge ? (vEdge ? 16384 : 23168) : (vEdge ? 23168 : 32764);
                // Luma reads rows 0, 2, 4, 6 only: u = 0, 2, 1, 3.
                i16 k = 0;
                if (a == 0) k = vEdge ? 4096 : 5792;
                else if (a == 2) k = vEdge ? 4095 : 5791;
                else if (a == 4 || a == 6) k = vEdge ? 5792 : 8191;
                luma[8 * a + b] = k;
            }
    }
};
inline constexpr Prescale kPrescale{};

// What differs between the twins in writing a block.
struct TwinTraits {
    bool scalar;  // scalar twin: odd luma rows round with 8223, unclamped chroma unshifted
};

// The second-pass values of one block: Y[y][j] for rows y = 0..7 and the
// four kept columns j, before the level shift.
struct PassResult {
    i64 Y[8][4];
};

// Both passes of one block with every value exact: D the dequantised
// coefficients times 16 in the bit-reversed layout, as the twin forms them.
// `sse2` chooses the SSE2 twin's products (truncated; the same b in both
// vertical passes), otherwise the scalar twin's (chroma products rounded,
// the luma vertical pass forming b as 2 M(q5 + q6, C4)). Where no value of a
// 16-bit computation of the same design leaves 16 bits it gives that
// computation's results; beyond that what the design means, so that a
// sample beyond the range is clamped to the end it lies beyond.
void ExactPasses(bool sse2, bool luma, const i64* D, PassResult& result);

// Stores one block's result (block output or direct planes) as the class's
// members and the call say.
void StoreBlock(const CInverseDCT& dct, const TwinTraits& twin, bool quarter, bool luma,
                const PassResult& result, u16* out, u8* directRow0, std::size_t directPitch,
                bool alternate);

// Per block number (i mod 8) of a direct-mode call: the first byte of row 0
// and the distance between rows.
struct DirectTarget {
    u8* row0[8];
    std::size_t pitch[8];
};
// Only the codes of the call's own blockCount blocks are read.
void PrepareDirectTargets(const CInverseDCT& dct, u16* out, const u8* componentIds, u16 blockCount,
                          const InverseDCTCall_t& call, bool quarter, bool twoSets,
                          DirectTarget& target);

// One twin's arithmetic for one block: dequantise and transform it into the
// second-pass values.
using BlockFunction = void (*)(const CInverseDCT& dct, bool luma, const i16* coef, const u16* table,
                               PassResult& result);

// The body of both twins' Transform: entry checks, direct-mode targets, then
// every block of the call through the twin's block function and StoreBlock.
LibraryResult_t TransformBlocks(const CInverseDCT& dct, BlockFunction block, const TwinTraits& twin,
                                bool quarter, const i16* in, u16* out, u16 blockCount,
                                const u8* componentIds, const InverseDCTCall_t* call);

}  // namespace reduced_detail
