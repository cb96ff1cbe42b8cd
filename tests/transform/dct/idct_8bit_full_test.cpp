// Inverse 8x8 DCT of 8-bit samples at full size: both twins.
#include <gtest/gtest.h>

#include <memory>

#include "dct_test_util.h"
#include "transform/dct/dct_tables.h"
#include "transform/dct/fdct_8bit.h"
#include "transform/dct/idct_8bit_full.h"

using namespace dcttest;

namespace {

// Default component codes, one per block. The tests below show code 1 selecting quantTable[0] and
// codes 2, 3 and 0 selecting quantTable[1]. The Opt twin also leaves a block unwritten when its
// skip test reads code 0, so these values affect more than the choice of table.
const u8 kIds[8] = {1, 1, 2, 3, 0, 0, 0, 0};

// Base stands for CBaseIDCT_8Bit_FullRes_IEEE and Opt for COptIDCT_8Bit_FullRes_IEEE. Tests loop
// over both where the two must agree, and name one where they differ.
enum class Twin { Base, Opt };

// The settings that tests vary, with defaults meaning no dequantisation, limited coefficients and
// clamped output. The table pointers are borrowed and reach the transform as addresses, so the
// arrays behind them must outlive every Transform call made with them.
struct Options {
    u32 dequantize = 0;
    u32 clampCoefficients = 1;
    u32 unclampedOutput = 0;
    u32 transposeInput = 0;
    u32 reorderInput = 0;
    u32 mismatchControl = 0;
    u32 blocksPerMcu = 4;
    const u16* quant0 = nullptr;
    const u16* quant1 = nullptr;
};

// Builds the chosen twin and passes the options through SetParameters, which also makes it ready
// for Transform. Direct mode and plane geometry have no option here, so tests that need them set
// the members on the returned object afterwards.
std::unique_ptr<CInverseDCT> Make(Twin twin, const Options& o = Options()) {
    std::unique_ptr<CInverseDCT> dct;
    if (twin == Twin::Base) dct = std::make_unique<CBaseIDCT_8Bit_FullRes_IEEE>();
    else dct = std::make_unique<COptIDCT_8Bit_FullRes_IEEE>();
    DCTInfo_t info;
    info.resolution = 1;
    info.singleField = 1;
    // The names differ on the two sides: quantByComponent in the info structure arrives as the
    // dequantize member of the transform.
    info.quantByComponent = o.dequantize;
    info.clampCoefficients = o.clampCoefficients;
    info.unclampedOutput = o.unclampedOutput;
    info.transposeInput = o.transposeInput;
    info.reorderInput = o.reorderInput;
    info.mismatchControl = o.mismatchControl;
    info.blocksPerMcu = o.blocksPerMcu;
    info.quantTable[0] = o.quant0;
    info.quantTable[1] = o.quant1;
    dct->SetParameters(info);
    return dct;
}

// Transforms `blocks` coefficient blocks into a guarded output buffer that
// starts filled with `fill`; checks the guards.
std::vector<u16> RunIdct(CInverseDCT& dct, const std::vector<i16>& coef, const u8* ids = kIds,
                         u16 fill = 0xBEEF) {
    // The vector must hold whole blocks of 64. A remainder would be copied into the input but not
    // counted here, so it would not be transformed.
    const std::size_t blocks = coef.size() / 64;
    Guarded<i16> in(coef.size());
    std::memcpy(in.data(), coef.data(), coef.size() * sizeof(i16));
    // A block the transform does not write keeps the fill value. The default 0xBEEF is 47 modulo
    // 64, so it cannot be mistaken for a clamped sample, which is a multiple of 64.
    Guarded<u16> out(coef.size(), fill);
    InverseDCTCall_t call;
    // EXPECT rather than ASSERT, because ASSERT macros return without a value and so do not
    // compile in a function that returns a vector. A failure is recorded and the helper still
    // returns the buffer.
    EXPECT_EQ(dct.Transform(in.data(), out.data(), static_cast<u16>(blocks), ids, &call), 0);
    EXPECT_TRUE(out.GuardsIntact());
    EXPECT_TRUE(in.GuardsIntact());
    return std::vector<u16>(out.data(), out.data() + coef.size());
}

// One block with a single coefficient at `index`.
std::vector<i16> Single(int index, i16 value) {
    // The index is a position in whatever input order the transform is set to, not a fixed
    // frequency. Position 0 is the DC in all of the orders.
    std::vector<i16> b(64, 0);
    b[index] = value;
    return b;
}

// Samples (before the times-64) of row `row` of block 0.
std::vector<int> Row(const std::vector<u16>& out, int row, int block = 0) {
    std::vector<int> r;
    // Blocks lie one after another, 64 samples each, so row 7 of block 1 starts at 64 + 56 = 120.
    // The integer division drops any remainder, so tests that care about exact multiples of 64
    // check the raw value as well.
    for (int x = 0; x < 8; ++x) r.push_back(out[64 * block + 8 * row + x] / 64);
    return r;
}

}  // namespace

