// Decoded MCUs into 8-bit RGB pictures: both twins of the YCbCr formatter
// and of the RGB-coded formatter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <memory>
#include <set>
#include <vector>

#include "transform/dct/dct_test_util.h"
#include "transform/rgb8_out/rgb8_test_util.h"
#include "transform/transform_factory.h"

using dcttest::Guarded;
using dcttest::Random;
using namespace rgb8_test;

namespace {

constexpr u8 kUntouched = 0xEE;

// The samples of `count` MCUs of layout 8: Y0, Y1, Cb, Cr blocks, values
// given as 8-bit levels.
struct Mcus {
    std::vector<u16> s;
    explicit Mcus(u32 count = 1) : s(512 * count, 0) {}
    void Y(u32 m, int row, int px, int v) { s[512 * m + (px < 8 ? 0 : 64) + 8 * row + px % 8] = u16(v * 64); }
    void Cb(u32 m, int row, int k, int v) { s[512 * m + 128 + 8 * row + k] = u16(v * 64); }
    void Cr(u32 m, int row, int k, int v) { s[512 * m + 192 + 8 * row + k] = u16(v * 64); }
    void Fill(int y, int cb, int cr) {
        for (u32 m = 0; m < s.size() / 512; ++m)
            for (int r = 0; r < 8; ++r) {
                for (int p = 0; p < 16; ++p) Y(m, r, p, y);
                for (int k = 0; k < 8; ++k) {
                    Cb(m, r, k, cb);
                    Cr(m, r, k, cr);
                }
            }
    }
};

// Runs FormatBlocks into a guarded picture of `bytes` bytes, writing at
// offset `at`; returns the picture.
std::vector<u8> RunBlocks(CDCTOutputFormatter& f, std::vector<u16> samples, std::size_t bytes,
                          u32 mcuCount = 1, DCTOutputCall_t call = {}, std::size_t at = 0,
                          LibraryResult_t expect = 0) {
    Guarded<u8> pic(bytes, kUntouched);
    EXPECT_EQ(f.FormatBlocks(samples.data(), pic.data() + at, 0, mcuCount, &call), expect);
    EXPECT_TRUE(pic.GuardsIntact());
    return std::vector<u8>(pic.data(), pic.data() + bytes);
}

// The reference of one MCU row: 2n pixels from luma y[2n] and chroma
// cb[n], cr[n] (samples, the 8-bit value times 64), the last pair alone.
std::vector<Rgb> RefRow(Twin twin, const u16* y, const u16* cb, const u16* cr, int n, bool rec601) {
    const Weights w = WeightsOf(rec601);
    std::vector<Rgb> px;
    for (int k = 0; k < n; ++k) {
        const int kn = k + 1 < n ? k + 1 : k;
        if (twin == Twin::Opt) {
            auto terms = [&](int j) {
                return TermsOf(i16(u16(4 * cb[j] - 32768)), i16(u16(4 * cr[j] - 32768)), w);
            };
            px.push_back(FromTerms(u16(4 * y[2 * k]), terms(k)));
            px.push_back(FromTerms(u16(4 * y[2 * k + 1]), MeanTerms(terms(k), terms(kn))));
        } else {
            const int cb0 = cb[k] >> 4, cr0 = cr[k] >> 4;
            px.push_back(TenBitPixel(y[2 * k] >> 4, cb0, cr0, w));
            px.push_back(TenBitPixel(y[2 * k + 1] >> 4, (cb0 + (cb[kn] >> 4) + 1) >> 1,
                                     (cr0 + (cr[kn] >> 4) + 1) >> 1, w));
        }
    }
    return px;
}

void ExpectPixels(const u8* line, const std::vector<Rgb>& ref, u32 order, const char* what) {
    for (std::size_t p = 0; p < ref.size(); ++p) {
        const Rgb got = PixelAt(line, int(p), order);
        ASSERT_EQ(got.r, ref[p].r) << what << " pixel " << p;
        ASSERT_EQ(got.g, ref[p].g) << what << " pixel " << p;
        ASSERT_EQ(got.b, ref[p].b) << what << " pixel " << p;
        ASSERT_EQ(AlphaAt(line, int(p), order), 255) << what << " pixel " << p;
    }
}

}  // namespace

