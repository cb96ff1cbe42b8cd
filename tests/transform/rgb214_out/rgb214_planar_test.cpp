// 8-bit planar lines into 2.14 RGB pictures: both twins against the closed
// forms of their arithmetic, the worked values, the record paths, guard
// words around every picture.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "transform/dct/dct_test_util.h"
#include "transform/rgb214_out/rgb214_test_util.h"
#include "transform/formatter_info.h"
#include "transform/rgb214_out/rgb214_output_formatter.h"

using dcttest::Guarded;
using dcttest::Random;
using namespace rgb214_test;

namespace {

constexpr u16 kUntouched = 0xBEEF;

FormatterInfo_t Info(u16 width, u32 order, u32 code = 1, bool rec601 = true) {
    return LineInfo(width, order, code, rec601);
}


struct W {
    long long r, gb, gr, b;
};
W WeightsOf(bool rec601) { return rec601 ? W{22458, 5512, 11439, 28384} : W{25226, 3001, 7499, 29724}; }

// R, G, B words of pixel p of a line: the 16-bit form below `groupsEnd`
// (pixel 15 of every 16 alone), the 8-bit form after it (the pixel 15 after
// every 16 and the line's last alone).
void Pixel(const u8* y, const u8* cb, const u8* cr, u32 width, u32 groupsEnd, u32 p, bool rec601, int out[3]) {
    const W w = WeightsOf(rec601);
    const u32 k = p / 2;
    if (p < groupsEnd) {
        auto terms = [&](u32 j, long long t[3]) {
            const long long u = (cb[j] - 128) * 256, v = (cr[j] - 128) * 256;
            t[0] = w.r * v, t[1] = w.gb * u + w.gr * v, t[2] = w.b * u;
        };
        long long a[3], b[3];
        terms(k, a);
        if (p % 2 == 1 && p % 16 != 15) {
            terms(k + 1, b);
            for (int i = 0; i < 3; ++i) a[i] = FloorHalf(a[i] + b[i]);
        }
        const long long l = (long long)y[p] * 256 * 16384 + 8192;
        const long long v[3] = {l + a[0], l - a[1], l + a[2]};
        for (int i = 0; i < 3; ++i) out[i] = Map(ClampLL(v[i] >> 14, 0, 65535) & ~1LL);
        return;
    }
    long long u = cb[k], v = cr[k];
    const bool alone = p + 1 == width || p % 16 == 15;
    if (p % 2 == 1 && !alone) u = (u + cb[k + 1] + 1) >> 1, v = (v + cr[k + 1] + 1) >> 1;
    const long long l = 16384LL * y[p] + 8192;
    const long long c[3] = {l + w.r * (v - 128), l - w.gb * (u - 128) - w.gr * (v - 128), l + w.b * (u - 128)};
    for (int i = 0; i < 3; ++i) out[i] = Map(ClampLL(c[i] >> 14, 0, 255) * 256);
}


}  // namespace

TEST(Rgb214Planar, WorkedValues) {
    struct Case {
        bool sse2, rec601;
        int rgb[3];
    } cases[] = {
        {true, true, {15762, 5323, 4750}},  {true, false, {16672, 6297, 4579}},
        {false, true, {15785, 5312, 4713}}, {false, false, {16683, 6284, 4564}},
    };
    for (const Case& c : cases)
        for (u32 order : {4u, 8u}) {
            std::unique_ptr<CDCTOutputFormatter> f;
            if (c.sse2) f = std::make_unique<OptOutputFormatter_RGB_USHORT_2_14>();
            else f = std::make_unique<BaseOutputFormatter_RGB_USHORT_2_14>();
            ASSERT_EQ(f->Init(Info(64, order, 1, c.rec601)), 0);
            const std::vector<u8> y(64, 128), cb(32, 100), cr(32, 200);
            Guarded<u16> pic(64 * 4, kUntouched);
            ASSERT_EQ(f->ConvertFromPlanar(y.data(), cb.data(), cr.data(), pic.data(), 0, 1, nullptr), 0);
            EXPECT_TRUE(pic.GuardsIntact());
            for (u32 p = 0; p < 64; p += 2) {
                int px[4];
                Words(pic.data(), p, order, px);
                EXPECT_EQ(px[0], 16384);
                EXPECT_EQ(px[1], c.rgb[0]) << (c.sse2 ? "sse2" : "scalar") << " pixel " << p;
                EXPECT_EQ(px[2], c.rgb[1]);
                EXPECT_EQ(px[3], c.rgb[2]);
            }
        }
}

