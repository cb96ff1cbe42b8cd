// Ten-bit planar lines into the 16-bit and float YCbCr layouts: the six
// _10BitIn classes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "transform/dct/dct_test_util.h"
#include "transform/yuv16/yuv16_10bit_in.h"
#include "transform/yuv16/yuv16_coding.h"
#include "transform/yuv16/yuv16_test_util.h"

using dcttest::Guarded;
using dcttest::Random;
using namespace yuv16_test;

namespace {

// The object comes back without Init, so a test can watch Init fail or call the formatter before
// it. A layout outside the three cases gives a null pointer, which the callers dereference without
// a check.
std::unique_ptr<CDCTOutputFormatter> Make10(Layout layout, Twin twin) {
    const bool base = twin == Twin::Base;
    switch (layout) {
    case Layout::L10_6:
        if (base) return std::make_unique<CBaseDCTOutputFormatterYUV_USHORT_10_6_10BitIn>();
        return std::make_unique<COptDCTOutputFormatterYUV_USHORT_10_6_10BitIn>();
    case Layout::L2_14:
        if (base) return std::make_unique<CBaseDCTOutputFormatterYUV_USHORT_2_14_10BitIn>();
        return std::make_unique<COptDCTOutputFormatterYUV_USHORT_2_14_10BitIn>();
    case Layout::Float:
        if (base) return std::make_unique<CBaseDCTOutputFormatterYUV_FLOAT_10BitIn>();
        return std::make_unique<COptDCTOutputFormatter_YUV_FLOAT_10BitIn>();
    }
    return nullptr;
}

// The second argument goes into chromaSubSampling: 1 for the 4:2:2 tests, 256 for the 4:2:0 rows,
// 32 for the case where the call succeeds and writes nothing.
FormatterInfo_t Info(u16 width, u32 code = 1, u16 lines = 8) {
    FormatterInfo_t info = EngineInfo(width, lines);
    info.chromaSubSampling = code;
    return info;
}

// A failed Init is recorded as a test failure, but the formatter is still returned. Tests that
// expect Init to fail therefore use Make10 directly.
std::unique_ptr<CDCTOutputFormatter> Ready(Layout layout, Twin twin, const FormatterInfo_t& info) {
    auto f = Make10(layout, twin);
    EXPECT_EQ(f->Init(info), 0);
    return f;
}

// The chroma vectors hold eight samples more than their lines need: width 16 and count 3 give 24 +
// 8 = 32 samples. The luma vector has no such reserve.
struct Lines {
    std::vector<u16> y, cb, cr;
    Lines(u32 width, u32 count, u16 yv, u16 cv) : y(std::size_t(width) * count, yv), cb(width / 2 * count + 8, cv),
                                                   cr(width / 2 * count + 8, cv) {}
};

// This word cannot be mistaken for a result. Its low six bits are not zero and it is not the limit
// 65279, so it is no 10.6 code, and it lies far above 17936, the largest 2.14 code in the mapping
// table.
constexpr u16 kUntouched = 0x7EEE;

TEST(Yuv16TenBitIn, MappingsPerTwin) {
    struct Case {
        Layout layout;
        u16 v;
        float lumaBase, chromaBase, lumaOpt, chromaOpt;
    };
    // The SSE2 twins limit before they scale, hence the separate columns. Sample 0 as 2.14 luma is
    // (0 - 4096) x 16384 / 56064 = -1197 in the base twin. The SSE2 twin first raises it to 4, and
    // (256 - 4096) x 16384 / 56064 = -1122. From 64 to 960 the limits do not act and both columns
    // agree.
    const Case cases[] = {
        {Layout::L10_6, 1023, 65472, 65472, 65279, 65279}, {Layout::L10_6, 0, 0, 0, 256, 256},
        {Layout::L10_6, 64, 4096, 4096, 4096, 4096},       {Layout::L2_14, 0, -1197, -9362, -1122, -9289},
        {Layout::L2_14, 1023, 17936, 9344, 17862, 9271},   {Layout::L2_14, 64, 0, -8192, 0, -8192},
        {Layout::L2_14, 940, 16384, 7826, 16384, 7826},
        {Layout::Float, 64, 0.0f, -0.5f, 0.0f, -0.5f},
        {Layout::Float, 940, 0.99999994f, 0.477678597f, 0.99999994f, 0.477678597f},
        {Layout::Float, 512, 0.511415482f, 0.0f, 0.511415482f, 0.0f},
        {Layout::Float, 960, 1.02283096f, 0.5f, 1.02283096f, 0.5f},
    };
    for (const Case& c : cases)
        for (Twin t : kTwins) {
            auto f = Ready(c.layout, t, Info(16));
            Lines l(16, 1, c.v, c.v);
            // Sixteen pixels make 32 samples, which fill the buffer as floats. The 16-bit layouts
            // use the first half of the same storage.
            Guarded<float> out(32, -7.0f);
            ASSERT_EQ(f->ConvertFromPlanar(l.y.data(), l.cb.data(), l.cr.data(), out.data(), 0, 1, nullptr), 0);
            EXPECT_TRUE(out.GuardsIntact());
            const bool base = t == Twin::Base;
            float luma, chroma;
            if (c.layout == Layout::Float) {
                luma = out[0];
                chroma = out[1];
            } else {
                // The storage is typed float, so the first two 16-bit words, Y0 and Cb0, are
                // copied out as bytes.
                u16 w[2];
                std::memcpy(w, out.data(), 4);
                // 2.14 codes are signed, while 10.6 codes reach 65472 and would turn negative if
                // read as i16.
                luma = c.layout == Layout::L2_14 ? float(i16(w[0])) : float(w[0]);
                chroma = c.layout == Layout::L2_14 ? float(i16(w[1])) : float(w[1]);
            }
            // The SSE2 float twin scales by estimated factors. 1.5 / 4096 is the relative error
            // bound of the SSE reciprocal estimate, and the factor 1.1 covers expected values a
            // little above 1, such as 1.0228. The 16-bit codes must match exactly.
            const float tol = c.layout == Layout::Float ? (base ? 1e-6f : 1.5f / 4096 * 1.1f) : 0.0f;
            EXPECT_NEAR(luma, base ? c.lumaBase : c.lumaOpt, tol) << Name(t) << " v " << c.v;
            EXPECT_NEAR(chroma, base ? c.chromaBase : c.chromaOpt, tol) << Name(t) << " v " << c.v;
            // The base float twin has to hit the table's values to the last bit, not just within
            // the tolerance.
            if (c.layout == Layout::Float && base) {
                EXPECT_EQ(luma, c.lumaBase);
                EXPECT_EQ(chroma, c.chromaBase);
            }
        }
}

// The 4:2:2 field layout, and that one line leaves fieldOrder as it is.
TEST(Yuv16TenBitIn, FieldLayout) {
    const u16 W = 16;
    const std::size_t R = 2 * W;  // words per host line
    for (Layout layout : {Layout::L10_6, Layout::L2_14})
        for (Twin t : kTwins) {
            struct Case {
                u32 fieldOrder, lineCount;
                int host[3];  // host line (the second block from 100) of source lines 0..2
            };
            const Case cases[] = {{4, 3, {0, 100, 1}}, {8, 2, {100, 0, -1}}, {1, 3, {0, 1, 2}}};
            for (const Case& c : cases) {
                FormatterInfo_t info = Info(W, 1, 8);
                info.fieldOrder = c.fieldOrder;
                info.fieldOffset = 2 * R;  // bytes: one line
                auto f = Ready(layout, t, info);
                Lines l(W, 3, 0, 512);
                // Each source line has its own luma level, 100, 110 or 120, so a line stored in
                // the wrong place shows in its first word. These levels lie inside the SSE2
                // limits, so one expected value serves both twins.
                for (u32 i = 0; i < 3; ++i)
                    for (u32 x = 0; x < W; ++x) l.y[i * W + x] = u16(100 + 10 * i);
                Guarded<u16> out(R * 12, kUntouched);
                ASSERT_EQ(f->ConvertFromPlanar(l.y.data(), l.cb.data(), l.cr.data(), out.data(), 0, c.lineCount,
                                               nullptr),
                          0);
                const std::size_t second = 4 * R + R;  // (8 / 2) lines + the field offset
                for (u32 i = 0; i < c.lineCount; ++i) {
                    const std::size_t at = c.host[i] >= 100 ? second + R * std::size_t(c.host[i] - 100)
                                                            : R * std::size_t(c.host[i]);
                    const u16 v = u16(100 + 10 * i);
                    const u16 want = layout == Layout::L10_6 ? u16(v * 64)
                                                             : u16(yuv16::Luma2_14(u32(v) * 64));
                    EXPECT_EQ(out[at], want) << Name(t) << " order " << c.fieldOrder << " line " << i;
                }
            }
            // Field order 3: -3 for two lines, nothing written; one line is
            // written in the frame layout and the order stays 3.
            FormatterInfo_t info = Info(W);
            info.fieldOrder = 3;
            auto f = Ready(layout, t, info);
            Lines l(W, 2, 300, 512);
            Guarded<u16> out(R * 4, kUntouched);
            EXPECT_EQ(f->ConvertFromPlanar(l.y.data(), l.cb.data(), l.cr.data(), out.data(), 0, 2, nullptr), -3);
            EXPECT_EQ(out[0], kUntouched);
            // The first line number moves the destination but not the source: the samples are
            // still read from the start of the given pointers, and the output lands one host line
            // down.
            EXPECT_EQ(f->ConvertFromPlanar(l.y.data(), l.cb.data(), l.cr.data(), out.data(), 1, 1, nullptr), 0);
            EXPECT_EQ(out[0], kUntouched);
            EXPECT_NE(out[R], kUntouched);  // host line firstLine = 1
            EXPECT_EQ(f->fieldOrder, 3u);
        }
}

// The 4:2:0 rows: sources by phase and edge, too few lines, a null record,
// a zero pitch, the mean of 1 and 2.
TEST(Yuv16TenBitIn, FourTwoZeroRows) {
    const u16 W = 16;
    const std::size_t R = 2 * W;
    for (Twin t : kTwins) {
        FormatterInfo_t info = Info(W, 256);
        info.rowBytes2 = u32(R * 2);
        auto f = Ready(Layout::L10_6, t, info);
        // Chroma rows k at k x width: 100 + 40 k (row -1 is 60).
        std::vector<u16> y(8 * W, 400), cbStore(6 * W), crStore(6 * W);
        // The store begins with row -1, so its rows hold 60, 100, 140, 180, 220 and 260. The
        // pointers below skip one row, which keeps row -1 readable for the case without a top
        // edge.
        for (std::size_t i = 0; i < cbStore.size(); ++i) cbStore[i] = crStore[i] = u16(60 + 40 * (i / W));
        u16* cb = cbStore.data() + W;
        u16* cr = crStore.data() + W;
        PlanarCall_t call;
        call.lineStep = 1;
        call.bottomEdge = 1;
        Guarded<u16> out(R * 5, kUntouched);
        ASSERT_EQ(f->ConvertFromPlanar(y.data(), cb, cr, out.data(), 0, 4, &call), 0);
        EXPECT_TRUE(out.GuardsIntact());
        const u32 want[4] = {100, 120, 140, 140};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(out[R * i + 1], u16(want[i] * 64)) << Name(t) << " line " << i;
        call.bottomEdge = 0;
        ASSERT_EQ(f->ConvertFromPlanar(y.data(), cb, cr, out.data(), 0, 4, &call), 0);
        EXPECT_EQ(out[R * 3 + 1], u16(160 * 64)) << "mean of rows 1 and 2";
        // Phase set, no top edge: line 0 takes the mean of rows -1 and 0.
        call.chromaPhase = 1;
        call.topEdge = 0;
        ASSERT_EQ(f->ConvertFromPlanar(y.data(), cb, cr, out.data(), 0, 2, &call), 0);
        EXPECT_EQ(out[1], u16(80 * 64));
        // Too few lines: nothing; no record: -2.
        Guarded<u16> few(R * 2, kUntouched);
        // A single line is answered with 0 like a success, so the result alone does not tell a
        // caller that nothing was written.
        EXPECT_EQ(f->ConvertFromPlanar(y.data(), cb, cr, few.data(), 0, 1, &call), 0);
        EXPECT_EQ(few[0], kUntouched);
        EXPECT_TRUE(few.GuardsIntact());
        EXPECT_EQ(f->ConvertFromPlanar(y.data(), cb, cr, few.data(), 0, 2, nullptr), -2);
        // A zero pitch: width x 4 bytes, not every line at dest.
        FormatterInfo_t zero = Info(W, 256);
        auto g = Ready(Layout::L10_6, t, zero);
        call.chromaPhase = 0;
        call.bottomEdge = 1;
        Guarded<u16> z(R * 2, kUntouched);
        ASSERT_EQ(g->ConvertFromPlanar(y.data(), cb, cr, z.data(), 0, 2, &call), 0);
        EXPECT_EQ(z[1], u16(100 * 64));
        EXPECT_EQ(z[R + 1], u16(100 * 64));
        // Mean of 1 and 2 is 2 in both twins (2.14: means are not limited).
        auto h = Ready(Layout::L2_14, t, zero);
        // Row 0 holds 1 and row 1 holds 2; the mean rounds up, (1 + 2 + 1) >> 1 = 2. As 2.14
        // chroma that is about -9326, while a mean cut down to 1 would give -9344 and one limited
        // to 4 about -9289.
        std::vector<u16> c1(2 * W, 1);
        for (u32 i = W; i < 2 * W; ++i) c1[i] = 2;
        call.bottomEdge = 0;
        ASSERT_EQ(h->ConvertFromPlanar(y.data(), c1.data(), c1.data(), z.data(), 0, 2, &call), 0);
        EXPECT_EQ(i16(z[R + 1]), yuv16::Chroma2_14(2 * 64)) << Name(t);
    }
}

// With conversion in the 4:2:0 rows, any width: the mean is formed first
// and the line converted after, whatever the scratch holds.
TEST(Yuv16TenBitIn, WideConvertedRowsAverageFirst) {
    const u16 W = 2000;
    Random rnd(10);
    std::vector<u16> y(4 * W), cb(3 * W), cr(3 * W);
    for (u16& v : y) v = u16(rnd.Int(64, 940));
    for (u16& v : cb) v = u16(rnd.Int(64, 960));
    for (u16& v : cr) v = u16(rnd.Int(64, 960));
    FormatterInfo_t info = Info(W, 256);
    info.colorConvertEnable = 1;
    info.colorConvertMode = 8;
    // The expected line 1: luma row 1, chroma mean of rows 0 and 1, converted.
    std::vector<u16> ly(y.begin() + 2 * W, y.begin() + 3 * W), mcb(W / 2), mcr(W / 2);
    // Rows lie at twice their sample count in each plane: luma row 1 begins at 2 x W, chroma row 1
    // at W although a row has W / 2 samples. The added 1 rounds halves up, as the formatter's mean
    // does.
    for (u32 k = 0; k < W / 2; ++k) {
        mcb[k] = u16((cb[k] + cb[W + k] + 1) >> 1);
        mcr[k] = u16((cr[k] + cr[W + k] + 1) >> 1);
    }
    BaseColorConversion ref;
    ref.SetParameters(info);
    // The conversion works in place, so from here on ly, mcb and mcr hold the converted samples
    // that both twins are compared with.
    ASSERT_EQ(ref.ConvertLines10(ly.data(), mcb.data(), mcr.data(), ly.data(), mcb.data(), mcr.data()), 0);
    for (Twin t : kTwins) {
        auto f = Ready(Layout::L10_6, t, info);
        PlanarCall_t call;
        call.lineStep = 1;
        call.bottomEdge = 0;
        // Each twin gets its own copies, because a formatter may write into its source lines, as
        // the SSE2 2.14 twin does.
        std::vector<u16> cy = y, ccb = cb, ccr = cr;
        Guarded<u16> out(std::size_t(2) * W * 2, kUntouched);
        ASSERT_EQ(f->ConvertFromPlanar(cy.data(), ccb.data(), ccr.data(), out.data(), 0, 2, &call), 0);
        EXPECT_TRUE(out.GuardsIntact());
        u32 bad = 0;
        for (u32 k = 0; k < W / 2; ++k) {
            const u16* pair = out.data() + 2 * W + 4 * k;
            // The 10.6 code is the sample times 64. The SSE2 twin also limits it to 256..65279, so
            // a converted sample of 1023 is 65472 in the base twin and 65279 in the other.
            auto word = [&](u16 v) { return t == Twin::Base ? u16(v * 64) : u16(std::max(256, std::min(65279, v * 64))); };
            if (pair[0] != word(ly[2 * k]) || pair[2] != word(ly[2 * k + 1]) || pair[1] != word(mcb[k]) ||
                pair[3] != word(mcr[k]))
                ++bad;
        }
        EXPECT_EQ(bad, 0u) << Name(t);
    }
}

TEST(Yuv16TenBitIn, ResultsInitAndSideEffects) {
    for (Layout layout : {Layout::L10_6, Layout::L2_14, Layout::Float})
        for (Twin t : kTwins) {
            auto fresh = Make10(layout, t);
            u16 line[64] = {};
            Guarded<u16> out(64, kUntouched);
            // Before Init the answer is -1, even though the pointers and the line count are
            // usable.
            EXPECT_EQ(fresh->ConvertFromPlanar(line, line, line, out.data(), 0, 1, nullptr), -1);
            auto f = Ready(layout, t, Info(16));
            EXPECT_EQ(f->ConvertFromPlanar(line, line, nullptr, out.data(), 0, 1, nullptr), -2);
            auto odd = Ready(layout, t, Info(15));
            // Init accepts the odd width; it is the conversion that refuses it.
            EXPECT_EQ(odd->ConvertFromPlanar(line, line, line, out.data(), 0, 1, nullptr), -5);
            auto code32 = Ready(layout, t, Info(16, 32));
            EXPECT_EQ(code32->ConvertFromPlanar(line, line, line, out.data(), 0, 1, nullptr), 0);
            // The calls above share this buffer, so one look shows that neither the refused calls
            // nor the one answered with 0 wrote its first word.
            EXPECT_EQ(out[0], kUntouched);
            // Component order 2.
            FormatterInfo_t info = Info(16);
            info.componentOrder = 2;
            auto g = Ready(layout, t, info);
            // Luma 64 and chroma 512 are the zero points of their scales: both become 0 in 2.14
            // and float, and 4096 and 32768 in 10.6.
            Lines l(16, 1, 64, 512);
            Guarded<float> o(32, -7.0f);
            ASSERT_EQ(g->ConvertFromPlanar(l.y.data(), l.cb.data(), l.cr.data(), o.data(), 0, 1, nullptr), 0);
            if (layout == Layout::Float) {
                EXPECT_NEAR(o[0], 0.0f, 1e-6f);  // Cb 512
                EXPECT_NEAR(o[1], 0.0f, 1e-6f);  // Y0 64
            } else {
                u16 w[2];
                std::memcpy(w, o.data(), 4);
                EXPECT_EQ(w[0], layout == Layout::L10_6 ? 512 * 64 : 0);
                EXPECT_EQ(w[1], layout == Layout::L10_6 ? 64 * 64 : 0);
            }
        }
    // The SSE2 2.14 twin stores the limited samples back.
    auto f = Ready(Layout::L2_14, Twin::Opt, Info(16));
    // The samples lie outside 4..1019 on both sides, so the limits show in the source vectors
    // after the call. Whoever needs the original samples later has to copy them first.
    Lines l(16, 1, 1023, 0);
    Guarded<u16> out(32, kUntouched);
    ASSERT_EQ(f->ConvertFromPlanar(l.y.data(), l.cb.data(), l.cr.data(), out.data(), 0, 1, nullptr), 0);
    EXPECT_EQ(l.y[0], 1019);
    EXPECT_EQ(l.cb[0], 4);
}

int g_reallocs = 0;
// The first call after the counter is reset fails and later calls reach the real realloc, so the
// counter must go back to 0 before each Init under test.
void* FailFirst(void* p, std::size_t n) { return ++g_reallocs == 1 ? nullptr : std::realloc(p, n); }

// Init: the classes with line buffers pass a failure on and stay not ready;
// the SSE2 10_6 and 2.14 classes give the block path's converter its
// parameters too.
TEST(Yuv16TenBitIn, InitOfEachClass) {
    FormatterInfo_t info = Info(720);
    info.colorConvertEnable = 1;
    info.colorConvertMode = 8;
    for (Layout layout : {Layout::L10_6, Layout::L2_14, Layout::Float})
        for (Twin t : kTwins) {
            g_reallocs = 0;
            CDCTOutputFormatter::SetLineBufferReallocForTest(FailFirst);
            auto f = Make10(layout, t);
            const LibraryResult_t r = f->Init(info);
            // The hook is static and outlives the formatter. It is taken out before the checks, so
            // that the Init calls below and in other tests allocate normally.
            CDCTOutputFormatter::SetLineBufferReallocForTest(nullptr);
            // The base twins and the SSE2 2.14 class allocate line buffers in Init and meet the
            // failure. The SSE2 10.6 and float classes allocate none and become ready.
            const bool buffers = t == Twin::Base || layout == Layout::L2_14;
            EXPECT_EQ(r, buffers ? -4 : 0) << Name(t) << " layout " << int(layout);
            EXPECT_EQ(f->ready, buffers ? 0u : 1u);
        }
    // Concrete objects are used here because the converters are read as members of these classes.
    COptDCTOutputFormatterYUV_USHORT_10_6_10BitIn a;
    COptDCTOutputFormatterYUV_USHORT_2_14_10BitIn b;
    ASSERT_EQ(a.Init(info), 0);
    ASSERT_EQ(b.Init(info), 0);
    EXPECT_EQ(a.colorConverter.width, 720);
    EXPECT_EQ(a.colorConverter.colorConvertMode, 8u);
    EXPECT_EQ(b.colorConverter.width, 720);
    EXPECT_EQ(a.planarConverter.width, 720);
    EXPECT_EQ(a.lineBufferY, nullptr);
}

}  // namespace

