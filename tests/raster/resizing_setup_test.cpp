// The resizing transmogrifier's set-up: work buffer, routine pairs, the
// converter and its line buffer, and the result codes with the state they
// leave.
#include <gtest/gtest.h>

#include <vector>

#include "resizing_rig.h"

using namespace raster_test;
using R = CResizingTransmogrifier;

namespace {

R::Routine Pair(void (CResizingTransmogrifier::*r)()) { return r; }
R::Routine Pair(void (CLMTransmogrifier::*r)()) { return static_cast<R::Routine>(r); }
R::Routine Pair(void (CTransmogrifier::*r)()) { return static_cast<R::Routine>(r); }

std::vector<u32> ConverterParameters(const CResizingTransmogrifier& t) {
    const ComponentTypeConverter& c = *t.converter;
    return {c.sourceType, c.destinationType, c.colorSpace, c.componentOrder, c.fieldOrder, c.width};
}

HostFormat Format(u32 colorSpace, u32 order, u32 type, u32 fieldOrder = 4, u32 geometry = 2,
                  u32 resolution = 1, u32 standard = 2) {
    HostFormat f;
    f.colorSpace = colorSpace;
    f.componentOrder = order;
    f.componentType = type;
    f.fieldOrder = fieldOrder;
    f.rasterGeometry = geometry;
    f.resolution = resolution;
    f.signalStandard = standard;
    return f;
}

}  // namespace

TEST(ResizingSetUp, WorkBufferSizes) {
    struct Case { u32 vcId; HostFormat format; u64 size; };
    const Case cases[] = {
        {82, Format(4, 2, 1), 714496},
        {82, Format(4, 2, 64), 893056},
        {82, Format(4, 2, 1024), 952576},
        {78, Format(2, 8, 1), 349440},
    };
    for (const Case& c : cases) {
        Rig rig;
        ASSERT_EQ(rig.SetUp(Record(c.vcId, 2), c.format, CodecOperation_Encode), 0u);
        EXPECT_EQ(rig.t.workBufferSize, c.size);
        ASSERT_NE(rig.t.workBuffer, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(rig.t.workBuffer) % 16, 0u);
    }
}

