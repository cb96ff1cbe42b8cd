// A cjpeg 4:2:2 stream decoded by the JPEG engine into 8-bit ARGB and BGRA
// pictures through the formatter the factory makes (the SSE2 class, and the
// scalar twin when the processor check fails): every line lands where the
// frame's rows go, and every pixel lies within 1 of the conversion in
// doubles of the YCbCr samples the same engine decodes, which in turn lie
// within the decoder's bound of libjpeg's decode.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "jpeg/jpeg_decode_test_support.h"
#include "transform/rgb8_out/rgb8_test_util.h"

using namespace jpeg_decode_test;
using namespace rgb8_test;

namespace {

i32 DecodeInto(DecodeEngine& d, const std::vector<u8>& stream, GuardedOutput& out, u32 rowBytes) {
    d.e().SetOutputRowBytes(rowBytes);
    d.e().SetOutputFieldOffset(0);
    auto copy = std::make_unique<u8[]>(stream.size());
    std::memcpy(copy.get(), stream.data(), stream.size());
    return d.e().DecodeFrame(copy.get(), static_cast<u32>(stream.size()), out.data(), out.size());
}

}  // namespace

TEST(Rgb8EngineDecode, A422StreamDecodesIntoArgbAndBgraOnBothTwins) {
    const u32 w = 352, h = 248;
    std::string why;
    const std::vector<u8> stream = rgb8_test::CjpegStream(w, h, why);
    if (stream.empty()) GTEST_SKIP() << why;
    for (bool scalar : {false, true}) {
        ForceScalarTwinsForTest(scalar);
        // The processor answer (which a test run may also narrow) picks the twin.
        const bool opt = CheckProcessorFeatures();
        // The YCbCr samples of the same engine (packed Y0 Cb Y1 Cr).
        DecodeEngine ycc;
        ASSERT_EQ(ycc.Setup(78, 2, 2), 0);
        GuardedOutput packed(std::size_t(w) * 2 * h);
        ASSERT_EQ(DecodeInto(ycc, stream, packed, 2 * w), 0);
        for (u32 order : {4u, 8u}) {
            UncompressedFormat_t f = Yuv8Format(2, 2);
            f.colorSpace = 2;
            f.componentOrder = order;
            DecodeEngine rgb;
            ASSERT_EQ(rgb.Setup(78, f), 0);
            CDCTOutputFormatter* made = rgb.e().outputFormatter;
            if (opt) {
                ASSERT_NE(dynamic_cast<COptDCTOutputFormatter_RGB_UCHAR*>(made), nullptr);
            } else {
                ASSERT_NE(dynamic_cast<CBaseDCTOutputFormatter_RGB_UCHAR*>(made), nullptr);
            }
            GuardedOutput out(std::size_t(w) * 4 * h);
            ASSERT_EQ(DecodeInto(rgb, stream, out, 4 * w), 0);
            ASSERT_TRUE(out.GuardsIntact());
            for (u32 line = 0; line < h; ++line)
                for (u32 x = 0; x < w; ++x) {
                    const u8* pair = packed.data() + std::size_t(line) * 2 * w + 2 * (x & ~1u);
                    double cb = pair[1], cr = pair[3];
                    if (x % 2 == 1 && x % 16 != 15) {
                        cb = (cb + pair[5]) / 2;
                        cr = (cr + pair[7]) / 2;
                    }
                    double d[3];
                    DoublePixel(pair[2 * (x % 2)], cb, cr, true, d);
                    const Rgb got = PixelAt(out.data() + std::size_t(line) * 4 * w, int(x), order);
                    ASSERT_NEAR(got.r, d[0], 1.0) << (opt ? "sse2" : "scalar") << " line " << line << " x " << x;
                    ASSERT_NEAR(got.g, d[1], 1.0) << (opt ? "sse2" : "scalar") << " line " << line << " x " << x;
                    ASSERT_NEAR(got.b, d[2], 1.0) << (opt ? "sse2" : "scalar") << " line " << line << " x " << x;
                    ASSERT_EQ(AlphaAt(out.data() + std::size_t(line) * 4 * w, int(x), order), 255);
                }
        }
#if ORVU_TEST_HAVE_LIBJPEG
        const Decoded ref = DecodeWithLibjpeg(stream);
        ASSERT_EQ(ref.lines, h);
        EXPECT_LE(MaxDifference(packed.data(), 2 * w, ref.ycc, w, h), 2);
#endif
    }
    ForceScalarTwinsForTest(false);
}
