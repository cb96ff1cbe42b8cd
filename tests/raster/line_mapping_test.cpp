// Line mapping with stamped pictures: every host line a distinct flat value,
// followed onto the coded raster and back, with black lines where they go.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "resizing_rig.h"

using namespace raster_test;

namespace {

// Colour space, component order and component type keep the defaults of HostFormat; the tests
// count on two bytes a pixel, so a full row is 1440 bytes. Standard 2 goes with 496 host lines and
// standard 8 with 592.
HostFormat Y8(u32 fieldOrder, u32 geometry = 2, u32 resolution = 1, u32 standard = 2) {
    HostFormat f;
    f.fieldOrder = fieldOrder;
    f.rasterGeometry = geometry;
    f.resolution = resolution;
    f.signalStandard = standard;
    return f;
}

// A record with other first stored lines.
CompInfo_t WithStoredLines(CompInfo_t r, u32 first1, u32 first2) {
    // The record came in by value, so the caller's copy keeps its own lines.
    r.firstStoredLine1 = first1;
    r.firstStoredLine2 = first2;
    return r;
}

// Fills coded row g of the work buffer with Stamp(g) (for decodes).
void StampCoded(Rig& rig, u32 rows) {
    // Relies on codecData and codecRowBytes, which TransformIn brings up to date for the frame, so
    // the tests call In first, then this, then Out.
    for (u32 g = 0; g < rows; ++g)
        std::memset(rig.t.codecData + size_t(g) * rig.t.codecRowBytes, Stamp(g), rig.t.codecRowBytes);
}

}  // namespace

// --- copy pairs -------------------------------------------------------------------------

TEST(LineMapping, TwoFieldsOneAfterTheOtherOnEncode) {
    for (bool carry : {true, false}) {
        Rig rig;
        ASSERT_EQ(rig.SetUp(Record(82, 2), Y8(4), CodecOperation_Encode), 0u);
        rig.Frame(496, 1440, 0, carry);
        ASSERT_EQ(rig.In(), 0u);
        for (u32 f = 0; f < 2; ++f)
            for (u32 r = 0; r < 248; ++r) {
                // A host field is 5 extra lines and 243 picture lines. The extra lines reach coded
                // rows 0 to 4 only when the carry flag is set; otherwise those rows are blackened,
                // and the picture starts at row 5 either way.
                const int want = (r < 5 && !carry) ? kBlack : Stamp(f * 248 + r);
                ASSERT_EQ(rig.Coded(f * 248 + r), want) << "field " << f << " row " << r;
            }
        EXPECT_EQ(rig.t.codecDataSize, 1440u * 248 * 2);
    }
}

TEST(LineMapping, TwoFieldsOneAfterTheOtherOnDecode) {
    for (bool carry : {true, false}) {
        Rig rig;
        ASSERT_EQ(rig.SetUp(Record(82, 2), Y8(4), CodecOperation_Decode), 0u);
        rig.Frame(496, 1440, 0, carry);
        ASSERT_EQ(rig.In(), 0u);
        // Stamping stands in for the decoder and has to lie between In and Out. The host frame
        // already carries stamps of its own, so black extra lines show that Out wrote them.
        StampCoded(rig, 496);
        ASSERT_EQ(rig.Out(), 0u);
        for (u32 k = 0; k < 496; ++k) {
            const int want = (k % 248 < 5 && !carry) ? kBlack : Stamp(k);
            ASSERT_EQ(rig.Host(k, 1440, 1440), want) << k;
        }
    }
}

TEST(LineMapping, SecondFieldOneLineLower) {
    // First stored lines 16 and 279: top 5 and 4.
    const CompInfo_t tqs = Record(32, 2);
    ASSERT_EQ(tqs.firstStoredLine2, 279u);
    Rig enc;
    ASSERT_EQ(enc.SetUp(tqs, Y8(4), CodecOperation_Encode), 0u);
    enc.Frame(496, 1440);
    ASSERT_EQ(enc.In(), 0u);
    // Extra lines are carried only when the coded field has at least 5 rows above the picture.
    // Field 2 has 4, so those rows go black.
    for (u32 r = 0; r < 4; ++r) EXPECT_EQ(enc.Coded(248 + r), kBlack);  // extra lines not carried: 4 < 5
    for (u32 r = 4; r < 247; ++r) ASSERT_EQ(enc.Coded(248 + r), Stamp(248 + 5 + (r - 4))) << r;
    EXPECT_EQ(enc.Coded(248 + 247), kBlack);
    // Decoded into field order 8: the first host block is field 2.
    Rig dec;
    ASSERT_EQ(dec.SetUp(tqs, Y8(8), CodecOperation_Decode), 0u);
    dec.Frame(496, 1440);
    ASSERT_EQ(dec.In(), 0u);
    StampCoded(dec, 496);
    ASSERT_EQ(dec.Out(), 0u);
    for (u32 k = 0; k < 5; ++k) EXPECT_EQ(dec.Host(k, 1440, 1440), kBlack);
    for (u32 k = 5; k < 248; ++k) ASSERT_EQ(dec.Host(k, 1440, 1440), Stamp(4 + (k - 5))) << k;
    for (u32 k = 0; k < 248; ++k) ASSERT_EQ(dec.Host(248 + k, 1440, 1440), Stamp(248 + k)) << k;
}

