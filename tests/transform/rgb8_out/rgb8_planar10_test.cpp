// Ten-bit planar Y, Cb and Cr lines into 8-bit RGB pictures: the _10BitIn
// classes of both twins.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "transform/dct/dct_test_util.h"
#include "transform/rgb8_out/rgb8_test_util.h"

using dcttest::Guarded;
using dcttest::Random;
using namespace rgb8_test;

namespace {

constexpr u8 kUntouched = 0xEE;

std::unique_ptr<CDCTOutputFormatter> Make10(Twin twin, const FormatterInfo_t& info) {
    std::unique_ptr<CDCTOutputFormatter> f;
    if (twin == Twin::Base)
        f = std::make_unique<CBaseDCTOutputFormatter_RGB_UCHAR_10BitIn>();
    else
        f = std::make_unique<COptDCTOutputFormatter_RGB_UCHAR_10BitIn>();
    EXPECT_EQ(f->Init(info), 0);
    return f;
}

FormatterInfo_t Info10(u16 width, u32 sampling, u32 fieldOrder = 1, u32 rowBytes2 = 0, u32 order = 8) {
    auto info = RgbInfo(width, 8, order);
    info.chromaSubSampling = sampling;
    info.fieldOrder = fieldOrder;
    info.rowBytes2 = rowBytes2;
    return info;
}

PlanarCall_t Record(u32 interpolate, u8 step, u32 top, u32 bottom) {
    PlanarCall_t c;
    c.chromaPhase = interpolate;
    c.lineStep = step;
    c.topEdge = top;
    c.bottomEdge = bottom;
    return c;
}

// One line of a ten-bit call: luma y[width], chroma cb/cr of the line
// (after the vertical mean: `halfA`/`halfB` both given means the mean of two
// lines).
struct ChromaOf {
    const u16* cbA;
    const u16* cbB;
    const u16* crA;
    const u16* crB;
};

// SSE2: luma x 64 in 8.8, chroma 64 c - 32768 or the exact mean of two lines,
// Q14 terms, floored term mean; the last pair of each group of 16 and of the
// line alone.
std::vector<Rgb> RefSse2(const u16* y, const ChromaOf& c, int width, bool rec601) {
    const Weights w = WeightsOf(rec601);
    auto word = [](const u16* a, const u16* b, int k) {
        const int wa = (a[k] & 1023) * 64, wb = (b[k] & 1023) * 64;
        return ((wa + wb + 1) >> 1) - 32768;
    };
    auto terms = [&](int k) { return TermsOf(word(c.cbA, c.cbB, k), word(c.crA, c.crB, k), w); };
    std::vector<Rgb> out;
    for (int p = 0; p < width; ++p) {
        const int k = p / 2;
        const bool alone = p % 16 == 15 || p + 1 >= width;
        const Terms t = p % 2 == 0 || alone ? terms(k) : MeanTerms(terms(k), terms(k + 1));
        out.push_back(FromTerms((y[p] & 1023) * 64, t));
    }
    return out;
}

// Scalar 4:2:2: ten-bit values, the odd pixel from the rounded-up mean of two
// chroma samples; pair 7 of each group and the line's last pair alone.
std::vector<Rgb> RefBase422(const u16* y, const u16* cb, const u16* cr, int width, bool rec601) {
    const Weights w = WeightsOf(rec601);
    std::vector<Rgb> out;
    for (int p = 0; p < width; ++p) {
        const int k = p / 2;
        const bool alone = p % 16 == 15 || p + 1 >= width;
        int b = cb[k], r = cr[k];
        if (p % 2 == 1 && !alone) {
            b = (b + cb[k + 1] + 1) >> 1;
            r = (r + cr[k + 1] + 1) >> 1;
        }
        out.push_back(TenBitPixel(y[p], b, r, w));
    }
    return out;
}

// Scalar half-height: samples cut to 8 bits ((s + 2) >> 2, 1..255), the
// chroma mean rounded on the ten-bit samples first, Q14 weights >> 16 on
// 64 c8 - 8192, the odd pixel from the rounded mean of the terms; the line's
// last pair alone.
std::vector<Rgb> RefBaseHalf(const u16* y, const ChromaOf& c, int width, bool rec601) {
    const Weights w = WeightsOf(rec601);
    auto cut = [](int s) { return Clamp((s + 2) >> 2, 1, 255); };
    auto chroma = [&](const u16* a, const u16* b, int k) { return cut((a[k] + b[k] + 1) >> 1); };
    auto shr = [](long long v, int s) { return v >= 0 ? v >> s : -((-v + (1LL << s) - 1) >> s); };
    struct T {
        long long r, g, b;
    };
    auto terms = [&](int k) {
        const long long cb = 64 * chroma(c.cbA, c.cbB, k) - 8192, cr = 64 * chroma(c.crA, c.crB, k) - 8192;
        return T{shr(cr * w.r, 16), shr(cb * w.gb + cr * w.gr, 16), shr(cb * w.b, 16)};
    };
    auto byte = [&](long long v) { return Clamp((Clamp(int(shr(v, 2)), 0, 1023) + 2) >> 2, 1, 255); };
    std::vector<Rgb> out;
    for (int p = 0; p < width; ++p) {
        const int k = p / 2;
        const long long y16 = 16 * cut(y[p]);
        T t = terms(k);
        if (p % 2 == 1 && p + 1 < width) {
            const T n = terms(k + 1);
            t = {shr(t.r + n.r + 1, 1), shr(t.g + n.g + 1, 1), shr(t.b + n.b + 1, 1)};
        }
        out.push_back({byte(y16 + t.r), byte(y16 - t.g), byte(y16 + t.b)});
    }
    return out;
}

}  // namespace

