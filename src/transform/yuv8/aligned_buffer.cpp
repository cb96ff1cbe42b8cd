#include "transform/yuv8/aligned_buffer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

namespace {

constexpr u64 kOverhead = 32;

// Set once the record below is destroyed (the library is unloaded or the
// process ends); trivially destructible, so it stays readable after that.
bool liveBlocksGone = false;

// The blocks handed out and not yet released. It is destroyed with the
// library, so unloading the library leaves none of its memory behind.
struct LiveBlocks {
    std::mutex lock;
    std::unordered_set<const void*> blocks;
    ~LiveBlocks() { liveBlocksGone = true; }
};

LiveBlocks& Live() {
    static LiveBlocks live;
    return live;
}

bool Register(const void* p) {
    if (liveBlocksGone) return false;
    LiveBlocks& live = Live();
    std::lock_guard<std::mutex> guard(live.lock);
    try {
        live.blocks.insert(p);
    } catch (...) {
        return false;
    }
    return true;
}

// A block released after the record is gone is not known any more: it is
// left alone, as any untagged pointer is.
bool Unregister(const void* p) {
    if (liveBlocksGone) return false;
    LiveBlocks& live = Live();
    std::lock_guard<std::mutex> guard(live.lock);
    return live.blocks.erase(p) == 1;
}

}  // namespace

u8* PlaceAlignedBlock(u8* start, u32 tag) {
    std::memcpy(start, &tag, sizeof tag);  // little-endian: "MALC" / "NEW " in memory order
    u8* q = start + 16;
    const u8 d = static_cast<u8>(15 - (reinterpret_cast<std::uintptr_t>(q) % 16));
    q[d] = d;
    return q + d + 1;
}

u8* AlignedBlockStart(u8* p) {
    const u8 d = p[-1];
    return p - 1 - d - 16;
}

void* AlignedMallocBlock(u64 size) {
    if (size > UINT64_MAX - kOverhead || size + kOverhead > SIZE_MAX) return nullptr;
    u8* start = static_cast<u8*>(std::malloc(static_cast<std::size_t>(size + kOverhead)));
    if (start == nullptr) return nullptr;
    u8* p = PlaceAlignedBlock(start, kAlignedTagMalloc);
    if (!Register(p)) {
        std::free(start);
        return nullptr;
    }
    return p;
}

void* AlignedMalloc(u64 size) { return AlignedMallocBlock(size); }

void* AlignedNew(u64 size) {
    if (size > UINT64_MAX - kOverhead || size + kOverhead > SIZE_MAX) return nullptr;
    u8* start = new (std::nothrow) u8[static_cast<std::size_t>(size + kOverhead)];
    if (start == nullptr) return nullptr;
    u8* p = PlaceAlignedBlock(start, kAlignedTagNew);
    if (!Register(p)) {
        delete[] start;
        return nullptr;
    }
    return p;
}

void AlignedFree(void* p) {
    if (p == nullptr) return;
    if (!Unregister(p)) return;  // not one of ours, or released already
    u8* start = AlignedBlockStart(static_cast<u8*>(p));
    u32 tag = 0;
    std::memcpy(&tag, start, sizeof tag);
    const u32 cleared = 0;
    if (tag == kAlignedTagNew) {
        std::memcpy(start, &cleared, sizeof cleared);
        delete[] start;
    } else if (tag == kAlignedTagMalloc) {
        std::memcpy(start, &cleared, sizeof cleared);
        std::free(start);
    }
    // Any other tag: the block was overwritten; it is not released.
}

i32 AlignedBuffer::Allocate(u64 bytes) {
    if (data != nullptr) AlignedFree(data);
    data = nullptr;
    size = 0;
    data = static_cast<u8*>(AlignedMalloc(bytes));
    if (data == nullptr) return 0;
    size = bytes;
    return 1;
}

void AlignedBuffer::Free() {
    if (data != nullptr) AlignedFree(data);
    data = nullptr;
    size = 0;
}
