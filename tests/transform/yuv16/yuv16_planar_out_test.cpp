// Planar 8-bit lines into the 16-bit and float YCbCr layouts:
// ConvertFromPlanar and ConvertFromPlanar420, both twins.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "transform/dct/dct_test_util.h"
#include "transform/protected_page.h"
#include "transform/yuv16/yuv16_10bit_in.h"
#include "transform/yuv16/yuv16_coding.h"
#include "transform/yuv16/yuv16_planar420.h"
#include "transform/yuv16/yuv16_test_util.h"
#include "transform/yuv8/yuv8_output_formatter.h"

using dcttest::Guarded;
using dcttest::Random;
using namespace yuv16_test;

namespace {

constexpr i16 kUntouched = i16(0x7EEE);

i16 L(u32 byte) { return yuv16::Luma2_14(byte * 256); }
i16 C(u32 byte) { return yuv16::Chroma2_14(byte * 256); }

std::unique_ptr<CDCTOutputFormatter> Make(Layout layout, Twin twin, FormatterInfo_t info) {
    auto f = MakeOutput(layout, twin);
    EXPECT_EQ(f->Init(info), 0);
    return f;
}

FormatterInfo_t PlanarInfo(u16 width, u32 code = 1) {
    FormatterInfo_t info = EngineInfo(width, 16);
    info.chromaSubSampling = code;
    info.rowBytes2 = 4u * width;
    return info;
}

struct Planes {
    std::vector<u8> y, cb, cr;
    Planes(u32 width, u32 lines, u8 yv, u8 cbv, u8 crv)
        : y(std::size_t(width) * lines + 64, yv), cb(std::size_t(width) * lines + 64, cbv),
          cr(std::size_t(width) * lines + 64, crv) {}
};

// --- ConvertFromPlanar -------------------------------------------------------

TEST(Yuv16PlanarLines, WorkedValuesOfBothTwins) {
    struct Case {
        Twin twin;
        u16 width;
        u8 byte;
        u32 pixel;  // the pixel looked at
        i16 luma, chroma;
    };
    const Case cases[] = {
        {Twin::Base, 64, 0, 0, -1197, -9362},   {Twin::Base, 64, 255, 40, 17880, 9289},
        {Twin::Opt, 64, 255, 40, 17805, 9216},  // inside the 32-pixel groups
        {Twin::Opt, 34, 255, 32, 17880, 9289},  // the pairs after them
        {Twin::Opt, 64, 0, 2, -1122, -9289},    {Twin::Opt, 34, 0, 32, -1122, -9289},
        {Twin::Base, 16, 16, 4, 0, -8192},      {Twin::Opt, 16, 235, 4, 16384, 7826},
    };
    for (const Case& c : cases) {
        auto f = Make(Layout::L2_14, c.twin, PlanarInfo(c.width));
        Planes p(c.width, 1, c.byte, c.byte, c.byte);
        Guarded<i16> out(2u * c.width, kUntouched);
        ASSERT_EQ(f->ConvertFromPlanar(p.y.data(), p.cb.data(), p.cr.data(), out.data(), 0, 1, nullptr), 0);
        EXPECT_TRUE(out.GuardsIntact());
        EXPECT_EQ(out[2 * c.pixel], c.luma) << Name(c.twin) << " width " << c.width << " byte " << int(c.byte);
        EXPECT_EQ(out[2 * c.pixel + 1], c.chroma) << Name(c.twin) << " width " << c.width;
        EXPECT_EQ(out[2 * c.width - 1], c.chroma) << "the last pixel is written";
    }
}

// For bytes 1..254 the SSE2 twin's line equals the scalar twin's (width 720:
// 22 groups and 8 pairs), in either component order.
TEST(Yuv16PlanarLines, TwinsAgreeOnInnerBytes) {
    Random rnd(720);
    for (u32 order : {1u, 2u}) {
        Planes p(720, 1, 0, 0, 0);
        for (u8& b : p.y) b = u8(rnd.Int(1, 254));
        for (u8& b : p.cb) b = u8(rnd.Int(1, 254));
        for (u8& b : p.cr) b = u8(rnd.Int(1, 254));
        std::vector<i16> lines[2];
        for (Twin t : kTwins) {
            FormatterInfo_t info = PlanarInfo(720);
            info.componentOrder = order;
            auto f = Make(Layout::L2_14, t, info);
            Guarded<i16> out(1440, kUntouched);
            ASSERT_EQ(f->ConvertFromPlanar(p.y.data(), p.cb.data(), p.cr.data(), out.data(), 0, 1, nullptr), 0);
            EXPECT_TRUE(out.GuardsIntact());
            lines[t == Twin::Base ? 0 : 1].assign(out.data(), out.data() + 1440);
        }
        EXPECT_EQ(lines[0], lines[1]);
        if (order == 2) {
            EXPECT_EQ(lines[0][0], C(p.cb[0]));
            EXPECT_EQ(lines[0][1], L(p.y[0]));
        }
    }
}

// An odd width is refused before anything is written (width 33 and 7), in
// both twins and both roads of the SSE2 twin.
TEST(Yuv16PlanarLines, OddWidthsWriteNothing) {
    for (u16 width : {u16(33), u16(7)})
        for (Twin t : kTwins)
            for (u32 code : {1u, 256u}) {
                auto f = Make(Layout::L2_14, t, PlanarInfo(width, code));
                Planes p(width, 4, 100, 100, 100);
                Guarded<i16> out(8u * width * 4, kUntouched);
                PlanarCall_t call;
                call.lineStep = 1;
                EXPECT_EQ(f->ConvertFromPlanar(p.y.data(), p.cb.data(), p.cr.data(), out.data(), 0, 2, &call), -5)
                    << Name(t) << " width " << width << " code " << code;
                EXPECT_EQ(std::vector<i16>(out.data(), out.data() + out.size()),
                          std::vector<i16>(out.size(), kUntouched));
            }
}

TEST(Yuv16PlanarLines, ResultsAndCodes) {
    for (Twin t : kTwins) {
        auto fresh = MakeOutput(Layout::L2_14, t);
        EXPECT_EQ(fresh->ConvertFromPlanar(nullptr, nullptr, nullptr, nullptr, 0, 1, nullptr), -1);
        auto f = Make(Layout::L2_14, t, PlanarInfo(16));
        Planes p(16, 2, 50, 60, 70);
        i16 out[64];
        EXPECT_EQ(f->ConvertFromPlanar(p.y.data(), nullptr, p.cr.data(), out, 0, 1, nullptr), -2);
        // Two lines read the record: a null one is refused by the SSE2 twin.
        const LibraryResult_t two = f->ConvertFromPlanar(p.y.data(), p.cb.data(), p.cr.data(), out, 0, 2, nullptr);
        EXPECT_EQ(two, t == Twin::Opt ? -2 : 0);
        // Code 8: the SSE2 twin writes nothing, the scalar twin the 4:2:2 line.
        auto g = Make(Layout::L2_14, t, PlanarInfo(16, 8));
        Guarded<i16> line(32, kUntouched);
        EXPECT_EQ(g->ConvertFromPlanar(p.y.data(), p.cb.data(), p.cr.data(), line.data(), 0, 1, nullptr), 0);
        EXPECT_EQ(line[0], t == Twin::Opt ? kUntouched : L(50));
    }
    // The three other layouts' members write nothing.
    const std::pair<Layout, Twin> none[] = {
        {Layout::L10_6, Twin::Base}, {Layout::Float, Twin::Base}, {Layout::Float, Twin::Opt}};
    for (const auto& [layout, twin] : none) {
        auto f = Make(layout, twin, PlanarInfo(16));
        Planes p(16, 1, 50, 60, 70);
        Guarded<float> out(32, 1.0f);
        EXPECT_EQ(f->ConvertFromPlanar(p.y.data(), p.cb.data(), p.cr.data(), out.data(), 0, 1, nullptr), 0);
        EXPECT_EQ(out[0], 1.0f);
    }
}

// Two lines: the SSE2 twin writes them lineStep lines apart and reads the
// second at luma + 2 width, cb + width; the scalar twin writes consecutive
// lines from planes packed line after line.
TEST(Yuv16PlanarLines, TwoLines) {
    const u16 W = 24;
    Planes p(W, 4, 0, 0, 0);
    for (std::size_t i = 0; i < p.y.size(); ++i) p.y[i] = u8(10 + i / W);
    for (std::size_t i = 0; i < p.cb.size(); ++i) p.cb[i] = p.cr[i] = u8(100 + i / (W / 2));
    for (Twin t : kTwins) {
        auto f = Make(Layout::L2_14, t, PlanarInfo(W));
        const std::size_t R = 2 * W;  // samples per host line
        Guarded<i16> out(R * 4, kUntouched);
        PlanarCall_t call;
        call.lineStep = 2;
        ASSERT_EQ(f->ConvertFromPlanar(p.y.data(), p.cb.data(), p.cr.data(), out.data(), 0, 2, &call), 0);
        EXPECT_TRUE(out.GuardsIntact());
        if (t == Twin::Opt) {
            EXPECT_EQ(out[0], L(10));
            EXPECT_EQ(out[2 * R], L(12));       // luma line 2
            EXPECT_EQ(out[2 * R + 1], C(102));  // chroma at cb + width: chroma line 2
            EXPECT_EQ(out[R], kUntouched);
            EXPECT_EQ(out[2 * R + R - 1], C(102));  // the whole width
        } else {
            EXPECT_EQ(out[R], L(11));
            EXPECT_EQ(out[R + 1], C(101));
            EXPECT_EQ(out[2 * R], kUntouched);
        }
    }
}

// 4:2:0 planes of the SSE2 twin: line sources, the colour step of the paired
// modes, too few lines, a zero pitch.
TEST(Yuv16PlanarLines, Sse2FourTwoZeroPlanes) {
    const u16 W = 16;
    const std::size_t R = 2 * W;
    // Chroma lines j hold 100 + j (paired modes read them width apart).
    Planes p(W, 8, 77, 0, 0);
    for (std::size_t i = 0; i < p.cb.size(); ++i) p.cb[i] = p.cr[i] = u8(100 + i / W);
    auto f = Make(Layout::L2_14, Twin::Opt, PlanarInfo(W, 256));
    PlanarCall_t call;
    call.lineStep = 1;
    call.bottomEdge = 1;
    Guarded<i16> out(R * 6, kUntouched);
    ASSERT_EQ(f->ConvertFromPlanar(p.y.data(), p.cb.data(), p.cr.data(), out.data(), 0, 4, &call), 0);
    EXPECT_TRUE(out.GuardsIntact());
    const i16 want[4] = {C(100), C(101), C(101), C(101)};  // 0; mean(100, 101) = 101; 1; 1 alone
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[R * i + 1], want[i]) << "line " << i;
    EXPECT_EQ(out[R * 4], kUntouched);