TEST(Rgb8Planar10, ChecksAndFieldOrders) {
    for (Twin twin : kTwins) {
        std::unique_ptr<CDCTOutputFormatter> f;
        if (twin == Twin::Base)
            f = std::make_unique<CBaseDCTOutputFormatter_RGB_UCHAR_10BitIn>();
        else
            f = std::make_unique<COptDCTOutputFormatter_RGB_UCHAR_10BitIn>();
        std::vector<u16> plane(256, 512);
        Guarded<u8> out(64 * 8, kUntouched);
        EXPECT_EQ(f->ConvertFromPlanar(nullptr, nullptr, nullptr, nullptr, 0, 2, nullptr), -1);
        ASSERT_EQ(f->Init(Info10(16, 1, 0)), 0);
        EXPECT_EQ(f->ConvertFromPlanar(plane.data(), plane.data(), nullptr, out.data(), 0, 2, nullptr), -2);
        EXPECT_EQ(f->linePitch, 0u) << "nothing changes before the checks pass";
        EXPECT_EQ(f->ConvertFromPlanar(plane.data(), plane.data(), plane.data(), out.data(), 0, 2, nullptr),
                  -3);
        EXPECT_EQ(f->linePitch, 0u) << "no member is written";
        f->fieldOrder = u32(-1);
        EXPECT_EQ(f->ConvertFromPlanar(plane.data(), plane.data(), plane.data(), out.data(), 0, 2, nullptr),
                  -3);
        for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], kUntouched);
        // One line goes to firstLine whatever the field order, and the
        // formatter keeps its field order.
        EXPECT_EQ(f->ConvertFromPlanar(plane.data(), plane.data(), plane.data(), out.data(), 3, 1, nullptr),
                  0);
        EXPECT_EQ(f->fieldOrder, u32(-1)) << Name(twin);
        EXPECT_EQ(out[3 * 64 - 1], kUntouched);
        EXPECT_NE(out[3 * 64], kUntouched);
        EXPECT_EQ(out[4 * 64], kUntouched);
        EXPECT_EQ(f->ConvertFromPlanar(plane.data(), plane.data(), plane.data(), out.data(), 0, 0, nullptr),
                  0);
        EXPECT_EQ(f->ConvertFromPlanar(plane.data(), plane.data(), plane.data(), out.data(), 0, 2, nullptr),
                  -3);
        EXPECT_TRUE(out.GuardsIntact());
    }
}

