// The transmogrifier base: format reading, rasters, row bytes, pass-through,
// line copy and blank lines.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "raster/transmogrifier.h"
#include "raster_test_support.h"

using namespace raster_test;
using standin::Ref;
using standin::StandInHost;

namespace {

// The using-declaration makes BlankLines callable from a test body;
// BoundedBlankLinesStayInsideTheFrame calls it directly on a frame that is too short.
class BaseTransmogrifier : public CTransmogrifier {
public:
    using CTransmogrifier::BlankLines;
};

// Flattens a raster into a list so that one EXPECT_EQ compares it whole and prints both sides on a
// mismatch. The expected lists in the cases below depend on this order, so a change here means
// reordering them too.
std::vector<u32> Fields(const RasterInfo_t& r) {
    return {r.signalStandard, r.fieldCount, r.lines, r.width, r.resolution,
            r.fieldOrder, r.hasExtraLines, r.extraLines, r.firstActiveLine1, r.firstActiveLine2};
}

// One pair of compressed and host formats with the result code expected from ReadDataFormats. The
// raster is listed in the order of Fields and stays empty for a refused pair, since it is then not
// compared.
struct RasterCase {
    u32 codecStandard;
    u32 bufferWidth, bufferHeight;
    u32 hostStandard, resolution, fieldOrder;
    u32 result;
    std::vector<u32> raster;  // when the result is 0
};

}  // namespace

// Rows with standard 1024 get a raster derived from the coded size: 2048 x 1080 at resolution 2
// gives 1024 x 540. The field count follows the field order there: 2 for order 1, 1 for order 64
// and 0 for order 3. Resolution 0 or field order 0 still gives 26.
TEST(TransmogrifierBase, ReadDataFormatsFindsRastersAndBuildsCustomOnes) {
    // The first two rows show how field and frame orders relate: order 1 has two fields of 243
    // lines with 5 extra lines each, order 64 one frame of 486 lines with 10 extra. Both add up to
    // 496 lines, twice the coded height of 248.
    const std::vector<RasterCase> cases = {
        {2, 720, 248, 2, 1, 1, 0, {2, 2, 243, 720, 1, 1, 1, 5, 21, 283}},
        {2, 720, 248, 2, 1, 64, 0, {2, 1, 486, 720, 1, 64, 1, 10, 41, 0}},
        {8, 720, 296, 8, 2, 1, 26, {}},   // half size exists for 16, 32, 512, 1024 only
        {32, 1920, 540, 32, 1, 2, 26, {}},  // 1080i has no field order 2
        {1024, 2048, 1080, 1024, 2, 1, 0, {1024, 2, 540, 1024, 2, 1, 0, 0, 0, 540}},
        {1024, 2048, 1080, 1024, 2, 64, 0, {1024, 1, 540, 1024, 2, 64, 0, 0, 0, 0}},
        {1024, 2048, 1080, 1024, 2, 3, 0, {1024, 0, 540, 1024, 2, 3, 0, 0, 0, 0}},
        {1024, 2048, 1080, 1024, 0, 1, 26, {}},
        {1024, 2048, 1080, 1024, 1, 0, 26, {}},
    };
    for (const RasterCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "standard " << c.codecStandard << " resolution "
                                        << c.resolution << " order " << c.fieldOrder);
        StandInHost h;
        CompInfo_t rec;
        rec.signalStandard = DF_SignalStandard_t(c.codecStandard);
        rec.bufferWidth = c.bufferWidth;
        rec.bufferHeight = c.bufferHeight;
        Ref<IDataFormat> codec(NewCodecFormat(h, rec));
        HostFormat u;
        u.signalStandard = c.hostStandard;
        u.resolution = c.resolution;
        u.fieldOrder = c.fieldOrder;
        Ref<IDataFormat> hostFormat(NewHostFormat(h, u));
        CTransmogrifier t;
        EXPECT_EQ(t.ReadDataFormats(codec.Get(), hostFormat.Get()), c.result);
        // After a refusal hostRaster holds no answer for this pair, so it is compared on success
        // only.
        if (c.result == 0) {
            EXPECT_EQ(Fields(t.hostRaster), c.raster);
        }
    }
}

