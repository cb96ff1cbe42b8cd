// What the host controls, through the built plug-in on the stand-in host:
// the compressed format's coded-raster attributes at set-up and the buffer
// descriptors of each frame. A value outside what a coded raster can be is
// refused at set-up (16), one that is not the chosen resolution's (23); the
// component then refuses frames and goes on to code after a correct set-up.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "codec_session.h"
#include "plugin/codec_component_fixture.h"
#include "plugin/codec_test_support.h"
#include "plugin_loader.h"
#include "raster/raster_test_support.h"
#include "test_picture.h"

namespace {

using codec_test::NewUncompressedFormat;
using codec_test::Uncompressed;
using raster_test::GuardedBuffer;
using raster_test::NewCodecFormat;
using raster_test::Record;
using standin::Ref;
using standin::StandInHost;

class HostSizes : public codec_test::ComponentOnHost {
protected:
    // A decode set-up of the record's format with one attribute changed (or
    // removed) on the compressed side.
    CodecResult_t SetUpDecode(const CompInfo_t& record, const Uncompressed& u,
                              const std::function<void(IDataFormat*)>& change) {
        Ref<IDataFormat> compressed(NewCodecFormat(host, record));
        compressed->SetTypedProperty(DFA_IsCompressed, tlkTrue);
        if (change) change(compressed.Get());
        Ref<IDataFormat> uncompressed(NewUncompressedFormat(host, u));
        return codec->SetInputOutputDataFormats(compressed.Get(), uncompressed.Get());
    }
};

// The uncompressed side of a decode: 8-bit Cb Y0 Cr Y1 by standard, field
// order, resolution and raster geometry.
Uncompressed Host(u32 standard, u32 fieldOrder, u32 resolution = 1, u32 geometry = 1) {
    Uncompressed u;
    u.signalStandard = standard;
    u.fieldOrder = fieldOrder;
    u.resolution = resolution;
    u.rasterGeometry = geometry;
    return u;
}

struct AttributeCase {
    const char* label;
    u32 vcId, standard;
    Uncompressed host;
    const GUID* attribute;
    u32 value;
    CodecResult_t result;
};

// A frame of the record's raster, coded by the component itself.
std::vector<u8> CodedFrame(StandInHost& host, ICodec* codec, const CompInfo_t& record, u32 fieldOrder) {
    Ref<IDataFormat> compressed(NewCodecFormat(host, record));
    compressed->SetTypedProperty(DFA_IsCompressed, tlkTrue);
    Uncompressed u = Host(u32(record.signalStandard), fieldOrder);
    Ref<IDataFormat> uncompressed(NewUncompressedFormat(host, u));
    if (codec->SetInputOutputDataFormats(uncompressed.Get(), compressed.Get()) != 0) return {};
    const u32 lines = record.signalStandard == 2 ? 486 : 576;
    std::vector<u8> picture(size_t(1440) * lines);
    standin::FillTestPicture(picture.data(), 720, lines, 1440, 2, 0);
    std::vector<u8> frame(1u << 20);
    Ref<IBuffer> in(host.NewMemoryBuffer(picture.data(), u32(picture.size()), 1440));
    Ref<IBuffer> out(host.NewMemoryBuffer(frame.data(), u32(frame.size())));
    if (codec->Process(in.Get(), out.Get()) != 0) return {};
    tlk_ulong size = 0;
    out->GetTypedProperty(BDA_3138C9DF, &size);
    frame.resize(size);
    return frame;
}

}  // namespace

