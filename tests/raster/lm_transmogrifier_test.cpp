// The line-mapping transmogrifier by itself: its set-up, window pairs and
// the copy pairs it installs.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "raster/lm_transmogrifier.h"
#include "resizing_rig.h"

using namespace raster_test;
using LM = CLMTransmogrifier;

namespace {

// Drives one line-mapping transmogrifier without an engine, so the tests can read its chosen
// routines, codec pointers and work buffer directly. SetUp builds both formats and returns the
// result code, 0 being success. Frame lays out stamped host lines and wraps them in a host buffer.
// The tests then call TransformIn, stand in for the codec by writing rows or leaving the stamps,
// and call TransformOut. The host buffer works on the memory of `frame` itself, so results are
// read back from there, and the vector must not be resized while that buffer is in use.
struct LmRig {
    standin::StandInHost h;
    CLMTransmogrifier t;
    std::vector<u8> frame;
    standin::Ref<IBuffer> host, mid;

    u32 SetUp(const CompInfo_t& record, const HostFormat& f, CodecOperation_t op) {
        standin::Ref<IDataFormat> c(NewCodecFormat(h, record));
        standin::Ref<IDataFormat> u(NewHostFormat(h, f));
        return t.SetDataFormats(c.Get(), u.Get(), op);
    }
    void Frame(u32 lines, u32 rowBytes, u32 gap = 0) {
        frame.assign(size_t(lines) * rowBytes + gap, 0);
        for (u32 k = 0; k < lines; ++k) {
            const size_t at = size_t(k) * rowBytes + (k >= lines / 2 ? gap : 0);
            std::memset(frame.data() + at, Stamp(k), rowBytes);
        }
        host.Reset(h.NewMemoryBuffer(frame.data(), u32(frame.size()), rowBytes, gap));
        mid.Reset(h.NewBuffer());
    }
    // Finds line k by the same rule as Frame, so rowBytes, gap and lines must be the values Frame
    // was given.
    int Host(u32 k, u32 rowBytes, u32 gap, u32 lines) const {
        return LineValue(frame.data() + size_t(k) * rowBytes + (k >= lines / 2 ? gap : 0), rowBytes);
    }
};

HostFormat Y8(u32 order, u32 geometry = 2, u32 resolution = 1) {
    HostFormat f;
    f.fieldOrder = order;
    f.rasterGeometry = geometry;
    f.resolution = resolution;
    return f;
}

}  // namespace

TEST(LineMappingTransmogrifier, SetUpResults) {
    CompInfo_t custom = Record(82, 2);
    custom.signalStandard = DF_SignalStandard_Custom;
    HostFormat f = Y8(4);
    f.signalStandard = 1024;
    {
        LmRig rig;
        // A marker value: the 0 expected below shows that set-up reset the field before it
        // returned 17, while the pass-through case further down must leave the 7 alone.
        rig.t.hostExtraLines = 7;
        EXPECT_EQ(rig.SetUp(custom, f, CodecOperation_Encode), 17u);  // no extra lines in the raster
        EXPECT_EQ(rig.t.hostExtraLines, 0u);
        EXPECT_NE(rig.t.workBuffer, nullptr);
    }
    {
        LmRig rig;
        rig.t.hostExtraLines = 7;
        f.rasterGeometry = 4;
        EXPECT_EQ(rig.SetUp(Record(82, 2), Y8(4, 4), CodecOperation_Encode), 0u);
        // The pass-through routines belong to the base class, so their pointers are cast to the
        // derived routine type before they can be compared.
        EXPECT_TRUE(rig.t.lineToCodecRoutine == static_cast<LM::Routine>(&CTransmogrifier::PassThrough));
        EXPECT_TRUE(rig.t.lineFromCodecRoutine == static_cast<LM::Routine>(&CTransmogrifier::PassThroughOut));
        EXPECT_EQ(rig.t.workBuffer, nullptr);
        EXPECT_EQ(rig.t.hostExtraLines, 7u);
    }
    {
        LmRig rig;
        HostFormat three = Y8(4, 1, 3);
        three.signalStandard = 1024;
        EXPECT_EQ(rig.SetUp(custom, three, CodecOperation_Encode), 13u);
        // The same rig takes three refused set-ups in a row, so a result must not depend on the
        // failure before it.
        HostFormat order3 = Y8(3, 1);
        order3.signalStandard = 1024;
        EXPECT_EQ(rig.SetUp(custom, order3, CodecOperation_Encode), 16u);
        EXPECT_EQ(rig.SetUp(Record(82, 8), Y8(4), CodecOperation_Encode), 40u);
    }
}