// Takes a one-field record 352 pixels wide, so that its values differ from the 720-pixel host
// raster and a mix-up of the two sides would show. The host attributes checked at the end are the
// defaults of HostFormat.
TEST(TransmogrifierBase, ReadDataFormatsCopiesTheCompressedAttributes) {
    StandInHost h;
    const CompInfo_t rec = Record(78, 2);  // "15:1s"
    Ref<IDataFormat> codec(NewCodecFormat(h, rec));
    Ref<IDataFormat> hostFormat(NewHostFormat(h, {}));
    CTransmogrifier t;
    ASSERT_EQ(t.ReadDataFormats(codec.Get(), hostFormat.Get()), 0u);
    EXPECT_EQ(t.codecVcId, 78u);
    EXPECT_STREQ(t.codecName, "15:1s");
    EXPECT_STREQ(t.codecFamily, "JFIF");
    EXPECT_EQ(t.codecBufferWidth, 352u);
    EXPECT_EQ(t.codecBufferHeight, 248u);
    EXPECT_EQ(t.codecFieldCount, 1u);
    EXPECT_EQ(t.codecFirstStoredLine1, 16u);
    EXPECT_EQ(u32(t.codecFrameLayout), 4u);
    EXPECT_EQ(u32(t.hostComponentOrder), 2u);
    EXPECT_EQ(u32(t.hostRasterGeometry), 2u);
}

// A refused format must leave the object as the last good set-up left it. The second call asks for
// Decode while the first asked for Encode, so the final check also shows that the operation is
// stored only once the formats have been read.
TEST(TransmogrifierBase, AFormatWithoutRasterKeepsThePreviousRaster) {
    StandInHost h;
    Ref<IDataFormat> codec(NewCodecFormat(h, Record(82, 2)));
    Ref<IDataFormat> first(NewHostFormat(h, {}));
    HostFormat bad;
    // Resolution 2 together with field order 1 has no raster in standard 2, which is what provokes
    // the 26.
    bad.resolution = 2;
    bad.fieldOrder = 1;
    Ref<IDataFormat> second(NewHostFormat(h, bad));
    CTransmogrifier t;
    ASSERT_EQ(t.SetDataFormats(codec.Get(), first.Get(), CodecOperation_Encode), 0u);
    const std::vector<u32> before = Fields(t.hostRaster);
    EXPECT_EQ(t.SetDataFormats(codec.Get(), second.Get(), CodecOperation_Decode), 26u);
    EXPECT_EQ(Fields(t.hostRaster), before);
    EXPECT_EQ(t.operation, CodecOperation_Encode);
}

// Packed rows are width times bytes per pixel, such as 720 x 2 = 1440 for 8-bit Cb Y0 Cr Y1. V210
// rows grow in steps of 128 bytes per 48 pixels: 720 pixels are 15 steps or 1920 bytes, and 721
// need a 16th, 2048. The overflow rows sit next to the limit: 0x40000001 pixels of 4 bytes pass 32
// bits and give 0, while 0x7FFFFFFF pixels of 2 bytes still fit as 0xFFFFFFFE.
TEST(TransmogrifierBase, ComputeRowBytesCases) {
    struct Case { u32 width, colorSpace, type, order, bytes; };
    const Case cases[] = {
        {720, 4, 1, 2, 1440},  {720, 2, 1, 4, 2880},  {720, 2, 16, 8, 5760},
        {720, 2, 8, 128, 4320}, {720, 4, 1024, 2, 1920}, {721, 4, 1024, 2, 2048},
        {1920, 4, 64, 1, 3840}, {720, 4, 3, 1, 0},      {720, 2, 1, 1, 0},
        {720, 1, 1, 0, 720},    {720, 8, 1, 16, 2160},  {720, 4, 32, 2, 5760},
        {720, 16, 1, 2, 0},     {48, 4, 1024, 2, 128},   {49, 4, 1024, 2, 256},
        // Host widths at the edges: the widest line a frame can have, and
        // rows that 32 bits cannot describe (no layout: 0).
        {65535, 4, 1024, 2, 174848}, {65535, 2, 16, 8, 524280},
        {0x80000000u, 4, 1024, 2, 0}, {0xFFFFFFFFu, 8, 1024, 2, 0}, {0x40000001u, 2, 1, 4, 0},
        {0x7FFFFFFFu, 4, 1, 2, 0xFFFFFFFEu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTransmogrifier::ComputeRowBytes(c.width, c.colorSpace, c.type, c.order), c.bytes)
            << c.width << " " << c.colorSpace << " " << c.type << " " << c.order;
}

// The arguments are signal standard, resolution and field order. Standard 1024 has no entry to
// find, so null is the right answer here; ReadDataFormats builds those rasters from the coded size
// instead.
TEST(TransmogrifierBase, FindRasterInfoLooksAtItsArgumentsOnly) {
    const RasterInfo_t* r = CTransmogrifier::FindRasterInfo(8, 4, 1024);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->lines, 144u);
    EXPECT_EQ(r->width, 180u);
    EXPECT_EQ(CTransmogrifier::FindRasterInfo(1024, 1, 1), nullptr);
}

