// A luma plane and an interleaved CbCr plane into 2.14 RGB pictures: both
// twins against closed forms of their own arithmetic, grey, the tables, every
// line of every band plan on planes that hold only the lines the plan names,
// strips against one call, line geometry, guard words and refusals.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "transform/dct/dct_test_util.h"
#include "transform/formatter_info.h"
#include "transform/rgb214_out/rgb214_output_formatter.h"
#include "transform/rgb214_out/rgb214_sample.h"
#include "transform/rgb214_out/rgb214_test_util.h"

using dcttest::Guarded;
using dcttest::Random;
using namespace rgb214_test;

namespace {

constexpr u16 kUntouched = 0xBEEF;

enum class Twin { Scalar, Sse2 };
constexpr Twin kTwins[] = {Twin::Scalar, Twin::Sse2};
const char* Name(Twin t) { return t == Twin::Sse2 ? "sse2" : "scalar"; }

std::unique_ptr<CDCTOutputFormatter> Make(Twin t, bool tenBitIn = false) {
    if (t == Twin::Sse2) {
        if (tenBitIn) return std::make_unique<OptOutputFormatter_RGB_USHORT_2_14_10BitIn>();
        return std::make_unique<OptOutputFormatter_RGB_USHORT_2_14>();
    }
    if (tenBitIn) return std::make_unique<BaseOutputFormatter_RGB_USHORT_2_14_10BitIn>();
    return std::make_unique<BaseOutputFormatter_RGB_USHORT_2_14>();
}

FormatterInfo_t Info(u16 width, u32 code, u32 order = 4, u16 idx = 2) {
    FormatterInfo_t info = LineInfo(width, order, code);
    info.matrixIndex = idx;
    return info;
}

// A formatter set up for lines of `width` pixels, 8 x width row bytes
// unless given.
std::unique_ptr<CDCTOutputFormatter> Ready(Twin t, u16 width, u32 code, u32 order = 4, u16 idx = 2,
                                           u32 rowBytes2 = 0) {
    auto f = Make(t);
    EXPECT_EQ(f->Init(Info(width, code, order, idx)), 0);
    f->SetLineStrides(rowBytes2 != 0 ? rowBytes2 : 8u * width);
    return f;
}

// The coefficient sets: Q16 R<-Cr, G<-Cb, G<-Cr, B<-Cb and the same in Q13.
struct Set {
    long long m2, m4, m5, m7;
    int gcb, gcr, bcb, rcr;
};
const Set kSets[9] = {
    {117504, 13954, 34903, 138453, 1744, 4362, 17306, 14688}, {100904, 12004, 29996, 118896, 1500, 3749, 14862, 12613},
    {104597, 25675, 53279, 132201, 3209, 6659, 16525, 13074}, {104597, 25675, 53279, 132201, 3209, 6659, 16525, 13074},
    {104448, 24759, 53109, 132798, 3094, 6638, 16599, 13056}, {104597, 25675, 53279, 132201, 3209, 6659, 16525, 13074},
    {104597, 25675, 53279, 132201, 3209, 6659, 16525, 13074}, {117579, 16907, 35559, 136230, 2113, 4444, 17028, 14697},
    {89832, 22048, 45756, 113536, 2756, 5719, 14192, 11229},
};

long long FloorDiv(long long a, long long d) { return a >= 0 ? a / d : -((-a + d - 1) / d); }

using Rgb = std::array<int, 3>;

// The scalar twin's line of 2 x pairs pixels: Q16 matrix, chroma c - 128,
// the second pixel of a pair from the halved (toward zero) sums with the
// next pair (the last pair alone), each result rounded to 8 bits, mapped
// from v x 256.
std::vector<Rgb> ScalarLine(const u8* y, const u8* c, int pairs, int idx) {
    const Set& s = kSets[idx];
    auto word = [](long long v) { return Map(ClampLL(FloorDiv(v + 32768, 65536), 0, 255) * 256); };
    std::vector<Rgb> out;
    for (int j = 0; j < pairs; ++j) {
        const int jn = j + 1 < pairs ? j + 1 : j;
        const long long u = c[2 * j] - 128, v = c[2 * j + 1] - 128;
        const long long su = c[2 * j] + c[2 * jn] - 256, sv = c[2 * j + 1] + c[2 * jn + 1] - 256;
        const long long y0 = 65536LL * y[2 * j], y1 = 65536LL * y[2 * j + 1];
        out.push_back({word(y0 + s.m2 * v), word(y0 - s.m4 * u - s.m5 * v), word(y0 + s.m7 * u)});
        out.push_back({word(y1 + (s.m2 * sv) / 2), word(y1 - (s.m4 * su) / 2 - (s.m5 * sv) / 2),
                       word(y1 + (s.m7 * su) / 2)});
    }
    return out;
}

// The SSE2 twin's line of 16 x groups pixels: Q13 pairs, chroma centred at
// 256 (c - 128), luma 2^21 y, the second pixel from the rounded-up mean of
// its pair's and the next pair's terms (the line's last pair alone), each
// 16-bit result clamped and mapped with its lowest bit cleared.
std::vector<Rgb> Sse2Line(const u8* y, const u8* c, int groups, int idx) {
    const Set& s = kSets[idx];
    const int pairs = 8 * groups;
    struct T {
        long long r, g, b;
    };
    auto terms = [&](int j) {
        const long long cb = 256LL * (c[2 * j] - 128), cr = 256LL * (c[2 * j + 1] - 128);
        return T{s.rcr * cr, s.gcb * cb + s.gcr * cr, s.bcb * cb};
    };
    auto word = [](long long v) { return Map(ClampLL(FloorDiv(v + 4096, 8192), 0, 65535) & ~1LL); };
    std::vector<Rgb> out;
    for (int j = 0; j < pairs; ++j) {
        const T t = terms(j), n = terms(j + 1 < pairs ? j + 1 : j);
        const T m{FloorDiv(t.r + n.r + 1, 2), FloorDiv(t.g + n.g + 1, 2), FloorDiv(t.b + n.b + 1, 2)};
        for (int i = 0; i < 2; ++i) {
            const T& u = i == 0 ? t : m;
            const long long l = (long long)y[2 * j + i] << 21;
            out.push_back({word(l + u.r), word(l - u.g), word(l + u.b)});
        }
    }
    return out;
}

// A twin's reference line of `pixels` pixels.
std::vector<Rgb> RefLine(Twin t, const u8* y, const u8* c, int pixels, int idx) {
    return t == Twin::Sse2 ? Sse2Line(y, c, pixels / 16, idx) : ScalarLine(y, c, pixels / 2, idx);
}

// Compares pixels [0, pixels) of a line with the reference, the alpha word
// 16384, and checks that the words from there to `lineWords` are untouched.
::testing::AssertionResult LineIs(const u16* line, const std::vector<Rgb>& ref, u32 order, std::size_t lineWords) {
    return PixelsMatch(line, ref.size(), order, lineWords, kUntouched, [&](std::size_t p, int rgb[3]) {
        for (int i = 0; i < 3; ++i) rgb[i] = ref[p][i];
    });
}

// The effective chroma line of a plan entry: as stored, or the byte mean of
// two lines (rounded up in the SSE2 twin, truncated in the scalar one).
std::vector<u8> ChromaOf(Twin t, const u8* a, const u8* b, int bytes) {
    std::vector<u8> c(bytes);
    for (int i = 0; i < bytes; ++i) c[i] = u8(t == Twin::Sse2 ? (a[i] + b[i] + 1) >> 1 : (a[i] + b[i]) >> 1);
    return c;
}

}  // namespace