TEST(LineMappingTransmogrifier, WindowOrCopyPairByTheTopLines) {
    CompInfo_t atTop = Record(82, 2);
    atTop.bufferHeight = 240;
    atTop.firstStoredLine1 = 21;
    atTop.firstStoredLine2 = 283;  // topSum 0
    LmRig window;
    ASSERT_EQ(window.SetUp(atTop, Y8(4), CodecOperation_Decode), 0u);
    EXPECT_TRUE(window.t.lineToCodecRoutine == &LM::MapLines);
    EXPECT_TRUE(window.t.lineFromCodecRoutine == &LM::FillMargins);
    CompInfo_t higher = atTop;
    // Moving just this line from 283 to 282 is enough to lose the window: the lines then go
    // through the copy routine instead of being mapped in place.
    higher.firstStoredLine2 = 282;  // one line higher in the second field
    LmRig copy;
    ASSERT_EQ(copy.SetUp(higher, Y8(4), CodecOperation_Decode), 0u);
    EXPECT_TRUE(copy.t.lineToCodecRoutine == &LM::CopyFieldsToCodec);
}

TEST(LineMappingTransmogrifier, MapLinesAndFillMargins) {
    CompInfo_t atTop = Record(82, 2);
    atTop.bufferHeight = 240;
    atTop.firstStoredLine1 = 21;
    atTop.firstStoredLine2 = 283;
    LmRig rig;
    ASSERT_EQ(rig.SetUp(atTop, Y8(4), CodecOperation_Decode), 0u);
    const u32 R = 1440, gap = 2880;
    rig.Frame(496, R, gap);
    ASSERT_EQ(rig.t.TransformIn(rig.host.Get(), rig.mid.Get()), 0u);
    // The window lies in the host frame itself, past the 5 extra lines, at byte 7200.
    EXPECT_EQ(rig.t.codecData, rig.frame.data() + 5 * R);
    EXPECT_EQ(rig.t.codecFieldOffset, gap + 8 * R);
    EXPECT_EQ(rig.t.codecRowBytes, R);
    EXPECT_LE(u64(rig.t.codecData - rig.frame.data()) + rig.t.codecDataSize, rig.frame.size());
    // No codec has written here, so Frame's stamps play the decoded lines. TransformOut may
    // blacken the margins but must leave the window untouched.
    ASSERT_EQ(rig.t.TransformOut(rig.mid.Get(), rig.host.Get()), 0u);
    for (u32 b = 0; b < 2; ++b) {
        // Each block of 248 lines is 5 black, 240 picture and 3 black lines.
        for (u32 k = 0; k < 5; ++k) EXPECT_EQ(rig.Host(b * 248 + k, R, gap, 496), kBlack);
        for (u32 k = 5; k < 245; ++k) EXPECT_EQ(rig.Host(b * 248 + k, R, gap, 496), Stamp(b * 248 + k));
        for (u32 k = 245; k < 248; ++k) EXPECT_EQ(rig.Host(b * 248 + k, R, gap, 496), kBlack);
    }
}

TEST(LineMappingTransmogrifier, CopyPairsThatWouldOverrunTheWorkBufferAreNotInstalled) {
    // A one-field coded raster with a two-field host arrangement.
    for (u32 order : {4u, 8u, 1u, 2u}) {
        LmRig rig;
        EXPECT_EQ(rig.SetUp(Record(97, 2), Y8(order), CodecOperation_Encode), 16u) << order;
    }
    // The record itself is not what gets refused: with host field order 64 the same record sets up
    // and gets the frame copy routine.
    LmRig frame;
    EXPECT_EQ(frame.SetUp(Record(97, 2), Y8(64), CodecOperation_Encode), 0u);
    EXPECT_TRUE(frame.t.lineToCodecRoutine == &LM::CopyFrameToCodec);
}

TEST(LineMappingTransmogrifier, FramesOnlyAfterASetUpThatSucceeded) {
    LmRig rig;
    // Valid buffers are in place first, so the 39 and 41 below come from the absent set-up.
    rig.Frame(496, 1440);
    EXPECT_EQ(rig.t.TransformIn(rig.host.Get(), rig.mid.Get()), 39u);
    EXPECT_EQ(rig.t.TransformOut(rig.mid.Get(), rig.host.Get()), 41u);
    ASSERT_EQ(rig.SetUp(Record(82, 2), Y8(4), CodecOperation_Encode), 0u);
    EXPECT_EQ(rig.t.TransformIn(rig.host.Get(), rig.mid.Get()), 0u);
    for (u32 r = 0; r < 496; ++r)
        ASSERT_EQ(LineValue(rig.t.workBuffer + r * 1440, 1440), Stamp(r)) << r;
}

TEST(LineMappingTransmogrifier, QuarterSizeAtTheHostsStride) {
    CompInfo_t atTop = Record(82, 2);
    atTop.firstStoredLine1 = 21;
    atTop.firstStoredLine2 = 283;
    LmRig rig;
    ASSERT_EQ(rig.SetUp(atTop, Y8(16, 2, 4), CodecOperation_Decode), 0u);
    EXPECT_TRUE(rig.t.lineToCodecRoutine == &LM::SetQuarterSizeWorkBuffer);
    // 125 lines are the 5 extra lines plus 120 picture lines, at a quarter of the 1440-byte row.
    rig.Frame(125, 360);
    ASSERT_EQ(rig.t.TransformIn(rig.host.Get(), rig.mid.Get()), 0u);
    EXPECT_EQ(rig.t.codecRowBytes, 360u);
    EXPECT_EQ(rig.t.codecDataSize, 360u * 120);
    // Stamps four rows more than the host has room for: its last line, 124, takes row 119, so rows
    // 120 to 123 have nowhere to go.
    for (u32 g = 0; g < 124; ++g) std::memset(rig.t.codecData + g * 360, Stamp(100 + g), 360);
    ASSERT_EQ(rig.t.TransformOut(rig.mid.Get(), rig.host.Get()), 0u);
    for (u32 k = 0; k < 5; ++k) EXPECT_EQ(LineValue(rig.frame.data() + k * 360, 360), kBlack);
    for (u32 k = 0; k < 120; ++k) ASSERT_EQ(LineValue(rig.frame.data() + (5 + k) * 360, 360), Stamp(100 + k));
}

