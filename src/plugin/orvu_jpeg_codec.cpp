// The codec implementor over the JPEG engine, and its creator.
#include "plugin/orvu_jpeg_codec.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "plugin/module.h"

// Builds the codec in two steps, object then engine, and hands it out only when both exist,
// because the other methods use the engine pointer without a check. The caller owns the result;
// ConfigureCodec reports a null as 25.
IOrvuCodecInterface* CreateOrvuJPEGCodec() {
    if (LibraryReady == 0) return nullptr;
    OrvuJPEGCodec* codec = new (std::nothrow) OrvuJPEGCodec();
    if (codec == nullptr) return nullptr;
    if (!codec->CreateEngine()) {
        delete codec;
        return nullptr;
    }
    return codec;
}

OrvuJPEGCodec::~OrvuJPEGCodec() { delete engine; }

bool OrvuJPEGCodec::CreateEngine() {
    // The new engine is allocated before the old one is deleted, so running out of memory leaves
    // the codec with the engine it had.
    CJpegEngine* created = new (std::nothrow) CJpegEngine();
    if (created == nullptr) return false;
    delete engine;
    engine = created;
    return true;
}

JpegError_t OrvuJPEGCodec::SelectRasters(u32 id) {
    const u32 key = id & 0xFF;
    // Rows are read in pairs: the matching row gives the 525 raster and the row after it the 625
    // raster, which is why the loop stops one short of the end. A match at row 4 loads rows 4 and
    // 5.
    for (u32 i = 0; i + 1 < kResolutionRasterCount; ++i) {
        const ResolutionRaster_t& row = ResolutionRasterTable[i];
        if (row.vcId != key) continue;
        const ResolutionRaster_t& next = ResolutionRasterTable[i + 1];
        auto load = [](ResolutionRaster_t& to, const ResolutionRaster_t& from, u32 standard) {
            to.vcId = from.vcId;
            to.fieldCount = from.fieldCount;
            to.width = from.width;
            to.height = from.height;
            to.extraLines = from.extraLines;
            to.signalStandard = standard;
        };
        // The standards are written as 2 and 8 instead of being copied from the rows; GetFrameInfo
        // reports the same two values.
        load(engine->raster525, row, 2);
        load(engine->raster625, next, 8);
        return kJpegOk;
    }
    return kJpegInvalidVcId;
}

i32 OrvuJPEGCodec::Initialize(UncompressedFormat_t* format, const CompInfo_t* compInfo, u32 operation) {
    engine->SetLastError(kJpegOk);
    if (compInfo == nullptr || format == nullptr) {
        engine->SetLastError(kJpegInvalidOperation);
        return kJpegInvalidOperation;
    }
    // Only the low byte of the id counts here: 0x4D3 becomes 0xD3.
    const u32 id = compInfo->vcId & 0xFF;
    if (SelectRasters(id) != kJpegOk) engine->SetLastError(kJpegInvalidVcId);
    if (operation == 1) {
        // Encoding is limited to ratio-named ids; decoding also takes others, which go through
        // LoadStoredHeader.
        if (!IsRatioNamedId(id)) {
            engine->SetLastError(kJpegInvalidVcId);
            return kJpegInvalidVcId;
        }
        const JpegError_t r = engine->SetEncodeFormat(format, compInfo);
        if (r != kJpegOk) return r;
        return engine->SelectResolution(id);
    }
    if (operation == 2) {
        const JpegError_t r = engine->SetDecodeFormat(format, compInfo);
        if (r != kJpegOk) return r;
        return IsRatioNamedId(id) ? engine->SelectResolution(id) : engine->LoadStoredHeader(id);
    }
    return kJpegInvalidOperation;
}

i32 OrvuJPEGCodec::EncodeFrame(u8* src, u8* dst, u32 srcBytes, u32 dstBytes, u32* outBytes) {
    u32 localOut = 0;
    u32* out = outBytes != nullptr ? outBytes : &localOut;
    engine->SetLastError(kJpegOk);
    // The field chain names the field written before this frame: each pass
    // starts from it, and a frame that fails leaves it as it was, since none
    // of its fields reaches the host. The quantiser scale is not restored:
    // the second pass codes with the scale the first pass adjusted.
    const u32 chain = engine->previousFieldBytes;
    // The lambda is one full pass, and setting the chain inside it makes a second pass see the
    // same previous field as the first. If the chain is 5000 and the first pass changes it to
    // 6000, the second still starts from 5000.
    const i32 r = EncodeWithSecondPass(
        [&](u32* bytes) {
            engine->previousFieldBytes = chain;
            return engine->EncodeFrame(src, srcBytes, dst, dstBytes, bytes);
        },
        out);
    if (r != kJpegOk) engine->previousFieldBytes = chain;
    engine->SetLastError(r);
    return r;
}

i32 OrvuJPEGCodec::DecodeFrame(u8* src, u8* dst, u32 srcBytes, u32 dstBytes) {
    engine->SetLastError(kJpegOk);
    const i32 r = engine->DecodeFrame(src, srcBytes, dst, dstBytes);
    engine->SetLastError(r);
    return r;
}

i32 OrvuJPEGCodec::GetLastError() { return engine->GetLastError(); }

i32 OrvuJPEGCodec::GetErrorText(i32 code, char* buffer, u32 length) {
    return engine->GetErrorText(code, buffer, length);
}

i32 OrvuJPEGCodec::SetOutputRowBytes(u32 rowBytes) {
    engine->SetOutputRowBytes(rowBytes);
    return kJpegOk;
}

i32 OrvuJPEGCodec::SetInputRowBytes(u32 rowBytes) {
    engine->SetInputRowBytes(rowBytes);
    return kJpegOk;
}

