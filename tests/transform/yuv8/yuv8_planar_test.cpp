// Planar line operations of the 8-bit YCbCr formatters: ConvertToPlanar,
// ConvertFromPlanar (4:2:2 lines; SSE2 4:2:0 planes) and
// ConvertFromPlanar420, both twins.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "transform/yuv8/yuv8_10bit_in.h"
#include "transform/yuv8/yuv8_input_formatter.h"
#include "transform/yuv8/yuv8_output_formatter.h"
#include "yuv8_test_util.h"

using namespace yuv8_test;

namespace {

// Creates the scalar or SSE2 output formatter behind the common base type and initialises it. A
// failed Init is recorded by EXPECT rather than ASSERT, since ASSERT cannot be used in a function
// that returns a value, so the caller still receives the object.
std::unique_ptr<CDCTOutputFormatter> MakeOut(Twin twin, const FormatterInfo_t& info) {
    std::unique_ptr<CDCTOutputFormatter> f;
    if (twin == Twin::Base) f = std::make_unique<CBaseDCTOutputFormatter_YUV_UCHAR>();
    else f = std::make_unique<COptDCTOutputFormatter_YUV_UCHAR>();
    EXPECT_EQ(f->Init(info), 0);
    return f;
}

// Input-side counterpart of MakeOut. SetParameters is called without a check here, so a
// description the formatter will not work with, such as field order 16 in ResultsAndBounds, shows
// up later as the result of ConvertToPlanar.
std::unique_ptr<CDCTInputFormatter> MakeIn(Twin twin, const FormatterInfo_t& info) {
    std::unique_ptr<CDCTInputFormatter> f;
    if (twin == Twin::Base) f = std::make_unique<CBaseDCTInputFormatter_YUV_UCHAR>();
    else f = std::make_unique<COptDCTInputFormatter_YUV_UCHAR>();
    f->SetParameters(info);
    return f;
}

// Copies a raw output row into a vector so that one EXPECT_EQ compares the whole row and prints
// all its bytes on a mismatch.
std::vector<u8> Pack(const u8* row, std::size_t bytes) { return std::vector<u8>(row, row + bytes); }

}  // namespace

// --- ConvertFromPlanar, 4:2:2 lines -----------------------------------------------

TEST(Yuv8ConvertFromPlanar, SixPixelLineInBothOrders) {
    // All twelve samples differ, so a byte in the wrong place in the output names the plane and
    // index it came from. Six pixels need six luma samples but three of each chroma, as two
    // neighbouring pixels share a Cb and a Cr.
    const u8 y[6] = {10, 20, 30, 40, 50, 60}, cb[3] = {100, 110, 120}, cr[3] = {200, 210, 220};
    for (Twin twin : kTwins)
        for (u32 order : {1u, 2u}) {
            FormatterInfo_t info = DecodeInfo(6, 2);
            // Order 1 puts luma first (Y0 Cb Y1 Cr) and order 2 chroma first (Cb Y0 Cr Y1). Both
            // carry the same samples, so the two expected rows differ just by swapping the bytes
            // of each 16-bit half.
            info.componentOrder = order;
            auto f = MakeOut(twin, info);
            Bytes dst(12);
            ASSERT_EQ(f->ConvertFromPlanar(y, cb, cr, dst.data(), 0, 1, nullptr), 0);
            const std::vector<u8> expect =
                order == 1 ? std::vector<u8>{10, 100, 20, 200, 30, 110, 40, 210, 50, 120, 60, 220}
                           : std::vector<u8>{100, 10, 200, 20, 110, 30, 210, 40, 120, 50, 220, 60};
            EXPECT_EQ(Pack(dst.data(), 12), expect);
            EXPECT_TRUE(dst.GuardsIntact());
            // The call also leaves the packed line size in linePitch: 6 pixels at 2 bytes each
            // give 12.
            EXPECT_EQ(f->linePitch, 12u);
        }
}

// Luma is all 0 and chroma all 255, the two values that limiting changes, so each checked byte
// tells whether it was limited or copied.
TEST(Yuv8ConvertFromPlanar, Sse2LimitsWhole32PixelGroupsOnly) {
    // 48 pixels: the first 32 limited to 1..254 by the SSE2 twin, the rest copied.
    std::vector<u8> y(48, 0), cb(24, 255), cr(24, 255);
    for (Twin twin : kTwins) {
        auto f = MakeOut(twin, DecodeInfo(48, 2));
        Bytes dst(96);
        ASSERT_EQ(f->ConvertFromPlanar(y.data(), cb.data(), cr.data(), dst.data(), 0, 1, nullptr), 0);
        const bool opt = twin == Twin::Opt;
        EXPECT_EQ(dst[0], opt ? 1 : 0);
        EXPECT_EQ(dst[3], opt ? 254 : 255);
        // Byte 63 is the Cr of pixels 30 and 31, the last byte of the first 32-pixel group (32 x 2
        // = 64 bytes). Byte 64 is the luma of pixel 32, where plain copying begins in both twins.
        EXPECT_EQ(dst[63], opt ? 254 : 255);
        EXPECT_EQ(dst[64], 0);
        EXPECT_EQ(dst[67], 255);
        EXPECT_TRUE(dst.GuardsIntact());
    }
}

// Pins the order of the entry checks as well as their results: initialisation first (-1), then
// null pointers (-2), then linePitch is stored, then the width is judged (-5). The value left in
// linePitch shows how far a refused call got.
TEST(Yuv8ConvertFromPlanar, EntryResults) {
    // The planes hold two lines of 32 pixels (64 luma, 32 of each chroma), which covers the
    // two-line request further down for the twin that carries it out.
    std::vector<u8> y(64, 9), cb(32, 9), cr(32, 9);
    for (Twin twin : kTwins) {
        CBaseDCTOutputFormatter_YUV_UCHAR fresh;
        Bytes dst(256);
        EXPECT_EQ(fresh.ConvertFromPlanar(y.data(), cb.data(), cr.data(), dst.data(), 0, 1, nullptr), -1);
        auto f = MakeOut(twin, DecodeInfo(33, 2));
        // A marker no real line size here could equal. It must still be 7 after the null-pointer
        // refusals, and become 66 (33 x 2) once the odd width is reached.
        f->linePitch = 7;
        EXPECT_EQ(f->ConvertFromPlanar(nullptr, cb.data(), cr.data(), dst.data(), 0, 1, nullptr), -2);
        EXPECT_EQ(f->ConvertFromPlanar(y.data(), cb.data(), cr.data(), nullptr, 0, 1, nullptr), -2);
        EXPECT_EQ(f->linePitch, 7u);
        EXPECT_EQ(f->ConvertFromPlanar(y.data(), cb.data(), cr.data(), dst.data(), 0, 1, nullptr), -5);
        EXPECT_EQ(f->linePitch, 66u);
        auto g = MakeOut(twin, DecodeInfo(32, 2));
        // Start and end line are both 0, so there is nothing to convert: the result is success and
        // the pitch is still stored.
        EXPECT_EQ(g->ConvertFromPlanar(y.data(), cb.data(), cr.data(), dst.data(), 0, 0, nullptr), 0);
        EXPECT_EQ(g->linePitch, 64u);
        // Covers the calls on this buffer so far: the uninitialised one, the one with null luma,
        // the odd width and the empty range must all leave the fill byte 0xEE in place.
        for (int i = 0; i < 256; ++i) ASSERT_EQ(dst[i], 0xEE);
        // More than one line reads the record (SSE2): a null one is refused.
        const LibraryResult_t many = g->ConvertFromPlanar(y.data(), cb.data(), cr.data(), dst.data(), 0, 2, nullptr);
        // The scalar twin's result is left unchecked here, because it does not need the record to
        // step from line to line. The SSE2 twin must refuse before it writes the first line.
        if (twin == Twin::Opt) {
            EXPECT_EQ(many, -2);
            for (int i = 0; i < 256; ++i) ASSERT_EQ(dst[i], 0xEE);
        }
    }
    FormatterInfo_t other = DecodeInfo(32, 2);
    // With this chroma code the SSE2 twin reports success yet converts nothing, so a result of 0
    // alone does not prove that output was written.
    other.chromaSubSampling = 8;
    auto opt = MakeOut(Twin::Opt, other);
    Bytes dst(64);
    EXPECT_EQ(opt->ConvertFromPlanar(y.data(), cb.data(), cr.data(), dst.data(), 0, 1, nullptr), 0);
    EXPECT_EQ(dst[0], 0xEE);
}

