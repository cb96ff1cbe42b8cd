/*
 * Checks the 4:2:2 colour conversion against a plain integer reference and hand-traceable numbers.
 * RefPair converts one chroma pair with its two luma samples; RefBlocks walks it over the blocks
 * of an MCU, while the line tests walk it along a row themselves. OptWith and BaseWith build
 * configured converters, whose dispatching, SSE2, scalar and base forms must give the reference's
 * samples, in place or into another buffer. Whole buffers are compared, guards included, so a
 * write outside the converted range fails as surely as a wrong value. Dispatch reads process-wide
 * processor flags, which the last test changes and restores.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "transform/color_conversion.h"
#include "transform/formatter_info.h"
#include "transform/processor_features.h"

namespace {

// --- Reference from the conversion's formulas, one chroma pair at a time ---

struct Pair {
    // Two neighbouring luma samples share one Cb and one Cr. The fields are int so that sums and
    // differences can leave the sample range before the clamp.
    int y0, y1, cb, cr;
};

// Computes three corrections from the chroma's distance to neutral (offset). Mode 8 subtracts the
// luma correction and adds the chroma ones; mode 4 has its own multipliers and the opposite signs.
// In other modes s and the multipliers stay 0, so only the clamp to 0..maxValue acts.
Pair RefPair(u32 mode, Pair in, int offset, int maxValue) {
    int aY = 0, bY = 0, aB = 0, bB = 0, aR = 0, bR = 0, s = 0;
    if (mode == 8) {
        aY = 15145; bY = 27255; aB = 4886; bB = 30046; aR = 19674; bR = 6639; s = 1;
    } else if (mode == 4) {
        aY = 13017; bY = 25126; aB = 2660; bB = 29007; aR = 18993; bR = 4352; s = -1;
    }
    // Centred copies serve the products only; the chroma results below start from the uncentred
    // in.cb and in.cr. Neutral chroma gives 0 here and so leaves luma and chroma as they were.
    const int cb = in.cb - offset, cr = in.cr - offset;
    // Adding half the divisor before the shift rounds to nearest, and the shift must be arithmetic
    // because the sum can be negative. Mode 8 with ten-bit cb = cr = 0: 42400 * -512 = -21708800,
    // plus 65536, shifted by 17 gives -166, so luma 400 becomes 566. The sign s is applied after
    // rounding; applying it before would change the result on exact halves.
    const int dY = (aY * cb + bY * cr + 65536) >> 17;
    // The chroma multipliers carry one more fraction bit than the luma ones, hence 18 and a half
    // of 131072. For cb = 511, cr = 0 in mode 8, dB is 2627818 >> 18 = 10 and dR is 10184486 >> 18
    // = 38.
    const int dB = (aB * cb + bB * cr + 131072) >> 18;
    const int dR = (aR * cb + bR * cr + 131072) >> 18;
    auto clamp = [&](int v) { return v < 0 ? 0 : v > maxValue ? maxValue : v; };
    return {clamp(in.y0 - s * dY), clamp(in.y1 - s * dY), clamp(in.cb + s * dB),
            clamp(in.cr + s * dR)};
}

// The multipliers are the same at both depths; only neutral (512 or 128) and the upper limit (1023
// or 255) differ.
Pair Ref10(u32 mode, Pair p) { return RefPair(mode, p, 512, 1023); }
Pair Ref8(u32 mode, Pair p) { return RefPair(mode, p, 128, 255); }

// The line tests pass just mode and width and keep the defaults. The block tests vary resolution,
// layout and singleField; the geometry flag is not set here because it travels with each block
// call.
OptColorConversion OptWith(u32 mode, u16 width, u32 resolution = 1, u32 layout = 8,
                           u32 singleField = 1) {
    FormatterInfo_t info;
    info.colorConvertMode = mode;
    info.width = width;
    info.resolution = resolution;
    info.mcuLayout = layout;
    info.singleField = singleField;
    OptColorConversion c;
    c.SetParameters(info);
    return c;
}

BaseColorConversion BaseWith(u32 mode, u16 width) {
    FormatterInfo_t info;
    info.colorConvertMode = mode;
    info.width = width;
    BaseColorConversion c;
    c.SetParameters(info);
    return c;
}

// --- Worked examples ---------------------------------------------------------

struct Example {
    u32 mode;
    Pair in, out;
};

// Third row traced: cb is 511 above neutral, so dY = 7804631 >> 17 = 59 and 400, 600 become 341,
// 541. Cb would reach 1033 and is clamped to 1023, while the neutral Cr still moves to 550 because
// each chroma output depends on both inputs.
const Example kExamples10[] = {
    {8, {400, 600, 512, 512}, {400, 600, 512, 512}},
    {4, {400, 600, 512, 512}, {400, 600, 512, 512}},
    {8, {400, 600, 1023, 512}, {341, 541, 1023, 550}},
    {8, {400, 600, 0, 0}, {566, 766, 0, 0}},
    {4, {400, 600, 0, 0}, {251, 451, 62, 46}},
    {4, {400, 600, 1023, 1023}, {549, 749, 961, 977}},
    {2, {400, 1500, 1023, 2000}, {400, 1023, 1023, 1023}},  // other mode: clamped only
};

using Lines10Fn = void (*)(u32 mode, std::vector<u16>& y, std::vector<u16>& cb,
                           std::vector<u16>& cr);

// These adapters give the four ten-bit line forms one signature for the example loop. Source and
// destination are the same vectors, so the examples also cover conversion in place.
void RunOpt10(u32 mode, std::vector<u16>& y, std::vector<u16>& cb, std::vector<u16>& cr) {
    OptWith(mode, 2).ConvertLines10(y.data(), cb.data(), cr.data(), y.data(), cb.data(), cr.data());
}
void RunOpt10Sse2(u32 mode, std::vector<u16>& y, std::vector<u16>& cb, std::vector<u16>& cr) {
    OptWith(mode, 2).ConvertLines10Sse2(y.data(), cb.data(), cr.data(), y.data(), cb.data(),
                                        cr.data());
}
void RunOpt10Scalar(u32 mode, std::vector<u16>& y, std::vector<u16>& cb, std::vector<u16>& cr) {
    OptWith(mode, 2).ConvertLines10Scalar(y.data(), cb.data(), cr.data(), y.data(), cb.data(),
                                          cr.data());
}
// The base form reports a status where the others return nothing; 0 means the lines were
// converted, and the check sits here so the shared loop needs no special case.
void RunBase10(u32 mode, std::vector<u16>& y, std::vector<u16>& cb, std::vector<u16>& cr) {
    EXPECT_EQ(BaseWith(mode, 2).ConvertLines10(y.data(), cb.data(), cr.data(), y.data(), cb.data(),
                                               cr.data()),
              0);
}

TEST(ColorConversion, Lines10WorkedExamplesInEveryForm) {
    for (Lines10Fn fn : {&RunOpt10, &RunOpt10Sse2, &RunOpt10Scalar, &RunBase10}) {
        for (const Example& e : kExamples10) {
            // A whole SIMD step of room; only the first pair matters.
            std::vector<u16> y(16, 0), cb(8, 512), cr(8, 512);
            // The vectors are rebuilt for every example because fn overwrites them; reusing them
            // would feed converted samples into the next one.
            y[0] = u16(e.in.y0);
            y[1] = u16(e.in.y1);
            cb[0] = u16(e.in.cb);
            cr[0] = u16(e.in.cr);
            fn(e.mode, y, cb, cr);
            EXPECT_EQ(y[0], e.out.y0) << "mode " << e.mode;
            EXPECT_EQ(y[1], e.out.y1) << "mode " << e.mode;
            EXPECT_EQ(cb[0], e.out.cb) << "mode " << e.mode;
            EXPECT_EQ(cr[0], e.out.cr) << "mode " << e.mode;
        }
    }
}

// Bits above the low twelve must be dropped, not clamped. Were 0xF190 clamped to 1023 first, luma
// would come out as 1023 - 59 = 964 and not 341.
TEST(ColorConversion, Lines10TakesTheLow12Bits) {
    // 0xF190 reads as 0x190 = 400.
    for (bool sse2 : {true, false}) {
        std::vector<u16> y(16, 0), cb(8, 512), cr(8, 512);
        y[0] = 0xF190;
        y[1] = 600;
        // 0x13FF without its top four bits is 0x3FF, the Cb of the third ten-bit example, so the
        // expected values are the same as there.
        cb[0] = 0x13FF;  // 1023
        const OptColorConversion c = OptWith(8, 2);
        if (sse2) c.ConvertLines10Sse2(y.data(), cb.data(), cr.data(), y.data(), cb.data(), cr.data());
        else c.ConvertLines10Scalar(y.data(), cb.data(), cr.data(), y.data(), cb.data(), cr.data());
        EXPECT_EQ(y[0], 341);
        EXPECT_EQ(y[1], 541);
        EXPECT_EQ(cb[0], 1023);
    }
}

// First example traced: cb is 72 above neutral and cr 68 below, so the luma sum is 1090440 -
// 1853340 = -762900, which rounds to -6 and gives 106. The mode 0 row holds the limits 0 and 255,
// which must pass unchanged.
TEST(ColorConversion, Lines8WorkedExamples) {
    const Example examples[] = {
        {8, {100, 100, 200, 60}, {106, 106, 194, 64}},
        {4, {100, 100, 200, 60}, {94, 94, 207, 56}},
        {8, {100, 100, 128, 128}, {100, 100, 128, 128}},
        {0, {0, 255, 255, 0}, {0, 255, 255, 0}},
    };
    // Form 0 dispatches, 1 is SSE2 and 2 is scalar. The numbering is local to each test, so read a
    // failure message against the calls of that test.
    for (int form = 0; form < 3; ++form) {
        for (const Example& e : examples) {
            // Width is 2, but the SSE2 form works in steps of 32 luma and 16 chroma samples, so
            // the buffers must hold a full step.
            std::vector<u8> y(32, 0), cb(16, 128), cr(16, 128);
            y[0] = u8(e.in.y0);
            y[1] = u8(e.in.y1);
            cb[0] = u8(e.in.cb);
            cr[0] = u8(e.in.cr);
            const OptColorConversion c = OptWith(e.mode, 2);
            if (form == 0) c.ConvertLines8(y.data(), cb.data(), cr.data(), y.data(), cb.data(), cr.data());
            if (form == 1) c.ConvertLines8Sse2(y.data(), cb.data(), cr.data(), y.data(), cb.data(), cr.data());
            if (form == 2) c.ConvertLines8Scalar(y.data(), cb.data(), cr.data(), y.data(), cb.data(), cr.data());
            EXPECT_EQ(y[0], e.out.y0) << "form " << form << " mode " << e.mode;
            EXPECT_EQ(y[1], e.out.y1) << "form " << form << " mode " << e.mode;
            EXPECT_EQ(cb[0], e.out.cb) << "form " << form << " mode " << e.mode;
            EXPECT_EQ(cr[0], e.out.cr) << "form " << form << " mode " << e.mode;
        }
    }
}

// A null source or destination line must stop the call before it writes. The fill of 7 is far from
// neutral, so in mode 8 a conversion would show: ten-bit luma would become 170 and chroma 0. The
// base form signals the refusal by returning 1.
TEST(ColorConversion, NullLinesWriteNothing) {
    std::vector<u16> a(16, 7), b(8, 7), c(8, 7);
    const BaseColorConversion base = BaseWith(8, 16);
    EXPECT_EQ(base.ConvertLines10(nullptr, b.data(), c.data(), a.data(), b.data(), c.data()), 1);
    EXPECT_EQ(base.ConvertLines10(a.data(), b.data(), c.data(), a.data(), b.data(), nullptr), 1);
    const OptColorConversion opt = OptWith(8, 16);
    opt.ConvertLines10(a.data(), nullptr, c.data(), a.data(), b.data(), c.data());
    opt.ConvertLines10Sse2(a.data(), b.data(), c.data(), nullptr, b.data(), c.data());
    opt.ConvertLines10Scalar(a.data(), b.data(), nullptr, a.data(), b.data(), c.data());
    for (u16 v : a) EXPECT_EQ(v, 7);
    for (u16 v : b) EXPECT_EQ(v, 7);
    for (u16 v : c) EXPECT_EQ(v, 7);
    std::vector<u8> y8(32, 7), c8(16, 7);
    opt.ConvertLines8Sse2(y8.data(), c8.data(), nullptr, y8.data(), c8.data(), c8.data());
    opt.ConvertLines8Scalar(y8.data(), nullptr, c8.data(), y8.data(), c8.data(), c8.data());
    for (u8 v : y8) EXPECT_EQ(v, 7);
}

TEST(ColorConversion, BlockSampleIsConvertedAtTenBits) {
    // Block form: 100 * 64 = 6400 is the ten-bit 400; the result comes back
    // times 16.
    for (int form = 0; form < 3; ++form) {
        std::vector<u16> blocks(256, 512 * 16);
        blocks[0] = 6400;      // Y0 sample 0
        blocks[1] = 600 * 16;  // Y0 sample 1
        // 1023 * 16 + 15 shifted right by 4 is 1023, so the fraction bits are lost, and the result
        // is written back as 1023 * 16.
        blocks[128] = 1023 * 16 + 15;  // Cb position 0 (low bits dropped)
        blocks[192] = 512 * 16;        // Cr position 0
        const OptColorConversion c = OptWith(8, 16, 1, 8);
        DCTOutputCall_t call{};
        if (form == 0) c.ConvertBlocks(blocks.data(), blocks.data(), 1, &call);
        if (form == 1) c.ConvertBlocksSse2(blocks.data(), blocks.data(), 1, &call);
        if (form == 2) c.ConvertBlocksScalar(blocks.data(), blocks.data(), 1, &call);
        EXPECT_EQ(blocks[0], 341 * 16) << form;
        EXPECT_EQ(blocks[1], 541 * 16) << form;
        EXPECT_EQ(blocks[128], 1023 * 16) << form;
        EXPECT_EQ(blocks[192], 550 * 16) << form;
        EXPECT_EQ(blocks[2], 512 * 16) << form;  // neutral chroma elsewhere
    }
}

// The value 1000 is not a multiple of 16, so even a conversion that changed nothing at ten bits
// would write back 992 and be noticed. The call record is null as well, so a form that read it
// ahead of these checks would fault.
TEST(ColorConversion, BlocksNullOrZeroCountWriteNothing) {
    std::vector<u16> blocks(512, 1000);
    const OptColorConversion c = OptWith(8, 16, 1, 8);
    c.ConvertBlocks(blocks.data(), blocks.data(), 0, nullptr);
    c.ConvertBlocksSse2(nullptr, blocks.data(), 1, nullptr);
    c.ConvertBlocksScalar(blocks.data(), nullptr, 1, nullptr);
    c.ConvertBlocksSse2(blocks.data(), blocks.data(), 0, nullptr);
    for (u16 v : blocks) EXPECT_EQ(v, 1000);
}

// --- Reference of the block form ---------------------------------------------

struct BlockParams {
    // The first four values configure the converter through SetParameters; geometryFlag is handed
    // over in the DCTOutputCall_t of each call.
    u32 mode, resolution, layout, singleField, geometryFlag;
};

// Returns the eight block starts of a layout in units of 8 samples, which is why RefBlocks
// multiplies them by 8. Entries 0 to 3 are used for luma, 4 and 5 for Cb, 6 and 7 for Cr. They
// come from Formatter itself, so the reference follows its table.
std::vector<u16> BlockStarts(u32 layout) {
    FormatterInfo_t info;
    info.mcuLayout = layout;
    Formatter f;
    f.SetParameters(info);
    return std::vector<u16>(f.blockStart, f.blockStart + 8);
}

// Writes only the samples that get converted, so dst must already hold what the remaining ones
// should be. src and dst must be separate vectors.
void RefBlocks(const BlockParams& p, const std::vector<u16>& src, std::vector<u16>& dst,
               size_t base, u32 mcuCount) {
    // Rows per MCU, counted over the upper and lower blocks together. At resolution 2 with two
    // fields and no flag that is 8, four in each half; one field or the flag makes it 4.
    u32 rows = p.resolution == 1 ? 16
               : (p.singleField == 1 || p.geometryFlag != 0) ? (p.resolution == 2 ? 4 : 2)
                                                               : (p.resolution == 2 ? 8 : 4);
    // Layouts 8 and 2 have one pair of luma blocks and one block of each chroma, so there is no
    // lower half: the row count is halved and the next MCU starts 256 samples on.
    const bool four = p.layout == 8 || p.layout == 2;
    if (four) rows /= 2;
    const std::vector<u16> t = BlockStarts(p.layout);
    // Gives, per resolution and luma block, the chroma position that goes with each luma pair. At
    // resolution 2 the first pairs of the two blocks use positions 0, 1 and 2, 3, and their
    // remaining pairs take 4, 5 and 6, 7. The two lists of a resolution together name each of the
    // eight positions once, so no chroma sample is converted twice in a row.
    static const int kLists[3][2][4] = {{{0, 1, 2, 3}, {4, 5, 6, 7}},
                                        {{0, 1, 4, 5}, {2, 3, 6, 7}},
                                        {{0, 2, 4, 5}, {1, 3, 6, 7}}};
    const int li = p.resolution == 1 ? 0 : p.resolution == 2 ? 1 : 2;
    const size_t stride = four ? 256 : 512;
    for (u32 m = 0; m < mcuCount; ++m) {
        const size_t mcu = base + m * stride;
        for (u32 r = 0; r < rows; ++r) {
            // Rows past the first half come from the lower blocks, counted from their own top:
            // with 16 rows, r = 9 is row 1 of blocks 2 and 3.
            const bool upper = four || r < rows / 2;
            const u32 row = upper ? r : r - rows / 2;
            const size_t y0 = mcu + t[upper ? 0 : 2] * 8 + row * 8;
            const size_t y1 = mcu + t[upper ? 1 : 3] * 8 + row * 8;
            const size_t cb = mcu + t[upper ? 4 : 5] * 8 + row * 8;
            const size_t cr = mcu + t[upper ? 6 : 7] * 8 + row * 8;
            for (int blk = 0; blk < 2; ++blk) {
                const size_t y = blk == 0 ? y0 : y1;
                for (int j = 0; j < 4; ++j) {
                    const int c = kLists[li][blk][j];
                    const Pair out =
                        Ref10(p.mode, {src[y + 2 * j] >> 4, src[y + 2 * j + 1] >> 4, src[cb + c] >> 4,
                                       src[cr + c] >> 4});
                    // Block samples carry ten bits above four fraction bits. Reading drops the
                    // fraction and writing leaves it zero, so a converted sample is a multiple of
                    // 16 even in modes that only clamp.
                    dst[y + 2 * j] = u16(out.y0 << 4);
                    dst[y + 2 * j + 1] = u16(out.y1 << 4);
                    dst[cb + c] = u16(out.cb << 4);
                    dst[cr + c] = u16(out.cr << 4);
                }
            }
        }
    }
}

constexpr size_t kGuard = 64;
constexpr u16 kGuard16 = 0xA5A5;

// Modes 0 and 2 stand for those without a formula, where only the clamp and the cleared low bits
// act. Arbitrary 16-bit input reaches 4095 after the shift, well above 1023, so it exercises the
// upper clamp too.
TEST(ColorConversion, BlockTwinsMatchTheReferenceForEveryModeResolutionAndLayout) {
    std::mt19937 rng(601709);
    std::uniform_int_distribution<int> any16(0, 65535);
    std::uniform_int_distribution<int> decoded(0, 255);
    for (u32 mode : {8u, 4u, 0u, 2u})
        for (u32 res : {1u, 2u, 4u})
            // Layout 1 is left out: it is converted as an MCU of eight blocks
            // whose lower-half entries are left over, so its blocks overlap.
            for (u32 layout : {8u, 2u, 3u, 4u, 5u, 7u, 6u})
                for (u32 single : {0u, 1u})
                    for (u32 flag : {0u, 1u})
                        for (u32 mcuCount : {1u, 3u})
                            for (int form = 0; form < 3; ++form)
                                for (bool inPlace : {true, false}) {
                                    const BlockParams p{mode, res, layout, single, flag};
                                    // Room is 512 samples per MCU for every layout. With the
                                    // 256-sample stride of layouts 8 and 2 the rest must stay
                                    // untouched, like the guards at both ends.
                                    const size_t n = 2 * kGuard + mcuCount * 512;
                                    std::vector<u16> src(n), dst(n, kGuard16);
                                    // Half of the runs with decoder-like samples, half any value.
                                    const bool anyValue = (mcuCount == 3);
                                    for (size_t i = 0; i < n; ++i)
                                        src[i] = u16(anyValue ? any16(rng) : decoded(rng) * 64);
                                    // The expected buffer is copied before the call. In place it
                                    // starts as the source, otherwise as the guard pattern, so
                                    // unconverted rows are checked in both cases.
                                    std::vector<u16> want = inPlace ? src : dst;
                                    RefBlocks(p, src, want, kGuard, mcuCount);
                                    std::vector<u16>& out = inPlace ? src : dst;
                                    const OptColorConversion c =
                                        OptWith(mode, 16, res, layout, single);
                                    DCTOutputCall_t call{};
                                    call.geometryFlag = flag;
                                    const u16* s = src.data() + kGuard;
                                    u16* d = out.data() + kGuard;
                                    if (form == 0) c.ConvertBlocks(s, d, u16(mcuCount), &call);
                                    if (form == 1) c.ConvertBlocksSse2(s, d, u16(mcuCount), &call);
                                    if (form == 2) c.ConvertBlocksScalar(s, d, u16(mcuCount), &call);
                                    ASSERT_EQ(out, want)
                                        << "mode " << mode << " res " << res << " layout " << layout
                                        << " single " << single << " flag " << flag << " count "
                                        << mcuCount << " form " << form << " inPlace " << inPlace;
                                }
}

TEST(ColorConversion, BlockRowsPerMcu) {
    // Half size, layout 8: four rows per block when two fields and no
    // geometry flag, two rows with singleField 1; the next MCU 256 samples on.
    // Full size, layout 8: the whole block.
    struct Case {
        u32 res, single, flag;
        size_t rows;
    };
    const Case cases[] = {{2, 0, 0, 4}, {2, 1, 0, 2}, {2, 0, 1, 2}, {4, 0, 0, 2},
                          {4, 1, 0, 1}, {1, 0, 0, 8}, {1, 1, 1, 8}};
    for (const Case& k : cases) {
        // Y 400, Cb = Cr = 700: every sample changes (to 339, 725, 719).
        std::vector<u16> blocks(512, 0);
        // The first 128 samples of each 256-sample MCU are its two luma blocks, the other 128 its
        // Cb and Cr blocks.
        for (size_t i = 0; i < 512; ++i) blocks[i] = (i % 256 < 128) ? 400 * 16 : 700 * 16;
        const OptColorConversion c = OptWith(8, 16, k.res, 8, k.single);
        DCTOutputCall_t call{};
        call.geometryFlag = k.flag;
        c.ConvertBlocks(blocks.data(), blocks.data(), 2, &call);
        for (size_t mcu = 0; mcu < 2; ++mcu)
            for (size_t blk = 0; blk < 4; ++blk)
                for (size_t i = 0; i < 64; ++i) {
                    const size_t at = mcu * 256 + blk * 64 + i;
                    // Converted rows are counted from the top of each block: with k.rows = 2,
                    // samples 0 to 15 must change and 16 to 63 must not.
                    const bool converted = i < k.rows * 8;
                    const u16 original = blk < 2 ? 400 * 16 : 700 * 16;
                    if (converted) {
                        EXPECT_NE(blocks[at], original) << "res " << k.res << " at " << at;
                    } else {
                        EXPECT_EQ(blocks[at], original) << "res " << k.res << " at " << at;
                    }
                }
    }
}

// --- Line forms on random input ---------------------------------------------

TEST(ColorConversion, Lines10TwinsMatchTheReferenceWithGuards) {
    // Form 0 is SSE2, 1 dispatches, 2 is scalar and 3 is the base class. The fixed seed repeats
    // the same samples on each run.
    std::mt19937 rng(1023);
    std::uniform_int_distribution<int> any16(0, 65535);
    for (u32 mode : {8u, 4u, 1u})
        for (u16 width : {0, 2, 14, 16, 18, 30, 32, 34, 100, 720, 722})
            for (int form = 0; form < 4; ++form)
                for (bool inPlace : {true, false}) {
                    // The SSE2 form converts the width rounded up to 16.
                    // form 1 dispatches: SSE2 when the processor check found it.
                    CheckProcessorFeatures();
                    const bool simd = form == 0 || (form == 1 && ProcessorFeatureFlags.sse2 != 0);
                    // Width 18 shows the difference: the SIMD form converts 32 samples, the scalar
                    // ones 18. Width 0 converts nothing in either.
                    const size_t done = simd ? (width + 15) / 16 * 16 : width / 2 * 2;
                    // The buffers are sized for the rounded width whichever form runs, so what a
                    // scalar form leaves beyond the width is compared as well.
                    const size_t room = (width + 15) / 16 * 16;
                    const size_t nY = room + 2 * kGuard, nC = room / 2 + 2 * kGuard;
                    std::vector<u16> sy(nY), scb(nC), scr(nC);
                    for (auto* v : {&sy, &scb, &scr})
                        for (auto& x : *v) x = u16(any16(rng));
                    std::vector<u16> dy(nY, kGuard16), dcb(nC, kGuard16), dcr(nC, kGuard16);
                    std::vector<u16> wy = inPlace ? sy : dy, wcb = inPlace ? scb : dcb,
                                     wcr = inPlace ? scr : dcr;
                    for (size_t k = 0; k < done / 2; ++k) {
                        // The line forms use the low twelve bits as the sample itself, unlike the
                        // block form, which shifts by 4. Masked values up to 4095 still meet the
                        // clamp.
                        const Pair o =
                            Ref10(mode, {sy[kGuard + 2 * k] & 0xFFF, sy[kGuard + 2 * k + 1] & 0xFFF,
                                         scb[kGuard + k] & 0xFFF, scr[kGuard + k] & 0xFFF});
                        wy[kGuard + 2 * k] = u16(o.y0);
                        wy[kGuard + 2 * k + 1] = u16(o.y1);
                        wcb[kGuard + k] = u16(o.cb);
                        wcr[kGuard + k] = u16(o.cr);
                    }
                    std::vector<u16>& oy = inPlace ? sy : dy;
                    std::vector<u16>& ocb = inPlace ? scb : dcb;
                    std::vector<u16>& ocr = inPlace ? scr : dcr;
                    const u16* a = sy.data() + kGuard;
                    const u16* b = scb.data() + kGuard;
                    const u16* c = scr.data() + kGuard;
                    u16* x = oy.data() + kGuard;
                    u16* y = ocb.data() + kGuard;
                    u16* z = ocr.data() + kGuard;
                    const OptColorConversion opt = OptWith(mode, width);
                    if (form == 0) opt.ConvertLines10Sse2(a, b, c, x, y, z);
                    if (form == 1) opt.ConvertLines10(a, b, c, x, y, z);
                    if (form == 2) opt.ConvertLines10Scalar(a, b, c, x, y, z);
                    if (form == 3) {
                        EXPECT_EQ(BaseWith(mode, width).ConvertLines10(a, b, c, x, y, z), 0);
                    }
                    ASSERT_EQ(oy, wy) << "mode " << mode << " width " << width << " form " << form;
                    ASSERT_EQ(ocb, wcb) << "mode " << mode << " width " << width << " form " << form;
                    ASSERT_EQ(ocr, wcr) << "mode " << mode << " width " << width << " form " << form;
                }
}

// Here form 0 is SSE2 and form 1 scalar. Widths lie on and just beside multiples of 32, where the
// rounding up changes: 32 stays 32, while 34 becomes 64.
TEST(ColorConversion, Lines8TwinsMatchTheReferenceWithGuards) {
    std::mt19937 rng(255);
    std::uniform_int_distribution<int> any8(0, 255);
    for (u32 mode : {8u, 4u, 0u})
        for (u16 width : {0, 2, 30, 32, 34, 62, 64, 66, 720, 1920, 1922, 4000})
            for (int form = 0; form < 2; ++form)
                for (bool inPlace : {true, false})
                    for (size_t misalign : {0, 1, 7}) {
                        const size_t done = form == 0 ? (width + 31) / 32 * 32 : width / 2 * 2;
                        const size_t room = (width + 31) / 32 * 32;
                        // The misalignment shifts the start of all three planes. Offsets 0 and 1
                        // cannot both be 16-byte aligned, so the SSE2 form must cope with
                        // unaligned pointers.
                        const size_t g = kGuard + misalign;
                        const size_t nY = room + 2 * g, nC = room / 2 + 2 * g;
                        std::vector<u8> sy(nY), scb(nC), scr(nC);
                        for (auto* v : {&sy, &scb, &scr})
                            for (auto& v8 : *v) v8 = u8(any8(rng));
                        std::vector<u8> dy(nY, 0xA5), dcb(nC, 0xA5), dcr(nC, 0xA5);
                        std::vector<u8> wy = inPlace ? sy : dy, wcb = inPlace ? scb : dcb,
                                        wcr = inPlace ? scr : dcr;
                        for (size_t k = 0; k < done / 2; ++k) {
                            const Pair o = Ref8(mode, {sy[g + 2 * k], sy[g + 2 * k + 1], scb[g + k],
                                                       scr[g + k]});
                            wy[g + 2 * k] = u8(o.y0);
                            wy[g + 2 * k + 1] = u8(o.y1);
                            wcb[g + k] = u8(o.cb);
                            wcr[g + k] = u8(o.cr);
                        }
                        std::vector<u8>& oy = inPlace ? sy : dy;
                        std::vector<u8>& ocb = inPlace ? scb : dcb;
                        std::vector<u8>& ocr = inPlace ? scr : dcr;
                        const OptColorConversion opt = OptWith(mode, width);
                        if (form == 0)
                            opt.ConvertLines8Sse2(sy.data() + g, scb.data() + g, scr.data() + g,
                                                  oy.data() + g, ocb.data() + g, ocr.data() + g);
                        else
                            opt.ConvertLines8Scalar(sy.data() + g, scb.data() + g, scr.data() + g,
                                                    oy.data() + g, ocb.data() + g, ocr.data() + g);
                        ASSERT_EQ(oy, wy) << "mode " << mode << " width " << width << " form " << form;
                        ASSERT_EQ(ocb, wcb) << "mode " << mode << " width " << width << " form " << form;
                        ASSERT_EQ(ocr, wcr) << "mode " << mode << " width " << width << " form " << form;
                    }
}

// The members are read without a SetParameters call, so these values must come from construction
// alone.
TEST(ColorConversion, MembersStartWithTheFormatterDefaults) {
    BaseColorConversion b;
    OptColorConversion o;
    EXPECT_EQ(b.singleField, 1u);
    EXPECT_EQ(b.planarSampleCode, 2u);
    EXPECT_EQ(o.singleField, 1u);
    EXPECT_EQ(o.planarSampleCode, 2u);
    EXPECT_EQ(o.colorConvertMode, 0u);
    b.ReservedOperation();
}

}  // namespace

namespace {

// The order within a pass matters: force, run the check, then convert. The unforced pass comes
// last so that the final check leaves the real processor's flags for later tests.
TEST(ColorConversion, DispatchFollowsTheProcessorCheck) {
    // Width 14: the SSE2 form converts a whole step of 16, the scalar form 14.
    for (bool scalar : {true, false}) {
        ForceScalarTwinsForTest(scalar);
        CheckProcessorFeatures();
        // Chroma 0 in mode 8 raises luma 400 by 166 to 566, while chroma itself is clamped back to
        // 0. So cb[7] reads 0 whether or not it was converted, and sample 14, just past the width,
        // tells the two forms apart.
        std::vector<u16> y(16, 400), cb(8, 0), cr(8, 0);
        OptWith(8, 14).ConvertLines10(y.data(), cb.data(), cr.data(), y.data(), cb.data(), cr.data());
        const bool sse2 = ProcessorFeatureFlags.sse2 != 0;
        EXPECT_EQ(y[13], 566);
        EXPECT_EQ(y[14], sse2 ? 566 : 400) << "scalar forced " << scalar;
        EXPECT_EQ(cb[7], 0);
    }
    ForceScalarTwinsForTest(false);
}

}  // namespace
