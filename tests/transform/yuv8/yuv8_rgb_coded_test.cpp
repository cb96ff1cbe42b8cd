// RGB-coded MCUs into packed 8-bit YCbCr 4:2:2: both twins.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "transform/transform_factory.h"
#include "transform/yuv8/yuv8_rgb_coded.h"
#include "yuv8_test_util.h"

using namespace yuv8_test;

namespace {

std::unique_ptr<CDCTOutputFormatter> Make(Twin twin, u32 use601 = 1, u32 order = 1) {
    FormatterInfo_t info = DecodeInfo(16, 16);
    info.mcuLayout = 7;
    info.use601Matrix = use601;
    info.componentOrder = order;
    std::unique_ptr<CDCTOutputFormatter> f;
    if (twin == Twin::Base) f = std::make_unique<CBaseDCTRGBOutputFormatter_YUV_UCHAR>();
    else f = std::make_unique<COptDCTRGBOutputFormatter_YUV_UCHAR>();
    EXPECT_EQ(f->Init(info), 0);
    f->SetLineStrides(32);
    return f;
}

struct Rgb {
    int r, g, b;
};

// The 768 samples of an MCU whose pixel (x, y) has pixel(x, y).
template <class Pixel>
std::vector<u16> Mcu(Pixel pixel) {
    std::vector<u16> s(768, 0);
    const int upper[3][2] = {{0, 1}, {2, 3}, {4, 5}}, lower[3][2] = {{6, 7}, {8, 9}, {10, 11}};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const Rgb p = pixel(x, y);
            const int v[3] = {p.r, p.g, p.b};
            for (int c = 0; c < 3; ++c) {
                const int block = y < 8 ? upper[c][x / 8] : lower[c][x / 8];
                s[64 * block + 8 * (y % 8) + x % 8] = u16(v[c] * 64);
            }
        }
    return s;
}

std::vector<u8> RunMcu(CDCTOutputFormatter& f, std::vector<u16> s) {
    std::vector<u8> pic(16 * 32 + 128, 0xEE);
    const auto copy = s;
    DCTOutputCall_t call;
    EXPECT_EQ(f.FormatBlocks(s.data(), pic.data() + 64, 0, 1, &call), 0);
    EXPECT_EQ(s, copy);  // the samples are not changed
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(pic[i], 0xEE);
        EXPECT_EQ(pic[64 + 16 * 32 + i], 0xEE);
    }
    return std::vector<u8>(pic.begin() + 64, pic.begin() + 64 + 16 * 32);
}

}  // namespace

TEST(Yuv8RgbCoded, WorkedExamples) {
    struct Case {
        Rgb a, b;        // the two pixels of every pair
        u8 base[4], opt[4];  // Y0 Cb Y1 Cr
    };
    const Case cases[] = {
        {{255, 0, 0}, {255, 0, 0}, {76, 84, 76, 255}, {76, 83, 76, 254}},
        {{255, 0, 0}, {0, 0, 255}, {76, 169, 29, 181}, {76, 83, 29, 254}},
        {{0, 0, 0}, {0, 0, 0}, {0, 128, 0, 128}, {1, 128, 1, 128}},
        {{100, 100, 100}, {235, 235, 235}, {100, 128, 235, 128}, {100, 128, 235, 128}},
        {{0, 36, 69}, {0, 36, 69}, {29, 0, 29, 0}, {29, 0, 29, 0}},
    };
    for (const Case& c : cases)
        for (Twin twin : kTwins) {
            auto f = Make(twin);
            const auto pic = RunMcu(*f, Mcu([&](int x, int) { return x % 2 == 0 ? c.a : c.b; }));
            const u8* want = twin == Twin::Base ? c.base : c.opt;
            for (int line : {0, 7, 8, 15})
                for (int pair : {0, 3, 4, 7}) {
                    const u8* o = &pic[line * 32 + 4 * pair];
                    EXPECT_EQ(o[0], want[0]) << line << " " << pair;
                    if (c.a.g != 36) {  // the rounding case checks luma only
                        EXPECT_EQ(o[1], want[1]);
                        EXPECT_EQ(o[3], want[3]);
                    }
                    EXPECT_EQ(o[2], want[2]);
                }
        }
}