TEST(Rgb8BlockFormatter, EntryChecksAndFactory) {
    for (Twin twin : kTwins) {
        auto f = MakeYcc(twin);
        std::vector<u16> s(512, 0);
        u8 pic[64] = {};
        DCTOutputCall_t call;
        EXPECT_EQ(f->FormatBlocks(nullptr, nullptr, 0, 1, &call), -1) << Name(twin);
        EXPECT_EQ(f->ReservedOperation(), 0);
        ASSERT_EQ(f->Init(RgbInfo(16, 8)), 0);
        EXPECT_EQ(f->FormatBlocks(nullptr, pic, 0, 1, &call), -2);
        EXPECT_EQ(f->FormatBlocks(s.data(), nullptr, 0, 1, &call), -2);
        for (u8 b : pic) ASSERT_EQ(b, 0);
        EXPECT_EQ(f->componentsPerPixel, 0) << "nothing changed before the checks pass";
        // No call record reads as a zeroed one.
        std::vector<u8> big(8 * 64);
        EXPECT_EQ(f->FormatBlocks(s.data(), big.data(), 0, 1, nullptr), 0);
    }
    CTransformFactory factory;
    factory.SetUseBase(0);
    std::unique_ptr<CDCTOutputFormatter> f(factory.CreateOutputFormatter(1, 1, 0, 2));
    EXPECT_NE(dynamic_cast<COptDCTOutputFormatter_RGB_UCHAR*>(f.get()), nullptr);
    f.reset(factory.CreateOutputFormatter(1, 1, 1, 2));
    EXPECT_NE(dynamic_cast<COptDCTOutputFormatter_RGB_UCHAR_10BitIn*>(f.get()), nullptr);
    factory.SetUseBase(1);
    f.reset(factory.CreateOutputFormatter(1, 1, 0, 2));
    EXPECT_NE(dynamic_cast<CBaseDCTOutputFormatter_RGB_UCHAR*>(f.get()), nullptr);
    EXPECT_EQ(dynamic_cast<CBaseDCTOutputFormatter_RGB_UCHAR_10BitIn*>(f.get()), nullptr);
    f.reset(factory.CreateOutputFormatter(1, 1, 1, 2));
    EXPECT_NE(dynamic_cast<CBaseDCTOutputFormatter_RGB_UCHAR_10BitIn*>(f.get()), nullptr);
    CTransformFactory rgbDct(1);
    rgbDct.SetUseBase(0);
    f.reset(rgbDct.CreateOutputFormatter(1, 1, 0, 2));
    EXPECT_NE(dynamic_cast<COptDCTRGBOutputFormatter_RGB_UCHAR*>(f.get()), nullptr);
    rgbDct.SetUseBase(1);
    f.reset(rgbDct.CreateOutputFormatter(1, 1, 0, 2));
    EXPECT_NE(dynamic_cast<CBaseDCTRGBOutputFormatter_RGB_UCHAR*>(f.get()), nullptr);
}

// Uniform MCUs: the worked values of the weight sets, both orders, alpha 255
// in both twins.
TEST(Rgb8BlockFormatter, WorkedValuesBothTwins) {
    struct Case {
        int y, cb, cr;
        bool rec601;
        Rgb opt, base;
    };
    const Case cases[] = {
        {255, 128, 255, true, {255, 166, 255}, {255, 166, 255}},
        {255, 128, 255, false, {255, 197, 255}, {255, 197, 255}},
        {0, 255, 0, true, {0, 47, 220}, {1, 47, 220}},
        {0, 255, 0, false, {0, 35, 230}, {1, 35, 231}},  // ten-bit rounding: 922 / 4
        {128, 128, 128, true, {128, 128, 128}, {128, 128, 128}},
        {16, 128, 128, false, {16, 16, 16}, {16, 16, 16}},
        {235, 128, 128, true, {235, 235, 235}, {235, 235, 235}},
        {100, 128, 128, true, {100, 100, 100}, {100, 100, 100}},
        {0, 128, 128, true, {0, 0, 0}, {1, 1, 1}},  // the scalar twin writes black as 1
    };
    for (const Case& c : cases)
        for (Twin twin : kTwins)
            for (u32 order : {4u, 8u}) {
                auto info = RgbInfo(16, 8, order);
                info.use601Matrix = c.rec601 ? 1 : 0;
                auto f = MakeYcc(twin, info);
                Mcus m;
                m.Fill(c.y, c.cb, c.cr);
                const auto pic = RunBlocks(*f, m.s, 8 * 64);
                const Rgb want = twin == Twin::Opt ? c.opt : c.base;
                for (int line = 0; line < 8; ++line)
                    for (int p = 0; p < 16; ++p) {
                        const Rgb got = PixelAt(pic.data() + 64 * line, p, order);
                        ASSERT_EQ(got.r, want.r) << Name(twin) << " Y " << c.y << " order " << order;
                        ASSERT_EQ(got.g, want.g) << Name(twin) << " Y " << c.y;
                        ASSERT_EQ(got.b, want.b) << Name(twin) << " Y " << c.y;
                        ASSERT_EQ(AlphaAt(pic.data() + 64 * line, p, order), 255) << Name(twin);
                    }
            }
}