TEST(LineMapping, SixTwentyFiveLineFields) {
    Rig rig;
    ASSERT_EQ(rig.SetUp(Record(82, 8), Y8(4, 2, 1, 8), CodecOperation_Encode), 0u);
    rig.Frame(592, 1440);
    ASSERT_EQ(rig.In(), 0u);
    // Each 625-line field is 8 extra and 288 picture lines, 296 in total. With 8 coded rows above
    // the picture the extra lines fit too, so 592 rows map one to one.
    for (u32 r = 0; r < 592; ++r) ASSERT_EQ(rig.Coded(r), Stamp(r)) << r;
}

TEST(LineMapping, WithoutExtraLinesNothingIsCarried) {
    Rig rig;
    ASSERT_EQ(rig.SetUp(Record(82, 2), Y8(4, 1), CodecOperation_Encode), 0u);
    // Geometry 1 has no extra lines, 2 x 243 = 486. Carrying is requested but there is nothing to
    // carry, so the 5 coded top rows stay black and coded row 5 takes the first host line of its
    // field.
    rig.Frame(486, 1440, 0, true);
    ASSERT_EQ(rig.In(), 0u);
    for (u32 f = 0; f < 2; ++f) {
        for (u32 r = 0; r < 5; ++r) EXPECT_EQ(rig.Coded(f * 248 + r), kBlack);
        for (u32 r = 5; r < 248; ++r) ASSERT_EQ(rig.Coded(f * 248 + r), Stamp(f * 243 + r - 5));
    }
}

TEST(LineMapping, FrameAndFrameHeldAsTwoHalves) {
    {
        Rig rig;
        ASSERT_EQ(rig.SetUp(Record(97, 2), Y8(64), CodecOperation_Encode), 0u);
        rig.Frame(496, 1440);
        ASSERT_EQ(rig.In(), 0u);
        for (u32 r = 0; r < 496; ++r) ASSERT_EQ(rig.Coded(r), Stamp(r)) << r;
    }
    {
        Rig rig;
        ASSERT_EQ(rig.SetUp(Record(97, 2), Y8(128), CodecOperation_Encode), 0u);
        rig.Frame(496, 1440);
        ASSERT_EQ(rig.In(), 0u);
        for (u32 r = 0; r < 496; ++r) ASSERT_EQ(rig.Coded(r), Stamp(r)) << r;
    }
    // topSum 11: the halves get 5 and 6 top rows (128) or 6 and 5 (256).
    const CompInfo_t eleven = WithStoredLines(Record(97, 2), 30, 0);
    for (u32 order : {128u, 256u}) {
        Rig rig;
        ASSERT_EQ(rig.SetUp(eleven, Y8(order), CodecOperation_Encode), 0u);
        rig.Frame(496, 1440);
        ASSERT_EQ(rig.In(), 0u);
        // An odd total of 11 top rows cannot be shared evenly, and the field order decides which
        // half gets the sixth.
        const u32 tops[2] = {order == 128 ? 5u : 6u, order == 128 ? 6u : 5u};
        for (u32 b = 0; b < 2; ++b) {
            const u32 top = tops[b];
            const u32 lines = 248 - top;
            for (u32 r = 0; r < top - 5; ++r) EXPECT_EQ(rig.Coded(b * 248 + r), kBlack);
            for (u32 r = top - 5; r < top; ++r) EXPECT_EQ(rig.Coded(b * 248 + r), Stamp(b * 248 + r - (top - 5)));
            for (u32 r = 0; r < lines; ++r) ASSERT_EQ(rig.Coded(b * 248 + top + r), Stamp(b * 248 + 5 + r));
        }
    }
}

