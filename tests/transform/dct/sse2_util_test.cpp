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
