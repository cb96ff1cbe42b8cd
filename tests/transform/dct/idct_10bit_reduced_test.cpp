// Inverse 8x8 DCT of 10-bit samples at half and quarter size: both twins.
#include <gtest/gtest.h>

#include <memory>

#include "dct_test_util.h"
#include "transform/dct/dct_tables.h"
#include "transform/dct/fdct_10bit.h"
#include "transform/dct/idct_10bit_reduced.h"

using namespace dcttest;

namespace {

enum class Twin { Base, Opt };
const Twin kTwins[] = {Twin::Base, Twin::Opt};

struct Options {
    u32 resolution = 2;
    u32 singleField = 0;
    u32 fieldOrder = 0;
    u32 dequantize = 0;
    u32 unclampedOutput = 0;
    u32 transposeInput = 0;
    const u16* quant0 = nullptr;
    const u16* quant1 = nullptr;
};

std::unique_ptr<CInverseDCT> Make(Twin twin, const Options& o) {
    std::unique_ptr<CInverseDCT> dct;
    if (twin == Twin::Base) dct = std::make_unique<CBaseIDCT_10Bit_Half_QuartRes_IEEE>();
    else dct = std::make_unique<COptIDCT_10Bit_Half_QuartRes_IEEE>();
    DCTInfo_t info;
    info.resolution = o.resolution;
    info.singleField = o.singleField;
    info.fieldOrder = o.fieldOrder;
    info.quantByComponent = o.dequantize;
    info.unclampedOutput = o.unclampedOutput;
    info.transposeInput = o.transposeInput;
    info.quantTable[0] = o.quant0;
    info.quantTable[1] = o.quant1;
    info.blocksPerMcu = 4;
    dct->SetParameters(info);
    return dct;
}

constexpr u16 kFill = 0xBEEF;

std::vector<u16> RunIdct(CInverseDCT& dct, const std::vector<i16>& coef, const u8* ids,
                         u32 alternateLines = 0) {
    const std::size_t blocks = coef.size() / 64;
    Guarded<u16> out(coef.size(), kFill);
    InverseDCTCall_t call;
    call.alternateLines = alternateLines;
    EXPECT_EQ(dct.Transform(coef.data(), out.data(), static_cast<u16>(blocks), ids, &call), 0);
    EXPECT_TRUE(out.GuardsIntact());
    return std::vector<u16>(out.data(), out.data() + coef.size());
}

const u8 kLuma[8] = {1, 1, 1, 1, 1, 1, 1, 1};
const u8 kChroma[8] = {2, 2, 2, 2, 2, 2, 2, 2};

std::vector<i16> Dc(i16 value) {
    std::vector<i16> b(64, 0);
    b[0] = value;
    return b;
}

// Natural-order coefficients of a random 10-bit block (the forward
// transform), in the working layout.
std::vector<i16> RandomWorking(Random& rnd, std::vector<i16>& natural) {
    CBaseFDCT_10Bit_FullRes_IEEE fdct;
    DCTInfo_t info;
    info.flagA = 0;
    info.blocksPerMcu = 1;
    fdct.SetParameters(info);
    i16 samples[64];
    const int base0 = rnd.Int(-250, 250), spread = rnd.Int(0, 250);
    for (int i = 0; i < 64; ++i) samples[i] = static_cast<i16>(Clamp(base0 + rnd.Int(-spread, spread), -512, 511));
    natural.assign(64, 0);
    fdct.Transform(samples, natural.data(), 1, nullptr, nullptr);
    return ToBitReversed(natural.data());
}

double Ref(const std::vector<i16>& natural, bool luma, int c, int y) {
    double F[64];
    for (int i = 0; i < 64; ++i) F[i] = natural[i];
    const double v = luma ? RefInverseAt(F, 2 * c + 0.5, y, 4) : RefInverseAt(F, 2 * c, y);
    const double s = std::floor(v + 512.0 + 0.5);
    return s < 0 ? 0 : (s > 1023 ? 1023 : s);
}

}  // namespace

