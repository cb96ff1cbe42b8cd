// The platform's critical section, as the module state keeps it: opaque
// storage whose bytes are all zero before initialisation.
#pragma once

#include "platform/types.h"

struct PlatformCriticalSection {
    alignas(16) u8 storage[64];
};

void PlatformInitializeCriticalSection(PlatformCriticalSection* cs);
void PlatformDeleteCriticalSection(PlatformCriticalSection* cs);
void PlatformEnterCriticalSection(PlatformCriticalSection* cs);
void PlatformLeaveCriticalSection(PlatformCriticalSection* cs);
