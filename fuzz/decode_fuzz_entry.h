// The decode entry as the fuzz target drives it: one compressed frame into
// each of four decode set-ups (a two-field id, a one-field 720-wide id, a
// 352-wide id and a TQS-named id with its stored header), on the fast and on
// the general scan path. The output of each set-up is as large as its layout;
// every call must end with an engine code, inside its buffers, and the two
// paths must give the same result and, where both decode, the same picture.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "formats/accepted_formats.h"
#include "formats/comp_info.h"
#include "jpeg/jpeg_engine.h"
#include "plugin/orvu_jpeg_codec.h"

namespace decode_fuzz {

struct SetUp {
    u32 id, standard, hostFieldOrder;
};
inline constexpr SetUp kSetUps[4] = {{82, 8, 128}, {102, 2, 64}, {78, 2, 2}, {32, 8, 128}};

// Packed 8-bit YCbCr 4:2:2, Rec. 601, full size, the host's buffer the coded raster.
inline UncompressedFormat_t FuzzFormat(u32 standard, u32 hostFieldOrder) {
    UncompressedFormat_t f{};
    f.colorSpace = 4;
    f.componentOrder = 1;
    f.chromaSubSampling = 1;
    f.resolution = 1;
    f.signalStandard = standard;
    f.componentType = 1;
    f.componentRange = 1;
    f.fieldOrder = hostFieldOrder;
    f.lineOrientation = 1;
    f.rasterGeometry = 4;
    return f;
}

struct Decoder {
    OrvuJPEGCodec codec;
    UncompressedFormat_t format{};
    std::vector<u8> output;  // 16 bytes of slack for the alignment
    u32 outputBytes = 0;
    u32 rowBytes = 0;
    bool ready = false;
    static constexpr u8 kFill = 0x5A;  // what the output holds before a decode

    explicit Decoder(const SetUp& s) {
        if (!codec.CreateEngine()) return;
        format = FuzzFormat(s.standard, s.hostFieldOrder);
        const CompInfo_t* record = FindCompInfoRecord(s.id, s.standard);
        if (record == nullptr || codec.Initialize(&format, record, 2) != 0) return;
        // Small frames (a few MCUs) decode into the raster's corner, so that
        // the runs reach the scan decoders in a fraction of the time.
        codec.engine->partialFramesForTest = 1;
        const ResolutionRaster_t& r = *codec.engine->activeRaster;
        rowBytes = 2u * r.width;
        outputBytes = rowBytes * (r.height + r.extraLines) * r.fieldCount;
        output.assign(outputBytes + 16, kFill);
        ready = true;
    }

    u8* Output() {
        const auto at = reinterpret_cast<std::uintptr_t>(output.data());
        return output.data() + ((16 - (at & 15)) & 15);
    }

    // One decode of the frame on a scan path (1 fast, 2 general); the
    // engine's result.
    i32 Decode(const u8* frame, std::size_t size, u8 path) {
        codec.SetOutputRowBytes(rowBytes);
        codec.SetOutputFieldOffset(0);
        codec.engine->scanPathForTest = path;
        return codec.DecodeFrame(const_cast<u8*>(frame), Output(), static_cast<u32>(size), outputBytes);
    }
};

// What one input gave one set-up on the two scan paths: the results, and
// whether the pictures are byte for byte the same (compared where both
// paths answered 0). The general path is forced with the set-up's own
// transforms and formatters, so a frame that both decode must give the same
// bytes.
struct PathOutcome {
    i32 fast = 0, general = 0;
    bool samePicture = true;
    std::size_t firstDifference = 0;
    bool Agree() const { return fast == general && samePicture; }
};

// The decoders, made once per process: per set-up one for each scan path,
// so that both see the same frames before this one (tables persist from
// frame to frame). Null when one of the set-ups could not be made.
inline std::unique_ptr<Decoder> (*Decoders())[2] {
    static std::unique_ptr<Decoder> decoders[4][2];
    for (u32 i = 0; i < 4; ++i)
        for (u32 k = 0; k < 2; ++k) {
            if (!decoders[i][k]) decoders[i][k] = std::make_unique<Decoder>(kSetUps[i]);
            if (!decoders[i][k]->ready) return nullptr;
        }
    return decoders;
}

// Decodes one input with every set-up on both scan paths into `outcomes`
// (one per set-up). Returns false when a set-up could not be made (nothing
// is then decoded).
inline bool DecodeOne(const u8* data, std::size_t size, PathOutcome (&outcomes)[4]) {
    std::unique_ptr<Decoder>(*decoders)[2] = Decoders();
    if (decoders == nullptr) return false;
    // An exact copy, so that any read past the frame is caught.
    std::unique_ptr<u8[]> frame(new u8[size == 0 ? 1 : size]);
    if (size != 0) std::memcpy(frame.get(), data, size);
    for (u32 i = 0; i < 4; ++i) {
        Decoder& fast = *decoders[i][0];
        Decoder& general = *decoders[i][1];
        PathOutcome& o = outcomes[i];
        o = PathOutcome{};
        o.fast = fast.Decode(frame.get(), size, 1);
        o.general = general.Decode(frame.get(), size, 2);
        const u8* a = fast.Output();
        const u8* b = general.Output();
        if (o.fast == 0 && o.general == 0 && std::memcmp(a, b, fast.outputBytes) != 0) {
            o.samePicture = false;
            while (a[o.firstDifference] == b[o.firstDifference]) ++o.firstDifference;
        }
        // Both outputs as they were for the next input.
        std::memset(fast.Output(), Decoder::kFill, fast.outputBytes);
        std::memset(general.Output(), Decoder::kFill, general.outputBytes);
    }
    return true;
}

// The same, with a text naming the first set-up whose paths disagree
// (empty when all agree).
inline bool DecodeOne(const u8* data, std::size_t size, std::string* disagreement) {
    PathOutcome outcomes[4];
    if (!DecodeOne(data, size, outcomes)) return false;
    disagreement->clear();
    for (u32 i = 0; i < 4 && disagreement->empty(); ++i) {
        const PathOutcome& o = outcomes[i];
        if (o.Agree()) continue;
        *disagreement = "set-up " + std::to_string(kSetUps[i].id) + "/" + std::to_string(kSetUps[i].standard) +
                        ": fast path " + std::to_string(o.fast) + ", general path " + std::to_string(o.general);
        if (!o.samePicture) *disagreement += ", pictures differ from byte " + std::to_string(o.firstDifference);
    }
    return true;
}

}  // namespace decode_fuzz
