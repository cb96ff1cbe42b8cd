// Inverse 8x8 DCT of 8-bit samples at half and quarter size: both twins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "dct_test_util.h"
#include "transform/dct/dct_tables.h"
#include "transform/dct/fdct_8bit.h"
#include "transform/dct/idct_8bit_reduced.h"

using namespace dcttest;

namespace {

// Codes of one four-block group: two luma blocks (code 1), then one chroma block each of codes 2
// and 3. Code 0 marks a block the transform skips, and the list is read modulo eight when a call
// has more blocks.
const u8 kIds[8] = {1, 1, 2, 3, 0, 0, 0, 0};
// Fill value for output words. A clamped sample is stored times 64, so at most 255 x 64 = 16320,
// and 0xBEEF (48879) can't be mistaken for one.
constexpr u16 kSentinel = 0xBEEF;

// Base is the scalar transform and Opt the SSE2 one. They expect different coefficient orders,
// which ForTwin hides from the tests.
enum class Twin { Base, Opt };

// Parameters for Make. The defaults describe a half-size, single-field picture built from the even
// rows, with dequantisation and clamping on, so a test sets only what it varies.
struct Options {
    u32 resolution = 2;
    u32 singleField = 1;
    // 16 keeps rows 0, 2, 4, 6 of a single-field picture and 32 keeps rows 1, 3, 5, 7.
    u32 fieldOrder = 16;
    u32 dequantize = 1;
    u32 clampCoefficients = 1;
    u32 reorderInput = 0;
    u32 unclampedOutput = 0;
    u32 transposeInput = 0;
    // A null entry makes Make use the all-ones table. A table given here belongs to the caller and
    // should outlive the transform.
    const u16* quant[2] = {nullptr, nullptr};
};

const u16* Ones() {
    // The static object is filled once, on the first call, and lasts until the program ends, so
    // the returned pointer stays valid for every transform that is given it.
    static const struct T {
        u16 v[64];
        T() {
            for (u16& x : v) x = 1;
        }
    } t;
    return t.v;
}

// Returns a transform that is ready to run, since SetParameters has already been called.
// EntryChecks builds its first object by hand because it needs one without parameters.
std::unique_ptr<CInverseDCT> Make(Twin twin, const Options& o) {
    std::unique_ptr<CInverseDCT> dct;
    if (twin == Twin::Base) dct = std::make_unique<CBaseIDCT_8Bit_Half_QuartRes_IEEE>();
    else dct = std::make_unique<COptIDCT_8Bit_Half_QuartRes_IEEE>();
    DCTInfo_t info;
    info.resolution = o.resolution;
    info.singleField = o.singleField;
    info.fieldOrder = o.fieldOrder;
    info.quantByComponent = o.dequantize;
    info.clampCoefficients = o.clampCoefficients;
    info.reorderInput = o.reorderInput;
    info.unclampedOutput = o.unclampedOutput;
    info.transposeInput = o.transposeInput;
    info.blocksPerMcu = 4;
    // Each table falls back to ones separately. With ones, the dequantised value equals the input
    // coefficient, so tests can reason about coefficients directly.
    info.quantTable[0] = o.quant[0] != nullptr ? o.quant[0] : Ones();
    info.quantTable[1] = o.quant[1] != nullptr ? o.quant[1] : Ones();
    dct->SetParameters(info);
    return dct;
}

std::vector<u16> RunIdct(CInverseDCT& dct, const std::vector<i16>& coef, const u8* ids = kIds,
                         u32 alternateLines = 0) {
    // The coefficients are copied between guard areas so that a write outside either buffer is
    // noticed. The output starts as sentinels, which lets callers tell words that were never
    // written from words written as zero.
    Guarded<i16> in(coef.size());
    std::memcpy(in.data(), coef.data(), coef.size() * sizeof(i16));
    Guarded<u16> out(coef.size(), kSentinel);
    InverseDCTCall_t call;
    call.alternateLines = alternateLines;
    // The block count comes from the vector's size, so `coef` must hold whole blocks of 64. The
    // checks here are EXPECT and not ASSERT because a fatal assertion can't be used in a function
    // that returns a value.
    EXPECT_EQ(dct.Transform(in.data(), out.data(), static_cast<u16>(coef.size() / 64), ids, &call), 0);
    EXPECT_TRUE(out.GuardsIntact());
    EXPECT_TRUE(in.GuardsIntact());
    return std::vector<u16>(out.data(), out.data() + coef.size());
}

// A block of natural-order coefficients in the input order of a twin.
std::vector<i16> ForTwin(Twin twin, const std::vector<i16>& natural) {
    // In the default dequantising mode the SSE2 twin reads bit-reversed blocks and the scalar twin
    // natural order. The other input modes use other orders, so tests of those modes arrange the
    // data themselves.
    return twin == Twin::Opt ? ToBitReversed(natural.data(), natural.size() / 64) : natural;
}

// The DC coefficient is the first of its block in natural and in bit-reversed order, so these
// blocks go to either twin without ForTwin.
std::vector<i16> Dc(i16 value, int blocks = 1) {
    std::vector<i16> b(64 * blocks, 0);
    for (int i = 0; i < blocks; ++i) b[64 * i] = value;
    return b;
}

// Natural-order coefficients of a random smooth block, quantised by `step`.
std::vector<i16> RandomCoefficients(Random& rnd, int step) {
    // The coefficients come from the forward transform of valid samples, so they are values a real
    // block could have and not arbitrary numbers that would mostly saturate.
    CBaseFDCT_8Bit_FullRes_IEEE fdct;
    DCTInfo_t info;
    info.flagA = 0;
    info.blocksPerMcu = 1;
    fdct.SetParameters(info);
    fdct.SelectKernel(1);  // natural order
    i16 samples[64];
    const int base = rnd.Int(-90, 90), spread = rnd.Int(0, 100);
    // The clamp keeps samples in the level-shifted 8-bit range. For base 80 and spread 100 a draw
    // of 180 becomes 127.
    for (int i = 0; i < 64; ++i) samples[i] = static_cast<i16>(Clamp(base + rnd.Int(-spread, spread), -128, 127));
    std::vector<i16> natural(64);
    fdct.Transform(samples, natural.data(), 1, nullptr, nullptr);
    // Integer division truncates toward zero, so with step 7 a coefficient of -20 becomes -14 and
    // anything from -6 to 6 becomes 0. Step 1 changes nothing.
    for (auto& c : natural) c = static_cast<i16>(c / step * step);
    return natural;
}

// The reference samples of a block at full resolution (luma keeps only the
// horizontal frequencies below 4, evaluated midway between sample pairs).
double RefReduced(const std::vector<i16>& natural, bool luma, int j, int y) {
    double F[64];
    for (int i = 0; i < 64; ++i) F[i] = natural[i];
    // `j` is a half-size column and `y` a full-size row. Luma column 1 is evaluated at 2.5,
    // between samples 2 and 3; chroma column 1 is simply sample 2 with all frequencies kept.
    return luma ? RefInverseAt(F, 2 * j + 0.5, y, 4) : RefInverseAt(F, 2 * j, y);
}

// Differences from the reference: chroma within one step; luma, whose
// pre-scale keeps two bits less and truncates every product, within two
// steps and mostly within one.
class ErrorTally {
public:
    void Add(bool luma, double got, double ref) {
        const double e = std::fabs(got - ref);
        // A failed ASSERT leaves only this function, so the calling test goes on and the failing
        // sample isn't counted.
        ASSERT_LE(e, luma ? 2.0 : 1.0) << "got " << got << " reference " << ref;
        ++count_;
        // Chroma can't get here with an error above 1.0, so the tally of larger errors holds luma
        // samples alone, while `count_` covers both kinds.
        if (e > 1.0) ++beyondOne_;
    }
    // At most one sample in a hundred may be off by more than one step. Both sides are integers,
    // so an empty tally passes as well.
    void Check() const { EXPECT_LE(beyondOne_ * 100, count_) << beyondOne_ << " of " << count_; }

private:
    int count_ = 0, beyondOne_ = 0;
};

}  // namespace

