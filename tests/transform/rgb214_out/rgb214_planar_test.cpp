// 8-bit planar lines into 2.14 RGB pictures: both twins against the closed
// forms of their arithmetic, the worked values, the record paths, guard
// words around every picture.
#include <gtest/gtest.h>

#include <algorithm>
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

// --- Where the 8-bit lines are read and written --------------------------------------

namespace {

// Pixels [0, width) of an 8-bit line against the closed form (chroma lines
// (cbA, crA), or their rounded-up byte means with (cbB, crB) when given),
// alpha 16384, and the words from there to `lineWords` untouched.
::testing::AssertionResult Line8Is(const u16* line, const u8* y, const u8* cbA, const u8* crA, const u8* cbB,
                                   const u8* crB, u32 width, u32 groupsEnd, u32 order, std::size_t lineWords) {
    std::vector<u8> cb(width / 2 + 1), cr(width / 2 + 1);
    for (u32 k = 0; k < (width + 1) / 2; ++k) {
        cb[k] = cbB == nullptr ? cbA[k] : u8((cbA[k] + cbB[k] + 1) >> 1);
        cr[k] = crB == nullptr ? crA[k] : u8((crA[k] + crB[k] + 1) >> 1);
    }
    return PixelsMatch(line, width, order, lineWords, kUntouched, [&](std::size_t p, int rgb[3]) {
        Pixel(y, cb.data(), cr.data(), width, groupsEnd, u32(p), true, rgb);
    });
}

std::vector<u8> RandomBytes(Random& rnd, std::size_t n) {
    std::vector<u8> v(n);
    for (u8& b : v) b = u8(rnd.Int(0, 255));
    return v;
}

}  // namespace

// The SSE2 4:2:2 path at width 64 with no row bytes, firstLine 2, three
// lines and line step 2 reads luma at 256, 384 and 512 bytes and chroma at
// 128, 192 and 256 bytes, and writes the lines at 0, 1024 and 2048 bytes;
// the scalar twin reads packed lines from the pointers (luma at 0, 64, 128,
// chroma at 0, 32, 64 whatever firstLine says) and writes them P apart.
TEST(Rgb214Planar, LineAddressesOfThe422Paths) {
    Random rnd(64);
    const u32 width = 64;
    const std::vector<u8> y = RandomBytes(rnd, 640), cb = RandomBytes(rnd, 320), cr = RandomBytes(rnd, 320);
    {
        OptOutputFormatter_RGB_USHORT_2_14 f;
        ASSERT_EQ(f.Init(Info(u16(width), 4)), 0);
        PlanarCall_t call = Record(1, 0, 2, 1, 1);
        Guarded<u16> out(2048 / 2 + 256 + 256, kUntouched);
        ASSERT_EQ(f.ConvertFromPlanar(y.data(), cb.data(), cr.data(), out.data(), 2, 3, &call), 0);
        ASSERT_TRUE(out.GuardsIntact());
        for (u32 k = 0; k < 3; ++k) {
            const u16* line = out.data() + 512 * k;
            EXPECT_TRUE(Line8Is(line, y.data() + 256 + 128 * k, cb.data() + 128 + 64 * k, cr.data() + 128 + 64 * k,
                                nullptr, nullptr, width, 64, 4, 256))
                << "line " << k;
            if (k < 2) {
                for (u32 w = 256; w < 512; ++w) ASSERT_EQ(line[w], kUntouched) << "the line between";
            }
        }
    }
    for (u32 firstLine : {0u, 5u}) {
        BaseOutputFormatter_RGB_USHORT_2_14 f;
        ASSERT_EQ(f.Init(Info(u16(width), 8)), 0);
        const u32 P = 8 * width + 16;
        f.SetLineStrides(P);
        Guarded<u16> out(3 * P / 2, kUntouched);
        ASSERT_EQ(f.ConvertFromPlanar(y.data(), cb.data(), cr.data(), out.data(), firstLine, 3, nullptr), 0);
        ASSERT_TRUE(out.GuardsIntact());
        for (u32 k = 0; k < 3; ++k)
            EXPECT_TRUE(Line8Is(out.data() + P / 2 * k, y.data() + 64 * k, cb.data() + 32 * k, cr.data() + 32 * k,
                                nullptr, nullptr, width, 0, 8, P / 2))
                << "scalar line " << k << " firstLine " << firstLine;
    }
}

