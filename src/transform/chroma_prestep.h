// The chroma pre-steps of the output formatters: chroma codes 32 (chroma
// halved horizontally) and 8 (chroma taken from alternate lines) widen the
// chroma blocks of an MCU in place before its rows are written. The blocks
// start at the Cr entry of the block-start table (two input blocks, each with
// a free block after it); a pre-step runs only when every block it touches
// lies inside the MCU's 512 samples and clear of its luma blocks.
#pragma once

#include "transform/dct_output_formatter.h"

namespace mcu_walk {

struct ChromaPreStep {
    // Where a block's chroma lines lie: its half rows (left halves of rows 0
    // to 3 with the left halves of rows 4 to 7, then the right halves in
    // reverse) or its rows.
    bool halfRows;
    // Every value written through the clamp table (re-quantised), or as it is.
    bool clampTable;
    // Code 8: the second input block's lines one row pair lower than the
    // first's, or placed as the first's.
    bool secondOneRowPairLower;
    // Half and quarter size: the reduced blocks widened as well, or only
    // re-quantised where they are.
    bool widenReduced;
};

void ApplyChromaPreStep(const CDCTOutputFormatter& f, u16* slot, const DCTOutputCall_t& call,
                        const ChromaPreStep& step);

}  // namespace mcu_walk
