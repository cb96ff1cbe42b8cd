#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/cpu_features.h"
#include "platform/critical_section.h"
#include "platform/debug_output.h"

namespace {
std::string g_captured;
void Capture(const char* text) { g_captured += text; }
}  // namespace

TEST(CriticalSection, StorageIsZeroUntilInitialisedAndAfterDelete) {
    PlatformCriticalSection cs;
    std::memset(&cs, 0, sizeof cs);
    PlatformInitializeCriticalSection(&cs);
    bool anyNonZero = false;
    for (u8 b : cs.storage) anyNonZero |= (b != 0);
    EXPECT_TRUE(anyNonZero);
    PlatformEnterCriticalSection(&cs);
    PlatformLeaveCriticalSection(&cs);
    PlatformDeleteCriticalSection(&cs);
    for (u8 b : cs.storage) EXPECT_EQ(b, 0);
}

TEST(CriticalSection, ExcludesAnotherThread) {
    PlatformCriticalSection cs;
    std::memset(&cs, 0, sizeof cs);
    PlatformInitializeCriticalSection(&cs);
    volatile u32 counter = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            PlatformEnterCriticalSection(&cs);
            counter = counter + 1;
            PlatformLeaveCriticalSection(&cs);
        }
    };
    std::thread other(work);
    work();
    other.join();
    EXPECT_EQ(counter, 40000u);
    PlatformDeleteCriticalSection(&cs);
}

TEST(CriticalSection, EnteredAgainOnTheSameThreadIsHeldUntilTheLastLeave) {
    // The platform's sections are recursive: the owner may enter again (a
    // section that is not would hang here, which the suite's time limit ends),
    // and another thread gets in only after the owner's last leave.
    PlatformCriticalSection cs;
    std::memset(&cs, 0, sizeof cs);
    PlatformInitializeCriticalSection(&cs);
    PlatformEnterCriticalSection(&cs);
    PlatformEnterCriticalSection(&cs);
    std::atomic<bool> entered{false};
    std::thread other([&] {
        PlatformEnterCriticalSection(&cs);
        entered = true;
        PlatformLeaveCriticalSection(&cs);
    });
    PlatformLeaveCriticalSection(&cs);
    // Still held once: the other thread must not get in, however long it tries.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered.load()) << "the first of two leaves released the section";
    PlatformLeaveCriticalSection(&cs);
    other.join();
    EXPECT_TRUE(entered.load());
    PlatformDeleteCriticalSection(&cs);
}

TEST(DebugOutput, HookReceivesText) {
    g_captured.clear();
    DebugOutputHook previous = SetDebugOutputHook(&Capture);
    PlatformOutputDebugString("hello");
    SetDebugOutputHook(previous);
    PlatformOutputDebugString("not captured");
    EXPECT_EQ(g_captured, "hello");
}

TEST(CpuFeatures, OverrideReportsLess) {
    SetCpuFeatureOverride(CpuFeature_MMX | CpuFeature_SSE);
    EXPECT_EQ(PlatformProbeMMX(), 1u);
    EXPECT_EQ(PlatformProbeSSE(), 1u);
    EXPECT_EQ(PlatformProbeSSE2(), 0u);
    SetCpuFeatureOverride(0);
    EXPECT_EQ(PlatformProbeMMX(), 0u);
    ClearCpuFeatureOverride();
    // Without the override the probe answers for the processor (every x86-64
    // processor has all three), less what the process-wide seam takes away.
    const char* forced = std::getenv("ORVU_TEST_CPU_FEATURES");
    if (forced == nullptr) {
        EXPECT_EQ(PlatformProbeSSE2(), 1u);
    } else {
        EXPECT_EQ(PlatformProbeSSE2(), std::strstr(forced, "sse2") ? 1u : 0u);
    }
}

TEST(CpuFeatures, ProcessorExecutesAllThree) {
    EXPECT_EQ(PlatformHardwareFeatures(), u32(CpuFeature_MMX | CpuFeature_SSE | CpuFeature_SSE2));
    // The probe can run again and gives the same answer.
    EXPECT_EQ(PlatformHardwareFeatures(), u32(CpuFeature_MMX | CpuFeature_SSE | CpuFeature_SSE2));
}
