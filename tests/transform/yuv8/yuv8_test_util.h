// Shared pieces of the 8-bit YCbCr formatter tests.
#pragma once

#include "transform/formatter_info.h"

namespace yuv8_test {

enum class Twin { Base, Opt };
inline constexpr Twin kTwins[] = {Twin::Base, Twin::Opt};

// The parameter block as the engine fills it for an 8-bit YCbCr picture of
// one field order 1 frame at full size, MCU layout 8.
inline FormatterInfo_t EngineInfo(u16 width, u16 lines) {
    FormatterInfo_t info;
    info.chromaSubSampling = 1;
    info.fieldOrder = 1;
    info.componentOrder = 1;
    info.resolution = 1;
    info.lumaMax = 254;
    info.lumaMin = 1;
    info.chromaMax = 254;
    info.chromaMin = 1;
    info.bitDepth = 8;
    info.lines = lines;
    info.width = width;
    info.singleField = 1;
    info.mcuLayout = 8;
    return info;
}

// The decode block adds the colour settings of a Rec. 601 picture.
inline FormatterInfo_t DecodeInfo(u16 width, u16 lines) {
    FormatterInfo_t info = EngineInfo(width, lines);
    info.use601Matrix = 1;
    info.colorConvertMode = 4;
    return info;
}

}  // namespace yuv8_test
