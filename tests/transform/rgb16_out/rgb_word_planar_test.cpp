// Planar lines into the RGB pictures with 16-bit words: 8-bit planes of the
// SSE2 classes and ten-bit planes of the _10BitIn classes, both families.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "transform/dct/dct_test_util.h"
#include "transform/rgb16_out/rgb_word_test_util.h"

using dcttest::Guarded;
using dcttest::Random;
using namespace rgbw_test;
using rgb8_test::kTwins;

namespace {

constexpr u16 kUntouched = 0xBEEF;

FormatterInfo_t PlanarInfo(u16 width, u32 sampling, u32 order = 4, bool rec601 = true) {
    FormatterInfo_t info = WordInfo(width, 16, order);
    info.chromaSubSampling = sampling;
    info.use601Matrix = rec601 ? 1 : 0;
    return info;
}

std::unique_ptr<CDCTOutputFormatter> MakeOpt(Family fam) { return MakeYcc(fam, Twin::Opt); }
std::unique_ptr<CDCTOutputFormatter> MakeTenBit(Family fam, Twin twin) {
    if (fam == Family::Rgb16) {
        if (twin == Twin::Base) return std::make_unique<CBaseDCTOutputFormatter_RGB_SHORT_10BitIn>();
        return std::make_unique<COptDCTOutputFormatter_RGB_SHORT_10BitIn>();
    }
    if (twin == Twin::Base) return std::make_unique<CBaseDCTOutputFormatter_RGB_USHORT_10_6_10BitIn>();
    return std::make_unique<COptDCTOutputFormatter_RGB_USHORT_10_6_10BitIn>();
}

PlanarCall_t Record(u32 perLine, u32 phase, u32 top, u32 bottom, u8 step = 1) {
    PlanarCall_t c;
    c.chromaPerLine = perLine;
    c.chromaPhase = phase;
    c.topEdge = top;
    c.bottomEdge = bottom;
    c.lineStep = step;
    return c;
}

// The chroma rows (a, b) each line of a 4:2:0 band of n lines takes, by
// lines per chroma row, phase and edge flag (both flags `edge`); -9 marks a
// line the band does not write. With one line per row and the bottom edge
// the last line takes row n - `edgeBack` alone.
std::vector<std::pair<int, int>> Plan420Rows(u32 perLine, u32 phase, u32 edge, u32 n, int edgeBack = 2) {
    const int N = int(n), H = N / 2;
    std::vector<std::pair<int, int>> plan(n, {-9, -9});
    if (perLine == 1 && phase == 0) {
        for (int k = 0; k < N; ++k) plan[k] = {k, k};
    } else if (perLine == 1) {
        for (int k = 0; k < N; ++k) plan[k] = {k - 1, k};
        if (edge && N > 0) plan[N - 1] = {N - edgeBack, N - edgeBack};
    } else if (phase == 0) {
        for (int k = 0; k < H; ++k) plan[2 * k] = {k, k}, plan[2 * k + 1] = {k, k + 1};
        if (edge && H > 0) plan[2 * H - 1] = {H - 1, H - 1};
    } else {
        for (int k = 0; k < H; ++k) plan[2 * k + 1] = {k, k}, plan[2 * k] = {k - 1, k};
        if (edge && N > 0) plan[0] = {0, 0};
    }
    return plan;
}

// --- References written from the conversions -----------------------------------

long long FloorHalf(long long v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }
long long Shr14(long long v) { return rgb8_test::Shift14(v); }
int Clamp16(long long v) { return int(std::max(0LL, std::min(65535LL, v))); }

// One 8-bit line of the SSE2 plane converters: pixels below groupsEnd in
// groups of 16 (odd pixels from the floored mean of the weighted terms,
// pixel 15 of a group alone), 257 (16-bit) or 256 (10-in-16) widening; the
// rest at 8-bit precision times 256: pairs with their chroma unchanged
// (16-bit) or pixel by pixel with rounded-up chroma means (10-in-16).
std::vector<Words> RefLine8(Family fam, const std::vector<int>& y, const std::vector<int>& cb,
                            const std::vector<int>& cr, int width, int groupsEnd, bool rec601) {
    const Weights w = WeightsOf(rec601);
    const bool f16 = fam == Family::Rgb16;
    std::vector<Words> out;
    auto chromaW = [&](int c) { return f16 ? std::max(-32768, 257 * (c - 128)) : 256 * (c - 128); };
    for (int p = 0; p < width; ++p) {
        const int k = p / 2;
        if (p < groupsEnd) {
            const bool alone = p % 2 == 0 || p % 16 == 15;
            auto t = [&](int j) { return rgb8_test::TermsOf(chromaW(cb[j]), chromaW(cr[j]), w); };
            const rgb8_test::Terms a = t(k), b = alone ? a : t(k + 1);
            const long long tr = FloorHalf(a.r + b.r), tg = FloorHalf(a.g + b.g), tb = FloorHalf(a.b + b.b);
            const long long l = 16384LL * (f16 ? 257 * y[p] : 256 * y[p]) + 8192;
            const int v[3] = {Clamp16(Shr14(l + tr)), Clamp16(Shr14(l - tg)), Clamp16(Shr14(l + tb))};
            if (f16)
                out.push_back({65535, v[0], v[1], v[2]});
            else
                out.push_back({65535, v[0] & 0xFFC0, v[1] & 0xFFC0, v[2] & 0xFFC0});
        } else {
            int b = cb[k], r = cr[k];
            const bool alone = p + 1 == width || p - groupsEnd == 15;
            if (!f16 && p % 2 == 1 && !alone) {
                b = (b + cb[k + 1] + 1) >> 1;
                r = (r + cr[k + 1] + 1) >> 1;
            }
            const long long l = 16384LL * y[p] + 8192;
            auto byte = [](long long v) { return rgb8_test::Clamp(int(Shr14(v)), 0, 255) << 8; };
            out.push_back({65535, byte(l + (long long)w.r * (r - 128)),
                           byte(l - (long long)w.gb * (b - 128) - (long long)w.gr * (r - 128)),
                           byte(l + (long long)w.b * (b - 128))});
        }
    }
    return out;
}

void ExpectWords(const u16* line, const std::vector<Words>& ref, u32 order, const std::string& what) {
    for (std::size_t p = 0; p < ref.size(); ++p) {
        const Words g = WordsAt(line, int(p), order);
        ASSERT_TRUE(g.a == ref[p].a && g.r == ref[p].r && g.g == ref[p].g && g.b == ref[p].b)
            << what << " pixel " << p << ": " << g.a << "," << g.r << "," << g.g << "," << g.b << " want "
            << ref[p].a << "," << ref[p].r << "," << ref[p].g << "," << ref[p].b;
    }
}

// A matrix as its luma weights Kr and Kb and the scale of its chroma
// weights (219/224 for studio-range chroma).
struct Matrix {
    double kr, kb, scale;
};
constexpr double kStudio = 219.0 / 224, kWide = 255.0 / 224;
Matrix MatrixOf(bool rec601) { return rec601 ? Matrix{0.299, 0.114, kStudio} : Matrix{0.2126, 0.0722, kStudio}; }

// One pixel's samples in words: luma s Y, chroma centred on 128 at the
// same scale (exact, or a mean of two samples).
struct Sample {
    double y, cb, cr;
};

// Each R, G and B word of a reference line against the conversion in
// doubles from Kr and Kb (luma unscaled, chroma weights scaled as the
// matrix's): within `tol` of the exact word clamped to 0..`maxWord`.
void ExpectStudio(const std::vector<Words>& ref, const std::vector<Sample>& px, const Matrix& m, double tol,
                  const std::string& what, double maxWord = 65535) {
    const double kg = 1 - m.kr - m.kb;
    for (std::size_t p = 0; p < px.size(); ++p) {
        const Sample& x = px[p];
        const double exact[3] = {x.y + 2 * (1 - m.kr) * m.scale * x.cr,
                                 x.y - 2 * m.kb * (1 - m.kb) / kg * m.scale * x.cb -
                                     2 * m.kr * (1 - m.kr) / kg * m.scale * x.cr,
                                 x.y + 2 * (1 - m.kb) * m.scale * x.cb};
        const int got[3] = {ref[p].r, ref[p].g, ref[p].b};
        for (int k = 0; k < 3; ++k)
            ASSERT_LE(std::abs(got[k] - std::max(0.0, std::min(maxWord, exact[k]))), tol)
                << what << " pixel " << p << " component " << k << ": " << got[k] << " against " << exact[k];
    }
}

// RefLine8 against the conversion in doubles. Below groupsEnd the words
// are 257 (16-bit) or 256 (10-in-16) times the 8-bit conversion, the odd
// pixel from the exact mean of two chroma samples (pixel 15 of a group
// alone): within 2.5 words, and the ten-bit cut of the 10-in-16 words
// (64 below). The rest works on 8-bit values times 256 (pairs with their
// chroma unchanged, or rounded-up means of two samples): within half an
// 8-bit step of 256 times the conversion (clamped to 255 x 256).
void ExpectRefLine8Studio(Family fam, const std::vector<Words>& ref, const std::vector<int>& y,
                          const std::vector<int>& cb, const std::vector<int>& cr, int width, int groupsEnd,
                          bool rec601, const std::string& what) {
    const bool f16 = fam == Family::Rgb16;
    std::vector<Sample> groups, tail;
    for (int p = 0; p < width; ++p) {
        const int k = p / 2;
        if (p < groupsEnd) {
            const double s = f16 ? 257 : 256;
            auto c = [&](int v) { return std::max(-32768.0, s * (v - 128)); };  // the word saturates
            const bool alone = p % 2 == 0 || p % 16 == 15;
            const int kn = alone ? k : k + 1;
            groups.push_back({s * y[p], (c(cb[k]) + c(cb[kn])) / 2, (c(cr[k]) + c(cr[kn])) / 2});
        } else {
            const bool alone = f16 || p % 2 == 0 || p + 1 == width || p - groupsEnd == 15;
            const int b = alone ? cb[k] : (cb[k] + cb[k + 1] + 1) >> 1, r = alone ? cr[k] : (cr[k] + cr[k + 1] + 1) >> 1;
            tail.push_back({256.0 * y[p], 256.0 * (b - 128), 256.0 * (r - 128)});
        }
    }
    const std::vector<Words> g(ref.begin(), ref.begin() + groups.size()), t(ref.begin() + groups.size(), ref.end());
    ASSERT_NO_FATAL_FAILURE(ExpectStudio(g, groups, MatrixOf(rec601), f16 ? 2.5 : 64 + 2.5, what + " groups"));
    ASSERT_NO_FATAL_FAILURE(ExpectStudio(t, tail, MatrixOf(rec601), 128 + 2.5, what + " tail", 65280));
}

}  // namespace

