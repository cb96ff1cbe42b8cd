// Loading a dynamic library and finding its exports (used by the stand-in host).
#pragma once

#include <string>

void* PlatformLoadLibrary(const char* path);
void* PlatformGetProcAddress(void* library, const char* name);
void PlatformFreeLibrary(void* library);
std::string PlatformLastLoadError();