TEST(InverseDct10Reduced, DequantisedDcAtHalfSize) {
    std::vector<u16> q8(64, 8);
    for (Twin twin : kTwins)
        for (const u8* ids : {kLuma, kChroma}) {
            Options d;
            d.dequantize = 1;
            d.quant0 = q8.data();
            d.quant1 = q8.data();
            auto a = RunIdct(*Make(twin, d), Dc(100), ids);
            auto b = RunIdct(*Make(twin, Options()), Dc(100), ids);  // dequantize 0: 100 x 8
            for (int w = 0; w < 32; ++w) {
                EXPECT_EQ(a[w], 8400) << w;
                EXPECT_EQ(b[w], 8400) << w;
            }
            for (int w = 32; w < 64; ++w) EXPECT_EQ(a[w], kFill);
        }
}

TEST(InverseDct10Reduced, DequantisedProductBeyondSixteenBits) {
    std::vector<u16> q400(64, 400);
    Options d;
    d.dequantize = 1;
    d.quant0 = q400.data();
    d.quant1 = q400.data();
    for (Twin twin : kTwins) {
        const auto out = RunIdct(*Make(twin, d), Dc(100), kLuma);  // 40000, saturated to 32767
        EXPECT_EQ(out[0], 1023 * 16);
    }
}

TEST(InverseDct10Reduced, OneFieldChoosesItsLines) {
    // A vertical ramp: coefficient (v 1, u 0) makes the lines differ.
    std::vector<i16> natural(64, 0);
    natural[0] = 400;
    natural[8] = 300;
    const auto w = ToBitReversed(natural.data());
    for (Twin twin : kTwins) {
        Options both;
        const auto all = RunIdct(*Make(twin, both), w, kLuma);
        for (u32 order : {16u, 512u, 32u, 1024u}) {
            Options one;
            one.singleField = 1;
            one.fieldOrder = order;
            const auto out = RunIdct(*Make(twin, one), w, kLuma);
            const int base = order == 32 || order == 1024 ? 16 : 0;  // second field: lines 1, 3, 5, 7
            for (int k = 0; k < 16; ++k) EXPECT_EQ(out[k], all[base + k]) << order << " " << k;
            for (int k = 16; k < 64; ++k) EXPECT_EQ(out[k], kFill);
        }
        // An unlisted order writes zeros into words 0-15 (no stale values).
        Options bad;
        bad.singleField = 1;
        bad.fieldOrder = 4;
        for (u32 res : {2u, 4u}) {
            bad.resolution = res;
            for (const u8* ids : {kLuma, kChroma}) {
                const auto out = RunIdct(*Make(twin, bad), w, ids);
                for (int k = 0; k < 16; ++k) EXPECT_EQ(out[k], 0) << k;
                EXPECT_EQ(out[16], kFill);
            }
        }
    }
}

