// Ten-bit planar lines into packed 8-bit YCbCr lines: both twins.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "transform/transform_factory.h"
#include "transform/yuv8/yuv8_10bit_in.h"
#include "transform/yuv8/yuv8_planar.h"
#include "yuv8_test_util.h"

using namespace yuv8_test;

namespace {

// Runs ten-bit planar lines through ConvertFromPlanar of both twins and checks where each line
// lands, how samples are reduced to bytes and which calls are refused. Make returns a formatter
// that has been through Init, and Planes supplies lines whose value identifies their line number,
// so one output byte tells which input line was written there. Output buffers start as 0xEE, which
// marks bytes left untouched, and their guards catch writes past either end. Expectations branch
// where the twins differ, as in the sample limits and quarter size.
std::unique_ptr<CDCTOutputFormatter> Make(Twin twin, const FormatterInfo_t& info) {
    std::unique_ptr<CDCTOutputFormatter> f;
    if (twin == Twin::Base) f = std::make_unique<CBaseDCTOutputFormatter_YUV_UCHAR_10BitIn>();
    else f = std::make_unique<COptDCTOutputFormatter_YUV_UCHAR_10BitIn>();
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void. The formatter is returned even if Init fails.
    EXPECT_EQ(f->Init(info), 0);
    return f;
}

// Planes of `lines` lines: Y line k holds 4 (k + 1) (byte k + 1 after the
// reduction), chroma 4 (k + 100).
struct Planes {
    std::vector<u16> y, cb, cr;
    Planes(u32 width, u32 lines) : y(width * lines), cb(width / 2 * lines), cr(width / 2 * lines) {
        for (u32 k = 0; k < lines; ++k) {
            for (u32 x = 0; x < width; ++x) y[k * width + x] = u16(4 * (k + 1));
            for (u32 x = 0; x < width / 2; ++x) cb[k * width / 2 + x] = cr[k * width / 2 + x] = u16(4 * (k + 100));
        }
    }
};

}  // namespace

TEST(Yuv8TenBitIn, SampleMap) {
    struct Case {
        u16 in;
        u8 base, opt;
    };
    // The reduction is (v + 2) >> 2: 513 gives 515 >> 2 = 128, and 1022 would give 256 but is held
    // at 255. The SSE2 twin also keeps its bytes within 1..254. The out-of-range input 65535 ends
    // at the low limit, not the high one.
    const Case cases[] = {{1021, 255, 254}, {1022, 255, 254}, {1023, 255, 254}, {0, 0, 1},
                          {1, 0, 1},        {2, 1, 1},        {513, 128, 128},  {65535, 0, 1}};
    for (const Case& c : cases)
        for (Twin twin : kTwins) {
            auto f = Make(twin, DecodeInfo(2, 2));
            const u16 y[2] = {c.in, c.in}, cb[1] = {c.in}, cr[1] = {c.in};
            // One pair of pixels, Y Cb Y Cr. All four inputs are equal, so the check holds for
            // each byte position.
            Bytes out(4);
            ASSERT_EQ(f->ConvertFromPlanar(y, cb, cr, out.data(), 0, 1, nullptr), 0);
            for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], twin == Twin::Opt ? c.opt : c.base) << c.in;
        }
}

TEST(Yuv8TenBitIn, FieldLayouts) {
    // Width 64, lines 8, pitch 128: A puts lines 0, 2 at 0, 128 and 1, 3 at
    // 512, 640; B the other way round.
    for (Twin twin : kTwins)
        for (u32 order : {4u, 8u}) {
            FormatterInfo_t info = DecodeInfo(64, 8);
            info.fieldOrder = order;
            info.rowBytes2 = 128;
            auto f = Make(twin, info);
            Planes p(64, 4);
            // The second field starts halfway down the picture, at 4 x 128 = 512. Four input lines
            // fill two lines of each field, so offset 256, the third line of the first field,
            // stays 0xEE.
            Bytes out(8 * 128);
            ASSERT_EQ(f->ConvertFromPlanar(p.y.data(), p.cb.data(), p.cr.data(), out.data(), 0, 4, nullptr), 0);
            const bool a = order == 4;
            EXPECT_EQ(out[0], a ? 1 : 2);
            EXPECT_EQ(out[128], a ? 3 : 4);
            EXPECT_EQ(out[512], a ? 2 : 1);
            EXPECT_EQ(out[640], a ? 4 : 3);
            EXPECT_EQ(out[256], 0xEE);
            EXPECT_TRUE(out.GuardsIntact());
            EXPECT_EQ(f->linePitch, 128u);
        }
}

