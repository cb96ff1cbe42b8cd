// The set-up fuzz target's entry in the unit suite: every case the target
// found (fuzz/setup_regressions) and its seed inputs, each run on the
// component on the stand-in host with every check the target makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "setup_fuzz_entry.h"

namespace {

TEST(SetUpFuzzRegressions, EveryFoundCaseEndsWithoutAFinding) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(ORVU_SOURCE_DIR) / "fuzz" / "setup_regressions";
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) GTEST_SKIP() << "the source folder's fuzz/setup_regressions is not reachable here";
    setup_fuzz::Runner runner;
    ASSERT_TRUE(runner.Ready());
    u32 cases = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        if (!entry.is_regular_file() || entry.path().filename().string()[0] == '.') continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const setup_fuzz::Outcome out = runner.Run(bytes.data(), bytes.size());
        EXPECT_TRUE(out.finding.empty()) << entry.path() << ": " << out.finding;
        ++cases;
    }
    RecordProperty("cases", static_cast<int>(cases));
}

// The seeds: every offered format set up plainly in both directions, every
// layout and geometry for one format, one unchanged value of every target.
// Each ends without a finding; every plain decode set-up, and every plain
// encode set-up of a ratio-named format, codes its frame (the target gets
// past the checks from its first inputs).
TEST(SetUpFuzzRegressions, SeedInputsCodeTheirFrames) {
    setup_fuzz::Runner runner;
    ASSERT_TRUE(runner.Ready());
    ASSERT_EQ(runner.FormatCount(), 66u);
    const std::vector<std::vector<u8>> seeds = setup_fuzz::SeedInputs();
    u32 encodesCoded = 0, decodesCoded = 0;
    for (const std::vector<u8>& seed : seeds) {
        const setup_fuzz::Outcome out = runner.Run(seed.data(), seed.size());
        std::string bytes;
        for (u8 b : seed) bytes += " " + std::to_string(b);
        EXPECT_TRUE(out.finding.empty()) << "seed" << bytes << ": " << out.finding;
        if (seed.size() != 6 || seed[2] != 0 || seed[5] != 0) continue;
        const bool coded = out.setUp == 0 && out.processRan && out.process == 0;
        ((seed[0] & 1) != 0 ? decodesCoded : encodesCoded) += coded ? 1 : 0;
    }
    EXPECT_EQ(decodesCoded, 66u + 1u);  // the layout sweep repeats format 40's plain decode
    EXPECT_EQ(encodesCoded, 32u + 1u);
}

}  // namespace