// The worked pixels of the three-plane path: one group and a remainder.
TEST(RgbWordPlanar8, WorkedValuesOfGroupsAndRemainder) {
    struct Case {
        Family fam;
        bool rec601;
        Words group, tail;
    } cases[] = {
        {Family::Rgb16, true, {65535, 51064, 16066, 8781}, {65535, 50944, 16128, 8704}},
        {Family::Rgb16, false, {65535, 54190, 19019, 7982}, {65535, 54016, 18944, 7936}},
        {Family::Rgb10in16, true, {65535, 50816, 16000, 8704}, {65535, 50944, 16128, 8704}},
    };
    for (const Case& c : cases)
        for (u32 order : {4u, 8u}) {
            auto f = MakeOpt(c.fam);
            ASSERT_EQ(f->Init(PlanarInfo(40, 1, order, c.rec601)), 0);
            std::vector<u8> y(64, 100), cb(32, 90), cr(32, 200);
            Guarded<u16> out(4 * 40, kUntouched);
            PlanarCall_t call = Record(1, 0, 1, 1);
            ASSERT_EQ(f->ConvertFromPlanar(y.data(), cb.data(), cr.data(), out.data(), 0, 1, &call), 0);
            EXPECT_TRUE(out.GuardsIntact());
            for (int p : {0, 2, 30}) ExpectWords(out.data() + 4 * p, {c.group}, order, Name(c.fam));
            for (int p : {32, 33, 38, 39}) ExpectWords(out.data() + 4 * p, {c.tail}, order, Name(c.fam));
        }
    // Grey: 257 Y in the 16-bit groups, 256 Y in its remainder; 0xFF00 in the
    // 10-in-16 groups; Y 235 with Cb = Cr = 240 clamps R and B.
    struct Grey {
        Family fam;
        int y, c;
        int group[3], tail[3];
    } greys[] = {{Family::Rgb16, 16, 128, {4112, 4112, 4112}, {4096, 4096, 4096}},
                 {Family::Rgb16, 255, 128, {65535, 65535, 65535}, {65280, 65280, 65280}},
                 {Family::Rgb10in16, 255, 128, {65280, 65280, 65280}, {65280, 65280, 65280}},
                 {Family::Rgb10in16, 235, 240, {65472, 30464, 65472}, {65280, 30464, 65280}}};
    for (const Grey& g : greys) {
        auto f = MakeOpt(g.fam);
        ASSERT_EQ(f->Init(PlanarInfo(40, 1)), 0);
        std::vector<u8> y(64, u8(g.y)), cb(32, u8(g.c)), cr(32, u8(g.c));
        std::vector<u16> out(4 * 40, kUntouched);
        ASSERT_EQ(f->ConvertFromPlanar(y.data(), cb.data(), cr.data(), out.data(), 0, 1, nullptr), 0);
        const Words a = WordsAt(out.data(), 0, 4), b = WordsAt(out.data(), 36, 4);
        EXPECT_EQ(a.r, g.group[0]) << Name(g.fam) << " Y " << g.y;
        EXPECT_EQ(a.g, g.group[1]) << Name(g.fam) << " Y " << g.y;
        EXPECT_EQ(a.b, g.group[2]) << Name(g.fam) << " Y " << g.y;
        if (g.c == 128) {
            EXPECT_EQ(b.r, g.tail[0]) << Name(g.fam) << " Y " << g.y;
            EXPECT_EQ(b.g, g.tail[1]) << Name(g.fam) << " Y " << g.y;
        }
    }
}