TEST(ResizingSetUp, RoutinePairsPerCase) {
    struct Case {
        u32 vcId, standard;
        HostFormat format;
        CodecOperation_t op;
        R::Routine to, from;
    };
    const std::vector<Case> cases = {
        {82, 2, Format(4, 2, 1, 4), CodecOperation_Encode, Pair(&CLMTransmogrifier::CopyFieldsToCodec), Pair(&CLMTransmogrifier::CopyFieldsFromCodec)},
        {82, 2, Format(4, 2, 1, 1), CodecOperation_Encode, Pair(&CLMTransmogrifier::CopyInterleavedToCodec), Pair(&CLMTransmogrifier::CopyInterleavedFromCodec)},
        {97, 2, Format(4, 2, 1, 64), CodecOperation_Encode, Pair(&CLMTransmogrifier::CopyFrameToCodec), Pair(&CLMTransmogrifier::CopyFrameFromCodec)},
        {97, 2, Format(4, 2, 1, 128), CodecOperation_Encode, Pair(&CLMTransmogrifier::CopyFrameFieldsToCodec), Pair(&CLMTransmogrifier::CopyFrameFieldsFromCodec)},
        {82, 2, Format(4, 2, 1, 16), CodecOperation_Encode, Pair(&CLMTransmogrifier::SetSingleFieldCodecBuffer), Pair(&CLMTransmogrifier::CopySingleFieldFromCodec)},
        {97, 2, Format(4, 2, 1, 512), CodecOperation_Decode, Pair(&CLMTransmogrifier::SetSingleFieldCodecBuffer), Pair(&CLMTransmogrifier::CopySingleFieldFromCodec)},
        {78, 2, Format(4, 2, 1, 4), CodecOperation_Encode, Pair(&R::Resample720To352), Pair(&R::Resample352To720)},
        {78, 2, Format(4, 2, 1, 64), CodecOperation_Decode, Pair(&R::Resample720To352Interleaved), Pair(&R::Resample352To720Doubled)},
        {110, 2, Format(4, 2, 1, 2), CodecOperation_Decode, Pair(&R::Resample720To288Interleaved), Pair(&R::Resample288To720Doubled)},
        {112, 8, Format(4, 2, 1, 256, 2, 1, 8), CodecOperation_Decode, Pair(&R::Resample720To288), Pair(&R::Resample288To720)},
        {70, 2, Format(4, 2, 1, 8), CodecOperation_Decode, Pair(&R::CopyToCodecLines), Pair(&R::CopyFromCodecLines)},
        {70, 2, Format(4, 2, 1, 2), CodecOperation_Decode, Pair(&R::CopyToCodecLinesInterleaved), Pair(&R::CopyFromCodecLinesDoubled)},
        {70, 2, Format(4, 2, 1, 16, 2, 2), CodecOperation_Decode, Pair(&R::ComputeLineSizes), Pair(&R::Decimate720To360)},
        {78, 2, Format(4, 2, 1, 32, 2, 2), CodecOperation_Decode, Pair(&R::ComputeLineSizes), Pair(&R::Resample352To360)},
        {110, 8, Format(4, 2, 1, 1024, 2, 2, 8), CodecOperation_Decode, Pair(&R::ComputeLineSizes), Pair(&R::Resample288To360)},
        {82, 2, Format(4, 2, 1, 16, 2, 2), CodecOperation_Decode, Pair(&CLMTransmogrifier::SetHalfSizeCodecBuffer), Pair(&CLMTransmogrifier::CopyHalfSizeFromCodec)},
        {97, 2, Format(4, 2, 1, 512, 2, 2), CodecOperation_Decode, Pair(&CLMTransmogrifier::SetHalfSizeFrameCodecBuffer), Pair(&CLMTransmogrifier::CopyHalfSizeFrameFromCodec)},
        {78, 2, Format(4, 2, 1, 16, 2, 4), CodecOperation_Decode, Pair(&R::ComputeLineSizes), Pair(&R::Resample352To180)},
        {111, 2, Format(4, 2, 1, 512, 2, 4), CodecOperation_Decode, Pair(&R::ComputeLineSizes), Pair(&R::Resample288To180)},
        {70, 8, Format(4, 2, 1, 32, 2, 4, 8), CodecOperation_Decode, Pair(&R::ComputeLineSizes), Pair(&R::Resample720To180)},
        {82, 2, Format(4, 2, 1, 32, 2, 4), CodecOperation_Decode, Pair(&CLMTransmogrifier::SetQuarterSizeCodecBuffer), Pair(&CLMTransmogrifier::CopyQuarterSizeFromCodec)},
        {97, 2, Format(4, 2, 1, 1024, 2, 4), CodecOperation_Decode, Pair(&CLMTransmogrifier::SetQuarterSizeFrameCodecBuffer), Pair(&CLMTransmogrifier::CopyQuarterSizeFrameFromCodec)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.vcId << " order " << c.format.fieldOrder
                                        << " size " << c.format.resolution);
        Rig rig;
        ASSERT_EQ(rig.SetUp(Record(c.vcId, c.standard), c.format, c.op), 0u);
        EXPECT_TRUE(rig.t.toCodecRoutine == c.to);
        EXPECT_TRUE(rig.t.fromCodecRoutine == c.from);
    }
}

TEST(ResizingSetUp, PassThroughForGeometryFourWhateverTheRaster) {
    for (u32 vcId : {82u, 97u, 78u, 110u}) {
        for (u32 type : {1u, 8u, 1024u}) {
            Rig rig;
            ASSERT_EQ(rig.SetUp(Record(vcId, 2), Format(4, 2, type, 16, 4, type == 1 ? 4 : 1),
                                CodecOperation_Decode),
                      0u);
            EXPECT_TRUE(rig.t.toCodecRoutine == Pair(&CTransmogrifier::PassThrough));
            EXPECT_TRUE(rig.t.fromCodecRoutine == Pair(&CTransmogrifier::PassThroughOut));
            EXPECT_EQ(rig.t.workBuffer, nullptr);
            EXPECT_EQ(rig.t.converterActive, 0);
        }
    }
}