TEST(InverseDct10Reduced, QuarterSizeForms) {
    Random rnd(107);
    for (int trial = 0; trial < 20; ++trial) {
        std::vector<i16> natural;
        const auto w = RandomWorking(rnd, natural);
        for (Twin twin : kTwins) {
            Options half;
            const auto h = RunIdct(*Make(twin, half), w, kLuma);
            const auto hc = RunIdct(*Make(twin, half), w, kChroma);
            // Half-size samples L[y][x]: words 0-15 even lines, 16-31 odd lines.
            auto L = [&](const std::vector<u16>& o, int y, int x) {
                return static_cast<int>(o[(y % 2) * 16 + (y / 2) * 4 + x]);
            };
            Options q;
            q.resolution = 4;
            const auto ql = RunIdct(*Make(twin, q), w, kLuma);
            const auto qc = RunIdct(*Make(twin, q), w, kChroma);
            // Luma from both fields: Q(0, 4) and Q(2, 6), keeping the fraction.
            auto Qv = [&](int p, int j) {
                const int m0 = (L(h, p, 2 * j) + L(h, p + 1, 2 * j)) >> 1;
                const int m1 = (L(h, p, 2 * j + 1) + L(h, p + 1, 2 * j + 1)) >> 1;
                return (m0 + m1 + 1) >> 1;
            };
            EXPECT_EQ(ql[0], Qv(0, 0));
            EXPECT_EQ(ql[1], Qv(0, 1));
            EXPECT_EQ(ql[2], Qv(4, 0));
            EXPECT_EQ(ql[3], Qv(4, 1));
            const int q26 = twin == Twin::Opt ? 16 : 8;
            EXPECT_EQ(ql[q26], Qv(2, 0));
            EXPECT_EQ(ql[q26 + 3], Qv(6, 1));
            if (twin == Twin::Opt)
                for (int k = 4; k < 8; ++k) EXPECT_EQ(ql[k], 0);
            else
                for (int x = 0; x < 4; ++x) EXPECT_EQ(ql[4 + x], (L(h, 4, x) + L(h, 5, x)) >> 1);
            // Chroma: D(0, 4), columns 0 and 4 (the half-size columns 0 and 2).
            EXPECT_EQ(qc[0], L(hc, 0, 0));
            EXPECT_EQ(qc[1], L(hc, 0, 2));
            EXPECT_EQ(qc[2], L(hc, 4, 0));
            EXPECT_EQ(qc[3], L(hc, 4, 2));
            if (twin == Twin::Opt) {
                EXPECT_EQ(qc[4], qc[0]);
                EXPECT_EQ(qc[5], qc[0]);
                EXPECT_EQ(qc[6], qc[2]);
                EXPECT_EQ(qc[7], qc[2]);
            }
            // One field: SSE2 8-bit means times 64; scalar 1/16 means.
            Options one = q;
            one.singleField = 1;
            one.fieldOrder = 16;
            const auto f = RunIdct(*Make(twin, one), w, kLuma);
            if (twin == Twin::Opt) {
                for (int k = 0; k < 4; ++k) EXPECT_EQ(f[k] % 64, 0);
                const int e0 = ((L(h, 0, 0) / 16 >> 2) + (L(h, 2, 0) / 16 >> 2)) >> 1;
                const int e1 = ((L(h, 0, 1) / 16 >> 2) + (L(h, 2, 1) / 16 >> 2)) >> 1;
                EXPECT_EQ(f[0], ((e0 + e1 + 1) >> 1) << 6);
            } else {
                const int m0 = (L(h, 0, 0) + L(h, 2, 0)) >> 1, m1 = (L(h, 0, 1) + L(h, 2, 1)) >> 1;
                EXPECT_EQ(f[0], (m0 + m1 + 1) >> 1);
            }
        }
    }
}

TEST(InverseDct10Reduced, QuarterLumaFromBothFieldsKeepsAFraction) {
    // A block in the working layout (DC -30, two low frequencies) whose
    // two-field quarter-size word 2 is 8188, 511.75 times 16, in both twins;
    // from one field the words are multiples of 64.
    std::vector<i16> w(64, 0);
    w[0] = -30;
    w[36] = -60;
    w[2] = 6;
    for (Twin twin : kTwins) {
        Options q;
        q.resolution = 4;
        EXPECT_EQ(RunIdct(*Make(twin, q), w, kLuma)[2], 8188);
        if (twin == Twin::Opt) {
            q.singleField = 1;
            q.fieldOrder = 16;
            const auto one = RunIdct(*Make(twin, q), w, kLuma);
            for (int k = 0; k < 4; ++k) EXPECT_EQ(one[k] % 64, 0) << k;
        }
    }
    // Random blocks: fractions are the rule, not the exception.
    bool fraction = false;
    Random rnd(8188);
    for (int trial = 0; trial < 50 && !fraction; ++trial) {
        std::vector<i16> natural;
        const auto w = RandomWorking(rnd, natural);
        Options q;
        q.resolution = 4;
        const auto out = RunIdct(*Make(Twin::Opt, q), w, kLuma);
        for (int k = 0; k < 4; ++k) fraction |= out[k] % 16 != 0;
    }
    EXPECT_TRUE(fraction);
}