TEST(LineMapping, SplitPlanesOnEncode) {
    Rig rig;
    HostFormat f = Y8(4);
    f.componentType = 64;
    ASSERT_EQ(rig.SetUp(Record(82, 2), f, CodecOperation_Encode), 0u);
    // Per field block: 248 plane rows of 360 bytes, then 248 lines of 1440.
    const u32 plane = 248 * 360, block = plane + 248 * 1440;
    rig.frame.assign(2 * block, 0);
    for (u32 b = 0; b < 2; ++b)
        for (u32 k = 0; k < 248; ++k) {
            std::memset(rig.frame.data() + b * block + k * 360, Stamp(b * 248 + k), 360);
            std::memset(rig.frame.data() + b * block + plane + k * 1440, Stamp(b * 248 + k), 1440);
        }
    rig.hostBuffer.Reset(rig.h.NewMemoryBuffer(rig.frame.data(), u32(rig.frame.size()), 1440, 0));
    // Switches carrying off, which is why the first 5 rows of each block are expected to be black
    // below.
    rig.hostBuffer->SetTypedProperty(BDA_A6D702CF, tlkFalse);
    rig.mid.Reset(rig.h.NewBuffer());
    ASSERT_EQ(rig.In(), 0u);
    for (u32 b = 0; b < 2; ++b) {
        const u8* coded = rig.t.workBuffer + b * block;
        for (u32 r = 0; r < 5; ++r) {
            // Black needs both parts: the 8-bit lines get the black value and their low bits in
            // the plane are zeroed.
            EXPECT_EQ(LineValue(coded + r * 360, 360), 0) << "plane row " << r;
            EXPECT_EQ(LineValue(coded + plane + r * 1440, 1440), kBlack);
        }
        for (u32 r = 5; r < 248; ++r) {
            ASSERT_EQ(LineValue(coded + r * 360, 360), Stamp(b * 248 + r));
            ASSERT_EQ(LineValue(coded + plane + r * 1440, 1440), Stamp(b * 248 + r));
        }
    }
}

TEST(LineMapping, SingleFieldEncodeCodesTheHostField) {
    struct Case { u32 vcId; u32 order; };
    for (const Case& c : {Case{82, 16}, Case{82, 32}, Case{97, 512}, Case{97, 1024}}) {
        SCOPED_TRACE(testing::Message() << c.vcId << " " << c.order);
        Rig rig;
        ASSERT_EQ(rig.SetUp(Record(c.vcId, 2), Y8(c.order), CodecOperation_Encode), 0u);
        rig.Frame(248, 1440);
        // Written over the work buffer first, so a row that the encode skips keeps 0x77 and fails
        // the check. The raster has room for two fields but the host brings one, so rows 248 to
        // 495 have to be filled with black.
        std::memset(rig.t.workBuffer, 0x77, size_t(rig.t.workBufferSize));  // what no frame wrote
        ASSERT_EQ(rig.In(), 0u);
        for (u32 r = 0; r < 248; ++r) ASSERT_EQ(rig.Coded(r), Stamp(r)) << r;
        for (u32 r = 248; r < 496; ++r) ASSERT_EQ(rig.Coded(r), kBlack) << r;
    }
}

TEST(LineMapping, ReducedSizeCopyPairs) {
    // Half size, frame codes, top1 11 on a 496-line frame raster: top 6 for
    // 512 and 5 for 1024.
    const CompInfo_t eleven = WithStoredLines(Record(97, 2), 30, 0);
    for (u32 order : {512u, 1024u}) {
        Rig rig;
        ASSERT_EQ(rig.SetUp(eleven, Y8(order, 2, 2), CodecOperation_Decode), 0u);
        rig.Frame(248, 720);
        ASSERT_EQ(rig.In(), 0u);
        EXPECT_EQ(rig.t.codecRowBytes, 720u);
        StampCoded(rig, 248);
        ASSERT_EQ(rig.Out(), 0u);
        const u32 top = order == 512 ? 6 : 5;
        const u32 lines = std::min(248 - top, 243u);
        for (u32 k = 0; k < lines; ++k) ASSERT_EQ(rig.Host(5 + k, 720, 720), Stamp(top + k)) << k;
        for (u32 k = 5 + lines; k < 248; ++k) EXPECT_EQ(rig.Host(k, 720, 720), kBlack);
    }
    // Quarter size: top 5 halved up to 3 for 16 and 32; top1 10 quartered to 3 and 2.
    struct Case { u32 vcId; u32 order; u32 top; };
    for (const Case& c : {Case{82, 16, 3}, Case{82, 32, 3}, Case{97, 512, 3}, Case{97, 1024, 2}}) {
        Rig rig;
        ASSERT_EQ(rig.SetUp(Record(c.vcId, 2), Y8(c.order, 2, 4), CodecOperation_Decode), 0u);
        // 120 picture lines under 5 extra lines. At quarter size the decoder delivers 124 rows of
        // 360 bytes, and these are copied line for line without further decimation.
        rig.Frame(125, 360);
        ASSERT_EQ(rig.In(), 0u);
        StampCoded(rig, 124);
        ASSERT_EQ(rig.Out(), 0u);
        for (u32 k = 0; k < 120; ++k) ASSERT_EQ(rig.Host(5 + k, 360, 360), Stamp(c.top + k)) << c.order;
    }
}