TEST(Yuv8ConvertFromPlanar, SeveralLines) {
    // Planes of 6 lines, 32 pixels: Y line n holds n + 1, chroma line n 100 + n.
    const u32 W = 32;
    std::vector<u8> y(6 * W), cb(6 * W / 2), cr(6 * W / 2);
    for (u32 n = 0; n < 6; ++n) {
        // Line n of the luma plane holds n + 10, so the values run from 10 to 15 and stay clear of
        // the chroma values 100 to 105 and of the fill byte.
        for (u32 x = 0; x < W; ++x) y[n * W + x] = u8(n + 10);
        for (u32 x = 0; x < W / 2; ++x) cb[n * W / 2 + x] = cr[n * W / 2 + x] = u8(100 + n);
    }
    PlanarCall_t call;
    // The two twins give lineStep different meanings in this method, which is what the branches
    // below pin down: the scalar twin ignores it, while the SSE2 twin applies it to both source
    // and destination.
    call.lineStep = 2;
    const std::size_t D = 2 * W;
    for (Twin twin : kTwins) {
        auto f = MakeOut(twin, DecodeInfo(W, 8));
        // Six destination rows are needed for the SSE2 twin, whose three lines land on rows 0, 2
        // and 4. The scalar twin fills rows 0 to 2.
        Bytes dst(6 * D);
        ASSERT_EQ(f->ConvertFromPlanar(y.data(), cb.data(), cr.data(), dst.data(), 0, 3, &call), 0);
        ASSERT_TRUE(dst.GuardsIntact());
        if (twin == Twin::Base) {
            // Consecutive planar lines on consecutive destination lines.
            for (int k = 0; k < 3; ++k) EXPECT_EQ(dst[k * D], 10 + k) << k;
            EXPECT_EQ(dst[3 * D], 0xEE);
        } else {
            // Every second planar line, lines lineStep x D apart.
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(dst[2 * k * D], 10 + 2 * k) << k;
                EXPECT_EQ(dst[2 * k * D + 1], 100 + 2 * k) << k;
                // The skipped rows must keep the fill byte, as they belong to the other field's
                // lines and a caller may already have filled them.
                EXPECT_EQ(dst[(2 * k + 1) * D], 0xEE) << k;
            }
        }
    }
}

TEST(Yuv8ConvertFromPlanar, Sse2ColourConversionOfEachPair) {
    // Rec. 601 to Rec. 709: Y 100, Cb 228, Cr 128 gives 88, 230, 136.
    FormatterInfo_t info = DecodeInfo(2, 2);
    // The same settings go to both twins, but in this method just the SSE2 twin acts on them. The
    // scalar twin interleaves the samples unchanged, which the second half of the test checks.
    info.colorConvertEnable = 1;
    info.colorConvertMode = 8;
    const u8 y[2] = {100, 100}, cb[1] = {228}, cr[1] = {128};
    auto opt = MakeOut(Twin::Opt, info);
    Bytes dst(4);
    ASSERT_EQ(opt->ConvertFromPlanar(y, cb, cr, dst.data(), 0, 1, nullptr), 0);
    EXPECT_EQ(Pack(dst.data(), 4), (std::vector<u8>{88, 230, 88, 136}));
    auto base = MakeOut(Twin::Base, info);
    // Reuses the destination that now holds the converted bytes, so the scalar twin passes only if
    // it really overwrites all four.
    ASSERT_EQ(base->ConvertFromPlanar(y, cb, cr, dst.data(), 0, 1, nullptr), 0);
    EXPECT_EQ(Pack(dst.data(), 4), (std::vector<u8>{100, 228, 100, 128}));
}

TEST(Yuv8ConvertFromPlanar, AnyWidthWithinExactBuffers) {
    // Exact-size planar lines (a read beyond them fails under the
    // sanitizers) and a guarded destination; every width up to beyond 1920.
    std::mt19937 rnd(6103);
    // Steps by 2 up to width 80 to meet each small remainder after the vector loops, then by 38,
    // which still gives varied remainders; the last width tried is 2018.
    for (u32 W = 2; W <= 2050; W += (W < 80 ? 2 : 38)) {
        // The vectors are sized to the sample, with no slack, so that a vector load reaching past
        // the end of a line is caught when the test runs with a memory checker.
        std::vector<u8> y(W), cb(W / 2), cr(W / 2);
        for (auto* v : {&y, &cb, &cr})
            for (auto& b : *v) b = u8(rnd());
        for (Twin twin : kTwins) {
            FormatterInfo_t info = DecodeInfo(u16(W), 2);
            info.colorConvertEnable = 1;
            info.colorConvertMode = 4;
            auto f = MakeOut(twin, info);
            Bytes dst(2 * W);
            ASSERT_EQ(f->ConvertFromPlanar(y.data(), cb.data(), cr.data(), dst.data(), 0, 1, nullptr), 0);
            ASSERT_TRUE(dst.GuardsIntact()) << W;
            // Values are compared for the scalar twin alone because it copies them even with
            // conversion enabled. For the SSE2 twin this test checks the result code and the
            // bounds, not the converted colours.
            if (twin == Twin::Base)
                for (u32 i = 0; i < W / 2; ++i) {
                    ASSERT_EQ(dst[4 * i], y[2 * i]);
                    ASSERT_EQ(dst[4 * i + 3], cr[i]);
                }
        }
    }
}

// --- ConvertToPlanar -------------------------------------------------------------

