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

    // Step 1 of Initialize alone: the two rasters of the id; -4 when the
    // id has none.
    JpegError_t SelectRasters(u32 id);
    // Replaces the engine with a new one; false when it cannot be allocated.
    bool CreateEngine();

    CJpegEngine* engine = nullptr;  // owned; never null in a created implementor
};
