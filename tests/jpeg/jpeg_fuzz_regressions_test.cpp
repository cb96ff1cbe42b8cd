// The decode fuzz target's entry in the unit suite: every case the fuzz
// target found (fuzz/regressions), its seeds and a few frames of this
// encoder, cut and bent, decoded by each of its set-ups on both scan paths,
// which must give one result and, where both decode, the same picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "decode_fuzz_entry.h"
#include "fuzz_frames.h"
#include "jpeg_test_support.h"

namespace {

// Both scan paths of every set-up agree on the input.
::testing::AssertionResult PathsAgree(const u8* data, std::size_t size) {
    std::string disagreement;
    if (!decode_fuzz::DecodeOne(data, size, &disagreement))
        return ::testing::AssertionFailure() << "the set-ups could not be made";
    if (!disagreement.empty()) return ::testing::AssertionFailure() << disagreement;
    return ::testing::AssertionSuccess();
}

TEST(DecodeFuzzRegressions, EveryFoundCaseDecodesToAnEngineCode) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(ORVU_SOURCE_DIR) / "fuzz" / "regressions";
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) GTEST_SKIP() << "the source folder's fuzz/regressions is not reachable here";
    u32 cases = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        if (!entry.is_regular_file() || entry.path().filename().string()[0] == '.') continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(PathsAgree(bytes.data(), bytes.size())) << entry.path();
        ++cases;
    }
    RecordProperty("cases", static_cast<int>(cases));
}

TEST(DecodeFuzzRegressions, CutAndBentFramesOfThisEncoder) {
    jpeg_test::Codec c;
    ASSERT_EQ(c.Init(82, 8, 2), 0);
    const ResolutionRaster_t r = *c.engine().activeRaster;
    const u32 lines = (r.height + r.extraLines) * r.fieldCount;
    jpeg_test::GuardedBuffer src(std::size_t(lines) * 2 * r.width), dst(1u << 20);
    jpeg_test::FillPicture(src.data(), r.width, lines, 2 * r.width, 4);
    c.codec.SetInputRowBytes(2 * r.width);
    u32 bytes = 0;
    ASSERT_EQ(c.codec.EncodeFrame(src.data(), dst.data(), static_cast<u32>(src.size()), 1u << 20, &bytes), 0);
    const std::vector<u8> frame(dst.data(), dst.data() + bytes);
    std::mt19937 rng(17);
    for (int n = 0; n < 24; ++n) {
        std::vector<u8> f(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(rng() % frame.size()));
        for (int k = 0; k < 4 && !f.empty(); ++k) f[rng() % f.size()] = static_cast<u8>(rng());
        EXPECT_TRUE(PathsAgree(f.data(), f.size())) << n;
    }
    EXPECT_TRUE(PathsAgree(frame.data(), frame.size()));
    EXPECT_TRUE(PathsAgree(nullptr, 0));
}

// The seeds: each decodes on both paths of its own set-up to the same
// picture, and every other set-up's paths agree on it.
TEST(DecodeFuzzRegressions, EverySeedDecodesToTheSamePictureOnBothPaths) {
    int failures = 0;
    const std::vector<fuzz_frames::Seed> seeds = fuzz_frames::DecodeSeeds(&failures);
    EXPECT_EQ(failures, 0);
    ASSERT_FALSE(seeds.empty());
    for (const fuzz_frames::Seed& seed : seeds) {
        decode_fuzz::PathOutcome outcomes[4];
        ASSERT_TRUE(decode_fuzz::DecodeOne(seed.bytes.data(), seed.bytes.size(), outcomes));
        EXPECT_EQ(outcomes[seed.setUp].fast, 0) << seed.name;
        EXPECT_EQ(outcomes[seed.setUp].general, 0) << seed.name;
        EXPECT_TRUE(PathsAgree(seed.bytes.data(), seed.bytes.size())) << seed.name;
    }
}

}  // namespace
