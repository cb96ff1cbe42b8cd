// Shared pieces of the 8-bit YCbCr formatter tests.
#pragma once

#include <cstddef>
#include <vector>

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

// Bytes (filled with `fill`, 0xEE unless said) with guard zones on both
// sides, so that a write outside them is seen.
class Bytes {
public:
    explicit Bytes(std::size_t n, u8 fill = 0xEE) : n_(n), v_(n + 2 * kGuard, 0x5C) {
        for (std::size_t i = 0; i < n; ++i) v_[kGuard + i] = fill;
    }
    u8* data() { return v_.data() + kGuard; }
    u8& operator[](std::size_t i) { return v_[kGuard + i]; }
    bool GuardsIntact() const {
        for (std::size_t i = 0; i < kGuard; ++i)
            if (v_[i] != 0x5C || v_[kGuard + n_ + i] != 0x5C) return false;
        return true;
    }

private:
    static constexpr std::size_t kGuard = 64;
    std::size_t n_;
    std::vector<u8> v_;
};

}  // namespace yuv8_test