TEST(LineMapping, PaddedHostRowsGetThePictureOnDecode) {
    Rig rig;
    ASSERT_EQ(rig.SetUp(Record(82, 2), Y8(4), CodecOperation_Decode), 0u);
    rig.Frame(496, 1600);
    ASSERT_EQ(rig.In(), 0u);
    // Host padding does not reach the codec: coded rows stay at 1440 bytes while the host steps by
    // 1600, with the last 160 bytes of each host row outside the picture.
    EXPECT_EQ(rig.t.codecRowBytes, 1440u);
    StampCoded(rig, 496);
    ASSERT_EQ(rig.Out(), 0u);
    for (u32 k = 0; k < 496; ++k) {
        ASSERT_EQ(rig.Host(k, 1600, 1440), Stamp(k)) << k;
        ASSERT_EQ(LineValue(rig.frame.data() + k * 1600 + 1440, 160), Stamp(k));  // padding kept
    }
}

TEST(LineMapping, HostRowsShorterThanALineAreRefused) {
    Rig rig;
    ASSERT_EQ(rig.SetUp(Record(82, 2), Y8(4), CodecOperation_Encode), 0u);
    rig.Frame(496, 1000);
    // A row of 1000 bytes cannot hold the 1440 of a line; accepting it would make neighbouring
    // lines overlap. The frame is refused before the intermediate buffer gets a description.
    EXPECT_EQ(rig.In(), 1u);
    tlk_ulong rowBytes = 0;
    EXPECT_NE(rig.mid->GetTypedProperty(BDA_RowBytes, &rowBytes), 0u);  // nothing described
}

// --- resizing routines ---------------------------------------------------------------------

TEST(LineMapping, ResampledFieldOnEncode) {
    for (u32 order : {4u, 8u}) {
        Rig rig;
        ASSERT_EQ(rig.SetUp(Record(78, 2), Y8(order), CodecOperation_Encode), 0u);
        rig.Frame(496, 1440);
        ASSERT_EQ(rig.In(), 0u);
        EXPECT_EQ(rig.t.codecRowBytes, 704u);
        // A raster of one field takes one host block: the first for order 4, the second for order
        // 8.
        const u32 base = order == 4 ? 0 : 248;
        // The resizing routines do not carry the extra lines; these rows are black although the
        // host lines above the picture hold stamps. Flat lines keep their value through the
        // resampling, so stamps can still be compared.
        for (u32 r = 0; r < 5; ++r) EXPECT_EQ(rig.Coded(r), kBlack);
        for (u32 r = 5; r < 248; ++r) ASSERT_EQ(rig.Coded(r), Stamp(base + r)) << r;
    }
    // 625 lines: T 8, 288 lines, no bottom.
    Rig rig;
    ASSERT_EQ(rig.SetUp(Record(78, 8), Y8(4, 2, 1, 8), CodecOperation_Encode), 0u);
    rig.Frame(592, 1440);
    ASSERT_EQ(rig.In(), 0u);
    for (u32 r = 0; r < 8; ++r) EXPECT_EQ(rig.Coded(r), kBlack);
    for (u32 r = 8; r < 296; ++r) ASSERT_EQ(rig.Coded(r), Stamp(r));
}

TEST(LineMapping, ResampledFieldOnDecodeFillsBothFields) {
    for (u32 order : {4u, 16u}) {
        Rig rig;
        ASSERT_EQ(rig.SetUp(Record(78, 2), Y8(order), CodecOperation_Decode), 0u);
        rig.Frame(496, 1440);
        ASSERT_EQ(rig.In(), 0u);
        StampCoded(rig, 248);
        ASSERT_EQ(rig.Out(), 0u);
        for (u32 k = 0; k < 5; ++k) EXPECT_EQ(rig.Host(k, 1440, 1440), kBlack);
        for (u32 k = 5; k < 248; ++k) ASSERT_EQ(rig.Host(k, 1440, 1440), Stamp(k));
        for (u32 k = 248; k < 496; ++k)  // field order 16: the second field is left alone
            ASSERT_EQ(rig.Host(k, 1440, 1440), order == 4 ? rig.Host(k - 248, 1440, 1440) : Stamp(k)) << k;
    }
}