    // Too few lines for a paired mode: nothing, not even before dest.
    Guarded<i16> few(R * 2, kUntouched);
    EXPECT_EQ(f->ConvertFromPlanar(p.y.data(), p.cb.data(), p.cr.data(), few.data(), 0, 1, &call), 0);
    EXPECT_TRUE(few.GuardsIntact());
    EXPECT_EQ(few[0], kUntouched);
    EXPECT_EQ(f->ConvertFromPlanar(p.y.data(), p.cb.data(), p.cr.data(), few.data(), 0, 2, nullptr), -2);

    // A zero pitch takes the default pitch, not every line at dest.
    FormatterInfo_t info = PlanarInfo(W, 256);
    info.rowBytes2 = 0;
    auto g = Make(Layout::L2_14, Twin::Opt, info);
    Guarded<i16> wide(R * 2 * 4, kUntouched);
    ASSERT_EQ(g->ConvertFromPlanar(p.y.data(), p.cb.data(), p.cr.data(), wide.data(), 0, 2, &call), 0);
    EXPECT_EQ(wide[1], C(100));
    EXPECT_EQ(wide[2 * R + 1], C(100));  // 8 x width bytes further

    // The colour step: luma 100, Cb 240, Cr 128.
    struct Colour {
        u32 mode, perLine;
        u8 y, cb, cr;
    };
    const Colour colours[] = {{8, 0, 87, 242, 136}, {4, 0, 111, 239, 120}, {8, 1, 100, 240, 128}};
    for (const Colour& c : colours) {
        FormatterInfo_t ci = PlanarInfo(W, 256);
        ci.colorConvertEnable = 1;
        ci.colorConvertMode = c.mode;
        auto h = Make(Layout::L2_14, Twin::Opt, ci);
        Planes q(W, 4, 100, 240, 128);
        PlanarCall_t cc;
        cc.lineStep = 1;
        cc.chromaPerLine = c.perLine;
        cc.bottomEdge = 1;
        Guarded<i16> o(R * 2, kUntouched);
        ASSERT_EQ(h->ConvertFromPlanar(q.y.data(), q.cb.data(), q.cr.data(), o.data(), 0, 2, &cc), 0);
        EXPECT_EQ(o[0], L(c.y)) << "mode " << c.mode << " perLine " << c.perLine;
        EXPECT_EQ(o[1], C(c.cb));
        EXPECT_EQ(o[3], C(c.cr));
    }
}

