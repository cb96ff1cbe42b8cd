// Half- and quarter-size decodes through Process on the stand-in host, for
// every reduced field order on the three kinds of 720-pixel frame: two coded
// fields (the decode gives one field), one coded picture of all the frame's
// lines (the decode gives the frame at reduced height) and one coded field
// (decoded at full size, made smaller by the raster). Each reduced picture
// must be the full-size decode of the same frame made smaller: its lines
// hold the picture from its first active line down, whichever field order
// names the smaller picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "codec_session.h"
#include "plugin_loader.h"
#include "test_picture.h"

#if ORVU_TEST_HAVE_LIBJPEG
#include "jpeg/jpeg_decode_test_support.h"
#endif

namespace {

using standin::CodecSession;
using standin::HostPicture;
using standin::OfferedFormat;

constexpr u32 kCapacity = 2u << 20;

// Mean luma of `count` lines from `first` (Cb Y0 Cr Y1), over the middle
// three quarters of each line.
double BandLuma(const std::vector<u8>& f, const HostPicture& p, u32 first, u32 count) {
    double sum = 0;
    u32 n = 0;
    for (u32 line = first; line < first + count && line < p.lines; ++line)
        for (u32 x = p.width / 8; x < p.width - p.width / 8; ++x, ++n)
            sum += f[std::size_t(line) * p.rowBytes + 2 * x + 1];
    return n != 0 ? sum / n : -1;
}

// The frame decoded through Process into the smaller picture `small`; the
// picture's bytes, or nothing (with a failure) when the set-up or the
// decode is refused or a byte past the picture is written.
std::vector<u8> DecodeSmall(CodecSession& s, const OfferedFormat& f, const std::vector<u8>& frame, u32 frameBytes,
                            const HostPicture& small) {
    if (!small.valid || s.SetUpDecode(f, small) != 0) {
        ADD_FAILURE() << "set-up refused " << s.DebugLog();
        return {};
    }
    std::vector<u8> out(small.frameBytes + 64, 0xEE);
    const u32 decoded = s.Decode(frame.data(), frameBytes, out.data(), small.frameBytes);
    if (decoded != 0) {
        ADD_FAILURE() << "decode refused with " << decoded << " " << s.DebugLog();
        return {};
    }
    for (std::size_t i = small.frameBytes; i < out.size(); ++i)
        if (out[i] != 0xEE) {
            ADD_FAILURE() << "byte " << i - small.frameBytes << " past the picture written";
            return {};
        }
    out.resize(small.frameBytes);
    return out;
}

}  // namespace