TEST(Yuv8ConvertToPlanar, SamplesOfOnePair) {
    // Traces one pixel pair through limiting and level shift. Luma 0 and 255 are first limited to
    // 1 and 254; with the shift, 128 is then subtracted, giving -127 and 126. Cb 128 becomes 0 and
    // Cr 16 becomes -112.
    for (Twin twin : kTwins)
        for (u32 noShift : {0u, 1u}) {
            FormatterInfo_t info = EngineInfo(2, 2);
            auto f = MakeIn(twin, info);
            // Y plane 2 lines of 2 samples, Cb and Cr 2 lines of 1: 16 bytes.
            Bytes planes(16);
            DCTInputCall_t call;
            call.noLevelShift = noShift;
            const u8 src[8] = {0, 128, 255, 16, 0, 128, 255, 16};
            ASSERT_EQ(f->ConvertToPlanar(src, planes.data(), 0, 2, &call), 0);
            ASSERT_TRUE(planes.GuardsIntact());
            // Reads the i-th 16-bit sample of the byte buffer. memcpy avoids reading bytes through
            // an i16 pointer, which would depend on alignment and break the aliasing rules.
            auto at = [&](int i) {
                i16 v;
                std::memcpy(&v, planes.data() + 2 * i, 2);
                return v;
            };
            const std::vector<int> expect = noShift ? std::vector<int>{1, 254, 128, 16}
                                                    : std::vector<int>{-127, 126, 0, -112};
            EXPECT_EQ(at(0), expect[0]);
            EXPECT_EQ(at(1), expect[1]);
            // Samples 0 to 3 are the two luma lines, so Cb starts at sample 4 (byte 8) and, with
            // one sample per line, Cr at sample 6 (byte 12).
            EXPECT_EQ(at(4), expect[2]);  // Cb plane after 2 Y lines
            EXPECT_EQ(at(6), expect[3]);  // Cr plane after 2 Cb lines
        }
}

// Uses FormatBlocks as the reference for ConvertToPlanar: both must apply the same limiting and
// level shift, and differ only in where they put the samples. A change to one path that is not
// made in the other fails here.
TEST(Yuv8ConvertToPlanar, PlanesHoldTheSamplesOfTheBlocks) {
    // A 16 x 8 picture: FormatBlocks' blocks Y0, Y1, Cb, Cr (layout 8)
    // against the planes of the same lines.
    std::mt19937 rnd(6101);
    std::vector<u8> pic(16 * 2 * 8);
    for (auto& b : pic) b = u8(rnd());
    for (Twin twin : kTwins) {
        auto f = MakeIn(twin, EngineInfo(16, 8));
        std::vector<i16> blocks(512, 0);
        DCTInputCall_t call;
        // Selects the block layout the comparisons below rely on: left luma, right luma, Cb, Cr,
        // each 64 samples long, starting at 0, 64, 128 and 192.
        call.halvesStacked = 1;
        ASSERT_EQ(f->FormatBlocks(pic.data(), blocks.data(), 0, 1, &call), 0);
        // 16-bit samples: 8 luma lines of 32 bytes take 256 bytes, then Cb and Cr take 8 lines of
        // 16 bytes each. Cb therefore starts at byte 256 and Cr at byte 384.
        Bytes planes(8 * 32 + 2 * 8 * 16);
        ASSERT_EQ(f->ConvertToPlanar(pic.data(), planes.data(), 0, 8, &call), 0);
        ASSERT_TRUE(planes.GuardsIntact());
        auto sample = [&](std::size_t byteAt) {
            i16 v;
            std::memcpy(&v, planes.data() + byteAt, 2);
            return v;
        };
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) {
                // Sample (r, c) of a block sits at 8 r + c there, but at r x pitch + 2 c in a
                // plane. The second luma block covers columns 8 to 15, hence the 8 + c in the next
                // comparison.
                ASSERT_EQ(sample(r * 32 + 2 * c), blocks[8 * r + c]) << r << " " << c;
                ASSERT_EQ(sample(r * 32 + 2 * (8 + c)), blocks[64 + 8 * r + c]);
                ASSERT_EQ(sample(256 + r * 16 + 2 * c), blocks[128 + 8 * r + c]);
                ASSERT_EQ(sample(384 + r * 16 + 2 * c), blocks[192 + 8 * r + c]);
            }
    }
}

// The third and fourth arguments are the first line and the line after the last, so 4, 4 is an
// empty range and 0, 8 a full picture of 8 lines.
TEST(Yuv8ConvertToPlanar, ResultsAndBounds) {
    std::vector<u8> src(64 * 2 * 8, 50);
    for (Twin twin : kTwins) {
        CBaseDCTInputFormatter_YUV_UCHAR fresh;
        Bytes planes(4096);
        EXPECT_EQ(fresh.ConvertToPlanar(src.data(), planes.data(), 0, 2, nullptr), -1);
        FormatterInfo_t info = EngineInfo(64, 8);
        // A field order that ConvertToPlanar does not take. The null pointer is found before it
        // (-2 rather than -3), and linePitch is set to 64 x 2 = 128 even though the call is then
        // refused.
        info.fieldOrder = 16;
        auto bad = MakeIn(twin, info);
        EXPECT_EQ(bad->ConvertToPlanar(src.data(), nullptr, 0, 2, nullptr), -2);
        EXPECT_EQ(bad->ConvertToPlanar(src.data(), planes.data(), 0, 2, nullptr), -3);
        EXPECT_EQ(bad->linePitch, 128u);
        // An odd width: -5 and nothing written (both twins).
        auto odd = MakeIn(twin, EngineInfo(33, 8));
        EXPECT_EQ(odd->ConvertToPlanar(src.data(), planes.data(), 0, 2, nullptr), -5);
        auto f = MakeIn(twin, EngineInfo(64, 8));
        EXPECT_EQ(f->ConvertToPlanar(src.data(), planes.data(), 4, 4, nullptr), 0);
        // One sweep for all the calls made on this buffer: uninitialised, bad field order, odd
        // width and empty range must each leave it untouched.
        for (int i = 0; i < 4096; ++i) ASSERT_EQ(planes[i], 0xEE);
        // Lines beyond the picture and the planes: exact planes of 8 lines,
        // a request for 20 lines is refused and writes nothing.
        Bytes exact(8 * 128 + 2 * 8 * 64);
        EXPECT_EQ(f->ConvertToPlanar(src.data(), exact.data(), 0, 20, nullptr), -5);
        EXPECT_TRUE(exact.GuardsIntact());
        for (int i = 0; i < 8 * 128 + 2 * 8 * 64; ++i) ASSERT_EQ(exact[i], 0xEE);
        // Field-split planes with 4:2:2 chroma (SSE2 8-bit planes): four
        // chroma lines per group would leave planes of 4 lines.
        FormatterInfo_t split = EngineInfo(64, 8);
        // Combination with different outcomes: the SSE2 twin carries it out and must stay inside
        // the 512 bytes of the half-height planes, while the scalar twin refuses it with -6.
        split.planarSampleCode = 1;
        split.planarFieldSplit = 1;
        auto s = MakeIn(twin, split);
        Bytes half(4 * 64 + 2 * 4 * 32);
        const LibraryResult_t r = s->ConvertToPlanar(src.data(), half.data(), 0, 8, nullptr);
        EXPECT_EQ(r, twin == Twin::Opt ? 0 : -6);
        EXPECT_TRUE(half.GuardsIntact());
    }
    // SSE2 results of the plane codes.
    FormatterInfo_t c256 = EngineInfo(64, 8);
    // 4:2:0 chroma with the sample code that EngineInfo sets gives the positive result 12 from the
    // SSE2 twin, so a caller that tests for negative values alone would take it for success.
    c256.chromaSubSampling = 256;
    Bytes planes(8192);
    EXPECT_EQ(MakeIn(Twin::Opt, c256)->ConvertToPlanar(src.data(), planes.data(), 0, 2, nullptr), 12);
    FormatterInfo_t code3 = EngineInfo(64, 8);
    // Sample code 3 is refused by the SSE2 twin but accepted by the scalar one. The results of the
    // twins are not interchangeable for this field.
    code3.planarSampleCode = 3;
    EXPECT_EQ(MakeIn(Twin::Opt, code3)->ConvertToPlanar(src.data(), planes.data(), 0, 2, nullptr), -6);
    EXPECT_EQ(MakeIn(Twin::Base, code3)->ConvertToPlanar(src.data(), planes.data(), 0, 2, nullptr), 0);
}