// The tables hold the listed coefficient sets.
TEST(Rgb214Planar420, CoefficientTables) {
    for (int i = 0; i < 9; ++i) {
        const i32* m = Rgb214MatrixTable[i];
        const Set& s = kSets[i];
        EXPECT_EQ(m[0], 65536) << i;
        EXPECT_EQ(m[3], 65536) << i;
        EXPECT_EQ(m[6], 65536) << i;
        EXPECT_EQ(m[1], 0) << i;
        EXPECT_EQ(m[8], 0) << i;
        EXPECT_EQ(m[2], s.m2) << i;
        EXPECT_EQ(m[4], s.m4) << i;
        EXPECT_EQ(m[5], s.m5) << i;
        EXPECT_EQ(m[7], s.m7) << i;
        const RgbCoefficientPair& e = Rgb214CoefficientPairs[i];
        for (int k = 0; k < 8; k += 2) {
            EXPECT_EQ(e.green[k], s.gcb) << i;
            EXPECT_EQ(e.green[k + 1], s.gcr) << i;
            EXPECT_EQ(e.blueRed[k], s.bcb) << i;
            EXPECT_EQ(e.blueRed[k + 1], s.rcr) << i;
        }
    }
}

// Grey (chroma 128) is centred in both twins for every coefficient set and
// mode: luma 16, 235, 255 and 0 give 0, 16384, 17880 and -1197 on R, G and
// B, alpha 16384; orders 4 and 8; the 2.14 classes of ten-bit planar lines
// take the same planes.
TEST(Rgb214Planar420, GreyIsCentredInBothTwins) {
    const struct {
        u8 y;
        int want;
    } greys[] = {{16, 0}, {235, 16384}, {255, 17880}, {0, -1197}};
    for (Twin t : kTwins)
        for (bool tenBitIn : {false, true})
            for (u16 idx = 0; idx < 9; ++idx)
                for (u32 order : {4u, 8u})
                    for (Mode mode : {Mode::k422, Mode::kWithPrevious, Mode::kOddSited}) {
                        const u32 width = 32;
                        auto f = Make(t, tenBitIn);
                        ASSERT_EQ(f->Init(Info(width, CodeOf(mode), order, idx)), 0);
                        f->SetLineStrides(8 * width);
                        std::vector<u8> y(2 * width * 4), c(2 * width * 5, 128);
                        for (int k = 0; k < 4; ++k)
                            for (u32 p = 0; p < width; ++p) y[2 * width * k + p] = greys[k].y;
                        Guarded<u16> out(4 * width * 4, kUntouched);
                        PlanarCall_t call = Record(PerLineOf(mode), ShiftOf(mode), 1, 1, 1);
                        ASSERT_EQ(f->ConvertFromPlanar420(y.data(), c.data() + 2 * width, out.data(), 0, 4, &call), 0);
                        ASSERT_TRUE(out.GuardsIntact());
                        for (int k = 0; k < 4; ++k)
                            for (u32 p = 0; p < width; ++p) {
                                int px[4];
                                Words(out.data() + 4 * width * k, p, order, px);
                                ASSERT_EQ(px[0], 16384);
                                for (int i = 1; i < 4; ++i)
                                    ASSERT_EQ(px[i], greys[k].want)
                                        << Name(t) << " index " << idx << " " << Name(mode) << " luma " << int(greys[k].y);
                            }
                    }
}