TEST(InverseDct8Reduced, EntryChecks) {
    for (Twin twin : {Twin::Base, Twin::Opt}) {
        std::unique_ptr<CInverseDCT> dct;
        if (twin == Twin::Base) dct = std::make_unique<CBaseIDCT_8Bit_Half_QuartRes_IEEE>();
        else dct = std::make_unique<COptIDCT_8Bit_Half_QuartRes_IEEE>();
        // An object without parameters answers -1 before it looks at the pointers: both buffers
        // are null here, and the answer is still not -2.
        EXPECT_EQ(dct->Transform(nullptr, nullptr, 4, kIds, nullptr), -1);
        dct = Make(twin, Options());
        Guarded<i16> in(64, 0);
        Guarded<u16> out(64, kSentinel);
        InverseDCTCall_t call;
        // Once parameters are set, a null input or a null output gives -2.
        EXPECT_EQ(dct->Transform(nullptr, out.data(), 1, kIds, &call), -2);
        EXPECT_EQ(dct->Transform(in.data(), nullptr, 1, kIds, &call), -2);
        // Zero blocks count as success, and the output must stay untouched.
        EXPECT_EQ(dct->Transform(in.data(), out.data(), 0, kIds, &call), 0);
        for (int i = 0; i < 64; ++i) ASSERT_EQ(out[i], kSentinel);
    }
}

TEST(InverseDct8Reduced, DcOnlyBlocksAtHalfAndQuarterSize) {
    for (Twin twin : {Twin::Base, Twin::Opt})
        for (u32 res : {2u, 4u})
            for (u32 fieldOrder : {16u, 32u}) {
                Options o;
                o.resolution = res;
                o.fieldOrder = fieldOrder;
                auto dct = Make(twin, o);
                const auto out = RunIdct(*dct, Dc(100, 4));
                const auto zero = RunIdct(*dct, Dc(0, 4));
                // One field holds 4 rows of 4 samples at half size and 2 rows of 2 at quarter
                // size, packed from the start of the block's 64 words.
                const int words = res == 2 ? 16 : 4;
                for (int b = 0; b < 4; ++b)
                    for (int w = 0; w < words; ++w) {
                        // The scalar twin's odd luma rows round with 8223.
                        const bool oddLuma = twin == Twin::Base && b < 2 && fieldOrder == 32;
                        // A DC of 100 adds 100 / 8 = 12.5 to the level shift of 128. Rounded up
                        // that is 141 x 64 = 9024, rounded down 140 x 64 = 8960. The value lies
                        // exactly on the tie, so it shows the rounding constant directly.
                        ASSERT_EQ(out[64 * b + w], oddLuma ? 8960 : 9024) << b << " " << w;
                        // An all-zero block is mid grey, 128 x 64 = 8192, whichever way ties are
                        // rounded.
                        ASSERT_EQ(zero[64 * b + w], 8192);
                    }
                // Each block owns 64 output words even though a reduced block fills only the first
                // few. The second half of that space is never written in these modes.
                for (int b = 0; b < 4; ++b)
                    for (int w = 32; w < 64; ++w) ASSERT_EQ(out[64 * b + w], kSentinel);
            }
}

