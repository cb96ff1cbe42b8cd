// The 8-bit inverse transform inside a decoded frame: an 82/525 frame whose
// fields libjpeg reads without a warning, all quantisers 255, with luma
// blocks whose exact inverse transforms lie far beyond the sample range,
// decoded on both scan paths with the SSE2 classes and with the scalar
// twins, against libjpeg's decode of the same field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "dct_test_util.h"
#include "jpeg/jpeg_decode_test_support.h"
#include "platform/cpu_features.h"
#include "transform/dct/libjpeg_coefficients.h"

using namespace jpeg_decode_test;
using dcttest::RefInverseAt;
using dcttest::RefSample;

namespace {

#if ORVU_TEST_HAVE_LIBJPEG

constexpr u32 kWidth = 720, kLines = 248;

// The field's coefficients (MCUs in raster order, natural order in each
// block): zero but for three luma blocks, two whose zigzag positions 1..12
// hold 1 and -1, so that with quantisers of 255 their corner samples lie
// near 690 and -434 before the clamp, and one whose positions 1..24 hold 1
// (its corner near 1148).
std::vector<i16> FieldCoefficients(u32* brightX, u32* darkX, u32* brighterX, u32* blockY) {
    std::vector<i16> coef(std::size_t(kWidth / 16) * (kLines / 8) * 256, 0);
    const u32 row = 3, column = 5;
    for (int b = 0; b < 3; ++b) {
        // Y0 and Y1 of one MCU, then Y0 of the MCU two to the right.
        const u32 mcu = b < 2 ? column : column + 2;
        i16* block = coef.data() + (std::size_t(row) * (kWidth / 16) + mcu) * 256 + 64 * (b == 1 ? 1 : 0);
        for (int k = 1; k <= (b == 2 ? 24 : 12); ++k) block[kZigzagToNatural[k]] = static_cast<i16>(b == 1 ? -1 : 1);
    }
    *brightX = column * 16;
    *darkX = column * 16 + 8;
    *brighterX = (column + 2) * 16;
    *blockY = row * 8;
    return coef;
}

// The field as this system codes its fields: libjpeg's JFIF segment (the
// first after SOI) replaced by an "AVI1" segment holding the field's size,
// and a comment segment after it.
std::vector<u8> Avi1Field(const std::vector<u8>& jfif) {
    EXPECT_TRUE(jfif.size() > 20 && jfif[2] == 0xFF && jfif[3] == 0xE0 && jfif[4] == 0 && jfif[5] == 16);
    const u8 head[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'A', 'V', 'I', '1', 0,   0,  0,   0,   0,   0,
                       0,    0,    0,    0,    0xFF, 0xFE, 0,   59,  'O', 'R', 'V', 'U'};
    const std::size_t comRest = 53, rest = jfif.size() - 20;
    std::vector<u8> f(sizeof head + comRest + rest, 0);
    std::memcpy(f.data(), head, sizeof head);
    std::memcpy(f.data() + sizeof head + comRest, jfif.data() + 20, rest);
    PutBig32(&f[2 + 10], static_cast<u32>(f.size()));
    return f;
}

#endif

}  // namespace