TEST(RgbWordPlanar8, EntryResultsAndUnservedCodes) {
    for (Family fam : kFamilies) {
        auto f = MakeOpt(fam);
        u8 plane[64] = {};
        std::vector<u16> out(4 * 32, kUntouched);
        PlanarCall_t call = Record(1, 0, 1, 1);
        EXPECT_EQ(f->ConvertFromPlanar(nullptr, nullptr, nullptr, nullptr, 0, 1, &call), -1);
        ASSERT_EQ(f->Init(PlanarInfo(32, 32)), 0);
        EXPECT_EQ(f->ConvertFromPlanar(plane, nullptr, plane, out.data(), 0, 1, &call), -2);
        EXPECT_EQ(f->ConvertFromPlanar(plane, plane, plane, out.data(), 0, 1, &call), fam == Family::Rgb16 ? 0 : 12);
        ASSERT_EQ(f->Init(PlanarInfo(32, 256, 64)), 0);
        EXPECT_EQ(f->ConvertFromPlanar(plane, plane, plane, out.data(), 0, 1, &call), 3);
        for (u16 w : out) ASSERT_EQ(w, kUntouched) << Name(fam);
    }
}

// Random lines of every width from 16 to 80 against the reference, the
// three-plane path from a first line, with a guarded and unaligned
// destination line step; the 16-bit class's ConvertThreePlaneLines writes
// the same lines.
TEST(RgbWordPlanar8, ThreePlaneLinesAgainstTheReference) {
    Random rnd(2104);
    for (Family fam : kFamilies)
        for (int width = 16; width <= 80; width += 7) {
            const bool rec601 = width % 2 == 0;
            auto f = MakeOpt(fam);
            FormatterInfo_t info = PlanarInfo(u16(width), 1, width % 3 == 0 ? 8 : 4, rec601);
            ASSERT_EQ(f->Init(info), 0);
            const u32 pitchWords = 4 * width + 3;
            f->SetLineStrides(2 * pitchWords);
            const int w16 = width & ~15, lines = 3, first = 1, last = first + lines - 1;
            // Planes of exactly the samples the lines read.
            std::vector<u8> y(2 * w16 * last + width), cb(w16 * last + (width + 1) / 2), cr(cb.size());
            for (u8& v : y) v = u8(rnd.Int(0, 255));
            for (u8& v : cb) v = u8(rnd.Int(0, 255));
            for (u8& v : cr) v = u8(rnd.Int(0, 255));
            Guarded<u16> out(pitchWords * lines + 1, kUntouched);
            PlanarCall_t call = Record(1, 0, 1, 1);
            ASSERT_EQ(f->ConvertFromPlanar(y.data(), cb.data(), cr.data(), out.data() + 1, first, lines, &call), 0);
            ASSERT_TRUE(out.GuardsIntact());
            for (int i = 0; i < lines; ++i) {
                const int L = first + i;
                std::vector<int> yl(y.begin() + 2 * w16 * L, y.begin() + 2 * w16 * L + width);
                std::vector<int> bl(cb.begin() + w16 * L, cb.begin() + w16 * L + (width + 1) / 2);
                std::vector<int> rl(cr.begin() + w16 * L, cr.begin() + w16 * L + (width + 1) / 2);
                const u16* line = out.data() + 1 + pitchWords * i;
                const std::string what = std::string(Name(fam)) + " width " + std::to_string(width);
                const std::vector<Words> ref = RefLine8(fam, yl, bl, rl, width, width & ~31, rec601);
                ASSERT_NO_FATAL_FAILURE(ExpectRefLine8Studio(fam, ref, yl, bl, rl, width, width & ~31, rec601, what));
                ExpectWords(line, ref, info.componentOrder, what);
                for (u32 e = 4 * width; e < pitchWords && i + 1 < lines; ++e) ASSERT_EQ(line[e], kUntouched);
            }
            // The 16-bit class's three-plane member writes the same lines and
            // answers 0; with an order other than 4 and 8 it writes nothing.
            if (fam != Family::Rgb16) continue;
            auto* opt = dynamic_cast<COptDCTOutputFormatter_RGB_SHORT*>(f.get());
            ASSERT_NE(opt, nullptr);
            Guarded<u16> again(out.size(), kUntouched);
            EXPECT_EQ(opt->ConvertThreePlaneLines(y.data(), cb.data(), cr.data(), again.data() + 1, first, lines, &call), 0);
            ASSERT_TRUE(again.GuardsIntact());
            for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(again[i], out[i]) << "width " << width << " word " << i;
            opt->componentOrder = 64;
            Guarded<u16> none(out.size(), kUntouched);
            EXPECT_EQ(opt->ConvertThreePlaneLines(y.data(), cb.data(), cr.data(), none.data() + 1, first, lines, &call), 0);
            for (std::size_t i = 0; i < none.size(); ++i) ASSERT_EQ(none[i], kUntouched) << "width " << width;
            EXPECT_TRUE(none.GuardsIntact());
        }
}

// Every line order and edge case of the 4:2:0 paths, widths 16 to 80 and
// line counts 0 to 5: each written line is the reference of its luma line
// and the chroma row (or rounded-up byte mean of two rows) the plan names,
// and no other line is touched.
TEST(RgbWordPlanar8, FourTwoZeroPlansAndEdges) {
    Random rnd(420);
    for (Family fam : kFamilies)
        for (int width : {16, 40, 48, 64, 79})
            for (u32 perLine : {1u, 2u})
                for (u32 phase : {0u, 1u})
                    for (u32 edge : {0u, 1u})
                        for (u32 n = 0; n <= 5; ++n) {
                            // The plan of the paths, written out: line -> rows (a, b); the
                            // one-line-per-row bottom edge takes row n - 2 (16-bit) or n - 1.
                            const int N = int(n);
                            const std::vector<std::pair<int, int>> plan =
                                Plan420Rows(perLine, phase, edge, n, fam == Family::Rgb16 ? 2 : 1);
                            auto f = MakeOpt(fam);
                            ASSERT_EQ(f->Init(PlanarInfo(u16(width), 256, 8)), 0);
                            const int w16 = width & ~15;
                            const int pc = perLine == 1 ? 16 * (width / 32) : w16;
                            // Whole 16-byte units; for the odd width 4 bytes past the line, which
                            // 16-byte units of the row bytes would not hold: the lines stay the
                            // row bytes apart.
                            const u32 pitchWords = width == 79 ? 4 * width + 2 : (4 * width + 8 + 7) & ~7u;
                            f->SetLineStrides(2 * pitchWords);
                            // Planes of exactly the rows the plan reads: luma lines 0 .. n - 1,
                            // chroma rows lo .. hi, (width + 1) / 2 samples of the last.
                            int lo = 0, hi = -1;
                            for (const auto& r : plan)
                                if (r.first != -9) {
                                    lo = hi < lo ? std::min(r.first, r.second) : std::min({lo, r.first, r.second});
                                    hi = std::max({hi, r.first, r.second});
                                }
                            std::vector<u8> y(N > 0 ? std::size_t(2 * w16) * (N - 1) + width : 1);
                            std::vector<u8> c(hi >= lo ? std::size_t(pc) * (hi - lo) + (width + 1) / 2 : 1);
                            for (u8& v : y) v = u8(rnd.Int(16, 235));
                            for (u8& v : c) v = u8(rnd.Int(16, 240));
                            const u8* cb = c.data() - std::ptrdiff_t(pc) * lo;  // row 0
                            std::vector<u8> c2(c.size());
                            for (u8& v : c2) v = u8(rnd.Int(16, 240));
                            const u8* cr = c2.data() - std::ptrdiff_t(pc) * lo;
                            Guarded<u16> out(pitchWords * 6, kUntouched);
                            PlanarCall_t call = Record(perLine, phase, edge, edge);
                            ASSERT_EQ(f->ConvertFromPlanar(y.data(), cb, cr, out.data(), 7, n, &call), 0);
                            ASSERT_TRUE(out.GuardsIntact());
                            const std::string what = std::string(Name(fam)) + " width " + std::to_string(width) +
                                                     " perLine " + std::to_string(perLine) + " phase " +
                                                     std::to_string(phase) + " edge " + std::to_string(edge) +
                                                     " n " + std::to_string(n);
                            for (int line = 0; line < 6; ++line) {
                                const u16* o = out.data() + pitchWords * line;
                                if (line >= N || plan[line].first == -9) {
                                    for (u32 e = 0; e < pitchWords; ++e) ASSERT_EQ(o[e], kUntouched) << what << " line " << line;
                                    continue;
                                }
                                const int a = plan[line].first, b = plan[line].second;
                                std::vector<int> yl(width), bl((width + 1) / 2), rl((width + 1) / 2);
                                for (int p = 0; p < width; ++p) yl[p] = y[2 * w16 * line + p];
                                for (int k = 0; k < (width + 1) / 2; ++k) {
                                    bl[k] = (cb[pc * a + k] + cb[pc * b + k] + 1) >> 1;
                                    rl[k] = (cr[pc * a + k] + cr[pc * b + k] + 1) >> 1;
                                }
                                const std::string at = what + " line " + std::to_string(line);
                                const std::vector<Words> ref = RefLine8(fam, yl, bl, rl, width, w16, true);
                                ASSERT_NO_FATAL_FAILURE(ExpectRefLine8Studio(fam, ref, yl, bl, rl, width, w16, true, at));
                                ExpectWords(o, ref, 8, at);
                                for (u32 e = 4 * width; e < pitchWords; ++e) ASSERT_EQ(o[e], kUntouched) << what << " line " << line << " word " << e;
                            }
                        }
}