TEST(Yuv8ConvertToPlanar, Sse2EightBitPlanesFourTwoZero) {
    // Field order 64, width 16: line n holds luma n and chroma 10 n.
    const u32 W = 16;
    std::vector<u8> src(8 * 2 * W);
    for (u32 n = 0; n < 8; ++n)
        for (u32 i = 0; i < W / 2; ++i) {
            u8* q = &src[n * 2 * W + 4 * i];
            // Line n carries n + 1 as luma and 10 n + 10 as chroma, in Y Cb Y Cr order.
            // Neighbouring chroma lines differ by 10, so a mean of two lines falls halfway and
            // shows which two were used.
            q[0] = q[2] = u8(n + 1);
            q[1] = q[3] = u8(10 * n + 10);
        }
    FormatterInfo_t info = EngineInfo(W, 8);
    info.fieldOrder = 64;
    info.chromaSubSampling = 256;
    info.planarSampleCode = 1;
    // Opening the limits to 0..255 and switching off the level shift below makes the planes hold
    // the source bytes as they are, so the expected values can be read off the line numbers.
    info.lumaMin = info.chromaMin = 0;
    info.lumaMax = info.chromaMax = 255;
    auto f = MakeIn(Twin::Opt, info);
    DCTInputCall_t call;
    call.noLevelShift = 1;
    // 8-bit planes of the full picture: 8 luma lines of 16 bytes, then Cb and Cr with 4 lines of 8
    // bytes each, 192 bytes in all.
    Bytes planes(8 * W + 2 * 4 * W / 2);
    ASSERT_EQ(f->ConvertToPlanar(src.data(), planes.data(), 0, 6, &call), 0);
    for (int n = 0; n < 6; ++n) EXPECT_EQ(planes[n * W], n + 1) << n;
    EXPECT_EQ(planes[6 * W], 0xEE);
    const std::size_t cbAt = 8 * W;
    EXPECT_EQ(planes[cbAt], 15);              // avg(10, 20)
    EXPECT_EQ(planes[cbAt + W / 2], 35);      // avg(30, 40)
    EXPECT_EQ(planes[cbAt + W], 55);          // the remaining pair: avg(50, 60)
    EXPECT_EQ(planes[cbAt + 3 * W / 2], 0xEE);
    Bytes seven(8 * W + 2 * 4 * W / 2);
    EXPECT_EQ(f->ConvertToPlanar(src.data(), seven.data(), 0, 7, &call), -5);
    EXPECT_EQ(seven[3 * W], 4);
    EXPECT_EQ(seven[4 * W], 0xEE);
    EXPECT_TRUE(planes.GuardsIntact());
}

// --- 4:2:0 line plans -------------------------------------------------------------

namespace {

// Planes with two chroma lines above the strip and four below: luma line n
// holds 2 n + 1 (n >= 0), chroma line m holds 12 m + 60 (Cb) and + 61 (Cr).
struct Strip {
    u32 width, lines;
    std::vector<u8> luma, chroma;  // interleaved CbCr (6.104) ...
    std::vector<u8> cb, cr;        // ... or separate planes (SSE2 ConvertFromPlanar)
    static constexpr int kAbove = 2, kBelow = 4;
    Strip(u32 w, u32 n) : width(w), lines(n) {
        // Twice as many luma lines as the strip's line count, because the plans step two luma
        // lines per output row at full and half size. Two more lines are added as a margin.
        luma.assign((2 * n + 2) * w, 0);
        for (u32 l = 0; l < 2 * n + 2; ++l)
            for (u32 x = 0; x < w; ++x) luma[l * w + x] = u8(2 * l + 1);
        const u32 rows = n + kAbove + kBelow;
        chroma.assign(rows * w, 0);
        cb.assign(rows * w / 2, 0);
        cr.assign(rows * w / 2, 0);
        for (u32 r = 0; r < rows; ++r) {
            // Row 0 of the storage is chroma line -2. The margin above and below lets the plans
            // for middle strips average with lines outside the strip without leaving the vector.
            const int m = int(r) - kAbove;
            for (u32 k = 0; k < w / 2; ++k) {
                chroma[r * w + 2 * k] = u8(12 * m + 60);
                chroma[r * w + 2 * k + 1] = u8(12 * m + 61);
                cb[r * w / 2 + k] = u8(12 * m + 60);
                cr[r * w / 2 + k] = u8(12 * m + 61);
            }
        }
    }
    const u8* Chroma() const { return chroma.data() + kAbove * width; }
    const u8* Cb() const { return cb.data() + kAbove * width / 2; }
    const u8* Cr() const { return cr.data() + kAbove * width / 2; }
};

// The Cb byte that chroma line m, or the mean of lines m and n, gives.
int C(int m) { return 12 * m + 60; }
// Mean rounded up, as the formatters compute it. Avg(0, 1) is (60 + 72 + 1) >> 1 = 66, halfway
// between the lines and equal to neither. Because Cr is Cb + 1 on each line, the mean of two Cr
// lines is also this value plus 1.
int Avg(int m, int n) { return (C(m) + C(n) + 1) >> 1; }

struct PlanCase {
    // The last four numbers go to chromaPerLine, chromaPhase, topEdge and bottomEdge of the call
    // record, in that order.
    u32 resolution, lines, progressive, phase, top, bottom;
    std::vector<int> lumaLines;  // per output row
    // Must have as many entries as lumaLines, since both are indexed by the output row.
    std::vector<int> cb;         // Cb byte per output row
};

}  // namespace

