// Per-frame work allocates nothing: the program's operator new counts its
// calls while a frame is encoded after the set-up.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "jpeg_test_support.h"

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};

void* Allocate(std::size_t n) {
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n == 0 ? 1 : n);
}
// Called through a pointer, so that the compiler does not pair a free with
// the operator new it sees inlined.
void (*volatile gRelease)(void*) = std::free;
}  // namespace

void* operator new(std::size_t n) {
    void* p = Allocate(n);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t n) {
    void* p = Allocate(n);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void operator delete(void* p) noexcept { gRelease(p); }
void operator delete[](void* p) noexcept { gRelease(p); }
void operator delete(void* p, std::size_t) noexcept { gRelease(p); }
void operator delete[](void* p, std::size_t) noexcept { gRelease(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { gRelease(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { gRelease(p); }

using namespace jpeg_test;

TEST(EncodeAllocations, AFrameAllocatesNothingAfterTheSetUp) {
    for (u32 id : {82u, 97u, 78u}) {
        // The counter itself works: the set-up allocates the transform objects.
        gAllocations = 0;
        gCounting = true;
        Codec c;
        const i32 setUp = c.Init(id, 2, 2);
        gCounting = false;
        ASSERT_EQ(setUp, 0);
        EXPECT_GT(gAllocations.load(), 0);

        const ResolutionRaster_t r = *c.engine().activeRaster;
        const u32 frameLines = (r.height + r.extraLines) * r.fieldCount;
        GuardedBuffer src(static_cast<std::size_t>(frameLines) * 2 * r.width);
        FillPicture(src.data(), r.width, frameLines, 2 * r.width);
        GuardedBuffer dst(2u << 20);
        c.codec.SetInputRowBytes(2 * r.width);
        c.codec.SetInputFieldOffset(0);
        for (int frame = 0; frame < 3; ++frame) {
            u32 out = 0;
            gAllocations = 0;
            gCounting = true;
            const i32 result = c.codec.EncodeFrame(src.data(), dst.data(), static_cast<u32>(src.size()),
                                                   2u << 20, &out);
            gCounting = false;
            ASSERT_EQ(result, 0);
            EXPECT_EQ(gAllocations.load(), 0) << id << " frame " << frame;
        }
    }
}
