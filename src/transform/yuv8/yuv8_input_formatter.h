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
// MCUs 512 samples apart; under blank fill both read the rows of the lines
// in the picture and nothing past its last line, the scalar twin no lower
// rows of a single-field picture; with chroma code 32 the SSE2 twin also
// writes the Cb samples of each half into the blocks at blockStart[4] and
// [5]. With the engine's settings both give the same samples. No twin needs
// aligned memory.
//
// ConvertToPlanar: -1 not ready, -2 null source or planes, -3 field order,
// -5 odd width (SSE2 8-bit planes: also an odd line count, after the whole
// groups), -6 plane sample code not served, 12 chroma code not served by
// the planes.
#pragma once

#include <cstddef>

#include "transform/dct_input_formatter.h"

namespace yuv8 {

// The walk of one MCU of the SSE2 twin in the engine's layout (chroma code
// 1, an eight-line MCU, blocks Y0, Y1, Cb and Cr at samples 0, 64, 128 and
// 192 of the slot, no blank fill): the source offset of each of the eight
// rows from the strip and the sample conversion, planned once per geometry
// and replayed for every MCU. FormatBlocks of the SSE2 twin takes it for
// every call it fits.
struct Walk422 {
    std::size_t line[8];
    bool cbFirst, tenBit;
    i16 lumaMin, lumaMax, chromaMin, chromaMax, level;
    // Every sample is its byte, clipped to limits within 0..255, less 128
    // (so -128..127): the rows are converted as bytes.
    bool bytes;
};

// Plans the walk of FormatBlocks(src, dst, 0, n, &call) on the SSE2 twin `f`
// and, as that call does, sets its componentsPerPixel to 2; false (nothing changed)
// when the call would answer other than 0 or does not take this layout.
bool PlanWalk422(CDCTInputFormatter& f, const DCTInputCall_t& call, Walk422* walk);
// One MCU from its strip into its slot by the walk: the samples of the SSE2
// twin's FormatBlocks.
void FormatMcuByWalk(const Walk422& walk, const u8* strip, i16* slot);

}  // namespace yuv8

class CBaseDCTInputFormatter_YUV_UCHAR : public CDCTInputFormatter {
public:
    ~CBaseDCTInputFormatter_YUV_UCHAR() override = default;
    LibraryResult_t FormatBlocks(const void* src, i16* dst, u32 reserved, u32 mcuCount,
                                 DCTInputCall_t* call) override;
    // Lines firstLine .. endLine - 1 (in pairs) into 16-bit Y, Cb and Cr
    // planes (planarSampleCode 2, or 3 for lines of 4 x width bytes). See
    // yuv8_planar.h.
    LibraryResult_t ConvertToPlanar(const void* src, void* planes, u32 firstLine, u32 endLine,
                                    DCTInputCall_t* call) override;
};

class COptDCTInputFormatter_YUV_UCHAR : public CBaseDCTInputFormatter_YUV_UCHAR {
public:
    ~COptDCTInputFormatter_YUV_UCHAR() override = default;
    LibraryResult_t FormatBlocks(const void* src, i16* dst, u32 reserved, u32 mcuCount,
                                 DCTInputCall_t* call) override;
    // 16-bit planes (planarSampleCode 2, chroma code 1) or 8-bit planes
    // (code 1; 4:2:2, or 4:2:0 for chroma codes 256 and 512, lines in groups
    // of four).
    LibraryResult_t ConvertToPlanar(const void* src, void* planes, u32 firstLine, u32 endLine,
                                    DCTInputCall_t* call) override;
};
