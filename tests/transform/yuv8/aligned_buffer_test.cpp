// Tagged aligned heap blocks and the scratch buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "transform/yuv8/aligned_buffer.h"

namespace {

u32 TagOf(void* p) {
    u32 tag;
    std::memcpy(&tag, AlignedBlockStart(static_cast<u8*>(p)), sizeof tag);
    return tag;
}

bool Aligned16(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 16 == 0; }

}  // namespace

TEST(AlignedBlock, LayoutOfTheDistanceByte) {
    alignas(16) u8 area[96];
    // A start on a 16-byte boundary: p = start + 32, distance 15.
    u8* p0 = PlaceAlignedBlock(area, kAlignedTagMalloc);
    EXPECT_EQ(p0, area + 32);
    EXPECT_EQ(p0[-1], 15);
    EXPECT_EQ(std::memcmp(area, "MALC", 4), 0);
    EXPECT_EQ(AlignedBlockStart(p0), area);
    // One past a boundary: p = start + 31, distance 14.
    u8* p1 = PlaceAlignedBlock(area + 1, kAlignedTagNew);
    EXPECT_EQ(p1, area + 32);
    EXPECT_EQ(p1 - (area + 1), 31);
    EXPECT_EQ(p1[-1], 14);
    EXPECT_EQ(std::memcmp(area + 1, "NEW ", 4), 0);
    EXPECT_EQ(AlignedBlockStart(p1), area + 1);
    // Every start offset gives 17 to 32 bytes and an aligned p.
    for (int off = 0; off < 16; ++off) {
        u8* p = PlaceAlignedBlock(area + off, kAlignedTagMalloc);
        EXPECT_TRUE(Aligned16(p));
        EXPECT_GE(p - (area + off), 17);
        EXPECT_LE(p - (area + off), 32);
        EXPECT_EQ(AlignedBlockStart(p), area + off);
    }
}

TEST(AlignedBlock, BothRoutesGiveTaggedAlignedBlocks) {
    void* m = AlignedMalloc(100);
    void* n = AlignedNew(100);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(Aligned16(m));
    EXPECT_TRUE(Aligned16(n));
    EXPECT_EQ(TagOf(m), kAlignedTagMalloc);
    EXPECT_EQ(TagOf(n), kAlignedTagNew);
    std::memset(m, 0xAB, 100);  // the whole request is usable
    std::memset(n, 0xCD, 100);
    // Under the address sanitizer a release by the wrong route would be
    // reported as an allocation/deallocation mismatch.
    AlignedFree(m);
    AlignedFree(n);
    void* b = AlignedMallocBlock(0);
    ASSERT_NE(b, nullptr);
    AlignedFree(b);
}

TEST(AlignedBlock, SizesThatCannotBeHadGiveNull) {
    EXPECT_EQ(AlignedMalloc(UINT64_MAX), nullptr);
    EXPECT_EQ(AlignedMalloc(UINT64_MAX - 31), nullptr);
    EXPECT_EQ(AlignedNew(UINT64_MAX - 16), nullptr);
}

TEST(AlignedBlock, ForeignNullAndReleasedPointersAreLeftAlone) {
    AlignedFree(nullptr);
    // The start of an ordinary heap block: nothing before it may be read.
    u8* foreign = static_cast<u8*>(std::malloc(64));
    ASSERT_NE(foreign, nullptr);
    std::memset(foreign, 0, 64);
    AlignedFree(foreign);
    AlignedFree(foreign + 17);  // inside a block, with a plausible distance byte before it
    foreign[0] = 'M';
    AlignedFree(foreign + 32);
    std::free(foreign);  // still ours to free: nothing released it
    // A second release does nothing.
    void* p = AlignedMalloc(40);
    ASSERT_NE(p, nullptr);
    AlignedFree(p);
    AlignedFree(p);
}

TEST(AlignedBuffer, AllocateFreeAndReallocate) {
    AlignedBuffer buffer;
    EXPECT_EQ(buffer.data, nullptr);
    EXPECT_EQ(buffer.size, 0u);
    buffer.Free();  // empty: nothing happens
    EXPECT_EQ(buffer.data, nullptr);

    EXPECT_EQ(buffer.Allocate(0), 1);  // a 32-byte block, size 0
    EXPECT_NE(buffer.data, nullptr);
    EXPECT_EQ(buffer.size, 0u);
    EXPECT_TRUE(Aligned16(buffer.data));

    EXPECT_EQ(buffer.Allocate(1000), 1);  // the first block is released first
    EXPECT_EQ(buffer.size, 1000u);
    EXPECT_EQ(TagOf(buffer.data), kAlignedTagMalloc);
    std::memset(buffer.data, 1, 1000);
    EXPECT_EQ(buffer.Allocate(10), 1);
    EXPECT_EQ(buffer.size, 10u);

    EXPECT_EQ(buffer.Allocate(UINT64_MAX), 0);  // failure leaves it empty
    EXPECT_EQ(buffer.data, nullptr);
    EXPECT_EQ(buffer.size, 0u);

    EXPECT_EQ(buffer.Allocate(64), 1);
    buffer.Free();
    EXPECT_EQ(buffer.data, nullptr);
    EXPECT_EQ(buffer.size, 0u);
}

TEST(AlignedBuffer, ReleasesItsBlockWhenDestroyed) {
    // Under the leak checker a block left behind would be reported.
    for (int i = 0; i < 100; ++i) {
        AlignedBuffer buffer;
        ASSERT_EQ(buffer.Allocate(4096), 1);
        buffer.data[4095] = 1;
    }
}
