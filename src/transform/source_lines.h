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

// Rows of an input MCU row that a blank-filled call reads when `padRows` of
// its 16 rows lie below the picture: the 16 - padRows rows in the picture,
// the upper eight first (upper 8 and lower 8 - padRows up to 8, upper
// 16 - padRows and no lower above 8, none from 16 on). Nothing past the
// picture's last line is read; the rows not read keep the blank value.
// `noLowerRows` (the scalar twins' rule for a one-field picture) reads none
// of the lower eight.
struct RowsInPicture {
    int upper, lower;
};
inline RowsInPicture BlankFillRows(u32 padRows, bool noLowerRows) {
    const int t = padRows > 16 ? 16 : static_cast<int>(padRows);
    const int upper = t <= 8 ? 8 : 16 - t;
    const int lower = noLowerRows || t >= 8 ? 0 : 8 - t;
    return RowsInPicture{upper, lower};
}