// Where the lines of a 4:2:2 call go: interleaved from firstLine, or in the
// two field blocks (whole lines for an odd firstLine), with a row pitch below
// the line's bytes placed by the same formula.
TEST(Rgb8Planar10, LinePlacement) {
    struct Case {
        u16 width;
        u32 fieldOrder, rowBytes2, firstLine, lineCount, fieldOffset;
        u16 lines;
        std::vector<std::size_t> at;  // output offset of each input line
    };
    const std::vector<Case> cases = {
        {16, 1, 0, 0, 2, 0, 8, {0, 64}},
        {32, 4, 256, 0, 4, 40, 8, {0, 1024 + 40, 256, 1024 + 40 + 256}},
        {32, 128, 256, 3, 3, 0, 8, {256, 256 + 1024, 512}},
        {32, 8, 0, 0, 2, 16, 480, {240 * 128 + 16, 0}},
        {720, 8, 0, 0, 2, 64, 480, {240 * 2880 + 64, 0}},
        {32, 2, 0, 1, 5, 0, 8, {128, 256, 384, 512, 640}},
        {32, 1, 64, 1, 4, 0, 8, {64, 128, 192, 256}},  // rowBytes2 below 4 x width: lines overlap
    };
    for (const Case& c : cases)
        for (Twin twin : kTwins) {
            auto info = Info10(c.width, 1, c.fieldOrder, c.rowBytes2);
            info.lines = c.lines;
            info.fieldOffset = c.fieldOffset;
            auto f = Make10(twin, info);
            const std::size_t lineBytes = 4u * c.width;
            std::size_t end = 0;
            for (std::size_t a : c.at) end = std::max(end, a + lineBytes);
            Guarded<u8> out(end, kUntouched);
            // Input line k has luma 100 + 100 k.
            std::vector<u16> y(std::size_t(c.width) * c.lineCount),
                ch(std::size_t(c.width) * c.lineCount, 512);
            for (u32 k = 0; k < c.lineCount; ++k)
                for (u32 x = 0; x < c.width; ++x) y[std::size_t(k) * c.width + x] = u16(100 + 100 * k);
            ASSERT_EQ(f->ConvertFromPlanar(y.data(), ch.data(), ch.data(), out.data(), c.firstLine,
                                           c.lineCount, nullptr),
                      0);
            ASSERT_TRUE(out.GuardsIntact()) << Name(twin);
            EXPECT_EQ(f->linePitch, 0u) << "no member is written";
            for (u32 k = 0; k < c.lineCount; ++k) {
                if (c.rowBytes2 != 0 && c.rowBytes2 < lineBytes && k + 1 < c.lineCount)
                    continue;  // overwritten
                const u8* line = out.data() + c.at[k];
                const int want = ((100 + 100 * int(k)) + 2) >> 2;
                EXPECT_NEAR(PixelAt(line, 0, 8).g, want, 1)
                    << Name(twin) << " order " << c.fieldOrder << " line " << k;
                EXPECT_NEAR(PixelAt(line, c.width - 1, 8).g, want, 1)
                    << Name(twin) << " order " << c.fieldOrder;
            }
        }
}

TEST(Rgb8Planar10, WorkedValuesBothTwins) {
    struct Case {
        int y, cb, cr;
        Rgb opt, base;
    };
    const Case cases[] = {
        {64, 512, 512, {16, 16, 16}, {16, 16, 16}},
        {940, 512, 512, {235, 235, 235}, {235, 235, 235}},
        {0, 512, 512, {0, 0, 0}, {1, 1, 1}},
        {1023, 512, 512, {255, 255, 255}, {255, 255, 255}},
        {1020, 512, 1020, {255, 166, 255}, {255, 166, 255}},
        {1023, 512, 1023, {255, 167, 255}, {255, 167, 255}},
    };
    for (const Case& c : cases)
        for (Twin twin : kTwins)
            for (u32 order : {4u, 8u}) {
                auto f = Make10(twin, Info10(32, 1, 1, 0, order));
                std::vector<u16> y(32, u16(c.y)), cb(16, u16(c.cb)), cr(16, u16(c.cr));
                Guarded<u8> out(128, kUntouched);
                ASSERT_EQ(f->ConvertFromPlanar(y.data(), cb.data(), cr.data(), out.data(), 0, 1, nullptr), 0);
                for (int p = 0; p < 32; ++p) {
                    const Rgb got = PixelAt(out.data(), p, order), want = twin == Twin::Opt ? c.opt : c.base;
                    ASSERT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b)
                        << Name(twin) << " Y " << c.y << ": " << got.r << "," << got.g << "," << got.b;
                    ASSERT_EQ(AlphaAt(out.data(), p, order), 255);
                }
            }
}

