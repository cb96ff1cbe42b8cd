// Forward 8x8 DCT of 8-bit samples: the scalar class and its SSE2 twin.
//
// Each holds one of two block kernels: the Lee kernel (installed at creation,
// the one the engine runs) and the rotation kernel (installed by
// SelectKernel(1)). The output is the JPEG-normalised coefficients, F(0, 0)
// of a constant block c being 8c, in the order flagA chooses:
//
//   kernel            flagA 0                 flagA 1      other flagA (engine: 2)
//   scalar Lee        column layout           zigzag       zigzag
//   SSE2 Lee          zigzag, quantised       zigzag       zigzag, quantised
//   scalar rotation   natural order           zigzag       zigzag
//   SSE2 rotation     zigzag                  zigzag       zigzag
//
// Column layout: F(v, u) at 8u + (0, 4, 2, 6, 1, 5, 3, 7)[v]. For samples in
// -128..127 the two Lee kernels give the same coefficients, and so do the
// two rotation kernels.
#pragma once

#include "transform/dct/forward_dct.h"

class CBaseFDCT_8Bit_FullRes_IEEE : public CForwardDCT {
public:
    using Kernel = LibraryResult_t (CBaseFDCT_8Bit_FullRes_IEEE::*)(const i16*, i16*, u16, const u8*,
                                                                     const float* const*);

    LibraryResult_t Transform(const i16* in, i16* out, u16 mcuCount, const u8* componentIds,
                              const float* const* quantTables) override;
    // 1 installs the rotation kernel, any other code the Lee kernel. Always 0.
    i32 SelectKernel(i32 kernelCode) override;

    LibraryResult_t ForwardLee(const i16* in, i16* out, u16 mcuCount, const u8* componentIds,
                               const float* const* quantTables);
    LibraryResult_t ForwardRotation(const i16* in, i16* out, u16 mcuCount, const u8* componentIds,
                                    const float* const* quantTables);

    Kernel kernel = &CBaseFDCT_8Bit_FullRes_IEEE::ForwardLee;
};

class COptFDCT_8Bit_FullRes_IEEE : public CForwardDCT {
public:
    using Kernel = LibraryResult_t (COptFDCT_8Bit_FullRes_IEEE::*)(const i16*, i16*, u16, const u8*,
                                                                    const float* const*);

    LibraryResult_t Transform(const i16* in, i16* out, u16 mcuCount, const u8* componentIds,
                              const float* const* quantTables) override;
    i32 SelectKernel(i32 kernelCode) override;

    // Quantises (flagA other than 1) with quantTables[0] for blocks whose
    // componentIds entry is 1 and quantTables[1] for the others; the tables
    // are then required (a null table leaves that block unquantised).
    LibraryResult_t ForwardLee(const i16* in, i16* out, u16 mcuCount, const u8* componentIds,
                               const float* const* quantTables);
    LibraryResult_t ForwardRotation(const i16* in, i16* out, u16 mcuCount, const u8* componentIds,
                                    const float* const* quantTables);

    Kernel kernel = &COptFDCT_8Bit_FullRes_IEEE::ForwardLee;
};
