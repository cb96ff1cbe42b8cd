// Half and quarter size with the call's geometryFlag: every field code keeps
// an MCU on its own reduced pixels, as without the flag (8-bit YCbCr twins).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "transform/dct/dct_test_util.h"
#include "transform/yuv8/yuv8_output_formatter.h"
#include "transform/yuv8/yuv8_test_util.h"

using dcttest::Guarded;
using namespace yuv8_test;

TEST(Yuv8OutputFormatter, ReducedSizeWithGeometryFlagStaysOnItsPixels) {
    for (Twin twin : kTwins)
        for (u32 res : {2u, 4u})
            for (u32 code : {1u, 2u, 4u, 8u, 3u}) {
                std::unique_ptr<CDCTOutputFormatter> f;
                if (twin == Twin::Base) f = std::make_unique<CBaseDCTOutputFormatter_YUV_UCHAR>();
                else f = std::make_unique<COptDCTOutputFormatter_YUV_UCHAR>();
                auto info = DecodeInfo(32, 16);
                info.resolution = res;
                info.fieldOrder = code;
                ASSERT_EQ(f->Init(info), 0);
                const u32 px = res == 2 ? 8 : 4, lines = res == 2 ? 8 : 4;  // two passes of reduced rows
                f->SetLineStrides(2 * px * 2);                              // exactly two MCUs per line
                std::vector<u16> s(1024);
                for (u32 m = 0; m < 2; ++m)
                    for (u32 i = 0; i < 512; ++i) s[512 * m + i] = u16((m == 0 ? 60 : 160) * 64);
                Guarded<u8> pic(std::size_t(lines) * 2 * px * 2, 0xEE);
                DCTOutputCall_t call{};
                call.geometryFlag = 1;
                ASSERT_EQ(f->FormatBlocks(s.data(), pic.data(), 0, 2, &call), 0);
                ASSERT_TRUE(pic.GuardsIntact());
                for (u32 line = 0; line < lines; ++line)
                    for (u32 b = 0; b < 4 * px; ++b)
                        ASSERT_EQ(pic[line * 4 * px + b], b < 2 * px ? 60 : 160)
                            << "res " << res << " code " << code << " line " << line << " byte " << b;
            }
}