// --- Ten-bit planes -------------------------------------------------------------------

namespace {

// A 4:2:2 call of `lines` lines of width `width` with constant samples.
struct TenBitPlanes {
    std::vector<u16> y, cb, cr;
    TenBitPlanes(int width, int lines, int yv, int cbv, int crv)
        : y(std::size_t(width) * lines + 16, u16(yv)), cb(std::size_t(width) * lines + 16, u16(cbv)),
          cr(std::size_t(width) * lines + 16, u16(crv)) {}
};

}  // namespace

TEST(RgbWordPlanar10, WorkedValues) {
    struct Case {
        Family fam;
        Twin twin;
        bool rec601;
        int y, cb, cr;
        int r, g, b;
    } cases[] = {
        {Family::Rgb16, Twin::Base, true, 940, 512, 960, 65535, 40142, 60160},
        {Family::Rgb16, Twin::Opt, true, 940, 512, 960, 65535, 40142, 60160},
        {Family::Rgb16, Twin::Base, false, 940, 512, 960, 65535, 47037, 60160},
        {Family::Rgb16, Twin::Base, true, 64, 64, 512, 4096, 13742, 0},
        {Family::Rgb16, Twin::Opt, true, 1023, 512, 512, 65472, 65472, 65472},
        {Family::Rgb16, Twin::Opt, true, 1024, 512, 512, 0, 0, 0},
        {Family::Rgb10in16, Twin::Base, true, 940, 512, 960, 1023 << 6, 627 << 6, 940 << 6},
        {Family::Rgb10in16, Twin::Base, false, 940, 512, 960, 1023 << 6, 735 << 6, 940 << 6},
        {Family::Rgb10in16, Twin::Base, true, 64, 64, 512, 64 << 6, 215 << 6, 0},
        {Family::Rgb10in16, Twin::Opt, true, 500, 512, 600, 39680, 28032, 32000},
        {Family::Rgb10in16, Twin::Opt, false, 500, 512, 600, 40640, 29376, 32000},
        {Family::Rgb10in16, Twin::Base, true, 500, 512, 600, 621 << 6, 439 << 6, 500 << 6},
        {Family::Rgb10in16, Twin::Opt, true, 1023, 1023, 0, 20544, 65472, 65472},
        {Family::Rgb10in16, Twin::Opt, true, 0, 0, 1023, 44800, 0, 0},
    };
    for (const Case& c : cases)
        for (u32 order : {4u, 8u}) {
            auto f = MakeTenBit(c.fam, c.twin);
            ASSERT_EQ(f->Init(PlanarInfo(32, 1, order, c.rec601)), 0);
            TenBitPlanes in(32, 1, c.y, c.cb, c.cr);
            Guarded<u16> out(4 * 32, kUntouched);
            ASSERT_EQ(f->ConvertFromPlanar(in.y.data(), in.cb.data(), in.cr.data(), out.data(), 0, 1, nullptr), 0);
            ASSERT_TRUE(out.GuardsIntact());
            const std::string what = std::string(Name(c.fam)) + " " + rgb8_test::Name(c.twin) + " Y " + std::to_string(c.y);
            for (int p : {0, 7, 31}) {
                const Words g = WordsAt(out.data(), p, order);
                EXPECT_EQ(g.a, 65535) << what;
                EXPECT_EQ(g.r, c.r) << what;
                EXPECT_EQ(g.g, c.g) << what;
                EXPECT_EQ(g.b, c.b) << what;
            }
        }
    // 14.201's odd pixel between (400, 600) and (600, 700); pixel 15 of a
    // group keeps its own sample.
    auto f = MakeTenBit(Family::Rgb10in16, Twin::Opt);
    ASSERT_EQ(f->Init(PlanarInfo(32, 1)), 0);
    TenBitPlanes in(32, 1, 500, 400, 600);
    for (int k = 1; k < 16; k += 2) in.cb[k] = 600, in.cr[k] = 700;
    std::vector<u16> out(4 * 32, kUntouched);
    ASSERT_EQ(f->ConvertFromPlanar(in.y.data(), in.cb.data(), in.cr.data(), out.data(), 0, 1, nullptr), 0);
    const Words even = WordsAt(out.data(), 0, 4), odd = WordsAt(out.data(), 1, 4);
    EXPECT_EQ(even.r, 39680);
    EXPECT_EQ(even.g, 30464);
    EXPECT_EQ(even.b, 19520);
    EXPECT_EQ(odd.r, 44096);
    EXPECT_EQ(odd.g, 26048);
    EXPECT_EQ(odd.b, 30656);
    const Words p14 = WordsAt(out.data(), 14, 4), p15 = WordsAt(out.data(), 15, 4);  // sample 7: (600, 700)
    EXPECT_EQ(p15.r, p14.r);
    EXPECT_EQ(p15.b, p14.b);
}