TEST(InverseDct8InFrame, SamplesBeyondTheRangeDecodeToTheEndTheyLieBeyond) {
#if !ORVU_TEST_HAVE_LIBJPEG
    GTEST_SKIP() << "libjpeg is not available in this build";
#else
    u32 brightX = 0, darkX = 0, brighterX = 0, blockY = 0;
    const std::vector<i16> coef = FieldCoefficients(&brightX, &darkX, &brighterX, &blockY);
    u16 q255[64];
    for (u16& q : q255) q = 255;
    const std::vector<u8> field = Avi1Field(dcttest::BaselineStream422(kWidth, kLines, coef, q255, q255));
    const Decoded ref = DecodeWithLibjpeg(field);
    ASSERT_EQ(ref.width, kWidth);
    ASSERT_EQ(ref.lines, kLines);
    const auto refY = [&](u32 x, u32 y) { return ref.ycc[(std::size_t(y) * kWidth + x) * 3]; };
    ASSERT_GE(refY(brightX, blockY), 254);  // the corner of the bright block
    ASSERT_LE(refY(darkX, blockY), 1);      // and of the dark one
    ASSERT_GE(refY(brighterX, blockY), 254);

    // Two copies of the field make the frame; with the 525-line field order
    // 2 each frame line shows field line (line / 2).
    const std::vector<u8> frame = JoinFields(field, field);
    Decoded both;
    both.width = kWidth;
    both.lines = 2 * kLines;
    for (u32 line = 0; line < both.lines; ++line)
        both.ycc.insert(both.ycc.end(), ref.ycc.begin() + std::ptrdiff_t(line / 2) * kWidth * 3,
                        ref.ycc.begin() + std::ptrdiff_t(line / 2 + 1) * kWidth * 3);

    const u32 pitch = 2 * kWidth;
    for (const u32 mask : {u32(CpuFeature_MMX | CpuFeature_SSE | CpuFeature_SSE2), 0u}) {
        SetCpuFeatureOverride(mask);
        ResetProcessorFeaturesForTest();
        for (const u8 path : {u8(1), u8(2)}) {  // the fast and the general scan decoder
            DecodeEngine d;
            ASSERT_EQ(d.Setup(82, 2, 2), 0);
            d.e().SetOutputRowBytes(pitch);
            d.e().SetOutputFieldOffset(0);
            d.e().scanPathForTest = path;
            GuardedOutput out(pitch * both.lines, 0x11);
            auto copy = std::make_unique<u8[]>(frame.size());
            std::memcpy(copy.get(), frame.data(), frame.size());
            ASSERT_EQ(d.e().DecodeFrame(copy.get(), static_cast<u32>(frame.size()), out.data(), out.size()), 0);
            EXPECT_TRUE(out.GuardsIntact());
            EXPECT_EQ(d.e().fieldCount, 2);
            // Luma of frame line 2 y (either field) at column x.
            const auto ourY = [&](u32 x, u32 y) { return out.data()[std::size_t(2 * y) * pitch + 2 * x]; };
            // (The SSE2 output formatter limits samples to 1..254, its scalar twin
            // to 0..255.)
            EXPECT_GE(ourY(brightX, blockY), 254) << "processor " << mask << ", scan path " << int(path);
            EXPECT_GE(ourY(brighterX, blockY), 254) << "processor " << mask << ", scan path " << int(path);
            EXPECT_LE(ourY(darkX, blockY), 1) << "processor " << mask << ", scan path " << int(path);
            EXPECT_LE(MaxDifference(out.data(), pitch, both.ycc, kWidth, both.lines), 2)
                << "processor " << mask << ", scan path " << int(path);
        }
        ClearCpuFeatureOverride();
        ResetProcessorFeaturesForTest();
    }
#endif
}

namespace {

#if ORVU_TEST_HAVE_LIBJPEG

// Luma blocks whose dequantised coefficients lie beyond 16 bits with
// quantisers of 255, in MCU row 3 (both luma blocks of an MCU alike): a DC
// of +130 steps (33,150) in MCU 5, of -130 in MCU 7, and in MCU 9 a DC of
// +130 with -130 steps of the first horizontal frequency; every other
// coefficient 0. Each kind's coefficients limited to -1024..1023 as the
// inverse transforms take them.
struct WideKind {
    u32 mcu;
    i16 dc, firstHorizontal;
};
constexpr WideKind kWideKinds[] = {{5, 130, 0}, {7, -130, 0}, {9, 130, -130}};
constexpr u32 kWideRow = 3;

std::vector<i16> WideCoefficients() {
    std::vector<i16> coef(std::size_t(kWidth / 16) * (kLines / 8) * 256, 0);
    for (const WideKind& k : kWideKinds)
        for (int b = 0; b < 2; ++b) {
            i16* block = coef.data() + (std::size_t(kWideRow) * (kWidth / 16) + k.mcu) * 256 + 64 * b;
            block[0] = k.dc;
            block[1] = k.firstHorizontal;
        }
    return coef;
}

// The limited coefficients of a kind, natural order.
void Limited(const WideKind& k, double* F) {
    for (int n = 0; n < 64; ++n) F[n] = 0;
    F[0] = std::min(std::max(k.dc * 255, -1024), 1023);
    F[1] = std::min(std::max(k.firstHorizontal * 255, -1024), 1023);
}

#endif

}  // namespace

