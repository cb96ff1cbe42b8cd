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
// rounded to nearest by the SSE2 twin; under blank fill the scalar twin
// counts rows in pairs.
#pragma once

#include "transform/dct_input_formatter.h"

class CBaseInputFormatterYUV_Short_2_14 : public CDCTInputFormatter {
public:
    ~CBaseInputFormatterYUV_Short_2_14() override = default;
    LibraryResult_t FormatBlocks(const void* src, i16* dst, u32 reserved, u32 mcuCount,
                                 DCTInputCall_t* call) override;
};

class COptInputFormatter_YUV_USHORT_2_14 : public CDCTInputFormatter {
public:
    ~COptInputFormatter_YUV_USHORT_2_14() override = default;
    LibraryResult_t FormatBlocks(const void* src, i16* dst, u32 reserved, u32 mcuCount,
                                 DCTInputCall_t* call) override;
};

class CBaseDCTInputFormatter_YUV_USHORT_10_6 : public CDCTInputFormatter {
public:
    ~CBaseDCTInputFormatter_YUV_USHORT_10_6() override = default;
    LibraryResult_t FormatBlocks(const void* src, i16* dst, u32 reserved, u32 mcuCount,
                                 DCTInputCall_t* call) override;
};

class COptDCTInputFormatter_YUV_USHORT_10_6 : public CDCTInputFormatter {
public:
    ~COptDCTInputFormatter_YUV_USHORT_10_6() override = default;
    LibraryResult_t FormatBlocks(const void* src, i16* dst, u32 reserved, u32 mcuCount,
                                 DCTInputCall_t* call) override;
};

class CBaseDCTInputFormatter_YUV_FLOAT : public CDCTInputFormatter {
public:
    ~CBaseDCTInputFormatter_YUV_FLOAT() override = default;
    LibraryResult_t FormatBlocks(const void* src, i16* dst, u32 reserved, u32 mcuCount,
                                 DCTInputCall_t* call) override;
};

class COptDCTInputFormatter_YUV_FLOAT : public CDCTInputFormatter {
public:
    ~COptDCTInputFormatter_YUV_FLOAT() override = default;
    LibraryResult_t FormatBlocks(const void* src, i16* dst, u32 reserved, u32 mcuCount,
                                 DCTInputCall_t* call) override;
};