// A row whose chroma changes only at sample 7: pixels 14 and 15 take sample
// 7 alone, pixel 13 the mean of samples 6 and 7 (of the terms in the SSE2
// twin, of the ten-bit samples rounded up in the scalar one).
TEST(Rgb8BlockFormatter, ChromaChangeAtTheLastSample) {
    for (Twin twin : kTwins) {
        auto f = MakeYcc(twin, RgbInfo(16, 8, 4));
        Mcus m;
        m.Fill(120, 128, 128);
        for (int r = 0; r < 8; ++r) {
            m.Cr(0, r, 7, 201);
            m.Cb(0, r, 7, 51);
        }
        const auto pic = RunBlocks(*f, m.s, 8 * 64);
        const auto ref = RefRow(twin, m.s.data(), m.s.data() + 128, m.s.data() + 192, 8, true);
        ExpectPixels(pic.data(), ref, 4, Name(twin));
        const Rgb p12 = PixelAt(pic.data(), 12, 4);
        const Rgb p13 = PixelAt(pic.data(), 13, 4);
        const Rgb p14 = PixelAt(pic.data(), 14, 4);
        const Rgb p15 = PixelAt(pic.data(), 15, 4);
        EXPECT_EQ(p12.r, 120);
        EXPECT_EQ(p14.r, p15.r);
        EXPECT_EQ(p14.b, p15.b);
        EXPECT_GT(p13.r, p12.r);
        EXPECT_LT(p13.r, p14.r);
    }
}

// Random MCUs into host pictures whose pitch is no multiple of 16 and whose
// first pixel is not aligned: every pixel bit-exact against the integer
// reference of its twin and within 1 of the double formula; nothing outside
// the MCU's pixels is written.
TEST(Rgb8BlockFormatter, RandomMcusUnalignedPitchBothTwins) {
    Random rnd(2026);
    for (Twin twin : kTwins)
        for (bool rec601 : {true, false})
            for (u32 order : {4u, 8u})
                for (std::size_t at : {std::size_t(0), std::size_t(1), std::size_t(6)}) {
                    auto info = RgbInfo(32, 8, order);
                    info.use601Matrix = rec601 ? 1 : 0;
                    info.rowBytes2 = 136;  // two MCUs and 8 bytes between lines
                    auto f = MakeYcc(twin, info);
                    Mcus m(2);
                    for (u16& v : m.s) v = u16(rnd.Int(0, 255) * 64);
                    const auto pic = RunBlocks(*f, m.s, 8 * 136 + 8, 2, {}, at);
                    for (u32 mcu = 0; mcu < 2; ++mcu)
                        for (int r = 0; r < 8; ++r) {
                            const u16* s = m.s.data() + 512 * mcu;
                            u16 y[16];
                            for (int p = 0; p < 16; ++p) y[p] = s[(p < 8 ? 0 : 64) + 8 * r + p % 8];
                            const auto ref = RefRow(twin, y, s + 128 + 8 * r, s + 192 + 8 * r, 8, rec601);
                            const u8* line = pic.data() + at + 136 * r + 64 * mcu;
                            ExpectPixels(line, ref, order, Name(twin));
                            for (int p = 0; p < 16; ++p) {
                                double d[3];
                                const int k = p / 2;
                                double cb = s[128 + 8 * r + k] / 64.0, cr = s[192 + 8 * r + k] / 64.0;
                                if (p % 2 == 1 && k < 7) {
                                    cb = (cb + s[128 + 8 * r + k + 1] / 64.0) / 2;
                                    cr = (cr + s[192 + 8 * r + k + 1] / 64.0) / 2;
                                }
                                DoublePixel(y[p] / 64.0, cb, cr, rec601, d);
                                const Rgb got = PixelAt(line, p, order);
                                ASSERT_NEAR(got.r, d[0], 1.0);
                                ASSERT_NEAR(got.g, d[1], 1.0);
                                ASSERT_NEAR(got.b, d[2], 1.0);
                            }
                        }
                    for (int r = 0; r < 8; ++r)
                        for (int b = 128; b < 136; ++b) ASSERT_EQ(pic[at + 136 * r + b], kUntouched);
                }
}

