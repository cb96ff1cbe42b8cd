// ComponentTypeConverter: converts one whole picture between the host's
// sample type and 8-bit samples, and 8-bit YCbCr 4:2:2 (Cb Y0 Cr Y1) into
// ARGB or BGRA with 8-bit, 16-bit or 2.14 samples (Rec. 601 weights). 2.14
// RGB is on the scale of the RGB 2.14 formatters (8-bit 16 -> 0, 235 -> 16384).
// Both buffers are runs of rows without gaps; the 8-bit side's length
// decides how much is converted. Every conversion checks that both buffers
// hold what it reads and writes, and answers 128 before writing otherwise.
#pragma once

#include "platform/types.h"

class ComponentTypeConverter {
public:
    ComponentTypeConverter() = default;
    virtual ~ComponentTypeConverter() = default;

    // Stores the parameters; checks nothing; 0.
    u32 SetParameters(u32 sourceType, u32 destinationType, u32 colorSpace, u32 componentOrder,
                      u32 fieldOrder, u32 width);
    // 0; 1 null buffer or zero length; 3 not supported; 11 V210 with an order
    // other than Cb Y0 Cr Y1; 16 split planes with a bad field order; 128 a
    // buffer too short.
    u32 Convert(const u8* source, u32 sourceBytes, u8* destination, u32 destinationBytes,
                u8 convertToRgb);

    // Packs one row of 8-bit Cb Y0 Cr Y1 samples into V210 words: 0 after a
    // whole last group, 10 after one of two pixels, 20 after one of four.
    static u32 PackV210(const u8* source, u32* destination, u32 pixels);
    // Bytes of one V210 row of `width` pixels (128 per started 48 pixels).
    static u64 V210RowBytes(u32 width) { return (u64(width) + 47) / 48 * 128; }

    u32 Convert16BitTo8Bit();
    u32 Convert10In16To8Bit();
    u32 Convert2_14To8Bit();
    u32 Convert10Bit2_8To8Bit();
    u32 ConvertV210To8Bit();
    u32 Convert8BitTo10In16();
    u32 Convert8BitTo2_14();
    u32 Convert8BitTo16Bit();
    u32 Convert8BitToV210();
    u32 ConvertYCbCrToRGB8Bit();
    u32 ConvertYCbCrToRGB2_14();
    u32 ConvertYCbCrToRGB16Bit();

    const u8* sourceData = nullptr;
    u32 sourceBytes = 0;
    u8* destinationData = nullptr;
    u32 destinationBytes = 0;
    u32 sourceType = 0;
    u32 destinationType = 0;
    u32 colorSpace = 0;
    u32 componentOrder = 0;
    u32 fieldOrder = 0;
    u32 width = 0;

private:
    void AlphaFill(u16 alpha);
    // Rows of the YCbCr-to-RGB conversion and its check; 128 when the
    // destination cannot hold them (out: rows).
    u32 RgbRows(u32 bytesPerComponent, u32* rows) const;
    template <class Store>
    u32 YCbCrToRgb(u32 bytesPerComponent, Store store);
};
