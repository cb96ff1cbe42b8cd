// Shared pieces of the 2.14 RGB output tests: the 2.14 mapping in 64-bit
// arithmetic, floored and clamped helpers, the parameters of planar lines
// and a pixel's words by order.
#pragma once

#include <cstddef>

#include "platform/types.h"
#include "transform/formatter_info.h"

namespace rgb214_test {

// floor((x * 1197 - 4900743) / 4096).
inline int Map(long long x) {
    const long long n = x * 1197 - 4900743;
    return int(n >= 0 ? n / 4096 : -((-n + 4095) / 4096));
}
// Planar lines of `width` pixels, one field, Rec. 601 unless told.
inline FormatterInfo_t LineInfo(u16 width, u32 order, u32 code = 1, bool rec601 = true) {
    FormatterInfo_t info;
    info.chromaSubSampling = code;
    info.fieldOrder = 1;
    info.componentOrder = order;
    info.resolution = 1;
    info.lines = 8;
    info.width = width;
    info.singleField = 1;
    info.mcuLayout = 8;
    info.use601Matrix = rec601 ? 1 : 0;
    return info;
}

inline long long FloorHalf(long long s) { return s >= 0 ? s / 2 : -((-s + 1) / 2); }
inline long long ClampLL(long long v, long long lo, long long hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A, R, G, B of pixel p of a line of order 4 (A R G B) or 8 (B G R A).
inline void Words(const void* line, std::size_t p, u32 order, int px[4]) {
    const i16* w = static_cast<const i16*>(line) + 4 * p;
    if (order == 4) {
        px[0] = w[0], px[1] = w[1], px[2] = w[2], px[3] = w[3];
    } else {
        px[0] = w[3], px[1] = w[2], px[2] = w[1], px[3] = w[0];
    }
}

}  // namespace rgb214_test
