// RGB-coded MCUs into split-plane and V210 pictures, both twins of each;
// and the SSE2 split-plane row kernel against a scalar reference.
#include "transform/yuv10/yuv10_rgb_coded.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "transform/dct/dct_test_util.h"
#include "transform/transform_factory.h"
#include "transform/yuv10/yuv10_output_walk.h"
#include "transform/yuv10/yuv10_test_util.h"

namespace {

using dcttest::Guarded;
using dcttest::Random;
using yuv10test::EngineInfo;

// The byte output buffers are filled with before a call, so that a write in the wrong place shows
// up as a changed byte. Checks that a line was written also depend on it: they need content whose
// tested byte is not 0xEE.
constexpr u8 kUntouched = 0xEE;

// --- a reference written from the conversion's definition ---------------------

struct Rgb {
    int r, g, b;  // 8-bit levels
};

// The 768 samples of a 16 x 16 MCU of layout 7: R in blocks 0, 1 (upper
// left, right) and 6, 7 (lower), G in 2, 3 and 8, 9, B in 4, 5 and 10, 11.
template <class Pixel>
std::vector<u16> Mcu(Pixel pixel) {
    // Twelve blocks of 64 samples, each block stored row by row.
    std::vector<u16> s(768, 0);
    // Indexed by component, then by the left or right half of the MCU.
    const int upper[3][2] = {{0, 1}, {2, 3}, {4, 5}}, lower[3][2] = {{6, 7}, {8, 9}, {10, 11}};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const Rgb p = pixel(x, y);
            const int v[3] = {p.r, p.g, p.b};
            for (int c = 0; c < 3; ++c) {
                const int block = y < 8 ? upper[c][x / 8] : lower[c][x / 8];
                // The sample is the level times 64, so 255 becomes 16320. Green at x = 10, y = 9
                // goes to block 9, row 1, column 2: index 64 * 9 + 8 + 2 = 586.
                s[64 * block + 8 * (y % 8) + x % 8] = u16(v[c] * 64);
            }
        }
    return s;
}
// Returns `count` MCUs of 768 samples one after another. When `pixels` is given it also receives
// the 256 colours of each MCU, row by row, from which the tests compute what they expect.
std::vector<u16> RandomMcus(Random& rnd, u32 count, std::vector<std::vector<Rgb>>* pixels = nullptr) {
    std::vector<u16> all;
    for (u32 m = 0; m < count; ++m) {
        std::vector<Rgb> px(256);
        // A braced list is evaluated from left to right, so r, g and b draw from the generator in
        // a fixed order and a seed gives the same picture everywhere.
        for (Rgb& p : px) p = {rnd.Int(0, 255), rnd.Int(0, 255), rnd.Int(0, 255)};
        const std::vector<u16> s = Mcu([&](int x, int y) { return px[16 * y + x]; });
        all.insert(all.end(), s.begin(), s.end());
        if (pixels) pixels->push_back(px);
    }
    return all;
}

// 16-bit video Y, Cb, Cr of one pixel.
struct Video {
    // The scale is 256 times the 8-bit level, with chroma centred on 32768; `>> 6` gives the
    // ten-bit code.
    int y, cb, cr;
};
// Weights have 14 fraction bits. Each luma row sums to 16384 and each chroma row to 0, so a grey
// keeps its level as luma and gets chroma of exactly 32768.
Video ToVideo(Rgb p, bool rec601) {
    static const int k601[3][3] = {{4899, 9617, 1868}, {-2828, -5551, 8379}, {8379, -7016, -1363}};
    static const int k709[3][3] = {{3483, 11718, 1183}, {-1920, -6459, 8379}, {8379, -7611, -768}};
    const int(&w)[3][3] = rec601 ? k601 : k709;
    const int c[3] = {p.r * 256, p.g * 256, p.b * 256};
    int v[3];
    for (int i = 0; i < 3; ++i) {
        // Adding 8192 rounds to nearest before the shift. The largest luma sum, 16384 * 65280,
        // still fits in an int.
        v[i] = (w[i][0] * c[0] + w[i][1] * c[1] + w[i][2] * c[2] + 8192) >> 14;
        // Only chroma can leave the 16-bit range: full blue gives 33385 + 32768 = 66153. Luma is
        // at most 65280 and needs no limit.
        if (i > 0) v[i] = std::min(65535, std::max(0, v[i] + 32768));
    }
    return {v[0], v[1], v[2]};
}
// Pixel x of a row as video values: luma of x, chroma of its pair (mean or left).
Video PixelOf(const std::vector<Rgb>& row16, int x, bool rec601, bool mean) {
    // `x & ~1` and `x | 1` are the left and right pixel of the pair: for x = 5 they are 4 and 5.
    // Both pixels of a pair thus get the same chroma.
    const Video a = ToVideo(row16[x & ~1], rec601), b = ToVideo(row16[x | 1], rec601);
    const Video self = ToVideo(row16[x], rec601);
    // The mean is taken after conversion and limiting, and it rounds down. Averaging the RGB
    // values first could give a different last bit.
    if (mean) return {self.y, (a.cb + b.cb) >> 1, (a.cr + b.cr) >> 1};
    return {self.y, a.cb, a.cr};
}
// As ten-bit codes the limits are 4 and 1019. The tests pass `limit` as true for the SSE2 twins
// and false for the scalar ones.
int Limited(int v, bool limit) { return limit ? std::min(0xFEFF, std::max(0x0100, v)) : v; }

