// Decoded MCU sample blocks into packed 8-bit YCbCr pictures: both twins.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "transform/dct/dct_test_util.h"
#include "transform/yuv8/yuv8_output_formatter.h"
#include "transform/yuv8/yuv8_test_util.h"

using dcttest::Guarded;
using dcttest::Random;

namespace {

using namespace yuv8_test;
constexpr u8 kUntouched = 0xEE;

std::unique_ptr<CDCTOutputFormatter> Make(Twin twin, const FormatterInfo_t& info, u32 stride) {
    std::unique_ptr<CDCTOutputFormatter> f;
    if (twin == Twin::Base) f = std::make_unique<CBaseDCTOutputFormatter_YUV_UCHAR>();
    else f = std::make_unique<COptDCTOutputFormatter_YUV_UCHAR>();
    EXPECT_EQ(f->Init(info), 0);
    f->SetLineStrides(stride);
    return f;
}

// Writes mcuCount MCUs into a guarded picture of `bytes` bytes at offset
// `at`; returns the picture (guards checked).
std::vector<u8> RunOutput(CDCTOutputFormatter& f, std::vector<u16> samples, std::size_t bytes, u32 mcuCount = 1,
                          DCTOutputCall_t call = {}, std::size_t at = 0) {
    Guarded<u8> pic(bytes, kUntouched);
    samples.resize(std::max<std::size_t>(samples.size(), 512 * mcuCount), 0);
    EXPECT_EQ(f.FormatBlocks(samples.data(), pic.data() + at, 0, mcuCount, &call), 0);
    EXPECT_TRUE(pic.GuardsIntact());
    return std::vector<u8>(pic.data(), pic.data() + bytes);
}

// An MCU (layout 8) whose samples tell row and column: luma byte 10 + 20 r + c
// (Y1 block: + 8), Cb 200 + r, Cr 220 + r + c.
std::vector<u16> RowCoded() {
    std::vector<u16> s(512, 0);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            s[8 * r + c] = u16((10 + 20 * r + c) * 64);
            s[64 + 8 * r + c] = u16((18 + 20 * r + c) * 64);
            s[128 + 8 * r + c] = u16((200 + r) * 64);
            s[192 + 8 * r + c] = u16((220 + r + c / 2) * 64);
        }
    return s;
}

// The 32 bytes of MCU row r of RowCoded() in component order 1.
std::vector<u8> ExpectedLine(int r) {
    std::vector<u8> line;
    for (int k = 0; k < 8; ++k) {
        const int block = k < 4 ? 10 : 18, c = (2 * k) % 8;
        line.push_back(u8(block + 20 * r + c));
        line.push_back(u8(200 + r));
        line.push_back(u8(block + 20 * r + c + 1));
        line.push_back(u8(220 + r + k / 2));
    }
    return line;
}

// Layout 3 chroma blocks rising along each row: Cr (at 256) 40 + 10 c + r,
// Cb (at 384) 120 + 10 c + 2 r.
std::vector<u16> ChromaRamps() {
    std::vector<u16> s(512, 0);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            s[256 + 8 * r + c] = u16((40 + 10 * c + r) * 64);
            s[384 + 8 * r + c] = u16((120 + 10 * c + 2 * r) * 64);
        }
    return s;
}

std::vector<u8> Slice(const std::vector<u8>& v, std::size_t at, std::size_t n) {
    return std::vector<u8>(v.begin() + at, v.begin() + at + n);
}

}  // namespace

