/*
 * Converts video samples between 8-bit and several wider layouts, and 8-bit YCbCr into RGB with
 * alpha. SetParameters must come first: it records the formats and the width, then Convert records
 * the buffers and picks one conversion, which takes all its input from those members. One object
 * therefore serves one conversion at a time. Results are 0 for done or nothing to do, 3, 11 or 16
 * for parameters a conversion does not take, and 128 when a buffer is too short.
 */
#include "raster/component_type_converter.h"

#include <cstring>

#include "transform/rgb214_out/rgb214_sample.h"
#include "transform/rgb_in/rgb_pixels.h"

namespace {

constexpr u32 kTooShort = 128;

// These helpers go byte by byte in little-endian order, so buffers need no alignment and the
// host's byte order does not matter.
u16 LoadWord(const u8* p) { return u16(p[0] | (p[1] << 8)); }
void StoreWord(u8* p, u16 v) {
    p[0] = u8(v & 0xFF);
    p[1] = u8(v >> 8);
}
u32 LoadWord32(const u8* p) { return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24); }
void StoreWord32(u8* p, u32 v) {
    for (int i = 0; i < 4; ++i) p[i] = u8(v >> (8 * i));
}
u8 Clamp8(i64 v) { return v < 0 ? 0 : v > 255 ? 255 : u8(v); }
bool IsYCbCr(u32 colorSpace) { return colorSpace == 4 || colorSpace == 8; }

// 8-bit RGB and 2.14 RGB on the scale of the RGB 2.14 formatters: studio
// levels, 16 -> 0 and 235 -> 16384, and back to the nearest 8-bit level.
u16 Rgb214Of(u8 v) { return u16(Fixed2_14Of(u16(v << 8))); }
// StudioLevel's result carries the 8-bit level in its upper byte, so adding 128, half of 256,
// rounds to the nearest level before the shift.
u8 RgbOf214(u16 s) { return Clamp8((i64(rgb_in::StudioLevel(s)) + 128) >> 8); }

// The V210 packing of `components` 8-bit values (two per pixel), into
// whole words where they fill one and ORed into the last word otherwise.
u32 PackComponents(const u8* source, u8* destination, u32 components) {
    // Each word takes three components at bits 2, 12 and 22, each the top eight bits of a 10-bit
    // field. Eight components fill two words and leave two for the third, which gives 20, the
    // number of bits used there.
    u32 k = 0;
    for (; k + 3 <= components; k += 3) {
        const u32 word = (u32(source[k]) << 2) | (u32(source[k + 1]) << 12) | (u32(source[k + 2]) << 22);
        StoreWord32(destination + (k / 3) * 4, word);
    }
    const u32 left = components - k;
    if (left == 0) return 0;
    u32 bits = 0;
    for (u32 j = 0; j < left; ++j) bits |= u32(source[k + j]) << (10 * j + 2);
    u8* last = destination + (k / 3) * 4;
    // The OR keeps the bits already in the last word, so that word must be zero beforehand unless
    // its content is meant to be merged.
    StoreWord32(last, LoadWord32(last) | bits);
    return left * 10;
}

}  // namespace

// Nothing is validated here; unsuitable values only show up as result codes of Convert.
u32 ComponentTypeConverter::SetParameters(u32 sourceType_, u32 destinationType_, u32 colorSpace_,
                                          u32 componentOrder_, u32 fieldOrder_, u32 width_) {
    sourceType = sourceType_;
    destinationType = destinationType_;
    colorSpace = colorSpace_;
    componentOrder = componentOrder_;
    fieldOrder = fieldOrder_;
    width = width_;
    return 0;
}

