// 2.14 YCbCr pictures through the JPEG engine's encoder: the 2.14 code of an
// 8-bit picture encodes into the very frame that the 8-bit picture gives,
// for every ratio-named id, both standards and every served field order
// (whichever twins the processor answer selects).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jpeg/jpeg_engine.h"
#include "jpeg/jpeg_test_support.h"
#include "transform/yuv16/yuv16_coding.h"

using jpeg_test::Codec;
using jpeg_test::GuardedBuffer;

namespace {

struct Frame {
    i32 init = 0, result = 0;
    std::vector<u8> bytes;
};

// Encodes the same content as an 8-bit picture (componentType 1) or as its
// 2.14 code (componentType 8); the 2.14 picture has twice the row bytes and
// field offset.
Frame EncodeYcc(u32 componentType, u32 id, u32 standard, u32 fieldOrder, u32 fieldOffset8) {
    Frame f;
    Codec c;
    c.format = jpeg_test::Yuv8Format(standard, fieldOrder);
    c.format.componentType = componentType;
    const CompInfo_t* record = FindCompInfoRecord(id, standard);
    if (record == nullptr) {
        f.init = 1000;
        return f;
    }
    f.init = c.codec.Initialize(&c.format, record, 1);
    if (f.init != 0) return f;
    const ResolutionRaster_t& r = *c.engine().activeRaster;
    const u32 width = r.width, rows = (r.height + r.extraLines) * (r.fieldCount == 2 ? 2 : 1);
    const u32 stride8 = 2 * width;
    const std::size_t bytes8 = std::size_t(rows) * stride8 + fieldOffset8;
    std::vector<u8> eight(bytes8 + stride8);
    jpeg_test::FillPicture(eight.data(), width, u32(bytes8 / stride8) + 1, stride8, id * 7 + standard);
    const bool fixed = componentType == 8;
    GuardedBuffer pic(fixed ? 2 * bytes8 : bytes8);
    if (fixed) {
        i16* out = reinterpret_cast<i16*>(pic.data());
        for (std::size_t i = 0; i < bytes8; ++i) {
            if (i % 2 == 0) ScaleToFixed2_14(u16(eight[i] * 256), &out[i]);
            else ChromaToFixed2_14(u16(eight[i] * 256), &out[i]);
        }
    } else {
        std::copy(eight.begin(), eight.begin() + std::ptrdiff_t(bytes8), pic.data());
    }
    const u32 scale = fixed ? 2 : 1;
    c.codec.SetInputRowBytes(stride8 * scale);
    c.codec.SetInputFieldOffset(fieldOffset8 * scale);
    GuardedBuffer dst(4u << 20);
    u32 out = 0;
    f.result = c.engine().EncodeFrame(pic.data(), u32(pic.size()), dst.data(), 4u << 20, &out);
    EXPECT_TRUE(dst.GuardsIntact());
    EXPECT_TRUE(pic.GuardsIntact());
    f.bytes.assign(dst.data(), dst.data() + out);
    return f;
}

const u32 kIds[] = {75, 76, 77, 78, 79, 80, 82, 97, 98, 102, 103, 104, 110, 111, 112, 113};

}  // namespace

TEST(Yuv16Engine, TheCodeOfAnEightBitPictureEncodesIntoItsFrame) {
    for (u32 id : kIds)
        for (u32 standard : {2u, 8u}) {
            const std::string what = "id " + std::to_string(id) + " standard " + std::to_string(standard);
            const Frame a = EncodeYcc(1, id, standard, 2, 0);
            const Frame b = EncodeYcc(8, id, standard, 2, 0);
            ASSERT_EQ(a.init, 0) << what;
            ASSERT_EQ(b.init, 0) << what;
            ASSERT_EQ(a.result, 0) << what;
            ASSERT_EQ(b.result, 0) << what;
            EXPECT_GT(b.bytes.size(), 600u) << what;
            EXPECT_EQ(a.bytes, b.bytes) << what;
        }
}

TEST(Yuv16Engine, EveryServedFieldOrder) {
    for (u32 id : {82u, 98u})
        for (u32 order : {1u, 2u, 4u, 8u, 64u, 128u, 256u})
            for (u32 standard : {2u, 8u}) {
                const std::string what = "id " + std::to_string(id) + " order " + std::to_string(order) +
                                         " standard " + std::to_string(standard);
                const u32 offset = order == 4 || order == 8 ? 64 : 0;
                const Frame a = EncodeYcc(1, id, standard, order, offset);
                const Frame b = EncodeYcc(8, id, standard, order, offset);
                ASSERT_EQ(a.init, b.init) << what;
                if (a.init != 0) continue;
                ASSERT_EQ(a.result, 0) << what;
                ASSERT_EQ(b.result, 0) << what;
                EXPECT_EQ(a.bytes, b.bytes) << what;
            }
}
