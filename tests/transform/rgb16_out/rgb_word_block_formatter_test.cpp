// Decoded MCUs into the RGB pictures with 16-bit words: both twins of the
// YCbCr and the RGB-coded formatters of the 16-bit and the 10-in-16-bit
// families.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "transform/dct/dct_test_util.h"
#include "transform/rgb16_out/rgb_word_test_util.h"
#include "transform/transform_factory.h"

using dcttest::Guarded;
using dcttest::Random;
using namespace rgbw_test;
using rgb8_test::kTwins;

namespace {

constexpr u16 kUntouched = 0xBEEF;

std::string What(Family fam, Twin twin) { return std::string(Name(fam)) + " " + rgb8_test::Name(twin); }

// FormatBlocks into a guarded picture of `words` words at word offset `at`.
std::vector<u16> RunBlocks(CDCTOutputFormatter& f, std::vector<u16> samples, std::size_t words, u32 mcuCount = 1,
                     DCTOutputCall_t call = {}, std::size_t at = 0, LibraryResult_t expect = 0) {
    Guarded<u16> pic(words + at, kUntouched);
    EXPECT_EQ(f.FormatBlocks(samples.data(), pic.data() + at, 0, mcuCount, &call), expect);
    EXPECT_TRUE(pic.GuardsIntact());
    return std::vector<u16>(pic.data() + at, pic.data() + at + words);
}

}  // namespace

TEST(RgbWordBlockFormatter, FactoryRows) {
    struct Row {
        u32 type, tenBit, rgbDct, useBase;
        const char* name;
    } rows[] = {
        {16, 0, 0, 0, "COptDCTOutputFormatter_RGB_SHORT"},
        {16, 0, 0, 1, "CBaseDCTOutputFormatter_RGB_SHORT"},
        {16, 1, 0, 0, "COptDCTOutputFormatter_RGB_SHORT_10BitIn"},
        {16, 1, 0, 1, "CBaseDCTOutputFormatter_RGB_SHORT_10BitIn"},
        {16, 0, 1, 0, "COptDCTRGBOutputFormatter_RGB_SHORT"},
        {16, 1, 1, 1, "CBaseDCTRGBOutputFormatter_RGB_SHORT"},
        {4, 0, 0, 0, "COptDCTOutputFormatter_RGB_USHORT_10_6"},
        {4, 0, 0, 1, "CBaseDCTOutputFormatter_RGB_USHORT_10_6"},
        {4, 1, 0, 0, "COptDCTOutputFormatter_RGB_USHORT_10_6_10BitIn"},
        {4, 1, 0, 1, "CBaseDCTOutputFormatter_RGB_USHORT_10_6_10BitIn"},
        {4, 0, 1, 0, "COptDCTRGBOutputFormatter_RGB_USHORT_10_6"},
        {4, 0, 1, 1, "CBaseDCTRGBOutputFormatter_RGB_USHORT_10_6"},
    };
    for (const Row& r : rows) {
        CTransformFactory factory(r.rgbDct);
        factory.SetUseBase(r.useBase);
        EXPECT_STREQ(factory.SelectOutputFormatter(r.type, 1, r.tenBit, 2), r.name);
        std::unique_ptr<CDCTOutputFormatter> f(factory.CreateOutputFormatter(r.type, 1, r.tenBit, 2));
        EXPECT_NE(f, nullptr) << r.name;
        EXPECT_TRUE(CTransformFactory::IsClassAvailable(r.name)) << r.name;
    }
    // Ten-bit input at a reduced size has no RGB class.
    CTransformFactory factory;
    std::unique_ptr<CDCTOutputFormatter> f(factory.CreateOutputFormatter(16, 2, 1, 2));
    EXPECT_EQ(f, nullptr);
    // The class bases.
    COptDCTOutputFormatter_RGB_SHORT_10BitIn a;
    EXPECT_NE(dynamic_cast<COptDCTOutputFormatter_RGB_SHORT*>(&a), nullptr);
    CBaseDCTOutputFormatter_RGB_USHORT_10_6_10BitIn b;
    EXPECT_NE(dynamic_cast<CBaseDCTOutputFormatter_RGB_USHORT_10_6*>(&b), nullptr);
}