// Pins the order of the entry checks: readiness first, then null data pointers, then the block
// count. A new object answers -1 until SetParameters has run.
TEST(InverseDct8Full, EntryChecksAndDefaults) {
    for (Twin twin : {Twin::Base, Twin::Opt}) {
        std::unique_ptr<CInverseDCT> dct;
        if (twin == Twin::Base) dct = std::make_unique<CBaseIDCT_8Bit_FullRes_IEEE>();
        else dct = std::make_unique<COptIDCT_8Bit_FullRes_IEEE>();
        EXPECT_EQ(dct->singleField, 1u);
        EXPECT_EQ(dct->ready, 0u);
        EXPECT_EQ(dct->quantTable[0], nullptr);
        // Both data pointers are null as well, yet the result is -1 and not -2, which shows that
        // the readiness test comes before the pointer test.
        EXPECT_EQ(dct->Transform(nullptr, nullptr, 4, kIds, nullptr), -1);
        DCTInfo_t info;
        info.blocksPerMcu = 4;
        dct->SetParameters(info);
        Guarded<i16> in(64, 0);
        Guarded<u16> out(64, 0x1234);
        EXPECT_EQ(dct->Transform(nullptr, out.data(), 1, kIds, nullptr), -2);
        EXPECT_EQ(dct->Transform(in.data(), nullptr, 1, kIds, nullptr), -2);
        // Zero blocks count as success, and the loop below confirms that the output keeps its fill
        // value.
        EXPECT_EQ(dct->Transform(in.data(), out.data(), 0, kIds, nullptr), 0);
        for (int i = 0; i < 64; ++i) ASSERT_EQ(out[i], 0x1234);
        EXPECT_TRUE(out.GuardsIntact());
    }
}

// Most members get a different value, so a copy that lands in the wrong member shows up. The
// tables are compared by address: the transform keeps the caller's pointers and does not copy the
// 64 entries.
TEST(InverseDct8Full, SetParametersCopiesEveryMember) {
    COptIDCT_8Bit_FullRes_IEEE dct;
    const u16 table[2][64] = {};
    DCTInfo_t info;
    info.flagA = 3;
    info.flagB = 4;
    info.fieldOrder = 16;
    info.resolution = 2;
    info.singleField = 0;
    info.directMode = 1;
    for (int i = 0; i < 5; ++i) info.planeGeometry[i] = 10 + i;
    info.quantByComponent = 1;
    info.quantTable[0] = table[0];
    info.quantTable[1] = table[1];
    info.blocksPerMcu = 6;
    info.mismatchControl = 1;
    info.reorderInput = 2;
    info.clampCoefficients = 3;
    info.unclampedOutput = 4;
    info.transposeInput = 5;
    EXPECT_EQ(dct.SetParameters(info), 0);
    EXPECT_EQ(dct.flagA, 3);
    EXPECT_EQ(dct.flagB, 4);
    EXPECT_EQ(dct.fieldOrder, 16u);
    EXPECT_EQ(dct.resolution, 2u);
    EXPECT_EQ(dct.singleField, 0u);
    EXPECT_EQ(dct.directMode, 1u);
    // planeGeometry[i] was set to 10 + i, so the last entry holds 14. An array copy that stops
    // early fails here.
    EXPECT_EQ(dct.planeGeometry[4], 14u);
    EXPECT_EQ(dct.dequantize, 1u);
    EXPECT_EQ(dct.quantTable[0], table[0]);
    EXPECT_EQ(dct.quantTable[1], table[1]);
    EXPECT_EQ(dct.blocksPerMcu, 6);
    EXPECT_EQ(dct.mismatchControl, 1u);
    EXPECT_EQ(dct.reorderInput, 2u);
    EXPECT_EQ(dct.clampCoefficients, 3u);
    EXPECT_EQ(dct.unclampedOutput, 4u);
    EXPECT_EQ(dct.transposeInput, 5u);
    EXPECT_EQ(dct.ready, 1u);
}

// A lone DC adds DC / 8 to the level shift of 128. DC 100 gives 140.5, an exact tie, which even
// rows round up to 141 and odd rows down to 140. DC 2000 is limited to 1023, giving 255.875, which
// rounds to 256 and is clamped to 255.
TEST(InverseDct8Full, DcOnlyBlocks) {
    // DC value -> sample on even rows / odd rows.
    const int cases[][3] = {{0, 128, 128},   {100, 141, 140},  {4, 129, 128},   {1, 128, 128},
                            {2, 128, 128},   {3, 128, 128},    {1023, 255, 255}, {-1024, 0, 0},
                            {2000, 255, 255}, {-2000, 0, 0}};
    for (Twin twin : {Twin::Base, Twin::Opt}) {
        auto dct = Make(twin);
        for (const auto& c : cases) {
            // The narrowing to i16 loses nothing, as the cases lie within -2000..2000.
            const auto out = RunIdct(*dct, Single(0, static_cast<i16>(c[0])), kIds);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    ASSERT_EQ(out[8 * y + x], (y % 2 == 0 ? c[1] : c[2]) * 64)
                        << "DC " << c[0] << " twin " << int(twin);
        }
    }
}

// The same horizontal frequency 1 sits at a different index in each order. In the default
// bit-reversed order the column number 001 becomes 100, that is 4, and selects the row, so the
// index is 4 x 8 = 32. In natural and zigzag order it is index 1.
TEST(InverseDct8Full, SingleHorizontalFrequencyInEveryInputOrder) {
    // Value 100 contributes 100 / 4 / sqrt(2) = 17.68 times a cosine. At column 0 the factor is
    // 0.981, giving 17.3 and a sample of 145; the right half mirrors this below 128. No sample is
    // near a tie, so even and odd rows agree.
    const std::vector<int> expected = {145, 143, 138, 131, 125, 118, 113, 111};
    struct Case {
        Twin twin;
        Options o;
        int index;
    };
    Options transpose;
    transpose.transposeInput = 1;
    Options zigzag;
    zigzag.reorderInput = 1;
    const Case cases[] = {{Twin::Base, Options(), 32}, {Twin::Opt, Options(), 32},
                          {Twin::Base, transpose, 1},  {Twin::Opt, transpose, 1},
                          {Twin::Opt, zigzag, 1}};
    // Zigzag input is tried with the Opt twin alone.
    for (const auto& c : cases) {
        auto dct = Make(c.twin, c.o);
        const auto out = RunIdct(*dct, Single(c.index, 100));
        for (int y = 0; y < 8; ++y) ASSERT_EQ(Row(out, y), expected) << "row " << y << " index " << c.index;
    }
}

