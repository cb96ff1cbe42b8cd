// Helpers of the engine tests: uncompressed formats, an implementor set up
// for one resolution, aligned buffers with guard bytes, and test pictures.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "formats/accepted_formats.h"
#include "formats/comp_info.h"
#include "jpeg/jpeg_engine.h"
#include "plugin/orvu_jpeg_codec.h"

namespace jpeg_test {

// Packed 8-bit YCbCr 4:2:2 (Y0 Cb Y1 Cr), Rec. 601, full size.
inline UncompressedFormat_t Yuv8Format(u32 standard, u32 fieldOrder, u32 geometry = 4) {
    UncompressedFormat_t f{};
    f.colorSpace = 4;
    f.componentOrder = 1;
    f.chromaSubSampling = 1;
    f.resolution = 1;
    f.signalStandard = standard;
    f.componentType = 1;
    f.componentRange = 1;
    f.fieldOrder = fieldOrder;
    f.lineOrientation = 1;
    f.rasterGeometry = geometry;
    return f;
}

// An implementor with its engine, set up through Initialize.
struct Codec {
    OrvuJPEGCodec codec;
    UncompressedFormat_t format{};
    Codec() { codec.CreateEngine(); }
    CJpegEngine& engine() { return *codec.engine; }
    i32 Init(u32 id, u32 standard, u32 fieldOrder, u32 operation = 1) {
        format = Yuv8Format(standard, fieldOrder);
        const CompInfo_t* record = FindCompInfoRecord(id, standard);
        if (record == nullptr) return 1000;
        return codec.Initialize(&format, record, operation);
    }
};

// A byte buffer at a 16-byte boundary, with guard bytes before and after it.
class GuardedBuffer {
public:
    static constexpr std::size_t kGuard = 64;
    static constexpr u8 kPattern = 0xA5;
    explicit GuardedBuffer(std::size_t bytes, u8 fill = 0)
        : size_(bytes), storage_(bytes + 2 * kGuard + 16, kPattern) {
        const auto base = reinterpret_cast<std::uintptr_t>(storage_.data()) + kGuard;
        offset_ = kGuard + ((16 - (base & 15)) & 15);
        std::memset(data(), fill, size_);
    }
    u8* data() { return storage_.data() + offset_; }
    std::size_t size() const { return size_; }
    bool GuardsIntact() const {
        for (std::size_t i = 0; i < offset_; ++i)
            if (storage_[i] != kPattern) return false;
        for (std::size_t i = offset_ + size_; i < storage_.size(); ++i)
            if (storage_[i] != kPattern) return false;
        return true;
    }

private:
    std::size_t size_;
    std::size_t offset_ = 0;
    std::vector<u8> storage_;
};

// A packed 4:2:2 test picture of `lines` lines of `width` pixels: smooth
// gradients, hard edges and a band of noise.
inline void FillPicture(u8* p, u32 width, u32 lines, u32 stride, u32 seed = 1) {
    std::mt19937 rng(seed);
    for (u32 y = 0; y < lines; ++y) {
        u8* row = p + static_cast<std::size_t>(y) * stride;
        for (u32 x = 0; x < width; x += 2) {
            u32 Y0, Y1, cb, cr;
            if (y < lines / 3) {  // smooth
                Y0 = 16 + (x * 200) / width;
                Y1 = 16 + ((x + 1) * 200) / width;
                cb = 64 + (y * 128) / lines;
                cr = 200 - (x * 100) / width;
            } else if (y < 2 * lines / 3) {  // edges: checker of 8 x 8 squares
                const bool on = ((x / 8) + (y / 8)) % 2 == 0;
                Y0 = Y1 = on ? 220 : 30;
                cb = on ? 90 : 160;
                cr = on ? 170 : 100;
            } else {  // noise around mid grey
                Y0 = 128 + static_cast<u32>(rng() % 61) - 30;
                Y1 = 128 + static_cast<u32>(rng() % 61) - 30;
                cb = 128 + static_cast<u32>(rng() % 31) - 15;
                cr = 128 + static_cast<u32>(rng() % 31) - 15;
            }
            row[2 * x + 0] = static_cast<u8>(Y0);
            row[2 * x + 1] = static_cast<u8>(cb);
            row[2 * x + 2] = static_cast<u8>(Y1);
            row[2 * x + 3] = static_cast<u8>(cr);
        }
    }
}

inline u32 Big32(const u8* p) {
    return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | u32(p[3]);
}
inline u32 Big16(const u8* p) { return (u32(p[0]) << 8) | u32(p[1]); }

}  // namespace jpeg_test
