// PlanarCall_t: the record passed with ConvertFromPlanar and
// ConvertFromPlanar420 (the resamplers fill it; they may pass null when one
// line of 4:2:2 is written).
#pragma once

#include "platform/types.h"

struct PlanarCall_t {
    void* reserved0 = nullptr;   // not read by any formatter
    void* reserved1 = nullptr;
    u8* secondPlane = nullptr;   // third pointer field: position in the 2-bit plane
    u8* firstPlane = nullptr;    // fourth pointer field: position in the 8-bit plane
    // aliases: interpolateChroma. 0: chroma row k belongs to output line 2k.
    u32 chromaPhase = 0;
    // aliases: progressive, chromaMode. 1: one chroma row per output line.
    u32 chromaPerLine = 0;
    u8 lineStep = 0;             // aliases: lineSpacing, strideFactor
    u32 topEdge = 0;             // aliases: firstStrip, firstBand
    u32 bottomEdge = 0;          // aliases: lastStrip, lastBand
};