TEST(InverseDct10Reduced, RandomBlocksMatchTheDoublePrecisionInverse) {
    // The passes keep the precision of the 8-bit reduced transform (16-bit
    // lanes, truncating products), so in ten-bit steps the samples stay
    // within 6 of the exact reduced inverse for luma and 4 for chroma (1.5
    // and 1 eight-bit steps), nine in ten within 1; the twins within 1 of
    // each other.
    Random rnd(1071);
    int count[2] = {}, beyondOne[2] = {};
    for (int trial = 0; trial < 300; ++trial) {
        std::vector<i16> natural;
        const auto w = RandomWorking(rnd, natural);
        for (bool luma : {true, false}) {
            std::vector<u16> outs[2];
            for (Twin twin : kTwins) {
                const auto out = RunIdct(*Make(twin, Options()), w, luma ? kLuma : kChroma);
                for (int y = 0; y < 8; ++y)
                    for (int c = 0; c < 4; ++c) {
                        const int got = out[(y % 2) * 16 + (y / 2) * 4 + c] / 16;
                        const double e = std::fabs(got - Ref(natural, luma, c, y));
                        ASSERT_LE(e, luma ? 6 : 4) << "trial " << trial << " luma " << luma << " y " << y;
                        ++count[luma];
                        if (e > 1) ++beyondOne[luma];
                    }
                outs[twin == Twin::Opt] = out;
            }
            for (int k = 0; k < 32; ++k) ASSERT_NEAR(outs[0][k] / 16, outs[1][k] / 16, 1);
        }
    }
    for (int l = 0; l < 2; ++l) EXPECT_LE(beyondOne[l] * 10, count[l]) << "luma " << l;
}