// In this mode the output is the plain signed result, neither shifted by 128 nor multiplied by 64,
// so the u16 buffer has to be read back as i16.
TEST(InverseDct8Full, UnclampedOutputIsSignedWithoutLevelShift) {
    Options o;
    o.unclampedOutput = 1;
    for (Twin twin : {Twin::Base, Twin::Opt}) {
        auto dct = Make(twin, o);
        const auto plus = RunIdct(*dct, Single(0, 100));
        const auto minus = RunIdct(*dct, Single(0, -100));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // 12.5 is held as 800 in units of 1/64. Even rows compute (800 + 32) >> 6 = 13 and
                // odd rows (800 + 31) >> 6 = 12.
                EXPECT_EQ(static_cast<i16>(plus[8 * y + x]), y % 2 == 0 ? 13 : 12);
                // For -800 the sums are -768 on even rows, exactly -12, and -769 on odd rows,
                // which the arithmetic shift takes down to -13. Rounding is therefore not
                // symmetric about zero.
                EXPECT_EQ(static_cast<i16>(minus[8 * y + x]), y % 2 == 0 ? -12 : -13);
            }
    }
}

// Mixes coefficients from different rows and columns, so that swapped axes change the result. With
// transposeInput set, the index is 8 x row + column, as the pairs beside the values show.
TEST(InverseDct8Full, NaturalOrderBlockOfSeveralCoefficients) {
    std::vector<i16> block(64, 0);
    block[0] = 50;            // (0, 0)
    block[5] = 12;            // (0, 5)
    block[8 + 1] = 30;        // (1, 1)
    block[16 + 3] = -20;      // (2, 3)
    block[32] = -9;           // (4, 0)
    block[63] = 5;            // (7, 7)
    Options o;
    o.transposeInput = 1;
    for (Twin twin : {Twin::Base, Twin::Opt}) {
        auto dct = Make(twin, o);
        const auto out = RunIdct(*dct, block);
        // Rows 0 and 7 are enough to cover the first and the last line of the block and both of
        // the row rounding offsets.
        EXPECT_EQ(Row(out, 0), (std::vector<int>{138, 138, 142, 139, 128, 124, 128, 129}));
        EXPECT_EQ(Row(out, 7), (std::vector<int>{123, 126, 134, 136, 130, 132, 140, 143}));
    }
}

// Keeps a known difference between the twins in place. The exact samples in columns 3 and 4 are
// about 122.5001 and 133.4999, so near to a tie that the smallest error in scaling the input
// decides them: Opt gives 123 and 133, Base 122 and 134. The other columns agree.
TEST(InverseDct8Full, InputScalingRoundsDifferentlyPerTwin) {
    Options o;
    o.transposeInput = 1;
    auto opt = Make(Twin::Opt, o);
    auto base = Make(Twin::Base, o);
    const auto a = RunIdct(*opt, Single(3, 56));
    const auto b = RunIdct(*base, Single(3, 56));
    for (int y = 0; y < 8; ++y) {
        EXPECT_EQ(Row(a, y), (std::vector<int>{136, 126, 118, 123, 133, 138, 130, 120}));
        EXPECT_EQ(Row(b, y), (std::vector<int>{136, 126, 118, 122, 134, 138, 130, 120}));
    }
}

// Coefficient 10 times quantiser 10 is the DC of 100 used above, hence 141 and 140 again. The
// second half uses a product that does not fit in 16 bits.
TEST(InverseDct8Full, Dequantisation) {
    u16 q10[64], q256[64];
    for (int i = 0; i < 64; ++i) {
        q10[i] = 10;
        q256[i] = 256;
    }
    for (Twin twin : {Twin::Base, Twin::Opt}) {
        Options o;
        o.dequantize = 1;
        o.quant0 = q10;
        o.quant1 = q10;
        // The temporary made by Make lives until the end of the whole expression, so RunIdct can
        // use it through a reference and nothing is kept afterwards.
        const auto out = RunIdct(*Make(twin, o), Single(0, 10));
        for (int y = 0; y < 8; ++y) ASSERT_EQ(out[8 * y], (y % 2 == 0 ? 141 : 140) * 64);
        // 256 x 256 (65,536, whose low 16 bits are 0): limited to 1023, 255
        // everywhere.
        o.quant0 = q256;
        const auto big = RunIdct(*Make(twin, o), Single(0, 256));
        for (int i = 0; i < 64; ++i) ASSERT_EQ(big[i], 255 * 64);
    }
}

