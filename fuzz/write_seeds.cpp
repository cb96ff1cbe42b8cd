// Writes the seed corpus of the decode fuzz target into a folder: one frame
// of this encoder for each ratio-named set-up of the target, and a headerless
// frame for its TQS-named set-up (the scan data of an encoded two-field
// frame, joined by FF D1); given a second folder, the set-up fuzz target's
// seed inputs into it (setup_fuzz_entry.h).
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

// Whether the set-up decodes the frame without an error on both scan paths
// (a seed it refuses would reach little).
bool Decodes(const decode_fuzz::SetUp& s, std::vector<u8> frame) {
    decode_fuzz::Decoder d(s);
    if (!d.ready) return false;
    for (u8 path : {u8(1), u8(2)}) {
        d.codec.SetOutputRowBytes(d.rowBytes);
        d.codec.SetOutputFieldOffset(0);
        d.codec.engine->scanPathForTest = path;
        if (d.codec.DecodeFrame(frame.data(), d.Output(), static_cast<u32>(frame.size()), d.outputBytes) != 0)
            return false;
    }
    return true;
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
    for (const decode_fuzz::SetUp& s : decode_fuzz::kSetUps) {
        const bool tqs = s.id < 75;
        const std::vector<u8> frame = fuzz_frames::EncodeFrame(tqs ? 82 : s.id, s.standard);
        if (frame.empty()) {
            ++failures;
            continue;
        }
        const std::vector<u8> seed = tqs ? fuzz_frames::HeaderlessFrame(frame) : frame;
        if (!Write(dir + "/seed-" + std::to_string(s.id), seed)) ++failures;
        if (tqs) continue;  // headerless frames take their size from the raster
        // Small frames: one shown MCU (the general scan path only), a row too
        // short for the fast path, and rows of four MCUs (both paths). The
        // field keeps its extra lines, the lines a whole number of MCU rows
        // as in every raster.
        struct Small {
            u16 width, shownRows;
        };
        const ResolutionRaster_t* raster = FindResolutionRaster(s.id);
        if (raster == nullptr) {
            ++failures;
            continue;
        }
        const u16 extra = s.standard == 2 ? raster[0].extraLines : raster[1].extraLines;
        for (const Small& small : {Small{16, 1}, Small{48, 2}, Small{64, 3}}) {
            const u16 height = static_cast<u16>(8 * (small.shownRows + extra / 8) - extra);
            const std::vector<u8> f = fuzz_frames::EncodeFrame(s.id, s.standard, small.width, height);
            const std::string name = "seed-" + std::to_string(s.id) + "-" + std::to_string(small.width) + "x" +
                                     std::to_string(height);
            if (f.empty() || !Decodes(s, f) || !Write(dir + "/" + name, f)) ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