// The same kind of frame with coefficients beyond 16 bits after
// dequantisation, decoded at full, half and quarter size on both scan paths
// by the SSE2 classes and by the scalar twins: the samples of those blocks
// are the exact inverse of the limited coefficients (a DC of +130 steps
// white, of -130 black), within a step at full size and two at half and
// quarter size, where the reduced transforms keep fewer bits.
TEST(InverseDct8InFrame, CoefficientsBeyondSixteenBitsAreLimitedAtEverySize) {
#if !ORVU_TEST_HAVE_LIBJPEG
    GTEST_SKIP() << "libjpeg is not available in this build";
#else
    u16 q255[64];
    for (u16& q : q255) q = 255;
    const std::vector<u8> field = Avi1Field(dcttest::BaselineStream422(kWidth, kLines, WideCoefficients(), q255, q255));
    ASSERT_EQ(DecodeWithLibjpeg(field).width, kWidth);
    const std::vector<u8> frame = JoinFields(field, field);
    for (const u32 mask : {u32(CpuFeature_MMX | CpuFeature_SSE | CpuFeature_SSE2), 0u}) {
        SetCpuFeatureOverride(mask);
        ResetProcessorFeaturesForTest();
        // The SSE2 output formatter limits samples to 1..254, its scalar twin
        // to 0..255.
        const int low = mask != 0 ? 1 : 0, high = mask != 0 ? 254 : 255;
        for (const u32 resolution : {1u, 2u, 4u})
            for (const u8 path : {u8(1), u8(2)}) {  // the fast and the general scan decoder
                SCOPED_TRACE(testing::Message() << "processor " << mask << ", size 1/" << resolution << ", scan path "
                                                << int(path));
                const u32 width = kWidth / resolution, pitch = 2 * width;
                // Full size: both fields, line 2y + 1 repeating field line y;
                // half size one field, quarter size one field at half height.
                const u32 lines = resolution == 1 ? 2 * kLines : resolution == 2 ? kLines : kLines / 2;
                const u32 rows = resolution == 4 ? 4 : 8;  // lines of a block row
                DecodeEngine d;
                ASSERT_EQ(d.Setup(82, 2, resolution == 1 ? 2 : 512, resolution), 0);
                d.e().SetOutputRowBytes(pitch);
                d.e().SetOutputFieldOffset(0);
                d.e().scanPathForTest = path;
                GuardedOutput out(std::size_t(pitch) * lines, 0x11);
                auto copy = std::make_unique<u8[]>(frame.size());
                std::memcpy(copy.get(), frame.data(), frame.size());
                ASSERT_EQ(d.e().DecodeFrame(copy.get(), static_cast<u32>(frame.size()), out.data(), out.size()), 0);
                EXPECT_TRUE(out.GuardsIntact());
                const u32 per = 8 / resolution;  // samples per block and line
                bool off = false;  // one message per decode
                for (const WideKind& k : kWideKinds) {
                    double F[64];
                    Limited(k, F);
                    for (u32 b = 0; b < 2; ++b)
                        for (u32 j = 0; j < per; ++j) {
                            // The exact inverse at the sample's place (at reduced
                            // size of the four lowest horizontal frequencies, midway
                            // between two columns, at quarter size the mean of two);
                            // the rows are alike.
                            int ref = RefSample(RefInverseAt(F, j, 0));
                            if (resolution == 2) ref = RefSample(RefInverseAt(F, 2 * j + 0.5, 0, 4));
                            if (resolution == 4)
                                ref = (RefSample(RefInverseAt(F, 4 * j + 0.5, 0, 4)) +
                                       RefSample(RefInverseAt(F, 4 * j + 2.5, 0, 4)) + 1) / 2;
                            ref = std::min(std::max(ref, low), high);
                            const u32 x = k.mcu * 16 / resolution + b * per + j;
                            for (u32 y = kWideRow * rows; y < (kWideRow + 1) * rows; ++y)
                                for (u32 line : resolution == 1 ? std::vector<u32>{2 * y, 2 * y + 1} : std::vector<u32>{y}) {
                                    const int got = out.data()[std::size_t(line) * pitch + 2 * x];
                                    if (!off && std::abs(got - ref) > (resolution == 1 ? 1 : 2)) {
                                        ADD_FAILURE() << "MCU " << k.mcu << " block " << b << " sample " << j << " line "
                                                      << line << ": " << got << ", not " << ref;
                                        off = true;
                                    }
                                }
                        }
                }
            }
        ClearCpuFeatureOverride();
        ResetProcessorFeaturesForTest();
    }
#endif
}