// Code 1 takes the first table and the other codes the second. For code 0 the twins part ways:
// Base transforms the block with the second table, while Opt leaves its output untouched.
TEST(InverseDct8Full, ComponentCodesChooseTablesAndTheSse2ClassSkipsCodeZero) {
    u16 q1[64], q2[64];
    for (int i = 0; i < 64; ++i) {
        q1[i] = 1;
        q2[i] = 2;
    }
    Options o;
    o.dequantize = 1;
    o.quant0 = q1;
    o.quant1 = q2;
    std::vector<i16> coef(4 * 64, 0);
    for (int b = 0; b < 4; ++b) coef[64 * b] = 50;  // DC 50: 134 / 134 with q 1, 141 / 140 with q 2
    const u8 ids[8] = {1, 0, 2, 3, 0, 0, 0, 0};
    // The fill 0x7777 is what a skipped block must still contain. It is not a multiple of 64, so
    // no clamped sample can look like it.
    const auto opt = RunIdct(*Make(Twin::Opt, o), coef, ids, 0x7777);
    const auto base = RunIdct(*Make(Twin::Base, o), coef, ids, 0x7777);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(opt[64 + i], 0x7777);                           // skipped
        EXPECT_EQ(base[64 + i], ((i / 8) % 2 == 0 ? 141 : 140) * 64);  // code 0: quantTable[1]
        EXPECT_EQ(opt[128 + i], ((i / 8) % 2 == 0 ? 141 : 140) * 64);
        EXPECT_EQ(opt[i], base[i]);
    }
}

// Two different wraps meet here. The table is chosen by the code at the block number modulo 8, so
// blocks 4 and 5 read code 0 and use the second table. Opt still writes them, because with four
// blocks per MCU its skip test wraps at 4 and reads code 1 for both.
TEST(InverseDct8Full, SixBlocksTakeTheirCodesModuloEight) {
    u16 q1[64], q2[64];
    for (int i = 0; i < 64; ++i) {
        q1[i] = 1;
        q2[i] = 2;
    }
    Options o;
    o.dequantize = 1;
    o.quant0 = q1;
    o.quant1 = q2;
    std::vector<i16> coef(6 * 64, 0);
    for (int b = 0; b < 6; ++b) coef[64 * b] = 50;
    const u8 ids[8] = {1, 1, 2, 3, 0, 0, 0, 0};
    for (Twin twin : {Twin::Base, Twin::Opt}) {
        const auto out = RunIdct(*Make(twin, o), coef, ids);
        for (int b = 0; b < 6; ++b) {
            const bool second = b >= 2;  // blocks 2..5: codes 2, 3, 0, 0 -> quantTable[1]
            // DC 50 gives 128 + 6.25 = 134 with quantiser 1, and 128 + 12.5 = 141 on an even row
            // with quantiser 2.
            EXPECT_EQ(out[64 * b], (second ? 141 : 134) * 64) << b;
        }
    }
}

TEST(InverseDct8Full, RandomBlocksMatchTheDoublePrecisionInverseWithinOne) {
    // Coefficients of real picture content: the forward transform of random
    // smooth blocks, quantised coarsely or finely.
    Random rnd(42);
    CBaseFDCT_8Bit_FullRes_IEEE fdct;
    DCTInfo_t finfo;
    finfo.flagA = 0;
    finfo.blocksPerMcu = 1;
    fdct.SetParameters(finfo);
    fdct.SelectKernel(1);  // natural order
    auto base = Make(Twin::Base);
    auto opt = Make(Twin::Opt);
    int twinDiffs = 0;
    for (int trial = 0; trial < 400; ++trial) {
        i16 samples[64];
        // The block is a random level plus noise of random strength. A spread of 0 gives a flat
        // block with a DC term alone, while a large one fills all the frequencies.
        const int base0 = rnd.Int(-100, 100), spread = rnd.Int(0, 120);
        for (int i = 0; i < 64; ++i) samples[i] = static_cast<i16>(Clamp(base0 + rnd.Int(-spread, spread), -128, 127));
        i16 natural[64];
        fdct.Transform(samples, natural, 1, nullptr, nullptr);
        // The step runs through 1 to 9. Dividing and multiplying back truncates towards zero, so
        // with step 5 a coefficient of 17 becomes 15 and one of -4 becomes 0.
        const int step = 1 + trial % 9;
        for (int i = 0; i < 64; ++i) natural[i] = static_cast<i16>(natural[i] / step * step);
        double F[64];
        for (int i = 0; i < 64; ++i) F[i] = natural[i];
        // The reference works on natural order, but both transforms were made with default options
        // and expect bit-reversed input. Passing them the natural block would compare different
        // pictures.
        const auto bitrev = ToBitReversed(natural);
        const auto a = RunIdct(*base, bitrev);
        const auto b = RunIdct(*opt, bitrev);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // The reference is computed from the quantised coefficients rather than the
                // original samples, so the loss from quantisation does not count as an error of
                // the inverse.
                const int ref = RefSample(RefInverseAt(F, x, y));
                ASSERT_NEAR(a[8 * y + x] / 64, ref, 1) << "trial " << trial;
                ASSERT_NEAR(b[8 * y + x] / 64, ref, 1) << "trial " << trial;
                ASSERT_NEAR(a[8 * y + x] / 64, b[8 * y + x] / 64, 1);
                twinDiffs += a[8 * y + x] != b[8 * y + x];
                ASSERT_EQ(a[8 * y + x] % 64, 0);
            }
    }
    // At most one sample in ten may differ: fewer than 2560 of the 25,600. The tolerance of 1
    // alone would let the twins drift apart on every sample.
    EXPECT_LT(twinDiffs, 400 * 64 / 10);  // the twins differ in a few samples only
}

