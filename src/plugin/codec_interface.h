// IOrvuCodecInterface: the abstract interface through which the codec
// component drives its implementor (the object that owns the JPEG engine).
// Every operation but the destructor is pure; results are engine codes
// (JpegError_t: 0 or a negative code) unless said otherwise.
#pragma once

#include "platform/types.h"

struct UncompressedFormat_t;
struct CompInfo_t;

class IOrvuCodecInterface {
public:
    virtual ~IOrvuCodecInterface() = default;  // 0
    // Encodes one frame from src into dst (never past dstBytes); the frame's
    // size goes to *outBytes.
    virtual i32 EncodeFrame(u8* src, u8* dst, u32 srcBytes, u32 dstBytes, u32* outBytes) = 0;  // 1
    virtual i32 DecodeFrame(u8* src, u8* dst, u32 srcBytes, u32 dstBytes) = 0;                  // 2
    // Sets the engine up for a format pair; operation 1 encode, 2 decode.
    virtual i32 Initialize(UncompressedFormat_t* format, const CompInfo_t* compInfo,
                           u32 operation) = 0;                                   // 3
    virtual i32 GetLastError() = 0;                                              // 4
    virtual i32 GetErrorText(i32 code, char* buffer, u32 length) = 0;            // 5
    virtual i32 SetOutputRowBytes(u32 rowBytes) = 0;                             // 6
    virtual i32 SetInputRowBytes(u32 rowBytes) = 0;                              // 7
    virtual i32 SetOutputFieldOffset(u32 fieldOffset) = 0;                       // 8
    virtual i32 SetInputFieldOffset(u32 fieldOffset) = 0;                        // 9
    virtual i32 EnableFlagC(i32 value) = 0;                                      // 10
    virtual i32 EnableFlagD(i32 value) = 0;                                      // 11
    virtual i32 GetFlagC() = 0;                                                  // 12
    virtual i32 GetFlagD() = 0;                                                  // 13
    virtual i32 GetVersion(u32* major, u32* minor) = 0;                          // 14
    virtual i32 GetParameter(u32 id, u32* out) = 0;                              // 15
    virtual i32 SetParameter(u32 id, u32 value) = 0;                             // 16
    virtual i32 Unsupported() = 0;                                               // 17
    virtual i32 Reserved18() = 0;                                                // 18
    virtual i32 Reserved19() = 0;                                                // 19
};

// The implementor creator: null while the JPEG library is not started or
// when memory runs out.
IOrvuCodecInterface* CreateOrvuJPEGCodec();