// The SSE2 class's record paths (a chroma line per line, 32 bytes apart at
// width 64, or a 4:2:0 band with chroma rows 64 bytes apart) for line counts
// 0 to 5 under each edge flag, on chroma planes that hold exactly the rows
// the plan names: each line the plan lists equals the closed form of its
// chroma (the rounded-up byte mean of two rows), every other line stays
// untouched; firstLine changes nothing. Lines lie 512 bytes apart for row
// bytes 520 and for none.
TEST(Rgb214Planar, RecordPathsOnExactPlanes) {
    Random rnd(1041);
    const u32 width = 64;
    for (Mode mode : {Mode::kOwn, Mode::kWithPrevious, Mode::kEvenSited, Mode::kOddSited})
        for (u32 edge : {0u, 1u})
            for (int n = 0; n <= 5; ++n)
                for (u32 rowBytes2 : {0u, 520u}) {
                    const Plan plan = ExpectedPlan(mode, n, edge != 0, edge != 0);
                    const int cp = PerLineSpacing(mode) ? 32 : 64;
                    const auto [lo, hi] = ChromaSpan(plan);
                    const std::vector<u8> cb = RandomBytes(rnd, std::size_t(cp) * (hi - lo) + 32);
                    const std::vector<u8> cr = RandomBytes(rnd, std::size_t(cp) * (hi - lo) + 32);
                    const std::vector<u8> y = RandomBytes(rnd, 128 * 5 + 64);
                    const u8* cb0 = cb.data() - std::ptrdiff_t(cp) * lo;
                    const u8* cr0 = cr.data() - std::ptrdiff_t(cp) * lo;
                    OptOutputFormatter_RGB_USHORT_2_14 f;
                    ASSERT_EQ(f.Init(Info(u16(width), 8, 256)), 0);
                    f.SetLineStrides(rowBytes2);
                    PlanarCall_t call = Record(PerLineOf(mode), ShiftOf(mode), 1, edge, edge);
                    Guarded<u16> out(256 * 6, kUntouched);
                    ASSERT_EQ(f.ConvertFromPlanar(y.data(), cb0, cr0, out.data(), n % 2 == 0 ? 0 : 7, u32(n), &call), 0);
                    ASSERT_TRUE(out.GuardsIntact());
                    for (int line = 0; line < 6; ++line) {
                        const std::string what = std::string(Name(mode)) + " edge " + std::to_string(edge) + " n " +
                                                 std::to_string(n) + " line " + std::to_string(line) + " rowBytes2 " +
                                                 std::to_string(rowBytes2);
                        const u16* o = out.data() + 256 * line;
                        const auto it = plan.find(line);
                        if (it == plan.end()) {
                            for (int w = 0; w < 256; ++w) ASSERT_EQ(o[w], kUntouched) << what;
                            continue;
                        }
                        const int a = it->second.first, b = it->second.second;
                        const bool mean = a != b;
                        EXPECT_TRUE(Line8Is(o, y.data() + 128 * line, cb0 + cp * a, cr0 + cp * a,
                                            mean ? cb0 + cp * b : nullptr, mean ? cr0 + cp * b : nullptr, width, 64, 8,
                                            256))
                            << what;
                    }
                }
}

