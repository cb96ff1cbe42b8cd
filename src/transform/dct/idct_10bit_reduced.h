// Inverse 8x8 DCT of 10-bit samples at half and quarter size: the scalar
// class and its SSE2 twin.
//
// Luma blocks (code 1) take the four lowest horizontal frequencies through a
// 4-point pass, chroma blocks the 8-point pass of which only the columns 0,
// 2, 4, 6 are formed; the vertical pass keeps all eight lines. Samples are
// 10-bit values stored times 16 (luma quarter size from both fields keeps
// a fraction). Block i reads coefficients and writes output words 64 i to
// 64 i + 63; code 0 skips the block; words a form does not name keep their
// contents.
//
// Block output, alternateLines 0 (half: lines of four samples; quarter:
// Q / F / D below):
//   half, two fields       words 0-15 lines 0, 2, 4, 6; 16-31 lines 1, 3, 5, 7
//   half, one field        words 0-15 the field's lines (fieldOrder 16, 512:
//                          0, 2, 4, 6; 32, 1024: 1, 3, 5, 7)
//   luma quarter, two      Q(0, 4) and four zeros; words 16-23 Q(2, 6) and zeros
//   luma quarter, one      F of the field and four zeros
//   chroma quarter, two    D(0, 4); words 16-23 D(2, 6)
//   chroma quarter, one    D(0, 4) (first field) or D(1, 5) (second)
// One field with any other fieldOrder writes zeros into words 0-15.
// alternateLines: half as two fields; chroma quarter words 0-3 lines 0, 2
// and 8-11 lines 4, 6 (columns 0 and 4); luma quarter (resolution 4 only)
// the 8-bit means of the line pairs (0, 1), (2, 3) in words 0-3 and (4, 5),
// (6, 7) in 8-11; words 4-7 and 12-15 zero.
// unclampedOutput (alternateLines 0; SSE2: 1, scalar: non-zero): signed
// values without level shift in the full 8 x 8 layout (the scalar class
// limits them to -255..255 and re-reduces quarter size in place).
//
// Direct mode: bytes (the sample >> 2) into three planes described by
// planeGeometry, lineOffset and wideMcu (Y, then the plane of blocks 6 and
// 7, then that of blocks 4 and 5); a block whose bytes would leave its plane
// is not written, and neither is anything when the picture has two fields
// but the call does not ask for alternate lines. Direct mode writes the
// clamped samples whatever unclampedOutput holds.
//
// dequantize 1: zigzag-ordered coefficients times their quantisers, the
// products saturated to 16 bits (SSE2: tables in zigzag order; scalar:
// natural-order tables). dequantize 0: the coefficients times 8 in the working
// layout (or, with transposeInput and alternateLines 0, in natural order).
// Other dequantize values transform a block of zeros.
//
// SSE2: every resolution but 2 is quarter size (luma with alternateLines:
// only 2 and 4 write). Scalar: 4 is quarter size, every other value half
// size (with alternateLines only 2 and 4 write).
#pragma once

#include "transform/dct/inverse_dct.h"

class CBaseIDCT_10Bit_Half_QuartRes_IEEE : public CInverseDCT {
public:
    LibraryResult_t Transform(const i16* in, u16* out, u16 blockCount, const u8* componentIds,
                              const InverseDCTCall_t* call) override;
};

class COptIDCT_10Bit_Half_QuartRes_IEEE : public CInverseDCT {
public:
    LibraryResult_t Transform(const i16* in, u16* out, u16 blockCount, const u8* componentIds,
                              const InverseDCTCall_t* call) override;
};

namespace reduced10_detail {

// The line values r[y][j] of one block (lines y = 0..7; j: luma columns
// 0..3 of the half-size block, chroma full-size columns 0, 2, 4, 6), before
// the output rounding, 32-bit in both twins.
struct LineValues {
    i32 r[8][4];
};

// The coefficients of one block in the working layout (row bitrev3(u), lane
// bitrev3(v)) as the class prepares them.
void PrepareCoefficients(const CInverseDCT& dct, bool scalar, bool alternate, const i16* coef,
                         const u16* table, i16* w);

// One twin's arithmetic: the line values of a block from its working matrix.
// chromaAddend is added to the first second-pass value of chroma blocks.
using BlockFunction = void (*)(bool luma, const i16* w, i16 chromaAddend, LineValues& out);

// The body of both twins' Transform.
LibraryResult_t TransformBlocks(const CInverseDCT& dct, bool scalar, BlockFunction block,
                                const i16* in, u16* out, u16 blockCount, const u8* componentIds,
                                const InverseDCTCall_t* call);

}  // namespace reduced10_detail
