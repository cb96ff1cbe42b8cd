// Blank fill of the packed YCbCr input formatters (8-bit, 2.14, ten bits in
// 16-bit words, float), both twins: for every padRows and field arrangement
// a call reads the rows of the MCU row's lines that lie in the picture and
// nothing past its last line (the picture ends right after that line), and
// its MCU holds the whole MCU row's samples there and the blank value
// elsewhere. The scalar twins read no lower rows of a one-field picture.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "transform/blank_fill_test_util.h"
#include "transform/dct/dct_test_util.h"
#include "transform/source_lines.h"
#include "transform/yuv16/yuv16_input_formatter.h"
#include "transform/yuv8/yuv8_input_formatter.h"

namespace {

using dcttest::Guarded;
using dcttest::Random;

struct Member {
    const char* name;
    std::size_t sampleBytes;
    bool sse2, isFloat;
    std::unique_ptr<CDCTInputFormatter> (*make)();
};
template <class T>
std::unique_ptr<CDCTInputFormatter> New() {
    return std::make_unique<T>();
}
const Member kMembers[] = {
    {"8-bit scalar", 1, false, false, New<CBaseDCTInputFormatter_YUV_UCHAR>},
    {"8-bit sse2", 1, true, false, New<COptDCTInputFormatter_YUV_UCHAR>},
    {"2.14 scalar", 2, false, false, New<CBaseInputFormatterYUV_Short_2_14>},
    {"2.14 sse2", 2, true, false, New<COptInputFormatter_YUV_USHORT_2_14>},
    {"10-in-16 scalar", 2, false, false, New<CBaseDCTInputFormatter_YUV_USHORT_10_6>},
    {"10-in-16 sse2", 2, true, false, New<COptDCTInputFormatter_YUV_USHORT_10_6>},
    {"float scalar", 4, false, true, New<CBaseDCTInputFormatter_YUV_FLOAT>},
    {"float sse2", 4, true, true, New<COptDCTInputFormatter_YUV_FLOAT>},
};

}  // namespace

TEST(BlankFillRows, TheRule) {
    const RowsInPicture none = BlankFillRows(16, false), all = BlankFillRows(0, false);
    EXPECT_EQ(none.upper + none.lower, 0);
    EXPECT_EQ(all.upper + all.lower, 16);
    for (u32 t = 0; t <= 20; ++t) {
        const RowsInPicture r = BlankFillRows(t, false), s = BlankFillRows(t, true);
        EXPECT_EQ(r.upper + r.lower, t >= 16 ? 0 : 16 - int(t)) << t;
        EXPECT_EQ(r.upper, t <= 8 ? 8 : (t >= 16 ? 0 : 16 - int(t))) << t;
        EXPECT_EQ(s.upper, r.upper) << t;
        EXPECT_EQ(s.lower, 0) << t;
    }
}

TEST(BlankFillRows, PackedYccSourcesReadOnlyTheLinesOfThePicture) {
    Random rnd(909);
    for (const Member& m : kMembers)
        for (u32 single : {1u, 0u})
            for (u32 pad = 1; pad <= 16; ++pad) {
                SCOPED_TRACE(std::string(m.name) + " single " + std::to_string(single) + " pad " +
                             std::to_string(pad));
                const u32 width = 32, step = single != 0 ? 1 : 2;  // picture lines per MCU row
                const std::size_t lineBytes = 2 * width * m.sampleBytes;
                // The whole MCU row, and the picture: its lines up to the
                // last one the rows in the picture use.
                std::vector<u8> whole(lineBytes * 16 * step);
                if (m.isFloat) {
                    for (std::size_t i = 0; i < whole.size(); i += 4) {
                        const float v = float(rnd.Int(0, 1000)) / 1000.0f - (i % 8 == 0 ? 0.0f : 0.5f);
                        std::memcpy(&whole[i], &v, 4);
                    }
                } else {
                    for (u8& b : whole) b = u8(rnd.Int(0, 255));
                }
                const u32 exist = 16 - pad, lines = exist != 0 ? step * (exist - 1) + 1 : 1;
                const std::vector<u8> pic(whole.begin(), whole.begin() + lineBytes * lines);
                FormatterInfo_t info;
                info.chromaSubSampling = 1;
                info.fieldOrder = 1;
                info.componentOrder = 1;
                info.lumaMax = info.chromaMax = 254;
                info.lumaMin = info.chromaMin = 1;
                info.bitDepth = 8;
                info.lines = u16(16 * step);
                info.width = u16(width);
                info.singleField = single;
                info.mcuLayout = 3;
                info.padRows = u16(pad);
                auto f = m.make();
                ASSERT_EQ(f->SetParameters(info), 0);
                DCTInputCall_t call;
                Guarded<i16> all(512, 0x5A5A), blank(512, 0x5A5A);
                ASSERT_EQ(f->FormatBlocks(whole.data(), all.data(), 0, 1, &call), 0);
                call.blankFill = 1;
                ASSERT_EQ(f->FormatBlocks(pic.data(), blank.data(), 0, 1, &call), 0);
                ASSERT_TRUE(blank.GuardsIntact());
                const std::vector<i16> expect = blanktest::BlankFilled(
                    std::vector<i16>(all.data(), all.data() + 512), 1, false, pad, m.sse2 || single == 0, false);
                ASSERT_EQ(std::vector<i16>(blank.data(), blank.data() + 512), expect);
            }
}
