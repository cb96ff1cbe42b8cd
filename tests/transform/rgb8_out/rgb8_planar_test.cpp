// Planar 8-bit Y, Cb and Cr lines, and a luma plane with an interleaved CbCr
// plane, into 8-bit RGB pictures: both twins.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "transform/dct/dct_test_util.h"
#include "transform/rgb8_out/rgb8_test_util.h"
#include "transform/rgb8_out/rgb_output_tables.h"

using dcttest::Guarded;
using dcttest::Random;
using namespace rgb8_test;

namespace {

constexpr u8 kUntouched = 0xEE;
constexpr u8 kPoison = 0;  // chroma a plan must not read

PlanarCall_t Record(u32 interpolate, u32 perLine, u8 step, u32 top, u32 bottom) {
    PlanarCall_t c;
    c.chromaPhase = interpolate;
    c.chromaPerLine = perLine;
    c.lineStep = step;
    c.topEdge = top;
    c.bottomEdge = bottom;
    return c;
}

// --- References from the conversion formulas ------------------------------------

// The SSE2 group: luma x 256, chroma (c - 128) x 256, Q14 terms, the odd
// pixel from the floored mean of the terms, the group's last pair alone.
Rgb Sse2Pixel(int y, int cbA, int crA, int cbB, int crB, bool odd, bool alone, bool rec601) {
    const Weights w = WeightsOf(rec601);
    const Terms t = TermsOf((cbA - 128) * 256, (crA - 128) * 256, w);
    if (!odd) return FromTerms(y * 256, t);
    const Terms n = alone ? t : TermsOf((cbB - 128) * 256, (crB - 128) * 256, w);
    return FromTerms(y * 256, MeanTerms(t, n));
}

// The pixel-by-pixel conversion on 8-bit values (Q14, 0..255).
Rgb BytePixel(int y, int cb, int cr, bool rec601) {
    const Weights w = WeightsOf(rec601);
    auto f = [](long long v) { return Clamp(int(Shift14(v)), 0, 255); };
    const long long l = 16384LL * y + 8192;
    return {f(l + (long long)w.r * (cr - 128)),
            f(l - (long long)w.gb * (cb - 128) - (long long)w.gr * (cr - 128)),
            f(l + (long long)w.b * (cb - 128))};
}

// An 8-bit line of `width` pixels from its luma and chroma bytes: the SSE2
// twin converts [0, groupsEnd) in groups of 16, the rest pixel by pixel (the
// odd pixel alone at the line's end and as the 16th after groupsEnd); the
// scalar twin converts everything pixel by pixel with groupsEnd = width
// rounded down to 32 and every 16th pixel of that part alone.
std::vector<Rgb> RefLine8(Twin twin, const u8* y, const u8* cb, const u8* cr, int width, int groupsEnd,
                          bool rec601) {
    std::vector<Rgb> out;
    for (int p = 0; p < width; ++p) {
        const int k = p / 2;
        const bool odd = p % 2 == 1;
        const bool inGroups = p < groupsEnd;
        const bool alone = p + 1 == width || (inGroups ? p % 16 == 15 : (p - groupsEnd) == 15);
        if (twin == Twin::Opt && inGroups) {
            const bool next = odd && !alone;
            out.push_back(Sse2Pixel(y[p], cb[k], cr[k], next ? cb[k + 1] : 0, next ? cr[k + 1] : 0, odd,
                                    alone, rec601));
        } else {
            int b = cb[k], r = cr[k];
            if (odd && !alone) {
                b = (b + cb[k + 1] + 1) >> 1;
                r = (r + cr[k + 1] + 1) >> 1;
            }
            out.push_back(BytePixel(y[p], b, r, rec601));
        }
    }
    return out;
}

// Planes: Y, Cb and Cr bytes with room for chroma line -1 before the
// chroma pointers.
struct Planes8 {
    std::vector<u8> y, cb, cr;
    std::size_t chromaLead;  // bytes before the chroma pointers
    const u8* Y() const { return y.data(); }
    const u8* Cb() const { return cb.data() + chromaLead; }
    const u8* Cr() const { return cr.data() + chromaLead; }
};

Planes8 RandomPlanes8(Random& rnd, std::size_t yBytes, std::size_t chromaBytes, std::size_t lead) {
    Planes8 p;
    p.chromaLead = lead;
    p.y.resize(yBytes);
    p.cb.resize(chromaBytes + lead);
    p.cr.resize(chromaBytes + lead);
    for (u8& v : p.y) v = u8(rnd.Int(0, 255));
    for (u8& v : p.cb) v = u8(rnd.Int(0, 255));
    for (u8& v : p.cr) v = u8(rnd.Int(0, 255));
    return p;
}

}  // namespace