TEST(InverseDct8Reduced, QuarterLumaIsTheExactMeanOfFourHalfSizeSamples) {
    // A luma block whose half-size samples 0 and 1 of rows 0 and 2 are 1, 2, 2 and 2.
    std::vector<i16> natural(64, 0);
    natural[0] = -1026;  // DC: samples near 1.5
    natural[1] = 7;      // u = 1: the left column one step up
    natural[8] = 8;      // v = 1: the upper row one step up
    for (Twin twin : {Twin::Base, Twin::Opt}) {
        Options half;
        auto h = RunIdct(*Make(twin, half), ForTwin(twin, natural));
        // Half-size rows are four words long, so words 0 and 1 belong to spatial row 0 and words 4
        // and 5 to row 2. Sorting makes the check independent of which of the four samples is the
        // 1.
        std::vector<int> s = {h[0] / 64, h[1] / 64, h[4] / 64, h[5] / 64};  // rows 0 and 2
        std::sort(s.begin(), s.end());
        ASSERT_EQ(s, (std::vector<int>{1, 2, 2, 2}));
        Options quarter;
        quarter.resolution = 4;
        const auto q = RunIdct(*Make(twin, quarter), ForTwin(twin, natural));
        // The sum is 1 + 2 + 2 + 2 = 7 and the mean 1.75, stored as 1.75 x 64 = 112. A mean cut to
        // a whole sample would give 64 and a rounded one 128, so 112 proves that the fraction
        // survives.
        EXPECT_EQ(q[0], 112);
    }
}

TEST(InverseDct8Reduced, SkippedBlocksAndCodesModuloEight) {
    // Block 1 has code 0 and is skipped. Block 8 lies past the end of the list and takes entry 8
    // mod 8 = 0, which is code 2.
    const u8 ids[8] = {2, 0, 1, 1, 3, 3, 3, 3};
    for (Twin twin : {Twin::Base, Twin::Opt}) {
        std::vector<i16> coef = Dc(100, 9);
        coef[64 * 8] = 64;  // ninth block: code 2 again (chroma), 136 everywhere
        const auto out = RunIdct(*Make(twin, Options()), coef, ids);
        // A skipped block still takes up its 64 output words; they are left as they were, and the
        // blocks after it don't move up.
        for (int w = 0; w < 64; ++w) ASSERT_EQ(out[64 + w], kSentinel);
        // 64 / 8 + 128 = 136. Words 0 and 15 are the first and last of the half-size block, and
        // word 16 shows that nothing follows.
        EXPECT_EQ(out[64 * 8], 136 * 64);
        EXPECT_EQ(out[64 * 8 + 15], 136 * 64);
        EXPECT_EQ(out[64 * 8 + 16], kSentinel);
    }
}

TEST(InverseDct8Reduced, FieldOrderChoosesTheRowsOfASingleFieldPicture) {
    // A vertical ramp: each row has its own value.
    std::vector<i16> one(64, 0);
    // The samples run from about 93 in row 0 to about 163 in row 7, with neighbouring rows at
    // least five apart. A tolerance of one step therefore can't confuse an even row with an odd
    // one.
    one[8] = -200;  // v = 1
    std::vector<i16> natural;
    for (int b = 0; b < 4; ++b) natural.insert(natural.end(), one.begin(), one.end());
    for (Twin twin : {Twin::Base, Twin::Opt}) {
        Options even, odd;
        odd.fieldOrder = 32;
        Options other = even;
        other.fieldOrder = 64;  // not a field code: the even rows
        // With two fields `fieldOrder` no longer selects anything: it is 32 here, yet the even
        // rows still come first in the output.
        Options twoFields = odd;
        twoFields.singleField = 0;
        const auto e = RunIdct(*Make(twin, even), ForTwin(twin, natural), kIds);
        const auto o = RunIdct(*Make(twin, odd), ForTwin(twin, natural), kIds);
        const auto x = RunIdct(*Make(twin, other), ForTwin(twin, natural), kIds);
        const auto t = RunIdct(*Make(twin, twoFields), ForTwin(twin, natural), kIds);
        // Chroma block 2 (column 0) to avoid the scalar luma rounding.
        for (int k = 0; k < 4; ++k) {
            const int evenRow = RefSample(RefReduced(one, false, 0, 2 * k));
            const int oddRow = RefSample(RefReduced(one, false, 0, 2 * k + 1));
            // Word 128 starts block 2 and each row has four words, so 128 + 4k is column 0 of kept
            // row k, which is spatial row 2k for the even field and 2k + 1 for the odd one.
            EXPECT_NEAR(e[128 + 4 * k] / 64, evenRow, 1);
            EXPECT_NEAR(o[128 + 4 * k] / 64, oddRow, 1);
            EXPECT_EQ(x[128 + 4 * k], e[128 + 4 * k]);
            // Two fields: rows 0, 2, 4, 6 first, then rows 1, 3, 5, 7.
            EXPECT_EQ(t[128 + 4 * k], e[128 + 4 * k]);
            EXPECT_EQ(t[128 + 16 + 4 * k], o[128 + 4 * k]);
        }
    }
}

