// Decoded MCU sample blocks into packed 2.14, 10_6 and float YCbCr
// pictures: both twins.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "transform/dct/dct_test_util.h"
#include "transform/yuv16/yuv16_coding.h"
#include "transform/yuv16/yuv16_output_walk.h"
#include "transform/yuv16/yuv16_test_util.h"
#include "transform/yuv8/yuv8_output_formatter.h"

using dcttest::Guarded;
using dcttest::Random;
using namespace yuv16_test;

namespace {

// Fill for every destination before a formatter runs, so that a component still holding it counts
// as not written. As i16 it is -4370. Luma codes go no lower than -1197, and the chroma codes
// nearest to it are -4388 (level 68) and -4315 (level 69), so no whole level is mistaken for the
// fill.
constexpr u16 kUntouched = 0xEEEE;

// Holds a copy of the destination taken after the call, so a test can inspect it once the guarded
// buffer is gone.
template <class T>
struct Written {
    LibraryResult_t code;
    std::vector<T> out;
};

// Writes mcuCount MCUs into a guarded picture of `count` components at
// `at` components in; the guards are checked.
template <class T>
Written<T> Write(CDCTOutputFormatter& f, std::vector<u16> samples, std::size_t count, u32 mcuCount = 1,
                 DCTOutputCall_t call = {}, std::size_t at = 0) {
    // `T` sets the type and the size of the buffer, not what the formatter writes. Some tests ask
    // for float with a 16-bit layout and then read the result as bytes, which leaves more room
    // than that layout fills. `at` shifts the start by whole elements of `T`, which gives a
    // destination off the buffer's own alignment.
    Guarded<T> pic(count + at, T(kUntouched));
    // FormatBlocks reads 512 samples per MCU, so a shorter vector is filled up with zeros and a
    // longer one keeps its size. `samples` is a by-value copy: formatters that rewrite the blocks
    // in place leave the caller's vector as it was, and one vector can serve both twins.
    samples.resize(std::max<std::size_t>(samples.size(), 512 * std::size_t(mcuCount)), 0);
    const LibraryResult_t code = f.FormatBlocks(samples.data(), pic.data() + at, 0, mcuCount, &call);
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and so cannot stand
    // in a function that returns one. The result code is left for the caller to check.
    EXPECT_TRUE(pic.GuardsIntact());
    return {code, std::vector<T>(pic.data() + at, pic.data() + at + count)};
}

// Builds a formatter and initialises it. A failed Init is reported but the object is still
// returned, so the test runs on and its own result checks fail as well.
std::unique_ptr<CDCTOutputFormatter> Make(Layout layout, Twin twin, const FormatterInfo_t& info) {
    auto f = MakeOutput(layout, twin);
    EXPECT_EQ(f->Init(info), 0);
    return f;
}

// One MCU with every sample at the same level. A sample carries an 8-bit level times 64, so level
// 100 is 6400 and level 255 is 16320. The scalar converters used for expected values take the
// level times 256, four times the sample.
std::vector<u16> Flat(u32 level) { return std::vector<u16>(512, u16(level * 64)); }

// --- worked values -------------------------------------------------------------

TEST(Yuv16Output, WorkedValuesOf2_14PerTwin) {
    // Expected codes per twin. Luma is (level - 16) x 1197 / 16, rounded: level 0 gives -1197, and
    // level 235 gives 219 x 74.8125 = 16383.9, so 16384, which is 1.0 in 2.14. Chroma is (level -
    // 128) x 37449 / 512: level 240 gives 112 x 73.14 = 8192, which is 0.5. The SSE2 twin writes
    // levels 0 and 1 with the codes of level 2, so the columns differ in just the first two cases.
    struct Case {
        u32 level;
        i16 lumaBase, chromaBase, lumaOpt, chromaOpt;
    };
    const Case cases[] = {
        {0, -1197, -9362, -1047, -9216}, {1, -1122, -9289, -1047, -9216}, {2, -1047, -9216, -1047, -9216},
        {16, 0, -8192, 0, -8192},        {128, 8379, 0, 8379, 0},         {235, 16384, 7826, 16384, 7826},
        {240, 16758, 8192, 16758, 8192}, {255, 17880, 9289, 17880, 9289},
    };
    for (const Case& c : cases)
        for (Twin t : kTwins) {
            auto f = Make(Layout::L2_14, t, EngineInfo(16, 8));
            // 16 pixels on 8 lines with two components each: 256 components, exactly one MCU, so a
            // write past the MCU's end would hit the guard.
            const auto w = Write<i16>(*f, Flat(c.level), 32 * 8);
            ASSERT_EQ(w.code, 0);
            const bool base = t == Twin::Base;
            EXPECT_EQ(w.out[0], base ? c.lumaBase : c.lumaOpt) << Name(t) << " level " << c.level;
            EXPECT_EQ(w.out[1], base ? c.chromaBase : c.chromaOpt) << Name(t) << " level " << c.level;
            // The last component of the last line, index 255, is a chroma one. It shows that the
            // far corner of the MCU is reached, not just its first pixel pair.
            EXPECT_EQ(w.out[32 * 7 + 31], base ? c.chromaBase : c.chromaOpt);
        }
    // The scalar converters without a formatter around them. Their input is the level times 256:
    // 4096 is level 16 and 60160 is level 235. The end value 65535 gives 32767 x 37449 / 131072 =
    // 9361.96, so 9362, one step short of nothing but rounding.
    i16 v;
    ScaleToFixed2_14(4096, &v);
    EXPECT_EQ(v, 0);
    ScaleToFixed2_14(60160, &v);
    EXPECT_EQ(v, 16384);
    ChromaToFixed2_14(4096, &v);
    EXPECT_EQ(v, -8192);
    ChromaToFixed2_14(61440, &v);
    EXPECT_EQ(v, 8192);
    ChromaToFixed2_14(65535, &v);
    EXPECT_EQ(v, 9362);
}

TEST(Yuv16Output, WorkedValuesOf10_6AndFloat) {
    const u32 levels[] = {0, 16, 128, 235, 240, 255};
    // In 10_6 the scalar twin writes the level times 256, so 235 becomes 0xEB00. The SSE2 twin
    // limits the word to 0x0100..0xFEFF, which changes just levels 0 and 255 of this list.
    const u16 base10[] = {0x0000, 0x1000, 0x8000, 0xEB00, 0xF000, 0xFF00};
    const u16 opt10[] = {0x0100, 0x1000, 0x8000, 0xEB00, 0xF000, 0xFEFF};
    // Luma is (level - 16) / 219 and chroma (level - 128) / 224. Level 0 gives -16 / 219 = -0.0731
    // and level 255 gives 127 / 224 = 0.567. The luma value for 235 is the float just below 1, and
    // the scalar twin is held to exactly that bit pattern further down.
    const float lumaF[] = {-0.0730593577f, 0.0f, 0.511415482f, 0.99999994f, 1.02283096f, 1.09132421f};
    const float chromaF[] = {-0.571428597f, -0.5f, 0.0f, 0.477678597f, 0.5f, 0.566964328f};
    for (int i = 0; i < 6; ++i)
        for (Twin t : kTwins) {
            auto f = Make(Layout::L10_6, t, EngineInfo(16, 8));
            const auto w = Write<u16>(*f, Flat(levels[i]), 32 * 8);
            ASSERT_EQ(w.code, 0);
            EXPECT_EQ(w.out[0], t == Twin::Base ? base10[i] : opt10[i]) << Name(t) << " " << levels[i];
            EXPECT_EQ(w.out[1], t == Twin::Base ? base10[i] : opt10[i]);
            auto g = Make(Layout::Float, t, EngineInfo(16, 8));
            const auto v = Write<float>(*g, Flat(levels[i]), 32 * 8);
            ASSERT_EQ(v.code, 0);
            // The SSE2 twin's factors are estimates within 1.5 x 2^-12 of the exact ones.
            const float tol = t == Twin::Base ? 1e-7f : 1.5f / 4096 * 1.2f;
            // The tolerance is a relative error, so it is multiplied by the largest magnitude each
            // component reaches: about 1.1 for luma and 0.6 for chroma. For the SSE2 twin that
            // allows about 0.00048 on luma. The added 1e-7 keeps the bound above zero for
            // rounding.
            EXPECT_NEAR(v.out[0], lumaF[i], tol * 1.1f + 1e-7f) << Name(t) << " luma " << levels[i];
            EXPECT_NEAR(v.out[1], chromaF[i], tol * 0.6f + 1e-7f) << Name(t) << " chroma " << levels[i];
            // The scalar twin's factors are fixed, so its results are compared bit for bit. The
            // SSE2 twin's depend on the processor's estimate and cannot be.
            if (t == Twin::Base) {
                EXPECT_EQ(v.out[0], lumaF[i]) << "exact scalar luma " << levels[i];
                EXPECT_EQ(v.out[1], chromaF[i]) << "exact scalar chroma " << levels[i];
            }
        }
    // The SSE2 factors: the processor's estimates, close to the exact ones.
    EXPECT_NEAR(yuv16::LumaFactorEstimate() * 56064.0, 1.0, 1.5 / 4096);
    EXPECT_NEAR(yuv16::ChromaFactorEstimate() * 57344.0, 1.0, 1.5 / 4096);
}

// --- results, Init, orders -------------------------------------------------------

int g_reallocs = 0;
// Stands in for realloc: the first call succeeds, the second returns null, and later ones succeed
// again. Init therefore fails when it already holds one buffer. The counter is global and has to
// be set to zero before each Init under test.
void* FailSecond(void* p, std::size_t n) {
    return ++g_reallocs == 2 ? nullptr : std::realloc(p, n);
}

TEST(Yuv16Output, ResultsAndAFailedInitStaysNotReady) {
    for (Layout layout : {Layout::L2_14, Layout::L10_6, Layout::Float})
        for (Twin t : kTwins) {
            auto fresh = MakeOutput(layout, t);
            // A formatter that had no Init refuses to write and returns -1. The same code is
            // expected further down after an Init that failed.
            EXPECT_EQ(Write<float>(*fresh, Flat(100), 256).code, -1);
            auto f = Make(layout, t, EngineInfo(16, 8));
            float pic[256];
            EXPECT_EQ(f->FormatBlocks(nullptr, pic, 0, 1, nullptr), -2);
            std::vector<u16> flat = Flat(100);
            EXPECT_EQ(f->FormatBlocks(flat.data(), pic, 0, 1, nullptr), 0);  // a null record reads as zero
            EXPECT_EQ(f->ReservedOperation(), 0);

            g_reallocs = 0;
            // The hook is set on the class and not on one object, so it is in force for whichever
            // formatter calls Init next. It is taken back straight after that Init, before the
            // results are checked and the next formatter is made.
            CDCTOutputFormatter::SetLineBufferReallocForTest(FailSecond);
            auto g = MakeOutput(layout, t);
            const LibraryResult_t init = g->Init(EngineInfo(16, 8));
            CDCTOutputFormatter::SetLineBufferReallocForTest(nullptr);
            if (layout == Layout::Float && t == Twin::Opt) {
                // No line buffers: nothing to fail.
                EXPECT_EQ(init, 0);
                EXPECT_EQ(g->lineBufferY, nullptr);
                EXPECT_EQ(g->ready, 1u);
            } else {
                // When the second allocation fails, Init returns -4 and `ready` stays 0. The
                // formatter then acts like one never initialised, and FormatBlocks gives -1
                // instead of using a half-built set of line buffers.
                EXPECT_EQ(init, -4) << Name(t) << " layout " << int(layout);
                EXPECT_EQ(g->ready, 0u);
                EXPECT_EQ(Write<float>(*g, Flat(100), 256).code, -1);
            }
        }
}

// Gives each of the four blocks its own level, so that every component in the output can be traced
// to the block it came from: 40 and 50 for the left and right luma block, 60 for Cb and 70 for Cr.
TEST(Yuv16Output, ComponentOrders) {
    std::vector<u16> s(512, 0);
    for (int i = 0; i < 64; ++i) {
        s[i] = 40 * 64;
        s[64 + i] = 50 * 64;
        s[128 + i] = 60 * 64;
        s[192 + i] = 70 * 64;
    }
    i16 y0, y1, cb, cr;
    // Times 256 here against times 64 in the blocks: both stand for the same level, once as
    // converter input and once as a sample.
    ScaleToFixed2_14(40 * 256, &y0);
    ScaleToFixed2_14(50 * 256, &y1);
    ChromaToFixed2_14(60 * 256, &cb);
    ChromaToFixed2_14(70 * 256, &cr);
    for (Twin t : kTwins)
        for (u32 order : {1u, 2u, 3u}) {
            FormatterInfo_t info = EngineInfo(16, 8);
            info.componentOrder = order;
            auto f = Make(Layout::L2_14, t, info);
            const auto w = Write<i16>(*f, s, 32 * 8);
            ASSERT_EQ(w.code, 0);
            // Order 3 is where the twins part. The SSE2 twin returns 0 and leaves the picture as
            // it was, while the scalar twin writes the same sequence as for order 1. The result
            // code alone does not tell the two apart.
            if (order == 3 && t == Twin::Opt) {
                EXPECT_EQ(w.out, std::vector<i16>(256, i16(kUntouched))) << "SSE2 writes no pixels";
                continue;
            }
            // Order 2 puts chroma first in each pixel pair, the others luma first. Both pixels of
            // the pair come from the same flat block, so the same luma value appears twice.
            const std::vector<i16> first = order == 2 ? std::vector<i16>{cb, y0, cr, y0}
                                                      : std::vector<i16>{y0, cb, y0, cr};
            const std::vector<i16> last = order == 2 ? std::vector<i16>{cb, y1, cr, y1}
                                                     : std::vector<i16>{y1, cb, y1, cr};
            EXPECT_EQ(std::vector<i16>(w.out.begin(), w.out.begin() + 4), first) << Name(t) << " " << order;
            // Components 28 to 31 are pixels 14 and 15 of the first line. They lie in the right
            // luma block, hence `y1`, while the chroma is that of the same two blocks as at the
            // start of the line.
            EXPECT_EQ(std::vector<i16>(w.out.begin() + 28, w.out.begin() + 32), last) << Name(t) << " " << order;
        }
}

// --- geometry --------------------------------------------------------------------

// An MCU of layout 0 (16 rows in 8 blocks) whose luma tells the row: upper
// rows level 20 + r, lower rows 40 + r.
std::vector<u16> RowLevels() {
    std::vector<u16> s(512, 128 * 64);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            // Blocks 0 and 1 lie side by side and form the upper eight rows, blocks 2 and 3 the
            // lower eight. Both blocks of a pair get the same level in a row, so the first luma
            // component of a line is enough to identify its row: row 3 is level 23 and row 11 is
            // level 43.
            s[8 * r + c] = s[64 + 8 * r + c] = u16((20 + r) * 64);
            s[128 + 8 * r + c] = s[192 + 8 * r + c] = u16((40 + r) * 64);
        }
    return s;
}

