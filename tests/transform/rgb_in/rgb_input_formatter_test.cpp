// RGB source formatters, YCbCr kind: ARGB and BGRA pictures into sample
// blocks, every pixel type, both twins.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "transform/blank_fill_test_util.h"
#include "transform/dct/dct_test_util.h"
#include "transform/rgb_in/rgb_in_test_util.h"

using dcttest::Guarded;
using dcttest::Random;
using namespace rgb_test;

namespace {

// Format prefills its buffer with this value, so an element that still holds 31693 after a call
// was left alone by it.
constexpr i16 kUnwritten = 0x7BCD;  // never a sample value

// Samples are copied out of the guarded buffer, so a result outlives the buffer it came from and
// two results can be compared directly.
struct Result {
    LibraryResult_t code;
    std::vector<i16> samples;
    bool guardsIntact;
};

// Runs one call on a fresh buffer of exactly the given number of samples. The call record is taken
// by value, so each run hands the formatter its own copy. The braced return evaluates left to
// right, so the guards are read while the buffer still exists.
Result Format(CDCTInputFormatter& f, const void* src, u32 mcuCount, DCTInputCall_t call, std::size_t samples) {
    Guarded<i16> buf(samples, kUnwritten);
    const LibraryResult_t code = f.FormatBlocks(src, buf.data(), 0, mcuCount, &call);
    return {code, std::vector<i16>(buf.data(), buf.data() + samples), buf.GuardsIntact()};
}

// Asks for stacked halves and leaves the other fields at their defaults; tests then set
// noLevelShift or blankFill on the returned copy.
DCTInputCall_t EngineCall() {
    DCTInputCall_t c;
    c.halvesStacked = 1;
    return c;
}

// True for an empty vector as well, so callers pass a count of at least one MCU even when they ask
// for zero MCUs.
bool AllUnwritten(const std::vector<i16>& s) {
    for (i16 v : s)
        if (v != kUnwritten) return false;
    return true;
}

// --- Worked examples: uniform 16 x 8 pictures, engine layout, one MCU ----------

struct Example {
    Kind kind;
    // A bit mask: a value of 1 or 2 marks an input for which the two classes round differently or
    // for which just one of them is listed.
    int twins;  // 1 scalar, 2 SSE2, 3 both
    u32 r, g, b;
    u8 depth;
    u16 hi;     // upper limit of luma and chroma (lower limit 1, or 0 when hi is 1023)
    bool noShift;
    // Expected samples after the clip and, unless noShift applies, after the level shift.
    int y, cb, cr;
    const char* what;
};

const Example kExamples[] = {
    {Kind::U8, 3, 0, 0, 255, 8, 254, false, -99, 126, -21, "8-bit blue"},
    {Kind::U8, 3, 0, 255, 255, 8, 254, false, 51, 44, -127, "8-bit cyan, Cr below 0"},
    {Kind::U8, 3, 100, 100, 100, 8, 254, false, -28, 0, 0, "8-bit grey"},
    {Kind::U8, 3, 255, 255, 255, 8, 254, true, 254, 128, 128, "8-bit white without level shift"},
    {Kind::U8, 2, 100, 100, 100, 10, 1023, false, -112, 0, 0, "8-bit grey at depth 10"},
    {Kind::S16, 3, 65535, 65535, 65535, 8, 254, false, 126, 0, 0, "16-bit white (255/256)"},
    {Kind::S16, 3, 0, 0, 0, 8, 254, false, -127, 0, 0, "16-bit black"},
    {Kind::S16, 2, 32896, 32896, 32896, 8, 254, false, 0, 0, 0, "16-bit 32896, SSE2"},
    {Kind::S16, 1, 32896, 32896, 32896, 8, 254, false, 1, 0, 0, "16-bit 32896, scalar"},
    {Kind::S16, 3, 32768, 32768, 32768, 8, 254, false, 0, 0, 0, "16-bit 32768"},
    {Kind::S16, 3, 32768, 32768, 32768, 8, 254, true, 128, 128, 128, "16-bit 32768 without level shift"},
    {Kind::S16, 2, 65535, 0, 0, 8, 254, false, -52, -44, 126, "16-bit red, SSE2"},
    {Kind::S16, 1, 65535, 0, 0, 8, 254, false, -51, -44, 126, "16-bit red, scalar"},
    {Kind::S16, 2, 65535, 65535, 0, 8, 254, false, 98, -127, 21, "16-bit yellow, Cb below 0 unwrapped, SSE2"},
    {Kind::S16, 1, 65535, 65535, 0, 8, 254, false, 99, -127, 21, "16-bit yellow, Cb below 0 unwrapped, scalar"},
    {Kind::S16, 3, 65535, 65535, 65535, 8, 254, true, 254, 128, 128, "16-bit white without level shift"},
    {Kind::S16, 2, 65535, 65535, 65535, 10, 1023, false, 508, 0, 0, "16-bit white at depth 10, SSE2"},
    {Kind::S16, 1, 65535, 65535, 65535, 10, 1023, false, 511, 0, 0, "16-bit white at depth 10, scalar"},
    {Kind::S16, 3, 0, 0, 0, 10, 1023, false, -512, 0, 0, "16-bit black at depth 10"},
    {Kind::F214, 3, 16384, 16384, 16384, 8, 254, false, 107, 0, 0, "2.14 white"},
    {Kind::F214, 3, 0, 0, 0, 8, 254, false, -112, 0, 0, "2.14 black"},
    {Kind::F214, 3, 8192, 8192, 8192, 8, 254, false, -2, 0, 0, "2.14 grey 0.5"},
    {Kind::F214, 3, 16384, 0, 0, 8, 254, false, -47, -38, 112, "2.14 red 81 90 240"},
    {Kind::F214, 3, 16384, 16384, 0, 8, 254, false, 82, -112, 18, "2.14 yellow 210 16 146"},
    {Kind::F214, 3, 0, 0, 16384, 8, 254, false, -87, 112, -18, "2.14 blue 41 240 110"},
    {Kind::F214, 3, 24576, 24576, 24576, 8, 254, false, 126, 0, 0, "2.14 grey 1.5"},
    {Kind::F214, 3, 0xF800, 0xF800, 0xF800, 8, 254, false, -127, 0, 0, "2.14 grey -0.125"},
    {Kind::F214, 3, 16384, 16384, 16384, 8, 254, true, 235, 128, 128, "2.14 white without level shift"},
    {Kind::F214, 3, 16384, 16384, 16384, 10, 1023, false, 428, 0, 0, "2.14 white at depth 10"},
    {Kind::F214, 3, 0, 0, 0, 10, 1023, false, -448, 0, 0, "2.14 black at depth 10"},
    {Kind::T10, 3, 65472, 65472, 65472, 8, 254, false, 126, 0, 0, "10-in-16 grey 1023"},
    {Kind::T10, 3, 0, 0, 0, 8, 254, false, -127, 0, 0, "10-in-16 black"},
    {Kind::T10, 1, 65472, 0, 0, 8, 254, false, -51, -44, 126, "10-in-16 red, scalar 77"},
    {Kind::T10, 2, 65472, 0, 0, 8, 254, false, -52, -44, 126, "10-in-16 red, SSE2 76"},
    {Kind::T10, 2, 65472, 65472, 0, 8, 254, false, 99, -127, 21, "10-in-16 yellow, SSE2 99"},
    {Kind::S16, 2, 65472, 65472, 0, 8, 254, false, 98, -127, 21, "16-bit yellow words, SSE2 98"},
    {Kind::T10, 3, 32768, 32768, 32768, 8, 254, true, 0, 0, 0, "10-in-16 ignores noLevelShift"},
};

}  // namespace