// A call of at most one line is placed as interleaved lines and leaves the
// field order as it was; more lines go to the fields by the field order.
TEST(RgbWordPlanar10, PlacementAndFieldOrder) {
    for (Family fam : kFamilies)
        for (Twin twin : kTwins) {
            const std::string what = std::string(Name(fam)) + " " + rgb8_test::Name(twin);
            auto f = MakeTenBit(fam, twin);
            FormatterInfo_t info = PlanarInfo(720, 1);
            info.fieldOrder = 4;
            info.lines = 480;
            ASSERT_EQ(f->Init(info), 0);
            TenBitPlanes in(720, 4, 500, 512, 512);
            std::vector<u16> pic(5760 / 2 * 481, kUntouched);
            for (u32 n : {0u, 1u}) {
                ASSERT_EQ(f->ConvertFromPlanar(in.y.data(), in.cb.data(), in.cr.data(), pic.data(), 3, n, nullptr), 0);
                EXPECT_EQ(f->fieldOrder, 4u) << what;
                EXPECT_EQ(pic[3 * 2880 + 1] != kUntouched, n == 1) << what;
            }
            std::fill(pic.begin(), pic.end(), kUntouched);
            ASSERT_EQ(f->ConvertFromPlanar(in.y.data(), in.cb.data(), in.cr.data(), pic.data(), 0, 4, nullptr), 0);
            for (std::size_t at : {0u, 5760u, 1382400u, 1388160u}) EXPECT_NE(pic[at / 2 + 1], kUntouched) << what << " " << at;
            EXPECT_EQ(pic[2 * 2880 + 1], kUntouched) << what;
            f->fieldOrder = 0;
            EXPECT_EQ(f->ConvertFromPlanar(in.y.data(), in.cb.data(), in.cr.data(), pic.data(), 0, 2, nullptr), -3);
            f->fieldOrder = 1;
            f->chromaSubSampling = 8;
            EXPECT_EQ(f->ConvertFromPlanar(in.y.data(), in.cb.data(), in.cr.data(), pic.data(), 0, 2, nullptr),
                      twin == Twin::Opt ? 12 : 0);
        }
}

// The 4:2:2 lines: the twins of the 16-bit family agree word for word on
// random input (and the 10-in-16 SSE2 twin keeps their top ten bits), at
// every width from 16 to 80, unaligned, inside guards.
TEST(RgbWordPlanar10, FourTwoTwoTwinsAgree) {
    Random rnd(2107);
    for (int width = 16; width <= 80; width += 5) {
        std::vector<u16> y(width * 2 + 1), cb(width + 3), cr(width + 3);
        for (u16& v : y) v = u16(rnd.Int(0, 1023));
        for (u16& v : cb) v = u16(rnd.Int(0, 1023));
        for (u16& v : cr) v = u16(rnd.Int(0, 1023));
        std::vector<u16> got[3];
        int i = 0;
        for (auto [fam, twin] : {std::pair{Family::Rgb16, Twin::Base}, std::pair{Family::Rgb16, Twin::Opt},
                                 std::pair{Family::Rgb10in16, Twin::Opt}}) {
            auto f = MakeTenBit(fam, twin);
            ASSERT_EQ(f->Init(PlanarInfo(u16(width), 1, 8, width % 2 == 0)), 0);
            Guarded<u16> out(8 * width + 1, kUntouched);
            ASSERT_EQ(f->ConvertFromPlanar(y.data() + 1, cb.data() + 1, cr.data() + 1, out.data() + 1, 0, 2, nullptr), 0);
            ASSERT_TRUE(out.GuardsIntact());
            got[i++] = std::vector<u16>(out.data() + 1, out.data() + 1 + 8 * width);
        }
        EXPECT_EQ(got[0], got[1]) << "width " << width;
        for (std::size_t k = 0; k < got[1].size(); ++k)
            ASSERT_EQ(got[2][k], k % 4 == 3 ? 65535 : got[1][k] & 0xFFC0) << "width " << width << " word " << k;
    }
}

// 4:2:0 bands: the rows of every line (14.201's worked band), the rounded
// ten-bit vertical mean of the SSE2 twins against the exact one of the
// scalar 16-bit twin, the weights by use601Matrix, and the edge lines.
TEST(RgbWordPlanar10, FourTwoZeroBands) {
    const int width = 32;
    auto band = [&](Family fam, Twin twin, u32 phase, u32 edge, u32 n, bool rec601,
                    std::vector<u16> crRows) -> std::vector<int> {
        auto f = MakeTenBit(fam, twin);
        EXPECT_EQ(f->Init(PlanarInfo(u16(width), 256, 4, rec601)), 0);
        f->SetLineStrides(8 * width);
        std::vector<u16> y(2 * width * 6, 500), cb(width * 5, 512), cr(width * 5, 0);
        for (std::size_t r = 0; r < crRows.size(); ++r)
            for (int k = 0; k < width; ++k) cr[width * r + k] = crRows[r];
        std::vector<u16> out(4 * width * 6, kUntouched);
        PlanarCall_t call = Record(2, phase, edge, edge);
        EXPECT_EQ(f->ConvertFromPlanar(y.data(), cb.data() + width, cr.data() + width, out.data(), 9, n, &call), 0);
        std::vector<int> r;
        for (int line = 0; line < 6; ++line) r.push_back(out[4 * width * line + 1]);
        return r;
    };
    // Rows: -1 (before the band), 0, 1, 2 = Cr 550, 600, 700, 800.
    const std::vector<u16> rows = {550, 600, 700, 800};
    const int U = kUntouched;
    EXPECT_EQ(band(Family::Rgb10in16, Twin::Opt, 0, 1, 4, true, rows), (std::vector<int>{39680, 44096, 48448, 48448, U, U}));
    EXPECT_EQ(band(Family::Rgb10in16, Twin::Opt, 0, 0, 4, true, rows), (std::vector<int>{39680, 44096, 48448, 52864, U, U}));
    EXPECT_EQ(band(Family::Rgb10in16, Twin::Opt, 1, 1, 4, true, rows), (std::vector<int>{39680, 39680, 44096, 48448, U, U}));
    EXPECT_EQ(band(Family::Rgb10in16, Twin::Opt, 0, 1, 5, true, rows)[4], U);
    // One line: nothing without a pair, the lone top line at the top edge.
    EXPECT_EQ(band(Family::Rgb10in16, Twin::Opt, 0, 1, 1, true, rows)[0], U);
    EXPECT_EQ(band(Family::Rgb10in16, Twin::Opt, 1, 1, 1, true, rows)[0], 39680);
    EXPECT_EQ(band(Family::Rgb10in16, Twin::Base, 1, 1, 1, true, rows)[0], 620 << 6);
    EXPECT_EQ(band(Family::Rgb10in16, Twin::Opt, 1, 1, 0, true, rows)[0], U);
    // The scalar twins honour use601Matrix on the 4:2:0 path.
    for (Family fam : kFamilies)
        EXPECT_NE(band(fam, Twin::Base, 0, 1, 2, true, rows)[0], band(fam, Twin::Base, 0, 1, 2, false, rows)[0]) << Name(fam);
    EXPECT_EQ(band(Family::Rgb10in16, Twin::Base, 0, 1, 2, false, {550, 960})[0], 1023 << 6);
    // Between rows 512 and 513: the SSE2 twin's chroma 32832, the scalar
    // twin's exact 32800 (Y 512: 32768 + the red term of 64 or 32).
    auto lumaMid = [&](Twin twin) {
        auto f = MakeTenBit(Family::Rgb16, twin);
        EXPECT_EQ(f->Init(PlanarInfo(u16(width), 256, 4, true)), 0);
        f->SetLineStrides(8 * width);
        std::vector<u16> y(2 * width * 2, 512), cb(width * 3, 512), cr(width * 3, 512);
        for (int k = 0; k < width; ++k) cr[2 * width + k] = 513;
        std::vector<u16> out(4 * width * 2, kUntouched);
        PlanarCall_t call = Record(2, 0, 1, 0);
        EXPECT_EQ(f->ConvertFromPlanar(y.data(), cb.data() + width, cr.data() + width, out.data(), 0, 2, &call), 0);
        return int(out[4 * width + 1]);  // line 1: mean of rows 0 and 1
    };
    EXPECT_EQ(lumaMid(Twin::Opt), 32768 + ((22458 * 64 + 8192) >> 14));
    EXPECT_EQ(lumaMid(Twin::Base), 32768 + ((22458 * 32 + 8192) >> 14));
}

