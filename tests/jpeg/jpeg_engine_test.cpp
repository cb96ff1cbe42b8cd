// The engine context: error texts, pixel sizes, the raster table, the
// field-order codes, the set-ups and the setters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "jpeg/jpeg_engine.h"
#include "jpeg_test_support.h"
#include "transform/dct_input_formatter.h"
#include "transform/dct_output_formatter.h"

using namespace jpeg_test;

// The buffer is prefilled with 'x' so that the zero padding can be told from bytes that were never
// written. The last error is set beforehand to show that fetching the text for another code
// returns 0 and leaves the stored error at -3.
TEST(JpegErrorText, CopiesTheWholeSlotIntoALargeBuffer) {
    CJpegEngine engine;
    engine.SetLastError(-3);
    char buffer[300];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(engine.GetErrorText(-16, buffer, 300), 0);
    EXPECT_STREQ(buffer, "JPEG Error: Invalid Parameter Code");
    // The text has 34 characters, so the loop checks indices 34 to 254: the rest of the 255-byte
    // slot is zero, not just the one terminator.
    for (u32 i = std::strlen(buffer); i < 255; ++i) ASSERT_EQ(buffer[i], '\0') << i;
    EXPECT_EQ(buffer[255], 'x');  // 255 bytes, no more
    EXPECT_EQ(engine.GetLastError(), -3);
}

TEST(JpegErrorText, EveryCodeHasItsText) {
    // The index is the negated error code, so -16 is entry 16. Code -10 is inside the range but
    // its text is empty, and the comparison expects exactly that.
    const char* expected[18] = {
        "JPEG Opertion Successful", "JPEG Error: SOI not Found",
        "JPEG Error: Invalid Huffman Code found in Stream", "JPEG Error: Invalid Video Standard",
        "JPEG Error: Invalid VC ID", "JPEG Error: Generated Encode Frame too Large",
        "JPEG Error: Input Buffer Unaligned", "JPEG Error: Output Buffer Unaligned",
        "JPEG Error: Invalid Set Row Bytes", "JPEG Error: Invalid InterField Gap", "",
        "JPEG Error: Error Memory Operation", "JPEG Error: Error Threading Not Supported",
        "JPEG Error: Error In Bit Stuffing", "JPEG Error: Error Operation Not supported",
        "JPEG Error: Invalid Tent Filter Flag", "JPEG Error: Invalid Parameter Code",
        "JPEG Error: Error huffman table reading"};
    CJpegEngine engine;
    for (i32 c = 0; c < 18; ++c) {
        char buffer[255];
        engine.GetErrorText(-c, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, expected[c]) << -c;
    }
}

// A buffer shorter than the text gets a terminated prefix, never more than
// its length; a null buffer or a length of 0 gets nothing.
TEST(JpegErrorText, AShortBufferGetsATerminatedPrefixWithinItsLength) {
    CJpegEngine engine;
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    // A length of 10 leaves nine characters plus the terminator, which is why the text stops at
    // "JPEG Erro"; buffer[10] is the first byte outside the given length.
    engine.GetErrorText(-1, buffer, 10);
    EXPECT_STREQ(buffer, "JPEG Erro");
    EXPECT_EQ(buffer[10], 'x');
    std::memset(buffer, 'x', sizeof buffer);
    // With a length of 1 the terminator takes the only byte.
    engine.GetErrorText(-1, buffer, 1);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], 'x');
    std::memset(buffer, 'x', sizeof buffer);
    // With a length of 0 there is no room even for the terminator, so the first byte must stay as
    // it was.
    engine.GetErrorText(-1, buffer, 0);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(engine.GetErrorText(-1, nullptr, 10), 0);
}

TEST(JpegErrorText, AnUnknownCodeGivesTheEmptyText) {
    CJpegEngine engine;
    char buffer[10];
    std::memset(buffer, 'x', sizeof buffer);
    // A positive code and -18, one past the last text, are both out of range. Just the terminator
    // is written here: buffer[1] keeps its 'x', while a known code also pads the bytes after its
    // text.
    engine.GetErrorText(5, buffer, 10);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], 'x');
    engine.GetErrorText(-18, buffer, 10);
    EXPECT_EQ(buffer[0], '\0');
}

