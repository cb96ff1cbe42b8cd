// Writes the seed corpus of the decode fuzz target into a folder: one frame
// of this encoder for each ratio-named set-up of the target, and a headerless
// frame for its TQS-named set-up (the scan data of an encoded two-field
// frame, joined by FF D1).
#include <cstdio>
#include <string>
#include <vector>

#include "decode_fuzz_entry.h"

namespace {

// One encoded frame of the id's raster, or of a smaller picture (width and
// height not 0: the encoder's copy of the raster is made that small, so
// that the frame header describes it). The decoders take a frame smaller
// than their raster, so small frames reach the same code in a fraction of
// the work.
std::vector<u8> EncodeFrame(u32 id, u32 standard, u16 width = 0, u16 height = 0) {
    OrvuJPEGCodec codec;
    if (!codec.CreateEngine()) return {};
    UncompressedFormat_t f = decode_fuzz::FuzzFormat(standard, 2);
    const CompInfo_t* record = FindCompInfoRecord(id, standard);
    if (record == nullptr || codec.Initialize(&f, record, 1) != 0) return {};
    if (width != 0 && height != 0) {
        ResolutionRaster_t& raster = standard == 2 ? codec.engine->raster525 : codec.engine->raster625;
        raster.width = width;
        raster.height = height;
    }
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
            const std::vector<u8> f = EncodeFrame(s.id, s.standard, small.width, height);
            const std::string name = "seed-" + std::to_string(s.id) + "-" + std::to_string(small.width) + "x" +
                                     std::to_string(height);
            if (f.empty() || !Decodes(s, f) || !Write(dir + "/" + name, f)) ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