TEST(RgbWordBlockFormatter, EntryChecksStubsAndUnservedOrders) {
    for (Family fam : kFamilies)
        for (Twin twin : kTwins) {
            const std::string what = What(fam, twin);
            auto f = MakeYcc(fam, twin);
            std::vector<u16> s(512, 8192);
            u16 pic[64] = {};
            DCTOutputCall_t call;
            EXPECT_EQ(f->FormatBlocks(nullptr, nullptr, 0, 1, &call), -1) << what;
            EXPECT_EQ(f->ReservedOperation(), 0) << what;
            FormatterInfo_t info = WordInfo(16, 8, 1);
            ASSERT_EQ(f->Init(info), 0);
            EXPECT_EQ(f->FormatBlocks(nullptr, pic, 0, 1, &call), -2) << what;
            EXPECT_EQ(f->FormatBlocks(s.data(), nullptr, 0, 1, &call), -2) << what;
            EXPECT_EQ(f->componentsPerPixel, 0) << what << ": nothing changed before the checks pass";
            // An order other than 4 and 8: the SSE2 twin answers 3 and writes
            // nothing, the scalar twin writes A R G B (as the 8-bit RGB family).
            const std::vector<u16> out = RunBlocks(*f, s, 8 * 64, 1, {}, 0, twin == Twin::Opt ? 3 : 0);
            if (twin == Twin::Opt) {
                for (u16 w : out) ASSERT_EQ(w, kUntouched) << what;
                EXPECT_EQ(f->componentsPerPixel, 0) << what;
            } else {
                const Words px = WordsAt(out.data(), 0, 4);
                EXPECT_EQ(px.a, 65535) << what;
                EXPECT_EQ(px.r, 32768) << what;
            }
        }
    // The stubs.
    CBaseDCTOutputFormatter_RGB_SHORT base16;
    CBaseDCTOutputFormatter_RGB_USHORT_10_6 base10;
    u8 line[64] = {};
    for (CDCTOutputFormatter* f : {static_cast<CDCTOutputFormatter*>(&base16), static_cast<CDCTOutputFormatter*>(&base10)}) {
        ASSERT_EQ(f->Init(WordInfo(16, 8)), 0);
        EXPECT_EQ(f->ConvertFromPlanar(line, line, line, line, 0, 1, nullptr), 0);
        EXPECT_EQ(f->ConvertFromPlanar420(line, line, line, 0, 1, nullptr), 0);
    }
    for (Family fam : kFamilies)
        for (Twin twin : kTwins) {
            auto f = MakeRgbCoded(fam, twin);
            EXPECT_EQ(f->ReservedOperation(), 3);
            EXPECT_EQ(f->ConvertFromPlanar(line, line, line, line, 0, 1, nullptr), 3);
            EXPECT_EQ(f->ConvertFromPlanar420(line, line, line, 0, 1, nullptr), fam == Family::Rgb16 ? 0 : 3);
        }
    for (u8 b : line) ASSERT_EQ(b, 0);
}

// The worked values: grey levels and the 14.101 pixel in both twins of both
// families, both orders; alpha 65535 everywhere.
TEST(RgbWordBlockFormatter, WorkedValues) {
    struct Case {
        int y, cb, cr;
        Words opt16, base16, opt10;  // A R G B (base10 equals base16)
    } cases[] = {
        {128, 128, 128, {65535, 32896, 32896, 32896}, {65535, 32768, 32768, 32768}, {65535, 32768, 32768, 32768}},
        {235, 128, 128, {65535, 60395, 60395, 60395}, {65535, 60160, 60160, 60160}, {65535, 60160, 60160, 60160}},
        {255, 128, 128, {65535, 65535, 65535, 65535}, {65535, 65280, 65280, 65280}, {65535, 65280, 65280, 65280}},
        {16, 128, 128, {65535, 4112, 4112, 4112}, {65535, 4096, 4096, 4096}, {65535, 4096, 4096, 4096}},
        {200, 90, 140, {65535, 55627, 52532, 34481}, {65535, 55424, 52352, 34368}, {65535, 55360, 52288, 34304}},
    };
    for (const Case& c : cases)
        for (u32 order : {4u, 8u})
            for (Family fam : kFamilies)
                for (Twin twin : kTwins) {
                    auto f = MakeYcc(fam, twin);
                    ASSERT_EQ(f->Init(WordInfo(16, 8, order)), 0);
                    Mcus m;
                    m.Fill(c.y, c.cb, c.cr);
                    const std::vector<u16> out = RunBlocks(*f, m.s, 8 * 64);
                    const Words want = twin == Twin::Base ? c.base16 : fam == Family::Rgb16 ? c.opt16 : c.opt10;
                    for (int p = 0; p < 16; p += 5) {
                        const Words got = WordsAt(out.data() + 64 * (p % 8), p, order);
                        ASSERT_EQ(f->componentsPerPixel, 4);
                        const std::string what = What(fam, twin) + " Y " + std::to_string(c.y) + " order " +
                                                 std::to_string(order);
                        EXPECT_EQ(got.a, want.a) << what;
                        EXPECT_EQ(got.r, want.r) << what;
                        EXPECT_EQ(got.g, want.g) << what;
                        EXPECT_EQ(got.b, want.b) << what;
                    }
                }
}

