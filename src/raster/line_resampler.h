// The 7-tap polyphase line resamplers (SSE2) and their filter tables.
//
// A table holds one row of eight signed 16-bit taps (units of 1/2048, the
// eighth always 0) per phase; tap j weights the j-th most recent sample of
// the window. ResampleLine7TapYCbCr filters the luma samples and the chroma
// pairs of packed 8-bit 4:2:2 lines as two streams; ResampleLine7TapRGB the
// three colour bytes of 4-byte RGB pixels, writing alpha 255.
#pragma once

#include "platform/types.h"

struct ResampleFilter {
    alignas(16) i16 taps[45][8];  // rows 0 .. phases - 1
    u32 phases;                   // L
    u32 step;                     // M: source width / destination width = M / L
    const i16* Rows() const { return &taps[0][0]; }
};

extern const ResampleFilter ResampleFilter720To352;
extern const ResampleFilter ResampleFilter720To288;
extern const ResampleFilter ResampleFilter352To720;
extern const ResampleFilter ResampleFilter288To720;
extern const ResampleFilter ResampleFilter352To360;
extern const ResampleFilter ResampleFilter288To360;
extern const ResampleFilter ResampleFilter352To180;
extern const ResampleFilter ResampleFilter288To180;
extern const ResampleFilter ResampleFilter720To180;

// The rows that the low-pass design rule gives for L phases and step M
// (windowed sinc prototype, each row scaled to 2048 and rounded): the
// tables' rows where no fixed values are given. Rounding leaves some rows a
// level or two off 2048; `balanced` then moves each such row's sum to 2048,
// keeping the mirror symmetry (as the tables hold them).
void DesignResampleFilterRows(u32 phases, u32 step, i16 (*rows)[8], bool balanced);

// Both kernels: `lines` lines of `sourceWidth` pixels into lines of exactly
// `destinationWidth` pixels, with the table `filter` of `phases` rows and the
// step `step` (1 <= step <= 8 * phases). `scale` is not read (always 2048).
// `layoutFlag` 1: Cb Y0 Cr Y1 / A R G B pixels, 0: Y0 Cb Y1 Cr / B G R A.
// Lines follow each other without gaps. Always 0.
i32 ResampleLine7TapYCbCr(const u8* source, u8* destination, i32 lines, i32 sourceWidth,
                          i32 destinationWidth, const i16* filter, i32 phases, i32 step,
                          i32 scale, u8 layoutFlag);
i32 ResampleLine7TapRGB(const u8* source, u8* destination, i32 lines, i32 sourceWidth,
                        i32 destinationWidth, const i16* filter, i32 phases, i32 step,
                        i32 scale, u8 layoutFlag);
