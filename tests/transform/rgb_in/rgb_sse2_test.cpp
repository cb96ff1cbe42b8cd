// The SSE2 weighing of 16 pixels against the one-pixel arithmetic it
// vectorises, on random and extreme components, from unaligned addresses
// at the end of an allocation.
#include <gtest/gtest.h>

#include <vector>

#include "transform/dct/dct_test_util.h"
#include "transform/rgb_in/rgb_kernels.h"

using dcttest::Random;
using namespace rgb_in;

namespace {

// Fills 16 four-component pixels, weighs them in one WeighRun call and again one by one with
// WeighSimd, and asks for exact equality, so the vector code may not differ even in rounding. Each
// round repeats its component order and matrix at all four start offsets.
template <class P>
void CheckWeighRun(u32 seed) {
    Random rnd(seed);
    const u32 extremes[] = {0, 1, 255, 256, 32767, 32768, 65280, 65534, 65535, 0xFB53, 17955, 0xF800};
    const u32 pixelBytes = 4 * P::kBytes;
    for (u32 round = 0; round < 64; ++round)
        for (u32 offset : {0u, P::kBytes, 3 * P::kBytes, 16u}) {
            // With two-byte components a pixel takes 8 bytes and the run 128, so offset 6
            // allocates 134 bytes. A load reaching past the last pixel would leave the allocation,
            // where a memory checker can catch it.
            std::vector<u8> bytes(offset + 16 * pixelBytes);  // the run ends at the allocation's end
            u8* run = bytes.data() + offset;
            for (u32 i = 0; i < 16 * 4; ++i) {
                const u32 v = round % 4 == 0 ? extremes[rnd.Int(0, 11)] : static_cast<u32>(rnd.Int(0, 65535));
                if (P::kBytes == 1) run[i] = static_cast<u8>(v);
                else {
                    // Stored byte by byte, low byte first: 0xFB53 becomes 53 FB. One-byte formats
                    // keep the low byte alone, so 256 turns into 0 there.
                    run[2 * i] = static_cast<u8>(v);
                    run[2 * i + 1] = static_cast<u8>(v >> 8);
                }
            }
            const Positions pos = FourComponentPositions(round % 2 == 0 ? 4 : 8);
            const Weights& m = MatrixFor(round % 3 != 0);
            i32 wy[16], wcb[16], wcr[16];
            sse2::WeighRun<P>(run, pos, m, wy, wcb, wcr);
            for (u32 x = 0; x < 16; ++x) {
                i32 y, cb, cr;
                WeighSimd<P>(run + x * pixelBytes, pos, m, &y, &cb, &cr);
                ASSERT_EQ(wy[x], y) << "pixel " << x << " round " << round;
                ASSERT_EQ(wcb[x], cb) << "pixel " << x << " round " << round;
                ASSERT_EQ(wcr[x], cr) << "pixel " << x << " round " << round;
            }
        }
}

}  // namespace

TEST(RgbSse2Weighing, EightBit) { CheckWeighRun<Rgb8Pixels>(1931); }
TEST(RgbSse2Weighing, SixteenBit) { CheckWeighRun<Rgb16Pixels>(1932); }
TEST(RgbSse2Weighing, TwoFourteen) { CheckWeighRun<Rgb214Pixels>(1933); }
TEST(RgbSse2Weighing, TenInSixteen) { CheckWeighRun<Rgb10In16Pixels>(1934); }
