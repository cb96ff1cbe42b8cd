// Ten-bit pictures through the JPEG engine: the V210 code (4b) and the
// split-plane code (low parts 0) of an 8-bit picture encode into the very
// frame that the 8-bit picture gives, for every ratio-named id and both
// standards; a frame decoded into a V210 picture holds four times the bytes
// of its 8-bit decode (Rec. 601), at the V210 pitch and at a padded one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "jpeg/jpeg_decode_test_support.h"
#include "jpeg/jpeg_engine.h"
#include "jpeg/jpeg_test_support.h"
#include "transform/yuv10/yuv10_test_util.h"

using jpeg_test::Codec;
using jpeg_test::GuardedBuffer;

namespace {

// Runs generated pictures through the JPEG engine in 8-bit and ten-bit layouts and compares the
// results. Encode builds the same content for a given id and standard whatever the component type,
// so frames from different layouts can be compared byte for byte. DecodeInto takes such a frame
// back into an 8-bit or a V210 buffer, and the second test compares the two sample by sample. Both
// helpers return 1000 in place of a set-up code when the id has no record for the standard.
struct Frame {
    i32 init = 0, result = 0;
    std::vector<u8> bytes;
};

// V210 lines are padded to whole blocks of 48 pixels in 128 bytes: width 720 gives 15 blocks, 1920
// bytes, and width 1280 rounds up to 27 blocks, 3456 bytes.
u32 V210Bytes(u32 width) { return (width + 47) / 48 * 128; }

// componentType 1 (8-bit, order `order`), 1024 (V210, order 2) or 64
// (split-plane, order 1): the same content, field order 2.
Frame Encode(u32 componentType, u32 order, u32 id, u32 standard) {
    Frame f;
    Codec c;
    c.format = jpeg_test::Yuv8Format(standard, 2);
    c.format.componentType = componentType;
    c.format.componentOrder = order;
    const CompInfo_t* record = FindCompInfoRecord(id, standard);
    if (record == nullptr) {
        f.init = 1000;
        return f;
    }
    f.init = c.codec.Initialize(&c.format, record, 1);
    if (f.init != 0) return f;
    // The picture is sized from the raster that Initialize selected, so this can be read only
    // after set-up succeeded. For two fields the rows are doubled, because one EncodeFrame call
    // takes the whole picture.
    const ResolutionRaster_t& r = *c.engine().activeRaster;
    const u32 width = r.width, rows = (r.height + r.extraLines) * (r.fieldCount == 2 ? 2 : 1);
    const u32 stride8 = 2 * width;
    std::vector<u8> eight(std::size_t(rows) * stride8);
    // The seed depends on id and standard alone. Adding the component type or order to it would
    // give each layout a different picture and break the comparisons between frames.
    jpeg_test::FillPicture(eight.data(), width, rows, stride8, id * 7 + standard);
    u32 rowBytes = stride8;
    std::vector<u8> content;
    if (componentType == 1024) {
        rowBytes = V210Bytes(width);
        for (u32 y = 0; y < rows; ++y) {
            std::vector<u16> ly(width), lb(width / 2), lr(width / 2);
            const u8* p = eight.data() + std::size_t(y) * stride8;  // Cb Y0 Cr Y1
            for (u32 j = 0; j < width / 2; ++j) {
                // Four times the byte is the same level at ten bits with its low two bits zero:
                // 235 becomes 940.
                lb[j] = u16(4 * p[4 * j]);
                ly[2 * j] = u16(4 * p[4 * j + 1]);
                lr[j] = u16(4 * p[4 * j + 2]);
                ly[2 * j + 1] = u16(4 * p[4 * j + 3]);
            }
            const std::vector<u8> line = yuv10test::PackLine(ly, lb, lr, width);
            content.insert(content.end(), line.begin(), line.end());
        }
    } else if (componentType == 64) {
        // Each of the 2 * width samples in a row has two low bits here, four samples to a byte, so
        // 720 pixels take 360 bytes. The 8-bit plane follows unchanged, and rowBytes stays the
        // pitch of that plane.
        content.assign(std::size_t(rows) * stride8 / 4, 0);  // the 2-bit plane first
        content.insert(content.end(), eight.begin(), eight.end());
    } else {
        content = eight;
    }
    GuardedBuffer pic(content.size());
    std::memcpy(pic.data(), content.data(), content.size());
    c.codec.SetInputRowBytes(rowBytes);
    c.codec.SetInputFieldOffset(0);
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

TEST(Yuv10Engine, TheTenBitCodeOfAnEightBitPictureEncodesIntoItsFrame) {
    for (u32 id : kIds)
        for (u32 standard : {2u, 8u}) {
            const std::string what = "id " + std::to_string(id) + " standard " + std::to_string(standard);
            const Frame eight2 = Encode(1, 2, id, standard);
            // An id without a record for this standard is passed over; any other set-up failure
            // stops the test below.
            if (eight2.init == 1000) continue;
            ASSERT_EQ(eight2.init, 0) << what;
            ASSERT_EQ(eight2.result, 0) << what;
            const Frame v210 = Encode(1024, 2, id, standard);
            ASSERT_EQ(v210.init, 0) << what;
            ASSERT_EQ(v210.result, 0) << what;
            EXPECT_EQ(v210.bytes, eight2.bytes) << "V210 " << what;
            // The split-plane picture uses order 1, under which the same bytes are read
            // differently from order 2, so it needs its own 8-bit reference. That frame's codes
            // are not asserted: had its set-up failed, its empty bytes could not equal a split
            // frame of more than 600.
            const Frame eight1 = Encode(1, 1, id, standard);
            const Frame split = Encode(64, 1, id, standard);
            ASSERT_EQ(split.init, 0) << what;
            ASSERT_EQ(split.result, 0) << what;
            EXPECT_GT(split.bytes.size(), 600u) << what;
            EXPECT_EQ(split.bytes, eight1.bytes) << "split-plane " << what;
        }
}

namespace {

i32 DecodeInto(u32 componentType, const std::vector<u8>& frame, u32 id, u32 standard, u32 rowBytes,
               u32 fieldCount, jpeg_decode_test::GuardedOutput& out) {
    Codec c;
    // The field count is tested first, so a one-field raster gets 64 under either standard.
    const u32 host = fieldCount == 1 ? 64 : (standard == 8 ? 128 : 256);
    c.format = jpeg_test::Yuv8Format(standard, host);
    c.format.componentType = componentType;
    c.format.componentOrder = 2;
    const CompInfo_t* record = FindCompInfoRecord(id, standard);
    if (record == nullptr) return 1000;
    const i32 setUp = c.codec.Initialize(&c.format, record, 2);
    if (setUp != 0) return setUp;
    c.codec.SetOutputRowBytes(rowBytes);
    c.codec.SetOutputFieldOffset(0);
    // The same frame is decoded twice, so each decode works on its own copy and cannot disturb the
    // other's input.
    std::vector<u8> copy(frame);
    return c.codec.DecodeFrame(copy.data(), out.data(), static_cast<u32>(copy.size()), out.size());
}

}  // namespace

TEST(Yuv10Engine, FramesDecodeIntoFourTimesTheEightBitDecode) {
    for (u32 id : {82u, 98u, 110u})
        for (u32 standard : {2u, 8u})
            for (u32 pad : {0u, 256u}) {
                const std::string what = "id " + std::to_string(id) + " standard " + std::to_string(standard) +
                                         " pad " + std::to_string(pad);
                const Frame frame = Encode(1, 2, id, standard);
                ASSERT_EQ(frame.result, 0) << what;
                // Set up only to learn the raster, since both output buffers must be sized before
                // DecodeInto creates its own codec.
                Codec probe;
                ASSERT_EQ(probe.Init(id, standard, 2), 0);
                const ResolutionRaster_t r = *probe.engine().activeRaster;
                const u32 lines = (r.height + r.extraLines) * r.fieldCount;
                const u32 pitch = V210Bytes(r.width) + pad;
                jpeg_decode_test::GuardedOutput eight(std::size_t(2) * r.width * lines, 0x5A),
                    v210(std::size_t(pitch) * lines, 0x5A);
                ASSERT_EQ(DecodeInto(1, frame.bytes, id, standard, 2 * r.width, r.fieldCount, eight), 0) << what;
                ASSERT_EQ(DecodeInto(1024, frame.bytes, id, standard, pitch, r.fieldCount, v210), 0) << what;
                EXPECT_TRUE(eight.GuardsIntact());
                EXPECT_TRUE(v210.GuardsIntact());
                std::size_t bad = 0;
                for (u32 y = 0; y < lines; ++y) {
                    const u8* p8 = eight.data() + std::size_t(y) * 2 * r.width;  // Cb Y0 Cr Y1
                    const u8* pv = v210.data() + std::size_t(y) * pitch;
                    // The 8-bit writer of the SSE2 twins limits its bytes to 1..254;
                    // V210 codes are the decoded level times 4 unlimited.
                    auto same = [](u32 code, u8 b) {
                        // A level of 0 appears as byte 1 and code 0, and 255 as byte 254 and code
                        // 1020, so those pairs also match. Elsewhere the code must be exact: byte
                        // 100 takes only 400.
                        return code == 4u * b || (b == 1 && code == 0) || (b == 254 && code == 1020);
                    };
                    for (u32 x = 0; x < r.width; ++x) {
                        // Each pixel pair fills four bytes, with luma at offsets 1 and 3: x = 5
                        // reads byte 4 * 2 + 1 + 2 = 11.
                        if (!same(yuv10test::LumaAt(pv, x), p8[4 * (x / 2) + 1 + 2 * (x % 2)])) ++bad;
                        if (x % 2 == 0 && !same(yuv10test::CbAt(pv, x), p8[4 * (x / 2)])) ++bad;
                        if (x % 2 == 0 && !same(yuv10test::CrAt(pv, x), p8[4 * (x / 2) + 2])) ++bad;
                    }
                    // Bytes past the V210 line must still hold the 0x5A fill, which shows that the
                    // decoder steps by the pitch without writing into the padding. With pad 0 the
                    // loop has nothing to check.
                    for (u32 i = V210Bytes(r.width); i < pitch; ++i)
                        if (pv[i] != 0x5A) ++bad;
                }
                EXPECT_EQ(bad, 0u) << what;
            }
}