// --- the twins -------------------------------------------------------------------

FormatterInfo_t RgbInfo(u16 width, u16 lines) {
    // Starts from the shared engine settings and changes only the MCU layout; tests then alter
    // single fields before they make a formatter.
    FormatterInfo_t info = EngineInfo(width, lines);
    info.mcuLayout = 7;
    return info;
}

template <class T>
std::unique_ptr<CDCTOutputFormatter> Make(const FormatterInfo_t& info) {
    // The formatter comes back initialised and owned by the caller through the base class. A
    // failed Init is reported here, but the test goes on.
    auto f = std::make_unique<T>();
    EXPECT_EQ(f->Init(info), 0);
    return f;
}
using MakeFn = std::unique_ptr<CDCTOutputFormatter> (*)(const FormatterInfo_t&);
// `sse2` selects the expected values as well as naming the twin. The scalar twins average the
// chroma of a pair and do not limit; the SSE2 twins take the left pixel's chroma and limit the
// codes.
struct Twin {
    const char* name;
    MakeFn make;
    bool sse2;
};
// The scalar twin comes first in both tables, which the refusal test relies on when it takes entry
// 0.
const Twin kSplit[] = {{"split scalar", Make<CBaseDCTRGBOutputFormatter_YUV_10Bit_2_8>, false},
                       {"split sse2", Make<COptDCTRGBOutputFormatter_YUV_10Bit_2_8>, true}};
const Twin kV210[] = {{"v210 scalar", Make<CBaseDCTRGBOutputFormatter_YUV_V210>, false},
                      {"v210 sse2", Make<COptDCTRGBOutputFormatter_YUV_V210>, true}};

// A split-plane picture of `width` x `lines` with guards: 8-bit lines of
// 2 x width bytes, 2-bit lines of width / 2.
struct SplitPicture {
    // `width` must be even. A 48 x 16 picture has 1536 bytes in the high plane and 384 in the low
    // plane, with no gap between lines.
    SplitPicture(u32 width, u32 lines) : high(2 * width * lines, kUntouched), low(width / 2 * lines, kUntouched) {}
    // The record only points into this picture, so the picture must outlive its use. A scalar twin
    // moves these pointers on, so each test takes a fresh record.
    DCTOutputCall_t Call() {
        DCTOutputCall_t call;
        call.firstPlane = high.data();
        call.secondPlane = low.data();
        return call;
    }
    bool Intact() const { return high.GuardsIntact() && low.GuardsIntact(); }
    Guarded<u8> high, low;
};

// The split-plane bytes of pixel pair j of a line: 4 bytes Y0 Cb Y1 Cr and the 2-bit byte.
void ExpectSplitPair(const SplitPicture& pic, u32 width, u32 line, u32 j, const Video& p0, const Video& p1,
                     bool limit, const char* name) {
    // The chroma comes from `p0` alone; of `p1` only the luma is used.
    const int v[4] = {Limited(p0.y, limit), Limited(p0.cb, limit), Limited(p1.y, limit), Limited(p0.cr, limit)};
    const u8* high = pic.high.data() + 2 * width * line + 4 * j;
    u8 bits = 0;
    // Each value is split into its top eight bits and the two bits below them, and component i
    // puts those two into bits 2i and 2i + 1. The limit 0xFEFF gives the byte 0xFE and the bits 3,
    // together code 1019.
    for (int i = 0; i < 4; ++i) {
        // An ASSERT in a helper leaves only the helper; the calling test goes on with the next
        // pair.
        ASSERT_EQ(high[i], u8(v[i] >> 8)) << name << " line " << line << " pair " << j << " component " << i;
        bits = u8(bits | ((v[i] >> 6) & 3) << (2 * i));
    }
    ASSERT_EQ(pic.low.data()[width / 2 * line + j], bits) << name << " line " << line << " pair " << j;
}

}  // namespace

