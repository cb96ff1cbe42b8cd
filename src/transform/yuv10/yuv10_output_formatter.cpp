// Decoded MCU sample blocks into split-plane and V210 pictures.
#include "transform/yuv10/yuv10_output_formatter.h"

#include "transform/yuv10/yuv10_output_walk.h"

using yuv10::SplitPlaneWalk;
using yuv10::V210Walk;
using yuv10::YccPairs;

LibraryResult_t CBaseOutputFormatter_YUV_10Bit_2_8::Init(const FormatterInfo_t& info) {
    colorConverter.SetParameters(info);
    return CDCTOutputFormatter::Init(info);
}

LibraryResult_t CBaseOutputFormatter_YUV_10Bit_2_8::FormatBlocks(u16* src, void* dst, u32, u32 mcuCount,
                                                                 DCTOutputCall_t* call) {
    // The null converter is enough because the walk reads it only in its SSE2 branch. Values are
    // not limited, so a sample of 16384 wraps: 4 x 16384 is 0 in 16 bits.
    return SplitPlaneWalk<YccPairs, false>(*this, YccPairs{}, nullptr, src, dst, mcuCount, call);
}

LibraryResult_t CBaseOutputFormatter_YUV_10Bit_2_8::ReservedOperation() { return kLibOk; }

LibraryResult_t COptOutputFormatter_YUV_10Bit_2_8::Init(const FormatterInfo_t& info) {
    colorConverter.SetParameters(info);
    return CDCTOutputFormatter::Init(info);
}

LibraryResult_t COptOutputFormatter_YUV_10Bit_2_8::FormatBlocks(u16* src, void* dst, u32, u32 mcuCount,
                                                                DCTOutputCall_t* call) {
    // Level 255 (sample 16320, video value 65280) is limited to 65279 and stored as high 254, low
    // 3, which is code 1019.
    return SplitPlaneWalk<YccPairs, true>(*this, YccPairs{}, &colorConverter, src, dst, mcuCount, call);
}

LibraryResult_t COptOutputFormatter_YUV_10Bit_2_8::ReservedOperation() { return kLibOk; }

LibraryResult_t CBaseDCTOutputFormatterYUV_V210::Init(const FormatterInfo_t& info) {
    Formatter::SetParameters(info);
    colorConverter.SetParameters(info);
    // The base Init is not called here, so the flag is set directly; while it is 0, FormatBlocks
    // answers kLibNotReady.
    ready = 1;
    return kLibOk;
}

LibraryResult_t CBaseDCTOutputFormatterYUV_V210::FormatBlocks(u16* src, void* dst, u32,
                                                              u32 mcuCount, DCTOutputCall_t* call) {
    // With colorConvertEnable non-zero the walk converts src in place, so a second call on the
    // same blocks would convert them again.
    return V210Walk<YccPairs, false>(*this, YccPairs{}, &colorConverter, false, src, dst, mcuCount, call);
}

LibraryResult_t CBaseDCTOutputFormatterYUV_V210::ReservedOperation() { return kLibOk; }

LibraryResult_t COptDCTOutputFormatterYUV_V210::Init(const FormatterInfo_t& info) {
    colorConverter.SetParameters(info);
    return CDCTOutputFormatter::Init(info);
}

LibraryResult_t COptDCTOutputFormatterYUV_V210::FormatBlocks(u16* src, void* dst, u32,
                                                             u32 mcuCount, DCTOutputCall_t* call) {
    // Same walk as the parent class, also unlimited: level 255 packs as 65280 >> 6 = 1020.
    return V210Walk<YccPairs, false>(*this, YccPairs{}, &colorConverter, false, src, dst, mcuCount, call);
}
