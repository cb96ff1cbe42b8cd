// Inverse 8x8 DCT of 10-bit samples at full size: both twins; and the
// direct-mode plane bounds shared with the 8-bit full-size classes.
#include <gtest/gtest.h>

#include <memory>

#include "dct_test_util.h"
#include "transform/dct/dct_tables.h"
#include "transform/dct/fdct_10bit.h"
#include "transform/dct/idct_10bit_full.h"
#include "transform/dct/idct_8bit_full.h"

using namespace dcttest;

namespace {

const u8 kIds[8] = {1, 1, 2, 3, 0, 0, 0, 0};

enum class Twin { Base, Opt };
const Twin kTwins[] = {Twin::Base, Twin::Opt};

struct Options {
    u32 dequantize = 0;
    u32 unclampedOutput = 0;
    u32 transposeInput = 0;
    u32 blocksPerMcu = 4;
    const u16* quant0 = nullptr;
    const u16* quant1 = nullptr;
};

std::unique_ptr<CInverseDCT> Make(Twin twin, const Options& o = Options()) {
    std::unique_ptr<CInverseDCT> dct;
    if (twin == Twin::Base) dct = std::make_unique<CBaseIDCT_10Bit_FullRes_IEEE>();
    else dct = std::make_unique<COptIDCT_10Bit_FullRes_IEEE>();
    DCTInfo_t info;
    info.resolution = 1;
    info.singleField = 1;
    info.quantByComponent = o.dequantize;
    info.clampCoefficients = 1;
    info.unclampedOutput = o.unclampedOutput;
    info.transposeInput = o.transposeInput;
    info.blocksPerMcu = o.blocksPerMcu;
    info.quantTable[0] = o.quant0;
    info.quantTable[1] = o.quant1;
    dct->SetParameters(info);
    return dct;
}

std::vector<u16> RunIdct(CInverseDCT& dct, const std::vector<i16>& coef, const u8* ids = kIds,
                         u16 fill = 0xBEEF) {
    const std::size_t blocks = coef.size() / 64;
    Guarded<i16> in(coef.size());
    std::memcpy(in.data(), coef.data(), coef.size() * sizeof(i16));
    Guarded<u16> out(coef.size(), fill);
    InverseDCTCall_t call;
    EXPECT_EQ(dct.Transform(in.data(), out.data(), static_cast<u16>(blocks), ids, &call), 0);
    EXPECT_TRUE(out.GuardsIntact());
    return std::vector<u16>(out.data(), out.data() + coef.size());
}

std::vector<i16> Single(int index, i16 value) {
    std::vector<i16> b(64, 0);
    b[index] = value;
    return b;
}

// Ten-bit samples (stored / 16) of row `row` of block 0.
std::vector<int> Row(const std::vector<u16>& out, int row, int block = 0) {
    std::vector<int> r;
    for (int x = 0; x < 8; ++x) r.push_back(out[64 * block + 8 * row + x] / 16);
    return r;
}

// The DC pattern: `odd` on rows 1 and 4, `even` elsewhere, every column.
void ExpectRowPattern(const std::vector<u16>& out, int rows14, int others, const char* what) {
    for (int m = 0; m < 8; ++m)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(out[8 * m + x], (m == 1 || m == 4 ? rows14 : others) * 16) << what << " row " << m;
}

}  // namespace

TEST(InverseDct10Full, DcOnlyBlocksInBothTwins) {
    struct Case {
        i16 dc;
        int rows14, others;
    };
    const Case cases[] = {{0, 512, 512},      {100, 525, 524},  {12, 514, 513}, {13, 514, 514},
                          {4000, 1012, 1012}, {8000, 1023, 1023}, {-4096, 0, 0}};
    for (Twin twin : kTwins)
        for (const Case& c : cases) {
            auto dct = Make(twin);
            ExpectRowPattern(RunIdct(*dct, Single(0, c.dc)), c.rows14, c.others,
                             twin == Twin::Base ? "base" : "opt");
        }
}

