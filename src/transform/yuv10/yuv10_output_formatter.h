// Decoded MCU sample blocks (the 8-bit level times 64) into ten-bit host
// pictures: split-plane pictures (layout in yuv10_input_formatter.h) and
// V210 pictures.
//
// Split-plane: a scalar class and its SSE2 twin, written through the call
// record's firstPlane (8-bit plane) and secondPlane (2-bit plane), each at
// the MCU's first line; the destination argument is only tested for null.
// Scalar: code s >> 4 unlimited (high part (s >> 6) mod 256, low part
// (s >> 4) & 3); SSE2: 4 s limited to 0x0100..0xFEFF, high part t >> 8, low
// part (t >> 6) & 3 (codes 4..1019), after converting the colour of Rec.
// 709 pictures. componentOrder 2 writes Cb Y0 Cr Y1, any other Y0 Cb Y1 Cr.
// Rows are placed as the 16-bit families place them (the 8-bit plane's
// line part divided by 4 in the 2-bit plane, the field part alike in both);
// at half and quarter size both twins write the reduced placement. The
// scalar twin leaves the record's plane addresses moved on by the MCUs it
// wrote. Results: 0; -1; -2 a null block buffer, destination, record or
// plane; -3 a second field 4 GiB or more on. Init runs CDCTOutputFormatter::
// Init and passes its -4 on.
//
// V210: decoded blocks into V210 host
// pictures (layout in yuv10_v210.h): a scalar class and its SSE2 twin, one
// walk. Each block row is packed as 16 pixels from the MCU's phase (the
// call's v210Phase with one MCU per call; with more the MCUs follow the
// 40/44/44-byte rule from phase 0), each code (sample >> 4) mod 1024: an
// 8-bit level v gives 4v. Words shared with a neighbouring MCU keep the
// neighbour's fields below the MCU's first Cb; the fields after a line's
// last pixel are written as 0. With colorConvertEnable the Rec. 601
// samples are first converted (colorConverter), which leaves ten-bit codes.
//
// The pitch is rowBytes2, or the V210 line ceil(width / 48) x 128 when 0;
// rowBytes2 and width are never rewritten. Results: 0; -1 not ready; -2 a
// null block or destination; 3 at half or quarter size; -5 a non-zero
// rowBytes2 shorter than the V210 line; -3 a second field 4 GiB or more
// into the picture. Nothing is written unless the result is 0. Rows that
// the call would move to the right of the MCU (halvesSideBySide) are placed
// below it as the engine's MCUs are.
//
// ConvertFromPlanar and ConvertFromPlanar420 (8-bit planar lines) are in
// yuv10_output_planar.cpp, described there.
//
// Init: the scalar twin sets the parameters on itself and its converter and
// is ready (no line buffers); the SSE2 twin also runs CDCTOutputFormatter::
// Init and passes its -4 on, not ready.
#pragma once

#include "transform/color_conversion.h"
#include "transform/dct_output_formatter.h"

class CBaseOutputFormatter_YUV_10Bit_2_8 : public CDCTOutputFormatter {
public:
    ~CBaseOutputFormatter_YUV_10Bit_2_8() override = default;
    LibraryResult_t Init(const FormatterInfo_t& info) override;
    LibraryResult_t FormatBlocks(u16* src, void* dst, u32 reserved, u32 mcuCount,
                                 DCTOutputCall_t* call) override;
    LibraryResult_t ReservedOperation() override;
    LibraryResult_t ConvertFromPlanar(const void* y, const void* cb, const void* cr, void* dst,
                                      u32 firstLine, u32 lineCount, PlanarCall_t* call) override;
    LibraryResult_t ConvertFromPlanar420(const void* luma, const void* chroma, void* dst, u64 unused,
                                         u32 lineCount, PlanarCall_t* call) override;

    BaseColorConversion colorConverter;  // set up by Init; the blocks are written unconverted
};

class COptOutputFormatter_YUV_10Bit_2_8 : public CDCTOutputFormatter {
public:
    ~COptOutputFormatter_YUV_10Bit_2_8() override = default;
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

class CBaseDCTOutputFormatterYUV_V210 : public CDCTOutputFormatter {
public:
    ~CBaseDCTOutputFormatterYUV_V210() override = default;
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

class COptDCTOutputFormatterYUV_V210 : public CBaseDCTOutputFormatterYUV_V210 {
public:
    ~COptDCTOutputFormatterYUV_V210() override = default;
    LibraryResult_t Init(const FormatterInfo_t& info) override;
    LibraryResult_t FormatBlocks(u16* src, void* dst, u32 reserved, u32 mcuCount,
                                 DCTOutputCall_t* call) override;
    LibraryResult_t ConvertFromPlanar(const void* y, const void* cb, const void* cr, void* dst,
                                      u32 firstLine, u32 lineCount, PlanarCall_t* call) override;
    LibraryResult_t ConvertFromPlanar420(const void* luma, const void* chroma, void* dst, u64 unused,
                                         u32 lineCount, PlanarCall_t* call) override;
};