TEST(Yuv8ConvertFromPlanar420, LinePlans) {
    // The scalar twin acts as though both flags were set: the cases with a
    // flag 0 that changes the result are SSE2 only (marked by sse2Only).
    struct Row {
        PlanCase c;
        // Set where a cleared flag makes a row average with a line outside the strip and the
        // scalar twin, which behaves as if the flag were 1, would give another value.
        bool sse2Only;
    };
    const Row cases[] = {
        {{1, 3, 1, 0, 0, 0, {0, 2, 4}, {C(0), C(1), C(2)}}, false},
        // A middle strip: row 0 averages with the line above it.
        {{1, 3, 1, 1, 0, 1, {0, 2, 4}, {Avg(-1, 0), Avg(0, 1), C(1)}}, false},
        {{1, 3, 1, 1, 1, 1, {0, 2, 4}, {C(0), Avg(0, 1), C(1)}}, false},  // row 0 with topEdge
        {{1, 3, 1, 1, 0, 0, {0, 2, 4}, {Avg(-1, 0), Avg(0, 1), Avg(1, 2)}}, true},
        {{1, 4, 0, 0, 1, 1, {0, 2, 4, 6}, {C(0), Avg(0, 2), C(2), C(2)}}, false},
        {{1, 4, 0, 0, 1, 0, {0, 2, 4, 6}, {C(0), Avg(0, 2), C(2), Avg(2, 4)}}, true},
        {{1, 4, 0, 1, 1, 1, {0, 2, 4, 6}, {C(0), C(0), Avg(0, 2), C(2)}}, false},
        {{1, 4, 0, 1, 0, 1, {0, 2, 4, 6}, {Avg(-2, 0), C(0), Avg(0, 2), C(2)}}, true},
        {{2, 4, 0, 0, 1, 1, {0, 2, 4, 6}, {C(0), C(2), C(2), C(2)}}, false},
        {{2, 3, 1, 1, 1, 1, {0, 2, 4}, {C(0), C(1), C(1)}}, false},
        {{4, 6, 1, 0, 1, 1, {0, 4, 8}, {C(0), C(2), C(4)}}, false},
        {{4, 6, 1, 1, 0, 1, {0, 4, 8}, {Avg(-1, 0), Avg(1, 2), Avg(3, 4)}}, false},
        {{4, 6, 1, 1, 1, 1, {0, 4, 8}, {C(0), Avg(1, 2), Avg(3, 4)}}, false},
        {{4, 10, 0, 1, 1, 1, {0, 4, 8, 12, 16}, {C(0), Avg(0, 2), Avg(2, 4), Avg(4, 6), Avg(6, 8)}}, false},
    };
    for (const Row& row : cases)
        for (Twin twin : kTwins) {
            if (row.sse2Only && twin == Twin::Base) continue;
            const PlanCase& c = row.c;
            const u32 W = 32;
            Strip strip(W, c.lines);
            FormatterInfo_t info = DecodeInfo(W, 16);
            info.chromaSubSampling = 256;
            info.resolution = c.resolution;
            // Bytes of one output row at the reduced size: 64, 32 or 16 for width 32. All are
            // multiples of 16, so both twins place their rows at the same distance and one check
            // serves both.
            info.rowBytes2 = 2 * W / c.resolution;
            info.componentOrder = 1;
            auto f = MakeOut(twin, info);
            PlanarCall_t call;
            call.chromaPerLine = c.progressive;
            call.chromaPhase = c.phase;
            call.topEdge = c.top;
            call.bottomEdge = c.bottom;
            call.lineStep = 2;
            const std::size_t R = info.rowBytes2;
            // Room for twice the expected rows, because lineStep 2 leaves a row free after each
            // one written.
            Bytes out(2 * c.lumaLines.size() * R);
            ASSERT_EQ(f->ConvertFromPlanar420(strip.luma.data(), strip.Chroma(), out.data(), 0, c.lines, &call), 0);
            ASSERT_TRUE(out.GuardsIntact());
            for (std::size_t j = 0; j < c.lumaLines.size(); ++j) {
                const u8* o = out.data() + 2 * j * R;
                EXPECT_EQ(o[0], 2 * c.lumaLines[j] + 1) << "row " << j << " res " << c.resolution;
                EXPECT_EQ(o[1], c.cb[j]) << "row " << j << " res " << c.resolution << " lines " << c.lines;
                EXPECT_EQ(o[R], 0xEE);  // lineStep 2: the rows between stay
            }
        }
}

TEST(Yuv8ConvertFromPlanar420, PlanesOfFourTwoTwoAndEntry) {
    const u32 W = 32;
    Strip strip(W, 8);
    for (Twin twin : kTwins) {
        // planar420Step chooses how far apart the source lines of successive rows are: one line
        // when it is 1, two when it is 0. Chroma has full height here, so luma and chroma use the
        // same line number.
        for (u32 halfStep : {0u, 1u}) {
            FormatterInfo_t info = DecodeInfo(W, 16);
            info.resolution = 2;
            info.rowBytes2 = W;
            info.planar420Step = halfStep;
            auto f = MakeOut(twin, info);
            PlanarCall_t call;
            call.lineStep = 1;
            Bytes out(4 * W);
            ASSERT_EQ(f->ConvertFromPlanar420(strip.luma.data(), strip.Chroma(), out.data(), 0, 4, &call), 0);
            for (int j = 0; j < 4; ++j) {
                const int a = halfStep ? j : 2 * j;
                EXPECT_EQ(out[j * W], 2 * a + 1);  // componentOrder 1: Y0 Cb Y1 Cr
                EXPECT_EQ(out[j * W + 1], C(a));
            }
            EXPECT_TRUE(out.GuardsIntact());
        }
        FormatterInfo_t info = DecodeInfo(W, 16);
        info.rowBytes2 = 2 * W;
        auto f = MakeOut(twin, info);
        PlanarCall_t call;
        Bytes out(64);
        // The record is required by both twins here, even for a short strip, unlike the
        // single-line calls of ConvertFromPlanar.
        EXPECT_EQ(f->ConvertFromPlanar420(strip.luma.data(), strip.Chroma(), out.data(), 0, 2, nullptr), -2);
        EXPECT_EQ(f->ConvertFromPlanar420(nullptr, strip.Chroma(), out.data(), 0, 2, &call), -2);
        CBaseDCTOutputFormatter_YUV_UCHAR fresh;
        EXPECT_EQ(fresh.ConvertFromPlanar420(strip.luma.data(), strip.Chroma(), out.data(), 0, 2, &call), -1);
        // A size divisor other than 1, 2 or 4 is not an error: the call returns 0 and writes
        // nothing. The loop below confirms this, and also that the three refused calls left the
        // buffer alone.
        info.resolution = 3;
        auto r3 = MakeOut(twin, info);
        EXPECT_EQ(r3->ConvertFromPlanar420(strip.luma.data(), strip.Chroma(), out.data(), 0, 2, &call), 0);
        for (int i = 0; i < 64; ++i) ASSERT_EQ(out[i], 0xEE);
    }
}

TEST(Yuv8ConvertFromPlanar420, ComponentOrderClampAndConversion) {
    const u8 luma[2] = {100, 100}, chroma[2] = {228, 128};
    struct Case {
        u32 order;
        Twin twin;
        bool cbFirst;
    };
    // The twins agree on orders 1 and 2 but part on order 4, where the scalar twin writes luma
    // first and the SSE2 twin chroma first.
    const Case cases[] = {{2, Twin::Base, true}, {2, Twin::Opt, true}, {1, Twin::Base, false},
                          {1, Twin::Opt, false}, {4, Twin::Base, false}, {4, Twin::Opt, true}};
    for (const Case& c : cases) {
        FormatterInfo_t info = DecodeInfo(2, 2);
        info.componentOrder = c.order;
        info.rowBytes2 = 4;
        info.colorConvertEnable = 1;
        info.colorConvertMode = 8;
        auto f = MakeOut(c.twin, info);
        PlanarCall_t call;
        Bytes out(4);
        ASSERT_EQ(f->ConvertFromPlanar420(luma, chroma, out.data(), 0, 1, &call), 0);
        const bool opt = c.twin == Twin::Opt;
        // One pair is enough to trigger conversion in the SSE2 twin: Y 100, Cb 228, Cr 128 become
        // 88, 230, 136. The scalar twin ignores the conversion fields and writes the input bytes.
        const u8 y = opt ? 88 : 100, cb = opt ? 230 : 228, cr = opt ? 136 : 128;
        const std::vector<u8> expect = c.cbFirst ? std::vector<u8>{cb, y, cr, y} : std::vector<u8>{y, cb, y, cr};
        EXPECT_EQ(Pack(out.data(), 4), expect) << c.order;
    }
    // Bytes 0 and 255: the SSE2 twin writes 1 and 254.
    const u8 l2[2] = {0, 255}, c2[2] = {255, 0};
    for (Twin twin : kTwins) {
        FormatterInfo_t info = DecodeInfo(2, 2);
        info.rowBytes2 = 4;
        auto f = MakeOut(twin, info);
        PlanarCall_t call;
        Bytes out(4);
        ASSERT_EQ(f->ConvertFromPlanar420(l2, c2, out.data(), 0, 1, &call), 0);
        const std::vector<u8> expect =
            twin == Twin::Opt ? std::vector<u8>{1, 254, 254, 1} : std::vector<u8>{0, 255, 255, 0};
        EXPECT_EQ(Pack(out.data(), 4), expect);
    }
}

