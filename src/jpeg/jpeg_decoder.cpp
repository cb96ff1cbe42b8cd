// The frame decoder. Decoding is not part of the engine yet: every decode
// answers that the operation is not supported.
#include "jpeg/jpeg_engine.h"

JpegError_t CJpegEngine::DecodeFrame(const u8*, u32, u8*, u32) { return lastError = kJpegNotSupported; }

JpegError_t CJpegEngine::LoadStoredHeader(u32) { return lastError = kJpegNotSupported; }