TEST(PixelSizeFactor, BaseBySpaceTimesFactorByType) {
    // The columns are type, space and expected bytes, where the result is a base for the space
    // times a factor for the type. Space 2 has the base 4, so type 4 (factor 2) gives 8 and type
    // 32 (factor 4) gives 16. Space 16 and the types 0 and 128 have no size and give 0.
    struct Case { u32 type, space; i32 bytes; } cases[] = {
        {1, 1, 1}, {1, 2, 4}, {1, 4, 2}, {1, 8, 2}, {1, 16, 0},
        {64, 4, 2}, {1024, 8, 2}, {2, 4, 4}, {4, 2, 8}, {8, 8, 4}, {16, 1, 2},
        {32, 4, 8}, {32, 2, 16}, {128, 4, 0}, {0, 4, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CJpegEngine::PixelSizeFactor(c.type, c.space), c.bytes) << c.type << " " << c.space;
}

TEST(ResolutionRasterTable, PairsByIdWithTheTwoStandards) {
    // Rows come in twos for one id, standard 2 first and standard 8 second, so the row count has
    // to be even for i + 1 to stay inside the table. Code that holds the first row of an id relies
    // on this order to reach the other standard.
    for (u32 i = 0; i < kResolutionRasterCount; i += 2) {
        const ResolutionRaster_t& a = ResolutionRasterTable[i];
        const ResolutionRaster_t& b = ResolutionRasterTable[i + 1];
        EXPECT_EQ(a.vcId, b.vcId);
        EXPECT_STREQ(a.name, b.name);
        EXPECT_EQ(a.fieldCount, b.fieldCount);
        EXPECT_EQ(a.width, b.width);
        EXPECT_EQ(a.targetFieldBytes, b.targetFieldBytes);
        EXPECT_EQ(a.signalStandard, 2u);
        EXPECT_EQ(b.signalStandard, 8u);
        // Three properties must agree for a row: the id test, a name beginning with 'p' and a
        // target field size other than 0. Adding a row that has one without the others breaks
        // this.
        EXPECT_EQ(IsRatioNamedId(a.vcId), a.name[0] == 'p') << a.name;
        EXPECT_EQ(IsRatioNamedId(a.vcId), a.targetFieldBytes != 0) << a.name;
        // The height of 243 is checked on the standard 2 row of the pair, since the two standards
        // differ in height.
        EXPECT_EQ(IsSingleFieldId(a.vcId), a.fieldCount == 1 && a.height == 243) << a.name;
    }
    // Each encode row's target is its raster's target.
    for (const EncodeResolution_t& row : EncodeResolutionTable) {
        const ResolutionRaster_t* r = FindResolutionRaster(row.vcId);
        ASSERT_NE(r, nullptr) << row.vcId;
        EXPECT_EQ(r->targetFieldBytes, row.targetFieldBytes) << row.vcId;
    }
}

// The table's last row has a name that differs from TQS70 by one letter; the lookup of 32 must
// still end at the row named TQS70. An id without a row gives null, so callers have to test the
// result.
TEST(ResolutionRasterTable, IdThirtyTwoIsTQS70NeverTQS70h) {
    const ResolutionRaster_t* r = FindResolutionRaster(32);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->name, "TQS70");
    EXPECT_STREQ(ResolutionRasterTable[kResolutionRasterCount - 1].name, "TQS70h");
    EXPECT_EQ(FindResolutionRaster(200), nullptr);
    const ResolutionRaster_t* m = FindResolutionRaster(110);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->name, "p10:1m");
    EXPECT_EQ(m->width, 288);
    // The lookup returns the first row of the pair, so m[1] is the standard 8 row of the same id.
    EXPECT_EQ(m[1].height, 288);
    EXPECT_EQ(m[1].extraLines, 8);
}

