// TransformIn and TransformOut: what the intermediate buffer is told, the
// converter path, exceptions of a line routine, refused buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "resizing_rig.h"

using namespace raster_test;

namespace {

struct Described {
    tlk_ulong rowBytes = 0, fieldOffset = 0, dataSize = 0;
    void* data = nullptr;
    // Starts as tlkTrue, so the tlkFalse expected after an encode has to come from the buffer.
    _tlkBool flag = tlkTrue;
    bool complete = false;
};

Described Read(IBuffer* b) {
    Described d;
    u32 bad = 0;
    // The results are ORed, so one failed read is enough to leave complete false while the
    // remaining reads still run. False means that at least one property could not be read, not
    // that the buffer holds none.
    bad |= b->GetTypedProperty(BDA_RowBytes, &d.rowBytes);
    bad |= b->GetTypedProperty(BDA_FieldOffset, &d.fieldOffset);
    bad |= b->GetTypedProperty(BDA_DataSize, &d.dataSize);
    bad |= b->GetTypedProperty(BDA_DataPointer, &d.data);
    bad |= b->GetTypedProperty(BDA_A6D702CF, &d.flag);
    d.complete = bad == 0;
    return d;
}

// The parameters are plain u32 values, so two swapped arguments still compile. The order is colour
// space, component order, component type, field order.
HostFormat Fmt(u32 colorSpace, u32 order, u32 type, u32 fieldOrder, u32 geometry = 2,
               u32 resolution = 1) {
    HostFormat f;
    f.colorSpace = colorSpace;
    f.componentOrder = order;
    f.componentType = type;
    f.fieldOrder = fieldOrder;
    f.rasterGeometry = geometry;
    f.resolution = resolution;
    return f;
}

class ThrowingTransmogrifier : public TestTransmogrifier {
public:
    // Has the shape of a line routine, without arguments or result, so its address can be cast to
    // the base class's Routine type. Calling through such a pointer is valid C++ only on an object
    // that really is a ThrowingTransmogrifier, so the tests that use it create one instead of a
    // Rig.
    void Throw() { throw std::runtime_error("line routine"); }
};

}  // namespace

TEST(FrameTransforms, EncodeDescribesTheWorkBuffer) {
    Rig rig;
    ASSERT_EQ(rig.SetUp(Record(82, 2), Fmt(4, 2, 1, 4), CodecOperation_Encode), 0u);
    rig.frame.assign(1440 * 496, 0);
    // The buffer gives 0 as row length, so the length has to come from the host format: 720 pixels
    // x 2 bytes = 1440.
    rig.hostBuffer.Reset(rig.h.NewMemoryBuffer(rig.frame.data(), u32(rig.frame.size()), 0, 0));
    rig.mid.Reset(rig.h.NewBuffer());
    ASSERT_EQ(rig.In(), 0u);
    EXPECT_EQ(rig.t.hostRowBytes, 1440u);
    const Described d = Read(rig.mid.Get());
    ASSERT_TRUE(d.complete);
    EXPECT_EQ(d.rowBytes, 1440u);
    EXPECT_EQ(d.fieldOffset, 0u);
    // 1440 x 496 bytes. The encoder is pointed at the work buffer and not at the host frame, so it
    // sees the lines after they have been rearranged.
    EXPECT_EQ(d.dataSize, 714240u);
    EXPECT_EQ(d.data, rig.t.workBuffer);
    EXPECT_EQ(d.flag, tlkFalse);
}

TEST(FrameTransforms, GeometryFourPassesTheHostFrameThrough) {
    // The row length follows the resolution, 1440 / 4 = 360 and 1440 / 2 = 720. Field offset,
    // size, pointer and flag are taken over from the host buffer as they are.
    for (const auto& [resolution, rowBytes] : {std::pair<u32, u32>{4, 360}, {2, 720}}) {
        Rig rig;
        ASSERT_EQ(rig.SetUp(Record(82, 2), Fmt(4, 2, 1, 16, 4, resolution), CodecOperation_Decode), 0u);
        rig.frame.assign(100000, 0);
        rig.hostBuffer.Reset(rig.h.NewMemoryBuffer(rig.frame.data(), 100000, 0, 12));
        rig.hostBuffer->SetTypedProperty(BDA_A6D702CF, tlkTrue);
        rig.mid.Reset(rig.h.NewBuffer());
        ASSERT_EQ(rig.In(), 0u);
        const Described d = Read(rig.mid.Get());
        EXPECT_EQ(d.rowBytes, rowBytes);
        EXPECT_EQ(d.fieldOffset, 12u);
        EXPECT_EQ(d.dataSize, 100000u);
        EXPECT_EQ(d.data, rig.frame.data());
        EXPECT_EQ(d.flag, tlkTrue);
        // The intermediate buffer names the host frame's own memory, so TransformOut has no lines
        // to move and must leave the frame as it finds it.
        const std::vector<u8> before = rig.frame;
        EXPECT_EQ(rig.Out(), 0u);
        EXPECT_EQ(rig.frame, before);
    }
}

