// Rec. 601 / Rec. 709 conversion of studio-range YCbCr 4:2:2 samples.
//
// The members read only their own Formatter parameters, which the owning
// output formatter sets from the same FormatterInfo_t as itself:
// colorConvertMode (8 Rec. 601 to Rec. 709, 4 Rec. 709 to Rec. 601, any other
// value only clamps), width, resolution, singleField, mcuLayout and the
// block-start table. The owner calls them only while its own
// colorConvertEnable is set.
//
// Every form may work in place. The SSE2 line forms convert the width rounded
// up to a whole step (16 luma samples for ConvertLines10, 32 for
// ConvertLines8, half as many chroma samples): the caller's lines have room
// for that much.
#pragma once

#include "platform/types.h"
#include "transform/dct_output_call.h"
#include "transform/formatter.h"

// One pixel pair of 8-bit samples (two luma samples sharing Cb and Cr)
// converted in place by colorConvertMode, each result clamped to 0..255:
// the per-pair step of every 8-bit line form below.
void ConvertPixelPair8(u32 colorConvertMode, u8& y0, u8& y1, u8& cb, u8& cr);

// Scalar twin; slot 1 is ReservedOperation.
class BaseColorConversion : public Formatter {
public:
    ~BaseColorConversion() override = default;
    virtual void ReservedOperation();

    // 1 (nothing written) when any line pointer is null, else 0.
    i32 ConvertLines10(const u16* srcY, const u16* srcCb, const u16* srcCr, u16* dstY, u16* dstCb,
                       u16* dstCr) const;
};

// SSE2 twin. On a processor that fails the SSE2 check the same operations run
// their scalar forms (same results).
class OptColorConversion : public Formatter {
public:
    ~OptColorConversion() override = default;

    // In place on the decoded blocks of mcuCount MCUs (block samples are the
    // 8-bit value times 64; results are ten-bit values times 16). Nothing
    // happens when a block pointer is null or mcuCount is 0. `call` is read
    // at half and quarter size only (its geometryFlag); null reads as 0.
    void ConvertBlocks(const u16* src, u16* dst, u16 mcuCount, const DCTOutputCall_t* call) const;
    // Ten-bit planar lines (samples taken as their low 12 bits). Nothing
    // happens when a pointer is null.
    void ConvertLines10(const u16* srcY, const u16* srcCb, const u16* srcCr, u16* dstY, u16* dstCb,
                        u16* dstCr) const;
    // Eight-bit planar lines.
    void ConvertLines8(const u8* srcY, const u8* srcCb, const u8* srcCr, u8* dstY, u8* dstCb,
                       u8* dstCr) const;

    // The two twins of each form, for callers that choose themselves (tests).
    void ConvertBlocksSse2(const u16* src, u16* dst, u16 mcuCount, const DCTOutputCall_t* call) const;
    void ConvertBlocksScalar(const u16* src, u16* dst, u16 mcuCount,
                             const DCTOutputCall_t* call) const;
    void ConvertLines10Sse2(const u16* srcY, const u16* srcCb, const u16* srcCr, u16* dstY,
                            u16* dstCb, u16* dstCr) const;
    void ConvertLines10Scalar(const u16* srcY, const u16* srcCb, const u16* srcCr, u16* dstY,
                              u16* dstCb, u16* dstCr) const;
    void ConvertLines8Sse2(const u8* srcY, const u8* srcCb, const u8* srcCr, u8* dstY, u8* dstCb,
                           u8* dstCr) const;
    void ConvertLines8Scalar(const u8* srcY, const u8* srcCb, const u8* srcCr, u8* dstY, u8* dstCb,
                             u8* dstCr) const;
};