// Runs each example through the twins its mask names, in both component orders and with the chroma
// filter off and on. On a uniform picture the filter averages equal values, so the expected
// samples do not depend on it.
TEST(RgbInputFormatter, WorkedExamples) {
    for (const Example& e : kExamples)
        for (Twin twin : kTwins) {
            // The scalar class is bit 1 and the SSE2 class bit 2, so a mask of 3 passes for both
            // and a mask of 2 skips the scalar class.
            if ((e.twins & (twin == Twin::Opt ? 2 : 1)) == 0) continue;
            for (u32 order : {4u, 8u})
                for (u32 filter : {0u, 1u}) {
                    FormatterInfo_t info = EngineInfo(16, 8);
                    info.componentOrder = order;
                    info.chromaFilter = filter;
                    info.bitDepth = e.depth;
                    info.lumaMax = info.chromaMax = e.hi;
                    // An upper limit of 1023 stands for the full ten-bit range, whose lower limit
                    // is 0; with 254 the lower limit is 1, which is why 8-bit black ends at 1 -
                    // 128 = -127.
                    info.lumaMin = info.chromaMin = e.hi == 1023 ? 0 : 1;
                    auto f = Make(e.kind, twin, info);
                    Picture pic(e.kind, 16, 8);
                    pic.Fill(e.r, e.g, e.b, order);
                    DCTInputCall_t call = EngineCall();
                    call.noLevelShift = e.noShift ? 1 : 0;
                    // 256 samples are the four blocks of one MCU in this layout: two of luma, then
                    // Cb, then Cr.
                    const Result res = Format(*f, pic.Data(), 1, call, 256);
                    const std::string what = std::string(e.what) + ", " + What(e.kind, twin) +
                                             " order " + std::to_string(order) + " filter " +
                                             std::to_string(filter);
                    ASSERT_EQ(res.code, 0) << what;
                    // The field reads 4 after a successful call; the refusal test sees 0 on an
                    // object that was not prepared.
                    EXPECT_EQ(f->componentsPerPixel, 4) << what;
                    for (int i = 0; i < 64; ++i) {
                        ASSERT_EQ(res.samples[i], e.y) << what;
                        ASSERT_EQ(res.samples[64 + i], e.y) << what;
                        ASSERT_EQ(res.samples[128 + i], e.cb) << what;
                        ASSERT_EQ(res.samples[192 + i], e.cr) << what;
                    }
                }
        }
}

// At depth 8 the SSE2 class rounds once at 16-bit scale: it gives one more
// than the scalar class exactly where the weighted sum's remainder modulo
// 16384 lies in 8160 .. 8191.
TEST(RgbInputFormatter, RoundingWindowOfTheEightBitTwins) {
    // The two lists hold colours inside the window and colours outside it, so that one picture can
    // show both behaviours side by side.
    std::vector<std::array<u32, 3>> inWindow, outside;
    // The size tests stand in the two outer loops only, so the last blue run may push the list
    // past 64; the picture uses the first 64 entries.
    for (u32 r = 0; r < 256 && inWindow.size() < 64; r += 3)
        for (u32 g = 0; g < 256 && inWindow.size() < 64; g += 5)
            for (u32 b = 0; b < 256; b += 7) {
                // The window follows from rounding twice. With S the weighted sum, SSE2 forms (S +
                // 32) >> 6, then adds 128 and shifts by 8. A remainder of 8160 gives 128, then
                // 256, so the level goes up; 8159 gives 127, then 255, and it does not. The scalar
                // class adds 8192 once and goes up only from 8192 on.
                const u32 rem = (4899 * r + 9617 * g + 1868 * b) % 16384;
                if (rem >= 8160 && rem <= 8191) inWindow.push_back({r, g, b});
                else if (outside.size() < 64 && rem >= 8100) outside.push_back({r, g, b});
            }
    ASSERT_GE(inWindow.size(), 64u);
    FormatterInfo_t info = EngineInfo(16, 8);
    // Limits of 0 and 1023 keep the clip away from 8-bit levels, so the samples show the bare
    // rounding.
    info.lumaMin = 0;
    info.lumaMax = 1023;
    Picture pic(Kind::U8, 16, 8);
    for (u32 y = 0; y < 8; ++y)
        for (u32 x = 0; x < 16; ++x) {
            // Even columns take window colours and odd columns the others. Each line uses eight
            // entries of each list, so eight lines use 64: pixel (5, 2) takes outside[18].
            const auto& p = (x % 2 == 0 ? inWindow : outside)[8 * y + x / 2];
            pic.Set(x, y, p[0], p[1], p[2]);
        }
    DCTInputCall_t call = EngineCall();
    // Without the level shift the samples can be compared directly with the unshifted level
    // computed below.
    call.noLevelShift = 1;
    auto base = Make(Kind::U8, Twin::Base, info);
    auto opt = Make(Kind::U8, Twin::Opt, info);
    const Result b = Format(*base, pic.Data(), 1, call, 256), o = Format(*opt, pic.Data(), 1, call, 256);
    for (u32 y = 0; y < 8; ++y)
        for (u32 x = 0; x < 16; ++x) {
            const auto& p = (x % 2 == 0 ? inWindow : outside)[8 * y + x / 2];
            // Two 8 x 8 luma blocks lie one after the other: pixel (9, 2) is sample 64 + 16 + 1 =
            // 81.
            const int sample = 64 * (x / 8) + 8 * y + x % 8;
            // The weights sum to 16384, so the shift by 14 divides by their total and the added
            // 8192 rounds to nearest.
            const int exact = (4899 * p[0] + 9617 * p[1] + 1868 * p[2] + 8192) >> 14;
            EXPECT_EQ(b.samples[sample], exact) << x << "," << y;
            EXPECT_EQ(o.samples[sample], exact + (x % 2 == 0 ? 1 : 0)) << x << "," << y;
        }
}

