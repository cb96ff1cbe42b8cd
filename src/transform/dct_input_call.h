// DCTInputCall_t: the record passed with every input FormatBlocks call.
//
// Other spellings of the members met in the formatter families' notes:
//
//   member         also called
//   halvesStacked  stackedHalves
#pragma once

#include "platform/types.h"

struct DCTInputCall_t {
    // Non-zero with padRows non-zero: rows below the picture are not read and
    // the blocks are first filled with the level shift minus 1.
    u32 blankFill = 0;
    u32 noLevelShift = 0;   // non-zero: samples are stored without the level shift
    // Non-zero takes the second half of a 16x16 MCU from below the first, zero from its right.
    u32 halvesStacked = 0;
    const u8* secondPlane = nullptr;  // cursor in the 2-bit plane of a split-plane picture
    const u8* firstPlane = nullptr;   // cursor in the first plane (the call's source)
    u32 v210Phase = 0;      // 0, 10 or 20: where the MCU starts in the V210 groups
};
