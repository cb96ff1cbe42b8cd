// Forward 8x8 DCT of 10-bit samples: both twins and their output forms.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "dct_test_util.h"
#include "transform/dct/dct_tables.h"
#include "transform/dct/fdct_10bit.h"

using namespace dcttest;

namespace {

// Checks two implementations of the 10-bit forward DCT by hand-computed constant blocks, against
// each other and against the double-precision reference. Make builds and configures a transform,
// RunFdct sends samples through it in place between guard zones, and Natural undoes the stored
// order and scale for the comparison with the reference. Both order and scale depend on the pair
// of twin and flagA. SetParameters has to come before Transform, which returns -1 otherwise.
enum class Twin { Base, Opt };

std::unique_ptr<CForwardDCT> Make(Twin twin, u8 flagA, i32 blocksPerMcu = 1) {
    std::unique_ptr<CForwardDCT> dct;
    if (twin == Twin::Base) dct = std::make_unique<CBaseFDCT_10Bit_FullRes_IEEE>();
    else dct = std::make_unique<COptFDCT_10Bit_FullRes_IEEE>();
    DCTInfo_t info;
    info.flagA = flagA;
    info.blocksPerMcu = static_cast<u32>(blocksPerMcu);
    dct->SetParameters(info);
    return dct;
}

// Transforms the blocks in place inside a guarded buffer.
std::vector<i16> RunFdct(CForwardDCT& dct, const std::vector<i16>& samples, u16 mcuCount = 1) {
    // samples must hold 64 values for each of mcuCount * blocksPerMcu blocks, since the buffer
    // gets exactly that size. The guards reveal stray writes within 32 values of either end, but
    // not stray reads.
    Guarded<i16> buf(samples.size());
    std::memcpy(buf.data(), samples.data(), samples.size() * sizeof(i16));
    EXPECT_EQ(dct.Transform(buf.data(), buf.data(), mcuCount, nullptr, nullptr), 0);
    EXPECT_TRUE(buf.GuardsIntact());
    return std::vector<i16>(buf.data(), buf.data() + samples.size());
}

// Natural-order coefficients of one block stored in the form of (twin, flagA).
std::vector<int> Natural(Twin twin, u8 flagA, const std::vector<i16>& stored) {
    std::vector<int> F(64);
    // The base twin stores zigzag order for every non-zero flagA, the other twin for 1 alone, so
    // flagA 2 means different layouts in the two.
    const bool zigzag = twin == Twin::Base ? flagA != 0 : flagA == 1;
    const bool times8 = twin == Twin::Opt && flagA != 1;
    for (int n = 0; n < 64; ++n) {
        int v = stored[zigzag ? kNaturalToZigzag[n] : n];
        // Exact for stored multiples of 8, such as 32704 / 8 = 4088; anything else would be
        // truncated towards zero.
        F[n] = times8 ? v / 8 : v;
    }
    return F;
}

struct Form {
    Twin twin;
    u8 flagA;
    bool zigzag;
    int scale;
};
// Must stay in step with the two conditions in Natural, which encode the same order and scale.
const Form kForms[] = {
    {Twin::Base, 0, false, 1}, {Twin::Base, 1, true, 1}, {Twin::Base, 2, true, 1},
    {Twin::Opt, 0, false, 8},  {Twin::Opt, 1, true, 1},  {Twin::Opt, 2, false, 8},
};

}  // namespace

TEST(ForwardDCT10, ConstantBlocksInEveryForm) {
    struct Case {
        int value;
        int dc;
    };
    // A constant block has F(0, 0) = 64 * value / 8 = 8 * value. With scale 8 the extremes still
    // fit i16: 4088 * 8 = 32704 and -4096 * 8 = -32768, the lowest value.
    const Case cases[] = {{511, 4088}, {-512, -4096}, {1, 8}, {0, 0}, {100, 800}};
    for (const Form& form : kForms)
        for (const Case& c : cases) {
            auto dct = Make(form.twin, form.flagA);
            const auto out = RunFdct(*dct, std::vector<i16>(64, static_cast<i16>(c.value)));
            // Position 0 is F(0, 0) in natural and zigzag order alike.
            EXPECT_EQ(out[0], static_cast<i16>(c.dc * form.scale))
                << "twin " << int(form.twin) << " flagA " << int(form.flagA) << " value " << c.value;
            for (int k = 1; k < 64; ++k) EXPECT_EQ(out[k], 0) << k;
        }
}

