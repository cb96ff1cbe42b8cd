// Frames this encoder writes, decoded through the implementor: both scan
// paths give the same pixels, and each field agrees with libjpeg-turbo's
// islow decode of the same field.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "jpeg_decode_test_support.h"
#include "jpeg_test_support.h"

namespace {

const u32 kRatioIds[] = {75, 76, 77, 78, 79, 80, 82, 97, 98, 102, 103, 104, 110, 111, 112, 113};

struct Encoded {
    std::vector<u8> frame;
    ResolutionRaster_t raster{};
};

Encoded EncodeTestFrame(u32 id, u32 standard, u32 seed) {
    jpeg_test::Codec c;
    Encoded e;
    if (c.Init(id, standard, 2) != 0) return e;
    e.raster = *c.engine().activeRaster;
    const ResolutionRaster_t& r = e.raster;
    const u32 frameLines = (r.height + r.extraLines) * r.fieldCount;
    jpeg_test::GuardedBuffer src(static_cast<std::size_t>(frameLines) * 2 * r.width);
    jpeg_test::FillPicture(src.data(), r.width, frameLines, 2 * r.width, seed);
    jpeg_test::GuardedBuffer dst(2u << 20);
    c.codec.SetInputRowBytes(2 * r.width);
    c.codec.SetInputFieldOffset(0);
    u32 out = 0;
    if (c.codec.EncodeFrame(src.data(), dst.data(), static_cast<u32>(src.size()), 2u << 20, &out) != 0) return e;
    e.frame.assign(dst.data(), dst.data() + out);
    return e;
}

// Decodes with the fields one after the other (engine order 4), a one-field
// raster as one frame (engine order 1).
i32 DecodeFields(const Encoded& e, u32 id, u32 standard, u8 path, jpeg_decode_test::GuardedOutput& out) {
    jpeg_test::Codec c;
    const u32 host = e.raster.fieldCount == 1 ? 64 : (standard == 8 ? 128 : 256);
    const i32 setUp = c.Init(id, standard, host, 2);
    if (setUp != 0) return setUp;
    c.engine().scanPathForTest = path;
    c.codec.SetOutputRowBytes(2u * e.raster.width);
    c.codec.SetOutputFieldOffset(0);
    std::vector<u8> copy(e.frame);
    return c.codec.DecodeFrame(copy.data(), out.data(), static_cast<u32>(copy.size()), out.size());
}

TEST(DecodeEncodedFrames, BothPathsGiveTheSamePixelsForEveryRatioNamedId) {
    for (u32 id : kRatioIds)
        for (u32 standard : {2u, 8u}) {
            const Encoded e = EncodeTestFrame(id, standard, id + standard);
            ASSERT_FALSE(e.frame.empty()) << id << " " << standard;
            const ResolutionRaster_t& r = e.raster;
            const u32 bytes = 2u * r.width * (r.height + r.extraLines) * r.fieldCount;
            jpeg_decode_test::GuardedOutput fast(bytes, 0x5A), general(bytes, 0x5A);
            ASSERT_EQ(DecodeFields(e, id, standard, 1, fast), 0) << id << " " << standard;
            ASSERT_EQ(DecodeFields(e, id, standard, 2, general), 0) << id << " " << standard;
            EXPECT_EQ(std::memcmp(fast.data(), general.data(), bytes), 0) << id << " " << standard;
            EXPECT_TRUE(fast.GuardsIntact());
            EXPECT_TRUE(general.GuardsIntact());
        }
}

#if ORVU_TEST_HAVE_LIBJPEG
TEST(DecodeEncodedFrames, EveryFieldAgreesWithLibjpegsIslowDecode) {
    for (u32 id : kRatioIds)
        for (u32 standard : {2u, 8u}) {
            const Encoded e = EncodeTestFrame(id, standard, 3 * id + standard);
            ASSERT_FALSE(e.frame.empty());
            const ResolutionRaster_t& r = e.raster;
            const u32 lines = r.height + r.extraLines, pitch = 2u * r.width;
            jpeg_decode_test::GuardedOutput out(pitch * lines * r.fieldCount);
            ASSERT_EQ(DecodeFields(e, id, standard, 0, out), 0) << id << " " << standard;
            std::size_t at = 0;
            for (u32 f = 0; f < r.fieldCount; ++f) {
                const u32 size = jpeg_test::Big32(&e.frame[at + 12]);
                ASSERT_LE(at + size, e.frame.size());
                const std::vector<u8> field(e.frame.begin() + static_cast<std::ptrdiff_t>(at),
                                            e.frame.begin() + static_cast<std::ptrdiff_t>(at + size));
                const jpeg_decode_test::Decoded ref = jpeg_decode_test::DecodeWithLibjpeg(field);
                ASSERT_EQ(ref.width, r.width);
                ASSERT_EQ(ref.lines, lines);
                EXPECT_LE(jpeg_decode_test::MaxDifference(out.data() + std::size_t(f) * pitch * lines, pitch, ref.ycc,
                                                          r.width, lines),
                          2)
                    << id << " " << standard << " field " << f;
                at += size;
            }
        }
}
#else
TEST(DecodeEncodedFrames, EveryFieldAgreesWithLibjpegsIslowDecode) {
    GTEST_SKIP() << "libjpeg is not available in this build";
}
#endif

TEST(DecodeEncodedFrames, TheImplementorDecodesAStoredHeaderResolution) {
    jpeg_test::Codec c;
    ASSERT_EQ(c.Init(32, 2, 256, 2), 0);
    EXPECT_EQ(c.engine().headerless, 1);
    // Two fields of empty blocks: every sample 128.
    jpeg_decode_test::BitWriter w;
    for (u32 m = 0; m < 45 * 32; ++m)
        for (u32 b = 0; b < 4; ++b) {
            const i16 zz[64] = {};
            jpeg_decode_test::PutBlock(w, zz, b < 2);
        }
    const std::vector<u8> field = w.Finish();
    std::vector<u8> frame = jpeg_decode_test::HeaderlessFrame(field, &field);
    c.codec.SetOutputRowBytes(1440);
    c.codec.SetOutputFieldOffset(0);
    jpeg_decode_test::GuardedOutput out(1440 * 248 * 2, 0);
    ASSERT_EQ(c.codec.DecodeFrame(frame.data(), out.data(), static_cast<u32>(frame.size()), out.size()), 0);
    EXPECT_EQ(c.codec.GetLastError(), 0);
    for (u32 i = 0; i < out.size(); ++i) ASSERT_EQ(out.data()[i], 128) << i;
    // A corrupt frame: the implementor stores and returns the engine's code.
    frame[100] = 0xFF;
    frame[101] = 0xD3;
    EXPECT_EQ(c.codec.DecodeFrame(frame.data(), out.data(), static_cast<u32>(frame.size()), out.size()),
              kJpegBitStuffing);
    EXPECT_EQ(c.codec.GetLastError(), kJpegBitStuffing);
}

}  // namespace