// --- A luma plane and an interleaved chroma plane ---------------------------------------

namespace {

// R of an even pixel of ConvertFromPlanar420 with matrixIndex 2 (Q13 red
// weight 13074), chroma centred at the luma's scale.
int Red420(Family fam, int y, int cr) {
    const int s = fam == Family::Rgb16 ? 257 : 256;
    const long long c = std::max(-32768, s * (cr - 128));
    const long long v = ((long long)s * y * 8192 + 13074 * c + 4096) >> 13;
    const int w = Clamp16(v);
    return fam == Family::Rgb16 ? w : w & 0xFFC0;
}

}  // namespace

TEST(RgbWordPlanar420, GreyCentredOnTheLumaScaleAndRefusals) {
    struct Case {
        Family fam;
        int y;
        int want;
    } cases[] = {{Family::Rgb16, 235, 60395}, {Family::Rgb16, 16, 4112}, {Family::Rgb16, 255, 65535},
                 {Family::Rgb10in16, 235, 60160}, {Family::Rgb10in16, 16, 4096}, {Family::Rgb10in16, 255, 65280}};
    for (const Case& c : cases)
        for (u32 order : {4u, 8u}) {
            auto f = MakeOpt(c.fam);
            FormatterInfo_t info = PlanarInfo(40, 1, order);
            info.matrixIndex = 2;
            ASSERT_EQ(f->Init(info), 0);
            f->SetLineStrides(8 * 40);
            std::vector<u8> y(64 * 2, u8(c.y)), ch(64 * 2, 128);
            Guarded<u16> out(4 * 40 * 2 + 1, kUntouched);
            ASSERT_EQ(f->ConvertFromPlanar420(y.data(), ch.data(), out.data() + 1, 0, 2, nullptr), 0);
            ASSERT_TRUE(out.GuardsIntact());
            for (int line = 0; line < 2; ++line) {
                const u16* o = out.data() + 1 + 4 * 40 * line;
                for (int p : {0, 15, 16, 31}) {
                    const Words w = WordsAt(o, p, order);
                    EXPECT_EQ(w.a, 65535);
                    EXPECT_EQ(w.r, c.want) << Name(c.fam) << " Y " << c.y;
                    EXPECT_EQ(w.g, c.want) << Name(c.fam) << " Y " << c.y;
                    EXPECT_EQ(w.b, c.want) << Name(c.fam) << " Y " << c.y;
                }
                for (int e = 4 * 32; e < 4 * 40; ++e) ASSERT_EQ(o[e], kUntouched) << "pixels 32..39 untouched";
            }
        }
    for (Family fam : kFamilies) {
        auto f = MakeOpt(fam);
        FormatterInfo_t info = PlanarInfo(32, 32);
        ASSERT_EQ(f->Init(info), 0);
        std::vector<u8> plane(256, 128);
        std::vector<u16> out(4 * 32, kUntouched);
        EXPECT_EQ(f->ConvertFromPlanar420(plane.data(), nullptr, out.data(), 0, 1, nullptr), -2);
        EXPECT_EQ(f->ConvertFromPlanar420(plane.data(), plane.data(), out.data(), 0, 1, nullptr),
                  fam == Family::Rgb16 ? 12 : 0);
        f->chromaSubSampling = 1;
        f->matrixIndex = 9;
        EXPECT_EQ(f->ConvertFromPlanar420(plane.data(), plane.data(), out.data(), 0, 1, nullptr), 3);
        for (u16 w : out) ASSERT_EQ(w, kUntouched) << Name(fam);
        // Every order but 8 stores A R G B exactly as 4 does.
        f->matrixIndex = 2;
        std::vector<u8> ramp(256);
        for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = u8(i % 2 ? 255 - 3 * i : 5 * i);
        auto run = [&](u32 order) {
            f->componentOrder = order;
            Guarded<u16> o(4 * 32, kUntouched);
            EXPECT_EQ(f->ConvertFromPlanar420(ramp.data(), ramp.data() + 64, o.data(), 0, 1, nullptr), 0)
                << Name(fam) << " order " << order;
            EXPECT_TRUE(o.GuardsIntact());
            return std::vector<u16>(o.data(), o.data() + 4 * 32);
        };
        const std::vector<u16> argb = run(4);
        EXPECT_EQ(WordsAt(argb.data(), 0, 4).a, 65535) << Name(fam);
        for (u32 order : {0u, 1u, 2u, 3u, 16u, 64u, 128u}) EXPECT_EQ(run(order), argb) << Name(fam) << " order " << order;
        EXPECT_NE(run(8), argb) << Name(fam);
    }
}

// The rows each line of a band takes: constant luma, each chroma row (and
// row -1) its own Cr; the lines' R words name the row or the rounded-up
// byte mean of two.
TEST(RgbWordPlanar420, BandRowsAndEdges) {
    const int width = 32, W = 32;
    for (Family fam : kFamilies)
        for (u32 perLine : {1u, 2u})
            for (u32 phase : {0u, 1u})
                for (u32 edge : {0u, 1u})
                    for (u32 n = 0; n <= 5; ++n) {
                        auto f = MakeOpt(fam);
                        FormatterInfo_t info = PlanarInfo(width, 256);
                        info.matrixIndex = 2;
                        ASSERT_EQ(f->Init(info), 0);
                        f->SetLineStrides(8 * width);
                        const int pc = perLine == 1 ? W : 2 * W;
                        std::vector<u8> y(2 * W * 6, 100), ch(pc * 9, 128);
                        const int crOf[8] = {60, 80, 100, 120, 140, 160, 180, 200};  // rows -1 .. 6
                        for (int r = 0; r < 8; ++r)
                            for (int j = 1; j < pc; j += 2) ch[pc * r + j] = u8(crOf[r]);
                        std::vector<u16> out(4 * width * 6, kUntouched);
                        PlanarCall_t call = Record(perLine, phase, edge, edge);
                        ASSERT_EQ(f->ConvertFromPlanar420(y.data(), ch.data() + pc, out.data(), 0, n, &call), 0);
                        const int N = int(n);
                        const std::vector<std::pair<int, int>> plan = Plan420Rows(perLine, phase, edge, n);
                        for (int line = 0; line < 6; ++line) {
                            const int got = out[4 * width * line + 1];
                            const std::string what = std::string(Name(fam)) + " perLine " + std::to_string(perLine) +
                                                     " phase " + std::to_string(phase) + " edge " +
                                                     std::to_string(edge) + " n " + std::to_string(n) + " line " +
                                                     std::to_string(line);
                            if (line >= N || plan[line].first == -9) {
                                EXPECT_EQ(got, kUntouched) << what;
                                continue;
                            }
                            const int cr = (crOf[plan[line].first + 1] + crOf[plan[line].second + 1] + 1) / 2;
                            EXPECT_EQ(got, Red420(fam, 100, cr)) << what;
                        }
                    }
}

