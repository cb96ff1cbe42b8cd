// Writes the seed corpus of the decode fuzz target into a folder
// (fuzz_frames::DecodeSeeds), each seed checked to decode on both scan paths
// of its set-ups to the same picture (a seed refused would reach little);
// given a second folder, the set-up fuzz target's seed inputs into it
// (setup_fuzz_entry.h).
#include <cstdio>
#include <string>
#include <vector>

#include "decode_fuzz_entry.h"
#include "fuzz_frames.h"
#include "setup_fuzz_entry.h"

namespace {

bool Write(const std::string& path, const std::vector<u8>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s FOLDER [SETUP_FOLDER]\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    int failures = 0;
    if (argc == 3) {
        const std::vector<std::vector<u8>> seeds = setup_fuzz::SeedInputs();
        for (std::size_t n = 0; n < seeds.size(); ++n)
            if (!Write(std::string(argv[2]) + "/seed-" + std::to_string(n), seeds[n])) ++failures;
    }
    for (const fuzz_frames::Seed& seed : fuzz_frames::DecodeSeeds(&failures)) {
        decode_fuzz::PathOutcome outcomes[4];
        if (!decode_fuzz::DecodeOne(seed.bytes.data(), seed.bytes.size(), outcomes)) {
            std::fprintf(stderr, "%s: the set-ups could not be made\n", seed.name.c_str());
            ++failures;
            continue;
        }
        const decode_fuzz::PathOutcome& own = outcomes[seed.setUp];
        bool agree = true;
        for (const decode_fuzz::PathOutcome& o : outcomes) agree = agree && o.Agree();
        if (!agree || own.fast != 0 || own.general != 0) {
            std::fprintf(stderr, "%s: the scan paths answer %d and %d%s\n", seed.name.c_str(), int(own.fast),
                         int(own.general), agree ? "" : "; the paths disagree on a set-up");
            ++failures;
            continue;
        }
        if (!Write(dir + "/" + seed.name, seed.bytes)) ++failures;
    }
    return failures == 0 ? 0 : 1;
}
