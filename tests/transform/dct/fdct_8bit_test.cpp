// Forward 8x8 DCT of 8-bit samples: both twins, both kernels.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <xmmintrin.h>

#include "dct_test_util.h"
#include "transform/dct/dct_tables.h"
#include "transform/dct/fdct_8bit.h"

using namespace dcttest;

namespace {

// Tests two implementations of the 8-bit forward DCT, each with a Lee and a rotation kernel, for
// entry checks, accuracy, agreement, quantisation and staying inside the buffer. Make configures a
// transform, RunDct runs it in place on a guarded copy with these component ids, and PositionOf
// finds a coefficient in the stored order, so one loop can serve all layouts. The Lee kernel of
// the Opt twin divides by the caller's tables unless flagA is 1; the expected results pair id 1
// with the first table and ids 2 and 3 with the second.
const u8 kIds[5] = {1, 1, 2, 3, 0};

enum class Twin { Base, Opt };
enum class Kernel { Lee, Rotation };

std::unique_ptr<CForwardDCT> Make(Twin twin, Kernel kernel, u8 flagA, i32 blocksPerMcu = 4) {
    std::unique_ptr<CForwardDCT> dct;
    if (twin == Twin::Base) dct = std::make_unique<CBaseFDCT_8Bit_FullRes_IEEE>();
    else dct = std::make_unique<COptFDCT_8Bit_FullRes_IEEE>();
    // Nothing is called for Lee because a new object already has that kernel. SetParameters keeps
    // the selection, so choosing the kernel first is enough.
    if (kernel == Kernel::Rotation) dct->SelectKernel(1);
    DCTInfo_t info;
    info.flagA = flagA;
    info.blocksPerMcu = static_cast<u32>(blocksPerMcu);
    dct->SetParameters(info);
    return dct;
}

// Runs one MCU (blocksPerMcu blocks) through the transform in place, with
// guard zones around the buffer, and checks the guards.
std::vector<i16> RunDct(CForwardDCT& dct, const std::vector<i16>& samples, u16 mcuCount = 1,
                     const float* const* tables = nullptr) {
    // samples must hold 64 * blocksPerMcu * mcuCount values. The default null tables suit the
    // modes listed in kUnquantised; the quantising modes need two tables of 64 floats.
    Guarded<i16> buf(samples.size());
    std::memcpy(buf.data(), samples.data(), samples.size() * sizeof(i16));
    // EXPECT and not ASSERT, since the fatal googletest macros cannot be used in a function that
    // returns a value.
    EXPECT_EQ(dct.Transform(buf.data(), buf.data(), mcuCount, kIds, tables), 0);
    EXPECT_TRUE(buf.GuardsIntact());
    return std::vector<i16>(buf.data(), buf.data() + samples.size());
}

// Both bounds are inclusive. The samples depend on all earlier draws from rnd, so reordering calls
// in a test changes its data.
std::vector<i16> RandomBlocks(Random& rnd, int blocks, int lo = -128, int hi = 127) {
    std::vector<i16> v(64 * blocks);
    for (auto& s : v) s = static_cast<i16>(rnd.Int(lo, hi));
    return v;
}

struct Mode {
    Twin twin;
    Kernel kernel;
    u8 flagA;
    const char* name;
};

// Every twin, kernel and flagA that yields unquantised coefficients, and the
// order each stores them in.
enum class Order { Natural, Zigzag, Columns };
struct UnquantisedMode {
    Mode mode;
    Order order;
};
// The Opt twin's Lee kernel appears with flagA 1 alone, as it quantises with 0, 2 and 3. Note that
// flagA 0 gives three different orders: columns for base Lee, natural for base rotation, zigzag
// for Opt rotation.
const UnquantisedMode kUnquantised[] = {
    {{Twin::Base, Kernel::Lee, 0, "base Lee 0"}, Order::Columns},
    {{Twin::Base, Kernel::Lee, 1, "base Lee 1"}, Order::Zigzag},
    {{Twin::Base, Kernel::Lee, 2, "base Lee 2"}, Order::Zigzag},
    {{Twin::Opt, Kernel::Lee, 1, "opt Lee 1"}, Order::Zigzag},
    {{Twin::Base, Kernel::Rotation, 0, "base rotation 0"}, Order::Natural},
    {{Twin::Base, Kernel::Rotation, 1, "base rotation 1"}, Order::Zigzag},
    {{Twin::Base, Kernel::Rotation, 2, "base rotation 2"}, Order::Zigzag},
    {{Twin::Opt, Kernel::Rotation, 0, "opt rotation 0"}, Order::Zigzag},
    {{Twin::Opt, Kernel::Rotation, 1, "opt rotation 1"}, Order::Zigzag},
    {{Twin::Opt, Kernel::Rotation, 2, "opt rotation 2"}, Order::Zigzag},
};

// Position of F(v, u) in a block stored in `order`.
int PositionOf(Order order, int v, int u) {
    // The three bits of v reversed: 1 (001) goes to 4 (100), 3 (011) to 6 (110), while 0, 2, 5 and
    // 7 stay in place.
    static const int kColumnPos[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    switch (order) {
    case Order::Natural: return 8 * v + u;
    case Order::Zigzag: return kNaturalToZigzag[8 * v + u];
    // The block is transposed, so u picks the group of eight and v the place inside it: F(1, 2) is
    // at 8 * 2 + 4 = 20.
    case Order::Columns: return 8 * u + kColumnPos[v];
    }
    return 0;
}

}  // namespace

TEST(ForwardDct8, EntryChecksComeBeforeAnyBufferIsTouched) {
    for (Twin twin : {Twin::Base, Twin::Opt}) {
        for (Kernel kernel : {Kernel::Lee, Kernel::Rotation}) {
            // Make is avoided here because it calls SetParameters, and the first checks concern
            // the state before that call.
            std::unique_ptr<CForwardDCT> dct;
            if (twin == Twin::Base) dct = std::make_unique<CBaseFDCT_8Bit_FullRes_IEEE>();
            else dct = std::make_unique<COptFDCT_8Bit_FullRes_IEEE>();
            if (kernel == Kernel::Rotation) dct->SelectKernel(1);
            EXPECT_EQ(dct->flagA, 1);
            EXPECT_EQ(dct->flagB, 0);
            EXPECT_EQ(dct->blocksPerMcu, 0);
            EXPECT_EQ(dct->ready, 0u);
            // Selecting a kernel does not make the object ready. The -1 despite two null buffers
            // shows that readiness is tested before the pointers.
            EXPECT_EQ(dct->Transform(nullptr, nullptr, 1, kIds, nullptr), -1);

            DCTInfo_t info;
            // With flagA 2 the Opt twin's Lee kernel would need tables. The null tables below are
            // acceptable because each of these calls ends before a block is processed.
            info.flagA = 2;
            info.blocksPerMcu = 4;
            EXPECT_EQ(dct->SetParameters(info), 0);
            Guarded<i16> buf(256, 77);
            EXPECT_EQ(dct->Transform(nullptr, buf.data(), 1, kIds, nullptr), -2);
            EXPECT_EQ(dct->Transform(buf.data(), nullptr, 1, kIds, nullptr), -2);
            EXPECT_EQ(dct->Transform(buf.data(), buf.data(), 0, kIds, nullptr), 0);
            // Any transformed block would have lost its fill: a constant 77 turns into a DC of
            // 616, or a quotient of it, and zeros.
            for (int i = 0; i < 256; ++i) ASSERT_EQ(buf[i], 77);

            info.blocksPerMcu = 0;  // no block at all, whatever the count
            dct->SetParameters(info);
            EXPECT_EQ(dct->Transform(buf.data(), buf.data(), 5, kIds, nullptr), 0);
            for (int i = 0; i < 256; ++i) ASSERT_EQ(buf[i], 77);
            EXPECT_TRUE(buf.GuardsIntact());
        }
    }
}

TEST(ForwardDct8, SecondSetParametersKeepsTheKernel) {
    CBaseFDCT_8Bit_FullRes_IEEE base;
    COptFDCT_8Bit_FullRes_IEEE opt;
    // kernel is a pointer to member function, so the test can tell which kernel is selected
    // without running a transform.
    EXPECT_EQ(base.kernel, &CBaseFDCT_8Bit_FullRes_IEEE::ForwardLee);
    EXPECT_EQ(opt.kernel, &COptFDCT_8Bit_FullRes_IEEE::ForwardLee);
    EXPECT_EQ(base.SelectKernel(1), 0);
    EXPECT_EQ(opt.SelectKernel(1), 0);
    DCTInfo_t info;
    // Three different values, none of them a default, so a field that was swapped or not copied
    // shows up.
    info.flagA = 7;
    info.flagB = 9;
    info.blocksPerMcu = 3;
    base.SetParameters(info);
    opt.SetParameters(info);
    EXPECT_EQ(base.flagA, 7);
    EXPECT_EQ(base.flagB, 9);
    EXPECT_EQ(base.blocksPerMcu, 3);
    EXPECT_EQ(base.kernel, &CBaseFDCT_8Bit_FullRes_IEEE::ForwardRotation);
    EXPECT_EQ(opt.kernel, &COptFDCT_8Bit_FullRes_IEEE::ForwardRotation);
    // An index of 5 brings Lee back, just as 0 does, instead of leaving the rotation kernel
    // selected.
    base.SelectKernel(5);
    opt.SelectKernel(0);
    EXPECT_EQ(base.kernel, &CBaseFDCT_8Bit_FullRes_IEEE::ForwardLee);
    EXPECT_EQ(opt.kernel, &COptFDCT_8Bit_FullRes_IEEE::ForwardLee);
}

TEST(ForwardDct8, ZeroAndConstantBlocksInEveryMode) {
    const float q16[64] = {16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,
                           16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,
                           16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,
                           16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};
    // These modes must ignore the tables. One that divided by 16 would give 400 / 16 = 25 for c =
    // 50 where 400 is expected.
    const float* tables[2] = {q16, q16};
    for (const auto& m : kUnquantised) {
        SCOPED_TRACE(m.mode.name);
        auto dct = Make(m.mode.twin, m.mode.kernel, m.mode.flagA);
        for (int c : {0, 127, -128, 1, -3, 50}) {
            SCOPED_TRACE(c);
            const auto out = RunDct(*dct, std::vector<i16>(256, static_cast<i16>(c)), 1, tables);
            for (int b = 0; b < 4; ++b) {
                EXPECT_EQ(out[64 * b], 8 * c);  // F(0, 0) stands first in every order
                for (int k = 1; k < 64; ++k) ASSERT_EQ(out[64 * b + k], 0) << k;
            }
        }
    }
}

TEST(ForwardDct8, Sse2LeeQuantisesConstantBlocksRoundingHalfToEven) {
    float q16[64];
    for (float& q : q16) q = 16;
    const float* tables[2] = {q16, q16};
    // 8c / 16: 0.5 -> 0, 1.5 -> 2, 2.5 -> 2, 3.5 -> 4, -1.5 -> -2.
    const int cases[][2] = {{1, 0}, {3, 2}, {5, 2}, {7, 4}, {-3, -2}, {0, 0}};
    // Each flagA with which this kernel quantises is expected to round alike; 1 is left out
    // because it stores plain coefficients.
    for (u8 flagA : {0, 2, 3}) {
        auto dct = Make(Twin::Opt, Kernel::Lee, flagA);
        for (const auto& c : cases) {
            const auto out = RunDct(*dct, std::vector<i16>(256, static_cast<i16>(c[0])), 1, tables);
            for (int b = 0; b < 4; ++b) {
                EXPECT_EQ(out[64 * b], c[1]) << "c " << c[0] << " flagA " << int(flagA);
                for (int k = 1; k < 64; ++k) ASSERT_EQ(out[64 * b + k], 0);
            }
        }
    }
}

TEST(ForwardDct8, ScalarLeeColumnLayoutPlacesVerticalFrequenciesBitReversed) {
    // Rows of alternating sign carry vertical frequencies; compare the column
    // layout with the zigzag output of the same kernel.
    Random rnd(11);
    // Both transforms get the same samples and run the same kernel, so the stored order is the
    // sole difference and the values must match exactly.
    const auto samples = RandomBlocks(rnd, 4);
    auto columns = Make(Twin::Base, Kernel::Lee, 0);
    auto zigzag = Make(Twin::Base, Kernel::Lee, 1);
    const auto c = RunDct(*columns, samples);
    const auto z = RunDct(*zigzag, samples);
    for (int b = 0; b < 4; ++b)
        for (int v = 0; v < 8; ++v)
            for (int u = 0; u < 8; ++u)
                ASSERT_EQ(c[64 * b + PositionOf(Order::Columns, v, u)],
                          z[64 * b + kNaturalToZigzag[8 * v + u]]);
    // F(4, 0) at position 1 and F(1, 0) at position 4.
    EXPECT_EQ(c[1], z[kNaturalToZigzag[32]]);
    EXPECT_EQ(c[4], z[kNaturalToZigzag[8]]);
}

TEST(ForwardDct8, RandomBlocksMatchTheDoublePrecisionDctWithinOne) {
    Random rnd(1234);
    for (const auto& m : kUnquantised) {
        SCOPED_TRACE(m.mode.name);
        auto dct = Make(m.mode.twin, m.mode.kernel, m.mode.flagA);
        for (int trial = 0; trial < 60; ++trial) {
            // Mostly random blocks, some at the extremes of the sample range.
            const int lo = trial % 5 == 0 ? 100 : -128, hi = trial % 5 == 1 ? -100 : 127;
            // One trial in five is bright (100..127) and one dark (-128..-100), which gives a
            // large DC with small AC; the others span the full range.
            const auto samples = RandomBlocks(rnd, 4, lo, hi);
            const auto out = RunDct(*dct, samples);
            for (int b = 0; b < 4; ++b) {
                double F[64];
                RefForward(samples.data() + 64 * b, F);
                // The 1e-9 leaves room for the rounding error of the double-precision sum, so a
                // coefficient that is off by exactly 1 still passes.
                for (int v = 0; v < 8; ++v)
                    for (int u = 0; u < 8; ++u)
                        ASSERT_NEAR(out[64 * b + PositionOf(m.order, v, u)], F[8 * v + u], 1.0 + 1e-9)
                            << "v " << v << " u " << u;
            }
        }
    }
}

TEST(ForwardDct8, TwinsAgreeForEverySampleInRange) {
    Random rnd(99);
    for (Kernel kernel : {Kernel::Lee, Kernel::Rotation}) {
        // flagA 1 gives unquantised zigzag output for both twins and both kernels, so whole
        // buffers can be compared without PositionOf.
        auto base = Make(Twin::Base, kernel, 1);
        auto opt = Make(Twin::Opt, kernel, 1);
        for (int trial = 0; trial < 300; ++trial) {
            std::vector<i16> samples;
            if (trial < 4) {
                // Extremes: alternating -128 and 127 in several patterns.
                samples.resize(256);
                for (int i = 0; i < 256; ++i) {
                    const int y = (i % 64) / 8, x = i % 8;
                    // Trial 0 is a checkerboard, 1 vertical stripes, 2 horizontal stripes, and 3
                    // sets the top right and bottom left 4 x 4 quadrants to 127.
                    const bool hiSample = trial == 0 ? ((x + y) & 1) : trial == 1 ? (x & 1)
                                          : trial == 2 ? (y & 1) : (x < 4) != (y < 4);
                    samples[i] = hiSample ? 127 : -128;
                }
            } else {
                samples = RandomBlocks(rnd, 4);
            }
            ASSERT_EQ(RunDct(*base, samples), RunDct(*opt, samples)) << "trial " << trial;
        }
    }
}

TEST(ForwardDct8, Sse2LeeQuantisesByTheTableOfEachBlocksComponent) {
    Random rnd(5);
    float luma[64], chroma[64];
    for (int k = 0; k < 64; ++k) {
        // The luma steps run over 1..40 and the chroma steps over 3..58 in another sequence, so
        // dividing by the wrong table changes many quotients.
        luma[k] = static_cast<float>(1 + (k * 7) % 40);
        chroma[k] = static_cast<float>(3 + (k * 5) % 60);
    }
    const float* tables[2] = {luma, chroma};
    auto quantised = Make(Twin::Opt, Kernel::Lee, 2);
    // The base twin does not quantise with flagA 2, so it supplies the dividends, in the same
    // zigzag order as the quantised output.
    auto plain = Make(Twin::Base, Kernel::Lee, 2);
    for (int trial = 0; trial < 20; ++trial) {
        const auto samples = RandomBlocks(rnd, 8);  // two MCUs
        const auto q = RunDct(*quantised, samples, 2, tables);
        const auto f = RunDct(*plain, samples, 2);
        for (int b = 0; b < 8; ++b) {
            // The component ids start again with each MCU: block 5 is the second block of the
            // second MCU and takes luma like block 1.
            const float* table = (b % 4) < 2 ? luma : chroma;  // blocks 0, 1, 4, 5: luma
            for (int k = 0; k < 64; ++k) {
                // The division is in float, as a double quotient could round differently near a
                // tie. nearbyint follows the current rounding mode, so this expectation relies on
                // the default, nearest with ties to even.
                const float ratio = static_cast<float>(f[64 * b + k]) / table[k];
                ASSERT_EQ(q[64 * b + k], static_cast<i16>(std::nearbyint(ratio))) << b << " " << k;
            }
        }
    }
}

TEST(ForwardDct8, Sse2LeeWithoutQuantisationMatchesTheScalarLee) {
    Random rnd(8);
    // Stays at flagA 1 while the base twin goes through 1 and 2, since both of those give the base
    // twin's plain zigzag output.
    auto opt = Make(Twin::Opt, Kernel::Lee, 1);
    for (u8 flagA : {1, 2}) {
        auto base = Make(Twin::Base, Kernel::Lee, flagA);
        for (int trial = 0; trial < 50; ++trial) {
            const auto samples = RandomBlocks(rnd, 4);
            ASSERT_EQ(RunDct(*opt, samples), RunDct(*base, samples));
        }
    }
}

TEST(ForwardDct8, SamplesOutsideTheRangeStayInsideTheBuffers) {
    // Any 16-bit input: no fault, nothing written outside the blocks.
    Random rnd(3);
    float q[64];
    for (float& v : q) v = 3;
    // Passed in every mode, because the Opt twin's Lee kernel reads them for flagA 0 and 2.
    const float* tables[2] = {q, q};
    for (Twin twin : {Twin::Base, Twin::Opt})
        for (Kernel kernel : {Kernel::Lee, Kernel::Rotation})
            for (u8 flagA : {0, 1, 2}) {
                auto dct = Make(twin, kernel, flagA);
                // The coefficients are ignored, as such samples have no defined result here; the
                // checks are the return value and the guards inside RunDct.
                for (int trial = 0; trial < 20; ++trial) RunDct(*dct, RandomBlocks(rnd, 4, -32768, 32767), 1, tables);
            }
}

TEST(ForwardDct8, QuantisationRoundsToNearestWhateverTheCallersRoundingMode) {
    float q16[64];
    for (float& q : q16) q = 16;
    const float* tables[2] = {q16, q16};
    // MXCSR holds the SSE rounding mode of the thread, in bits 13 and 14 (mask 0x6000). It is
    // saved so that the tests that follow run in the usual mode.
    const unsigned saved = _mm_getcsr();
    _mm_setcsr((saved & ~0x6000u) | 0x2000u);  // round down
    auto dct = Make(Twin::Opt, Kernel::Lee, 2);
    const auto out = RunDct(*dct, std::vector<i16>(256, 3), 1, tables);  // 24 / 16 = 1.5
    // Read before the saved value goes back, otherwise it would say nothing about what the
    // transform left behind.
    const unsigned after = _mm_getcsr();
    _mm_setcsr(saved);
    // Rounding down would give 1 for the quotient 1.5, so a 2 shows that the transform did not use
    // the caller's mode.
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(after & 0x6000u, 0x2000u);  // the caller's mode is back
}

TEST(ForwardDct8, Sse2QuantisationSaturatesQuotientsBeyondThirtyTwoBits) {
    // A quantiser close to 0: 1016 / 1e-7 lies beyond the 32-bit range and
    // still saturates to 32767 (and -1024 / 1e-7 to -32768).
    float tiny[64], one[64];
    for (int k = 0; k < 64; ++k) {
        tiny[k] = 1e-7f;
        one[k] = 1;
    }
    tiny[1] = 1;  // an ordinary quantiser beside them is unaffected
    const float* tables[2] = {tiny, one};
    auto dct = Make(Twin::Opt, Kernel::Lee, 2);
    std::vector<i16> samples(256, 127);
    // Blocks 2 and 3 get a DC of 8 * -128 = -1024, while blocks 0 and 1 keep 8 * 127 = 1016.
    for (int i = 128; i < 256; ++i) samples[i] = -128;  // the chroma blocks
    const auto out = RunDct(*dct, samples, 1, tables);
    // The SSE2 conversion from float to 32-bit integer gives the lowest integer for any value out
    // of range. Without a limit before it, this positive quotient would end up as -32768.
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 0);  // 0 / 1e-7
    EXPECT_EQ(out[64], 32767);
    EXPECT_EQ(out[128], -1024);  // chroma: quantiser 1
    // Swapping the tables puts the tiny quantisers on the negative blocks, so the same samples now
    // test the lower limit.
    const float* swapped[2] = {one, tiny};
    const auto neg = RunDct(*dct, samples, 1, swapped);
    EXPECT_EQ(neg[0], 1016);
    EXPECT_EQ(neg[128], -32768);
}