// --- ConvertFromPlanar420 ----------------------------------------------------

TEST(Yuv16Planes420, WorkedValues) {
    // Mode D of four lines: line 1 takes the mean of chroma lines 0 and 1.
    const u16 W = 16;
    struct Case {
        Layout layout;
        Twin twin;
        u8 a, b;        // chroma bytes of lines 0 and 1
        float luma0;    // luma of byte 0 on line 0
        float mean;     // the Cb of line 1
    };
    const Case cases[] = {
        {Layout::L2_14, Twin::Base, 1, 2, -1197, -9253}, {Layout::L2_14, Twin::Opt, 1, 2, -1122, -9216},
        {Layout::L10_6, Twin::Base, 1, 2, 0, 384},       {Layout::L10_6, Twin::Opt, 1, 2, 256, 512},
    };
    for (const Case& c : cases) {
        FormatterInfo_t info = PlanarInfo(W, 256);
        auto f = Make(c.layout, c.twin, info);
        std::vector<u8> luma(8 * W, 0), chroma(4 * W, 0);
        for (u32 i = 0; i < 2 * W; ++i) chroma[i] = c.a;              // line 0 (s = 2 w bytes)
        for (u32 i = 2 * W; i < 4 * W; ++i) chroma[i] = c.b;          // line 1
        PlanarCall_t call;
        call.lineStep = 1;
        call.bottomEdge = 1;
        Guarded<u16> out(4 * 2 * W, u16(kUntouched));
        ASSERT_EQ(f->ConvertFromPlanar420(luma.data(), chroma.data(), out.data(), 0, 4, &call), 0);
        EXPECT_TRUE(out.GuardsIntact());
        auto as = [&](u16 v) { return c.layout == Layout::L2_14 ? float(i16(v)) : float(v); };
        EXPECT_EQ(as(out[0]), c.luma0) << Name(c.twin);
        EXPECT_EQ(as(out[2 * W + 1]), c.mean) << Name(c.twin) << " layout " << int(c.layout);
    }
    // Float, scalar: luma 16, 235; chroma 16, 128, 240.
    FormatterInfo_t info = PlanarInfo(W, 1);
    info.rowBytes2 = 8 * W;
    auto f = Make(Layout::Float, Twin::Base, info);
    std::vector<u8> luma(2 * W, 16), chroma(2 * W, 128);
    luma[1] = 235;
    chroma[0] = 16;
    chroma[1] = 240;
    PlanarCall_t call;
    call.lineStep = 1;
    Guarded<float> out(2 * W, -9.0f);
    ASSERT_EQ(f->ConvertFromPlanar420(luma.data(), chroma.data(), out.data(), 0, 1, &call), 0);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], -0.5f);
    EXPECT_EQ(out[2], 0.99999994f);
    EXPECT_EQ(out[3], 0.5f);
    EXPECT_EQ(out[5], 0.0f);
}

