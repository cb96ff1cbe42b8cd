// Inverse 8x8 DCT of 8-bit samples at full size: the scalar class and its
// SSE2 twin.
//
// Per block: optional dequantisation, a separable fixed-point fast inverse
// DCT of Lee's type, the level shift of 128 and a clamp to 0..255; each
// sample is stored as the 8-bit value times 64 (natural row order). The
// transform works on the bit-reversed coefficient layout (BitReversedIndex):
// the SSE2 class takes coefficients and quantisers in that layout (or in
// zigzag / natural order with reorderInput / transposeInput), the scalar
// class dequantises natural-order blocks with natural-order tables.
//
// Differences between the twins (all other arithmetic is identical):
//  - the SSE2 class alone skips blocks whose code (componentIds[i mod
//    blocksPerMcu]) is 0, takes zigzag input, saturates coefficients to
//    -1024..1023 (clampCoefficients), scales by 8 or 16 and has mismatch
//    control; the scalar class always scales by 16;
//  - both limit a dequantised coefficient to -1024..1023 (the product
//    saturated to 16 bits first), the SSE2 class only with clampCoefficients
//    1, which the engine always sets;
//  - input-scaling constants differ (a sample can come out 1 apart);
//  - clamped samples (unclampedOutput 0) never come from a wrapped value: the
//    scalar class forms every value exactly; the SSE2 class keeps 16-bit
//    lanes, saturating its last sums and the level shift, and transforms a
//    block whose passes could wrap elsewhere by the same design with exact
//    values (the same results wherever no value leaves 16 bits), so a sample
//    beyond the range is clamped to the end it lies beyond. The unclamped
//    output keeps the 16-bit arithmetic: the SSE2 class wraps sums and
//    saturates products, the scalar class reduces every named value to 16
//    bits but forms the last sums exactly;
//  - unclamped output: SSE2 mode 1 (y + 16 / 15) >> 5, modes 2 and up the
//    level-shifted value times 64 unclamped; scalar any non-zero mode
//    (y + 32 / 31) >> 6;
//  - direct mode with unclampedOutput: the SSE2 class writes the planes, the
//    scalar class the block output; the six-block arrangement is SSE2 only.
//
// Direct mode (directMode 1): the output is three planes of 16-bit samples
// laid end to end (Y with planeGeometry[1] samples per line, then Cb and Cr
// with half as many, planeGeometry[0] lines each); each sample is stored as
// the clamped value times 4. With wideMcu and alternateLines both set both
// classes use the 32 x 8 arrangement. A block whose rows would leave its
// plane (lineOffset too far right, or planes too small for the MCU) is not
// written.
//
// With blocksPerMcu below 1 the SSE2 skip test reads componentIds[i mod 8].
// A null componentIds reads as code 1 for every block; a null quantiser
// table dequantises with 1; a null call record reads as three zeros.
#pragma once

#include "transform/dct/inverse_dct.h"

class CBaseIDCT_8Bit_FullRes_IEEE : public CInverseDCT {
public:
    LibraryResult_t Transform(const i16* in, u16* out, u16 blockCount, const u8* componentIds,
                              const InverseDCTCall_t* call) override;
};

class COptIDCT_8Bit_FullRes_IEEE : public CInverseDCT {
public:
    LibraryResult_t Transform(const i16* in, u16* out, u16 blockCount, const u8* componentIds,
                              const InverseDCTCall_t* call) override;
};

namespace idct_detail {

// Where block row 0 of each block number (i mod 8) of a direct-mode call
// goes, and how far apart the rows of the block are. A block whose rows
// would leave its plane (as planeGeometry and lineOffset describe it) is not
// valid and is not written.
struct DirectTarget {
    u16* row0[8];
    std::size_t rowStride[8];
    bool valid[8];
};

// What differs between the classes that share the table.
struct DirectLayout {
    bool swapSixBlock;  // blocks 5 and 6 exchange destinations for a six-block MCU
    bool crFirst;       // blocks 4 and 5 go to the third plane, 6 and 7 to the second
};

// Prepares the destinations of a direct-mode call of blockCount blocks into
// three planes of 16-bit samples from `out`: Y (planeGeometry[1] per line),
// then two chroma planes of half that width, planeGeometry[0] lines each.
// Only the codes of the call's own blocks are read.
void PrepareDirectTargets(const CInverseDCT& dct, u16* out, const u8* componentIds, u16 blockCount,
                          const InverseDCTCall_t& call, const DirectLayout& layout,
                          DirectTarget& target);

}  // namespace idct_detail