TEST(InverseDct8Reduced, QuarterSizeWordsBeyondTheSamples) {
    Random rnd(3);
    const auto natural = RandomCoefficients(rnd, 2);
    // All four blocks hold the same coefficients, so any difference between their outputs comes
    // from the block code alone.
    std::vector<i16> coef;
    for (int b = 0; b < 4; ++b) coef.insert(coef.end(), natural.begin(), natural.end());
    for (Twin twin : {Twin::Base, Twin::Opt}) {
        Options o;
        o.resolution = 4;
        const auto out = RunIdct(*Make(twin, o), ForTwin(twin, coef));
        for (int b = 0; b < 4; ++b) {
            const u16* w = out.data() + 64 * b;
            if (b < 2) {
                // A single-field quarter-size block has its samples in words 0 to 3, but eight
                // words are written. Luma fills the other four with zeros.
                for (int i = 4; i < 8; ++i) EXPECT_EQ(w[i], 0);
            } else {
                // Chroma repeats the left sample of each row instead: words 4 and 5 copy the first
                // row, words 6 and 7 the second.
                EXPECT_EQ(w[4], w[0]);
                EXPECT_EQ(w[5], w[0]);
                EXPECT_EQ(w[6], w[2]);
                EXPECT_EQ(w[7], w[2]);
            }
            for (int i = 8; i < 64; ++i) ASSERT_EQ(w[i], kSentinel);
        }
    }
}

TEST(InverseDct8Reduced, Sse2ClampsDequantisedCoefficients) {
    u16 q40[64];
    // A uniform table reads the same in every order, so it needs no bit-reversal for the SSE2
    // twin.
    for (u16& q : q40) q = 40;
    Options o;
    o.quant[0] = q40;
    o.quant[1] = q40;
    auto dct = Make(Twin::Opt, o);
    std::vector<i16> big(64, 0), limit(64, 0), low(64, 0), lowLimit(64, 0);
    big[32] = 500;            // 500 x 40 = 20000: clamped to 1023
    limit[32] = 1023 / 40;    // 25 x 40 = 1000: not clamped
    low[0] = -500;
    lowLimit[0] = -26;        // -1040: clamped to -1024 as well
    // The expected result comes from the same twin with a table of ones and 1023 at the same
    // position, so equality means that 20000 was limited to exactly 1023.
    const auto a = RunIdct(*dct, big), b = RunIdct(*Make(Twin::Opt, Options()), [] {
        std::vector<i16> v(64, 0);
        v[32] = 1023;
        return v;
    }());
    EXPECT_EQ(a, b);
    // -500 x 40 = -20000 and -26 x 40 = -1040 both lie below -1024. Identical output shows that
    // both end at the same lower limit.
    EXPECT_EQ(RunIdct(*dct, low), RunIdct(*dct, lowLimit));
    (void)limit;
}

TEST(InverseDct8Reduced, ExtremeCoefficientsStayInRange) {
    Random rnd(17);
    for (Twin twin : {Twin::Base, Twin::Opt})
        for (u32 res : {2u, 4u})
            for (u32 single : {0u, 1u}) {
                Options o;
                o.resolution = res;
                o.singleField = single;
                auto dct = Make(twin, o);
                for (int trial = 0; trial < 30; ++trial) {
                    std::vector<i16> coef(256);
                    // Even trials use the whole 16-bit range, to stress the limiting of inputs and
                    // intermediate sums. Odd trials use only the two limit values, which pass the
                    // coefficient clamp unchanged and still push the samples far out of range.
                    for (auto& c : coef) c = static_cast<i16>(trial % 2 == 0 ? rnd.Int(-32768, 32767)
                                                                             : (rnd.Int(0, 1) ? 1023 : -1024));
                    for (u32 alt : {0u, 1u}) {
                        const auto out = RunIdct(*dct, coef, kIds, alt);
                        // Each word is either untouched or a sample from 0 to 255 times 64. A sum
                        // that wrapped to a negative value would show up as a large unsigned word
                        // and fail.
                        for (u16 v : out) ASSERT_TRUE(v == kSentinel || v <= 16320);
                    }
                }
            }
}

TEST(InverseDct8Reduced, RandomBlocksMatchTheDoublePrecisionInverse) {
    Random rnd(2024);
    int twinDiffs = 0, samples = 0;
    ErrorTally tally;
    for (int trial = 0; trial < 300; ++trial) {
        const auto natural = RandomCoefficients(rnd, 1 + trial % 7);
        for (bool luma : {true, false}) {
            // The call has one block, so only the first code matters: 1 runs the luma algorithm
            // and 2 the chroma one on the same coefficients.
            const u8 ids[8] = {static_cast<u8>(luma ? 1 : 2), 0, 0, 0, 0, 0, 0, 0};
            Options half;
            const auto b = RunIdct(*Make(Twin::Base, half), natural, ids);
            const auto o = RunIdct(*Make(Twin::Opt, half), ForTwin(Twin::Opt, natural), ids);
            for (int k = 0; k < 4; ++k)
                for (int j = 0; j < 4; ++j) {
                    // Half-size row k is spatial row 2k, as the default options keep the even
                    // field.
                    const int ref = RefSample(RefReduced(natural, luma, j, 2 * k));
                    tally.Add(luma, b[4 * k + j] / 64, ref);
                    tally.Add(luma, o[4 * k + j] / 64, ref);
                    ASSERT_NEAR(b[4 * k + j] / 64, o[4 * k + j] / 64, 1);
                    // This compares whole words. The twins round differently, so the loop allows
                    // single mismatches of one step, and the check after it limits how many there
                    // may be.
                    twinDiffs += b[4 * k + j] != o[4 * k + j];
                    ++samples;
                }
            // Quarter size: luma the mean of the half-size 2 x 2, chroma columns 0 and 4.
            Options quarter;
            quarter.resolution = 4;
            const auto bq = RunIdct(*Make(Twin::Base, quarter), natural, ids);
            const auto oq = RunIdct(*Make(Twin::Opt, quarter), ForTwin(Twin::Opt, natural), ids);
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 2; ++j) {
                    if (luma) {
                        // The four samples are half-size rows 2i and 2i + 1, columns 2j and 2j +
                        // 1. Their mean times 64 is sum / 4 x 64 = sum x 16, which must match
                        // exactly because it comes from the same twin.
                        const int sum = o[4 * (2 * i) + 2 * j] / 64 + o[4 * (2 * i) + 2 * j + 1] / 64 +
                                        o[4 * (2 * i + 1) + 2 * j] / 64 + o[4 * (2 * i + 1) + 2 * j + 1] / 64;
                        ASSERT_EQ(oq[2 * i + j], sum * 16);
                    } else {
                        // Chroma is not averaged. Each quarter-size sample is the half-size word
                        // at every second row and column, that is spatial rows and columns 0 and
                        // 4.
                        ASSERT_EQ(oq[2 * i + j], o[4 * (2 * i) + 2 * j]);
                    }
                    // Dividing by 64.0 keeps the quarter steps of the luma mean, which integer
                    // division would drop.
                    ASSERT_NEAR(bq[2 * i + j] / 64.0, oq[2 * i + j] / 64.0, 1.0);
                }
        }
    }
    // 300 trials with 16 samples each for luma and chroma make 9600 samples, so fewer than 960 may
    // differ between the twins.
    EXPECT_LT(twinDiffs, samples / 10);
    tally.Check();
}