u32 ComponentTypeConverter::Convert(const u8* source, u32 sourceBytes_, u8* destination,
                                    u32 destinationBytes_, u8 convertToRgb) {
    if (source == nullptr || destination == nullptr || sourceBytes_ == 0 || destinationBytes_ == 0)
        return 1;
    sourceData = source;
    sourceBytes = sourceBytes_;
    destinationData = destination;
    destinationBytes = destinationBytes_;
    if (convertToRgb != 0) {
        // Only 8-bit sources are turned into RGB; for another source type the call returns 0 and
        // writes nothing.
        if (sourceType != 1) return 0;
        switch (destinationType) {
            case 1: return ConvertYCbCrToRGB8Bit();
            case 8: return ConvertYCbCrToRGB2_14();
            case 16: return ConvertYCbCrToRGB16Bit();
            default: return 3;
        }
    }
    if (destinationType == 1) {
        switch (sourceType) {
            // Equal 8-bit types count as nothing to do: the data is not copied, so the destination
            // keeps its content.
            case 1: return 0;
            case 16: return Convert16BitTo8Bit();
            case 4: return Convert10In16To8Bit();
            case 8: return Convert2_14To8Bit();
            case 64: return Convert10Bit2_8To8Bit();
            case 1024: return ConvertV210To8Bit();
            default: return 3;
        }
    }
    if (sourceType != 1) return 3;
    switch (destinationType) {
        case 4: return Convert8BitTo10In16();
        case 8: return Convert8BitTo2_14();
        case 16: return Convert8BitTo16Bit();
        case 1024: return Convert8BitToV210();
        default: return 3;
    }
}

// --- into 8 bits -------------------------------------------------------------------

u32 ComponentTypeConverter::Convert16BitTo8Bit() {
    // One output byte is one sample, so destinationBytes is also the sample count. The 64-bit
    // product keeps large sizes from wrapping past the check.
    if (u64(sourceBytes) < 2 * u64(destinationBytes)) return kTooShort;
    // The byte at 2 * i + 1 is the high one; the low byte is dropped without rounding.
    for (u32 i = 0; i < destinationBytes; ++i) destinationData[i] = sourceData[2 * i + 1];
    return 0;
}

// The 10-bit samples sit at the top of their 16-bit words, so the high byte is the 8-bit value
// here too.
u32 ComponentTypeConverter::Convert10In16To8Bit() { return Convert16BitTo8Bit(); }

u32 ComponentTypeConverter::Convert2_14To8Bit() {
    if (u64(sourceBytes) < 2 * u64(destinationBytes)) return kTooShort;
    // The inverse of the 8-bit to 2.14 rule, rounded to the nearest level, so
    // that 8-bit samples come back unchanged.
    auto luma = [](i32 s) { return Clamp8(((i64(s) * 219 + 8192) >> 14) + 16); };
    // Luma 16384 gives 219 + 16 = 235. Chroma is signed around 128: 8192 gives 112 + 128 = 240 and
    // -8192 gives 16, which is why the words are read as i16.
    auto chroma = [](i32 s) { return Clamp8(((i64(s) * 7 + 256) >> 9) + 128); };
    const u8* s = sourceData;
    u8* d = destinationData;
    if (colorSpace == 1 || colorSpace == 2) {
        // Alpha (the word AlphaFill writes) is full range: 1.0 is 255.
        const u32 alpha = componentOrder == 4 ? 0 : componentOrder == 8 ? 3 : 4;
        for (u32 i = 0; i < destinationBytes; ++i) {
            const u16 w = LoadWord(s + 2 * i);
            // An alpha index of 4 never equals i % 4, so with other component orders all four
            // words are converted as colour.
            d[i] = colorSpace == 2 && i % 4 == alpha ? Clamp8((i64(i16(w)) * 255 + 8192) >> 14) : RgbOf214(w);
        }
        return 0;
    }
    if (!IsYCbCr(colorSpace) || (componentOrder != 1 && componentOrder != 2)) return 0;
    const bool lumaFirst = componentOrder == 1;
    // Only whole groups of four samples are converted; up to three trailing bytes stay unwritten.
    for (u32 i = 0; i + 4 <= destinationBytes; i += 4) {
        for (u32 j = 0; j < 4; ++j) {
            const i32 v = i16(LoadWord(s + 2 * (i + j)));
            const bool isLuma = ((j % 2) == 0) == lumaFirst;
            d[i + j] = isLuma ? luma(v) : chroma(v);
        }
    }
    return 0;
}

