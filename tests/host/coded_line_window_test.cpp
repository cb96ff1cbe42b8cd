// Which host lines a resolution keeps: a picture whose every line carries its
// own number is encoded and decoded through Process on the stand-in host, and
// each decoded line is read back as the number of the source line it shows,
// or as black.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec_session.h"
#include "plugin_loader.h"

namespace {

using standin::CodecSession;
using standin::HostPicture;
using standin::OfferedFormat;

constexpr u32 kCapacity = 2u << 20;
constexpr int kBlack = -1;

// Line `l` of the picture: Cb 200 (black lines keep 128), luma 16 + 9 (l % 24)
// on the left half and 16 + 9 (l / 24) on the right half.
std::vector<u8> StampedPicture(const HostPicture& p) {
    std::vector<u8> picture(p.frameBytes);
    for (u32 line = 0; line < p.lines; ++line)
        for (u32 x = 0; x < p.width; ++x) {
            u8* px = picture.data() + size_t(line) * p.rowBytes + 2 * x;
            px[0] = (x % 2 == 0) ? 200 : 128;
            px[1] = u8(x < p.width / 2 ? 16 + 9 * (line % 24) : 16 + 9 * (line / 24));
        }
    return picture;
}

// The source line each decoded line shows, kBlack for a black line.
std::vector<int> LinesShown(const std::vector<u8>& back, const HostPicture& p) {
    std::vector<int> shown(p.lines);
    for (u32 line = 0; line < p.lines; ++line) {
        const u8* px = back.data() + size_t(line) * p.rowBytes;
        const u8* mid = px + 2 * (p.width / 4 & ~1u);
        if (mid[0] < 164) {
            shown[line] = kBlack;
            continue;
        }
        const int low = (int(mid[1]) - 16 + 4) / 9;
        const int high = (int(px[2 * (3 * p.width / 4) + 1]) - 16 + 4) / 9;
        shown[line] = high * 24 + low;
    }
    return shown;
}

class CodedLineWindow : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(session.Start(standin::TestPluginPath())) << session.Error(); }
    void TearDown() override { EXPECT_TRUE(session.Finish()) << session.Error(); }

    std::vector<int> RoundTrip(const std::string& format, u32 fieldOrder) {
        std::string why;
        const OfferedFormat* f = standin::FindFormat(session.Formats(), format, &why);
        EXPECT_NE(f, nullptr) << why;
        if (f == nullptr) return {};
        const HostPicture p = standin::MakeHostPicture(f->signalStandard, 2, fieldOrder, 1);
        EXPECT_TRUE(p.valid);
        if (!p.valid) return {};
        const std::vector<u8> picture = StampedPicture(p);
        std::vector<u8> coded(kCapacity);
        u32 written = 0;
        EXPECT_EQ(session.SetUpEncode(*f, p), 0u) << session.DebugLog();
        EXPECT_EQ(session.Encode(picture.data(), p.frameBytes, coded.data(), kCapacity, &written), 0u);
        EXPECT_EQ(session.SetUpDecode(*f, p), 0u) << session.DebugLog();
        std::vector<u8> back(p.frameBytes, 0);
        EXPECT_EQ(session.Decode(coded.data(), written, back.data(), p.frameBytes), 0u);
        return LinesShown(back, p);
    }

    CodecSession session;
};

// What a host line shows after the round trip.
enum class Shows {
    Own,         // itself: the whole picture is coded
    PairFirst,   // the first line of its pair: one field (or every second line) coded, doubled
    PairSecond,  // the second line of its pair: the second field coded, doubled
    FirstField,  // its line of the first field: fields one after the other, the first coded and repeated
    SecondField  // its line of the second field: the same with the second field coded
};

int Expected(Shows shows, int line, int fieldLines) {
    switch (shows) {
        case Shows::Own: return line;
        case Shows::PairFirst: return line & ~1;
        case Shows::PairSecond: return line | 1;
        case Shows::FirstField: return line % fieldLines;
        case Shows::SecondField: return line % fieldLines + fieldLines;
    }
    return kBlack;
}

// The frame-layout resolutions keep the lines from their first stored line
// down. With a progressive host frame (field order 64) that window holds the
// whole picture. With a host frame of two fields their raster starts below the
// field's first active line: the top lines of each field are not coded and
// come back black (8:1m and 3:1m: 15 of 243 lines at 525, 14 of 288 at 625;
// the 720-pixel one-picture ids: 10 and 6). The one-picture ids code one field
// of a two-field host frame, and the decode repeats it in both fields.
TEST_F(CodedLineWindow, FrameLayoutResolutionsKeepTheirWindow) {
    struct Case {
        const char* format;
        u32 fieldOrder;
        Shows shows;
        int blackLines;  // black at the top of the frame (of each field for 4 and 8)
    };
    const Case cases[] = {
        {"112/525", 64, Shows::PairFirst, 0},  {"112/525", 2, Shows::PairSecond, 30},
        {"112/525", 4, Shows::FirstField, 15}, {"113/525", 8, Shows::SecondField, 15},
        {"113/525", 2, Shows::PairSecond, 30}, {"112/625", 1, Shows::PairFirst, 28},
        {"113/625", 64, Shows::PairFirst, 0},  {"113/625", 1, Shows::PairFirst, 28},
        {"113/625", 4, Shows::FirstField, 14}, {"97/525", 64, Shows::Own, 0},
        {"97/525", 2, Shows::PairSecond, 20},  {"97/525", 4, Shows::FirstField, 10},
        {"98/625", 64, Shows::Own, 0},         {"98/625", 1, Shows::PairFirst, 12},
        {"98/625", 8, Shows::SecondField, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " field order " + std::to_string(c.fieldOrder));
        const std::vector<int> shown = RoundTrip(c.format, c.fieldOrder);
        ASSERT_FALSE(shown.empty());
        const bool byField = c.shows == Shows::FirstField || c.shows == Shows::SecondField;
        const int fieldLines = int(shown.size() / 2);
        u32 wrong = 0;
        std::string first;
        for (int line = 0; line < int(shown.size()); ++line) {
            const int inWindow = byField ? line % fieldLines : line;
            const int want = inWindow < c.blackLines ? kBlack : Expected(c.shows, line, fieldLines);
            if (shown[line] != want && wrong++ == 0)
                first = "line " + std::to_string(line) + " shows " + std::to_string(shown[line]) +
                        ", not " + std::to_string(want);
        }
        EXPECT_EQ(wrong, 0u) << first;
    }
}

}  // namespace
