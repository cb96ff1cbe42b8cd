// Decoded MCU sample blocks (the 8-bit value times 64) and planar lines into
// 2.14 fixed-point RGB host pictures: four signed 16-bit words per pixel,
// A R G B (componentOrder 4) or B G R A (8), 1.0 = 16384, studio black 0 and
// studio white 16384 (results lie in -1197..17955); the RGB-coded classes
// also write three-word R G B (64) and B G R (128). Every class writes alpha
// 16384.
//
// The arithmetic is that of the 8-bit and 16-bit RGB families (Rec. 601 with
// a non-zero use601Matrix, else Rec. 709, colour differences scaled by
// 219/224); only the last step differs: each clamped result is mapped to a
// 2.14 word by ScaleToFixed2_14 (rgb214_sample.h). The SSE2 classes (Opt...)
// map their 8.8 results with the lowest bit cleared, the scalar twins
// (Base...) their ten-bit results shifted left by 6. No class needs aligned
// memory.
//
// The factory creates OptOutputFormatter_RGB_USHORT_2_14 for 2.14 RGB output
// (BaseOutputFormatter_RGB_USHORT_2_14 without SSE2); the _10BitIn classes
// also take ten-bit planar lines; the DCTRGB classes take RGB-coded MCUs.
#pragma once

#include "transform/dct_output_formatter.h"

class BaseOutputFormatter_RGB_USHORT_2_14 : public CDCTOutputFormatter {
public:
    ~BaseOutputFormatter_RGB_USHORT_2_14() override = default;

    // Writes the MCU rows at full, half and quarter size (reduced sizes on
    // consecutive lines per field, as the other RGB families). Order 4 is
    // written A R G B, every other order B G R A; the positions stay in
    // componentPos.
    LibraryResult_t FormatBlocks(u16* src, void* dst, u32 reserved, u32 mcuCount,
                                 DCTOutputCall_t* call) override;
    LibraryResult_t ReservedOperation() override;  // 0
    // 8-bit Y, Cb and Cr lines (4:2:2) that follow each other from the given
    // pointers (line n at n x width luma and n x (width / 2) chroma bytes),
    // whatever chromaSubSampling says; the record is not read. Pixel by
    // pixel at 8-bit precision, the odd pixel from the rounded-up mean of
    // its two chroma samples (alone at the end of each 16 of the first
    // width & ~31 pixels and at the line's end); order 8 as B G R A, any
    // other as A R G B. Lines rowBytes2 (8 x width without them) apart.
    // Writes no member.
    LibraryResult_t ConvertFromPlanar(const void* y, const void* cb, const void* cr, void* dst, u32 firstLine,
                                      u32 lineCount, PlanarCall_t* call) override;
    // A luma plane and an interleaved CbCr plane: chromaSubSampling 1 a
    // chroma line per line, 256 a band by the call record (a chroma line per
    // line or per line pair, copied or between two lines); 0 and nothing
    // written for other codes. In pixel pairs with the Q16 matrix of
    // matrixIndex (Rgb214MatrixTable), chroma centred as c - 128, each
    // result rounded to 8 bits and mapped from v << 8; the second pixel of a
    // pair from the halved sum of its pair's and the next pair's chroma
    // products, the line's last pair alone. Geometry from rowBytes2: P =
    // rowBytes2 / 8 pixels per line (whole pairs), luma lines 2P bytes apart,
    // chroma lines P or 2P, output lines rowBytes2 times the line step. The
    // edge flags are not read (both edges set); vertical chroma means are
    // truncated. -2 for a null pointer, 3 for a matrixIndex above 8. Writes
    // no member, does not need Init.
    LibraryResult_t ConvertFromPlanar420(const void* luma, const void* chroma, void* dst, u64 unused,
                                         u32 lineCount, PlanarCall_t* call) override;

    // Two pixels (eight words at dst) from luma[0], luma[1] and the pair's
    // chroma; the second pixel takes the rounded-up mean of the pair's
    // ten-bit chroma and the chroma `next` samples on. positions: word
    // positions of alpha, R, G and B within a pixel.
    static void WritePixelPair(u16* dst, const u16* positions, const u16* luma, const u16* cb, const u16* cr,
                               u8 next, u32 use601);
};

class BaseOutputFormatter_RGB_USHORT_2_14_10BitIn : public BaseOutputFormatter_RGB_USHORT_2_14 {
public:
    ~BaseOutputFormatter_RGB_USHORT_2_14_10BitIn() override = default;

    // Ten-bit Y, Cb and Cr lines in 16-bit words: 4:2:2 lines placed by the
    // field order (a call of at most one line as interleaved lines, the
    // field order unchanged) or a 4:2:0 band of line pairs by the call
    // record, in ten-bit arithmetic, weights by use601Matrix on both paths.
    // Lines of `width` pixels, rowBytes2 (8 x width without them) apart.
    // 0 and nothing written for other sampling codes. Writes no member.
    LibraryResult_t ConvertFromPlanar(const void* y, const void* cb, const void* cr, void* dst, u32 firstLine,
                                      u32 lineCount, PlanarCall_t* call) override;
};