TEST(InverseDct10Reduced, ExtremeBlocksWithinAFewStepsOfTheReducedInverseInDoubles) {
    // Blocks at the ends of the ten-bit range (checkerboards, edges,
    // stripes, random blocks of 0 and 1023) through the forward transform,
    // then reduced: each sample within a few ten-bit steps of the same
    // reduced inverse in doubles (luma: the four lowest horizontal
    // frequencies at half-size columns; chroma: the full-size inverse at
    // columns 0, 2, 4, 6), luma and chroma, half and quarter size (the
    // quarter-size words: Q(0, 4), Q(2, 6) and D(0, 4), D(2, 6) against the
    // means and samples they stand for).
    CBaseFDCT_10Bit_FullRes_IEEE fdct;
    DCTInfo_t info;
    info.flagA = 0;
    info.blocksPerMcu = 1;
    fdct.SetParameters(info);
    for (const TenBitPattern& p : TenBitExtremePatterns(5107, 64)) {
        std::vector<i16> natural(64);
        ASSERT_EQ(fdct.Transform(p.samples, natural.data(), 1, nullptr, nullptr), 0);
        const std::vector<i16> w = ToBitReversed(natural.data());
        double F[64];
        for (int i = 0; i < 64; ++i) F[i] = natural[i];
        // The reduced samples in doubles, clamped; luma at the half-size
        // column c, chroma at the full-size column x.
        auto clamp = [](double v) { return v < 0 ? 0.0 : (v > 1023 ? 1023.0 : v); };
        auto lumaRef = [&](int y, int c) { return clamp(RefInverseAt(F, 2 * c + 0.5, y, 4) + 512.0); };
        auto chromaRef = [&](int y, int x) { return clamp(RefInverseAt(F, x, y) + 512.0); };
        auto rounded = [](double v) { return std::floor(v + 0.5); };
        std::vector<u16> half[2][2];  // [luma][twin]
        for (bool luma : {true, false})
            for (u32 resolution : {2u, 4u})
                for (Twin twin : kTwins) {
                    Options o;
                    o.resolution = resolution;
                    const auto out = RunIdct(*Make(twin, o), w, luma ? kLuma : kChroma);
                    struct Sample {
                        double got, want;
                    };
                    std::vector<Sample> samples;
                    if (resolution == 2) {
                        half[luma][twin == Twin::Opt] = out;
                        for (int y = 0; y < 8; ++y)
                            for (int c = 0; c < 4; ++c)
                                samples.push_back({out[(y % 2) * 16 + (y / 2) * 4 + c] / 16.0,
                                                   rounded(luma ? lumaRef(y, c) : chromaRef(y, 2 * c))});
                    } else {
                        const int second = twin == Twin::Opt ? 16 : 8;  // words of Q(2, 6) and D(2, 6)
                        const int bases[2] = {0, second};
                        for (int g = 0; g < 2; ++g)
                            for (int k = 0; k < 4; ++k) {
                                const int line = 2 * g + 4 * (k / 2);  // 0, 0, 4, 4, then 2, 2, 6, 6
                                double want;
                                if (luma) {
                                    want = 0;
                                    for (int dy = 0; dy < 2; ++dy)
                                        for (int dx = 0; dx < 2; ++dx) want += lumaRef(line + dy, 2 * (k % 2) + dx) / 4;
                                } else {
                                    want = rounded(chromaRef(line, 4 * (k % 2)));
                                }
                                samples.push_back({out[bases[g] + k] / 16.0, want});
                            }
                    }
                    double largest = 0;
                    std::size_t at = 0;
                    for (std::size_t i = 0; i < samples.size(); ++i) {
                        const double e = std::fabs(samples[i].got - samples[i].want);
                        if (e > largest) largest = e, at = i;
                    }
                    EXPECT_LE(largest, luma ? 6 : 4)
                        << p.name << (luma ? ", luma" : ", chroma") << (resolution == 2 ? ", half" : ", quarter")
                        << (twin == Twin::Base ? ", scalar" : ", SSE2") << ": largest error " << largest
                        << " steps at sample " << at << " (" << samples[at].got << " for " << samples[at].want << ")";
                }
        // The twins: luma alike, chroma within a step (their pre-scales differ).
        EXPECT_EQ(half[1][0], half[1][1]) << p.name;
        for (int k = 0; k < 32; ++k) ASSERT_NEAR(half[0][0][k] / 16, half[0][1][k] / 16, 1) << p.name << " word " << k;
    }
}

TEST(InverseDct10Reduced, AlternateLinesForms) {
    Random rnd(1077);
    std::vector<i16> natural;
    const auto w = RandomWorking(rnd, natural);
    for (Twin twin : kTwins) {
        const auto half = RunIdct(*Make(twin, Options()), w, kLuma);
        Options h;
        h.singleField = 1;
        h.fieldOrder = 32;  // not read with alternate lines
        EXPECT_EQ(RunIdct(*Make(twin, h), w, kLuma, 1), std::vector<u16>(half));
        Options q;
        q.resolution = 4;
        const auto ql = RunIdct(*Make(twin, q), w, kLuma, 1);
        const auto qc = RunIdct(*Make(twin, q), w, kChroma, 1);
        const auto hc = RunIdct(*Make(twin, Options()), w, kChroma);
        auto L = [&](const std::vector<u16>& o, int y, int x) { return o[(y % 2) * 16 + (y / 2) * 4 + x] / 16; };
        if (twin == Twin::Opt) {
            // Chroma lines 0, 2 / 4, 6; luma 8-bit means of (0, 1), (2, 3) / (4, 5), (6, 7).
            EXPECT_EQ(qc[0], L(hc, 0, 0) * 16);
            EXPECT_EQ(qc[3], L(hc, 2, 2) * 16);
            EXPECT_EQ(qc[8], L(hc, 4, 0) * 16);
            const int e0 = ((L(half, 0, 0) + L(half, 1, 0) + 1) >> 1) >> 2;
            const int e1 = ((L(half, 0, 1) + L(half, 1, 1) + 1) >> 1) >> 2;
            EXPECT_EQ(ql[0], ((e0 + e1 + 1) >> 1) << 6);
            for (int k : {4, 5, 6, 7, 12, 13, 14, 15}) {
                EXPECT_EQ(ql[k], 0);
                EXPECT_EQ(qc[k], 0);
            }
        } else {
            // The scalar class's two-field quarter form.
            Options both;
            both.resolution = 4;
            EXPECT_EQ(ql, RunIdct(*Make(twin, both), w, kLuma));
        }
        // Resolutions other than 2 and 4 with alternate lines: luma writes
        // nothing (both twins), chroma too in the scalar class.
        Options r1;
        r1.resolution = 1;
        const auto l1 = RunIdct(*Make(twin, r1), w, kLuma, 1);
        for (u16 v : l1) EXPECT_EQ(v, kFill);
        const auto c1 = RunIdct(*Make(twin, r1), w, kChroma, 1);
        EXPECT_EQ(c1[0] == kFill, twin == Twin::Base);
    }
}