TEST(Yuv8OutputFormatter, EntryChecksAndInit) {
    for (Twin twin : kTwins) {
        std::unique_ptr<CDCTOutputFormatter> f;
        if (twin == Twin::Base) f = std::make_unique<CBaseDCTOutputFormatter_YUV_UCHAR>();
        else f = std::make_unique<COptDCTOutputFormatter_YUV_UCHAR>();
        std::vector<u16> s(512, 0);
        u8 pic[64] = {};
        DCTOutputCall_t call;
        EXPECT_EQ(f->FormatBlocks(s.data(), pic, 0, 1, &call), -1);
        EXPECT_EQ(f->ReservedOperation(), 0);
        auto info = DecodeInfo(720, 288);
        info.colorConvertEnable = 1;
        info.colorConvertMode = 8;
        EXPECT_EQ(f->Init(info), 0);
        EXPECT_EQ(f->ready, 1u);
        EXPECT_NE(f->lineY, nullptr);
        EXPECT_EQ(f->FormatBlocks(nullptr, pic, 0, 1, &call), -2);
        EXPECT_EQ(f->FormatBlocks(s.data(), nullptr, 0, 1, &call), -2);
        for (u8 b : pic) ASSERT_EQ(b, 0);
        // The conversion member of the class gets the same parameters.
        if (twin == Twin::Base) {
            auto* b = static_cast<CBaseDCTOutputFormatter_YUV_UCHAR*>(f.get());
            EXPECT_EQ(b->baseConversion.width, 720);
            EXPECT_EQ(b->baseConversion.colorConvertMode, 8u);
        } else {
            auto* o = static_cast<COptDCTOutputFormatter_YUV_UCHAR*>(f.get());
            EXPECT_EQ(o->optConversion.width, 720);
            EXPECT_EQ(o->optConversion.colorConvertMode, 8u);
            EXPECT_EQ(o->baseConversion.width, 0);  // keeps its constructed values
        }
    }
}

namespace {
void* NoMemory(void*, std::size_t) { return nullptr; }
struct NoLineBuffers {
    NoLineBuffers() { CDCTOutputFormatter::SetLineBufferReallocForTest(&NoMemory); }
    ~NoLineBuffers() { CDCTOutputFormatter::SetLineBufferReallocForTest(nullptr); }
};
}  // namespace

TEST(Yuv8OutputFormatter, InitWithoutLineBuffersReportsAndStaysNotReady) {
    for (Twin twin : kTwins) {
        std::unique_ptr<CDCTOutputFormatter> f;
        if (twin == Twin::Base) f = std::make_unique<CBaseDCTOutputFormatter_YUV_UCHAR>();
        else f = std::make_unique<COptDCTOutputFormatter_YUV_UCHAR>();
        {
            NoLineBuffers hook;
            EXPECT_EQ(f->Init(DecodeInfo(720, 288)), -4);
        }
        EXPECT_EQ(f->ready, 0u);
        EXPECT_EQ(f->lineY, nullptr);
        std::vector<u16> s(512, 0);
        u8 pic[64] = {};
        DCTOutputCall_t call;
        EXPECT_EQ(f->FormatBlocks(s.data(), pic, 0, 1, &call), -1);
        // Once memory is there again the formatter becomes ready.
        EXPECT_EQ(f->Init(DecodeInfo(720, 288)), 0);
        EXPECT_EQ(f->ready, 1u);
    }
}

TEST(Yuv8OutputFormatter, OutputBytesRoundHalvesUpWithinEachTwinsRange) {
    // sample -> scalar byte, SSE2 byte
    const int cases[][3] = {{16 * 64, 16, 16}, {240 * 64, 240, 240}, {0, 0, 1}, {255 * 64, 255, 254},
                            {31, 0, 1},       {32, 1, 1},          {95, 1, 1}, {96, 2, 2},
                            // past the byte range: the SSE2 twin rounds in 16 signed bits
                            {300 * 64, 255, 254}, {0x7FDF, 255, 254}, {0x7FE0, 255, 1},
                            {0x8000, 255, 1},     {0xFFFF, 255, 1}};
    for (Twin twin : kTwins)
        for (const auto& c : cases) {
            auto f = Make(twin, DecodeInfo(16, 8), 32);
            const std::vector<u8> pic = RunOutput(*f, std::vector<u16>(256, u16(c[0])), 32 * 8);
            for (u8 b : pic) ASSERT_EQ(b, twin == Twin::Base ? c[1] : c[2]) << c[0];
        }
}

TEST(Yuv8OutputFormatter, TwinsAgreeWithinTheirByteRanges) {
    Random rnd(12);
    for (u32 order : {1u, 2u})
        for (u32 res : {1u, 2u, 4u})
            for (u32 single : {0u, 1u}) {
                std::vector<u16> s(512 * 3);
                for (auto& v : s) v = u16(rnd.Int(0, 16320));
                auto info = DecodeInfo(48, 32);
                info.componentOrder = order;
                info.resolution = res;
                info.singleField = single;
                info.fieldOrder = res == 1 ? 1 : 16;
                auto base = Make(Twin::Base, info, 96);
                auto opt = Make(Twin::Opt, info, 96);
                const auto a = RunOutput(*base, s, 96 * 16, 3);
                const auto b = RunOutput(*opt, s, 96 * 16, 3);
                for (std::size_t i = 0; i < a.size(); ++i) {
                    const int want = a[i] == kUntouched ? kUntouched : (a[i] < 1 ? 1 : (a[i] > 254 ? 254 : a[i]));
                    ASSERT_EQ(b[i], want) << "res " << res << " single " << single << " byte " << i;
                }
            }
}