// Mode D with five lines writes lines 0 to 3: line 1 the mean of chroma
// lines 0 and 1, line 3 line 1 alone (scalar; SSE2 with bottomEdge); mode E
// of the SSE2 twin without topEdge: line 0 the mean of the line before the
// chroma pointer and the first.
TEST(Yuv16Planes420, LineSourcesByMode) {
    const u16 W = 16;
    const std::size_t s = 2 * W, R = 2 * W;
    std::vector<u8> luma(8 * s, 50), chromaStore(9 * s);
    for (std::size_t i = 0; i < chromaStore.size(); ++i) chromaStore[i] = u8(100 + 4 * (i / s));  // line -1: 100
    const u8* chroma = chromaStore.data() + s;
    for (Twin t : kTwins) {
        auto f = Make(Layout::L10_6, t, PlanarInfo(W, 256));
        PlanarCall_t call;
        call.lineStep = 1;
        call.bottomEdge = 1;
        Guarded<u16> out(R * 6, u16(kUntouched));
        ASSERT_EQ(f->ConvertFromPlanar420(luma.data(), chroma, out.data(), 0, 5, &call), 0);
        EXPECT_TRUE(out.GuardsIntact());
        const u32 want[4] = {104, 106, 108, 108};  // 0, mean(0, 1), 1, 1
        for (int i = 0; i < 4; ++i) EXPECT_EQ(out[R * i + 1], u16(want[i] * 256)) << Name(t) << " line " << i;
        EXPECT_EQ(out[R * 4], u16(kUntouched)) << "line 4 is not written";
        // Mode E without topEdge.
        call.chromaPhase = 1;
        call.topEdge = 0;
        Guarded<u16> e(R * 4, u16(kUntouched));
        ASSERT_EQ(f->ConvertFromPlanar420(luma.data(), chroma, e.data(), 0, 2, &call), 0);
        EXPECT_EQ(e[1], u16((t == Twin::Opt ? 102 : 104) * 256)) << Name(t);
        EXPECT_EQ(e[R + 1], u16(104 * 256)) << Name(t);
    }
}