TEST(InverseDct10Reduced, UnclampedOutput) {
    Options u;
    u.unclampedOutput = 1;
    for (Twin twin : kTwins)
        for (u32 res : {2u, 4u}) {
            u.resolution = res;
            u.fieldOrder = 0;
            // Chroma: every word, whatever the size; DC 100 x 8: 12.5 -> 12 or 13.
            const auto c = RunIdct(*Make(twin, u), Dc(100), kChroma);
            for (int k = 0; k < 64; ++k) {
                EXPECT_NE(c[k], kFill) << k;
                EXPECT_NEAR(static_cast<i16>(c[k]), 12.5, 1) << k;
            }
            // Luma with no field chosen writes nothing.
            for (u16 v : RunIdct(*Make(twin, u), Dc(100), kLuma)) EXPECT_EQ(v, kFill);
            u.fieldOrder = 16;
            const auto l = RunIdct(*Make(twin, u), Dc(100), kLuma);
            EXPECT_NEAR(static_cast<i16>(l[0]), 12.5, 1);
            EXPECT_EQ(l[8], kFill);  // line 1 belongs to the other field
        }
    // The scalar class limits the values to -255..255.
    Options big = u;
    big.resolution = 2;
    const auto s = RunIdct(*Make(Twin::Base, big), Dc(3000), kChroma);
    const auto o = RunIdct(*Make(Twin::Opt, big), Dc(3000), kChroma);
    EXPECT_EQ(static_cast<i16>(s[0]), 255);
    EXPECT_GT(static_cast<i16>(o[0]), 255);
}

TEST(InverseDct10Reduced, CodesSkipsAndEntryChecks) {
    for (Twin twin : kTwins) {
        std::unique_ptr<CInverseDCT> fresh;
        if (twin == Twin::Base) fresh = std::make_unique<CBaseIDCT_10Bit_Half_QuartRes_IEEE>();
        else fresh = std::make_unique<COptIDCT_10Bit_Half_QuartRes_IEEE>();
        EXPECT_EQ(fresh->Transform(nullptr, nullptr, 1, kLuma, nullptr), -1);
        auto dct = Make(twin, Options());
        std::vector<u16> out(64 * 9, 1);
        std::vector<i16> in(64 * 9, 0);
        EXPECT_EQ(dct->Transform(nullptr, out.data(), 1, kLuma, nullptr), -2);
        EXPECT_EQ(dct->Transform(in.data(), nullptr, 1, kLuma, nullptr), -2);
        EXPECT_EQ(dct->Transform(in.data(), out.data(), 0, kLuma, nullptr), 0);
        EXPECT_EQ(out[0], 1);
        const u8 ids[8] = {0, 1, 2, 0, 0, 0, 0, 0};
        EXPECT_EQ(dct->Transform(in.data(), out.data(), 9, ids, nullptr), 0);
        EXPECT_EQ(out[0], 1);            // code 0: untouched
        EXPECT_EQ(out[64], 8192);        // 512 x 16
        EXPECT_EQ(out[8 * 64], 1);       // block 8 takes code 0 again
        // Scalar: resolution 1 is half size; SSE2: quarter size.
        Options r1;
        r1.resolution = 1;
        const auto c = RunIdct(*Make(twin, r1), Dc(0), kChroma);
        EXPECT_EQ(c[8] == kFill, twin == Twin::Opt);  // SSE2 quarter leaves words 8-15
        // dequantize 2: a block of zeros.
        Options d2;
        d2.dequantize = 2;
        EXPECT_EQ(RunIdct(*Make(twin, d2), Dc(900), kLuma)[0], 8192);
    }
}

