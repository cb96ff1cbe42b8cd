// The test picture kept across frames (TestPicture) gives, for any frame in
// any order, the bytes of a picture worked out afresh for that frame alone:
// what it keeps (sky columns, ground, house) is never stale.
#include <gtest/gtest.h>

#include <vector>

#include "test_picture.h"

namespace {

TEST(TestPicture, AnyFrameInAnyOrderEqualsAFreshPicture) {
    struct Size {
        u32 width, lines, rowBytes;
    };
    // Full and half size at 525 lines; a row stride with room after the line.
    for (const Size& size : {Size{720, 486, 1440}, Size{360, 243, 736}}) {
        standin::TestPicture kept(size.width, size.lines);
        std::vector<u8> a(size_t(size.rowBytes) * size.lines), b(a.size());
        // In order, a jump past every kept sky column, back, the same frame
        // twice, the last frame number, both component orders.
        for (const u32 frame : {0u, 1u, 2u, 3u, 400u, 5u, 5u, 1000001u, 4294967295u}) {
            for (const u32 order : {2u, 1u}) {
                kept.Fill(a.data(), size.rowBytes, order, frame);
                standin::FillTestPicture(b.data(), size.width, size.lines, size.rowBytes, order, frame);
                ASSERT_EQ(a, b) << size.width << "x" << size.lines << " frame " << frame << " order " << order;
            }
        }
    }
}

}  // namespace