TEST(Yuv16Planes420, GeometryResultsAndMends) {
    const u16 W = 24;
    for (Twin t : kTwins) {
        // -1 before the pointers, -2 for a null record or plane.
        auto fresh = MakeOutput(Layout::L2_14, t);
        EXPECT_EQ(fresh->ConvertFromPlanar420(nullptr, nullptr, nullptr, 0, 2, nullptr), -1);
        auto f = Make(Layout::L2_14, t, PlanarInfo(W, 1));
        std::vector<u8> luma(4 * W, 60), chroma(4 * W, 128);
        i16 buf[256];
        EXPECT_EQ(f->ConvertFromPlanar420(luma.data(), chroma.data(), buf, 0, 1, nullptr), -2);
        PlanarCall_t call;
        call.lineStep = 2;
        EXPECT_EQ(f->ConvertFromPlanar420(nullptr, chroma.data(), buf, 0, 1, &call), -2);
        // Width 24: all 24 pixels of each line, lineStep 2 lines apart.
        const std::size_t R = 2 * W;
        Guarded<i16> out(R * 4, kUntouched);
        ASSERT_EQ(f->ConvertFromPlanar420(luma.data(), chroma.data(), out.data(), 0, 2, &call), 0);
        EXPECT_TRUE(out.GuardsIntact());
        EXPECT_EQ(out[R - 1], C(128)) << Name(t) << ": the last pixel";
        EXPECT_EQ(out[R], kUntouched);
        EXPECT_EQ(out[2 * R + R - 2], L(60));
        // Component order 2.
        FormatterInfo_t info = PlanarInfo(W, 1);
        info.componentOrder = 2;
        auto g = Make(Layout::L2_14, t, info);
        Guarded<i16> o2(R, kUntouched);
        ASSERT_EQ(g->ConvertFromPlanar420(luma.data(), chroma.data(), o2.data(), 0, 1, &call), 0);
        EXPECT_EQ(o2[0], C(128));
        EXPECT_EQ(o2[1], L(60));
        // Code 32: nothing.
        auto h = Make(Layout::L2_14, t, PlanarInfo(W, 32));
        Guarded<i16> o3(R, kUntouched);
        EXPECT_EQ(h->ConvertFromPlanar420(luma.data(), chroma.data(), o3.data(), 0, 1, &call), 0);
        EXPECT_EQ(o3[0], kUntouched);
    }
    // SSE2: an odd width is refused.
    auto f = Make(Layout::L2_14, Twin::Opt, PlanarInfo(25, 1));
    std::vector<u8> luma(100, 60), chroma(100, 128);
    PlanarCall_t call;
    call.lineStep = 1;
    Guarded<i16> out(100, kUntouched);
    EXPECT_EQ(f->ConvertFromPlanar420(luma.data(), chroma.data(), out.data(), 0, 1, &call), -5);
    EXPECT_EQ(out[0], kUntouched);
}

// The planner's passes and its refusals.
TEST(Yuv16Planes420, PlannerRefusesTooFewLines) {
    struct Case {
        u32 n;
        bool perLine, phase, top, bottom;
        bool plans;
        u32 lines;
    };
    const Case cases[] = {
        {0, true, false, true, true, false, 0}, {1, true, true, true, true, false, 0},
        {1, true, true, true, false, true, 1},  {1, false, false, true, false, false, 0},
        {1, false, true, false, true, false, 0}, {5, false, false, true, true, true, 4},
        {4, false, true, false, true, true, 4}, {3, true, true, true, true, true, 3},
    };
    for (const Case& c : cases) {
        u32 count = 0;
        bool before = false;
        const bool plans = yuv16::Plan420(c.n, c.perLine, c.phase, c.top, c.bottom, [&](i32 line, i32, i32) {
            ++count;
            if (line < 0) before = true;
        });
        EXPECT_EQ(plans, c.plans) << c.n;
        EXPECT_EQ(count, c.lines) << c.n;
        EXPECT_FALSE(before);
    }
}

}  // namespace