// Where each row of an MCU lands, by field code and singleField (lines 16,
// linePitch 128): the whole placement table, in both twins.
TEST(Rgb8BlockFormatter, PlacementTableBothTwins) {
    struct Case {
        u32 code, single, fieldOffset;
        int line[8];  // destination line of rows 0..7, -1 not written
    };
    // Second field lines start at line 8 (S = 8 x 128), or 10 with a field
    // offset of 256 bytes.
    const Case cases[] = {
        {1, 1, 0, {0, 1, 2, 3, 4, 5, 6, 7}},         {2, 1, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
        {64, 1, 0, {0, 1, 2, 3, 4, 5, 6, 7}},        {1, 0, 0, {0, 2, 4, 6, 8, 10, 12, 14}},
        {64, 0, 0, {0, 2, 4, 6, 8, 10, 12, 14}},     {4, 1, 0, {0, 8, 1, 9, 2, 10, 3, 11}},
        {128, 1, 256, {0, 10, 1, 11, 2, 12, 3, 13}}, {4, 1, 256, {0, 10, 1, 11, 2, 12, 3, 13}},
        {8, 1, 0, {8, 0, 9, 1, 10, 2, 11, 3}},       {256, 1, 256, {10, 0, 11, 1, 12, 2, 13, 3}},
        {16, 1, 0, {0, -1, 1, -1, 2, -1, 3, -1}},    {512, 1, 0, {0, -1, 1, -1, 2, -1, 3, -1}},
        {32, 1, 0, {-1, 0, -1, 1, -1, 2, -1, 3}},    {1024, 1, 0, {-1, 0, -1, 1, -1, 2, -1, 3}},
        {4, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7}},         {8, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
        {16, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7}},        {32, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
        {3, 1, 0, {0, 8, 1, 9, 2, 10, 3, 11}},       {3, 0, 256, {0, 8, 1, 9, 2, 10, 3, 11}},
    };
    for (const Case& c : cases)
        for (Twin twin : kTwins) {
            auto info = RgbInfo(32, 16, 8);
            info.fieldOrder = c.code;
            info.singleField = c.single;
            info.rowBytes2 = 128;
            info.fieldOffset = c.fieldOffset;
            auto f = MakeYcc(twin, info);
            Mcus m;
            m.Fill(0, 128, 128);
            for (int r = 0; r < 8; ++r)
                for (int p = 0; p < 16; ++p) m.Y(0, r, p, 10 + 20 * r);
            const auto pic = RunBlocks(*f, m.s, 16 * 128);
            std::vector<int> rowOfLine(16, -1);
            for (int r = 0; r < 8; ++r)
                if (c.line[r] >= 0) rowOfLine[c.line[r]] = r;
            for (int line = 0; line < 16; ++line)
                for (int b = 0; b < 128; ++b) {
                    const u8 got = pic[128 * line + b];
                    const int r = rowOfLine[line];
                    if (r < 0 || b >= 64) {
                        ASSERT_EQ(got, kUntouched) << Name(twin) << " code " << c.code << " line " << line;
                    } else {
                        ASSERT_EQ(got, b % 4 == 3 ? 255 : 10 + 20 * r)
                            << Name(twin) << " code " << c.code << " single " << c.single << " line " << line;
                    }
                }
        }
}

// A cut strip of a 16-line MCU (layout 3): 16 - padRows rows; two MCUs of one
// call lie 512 samples and 64 bytes apart.
TEST(Rgb8BlockFormatter, CutStripsAndMcuCount) {
    for (Twin twin : kTwins) {
        for (u16 pad : {u16(4), u16(12), u16(16), u16(200), u16(0)}) {
            auto info = RgbInfo(16, 32, 8);
            info.mcuLayout = 3;
            info.padRows = pad;
            info.rowBytes2 = 64;
            auto f = MakeYcc(twin, info);
            std::vector<u16> s(512, u16(128 * 64));
            // Layout 3: luma upper 0, 8 (blocks 0, 1), lower 16, 24 (blocks 2, 3).
            for (int blk = 0; blk < 4; ++blk)
                for (int r = 0; r < 8; ++r)
                    for (int c = 0; c < 8; ++c)
                        s[64 * blk + 8 * r + c] = u16((10 + 10 * (r + 8 * (blk / 2))) * 64);
            DCTOutputCall_t call{};
            call.lastMcuRow = pad == 0 ? 0 : 1;
            const auto pic = RunBlocks(*f, s, 16 * 64, 1, call);
            const int rows = pad == 0 ? 16 : (pad >= 16 ? 0 : 16 - pad);
            for (int line = 0; line < 16; ++line)
                for (int p = 0; p < 16; ++p) {
                    const u8 got = pic[64 * line + 4 * p];
                    const int want = line < rows ? 10 + 10 * line : kUntouched;
                    ASSERT_EQ(got, want) << Name(twin) << " pad " << pad << " line " << line;
                }
        }
        // Two MCUs side by side.
        auto f = MakeYcc(twin, RgbInfo(32, 8, 8));
        Mcus m(2);
        m.Fill(50, 128, 128);
        for (int r = 0; r < 8; ++r)
            for (int p = 0; p < 16; ++p) m.Y(1, r, p, 90);
        const auto pic = RunBlocks(*f, m.s, 8 * 128, 2);
        for (int line = 0; line < 8; ++line)
            for (int p = 0; p < 32; ++p) ASSERT_EQ(pic[128 * line + 4 * p], p < 16 ? 50 : 90) << Name(twin);
        // No MCU: nothing written.
        const auto none = RunBlocks(*f, m.s, 8 * 128, 0);
        for (u8 b : none) ASSERT_EQ(b, kUntouched);
    }
}

namespace {

// The chroma pre-steps as the blocks read them: m is the floored mean of two
// 8-bit values, stored as value times 64.
u16 M(u16 a, u16 b) { return u16(((a / 64 + b / 64) / 2) * 64); }
void W(const u16* x, u16 e, u16* out) {
    for (int i = 0; i < 4; ++i) {
        out[2 * i] = x[i];
        if (i < 3) out[2 * i + 1] = M(x[i], x[i + 1]);
    }
    out[7] = e;
}

}  // namespace

// Chroma pre-steps at full size (layout 8: blocks 3 .. 6 from the Cr block):
// code 32 widens each chroma half row, code 8 interpolates within each field;
// the SSE2 twin reads the chroma lines from the blocks' half rows, the scalar
// twin from their rows.
TEST(Rgb8BlockFormatter, ChromaPreStepsAtFullSize) {
    Random rnd(31);
    for (Twin twin : kTwins)
        for (u32 code : {32u, 8u})
            for (u32 widen : {0u, 1u}) {
                auto info = RgbInfo(16, 8, 8);
                info.chromaSubSampling = code;
                auto f = MakeYcc(twin, info);
                Guarded<u16> s(512, 0);
                for (std::size_t i = 0; i < 512; ++i) s[i] = u16(rnd.Int(0, 255) * 64);
                std::vector<u16> before(s.data(), s.data() + 512);
                u8 pic[8 * 64];
                DCTOutputCall_t call{};
                call.widenChroma = widen;
                ASSERT_EQ(f->FormatBlocks(s.data(), pic, 0, 1, &call), 0);
                ASSERT_TRUE(s.GuardsIntact());
                for (int in = 0; in < 2; ++in) {
                    const u16* I = before.data() + 192 + 128 * in;
                    u16 want[128];
                    if (code == 32) {
                        for (int k = 0; k < 8; ++k) {
                            const u16 *x, *y;
                            if (twin == Twin::Opt) {
                                x = k < 4 ? I + 8 * k : I + 8 * (7 - k) + 4;
                                y = k < 4 ? I + 8 * (4 + k) : I + 8 * (11 - k) + 4;
                            } else {
                                x = I + 8 * k;
                                y = I + 8 * k + 4;
                            }
                            W(x, widen == 0 ? M(x[3], y[0]) : x[3], want + 8 * k);
                            W(y, y[3], want + 64 + 8 * k);
                        }
                    } else {
                        u16 c[8][8];
                        for (int i = 0; i < 8; ++i)
                            for (int x = 0; x < 8; ++x) {
                                if (twin == Twin::Base)
                                    c[i][x] = I[8 * i + x];
                                else if (x < 4)
                                    c[i][x] = i < 4 ? I[8 * i + x] : I[8 * (7 - i) + 4 + x];
                                else
                                    c[i][x] = i < 4 ? I[8 * (4 + i) + x - 4] : I[8 * (11 - i) + x];
                            }
                        const int first[16][2] = {{0, 0}, {1, 1}, {0, 2}, {1, 3}, {2, 2}, {3, 3},
                                                  {2, 4}, {3, 5}, {4, 4}, {5, 5}, {4, 6}, {5, 7},
                                                  {6, 6}, {7, 7}, {6, 6}, {7, 7}};
                        const int second[16][2] = {{0, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 2}, {1, 3},
                                                   {2, 2}, {3, 3}, {2, 4}, {3, 5}, {4, 4}, {5, 5},
                                                   {4, 6}, {5, 7}, {6, 6}, {7, 7}};
                        for (int o = 0; o < 16; ++o)
                            for (int x = 0; x < 8; ++x) {
                                const int* ab = in == 0 ? first[o] : second[o];
                                want[8 * o + x] = ab[0] == ab[1] ? c[ab[0]][x] : M(c[ab[0]][x], c[ab[1]][x]);
                            }
                    }
                    for (int i = 0; i < 128; ++i)
                        ASSERT_EQ(s[192 + 128 * in + i], want[i])
                            << Name(twin) << " code " << code << " widen " << widen << " input " << in
                            << " sample " << i;
                }
                for (int i = 0; i < 192; ++i) ASSERT_EQ(s[i], before[i]) << "luma and Cb untouched";
            }
}

// The pre-steps stay inside the MCU and clear of luma: with layouts whose
// chroma blocks would reach past the MCU's 512 samples they do not run, and
// at reduced size with layout 8 (whose lower-half entries are 0) Y0 keeps
// its samples.
TEST(Rgb8BlockFormatter, ChromaPreStepsStayInsideTheMcu) {
    Random rnd(5);
    for (Twin twin : kTwins)
        for (u32 code : {32u, 8u}) {
            for (u32 layout : {4u, 5u, 6u, 7u}) {
                auto info = RgbInfo(16, 16, 8);
                info.chromaSubSampling = code;
                info.mcuLayout = layout;
                auto f = MakeYcc(twin, info);
                Guarded<u16> s(512, 0);
                for (std::size_t i = 0; i < 512; ++i) s[i] = u16(rnd.Int(0, 255) * 64);
                const std::vector<u16> before(s.data(), s.data() + 512);
                Guarded<u8> pic(16 * 64, kUntouched);
                ASSERT_EQ(f->FormatBlocks(s.data(), pic.data(), 0, 1, nullptr), 0);
                ASSERT_TRUE(s.GuardsIntact()) << Name(twin) << " layout " << layout;
                ASSERT_TRUE(pic.GuardsIntact());
                for (int i = 0; i < 512; ++i)
                    ASSERT_EQ(s[i], before[i]) << Name(twin) << " layout " << layout;
            }
            for (u32 res : {2u, 4u}) {
                auto info = RgbInfo(16, 16, 8);
                info.chromaSubSampling = code;
                info.resolution = res;
                auto f = MakeYcc(twin, info);
                Guarded<u16> s(512, 0);
                for (std::size_t i = 0; i < 512; ++i) s[i] = u16(rnd.Int(0, 255) * 64);
                const std::vector<u16> before(s.data(), s.data() + 512);
                Guarded<u8> pic(8 * 32, kUntouched);
                ASSERT_EQ(f->FormatBlocks(s.data(), pic.data(), 0, 1, nullptr), 0);
                ASSERT_TRUE(s.GuardsIntact());
                ASSERT_TRUE(pic.GuardsIntact());
                for (int i = 0; i < 128; ++i) ASSERT_EQ(s[i], before[i]) << Name(twin) << " res " << res;
            }
        }
}

// Half and quarter size: every field code places an MCU's reduced rows on
// its own 8 x 4 or 4 x 2 pixels per field (one-field pictures on
// consecutive lines, two-field pictures in two passes on the lines between),
// in both twins; the next MCU starts 32 or 16 bytes on.
TEST(Rgb8BlockFormatter, ReducedSizesEveryFieldCode) {
    Random rnd(8);
    for (Twin twin : kTwins)
        for (u32 res : {2u, 4u})
            for (u32 single : {1u, 0u})
                for (u32 code : {1u, 2u, 4u, 8u, 16u, 32u, 512u, 3u}) {
                    const int px = res == 2 ? 8 : 4;  // pixels per MCU line
                    const int lines = res == 2 ? (single ? 4 : 8) : (single ? 2 : 4);
                    auto info = RgbInfo(32, 16, 4);
                    info.resolution = res;
                    info.singleField = single;
                    info.fieldOrder = code;
                    info.rowBytes2 = u32(2 * px * 4);  // exactly two MCUs per line
                    auto f = MakeYcc(twin, info);
                    std::vector<u16> s(1024);
                    for (u16& v : s) v = u16(rnd.Int(1, 255) * 64);
                    const auto pic = RunBlocks(*f, s, std::size_t(lines) * 2 * px * 4, 2);
                    for (int m = 0; m < 2; ++m)
                        for (int line = 0; line < lines; ++line) {
                            const int pass = single ? 0 : line % 2, row = single ? line : line / 2;
                            const int w = px / 2;  // samples per reduced block row
                            const u16* base = s.data() + 512 * m + (res == 2 ? 16 : 8) * pass;
                            u16 y[8], cb[4], cr[4];
                            for (int i = 0; i < w; ++i) {
                                y[i] = base[w * row + i];
                                y[w + i] = base[64 + w * row + i];
                                cb[i] = base[128 + w * row + i];
                                cr[i] = base[192 + w * row + i];
                            }
                            const auto ref = RefRow(twin, y, cb, cr, w, true);
                            ExpectPixels(
                                pic.data() + std::size_t(line) * 2 * px * 4 + std::size_t(m) * px * 4, ref, 4,
                                Name(twin));
                        }
                }
}

// --- RGB-coded MCUs ------------------------------------------------------------

namespace {

std::unique_ptr<CDCTOutputFormatter> MakeRgbCoded(Twin twin, u32 order, u32 sampling, u32 res = 1, u32 layout = 7) {
    std::unique_ptr<CDCTOutputFormatter> f;
    if (twin == Twin::Base)
        f = std::make_unique<CBaseDCTRGBOutputFormatter_RGB_UCHAR>();
    else
        f = std::make_unique<COptDCTRGBOutputFormatter_RGB_UCHAR>();
    auto info = RgbInfo(16, 32, order);
    info.mcuLayout = layout;
    info.chromaSubSampling = sampling;
    info.resolution = res;
    EXPECT_EQ(f->Init(info), 0);
    return f;
}

}  // namespace

// Each component is its own sample: 0 gives 0 (SSE2) or 1 (scalar), 16320
// and 16383 give 255; four-byte orders carry alpha 255; rows 8 to 15 come
// from the lower blocks.
TEST(Rgb8BlockFormatter, RgbCodedOrdersAndValues) {
    struct Form {
        u32 order, sampling, bytes;
        int r, g, b, a;
    };
    const Form forms[] = {
        {4, 4, 4, 1, 2, 3, 0}, {8, 4, 4, 2, 1, 0, 3}, {64, 2, 3, 0, 1, 2, -1}, {128, 2, 3, 2, 1, 0, -1}};
    for (Twin twin : kTwins)
        for (const Form& form : forms) {
            auto f = MakeRgbCoded(twin, form.order, form.sampling);
            // R, G, B blocks by the layout-7 entries; each sample tells its
            // component, row and column.
            std::vector<u16> s(768, 0);
            auto value = [](int comp, int row, int px) {
                const u16 v[3] = {0, 16320, 16383};
                return (row + px) % 3 == 0 ? v[(comp + row) % 3] : u16((20 + 50 * comp + row + px) * 64);
            };
            const int entry[3] = {8, 12, 16};
            for (int comp = 0; comp < 3; ++comp)
                for (int q = 0; q < 4; ++q)
                    for (int r = 0; r < 8; ++r)
                        for (int c = 0; c < 8; ++c)
                            s[8 * f->blockStart[entry[comp] + q] + 8 * r + c] =
                                value(comp, r + 8 * (q / 2), c + 8 * (q % 2));
            const std::size_t pitch = 16 * form.bytes;
            const auto pic = RunBlocks(*f, s, 16 * pitch);
            EXPECT_EQ(f->linePitch, pitch);
            for (int row = 0; row < 16; ++row)
                for (int px = 0; px < 16; ++px) {
                    const u8* p = pic.data() + row * pitch + form.bytes * px;
                    const int want[3] = {0, 1, 2};
                    for (int comp : want) {
                        const u16 v = value(comp, row, px);
                        int expect = v == 0 ? (twin == Twin::Base ? 1 : 0) : (v >= 16320 ? 255 : v / 64);
                        const int at = comp == 0 ? form.r : comp == 1 ? form.g : form.b;
                        ASSERT_EQ(p[at], expect) << Name(twin) << " order " << form.order << " row " << row;
                    }
                    if (form.a >= 0) {
                        ASSERT_EQ(p[form.a], 255);
                    }
                }
        }
}

// Orders and sampling codes the RGB-coded classes do not write, MCU layouts
// other than 7 (only that one places the twelve blocks), reduced sizes in the
// SSE2 class, and their stub slots.
TEST(Rgb8BlockFormatter, RgbCodedRefusalsAndStubs) {
    std::vector<u16> s(768, u16(100 * 64));
    struct Case {
        Twin twin;
        u32 order, sampling, res;
        LibraryResult_t result;
        u32 layout = 7;
    };
    const Case cases[] = {
        {Twin::Base, 2, 4, 1, 3},  {Twin::Opt, 2, 4, 1, 0},   // an order neither writes
        {Twin::Base, 4, 2, 1, 3},  {Twin::Base, 8, 2, 1, 3},  // four-byte order, three-byte code
        {Twin::Base, 64, 4, 1, 3}, {Twin::Base, 128, 4, 1, 3}, {Twin::Base, 4, 1, 1, 3},
        {Twin::Opt, 4, 1, 2, 3},   {Twin::Opt, 64, 1, 4, 3},
        {Twin::Base, 4, 4, 1, 3, 8}, {Twin::Opt, 4, 4, 1, 3, 8},    // the engine's layout
        {Twin::Base, 64, 2, 1, 3, 3}, {Twin::Opt, 128, 2, 1, 3, 0},  // entries 8 to 19 unset
    };
    for (const Case& c : cases) {
        auto f = MakeRgbCoded(c.twin, c.order, c.sampling, c.res, c.layout);
        const auto pic = RunBlocks(*f, s, 16 * 64, 1, {}, 0, c.result);
        for (u8 b : pic)
            ASSERT_EQ(b, kUntouched) << Name(c.twin) << " order " << c.order << " code " << c.sampling
                                     << " layout " << c.layout;
        EXPECT_EQ(f->ReservedOperation(), 3);
        EXPECT_EQ(f->ConvertFromPlanar(s.data(), s.data(), s.data(), s.data(), 0, 1, nullptr), 3);
        EXPECT_EQ(f->ConvertFromPlanar420(s.data(), s.data(), s.data(), 0, 1, nullptr), 0);
    }
    // The scalar class with half size writes reduced rows (8 pixels of 4 bytes).
    auto f = MakeRgbCoded(Twin::Base, 4, 4, 2);
    f->SetLineStrides(64);
    const auto pic = RunBlocks(*f, s, 16 * 64);
    EXPECT_EQ(pic[0], 255);
    EXPECT_EQ(pic[1], 100);
    EXPECT_EQ(pic[4 * 7 + 1], 100);
    EXPECT_EQ(pic[4 * 8 + 1], kUntouched);
}

// A strip cut between the halves of a 16-line MCU (lastMcuRow with
// geometryFlag and halvesSideBySide): the lower rows take block row r mod 8
// of the lower blocks, so every written pixel comes from the MCU's own rows
// and nothing lands outside the picture.
TEST(Rgb8BlockFormatter, StripCutBetweenTheHalvesReadsTheLowerBlocks) {
    for (Twin twin : kTwins) {
        auto info = RgbInfo(16, 32, 8);
        info.mcuLayout = 3;
        info.padRows = 6;  // 10 rows: 5 upper, 5 lower
        info.rowBytes2 = 128;
        auto f = MakeYcc(twin, info);
        std::vector<u16> s(512, u16(128 * 64));
        // Luma: upper block rows 10 + r, lower block rows 100 + r.
        for (int blk = 0; blk < 4; ++blk)
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; ++c) s[64 * blk + 8 * r + c] = u16((blk < 2 ? 10 + r : 100 + r) * 64);
        DCTOutputCall_t call{};
        call.lastMcuRow = 1;
        call.geometryFlag = 1;
        call.halvesSideBySide = 1;
        const auto pic = RunBlocks(*f, s, 16 * 128, 1, call);
        EXPECT_EQ(f->firstRows, 5);
        EXPECT_EQ(f->secondRows, 5);
        std::set<int> seen;
        for (std::size_t i = 0; i < pic.size(); i += 4)
            if (pic[i] != kUntouched) seen.insert(pic[i]);
        EXPECT_EQ(seen, (std::set<int>{10, 11, 12, 13, 14, 100, 101, 105, 106, 107})) << Name(twin);
    }
}

