// The 2.14 YCbCr pixel path against libjpeg-turbo: a cjpeg 4:2:2 stream's
// coefficients through the inverse transform and the 2.14 output formatters
// match libjpeg's islow decode within one level; a 2.14 picture through the
// 2.14 input formatters and the forward transform, written as a baseline
// stream with jpeg_write_coefficients, decodes in libjpeg within the
// quantisers' error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "transform/dct/dct_tables.h"
#include "transform/dct/dct_test_util.h"
#include "transform/dct/idct_mcu_pipeline.h"
#include "transform/dct/libjpeg_coefficients.h"
#include "transform/dct/fdct_8bit.h"
#include "transform/dct/idct_8bit_full.h"
#include "transform/yuv16/yuv16_coding.h"
#include "transform/yuv16/yuv16_test_util.h"

#if ORVU_TEST_HAVE_LIBJPEG
#include <jpeglib.h>
#endif

using dcttest::Random;
using namespace yuv16_test;

namespace {

[[maybe_unused]] const u8 kIds[5] = {1, 1, 2, 3, 0};

// Decodes MCUs of natural-order quantised coefficients (Y0, Y1, Cb, Cr)
// into a 2.14 picture, as the engine does (SIMD path: the SSE2 classes and
// bit-reversed coefficients; scalar path: the scalar classes, one block a call).
[[maybe_unused]] std::vector<i16> Decode2_14(Twin twin, const idct_pipeline::Coefficients& c) {
    const u32 width = c.cols * 16, lines = c.rows * 8;
    auto out = MakeOutput(Layout::L2_14, twin);
    FormatterInfo_t info = EngineInfo(u16(width), u16(lines));
    info.mcuColumns = u16(width);
    EXPECT_EQ(out->Init(info), 0);
    std::vector<i16> pic(std::size_t(2) * width * lines, 0x7EEE);
    DCTOutputCall_t outCall{};
    idct_pipeline::DecodeMcus(twin == Twin::Opt, c, [&](u16* mcu, u32 r, u32 m) {
        // Destination of MCU m in MCU row r: eight lines of 2 x width components per row and 32
        // components per MCU. For a width of 96, r = 1 and m = 2 give 8 x 192 + 64 = 1600.
        i16* dst = pic.data() + std::size_t(r) * 8 * 2 * width + 32 * m;
        EXPECT_EQ(out->FormatBlocks(mcu, dst, 0, 1, &outCall), 0);
    });
    return pic;
}

// A smooth 8-bit picture (levels 40..200) as 2.14 components.
struct Source {
    u32 width, lines;
    std::vector<u8> levels;  // Y0 Cb Y1 Cr bytes
    std::vector<i16> fixed;  // their 2.14 codes
};

[[maybe_unused]] Source SmoothSource(u32 w, u32 l) {
    Source s{w, l, std::vector<u8>(std::size_t(2) * w * l), std::vector<i16>(std::size_t(2) * w * l)};
    for (u32 y = 0; y < l; ++y)
        for (u32 x = 0; x < w; ++x) {
            // Start of the four components of the pixel pair that holds x. Luma goes to offset 0
            // or 2 depending on whether x is even, and the chroma at 1 and 3 is set once per pair,
            // at the even pixel.
            const std::size_t at = std::size_t(y) * 2 * w + 4 * (x / 2);
            const double v = 120 + 50 * std::sin(0.11 * x) * std::cos(0.07 * y) + 0.9 * y - 0.4 * x;
            // Luma is clamped to 40..200 and chroma stays within 128 +/- 40, so quantising errors
            // have room on both sides before a decoded value meets an end of the byte range.
            s.levels[at + 2 * (x % 2)] = u8(std::lround(std::max(40.0, std::min(200.0, v))));
            if (x % 2 == 0) {
                s.levels[at + 1] = u8(std::lround(128 + 40 * std::sin(0.05 * x + 0.04 * y)));
                s.levels[at + 3] = u8(std::lround(128 + 40 * std::cos(0.03 * x - 0.06 * y)));
            }
        }
    for (std::size_t i = 0; i < s.levels.size(); ++i) {
        if (i % 2 == 0) ScaleToFixed2_14(u16(s.levels[i] * 256), &s.fixed[i]);
        else ChromaToFixed2_14(u16(s.levels[i] * 256), &s.fixed[i]);
    }
    return s;
}

// Encodes a 2.14 picture MCU by MCU: natural-order quantised coefficients.
[[maybe_unused]] std::vector<i16> Encode2_14(Twin twin, const Source& pic, const u16* qLuma, const u16* qChroma) {
    auto in = MakeInput(Layout::L2_14, twin);
    in->SetParameters(EngineInfo(u16(pic.width), u16(pic.lines)));
    DCTInputCall_t call;
    call.halvesStacked = 1;
    return dcttest::ForwardMcus(twin == Twin::Opt, pic.width / 16, pic.lines / 8, qLuma, qChroma,
                                [&](u32 r, u32 c, i16* mcu) {
                                    const i16* src = pic.fixed.data() + std::size_t(r) * 8 * 2 * pic.width + 32 * c;
                                    EXPECT_EQ(in->FormatBlocks(src, mcu, 0, 1, &call), 0);
                                });
}

}  // namespace