TEST(Yuv8TenBitIn, OneLineUsesTheFrameLayoutForThatCallOnly) {
    // A single line goes to dst + pitch x firstLine; the field order stays,
    // so the next call of several lines and FormatBlocks keep their layout.
    for (Twin twin : kTwins) {
        FormatterInfo_t info = DecodeInfo(64, 8);
        info.fieldOrder = 4;
        info.singleField = 0;
        info.rowBytes2 = 128;
        auto f = Make(twin, info);
        Planes p(64, 4);
        Bytes out(8 * 128);
        ASSERT_EQ(f->ConvertFromPlanar(p.y.data(), p.cb.data(), p.cr.data(), out.data(), 3, 1, nullptr), 0);
        EXPECT_EQ(out[3 * 128], 1);
        EXPECT_EQ(f->fieldOrder, 4u);
        ASSERT_EQ(f->ConvertFromPlanar(p.y.data(), p.cb.data(), p.cr.data(), out.data(), 0, 2, nullptr), 0);
        EXPECT_EQ(out[512], 2);  // line 1 in the second field
    }
}

TEST(Yuv8TenBitIn, NoLineBeyondThePictureAndPaddedRows) {
    for (Twin twin : kTwins) {
        FormatterInfo_t info = DecodeInfo(30, 8);
        info.rowBytes2 = 64;
        auto f = Make(twin, info);
        Planes p(30, 6);
        Bytes out(8 * 64);
        ASSERT_EQ(f->ConvertFromPlanar(p.y.data(), p.cb.data(), p.cr.data(), out.data(), 4, 6, nullptr), 0);
        EXPECT_TRUE(out.GuardsIntact());
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(out[(4 + k) * 64], k + 1);
            EXPECT_EQ(out[(4 + k) * 64 + 59], k + 100);  // Cr of the last pair
            EXPECT_EQ(out[(4 + k) * 64 + 60], 0xEE);     // beyond the line's 60 bytes
        }
        // Field layout: each field holds lines / 2 lines.
        info.fieldOrder = 8;
        auto g = Make(twin, info);
        Bytes field(8 * 64);
        ASSERT_EQ(g->ConvertFromPlanar(p.y.data(), p.cb.data(), p.cr.data(), field.data(), 6, 6, nullptr), 0);
        EXPECT_TRUE(field.GuardsIntact());
    }
}

TEST(Yuv8TenBitIn, ReducedSizes) {
    for (Twin twin : kTwins) {
        FormatterInfo_t info = DecodeInfo(32, 16);
        info.resolution = 2;
        auto f = Make(twin, info);
        Planes p(32, 6);
        Bytes out(6 * 32);
        ASSERT_EQ(f->ConvertFromPlanar(p.y.data(), p.cb.data(), p.cr.data(), out.data(), 0, 5, nullptr), 0);
        EXPECT_EQ(out[0], 1);
        EXPECT_EQ(out[32], 3);  // input line 2, line length 32 bytes
        EXPECT_EQ(out[64], 0xEE);
        info.resolution = 4;
        auto q = Make(twin, info);
        Bytes qo(6 * 16);
        ASSERT_EQ(q->ConvertFromPlanar(p.y.data(), p.cb.data(), p.cr.data(), qo.data(), 0, 6, nullptr), 0);
        EXPECT_EQ(qo[0], 1);
        EXPECT_EQ(qo[16], twin == Twin::Base ? 5 : 0xEE);  // scalar: two lines, SSE2: one
        EXPECT_EQ(qo[32], 0xEE);
        EXPECT_TRUE(qo.GuardsIntact());
    }
}

TEST(Yuv8TenBitIn, InterlacedPlanesInterpolateChroma) {
    // Chroma field lines 0 and 1 (plane lines 0 and 2) hold 2 and 7: the odd
    // output line between them gets (2 + 7 + 1) >> 1 = 5, written as 1.
    const u32 W = 4;
    // Planes of whole frames: four field lines of luma span plane lines 0..6.
    std::vector<u16> y(8 * W, 400), cb(4 * W / 2, 0), cr(4 * W / 2, 0);
    for (u32 x = 0; x < W / 2; ++x) {
        cb[x] = cr[x] = 2;          // plane line 0: field line 0
        cb[W + x] = cr[W + x] = 7;  // plane line 2: field line 1
    }
    for (Twin twin : kTwins) {
        FormatterInfo_t info = DecodeInfo(W, 16);
        info.chromaSubSampling = 256;
        info.rowBytes2 = 8;
        auto f = Make(twin, info);
        PlanarCall_t call;
        call.lineStep = 1;
        call.bottomEdge = 1;
        Bytes out(4 * 8);
        ASSERT_EQ(f->ConvertFromPlanar(y.data(), cb.data(), cr.data(), out.data(), 0, 4, &call), 0);
        EXPECT_EQ(out[1], 1);                                  // 2: (2 + 2) >> 2
        EXPECT_EQ(out[8 + 1], 1);                              // mean 5
        EXPECT_EQ(out[16 + 1], 2);                             // 7: (7 + 2) >> 2
        EXPECT_EQ(out[24 + 1], 2);                             // the last line alone with bottomEdge
        // Interlaced planes need the call block, so a null one is refused.
        EXPECT_EQ(f->ConvertFromPlanar(y.data(), cb.data(), cr.data(), out.data(), 0, 4, nullptr), -2);
        // Field order 3: refused by the scalar twin only.
        info.fieldOrder = 3;
        auto g = Make(twin, info);
        EXPECT_EQ(g->ConvertFromPlanar(y.data(), cb.data(), cr.data(), out.data(), 0, 4, &call),
                  twin == Twin::Base ? -3 : 0);
        EXPECT_TRUE(out.GuardsIntact());
    }
}