// --- blank lines ---------------------------------------------------------------

namespace {
// The expected bytes of one repeat, as they lie in memory, and the pixels they cover. Both are
// needed to turn a line width into a byte count.
struct BlankCase {
    u32 colorSpace, order, type;
    std::vector<u8> pattern;  // bytes of one pattern
    u32 pixels;               // pixels of one pattern
};

// Lays 16-bit samples out low byte first, so that they can be compared byte by byte with the
// frame: 4096 becomes 0x00, 0x10.
std::vector<u8> Words(std::initializer_list<u16> words) {
    std::vector<u8> b;
    for (u16 w : words) {
        b.push_back(u8(w & 0xFF));
        b.push_back(u8(w >> 8));
    }
    return b;
}
}  // namespace

// Every layout is written into rows with 8 spare bytes at the end, which shows both that the
// pattern repeats across the line and that the row stride is kept apart from the line width.
TEST(TransmogrifierBase, FillBlankLinesWritesThePatternOfEachLayout) {
    const std::vector<BlankCase> cases = {
        {2, 4, 1, {255, 16, 16, 16}, 1},
        {2, 4, 64, {255, 16, 16, 16}, 1},
        {2, 4, 2, Words({0, 16, 16, 16}), 1},
        {2, 4, 16, Words({65535, 4096, 4096, 4096}), 1},
        {2, 4, 8, Words({16384, 0, 0, 0}), 1},
        {2, 8, 1, {16, 16, 16, 255}, 1},
        {2, 8, 4, Words({4096, 4096, 4096, 65535}), 1},
        {2, 8, 8, Words({0, 0, 0, 16384}), 1},
        {2, 8, 2, Words({16, 16, 16, 0}), 1},
        {4, 1, 1, {16, 128, 16, 128}, 2},
        {8, 1, 4, Words({4096, 32768, 4096, 32768}), 2},
        {4, 1, 8, Words({0, 0, 0, 0}), 2},
        {4, 2, 1, {128, 16, 128, 16}, 2},
        {4, 2, 64, {128, 16, 128, 16}, 2},
        {8, 2, 2, Words({128, 16, 128, 16}), 2},
        {4, 2, 4, Words({32768, 4096, 32768, 4096}), 2},
        {8, 2, 1024, {0x00, 0x02, 0x01, 0x20, 0x40, 0x00, 0x08, 0x04,
                      0x00, 0x02, 0x01, 0x20, 0x40, 0x00, 0x08, 0x04}, 6},
    };
    for (const BlankCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.colorSpace << "/" << c.order << "/" << c.type);
        CTransmogrifier t;
        t.hostColorSpace = DF_ColorSpace_t(c.colorSpace);
        t.hostComponentOrder = DF_ColorComponentOrder_t(c.order);
        t.hostComponentType = DF_ComponentType_t(c.type);
        // 24 is a multiple of 1, 2 and 6, the pattern widths used above, so no case ends in a
        // partial pattern.
        const u32 pixels = 24, lines = 3;
        // For V210 this is 24 / 6 = 4 patterns of 16 bytes, 64 in all; for 8-bit Cb Y0 Cr Y1 it is
        // 12 patterns of 4 bytes, 48.
        const u32 lineBytes = pixels / c.pixels * u32(c.pattern.size());
        const u32 rowBytes = lineBytes + 8;
        std::vector<u8> buf(rowBytes * lines, 0xEE);
        EXPECT_EQ(t.FillBlankLines(buf.data(), i32(pixels), i32(lines), i32(rowBytes)), 0u);
        for (u32 l = 0; l < lines; ++l) {
            for (u32 b = 0; b < lineBytes; ++b)
                ASSERT_EQ(buf[l * rowBytes + b], c.pattern[b % c.pattern.size()]) << l << " " << b;
            // The spare bytes must keep their fill value; a writer that ran on to the row stride
            // would overwrite them.
            for (u32 b = lineBytes; b < rowBytes; ++b) ASSERT_EQ(buf[l * rowBytes + b], 0xEE);
        }
    }
}