TEST(Yuv8ConvertFromPlanar420, AnyWidthWithinExactPlanes) {
    std::mt19937 rnd(6104);
    for (u32 W = 2; W <= 2000; W += (W < 70 ? 2 : 62))
        for (u32 res : {1u, 2u, 4u})
            for (Twin twin : kTwins) {
                const u32 n = 4;
                FormatterInfo_t info = DecodeInfo(u16(W), 16);
                info.chromaSubSampling = 256;
                info.resolution = res;
                info.rowBytes2 = 2 * W / res + (rnd() % 3) * 4;  // padded rows too
                // Plane lines of the twin's pitch: the SSE2 twin's the width,
                // the scalar twin's rowBytes2 x resolution / 2.
                const std::size_t S = twin == Twin::Opt ? W : std::size_t(info.rowBytes2) * res / 2;
                // The last line of each plane ends at its width, without the padding up to the
                // pitch, so a read that runs on into the missing padding leaves the allocation.
                std::vector<u8> luma((2 * n - 1) * S + W), chroma((n - 1) * S + W);
                for (auto& b : luma) b = u8(rnd());
                for (auto& b : chroma) b = u8(rnd());
                info.colorConvertEnable = 1;
                info.colorConvertMode = 8;
                auto f = MakeOut(twin, info);
                PlanarCall_t call;
                // Field chroma with phase 1 and both edges set: the plan then takes no chroma line
                // above or below the strip, which matters because these planes, unlike those of
                // Strip, have no margin.
                call.chromaPerLine = 0;
                call.chromaPhase = 1;
                call.topEdge = call.bottomEdge = 1;
                call.lineStep = 1;
                // The SSE2 twin rounds its row distance down to a multiple of 16, so for rowBytes2
                // 20 the rows lie 16 bytes apart. This test checks bounds, not contents, so
                // overlapping rows do no harm.
                const std::size_t R = twin == Twin::Opt ? (info.rowBytes2 & ~15u) : info.rowBytes2;
                // At quarter size a strip of n lines gives n / 2 rows, as each row stands for four
                // luma lines and n counts two of them.
                const u32 rows = res == 4 ? n / 2 : n;
                Bytes out((rows - 1) * R + info.rowBytes2);
                ASSERT_EQ(f->ConvertFromPlanar420(luma.data(), chroma.data(), out.data(), 0, n, &call), 0);
                ASSERT_TRUE(out.GuardsIntact()) << W << " " << res;
            }
}

TEST(Yuv8ConvertFromPlanar420, ScalarPlanePitchIsTheRowBytesTimesTheSizeOverTwo) {
    // Padded output rows: the scalar twin's plane lines are rowBytes2 x
    // resolution / 2 bytes apart, not the width; each row takes the bytes of
    // its own plane lines (luma line l starts with 3 l + 1, chroma line m
    // with Cb 5 m + 100 and Cr 5 m + 101).
    const u32 W = 16, lines = 4;
    for (u32 cs : {1u, 256u})
        for (u32 res : {1u, 2u, 4u}) {
            FormatterInfo_t info = DecodeInfo(W, 16);
            info.chromaSubSampling = cs;
            info.resolution = res;
            info.componentOrder = 1;
            info.rowBytes2 = 2 * W / res + 8;
            // For width 16 the padded rows are 40, 24 and 16 bytes at sizes 1, 2 and 4, which
            // makes the plane pitch 20, 24 and 32. It differs from the width in all three cases,
            // so using the width by mistake would pick up wrong bytes.
            const std::size_t S = std::size_t(info.rowBytes2) * res / 2;
            // The filler 0xAA marks the padding between lines; 3 l + 1 reaches at most 46 and
            // chroma at most 176 without being equal to 170 on the lines checked.
            std::vector<u8> luma(4 * lines * S, 0xAA), chroma(4 * lines * S, 0xAA);
            for (u32 l = 0; l < 4 * lines; ++l)
                for (u32 x = 0; x < W; ++x) {
                    luma[l * S + x] = u8(3 * l + 1);
                    chroma[l * S + x] = u8(5 * l + 100 + (x % 2));
                }
            auto f = MakeOut(Twin::Base, info);
            PlanarCall_t call;
            call.chromaPerLine = 1;  // 4:2:0: the progressive phase-0 plan, C(r) on row r
            call.lineStep = 1;
            const u32 rows = res == 4 ? lines / 2 : lines;
            Bytes out(rows * info.rowBytes2);
            ASSERT_EQ(f->ConvertFromPlanar420(luma.data(), chroma.data(), out.data(), 0, lines, &call), 0);
            ASSERT_TRUE(out.GuardsIntact());
            for (u32 j = 0; j < rows; ++j) {
                const u32 l = res == 4 ? 4 * j : 2 * j;  // luma line of row j
                const u32 m = cs == 1 ? l : (res == 4 ? 2 * j : j);  // chroma line
                const u8* o = out.data() + j * info.rowBytes2;
                EXPECT_EQ(o[0], 3 * l + 1) << "cs " << cs << " res " << res << " row " << j;
                EXPECT_EQ(o[1], 5 * m + 100) << "cs " << cs << " res " << res << " row " << j;
                EXPECT_EQ(o[3], 5 * m + 101) << "cs " << cs << " res " << res << " row " << j;
            }
        }
}

// --- SSE2 ConvertFromPlanar of three 4:2:0 planes ------------------------------------

