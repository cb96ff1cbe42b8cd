// Decoded MCU sample blocks (the 8-bit value times 64) and planar lines into
// 8-bit RGB host pictures: four bytes per pixel, A R G B (componentOrder 4)
// or B G R A (8); the RGB-coded classes also write three-byte R G B (64) and
// B G R (128).
//
// The weights are the Rec. 601 (use601Matrix non-zero) or Rec. 709 colour
// differences scaled by 219/224, luma unscaled: studio-range YCbCr gives
// studio-range RGB. Every class writes alpha 255.
//
// SSE2 classes (COpt...) compute components in 8.8 fixed point and take the
// odd pixel of a pair from the floored mean of the two samples' weighted
// terms; the scalar twins (CBase...) compute ten-bit or 8-bit components and
// take the rounded-up mean of the chroma samples, and write R, G and B as
// 1..255 where their Part says so. No class needs aligned memory.
//
// The factory creates COptDCTOutputFormatter_RGB_UCHAR for 8-bit RGB output
// (CBaseDCTOutputFormatter_RGB_UCHAR without SSE2); the _10BitIn classes take
// ten-bit planar lines; the DCTRGB classes take RGB-coded MCUs.
#pragma once

#include "transform/dct_output_formatter.h"

class CBaseDCTOutputFormatter_RGB_UCHAR : public CDCTOutputFormatter {
public:
    ~CBaseDCTOutputFormatter_RGB_UCHAR() override = default;

    // Writes the MCU rows at full, half and quarter size. Half and quarter
    // size give 8 x 4 or 4 x 2 pixels per field of each MCU on consecutive
    // lines, whatever the field order.
    LibraryResult_t FormatBlocks(u16* src, void* dst, u32 reserved, u32 mcuCount,
                                 DCTOutputCall_t* call) override;
    LibraryResult_t ReservedOperation() override;
    // 8-bit Y, Cb and Cr lines (4:2:2) that follow each other from the given
    // pointers, placed the row bytes (or 4 x width) apart.
    LibraryResult_t ConvertFromPlanar(const void* y, const void* cb, const void* cr, void* dst, u32 firstLine,
                                      u32 lineCount, PlanarCall_t* call) override;
    // A luma plane and an interleaved CbCr plane (chromaSubSampling 1 or
    // 256), with the Q16 matrix of matrixIndex. -2 for a null plane, 3 for
    // a matrixIndex above 8.
    LibraryResult_t ConvertFromPlanar420(const void* luma, const void* chroma, void* dst, u64 unused,
                                         u32 lineCount, PlanarCall_t* call) override;

    // Two pixels (8 bytes at dst) from luma[0], luma[1] and the pair's
    // chroma; the second pixel takes the rounded-up mean of the pair's chroma
    // and the chroma `next` samples on. Samples are the 8-bit value times 64.
    // positions: byte positions of alpha, R, G and B within a pixel.
    static void WritePixelPair(u8* dst, const u16* positions, const u16* luma, const u16* cb, const u16* cr,
                               u8 next, u32 use601);
};

class CBaseDCTOutputFormatter_RGB_UCHAR_10BitIn : public CBaseDCTOutputFormatter_RGB_UCHAR {
public:
    ~CBaseDCTOutputFormatter_RGB_UCHAR_10BitIn() override = default;

    // Ten-bit Y, Cb and Cr lines in 16-bit words.
    LibraryResult_t ConvertFromPlanar(const void* y, const void* cb, const void* cr, void* dst, u32 firstLine,
                                      u32 lineCount, PlanarCall_t* call) override;
};

class CBaseDCTRGBOutputFormatter_RGB_UCHAR : public CDCTOutputFormatter {
public:
    ~CBaseDCTRGBOutputFormatter_RGB_UCHAR() override = default;

    // RGB-coded MCUs (layout 7, 768 samples). 3 for any other layout, for a
    // componentOrder other than 4, 8, 64 and 128, and for a
    // chromaSubSampling that does not match it (4 with the four-byte
    // orders, 2 with the three-byte ones).
    LibraryResult_t FormatBlocks(u16* src, void* dst, u32 reserved, u32 mcuCount,
                                 DCTOutputCall_t* call) override;
    LibraryResult_t ReservedOperation() override;  // 3
    LibraryResult_t ConvertFromPlanar(const void* y, const void* cb, const void* cr, void* dst, u32 firstLine,
                                      u32 lineCount, PlanarCall_t* call) override;  // 3
};

class COptDCTOutputFormatter_RGB_UCHAR : public CDCTOutputFormatter {
public:
    ~COptDCTOutputFormatter_RGB_UCHAR() override = default;

    // As the scalar twin, in SSE2 arithmetic. A componentOrder other than 4
    // and 8 answers 3 and changes nothing (so do the planar operations).
    LibraryResult_t FormatBlocks(u16* src, void* dst, u32 reserved, u32 mcuCount,
                                 DCTOutputCall_t* call) override;
    LibraryResult_t ReservedOperation() override;
    // 8-bit Y, Cb and Cr planes: 4:2:2 (chromaSubSampling 1) or, by the
    // call record, one chroma line per line (copied or averaged) or one per
    // line pair (sited on even or odd lines). A null record reads as line
    // step 1, a chroma line per line, copied, both edges set.
    LibraryResult_t ConvertFromPlanar(const void* y, const void* cb, const void* cr, void* dst, u32 firstLine,
                                      u32 lineCount, PlanarCall_t* call) override;
    // A luma plane and an interleaved CbCr plane, with the Q13 weights of
    // matrixIndex; order 8 stores B G R A, every other order A R G B (alpha
    // 255); ends with a store fence. -2 for a null plane, 3 for a
    // matrixIndex above 8.
    LibraryResult_t ConvertFromPlanar420(const void* luma, const void* chroma, void* dst, u64 unused,
                                         u32 lineCount, PlanarCall_t* call) override;
};

class COptDCTOutputFormatter_RGB_UCHAR_10BitIn : public COptDCTOutputFormatter_RGB_UCHAR {
public:
    ~COptDCTOutputFormatter_RGB_UCHAR_10BitIn() override = default;

    LibraryResult_t ConvertFromPlanar(const void* y, const void* cb, const void* cr, void* dst, u32 firstLine,
                                      u32 lineCount, PlanarCall_t* call) override;
};

class COptDCTRGBOutputFormatter_RGB_UCHAR : public CDCTOutputFormatter {
public:
    ~COptDCTRGBOutputFormatter_RGB_UCHAR() override = default;

    // RGB-coded MCUs (layout 7) at full size: 3 for any other layout and at
    // half and quarter size; an order other than 4, 8, 64 and 128 stores
    // nothing.
    LibraryResult_t FormatBlocks(u16* src, void* dst, u32 reserved, u32 mcuCount,
                                 DCTOutputCall_t* call) override;
    LibraryResult_t ReservedOperation() override;  // 3
    LibraryResult_t ConvertFromPlanar(const void* y, const void* cb, const void* cr, void* dst, u32 firstLine,
                                      u32 lineCount, PlanarCall_t* call) override;  // 3
};
