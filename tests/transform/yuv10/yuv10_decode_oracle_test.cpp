// The V210 decode path against libjpeg-turbo: a cjpeg 4:2:2 stream's
// coefficients through the full-size inverse transform and the V210 output
// formatter (each twin after its own inverse transform, one MCU a call at
// the engine's phases and places) give codes within 4 of four times
// libjpeg's islow decode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "jpeg/jpeg_decode_test_support.h"
#include "transform/dct/idct_mcu_pipeline.h"
#include "transform/rgb8_out/rgb8_test_util.h"
#include "transform/yuv10/yuv10_output_formatter.h"
#include "transform/yuv10/yuv10_test_util.h"

#if ORVU_TEST_HAVE_LIBJPEG

namespace {

// Places each 16-pixel MCU of a 4:2:2 JPEG in a V210 picture and compares the samples read back
// with libjpeg's. For each twin, DecodeMcus hands over one MCU at a time, and McuByte and McuPhase
// together must name its first sample. V210 packs 48 pixels, or three MCUs, in 128 bytes, so MCU 1
// starts at byte 40 and MCU 2 at byte 84, both inside a word shared with the MCU before.
u32 McuByte(u32 k) { return 128 * (k / 3) + (k % 3 == 0 ? 0 : (k % 3 == 1 ? 40 : 84)); }
// Bit position of the MCU's first Cb in the 32-bit word at McuByte, which holds three 10-bit
// samples: 0, 20, 10, then again. MCU 1 starts at pixel 4 of a six-pixel group, whose Cb lies in
// bits 20 to 29 of the third word.
u32 McuPhase(u32 k) { return ((2 * k) % 3) * 10; }

}  // namespace

TEST(Yuv10DecodeOracle, CjpegCoefficientsThroughBothV210TwinsMatchLibjpeg) {
    const u32 w = 352, h = 64;
    std::string why;
    const std::vector<u8> stream = rgb8_test::CjpegStream(w, h, why);
    if (stream.empty()) GTEST_SKIP() << why;
    const idct_pipeline::Coefficients c = idct_pipeline::ReadCoefficients(stream);
    ASSERT_EQ(c.cols, w / 16);
    ASSERT_EQ(c.rows, h / 8);
    const jpeg_decode_test::Decoded ref = jpeg_decode_test::DecodeWithLibjpeg(stream);
    ASSERT_EQ(ref.width, w);
    ASSERT_EQ(ref.lines, h);
    for (bool simd : {false, true}) {
        std::unique_ptr<CDCTOutputFormatter> f;
        if (simd) f = std::make_unique<COptDCTOutputFormatterYUV_V210>();
        else f = std::make_unique<CBaseDCTOutputFormatterYUV_V210>();
        FormatterInfo_t info = yuv10test::EngineInfo(u16(w), u16(h));
        info.mcuColumns = u16(w);
        ASSERT_EQ(f->Init(info), 0);
        const u32 pitch = (w + 47) / 48 * 128;
        dcttest::Guarded<u8> pic(std::size_t(pitch) * h, 0xEE);
        idct_pipeline::DecodeMcus(simd, c, [&](u16* mcu, u32 r, u32 m) {
            DCTOutputCall_t call;
            call.v210Phase = McuPhase(m);
            EXPECT_EQ(f->FormatBlocks(mcu, pic.data() + std::size_t(r) * 8 * pitch + McuByte(m), 0, 1, &call), 0);
        });
        ASSERT_TRUE(pic.GuardsIntact());
        int worst = 0;
        for (u32 y = 0; y < h; ++y) {
            const u8* line = pic.data() + std::size_t(y) * pitch;
            for (u32 x = 0; x < w; ++x) {
                const u8* px = &ref.ycc[(std::size_t(y) * w + x) * 3];
                worst = std::max(worst, std::abs(int(yuv10test::LumaAt(line, x)) - 4 * px[0]));
                // V210 holds one Cb and one Cr for two pixels, while ref.ycc has three samples for
                // every pixel, so chroma is compared at even x only.
                if (x % 2 == 0) {
                    worst = std::max(worst, std::abs(int(yuv10test::CbAt(line, x)) - 4 * px[1]));
                    worst = std::max(worst, std::abs(int(yuv10test::CrAt(line, x)) - 4 * px[2]));
                }
            }
        }
        // Four ten-bit codes are one 8-bit level: where libjpeg gives 100, codes 396 to 404 pass.
        EXPECT_LE(worst, 4) << (simd ? "sse2" : "scalar");
    }
}

#else

TEST(Yuv10DecodeOracle, CjpegCoefficientsThroughBothV210TwinsMatchLibjpeg) {
    GTEST_SKIP() << "libjpeg is not available in this build";
}

#endif
