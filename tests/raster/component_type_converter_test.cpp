// The sample-type converter: plain conversions, YCbCr to RGB, V210 packing
// and the length refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "raster/component_type_converter.h"
#include "raster/raster_test_support.h"

namespace {

// Each word is assembled low byte first, so the result does not depend on the byte order of the
// machine. The word count is the byte count halved and rounded down, so an odd last byte is
// dropped.
std::vector<u16> ReadWords(const std::vector<u8>& b) {
    std::vector<u16> w(b.size() / 2);
    for (size_t i = 0; i < w.size(); ++i) w[i] = u16(b[2 * i] | (b[2 * i + 1] << 8));
    return w;
}

// Inverse of ReadWords for whole words: 0x1234 becomes the bytes 0x34, 0x12. Callers cast negative
// 2.14 samples to u16 themselves, because a braced list of u16 does not accept a negative
// constant.
std::vector<u8> WordBytes(const std::vector<u16>& w) {
    std::vector<u8> b(w.size() * 2);
    for (size_t i = 0; i < w.size(); ++i) {
        b[2 * i] = u8(w[i] & 0xFF);
        b[2 * i + 1] = u8(w[i] >> 8);
    }
    return b;
}

// Both lengths go in as byte counts, not samples or pixels, so a test provokes a length refusal
// just by changing the size of a vector.
u32 ConvertWith(ComponentTypeConverter& c, const std::vector<u8>& src, std::vector<u8>& dst,
                u8 toRgb = 0) {
    return c.Convert(src.data(), u32(src.size()), dst.data(), u32(dst.size()), toRgb);
}

// The 2.14 RGB word of an 8-bit studio level, as the RGB 2.14 formatters
// write it: floor((v x 256 x 1197 - 4900743) / 4096), 16 -> 0, 235 -> 16384.
i32 Studio214(i32 v) { return i32(std::floor((double(v) * 306432.0 - 4900743.0) / 4096.0)); }

}  // namespace

// One successful call sets the members first. Each later call then spoils one argument, null or
// zero, and must return 1 before the members are touched, so they still describe the first call.
// The zero destination length is tried with toRgb set, so the check covers that path too.
TEST(ComponentTypeConverter, NullBuffersAndZeroLengthsLeaveTheMembers) {
    ComponentTypeConverter c;
    std::vector<u8> a(8), b(16);
    c.SetParameters(1, 16, 2, 8, 4, 2);
    ASSERT_EQ(ConvertWith(c, a, b), 0u);
    EXPECT_EQ(c.Convert(nullptr, 8, b.data(), 8, 0), 1u);
    EXPECT_EQ(c.Convert(a.data(), 0, b.data(), 8, 0), 1u);
    EXPECT_EQ(c.Convert(a.data(), 8, nullptr, 8, 0), 1u);
    EXPECT_EQ(c.Convert(a.data(), 8, b.data(), 0, 1), 1u);
    EXPECT_EQ(c.sourceData, a.data());
    // The refused calls passed 8 or 0 as destination length, so 16 can only be left from the first
    // call.
    EXPECT_EQ(c.destinationBytes, 16u);
}

TEST(ComponentTypeConverter, UnconfiguredAndUnsupportedPairs) {
    std::vector<u8> a(16, 7), b(16, 0xEE);
    {
        // Without SetParameters the plain conversion is refused with 3, yet the same object
        // answers 0 on the RGB path. A result of 0 is therefore no sign that the converter was
        // configured.
        ComponentTypeConverter fresh;
        EXPECT_EQ(ConvertWith(fresh, a, b), 3u);
        EXPECT_EQ(ConvertWith(fresh, a, b, 1), 0u);
    }
    struct Case { u32 from, to; u8 toRgb; u32 result; };
    // A result of 0 does not imply output either: 1 to 1 without toRgb and 16 to 1 with it both
    // return 0 and leave the destination as it was.
    const Case cases[] = {
        {1, 1, 0, 0},  {1, 2, 0, 3}, {1, 32, 0, 3}, {1, 64, 0, 3}, {16, 8, 0, 3},
        {8, 16, 0, 3}, {2, 1, 0, 3}, {16, 1, 1, 0}, {1, 4, 1, 3},
    };
    for (const Case& k : cases) {
        ComponentTypeConverter c;
        c.SetParameters(k.from, k.to, 4, 2, 4, 4);
        // Refilled for each pair, so bytes written by one pair cannot be blamed on the next. The
        // source holds 7s, so even a plain copy would show against 0xEE.
        std::vector<u8> dst(16, 0xEE);
        EXPECT_EQ(ConvertWith(c, a, dst, k.toRgb), k.result) << k.from << " -> " << k.to;
        for (u8 v : dst) ASSERT_EQ(v, 0xEE);
    }
}

