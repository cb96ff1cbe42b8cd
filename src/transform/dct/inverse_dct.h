// CInverseDCT: the interface of the decoder's inverse 8x8 transforms (full,
// half and quarter size). The engine obtains one from the transform factory,
// copies its parameter block in with SetParameters (again whenever the
// quantiser tables change) and calls Transform per MCU or per block.
#pragma once

#include "platform/types.h"
#include "transform/dct/dct_info.h"
#include "transform/library_result.h"

// The per-call record of CInverseDCT::Transform.
struct InverseDCTCall_t {
    u32 wideMcu = 0;         // direct mode: the four luma blocks stand side by side (32 x 8)
    u32 lineOffset = 0;      // direct mode: byte offset of the MCU inside a luma line
    u32 alternateLines = 0;  // block rows go to every other line (two-field pictures)
};

class CInverseDCT {
public:
    CInverseDCT() = default;
    virtual ~CInverseDCT() = default;  // slot 0

    CInverseDCT(const CInverseDCT&) = delete;
    CInverseDCT& operator=(const CInverseDCT&) = delete;

    // Slot 1. Inverse-transforms blockCount blocks of 64 coefficients from
    // `in` into blocks of 64 output words at `out` (block i at value 64 i).
    // Block i takes its component code from componentIds[i mod 8]: 1 selects
    // quantTable[0] and the luma treatment, any other code quantTable[1].
    // The default does nothing and answers 1.
    virtual LibraryResult_t Transform(const i16* in, u16* out, u16 blockCount, const u8* componentIds,
                                      const InverseDCTCall_t* call);

    // Copies every member below but `ready` from the block and makes the
    // object ready. Always 0.
    i32 SetParameters(const DCTInfo_t& info);

    u8 flagA = 0;
    u8 flagB = 0;
    u32 fieldOrder = 0;
    u32 resolution = 0;          // 1 full, 2 half, 4 quarter
    u32 directMode = 0;          // 1: planar output lines written by the transform
    u32 planeGeometry[5] = {};   // direct mode: [0] lines per plane, [1] luma samples per line
    u32 singleField = 1;
    u32 dequantize = 0;          // copy of DCTInfo_t::quantByComponent
    const u16* quantTable[2] = {nullptr, nullptr};
    u32 ready = 0;
    u32 mismatchControl = 0;
    u32 reorderInput = 0;
    u32 clampCoefficients = 0;
    u32 unclampedOutput = 0;
    u32 transposeInput = 0;
    i32 blocksPerMcu = 0;
};
