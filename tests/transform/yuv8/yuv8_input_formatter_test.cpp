// Packed 8-bit YCbCr pictures into MCU sample blocks: both twins.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "transform/dct/dct_test_util.h"
#include "transform/yuv8/yuv8_input_formatter.h"
#include "transform/yuv8/yuv8_test_util.h"

using dcttest::Guarded;
using dcttest::Random;

namespace {

using namespace yuv8_test;

// The parameters are set here, so a formatter from Make is ready to run. A failing SetParameters
// marks the test as failed but still returns the object, because EXPECT does not stop the test.
std::unique_ptr<CDCTInputFormatter> Make(Twin twin, const FormatterInfo_t& info) {
    std::unique_ptr<CDCTInputFormatter> f;
    if (twin == Twin::Base) f = std::make_unique<CBaseDCTInputFormatter_YUV_UCHAR>();
    else f = std::make_unique<COptDCTInputFormatter_YUV_UCHAR>();
    EXPECT_EQ(f->SetParameters(info), 0);
    return f;
}

// A picture of `lines` lines of `width` pixels (2 bytes each), stride S.
struct Picture {
    u32 width, lines, stride;
    // Has to stay declared after `stride`: members are initialised in declaration order, and the
    // size of `bytes` is computed from the finished `stride` member.
    std::vector<u8> bytes;
    // A stride of 0 selects tightly packed lines. The 64 zero bytes after the last line leave room
    // for sources that start a little late: 16 x 8 pixels give 8 * 32 + 64 = 320 bytes.
    Picture(u32 w, u32 l, u32 s = 0) : width(w), lines(l), stride(s ? s : 2 * w), bytes(stride * l + 64, 0) {}
    // The row is widened before the multiplication, so the offset is not computed in 32 bits.
    // Nothing checks y against `lines`.
    u8* Line(u32 y) { return bytes.data() + std::size_t(y) * stride; }
    // Pair k of line y in component order 1: Y0 Cb Y1 Cr.
    void SetPair(u32 y, u32 k, u8 y0, u8 cb, u8 y1, u8 cr) {
        // A pair is two pixels that share one Cb and one Cr, hence 4 bytes: pair k covers pixels
        // 2k and 2k + 1, and a 16-pixel line has pairs 0 to 7.
        u8* p = Line(y) + 4 * k;
        p[0] = y0;
        p[1] = cb;
        p[2] = y1;
        p[3] = cr;
    }
};

// The samples are copied out whatever the code says, so a test can also prove that a refused call
// left the fill value in place.
struct Result {
    LibraryResult_t code;
    std::vector<i16> samples;
};

// Runs one call into a guarded buffer preset to `fill`, so that unwritten samples can be
// recognised. `call` is taken by value: anything the formatter changes in it stays in this copy.
Result RunInput(CDCTInputFormatter& f, const u8* src, u32 mcuCount, DCTInputCall_t call = {}, i16 fill = 0x5555,
           std::size_t samples = 0) {
    // 512 samples is the larger of the two twins' slots per MCU, so one size serves both. A count
    // of 0 still gets one slot, which lets the caller check that nothing was written.
    if (samples == 0) samples = 512 * std::size_t(mcuCount ? mcuCount : 1);
    Guarded<i16> buf(samples, fill);
    const LibraryResult_t code = f.FormatBlocks(src, buf.data(), 0, mcuCount, &call);
    EXPECT_TRUE(buf.GuardsIntact());
    return {code, std::vector<i16>(buf.data(), buf.data() + samples)};
}

DCTInputCall_t EngineCall() {
    DCTInputCall_t c;
    c.halvesStacked = 1;
    return c;
}

}  // namespace

