// CDCTOutputFormatter: the base of the output formatters (decoded sample
// blocks into host pixels), with the line geometry that places the MCU rows
// in the host picture and the three line buffers of the planar writers.
#pragma once

#include <cstddef>

#include "platform/types.h"
#include "transform/dct_output_call.h"
#include "transform/formatter.h"
#include "transform/formatter_info.h"
#include "transform/library_result.h"
#include "transform/planar_call.h"

class CDCTOutputFormatter : public Formatter {
public:
    CDCTOutputFormatter();
    ~CDCTOutputFormatter() override;  // slot 0: releases the line buffers

    CDCTOutputFormatter(const CDCTOutputFormatter&) = delete;
    CDCTOutputFormatter& operator=(const CDCTOutputFormatter&) = delete;

    // Slot 1. Sets the parameters, then (re)sizes the line buffers to
    // width + 80, width / 2 + 80 and width / 2 + 80 bytes. Returns 0, or -4
    // when a buffer cannot be had; the formatter is then not ready (the
    // buffer that failed is absent, those resized before it remain).
    // Overrides that run this Init pass its -4 on and leave ready 0.
    virtual LibraryResult_t Init(const FormatterInfo_t& info);
    // Slot 2. Writes mcuCount MCUs of decoded samples (the 8-bit value times
    // 64) as pixels at `dst`. Concrete classes answer -1 while not ready and
    // -2 for a null src or dst first. `reserved` is always 0. The samples may
    // be changed (colour conversion, chroma widening).
    virtual LibraryResult_t FormatBlocks(u16* src, void* dst, u32 reserved, u32 mcuCount,
                                         DCTOutputCall_t* call);
    // Slot 3.
    virtual LibraryResult_t ReservedOperation();
    // Slot 4. Planar 4:2:2 lines into host rows. The lines are bytes, or
    // 16-bit samples for the _10BitIn classes. `call` may be null for one line.
    virtual LibraryResult_t ConvertFromPlanar(const void* y, const void* cb, const void* cr,
                                              void* dst, u32 firstLine, u32 lineCount,
                                              PlanarCall_t* call);
    // Slot 5. `unused` is not read by any class.
    virtual LibraryResult_t ConvertFromPlanar420(const void* luma, const void* chroma, void* dst,
                                                 u64 unused, u32 lineCount, PlanarCall_t* call);

    // Derives linePitch, secondFieldOffset and the geometry below from the
    // parameters, componentsPerPixel and the call record. bytesPerSample is the
    // width of one stored sample of the host picture (1, 2 or 4). Returns 0.
    LibraryResult_t UpdateGeometry(const DCTOutputCall_t* call, u32 bytesPerSample);

    // For the FormatBlocks of the families, after UpdateGeometry: when the
    // call's lastMcuRow is 1, sets firstRows and secondRows so that only the
    // 16 - padRows rows of the MCU row that lie in the picture are written
    // (padRows up to 8: 8 and 8 - padRows, except at full size with the
    // call's geometryFlag and halvesSideBySide both set, where the larger
    // half comes first; above 8: 16 - padRows and 0; 16 and above: none).
    void ApplyLastMcuRow(const DCTOutputCall_t* call);

    // Test seam: the reallocation that Init uses for the line buffers
    // (std::realloc when null).
    using ReallocFn = void* (*)(void* block, std::size_t bytes);
    static void SetLineBufferReallocForTest(ReallocFn fn);

    u32 ready = 0;  // alias: isReady

    // Geometry derived by UpdateGeometry.
    u16 extraPasses = 0;      // alias: reducedFieldSplit. Passes beyond the first
    u16 firstRows = 0;        // aliases: upperRows, upperLines
    u16 secondRows = 0;       // aliases: lowerRows, lowerLines
    u16 rowStep = 1;
    u16 columnStep = 1;       // aliases: pairStep, chromaRowStep
    u16 parityBase = 0;       // aliases: fieldParity, fieldPhase
    u16 rowDivisor = 1;       // aliases: rowsPerLine, lineDivisor
    u16 firstRow = 0;
    u16 lineMultiplier = 0;   // aliases: lineStep, lineSpacing (as a geometry member)
    u16 rowShift = 0;         // aliases: blockRowShift, reducedRowShift
    u16 mcuStep = 0;          // alias: mcuBytes
    // Positions of the components within a pixel group (aliases: posY0, posCb,
    // posY1, posCr in this order for the YCbCr classes), set by FormatBlocks.
    u16 componentPos[4] = {};
    u32 skipFirstPart = 0;            // aliases: sideBySide, useLowerBlocks, reducedAltField
    u32 firstPartInSecondField = 0;   // aliases: upperFieldSelect, upperToSecondField
    u32 secondPartInSecondField = 0;  // aliases: lowerFieldSelect, lowerToSecondField

    // Line buffers (luma, Cb, Cr) and their 16-byte-aligned views.
    // aliases: lineStorageY/Cb/Cr; views alignedLineY/Cb/Cr.
    u8* lineBufferY = nullptr;
    u8* lineBufferCb = nullptr;
    u8* lineBufferCr = nullptr;
    u8* lineY = nullptr;
    u8* lineCb = nullptr;
    u8* lineCr = nullptr;
    // Bytes held by each line buffer (0 while absent).
    u32 lineBufferYSize = 0;
    u32 lineBufferCbSize = 0;
    u32 lineBufferCrSize = 0;

private:
    void ReleaseLineBuffers();
};