TEST(ComponentTypeConverter, YCbCrToRgbValues) {
    struct Case { u8 y, cb, cr; u8 r, g, b; };
    const Case cases[] = {{16, 128, 128, 16, 16, 16}, {235, 128, 128, 235, 235, 235},
                          {81, 90, 240, 235, 16, 15}};
    for (const Case& k : cases) {
        // The two luma samples of a pair share one Cb and one Cr. Giving both the same luma makes
        // both output pixels equal, so the expected bytes are one pixel written twice.
        const std::vector<u8> src = {k.cb, k.y, k.cr, k.y};  // one pair, width 2
        {
            ComponentTypeConverter c;
            c.SetParameters(1, 1, 2, 8, 4, 2);
            std::vector<u8> dst(8, 0);
            ASSERT_EQ(ConvertWith(c, src, dst, 1), 0u);
            EXPECT_EQ(dst, (std::vector<u8>{k.b, k.g, k.r, 255, k.b, k.g, k.r, 255}));
            // Order 8 stores B, G, R, alpha and order 4 stores alpha, R, G, B. YCbCr carries no
            // alpha, so it is filled with full scale. The same object may be reconfigured between
            // two conversions.
            c.SetParameters(1, 1, 2, 4, 4, 2);
            ASSERT_EQ(ConvertWith(c, src, dst, 1), 0u);
            EXPECT_EQ(dst, (std::vector<u8>{255, k.r, k.g, k.b, 255, k.r, k.g, k.b}));
        }
        {
            ComponentTypeConverter c;
            c.SetParameters(1, 8, 2, 4, 4, 2);
            std::vector<u8> dst(16, 0);
            ASSERT_EQ(ConvertWith(c, src, dst, 1), 0u);
            const std::vector<u16> w = ReadWords(dst);
            EXPECT_EQ(w[0], 16384);
            // The cast to i16 matters for levels under 16. In the third case blue is 15: floor((15
            // x 306432 - 4900743) / 4096) = floor(-74.3) = -75, which an unsigned read would show
            // as 65461.
            EXPECT_EQ(i16(w[1]), Studio214(k.r));
            EXPECT_EQ(i16(w[3]), Studio214(k.b));
        }
        {
            ComponentTypeConverter c;
            c.SetParameters(1, 16, 2, 8, 4, 2);
            std::vector<u8> dst(16, 0);
            ASSERT_EQ(ConvertWith(c, src, dst, 1), 0u);
            const std::vector<u16> w = ReadWords(dst);
            // Multiplying by 257 repeats the byte in both halves of the word: 15 x 257 = 3855 =
            // 0x0F0F, and 255 x 257 = 65535, so full scale stays full scale.
            EXPECT_EQ(w[0], k.b * 257);
            EXPECT_EQ(w[2], k.r * 257);
            EXPECT_EQ(w[3], 65535);
        }
    }
    // Grey 16 in 2.14 is 0 (the RGB 2.14 formatters' black), in 16 bits 4112.
    ComponentTypeConverter c;
    c.SetParameters(1, 8, 2, 8, 4, 2);
    std::vector<u8> dst(16);
    ASSERT_EQ(ConvertWith(c, {128, 16, 128, 16}, dst, 1), 0u);
    EXPECT_EQ(ReadWords(dst), (std::vector<u16>{0, 0, 0, 16384, 0, 0, 0, 16384}));
    ASSERT_EQ(ConvertWith(c, {128, 235, 128, 235}, dst, 1), 0u);
    EXPECT_EQ(ReadWords(dst), (std::vector<u16>{16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384}));
    c.SetParameters(1, 16, 2, 8, 4, 2);
    ASSERT_EQ(ConvertWith(c, {128, 16, 128, 16}, dst, 1), 0u);
    EXPECT_EQ(ReadWords(dst), (std::vector<u16>{4112, 4112, 4112, 65535, 4112, 4112, 4112, 65535}));
}