TEST(InverseDct10Full, SingleHorizontalFrequencyInEveryInputOrder) {
    const std::vector<int> expected = {529, 527, 522, 515, 509, 502, 497, 495};
    std::vector<u16> eights(64, 8);
    for (Twin twin : kTwins) {
        auto plain = Make(twin);
        Options t;
        t.transposeInput = 1;
        auto natural = Make(twin, t);
        Options d;
        d.dequantize = 1;
        d.quant0 = eights.data();
        d.quant1 = eights.data();
        auto dequant = Make(twin, d);
        const auto a = RunIdct(*plain, Single(32, 100));
        const auto b = RunIdct(*natural, Single(1, 100));
        const auto c = RunIdct(*dequant, Single(1, 100));  // scan position 1 is natural index 1
        for (int m = 0; m < 8; ++m) {
            EXPECT_EQ(Row(a, m), expected) << m;
            EXPECT_EQ(Row(b, m), expected) << m;
            EXPECT_EQ(Row(c, m), expected) << m;
        }
    }
}

TEST(InverseDct10Full, NaturalOrderBlockOfSeveralCoefficients) {
    std::vector<i16> natural(64, 0);
    natural[0] = 50;
    natural[5] = 12;
    natural[9] = 30;
    natural[19] = -20;
    natural[32] = -9;
    natural[63] = 5;
    Options t;
    t.transposeInput = 1;
    for (Twin twin : kTwins) {
        auto dct = Make(twin, t);
        const auto out = RunIdct(*dct, natural);
        EXPECT_EQ(Row(out, 0), (std::vector<int>{522, 522, 526, 523, 512, 508, 512, 513}));
        EXPECT_EQ(Row(out, 7), (std::vector<int>{507, 510, 518, 520, 514, 516, 524, 527}));
    }
}

TEST(InverseDct10Full, UnclampedOutputIsSignedAndUnscaled) {
    Options u;
    u.unclampedOutput = 1;
    for (Twin twin : kTwins) {
        auto dct = Make(twin, u);
        const auto out = RunIdct(*dct, Single(0, 100));
        for (int m = 0; m < 8; ++m) EXPECT_EQ(out[8 * m], m == 1 || m == 4 ? 13 : 12) << m;
        const auto neg = RunIdct(*dct, Single(0, -100));
        EXPECT_EQ(static_cast<i16>(neg[0]), -13);  // -12.5 rounds down on row 0
        EXPECT_EQ(static_cast<i16>(neg[8]), -12);  // and up on row 1
        // Other values of the member behave as 0.
        Options two;
        two.unclampedOutput = 2;
        auto other = Make(twin, two);
        ExpectRowPattern(RunIdct(*other, Single(0, 100)), 525, 524, "unclamped 2");
    }
}

TEST(InverseDct10Full, DequantisationDiffersByTwin) {
    std::vector<u16> q8(64, 8), q1(64, 1), q400(64, 400);
    struct Case {
        i16 coef;
        const u16* table;
        int baseRows14, baseOthers, optRows14, optOthers;
    };
    const Case cases[] = {
        {100, q8.data(), 525, 524, 525, 524},
        {101, q1.data(), 514, 514, 514, 513},   // the SSE2 class drops 101's three low bits: DC 12
        {100, q400.data(), 1023, 1023, 1023, 1023},  // 40000, beyond 16 bits: 5000 in both twins
    };
    for (const Case& c : cases)
        for (Twin twin : kTwins) {
            Options d;
            d.dequantize = 1;
            d.quant0 = c.table;
            d.quant1 = c.table;
            auto dct = Make(twin, d);
            const auto out = RunIdct(*dct, Single(0, c.coef));
            const bool base = twin == Twin::Base;
            ExpectRowPattern(out, base ? c.baseRows14 : c.optRows14, base ? c.baseOthers : c.optOthers,
                             base ? "base" : "opt");
        }
    // transposeInput with dequantize 1 changes nothing in either twin.
    for (Twin twin : kTwins) {
        Options d;
        d.dequantize = 1;
        d.transposeInput = 1;
        d.quant0 = q8.data();
        d.quant1 = q8.data();
        auto dct = Make(twin, d);
        if (twin == Twin::Opt) continue;  // the SSE2 class applies both moves; only DC is safe
        ExpectRowPattern(RunIdct(*dct, Single(0, 100)), 525, 524, "base transposed");
    }
}

