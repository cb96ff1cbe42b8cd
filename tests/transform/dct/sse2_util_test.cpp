// The SSE2 multiply helpers of the transforms against plain integer
// arithmetic, over the lane values where a slip would show: the sign and
// carry boundaries of each 16-bit half.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "transform/dct/sse2_util.h"

using namespace dct_sse2;

namespace {

TEST(Sse2Util, MulLo32ByU16IsTheLowWordOfTheProduct) {
    const u32 edges[] = {0, 1, 0x7FFF, 0x8000, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000u, 0xFFFF8000u, 0xFFFFFFFFu};
    const u32 factors[] = {0, 1, 8191, 11585, 16384, 21407, 32767, 32768, 65535};
    std::mt19937 rng(7);
    for (int round = 0; round < 2000; ++round) {
        alignas(16) u32 a[4], c[4], r[4];
        for (int i = 0; i < 4; ++i) {
            a[i] = round < 10 ? edges[(round + i) % 10] : static_cast<u32>(rng());
            c[i] = factors[(round + 3 * i) % 9];
        }
        Store(r, MulLo32ByU16(Load(a), Load(c)));
        for (int i = 0; i < 4; ++i) ASSERT_EQ(r[i], a[i] * c[i]) << a[i] << " x " << c[i];
    }
}

TEST(Sse2Util, MulShift32IsTheShiftedProductWithoutWrap) {
    // Against 64-bit arithmetic: lane values near the 16-bit carries, the
    // products that pass 32 bits, and the forms of the inverse transforms.
    const i32 edges[] = {0, 1, -1, 0x7FFF, 0x8000, 0xFFFF, 0x10000, -0x8000, -0x8001, -0x10000,
                         262143, -262144, 0x7FFFFFFF / 32767, -(0x7FFFFFFF / 32767), 0x7FFFFFFF, INT32_MIN};
    struct Form {
        i32 c, r;
        int s;
    };
    const Form forms[] = {{23170, 16384, 15}, {21407, 8192, 14}, {20995, 4096, 13}, {19705, 8192, 14},
                          {32767, 16384, 15}, {1, 0, 0},         {32767, 65535, 16}, {0, 0, 1}};
    std::mt19937 rng(5106);
    for (const Form& f : forms)
        for (int round = 0; round < 4000; ++round) {
            alignas(16) i32 a[4], got[4];
            for (int i = 0; i < 4; ++i) {
                if (round < 16) a[i] = edges[(round + 5 * i) % 16];
                else a[i] = static_cast<i32>(rng()) >> (rng() % 16);
            }
            Store(got, MulShift32(Load(a), Set32(f.c), Set32(f.r), f.s));
            for (int i = 0; i < 4; ++i) {
                const i64 want = (static_cast<i64>(a[i]) * f.c + f.r) >> f.s;
                if (want < INT32_MIN || want > INT32_MAX) continue;  // a result past 32 bits wraps
                ASSERT_EQ(got[i], want) << a[i] << " x " << f.c << " + " << f.r << " >> " << f.s;
            }
        }
}

TEST(Sse2Util, MulRound15MatchesTheRoundedMultiplyAddForEverySample) {
    for (const int c : {1, 16705, 17734, 19705, 23170, 29490, 32767}) {
        for (int x = -32768; x < 32768; x += 8) {
            alignas(16) i16 in[8], got[8];
            for (int i = 0; i < 8; ++i) in[i] = static_cast<i16>(x + i);
            Store(got, MulRound15(Load(in), Set16(c)));
            for (int i = 0; i < 8; ++i) {
                const i32 want = (static_cast<i32>(in[i]) * c + 16384) >> 15;
                ASSERT_EQ(got[i], want) << in[i] << " x " << c;
            }
        }
    }
}

}  // namespace