// Luma 128 with Cb 100 and Cr 200 at index 0: the SSE2 twin's red clamps at
// 65535 and maps to 17954, the scalar twin's stops at 17880.
TEST(Rgb214Planar420, ClampedRedPerTwin) {
    for (Twin t : kTwins) {
        auto f = Ready(t, 32, 1, 4, 0);
        std::vector<u8> y(64, 128), c(64);
        for (int i = 0; i < 64; i += 2) c[i] = 100, c[i + 1] = 200;
        Guarded<u16> out(4 * 32, kUntouched);
        ASSERT_EQ(f->ConvertFromPlanar420(y.data(), c.data(), out.data(), 0, 1, nullptr), 0);
        int px[4];
        Words(out.data(), 4, 4, px);
        EXPECT_EQ(px[1], t == Twin::Sse2 ? 17954 : 17880) << Name(t);
    }
}

// Random planes through both twins against their closed forms: widths of
// one to five groups (16 and 40: one line under two groups and one with a
// rest the SSE2 twin leaves), row bytes that are not 8 x width, line steps
// 0 to 3, every coefficient set, both orders; guarded destinations at
// aligned and unaligned bases. Nothing between the lines changes.
TEST(Rgb214Planar420, RandomPlanesMatchTheClosedForms) {
    Random rnd(1106);
    struct Case {
        u16 width;
        u32 rowBytes2;
        u8 step;
    };
    const Case cases[] = {{32, 256, 1}, {64, 512, 1}, {16, 128, 1}, {40, 320, 2}, {48, 520, 1},
                          {80, 648, 3}, {33, 264, 1}, {32, 256, 0}, {72, 584, 2}};
    for (const Case& c : cases)
        for (Twin t : kTwins)
            for (u32 offset : {0u, 1u, 3u}) {
                const u16 idx = u16(rnd.Int(0, 8));
                const u32 order = rnd.Int(0, 1) != 0 ? 8 : 4;
                auto f = Ready(t, c.width, 1, order, idx, c.rowBytes2);
                f->linePitch = 4321;
                f->fieldOrder = 2;
                const u32 lines = 3;
                // Pixels per line and plane spacings of each twin.
                const int pixels = t == Twin::Sse2 ? c.width & ~15 : int(c.rowBytes2 / 16) * 2;
                const std::size_t P = t == Twin::Sse2 ? std::size_t(c.width & ~15) : c.rowBytes2 / 8;
                const std::size_t outWords =
                    t == Twin::Sse2 ? std::size_t(c.step) * ((c.rowBytes2 & ~15u) / 2) : std::size_t(c.step) * c.rowBytes2 / 2;
                std::vector<u8> y(2 * P * lines), ch(2 * P * lines);
                for (u8& v : y) v = u8(rnd.Int(0, 255));
                for (u8& v : ch) v = u8(rnd.Int(0, 255));
                const std::size_t lineWords = 4 * std::size_t(c.width);
                Guarded<u16> out(offset + outWords * (lines - 1) + std::max<std::size_t>(lineWords, outWords), kUntouched);
                PlanarCall_t call = Record(1, 0, c.step, 0, 0);
                ASSERT_EQ(f->ConvertFromPlanar420(y.data(), ch.data(), out.data() + offset, 0, lines, &call), 0);
                ASSERT_TRUE(out.GuardsIntact()) << Name(t) << " width " << c.width;
                EXPECT_EQ(f->linePitch, 4321u) << "no member is written";
                EXPECT_EQ(f->fieldOrder, 2u);
                const std::string what = std::string(Name(t)) + " width " + std::to_string(c.width) + " rowBytes2 " +
                                         std::to_string(c.rowBytes2) + " step " + std::to_string(c.step) +
                                         " offset " + std::to_string(offset);
                if (c.step == 0) {  // every line on the first: the last one made stays
                    const auto ref = RefLine(t, y.data() + 2 * P * (lines - 1), ch.data() + 2 * P * (lines - 1), pixels, idx);
                    EXPECT_TRUE(LineIs(out.data() + offset, ref, order, lineWords)) << what;
                    continue;
                }
                for (u32 k = 0; k < lines; ++k) {
                    const auto ref = RefLine(t, y.data() + 2 * P * k, ch.data() + 2 * P * k, pixels, idx);
                    EXPECT_TRUE(LineIs(out.data() + offset + outWords * k, ref, order, std::min(lineWords, outWords)))
                        << what << " line " << k;
                }
                // Words between the written lines (line step 2 and 3) stay.
                for (std::size_t w = 0; w < outWords * (lines - 1); ++w) {
                    const std::size_t inLine = w % outWords;
                    if (inLine < 4 * std::size_t(pixels)) continue;
                    ASSERT_EQ(out[offset + w], kUntouched) << what << " word " << w;
                }
            }
}