namespace {

// Every layout's SSE2 planes (sixteen pixels at a time, then pairs) against
// the scalar twin on bytes 1..254 and a width with a tail: equal words, and
// floats within the reciprocal estimate's error.
TEST(Yuv16Planes420, Sse2GroupsAgreeWithTheScalarTwin) {
    Random rnd(1080);
    const u16 W = 40;
    for (Layout layout : {Layout::L2_14, Layout::L10_6, Layout::Float}) {
        std::vector<u8> luma(4 * W), chroma(4 * W);
        for (u8& b : luma) b = u8(rnd.Int(1, 254));
        for (u8& b : chroma) b = u8(rnd.Int(1, 254));
        const std::size_t B = layout == Layout::Float ? 8 : 4;
        std::vector<float> out[2];
        for (Twin t : kTwins) {
            FormatterInfo_t info = PlanarInfo(W, 1);
            info.rowBytes2 = u32(B * W);
            auto f = Make(layout, t, info);
            PlanarCall_t call;
            call.lineStep = 1;
            Guarded<float> o(B * W / 4 * 2, -9.0f);
            ASSERT_EQ(f->ConvertFromPlanar420(luma.data() + 1, chroma.data() + 1, o.data(), 0, 2, &call), 0);
            EXPECT_TRUE(o.GuardsIntact());
            out[t == Twin::Base ? 0 : 1].assign(o.data(), o.data() + o.size());
        }
        if (layout == Layout::Float) {
            for (std::size_t i = 0; i < out[0].size(); ++i)
                ASSERT_NEAR(out[0][i], out[1][i], 1.5f / 4096 * 1.2f) << i;
        } else {
            EXPECT_EQ(std::memcmp(out[0].data(), out[1].data(), out[0].size() * 4), 0) << int(layout);
        }
    }
}

}  // namespace

// --- 4:2:0 plans at the edges of the planes ------------------------------------

namespace {

using page_test::Place;
using page_test::ProtectedSpan;

// The writers of 4:2:0 planes: ConvertFromPlanar420 of every class and of its
// ten-bit-input subclass, which keeps it (a luma plane and an interleaved
// CbCr plane), and the SSE2 2.14 and 10_6 ConvertFromPlanar (three planes).
struct Writer {
    Layout layout;
    Twin twin;
    bool tenBitIn;
    bool threePlanes;
};

std::string Describe(const Writer& w) {
    static const char* const kLayouts[] = {"2.14", "10_6", "float"};
    return std::string(kLayouts[int(w.layout)]) + " " + Name(w.twin) + (w.tenBitIn ? " ten-bit-in" : "") +
           (w.threePlanes ? " ConvertFromPlanar" : " ConvertFromPlanar420");
}

std::vector<Writer> Writers420() {
    std::vector<Writer> all;
    for (Layout layout : {Layout::L2_14, Layout::L10_6, Layout::Float})
        for (Twin twin : kTwins)
            for (bool tenBitIn : {false, true}) all.push_back({layout, twin, tenBitIn, false});
    all.push_back({Layout::L2_14, Twin::Opt, false, true});
    all.push_back({Layout::L10_6, Twin::Opt, false, true});
    return all;
}

std::size_t HostPixelBytes(const Writer& w) { return w.layout == Layout::Float ? 8 : 4; }

std::unique_ptr<CDCTOutputFormatter> MakeWriter(const Writer& w, u16 width, u32 code) {
    std::unique_ptr<CDCTOutputFormatter> f;
    const bool base = w.twin == Twin::Base;
    if (!w.tenBitIn) f = MakeOutput(w.layout, w.twin);
    else if (w.layout == Layout::L2_14 && base) f = std::make_unique<CBaseDCTOutputFormatterYUV_USHORT_2_14_10BitIn>();
    else if (w.layout == Layout::L2_14) f = std::make_unique<COptDCTOutputFormatterYUV_USHORT_2_14_10BitIn>();
    else if (w.layout == Layout::L10_6 && base) f = std::make_unique<CBaseDCTOutputFormatterYUV_USHORT_10_6_10BitIn>();
    else if (w.layout == Layout::L10_6) f = std::make_unique<COptDCTOutputFormatterYUV_USHORT_10_6_10BitIn>();
    else if (base) f = std::make_unique<CBaseDCTOutputFormatterYUV_FLOAT_10BitIn>();
    else f = std::make_unique<COptDCTOutputFormatter_YUV_FLOAT_10BitIn>();
    FormatterInfo_t info = PlanarInfo(width, code);
    info.rowBytes2 = u32(HostPixelBytes(w) * width);
    EXPECT_EQ(f->Init(info), 0);
    return f;
}

struct EdgeCall {
    u32 perLine, phase, top, bottom, lines;
};

std::vector<EdgeCall> EdgeCalls() {
    std::vector<EdgeCall> all;
    for (u32 perLine : {0u, 1u})
        for (u32 phase : {0u, 1u})
            for (u32 top : {0u, 1u})
                for (u32 bottom : {0u, 1u})
                    for (u32 lines : {2u, 3u, 4u, 5u}) all.push_back({perLine, phase, top, bottom, lines});
    return all;
}

std::string Describe(const EdgeCall& c) {
    return "perLine " + std::to_string(c.perLine) + " phase " + std::to_string(c.phase) + " topEdge " +
           std::to_string(c.top) + " bottomEdge " + std::to_string(c.bottom) + " lines " + std::to_string(c.lines);
}

PlanarCall_t Record(const EdgeCall& c) {
    PlanarCall_t call;
    call.chromaPerLine = c.perLine;
    call.chromaPhase = c.phase;
    call.topEdge = c.top;
    call.bottomEdge = c.bottom;
    call.lineStep = 1;
    return call;
}

// Lines written: every line with a chroma row per line, whole pairs else.
u32 WrittenLines(const EdgeCall& c) { return c.perLine == 1 ? c.lines : c.lines / 2 * 2; }

// The chroma rows a call may read, the first and the last (row -1 is the one
// before the chroma pointer): the one before only in the phase-1 plans
// without topEdge, the one after the last only in the plans that average the
// last line downwards without bottomEdge. The scalar ConvertFromPlanar420
// behaves as though bottomEdge were set and, in the paired plan, topEdge.
std::pair<int, int> ChromaRows(const EdgeCall& c, bool sse2) {
    const int n = int(c.lines), P = n / 2;
    const bool top = c.top != 0 || (!sse2 && c.perLine != 1);
    const bool bottom = c.bottom != 0 || !sse2;
    const int first = c.phase != 0 && !top ? -1 : 0;
    if (c.perLine == 1) return {first, c.phase != 0 && bottom ? n - 2 : n - 1};
    return {first, c.phase == 0 && !bottom ? P : P - 1};
}

// Plane geometry for a width of w pixels: luma lines 2w apart; chroma rows
// of w bytes (Cb Cr pairs) w apart per line or 2w apart paired, or (three
// planes) of w / 2 bytes w / 2 or w apart.
struct Geometry {
    std::size_t lumaStep, chromaStep, chromaBytes;
    Geometry(const Writer& wr, const EdgeCall& c, std::size_t w)
        : lumaStep(2 * w),
          chromaStep(wr.threePlanes ? (c.perLine == 1 ? w / 2 : w) : (c.perLine == 1 ? w : 2 * w)),
          chromaBytes(wr.threePlanes ? w / 2 : w) {}
};

LibraryResult_t Write(CDCTOutputFormatter& f, const Writer& w, const u8* luma, const u8* cb, const u8* cr,
                      void* out, u32 lines, PlanarCall_t& call) {
    if (w.threePlanes) return f.ConvertFromPlanar(luma, cb, cr, out, 0, lines, &call);
    return f.ConvertFromPlanar420(luma, cb, out, 0, lines, &call);
}

}  // namespace

