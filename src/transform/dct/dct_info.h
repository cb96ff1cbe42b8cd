// DCTInfo_t: the parameter block of the block transforms. The engine keeps
// and fills one; CForwardDCT::SetParameters and CInverseDCT::SetParameters
// copy what they use out of it.
#pragma once

#include "platform/types.h"

struct DCTInfo_t {
    u8 flagA = 0;               // forward: output order / quantise switch (encode sets 2)
    u8 flagB = 0;               // read by no transform
    u32 fieldOrder = 0;         // the engine's field-order code of the picture
    u32 resolution = 0;         // 1 full, 2 half, 4 quarter size
    u32 singleField = 0;        // 0 two-field picture, otherwise 1
    u32 directMode = 0;         // 1: the inverse transform writes planar lines itself
    u32 planeGeometry[5] = {};  // plane sizes of the direct mode
    // alias: dequantize. 1: the inverse transform multiplies each coefficient
    // by its quantiser (quantTable[0] for component 1, [1] for the others).
    u32 quantByComponent = 0;
    u32 reserved = 0;           // read by no transform
    // Decode: 64 quantisers each; [0] for component id 1, [1] for the others.
    const u16* quantTable[2] = {nullptr, nullptr};
    u32 blocksPerMcu = 0;       // the engine sets 4
    u32 mismatchControl = 0;    // parity correction of the last coefficient
    u32 reorderInput = 0;       // coefficients arrive in zigzag scan order
    u32 clampCoefficients = 0;  // saturate dequantised coefficients to -1024..1023
    u32 unclampedOutput = 0;    // samples written without the final clamp
    u32 transposeInput = 0;     // coefficients arrive in natural row order
};
