// The RGB-coded output formatters' colour conversion: one pixel of decoded
// R, G and B samples (the 8-bit level times 64) into 16-bit video Y, Cb and
// Cr (the 8-bit level times 256), Q14 weights.
//
// r, g, b = 4 x the samples (low 16 bits), then with use601Matrix
//   Y  = ( 4899 r + 9617 g + 1868 b + 8192) >> 14
//   Cb = (-2828 r - 5551 g + 8379 b + 8192) >> 14) + 32768
//   Cr = ( 8379 r - 7016 g - 1363 b + 8192) >> 14) + 32768
// and without it the Rec. 709 rows (3483, 11718, 1183), (-1920, -6459, 8379),
// (8379, -7611, -768); Cb and Cr limited to 0..65535 (Y lies in 0..65535).
#pragma once

#include "platform/types.h"

namespace rgb_coded {

struct Ycc {
    u32 y, cb, cr;
};

inline u32 Clamp16(i32 v) { return v < 0 ? 0u : (v > 65535 ? 65535u : u32(v)); }

inline Ycc ToYcc(u16 rs, u16 gs, u16 bs, bool rec601) {
    const i32 r = i32(u16(4u * rs)), g = i32(u16(4u * gs)), b = i32(u16(4u * bs));
    i32 y, cb, cr;
    // 536879104 = 32768 x 16384 + 8192: the chroma offset before the shift.
    if (rec601) {
        y = (4899 * r + 9617 * g + 1868 * b + 8192) >> 14;
        cb = (-2828 * r - 5551 * g + 8379 * b + 536879104) >> 14;
        cr = (8379 * r - 7016 * g - 1363 * b + 536879104) >> 14;
    } else {
        y = (3483 * r + 11718 * g + 1183 * b + 8192) >> 14;
        cb = (-1920 * r - 6459 * g + 8379 * b + 536879104) >> 14;
        cr = (8379 * r - 7611 * g - 768 * b + 536879104) >> 14;
    }
    return {u32(y), Clamp16(cb), Clamp16(cr)};
}

}  // namespace rgb_coded