// Every line of every plan, in both twins, for line counts 0 to 5 under each
// edge flag, on planes that hold exactly the chroma lines the plan names
// (line -1 included) and the luma lines written: each written line equals
// the twin's closed form of its chroma line or two-line mean, every other
// line stays untouched. The scalar twin reads no flag.
TEST(Rgb214Planar420, EveryPlanLineOnExactPlanes) {
    Random rnd(4204);
    const u16 width = 32;
    const int W = 32;
    for (Twin t : kTwins)
        for (Mode mode : kModes)
            for (u32 edge : {0u, 1u})
                for (int n = 0; n <= 5; ++n) {
                    const bool set = t == Twin::Scalar || edge != 0;
                    const Plan plan = ExpectedPlan(mode, n, set, set);
                    const int cp = PerLineSpacing(mode) ? W : 2 * W;
                    const auto [lo, hi] = ChromaSpan(plan);
                    // Chroma lines lo .. hi, the last only W bytes long.
                    std::vector<u8> ch(std::size_t(cp) * (hi - lo) + W);
                    for (u8& v : ch) v = u8(rnd.Int(0, 255));
                    std::vector<u8> y(std::size_t(2 * W) * (n > 0 ? n - 1 : 0) + W);
                    for (u8& v : y) v = u8(rnd.Int(0, 255));
                    auto f = Ready(t, width, CodeOf(mode), 8, 7);
                    PlanarCall_t call = Record(PerLineOf(mode), ShiftOf(mode), 1, edge, edge);
                    Guarded<u16> out(4 * width * 6, kUntouched);
                    const u8* chroma0 = ch.data() - std::ptrdiff_t(cp) * lo;  // chroma line 0
                    ASSERT_EQ(f->ConvertFromPlanar420(y.data(), chroma0, out.data(), 0, u32(n), &call), 0);
                    ASSERT_TRUE(out.GuardsIntact());
                    for (int line = 0; line < 6; ++line) {
                        const u16* o = out.data() + 4 * width * line;
                        const std::string what = std::string(Name(t)) + " " + Name(mode) + " edge " +
                                                 std::to_string(edge) + " n " + std::to_string(n) + " line " +
                                                 std::to_string(line);
                        const auto it = plan.find(line);
                        if (it == plan.end()) {
                            for (int w = 0; w < 4 * width; ++w) ASSERT_EQ(o[w], kUntouched) << what;
                            continue;
                        }
                        const std::vector<u8> c = ChromaOf(t, chroma0 + std::ptrdiff_t(cp) * it->second.first,
                                                           chroma0 + std::ptrdiff_t(cp) * it->second.second, W);
                        EXPECT_TRUE(LineIs(o, RefLine(t, y.data() + 2 * W * line, c.data(), W, 7), 8, 4 * width)) << what;
                    }
                }
}