// Random ten-bit planes, widths 16 to 72 (odd ones included): every line of
// both twins' 4:2:2 and half-height paths bit-exact against its reference,
// nothing written past the line's pixels.
TEST(Rgb8Planar10, RandomLinesBothTwins) {
    Random rnd(1010);
    for (Twin twin : kTwins)
        for (u32 width = 16; width <= 72; width += (width < 36 ? 1 : 9))
            for (u32 sampling : {1u, 256u})
              for (bool tight : {false, true}) {
                const bool rec601 = width % 2 == 1;
                const u32 order = width % 4 == 0 ? 4 : 8;
                // Whole 16-byte units, or 2 bytes past the line: at odd widths whole
                // units of those hold no line.
                const u32 rowBytes2 = tight ? 4 * width + 2 : (4 * width + 31) & ~15u;
                auto info = Info10(u16(width), sampling, 1, rowBytes2, order);
                info.use601Matrix = rec601;
                auto f = Make10(twin, info);
                const u32 lines = 4;
                std::vector<u16> y(2 * width * lines + 8), cb(width * (lines + 1) + 8), cr(cb.size());
                for (u16& v : y) v = u16(rnd.Int(0, 1023));
                for (u16& v : cb) v = u16(rnd.Int(0, 1023));
                for (u16& v : cr) v = u16(rnd.Int(0, 1023));
                // The SSE2 4:2:0 lines go whole 16-byte units of the row bytes apart
                // where those hold a line, the row bytes apart otherwise.
                const u32 units = rowBytes2 & ~15u;
                const std::size_t pitch =
                    sampling == 1 || twin == Twin::Base || units < 4 * width ? rowBytes2 : units;
                Guarded<u8> out(pitch * lines, kUntouched);
                PlanarCall_t call = Record(0, 1, 0, 0);
                ASSERT_EQ(f->ConvertFromPlanar(y.data(), cb.data(), cr.data(), out.data(), 0, lines, &call),
                          0);
                ASSERT_TRUE(out.GuardsIntact());
                for (u32 k = 0; k < lines; ++k) {
                    std::vector<Rgb> ref;
                    const std::string what = std::string(Name(twin)) + " width " + std::to_string(width) +
                                             " sampling " + std::to_string(sampling) + " line " +
                                             std::to_string(k);
                    if (sampling == 1) {
                        const u16* ly = y.data() + std::size_t(width) * k;
                        const u16* lb = cb.data() + std::size_t(width / 2) * k;
                        const u16* lr = cr.data() + std::size_t(width / 2) * k;
                        ref = twin == Twin::Opt ? RefSse2(ly, {lb, lb, lr, lr}, int(width), rec601)
                                                : RefBase422(ly, lb, lr, int(width), rec601);
                    } else {
                        // Even-sited, bottom edge 0: line 2j chroma j, line 2j + 1 the mean of j and j + 1.
                        const std::size_t a = k / 2, b = k % 2 == 0 ? k / 2 : k / 2 + 1;
                        const ChromaOf c{cb.data() + width * a, cb.data() + width * b, cr.data() + width * a,
                                         cr.data() + width * b};
                        const u16* ly = y.data() + std::size_t(2 * width) * k;
                        ref = twin == Twin::Opt ? RefSse2(ly, c, int(width), rec601)
                                                : RefBaseHalf(ly, c, int(width), rec601);
                    }
                    const u8* line = out.data() + pitch * k;
                    ExpectLine(line, ref, order, what);
                    for (std::size_t b = 4 * width; b < pitch; ++b) ASSERT_EQ(line[b], kUntouched) << what;
                }
            }
}

namespace {

using Plan = std::map<int, std::pair<int, int>>;
Plan Sited(bool odd, int n, bool edge) {
    Plan p;
    const int h = n / 2;
    if (odd && edge && n > 0) p[0] = {0, 0};  // the top edge line exists in any band
    if (h == 0) return p;
    if (odd) {
        for (int j = 0; j < h; ++j) p[2 * j + 1] = {j, j};
        for (int j = edge ? 1 : 0; j < h; ++j) p[2 * j] = {j - 1, j};
    } else {
        for (int j = 0; j < h; ++j) p[2 * j] = {j, j};
        for (int j = 0; j < (edge ? h - 1 : h); ++j) p[2 * j + 1] = {j, j + 1};
        if (edge) p[2 * h - 1] = {h - 1, h - 1};
    }
    return p;
}

}  // namespace