// Mid grey, white, Rec. 601 blue and yellow: the codes of each twin.
TEST(Yuv10RgbCodedOutput, WorkedColoursPerTwin) {
    struct Case {
        Rgb colour;
        u32 matrix601;
        u32 y[2], cb[2], cr[2];  // scalar, SSE2 codes
    } cases[] = {
        {{128, 128, 128}, 1, {512, 512}, {512, 512}, {512, 512}},
        {{128, 128, 128}, 0, {512, 512}, {512, 512}, {512, 512}},
        {{255, 255, 255}, 1, {1020, 1019}, {512, 512}, {512, 512}},
        {{0, 0, 255}, 1, {116, 116}, {1023, 1019}, {427, 427}},  // Cb 66153 limited to 65535
        {{255, 255, 0}, 1, {903, 903}, {0, 4}, {596, 596}},      // Cb -617 limited to 0
    };
    for (const Case& c : cases) {
        // One colour over the whole MCU makes the pair's mean equal to its left pixel, so the
        // twins can differ here only through the limits.
        const std::vector<u16> s = Mcu([&](int, int) { return c.colour; });
        for (const Twin& t : kSplit) {
            FormatterInfo_t info = RgbInfo(16, 16);
            info.use601Matrix = c.matrix601;
            auto f = t.make(info);
            SplitPicture pic(16, 16);
            DCTOutputCall_t call = pic.Call();
            std::vector<u16> in = s;
            ASSERT_EQ(f->FormatBlocks(in.data(), pic.high.data(), 0, 1, &call), 0) << t.name;
            // The formatter gets a writable pointer, so the copy is compared with the original
            // after the call.
            EXPECT_EQ(in, s) << "the samples are not changed";
            const u8* h = pic.high.data();
            const u32 l = pic.low[0];
            // The code is put together again from both planes: the byte gives bits 2 to 9, the low
            // plane bits 0 and 1. For white the scalar twin gives 65280 >> 6 = 1020, the SSE2 twin
            // 1019.
            EXPECT_EQ(u32(h[0]) << 2 | (l & 3), c.y[t.sse2]) << t.name;
            EXPECT_EQ(u32(h[1]) << 2 | (l >> 2 & 3), c.cb[t.sse2]) << t.name;
            // Cr is the fourth byte of the pair, so its low bits are the top two of the 2-bit
            // byte.
            EXPECT_EQ(u32(h[3]) << 2 | (l >> 6 & 3), c.cr[t.sse2]) << t.name;
            EXPECT_TRUE(pic.Intact());
        }
        for (const Twin& t : kV210) {
            FormatterInfo_t info = RgbInfo(48, 16);
            info.use601Matrix = c.matrix601;
            auto f = t.make(info);
            // 48 pixels are 96 samples in 32 words, so a line takes 128 bytes.
            Guarded<u8> pic(128 * 16, kUntouched);
            std::vector<u16> in = s;
            // The planes stay unset: the V210 twins write to the address passed as the second
            // argument.
            DCTOutputCall_t call;
            ASSERT_EQ(f->FormatBlocks(in.data(), pic.data(), 0, 1, &call), 0) << t.name;
            // The first and the last line come from different blocks of the MCU, the upper and the
            // lower ones.
            for (u32 line : {0u, 15u}) {
                EXPECT_EQ(yuv10test::LumaAt(pic.data() + 128 * line, 3), c.y[t.sse2]) << t.name;
                EXPECT_EQ(yuv10test::CbAt(pic.data() + 128 * line, 2), c.cb[t.sse2]) << t.name;
                EXPECT_EQ(yuv10test::CrAt(pic.data() + 128 * line, 14), c.cr[t.sse2]) << t.name;
            }
            EXPECT_TRUE(pic.GuardsIntact());
        }
    }
}

// Random MCUs against the reference: every pixel of the 16 lines, both
// matrices, both component orders, the pair chroma of each twin; the scalar
// twin moves the record's planes on, the SSE2 twin leaves them.
TEST(Yuv10RgbCodedOutput, SplitPlaneMatchesTheReference) {
    // A fixed seed makes a failure repeatable.
    Random rnd(41);
    for (const Twin& t : kSplit)
        for (u32 matrix : {1u, 0u})
            for (u32 order : {1u, 2u}) {
                const u32 width = 48, mcus = 3;
                FormatterInfo_t info = RgbInfo(u16(width), 16);
                info.use601Matrix = matrix;
                info.componentOrder = order;
                auto f = t.make(info);
                std::vector<std::vector<Rgb>> px;
                std::vector<u16> s = RandomMcus(rnd, mcus, &px);
                SplitPicture pic(width, 16);
                DCTOutputCall_t call = pic.Call();
                ASSERT_EQ(f->FormatBlocks(s.data(), pic.high.data(), 0, mcus, &call), 0) << t.name;
                // One MCU covers 16 pixels, which is 32 bytes of the high plane and 8 of the low
                // plane. Three MCUs therefore move the scalar twin's pointers by 96 and 24.
                EXPECT_EQ(call.firstPlane, pic.high.data() + (t.sse2 ? 0 : 32 * mcus)) << t.name;
                EXPECT_EQ(call.secondPlane, pic.low.data() + (t.sse2 ? 0 : 8 * mcus)) << t.name;
                EXPECT_TRUE(pic.Intact()) << t.name;
                for (u32 line = 0; line < 16; ++line)
                    for (u32 x = 0; x < width; x += 2) {
                        // Line `line` of the MCU that holds pixel x. Pairs never cross an MCU
                        // edge, because 16 is even, so one row is enough for both pixels.
                        const std::vector<Rgb> row(px[x / 16].begin() + 16 * line, px[x / 16].begin() + 16 * line + 16);
                        const Video p0 = PixelOf(row, int(x % 16), matrix != 0, !t.sse2);
                        const Video p1 = PixelOf(row, int(x % 16 + 1), matrix != 0, !t.sse2);
                        // The helper knows only the order with Y first, so the other order is
                        // compared here. Of the low bits it checks the first and the last
                        // position, Cb and Y1.
                        if (order == 2) {
                            // Cb Y0 Cr Y1: compare the swapped bytes.
                            const u8* h = pic.high.data() + 2 * width * line + 2 * x;
                            ASSERT_EQ(h[0], u8(Limited(p0.cb, t.sse2) >> 8)) << t.name;
                            ASSERT_EQ(h[1], u8(Limited(p0.y, t.sse2) >> 8)) << t.name;
                            ASSERT_EQ(h[2], u8(Limited(p0.cr, t.sse2) >> 8)) << t.name;
                            ASSERT_EQ(h[3], u8(Limited(p1.y, t.sse2) >> 8)) << t.name;
                            const u8 l = pic.low.data()[width / 2 * line + x / 2];
                            ASSERT_EQ(l & 3, (Limited(p0.cb, t.sse2) >> 6) & 3) << t.name;
                            ASSERT_EQ(l >> 6 & 3, (Limited(p1.y, t.sse2) >> 6) & 3) << t.name;
                        } else {
                            ExpectSplitPair(pic, width, line, x / 2, p0, p1, t.sse2, t.name);
                        }
                    }
            }
}

