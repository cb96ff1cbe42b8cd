// Marks the plug-in's exported entry points: C linkage, visible from outside
// the library (everything else is hidden).
#pragma once

#if defined(_WIN32)
#define PLG_EXPORT extern "C" __declspec(dllexport)
#else
#define PLG_EXPORT extern "C" __attribute__((visibility("default")))
#endif