// The SSE2 twin over a picture in strips of even line counts (the record's
// edge flag on the strip at that edge only) gives the picture of one call
// with both flags set, in every mode.
TEST(Rgb214Planar420, EvenStripsEqualOneCall) {
    Random rnd(77);
    const u16 width = 48;
    const int W = 48, n = 12;
    const std::vector<std::vector<int>> splits = {{4, 4, 4}, {2, 6, 4}, {10, 2}, {2, 2, 2, 2, 2, 2}};
    for (Mode mode : kModes) {
        const int cp = PerLineSpacing(mode) ? W : 2 * W;
        // Chroma lines -1 .. n (a strip may read the first line of the next).
        std::vector<u8> ch(std::size_t(cp) * (n + 2)), y(std::size_t(2 * W) * n);
        for (u8& v : ch) v = u8(rnd.Int(0, 255));
        for (u8& v : y) v = u8(rnd.Int(0, 255));
        const u8* chroma0 = ch.data() + cp;
        const bool halfRate = mode == Mode::kEvenSited || mode == Mode::kOddSited;
        auto f = Ready(Twin::Sse2, width, CodeOf(mode), 4, 1, 8 * width + 16);
        const std::size_t lineWords = (8 * width + 16) / 2;
        Guarded<u16> whole(lineWords * n, kUntouched);
        PlanarCall_t all = Record(PerLineOf(mode), ShiftOf(mode), 1, 1, 1);
        ASSERT_EQ(f->ConvertFromPlanar420(y.data(), chroma0, whole.data(), 0, n, &all), 0);
        for (const auto& split : splits) {
            Guarded<u16> strips(lineWords * n, kUntouched);
            int s = 0;
            for (std::size_t i = 0; i < split.size(); ++i) {
                const bool firstStrip = i == 0, lastStrip = i + 1 == split.size();
                PlanarCall_t call = Record(PerLineOf(mode), ShiftOf(mode), 1, firstStrip ? 1 : 0, lastStrip ? 1 : 0);
                const int chromaLine = halfRate ? s / 2 : s;
                ASSERT_EQ(f->ConvertFromPlanar420(y.data() + 2 * W * s, chroma0 + std::ptrdiff_t(cp) * chromaLine,
                                                  strips.data() + lineWords * s, 0, u32(split[i]), &call),
                          0);
                s += split[i];
            }
            ASSERT_TRUE(strips.GuardsIntact());
            for (std::size_t w = 0; w < lineWords * n; ++w)
                ASSERT_EQ(strips[w], whole[w]) << Name(mode) << " split of " << split.size() << " word " << w;
        }
    }
}

