// Decoded MCU sample blocks (the 8-bit level times 64) into packed YCbCr
// 4:2:2 host pictures in signed 2.14 fixed point, in 16-bit words with ten
// significant high bits and in 32-bit floats: a scalar class and its SSE2
// twin for each layout, all walking as yuv16_output_walk.h describes.
//
//   2.14:  the chroma pre-step of codes 32 and 8 at full size; scalar: the
//          family's 2.14 mapping of video 4 s; SSE2: levels 0 and 1 written
//          as level 2 (luma -1047, chroma -9216).
//   10_6:  scalar (4 s) mod 65536, SSE2 limited to 0x0100..0xFEFF; every MCU
//          written as 4:2:2.
//   float: (video - 4096) / 56064 and (video - 32768) / 57344, the SSE2 twin
//          with the processor's reciprocal estimates; every MCU as 4:2:2.
//
// The SSE2 twins first convert the decoded Rec. 601 samples of a Rec. 709
// picture (colorConvertEnable) with their colorConverter. Init: the scalar
// twins and the 2.14 and 10_6 SSE2 twins run CDCTOutputFormatter::Init
// (0, or -4 and not ready when a line buffer cannot be had); the SSE2 float
// twin has no line buffers and always answers 0.
//
// Planar lines (yuv16_planar_out.cpp): ConvertFromPlanar writes 8-bit
// planar lines in the 2.14 twins and the SSE2 10_6 twin (the scalar 10_6
// and both float twins keep the base's, which writes nothing);
// ConvertFromPlanar420 writes luma and interleaved-chroma planes in all six.
// Both answer -1 while not ready, -2 for a null line or a record they need,
// and (SSE2 twins, and the scalar 2.14 ConvertFromPlanar) -5 for an odd
// width, before writing anything; 4:2:0 strips with too few lines for their
// mode write nothing. Each writes exactly `width` pixels per line (the
// scalar ConvertFromPlanar420 the whole pixel pairs of rowBytes2) at exactly
// rowBytes2 apart (times the record's lineStep); a zero rowBytes2 takes the
// line length (the SSE2 2.14 ConvertFromPlanar: 8 x width bytes).
#pragma once

#include "transform/color_conversion.h"
#include "transform/dct_output_formatter.h"

class CBaseDCTOutputFormatterYUV_USHORT_2_14 : public CDCTOutputFormatter {
public:
    ~CBaseDCTOutputFormatterYUV_USHORT_2_14() override = default;
    LibraryResult_t FormatBlocks(u16* src, void* dst, u32 reserved, u32 mcuCount,
                                 DCTOutputCall_t* call) override;
    LibraryResult_t ReservedOperation() override;
    LibraryResult_t ConvertFromPlanar(const void* y, const void* cb, const void* cr, void* dst,
                                      u32 firstLine, u32 lineCount, PlanarCall_t* call) override;
    LibraryResult_t ConvertFromPlanar420(const void* luma, const void* chroma, void* dst, u64 unused,
                                         u32 lineCount, PlanarCall_t* call) override;
};

class COptDCTOutputFormatterYUV_USHORT_2_14 : public CDCTOutputFormatter {
public:
    ~COptDCTOutputFormatterYUV_USHORT_2_14() override = default;
    LibraryResult_t Init(const FormatterInfo_t& info) override;
    LibraryResult_t FormatBlocks(u16* src, void* dst, u32 reserved, u32 mcuCount,
                                 DCTOutputCall_t* call) override;
    LibraryResult_t ReservedOperation() override;
    LibraryResult_t ConvertFromPlanar(const void* y, const void* cb, const void* cr, void* dst,
                                      u32 firstLine, u32 lineCount, PlanarCall_t* call) override;
    LibraryResult_t ConvertFromPlanar420(const void* luma, const void* chroma, void* dst, u64 unused,
                                         u32 lineCount, PlanarCall_t* call) override;

    OptColorConversion colorConverter;
};

class CBaseDCTOutputFormatterYUV_USHORT_10_6 : public CDCTOutputFormatter {
public:
    ~CBaseDCTOutputFormatterYUV_USHORT_10_6() override = default;
    LibraryResult_t FormatBlocks(u16* src, void* dst, u32 reserved, u32 mcuCount,
                                 DCTOutputCall_t* call) override;
    LibraryResult_t ReservedOperation() override;
    LibraryResult_t ConvertFromPlanar420(const void* luma, const void* chroma, void* dst, u64 unused,
                                         u32 lineCount, PlanarCall_t* call) override;
};

class COptDCTOutputFormatterYUV_USHORT_10_6 : public CDCTOutputFormatter {
public:
    ~COptDCTOutputFormatterYUV_USHORT_10_6() override = default;
    LibraryResult_t Init(const FormatterInfo_t& info) override;
    LibraryResult_t FormatBlocks(u16* src, void* dst, u32 reserved, u32 mcuCount,
                                 DCTOutputCall_t* call) override;
    LibraryResult_t ReservedOperation() override;
    LibraryResult_t ConvertFromPlanar(const void* y, const void* cb, const void* cr, void* dst,
                                      u32 firstLine, u32 lineCount, PlanarCall_t* call) override;
    LibraryResult_t ConvertFromPlanar420(const void* luma, const void* chroma, void* dst, u64 unused,
                                         u32 lineCount, PlanarCall_t* call) override;

    OptColorConversion colorConverter;
};

class CBaseDCTOutputFormatterYUV_FLOAT : public CDCTOutputFormatter {
public:
    ~CBaseDCTOutputFormatterYUV_FLOAT() override = default;
    LibraryResult_t FormatBlocks(u16* src, void* dst, u32 reserved, u32 mcuCount,
                                 DCTOutputCall_t* call) override;
    LibraryResult_t ReservedOperation() override;
    LibraryResult_t ConvertFromPlanar420(const void* luma, const void* chroma, void* dst, u64 unused,
                                         u32 lineCount, PlanarCall_t* call) override;
};

class COptDCTOutputFormatter_YUV_FLOAT : public CDCTOutputFormatter {
public:
    ~COptDCTOutputFormatter_YUV_FLOAT() override = default;
    // Parameters on the object and on colorConverter, ready; no line buffers.
    LibraryResult_t Init(const FormatterInfo_t& info) override;
    LibraryResult_t FormatBlocks(u16* src, void* dst, u32 reserved, u32 mcuCount,
                                 DCTOutputCall_t* call) override;
    LibraryResult_t ReservedOperation() override;
    LibraryResult_t ConvertFromPlanar420(const void* luma, const void* chroma, void* dst, u64 unused,
                                         u32 lineCount, PlanarCall_t* call) override;

    OptColorConversion colorConverter;
};
