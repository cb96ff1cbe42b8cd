// The field header reader that orvu-host checks a file's format with: every
// field the plug-in writes names its format (comment segment) and its size
// (SOF); cut or damaged headers are read without a byte past their end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "codec_session.h"
#include "plugin_loader.h"
#include "test_picture.h"

namespace {

using standin::CodecSession;
using standin::FieldHeader;
using standin::HostPicture;
using standin::OfferedFormat;

// One frame of `f` as the plug-in encodes it.
std::vector<u8> EncodedFrame(CodecSession& s, const OfferedFormat& f) {
    const HostPicture p = standin::MakeHostPicture(f.signalStandard, 2, standin::DefaultFieldOrder(f, 1), 1);
    EXPECT_TRUE(p.valid);
    EXPECT_EQ(s.SetUpEncode(f, p), 0u) << s.DebugLog();
    std::vector<u8> picture(p.frameBytes), coded(2u << 20);
    standin::FillTestPicture(picture.data(), p.width, p.lines, p.rowBytes, p.componentOrder, 0);
    u32 written = 0;
    EXPECT_EQ(s.Encode(picture.data(), p.frameBytes, coded.data(), u32(coded.size()), &written), 0u);
    coded.resize(written);
    return coded;
}

TEST(FieldHeaderReader, EveryEncodedFieldNamesItsFormatAndSize) {
    CodecSession s;
    ASSERT_TRUE(s.Start(standin::TestPluginPath())) << s.Error();
    u32 checked = 0;
    for (const OfferedFormat& f : s.Formats()) {
        if (standin::IsHeaderlessFormat(f)) continue;
        const std::vector<u8> frame = EncodedFrame(s, f);
        ASSERT_FALSE(frame.empty()) << f.name;
        size_t at = 0;
        u32 before = 0;  // the first field after a set-up follows none
        for (u32 field = 0; field < f.fieldCount; ++field) {
            FieldHeader h;
            ASSERT_TRUE(standin::ReadFieldHeader(frame.data() + at, frame.size() - at, &h)) << f.name;
            EXPECT_TRUE(h.hasFormatId);
            EXPECT_EQ(h.previousFieldBytes, before) << standin::FormatLabel(f) << " field " << field;
            before = h.fieldBytes;
            EXPECT_EQ(standin::FormatOfField(s.Formats(), h), &f) << standin::FormatLabel(f) << " field " << field;
            EXPECT_EQ(h.width, f.storedWidth) << f.name;
            EXPECT_EQ(h.lines, f.storedHeight) << f.name;
            ASSERT_GE(h.fieldBytes, standin::kFieldHeaderBytes);
            at += h.fieldBytes;
        }
        EXPECT_EQ(at, frame.size()) << f.name;
        ++checked;
    }
    EXPECT_EQ(checked, 32u);
    EXPECT_TRUE(s.Finish()) << s.Error();
}

TEST(FieldHeaderReader, CutAndDamagedHeadersAreReadInsideTheirBytes) {
    CodecSession s;
    ASSERT_TRUE(s.Start(standin::TestPluginPath())) << s.Error();
    std::string why;
    const OfferedFormat* f = standin::FindFormat(s.Formats(), "82/625", &why);
    ASSERT_NE(f, nullptr) << why;
    const std::vector<u8> frame = EncodedFrame(s, *f);
    ASSERT_GE(frame.size(), standin::kFieldHeaderBytes);
    // Every cut of the header, in a buffer of exactly that size.
    for (size_t n = 0; n <= standin::kFieldHeaderBytes; ++n) {
        const std::vector<u8> cut(frame.begin(), frame.begin() + std::ptrdiff_t(n));
        FieldHeader h;
        const bool read = standin::ReadFieldHeader(cut.data(), cut.size(), &h);
        EXPECT_EQ(read, n >= 20) << n;
        // The comment segment is whole from 37 bytes on, SOF0 from 652.
        EXPECT_EQ(h.hasFormatId, n >= 37) << n;
        EXPECT_EQ(h.lines != 0, n >= 652) << n;
    }
    // Not a field: no SOI, or an APP0 that is not AVI1.
    std::vector<u8> bytes(frame.begin(), frame.begin() + standin::kFieldHeaderBytes);
    FieldHeader h;
    bytes[1] = 0xD9;
    EXPECT_FALSE(standin::ReadFieldHeader(bytes.data(), bytes.size(), &h));
    bytes[1] = 0xD8;
    bytes[6] = 'X';
    EXPECT_FALSE(standin::ReadFieldHeader(bytes.data(), bytes.size(), &h));
    bytes[6] = 'A';
    // A comment segment whose length runs past the bytes: read as far as
    // they go, and the walk ends there.
    bytes[22] = 0xFF;
    bytes[23] = 0xFF;
    ASSERT_TRUE(standin::ReadFieldHeader(bytes.data(), bytes.size(), &h));
    EXPECT_TRUE(h.hasFormatId);
    EXPECT_EQ(h.lines, 0u);
    // Another format's id and standard in the comment: named as that format.
    bytes[22] = 0x00;
    bytes[23] = 0x3D;
    bytes[35] = 76;
    bytes[36] = 1;
    ASSERT_TRUE(standin::ReadFieldHeader(bytes.data(), bytes.size(), &h));
    const OfferedFormat* held = standin::FormatOfField(s.Formats(), h);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(standin::FormatLabel(*held), "2:1/525 (id 76)");
    bytes[36] = 3;  // no standard
    ASSERT_TRUE(standin::ReadFieldHeader(bytes.data(), bytes.size(), &h));
    EXPECT_EQ(standin::FormatOfField(s.Formats(), h), nullptr);
    EXPECT_TRUE(s.Finish()) << s.Error();
}

}  // namespace