TEST(LineMapping, ProgressiveFrameEveryOtherLine) {
    Rig enc;
    ASSERT_EQ(enc.SetUp(Record(78, 2), Y8(64), CodecOperation_Encode), 0u);
    enc.Frame(496, 1440);
    ASSERT_EQ(enc.In(), 0u);
    // For a frame host the 352-pixel raster has 25 rows above the picture, which leaves 248 - 25 =
    // 223 for it.
    for (u32 r = 0; r < 25; ++r) EXPECT_EQ(enc.Coded(r), kBlack);
    for (u32 i = 0; i < 223; ++i) ASSERT_EQ(enc.Coded(25 + i), Stamp(10 + 2 * i)) << i;
    Rig dec;
    ASSERT_EQ(dec.SetUp(Record(78, 2), Y8(64), CodecOperation_Decode), 0u);
    dec.Frame(496, 1440);
    ASSERT_EQ(dec.In(), 0u);
    StampCoded(dec, 248);
    ASSERT_EQ(dec.Out(), 0u);
    for (u32 k = 0; k < 10; ++k) EXPECT_EQ(dec.Host(k, 1440, 1440), kBlack);
    for (u32 i = 0; i < 223; ++i) {
        ASSERT_EQ(dec.Host(10 + 2 * i, 1440, 1440), Stamp(25 + i));
        ASSERT_EQ(dec.Host(11 + 2 * i, 1440, 1440), Stamp(25 + i));
    }
    for (u32 k = 456; k < 496; ++k) EXPECT_EQ(dec.Host(k, 1440, 1440), kBlack) << k;
    // "8:1m": T 5, every picture line written, no bottom lines.
    Rig m;
    ASSERT_EQ(m.SetUp(Record(112, 2), Y8(64), CodecOperation_Encode), 0u);
    m.Frame(496, 1440);
    ASSERT_EQ(m.In(), 0u);
    for (u32 i = 0; i < 243; ++i) ASSERT_EQ(m.Coded(5 + i), Stamp(10 + 2 * i));
    Rig md;
    ASSERT_EQ(md.SetUp(Record(112, 2), Y8(64), CodecOperation_Decode), 0u);
    md.Frame(496, 1440);
    ASSERT_EQ(md.In(), 0u);
    StampCoded(md, 248);
    ASSERT_EQ(md.Out(), 0u);
    for (u32 i = 0; i < 243; ++i) ASSERT_EQ(md.Host(11 + 2 * i, 1440, 1440), Stamp(5 + i));
}

TEST(LineMapping, FrameHalvesOnDecode) {
    Rig rig;
    ASSERT_EQ(rig.SetUp(Record(78, 2), Y8(128), CodecOperation_Decode), 0u);
    rig.Frame(496, 1440);
    ASSERT_EQ(rig.In(), 0u);
    StampCoded(rig, 248);
    ASSERT_EQ(rig.Out(), 0u);
    for (u32 k = 0; k < 5; ++k) EXPECT_EQ(rig.Host(k, 1440, 1440), kBlack);
    for (u32 i = 0; i < 223; ++i) ASSERT_EQ(rig.Host(5 + i, 1440, 1440), Stamp(25 + i));
    for (u32 k = 228; k < 248; ++k) EXPECT_EQ(rig.Host(k, 1440, 1440), kBlack);
    for (u32 k = 248; k < 496; ++k) ASSERT_EQ(rig.Host(k, 1440, 1440), rig.Host(k - 248, 1440, 1440));
}

TEST(LineMapping, HalfAndQuarterSizeDecodes) {
    {
        Rig rig;
        ASSERT_EQ(rig.SetUp(Record(78, 2), Y8(16, 2, 2), CodecOperation_Decode), 0u);
        rig.Frame(248, 720);
        ASSERT_EQ(rig.In(), 0u);
        StampCoded(rig, 248);
        ASSERT_EQ(rig.Out(), 0u);
        for (u32 k = 0; k < 5; ++k) EXPECT_EQ(rig.Host(k, 720, 720), kBlack);
        // Half size reduces only the width. Coded rows and host lines still match one to one.
        for (u32 k = 5; k < 248; ++k) ASSERT_EQ(rig.Host(k, 720, 720), Stamp(k));
    }
    struct Case { u32 standard; u32 lines, extra, first; };
    // Quarter size also takes every second coded row. 120 lines from row 5 end at row 243 of 248;
    // for 625 lines, 144 from row 8 end at row 294 of 296.
    for (const Case& c : {Case{2, 120, 5, 5}, Case{8, 144, 8, 8}}) {
        Rig rig;
        ASSERT_EQ(rig.SetUp(Record(78, c.standard), Y8(16, 2, 4, c.standard), CodecOperation_Decode), 0u);
        rig.Frame(c.lines + c.extra, 360);
        ASSERT_EQ(rig.In(), 0u);
        StampCoded(rig, c.standard == 2 ? 248 : 296);
        ASSERT_EQ(rig.Out(), 0u);
        for (u32 i = 0; i < c.lines; ++i)
            ASSERT_EQ(rig.Host(c.extra + i, 360, 360), Stamp(c.first + 2 * i)) << i;
    }
}

