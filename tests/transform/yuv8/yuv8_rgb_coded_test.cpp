// RGB-coded MCUs into packed 8-bit YCbCr 4:2:2: both twins.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <random>
#include <vector>

#include "transform/dct/idct_8bit_full.h"
#include "transform/transform_factory.h"
#include "transform/yuv8/yuv8_rgb_coded.h"
#include "yuv8_test_util.h"

#if ORVU_TEST_HAVE_LIBJPEG
#include <jpeglib.h>
#endif

using namespace yuv8_test;

namespace {

// Builds an initialised formatter for a picture of one 16 x 16 MCU. Init comes before
// SetLineStrides, and the 32-byte stride is 16 pixels at 2 bytes each. RunMcu sizes its buffer for
// exactly that stride, so the two have to change together.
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
    // Each component owns four 8 x 8 blocks, but they are not adjacent: the upper half of the MCU
    // holds two blocks of R, two of G and two of B, and the lower half repeats that order. R is
    // therefore in blocks 0, 1, 6 and 7.
    const int upper[3][2] = {{0, 1}, {2, 3}, {4, 5}}, lower[3][2] = {{6, 7}, {8, 9}, {10, 11}};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const Rgb p = pixel(x, y);
            const int v[3] = {p.r, p.g, p.b};
            for (int c = 0; c < 3; ++c) {
                const int block = y < 8 ? upper[c][x / 8] : lower[c][x / 8];
                // Samples carry the pixel value times 64, so 255 becomes 16320 and fits u16. For
                // example, green at pixel (9, 10) goes to block 9, row 2, column 1, which is index
                // 64 * 9 + 8 * 2 + 1 = 593.
                s[64 * block + 8 * (y % 8) + x % 8] = u16(v[c] * 64);
            }
        }
    return s;
}

// Formats one MCU and returns its 512 picture bytes. The formatter must use a 32-byte stride, as
// Make sets it. The picture sits between two 64-byte margins filled with 0xEE, so a write just
// before or just after it shows up as a changed margin byte.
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
    // The twins differ in two ways visible here. Base averages the chroma of the pair, Opt takes
    // it from the first pixel: for red then blue, Base gets Cb (84 + 255) / 2 = 169 while Opt
    // keeps the 83 of red. Opt also limits its output to 1..254, hence luma 1 for black and Cr 254
    // for red. In the last row luma is 0.587 * 36 + 0.114 * 69 = 28.998, which must round to 29
    // where truncation would give 28; its chroma entries are placeholders.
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
                    // A green value of 36 marks the rounding row, the one row of the table that
                    // has it.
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
            // The fixed seed makes the pixels the same on each run, so a failure can be
            // reproduced. One generator feeds all four combinations, so each gets different
            // pixels.
            for (auto& p : px) p = {int(rnd() % 256), int(rnd() % 256), int(rnd() % 256)};
            auto f = Make(twin, use601);
            const auto pic = RunMcu(*f, Mcu([&](int x, int y) { return px[16 * y + x]; }));
            // The green weight is derived from the other two, so the three sum to 1 and a grey
            // pixel keeps its value as luma and gets chroma 128.
            const double kr = use601 ? 0.299 : 0.2126, kb = use601 ? 0.114 : 0.0722, kg = 1 - kr - kb;
            auto lumaOf = [&](const Rgb& p) { return kr * p.r + kg * p.g + kb * p.b; };
            // Dividing by 2 * (1 - kb), 1.772 for Rec. 601, brings the blue difference to at most
            // 127.5 for 8-bit input. The factor 224 / 219 then stretches it, so pure blue reaches
            // about 258 and needs the clamp below.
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
                    // Base clamps each pixel before averaging, and the order matters. For red and
                    // blue, Cb is about 84 and 258.4: clamped first the mean is 169.5, unclamped
                    // it would be about 171.2, outside the tolerance of 1.5.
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
        // No Init has run on this object, and that gives -1 even though both pointers are valid.
        // The null pointer checks below use an initialised formatter, so their -2 is a separate
        // result.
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
        // Both twins return 0 for this order, so the return value cannot tell them apart. The 0xEE
        // fill does: it survives where nothing was written.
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
        // The refusal is reported by FormatBlocks as 3, with the first picture byte left as it
        // was. Opt accepts the same setting and writes luma 50 first, as in order 1.
        EXPECT_EQ(g->FormatBlocks(s4.data(), p8.data(), 0, 1, nullptr), twin == Twin::Base ? 3 : 0);
        EXPECT_EQ(p8[0], twin == Twin::Base ? 0xEE : 50);
    }
    for (u32 useBase : {0u, 1u}) {
        CTransformFactory factory(1);
        factory.SetUseBase(useBase);
        std::unique_ptr<CDCTOutputFormatter> f(factory.CreateOutputFormatter(1, 1, 0, 4));
        ASSERT_NE(f, nullptr);
        // The factory returns the common base type, so the concrete twin is found with
        // dynamic_cast, which gives null for the wrong class. The unique_ptr takes ownership of
        // the created object.
        const bool right = useBase ? dynamic_cast<CBaseDCTRGBOutputFormatter_YUV_UCHAR*>(f.get()) != nullptr
                                   : dynamic_cast<COptDCTRGBOutputFormatter_YUV_UCHAR*>(f.get()) != nullptr;
        EXPECT_TRUE(right);
    }
}

