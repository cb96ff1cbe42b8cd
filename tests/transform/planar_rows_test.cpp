// The rows a ConvertToPlanar call may touch, in every input family and twin:
// planes that hold exactly their rows, guard bytes after them, ranges that
// start on an odd line or on one that is no multiple of four, that end at
// the last plane row, and that end past it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "transform/dct/dct_test_util.h"
#include "transform/rgb_in/rgb_input_formatter.h"
#include "transform/yuv10/yuv10_input_formatter.h"
#include "transform/yuv16/yuv16_input_formatter.h"
#include "transform/yuv8/yuv8_input_formatter.h"

using dcttest::Guarded;

namespace {

struct Member {
    const char* name;
    std::function<std::unique_ptr<CDCTInputFormatter>()> make;
    bool sse2;
    bool ownRows = false;  // planes of `lines` rows whatever padRows says
    bool leavesOddLines = false;  // 8-bit planes: one or three lines over answer 0, not -5
};

template <class T>
std::unique_ptr<CDCTInputFormatter> New() {
    return std::make_unique<T>();
}

const std::vector<Member>& Members() {
    static const std::vector<Member> members = {
        {"yuv8 scalar", New<CBaseDCTInputFormatter_YUV_UCHAR>, false},
        {"yuv8 sse2", New<COptDCTInputFormatter_YUV_UCHAR>, true},
        {"2.14 scalar", New<CBaseInputFormatterYUV_Short_2_14>, false},
        {"2.14 sse2", New<COptInputFormatter_YUV_USHORT_2_14>, true, false, true},
        {"10_6 scalar", New<CBaseDCTInputFormatter_YUV_USHORT_10_6>, false},
        {"10_6 sse2", New<COptDCTInputFormatter_YUV_USHORT_10_6>, true, false, true},
        {"float scalar", New<CBaseDCTInputFormatter_YUV_FLOAT>, false},
        {"float sse2", New<COptDCTInputFormatter_YUV_FLOAT>, true, false, true},
        {"rgb8 scalar", New<CBaseDCTInputFormatter_RGB_UCHAR>, false},
        {"rgb8 sse2", New<COptDCTInputFormatter_RGB_UCHAR>, true},
        {"rgb16 scalar", New<CBaseDCTInputFormatter_RGB_SHORT>, false},
        {"rgb16 sse2", New<COptDCTInputFormatter_RGB_SHORT>, true},
        {"rgb 2.14 scalar", New<CBaseDCTInputFormatter_RGB_USHORT_2_14>, false},
        {"rgb 2.14 sse2", New<COptDCTInputFormatter_RGB_USHORT_2_14>, true},
        {"rgb 10_6 scalar", New<CBaseDCTInputFormatter_RGB_USHORT_10_6>, false},
        {"rgb 10_6 sse2", New<COptDCTInputFormatter_RGB_USHORT_10_6>, true},
        {"split scalar", New<CBaseInputFormatterYUV_10_2_8>, false, true},
        {"split sse2", New<COptInputFormatter_YUV_10Bit_2_8>, true},
        {"v210 scalar", New<CBaseInputFormatterYUV_V210>, false},
        {"v210 sse2", New<COptDCTInputFormatter_YUV_V210>, true},
    };
    return members;
}

// Plane modes: 16-bit planes of 4:2:2, and (SSE2 twins) 8-bit planes of
// 4:2:2 and of 4:2:0 with neighbouring lines averaged.
struct Mode {
    u32 sampleCode, chroma, fieldOrder;
};
const Mode kModes[] = {{2, 1, 1}, {1, 1, 1}, {1, 256, 64}};

// Ranges by the plane rows H (even): first line, end line = H + endFromH,
// the results of the 16-bit and the 8-bit planes, and whether the range is
// refused (-5, the code of a line count that does not fit) before anything
// is written; -5 without refusal is the odd line count of 8-bit planes,
// which leaves the whole groups written.
struct Range {
    u32 first;
    int endFromH;
    LibraryResult_t result16, result8;
    bool refused16, refused8;
};
const Range kRanges[] = {
    {0, 0, 0, 0, false, false},     // the whole planes
    {1, 0, 0, -5, false, false},    // odd first line, end at the last plane row
    {3, 0, 0, -5, false, false},
    {2, 0, 0, 0, false, false},     // first line no multiple of four: two groups
    {6, 0, 0, 0, false, false},     // one group ending at the last plane row
    {0, 1, 0, -5, false, false},    // one line past: not converted, nothing past the planes
    {0, 2, -5, -5, true, true},     // a pair past the planes: refused
    {5, 2, -5, -5, true, false},    // 8-bit planes: one group inside, three lines over
    {4, 6, -5, -5, true, true},
    {4, -6, 0, 0, false, false},    // empty
};

TEST(PlanarRows, EveryFamilyWritesOnlyTheRangeInsideThePlanes) {
    const u16 W = 16, L = 8, pad = 2;
    std::vector<u8> source(std::size_t(L + pad + 4) * 512, 0x40);
    for (const Member& m : Members())
        for (const Mode& mode : kModes) {
            if (mode.sampleCode == 1 && !m.sse2) continue;
            FormatterInfo_t info;
            info.chromaSubSampling = mode.chroma;
            info.fieldOrder = mode.fieldOrder;
            info.componentOrder = 1;
            info.resolution = 1;
            info.lumaMin = info.chromaMin = 1;
            info.lumaMax = info.chromaMax = 254;
            info.bitDepth = 8;
            info.lines = L;
            info.width = W;
            info.singleField = 1;
            info.mcuLayout = 8;
            info.padRows = pad;
            info.planarSampleCode = mode.sampleCode;
            const u32 H = m.ownRows ? L : L + pad;
            const u32 v = mode.chroma == 1 ? 1 : 2;
            const std::size_t R = mode.sampleCode == 2 ? 2 * W : W;  // bytes per Y row
            const std::size_t total = H * R + 2 * (H / v) * (R / 2);
            for (const Range& range : kRanges) {
                const u32 first = range.first, end = u32(int(H) + range.endFromH);
                LibraryResult_t want = mode.sampleCode == 2 ? range.result16 : range.result8;
                const bool refused = mode.sampleCode == 2 ? range.refused16 : range.refused8;
                if (want == -5 && !refused && m.leavesOddLines) want = 0;
                const std::string what = std::string(m.name) + " planes " + std::to_string(mode.sampleCode) +
                                         " chroma " + std::to_string(mode.chroma) + " range " +
                                         std::to_string(first) + ".." + std::to_string(end);
                auto f = m.make();
                ASSERT_EQ(f->SetParameters(info), 0) << what;
                Guarded<u8> planes(total, 0xA5);
                DCTInputCall_t call;
                ASSERT_EQ(f->ConvertToPlanar(source.data(), planes.data(), first, end, &call), want) << what;
                ASSERT_TRUE(planes.GuardsIntact()) << what;
                // Rows outside [first, end) keep their bytes; a refused call
                // writes nothing at all.
                const u32 lo = refused ? H : first, hi = refused ? 0 : end;
                const u32 cLo = lo / v, cHi = (hi + v - 1) / v;
                for (u32 row = 0; row < H; ++row) {
                    if (row >= lo && row < hi) continue;
                    for (std::size_t x = 0; x < R; ++x)
                        ASSERT_EQ(planes[row * R + x], 0xA5) << what << " Y row " << row;
                }
                for (u32 row = 0; row < H / v; ++row) {
                    if (row >= cLo && row < cHi) continue;
                    for (std::size_t x = 0; x < R / 2; ++x) {
                        ASSERT_EQ(planes[H * R + row * (R / 2) + x], 0xA5) << what << " Cb row " << row;
                        ASSERT_EQ(planes[H * R + (H / v) * (R / 2) + row * (R / 2) + x], 0xA5)
                            << what << " Cr row " << row;
                    }
                }
                // 16-bit planes: the range's first row is converted.
                if (mode.sampleCode == 2 && want == 0 && end >= first + 2) {
                    EXPECT_NE(planes[first * R] | planes[first * R + 1] << 8, 0xA5A5) << what;
                }
            }
        }
}

}  // namespace
