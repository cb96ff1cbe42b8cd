// Per-frame work allocates nothing: the program's operator new counts its
// calls while a frame is encoded or decoded after the set-up.
#include <gtest/gtest.h>

#include "allocation_counter.h"
#include "jpeg_test_support.h"

using test_support::StartCountingAllocations;
using test_support::StopCountingAllocations;
using namespace jpeg_test;

// Runs the codec with the allocation counter switched on around one call at a time, first for
// encoding and then for decoding. Each test counts the set-up, which must allocate, and then
// single frames, which must count zero. All buffers are made while the counter is off, and it is
// stopped before any assertion, so only the codec's own work is measured. The decode test first
// encodes its input with a separate codec.
TEST(EncodeAllocations, AFrameAllocatesNothingAfterTheSetUp) {
    for (u32 id : {82u, 97u, 78u}) {
        // The counter itself works: the set-up allocates the transform objects.
        StartCountingAllocations();
        // Declared after counting starts, so what the constructor allocates is counted together
        // with Init.
        Codec c;
        const i32 setUp = c.Init(id, 2, 2);
        const long setUpAllocations = StopCountingAllocations();
        ASSERT_EQ(setUp, 0);
        EXPECT_GT(setUpAllocations, 0);

        const ResolutionRaster_t r = *c.engine().activeRaster;
        const u32 frameLines = (r.height + r.extraLines) * r.fieldCount;
        GuardedBuffer src(static_cast<std::size_t>(frameLines) * 2 * r.width);
        FillPicture(src.data(), r.width, frameLines, 2 * r.width);
        GuardedBuffer dst(2u << 20);
        c.codec.SetInputRowBytes(2 * r.width);
        c.codec.SetInputFieldOffset(0);
        // Frame 0 would show buffers put off until first use; the later frames would show an
        // allocation that recurs or comes late.
        for (int frame = 0; frame < 3; ++frame) {
            u32 out = 0;
            StartCountingAllocations();
            const i32 result = c.codec.EncodeFrame(src.data(), dst.data(), static_cast<u32>(src.size()),
                                                   2u << 20, &out);
            const long allocations = StopCountingAllocations();
            ASSERT_EQ(result, 0);
            EXPECT_EQ(allocations, 0) << id << " frame " << frame;
        }
    }
}

TEST(DecodeAllocations, AFrameAllocatesNothingAfterTheSetUp) {
    for (u32 id : {82u, 97u, 78u, 32u, 47u}) {
        // A frame to decode: this encoder's for the ratio-named ids, for the
        // TQS-named ones the entropy data of its fields joined by FF D1.
        const u32 encodeId = id < 75 ? (id == 32 ? 82u : 78u) : id;
        // The id under test is kept from 75 up; below that, 32 decodes a frame coded as 82, and 47
        // one coded as 78.
        Codec enc;
        ASSERT_EQ(enc.Init(encodeId, 8, 2), 0);
        const ResolutionRaster_t r = *enc.engine().activeRaster;
        const u32 frameLines = (r.height + r.extraLines) * r.fieldCount;
        GuardedBuffer src(static_cast<std::size_t>(frameLines) * 2 * r.width);
        FillPicture(src.data(), r.width, frameLines, 2 * r.width);
        GuardedBuffer encoded(2u << 20);
        enc.codec.SetInputRowBytes(2 * r.width);
        u32 bytes = 0;
        ASSERT_EQ(enc.codec.EncodeFrame(src.data(), encoded.data(), static_cast<u32>(src.size()), 2u << 20, &bytes), 0);
        std::vector<u8> frame(encoded.data(), encoded.data() + bytes);
        if (id < 75) {
            // The scan data of each field (after its 676-byte header, before its EOI).
            std::vector<u8> joined;
            std::size_t at = 0;
            for (u32 f = 0; f < r.fieldCount; ++f) {
                // The big-endian size at offset 12 spans the whole field, header and EOI included,
                // so it also leads to the next field. With sizes S0 and S1, the result is bytes
                // 676 to S0-2, FF D1, then S0+676 to S0+S1-2.
                const u32 size = Big32(&frame[at + 12]);
                if (f > 0) joined.insert(joined.end(), {0xFF, 0xD1});
                joined.insert(joined.end(), frame.begin() + static_cast<std::ptrdiff_t>(at + 676),
                              frame.begin() + static_cast<std::ptrdiff_t>(at + size - 2));
                at += size;
            }
            frame = joined;
        }
        Codec dec;
        StartCountingAllocations();
        const i32 setUp = dec.Init(id, 8, 128, 2);
        const long setUpAllocations = StopCountingAllocations();
        ASSERT_EQ(setUp, 0) << id;
        EXPECT_GT(setUpAllocations, 0);
        GuardedBuffer dst(2u << 20);
        dec.codec.SetOutputRowBytes(2 * r.width);
        dec.codec.SetOutputFieldOffset(0);
        for (u8 path : {u8(1), u8(2)})
            for (int n = 0; n < 2; ++n) {
                // One decoder serves both paths without a new set-up, so the change of path must
                // not allocate on its first frame either.
                dec.engine().scanPathForTest = path;
                StartCountingAllocations();
                const i32 result = dec.codec.DecodeFrame(frame.data(), dst.data(), static_cast<u32>(frame.size()), 2u << 20);
                const long allocations = StopCountingAllocations();
                ASSERT_EQ(result, 0) << id;
                EXPECT_EQ(allocations, 0) << id << " path " << int(path);
            }
    }
}
