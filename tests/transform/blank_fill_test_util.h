// What a blank-filled input MCU of layout 3 (whose blocks lie apart: luma
// at 0, 64 upper and 128, 192 lower; code 1 Cr at 256, 320 and Cb at 384,
// 448; codes 8 and 32 Cr at 256 and Cb at 320) holds, from the same MCU of
// the whole MCU row converted without blank fill: the rows of the 16 - pad
// lines in the picture as there, every other sample blank (127 at depth 8).
#pragma once

#include <algorithm>
#include <vector>

#include "platform/types.h"

namespace blanktest {

// lowerRows: the lower eight rows of codes 1 and 8 are read where they lie
// in the picture (the scalar twins of a one-field picture read none).
// alternateLines: code 8 takes Cr from the even lines and Cb from the odd
// ones (otherwise Cr from lines 0, 1, 4, 5, ... and Cb from 2, 3, 6, 7, ...).
// A code-32 line whose lower partner lies past the picture keeps its first
// 16 pixels' luma and their four chroma samples (pixels 0, 4, 8, 12).
inline std::vector<i16> BlankFilled(const std::vector<i16>& whole, u32 code, bool stacked, u32 pad,
                                    bool lowerRows, bool alternateLines, i16 blank = 127) {
    std::vector<i16> out(whole.size(), blank);
    const int exist = 16 - int(pad);
    const int upper = std::min(8, exist), lower = std::max(0, exist - 8);
    const int lowerParts = lowerRows ? lower : 0;
    auto copy = [&](int block, int row, int from = 0, int to = 8) {
        for (int k = from; k < to; ++k) out[block + 8 * row + k] = whole[block + 8 * row + k];
    };
    auto lineRead = [&](int i) { return i < 8 ? i < upper : i - 8 < lowerParts; };
    for (int r = 0; r < 8; ++r) {
        if (code == 1 || code == 8) {
            if (lineRead(r)) copy(0, r), copy(64, r);
            if (lineRead(r + 8)) copy(128, r), copy(192, r);
            if (code == 1 && lineRead(r)) copy(384, r), copy(256, r);
            if (code == 1 && lineRead(r + 8)) copy(448, r), copy(320, r);
        } else if (r < upper) {
            const bool partner = !stacked || r < lower;
            copy(0, r), copy(64, r), copy(256, r, 0, 4), copy(320, r, 0, 4);
            if (partner) copy(128, r), copy(192, r), copy(256, r, 4, 8), copy(320, r, 4, 8);
        }
    }
    if (code == 8) {
        for (int i = 0; i < 16; ++i) {
            if (!lineRead(i)) continue;
            const bool takesCr = alternateLines ? i % 2 == 0 : i % 4 < 2;
            copy(takesCr ? 256 : 320, alternateLines ? i / 2 : (i / 4) * 2 + i % 2);
        }
    }
    return out;
}

}  // namespace blanktest