// Each plane right after an inaccessible page and then right before one,
// holding exactly the rows the call may read: no call reads a chroma row
// before the planes with topEdge set (nor, without it, more than the one
// row before), nor a row or luma byte after those its plan names.
TEST(Yuv16Planes420, ReadNothingOutsideThePlanesTheirEdgesName) {
    const u16 W = 48;
    Random rnd(420);
    for (const Writer& wr : Writers420())
        for (const EdgeCall& c : EdgeCalls())
            for (Place place : {Place::AfterPage, Place::BeforePage}) {
                const Geometry g(wr, c, W);
                const auto [first, last] = ChromaRows(c, wr.twin == Twin::Opt);
                const u32 L = WrittenLines(c);
                const std::size_t chromaSpan = std::size_t(last - first) * g.chromaStep + g.chromaBytes;
                ProtectedSpan luma((L - 1) * g.lumaStep + W, place), cb(chromaSpan, place), cr(chromaSpan, place);
                ASSERT_TRUE(luma.ok() && cb.ok() && cr.ok());
                for (ProtectedSpan* s : {&luma, &cb, &cr})
                    for (std::size_t i = 0; i < s->size(); ++i) s->data()[i] = u8(rnd.Int(1, 254));
                const std::size_t before = std::size_t(-first) * g.chromaStep;
                auto f = MakeWriter(wr, W, 256);
                PlanarCall_t call = Record(c);
                const std::size_t lineWords = HostPixelBytes(wr) * W / 4;
                Guarded<float> out(lineWords * c.lines, -9.0f);
                ASSERT_EQ(Write(*f, wr, luma.data(), cb.data() + before, cr.data() + before, out.data(), c.lines, call), 0)
                    << Describe(wr) << ", " << Describe(c);
                EXPECT_TRUE(out.GuardsIntact()) << Describe(wr) << ", " << Describe(c);
                for (std::size_t i = L * lineWords; i < out.size(); ++i)
                    ASSERT_EQ(out[i], -9.0f) << "the unpaired last line stays: " << Describe(wr) << ", " << Describe(c);
            }
}