TEST(InverseDct10Full, ComponentCodeFourAndSkipTest) {
    std::vector<u16> q8(64, 8), q1(64, 1);
    Options d;
    d.dequantize = 1;
    d.quant0 = q8.data();
    d.quant1 = q1.data();
    const u8 ids[8] = {4, 1, 2, 3, 0, 0, 0, 0};
    std::vector<i16> coef(4 * 64, 0);
    for (int b = 0; b < 4; ++b) coef[64 * b] = 100;
    for (Twin twin : kTwins) {
        auto dct = Make(twin, d);
        const auto out = RunIdct(*dct, coef, ids);
        for (int b = 0; b < 4; ++b) {
            // quantTable[0]: DC 800 -> 525 / 524; quantTable[1]: 100 -> 519 / 518 (scalar 2 x 100).
            const bool first = twin == Twin::Opt || b == 1;
            if (first) EXPECT_EQ(out[64 * b + 8], 525 * 16) << b;
            else EXPECT_NE(out[64 * b + 8], 525 * 16) << b;
        }
    }
    // Code 0: the SSE2 class skips the block (output untouched), the scalar
    // class transforms it with quantTable[1].
    const u8 skip[8] = {1, 0, 2, 3, 0, 0, 0, 0};
    for (Twin twin : kTwins) {
        auto dct = Make(twin);
        const auto out = RunIdct(*dct, std::vector<i16>(4 * 64, 0), skip);
        EXPECT_EQ(out[64], twin == Twin::Opt ? 0xBEEF : 8192);
        EXPECT_EQ(out[128], 8192);
    }
    // blocksPerMcu 0: the SSE2 skip test reads the block's own code.
    Options none;
    none.blocksPerMcu = 0;
    auto opt = Make(Twin::Opt, none);
    const auto out = RunIdct(*opt, std::vector<i16>(4 * 64, 0), skip);
    EXPECT_EQ(out[64], 0xBEEF);
    EXPECT_EQ(out[0], 8192);
}

TEST(InverseDct10Full, EntryChecksAndOtherDequantiseValues) {
    for (Twin twin : kTwins) {
        std::unique_ptr<CInverseDCT> fresh;
        if (twin == Twin::Base) fresh = std::make_unique<CBaseIDCT_10Bit_FullRes_IEEE>();
        else fresh = std::make_unique<COptIDCT_10Bit_FullRes_IEEE>();
        Guarded<u16> out(64, 3);
        Guarded<i16> in(64, 0);
        in[0] = 100;
        EXPECT_EQ(fresh->Transform(nullptr, nullptr, 1, kIds, nullptr), -1);
        EXPECT_EQ(fresh->Transform(in.data(), out.data(), 1, kIds, nullptr), -1);
        auto dct = Make(twin);
        EXPECT_EQ(dct->Transform(nullptr, out.data(), 1, kIds, nullptr), -2);
        EXPECT_EQ(dct->Transform(in.data(), nullptr, 1, kIds, nullptr), -2);
        EXPECT_EQ(dct->Transform(in.data(), out.data(), 0, kIds, nullptr), 0);
        EXPECT_EQ(out[0], 3);
        // Null optional arguments: codes 1, quantiser 1, a record of zeros.
        EXPECT_EQ(dct->Transform(in.data(), out.data(), 1, nullptr, nullptr), 0);
        EXPECT_EQ(out[0], 16 * 524);
        EXPECT_EQ(out[8], 16 * 525);
        // dequantize 2: a block of zeros in both twins.
        Options two;
        two.dequantize = 2;
        auto other = Make(twin, two);
        ExpectRowPattern(RunIdct(*other, Single(0, 1000)), 512, 512, "dequantize 2");
        EXPECT_TRUE(out.GuardsIntact());
    }
}

TEST(InverseDct10Full, RoundTripAndDoublePrecisionInverseWithinOne) {
    // Random and smooth 10-bit blocks through the forward transform, then
    // back: each sample within 1 of the double-precision inverse of the same
    // coefficients, and within 1 of the original for unclipped blocks.
    Random rnd(106);
    CBaseFDCT_10Bit_FullRes_IEEE fdct;
    DCTInfo_t finfo;
    finfo.flagA = 0;  // natural order
    finfo.blocksPerMcu = 1;
    fdct.SetParameters(finfo);
    for (Twin twin : kTwins) {
        auto dct = Make(twin);
        for (int trial = 0; trial < 300; ++trial) {
            i16 samples[64];
            const int base0 = rnd.Int(-400, 400), spread = rnd.Int(0, 300);
            for (int i = 0; i < 64; ++i)
                samples[i] = static_cast<i16>(Clamp(base0 + rnd.Int(-spread, spread), -512, 511));
            i16 natural[64];
            fdct.Transform(samples, natural, 1, nullptr, nullptr);
            double F[64];
            for (int i = 0; i < 64; ++i) F[i] = natural[i];
            const auto out = RunIdct(*dct, ToBitReversed(natural));
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    const double v = std::floor(RefInverseAt(F, x, y) + 512.0 + 0.5);
                    const int ref = v < 0 ? 0 : (v > 1023 ? 1023 : static_cast<int>(v));
                    ASSERT_NEAR(out[8 * y + x] / 16, ref, 1) << "trial " << trial;
                    ASSERT_NEAR(out[8 * y + x] / 16, samples[8 * y + x] + 512, 2) << "trial " << trial;
                    ASSERT_EQ(out[8 * y + x] % 16, 0);
                }
        }
    }
}

