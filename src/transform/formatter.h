// Formatter: the base of every pixel formatter and of the colour-conversion
// members. It holds the copy of the parameter block that the formatter works
// with, the MCU block-start table and the line geometry.
#pragma once

#include "platform/types.h"
#include "transform/formatter_info.h"
#include "transform/mcu_block_start.h"

class Formatter {
public:
    Formatter() = default;
    virtual ~Formatter() = default;

    // Copies every field of the block except rasterGeometry into the member
    // of the same name and writes the block-start entries of its mcuLayout.
    void SetParameters(const FormatterInfo_t& info);
    // Sets rowBytes and rowBytes2.
    void SetLineStrides(u32 rowBytesValue);
    void SetFieldOffset(u32 offset);

    u32 chromaSubSampling = 0;
    u32 fieldOrder = 0;
    u32 componentOrder = 0;
    u32 resolution = 0;
    u32 colorConvertMode = 0;
    u8 bitDepth = 0;
    u32 rowBytes = 0;
    u32 rowBytes2 = 0;
    u32 fieldOffset = 0;
    u16 lines = 0;
    u16 width = 0;
    u16 blockRows = 0;
    u16 mcuColumns = 0;
    u16 padRows = 0;             // alias: topSkip
    // aliases: pixelBytes, samplesPerPixel. Samples per pixel position in the
    // host layout; set by each concrete FormatBlocks before UpdateGeometry.
    u8 componentsPerPixel = 0;
    // Derived by CDCTOutputFormatter::UpdateGeometry, in samples.
    u32 secondFieldOffset = 0;   // alias: secondFieldStart
    u32 linePitch = 0;           // alias: lineStride (as the line distance)
    u32 singleField = 1;
    u32 mcuLayout = 0;
    // The MCU block-start table (aliases: blockOffsets, blockPos, mcuBlockTable);
    // indices in mcu_block_start.h.
    u16 blockStart[kBlockStartEntries] = {};
    u32 colorConvertEnable = 0;
    u32 use601Matrix = 0;
    u16 lumaMax = 0;
    u16 lumaMin = 0;
    u16 chromaMax = 0;
    u16 chromaMin = 0;
    u16 matrixIndex = 0;
    u32 planarSampleCode = 2;    // aliases: planarLayout, planarSampleSize
    u32 chromaFilter = 0;
    u32 planarFieldSplit = 0;    // aliases: planarOneField, planarFieldOnly
    u32 planar420Step = 0;       // alias: planarHalfStep
};