TEST(Rgb8Planar, EntryChecksBothTwins) {
    for (Twin twin : kTwins) {
        auto f = MakeYcc(twin);
        u8 plane[512] = {};
        u8 out[256];
        std::memset(out, kUntouched, sizeof out);
        EXPECT_EQ(f->ConvertFromPlanar(nullptr, nullptr, nullptr, nullptr, 0, 1, nullptr), -1);
        ASSERT_EQ(f->Init(RgbInfo(16, 8)), 0);
        EXPECT_EQ(f->ConvertFromPlanar(nullptr, plane, plane, out, 0, 1, nullptr), -2);
        EXPECT_EQ(f->ConvertFromPlanar(plane, nullptr, plane, out, 0, 1, nullptr), -2);
        EXPECT_EQ(f->ConvertFromPlanar(plane, plane, nullptr, out, 0, 1, nullptr), -2);
        EXPECT_EQ(f->ConvertFromPlanar(plane, plane, plane, nullptr, 0, 1, nullptr), -2);
        EXPECT_EQ(f->linePitch, 0u);
        for (u8 b : out) ASSERT_EQ(b, kUntouched);
        // No record: one line, as the draft resamplers call.
        EXPECT_EQ(f->ConvertFromPlanar(plane, plane, plane, out, 5, 1, nullptr), 0);
        EXPECT_EQ(out[64], kUntouched);
        EXPECT_EQ(f->ConvertFromPlanar(plane, plane, plane, out, 0, 0, nullptr), 0);
        EXPECT_EQ(f->linePitch, 0u) << "no member is written";
    }
}

// The worked values of the two weight sets, and the odd pixel between two
// chroma samples: the floored mean of the terms (SSE2) against the
// rounded-up mean of the samples (scalar).
TEST(Rgb8Planar, WorkedValuesBothTwins) {
    struct Case {
        int y, cb0, cr0, cb1, cr1;
        bool rec601;
        int pixel;
        Rgb opt, base;
    };
    const Case cases[] = {
        {255, 128, 255, 128, 255, true, 0, {255, 166, 255}, {255, 166, 255}},
        {255, 128, 255, 128, 255, false, 0, {255, 197, 255}, {255, 197, 255}},
        {0, 255, 0, 255, 0, true, 0, {0, 47, 220}, {0, 47, 220}},
        {0, 255, 0, 255, 0, false, 0, {0, 35, 230}, {0, 35, 230}},
        {100, 128, 128, 129, 129, true, 1, {101, 99, 101}, {101, 99, 102}},
        {128, 128, 128, 128, 128, false, 1, {128, 128, 128}, {128, 128, 128}},
        {16, 128, 128, 128, 128, true, 0, {16, 16, 16}, {16, 16, 16}},
        {235, 128, 128, 128, 128, true, 0, {235, 235, 235}, {235, 235, 235}},
    };
    for (const Case& c : cases)
        for (Twin twin : kTwins)
            for (u32 order : {4u, 8u}) {
                auto info = RgbInfo(64, 8, order);
                info.use601Matrix = c.rec601;
                auto f = MakeYcc(twin, info);
                std::vector<u8> y(128, u8(c.y)), cb(64, u8(c.cb1)), cr(64, u8(c.cr1));
                cb[0] = u8(c.cb0);
                cr[0] = u8(c.cr0);
                Guarded<u8> out(256, kUntouched);
                ASSERT_EQ(f->ConvertFromPlanar(y.data(), cb.data(), cr.data(), out.data(), 0, 1, nullptr), 0);
                ASSERT_TRUE(out.GuardsIntact());
                const Rgb got = PixelAt(out.data(), c.pixel, order);
                const Rgb want = twin == Twin::Opt ? c.opt : c.base;
                EXPECT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b)
                    << Name(twin) << " Y " << c.y << ": " << got.r << "," << got.g << "," << got.b;
                EXPECT_EQ(AlphaAt(out.data(), c.pixel, order), 255) << "alpha 255 in both twins";
            }
}