TEST(FrameTransforms, EncodeThroughTheConverter) {
    // 2.14 YCbCr onto a 352-pixel raster: converted once into the line buffer.
    Rig rig;
    ASSERT_EQ(rig.SetUp(Record(78, 2), Fmt(4, 2, 8, 4), CodecOperation_Encode), 0u);
    // 1440 samples of two bytes make a host row of 2880 bytes.
    const u32 lines = 496, R = 2880;
    rig.frame.assign(size_t(lines) * R, 0);
    for (u32 k = 0; k < lines; ++k) {
        for (u32 i = 0; i < 1440; ++i) {
            const bool luma = i % 2 == 1;
            // luma 1.0 (235), chroma 0 (128): a flat white line.
            const u16 v = luma ? 16384 : 0;
            rig.frame[size_t(k) * R + 2 * i] = u8(v & 0xFF);
            rig.frame[size_t(k) * R + 2 * i + 1] = u8(v >> 8);
        }
    }
    rig.hostBuffer.Reset(rig.h.NewMemoryBuffer(rig.frame.data(), u32(rig.frame.size()), R, 0));
    rig.mid.Reset(rig.h.NewBuffer());
    ASSERT_EQ(rig.In(), 0u);
    // The converter reads the whole host frame and fills the line buffer, and the resizing routine
    // then reads that copy. From here on hostComponentType and hostRowBytes describe the copy, 1
    // and 1440, and no longer the 8 and 2880 of the host frame.
    EXPECT_EQ(rig.t.converter->sourceData, rig.frame.data());
    EXPECT_EQ(rig.t.converter->sourceBytes, rig.frame.size());
    EXPECT_EQ(rig.t.converter->destinationData, rig.t.alignedLineBuffer);
    EXPECT_EQ(rig.t.converter->destinationBytes, rig.t.lineBufferSize);
    EXPECT_EQ(u32(rig.t.hostComponentType), 1u);
    EXPECT_EQ(rig.t.hostRowBytes, 1440u);
    // Coded rows are 352 x 2 = 704 bytes. Row 100 lies well below the black top rows, and chroma
    // comes first in it.
    const u8* row = rig.t.workBuffer + 100 * 704;
    EXPECT_EQ(row[0], 128);
    EXPECT_EQ(row[1], 235);
    // A host frame too short for the conversion: 128, nothing described.
    Rig small;
    ASSERT_EQ(small.SetUp(Record(78, 2), Fmt(4, 2, 8, 4), CodecOperation_Encode), 0u);
    small.frame.assign(1000, 0);
    small.hostBuffer.Reset(small.h.NewMemoryBuffer(small.frame.data(), 1000, 0, 0));
    small.mid.Reset(small.h.NewBuffer());
    // 1000 bytes hold less than one row of 2880. The converter's own code is handed on unchanged,
    // and the failure comes before the intermediate buffer is described.
    EXPECT_EQ(small.In(), 128u);
    EXPECT_FALSE(Read(small.mid.Get()).complete);
}

TEST(FrameTransforms, AFailingConversionIsTheResult) {
    // V210 with component order 1 cannot be converted: 11.
    Rig rig;
    // Set-up accepts this combination. The component order is refused only when the converter
    // runs, so the error appears with the first frame.
    ASSERT_EQ(rig.SetUp(Record(78, 2), Fmt(4, 1, 1024, 4), CodecOperation_Encode), 0u);
    rig.frame.assign(1920 * 496, 0);
    rig.hostBuffer.Reset(rig.h.NewMemoryBuffer(rig.frame.data(), u32(rig.frame.size()), 0, 0));
    rig.mid.Reset(rig.h.NewBuffer());
    EXPECT_EQ(rig.In(), 11u);
    EXPECT_FALSE(Read(rig.mid.Get()).complete);
}