namespace {

// The Q13 weights (gCb, gCr, bCb, rCr) of matrix entries 0, 1, 2, 7 and 8,
// and the matrix each entry stands for.
struct Q13 {
    u16 index;
    int gCb, gCr, bCb, rCr;
    Matrix matrix;
};
constexpr Q13 kQ13[] = {{0, 1744, 4362, 17306, 14688, {0.2125, 0.0721, kWide}},
                        {1, 1500, 3749, 14862, 12613, {0.2126, 0.0722, kStudio}},
                        {2, 3209, 6659, 16525, 13074, {0.299, 0.114, kWide}},
                        {7, 2113, 4444, 17028, 14697, {0.212, 0.087, kWide}},
                        {8, 2756, 5719, 14192, 11229, {0.299, 0.114, kStudio}}};

// One line of ConvertFromPlanar420: W = width rounded down to whole groups
// of 16 pixels; chroma rows a and b averaged byte by byte, (a + b + 1) >> 1,
// then centred at the luma's scale (257 (c - 128), held at -32768, or
// 256 (c - 128)); products with the Q13 weights; the odd pixel takes the
// rounded-up mean of its sample's and the next sample's products, also
// across groups, the line's last pixel its own; (s Y 8192 +- product +
// 4096) >> 13 clamped to 0..65535, s 257 or 256 (and the word cut to ten
// bits in the 10-in-16 family).
std::vector<Words> RefLine420(Family fam, const u8* y, const u8* a, const u8* b, u32 width, const Q13& m) {
    const bool f16 = fam == Family::Rgb16;
    const int s = f16 ? 257 : 256;
    const u32 W = width & ~15u;
    struct P {
        long long r, g, b;
    };
    auto products = [&](u32 j) {
        auto centre = [&](int c) { return std::max(-32768, s * (c - 128)); };
        const int cb = centre((a[2 * j] + b[2 * j] + 1) >> 1), cr = centre((a[2 * j + 1] + b[2 * j + 1] + 1) >> 1);
        return P{(long long)m.rCr * cr, (long long)m.gCb * cb + (long long)m.gCr * cr, (long long)m.bCb * cb};
    };
    auto word = [&](long long v) {
        const int c = Clamp16(v >= 0 ? v >> 13 : -((-v + 8191) >> 13));
        return f16 ? c : c & 0xFFC0;
    };
    std::vector<Words> out;
    for (u32 x = 0; x < W; ++x) {
        const u32 j = x / 2;
        P p = products(j);
        if (x % 2 == 1 && x + 1 < W) {
            const P q = products(j + 1);
            auto up = [](long long u, long long v) { return (u + v + 1) >= 0 ? (u + v + 1) / 2 : -((-(u + v + 1) + 1) / 2); };
            p = {up(p.r, q.r), up(p.g, q.g), up(p.b, q.b)};
        }
        const long long l = (long long)s * y[x] * 8192 + 4096;
        out.push_back({65535, word(l + p.r), word(l - p.g), word(l + p.b)});
    }
    return out;
}

// RefLine420 against the conversion in doubles from the entry's matrix
// (luma unscaled, the chroma weights scaled as the entry's), at 257 or 256
// times 8-bit values, the odd pixel from the exact mean of two chroma
// samples: within 8.5 words (each Q13 weight stands up to one step off the
// exact one, 4 words at the chroma extremes), and the ten-bit cut of the
// 10-in-16 words (64 below).
void ExpectRefLine420Studio(Family fam, const std::vector<Words>& ref, const u8* y, const u8* a, const u8* b,
                            u32 width, const Q13& m, const std::string& what) {
    const bool f16 = fam == Family::Rgb16;
    const double s = f16 ? 257 : 256;
    const u32 W = width & ~15u;
    auto c = [&](u32 j, u32 i) { return std::max(-32768.0, s * (((a[2 * j + i] + b[2 * j + i] + 1) >> 1) - 128)); };
    std::vector<Sample> px;
    for (u32 x = 0; x < W; ++x) {
        const u32 j = x / 2, jn = x % 2 == 1 && x + 1 < W ? j + 1 : j;
        px.push_back({s * y[x], (c(j, 0) + c(jn, 0)) / 2, (c(j, 1) + c(jn, 1)) / 2});
    }
    ExpectStudio(ref, px, m.matrix, f16 ? 8.5 : 64 + 8.5, what);
}

}  // namespace

// Random planes through ConvertFromPlanar420 of both families: every path
// (a chroma line per line, and the four band plans), edge flag and line
// count 0 to 5, widths 32 to 80, five matrix entries, unaligned planes and
// lines in a guarded picture: each line is the reference of its rows, and
// nothing else changes.
TEST(RgbWordPlanar420, RandomPlanesAgainstTheReference) {
    Random rnd(13105);
    int caseNo = 0;
    for (Family fam : kFamilies)
        for (u32 width = 32; width <= 80; width += 3)
            for (u32 sampling : {1u, 256u})
                for (u32 perLine : {1u, 2u})
                    for (u32 phase : {0u, 1u})
                        for (u32 edge : {0u, 1u})
                            for (u32 n = 0; n <= 5; ++n) {
                                if (sampling == 1 && (perLine == 2 || phase == 1 || edge == 1)) continue;
                                const Q13& m = kQ13[caseNo++ % 5];
                                const u32 order = (width + n) % 2 == 0 ? 4 : 8;
                                const u8 lineStep = u8(1 + (width + edge) % 2);
                                const u32 W = width & ~15u;
                                auto f = MakeOpt(fam);
                                FormatterInfo_t info = PlanarInfo(u16(width), sampling, order);
                                info.matrixIndex = m.index;
                                ASSERT_EQ(f->Init(info), 0);
                                const u32 rowBytes2 = 8 * width + 16 + 4 * (width % 3);
                                f->SetLineStrides(rowBytes2);
                                const std::vector<std::pair<int, int>> plan =
                                    sampling == 1 ? Plan420Rows(1, 0, 0, n) : Plan420Rows(perLine, phase, edge, n);
                                // Chroma rows W (one line per row) or 2W apart; planes of exactly
                                // the rows the plan reads (luma lines, chroma rows lo .. hi) and
                                // one byte before them, so that the planes are unaligned.
                                const std::size_t pc = sampling == 256 && perLine == 1 ? W : 2 * W;
                                int lo = 0, hi = -1, lastLine = -1;
                                for (u32 k = 0; k < n; ++k)
                                    if (plan[k].first != -9) {
                                        const int r0 = std::min(plan[k].first, plan[k].second);
                                        lo = hi < lo ? r0 : std::min(lo, r0);
                                        hi = std::max({hi, plan[k].first, plan[k].second});
                                        lastLine = int(k);
                                    }
                                // A line reads W luma bytes and W bytes of CbCr pairs per row.
                                std::vector<u8> y(1 + (lastLine >= 0 ? std::size_t(2 * W) * lastLine + W : 0)),
                                    c(1 + (hi >= lo ? pc * std::size_t(hi - lo) + W : 0));
                                for (u8& v : y) v = u8(rnd.Int(0, 255));
                                for (u8& v : c) v = u8(rnd.Int(0, 255));
                                const u8* c0 = c.data() + 1 - std::ptrdiff_t(pc) * lo;  // row 0
                                const std::size_t lineWords = std::size_t(lineStep) * (rowBytes2 & ~15u) / 2;
                                Guarded<u16> out(lineWords * 6 + 1, kUntouched);
                                std::vector<u16> want(lineWords * 6 + 1, kUntouched);
                                for (u32 k = 0; k < n; ++k) {
                                    if (plan[k].first == -9) continue;
                                    const u8* yk = y.data() + 1 + std::size_t(2 * W) * k;
                                    const u8* ca = c0 + std::ptrdiff_t(pc) * plan[k].first;
                                    const u8* cb = c0 + std::ptrdiff_t(pc) * plan[k].second;
                                    const std::vector<Words> ref = RefLine420(fam, yk, ca, cb, width, m);
                                    ASSERT_NO_FATAL_FAILURE(ExpectRefLine420Studio(
                                        fam, ref, yk, ca, cb, width, m,
                                        std::string(Name(fam)) + " width " + std::to_string(width) + " line " +
                                            std::to_string(k) + " matrix " + std::to_string(m.index)));
                                    for (u32 x = 0; x < W; ++x) {
                                        u16* px = want.data() + 1 + lineWords * k + 4 * x;
                                        const Words& r = ref[x];
                                        if (order == 8) px[0] = u16(r.b), px[1] = u16(r.g), px[2] = u16(r.r), px[3] = 65535;
                                        else px[0] = 65535, px[1] = u16(r.r), px[2] = u16(r.g), px[3] = u16(r.b);
                                    }
                                }
                                PlanarCall_t call = Record(perLine, phase, edge, edge, lineStep);
                                ASSERT_EQ(f->ConvertFromPlanar420(y.data() + 1, c0, out.data() + 1, 0, n, &call), 0);
                                const std::string what = std::string(Name(fam)) + " width " + std::to_string(width) +
                                                         " sampling " + std::to_string(sampling) + " perLine " +
                                                         std::to_string(perLine) + " phase " + std::to_string(phase) +
                                                         " edge " + std::to_string(edge) + " n " + std::to_string(n) +
                                                         " matrix " + std::to_string(m.index);
                                ASSERT_TRUE(out.GuardsIntact()) << what;
                                for (std::size_t i = 0; i < want.size(); ++i)
                                    ASSERT_EQ(out[i], want[i]) << what << " word " << i;
                            }
}

