// Planar 8-bit lines and 4:2:0 planes into split-plane and V210 pictures
// (ConvertFromPlanar, ConvertFromPlanar420), both twins of both layouts:
// worked values, refusals, and random lines against references written from
// the layouts, with guard bytes around every picture and plane.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "transform/yuv10/yuv10_output_formatter.h"
#include "transform/yuv10/yuv10_planar_test_util.h"
#include "transform/yuv10/yuv10_test_util.h"

namespace {

using namespace yuv10planar;

// Builds the FormatterInfo_t that the tests pass to Init. rowBytes2 sets both pitch fields; 0
// leaves the pitch to the formatter, which then takes its own line length: 2 * width for the split
// planes, V210Line(width) for V210. Colour conversion mode is zeroed here, so a test that wants
// conversion must set it afterwards, as Check does.
FormatterInfo_t Info(u16 width, u32 code, u32 order, u32 rowBytes2) {
    FormatterInfo_t info = yuv10test::EngineInfo(width, 8);
    info.chromaSubSampling = code;
    info.componentOrder = order;
    info.rowBytes = info.rowBytes2 = rowBytes2;
    info.colorConvertMode = 0;
    return info;
}

// A failed Init is only recorded, and the object is still returned: the ASSERT_ macros need a void
// function, so EXPECT_ is used here.
template <class T>
std::unique_ptr<CDCTOutputFormatter> Made(const FormatterInfo_t& info) {
    auto f = std::make_unique<T>();
    EXPECT_EQ(f->Init(info), 0);
    return f;
}

// Bytes in a V210 line: each started group of 48 pixels takes 128 bytes. Width 48 gives 128, width
// 52 gives (52 + 47) / 48 = 2 groups, so 256.
u32 V210Line(u32 w) { return (w + 47) / 48 * 128; }

// --- worked values --------------------------------------------------------------

TEST(Yuv10PlanarOut, SplitPlaneScalarOrderTwo) {
    auto f = Made<CBaseOutputFormatter_YUV_10Bit_2_8>(Info(2, 1, 2, 0));
    const u8 y[2] = {16, 235}, cb[1] = {128}, cr[1] = {240};
    // Four bytes carry the high 8 bits of two pixels, and one byte carries the low 2 bits of those
    // four samples. The 9s make sure that a byte left unwritten fails the checks.
    u8 high[4] = {9, 9, 9, 9}, low[1] = {9};
    PlanarCall_t call;
    call.firstPlane = high;
    call.secondPlane = low;
    // The samples land in the planes named by call. dst only supplies a non-null target, because a
    // null one is refused with -2.
    u8 dst;
    ASSERT_EQ(f->ConvertFromPlanar(y, cb, cr, &dst, 0, 1, &call), 0);
    // Order 2 puts chroma first: Cb, Y0, Cr, Y1.
    EXPECT_EQ(high[0], 128);
    EXPECT_EQ(high[1], 16);
    EXPECT_EQ(high[2], 240);
    EXPECT_EQ(high[3], 235);
    // An 8-bit sample scaled to 10 bits is v * 4, so its two low bits are zero and the whole
    // packed byte is 0.
    EXPECT_EQ(low[0], 0);
}

// Width 720, one line: the 704 pixels of the 22 groups are limited to
// 1..254, the last 16 are not.
TEST(Yuv10PlanarOut, SplitPlaneSse2LimitsTheGroupsOnly) {
    auto f = Made<COptOutputFormatter_YUV_10Bit_2_8>(Info(720, 1, 1, 0));
    std::vector<u8> y(720, 0), cb(360, 255), cr(360, 0);
    std::vector<u8> high(1440, 9), low(360, 9);
    PlanarCall_t call;
    call.firstPlane = high.data();
    call.secondPlane = low.data();
    ASSERT_EQ(f->ConvertFromPlanar(y.data(), cb.data(), cr.data(), high.data(), 0, 1, &call), 0);
    EXPECT_EQ(high[0], 1);
    EXPECT_EQ(high[1], 254);
    // Each pixel pair takes four high bytes. 704 limited pixels are 352 pairs, so pair 351 is the
    // last one limited (0 becomes 1) and pair 352 is the first that keeps 0 and 255.
    EXPECT_EQ(high[4 * 351], 1);
    EXPECT_EQ(high[4 * 352], 0);
    EXPECT_EQ(high[4 * 352 + 1], 255);
    for (u8 b : low) EXPECT_EQ(b, 0);
}

// Width 8: (Cb0 Y0 Cr0) (Y1 Cb1 Y2) (Cr1 Y3 Cb2) (Y4 Cr2 Y5) (Cb3 Y6 Cr3)
// (Y7 0 0); 255 gives 1020; the pitch is the V210 line, 128.
TEST(Yuv10PlanarOut, V210ScalarWidthEight) {
    auto f = Made<CBaseDCTOutputFormatterYUV_V210>(Info(8, 1, 1, 0));
    const u8 y[8] = {255, 1, 2, 3, 4, 5, 6, 7}, cb[4] = {10, 11, 12, 13}, cr[4] = {20, 21, 22, 23};
    std::vector<u8> out(256, 0xEE);
    // V210 accepts a null call here, whereas the split-plane formatters refuse one, as they need
    // its plane pointers.
    ASSERT_EQ(f->ConvertFromPlanar(y, cb, cr, out.data(), 0, 1, nullptr), 0);
    EXPECT_EQ(f->linePitch, 128u);
    const u32 fields[18] = {40, 1020, 80, 4, 44, 8, 84, 12, 48, 16, 88, 20, 52, 24, 92, 28, 0, 0};
    for (int i = 0; i < 18; ++i) EXPECT_EQ(yuv10test::Field(out.data(), i), fields[i]) << i;
    // Eight pixels fill six words, 24 bytes. The scalar ConvertFromPlanar leaves the rest of the
    // line as it was, so the guard value must survive from byte 24 on.
    for (int i = 24; i < 256; ++i) EXPECT_EQ(out[i], 0xEE) << i;
}

// Width 52 through ConvertFromPlanar420: 32 words for 48 pixels, three for
// the last four, zero words to the end of the 256-byte line.
TEST(Yuv10PlanarOut, V210Planes420WidthFiftyTwo) {
    auto f = Made<CBaseDCTOutputFormatterYUV_V210>(Info(52, 1, 1, 0));
    std::vector<u8> y(52), c(52);
    for (int i = 0; i < 52; ++i) {
        y[i] = u8(i + 1);
        // Chroma is interleaved: even bytes are Cb, odd bytes are Cr. Pixel x therefore reads c[x
        // / 2 * 2] and the byte after it; x = 51 reads c[50] and c[51].
        c[i] = u8(100 + i);
    }
    y[51] = 255;
    std::vector<u8> out(300, 0xEE);
    PlanarCall_t call;
    call.lineStep = 1;
    ASSERT_EQ(f->ConvertFromPlanar420(y.data(), c.data(), out.data(), 0, 1, &call), 0);
    for (u32 x = 0; x < 52; ++x) {
        EXPECT_EQ(yuv10test::LumaAt(out.data(), x), 4u * y[x]) << x;
        EXPECT_EQ(yuv10test::CbAt(out.data(), x), 4u * c[x / 2 * 2]) << x;
        EXPECT_EQ(yuv10test::CrAt(out.data(), x), 4u * c[x / 2 * 2 + 1]) << x;
    }
    EXPECT_EQ(yuv10test::LumaAt(out.data(), 51), 1020u);
    // The tail's four pixels hold eight samples (4 Y, 2 Cb, 2 Cr) and its three words hold nine
    // fields, so the last field of word 34 stays zero.
    EXPECT_EQ(yuv10test::Field(out.data(), 3 * 34 + 2), 0u);  // after Y3 of the tail
    for (int i = 4 * 35; i < 256; ++i) EXPECT_EQ(out[i], 0) << i;
    for (int i = 256; i < 300; ++i) EXPECT_EQ(out[i], 0xEE) << i;
}

// avg(1, 2) = 2: a half goes up. Interleaved rows one line apart (one
// chroma row per line, chroma from the row before): the SSE2 twin averages
// the row before the plane with row 0; the scalar twin reads neither edge
// flag, so its line 0 takes row 0 alone.
TEST(Yuv10PlanarOut, ChromaMeanRoundsUp) {
    const u8 y[8] = {50, 50, 0, 0, 60, 60, 0, 0};
    // Rows of one Cb/Cr pair. The pointer passed is c + 2, which makes {1, 1} the row before the
    // plane and {2, 2} row 0.
    const u8 c[6] = {1, 1, 2, 2, 2, 2};
    PlanarCall_t call;
    call.lineStep = 1;
    call.chromaPerLine = 1;
    call.chromaPhase = 1;
    u8 out[8] = {};
    auto g = Made<COptOutputFormatter_YUV_10Bit_2_8>(Info(2, 256, 1, 4));
    ASSERT_EQ(g->ConvertFromPlanar420(y, c + 2, out, 0, 2, &call), 0);
    EXPECT_EQ(out[1], 2);
    auto f = Made<CBaseOutputFormatter_YUV_10Bit_2_8>(Info(2, 256, 1, 4));
    ASSERT_EQ(f->ConvertFromPlanar420(y, c + 2, out, 0, 2, &call), 0);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(out[0], 50);
    EXPECT_EQ(out[4], 60);
}

// More than 255 groups of 48 pixels on a line: every pixel is written
// (the group count does not wrap), both V210 slots of the SSE2 twin.
TEST(Yuv10PlanarOut, V210LinesBeyond255Groups) {
    // 257 groups plus a four-pixel tail, 12340 pixels. A count held in 8 bits would wrap 257 to 1
    // and leave nearly the whole line unwritten.
    const u32 w = 48 * 257 + 4;
    auto f = Made<COptDCTOutputFormatterYUV_V210>(Info(u16(w), 1, 1, 0));
    std::vector<u8> y(w), cb(w / 2), cr(w / 2), c(w);
    for (u32 i = 0; i < w; ++i) {
        y[i] = u8(i * 7);
        c[i] = u8(i * 3);
    }
    for (u32 i = 0; i < w / 2; ++i) {
        // The separate planes hold the same samples as the interleaved row c, so one set of
        // expected values serves both calls.
        cb[i] = c[2 * i];
        cr[i] = c[2 * i + 1];
    }
    const u32 line = V210Line(w);
    PlanarCall_t call;
    call.lineStep = 1;
    // Slot 4 stands for ConvertFromPlanar and slot 5 for ConvertFromPlanar420, here and in Check.
    for (int slot = 4; slot <= 5; ++slot) {
        std::vector<u8> out(line + 64, 0xEE);
        if (slot == 4) ASSERT_EQ(f->ConvertFromPlanar(y.data(), cb.data(), cr.data(), out.data(), 0, 1, &call), 0);
        else ASSERT_EQ(f->ConvertFromPlanar420(y.data(), c.data(), out.data(), 0, 1, &call), 0);
        for (u32 x = 0; x < w; ++x) {
            ASSERT_EQ(yuv10test::LumaAt(out.data(), x), 4u * y[x]) << slot << " " << x;
            ASSERT_EQ(yuv10test::CbAt(out.data(), x), 4u * cb[x / 2]) << slot << " " << x;
            ASSERT_EQ(yuv10test::CrAt(out.data(), x), 4u * cr[x / 2]) << slot << " " << x;
        }
        for (u32 i = line; i < line + 64; ++i) ASSERT_EQ(out[i], 0xEE) << slot;
    }
}

// --- refusals -------------------------------------------------------------------

TEST(Yuv10PlanarOut, Refusals) {
    const u8 y[64] = {}, cb[32] = {}, cr[32] = {};
    // One row per formatter class. make returns a fresh object that has not been through Init,
    // which the -1 checks depend on; split marks the classes that need both plane pointers in
    // call.
    struct Maker {
        const char* name;
        std::unique_ptr<CDCTOutputFormatter> (*make)();
        bool split;
    };
    const Maker makers[] = {
        {"split scalar", [] { return std::unique_ptr<CDCTOutputFormatter>(new CBaseOutputFormatter_YUV_10Bit_2_8); }, true},
        {"split sse2", [] { return std::unique_ptr<CDCTOutputFormatter>(new COptOutputFormatter_YUV_10Bit_2_8); }, true},
        {"v210 scalar", [] { return std::unique_ptr<CDCTOutputFormatter>(new CBaseDCTOutputFormatterYUV_V210); }, false},
        {"v210 sse2", [] { return std::unique_ptr<CDCTOutputFormatter>(new COptDCTOutputFormatterYUV_V210); }, false},
    };
    for (const Maker& m : makers) {
        auto f = m.make();
        PlanarCall_t call;
        // Every pointer is null as well, so these two lines also fix the order of the checks: a
        // missing Init (-1) is reported before bad arguments (-2).
        EXPECT_EQ(f->ConvertFromPlanar(nullptr, nullptr, nullptr, nullptr, 0, 1, nullptr), -1) << m.name;
        EXPECT_EQ(f->ConvertFromPlanar420(nullptr, nullptr, nullptr, 0, 1, nullptr), -1) << m.name;
        ASSERT_EQ(f->Init(Info(32, 1, 1, 0)), 0);
        std::vector<u8> pic(512, 0xEE), low(512, 0xEE);
        call.firstPlane = pic.data();
        call.secondPlane = low.data();
        call.lineStep = 1;
        EXPECT_EQ(f->ConvertFromPlanar(y, cb, nullptr, pic.data(), 0, 1, &call), -2) << m.name;
        EXPECT_EQ(f->ConvertFromPlanar(y, cb, cr, nullptr, 0, 1, &call), -2) << m.name;
        EXPECT_EQ(f->ConvertFromPlanar420(y, nullptr, pic.data(), 0, 1, &call), -2) << m.name;
        EXPECT_EQ(f->ConvertFromPlanar420(y, cb, pic.data(), 0, 1, nullptr), -2) << m.name;
        if (m.split) {
            // Works on a copy, so that call keeps both planes for the checks that follow.
            PlanarCall_t noLow = call;
            noLow.secondPlane = nullptr;
            EXPECT_EQ(f->ConvertFromPlanar(y, cb, cr, pic.data(), 0, 1, &noLow), -2) << m.name;
            EXPECT_EQ(f->ConvertFromPlanar(y, cb, cr, pic.data(), 0, 1, nullptr), -2) << m.name;
        }
        // Odd widths and (V210) short pitches: -5, nothing written.
        f->width = 31;
        EXPECT_EQ(f->ConvertFromPlanar(y, cb, cr, pic.data(), 0, 1, &call), -5) << m.name;
        EXPECT_EQ(f->ConvertFromPlanar420(y, cb, pic.data(), 0, 1, &call), -5) << m.name;
        f->width = 32;
        if (!m.split) {
            // Width 32 needs 128 bytes, so 127 is one byte short. linePitch is set to 7 as a
            // marker: a refused call must change neither field.
            f->rowBytes2 = 127;
            f->linePitch = 7;
            EXPECT_EQ(f->ConvertFromPlanar(y, cb, cr, pic.data(), 0, 1, &call), -5) << m.name;
            EXPECT_EQ(f->ConvertFromPlanar420(y, cb, pic.data(), 0, 1, &call), -5) << m.name;
            EXPECT_EQ(f->linePitch, 7u) << m.name;
            EXPECT_EQ(f->rowBytes2, 127u) << m.name;
        }
        // Covers all the refused calls above at once, since none of them may touch either buffer.
        for (u8 b : pic) ASSERT_EQ(b, 0xEE) << m.name;
        for (u8 b : low) ASSERT_EQ(b, 0xEE) << m.name;
        // Chroma codes other than 1 and 256: nothing written (the SSE2
        // twins' slot 4 and every slot 5).
        f->rowBytes2 = 0;
        f->chromaSubSampling = 2;
        EXPECT_EQ(f->ConvertFromPlanar420(y, cb, pic.data(), 0, 1, &call), 0) << m.name;
        for (u8 b : pic) ASSERT_EQ(b, 0xEE) << m.name;
    }
    // The scalar V210 slot 5 writes at full size only.
    CBaseDCTOutputFormatterYUV_V210 v;
    // The call still returns 0 at this resolution, so only the untouched buffer shows that nothing
    // was written.
    FormatterInfo_t half = Info(32, 1, 1, 0);
    half.resolution = 2;
    ASSERT_EQ(v.Init(half), 0);
    std::vector<u8> pic(512, 0xEE);
    PlanarCall_t call;
    call.lineStep = 1;
    EXPECT_EQ(v.ConvertFromPlanar420(y, cb, pic.data(), 0, 1, &call), 0);
    for (u8 b : pic) ASSERT_EQ(b, 0xEE);
}

// --- random lines against the references ------------------------------------------

enum class Cls { SplitScalar, SplitSse2, V210Scalar, V210Sse2 };

std::unique_ptr<CDCTOutputFormatter> MakeCls(Cls c) {
    switch (c) {
    case Cls::SplitScalar: return std::make_unique<CBaseOutputFormatter_YUV_10Bit_2_8>();
    case Cls::SplitSse2: return std::make_unique<COptOutputFormatter_YUV_10Bit_2_8>();
    case Cls::V210Scalar: return std::make_unique<CBaseDCTOutputFormatterYUV_V210>();
    default: return std::make_unique<COptDCTOutputFormatterYUV_V210>();
    }
}
bool IsSplit(Cls c) { return c == Cls::SplitScalar || c == Cls::SplitSse2; }
bool IsSse2(Cls c) { return c == Cls::SplitSse2 || c == Cls::V210Sse2; }

// Even widths only, as odd ones are refused. They sit on and around multiples of 16, 32 and 48, so
// that whole groups, tails and lines made of a tail alone all occur; 1936 is 40 groups of 48 plus
// 16.
const u32 kWidths[] = {2, 4, 6, 8, 14, 16, 18, 30, 32, 34, 40, 46, 48, 50, 52, 94, 96, 242, 482, 720, 1922, 1936};

// One random call. rowBytes2 may be 0 for the default pitch; misalign shifts the pictures and,
// reduced by small moduli, the source pointers.
struct Setup {
    Cls cls;
    u32 width, code, order, rowBytes2, lineCount, firstLine;
    u32 convertEnable, convertMode;
    PlanarCall_t call;
    std::size_t misalign;
};

// Draws one call's parameters.
Setup Draw(std::mt19937& g, Cls cls, u32 width, bool planes420) {
    Setup s{};
    s.cls = cls;
    s.width = width;
    // 1 and 256 come up four times in five. Code 8 is neither: the scalar ConvertFromPlanar still
    // treats it as 4:2:2, and the other paths must write nothing.
    const u32 codes[] = {1, 256, 1, 256, 8};
    s.code = codes[g() % 5];
    s.order = 1 + g() % 3;
    const u32 line = IsSplit(cls) ? 2 * width : V210Line(width);
    // Default, exact or padded pitch. Split-plane padding is any 1 to 80 bytes; V210 padding is a
    // multiple of 4, which keeps lines on word boundaries. For split width 32 that means 0, 64 or
    // 65 to 144.
    const u32 pitches[] = {0, line, line + u32(IsSplit(cls) ? 1 + g() % 80 : 4 * (1 + g() % 20))};
    s.rowBytes2 = pitches[g() % 3];
    // Zero lines is a valid draw: the call must return 0 and leave the pictures alone.
    s.lineCount = g() % 6;
    s.firstLine = g() % 3;
    s.convertEnable = g() % 3 == 0 ? 1 : 0;
    s.convertMode = g() % 2 == 0 ? 8 : 4;
    s.call.chromaPhase = g() % 2;
    s.call.chromaPerLine = g() % 2 == 0 ? 1 : 0;
    s.call.lineStep = u8(1 + g() % 3);
    s.call.topEdge = g() % 2;
    s.call.bottomEdge = g() % 2;
    s.misalign = g() % 16;
    (void)planes420;
    return s;
}

// What the call must write, line by line: target offset and values.
struct Want {
    std::size_t at;
    TenLine v;
};

// Runs one call against a reference in three steps: list the lines the call must write, render
// them into pictures prepared like the real targets, then compare every byte, guards included. An
// empty list therefore demands that nothing is written.
void Check(const Setup& s, bool slot5, std::mt19937& g) {
    auto f = MakeCls(s.cls);
    FormatterInfo_t info = Info(u16(s.width), s.code, s.order, s.rowBytes2);
    info.colorConvertEnable = s.convertEnable;
    info.colorConvertMode = s.convertMode;
    ASSERT_EQ(f->Init(info), 0);
    const bool split = IsSplit(s.cls), sse2 = IsSse2(s.cls);
    const std::size_t w = s.width;
    const std::size_t P = split ? (s.rowBytes2 != 0 ? s.rowBytes2 : 2 * w) : (s.rowBytes2 != 0 ? s.rowBytes2 : V210Line(s.width));
    const u32 n = s.lineCount;
    const std::size_t rows = std::size_t(s.firstLine) + n + 3;

    // Sources: luma lines 2w apart (or packed: w), chroma rows with one row
    // before the pointer.
    const std::vector<u8> lumaPlane = RandomBytes(g, rows * 2 * w + 16);
    const std::vector<u8> cbPlane = RandomBytes(g, (rows + 1) * 2 * w + 16);
    const std::vector<u8> crPlane = RandomBytes(g, (rows + 1) * 2 * w + 16);
    const u8* luma = lumaPlane.data() + s.misalign % 7;
    // Starts one full row of 2 * w bytes into the buffer, so that a plan may use chroma row -1
    // without reading before the allocation.
    const u8* cb = cbPlane.data() + 2 * w + s.misalign % 5;
    const u8* cr = crPlane.data() + 2 * w + s.misalign % 3;

    std::vector<Want> want;
    // The scalar ConvertFromPlanar reads lines packed at w and w / 2 bytes and writes them one
    // pitch apart. It takes no account of firstLine, lineStep or colour conversion.
    const bool scalarLines = !sse2 && !slot5;  // packed lines, any code as 4:2:2
    const bool perLine = s.call.chromaPerLine == 1;
    const bool phase = s.call.chromaPhase != 0;
    // The scalar classes do not read the edge flags, so their plan is always made as if both edges
    // were set.
    const bool top = sse2 ? s.call.topEdge != 0 : true, bottom = sse2 ? s.call.bottomEdge != 0 : true;
    // The SSE2 split-plane class limits whole lines in 4:2:0 and in slot 5. The 4:2:2 branch of
    // slot 4 differs and limits only full groups of 32 pixels: 32 of the pixels at width 50.
    const u32 limitAll = sse2 && split ? s.width : 0;
    u32 convertMode = 0;
    if (scalarLines) {
        for (u32 k = 0; k < n; ++k)
            want.push_back({k * P, FromBytes(s.width, luma + k * w, cb + k * (w / 2), cr + k * (w / 2), nullptr,
                                             nullptr, 1, 0, 0)});
    } else if (!slot5) {
        // SSE2 slot 4.
        if (s.code == 1) {
            convertMode = (split ? s.convertEnable == 1 : s.convertEnable != 0) ? s.convertMode : 0;
            const std::size_t step = n > 1 ? s.call.lineStep : 1;
            for (u32 k = 0; k < n; ++k) {
                const std::size_t src = n > 1 ? s.firstLine + k : 0;
                want.push_back({k * step * P, FromBytes(s.width, luma + src * 2 * w, cb + src * w, cr + src * w,
                                                        nullptr, nullptr, 1, convertMode,
                                                        split ? u32(32 * (w / 32)) : 0)});
            }
        } else if (s.code == 256) {
            convertMode = s.convertEnable != 0 ? s.convertMode : 0;
            // Signed, because a row index from Plan can be -1 and must give a negative offset.
            // Where Plan names the same row twice, the second-row pointers are passed as null and
            // there is no mean to take.
            const std::ptrdiff_t S = std::ptrdiff_t(perLine ? w / 2 : w);
            for (const PlanLine& p : Plan(n, perLine, phase, s.call.topEdge != 0, s.call.bottomEdge != 0))
                want.push_back({p.line * s.call.lineStep * P,
                                FromBytes(s.width, luma + p.line * 2 * w, cb + p.a * S, cr + p.a * S,
                                          p.b != p.a ? cb + p.b * S : nullptr, p.b != p.a ? cr + p.b * S : nullptr, 1,
                                          convertMode, limitAll)});
        }
    } else {
        // Slot 5: luma lines 2w apart, interleaved chroma rows (cb plane).
        convertMode = sse2 && s.convertEnable != 0 ? s.convertMode : 0;
        const std::size_t step = std::size_t(s.call.lineStep) * P;
        if (s.code == 1) {
            for (u32 i = 0; i < n; ++i)
                want.push_back({i * step, FromBytes(s.width, luma + i * 2 * w, cb + i * 2 * w, cb + i * 2 * w + 1,
                                                    nullptr, nullptr, 2, convertMode, limitAll)});
        } else if (s.code == 256) {
            // An interleaved row holds Cb and Cr together, so the distance between rows is twice
            // that of the separate planes in slot 4.
            const std::ptrdiff_t S = std::ptrdiff_t(perLine ? w : 2 * w);
            for (const PlanLine& p : Plan(n, perLine, phase, top, bottom))
                want.push_back({p.line * step,
                                FromBytes(s.width, luma + p.line * 2 * w, cb + p.a * S, cb + p.a * S + 1,
                                          p.b != p.a ? cb + p.b * S : nullptr, p.b != p.a ? cb + p.b * S + 1 : nullptr,
                                          2, convertMode, limitAll)});
        }
    }

    // Pictures: the last line's reach, generously.
    std::size_t reach = 0;
    for (const Want& x : want) reach = std::max(reach, x.at + P + 64);
    // Keeps the pictures non-empty when no line is expected, so that stray writes still have bytes
    // to show up in.
    reach = std::max<std::size_t>(reach, 64);
    Picture high(reach, s.misalign), low(reach / 4 + 64, s.misalign / 2);
    Picture expHigh(reach, s.misalign), expLow(reach / 4 + 64, s.misalign / 2);
    PlanarCall_t call = s.call;
    call.firstPlane = high.data();
    call.secondPlane = low.data();
    for (const Want& x : want) {
        if (split) {
            const std::size_t lowAt = slot5 ? 0 : x.at / P * (P / 4);
            // Orders 1 and 3 give the same layout; only 2 puts chroma first.
            RenderSplit(expHigh.data() + x.at, slot5 ? nullptr : expLow.data() + lowAt, x.v, s.order == 2 ? 2 : 1,
                        false);
        } else {
            const bool clears = sse2;
            // The SSE2 class clears each line up to the pitch. The scalar class differs by slot:
            // slot 4 leaves the bytes after its last word alone, slot 5 writes zero words to the
            // end of the V210 line.
            RenderV210(expHigh.data() + x.at, x.v, clears ? P : 0, slot5 && !sse2);
        }
    }
    LibraryResult_t r;
    // Slot 5 takes cb as its interleaved chroma plane and gets 0 as first line, which is why its
    // reference lines do not use firstLine.
    if (slot5) r = f->ConvertFromPlanar420(luma, cb, high.data(), 0, n, &call);
    else r = f->ConvertFromPlanar(luma, cb, cr, high.data(), s.firstLine, n, &call);
    ASSERT_EQ(r, 0);
    const std::size_t d = high.FirstDifference(expHigh);
    // FirstDifference returns the size of the buffer when the pictures are equal.
    ASSERT_EQ(d, high.all().size()) << "picture byte " << high.Offset(d) << " width " << s.width << " code " << s.code
                                    << " lines " << n << " perLine " << perLine << " phase " << phase << " edges "
                                    << s.call.topEdge << s.call.bottomEdge << " pitch " << P;
    const std::size_t dl = low.FirstDifference(expLow);
    ASSERT_EQ(dl, low.all().size()) << "2-bit plane byte " << low.Offset(dl) << " width " << s.width;
}

// Gives each parameter a readable test name in place of its index.
std::string ClsName(const ::testing::TestParamInfo<Cls>& i) {
    static const char* const kNames[] = {"SplitScalar", "SplitSse2", "V210Scalar", "V210Sse2"};
    return kNames[int(i.param)];
}

class Yuv10PlanarRandom : public ::testing::TestWithParam<Cls> {};

TEST_P(Yuv10PlanarRandom, ConvertFromPlanarMatchesTheReference) {
    // A fixed seed per class makes every run draw the same calls, so a failure can be repeated.
    std::mt19937 g(11 + int(GetParam()));
    for (u32 width : kWidths)
        for (int rep = 0; rep < 12; ++rep) {
            // An ASSERT inside Check leaves only Check; this wrapper stops the test as well, so
            // the first bad case is not buried under later ones.
            ASSERT_NO_FATAL_FAILURE(Check(Draw(g, GetParam(), width, false), false, g));
        }
}

TEST_P(Yuv10PlanarRandom, ConvertFromPlanar420MatchesTheReference) {
    // Seeds 23 to 26 do not overlap the 11 to 14 of the test above, so the two tests draw
    // different sequences.
    std::mt19937 g(23 + int(GetParam()));
    for (u32 width : kWidths)
        for (int rep = 0; rep < 12; ++rep) {
            ASSERT_NO_FATAL_FAILURE(Check(Draw(g, GetParam(), width, true), true, g));
        }
}

INSTANTIATE_TEST_SUITE_P(Classes, Yuv10PlanarRandom,
                         ::testing::Values(Cls::SplitScalar, Cls::SplitSse2, Cls::V210Scalar, Cls::V210Sse2),
                         ClsName);

}  // namespace