TEST(FrameTransforms, DecodeConvertsOnceAfterTheRoutine) {
    // A 352-pixel "JFIF" decode into BGRA: YCbCr in the work buffer, RGB in the host.
    Rig rig;
    ASSERT_EQ(rig.SetUp(Record(78, 2), Fmt(2, 8, 1, 8), CodecOperation_Decode), 0u);
    rig.frame.assign(size_t(2880) * 496, 0xEE);
    rig.hostBuffer.Reset(rig.h.NewMemoryBuffer(rig.frame.data(), u32(rig.frame.size()), 0, 0));
    rig.mid.Reset(rig.h.NewBuffer());
    ASSERT_EQ(rig.In(), 0u);
    EXPECT_EQ(rig.t.converter->sourceData, nullptr);  // no conversion before the decode
    EXPECT_EQ(u32(rig.t.hostComponentType), 1u);
    EXPECT_EQ(rig.t.codecRowBytes, 704u);
    // Plays the decoder, which fills the work buffer between TransformIn and TransformOut. The
    // samples are chroma first in 704-byte rows even though the host wants BGRA.
    for (u32 k = 0; k < 248; ++k)
        for (u32 i = 0; i < 704; i += 4) {
            u8* p = rig.t.workBuffer + size_t(k) * 704 + i;
            p[0] = 90;   // Cb
            p[1] = 81;   // Y
            p[2] = 240;  // Cr
            p[3] = 81;
        }
    ASSERT_EQ(rig.Out(), 0u);
    EXPECT_EQ(rig.t.hostData, rig.frame.data());
    const u8* px = rig.frame.data() + size_t(100) * 2880 + 400;
    EXPECT_EQ(px[0], 15);   // B
    EXPECT_EQ(px[1], 16);   // G
    EXPECT_EQ(px[2], 235);  // R
    EXPECT_EQ(px[3], 255);
    const u8* extra = rig.frame.data();  // extra lines: black
    EXPECT_EQ(extra[0], 16);
    EXPECT_EQ(extra[2], 16);
}

TEST(FrameTransforms, TheLineBufferHasNoFieldGap) {
    // Encode through the converter from field order 8 with a host field gap:
    // the second field is read where the field offset puts it (the gap holds
    // luma 0), and the routine reads the second field of the line buffer,
    // which holds no gap.
    Rig rig;
    ASSERT_EQ(rig.SetUp(Record(78, 2), Fmt(4, 2, 8, 8), CodecOperation_Encode), 0u);
    const u32 R = 2880, gap = 100000;
    rig.frame.assign(size_t(496) * R + gap, 0);
    for (u32 k = 248; k < 496; ++k)
        for (u32 i = 1; i < 1440; i += 2) {
            // Setting the high byte alone gives 0x4000 = 16384. If the conversion overlooked the
            // gap, coded row 5 would be read 5 x 2880 = 14400 bytes into its 100000 zero bytes and
            // show luma 16 instead of 235.
            rig.frame[size_t(k) * R + gap + 2 * i + 1] = 0x40;  // luma 1.0 in the second field
        }
    rig.hostBuffer.Reset(rig.h.NewMemoryBuffer(rig.frame.data(), u32(rig.frame.size()), R, gap));
    rig.mid.Reset(rig.h.NewBuffer());
    ASSERT_EQ(rig.In(), 0u);
    // The offset is dropped once the fields lie end to end in the line buffer. Added a second
    // time, it would put the last line at 495 x 1440 + 100000 = 812800, past the 714240 converted
    // bytes.
    EXPECT_EQ(rig.t.hostFieldOffset, 0u);
    for (u32 row : {5u, 100u, 200u, 247u}) EXPECT_EQ(rig.t.workBuffer[row * 704 + 1], 235) << row;
}

TEST(FrameTransforms, AnExceptionOfTheLineRoutineIs41) {
    ThrowingTransmogrifier t;
    standin::StandInHost h;
    standin::Ref<IDataFormat> codec(NewCodecFormat(h, Record(78, 2)));
    standin::Ref<IDataFormat> host(NewHostFormat(h, Fmt(4, 2, 1, 4)));
    ASSERT_EQ(t.SetDataFormats(codec.Get(), host.Get(), CodecOperation_Decode), 0u);
    std::vector<u8> frame(1440 * 496);
    standin::Ref<IBuffer> in(h.NewMemoryBuffer(frame.data(), u32(frame.size()), 0, 0));
    standin::Ref<IBuffer> mid(h.NewBuffer());
    t.toCodecRoutine = static_cast<CResizingTransmogrifier::Routine>(&ThrowingTransmogrifier::Throw);
    // The exception does not leave TransformIn but becomes its result. The intermediate buffer is
    // described all the same, so a caller has to go by the result and not by the buffer to know
    // whether the frame is good.
    EXPECT_EQ(t.TransformIn(in.Get(), mid.Get()), 41u);
    EXPECT_TRUE(Read(mid.Get()).complete);  // still described
    t.fromCodecRoutine = static_cast<CResizingTransmogrifier::Routine>(&ThrowingTransmogrifier::Throw);
    EXPECT_EQ(t.TransformOut(mid.Get(), in.Get()), 41u);
}

