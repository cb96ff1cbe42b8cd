// RGB-coded output formatters of the 16-bit and float YCbCr layouts: the
// decoded R, G and B blocks of a 16 x 16 MCU (layout 7, twelve blocks, MCUs
// 768 samples apart) into YCbCr 4:2:2 pixels of the 10_6, 2.14 and float
// layouts.
//
// Per pixel r, g, b = 4 x the samples (low 16 bits), then with use601Matrix
//   Y  = ( 4899 r + 9617 g + 1868 b + 8192) >> 14
//   Cb = (-2828 r - 5551 g + 8379 b + 536879104) >> 14
//   Cr = ( 8379 r - 7016 g - 1363 b + 536879104) >> 14
// and without it the Rec. 709 rows (3483, 11718, 1183), (-1920, -6459, 8379),
// (8379, -7611, -768).
// Scalar twins: Cb and Cr limited to 0..65535; the chroma of a pixel pair is
// the mean of the two pixels' coded chroma; sampling codes other than 1
// answer 3. SSE2 twins: Y, Cb, Cr limited to 256..65279 (10_6, 2.14) or
// 0..65535 (float); the left pixel's chroma; every sampling code walked.
// Coding as the block writers of the layout (2.14 SSE2: from the value with
// its lowest bit cleared, saturated; float SSE2: the reciprocal estimates).
// Both twins walk as yuv16_output_walk.h, the SSE2 twins at half and quarter
// size by the reduced walk too, and the lower rows of side-by-side halves
// one MCU (16 pixels) to the right, so no row is written past its MCU.
// Component orders other than 1 and 2: the scalar twins write order 1, the
// SSE2 twins nothing. Results: 0, -1 not ready, -2 null blocks or
// destination, -3 a second field beyond the 32-bit range, 3 (scalar) a
// sampling code other than 1.
#pragma once

#include "transform/dct_output_formatter.h"

class CBaseDCTRGBOutputFormatter_YUV_USHORT_10_6 : public CDCTOutputFormatter {
public:
    ~CBaseDCTRGBOutputFormatter_YUV_USHORT_10_6() override = default;
    LibraryResult_t FormatBlocks(u16* src, void* dst, u32 reserved, u32 mcuCount,
                                 DCTOutputCall_t* call) override;
};

class COptDCTRGBOutputFormatter_YUV_USHORT_10_6 : public CDCTOutputFormatter {
public:
    ~COptDCTRGBOutputFormatter_YUV_USHORT_10_6() override = default;
    LibraryResult_t FormatBlocks(u16* src, void* dst, u32 reserved, u32 mcuCount,
                                 DCTOutputCall_t* call) override;
};

class CBaseDCTRGBOutputFormatter_YUV_SHORT_2_14 : public CDCTOutputFormatter {
public:
    ~CBaseDCTRGBOutputFormatter_YUV_SHORT_2_14() override = default;
    LibraryResult_t FormatBlocks(u16* src, void* dst, u32 reserved, u32 mcuCount,
                                 DCTOutputCall_t* call) override;
};

class COptDCTRGBOutputFormatter_YUV_USHORT_2_14 : public CDCTOutputFormatter {
public:
    ~COptDCTRGBOutputFormatter_YUV_USHORT_2_14() override = default;
    LibraryResult_t FormatBlocks(u16* src, void* dst, u32 reserved, u32 mcuCount,
                                 DCTOutputCall_t* call) override;
};

class CBaseDCTRGBOutputFormatter_YUV_FLOAT : public CDCTOutputFormatter {
public:
    ~CBaseDCTRGBOutputFormatter_YUV_FLOAT() override = default;
    LibraryResult_t FormatBlocks(u16* src, void* dst, u32 reserved, u32 mcuCount,
                                 DCTOutputCall_t* call) override;
};

class COptDCTRGBOutputFormatter_YUV_FLOAT : public CDCTOutputFormatter {
public:
    ~COptDCTRGBOutputFormatter_YUV_FLOAT() override = default;
    LibraryResult_t FormatBlocks(u16* src, void* dst, u32 reserved, u32 mcuCount,
                                 DCTOutputCall_t* call) override;
};