i32 OrvuJPEGCodec::SetOutputFieldOffset(u32 fieldOffset) {
    engine->SetOutputFieldOffset(fieldOffset);
    return kJpegOk;
}

i32 OrvuJPEGCodec::SetInputFieldOffset(u32 fieldOffset) {
    engine->SetInputFieldOffset(fieldOffset);
    return kJpegOk;
}

namespace {
// The two switches accept only 1.
i32 EnableFlag(CJpegEngine* engine, i32* flag, i32 value) {
    // A refused value, 0 included, leaves the flag unchanged, so a switch once on cannot be turned
    // off through here. The outcome also becomes the last error.
    const JpegError_t r = value == 1 ? kJpegOk : kJpegThreadingNotSupported;
    if (r == kJpegOk) *flag = 1;
    engine->SetLastError(r);
    return r;
}
}  // namespace

i32 OrvuJPEGCodec::EnableFlagC(i32 value) { return EnableFlag(engine, &engine->flagC, value); }

i32 OrvuJPEGCodec::EnableFlagD(i32 value) { return EnableFlag(engine, &engine->flagD, value); }

i32 OrvuJPEGCodec::GetFlagC() { return engine->flagC; }

i32 OrvuJPEGCodec::GetFlagD() { return engine->flagD; }

i32 OrvuJPEGCodec::GetVersion(u32* major, u32* minor) {
    if (major != nullptr) *major = 0;
    if (minor != nullptr) *minor = 0;
    return kJpegOk;
}

i32 OrvuJPEGCodec::GetParameter(u32 id, u32* out) {
    if (id != 3 || out == nullptr) return kJpegInvalidParameter;
    *out = engine->GetFilterFlag();
    return kJpegOk;
}

i32 OrvuJPEGCodec::SetParameter(u32 id, u32 value) {
    if (id != 3) return kJpegInvalidParameter;
    // Values above 1 are clamped to 2: 0 stays 0, 1 stays 1 and 7 becomes 2.
    return engine->SetFilterFlag(value > 1 ? 2 : static_cast<i32>(value));
}

i32 OrvuJPEGCodec::Unsupported() { return kJpegNotSupported; }

i32 OrvuJPEGCodec::Reserved18() { return 3; }

i32 OrvuJPEGCodec::Reserved19() { return 3; }

namespace {
// Offset of the data of the first comment segment that carries the "ORVU"
// tag (after the marker and its length), or `length` when there is none;
// *found tells whether there is a COM marker at all.
u32 OrvuCommentData(const u8* buffer, u32 length, bool* found) {
    const u32 at = CJpegEngine::FindMarker(buffer, length, 0xFE);
    *found = at < length;
    // The 4 covers two marker bytes and two length bytes, the 13 the data up to index 12, the last
    // byte the callers read. With the marker at 20, the data starts at 24 and length must be at
    // least 37.
    if (!*found || length - at < 4 + 13) return length;
    return std::memcmp(buffer + at + 4, "ORVU", 4) == 0 ? at + 4 : length;
}
}  // namespace

bool OrvuJPEGCodec::IsJPEGFrame(const u8* buffer, u32 length) const {
    if (buffer == nullptr) return false;
    // SOI, APP0, COM, DRI, DQT and DHT must each be present. Each search starts at the front of
    // the buffer, so their order is not checked.
    for (u8 code : {u8(0xD8), u8(0xE0), u8(0xFE), u8(0xDD), u8(0xDB), u8(0xC4)})
        if (CJpegEngine::FindMarker(buffer, length, code) >= length) return false;
    return true;
}

u32 OrvuJPEGCodec::GetFrameResolutionId(const u8* buffer, u32 length, u8* id) const {
    if (buffer == nullptr) return 0;
    bool found = false;
    const u32 data = OrvuCommentData(buffer, length, &found);
    if (!found) return 0;
    // A COM marker without a usable tag still answers 1 but leaves the id unchanged, so a caller
    // should preset it.
    if (data < length && id != nullptr) *id = buffer[data + 11];
    return 1;
}

u32 OrvuJPEGCodec::GetFrameInfo(const u8* buffer, u32 length, FrameInfo_t* info) const {
    if (buffer == nullptr || info == nullptr) return 0;
    *info = FrameInfo_t{};
    bool found = false;
    const u32 data = OrvuCommentData(buffer, length, &found);
    if (data < length) {
        const u8 standardByte = buffer[data + 12];
        // A tagged comment with another standard byte is refused outright; the SOF0 geometry is
        // not tried instead.
        if (standardByte != 1 && standardByte != 2) return 0;
        info->vcId = buffer[data + 11];
        info->signalStandard = standardByte == 1 ? 2 : 8;
        for (const ResolutionRaster_t& row : ResolutionRasterTable) {
            // Id and standard must both match. When no row does, the answer is still 1, with the
            // geometry left as it was reset above.
            if (row.vcId != info->vcId || row.signalStandard != info->signalStandard) continue;
            info->fieldCount = row.fieldCount;
            info->width = row.width;
            info->height = row.height;
            info->extraLines = row.extraLines;
            std::memcpy(info->name, row.name, sizeof info->name);
            break;
        }
        return 1;
    }
    // No such comment: the first SOF0 segment's geometry.
    const u32 sof = CJpegEngine::FindMarker(buffer, length, 0xC0);
    // Nine bytes reach the last width byte at offset 8. Sizes are stored high byte first: 0x04 and
    // 0x38 give 4 * 256 + 56 = 1080.
    if (sof >= length || length - sof < 9) return 0;
    info->height = (u32(buffer[sof + 5]) << 8) | buffer[sof + 6];
    info->width = (u32(buffer[sof + 7]) << 8) | buffer[sof + 8];
    info->fieldCount = 1;
    return 1;
}