// The SIMD decode path of a two-field picture passes alternateLines 0: every
// word the output formatter reads (half: 0..31, quarter: 0..3 and 8..11) must
// come from the block, with the rows from top to bottom, as the scalar path
// (alternateLines 1) gives them.
TEST(InverseDct8Reduced, TwoFieldPicturesWriteEveryWordTheFormatterReads) {
    Random rnd(77);
    ErrorTally tally;
    for (u32 res : {2u, 4u}) {
        for (int trial = 0; trial < 100; ++trial) {
            std::vector<i16> natural;
            for (int b = 0; b < 4; ++b) {
                const auto c = RandomCoefficients(rnd, 1 + trial % 5);
                natural.insert(natural.end(), c.begin(), c.end());
            }
            Options o;
            o.resolution = res;
            o.singleField = 0;
            o.fieldOrder = 16;
            // All four blocks go through one call here, whereas the scalar twin below gets them
            // one at a time. Word positions within a block must agree all the same.
            const auto simd = RunIdct(*Make(Twin::Opt, o), ForTwin(Twin::Opt, natural), kIds, 0);
            for (int b = 0; b < 4; ++b) {
                const bool luma = b < 2;
                // The scalar path: one call per block, alternateLines 1 (here
                // with the block's own code, so that the same algorithm runs).
                const std::vector<i16> one(natural.begin() + 64 * b, natural.begin() + 64 * (b + 1));
                const u8 code[8] = {kIds[b], 0, 0, 0, 0, 0, 0, 0};
                const auto scalar = RunIdct(*Make(Twin::Base, o), one, code, 1);
                const u16* s = simd.data() + 64 * b;
                if (res == 2) {
                    for (int w = 0; w < 32; ++w) {
                        // Checked before the values so that a word left unwritten is reported as
                        // such and not as a large error.
                        ASSERT_NE(s[w], kSentinel);
                        ASSERT_NEAR(s[w] / 64, scalar[w] / 64, 1) << "word " << w;
                        // Words 0..15 rows 0, 2, 4, 6; 16..31 rows 1, 3, 5, 7.
                        const int row = w < 16 ? 2 * (w / 4) : 2 * ((w - 16) / 4) + 1;
                        tally.Add(luma, s[w] / 64, RefSample(RefReduced(one, luma, w % 4, row)));
                    }
                } else {
                    // Lines top to bottom: words 0, 1 / 8, 9 / 2, 3 / 10, 11.
                    const int lineWords[4] = {0, 8, 2, 10};
                    for (int line = 0; line < 4; ++line)
                        for (int j = 0; j < 2; ++j) {
                            const int w = lineWords[line] + j;
                            ASSERT_NE(s[w], kSentinel);
                            ASSERT_NEAR(s[w] / 64.0, scalar[w] / 64.0, 1.0);
                            // Luma: mean over rows 2 line, 2 line + 1 and two columns.
                            double ref;
                            if (luma) {
                                ref = 0;
                                for (int dy = 0; dy < 2; ++dy)
                                    for (int dx = 0; dx < 2; ++dx)
                                        ref += RefSample(RefReduced(one, true, 2 * j + dx, 2 * line + dy));
                                ref /= 4;
                            } else {
                                ref = RefSample(RefReduced(one, false, 2 * j, 2 * line));
                            }
                            tally.Add(luma, s[w] / 64.0, ref);
                        }
                    // With two fields the filler is zero for chroma too, unlike the repeated
                    // samples of a single-field quarter-size block.
                    for (int w : {4, 5, 6, 7, 12, 13, 14, 15}) ASSERT_EQ(s[w], 0);
                }
                // The space in use doubles with two fields: 32 words at half size and 16 at
                // quarter size.
                for (int w = res == 2 ? 32 : 16; w < 64; ++w) ASSERT_EQ(s[w], kSentinel);
            }
        }
    }
    tally.Check();
}

TEST(InverseDct8Reduced, ResolutionCodesOtherThanTwoAndFour) {
    for (u32 res : {0u, 1u, 8u}) {
        Options o;
        o.resolution = res;
        const auto base = RunIdct(*Make(Twin::Base, o), Dc(100));
        const auto opt = RunIdct(*Make(Twin::Opt, o), ToBitReversed(Dc(100).data()));
        // The twins treat an unknown code differently. Word 15 written and word 16 untouched mean
        // 4 x 4 samples from the scalar twin.
        EXPECT_NE(base[15], kSentinel);  // scalar: half size
        EXPECT_EQ(base[16], kSentinel);
        // From the SSE2 twin, four samples followed by the zero filler and nothing from word 8 on
        // are the layout of a quarter-size luma block.
        EXPECT_EQ(opt[3], 9024);         // SSE2: quarter size
        EXPECT_EQ(opt[4], 0);
        EXPECT_EQ(opt[8], kSentinel);
    }
}

