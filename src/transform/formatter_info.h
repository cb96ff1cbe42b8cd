// FormatterInfo_t: the parameter block that the engine fills at each set-up
// (one for the input side, one for the output side) and that a formatter
// copies into its members with Formatter::SetParameters.
//
// Other spellings of the members met in the formatter families' notes:
//
//   member            also called
//   padRows           topSkip
//   planarSampleCode  planarLayout, planarSampleSize
//   planarFieldSplit  planarOneField, planarFieldOnly
//   planar420Step     planarHalfStep
#pragma once

#include "platform/types.h"

class FormatterInfo_t {
public:
    virtual ~FormatterInfo_t() = default;

    // Chroma subsampling code: 1 4:2:2, 8 chroma from alternate lines,
    // 32 chroma halved horizontally (256 4:2:0 planes in the planar writers).
    u32 chromaSubSampling = 0;
    u32 fieldOrder = 0;        // host DF_BufferFieldOrder_t or the engine's field code
    u32 rasterGeometry = 0;    // DF_RasterGeometryType_t; not copied into a formatter
    u32 componentOrder = 0;    // DF_ColorComponentOrder_t
    u32 resolution = 0;        // 1 full, 2 half, 4 quarter size
    u16 lumaMax = 0;           // clip limits of the samples
    u16 lumaMin = 0;
    u16 chromaMax = 0;
    u16 chromaMin = 0;
    u8 bitDepth = 0;           // level shift is 1 << (bitDepth - 1)
    u32 rowBytes = 0;          // bytes from one host line to the next
    u32 rowBytes2 = 0;         // second copy; the one the output geometry reads
    u32 fieldOffset = 0;       // byte offset of the second field (or plane)
    u16 lines = 0;             // lines of one field of the coded raster
    u16 width = 0;             // pixels per line of the coded raster
    u16 blockRows = 0;         // (lines + 7) / 8
    u16 mcuColumns = 0;
    u16 padRows = 0;           // rows of the last MCU row below the picture
    u32 singleField = 1;       // 1 one field, 0 two fields
    u32 mcuLayout = 0;         // MCU layout code (see mcu_block_start.h)
    u32 colorConvertEnable = 0;
    u32 colorConvertMode = 0;  // DF_ColorSpace_t of the target: 8 Rec. 709, 4 Rec. 601
    u32 use601Matrix = 0;      // non-zero: RGB conversions use the Rec. 601 weights
    u16 matrixIndex = 0;       // matrix selector of the RGB planar 4:2:0 conversions
    u32 planarSampleCode = 2;  // planar sample width: 2 two bytes, 3 four bytes, else one
    u32 chromaFilter = 0;      // tent filter of the RGB input formatters
    u32 planarFieldSplit = 0;  // field placement switch of the input planar conversion
    u32 planar420Step = 0;     // 1: the planar 4:2:0 source advances by half the line step
};
