// Inverse 8x8 DCT of 10-bit samples at full size: the scalar class and its
// SSE2 twin.
//
// The network of the 8-bit full-size classes with 32-bit working values:
// input scaling (x C + 1024) >> 11, pass 1, each result halved ((y + 1) >>
// 1), transpose, pass 2 with K1, K2 and K3 applied to the halved argument,
// then (y + addend) >> 5 with the addends 16399 / 16400 (rows 1 and 4),
// clamped to 0..1023 and stored times 16 (natural row order). With
// unclampedOutput 1 the addends are 15 / 16 and the signed value is stored
// unscaled. Every product (x C + R) >> s, the input scaling's too, is formed
// wide enough not to wrap: blocks at the ends of the ten-bit range take
// products past 32 bits, and their sums and results stay within 32.
//
// Input: with dequantize 1 the coefficients arrive in zigzag scan order; the
// SSE2 class multiplies each by the quantiser at the same index (tables in
// zigzag order), shifts the product right by 3 and saturates it to 16 bits,
// the scalar class multiplies the coefficient of natural index i by
// quantiser i (tables in natural order), limits the product to the range
// the SSE2 saturation keeps (-262144..262143) and doubles it. With
// dequantize 0 the block is in the bit-reversed layout, or in natural order
// with transposeInput (SSE2: 1, applied after the dequantisation too;
// scalar: non-zero, dequantize 0 only). Other dequantize values transform a
// block of zeros in both classes.
//
// Differences between the twins besides the input: the SSE2 class alone
// skips blocks whose code (componentIds[i mod blocksPerMcu], mod 8 when
// blocksPerMcu is below 1) is 0 and takes quantTable[0] for every block when
// componentIds[0] is 4; it saturates the pass-1 results and the signed
// output to 16 bits where the scalar class keeps 32 bits and the low 16
// bits.
//
// Direct mode (directMode 1): each result, as computed (not scaled), goes
// into three planes of 16-bit samples from the output pointer: Y
// (planeGeometry[1] samples per line), then the plane of the Cr blocks
// (6, 7) and that of the Cb blocks (4, 5), half as wide, planeGeometry[0]
// lines each; block rows are placed as in the 8-bit full-size classes
// (without the six-block exchange). A block whose rows would leave its plane
// is not written.
//
// A null componentIds reads as code 1, a null quantiser table dequantises
// with 1, a null call record reads as three zeros.
#pragma once

#include "transform/dct/inverse_dct.h"

class CBaseIDCT_10Bit_FullRes_IEEE : public CInverseDCT {
public:
    LibraryResult_t Transform(const i16* in, u16* out, u16 blockCount, const u8* componentIds,
                              const InverseDCTCall_t* call) override;
};

class COptIDCT_10Bit_FullRes_IEEE : public CInverseDCT {
public:
    LibraryResult_t Transform(const i16* in, u16* out, u16 blockCount, const u8* componentIds,
                              const InverseDCTCall_t* call) override;
};