// Strong chroma clamps: Y 255 with Cr 255 gives the largest R word, Y 0 with
// Cr 0 gives R 0.
TEST(RgbWordBlockFormatter, StrongChromaClamps) {
    for (Family fam : kFamilies)
        for (Twin twin : kTwins) {
            const int top = twin == Twin::Opt && fam == Family::Rgb16 ? 65535 : 65472;
            for (int y : {255, 0}) {
                auto f = MakeYcc(fam, twin);
                ASSERT_EQ(f->Init(WordInfo(16, 8)), 0);
                Mcus m;
                m.Fill(y, 128, y);
                const std::vector<u16> out = RunBlocks(*f, m.s, 8 * 64);
                EXPECT_EQ(WordsAt(out.data(), 0, 4).r, y == 255 ? top : 0) << What(fam, twin);
            }
        }
}

// Random MCUs: every twin equals the closed form of its conversion; the
// 8-bit, 16-bit and 10-in-16 SSE2 formatters map one 8.8 intermediate; the
// scalar twins of both families write the same words; each is within its
// output quantum of a double-precision studio-range conversion.
TEST(RgbWordBlockFormatter, RandomMcusAgainstTheClosedForms) {
    Random rnd(2101);
    for (int trial = 0; trial < 40; ++trial) {
        const bool rec601 = trial % 2 == 0;
        const u32 order = trial % 4 < 2 ? 4 : 8;
        Mcus m;
        for (u16& v : m.s) v = u16(64 * rnd.Int(1, 254));
        FormatterInfo_t info = WordInfo(16, 8, order);
        info.use601Matrix = rec601 ? 1 : 0;
        std::vector<u16> out[2][2];
        for (Family fam : kFamilies)
            for (Twin twin : kTwins) {
                auto f = MakeYcc(fam, twin);
                ASSERT_EQ(f->Init(info), 0);
                out[int(fam)][int(twin)] = RunBlocks(*f, m.s, 8 * 64);
            }
        auto f8 = rgb8_test::MakeYcc(Twin::Opt, info);
        Guarded<u8> pic8(8 * 64);
        std::vector<u16> s8 = m.s;
        DCTOutputCall_t call{};
        ASSERT_EQ(f8->FormatBlocks(s8.data(), pic8.data(), 0, 1, &call), 0);
        EXPECT_EQ(out[0][0], out[1][0]) << "the scalar twins write the same words";
        const Weights w = WeightsOf(rec601);
        for (int row = 0; row < 8; ++row) {
            std::vector<u16> y(16);
            for (int p = 0; p < 16; ++p) y[p] = m.Y(0, row, p);
            const std::vector<Q8> q = Q8Row(y.data(), &m.Cb(0, row, 0), &m.Cr(0, row, 0), w);
            const std::vector<rgb8_test::Rgb> t = TenBitRow(y.data(), &m.Cb(0, row, 0), &m.Cr(0, row, 0), w);
            for (int p = 0; p < 16; ++p) {
                const Words o16 = WordsAt(out[0][1].data() + 64 * row, p, order);
                const Words o10 = WordsAt(out[1][1].data() + 64 * row, p, order);
                const Words b16 = WordsAt(out[0][0].data() + 64 * row, p, order);
                const rgb8_test::Rgb o8 = rgb8_test::PixelAt(pic8.data() + 64 * row, p, order);
                const int got16[3] = {o16.r, o16.g, o16.b}, got10[3] = {o10.r, o10.g, o10.b};
                const int gotBase[3] = {b16.r, b16.g, b16.b}, got8[3] = {o8.r, o8.g, o8.b};
                const int ten[3] = {t[p].r, t[p].g, t[p].b};
                double ref[3];
                const int k = p / 2;
                rgb8_test::DoublePixel(y[p] / 64.0, m.Cb(0, row, k) / 64.0, m.Cr(0, row, k) / 64.0, rec601, ref);
                for (int i = 0; i < 3; ++i) {
                    ASSERT_EQ(got16[i], Word16Of(q[p].c[i])) << "row " << row << " pixel " << p;
                    ASSERT_EQ(got10[i], Word10in16Of(q[p].c[i])) << "row " << row << " pixel " << p;
                    ASSERT_EQ(got8[i], Byte8Of(q[p].c[i])) << "row " << row << " pixel " << p;
                    ASSERT_EQ(gotBase[i], ten[i] << 6) << "row " << row << " pixel " << p;
                    // Pixels that take their chroma sample alone, inside the
                    // range (the clamps are checked apart).
                    if (p % 2 == 0 && ref[i] > 0 && ref[i] < 255) {
                        EXPECT_NEAR(got16[i] / 257.0, ref[i], 0.51);
                        EXPECT_NEAR(got10[i] / 256.0, ref[i], 0.3);
                        EXPECT_NEAR(gotBase[i] / 256.0, ref[i], 0.26);
                    }
                }
                ASSERT_EQ(o16.a, 65535);
                ASSERT_EQ(o10.a, 65535);
                ASSERT_EQ(b16.a, 65535);
            }
        }
    }
}