// Pins the order of the entry checks by their codes: -1 before parameters are set, then -2 for a
// null source or destination, then -3 for a field order that input does not accept.
TEST(Yuv8InputFormatter, EntryChecks) {
    for (Twin twin : kTwins) {
        // Built without Make, because the constructed defaults and the not-ready answer can only
        // be seen before SetParameters.
        std::unique_ptr<CDCTInputFormatter> f;
        if (twin == Twin::Base) f = std::make_unique<CBaseDCTInputFormatter_YUV_UCHAR>();
        else f = std::make_unique<COptDCTInputFormatter_YUV_UCHAR>();
        EXPECT_EQ(f->singleField, 1u);
        EXPECT_EQ(f->planarSampleCode, 2u);
        EXPECT_EQ(f->ready, 0u);
        Picture pic(16, 8);
        EXPECT_EQ(RunInput(*f, pic.bytes.data(), 1).code, -1);
        f = Make(twin, EngineInfo(16, 8));
        const Result a = RunInput(*f, nullptr, 1);
        EXPECT_EQ(a.code, -2);
        DCTInputCall_t call;
        EXPECT_EQ(f->FormatBlocks(pic.bytes.data(), nullptr, 0, 1, &call), -2);
        // Still 0 after the two null-pointer calls, but 2 after the -3 calls below: the member is
        // set after the pointer checks and even when the field order is then refused.
        EXPECT_EQ(f->componentsPerPixel, 0);
        for (u32 order : {16u, 32u, 512u, 1024u, 0u, 3u}) {
            // Written straight into the member, so the one prepared formatter goes through all the
            // refused orders without new parameters.
            f->fieldOrder = order;
            const Result r = RunInput(*f, pic.bytes.data(), 1);
            EXPECT_EQ(r.code, -3) << order;
            for (i16 s : r.samples) ASSERT_EQ(s, 0x5555);
            EXPECT_EQ(f->componentsPerPixel, 2);
        }
        // Puts back an accepted order, so that the next call is judged by its MCU count of 0
        // alone: success, with nothing written.
        f->fieldOrder = 1;
        const Result none = RunInput(*f, pic.bytes.data(), 0);
        EXPECT_EQ(none.code, 0);
        for (i16 s : none.samples) ASSERT_EQ(s, 0x5555);
    }
}

TEST(Yuv8InputFormatter, EngineSettingsConstantMcu) {
    for (Twin twin : kTwins)
        for (u32 order : {1u, 2u}) {
            auto info = EngineInfo(16, 8);
            info.componentOrder = order;
            auto f = Make(twin, info);
            Picture pic(16, 8);
            for (u32 y = 0; y < 8; ++y)
                for (u32 k = 0; k < 8; ++k) {
                    u8* p = pic.Line(y) + 4 * k;
                    const u8 v[4] = {16, 128, 235, 240};  // Y0 Cb Y1 Cr
                    // Order 2 swaps the two bytes of each luma and chroma couple, giving Cb Y0 Cr
                    // Y1. The expected samples below are the same for both orders.
                    if (order == 2) {
                        p[0] = v[1];
                        p[1] = v[0];
                        p[2] = v[3];
                        p[3] = v[2];
                    } else {
                        std::memcpy(p, v, 4);
                    }
                }
            const Result r = RunInput(*f, pic.bytes.data(), 1, EngineCall());
            ASSERT_EQ(r.code, 0);
            for (int row = 0; row < 8; ++row)
                for (int c = 0; c < 8; ++c) {
                    // The level shift subtracts 128: 16 becomes -112 in the even columns (Y0) and
                    // 235 becomes 107 in the odd ones (Y1).
                    const int lumaExpected = c % 2 == 0 ? -112 : 107;
                    EXPECT_EQ(r.samples[8 * row + c], lumaExpected);
                    EXPECT_EQ(r.samples[64 + 8 * row + c], lumaExpected);
                    // The four blocks of 64 samples are left luma, right luma, Cb and Cr. Cb 128
                    // shifts to 0 and Cr 240 to 112.
                    EXPECT_EQ(r.samples[128 + 8 * row + c], 0);
                    EXPECT_EQ(r.samples[192 + 8 * row + c], 112);
                }
            for (int i = 256; i < 512; ++i) ASSERT_EQ(r.samples[i], 0x5555);  // not written
        }
    // Bytes 0 and 255 are clipped to 1 and 254 first.
    for (Twin twin : kTwins) {
        auto f = Make(twin, EngineInfo(16, 8));
        Picture pic(16, 8);
        for (u32 y = 0; y < 8; ++y)
            for (u32 k = 0; k < 8; ++k) pic.SetPair(y, k, 0, 255, 255, 0);
        const Result r = RunInput(*f, pic.bytes.data(), 1, EngineCall());
        // Byte 0 is raised to 1 and then shifted to -127, byte 255 is lowered to 254 and becomes
        // 126. Without the clip the results would be -128 and 127.
        EXPECT_EQ(r.samples[0], -127);
        EXPECT_EQ(r.samples[1], 126);
        EXPECT_EQ(r.samples[128], 126);
        EXPECT_EQ(r.samples[192], -127);
    }
}