TEST(Yuv8ConvertFromPlanarThreePlanes, LinePlans) {
    // Unlike the scalar ConvertFromPlanar420, this path honours cleared edge flags. In the first
    // two cases just bottomEdge differs: row 1 is Avg(0, 2) = 72 when it is clear and C(0) = 60
    // when it is set.
    const PlanCase cases[] = {
        {1, 2, 0, 0, 0, 0, {0, 2}, {C(0), Avg(0, 2)}},
        {1, 2, 0, 0, 0, 1, {0, 2}, {C(0), C(0)}},
        {1, 4, 0, 1, 1, 0, {0, 2, 4, 6}, {C(0), C(0), Avg(0, 2), C(2)}},
        {1, 4, 0, 1, 0, 0, {0, 2, 4, 6}, {Avg(-2, 0), C(0), Avg(0, 2), C(2)}},
        {1, 3, 1, 1, 0, 0, {0, 2, 4}, {Avg(-1, 0), Avg(0, 1), Avg(1, 2)}},
        {1, 3, 1, 1, 0, 1, {0, 2, 4}, {Avg(-1, 0), Avg(0, 1), C(1)}},
        {1, 3, 1, 1, 1, 1, {0, 2, 4}, {C(0), Avg(0, 1), C(1)}},  // topEdge: no line above
        {2, 3, 1, 1, 0, 0, {0, 2, 4}, {C(-1), C(0), C(1)}},       // half size takes C(r - 1)
        {2, 3, 1, 1, 1, 0, {0, 2, 4}, {C(0), C(0), C(1)}},
        {2, 4, 0, 0, 0, 1, {0, 2, 4, 6}, {C(0), C(2), C(2), C(2)}},
        {4, 6, 1, 0, 0, 0, {0, 4, 8}, {C(0), C(2), C(4)}},
        {4, 6, 0, 1, 0, 0, {0, 4, 8}, {C(0), Avg(0, 2), Avg(2, 4)}},  // row 0 alone whatever topEdge
    };
    for (const PlanCase& c : cases) {
        const u32 W = 32;
        Strip strip(W, c.lines);
        FormatterInfo_t info = DecodeInfo(W, 16);
        info.chromaSubSampling = 256;
        info.resolution = c.resolution;
        // The same 64-byte rows for all sizes. Half and quarter rows are thus padded, and the
        // distance is a multiple of 16, which the SSE2 twin's row placement needs to match j x 64.
        info.rowBytes2 = 64;
        auto f = MakeOut(Twin::Opt, info);
        PlanarCall_t call;
        call.chromaPerLine = c.progressive;
        call.chromaPhase = c.phase;
        call.topEdge = c.top;
        call.bottomEdge = c.bottom;
        call.lineStep = 1;
        Bytes out(c.lumaLines.size() * 64);
        ASSERT_EQ(f->ConvertFromPlanar(strip.luma.data(), strip.Cb(), strip.Cr(), out.data(), 0, c.lines, &call), 0);
        ASSERT_TRUE(out.GuardsIntact());
        for (std::size_t j = 0; j < c.lumaLines.size(); ++j) {
            EXPECT_EQ(out[j * 64], 2 * c.lumaLines[j] + 1) << j;
            EXPECT_EQ(out[j * 64 + 1], c.cb[j]) << "row " << j << " res " << c.resolution << " lines " << c.lines;
            // The Cr planes hold Cb + 1 on each line, and this survives the averaging, so the one
            // expected Cb value also checks that the third plane follows the same line plan.
            EXPECT_EQ(out[j * 64 + 3], c.cb[j] + 1) << j;
        }
    }
    // The record is required in this mode.
    Strip strip(32, 2);
    FormatterInfo_t info = DecodeInfo(32, 16);
    info.chromaSubSampling = 256;
    info.rowBytes2 = 64;
    Bytes out(128);
    EXPECT_EQ(MakeOut(Twin::Opt, info)->ConvertFromPlanar(strip.luma.data(), strip.Cb(), strip.Cr(), out.data(), 0, 2, nullptr), -2);
    EXPECT_EQ(out[0], 0xEE);
}

TEST(Yuv8ConvertFromPlanarThreePlanes, QuarterSizeConversionChroma) {
    // Phase 0: the second luma sample of a pair (input 4) with input chroma
    // sample 2; phase 1: with chroma sample 0, the one written.
    const u32 W = 8;
    // With Cb 128 and Cr 128 the conversion leaves luma 100 as it is. With Cb 228 it gives 88, so
    // the output luma reveals which chroma sample was used to convert it.
    std::vector<u8> y(4 * W, 100), cb(4 * W / 2, 128), cr(4 * W / 2, 128);
    // Sample 2 of each chroma line belongs to input pixels 4 and 5. All lines are marked alike, so
    // averaging lines cannot change the outcome.
    for (u32 m = 0; m < 4; ++m) cb[m * W / 2 + 2] = 228;
    for (u32 phase : {0u, 1u}) {
        FormatterInfo_t info = DecodeInfo(W, 16);
        info.chromaSubSampling = 256;
        info.resolution = 4;
        info.rowBytes2 = 16;
        info.colorConvertEnable = 1;
        info.colorConvertMode = 8;
        auto f = MakeOut(Twin::Opt, info);
        PlanarCall_t call;
        call.chromaPerLine = 1;
        call.chromaPhase = phase;
        call.topEdge = 1;
        call.lineStep = 1;
        Bytes out(16);
        ASSERT_EQ(f->ConvertFromPlanar(y.data(), cb.data(), cr.data(), out.data(), 0, 2, &call), 0);
        EXPECT_EQ(out[0], 100);
        // Output byte 2 is the luma of input pixel 4. Phase 0 converts it with its own chroma
        // sample and gives 88; phase 1 converts it with the neutral sample 0 and leaves 100.
        EXPECT_EQ(out[2], phase == 0 ? 88 : 100);
    }
}

TEST(Yuv8ConvertFromPlanarThreePlanes, AnyWidthWithinExactPlanes) {
    std::mt19937 rnd(6108);
    for (u32 W = 2; W <= 2000; W += (W < 70 ? 2 : 62))
        for (u32 res : {1u, 2u, 4u}) {
            const u32 n = 4;
            std::vector<u8> y(2 * n * W), cb(n * W / 2), cr(n * W / 2);
            for (auto* v : {&y, &cb, &cr})
                for (auto& b : *v) b = u8(rnd());
            FormatterInfo_t info = DecodeInfo(u16(W), 16);
            info.chromaSubSampling = 256;
            info.resolution = res;
            // Rounded up to a multiple of 16 so that the SSE2 twin's own rounding down changes
            // nothing: width 10 at full size needs 20 bytes and gets rows of 32.
            info.rowBytes2 = (2 * W / res + 15) & ~15u;
            info.colorConvertEnable = 1;
            info.colorConvertMode = 4;
            auto f = MakeOut(Twin::Opt, info);
            PlanarCall_t call;
            call.chromaPerLine = 1;
            call.chromaPhase = 1;
            // Both edges are set because the chroma planes hold exactly n lines, and a phase 1
            // mean with line -1 or line n would read outside them.
            call.topEdge = call.bottomEdge = 1;
            call.lineStep = 1;
            const u32 rows = res == 4 ? n / 2 : n;
            Bytes out(rows * info.rowBytes2);
            ASSERT_EQ(f->ConvertFromPlanar(y.data(), cb.data(), cr.data(), out.data(), 0, n, &call), 0);
            ASSERT_TRUE(out.GuardsIntact()) << W << " " << res;
        }
}