// Decimation keeps whole samples of the layout. The 720-pixel raster of one
// field per frame decodes into 8-bit YCbCr for an RGB host, and its
// half-size pair has no converter step: a BGRA set-up is refused with 23.
TEST(LineMapping, DecimationPicksSamples) {
    struct Case { u32 colorSpace, order; std::vector<u8> want; };
    // The source bytes are 10 to 80. In order 1 they are Y0 Cb0 Y1 Cr0 Y2 Cb2 Y3 Cr2, and Y0, Cb0,
    // Y2, Cr2 are kept: 10, 20, 50, 80. Cb comes from the first pair and Cr from the second. Order
    // 2 picks the same samples in its own layout: 10, 20, 70, 60.
    const std::vector<Case> cases = {{4, 1, {10, 20, 50, 80}}, {4, 2, {10, 20, 70, 60}},
                                     {2, 8, {10, 20, 30, 40}}};
    for (const Case& c : cases) {
        Rig rig;
        HostFormat f = Y8(16, 2, 2);
        f.colorSpace = c.colorSpace;
        f.componentOrder = c.order;
        if (c.colorSpace == 2) {
            EXPECT_EQ(rig.SetUp(Record(70, 2), f, CodecOperation_Decode), 23u);
            continue;
        }
        ASSERT_EQ(rig.SetUp(Record(70, 2), f, CodecOperation_Decode), 0u);
        const u32 R = c.colorSpace == 2 ? 1440 : 720;
        rig.Frame(248, R);
        ASSERT_EQ(rig.In(), 0u);
        std::memset(rig.t.codecData, 0, size_t(rig.t.codecRowBytes) * 248);
        const u8 first[8] = {10, 20, 30, 40, 50, 60, 70, 80};
        std::memcpy(rig.t.codecData + size_t(248 - 243) * rig.t.codecRowBytes, first, 8);
        ASSERT_EQ(rig.Out(), 0u);
        EXPECT_EQ(std::vector<u8>(rig.frame.begin() + 5 * R, rig.frame.begin() + 5 * R + 4), c.want);
    }
}

TEST(LineMapping, BeforeADecodeOnlyTheCodedRasterIsDescribed) {
    Rig rig;
    ASSERT_EQ(rig.SetUp(Record(78, 2), Y8(4), CodecOperation_Decode), 0u);
    rig.Frame(496, 1440);
    const std::vector<u8> before = rig.frame;
    // Before a decode there is nothing to copy, so TransformIn may only set up the description.
    // The fill value and the saved frame catch a write to either buffer.
    std::memset(rig.t.workBuffer, 0x33, size_t(rig.t.workBufferSize));
    ASSERT_EQ(rig.In(), 0u);
    EXPECT_EQ(rig.t.codecRowBytes, 704u);
    // 704 x 248 bytes, a single field and therefore no field offset.
    EXPECT_EQ(rig.t.codecDataSize, 174592u);
    EXPECT_EQ(rig.t.codecFieldOffset, 0u);
    EXPECT_EQ(rig.frame, before);
    for (u64 i = 0; i < rig.t.workBufferSize; ++i) ASSERT_EQ(rig.t.workBuffer[i], 0x33);
}

// --- a coded raster at or below the first active line -----------------------------------

TEST(LineMapping, CodedRasterStartingAtTheFirstActiveLine) {
    CompInfo_t r = Record(78, 2);
    r.bufferHeight = 240;
    r.firstStoredLine1 = 21;  // T = 0
    Rig enc;
    ASSERT_EQ(enc.SetUp(r, Y8(4), CodecOperation_Encode), 0u);
    enc.Frame(496, 1440);
    ASSERT_EQ(enc.In(), 0u);
    for (u32 i = 0; i < 240; ++i) ASSERT_EQ(enc.Coded(i), Stamp(5 + i));
    Rig dec;
    ASSERT_EQ(dec.SetUp(r, Y8(4), CodecOperation_Decode), 0u);
    dec.Frame(496, 1440);
    ASSERT_EQ(dec.In(), 0u);
    StampCoded(dec, 240);
    ASSERT_EQ(dec.Out(), 0u);
    for (u32 b = 0; b < 2; ++b) {
        for (u32 k = 0; k < 5; ++k) EXPECT_EQ(dec.Host(b * 248 + k, 1440, 1440), kBlack);
        for (u32 i = 0; i < 240; ++i) ASSERT_EQ(dec.Host(b * 248 + 5 + i, 1440, 1440), Stamp(i));
        // The 3 host lines that the coded raster does not reach are blackened in both blocks, so
        // nothing of an earlier frame stays visible.
        for (u32 k = 245; k < 248; ++k) EXPECT_EQ(dec.Host(b * 248 + k, 1440, 1440), kBlack);
    }
}