// An independent conversion in double precision: Kr and Kb, chroma scaled by
// 224/219, each class's components at its stated 8-bit scale. Every twin is
// within one level of it before the clip, on random pixels, both matrices.
TEST(RgbInputFormatter, WithinOneLevelOfTheDoublePrecisionConversion) {
    Random rnd(1901);
    for (Kind kind : kKinds)
        for (Twin twin : kTwins)
            for (u32 use601 : {0u, 1u})
                for (u32 order : {4u, 8u}) {
                    FormatterInfo_t info = EngineInfo(16, 8);
                    info.use601Matrix = use601;
                    info.componentOrder = order;
                    // The upper limit is far above 8-bit levels, so only the lower limit of 0 can
                    // act; the reference clips to the same range before it compares.
                    info.lumaMin = info.chromaMin = 0;
                    info.lumaMax = info.chromaMax = 1023;
                    auto f = Make(kind, twin, info);
                    Picture pic(kind, 16, 8);
                    std::vector<std::array<double, 3>> level(128);
                    for (u32 i = 0; i < 128; ++i) {
                        u32 raw[3];
                        for (int c = 0; c < 3; ++c) {
                            double lv;
                            switch (kind) {
                            case Kind::U8: raw[c] = rnd.Int(0, 255); lv = raw[c]; break;
                            case Kind::S16:
                                raw[c] = rnd.Int(0, 65535);
                                // The SSE2 class treats 65535 as level 255, the scalar class as
                                // 255.996, hence the two divisors.
                                lv = raw[c] / (twin == Twin::Opt ? 257.0 : 256.0);
                                break;
                            case Kind::F214: {
                                // The range runs past both ends of 0 to 16384 (1.0), so the clamp
                                // below is exercised: -1500 would be level -4.05 and becomes 0,
                                // and 18500 would be 263.3 and becomes 255.996.
                                const int v = rnd.Int(-1500, 18500);
                                // Negative values are stored as their 16-bit two's complement
                                // word, so -1500 goes into the picture as 64036.
                                raw[c] = static_cast<u16>(v);
                                lv = std::min(std::max(16.0 + 219.0 * v / 16384.0, 0.0), 65535.0 / 256.0);
                                break;
                            }
                            default: {
                                const int x = rnd.Int(0, 1023);
                                // The ten bits sit at the top of the word, so 1023 is stored as
                                // 65472 and stands for level 255.75.
                                raw[c] = 64u * x;
                                lv = x / 4.0;
                                break;
                            }
                            }
                            level[i][c] = lv;
                        }
                        pic.Set(i % 16, i / 16, raw[0], raw[1], raw[2], order);
                    }
                    DCTInputCall_t call = EngineCall();
                    call.noLevelShift = 1;
                    const Result res = Format(*f, pic.Data(), 1, call, 256);
                    ASSERT_EQ(res.code, 0);
                    const double kr = use601 ? 0.299 : 0.2126, kb = use601 ? 0.114 : 0.0722;
                    // The ten-in-sixteen classes subtract the level shift whatever the call says.
                    const double shift = kind == Kind::T10 ? 128.0 : 0.0;
                    // Clips first and subtracts the shift afterwards, the order in which the
                    // limits apply to the formatter's samples.
                    auto clip = [&](double v) { return std::min(std::max(v, 0.0), 1023.0) - shift; };
                    for (u32 i = 0; i < 128; ++i) {
                        const u32 x = i % 16, y = i / 16;
                        const double R = level[i][0], G = level[i][1], B = level[i][2];
                        // The green weight is what red and blue leave, 0.587 for the 601 matrix,
                        // so equal components give that same level as luma.
                        const double Y = kr * R + (1 - kr - kb) * G + kb * B;
                        // The expression is evaluated left to right in double, so 224 / 219 is not
                        // an integer division. For blue the factor is 0.5 x 224 / 219 = 0.5114,
                        // which is 8379 / 16384 in the integer weights.
                        const double Cb = 128 + (B - Y) / (2 * (1 - kb)) * 224 / 219;
                        const double Cr = 128 + (R - Y) / (2 * (1 - kr)) * 224 / 219;
                        const std::string what = What(kind, twin) + " 601 " + std::to_string(use601) +
                                                 " pixel " + std::to_string(i);
                        EXPECT_LE(std::abs(res.samples[64 * (x / 8) + 8 * y + x % 8] - clip(Y)), 1.0) << what;
                        // Chroma is kept for the even pixels only, eight samples a line: pixel 6
                        // is chroma sample 3 of its row.
                        if (x % 2 == 0) {
                            EXPECT_LE(std::abs(res.samples[128 + 8 * y + x / 2] - clip(Cb)), 1.0) << what;
                            EXPECT_LE(std::abs(res.samples[192 + 8 * y + x / 2] - clip(Cr)), 1.0) << what;
                        }
                    }
                }
}

// The SSE2 16-bit class takes an 8-bit level c stored as c x 257 exactly as
// the SSE2 8-bit class takes c: every sampling code, filter, depth, matrix.
TEST(RgbInputFormatter, SixteenBitRepeatedBytesEqualEightBit) {
    Random rnd(1902);
    for (u32 code : {1u, 8u, 32u})
        for (u32 filter : {0u, 1u})
            for (u8 depth : {8, 10})
                for (u32 use601 : {0u, 1u}) {
                    FormatterInfo_t info = EngineInfo(32, 16);
                    info.chromaSubSampling = code;
                    info.mcuLayout = 3;
                    info.chromaFilter = filter;
                    info.bitDepth = depth;
                    info.use601Matrix = use601;
                    info.lumaMin = info.chromaMin = 0;
                    info.lumaMax = info.chromaMax = 1023;
                    Picture p8(Kind::U8, 32, 16), p16(Kind::S16, 32, 16);
                    for (u32 y = 0; y < 16; ++y)
                        for (u32 x = 0; x < 32; ++x) {
                            const u32 r = rnd.Int(0, 255), g = rnd.Int(0, 255), b = rnd.Int(0, 255);
                            p8.Set(x, y, r, g, b);
                            // Multiplying by 257 repeats the byte: 100 becomes 25700, or 0x6464.
                            // Subtracting the high byte gives 25600 = 100 x 256, the value the
                            // 8-bit class works with, so equality can be exact.
                            p16.Set(x, y, 257 * r, 257 * g, 257 * b);
                        }
                    for (u32 stacked : {0u, 1u}) {
                        DCTInputCall_t call;
                        call.halvesStacked = stacked;
                        auto f8 = Make(Kind::U8, Twin::Opt, info);
                        auto f16 = Make(Kind::S16, Twin::Opt, info);
                        // An MCU is 512 samples with code 1 and 384 with codes 8 and 32 in this
                        // layout. In the shorter case the tail keeps the fill value in both
                        // results, so the comparison also covers which samples were left alone.
                        const Result a = Format(*f8, p8.Data(), 1, call, 512);
                        const Result b = Format(*f16, p16.Data(), 1, call, 512);
                        ASSERT_EQ(a.code, 0);
                        EXPECT_EQ(a.samples, b.samples) << "code " << code << " filter " << filter
                                                        << " depth " << int(depth);
                    }
                }
}