// Line geometry of the SSE2 twin: width 40 is two groups, pixels 32 .. 39
// are not written, chroma bytes 32 .. 39 of a line are not read (the plane
// ends there) and pixel 31 takes pair 15 alone; rowBytes2 520 puts the lines
// 512 bytes apart. The scalar twin derives its pixels from rowBytes2: 328
// bytes make 41 pixels of which the 40 of whole pairs are written.
TEST(Rgb214Planar420, LineGeometryPerTwin) {
    Random rnd(3);
    {
        auto f = Ready(Twin::Sse2, 40, 1, 4, 2, 520);
        std::vector<u8> y(64 + 32), c(64 + 32);
        for (u8& v : y) v = u8(rnd.Int(0, 255));
        for (u8& v : c) v = u8(rnd.Int(0, 255));
        Guarded<u16> out(256 + 160, kUntouched);
        ASSERT_EQ(f->ConvertFromPlanar420(y.data(), c.data(), out.data(), 0, 2, nullptr), 0);
        ASSERT_TRUE(out.GuardsIntact());
        for (int k = 0; k < 2; ++k)
            EXPECT_TRUE(LineIs(out.data() + 256 * k, Sse2Line(y.data() + 64 * k, c.data() + 64 * k, 2, 2), 4, 160))
                << "line " << k;
        for (int w = 160; w < 256; ++w) ASSERT_EQ(out[w], kUntouched);
        // The last pixel with constant chroma differs from pixel 30 only by luma.
        std::vector<u8> yc(32, 90), cc(32);
        for (int i = 0; i < 32; i += 2) cc[i] = 60, cc[i + 1] = 220;
        Guarded<u16> one(160, kUntouched);
        ASSERT_EQ(f->ConvertFromPlanar420(yc.data(), cc.data(), one.data(), 0, 1, nullptr), 0);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(one[4 * 31 + i], one[4 * 30 + i]);
    }
    {
        auto f = Ready(Twin::Scalar, 64, 1, 8, 4, 328);
        std::vector<u8> y(82 * 2), c(82 * 2);
        for (u8& v : y) v = u8(rnd.Int(0, 255));
        for (u8& v : c) v = u8(rnd.Int(0, 255));
        Guarded<u16> out(164 * 2, kUntouched);
        ASSERT_EQ(f->ConvertFromPlanar420(y.data(), c.data(), out.data(), 0, 2, nullptr), 0);
        ASSERT_TRUE(out.GuardsIntact());
        for (int k = 0; k < 2; ++k)
            EXPECT_TRUE(LineIs(out.data() + 164 * k, ScalarLine(y.data() + 82 * k, c.data() + 82 * k, 20, 4), 8, 164))
                << "line " << k;
    }
}

