// Forward 8x8 DCT of 10-bit samples: the scalar class and its SSE2 twin.
//
// The rotation transform of the 8-bit classes (same first pass) with a
// second pass rescaled for level-shifted samples of -512..511; the output is
// the JPEG-normalised coefficients (a constant block c gives F(0, 0) = 8c,
// -4096..4088) as signed 16-bit values. Both classes compute the same
// coefficients and differ only in the output form flagA chooses:
//
//   class    flagA 0                    flagA 1   other flagA
//   scalar   natural order              zigzag    zigzag
//   SSE2     natural order, times 8     zigzag    natural order, times 8
//
// Times 8 keeps the low 16 bits (32704 for a constant block of 511, -32768
// for -512). There is no kernel choice: SelectKernel accepts and ignores its
// code. Only the first three arguments of Transform are read.
#pragma once

#include "transform/dct/forward_dct.h"

class CBaseFDCT_10Bit_FullRes_IEEE : public CForwardDCT {
public:
    LibraryResult_t Transform(const i16* in, i16* out, u16 mcuCount, const u8* componentIds,
                              const float* const* quantTables) override;
    i32 SelectKernel(i32 kernelCode) override;
};

class COptFDCT_10Bit_FullRes_IEEE : public CForwardDCT {
public:
    LibraryResult_t Transform(const i16* in, i16* out, u16 mcuCount, const u8* componentIds,
                              const float* const* quantTables) override;
    i32 SelectKernel(i32 kernelCode) override;
};
