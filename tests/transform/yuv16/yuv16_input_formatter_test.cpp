// Packed 2.14, 10_6 and float YCbCr pictures into MCU sample blocks: both twins.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "transform/dct/dct_test_util.h"
#include "transform/yuv16/yuv16_coding.h"
#include "transform/yuv16/yuv16_test_util.h"
#include "transform/yuv8/yuv8_input_formatter.h"

using dcttest::Guarded;
using dcttest::Random;
using namespace yuv16_test;

namespace {

// A picture of `lines` lines of `width` pixels, two samples per pixel, with a
// line pitch of `pitch` samples, starting `shift` samples into its storage
// (an odd shift makes every line unaligned).
template <class T>
struct Picture {
    // Counted in samples of T, not in bytes or pixels, so tightly packed lines of 16 pixels have a
    // pitch of 32 whether T is i16 or float.
    u32 width, lines, pitch;
    std::vector<T> storage;
    u32 shift;
    // A pitch of 0 selects packed lines of 2 * w samples. The storage starts as zeros and keeps 64
    // extra samples behind the last line, so a read that runs slightly past it stays inside the
    // vector.
    Picture(u32 w, u32 l, u32 p = 0, u32 s = 0)
        : width(w), lines(l), pitch(p ? p : 2 * w), storage(std::size_t(pitch) * l + 64 + s, T(0)), shift(s) {}
    T* data() { return storage.data() + shift; }
    // The cast to size_t comes before the multiplication, so the offset is not computed in 32
    // bits.
    T* Line(u32 y) { return data() + std::size_t(y) * pitch; }
    // Component order 1: Y0 Cb Y1 Cr.
    T& Y(u32 x, u32 y) { return Line(y)[4 * (x / 2) + 2 * (x % 2)]; }
    // Chroma is addressed by pixel pair, not by pixel: pixels 2p and 2p + 1 share pair p. Pixel 5
    // has its luma at offset 10 of the line, and its Cb and Cr at offsets 9 and 11, in pair 2.
    T& Cb(u32 pair, u32 y) { return Line(y)[4 * pair + 1]; }
    T& Cr(u32 pair, u32 y) { return Line(y)[4 * pair + 3]; }
};

// The samples are a copy taken after the call, so a test can go on reading them once the guarded
// buffer is gone.
struct Outcome {
    LibraryResult_t code;
    std::vector<i16> samples;
};

// Runs one FormatBlocks call into a guarded buffer prefilled with a marker value. The default of
// 512 samples is eight 8x8 blocks. Samples still equal to the fill afterwards show that a call
// wrote nothing there, which the tests of the error codes rely on. The call record is passed by
// address, so a test of a null record has to call FormatBlocks directly.
Outcome Format(CDCTInputFormatter& f, const void* src, u32 mcuCount, DCTInputCall_t call = {},
           std::size_t samples = 512, i16 fill = 0x5555) {
    Guarded<i16> buf(samples, fill);
    const LibraryResult_t code = f.FormatBlocks(src, buf.data(), 0, mcuCount, &call);
    // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and cannot be used
    // in a function that returns one.
    EXPECT_TRUE(buf.GuardsIntact());
    return {code, std::vector<i16>(buf.data(), buf.data() + samples)};
}

// Creates a formatter and configures it, checking that SetParameters accepts the settings.
// Combinations that are refused later, in FormatBlocks, still have to pass here.
std::unique_ptr<CDCTInputFormatter> Make(Layout layout, Twin twin, const FormatterInfo_t& info) {
    auto f = MakeInput(layout, twin);
    EXPECT_EQ(f->SetParameters(info), 0);
    return f;
}

// The formulas: 2.14 component to video, video to depth.
u32 LumaVideo(i32 v) {
    // The constant is 4096 * 64 + 32: black at level 16 in 8.8 form plus a half for rounding. So 0
    // gives 4096 (16 * 256) and 16384, which is 1.0, gives 60160 (235 * 256). Negative codes rely
    // on the right shift being arithmetic: -2000 gives -2748, which the next line clips to 0.
    const i32 x = (v * 219 + 262176) >> 6;
    return x < 0 ? 0 : (x > 65535 ? 65535 : x);
}
u32 ChromaVideo(i32 v) {
    // The constant is 32768 * 2 + 1: the neutral level 128 in 8.8 form plus a half. So 0 gives
    // 32768, 8192 gives 61440 (240 * 256) and -8192 gives 4096 (16 * 256).
    const i32 x = (v * 7 + 65537) >> 1;
    return x < 0 ? 0 : (x > 65535 ? 65535 : x);
}
// Brings a 16-bit video value to d bits. The scalar twin rounds straight to the depth; the SSE2
// twin first drops six bits and then rounds from ten bits to eight. At depth 8 both equal (x +
// 128) >> 8, but at depth 10 the SSE2 twin truncates: 65535 gives 1024 in the scalar twin and 1023
// in the other. Neither result is clipped here, and 65535 gives 256 at depth 8, so callers must
// apply the limits or set them wide enough.
u32 ToDepth(Twin t, u32 x, u32 d) {
    if (t == Twin::Opt) return d == 10 ? x >> 6 : ((x >> 6) + 2) >> 2;
    return (x + (1u << (15 - d))) >> (16 - d);
}

// --- worked values --------------------------------------------------------------

struct Case2_14 {
    bool luma;
    i16 value;
    u8 depth;
    i16 base, opt;  // expected samples
};

// The depth 8 rows go through conversion, clipping and level shift in that order. Luma 20000
// converts to 72534, is clipped to 65535, rounds to 256, is limited to 254 and becomes 126 after
// subtracting 128. Luma -2000 ends at the lower limit 1, hence -127.
TEST(Yuv16Input, WorkedValuesOf2_14PerTwin) {
    // Depth 8 with the engine's limits and level shift; depth 10 with limits
    // 0..1100 and no level shift, where the twins round apart.
    const Case2_14 cases[] = {
        {true, 0, 8, -112, -112},       {true, 16384, 8, 107, 107},    {false, 0, 8, 0, 0},
        {false, 8192, 8, 112, 112},     {false, -8192, 8, -112, -112}, {true, -2000, 8, -127, -127},
        {true, 20000, 8, 126, 126},     {true, 16384, 10, 940, 940},   {true, 20000, 10, 1024, 1023},
        {false, 329, 8, 5, 5},  // (7 x 329 + 65537) >> 1 = 33920: level 133 in both twins
    };
    for (const Case2_14& c : cases)
        for (Twin t : kTwins) {
            FormatterInfo_t info = EngineInfo(16, 8);
            DCTInputCall_t call;
            call.halvesStacked = 1;
            if (c.depth == 10) {
                info.bitDepth = 10;
                // The upper limit lies above 1024 on purpose: with 1023 the scalar twin's 1024
                // would be clipped and the two twins would look alike.
                info.lumaMin = info.chromaMin = 0;
                info.lumaMax = info.chromaMax = 1100;
                call.noLevelShift = 1;
            }
            auto f = Make(Layout::L2_14, t, info);
            Picture<i16> pic(16, 8);
            for (u32 y = 0; y < 8; ++y)
                for (u32 x = 0; x < 16; ++x) {
                    // The component that is not under test stays at code 0, so a sample fetched
                    // from the wrong component gives a different number in the cases with a
                    // nonzero value.
                    pic.Y(x, y) = c.luma ? c.value : 0;
                    if (x % 2 == 0) pic.Cb(x / 2, y) = pic.Cr(x / 2, y) = c.luma ? 0 : c.value;
                }
            const Outcome r = Format(*f, pic.data(), 1, call);
            ASSERT_EQ(r.code, 0);
            const i16 want = t == Twin::Base ? c.base : c.opt;
            // With eight lines per MCU the blocks are two of luma, then Cb at 128 and Cr at 192.
            // Index 5 is column 5 of the first luma row and 128 + 3 is pair 3 of the first Cb row.
            const std::size_t at = c.luma ? 5 : 128 + 3;  // a luma sample or a Cb sample
            EXPECT_EQ(r.samples[at], want) << Name(t) << " value " << c.value << " depth " << int(c.depth);
            if (!c.luma) {
                EXPECT_EQ(r.samples[192 + 3], want) << Name(t) << " Cr";
            }
        }
}

// Every 16-bit component of the 2.14 and 10_6 layouts at depths 8 and 10
// against the formulas, in one call of 512 MCUs over a picture that holds
// each value once as luma and once as chroma.
TEST(Yuv16Input, EveryComponentValueMatchesTheFormulas) {
    // 8192 * 8 is 65536 pixels, one for each 16-bit luma value. There are half as many pairs, so
    // Cb takes the lower 32768 words and Cr the upper ones.
    const u32 W = 8192, L = 8, mcus = W / 16;
    Picture<i16> pic(W, L);
    for (u32 y = 0; y < L; ++y)
        for (u32 x = 0; x < W; ++x) {
            const u32 i = y * W + x;
            pic.Y(x, y) = i16(u16(i));
            if (x % 2 == 0) {
                const u32 k = y * (W / 2) + x / 2;  // 0 .. 32767
                pic.Cb(x / 2, y) = i16(u16(k));
                pic.Cr(x / 2, y) = i16(u16(k + 32768));
            }
        }
    for (Layout layout : {Layout::L2_14, Layout::L10_6})
        for (u8 depth : {u8(8), u8(10)}) {
            // The expected sample of a component.
            auto want = [&](Twin t, i16 v, bool luma) -> u32 {
                // A 2.14 component is first converted to video; a 10_6 word already is the video
                // value.
                if (layout == Layout::L2_14) return ToDepth(t, luma ? LumaVideo(v) : ChromaVideo(v), depth);
                const u32 w = u16(v);
                if (t == Twin::Opt) return ToDepth(t, w, depth);
                // The scalar twin also drops the six low bits of a 10_6 word before anything else,
                // so ToDepth for that twin does not fit here. At depth 10 the word 0xFFFF gives
                // 1023, where ToDepth would round up to 1024.
                return depth == 10 ? w >> 6 : ((w >> 6) + 2) >> 2;
            };
            std::vector<i16> out[2];
            for (Twin t : kTwins) {
                FormatterInfo_t info = EngineInfo(u16(W), L);
                info.bitDepth = depth;
                info.lumaMin = info.chromaMin = 0;
                // 2000 is above the largest result, 1024, so no sample is clipped and the bare
                // formulas can be compared.
                info.lumaMax = info.chromaMax = 2000;
                auto f = Make(layout, t, info);
                DCTInputCall_t call;
                call.noLevelShift = 1;  // read by the 2.14 layout only
                // The 10_6 layout subtracts the level whatever noLevelShift says, so the loop
                // below adds it back before comparing.
                const i32 level = layout == Layout::L2_14 ? 0 : (depth == 10 ? 512 : 128);
                const Outcome r = Format(*f, pic.data(), mcus, call, 256 * mcus);
                ASSERT_EQ(r.code, 0);
                // Mismatches are counted and checked once, so that a wrong formula gives one
                // failure message instead of thousands.
                u32 bad = 0;
                for (u32 m = 0; m < mcus; ++m)
                    for (u32 row = 0; row < 8; ++row)
                        for (u32 k = 0; k < 16; ++k) {
                            const u32 x = 16 * m + k;
                            // An MCU takes 256 samples here, and its right eight pixels go to the
                            // second block. For m = 1, row = 2, k = 9 the index is 256 + 64 + 16 +
                            // 1 = 337.
                            const i32 got = r.samples[256 * m + (k < 8 ? 0 : 64) + 8 * row + k % 8] + level;
                            // A negative sample turns into a huge unsigned number and therefore
                            // counts as a mismatch.
                            if (u32(got) != want(t, pic.Y(x, row), true)) ++bad;
                            // Sixteen pixels hold eight pairs, so chroma is checked in the first
                            // eight steps of k, which then serves as the pair column.
                            if (k < 8) {
                                const u32 pair = 8 * m + k;
                                const i32 cb = r.samples[256 * m + 128 + 8 * row + k] + level;
                                const i32 cr = r.samples[256 * m + 192 + 8 * row + k] + level;
                                if (u32(cb) != want(t, pic.Cb(pair, row), false)) ++bad;
                                if (u32(cr) != want(t, pic.Cr(pair, row), false)) ++bad;
                            }
                        }
                EXPECT_EQ(bad, 0u) << Name(t) << " layout " << int(layout) << " depth " << int(depth);
                out[t == Twin::Base ? 0 : 1] = r.samples;
            }
            // Depth 10 is left out because the twins round 2.14 values differently there.
            if (depth == 8) {
                EXPECT_EQ(out[0], out[1]) << "the twins agree at depth 8, layout " << int(layout);
            }
        }
}

// The 2.14 code of every 8-bit level comes back as that level (both twins),
// and of every ten-bit value as that value (scalar twin, depth 10).
TEST(Yuv16Input, TheCodeOfEveryLevelReturnsIt) {
    struct Depth {
        u8 bits;
        u32 values;
        Twin twins[2];
        // How many entries of twins are run. At ten bits one step of the 2.14 code is about 3.4
        // video units, so a decoded value can miss its multiple of 64. The scalar twin's rounding
        // absorbs a miss on the low side, whereas the SSE2 twin's truncation would lose a level,
        // so that twin is run at depth 8 alone.
        int count;
    };
    const Depth depths[] = {{8, 256, {Twin::Base, Twin::Opt}, 2}, {10, 1024, {Twin::Base, Twin::Base}, 1}};
    for (const Depth& d : depths)
        for (int ti = 0; ti < d.count; ++ti) {
            const Twin t = d.twins[ti];
            const u32 W = 2 * d.values;  // each value once as luma of an even pixel
            Picture<i16> pic(W, 8);
            // Places a level at the top of a 16-bit word: level * 256 for eight bits, level * 64
            // for ten. The largest products, 65280 and 65472, still fit in u16.
            const u32 scale = d.bits == 8 ? 256 : 64;
            for (u32 y = 0; y < 8; ++y)
                for (u32 x = 0; x < W; ++x) {
                    i16 v;
                    ScaleToFixed2_14(u16((x / 2) * scale), &v);
                    pic.Y(x, y) = v;
                    if (x % 2 == 0) {
                        ChromaToFixed2_14(u16((x / 2) * scale), &v);
                        pic.Cb(x / 2, y) = pic.Cr(x / 2, y) = v;
                    }
                }
            FormatterInfo_t info = EngineInfo(u16(W), 8);
            info.bitDepth = d.bits;
            info.lumaMin = info.chromaMin = 0;
            info.lumaMax = info.chromaMax = 2000;
            auto f = Make(Layout::L2_14, t, info);
            DCTInputCall_t call;
            call.noLevelShift = 1;
            const u32 mcus = W / 16;
            const Outcome r = Format(*f, pic.data(), mcus, call, 256 * mcus);
            ASSERT_EQ(r.code, 0);
            u32 bad = 0;
            // Walks the even pixels, so x / 2 is at once the level and the pair number. For x =
            // 26, m is 1 and k is 10: luma is read at 256 + 64 + 2 = 322 and Cb at 256 + 128 + 5 =
            // 389, and both must be 13. The eight lines are alike, so the first row is enough.
            for (u32 x = 0; x < W; x += 2) {
                const u32 m = x / 16, k = x % 16;
                const u32 luma = u32(r.samples[256 * m + (k < 8 ? 0 : 64) + k % 8]);
                const u32 cb = u32(r.samples[256 * m + 128 + k / 2]);
                if (luma != x / 2 || cb != x / 2) ++bad;
            }
            EXPECT_EQ(bad, 0u) << Name(t) << " depth " << int(d.bits);
        }
}

// --- 10_6 and float worked values ----------------------------------------------

TEST(Yuv16Input, WorkedValuesOf10_6AndFloat) {
    struct Case {
        Layout layout;
        bool luma;
        // A float holds every 16-bit word exactly, so one field serves both layouts.
        float value;  // the word, or the float
        u8 depth;
        i16 base, opt;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Luma 0.5 scales to 32128.5 and rounds to level 126. Luma 1.2 scales to about 71373, above
    // the video range, and ends at the upper limit. NaN and 1e30 end at the lower limit instead: a
    // value too large for a 32-bit integer is not treated as bright. That fits the x86 float
    // conversions, which return the most negative integer for such input.
    const Case cases[] = {
        {Layout::L10_6, true, float(0xFFC0), 8, 126, 126},
        {Layout::L10_6, true, 0.0f, 8, -127, -127},
        {Layout::L10_6, true, float(0xFFC0 | 0x3F), 8, 126, 126},  // bits 5..0 carry nothing
        {Layout::L10_6, false, float(0x8000 | 0x25), 10, 0, 0},
        {Layout::Float, true, 0.0f, 8, 16 - 128, 16 - 128},
        {Layout::Float, true, 0.5f, 8, 126 - 128, 126 - 128},
        {Layout::Float, true, 1.0f, 8, 235 - 128, 235 - 128},
        {Layout::Float, false, -0.5f, 8, 16 - 128, 16 - 128},
        {Layout::Float, false, 0.5f, 8, 240 - 128, 240 - 128},
        {Layout::Float, true, -0.1f, 8, -127, -127},
        {Layout::Float, true, 1.2f, 8, 126, 126},
        {Layout::Float, true, nan, 8, -127, -127},
        {Layout::Float, false, nan, 8, -127, -127},
        {Layout::Float, true, 1e30f, 8, -127, -127},
        {Layout::Float, true, -1e30f, 8, -127, -127},
    };
    for (const Case& c : cases)
        for (Twin t : kTwins) {
            FormatterInfo_t info = EngineInfo(16, 8);
            info.bitDepth = c.depth;
            // The engine's upper limit of 254 would clip the expected ten-bit value 512, so it is
            // raised to the ten-bit maximum.
            if (c.depth == 10) info.lumaMax = info.chromaMax = 1023;
            auto f = Make(c.layout, t, info);
            DCTInputCall_t call;
            call.noLevelShift = 1;  // not read by these layouts
            Outcome r;
            if (c.layout == Layout::L10_6) {
                Picture<u16> pic(16, 8);
                const u16 w = u16(c.value);
                for (u16& s : pic.storage) s = c.luma ? 0 : 0x8000;
                for (u32 y = 0; y < 8; ++y)
                    for (u32 x = 0; x < 16; ++x) {
                        if (c.luma) pic.Y(x, y) = w;
                        else if (x % 2 == 0) pic.Cb(x / 2, y) = pic.Cr(x / 2, y) = w;
                    }
                r = Format(*f, pic.data(), 1, call);
            } else {
                Picture<float> pic(16, 8);
                for (u32 y = 0; y < 8; ++y)
                    for (u32 x = 0; x < 16; ++x) {
                        pic.Y(x, y) = c.luma ? c.value : 0.0f;
                        if (x % 2 == 0) pic.Cb(x / 2, y) = pic.Cr(x / 2, y) = c.luma ? 0.0f : c.value;
                    }
                r = Format(*f, pic.data(), 1, call);
            }
            ASSERT_EQ(r.code, 0);
            const std::size_t at = c.luma ? 9 : 128 + 4;
            EXPECT_EQ(r.samples[at], t == Twin::Base ? c.base : c.opt)
                << Name(t) << " layout " << int(c.layout) << " value " << c.value;
        }
}

// A float whose scaled value lies below a half: the scalar twin truncates,
// the SSE2 twin rounds (0.2: 4096.7 gives 4096 and 4097; at depth 10 these
// are 64 either way, so the difference shows with luma just below a step).
TEST(Yuv16Input, FloatTwinsRoundApart) {
    // Find a luma whose scaled value has a fraction in (0, 0.5) and whose
    // truncation is 127 above a multiple of 256: the depth-8 samples differ.
    float f = 0.0f;
    // The candidates are 127 above a multiple of 256, the last value that rounds down to its level
    // at depth 8. Adding one moves the sample up: 127 gives (127 + 128) >> 8 = 0, and 128 gives 1.
    for (u32 v = 127; v < 65536; v += 256) {
        const float cand = (float(v) + 0.7f - 4096.5f) / 56064.0f;
        const float s = yuv16::FloatLumaScaled(cand);
        // The candidate was computed in float, so it is scaled again and accepted only if it still
        // truncates to v and has a fraction above a half. Then truncation gives v and rounding to
        // nearest gives v + 1.
        if (std::floor(s) == float(v) && s - std::floor(s) > 0.5f) {
            f = cand;
            break;
        }
    }
    // Zero marks that no candidate was found. It cannot be a real one, since a luma of 0 scales to
    // 4096.5.
    ASSERT_NE(f, 0.0f);
    EXPECT_EQ(yuv16::FloatToVideoTruncate(yuv16::FloatLumaScaled(0.2f / 56064.0f)), 4096u);
    EXPECT_EQ(yuv16::FloatToVideoNearest(yuv16::FloatLumaScaled(0.2f / 56064.0f)), 4097u);
    i16 got[2];
    for (Twin t : kTwins) {
        FormatterInfo_t info = EngineInfo(16, 8);
        // The lower limit has to be 0: the first candidate, v = 127, gives levels 0 and 1 in the
        // two twins, and a limit of 1 would make them equal.
        info.lumaMin = 0;
        info.lumaMax = 255;
        auto fm = Make(Layout::Float, t, info);
        Picture<float> pic(16, 8);
        for (u32 y = 0; y < 8; ++y)
            for (u32 x = 0; x < 16; ++x) pic.Y(x, y) = f;
        const Outcome r = Format(*fm, pic.data(), 1);
        got[t == Twin::Base ? 0 : 1] = r.samples[0];
    }
    EXPECT_EQ(got[1], got[0] + 1);
}

// --- results and geometry --------------------------------------------------------

TEST(Yuv16Input, ResultsAndUntouchedBlocks) {
    // The result codes checked are -1 for a formatter without parameters, -2 for a null source or
    // destination and -3 for an unsupported field order. The blocks are also compared with the
    // fill for -1 and -3, as a refused call must write nothing.
    for (Layout layout : {Layout::L2_14, Layout::L10_6, Layout::Float})
        for (Twin t : kTwins) {
            auto fresh = MakeInput(layout, t);
            Picture<float> pic(16, 8);  // large enough for every layout
            Outcome r = Format(*fresh, pic.data(), 1);
            EXPECT_EQ(r.code, -1);
            EXPECT_EQ(r.samples, std::vector<i16>(512, 0x5555));
            auto f = Make(layout, t, EngineInfo(16, 8));
            EXPECT_EQ(Format(*f, nullptr, 1).code, -2);
            i16 blocks[512];
            EXPECT_EQ(f->FormatBlocks(pic.data(), nullptr, 0, 1, nullptr), -2);
            for (u32 code : {0u, 3u, 16u, 32u, 512u, 1024u}) {
                FormatterInfo_t info = EngineInfo(16, 8);
                info.fieldOrder = code;
                // Make expects SetParameters to accept these codes; the refusal comes from
                // FormatBlocks.
                auto g = Make(layout, t, info);
                r = Format(*g, pic.data(), 1);
                EXPECT_EQ(r.code, -3) << code;
                EXPECT_EQ(r.samples, std::vector<i16>(512, 0x5555)) << code;
            }
            // A null call record reads as all zero.
            EXPECT_EQ(f->FormatBlocks(pic.data(), blocks, 0, 1, nullptr), 0);
            EXPECT_EQ(f->componentsPerPixel, 2);
        }
}

// Which lines feed which block rows, by field order and singleField: each
// luma sample of the picture holds its line number.
TEST(Yuv16Input, LinesByFieldOrder) {
    struct Case {
        u32 fieldOrder;
        u32 single;
        u32 fieldOffset;  // bytes
        u32 lines[8];     // picture line of block rows 0..7
    };
    // 32 lines; H = 16 lines (+ 2 lines with the field offset).
    const Case cases[] = {
        {1, 0, 0, {0, 2, 4, 6, 8, 10, 12, 14}},   {64, 1, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
        {4, 1, 0, {0, 16, 1, 17, 2, 18, 3, 19}}, {128, 1, 64 * 2 * 2, {0, 18, 1, 19, 2, 20, 3, 21}},
        {8, 1, 0, {16, 0, 17, 1, 18, 2, 19, 3}}, {4, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
        {256, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases)
        for (Twin t : kTwins) {
            FormatterInfo_t info = EngineInfo(32, 32);
            info.fieldOrder = c.fieldOrder;
            info.singleField = c.single;
            info.fieldOffset = c.fieldOffset;
            info.lumaMin = 0;
            info.lumaMax = 255;
            auto f = Make(Layout::L2_14, t, info);
            // The eight lines beyond the stated height leave room for the field offset, which
            // shifts reads of the second field down.
            Picture<i16> pic(32, 40);
            for (u32 y = 0; y < 40; ++y)
                for (u32 x = 0; x < 32; ++x) {
                    i16 v;
                    // The level 100 + y identifies the source line in the output. The largest, 139
                    // * 256 = 35584, fits in u16.
                    ScaleToFixed2_14(u16((100 + y) * 256), &v);
                    pic.Y(x, y) = v;
                }
            DCTInputCall_t call;
            call.noLevelShift = 1;
            const Outcome r = Format(*f, pic.data(), 1, call);
            ASSERT_EQ(r.code, 0);
            for (u32 row = 0; row < 8; ++row) {
                EXPECT_EQ(r.samples[8 * row], i16(100 + c.lines[row]))
                    << Name(t) << " order " << c.fieldOrder << " single " << c.single << " row " << row;
                // Column 7 of the second luma block is the last pixel of the MCU, so both ends of
                // the row must come from the same line.
                EXPECT_EQ(r.samples[64 + 8 * row + 7], i16(100 + c.lines[row]));
            }
        }
}

// Blank MCUs: the fill is the level shift minus 1 whatever noLevelShift
// says, and the rows walked are the 16 - padRows rows of the lines in the
// picture, upper first (the scalar twin no lower rows of a one-field
// picture), never more than a half's 8 nor fewer than none.
TEST(Yuv16Input, BlankMcusWalkAtMostEightRowsPerHalf) {
    struct Case {
        u16 padRows;
        u32 single;
        int baseUpper, baseLower, optUpper, optLower;
    };
    // With padRows 3 there are 13 rows, 8 for the upper half and 5 for the lower. With 9 there are
    // 7, all in the upper half. 20 and 40 exceed the 16 rows and must count as none rather than go
    // negative.
    const Case cases[] = {
        {3, 0, 8, 5, 8, 5},  {3, 1, 8, 0, 8, 5},    {12, 0, 4, 0, 4, 0},
        {9, 0, 7, 0, 7, 0},  {20, 0, 0, 0, 0, 0},   {40, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
        for (Twin t : kTwins) {
            FormatterInfo_t info = EngineInfo(16, 16);
            info.mcuLayout = 0;  // 16 lines in 8 blocks
            info.padRows = c.padRows;
            info.singleField = c.single;
            auto f = Make(Layout::L2_14, t, info);
            Picture<i16> pic(16, 32);  // all luma 0: sample 16
            DCTInputCall_t call;
            call.blankFill = 1;
            call.noLevelShift = 1;
            const Outcome r = Format(*f, pic.data(), 1, call);
            ASSERT_EQ(r.code, 0);
            int upper = 0, lower = 0;
            for (int row = 0; row < 8; ++row) {
                // Zero luma converts to 16, so a first sample other than the fill value 127 marks
                // a row that was taken from the picture. The lower half's luma starts at block 2,
                // sample 128.
                if (r.samples[8 * row] != 127) ++upper;
                if (r.samples[128 + 8 * row] != 127) ++lower;
            }
            EXPECT_EQ(upper, t == Twin::Base ? c.baseUpper : c.optUpper) << Name(t) << " pad " << c.padRows;
            EXPECT_EQ(lower, t == Twin::Base ? c.baseLower : c.optLower) << Name(t) << " pad " << c.padRows;
        }
}

// The SSE2 rows against the twin's own arithmetic pixel by pixel: random
// components over unaligned lines and pitches, both component orders, depths
// 8 and 10, several MCUs; the scalar path of the same twin is the reference.
TEST(Yuv16Input, Sse2RowsMatchTheirOwnArithmetic) {
    // The fixed seed makes a failing trial repeatable.
    Random rnd(17);
    for (Layout layout : {Layout::L2_14, Layout::L10_6, Layout::Float})
        for (int trial = 0; trial < 12; ++trial) {
            // The moduli 2, 3, 4 and 5 of the trial number below mix component order, depth, field
            // order and singleField in different combinations.
            const u32 mcus = u32(rnd.Int(1, 3)), W = 16 * mcus, L = 16;
            const u32 pitch = 2 * W + u32(rnd.Int(0, 5));
            const u32 order = trial % 2 == 0 ? 1 : 2;
            const u8 depth = trial % 3 == 0 ? 10 : 8;
            FormatterInfo_t info = EngineInfo(u16(W), L);
            info.componentOrder = order;
            info.bitDepth = depth;
            info.mcuLayout = 0;
            info.fieldOrder = trial % 4 == 0 ? 1 : 4;
            info.singleField = trial % 5 == 0 ? 0 : 1;
            const u32 elem = layout == Layout::Float ? 4 : 2;
            info.rowBytes = pitch * elem;
            auto f = Make(layout, Twin::Opt, info);
            std::vector<u8> bytes(std::size_t(pitch) * (L + 20) * elem + 64);
            u8* base = bytes.data() + 2;  // unaligned for every layout
            const std::size_t count = std::size_t(pitch) * (L + 16);
            for (std::size_t i = 0; i < count; ++i) {
                if (layout == Layout::Float) {
                    // After luma scaling this is the drawn integer plus about 1293.3, so the
                    // values run from roughly -5700 to 78300 and pass both ends of the 16-bit
                    // range.
                    const float v = float(rnd.Int(-7000, 77000)) / 56064.0f - 0.05f;
                    // Copied bytewise because base is not aligned for a float.
                    std::memcpy(base + 4 * i, &v, 4);
                } else {
                    const u16 v = u16(rnd.Int(0, 65535));
                    std::memcpy(base + 2 * i, &v, 2);
                }
            }
            DCTInputCall_t call;
            Guarded<i16> buf(512 * mcus, 0x5555);
            ASSERT_EQ(f->FormatBlocks(base, buf.data(), 0, mcus, &call), 0);
            EXPECT_TRUE(buf.GuardsIntact());
            // Expected from the formulas of the SSE2 twin.
            const u32 P = pitch, H = (L / 2) * P;
            auto lineOf = [&](u32 r) -> std::size_t {
                const bool single = info.singleField == 1;
                if (info.fieldOrder == 1) return single ? r * P : 2 * r * P;
                return single ? (r % 2 ? H : 0) + (r / 2) * P : r * P;
            };
            u32 bad = 0;
            const i32 level = depth == 10 ? 512 : 128;
            for (u32 m = 0; m < mcus; ++m)
                for (u32 r = 0; r < 16; ++r)
                    for (u32 k = 0; k < 16; ++k) {
                        const std::size_t lineStart = lineOf(r);
                        // A pair takes four samples, and the sixteen pixels of an MCU take 32
                        // samples of a line.
                        const std::size_t pairAt = lineStart + 32 * m + 4 * (k / 2);
                        // Component order 2 stores Cb Y0 Cr Y1, so luma sits at the odd positions;
                        // order 1 has it at the even ones.
                        const u32 yPos = order == 2 ? 1 + 2 * (k % 2) : 2 * (k % 2);
                        const u32 cbPos = order == 2 ? 0 : 1, crPos = order == 2 ? 2 : 3;
                        auto video = [&](std::size_t at, bool luma) -> u32 {
                            if (layout == Layout::Float) {
                                float v;
                                std::memcpy(&v, base + 4 * at, 4);
                                return yuv16::FloatToVideoNearest(luma ? yuv16::FloatLumaScaled(v)
                                                                       : yuv16::FloatChromaScaled(v));
                            }
                            u16 w;
                            std::memcpy(&w, base + 2 * at, 2);
                            if (layout == Layout::L10_6) return w;
                            return luma ? LumaVideo(i16(w)) : ChromaVideo(i16(w));
                        };
                        auto sample = [&](u32 v, bool) {
                            // Clipping comes before the level shift. The limits stay at 1..254 for
                            // depth 10 too, so those samples lie between -511 and -258.
                            i32 x = i32(ToDepth(Twin::Opt, v, depth));
                            x = x < 1 ? 1 : (x > 254 ? 254 : x);
                            return i16(x - level);
                        };
                        const u32 half = r / 8, br = r % 8;
                        // An MCU has eight blocks: luma in 0 to 3, Cb in 4 and 5, Cr in 6 and 7,
                        // with the upper half first in each group. For m = 1, r = 9, k = 10 the
                        // luma index is 512 + 192 + 8 + 2 = 714 and the Cb index is 512 + 320 + 8
                        // + 5 = 845.
                        const std::size_t y = 512 * m + 64 * (2 * half + (k >= 8 ? 1 : 0)) + 8 * br + k % 8;
                        if (buf[y] != sample(video(pairAt + yPos, true), true)) ++bad;
                        if (k % 2 == 0) {
                            const std::size_t cb = 512 * m + 64 * (4 + half) + 8 * br + k / 2;
                            const std::size_t cr = 512 * m + 64 * (6 + half) + 8 * br + k / 2;
                            if (buf[cb] != sample(video(pairAt + cbPos, false), false)) ++bad;
                            if (buf[cr] != sample(video(pairAt + crPos, false), false)) ++bad;
                        }
                    }
            EXPECT_EQ(bad, 0u) << "layout " << int(layout) << " trial " << trial;
        }
}

// Every field order, Rec. 601 engine settings: the 2.14 code of a random
// 8-bit picture gives exactly the blocks of the 8-bit formatter (same twin).
TEST(Yuv16Input, TheCodeOfAnEightBitPictureGivesItsBlocks) {
    Random rnd(601);
    const u32 W = 48, L = 32, mcus = W / 16;
    std::vector<u8> bytes(std::size_t(2) * W * L + 64);
    for (u8& b : bytes) b = u8(rnd.Int(0, 255));
    Picture<i16> pic(W, L);
    for (u32 y = 0; y < L; ++y)
        for (u32 i = 0; i < 2 * W; ++i) {
            const u8 b = bytes[std::size_t(y) * 2 * W + i];
            i16 v;
            // In component order 1 the even samples of a line are luma and the odd ones chroma,
            // and the two have different 2.14 codes.
            if (i % 2 == 0) ScaleToFixed2_14(u16(b * 256), &v);
            else ChromaToFixed2_14(u16(b * 256), &v);
            pic.Line(y)[i] = v;
        }
    for (u32 order : {1u, 2u, 4u, 8u, 64u, 128u, 256u})
        for (u32 single : {0u, 1u})
            for (Twin t : kTwins) {
                FormatterInfo_t info = EngineInfo(u16(W), L);
                info.fieldOrder = order;
                info.singleField = single;
                std::unique_ptr<CDCTInputFormatter> eight;
                if (t == Twin::Base) eight = std::make_unique<CBaseDCTInputFormatter_YUV_UCHAR>();
                else eight = std::make_unique<COptDCTInputFormatter_YUV_UCHAR>();
                eight->SetParameters(info);
                auto wide = Make(Layout::L2_14, t, info);
                DCTInputCall_t call;
                call.halvesStacked = 1;
                for (u32 m = 0; m < mcus; ++m) {
                    // Both pictures advance by 32 samples per MCU, which is 32 bytes in one and 32
                    // i16 in the other. The first 256 samples, four blocks, are compared.
                    const Outcome a = Format(*eight, bytes.data() + 32 * m, 1, call);
                    const Outcome b = Format(*wide, pic.data() + 32 * m, 1, call);
                    ASSERT_EQ(a.code, 0);
                    ASSERT_EQ(b.code, 0);
                    EXPECT_TRUE(std::equal(a.samples.begin(), a.samples.begin() + 256, b.samples.begin()))
                        << Name(t) << " order " << order << " single " << single << " mcu " << m;
                }
            }
}

// Chroma codes 32 and 8 of the 2.14 and 10_6 layouts: where the Cb and Cr
// rows go, and that float serves code 1 only.
TEST(Yuv16Input, SubsampledChromaCodes) {
    for (Twin t : kTwins) {
        // Code 32, layout 3 (Cb upper 48, Cr upper 32): 2.14 puts Cb one block
        // before the upper Cb entry (block 5), 10_6 at it (block 6).
        for (Layout layout : {Layout::L2_14, Layout::L10_6}) {
            FormatterInfo_t info = EngineInfo(32, 16);
            info.chromaSubSampling = 32;
            info.mcuLayout = 3;
            info.lumaMin = info.chromaMin = 0;
            info.lumaMax = info.chromaMax = 255;
            auto f = Make(layout, t, info);
            Picture<u16> pic(64, 16);
            // Levels depend on the column alone, and Cr is 100 higher than Cb, so an output sample
            // tells both its component and its source pair.
            for (u32 y = 0; y < 16; ++y)
                for (u32 p = 0; p < 32; ++p) {
                    // Cb = pair index, Cr = 100 + pair index, as level x 256 in either coding.
                    i16 cb, cr;
                    ChromaToFixed2_14(u16(p * 256), &cb);
                    ChromaToFixed2_14(u16((100 + p) * 256), &cr);
                    pic.Cb(p, y) = layout == Layout::L2_14 ? u16(cb) : u16(p * 256);
                    pic.Cr(p, y) = layout == Layout::L2_14 ? u16(cr) : u16((100 + p) * 256);
                }
            DCTInputCall_t call;
            call.noLevelShift = 1;
            call.halvesStacked = 0;
            Outcome r = Format(*f, pic.data(), 1, call, 384);
            ASSERT_EQ(r.code, 0);
            const std::size_t cbBlock = layout == Layout::L2_14 ? 320 : 384;
            // Row 0: upper pairs 0, 2, 4, 6, then the right half's pairs 8, 10, 12, 14.
            const i16 want[8] = {0, 2, 4, 6, 8, 10, 12, 14};
            const i32 shift = layout == Layout::L2_14 ? 0 : 128;  // 10_6 always shifts
            for (int k = 0; k < 8; ++k) {
                EXPECT_EQ(r.samples[256 + k], 100 + want[k] - shift) << Name(t) << " Cr " << k;
                if (cbBlock + k < 384) {
                    EXPECT_EQ(r.samples[cbBlock + k], want[k] - shift) << Name(t) << " Cb " << k;
                }
            }
        }
        // Float: code 32 writes nothing.
        FormatterInfo_t info = EngineInfo(32, 16);
        info.chromaSubSampling = 32;
        auto f = Make(Layout::Float, t, info);
        Picture<float> pic(64, 16);
        const Outcome r = Format(*f, pic.data(), 1);
        // The call reports success although the luma blocks stay untouched as well.
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.samples, std::vector<i16>(512, 0x5555));
    }
}

}  // namespace

namespace {

// Chroma code 8: each row's chroma goes to the Cb or the Cr block, by bit 1
// of the row number (2.14 both twins, 10_6 scalar) or by the row's parity
// (10_6 SSE2).
TEST(Yuv16Input, ChromaOfAlternateRowPairs) {
    for (Layout layout : {Layout::L2_14, Layout::L10_6})
        for (Twin t : kTwins) {
            FormatterInfo_t info = EngineInfo(16, 16);
            info.chromaSubSampling = 8;
            // 2.14: layout 3 (Cb one block before 48, Cr at 32); 10_6: layout 5 (Cb at 32, Cr at 40).
            info.mcuLayout = layout == Layout::L2_14 ? 3 : 5;
            info.lumaMin = info.chromaMin = 0;
            info.lumaMax = info.chromaMax = 255;
            auto f = Make(layout, t, info);
            Picture<u16> pic(16, 16);
            for (u32 y = 0; y < 16; ++y)
                for (u32 p = 0; p < 8; ++p) {
                    // Cb holds 100 + y and Cr 150 + y. With 16 lines the ranges 100..115 and
                    // 150..165 do not overlap, so a sample identifies its component and source
                    // row.
                    i16 cb, cr;
                    ChromaToFixed2_14(u16((100 + y) * 256), &cb);
                    ChromaToFixed2_14(u16((150 + y) * 256), &cr);
                    pic.Cb(p, y) = layout == Layout::L2_14 ? u16(cb) : u16((100 + y) * 256);
                    pic.Cr(p, y) = layout == Layout::L2_14 ? u16(cr) : u16((150 + y) * 256);
                }
            DCTInputCall_t call;
            call.noLevelShift = 1;
            const Outcome r = Format(*f, pic.data(), 1, call, 384);
            ASSERT_EQ(r.code, 0);
            const std::size_t cbAt = layout == Layout::L2_14 ? 320 : 256, crAt = layout == Layout::L2_14 ? 256 : 320;
            const bool parity = layout == Layout::L10_6 && t == Twin::Opt;
            // The Cb rows are those with bit 1 of the row number set, the Cr rows those with it
            // clear. Chroma of the other component in a row is dropped.
            const int cbRows[8] = {2, 3, 6, 7, 10, 11, 14, 15}, crRows[8] = {0, 1, 4, 5, 8, 9, 12, 13};
            const i32 shift = layout == Layout::L2_14 ? 0 : 128;
            for (int i = 0; i < 8; ++i) {
                // Block row 2 of Cb comes from picture row 6 by the bit rule and from row 4 by
                // parity. In the 10_6 layout that gives 106 - 128 = -22 for the scalar twin and
                // 104 - 128 = -24 for the SSE2 twin.
                const int cbRow = parity ? 2 * i : cbRows[i], crRow = parity ? 2 * i + 1 : crRows[i];
                EXPECT_EQ(r.samples[cbAt + 8 * i + 5], 100 + cbRow - shift) << Name(t) << " layout " << int(layout);
                EXPECT_EQ(r.samples[crAt + 8 * i + 5], 150 + crRow - shift) << Name(t) << " layout " << int(layout);
            }
        }
}

}  // namespace