u32 ComponentTypeConverter::Convert10Bit2_8To8Bit() {
    if (u64(sourceBytes) < (u64(destinationBytes) * 5) / 4) return kTooShort;
    // Four samples take five bytes: a plane with two bits per sample, which is skipped, then a
    // plane with the upper eight. For 1000 source bytes q is 200 and the 800 wanted bytes start at
    // offset 200.
    const u32 q = sourceBytes / 5;
    switch (fieldOrder) {
        case 1: case 2: case 16: case 32: case 64: case 512: case 1024:
            if (u64(q) + destinationBytes > sourceBytes) return kTooShort;
            std::memcpy(destinationData, sourceData + q, destinationBytes);
            return 0;
        case 4: case 8: case 128: case 256: {
            // Here the two fields are stored one after the other, each with its own pair of
            // planes. With 1000 source bytes and 800 output bytes, h is 100 and half is 400, so
            // the copies start at offsets 100 and 600.
            const u32 h = q / 2;
            const u32 half = destinationBytes / 2;
            if (2 * u64(h) + 2 * u64(half) > sourceBytes) return kTooShort;
            std::memcpy(destinationData, sourceData + h, half);
            std::memcpy(destinationData + half, sourceData + h + half + h, half);
            return 0;
        }
        default:
            return 16;
    }
}

u32 ComponentTypeConverter::ConvertV210To8Bit() {
    if (componentOrder != 2) return 11;
    if (width == 0 || width % 2 != 0) return 3;
    const u32 rowOut = 2 * width;
    // Only whole rows are converted; a rest shorter than a row is ignored.
    const u32 rows = destinationBytes / rowOut;
    const u64 rowIn = V210RowBytes(width);
    if (u64(rows) * rowIn > sourceBytes) return kTooShort;
    for (u32 r = 0; r < rows; ++r) {
        const u8* in = sourceData + u64(r) * rowIn;
        u8* out = destinationData + u64(r) * rowOut;
        // Undoes PackComponents: component 4 is in the second word, shifted down by 12, which also
        // drops the two lowest bits of its field.
        for (u32 k = 0; k < rowOut; ++k)
            out[k] = u8(LoadWord32(in + (k / 3) * 4) >> (10 * (k % 3) + 2));
    }
    return 0;
}

// --- out of 8 bits -----------------------------------------------------------------

void ComponentTypeConverter::AlphaFill(u16 alpha) {
    if (colorSpace != 2) return;
    u32 word = 0;
    if (componentOrder == 4)
        word = 0;
    else if (componentOrder == 8)
        word = 3;
    else
        return;
    const u32 pixels = destinationBytes / 8;
    for (u32 i = 0; i < pixels; ++i) StoreWord(destinationData + 8 * i + 2 * word, alpha);
}

u32 ComponentTypeConverter::Convert8BitTo10In16() {
    if (u64(destinationBytes) < 2 * u64(sourceBytes)) return kTooShort;
    for (u32 i = 0; i < sourceBytes; ++i) StoreWord(destinationData + 2 * i, u16(sourceData[i] << 8));
    AlphaFill(65535);
    return 0;
}

u32 ComponentTypeConverter::Convert8BitTo16Bit() {
    if (u64(destinationBytes) < 2 * u64(sourceBytes)) return kTooShort;
    // Multiplying by 257 repeats the byte in both halves, so 255 becomes 65535 and the full range
    // is reached, which a shift by 8 would miss.
    for (u32 i = 0; i < sourceBytes; ++i) StoreWord(destinationData + 2 * i, u16(sourceData[i] * 257));
    AlphaFill(65535);
    return 0;
}

u32 ComponentTypeConverter::Convert8BitTo2_14() {
    if (u64(destinationBytes) < 2 * u64(sourceBytes)) return kTooShort;
    const u8* s = sourceData;
    u8* d = destinationData;
    if (colorSpace == 2) {
        for (u32 i = 0; i < sourceBytes; ++i) StoreWord(d + 2 * i, Rgb214Of(s[i]));
        AlphaFill(16384);
        return 0;
    }
    if (!IsYCbCr(colorSpace) || (componentOrder != 1 && componentOrder != 2)) return 0;
    const bool lumaFirst = componentOrder == 1;
    for (u32 i = 0; i + 4 <= sourceBytes; i += 4) {
        for (u32 j = 0; j < 4; ++j) {
            // The 64-bit type is needed: chroma 240 * 9586944 is above the signed 32-bit range.
            const i64 v = s[i + j];
            const bool isLuma = ((j % 2) == 0) == lumaFirst;
            // Luma 16 gives 0 and 235 gives 16384; chroma 128 gives 0, 240 gives 8192 and 16 gives
            // -8192. Convert2_14To8Bit relies on this scale to get the same bytes back.
            const i64 w = isLuma ? (v * 306432 - 4900743) >> 12 : (v * 9586944 - 1227067392) >> 17;
            StoreWord(d + 2 * (i + j), u16(i16(w)));
        }
    }
    return 0;
}

