// Decoded MCU sample blocks (the 8-bit value times 64) into packed 8-bit
// YCbCr 4:2:2 host pictures: the scalar output formatter and its SSE2 twin.
//
// The rows of each MCU are placed on the picture's lines by the geometry
// that CDCTOutputFormatter::UpdateGeometry derives from the field order,
// singleField, resolution and the call record. At half and quarter size
// (without the call's geometryFlag) an MCU becomes 8 x 4 or 4 x 2 pixels per
// field on consecutive lines, whatever the field order; two-field pictures
// take a second set of reduced rows (block words 16..31 at half size, 8..11
// at quarter size) on the lines between.
//
// Differences between the twins: output bytes 0..255 (scalar, through the
// clamp table) or 1..254 (SSE2); the SSE2 twin first converts the samples of
// a Rec. 709 picture (colorConvertEnable) with its OptColorConversion
// member. Component orders other than 1 and 2 are written as order 1 by both.
// Neither twin needs aligned memory.
//
// The planar operations (yuv8_planar.h) answer -1 not ready, -2 a null
// pointer or a null record where the mode reads one, -5 an odd width
// (ConvertFromPlanar, 4:2:2 lines), otherwise 0; they convert exactly width
// pixels per line. Differences between the twins there: the SSE2 twin
// limits bytes to 1..254, converts colour, reads the record's strip flags
// (the scalar twin acts as though both were set) and, for more than one
// 4:2:2 line, takes every second planar line from line 0 of the planes,
// lineStep destination lines apart.
#pragma once

#include <cstddef>

#include "transform/color_conversion.h"
#include "transform/dct_output_formatter.h"

namespace yuv8 {

// The rows one MCU's walk writes, as offsets from the MCU's output and
// slot, kept with the geometry they were walked for: every MCU of a call
// (and of later calls with the same geometry) is written from it.
struct RowPlan {
    static constexpr u32 kKeyWords = 26;
    static constexpr u32 kMaxRows = 32;
    u64 key[kKeyWords] = {};
    bool valid = false;
    u32 rows = 0;
    std::size_t out[kMaxRows] = {};
    u16 sample[kMaxRows][4] = {};
};

}  // namespace yuv8

class CBaseDCTOutputFormatter_YUV_UCHAR : public CDCTOutputFormatter {
public:
    ~CBaseDCTOutputFormatter_YUV_UCHAR() override = default;

    // Parameters on the object and on baseConversion, the line buffers, ready.
    // Always 0.
    LibraryResult_t Init(const FormatterInfo_t& info) override;
    LibraryResult_t FormatBlocks(u16* src, void* dst, u32 reserved, u32 mcuCount,
                                 DCTOutputCall_t* call) override;
    LibraryResult_t ReservedOperation() override;
    // 4:2:2 planar lines (bytes) into packed lines, copied unchanged.
    LibraryResult_t ConvertFromPlanar(const void* y, const void* cb, const void* cr, void* dst,
                                      u32 firstLine, u32 lineCount, PlanarCall_t* call) override;
    // A Y plane and an interleaved CbCr plane (4:2:2 or 4:2:0) into packed
    // lines at full, half or quarter size.
    LibraryResult_t ConvertFromPlanar420(const void* luma, const void* chroma, void* dst, u64 unused,
                                         u32 lineCount, PlanarCall_t* call) override;

    BaseColorConversion baseConversion;
    yuv8::RowPlan rowPlan;

protected:
    // Init with the twin's own colour-conversion member: the parameters on
    // the object and on `conversion`, the line buffers, ready.
    LibraryResult_t InitWithConversion(const FormatterInfo_t& info, Formatter& conversion);
};

class COptDCTOutputFormatter_YUV_UCHAR : public CBaseDCTOutputFormatter_YUV_UCHAR {
public:
    ~COptDCTOutputFormatter_YUV_UCHAR() override = default;

    // As the scalar Init, with optConversion in place of baseConversion.
    LibraryResult_t Init(const FormatterInfo_t& info) override;
    LibraryResult_t FormatBlocks(u16* src, void* dst, u32 reserved, u32 mcuCount,
                                 DCTOutputCall_t* call) override;
    LibraryResult_t ReservedOperation() override;
    // 4:2:2 planar lines (chroma code 1; bytes limited to 1..254 in whole
    // 32-pixel groups, Rec. 601 / 709 conversion with colorConvertEnable 1),
    // or three 4:2:0 planes (chroma code 256) at full, half or quarter size.
    LibraryResult_t ConvertFromPlanar(const void* y, const void* cb, const void* cr, void* dst,
                                      u32 firstLine, u32 lineCount, PlanarCall_t* call) override;
    LibraryResult_t ConvertFromPlanar420(const void* luma, const void* chroma, void* dst, u64 unused,
                                         u32 lineCount, PlanarCall_t* call) override;

    OptColorConversion optConversion;
};

namespace yuv8 {

// The row placement of one FormatBlocks call of a packed 8-bit 4:2:2
// formatter: two samples per pixel, the geometry of CDCTOutputFormatter,
// then at half and quarter size the reduced placement of the row walker
// (mcu_walk::UseReducedPlacement). reduceAnyResolution: every resolution
// but 1 is reduced (quarter size for codes other than 2), else only 2 and
// 4. Returns UpdateGeometry's result.
LibraryResult_t PlaceRows(CDCTOutputFormatter& f, DCTOutputCall_t& call, bool reduceAnyResolution);

}  // namespace yuv8
