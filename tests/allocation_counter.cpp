// The test program's operator new and delete: malloc and free, with a count
// of the allocations made while counting is on (allocation_counter.h).
#include "allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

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

namespace test_support {

void StartCountingAllocations() {
    gAllocations = 0;
    gCounting = true;
}

long StopCountingAllocations() {
    gCounting = false;
    return gAllocations.load();
}

}  // namespace test_support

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