#if ORVU_TEST_HAVE_LIBJPEG

namespace {

std::filesystem::path TempDir(const char* tag) {
    // The name joins the tag, a stack address and a random number to keep directories of different
    // runs apart.
    const auto dir = std::filesystem::temp_directory_path() /
                     (std::string(tag) + std::to_string(reinterpret_cast<std::uintptr_t>(&tag)) + "_" +
                      std::to_string(std::rand()));
    std::filesystem::create_directories(dir);
    return dir;
}

void WritePpm(const std::filesystem::path& path, u32 w, u32 h) {
    // Binary mode matters: a text stream may translate newline bytes on some platforms and so
    // damage the pixel data.
    std::ofstream f(path, std::ios::binary);
    f << "P6\n" << w << " " << h << "\n255\n";
    Random rnd(214);
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) {
            // Mixes a smooth wave, a ramp and an 8-pixel checkerboard, with noise in the lower
            // right quarter alone, so that blocks with few and with many coefficients occur.
            // Values can leave the byte range, such as green at 40 + 190 + 47 = 277 in the last
            // corner of a 96 x 48 picture, hence the clamp. The fixed seed makes the file the same
            // on each run.
            int r = int(128 + 100 * std::sin(0.09 * x) * std::cos(0.13 * y));
            int g = int(40 + 2 * x + y);
            int b = (x / 8 + y / 8) % 2 ? 220 : 30;
            if (x > w / 2 && y > h / 2) r += rnd.Int(-40, 40);
            const int px[3] = {r, g, b};
            for (int c : px) f.put(static_cast<char>(std::max(0, std::min(255, c))));
        }
}

std::vector<u8> DecodeWithLibjpeg(const unsigned char* data, unsigned long size, u32 w, u32 h) {
    return dcttest::DecodeYcc(data, size, w, h);
}

}  // namespace

