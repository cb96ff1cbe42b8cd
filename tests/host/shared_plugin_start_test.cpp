// Several codec sessions on one loaded plug-in: they share its start, so a
// session that ends leaves the others working, the last one's end shuts the
// plug-in down, and sessions may start and end on several threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "codec_session.h"
#include "plugin_loader.h"
#include "test_picture.h"

namespace {

using standin::CodecSession;
using standin::HostPicture;
using standin::OfferedFormat;

constexpr u32 kCapacity = 1u << 20;

// One frame of the test picture encoded and decoded again by `s` in the
// format `text`; "" when it came back as a picture close to the source, else
// what went wrong.
std::string RoundTrip(CodecSession& s, const std::string& text, u32 frame) {
    std::string why;
    const OfferedFormat* f = standin::FindFormat(s.Formats(), text, &why);
    if (f == nullptr) return why;
    const HostPicture p = standin::MakeHostPicture(f->signalStandard, 2, standin::DefaultFieldOrder(*f, 1), 1);
    if (!p.valid) return "no host picture for " + text;
    std::vector<u8> picture(p.frameBytes);
    standin::FillTestPicture(picture.data(), p.width, p.lines, p.rowBytes, 2, frame);
    u32 r = s.SetUpEncode(*f, p);
    if (r != 0) return "encode set-up answers " + std::to_string(r) + ": " + s.DebugLog();
    std::vector<u8> coded(kCapacity);
    u32 written = 0;
    r = s.Encode(picture.data(), p.frameBytes, coded.data(), kCapacity, &written);
    if (r != 0) return "encode answers " + std::to_string(r) + ": " + s.DebugLog();
    r = s.SetUpDecode(*f, p);
    if (r != 0) return "decode set-up answers " + std::to_string(r) + ": " + s.DebugLog();
    std::vector<u8> decoded(p.frameBytes, 0);
    r = s.Decode(coded.data(), written, decoded.data(), p.frameBytes);
    if (r != 0) return "decode answers " + std::to_string(r) + ": " + s.DebugLog();
    const standin::PicturePsnr q =
        standin::ComparePictures(picture.data(), decoded.data(), p.width, p.lines, p.rowBytes, 2);
    if (q.y < 28.0 || q.cb < 30.0 || q.cr < 30.0)
        return "decoded picture far from the source: PSNR " + std::to_string(q.y) + " / " + std::to_string(q.cb) +
               " / " + std::to_string(q.cr);
    return "";
}

TEST(SharedPluginStart, ASessionThatEndsLeavesTheOthersWorking) {
    for (const char* format : {"20:1/525", "98/625", "15:1s/525"}) {
        SCOPED_TRACE(format);
        CodecSession first;
        CodecSession second;
        ASSERT_TRUE(first.Start(standin::TestPluginPath())) << first.Error();
        ASSERT_TRUE(second.Start(standin::TestPluginPath())) << second.Error();
        EXPECT_EQ(RoundTrip(first, format, 0), "");
        ASSERT_TRUE(first.Finish()) << first.Error();
        // The second session sets up and codes after the first has ended.
        EXPECT_EQ(RoundTrip(second, format, 1), "");
        // A third joins the running plug-in, and outlives the second.
        CodecSession third;
        ASSERT_TRUE(third.Start(standin::TestPluginPath())) << third.Error();
        ASSERT_TRUE(second.Finish()) << second.Error();
        EXPECT_EQ(RoundTrip(third, format, 2), "");
        // The last one's end shuts the plug-in down and finds nothing left.
        ASSERT_TRUE(third.Finish()) << third.Error();
        // A session after that starts the plug-in afresh.
        CodecSession fourth;
        ASSERT_TRUE(fourth.Start(standin::TestPluginPath())) << fourth.Error();
        EXPECT_EQ(RoundTrip(fourth, format, 3), "");
        EXPECT_TRUE(fourth.Finish()) << fourth.Error();
    }
}

TEST(SharedPluginStart, ASessionEndedWithoutFinishLeavesTheOthersWorking) {
    CodecSession kept;
    ASSERT_TRUE(kept.Start(standin::TestPluginPath())) << kept.Error();
    {
        CodecSession ended;
        ASSERT_TRUE(ended.Start(standin::TestPluginPath())) << ended.Error();
        EXPECT_EQ(RoundTrip(ended, "20:1/525", 0), "");
    }
    EXPECT_EQ(RoundTrip(kept, "20:1/525", 1), "");
    EXPECT_TRUE(kept.Finish()) << kept.Error();
}

TEST(SharedPluginStart, SessionsStartAndEndOnSeveralThreads) {
    constexpr int kThreads = 6;
    constexpr int kRounds = 4;
    // One session lives across the whole run on this thread, so that the
    // threads' sessions share its start; the run is then repeated without
    // it, so that their starts and stops also bring the plug-in up and down.
    for (bool keepOne : {true, false}) {
        SCOPED_TRACE(keepOne ? "with a session kept" : "without");
        CodecSession kept;
        if (keepOne) {
            ASSERT_TRUE(kept.Start(standin::TestPluginPath())) << kept.Error();
        }
        std::atomic<int> ready{0};
        std::vector<std::string> failures(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([t, &ready, &failures] {
                ready.fetch_add(1);
                while (ready.load() < kThreads) std::this_thread::yield();
                for (int round = 0; round < kRounds && failures[size_t(t)].empty(); ++round) {
                    CodecSession s;
                    std::string problem;
                    if (!s.Start(standin::TestPluginPath()))
                        problem = "start: " + s.Error();
                    else
                        problem = RoundTrip(s, (t + round) % 2 == 0 ? "15:1s/525" : "10:1m/625", u32(round));
                    if (!s.Finish() && problem.empty()) problem = "finish: " + s.Error();
                    if (!problem.empty())
                        failures[size_t(t)] = "thread " + std::to_string(t) + " round " + std::to_string(round) +
                                              ": " + problem;
                }
            });
        }
        for (std::thread& th : threads) th.join();
        for (const std::string& f : failures) EXPECT_EQ(f, "");
        if (keepOne) {
            EXPECT_EQ(RoundTrip(kept, "20:1/525", 0), "");
            EXPECT_TRUE(kept.Finish()) << kept.Error();
        }
    }
}

}  // namespace