TEST(LineMapping, DownOffsetsOfTheVariants) {
    CompInfo_t r = Record(78, 2);
    r.firstStoredLine1 = 26;  // down 5 for the fields; 46 for the frame codes
    // Alt2 on encode: d 2 for 128, 3 for 256.
    for (u32 order : {128u, 256u}) {
        Rig rig;
        ASSERT_EQ(rig.SetUp(WithStoredLines(r, 46, 0), Y8(order), CodecOperation_Encode), 0u);
        rig.Frame(496, 1440);
        ASSERT_EQ(rig.In(), 0u);
        const u32 unit = order == 128 ? 0 : 248;
        const u32 d = order == 128 ? 2 : 3;
        ASSERT_EQ(rig.Coded(0), Stamp(unit + 5 + d)) << order;
    }
    // Alt on encode: order 2 one line below order 1; 64 starts at X + 4.
    struct Case { u32 order; u32 first; u32 stored; };
    for (const Case& c : {Case{1, 10 + 10, 26}, Case{2, 10 + 10 + 1, 26}, Case{64, 10 + 4, 46}}) {
        Rig rig;
        ASSERT_EQ(rig.SetUp(WithStoredLines(r, c.stored, 0), Y8(c.order), CodecOperation_Encode), 0u);
        rig.Frame(496, 1440);
        ASSERT_EQ(rig.In(), 0u);
        EXPECT_EQ(rig.Coded(0), Stamp(c.first)) << c.order;
        EXPECT_EQ(rig.Coded(1), Stamp(c.first + 2)) << c.order;
    }
    // Half size: 3 for 512, 2 for 1024 (first stored line 46 on the frame codes).
    for (u32 order : {512u, 1024u}) {
        Rig rig;
        ASSERT_EQ(rig.SetUp(WithStoredLines(r, 46, 0), Y8(order, 2, 2), CodecOperation_Decode), 0u);
        rig.Frame(248, 720);
        ASSERT_EQ(rig.In(), 0u);
        StampCoded(rig, 248);
        ASSERT_EQ(rig.Out(), 0u);
        const u32 d = order == 512 ? 3 : 2;
        // On decode the skipped picture lines have no coded source, so they go black together with
        // the 5 extra lines, and coded row 0 lands below them.
        for (u32 k = 0; k < 5 + d; ++k) EXPECT_EQ(rig.Host(k, 720, 720), kBlack);
        EXPECT_EQ(rig.Host(5 + d, 720, 720), Stamp(0));
    }
    // Quarter size: first coded line 248 - 243 = 5, and 0 for a 240-line raster.
    for (u32 height : {248u, 240u}) {
        CompInfo_t q = WithStoredLines(r, 46, 0);
        q.bufferHeight = height;
        Rig rig;
        ASSERT_EQ(rig.SetUp(q, Y8(512, 2, 4), CodecOperation_Decode), 0u);
        rig.Frame(125, 360);
        ASSERT_EQ(rig.In(), 0u);
        StampCoded(rig, height);
        ASSERT_EQ(rig.Out(), 0u);
        // A 240-row raster is shorter than the 243 picture lines, so the start is held at 0 rather
        // than going to -3. Taking every second row gives 5 and 7, or 0 and 2.
        EXPECT_EQ(rig.Host(5, 360, 360), Stamp(height == 248 ? 5 : 0));
        EXPECT_EQ(rig.Host(6, 360, 360), Stamp(height == 248 ? 7 : 2));
    }
}

TEST(LineMapping, NegativeTopCountsSkipLinesInsteadOfWritingBeforeTheRaster) {
    // "8:1m" (first stored line 36) with a two-field host: T = -15.
    Rig enc;
    ASSERT_EQ(enc.SetUp(Record(112, 2), Y8(4), CodecOperation_Encode), 0u);
    enc.Frame(496, 1440);
    ASSERT_EQ(enc.In(), 0u);
    for (u32 i = 0; i < 228; ++i) ASSERT_EQ(enc.Coded(i), Stamp(20 + i)) << i;
    for (u32 i = 228; i < 248; ++i) ASSERT_EQ(enc.Coded(i), kBlack) << i;
    Rig dec;
    ASSERT_EQ(dec.SetUp(Record(112, 2), Y8(4), CodecOperation_Decode), 0u);
    dec.Frame(496, 1440);
    ASSERT_EQ(dec.In(), 0u);
    StampCoded(dec, 248);
    ASSERT_EQ(dec.Out(), 0u);
    for (u32 k = 0; k < 20; ++k) EXPECT_EQ(dec.Host(k, 1440, 1440), kBlack);
    for (u32 i = 0; i < 228; ++i) ASSERT_EQ(dec.Host(20 + i, 1440, 1440), Stamp(i));
    // A one-field 720 x 496 raster with a two-field host: T = -10.
    Rig wide;
    ASSERT_EQ(wide.SetUp(Record(97, 2), Y8(4), CodecOperation_Encode), 0u);
    wide.Frame(496, 1440);
    ASSERT_EQ(wide.In(), 0u);
    for (u32 i = 0; i < 233; ++i) ASSERT_EQ(wide.Coded(i), Stamp(15 + i)) << i;
    for (u32 i = 233; i < 496; ++i) ASSERT_EQ(wide.Coded(i), kBlack) << i;
}

