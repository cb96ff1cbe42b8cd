// The processor check: once per process it probes MMX, SSE and SSE2 through
// the platform layer and records the outcome in ProcessorFeatureFlags.
#pragma once

#include "platform/types.h"

struct ProcessorFeatureFlagsRecord {
    u8 done;       // 1 once the check has run
    u8 mmxAndSse;  // the answer of the check
    u8 mmx;
    u8 sse;
    u8 sse2;
};

// Process-wide, all 0 until the check has run; written only by
// CheckProcessorFeatures. Readers call CheckProcessorFeatures first.
extern ProcessorFeatureFlagsRecord ProcessorFeatureFlags;

// Whether MMX and SSE are both usable. Probes on the first call only; safe
// when several threads make the first call together.
bool CheckProcessorFeatures();

// The feature query of the check: answers the fixed feature word 0x06800000
// (bit 23 MMX, bit 25 SSE, bit 26 SSE2), so that every probe runs. Returns 1.
i32 QueryProcessorVendorAndFeatures(u32* featureWord);

// Test seam: clears the flags so that the next CheckProcessorFeatures probes
// again (combine with SetCpuFeatureOverride of platform/cpu_features.h to
// run the scalar twins). Not for use while other threads run the check.
void ResetProcessorFeaturesForTest();

// Test seam: makes the next check see a processor without MMX, SSE and SSE2
// (force true: every factory then creates the scalar twins and the SSE2
// colour conversions run their scalar forms) or the real one (force false).
void ForceScalarTwinsForTest(bool force);
