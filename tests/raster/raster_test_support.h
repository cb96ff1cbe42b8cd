// Data formats, buffers and stamped pictures on the stand-in host for the
// transmogrifier tests.
#pragma once

#include <cstring>
#include <vector>

#include "formats/attributes.h"
#include "formats/comp_info.h"
#include "stand_in_host.h"

namespace raster_test {

// The host attributes the transmogrifier reads from an uncompressed format
// (defaults: 8-bit Cb Y0 Cr Y1, 525 lines, full size, field order 4, extra lines).
struct HostFormat {
    u32 colorSpace = 4;
    u32 componentOrder = 2;
    u32 chromaSubSampling = 1;
    u32 resolution = 1;
    u32 signalStandard = 2;
    u32 componentType = 1;
    u32 fieldOrder = 4;
    u32 rasterGeometry = 2;
};

inline IDataFormat* NewHostFormat(standin::StandInHost& host, const HostFormat& u) {
    IDataFormat* f = host.NewDataFormat();
    f->SetTypedProperty(DFA_ColorSpace, DF_ColorSpace_t(u.colorSpace));
    f->SetTypedProperty(DFA_ColorComponentOrder, DF_ColorComponentOrder_t(u.componentOrder));
    f->SetTypedProperty(DFA_ChromaSubSampling, DF_ChromaSubSampling_t(u.chromaSubSampling));
    f->SetTypedProperty(DFA_Resolution, DF_Resolution_t(u.resolution));
    f->SetTypedProperty(DFA_SignalStandard, DF_SignalStandard_t(u.signalStandard));
    f->SetTypedProperty(DFA_ComponentType, DF_ComponentType_t(u.componentType));
    f->SetTypedProperty(DFA_BufferFieldOrder, DF_BufferFieldOrder_t(u.fieldOrder));
    f->SetTypedProperty(DFA_RasterGeometryType, DF_RasterGeometryType_t(u.rasterGeometry));
    f->SetTypedProperty(DFA_6572968B, tlkFalse);
    f->SetTypedProperty(DFA_BufferLineOrientation, DF_BufferLineOrientation_t(1));
    return f;
}

// A compressed format carrying the attributes of one capability record.
inline IDataFormat* NewCodecFormat(standin::StandInHost& host, const CompInfo_t& r) {
    IDataFormat* f = host.NewDataFormat();
    f->SetNumericProperty(DFA_VcId, tlk_ulong(r.vcId));
    f->SetTypedProperty(DFA_SignalStandard, r.signalStandard);
    f->SetTypedProperty(DFA_Name, r.name, CompInfo_t::kTextSize);
    f->SetNumericProperty(DFA_FieldCount, tlk_ulong(r.fieldCount));
    f->SetNumericProperty(DFA_BufferWidth, tlk_ulong(r.bufferWidth));
    f->SetNumericProperty(DFA_BufferHeight, tlk_ulong(r.bufferHeight));
    f->SetTypedProperty(DFA_FrameType, r.frameType);
    f->SetTypedProperty(DFA_Family, r.family, CompInfo_t::kTextSize);
    f->SetNumericProperty(DFA_C802B519, tlk_ulong(r.attrC802B519));
    f->SetNumericProperty(DFA_CompressionFactor, tlk_ulong(r.compressionFactor));
    f->SetNumericProperty(DFA_D7DCEB23, tlk_ulong(r.attrD7DCEB23));
    f->SetNumericProperty(DFA_LineAdjust1, tlk_ulong(r.lineAdjust1));
    f->SetNumericProperty(DFA_LineAdjust2, tlk_ulong(r.lineAdjust2));
    f->SetNumericProperty(DFA_74965E20, tlk_ulong(r.attr74965E20));
    f->SetTypedProperty(DFA_FrameLayout, r.frameLayout);
    f->SetNumericProperty(DFA_FirstStoredLine1, tlk_ulong(r.firstStoredLine1));
    f->SetNumericProperty(DFA_FirstStoredLine2, tlk_ulong(r.firstStoredLine2));
    return f;
}

// A record of the table by compression id and signal standard (asserts it exists).
inline CompInfo_t Record(u32 vcId, u32 signalStandard) {
    const CompInfo_t* r = FindCompInfoRecord(vcId, signalStandard);
    return r != nullptr ? *r : CompInfo_t{};
}

// A host buffer of `size` bytes with guard bytes on both sides.
class GuardedBuffer {
public:
    static constexpr size_t kGuard = 64;
    static constexpr u8 kGuardByte = 0xA5;
    explicit GuardedBuffer(size_t size, u8 fill = 0xEE)
        : bytes_(size + 2 * kGuard, kGuardByte), size_(size) {
        std::memset(data(), fill, size);
    }
    u8* data() { return bytes_.data() + kGuard; }
    const u8* data() const { return bytes_.data() + kGuard; }
    size_t size() const { return size_; }
    bool GuardsIntact() const {
        for (size_t i = 0; i < kGuard; ++i)
            if (bytes_[i] != kGuardByte || bytes_[kGuard + size_ + i] != kGuardByte) return false;
        return true;
    }

private:
    std::vector<u8> bytes_;
    size_t size_;
};

}  // namespace raster_test
