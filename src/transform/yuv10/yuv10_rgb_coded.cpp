// RGB-coded MCUs into split-plane and V210 pictures.
#include "transform/yuv10/yuv10_rgb_coded.h"

#include "transform/yuv10/yuv10_output_walk.h"

using yuv10::RgbPairs;
using yuv10::SplitPlaneWalk;
using yuv10::V210Walk;

// Turns RGB-coded MCUs into ten-bit pictures by handing each call to a walk template, so the
// methods here hold no pixel loops of their own. The split-plane pair and the V210 pair differ in
// the walk they name; within a pair, the template arguments select the scalar or the SSE2 rules.
// The matrix choice is read from use601Matrix on every call, so a change made between two calls
// takes effect at the next one.
LibraryResult_t CBaseDCTRGBOutputFormatter_YUV_10Bit_2_8::FormatBlocks(u16* src, void* dst, u32, u32 mcuCount,
                                                                       DCTOutputCall_t* call) {
    return SplitPlaneWalk<RgbPairs<true>, false>(*this, RgbPairs<true>{use601Matrix != 0}, nullptr, src, dst,
                                                 mcuCount, call);
}

LibraryResult_t COptDCTRGBOutputFormatter_YUV_10Bit_2_8::FormatBlocks(u16* src, void* dst, u32, u32 mcuCount,
                                                                      DCTOutputCall_t* call) {
    return SplitPlaneWalk<RgbPairs<false>, true>(*this, RgbPairs<false>{use601Matrix != 0}, nullptr, src, dst,
                                                 mcuCount, call);
}

LibraryResult_t CBaseDCTRGBOutputFormatter_YUV_V210::FormatBlocks(u16* src, void* dst, u32, u32 mcuCount,
                                                                  DCTOutputCall_t* call) {
    // The unnamed third parameter is dropped here, as in the other three methods, so a caller
    // cannot influence the result through it.
    return V210Walk<RgbPairs<true>, false>(*this, RgbPairs<true>{use601Matrix != 0}, nullptr, true, src, dst,
                                           mcuCount, call);
}

LibraryResult_t COptDCTRGBOutputFormatter_YUV_V210::FormatBlocks(u16* src, void* dst, u32, u32 mcuCount,
                                                                 DCTOutputCall_t* call) {
    return V210Walk<RgbPairs<false>, true>(*this, RgbPairs<false>{use601Matrix != 0}, nullptr, false, src, dst,
                                           mcuCount, call);
}