// Line steps on the band path: 2 fills every other destination line, 0
// leaves on the first line the line made last (an odd line of the band).
// Two chroma rows of 100 and 101 give a mean row of 101.
TEST(Rgb214Planar, BandLineStepsAndRoundedMeans) {
    Random rnd(2);
    const u32 width = 32;
    const std::vector<u8> y = RandomBytes(rnd, 64 * 4);
    std::vector<u8> cb(32 * 3, 100), cr(32 * 3, 100);
    std::fill(cb.begin() + 32, cb.begin() + 64, u8(101));
    std::fill(cr.begin() + 32, cr.begin() + 64, u8(101));
    for (u8 step : {u8(2), u8(0)}) {
        OptOutputFormatter_RGB_USHORT_2_14 f;
        ASSERT_EQ(f.Init(Info(u16(width), 4, 256)), 0);
        PlanarCall_t call = Record(0, 0, step, 0, 0);
        Guarded<u16> out(128 * 8, kUntouched);
        ASSERT_EQ(f.ConvertFromPlanar(y.data(), cb.data(), cr.data(), out.data(), 0, 4, &call), 0);
        ASSERT_TRUE(out.GuardsIntact());
        const std::vector<u8> c101(16, 101);
        if (step == 0) {
            EXPECT_TRUE(Line8Is(out.data(), y.data() + 64 * 3, cb.data() + 32, cr.data() + 32, cb.data() + 64,
                                cr.data() + 64, width, 32, 4, 128));
            EXPECT_EQ(out[128], kUntouched);
            continue;
        }
        for (int line = 0; line < 8; ++line) {
            const u16* o = out.data() + 128 * line;
            if (line % 2 == 1) {
                for (int w = 0; w < 128; ++w) ASSERT_EQ(o[w], kUntouched) << "line " << line;
                continue;
            }
            const int r = line / 2;
            // Band line 1 is the mean of 100 and 101, which rounds up to 101.
            const u8* c = r == 0 ? cb.data() : (r == 1 ? c101.data() : cb.data() + 32 * (r / 2));
            const u8* d = r == 0 ? cr.data() : (r == 1 ? c101.data() : cr.data() + 32 * (r / 2));
            const u8* cNext = r == 3 ? cb.data() + 64 : nullptr;
            const u8* dNext = r == 3 ? cr.data() + 64 : nullptr;
            EXPECT_TRUE(Line8Is(o, y.data() + 64 * r, c, d, cNext, dNext, width, 32, 4, 128)) << "line " << line;
        }
    }
}

// Width 69: on the 4:2:2 path pixels 0 to 63 take the 16-bit form and 64 to
// 68 the 8-bit form, pixel 67 the rounded mean of chroma samples 33 and 34,
// pixel 68 sample 34 alone; on the record paths the same 64 pixels and the
// rest within the width (nothing past pixel 68).
TEST(Rgb214Planar, Width69Tail) {
    const u32 width = 69;
    std::vector<u8> y(2 * 64 * 2 + 80, 128), cb(64 * 3, 128), cr(64 * 3, 128);
    cr[33] = 140;
    cr[34] = 151;
    cr[64 + 33] = 140;
    cr[64 + 34] = 151;
    for (u32 code : {1u, 256u}) {
        OptOutputFormatter_RGB_USHORT_2_14 f;
        ASSERT_EQ(f.Init(Info(u16(width), 4, code)), 0);
        PlanarCall_t call = Record(1, 0, 1, 1, 1);
        Guarded<u16> out(4 * width, kUntouched);
        ASSERT_EQ(f.ConvertFromPlanar(y.data(), cb.data(), cr.data(), out.data(), 0, 1, &call), 0);
        ASSERT_TRUE(out.GuardsIntact());
        EXPECT_TRUE(Line8Is(out.data(), y.data(), cb.data(), cr.data(), nullptr, nullptr, width, 64,
                            4, 4 * width))
            << "code " << code;
        // 8-bit form: R = Map(((16384 * 128 + 8192 + 22458 (cr - 128)) >> 14) x 256).
        auto red = [](int crv) { return Map(((16384LL * 128 + 8192 + 22458LL * (crv - 128)) >> 14) * 256); };
        int px[4];
        Words(out.data(), 67, 4, px);
        EXPECT_EQ(px[1], red((140 + 151 + 1) / 2)) << "pixel 67: mean of samples 33 and 34";
        Words(out.data(), 68, 4, px);
        EXPECT_EQ(px[1], red(151)) << "pixel 68: sample 34 alone";
    }
}