namespace {

// The SSE2 twins write sixteen pixels at a time and the pairs after them one
// by one: random ten-bit lines (and some wider values) over a width with a
// tail against the twin's per-sample rule.
TEST(Yuv16TenBitIn, Sse2GroupsAndTailsFollowTheirRule) {
    Random rnd(109);
    // Forty pixels are two groups of sixteen and a tail of eight, that is four pairs, so both
    // paths run in one line.
    const u16 W = 40;
    for (Layout layout : {Layout::L10_6, Layout::L2_14, Layout::Float})
        for (u32 order : {1u, 2u}) {
            FormatterInfo_t info = Info(W);
            info.componentOrder = order;
            auto f = Ready(layout, Twin::Opt, info);
            Lines l(W, 1, 0, 0);
            // Values above 1023 show where each layout limits. 1100 x 64 = 70400 wraps to 4864 in
            // 10.6 and float, while 2.14 limits the sample to 1019 before it multiplies.
            for (u16& v : l.y) v = u16(rnd.Int(0, 1100));
            for (u16& v : l.cb) v = u16(rnd.Int(0, 1100));
            for (u16& v : l.cr) v = u16(rnd.Int(0, 1100));
            // The copy must be taken before the call, since the 2.14 twin changes its source
            // samples.
            const Lines original = l;
            Guarded<float> out(std::size_t(W) * 2, -9.0f);
            ASSERT_EQ(f->ConvertFromPlanar(l.y.data(), l.cb.data(), l.cr.data(), out.data(), 0, 1, nullptr), 0);
            EXPECT_TRUE(out.GuardsIntact());
            u32 bad = 0;
            for (u32 k = 0; k < W / 2; ++k) {
                const u16 comps[4] = {original.y[2 * k], original.cb[k], original.y[2 * k + 1], original.cr[k]};
                // Order 1 stores Y0 Cb Y1 Cr and order 2 stores Cb Y0 Cr Y1; each entry is the
                // place of the matching entry of comps within the group of four.
                const int pos[4] = {order == 2 ? 1 : 0, order == 2 ? 0 : 1, order == 2 ? 3 : 2, order == 2 ? 2 : 3};
                for (int c = 0; c < 4; ++c) {
                    const bool luma = c % 2 == 0;
                    const u16 v = comps[c];
                    const std::size_t at = 4 * std::size_t(k) + pos[c];
                    if (layout == Layout::L10_6) {
                        // The product is cut to 16 bits before the limits apply: sample 1024 wraps
                        // to 0 and comes out as 256, not as 65279.
                        const u32 V = (u32(v) * 64) & 0xFFFF;
                        const u16 want = u16(V < 256 ? 256 : (V > 65279 ? 65279 : V));
                        u16 got;
                        std::memcpy(&got, reinterpret_cast<const u8*>(out.data()) + 2 * at, 2);
                        if (got != want) ++bad;
                    } else if (layout == Layout::L2_14) {
                        const u32 lv = v < 4 ? 4 : (v > 1019 ? 1019 : v);
                        const i16 want = luma ? yuv16::Luma2_14(lv * 64) : yuv16::Chroma2_14(lv * 64);
                        i16 got;
                        std::memcpy(&got, reinterpret_cast<const u8*>(out.data()) + 2 * at, 2);
                        if (got != want) ++bad;
                    } else {
                        const u32 V = (u32(v) * 64) & 0xFFFF;
                        // The signed cast keeps codes below the zero point negative. The expected
                        // value uses the same estimated factors as the twin, so the comparison can
                        // be exact.
                        const float want = luma ? float(i32(V) - 4096) * yuv16::LumaFactorEstimate()
                                                : float(i32(V) - 32768) * yuv16::ChromaFactorEstimate();
                        if (out[at] != want) ++bad;
                    }
                }
            }
            EXPECT_EQ(bad, 0u) << "layout " << int(layout) << " order " << order;
        }
}

}  // namespace