TEST(Yuv8OutputFormatter, ComponentOrders) {
    for (Twin twin : kTwins)
        for (u32 order : {1u, 2u, 4u}) {
            auto info = DecodeInfo(16, 8);
            info.componentOrder = order;
            auto f = Make(twin, info, 32);
            const auto pic = RunOutput(*f, RowCoded(), 32 * 8);
            for (int r = 0; r < 8; ++r) {
                std::vector<u8> want = ExpectedLine(r);
                if (order == 2)
                    for (std::size_t k = 0; k < want.size(); k += 4) {
                        std::swap(want[k], want[k + 1]);      // Cb Y0
                        std::swap(want[k + 2], want[k + 3]);  // Cr Y1
                    }
                EXPECT_EQ(Slice(pic, 32 * r, 32), want) << "order " << order << " row " << r;
            }
        }
}

TEST(Yuv8OutputFormatter, FullSizePlacementByFieldLayout) {
    struct Case {
        u32 fieldOrder, singleField;
        int line[8];  // line of each MCU row; -1 not written; 100 + n: line n of the second field
    };
    const Case cases[] = {
        {1, 1, {0, 1, 2, 3, 4, 5, 6, 7}},             {64, 1, {0, 1, 2, 3, 4, 5, 6, 7}},
        {1, 0, {0, 2, 4, 6, 8, 10, 12, 14}},          {2, 0, {0, 2, 4, 6, 8, 10, 12, 14}},
        {4, 0, {0, 1, 2, 3, 4, 5, 6, 7}},             {128, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
        {4, 1, {0, 100, 1, 101, 2, 102, 3, 103}},     {128, 1, {0, 100, 1, 101, 2, 102, 3, 103}},
        {8, 0, {0, 1, 2, 3, 4, 5, 6, 7}},             {8, 1, {100, 0, 101, 1, 102, 2, 103, 3}},
        {256, 1, {100, 0, 101, 1, 102, 2, 103, 3}},   {16, 1, {0, -1, 1, -1, 2, -1, 3, -1}},
        {512, 1, {0, -1, 1, -1, 2, -1, 3, -1}},       {32, 1, {-1, 0, -1, 1, -1, 2, -1, 3}},
        {1024, 1, {-1, 0, -1, 1, -1, 2, -1, 3}},      {16, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
        {32, 0, {0, 1, 2, 3, 4, 5, 6, 7}},            {1024, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    // lines 32, stride 128, field offset 640: the second field starts at line 21.
    const u32 stride = 128;
    for (Twin twin : kTwins)
        for (const Case& c : cases) {
            auto info = DecodeInfo(64, 32);
            info.fieldOrder = c.fieldOrder;
            info.singleField = c.singleField;
            auto f = Make(twin, info, stride);
            f->SetFieldOffset(640);
            const auto pic = RunOutput(*f, RowCoded(), stride * 40);
            std::vector<bool> written(40, false);
            for (int r = 0; r < 8; ++r) {
                if (c.line[r] < 0) continue;
                const int line = c.line[r] >= 100 ? 21 + (c.line[r] - 100) : c.line[r];
                written[line] = true;
                EXPECT_EQ(Slice(pic, stride * line, 32), ExpectedLine(r))
                    << "fieldOrder " << c.fieldOrder << " single " << c.singleField << " row " << r;
            }
            for (int line = 0; line < 40; ++line) {
                const std::size_t from = written[line] ? 32 : 0;
                for (std::size_t i = from; i < stride; ++i)
                    ASSERT_EQ(pic[stride * line + i], kUntouched) << "line " << line << " fo " << c.fieldOrder;
            }
        }
}

TEST(Yuv8OutputFormatter, ReducedSizesOnConsecutiveLinesWhateverTheFieldOrder) {
    // Half size: words 4j.. (and 16 + 4j for two fields); quarter: 2j (and 8 + 2j).
    std::vector<u16> s(512, 0);
    for (int w = 0; w < 32; ++w) {
        s[w] = u16((10 + w) * 64);        // Y0 block
        s[64 + w] = u16((50 + w) * 64);   // Y1
        s[128 + w] = u16((100 + w) * 64);  // Cb
        s[192 + w] = u16((150 + w) * 64);  // Cr
    }
    for (Twin twin : kTwins)
        for (u32 res : {2u, 4u})
            for (u32 single : {0u, 1u})
                for (u32 fieldOrder : {16u, 32u, 1u, 4u}) {
                    auto info = DecodeInfo(64, 32);
                    info.resolution = res;
                    info.singleField = single;
                    info.fieldOrder = fieldOrder;
                    auto f = Make(twin, info, 64);
                    const auto pic = RunOutput(*f, s, 64 * 12);
                    const int perLine = res == 2 ? 4 : 2;  // samples per block per line
                    const int lines = (res == 2 ? 4 : 2) * (single ? 1 : 2);
                    for (int line = 0; line < 12; ++line) {
                        const std::size_t bytes = line < lines ? 4 * perLine : 0;
                        for (std::size_t i = bytes; i < 64; ++i) ASSERT_EQ(pic[64 * line + i], kUntouched);
                        if (line >= lines) continue;
                        const int set = single ? 0 : line % 2, j = single ? line : line / 2;
                        const int word = set * (res == 2 ? 16 : 8) + perLine * j;
                        for (int p = 0; p < perLine; ++p) {  // pairs: luma from Y0 then Y1
                            const int pairsPerBlock = perLine / 2;
                            const int luma = p < pairsPerBlock ? 10 : 50;
                            const int lw = word + 2 * (p % pairsPerBlock);
                            const u8* px = pic.data() + 64 * line + 4 * p;
                            EXPECT_EQ(px[0], luma + lw) << res << single << fieldOrder << " line " << line;
                            EXPECT_EQ(px[2], luma + lw + 1);
                            EXPECT_EQ(px[1], 100 + word + p);
                            EXPECT_EQ(px[3], 150 + word + p);
                        }
                    }
                }
}

TEST(Yuv8OutputFormatter, PartialMcuRows) {
    // A 16-line layout (4): blocks at 0, 64, ... 448; rows 8..15 below.
    std::vector<u16> s(512);
    for (int i = 0; i < 512; ++i) s[i] = u16((20 + i % 200) * 64);
    for (Twin twin : kTwins)
        for (const int pad : {3, 12, 0, 16, 40}) {
            auto info = DecodeInfo(16, 32);
            info.mcuLayout = 4;
            info.padRows = u16(pad);
            auto f = Make(twin, info, 32);
            DCTOutputCall_t call;
            call.lastMcuRow = 1;
            const auto pic = RunOutput(*f, s, 32 * 20, 1, call);
            int lines = 0;
            for (int line = 0; line < 20; ++line) lines += pic[32 * line] != kUntouched;
            EXPECT_EQ(lines, pad >= 16 ? 0 : 16 - pad) << pad;
        }
    // An 8-line layout has no lower rows to write, partial or not.
    for (Twin twin : kTwins) {
        auto info = DecodeInfo(16, 32);
        info.padRows = 3;
        auto f = Make(twin, info, 32);
        DCTOutputCall_t call;
        call.lastMcuRow = 1;
        const auto pic = RunOutput(*f, s, 32 * 20, 1, call);
        int lines = 0;
        for (int line = 0; line < 20; ++line) lines += pic[32 * line] != kUntouched;
        EXPECT_EQ(lines, 8);
    }
    // Full size, geometryFlag and halvesSideBySide: the rows are split in two
    // halves side by side; no row is written above the strip.
    for (Twin twin : kTwins) {
        auto info = DecodeInfo(32, 32);
        info.mcuLayout = 4;
        info.padRows = 3;
        auto f = Make(twin, info, 64);
        DCTOutputCall_t call;
        call.lastMcuRow = 1;
        call.geometryFlag = 1;
        call.halvesSideBySide = 1;
        const auto pic = RunOutput(*f, s, 64 * 20, 1, call);  // the guards catch writes above
        int written = 0;
        for (u8 b : pic) written += b != kUntouched;
        EXPECT_EQ(written, 13 * 32);
    }
}

TEST(Yuv8OutputFormatter, SeveralMcusAndUnalignedDestinations) {
    Random rnd(21);
    std::vector<u16> s(1024);
    for (auto& v : s) v = u16(rnd.Int(0, 16320));
    for (Twin twin : kTwins) {
        auto f = Make(twin, DecodeInfo(32, 8), 96);
        const auto two = RunOutput(*f, s, 96 * 8, 2);
        const auto second = RunOutput(*f, std::vector<u16>(s.begin() + 512, s.end()), 96 * 8, 1);
        for (int line = 0; line < 8; ++line) EXPECT_EQ(Slice(two, 96 * line + 32, 32), Slice(second, 96 * line, 32));
        const auto shifted = RunOutput(*f, s, 96 * 8 + 8, 2, DCTOutputCall_t{}, 3);  // odd address
        for (int line = 0; line < 8; ++line) EXPECT_EQ(Slice(shifted, 96 * line + 3, 64), Slice(two, 96 * line, 64));
    }
}

TEST(Yuv8OutputFormatter, Rec709PicturesAreConvertedBySse2TwinOnly) {
    Random rnd(9);
    std::vector<u16> s(512, 0);
    for (int i = 0; i < 256; ++i) s[i] = u16(rnd.Int(40, 200) * 64);
    for (Twin twin : kTwins) {
        auto info = DecodeInfo(16, 8);
        info.colorConvertEnable = 1;
        info.colorConvertMode = 8;
        auto f = Make(twin, info, 32);
        std::vector<u16> copy = s;
        DCTOutputCall_t call;
        Guarded<u8> pic(32 * 8);
        ASSERT_EQ(f->FormatBlocks(copy.data(), pic.data(), 0, 1, &call), 0);
        if (twin == Twin::Base) EXPECT_EQ(copy, s);
        else EXPECT_NE(copy, s);
        EXPECT_TRUE(pic.GuardsIntact());
    }
}

TEST(Yuv8OutputFormatter, ChromaPreStepWidensChromaBlocks) {
    // Layout 3: Cr at 256 (its right half / lower rows at 320), Cb at 384 (448).
    const std::vector<u16> s = ChromaRamps();
    for (Twin twin : kTwins) {
        // Code 32: t0, avg(t0, t1), t1, ..., t7, t7 (averages round down).
        auto info = DecodeInfo(16, 16);
        info.chromaSubSampling = 32;
        info.mcuLayout = 3;
        auto f = Make(twin, info, 32);
        std::vector<u16> copy = s;
        DCTOutputCall_t call;
        Guarded<u8> pic(32 * 16);
        ASSERT_EQ(f->FormatBlocks(copy.data(), pic.data(), 0, 1, &call), 0);
        for (int r = 0; r < 8; ++r)
            for (int i = 0; i < 16; ++i) {
                const int t = i / 2, u = i % 2 == 1 && t < 7 ? t + 1 : t;
                const int want = (40 + 10 * t + r + 40 + 10 * u + r) / 2;
                const u16 got = copy[(i < 8 ? 256 : 320) + 8 * r + i % 8];
                ASSERT_EQ(got, want * 64) << "row " << r << " i " << i;
            }
        // Code 8: rows t0, t1, avg(t0, t2), avg(t1, t3), t2, ... t6, t7, t6, t7.
        info.chromaSubSampling = 8;
        f = Make(twin, info, 32);
        copy = s;
        ASSERT_EQ(f->FormatBlocks(copy.data(), pic.data(), 0, 1, &call), 0);
        const int from[16][2] = {{0, 0}, {1, 1}, {0, 2}, {1, 3}, {2, 2}, {3, 3}, {2, 4}, {3, 5},
                                 {4, 4}, {5, 5}, {4, 6}, {5, 7}, {6, 6}, {7, 7}, {6, 6}, {7, 7}};
        for (int row = 0; row < 16; ++row)
            for (int c = 0; c < 8; ++c) {
                const int a = 120 + 10 * c + 2 * from[row][0], b = 120 + 10 * c + 2 * from[row][1];
                ASSERT_EQ(copy[384 + 8 * row + c], (a + b) / 2 * 64) << row;
            }
        EXPECT_TRUE(pic.GuardsIntact());
    }
}

namespace {

// A 16-line MCU (layout 4: Y0, Y1, Y2, Y3, Cb upper, Cb lower, Cr upper, Cr
// lower at 0, 64, ..., 448) whose MCU row R (0..15) writes the luma bytes
// 20 + 10 R (left 8 pixels) and 25 + 10 R (right 8), Cb 30 + R and Cr 60 + 3 R.
std::vector<u16> SixteenLineMcu() {
    std::vector<u16> s(512, 0);
    for (int R = 0; R < 16; ++R) {
        const int lower = R / 8, r = R % 8;
        for (int c = 0; c < 8; ++c) {
            s[128 * lower + 8 * r + c] = u16((20 + 10 * R) * 64);
            s[128 * lower + 64 + 8 * r + c] = u16((25 + 10 * R) * 64);
            s[256 + 64 * lower + 8 * r + c] = u16((30 + R) * 64);
            s[384 + 64 * lower + 8 * r + c] = u16((60 + 3 * R) * 64);
        }
    }
    return s;
}

// The 32 bytes of MCU row R of SixteenLineMcu() (component order 1).
std::vector<u8> SixteenLineRow(int R) {
    std::vector<u8> line;
    for (int k = 0; k < 8; ++k) {
        const u8 y = u8((k < 4 ? 20 : 25) + 10 * R);
        line.insert(line.end(), {y, u8(30 + R), y, u8(60 + 3 * R)});
    }
    return line;
}

// A stride whose second field would lie 4 GiB into the picture (16 MiB rows,
// 512 lines per field) is refused before any pixel is written.
TEST(Yuv8OutputFormatter, HugeStrideIsRefusedWithoutWriting) {
    for (Twin twin : kTwins) {
        auto info = DecodeInfo(16, 1024);
        info.fieldOrder = 4;
        auto f = Make(twin, info, 16u << 20);
        Guarded<u8> pic(64, kUntouched);
        std::vector<u16> s(512, 128 * 64);
        DCTOutputCall_t call{};
        EXPECT_EQ(f->FormatBlocks(s.data(), pic.data(), 0, 1, &call), -3);
        EXPECT_EQ(f->secondFieldOffset, 0u);
        EXPECT_TRUE(pic.GuardsIntact());
        for (std::size_t i = 0; i < 64; ++i) ASSERT_EQ(pic.data()[i], kUntouched) << i;
    }
}

}  // namespace

TEST(Yuv8OutputFormatter, FieldSelectAndLowerHalfRightPlacements) {
    struct Case {
        u32 fieldOrder, singleField, geometryFlag;
        u8 halvesSideBySide;
        // Byte offset of MCU row R (0..15) from the strip's start: line and
        // column, the line 100 + n being line n of the second field.
        int line[16];
        int column[16];
    };
    const int left[16] = {};
    const int rightLower[16] = {0, 0, 0, 0, 0, 0, 0, 0, 32, 32, 32, 32, 32, 32, 32, 32};
    const Case cases[] = {
        // fieldSelect: frames put the upper rows on even, the lower rows on odd lines.
        {1, 1, 1, 0, {0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15}, {}},
        {64, 0, 1, 0, {0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15}, {}},
        // Fields stored one after the other: one half in each field.
        {4, 1, 1, 0, {0, 1, 2, 3, 4, 5, 6, 7, 100, 101, 102, 103, 104, 105, 106, 107}, {}},
        {8, 0, 1, 0, {100, 101, 102, 103, 104, 105, 106, 107, 0, 1, 2, 3, 4, 5, 6, 7}, {}},
        // lowerHalfRight: the lower rows beside the upper ones, on the same lines.
        {1, 1, 0, 1, {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7}, {}},
        // Without either: the lower rows below the upper ones.
        {1, 1, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {}},
    };
    const u32 stride = 128;
    for (Twin twin : kTwins)
        for (const Case& c : cases) {
            auto info = DecodeInfo(64, 32);  // second field: (32 / 2) x 128 + 640 = line 21
            info.mcuLayout = 4;
            info.fieldOrder = c.fieldOrder;
            info.singleField = c.singleField;
            auto f = Make(twin, info, stride);
            f->SetFieldOffset(640);
            DCTOutputCall_t call;
            call.geometryFlag = c.geometryFlag;
            call.halvesSideBySide = c.halvesSideBySide;
            const auto pic = RunOutput(*f, SixteenLineMcu(), stride * 40, 1, call);
            const int* column = c.halvesSideBySide ? rightLower : left;
            std::vector<bool> written(stride * 40, false);
            for (int R = 0; R < 16; ++R) {
                const int line = c.line[R] >= 100 ? 21 + c.line[R] - 100 : c.line[R];
                const std::size_t at = std::size_t(stride) * line + column[R];
                EXPECT_EQ(Slice(pic, at, 32), SixteenLineRow(R))
                    << (twin == Twin::Base ? "scalar" : "SSE2") << " fieldOrder " << c.fieldOrder << " flag "
                    << c.geometryFlag << " right " << int(c.halvesSideBySide) << " row " << R;
                for (std::size_t i = 0; i < 32; ++i) written[at + i] = true;
            }
            for (std::size_t i = 0; i < pic.size(); ++i)
                if (!written[i]) {
                    ASSERT_EQ(pic[i], kUntouched) << "byte " << i << " fieldOrder " << c.fieldOrder;
                }
        }
}

TEST(Yuv8OutputFormatter, ChromaPreStepWidensEachHalfRowOnItsOwn) {
    // Code 32 with separateHalves: t0..t3 give t0, avg(t0, t1), t1, avg(t1, t2),
    // t2, avg(t2, t3), t3, t3 in the block, t4..t7 the same in the next block.
    const std::vector<u16> s = ChromaRamps();
    for (Twin twin : kTwins) {
        auto info = DecodeInfo(16, 16);
        info.chromaSubSampling = 32;
        info.mcuLayout = 3;
        auto f = Make(twin, info, 32);
        std::vector<u16> copy = s;
        DCTOutputCall_t call;
        call.widenChroma = 1;
        Guarded<u8> pic(32 * 16);
        ASSERT_EQ(f->FormatBlocks(copy.data(), pic.data(), 0, 1, &call), 0);
        EXPECT_TRUE(pic.GuardsIntact());
        for (int base : {256, 384})
            for (int r = 0; r < 8; ++r)
                for (int i = 0; i < 16; ++i) {
                    const int half = i / 8, t = 4 * half + (i % 8) / 2;
                    const int u = i % 2 == 1 && (i % 8) < 7 ? t + 1 : t;
                    const auto value = [&](int col) { return base == 256 ? 40 + 10 * col + r : 120 + 10 * col + 2 * r; };
                    const u16 got = copy[base + (half == 0 ? 0 : 64) + 8 * r + i % 8];
                    ASSERT_EQ(got, (value(t) + value(u)) / 2 * 64) << "block " << base << " row " << r << " i " << i;
                }
    }
}

// One formatter through calls whose geometry changes and comes back (last
// MCU row of a padded picture, the call's geometry flag, halves side by
// side) writes each picture as a formatter that makes only that call; the
// samples span every 16-bit value, those past the byte range included.
TEST(Yuv8OutputFormatter, AFormatterReusedAcrossGeometriesWritesWhatAFreshOneWrites) {
    Random rnd(5);
    std::vector<u16> s(1024);
    for (auto& v : s) v = u16(rnd.Int(0, 65535));
    struct Step {
        u8 lastMcuRow, geometryFlag, halvesSideBySide;
    };
    const Step steps[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 1},
                          {0, 1, 1}, {0, 0, 0}, {1, 1, 1}, {1, 0, 0}};
    for (Twin twin : kTwins) {
        auto info = DecodeInfo(64, 32);
        info.mcuLayout = 4;
        info.padRows = 3;
        auto reused = Make(twin, info, 128);
        for (std::size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
            DCTOutputCall_t call;
            call.lastMcuRow = steps[i].lastMcuRow;
            call.geometryFlag = steps[i].geometryFlag;
            call.halvesSideBySide = steps[i].halvesSideBySide;
            auto fresh = Make(twin, info, 128);
            EXPECT_EQ(RunOutput(*reused, s, 128 * 20, 2, call), RunOutput(*fresh, s, 128 * 20, 2, call)) << i;
        }
    }
}
