// Buffers that touch an inaccessible page: a plane placed right after one
// (Place::AfterPage) makes a read of any byte before the plane fault, a plane
// placed to end right before one (Place::BeforePage) a read of any byte after
// it. Linux: mmap and mprotect; Windows: VirtualAlloc and VirtualProtect.
#pragma once

#include <cstddef>
#include <cstring>

#include "platform/types.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace page_test {

enum class Place { AfterPage, BeforePage };

class ProtectedSpan {
public:
    // `bytes` accessible bytes between two inaccessible pages, at the start
    // or at the end of the accessible pages (so with BeforePage the span is
    // 16-byte aligned only when `bytes` is a multiple of 16).
    ProtectedSpan(std::size_t bytes, Place place) : bytes_(bytes) {
        const std::size_t page = PageSize();
        const std::size_t inner = (bytes + page - 1) / page * page + (bytes == 0 ? page : 0);
        total_ = inner + 2 * page;
#ifdef _WIN32
        void* p = VirtualAlloc(nullptr, total_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        if (p == nullptr) return;
        base_ = static_cast<u8*>(p);
        DWORD old = 0;
        if (!VirtualProtect(base_, page, PAGE_NOACCESS, &old) ||
            !VirtualProtect(base_ + page + inner, page, PAGE_NOACCESS, &old))
            return;
#else
        void* p = mmap(nullptr, total_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return;
        base_ = static_cast<u8*>(p);
        if (mprotect(base_, page, PROT_NONE) != 0 || mprotect(base_ + page + inner, page, PROT_NONE) != 0) return;
#endif
        data_ = place == Place::AfterPage ? base_ + page : base_ + page + inner - bytes;
        std::memset(base_ + page, 0xE7, inner);
    }
    ~ProtectedSpan() {
        if (base_ == nullptr) return;
#ifdef _WIN32
        VirtualFree(base_, 0, MEM_RELEASE);
#else
        munmap(base_, total_);
#endif
    }
    ProtectedSpan(const ProtectedSpan&) = delete;
    ProtectedSpan& operator=(const ProtectedSpan&) = delete;

    bool ok() const { return data_ != nullptr; }
    u8* data() { return data_; }
    std::size_t size() const { return bytes_; }

    static std::size_t PageSize() {
#ifdef _WIN32
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return info.dwPageSize;
#else
        return std::size_t(sysconf(_SC_PAGESIZE));
#endif
    }

private:
    std::size_t bytes_ = 0, total_ = 0;
    u8* base_ = nullptr;
    u8* data_ = nullptr;
};

}  // namespace page_test