// The 2.14 luma code of a whole level, for comparing with rows made by RowLevels. Level 20 gives 4
// x 74.8125 = 299.25, so 299.
i16 LumaOf(u32 level) {
    i16 v;
    ScaleToFixed2_14(u16(level * 256), &v);
    return v;
}

TEST(Yuv16Output, RowsToLines) {
    struct Case {
        u32 fieldOrder, single, layout, fieldOffset;  // fieldOffset in bytes
        int lines[16];  // host line of MCU rows 0..15 (-1: not written); the second block from 100
    };
    // 16 lines of 16 pixels (32 samples each): the second field block starts
    // at (16 / 2) x 32 samples (+ fieldOffset / 2).
    const Case cases[] = {
        {1, 0, 8, 0, {0, 2, 4, 6, 8, 10, 12, 14, -1, -1, -1, -1, -1, -1, -1, -1}},
        {1, 1, 8, 0, {0, 1, 2, 3, 4, 5, 6, 7, -1, -1, -1, -1, -1, -1, -1, -1}},
        {4, 1, 8, 0, {0, 100, 1, 101, 2, 102, 3, 103, -1, -1, -1, -1, -1, -1, -1, -1}},
        {8, 1, 8, 64, {100, 0, 101, 1, 102, 2, 103, 3, -1, -1, -1, -1, -1, -1, -1, -1}},
        {1, 1, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
    for (const Case& c : cases)
        for (Twin t : kTwins) {
            FormatterInfo_t info = EngineInfo(16, 16);
            info.fieldOrder = c.fieldOrder;
            info.singleField = c.single;
            info.mcuLayout = c.layout;
            info.fieldOffset = c.fieldOffset;
            auto f = Make(Layout::L2_14, t, info);
            // Sample index at which the second field block starts. `fieldOffset` is in bytes and a
            // sample has two, so 64 bytes add 32 samples, one line: 8 x 32 + 32 = 288. In the
            // order 8 case row 0 is therefore expected at sample 288 and row 1 at sample 0.
            const std::size_t second = 8 * 32 + c.fieldOffset / 2;
            const auto w = Write<i16>(*f, RowLevels(), 40 * 32);
            ASSERT_EQ(w.code, 0);
            for (int r = 0; r < 16; ++r) {
                if (c.lines[r] < 0) continue;
                // Line numbers from 100 up mean the second field block, so 102 is its third line,
                // at `second` + 64. Just the first luma component of each line is compared.
                const std::size_t at = c.lines[r] >= 100 ? second + 32 * std::size_t(c.lines[r] - 100)
                                                         : 32 * std::size_t(c.lines[r]);
                const u32 level = r < 8 ? 20 + r : 40 + (r - 8);
                EXPECT_EQ(w.out[at], LumaOf(level)) << Name(t) << " order " << c.fieldOrder << " row " << r;
            }
        }
}

TEST(Yuv16Output, PartialRowsWriteEightAndFive) {
    for (Twin t : kTwins) {
        FormatterInfo_t info = EngineInfo(16, 16);
        info.mcuLayout = 0;
        // Three rows of padding in the last MCU row leave 16 - 3 = 13 lines to write: all eight of
        // the upper blocks and five of the lower. It takes effect together with `lastMcuRow` in
        // the call.
        info.padRows = 3;
        auto f = Make(Layout::L2_14, t, info);
        DCTOutputCall_t call;
        call.lastMcuRow = 1;
        const auto w = Write<i16>(*f, RowLevels(), 16 * 32, 1, call);
        ASSERT_EQ(w.code, 0);
        int written = 0;
        for (int line = 0; line < 16; ++line)
            if (w.out[32 * line] != i16(kUntouched)) ++written;
        EXPECT_EQ(written, 13) << Name(t);
        EXPECT_EQ(w.out[32 * 12], LumaOf(44)) << Name(t);
        EXPECT_EQ(w.out[32 * 13], i16(kUntouched)) << Name(t);
    }
}

// The scalar walk and, with the mend, the SSE2 twin write half- and
// quarter-size pictures; for levels 2..254 they agree.
TEST(Yuv16Output, ReducedSizesAreWrittenByBothTwins) {
    Random rnd(8);
    for (Layout layout : {Layout::L2_14, Layout::L10_6, Layout::Float})
        for (u32 res : {2u, 4u})
            for (u32 single : {0u, 1u})
                for (u32 order : {1u, 16u, 32u}) {
                    std::vector<u16> s(512);
                    // Levels 3 to 253 stay clear of the two ends, where the SSE2 twin limits the
                    // values and the twins would differ for that reason alone.
                    for (u16& v : s) v = u16(rnd.Int(3, 253) * 64);
                    FormatterInfo_t info = EngineInfo(16, 16);
                    info.resolution = res;
                    info.singleField = single;
                    info.fieldOrder = order;
                    info.mcuLayout = 0;
                    std::vector<float> out[2];
                    for (Twin t : kTwins) {
                        auto f = Make(layout, t, info);
                        const auto w = Write<float>(*f, s, 16 * 16 * 2);
                        ASSERT_EQ(w.code, 0);
                        out[t == Twin::Base ? 0 : 1] = w.out;
                    }
                    u32 written = 0, differ = 0;
                    // The output vectors are float for all layouts, but the 16-bit ones store
                    // two-byte components in them. Comparison therefore goes byte-wise in steps of
                    // one component.
                    const u32 bytes = layout == Layout::Float ? 4 : 2;
                    const u8* a = reinterpret_cast<const u8*>(out[0].data());
                    const u8* b = reinterpret_cast<const u8*>(out[1].data());
                    for (std::size_t i = 0; i < out[0].size() * 4; i += bytes) {
                        // Both buffers start with the same fill, so a place that neither twin
                        // wrote compares equal, and one written by a single twin counts as a
                        // difference. The two write the same positions as well as the same values.
                        if (std::memcmp(a + i, b + i, bytes) != 0) {
                            ++differ;
                            if (layout == Layout::Float) {
                                float x, y;
                                std::memcpy(&x, a + i, 4);
                                std::memcpy(&y, b + i, 4);
                                // Float components are not bit-equal between the twins, because
                                // the SSE2 factors are estimates. A difference within that error
                                // is taken back out of the count; for the 16-bit layouts nothing
                                // is forgiven.
                                if (std::fabs(x - y) <= 1.5f / 4096 * 1.2f) --differ;
                            }
                        }
                        if (std::memcmp(a + i, "\xEE\xEE", 2) != 0) ++written;
                    }
                    EXPECT_GT(written, 0u) << "res " << res << " single " << single << " order " << order;
                    EXPECT_EQ(differ, 0u) << "layout " << int(layout) << " res " << res << " single " << single
                                          << " order " << order;
                }
}

// The 2.14 code of the 8-bit formatter's bytes, field order by field order
// at full size (SSE2: levels 2..254, where both twins of both families
// write the level itself).
TEST(Yuv16Output, TheCodeOfTheEightBitFormattersBytes) {
    Random rnd(102);
    for (Twin t : kTwins)
        for (u32 order : {1u, 2u, 4u, 8u, 16u, 32u, 64u, 128u, 256u, 512u, 1024u})
            for (u32 single : {0u, 1u})
                for (u32 layout : {8u, 0u}) {
                    std::vector<u16> s(512);
                    // The scalar twins are compared over the full range. The SSE2 ones get 2 to
                    // 254, since outside it the 8-bit and the 2.14 formatter may limit a level
                    // differently.
                    const int lo = t == Twin::Base ? 0 : 2, hi = t == Twin::Base ? 255 : 254;
                    for (u16& v : s) v = u16(rnd.Int(lo, hi) * 64);
                    FormatterInfo_t info = EngineInfo(16, 32);
                    info.fieldOrder = order;
                    info.singleField = single;
                    info.mcuLayout = layout;
                    std::unique_ptr<CDCTOutputFormatter> eight;
                    if (t == Twin::Base) eight = std::make_unique<CBaseDCTOutputFormatter_YUV_UCHAR>();
                    else eight = std::make_unique<COptDCTOutputFormatter_YUV_UCHAR>();
                    ASSERT_EQ(eight->Init(info), 0);
                    auto wide = Make(Layout::L2_14, t, info);
                    const std::size_t n = 32 * 32;
                    // Two runs over different fills tell the bytes written.
                    Guarded<u8> bytes(n, 0x00), other(n, 0xFF);
                    // FormatBlocks may change the samples it is given, so each 8-bit run starts
                    // from a fresh copy of `s`, and `s` itself is still intact for the 2.14
                    // formatter.
                    std::vector<u16> copy = s;
                    ASSERT_EQ(eight->FormatBlocks(copy.data(), bytes.data(), 0, 1, nullptr), 0);
                    copy = s;
                    ASSERT_EQ(eight->FormatBlocks(copy.data(), other.data(), 0, 1, nullptr), 0);
                    const auto w = Write<i16>(*wide, s, n);
                    ASSERT_EQ(w.code, 0);
                    u32 bad = 0;
                    for (std::size_t i = 0; i < n; ++i) {
                        // Component i has the same place in both pictures, one byte in the first
                        // and one i16 in the second. Where the 8-bit formatter wrote nothing, the
                        // 2.14 one must have left its fill too, so line placement is checked along
                        // with the values.
                        if (bytes[i] != other[i]) {
                            if (w.out[i] != i16(kUntouched)) ++bad;
                            continue;
                        }
                        i16 v;
                        // Even components are luma and odd ones chroma, and the two have different
                        // zero points. Byte 16 is code 0 at an even index but -8192 at an odd one.
                        if (i % 2 == 0) ScaleToFixed2_14(u16(bytes[i] * 256), &v);
                        else ChromaToFixed2_14(u16(bytes[i] * 256), &v);
                        if (w.out[i] != v) ++bad;
                    }
                    EXPECT_EQ(bad, 0u) << Name(t) << " order " << order << " single " << single << " layout "
                                       << layout;
                }
}

// Rec. 709 pictures: the SSE2 twin converts the blocks first; the scalar
// twin writes the same MCU without it.
TEST(Yuv16Output, Rec709ConversionInTheSse2TwinOnly) {
    Random rnd(709);
    std::vector<u16> s(512);
    // Levels 60 to 200 start well inside the range, away from the ends where the twins write
    // different codes even without a conversion.
    for (u16& v : s) v = u16(rnd.Int(60, 200) * 64);
    FormatterInfo_t info = EngineInfo(16, 8);
    info.colorConvertEnable = 1;
    info.colorConvertMode = 8;
    OptColorConversion conv;
    conv.SetParameters(info);
    std::vector<u16> converted = s;
    conv.ConvertBlocksScalar(converted.data(), converted.data(), 1, nullptr);
    // If the conversion changed nothing, the comparisons below could not show whether it was
    // applied, so the test stops here in that case.
    ASSERT_NE(converted, s);
    auto opt = Make(Layout::L2_14, Twin::Opt, info);
    auto base = Make(Layout::L2_14, Twin::Base, info);
    const auto a = Write<i16>(*opt, s, 256);
    // The scalar twin given blocks converted beforehand has to equal the SSE2 twin given the raw
    // ones. With the raw blocks it has to differ, which shows that it leaves the conversion
    // settings unapplied.
    const auto b = Write<i16>(*base, converted, 256);
    const auto c = Write<i16>(*base, s, 256);
    EXPECT_EQ(a.out, b.out);
    EXPECT_NE(a.out, c.out);
}

// The SSE2 rows against the twin's own sample coding, written one component
// at a time: random samples, unaligned destinations and pitches, both orders.
TEST(Yuv16Output, Sse2RowsMatchTheirOwnCoding) {
    Random rnd(99);
    for (Layout layout : {Layout::L2_14, Layout::L10_6, Layout::Float})
        for (int trial = 0; trial < 8; ++trial) {
            std::vector<u16> s(512 * 2);
            // Even trials use 14-bit samples, the range that whole levels fill. Odd trials use all
            // 16 bits, so values beyond it also go through the limiting and must match the
            // per-sample coding.
            for (u16& v : s) v = u16(rnd.Int(0, 65535) >> (trial % 2 ? 0 : 2));
            FormatterInfo_t info = EngineInfo(32, 8);
            info.componentOrder = trial % 3 == 0 ? 2 : 1;
            const u32 pitch = 64 + u32(rnd.Int(0, 3));  // components per line
            const u32 elem = layout == Layout::Float ? 4 : 2;
            info.rowBytes2 = pitch * elem;
            auto f = Make(layout, Twin::Opt, info);
            const std::size_t count = std::size_t(pitch) * 8;
            // Two MCUs side by side, written one float (4 bytes) into the buffer. With pitches of
            // 64 to 67 components, successive lines begin at differing alignments. The count is in
            // floats, which fits the float layout exactly and leaves room for the others.
            const auto w = Write<float>(*f, s, count, 2, DCTOutputCall_t{}, 1);
            ASSERT_EQ(w.code, 0);
            const u8* bytes = reinterpret_cast<const u8*>(w.out.data());
            u32 bad = 0;
            for (u32 m = 0; m < 2; ++m)
                for (u32 r = 0; r < 8; ++r)
                    for (u32 k = 0; k < 8; ++k) {
                        const u16* slot = s.data() + 512 * m;
                        // Pair k covers pixels 2k and 2k + 1. The first four pairs come from the
                        // left luma block and the rest from the right one, whose samples start at
                        // 64. For k = 5 and r = 0 that is 64 + 10 - 8 = 66 and, for the second
                        // pixel, 67.
                        const u16 ya = k < 4 ? slot[8 * r + 2 * k] : slot[64 + 8 * r + 2 * k - 8];
                        const u16 yb = k < 4 ? slot[8 * r + 2 * k + 1] : slot[64 + 8 * r + 2 * k - 7];
                        const u16 cb = slot[128 + 8 * r + k], cr = slot[192 + 8 * r + k];
                        const u16 comps[4] = {ya, cb, yb, cr};
                        // Place of each of Y, Cb, Y, Cr within its group of four. Order 2 swaps
                        // each luma with the chroma after it, so the first luma goes to place 1
                        // and Cb to place 0.
                        const int posOf[4] = {info.componentOrder == 2 ? 1 : 0, info.componentOrder == 2 ? 0 : 1,
                                              info.componentOrder == 2 ? 3 : 2, info.componentOrder == 2 ? 2 : 3};
                        for (int c = 0; c < 4; ++c) {
                            // Byte position of the component: an MCU is 32 components wide and a
                            // pair takes 4. With pitch 65, r = 1, m = 1, k = 2 and place 0 it is
                            // 65 + 32 + 8 = 105 components, byte 210 in a 16-bit layout.
                            const std::size_t at = (std::size_t(pitch) * r + 32 * m + 4 * k + posOf[c]) * elem;
                            const bool luma = c % 2 == 0;
                            if (layout == Layout::L2_14) {
                                const i16 want = luma ? yuv16::Encoder2_14::Luma(comps[c], true)
                                                      : yuv16::Encoder2_14::Chroma(comps[c], true);
                                i16 got;
                                std::memcpy(&got, bytes + at, 2);
                                if (got != want) ++bad;
                            } else if (layout == Layout::L10_6) {
                                u16 got;
                                std::memcpy(&got, bytes + at, 2);
                                if (got != yuv16::Encoder10_6::Word(comps[c], true)) ++bad;
                            } else {
                                float got;
                                std::memcpy(&got, bytes + at, 4);
                                const float want = luma ? yuv16::EncoderFloat::Luma(comps[c], true)
                                                        : yuv16::EncoderFloat::Chroma(comps[c], true);
                                // Exact comparison even for float: the expected value comes from
                                // the same coding on the same processor, so the estimated factors
                                // are identical on both sides.
                                if (got != want) ++bad;
                            }
                        }
                    }
            EXPECT_EQ(bad, 0u) << "layout " << int(layout) << " trial " << trial;
        }
}

// Chroma code 32 of the 2.14 layout: each chroma row widened into two
// blocks, the means 64 x ((a + b) / 128).
TEST(Yuv16Output, ChromaHalvedHorizontallyIsWidened) {
    for (Twin t : kTwins)
        for (u32 halves : {0u, 1u}) {
            FormatterInfo_t info = EngineInfo(32, 16);
            info.chromaSubSampling = 32;
            info.mcuLayout = 3;
            auto f = Make(Layout::L2_14, t, info);
            std::vector<u16> s(512, 128 * 64);
            // Sets just the first row of the block at 256. Level 111 in place of 110 makes two of
            // the means fall between whole levels, so that the rounding down can be seen.
            for (int c = 0; c < 8; ++c) s[256 + c] = u16((100 + 10 * c + (c == 1 ? 1 : 0)) * 64);
            DCTOutputCall_t call;
            call.widenChroma = halves;
            std::vector<u16> copy = s;
            Guarded<i16> pic(64 * 16, i16(kUntouched));
            // Called directly and not through Write, because the result to check is the widened
            // chroma in the sample buffer, and Write would work on its own copy.
            ASSERT_EQ(f->FormatBlocks(copy.data(), pic.data(), 0, 1, &call), 0);
            // Each source sample is followed by the mean with its right neighbour. (6400 + 7104) /
            // 128 is 105.5, cut to 105. The last sample has no neighbour and is repeated, hence
            // 170 twice. With `widenChroma` set, the two halves of the row are widened apart from
            // each other, so sample 7 repeats 130 where it would else be the mean of 130 and 140.
            const u16 want[16] = {100, 105, 111, 115, 120, 125, 130, u16(halves ? 130 : 135),
                                  140, 145, 150, 155, 160, 165, 170, 170};
            for (int k = 0; k < 8; ++k) {
                EXPECT_EQ(copy[256 + k], want[k] * 64) << Name(t) << " " << k;
                EXPECT_EQ(copy[320 + k], want[8 + k] * 64) << Name(t) << " " << k;
            }
        }
}

}  // namespace

namespace {

// Half and quarter size for every field order: an MCU of 16 x 16 writes
// (16 / s) x (16 / s) pixels of a single-field picture and nothing beyond
// it (the picture buffer is exactly as large).
TEST(Yuv16Output, ReducedPicturesStayInsideTheirLines) {
    for (Layout layout : {Layout::L2_14, Layout::L10_6, Layout::Float})
        for (Twin t : kTwins)
            for (u32 res : {2u, 4u})
                for (u32 order : {1u, 2u, 4u, 8u, 64u, 128u, 256u, 16u, 32u})
                    for (int geo = 0; geo < 3; ++geo) {
                        FormatterInfo_t info = EngineInfo(16, 16);
                        info.resolution = res;
                        info.fieldOrder = order;
                        info.mcuLayout = 0;
                        auto f = Make(layout, t, info);
                        // Exact size of the reduced picture: two components per pixel, so 8 bytes
                        // for float and 4 otherwise. Float at half size is 8 x 8 x 8 = 512 bytes,
                        // a 16-bit layout at quarter size 4 x 4 x 4 = 64. With no slack, a single
                        // line or pixel too far lands in the guards.
                        const std::size_t bytes = (layout == Layout::Float ? 8 : 4) * (16 / res) * (16 / res);
                        Guarded<u8> pic(bytes, 0xEE);
                        std::vector<u16> s(512, 100 * 64);
                        DCTOutputCall_t call;  // geo 1: field-pair MCUs, 2: also side by side
                        call.geometryFlag = geo > 0 ? 1 : 0;
                        call.halvesSideBySide = geo > 1 ? 1 : 0;
                        ASSERT_EQ(f->FormatBlocks(s.data(), pic.data(), 0, 1, &call), 0);
                        EXPECT_TRUE(pic.GuardsIntact()) << Name(t) << " layout " << int(layout) << " res " << res
                                                        << " order " << order << " geo " << geo;
                        // Shows that the call wrote something, since an idle formatter would leave
                        // the guards intact as well. Level 100 in 2.14 luma is 6284, 0x188C, whose
                        // low byte differs from the fill.
                        EXPECT_NE(pic[0], 0xEE) << Name(t) << " res " << res << " order " << order;
                    }
}

}  // namespace

namespace {

// Chroma code 8 of the 2.14 layout: each column's 8 rows become 16, each
// series of alternate rows doubled by the means of its neighbours.
TEST(Yuv16Output, ChromaOfAlternateLinesIsWidened) {
    for (Twin t : kTwins) {
        FormatterInfo_t info = EngineInfo(16, 16);
        info.chromaSubSampling = 8;
        info.mcuLayout = 3;
        auto f = Make(Layout::L2_14, t, info);
        std::vector<u16> s(512, 128 * 64);
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) s[256 + 8 * r + c] = u16((100 + 10 * r) * 64);
        Guarded<i16> pic(32 * 16, i16(kUntouched));
        // The samples are rewritten in place and read back below, so `s` is built anew for each
        // twin.
        ASSERT_EQ(f->FormatBlocks(s.data(), pic.data(), 0, 1, nullptr), 0);
        // Even source rows 100, 120, 140, 160 and odd ones 110, 130, 150, 170 are widened
        // separately and go to the even and odd output rows. Output row 2 is the mean of 100 and
        // 120, and row 3 that of 110 and 130. The last row of each series is repeated, which is
        // why the list ends 160, 170, 160, 170.
        const int want[16] = {100, 110, 110, 120, 120, 130, 130, 140, 140, 150, 150, 160, 160, 170, 160, 170};
        for (int r = 0; r < 16; ++r)
            EXPECT_EQ(s[256 + 8 * r + 3], want[r] * 64) << Name(t) << " row " << r;
    }
}

// Field-pair MCUs (the call's geometryFlag): the upper and the lower eight
// rows to different fields, and with halvesSideBySide rows 4 to 7 of each
// half sixteen pixels to the right of rows 0 to 3.
TEST(Yuv16Output, FieldPairMcus) {
    struct Case {
        u32 fieldOrder;
        u8 sideBySide;
        int line[16];    // host line of MCU rows 0..15 (the second block from 100)
        int across[16];  // pixels to the right
    };
    // A lone {0} sets all sixteen shifts to zero. In the last case each half of the MCU takes four
    // lines and not eight: rows 4 to 7 go back to the lines of rows 0 to 3, further right.
    const Case cases[] = {
        {1, 0, {0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15}, {0}},
        {4, 0, {0, 1, 2, 3, 4, 5, 6, 7, 100, 101, 102, 103, 104, 105, 106, 107}, {0}},
        {8, 0, {100, 101, 102, 103, 104, 105, 106, 107, 0, 1, 2, 3, 4, 5, 6, 7}, {0}},
        {1, 1, {0, 2, 4, 6, 0, 2, 4, 6, 1, 3, 5, 7, 1, 3, 5, 7},
         {0, 0, 0, 0, 16, 16, 16, 16, 0, 0, 0, 0, 16, 16, 16, 16}},
    };
    for (const Case& c : cases)
        for (Twin t : kTwins) {
            FormatterInfo_t info = EngineInfo(32, 32);
            info.fieldOrder = c.fieldOrder;
            info.mcuLayout = 0;
            info.singleField = 0;
            auto f = Make(Layout::L2_14, t, info);
            DCTOutputCall_t call;
            call.geometryFlag = 1;
            call.halvesSideBySide = c.sideBySide;
            const std::size_t R = 64, second = 16 * R;  // samples per line; (32 / 2) lines
            const auto w = Write<i16>(*f, RowLevels(), 40 * R, 1, call);
            ASSERT_EQ(w.code, 0);
            for (int r = 0; r < 16; ++r) {
                const std::size_t at = (c.line[r] >= 100 ? second + R * std::size_t(c.line[r] - 100)
                                                         : R * std::size_t(c.line[r])) +
                                       2 * std::size_t(c.across[r]);
                const u32 level = r < 8 ? 20 + r : 40 + (r - 8);
                EXPECT_EQ(w.out[at], LumaOf(level)) << Name(t) << " order " << c.fieldOrder << " side "
                                                    << int(c.sideBySide) << " row " << r;
            }
        }
}

}  // namespace