class CBaseDCTRGBOutputFormatter_RGB_USHORT_2_14 : public CDCTOutputFormatter {
public:
    ~CBaseDCTRGBOutputFormatter_RGB_USHORT_2_14() override = default;

    // RGB-coded MCUs (layout 7, 768 samples), each sample s as the 2.14 word
    // of ((s + 8) >> 4) << 6. 3 for an MCU layout other than 7, an order
    // other than 4, 8, 64 and 128, and a chromaSubSampling that does not
    // match it (4 with the four-word orders, 2 with the three-word ones).
    LibraryResult_t FormatBlocks(u16* src, void* dst, u32 reserved, u32 mcuCount,
                                 DCTOutputCall_t* call) override;
    LibraryResult_t ReservedOperation() override;  // 3
    LibraryResult_t ConvertFromPlanar(const void* y, const void* cb, const void* cr, void* dst, u32 firstLine,
                                      u32 lineCount, PlanarCall_t* call) override;  // 3
    LibraryResult_t ConvertFromPlanar420(const void* luma, const void* chroma, void* dst, u64 unused,
                                         u32 lineCount, PlanarCall_t* call) override;  // 3
};

class OptOutputFormatter_RGB_USHORT_2_14 : public CDCTOutputFormatter {
public:
    ~OptOutputFormatter_RGB_USHORT_2_14() override = default;

    // As the scalar twin, in SSE2 arithmetic, at full, half and quarter
    // size. An order other than 4 and 8 writes nothing and answers 3.
    LibraryResult_t FormatBlocks(u16* src, void* dst, u32 reserved, u32 mcuCount,
                                 DCTOutputCall_t* call) override;
    LibraryResult_t ReservedOperation() override;  // 0
    // 8-bit Y, Cb and Cr lines: 4:2:2 lines from firstLine
    // (chromaSubSampling 1), otherwise chroma lines by the call record (a
    // chroma line per line, or a 4:2:0 band). Groups of 16 pixels through
    // the SSE2 core, the rest of a line within the width at 8-bit precision
    // (rounded-up chroma means). A null record reads as line step 1, a
    // chroma line per line, copied, both edges set. Lines rowBytes2
    // (8 x width without them) times the line step apart. 3 for an order
    // other than 4 and 8. Writes no member.
    LibraryResult_t ConvertFromPlanar(const void* y, const void* cb, const void* cr, void* dst, u32 firstLine,
                                      u32 lineCount, PlanarCall_t* call) override;
    // As the scalar twin's two-plane converter, in groups of 16 pixels
    // through the SSE2 core with the Q13 pairs of matrixIndex
    // (Rgb214CoefficientPairs): planes widened to 256 Y and 256 (c - 128),
    // each result mapped with its lowest bit cleared. Lines of
    // (width >> 4) groups (the rest of a line untouched; one group is a
    // whole line), luma lines 32 bytes per group apart, chroma lines 16 or
    // 32 bytes per group, output lines 16 x (rowBytes2 / 16) bytes (8 x width
    // without them) times the line step. The edge flags are read; vertical
    // chroma means round up. Order 8 stores B G R A, every other order
    // A R G B. Aligned
    // lines go out through non-temporal stores, fenced before the return.
    LibraryResult_t ConvertFromPlanar420(const void* luma, const void* chroma, void* dst, u64 unused,
                                         u32 lineCount, PlanarCall_t* call) override;
};

class OptOutputFormatter_RGB_USHORT_2_14_10BitIn : public OptOutputFormatter_RGB_USHORT_2_14 {
public:
    ~OptOutputFormatter_RGB_USHORT_2_14_10BitIn() override = default;

    // As the scalar twin's placement, groups of 16 through the SSE2 core
    // (the vertical chroma mean rounded to ten bits). 0 and nothing written
    // for other sampling codes, 3 for an order other than 4 and 8. Writes no
    // member.
    LibraryResult_t ConvertFromPlanar(const void* y, const void* cb, const void* cr, void* dst, u32 firstLine,
                                      u32 lineCount, PlanarCall_t* call) override;
};

class COptDCTRGBOutputFormatter_RGB_USHORT_2_14 : public CDCTOutputFormatter {
public:
    ~COptDCTRGBOutputFormatter_RGB_USHORT_2_14() override = default;

    // RGB-coded MCUs at full size (3 at half and quarter size and for an MCU
    // layout other than 7); an order other than 4, 8, 64 and 128 stores
    // nothing.
    LibraryResult_t FormatBlocks(u16* src, void* dst, u32 reserved, u32 mcuCount,
                                 DCTOutputCall_t* call) override;
    LibraryResult_t ReservedOperation() override;  // 3
    LibraryResult_t ConvertFromPlanar(const void* y, const void* cb, const void* cr, void* dst, u32 firstLine,
                                      u32 lineCount, PlanarCall_t* call) override;  // 3
    LibraryResult_t ConvertFromPlanar420(const void* luma, const void* chroma, void* dst, u64 unused,
                                         u32 lineCount, PlanarCall_t* call) override;  // 3
};