TEST(InverseDct8Reduced, InputOrdersOfTheModesWithoutDequantisation) {
    Random rnd(5);
    for (int trial = 0; trial < 30; ++trial) {
        const auto natural = RandomCoefficients(rnd, 3);
        const auto bitrev = ToBitReversed(natural.data());
        for (Twin twin : {Twin::Base, Twin::Opt}) {
            Options plain;
            const auto ref = RunIdct(*Make(twin, plain), ForTwin(twin, natural));
            Options none;
            // In this mode both twins read the same order, so `bitrev` goes to the scalar twin as
            // well, although that twin takes natural order when it dequantises.
            none.dequantize = 0;  // coefficients already dequantised, bit-reversed layout
            EXPECT_EQ(RunIdct(*Make(twin, none), bitrev), ref);
            none.transposeInput = 1;  // natural order
            EXPECT_EQ(RunIdct(*Make(twin, none), natural), ref);
        }
        // SSE2, zigzag input: the products neither clamped nor scaled.
        std::vector<i16> zig(64);
        // The ordinary path scales its products by 16 itself. This mode doesn't, so the test
        // supplies the factor. A DC of -1024 becomes -16384, which still fits 16 bits.
        for (int k = 0; k < 64; ++k) zig[k] = static_cast<i16>(16 * natural[kZigzagToNatural[k]]);
        Options z;
        z.reorderInput = 1;
        EXPECT_EQ(RunIdct(*Make(Twin::Opt, z), zig), RunIdct(*Make(Twin::Opt, Options()), bitrev));
        std::vector<i16> scaled = bitrev;
        for (auto& c : scaled) c = static_cast<i16>(16 * c);
        Options noClamp;
        noClamp.clampCoefficients = 0;
        // Turning the clamp off also turns off the scaling by 16, but the input stays in
        // bit-reversed order.
        EXPECT_EQ(RunIdct(*Make(Twin::Opt, noClamp), scaled), RunIdct(*Make(Twin::Opt, Options()), bitrev));
    }
}

TEST(InverseDct8Reduced, UnsupportedDequantiseOrClampValuesTransformZeros) {
    for (Twin twin : {Twin::Base, Twin::Opt}) {
        Options o;
        o.dequantize = 2;
        const auto a = RunIdct(*Make(twin, o), Dc(100, 4));
        // The DC of 100 would give 9024 if it were read. 8192 is the plain level shift, so the
        // coefficients were taken as zeros and the output was still written.
        for (int w = 0; w < 16; ++w) ASSERT_EQ(a[w], 8192);
    }
    Options c;
    c.clampCoefficients = 5;
    const auto b = RunIdct(*Make(Twin::Opt, c), Dc(100, 4));
    for (int w = 0; w < 16; ++w) ASSERT_EQ(b[w], 8192);
}

TEST(InverseDct8Reduced, UnclampedModeWritesTheFullLayoutTwiceSideBySide) {
    std::vector<i16> natural(64, 0);
    natural[0] = 100;
    natural[8] = -60;  // vertical ramp
    for (Twin twin : {Twin::Base, Twin::Opt})
        for (u32 res : {2u, 4u})
            for (u32 fieldOrder : {16u, 32u, 1u}) {
                Options o;
                o.resolution = res;
                o.fieldOrder = fieldOrder;
                o.unclampedOutput = 1;
                const auto coef = ForTwin(twin, natural);
                std::vector<i16> four;
                for (int b = 0; b < 4; ++b) four.insert(four.end(), coef.begin(), coef.end());
                const auto out = RunIdct(*Make(twin, o), four);
                // Chroma (block 2): every row, each sample twice.
                for (int y = 0; y < 8; ++y)
                    for (int j = 0; j < 4; ++j) {
                        // Rows are eight words apart here, and `j` counts kept samples, each
                        // filling the pair of words 2j and 2j + 1. Chroma ignores both the field
                        // and the resolution in this mode: all eight rows have four distinct
                        // samples even at quarter size.
                        const u16 a = out[128 + 8 * y + 2 * j], b = out[128 + 8 * y + 2 * j + 1];
                        ASSERT_EQ(a, b);
                        const double ref = RefReduced(natural, false, j, y);
                        // The twins differ in scale for chroma: the SSE2 words carry the level
                        // shift and the factor 64, while the scalar words are plain signed samples
                        // around zero.
                        if (twin == Twin::Opt) ASSERT_NEAR(a / 64, RefSample(ref), 1);
                        else ASSERT_NEAR(static_cast<i16>(a), ref, 1.0);  // no level shift, no times 64
                    }
                // Luma (block 0): rows of the field chosen by fieldOrder only.
                const int first = fieldOrder == 16 ? 0 : (fieldOrder == 32 ? 1 : -1);
                for (int y = 0; y < 8; ++y) {
                    const bool chosen = first >= 0 && (y % 2) == first;
                    if (!chosen) {
                        for (int x = 0; x < 8; ++x) ASSERT_EQ(out[8 * y + x], kSentinel) << y;
                        continue;
                    }
                    if (res == 2) {
                        for (int j = 0; j < 4; ++j) {
                            ASSERT_EQ(out[8 * y + 2 * j], out[8 * y + 2 * j + 1]);
                            ASSERT_NEAR(out[8 * y + 2 * j] / 64, RefSample(RefReduced(natural, true, j, y)), 1);
                        }
                    } else if ((y - first) % 4 == 0) {  // first row of each pair
                        for (int j = 0; j < 2; ++j) {
                            double ref = 0;
                            for (int dy : {0, 2})
                                for (int dx : {0, 1}) ref += RefSample(RefReduced(natural, true, 2 * j + dx, y + dy));
                            // Each mean is repeated over four words, so two samples fill the row
                            // of eight.
                            for (int w = 0; w < 4; ++w)
                                ASSERT_NEAR(out[8 * y + 4 * j + w] / 64.0, ref / 4, 1.0);
                        }
                    } else {
                        for (int x = 0; x < 8; ++x) ASSERT_EQ(out[8 * y + x], kSentinel);
                    }
                }
            }
}

