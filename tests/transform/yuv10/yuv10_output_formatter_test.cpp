// Decoded sample blocks into V210 pictures, both twins.
#include "transform/yuv10/yuv10_output_formatter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "transform/color_conversion.h"
#include "transform/dct/dct_test_util.h"
#include "transform/yuv10/yuv10_test_util.h"
#include "transform/yuv8/yuv8_output_formatter.h"

namespace {

using dcttest::Random;
using yuv10test::EngineInfo;

// Fill value that marks bytes no formatter wrote. A finished V210 word has bits 30 and 31 clear,
// so its top byte cannot be 0xEE and a word left out shows up in the comparisons.
constexpr u8 kUntouched = 0xEE;

// Every instantiation has the same signature, so formatters of different classes fit in one table
// of MakeFn pointers.
template <class T>
std::unique_ptr<CDCTOutputFormatter> Make(const FormatterInfo_t& info) {
    auto f = std::make_unique<T>();
    // EXPECT and not ASSERT: the ASSERT macros return without a value, which does not compile in a
    // function that returns the formatter.
    EXPECT_EQ(f->Init(info), 0);
    return f;
}
using MakeFn = std::unique_ptr<CDCTOutputFormatter> (*)(const FormatterInfo_t&);
// One row per implementation. Calling make gives a newly initialised formatter each time, so no
// state carries over from one test case to the next; name only labels failures.
struct Twin {
    const char* name;
    MakeFn make;
};
const Twin kTwins[] = {{"scalar", Make<CBaseDCTOutputFormatterYUV_V210>},
                       {"sse2", Make<COptDCTOutputFormatterYUV_V210>}};

// One MCU of layout 8: Y0, Y1, Cb, Cr at 0, 64, 128, 192 (512-sample slot).
std::vector<u16> RandomMcus(Random& rnd, u32 count) {
    std::vector<u16> s(512 * count, 0);
    // Samples are 8-bit levels times 64, so the code (sample >> 4) is four times the level: 255 *
    // 64 = 16320 gives 1020. Only the first 256 entries of a slot carry samples; the other 256
    // stay zero.
    for (u32 m = 0; m < count; ++m)
        for (u32 i = 0; i < 256; ++i) s[512 * m + i] = u16(rnd.Int(0, 255) * 64);
    return s;
}

// Expected codes of pixel x of block row r of an MCU.
u32 LumaCode(const u16* mcu, u32 r, u32 x) { return (mcu[(x < 8 ? 0 : 64) + 8 * r + x % 8] >> 4) & 0x3FF; }
// Two neighbouring pixels share a chroma sample, hence x / 2: pixels 4 and 5 of row r both read
// entry 128 + 8 * r + 2.
u32 CbCode(const u16* mcu, u32 r, u32 x) { return (mcu[128 + 8 * r + x / 2] >> 4) & 0x3FF; }
u32 CrCode(const u16* mcu, u32 r, u32 x) { return (mcu[192 + 8 * r + x / 2] >> 4) & 0x3FF; }

TEST(Yuv10V210Output, WorkedSampleValues) {
    for (const Twin& t : kTwins) {
        auto f = t.make(EngineInfo(48, 8));
        std::vector<u16> s(512, 0);
        // 128 * 64 = 8192, and 8192 >> 4 is the code 512. The three values cover the middle and
        // both ends of the 8-bit range.
        s[0] = 128 * 64;
        s[1] = 255 * 64;
        s[2] = 0;
        // 48 pixels are eight groups of 6 pixels in 16 bytes, so a line fills exactly 128 bytes
        // with no padding.
        std::vector<u8> pic(128 * 8, kUntouched);
        DCTOutputCall_t call;
        ASSERT_EQ(f->FormatBlocks(s.data(), pic.data(), 0, 1, &call), 0);
        EXPECT_EQ(yuv10test::LumaAt(pic.data(), 0), 512u) << t.name;
        EXPECT_EQ(yuv10test::LumaAt(pic.data(), 1), 1020u) << t.name;
        EXPECT_EQ(yuv10test::LumaAt(pic.data(), 2), 0u) << t.name;
        EXPECT_EQ(f->componentsPerPixel, 1);
    }
}

// MCU 0 writes words 0 to 9 whole and word 10 in bits 0-19 only (the rest 0);
// MCUs 1 and 2 at bytes 40 and 84 with phases 20 and 10 complete the line's
// 48 pixels; nothing after byte 128 of any line is touched.
TEST(Yuv10V210Output, ThreeMcusMakeTheLayoutsWords) {
    Random rnd(1);
    for (const Twin& t : kTwins) {
        // The picture is twice as wide as the three MCUs, which leaves bytes 128 to 255 of each
        // line to show any write past the third MCU.
        auto f = t.make(EngineInfo(96, 8));
        const u32 pitch = 256;
        const std::vector<u16> s = RandomMcus(rnd, 3);
        std::vector<u8> pic(pitch * 8, kUntouched);
        for (u32 k = 0; k < 3; ++k) {
            // The formatter gets a copy, so s still holds the original samples when the expected
            // codes are worked out from it below.
            std::vector<u16> mcu(s.begin() + 512 * k, s.begin() + 512 * (k + 1));
            DCTOutputCall_t call;
            // An MCU row has 32 components, three to a word: 10 words and 2 components. MCU 1
            // therefore starts at byte 40, bit 20, and MCU 2, after 64 components or 21 words and
            // 1, at byte 84, bit 10.
            call.v210Phase = ((2 * k) % 3) * 10;
            const u32 offset = k == 0 ? 0 : (k == 1 ? 40 : 84);
            ASSERT_EQ(f->FormatBlocks(mcu.data(), pic.data() + offset, 0, 1, &call), 0);
            // This has to be looked at before the next pass of the loop, because MCU 1 then fills
            // the upper field of word 10 and the bytes from 44 on.
            if (k == 0) {
                u32 w10;
                std::memcpy(&w10, pic.data() + 40, 4);
                EXPECT_EQ(w10 >> 20, 0u) << t.name;
                EXPECT_EQ(pic[44], kUntouched) << t.name;
            }
        }
        for (u32 r = 0; r < 8; ++r) {
            // The expected line is put together from all three MCUs and packed by the test helper.
            // Each chroma entry is assigned twice, by both pixels of its pair, with the same
            // value.
            std::vector<u16> y(48), cb(24), cr(24);
            for (u32 x = 0; x < 48; ++x) {
                const u16* mcu = s.data() + 512 * (x / 16);
                y[x] = u16(LumaCode(mcu, r, x % 16));
                cb[x / 2] = u16(CbCode(mcu, r, x % 16));
                cr[x / 2] = u16(CrCode(mcu, r, x % 16));
            }
            const std::vector<u8> want = yuv10test::PackLine(y, cb, cr, 48);
            ASSERT_EQ(std::memcmp(pic.data() + pitch * r, want.data(), 128), 0) << t.name << " line " << r;
            for (u32 i = 128; i < pitch; ++i) ASSERT_EQ(pic[pitch * r + i], kUntouched) << t.name;
        }
        // The same three MCUs in one call give the same words.
        std::vector<u8> once(pitch * 8, kUntouched);
        // Here the record keeps its initial phase and the formatter itself has to step address and
        // phase from MCU to MCU. Comparing the whole buffers also covers the bytes that must stay
        // untouched.
        std::vector<u16> copy = s;
        DCTOutputCall_t call;
        ASSERT_EQ(f->FormatBlocks(copy.data(), once.data(), 0, 3, &call), 0);
        EXPECT_EQ(once, pic) << t.name;
    }
}

// Width 1280: the last MCU starts at phase 20; the last word holds the luma
// of pixel 1279 alone, whatever the host had there, and the bytes after it up
// to the 3456-byte pitch stay as they were. A larger host pitch is used as it is.
TEST(Yuv10V210Output, LineEndAndPitches) {
    Random rnd(2);
    for (const Twin& t : kTwins)
        for (u32 rowBytes : {0u, 4096u}) {
            FormatterInfo_t info = EngineInfo(1280, 8);
            auto f = t.make(info);
            // Zero means no host pitch: the formatter then works out its own, (1280 + 47) / 48 =
            // 27 blocks of 128 bytes, which is 3456.
            f->SetLineStrides(rowBytes);
            const u32 pitch = rowBytes ? rowBytes : 3456;
            // All ones instead of kUntouched, so that a single bit cleared or kept within a shared
            // word can be told apart.
            std::vector<u8> pic(pitch * 8, 0xFF);
            std::vector<u16> s = RandomMcus(rnd, 1);
            // 79 / 3 = 26, so the offset is 26 * 128 + 40 = 3368, the byte of word 842. Pixel 1264
            // is component 2528 = 842 * 3 + 2, the third field of that word, hence phase 20.
            const u32 k = 79, offset = 128 * (k / 3) + 40;  // k mod 3 = 1
            DCTOutputCall_t call;
            call.v210Phase = 20;
            ASSERT_EQ(f->FormatBlocks(s.data(), pic.data() + offset, 0, 1, &call), 0);
            // The stored pitch stays what the host set, even when that is 0; the derived 3456 is
            // not written back to it.
            EXPECT_EQ(f->rowBytes2, rowBytes) << t.name;
            EXPECT_EQ(f->width, 1280) << t.name;
            for (u32 r = 0; r < 8; ++r) {
                const u8* line = pic.data() + std::size_t(pitch) * r;
                // Pixel 1279 is the luma in bits 0-9 of word 852 + 1 (byte 3412).
                u32 last;
                std::memcpy(&last, line + 3412, 4);
                // The whole word is compared, so bits 10 to 31 must have been cleared from the
                // ones put there before the call.
                EXPECT_EQ(last, LumaCode(s.data(), r, 15)) << t.name << " line " << r;
                for (u32 i = 3416; i < pitch; ++i) ASSERT_EQ(line[i], 0xFF) << t.name << " byte " << i;
                EXPECT_EQ(yuv10test::LumaAt(line, 1264), LumaCode(s.data(), r, 0));
                EXPECT_EQ(yuv10test::CbAt(line, 1278), CbCode(s.data(), r, 14));
                // The previous MCU's fields in the shared start word are kept.
                u32 start;
                std::memcpy(&start, line + offset, 4);
                // Bits 0 to 19 belong to MCU 78, which was not written here, so they must still be
                // ones. Bits 20 to 29 take this MCU's first Cb, and the two top bits are cleared.
                EXPECT_EQ(start & 0xFFFFF, 0xFFFFFu);
                EXPECT_EQ(start >> 30, 0u);
            }
        }
}

// One picture buffer serves all the refused calls of a twin, so the single scan at the end of the
// loop body covers each of them.
TEST(Yuv10V210Output, RefusalsWriteNothing) {
    for (const Twin& t : kTwins) {
        std::vector<u16> s(512, 100 * 64);
        std::vector<u8> pic(4096, kUntouched);
        DCTOutputCall_t call;
        // A host pitch shorter than the V210 line of 720 pixels (1920 bytes).
        auto f = t.make(EngineInfo(720, 8));
        // 720 pixels take 15 blocks of 128 bytes, 1920 in all. 1440 is two bytes per pixel, enough
        // for an 8-bit 4:2:2 line but not for this layout.
        f->SetLineStrides(1440);
        EXPECT_EQ(f->FormatBlocks(s.data(), pic.data(), 0, 1, &call), -5) << t.name;
        // The refusal leaves the host's pitch as it was set and does not correct it.
        EXPECT_EQ(f->rowBytes2, 1440u);
        // Half and quarter size are not served.
        FormatterInfo_t half = EngineInfo(720, 8);
        // Init still succeeds with a reduced resolution, as Make checks; it is FormatBlocks that
        // turns the call down, with the positive code 3.
        half.resolution = 2;
        EXPECT_EQ(t.make(half)->FormatBlocks(s.data(), pic.data(), 0, 1, &call), 3) << t.name;
        half.resolution = 4;
        EXPECT_EQ(t.make(half)->FormatBlocks(s.data(), pic.data(), 0, 1, &call), 3) << t.name;
        EXPECT_EQ(t.make(EngineInfo(48, 8))->FormatBlocks(nullptr, pic.data(), 0, 1, &call), -2);
        EXPECT_EQ(t.make(EngineInfo(48, 8))->FormatBlocks(s.data(), nullptr, 0, 1, &call), -2);
        for (u8 b : pic) ASSERT_EQ(b, kUntouched) << t.name;
    }
    // Built without Make because it must not have been initialised. The result is -1 although the
    // record is null as well, and the pitch is still 0.
    CBaseDCTOutputFormatterYUV_V210 fresh;
    std::vector<u16> s(512, 0);
    std::vector<u8> pic(128, kUntouched);
    EXPECT_EQ(fresh.FormatBlocks(s.data(), pic.data(), 0, 1, nullptr), -1);
    EXPECT_EQ(fresh.rowBytes2, 0u);
}

// Stands in for the line buffer allocator and reports failure for any size.
void* FailingRealloc(void*, std::size_t) { return nullptr; }

TEST(Yuv10V210Output, InitOfTheSse2TwinPassesOnMissingLineBuffers) {
    // The hook is static and so shared by all formatters. It is set before Init and taken off
    // straight after it, ahead of the checks, so that it cannot reach formatters made later.
    CDCTOutputFormatter::SetLineBufferReallocForTest(FailingRealloc);
    COptDCTOutputFormatterYUV_V210 opt;
    const LibraryResult_t r = opt.Init(EngineInfo(720, 8));
    CDCTOutputFormatter::SetLineBufferReallocForTest(nullptr);
    EXPECT_EQ(r, -4);
    // After the failed allocation the object must not count as initialised.
    EXPECT_EQ(opt.ready, 0u);
    // The scalar twin has no line buffers.
    CDCTOutputFormatter::SetLineBufferReallocForTest(FailingRealloc);
    // The same hook is in force here, so success shows that this Init does not depend on the line
    // buffer allocation.
    CBaseDCTOutputFormatterYUV_V210 base;
    const LibraryResult_t b = base.Init(EngineInfo(720, 8));
    CDCTOutputFormatter::SetLineBufferReallocForTest(nullptr);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(base.ready, 1u);
}

// Rec. 709 host pictures: the samples converted by the colour conversion
// first, each code the converted ten-bit value.
TEST(Yuv10V210Output, Rec709WritesTheConvertedCodes) {
    Random rnd(9);
    for (const Twin& t : kTwins) {
        FormatterInfo_t info = EngineInfo(48, 8);
        info.colorConvertEnable = 1;
        info.colorConvertMode = 8;
        auto f = t.make(info);
        std::vector<u16> s = RandomMcus(rnd, 1);
        // The reference is converted separately from s, which goes to the formatter unconverted.
        // Both twins are held to the output of the one OptColorConversion.
        std::vector<u16> converted = s;
        OptColorConversion conv;
        conv.SetParameters(info);
        conv.ConvertBlocks(converted.data(), converted.data(), 1, nullptr);
        std::vector<u8> pic(128 * 8, kUntouched);
        DCTOutputCall_t call;
        ASSERT_EQ(f->FormatBlocks(s.data(), pic.data(), 0, 1, &call), 0);
        // Unconverted samples give only multiples of 4. At least one code with low bits set shows
        // that the conversion took place and that its two extra bits reach the comparison.
        bool odd = false;
        for (u32 r = 0; r < 8; ++r)
            for (u32 x = 0; x < 16; ++x) {
                ASSERT_EQ(yuv10test::LumaAt(pic.data() + 128 * r, x), LumaCode(converted.data(), r, x)) << t.name;
                odd = odd || (LumaCode(converted.data(), r, x) % 4) != 0;
                if (x % 2 == 0) {
                    ASSERT_EQ(yuv10test::CrAt(pic.data() + 128 * r, x), CrCode(converted.data(), r, x)) << t.name;
                }
            }
        EXPECT_TRUE(odd) << "converted codes need not be multiples of 4";
    }
}

// At Rec. 601 each code is four times the byte the 8-bit YCbCr formatter
// writes; both field layouts of the engine.
TEST(Yuv10V210Output, CodesAreFourTimesTheEightBitBytes) {
    Random rnd(5);
    for (const Twin& t : kTwins)
        for (u32 single : {1u, 0u}) {
            FormatterInfo_t info = EngineInfo(48, 16);
            info.singleField = single;
            auto f = t.make(info);
            std::unique_ptr<CDCTOutputFormatter> eight = std::make_unique<CBaseDCTOutputFormatter_YUV_UCHAR>();
            ASSERT_EQ(eight->Init(info), 0);
            std::vector<u16> s = RandomMcus(rnd, 1), s8 = s;
            std::vector<u8> pic(128 * 16, kUntouched), pic8(96 * 16, kUntouched);
            DCTOutputCall_t call, call8;
            ASSERT_EQ(f->FormatBlocks(s.data(), pic.data(), 0, 1, &call), 0);
            ASSERT_EQ(eight->FormatBlocks(s8.data(), pic8.data(), 0, 1, &call8), 0);
            for (u32 r = 0; r < 8; ++r)
                for (u32 x = 0; x < 16; ++x) {
                    const u32 line = single ? r : 2 * r;
                    // Four bytes hold two pixels. For x = 5 the group starts at byte 8 and the
                    // luma is at 8 + 2 = 10; the level 255 there must match the code 1020.
                    const u8* g8 = pic8.data() + 96 * line + 4 * (x / 2);  // Y0 Cb Y1 Cr
                    ASSERT_EQ(yuv10test::LumaAt(pic.data() + 128 * line, x), 4u * g8[2 * (x % 2)])
                        << t.name << " line " << line << " x " << x;
                    if (x % 2 == 0) {
                        ASSERT_EQ(yuv10test::CbAt(pic.data() + 128 * line, x), 4u * g8[1]);
                        ASSERT_EQ(yuv10test::CrAt(pic.data() + 128 * line, x), 4u * g8[3]);
                    }
                }
        }
}

}  // namespace