TEST(ForwardDCT10, SseTimesEightOfScalarNaturalOrder) {
    Random rnd(105);
    std::vector<i16> s(64 * 6);
    for (auto& v : s) v = static_cast<i16>(rnd.Int(-512, 511));
    for (int b = 0; b < 8; ++b) s[b] = 511;  // one edge row
    // Three blocks per MCU and two MCUs account for the six blocks in s.
    auto base0 = Make(Twin::Base, 0, 3), opt0 = Make(Twin::Opt, 0, 3), opt2 = Make(Twin::Opt, 2, 3);
    const auto a = RunFdct(*base0, s, 2), b = RunFdct(*opt0, s, 2), c = RunFdct(*opt2, s, 2);
    for (std::size_t i = 0; i < s.size(); ++i) {
        EXPECT_EQ(b[i], static_cast<i16>(a[i] * 8)) << i;
        EXPECT_EQ(c[i], b[i]) << i;
    }
    auto base1 = Make(Twin::Base, 1, 3), opt1 = Make(Twin::Opt, 1, 3);
    // With flagA 1 both twins store zigzag order at scale 1, so the outputs must be equal as they
    // stand.
    EXPECT_EQ(RunFdct(*base1, s, 2), RunFdct(*opt1, s, 2));
}

TEST(ForwardDCT10, CloseToTheExactTransform) {
    // Random blocks over the whole 10-bit range, and smooth ones: every
    // coefficient within 1 of the double-precision DCT.
    Random rnd(1051);
    for (Twin twin : {Twin::Base, Twin::Opt})
        for (int trial = 0; trial < 200; ++trial) {
            std::vector<i16> s(64);
            // Kind 2 is a ramp from -400, rising 12 per column and 9 per row with noise of up to
            // 3, so its samples lie in -403..-250.
            const int kind = trial % 3;
            for (int i = 0; i < 64; ++i) {
                if (kind == 0) s[i] = static_cast<i16>(rnd.Int(-512, 511));
                else if (kind == 1) s[i] = static_cast<i16>(rnd.Int(0, 1) ? 511 : -512);
                else s[i] = static_cast<i16>(-400 + 12 * (i % 8) + 9 * (i / 8) + rnd.Int(-3, 3));
            }
            double F[64];
            RefForward(s.data(), F);
            auto dct = Make(twin, 1);
            const auto out = Natural(twin, 1, RunFdct(*dct, s));
            for (int n = 0; n < 64; ++n)
                ASSERT_LE(std::fabs(out[n] - F[n]), 1.0)
                    << "twin " << int(twin) << " trial " << trial << " n " << n << " ref " << F[n];
        }
}

TEST(ForwardDCT10, FrameChecksAndBlockWalk) {
    for (Twin twin : {Twin::Base, Twin::Opt}) {
        // Built without Make, because the defaults and the refusal to run are visible only before
        // SetParameters.
        std::unique_ptr<CForwardDCT> fresh;
        if (twin == Twin::Base) fresh = std::make_unique<CBaseFDCT_10Bit_FullRes_IEEE>();
        else fresh = std::make_unique<COptFDCT_10Bit_FullRes_IEEE>();
        EXPECT_EQ(fresh->flagA, 1);
        EXPECT_EQ(fresh->blocksPerMcu, 0);
        Guarded<i16> buf(64, 7);
        // Null pointers give -1 here and not -2, so the check for missing parameters precedes the
        // pointer check.
        EXPECT_EQ(fresh->Transform(nullptr, nullptr, 1, nullptr, nullptr), -1);
        EXPECT_EQ(fresh->Transform(buf.data(), buf.data(), 1, nullptr, nullptr), -1);
        // Had the block of 7s been transformed, this would be 8 * 7 = 56.
        EXPECT_EQ(buf[0], 7);
        EXPECT_EQ(fresh->SelectKernel(1), 0);

        auto dct = Make(twin, 1, 2);
        EXPECT_EQ(dct->Transform(buf.data(), nullptr, 1, nullptr, nullptr), -2);
        EXPECT_EQ(dct->Transform(nullptr, buf.data(), 1, nullptr, nullptr), -2);
        EXPECT_EQ(dct->Transform(buf.data(), buf.data(), 0, nullptr, nullptr), 0);
        EXPECT_EQ(buf[0], 7);
        auto none = Make(twin, 1, 0);
        EXPECT_EQ(none->Transform(buf.data(), buf.data(), 3, nullptr, nullptr), 0);
        EXPECT_EQ(buf[0], 7);
        EXPECT_TRUE(buf.GuardsIntact());

        // Two MCUs of two blocks: four constant blocks, separate output buffer.
        std::vector<i16> in(256);
        for (int b = 0; b < 4; ++b)
            for (int i = 0; i < 64; ++i) in[64 * b + i] = static_cast<i16>(10 * (b + 1));
        // Filled with 1, so a block that the walk skipped would show 1 in place of its DC, 80 to
        // 320.
        Guarded<i16> out(256, 1);
        EXPECT_EQ(dct->Transform(in.data(), out.data(), 2, nullptr, nullptr), 0);
        for (int b = 0; b < 4; ++b) EXPECT_EQ(out[64 * b], 80 * (b + 1));
        EXPECT_TRUE(out.GuardsIntact());
    }
}