TEST(InverseDct8Reduced, DirectModeWritesReducedRowsAsBytes) {
    for (Twin twin : {Twin::Base, Twin::Opt})
        for (u32 res : {2u, 4u})
            for (u32 wide : {0u, 1u}) {
                Options o;
                o.resolution = res;
                auto dct = Make(twin, o);
                dct->directMode = 1;
                // The geometry gives luma 12 x 40 = 480 bytes. Each chroma plane has the same 12
                // lines at half the pitch, 240 bytes, so the planes start at bytes 0, 480 and 720
                // of the 960.
                dct->planeGeometry[0] = 12;  // lines
                dct->planeGeometry[1] = 40;  // luma bytes per line
                const u8 ids[8] = {1, 1, 1, 1, 2, 2, 3, 3};
                std::vector<i16> coef(8 * 64, 0);
                // Each block gets its own brightness: a DC of 64(b + 1) gives 128 + 8(b + 1), from
                // 136 for block 0 to 192 for block 7. A misplaced block is thus recognised, and
                // none equals the 0xFF fill.
                for (int b = 0; b < 8; ++b) coef[64 * b] = static_cast<i16>(8 * (b + 1) * 8);
                Guarded<i16> in(coef.size());
                std::memcpy(in.data(), coef.data(), coef.size() * sizeof(i16));
                const std::size_t bytes = 12 * 40 * 2;
                Guarded<u16> planes(bytes / 2, 0xFFFF);
                InverseDCTCall_t call;
                call.wideMcu = wide;
                // An offset of 4 moves luma by 4 bytes and chroma by 2, as the chroma planes are
                // half as wide.
                call.lineOffset = 4;
                ASSERT_EQ(dct->Transform(in.data(), planes.data(), 8, ids, &call), 0);
                ASSERT_TRUE(planes.GuardsIntact());
                const u8* p = reinterpret_cast<const u8*>(planes.data());
                const int w = res == 2 ? 4 : 2, h = res == 2 ? 4 : 2;
                std::vector<int> written(bytes, 0);
                for (int b = 0; b < 8; ++b) {
                    const int plane = b < 4 ? 0 : (b < 6 ? 1 : 2);
                    const std::size_t pitch = plane == 0 ? 40 : 20;
                    const std::size_t base = plane == 0 ? 0 : (plane == 1 ? 480 : 720);
                    const std::size_t x0 = plane == 0 ? 4 : 2;
                    std::size_t line = 0, col = 0;
                    if (b < 4) {
                        if (wide) col = b * w;
                        else {
                            col = (b & 1) * w;
                            line = (b >> 1) * h;
                        }
                    } else if (wide) col = (b & 1) * w;
                    else line = (b & 1) * h;
                    for (int r = 0; r < h; ++r)
                        for (int x = 0; x < w; ++x) {
                            const std::size_t at = base + (line + r) * pitch + x0 + col + x;
                            ASSERT_EQ(p[at], 128 + 8 * (b + 1)) << "block " << b;
                            written[at] = 1;
                        }
                }
                // Every byte outside the expected rectangles must keep its fill, including the
                // margin left by the offset and the rest of each line.
                for (std::size_t i = 0; i < bytes; ++i)
                    if (!written[i]) {
                        ASSERT_EQ(p[i], 0xFF) << i;
                    }
            }
}

TEST(InverseDct8Reduced, DirectModeReadsTheCodesOfItsOwnBlocksOnly) {
    // A call of one block with a list of one code: nothing beyond it is read
    // (the sanitizer build reports any read past the list's heap block).
    for (Twin twin : {Twin::Base, Twin::Opt}) {
        auto dct = Make(twin, Options());
        dct->directMode = 1;
        dct->planeGeometry[0] = 8;
        dct->planeGeometry[1] = 16;
        const std::unique_ptr<u8[]> ids(new u8[1]{1});
        Guarded<i16> in(64, 0);
        in[0] = 64;  // DC (first in either order): sample 136
        Guarded<u16> planes(8 * 16, 0xFFFF);
        InverseDCTCall_t call;
        ASSERT_EQ(dct->Transform(in.data(), planes.data(), 1, ids.get(), &call), 0);
        ASSERT_TRUE(planes.GuardsIntact());
        const u8* p = reinterpret_cast<const u8*>(planes.data());
        EXPECT_EQ(p[0], 136);
        EXPECT_EQ(p[16 * 3 + 3], 136);  // half size: 4 rows of 4
        EXPECT_EQ(p[4], 0xFF);
    }
}

