// Packed 16-bit and float YCbCr 4:2:2 pictures into MCU sample blocks.
#include "transform/yuv16/yuv16_input_formatter.h"

#include "transform/yuv16/yuv16_input_walk.h"

using yuv16::Coding10_6;
using yuv16::Coding2_14;
using yuv16::CodingFloat;
using yuv16::InputWalk;

// Six thin entry points choose a sample coding and a scalar or SSE2 path at compile time;
// InputWalk does the argument checks, row addressing and block writes, using the formatter's own
// settings. The unnamed third argument is ignored.
LibraryResult_t CBaseInputFormatterYUV_Short_2_14::FormatBlocks(const void* src, i16* dst, u32,
                                                                u32 mcuCount, DCTInputCall_t* call) {
    // At depth 8, luma 16384 becomes video 60160, then (60160 + 128) >> 8 = 235, stored as 107
    // after the level shift if the clip limits allow.
    return InputWalk<Coding2_14, false>(*this, src, dst, mcuCount, call);
}

LibraryResult_t COptInputFormatter_YUV_USHORT_2_14::FormatBlocks(const void* src, i16* dst, u32,
                                                                 u32 mcuCount, DCTInputCall_t* call) {
    // A nonzero noLevelShift leaves blank samples at 511 or 127.
    return InputWalk<Coding2_14, true>(*this, src, dst, mcuCount, call);
}

LibraryResult_t CBaseDCTInputFormatter_YUV_USHORT_10_6::FormatBlocks(const void* src, i16* dst, u32,
                                                                     u32 mcuCount,
                                                                     DCTInputCall_t* call) {
    // The low six bits are dropped before scaling: word 60160 gives 940, hence 3760 at depth 12.
    return InputWalk<Coding10_6, false>(*this, src, dst, mcuCount, call);
}

LibraryResult_t COptDCTInputFormatter_YUV_USHORT_10_6::FormatBlocks(const void* src, i16* dst, u32,
                                                                    u32 mcuCount,
                                                                    DCTInputCall_t* call) {
    // With chroma code 8, row 1 fills Cr row 0 here, but Cr row 1 in the scalar twin.
    return InputWalk<Coding10_6, true>(*this, src, dst, mcuCount, call);
}

LibraryResult_t CBaseDCTInputFormatter_YUV_FLOAT::FormatBlocks(const void* src, i16* dst, u32,
                                                               u32 mcuCount, DCTInputCall_t* call) {
    // Chroma codes other than 1 return kLibOk with at most the blank fill written.
    return InputWalk<CodingFloat, false>(*this, src, dst, mcuCount, call);
}

LibraryResult_t COptDCTInputFormatter_YUV_FLOAT::FormatBlocks(const void* src, i16* dst, u32,
                                                              u32 mcuCount, DCTInputCall_t* call) {
    // NaN becomes video 0, then is clipped like other samples.
    return InputWalk<CodingFloat, true>(*this, src, dst, mcuCount, call);
}
