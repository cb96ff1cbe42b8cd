// The _10BitIn output formatters of the 16-bit and float YCbCr layouts: the
// block path of their base classes, and ConvertFromPlanar taking ten-bit
// planar lines (unsigned 16-bit samples 0..1023: a luma line of width
// samples, Cb and Cr lines of width / 2) in place of 8-bit ones.
//
// ConvertFromPlanar(luma, cb, cr, dest, firstLine, lineCount, call):
//   -1 not ready; -2 a null line or dest, or (4:2:0) a null record; -5 an odd
//   width; -3 lineCount above 1 with a field order other than 1, 2, 4, 8,
//   16, 32, 64, 128, 256, 512, 1024; -8 (scalar twins) a failed conversion.
//   Nothing is written in these cases (but -8, which leaves the lines
//   written before it).
//   Code 1, 4:2:2 lines: line i of lineCount goes to host line firstLine + i
//   of the frame, or for field orders 4, 128 (8, 256) even lines to the
//   first (second) field block and odd ones to the other, each to row
//   i / 2 after (firstLine x pitch) / 2 bytes; the second block lies
//   (lines / 2) x pitch + fieldOffset bytes after dest. A call of one line
//   uses the frame layout; fieldOrder is left as it is. With
//   colorConvertEnable the lines are converted in place first.
//   Code 256, 4:2:0 rows: luma row j at 2 j width samples, chroma row k at
//   k width; the line sources of yuv16_planar420.h (paired, both edges read),
//   a mean (a + b + 1) >> 1 of the ten-bit samples; written line j at dest +
//   j x lineStep x pitch. With conversion each line is converted after its
//   mean is formed, in spans of the writer's own scratch, any width.
//   Any other code: 0, nothing written.
//   The pitch is rowBytes2, or width x bytes per pixel when it is 0.
// Mapping of V = (v x 64) mod 65536: 10_6 the word (SSE2: limited to
// 256..65279); 2.14 the family's mapping (SSE2: each sample taken as it is
// first limited to 4..1019 and stored back into the line it came from);
// (the 4:2:0 rows store back luma only: a chroma row serves several lines
// and each takes it as the caller gave it);
// float (V - 4096) / 56064, (V - 32768) / 57344 (SSE2: the processor's
// reciprocal estimates). Component orders other than 1 and 2: the scalar
// twins write order 1, the SSE2 twins nothing.
#pragma once

#include "transform/color_conversion.h"
#include "transform/yuv16/yuv16_output_formatter.h"

class CBaseDCTOutputFormatterYUV_USHORT_10_6_10BitIn : public CBaseDCTOutputFormatterYUV_USHORT_10_6 {
public:
    ~CBaseDCTOutputFormatterYUV_USHORT_10_6_10BitIn() override = default;
    LibraryResult_t Init(const FormatterInfo_t& info) override;
    LibraryResult_t ConvertFromPlanar(const void* y, const void* cb, const void* cr, void* dst,
                                      u32 firstLine, u32 lineCount, PlanarCall_t* call) override;
    BaseColorConversion planarConverter;
};

class COptDCTOutputFormatterYUV_USHORT_10_6_10BitIn : public COptDCTOutputFormatterYUV_USHORT_10_6 {
public:
    ~COptDCTOutputFormatterYUV_USHORT_10_6_10BitIn() override = default;
    // Parameters on the object, planarConverter and colorConverter; no line buffers.
    LibraryResult_t Init(const FormatterInfo_t& info) override;
    LibraryResult_t ConvertFromPlanar(const void* y, const void* cb, const void* cr, void* dst,
                                      u32 firstLine, u32 lineCount, PlanarCall_t* call) override;
    OptColorConversion planarConverter;
};

class CBaseDCTOutputFormatterYUV_USHORT_2_14_10BitIn : public CBaseDCTOutputFormatterYUV_USHORT_2_14 {
public:
    ~CBaseDCTOutputFormatterYUV_USHORT_2_14_10BitIn() override = default;
    LibraryResult_t Init(const FormatterInfo_t& info) override;
    LibraryResult_t ConvertFromPlanar(const void* y, const void* cb, const void* cr, void* dst,
                                      u32 firstLine, u32 lineCount, PlanarCall_t* call) override;
    BaseColorConversion planarConverter;
};

class COptDCTOutputFormatterYUV_USHORT_2_14_10BitIn : public COptDCTOutputFormatterYUV_USHORT_2_14 {
public:
    ~COptDCTOutputFormatterYUV_USHORT_2_14_10BitIn() override = default;
    // Parameters on the object, planarConverter and colorConverter, then the
    // line buffers (-4 and not ready when they cannot be had).
    LibraryResult_t Init(const FormatterInfo_t& info) override;
    LibraryResult_t ConvertFromPlanar(const void* y, const void* cb, const void* cr, void* dst,
                                      u32 firstLine, u32 lineCount, PlanarCall_t* call) override;
    OptColorConversion planarConverter;
};

class CBaseDCTOutputFormatterYUV_FLOAT_10BitIn : public CBaseDCTOutputFormatterYUV_FLOAT {
public:
    ~CBaseDCTOutputFormatterYUV_FLOAT_10BitIn() override = default;
    LibraryResult_t Init(const FormatterInfo_t& info) override;
    LibraryResult_t ConvertFromPlanar(const void* y, const void* cb, const void* cr, void* dst,
                                      u32 firstLine, u32 lineCount, PlanarCall_t* call) override;
    BaseColorConversion planarConverter;
};

// Keeps the base's Init; converts with the base's colorConverter.
class COptDCTOutputFormatter_YUV_FLOAT_10BitIn : public COptDCTOutputFormatter_YUV_FLOAT {
public:
    ~COptDCTOutputFormatter_YUV_FLOAT_10BitIn() override = default;
    LibraryResult_t ConvertFromPlanar(const void* y, const void* cb, const void* cr, void* dst,
                                      u32 firstLine, u32 lineCount, PlanarCall_t* call) override;
};