// The SSE2 twins at offsets the host chooses: a destination two bytes off a
// 16-byte boundary and a row stride that is no multiple of 16 give the same
// pixels as an aligned picture, and nothing outside the picture changes.
TEST(RgbWordBlockFormatter, UnalignedDestinationAndStride) {
    Random rnd(7);
    Mcus m(2);
    for (u16& v : m.s) v = u16(64 * rnd.Int(0, 255));
    for (Family fam : kFamilies)
        for (Twin twin : kTwins) {
            std::vector<u16> ref;
            for (u32 extraWords : {0u, 1u, 3u}) {
                auto f = MakeYcc(fam, twin);
                FormatterInfo_t info = WordInfo(32, 8);
                ASSERT_EQ(f->Init(info), 0);
                const u32 pitch = 128 + extraWords;  // words per host line
                f->SetLineStrides(2 * pitch);
                const std::vector<u16> out = RunBlocks(*f, m.s, 8 * pitch, 2, {}, extraWords);
                std::vector<u16> px;
                for (int l = 0; l < 8; ++l)
                    px.insert(px.end(), out.begin() + l * pitch, out.begin() + l * pitch + 128);
                for (int l = 0; l < 8; ++l)
                    for (u32 e = 128; e < pitch; ++e) ASSERT_EQ(out[l * pitch + e], kUntouched);
                if (ref.empty())
                    ref = px;
                else
                    EXPECT_EQ(px, ref) << What(fam, twin) << " with " << extraWords << " extra words";
            }
        }
}

// Placement: the last MCU row of a 16-line MCU with topSkip 3 writes coded
// lines 0 to 12 (8 to 12 from the lower block row); with the default parity
// (fieldParity 2, lineDivisor 2, lineSpacing 1) coded line 5 goes to host
// row 2 of the second field.
TEST(RgbWordBlockFormatter, LastRowAndFieldPlacement) {
    for (Family fam : kFamilies)
        for (Twin twin : kTwins) {
            const std::string what = What(fam, twin);
            {
                auto f = MakeYcc(fam, twin);
                FormatterInfo_t info = WordInfo(16, 16);
                info.mcuLayout = 3;  // 16-line MCU: Y 0, 8, 16, 24; Cb 48, 56; Cr 32, 40
                info.padRows = 3;
                ASSERT_EQ(f->Init(info), 0);
                std::vector<u16> s(512, 8192);
                for (int b = 0; b < 4; ++b)
                    for (int i = 0; i < 64; ++i) s[64 * b + i] = u16(64 * (20 + 10 * (b / 2) + i / 8));
                DCTOutputCall_t call{};
                call.lastMcuRow = 1;
                const std::vector<u16> out = RunBlocks(*f, s, 16 * 64, 1, call);
                for (int line = 0; line < 16; ++line) {
                    const Words px = WordsAt(out.data() + 64 * line, 0, 4);
                    if (line <= 12) {
                        const int level = 20 + 10 * (line / 8) + line % 8;
                        EXPECT_NEAR(px.r, level * 257, 300) << what << " line " << line;
                    } else {
                        EXPECT_EQ(px.r, kUntouched) << what << " line " << line;
                    }
                }
            }
            {
                auto f = MakeYcc(fam, twin);
                FormatterInfo_t info = WordInfo(16, 32);
                info.fieldOrder = 0;  // no field code: the default parity
                info.singleField = 0;
                ASSERT_EQ(f->Init(info), 0);
                Mcus m;
                m.Fill(128, 128, 128);
                for (int p = 0; p < 16; ++p) m.Y(0, 5, p) = 64 * 200;
                const std::vector<u16> out = RunBlocks(*f, m.s, 32 * 64);
                const std::size_t S = 16 * 64;
                EXPECT_EQ(f->secondFieldOffset, S) << what;
                const Words px = WordsAt(out.data() + 2 * 64 + S, 3, 4);
                EXPECT_NEAR(px.g, 200 * 257, 300) << what;
            }
        }
}

