// Packed YCbCr 4:2:2 host pictures in signed 2.14 fixed point, in 16-bit
// words with ten significant high bits and in 32-bit floats into
// level-shifted MCU sample blocks: a scalar class and its SSE2 twin for each
// layout. All six walk as yuv16_input_walk.h describes.
//
//   2.14:  both twins read noLevelShift and serve chroma codes 1, 32 and 8
//          (Cb of codes 32 and 8 one block before the upper Cb entry).
//   10_6:  the level shift is always subtracted; Cb of codes 32 and 8 at the
//          upper Cb entry; with code 8 the SSE2 twin takes Cb from the even
//          rows and Cr from the odd ones, the scalar twin by row pairs.
//   float: the level shift is always subtracted; chroma code 1 only.
//
// Twins: the SSE2 twin codes at depth 10 (truncating) or 8 with the level
// shift 512 or 128, the scalar twin at any depth d (rounding) with
// 1 << (d - 1); float components are truncated by the scalar twin and
// rounded to nearest by the SSE2 twin; under blank fill both read the rows
// of the lines in the picture and nothing past its last line, the scalar
// twin no lower rows of a single-field picture.
//
// ConvertToPlanar (yuv16_planar_in.cpp): host lines firstLine .. endLine - 1
// (in row pairs, by the field order as FormatBlocks takes them) into Y, Cb
// and Cr planes placed by planarSampleCode, planarFieldSplit, lines and
// padRows. 16-bit planes (code 2) of 4:2:2 pictures in both twins; 8-bit
// planes (code 1) of chroma codes 1, 256 and 512 in the SSE2 twins, in
// groups of four rows. The level shift is off only for noLevelShift 1; the
// scalar twins round to the depth, the SSE2 twins as their blocks.
// Results: 0; -1 not ready; -2 a null source, planes or record; -3 field
// order; -6 a plane sample code not served; 12 a chroma code not served by
// the plane mode; -5 an odd width. Nothing is written unless the result is
// 0; exactly `width` pixels of each row are read.
#pragma once

#include "transform/dct_input_formatter.h"

class CBaseInputFormatterYUV_Short_2_14 : public CDCTInputFormatter {
public:
    ~CBaseInputFormatterYUV_Short_2_14() override = default;
    LibraryResult_t FormatBlocks(const void* src, i16* dst, u32 reserved, u32 mcuCount,
                                 DCTInputCall_t* call) override;
    LibraryResult_t ConvertToPlanar(const void* src, void* planes, u32 firstLine, u32 endLine,
                                    DCTInputCall_t* call) override;
};

class COptInputFormatter_YUV_USHORT_2_14 : public CDCTInputFormatter {
public:
    ~COptInputFormatter_YUV_USHORT_2_14() override = default;
    LibraryResult_t FormatBlocks(const void* src, i16* dst, u32 reserved, u32 mcuCount,
                                 DCTInputCall_t* call) override;
    LibraryResult_t ConvertToPlanar(const void* src, void* planes, u32 firstLine, u32 endLine,
                                    DCTInputCall_t* call) override;
};

class CBaseDCTInputFormatter_YUV_USHORT_10_6 : public CDCTInputFormatter {
public:
    ~CBaseDCTInputFormatter_YUV_USHORT_10_6() override = default;
    LibraryResult_t FormatBlocks(const void* src, i16* dst, u32 reserved, u32 mcuCount,
                                 DCTInputCall_t* call) override;
    LibraryResult_t ConvertToPlanar(const void* src, void* planes, u32 firstLine, u32 endLine,
                                    DCTInputCall_t* call) override;
};

class COptDCTInputFormatter_YUV_USHORT_10_6 : public CDCTInputFormatter {
public:
    ~COptDCTInputFormatter_YUV_USHORT_10_6() override = default;
    LibraryResult_t FormatBlocks(const void* src, i16* dst, u32 reserved, u32 mcuCount,
                                 DCTInputCall_t* call) override;
    LibraryResult_t ConvertToPlanar(const void* src, void* planes, u32 firstLine, u32 endLine,
                                    DCTInputCall_t* call) override;
};

class CBaseDCTInputFormatter_YUV_FLOAT : public CDCTInputFormatter {
public:
    ~CBaseDCTInputFormatter_YUV_FLOAT() override = default;
    LibraryResult_t FormatBlocks(const void* src, i16* dst, u32 reserved, u32 mcuCount,
                                 DCTInputCall_t* call) override;
    LibraryResult_t ConvertToPlanar(const void* src, void* planes, u32 firstLine, u32 endLine,
                                    DCTInputCall_t* call) override;
};

class COptDCTInputFormatter_YUV_FLOAT : public CDCTInputFormatter {
public:
    ~COptDCTInputFormatter_YUV_FLOAT() override = default;
    LibraryResult_t FormatBlocks(const void* src, i16* dst, u32 reserved, u32 mcuCount,
                                 DCTInputCall_t* call) override;
    LibraryResult_t ConvertToPlanar(const void* src, void* planes, u32 firstLine, u32 endLine,
                                    DCTInputCall_t* call) override;
};