// Random lines of several widths (69: two groups and a tail of 5) through
// both twins, against the closed forms; lines rowBytes2 apart; nothing
// beyond the width is written and no member changes.
TEST(Rgb214Planar, RandomLinesMatchTheClosedForms) {
    Random rnd(1104);
    for (u32 width : {69u, 64u, 32u, 47u, 16u, 3u})
        for (bool sse2 : {true, false})
            for (u32 order : {4u, 8u}) {
                const bool rec601 = (width + order) % 2 == 0;
                std::unique_ptr<CDCTOutputFormatter> f;
                if (sse2) f = std::make_unique<OptOutputFormatter_RGB_USHORT_2_14>();
                else f = std::make_unique<BaseOutputFormatter_RGB_USHORT_2_14>();
                FormatterInfo_t info = Info(u16(width), order, 1, rec601);
                const u32 pitchWords = 4 * width + 12;
                info.rowBytes2 = 2 * pitchWords;
                ASSERT_EQ(f->Init(info), 0);
                f->linePitch = 777;
                f->fieldOrder = 2;
                const u32 lines = 3, w16 = width & ~15u;
                // Source lines: the SSE2 4:2:2 path reads line L at 2 W16 L luma
                // and W16 L chroma bytes; the scalar one packed lines.
                const std::size_t lumaBytes = std::size_t(sse2 ? 2 * w16 : width) * lines + width + 32;
                std::vector<u8> y(lumaBytes), cb(lumaBytes), cr(lumaBytes);
                for (u8& v : y) v = u8(rnd.Int(0, 255));
                for (u8& v : cb) v = u8(rnd.Int(0, 255));
                for (u8& v : cr) v = u8(rnd.Int(0, 255));
                Guarded<u16> pic(std::size_t(pitchWords) * lines, kUntouched);
                ASSERT_EQ(f->ConvertFromPlanar(y.data(), cb.data(), cr.data(), pic.data(), 0, lines, nullptr), 0);
                ASSERT_TRUE(pic.GuardsIntact());
                EXPECT_EQ(f->linePitch, 777u) << "no member is written";
                EXPECT_EQ(f->fieldOrder, 2u);
                for (u32 n = 0; n < lines; ++n) {
                    const std::size_t yAt = sse2 ? std::size_t(2) * w16 * n : std::size_t(width) * n;
                    const std::size_t cAt = sse2 ? std::size_t(w16) * n : std::size_t(width / 2) * n;
                    const u16* line = pic.data() + std::size_t(pitchWords) * n;
                    for (u32 p = 0; p < width; ++p) {
                        int want[3], got[4];
                        Pixel(y.data() + yAt, cb.data() + cAt, cr.data() + cAt, width, sse2 ? width & ~31u : 0, p,
                              rec601, want);
                        Words(line, p, order, got);
                        ASSERT_EQ(got[0], 16384);
                        for (int k = 0; k < 3; ++k)
                            ASSERT_EQ(got[1 + k], want[k]) << (sse2 ? "sse2" : "scalar") << " width " << width
                                                           << " line " << n << " pixel " << p;
                    }
                    for (u32 k = 4 * width; k < pitchWords; ++k) ASSERT_EQ(line[k], kUntouched);
                }
            }
}

// The SSE2 class takes the record paths for every code but 1: a chroma
// line per line (code 2 here, as 256), lines within the width; an order
// other than 4 and 8 answers 3 and writes nothing.
TEST(Rgb214Planar, RecordPathsAndRefusals) {
    Random rnd(5);
    const u32 width = 48;
    std::vector<u8> y(4 * 2 * width), c(4 * width);
    for (u8& v : y) v = u8(rnd.Int(0, 255));
    for (u8& v : c) v = u8(rnd.Int(0, 255));
    std::vector<u16> first;
    for (u32 code : {256u, 2u}) {
        OptOutputFormatter_RGB_USHORT_2_14 f;
        ASSERT_EQ(f.Init(Info(u16(width), 4, code)), 0);
        PlanarCall_t call;
        call.chromaPerLine = 1;
        call.lineStep = 1;
        Guarded<u16> pic(std::size_t(width) * 4 * 2, kUntouched);
        ASSERT_EQ(f.ConvertFromPlanar(y.data(), c.data(), c.data(), pic.data(), 0, 2, &call), 0);
        ASSERT_TRUE(pic.GuardsIntact());
        std::vector<u16> got(pic.data(), pic.data() + pic.size());
        for (u16 v : got) ASSERT_NE(v, kUntouched) << "code " << code << ": every pixel within the width";
        if (first.empty()) first = got;
        else EXPECT_EQ(got, first) << "code " << code;
        // A null record reads as the default and writes the same first line.
        Guarded<u16> pic2(std::size_t(width) * 4, kUntouched);
        ASSERT_EQ(f.ConvertFromPlanar(y.data(), c.data(), c.data(), pic2.data(), 0, 1, nullptr), 0);
        EXPECT_TRUE(pic2.GuardsIntact());
        EXPECT_EQ(std::vector<u16>(pic2.data(), pic2.data() + pic2.size()),
                  std::vector<u16>(first.begin(), first.begin() + width * 4));
    }
    OptOutputFormatter_RGB_USHORT_2_14 f;
    ASSERT_EQ(f.ConvertFromPlanar(y.data(), c.data(), c.data(), nullptr, 0, 1, nullptr), -1);
    ASSERT_EQ(f.Init(Info(u16(width), 1)), 0);
    EXPECT_EQ(f.ConvertFromPlanar(y.data(), c.data(), c.data(), nullptr, 0, 1, nullptr), -2);
    Guarded<u16> pic(std::size_t(width) * 4, kUntouched);
    EXPECT_EQ(f.ConvertFromPlanar(y.data(), c.data(), c.data(), pic.data(), 0, 1, nullptr), 3);
    for (std::size_t k = 0; k < pic.size(); ++k) ASSERT_EQ(pic[k], kUntouched);
}