TEST(ComponentTypeConverter, YCbCrToRgbRefusesAShortDestination) {
    ComponentTypeConverter c;
    c.SetParameters(1, 16, 2, 8, 4, 720);
    // The source holds two lines of 720 pixels. At four 16-bit words a pixel the output needs 720
    // x 2 x 8 = 11520 bytes. With 11519 the whole call is refused, the line that would have fitted
    // included, so the length has to be checked before the first write.
    std::vector<u8> src(1440 * 2, 128), dst(720 * 2 * 8 - 1, 0xEE);
    EXPECT_EQ(ConvertWith(c, src, dst, 1), 128u);
    for (u8 v : dst) ASSERT_EQ(v, 0xEE);
    dst.resize(720 * 2 * 8);
    EXPECT_EQ(ConvertWith(c, src, dst, 1), 0u);
}

TEST(ComponentTypeConverter, TwoFourteenRoundTripIsTheIdentity) {
    for (u32 colorSpace : {2u, 4u}) {
        for (u32 order : {1u, 2u, 8u}) {
            // The two skips leave three combinations: colour space 4 with orders 1 and 2, and
            // colour space 2 with order 8.
            if (colorSpace == 4 && order == 8) continue;
            if (colorSpace == 2 && order != 8) continue;
            std::vector<u8> src(256 * 4);
            // Each level fills four neighbouring samples, so it passes through each position of a
            // group of four. The position decides how a sample is scaled: luma or chroma, colour
            // or alpha.
            for (size_t i = 0; i < src.size(); ++i) src[i] = u8(i / 4);
            ComponentTypeConverter c;
            c.SetParameters(1, 8, colorSpace, order, 4, 2);
            std::vector<u8> mid(src.size() * 2);
            ASSERT_EQ(ConvertWith(c, src, mid), 0u);
            c.SetParameters(8, 1, colorSpace, order, 4, 2);
            std::vector<u8> back(src.size());
            ASSERT_EQ(ConvertWith(c, mid, back), 0u);
            if (colorSpace == 2) {
                // The alpha words were replaced by 1.0, which comes back as 255.
                for (size_t i = 0; i < src.size(); ++i)
                    ASSERT_EQ(back[i], i % 4 == 3 ? 255 : src[i]) << i;
            } else {
                EXPECT_EQ(back, src) << "order " << order;
            }
        }
    }
}

TEST(ComponentTypeConverter, EightBitToTwoFourteenValues) {
    ComponentTypeConverter c;
    c.SetParameters(1, 8, 4, 1, 4, 2);
    std::vector<u8> dst(8);
    // Order 1 is Y, Cb, Y, Cr. Luma follows (v - 16) x 16384 / 219 and chroma (v - 128) x 16384 /
    // 224, so chroma 240 gives 112 x 16384 / 224 = 8192.
    ASSERT_EQ(ConvertWith(c, {16, 128, 235, 240}, dst), 0u);
    EXPECT_EQ(ReadWords(dst), (std::vector<u16>{0, 0, 16384, 8192}));
    // Levels outside the studio range are not clamped on the way up: luma 255 gives 239 x 16384 /
    // 219, about 17880, and chroma 0 gives -128 x 16384 / 224, about -9362.
    ASSERT_EQ(ConvertWith(c, {0, 16, 255, 0}, dst), 0u);
    const std::vector<u16> w = ReadWords(dst);
    EXPECT_EQ(i16(w[0]), -1197);
    EXPECT_EQ(i16(w[1]), -8192);
    EXPECT_EQ(i16(w[2]), 17880);
    EXPECT_EQ(i16(w[3]), -9362);
    // Back: luma 0 is 16 again, chroma 0 is 128; 1.0 luma 235, chroma +0.5 240.
    c.SetParameters(8, 1, 4, 1, 4, 2);
    std::vector<u8> back(4);
    ASSERT_EQ(ConvertWith(c, WordBytes({0, 0, 16384, 8192}), back), 0u);
    EXPECT_EQ(back, (std::vector<u8>{16, 128, 235, 240}));
    // RGB on studio levels: 1.0 is 235, 0.0 16, 17880 is 255 and below 0.0
    // -1197 is 0; alpha 1.0 is 255.
    c.SetParameters(8, 1, 2, 8, 4, 2);
    ASSERT_EQ(ConvertWith(c, WordBytes({16384, 0, 17880, 16384}), back), 0u);
    EXPECT_EQ(back, (std::vector<u8>{235, 16, 255, 255}));
    c.SetParameters(8, 1, 2, 4, 4, 2);
    // Order 4 keeps alpha in the first word. The way down clamps instead of wrapping: -30000
    // becomes 0 and 30000 becomes 255.
    ASSERT_EQ(ConvertWith(c, WordBytes({16384, u16(-1197), u16(-30000), 30000}), back), 0u);
    EXPECT_EQ(back, (std::vector<u8>{255, 0, 0, 255}));
}