// Refusals and calls that write nothing: -2 for each null pointer, 3 for a
// matrixIndex above 8 (both twins); 0 for sampling codes 8 and 32 and for no
// lines. The converter does not need Init. An order other than 4 and 8 is
// written as B G R A by the scalar twin and A R G B by the SSE2 twin. The
// RGB-coded classes answer 3.
TEST(Rgb214Planar420, RefusalsAndSilentCalls) {
    std::vector<u8> plane(256, 128);
    for (Twin t : kTwins) {
        auto f = Ready(t, 32, 1);
        Guarded<u16> out(128, kUntouched);
        auto untouched = [&] {
            for (std::size_t i = 0; i < out.size(); ++i)
                if (out[i] != kUntouched) return false;
            return out.GuardsIntact();
        };
        EXPECT_EQ(f->ConvertFromPlanar420(nullptr, plane.data(), out.data(), 0, 1, nullptr), -2) << Name(t);
        EXPECT_EQ(f->ConvertFromPlanar420(plane.data(), nullptr, out.data(), 0, 1, nullptr), -2) << Name(t);
        EXPECT_EQ(f->ConvertFromPlanar420(plane.data(), plane.data(), nullptr, 0, 1, nullptr), -2) << Name(t);
        f->matrixIndex = 9;
        EXPECT_EQ(f->ConvertFromPlanar420(plane.data(), plane.data(), out.data(), 0, 1, nullptr), 3) << Name(t);
        f->matrixIndex = 0xFFFF;
        EXPECT_EQ(f->ConvertFromPlanar420(plane.data(), plane.data(), out.data(), 0, 1, nullptr), 3) << Name(t);
        f->matrixIndex = 8;
        for (u32 code : {8u, 32u, 0u}) {
            f->chromaSubSampling = code;
            EXPECT_EQ(f->ConvertFromPlanar420(plane.data(), plane.data(), out.data(), 0, 1, nullptr), 0) << Name(t);
        }
        for (u32 code : {1u, 256u}) {
            f->chromaSubSampling = code;
            PlanarCall_t call = Record(0, 0, 1, 1, 1);
            EXPECT_EQ(f->ConvertFromPlanar420(plane.data(), plane.data(), out.data(), 0, 0, &call), 0) << Name(t);
        }
        EXPECT_TRUE(untouched()) << Name(t);
        f->chromaSubSampling = 1;
        f->componentOrder = 64;
        EXPECT_EQ(f->ConvertFromPlanar420(plane.data(), plane.data(), out.data(), 0, 1, nullptr), 0) << Name(t);
        EXPECT_EQ(t == Twin::Sse2 ? out[0] : out[3], 16384) << Name(t) << (t == Twin::Sse2 ? ": A R G B" : ": B G R A");
    }
    for (Twin t : kTwins) {
        auto f = Make(t);  // not initialised
        FormatterInfo_t info = Info(32, 1);
        f->SetParameters(info);
        f->SetLineStrides(256);
        ASSERT_EQ(f->ready, 0u);
        Guarded<u16> out(128, kUntouched);
        ASSERT_EQ(f->ConvertFromPlanar420(plane.data(), plane.data(), out.data(), 0, 1, nullptr), 0);
        EXPECT_EQ(out[0], 16384) << Name(t);
    }
    CBaseDCTRGBOutputFormatter_RGB_USHORT_2_14 base;
    COptDCTRGBOutputFormatter_RGB_USHORT_2_14 opt;
    u16 word = kUntouched;
    EXPECT_EQ(base.ConvertFromPlanar420(plane.data(), plane.data(), &word, 0, 1, nullptr), 3);
    EXPECT_EQ(opt.ConvertFromPlanar420(plane.data(), plane.data(), &word, 0, 1, nullptr), 3);
    EXPECT_EQ(word, kUntouched);
}