// Every ten-bit operation on planes that hold only the rows it names and on
// guarded, unaligned destination lines: widths 16 to 80, line counts 0 to 5
// under each edge flag and phase. Nothing outside the lines' width pixels
// changes; written lines carry opaque alpha.
TEST(RgbWordPlanar10, GuardedPlanesAndLines) {
    Random rnd(2201);
    for (Family fam : kFamilies)
        for (Twin twin : kTwins)
            for (int width = 16; width <= 80; width += 9)
                for (u32 sampling : {1u, 256u})
                    for (u32 phase : {0u, 1u})
                        for (u32 edge : {0u, 1u})
                            for (u32 n = 0; n <= 5; ++n) {
                                if (sampling == 1 && (phase == 1 || edge == 1)) continue;
                                auto f = MakeTenBit(fam, twin);
                                ASSERT_EQ(f->Init(PlanarInfo(u16(width), sampling, 8)), 0);
                                // Words per line, whole 16-byte units; the scalar ten-bit
                                // 10-in-16 lines are row bytes / 8 pixels, so they get no gap.
                                const bool rowPixels = fam == Family::Rgb10in16 && twin == Twin::Base && sampling == 1;
                                const u32 pitch = rowPixels ? 4 * width : (4 * width + 8 + 7) & ~7u;
                                f->SetLineStrides(2 * pitch);
                                // Planes of exactly the samples the call may read: 4:2:2 lines
                                // back to back; 4:2:0 luma lines 2 width apart, chroma rows -1 .. n / 2
                                // (width apart, width / 2 samples each).
                                const std::size_t lumaWords = sampling == 1 ? std::size_t(width) * n : 2 * width * n;
                                const std::size_t rows = n / 2 + 2;
                                const std::size_t chromaWords =
                                    sampling == 1 ? std::size_t((width + 1) / 2) * n : width * rows;
                                Guarded<u16> y(lumaWords + 1), cb(chromaWords + 1), cr(chromaWords + 1);
                                for (std::size_t i = 0; i < lumaWords + 1; ++i) y[i] = u16(rnd.Int(0, 1023));
                                for (std::size_t i = 0; i < chromaWords + 1; ++i) {
                                    cb[i] = u16(rnd.Int(0, 1023));
                                    cr[i] = u16(rnd.Int(0, 1023));
                                }
                                const std::size_t chromaStart = sampling == 1 ? 1 : 1 + width;  // row -1 first
                                Guarded<u16> out(pitch * 6 + 1, kUntouched);
                                PlanarCall_t call = Record(2, phase, edge, edge);
                                const LibraryResult_t r = f->ConvertFromPlanar(y.data() + 1, cb.data() + chromaStart,
                                                                               cr.data() + chromaStart,
                                                                               out.data() + 1, 0, n, &call);
                                const std::string what = std::string(Name(fam)) + " " + rgb8_test::Name(twin) +
                                                         " width " + std::to_string(width) + " sampling " +
                                                         std::to_string(sampling) + " n " + std::to_string(n);
                                ASSERT_EQ(r, 0) << what;
                                ASSERT_TRUE(out.GuardsIntact() && y.GuardsIntact() && cb.GuardsIntact() &&
                                            cr.GuardsIntact())
                                    << what;
                                for (u32 line = 0; line < 6; ++line)
                                    for (u32 e = 0; e < pitch; ++e) {
                                        const u16 v = out[1 + pitch * line + e];
                                        if (line >= n || e >= 4u * width) {
                                            ASSERT_EQ(v, kUntouched) << what << " line " << line << " word " << e;
                                        } else if (v != kUntouched && e % 4 == 3) {
                                            ASSERT_EQ(v, 65535) << what;
                                        }
                                    }
                            }
}

// Every ten-bit 4:2:2 operation converts `width` pixels of each line at any
// row bytes, the planes read on by that count: planes of exactly the two
// lines' samples (line 0 luma 940, line 1 luma 64), host rows padded to 32
// pixels whose padding stays untouched.
TEST(RgbWordPlanar10, TenBitLinesAreWidthPixelsAtAnyRowBytes) {
    for (Family fam : kFamilies)
        for (Twin twin : {Twin::Base, Twin::Opt}) {
            auto f = MakeTenBit(fam, twin);
            ASSERT_EQ(f->Init(PlanarInfo(16, 1)), 0);
            f->SetLineStrides(8 * 32);
            std::vector<u16> y(32, 940), cb(16, 512), cr(16, 512);
            std::fill(y.begin() + 16, y.end(), u16(64));
            Guarded<u16> out(4 * 32 * 2, kUntouched);
            ASSERT_EQ(f->ConvertFromPlanar(y.data(), cb.data(), cr.data(), out.data(), 0, 2, nullptr), 0);
            ASSERT_TRUE(out.GuardsIntact());
            for (int line = 0; line < 2; ++line)
                for (int p = 0; p < 32; ++p) {
                    const Words w = WordsAt(out.data() + 4 * 32 * line, p, 4);
                    EXPECT_EQ(w.r, p < 16 ? (line == 0 ? 60160 : 4096) : int(kUntouched))
                        << Name(fam) << " " << rgb8_test::Name(twin) << " line " << line << " pixel " << p;
                }
        }
}