// Every 8-bit level into 2.14 RGB, from 8-bit RGB and from grey YCbCr, in
// both component orders: each colour word is the RGB 2.14 formatters' word of
// the level, alpha 1.0, and nothing is written around the picture; back to
// 8 bits every level comes back and alpha is 255. A destination one byte short
// is refused before anything is written.
TEST(ComponentTypeConverter, TwoFourteenRgbIsOnTheFormattersScale) {
    const u32 width = 256;
    // Two sources for the same levels: RGB with four equal bytes, and YCbCr with both chroma
    // samples at 128, where luma alone sets the colour. One expected formula therefore serves
    // both.
    std::vector<u8> rgb(4 * width), grey(2 * width);
    for (u32 v = 0; v < width; ++v) {
        for (u32 k = 0; k < 4; ++k) rgb[4 * v + k] = u8(v);
        grey[2 * v] = 128;
        grey[2 * v + 1] = u8(v);
    }
    for (u32 order : {4u, 8u}) {
        const u32 alphaWord = order == 4 ? 0 : 3;
        for (u8 toRgb : {u8(0), u8(1)}) {
            SCOPED_TRACE(testing::Message() << "order " << order << (toRgb ? " from YCbCr" : " from RGB"));
            const std::vector<u8>& src = toRgb ? grey : rgb;
            ComponentTypeConverter c;
            c.SetParameters(1, 8, 2, order, 4, width);
            raster_test::GuardedBuffer out(8 * width, 0xEE);
            ASSERT_EQ(c.Convert(src.data(), u32(src.size()), out.data(), u32(out.size()), toRgb), 0u);
            EXPECT_TRUE(out.GuardsIntact());
            for (u32 v = 0; v < width; ++v)
                for (u32 k = 0; k < 4; ++k) {
                    const u8* p = out.data() + 8 * v + 2 * k;
                    const i16 w = i16(u16(p[0] | (p[1] << 8)));
                    ASSERT_EQ(w, k == alphaWord ? 16384 : Studio214(i32(v))) << v << " " << k;
                    // Within one 2.14 step of the exact studio mapping.
                    if (k != alphaWord) {
                        // The formula climbs 306432 / 4096 = 74.8125 a level where the exact slope
                        // is about 74.8128, and floor rounds down, hence a tolerance of one step
                        // instead of equality.
                        ASSERT_LE(std::abs(w - (double(v) - 16) * 16384 / 219), 1.0) << v;
                    }
                }
            raster_test::GuardedBuffer tight(8 * width - 1, 0xEE);
            EXPECT_EQ(c.Convert(src.data(), u32(src.size()), tight.data(), u32(tight.size()), toRgb), 128u);
            EXPECT_TRUE(tight.GuardsIntact());
            for (size_t i = 0; i < tight.size(); ++i) ASSERT_EQ(tight.data()[i], 0xEE);
            // The way back reads out, which the checks above have shown to hold the same words
            // from either source, so one run for each order is enough.
            if (toRgb) continue;
            c.SetParameters(8, 1, 2, order, 4, width);
            raster_test::GuardedBuffer back(4 * width, 0xEE);
            ASSERT_EQ(c.Convert(out.data(), u32(out.size()), back.data(), u32(back.size()), 0), 0u);
            EXPECT_TRUE(back.GuardsIntact());
            for (u32 v = 0; v < width; ++v)
                for (u32 k = 0; k < 4; ++k) ASSERT_EQ(back.data()[4 * v + k], k == alphaWord ? 255 : v) << v;
        }
    }
}