// The half-height paths for line counts 0 to 5 with and without their edge
// flag: the lines written, the chroma they take, no chroma line read beyond
// the plan (lines -1 and past the band hold values that would show); and
// without a record (even-sited, bottom edge set).
TEST(Rgb8Planar10, HalfHeightPlansWithEdgeFlags) {
    const u32 width = 32;
    for (Twin twin : kTwins)
        for (bool odd : {false, true})
            for (int n = 0; n <= 5; ++n)
                for (int edge = 0; edge < 3; ++edge) {  // 2: no record
                    if (edge == 2 && (odd || n != 4)) continue;
                    const Plan plan = Sited(odd, n, edge != 0);
                    std::vector<u16> cb(width * 8, 0), cr(width * 8, 1023);
                    auto value = [](int line) { return 300 + 101 * (line + 1); };
                    for (const auto& e : plan)
                        for (int line : {e.second.first, e.second.second})
                            for (u32 i = 0; i < width; ++i) {
                                cb[width * (line + 1) + i] = u16(value(line));
                                cr[width * (line + 1) + i] = u16(900 - value(line));
                            }
                    std::vector<u16> y(2 * width * 6, 500);
                    auto f = Make10(twin, Info10(u16(width), 256, 1, 128));
                    Guarded<u8> out(128 * 6, kUntouched);
                    PlanarCall_t call = Record(odd ? 1 : 0, 1, edge, edge);
                    ASSERT_EQ(f->ConvertFromPlanar(y.data(), cb.data() + width, cr.data() + width, out.data(),
                                                   5, u32(n), edge == 2 ? nullptr : &call),
                              0);
                    ASSERT_TRUE(out.GuardsIntact());
                    for (int line = 0; line < 6; ++line) {
                        const u8* o = out.data() + 128 * line;
                        const auto it = plan.find(line);
                        const std::string what = std::string(Name(twin)) + (odd ? " odd" : " even") + " n " +
                                                 std::to_string(n) + " edge " + std::to_string(edge) +
                                                 " line " + std::to_string(line);
                        if (it == plan.end()) {
                            for (int b = 0; b < 128; ++b) ASSERT_EQ(o[b], kUntouched) << what;
                            continue;
                        }
                        const int a = it->second.first, b = it->second.second;
                        const u16* ba = cb.data() + width * (a + 1);
                        const u16* bb = cb.data() + width * (b + 1);
                        const u16* ra = cr.data() + width * (a + 1);
                        const u16* rb = cr.data() + width * (b + 1);
                        const auto ref = twin == Twin::Opt
                                             ? RefSse2(y.data(), {ba, bb, ra, rb}, int(width), true)
                                             : RefBaseHalf(y.data(), {ba, bb, ra, rb}, int(width), true);
                        ExpectLine(o, ref, 8, what);
                    }
                }
}

// The SSE2 mean of chroma lines 100 and 101 keeps its half: the word 6432,
// neither 100 x 64 nor 101 x 64 (visible in G for some Cb values).
TEST(Rgb8Planar10, Sse2ChromaMeanKeepsItsHalf) {
    auto f = Make10(Twin::Opt, Info10(32, 256, 1, 128));
    const Weights w = WeightsOf(true);
    bool differs100 = false, differs101 = false;
    for (int blue = 0; blue < 1024; ++blue) {
        std::vector<u16> y(64 * 2, 700), cb(32 * 3, u16(blue)), cr(32 * 3);
        for (int i = 0; i < 32; ++i) {
            cr[i] = 100;
            cr[32 + i] = 101;
            cr[64 + i] = 101;
        }
        Guarded<u8> out(128 * 2, kUntouched);
        PlanarCall_t call = Record(0, 1, 0, 0);
        ASSERT_EQ(f->ConvertFromPlanar(y.data(), cb.data(), cr.data(), out.data(), 0, 2, &call), 0);
        // Line 1 takes the mean of chroma lines 0 and 1.
        const int cbw = blue * 64 - 32768;
        const Rgb want = FromTerms(700 * 64, TermsOf(cbw, 6432 - 32768, w));
        const Rgb got = PixelAt(out.data() + 128, 0, 8);
        ASSERT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b) << "Cb " << blue;
        differs100 = differs100 || FromTerms(700 * 64, TermsOf(cbw, 100 * 64 - 32768, w)).g != want.g;
        differs101 = differs101 || FromTerms(700 * 64, TermsOf(cbw, 101 * 64 - 32768, w)).g != want.g;
    }
    EXPECT_TRUE(differs100);
    EXPECT_TRUE(differs101);
}
