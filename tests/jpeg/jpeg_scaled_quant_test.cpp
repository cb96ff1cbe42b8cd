// BuildScaledQuantTable: mode 0 against values worked out by hand from its
// formula, the decoded multipliers against q x 64 s(i) s(j) for every
// 8-bit quantiser, and the modes it does not build.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "jpeg/jpeg_stored_headers.h"

namespace {

// Zig-zag position k to natural index 8 i + j (ITU-T T.81 Annex A).
const int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                         12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                         35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                         58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

double Scale(int n) { return n == 0 ? 1.0 : std::sqrt(2.0) * std::cos(n * 3.14159265358979323846 / 16); }

std::vector<u16> Build(const std::vector<u16>& q) {
    std::vector<u16> out(64, 0xBEEF);
    EXPECT_TRUE(BuildScaledQuantTable(0, q.data(), out.data()));
    return out;
}

TEST(ScaledQuantTable, ModeZeroValuesWorkedOutFromTheFormula) {
    // k, q, word: v = min(32767, q x 64 s(i) s(j)); e the first shift of
    // 0..7 that reaches 16384 (7 when none does); word = (round(v 2^e) >> 2)
    // - 8192 (e + 1), modulo 2^16.
    struct Case {
        int k;
        u16 q;
        u16 word;
    };
    const Case cases[] = {
        {0, 1, 2048},        // v 64: no shift reaches 16384, e 7: 8192 >> 2 = 2048, less 65536
        {0, 16, 28672},      // v 1024, e 4: 16384 >> 2 = 4096, less 40960
        {0, 255, 57312},     // v 16320, e 1: 32640 >> 2 = 8160, less 16384
        {0, 65535, 65535},   // v limited to 32767, e 0: 8191 - 8192
        {1, 10, 23485},      // v 887.7055 (s(1) = 1.3870), e 5: 28407 >> 2 = 7101, less 49152
        {2, 10, 23485},      // natural index 8: the same factor
        {63, 1, 156},        // v 4.8717 (s(7) = 0.2759), e 7: 624 >> 2 = 156
        {63, 255, 29545},    // v 1242.286, e 4: 19877 >> 2 = 4969, less 40960
        {27, 3, 3325},       // natural index 6 (i 0, j 6): v 103.9097, e 7: 13300 >> 2
        {35, 200, 39831},    // natural index 56 (i 7, j 0): v 3531.512, e 3: 28252 >> 2 = 7063
        {20, 1000, 65535},   // natural index 40: v limited to 32767
        {5, 0, 0},           // q 0: v 0, e 7: 0 - 65536
    };
    for (const Case& c : cases) {
        std::vector<u16> q(64, 1);
        q[c.k] = c.q;
        EXPECT_EQ(Build(q)[c.k], c.word) << "k " << c.k << " q " << c.q;
    }
}

TEST(ScaledQuantTable, DecodedMultipliersFollowTheScaleFactors) {
    // Every 8-bit quantiser at every position: the exponent field is 7 - e,
    // the mantissa (4 x it, shifted back by e) within 4 / 2^e of v, and
    // normalised (bit 12 set) wherever a shift reaches 16384.
    for (int q = 1; q < 256; ++q) {
        const std::vector<u16> out = Build(std::vector<u16>(64, u16(q)));
        for (int k = 0; k < 64; ++k) {
            const int n = kZigzag[k];
            const double v = std::fmin(32767.0, q * 64.0 * Scale(n / 8) * Scale(n % 8));
            const int e = 7 - (out[k] >> 13), mantissa = out[k] & 0x1FFF;
            const double decoded = std::ldexp(4.0 * mantissa, -e);
            ASSERT_NEAR(decoded, v, std::ldexp(4.0, -e)) << "q " << q << " k " << k;
            if (std::ldexp(v, 7) >= 16384) {
                ASSERT_GE(mantissa, 4096) << "q " << q << " k " << k;
                ASSERT_TRUE(e == 0 || std::ldexp(v, e - 1) < 16384) << "q " << q << " k " << k;
            } else {
                ASSERT_EQ(e, 7) << "q " << q << " k " << k;
            }
        }
    }
}

TEST(ScaledQuantTable, OtherModesAndNullPointersWriteNothing) {
    const std::vector<u16> q(64, 16);
    for (u32 mode : {1u, 2u, 0xFFFFFFFFu}) {
        std::vector<u16> out(64, 0xBEEF);
        EXPECT_FALSE(BuildScaledQuantTable(mode, q.data(), out.data())) << mode;
        for (u16 w : out) ASSERT_EQ(w, 0xBEEF) << mode;
    }
    std::vector<u16> out(64, 0xBEEF);
    EXPECT_FALSE(BuildScaledQuantTable(0, nullptr, out.data()));
    EXPECT_FALSE(BuildScaledQuantTable(0, q.data(), nullptr));
    for (u16 w : out) ASSERT_EQ(w, 0xBEEF);
}

}  // namespace