// --- Ten-bit lines ------------------------------------------------------------------------

namespace {

// Closed forms of one ten-bit pixel of each twin (luma, the pixel's chroma
// samples and the next pair's, `alone` for a pixel that takes its own).
void TenBitPixel(bool sse2, bool quarter, int y, int cb0, int cr0, int cb1, int cr1, bool odd, bool rec601,
                 int out[3]) {
    const W w = WeightsOf(rec601);
    if (sse2) {
        auto terms = [&](int cb, int cr, long long t[3]) {
            const long long u = 64LL * cb - 32768, v = 64LL * cr - 32768;
            t[0] = w.r * v, t[1] = w.gb * u + w.gr * v, t[2] = w.b * u;
        };
        long long a[3], b[3];
        terms(cb0, cr0, a);
        terms(cb1, cr1, b);
        if (odd)
            for (int k = 0; k < 3; ++k) a[k] = FloorHalf(a[k] + b[k]);
        const long long l = 64LL * y * 16384 + 8192;
        const long long v[3] = {l + a[0], l - a[1], l + a[2]};
        for (int k = 0; k < 3; ++k) out[k] = Map(ClampLL(v[k] >> 14, 0, 65535) & ~1LL);
        return;
    }
    if (quarter) {
        auto terms = [&](int cb, int cr, long long t[3]) {
            const long long u = 16LL * (cb - 512), v = 16LL * (cr - 512);
            t[0] = (w.r * v) >> 16, t[1] = (w.gb * u + w.gr * v) >> 16, t[2] = (w.b * u) >> 16;
        };
        long long a[3], b[3];
        terms(cb0, cr0, a);
        terms(cb1, cr1, b);
        if (odd)
            for (int k = 0; k < 3; ++k) a[k] = (a[k] + b[k] + 1) >> 1;
        const long long y4 = (16LL * y + 2) >> 2;
        const long long v[3] = {y4 + a[0], y4 - a[1], y4 + a[2]};
        for (int k = 0; k < 3; ++k) out[k] = Map(ClampLL(v[k] >> 2, 0, 1023) * 64);
        return;
    }
    const long long u = odd ? (cb0 + cb1) >> 1 : cb0, v = odd ? (cr0 + cr1) >> 1 : cr0;
    const long long l = 16384LL * y + 8192;
    const long long c[3] = {l + w.r * (v - 512), l - w.gb * (u - 512) - w.gr * (v - 512), l + w.b * (u - 512)};
    for (int k = 0; k < 3; ++k) out[k] = Map(ClampLL(c[k] >> 14, 0, 1023) * 64);
}

// A ten-bit line of `width` pixels against its closed form: pixel 15 of
// every 16 alone on the 4:2:2 path and in the SSE2 twin; the line's last
// pair alone; the words after the width up to `lineWords` untouched.
::testing::AssertionResult Line10Is(const u16* line, bool sse2, bool band, const u16* y, const u16* cb,
                                    const u16* cr, u32 width, u32 order, std::size_t lineWords, bool rec601 = true) {
    const u32 pairs = (width + 1) / 2;
    return PixelsMatch(line, width, order, lineWords, kUntouched, [&](std::size_t p, int rgb[3]) {
        const u32 k = u32(p) / 2;
        const bool alone = k + 1 >= pairs || ((sse2 || !band) && p % 16 == 15);
        const u32 kn = alone ? k : k + 1;
        TenBitPixel(sse2, band, y[p], cb[k], cr[k], cb[kn], cr[kn], p % 2 == 1, rec601, rgb);
    });
}

std::vector<u16> RandomTenBit(Random& rnd, std::size_t n) {
    std::vector<u16> v(n);
    for (u16& s : v) s = u16(rnd.Int(0, 1023));
    return v;
}

std::unique_ptr<CDCTOutputFormatter> TenBitClass(bool sse2) {
    if (sse2) return std::make_unique<OptOutputFormatter_RGB_USHORT_2_14_10BitIn>();
    return std::make_unique<BaseOutputFormatter_RGB_USHORT_2_14_10BitIn>();
}

}  // namespace

