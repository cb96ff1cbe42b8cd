// The block walks of both ten-bit input layouts at chroma codes 8 and 32
// and at depths outside 1..10, every twin against a reference written here
// from the walk's definition.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "transform/blank_fill_test_util.h"
#include "transform/dct/dct_test_util.h"
#include "transform/yuv10/yuv10_input_formatter.h"
#include "transform/yuv10/yuv10_test_util.h"
#include "transform/yuv8/yuv8_input_formatter.h"

namespace {

using dcttest::Guarded;
using dcttest::Random;
using yuv10test::EngineInfo;

constexpr i16 kUntouched = 0x5A5A;

struct Member {
    const char* name;
    bool split, sse2;
    std::unique_ptr<CDCTInputFormatter> Make(const FormatterInfo_t& info) const {
        std::unique_ptr<CDCTInputFormatter> f;
        if (split && sse2) f = std::make_unique<COptInputFormatter_YUV_10Bit_2_8>();
        else if (split) f = std::make_unique<CBaseInputFormatterYUV_10_2_8>();
        else if (sse2) f = std::make_unique<COptDCTInputFormatter_YUV_V210>();
        else f = std::make_unique<CBaseInputFormatterYUV_V210>();
        f->SetParameters(info);
        return f;
    }
};
const Member kMembers[] = {{"split scalar", true, false},
                           {"split sse2", true, true},
                           {"v210 scalar", false, false},
                           {"v210 sse2", false, true}};

// Lines of random codes in either layout, fields interleaved, order 1
// (Y0 Cb Y1 Cr) for the split-plane picture.
struct Lines {
    u32 width, lines, P, Q;
    bool split;
    std::vector<u16> y, cb, cr;
    std::vector<u8> high, low, v210;
    Lines(bool isSplit, u32 w, u32 l, Random& rnd)
        : width(w), lines(l), P(isSplit ? 2 * w : (w + 47) / 48 * 128), Q(P / 4), split(isSplit) {
        y.resize(std::size_t(w) * l);
        cb.resize(std::size_t(w) / 2 * l);
        cr.resize(cb.size());
        for (auto& v : y) v = u16(rnd.Int(0, 1023));
        for (auto& v : cb) v = u16(rnd.Int(0, 1023));
        for (auto& v : cr) v = u16(rnd.Int(0, 1023));
        high.assign(std::size_t(P) * l, 0);
        low.assign(std::size_t(Q) * l, 0);
        v210.assign(std::size_t(P) * l, 0);
        for (u32 line = 0; line < l; ++line) {
            if (split) {
                for (u32 g = 0; g < w / 2; ++g) {
                    const u16 c[4] = {Y(line, 2 * g), Cb(line, g), Y(line, 2 * g + 1), Cr(line, g)};
                    u8 b = 0;
                    for (int k = 0; k < 4; ++k) {
                        high[std::size_t(line) * P + 4 * g + k] = u8(c[k] >> 2);
                        b = u8(b | ((c[k] & 3) << (2 * k)));
                    }
                    low[std::size_t(line) * Q + g] = b;
                }
            } else {
                const std::vector<u16> ly(y.begin() + std::size_t(line) * w, y.begin() + std::size_t(line + 1) * w);
                const std::vector<u16> lb(cb.begin() + std::size_t(line) * w / 2, cb.begin() + std::size_t(line + 1) * w / 2);
                const std::vector<u16> lr(cr.begin() + std::size_t(line) * w / 2, cr.begin() + std::size_t(line + 1) * w / 2);
                const std::vector<u8> packed = yuv10test::PackLine(ly, lb, lr, w);
                std::memcpy(&v210[std::size_t(line) * P], packed.data(), packed.size());
            }
        }
    }
    u16 Y(u32 line, u32 x) const { return y[std::size_t(line) * width + x]; }
    u16 Cb(u32 line, u32 pair) const { return cb[std::size_t(line) * width / 2 + pair]; }
    u16 Cr(u32 line, u32 pair) const { return cr[std::size_t(line) * width / 2 + pair]; }
    // One call's source and record at the start of line 0.
    const void* Source(DCTInputCall_t& call) const {
        if (!split) return v210.data();
        call.firstPlane = high.data();
        call.secondPlane = low.data();
        return high.data();
    }
};

i16 Engine8(u32 c) {
    u32 v = (c + 2) >> 2;
    v = v > 254 ? 254 : (v < 1 ? 1 : v);
    return i16(i32(v) - 128);
}

// Layout 3 keeps the six blocks of codes 8 and 32 apart: Y0 0, Y1 64,
// lower Y0 128, lower Y1 192, Cr 256 (upper Cr entry) and Cb 320 (one
// block before the upper Cb entry).
constexpr int kY0 = 0, kY1 = 64, kLowerY0 = 128, kLowerY1 = 192, kCr = 256, kCb = 320;

// Code 8: sixteen consecutive lines (one field); luma as 4:2:2, chroma of
// alternate line pairs: pairs 0, 2, 4, 6 give Cr rows, 1, 3, 5, 7 Cb rows.
TEST(Yuv10InputSampling, AlternateLineChromaOfBothLayouts) {
    Random rnd(808);
    for (const Member& m : kMembers) {
        SCOPED_TRACE(m.name);
        FormatterInfo_t info = EngineInfo(48, 16);
        info.chromaSubSampling = 8;
        info.mcuLayout = 3;
        auto f = m.Make(info);
        const Lines pic(m.split, 48, 16, rnd);
        // MCU 1 of the strip, by itself as the engine calls (phase 20 at byte 40), and MCUs 0 to 2 in one call.
        for (u32 count : {1u, 3u}) {
            Guarded<i16> blocks(384 * 3, kUntouched);
            DCTInputCall_t call;
            const u8* src = static_cast<const u8*>(pic.Source(call));
            const u32 first = count == 1 ? 1 : 0;
            if (count == 1) {
                src += m.split ? 32 : 40;
                call.firstPlane += 32;
                call.secondPlane += 8;
                call.v210Phase = 20;
            }
            if (!m.split) call.firstPlane = call.secondPlane = nullptr;
            ASSERT_EQ(f->FormatBlocks(src, blocks.data(), 0, count, &call), 0);
            ASSERT_TRUE(blocks.GuardsIntact());
            for (u32 k = 0; k < count; ++k) {
                const i16* b = blocks.data() + 384 * k;
                const u32 x0 = 16 * (first + k);
                for (u32 r = 0; r < 16; ++r) {
                    const int y0 = r < 8 ? kY0 : kLowerY0, y1 = r < 8 ? kY1 : kLowerY1;
                    for (u32 x = 0; x < 8; ++x) {
                        ASSERT_EQ(b[y0 + 8 * (r % 8) + x], Engine8(pic.Y(r, x0 + x))) << "row " << r;
                        ASSERT_EQ(b[y1 + 8 * (r % 8) + x], Engine8(pic.Y(r, x0 + 8 + x))) << "row " << r;
                        const u32 chromaRow = (r / 4) * 2 + r % 2;
                        if ((r & 2) != 0)
                            ASSERT_EQ(b[kCb + 8 * chromaRow + x], Engine8(pic.Cb(r, x0 / 2 + x))) << "row " << r;
                        else
                            ASSERT_EQ(b[kCr + 8 * chromaRow + x], Engine8(pic.Cr(r, x0 / 2 + x))) << "row " << r;
                    }
                }
            }
            for (std::size_t i = 384 * count; i < blocks.size(); ++i) ASSERT_EQ(blocks[i], kUntouched);
        }
    }
}

// Code 32: eight lines of 32 pixels (halves side by side) or of 16 pixels
// with the second half eight lines below (halves stacked, one field of
// consecutive lines: four line steps of two lines); chroma of every other
// pair, no averaging.
TEST(Yuv10InputSampling, HalvedChromaOfBothLayouts) {
    Random rnd(3232);
    for (const Member& m : kMembers)
        for (u32 stacked : {0u, 1u}) {
            SCOPED_TRACE(std::string(m.name) + (stacked ? " stacked" : " side by side"));
            FormatterInfo_t info = EngineInfo(96, 16);
            info.chromaSubSampling = 32;
            info.mcuLayout = 3;
            auto f = m.Make(info);
            const Lines pic(m.split, 96, 16, rnd);
            Guarded<i16> blocks(384, kUntouched);
            DCTInputCall_t call;
            const void* src = pic.Source(call);
            if (!m.split) call.firstPlane = call.secondPlane = nullptr;
            call.halvesStacked = stacked;
            ASSERT_EQ(f->FormatBlocks(src, blocks.data(), 0, 1, &call), 0);
            ASSERT_TRUE(blocks.GuardsIntact());
            for (u32 r = 0; r < 8; ++r) {
                // The second half: pixels 16..31 of the row, or pixels 0..15 eight lines on.
                const u32 line2 = stacked ? r + 8 : r, x2 = stacked ? 0 : 16;
                for (u32 x = 0; x < 8; ++x) {
                    ASSERT_EQ(blocks[kY0 + 8 * r + x], Engine8(pic.Y(r, x))) << "row " << r;
                    ASSERT_EQ(blocks[kY1 + 8 * r + x], Engine8(pic.Y(r, 8 + x))) << "row " << r;
                    ASSERT_EQ(blocks[kLowerY0 + 8 * r + x], Engine8(pic.Y(line2, x2 + x))) << "row " << r;
                    ASSERT_EQ(blocks[kLowerY1 + 8 * r + x], Engine8(pic.Y(line2, x2 + 8 + x))) << "row " << r;
                    const u32 line = x < 4 ? r : line2, pair = x < 4 ? 2 * x : x2 / 2 + 2 * (x - 4);
                    ASSERT_EQ(blocks[kCb + 8 * r + x], Engine8(pic.Cb(line, pair))) << "row " << r << " x " << x;
                    ASSERT_EQ(blocks[kCr + 8 * r + x], Engine8(pic.Cr(line, pair))) << "row " << r << " x " << x;
                }
            }
        }
}

// Blank fill: for every padRows, sampling code and field arrangement the
// call reads the lines of the MCU row that lie in the picture and nothing
// past its last line (the picture's planes end right after that line), and
// its MCU holds the whole MCU row's samples there and 127 elsewhere. The
// scalar split-plane twin and both V210 twins read no lower rows of a
// one-field picture.
TEST(Yuv10InputSampling, BlankFillReadsOnlyTheLinesOfThePicture) {
    Random rnd(1616);
    for (const Member& m : kMembers)
        for (u32 single : {1u, 0u})
            for (u32 code : {1u, 8u, 32u})
                for (u32 stacked : {0u, 1u})
                    for (u32 pad = 1; pad <= 16; ++pad) {
                        if (stacked != 0 && code != 32) continue;
                        SCOPED_TRACE(std::string(m.name) + " single " + std::to_string(single) + " code " +
                                     std::to_string(code) + " stacked " + std::to_string(stacked) + " pad " +
                                     std::to_string(pad));
                        const u32 width = 96, step = single != 0 ? 1 : 2;  // lines per row
                        const Lines whole(m.split, width, 16 * step, rnd);
                        // The lines up to the last one the picture's rows use.
                        const u32 exist = 16 - pad, lines = exist != 0 ? step * (exist - 1) + 1 : 1;
                        const std::vector<u8> high(whole.high.begin(), whole.high.begin() + std::size_t(whole.P) * lines);
                        const std::vector<u8> low(whole.low.begin(), whole.low.begin() + std::size_t(whole.Q) * lines);
                        const std::vector<u8> v210(whole.v210.begin(), whole.v210.begin() + std::size_t(whole.P) * lines);
                        FormatterInfo_t info = EngineInfo(u16(width), u16(16 * step));
                        info.chromaSubSampling = code;
                        info.mcuLayout = 3;
                        info.singleField = single;
                        info.padRows = u16(pad);
                        auto f = m.Make(info);
                        DCTInputCall_t call;
                        call.halvesStacked = stacked;
                        Guarded<i16> all(512, kUntouched), blank(512, kUntouched);
                        const void* src = whole.Source(call);
                        ASSERT_EQ(f->FormatBlocks(src, all.data(), 0, 1, &call), 0);
                        call.blankFill = 1;
                        call.firstPlane = high.data();
                        call.secondPlane = low.data();
                        ASSERT_EQ(f->FormatBlocks(m.split ? high.data() : v210.data(), blank.data(), 0, 1, &call), 0);
                        ASSERT_TRUE(blank.GuardsIntact());
                        const std::size_t n = code == 1 ? 512 : 384;
                        const bool lowerRows = single == 0 || (m.split && m.sse2);
                        const std::vector<i16> expect = blanktest::BlankFilled(
                            std::vector<i16>(all.data(), all.data() + n), code, stacked != 0, pad, lowerRows, false);
                        ASSERT_EQ(std::vector<i16>(blank.data(), blank.data() + n), expect);
                    }
}

// A depth outside 1..10 codes as the nearest: 0 as 1 and 12 or 200 as 10
// (the SSE2 twins then keep the code and shift by 512).
TEST(Yuv10InputSampling, DepthOutsideOneToTenTakesTheNearest) {
    Random rnd(1210);
    for (const Member& m : kMembers)
        for (u32 depth : {0u, 1u, 12u, 200u}) {
            SCOPED_TRACE(std::string(m.name) + " depth " + std::to_string(depth));
            FormatterInfo_t info = EngineInfo(16, 8);
            info.bitDepth = u8(depth);
            info.lumaMin = info.chromaMin = 0;
            info.lumaMax = info.chromaMax = 1023;
            auto f = m.Make(info);
            const Lines pic(m.split, 16, 8, rnd);
            Guarded<i16> blocks(256, kUntouched);
            DCTInputCall_t call;
            const void* src = pic.Source(call);
            ASSERT_EQ(f->FormatBlocks(src, blocks.data(), 0, 1, &call), 0);
            ASSERT_TRUE(blocks.GuardsIntact());
            const u32 d = depth < 1 ? 1 : (depth > 10 ? 10 : depth);
            auto expect = [&](u32 c) {
                if (m.sse2 && m.split && d != 10) return i16(i32((c + 2) >> 2) - 128);
                const u32 v = d == 10 ? c : (c + (1u << (9 - d))) >> (10 - d);
                return i16(i32(v) - i32(1u << (d - 1)));
            };
            for (u32 r = 0; r < 8; ++r)
                for (u32 x = 0; x < 8; ++x) {
                    ASSERT_EQ(blocks[8 * r + x], expect(pic.Y(r, x)));
                    ASSERT_EQ(blocks[64 + 8 * r + x], expect(pic.Y(r, 8 + x)));
                    ASSERT_EQ(blocks[128 + 8 * r + x], expect(pic.Cb(r, x)));
                    ASSERT_EQ(blocks[192 + 8 * r + x], expect(pic.Cr(r, x)));
                }
        }
}

// An 8-bit picture as V210 (each level b as the code 4b) gives the 8-bit
// YCbCr formatter's blocks exactly, MCU by MCU at its phase, in both twins.
TEST(Yuv10InputSampling, EightBitPictureAsV210GivesTheEightBitBlocks) {
    Random rnd(601);
    const u32 width = 96, lines = 8, P = 256;
    std::vector<u8> eight(std::size_t(2) * width * lines);  // Cb Y0 Cr Y1
    for (u8& b : eight) b = u8(rnd.Int(0, 255));
    std::vector<u8> v210(std::size_t(P) * lines, 0);
    for (u32 line = 0; line < lines; ++line) {
        std::vector<u16> y(width), cb(width / 2), cr(width / 2);
        const u8* s = eight.data() + std::size_t(line) * 2 * width;
        for (u32 j = 0; j < width / 2; ++j) {
            cb[j] = u16(4 * s[4 * j]);
            y[2 * j] = u16(4 * s[4 * j + 1]);
            cr[j] = u16(4 * s[4 * j + 2]);
            y[2 * j + 1] = u16(4 * s[4 * j + 3]);
        }
        const std::vector<u8> packed = yuv10test::PackLine(y, cb, cr, width);
        std::copy(packed.begin(), packed.end(), v210.begin() + std::size_t(line) * P);
    }
    FormatterInfo_t info = EngineInfo(u16(width), u16(lines));
    info.componentOrder = 2;
    for (bool sse2 : {false, true}) {
        const Member& m = kMembers[sse2 ? 3 : 2];
        auto f = m.Make(info);
        f->SetLineStrides(P);
        std::unique_ptr<CDCTInputFormatter> e;
        if (sse2) e = std::make_unique<COptDCTInputFormatter_YUV_UCHAR>();
        else e = std::make_unique<CBaseDCTInputFormatter_YUV_UCHAR>();
        e->SetParameters(info);
        for (u32 k = 0; k < width / 16; ++k) {
            Guarded<i16> a(256, kUntouched), b(256, kUntouched);
            DCTInputCall_t call;
            call.v210Phase = (2 * k) % 3 * 10;
            const std::size_t at = 128 * (k / 3) + (k % 3 == 0 ? 0 : (k % 3 == 1 ? 40 : 84));
            ASSERT_EQ(f->FormatBlocks(v210.data() + at, a.data(), 0, 1, &call), 0);
            DCTInputCall_t call8;
            ASSERT_EQ(e->FormatBlocks(eight.data() + 32 * k, b.data(), 0, 1, &call8), 0);
            for (int i = 0; i < 256; ++i) ASSERT_EQ(a[i], b[i]) << m.name << " mcu " << k << " sample " << i;
            EXPECT_TRUE(a.GuardsIntact());
        }
    }
}

}  // namespace
