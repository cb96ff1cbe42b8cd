// The input formatters' sample conversion of packed 8-bit YCbCr bytes,
// shared by FormatBlocks and ConvertToPlanar of both twins.
#pragma once

#include "platform/types.h"
#include "transform/formatter.h"

namespace yuv8 {

// Sample conversion of one twin: scale, clip, level shift.
struct Conversion {
    bool sse2;
    i32 scale;  // multiplier of the byte
    i32 level;  // level shift (0 with noLevelShift)
    i16 blank;  // blank-fill value
    u16 lumaMin, lumaMax, chromaMin, chromaMax;

    Conversion(const Formatter& f, bool simd, bool noLevelShift) : sse2(simd) {
        if (simd) {
            const bool ten = f.bitDepth == 10;
            scale = ten ? 4 : 1;
            level = ten ? 512 : 128;
            blank = static_cast<i16>(ten ? 511 : 127);
        } else {
            // Depths outside 8..16 have no meaning for 8-bit pictures; they
            // are taken as the nearest of the two.
            const int depth = f.bitDepth < 8 ? 8 : (f.bitDepth > 16 ? 16 : f.bitDepth);
            scale = 1 << (depth - 8);
            level = 1 << (depth - 1);
            blank = static_cast<i16>(level - 1);
        }
        if (noLevelShift) level = 0;
        lumaMin = f.lumaMin;
        lumaMax = f.lumaMax;
        chromaMin = f.chromaMin;
        chromaMax = f.chromaMax;
    }

    i16 Clip(u8 v, u16 lo, u16 hi) const {
        const u32 x = static_cast<u32>(v) * static_cast<u32>(scale);
        i32 c;
        if (sse2) {
            // Signed 16-bit maximum with the minimum, then minimum with the maximum.
            const i32 sx = static_cast<i16>(static_cast<u16>(x));
            const i32 slo = static_cast<i16>(lo), shi = static_cast<i16>(hi);
            c = sx > slo ? sx : slo;
            c = c < shi ? c : shi;
        } else {
            // Unsigned compare: above the maximum gives the maximum,
            // otherwise the larger of the value and the minimum.
            const u32 ux = x & 0xFFFFu;
            c = static_cast<i32>(ux > hi ? hi : (ux > lo ? ux : lo));
        }
        return static_cast<i16>(static_cast<u16>(static_cast<u32>(c - level) & 0xFFFFu));
    }
    i16 Luma(u8 v) const { return Clip(v, lumaMin, lumaMax); }
    i16 Chroma(u8 v) const { return Clip(v, chromaMin, chromaMax); }
};

}  // namespace yuv8