// Random planes through both twins' 4:2:2 lines and the SSE2 twin's
// per-line and half-height paths: widths 16 to 72, odd ones included,
// unaligned planes and output, each line bit-exact against its twin's
// reference and within 1 of the double formula, nothing written past the
// line's pixels.
TEST(Rgb8Planar, RandomLinesBothTwins) {
    Random rnd(404);
    for (Twin twin : kTwins)
        for (u32 width = 16; width <= 72; width += (width < 40 ? 1 : 7))
            for (u32 sampling : {1u, 256u})
              for (u32 pad : {20u, 2u}) {
                if (twin == Twin::Base && sampling != 1) continue;  // the scalar twin has one layout
                const bool rec601 = width % 2 == 0;
                const u32 order = width % 3 == 0 ? 4 : 8;
                auto info = RgbInfo(u16(width), 8, order);
                info.use601Matrix = rec601;
                info.chromaSubSampling = sampling;
                // 2 bytes past the line: at odd widths whole 16-byte units of them hold no line.
                info.rowBytes2 = 4 * width + pad;
                auto f = MakeYcc(twin, info);
                const u32 lines = 3, w16 = width & ~15u;
                // Y line distance 2 x W16 (SSE2) or width (scalar); chroma W16 or width / 2.
                const std::size_t yStep = twin == Twin::Opt ? 2 * w16 : width;
                // Chroma lines: W16 (4:2:2 path), 16 x floor(width / 32) (per-line
                // paths) or width / 2 (scalar) apart.
                const std::size_t cStep = twin == Twin::Base ? width / 2
                                          : sampling == 1    ? w16
                                                             : 16 * (width / 32);
                Planes8 p = RandomPlanes8(rnd, yStep * lines + width + 1, cStep * lines + width + 1, 1);
                const u8* Y = p.Y() + 1;  // unaligned
                const u8* Cb = p.Cb() + 1;
                const u8* Cr = p.Cr() + 1;
                // The per-line paths place lines by the row bytes rounded down to 16
                // where those hold a line, and by the row bytes otherwise.
                const u32 units = info.rowBytes2 & ~15u;
                const std::size_t pitch =
                    twin == Twin::Opt && sampling != 1 && units >= 4 * width ? units : info.rowBytes2;
                Guarded<u8> out(pitch * lines + 3, kUntouched);
                PlanarCall_t call = Record(0, 1, 1, 0, 0);
                ASSERT_EQ(f->ConvertFromPlanar(Y, Cb, Cr, out.data() + 3, 0, lines, &call), 0);
                ASSERT_TRUE(out.GuardsIntact());
                for (u32 k = 0; k < lines; ++k) {
                    // The 4:2:2 path steps in 32 pixels; the per-line path in 16.
                    const int groupsEnd = sampling == 1 ? int(width & ~31u) : int(w16);
                    const auto ref = RefLine8(twin, Y + yStep * k, Cb + cStep * k, Cr + cStep * k, int(width),
                                              twin == Twin::Base ? int(width & ~31u) : groupsEnd, rec601);
                    const u8* line = out.data() + 3 + pitch * k;
                    ExpectLine(line, ref, order, std::string(Name(twin)) + " width " + std::to_string(width));
                    for (std::size_t b = 4 * width; b < pitch; ++b)
                        ASSERT_EQ(line[b], kUntouched) << "width " << width;
                    for (u32 px = 0; px < width; ++px) {
                        const u32 c = px / 2;
                        double cb = Cb[cStep * k + c], cr = Cr[cStep * k + c];
                        if (px % 2 == 1 && px + 1 < width && px % 16 != 15) {
                            // The SSE2 groups mean the terms; the pixel-by-pixel
                            // conversion takes the samples' rounded-up mean.
                            const int groupsEnd =
                                sampling == 1 || twin == Twin::Base ? int(width & ~31u) : int(w16);
                            const bool exact = twin == Twin::Opt && int(px) < groupsEnd;
                            const double nb = Cb[cStep * k + c + 1], nr = Cr[cStep * k + c + 1];
                            cb = exact ? (cb + nb) / 2 : std::floor((cb + nb + 1) / 2);
                            cr = exact ? (cr + nr) / 2 : std::floor((cr + nr + 1) / 2);
                        }
                        double d[3];
                        DoublePixel(Y[yStep * k + px], cb, cr, rec601, d);
                        const Rgb got = PixelAt(line, int(px), order);
                        ASSERT_NEAR(got.r, d[0], 1.0);
                        ASSERT_NEAR(got.g, d[1], 1.0);
                        ASSERT_NEAR(got.b, d[2], 1.0);
                    }
                }
            }
}

// The 4:2:2 path reads the band's lines from the planes' own line 0 and
// puts them strideFactor rows apart; the scalar twin reads lines that follow
// each other.
TEST(Rgb8Planar, LineGeometryOfThe422Lines) {
    // Each plane byte tells its offset, so a pixel tells where it was read.
    std::vector<u8> y(1024), c(512);
    for (std::size_t i = 0; i < y.size(); ++i) y[i] = u8(i / 64 * 16 + 8);
    for (std::size_t i = 0; i < c.size(); ++i) c[i] = 128;
    {
        auto info = RgbInfo(64, 8, 8);
        auto f = MakeYcc(Twin::Opt, info);
        Guarded<u8> out(1024 + 256, kUntouched);
        PlanarCall_t call = Record(0, 0, 2, 0, 0);
        ASSERT_EQ(f->ConvertFromPlanar(y.data(), c.data(), c.data(), out.data(), 3, 2, &call), 0);
        ASSERT_TRUE(out.GuardsIntact());
        // Y lines at 384 and 512: bytes 384 / 64 * 16 + 8 = 104 and 136.
        EXPECT_EQ(PixelAt(out.data(), 0, 8).g, 104);
        EXPECT_EQ(PixelAt(out.data() + 512, 63, 8).g, 136);
        EXPECT_EQ(out[256], kUntouched);
        // strideFactor 0: every line at the destination (the last one stays).
        call.lineStep = 0;
        ASSERT_EQ(f->ConvertFromPlanar(y.data(), c.data(), c.data(), out.data(), 3, 2, &call), 0);
        EXPECT_EQ(PixelAt(out.data(), 0, 8).g, 136);
    }
    {
        auto f = MakeYcc(Twin::Base, RgbInfo(64, 8, 8));
        Guarded<u8> out(768, kUntouched);
        ASSERT_EQ(f->ConvertFromPlanar(y.data(), c.data(), c.data(), out.data(), 9, 3, nullptr), 0);
        ASSERT_TRUE(out.GuardsIntact());
        EXPECT_EQ(f->linePitch, 0u) << "the lines are 4 x width apart; no member is written";
        for (int k = 0; k < 3; ++k) EXPECT_EQ(PixelAt(out.data() + 256 * k, 0, 8).g, 8 + 16 * k);
    }
}

