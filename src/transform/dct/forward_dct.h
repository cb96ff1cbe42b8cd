// CForwardDCT: the interface of the encoder's forward 8x8 transforms. The
// engine obtains one from the transform factory, gives it its parameters with
// SetParameters, calls Transform once per MCU and deletes it through the
// virtual destructor.
#pragma once

#include "platform/types.h"
#include "transform/dct/dct_info.h"
#include "transform/library_result.h"

class CForwardDCT {
public:
    CForwardDCT() = default;
    virtual ~CForwardDCT() = default;  // slot 0

    CForwardDCT(const CForwardDCT&) = delete;
    CForwardDCT& operator=(const CForwardDCT&) = delete;

    // Slot 1. Transforms mcuCount MCUs of blocksPerMcu blocks (64 level-shifted
    // samples each, row order) from `in` into coefficients at the same
    // positions of `out` (which may be `in`). componentIds: one JPEG component
    // id per block of an MCU. quantTables: two pointers to 64 single-precision
    // quantisers in zigzag order, [0] for component 1, [1] for the others.
    // The default does nothing and answers 0.
    virtual LibraryResult_t Transform(const i16* in, i16* out, u16 mcuCount, const u8* componentIds,
                                      const float* const* quantTables);
    // Slot 2. Chooses the block kernel of the 8-bit classes; always 0.
    virtual i32 SelectKernel(i32 kernelCode) = 0;

    // Copies flagA, flagB and blocksPerMcu and makes the object ready. The
    // kernel stays as it is. Always 0.
    i32 SetParameters(const DCTInfo_t& info);

    u8 flagA = 1;           // output order and (SSE2 8-bit) quantise switch
    u8 flagB = 0;           // read by no forward transform
    i32 blocksPerMcu = 0;   // the engine sets 4; below 1 no block is processed
    u32 ready = 0;          // 1 once SetParameters has run
};
