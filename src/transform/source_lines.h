// Source lines of one input MCU by the field order, shared by the input
// formatters: line i (0 to 15) of an MCU lies at (i odd ? odd : even) +
// (i / 2) x step from the MCU's first pixel. Strides and offsets are in the
// units of the caller (bytes, or 16-bit words for word pictures).
#pragma once

#include <cstddef>

#include "platform/types.h"

struct SourceLines {
    std::size_t even, odd, step;
    std::size_t Line(int i) const {
        return ((i & 1) != 0 ? odd : even) + static_cast<std::size_t>(i / 2) * step;
    }
};

// Field orders 1, 2, 64: the lines of both fields interleaved (every other
// line for one field, consecutive lines with singleField 1); 4, 128 and 8,
// 256: the fields stored one after the other, `secondField` = (lines / 2) x
// S + the field offset apart, the first (4, 128) or the second (8, 256)
// stored field holding the upper lines; with singleField 1 the lines come
// alternately from both, otherwise consecutively from the one at the
// source. Any other order has no addressing: false, `lines` untouched.
inline bool SourceLineTable(u32 fieldOrder, u32 singleField, std::size_t S, std::size_t secondField,
                            SourceLines* lines) {
    const bool single = singleField == 1;
    switch (fieldOrder) {
    case 1: case 2: case 64:
        *lines = single ? SourceLines{0, S, 2 * S} : SourceLines{0, 2 * S, 4 * S};
        return true;
    case 4: case 128:
        *lines = single ? SourceLines{0, secondField, S} : SourceLines{0, S, 2 * S};
        return true;
    case 8: case 256:
        *lines = single ? SourceLines{secondField, 0, S} : SourceLines{0, S, 2 * S};
        return true;
    default:
        return false;
    }
}