namespace {

// Both twins, luma and chroma, at half size (one field and two) and at
// quarter size (one field), as asked, on each block: every kept sample
// within two steps of the clamped exact inverse of the reduced block of the
// limited coefficients. Counts the samples beyond the range.
void ExpectTheClampedExactInverse(const std::vector<BeyondBlock>& blocks, bool halfSize, bool quarterSize,
                                  int* beyondSamples) {
    // An assertion that fails below leaves this helper only. The calling test then continues to
    // its own check of the count.
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const BeyondBlock& b = blocks[i];
        for (Twin twin : {Twin::Base, Twin::Opt}) {
            double F[64];
            Dequantised(b, F);
            std::vector<u16> quant = b.quant;
            std::vector<i16> coef = b.coef;
            if (twin == Twin::Opt) {
                // The table has to be reordered together with the coefficients, or each would be
                // multiplied by the step of another. The helper takes signed words, so the table
                // is viewed as i16 and back, which leaves its bits unchanged.
                coef = ToBitReversed(b.coef.data());
                const auto q = ToBitReversed(reinterpret_cast<const i16*>(b.quant.data()));
                quant.assign(reinterpret_cast<const u16*>(q.data()), reinterpret_cast<const u16*>(q.data()) + 64);
            }
            for (bool luma : {true, false}) {
                const u8 ids[8] = {static_cast<u8>(luma ? 1 : 2), 0, 0, 0, 0, 0, 0, 0};
                // Reference samples of spatial row y, kept column j.
                const auto ref = [&](int j, int y, double* raw) {
                    // Returns the clamped reference sample and passes the value before clamping
                    // through `raw`, which the caller needs to tell whether the clamp mattered.
                    const double v = luma ? RefInverseAt(F, 2 * j + 0.5, y, 4) : RefInverseAt(F, 2 * j, y);
                    *raw = v + 128.0;
                    return RefSample(v);
                };
                const int tolerance = 2;
                for (u32 single : {1u, 0u}) {
                    Options o;
                    o.singleField = single;
                    // `quant` is a local of the enclosing loop and lives longer than the
                    // transforms made from it.
                    o.quant[0] = o.quant[1] = quant.data();
                    // Half size: rows 0, 2, 4, 6 at words 0..15 (two fields: rows
                    // 1, 3, 5, 7 at words 16..31 as well).
                    const auto half = RunIdct(*Make(twin, o), coef, ids);
                    for (int y = 0; y < 8 && halfSize; ++y) {
                        if (single != 0 && y % 2 != 0) continue;
                        for (int j = 0; j < 4; ++j) {
                            double raw = 0;
                            const int want = ref(j, y, &raw);
                            *beyondSamples += raw < -0.5 || raw > 255.5;
                            // With two fields, row 5 and column 2 give (5 % 2) x 16 + (5 / 2) x 4
                            // + 2 = word 26. With one field only even rows arrive here, so row 6
                            // and column 2 give word 14.
                            const int word = single != 0 ? 4 * (y / 2) + j : (y % 2) * 16 + (y / 2) * 4 + j;
                            ASSERT_NEAR(half[word] / 64, want, tolerance)
                                << "block " << i << (luma ? " luma" : " chroma") << " row " << y << " column " << j
                                << (twin == Twin::Opt ? " SSE2" : " scalar");
                        }
                    }
                    // Quarter size, one field: luma the mean of four half-size
                    // samples, chroma point samples of rows 0, 4 and columns 0, 4.
                    if (single == 0 || !quarterSize) continue;
                    o.resolution = 4;
                    const auto quarter = RunIdct(*Make(twin, o), coef, ids);
                    for (int i2 = 0; i2 < 2; ++i2)
                        for (int j = 0; j < 2; ++j) {
                            double raw = 0, want = 0;
                            if (luma) {
                                // A single even field supplies the rows, so the mean for the upper
                                // line takes spatial rows 0 and 2 and the one for the lower line
                                // rows 4 and 6.
                                for (int dy : {0, 2})
                                    for (int dj : {0, 1}) want += ref(2 * j + dj, 4 * i2 + dy, &raw) / 4.0;
                            } else {
                                want = ref(2 * j, 4 * i2, &raw);
                            }
                            *beyondSamples += raw < -0.5 || raw > 255.5;
                            ASSERT_NEAR(quarter[2 * i2 + j] / 64.0, want, tolerance)
                                << "block " << i << (luma ? " luma" : " chroma") << " quarter " << i2 << ", " << j
                                << (twin == Twin::Opt ? " SSE2" : " scalar");
                        }
                }
            }
        }
    }
}

}  // namespace

TEST(InverseDct8Reduced, SamplesBeyondTheRangeAreClampedToTheEndTheyLieBeyond) {
    // A bright sample never comes out dark nor a dark one bright.
    int beyond = 0;
    ExpectTheClampedExactInverse(BlocksBeyondTheRange(35, 40), true, true, &beyond);
    // The count makes sure the blocks really exceed the range; without it the test could pass on
    // data that never needs the clamp.
    EXPECT_GT(beyond, 1000);
}

// A DC of +130 steps of 255 is white (1023 after the limit), -130 black.
TEST(InverseDct8Reduced, CoefficientsBeyondSixteenBitsAfterDequantisationAreLimitedAtHalfSize) {
    // 130 x 255 = 33150 doesn't fit a signed 16-bit word and would wrap to -32386, turning white
    // into black. The limit must therefore act on the full product.
    int beyond = 0;
    ExpectTheClampedExactInverse(BlocksBeyondSixteenBits(37, 150), true, false, &beyond);
    EXPECT_GT(beyond, 1000);
}

TEST(InverseDct8Reduced, CoefficientsBeyondSixteenBitsAfterDequantisationAreLimitedAtQuarterSize) {
    int beyond = 0;
    ExpectTheClampedExactInverse(BlocksBeyondSixteenBits(38, 150), false, true, &beyond);
    // The threshold is lower because fewer samples are examined: per block and twin, quarter size
    // checks 8, against 96 at half size over both field settings.
    EXPECT_GT(beyond, 100);
}