TEST(ResizingSetUp, ConverterForSampleTypes) {
    {  // V210 onto 352 pixels, encode: from V210 to 8 bits over the whole raster.
        Rig rig;
        ASSERT_EQ(rig.SetUp(Record(78, 2), Format(4, 2, 1024, 16, 2), CodecOperation_Encode), 0u);
        EXPECT_TRUE(rig.t.toCodecRoutine == Pair(&R::Resample720To352));
        EXPECT_TRUE(rig.t.fromCodecRoutine == Pair(&R::Resample352To720));
        EXPECT_EQ(ConverterParameters(rig.t), (std::vector<u32>{1024, 1, 4, 2, 16, 720}));
        EXPECT_EQ(rig.t.lineBufferSize, 357120u);
        EXPECT_EQ(rig.t.converterActive, 1);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(rig.t.alignedLineBuffer) % 16, 0u);
        EXPECT_GT(rig.t.alignedLineBuffer, static_cast<u8*>(rig.t.lineBuffer));
    }
    {
        Rig rig;
        ASSERT_EQ(rig.SetUp(Record(78, 2), Format(4, 2, 1024, 16, 1), CodecOperation_Encode), 0u);
        EXPECT_EQ(rig.t.lineBufferSize, 349920u);
    }
    for (u32 order : {512u, 1024u}) {
        Rig rig;
        ASSERT_EQ(rig.SetUp(Record(78, 2), Format(4, 2, 1024, order, 2), CodecOperation_Encode), 0u);
        EXPECT_EQ(rig.t.converterActive, 1);
    }
    {  // Split planes: through the converter on encode only.
        Rig enc, dec;
        ASSERT_EQ(enc.SetUp(Record(78, 2), Format(4, 2, 64, 4), CodecOperation_Encode), 0u);
        ASSERT_EQ(dec.SetUp(Record(78, 2), Format(4, 2, 64, 4), CodecOperation_Decode), 0u);
        EXPECT_EQ(enc.t.converterActive, 1);
        EXPECT_EQ(dec.t.converterActive, 0);
    }
    {  // Two fields of 720 pixels: the copy pair takes the host's samples as they are.
        Rig rig;
        ASSERT_EQ(rig.SetUp(Record(82, 2), Format(4, 2, 8, 4), CodecOperation_Encode), 0u);
        EXPECT_EQ(rig.t.converterActive, 0);
    }
}

// The narrow decodes into RGB, of the ratio-named ("JFIF") and the
// TQS-named 352-pixel resolutions alike: the engine gives 8-bit YCbCr, which
// the converter turns into the host's RGB.
TEST(ResizingSetUp, YCbCrToRgbForTheNarrowDecodes) {
    for (u32 id : {78u, 47u}) {
        SCOPED_TRACE(id);
        Rig rig;
        ASSERT_EQ(rig.SetUp(Record(id, 2), Format(2, 8, 1, 8, 2), CodecOperation_Decode), 0u);
        EXPECT_EQ(rig.t.convertToRgb, 1);
        EXPECT_EQ(rig.t.lineBufferSize, 714240u);
        EXPECT_EQ(ConverterParameters(rig.t), (std::vector<u32>{1, 1, 2, 8, 8, 720}));
        EXPECT_EQ(u32(rig.t.hostColorSpace), 4u);
        EXPECT_EQ(u32(rig.t.hostComponentOrder), 2u);
        EXPECT_EQ(u32(rig.t.hostComponentType), 1u);
    }
    {  // Encode from BGRA: nothing.
        Rig rig;
        ASSERT_EQ(rig.SetUp(Record(78, 2), Format(2, 8, 1, 8, 2), CodecOperation_Encode), 0u);
        EXPECT_EQ(rig.t.convertToRgb, 0);
        EXPECT_EQ(rig.t.converterActive, 0);
    }
}

// A layout without line bytes (an RGB colour space with no RGB component
// order) is refused with 16: the 256-byte work buffer it would size holds no
// coded raster, which the RGB step of a narrow decode would otherwise
// describe as 248 lines of 8-bit YCbCr over it.
TEST(ResizingSetUp, ALayoutWithoutLineBytesIsRefused) {
    for (u32 order : {0u, 1u, 2u}) {
        SCOPED_TRACE(order);
        Rig rig;
        EXPECT_EQ(rig.SetUp(Record(113, 2), Format(2, order, 1, 64, 1), CodecOperation_Decode), 16u);
        rig.Frame(486, 2880);
        EXPECT_EQ(rig.In(), 39u);
    }
}

