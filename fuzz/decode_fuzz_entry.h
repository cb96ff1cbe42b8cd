// The decode entry as the fuzz target drives it: one compressed frame into
// each of four decode set-ups (a two-field id, a one-field 720-wide id, a
// 352-wide id and a TQS-named id with its stored header), on the fast and on
// the general scan path. The output of each set-up is as large as its layout;
// every call must end with an engine code, inside its buffers.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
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
        output.assign(outputBytes + 16, 0);
        ready = true;
    }

    u8* Output() {
        const auto at = reinterpret_cast<std::uintptr_t>(output.data());
        return output.data() + ((16 - (at & 15)) & 15);
    }
};

// Decodes one input with every set-up, on both paths or (for the fuzz
// target's speed) on the path that the input's size picks. Returns false
// when a set-up could not be made (nothing is then decoded).
inline bool DecodeOne(const u8* data, std::size_t size, bool bothPaths) {
    static std::unique_ptr<Decoder> decoders[4];
    for (u32 i = 0; i < 4; ++i) {
        if (!decoders[i]) decoders[i] = std::make_unique<Decoder>(kSetUps[i]);
        if (!decoders[i]->ready) return false;
    }
    // An exact copy, so that any read past the frame is caught.
    std::unique_ptr<u8[]> frame(new u8[size == 0 ? 1 : size]);
    if (size != 0) std::memcpy(frame.get(), data, size);
    for (auto& d : decoders)
        for (u8 path : {u8(1), u8(2)}) {
            if (!bothPaths && path != 1 + (size & 1)) continue;
            d->codec.SetOutputRowBytes(d->rowBytes);
            d->codec.SetOutputFieldOffset(0);
            d->codec.engine->scanPathForTest = path;
            d->codec.DecodeFrame(frame.get(), d->Output(), static_cast<u32>(size), d->outputBytes);
        }
    return true;
}

}  // namespace decode_fuzz