// The input order affects how coefficients are loaded and not the arithmetic, so results are
// compared for exact equality, each twin against its own bit-reversed result.
TEST(InverseDct8Full, NaturalAndZigzagInputGiveTheBitReversedResult) {
    Random rnd(7);
    Options t;
    t.transposeInput = 1;
    Options z;
    z.reorderInput = 1;
    for (int trial = 0; trial < 50; ++trial) {
        std::vector<i16> natural(64);
        for (auto& c : natural) c = static_cast<i16>(rnd.Int(-60, 60));
        std::vector<i16> zig(64);
        // The table maps a zigzag position to its natural index, so the zigzag list is filled by
        // reading through it. Using it the other way round would build the inverse permutation.
        for (int k = 0; k < 64; ++k) zig[k] = natural[kZigzagToNatural[k]];
        const auto bitrev = ToBitReversed(natural.data());
        for (Twin twin : {Twin::Base, Twin::Opt}) {
            const auto ref = RunIdct(*Make(twin), bitrev);
            EXPECT_EQ(RunIdct(*Make(twin, t), natural), ref);
            if (twin == Twin::Opt) {
                EXPECT_EQ(RunIdct(*Make(twin, z), zig), ref);
            }
        }
    }
}

TEST(InverseDct8Full, Sse2CoefficientSaturationAndMismatchControl) {
    Options o;
    auto plain = Make(Twin::Opt, o);
    // Coefficients beyond -1024..1023 are saturated before the transform.
    std::vector<i16> big = Single(32, 5000), limit = Single(32, 1023);
    // 5000 is limited to 1023, so both blocks must give identical output. This relies on
    // clampCoefficients being 1 by default.
    EXPECT_EQ(RunIdct(*plain, big), RunIdct(*plain, limit));
    // Mismatch control: with an even coefficient sum, S[63] gets its lowest
    // bit inverted; with an odd sum nothing changes.
    o.mismatchControl = 1;
    auto mm = Make(Twin::Opt, o);
    std::vector<i16> even = Single(0, 100), flipped = Single(0, 100), odd = Single(0, 101);
    // The sum 100 is even, so the control turns the 0 at position 63 into 1, which this block
    // already contains. Position 63 is the same frequency in natural and bit-reversed order, since
    // 111 reversed is still 111.
    flipped[63] = 1;
    EXPECT_EQ(RunIdct(*mm, even), RunIdct(*plain, flipped));
    // The sum 101 is odd, so the control must leave the block alone.
    EXPECT_EQ(RunIdct(*mm, odd), RunIdct(*plain, odd));
}

// One option value means different things to the twins. For the same DC of 100, Opt returns the
// shifted sample 141 times 64, while Base returns the bare signed 13.
TEST(InverseDct8Full, UnclampedModesOfEachTwin) {
    // Mode 2 in the SSE2 class: the level-shifted value times 64 without the
    // clamp; any non-zero mode in the scalar class: (y + 32 / 31) >> 6.
    Options o;
    o.unclampedOutput = 2;
    const auto opt = RunIdct(*Make(Twin::Opt, o), Single(0, 100));
    const auto base = RunIdct(*Make(Twin::Base, o), Single(0, 100));
    for (int y = 0; y < 8; ++y) {
        EXPECT_EQ(opt[8 * y], (y % 2 == 0 ? 141 : 140) * 64);
        EXPECT_EQ(static_cast<i16>(base[8 * y]), y % 2 == 0 ? 13 : 12);
    }
    // Beyond 255: no clamp in the SSE2 mode 2 (DC 1023: 128 + 127.9 rounds to 256).
    const auto high = RunIdct(*Make(Twin::Opt, o), Single(0, 1023));
    EXPECT_EQ(high[0], 256 * 64);
    // The same block in the default mode ends at 255, which shows that the clamp is all that
    // separates it from the 256 above.
    EXPECT_EQ(RunIdct(*Make(Twin::Opt), Single(0, 1023))[0], 255 * 64);
}

// With four blocks per MCU, block 4 would read entry 0 and be written. Here it reads entry 4,
// which is code 0, and is skipped. Block 5 has code 2 and is written.
TEST(InverseDct8Full, Sse2SkipTestWithoutBlocksPerMcuReadsTheCodeItself) {
    // blocksPerMcu 0: no division by zero; the skip test reads entry i mod 8.
    Options o;
    o.blocksPerMcu = 0;
    auto dct = Make(Twin::Opt, o);
    std::vector<i16> coef(6 * 64, 0);
    const u8 ids[8] = {1, 1, 2, 3, 0, 2, 0, 0};
    const auto out = RunIdct(*dct, coef, ids, 0x4444);
    // A written block of zero coefficients is mid-grey, 128 x 64 = 8192. The skipped block still
    // holds its fill.
    for (int b = 0; b < 6; ++b) EXPECT_EQ(out[64 * b], b == 4 ? 0x4444 : 8192) << b;
}

// Coefficient 100 tells the two outcomes apart: 141 when it is used as it stands, and 128 when the
// block is treated as zeros.
TEST(InverseDct8Full, DequantiseValuesOtherThanZeroAndOne) {
    // SSE2: taken as 0 (coefficients used as they are); scalar: a block of zeros.
    Options o;
    o.dequantize = 2;
    const auto opt = RunIdct(*Make(Twin::Opt, o), Single(0, 100));
    const auto base = RunIdct(*Make(Twin::Base, o), Single(0, 100));
    EXPECT_EQ(opt[0], 141 * 64);
    EXPECT_EQ(base[0], 128 * 64);
}

// Neither the code list nor the call structure is needed for an ordinary one-block transform.
// Missing tables behave as quantisers of 1, so DC 100 still gives 141 on row 0.
TEST(InverseDct8Full, NullOptionalArgumentsAreSafe) {
    Options o;
    o.dequantize = 1;  // tables missing: quantisers of 1
    for (Twin twin : {Twin::Base, Twin::Opt}) {
        auto dct = Make(twin, o);
        Guarded<i16> in(64, 0);
        in[0] = 100;
        Guarded<u16> out(64);
        EXPECT_EQ(dct->Transform(in.data(), out.data(), 1, nullptr, nullptr), 0);
        EXPECT_EQ(out[0], 141 * 64);
        EXPECT_TRUE(out.GuardsIntact());
    }
}