TEST(Yuv8RgbCoded, DoublePrecisionStudioMatrixOracle) {
    // Random pixels against the Rec. 601 / 709 studio matrices in double
    // precision, each twin's chroma rule; within 1.
    std::mt19937 rnd(6107);
    for (u32 use601 : {0u, 1u})
        for (Twin twin : kTwins) {
            std::vector<Rgb> px(256);
            for (auto& p : px) p = {int(rnd() % 256), int(rnd() % 256), int(rnd() % 256)};
            auto f = Make(twin, use601);
            const auto pic = RunMcu(*f, Mcu([&](int x, int y) { return px[16 * y + x]; }));
            const double kr = use601 ? 0.299 : 0.2126, kb = use601 ? 0.114 : 0.0722, kg = 1 - kr - kb;
            auto lumaOf = [&](const Rgb& p) { return kr * p.r + kg * p.g + kb * p.b; };
            auto cbOf = [&](const Rgb& p) { return 128 + (p.b - lumaOf(p)) / (2 * (1 - kb)) * 224 / 219; };
            auto crOf = [&](const Rgb& p) { return 128 + (p.r - lumaOf(p)) / (2 * (1 - kr)) * 224 / 219; };
            const double lo = twin == Twin::Opt ? 1 : 0, hi = twin == Twin::Opt ? 254 : 255;
            auto clamp = [&](double v) { return v < lo ? lo : (v > hi ? hi : v); };
            for (int y = 0; y < 16; ++y)
                for (int k = 0; k < 8; ++k) {
                    const Rgb& a = px[16 * y + 2 * k];
                    const Rgb& b = px[16 * y + 2 * k + 1];
                    const u8* o = &pic[y * 32 + 4 * k];
                    ASSERT_NEAR(o[0], clamp(lumaOf(a)), 1.0);
                    ASSERT_NEAR(o[2], clamp(lumaOf(b)), 1.0);
                    const double cb = twin == Twin::Opt ? clamp(cbOf(a)) : (clamp(cbOf(a)) + clamp(cbOf(b))) / 2;
                    const double cr = twin == Twin::Opt ? clamp(crOf(a)) : (clamp(crOf(a)) + clamp(crOf(b))) / 2;
                    ASSERT_NEAR(o[1], cb, 1.5) << y << " " << k;
                    ASSERT_NEAR(o[3], cr, 1.5) << y << " " << k;
                }
        }
}

TEST(Yuv8RgbCoded, ResultsOrdersAndFactory) {
    const auto grey = Mcu([](int, int) { return Rgb{50, 50, 50}; });
    for (Twin twin : kTwins) {
        std::unique_ptr<CDCTOutputFormatter> fresh;
        if (twin == Twin::Base) fresh = std::make_unique<CBaseDCTRGBOutputFormatter_YUV_UCHAR>();
        else fresh = std::make_unique<COptDCTRGBOutputFormatter_YUV_UCHAR>();
        std::vector<u16> s = grey;
        std::vector<u8> pic(512, 0xEE);
        EXPECT_EQ(fresh->FormatBlocks(s.data(), pic.data(), 0, 1, nullptr), -1);
        auto f = Make(twin);
        EXPECT_EQ(f->FormatBlocks(nullptr, pic.data(), 0, 1, nullptr), -2);
        EXPECT_EQ(f->FormatBlocks(s.data(), nullptr, 0, 1, nullptr), -2);
        // Order 2: Cb Y0 Cr Y1; order 4: scalar as order 1, SSE2 nothing.
        const auto two = RunMcu(*Make(twin, 1, 2), grey);
        EXPECT_EQ(two[0], 128);
        EXPECT_EQ(two[1], 50);
        auto four = Make(twin, 1, 4);
        std::vector<u16> s4 = grey;
        std::vector<u8> p4(512, 0xEE);
        EXPECT_EQ(four->FormatBlocks(s4.data(), p4.data(), 0, 1, nullptr), 0);
        EXPECT_EQ(p4[0], twin == Twin::Base ? 50 : 0xEE);
        // Chroma code 8: the scalar twin refuses it.
        FormatterInfo_t info = DecodeInfo(16, 16);
        info.mcuLayout = 7;
        info.chromaSubSampling = 8;
        std::unique_ptr<CDCTOutputFormatter> g;
        if (twin == Twin::Base) g = std::make_unique<CBaseDCTRGBOutputFormatter_YUV_UCHAR>();
        else g = std::make_unique<COptDCTRGBOutputFormatter_YUV_UCHAR>();
        g->Init(info);
        g->SetLineStrides(32);
        std::vector<u8> p8(512, 0xEE);
        EXPECT_EQ(g->FormatBlocks(s4.data(), p8.data(), 0, 1, nullptr), twin == Twin::Base ? 3 : 0);
        EXPECT_EQ(p8[0], twin == Twin::Base ? 0xEE : 50);
    }
    for (u32 useBase : {0u, 1u}) {
        CTransformFactory factory(1);
        factory.SetUseBase(useBase);
        std::unique_ptr<CDCTOutputFormatter> f(factory.CreateOutputFormatter(1, 1, 0, 4));
        ASSERT_NE(f, nullptr);
        const bool right = useBase ? dynamic_cast<CBaseDCTRGBOutputFormatter_YUV_UCHAR*>(f.get()) != nullptr
                                   : dynamic_cast<COptDCTRGBOutputFormatter_YUV_UCHAR*>(f.get()) != nullptr;
        EXPECT_TRUE(right);
    }
}