// A pixel has two components, so the result is 0 only when 2 * pixels is a multiple of three;
// otherwise it is the number of bits used in the last word.
u32 ComponentTypeConverter::PackV210(const u8* source, u32* destination, u32 pixels) {
    return PackComponents(source, reinterpret_cast<u8*>(destination), 2 * pixels);
}

u32 ComponentTypeConverter::Convert8BitToV210() {
    if (componentOrder != 2) return 11;
    if (width == 0 || width % 2 != 0) return 3;
    const u32 rowIn = 2 * width;
    const u32 rows = sourceBytes / rowIn;
    const u64 rowOut = V210RowBytes(width);
    if (u64(rows) * rowOut > destinationBytes) return kTooShort;
    // Each row starts on its own V210RowBytes boundary, and bytes between the last packed word and
    // the next row are left as they were.
    for (u32 r = 0; r < rows; ++r)
        PackComponents(sourceData + u64(r) * rowIn, destinationData + u64(r) * rowOut, rowIn);
    return 0;
}

// --- YCbCr to RGB --------------------------------------------------------------------

u32 ComponentTypeConverter::RgbRows(u32 bytesPerComponent, u32* rows) const {
    if (width == 0) return 3;
    *rows = sourceBytes / (2 * width);
    if (u64(width) * *rows * 4 * bytesPerComponent > destinationBytes) return kTooShort;
    return 0;
}

template <class Store>
u32 ComponentTypeConverter::YCbCrToRgb(u32 bytesPerComponent, Store store) {
    u32 rows = 0;
    const u32 r = RgbRows(bytesPerComponent, &rows);
    if (r != 0) return r;
    // In this conversion componentOrder describes the RGB output, 4 for alpha first and 8 for
    // alpha last; the source is read as Cb, Y, Cr, Y whatever its value.
    if (componentOrder != 4 && componentOrder != 8) return 0;
    const bool argb = componentOrder == 4;
    const u64 pairs = (u64(width) * rows) / 2;
    const u8* s = sourceData;
    u8* d = destinationData;
    const u32 pixelBytes = 4 * bytesPerComponent;
    for (u64 i = 0; i < pairs; ++i, s += 4) {
        const i32 cb = s[0], cr = s[2];
        for (int k = 0; k < 2; ++k, d += pixelBytes) {
            const i32 y = k == 0 ? s[1] : s[3];
            // The factors are scaled by 16384, and each constant removes the chroma bias of 128
            // and adds 8192 for rounding: 22458 * 128 - 8192 = 2866432. Neutral chroma of 128
            // leaves all three colours equal to y, so luma levels are not stretched, and Clamp8
            // catches overshoot.
            const u8 red = Clamp8((i64(y) * 16384 + 22458 * cr - 2866432) >> 14);
            const u8 green = Clamp8((i64(y) * 16384 - 5512 * cb - 11439 * cr + 2177920) >> 14);
            const u8 blue = Clamp8((i64(y) * 16384 + 28384 * cb - 3624960) >> 14);
            if (argb) {
                store(d, 0, -1);
                store(d, 1, red);
                store(d, 2, green);
                store(d, 3, blue);
            } else {
                store(d, 0, blue);
                store(d, 1, green);
                store(d, 2, red);
                store(d, 3, -1);
            }
        }
    }
    return 0;
}

// The store of one component (-1 for alpha) of the three RGB sample types.
u32 ComponentTypeConverter::ConvertYCbCrToRGB8Bit() {
    return YCbCrToRgb(1, [](u8* d, int i, int v) { d[i] = v < 0 ? 255 : u8(v); });
}

u32 ComponentTypeConverter::ConvertYCbCrToRGB16Bit() {
    return YCbCrToRgb(2, [](u8* d, int i, int v) { StoreWord(d + 2 * i, v < 0 ? 65535 : u16(v * 257)); });
}

// Alpha skips Rgb214Of, which maps level 235 to 16384; full alpha is written as 16384 directly.
u32 ComponentTypeConverter::ConvertYCbCrToRGB2_14() {
    return YCbCrToRgb(2, [](u8* d, int i, int v) { StoreWord(d + 2 * i, v < 0 ? 16384 : Rgb214Of(u8(v))); });
}