// Direct mode ---------------------------------------------------------------

namespace {

// One block layout for direct mode: the two call flags and the place where each of the eight
// blocks must land. Lines and columns are counted in samples of the block's own plane, before the
// line offset is added.
struct DirectCase {
    u32 wideMcu, alternateLines;
    // Expected (plane, line, column) of row 0 of blocks 0..7; plane 0 Y, 1 Cb, 2 Cr.
    int place[8][3];
    // Distance in lines between successive rows of a block: 1 for adjacent lines, 2 when blocks
    // are interleaved on alternate lines.
    int spacing;
};

}  // namespace

// In direct mode the output is one buffer with Y, Cb and Cr in sequence. With these sizes Y takes
// 1280 samples, Cb starts at 1280 and Cr at 1920, for 2560 in all.
TEST(InverseDct8Full, DirectModePlacesBlocksInThreePlanes) {
    const u32 lines = 20, pitch = 64;  // Y 64 samples per line, chroma 32
    const u32 lineOffset = 16;         // bytes: 8 luma samples, 4 chroma samples in
    const DirectCase cases[] = {
        {0, 0, {{0, 0, 0}, {0, 0, 8}, {0, 8, 0}, {0, 8, 8}, {1, 0, 0}, {1, 8, 0}, {2, 0, 0}, {2, 8, 0}}, 1},
        {0, 1, {{0, 0, 0}, {0, 0, 8}, {0, 1, 0}, {0, 1, 8}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}}, 2},
        {1, 0, {{0, 0, 0}, {0, 0, 8}, {0, 0, 16}, {0, 0, 24}, {1, 0, 0}, {1, 0, 8}, {2, 0, 0}, {2, 0, 8}}, 1},
        {1, 1, {{0, 0, 0}, {0, 0, 8}, {0, 0, 16}, {0, 0, 24}, {1, 0, 0}, {1, 0, 8}, {2, 0, 0}, {2, 0, 8}}, 1},
    };
    // Blocks with distinct DC values; codes 1 for the luma blocks.
    const u8 ids[8] = {1, 1, 1, 1, 2, 2, 3, 3};
    std::vector<i16> coef(8 * 64, 0);
    // Block b gets DC 64 (b + 1), which raises its samples by 8 (b + 1): 136 for block 0 and 192
    // for block 7. Distinct levels reveal a block that lands in another's place.
    for (int b = 0; b < 8; ++b) coef[64 * b] = static_cast<i16>(8 * (b + 1) * 8);  // +8 (b + 1) in the sample
    for (Twin twin : {Twin::Base, Twin::Opt}) {
        for (const auto& c : cases) {
            auto dct = Make(twin);
            // These members are set after Make, because SetParameters inside it copies the info
            // structure over them. The first two geometry entries are the luma line count and the
            // luma pitch in samples.
            dct->directMode = 1;
            dct->planeGeometry[0] = lines;
            dct->planeGeometry[1] = pitch;
            const std::size_t total = lines * pitch * 2;  // Y + Cb + Cr
            // The largest sample in direct mode is 255 x 4 = 1020, so 0xFFFF marks a place that
            // was not written.
            Guarded<u16> planes(total, 0xFFFF);
            Guarded<i16> in(coef.size());
            std::memcpy(in.data(), coef.data(), coef.size() * sizeof(i16));
            InverseDCTCall_t call;
            call.wideMcu = c.wideMcu;
            call.alternateLines = c.alternateLines;
            call.lineOffset = lineOffset;
            ASSERT_EQ(dct->Transform(in.data(), planes.data(), 8, ids, &call), 0);
            ASSERT_TRUE(planes.GuardsIntact());
            std::vector<int> written(total, 0);
            for (int b = 0; b < 8; ++b) {
                const int plane = c.place[b][0];
                const std::size_t planePitch = plane == 0 ? pitch : pitch / 2;
                const std::size_t base = plane == 0 ? 0 : (plane == 1 ? lines * pitch : lines * pitch + lines * pitch / 2);
                // The offset is in bytes and samples take two each, so 16 bytes are 8 luma
                // samples. Chroma planes are half as wide and start 4 samples in.
                const std::size_t x0 = plane == 0 ? lineOffset / 2 : lineOffset / 4;
                // Direct mode scales samples by 4 and not by 64, so block 0 is 136 x 4 = 544.
                const u16 expected = static_cast<u16>((128 + 8 * (b + 1)) * 4);
                const std::size_t rowStride = (b < 4 ? pitch : pitch / 2) * c.spacing;
                for (int r = 0; r < 8; ++r)
                    for (int x = 0; x < 8; ++x) {
                        const std::size_t at = base + c.place[b][1] * planePitch + r * rowStride + x0 + c.place[b][2] + x;
                        ASSERT_EQ(planes[at], expected) << "block " << b << " row " << r;
                        written[at] = 1;
                    }
            }
            // The guards catch writes outside the buffer only. This pass catches a block that
            // strays into another plane, the line margins or the lines left over at the bottom.
            for (std::size_t i = 0; i < total; ++i)
                if (!written[i]) {
                    ASSERT_EQ(planes[i], 0xFFFF) << i;
                }
        }
    }
}