// A pixel count that is no multiple of the pattern width is rounded down: 721 pixels hold 360
// patterns of two pixels, which is 1440 bytes of the 1444-byte row.
TEST(TransmogrifierBase, FillBlankLinesCountsWholePatterns) {
    CTransmogrifier t;
    t.hostColorSpace = DF_ColorSpace_YCbCr601;
    t.hostComponentOrder = DF_ColorComponentOrder_CbY0CrY1;
    t.hostComponentType = DF_ComponentType_UChar;
    std::vector<u8> buf(1444 * 3, 0xEE);
    EXPECT_EQ(t.FillBlankLines(buf.data(), 721, 3, 1444), 0u);
    for (u32 l = 0; l < 3; ++l) {
        for (u32 b = 0; b < 1440; ++b) ASSERT_EQ(buf[l * 1444 + b], (b % 2 == 0) ? 128 : 16);
        EXPECT_EQ(buf[l * 1444 + 1440], 0xEE);  // the 721st pixel is left as it was
    }
    // V210: 120 patterns for 720 pixels, 166 (996 pixels) for 1000.
    t.hostColorSpace = DF_ColorSpace_YCbCr709;
    t.hostComponentType = DF_ComponentType_V210;
    // At 16 bytes a pattern the written part ends at 120 x 16 = 1920 and 166 x 16 = 2656. Checking
    // the bytes on either side of that end pins it exactly.
    for (const auto& [pixels, bytes] : {std::pair<i32, u32>{720, 1920}, {1000, 2656}}) {
        std::vector<u8> line(3000, 0xEE);
        EXPECT_EQ(t.FillBlankLines(line.data(), pixels, 1, 3000), 0u);
        EXPECT_NE(line[bytes - 1], 0xEE);
        EXPECT_EQ(line[bytes], 0xEE) << pixels;
    }
}

// The codes tell which attribute has no pattern: 10 the colour space, 11 the component order, 15
// the component type. The line count is looked at first, so colour space 1 gives 10 for two lines
// but 0 for none.
TEST(TransmogrifierBase, FillBlankLinesResultCodes) {
    struct Case { u32 colorSpace, order, type; i32 lines; u32 result; };
    const Case cases[] = {
        {4, 2, 16, 2, 15}, {2, 4, 1024, 2, 15}, {4, 1, 1024, 2, 15}, {2, 1, 1, 2, 11},
        {4, 4, 1, 2, 11},  {1, 1, 1, 2, 10},    {1, 1, 1, 0, 0},      {4, 2, 16, 0, 0},
        {2, 1, 1, -3, 0},  {4, 2, 1, -1, 0},    {4, 2, 1, 2, 0},
    };
    for (const Case& c : cases) {
        CTransmogrifier t;
        t.hostColorSpace = DF_ColorSpace_t(c.colorSpace);
        t.hostComponentOrder = DF_ColorComponentOrder_t(c.order);
        t.hostComponentType = DF_ComponentType_t(c.type);
        std::vector<u8> buf(64 * 2, 0xEE);
        EXPECT_EQ(t.FillBlankLines(buf.data(), 16, c.lines, 64), c.result);
        // Nothing may be written on a refusal, nor when there are no lines to fill.
        if (c.result != 0 || c.lines <= 0) {
            for (u8 b : buf) ASSERT_EQ(b, 0xEE);
        }
    }
}

TEST(TransmogrifierBase, CopyLinesModes) {
    std::vector<u8> src(1440 * 10);
    for (size_t i = 0; i < src.size(); ++i) src[i] = u8(i / 1440 * 16 + i % 7);
    {  // equal strides: one block
        std::vector<u8> dst(1440 * 10, 0);
        EXPECT_EQ(CTransmogrifier::CopyLines(src.data(), 1440, dst.data(), 1440, 10, 0), 0u);
        EXPECT_EQ(dst, src);
    }
    {  // narrower destination: the first bytes of each line
        std::vector<u8> dst(720 * 10, 0);
        EXPECT_EQ(CTransmogrifier::CopyLines(src.data(), 1440, dst.data(), 720, 10, 0), 0u);
        for (u32 l = 0; l < 10; ++l)
            ASSERT_EQ(std::memcmp(dst.data() + l * 720, src.data() + l * 1440, 720), 0);
    }
    // The stride check comes before the line count: zero lines give 1 here, but 0 in the next
    // block where the strides match.
    for (i32 lines : {10, 0}) {  // wider destination: refused, also with no lines
        std::vector<u8> dst(1440 * 10, 0);
        EXPECT_EQ(CTransmogrifier::CopyLines(src.data(), 720, dst.data(), 1440, lines, 0), 1u);
        for (u8 b : dst) ASSERT_EQ(b, 0);
    }
    // A negative count must be treated like zero and never reach a copy as a huge unsigned size.
    for (i32 lines : {0, -2}) {
        std::vector<u8> dst(1440, 0);
        EXPECT_EQ(CTransmogrifier::CopyLines(src.data(), 1440, dst.data(), 1440, lines, 0), 0u);
        for (u8 b : dst) ASSERT_EQ(b, 0);
    }
    {  // mode 1 exchanges the lines of each pair
        std::vector<u8> dst(1440 * 4, 0);
        EXPECT_EQ(CTransmogrifier::CopyLines(src.data(), 1440, dst.data(), 1440, 4, 1), 0u);
        // Entry l is the source line expected at destination line l.
        const int order[4] = {1, 0, 3, 2};
        for (int l = 0; l < 4; ++l)
            ASSERT_EQ(std::memcmp(dst.data() + l * 1440, src.data() + order[l] * 1440, 1440), 0);
    }
    {  // any other mode copies nothing
        // The result is still 0, so a caller cannot tell from the code that no line was moved.
        std::vector<u8> dst(1440 * 4, 0);
        EXPECT_EQ(CTransmogrifier::CopyLines(src.data(), 1440, dst.data(), 1440, 4, 2), 0u);
        for (u8 b : dst) ASSERT_EQ(b, 0);
    }
}