TEST(ResizingSetUp, ResultCodesAndTheStateTheyLeave) {
    Rig rig;
    ASSERT_EQ(rig.SetUp(Record(82, 2), Format(4, 2, 1, 4), CodecOperation_Encode), 0u);
    u8* const firstBuffer = rig.t.workBuffer;
    const R::Routine firstTo = rig.t.toCodecRoutine;
    // 26: no raster; operation unchanged.
    EXPECT_EQ(rig.SetUp(Record(82, 2), Format(4, 2, 1, 1, 2, 2), CodecOperation_Decode), 26u);
    EXPECT_EQ(rig.t.operation, CodecOperation_Encode);
    EXPECT_EQ(rig.t.workBuffer, firstBuffer);
    // 40: standards differ; nothing released or allocated.
    EXPECT_EQ(rig.SetUp(Record(82, 8), Format(4, 2, 1, 4), CodecOperation_Decode), 40u);
    EXPECT_EQ(rig.t.operation, CodecOperation_Decode);
    EXPECT_EQ(rig.t.workBuffer, firstBuffer);
    // 17: geometry 3, before any buffer is touched.
    EXPECT_EQ(rig.SetUp(Record(82, 2), Format(4, 2, 1, 4, 3), CodecOperation_Encode), 17u);
    EXPECT_EQ(rig.t.workBuffer, firstBuffer);
    EXPECT_TRUE(rig.t.toCodecRoutine == firstTo);
    // Custom rasters (no extra lines): geometry 2 gives 17 after the work
    // buffer was renewed; field order 3: 16; resolution 3: 13.
    CompInfo_t custom = Record(82, 2);
    custom.signalStandard = DF_SignalStandard_Custom;
    EXPECT_EQ(rig.SetUp(custom, Format(4, 2, 1, 4, 2, 1, 1024), CodecOperation_Encode), 17u);
    EXPECT_EQ(rig.t.hostExtraLines, 0u);
    EXPECT_NE(rig.t.workBuffer, nullptr);
    EXPECT_EQ(rig.SetUp(custom, Format(4, 2, 1, 3, 1, 1, 1024), CodecOperation_Encode), 16u);
    EXPECT_EQ(rig.SetUp(custom, Format(4, 2, 1, 4, 1, 3, 1024), CodecOperation_Encode), 13u);
    // Half size, field order 512, 352 pixels: 16.
    EXPECT_EQ(rig.SetUp(Record(78, 2), Format(4, 2, 1, 512, 2, 2), CodecOperation_Decode), 16u);
    EXPECT_EQ(rig.SetUp(Record(78, 2), Format(4, 2, 1, 1024, 2, 4), CodecOperation_Decode), 16u);
}

TEST(ResizingSetUp, FramesAreRefusedAfterASetUpThatFailed) {
    Rig rig;
    ASSERT_EQ(rig.SetUp(Record(78, 2), Format(4, 2, 1, 4), CodecOperation_Encode), 0u);
    rig.Frame(496, 1440);
    ASSERT_EQ(rig.In(), 0u);
    // A later set-up fails after renewing the work buffer: the routine pair of
    // the earlier set-up must not run over the new state.
    CompInfo_t custom = Record(82, 2);
    custom.signalStandard = DF_SignalStandard_Custom;
    EXPECT_EQ(rig.SetUp(custom, Format(4, 2, 1, 3, 1, 1, 1024), CodecOperation_Encode), 16u);
    rig.Frame(496, 1440);
    EXPECT_EQ(rig.In(), 39u);
    EXPECT_EQ(rig.Out(), 39u);
    // A fresh transmogrifier answers 39 as well.
    TestTransmogrifier fresh;
    EXPECT_EQ(fresh.TransformIn(rig.hostBuffer.Get(), rig.mid.Get()), 39u);
    EXPECT_EQ(fresh.TransformOut(rig.mid.Get(), rig.hostBuffer.Get()), 39u);
    // A set-up that succeeds again serves frames.
    ASSERT_EQ(rig.SetUp(Record(78, 2), Format(4, 2, 1, 4), CodecOperation_Encode), 0u);
    EXPECT_EQ(rig.In(), 0u);
}