TEST(LineMappingTransmogrifier, SplitPlaneWindowsGoThroughTheWorkBuffer) {
    CompInfo_t atTop = Record(82, 2);
    atTop.bufferHeight = 240;
    atTop.firstStoredLine1 = 21;
    atTop.firstStoredLine2 = 283;
    HostFormat f = Y8(4);
    f.componentType = 64;
    // Per field block: 248 plane rows of 360 bytes, then 248 lines of 1440.
    const u32 plane = 248 * 360, block = plane + 248 * 1440;
    std::vector<u8> frame(2 * block);
    auto stamp = [&]() {
        for (u32 b = 0; b < 2; ++b)
            for (u32 k = 0; k < 248; ++k) {
                std::memset(frame.data() + b * block + k * 360, Stamp(b * 248 + k), 360);
                std::memset(frame.data() + b * block + plane + k * 1440, Stamp(b * 248 + k), 1440);
            }
    };
    LmRig enc;
    ASSERT_EQ(enc.SetUp(atTop, f, CodecOperation_Encode), 0u);
    EXPECT_TRUE(enc.t.lineToCodecRoutine == &LM::MapLines);
    stamp();
    enc.host.Reset(enc.h.NewMemoryBuffer(frame.data(), u32(frame.size()), 1440, 0));
    enc.mid.Reset(enc.h.NewBuffer());
    ASSERT_EQ(enc.t.TransformIn(enc.host.Get(), enc.mid.Get()), 0u);
    // MapLines is installed here too, yet the planes and lines are gathered in the work buffer
    // rather than windowed in the host frame.
    EXPECT_EQ(enc.t.codecData, enc.t.workBuffer);
    EXPECT_EQ(enc.t.codecDataSize, 1440u * 480 + 480 * 360);
    // A coded field keeps the host's order, plane first, but drops the margins: 86400 + 345600 =
    // 432000 bytes, and two of them make the codecDataSize above.
    const u32 codedField = 240 * 360 + 240 * 1440;
    for (u32 b = 0; b < 2; ++b)
        for (u32 r = 0; r < 240; ++r) {
            const u8* c = enc.t.workBuffer + b * codedField;
            // Plane rows skip the same 5 extra rows as the lines, so coded row 0 of the second
            // field comes from host row 253.
            ASSERT_EQ(LineValue(c + r * 360, 360), Stamp(b * 248 + 5 + r));
            ASSERT_EQ(LineValue(c + 240 * 360 + r * 1440, 1440), Stamp(b * 248 + 5 + r));
        }
    LmRig dec;
    ASSERT_EQ(dec.SetUp(atTop, f, CodecOperation_Decode), 0u);
    // Stamping again before the decode means that the zeros and black expected later must have
    // been written by TransformOut.
    stamp();
    dec.host.Reset(dec.h.NewMemoryBuffer(frame.data(), u32(frame.size()), 1440, 0));
    dec.mid.Reset(dec.h.NewBuffer());
    ASSERT_EQ(dec.t.TransformIn(dec.host.Get(), dec.mid.Get()), 0u);
    // Plays the decoder, filling the 1440-byte lines and leaving the plane part of the work buffer
    // alone.
    for (u32 b = 0; b < 2; ++b)
        for (u32 r = 0; r < 240; ++r)
            std::memset(dec.t.workBuffer + b * codedField + 240 * 360 + r * 1440, Stamp(100 + r), 1440);
    ASSERT_EQ(dec.t.TransformOut(dec.mid.Get(), dec.host.Get()), 0u);
    for (u32 b = 0; b < 2; ++b) {
        // The whole host plane is cleared, margin rows included, whereas margin lines get black.
        for (u32 i = 0; i < plane; ++i) ASSERT_EQ(frame[b * block + i], 0);
        const u8* lines = frame.data() + b * block + plane;
        for (u32 k = 0; k < 5; ++k) EXPECT_EQ(LineValue(lines + k * 1440, 1440), kBlack);
        for (u32 r = 0; r < 240; ++r) ASSERT_EQ(LineValue(lines + (5 + r) * 1440, 1440), Stamp(100 + r));
        for (u32 k = 245; k < 248; ++k) EXPECT_EQ(LineValue(lines + k * 1440, 1440), kBlack);
    }
}