TEST(ComponentTypeConverter, SixteenBitConversionsAndTheirLengths) {
    ComponentTypeConverter c;
    c.SetParameters(16, 1, 2, 8, 4, 2);
    std::vector<u8> dst(4, 0xEE);
    // Narrowing keeps the high byte and does not round: 0x00FF becomes 0x00.
    EXPECT_EQ(ConvertWith(c, WordBytes({0x1234, 0xFF00, 0x00FF, 0x8080}), dst), 0u);
    EXPECT_EQ(dst, (std::vector<u8>{0x12, 0xFF, 0x00, 0x80}));
    std::vector<u8> shortSource(7, 0);
    std::vector<u8> out(4, 0xEE);
    EXPECT_EQ(ConvertWith(c, shortSource, out), 128u);
    EXPECT_EQ(out, (std::vector<u8>(4, 0xEE)));
    // 8-bit to 16-bit RGB: v * 257, then alpha over the whole destination.
    c.SetParameters(1, 16, 2, 8, 4, 2);
    // Eight samples need 16 of these 24 bytes, so words 8 to 11 lie beyond the converted picture.
    // Word 11 is still set to 65535: the alpha pass runs to the destination length it is given,
    // not to the end of the converted samples, so that length must not cover memory that has to be
    // kept.
    std::vector<u8> wide(24, 0xEE);
    EXPECT_EQ(ConvertWith(c, {1, 2, 3, 4, 5, 6, 7, 8}, wide), 0u);
    const std::vector<u16> w = ReadWords(wide);
    EXPECT_EQ(w[0], 257);
    EXPECT_EQ(w[3], 65535);
    EXPECT_EQ(w[7], 65535);
    EXPECT_EQ(w[11], 65535);
    std::vector<u8> tight(15, 0xEE);
    EXPECT_EQ(ConvertWith(c, {1, 2, 3, 4, 5, 6, 7, 8}, tight), 128u);
    // 10 in 16 both ways.
    c.SetParameters(1, 4, 2, 4, 4, 2);
    // Type 4 scales by 256 where type 16 uses 257, so sample 2 becomes 512. With order 4 alpha is
    // word 0 and reads 65535 whatever the source byte was.
    std::vector<u8> ten(16, 0);
    EXPECT_EQ(ConvertWith(c, {1, 2, 3, 4, 5, 6, 7, 8}, ten), 0u);
    EXPECT_EQ(ReadWords(ten)[1], 2 * 256);
    EXPECT_EQ(ReadWords(ten)[0], 65535);
    c.SetParameters(4, 1, 2, 4, 4, 2);
    EXPECT_EQ(ConvertWith(c, shortSource, out), 128u);
}

TEST(ComponentTypeConverter, SplitPlanes) {
    const u32 n = 3;
    std::vector<u8> src(5 * 4 * n);
    for (size_t i = 0; i < src.size(); ++i) src[i] = u8(i);
    ComponentTypeConverter c;
    c.SetParameters(64, 1, 4, 2, 8, 2);
    // With 8 as fifth parameter the source has two halves, each 2n plane bytes and then 8n sample
    // bytes: 6 + 24 + 6 + 24 = 60 for n = 3. The samples are copied from offsets 6 and 36 and the
    // planes are dropped. The source bytes 0 to 59 are distinct, so a wrong offset shows.
    std::vector<u8> dst(4 * 4 * n);
    ASSERT_EQ(ConvertWith(c, src, dst), 0u);
    for (u32 i = 0; i < 8 * n; ++i) {
        ASSERT_EQ(dst[i], src[2 * n + i]);
        ASSERT_EQ(dst[8 * n + i], src[2 * n + 8 * n + 2 * n + i]);
    }
    // With 64 there is a single plane of 4n = 12 bytes in front of the 48 sample bytes. The value
    // 3 further down names no known layout and gives 16.
    c.SetParameters(64, 1, 4, 2, 64, 2);
    ASSERT_EQ(ConvertWith(c, src, dst), 0u);
    EXPECT_EQ(std::memcmp(dst.data(), src.data() + 12, dst.size()), 0);
    c.SetParameters(64, 1, 4, 2, 3, 2);
    EXPECT_EQ(ConvertWith(c, src, dst), 16u);
    // 1249 bytes do not hold the planes of a 1000-byte picture; 1250 do.
    c.SetParameters(64, 1, 4, 2, 4, 2);
    // The 2-bit plane takes a quarter of the picture size: 1000 / 4 = 250 bytes on top of the
    // 1000.
    std::vector<u8> big(1250), pic(1000);
    EXPECT_EQ(c.Convert(big.data(), 1249, pic.data(), 1000, 0), 128u);
    EXPECT_EQ(c.Convert(big.data(), 1250, pic.data(), 1000, 0), 0u);
}

