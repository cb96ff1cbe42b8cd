// 2.14 YCbCr pictures through the JPEG engine: the 2.14 code of an 8-bit
// picture encodes into the very frame that the 8-bit picture gives, for
// every ratio-named id, both standards and every served field order; a
// frame decoded into a 2.14 picture gives the 2.14 code of what the 8-bit
// decode gives (whichever twins the processor answer selects).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "jpeg/jpeg_decode_test_support.h"
#include "jpeg/jpeg_engine.h"
#include "jpeg/jpeg_test_support.h"
#include "transform/processor_features.h"
#include "transform/yuv16/yuv16_coding.h"

using jpeg_test::Codec;
using jpeg_test::GuardedBuffer;

namespace {

// When init is not 0 no encoding took place and result keeps its 0, so a test has to look at init
// before result.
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
        // 1000 stands for an id without a record in this standard, apart from the codes that
        // Initialize returns.
        f.init = 1000;
        return f;
    }
    f.init = c.codec.Initialize(&c.format, record, 1);
    if (f.init != 0) return f;
    // The raster is read after Initialize has succeeded. Its height counts the lines of one field,
    // so two fields double the rows.
    const ResolutionRaster_t& r = *c.engine().activeRaster;
    const u32 width = r.width, rows = (r.height + r.extraLines) * (r.fieldCount == 2 ? 2 : 1);
    const u32 stride8 = 2 * width;
    const std::size_t bytes8 = std::size_t(rows) * stride8 + fieldOffset8;
    // The spare line makes room for the rounding up in the next call. A field offset of 64 bytes
    // adds a partial line to the picture, and FillPicture is asked for whole lines, one more than
    // fit in bytes8.
    std::vector<u8> eight(bytes8 + stride8);
    // The last argument depends on id and standard but not on the component type, so the 8-bit and
    // the 2.14 encoding start from the same content.
    jpeg_test::FillPicture(eight.data(), width, u32(bytes8 / stride8) + 1, stride8, id * 7 + standard);
    const bool fixed = componentType == 8;
    GuardedBuffer pic(fixed ? 2 * bytes8 : bytes8);
    if (fixed) {
        i16* out = reinterpret_cast<i16*>(pic.data());
        for (std::size_t i = 0; i < bytes8; ++i) {
            // Even bytes are luma and odd bytes chroma. A byte times 256 is its 16-bit code: luma
            // 235 gives 60160, which is 1.0, or 16384, in 2.14.
            if (i % 2 == 0) ScaleToFixed2_14(u16(eight[i] * 256), &out[i]);
            else ChromaToFixed2_14(u16(eight[i] * 256), &out[i]);
        }
    } else {
        std::copy(eight.begin(), eight.begin() + std::ptrdiff_t(bytes8), pic.data());
    }
    const u32 scale = fixed ? 2 : 1;
    // Row bytes and field offset are byte counts, so both double with the sample size; otherwise
    // the engine would look for the 2.14 lines at half their distance.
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
            // These stop the test early, because a setup that failed in both encodings would leave
            // two empty, equal byte vectors.
            ASSERT_EQ(a.init, 0) << what;
            ASSERT_EQ(b.init, 0) << what;
            ASSERT_EQ(a.result, 0) << what;
            ASSERT_EQ(b.result, 0) << what;
            // The lower bound keeps the comparison below from passing on two empty or nearly empty
            // frames.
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
                // Orders 4 and 8 also run with a gap between the fields, 64 bytes in the 8-bit
                // picture and 128 in the 2.14 one.
                const u32 offset = order == 4 || order == 8 ? 64 : 0;
                const Frame a = EncodeYcc(1, id, standard, order, offset);
                const Frame b = EncodeYcc(8, id, standard, order, offset);
                // A combination that Initialize refuses is skipped, but both component types must
                // be refused with the same code.
                ASSERT_EQ(a.init, b.init) << what;
                if (a.init != 0) continue;
                ASSERT_EQ(a.result, 0) << what;
                ASSERT_EQ(b.result, 0) << what;
                EXPECT_EQ(a.bytes, b.bytes) << what;
            }
}

