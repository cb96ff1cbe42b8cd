// The MCU block-start table of a formatter: where each block of an MCU lies
// in the McuBlockBuffer, in units of 8 samples (entry x 8 = sample index).
//
// McuBlockBuffer: per MCU the blocks of 64 16-bit samples in row order
// (8 rows of 8). Layout 8, the engine's 16x8 4:2:2 MCU, is Y0, Y1, Cb, Cr at
// samples 0, 64, 128, 192. Encode side: level-shifted signed samples; decode
// side: the 8-bit sample times 64 (after a Rec. 601 / Rec. 709 conversion of
// the blocks: a ten-bit value times 16).
#pragma once

#include "platform/types.h"

// Entry indices (the table is also called blockOffsets or blockPos). "Upper" and
// "lower" are the first and second 16x8 halves of a 16x16 MCU.
enum McuBlockEntry : u32 {
    kBlockLumaUpperLeft = 0,
    kBlockLumaUpperRight = 1,
    kBlockLumaLowerLeft = 2,
    kBlockLumaLowerRight = 3,
    kBlockCbUpper = 4,
    kBlockCbLower = 5,
    kBlockCrUpper = 6,
    kBlockCrLower = 7,
    // Layout 7 only: three components with four blocks each (upper left,
    // upper right, lower left, lower right).
    kBlockComponent1 = 8,
    kBlockComponent2 = 12,
    kBlockComponent3 = 16,
    kBlockStartEntries = 20,
};

// Samples of one MCU of 4 blocks (layouts 8 and 2) and of 8 blocks.
constexpr u32 kMcuSamples4Blocks = 256;
constexpr u32 kMcuSamples8Blocks = 512;

// Writes the entries that `mcuLayout` defines; the others keep their values.
//   1, 2: luma upper 0, 8; Cb upper 24; Cr upper 16
//   3:    0, 8, 16, 24, Cb 48, 56, Cr 32, 40
//   5:    0, 8, 16, 24, Cb 32, 48, Cr 40, 56
//   7:    0 .. 56 in order, and the twelve three-component entries
//   8:    luma upper 0, 8; Cb upper 16; Cr upper 24
//   any other: 0, 8, 16, 24, 32, 40, 48, 56
void WriteMcuBlockStart(u16 (&table)[kBlockStartEntries], u32 mcuLayout);
