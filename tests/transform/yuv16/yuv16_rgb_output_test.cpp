// RGB-coded MCU blocks into the 16-bit and float YCbCr layouts: the six
// DCTRGB output formatters.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "transform/dct/dct_test_util.h"
#include "transform/transform_factory.h"
#include "transform/yuv16/yuv16_coding.h"
#include "transform/yuv16/yuv16_rgb_output.h"
#include "transform/yuv16/yuv16_test_util.h"

using dcttest::Guarded;
using namespace yuv16_test;

namespace {

// Feeds hand-made RGB MCUs to the scalar and SSE2 formatters and checks the packed Y Cb Y Cr
// output for exact values, return codes and writes outside the expected area. MakeRgb picks the
// class for a layout and twin, RgbInfo supplies the parameter block for Init, and Mcu builds the
// samples that FormatBlocks converts. Init has to come first, since FormatBlocks answers -1
// without it. The twins are not bit-identical, so several expectations depend on the twin.
std::unique_ptr<CDCTOutputFormatter> MakeRgb(Layout layout, Twin twin) {
    const bool base = twin == Twin::Base;
    switch (layout) {
    case Layout::L10_6:
        if (base) return std::make_unique<CBaseDCTRGBOutputFormatter_YUV_USHORT_10_6>();
        return std::make_unique<COptDCTRGBOutputFormatter_YUV_USHORT_10_6>();
    case Layout::L2_14:
        if (base) return std::make_unique<CBaseDCTRGBOutputFormatter_YUV_SHORT_2_14>();
        return std::make_unique<COptDCTRGBOutputFormatter_YUV_USHORT_2_14>();
    case Layout::Float:
        if (base) return std::make_unique<CBaseDCTRGBOutputFormatter_YUV_FLOAT>();
        return std::make_unique<COptDCTRGBOutputFormatter_YUV_FLOAT>();
    }
    return nullptr;
}

// Layout 7 replaces the layout 8 that EngineInfo fills in, to go with the RGB block arrangement
// built by Mcu. The 16 lines are the height of one MCU.
FormatterInfo_t RgbInfo(u16 width) {
    FormatterInfo_t info = EngineInfo(width, 16);
    info.mcuLayout = 7;
    return info;
}

// A 768-sample MCU of one colour, the right pixel of each pair optionally another.
std::vector<u16> Mcu(u32 r, u32 g, u32 b) {
    // Twelve blocks of 64 samples: R in 0, 1, 6, 7, G in 2, 3, 8, 9 and B in 4, 5, 10, 11, the
    // higher pair of each being the lower half. Samples carry six fraction bits, so 235 is stored
    // as 15040.
    std::vector<u16> s(768);
    for (int i = 0; i < 64; ++i)
        for (int blk : {0, 1, 6, 7}) {
            s[64 * blk + i] = u16(r * 64);
            s[64 * (blk + 2) + i] = u16(g * 64);
            s[64 * (blk + 4) + i] = u16(b * 64);
        }
    return s;
}

TEST(Yuv16RgbOutput, StudioRedAndGrey) {
    for (Twin t : kTwins) {
        auto f = MakeRgb(Layout::L10_6, t);
        ASSERT_EQ(f->Init(RgbInfo(16)), 0);
        // Sixteen pixels of two values each make 32 values a line. In the first pair, index 0 is
        // Y, 1 is Cb and 3 is Cr.
        Guarded<u16> out(32 * 16, 0x7EEE);
        std::vector<u16> red = Mcu(235, 16, 16);
        ASSERT_EQ(f->FormatBlocks(red.data(), out.data(), 0, 1, nullptr), 0);
        EXPECT_TRUE(out.GuardsIntact());
        EXPECT_EQ(out[0], 20860) << Name(t);
        EXPECT_EQ(out[1], 23091) << Name(t);
        EXPECT_EQ(out[3], 61440) << Name(t);
        EXPECT_EQ(out[32 * 15 + 31], 61440) << Name(t) << ": the last row of the lower blocks";
        // Equal R, G and B must give the same result under either matrix: luma 100 x 256 = 25600
        // and both chroma values at the centre, 128 x 256 = 32768.
        for (u32 rec601 : {0u, 1u}) {
            FormatterInfo_t info = RgbInfo(16);
            info.use601Matrix = rec601;
            ASSERT_EQ(f->Init(info), 0);
            std::vector<u16> grey = Mcu(100, 100, 100);
            ASSERT_EQ(f->FormatBlocks(grey.data(), out.data(), 0, 1, nullptr), 0);
            EXPECT_EQ(out[0], 100 * 256) << Name(t) << " matrix " << rec601;
            EXPECT_EQ(out[1], 32768) << Name(t);
            EXPECT_EQ(out[3], 32768) << Name(t);
        }
    }
    // The 2.14 and float codings of the same red.
    for (Twin t : kTwins) {
        auto f = MakeRgb(Layout::L2_14, t);
        ASSERT_EQ(f->Init(RgbInfo(16)), 0);
        Guarded<i16> out(32 * 16, 0x7EEE);
        std::vector<u16> red = Mcu(235, 16, 16);
        ASSERT_EQ(f->FormatBlocks(red.data(), out.data(), 0, 1, nullptr), 0);
        // SSE2: the value with its lowest bit cleared (20860 and 23091 -> 23090).
        EXPECT_EQ(out[0], yuv16::Luma2_14(20860)) << Name(t);
        EXPECT_EQ(out[1], yuv16::Chroma2_14(t == Twin::Base ? 23091 : 23090)) << Name(t);
        auto g = MakeRgb(Layout::Float, t);
        ASSERT_EQ(g->Init(RgbInfo(16)), 0);
        Guarded<float> fo(32 * 16, -9.0f);
        // Refilled so that the float formatter starts from the same samples whatever the first
        // call did to the buffer.
        red = Mcu(235, 16, 16);
        ASSERT_EQ(g->FormatBlocks(red.data(), fo.data(), 0, 1, nullptr), 0);
        // Studio luma 16..235 becomes 0..1: 4096 is 16 x 256 and 56064 is 219 x 256, so 20860
        // gives about 0.299. Cr is centred on zero, so 61440 gives (61440 - 32768) / 57344 = 0.5.
        EXPECT_NEAR(fo[0], (20860 - 4096) / 56064.0f, t == Twin::Base ? 1e-7f : 4e-4f) << Name(t);
        EXPECT_NEAR(fo[3], 0.5f, t == Twin::Base ? 1e-7f : 4e-4f) << Name(t);
    }
}

// A pair whose right pixel alone changes colour: the scalar chroma moves by
// half the change, the SSE2 chroma not at all.
TEST(Yuv16RgbOutput, ChromaOfAPair) {
    std::vector<u16> s = Mcu(100, 100, 100);
    for (int i = 1; i < 64; i += 2) s[64 * 4 + i] = u16(200 * 64);  // B of odd pixels, upper-left blocks
    u16 got[2];
    for (Twin t : kTwins) {
        auto f = MakeRgb(Layout::L10_6, t);
        ASSERT_EQ(f->Init(RgbInfo(16)), 0);
        Guarded<u16> out(32 * 16, 0x7EEE);
        std::vector<u16> copy = s;
        ASSERT_EQ(f->FormatBlocks(copy.data(), out.data(), 0, 1, nullptr), 0);
        got[t == Twin::Base ? 0 : 1] = out[1];
    }
    // Cb of the right pixel alone, with R and G 100 and B 200 scaled by 256. The weights add up to
    // zero, and the constant is 32768 << 14 plus 8192 for rounding. The result is 45860, so the
    // scalar mean is (32768 + 45860) >> 1 = 39314.
    const u32 changed = (-2828 * 400 * 64 - 5551 * 400 * 64 + 8379 * 800 * 64 + 536879104) >> 14;
    EXPECT_EQ(got[1], 32768);
    EXPECT_EQ(got[0], (32768 + changed) >> 1);
}

TEST(Yuv16RgbOutput, CodesOrdersAndReducedSizes) {
    for (Layout layout : {Layout::L10_6, Layout::L2_14, Layout::Float})
        for (Twin t : kTwins) {
            auto fresh = MakeRgb(layout, t);
            std::vector<u16> s = Mcu(50, 60, 70);
            float pic[1024];
            EXPECT_EQ(fresh->FormatBlocks(s.data(), pic, 0, 1, nullptr), -1);
            FormatterInfo_t info = RgbInfo(16);
            info.chromaSubSampling = 32;
            auto f = MakeRgb(layout, t);
            ASSERT_EQ(f->Init(info), 0);
            // The null destination is reported ahead of the subsampling value, which by itself
            // makes the scalar twin return 3 on the next line.
            EXPECT_EQ(f->FormatBlocks(s.data(), nullptr, 0, 1, nullptr), -2);
            EXPECT_EQ(f->FormatBlocks(s.data(), pic, 0, 1, nullptr), t == Twin::Base ? 3 : 0);
            EXPECT_EQ(f->ReservedOperation(), 0);
            // Component order 3: the SSE2 twins write nothing.
            info = RgbInfo(16);
            info.componentOrder = 3;
            ASSERT_EQ(f->Init(info), 0);
            // Large enough for the widest layout: 32 x 16 floats take 2048 bytes, the same as 64 x
            // 16 u16 values.
            Guarded<u16> o(64 * 16, 0x7EEE);
            ASSERT_EQ(f->FormatBlocks(s.data(), o.data(), 0, 1, nullptr), 0);
            EXPECT_EQ(o[0] == 0x7EEE, t == Twin::Opt) << Name(t);
            // Half and quarter size: both twins write the reduced MCU and
            // nothing beyond the reduced lines (the picture is exactly as large).
            for (u32 res : {2u, 4u}) {
                info = RgbInfo(16);
                info.resolution = res;
                ASSERT_EQ(f->Init(info), 0);
                // A pixel takes two values, so 8 bytes as float and 4 otherwise. At half size the
                // 16-bit layouts need 4 x 8 x 8 = 256 bytes, and at quarter size 64.
                const std::size_t bytes = (layout == Layout::Float ? 8 : 4) * (16 / res) * (16 / res);
                Guarded<u8> r(bytes, 0xEE);
                ASSERT_EQ(f->FormatBlocks(s.data(), r.data(), 0, 1, nullptr), 0);
                EXPECT_TRUE(r.GuardsIntact()) << Name(t) << " layout " << int(layout) << " res " << res;
                EXPECT_NE(r[0], 0xEE) << Name(t) << " res " << res;
                EXPECT_NE(r[bytes - 1], 0xEE) << Name(t) << " res " << res;
            }
        }
}

// Checks that a formatter is created for these types with either twin setting, not which class it
// is.
TEST(Yuv16RgbOutput, TheFactoryCreatesThemInItsRgbCodedMode) {
    for (u32 useBase : {0u, 1u}) {
        CTransformFactory factory(1);
        factory.SetUseBase(useBase);
        for (u32 type : {4u, 8u, 32u}) {
            std::unique_ptr<CDCTOutputFormatter> f(factory.CreateOutputFormatter(type, 1, 0, 4));
            EXPECT_NE(f, nullptr) << type;
        }
    }
}

}  // namespace