// --- split-plane pictures ---------------------------------------------------------

namespace {

// Carries the sse2 flag because the two split-plane twins give different codes at the ends of the
// range, so a test has to choose its expected value.
struct SplitTwin {
    const char* name;
    MakeFn make;
    bool sse2;
};
const SplitTwin kSplitTwins[] = {{"scalar", Make<CBaseOutputFormatter_YUV_10Bit_2_8>, false},
                                 {"sse2", Make<COptOutputFormatter_YUV_10Bit_2_8>, true}};

// Writes one MCU of constant samples and returns the first group's bytes
// and its 2-bit byte.
struct Group {
    u8 bytes[4];
    u8 low;
};
// Constant components make every group of the MCU alike, so returning the first one is enough. The
// guards around both planes catch writes outside them.
Group WriteConstant(const SplitTwin& t, u16 y, u16 cb, u16 cr, u32 order) {
    FormatterInfo_t info = EngineInfo(16, 8);
    info.componentOrder = order;
    auto f = t.make(info);
    std::vector<u16> s(512, 0);
    for (int i = 0; i < 128; ++i) s[i] = y;
    for (int i = 128; i < 192; ++i) s[i] = cb;
    for (int i = 192; i < 256; ++i) s[i] = cr;
    // 16 pixels have 32 components: 32 bytes of upper eight bits per line, and 8 bytes holding
    // four 2-bit remainders each.
    dcttest::Guarded<u8> high(32 * 8, kUntouched), low(8 * 8, kUntouched);
    DCTOutputCall_t call;
    call.firstPlane = high.data();
    call.secondPlane = low.data();
    EXPECT_EQ(f->FormatBlocks(s.data(), high.data(), 0, 1, &call), 0);
    EXPECT_TRUE(high.GuardsIntact() && low.GuardsIntact());
    return {{high[0], high[1], high[2], high[3]}, low[0]};
}

}  // namespace

