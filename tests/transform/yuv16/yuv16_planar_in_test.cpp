// Packed 16-bit and float YCbCr lines into planes: ConvertToPlanar of the
// six input formatters.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "transform/dct/dct_test_util.h"
#include "transform/yuv16/yuv16_coding.h"
#include "transform/yuv16/yuv16_test_util.h"

using dcttest::Guarded;
using dcttest::Random;
using namespace yuv16_test;

namespace {

std::unique_ptr<CDCTInputFormatter> Make(Layout layout, Twin twin, const FormatterInfo_t& info) {
    auto f = MakeInput(layout, twin);
    EXPECT_EQ(f->SetParameters(info), 0);
    return f;
}

// A 2.14 picture whose luma and chroma tell the line: luma code of level
// 20 + line, Cb of 100 + line, Cr of 150 + line.
std::vector<i16> LinePicture(u32 width, u32 lines) {
    std::vector<i16> pic(std::size_t(2) * width * lines);
    for (u32 y = 0; y < lines; ++y)
        for (u32 x = 0; x < width; ++x) {
            i16* pair = pic.data() + std::size_t(y) * 2 * width + 4 * (x / 2);
            ScaleToFixed2_14(u16((20 + y) * 256), &pair[2 * (x % 2)]);
            ChromaToFixed2_14(u16((100 + y) * 256), &pair[1]);
            ChromaToFixed2_14(u16((150 + y) * 256), &pair[3]);
        }
    return pic;
}

TEST(Yuv16ToPlanar, SixteenBitPlanesOf2_14) {
    const u32 W = 32, L = 16;
    const std::vector<i16> pic = LinePicture(W, L);
    for (Twin t : kTwins) {
        FormatterInfo_t info = EngineInfo(W, L);
        info.padRows = 2;
        auto f = Make(Layout::L2_14, t, info);
        const std::size_t N = L + 2, R = 2 * W;  // rows, bytes per Y row
        Guarded<i16> planes(N * R, 0x5555);  // Y rows of R bytes, then Cb and Cr of R / 2
        DCTInputCall_t call;
        ASSERT_EQ(f->ConvertToPlanar(pic.data(), planes.data(), 0, 8, &call), 0);
        EXPECT_TRUE(planes.GuardsIntact());
        EXPECT_EQ(f->linePitch, 4 * W);
        for (u32 row = 0; row < 8; ++row) {
            EXPECT_EQ(planes[row * W], i16(20 + row - 128)) << Name(t) << " Y row " << row;
            EXPECT_EQ(planes[row * W + W - 1], i16(20 + row - 128));
            const std::size_t cb = N * W + row * (W / 2), cr = N * W + N * (W / 2) + row * (W / 2);
            EXPECT_EQ(planes[cb], i16(100 + row - 128)) << Name(t) << " Cb row " << row;
            EXPECT_EQ(planes[cr + W / 2 - 1], i16(150 + row - 128)) << Name(t) << " Cr row " << row;
        }
        EXPECT_EQ(planes[8 * W], 0x5555) << "row 8 is not written";
        // noLevelShift 1 switches the shift off; 2 does not.
        call.noLevelShift = 1;
        ASSERT_EQ(f->ConvertToPlanar(pic.data(), planes.data(), 0, 2, &call), 0);
        EXPECT_EQ(planes[0], 20);
        call.noLevelShift = 2;
        ASSERT_EQ(f->ConvertToPlanar(pic.data(), planes.data(), 0, 2, &call), 0);
        EXPECT_EQ(planes[0], 20 - 128);
        // An odd first line starts half a pair step in, at Y row firstLine.
        call.noLevelShift = 1;
        ASSERT_EQ(f->ConvertToPlanar(pic.data(), planes.data(), 3, 6, &call), 0);
        EXPECT_EQ(planes[3 * W], 20 + 3) << "(S x 3) / 2: a pair and a half into the picture";
    }
}

TEST(Yuv16ToPlanar, RefusalsWriteNothing) {
    const u32 W = 32, L = 8;
    const std::vector<i16> pic = LinePicture(W, L);
    struct Case {
        u32 sampleCode, chromaCode, fieldOrder;
        u16 width;
        LibraryResult_t base, opt;
    };
    const Case cases[] = {
        {2, 32, 1, 32, 12, 12}, {3, 1, 1, 32, -6, -6}, {1, 1, 1, 32, -6, 0},
        {2, 1, 16, 32, -3, -3}, {2, 1, 1, 31, -5, -5}, {1, 8, 1, 32, -6, 12},
    };
    for (const Case& c : cases)
        for (Twin t : kTwins) {
            FormatterInfo_t info = EngineInfo(c.width, L);
            info.planarSampleCode = c.sampleCode;
            info.chromaSubSampling = c.chromaCode;
            info.fieldOrder = c.fieldOrder;
            auto f = Make(Layout::L2_14, t, info);
            Guarded<i16> planes(8 * W * 4, 0x5555);
            DCTInputCall_t call;
            const LibraryResult_t r = f->ConvertToPlanar(pic.data(), planes.data(), 0, 8, &call);
            EXPECT_EQ(r, t == Twin::Base ? c.base : c.opt) << Name(t) << " size " << c.sampleCode << " code "
                                                          << c.chromaCode;
            if (r != 0) {
                EXPECT_EQ(planes[0], 0x5555);
            }
            EXPECT_TRUE(planes.GuardsIntact());
        }
    for (Twin t : kTwins) {
        auto fresh = MakeInput(Layout::Float, t);
        i16 planes[64];
        EXPECT_EQ(fresh->ConvertToPlanar(pic.data(), planes, 0, 2, nullptr), -1);
        auto f = Make(Layout::Float, t, EngineInfo(W, L));
        DCTInputCall_t call;
        EXPECT_EQ(f->ConvertToPlanar(nullptr, planes, 0, 2, &call), -2);
        EXPECT_EQ(f->ConvertToPlanar(pic.data(), planes, 0, 2, nullptr), -2);
    }
}

// The 8-bit planes of the SSE2 twins: rows in groups of four, chroma of
// codes 256 and 512 the rounded-up mean of two rows (adjacent rows for field
// orders 64, 128, 256; rows 0 and 2, 1 and 3 for 1, 2, 4, 8).
TEST(Yuv16ToPlanar, EightBitPlanesOfTheSse2Twins) {
    const u32 W = 16, L = 16;
    const std::vector<i16> pic = LinePicture(W, L);
    struct Case {
        u32 fieldOrder, code, split;
        u32 end;
        std::vector<int> yLines;   // source line of each Y row written
        std::vector<std::pair<int, int>> cbLines;  // the two source lines of each Cb row
    };
    const Case cases[] = {
        {64, 256, 0, 8, {0, 1, 2, 3, 4, 5, 6, 7}, {{0, 1}, {2, 3}, {4, 5}, {6, 7}}},
        {1, 256, 0, 8, {0, 1, 2, 3, 4, 5, 6, 7}, {{0, 2}, {1, 3}, {4, 6}, {5, 7}}},
        {1, 1, 0, 4, {0, 1, 2, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        // One field: luma and chroma rows 0 and 2 of each group, cursors two rows on.
        {1, 1, 1, 8, {0, 2, 4, 6}, {{0, 0}, {2, 2}, {4, 4}, {6, 6}}},
        // A two-row remainder: field order 1 pairs rows 0 and 2, which it has not;
        // each row averages with itself.
        {1, 512, 0, 6, {0, 1, 2, 3, 4, 5}, {{0, 2}, {1, 3}, {4, 4}, {5, 5}}},
    };
    for (const Case& c : cases) {
        FormatterInfo_t info = EngineInfo(W, L);
        info.planarSampleCode = 1;
        info.chromaSubSampling = c.code;
        info.fieldOrder = c.fieldOrder;
        info.planarFieldSplit = c.split;
        auto f = Make(Layout::L2_14, Twin::Opt, info);
        const std::size_t N = c.split ? L / 2 : L, cRows = c.code == 1 ? N : N / 2;
        Guarded<u8> planes(N * W + 2 * cRows * (W / 2), 0xEE);
        DCTInputCall_t call;
        call.noLevelShift = 1;
        ASSERT_EQ(f->ConvertToPlanar(pic.data(), planes.data(), 0, c.end, &call), 0);
        EXPECT_TRUE(planes.GuardsIntact());
        for (std::size_t i = 0; i < c.yLines.size(); ++i)
            EXPECT_EQ(planes[i * W + 3], 20 + c.yLines[i]) << "order " << c.fieldOrder << " Y row " << i;
        EXPECT_EQ(planes[c.yLines.size() * W], 0xEE) << "order " << c.fieldOrder;
        for (std::size_t i = 0; i < c.cbLines.size(); ++i) {
            // The rounded-up mean of the two ten-bit values, to 8 bits.
            auto ten = [](int line) {
                i16 v;
                ChromaToFixed2_14(u16((100 + line) * 256), &v);
                return int(yuv16::ChromaFrom2_14(v) >> 6);
            };
            const int want = ((((ten(c.cbLines[i].first) + ten(c.cbLines[i].second) + 1) >> 1) + 2) >> 2);
            EXPECT_EQ(planes[N * W + i * (W / 2) + 1], want) << "order " << c.fieldOrder << " Cb row " << i;
        }
        EXPECT_EQ(planes[N * W + c.cbLines.size() * (W / 2)], 0xEE) << "order " << c.fieldOrder;
    }
}

// For each layout and twin the 16-bit planes equal the blocks of the same
// twin's FormatBlocks where both rules agree (depth 8).
TEST(Yuv16ToPlanar, PlanesMatchTheBlocksAtDepthEight) {
    Random rnd(106);
    for (Layout layout : {Layout::L2_14, Layout::L10_6, Layout::Float})
        for (Twin t : kTwins) {
            const u32 W = 16, L = 8;
            std::vector<u8> bytes(std::size_t(W) * L * 16 + 64);
            const std::size_t count = std::size_t(W) * 2 * L;
            for (std::size_t i = 0; i < count; ++i) {
                if (layout == Layout::Float) {
                    const float v = float(rnd.Int(-200, 1200)) / 1000.0f - (i % 2 ? 0.5f : 0.0f);
                    std::memcpy(bytes.data() + 4 * i, &v, 4);
                } else {
                    const u16 v = u16(rnd.Int(0, 65535));
                    std::memcpy(bytes.data() + 2 * i, &v, 2);
                }
            }
            FormatterInfo_t info = EngineInfo(W, L);
            auto f = Make(layout, t, info);
            Guarded<i16> planes(std::size_t(L) * W * 2, 0x5555);
            DCTInputCall_t call;
            ASSERT_EQ(f->ConvertToPlanar(bytes.data(), planes.data(), 0, L, &call), 0);
            Guarded<i16> blocks(256, 0x5555);
            ASSERT_EQ(f->FormatBlocks(bytes.data(), blocks.data(), 0, 1, &call), 0);
            u32 bad = 0;
            for (u32 r = 0; r < L; ++r)
                for (u32 x = 0; x < W; ++x) {
                    if (planes[r * W + x] != blocks[(x < 8 ? 0 : 64) + 8 * r + x % 8]) ++bad;
                    if (x < 8 && planes[L * W + r * (W / 2) + x] != blocks[128 + 8 * r + x]) ++bad;
                }
            EXPECT_EQ(bad, 0u) << Name(t) << " layout " << int(layout);
        }
}

}  // namespace

namespace {

// The SSE2 twins convert sixteen pixels at a time and the pairs after them
// one by one: over widths that are not multiples of 16 and unaligned lines
// their planes equal the scalar twins' at depth 8 (2.14 and 10_6, where the
// twins' rules agree).
TEST(Yuv16ToPlanar, Sse2GroupsAndTailsMatchTheScalarTwin) {
    Random rnd(1606);
    for (Layout layout : {Layout::L2_14, Layout::L10_6})
        for (u32 W : {40u, 18u, 64u}) {
            const u32 L = 4;
            std::vector<u16> storage(std::size_t(2) * W * L + 8);
            for (u16& v : storage) v = u16(rnd.Int(0, 65535));
            const u16* src = storage.data() + 1;  // unaligned lines
            std::vector<i16> planes[2];
            for (Twin t : kTwins) {
                FormatterInfo_t info = EngineInfo(u16(W), L);
                info.componentOrder = W == 18 ? 2 : 1;
                auto f = Make(layout, t, info);
                Guarded<i16> out(std::size_t(L) * W * 2, 0x5555);
                DCTInputCall_t call;
                ASSERT_EQ(f->ConvertToPlanar(src, out.data(), 0, L, &call), 0);
                EXPECT_TRUE(out.GuardsIntact());
                planes[t == Twin::Base ? 0 : 1].assign(out.data(), out.data() + out.size());
            }
            EXPECT_EQ(planes[0], planes[1]) << "layout " << int(layout) << " width " << W;
        }
}

}  // namespace