// Line addressing: the picture's line number is in every luma byte, and the
// MCU rows must come from the lines of the table.
TEST(Yuv8InputFormatter, LineAddressingByFieldOrder) {
    struct Case {
        u32 fieldOrder, singleField, fieldOffset;
        int lines[8];
    };
    // lines 32, stride 128 (64 pixels): H = 16 lines (+ fieldOffset bytes).
    const Case cases[] = {
        {1, 1, 0, {0, 1, 2, 3, 4, 5, 6, 7}},        {2, 1, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
        {1, 0, 0, {0, 2, 4, 6, 8, 10, 12, 14}},     {64, 0, 0, {0, 2, 4, 6, 8, 10, 12, 14}},
        {4, 1, 0, {0, 16, 1, 17, 2, 18, 3, 19}},    {128, 1, 0, {0, 16, 1, 17, 2, 18, 3, 19}},
        {4, 1, 256, {0, 18, 1, 19, 2, 20, 3, 21}},  {8, 1, 0, {16, 0, 17, 1, 18, 2, 19, 3}},
        {256, 1, 128, {17, 0, 18, 1, 19, 2, 20, 3}}, {4, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
        {8, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    Picture pic(64, 40, 128);
    // Luma runs from 10 to 49, inside the clip limits, so each line keeps a value of its own.
    for (u32 y = 0; y < 40; ++y)
        for (u32 k = 0; k < 32; ++k) pic.SetPair(y, k, u8(10 + y), 100, u8(10 + y), 150);
    for (Twin twin : kTwins)
        for (const Case& c : cases) {
            auto info = EngineInfo(64, 32);
            info.fieldOrder = c.fieldOrder;
            info.singleField = c.singleField;
            info.rowBytes = 128;
            info.fieldOffset = c.fieldOffset;
            auto f = Make(twin, info);
            const Result r = RunInput(*f, pic.bytes.data(), 1, EngineCall());
            ASSERT_EQ(r.code, 0);
            for (int row = 0; row < 8; ++row)
                EXPECT_EQ(r.samples[8 * row] + 128, 10 + c.lines[row])
                    << "fieldOrder " << c.fieldOrder << " single " << c.singleField << " row " << row;
        }
    // A stride of 0 means twice the width.
    for (Twin twin : kTwins) {
        // rowBytes is not set in this part, so the formatter has to work out the 32-byte step
        // itself. A wrong step would show as a wrong line number, since row 3 must give 53.
        Picture tight(16, 8);
        for (u32 y = 0; y < 8; ++y)
            for (u32 k = 0; k < 8; ++k) tight.SetPair(y, k, u8(50 + y), 128, u8(50 + y), 128);
        auto f = Make(twin, EngineInfo(16, 8));
        const Result r = RunInput(*f, tight.bytes.data(), 1, EngineCall());
        for (int row = 0; row < 8; ++row) EXPECT_EQ(r.samples[8 * row] + 128, 50 + row);
    }
}

TEST(Yuv8InputFormatter, TwinsAgreeUnderTheEngineSettings) {
    Random rnd(31);
    for (u32 order : {1u, 2u})
        for (u32 fieldOrder : {1u, 2u, 4u, 8u, 64u, 128u, 256u})
            for (u32 single : {0u, 1u}) {
                // The stride of 160 exceeds the 128 bytes of pixels, and the gap is filled with
                // random bytes too, so a walk that steps by the width instead reads wrong data.
                Picture pic(64, 40, 160);
                for (auto& b : pic.bytes) b = static_cast<u8>(rnd.Int(0, 255));
                auto info = EngineInfo(64, 32);
                info.componentOrder = order;
                info.fieldOrder = fieldOrder;
                info.singleField = single;
                info.rowBytes = 160;
                // Not a whole line: the second field starts at 16 * 160 + 32 = 2592 bytes, so the
                // offset must be added in bytes and not rounded to lines.
                info.fieldOffset = 32;
                for (u32 x = 0; x < 2; ++x) {  // the MCUs of the first MCU row
                    auto base = Make(Twin::Base, info);
                    auto opt = Make(Twin::Opt, info);
                    // One MCU is 16 pixels, or 32 bytes, wide, so advancing the source by 32 * x
                    // selects the MCU.
                    const Result a = RunInput(*base, pic.bytes.data() + 32 * x, 1, EngineCall());
                    const Result b = RunInput(*opt, pic.bytes.data() + 32 * x, 1, EngineCall());
                    ASSERT_EQ(a.code, 0);
                    // Compares the whole buffer, untouched fill included. With the twins equal
                    // here, only `a` needs checking against the definition.
                    ASSERT_EQ(a.samples, b.samples);
                    // And against the definition: clip to 1..254, minus 128.
                    for (int row = 0; row < 8; ++row) {
                        const std::size_t g = row / 2;
                        std::size_t off;
                        const std::size_t S = 160, H = 16 * S + 32;
                        const bool frame = fieldOrder == 1 || fieldOrder == 2 || fieldOrder == 64;
                        const bool first = fieldOrder == 4 || fieldOrder == 128;
                        // Frame orders take consecutive lines when `single` is 1 and every second
                        // line when it is 0.
                        if (frame) off = single ? row * S : 2 * row * S;
                        else if (single) off = (row % 2 == 0) == first ? g * S : H + g * S;
                        else off = row * S;
                        const u8* line = pic.bytes.data() + off + 32 * x;
                        for (int k = 0; k < 8; ++k) {
                            const u8* p = line + 4 * k;
                            auto conv = [](u8 v) { return (v > 254 ? 254 : (v < 1 ? 1 : v)) - 128; };
                            const int y0 = conv(order == 2 ? p[1] : p[0]);
                            const int cb = conv(order == 2 ? p[0] : p[1]);
                            const int y1 = conv(order == 2 ? p[3] : p[2]);
                            const int cr = conv(order == 2 ? p[2] : p[3]);
                            // Four pairs fill one luma row of 8 samples, so pairs 4 to 7 go to the
                            // second block. Pair 5 lands there in columns 2 and 3, as (2 * 5) % 8
                            // = 2.
                            const int block = k < 4 ? 0 : 64;
                            ASSERT_EQ(a.samples[block + 8 * row + (2 * k) % 8], y0);
                            ASSERT_EQ(a.samples[block + 8 * row + (2 * k) % 8 + 1], y1);
                            ASSERT_EQ(a.samples[128 + 8 * row + k], cb);
                            ASSERT_EQ(a.samples[192 + 8 * row + k], cr);
                        }
                    }
                }
            }
}

TEST(Yuv8InputFormatter, NoLevelShiftAndUnalignedSource) {
    Random rnd(4);
    // The 64 spare bytes keep the shifted read inside the vector: from offset 1, the last byte of
    // the MCU is at index 256.
    std::vector<u8> bytes(16 * 2 * 8 + 64);
    for (auto& b : bytes) b = static_cast<u8>(rnd.Int(0, 255));
    for (Twin twin : kTwins) {
        auto f = Make(twin, EngineInfo(16, 8));
        DCTInputCall_t call = EngineCall();
        call.noLevelShift = 1;
        const Result a = RunInput(*f, bytes.data() + 1, 1, call);  // an odd address
        for (int row = 0; row < 8; ++row)
            for (int c = 0; c < 8; ++c) {
                const u8 v = bytes[1 + 32 * row + 2 * c];
                // Only the subtraction of 128 is dropped. The clip still applies, so the samples
                // lie in 1 to 254.
                ASSERT_EQ(a.samples[8 * row + c], v > 254 ? 254 : (v < 1 ? 1 : v));
            }
    }
}

TEST(Yuv8InputFormatter, SeveralMcusAndTheirSlots) {
    Random rnd(8);
    Picture pic(32, 8);
    for (auto& b : pic.bytes) b = static_cast<u8>(rnd.Int(20, 200));
    auto info = EngineInfo(32, 8);
    // The temporary formatter lives until the end of the full expression, so the reference passed
    // to RunInput stays valid during the call.
    const Result base = RunInput(*Make(Twin::Base, info), pic.bytes.data(), 2, EngineCall());
    const Result opt = RunInput(*Make(Twin::Opt, info), pic.bytes.data(), 2, EngineCall());
    // Formats the second MCU alone, 32 bytes into the picture. Its 256 samples must appear again
    // in the two-MCU results, one slot further on.
    const Result second = RunInput(*Make(Twin::Opt, info), pic.bytes.data() + 32, 1, EngineCall());
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(opt.samples[512 + i], second.samples[i]);  // SSE2 slots: 512 samples
        EXPECT_EQ(base.samples[256 + i], second.samples[i]);  // scalar, layout 8: 256 samples
    }
}

TEST(Yuv8InputFormatter, BlankFillOfAPartialMcuRow) {
    Picture pic(16, 16);
    // None of these values becomes 127 after the level shift (luma ends at 45 - 128 = -83, chroma
    // gives -68 and -38), so 127 can only come from the blank fill.
    for (u32 y = 0; y < 16; ++y)
        for (u32 k = 0; k < 8; ++k) pic.SetPair(y, k, u8(30 + y), 60, u8(30 + y), 90);
    for (Twin twin : kTwins) {
        auto info = EngineInfo(16, 16);
        // The pad count is taken from 16 lines even though this layout has 8 rows: 16 - 10 = 6, so
        // rows 0 to 5 hold picture data and rows 6 and 7 are blank.
        info.padRows = 10;
        info.singleField = 0;  // (a single field: the scalar twin reads all upper rows)
        info.fieldOrder = 4;   // consecutive lines
        auto f = Make(twin, info);
        DCTInputCall_t call = EngineCall();
        call.blankFill = 1;
        const Result r = RunInput(*f, pic.bytes.data(), 1, call);
        for (int b = 0; b < 4; ++b)
            for (int row = 0; row < 8; ++row)
                for (int c = 0; c < 8; ++c) {
                    const i16 v = r.samples[64 * b + 8 * row + c];
                    if (row >= 6) ASSERT_EQ(v, 127);
                    else ASSERT_NE(v, 127);
                }
        for (int i = 256; i < 512; ++i) ASSERT_EQ(r.samples[i], 127);  // the whole slot is filled
    }
    // A 16-line layout with an odd pad count: both twins read the 5 lower
    // rows in the picture, none past it.
    for (Twin twin : kTwins) {
        auto info = EngineInfo(16, 32);
        info.mcuLayout = 4;
        // 16 - 3 = 13 rows lie in the picture: all 8 upper ones and 5 of the lower ones.
        info.padRows = 3;
        info.singleField = 0;
        info.fieldOrder = 4;  // consecutive lines
        auto f = Make(twin, info);
        DCTInputCall_t call = EngineCall();
        call.blankFill = 1;
        Picture tall(16, 32);
        for (u32 y = 0; y < 32; ++y)
            for (u32 k = 0; k < 8; ++k) tall.SetPair(y, k, u8(30 + y), 60, u8(30 + y), 90);
        const Result r = RunInput(*f, tall.bytes.data(), 1, call);
        int lowerRows = 0;
        for (int row = 0; row < 8; ++row) lowerRows += r.samples[128 + 8 * row] != 127;  // block [2]
        EXPECT_EQ(lowerRows, 5);
        for (int row = 0; row < 8; ++row) EXPECT_NE(r.samples[8 * row], 127);  // all upper rows
        // With singleField 1 the scalar twin reads every upper row and no
        // lower row, the SSE2 twin the 5 lower rows in the picture.
        f->singleField = 1;
        f->fieldOrder = 1;
        const Result s = RunInput(*f, tall.bytes.data(), 1, call);
        int lower = 0;
        for (int row = 0; row < 8; ++row) lower += s.samples[128 + 8 * row] != 127;
        EXPECT_EQ(lower, twin == Twin::Base ? 0 : 5);
    }
}

TEST(Yuv8InputFormatter, OtherChromaCodesWriteNothing) {
    Picture pic(16, 8);
    for (Twin twin : kTwins) {
        auto info = EngineInfo(16, 8);
        // An unhandled chroma code is not reported as an error: the call returns 0 and leaves the
        // destination as it was, so the code alone does not show that samples were produced.
        info.chromaSubSampling = 4;
        const Result r = RunInput(*Make(twin, info), pic.bytes.data(), 1, EngineCall());
        EXPECT_EQ(r.code, 0);
        for (i16 s : r.samples) ASSERT_EQ(s, 0x5555);
    }
}

TEST(Yuv8InputFormatter, TenBitDepthAndLimitsPerTwin) {
    Picture pic(16, 8);
    for (u32 y = 0; y < 8; ++y)
        for (u32 k = 0; k < 8; ++k) pic.SetPair(y, k, 100, 3, 200, 250);
    for (Twin twin : kTwins) {
        auto info = EngineInfo(16, 8);
        // At depth 10 each byte is multiplied by 4 before the clip, and the shift is 512: 100
        // becomes 400 - 512 = -112. The limits are therefore in 10-bit units.
        info.bitDepth = 10;
        info.lumaMin = 4;
        info.lumaMax = 1019;
        info.chromaMin = 64;
        info.chromaMax = 960;
        const Result r = RunInput(*Make(twin, info), pic.bytes.data(), 1, EngineCall());
        EXPECT_EQ(r.samples[0], 400 - 512);
        EXPECT_EQ(r.samples[1], 800 - 512);
        EXPECT_EQ(r.samples[128], 64 - 512);   // 12 clipped to 64
        EXPECT_EQ(r.samples[192], 960 - 512);  // 1000 clipped to 960
    }
    // A minimum above its maximum: the scalar twin gives the maximum only to
    // values above it, the SSE2 twin always.
    for (Twin twin : kTwins) {
        auto info = EngineInfo(16, 8);
        info.lumaMin = 150;
        info.lumaMax = 120;
        const Result r = RunInput(*Make(twin, info), pic.bytes.data(), 1, EngineCall());
        // Byte 100 is below 150, so the scalar twin raises it to 150 and stops. The SSE2 twin
        // raises it too, then lowers it to 120. Byte 200 is above both limits and ends at 120
        // either way.
        EXPECT_EQ(r.samples[0] + 128, twin == Twin::Base ? 150 : 120);  // byte 100
        EXPECT_EQ(r.samples[1] + 128, 120);                              // byte 200
    }
}

// The SSE2 twin's engine walk on random bytes with random limits inside
// 0..255 (a minimum above its maximum too), both component orders: each
// sample is min(max(byte, minimum), maximum) - 128, the clip order of the
// SSE2 twin.
TEST(Yuv8InputFormatter, Sse2EngineWalkOfRandomBytesWithLimitsInsideTheByteRange) {
    Random rnd(41);
    for (int n = 0; n < 200; ++n) {
        auto info = EngineInfo(16, 8);
        info.componentOrder = n % 2 == 0 ? 1u : 2u;
        info.lumaMin = static_cast<u16>(rnd.Int(0, 255));
        // Every seventh round draws the maximum from the full range, so it may fall below the
        // minimum. The other rounds keep the limits in order.
        info.lumaMax = static_cast<u16>(n % 7 == 0 ? rnd.Int(0, 255) : rnd.Int(info.lumaMin, 255));
        info.chromaMin = static_cast<u16>(rnd.Int(0, 255));
        info.chromaMax = static_cast<u16>(n % 5 == 0 ? rnd.Int(0, 255) : rnd.Int(info.chromaMin, 255));
        Picture pic(16, 8);
        for (u8& b : pic.bytes) b = static_cast<u8>(rnd.Int(0, 255));
        const Result r = RunInput(*Make(Twin::Opt, info), pic.bytes.data(), 1, EngineCall());
        ASSERT_EQ(r.code, 0);
        // The minimum is applied first, so the maximum wins when the limits cross: v 100, lo 200,
        // hi 50 gives 50 - 128 = -78.
        auto clip = [](int v, int lo, int hi) { return std::min(std::max(v, lo), hi) - 128; };
        const bool cbFirst = info.componentOrder == 2;
        for (u32 y = 0; y < 8; ++y)
            for (u32 k = 0; k < 8; ++k) {
                const u8* p = pic.Line(y) + 4 * k;
                const int y0 = cbFirst ? p[1] : p[0], y1 = cbFirst ? p[3] : p[2];
                const int cb = cbFirst ? p[0] : p[1], cr = cbFirst ? p[2] : p[3];
                const u32 luma = (k < 4 ? 0 : 64) + 8 * y + 2 * (k % 4);
                ASSERT_EQ(r.samples[luma], clip(y0, info.lumaMin, info.lumaMax)) << n;
                ASSERT_EQ(r.samples[luma + 1], clip(y1, info.lumaMin, info.lumaMax)) << n;
                ASSERT_EQ(r.samples[128 + 8 * y + k], clip(cb, info.chromaMin, info.chromaMax)) << n;
                ASSERT_EQ(r.samples[192 + 8 * y + k], clip(cr, info.chromaMin, info.chromaMax)) << n;
            }
    }
}

TEST(Yuv8InputFormatter, ChromaHalvedHorizontally) {
    // Code 32, layout 3: luma of 32 pixels in four blocks, the chroma of the
    // even pairs in Cr (at 256) and Cb (at 320).
    Picture pic(64, 16);
    // Luma and Cb tell the pair and Cr tells the line, so each sample shows where it was read. The
    // largest luma is 31 * 4 + 2 = 126, so nothing is clipped.
    for (u32 y = 0; y < 16; ++y)
        for (u32 k = 0; k < 32; ++k) pic.SetPair(y, k, u8(k * 4 + 1), u8(10 + k), u8(k * 4 + 2), u8(100 + y));
    for (Twin twin : kTwins)
        for (u32 stacked : {0u, 1u}) {
            auto info = EngineInfo(64, 16);
            info.chromaSubSampling = 32;
            info.mcuLayout = 3;
            auto f = Make(twin, info);
            DCTInputCall_t call;
            call.halvesStacked = stacked;
            const Result r = RunInput(*f, pic.bytes.data(), 2, call, 0x5555, 1024);
            // The scalar slot for this layout is six blocks of 64, while the SSE2 slot stays at
            // 512. Both fit in the 1024 samples.
            const std::size_t slot = twin == Twin::Base ? 384 : 512;
            for (int m = 0; m < 2; ++m) {
                const i16* s = r.samples.data() + slot * m;
                // A stacked MCU is 16 pixels wide and 16 lines high, so the next one starts 8
                // pairs on. Unstacked, it is 32 pixels by 8 lines and the step is 16 pairs.
                const int pairBase = stacked ? 8 * m : 16 * m;  // stacked MCUs start 32 bytes apart
                for (int row = 0; row < 8; ++row)
                    for (int k = 0; k < 16; ++k) {
                        const int line = stacked && k >= 8 ? row + 8 : row;
                        const int pair = pairBase + (stacked && k >= 8 ? k - 8 : k);
                        const i16* y = s + 64 * (k / 4) + 8 * row + (2 * k) % 8;
                        ASSERT_EQ(y[0], pair * 4 + 1 - 128);
                        ASSERT_EQ(y[1], pair * 4 + 2 - 128);
                        if (k % 2 == 0) {
                            ASSERT_EQ(s[256 + 8 * row + k / 2], 100 + line - 128);  // Cr
                            ASSERT_EQ(s[320 + 8 * row + k / 2], 10 + pair - 128);   // Cb
                        }
                        if (twin == Twin::Opt) {  // the Cb of each half at [4] (384) and [5] (448)
                            ASSERT_EQ(s[(k < 8 ? 384 : 448) + 8 * row + k % 8], 10 + pair - 128);
                        }
                    }
            }
        }
}

TEST(Yuv8InputFormatter, ChromaFromAlternateLinePairs) {
    Picture pic(16, 16);
    // Cb rises and Cr falls with the line number, so a chroma row taken from a wrong line, or the
    // two components exchanged, gives a wrong value.
    for (u32 y = 0; y < 16; ++y)
        for (u32 k = 0; k < 8; ++k) pic.SetPair(y, k, u8(40 + y), u8(100 + y), u8(40 + y), u8(200 - y));
    for (Twin twin : kTwins) {
        auto info = EngineInfo(16, 16);
        info.chromaSubSampling = 8;
        info.mcuLayout = 3;
        const Result r = RunInput(*Make(twin, info), pic.bytes.data(), 1, DCTInputCall_t{});
        const int crRows[8] = {0, 1, 4, 5, 8, 9, 12, 13}, cbRows[8] = {2, 3, 6, 7, 10, 11, 14, 15};
        for (int row = 0; row < 8; ++row) {
            EXPECT_EQ(r.samples[8 * row], 40 + row - 128);
            EXPECT_EQ(r.samples[128 + 8 * row], 40 + 8 + row - 128);
            EXPECT_EQ(r.samples[256 + 8 * row + 3], 200 - crRows[row] - 128);
            EXPECT_EQ(r.samples[320 + 8 * row + 3], 100 + cbRows[row] - 128);
        }
    }
}

// The planned walk serves only calls that take the engine's layout and
// would succeed; every other call keeps the general walk.
TEST(Yuv8InputFormatter, TheWalkIsPlannedOnlyForTheEngineLayout) {
    yuv8::Walk422 walk;
    {
        COptDCTInputFormatter_YUV_UCHAR unready;
        EXPECT_FALSE(yuv8::PlanWalk422(unready, EngineCall(), &walk));
    }
    auto plan = [&](FormatterInfo_t info, DCTInputCall_t call) {
        auto f = Make(Twin::Opt, info);
        f->componentsPerPixel = 0;
        const bool planned = yuv8::PlanWalk422(*f, call, &walk);
        EXPECT_EQ(f->componentsPerPixel, planned ? 2 : 0);
        return planned;
    };
    const FormatterInfo_t engine = EngineInfo(64, 32);
    EXPECT_TRUE(plan(engine, EngineCall()));
    // Each case starts again from a copy of the accepted settings, so a refusal can be put down to
    // the one setting that was changed.
    FormatterInfo_t info = engine;
    info.fieldOrder = 16;
    EXPECT_FALSE(plan(info, EngineCall()));
    info = engine;
    info.chromaSubSampling = 32;
    EXPECT_FALSE(plan(info, EngineCall()));
    info = engine;
    info.mcuLayout = 3;
    EXPECT_FALSE(plan(info, EngineCall()));
    info = engine;
    info.padRows = 4;
    DCTInputCall_t blank = EngineCall();
    blank.blankFill = 1;
    EXPECT_FALSE(plan(info, blank));
    EXPECT_TRUE(plan(info, EngineCall()));  // rows below the picture only matter with blank fill
}