// With six blocks there is one block per chroma plane, so block 5 is Cr. In the eight-block layout
// block 5 is the second Cb block, and a placement by that rule would put it in the wrong plane.
TEST(InverseDct8Full, Sse2DirectModeSixBlockMcuPutsCrOnItsFirstLine) {
    auto dct = Make(Twin::Opt);
    dct->directMode = 1;
    dct->planeGeometry[0] = 16;
    dct->planeGeometry[1] = 16;
    const u8 ids[8] = {1, 1, 1, 1, 2, 3, 0, 0};
    std::vector<i16> coef(6 * 64, 0);
    coef[64 * 5] = 64;  // Cr block: sample 136
    Guarded<i16> in(coef.size());
    std::memcpy(in.data(), coef.data(), coef.size() * sizeof(i16));
    Guarded<u16> planes(16 * 16 * 2, 0xFFFF);
    InverseDCTCall_t call;
    ASSERT_EQ(dct->Transform(in.data(), planes.data(), 6, ids, &call), 0);
    ASSERT_TRUE(planes.GuardsIntact());
    // Y takes 256 samples and Cb, at half the pitch over 16 lines, another 128, so Cr starts at
    // 384.
    const std::size_t cr = 16 * 16 + 16 * 8;
    EXPECT_EQ(planes[cr], 136 * 4);             // Cr line 0
    EXPECT_EQ(planes[16 * 16], 128 * 4);        // Cb line 0 (block 4)
}

TEST(InverseDct8Full, DirectModeReadsTheCodesOfItsOwnBlocksOnly) {
    // The engine's code list has five entries; a direct-mode call of four
    // blocks reads none beyond them (the sanitizer build reports any read
    // past the list's heap block).
    for (Twin twin : {Twin::Base, Twin::Opt}) {
        auto dct = Make(twin);
        dct->directMode = 1;
        dct->planeGeometry[0] = 16;
        dct->planeGeometry[1] = 16;
        // A heap array of exactly five entries, since a longer list such as kIds would hide a read
        // past the end.
        const std::unique_ptr<u8[]> ids(new u8[5]{1, 1, 2, 3, 0});
        std::vector<i16> coef(4 * 64, 0);
        coef[0] = 64;  // block 0: sample 136
        Guarded<i16> in(coef.size());
        std::memcpy(in.data(), coef.data(), coef.size() * sizeof(i16));
        Guarded<u16> planes(16 * 16 * 2, 0xFFFF);
        InverseDCTCall_t call;
        ASSERT_EQ(dct->Transform(in.data(), planes.data(), 4, ids.get(), &call), 0);
        ASSERT_TRUE(planes.GuardsIntact());
        EXPECT_EQ(planes[0], 136 * 4);
        EXPECT_EQ(planes[8 * 16], 128 * 4);  // block 2 on luma line 8
        // Four blocks are luma alone, so both chroma planes must keep their fill value.
        for (int i = 16 * 16; i < 16 * 16 * 2; ++i) ASSERT_EQ(planes[i], 0xFFFF);  // no chroma block
        // Fewer blocks still: one block, one code.
        const std::unique_ptr<u8[]> one(new u8[1]{1});
        ASSERT_EQ(dct->Transform(in.data(), planes.data(), 1, one.get(), &call), 0);
        EXPECT_EQ(planes[0], 136 * 4);
    }
}

TEST(InverseDct8Full, Sse2EngineSetUpGivesTheSameBlocksAsEveryOtherWayOfAskingForThem) {
    // The scan decoder's set-up (dequantisation with two tables, four blocks
    // per MCU, bit-reversed input) runs a path of its own: it must give what
    // the same blocks give when asked for otherwise (eight blocks per MCU,
    // or natural-order input with its natural-order tables), on blocks that
    // are DC-only, zero but for their first row, full, and at the extremes.
    Random rnd(2026);
    std::vector<u16> q0(64), q1(64);
    for (int trial = 0; trial < 300; ++trial) {
        for (int i = 0; i < 64; ++i) {
            // Some trials use tables up to 255 and others small steps, so that products both
            // within and far beyond the coefficient limit occur. An amplitude of 2000 with a step
            // of 255 reaches 510,000, well past 16 bits.
            q0[i] = static_cast<u16>(trial % 5 == 0 ? rnd.Int(1, 255) : rnd.Int(1, 16));
            q1[i] = static_cast<u16>(trial % 7 == 0 ? rnd.Int(100, 255) : rnd.Int(1, 24));
        }
        std::vector<i16> natural(4 * 64, 0);
        for (int blk = 0; blk < 4; ++blk) {
            i16* c = natural.data() + 64 * blk;
            // The five kinds aim at shortcuts a transform may take for sparse blocks. Kind 1 fills
            // natural column 0, which becomes the first row once bit-reversed. Its row numbers are
            // drawn at random and may repeat, so it can have fewer than eight coefficients.
            const int kind = rnd.Int(0, 4), amp = trial % 3 == 0 ? 2000 : 120;
            if (kind == 0) c[0] = static_cast<i16>(rnd.Int(-amp, amp));      // DC only
            else if (kind == 1) for (int u = 0; u < 8; ++u) c[8 * rnd.Int(0, 7)] = static_cast<i16>(rnd.Int(-amp, amp));  // one column of frequencies
            else if (kind == 2) for (int v = 0; v < 8; ++v) c[v * 8 + rnd.Int(0, 7)] = static_cast<i16>(rnd.Int(-amp, amp));
            else if (kind == 3) for (int i = 0; i < 64; ++i) c[i] = static_cast<i16>(rnd.Int(-amp, amp));
            // kind 4: a zero block
        }
        std::vector<i16> bitrev(natural.size());
        for (int blk = 0; blk < 4; ++blk) {
            const auto b = ToBitReversed(natural.data() + 64 * blk);
            std::copy(b.begin(), b.end(), bitrev.begin() + 64 * blk);
        }
        // The tables must be in the same order as the coefficients, or each coefficient is
        // multiplied by the step of another frequency. Entries are at most 255, so reading them as
        // i16 does not change them.
        const auto q0r = ToBitReversed(reinterpret_cast<const i16*>(q0.data()));
        const auto q1r = ToBitReversed(reinterpret_cast<const i16*>(q1.data()));
        Options engine;
        engine.dequantize = 1;
        engine.quant0 = reinterpret_cast<const u16*>(q0r.data());
        engine.quant1 = reinterpret_cast<const u16*>(q1r.data());
        Options eight = engine;
        // For four blocks, codes wrapped at 8 or at 4 are the same 1, 1, 2, 3, so no block is
        // skipped and the results must be identical.
        eight.blocksPerMcu = 8;
        Options transposed = engine;
        transposed.transposeInput = 1;
        // Natural-order coefficients need the tables as they were before reordering, so these
        // replace the pointers copied from the engine options.
        transposed.quant0 = q0.data();
        transposed.quant1 = q1.data();
        const auto ref = RunIdct(*Make(Twin::Opt, engine), bitrev);
        ASSERT_EQ(RunIdct(*Make(Twin::Opt, eight), bitrev), ref) << "trial " << trial;
        ASSERT_EQ(RunIdct(*Make(Twin::Opt, transposed), natural), ref) << "trial " << trial;
    }
}