TEST(Yuv8PlanarSse2, FullSizeLinesMatchTheirRulesAtEveryWidth) {
    // The SSE2 twin's full-size lines (eight pairs at a time, then pair by
    // pair) against the rules written out: interleave, rounding-up chroma
    // means, bytes limited to 1..254 (4:2:2 lines: whole 32-pixel groups).
    std::mt19937 rnd(61030);
    auto limit = [](int v) { return v < 1 ? 1 : (v > 254 ? 254 : v); };
    for (u32 W = 2; W <= 400; W += 2) {
        std::vector<u8> y(8 * W), cb(8 * W / 2), cr(8 * W / 2), cbcr(8 * W);
        // About a quarter of the bytes are forced to 0 or 255, the values that limiting alters, so
        // a missing limit is found at nearly any position instead of by rare chance.
        for (auto* v : {&y, &cb, &cr, &cbcr})
            for (auto& b : *v) b = u8(rnd() % 4 == 0 ? (rnd() % 2 ? 0 : 255) : rnd());
        for (u32 order : {1u, 2u}) {
            const bool cbFirst = order == 2;
            // Compares a packed row with samples supplied by three callables. Pairs below the
            // count given as limited are expected within 1..254 and the rest unchanged, so one
            // checker serves both the 4:2:2 and the 4:2:0 rule.
            auto check = [&](const u8* o, u32 pairs, auto Y, auto Cb, auto Cr, u32 limited) {
                for (u32 i = 0; i < pairs; ++i) {
                    const int b[4] = {Y(2 * i), Cb(i), Y(2 * i + 1), Cr(i)};
                    // Puts the pair in output order: Y0 Cb Y1 Cr, or Cb Y0 Cr Y1 when chroma comes
                    // first.
                    const int want[4] = {cbFirst ? b[1] : b[0], cbFirst ? b[0] : b[1], cbFirst ? b[3] : b[2],
                                         cbFirst ? b[2] : b[3]};
                    for (int k = 0; k < 4; ++k)
                        ASSERT_EQ(o[4 * i + k], i < limited ? limit(want[k]) : want[k]) << W << " pair " << i;
                }
            };
            // 4:2:2 lines.
            FormatterInfo_t info = DecodeInfo(u16(W), 8);
            info.componentOrder = order;
            Bytes a(2 * W);
            ASSERT_EQ(MakeOut(Twin::Opt, info)->ConvertFromPlanar(y.data(), cb.data(), cr.data(), a.data(), 0, 1, nullptr), 0);
            // The limited count is in pairs, 16 for each whole group of 32 pixels. At width 50 the
            // first 16 pairs are limited and the remaining 9 are plain copies.
            check(a.data(), W / 2, [&](u32 x) { return int(y[x]); }, [&](u32 k) { return int(cb[k]); },
                  [&](u32 k) { return int(cr[k]); }, 16 * (W / 32));
            ASSERT_TRUE(a.GuardsIntact());
            // Y plane with a CbCr plane, field phase 0: row 1 the mean of chroma lines 0 and 2.
            FormatterInfo_t p = info;
            p.chromaSubSampling = 256;
            p.rowBytes2 = (2 * W + 15) & ~15u;  // SSE2 rows lie rowBytes2 rounded down to 16 apart
            PlanarCall_t call;
            call.lineStep = 1;
            Bytes b(4 * p.rowBytes2);
            ASSERT_EQ(MakeOut(Twin::Opt, p)->ConvertFromPlanar420(y.data(), cbcr.data(), b.data(), 0, 4, &call), 0);
            auto mean = [](int u, int v) { return (u + v + 1) >> 1; };
            check(b.data() + p.rowBytes2, W / 2, [&](u32 x) { return int(y[2 * W + x]); },
                  [&](u32 k) { return mean(cbcr[2 * k], cbcr[2 * W + 2 * k]); },
                  [&](u32 k) { return mean(cbcr[2 * k + 1], cbcr[2 * W + 2 * k + 1]); }, 0xFFFFFFFFu);
            ASSERT_TRUE(b.GuardsIntact());
        }
        // Ten-bit 4:2:2 lines.
        std::vector<u16> y10(W), cb10(W / 2), cr10(W / 2);
        // Goes past the ten-bit maximum of 1023 on purpose, so that saturation is tested together
        // with rounding.
        for (auto* v : {&y10, &cb10, &cr10})
            for (auto& s : *v) s = u16(rnd() % 1100);
        std::unique_ptr<CDCTOutputFormatter> ten = std::make_unique<COptDCTOutputFormatter_YUV_UCHAR_10BitIn>();
        ASSERT_EQ(ten->Init(DecodeInfo(u16(W), 8)), 0);
        Bytes c(2 * W);
        ASSERT_EQ(ten->ConvertFromPlanar(y10.data(), cb10.data(), cr10.data(), c.data(), 0, 1, nullptr), 0);
        // Rounds ten bits to eight and saturates: 1023 gives 1025 >> 2 = 256, held at 255, which
        // the limit then lowers to 254. These lines are limited at all widths, not just in whole
        // groups.
        auto byte = [](u16 x) { return int(((u32(x) + 2) >> 2) > 255 ? 255 : ((u32(x) + 2) >> 2)); };
        for (u32 i = 0; i < W / 2; ++i) {
            ASSERT_EQ(c[4 * i], limit(byte(y10[2 * i]))) << W;
            ASSERT_EQ(c[4 * i + 1], limit(byte(cb10[i]))) << W;
            ASSERT_EQ(c[4 * i + 3], limit(byte(cr10[i]))) << W;
        }
        ASSERT_TRUE(c.GuardsIntact());
    }
}

TEST(Yuv8ConvertToPlanar, TwinsAgreeOnSixteenBitPlanesAtEveryWidth) {
    // The twins compute the same samples for depths 8 and 10 and limits
    // within the signed range; exact guarded planes, every even width.
    std::mt19937 rnd(61031);
    for (u32 W = 2; W <= 130; W += 2)
        for (u32 depth : {8u, 10u})
            for (u32 order : {1u, 2u}) {
                const u32 lines = 4;
                std::vector<u8> src(2 * W * lines);
                for (auto& b : src) b = u8(rnd());
                FormatterInfo_t info = EngineInfo(u16(W), u16(lines));
                info.bitDepth = u8(depth);
                info.componentOrder = order;
                // The field order and the sample limits are drawn at random but set once per case,
                // before the loop over the twins, so both formatters work from the same
                // description.
                info.fieldOrder = (rnd() % 2) ? 1 : 4;
                info.lumaMin = u16(rnd() % 64);
                info.lumaMax = u16(depth == 10 ? 900 + rnd() % 124 : 200 + rnd() % 56);
                info.chromaMin = u16(rnd() % 64);
                info.chromaMax = u16(depth == 10 ? 900 + rnd() % 124 : 200 + rnd() % 56);
                std::vector<u8> out[2];
                for (Twin twin : kTwins) {
                    // With 16-bit samples luma takes 2 W bytes per line and each chroma plane W,
                    // which makes 4 W bytes per picture line, the size copied out below.
                    Bytes planes(lines * 2 * W + 2 * lines * W);
                    ASSERT_EQ(MakeIn(twin, info)->ConvertToPlanar(src.data(), planes.data(), 0, lines, nullptr), 0);
                    ASSERT_TRUE(planes.GuardsIntact()) << W;
                    // The comparison serves as index: 0 for the scalar result, 1 for the SSE2
                    // result.
                    out[twin == Twin::Opt].assign(planes.data(), planes.data() + lines * 4 * W);
                }
                ASSERT_EQ(out[0], out[1]) << "width " << W << " depth " << depth << " order " << order;
            }
}

TEST(Yuv8ConvertToPlanar, AnEndFarBelowThePlanesIsRefused) {
    std::vector<u8> src(2 * 16 * 4, 77);
    for (Twin twin : kTwins)
        for (u32 code : {2u, 1u}) {
            // Sample code 1 is tried with the SSE2 twin only; code 2 runs on both.
            if (twin == Twin::Base && code == 1) continue;
            FormatterInfo_t info = EngineInfo(16, 4);
            info.planarSampleCode = code;
            Bytes planes(4 * 32 + 2 * 4 * 16);
            // 0xFFFFFFF0 is far beyond the 4 lines of the picture, but reads as -16 when taken as
            // a signed 32-bit number, and a 32-bit product with the pitch wraps. The bounds check
            // must therefore compare it as a large unsigned line number before any address is
            // formed from it.
            EXPECT_EQ(MakeIn(twin, info)->ConvertToPlanar(src.data(), planes.data(), 0, 0xFFFFFFF0u, nullptr), -5);
            EXPECT_TRUE(planes.GuardsIntact());
            for (int i = 0; i < 4 * 32 + 2 * 4 * 16; ++i) ASSERT_EQ(planes[i], 0xEE);
        }
}
