// Decoded MCU sample blocks (the 8-bit value times 64) and planar lines into
// 16-bit RGB host pictures: four words per pixel, A R G B (componentOrder 4)
// or B G R A (8), each component 0..65535; the RGB-coded classes also write
// three-word R G B (64) and B G R (128). Every class writes alpha 65535.
//
// The SSE2 classes (COpt...) compute components in 8.8 fixed point and write
// an 8.8 value c as c + (c >> 8), so an 8-bit level v becomes 257 v; the
// scalar twins (CBase...) compute ten-bit components and write them as
// v << 6. The weights are those of the 8-bit RGB family (Rec. 601 with a
// non-zero use601Matrix, else Rec. 709, colour differences scaled by
// 219/224): studio-range YCbCr gives studio-range RGB. No class needs
// aligned memory.
//
// The factory creates COptDCTOutputFormatter_RGB_SHORT for 16-bit RGB output
// (CBaseDCTOutputFormatter_RGB_SHORT without SSE2); the _10BitIn classes
// also take ten-bit planar lines; the DCTRGB classes take RGB-coded MCUs.
#pragma once

#include "transform/dct_output_formatter.h"

class CBaseDCTOutputFormatter_RGB_SHORT : public CDCTOutputFormatter {
public:
    ~CBaseDCTOutputFormatter_RGB_SHORT() override = default;

    // Writes the MCU rows at full, half and quarter size (reduced sizes on
    // consecutive lines per field, as the 8-bit RGB family). An order other
    // than 8 is written A R G B.
    LibraryResult_t FormatBlocks(u16* src, void* dst, u32 reserved, u32 mcuCount,
                                 DCTOutputCall_t* call) override;
    LibraryResult_t ReservedOperation() override;  // 0
    // Writes nothing; 0.
    LibraryResult_t ConvertFromPlanar(const void* y, const void* cb, const void* cr, void* dst, u32 firstLine,
                                      u32 lineCount, PlanarCall_t* call) override;

    // Two pixels (eight words at dst) from luma[0], luma[1] and the pair's
    // chroma; the second pixel takes the rounded-up mean of the pair's
    // ten-bit chroma and the chroma `next` samples on. positions: word
    // positions of alpha, R, G and B within a pixel.
    static void WritePixelPair(u16* dst, const u16* positions, const u16* luma, const u16* cb, const u16* cr,
                               u8 next, u32 use601);
};

class CBaseDCTOutputFormatter_RGB_SHORT_10BitIn : public CBaseDCTOutputFormatter_RGB_SHORT {
public:
    ~CBaseDCTOutputFormatter_RGB_SHORT_10BitIn() override = default;

    // Ten-bit Y, Cb and Cr lines in 16-bit words, placed as the SSE2 twin's,
    // at 16-bit precision with exact chroma means (4:2:2 lines equal the
    // SSE2 twin's). 0 for other sampling codes.
    LibraryResult_t ConvertFromPlanar(const void* y, const void* cb, const void* cr, void* dst, u32 firstLine,
                                      u32 lineCount, PlanarCall_t* call) override;
};

class CBaseDCTRGBOutputFormatter_RGB_SHORT : public CDCTOutputFormatter {
public:
    ~CBaseDCTRGBOutputFormatter_RGB_SHORT() override = default;

    // RGB-coded MCUs (layout 7, 768 samples), each sample s as
    // 4 min(s, 16320) + (that >> 8). 3 for an MCU layout other than 7, an
    // order other than 4, 8, 64 and 128, and a chromaSubSampling that does
    // not match it (4 with the four-word orders, 2 with the three-word ones).
    LibraryResult_t FormatBlocks(u16* src, void* dst, u32 reserved, u32 mcuCount,
                                 DCTOutputCall_t* call) override;
    LibraryResult_t ReservedOperation() override;  // 3
    LibraryResult_t ConvertFromPlanar(const void* y, const void* cb, const void* cr, void* dst, u32 firstLine,
                                      u32 lineCount, PlanarCall_t* call) override;  // 3
};

