// The encoder's own forward transform kernel: the reciprocal quantiser
// against the division over its whole exact range, and the kernel against
// the SSE2 class's Lee kernel with quantisation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <limits>
#include <vector>

#include "dct_test_util.h"
#include "transform/dct/dct_tables.h"
#include "transform/dct/fdct_8bit.h"
#include "transform/dct/fdct_8bit_fast.h"

using namespace dcttest;
using fdct_fast::kLayout;

namespace {

// The quotient c / q in single precision, converted with ties to even.
int DivisionQuotient(int c, int q) {
    const float d = static_cast<float>(c) / static_cast<float>(q);
    return static_cast<int>(std::nearbyint(d));
}

// The exact quotient c / q rounded to nearest, ties to even.
int ExactQuotient(int c, int q) {
    const int a = std::abs(c);
    int r = a / q;
    const int twice = 2 * (a - r * q);
    if (twice > q || (twice == q && (r & 1) != 0)) ++r;
    return c < 0 ? -r : r;
}

std::vector<float> Table(int q) { return std::vector<float>(64, static_cast<float>(q)); }

// Every quantiser, both in rows that share one reciprocal shift (a table of
// that quantiser alone) and in rows that scale each lane (beside 1 and 255).
TEST(FdctFastQuantiser, EveryCoefficientOfTheExactRangeByEveryQuantiserGivesTheDivisionsQuotient) {
    alignas(16) i16 in[64], out[64];
    for (int q = 1; q <= 255; ++q) {
        for (bool shared : {true, false}) {
            std::vector<float> zigzag = Table(q);
            if (!shared) {
                for (int k = 0; k < 64; ++k) {
                    if (kLayout.ofZigzag[k] % 4 == 1) zigzag[k] = 1.0f;
                    if (kLayout.ofZigzag[k] % 4 == 3) zigzag[k] = 255.0f;
                }
            }
            fdct_fast::QuantReciprocals r;
            ASSERT_TRUE(fdct_fast::MakeQuantReciprocals(zigzag.data(), &r));
            for (int j = 0; j < 8; ++j) ASSERT_EQ(r.rowShift[j] != 0, shared) << "q " << q << " row " << j;
            for (int c = -1024; c <= 1024; ++c) {  // c in every lane
                for (int i = 0; i < 64; ++i) in[i] = static_cast<i16>(c);
                fdct_fast::QuantiseLayout(in, out, r);
                for (int i = 0; i < 64; ++i) {
                    const int d = static_cast<int>(r.divisor[i]);
                    ASSERT_EQ(out[i], DivisionQuotient(c, d)) << "c " << c << " q " << d;
                    ASSERT_EQ(out[i], ExactQuotient(c, d)) << "c " << c << " q " << d;
                }
            }
        }
    }
}

TEST(FdctFastQuantiser, ABlockWithACoefficientBeyondTheRangeIsDivided) {
    Random rnd(7);
    std::vector<float> zigzag(64);
    for (auto& f : zigzag) f = static_cast<float>(rnd.Int(1, 255));
    fdct_fast::QuantReciprocals r;
    ASSERT_TRUE(fdct_fast::MakeQuantReciprocals(zigzag.data(), &r));
    const i16 extremes[] = {1025, -1025, 2047, -4000, 32767, -32768};
    for (i16 e : extremes) {
        alignas(16) i16 in[64], out[64];
        for (int i = 0; i < 64; ++i) in[i] = static_cast<i16>(rnd.Int(-1024, 1024));
        in[rnd.Int(0, 63)] = e;
        fdct_fast::QuantiseLayout(in, out, r);
        for (int p = 0; p < 64; ++p) {
            const int q = static_cast<int>(r.divisor[p]);
            EXPECT_EQ(out[p], DivisionQuotient(in[p], q)) << "c " << in[p] << " q " << q;
        }
    }
}

TEST(FdctFastQuantiser, OnlyWholeQuantisersFrom1To255HaveTheReciprocalForm) {
    const float bad[] = {0.0f, -3.0f, 256.0f, 1.5f, 254.75f, std::numeric_limits<float>::quiet_NaN()};
    fdct_fast::QuantReciprocals r;
    for (float f : bad) {
        std::vector<float> t = Table(16);
        t[37] = f;
        EXPECT_FALSE(fdct_fast::MakeQuantReciprocals(t.data(), &r)) << f;
    }
    EXPECT_TRUE(fdct_fast::MakeQuantReciprocals(Table(1).data(), &r));
    EXPECT_TRUE(fdct_fast::MakeQuantReciprocals(Table(255).data(), &r));
}

TEST(FdctFastLayout, EveryPositionOnce) {
    std::vector<int> seen(64, 0);
    for (int k = 0; k < 64; ++k) ++seen[kLayout.ofZigzag[k]];
    for (int p = 0; p < 64; ++p) {
        EXPECT_EQ(seen[p], 1);
        EXPECT_EQ(kLayout.ofNatural[kLayout.naturalOf[p]], p);
    }
    EXPECT_EQ(kLayout.ofZigzag[0], 0);  // the DC coefficient leads
}

// The class's quantised zigzag coefficients of one MCU of four blocks.
std::vector<i16> ClassMcu(const std::vector<i16>& samples, const float* luma, const float* chroma) {
    COptFDCT_8Bit_FullRes_IEEE dct;
    DCTInfo_t info;
    info.flagA = 2;
    info.blocksPerMcu = 4;
    dct.SetParameters(info);
    static const u8 ids[5] = {1, 1, 2, 3, 0};
    const float* tables[2] = {luma, chroma};
    Guarded<i16> buf(256);
    std::memcpy(buf.data(), samples.data(), 256 * sizeof(i16));
    EXPECT_EQ(dct.Transform(buf.data(), buf.data(), 1, ids, tables), 0);
    return std::vector<i16>(buf.data(), buf.data() + 256);
}

// The sample pattern whose coefficient (v, u) is largest: hi where the basis
// function is positive, lo elsewhere.
std::vector<i16> BasisExtreme(int v, int u, int hi, int lo) {
    std::vector<i16> s(64);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const double b = std::cos((2 * x + 1) * u * kPi / 16) * std::cos((2 * y + 1) * v * kPi / 16);
            s[8 * y + x] = static_cast<i16>(b >= 0 ? hi : lo);
        }
    return s;
}