TEST(ComponentTypeConverter, V210RowsAndPacking) {
    // V210 packs 6 pixels into 16 bytes and pads rows to a multiple of 128. 720 pixels give
    // exactly 1920 bytes; 726 give 1936, rounded up to 2048.
    EXPECT_EQ(ComponentTypeConverter::V210RowBytes(720), 1920u);
    EXPECT_EQ(ComponentTypeConverter::V210RowBytes(726), 2048u);
    for (const auto& [pixels, result] : {std::pair<u32, u32>{8, 10}, {10, 20}, {12, 0}}) {
        std::vector<u8> src(2 * pixels);
        for (size_t i = 0; i < src.size(); ++i) src[i] = u8(10 + i);
        u32 words[8];
        for (u32& w : words) w = 0xFFF00000u;
        // The result is the number of bits used in an incomplete last word. 8 pixels are 16
        // samples, five full words and one sample: 10. 10 pixels are 20 samples, six words and two
        // samples: 20. 12 pixels fill eight words: 0.
        EXPECT_EQ(ComponentTypeConverter::PackV210(src.data(), words, pixels), result);
        EXPECT_EQ(words[0], (10u << 2) | (11u << 12) | (12u << 22));
        if (pixels == 8) {
            EXPECT_EQ(words[4], (u32(src[12]) << 2) | (u32(src[13]) << 12) | (u32(src[14]) << 22));
            // The preset high bits survive here, while full words are overwritten. A caller
            // therefore has to clear the incomplete word before packing, or old bits stay in it.
            EXPECT_EQ(words[5], 0xFFF00000u | (u32(src[15]) << 2));  // last word ORed
            EXPECT_EQ(words[6], 0xFFF00000u);
        }
        if (pixels == 10) {
            EXPECT_EQ(words[6], 0xFFF00000u | (u32(src[18]) << 2) | (u32(src[19]) << 12));
        }
    }
}

TEST(ComponentTypeConverter, V210BothWaysCheckOrderAndLengths) {
    const u32 width = 720;
    std::vector<u8> pic(2 * width * 2);
    for (size_t i = 0; i < pic.size(); ++i) pic[i] = u8(i * 7);
    ComponentTypeConverter c;
    c.SetParameters(1, 1024, 4, 2, 4, width);
    std::vector<u8> v210(1920 * 2, 0);
    ASSERT_EQ(ConvertWith(c, pic, v210), 0u);
    c.SetParameters(1024, 1, 4, 2, 4, width);
    std::vector<u8> back(pic.size(), 0);
    ASSERT_EQ(ConvertWith(c, v210, back), 0u);
    EXPECT_EQ(back, pic);
    // Too short either way: 128, nothing written.
    std::vector<u8> shortV210(1920 * 2 - 1, 0xEE);
    c.SetParameters(1, 1024, 4, 2, 4, width);
    EXPECT_EQ(ConvertWith(c, pic, shortV210), 128u);
    for (u8 v : shortV210) ASSERT_EQ(v, 0xEE);
    c.SetParameters(1024, 1, 4, 2, 4, width);
    std::vector<u8> out(pic.size(), 0xEE);
    EXPECT_EQ(ConvertWith(c, shortV210, out), 128u);
    for (u8 v : out) ASSERT_EQ(v, 0xEE);
    // Order 1: 11.
    c.SetParameters(1024, 1, 4, 1, 4, width);
    // These buffers are long enough, 3840 bytes of V210 and 2880 of picture, so 11 comes from the
    // component order alone.
    EXPECT_EQ(ConvertWith(c, v210, out), 11u);
    c.SetParameters(1, 1024, 4, 1, 4, width);
    EXPECT_EQ(ConvertWith(c, pic, v210), 11u);
}
