// The 7-tap line resamplers against a reference written from the filter
// formula, and the filter tables against their listed rows and properties.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "raster/line_resampler.h"

namespace {

// The filter's phases and step alone set where each output falls in the source; from only sets
// where reads are clamped and to how many outputs are made. The two can therefore be chosen
// freely, and some tests pair a table with widths that are not in its exact ratio.
struct Ratio {
    const char* name;
    const ResampleFilter* filter;
    i32 from, to;
};

// Order matters: tests pick entries by position, namely [0] for 720 to 352, [2] for 352 to 720 and
// [8] for 720 to 180. Add new entries at the end.
const Ratio kRatios[] = {
    {"720To352", &ResampleFilter720To352, 720, 352}, {"720To288", &ResampleFilter720To288, 720, 288},
    {"352To720", &ResampleFilter352To720, 352, 720}, {"288To720", &ResampleFilter288To720, 288, 720},
    {"352To360", &ResampleFilter352To360, 352, 360}, {"288To360", &ResampleFilter288To360, 288, 360},
    {"352To180", &ResampleFilter352To180, 352, 180}, {"288To180", &ResampleFilter288To180, 288, 180},
    {"720To180", &ResampleFilter720To180, 720, 180},
};

// Output k of a stream of n samples s(i), from the closed form.
template <class Sample>
u8 ReferenceOutput(const ResampleFilter& f, i32 n, i32 k, Sample s) {
    const i32 L = i32(f.phases), M = i32(f.step);
    // Outputs whose window would start too early are skipped: m0 is the first index at which the
    // position reaches 4 * L, so e is at least 4. With L = 22 and M = 45 the positions are 33, 78,
    // 123 against a limit of 88, so m0 is 2 and output 0 has e = 5, p = 13.
    i32 m0 = 0;
    while (L + L / 2 + m0 * M < 4 * L) ++m0;
    const i64 t = L + L / 2 + i64(m0 + k) * M;
    // The position is counted in units of 1/L sample: the quotient places the window in the
    // source, the remainder picks the row of taps.
    const i32 e = i32(t / L), p = i32(t % L);
    i64 sum = 0;
    // Taps run backwards through the source: tap 0 weighs the newest sample, e - 1, and later taps
    // weigh older ones. The eighth tap adds nothing, since the table tests require it to be 0.
    for (i32 j = 0; j < 8; ++j) {
        i32 i = e - 1 - j;
        // Reads beyond either end repeat the end sample, so several taps can add up on it. This
        // also keeps very short lines in bounds, as well as outputs that lie past the end of the
        // source.
        i = i < 0 ? 0 : (i > n - 1 ? n - 1 : i);
        sum += i64(f.taps[p][j]) * s(i);
    }
    // Taps are scaled by 2048, so adding half of that before the shift rounds to nearest: a sum of
    // 1023 gives 0 and 1024 gives 1. Negative taps can push v below 0 or above 255, hence the
    // clamp.
    const i64 v = (sum + 1024) >> 11;
    return u8(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Offset between a YCbCr output's place in the line and its index in the filter's output stream.
// It applies to these ratios only, and ReferenceRGB does not use it.
i32 Shift(const ResampleFilter& f) {
    if (f.phases == 45 && (f.step == 22 || f.step == 88)) return -1;
    if (f.phases == 5 && f.step == 2) return 1;
    return 0;
}

// Expected YCbCr line at two bytes a pixel. A nonzero flag puts luma in the odd bytes and chroma
// in the even ones; zero swaps them.
std::vector<u8> ReferenceYCbCr(const Ratio& r, const std::vector<u8>& src, u8 flag) {
    const ResampleFilter& f = *r.filter;
    const i32 ly = flag ? 1 : 0, lcb = flag ? 0 : 1;
    std::vector<u8> out(size_t(2 * r.to));
    const i32 shift = Shift(f);
    // A shift of -1 gives indices 0, 0, 1, 2, so the first output appears twice and the rest move
    // along by one. A shift of 1 gives 1, 2, 3, so output 0 is dropped.
    auto index = [&](i32 i) { return shift < 0 ? (i > 0 ? i - 1 : 0) : i + shift; };
    for (i32 i = 0; i < r.to; ++i) {
        const u8 y = ReferenceOutput(f, r.from, index(i), [&](i32 k) { return src[size_t(2 * k + ly)]; });
        out[size_t(2 * i + ly)] = y;
    }
    // Each chroma component is its own stream of from / 2 samples, four bytes apart, and the shift
    // counts pixel pairs here instead of pixels. When to is odd, the last pixel gets luma but its
    // chroma byte stays 0.
    for (i32 k = 0; k < r.to / 2; ++k) {
        const i32 o = index(k);
        out[size_t(4 * k + lcb)] =
            ReferenceOutput(f, r.from / 2, o, [&](i32 q) { return src[size_t(4 * q + lcb)]; });
        out[size_t(4 * k + lcb + 2)] =
            ReferenceOutput(f, r.from / 2, o, [&](i32 q) { return src[size_t(4 * q + lcb + 2)]; });
    }
    return out;
}

// Expected four-byte pixels: the alpha byte, first when flag is nonzero and last otherwise, is set
// to 255 whatever the source holds, and the other three channels are filtered independently.
std::vector<u8> ReferenceRGB(const Ratio& r, const std::vector<u8>& src, u8 flag) {
    const ResampleFilter& f = *r.filter;
    std::vector<u8> out(size_t(4 * r.to));
    const i32 alpha = flag ? 0 : 3;
    i32 first = 0;
    // When enlarging, pixel 0 is the source pixel itself with alpha forced to 255, and the
    // filter's output 0 lands on pixel 1. That is why the loop below subtracts first from k.
    if (f.phases > f.step) {
        std::memcpy(out.data(), src.data(), 4);
        out[size_t(alpha)] = 255;
        first = 1;
    }
    for (i32 k = first; k < r.to; ++k) {
        for (i32 c = 0; c < 4; ++c) {
            if (c == alpha) {
                out[size_t(4 * k + c)] = 255;
                continue;
            }
            out[size_t(4 * k + c)] =
                ReferenceOutput(f, r.from, k - first, [&](i32 q) { return src[size_t(4 * q + c)]; });
        }
    }
    return out;
}

// Bytes kept on each side of the destination. A stray write further out than this would not be
// noticed by the guard check.
constexpr size_t kGuard = 32;

// Runs a kernel into a destination with guard bytes; checks the guards.
std::vector<u8> RunKernel(bool rgb, const Ratio& r, const std::vector<u8>& src, u8 flag, i32 lines = 1) {
    const size_t bpp = rgb ? 4 : 2;
    // The whole buffer gets the filler, not just the guards, so pixels the kernel skips come back
    // as 0x5A in the result.
    std::vector<u8> dst(size_t(lines) * bpp * size_t(r.to) + 2 * kGuard, 0x5A);
    auto kernel = rgb ? &ResampleLine7TapRGB : &ResampleLine7TapYCbCr;
    EXPECT_EQ(kernel(src.data(), dst.data() + kGuard, lines, r.from, r.to, r.filter->Rows(),
                     i32(r.filter->phases), i32(r.filter->step), 2048, flag),
              0);
    for (size_t i = 0; i < kGuard; ++i) {
        EXPECT_EQ(dst[i], 0x5A) << "before the line";
        EXPECT_EQ(dst[dst.size() - 1 - i], 0x5A) << "after the line";
    }
    return std::vector<u8>(dst.begin() + kGuard, dst.end() - kGuard);
}

}  // namespace

TEST(LineResampler, KernelsMatchTheFilterFormulaOnRandomLines) {
    std::mt19937 rng(1234);
    for (const Ratio& r : kRatios) {
        for (bool rgb : {false, true}) {
            for (u8 flag : {u8(0), u8(1)}) {
                SCOPED_TRACE(testing::Message() << r.name << (rgb ? " RGB" : " YCbCr") << " flag "
                                                << int(flag));
                std::vector<u8> src(size_t(r.from) * (rgb ? 4 : 2));
                for (u8& b : src) b = u8(rng());
                const std::vector<u8> got = RunKernel(rgb, r, src, flag);
                const std::vector<u8> want = rgb ? ReferenceRGB(r, src, flag) : ReferenceYCbCr(r, src, flag);
                ASSERT_EQ(got, want);
            }
        }
    }
}

// Widths other than the resizing maps' (whole groups of eight outputs and
// tails, odd widths, lines of a few pixels) through the YCbCr kernel, three
// lines a call, against the formula.
TEST(LineResampler, YCbCrLinesOfOtherWidthsMatchTheFilterFormula) {
    // Some of these ask for more outputs than the ratio yields. 30 samples at 2/5 give 12, yet 14
    // are requested; for the last luma output e is 36, so its taps reach for samples 35 down to 29
    // and all of them land on sample 29.
    const Ratio ratios[] = {
        {"714To350", &ResampleFilter720To352, 714, 350}, {"350To714", &ResampleFilter352To720, 350, 714},
        {"721To353", &ResampleFilter720To352, 721, 353}, {"290To362", &ResampleFilter288To360, 290, 362},
        {"30To14", &ResampleFilter720To288, 30, 14},     {"9To2", &ResampleFilter720To352, 9, 2},
        {"6To13", &ResampleFilter352To720, 6, 13},       {"704To176", &ResampleFilter720To180, 704, 176},
    };
    std::mt19937 rng(99);
    for (const Ratio& r : ratios)
        for (u8 flag : {u8(0), u8(1)}) {
            SCOPED_TRACE(testing::Message() << r.name << " flag " << int(flag));
            const size_t line = size_t(r.from) * 2, out = size_t(r.to) * 2;
            std::vector<u8> src(3 * line);
            for (u8& b : src) b = u8(rng());
            const std::vector<u8> got = RunKernel(false, r, src, flag, 3);
            for (size_t l = 0; l < 3; ++l) {
                // The reference sees one line at a time, so anything the kernel carried over from
                // the previous line, or read from a neighbouring one, would show as a mismatch.
                const std::vector<u8> one(src.begin() + std::ptrdiff_t(l * line),
                                          src.begin() + std::ptrdiff_t((l + 1) * line));
                std::vector<u8> want = ReferenceYCbCr(r, one, flag);
                std::vector<u8> have(got.begin() + std::ptrdiff_t(l * out), got.begin() + std::ptrdiff_t((l + 1) * out));
                // The two sides cannot agree there: the reference has computed luma for that
                // pixel, while the kernel's buffer still holds the filler.
                if (r.to % 2 != 0) {  // the last pixel of an odd line is not written
                    want.resize(out - 2);
                    have.resize(out - 2);
                }
                ASSERT_EQ(have, want) << "line " << l;
            }
        }
}

TEST(LineResampler, SeveralLinesAreEachResampledAfresh) {
    const Ratio& r = kRatios[0];
    std::mt19937 rng(7);
    std::vector<u8> src(size_t(r.from) * 2 * 3);
    for (u8& b : src) b = u8(rng());
    const std::vector<u8> all = RunKernel(false, r, src, 1, 3);
    for (i32 l = 0; l < 3; ++l) {
        const std::vector<u8> one(src.begin() + l * r.from * 2, src.begin() + (l + 1) * r.from * 2);
        const std::vector<u8> want = ReferenceYCbCr(r, one, 1);
        ASSERT_EQ(std::vector<u8>(all.begin() + l * r.to * 2, all.begin() + (l + 1) * r.to * 2), want);
    }
}

// Rows summing to 2048 return a flat value exactly. A row summing to 2049 adds at most 255 to the
// sum, too little to change the rounding: (2049 * 255 + 1024) >> 11 is still 255.
TEST(LineResampler, FlatLinesStayFlatWithEveryTable) {
    for (const Ratio& r : kRatios) {
        for (u8 v : {u8(0), u8(16), u8(128), u8(235), u8(255)}) {
            std::vector<u8> src(size_t(r.from) * 4, v);
            for (const u8 b : RunKernel(false, r, std::vector<u8>(src.begin(), src.begin() + r.from * 2), 1))
                ASSERT_EQ(b, v) << r.name;
            const std::vector<u8> rgb = RunKernel(true, r, src, 0);
            for (size_t i = 0; i < rgb.size(); ++i) ASSERT_EQ(rgb[i], i % 4 == 3 ? 255 : v) << r.name;
        }
    }
}

TEST(LineResampler, EndsOfLineRepeatTheFirstAndLastSamples) {
    // 720 to 180: output 0 weighs source sample 0 with 679.
    std::vector<u8> src(720 * 4, 0);
    const u8 s[5] = {200, 10, 90, 30, 60};
    for (int i = 0; i < 5; ++i) src[size_t(4 * i)] = s[i];  // blue of B G R A pixels
    const std::vector<u8> out = RunKernel(true, kRatios[8], src, 0);
    // Output 0 has e = 5, so tap 0 falls on sample 4 and tap 3 on sample 1. Taps 4, 5 and 6 all
    // land on sample 0, giving 495 + 158 + 26 = 679. The result is 194584 >> 11 = 95.
    const i32 want = (26 * s[4] + 158 * s[3] + 495 * s[2] + 691 * s[1] + 679 * s[0] + 1024) >> 11;
    EXPECT_EQ(out[0], want);
    // The last outputs see copies of sample 719.
    std::vector<u8> tail(720 * 4, 0);
    tail[719 * 4] = 255;
    const std::vector<u8> end = RunKernel(true, kRatios[8], tail, 0);
    // Output 179 has e = 721: taps 0 and 1 both see sample 719 (720 is beyond the line).
    const i32 last = ((26 + 158) * 255 + 1024) >> 11;
    EXPECT_EQ(end[179 * 4], last);
}

TEST(LineResampler, OvershootIsClampedAtBothEnds) {
    for (const Ratio& r : kRatios) {
        std::vector<u8> src(size_t(r.from) * 2);
        // Luma alternates between four samples of 0 and four of 255. With 288 to 720, row 2 at e =
        // 9 puts -117, 266, 1702 and 266 on a bright block, which comes to 264 before clamping; at
        // e = 13 the same row gives -9.
        for (i32 i = 0; i < r.from; ++i) src[size_t(2 * i + 1)] = (i / 4) % 2 ? 255 : 0;
        const std::vector<u8> got = RunKernel(false, r, src, 1);
        const std::vector<u8> want = ReferenceYCbCr(r, src, 1);
        EXPECT_EQ(got, want) << r.name;
    }
}

TEST(LineResampler, EnlargementCopiesTheFirstPixelAndRepeatsFirstOutputs) {
    std::mt19937 rng(99);
    // This ratio has a shift of -1 in Shift, which is what makes the first luma and chroma outputs
    // appear twice below.
    const Ratio& r = kRatios[2];  // 352 to 720
    std::vector<u8> rgbSrc(352 * 4);
    for (u8& b : rgbSrc) b = u8(rng());
    const std::vector<u8> rgb = RunKernel(true, r, rgbSrc, 1);
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[1], rgbSrc[1]);
    EXPECT_EQ(rgb[2], rgbSrc[2]);
    EXPECT_EQ(rgb[3], rgbSrc[3]);
    std::vector<u8> ySrc(352 * 2);
    for (u8& b : ySrc) b = u8(rng());
    const std::vector<u8> y = RunKernel(false, r, ySrc, 1);
    EXPECT_EQ(y[1], y[3]);  // both luma bytes of pair 0
    EXPECT_EQ(y[0], y[4]);  // pairs 0 and 1 carry the same chroma
    EXPECT_EQ(y[2], y[6]);
}

// Zero and negative line counts both count as success and leave the destination alone.
TEST(LineResampler, ZeroLinesWriteNothing) {
    std::vector<u8> src(720 * 4, 9), dst(720 * 4, 0x77);
    EXPECT_EQ(ResampleLine7TapYCbCr(src.data(), dst.data(), 0, 720, 352, ResampleFilter720To352.Rows(),
                                    22, 45, 2048, 1),
              0);
    EXPECT_EQ(ResampleLine7TapRGB(src.data(), dst.data(), -1, 720, 352, ResampleFilter720To352.Rows(),
                                  22, 45, 2048, 1),
              0);
    for (u8 b : dst) ASSERT_EQ(b, 0x77);
}

// --- tables ---------------------------------------------------------------------

TEST(ResampleFilters, EveryTableHasTheSpecifiedShape) {
    for (const Ratio& r : kRatios) {
        const ResampleFilter& f = *r.filter;
        const u32 L = f.phases;
        SCOPED_TRACE(r.name);
        for (u32 p = 0; p < L; ++p) {
            i32 sum = 0;
            for (u32 j = 0; j < 7; ++j) sum += f.taps[p][j];
            EXPECT_EQ(f.taps[p][7], 0);
            // These rows are the exceptions to the 2048 sum. Row 2 of 288 to 360 has 1703 where
            // its 720 twin has 1702, and the single 720 to 180 row adds up to 2049 as listed.
            const bool extra = (&f == &ResampleFilter288To360 && p == 2) || &f == &ResampleFilter720To180;
            EXPECT_EQ(sum, extra ? 2049 : 2048) << "row " << p;
            // Mirrored phases must hold reversed taps. For odd L, row p pairs with L - 1 - p; for
            // even L it pairs with L - p, which leaves row 0 to mirror within itself. There tap
            // 0's partner would be tap 7, which is fixed at 0, so only taps 1 to 6 are compared.
            if (L % 2 == 1) {
                for (u32 j = 0; j < 7; ++j) ASSERT_EQ(f.taps[L - 1 - p][j], f.taps[p][6 - j]) << p;
            } else if (p >= 1) {
                for (u32 j = 0; j < 7; ++j) ASSERT_EQ(f.taps[L - p][j], f.taps[p][6 - j]) << p;
            } else {
                for (u32 j = 1; j <= 6; ++j) ASSERT_EQ(f.taps[0][j], f.taps[0][7 - j]);
            }
        }
        const u32 mid = L % 2 == 1 ? (L - 1) / 2 : L / 2;
        for (u32 j = 0; j < 7; ++j) EXPECT_EQ(f.taps[mid][j], f.taps[mid][6 - j]);
    }
}

// The stored tables must equal the listed rows exactly, while rows computed by
// DesignResampleFilterRows may differ by the row's tolerance. Replacing a table with computed rows
// could therefore change output.
TEST(ResampleFilters, ListedRowsAreExactAndTheRuleComesClose) {
    struct Row { const ResampleFilter* f; u32 row; std::vector<i16> taps; i32 tolerance; };
    const std::vector<Row> rows = {
        {&ResampleFilter720To180, 0, {26, 158, 495, 691, 495, 158, 26}, 0},
        {&ResampleFilter720To288, 0, {-8, 36, 308, 684, 684, 308, 36}, 1},
        {&ResampleFilter720To288, 1, {0, 136, 513, 750, 513, 136, 0}, 1},
        {&ResampleFilter288To180, 0, {-10, -50, 233, 960, 841, 119, -45}, 1},
        {&ResampleFilter288To180, 2, {-24, -18, 532, 1068, 532, -18, -24}, 1},
        {&ResampleFilter288To720, 0, {8, 0, -155, 1366, 1009, -205, 25}, 1},
        {&ResampleFilter288To720, 1, {15, -50, 0, 1613, 620, -180, 30}, 1},
        {&ResampleFilter288To720, 2, {24, -117, 266, 1702, 266, -117, 24}, 1},
        {&ResampleFilter720To352, 0, {-16, -4, 270, 766, 766, 270, -4}, 1},
        {&ResampleFilter720To352, 1, {-15, 0, 291, 781, 749, 249, -7}, 1},
        {&ResampleFilter720To352, 6, {-16, 30, 409, 839, 649, 154, -17}, 1},
        {&ResampleFilter720To352, 11, {-18, 81, 531, 860, 531, 81, -18}, 1},
        {&ResampleFilter352To720, 0, {4, 15, -192, 1221, 1180, -198, 18}, 2},
        {&ResampleFilter352To720, 11, {15, -39, -45, 1571, 710, -197, 33}, 2},
        {&ResampleFilter352To720, 22, {27, -123, 269, 1702, 269, -123, 27}, 2},
        {&ResampleFilter352To180, 0, {-15, -13, 263, 791, 784, 252, -14}, 1},
        {&ResampleFilter352To180, 11, {-17, 14, 394, 865, 670, 144, -22}, 1},
        {&ResampleFilter352To180, 22, {-21, 65, 535, 890, 535, 65, -21}, 1},
        {&ResampleFilter352To360, 0, {4, 15, -192, 1222, 1180, -199, 18}, 2},
    };
    for (const Row& r : rows) {
        const u32 L = r.f->phases;
        for (u32 j = 0; j < 7; ++j) EXPECT_EQ(r.f->taps[r.row][j], r.taps[j]) << L << " row " << r.row;
        // 45 is the largest phase count among these tables; a table with more phases needs a
        // larger array here.
        i16 designed[45][8];
        DesignResampleFilterRows(L, r.f->step, designed, false);
        for (u32 j = 0; j < 7; ++j)
            EXPECT_LE(std::abs(designed[r.row][j] - r.taps[j]), r.tolerance)
                << "designed L " << L << " M " << r.f->step << " row " << r.row << " tap " << j;
    }
}

TEST(ResampleFilters, ThreeSixtyTablesDifferFromTheirSevenTwentyTwinsWhereListed) {
    EXPECT_EQ(ResampleFilter288To360.taps[2][3], 1703);
    for (u32 p = 0; p < 5; ++p)
        for (u32 j = 0; j < 8; ++j)
            if (!(p == 2 && j == 3)) {
                ASSERT_EQ(ResampleFilter288To360.taps[p][j], ResampleFilter288To720.taps[p][j]);
            }
    EXPECT_EQ(ResampleFilter352To360.taps[1][3], 1259);
    EXPECT_EQ(ResampleFilter352To360.taps[1][4], 1140);
    EXPECT_EQ(ResampleFilter352To360.taps[5][2], -146);
    EXPECT_EQ(ResampleFilter352To360.taps[5][3], 1402);
    EXPECT_EQ(ResampleFilter352To360.taps[14][3], 1631);
    EXPECT_EQ(ResampleFilter352To360.taps[14][4], 582);
    EXPECT_EQ(ResampleFilter352To360.taps[44][3], 1222);  // mirror of row 0
    for (u32 p : {2u, 3u, 11u, 22u, 40u})
        for (u32 j = 0; j < 8; ++j) ASSERT_EQ(ResampleFilter352To360.taps[p][j], ResampleFilter352To720.taps[p][j]);
}

TEST(LineResampler, LinesLongerThanThePaddedWindowsMatchToo) {
    std::mt19937 rng(55);
    // The reference indexes the source directly at any length, so it serves unchanged for these
    // widths. 2200 to 4500 is exactly 45/22, while 2400 at 22/45 gives just over 1173, so the last
    // of the 1174 outputs also exercises the clamp at the end.
    const Ratio wide[] = {{"2400To1174", &ResampleFilter720To352, 2400, 1174},
                          {"2200To4500", &ResampleFilter352To720, 2200, 4500}};
    for (const Ratio& r : wide)
        for (bool rgb : {false, true}) {
            std::vector<u8> src(size_t(r.from) * (rgb ? 4 : 2));
            for (u8& b : src) b = u8(rng());
            const std::vector<u8> got = RunKernel(rgb, r, src, 1);
            ASSERT_EQ(got, rgb ? ReferenceRGB(r, src, 1) : ReferenceYCbCr(r, src, 1)) << r.name;
        }
}