void ExpectKernelMatchesClass(const std::vector<i16>& mcu, const std::vector<float>& luma,
                              const std::vector<float>& chroma, const char* what) {
    const std::vector<i16> expected = ClassMcu(mcu, luma.data(), chroma.data());
    fdct_fast::QuantReciprocals r[2];
    ASSERT_TRUE(fdct_fast::MakeQuantReciprocals(luma.data(), &r[0]));
    ASSERT_TRUE(fdct_fast::MakeQuantReciprocals(chroma.data(), &r[1]));
    for (int b = 0; b < 4; ++b) {
        Guarded<i16> buf(64);
        std::memcpy(buf.data(), mcu.data() + 64 * b, 64 * sizeof(i16));
        const u64 nonZero = fdct_fast::LeeQuantised(buf.data(), buf.data(), r[b < 2 ? 0 : 1]);
        ASSERT_TRUE(buf.GuardsIntact()) << what;
        for (int k = 0; k < 64; ++k) {
            const i16 want = expected[64 * b + k];
            ASSERT_EQ(buf[kLayout.ofZigzag[k]], want) << what << ", block " << b << ", zigzag " << k;
            ASSERT_EQ((nonZero >> k) & 1, want != 0 ? 1u : 0u) << what << ", block " << b << ", zigzag " << k;
        }
    }
}

std::vector<float> RandomTable(Random& rnd, int lo, int hi) {
    std::vector<float> t(64);
    for (auto& f : t) f = static_cast<float>(rnd.Int(lo, hi));
    return t;
}