TEST(InverseDct10Reduced, DirectModeBytesAndBounds) {
    // A 32 x 16 picture at half size: Y 16 x 8, chroma 8 x 8 each.
    for (Twin twin : kTwins) {
        Options one;
        one.singleField = 1;
        one.fieldOrder = 16;
        auto dct = Make(twin, one);
        dct->directMode = 1;
        dct->planeGeometry[0] = 16;
        dct->planeGeometry[1] = 32;
        const std::size_t total = 16 * 8 + 2 * 8 * 8;
        const u8 ids[8] = {1, 1, 1, 1, 2, 2, 3, 3};
        std::vector<i16> coef(8 * 64, 0);
        for (int b = 0; b < 8; ++b) coef[64 * b] = static_cast<i16>(32 * b);  // sample 512 + 4 b, byte 128 + b
        for (u32 offset : {0u, 8u, 9u, 1000000u}) {
            Guarded<u8> planes(total, 0xEE);
            InverseDCTCall_t call;
            call.lineOffset = offset;
            ASSERT_EQ(dct->Transform(coef.data(), reinterpret_cast<u16*>(planes.data()), 8, ids, &call), 0);
            ASSERT_TRUE(planes.GuardsIntact()) << offset;
            if (offset == 0) {
                EXPECT_EQ(planes[0], 128);             // block 0: 512 >> 2
                EXPECT_EQ(planes[4], 129);             // block 1
                EXPECT_EQ(planes[4 * 16], 130);        // block 2, line 4
                EXPECT_EQ(planes[128], 128 + 6);       // block 6 in the second plane
                EXPECT_EQ(planes[128 + 64], 128 + 4);  // block 4 in the third plane
            }
            if (offset == 9) {
                EXPECT_EQ(planes[9 + 4], 0xEE);  // block 1 would run past the line
            }
        }
        // Two fields without alternate lines: nothing is written.
        Options two;
        auto dct2 = Make(twin, two);
        dct2->directMode = 1;
        dct2->planeGeometry[0] = 16;
        dct2->planeGeometry[1] = 32;
        Guarded<u8> planes(total, 0xEE);
        InverseDCTCall_t call;
        ASSERT_EQ(dct2->Transform(coef.data(), reinterpret_cast<u16*>(planes.data()), 8, ids, &call), 0);
        for (std::size_t i = 0; i < total; ++i) ASSERT_EQ(planes[i], 0xEE);
    }
}

