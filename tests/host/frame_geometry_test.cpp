// Frames whose geometry does not match the decode set-up, through Process on
// the stand-in host: a frame of another raster than the set-up's, a two-field
// frame whose second field is missing. Each is refused before the host's
// picture is touched; the matching frame still decodes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "codec_session.h"
#include "host/host_session_fixture.h"
#include "plugin_loader.h"
#include "test_picture.h"

namespace {

using standin::CodecSession;
using standin::HostPicture;
using standin::OfferedFormat;

constexpr u32 kCapacity = 2u << 20;
constexpr u8 kFill = 0xC3;

class FrameGeometry : public host_test::SessionTest {
protected:
    // One frame of the test picture coded with `format`.
    std::vector<u8> Encoded(const std::string& format) {
        const OfferedFormat& f = Format(format);
        const HostPicture p = Picture(f);
        std::vector<u8> picture(p.frameBytes);
        standin::FillTestPicture(picture.data(), p.width, p.lines, p.rowBytes, p.componentOrder, 0);
        EXPECT_EQ(session.SetUpEncode(f, p), 0u) << session.DebugLog();
        std::vector<u8> coded(kCapacity);
        u32 written = 0;
        EXPECT_EQ(session.Encode(picture.data(), p.frameBytes, coded.data(), kCapacity, &written), 0u)
            << session.DebugLog();
        coded.resize(written);
        return coded;
    }

    // Decodes `frame` with `format` into a host picture filled with kFill;
    // the result, and in *untouched whether no byte of the picture changed.
    u32 DecodeInto(const std::string& format, const std::vector<u8>& frame, bool* untouched) {
        const OfferedFormat& f = Format(format);
        const HostPicture p = Picture(f);
        EXPECT_EQ(session.SetUpDecode(f, p), 0u) << session.DebugLog();
        session.ClearDebug();
        std::vector<u8> picture(p.frameBytes, kFill);
        std::vector<u8> in(frame);
        const u32 r = session.Decode(in.data(), u32(in.size()), picture.data(), p.frameBytes);
        *untouched = true;
        for (u8 b : picture)
            if (b != kFill) *untouched = false;
        return r;
    }
};

// The size of the first field of a two-field frame: its own APP0 size.
u32 FirstFieldBytes(const std::vector<u8>& frame) { return standin::CompressedFrameBytes(frame.data(), frame.size(), 1); }

}  // namespace

TEST_F(FrameGeometry, AFrameOfAnotherRasterThanTheSetUpIsRefusedBeforeThePictureIsTouched) {
    struct Case {
        const char* coded;
        const char* decoded;
    };
    const Case cases[] = {
        {"20:1/525", "20:1/625"},  // fewer lines per field than the set-up raster
        {"20:1/525", "97/525"},    // a field where the set-up has one picture of a frame
        {"102/525", "102/625"},    // a 525-line picture for a 625-line set-up
        {"20:1/525", "102/625"},   // two 525-line fields for a 625-line one-picture set-up
        {"20:1/625", "20:1/525"},  // more lines than the set-up raster
        {"97/525", "20:1/525"},    // one picture where the set-up has two fields
        {"15:1s/525", "20:1/525"}, // a narrower raster
    };
    for (const Case& c : cases) {
        const std::vector<u8> frame = Encoded(c.coded);
        ASSERT_FALSE(frame.empty()) << c.coded;
        bool untouched = false;
        EXPECT_EQ(DecodeInto(c.decoded, frame, &untouched), 36u) << c.coded << " as " << c.decoded;
        EXPECT_NE(session.DebugLog().find("JPEG:Codec Decode Error -4\n"), std::string::npos)
            << c.coded << " as " << c.decoded << ": " << session.DebugLog();
        EXPECT_NE(session.DebugLog().find("Decode frame failed.\n"), std::string::npos);
        EXPECT_TRUE(untouched) << c.coded << " as " << c.decoded;
        // The component goes on decoding frames of its own raster.
        const std::vector<u8> own = Encoded(c.decoded);
        EXPECT_EQ(DecodeInto(c.decoded, own, &untouched), 0u) << c.decoded << ": " << session.DebugLog();
        EXPECT_FALSE(untouched) << c.decoded;
    }
}

TEST_F(FrameGeometry, ATwoFieldFrameWithoutItsSecondFieldFailsWithItsDecodeError) {
    for (const char* format : {"20:1/525", "20:1/625", "76/625"}) {
        std::vector<u8> frame = Encoded(format);
        const u32 first = FirstFieldBytes(frame);
        ASSERT_GT(first, 0u);
        ASSERT_LT(first, frame.size());
        // Only the first field, then the first field and the second's SOI
        // and header without its scan.
        for (u32 keep : {first, first + 300}) {
            std::vector<u8> cut(frame.begin(), frame.begin() + keep);
            bool untouched = false;
            EXPECT_EQ(DecodeInto(format, cut, &untouched), 36u) << format << " " << keep;
            EXPECT_NE(session.DebugLog().find("JPEG:Codec Decode Error -13\n"), std::string::npos)
                << format << " " << keep << ": " << session.DebugLog();
            EXPECT_TRUE(untouched) << format << " " << keep;
        }
        // A frame cut inside its first field keeps its answer: the data ends
        // with the first field's scan.
        std::vector<u8> inside(frame.begin(), frame.begin() + first / 2);
        bool untouched = false;
        EXPECT_EQ(DecodeInto(format, inside, &untouched), 0u) << format << ": " << session.DebugLog();
        // The whole frame decodes.
        EXPECT_EQ(DecodeInto(format, frame, &untouched), 0u) << format << ": " << session.DebugLog();
        EXPECT_FALSE(untouched);
    }
}