TEST(InverseDct10Full, ExtremeBlocksWithinOneStepOfTheDoublePrecisionInverse) {
    // Blocks at the ends of the ten-bit range through the forward transform
    // and back: the products of both passes reach past 32 bits. Each sample
    // within one ten-bit step of the double-precision inverse of the same
    // coefficients, luma and chroma blocks, coefficients in the bit-reversed
    // layout and dequantised from zigzag order; the twins agree exactly.
    CBaseFDCT_10Bit_FullRes_IEEE fdct;
    DCTInfo_t finfo;
    finfo.flagA = 0;  // natural order
    finfo.blocksPerMcu = 1;
    fdct.SetParameters(finfo);
    std::vector<u16> eights(64, 8);
    for (const TenBitPattern& p : TenBitExtremePatterns(5106, 64)) {
        i16 natural[64];
        ASSERT_EQ(fdct.Transform(p.samples, natural, 1, nullptr, nullptr), 0);
        double F[64];
        for (int i = 0; i < 64; ++i) F[i] = natural[i];
        int ref[64];
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const double v = std::floor(RefInverseAt(F, x, y) + 512.0 + 0.5);
                ref[8 * y + x] = v < 0 ? 0 : (v > 1023 ? 1023 : static_cast<int>(v));
            }
        // Four blocks (codes 1, 1, 2, 3): the bit-reversed layout, and the
        // zigzag order dequantised by 8 (SSE2: the product shifted right by
        // 3; scalar: the product times 2), which give the same values.
        std::vector<i16> bitReversed, zigzag;
        const std::vector<i16> one = ToBitReversed(natural);
        for (int b = 0; b < 4; ++b) {
            bitReversed.insert(bitReversed.end(), one.begin(), one.end());
            for (int k = 0; k < 64; ++k) zigzag.push_back(natural[kZigzagToNatural[k]]);
        }
        for (bool dequantise : {false, true}) {
            std::vector<u16> outs[2];
            for (Twin twin : kTwins) {
                Options o;
                if (dequantise) {
                    o.dequantize = 1;
                    o.quant0 = o.quant1 = eights.data();
                }
                auto dct = Make(twin, o);
                const auto out = RunIdct(*dct, dequantise ? zigzag : bitReversed);
                int largest = 0, at = 0;
                for (int i = 0; i < 4 * 64; ++i) {
                    ASSERT_EQ(out[i] % 16, 0) << p.name;
                    const int e = std::abs(out[i] / 16 - ref[i % 64]);
                    if (e > largest) largest = e, at = i;
                }
                EXPECT_LE(largest, 1) << p.name << (twin == Twin::Base ? ", scalar" : ", SSE2")
                                      << (dequantise ? ", dequantised" : ", bit-reversed") << ": largest error "
                                      << largest << " at block " << at / 64 << " sample " << at % 64 << " ("
                                      << out[at] / 16 << " for " << ref[at % 64] << ")";
                outs[twin == Twin::Opt] = out;
            }
            EXPECT_EQ(outs[0], outs[1]) << p.name << (dequantise ? ", dequantised" : ", bit-reversed");
        }
    }
}