namespace {

// The chroma line (or pair of lines) each output line takes in a plan, from
// the tables of the paths: {a, b}, a == b for a line unchanged.
using Plan = std::map<int, std::pair<int, int>>;
Plan ExpectedPlan(const std::string& kind, int n, bool top, bool bottom) {
    Plan p;
    const int h = n / 2;
    if (kind == "own") {
        for (int k = 0; k < n; ++k) p[k] = {k, k};
    } else if (kind == "previous") {
        if (n == 0) return p;
        for (int k = 0; k < (bottom ? n - 1 : n); ++k) p[k] = {k - 1, k};
        if (bottom) p[n - 1] = {n - 2, n - 2};
    } else if (kind == "even" && h > 0) {
        for (int j = 0; j < h; ++j) p[2 * j] = {j, j};
        for (int j = 0; j < (bottom ? h - 1 : h); ++j) p[2 * j + 1] = {j, j + 1};
        if (bottom) p[2 * h - 1] = {h - 1, h - 1};
    } else if (kind == "odd") {
        // The top edge line exists in any band of a line or more.
        for (int j = 0; j < h; ++j) p[2 * j + 1] = {j, j};
        for (int j = top ? 1 : 0; j < h; ++j) p[2 * j] = {j - 1, j};
        if (top && n > 0) p[0] = {0, 0};
    }
    return p;
}

// The chroma lines a plan reads.
std::vector<int> ReadLines(const Plan& plan) {
    std::vector<int> r;
    for (const auto& e : plan) {
        r.push_back(e.second.first);
        r.push_back(e.second.second);
    }
    return r;
}

}  // namespace

// The per-line and half-height paths of the SSE2 twin: for line counts 0 to
// 5 and each edge flag, the lines written, the chroma they take, and no
// chroma line read beyond the plan (lines -1 and past the band hold values
// that would show).
TEST(Rgb8Planar, LinePlansWithEdgeFlags) {
    const u32 width = 64, w16 = 64;
    struct Path {
        const char* kind;
        u32 perLine, interpolate;
        std::size_t chromaStep;
    };
    const Path paths[] = {{"own", 1, 0, 32}, {"previous", 1, 1, 32}, {"even", 0, 0, w16}, {"odd", 2, 1, w16}};
    for (const Path& path : paths)
        for (int n = 0; n <= 5; ++n)
            for (int edge = 0; edge < 2; ++edge) {
                auto info = RgbInfo(u16(width), 8, 8);
                info.chromaSubSampling = 8;
                info.rowBytes2 = 256;
                auto f = MakeYcc(Twin::Opt, info);
                const bool top = edge != 0, bottom = edge != 0;
                const Plan plan = ExpectedPlan(path.kind, n, top, bottom);
                const std::vector<int> reads = ReadLines(plan);
                // Chroma lines -1 .. 6: a value per line where read, poison elsewhere.
                const std::size_t lead = path.chromaStep;
                std::vector<u8> cb(lead + 8 * path.chromaStep, kPoison), cr(cb.size(), kPoison);
                auto value = [](int line) { return 60 + 20 * (line + 1); };
                for (int line : reads)
                    for (std::size_t i = 0; i < path.chromaStep; ++i) {
                        cb[lead + path.chromaStep * line + i] = u8(value(line));
                        cr[lead + path.chromaStep * line + i] = u8(255 - value(line));
                    }
                std::vector<u8> y(2 * w16 * 8, 120);
                Guarded<u8> out(256 * 6, kUntouched);
                PlanarCall_t call = Record(path.interpolate, path.perLine, 1, top, bottom);
                ASSERT_EQ(f->ConvertFromPlanar(y.data(), cb.data() + lead, cr.data() + lead, out.data(), 0,
                                               u32(n), &call),
                          0);
                ASSERT_TRUE(out.GuardsIntact());
                for (int line = 0; line < 6; ++line) {
                    const u8* o = out.data() + 256 * line;
                    const auto it = plan.find(line);
                    if (it == plan.end()) {
                        for (int b = 0; b < 256; ++b)
                            ASSERT_EQ(o[b], kUntouched)
                                << path.kind << " n " << n << " edge " << edge << " line " << line;
                        continue;
                    }
                    const int a = it->second.first, b = it->second.second;
                    const u8 cbv = u8((value(a) + value(b) + 1) / 2),
                             crv = u8((255 - value(a) + 255 - value(b) + 1) / 2);
                    const std::vector<u8> ly(width, 120), lcb(width / 2, cbv), lcr(width / 2, crv);
                    const auto ref =
                        RefLine8(Twin::Opt, ly.data(), lcb.data(), lcr.data(), int(width), int(w16), true);
                    ExpectLine(
                        o, ref, 8,
                        std::string(path.kind) + " n " + std::to_string(n) + " line " + std::to_string(line));
                }
            }
}

// Placement of the per-line and half-height paths: rows rounded down to 16
// bytes times strideFactor, firstLine without effect, a chroma mean rounding
// up, and a width of 48 converted exactly (three groups of 16).
TEST(Rgb8Planar, PerLineAndHalfHeightPlacement) {
    auto info = RgbInfo(48, 8, 4);
    info.chromaSubSampling = 256;
    info.rowBytes2 = 520;
    auto f = MakeYcc(Twin::Opt, info);
    std::vector<u8> y(2 * 48 * 4, 100), cb(48 * 4, 100), cr(48 * 4, 100);
    for (u8 step : {u8(1), u8(2), u8(0)}) {
        Guarded<u8> out(1024 * 2 + 256, kUntouched), first7(1024 * 2 + 256, kUntouched);
        PlanarCall_t call = Record(0, 2, step, 0, 1);
        ASSERT_EQ(f->ConvertFromPlanar(y.data(), cb.data(), cr.data(), out.data(), 0, 2, &call), 0);
        ASSERT_EQ(f->ConvertFromPlanar(y.data(), cb.data(), cr.data(), first7.data(), 7, 2, &call), 0);
        ASSERT_TRUE(out.GuardsIntact());
        EXPECT_EQ(std::memcmp(out.data(), first7.data(), out.size()), 0) << "firstLine plays no part";
        const std::size_t d = std::size_t(512) * step;
        EXPECT_NE(out[d + 1], kUntouched) << "line 1 at " << d;
        EXPECT_EQ(out[192], kUntouched) << "48 pixels, no more";
        if (step == 2) {
            EXPECT_EQ(out[512], kUntouched) << "the rows between untouched";
        }
    }
}