TEST(FieldOrderCodes, EncodeAndDecodeMappings) {
    // Host orders 128 and 256 become 4 and 8 at 625 lines and change places at 525. For 512 and
    // 1024 the 525-line decode mapping also depends on the size: 512 gives 32 at full size but 16
    // at half size. Orders 2 and 64 both become 1, and values without a mapping, such as 7, come
    // back unchanged.
    struct Case { u32 host, e625, e525, d625, d525Full, d525Half; } cases[] = {
        {2, 1, 1, 1, 1, 1},     {64, 1, 1, 1, 1, 1},       {128, 4, 8, 4, 8, 8},
        {256, 8, 4, 8, 4, 4},   {512, 16, 32, 16, 32, 16}, {1024, 32, 16, 32, 16, 32},
        {1, 1, 1, 1, 1, 1},     {16, 16, 16, 16, 16, 16},  {7, 7, 7, 7, 7, 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeFieldOrderCode(c.host, 8), c.e625) << c.host;
        EXPECT_EQ(EncodeFieldOrderCode(c.host, 2), c.e525) << c.host;
        // With the 625-line mapping the size argument must make no difference, so sizes 1 and 2
        // share one expected column.
        EXPECT_EQ(DecodeFieldOrderCode(c.host, true, 1), c.d625) << c.host;
        EXPECT_EQ(DecodeFieldOrderCode(c.host, true, 2), c.d625) << c.host;
        EXPECT_EQ(DecodeFieldOrderCode(c.host, false, 1), c.d525Full) << c.host;
        EXPECT_EQ(DecodeFieldOrderCode(c.host, false, 2), c.d525Half) << c.host;
    }
}

// Before a set-up there is no formatter and no transform to call, while the factory and the tables
// already exist.
TEST(JpegEngineConstruction, StartsWithoutFormatsAndWithItsTables) {
    CJpegEngine engine;
    EXPECT_EQ(engine.fieldEndMarker, 0xD9);
    EXPECT_EQ(engine.headerless, 0);
    EXPECT_EQ(engine.geometryPending, 1);
    EXPECT_EQ(engine.previousFieldBytes, 0u);
    EXPECT_EQ(engine.flagC, 1);
    EXPECT_EQ(engine.flagD, 1);
    EXPECT_EQ(engine.filterFlag, 0u);
    EXPECT_EQ(engine.inputInfo.singleField, 1u);
    EXPECT_EQ(engine.inputFormatter, nullptr);
    EXPECT_EQ(engine.forwardDCT, nullptr);
    ASSERT_NE(engine.factory, nullptr);
    ASSERT_NE(engine.encodeResolutions, nullptr);
    EXPECT_EQ(std::memcmp(engine.encodeResolutions, EncodeResolutionTable, sizeof EncodeResolutionTable), 0);
    // The quantiser tables and the block buffer must start on 16-byte boundaries.
    for (const void* p : {static_cast<const void*>(engine.quantLuma), static_cast<const void*>(engine.quantChroma),
                          static_cast<const void*>(engine.quantLumaF), static_cast<const void*>(engine.quantChromaF),
                          static_cast<const void*>(engine.encodeBlocks), static_cast<const void*>(engine.permutedQuant[3])})
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
    // Magnitude extension: size 1 at 0 and 1, size 2 at 2 to 5, size 10 at the end.
    EXPECT_EQ(engine.magnitudeTable[0], -1);
    EXPECT_EQ(engine.magnitudeTable[1], 1);
    // The entries for size s start at index 2^s - 2 and the s magnitude bits are added to that.
    // Size 2 covers indices 2 to 5 with -3, -2, 2, 3; size 10 starts at 1022, and its largest
    // bits, 1023, lead to index 2045.
    EXPECT_EQ(engine.magnitudeTable[2], -3);
    EXPECT_EQ(engine.magnitudeTable[5], 3);
    EXPECT_EQ(engine.magnitudeTable[1022], -1023);
    EXPECT_EQ(engine.magnitudeTable[2045], 1023);
}