// Orders other than 4 and 8: the scalar twin writes them as A R G B; the
// SSE2 twin serves only 4 and 8 and answers 3 before writing, in its block
// and planar operations alike, so a host that asks for another order does
// not get an untouched picture reported as decoded.
TEST(Rgb8BlockFormatter, Sse2OrdersOtherThanFourAndEightAnswerThree) {
    for (u32 order : {1u, 2u, 5u, 12u, 16u, 64u}) {
        for (Twin twin : kTwins) {
            SCOPED_TRACE(std::string(Name(twin)) + " order " + std::to_string(order));
            auto f = MakeYcc(twin, RgbInfo(16, 8, order));
            Mcus m;
            m.Fill(128, 128, 128);
            const bool sse2 = twin == Twin::Opt;
            const std::vector<u8> pic = RunBlocks(*f, m.s, 16 * 8 * 4, 1, {}, 0, sse2 ? 3 : 0);
            const bool untouched = std::all_of(pic.begin(), pic.end(), [](u8 b) { return b == kUntouched; });
            EXPECT_EQ(untouched, sse2);
            if (!sse2) {
                EXPECT_EQ(pic[0], 255) << "alpha first";
                EXPECT_EQ(pic[1], 128);
            }

            if (!sse2) continue;
            std::vector<u8> y(16, 128), c(8, 128);
            Guarded<u8> line(64, kUntouched);
            EXPECT_EQ(f->ConvertFromPlanar(y.data(), c.data(), c.data(), line.data(), 0, 1, nullptr), 3);
            EXPECT_TRUE(std::all_of(line.data(), line.data() + 64, [](u8 b) { return b == kUntouched; }));
            EXPECT_TRUE(line.GuardsIntact());
            COptDCTOutputFormatter_RGB_UCHAR_10BitIn tenBit;
            ASSERT_EQ(tenBit.Init(RgbInfo(16, 8, order)), 0);
            std::vector<u16> y10(16, 512), c10(8, 512);
            EXPECT_EQ(tenBit.ConvertFromPlanar(y10.data(), c10.data(), c10.data(), line.data(), 0, 1, nullptr), 3);
            EXPECT_TRUE(std::all_of(line.data(), line.data() + 64, [](u8 b) { return b == kUntouched; }));
        }
    }
}
