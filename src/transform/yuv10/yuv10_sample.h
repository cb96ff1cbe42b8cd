// The ten-bit sample rule of the input side, shared by the block walks and
// the planar conversions of the split-plane and V210 layouts: a 10-bit code
// to the coding depth, clipped to the limits, minus the level shift.
//
//   scalar twins: depth d from 1 to 10 (others take the nearest), the code
//     (c + (1 << (9 - d))) >> (10 - d) (c itself at 10); above the maximum
//     gives the maximum, otherwise at least the minimum; shift 1 << (d - 1).
//   SSE2 twins: depth 10 keeps the code, any other depth (after taking the
//     nearest of 1..10) gives (c + 2) >> 2; the limits as signed 16-bit
//     values, the minimum first; shift 512 or 128.
#pragma once

#include "platform/types.h"
#include "transform/formatter.h"

namespace yuv10 {

inline u32 NearestDepth(u32 d) { return d < 1 ? 1 : (d > 10 ? 10 : d); }

inline i16 TenBitSample(u32 c, u32 depth, u16 lo, u16 hi, u32 level) {
    const u32 v = depth >= 10 ? c : (c + (1u << (9 - depth))) >> (10 - depth);
    const u32 k = v > hi ? hi : (v > lo ? v : lo);
    return i16(u16(k - level));
}

inline i16 TenBitSampleSse2(u32 c, u32 depth, u16 lo, u16 hi, u32 level) {
    const i32 v = i32(depth == 10 ? c : (c + 2) >> 2);
    i32 k = v > i16(lo) ? v : i16(lo);
    k = k < i16(hi) ? k : i16(hi);
    return i16(u16(u32(k) - level));
}

// One twin's rule with the formatter's depth and limits.
struct TenBitRule {
    bool sse2;
    u32 depth;  // scalar: 1..10; SSE2: 10 or 8
    u32 level;  // 0 when the level shift is off
    u16 lumaMin, lumaMax, chromaMin, chromaMax;

    TenBitRule(const Formatter& f, bool simd, bool noLevelShift)
        : sse2(simd),
          depth(simd ? (NearestDepth(f.bitDepth) == 10 ? 10u : 8u) : NearestDepth(f.bitDepth)),
          level(noLevelShift ? 0u : 1u << (depth - 1)),
          lumaMin(f.lumaMin),
          lumaMax(f.lumaMax),
          chromaMin(f.chromaMin),
          chromaMax(f.chromaMax) {}

    i16 Luma(u32 c) const { return Sample(c, lumaMin, lumaMax); }
    i16 Chroma(u32 c) const { return Sample(c, chromaMin, chromaMax); }
    i16 Sample(u32 c, u16 lo, u16 hi) const {
        return sse2 ? TenBitSampleSse2(c, depth, lo, hi, level) : TenBitSample(c, depth, lo, hi, level);
    }
};

}  // namespace yuv10
