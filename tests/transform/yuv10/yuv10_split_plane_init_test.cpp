// Init of the split-plane output formatters when the line buffers cannot
// be had: -4 passed on and the formatter stays not ready, in both twins.
#include <gtest/gtest.h>

#include <cstddef>

#include "transform/yuv10/yuv10_output_formatter.h"
#include "transform/yuv10/yuv10_test_util.h"

namespace {

void* FailingRealloc(void*, std::size_t) { return nullptr; }

template <class T>
void InitFailsNotReady() {
    T f;
    CDCTOutputFormatter::SetLineBufferReallocForTest(FailingRealloc);
    const LibraryResult_t r = f.Init(yuv10test::EngineInfo(720, 8));
    CDCTOutputFormatter::SetLineBufferReallocForTest(nullptr);
    EXPECT_EQ(r, -4);
    EXPECT_EQ(f.ready, 0u);
    u16 blocks[256] = {};
    u8 planes[64] = {};
    DCTOutputCall_t call;
    EXPECT_EQ(f.FormatBlocks(blocks, planes, 0, 1, &call), -1);
    // Once the buffers can be had the same formatter is ready.
    EXPECT_EQ(f.Init(yuv10test::EngineInfo(720, 8)), 0);
    EXPECT_EQ(f.ready, 1u);
}

TEST(Yuv10SplitPlaneOutput, InitPassesOnMissingLineBuffers) {
    InitFailsNotReady<CBaseOutputFormatter_YUV_10Bit_2_8>();
    InitFailsNotReady<COptOutputFormatter_YUV_10Bit_2_8>();
}

}  // namespace
