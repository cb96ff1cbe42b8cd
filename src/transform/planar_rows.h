// The rows one ConvertToPlanar call converts, shared by the input
// formatters. A call converts lines firstLine .. endLine - 1: in pairs
// (16-bit planes), or in groups of four with a pair after them (8-bit
// planes), counted from firstLine itself, so that no row at or past endLine
// is read or written whatever firstLine is (an odd firstLine, or one that
// is not a multiple of four, moves the pairs and groups with it). For an
// even firstLine (a multiple of four for groups) these are the pairs
// firstLine / 2 .. endLine / 2 - 1 and the groups firstLine / 4 ..
// endLine / 4 - 1.
#pragma once

#include "platform/types.h"

struct PlanarRows {
    u32 pairs = 0;    // whole pairs of lines in the range
    u32 groups = 0;   // whole groups of four lines
    bool tail = false;  // two lines left after the groups
    bool odd = false;   // one or three lines left after the groups (8-bit planes: -5)
};

inline PlanarRows CountPlanarRows(u32 firstLine, u32 endLine) {
    const u32 n = endLine > firstLine ? endLine - firstLine : 0;
    PlanarRows r;
    r.pairs = n / 2;
    r.groups = n / 4;
    r.tail = n % 4 == 2;
    r.odd = n % 2 != 0;
    return r;
}

// Whether `rows` plane rows written from row `first` on stay inside a
// plane of `planeRows` rows. A call whose rows do not fit is refused with
// kLibLinesDoNotFit (-5) before it writes anything.
inline bool PlanarRowsFit(u64 first, u64 rows, u64 planeRows) {
    return rows == 0 || first + rows <= planeRows;
}
