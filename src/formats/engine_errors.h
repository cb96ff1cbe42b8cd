// Host result of every JPEG engine result. Each codec component fills its
// ErrorMap from this table, in row order, when it is created. Engine codes
// without a row (-17, anything outside -16..0) must be reported as failures.
#pragma once

#include "platform/types.h"

struct EngineErrorEntry_t {
    i32 engineCode;           // JpegError_t
    CodecResult_t codecResult;
};

inline constexpr u32 kEngineErrorCount = 17;

inline constexpr EngineErrorEntry_t EngineErrorTable[kEngineErrorCount] = {
    {0, 0},      // success
    {-1, 36},    {-2, 36},
    {-3, 14},    // invalid video standard
    {-4, 36},    {-5, 36},
    {-6, 8},     {-7, 8},  // unaligned input or output buffer
    {-8, 36},    {-9, 36},
    {-10, 32},   // invalid codec, operation or state
    {-11, 36},   {-12, 36},  {-13, 36},
    {-14, 3},    // not supported
    {-15, 43},   // type mismatch
    {-16, 1},    // invalid argument
};