namespace {

// The reference samples of a block: the inverse transform in doubles of the
// dequantised coefficients (limited to -1024..1023 as both classes limit
// them), level-shifted, rounded and clamped to the range. Also tells whether
// any sample lies beyond the range before the clamp.
std::vector<int> ClampedReference(const BeyondBlock& b, bool* beyond) {
    double F[64];
    Dequantised(b, F);
    std::vector<int> ref(64);
    *beyond = false;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // The limits are half a step outside 0..255, so a value counts as beyond only if
            // rounding takes it off the range. 255.3 rounds to 255 and does not count, while
            // 255.875 does.
            const double v = RefInverseAt(F, x, y) + 128.0;
            *beyond = *beyond || v < -0.5 || v > 255.5;
            // RefSample applies the level shift itself, so the 128 added above is taken off again.
            ref[8 * y + x] = RefSample(v - 128.0);
        }
    return ref;
}

// Both twins, the SSE2 class through the scan decoder's set-up (four
// blocks, bit-reversed coefficients and tables) and through the general path
// (natural order), on each block: every sample within a step of the clamped
// exact inverse of the limited coefficients. `allBeyond`: each block has a
// sample beyond the range.
void ExpectTheClampedExactInverse(const std::vector<BeyondBlock>& blocks, bool allBeyond) {
    for (std::size_t j = 0; j < blocks.size(); ++j) {
        {
            const BeyondBlock& b = blocks[j];
            bool beyond = false;
            const auto ref = ClampedReference(b, &beyond);
            // Stops a block that stays within the range from passing without having tested the
            // clamp at all.
            ASSERT_TRUE(beyond || !allBeyond) << "block " << j;
            const auto quantBitrev = ToBitReversed(reinterpret_cast<const i16*>(b.quant.data()));
            const u16* qr = reinterpret_cast<const u16*>(quantBitrev.data());

            Options engine;  // the scan decoder's set-up
            engine.dequantize = 1;
            engine.quant0 = qr;
            engine.quant1 = qr;
            // The same block is repeated four times and both tables are equal, so the component
            // codes make no difference and each of the four positions must match one reference.
            std::vector<i16> four(4 * 64, 0);
            const auto r = ToBitReversed(b.coef.data());
            for (int k = 0; k < 4; ++k) std::copy(r.begin(), r.end(), four.begin() + 64 * k);
            const auto viaEngine = RunIdct(*Make(Twin::Opt, engine), four);

            Options general;  // natural order, eight blocks per MCU
            general.dequantize = 1;
            general.transposeInput = 1;
            general.blocksPerMcu = 8;
            general.quant0 = b.quant.data();
            general.quant1 = b.quant.data();
            const auto viaGeneral = RunIdct(*Make(Twin::Opt, general), b.coef);

            Options scalar;
            scalar.dequantize = 1;
            scalar.quant0 = b.quant.data();
            scalar.quant1 = b.quant.data();
            const auto viaScalar = RunIdct(*Make(Twin::Base, scalar), b.coef);

            for (int s = 0; s < 64; ++s) {
                for (int k = 0; k < 4; ++k)
                    ASSERT_NEAR(viaEngine[64 * k + s] / 64, ref[s], 1) << "block " << j << " sample " << s;
                ASSERT_NEAR(viaGeneral[s] / 64, ref[s], 1) << "block " << j << " sample " << s;
                ASSERT_NEAR(viaScalar[s] / 64, ref[s], 1) << "block " << j << " sample " << s;
                ASSERT_EQ(viaEngine[s] % 64, 0);
                ASSERT_EQ(viaScalar[s] % 64, 0);
            }
        }
    }
}

}  // namespace

TEST(InverseDct8Full, SamplesBeyondTheRangeAreClampedToTheEndTheyLieBeyond) {
    // A bright sample never comes out dark nor a dark one bright.
    ExpectTheClampedExactInverse(BlocksBeyondTheRange(34, 60), true);
}

TEST(InverseDct8Full, CoefficientsBeyondSixteenBitsAfterDequantisationAreLimited) {
    // A DC of +130 steps of 255 is white (1023 after the limit), -130 black.
    ExpectTheClampedExactInverse(BlocksBeyondSixteenBits(36, 200), false);
}
