// Packed 8-bit YCbCr 4:2:2 host pictures into level-shifted MCU sample
// blocks: the scalar input formatter and its SSE2 twin.
//
// Per MCU a strip of the picture (16 pixels wide, 32 with chroma code 32
// unless the halves are stacked) is split into luma and chroma, each byte
// scaled by the bit depth, clipped to the formatter's limits and level
// shifted, and stored in the 8x8 blocks that the block-start table places in
// the MCU slot. Lines are taken by the field order (1, 2, 64: a frame or one
// field of interleaved lines; 4, 128 and 8, 256: two fields stored one after
// the other, interleaved into a frame when singleField is 1). Results: 0,
// -1 not ready, -2 null source or destination, -3 unsupported field order.
//
// Differences between the twins: the scalar twin scales by 1 << (bitDepth -
// 8) with the level shift 1 << (bitDepth - 1) (depths taken within 8..16),
// compares unsigned and places MCUs 256 (layouts 2 and 8), 512 (other
// layouts) or 384 (chroma codes 32 and 8) samples apart; the SSE2 twin knows
// depths 10 and 8 only, clips with signed maximum then minimum and places
// MCUs 512 samples apart; under blank fill the twins round the lower row
// count differently and the scalar twin reads all upper rows and no lower
// rows of a single-field picture; with chroma code 32 the SSE2 twin also
// writes the Cb samples of each half into the blocks at blockStart[4] and
// [5]. With the engine's settings both give the same samples. No twin needs
// aligned memory.
#pragma once

#include "transform/dct_input_formatter.h"

class CBaseDCTInputFormatter_YUV_UCHAR : public CDCTInputFormatter {
public:
    ~CBaseDCTInputFormatter_YUV_UCHAR() override = default;
    LibraryResult_t FormatBlocks(const void* src, i16* dst, u32 reserved, u32 mcuCount,
                                 DCTInputCall_t* call) override;
};

class COptDCTInputFormatter_YUV_UCHAR : public CBaseDCTInputFormatter_YUV_UCHAR {
public:
    ~COptDCTInputFormatter_YUV_UCHAR() override = default;
    LibraryResult_t FormatBlocks(const void* src, i16* dst, u32 reserved, u32 mcuCount,
                                 DCTInputCall_t* call) override;
};