// Every line of every plan as the 8-bit family's writer of the same twin
// plans it (the Y plane and CbCr plane writer, or for three planes the SSE2
// ConvertFromPlanar): with topEdge set row 0 of a phase-1 plan takes chroma
// row 0 alone, whatever the row before holds; without it the mean of the row
// before and row 0 where the 8-bit family takes it. The 8-bit lines, written
// back as 4:2:2 planes (sampling code 1), give the expected words. Chroma
// bytes are even, so a mean is exact in every twin.
TEST(Yuv16Planes420, LinesTakeTheChromaOfThe8BitFamilysPlans) {
    const u16 W = 48;
    Random rnd(8420);
    for (const Writer& wr : Writers420())
        for (const EdgeCall& c : EdgeCalls()) {
            const Geometry g(wr, c, W);
            const u32 L = WrittenLines(c);
            // Planes with a row before the chroma pointer and rows after the
            // last one any plan reads.
            std::vector<u8> luma(c.lines * g.lumaStep), cbPlane((c.lines + 3) * g.chromaStep),
                crPlane(cbPlane.size());
            for (u8& b : luma) b = u8(rnd.Int(1, 254));
            for (u8& b : cbPlane) b = u8(2 * rnd.Int(1, 126));
            for (u8& b : crPlane) b = u8(2 * rnd.Int(1, 126));
            const u8* cb = cbPlane.data() + g.chromaStep;
            const u8* cr = crPlane.data() + g.chromaStep;
            PlanarCall_t call = Record(c);

            // The 8-bit lines (componentOrder 1: Y0 Cb Y1 Cr).
            FormatterInfo_t info8 = yuv8_test::DecodeInfo(W, 16);
            info8.chromaSubSampling = 256;
            info8.rowBytes2 = 2 * W;
            std::unique_ptr<CDCTOutputFormatter> f8;
            if (wr.twin == Twin::Base) f8 = std::make_unique<CBaseDCTOutputFormatter_YUV_UCHAR>();
            else f8 = std::make_unique<COptDCTOutputFormatter_YUV_UCHAR>();
            ASSERT_EQ(f8->Init(info8), 0);
            yuv8_test::Bytes lines8(std::size_t(L) * 2 * W);
            ASSERT_EQ(Write(*f8, wr, luma.data(), cb, cr, lines8.data(), c.lines, call), 0);
            ASSERT_TRUE(lines8.GuardsIntact());

            // Those lines as 4:2:2 planes: luma line i and its chroma at
            // i x 2w (Cb Cr pairs), or at i x w in separate Cb and Cr planes.
            std::vector<u8> y422(L * g.lumaStep), cb422(L * g.lumaStep), cr422(L * g.lumaStep);
            for (u32 i = 0; i < L; ++i)
                for (u32 k = 0; k < W / 2u; ++k) {
                    const u8* p = lines8.data() + std::size_t(i) * 2 * W + 4 * k;
                    y422[i * g.lumaStep + 2 * k] = p[0];
                    y422[i * g.lumaStep + 2 * k + 1] = p[2];
                    if (wr.threePlanes) {
                        cb422[i * W + k] = p[1];
                        cr422[i * W + k] = p[3];
                    } else {
                        cb422[i * g.lumaStep + 2 * k] = p[1];
                        cb422[i * g.lumaStep + 2 * k + 1] = p[3];
                    }
                }
            const std::size_t lineWords = HostPixelBytes(wr) * W / 4;
            auto want = MakeWriter(wr, W, 1);
            Guarded<float> expected(lineWords * c.lines, -9.0f);
            PlanarCall_t lines422;
            lines422.lineStep = 1;
            ASSERT_EQ(Write(*want, wr, y422.data(), cb422.data(), cr422.data(), expected.data(), L, lines422), 0);

            auto f = MakeWriter(wr, W, 256);
            Guarded<float> out(lineWords * c.lines, -9.0f);
            ASSERT_EQ(Write(*f, wr, luma.data(), cb, cr, out.data(), c.lines, call), 0);
            EXPECT_TRUE(out.GuardsIntact()) << Describe(wr) << ", " << Describe(c);
            for (u32 i = 0; i < c.lines; ++i)
                EXPECT_EQ(std::memcmp(out.data() + i * lineWords, expected.data() + i * lineWords, lineWords * 4), 0)
                    << Describe(wr) << ", " << Describe(c) << ": line " << i;
        }
}