TEST(Yuv8TenBitIn, InterlacedConversionLeavesTheCallersLines) {
    const u32 W = 6;
    std::vector<u16> y(4 * W), cb(4 * W / 2), cr(4 * W / 2);
    std::mt19937 rnd(6106);
    // The fixed seed keeps runs repeatable, and both ranges (luma 64..943, chroma 64..959) stay
    // inside ten bits.
    for (auto& v : y) v = u16(64 + rnd() % 880);
    for (auto& v : cb) v = u16(64 + rnd() % 896);
    for (auto& v : cr) v = u16(64 + rnd() % 896);
    // Copies taken before either twin runs. Color conversion must not write its result back into
    // the caller's planes, which would also change the input of the second twin.
    const auto y0 = y, cb0 = cb;
    for (Twin twin : kTwins) {
        FormatterInfo_t info = DecodeInfo(W, 16);
        info.chromaSubSampling = 256;
        info.rowBytes2 = 2 * W;
        info.colorConvertEnable = 1;
        info.colorConvertMode = 8;
        auto f = Make(twin, info);
        PlanarCall_t call;
        call.lineStep = 1;
        Bytes out(2 * 2 * W);
        ASSERT_EQ(f->ConvertFromPlanar(y.data(), cb.data(), cr.data(), out.data(), 0, 2, &call), 0);
        EXPECT_EQ(y, y0);
        EXPECT_EQ(cb, cb0);
        // Line 0: luma field line 0 with C(0), converted.
        OptColorConversion ref;
        ref.SetParameters(info);
        std::vector<u16> ry(W), rcb(W / 2), rcr(W / 2);
        ref.ConvertLines10Scalar(y.data(), cb.data(), cr.data(), ry.data(), rcb.data(), rcr.data());
        const yuv8::TenBitSamples map{twin == Twin::Opt};
        auto byte = [&](u16 v) {
            const u8 b = map.Out(v);
            return twin == Twin::Opt ? u8(b < 1 ? 1 : (b > 254 ? 254 : b)) : b;
        };
        EXPECT_EQ(out[0], byte(ry[0]));
        EXPECT_EQ(out[1], byte(rcb[0]));
        EXPECT_TRUE(out.GuardsIntact());
    }
}

TEST(Yuv8TenBitIn, EntryAndFactory) {
    Planes p(8, 2);
    for (Twin twin : kTwins) {
        std::unique_ptr<CDCTOutputFormatter> fresh;
        if (twin == Twin::Base) fresh = std::make_unique<CBaseDCTOutputFormatter_YUV_UCHAR_10BitIn>();
        else fresh = std::make_unique<COptDCTOutputFormatter_YUV_UCHAR_10BitIn>();
        Bytes out(64);
        EXPECT_EQ(fresh->ConvertFromPlanar(p.y.data(), p.cb.data(), p.cr.data(), out.data(), 0, 1, nullptr), -1);
        auto f = Make(twin, DecodeInfo(8, 2));
        EXPECT_EQ(f->lineBufferY, nullptr);  // no line buffers
        EXPECT_EQ(f->ConvertFromPlanar(nullptr, p.cb.data(), p.cr.data(), out.data(), 0, 1, nullptr), -2);
        FormatterInfo_t bad = DecodeInfo(8, 2);
        bad.fieldOrder = 3;
        // Init accepts field order 3, as Make expects 0 from it; the refusal comes with the
        // conversion. Two lines are passed because a single line takes the frame layout instead of
        // the one set by the field order.
        EXPECT_EQ(Make(twin, bad)->ConvertFromPlanar(p.y.data(), p.cb.data(), p.cr.data(), out.data(), 0, 2, nullptr), -3);
        // None of the refused calls may have written to the output.
        EXPECT_EQ(out[0], 0xEE);
    }
    for (u32 useBase : {0u, 1u}) {
        CTransformFactory factory;
        factory.SetUseBase(useBase);
        std::unique_ptr<CDCTOutputFormatter> f(factory.CreateOutputFormatter(1, 1, 1, 4));
        ASSERT_NE(f, nullptr);
        // The cast to the concrete class shows which twin was created: scalar when the base
        // setting is 1, SSE2 when it is 0.
        const bool right = useBase ? dynamic_cast<CBaseDCTOutputFormatter_YUV_UCHAR_10BitIn*>(f.get()) != nullptr
                                   : dynamic_cast<COptDCTOutputFormatter_YUV_UCHAR_10BitIn*>(f.get()) != nullptr;
        EXPECT_TRUE(right);
    }
}