TEST(Yuv16Pipeline, DecodesACjpegStreamAsLibjpegDoes) {
    const std::string cjpeg = ORVU_TEST_CJPEG;
    if (cjpeg.empty() || !std::filesystem::exists(cjpeg)) GTEST_SKIP() << "cjpeg is not available";
    const u32 w = 96, h = 48;
    const auto dir = TempDir("orvu_yuv16_pipeline_");
    const auto ppm = dir / "in.ppm", jpg = dir / "out.jpg";
    WritePpm(ppm, w, h);
    for (int quality : {90, 50}) {
        // Sampling 2x1 for luma and 1x1 for chroma is 4:2:2, with MCUs of 16 x 8 pixels. The paths
        // are quoted because they may contain spaces.
        const std::string cmd = "\"" + cjpeg + "\" -quality " + std::to_string(quality) +
                                " -sample 2x1,1x1,1x1 -baseline -outfile \"" + jpg.string() + "\" \"" + ppm.string() + "\"";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::ifstream file(jpg, std::ios::binary);
        const std::vector<unsigned char> stream((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const idct_pipeline::Coefficients coefficients = idct_pipeline::ReadCoefficients(
            std::vector<u8>(stream.begin(), stream.end()));
        ASSERT_EQ(coefficients.cols, w / 16) << "a 4:2:2 stream";
        const std::vector<u8> ref =
            DecodeWithLibjpeg(stream.data(), static_cast<unsigned long>(stream.size()), w, h);
        for (Twin t : kTwins) {
            const std::vector<i16> pic = Decode2_14(t, coefficients);
            // Within one level of libjpeg's bytes (the SSE2 twin writes
            // levels 0 and 1 as 2): one level is 1197 / 16 luma and
            // 37449 / 512 chroma steps of 2.14.
            int worst = 0;
            for (u32 y = 0; y < h; ++y)
                for (u32 x = 0; x < w; ++x) {
                    const u8* px = ref.data() + (std::size_t(y) * w + x) * 3;
                    // The SSE2 twin cannot write a level below 2, so the reference byte is raised
                    // to 2 as well before it is turned into a code.
                    auto level = [&](u8 b) { return t == Twin::Opt ? std::max<int>(b, 2) : int(b); };
                    const i16* pair = pic.data() + std::size_t(y) * 2 * w + 4 * (x / 2);
                    const int dy = std::abs(pair[2 * (x % 2)] - yuv16::Luma2_14(u32(level(px[0])) * 256));
                    // Turns a distance in 2.14 steps into whole levels, cutting the fraction: 75
                    // steps give 1200 / 1197 = 1, and 150 give 2. The chroma lines do the same
                    // with 73.14 steps to a level.
                    worst = std::max(worst, dy * 16 / 1197);
                    // The stream holds one chroma pair for two pixels, so chroma is compared once
                    // per pair, at its even pixel.
                    if (x % 2 == 0) {
                        const int dcb = std::abs(pair[1] - yuv16::Chroma2_14(u32(level(px[1])) * 256));
                        const int dcr = std::abs(pair[3] - yuv16::Chroma2_14(u32(level(px[2])) * 256));
                        worst = std::max(worst, std::max(dcb, dcr) * 512 / 37449);
                    }
                }
            EXPECT_LE(worst, 1) << Name(t) << " quality " << quality;
        }
    }
    std::error_code ec;
    // The overload with an error code does not throw for file system errors, so a directory that
    // cannot be removed does not fail the test.
    std::filesystem::remove_all(dir, ec);
}

TEST(Yuv16Pipeline, AnEncoded2_14PictureDecodesInLibjpeg) {
    const u32 w = 64, h = 32;
    const Source src = SmoothSource(w, h);
    for (u16 scale : {u16(2), u16(8)}) {
        u16 qLuma[64], qChroma[64];
        for (int i = 0; i < 64; ++i) {
            const int v = i / 8, u = i % 8;
            // Quantisers grow with frequency, and the product is formed before the integer
            // division. At scale 2 luma runs from 2 x 2 / 4 = 1 to 2 x 16 / 4 = 8, and at scale 8
            // from 4 to 32. The lower limit of 1 keeps a quantiser from becoming 0.
            qLuma[i] = u16(std::max(1, scale * (2 + u + v) / 4));
            qChroma[i] = u16(std::max(1, scale * (3 + u + v) / 3));
        }
        for (Twin t : kTwins) {
            const std::vector<i16> coef = Encode2_14(t, src, qLuma, qChroma);
            const std::vector<u8> stream = dcttest::BaselineStream422(w, h, coef, qLuma, qChroma);
            const std::vector<u8> back =
                DecodeWithLibjpeg(stream.data(), static_cast<unsigned long>(stream.size()), w, h);
            double sumSq = 0;
            int worst = 0;
            std::size_t n = 0;
            for (u32 y = 0; y < h; ++y)
                for (u32 x = 0; x < w; ++x) {
                    const u8* px = back.data() + (std::size_t(y) * w + x) * 3;
                    const std::size_t at = std::size_t(y) * 2 * w + 4 * (x / 2);
                    // Luma error of each pixel, and chroma errors at even pixels. At odd pixels
                    // the two chroma entries stay 0 and still count in `n`, which comes to 3 x 64
                    // x 32 = 6144.
                    int e[3] = {px[0] - src.levels[at + 2 * (x % 2)], 0, 0};
                    if (x % 2 == 0) {
                        e[1] = px[1] - src.levels[at + 1];
                        e[2] = px[2] - src.levels[at + 3];
                    }
                    for (int v : e) {
                        sumSq += double(v) * v;
                        worst = std::max(worst, std::abs(v));
                        ++n;
                    }
                }
            // Both bounds grow with the quantisers: at scale 2 a root mean square error below 1.1
            // and no error above 6, at scale 8 below 2.9 and none above 18.
            EXPECT_LT(std::sqrt(sumSq / double(n)), 0.3 * scale + 0.5) << Name(t) << " scale " << scale;
            EXPECT_LE(worst, 2 * scale + 2) << Name(t) << " scale " << scale;
        }
    }
}

#else

// Without libjpeg the tests keep their names and report themselves as skipped, so the gap shows in
// the test results.
TEST(Yuv16Pipeline, DecodesACjpegStreamAsLibjpegDoes) { GTEST_SKIP() << "libjpeg is not available in this build"; }
TEST(Yuv16Pipeline, AnEncoded2_14PictureDecodesInLibjpeg) {
    GTEST_SKIP() << "libjpeg is not available in this build";
}

#endif