// Ten-bit lines: the worked pixel 500/512/600 in both twins, both weight
// sets honoured by the scalar 4:2:0 band, other sampling codes answered 0
// with nothing written, and the field order kept.
TEST(Rgb214Planar10, WorkedValuesAndCodes) {
    struct Case {
        bool sse2;
        int rgb[3];
    } cases[] = {{false, {10418, 7014, 8155}}, {true, {10411, 7006, 8155}}};
    for (const Case& c : cases)
        for (u32 order : {4u, 8u}) {
            std::unique_ptr<CDCTOutputFormatter> f;
            if (c.sse2) f = std::make_unique<OptOutputFormatter_RGB_USHORT_2_14_10BitIn>();
            else f = std::make_unique<BaseOutputFormatter_RGB_USHORT_2_14_10BitIn>();
            ASSERT_EQ(f->Init(Info(32, order)), 0);
            const std::vector<u16> y(64, 500), cb(64, 512), cr(64, 600);
            Guarded<u16> pic(32 * 4 * 4, kUntouched);
            ASSERT_EQ(f->ConvertFromPlanar(y.data(), cb.data(), cr.data(), pic.data(), 0, 1, nullptr), 0);
            EXPECT_TRUE(pic.GuardsIntact());
            EXPECT_EQ(f->fieldOrder, 1u) << "the field order is kept";
            int px[4];
            Words(pic.data(), 0, order, px);
            EXPECT_EQ(px[0], 16384);
            EXPECT_EQ(px[1], c.rgb[0]) << (c.sse2 ? "sse2" : "scalar");
            EXPECT_EQ(px[2], c.rgb[1]) << (c.sse2 ? "sse2" : "scalar");
            EXPECT_EQ(px[3], c.rgb[2]) << (c.sse2 ? "sse2" : "scalar");
            // An unknown sampling code: 0, nothing written.
            f->chromaSubSampling = 2;
            Guarded<u16> none(32 * 4 * 4, kUntouched);
            ASSERT_EQ(f->ConvertFromPlanar(y.data(), cb.data(), cr.data(), none.data(), 0, 2, nullptr), 0);
            for (std::size_t k = 0; k < none.size(); ++k) ASSERT_EQ(none[k], kUntouched);
        }
    // The scalar 4:2:0 band takes the weights of use601Matrix.
    for (bool rec601 : {true, false}) {
        BaseOutputFormatter_RGB_USHORT_2_14_10BitIn f;
        ASSERT_EQ(f.Init(Info(32, 4, 256, rec601)), 0);
        const std::vector<u16> y(128, 500), cb(128, 512), cr(128, 600);
        Guarded<u16> pic(32 * 4 * 2, kUntouched);
        ASSERT_EQ(f.ConvertFromPlanar(y.data(), cb.data(), cr.data(), pic.data(), 0, 2, nullptr), 0);
        EXPECT_TRUE(pic.GuardsIntact());
        int px[4];
        Words(pic.data(), 0, 4, px);
        // Quarter steps: R = (4 Y + ((kR 16 (Cr - 512)) >> 16)) >> 2, mapped from R << 6.
        const long long kR = rec601 ? 22458 : 25226;
        EXPECT_EQ(px[1], Map(((4 * 500 + ((kR * 16 * 88) >> 16)) >> 2) * 64)) << rec601;
    }
}
