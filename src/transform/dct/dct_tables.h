// Coefficient orders and small fixed-point helpers shared by the 8x8
// transforms.
#pragma once

#include "platform/types.h"

namespace dct_tables_detail {

constexpr u8 kZigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

struct Tables {
    u8 naturalToZigzag[64] = {};
    i16 bitReversed[64] = {};
    constexpr Tables() {
        for (int k = 0; k < 64; ++k) naturalToZigzag[kZigzag[k]] = static_cast<u8>(k);
        for (int i = 0; i < 64; ++i) {
            int r = 0;
            for (int bit = 0; bit < 6; ++bit)
                if ((i >> bit) & 1) r |= 1 << (5 - bit);
            bitReversed[i] = static_cast<i16>(r);
        }
    }
};

constexpr Tables kTables{};

}  // namespace dct_tables_detail

// Natural index (8 x vertical + horizontal frequency) of each zigzag scan
// position.
inline constexpr const u8 (&kZigzagToNatural)[64] = dct_tables_detail::kZigzag;
// Zigzag scan position of each natural index.
inline constexpr const u8 (&kNaturalToZigzag)[64] = dct_tables_detail::kTables.naturalToZigzag;
// Reverses three bits: 0, 4, 2, 6, 1, 5, 3, 7.
inline constexpr u8 kBitReverse3[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// The bit-reversed coefficient layout of the inverse transforms: the
// coefficient of natural index i = 8v + u stands at BitReversedIndex[i]
// = 8 x bitrev3(u) + bitrev3(v), the six bits of i reversed. Its own inverse.
inline constexpr const i16 (&BitReversedIndex)[64] = dct_tables_detail::kTables.bitReversed;

// Moves into the bit-reversed layout: position s takes the coefficient at
// zigzag[s] of a zigzag-ordered block, or at transpose[s] of a natural one.
struct BitReversedReorder {
    u8 zigzag[64] = {};     // scan position of bitrev6(s)
    u8 transpose[64] = {};  // natural index bitrev6(s)
    constexpr BitReversedReorder() {
        for (int s = 0; s < 64; ++s) {
            transpose[s] = static_cast<u8>(BitReversedIndex[s]);
            zigzag[s] = kNaturalToZigzag[BitReversedIndex[s]];
        }
    }
};
inline constexpr BitReversedReorder kBitReversedReorder{};

// Two's complement reductions without undefined behaviour.
inline i32 Low16(i64 v) { return static_cast<i16>(static_cast<u16>(static_cast<u64>(v) & 0xFFFFu)); }
inline i32 Low32(i64 v) { return static_cast<i32>(static_cast<u32>(static_cast<u64>(v))); }
// 32-bit wrapping arithmetic.
inline i32 Add32(i32 a, i32 b) { return static_cast<i32>(static_cast<u32>(a) + static_cast<u32>(b)); }
inline i32 Sub32(i32 a, i32 b) { return static_cast<i32>(static_cast<u32>(a) - static_cast<u32>(b)); }
inline i32 Mul32(i32 a, i32 b) { return static_cast<i32>(static_cast<u32>(a) * static_cast<u32>(b)); }
// Arithmetic right shift.
inline i32 Sra(i32 v, int s) { return v >> s; }
inline i64 Sra64(i64 v, int s) { return v >> s; }
inline i32 Sat16(i64 v) { return v > 32767 ? 32767 : (v < -32768 ? -32768 : static_cast<i32>(v)); }
inline i32 Clamp(i32 v, i32 lo, i32 hi) { return v < lo ? lo : (v > hi ? hi : v); }
// The range of a dequantised coefficient that an inverse transform's SSE2
// class keeps: the 8-bit classes limit the product to -1024..1023 (after
// saturating it to 16 bits); the 10-bit full-size classes saturate the
// product shifted right by 3 to 16 bits, which keeps -262144..262143 before
// the shift; the 10-bit reduced classes saturate the product to 16 bits.
struct CoefficientRange {
    i32 lo, hi;
};
inline constexpr CoefficientRange kCoefficients8Bit{-1024, 1023};
inline constexpr CoefficientRange kCoefficients10BitFull{-262144, 262143};
inline constexpr CoefficientRange kCoefficients10BitReduced{-32768, 32767};
// A dequantised coefficient as an inverse transform takes it: the product of
// two signed 16-bit values (the quantiser read as the SSE2 multiply reads
// it), limited to the transform's range.
inline i32 LimitedCoefficient(i16 coef, u16 quant, CoefficientRange range) {
    const i64 p = static_cast<i64>(coef) * static_cast<i16>(quant);
    return p < range.lo ? range.lo : (p > range.hi ? range.hi : static_cast<i32>(p));
}
