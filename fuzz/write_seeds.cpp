// Writes the seed corpus of the decode fuzz target into a folder: one frame
// of this encoder for each ratio-named set-up of the target, and a headerless
// frame for its TQS-named set-up (the scan data of an encoded two-field
// frame, joined by FF D1).
#include <cstdio>
#include <string>
#include <vector>

#include "decode_fuzz_entry.h"

namespace {

std::vector<u8> EncodeFrame(u32 id, u32 standard) {
    OrvuJPEGCodec codec;
    if (!codec.CreateEngine()) return {};
    UncompressedFormat_t f = decode_fuzz::FuzzFormat(standard, 2);
    const CompInfo_t* record = FindCompInfoRecord(id, standard);
    if (record == nullptr || codec.Initialize(&f, record, 1) != 0) return {};
    const ResolutionRaster_t& r = *codec.engine->activeRaster;
    const u32 stride = 2u * r.width, lines = (r.height + r.extraLines) * r.fieldCount;
    std::vector<u8> picture(std::size_t(stride) * lines + 16);
    u8* p = picture.data() + ((16 - (reinterpret_cast<std::uintptr_t>(picture.data()) & 15)) & 15);
    for (u32 y = 0; y < lines; ++y)
        for (u32 x = 0; x < stride; ++x)
            p[std::size_t(y) * stride + x] = static_cast<u8>(x % 2 == 0 ? ((x / 2) * 3 + ((x / 32 + y / 16) % 2) * 90)
                                                                        : 128 + ((x / 4 + y) % 64) - 32);
    std::vector<u8> out((2u << 20) + 16);
    u8* o = out.data() + ((16 - (reinterpret_cast<std::uintptr_t>(out.data()) & 15)) & 15);
    codec.SetInputRowBytes(stride);
    codec.SetInputFieldOffset(0);
    u32 bytes = 0;
    if (codec.EncodeFrame(p, o, static_cast<u32>(std::size_t(stride) * lines), 2u << 20, &bytes) != 0) return {};
    return std::vector<u8>(o, o + bytes);
}

bool Write(const std::string& path, const std::vector<u8>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

u32 Big32(const u8* p) { return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | u32(p[3]); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    int failures = 0;
    for (const decode_fuzz::SetUp& s : decode_fuzz::kSetUps) {
        const bool tqs = s.id < 75;
        const std::vector<u8> frame = EncodeFrame(tqs ? 82 : s.id, s.standard);
        if (frame.empty()) {
            ++failures;
            continue;
        }
        std::vector<u8> seed = frame;
        if (tqs) {
            seed.clear();
            for (std::size_t at = 0; at + 676 < frame.size();) {
                const u32 size = Big32(&frame[at + 12]);
                if (size < 678 || at + size > frame.size()) break;
                if (!seed.empty()) seed.insert(seed.end(), {0xFF, 0xD1});
                seed.insert(seed.end(), frame.begin() + static_cast<std::ptrdiff_t>(at + 676),
                            frame.begin() + static_cast<std::ptrdiff_t>(at + size - 2));
                at += size;
            }
        }
        if (!Write(dir + "/seed-" + std::to_string(s.id), seed)) ++failures;
    }
    return failures == 0 ? 0 : 1;
}