TEST(Yuv10SplitPlaneOutput, WorkedValuesPerTwin) {
    // A code splits into code >> 2 and code & 3. 1020 gives 0xFF and 0, while 1019 gives 0xFE and
    // 3; the SSE2 twin's 4 in place of 0 gives 0x01 and 0.
    struct Case {
        u16 s;
        u8 high[2], low[2];  // scalar, SSE2
    } cases[] = {
        {8192, {0x80, 0x80}, {0, 0}},    // code 512
        {8208, {0x80, 0x80}, {1, 1}},    // code 513
        {0, {0x00, 0x01}, {0, 0}},       // 0 vs 4
        {16320, {0xFF, 0xFE}, {0, 3}},   // 1020 vs 1019
    };
    for (const SplitTwin& t : kSplitTwins)
        for (const Case& c : cases) {
            const Group g = WriteConstant(t, c.s, c.s, c.s, 1);
            // The flag serves as the index: false picks the scalar column, true the SSE2 one.
            for (int k = 0; k < 4; ++k) EXPECT_EQ(g.bytes[k], c.high[t.sse2]) << t.name << " " << c.s;
            const u8 l = c.low[t.sse2];
            // All four components are equal, so the remainder repeats in each 2-bit field: 1 gives
            // 0x55 and 3 gives 0xFF.
            EXPECT_EQ(g.low, u8(l | l << 2 | l << 4 | l << 6)) << t.name << " " << c.s;
        }
}

