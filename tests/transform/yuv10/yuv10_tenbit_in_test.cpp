// The ten-bit-input split-plane and V210 output formatters: worked values,
// refusals, Init, random ten-bit lines against references written from the
// layouts (every field layout, chroma plan and edge flag), and lines handed
// over by a quality resampler.
#include "transform/yuv10/yuv10_tenbit_in.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "transform/resample/quality_polyline.h"
#include "transform/yuv10/yuv10_planar_test_util.h"
#include "transform/yuv10/yuv10_test_util.h"

namespace {

using namespace yuv10planar;

// The values double as indices: ClsName reads its name table by int(c) and the random test adds
// int(c) to its seed. A new value therefore needs a matching name, a case in MakeCls and a
// decision in IsSplit and IsSse2.
enum class Cls { SplitScalar, SplitSse2, V210Scalar, V210Sse2 };
bool IsSplit(Cls c) { return c == Cls::SplitScalar || c == Cls::SplitSse2; }
bool IsSse2(Cls c) { return c == Cls::SplitSse2 || c == Cls::V210Sse2; }

// The default branch builds the SSE2 V210 class, so an enum value without its own case is silently
// tested as that class.
std::unique_ptr<CDCTOutputFormatter> MakeCls(Cls c) {
    switch (c) {
    case Cls::SplitScalar: return std::make_unique<CBaseOutputFormatter_YUV_10Bit_2_8_10BitIn>();
    case Cls::SplitSse2: return std::make_unique<COptOutputFormatter_YUV_10Bit_2_8_10BitIn>();
    case Cls::V210Scalar: return std::make_unique<CBaseDCTOutputFormatterYUV_V210_10BitIn>();
    default: return std::make_unique<COptDCTOutputFormatterYUV_V210_10BitIn>();
    }
}

// Conversion mode is 0 here; tests that want colour conversion set both the enable flag and the
// mode on the result.
FormatterInfo_t Info(u16 width, u16 lines, u32 code, u32 order) {
    FormatterInfo_t info = yuv10test::EngineInfo(width, lines);
    info.chromaSubSampling = code;
    info.componentOrder = order;
    info.colorConvertMode = 0;
    return info;
}

// V210 rows come in blocks of 48 pixels and 128 bytes, rounded up: width 48 gives 128, width 50
// gives 97 / 48 = 2 blocks or 256, and width 1920 gives 40 blocks or 5120.
u32 V210Line(u32 w) { return (w + 47) / 48 * 128; }

// --- worked values --------------------------------------------------------------

// Order 1, Y0 = 1, Cb = 2, Y1 = 3, Cr = 0: bytes 0, 0, 0, 0 and 2-bit byte
// 0x39. 1023 gives byte 255 and low bits 3, 2 gives 0 and 2 (scalar); the
// SSE2 twin writes 1019 (254, 3) and 4 (1, 0).
TEST(Yuv10TenBitIn, SplitPlaneWorkedValues) {
    for (Cls c : {Cls::SplitScalar, Cls::SplitSse2}) {
        auto f = MakeCls(c);
        ASSERT_EQ(f->Init(Info(4, 2, 1, 1)), 0);
        const u16 y[4] = {1, 3, 1023, 2}, cb[2] = {2, 1023}, cr[2] = {0, 2};
        u8 high[8] = {}, low[2] = {};
        PlanarCall_t call;
        call.firstPlane = high;
        call.secondPlane = low;
        ASSERT_EQ(f->ConvertFromPlanar(y, cb, cr, high, 0, 1, &call), 0);
        // Pair 1 (1, 2, 3, 0); pair 2 (1023, 1023, 2, 2).
        const u8 scalarHigh[8] = {0, 0, 0, 0, 255, 255, 0, 0}, sse2High[8] = {1, 1, 1, 1, 254, 254, 1, 1};
        // The 2-bit byte is filled from its low end in the order Y0, Cb, Y1, Cr. Pair 2 has low
        // bits 3, 3, 2, 2, which is binary 10101111 or 0xAF. In the SSE2 twin the values of pair 1
        // all become 4, with low bits 0, and pair 2 becomes 1019, 1019, 4, 4, giving 0x0F.
        const u8 scalarLow[2] = {0x39, 0xAF}, sse2Low[2] = {0x00, 0x0F};
        const bool sse2 = IsSse2(c);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(high[i], sse2 ? sse2High[i] : scalarHigh[i]) << i;
        for (int i = 0; i < 2; ++i) EXPECT_EQ(low[i], sse2 ? sse2Low[i] : scalarLow[i]) << i;
        // With no wider pitch asked for, the split-plane row is two bytes per pixel, 2 * 4 = 8.
        EXPECT_EQ(f->linePitch, 8u);
    }
}

// --- refusals and Init ------------------------------------------------------------

TEST(Yuv10TenBitIn, Refusals) {
    const u16 y[64] = {}, cb[32] = {}, cr[32] = {};
    for (Cls c : {Cls::SplitScalar, Cls::SplitSse2, Cls::V210Scalar, Cls::V210Sse2}) {
        auto f = MakeCls(c);
        const std::string name = std::to_string(int(c));
        // Every pointer is null as well, so the -1 shows that the not-ready check comes before the
        // -2 pointer checks.
        EXPECT_EQ(f->ConvertFromPlanar(nullptr, nullptr, nullptr, nullptr, 0, 1, nullptr), -1) << name;
        ASSERT_EQ(f->Init(Info(32, 8, 1, 1)), 0);
        // The 0xEE fill makes stray writes visible: the refused two-line call further down must
        // leave every byte of both buffers as it is.
        std::vector<u8> pic(4096, 0xEE), low(4096, 0xEE);
        PlanarCall_t call;
        call.firstPlane = pic.data();
        call.secondPlane = low.data();
        call.lineStep = 1;
        EXPECT_EQ(f->ConvertFromPlanar(y, nullptr, cr, pic.data(), 0, 1, &call), -2) << name;
        EXPECT_EQ(f->ConvertFromPlanar(y, cb, cr, nullptr, 0, 1, &call), -2) << name;
        // The split-plane classes take their planes from the call record, so a missing record or a
        // null first plane is refused even though the host pointer is valid. The V210 classes
        // write to the host pointer and can do without a record in 4:2:2.
        if (IsSplit(c)) {
            EXPECT_EQ(f->ConvertFromPlanar(y, cb, cr, pic.data(), 0, 1, nullptr), -2) << name;
            PlanarCall_t noHigh = call;
            noHigh.firstPlane = nullptr;
            EXPECT_EQ(f->ConvertFromPlanar(y, cb, cr, pic.data(), 0, 1, &noHigh), -2) << name;
        } else {
            // In 4:2:0 the chroma phase and edge flags come from the record, so here the V210
            // classes refuse a null one too.
            f->chromaSubSampling = 256;
            EXPECT_EQ(f->ConvertFromPlanar(y, cb, cr, pic.data(), 0, 2, nullptr), -2) << name;
            f->chromaSubSampling = 1;
            // A V210 row of 32 pixels needs 128 bytes, so a pitch of 64 is refused with -5. The 5
            // put into linePitch is a marker: a refused call must not store a new pitch.
            f->rowBytes2 = 64;
            f->linePitch = 5;
            EXPECT_EQ(f->ConvertFromPlanar(y, cb, cr, pic.data(), 0, 1, &call), -5) << name;
            EXPECT_EQ(f->linePitch, 5u) << name;
            // Back to 0, so that the pitch no longer causes a refusal and the width and field
            // order checks below see only their own.
            f->rowBytes2 = 0;
        }
        // An odd width cannot be split into chroma pairs and gives -5 in all four classes.
        f->width = 31;
        EXPECT_EQ(f->ConvertFromPlanar(y, cb, cr, pic.data(), 0, 1, &call), -5) << name;
        f->width = 32;
        // An unknown field order: -3 for two lines, nothing written; one
        // line uses the frame layout and keeps fieldOrder.
        f->fieldOrder = 3;
        EXPECT_EQ(f->ConvertFromPlanar(y, cb, cr, pic.data(), 0, 2, &call), -3) << name;
        for (u8 b : pic) ASSERT_EQ(b, 0xEE) << name;
        for (u8 b : low) ASSERT_EQ(b, 0xEE) << name;
        EXPECT_EQ(f->ConvertFromPlanar(y, cb, cr, pic.data(), 0, 1, &call), 0) << name;
        EXPECT_EQ(f->fieldOrder, 3u) << name;
        // Only the SSE2 split-plane class limits the zero samples to 4, whose high byte is 4 / 4 =
        // 1. The SSE2 V210 class writes code 0 as it is.
        EXPECT_EQ(pic[0], c == Cls::SplitSse2 ? 1 : 0) << name;  // code 0, or 4 limited
    }
}

// Init sets up the block path's converter too: the inherited FormatBlocks
// of a Rec. 709 picture writes what the parent class writes.
TEST(Yuv10TenBitIn, InitConfiguresTheBlockConverter) {
    FormatterInfo_t info = Info(16, 8, 1, 1);
    info.colorConvertEnable = 1;
    info.colorConvertMode = 8;
    std::mt19937 g(5);
    struct Pair {
        std::unique_ptr<CDCTOutputFormatter> child, parent;
    };
    // Each pair sets a ten-bit-input class beside the class whose block path it should reproduce,
    // and both are initialised from the same info.
    Pair pairs[3];
    pairs[0] = {MakeCls(Cls::SplitSse2), std::make_unique<COptOutputFormatter_YUV_10Bit_2_8>()};
    pairs[1] = {MakeCls(Cls::V210Scalar), std::make_unique<CBaseDCTOutputFormatterYUV_V210>()};
    pairs[2] = {MakeCls(Cls::V210Sse2), std::make_unique<COptDCTOutputFormatterYUV_V210>()};
    for (Pair& p : pairs) {
        ASSERT_EQ(p.child->Init(info), 0);
        ASSERT_EQ(p.parent->Init(info), 0);
        std::vector<u16> blocks(512);
        // Samples are multiples of 64 from 0 to 255 * 64 = 16320.
        for (u16& s : blocks) s = u16((g() % 256) * 64);
        // Each formatter gets its own copy of the blocks. The copies are compared at the end, so
        // any change made to the blocks in place must be the same in both.
        std::vector<u16> blocks2 = blocks;
        std::vector<u8> a(1024, 0), b(1024, 0), la(256, 0), lb(256, 0);
        DCTOutputCall_t ca, cb;
        ca.firstPlane = a.data();
        ca.secondPlane = la.data();
        cb.firstPlane = b.data();
        cb.secondPlane = lb.data();
        ASSERT_EQ(p.child->FormatBlocks(blocks.data(), a.data(), 0, 1, &ca), 0);
        ASSERT_EQ(p.parent->FormatBlocks(blocks2.data(), b.data(), 0, 1, &cb), 0);
        EXPECT_EQ(a, b);
        EXPECT_EQ(la, lb);
        EXPECT_EQ(blocks, blocks2);
    }
}

// Init passes the line buffers' -4 on and leaves the formatter not ready
// (the SSE2 V210 class makes no line buffers).
TEST(Yuv10TenBitIn, InitPassesAFailedAllocationOn) {
    // The hook is static and so shared by all formatters. It has to stay in place for the whole
    // loop and be cleared before another test runs Init.
    CDCTOutputFormatter::SetLineBufferReallocForTest([](void*, std::size_t) -> void* { return nullptr; });
    for (Cls c : {Cls::SplitScalar, Cls::SplitSse2, Cls::V210Scalar, Cls::V210Sse2}) {
        auto f = MakeCls(c);
        const LibraryResult_t r = f->Init(Info(64, 8, 1, 1));
        if (c == Cls::V210Sse2) {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(f->ready, 1u);
        } else {
            // These are EXPECT checks rather than ASSERT on purpose of control flow: a fatal
            // failure would return from the test before the hook is cleared below.
            EXPECT_EQ(r, -4) << int(c);
            EXPECT_EQ(f->ready, 0u) << int(c);
        }
    }
    CDCTOutputFormatter::SetLineBufferReallocForTest(nullptr);
}

// Worked placements: V210 width 1920 with rowBytes2 0 takes the 5120-byte
// line; field order 8 at 486 lines puts a pair's first line 243 lines in and
// its second at the start; a field offset moves the second field block on.
TEST(Yuv10TenBitIn, WorkedPlacements) {
    for (Cls c : {Cls::V210Scalar, Cls::V210Sse2}) {
        auto wide = MakeCls(c);
        ASSERT_EQ(wide->Init(Info(1920, 2, 1, 1)), 0);
        std::vector<u16> y(1920, 100), cb(960, 200), cr(960, 300);
        // The 64 bytes past the row show an overrun; the first of them is checked below.
        std::vector<u8> pic(5120 + 64, 0xEE);
        ASSERT_EQ(wide->ConvertFromPlanar(y.data(), cb.data(), cr.data(), pic.data(), 0, 1, nullptr), 0);
        EXPECT_EQ(wide->linePitch, 5120u);
        // Pixel 1919 is the last of the line, so this also proves that the row is filled to its
        // end.
        EXPECT_EQ(yuv10test::LumaAt(pic.data(), 1919), 100u);
        EXPECT_EQ(pic[5120], 0xEE);

        struct Case {
            u32 fieldOrder, fieldOffset;
            std::size_t first, second;
        };
        // The offsets are for 128-byte rows and 486 / 2 = 243 lines per field. Order 8 puts the
        // first line at 243 * 128 = 31104, order 4 puts the second at 31104 + 4096 = 35200, and
        // order 1 places the two lines one row apart.
        const Case cases[] = {{8, 0, 243 * 128, 0}, {4, 4096, 0, 243 * 128 + 4096}, {1, 0, 0, 128}};
        for (const Case& k : cases) {
            auto f = MakeCls(c);
            FormatterInfo_t info = Info(48, 486, 1, 1);
            info.fieldOrder = k.fieldOrder;
            info.fieldOffset = k.fieldOffset;
            ASSERT_EQ(f->Init(info), 0);
            std::vector<u16> ly(96), lcb(48), lcr(48);
            // The two lines hold different constants, so swapped or misplaced lines show up in the
            // first pixel read back.
            for (int i = 0; i < 96; ++i) ly[std::size_t(i)] = u16(i < 48 ? 11 : 22);
            for (int i = 0; i < 48; ++i) lcb[std::size_t(i)] = lcr[std::size_t(i)] = u16(i < 24 ? 33 : 44);
            std::vector<u8> out(244 * 128 + 4096 + 256, 0xEE);
            ASSERT_EQ(f->ConvertFromPlanar(ly.data(), lcb.data(), lcr.data(), out.data(), 0, 2, nullptr), 0);
            EXPECT_EQ(yuv10test::LumaAt(out.data() + k.first, 0), 11u) << k.fieldOrder;
            EXPECT_EQ(yuv10test::LumaAt(out.data() + k.second, 0), 22u) << k.fieldOrder;
            EXPECT_EQ(yuv10test::CbAt(out.data() + k.second, 47), 44u) << k.fieldOrder;
        }
    }
}

// --- random lines against the references -------------------------------------------

struct Setup {
    // One drawn case. Check turns it into a formatter, source lines and an expected picture; the
    // planes in the call record stay unset until Check has sized its buffers.
    Cls cls;
    u32 width, code, order, rowBytes2, fieldOrder, fieldOffset, lineCount, firstLine;
    u16 lines;
    u32 convertEnable, convertMode;
    PlanarCall_t call;
    std::size_t misalign;
};

// All values come from one generator in a fixed order, so adding, removing or moving a draw
// changes every later case of the run.
Setup Draw(std::mt19937& g, Cls cls, u32 width) {
    Setup s{};
    s.cls = cls;
    s.width = width;
    // The two handled chroma codes are drawn twice as often as 8, for which Check expects a result
    // of 0 with nothing written, unless the field order is refused.
    const u32 codes[] = {1, 256, 1, 256, 8};
    s.code = codes[g() % 5];
    s.order = 1 + g() % 3;
    const u32 line = IsSplit(cls) ? 2 * width : V210Line(width);
    // The pitch is 0, the exact row, a padded row or, for split planes, half a row, which the
    // formatter raises to the full one. V210 gets the exact row again instead, because it refuses
    // a short pitch. Split-plane padding need not be a multiple of 4, which exercises the rounding
    // of the quarter pitch.
    const u32 pitches[] = {0, line, line + u32(IsSplit(cls) ? 1 + g() % 80 : 16 * (1 + g() % 8)),
                           IsSplit(cls) ? line / 2 : line};
    s.rowBytes2 = pitches[g() % 4];
    // The list mixes frame orders, field orders of both kinds and 3, which is unknown and refused
    // once a call has two or more lines.
    const u32 orders[] = {1, 2, 4, 8, 16, 64, 128, 256, 1024, 3};
    s.fieldOrder = orders[g() % 10];
    s.fieldOffset = g() % 2 ? 0 : 16 * (g() % 5);
    // From 0 to 5 lines: none at all, a single line with its frame layout, and odd counts that
    // leave the last pair half filled.
    s.lineCount = g() % 6;
    s.firstLine = g() % 4;
    s.lines = u16(12 + g() % 6);
    s.convertEnable = g() % 3 == 0 ? 1 : 0;
    s.convertMode = g() % 2 == 0 ? 8 : 4;
    s.call.chromaPhase = g() % 2;
    s.call.chromaPerLine = g() % 2;
    s.call.lineStep = u8(1 + g() % 3);
    s.call.topEdge = g() % 2;
    s.call.bottomEdge = g() % 2;
    s.misalign = g() % 16;
    return s;
}

// One expected row: its byte offsets in the picture and in the 2-bit plane, and the values to
// render there.
struct Want {
    std::size_t high, low;
    TenLine v;
};

// The expected rows are worked out first, then rendered into a second pair of buffers, and only
// then is the formatter run. Whole buffers are compared, so bytes outside the expected rows count
// too. Failures are fatal and return early, so the caller has to test for them.
void Check(const Setup& s, std::mt19937& g) {
    auto f = MakeCls(s.cls);
    FormatterInfo_t info = Info(u16(s.width), s.lines, s.code, s.order);
    info.rowBytes = info.rowBytes2 = s.rowBytes2;
    info.fieldOrder = s.fieldOrder;
    info.fieldOffset = s.fieldOffset;
    info.colorConvertEnable = s.convertEnable;
    info.colorConvertMode = s.convertMode;
    ASSERT_EQ(f->Init(info), 0);
    const bool split = IsSplit(s.cls), sse2 = IsSse2(s.cls);
    const std::size_t w = s.width, n = s.lineCount;
    // The effective pitch. A split-plane pitch below 2 * w is raised to it, while for V210 only 0
    // is replaced, by the rounded row length.
    const std::size_t P = split ? std::max<std::size_t>(s.rowBytes2, 2 * w) : (s.rowBytes2 != 0 ? s.rowBytes2 : V210Line(s.width));
    const u32 mode = s.convertEnable != 0 ? s.convertMode : 0;

    // Sources: luma lines of w samples (4:2:0: rows 2w apart), chroma lines
    // of w / 2 (rows w apart), one row before the chroma pointers.
    const std::size_t rows = n + 3;
    std::vector<u16> lumaV = RandomTenBit(g, rows * 2 * w + 8), cbV = RandomTenBit(g, (rows + 1) * w + 8),
                     crV = RandomTenBit(g, (rows + 1) * w + 8);
    // The three remainders give luma, Cb and Cr different alignments, so the SSE2 classes cannot
    // rely on a common one.
    u16* luma = lumaV.data() + s.misalign % 8;
    u16* cb = cbV.data() + w + s.misalign % 5;
    u16* cr = crV.data() + w + s.misalign % 3;
    const std::vector<u16> lumaBefore = lumaV, cbBefore = cbV, crBefore = crV;

    // Line positions.
    const u32 order = n < 2 ? 1 : s.fieldOrder;
    const bool frame = order == 1 || order == 2 || order == 16 || order == 32 || order == 64 || order == 512 ||
                       order == 1024;
    const bool fields = order == 4 || order == 128 || order == 8 || order == 256;
    const bool refused = !frame && !fields;
    const std::size_t lowP = split ? P / 4 : 0;
    std::size_t aH, aL, bH, bL, stepH, stepL;
    if (frame || refused) {
        aH = s.firstLine * P;
        aL = aH / 4;
        bH = aH + P;
        bL = aL + lowP;
        stepH = 2 * P;
        stepL = 2 * lowP;
    } else {
        // The second field lies half the lines on. For split planes a quarter of that is added,
        // and the same gap applies to both planes: 12 lines with P = 16 give 96 + 24 = 120. V210
        // adds the field offset instead, which split planes ignore.
        const std::size_t gap = split ? (s.lines / 2) * P + (s.lines / 2) * P / 4 : (s.lines / 2) * P + s.fieldOffset;
        aH = s.firstLine * P / 2;
        aL = s.firstLine * P / 8;
        bH = aH + gap;
        bL = aL + gap;
        stepH = P;
        stepL = lowP;
        // These orders start with the other field, so the first line of each pair goes to the far
        // half.
        if (order == 8 || order == 256) {
            std::swap(aH, bH);
            std::swap(aL, bL);
        }
    }

    std::vector<Want> want;
    std::vector<TenLine> converted;  // 4:2:2 with conversion: what the caller's lines hold after
    if (!refused && s.code == 1) {
        for (std::size_t i = 0; i < n; ++i) {
            const TenLine v = FromTenBit(s.width, luma + i * w, cb + i * (w / 2), cr + i * (w / 2), nullptr, nullptr, mode);
            converted.push_back(v);
            want.push_back({(i % 2 ? bH : aH) + (i / 2) * stepH, (i % 2 ? bL : aL) + (i / 2) * stepL, v});
        }
    } else if (!refused && s.code == 256) {
        // Rows a and b are the chroma rows to average; equal rows mean no averaging. Since a can
        // be -1, the offset is computed in signed arithmetic; an unsigned product would wrap.
        auto line = [&](std::size_t j, i32 a, i32 b) {
            const bool mean = a != b;
            return FromTenBit(s.width, luma + j * 2 * w, cb + a * std::ptrdiff_t(w), cr + a * std::ptrdiff_t(w),
                              mean ? cb + b * std::ptrdiff_t(w) : nullptr, mean ? cr + b * std::ptrdiff_t(w) : nullptr,
                              mode);
        };
        const bool phase = s.call.chromaPhase != 0;
        if (s.cls == Cls::V210Sse2) {
            // Pairs A, B; the call's first and last lines are the edges.
            const std::size_t first = frame ? s.firstLine * P : s.firstLine * P / 2;
            const std::size_t spacing = frame ? 2 * P : P;
            for (std::size_t m = 0; m < n; ++m) {
                const i32 i = i32(m / 2);
                i32 a = i, b = i;
                // For four lines in phase 0 the row pairs are 0-0, 0-1, 1-1, 1-2, and the bottom
                // edge flag turns the last into 1-1. In phase 1 they are -1-0, 0-0, 0-1, 1-1, and
                // the top edge flag turns the first into 0-0.
                if (!phase && m % 2 == 1 && !(s.call.bottomEdge && m + 1 == n)) b = i + 1;
                if (phase && m % 2 == 0 && !(s.call.topEdge && m == 0)) a = i - 1;
                want.push_back({first + m * spacing, 0, line(m, a, b)});
            }
        } else {
            // Only the split-plane classes follow the record's line step; V210 rows stay one pitch
            // apart.
            const std::size_t ls = split ? s.call.lineStep : 1;
            for (const PlanLine& p : Plan(u32(n), false, phase, s.call.topEdge != 0, s.call.bottomEdge != 0))
                want.push_back({(phase ? bH : aH) + p.line * ls * P, (phase ? bL : aL) + p.line * ls * lowP,
                                line(std::size_t(p.line), p.a, p.b)});
        }
    }

    // The buffers end 64 bytes or more past the last expected row, leaving room to notice
    // overruns, and are never empty even when no row is expected.
    std::size_t reach = 64, reachLow = 64;
    for (const Want& x : want) {
        reach = std::max(reach, x.high + P + 64);
        reachLow = std::max(reachLow, x.low + P / 4 + 64);
    }
    Picture high(reach, s.misalign), low(reachLow, s.misalign / 2), expHigh(reach, s.misalign),
        expLow(reachLow, s.misalign / 2);
    for (const Want& x : want) {
        if (split) {
            // Component order 3 is expected to give the same layout as order 1. V210 takes no
            // component order at all.
            RenderSplit(expHigh.data() + x.high, expLow.data() + x.low, x.v, s.order == 2 ? 2 : 1, sse2);
        } else {
            RenderV210(expHigh.data() + x.high, x.v, P, false);
        }
    }
    PlanarCall_t call = s.call;
    call.firstPlane = high.data();
    call.secondPlane = low.data();
    const LibraryResult_t r = f->ConvertFromPlanar(luma, cb, cr, high.data(), s.firstLine, u32(n), &call);
    const std::string what = "width " + std::to_string(s.width) + " code " + std::to_string(s.code) + " order " +
                             std::to_string(s.fieldOrder) + " lines " + std::to_string(n) + " first " +
                             std::to_string(s.firstLine) + " phase " + std::to_string(s.call.chromaPhase) + " edges " +
                             std::to_string(s.call.topEdge) + std::to_string(s.call.bottomEdge) + " pitch " +
                             std::to_string(P) + " convert " + std::to_string(mode);
    // Only an unknown field order is an error here. No lines, or an unhandled chroma code, still
    // returns 0.
    ASSERT_EQ(r, refused ? -3 : 0) << what;
    const std::size_t d = high.FirstDifference(expHigh);
    ASSERT_EQ(d, high.all().size()) << "picture byte " << high.Offset(d) << " " << what;
    const std::size_t dl = low.FirstDifference(expLow);
    ASSERT_EQ(dl, low.all().size()) << "2-bit byte " << low.Offset(dl) << " " << what;
    // The frame layout used for a single line must not be stored in the formatter, or later calls
    // would lose their field order.
    EXPECT_EQ(f->fieldOrder, s.fieldOrder) << what;
    if (!refused) {
        EXPECT_EQ(f->linePitch, u32(P)) << what;
    }
    // The caller's lines: converted in place in 4:2:2 with conversion,
    // untouched otherwise.
    std::vector<u16> lumaAfter = lumaBefore, cbAfter = cbBefore, crAfter = crBefore;
    // Only the line samples are replaced in the expected copies, so the spare samples around them
    // must come through unchanged as well.
    if (mode != 0 && s.code == 1 && !refused)
        for (std::size_t i = 0; i < n; ++i) {
            std::copy(converted[i].y.begin(), converted[i].y.end(), lumaAfter.begin() + (luma - lumaV.data()) + i * w);
            std::copy(converted[i].cb.begin(), converted[i].cb.end(), cbAfter.begin() + (cb - cbV.data()) + i * (w / 2));
            std::copy(converted[i].cr.begin(), converted[i].cr.end(), crAfter.begin() + (cr - crV.data()) + i * (w / 2));
        }
    EXPECT_EQ(lumaV, lumaAfter) << what;
    EXPECT_EQ(cbV, cbAfter) << what;
    EXPECT_EQ(crV, crAfter) << what;
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique.
std::string ClsName(const ::testing::TestParamInfo<Cls>& i) {
    static const char* const kNames[] = {"SplitScalar", "SplitSse2", "V210Scalar", "V210Sse2"};
    return kNames[int(i.param)];
}

class Yuv10TenBitInRandom : public ::testing::TestWithParam<Cls> {};

TEST_P(Yuv10TenBitInRandom, MatchesTheReference) {
    // Each class has its own fixed seed, so a failing case comes back on every run.
    std::mt19937 g(31 + int(GetParam()));
    // All widths are even, as odd ones are refused. Several sit on or beside multiples of 16 and
    // 48, where SIMD loops and V210 blocks leave remainders. With 30 draws each this makes 540
    // cases per class.
    const u32 widths[] = {2, 4, 6, 8, 14, 16, 18, 32, 34, 46, 48, 50, 52, 242, 482, 720, 1922, 1936};
    for (u32 width : widths)
        for (int rep = 0; rep < 30; ++rep) ASSERT_NO_FATAL_FAILURE(Check(Draw(g, GetParam(), width), g));
}

INSTANTIATE_TEST_SUITE_P(Classes, Yuv10TenBitInRandom,
                         ::testing::Values(Cls::SplitScalar, Cls::SplitSse2, Cls::V210Scalar, Cls::V210Sse2),
                         ClsName);

// --- through a quality resampler ---------------------------------------------------

// The resampler widens each line into its work lines and hands them to the
// formatter one line at a time (first line 0, one line, its own record):
// split-plane rows land at the record's planes, V210 rows at the host row;
// each row holds the work line's values, nothing outside the picture moves.
// Field order 4 alternates the fields: row l / 2, the second field F =
// lines x R / 2 on, the SSE2 resampler's split-plane positions 5F / 4 on.
TEST(Yuv10TenBitIn, DrivenByAQualityResampler) {
    // Source width, output width and line count: the resampler widens 48 pixels to 64, and chroma
    // from 24 to 32.
    const i32 W = 48, V = 64, H = 4;
    for (u32 fieldOrder : {1u, 4u})
    for (int opt = 0; opt < 2; ++opt)
        for (Cls c : {Cls::SplitScalar, Cls::SplitSse2, Cls::V210Scalar, Cls::V210Sse2}) {
            std::unique_ptr<CBaseQualityPolyLine> r;
            if (opt) r = std::make_unique<COptQualityPolyLine>();
            else r = std::make_unique<CBaseQualityPolyLine>();
            const bool split = IsSplit(c);
            const i32 R = split ? 2 * V : 256;  // the V210 line of 64 pixels
            ResampleParams_t p;
            p.outputKind = 1;
            p.srcWidth = W;
            p.planeLines = H;
            p.resolution = 1;
            p.componentType = split ? 64 : 1024;
            p.colorSpace = 4;
            p.ratioMode = 1;
            p.dstWidth = V;
            p.interleaveFields = 1;
            p.fieldOrder = i32(fieldOrder);
            p.inputOffset = 1;
            p.rowBytes = R;
            ASSERT_EQ(r->SetParameters(p), 0);
            auto f = MakeCls(c);
            FormatterInfo_t info = Info(u16(V), H, 1, 1);
            info.rowBytes = info.rowBytes2 = u32(R);
            ASSERT_EQ(f->Init(info), 0);
            // Source planes: line l constant 512 + 64 l (Y, then Cb, then Cr).
            std::vector<i16> src(std::size_t(2 * W * H));
            for (i32 l = 0; l < H; ++l) {
                // Each line has its own constant, 512, 576, 640 and 704 for luma, so a row that
                // lands in the wrong place does not match.
                for (i32 x = 0; x < W; ++x) src[std::size_t(l * W + x)] = i16(512 + 64 * l);
                for (i32 x = 0; x < W / 2; ++x) {
                    src[std::size_t(W * H + l * (W / 2) + x)] = i16(512 - 32 * l);
                    src[std::size_t(W * H + (W / 2) * H + l * (W / 2) + x)] = i16(512 + 32 * l);
                }
            }
            // What the filter gives for each line's constants.
            auto filtered = [&](i16 value, i32 component, i32 n) {
                std::vector<i16> in(std::size_t(W), value);
                std::vector<u16> out(std::size_t(V), 0);
                r->FilterLine4(in.data(), out.data(), component, component == 1 ? r->upTables[0] : r->upTables[1], 1);
                (void)n;
                return out[0];
            };
            Picture pic(std::size_t(2 * R * H), 0), twoBit(std::size_t(R * H), 0);
            ResampleCall_t call;
            call.lineCount = H;
            call.outputBase = pic.data();
            // V210 needs no second plane; the 2-bit buffer must then come back untouched, as the
            // comparison at the end checks.
            if (split) call.secondPlane = twoBit.data();
            ASSERT_EQ(r->Resample(src.data(), nullptr, f.get(), &call), 0);
            Picture exp(std::size_t(2 * R * H), 0), expTwo(std::size_t(R * H), 0);
            // For split planes R = 128, so F = 4 * 128 / 2 = 256 and 5F / 4 = 320.
            const std::size_t F = fieldOrder == 4 ? std::size_t(H * R / 2) : 0, F54 = opt ? 5 * F / 4 : F;
            for (i32 l = 0; l < H; ++l) {
                const std::size_t row = fieldOrder == 4 ? std::size_t(l / 2) : std::size_t(l);
                const std::size_t field = fieldOrder == 4 ? std::size_t(l % 2) : 0;
                const std::size_t at = row * std::size_t(R) + field * (split && opt ? F54 : F);
                const std::size_t lowAt = row * std::size_t(R) / 4 + field * F54;
                const u16 yv = filtered(i16(512 + 64 * l), 1, V);
                // The second source plane, Cb, is filtered as component 3 and the third, Cr, as
                // component 2; swapping the numbers would mix up the chroma expectations.
                const u16 bv = filtered(i16(512 - 32 * l), 3, V / 2);
                const u16 rv = filtered(i16(512 + 32 * l), 2, V / 2);
                // A filter that gave 0 would make the expected luma empty, and the comparison
                // below would prove little.
                ASSERT_GT(yv, 0);
                TenLine line{std::vector<u16>(std::size_t(V), yv), std::vector<u16>(std::size_t(V / 2), bv),
                             std::vector<u16>(std::size_t(V / 2), rv)};
                if (split) {
                    RenderSplit(exp.data() + at, expTwo.data() + lowAt, line, 1, IsSse2(c));
                } else {
                    RenderV210(exp.data() + at, line, std::size_t(R), false);
                }
            }
            EXPECT_EQ(pic.FirstDifference(exp), pic.all().size()) << fieldOrder << " " << opt << " " << int(c);
            EXPECT_EQ(twoBit.FirstDifference(expTwo), twoBit.all().size()) << fieldOrder << " " << opt << " " << int(c);
        }
}

}  // namespace
