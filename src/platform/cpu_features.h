// Processor feature probe. On Windows each feature is tested by executing a
// short sequence of its instructions under an exception handler (a fault
// means the feature is missing); the POSIX stand-in asks cpuid. A test seam
// can make the probe report less than the processor has, so that the scalar
// twins and the general paths run:
//  - SetCpuFeatureOverride(mask) inside a process (ClearCpuFeatureOverride
//    restores the real answer);
//  - the environment variable ORVU_TEST_CPU_FEATURES for a whole process
//    (for example one that loads the built plug-in): a comma-separated
//    subset of "mmx,sse,sse2", or "none".
#pragma once

#include "platform/types.h"

enum CpuFeature : u32 {
    CpuFeature_MMX = 1,
    CpuFeature_SSE = 2,
    CpuFeature_SSE2 = 4,
};

// Each answers 1 when the processor executes the feature's instructions.
u32 PlatformProbeMMX();
u32 PlatformProbeSSE();
u32 PlatformProbeSSE2();

// The platform's own answer (a CpuFeature mask), without the test seam.
u32 PlatformHardwareFeatures();

void SetCpuFeatureOverride(u32 mask);
void ClearCpuFeatureOverride();