TEST(Yuv10SplitPlaneOutput, ComponentOrders) {
    // Low parts Cb 3, Y0 2, Cr 1, Y1 0 with order 2: the 2-bit byte 0x1B.
    for (const SplitTwin& t : kSplitTwins) {
        FormatterInfo_t info = EngineInfo(16, 8);
        info.componentOrder = 2;
        auto f = t.make(info);
        std::vector<u16> s(512, 8192);
        // Codes 512 to 515 share the upper byte 0x80, so the order can be read from the 2-bit byte
        // alone: 3 | 2 << 2 | 1 << 4 | 0 << 6 = 0x1B, the first component in the lowest bits.
        s[0] = 8192 + 32;        // Y0: code 514
        s[1] = 8192;             // Y1: 512
        s[128] = 8192 + 48;      // Cb: 515
        s[192] = 8192 + 16;      // Cr: 513
        std::vector<u8> high(256, kUntouched), low(64, kUntouched);
        DCTOutputCall_t call;
        call.firstPlane = high.data();
        call.secondPlane = low.data();
        ASSERT_EQ(f->FormatBlocks(s.data(), high.data(), 0, 1, &call), 0);
        EXPECT_EQ(low[0], 0x1B) << t.name;
        EXPECT_EQ(high[0], 0x80) << t.name;
        // Any order but 2 is written as order 1: Y0 Cb Y1 Cr.
        const Group g = WriteConstant(t, 8192 + 16, 8192 + 32, 8192 + 48, 7);
        EXPECT_EQ(g.low, u8(1 | 2 << 2 | 1 << 4 | 3 << 6)) << t.name;
    }
}