TEST(FdctFastKernel, RandomBlocksGiveTheClassCoefficientsAndTheirNonZeroBits) {
    Random rnd(29);
    for (int n = 0; n < 3000; ++n) {
        // Quantisers from 1 upwards, small ones often (more non-zero values).
        const int top = n % 3 == 0 ? 4 : (n % 3 == 1 ? 40 : 255);
        const std::vector<float> luma = RandomTable(rnd, 1, top), chroma = RandomTable(rnd, 1, top);
        std::vector<i16> mcu(256);
        const int spread = n % 4 == 0 ? 8 : 128;  // smooth blocks too
        const int base = rnd.Int(-128 + spread, 127 - spread + 1);
        for (auto& s : mcu) s = static_cast<i16>(std::max(-128, std::min(127, base + rnd.Int(-spread, spread - 1))));
        ExpectKernelMatchesClass(mcu, luma, chroma, "random");
    }
}

// Smooth blocks (ramps, bends and ripples of one or two periods, a little
// noise) whose column differences run from well inside to well beyond the
// range the 16-bit second pass takes, so both passes and the edge between
// them are covered.
TEST(FdctFastKernel, SmoothBlocksAcrossTheEdgeOfThe16BitSecondPassGiveTheClassCoefficients) {
    Random rnd(37);
    for (int n = 0; n < 4000; ++n) {
        const int top = n % 2 == 0 ? 2 : 60;
        const std::vector<float> luma = RandomTable(rnd, 1, top), chroma = RandomTable(rnd, 1, top);
        std::vector<i16> mcu(256);
        for (int b = 0; b < 4; ++b) {
            // Slopes up to about 12 levels per sample: the first-pass
            // differences reach about 21000 (the 16-bit pass takes 6000).
            const double slope = (n % 97) / 8.0;
            const double ky = slope * (rnd.Int(0, 200) - 100) / 100.0, kx = slope * (rnd.Int(0, 200) - 100) / 100.0;
            const double bend = slope * (rnd.Int(0, 100) - 50) / 200.0, ripple = slope * rnd.Int(0, 100) / 100.0;
            const int noise = rnd.Int(0, 3), base = rnd.Int(-40, 40);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    const double v = base + ky * (y - 3.5) + kx * (x - 3.5) + bend * (y - 3.5) * (y - 3.5) / 4 +
                                     ripple * std::cos((2 * y + 1) * (1 + b % 2) * kPi / 16) * 8 +
                                     (noise != 0 ? rnd.Int(-noise, noise) : 0);
                    mcu[64 * b + 8 * y + x] = static_cast<i16>(std::max(-128.0, std::min(127.0, std::round(v))));
                }
        }
        ExpectKernelMatchesClass(mcu, luma, chroma, "smooth");
    }
}

TEST(FdctFastKernel, ExtremeBlocksGiveTheClassCoefficients) {
    const std::vector<float> ones = Table(1), twos = Table(2), big = Table(255);
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) {
            std::vector<i16> mcu;
            for (const auto& block : {BasisExtreme(v, u, 127, -128), BasisExtreme(v, u, -128, 127),
                                      BasisExtreme(v, u, 126, -127), BasisExtreme(v, u, 127, 127)})
                mcu.insert(mcu.end(), block.begin(), block.end());
            ExpectKernelMatchesClass(mcu, ones, twos, "extreme");
            ExpectKernelMatchesClass(mcu, twos, big, "extreme");
        }
}

TEST(FdctFastKernel, SamplesBeyondTheByteRangeGiveTheClassCoefficients) {
    Random rnd(31);
    for (int n = 0; n < 300; ++n) {
        const std::vector<float> luma = RandomTable(rnd, 1, 255), chroma = RandomTable(rnd, 1, 8);
        std::vector<i16> mcu(256);
        const int range = n % 3 == 0 ? 128 : (n % 3 == 1 ? 1200 : 32768);
        for (auto& s : mcu) s = static_cast<i16>(rnd.Int(-range, range - 1));
        if (n % 3 == 0)  // a single sample just past the range
            for (int b = 0; b < 4; ++b) mcu[64 * b + rnd.Int(0, 63)] = b % 2 == 0 ? 128 : -129;
        ExpectKernelMatchesClass(mcu, luma, chroma, "beyond");
    }
}

}  // namespace
