// DCTOutputCall_t: the record passed with every output FormatBlocks call.
// A caller zero-fills the record before it sets fields.
#pragma once

#include "platform/types.h"

struct DCTOutputCall_t {
    // aliases: partialRow, partialStrip, partialRows, lastRow.
    // 1: this MCU row holds the last lines; the formatter writes 16 - padRows
    // rows (it sets firstRows / secondRows itself after UpdateGeometry).
    u32 lastMcuRow = 0;
    // aliases: fieldSelect, fieldPerBlockRow, fieldSplitMcu, fieldPairMcu.
    // Selects the alternate-line geometry of UpdateGeometry.
    u32 geometryFlag = 0;
    // aliases: separateHalves, separateChromaHalves, chromaHalves.
    // The chroma-halved path (subsampling code 32) widens the chroma blocks.
    u32 widenChroma = 0;
    // aliases: lowerHalfRight, wideMcu, blockRowsSideBySide, splitRowQuads.
    // The second half of a 16x16 MCU goes to the right of the first.
    u8 halvesSideBySide = 0;
    // aliases: tenBitPlanes, twoBitPlane, extendedFieldGap, widePitchField.
    // Set by the formatter before UpdateGeometry: 1 for the split-plane
    // ten-bit formatters (the second-field offset then covers both planes).
    u8 splitPlanes = 0;
    u8* secondPlane = nullptr;  // cursor in the 2-bit plane of a split-plane picture
    u8* firstPlane = nullptr;   // cursor in the 8-bit plane of a split-plane picture
    u32 v210Phase = 0;
};