TEST(JpegEngineSetFilterFlag, AcceptsZeroAndOneOnly) {
    Codec c;
    ASSERT_EQ(c.Init(82, 2, 2), 0);
    EXPECT_EQ(c.engine().SetFilterFlag(1), 0);
    EXPECT_EQ(c.engine().GetFilterFlag(), 1u);
    EXPECT_EQ(c.engine().inputFormatter->chromaFilter, 1u);
    // A refused value sets the last error but keeps the flag accepted before, so the engine and
    // its formatter do not drift apart.
    EXPECT_EQ(c.engine().SetFilterFlag(2), -15);
    EXPECT_EQ(c.engine().GetLastError(), -15);
    EXPECT_EQ(c.engine().GetFilterFlag(), 1u);
    EXPECT_EQ(c.engine().SetFilterFlag(-1), -15);
    EXPECT_EQ(c.engine().GetFilterFlag(), 1u);
}

TEST(JpegEngineSetEncodeFormat, FillsTheParameterBlocks) {
    Codec c;
    ASSERT_EQ(c.Init(82, 8, 128), 0);
    CJpegEngine& e = c.engine();
    EXPECT_EQ(e.activeRaster, &e.raster625);
    EXPECT_EQ(e.format->fieldOrder, 4u);         // 128 at 625 lines
    EXPECT_EQ(e.inputInfo.fieldOrder, 128u);     // the formatter keeps the host's value
    // The counts follow from the coded field: 296 lines / 8 = 37 block rows, and 720 pixels / 16 =
    // 45 MCU columns.
    EXPECT_EQ(e.inputInfo.lines, 296);
    EXPECT_EQ(e.inputInfo.width, 720);
    EXPECT_EQ(e.inputInfo.blockRows, 37);
    EXPECT_EQ(e.inputInfo.mcuColumns, 45);
    EXPECT_EQ(e.inputInfo.singleField, 0u);
    EXPECT_EQ(e.inputInfo.mcuLayout, 8u);
    EXPECT_EQ(e.inputInfo.lumaMin, 1);
    EXPECT_EQ(e.inputInfo.chromaMax, 254);
    EXPECT_EQ(e.inputInfo.bitDepth, 8);
    EXPECT_EQ(e.inputInfo.use601Matrix, 1u);
    EXPECT_EQ(e.dctInfo.flagA, 2);
    EXPECT_EQ(e.dctInfo.blocksPerMcu, 4u);
    EXPECT_EQ(e.dctInfo.clampCoefficients, 1u);
    ASSERT_NE(e.inputFormatter, nullptr);
    EXPECT_EQ(e.inputFormatter->ready, 1u);
    EXPECT_EQ(e.inputFormatter->mcuLayout, 8u);
}

// For a single-field id the host's order 1024 is replaced by 1, both in the format and in the
// formatter's block; a two-field id keeps the host's value in the latter. The component type goes
// in as 2 and comes out as 1.
TEST(JpegEngineSetEncodeFormat, SingleFieldIdsEncodeOneFrameOrder) {
    Codec c;
    c.format = Yuv8Format(2, 1024, 1);
    c.format.componentType = 2;
    ASSERT_EQ(c.codec.Initialize(&c.format, FindCompInfoRecord(78, 2), 1), 0);
    EXPECT_EQ(c.engine().format->fieldOrder, 1u);
    EXPECT_EQ(c.engine().format->resolution, 1u);
    EXPECT_EQ(c.engine().format->componentType, 1u);
    EXPECT_EQ(c.engine().inputInfo.fieldOrder, 1u);
    EXPECT_EQ(c.engine().inputInfo.singleField, 1u);
    EXPECT_EQ(c.engine().inputInfo.lines, 248);
}

TEST(JpegEngineSetEncodeFormat, AnotherStandardFails) {
    Codec c;
    // The rasters are selected by hand because the test calls SetEncodeFormat directly. The
    // format's standard is 32, neither of the two that have rasters.
    c.codec.SelectRasters(82);
    CJpegEngine& e = c.engine();
    UncompressedFormat_t f = Yuv8Format(32, 2);
    EXPECT_EQ(e.SetEncodeFormat(&f, FindCompInfoRecord(82, 2)), -3);
    EXPECT_EQ(e.GetLastError(), -3);
}