class COptDCTOutputFormatter_RGB_SHORT : public CDCTOutputFormatter {
public:
    ~COptDCTOutputFormatter_RGB_SHORT() override = default;

    // As the scalar twin, in SSE2 arithmetic, at full, half and quarter
    // size. An order other than 4 and 8 writes nothing and answers 3.
    LibraryResult_t FormatBlocks(u16* src, void* dst, u32 reserved, u32 mcuCount,
                                 DCTOutputCall_t* call) override;
    LibraryResult_t ReservedOperation() override;  // 0
    // 8-bit Y, Cb and Cr lines: 4:2:2 lines from firstLine
    // (chromaSubSampling 1) or a 4:2:0 band by the call record (256; 0 for
    // other codes). Groups of 16 pixels through the SSE2 core (planes widened
    // to 257 Y and 257 (C - 128)), the rest of a line in pixel pairs at
    // 8-bit precision (v << 8), chroma of a pair unchanged. A null record
    // reads as line step 1, a chroma line per line, copied, both edges set.
    // 3 for an order other than 4 and 8.
    LibraryResult_t ConvertFromPlanar(const void* y, const void* cb, const void* cr, void* dst, u32 firstLine,
                                      u32 lineCount, PlanarCall_t* call) override;
    // The 4:2:2 lines of ConvertFromPlanar (its arguments): lines firstLine
    // onwards of the planes, output line i the row bytes (8 x width without
    // them) times the record's line step from dst. An order other than 4 and
    // 8 writes nothing. Returns 0.
    LibraryResult_t ConvertThreePlaneLines(const void* y, const void* cb, const void* cr, void* dst,
                                           u32 firstLine, u32 lineCount, PlanarCall_t* call);
    // A luma plane and an interleaved CbCr plane (chromaSubSampling 1: a
    // chroma line per line; 256: a band by the call record) with the Q13
    // weights of matrixIndex, 8-bit samples widened to 257 Y and 257 (C - 128);
    // (width >> 4) groups of 16 pixels per line; order 8 B G R A, every other
    // order A R G B. -2 for a null plane, 3 for a matrixIndex above 8, 12 for
    // other codes.
    LibraryResult_t ConvertFromPlanar420(const void* luma, const void* chroma, void* dst, u64 unused,
                                         u32 lineCount, PlanarCall_t* call) override;
};

class COptDCTOutputFormatter_RGB_SHORT_10BitIn : public COptDCTOutputFormatter_RGB_SHORT {
public:
    ~COptDCTOutputFormatter_RGB_SHORT_10BitIn() override = default;

    // Ten-bit Y, Cb and Cr lines in 16-bit words: 4:2:2 lines placed by the
    // field order (a call of at most one line as interleaved lines, the
    // field order unchanged), or a 4:2:0 band of line pairs by the call
    // record; groups of 16 through the SSE2 core, the vertical chroma mean
    // rounded to ten bits. 12 for other sampling codes, 3 for an order other
    // than 4 and 8.
    LibraryResult_t ConvertFromPlanar(const void* y, const void* cb, const void* cr, void* dst, u32 firstLine,
                                      u32 lineCount, PlanarCall_t* call) override;
};

class COptDCTRGBOutputFormatter_RGB_SHORT : public CDCTOutputFormatter {
public:
    ~COptDCTRGBOutputFormatter_RGB_SHORT() override = default;

    // RGB-coded MCUs at full size (3 at half and quarter size and for an MCU
    // layout other than 7); an order other than 4, 8, 64 and 128 stores
    // nothing.
    LibraryResult_t FormatBlocks(u16* src, void* dst, u32 reserved, u32 mcuCount,
                                 DCTOutputCall_t* call) override;
    LibraryResult_t ReservedOperation() override;  // 3
    LibraryResult_t ConvertFromPlanar(const void* y, const void* cb, const void* cr, void* dst, u32 firstLine,
                                      u32 lineCount, PlanarCall_t* call) override;  // 3
};