TEST_F(HostSizes, CodedRasterAttributesOutsideTheFormatAreRefusedAtSetUp) {
    const u32 kHuge = 0xFFFFFFFFu, kHalf = 0x80000000u, kSigned = 0x7FFFFFFFu;
    const AttributeCase cases[] = {
        // No coded raster has them: 16.
        {"FieldCount0", 104, 8, Host(8, 1024, 2), &DFA_FieldCount, 0, 16},
        {"FieldCountHuge", 82, 2, Host(2, 2), &DFA_FieldCount, kHuge, 16},
        {"BufferWidthHuge", 32, 2, Host(2, 2), &DFA_BufferWidth, kHuge, 16},
        {"BufferWidth0", 82, 2, Host(2, 2), &DFA_BufferWidth, 0, 16},
        {"BufferHeightHalf", 77, 8, Host(8, 1), &DFA_BufferHeight, kHalf, 16},
        {"BufferHeightHuge", 82, 2, Host(2, 4), &DFA_BufferHeight, kHuge, 16},
        {"FirstStoredLine1Signed", 82, 2, Host(2, 4), &DFA_FirstStoredLine1, kSigned, 16},
        {"FirstStoredLine2Signed", 82, 2, Host(2, 4), &DFA_FirstStoredLine2, kSigned, 16},
        {"LineAdjust1Half", 82, 2, Host(2, 4), &DFA_LineAdjust1, kHalf, 16},
        {"LineAdjust2Huge", 78, 2, Host(2, 16), &DFA_LineAdjust2, kHuge, 16},
        {"PassThroughWidthHuge", 82, 2, Host(2, 2, 1, 4), &DFA_BufferWidth, kHuge, 16},
        // A coded raster, but not the chosen resolution's: 23.
        {"FieldCount1", 82, 2, Host(2, 2), &DFA_FieldCount, 1, 23},
        {"BufferHeight300", 82, 2, Host(2, 4), &DFA_BufferHeight, 300, 23},
        {"BufferWidth704", 97, 8, Host(8, 64), &DFA_BufferWidth, 704, 23},
        {"FirstStoredLine1Next", 78, 2, Host(2, 16), &DFA_FirstStoredLine1, 17, 23},
        {"LineAdjust1One", 82, 8, Host(8, 1), &DFA_LineAdjust1, 1, 23},
        {"FrameLayoutOther", 82, 2, Host(2, 2), &DFA_FrameLayout, 1, 23},
    };
    for (const AttributeCase& c : cases) {
        SCOPED_TRACE(c.label);
        const CompInfo_t record = Record(c.vcId, c.standard);
        ASSERT_EQ(SetUpDecode(record, c.host,
                              [&](IDataFormat* f) {
                                  if (*c.attribute == DFA_FrameLayout) {
                                      f->SetTypedProperty(DFA_FrameLayout, DF_FrameLayout_t(c.value));
                                  } else {
                                      f->SetNumericProperty(*c.attribute, tlk_ulong(c.value));
                                  }
                              }),
                  c.result);
        // Frames are refused; nothing outside the host's buffers is touched.
        std::vector<u8> frame(4096, 0xFF);
        GuardedBuffer picture(size_t(1440) * 600);
        Ref<IBuffer> in(host.NewMemoryBuffer(frame.data(), u32(frame.size())));
        Ref<IBuffer> out(host.NewMemoryBuffer(picture.data(), u32(picture.size())));
        EXPECT_NE(codec->Process(in.Get(), out.Get()), 0u);
        EXPECT_TRUE(picture.GuardsIntact());
        // A correct set-up after it decodes a frame of its raster.
        const CompInfo_t plain = Record(82, 2);
        const std::vector<u8> coded = CodedFrame(host, codec.Get(), plain, 4);
        ASSERT_FALSE(coded.empty());
        ASSERT_EQ(SetUpDecode(plain, Host(2, 4), nullptr), 0u);
        std::vector<u8> in2(coded);
        GuardedBuffer decoded(size_t(1440) * 486);
        Ref<IBuffer> a(host.NewMemoryBuffer(in2.data(), u32(in2.size())));
        Ref<IBuffer> b(host.NewMemoryBuffer(decoded.data(), u32(decoded.size())));
        EXPECT_EQ(codec->Process(a.Get(), b.Get()), 0u);
        EXPECT_TRUE(decoded.GuardsIntact());
    }
}

TEST_F(HostSizes, HostRowBytesAndFieldOffsetsPastTheOutputAreRefusedPerFrame) {
    // The host frame is the coded raster (geometry 4): the host's row bytes
    // and field offset reach the decoder as given.
    const CompInfo_t record = Record(82, 2);
    const std::vector<u8> coded = CodedFrame(host, codec.Get(), record, 4);
    ASSERT_FALSE(coded.empty());
    struct Case {
        u32 fieldOrder, rowBytes, fieldOffset;
    };
    const Case cases[] = {
        {2, 0x80000000u, 0},          {2, 0xFFFFFFF0u, 0},  {2, 0x7FFFFFF0u, 0},
        {256, 1440, 0xFFFFFFF0u},     {256, 1440, 0x7FFFFFFFu}, {256, 0x80000000u, 0x80000000u},
        {512, 0x80000000u, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fieldOrder << " " << c.rowBytes << " " << c.fieldOffset);
        ASSERT_EQ(SetUpDecode(record, Host(2, c.fieldOrder, 1, 4), nullptr), 0u);
        std::vector<u8> in(coded);
        GuardedBuffer picture(size_t(1440) * 248 * 2 + 64, 0x3C);
        // 16-byte aligned, as the decoder wants its output: the guarded
        // buffer's data lies 64 bytes into a vector's storage.
        Ref<IBuffer> a(host.NewMemoryBuffer(in.data(), u32(in.size())));
        Ref<IBuffer> b(host.NewMemoryBuffer(picture.data(), u32(picture.size()), c.rowBytes, c.fieldOffset));
        EXPECT_NE(codec->Process(a.Get(), b.Get()), 0u);
        EXPECT_TRUE(picture.GuardsIntact());
    }
}