// Each MCU is packed at its own phase: three one-MCU calls at phases 0, 20,
// 10 (bytes 0, 40, 84) give the reference line of 48 pixels, as one call of
// three MCUs does; a lone MCU at phase 20 keeps the fields before its first
// Cb and writes nothing past its last pixel's word.
TEST(Yuv10RgbCodedOutput, V210PacksEachMcuAtItsPhase) {
    Random rnd(43);
    for (const Twin& t : kV210)
        for (u32 matrix : {1u, 0u}) {
            // The picture is 96 pixels wide but only 48 are written, so the second 128 bytes of
            // each 256-byte line must keep their fill.
            FormatterInfo_t info = RgbInfo(96, 16);
            info.use601Matrix = matrix;
            auto f = t.make(info);
            const u32 pitch = 256;
            std::vector<std::vector<Rgb>> px;
            const std::vector<u16> s = RandomMcus(rnd, 3, &px);
            Guarded<u8> pic(pitch * 16, kUntouched);
            for (u32 k = 0; k < 3; ++k) {
                std::vector<u16> one(s.begin() + 768 * k, s.begin() + 768 * (k + 1));
                DCTOutputCall_t call;
                // Gives 0, 20 and 10 for k = 0, 1 and 2: the bit in the first word at which the
                // MCU's first Cb goes.
                call.v210Phase = ((2 * k) % 3) * 10;
                f->SetLineStrides(pitch);
                // Neighbours share a word. Bytes 40 to 43 hold the last two samples of the first
                // MCU and the first Cb of the second, so each call has to keep the fields already
                // there.
                ASSERT_EQ(f->FormatBlocks(one.data(), pic.data() + (k == 0 ? 0 : (k == 1 ? 40 : 84)), 0, 1, &call), 0);
            }
            ASSERT_TRUE(pic.GuardsIntact());
            for (u32 line = 0; line < 16; ++line) {
                std::vector<u16> y(48), cb(24), cr(24);
                for (u32 x = 0; x < 48; ++x) {
                    const std::vector<Rgb> row(px[x / 16].begin() + 16 * line, px[x / 16].begin() + 16 * line + 16);
                    const Video p = PixelOf(row, int(x % 16), matrix != 0, !t.sse2);
                    y[x] = u16(Limited(p.y, t.sse2) >> 6);
                    // Each chroma entry is set twice, by both pixels of its pair, with the same
                    // value.
                    cb[x / 2] = u16(Limited(p.cb, t.sse2) >> 6);
                    cr[x / 2] = u16(Limited(p.cr, t.sse2) >> 6);
                }
                const std::vector<u8> want = yuv10test::PackLine(y, cb, cr, 48);
                ASSERT_EQ(std::memcmp(pic.data() + pitch * line, want.data(), 128), 0) << t.name << " line " << line;
                for (u32 i = 128; i < pitch; ++i) ASSERT_EQ(pic[pitch * line + i], kUntouched) << t.name;
            }
            // One call of three MCUs writes the same words.
            Guarded<u8> once(pitch * 16, kUntouched);
            std::vector<u16> copy = s;
            // The phase keeps its default, and the formatter has to step through the other two
            // phases itself.
            DCTOutputCall_t call;
            ASSERT_EQ(f->FormatBlocks(copy.data(), once.data(), 0, 3, &call), 0);
            // The comparison covers the full pitch, so it includes the untouched half of each
            // line.
            EXPECT_EQ(std::memcmp(once.data(), pic.data(), pitch * 16), 0) << t.name;
            // A lone MCU at phase 20: bits 0-19 of its start word and every
            // byte outside bytes 40 to 87 of each line (its pixels' 12
            // words) stay as they were.
            Guarded<u8> lone(pitch * 16, 0xFF);
            // The samples of the second MCU, the one that belongs at phase 20.
            std::vector<u16> second(s.begin() + 768, s.begin() + 1536);
            DCTOutputCall_t c20;
            c20.v210Phase = 20;
            ASSERT_EQ(f->FormatBlocks(second.data(), lone.data() + 40, 0, 1, &c20), 0);
            for (u32 line = 0; line < 16; ++line) {
                const u8* l = lone.data() + pitch * line;
                for (u32 i = 0; i < 40; ++i) ASSERT_EQ(l[i], 0xFF) << t.name;
                // Two kept fields and 32 samples make 34 fields, which need 12 words; 40 + 4 * 12
                // = 88 is the first byte past them.
                for (u32 i = 88; i < pitch; ++i) ASSERT_EQ(l[i], 0xFF) << t.name << " byte " << i;
                u32 start;
                std::memcpy(&start, l + 40, 4);
                // The two fields below the phase still hold the 0xFF fill, which is why this
                // picture does not start from 0xEE or zeros.
                EXPECT_EQ(start & 0xFFFFF, 0xFFFFFu);
                // The first MCU takes fields 0 to 31 of the line, so field 32 of the full picture
                // is this MCU's first Cb.
                EXPECT_EQ(start >> 20 & 0x3FF, yuv10test::Field(pic.data() + pitch * line, 32))
                    << t.name;
                // The word's two unused top bits are written as zero, although the fill had them
                // set.
                EXPECT_EQ(start >> 30, 0u);
            }
            EXPECT_TRUE(lone.GuardsIntact());
        }
}

