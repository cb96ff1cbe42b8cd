// PlanarCall_t (also called PlanarLinesCall_t): the record passed with
// ConvertFromPlanar and ConvertFromPlanar420 (the resamplers fill it; they
// may pass null when one line of 4:2:2 is written).
//
// Other spellings of the members met in the formatter families' notes:
//
//   member         also called
//   chromaPhase    interpolateChroma, chromaShiftDown
//   chromaPerLine  progressive, chromaMode, chromaLinePerLine
//   lineStep       lineSpacing, strideFactor, destLineStep
//   topEdge        firstStrip, firstBand
//   bottomEdge     lastStrip, lastBand
#pragma once

#include "platform/types.h"

struct PlanarCall_t {
    void* reserved0 = nullptr;   // not read by any formatter
    void* reserved1 = nullptr;
    u8* secondPlane = nullptr;   // third pointer field: position in the 2-bit plane
    u8* firstPlane = nullptr;    // fourth pointer field: position in the 8-bit plane
    u32 chromaPhase = 0;         // 0: chroma row k belongs to output line 2k
    u32 chromaPerLine = 0;       // 4:2:0 planes: 1 a progressive plan, else a field plan
    u8 lineStep = 0;             // output rows from one written row to the next
    u32 topEdge = 0;             // non-zero: no chroma line above the strip (4:2:0)
    u32 bottomEdge = 0;          // non-zero: no chroma line below the strip (4:2:0)
};
