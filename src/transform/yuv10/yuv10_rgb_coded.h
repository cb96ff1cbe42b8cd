// Output formatters for frames coded as R, G and B, into ten-bit YCbCr
// 4:2:2 pictures: split-plane (layout in yuv10_input_formatter.h) and V210
// (yuv10_v210.h). Each MCU is 16 x 16 pixels of twelve blocks (layout 7,
// 768 samples); each pixel is converted by the Rec. 601 (use601Matrix
// non-zero) or Rec. 709 Q14 matrix of yuv16_rgb_ycc.h into 16-bit video
// values and written on the walks of the YCbCr-coded classes of the layout
// (yuv10_output_walk.h).
//
// Scalar twins: the chroma of a pixel pair is the mean of both pixels'
// (rounded down), codes v >> 6 unlimited (Y up to 1020, Cb and Cr 0..1023);
// SSE2 twins: the left pixel's chroma, values limited to 0x0100..0xFEFF
// (codes 4..1019).
//
// Split-plane: written through the call record's firstPlane and
// secondPlane; destination only tested for null; componentOrder 2 writes
// Cb Y0 Cr Y1, any other Y0 Cb Y1 Cr; the scalar twin leaves the record's
// planes moved on; half and quarter size by the reduced walk.
// V210: each MCU packed at its phase (the call's v210Phase with one MCU; 0,
// 20, 10, ... at bytes 0, 40, 84, ... with more); the pitch is rowBytes2, or
// the V210 line when 0; half and quarter size are not served.
//
// Init is CDCTOutputFormatter::Init (-4 when a line buffer cannot be had).
// FormatBlocks: 0; -1 not ready; -2 null blocks or destination (split-plane
// also a null record or plane); 3 an MCU layout other than 7, in the scalar
// twins a sampling code other than 1, and for V210 half or quarter size; -5
// (V210) a non-zero rowBytes2 shorter than the V210 line; -3 a second field
// 4 GiB or more on. Nothing is written unless the result is 0. The samples
// are not changed. ReservedOperation and the planar operations are
// CDCTOutputFormatter's.
#pragma once

#include "transform/color_conversion.h"
#include "transform/dct_output_formatter.h"

class CBaseDCTRGBOutputFormatter_YUV_10Bit_2_8 : public CDCTOutputFormatter {
public:
    ~CBaseDCTRGBOutputFormatter_YUV_10Bit_2_8() override = default;
    LibraryResult_t FormatBlocks(u16* src, void* dst, u32 reserved, u32 mcuCount,
                                 DCTOutputCall_t* call) override;
};

class COptDCTRGBOutputFormatter_YUV_10Bit_2_8 : public CDCTOutputFormatter {
public:
    ~COptDCTRGBOutputFormatter_YUV_10Bit_2_8() override = default;
    LibraryResult_t FormatBlocks(u16* src, void* dst, u32 reserved, u32 mcuCount,
                                 DCTOutputCall_t* call) override;
};

class CBaseDCTRGBOutputFormatter_YUV_V210 : public CDCTOutputFormatter {
public:
    ~CBaseDCTRGBOutputFormatter_YUV_V210() override = default;
    LibraryResult_t FormatBlocks(u16* src, void* dst, u32 reserved, u32 mcuCount,
                                 DCTOutputCall_t* call) override;

    OptColorConversion colorConverter;  // kept in the class's layout; neither Init nor FormatBlocks uses it
};

class COptDCTRGBOutputFormatter_YUV_V210 : public CDCTOutputFormatter {
public:
    ~COptDCTRGBOutputFormatter_YUV_V210() override = default;
    LibraryResult_t FormatBlocks(u16* src, void* dst, u32 reserved, u32 mcuCount,
                                 DCTOutputCall_t* call) override;
};
