// The decode fuzz target's entry in the unit suite: every case the fuzz
// target found (fuzz/regressions) and a few frames of this encoder, cut and
// bent, decoded by each of its set-ups on both scan paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "decode_fuzz_entry.h"
#include "jpeg_test_support.h"

namespace {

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
        EXPECT_TRUE(decode_fuzz::DecodeOne(bytes.data(), bytes.size(), true)) << entry.path();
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
        EXPECT_TRUE(decode_fuzz::DecodeOne(f.data(), f.size(), true));
    }
    EXPECT_TRUE(decode_fuzz::DecodeOne(frame.data(), frame.size(), true));
    EXPECT_TRUE(decode_fuzz::DecodeOne(nullptr, 0, true));
}

}  // namespace