// --- 4:2:0 planes --------------------------------------------------------------------

namespace {

// A 4:2:0 reference of one line: the SSE2 twin (Q13 pair weights, chroma
// (c - 128) x 256, rounded term mean with the next pair) or the scalar twin
// (Q16 matrix). chroma[] are the line's interleaved bytes after any
// vertical mean.
std::vector<Rgb> Ref420(Twin twin, const u8* y, const u8* chroma, int pixels, int idx) {
    std::vector<Rgb> out;
    const int pairs = pixels / 2;
    if (twin == Twin::Opt) {
        const RgbCoefficientPair& e = RgbCoefficientPairTable[idx];
        auto terms = [&](int j) {
            const long long cb = (chroma[2 * j] - 128) * 256, cr = (chroma[2 * j + 1] - 128) * 256;
            return Terms{e.blueRed[1] * cr, e.green[0] * cb + e.green[1] * cr, e.blueRed[0] * cb};
        };
        auto comp = [](long long l, long long t) {
            long long v = l + t + 4096;
            v = v >= 0 ? v >> 13 : -((-v + 8191) >> 13);
            return Byte88(std::max(0LL, std::min(65535LL, v)));
        };
        for (int j = 0; j < pairs; ++j) {
            const Terms t = terms(j), n = terms(j + 1 < pairs ? j + 1 : j);
            auto mean = [](long long a, long long b) {
                const long long s = a + b + 1;
                return s >= 0 ? s / 2 : -((-s + 1) / 2);
            };
            const Terms m{mean(t.r, n.r), mean(t.g, n.g), mean(t.b, n.b)};
            for (int i = 0; i < 2; ++i) {
                const Terms& u = i == 0 ? t : m;
                const long long l = (long long)y[2 * j + i] << 21;
                out.push_back({comp(l, u.r), comp(l, -u.g), comp(l, u.b)});
            }
        }
    } else {
        const i32* m = YuvToRgbMatrixTable[idx];
        auto b = [](long long v) { return Clamp(int(v >= 0 ? v >> 16 : -((-v + 65535) >> 16)), 0, 255); };
        for (int j = 0; j < pairs; ++j) {
            const int jn = j + 1 < pairs ? j + 1 : j;
            const int u = chroma[2 * j] - 128, v = chroma[2 * j + 1] - 128;
            const int su = chroma[2 * j] + chroma[2 * jn] - 256,
                      sv = chroma[2 * j + 1] + chroma[2 * jn + 1] - 256;
            const long long y0 = y[2 * j], y1 = y[2 * j + 1];
            out.push_back({b(m[0] * y0 + m[1] * u + m[2] * v + 32768),
                           b(m[3] * y0 - m[4] * u - m[5] * v + 32768),
                           b(m[6] * y0 + m[7] * u + m[8] * v + 32768)});
            out.push_back({b(m[0] * y1 + (m[1] * su) / 2 + (m[2] * sv) / 2 + 32768),
                           b(m[3] * y1 - (m[4] * su) / 2 - (m[5] * sv) / 2 + 32768),
                           b(m[6] * y1 + (m[7] * su) / 2 + (m[8] * sv) / 2 + 32768)});
        }
    }
    return out;
}

FormatterInfo_t Info420(u16 width, u32 rowBytes2, u32 sampling, u32 order = 8, u16 idx = 2) {
    auto info = RgbInfo(width, 8, order);
    info.rowBytes2 = rowBytes2;
    info.chromaSubSampling = sampling;
    info.matrixIndex = idx;
    return info;
}

}  // namespace

// Every entry of the 4:2:0 tables is the matrix of its index, worked out
// from that matrix's red and blue luma weights: R = Y + 2(1 - Kr) Cr,
// B = Y + 2(1 - Kb) Cb, G = Y - 2 Kb (1 - Kb) / Kg Cb - 2 Kr (1 - Kr) / Kg Cr,
// the chroma weights scaled by 255/224 or 219/224. Indices 3, 5 and 6 hold
// Rec. 601 and 4 the FCC matrix, each whole: no entry takes its green
// weights from one matrix and its blue and red from another.
TEST(Rgb8Planar420, EachEntryIsTheMatrixOfItsIndex) {
    struct Matrix {
        double kr, kb, scale;
    };
    const double wide = 255.0 / 224, studio = 219.0 / 224;
    const Matrix rec709a{0.2125, 0.0721, wide}, rec709{0.2126, 0.0722, studio}, rec601{0.299, 0.114, wide},
        fcc{0.30, 0.11, wide}, smpte240{0.212, 0.087, wide}, rec601Studio{0.299, 0.114, studio};
    const Matrix byIndex[9] = {rec709a, rec709, rec601, rec601, fcc, rec601, rec601, smpte240, rec601Studio};
    for (int i = 0; i < 9; ++i) {
        const Matrix& x = byIndex[i];
        const double kg = 1 - x.kr - x.kb;
        const double rCr = 2 * (1 - x.kr) * x.scale, bCb = 2 * (1 - x.kb) * x.scale;
        const double gCb = 2 * x.kb * (1 - x.kb) / kg * x.scale, gCr = 2 * x.kr * (1 - x.kr) / kg * x.scale;
        const i32* m = YuvToRgbMatrixTable[i];
        // Q16, within 2 of the exact weight.
        EXPECT_NEAR(m[2], rCr * 65536, 2.0) << "index " << i << " R<-Cr";
        EXPECT_NEAR(m[4], gCb * 65536, 2.0) << "index " << i << " G<-Cb";
        EXPECT_NEAR(m[5], gCr * 65536, 2.0) << "index " << i << " G<-Cr";
        EXPECT_NEAR(m[7], bCb * 65536, 2.0) << "index " << i << " B<-Cb";
        // Q13 pairs, within 1 of the exact weight (the Q16 weight / 8, rounded down).
        const RgbCoefficientPair& e = RgbCoefficientPairTable[i];
        EXPECT_NEAR(e.green[0], gCb * 8192, 1.0) << "index " << i;
        EXPECT_NEAR(e.green[1], gCr * 8192, 1.0) << "index " << i;
        EXPECT_NEAR(e.blueRed[0], bCb * 8192, 1.0) << "index " << i;
        EXPECT_NEAR(e.blueRed[1], rCr * 8192, 1.0) << "index " << i;
    }
}

