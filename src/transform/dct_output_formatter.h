// CDCTOutputFormatter: the base of the output formatters (decoded sample
// blocks into host pixels), with the line geometry that places the MCU rows
// in the host picture and the three line buffers of the planar writers.
//
// Other spellings of the members met in the formatter families' notes:
//
//   member                   also called
//   ready                    isReady
//   extraPasses              reducedFieldSplit
//   firstRows                upperRows, upperLines
//   secondRows               lowerRows, lowerLines
//   columnStep               pairStep, chromaRowStep
//   parityBase               fieldParity, fieldPhase
//   rowDivisor               rowsPerLine, lineDivisor
//   lineMultiplier           lineStep, lineSpacing
//   rowShift                 blockRowShift, reducedRowShift
//   mcuStep                  mcuBytes
//   componentPos[0..3]       posY0, posCb, posY1, posCr (YCbCr classes);
//                            alphaIndex, redIndex, greenIndex, blueIndex
//                            (RGB pixels of four samples; threeWordIndex and
//                            fourWordIndex for the RGB-coded classes)
//   skipFirstPart            sideBySide, useLowerBlocks, reducedAltField, offsetUpperRows
//   firstPartInSecondField   upperFieldSelect, upperToSecondField, upperRowsSecondField
//   secondPartInSecondField  lowerFieldSelect, lowerToSecondField, lowerRowsSecondField
//   lineBufferY/Cb/Cr        lineStorageY/Cb/Cr
//   lineY/Cb/Cr              alignedLineY/Cb/Cr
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
    // width of one stored sample of the host picture (1, 2 or 4). Returns 0,
    // or -3 when the second field would start 4 GiB or more into the picture
    // (secondFieldOffset is then 0 and FormatBlocks writes nothing).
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

    u32 ready = 0;

    // Geometry derived by UpdateGeometry.
    u16 extraPasses = 0;      // passes over the MCU beyond the first
    u16 firstRows = 0;        // rows written from the first half of the MCU
    u16 secondRows = 0;       // rows written from the second half
    u16 rowStep = 1;          // rows advanced per written row
    u16 columnStep = 1;       // samples advanced per written sample
    u16 parityBase = 0;       // added to a row's index: an odd sum goes to the second field
    u16 rowDivisor = 1;       // MCU rows per host line
    u16 firstRow = 0;         // row at which writing starts
    u16 lineMultiplier = 0;   // host lines advanced per line index
    u16 rowShift = 0;         // right shift of a row's sample index within a block
    u16 mcuStep = 0;          // samples the write position advances per MCU
    u16 componentPos[4] = {}; // byte positions of the components in a pixel group
    u32 skipFirstPart = 0;            // each pass reads the rows after the first firstRows
    u32 firstPartInSecondField = 0;   // with geometryFlag: the first half goes to the second field
    u32 secondPartInSecondField = 0;  // with geometryFlag: the second half goes to the second field

    // Line buffers (luma, Cb, Cr) and their 16-byte-aligned views.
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