TEST(DirectModeBounds, RandomGeometryStaysInsideThePlanes) {
    // Random plane geometry, line offsets and call records for every class
    // with direct mode bounds: planes of exactly the size planeGeometry
    // describes, guarded; nothing may be written outside them.
    Random rnd(5107);
    const u8 ids[8] = {1, 1, 1, 1, 2, 2, 3, 3};
    std::vector<i16> coef(8 * 64, 0);
    for (int b = 0; b < 8; ++b) coef[64 * b] = static_cast<i16>(8 * b);
    const u32 orders[] = {0, 4, 16, 32, 512, 1024};
    for (int trial = 0; trial < 400; ++trial) {
        for (Twin twin : kTwins) {
            Options o;
            o.resolution = u32(rnd.Int(1, 4));
            o.singleField = u32(rnd.Int(0, 1));
            o.fieldOrder = orders[rnd.Int(0, 5)];
            auto dct = Make(twin, o);
            dct->directMode = 1;
            dct->planeGeometry[0] = u32(rnd.Int(0, 40));
            dct->planeGeometry[1] = u32(rnd.Int(0, 80));
            const bool quarter = twin == Twin::Opt ? o.resolution != 2 : o.resolution == 4;
            const std::size_t k = quarter ? 4 : 2, W = dct->planeGeometry[1], H = dct->planeGeometry[0];
            const std::size_t bytes = (W / k) * (H / k) + 2 * (W / (2 * k)) * (H / k);
            Guarded<u8> planes(bytes + 1, 0xEE);
            InverseDCTCall_t call;
            call.lineOffset = u32(rnd.Int(0, 100));
            call.wideMcu = u32(rnd.Int(0, 1));
            call.alternateLines = u32(rnd.Int(0, 1));
            ASSERT_EQ(dct->Transform(coef.data(), reinterpret_cast<u16*>(planes.data()), 8, ids, &call), 0);
            ASSERT_TRUE(planes.GuardsIntact()) << "trial " << trial;
            ASSERT_EQ(planes[bytes], 0xEE) << "trial " << trial << " past the planes";
        }
    }
}

TEST(InverseDct10Reduced, DequantisedProductsBeyondSixteenBitsAreSaturatedInBothTwins) {
    // Products beyond 16 bits, which the SSE2 class saturates: each half-size
    // sample of both twins, luma and chroma blocks, within the tolerance of
    // the ordinary blocks (6 ten-bit steps luma, 4 chroma) of the reduced
    // inverse in doubles of the saturated coefficients (product / 8).
    const auto blocks = TenBitBlocksBeyondSixteenBits(5107, 200, kCoefficients10BitReduced.hi);
    for (std::size_t bi = 0; bi < blocks.size(); ++bi) {
        const BeyondBlock& b = blocks[bi];
        double F[64];
        Dequantised(b, F, kCoefficients10BitReduced.lo, kCoefficients10BitReduced.hi, 8);
        std::vector<i16> zigzag(64);
        std::vector<u16> zigzagQuant(64);
        for (int k = 0; k < 64; ++k) {
            zigzag[k] = b.coef[kZigzagToNatural[k]];
            zigzagQuant[k] = b.quant[kZigzagToNatural[k]];
        }
        for (Twin twin : kTwins)
            for (bool luma : {true, false}) {
                Options d;
                d.dequantize = 1;
                d.quant0 = d.quant1 = twin == Twin::Opt ? zigzagQuant.data() : b.quant.data();
                const auto out = RunIdct(*Make(twin, d), zigzag, luma ? kLuma : kChroma);
                for (int y = 0; y < 8; ++y)
                    for (int c = 0; c < 4; ++c) {
                        const double v = luma ? RefInverseAt(F, 2 * c + 0.5, y, 4) : RefInverseAt(F, 2 * c, y);
                        const double s = std::floor(v + 512.0 + 0.5);
                        const double want = s < 0 ? 0 : (s > 1023 ? 1023 : s);
                        const u16 got = out[(y % 2) * 16 + (y / 2) * 4 + c];
                        ASSERT_EQ(got % 16, 0);
                        ASSERT_LE(std::fabs(got / 16 - want), luma ? 6 : 4)
                            << "block " << bi << (twin == Twin::Base ? ", scalar" : ", SSE2")
                            << (luma ? ", luma" : ", chroma") << " line " << y << " column " << c;
                    }
                for (int w = 32; w < 64; ++w) ASSERT_EQ(out[w], kFill);
            }
    }
}
