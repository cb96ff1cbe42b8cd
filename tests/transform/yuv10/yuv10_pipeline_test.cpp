// V210 pictures through both V210 input twins and the forward transform,
// written as a baseline 4:2:2 stream with jpeg_write_coefficients: the
// stream decodes in libjpeg-turbo (and djpeg, where installed) to the
// picture's 8-bit levels within the quantisers' error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "transform/dct/libjpeg_coefficients.h"
#include "transform/yuv10/yuv10_input_formatter.h"
#include "transform/yuv10/yuv10_test_util.h"

namespace {

#if ORVU_TEST_HAVE_LIBJPEG

// Smooth ten-bit content with some fine detail, V210 lines at `pitch`.
struct V210Source {
    // `pitch` is in bytes and must hold at least one packed line, since each line is copied to
    // `line * pitch`.
    u32 width, lines, pitch;
    // The ten-bit values without padding: `width` luma values a line and `width / 2` of each
    // chroma, so pixel x of line n is at `n * width + x`.
    std::vector<u16> y, cb, cr;
    std::vector<u8> bytes;
    V210Source(u32 w, u32 l, u32 p) : width(w), lines(l), pitch(p), bytes(std::size_t(p) * l, 0xA5) {
        for (u32 line = 0; line < l; ++line) {
            std::vector<u16> ly(w), lb(w / 2), lr(w / 2);
            for (u32 x = 0; x < w; ++x) {
                // The wave and the two ramps reach about 796 at the top but can fall to about 128,
                // so the lower limit of 160 can act. The last term adds 0 to 4 codes, at most one
                // 8-bit level of fine detail.
                const double v = 480 + 200 * std::sin(0.11 * x) * std::cos(0.07 * line) + 3.6 * line - 1.6 * x +
                                 double((x * 7 + line * 3) % 5);
                ly[x] = u16(std::lround(std::max(160.0, std::min(800.0, v))));
            }
            for (u32 k = 0; k < w / 2; ++k) {
                // Chroma stays within 352 to 672, so it needs no limiting.
                lb[k] = u16(std::lround(512 + 160 * std::sin(0.1 * k + 0.04 * line)));
                lr[k] = u16(std::lround(512 + 160 * std::cos(0.06 * k - 0.06 * line)));
            }
            const std::vector<u8> packed = yuv10test::PackLine(ly, lb, lr, w);
            // Bytes between the packed line and the pitch keep 0xA5. A formatter that steps by the
            // wrong stride reads them, or another line, and the levels no longer match.
            std::copy(packed.begin(), packed.end(), bytes.begin() + std::size_t(line) * p);
            y.insert(y.end(), ly.begin(), ly.end());
            cb.insert(cb.end(), lb.begin(), lb.end());
            cr.insert(cr.end(), lr.begin(), lr.end());
        }
    }
    // The 8-bit level a code stands for at the engine's depth and limits.
    static int Level(u16 c) { return std::min(254, std::max(1, (c + 2) >> 2)); }
};

TEST(Yuv10Pipeline, AV210PictureDecodesInLibjpegWithinTheQuantisers) {
    // 96 pixels are six MCUs and two whole 48-pixel V210 groups, so each of the three phases
    // occurs twice in a row of MCUs.
    const u32 w = 96, h = 32;
    const std::string djpeg = ORVU_TEST_DJPEG;
    // 256 bytes hold exactly 96 pixels (192 samples, three to a 4-byte word); 320 leaves 64 bytes
    // between lines.
    for (u32 pitch : {256u, 320u}) {
        const V210Source src(w, h, pitch);
        for (u16 scale : {u16(2), u16(8)}) {
            u16 qLuma[64], qChroma[64];
            for (int i = 0; i < 64; ++i) {
                const int v = i / 8, u = i % 8;
                // Steps grow with u + v. At scale 2 luma runs from 1 to 8 and chroma from 2 to 11;
                // at scale 8 they run from 4 to 32 and from 8 to 45. Both tables are symmetric in
                // u and v.
                qLuma[i] = u16(std::max(1, scale * (2 + u + v) / 4));
                qChroma[i] = u16(std::max(1, scale * (3 + u + v) / 3));
            }
            for (bool simd : {true, false}) {
                SCOPED_TRACE(std::string(simd ? "sse2" : "scalar") + " pitch " + std::to_string(pitch) + " scale " +
                             std::to_string(scale));
                std::unique_ptr<CDCTInputFormatter> in;
                if (simd) in = std::make_unique<COptDCTInputFormatter_YUV_V210>();
                else in = std::make_unique<CBaseInputFormatterYUV_V210>();
                in->SetParameters(yuv10test::EngineInfo(u16(w), u16(h)));
                in->SetLineStrides(pitch);
                // One MCU per call as the engine calls: 40/44/44 bytes apart, phases 0, 20, 10.
                const std::vector<i16> coef =
                    dcttest::ForwardMcus(simd, w / 16, h / 8, qLuma, qChroma, [&](u32 r, u32 c, i16* mcu) {
                        DCTInputCall_t call;
                        // An MCU has 32 samples. The second therefore starts after 10 words and
                        // two samples (byte 40, bit 20), the third after 21 words and one sample
                        // (byte 84, bit 10), and the fourth on a word boundary again at byte 128.
                        call.v210Phase = (c % 3 == 0 ? 0 : (c % 3 == 1 ? 20 : 10));
                        const std::size_t at = std::size_t(r) * 8 * pitch + 128 * (c / 3) +
                                               (c % 3 == 0 ? 0 : (c % 3 == 1 ? 40 : 84));
                        EXPECT_EQ(in->FormatBlocks(src.bytes.data() + at, mcu, 0, 1, &call), 0);
                    });
                // The stream must carry the same tables the coefficients were divided by, or the
                // decoder scales them back wrongly.
                const std::vector<u8> stream = dcttest::BaselineStream422(w, h, coef, qLuma, qChroma);
                const std::vector<u8> back =
                    dcttest::DecodeYcc(stream.data(), static_cast<unsigned long>(stream.size()), w, h);
                double sumSq = 0;
                int worst = 0;
                std::size_t n = 0;
                for (u32 y = 0; y < h; ++y)
                    for (u32 x = 0; x < w; ++x) {
                        const u8* px = back.data() + (std::size_t(y) * w + x) * 3;
                        int e[3] = {px[0] - V210Source::Level(src.y[std::size_t(y) * w + x]), 0, 0};
                        // A pixel pair shares one chroma sample, so chroma is compared at the left
                        // pixel only. At odd x the two entries stay 0 and still count in `n`,
                        // which ends at 96 * 32 * 3 = 9216.
                        if (x % 2 == 0) {
                            e[1] = px[1] - V210Source::Level(src.cb[std::size_t(y) * w / 2 + x / 2]);
                            e[2] = px[2] - V210Source::Level(src.cr[std::size_t(y) * w / 2 + x / 2]);
                        }
                        for (int v : e) {
                            sumSq += double(v) * v;
                            worst = std::max(worst, std::abs(v));
                            ++n;
                        }
                    }
                // The limits follow the quantiser scale: an RMS below 1.1 and a worst error of 6
                // at scale 2, below 2.9 and 18 at scale 8.
                EXPECT_LT(std::sqrt(sumSq / double(n)), 0.3 * scale + 0.5);
                EXPECT_LE(worst, 2 * scale + 2);
                // The same stream through the command-line decoder.
                if (!djpeg.empty() && std::filesystem::exists(djpeg)) {
                    const auto dir = std::filesystem::temp_directory_path() /
                                     ("orvu_yuv10_pipeline_" + std::to_string(std::rand()));
                    std::filesystem::create_directories(dir);
                    const auto jpg = dir / "field.jpg", pnm = dir / "field.pnm";
                    {
                        // The inner block closes the file, so all bytes are on disk before the
                        // decoder opens it.
                        std::ofstream f(jpg, std::ios::binary);
                        f.write(reinterpret_cast<const char*>(stream.data()), std::streamsize(stream.size()));
                    }
                    const std::string cmd = "\"" + djpeg + "\" -dct int -outfile \"" + pnm.string() + "\" \"" +
                                            jpg.string() + "\"";
                    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
                    EXPECT_TRUE(std::filesystem::exists(pnm));
                    // A PPM of w x h RGB pixels after its header.
                    if (std::filesystem::exists(pnm)) {
                        EXPECT_GE(std::filesystem::file_size(pnm), std::uintmax_t(w) * h * 3);
                    }
                    // With an error code `remove_all` does not throw, so a failed clean-up does
                    // not fail the test.
                    std::error_code ec;
                    std::filesystem::remove_all(dir, ec);
                }
            }
        }
    }
}

#else

TEST(Yuv10Pipeline, AV210PictureDecodesInLibjpegWithinTheQuantisers) {
    // The test keeps its name in this branch, so it is reported as skipped instead of vanishing
    // from the list.
    GTEST_SKIP() << "libjpeg is not available in this build";
}

#endif

}  // namespace