TEST(Rgb8Planar420, TablesAndEntry) {
    // The pair table is the matrix table divided by 8, rounded down.
    for (int i = 0; i < 9; ++i) {
        const i32* m = YuvToRgbMatrixTable[i];
        const RgbCoefficientPair& e = RgbCoefficientPairTable[i];
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(e.green[2 * k], m[4] / 8) << i;
            EXPECT_EQ(e.green[2 * k + 1], m[5] / 8) << i;
            EXPECT_EQ(e.blueRed[2 * k], m[7] / 8) << i;
            EXPECT_EQ(e.blueRed[2 * k + 1], m[2] / 8) << i;
        }
        EXPECT_EQ(m[0], 65536);
        EXPECT_EQ(m[1], 0);
        EXPECT_EQ(m[8], 0);
    }
    for (Twin twin : kTwins) {
        auto f = MakeYcc(twin);  // no Init needed
        Formatter& base = *f;
        base.SetParameters(Info420(32, 128, 1));
        u8 plane[64] = {};
        EXPECT_EQ(f->ConvertFromPlanar420(nullptr, plane, plane, 0, 1, nullptr), -2);
        EXPECT_EQ(f->ConvertFromPlanar420(plane, nullptr, plane, 0, 1, nullptr), -2);
        EXPECT_EQ(f->ConvertFromPlanar420(plane, plane, nullptr, 0, 1, nullptr), -2);
        Guarded<u8> out(128, kUntouched);
        EXPECT_EQ(f->ConvertFromPlanar420(plane, plane, out.data(), 0, 1, nullptr), 0) << "no record needed";
        EXPECT_TRUE(out.GuardsIntact());
        // A matrixIndex past the nine matrices: 3 and nothing written, as in
        // the other RGB families.
        for (u16 idx : {u16(9), u16(200)}) {
            base.SetParameters(Info420(32, 128, 1, 8, idx));
            Guarded<u8> none(128, kUntouched);
            EXPECT_EQ(f->ConvertFromPlanar420(plane, plane, none.data(), 0, 1, nullptr), 3) << Name(twin);
            EXPECT_TRUE(none.GuardsIntact());
            for (std::size_t i = 0; i < 128; ++i) ASSERT_EQ(none.data()[i], kUntouched) << Name(twin);
        }
    }
}