// Four lines with field order 8 (8 lines, field offset 64, firstLine 0):
// source lines 0 and 2 land at 4P + 64 and 5P + 64 bytes, lines 1 and 3 at
// 0 and P, in both twins; neither linePitch nor fieldOrder changes.
TEST(Rgb214Planar10, FieldOrder8Placement) {
    Random rnd(8);
    const u32 width = 32, P = 8 * width;
    const std::vector<u16> y = RandomTenBit(rnd, width * 4), cb = RandomTenBit(rnd, width * 2),
                           cr = RandomTenBit(rnd, width * 2);
    for (bool sse2 : {true, false}) {
        auto f = TenBitClass(sse2);
        FormatterInfo_t info = Info(u16(width), 8);
        info.fieldOrder = 8;
        info.singleField = 0;
        ASSERT_EQ(f->Init(info), 0);
        f->SetFieldOffset(64);
        f->linePitch = 99;
        Guarded<u16> out((8 * P + 64) / 2, kUntouched);
        ASSERT_EQ(f->ConvertFromPlanar(y.data(), cb.data(), cr.data(), out.data(), 0, 4, nullptr), 0);
        ASSERT_TRUE(out.GuardsIntact());
        EXPECT_EQ(f->linePitch, 99u) << "no member is written";
        EXPECT_EQ(f->fieldOrder, 8u);
        const std::size_t at[4] = {4 * P + 64, 0, 5 * P + 64, P};
        for (u32 k = 0; k < 4; ++k)
            EXPECT_TRUE(Line10Is(out.data() + at[k] / 2, sse2, false, y.data() + width * k, cb.data() + width / 2 * k,
                                 cr.data() + width / 2 * k, width, 8, P / 2))
                << (sse2 ? "sse2" : "scalar") << " source line " << k;
        // Nothing else: lines 2, 3 of the near field, the 64 bytes, lines 6, 7.
        for (std::size_t b = 2 * P; b < 4 * P + 64; b += 2) ASSERT_EQ(out[b / 2], kUntouched) << b;
        for (std::size_t b = 6 * P + 64; b < 8 * P + 64; b += 2) ASSERT_EQ(out[b / 2], kUntouched) << b;
    }
}

// 4:2:2 lines whose width is not a multiple of 16 (and one line of 8 and of
// 1 pixel): each line is `width` pixels with chroma (width + 1) / 2
// samples, packed one after the other, written P apart with nothing past the
// width; both twins equal their closed forms. Row bytes other than 8 x width
// set the line distance only.
TEST(Rgb214Planar10, WidthsThatAreNotGroups) {
    Random rnd(47);
    for (u32 width : {24u, 33u, 47u, 8u, 1u, 48u})
        for (bool sse2 : {true, false})
            for (u32 extra : {0u, 24u}) {
                auto f = TenBitClass(sse2);
                ASSERT_EQ(f->Init(Info(u16(width), 4)), 0);
                const u32 P = 8 * width + extra;
                if (extra != 0) f->SetLineStrides(P);
                const u32 half = (width + 1) / 2, lines = 3;
                const std::vector<u16> y = RandomTenBit(rnd, width * lines), cb = RandomTenBit(rnd, half * lines),
                                       cr = RandomTenBit(rnd, half * lines);
                Guarded<u16> out(P / 2 * lines, kUntouched);
                ASSERT_EQ(f->ConvertFromPlanar(y.data(), cb.data(), cr.data(), out.data(), 0, lines, nullptr), 0);
                ASSERT_TRUE(out.GuardsIntact());
                for (u32 k = 0; k < lines; ++k)
                    EXPECT_TRUE(Line10Is(out.data() + P / 2 * k, sse2, false, y.data() + width * k, cb.data() + half * k,
                                         cr.data() + half * k, width, 4, P / 2))
                        << (sse2 ? "sse2" : "scalar") << " width " << width << " row bytes " << P << " line " << k;
            }
}