TEST(ResizingSetUp, PairingsWhoseDataCannotMatchAreRefused) {
    // One-field 720 x 496 frame rasters with one-field host orders.
    for (u32 vcId : {97u, 98u, 102u, 103u, 104u})
        for (u32 order : {16u, 32u}) {
            Rig rig;
            EXPECT_EQ(rig.SetUp(Record(vcId, 2), Format(4, 2, 1, order), CodecOperation_Decode), 16u)
                << vcId << " " << order;
        }
    // Single-field 720-pixel rasters with the frame codes 512 and 1024.
    for (u32 vcId : {70u, 56u, 57u, 58u, 59u, 73u})
        for (u32 order : {512u, 1024u}) {
            Rig rig;
            EXPECT_EQ(rig.SetUp(Record(vcId, 8), Format(4, 2, 1, order, 2, 1, 8), CodecOperation_Decode), 16u)
                << vcId << " " << order;
        }
    // Two-field 720-pixel rasters with the frame codes 512 and 1024.
    for (u32 vcId : {82u, 52u})
        for (u32 order : {512u, 1024u})
            for (CodecOperation_t op : {CodecOperation_Encode, CodecOperation_Decode}) {
                Rig rig;
                EXPECT_EQ(rig.SetUp(Record(vcId, 2), Format(4, 2, 1024, order), op), 16u) << vcId << " " << order;
            }
    // Their neighbours stay accepted.
    Rig a, b;
    EXPECT_EQ(a.SetUp(Record(97, 2), Format(4, 2, 1, 512), CodecOperation_Decode), 0u);
    EXPECT_EQ(b.SetUp(Record(70, 2), Format(4, 2, 1, 16), CodecOperation_Decode), 0u);
}

TEST(ResizingSetUp, TheLineBufferStaysWithTheObject) {
    Rig rig;
    ASSERT_EQ(rig.SetUp(Record(78, 2), Format(4, 2, 1, 4), CodecOperation_Encode), 0u);
    EXPECT_EQ(rig.t.lineBuffer, nullptr);
    ASSERT_EQ(rig.SetUp(Record(78, 2), Format(4, 2, 8, 4), CodecOperation_Encode), 0u);
    ASSERT_NE(rig.t.lineBuffer, nullptr);
    ASSERT_EQ(rig.SetUp(Record(78, 2), Format(4, 2, 1, 4), CodecOperation_Encode), 0u);
    EXPECT_NE(rig.t.lineBuffer, nullptr);  // kept, unused, released by the destructor
    EXPECT_EQ(rig.t.converterActive, 0);
}

TEST(ResizingSetUp, ReducedSizesAreDecodesOnly) {
    for (u32 resolution : {2u, 4u})
        for (u32 vcId : {82u, 78u, 110u, 70u}) {
            Rig enc, dec, passThrough;
            EXPECT_EQ(enc.SetUp(Record(vcId, 2), Format(4, 2, 1, 16, 2, resolution), CodecOperation_Encode), 16u);
            EXPECT_EQ(dec.SetUp(Record(vcId, 2), Format(4, 2, 1, 16, 2, resolution), CodecOperation_Decode), 0u);
            EXPECT_EQ(passThrough.SetUp(Record(vcId, 2), Format(4, 2, 1, 16, 4, resolution), CodecOperation_Encode), 0u);
        }
}