TEST(Yuv10SplitPlaneOutput, EightBitPlaneIsTheEightBitFormattersAndRecordRules) {
    Random rnd(11);
    for (const SplitTwin& t : kSplitTwins) {
        FormatterInfo_t info = EngineInfo(48, 16);
        info.singleField = 0;
        auto f = t.make(info);
        std::unique_ptr<CDCTOutputFormatter> eight = std::make_unique<CBaseDCTOutputFormatter_YUV_UCHAR>();
        ASSERT_EQ(eight->Init(info), 0);
        std::vector<u16> s = RandomMcus(rnd, 3), s8 = s;
        // Level 255 would come out as 1019, that is 0xFE with remainder 3, and match neither the
        // 8-bit byte nor the zero remainder expected below. The reference samples are limited in
        // the same way so both formatters start from equal input.
        if (t.sse2)  // the SSE2 twin writes codes 4..1019: levels 1..254
            for (u16& v : s) v = u16(v < 64 ? 64 : (v > 254 * 64 ? 254 * 64 : v)), s8 = s;
        std::vector<u8> high(96 * 16 + 1, kUntouched), low(24 * 16 + 1, kUntouched), pic8(96 * 16, kUntouched);
        DCTOutputCall_t call;
        call.firstPlane = high.data() + 1;  // unaligned planes
        call.secondPlane = low.data() + 1;
        // The destination argument must not be null, but the samples go to the planes of the
        // record; a single byte is enough for it.
        std::vector<u8> dummy(1);
        ASSERT_EQ(f->FormatBlocks(s.data(), dummy.data(), 0, 3, &call), 0);
        if (!t.sse2) {
            // Three MCUs advance the planes by 3 * 32 = 96 and 3 * 8 = 24 bytes. A caller that
            // reuses its record has to allow for this difference between the twins.
            EXPECT_EQ(call.firstPlane, high.data() + 1 + 96) << "the scalar twin moves the record on";
            EXPECT_EQ(call.secondPlane, low.data() + 1 + 24);
        } else {
            EXPECT_EQ(call.firstPlane, high.data() + 1);
        }
        DCTOutputCall_t call8;
        for (u32 m = 0; m < 3; ++m) {
            std::vector<u16> one(s8.begin() + 512 * m, s8.begin() + 512 * (m + 1));
            ASSERT_EQ(eight->FormatBlocks(one.data(), pic8.data() + 32 * m, 0, 1, &call8), 0);
        }
        // The comparison includes the odd lines, which both formatters leave at kUntouched because
        // the rows go to every other line.
        EXPECT_TRUE(std::equal(pic8.begin(), pic8.end(), high.begin() + 1)) << t.name;
        EXPECT_EQ(high[0], kUntouched);
        for (u32 line = 0; line < 16; ++line)
            for (u32 i = 0; i < 24; ++i)
                ASSERT_EQ(low[1 + 24 * line + i], line % 2 == 0 ? 0 : kUntouched) << t.name << " line " << line;
    }
}