#if ORVU_TEST_HAVE_LIBJPEG

// A cjpeg -rgb stream: its R, G and B coefficients through the full-size
// inverse transform and FormatBlocks, against libjpeg's own RGB decode put
// through the Rec. 601 studio matrix in double precision (each twin's pair
// rule), within 2.
TEST(Yuv8RgbCoded, LibjpegRgbStreamThroughTheInverseTransform) {
    const std::string cjpeg = ORVU_TEST_CJPEG;
    // Skipping happens before the directory is created, so there is nothing to remove on this
    // path.
    if (cjpeg.empty() || !std::filesystem::exists(cjpeg)) GTEST_SKIP() << "cjpeg is not available";
    const u32 w = 32, h = 16;
    const auto dir = std::filesystem::temp_directory_path() /
                     ("orvu_rgb_coded_" + std::to_string(reinterpret_cast<std::uintptr_t>(&w)));
    std::filesystem::create_directories(dir);
    // A failed ASSERT returns from the test at once, so removal is tied to a destructor that runs
    // on every return from here on. The error_code overload reports failure through ec instead of
    // throwing a filesystem error out of the destructor.
    struct Cleanup {
        std::filesystem::path d;
        ~Cleanup() {
            std::error_code ec;
            std::filesystem::remove_all(d, ec);
        }
    } cleanup{dir};
    {
        // The stream lives in its own block, so the file is flushed and closed before cjpeg reads
        // it.
        std::ofstream f(dir / "in.ppm", std::ios::binary);
        f << "P6\n" << w << " " << h << "\n255\n";
        for (u32 y = 0; y < h; ++y)
            for (u32 x = 0; x < w; ++x) {
                const int px[3] = {int(40 + 5 * x + 2 * y), int(200 - 4 * y - x), int(120 + 60 * std::sin(0.3 * x + 0.2 * y))};
                for (int c : px) f.put(static_cast<char>(std::max(0, std::min(255, c))));
            }
    }
    const auto jpg = dir / "out.jpg";
    const std::string cmd = "\"" + cjpeg + "\" -rgb -quality 90 -baseline -outfile \"" + jpg.string() + "\" \"" +
                            (dir / "in.ppm").string() + "\"";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

    // The MCUs: per 16 x 16 pixels, four blocks of each component decoded
    // by the scalar full-size inverse transform into the slot's twelve blocks.
    std::vector<u16> mcus(768 * (w / 16), 0);
    {
        FILE* in = std::fopen(jpg.string().c_str(), "rb");
        ASSERT_NE(in, nullptr);
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_stdio_src(&cinfo, in);
        jpeg_read_header(&cinfo, TRUE);
        ASSERT_EQ(cinfo.num_components, 3);
        // Guards the premise of the test: the stream must hold R, G and B themselves, not YCbCr,
        // or the coefficients would be fed to the wrong blocks' meaning.
        ASSERT_EQ(cinfo.jpeg_color_space, JCS_RGB);
        jvirt_barray_ptr* coef = jpeg_read_coefficients(&cinfo);
        // The same block layout as in Mcu, indexed by component and then by quadrant: upper left,
        // upper right, lower left, lower right.
        const int slotBlock[3][4] = {{0, 1, 6, 7}, {2, 3, 8, 9}, {4, 5, 10, 11}};
        for (int c = 0; c < 3; ++c) {
            u16 quant[64];
            // libjpeg keeps quantval and the coefficient blocks in the same natural order, so
            // index n means the same frequency in both. The coefficients it returns are still
            // quantized, which is why the transform needs this table.
            for (int n = 0; n < 64; ++n) quant[n] = cinfo.comp_info[c].quant_table->quantval[n];
            CBaseIDCT_8Bit_FullRes_IEEE idct;
            DCTInfo_t d;
            d.quantByComponent = 1;
            d.clampCoefficients = 1;
            d.blocksPerMcu = 4;
            // Both entries point to the table of the current component, so the result does not
            // depend on which one is picked. The array is declared before idct in the same scope
            // and outlives it.
            d.quantTable[0] = quant;
            d.quantTable[1] = quant;
            idct.SetParameters(d);
            for (u32 br = 0; br < h / 8; ++br) {
                JBLOCKARRAY rows = (*cinfo.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&cinfo), coef[c], br, 1, FALSE);
                for (u32 bc = 0; bc < w / 8; ++bc) {
                    i16 block[64];
                    for (int n = 0; n < 64; ++n) block[n] = static_cast<i16>(rows[0][bc][n]);
                    // The MCU index uses the column alone because the picture is one MCU row high;
                    // a larger h would need a row term here and a larger mcus. Example: br 1, bc 3
                    // gives mcu 1 and quad 3, so green lands in block 9, at offset 768 + 576 =
                    // 1344.
                    const u32 mcu = bc / 2, quad = 2 * (br % 2) + bc % 2;
                    const u8 ids[1] = {1};
                    ASSERT_EQ(idct.Transform(block, mcus.data() + 768 * mcu + 64 * slotBlock[c][quad], 1, ids, nullptr), 0);
                }
            }
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        std::fclose(in);
    }
    std::vector<u8> rgb(std::size_t(w) * h * 3);
    {
        FILE* in = std::fopen(jpg.string().c_str(), "rb");
        ASSERT_NE(in, nullptr);
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_stdio_src(&cinfo, in);
        jpeg_read_header(&cinfo, TRUE);
        // Output settings go between jpeg_read_header, which fills in defaults, and
        // jpeg_start_decompress, which acts on them. With RGB on both sides libjpeg does no colour
        // conversion, so these bytes are the plain decoded components.
        cinfo.out_color_space = JCS_RGB;
        cinfo.dct_method = JDCT_ISLOW;
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height) {
            // jpeg_read_scanlines advances output_scanline, so the row pointer is worked out
            // afresh on each pass and the loop ends by itself.
            JSAMPROW row = rgb.data() + std::size_t(cinfo.output_scanline) * w * 3;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        std::fclose(in);
    }

    for (Twin twin : kTwins) {
        FormatterInfo_t info = DecodeInfo(w, h);
        info.mcuLayout = 7;
        info.use601Matrix = 1;
        std::unique_ptr<CDCTOutputFormatter> f;
        if (twin == Twin::Base) f = std::make_unique<CBaseDCTRGBOutputFormatter_YUV_UCHAR>();
        else f = std::make_unique<COptDCTRGBOutputFormatter_YUV_UCHAR>();
        ASSERT_EQ(f->Init(info), 0);
        f->SetLineStrides(2 * w);
        std::vector<u8> pic(2 * w * h, 0xEE);
        // Each twin gets its own copy of the decoded samples, so neither run can affect the other.
        std::vector<u16> s = mcus;
        DCTOutputCall_t call;
        ASSERT_EQ(f->FormatBlocks(s.data(), pic.data(), 0, w / 16, &call), 0);
        const double lo = twin == Twin::Opt ? 1 : 0, hi = twin == Twin::Opt ? 254 : 255;
        auto clamp = [&](double v) { return v < lo ? lo : (v > hi ? hi : v); };
        auto at = [&](u32 x, u32 y, int c) { return double(rgb[(std::size_t(y) * w + x) * 3 + c]); };
        auto Y = [&](u32 x, u32 y) { return 0.299 * at(x, y, 0) + 0.587 * at(x, y, 1) + 0.114 * at(x, y, 2); };
        // 1.772 and 1.402 are 2 * (1 - 0.114) and 2 * (1 - 0.299), the Rec. 601 case of the
        // formulas in the random pixel test. The clamp is again applied per pixel, ahead of the
        // averaging for Base.
        auto Cb = [&](u32 x, u32 y) { return clamp(128 + (at(x, y, 2) - Y(x, y)) / 1.772 * 224 / 219); };
        auto Cr = [&](u32 x, u32 y) { return clamp(128 + (at(x, y, 0) - Y(x, y)) / 1.402 * 224 / 219); };
        for (u32 y = 0; y < h; ++y)
            for (u32 k = 0; k < w / 2; ++k) {
                const u8* o = &pic[y * 2 * w + 4 * k];
                const u32 a = 2 * k, b = 2 * k + 1;
                // The tolerance is wider than in the random pixel test because the reference
                // pixels come from a different inverse transform and are already rounded to whole
                // bytes before the matrix.
                ASSERT_NEAR(o[0], clamp(Y(a, y)), 2.0) << y << " " << k;
                ASSERT_NEAR(o[2], clamp(Y(b, y)), 2.0) << y << " " << k;
                const double cb = twin == Twin::Opt ? Cb(a, y) : (Cb(a, y) + Cb(b, y)) / 2;
                const double cr = twin == Twin::Opt ? Cr(a, y) : (Cr(a, y) + Cr(b, y)) / 2;
                ASSERT_NEAR(o[1], cb, 2.0) << y << " " << k;
                ASSERT_NEAR(o[3], cr, 2.0) << y << " " << k;
            }
    }
}

#else

// Keeps the test name present in builds without libjpeg, where it is reported as skipped rather
// than missing.
TEST(Yuv8RgbCoded, LibjpegRgbStreamThroughTheInverseTransform) {
    GTEST_SKIP() << "libjpeg is not available in this build";
}

#endif
