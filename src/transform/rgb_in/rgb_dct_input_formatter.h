// RGB source formatters, RGB-coded kind (DCTRGB): R, G and B stay the coded
// components, 4:4:4 in 16 x 16 MCUs of twelve blocks (768 samples), placed
// by blockStart entries 8 to 19 (R upper left, upper right, lower left,
// lower right, then G, then B). Pixels: componentOrder 64 R, G, B and 128
// B, G, R (three components), 4 A, R, G, B and 8 B, G, R, A (four); 8-bit,
// 16-bit, signed 2.14 and ten-in-sixteen components, each as a scalar class
// and an SSE2 twin, all derived directly from CDCTInputFormatter.
//
// Samples before the clip: the SSE2 twins give ten-bit levels (8-bit v << 2,
// 16-bit (v x 255 + 8192) >> 14, the 2.14 studio level >> 6, ten-in-sixteen
// (v + 32) >> 6), clipped to 0..1023 less 512 whatever the depth and the
// limits; the scalar twins give samples at bitDepth (8 to 14), clipped to
// lumaMin..lumaMax less 1 << (bitDepth - 1). No class reads noLevelShift.
//
// Results: -1 not ready, -2 null source or blocks, 3 component order other
// than 4, 8, 64, 128 (the SSE2 twins check it first), -3 field order outside
// 1, 2, 4, 8, 64, 128, 256, and from the scalar twins -8 (3 for 2.14) for a
// chromaSubSampling other than 2 and 4; a refusal writes nothing and
// mcuCount 0 runs every check. ConvertToPlanar answers 3 and does nothing.
#pragma once

#include "transform/dct_input_formatter.h"

#define ORVU_RGB_CODED_CLASS(Name)                                                                \
    class Name : public CDCTInputFormatter {                                                     \
    public:                                                                                      \
        ~Name() override = default;                                                              \
        LibraryResult_t FormatBlocks(const void* src, i16* dst, u32 reserved, u32 mcuCount,      \
                                     DCTInputCall_t* call) override;                             \
        LibraryResult_t ConvertToPlanar(const void* src, void* planes, u32 firstLine, u32 endLine, \
                                        DCTInputCall_t* call) override;                          \
    };

ORVU_RGB_CODED_CLASS(CBaseDCTRGBInputFormatter_RGB_UCHAR)
ORVU_RGB_CODED_CLASS(CBaseDCTRGBInputFormatter_RGB_SHORT)
ORVU_RGB_CODED_CLASS(CBaseDCTRGBInputFormatter_RGB_USHORT_2_14)
ORVU_RGB_CODED_CLASS(CBaseDCTRGBInputFormatter_RGB_USHORT_10_6)
ORVU_RGB_CODED_CLASS(COptDCTRGBInputFormatter_RGB_UCHAR)
ORVU_RGB_CODED_CLASS(COPtDCTRGBInputFormatter_RGB_SHORT)
ORVU_RGB_CODED_CLASS(COptDCTRGBInputFormatter_RGB_USHORT_2_14)
ORVU_RGB_CODED_CLASS(COptDCTRGBInputFormatter_RGB_USHORT_10_6)

#undef ORVU_RGB_CODED_CLASS
