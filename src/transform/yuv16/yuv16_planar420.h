// The line sources of a 4:2:0 strip: which chroma row (or the mean of which
// two rows) each written line takes, in the order the lines are written.
// The planar writers of every YCbCr layout (16-bit, float, ten-bit) share it.
//
// A strip of n written lines takes its chroma from rows numbered from 0 at
// the chroma pointer the caller gives (row -1 is the one before it):
//
//   perLine, phase 0 (B):  line i takes row i.
//   perLine, phase set (C): line i takes the mean of rows i - 1 and i; with
//                          topEdge line 0 takes row 0 alone; with
//                          bottomEdge the last line takes row n - 2 alone.
//   paired, phase 0 (D):   with P = n / 2: line 2k takes row k; line 2k + 1
//                          the mean of rows k and k + 1, except the last odd
//                          line, which takes row P - 1 alone with bottomEdge.
//   paired, phase set (E): line 2k + 1 takes row k; with topEdge line 0 takes
//                          row 0 and line 2k + 2 the mean of rows k and k + 1;
//                          without it line 2k takes the mean of rows k - 1, k.
//
// Paired strips write 2P lines (an odd n leaves its last line unwritten).
// With topEdge no plan reads row -1. A strip with too few lines for its mode
// (paired: fewer than 2; C with bottomEdge: fewer than 2; any: none) writes
// nothing, so no line before the first and no row beyond those named is
// touched.
#pragma once

#include "platform/types.h"

namespace yuv16 {

// emit(line, rowA, rowB): rowB == rowA means the row alone. Returns false,
// emitting nothing, when the strip has too few lines.
template <class Emit>
bool Plan420(u32 n, bool perLine, bool phase, bool topEdge, bool bottomEdge, Emit&& emit) {
    const i32 N = i32(n > 0x7FFFFFFFu ? 0x7FFFFFFFu : n);
    if (perLine) {
        if (!phase) {
            if (N < 1) return false;
            for (i32 i = 0; i < N; ++i) emit(i, i, i);
            return true;
        }
        if (N < (bottomEdge ? 2 : 1)) return false;
        const i32 means = bottomEdge ? N - 1 : N;
        for (i32 i = 0; i < means; ++i) emit(i, i == 0 && topEdge ? 0 : i - 1, i);
        if (bottomEdge) emit(N - 1, N - 2, N - 2);
        return true;
    }
    const i32 P = N / 2;
    if (P < 1) return false;
    if (!phase) {
        for (i32 k = 0; k < P; ++k) emit(2 * k, k, k);
        for (i32 k = 0; k < P - 1; ++k) emit(2 * k + 1, k, k + 1);
        if (bottomEdge) emit(2 * P - 1, P - 1, P - 1);
        else emit(2 * P - 1, P - 1, P);
        return true;
    }
    if (topEdge) {
        emit(0, 0, 0);
        for (i32 k = 0; k < P; ++k) emit(2 * k + 1, k, k);
        for (i32 k = 0; k < P - 1; ++k) emit(2 * k + 2, k, k + 1);
    } else {
        for (i32 k = 0; k < P; ++k) emit(2 * k + 1, k, k);
        for (i32 k = 0; k < P; ++k) emit(2 * k, k - 1, k);
    }
    return true;
}

}  // namespace yuv16
