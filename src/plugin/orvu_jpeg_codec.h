// OrvuJPEGCodec: the codec implementor. It owns one JPEG engine and turns the
// codec component's calls into engine calls; a frame that comes out larger
// than 512,000 bytes, or does not fit, is encoded a second time.
#pragma once

#include "jpeg/jpeg_engine.h"
#include "plugin/codec_interface.h"

// Largest encoded frame the codec hands out.
inline constexpr u32 kMaxEncodedFrameBytes = 512000;

// The two-pass rule: runs `pass`(outBytes) once, and once more when it failed
// with -5 or gave more than kMaxEncodedFrameBytes; a second pass that does
// the same gives -5.
template <class Pass>
i32 EncodeWithSecondPass(Pass pass, u32* outBytes) {
    i32 r = pass(outBytes);
    if (r == kJpegFrameTooLarge || *outBytes > kMaxEncodedFrameBytes) {
        r = pass(outBytes);
        if (r == kJpegFrameTooLarge || *outBytes > kMaxEncodedFrameBytes) r = kJpegFrameTooLarge;
    }
    return r;
}

// What GetFrameInfo reads of a compressed frame.
struct FrameInfo_t {
    u8 vcId = 0;
    u32 signalStandard = 0;    // 2 or 8; 0 when the frame has no "ORVU" comment
    u32 fieldCount = 0;
    u32 width = 0;
    u32 height = 0;
    u32 extraLines = 0;
    char name[11] = {};
};

class OrvuJPEGCodec : public IOrvuCodecInterface {
public:
    OrvuJPEGCodec() = default;
    ~OrvuJPEGCodec() override;
    OrvuJPEGCodec(const OrvuJPEGCodec&) = delete;
    OrvuJPEGCodec& operator=(const OrvuJPEGCodec&) = delete;

    i32 EncodeFrame(u8* src, u8* dst, u32 srcBytes, u32 dstBytes, u32* outBytes) override;
    i32 DecodeFrame(u8* src, u8* dst, u32 srcBytes, u32 dstBytes) override;
    i32 Initialize(UncompressedFormat_t* format, const CompInfo_t* compInfo, u32 operation) override;
    i32 GetLastError() override;
    i32 GetErrorText(i32 code, char* buffer, u32 length) override;
    i32 SetOutputRowBytes(u32 rowBytes) override;
    i32 SetInputRowBytes(u32 rowBytes) override;
    i32 SetOutputFieldOffset(u32 fieldOffset) override;
    i32 SetInputFieldOffset(u32 fieldOffset) override;
    i32 EnableFlagC(i32 value) override;
    i32 EnableFlagD(i32 value) override;
    i32 GetFlagC() override;
    i32 GetFlagD() override;
    i32 GetVersion(u32* major, u32* minor) override;
    i32 GetParameter(u32 id, u32* out) override;
    i32 SetParameter(u32 id, u32 value) override;
    i32 Unsupported() override;
    i32 Reserved18() override;
    i32 Reserved19() override;

    // Operations that read a compressed frame without decoding it.
    // True when the buffer holds each of SOI, APP0, COM, DRI, DQT and DHT.
    bool IsJPEGFrame(const u8* buffer, u32 length) const;
    // 0 without a COM marker, else 1; with an "ORVU" comment *id is its
    // compression id.
    u32 GetFrameResolutionId(const u8* buffer, u32 length, u8* id) const;
    // The geometry of the frame: from the "ORVU" comment and the raster
    // table, or else from the first SOF0 segment. 1 when found, else 0.
    u32 GetFrameInfo(const u8* buffer, u32 length, FrameInfo_t* info) const;

    // Step 1 of Initialize alone: the two rasters of the id; -4 when the
    // id has none.
    JpegError_t SelectRasters(u32 id);
    // Replaces the engine with a new one; false when it cannot be allocated.
    bool CreateEngine();

    CJpegEngine* engine = nullptr;  // owned; never null in a created implementor
};
