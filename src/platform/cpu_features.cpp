// The test seam of the processor probe, over the platform's own answer.
#include <atomic>
#include <cstdlib>
#include <string>

#include "platform/cpu_features.h"

namespace {
// A negative value means no override. Stored masks lie between 0 and 7, so a forced 0 (no
// features) stays distinct from -1.
std::atomic<i32> g_featureOverride{-1};

u32 EnvironmentMask() {
    const char* v = std::getenv("ORVU_TEST_CPU_FEATURES");
    if (v == nullptr) return CpuFeature_MMX | CpuFeature_SSE | CpuFeature_SSE2;
    std::string s(v);
    u32 mask = 0;
    size_t pos = 0;
    // Words must match exactly, without spaces, and an unknown word adds no bit, which is how
    // "none" yields 0. "mmx,sse2" yields 1 + 4 = 5.
    while (pos <= s.size()) {
        size_t end = s.find(',', pos);
        if (end == std::string::npos) end = s.size();
        std::string word = s.substr(pos, end - pos);
        if (word == "mmx") mask |= CpuFeature_MMX;
        if (word == "sse") mask |= CpuFeature_SSE;
        if (word == "sse2") mask |= CpuFeature_SSE2;
        pos = end + 1;
    }
    return mask;
}

u32 Probe(u32 feature) {
    i32 forced = g_featureOverride.load();
    // An override replaces the hardware's answer and can claim a feature it lacks, whereas the
    // environment mask can just remove bits.
    u32 mask = forced >= 0 ? u32(forced) : PlatformHardwareFeatures() & EnvironmentMask();
    return (mask & feature) ? 1u : 0u;
}
}  // namespace

u32 PlatformProbeMMX() { return Probe(CpuFeature_MMX); }
u32 PlatformProbeSSE() { return Probe(CpuFeature_SSE); }
u32 PlatformProbeSSE2() { return Probe(CpuFeature_SSE2); }
void SetCpuFeatureOverride(u32 mask) { g_featureOverride.store(i32(mask & 7u)); }
void ClearCpuFeatureOverride() { g_featureOverride.store(-1); }