// Two interleaved fields: row r of the 16 lands on line 2r.
TEST(Yuv10RgbCodedOutput, InterleavedFieldsTakeEveryOtherLine) {
    Random rnd(47);
    for (const Twin& t : kV210) {
        FormatterInfo_t info = RgbInfo(48, 32);
        // With `singleField` at 0 the 16 rows of one MCU spread over 32 lines, so the buffer has
        // twice the height of the MCU.
        info.singleField = 0;
        auto f = t.make(info);
        std::vector<std::vector<Rgb>> px;
        const std::vector<u16> s = RandomMcus(rnd, 1, &px);
        Guarded<u8> pic(128 * 32, kUntouched);
        std::vector<u16> in = s;
        DCTOutputCall_t call;
        ASSERT_EQ(f->FormatBlocks(in.data(), pic.data(), 0, 1, &call), 0);
        for (u32 line = 0; line < 32; ++line) {
            const u8* l = pic.data() + 128 * line;
            if (line % 2 == 1) {
                ASSERT_EQ(l[0], kUntouched) << t.name << " line " << line;
                continue;
            }
            // Row `line / 2` of the MCU starts at pixel 16 * (line / 2), which is 8 * `line`
            // because `line` is even here.
            const std::vector<Rgb> row(px[0].begin() + 8 * line, px[0].begin() + 8 * line + 16);
            const Video p = PixelOf(row, 5, true, !t.sse2);
            EXPECT_EQ(yuv10test::LumaAt(l, 5), u32(Limited(p.y, t.sse2) >> 6)) << t.name << " line " << line;
        }
        EXPECT_TRUE(pic.GuardsIntact());
    }
}

