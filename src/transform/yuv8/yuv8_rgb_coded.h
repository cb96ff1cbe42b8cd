// Output formatters for frames coded as R, G and B: the decoded R, G and B
// blocks of each MCU (768 samples: twelve blocks, each component left and
// right in the upper and the lower half, placed by block-start entries 8 to
// 19) converted to YCbCr by a Rec. 601 (use601Matrix non-zero) or Rec. 709
// studio matrix and written as packed 8-bit YCbCr 4:2:2, rows placed as the
// 8-bit YCbCr output formatters place them. Init, ReservedOperation and the
// planar operations are CDCTOutputFormatter's.
//
// FormatBlocks: -1 not ready, -2 null src or dst, 3 (scalar) a chroma code
// other than 1, else 0. The samples are not changed.
// Differences between the twins: luma rounds to nearest (scalar) or adds 32
// before the shift (SSE2); bytes 0..255 or 1..254; the chroma of a pair is
// the mean of both pixels' (rounded down) or the left pixel's; component
// orders other than 1 and 2 are written as order 1 (scalar) or not at all
// (SSE2); resolutions other than 1, 2, 4 are written at full size (scalar)
// or not at all (SSE2).
#pragma once

#include "transform/dct_output_formatter.h"

class CBaseDCTRGBOutputFormatter_YUV_UCHAR : public CDCTOutputFormatter {
public:
    ~CBaseDCTRGBOutputFormatter_YUV_UCHAR() override = default;
    LibraryResult_t FormatBlocks(u16* src, void* dst, u32 reserved, u32 mcuCount,
                                 DCTOutputCall_t* call) override;
};

class COptDCTRGBOutputFormatter_YUV_UCHAR : public CDCTOutputFormatter {
public:
    ~COptDCTRGBOutputFormatter_YUV_UCHAR() override = default;
    LibraryResult_t FormatBlocks(u16* src, void* dst, u32 reserved, u32 mcuCount,
                                 DCTOutputCall_t* call) override;
};
