// A resizing transmogrifier on the stand-in host with stamped host frames:
// every host line is one flat byte value, so each line can be followed onto
// the coded raster and back.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "raster/resizing_transmogrifier.h"
#include "raster_test_support.h"

namespace raster_test {

class TestTransmogrifier : public CResizingTransmogrifier {
public:
    using CLMTransmogrifier::RequiredHostBytes;
};

// The flat value of stamped line k, never one of the black bytes 16 and 128.
inline u8 Stamp(u32 k) { return u8(20 + k % 211); }
constexpr int kBlack = -1;
constexpr int kMixed = -2;

// kBlack for a black 8-bit Cb Y0 Cr Y1 line, the flat value, or kMixed.
inline int LineValue(const u8* line, u32 bytes) {
    bool black = true, flat = true;
    for (u32 i = 0; i < bytes; ++i) {
        if (line[i] != ((i % 2 == 0) ? 128 : 16)) black = false;
        if (line[i] != line[0]) flat = false;
    }
    if (black) return kBlack;
    return flat ? line[0] : kMixed;
}

struct Rig {
    standin::StandInHost h;
    TestTransmogrifier t;
    std::vector<u8> frame;
    standin::Ref<IBuffer> hostBuffer;
    standin::Ref<IBuffer> mid;

    u32 SetUp(const CompInfo_t& record, const HostFormat& format, CodecOperation_t op) {
        standin::Ref<IDataFormat> codec(NewCodecFormat(h, record));
        standin::Ref<IDataFormat> host(NewHostFormat(h, format));
        return t.SetDataFormats(codec.Get(), host.Get(), op);
    }
    // A host frame of `lines` lines of `rowBytes`, line k stamped (with the
    // given first stamp), and its buffer object.
    void Frame(u32 lines, u32 rowBytes, u32 fieldOffset = 0, bool carryExtra = true,
               u32 lineBytes = 0) {
        frame.assign(size_t(lines) * rowBytes + fieldOffset, 0xEE);
        if (lineBytes == 0) lineBytes = rowBytes;
        for (u32 k = 0; k < lines; ++k) {
            u8* line = frame.data() + size_t(k) * rowBytes;
            std::memset(line, Stamp(k), lineBytes);
        }
        hostBuffer.Reset(h.NewMemoryBuffer(frame.data(), u32(frame.size()), rowBytes, fieldOffset));
        hostBuffer->SetTypedProperty(BDA_A6D702CF, carryExtra ? tlkTrue : tlkFalse);
        mid.Reset(h.NewBuffer());
    }
    u32 In() { return t.TransformIn(hostBuffer.Get(), mid.Get()); }
    u32 Out() { return t.TransformOut(mid.Get(), hostBuffer.Get()); }
    // Value of coded row k (8-bit Cb Y0 Cr Y1).
    int Coded(u32 k) const {
        return LineValue(t.codecData + size_t(k) * t.codecRowBytes, t.codecRowBytes);
    }
    int Host(u32 k, u32 rowBytes, u32 lineBytes, u32 offset = 0) const {
        return LineValue(frame.data() + offset + size_t(k) * rowBytes, lineBytes);
    }
};

}  // namespace raster_test