namespace {

// Decodes a frame into an 8-bit (componentType 1) or a 2.14 (8) picture
// with the fields one after the other (or one frame for one field).
i32 DecodeInto(u32 componentType, const std::vector<u8>& frame, u32 id, u32 standard, u32 width, u32 fieldCount,
               u32 colorSpace, jpeg_decode_test::GuardedOutput& out) {
    Codec c;
    // One field is decoded with order 64. Two fields use 128 for standard 8 and 256 for the other
    // standard.
    const u32 host = fieldCount == 1 ? 64 : (standard == 8 ? 128 : 256);
    c.format = jpeg_test::Yuv8Format(standard, host);
    c.format.componentType = componentType;
    c.format.colorSpace = colorSpace;
    const CompInfo_t* record = FindCompInfoRecord(id, standard);
    if (record == nullptr) return 1000;
    const i32 setUp = c.codec.Initialize(&c.format, record, 2);
    if (setUp != 0) return setUp;
    c.codec.SetOutputRowBytes((componentType == 8 ? 4u : 2u) * width);
    c.codec.SetOutputFieldOffset(0);
    // DecodeFrame gets a private copy of the frame, so the caller's const bytes can serve several
    // decodes.
    std::vector<u8> copy(frame);
    return c.codec.DecodeFrame(copy.data(), out.data(), static_cast<u32>(copy.size()), out.size());
}

}  // namespace

TEST(Yuv16Engine, FramesDecodeIntoTheCodeOfTheEightBitDecode) {
    const bool sse2 = CheckProcessorFeatures();
    for (u32 id : {75u, 82u, 98u, 110u})
        for (u32 standard : {2u, 8u}) {
            const std::string what = "id " + std::to_string(id) + " standard " + std::to_string(standard);
            const Frame frame = EncodeYcc(1, id, standard, 2, 0);
            ASSERT_EQ(frame.result, 0) << what;
            // The probe is initialised just to learn the raster, from which the output sizes
            // follow: two samples per pixel, over the lines of all fields.
            Codec probe;
            ASSERT_EQ(probe.Init(id, standard, 2), 0);
            const ResolutionRaster_t r = *probe.engine().activeRaster;
            const std::size_t samples = std::size_t(2) * r.width * (r.height + r.extraLines) * r.fieldCount;
            jpeg_decode_test::GuardedOutput eight(samples, 0x5A), fixed(2 * samples, 0x5A);
            ASSERT_EQ(DecodeInto(1, frame.bytes, id, standard, r.width, r.fieldCount, 4, eight), 0) << what;
            ASSERT_EQ(DecodeInto(8, frame.bytes, id, standard, r.width, r.fieldCount, 4, fixed), 0) << what;
            EXPECT_TRUE(eight.GuardsIntact());
            EXPECT_TRUE(fixed.GuardsIntact());
            const i16* words = reinterpret_cast<const i16*>(fixed.data());
            std::size_t bad = 0;
            for (std::size_t i = 0; i < samples; ++i) {
                const u8 b = eight.data()[i];
                auto code = [&](u32 level) {
                    return i % 2 == 0 ? yuv16::Luma2_14(level * 256) : yuv16::Chroma2_14(level * 256);
                };
                // The SSE2 twins: 8-bit bytes 1..254, 2.14 levels 2..255.
                bool ok = words[i] == code(sse2 ? std::max<u32>(b, 2) : b);
                // 254 is ambiguous: the 8-bit twin writes it for level 254 and for a level 255 cut
                // down to it, while the 2.14 twin keeps 255. Either code passes.
                if (sse2 && b == 254) ok = ok || words[i] == code(255);
                if (!ok) ++bad;
            }
            EXPECT_EQ(bad, 0u) << what;
        }
}

// A Rec. 709 decode: the SSE2 twin converts the decoded samples first, the
// scalar twin writes them as they are; the picture differs from the
// Rec. 601 decode only in the SSE2 twin.
TEST(Yuv16Engine, Rec709DecodesConvertInTheSse2TwinOnly) {
    const bool sse2 = CheckProcessorFeatures();
    const u32 id = 82, standard = 2;
    const Frame frame = EncodeYcc(1, id, standard, 2, 0);
    ASSERT_EQ(frame.result, 0);
    Codec probe;
    ASSERT_EQ(probe.Init(id, standard, 2), 0);
    const ResolutionRaster_t r = *probe.engine().activeRaster;
    const std::size_t bytes = std::size_t(4) * r.width * (r.height + r.extraLines) * r.fieldCount;
    jpeg_decode_test::GuardedOutput a(bytes, 0x5A), b(bytes, 0x5A);
    // The two decodes differ in nothing but the colour space argument, 4 and then 8, so a
    // difference between the pictures comes from the conversion.
    ASSERT_EQ(DecodeInto(8, frame.bytes, id, standard, r.width, r.fieldCount, 4, a), 0);
    ASSERT_EQ(DecodeInto(8, frame.bytes, id, standard, r.width, r.fieldCount, 8, b), 0);
    // The check works in both directions: with SSE2 the pictures must differ somewhere, without it
    // they must be equal byte for byte.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), bytes) != 0, sse2);
}