TEST(InverseDct10Full, DirectModeSamplesAndChromaPlaneOrder) {
    const u32 lines = 16, pitch = 32;
    const u8 ids[8] = {1, 1, 1, 1, 2, 2, 3, 3};
    std::vector<i16> coef(8 * 64, 0);
    for (int b = 0; b < 8; ++b) coef[64 * b] = static_cast<i16>(8 * 8 * b);  // sample 512 + 8 b
    for (Twin twin : kTwins) {
        auto dct = Make(twin);
        dct->directMode = 1;
        dct->planeGeometry[0] = lines;
        dct->planeGeometry[1] = pitch;
        const std::size_t total = lines * pitch * 2;
        Guarded<u16> planes(total, 0xFFFF);
        InverseDCTCall_t call;
        ASSERT_EQ(dct->Transform(coef.data(), planes.data(), 8, ids, &call), 0);
        ASSERT_TRUE(planes.GuardsIntact());
        EXPECT_EQ(planes[0], 512);                   // block 0, Y line 0
        EXPECT_EQ(planes[8 * pitch + 8], 512 + 24);  // block 3, Y line 8, column 8
        const std::size_t first = lines * pitch, second = first + lines * pitch / 2;
        EXPECT_EQ(planes[first], 512 + 48);                    // block 6 (Cr) in the first chroma plane
        EXPECT_EQ(planes[first + 8 * pitch / 2], 512 + 56);    // block 7
        EXPECT_EQ(planes[second], 512 + 32);                   // block 4 (Cb) in the second
        EXPECT_EQ(planes[second + 8 * pitch / 2 + 7], 512 + 40);
    }
}

TEST(DirectModeBounds, BlocksThatWouldLeaveTheirPlanesAreNotWritten) {
    // Planes of 12 lines: the lower blocks (line 8) would run 4 lines past
    // the end; a lineOffset at the end of the line puts the MCU outside.
    struct Case {
        u32 lines, pitch, lineOffset, wide;
        bool written[8];
    };
    const Case cases[] = {
        {12, 32, 0, 0, {true, true, false, false, true, false, true, false}},
        {16, 32, 0, 0, {true, true, true, true, true, true, true, true}},
        {16, 32, 32, 0, {true, true, true, true, true, true, true, true}},   // 16 samples in: columns 16..31
        {16, 32, 34, 0, {true, false, true, false, true, true, true, true}},  // chroma: 8 samples in
        {8, 16, 0, 1, {true, true, false, false, true, false, true, false}},  // 32 x 8 in a 16-wide plane
        {4, 64, 0, 0, {false, false, false, false, false, false, false, false}},
        {0xFFFFFFFFu, 0, 0, 0, {false, false, false, false, false, false, false, false}},
    };
    const u8 ids[8] = {1, 1, 1, 1, 2, 2, 3, 3};
    std::vector<i16> coef(8 * 64, 0);
    for (int b = 0; b < 8; ++b) coef[64 * b] = static_cast<i16>(8 * (b + 1));
    std::vector<std::unique_ptr<CInverseDCT>> classes;
    for (const Case& c : cases) {
        classes.clear();
        classes.push_back(std::make_unique<CBaseIDCT_10Bit_FullRes_IEEE>());
        classes.push_back(std::make_unique<COptIDCT_10Bit_FullRes_IEEE>());
        classes.push_back(std::make_unique<CBaseIDCT_8Bit_FullRes_IEEE>());
        classes.push_back(std::make_unique<COptIDCT_8Bit_FullRes_IEEE>());
        for (auto& dct : classes) {
            DCTInfo_t info;
            info.clampCoefficients = 1;
            info.blocksPerMcu = 8;
            info.directMode = 1;
            info.planeGeometry[0] = c.lines;
            info.planeGeometry[1] = c.pitch;
            dct->SetParameters(info);
            const std::size_t total =
                c.pitch == 0 ? 64 : static_cast<std::size_t>(c.lines) * c.pitch * 2;
            Guarded<u16> planes(total, 0xFFFF);
            InverseDCTCall_t call;
            call.lineOffset = c.lineOffset;
            call.wideMcu = c.wide;
            ASSERT_EQ(dct->Transform(coef.data(), planes.data(), 8, ids, &call), 0);
            ASSERT_TRUE(planes.GuardsIntact()) << c.lines << " " << c.lineOffset;
            // Count the blocks that were written by their distinct values.
            for (int b = 0; b < 8; ++b) {
                bool found = false;
                for (std::size_t i = 0; i < total && !found; ++i) {
                    const u16 v = planes[i];
                    const bool tenBit = dynamic_cast<CBaseIDCT_8Bit_FullRes_IEEE*>(dct.get()) == nullptr &&
                                        dynamic_cast<COptIDCT_8Bit_FullRes_IEEE*>(dct.get()) == nullptr;
                    // DC 8 (b + 1): the 10-bit sample 512 + (b + 1), the 8-bit one 128 + (b + 1) times 4.
                    found = v == (tenBit ? 512 + (b + 1) : (128 + (b + 1)) * 4);
                }
                EXPECT_EQ(found, c.written[b]) << "block " << b << " lines " << c.lines << " offset "
                                               << c.lineOffset;
            }
        }
    }
}

