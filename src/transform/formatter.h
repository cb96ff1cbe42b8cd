// Formatter: the base of every pixel formatter and of the colour-conversion
// members. It holds the copy of the parameter block that the formatter works
// with, the MCU block-start table and the line geometry.
//
// Other spellings of the members met in the formatter families' notes:
//
//   member              also called
//   padRows             topSkip
//   componentsPerPixel  pixelBytes, samplesPerPixel
//   secondFieldOffset   secondFieldStart
//   linePitch           lineStride (as the line distance)
//   blockStart          blockOffsets, blockPos, mcuBlockTable, mcuBlockOffsets
//   planarSampleCode    planarLayout, planarSampleSize
//   planarFieldSplit    planarOneField, planarFieldOnly
//   planar420Step       planarHalfStep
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
    u16 padRows = 0;             // rows of the last MCU row below the picture
    // Samples per pixel position in the host layout; set by FormatBlocks before UpdateGeometry.
    u8 componentsPerPixel = 0;
    // Derived by CDCTOutputFormatter::UpdateGeometry, in samples.
    u32 secondFieldOffset = 0;   // start of the second field
    u32 linePitch = 0;           // distance from one host line to the next
    u32 singleField = 1;
    u32 mcuLayout = 0;
    // The MCU block-start table; indices in mcu_block_start.h.
    u16 blockStart[kBlockStartEntries] = {};
    u32 colorConvertEnable = 0;
    u32 use601Matrix = 0;
    u16 lumaMax = 0;
    u16 lumaMin = 0;
    u16 chromaMax = 0;
    u16 chromaMin = 0;
    u16 matrixIndex = 0;
    u32 planarSampleCode = 2;    // planar sample width: 2 two bytes, 3 four bytes, else one
    u32 chromaFilter = 0;
    u32 planarFieldSplit = 0;    // field placement switch of the input planar conversion
    u32 planar420Step = 0;       // 1: the planar 4:2:0 source advances by half the line step
};
