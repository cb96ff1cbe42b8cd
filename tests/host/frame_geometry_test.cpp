// Frames whose geometry does not match the decode set-up, through Process on
// the stand-in host: a frame of another raster than the set-up's, a two-field
// frame whose second field is missing (also when the frame ends inside its
// first field). Each is refused before the host's picture is touched; the
// matching frame still decodes.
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
        // Cut inside its first field the frame lacks its second field all
        // the same.
        std::vector<u8> inside(frame.begin(), frame.begin() + first / 2);
        bool untouched = false;
        EXPECT_EQ(DecodeInto(format, inside, &untouched), 36u) << format << ": " << session.DebugLog();
        EXPECT_TRUE(untouched) << format;
        // The whole frame decodes.
        EXPECT_EQ(DecodeInto(format, frame, &untouched), 0u) << format << ": " << session.DebugLog();
        EXPECT_FALSE(untouched);
    }
}

// A two-field frame cut inside its first field, decoded after a whole frame
// by the same set-up, for one ratio-named id per arrangement of the host's
// fields (both standards, full and reduced size). Where the host's picture
// shows the second field the cut frame is the missing-field failure (-13,
// the host sees 36), refused before anything is written: the picture holds
// what the host handed in, nothing of the frame before. Where it shows only
// the first field, the cut frame decodes what it holds, as a one-field
// frame cut short does.
TEST_F(FrameGeometry, ATwoFieldFrameCutInsideItsFirstFieldAfterAWholeFrame) {
    struct Case {
        const char* format;
        u32 fieldOrder;
        u32 resolution;
        bool showsSecond;
    };
    const Case cases[] = {
        {"82/525", 2, 1, true},     {"75/525", 4, 1, true},    {"77/525", 8, 1, true},
        {"76/525", 64, 1, true},    {"82/525", 128, 1, true},  {"75/525", 256, 1, true},
        {"77/525", 16, 1, false},   {"76/525", 32, 1, true},   {"82/525", 1024, 2, true},
        {"75/525", 512, 4, false},  {"82/625", 1, 1, true},    {"75/625", 4, 1, true},
        {"77/625", 8, 1, true},     {"76/625", 64, 1, true},   {"82/625", 128, 1, true},
        {"75/625", 256, 1, true},   {"77/625", 16, 1, false},  {"76/625", 32, 1, true},
        {"82/625", 32, 2, true},    {"75/625", 1024, 4, true}, {"77/625", 512, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " field order " + std::to_string(c.fieldOrder) + " resolution " +
                     std::to_string(c.resolution));
        const OfferedFormat& f = Format(c.format);
        // Two different frames: A of the test picture, B of the picture one
        // frame on.
        const HostPicture coded = Picture(f);
        std::vector<u8> frames[2];
        for (u32 n = 0; n < 2; ++n) {
            std::vector<u8> picture(coded.frameBytes);
            standin::FillTestPicture(picture.data(), coded.width, coded.lines, coded.rowBytes, coded.componentOrder,
                                     7 * n);
            ASSERT_EQ(session.SetUpEncode(f, coded), 0u) << session.DebugLog();
            frames[n].resize(kCapacity);
            u32 written = 0;
            ASSERT_EQ(session.Encode(picture.data(), coded.frameBytes, frames[n].data(), kCapacity, &written), 0u)
                << session.DebugLog();
            frames[n].resize(written);
        }
        const std::vector<u8>& b = frames[1];
        const u32 first = FirstFieldBytes(b);
        ASSERT_GT(first, 700u);
        ASSERT_LT(first, b.size());
        ASSERT_EQ(b[first - 2], 0xFF);
        ASSERT_EQ(b[first - 1], 0xD9);

        const HostPicture p = standin::MakeHostPicture(f.signalStandard, 2, c.fieldOrder, c.resolution);
        ASSERT_TRUE(p.valid);
        ASSERT_EQ(session.SetUpDecode(f, p), 0u) << session.DebugLog();
        // One byte short of the first field's EOI, before it, half way
        // through the first field's scan, a few bytes into it.
        for (u32 keep : {first - 1, first - 2, first / 2, 700u}) {
            SCOPED_TRACE("cut at " + std::to_string(keep));
            std::vector<u8> a(frames[0]);
            std::vector<u8> shown(p.frameBytes, 0);
            ASSERT_EQ(session.Decode(a.data(), u32(a.size()), shown.data(), p.frameBytes), 0u) << session.DebugLog();
            session.ClearDebug();
            std::vector<u8> cut(b.begin(), b.begin() + keep);
            std::vector<u8> picture(p.frameBytes, kFill);
            const u32 r = session.Decode(cut.data(), u32(cut.size()), picture.data(), p.frameBytes);
            size_t changed = 0;
            for (u8 v : picture) changed += v != kFill;
            if (c.showsSecond) {
                EXPECT_EQ(r, 36u) << session.DebugLog();
                EXPECT_NE(session.DebugLog().find("JPEG:Codec Decode Error -13\n"), std::string::npos)
                    << session.DebugLog();
                EXPECT_EQ(changed, 0u) << "the refused frame wrote into the picture";
            } else {
                EXPECT_EQ(r, 0u) << session.DebugLog();
                EXPECT_GT(changed, 0u);
            }
        }
        // The whole frame B decodes after the refusals.
        std::vector<u8> whole(b);
        std::vector<u8> picture(p.frameBytes, kFill);
        EXPECT_EQ(session.Decode(whole.data(), u32(whole.size()), picture.data(), p.frameBytes), 0u)
            << session.DebugLog();
    }
}