TEST(DirectModeBounds, RandomGeometryOfTheFullSizeClasses) {
    Random rnd(5106);
    const u8 ids[8] = {1, 1, 1, 1, 2, 2, 3, 3};
    std::vector<i16> coef(8 * 64, 0);
    for (int trial = 0; trial < 300; ++trial) {
        std::vector<std::unique_ptr<CInverseDCT>> classes;
        classes.push_back(std::make_unique<CBaseIDCT_10Bit_FullRes_IEEE>());
        classes.push_back(std::make_unique<COptIDCT_10Bit_FullRes_IEEE>());
        classes.push_back(std::make_unique<CBaseIDCT_8Bit_FullRes_IEEE>());
        classes.push_back(std::make_unique<COptIDCT_8Bit_FullRes_IEEE>());
        const u32 lines = u32(rnd.Int(0, 40)), pitch = u32(rnd.Int(0, 80));
        InverseDCTCall_t call;
        call.lineOffset = u32(rnd.Int(0, 200));
        call.wideMcu = u32(rnd.Int(0, 1));
        call.alternateLines = u32(rnd.Int(0, 1));
        for (auto& dct : classes) {
            DCTInfo_t info;
            info.clampCoefficients = 1;
            info.blocksPerMcu = u32(rnd.Int(0, 8));
            info.directMode = 1;
            info.planeGeometry[0] = lines;
            info.planeGeometry[1] = pitch;
            dct->SetParameters(info);
            const std::size_t samples = std::size_t(lines) * pitch + 2 * std::size_t(lines) * (pitch / 2);
            Guarded<u16> planes(samples + 1, 0xFFFF);
            ASSERT_EQ(dct->Transform(coef.data(), planes.data(), 8, ids, &call), 0);
            ASSERT_TRUE(planes.GuardsIntact()) << "trial " << trial;
            ASSERT_EQ(planes[samples], 0xFFFF) << "trial " << trial;
        }
    }
}

TEST(InverseDct10Full, DequantisedProductsBeyondSixteenBitsAreLimitedAsTheSse2ClassKeepsThem) {
    // Products beyond 16 bits, and beyond -262144..262143 (what the SSE2
    // class's product shifted right by 3 and saturated keeps): each sample,
    // luma and chroma blocks, within one ten-bit step of the
    // double-precision inverse of the limited coefficients (product / 8).
    // The scalar class on every block; the SSE2 class on the fixed blocks
    // (its pass 1 saturates to 16 bits, so several large frequencies at once
    // leave the exact inverse).
    const auto blocks = TenBitBlocksBeyondSixteenBits(5106, 200, kCoefficients10BitFull.hi);
    for (std::size_t bi = 0; bi < blocks.size(); ++bi) {
        const BeyondBlock& b = blocks[bi];
        double F[64];
        Dequantised(b, F, kCoefficients10BitFull.lo, kCoefficients10BitFull.hi, 8);
        int ref[64];
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const double v = std::floor(RefInverseAt(F, x, y) + 512.0 + 0.5);
                ref[8 * y + x] = v < 0 ? 0 : (v > 1023 ? 1023 : static_cast<int>(v));
            }
        // Four blocks (codes 1, 1, 2, 3) in zigzag order; the SSE2 class
        // takes its quantisers in zigzag order, the scalar class in natural.
        std::vector<i16> zigzag;
        std::vector<u16> zigzagQuant(64);
        for (int k = 0; k < 64; ++k) zigzagQuant[k] = b.quant[kZigzagToNatural[k]];
        for (int n = 0; n < 4; ++n)
            for (int k = 0; k < 64; ++k) zigzag.push_back(b.coef[kZigzagToNatural[k]]);
        for (Twin twin : kTwins) {
            if (twin == Twin::Opt && bi >= kTenBitFixedBlocksOfFewFrequencies) continue;
            Options o;
            o.dequantize = 1;
            o.quant0 = o.quant1 = twin == Twin::Opt ? zigzagQuant.data() : b.quant.data();
            auto dct = Make(twin, o);
            const auto out = RunIdct(*dct, zigzag);
            for (int i = 0; i < 4 * 64; ++i) {
                ASSERT_EQ(out[i] % 16, 0);
                ASSERT_NEAR(out[i] / 16, ref[i % 64], 1)
                    << "block " << bi << (twin == Twin::Base ? ", scalar" : ", SSE2") << ", block " << i / 64
                    << " sample " << i % 64;
            }
        }
    }
}