TEST(ReducedSizeDecode, EveryReducedFieldOrderGivesTheSmallerPicture) {
    CodecSession s;
    ASSERT_TRUE(s.Start(standin::TestPluginPath())) << s.Error();
    for (const char* name : {"82/525", "82/625", "97/525", "97/625"}) {
        std::string why;
        const OfferedFormat* f = standin::FindFormat(s.Formats(), name, &why);
        ASSERT_NE(f, nullptr) << why;
        const bool twoFields = f->fieldCount == 2;
        // The test picture coded at full size, and decoded at full size: as
        // fields one after the other (two coded fields) or as one picture.
        const HostPicture full =
            standin::MakeHostPicture(f->signalStandard, 2, twoFields ? 4 : 64, 1);
        ASSERT_TRUE(full.valid);
        ASSERT_EQ(s.SetUpEncode(*f, full), 0u) << s.DebugLog();
        std::vector<u8> picture(full.frameBytes), coded(kCapacity);
        standin::FillTestPicture(picture.data(), full.width, full.lines, full.rowBytes, 2, 0);
        u32 written = 0;
        ASSERT_EQ(s.Encode(picture.data(), full.frameBytes, coded.data(), kCapacity, &written), 0u)
            << s.DebugLog();
        ASSERT_EQ(s.SetUpDecode(*f, full), 0u) << s.DebugLog();
        std::vector<u8> reference(full.frameBytes);
        ASSERT_EQ(s.Decode(coded.data(), written, reference.data(), full.frameBytes), 0u) << s.DebugLog();

        std::map<std::pair<u32, u32>, std::vector<u8>> decodedAt;  // by size and field order
        for (u32 resolution : {2u, 4u})
            for (u32 order : {16u, 32u, 512u, 1024u}) {
                SCOPED_TRACE(testing::Message() << name << " size 1/" << resolution << " field order " << order);
                const HostPicture small = standin::MakeHostPicture(f->signalStandard, 2, order, resolution);
                const std::vector<u8> out = DecodeSmall(s, *f, coded, written, small);
                if (out.empty()) continue;
                // Line k of the smaller picture against the full-size lines it
                // stands for: of one field (the second for the codes 32 and
                // 1024 of two coded fields) or of the frame.
                const u32 fieldLines = full.lines / 2;
                const u32 step = twoFields ? resolution / 2 : resolution;  // full-size lines per line
                const u32 base = twoFields && (order == 32 || order == 1024) ? fieldLines : 0;
                double worst = 0;
                for (u32 k = 1; k + 8 <= small.lines; k += 8) {
                    const double got = BandLuma(out, small, k, 8);
                    const double want = BandLuma(reference, full, base + k * std::max(step, 1u), 8 * std::max(step, 1u));
                    worst = std::max(worst, std::abs(got - want));
                }
                EXPECT_LT(worst, 6.0);
                // The codes that name the same decoded picture give the same bytes:
                // 512 and 1024 as 16 and 32 of two coded fields, 16 and 32 as 512
                // and 1024 of one coded picture.
                const u32 same = order == 16 ? 512 : order == 32 ? 1024 : order == 512 ? 16 : 32;
                const auto seen = decodedAt.find({resolution, same});
                if (seen != decodedAt.end()) {
                    EXPECT_TRUE(seen->second == out) << "against field order " << same;
                }
                decodedAt[{resolution, order}] = out;
            }
    }
    EXPECT_TRUE(s.Finish()) << s.Error();
}

// A one-field 720-pixel frame of a TQS-named resolution (its field coded by
// libjpeg-turbo with the stored header's quantisers, headerless): the frame
// codes give the field made smaller, as the one-field codes do.
TEST(ReducedSizeDecode, FrameCodesOfAOneField720PixelFrame) {
#if !ORVU_TEST_HAVE_LIBJPEG
    GTEST_SKIP() << "libjpeg is not available in this build";
#else
    using namespace jpeg_decode_test;
    CodecSession s;
    ASSERT_TRUE(s.Start(standin::TestPluginPath())) << s.Error();
    for (const char* name : {"TQS2s/525", "TQS2s/625"}) {
        std::string why;
        const OfferedFormat* f = standin::FindFormat(s.Formats(), name, &why);
        ASSERT_NE(f, nullptr) << why;
        ASSERT_EQ(f->fieldCount, 1u);
        unsigned luma[64], chroma[64];
        ZigzagToNatural(StoredQuant(f->vcId, 0), luma);
        ZigzagToNatural(StoredQuant(f->vcId, 1), chroma);
        const std::vector<u8> frame = HeaderlessFrame(
            EntropyData(EncodeField(TestPlanes(f->storedWidth, f->storedHeight, 3), luma, chroma, false)), nullptr);
        for (u32 resolution : {2u, 4u}) {
            std::vector<u8> byCode[2];
            for (u32 order : {16u, 512u, 32u, 1024u}) {
                SCOPED_TRACE(testing::Message() << name << " size 1/" << resolution << " field order " << order);
                const HostPicture small = standin::MakeHostPicture(f->signalStandard, 2, order, resolution);
                const std::vector<u8> out = DecodeSmall(s, *f, frame, u32(frame.size()), small);
                if (out.empty()) continue;
                EXPECT_GT(BandLuma(out, small, small.lines / 4, small.lines / 2), 40.0) << "a picture, not black";
                std::vector<u8>& first = byCode[order == 16 || order == 512 ? 0 : 1];
                if (first.empty()) {
                    first = out;
                } else {
                    EXPECT_TRUE(first == out) << "the frame code gives the one-field code's picture";
                }
            }
        }
    }
    EXPECT_TRUE(s.Finish()) << s.Error();
#endif
}
