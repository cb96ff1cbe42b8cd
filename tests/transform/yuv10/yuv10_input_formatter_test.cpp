// Split-plane and V210 pictures into MCU sample blocks, both twins.
#include "transform/yuv10/yuv10_input_formatter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "transform/dct/dct_test_util.h"
#include "transform/yuv10/yuv10_test_util.h"
#include "transform/yuv8/yuv8_input_formatter.h"

namespace {

using dcttest::Guarded;
using dcttest::Random;
using yuv10test::EngineInfo;

// Samples written to the blocks here lie between -512 (code 0 at depth 10) and 511, so 0x5A5A,
// which is 23130, cannot be mistaken for one. A place that still holds it was not written.
constexpr i16 kUntouched = 0x5A5A;

// --- split-plane ----------------------------------------------------------------

template <class T>
std::unique_ptr<CDCTInputFormatter> Make(const FormatterInfo_t& info) {
    // SetParameters has to run before the first FormatBlocks. A formatter that skips this step
    // answers -1, which the refusal tests get by building one with std::make_unique directly
    // instead of through this helper.
    auto f = std::make_unique<T>();
    f->SetParameters(info);
    return f;
}

using MakeFn = std::unique_ptr<CDCTInputFormatter> (*)(const FormatterInfo_t&);
// Pairs a printable name with a factory, so that one loop body runs against both implementations
// and a failure says which one broke. The sse2 flag is read only where the 8-bit formatter of the
// same kind has to be chosen for comparison.
struct Twin {
    const char* name;
    MakeFn make;
    bool sse2;
};
const Twin kSplitTwins[] = {{"scalar", Make<CBaseInputFormatterYUV_10_2_8>, false},
                            {"sse2", Make<COptInputFormatter_YUV_10Bit_2_8>, true}};
const Twin kV210Twins[] = {{"scalar", Make<CBaseInputFormatterYUV_V210>, false},
                           {"sse2", Make<COptDCTInputFormatter_YUV_V210>, true}};

// A split-plane picture with every component of every group at code v.
struct SplitPicture {
    // P is the byte pitch of the 8-bit plane and Q that of the 2-bit plane: a group of two pixels
    // takes four bytes in the first and one in the second, hence Q = P / 4. P must stay declared
    // before Q, because members are initialised in declaration order and Q is computed from P.
    // Both planes start at zero and carry 64 spare bytes at the end.
    std::vector<u8> high, low;
    u32 P, Q;
    SplitPicture(u32 width, u32 lines, u32 pitch = 0) : P(pitch ? pitch : 2 * width), Q(P / 4) {
        high.assign(std::size_t(P) * lines + 64, 0);
        low.assign(std::size_t(Q) * lines + 64, 0);
    }
    // Splits one ten-bit code over the planes: the upper eight bits go to byte k of the group, the
    // lower two to bits 2k and 2k + 1 of the group's shared byte. Code 515 at k = 1 stores 0x80
    // and puts 3 into bits 2-3. The old two bits are cleared first, so setting a component again
    // replaces it and leaves its three neighbours alone.
    void Set(u32 line, u32 group, u32 k, u32 code) {
        high[std::size_t(line) * P + 4 * group + k] = u8(code >> 2);
        u8& b = low[std::size_t(line) * Q + group];
        b = u8((b & ~(3u << (2 * k))) | ((code & 3u) << (2 * k)));
    }
};

// Fills both planes with one repeated byte, so that all 256 samples of the MCU (two luma blocks,
// one Cb, one Cr) must be equal and a single expected value covers them. The order of steps shows
// in the numbers: round to the depth, clip to the limits, then subtract the level. Code 0 becomes
// 0, is clipped to 1 and ends as 1 - 128 = -127.
TEST(Yuv10SplitPlaneInput, WorkedValuesPerTwin) {
    struct Case {
        u8 high, low;
        u8 depth;
        u16 min, max;
        i16 expect;
    } cases[] = {
        {0x80, 0x00, 8, 1, 254, 0},     // 512: sample 0
        {0x80, 0xFF, 8, 1, 254, 1},     // 515: (515 + 2) >> 2 = 129
        {0xFF, 0xFF, 8, 1, 254, 126},   // 1023: 256 clipped to 254
        {0xFF, 0xFF, 10, 0, 1023, 511}, // 1023 - 512
        {0x00, 0x00, 8, 1, 254, -127},
    };
    for (const Twin& t : kSplitTwins)
        for (const Case& c : cases) {
            FormatterInfo_t info = EngineInfo(16, 8);
            info.bitDepth = c.depth;
            info.lumaMin = info.chromaMin = c.min;
            info.lumaMax = info.chromaMax = c.max;
            auto f = t.make(info);
            // One MCU is 16 pixels by 8 lines: 32 bytes a line in the 8-bit plane and 8 bytes a
            // line in the 2-bit plane.
            std::vector<u8> high(32 * 8, c.high), low(8 * 8, c.low);
            Guarded<i16> blocks(256, kUntouched);
            DCTInputCall_t call;
            call.firstPlane = high.data();
            call.secondPlane = low.data();
            ASSERT_EQ(f->FormatBlocks(high.data(), blocks.data(), 0, 1, &call), 0) << t.name;
            for (int i = 0; i < 256; ++i) ASSERT_EQ(blocks[i], c.expect) << t.name << " sample " << i;
            EXPECT_TRUE(blocks.GuardsIntact());
            EXPECT_EQ(f->componentsPerPixel, 2);
        }
}

TEST(Yuv10SplitPlaneInput, ComponentOrderTwoTakesLowPartsByBytePosition) {
    // 2-bit byte 0x1B: bits 0-1 = 3, 2-3 = 2, 4-5 = 1, 6-7 = 0; order 2 is Cb Y0 Cr Y1.
    for (const Twin& t : kSplitTwins) {
        FormatterInfo_t info = EngineInfo(16, 8);
        info.componentOrder = 2;
        info.bitDepth = 10;
        info.lumaMin = info.chromaMin = 0;
        info.lumaMax = info.chromaMax = 1023;
        auto f = t.make(info);
        // A high byte of 0x80 makes each code 512 plus its low part, and at depth 10 the level is
        // 512, so the sample equals the low part itself. Byte positions 0 to 3 hold 3, 2, 1, 0,
        // which order 2 assigns to Cb, Y0, Cr, Y1. A twin that took the low bits in the wrong
        // order would show it directly.
        std::vector<u8> high(32 * 8, 0x80), low(8 * 8, 0x1B);
        Guarded<i16> blocks(256, kUntouched);
        DCTInputCall_t call;
        call.firstPlane = high.data();
        call.secondPlane = low.data();
        // The source argument may be null here, since the split-plane formatter takes both of its
        // planes from the call record.
        ASSERT_EQ(f->FormatBlocks(nullptr, blocks.data(), 0, 1, &call), 0);
        EXPECT_EQ(blocks[0], 2) << t.name;        // Y0
        EXPECT_EQ(blocks[1], 0) << t.name;        // Y1
        EXPECT_EQ(blocks[128], 3) << t.name;      // Cb
        EXPECT_EQ(blocks[192], 1) << t.name;      // Cr
    }
}

// Row r of the MCU read from the line that the field order gives, in both planes.
TEST(Yuv10SplitPlaneInput, FieldBlockPictureTakesOddRowsFromTheOtherField) {
    // lines 496, P 1440: the other field is (1440 + 360) x 248 = 446,400 bytes on.
    for (const Twin& t : kSplitTwins)
        for (u32 order : {4u, 8u}) {
            FormatterInfo_t info = EngineInfo(720, 496);
            info.fieldOrder = order;
            auto f = t.make(info);
            // Each field block is a 2-bit plane of 360 x 248 bytes followed by an 8-bit plane of
            // 1440 x 248 bytes. One distance H therefore leads from either plane to the same plane
            // of the other field.
            const std::size_t H = 446400;
            std::vector<u8> buf(H * 2 + 4096, 0x80);  // both planes in one buffer
            u8* low = buf.data();
            u8* high = buf.data() + 360 * 248;        // the 8-bit plane follows the 2-bit one
            // The other field's first line: code 1023 in both planes.
            for (int i = 0; i < 32; ++i) high[H + i] = 0xFF;
            for (int i = 0; i < 8; ++i) low[H + i] = 0xFF;
            // The buffer fill of 0x80 would leave a low part of 2 in one component of each group.
            // Zeroing the first eight bytes makes the first line of this field exactly code 512,
            // sample 0, for the one MCU that is read.
            for (int i = 0; i < 8; ++i) low[i] = 0x00;
            Guarded<i16> blocks(256, kUntouched);
            DCTInputCall_t call;
            call.firstPlane = high;
            call.secondPlane = low;
            ASSERT_EQ(f->FormatBlocks(high, blocks.data(), 0, 1, &call), 0);
            // Order 4 takes even rows from the field at the plane pointers and odd rows from the
            // one H bytes on; order 8 swaps the two. blocks[0] is the start of row 0 and blocks[8]
            // the start of row 1, so the pair 0 and 126 tells which field served which row.
            const i16 evenRow = order == 4 ? 0 : 126, oddRow = order == 4 ? 126 : 0;
            EXPECT_EQ(blocks[0], evenRow) << t.name << " order " << order;
            EXPECT_EQ(blocks[8], oddRow) << t.name << " order " << order;
        }
}

TEST(Yuv10SplitPlaneInput, UnservedFieldOrderWritesNothing) {
    for (const Twin& t : kSplitTwins) {
        FormatterInfo_t info = EngineInfo(16, 8);
        info.fieldOrder = 16;
        // Padding and blank fill are switched on so that the refusal is tested against the fill as
        // well: -3 has to come before the blank rows are written, not just before the picture is
        // read.
        info.padRows = 4;
        auto f = t.make(info);
        std::vector<u8> high(256, 0x80), low(64, 0);
        Guarded<i16> blocks(512, kUntouched);
        DCTInputCall_t call;
        call.blankFill = 1;
        call.firstPlane = high.data();
        call.secondPlane = low.data();
        EXPECT_EQ(f->FormatBlocks(nullptr, blocks.data(), 0, 1, &call), -3);
        for (int i = 0; i < 512; ++i) ASSERT_EQ(blocks[i], kUntouched);
        // Not ready, null blocks or planes.
        EXPECT_EQ(t.make(info)->FormatBlocks(nullptr, nullptr, 0, 1, &call), -2);
        std::unique_ptr<CDCTInputFormatter> fresh = std::make_unique<CBaseInputFormatterYUV_10_2_8>();
        EXPECT_EQ(fresh->FormatBlocks(nullptr, blocks.data(), 0, 1, &call), -1);
        info.fieldOrder = 1;
        DCTInputCall_t noPlanes;
        EXPECT_EQ(t.make(info)->FormatBlocks(nullptr, blocks.data(), 0, 1, &noPlanes), -2);
        // The engine's set-up asks with no MCU and no planes: served.
        EXPECT_EQ(t.make(info)->FormatBlocks(blocks.data(), blocks.data(), 0, 0, &noPlanes), 0);
        for (int i = 0; i < 512; ++i) ASSERT_EQ(blocks[i], kUntouched);
    }
}

// Random codes at depth 8 and 10 against the layout's own formula, planes at
// odd addresses and an odd pitch, several MCUs per call, guards around the
// blocks.
TEST(Yuv10SplitPlaneInput, RandomPicturesMatchTheFormulaInBothTwins) {
    // The fixed seed gives the same pictures on each run with the same generator, so a failure can
    // be repeated.
    Random rnd(18);
    for (const Twin& t : kSplitTwins)
        for (u8 depth : {8, 10})
            for (u32 order : {1u, 2u})
                for (u32 layout : {8u, 5u}) {
                    // The 20 bytes of padding make P 148 and so the 2-bit pitch 37, which is odd.
                    // Lines of that plane thus start at changing alignments, which the SSE2 twin
                    // has to cope with.
                    const u32 width = 64, lines = 32, P = 2 * width + 20;
                    FormatterInfo_t info = EngineInfo(width, lines);
                    info.bitDepth = depth;
                    info.componentOrder = order;
                    info.mcuLayout = layout;
                    info.singleField = 0;
                    if (depth == 10) {
                        // Luma and chroma get different limits at both ends, so clipping a
                        // component with the other kind's limits changes the result.
                        info.lumaMin = 4; info.lumaMax = 1019; info.chromaMin = 8; info.chromaMax = 1000;
                    }
                    auto f = t.make(info);
                    f->SetLineStrides(P);
                    SplitPicture pic(width, lines, P);
                    std::vector<u8> highBuf(pic.high.size() + 1), lowBuf(pic.low.size() + 1);
                    // Codes are kept by byte position within the group, not by component. The same
                    // picture can then be read under either component order, and the mapping to
                    // Y0, Cb, Y1 and Cr is made only when expected values are looked up.
                    std::vector<u32> code(std::size_t(lines) * width * 2);
                    for (u32 l = 0; l < lines; ++l)
                        for (u32 g = 0; g < width / 2; ++g)
                            for (u32 k = 0; k < 4; ++k) {
                                const u32 c = u32(rnd.Int(0, 1023));
                                code[(std::size_t(l) * width / 2 + g) * 4 + k] = c;
                                pic.Set(l, g, k, c);
                            }
                    std::copy(pic.high.begin(), pic.high.end(), highBuf.begin() + 1);
                    std::copy(pic.low.begin(), pic.low.end(), lowBuf.begin() + 1);
                    const u32 mcus = width / 16, slot = layout == 8 ? 256 : 512;
                    Guarded<i16> blocks(slot * mcus, kUntouched);
                    DCTInputCall_t call;
                    call.firstPlane = highBuf.data() + 1;
                    call.secondPlane = lowBuf.data() + 1;
                    ASSERT_EQ(f->FormatBlocks(nullptr, blocks.data(), 0, mcus, &call), 0);
                    ASSERT_TRUE(blocks.GuardsIntact());
                    const int pY0 = order == 2 ? 1 : 0, pCb = order == 2 ? 0 : 1, pY1 = order == 2 ? 3 : 2,
                              pCr = order == 2 ? 2 : 3;
                    const i32 level = depth == 10 ? 512 : 128;
                    // The reference sample rule. At depth 8 the rounded shift can give 256 for
                    // codes 1022 and 1023, one more than a byte holds, so the clip has to work on
                    // the wider value before the level is taken off.
                    auto expect = [&](u32 c, bool luma) {
                        u32 v = depth == 10 ? c : (c + 2) >> 2;
                        const u32 lo = luma ? info.lumaMin : info.chromaMin, hi = luma ? info.lumaMax : info.chromaMax;
                        v = v > hi ? hi : (v < lo ? lo : v);
                        return i16(i32(v) - level);
                    };
                    // blockStart counts in units of eight samples, hence the factor 8 below.
                    // Entries 0 to 3 are luma, left and right for the upper eight rows and then
                    // for the lower eight; 4 and 5 are Cb, 6 and 7 Cr. With layout 8 only the
                    // upper entries 0, 1, 4 and 6 are used.
                    const u16* bs = f->blockStart;
                    for (u32 m = 0; m < mcus; ++m)
                        for (u32 r = 0; r < (layout == 8 ? 8u : 16u); ++r) {
                            const u32 line = 2 * r;  // two fields interleaved: every other line
                            const int h = r < 8 ? 0 : 1;
                            for (u32 x = 0; x < 16; ++x) {
                                const u32 g = m * 8 + x / 2;
                                const u32* grp = &code[(std::size_t(line) * width / 2 + g) * 4];
                                const i16* y = blocks.data() + slot * m + 8 * bs[(x < 8 ? 0 : 1) + 2 * h];
                                ASSERT_EQ(y[8 * (r % 8) + x % 8], expect(grp[x % 2 ? pY1 : pY0], true))
                                    << t.name << " depth " << int(depth) << " mcu " << m << " row " << r;
                                if (x % 2 == 0) {
                                    const i16* cb = blocks.data() + slot * m + 8 * bs[4 + h];
                                    const i16* cr = blocks.data() + slot * m + 8 * bs[6 + h];
                                    ASSERT_EQ(cb[8 * (r % 8) + x / 2], expect(grp[pCb], false)) << t.name;
                                    ASSERT_EQ(cr[8 * (r % 8) + x / 2], expect(grp[pCr], false)) << t.name;
                                }
                            }
                        }
                }
}

// An 8-bit picture as a split-plane one (low parts 0) codes to the blocks of
// the 8-bit YCbCr formatter.
TEST(Yuv10SplitPlaneInput, EightBitPictureGivesTheEightBitBlocks) {
    Random rnd(7);
    const u32 width = 48, lines = 16;
    // With the low parts at zero a byte b stands for code 4b, and (4b + 2) >> 2 gives b back. The
    // ten-bit path must therefore reach the same value before clipping as the 8-bit one.
    std::vector<u8> high(std::size_t(2) * width * lines), low(std::size_t(width) / 2 * lines, 0);
    for (u8& b : high) b = u8(rnd.Int(0, 255));
    FormatterInfo_t info = EngineInfo(width, lines);
    for (const Twin& t : kSplitTwins) {
        auto f = t.make(info);
        std::unique_ptr<CDCTInputFormatter> eight =
            t.sse2 ? Make<COptDCTInputFormatter_YUV_UCHAR>(info) : Make<CBaseDCTInputFormatter_YUV_UCHAR>(info);
        for (u32 m = 0; m < width / 16; ++m) {
            Guarded<i16> a(256, kUntouched), b(256, kUntouched);
            DCTInputCall_t call;
            // The planes advance by different amounts per MCU: 16 pixels are 32 bytes in the 8-bit
            // plane but 8 bytes in the 2-bit plane.
            call.firstPlane = high.data() + 32 * m;
            call.secondPlane = low.data() + 8 * m;
            ASSERT_EQ(f->FormatBlocks(nullptr, a.data(), 0, 1, &call), 0);
            DCTInputCall_t call8;
            ASSERT_EQ(eight->FormatBlocks(high.data() + 32 * m, b.data(), 0, 1, &call8), 0);
            for (int i = 0; i < 256; ++i) ASSERT_EQ(a[i], b[i]) << t.name << " mcu " << m << " sample " << i;
        }
    }
}

// --- V210 ---------------------------------------------------------------------------

struct V210Picture {
    std::vector<u16> y, cb, cr;  // codes per line
    std::vector<u8> bytes;
    u32 width, lines, pitch;
    // The code vectors are packed tightly, w luma and w / 2 chroma entries per line, whereas bytes
    // has lines p apart. The pitch must hold a packed line; what lies between its end and the next
    // line keeps the filler 0xCC.
    V210Picture(u32 w, u32 l, u32 p, Random& rnd) : width(w), lines(l), pitch(p) {
        bytes.assign(std::size_t(p) * l, 0xCC);
        for (u32 line = 0; line < l; ++line) {
            std::vector<u16> ly(w), lb(w / 2), lr(w / 2);
            for (auto& v : ly) v = u16(rnd.Int(0, 1023));
            for (auto& v : lb) v = u16(rnd.Int(0, 1023));
            for (auto& v : lr) v = u16(rnd.Int(0, 1023));
            const std::vector<u8> packed = yuv10test::PackLine(ly, lb, lr, w);
            std::copy(packed.begin(), packed.end(), bytes.begin() + std::size_t(line) * p);
            // Bits 30 and 31 are read as nothing.
            for (std::size_t i = 3; i < packed.size(); i += 4) bytes[std::size_t(line) * p + i] |= 0xC0;
            y.insert(y.end(), ly.begin(), ly.end());
            cb.insert(cb.end(), lb.begin(), lb.end());
            cr.insert(cr.end(), lr.begin(), lr.end());
        }
    }
};

i16 Expect8(u32 c) {
    u32 v = (c + 2) >> 2;
    v = v > 254 ? 254 : (v < 1 ? 1 : v);
    return i16(i32(v) - 128);
}

TEST(Yuv10V210Input, UnpackV210RunWorkedValuesAndPhases) {
    // 1023 / 514 / 0 -> 126 / 1 / -127 at depth 8 with the engine's limits.
    std::vector<u16> y = {1023, 514, 0, 1023, 514, 0, 1023, 514}, cb = {1023, 514, 0, 5}, cr = {0, 1023, 514, 6};
    const std::vector<u8> line = yuv10test::PackLine(y, cb, cr, 8);
    i16 ly[8], lb[4], lr[4];
    // The result is the bit position of the next Cb within its 32-bit word, the phase at which a
    // following run starts. Six pixels fill four words; pixels 6 and 7 use word 4 and the lowest
    // ten bits of word 5, so after eight pixels the next Cb sits at bit 10.
    EXPECT_EQ(CBaseInputFormatterYUV_V210::UnpackV210Run(line.data(), 0, ly, lb, lr, 8, 128, 8, 1, 254, 1, 254), 10u);
    const i16 wantY[8] = {126, 1, -127, 126, 1, -127, 126, 1};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(ly[i], wantY[i]);
    EXPECT_EQ(lb[0], 126); EXPECT_EQ(lb[1], 1); EXPECT_EQ(lb[2], -127); EXPECT_EQ(lb[3], -127);
    EXPECT_EQ(lr[1], 126);
    // Returned phases: 2 from 10 -> 20, 4 from 10 -> 0, 2 from 20 -> 0.
    EXPECT_EQ(CBaseInputFormatterYUV_V210::UnpackV210Run(line.data() + 4, 10, ly, lb, lr, 2, 0, 10, 0, 1023, 0, 1023), 20u);
    EXPECT_EQ(ly[0], 0); EXPECT_EQ(ly[1], 1023); EXPECT_EQ(lb[0], 514); EXPECT_EQ(lr[0], 1023);
    EXPECT_EQ(CBaseInputFormatterYUV_V210::UnpackV210Run(line.data() + 4, 10, ly, lb, lr, 4, 0, 10, 0, 1023, 0, 1023), 0u);
    EXPECT_EQ(CBaseInputFormatterYUV_V210::UnpackV210Run(line.data() + 8, 20, ly, lb, lr, 2, 0, 10, 0, 1023, 0, 1023), 0u);
    EXPECT_EQ(lb[0], 0); EXPECT_EQ(ly[0], 514); EXPECT_EQ(lr[0], 514); EXPECT_EQ(ly[1], 0);  // Cb2 Y4 Cr2 Y5
}

// Three MCUs per line at bytes 0, 40, 84 with phases 0, 20, 10 (one per
// call, as the engine calls, and all in one call), pitches by width.
TEST(Yuv10V210Input, McusReadTheirPixelsAtEveryPitch) {
    struct Case { u16 width; u32 rowBytes; u32 pitch; } cases[] = {
        {720, 0, 1920}, {352, 0, 1024}, {1280, 0, 3456}, {96, 512, 512}};
    for (const Twin& t : kV210Twins)
        for (const Case& c : cases) {
            Random rnd(c.width);
            FormatterInfo_t info = EngineInfo(c.width, 8);
            auto f = t.make(info);
            f->SetLineStrides(c.rowBytes);
            // Only the first 96 pixels of a line are generated, enough for six MCUs, while the
            // pitch is that of the full width. Lookups must therefore use pic.width, not c.width.
            V210Picture pic(c.width < 96 ? c.width : 96, 8, c.pitch, rnd);
            // One call per MCU.
            for (u32 k = 0; k < 6; ++k) {
                Guarded<i16> blocks(256, kUntouched);
                DCTInputCall_t call;
                // Sixteen pixels are not a whole number of six-pixel groups, so MCU starts repeat
                // every 48 pixels or 128 bytes. MCU 1 starts at pixel 16, the fifth of its group,
                // with Cb at byte 40, bit 20; MCU 2 starts at pixel 32, at byte 84, bit 10.
                call.v210Phase = ((2 * k) % 3) * 10;
                const u32 offset = 128 * (k / 3) + (k % 3 == 0 ? 0 : (k % 3 == 1 ? 40 : 84));
                ASSERT_EQ(f->FormatBlocks(pic.bytes.data() + offset, blocks.data(), 0, 1, &call), 0);
                ASSERT_TRUE(blocks.GuardsIntact());
                for (u32 r = 0; r < 8; ++r)
                    for (u32 x = 0; x < 16; ++x) {
                        const u32 px = 16 * k + x;
                        ASSERT_EQ(blocks[(x < 8 ? 0 : 64) + 8 * r + x % 8], Expect8(pic.y[r * pic.width + px]))
                            << t.name << " width " << c.width << " mcu " << k << " row " << r << " x " << x;
                        if (x % 2 == 0) {
                            ASSERT_EQ(blocks[128 + 8 * r + x / 2], Expect8(pic.cb[r * pic.width / 2 + px / 2]));
                            ASSERT_EQ(blocks[192 + 8 * r + x / 2], Expect8(pic.cr[r * pic.width / 2 + px / 2]));
                        }
                    }
            }
            // All six in one call.
            Guarded<i16> all(6 * 256, kUntouched);
            DCTInputCall_t call;
            call.v210Phase = 20;  // not read with several MCUs
            ASSERT_EQ(f->FormatBlocks(pic.bytes.data(), all.data(), 0, 6, &call), 0);
            for (u32 k = 0; k < 6; ++k)
                for (u32 x = 0; x < 16; ++x)
                    ASSERT_EQ(all[256 * k + (x < 8 ? 0 : 64) + 8 * 7 + x % 8], Expect8(pic.y[7 * pic.width + 16 * k + x]));
            EXPECT_EQ(f->width, c.width);
        }
}

TEST(Yuv10V210Input, FieldOrdersAndRefusals) {
    Random rnd(3);
    for (const Twin& t : kV210Twins) {
        // Field order 8, one field, 486 lines: row 0 from 243 lines on, row 1 from the MCU's line.
        FormatterInfo_t info = EngineInfo(48, 486);
        info.fieldOrder = 8;
        auto f = t.make(info);
        V210Picture pic(48, 486, 128, rnd);
        Guarded<i16> blocks(256, kUntouched);
        DCTInputCall_t call;
        ASSERT_EQ(f->FormatBlocks(pic.bytes.data(), blocks.data(), 0, 1, &call), 0);
        EXPECT_EQ(blocks[0], Expect8(pic.y[243 * 48]));
        EXPECT_EQ(blocks[8], Expect8(pic.y[0]));
        EXPECT_EQ(blocks[16], Expect8(pic.y[244 * 48]));

        // Unserved field codes: -3 before writing, also with no MCU.
        for (u32 order : {16u, 32u, 512u, 1024u, 0u}) {
            info.fieldOrder = order;
            auto g = t.make(info);
            Guarded<i16> none(256, kUntouched);
            EXPECT_EQ(g->FormatBlocks(pic.bytes.data(), none.data(), 0, 1, &call), -3) << order;
            EXPECT_EQ(g->FormatBlocks(pic.bytes.data(), none.data(), 0, 0, &call), -3) << order;
            for (int i = 0; i < 256; ++i) ASSERT_EQ(none[i], kUntouched);
        }
        // A host pitch shorter than the V210 line: -5, nothing written.
        info = EngineInfo(720, 8);
        auto g = t.make(info);
        // A line of 720 pixels needs 15 units of 128 bytes, 1920 in all, so 1916 is one word
        // short. SetLineStrides keeps the value as given, and only FormatBlocks refuses it.
        g->SetLineStrides(1916);
        Guarded<i16> none(256, kUntouched);
        EXPECT_EQ(g->FormatBlocks(pic.bytes.data(), none.data(), 0, 1, &call), -5);
        for (int i = 0; i < 256; ++i) ASSERT_EQ(none[i], kUntouched);
        EXPECT_EQ(g->rowBytes, 1916u);
        // The pitch is still too short here, so -2 shows that the null source is checked before
        // the pitch.
        EXPECT_EQ(g->FormatBlocks(nullptr, none.data(), 0, 1, &call), -2);
        std::unique_ptr<CDCTInputFormatter> fresh = std::make_unique<COptDCTInputFormatter_YUV_V210>();
        EXPECT_EQ(fresh->FormatBlocks(pic.bytes.data(), none.data(), 0, 1, &call), -1);
    }
}

TEST(Yuv10V210Input, BlankFillCoversTheCallsMcusOnly) {
    Random rnd(4);
    for (const Twin& t : kV210Twins) {
        FormatterInfo_t info = EngineInfo(48, 16);
        info.singleField = 0;
        info.fieldOrder = 1;
        info.padRows = 12;
        auto f = t.make(info);
        V210Picture pic(48, 16, 128, rnd);
        // Room for two MCUs with one requested: the second slot proves that the fill stops at the
        // MCUs of the call.
        Guarded<i16> blocks(512, kUntouched);
        DCTInputCall_t call;
        call.blankFill = 1;
        ASSERT_EQ(f->FormatBlocks(pic.bytes.data(), blocks.data(), 0, 1, &call), 0);
        // Pairs 8 - 12 / 2 = 2: rows 0 to 3 read (every other line), the rest 127.
        for (u32 r = 0; r < 8; ++r)
            EXPECT_EQ(blocks[8 * r], r < 4 ? Expect8(pic.y[2 * r * 48]) : 127) << t.name << " row " << r;
        for (int i = 256; i < 512; ++i) ASSERT_EQ(blocks[i], kUntouched);
        // Blank fill with padRows 16 and two fields reads no line.
        info.padRows = 16;
        auto g = t.make(info);
        Guarded<i16> blank(256, kUntouched);
        ASSERT_EQ(g->FormatBlocks(pic.bytes.data(), blank.data(), 0, 1, &call), 0);
        for (int i = 0; i < 256; ++i) ASSERT_EQ(blank[i], 127);
    }
}

}  // namespace