TEST(FrameTransforms, AnExceptionDuringTransformOutStillConverts) {
    ThrowingTransmogrifier t;
    standin::StandInHost h;
    standin::Ref<IDataFormat> codec(NewCodecFormat(h, Record(78, 2)));
    standin::Ref<IDataFormat> host(NewHostFormat(h, Fmt(2, 8, 1, 8)));
    ASSERT_EQ(t.SetDataFormats(codec.Get(), host.Get(), CodecOperation_Decode), 0u);
    std::vector<u8> frame(2880 * 496, 0xEE);
    standin::Ref<IBuffer> in(h.NewMemoryBuffer(frame.data(), u32(frame.size()), 0, 0));
    standin::Ref<IBuffer> mid(h.NewBuffer());
    ASSERT_EQ(t.TransformIn(in.Get(), mid.Get()), 0u);
    // Swapped in after a successful TransformIn, so only the way back to the host fails.
    t.fromCodecRoutine = static_cast<CResizingTransmogrifier::Routine>(&ThrowingTransmogrifier::Throw);
    EXPECT_EQ(t.TransformOut(mid.Get(), in.Get()), 41u);
    // The BGRA host needs a conversion after the line routine. It runs although the routine threw,
    // while the result stays 41. Byte 3 is the alpha of the first pixel and held 0xEE before.
    EXPECT_EQ(t.converter->destinationData, frame.data());
    EXPECT_EQ(frame[3], 255);  // the conversion ran
}

TEST(FrameTransforms, BadHostBuffersAreRefused) {
    Rig rig;
    ASSERT_EQ(rig.SetUp(Record(82, 2), Fmt(4, 2, 1, 4), CodecOperation_Decode), 0u);
    // Without a data pointer.
    rig.hostBuffer.Reset(rig.h.NewBuffer());
    // The size is right, 1440 x 496, so the refusal cannot come from a short length.
    rig.hostBuffer->SetNumericProperty(BDA_DataSize, tlk_ulong(714240));
    rig.mid.Reset(rig.h.NewBuffer());
    EXPECT_EQ(rig.In(), 1u);
    EXPECT_EQ(rig.t.hostData, nullptr);
    // One byte short of the two fields.
    GuardedBuffer frame(1440 * 496 - 1);
    rig.hostBuffer.Reset(rig.h.NewMemoryBuffer(frame.data(), u32(frame.size()), 1440, 0));
    EXPECT_EQ(rig.In(), 1u);
    EXPECT_TRUE(frame.GuardsIntact());
    // A field offset that puts the second field past the end.
    GuardedBuffer exact(1440 * 496);
    // A gap of one row moves the end of the second field to 714240 + 1440 = 715680, although the
    // same buffer is long enough without a gap.
    rig.hostBuffer.Reset(rig.h.NewMemoryBuffer(exact.data(), u32(exact.size()), 1440, 1440));
    EXPECT_EQ(rig.In(), 1u);
    rig.hostBuffer.Reset(rig.h.NewMemoryBuffer(exact.data(), u32(exact.size()), 1440, 0));
    EXPECT_EQ(rig.In(), 0u);
    EXPECT_EQ(rig.Out(), 0u);
    EXPECT_TRUE(exact.GuardsIntact());
}

TEST(FrameTransforms, NoAllocationPerFrame) {
    Rig rig;
    ASSERT_EQ(rig.SetUp(Record(78, 2), Fmt(4, 2, 1024, 4), CodecOperation_Decode), 0u);
    // Taken after set-up and before the first frame: both buffers already exist by then and have
    // to serve each later frame unchanged.
    u8* const work = rig.t.workBuffer;
    void* const line = rig.t.lineBuffer;
    std::vector<u8> frame(1920 * 496);
    rig.hostBuffer.Reset(rig.h.NewMemoryBuffer(frame.data(), u32(frame.size()), 0, 0));
    rig.mid.Reset(rig.h.NewBuffer());
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(rig.In(), 0u);
        ASSERT_EQ(rig.Out(), 0u);
    }
    EXPECT_EQ(rig.t.workBuffer, work);
    EXPECT_EQ(rig.t.lineBuffer, line);
}