// Grey stays grey in both twins (the SSE2 chroma centred as (c - 128) x 256);
// matrices 3, 5 and 6 equal 2 and 4 differs, none past 8; orders; sampling
// codes.
TEST(Rgb8Planar420, GreyMatricesAndOrders) {
    for (Twin twin : kTwins) {
        for (u16 idx = 0; idx < 9; ++idx) {
            auto f = MakeYcc(twin, Info420(32, 128, 1, 8, idx));
            std::vector<u8> y(64, 128), c(64, 128);
            Guarded<u8> out(128, kUntouched);
            ASSERT_EQ(f->ConvertFromPlanar420(y.data(), c.data(), out.data(), 0, 1, nullptr), 0);
            for (int p = 0; p < 32; ++p) {
                const Rgb got = PixelAt(out.data(), p, 8);
                ASSERT_TRUE(got.r == 128 && got.g == 128 && got.b == 128) << Name(twin) << " idx " << idx;
                ASSERT_EQ(AlphaAt(out.data(), p, 8), 255);
            }
        }
        auto pixels = [&](u16 idx) {
            auto f = MakeYcc(twin, Info420(32, 128, 1, 8, idx));
            std::vector<u8> y(64, 90), c(64);
            for (std::size_t i = 0; i < c.size(); ++i) c[i] = u8(i % 2 ? 200 : 40);
            std::vector<u8> out(128);
            f->ConvertFromPlanar420(y.data(), c.data(), out.data(), 0, 1, nullptr);
            return out;
        };
        EXPECT_EQ(pixels(3), pixels(2));
        EXPECT_EQ(pixels(5), pixels(2));
        EXPECT_EQ(pixels(6), pixels(2));
        EXPECT_NE(pixels(4), pixels(2));
        EXPECT_EQ(pixels(200), std::vector<u8>(128, 0)) << "an index beyond the table writes nothing";
        // Order 2: B G R A with alpha 255 (scalar); A R G B with alpha 255
        // (SSE2). Every order but 8 gives the SSE2 twin's order-4 pixels.
        auto f = MakeYcc(twin, Info420(32, 128, 1, 2, 8));
        std::vector<u8> y(64, 200), c(64, 128);
        std::vector<u8> out(128);
        const LibraryResult_t r2 = f->ConvertFromPlanar420(y.data(), c.data(), out.data(), 0, 1, nullptr);
        if (twin == Twin::Opt) {
            EXPECT_EQ(r2, 0);
            EXPECT_EQ(out[0], 255);
            EXPECT_EQ(out[1], 200);
            std::vector<u8> ramp(64), chroma(64);
            for (std::size_t i = 0; i < 64; ++i) ramp[i] = u8(4 * i), chroma[i] = u8(i % 2 ? 255 - 3 * i : 3 * i);
            auto run = [&](u32 order) {
                auto g = MakeYcc(twin, Info420(32, 128, 1, order, 2));
                Guarded<u8> o(128, kUntouched);
                EXPECT_EQ(g->ConvertFromPlanar420(ramp.data(), chroma.data(), o.data(), 0, 1, nullptr), 0)
                    << "order " << order;
                EXPECT_TRUE(o.GuardsIntact());
                return std::vector<u8>(o.data(), o.data() + 128);
            };
            const std::vector<u8> argb = run(4);
            for (u32 order : {0u, 1u, 2u, 3u, 16u, 64u, 128u}) EXPECT_EQ(run(order), argb) << "order " << order;
            EXPECT_NE(run(8), argb);
        } else {
            EXPECT_EQ(r2, 0);
            EXPECT_EQ(out[3], 255);
            EXPECT_EQ(out[1], 200);
        }
        // Sampling code 8: the scalar twin writes nothing, the SSE2 twin converts as for 256.
        auto g = MakeYcc(twin, Info420(32, 128, 8));
        Guarded<u8> o8(128, kUntouched);
        std::vector<u8> yy(64, 128), cc(64, 128);
        ASSERT_EQ(g->ConvertFromPlanar420(yy.data(), cc.data(), o8.data(), 0, 1, nullptr), 0);
        EXPECT_EQ(o8[0], twin == Twin::Opt ? 128 : kUntouched);
    }
}

// Random planes: every line of both twins bit-exact against its reference,
// widths and row bytes that are no multiples of 16 or 8 written within the
// line, unaligned output, and the line distances of both twins.
TEST(Rgb8Planar420, RandomLinesAndStrides) {
    Random rnd(420);
    struct Case {
        u16 width;
        u32 rowBytes2;
        u8 step;
        std::size_t optStep, baseStep;
    };
    const Case cases[] = {{72, 300, 2, 576, 600}, {40, 300, 3, 864, 900}, {64, 256, 1, 256, 256},
                          {48, 196, 1, 192, 196}, {20, 84, 3, 240, 252},  {32, 128, 0, 0, 0}};
    for (const Case& c : cases)
        for (Twin twin : kTwins)
            for (u16 idx : {u16(1), u16(8)}) {
                auto f = MakeYcc(twin, Info420(c.width, c.rowBytes2, 1, 4, idx));
                const u32 lines = 3;
                const std::size_t lumaStep = twin == Twin::Opt ? 2 * (c.width & ~15u) : c.rowBytes2 / 2;
                std::vector<u8> y(lumaStep * lines + 64), ch(lumaStep * lines + 64);
                for (u8& v : y) v = u8(rnd.Int(0, 255));
                for (u8& v : ch) v = u8(rnd.Int(0, 255));
                const std::size_t step = twin == Twin::Opt ? c.optStep : c.baseStep;
                Guarded<u8> out(std::max<std::size_t>(step, 1) * lines + c.rowBytes2 + 4, kUntouched);
                PlanarCall_t call = Record(1, 1, c.step, 0, 0);
                ASSERT_EQ(f->ConvertFromPlanar420(y.data(), ch.data(), out.data() + 4, 0, lines, &call), 0);
                ASSERT_TRUE(out.GuardsIntact());
                const int pixels = twin == Twin::Opt ? c.width & ~15 : int(c.rowBytes2 / 8) * 2;
                for (u32 k = 0; k < (step == 0 ? 1u : lines); ++k) {
                    const u32 src = step == 0 ? lines - 1 : k;
                    const auto ref =
                        Ref420(twin, y.data() + lumaStep * src, ch.data() + lumaStep * src, pixels, idx);
                    const u8* line = out.data() + 4 + step * k;
                    for (int p = 0; p < pixels; ++p) {
                        const Rgb got = PixelAt(line, p, 4);
                        ASSERT_TRUE(got.r == ref[p].r && got.g == ref[p].g && got.b == ref[p].b)
                            << Name(twin) << " width " << c.width << " line " << k << " pixel " << p;
                    }
                    for (std::size_t b = 4 * std::size_t(pixels);
                         b < std::min<std::size_t>(step, 4 * c.width); ++b)
                        ASSERT_EQ(line[b], kUntouched) << Name(twin) << " width " << c.width;
                    // Within 1 of the double formula for the matrices scaled by 219/224.
                    for (int p = 0; p < pixels; p += 2) {
                        double d[3];
                        const u8* cc = ch.data() + lumaStep * src + p;
                        DoublePixel(y[lumaStep * src + p], cc[0], cc[1], idx == 8, d);
                        const Rgb got = PixelAt(line, p, 4);
                        ASSERT_NEAR(got.r, d[0], 1.0);
                        ASSERT_NEAR(got.g, d[1], 1.0);
                        ASSERT_NEAR(got.b, d[2], 1.0);
                    }
                }
            }
}

