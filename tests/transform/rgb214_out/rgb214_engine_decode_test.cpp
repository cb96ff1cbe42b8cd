// cjpeg 4:2:2 streams decoded by the JPEG engine into 2.14 ARGB and BGRA
// pictures (component type 8) through the formatter the factory makes (the
// SSE2 class, and the scalar twin when the processor check fails), in 525-
// and 625-line formats: every pixel equals the closed form of that twin's
// arithmetic on the 8-bit YCbCr samples the same engine decodes (which lie
// within the decoder's bound of libjpeg's decode), and studio black and white
// bars give 0 and 16384.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "jpeg/jpeg_decode_test_support.h"
#include "transform/rgb214_out/rgb214_test_util.h"
#include "transform/rgb214_out/rgb214_output_formatter.h"
#include "transform/rgb8_out/rgb8_test_util.h"

using namespace jpeg_decode_test;
using namespace rgb214_test;

namespace {

// Returns the result of DecodeFrame, which the callers compare with 0. The engine gets its own
// copy of the stream, so the caller's vector stays unchanged and can be decoded again by the next
// engine.
i32 DecodeInto(DecodeEngine& d, const std::vector<u8>& stream, GuardedOutput& out, u32 rowBytes) {
    d.e().SetOutputRowBytes(rowBytes);
    d.e().SetOutputFieldOffset(0);
    auto copy = std::make_unique<u8[]>(stream.size());
    std::memcpy(copy.get(), stream.data(), stream.size());
    return d.e().DecodeFrame(copy.get(), static_cast<u32>(stream.size()), out.data(), out.size());
}

// A cjpeg 4:2:2 stream of a picture given pixel by pixel (R, G, B).
std::vector<u8> StreamOf(u32 w, u32 h, const std::function<void(u32, u32, u8*)>& pixel, std::string& why) {
    const std::string cjpeg = ORVU_TEST_CJPEG;
    // On each failure the result is empty and why holds the reason, which the tests pass on as
    // their skip message.
    if (cjpeg.empty() || !std::filesystem::exists(cjpeg)) {
        why = "cjpeg is not available";
        return {};
    }
    namespace fs = std::filesystem;
    // The address of the caller's string makes the file names differ between strings that are
    // alive at the same time in this process.
    const std::string tag = std::to_string(reinterpret_cast<std::uintptr_t>(&why));
    const fs::path ppm = fs::temp_directory_path() / ("orvu_rgb214_" + tag + ".ppm");
    const fs::path jpg = fs::temp_directory_path() / ("orvu_rgb214_" + tag + ".jpg");
    {
        // The block closes the file, so every pixel is flushed to disk before cjpeg opens it.
        std::ofstream f(ppm, std::ios::binary);
        f << "P6\n" << w << " " << h << "\n255\n";
        for (u32 y = 0; y < h; ++y)
            for (u32 x = 0; x < w; ++x) {
                u8 px[3];
                pixel(x, y, px);
                f.write(reinterpret_cast<const char*>(px), 3);
            }
    }
    // Sampling 2x1 halves chroma horizontally only, so an MCU covers 16 by 8 pixels. The quotes
    // keep paths with spaces whole.
    const std::string command = "\"" + cjpeg + "\" -sample 2x1 -baseline -quality 90 -outfile \"" + jpg.string() +
                                "\" \"" + ppm.string() + "\"";
    if (std::system(command.c_str()) != 0) {
        why = "cjpeg failed: " + command;
        return {};
    }
    std::ifstream in(jpg, std::ios::binary);
    std::vector<u8> stream((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Closed before the removal because Windows refuses to delete a file that is still open.
    in.close();
    fs::remove(ppm);
    fs::remove(jpg);
    return stream;
}


// The closed form of one pixel of each twin (Rec. 601) from 8-bit samples:
// luma, the pair's chroma and the next pair's (the pair's own at the end of
// an MCU).
void Closed(bool sse2, int y, int cb0, int cr0, int cb1, int cr1, bool odd, int out[3]) {
    // The weights are scaled by 16384, which the shifts by 14 undo: 22458 / 16384 is about 1.371.
    const long long wr = 22458, wgb = 5512, wgr = 11439, wb = 28384;
    if (sse2) {
        auto terms = [&](int cb, int cr, long long t[3]) {
            t[0] = wr * (cr - 128) * 256;
            t[1] = (wgb * (cb - 128) + wgr * (cr - 128)) * 256;
            t[2] = wb * (cb - 128) * 256;
        };
        long long a[3], b[3];
        terms(cb0, cr0, a);
        terms(cb1, cr1, b);
        // An odd pixel lies between two chroma pairs. This twin averages the weighted terms, while
        // the scalar one below averages the samples before weighting them.
        if (odd)
            for (int k = 0; k < 3; ++k) a[k] = FloorHalf(a[k] + b[k]);
        // The 8192 is half of 16384, so the shift rounds to nearest. With y 235 and chroma 128 the
        // shift gives 235 * 256 = 60160, which maps to 16384.
        const long long l = (long long)y * 256 * 16384 + 8192;
        const long long v[3] = {l + a[0], l - a[1], l + a[2]};
        for (int k = 0; k < 3; ++k) out[k] = Map(ClampLL(v[k] >> 14, 0, 65535) & ~1LL);
        return;
    }
    // Samples become ten-bit, so neutral chroma 128 turns into 512. For an odd pixel between cb
    // 128 and 131, u is (512 + 524 + 1) >> 1 = 518.
    long long u = cb0 * 4, v = cr0 * 4;
    if (odd) u = (u + cb1 * 4 + 1) >> 1, v = (v + cr1 * 4 + 1) >> 1;
    const long long l = (long long)y * 4 * 16384 + 8192;
    const long long c[3] = {l + wr * (v - 512), l - wgb * (u - 512) - wgr * (v - 512), l + wb * (u - 512)};
    // The factor 64 brings the ten-bit result to the scale of the SSE2 branch before mapping: 235
    // * 4 * 64 is again 60160.
    for (int k = 0; k < 3; ++k) out[k] = Map(ClampLL(c[k] >> 14, 0, 1023) * 64);
}


UncompressedFormat_t Rgb214Format(u32 standard, u32 order) {
    UncompressedFormat_t f = Yuv8Format(standard, 2);
    f.colorSpace = 2;
    f.componentType = 8;
    f.componentOrder = order;
    return f;
}

}  // namespace

TEST(Rgb214EngineDecode, StreamsDecodeToTheClosedFormOfEachTwin) {
    const u32 w = 352;
    for (u32 standard : {2u, 8u}) {
        // Both heights are multiples of 8 and the width is a multiple of 16, so the picture holds
        // whole MCUs without padding.
        const u32 h = standard == 2 ? 248 : 296;
        std::string why;
        const std::vector<u8> stream = StreamOf(
            w, h,
            [&](u32 x, u32 y, u8* px) {
                px[0] = u8(30 + (x * 190) / w);
                // The checks are 8 pixels wide, so chroma changes in the middle of each MCU and
                // the averaging at odd pixels is exercised.
                px[1] = u8(40 + ((x / 8 + y / 8) % 2) * 150);
                px[2] = u8(20 + (y * 200) / h);
            },
            why);
        if (stream.empty()) GTEST_SKIP() << why;
        for (bool scalar : {false, true}) {
            // Must come before Setup, which makes the formatter. The expected class follows the
            // processor check rather than the loop variable, so a processor that fails the check
            // expects the scalar twin in both passes.
            ForceScalarTwinsForTest(scalar);
            const bool opt = CheckProcessorFeatures();
            DecodeEngine ycc;
            ASSERT_EQ(ycc.Setup(78, standard, 2), 0) << standard;
            GuardedOutput packed(std::size_t(w) * 2 * h);
            ASSERT_EQ(DecodeInto(ycc, stream, packed, 2 * w), 0);
            for (u32 order : {4u, 8u}) {
                DecodeEngine rgb;
                ASSERT_EQ(rgb.Setup(78, Rgb214Format(standard, order)), 0);
                CDCTOutputFormatter* made = rgb.e().outputFormatter;
                if (opt) {
                    ASSERT_NE(dynamic_cast<OptOutputFormatter_RGB_USHORT_2_14*>(made), nullptr);
                } else {
                    ASSERT_NE(dynamic_cast<BaseOutputFormatter_RGB_USHORT_2_14*>(made), nullptr);
                }
                GuardedOutput out(std::size_t(w) * 8 * h);
                ASSERT_EQ(DecodeInto(rgb, stream, out, 8 * w), 0);
                ASSERT_TRUE(out.GuardsIntact());
                std::size_t compared = 0;
                for (u32 line = 0; line < h; ++line)
                    for (u32 x = 0; x < w; ++x) {
                        // Two pixels share the four bytes Y0 Cb Y1 Cr. For x = 5 the pair starts
                        // at byte 8 of the line, and its luma is pair[2].
                        const u8* pair = packed.data() + std::size_t(line) * 2 * w + 2 * (x & ~1u);
                        // Pixel 15 of an MCU reuses its own pair. As the width is a multiple of
                        // 16, this also keeps next inside the line at x = 351.
                        const bool last = x % 16 == 15;
                        const u8* next = last ? pair : pair + 4;
                        const int y = pair[2 * (x % 2)];
                        const int used[5] = {y, pair[1], pair[3], next[1], next[3]};
                        bool inside = true;  // the packed samples are limited to 1..254
                        // A stored 1 or 254 may be a limited value, from which the closed form
                        // cannot be computed, so such pixels are left out.
                        for (int s : used) inside = inside && s > 1 && s < 254;
                        int got[4];
                        Words(out.data() + std::size_t(line) * 8 * w, x, order, got);
                        // Alpha does not depend on the samples, so it is checked before any pixel
                        // is skipped.
                        ASSERT_EQ(got[0], 16384);
                        if (!inside) continue;
                        int want[3];
                        Closed(opt, y, pair[1], pair[3], next[1], next[3], x % 2 == 1, want);
                        for (int k = 0; k < 3; ++k)
                            ASSERT_EQ(got[1 + k], want[k]) << (opt ? "sse2" : "scalar") << " standard " << standard
                                                           << " order " << order << " line " << line << " x " << x;
                        ++compared;
                    }
                // Keeps the test from passing when most pixels were skipped.
                EXPECT_GT(compared, std::size_t(w) * h / 2);
            }
#if ORVU_TEST_HAVE_LIBJPEG
            // The closed form takes its input from the engine's own samples, so an error in them
            // would go unnoticed without this independent decode.
            const Decoded ref = DecodeWithLibjpeg(stream);
            ASSERT_EQ(ref.lines, h);
            EXPECT_LE(MaxDifference(packed.data(), 2 * w, ref.ycc, w, h), 2);
#endif
        }
    }
    // The forced choice is not tied to an engine, so it is cleared for the tests that follow.
    ForceScalarTwinsForTest(false);
}

TEST(Rgb214EngineDecode, StudioBlackAndWhiteBars) {
    const u32 w = 352, h = 248;
    std::string why;
    // Equal R, G and B give chroma 128 and a luma equal to the level. Each bar is two MCUs wide,
    // so its edges fall on MCU boundaries.
    const std::vector<u8> stream = StreamOf(
        w, h, [&](u32 x, u32, u8* px) { px[0] = px[1] = px[2] = (x / 32) % 2 == 0 ? 16 : 235; }, why);
    if (stream.empty()) GTEST_SKIP() << why;
    for (bool scalar : {false, true}) {
        ForceScalarTwinsForTest(scalar);
        DecodeEngine rgb;
        ASSERT_EQ(rgb.Setup(78, Rgb214Format(2, 8)), 0);
        GuardedOutput out(std::size_t(w) * 8 * h);
        ASSERT_EQ(DecodeInto(rgb, stream, out, 8 * w), 0);
        for (u32 line = 0; line < h; ++line)
            for (u32 x = 0; x < w; ++x) {
                // Keeps columns 8 to 23 of each 32-pixel bar.
                if (x % 32 < 8 || x % 32 >= 24) continue;  // away from the bar edges
                int got[4];
                Words(out.data() + std::size_t(line) * 8 * w, x, 8, got);
                const int want = (x / 32) % 2 == 0 ? 0 : 16384;
                for (int k = 1; k < 4; ++k)
                    ASSERT_EQ(got[k], want) << (scalar ? "scalar" : "sse2") << " line " << line << " x " << x;
            }
    }
    ForceScalarTwinsForTest(false);
}