// Refusals, each before any byte of the picture changes: an MCU layout other
// than 7 (all four classes), a sampling code other than 1 (scalar twins;
// the SSE2 twins do not look at it), V210 at half size or with a short
// pitch, null buffers, record or planes, not ready.
TEST(Yuv10RgbCodedOutput, RefusalsWriteNothing) {
    const std::vector<u16> s = Mcu([](int x, int y) { return Rgb{x * 16, y * 16, 100}; });
    // Runs one call and returns its result with a flag that is true only if the guards and every
    // byte of both planes kept their fill. A case can then be compared as a single pair.
    auto split = [&](const Twin& t, const FormatterInfo_t& info, bool nullPlane = false) {
        auto f = t.make(info);
        SplitPicture pic(info.width, 16);
        DCTOutputCall_t call = pic.Call();
        if (nullPlane) call.secondPlane = nullptr;
        std::vector<u16> in = s;
        const LibraryResult_t r = f->FormatBlocks(in.data(), pic.high.data(), 0, 1, &call);
        bool untouched = pic.Intact();
        for (std::size_t i = 0; i < pic.high.size(); ++i) untouched = untouched && pic.high[i] == kUntouched;
        for (std::size_t i = 0; i < pic.low.size(); ++i) untouched = untouched && pic.low[i] == kUntouched;
        return std::make_pair(r, untouched);
    };
    // The same for V210, with the pitch set after Init and before the call.
    auto v210 = [&](const Twin& t, const FormatterInfo_t& info, u32 pitch = 0) {
        auto f = t.make(info);
        f->SetLineStrides(pitch);
        Guarded<u8> pic(4096 * 2, kUntouched);
        std::vector<u16> in = s;
        DCTOutputCall_t call;
        const LibraryResult_t r = f->FormatBlocks(in.data(), pic.data(), 0, 1, &call);
        bool untouched = pic.GuardsIntact();
        for (std::size_t i = 0; i < pic.size(); ++i) untouched = untouched && pic[i] == kUntouched;
        return std::make_pair(r, untouched);
    };
    for (u32 layout : {8u, 5u, 0u}) {
        FormatterInfo_t info = RgbInfo(48, 16);
        info.mcuLayout = layout;
        for (const Twin& t : kSplit) EXPECT_EQ(split(t, info), std::make_pair(3, true)) << t.name << " " << layout;
        for (const Twin& t : kV210) EXPECT_EQ(v210(t, info), std::make_pair(3, true)) << t.name << " " << layout;
    }
    // Only the result is compared for both twins, because the SSE2 twins accept these codes and
    // write. The untouched picture is checked for the scalar twins alone.
    for (u32 sampling : {8u, 32u}) {
        FormatterInfo_t info = RgbInfo(48, 16);
        info.chromaSubSampling = sampling;
        for (const Twin& t : kSplit) EXPECT_EQ(split(t, info).first, t.sse2 ? 0 : 3) << t.name;
        for (const Twin& t : kV210) EXPECT_EQ(v210(t, info).first, t.sse2 ? 0 : 3) << t.name;
        EXPECT_TRUE(split(kSplit[0], info).second);
        EXPECT_TRUE(v210(kV210[0], info).second);
    }
    FormatterInfo_t half = RgbInfo(48, 16);
    half.resolution = 2;
    for (const Twin& t : kV210) EXPECT_EQ(v210(t, half), std::make_pair(3, true)) << t.name;
    // 720 pixels need 15 groups of 128 bytes, 1920 a line, so a pitch of 1440 is too short and
    // gives -5.
    for (const Twin& t : kV210) EXPECT_EQ(v210(t, RgbInfo(720, 16), 1440), std::make_pair(-5, true)) << t.name;
    for (const Twin& t : kSplit) EXPECT_EQ(split(t, RgbInfo(16, 16), true), std::make_pair(-2, true)) << t.name;
    std::vector<u16> in = s;
    std::vector<u8> pic(4096, kUntouched);
    // The tables decay to pointers here and lose their length, hence the fixed count of two for
    // the inner loop.
    for (const Twin* set : {kSplit, kV210})
        for (int i = 0; i < 2; ++i) {
            auto f = set[i].make(RgbInfo(16, 16));
            DCTOutputCall_t call;
            // Both planes are valid, so the -2 below can come only from the null buffer argument.
            call.firstPlane = call.secondPlane = pic.data();
            EXPECT_EQ(f->FormatBlocks(nullptr, pic.data(), 0, 1, &call), -2) << set[i].name;
            EXPECT_EQ(f->FormatBlocks(in.data(), nullptr, 0, 1, &call), -2) << set[i].name;
        }
    // These two are made without Init, unlike those from `Make`, and so must answer -1.
    CBaseDCTRGBOutputFormatter_YUV_10Bit_2_8 a;
    COptDCTRGBOutputFormatter_YUV_V210 b;
    DCTOutputCall_t call;
    call.firstPlane = call.secondPlane = pic.data();
    EXPECT_EQ(a.FormatBlocks(in.data(), pic.data(), 0, 1, &call), -1);
    EXPECT_EQ(b.FormatBlocks(in.data(), pic.data(), 0, 1, &call), -1);
    // One check at the end covers the calls above that were given `pic`, as they share it.
    for (u8 v : pic) ASSERT_EQ(v, kUntouched);
}

// Half and quarter size: both split-plane twins write the reduced picture
// (8 x 8 or 4 x 4 pixels of a 16 x 16 MCU), nothing outside it.
TEST(Yuv10RgbCodedOutput, SplitPlaneReducedSizes) {
    for (u32 res : {2u, 4u})
        for (const Twin& t : kSplit) {
            FormatterInfo_t info = RgbInfo(16, 16);
            info.resolution = res;
            auto f = t.make(info);
            // Half size gives 8 x 8 pixels and quarter size 4 x 4. The picture is made exactly
            // that large, so a full-size write would hit the guards.
            const u32 w = 16 / res;
            SplitPicture pic(w, 16 / res);
            // In a flat grey any way of reducing the picture gives the same value, 32768, which is
            // the byte 0x80 with low bits 0.
            const std::vector<u16> s = Mcu([](int, int) { return Rgb{128, 128, 128}; });
            std::vector<u16> in = s;
            DCTOutputCall_t call = pic.Call();
            ASSERT_EQ(f->FormatBlocks(in.data(), pic.high.data(), 0, 1, &call), 0) << t.name;
            ASSERT_TRUE(pic.Intact()) << t.name << " " << res;
            // Every byte is compared, so one that was never written fails too, as it would still
            // be 0xEE.
            for (std::size_t i = 0; i < pic.high.size(); ++i) ASSERT_EQ(pic.high[i], 0x80) << t.name << " " << res;
            for (std::size_t i = 0; i < pic.low.size(); ++i) ASSERT_EQ(pic.low[i], 0) << t.name << " " << res;
        }
}

