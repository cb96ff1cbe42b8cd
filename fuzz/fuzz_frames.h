// Valid compressed frames for the fuzz targets' seeds and set-ups: frames of
// this encoder for the ratio-named ids (at the raster's size or smaller), and
// headerless frames for the TQS-named ids (the scan data of encoded fields,
// joined by FF D1).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decode_fuzz_entry.h"

namespace fuzz_frames {

// One encoded frame of the id's raster, or of a smaller picture (width and
// height not 0: the encoder's copy of the raster is made that size, so that
// the frame header describes it). The decoders take a frame smaller than
// their raster, so small frames reach the same code in a fraction of the
// work. Empty when the id cannot be encoded.
inline std::vector<u8> EncodeFrame(u32 id, u32 standard, u16 width = 0, u16 height = 0) {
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

inline u32 Big32(const u8* p) { return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | u32(p[3]); }

// The scan data of the first `fields` fields of a ratio-named frame, joined
// by FF D1: the form of a headerless frame.
inline std::vector<u8> HeaderlessFrame(const std::vector<u8>& frame, u32 fields = 2) {
    std::vector<u8> joined;
    u32 taken = 0;
    for (std::size_t at = 0; taken < fields && at + 676 < frame.size(); ++taken) {
        const u32 size = Big32(&frame[at + 12]);
        if (size < 678 || at + size > frame.size()) break;
        if (!joined.empty()) joined.insert(joined.end(), {0xFF, 0xD1});
        joined.insert(joined.end(), frame.begin() + static_cast<std::ptrdiff_t>(at + 676),
                      frame.begin() + static_cast<std::ptrdiff_t>(at + size - 2));
        at += size;
    }
    return joined;
}

// A frame that a plain decode set-up of the id takes whole: for a ratio-named
// id a frame of its own (`small`: a picture of 64 x 16 lines at most, inside
// the raster); for a TQS-named id the scan data of fields of its width and
// line count, encoded under a ratio-named id of that width.
inline std::vector<u8> ValidFrame(u32 id, u32 standard, bool small) {
    const ResolutionRaster_t* rows = FindResolutionRaster(id);
    if (rows == nullptr) return {};
    const ResolutionRaster_t& r = standard == 2 ? rows[0] : rows[1];
    if (id >= 75) {
        if (!small) return EncodeFrame(id, standard);
        const u16 height = static_cast<u16>(8 * (2 + r.extraLines / 8) - r.extraLines);
        return EncodeFrame(id, standard, 64, height);
    }
    // A ratio-named id of the same width; its raster is given the TQS
    // raster's lines, so that the scans hold as many MCU rows.
    const u32 carrier = r.width == 352 ? 78 : 82;
    const ResolutionRaster_t* c = FindResolutionRaster(carrier);
    const ResolutionRaster_t& cr = standard == 2 ? c[0] : c[1];
    const u16 height = static_cast<u16>(r.height + r.extraLines - cr.extraLines);
    return HeaderlessFrame(EncodeFrame(carrier, standard, r.width, height), r.fieldCount);
}

// The seed corpus of the decode fuzz target: one frame of this encoder for
// each ratio-named set-up of the target, and a headerless frame for its
// TQS-named set-up (the scan data of an encoded two-field frame, joined by
// FF D1); beside each ratio-named one, small frames: one shown MCU (the
// general scan path only), a row too short for the fast path, and rows of
// four MCUs (both paths). A small frame keeps its field's extra lines, its
// lines a whole number of MCU rows as in every raster. *failures counts the
// seeds that could not be made.
struct Seed {
    std::string name;
    std::vector<u8> bytes;
    u32 setUp;  // the index in decode_fuzz::kSetUps of the set-up it is made for
};
inline std::vector<Seed> DecodeSeeds(int* failures) {
    std::vector<Seed> seeds;
    for (u32 index = 0; index < 4; ++index) {
        const decode_fuzz::SetUp& s = decode_fuzz::kSetUps[index];
        const bool tqs = s.id < 75;
        const std::vector<u8> frame = EncodeFrame(tqs ? 82 : s.id, s.standard);
        if (frame.empty()) {
            ++*failures;
            continue;
        }
        seeds.push_back({"seed-" + std::to_string(s.id), tqs ? HeaderlessFrame(frame) : frame, index});
        if (tqs) continue;  // headerless frames take their size from the raster
        struct Small {
            u16 width, shownRows;
        };
        const ResolutionRaster_t* raster = FindResolutionRaster(s.id);
        if (raster == nullptr) {
            ++*failures;
            continue;
        }
        const u16 extra = s.standard == 2 ? raster[0].extraLines : raster[1].extraLines;
        for (const Small& small : {Small{16, 1}, Small{48, 2}, Small{64, 3}}) {
            const u16 height = static_cast<u16>(8 * (small.shownRows + extra / 8) - extra);
            std::vector<u8> f = EncodeFrame(s.id, s.standard, small.width, height);
            if (f.empty()) {
                ++*failures;
                continue;
            }
            seeds.push_back({"seed-" + std::to_string(s.id) + "-" + std::to_string(small.width) + "x" +
                                 std::to_string(height),
                             std::move(f), index});
        }
    }
    return seeds;
}

}  // namespace fuzz_frames
