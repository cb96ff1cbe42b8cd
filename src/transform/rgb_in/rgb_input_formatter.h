// RGB source formatters, YCbCr kind: ARGB and BGRA pictures (8-bit, 16-bit,
// signed 2.14 fixed point, ten bits in 16-bit words) into level-shifted
// YCbCr 4:2:2 sample blocks, each as a scalar class (CBase) and its SSE2
// twin (COpt); all derive directly from CDCTInputFormatter.
//
// FormatBlocks(src, dst, 0, mcuCount, call), per MCU 16 pixels (32 with
// sampling code 32) of each line, lines by the field order:
//   - Components: A, R, G, B for componentOrder 4, B, G, R, A otherwise;
//     alpha never enters a result.
//   - Entry: the SSE2 twin takes each component at 16-bit scale (8-bit c as
//     c x 256; 16-bit v as v x 255/256 at ten-bit precision; 2.14 v as the
//     studio level clamp((219 v + 262176) >> 6, 0, 65535); ten-in-sixteen
//     words as they are), weights it in Q14 and rounds once to the depth
//     (10, or 8 for any other bitDepth). The scalar twin reduces each
//     component to the depth (8 to 14; other depths are taken as the
//     nearest) first and weights that.
//   - Sampling code 1: Y0, Y1, Cb, Cr of 8 lines (layouts 2 and 8) or of 16
//     lines in two parts; code 8: 16 lines, Cr and Cb from alternate line
//     pairs (the SSE2 ten-in-sixteen class: Cr from the even lines, Cb from
//     the odd), Cb one block before blockStart[4]; code 32: 32 pixels, one
//     chroma sample per four, or with halvesStacked the right half from the
//     line 8 below.
//   - Clip to the limits, subtract the level shift (not with noLevelShift,
//     except in the ten-in-sixteen classes), store; blocks that the layout
//     places outside the MCU are not written.
//   - Blank fill (blankFill and padRows): the call's MCUs are filled with the
//     level shift minus 1 and only the 16 - padRows lines that exist are
//     read (the scalar twin converts no second part of a single-field
//     picture).
// Results: 0 (every sample of the MCUs written from the picture, or the
// blank value), -1 not ready, -2 null src or dst, -3 field order other than
// 1, 2, 4, 8, 64, 128, 256, 3 sampling code other than 1, 8, 32; a refusal
// writes nothing, and mcuCount 0 runs every check and writes nothing. No
// class needs aligned memory.
//
// ConvertToPlanar(src, planes, firstLine, endLine, call): whole picture lines
// into Y, Cb and Cr planes back to back (16-bit samples; the SSE2 twins also
// 8-bit samples, planarSampleCode 1). See rgb_planar.cpp.
#pragma once

#include "transform/dct_input_formatter.h"

#define ORVU_RGB_INPUT_CLASS(Name)                                                                \
    class Name : public CDCTInputFormatter {                                                     \
    public:                                                                                      \
        ~Name() override = default;                                                              \
        LibraryResult_t FormatBlocks(const void* src, i16* dst, u32 reserved, u32 mcuCount,      \
                                     DCTInputCall_t* call) override;                             \
        LibraryResult_t ConvertToPlanar(const void* src, void* planes, u32 firstLine, u32 endLine, \
                                        DCTInputCall_t* call) override;

// Scalar twins. ConvertPixelPair converts two neighbouring pixels (the second
// one pixel after `pixel`): componentIndex[1..3] are the element positions of
// R, G and B; it writes yOut[0], cbOut[0], crOut[0] from the first pixel,
// yOut[1] from the second, and cbOut[1], crOut[1] from the second only when
// bothChroma is non-zero. Results are 16-bit words at the depth, read back as
// signed values; chroma carries the offset 1 << (bitDepth - 1).
ORVU_RGB_INPUT_CLASS(CBaseDCTInputFormatter_RGB_UCHAR)
    static void ConvertPixelPair(const u8* pixel, const i8* componentIndex, u16* yOut, u16* cbOut,
                                 u16* crOut, u32 use601, u8 bitDepth, u8 bothChroma);
};
ORVU_RGB_INPUT_CLASS(CBaseDCTInputFormatter_RGB_SHORT)
    static void ConvertPixelPair(const u16* pixel, const i8* componentIndex, u16* yOut, u16* cbOut,
                                 u16* crOut, i32 use601, u8 bitDepth, u8 bothChroma);
};
ORVU_RGB_INPUT_CLASS(CBaseDCTInputFormatter_RGB_USHORT_2_14)
    static void ConvertPixelPair(const u16* pixels, const i8* componentIndex, u16* yOut, u16* cbOut,
                                 u16* crOut, u32 use601Matrix, u8 bitDepth, u8 writeSecondChroma);
};
// Converts its pixel pairs with CBaseDCTInputFormatter_RGB_SHORT::ConvertPixelPair.
ORVU_RGB_INPUT_CLASS(CBaseDCTInputFormatter_RGB_USHORT_10_6)
};

// SSE2 twins.
ORVU_RGB_INPUT_CLASS(COptDCTInputFormatter_RGB_UCHAR)
};
ORVU_RGB_INPUT_CLASS(COptDCTInputFormatter_RGB_SHORT)
};
ORVU_RGB_INPUT_CLASS(COptDCTInputFormatter_RGB_USHORT_2_14)
};
ORVU_RGB_INPUT_CLASS(COptDCTInputFormatter_RGB_USHORT_10_6)
};

#undef ORVU_RGB_INPUT_CLASS
