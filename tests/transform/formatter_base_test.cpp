/*
 * Checks how a parameter block reaches the base input and output formatters and what those bases
 * do on their own. A block built by a small helper goes in through SetParameters or Init, and the
 * tests then read the formatter's public fields directly. The blockStart table is the one piece of
 * state that carries over between calls, so its tests differ in whether they start from a new
 * formatter or reuse one. The Init tests follow the three line buffers through growth, a forced
 * allocation failure and recovery. The failure comes from a realloc hook that must be removed
 * before the formatter is expected to work again.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "transform/dct_input_formatter.h"
#include "transform/dct_output_formatter.h"
#include "transform/formatter_info.h"

namespace {

// Leaves the other fields at their defaults, so a difference in blockStart can come only from the
// layout.
FormatterInfo_t BlockWithLayout(u32 layout) {
    FormatterInfo_t info;
    info.mcuLayout = layout;
    return info;
}

// Does no bounds check: first + count must stay within blockStart. The highest entry read by the
// callers here is 19.
std::vector<u16> Entries(const Formatter& f, u32 first, u32 count) {
    return std::vector<u16>(f.blockStart + first, f.blockStart + first + count);
}

TEST(FormatterParameters, DefaultsOfTheBlockAndTheBases) {
    FormatterInfo_t info;
    EXPECT_EQ(info.singleField, 1u);
    EXPECT_EQ(info.planarSampleCode, 2u);
    EXPECT_EQ(info.mcuLayout, 0u);
    EXPECT_EQ(info.width, 0u);

    CDCTInputFormatter in;
    EXPECT_EQ(in.ready, 0u);
    EXPECT_EQ(in.singleField, 1u);
    EXPECT_EQ(in.planarSampleCode, 2u);
    // Twenty entries cover both ranges the layout tests look at, 0 to 7 and 8 to 19, and prove
    // that entries a layout leaves alone read 0 on a new formatter.
    EXPECT_EQ(Entries(in, 0, 20), std::vector<u16>(20, 0));

    CDCTOutputFormatter out;
    EXPECT_EQ(out.ready, 0u);
    EXPECT_EQ(out.singleField, 1u);
    EXPECT_EQ(out.planarSampleCode, 2u);
    EXPECT_EQ(out.rowStep, 1u);
    EXPECT_EQ(out.columnStep, 1u);
    EXPECT_EQ(out.rowDivisor, 1u);
    EXPECT_EQ(out.firstRows, 0u);
    EXPECT_EQ(out.parityBase, 0u);
    EXPECT_EQ(out.lineMultiplier, 0u);
    EXPECT_EQ(out.lineBufferY, nullptr);
    EXPECT_EQ(out.lineY, nullptr);
}

TEST(FormatterParameters, CopiesEveryFieldButTheRasterGeometry) {
    FormatterInfo_t info;
    info.chromaSubSampling = 1;
    info.fieldOrder = 4;
    info.rasterGeometry = 2;
    info.componentOrder = 2;
    info.resolution = 2;
    // The four limits differ from one another, so a luma limit copied into a chroma field, or a
    // minimum into a maximum, would show.
    info.lumaMax = 254;
    info.lumaMin = 1;
    info.chromaMax = 253;
    info.chromaMin = 2;
    info.bitDepth = 8;
    info.rowBytes = 1440;
    info.rowBytes2 = 2880;
    info.fieldOffset = 77;
    info.lines = 288;
    info.width = 720;
    info.blockRows = 36;
    info.mcuColumns = 45;
    info.padRows = 3;
    // The default here is 1, so only a 0 can prove that the field was copied. planarSampleCode is
    // set to 3 below for the same reason, its default being 2.
    info.singleField = 0;
    info.mcuLayout = 8;
    info.colorConvertEnable = 1;
    info.colorConvertMode = 8;
    info.use601Matrix = 1;
    info.matrixIndex = 5;
    info.planarSampleCode = 3;
    info.chromaFilter = 1;
    info.planarFieldSplit = 1;
    info.planar420Step = 1;
    CDCTInputFormatter f;
    EXPECT_EQ(f.SetParameters(info), 0);
    EXPECT_EQ(f.ready, 1u);
    EXPECT_EQ(f.chromaSubSampling, 1u);
    EXPECT_EQ(f.fieldOrder, 4u);
    EXPECT_EQ(f.componentOrder, 2u);
    EXPECT_EQ(f.resolution, 2u);
    EXPECT_EQ(f.lumaMax, 254u);
    EXPECT_EQ(f.lumaMin, 1u);
    EXPECT_EQ(f.chromaMax, 253u);
    EXPECT_EQ(f.chromaMin, 2u);
    EXPECT_EQ(f.bitDepth, 8u);
    EXPECT_EQ(f.rowBytes, 1440u);
    EXPECT_EQ(f.rowBytes2, 2880u);
    EXPECT_EQ(f.fieldOffset, 77u);
    EXPECT_EQ(f.lines, 288u);
    EXPECT_EQ(f.width, 720u);
    EXPECT_EQ(f.blockRows, 36u);
    EXPECT_EQ(f.mcuColumns, 45u);
    EXPECT_EQ(f.padRows, 3u);
    EXPECT_EQ(f.singleField, 0u);
    EXPECT_EQ(f.mcuLayout, 8u);
    EXPECT_EQ(f.colorConvertEnable, 1u);
    EXPECT_EQ(f.colorConvertMode, 8u);
    EXPECT_EQ(f.use601Matrix, 1u);
    EXPECT_EQ(f.matrixIndex, 5u);
    EXPECT_EQ(f.planarSampleCode, 3u);
    EXPECT_EQ(f.chromaFilter, 1u);
    EXPECT_EQ(f.planarFieldSplit, 1u);
    EXPECT_EQ(f.planar420Step, 1u);
    // Not parameters: untouched.
    EXPECT_EQ(f.componentsPerPixel, 0u);
    EXPECT_EQ(f.linePitch, 0u);
    EXPECT_EQ(f.secondFieldOffset, 0u);

    // One call sets both strides, replacing the separate 1440 and 2880 taken from the block.
    f.SetLineStrides(999);
    EXPECT_EQ(f.rowBytes, 999u);
    EXPECT_EQ(f.rowBytes2, 999u);
    f.SetFieldOffset(1234);
    EXPECT_EQ(f.fieldOffset, 1234u);
}

struct LayoutCase {
    u32 layout;
    std::vector<u16> first8;  // on a new formatter (kept entries 0)
};

TEST(FormatterParameters, BlockStartEntriesByLayout) {
    // Layouts 1, 2 and 8 set only entries 0, 1, 4 and 6; the zeros between them are entries not
    // written, as UnsetEntriesKeepEarlierValues shows. Values without a layout of their own, here
    // 0 and 99, are expected to give the plain run 0, 8, ... 56.
    const std::vector<LayoutCase> cases = {
        {1, {0, 8, 0, 0, 24, 0, 16, 0}},   {2, {0, 8, 0, 0, 24, 0, 16, 0}},
        {3, {0, 8, 16, 24, 48, 56, 32, 40}}, {4, {0, 8, 16, 24, 32, 40, 48, 56}},
        {5, {0, 8, 16, 24, 32, 48, 40, 56}}, {6, {0, 8, 16, 24, 32, 40, 48, 56}},
        {7, {0, 8, 16, 24, 32, 40, 48, 56}}, {8, {0, 8, 0, 0, 16, 0, 24, 0}},
        {0, {0, 8, 16, 24, 32, 40, 48, 56}}, {99, {0, 8, 16, 24, 32, 40, 48, 56}},
    };
    for (const LayoutCase& c : cases) {
        // A new formatter for each case, because entries left by an earlier layout would otherwise
        // show up where zeros are expected.
        CDCTInputFormatter f;
        f.SetParameters(BlockWithLayout(c.layout));
        EXPECT_EQ(Entries(f, 0, 8), c.first8) << "layout " << c.layout;
        // Among these cases only layout 7 fills entries 8 to 19.
        if (c.layout == 7) {
            EXPECT_EQ(Entries(f, 8, 12),
                      (std::vector<u16>{0, 8, 48, 56, 16, 24, 64, 72, 32, 40, 80, 88}));
        } else {
            EXPECT_EQ(Entries(f, 8, 12), std::vector<u16>(12, 0)) << "layout " << c.layout;
        }
    }
}

TEST(FormatterParameters, UnsetEntriesKeepEarlierValues) {
    CDCTInputFormatter f;
    f.SetParameters(BlockWithLayout(3));
    f.SetParameters(BlockWithLayout(8));
    // Layout 3 leaves 0, 8, 16, 24, 48, 56, 32, 40. Layout 8 then rewrites entry 4 from 48 to 16
    // and entry 6 from 32 to 24, while entries 2, 3, 5 and 7 keep layout 3's values.
    EXPECT_EQ(Entries(f, 0, 8), (std::vector<u16>{0, 8, 16, 24, 16, 56, 24, 40}));

    CDCTInputFormatter g;
    g.SetParameters(BlockWithLayout(7));
    g.SetParameters(BlockWithLayout(1));
    EXPECT_EQ(Entries(g, 0, 8), (std::vector<u16>{0, 8, 16, 24, 24, 40, 16, 56}));
    // Layout 1 does not touch the upper twelve entries, so layout 7's values must still be there.
    // Clearing the table in SetParameters would break this.
    EXPECT_EQ(Entries(g, 8, 12), (std::vector<u16>{0, 8, 48, 56, 16, 24, 64, 72, 32, 40, 80, 88}));
}

// The slots are called without SetParameters or Init, so they must answer 0 even while ready is 0,
// and an input call must not set ready.
TEST(FormatterBaseSlots, DefaultsAnswerZeroAndDoNothing) {
    CDCTInputFormatter in;
    u8 pixels[16] = {};
    i16 blocks[256] = {};
    DCTInputCall_t icall;
    EXPECT_EQ(in.FormatBlocks(pixels, blocks, 0, 1, &icall), 0);
    EXPECT_EQ(in.ConvertToPlanar(pixels, blocks, 0, 2, &icall), 0);
    EXPECT_EQ(in.ready, 0u);

    CDCTOutputFormatter out;
    u16 samples[256] = {};
    DCTOutputCall_t ocall;
    EXPECT_EQ(out.FormatBlocks(samples, pixels, 0, 1, &ocall), 0);
    EXPECT_EQ(out.ReservedOperation(), 0);
    // The planar slots get a null call record and the same array as source and destination; the
    // loop below checks that nothing was written to it.
    EXPECT_EQ(out.ConvertFromPlanar(pixels, pixels, pixels, pixels, 0, 1, nullptr), 0);
    EXPECT_EQ(out.ConvertFromPlanar420(pixels, pixels, pixels, 0, 1, nullptr), 0);
    for (u8 p : pixels) EXPECT_EQ(p, 0);
}

// --- Init and its line buffers -----------------------------------------------

FormatterInfo_t BlockWithWidth(u16 width) {
    FormatterInfo_t info;
    info.width = width;
    info.mcuLayout = 8;
    return info;
}

// Tests the low four address bits, which are zero on a 16-byte boundary.
bool Aligned16(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 15) == 0; }

// The sizes follow width + 80 for Y and width / 2 + 80 for Cb and Cr: 720 gives 800 and 440, and
// width 0 still gets 80 bytes in each buffer.
TEST(OutputFormatterInit, LineBuffersFollowTheWidth) {
    CDCTOutputFormatter f;
    EXPECT_EQ(f.Init(BlockWithWidth(0)), 0);
    EXPECT_EQ(f.ready, 1u);
    EXPECT_EQ(f.lineBufferYSize, 80u);
    EXPECT_EQ(f.lineBufferCbSize, 80u);
    EXPECT_EQ(f.lineBufferCrSize, 80u);

    EXPECT_EQ(f.Init(BlockWithWidth(720)), 0);
    EXPECT_EQ(f.lineBufferYSize, 800u);
    EXPECT_EQ(f.lineBufferCbSize, 440u);
    EXPECT_EQ(f.lineBufferCrSize, 440u);
    EXPECT_EQ(f.width, 720u);
    for (u8* view : {f.lineY, f.lineCb, f.lineCr}) {
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(Aligned16(view));
    }
    // The views leave the whole line plus room for whole vectors at the end.
    EXPECT_GE(f.lineBufferYSize - u32(f.lineY - f.lineBufferY), 720u + 32u);
    // With 440 bytes allocated and 392 needed, the aligned view may start at most 48 bytes into
    // the buffer. The Y check above leaves the same margin.
    EXPECT_GE(f.lineBufferCbSize - u32(f.lineCb - f.lineBufferCb), 360u + 32u);
    f.lineY[0] = 1;  // writable
    // Index 751 is the last byte that the size check above guarantees behind lineY.
    f.lineY[720 + 31] = 1;

    EXPECT_EQ(f.Init(BlockWithWidth(721)), 0);  // odd width halves downward
    EXPECT_EQ(f.lineBufferYSize, 801u);
    EXPECT_EQ(f.lineBufferCbSize, 440u);
}

// State of the realloc hook, kept in globals because the hook is a plain function. The call count
// starts at 0, so -1 matches no call and nothing fails.
int g_failOnCall = -1;
int g_calls = 0;
// Fails exactly one call, counted from 0, and passes the others on. Like a failing std::realloc it
// leaves the old block allocated, so the caller still has to free it.
void* FailingRealloc(void* block, std::size_t bytes) {
    if (g_calls++ == g_failOnCall) return nullptr;
    return std::realloc(block, bytes);
}

// Installs the hook and restarts the count for one scope. The destructor passes nullptr to take
// the hook out again, after which Init is expected to succeed.
struct ReallocHookGuard {
    explicit ReallocHookGuard(int failOn) {
        g_failOnCall = failOn;
        g_calls = 0;
        CDCTOutputFormatter::SetLineBufferReallocForTest(&FailingRealloc);
    }
    ~ReallocHookGuard() { CDCTOutputFormatter::SetLineBufferReallocForTest(nullptr); }
};

// The buffers are resized in the order Y, Cb, Cr, so the number of the failing call is also the
// index into the arrays below.
TEST(OutputFormatterInit, FailedLineBufferLeavesTheFormatterNotReady) {
    for (int failing = 0; failing < 3; ++failing) {
        CDCTOutputFormatter f;
        // A successful Init first, so that the failure hits the resizing of existing buffers and
        // ready has to fall from 1 to 0.
        ASSERT_EQ(f.Init(BlockWithWidth(64)), 0);
        {
            // The inner scope ends the hook before the later Init.
            ReallocHookGuard hook(failing);
            EXPECT_EQ(f.Init(BlockWithWidth(720)), -4) << "failing buffer " << failing;
        }
        EXPECT_EQ(f.ready, 0u) << "failing buffer " << failing;
        // The parameters were taken all the same.
        EXPECT_EQ(f.width, 720u);
        // The buffer that failed is absent; the ones before it were resized.
        u8* buffers[3] = {f.lineBufferY, f.lineBufferCb, f.lineBufferCr};
        u8* views[3] = {f.lineY, f.lineCb, f.lineCr};
        u32 sizes[3] = {f.lineBufferYSize, f.lineBufferCbSize, f.lineBufferCrSize};
        EXPECT_EQ(buffers[failing], nullptr);
        EXPECT_EQ(views[failing], nullptr);
        EXPECT_EQ(sizes[failing], 0u);
        for (int i = 0; i < failing; ++i) {
            EXPECT_NE(buffers[i], nullptr);
            // 800 and 440 are the sizes for width 720, so these buffers already have the new size
            // and not the one for width 64.
            EXPECT_EQ(sizes[i], i == 0 ? 800u : 440u);
        }
        // A later Init that succeeds makes it ready again.
        EXPECT_EQ(f.Init(BlockWithWidth(720)), 0);
        EXPECT_EQ(f.ready, 1u);
        EXPECT_NE(f.lineBufferY, nullptr);
        EXPECT_NE(f.lineBufferCb, nullptr);
        EXPECT_NE(f.lineBufferCr, nullptr);
    }
}

TEST(OutputFormatterInit, DeletingAFormatterWithoutBuffersIsSafe) {
    CDCTOutputFormatter* f = new CDCTOutputFormatter();
    Formatter* asBase = f;
    // Needs a virtual destructor in Formatter. No Init has run, so the line buffer pointers are
    // still null when the destructor sees them.
    delete asBase;  // through the base: runs the output formatter's destructor
}

}  // namespace