// The last MCU row of a picture: 16 - padRows lines written (the rows
// below the picture none), for the 16 x 16 MCU of either layout.
TEST(Yuv10RgbCodedOutput, LastMcuRowWritesOnlyThePicturesLines) {
    // A line counts as written when its tested byte is no longer 0xEE. Another gradient must
    // therefore not produce 0xEE at the tested places.
    const std::vector<u16> s = Mcu([](int x, int y) { return Rgb{x * 15, y * 15, 128}; });
    for (u32 pad : {0u, 4u, 10u, 16u, 40u}) {
        // The subtraction is unsigned: without the test a pad of 40 would wrap to a huge count.
        // From 16 on no line is written, and the call still returns 0.
        const u32 lines = pad >= 16 ? 0 : 16 - pad;
        for (const Twin& t : kV210) {
            FormatterInfo_t info = RgbInfo(48, 16);
            info.padRows = u16(pad);
            auto f = t.make(info);
            Guarded<u8> pic(128 * 16, kUntouched);
            std::vector<u16> in = s;
            DCTOutputCall_t call;
            // Marks the call as the last MCU row, where the pad rows set above take effect.
            call.lastMcuRow = 1;
            ASSERT_EQ(f->FormatBlocks(in.data(), pic.data(), 0, 1, &call), 0) << t.name;
            for (u32 line = 0; line < 16; ++line)
                EXPECT_EQ(pic[128 * line] != kUntouched, line < lines) << t.name << " pad " << pad << " line " << line;
            EXPECT_TRUE(pic.GuardsIntact());
        }
        for (const Twin& t : kSplit) {
            FormatterInfo_t info = RgbInfo(16, 16);
            info.padRows = u16(pad);
            auto f = t.make(info);
            SplitPicture pic(16, 16);
            std::vector<u16> in = s;
            DCTOutputCall_t call = pic.Call();
            call.lastMcuRow = 1;
            ASSERT_EQ(f->FormatBlocks(in.data(), pic.high.data(), 0, 1, &call), 0) << t.name;
            for (u32 line = 0; line < 16; ++line) {
                EXPECT_EQ(pic.high[32 * line] != kUntouched, line < lines) << t.name << " pad " << pad << " line " << line;
                // A low-plane line is 8 bytes for 16 pixels. Its last byte is looked at, so this
                // also shows that the line was written to its end.
                EXPECT_EQ(pic.low[8 * line + 7] != kUntouched, line < lines) << t.name << " pad " << pad;
            }
            EXPECT_TRUE(pic.Intact());
        }
    }
}

// Behaves like a realloc that is out of memory: it returns null and leaves the old block alone.
void* FailingRealloc(void*, std::size_t) { return nullptr; }

// Init is the base's: -4 and not ready when a line buffer cannot be had.
// Slots 3 to 5 are the base's: 0, nothing written.
TEST(Yuv10RgbCodedOutput, InitAndTheBaseSlots) {
    for (const Twin* set : {kSplit, kV210})
        for (int i = 0; i < 2; ++i) {
            // This first Init succeeds, so the failing one below has to take an existing ready
            // state back.
            auto f = set[i].make(RgbInfo(48, 16));
            std::vector<u8> line(96 * 4, kUntouched), plane(1024, kUntouched);
            EXPECT_EQ(f->ReservedOperation(), 0) << set[i].name;
            // These calls pass no call record and still return 0.
            EXPECT_EQ(f->ConvertFromPlanar(line.data(), line.data(), line.data(), plane.data(), 0, 1, nullptr), 0);
            EXPECT_EQ(f->ConvertFromPlanar420(line.data(), line.data(), plane.data(), 0, 2, nullptr), 0);
            for (u8 b : plane) ASSERT_EQ(b, kUntouched) << set[i].name;
            // The hook is static and affects every output formatter. It is therefore cleared
            // directly after Init, and the result is kept in `r` so that the checks run only once
            // the hook is gone.
            CDCTOutputFormatter::SetLineBufferReallocForTest(FailingRealloc);
            const LibraryResult_t r = f->Init(RgbInfo(48, 16));
            CDCTOutputFormatter::SetLineBufferReallocForTest(nullptr);
            EXPECT_EQ(r, -4) << set[i].name;
            EXPECT_EQ(f->ready, 0u) << set[i].name;
        }
}