// The line plans of both twins for line counts 0 to 5 with each edge flag
// (the scalar twin reads no flag: its plans run to the picture's edges), and
// the worked bands of the sited paths.
TEST(Rgb8Planar420, LinePlansWithEdgeFlags) {
    struct Path {
        const char* kind;
        u32 perLine, interpolate;
    };
    const Path paths[] = {{"previous", 1, 1}, {"own", 1, 0}, {"odd", 0, 1}, {"even", 0, 0}};
    const u16 width = 32;
    for (Twin twin : kTwins)
        for (const Path& path : paths)
            for (int n = 0; n <= 5; ++n)
                for (int edge = 0; edge < 2; ++edge) {
                    const bool lineRate = path.perLine == 1;
                    const std::size_t lumaStep =
                        twin == Twin::Opt ? 64 : 64;  // 2 x 32 (SSE2); rowBytes2 / 2 (scalar)
                    const std::size_t chromaStep = lineRate ? lumaStep / 2 : lumaStep;
                    auto f = MakeYcc(twin, Info420(width, 128, 256, 8, 8));
                    const bool top = twin == Twin::Base || edge != 0,
                               bottom = twin == Twin::Base || edge != 0;
                    const Plan plan = ExpectedPlan(path.kind, n, top, bottom);
                    const auto reads = ReadLines(plan);
                    std::vector<u8> ch(chromaStep * 8, kPoison);
                    const std::size_t lead = chromaStep;
                    auto value = [](int line) { return 40 + 30 * (line + 1); };
                    for (int line : reads)
                        for (std::size_t i = 0; i < chromaStep; ++i)
                            ch[lead + chromaStep * line + i] = u8(value(line) + i % 2);
                    std::vector<u8> y(lumaStep * 6, 150);
                    Guarded<u8> out(128 * 6, kUntouched);
                    PlanarCall_t call = Record(path.interpolate, path.perLine, 1, edge, edge);
                    ASSERT_EQ(
                        f->ConvertFromPlanar420(y.data(), ch.data() + lead, out.data(), 0, u32(n), &call), 0);
                    ASSERT_TRUE(out.GuardsIntact());
                    for (int line = 0; line < 6; ++line) {
                        const u8* o = out.data() + 128 * line;
                        const auto it = plan.find(line);
                        if (it == plan.end()) {
                            for (int b = 0; b < 128; ++b)
                                ASSERT_EQ(o[b], kUntouched)
                                    << Name(twin) << " " << path.kind << " n " << n << " line " << line;
                            continue;
                        }
                        const int a = it->second.first, b = it->second.second;
                        std::vector<u8> mean(32);
                        for (int i = 0; i < 32; ++i) {
                            const int va = value(a) + i % 2, vb = value(b) + i % 2;
                            mean[i] = u8(twin == Twin::Opt ? (va + vb + 1) / 2 : (va + vb) / 2);
                        }
                        const auto ref = Ref420(twin, y.data(), mean.data(), 32, 8);
                        for (int p = 0; p < 32; ++p) {
                            const Rgb got = PixelAt(o, p, 8);
                            ASSERT_TRUE(got.r == ref[p].r && got.g == ref[p].g && got.b == ref[p].b)
                                << Name(twin) << " " << path.kind << " n " << n << " edge " << edge
                                << " line " << line;
                        }
                    }
                }
}

// The odd-sited band of 6 lines whose chroma lines -1, 0, 1, 2 hold 100,
// 200, 40 and 60: lines 0 .. 5 take 150, 200, 120, 40, 50, 60, or with the
// top edge 200, 200, 120, 40, 50, 60.
TEST(Rgb8Planar420, OddSitedWorkedBand) {
    for (u32 top : {0u, 1u}) {
        auto f = MakeYcc(Twin::Opt, Info420(32, 128, 256, 8, 8));
        const u8 values[4] = {100, 200, 40, 60};
        std::vector<u8> ch(64 * 4);
        for (int l = 0; l < 4; ++l)
            std::memset(ch.data() + 64 * l, top != 0 && l == 0 ? kPoison : values[l], 64);
        std::vector<u8> y(64 * 6, 128);
        Guarded<u8> out(128 * 6, kUntouched);
        PlanarCall_t call = Record(1, 0, 1, top, 0);
        ASSERT_EQ(f->ConvertFromPlanar420(y.data(), ch.data() + 64, out.data(), 0, 6, &call), 0);
        const int want[2][6] = {{150, 200, 120, 40, 50, 60}, {200, 200, 120, 40, 50, 60}};
        for (int line = 0; line < 6; ++line) {
            std::vector<u8> c(32, u8(want[top][line]));
            const auto ref = Ref420(Twin::Opt, y.data(), c.data(), 32, 8);
            const Rgb got = PixelAt(out.data() + 128 * line, 5, 8);
            EXPECT_TRUE(got.r == ref[5].r && got.g == ref[5].g && got.b == ref[5].b)
                << "top " << top << " line " << line;
        }
    }
}
