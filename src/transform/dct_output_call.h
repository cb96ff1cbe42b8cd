// DCTOutputCall_t: the record passed with every output FormatBlocks call.
// A caller zero-fills the record before it sets fields.
//
// Other spellings of the members met in the formatter families' notes:
//
//   member            also called
//   lastMcuRow        partialRow, partialStrip, partialRows, lastRow, applyTopSkip
//   geometryFlag      fieldSelect, fieldPerBlockRow, fieldSplitMcu, fieldPairMcu
//   widenChroma       separateHalves, separateChromaHalves, chromaHalves, splitChromaHalves
//   halvesSideBySide  lowerHalfRight, blockRowsSideBySide, splitRowQuads
//   splitPlanes       tenBitPlanes, twoBitPlane, extendedFieldGap, widePitchField
#pragma once

#include "platform/types.h"

struct DCTOutputCall_t {
    // 1: this MCU row holds the last lines (see CDCTOutputFormatter::ApplyLastMcuRow).
    u32 lastMcuRow = 0;
    // Non-zero selects the alternate-line geometry of UpdateGeometry.
    u32 geometryFlag = 0;
    // Chroma code 32: non-zero widens each half of a chroma row on its own.
    u32 widenChroma = 0;
    // Non-zero writes the second half of a 16x16 MCU right of the first, not below.
    u8 halvesSideBySide = 0;
    // Set by the formatter: 1 for split-plane ten-bit pictures (wider field offset).
    u8 splitPlanes = 0;
    u8* secondPlane = nullptr;  // cursor in the 2-bit plane of a split-plane picture
    u8* firstPlane = nullptr;   // cursor in the 8-bit plane of a split-plane picture
    u32 v210Phase = 0;          // 0, 10 or 20: where the MCU starts in the V210 groups
};
