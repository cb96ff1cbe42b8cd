/*
 * Finds out whether MMX and SSE both work and caches the answer for the process. The first caller
 * probes under a lock, fills the shared record and then publishes it through an atomic flag; later
 * callers read the record without locking. The test functions clear that state so that the next
 * check probes again.
 */
#include "transform/processor_features.h"

#include <atomic>
#include <mutex>

#include "platform/cpu_features.h"

ProcessorFeatureFlagsRecord ProcessorFeatureFlags = {0, 0, 0, 0, 0};

namespace {

constexpr u32 kFeatureMMX = 1u << 23;
constexpr u32 kFeatureSSE = 1u << 25;
constexpr u32 kFeatureSSE2 = 1u << 26;

// Set after every flag holds its final value; the fast path of the check.
std::atomic<bool> g_checked{false};
std::mutex g_checkLock;

}  // namespace

i32 QueryProcessorVendorAndFeatures(u32* featureWord) {
    if (featureWord != nullptr) *featureWord = 0x06800000u;
    return 1;
}

bool CheckProcessorFeatures() {
    if (g_checked.load(std::memory_order_acquire)) return ProcessorFeatureFlags.mmxAndSse != 0;
    std::lock_guard<std::mutex> lock(g_checkLock);
    // Checked again under the lock: a thread that waited here while another probed finds the flag
    // set and skips the probes.
    if (!g_checked.load(std::memory_order_relaxed)) {
        u32 word = 0;
        QueryProcessorVendorAndFeatures(&word);
        // Each probe runs the feature's instructions; a fault clears its flag.
        const u8 mmx = (word & kFeatureMMX) != 0 ? u8(PlatformProbeMMX() != 0) : 0;
        const u8 sse = (word & kFeatureSSE) != 0 ? u8(PlatformProbeSSE() != 0) : 0;
        const u8 sse2 = (word & kFeatureSSE2) != 0 ? u8(PlatformProbeSSE2() != 0) : 0;
        ProcessorFeatureFlags.mmx = mmx;
        ProcessorFeatureFlags.sse = sse;
        ProcessorFeatureFlags.sse2 = sse2;
        ProcessorFeatureFlags.mmxAndSse = u8(mmx != 0 && sse != 0);
        ProcessorFeatureFlags.done = 1;
        // Must stay last: the release store pairs with the acquire load above, so a lock-free
        // reader sees the complete record.
        g_checked.store(true, std::memory_order_release);
    }
    return ProcessorFeatureFlags.mmxAndSse != 0;
}

void ResetProcessorFeaturesForTest() {
    std::lock_guard<std::mutex> lock(g_checkLock);
    g_checked.store(false, std::memory_order_release);
    ProcessorFeatureFlags = {0, 0, 0, 0, 0};
}

void ForceScalarTwinsForTest(bool force) {
    if (force) SetCpuFeatureOverride(0);
    else ClearCpuFeatureOverride();
    // Without this reset a cached answer would hide the changed override.
    ResetProcessorFeaturesForTest();
}