// Line addressing: every line of the picture is grey with its own level, so
// each luma row names the picture line it came from.
TEST(RgbInputFormatter, SourceLineOfEveryBlockRow) {
    // With order 1, single 0 takes every second frame line. With orders 4 and 8, single 1
    // interleaves the two stored fields, starting with the first or the second, and single 0 takes
    // 16 successive lines from the start of the source.
    struct Case {
        u32 order, single;
        int field[16], line[16];  // stored field (0 first, 1 second, -1 frame) and line of each row
    };
    const Case cases[] = {
        {1, 1, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {1, 0, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30}},
        {4, 1, {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7}},
        {4, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {8, 1, {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7}},
        {8, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
    // The codes that read as 1, 4 and 8.
    const u32 alias[3][3] = {{1, 2, 64}, {4, 128, 128}, {8, 256, 256}};
    // In the alias table a repeated entry only fills up its row: order 4 has the one alias 128 and
    // order 8 the one alias 256.
    for (Kind kind : {Kind::U8, Kind::S16})
        for (Twin twin : kTwins)
            for (const Case& c : cases)
                for (u32 order : alias[c.order == 1 ? 0 : (c.order == 4 ? 1 : 2)])
                    for (u32 rowBytesExtra : {0u, 48u})
                        for (u32 fieldOffset : {0u, 96u}) {
                            const u32 pix = 4 * ElemBytes(kind);
                            // The distance between lines in bytes. The picture gets fieldOffset
                            // rounded up to whole lines on top of its 32: with 8-bit pixels and no
                            // extra bytes S is 64, so an offset of 96 adds two lines.
                            const u32 S = 16 * pix + rowBytesExtra;
                            // 32 frame lines, or two stored fields of 16 lines, fieldOffset apart.
                            Picture pic(kind, 16, 32 + (fieldOffset + S - 1) / S, S);
                            // Levels are 10 to 25 for the first field, 50 to 65 for the second and
                            // 10 to 41 for a frame, so within one picture no two lines share a
                            // level.
                            auto stamp = [&](int field, int line) { return 10 + (field == 1 ? 40 : 0) + line; };
                            // The second field starts 16 lines and fieldOffset bytes after the
                            // first, so a nonzero offset need not be a multiple of the line
                            // distance.
                            auto lineStart = [&](int field, int line) {
                                if (field < 0) return std::size_t(line) * S;
                                return std::size_t(field) * (16 * S + fieldOffset) + std::size_t(line) * S;
                            };
                            for (int field = -1; field < 2; ++field) {
                                // Order 1 stamps the picture as one frame, the other orders as two
                                // fields; stamping both ways would overwrite the same bytes.
                                if ((field < 0) != (c.order == 1)) continue;
                                for (int line = 0; line < (field < 0 ? 32 : 16); ++line)
                                    for (u32 x = 0; x < 16; ++x) {
                                        // 16-bit elements carry the level in the high byte, and
                                        // both twins give such a grey back unchanged: for 10, SSE2
                                        // turns 2560 into 2560 again and scalar computes (2560 +
                                        // 128) >> 8 = 10.
                                        const u32 v = stamp(field, line) * (kind == Kind::U8 ? 1 : 256);
                                        u8* p = pic.Data() + lineStart(field, line) + x * pix;
                                        // The fourth element is stamped too, which makes the pixel
                                        // grey for either component order.
                                        for (u32 e = 0; e < 4; ++e) pic.SetElem(p, e, v);
                                    }
                            }
                            FormatterInfo_t info = EngineInfo(16, 32);
                            info.mcuLayout = 3;
                            info.fieldOrder = order;
                            info.singleField = c.single;
                            // Packed lines are passed as rowBytes 0, and the same rows are
                            // expected, so the formatter has to arrive at the line distance from
                            // the width.
                            info.rowBytes = rowBytesExtra != 0 ? S : 0;
                            info.fieldOffset = fieldOffset;
                            info.lumaMin = 0;
                            info.lumaMax = 255;
                            auto f = Make(kind, twin, info);
                            DCTInputCall_t call = EngineCall();
                            call.noLevelShift = 1;
                            const Result res = Format(*f, pic.Data(), 1, call, 512);
                            ASSERT_EQ(res.code, 0);
                            // The first sample of each row is enough because a line has one level.
                            // Rows 0 to 7 are in the first block and rows 8 to 15 in the block at
                            // 128: row 10 starts at 144.
                            for (int i = 0; i < 16; ++i)
                                EXPECT_EQ(res.samples[(i < 8 ? 0 : 128) + 8 * (i % 8)], stamp(c.field[i], c.line[i]))
                                    << What(kind, twin) << " order " << order << " single " << c.single << " row " << i
                                    << " rowBytes " << info.rowBytes << " fieldOffset " << fieldOffset;
                        }
}

// Entry checks in order; refusals write nothing, also at mcuCount 0, and
// depend only on the parameters: both twins refuse the unknown field orders.
TEST(RgbInputFormatter, RefusalsWriteNothing) {
    for (Kind kind : kKinds)
        for (Twin twin : kTwins) {
            const std::string what = What(kind, twin);
            Picture pic(kind, 16, 16);
            // New leaves the object unprepared, unlike Make, so these checks see the constructor's
            // defaults and the not-ready refusal.
            auto fresh = New(kind, twin);
            EXPECT_EQ(fresh->ready, 0u);
            EXPECT_EQ(fresh->singleField, 1u);
            EXPECT_EQ(fresh->planarSampleCode, 2u);
            Result r = Format(*fresh, pic.Data(), 1, EngineCall(), 256);
            EXPECT_EQ(r.code, -1) << what;
            EXPECT_TRUE(AllUnwritten(r.samples));
            // The answer stays -1 with a null source, so readiness is tested before the pointers.
            EXPECT_EQ(Format(*fresh, nullptr, 1, EngineCall(), 256).code, -1) << what;
            EXPECT_EQ(fresh->componentsPerPixel, 0);

            auto f = Make(kind, twin, EngineInfo(16, 16));
            DCTInputCall_t call = EngineCall();
            EXPECT_EQ(f->FormatBlocks(pic.Data(), nullptr, 0, 1, &call), -2) << what;
            // The field is changed after preparation, and the calls below respond to it, so it is
            // read on each call.
            f->fieldOrder = 16;
            // The field order is wrong here as well; the result -2 rather than -3 shows that the
            // null source is noticed first.
            EXPECT_EQ(Format(*f, nullptr, 1, call, 256).code, -2) << what;
            // The value 3 combines the accepted orders 1 and 2 and is refused too, so orders are
            // matched as whole values and not by their bits.
            for (u32 order : {0u, 16u, 32u, 512u, 1024u, 3u})
                for (u32 count : {0u, 1u, 3u}) {
                    f->fieldOrder = order;
                    f->chromaSubSampling = 16;  // the field order is checked first
                    // With blank fill requested and padRows set, a refusal that came only after
                    // the blank rows had been filled would leave 127s or similar in the buffer.
                    call.blankFill = 1;
                    f->padRows = 4;
                    r = Format(*f, pic.Data(), count, call, 768);
                    EXPECT_EQ(r.code, -3) << what << " order " << order;
                    EXPECT_TRUE(AllUnwritten(r.samples)) << what << " order " << order;
                    EXPECT_TRUE(r.guardsIntact);
                }
            // A valid order lets the call get as far as the sampling code, whose refusal is the
            // positive value 3.
            f->fieldOrder = 1;
            for (u32 code : {0u, 2u, 4u, 16u, 256u})
                for (u32 count : {0u, 1u, 2u}) {
                    f->chromaSubSampling = code;
                    r = Format(*f, pic.Data(), count, call, 768);
                    EXPECT_EQ(r.code, 3) << what << " code " << code;
                    EXPECT_TRUE(AllUnwritten(r.samples)) << what << " code " << code;
                }
            f->chromaSubSampling = 1;
            // With valid parameters a count of zero succeeds and writes nothing, although blank
            // fill and padRows 4 are still in force.
            r = Format(*f, pic.Data(), 0, call, 512);
            EXPECT_EQ(r.code, 0);
            EXPECT_TRUE(AllUnwritten(r.samples));
            // A null call record is read as an all-zero one.
            f->padRows = 0;
            // This call goes straight to FormatBlocks because Format always passes the address of
            // a record.
            Guarded<i16> buf(256, kUnwritten);
            EXPECT_EQ(f->FormatBlocks(pic.Data(), buf.data(), 0, 1, nullptr), 0);
            EXPECT_TRUE(buf.GuardsIntact());
        }
}

// padRows 10, engine layout: each MCU holds 6 converted lines and two rows
// of 127 in every block; the picture has only its 6 lines.
TEST(RgbInputFormatter, BlankFillOfPartialMcus) {
    for (Kind kind : kKinds)
        for (Twin twin : kTwins) {
            FormatterInfo_t info = EngineInfo(32, 6);
            info.padRows = 10;
            auto f = Make(kind, twin, info);
            Picture pic(kind, 32, 6);
            // The greys convert to about level 100, or -28 shifted (98 and -30 for 2.14), well
            // away from the blank value 127, so converted and blank rows cannot be confused.
            const u32 grey = kind == Kind::U8 ? 100 : (kind == Kind::F214 ? 6144 : 25600);
            pic.Fill(grey, grey, grey);
            DCTInputCall_t call = EngineCall();
            call.blankFill = 1;
            const Result r = Format(*f, pic.Data(), 2, call, 512);
            ASSERT_EQ(r.code, 0);
            EXPECT_TRUE(r.guardsIntact);
            for (int m = 0; m < 2; ++m)
                for (int blk = 0; blk < 4; ++blk)
                    for (int row = 0; row < 8; ++row)
                        for (int c = 0; c < 8; ++c) {
                            // Four blocks of 64 samples make an MCU, so m steps by 256.
                            const i16 s = r.samples[256 * m + 64 * blk + 8 * row + c];
                            if (row >= 6) ASSERT_EQ(s, 127) << What(kind, twin);
                            else ASSERT_EQ(s, blk < 2 ? r.samples[0] : 0) << What(kind, twin);
                        }
            // Were the converted luma also 127, the row checks above could not tell a blank row
            // from a converted one.
            EXPECT_NE(r.samples[0], 127);
        }
}

// Every class, sampling code, layout, padRows and MCU count: nothing outside
// the call's MCUs is written (the buffer is exactly their size), nothing
// outside the picture is read (it ends at its allocation's end, and has only
// the lines that exist), with blank fill every sample is written, and MCU m
// of a call equals a call for that MCU alone, and (layout 3, whose blocks
// lie apart) a blank-filled MCU holds the whole MCU row's samples where
// they come from lines in the picture and the blank value elsewhere. The
// SSE2 classes also read from unaligned whole-component offsets.
TEST(RgbInputFormatter, KernelSweepStaysInsideItsBuffers) {
    Random rnd(1903);
    for (Kind kind : kKinds)
        for (Twin twin : kTwins)
            for (u32 offset : std::vector<u32>(twin == Twin::Base ? std::vector<u32>{0} : (kind == Kind::U8 ? std::vector<u32>{0, 2, 3} : std::vector<u32>{0, 2})))
                for (u32 code : {1u, 8u, 32u})
                    for (u32 layout : {2u, 3u, 7u, 8u, 4u})
                        for (u32 stacked : {0u, 1u})
                            for (u16 pad = 0; pad <= 16; ++pad) {
                                // Unaligned sources are tried with padRows 1, 5, 9 and 13 only, to
                                // keep the number of combinations down; since those are odd, the
                                // chroma filter is on in each.
                                if (offset != 0 && pad % 4 != 1) continue;
                                // Stacked halves are varied only for code 32, the one code here
                                // for which the setting changes the width of an MCU.
                                if (stacked != 0 && code != 32) continue;
                                // Pixels one MCU covers across the picture. Code 32 spans 32 with
                                // its halves side by side, but 16 when the second half comes from
                                // the lines below.
                                const u32 advance = code == 32 && stacked == 0 ? 32 : 16;
                                // Samples in one MCU: four blocks for code 1 in layouts 2 and 8,
                                // eight for code 1 in the other layouts, and six for codes 8 and
                                // 32.
                                const std::size_t stride = code == 1 ? (layout == 2 || layout == 8 ? 256 : 512) : 384;
                                const u32 exist = 16 - pad;  // lines of the MCU row in the picture
                                const u32 lines = exist != 0 ? exist : 1;  // padRows 16: no line is read
                                const u32 width = 3 * advance;
                                // The whole MCU row, and the picture: the lines of it that exist.
                                Picture whole(kind, width, 16, 0, offset);
                                for (u32 y = 0; y < 16; ++y)
                                    for (u32 x = 0; x < width; ++x)
                                        whole.Set(x, y, rnd.Int(0, 65535), rnd.Int(0, 65535), rnd.Int(0, 65535));
                                Picture pic(kind, width, lines, 0, offset);
                                // Both pictures have the same width and offset, so the shorter one
                                // is a byte prefix of the whole one and its lines are identical.
                                std::memcpy(pic.bytes.data(), whole.bytes.data(), pic.bytes.size());
                                FormatterInfo_t info = EngineInfo(static_cast<u16>(width), static_cast<u16>(lines));
                                info.chromaSubSampling = code;
                                info.mcuLayout = layout;
                                info.padRows = pad;
                                // Tying the filter to the parity of padRows covers both settings
                                // without another loop.
                                info.chromaFilter = pad % 2;
                                auto f = Make(kind, twin, info);
                                DCTInputCall_t call;
                                // Blank fill goes with a nonzero padRows; without it the formatter
                                // would read all 16 lines, which a shortened picture does not
                                // have.
                                call.blankFill = pad != 0 ? 1 : 0;
                                call.halvesStacked = stacked;
                                const std::string what = What(kind, twin) + " code " + std::to_string(code) +
                                                         " layout " + std::to_string(layout) + " pad " +
                                                         std::to_string(pad) + " stacked " + std::to_string(stacked);
                                // Keeps each MCU's result from a call of its own; the longer calls
                                // below are compared with these.
                                std::vector<Result> single;
                                for (u32 m = 0; m < 3; ++m) {
                                    // Byte offset of MCU m: advance pixels of four elements each.
                                    const std::size_t at = std::size_t(m) * advance * 4 * ElemBytes(kind);
                                    single.push_back(Format(*f, pic.Data() + at, 1, call, stride));
                                    ASSERT_EQ(single.back().code, 0) << what;
                                    ASSERT_TRUE(single.back().guardsIntact) << what;
                                    if (call.blankFill == 0 || layout != 3) continue;
                                    // Same formatter and same padRows with blank fill off, reading
                                    // the whole picture; BlankFilled then turns that full MCU into
                                    // the expected partly blank one.
                                    DCTInputCall_t full = call;
                                    full.blankFill = 0;
                                    const Result w = Format(*f, whole.Data() + at, 1, full, stride);
                                    ASSERT_EQ(single.back().samples,
                                              blanktest::BlankFilled(w.samples, code, stacked != 0, pad, twin == Twin::Opt,
                                                                     twin == Twin::Opt && kind == Kind::T10))
                                        << what << " mcu " << m;
                                }
                                for (u32 count = 0; count <= 3; ++count) {
                                    // A count of zero still gets a buffer of one MCU, so there is
                                    // something in which a stray write would show.
                                    const Result r = Format(*f, pic.Data(), count, call, stride * (count ? count : 1));
                                    ASSERT_EQ(r.code, 0) << what;
                                    ASSERT_TRUE(r.guardsIntact) << what << " count " << count;
                                    if (count == 0) {
                                        ASSERT_TRUE(AllUnwritten(r.samples)) << what;
                                    }
                                    for (u32 m = 0; m < count; ++m) {
                                        // This can hold with the filter on as well, because the
                                        // first pixel of an MCU serves as its own left neighbour
                                        // and nothing is carried over from the MCU before.
                                        const std::vector<i16> part(r.samples.begin() + stride * m,
                                                                    r.samples.begin() + stride * (m + 1));
                                        ASSERT_EQ(part, single[m].samples) << what << " mcu " << m;
                                    }
                                    // Where blank fill is on, a sample left at the fill value
                                    // would be one that neither the conversion nor the filling
                                    // reached.
                                    if (call.blankFill != 0 && count != 0) {
                                        for (i16 s : r.samples) ASSERT_NE(s, kUnwritten) << what;
                                    }
                                }
                            }
}

// The scalar twins take depths below 8 as 8 and above 14 as 14; the SSE2
// twins take every depth but 10 as 8.
TEST(RgbInputFormatter, DepthsOutsideTheRangeTakeTheNearest) {
    Random rnd(1904);
    for (Kind kind : kKinds)
        for (Twin twin : kTwins) {
            Picture pic(kind, 16, 8);
            for (u32 y = 0; y < 8; ++y)
                for (u32 x = 0; x < 16; ++x) pic.Set(x, y, rnd.Int(0, 65535), rnd.Int(0, 65535), rnd.Int(0, 65535));
            // Converts the same random picture at the given depth and returns the samples, so two
            // depths agree only if everything derived from the depth agrees.
            auto run = [&](u8 depth) {
                FormatterInfo_t info = EngineInfo(16, 8);
                info.bitDepth = depth;
                info.lumaMin = info.chromaMin = 0;
                // 32767 lies above the 14-bit range, so the clip cannot hide a difference between
                // depths.
                info.lumaMax = info.chromaMax = 32767;
                info.chromaFilter = 1;
                auto f = Make(kind, twin, info);
                DCTInputCall_t call = EngineCall();
                call.blankFill = 1;
                // With padRows 3 the buffer also holds blank rows, which brings the blank value
                // for the depth into the comparison.
                f->padRows = 3;
                return Format(*f, pic.Data(), 1, call, 256).samples;
            };
            const bool opt = twin == Twin::Opt;
            for (u8 low : {0, 4, 7}) EXPECT_EQ(run(low), run(8)) << What(kind, twin) << " depth " << int(low);
            for (u8 high : {15, 16, 255}) EXPECT_EQ(run(high), run(opt ? 8 : 14)) << What(kind, twin) << " depth " << int(high);
            if (!opt) {
                // Checks that the depth matters at all for this picture; otherwise the equalities
                // above would prove nothing.
                EXPECT_NE(run(14), run(8));
            }
        }
}

// The scalar pair routines: both pixels' luma, the second pixel's chroma
// only when asked for, R, G and B at the positions given.
TEST(RgbInputFormatter, ScalarPixelPairs) {
    // Entries 1, 2 and 3 give the positions of R, G and B within a pixel, so {3, 2, 1, 0} finds
    // blue at element 0 and red at element 2.
    const i8 argb[4] = {0, 1, 2, 3}, bgra[4] = {3, 2, 1, 0};
    for (u8 both : {0, 1})
        for (int order = 0; order < 2; ++order) {
            const i8* idx = order == 0 ? argb : bgra;
            // Blue then red, at the positions of idx.
            u8 p8[8] = {};
            u16 p16[8] = {}, p214[8] = {};
            p8[idx[3]] = 255;
            p8[4 + idx[1]] = 255;
            p16[idx[3]] = 65535;
            p16[4 + idx[1]] = 65535;
            p214[idx[3]] = 16384;
            p214[4 + idx[1]] = 16384;
            // The 7s mark chroma that was not written: the second entry must keep its 7 when only
            // the first pixel's chroma is asked for.
            u16 y[2], cb[2] = {7, 7}, cr[2] = {7, 7};
            CBaseDCTInputFormatter_RGB_UCHAR::ConvertPixelPair(p8, idx, y, cb, cr, 1, 8, both);
            // Pure blue gives (1868 x 255 + 8192) >> 14 = 29. Its Cb of 258 is above 255, so the
            // pair routine returns values before any clip to the limits.
            EXPECT_EQ(y[0], 29);
            EXPECT_EQ(cb[0], 258);
            EXPECT_EQ(cr[0], 107);
            EXPECT_EQ(y[1], 76);
            EXPECT_EQ(cb[1], both ? 84 : 7);
            EXPECT_EQ(cr[1], both ? 258 : 7);
            cb[1] = cr[1] = 7;
            CBaseDCTInputFormatter_RGB_SHORT::ConvertPixelPair(p16, idx, y, cb, cr, 1, 8, both);
            // Red is then (4899 x 256 + 8192) >> 14 = 77, one more than the 76 the 8-bit routine
            // gives for 255.
            EXPECT_EQ(y[1], 77);  // 65535 reduces to 256
            EXPECT_EQ(cb[1], both ? 84 : 7);
            cb[1] = cr[1] = 7;
            CBaseDCTInputFormatter_RGB_USHORT_2_14::ConvertPixelPair(p214, idx, y, cb, cr, 1, 8, both);
            // In 2.14 the zero components are level 16 and blue is 235, so luma is (11485 x 16 +
            // 4899 x 16 - 1868 x 0 + 1868 x 235 + 8192 - 1868 x 16 + 1868 x 16 - 4899 x 16 + 3031
            // x 16) >> 14 = 41.
            EXPECT_EQ(y[0], 41);
            EXPECT_EQ(cb[0], 240);
            EXPECT_EQ(cr[0], 110);
            EXPECT_EQ(y[1], 81);
            EXPECT_EQ(cr[1], both ? 240 : 7);
        }
    // Chroma below zero is a word read back as a negative value.
    const i8 idx[4] = {0, 1, 2, 3};
    const u8 yellow[8] = {0, 255, 255, 0, 0, 255, 255, 0};
    u16 y[2], cb[2], cr[2];
    CBaseDCTInputFormatter_RGB_UCHAR::ConvertPixelPair(yellow, idx, y, cb, cr, 1, 8, 1);
    // Yellow has Cb = 128 - 130.4, which rounds to -2 and is held in the unsigned word as 65534.
    EXPECT_EQ(static_cast<i16>(cb[0]), -2);
}

// The chroma filter: [1 2 1] / 4 centred on the even pixels, the MCU's first
// pixel its own left neighbour; with sampling code 32 the SSE2 twin restarts
// at pixel 16, the scalar twin filters the 32 pixels as one run.
TEST(RgbInputFormatter, ChromaFilter) {
    // Blue rising along the line; scalar chroma at the depth, clipped.
    auto cbOf = [](u32 x) { return (8379 * (8 * x) - 2828 * 40 - 5551 * 40 + 128 * 16384 + 8192) >> 14; };
    for (u32 code : {1u, 32u})
        for (Twin twin : kTwins) {
            FormatterInfo_t info = EngineInfo(64, 8);
            info.chromaSubSampling = code;
            info.chromaFilter = 1;
            auto f = Make(Kind::U8, twin, info);
            Picture pic(Kind::U8, 64, 8);
            for (u32 y = 0; y < 8; ++y)
                for (u32 x = 0; x < 64; ++x) pic.Set(x, y, 40, 40, 8 * (x % 32));
            DCTInputCall_t call;  // halves side by side
            // Code 1 starts 64 bytes, or 16 pixels, into the line, so a real pixel lies to the
            // left of the first MCU. A filter that used it would give 173 instead of 174 for the
            // first scalar sample, before the level shift.
            const Result r = Format(*f, pic.Data() + (code == 1 ? 64 : 0), 2, call, 768);
            ASSERT_EQ(r.code, 0);
            // Distance in pixels between chroma samples: eight samples cover 16 pixels with code 1
            // and 32 with code 32.
            const u32 every = code == 1 ? 2 : 4;
            const int cbAt = code == 1 ? 128 : 64;  // the Cb block (code 32: one block before entry 4)
            for (u32 m = 0; m < 2; ++m)
                for (u32 k = 0; k < 8; ++k) {
                    const u32 first = code == 1 ? 16 + 16 * m : 32 * m;  // pixel of the MCU's start
                    const u32 c = every * k;
                    const bool restart = c == 0 || (twin == Twin::Opt && c == 16);
                    // At a restart the centre pixel stands in for its left neighbour, giving
                    // weights 3 and 1 on the pixel and its right neighbour.
                    const int left = static_cast<int>(cbOf((first + (restart ? c : c - 1)) % 32));
                    // Example for code 1, MCU 0, sample 1: pixels 17, 18 and 19 have Cb 177, 181
                    // and 185, so (177 + 362 + 185) / 4 = 181, and 53 after the shift.
                    const int expected = (left + 2 * static_cast<int>(cbOf((first + c) % 32)) +
                                          static_cast<int>(cbOf((first + c + 1) % 32))) / 4 - 128;
                    const std::size_t stride = code == 1 ? 256 : 384;
                    // The scalar twin filters whole levels as this reference does and must match
                    // exactly. The SSE2 twin filters at 16-bit scale and rounds to levels
                    // afterwards, so it may differ by one.
                    EXPECT_NEAR(r.samples[stride * m + cbAt + k], expected, twin == Twin::Opt ? 1 : 0)
                        << "code " << code << " mcu " << m << " sample " << k;
                }
        }
}

// Sampling code 8 takes Cr and Cb from alternate line pairs (the SSE2
// ten-in-sixteen class from even and odd lines); code 32 puts pixels 16 to
// 31 in the blocks at entries 2 and 3, or with stacked halves the lines 8
// below, whose chroma fills the right half of each chroma row. References:
// the same lines through sampling code 1.
TEST(RgbInputFormatter, SamplingCodesEightAndThirtyTwo) {
    for (Kind kind : {Kind::U8, Kind::T10})
        for (Twin twin : kTwins) {
            const u32 scale = kind == Kind::U8 ? 1 : 256;
            Picture pic(kind, 32, 24);
            // Red rises and blue falls with the line, green rises with the column, so a sample
            // from a wrong line or pixel would show. The largest value is 40 + 9 x 23 = 247,
            // within eight bits.
            for (u32 y = 0; y < 24; ++y)
                for (u32 x = 0; x < 32; ++x)
                    pic.Set(x, y, (40 + 9 * y) * scale, (10 + 3 * x) * scale, (240 - 9 * y) * scale);
            // Code 1, engine layout, from a pixel: Y0 0, Y1 64, Cb 128, Cr 192.
            auto code1 = [&](u32 x, u32 line) {
                auto f = Make(kind, twin, EngineInfo(32, 24));
                return Format(*f, pic.Pixel(x, line), 1, EngineCall(), 256).samples;
            };
            // Copies the eight samples of one block row starting at the given index.
            auto row = [](const std::vector<i16>& s, std::size_t at) {
                return std::vector<i16>(s.begin() + at, s.begin() + at + 8);
            };
            FormatterInfo_t info = EngineInfo(32, 24);
            info.mcuLayout = 3;  // Y 0, 64, 128, 192; Cr 256; Cb one block before 384: 320
            info.chromaSubSampling = 8;
            auto f = Make(kind, twin, info);
            const Result r8 = Format(*f, pic.Data(), 1, EngineCall(), 384);
            ASSERT_EQ(r8.code, 0);
            // Only the SSE2 ten-in-sixteen class takes single alternate lines instead of pairs.
            const bool alt = kind == Kind::T10 && twin == Twin::Opt;
            for (u32 j = 0; j < 8; ++j) {
                const u32 crLine = alt ? 2 * j : (j / 2) * 4 + j % 2, cbLine = alt ? 2 * j + 1 : crLine + 2;
                EXPECT_EQ(row(r8.samples, 256 + 8 * j), row(code1(0, crLine), 192)) << What(kind, twin) << " Cr row " << j;
                EXPECT_EQ(row(r8.samples, 320 + 8 * j), row(code1(0, cbLine), 128)) << What(kind, twin) << " Cb row " << j;
                EXPECT_EQ(row(r8.samples, 128 + 8 * j), row(code1(0, 8 + j), 0)) << What(kind, twin) << " lower luma " << j;
            }
            info.chromaSubSampling = 32;
            for (u32 stacked : {0u, 1u}) {
                f = Make(kind, twin, info);
                DCTInputCall_t call;
                call.halvesStacked = stacked;
                const Result r = Format(*f, pic.Data(), 1, call, 384);
                ASSERT_EQ(r.code, 0);
                for (u32 i = 0; i < 8; ++i) {
                    const std::vector<i16> left = code1(0, i);
                    // The second half comes from eight lines further down when stacked, otherwise
                    // from pixel 16 of the same line.
                    const std::vector<i16> right = stacked ? code1(0, i + 8) : code1(16, i);
                    const std::string what = What(kind, twin) + " stacked " + std::to_string(stacked) + " row " + std::to_string(i);
                    EXPECT_EQ(row(r.samples, 8 * i), row(left, 0)) << what;
                    EXPECT_EQ(row(r.samples, 128 + 8 * i), row(right, 0)) << what;
                    EXPECT_EQ(row(r.samples, 192 + 8 * i), row(right, 64)) << what;
                    for (u32 c = 0; c < 8; ++c) {
                        // Sample c is pixel 4c of the 32: pixel 2k of code 1's left or right run.
                        const std::vector<i16>& from = c < 4 ? left : right;
                        // Sample 5 is pixel 20, which is pixel 4 of the right run and therefore
                        // code 1's chroma sample 2 = 2 x (5 % 4).
                        const u32 k = 2 * (c % 4);
                        EXPECT_EQ(r.samples[320 + 8 * i + c], from[128 + k]) << what << " Cb " << c;
                        EXPECT_EQ(r.samples[256 + 8 * i + c], from[192 + k]) << what << " Cr " << c;
                    }
                }
            }
        }
}

namespace {

// Rounds towards minus infinity for positive b, as an arithmetic right shift does, where C++
// division rounds towards zero: FloorDiv(-5, 4) is -2, not -1.
i32 FloorDiv(i64 a, i64 b) { return static_cast<i32>(a >= 0 ? a / b : -((-a + b - 1) / b)); }

// One pixel as the Part's formulas give it: SSE2 twins the 16-bit-scale w
// values (chroma offset 32768), scalar twins the values at depth d.
void ReferencePixel(Kind kind, Twin twin, const u32 raw[3], int d, bool use601, i32 out[3]) {
    // Rows are Y, Cb and Cr, columns R, G and B, at scale 16384. The luma row sums to 16384 and
    // each chroma row to 0, so a grey keeps its level and has neutral chroma.
    static const i32 w601[3][3] = {{4899, 9617, 1868}, {-2828, -5551, 8379}, {8379, -7016, -1363}};
    static const i32 w709[3][3] = {{3483, 11718, 1183}, {-1920, -6459, 8379}, {8379, -7611, -768}};
    const i32(&w)[3][3] = use601 ? w601 : w709;
    i64 x[3];
    for (int c = 0; c < 3; ++c) {
        const u32 v = raw[c];
        // Maps 2.14 to 16 + 219 v at 256 steps a level. 262176 is 16 x 256 x 64 plus 32 for
        // rounding: 16384 gives 60160, which is 235 x 256. The result is used only for the 2.14
        // kind.
        i64 studio = FloorDiv(219 * i64(static_cast<i16>(v)) + 262176, 64);
        studio = std::min<i64>(std::max<i64>(studio, 0), 65535);
        if (twin == Twin::Opt) {
            switch (kind) {
            case Kind::U8: x[c] = i64(v) * 256; break;
            // Subtracting the high byte turns a repeated byte c x 257 into c x 256, and the rest
            // rounds to a multiple of 64: 65535 becomes 65280, which is 255 x 256.
            case Kind::S16: x[c] = ((i64(v) - (v >> 8) + 32) / 64) * 64; break;
            case Kind::F214: x[c] = studio; break;
            default: x[c] = v; break;
            }
        } else {
            // Half a step of the reduction to d bits: 128 at depth 8, 32 at depth 10. Since the
            // sum is not limited, 65535 reduces to 256 at depth 8.
            const i64 r = (i64(1) << (15 - d)) & 0xFF;
            switch (kind) {
            case Kind::U8: x[c] = i64(v) << (d - 8); break;
            case Kind::F214: x[c] = (studio + r) >> (16 - d); break;
            default: x[c] = (i64(v) + r) >> (16 - d); break;
            }
        }
    }
    for (int row = 0; row < 3; ++row) {
        const i64 sum = w[row][0] * x[0] + w[row][1] * x[1] + w[row][2] * x[2];
        // The SSE2 values stay at 16-bit scale here; reduction to the depth and clipping come
        // later in the test, because the chroma filter runs before them.
        if (twin == Twin::Opt) out[row] = FloorDiv(sum + 8192, 16384) + (row != 0 ? 32768 : 0);
        else out[row] = FloorDiv(sum + (row != 0 ? (i64(16384) << (d - 1)) : 0) + 8192, 16384);
    }
}

}  // namespace

// Both twins of every pixel type against the Part's formulas on random
// pixels: depths, matrices, limits, level shift and chroma filter.
TEST(RgbInputFormatter, TwinsFollowTheirFormulasExactly) {
    Random rnd(1905);
    for (Kind kind : kKinds)
        for (Twin twin : kTwins)
            for (int round = 0; round < 24; ++round) {
                const bool opt = twin == Twin::Opt;
                const int depths[] = {8, 10, 9, 12, 14};
                // The SSE2 twins get only 8 and 10, since they take other depths as 8; the scalar
                // twins go through all five.
                const u8 depth = static_cast<u8>(depths[round % (opt ? 2 : 5)]);
                FormatterInfo_t info = EngineInfo(16, 8);
                info.bitDepth = depth;
                // The remainders by 3, 4, 5 and 7 let matrix, filter, component order and level
                // shift change independently of each other over the rounds.
                info.use601Matrix = static_cast<u32>(round % 3 != 0);
                info.chromaFilter = static_cast<u32>(round % 4 >= 2);
                info.componentOrder = round % 5 == 0 ? 4 : 8;
                info.lumaMin = static_cast<u16>(rnd.Int(0, 30));
                info.chromaMin = static_cast<u16>(rnd.Int(0, 30));
                info.lumaMax = static_cast<u16>(rnd.Int(200, 4000));
                info.chromaMax = static_cast<u16>(rnd.Int(200, 4000));
                auto f = Make(kind, twin, info);
                Picture pic(kind, 16, 8);
                std::vector<std::array<i32, 3>> ref(128);
                for (u32 i = 0; i < 128; ++i) {
                    u32 raw[3];
                    for (u32& v : raw) v = static_cast<u32>(rnd.Int(0, kind == Kind::U8 ? 255 : 65535));
                    pic.Set(i % 16, i / 16, raw[0], raw[1], raw[2], info.componentOrder);
                    i32 out[3];
                    ReferencePixel(kind, twin, raw, std::min(std::max<int>(depth, 8), 14), info.use601Matrix != 0, out);
                    ref[i] = {out[0], out[1], out[2]};
                }
                DCTInputCall_t call = EngineCall();
                call.noLevelShift = static_cast<u32>(round % 7 == 1);
                const bool shift = call.noLevelShift == 0 || kind == Kind::T10;
                // The shift is half the range: 512 at depth 10 and 128 otherwise for SSE2, and 1
                // << (depth - 1) for scalar, for example 2048 at depth 12.
                const i32 level = !shift ? 0 : (opt ? (depth == 10 ? 512 : 128) : 1 << (depth - 1));
                const bool ten = depth == 10;
                // Rounds from 16-bit scale to the depth and then saturates to a signed 16-bit
                // word.
                auto toDepth = [&](i32 w) {
                    const i32 v = ten ? FloorDiv(w + 32, 64) : FloorDiv(w + 128, 256);
                    return std::min(std::max(v, -32768), 32767);
                };
                // The lower limits drawn are at most 30 and the upper ones at least 200, so the
                // order of the two comparisons does not alter the result.
                auto clip = [&](i32 v, u16 lo, u16 hi) {
                    if (opt) return std::min(std::max(v, i32(lo)), i32(hi));  // limits below 32768
                    return v > hi ? i32(hi) : std::max(v, i32(lo));
                };
                const Result r = Format(*f, pic.Data(), 1, call, 256);
                ASSERT_EQ(r.code, 0);
                const std::string what = What(kind, twin) + " round " + std::to_string(round);
                for (u32 i = 0; i < 128; ++i) {
                    const u32 x = i % 16, y = i / 16;
                    const i32 yv = opt ? toDepth(ref[i][0]) : static_cast<i16>(ref[i][0]);
                    ASSERT_EQ(r.samples[64 * (x / 8) + 8 * y + x % 8], static_cast<i16>(clip(yv, info.lumaMin, info.lumaMax) - level)) << what << " pixel " << i;
                    if (x % 2 != 0) continue;
                    for (int k = 1; k < 3; ++k) {
                        // The chroma of pixel p before the clip (SSE2: w), and after it (scalar).
                        auto pre = [&](u32 p) { return opt ? ref[16 * y + p][k] : clip(static_cast<i16>(ref[16 * y + p][k]), info.chromaMin, info.chromaMax); };
                        i32 v = pre(x);
                        if (info.chromaFilter != 0) {
                            // x is even and at most 14, so x + 1 stays within the line; only pixel
                            // 0 lacks a left neighbour and uses itself.
                            const i32 sum = pre(x == 0 ? 0 : x - 1) + 2 * pre(x) + pre(x + 1);
                            // The scalar sum is built from values clipped to a limit of 0 or more,
                            // so plain division equals the floor; SSE2 filters before the clip and
                            // its sum can be negative.
                            v = opt ? FloorDiv(sum, 4) : sum / 4;
                        }
                        if (opt) v = clip(toDepth(v), info.chromaMin, info.chromaMax);
                        // k is 1 for Cb and 2 for Cr, which puts their blocks at 128 and 192.
                        ASSERT_EQ(r.samples[64 * (k + 1) + 8 * y + x / 2], static_cast<i16>(v - level)) << what << " pixel " << i << " chroma " << k;
                    }
                }
            }
}