// The factory must choose the scalar class when the base is forced and the SSE2 class otherwise,
// for type 64 (split-plane) and type 1024 (V210).
TEST(Yuv10RgbCodedOutput, TheFactoryCreatesThemInItsRgbCodedMode) {
    for (u32 useBase : {0u, 1u}) {
        CTransformFactory factory(1);
        factory.SetUseBase(useBase);
        for (u32 type : {64u, 1024u}) {
            std::unique_ptr<CDCTOutputFormatter> f(factory.CreateOutputFormatter(type, 1, 0, 4));
            ASSERT_NE(f, nullptr) << type;
            const bool split = type == 64;
            // The returned pointer has the base type, so a dynamic cast tells which class was
            // created; it gives null for an unrelated one.
            const bool right = useBase ? (split ? dynamic_cast<CBaseDCTRGBOutputFormatter_YUV_10Bit_2_8*>(f.get()) != nullptr
                                                : dynamic_cast<CBaseDCTRGBOutputFormatter_YUV_V210*>(f.get()) != nullptr)
                                       : (split ? dynamic_cast<COptDCTRGBOutputFormatter_YUV_10Bit_2_8*>(f.get()) != nullptr
                                                : dynamic_cast<COptDCTRGBOutputFormatter_YUV_V210*>(f.get()) != nullptr);
            EXPECT_TRUE(right) << type << " " << useBase;
        }
    }
}

// --- the SSE2 split-plane row kernel -----------------------------------------------

// Random rows, unaligned inputs and outputs, guards around both planes'
// rows; both orders, samples (<< 2 first) and video values.
TEST(Yuv10SplitRowKernel, EqualsTheScalarReference) {
    Random rnd(53);
    for (int trial = 0; trial < 400; ++trial) {
        // Together with the `trial % 8` test below, these give eight combinations of input kind,
        // component order and value range, each run 50 times.
        const bool samples = trial % 2 == 0, cbFirst = trial % 4 >= 2;
        // The input offset counts 16-bit values and the output offset bytes, so the rows start at
        // every position relative to a 16-byte boundary that their element size allows.
        const u32 inAt = u32(rnd.Int(0, 7)), outAt = u32(rnd.Int(0, 15));
        std::vector<u16> in(32 + 8);
        // Half of the trials use the full 16-bit range, the others stay at or below 255 * 64 + 63
        // = 16383, which times 4 is 65532 and still fits in 16 bits.
        for (u16& v : in) v = u16(trial % 8 < 4 ? rnd.Int(0, 65535) : rnd.Int(0, 255) * 64 + rnd.Int(0, 63));
        const u16* y0 = in.data() + inAt;
        // One row is 16 luma values in two halves, then eight Cb and eight Cr.
        const u16 *y1 = y0 + 8, *cb = y0 + 16, *cr = y0 + 24;
        // The slack of 16 bytes leaves room for the offset; the bytes of it on either side of the
        // row are checked as well as the guards.
        Guarded<u8> high(32 + 16, kUntouched), low(8 + 16, kUntouched);
        yuv10::SplitRowSse2(y0, y1, cb, cr, samples, cbFirst, high.data() + outAt, low.data() + outAt % 8);
        ASSERT_TRUE(high.GuardsIntact() && low.GuardsIntact()) << trial;
        for (u32 i = 0; i < outAt; ++i) ASSERT_EQ(high[i], kUntouched);
        for (u32 i = outAt + 32; i < high.size(); ++i) ASSERT_EQ(high[i], kUntouched);
        for (u32 j = 0; j < 8; ++j) {
            // Pairs 0 to 3 take their luma from the first half, 4 to 7 from the second: pair 5
            // starts at `y1 + 2`.
            const u16* luma = j < 4 ? y0 + 2 * j : y1 + 2 * (j - 4);
            const u16 raw[4] = {luma[0], cb[j], luma[1], cr[j]};
            u32 v[4];
            for (int i = 0; i < 4; ++i) {
                // Samples are multiplied by 4 and keep only 16 bits, so they wrap before the
                // limits apply: 20000 becomes 80000 - 65536 = 14464.
                u32 t = samples ? (4u * raw[i]) & 0xFFFF : raw[i];
                v[i] = t < 0x100 ? 0x100 : (t > 0xFEFF ? 0xFEFF : t);
            }
            // Memory order: Y0 Cb Y1 Cr, or Cb Y0 Cr Y1.
            const u32 m[4] = {cbFirst ? v[1] : v[0], cbFirst ? v[0] : v[1], cbFirst ? v[3] : v[2], cbFirst ? v[2] : v[3]};
            u32 bits = 0;
            for (int i = 0; i < 4; ++i) {
                ASSERT_EQ(high[outAt + 4 * j + i], u8(m[i] >> 8)) << trial << " pair " << j;
                bits |= ((m[i] >> 6) & 3) << (2 * i);
            }
            ASSERT_EQ(low[outAt % 8 + j], u8(bits)) << trial << " pair " << j;
        }
        for (u32 i = 0; i < outAt % 8; ++i) ASSERT_EQ(low[i], kUntouched);
        // The low row is 8 bytes at `outAt % 8`; a store of 16 bytes there would change the bytes
        // after it.
        for (u32 i = outAt % 8 + 8; i < low.size(); ++i) ASSERT_EQ(low[i], kUntouched);
    }
}