// A coded raster that no compressed format can have is refused before it is
// sized or addressed (16), also on the pass-through geometry; one whose work
// buffer would pass 32-bit sizes cannot be had (2). Nothing is allocated.
TEST(ResizingSetUp, CodedRastersOutsideTheirLimitsAreRefusedBeforeAnyBuffer) {
    struct Case {
        const char* label;
        void (*change)(CompInfo_t&);
        u32 geometry;
        u32 result;
    };
    const Case cases[] = {
        {"FieldCount0", [](CompInfo_t& r) { r.fieldCount = 0; }, 2, 16},
        {"FieldCount3", [](CompInfo_t& r) { r.fieldCount = 3; }, 2, 16},
        {"Width0", [](CompInfo_t& r) { r.bufferWidth = 0; }, 2, 16},
        {"WidthHuge", [](CompInfo_t& r) { r.bufferWidth = 0xFFFFFFFFu; }, 2, 16},
        {"WidthHugePassThrough", [](CompInfo_t& r) { r.bufferWidth = 0xFFFFFFFFu; }, 4, 16},
        {"Height65536", [](CompInfo_t& r) { r.bufferHeight = 0x10000; }, 2, 16},
        {"HeightHalf", [](CompInfo_t& r) { r.bufferHeight = 0x80000000u; }, 1, 16},
        {"FirstStoredLine1", [](CompInfo_t& r) { r.firstStoredLine1 = 0x7FFFFFFFu; }, 2, 16},
        {"FirstStoredLine2", [](CompInfo_t& r) { r.firstStoredLine2 = 0x10000; }, 2, 16},
        {"LineAdjust1", [](CompInfo_t& r) { r.lineAdjust1 = 0x80000000u; }, 2, 16},
        {"LineAdjust2", [](CompInfo_t& r) { r.lineAdjust2 = 0xFFFFFFFFu; }, 1, 16},
        // 65535 x 65535 pixels of two fields: past 32-bit sizes.
        {"Past32Bits", [](CompInfo_t& r) { r.bufferWidth = r.bufferHeight = 0xFFFF; }, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CompInfo_t record = Record(82, 2);
        c.change(record);
        Rig rig;
        EXPECT_EQ(rig.SetUp(record, Format(4, 2, 1, 4, c.geometry), CodecOperation_Decode), c.result);
        EXPECT_EQ(rig.t.workBuffer, nullptr);
        EXPECT_EQ(rig.t.workBufferSize, 0u);
    }
    // At the limits the raster is taken, and its work buffer holds zeros
    // until a frame writes it.
    CompInfo_t record = Record(82, 2);
    record.firstStoredLine1 = record.firstStoredLine2 = record.lineAdjust1 = record.lineAdjust2 = 0xFFFF;
    Rig rig;
    EXPECT_EQ(rig.SetUp(record, Format(4, 2, 1, 4), CodecOperation_Decode), 0u);
    ASSERT_NE(rig.t.workBuffer, nullptr);
    for (u64 i = 0; i < rig.t.workBufferSize; ++i) ASSERT_EQ(rig.t.workBuffer[i], 0) << i;
}

// The set-up of the codec names the record whose raster its engine decodes:
// a coded raster of another record is refused (23), the record's is taken.
TEST(ResizingSetUp, AnExpectedRecordRefusesAnotherCodedRaster) {
    const CompInfo_t expected = Record(82, 2);
    struct Case {
        const char* label;
        void (*change)(CompInfo_t&);
        u32 result;
    };
    const Case cases[] = {
        {"Same", [](CompInfo_t&) {}, 0},
        {"FieldCount", [](CompInfo_t& r) { r.fieldCount = 1; }, 23},
        {"Width", [](CompInfo_t& r) { r.bufferWidth = 704; }, 23},
        {"Height", [](CompInfo_t& r) { r.bufferHeight = 296; }, 23},
        {"LineAdjust1", [](CompInfo_t& r) { r.lineAdjust1 = 1; }, 23},
        {"LineAdjust2", [](CompInfo_t& r) { r.lineAdjust2 = 1; }, 23},
        {"FrameLayout", [](CompInfo_t& r) { r.frameLayout = DF_FrameLayout_t(1); }, 23},
        {"FirstStoredLine1", [](CompInfo_t& r) { r.firstStoredLine1 += 1; }, 23},
        {"FirstStoredLine2", [](CompInfo_t& r) { r.firstStoredLine2 += 1; }, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CompInfo_t record = expected;
        c.change(record);
        Rig rig;
        rig.t.ExpectCodedRaster(&expected);
        EXPECT_EQ(rig.SetUp(record, Format(4, 2, 1, 4), CodecOperation_Decode), c.result);
        // Without an expectation the class takes any coded raster inside its limits.
        Rig free;
        EXPECT_EQ(free.SetUp(record, Format(4, 2, 1, 4), CodecOperation_Decode), 0u);
    }
}
