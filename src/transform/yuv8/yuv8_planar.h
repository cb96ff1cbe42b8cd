// Planar line operations of the 8-bit YCbCr formatters, both twins: packed
// lines into planes (ConvertToPlanar) and planar lines into packed lines
// (ConvertFromPlanar: 4:2:2 lines, and in the SSE2 twin 4:2:0 planes;
// ConvertFromPlanar420: a Y plane with an interleaved CbCr plane). Every
// one converts exactly `width` pixels per line, reads and writes no line
// outside the planes and picture it is given, and answers -2 for a null
// pointer or a record that its mode reads.
#pragma once

#include "platform/types.h"
#include "transform/color_conversion.h"
#include "transform/dct_input_formatter.h"
#include "transform/dct_output_formatter.h"

namespace yuv8 {

LibraryResult_t ConvertToPlanar(CDCTInputFormatter& f, bool sse2, const void* src, void* planes,
                                u32 firstLine, u32 endLine, const DCTInputCall_t* call);

// conversion: the SSE2 twin's colour-conversion member (null for the scalar twin).
LibraryResult_t ConvertFromPlanar(CDCTOutputFormatter& f, const OptColorConversion* conversion,
                                  const void* y, const void* cb, const void* cr, void* dst,
                                  u32 firstLine, u32 count, const PlanarCall_t* call);

LibraryResult_t ConvertFromPlanar420(const CDCTOutputFormatter& f, bool sse2, const void* luma,
                                     const void* chroma, void* out, u32 lines,
                                     const PlanarCall_t* call);

// The packed line writer shared by the planar operations. Output pair i
// takes luma samples 2 s i and 2 s i + s and chroma sample s i (s = step:
// 1 full, 2 half, 4 quarter size) of the planar line; chroma is one line or
// the rounding-up mean of two.
struct ChromaLine {
    const u8* cb;
    const u8* cr;
    u32 step;  // bytes from chroma sample k to k + 1 (1: separate planes, 2: interleaved)
};
struct PlanarLine {
    const u8* y;
    ChromaLine a;
    const ChromaLine* b;  // second line of a mean, or null
};
enum class Convert { None, OutputPairs, SourcePairs };
struct PackRules {
    u32 pairs;          // output pairs written
    u32 step;           // 1, 2 or 4
    bool cbFirst;       // Cb Y0 Cr Y1, else Y0 Cb Y1 Cr
    u32 clampPairs;     // pairs from the start whose bytes are limited to 1..254
    Convert convert;    // SourcePairs: each luma sample with its own source pair's chroma
    u32 convertMode;    // colorConvertMode
};
void WritePackedLine(u8* dst, const PlanarLine& src, const PackRules& rules);

}  // namespace yuv8