// A formatter whose answer depends only on the set-up's parameters refuses
// the field orders that reach it unmapped: the set-up fails with
// "not supported" instead of every frame being coded from stale blocks.
TEST(JpegEngineSetEncodeFormat, AFieldOrderTheFormatterRefusesFailsTheSetUp) {
    for (u32 order : {16u, 32u, 512u, 1024u}) {
        for (u32 id : {82u, 97u}) {
            Codec c;
            EXPECT_EQ(c.Init(id, 2, order), -14) << id << " " << order;
            EXPECT_EQ(c.engine().GetLastError(), -14);
        }
    }
    // The same id and standard with order 256 succeed, so the failures above come from the field
    // order.
    Codec ok;
    EXPECT_EQ(ok.Init(97, 2, 256), 0);
}

TEST(JpegEngineSetDecodeFormat, SingleFieldRgbDecodesInto8BitYCbCr) {
    Codec c;
    c.format = Yuv8Format(2, 2, 1);
    c.format.colorSpace = 2;
    c.format.componentOrder = 4;
    const CompInfo_t* record = FindCompInfoRecord(110, 2);
    ASSERT_NE(record, nullptr);
    CJpegEngine& e = c.engine();
    c.codec.SelectRasters(110);
    ASSERT_EQ(e.SetDecodeFormat(&c.format, record), 0);
    EXPECT_EQ(e.forcedUcharOutput, 1);
    EXPECT_EQ(e.singleFieldId, 1);
    EXPECT_EQ(e.bytesPerPixelOut, 2u);
    EXPECT_EQ(e.outputInfo.componentOrder, 2u);
    EXPECT_EQ(e.outputInfo.colorConvertMode, 4u);
    ASSERT_NE(e.outputFormatter, nullptr);
    EXPECT_EQ(e.outputFormatter->ready, 1u);
    // The host's 4000 bytes are overridden: the engine and the formatter both use the packed line
    // of 288 pixels at 2 bytes, 576 in all.
    e.SetOutputRowBytes(4000);
    EXPECT_EQ(e.outputRowBytes, 288u * 2);
    EXPECT_EQ(e.outputFormatter->rowBytes, 288u * 2);
}

TEST(JpegEngineSetDecodeFormat, FieldOrderCodesBySizeAt525Lines) {
    for (u32 resolution : {1u, 2u}) {
        Codec c;
        c.format = Yuv8Format(2, 512, 1);
        c.format.resolution = resolution;
        c.codec.SelectRasters(82);
        ASSERT_EQ(c.engine().SetDecodeFormat(&c.format, FindCompInfoRecord(82, 2)), 0);
        // The format holds the engine's code, which depends on the size, while the output block
        // keeps the host's 512.
        EXPECT_EQ(c.engine().format->fieldOrder, resolution == 1 ? 32u : 16u);
        EXPECT_EQ(c.engine().outputInfo.fieldOrder, 512u);
        EXPECT_EQ(c.engine().outputInfo.singleField, 0u);
    }
    // The seven ids decoded with the 625-line mapping.
    Codec t;
    t.format = Yuv8Format(2, 512, 1);
    t.codec.SelectRasters(32);
    ASSERT_EQ(t.engine().SetDecodeFormat(&t.format, FindCompInfoRecord(32, 2)), 0);
    EXPECT_EQ(t.engine().format->fieldOrder, 16u);
    // Here the output block carries the mapped code 16, unlike id 82 above, where it keeps the
    // host's 512.
    EXPECT_EQ(t.engine().outputInfo.fieldOrder, 16u);
}

// The setters are called after the set-up and must update the engine's own value and the
// formatter's copy alike; the row bytes go into two formatter fields.
TEST(JpegEngineSetters, RowBytesAndFieldOffsetReachTheFormatters) {
    Codec c;
    ASSERT_EQ(c.Init(82, 2, 2), 0);
    CJpegEngine& e = c.engine();
    EXPECT_EQ(e.SetInputRowBytes(1536), 0);
    EXPECT_EQ(e.SetInputFieldOffset(64), 0);
    EXPECT_EQ(e.inputRowBytes, 1536u);
    EXPECT_EQ(e.inputFormatter->rowBytes, 1536u);
    EXPECT_EQ(e.inputFormatter->rowBytes2, 1536u);
    EXPECT_EQ(e.inputFieldOffset, 64u);
    EXPECT_EQ(e.inputFormatter->fieldOffset, 64u);
}
