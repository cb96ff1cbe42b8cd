// Tagged 16-byte-aligned heap blocks and the scratch buffer built on them.
//
// A block for n bytes is n + 32 bytes long and starts with a 4-byte tag:
// "MALC" (from malloc) or "NEW " (from the non-throwing array new). The
// caller gets p, the lowest 16-byte-aligned address more than 16 bytes past
// the start s; the byte before p holds d = p - 1 - (s + 16), so that
// s = p - 1 - d - 16.
//
// AlignedFree releases only blocks that these allocators handed out and that
// are still live (a process-wide record of them is kept, so a foreign or
// already released pointer is recognised without reading memory around it);
// releasing clears the tag.
#pragma once

#include "platform/types.h"

constexpr u32 kAlignedTagMalloc = 0x434C414Du;  // "MALC" read as a little-endian word
constexpr u32 kAlignedTagNew = 0x2057454Eu;     // "NEW "

// malloc route; null when the heap has no block or size + 32 overflows.
void* AlignedMallocBlock(u64 size);
// The allocator of AlignedBuffer: AlignedMallocBlock.
void* AlignedMalloc(u64 size);
// Non-throwing array new route, tag "NEW ".
void* AlignedNew(u64 size);
// Releases a block of either route; null, foreign and already released
// pointers are left alone.
void AlignedFree(void* p);

// The layout step itself, on a block that starts at `start` (at least 32
// bytes long): writes the tag and the distance byte and returns p.
u8* PlaceAlignedBlock(u8* start, u32 tag);
// The start of the block that holds p (by its distance byte).
u8* AlignedBlockStart(u8* p);

// An owned scratch block. Not copyable; releases its block when destroyed.
class AlignedBuffer {
public:
    AlignedBuffer() = default;
    ~AlignedBuffer() { Free(); }
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;

    // 1 when the buffer holds a fresh block of at least size bytes, 0 when
    // the allocation failed (the buffer is then empty). The old block is
    // released first; its contents are not kept.
    i32 Allocate(u64 size);
    // Releases the block, if any; the buffer is empty afterwards.
    void Free();

    u8* data = nullptr;  // the aligned first byte, null while empty
    u64 size = 0;        // bytes asked for at the last successful allocation
};