// Only the description is handed over, not the pixels: codecData must be the very pointer set as
// hostData, and the frame's contents are never read.
TEST(TransmogrifierBase, PassThroughCopiesTheCurrentHostDescription) {
    CTransmogrifier t;
    u8 frame[16];
    t.hostRowBytes = 1440;  // as computed when the host gave 0
    t.hostFieldOffset = 12;
    t.hostData = frame;
    t.hostDataSize = 16;
    t.hostA6D702CF = tlkFalse;
    t.PassThrough();
    EXPECT_EQ(t.codecRowBytes, 1440u);
    EXPECT_EQ(t.codecFieldOffset, 12u);
    EXPECT_EQ(t.codecData, frame);
    EXPECT_EQ(t.codecDataSize, 16u);
    EXPECT_EQ(t.codecA6D702CF, tlkFalse);
}

TEST(TransmogrifierBase, BaseTransformInComputesRowBytesAndDescribesTheHostFrame) {
    StandInHost h;
    Ref<IDataFormat> codec(NewCodecFormat(h, Record(82, 2)));
    Ref<IDataFormat> hostFormat(NewHostFormat(h, {}));
    CTransmogrifier t;
    ASSERT_EQ(t.SetDataFormats(codec.Get(), hostFormat.Get(), CodecOperation_Encode), 0u);
    std::vector<u8> frame(1440 * 496);
    // The row bytes are passed as 0 so that the transmogrifier has to work them out itself: 720
    // pixels x 2 bytes = 1440.
    Ref<IBuffer> in(h.NewMemoryBuffer(frame.data(), u32(frame.size()), 0, 0));
    Ref<IBuffer> mid(h.NewBuffer());
    EXPECT_EQ(t.TransformIn(in.Get(), mid.Get()), 0u);
    tlk_ulong rowBytes = 0;
    void* data = nullptr;
    mid->GetTypedProperty(BDA_RowBytes, &rowBytes);
    mid->GetTypedProperty(BDA_DataPointer, &data);
    EXPECT_EQ(rowBytes, 1440u);
    // The same address on the intermediate buffer shows that the base class describes the host
    // frame in place instead of copying it.
    EXPECT_EQ(data, frame.data());
    EXPECT_EQ(t.TransformOut(mid.Get(), in.Get()), 0u);
}

// The bound comes from hostData and hostDataSize, so both must be set before the call. Five lines
// are asked of a three-line frame; the unclipped rest would run 2880 bytes past its end, straight
// through the guard.
TEST(TransmogrifierBase, BoundedBlankLinesStayInsideTheFrame) {
    BaseTransmogrifier t;
    t.hostColorSpace = DF_ColorSpace_YCbCr601;
    t.hostComponentOrder = DF_ColorComponentOrder_CbY0CrY1;
    t.hostComponentType = DF_ComponentType_UChar;
    GuardedBuffer frame(1440 * 3);
    t.hostData = frame.data();
    t.hostDataSize = u32(frame.size());
    t.BlankLines(frame.data(), 720, 5, 1440);  // two lines too many
    EXPECT_TRUE(frame.GuardsIntact());
    // The last byte has the odd offset 4319, where the black pattern holds 16, so the third line
    // was filled to its end and not dropped by the clipping.
    EXPECT_EQ(frame.data()[1440 * 3 - 1], 16);
}

// Uses new and delete so that the destructor runs inside the test body, on an object that never
// had a set-up.
TEST(TransmogrifierBase, DestroyingWithoutWorkBufferFreesNothing) {
    auto* t = new CTransmogrifier;
    EXPECT_EQ(t->workBuffer, nullptr);
    EXPECT_EQ(t->workBufferSize, 0u);
    delete t;
}