// The 4:2:0 band path of both twins for line counts 0 to 5 under each edge
// flag and chroma siting, on chroma planes that hold exactly the rows the
// plan names (row -1 and the row after the band included): each listed row
// equals its twin's closed form of its chroma row or the rounded-up mean of
// two, every other row stays untouched; line step 2 puts row r at 2r P. A
// one-line band at the top edge with shifted chroma writes its row from
// chroma row 0; firstLine changes nothing.
TEST(Rgb214Planar10, BandRowsOnExactPlanes) {
    Random rnd(105);
    for (u32 width : {32u, 36u})
        for (bool sse2 : {true, false})
            for (Mode mode : {Mode::kEvenSited, Mode::kOddSited})
                for (u32 edge : {0u, 1u})
                    for (int n = 0; n <= 5; ++n) {
                        const u8 step = n == 4 ? 2 : 1;
                        const Plan plan = ExpectedPlan(mode, n, edge != 0, edge != 0);
                        const auto [lo, hi] = ChromaSpan(plan);
                        const u32 half = (width + 1) / 2;
                        // Chroma rows `width` samples apart, each read for its first half.
                        const std::vector<u16> cb = RandomTenBit(rnd, std::size_t(width) * (hi - lo) + half),
                                               cr = RandomTenBit(rnd, std::size_t(width) * (hi - lo) + half);
                        const std::vector<u16> y = RandomTenBit(rnd, 2 * width * 5 + width);
                        const u16* cb0 = cb.data() - std::ptrdiff_t(width) * lo;
                        const u16* cr0 = cr.data() - std::ptrdiff_t(width) * lo;
                        auto f = TenBitClass(sse2);
                        ASSERT_EQ(f->Init(Info(u16(width), 8, 256, n % 2 == 0)), 0);
                        const u32 P = 8 * width;  // 16-byte whole for both widths
                        PlanarCall_t call = Record(0, ShiftOf(mode), step, edge, edge);
                        Guarded<u16> out(P / 2 * 10, kUntouched);
                        ASSERT_EQ(f->ConvertFromPlanar(y.data(), cb0, cr0, out.data(), 3, u32(n), &call), 0);
                        ASSERT_TRUE(out.GuardsIntact());
                        for (int row = 0; row < 10; ++row) {
                            const std::string what = std::string(sse2 ? "sse2 " : "scalar ") + Name(mode) + " width " +
                                                     std::to_string(width) + " edge " + std::to_string(edge) + " n " +
                                                     std::to_string(n) + " destination line " + std::to_string(row);
                            const u16* o = out.data() + P / 2 * row;
                            const int r = row % step == 0 ? row / step : -1;
                            const auto it = r >= 0 ? plan.find(r) : plan.end();
                            if (it == plan.end()) {
                                for (u32 w = 0; w < P / 2; ++w) ASSERT_EQ(o[w], kUntouched) << what;
                                continue;
                            }
                            std::vector<u16> mcb(half), mcr(half);
                            const u16* a = cb0 + std::ptrdiff_t(width) * it->second.first;
                            const u16* b = cb0 + std::ptrdiff_t(width) * it->second.second;
                            const u16* c = cr0 + std::ptrdiff_t(width) * it->second.first;
                            const u16* d = cr0 + std::ptrdiff_t(width) * it->second.second;
                            for (u32 k = 0; k < half; ++k) {
                                mcb[k] = u16((a[k] + b[k] + 1) >> 1);
                                mcr[k] = u16((c[k] + d[k] + 1) >> 1);
                            }
                            EXPECT_TRUE(Line10Is(o, sse2, true, y.data() + 2 * width * r, mcb.data(), mcr.data(), width,
                                                 8, P / 2, n % 2 == 0))
                                << what;
                        }
                    }
}