TEST(LineMapping, SplitPlaneDecodesClearTheTwoBitPlanes) {
    // Field order 128: each half opens with 360 x 248 = 89,280 bytes of plane.
    // Field order 64 (doubling): 496 x 360 = 178,560 bytes before the 8-bit lines.
    struct Case { u32 order; u64 plane; bool halves; };
    for (const Case& c : {Case{128, 89280, true}, Case{64, 178560, false}}) {
        Rig rig;
        HostFormat f = Y8(c.order);
        f.componentType = 64;
        ASSERT_EQ(rig.SetUp(Record(78, 2), f, CodecOperation_Decode), 0u);
        // The routine itself has to handle the split layout here; no converter step could clear
        // the planes afterwards.
        ASSERT_EQ(rig.t.converterActive, 0);
        const u64 lines = 496 * 1440;
        // Both layouts come to 892800 bytes, 2 x (89280 + 357120) or 178560 + 714240, and differ
        // only in where the plane bytes lie.
        const u64 size = c.halves ? 2 * (c.plane + lines / 2) : c.plane + lines;
        rig.frame.assign(size_t(size), 0xEE);
        rig.hostBuffer.Reset(rig.h.NewMemoryBuffer(rig.frame.data(), u32(size), 1440, 0));
        rig.mid.Reset(rig.h.NewBuffer());
        ASSERT_EQ(rig.In(), 0u);
        // The coded 2-bit plane (176 x 248 bytes) precedes the coded 8-bit lines.
        std::memset(rig.t.workBuffer, 0x99, 176 * 248);
        for (u32 g = 0; g < 248; ++g)
            std::memset(rig.t.workBuffer + 176 * 248 + g * 704, Stamp(g), 704);
        ASSERT_EQ(rig.Out(), 0u);
        for (u64 i = 0; i < c.plane; ++i) ASSERT_EQ(rig.frame[size_t(i)], 0) << i;
        const u8* lines0 = rig.frame.data() + c.plane;
        if (c.halves) {
            EXPECT_EQ(LineValue(lines0 + 5 * 1440, 1440), Stamp(25));
            // The second half starts right after the first half's lines and opens with a plane of
            // its own, which has to be cleared separately.
            const u8* second = rig.frame.data() + c.plane + 248 * 1440;
            for (u64 i = 0; i < c.plane; ++i) ASSERT_EQ(second[i], 0) << i;
            EXPECT_EQ(LineValue(second + c.plane + 5 * 1440, 1440), Stamp(25));
        } else {
            EXPECT_EQ(LineValue(lines0 + 10 * 1440, 1440), Stamp(25));
            EXPECT_EQ(LineValue(lines0 + 11 * 1440, 1440), Stamp(25));
        }
    }
}

TEST(LineMapping, AFrameOnATwoFieldRasterLeavesNoRowUnwritten) {
    // A progressive host frame (field order 64, and the frame in two halves)
    // on a two-field coded raster: every coded row is written.
    for (u32 order : {64u, 128u, 256u}) {
        Rig rig;
        ASSERT_EQ(rig.SetUp(Record(82, 2), Y8(order), CodecOperation_Encode), 0u);
        rig.Frame(496, 1440);
        // A recognisable fill from before the frame, so rows that no step writes can be told from
        // black or stamped ones.
        std::memset(rig.t.workBuffer, 0x0F, size_t(rig.t.workBufferSize));
        ASSERT_EQ(rig.In(), 0u);
        // Two checks, because a row written only in part reads as mixed, while a row not written
        // at all is still flat and only shows by the fill value in its first byte.
        for (u32 r = 0; r < 496; ++r) ASSERT_NE(rig.Coded(r), kMixed) << order << " row " << r;
        for (u32 r = 0; r < 496; ++r) ASSERT_NE(rig.t.codecData[r * 1440], 0x0F) << order << " row " << r;
    }
}
