/*
 * Loads a formatter with the engine's parameter block and works out where each block of an MCU
 * starts. SetParameters stores the layout code, then derives the table from it. It also overwrites
 * the strides and the field offset, so their separate setters must be called after it to take
 * effect. The input formatter's conversions here touch no buffer and report success.
 */
#include "transform/formatter.h"

#include "transform/dct_input_formatter.h"

void WriteMcuBlockStart(u16 (&t)[kBlockStartEntries], u32 mcuLayout) {
    switch (mcuLayout) {
    case 1:
    case 2:
        // Cr before Cb; the lower half keeps its entries.
        t[kBlockLumaUpperLeft] = 0;
        t[kBlockLumaUpperRight] = 8;
        t[kBlockCbUpper] = 24;
        t[kBlockCrUpper] = 16;
        break;
    case 8:
        // The engine's 16x8 MCU: Y0, Y1, Cb, Cr.
        t[kBlockLumaUpperLeft] = 0;
        t[kBlockLumaUpperRight] = 8;
        t[kBlockCbUpper] = 16;
        t[kBlockCrUpper] = 24;
        break;
    // Both Cr blocks precede both Cb blocks in the buffer: upper Cb starts at sample 48 x 8 = 384.
    case 3: {
        static const u16 k[8] = {0, 8, 16, 24, 48, 56, 32, 40};
        for (u32 i = 0; i < 8; ++i) t[i] = k[i];
        break;
    }
    // Chroma blocks alternate in the buffer: Cb, Cr, Cb, Cr.
    case 5: {
        static const u16 k[8] = {0, 8, 16, 24, 32, 48, 40, 56};
        for (u32 i = 0; i < 8; ++i) t[i] = k[i];
        break;
    }
    // The buffer holds the upper pairs of the three components, then their lower pairs, so
    // component 1 takes 0, 8, 48, 56.
    case 7: {
        static const u16 k[kBlockStartEntries] = {0,  8,  16, 24, 32, 40, 48, 56, 0,  8,
                                                  48, 56, 16, 24, 64, 72, 32, 40, 80, 88};
        for (u32 i = 0; i < kBlockStartEntries; ++i) t[i] = k[i];
        break;
    }
    default:
        for (u32 i = 0; i < 8; ++i) t[i] = u16(8 * i);
        break;
    }
}

void Formatter::SetParameters(const FormatterInfo_t& info) {
    chromaSubSampling = info.chromaSubSampling;
    fieldOrder = info.fieldOrder;
    componentOrder = info.componentOrder;
    resolution = info.resolution;
    colorConvertMode = info.colorConvertMode;
    bitDepth = info.bitDepth;
    rowBytes = info.rowBytes;
    rowBytes2 = info.rowBytes2;
    fieldOffset = info.fieldOffset;
    lines = info.lines;
    width = info.width;
    blockRows = info.blockRows;
    mcuColumns = info.mcuColumns;
    padRows = info.padRows;
    singleField = info.singleField;
    mcuLayout = info.mcuLayout;
    colorConvertEnable = info.colorConvertEnable;
    use601Matrix = info.use601Matrix;
    lumaMax = info.lumaMax;
    lumaMin = info.lumaMin;
    chromaMax = info.chromaMax;
    chromaMin = info.chromaMin;
    matrixIndex = info.matrixIndex;
    planarSampleCode = info.planarSampleCode;
    chromaFilter = info.chromaFilter;
    planarFieldSplit = info.planarFieldSplit;
    planar420Step = info.planar420Step;
    // Must follow the mcuLayout copy. Entries the layout does not write survive from an earlier
    // set-up: going from layout 7 to 8, entry 2 stays 16.
    WriteMcuBlockStart(blockStart, mcuLayout);
}

void Formatter::SetLineStrides(u32 rowBytesValue) {
    rowBytes = rowBytesValue;
    rowBytes2 = rowBytesValue;
}

void Formatter::SetFieldOffset(u32 offset) { fieldOffset = offset; }

// --- CDCTInputFormatter ------------------------------------------------------

LibraryResult_t CDCTInputFormatter::FormatBlocks(const void*, i16*, u32, u32, DCTInputCall_t*) {
    return kLibOk;
}

LibraryResult_t CDCTInputFormatter::ConvertToPlanar(const void*, void*, u32, u32,
                                                    DCTInputCall_t*) {
    return kLibOk;
}

LibraryResult_t CDCTInputFormatter::SetParameters(const FormatterInfo_t& info) {
    // The qualifier matters: an unqualified call would find this method again and recurse.
    Formatter::SetParameters(info);
    ready = 1;
    return kLibOk;
}