// Half and quarter size: the SSE2 twins write the reduced rows where the
// scalar twins do, with their own arithmetic.
TEST(RgbWordBlockFormatter, ReducedSizesKeepTheScalarPlacement) {
    for (u32 resolution : {2u, 4u})
        for (Family fam : kFamilies) {
            std::vector<u16> out[2];
            for (Twin twin : kTwins) {
                auto f = MakeYcc(fam, twin);
                FormatterInfo_t info = WordInfo(64, 16);
                info.resolution = resolution;
                ASSERT_EQ(f->Init(info), 0);
                Mcus m;
                m.Fill(128, 128, 128);
                out[int(twin)] = RunBlocks(*f, m.s, 16 * 64 * 4);
            }
            int written = 0;
            for (std::size_t i = 0; i < out[0].size(); ++i) {
                ASSERT_EQ(out[0][i] == kUntouched, out[1][i] == kUntouched) << Name(fam) << " word " << i;
                written += out[0][i] != kUntouched;
            }
            EXPECT_EQ(written, resolution == 2 ? 4 * 8 * 4 : 4 * 4 * 2) << Name(fam);
        }
}

// RGB-coded MCUs: the sample words, pixel layouts and refusals.
TEST(RgbWordBlockFormatter, RgbCodedMcus) {
    struct Sample {
        u16 s;
        int w16, w10;
    } samples[] = {{0, 0, 0}, {64, 257, 256}, {8192, 32896, 32768}, {16311, 65498, 65216}, {16312, 65502, 65280},
                   {16320, 65535, 65280}, {16383, 65535, 65472}, {65535, 65535, 65472}};
    for (Family fam : kFamilies)
        for (Twin twin : kTwins)
            for (u32 order : {4u, 8u, 64u, 128u}) {
                const std::string what = What(fam, twin) + " order " + std::to_string(order);
                const u32 spp = order <= 8 ? 4 : 3;
                auto f = MakeRgbCoded(fam, twin);
                FormatterInfo_t info = WordInfo(16, 16, order);
                info.mcuLayout = 7;
                info.chromaSubSampling = spp == 4 ? 4 : 2;
                ASSERT_EQ(f->Init(info), 0);
                // R, G and B: the samples of the table by pixel, per component a
                // different offset into the table.
                std::vector<u16> s(768);
                const int n = int(sizeof samples / sizeof samples[0]);
                // Layout 7: R upper-left, upper-right at blocks 0, 1; G 2, 3; B 4,
                // 5; then the lower row in the same way.
                for (int b = 0; b < 12; ++b)
                    for (int i = 0; i < 64; ++i) s[64 * b + i] = samples[(i + (b % 6) / 2) % n].s;
                const std::vector<u16> out = RunBlocks(*f, s, 16 * 16 * spp);
                const int pos[4][4] = {{1, 2, 3, 0}, {2, 1, 0, 3}, {0, 1, 2, -1}, {2, 1, 0, -1}};
                const int* p = pos[order == 4 ? 0 : order == 8 ? 1 : order == 64 ? 2 : 3];
                for (int line = 0; line < 16; line += 7)
                    for (int x = 0; x < 16; ++x) {
                        const u16* px = out.data() + line * 16 * spp + spp * x;
                        const int i = 8 * (line % 8) + x % 8;
                        for (int c = 0; c < 3; ++c) {
                            const Sample& e = samples[(i + c) % n];
                            ASSERT_EQ(px[p[c]], fam == Family::Rgb16 ? e.w16 : e.w10) << what << " line " << line << " x " << x;
                        }
                        if (spp == 4) {
                            ASSERT_EQ(px[p[3]], 65535) << what;
                        }
                    }
            }
    // Every sample word 0..65535 in each component of both twins, against the
    // sample maps: 4 min(s, 16320) plus that >> 8 (16-bit), ((s + 8) >> 4)
    // held at 1023, times 64 (10-in-16); the component orders in turn.
    for (Family fam : kFamilies)
        for (Twin twin : kTwins)
            for (u32 chunk = 0; chunk < 256; ++chunk) {
                const u32 order = chunk % 4 == 0 ? 4 : chunk % 4 == 1 ? 8 : chunk % 4 == 2 ? 64 : 128;
                const u32 spp = order <= 8 ? 4 : 3;
                auto f = MakeRgbCoded(fam, twin);
                FormatterInfo_t info = WordInfo(16, 16, order);
                info.mcuLayout = 7;
                info.chromaSubSampling = spp == 4 ? 4 : 2;
                ASSERT_EQ(f->Init(info), 0);
                auto value = [&](int line, int x, int c) { return u16(256 * chunk + 16 * line + x + 85 * c); };
                std::vector<u16> s(768);
                for (int line = 0; line < 16; ++line)
                    for (int x = 0; x < 16; ++x)
                        for (int c = 0; c < 3; ++c)
                            s[64 * (6 * (line / 8) + 2 * c + x / 8) + 8 * (line % 8) + x % 8] = value(line, x, c);
                const std::vector<u16> out = RunBlocks(*f, s, 16 * 16 * spp);
                const int pos[4][3] = {{1, 2, 3}, {2, 1, 0}, {0, 1, 2}, {2, 1, 0}};
                const int* p = pos[order == 4 ? 0 : order == 8 ? 1 : order == 64 ? 2 : 3];
                for (int line = 0; line < 16; ++line)
                    for (int x = 0; x < 16; ++x)
                        for (int c = 0; c < 3; ++c) {
                            const int v = value(line, x, c);
                            const int w = 4 * std::min(v, 16320);
                            const int want = fam == Family::Rgb16 ? w + (w >> 8) : std::min((v + 8) >> 4, 1023) << 6;
                            ASSERT_EQ(out[std::size_t(line * 16 + x) * spp + p[c]], want)
                                << What(fam, twin) << " order " << order << " sample " << v;
                        }
            }
    // Refusals: an MCU layout other than 7 (its twelve block starts are unset),
    // a scalar sampling code that does not match the order, the SSE2 twin at
    // half size: 3 and nothing written. The SSE2 twin with an unserved order
    // writes nothing and answers 0.
    for (Family fam : kFamilies)
        for (Twin twin : kTwins) {
            const std::string what = What(fam, twin);
            std::vector<u16> s(768, 8192);
            auto check = [&](FormatterInfo_t info, LibraryResult_t want) {
                auto f = MakeRgbCoded(fam, twin);
                ASSERT_EQ(f->Init(info), 0);
                const std::vector<u16> out = RunBlocks(*f, s, 16 * 16 * 4, 1, {}, 0, want);
                for (u16 w : out) ASSERT_EQ(w, kUntouched) << what;
            };
            FormatterInfo_t info = WordInfo(16, 16, 4);
            info.mcuLayout = 7;
            info.chromaSubSampling = 4;
            FormatterInfo_t layout = info;
            layout.mcuLayout = 8;
            check(layout, 3);
            if (twin == Twin::Base) {
                FormatterInfo_t mismatch = info;
                mismatch.chromaSubSampling = 2;
                check(mismatch, 3);
                mismatch.componentOrder = 64;
                mismatch.chromaSubSampling = 4;
                check(mismatch, 3);
                FormatterInfo_t order = info;
                order.componentOrder = 2;
                check(order, 3);
            } else {
                FormatterInfo_t half = info;
                half.resolution = 2;
                check(half, 3);
                FormatterInfo_t order = info;
                order.componentOrder = 2;
                check(order, 0);
            }
        }
}
