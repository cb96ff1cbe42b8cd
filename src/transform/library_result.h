// Result codes of the transform library (formatters, transforms, resamplers).
#pragma once

#include "platform/types.h"

using LibraryResult_t = i32;

constexpr LibraryResult_t kLibOk = 0;
constexpr LibraryResult_t kLibNotReady = -1;          // not initialised
constexpr LibraryResult_t kLibNullBuffer = -2;
constexpr LibraryResult_t kLibBadFieldLayout = -3;    // unsupported field layout
constexpr LibraryResult_t kLibOutOfMemory = -4;
constexpr LibraryResult_t kLibOddWidth = -5;          // odd line width or odd line count
// The same code: a line range or size that does not fit (rows past the planes).
constexpr LibraryResult_t kLibLinesDoNotFit = kLibOddWidth;
constexpr LibraryResult_t kLibPlaneSampleSize = -6;   // plane sample size not served
constexpr LibraryResult_t kLibConversionFailed = -8;  // colour conversion of a planar writer failed
constexpr LibraryResult_t kLibNullArgument = 1;       // null argument to a resampler's Resample
constexpr LibraryResult_t kLibNotSupported = 3;       // operation not supported by the class
                                                      // (resamplers: not configured)
constexpr LibraryResult_t kLibSamplingNotServed = 12; // sampling code not served by the plane mode