TEST(Yuv10SplitPlaneOutput, RefusalsWriteNothing) {
    for (const SplitTwin& t : kSplitTwins) {
        auto f = t.make(EngineInfo(16, 8));
        std::vector<u16> s(512, 8192);
        std::vector<u8> high(256, kUntouched), low(64, kUntouched);
        DCTOutputCall_t call;
        call.firstPlane = high.data();
        EXPECT_EQ(f->FormatBlocks(s.data(), high.data(), 0, 1, &call), -2) << t.name;  // no 2-bit plane
        call.firstPlane = nullptr;
        call.secondPlane = low.data();
        EXPECT_EQ(f->FormatBlocks(s.data(), high.data(), 0, 1, &call), -2) << t.name;
        // The planes are reached through the record, so a missing record is refused with the same
        // code as a missing plane.
        EXPECT_EQ(f->FormatBlocks(s.data(), high.data(), 0, 1, nullptr), -2) << t.name;
        call.firstPlane = high.data();
        // Both planes are set by now, so the null destination alone causes this refusal.
        EXPECT_EQ(f->FormatBlocks(s.data(), nullptr, 0, 1, &call), -2) << t.name;
        for (u8 b : high) ASSERT_EQ(b, kUntouched);
        for (u8 b : low) ASSERT_EQ(b, kUntouched);
    }
}

// Half size: both twins write the reduced picture in their coding.
TEST(Yuv10SplitPlaneOutput, HalfSizeIsWrittenByBothTwins) {
    for (const SplitTwin& t : kSplitTwins) {
        FormatterInfo_t info = EngineInfo(16, 8);
        info.resolution = 2;
        auto f = t.make(info);
        // With a constant picture the result does not depend on how samples are combined or picked
        // when reducing: each one stays 8208, code 513, which is 0x80 and four remainders of 1.
        std::vector<u16> s(512, 8192 + 16);
        std::vector<u8> high(256, kUntouched), low(64, kUntouched);
        DCTOutputCall_t call;
        call.firstPlane = high.data();
        call.secondPlane = low.data();
        ASSERT_EQ(f->FormatBlocks(s.data(), high.data(), 0, 1, &call), 0) << t.name;
        EXPECT_EQ(high[0], 0x80) << t.name;
        EXPECT_EQ(low[0], 0x55) << t.name;
    }
}
