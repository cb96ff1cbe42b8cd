// Frames this encoder writes, decoded through the implementor: both scan
// paths give the same pixels, and each field agrees with libjpeg-turbo's
// islow decode of the same field.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fuzz_frames.h"
#include "jpeg_decode_test_support.h"
#include "jpeg_test_support.h"

namespace {

// Both the path comparison and the libjpeg comparison run every id here at standards 2 and 8.
const u32 kRatioIds[] = {75, 76, 77, 78, 79, 80, 82, 97, 98, 102, 103, 104, 110, 111, 112, 113};

// An empty frame marks a failed set-up or encode. The raster is a copy, because the codec that
// owns the original is gone once EncodeTestFrame returns.
struct Encoded {
    std::vector<u8> frame;
    ResolutionRaster_t raster{};
};

// Fills a picture of the id's own raster size from the seed and encodes it. It reports failure
// only through an empty frame, so callers assert on that before they use the raster.
Encoded EncodeTestFrame(u32 id, u32 standard, u32 seed) {
    jpeg_test::Codec c;
    Encoded e;
    if (c.Init(id, standard, 2) != 0) return e;
    e.raster = *c.engine().activeRaster;
    const ResolutionRaster_t& r = e.raster;
    // The source holds the lines of all fields, extra lines included, at 2 bytes a pixel.
    const u32 frameLines = (r.height + r.extraLines) * r.fieldCount;
    jpeg_test::GuardedBuffer src(static_cast<std::size_t>(frameLines) * 2 * r.width);
    jpeg_test::FillPicture(src.data(), r.width, frameLines, 2 * r.width, seed);
    jpeg_test::GuardedBuffer dst(2u << 20);
    c.codec.SetInputRowBytes(2 * r.width);
    c.codec.SetInputFieldOffset(0);
    u32 out = 0;
    if (c.codec.EncodeFrame(src.data(), dst.data(), static_cast<u32>(src.size()), 2u << 20, &out) != 0) return e;
    // Keeps only the `out` bytes the encoder reported, not the whole 2 MiB buffer.
    e.frame.assign(dst.data(), dst.data() + out);
    return e;
}

// Decodes with the fields one after the other (engine order 4), a one-field
// raster as one frame (engine order 1).
i32 DecodeFields(const Encoded& e, u32 id, u32 standard, u8 path, jpeg_decode_test::GuardedOutput& out) {
    jpeg_test::Codec c;
    // The host field order has to suit the raster: 64 for a single field, otherwise 128 for
    // standard 8 and 256 for standard 2. With the last two, field f starts f whole fields into the
    // output, which the libjpeg comparison relies on.
    const u32 host = e.raster.fieldCount == 1 ? 64 : (standard == 8 ? 128 : 256);
    const i32 setUp = c.Init(id, standard, host, 2);
    if (setUp != 0) return setUp;
    c.engine().scanPathForTest = path;
    c.codec.SetOutputRowBytes(2u * e.raster.width);
    c.codec.SetOutputFieldOffset(0);
    // Each call decodes its own copy, so one Encoded can serve several decodes even if a decode
    // altered its input.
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
            // `at` is the offset of the current field's SOI within the frame.
            std::size_t at = 0;
            for (u32 f = 0; f < r.fieldCount; ++f) {
                // The field's size is a big-endian word at offset 12: 2 bytes of SOI, 4 of APP0
                // marker and length, 4 of "AVI1" and 2 more come before it.
                const u32 size = jpeg_test::Big32(&e.frame[at + 12]);
                // Checked before the slice below, since a wrong size would put its end iterator
                // past the frame.
                ASSERT_LE(at + size, e.frame.size());
                const std::vector<u8> field(e.frame.begin() + static_cast<std::ptrdiff_t>(at),
                                            e.frame.begin() + static_cast<std::ptrdiff_t>(at + size));
                const jpeg_decode_test::Decoded ref = jpeg_decode_test::DecodeWithLibjpeg(field);
                // The sizes must match before the pixels are compared, because MaxDifference
                // indexes the reference by the raster's width and lines. A stream whose header
                // libjpeg refuses gives width 0 and stops here.
                ASSERT_EQ(ref.width, r.width);
                ASSERT_EQ(ref.lines, lines);
                EXPECT_LE(jpeg_decode_test::MaxDifference(out.data() + std::size_t(f) * pitch * lines, pitch, ref.ycc,
                                                          r.width, lines),
                          2)
                    << id << " " << standard << " field " << f;
                // The size counts any fill before the EOI too, so the sum lands on the next
                // field's SOI.
                at += size;
            }
        }
}
#else
TEST(DecodeEncodedFrames, EveryFieldAgreesWithLibjpegsIslowDecode) {
    // Keeps the test's name in builds without libjpeg, reported as skipped instead of vanishing.
    GTEST_SKIP() << "libjpeg is not available in this build";
}
#endif

TEST(DecodeEncodedFrames, TheImplementorDecodesAStoredHeaderResolution) {
    jpeg_test::Codec c;
    ASSERT_EQ(c.Init(32, 2, 256, 2), 0);
    EXPECT_EQ(c.engine().headerless, 1);
    // Two fields of empty blocks: every sample 128.
    jpeg_decode_test::BitWriter w;
    // 1440 bytes a row are 720 pixels, or 45 MCUs of 16. The 32 MCU rows make 256 lines, enough
    // for the 248 lines each field has in the output.
    for (u32 m = 0; m < 45 * 32; ++m)
        for (u32 b = 0; b < 4; ++b) {
            const i16 zz[64] = {};
            // Blocks 0 and 1 are Y, 2 and 3 are Cb and Cr. An empty luma block takes 6 bits (00
            // 1010) and an empty chroma block 4 (00 00), so an MCU is 20 bits and the field 3600
            // bytes.
            jpeg_decode_test::PutBlock(w, zz, b < 2);
        }
    const std::vector<u8> field = w.Finish();
    // The same field serves twice, joined by FF D1.
    std::vector<u8> frame = jpeg_decode_test::HeaderlessFrame(field, &field);
    c.codec.SetOutputRowBytes(1440);
    c.codec.SetOutputFieldOffset(0);
    jpeg_decode_test::GuardedOutput out(1440 * 248 * 2, 0);
    ASSERT_EQ(c.codec.DecodeFrame(frame.data(), out.data(), static_cast<u32>(frame.size()), out.size()), 0);
    EXPECT_EQ(c.codec.GetLastError(), 0);
    // With all coefficients zero only the level shift of 128 remains, and it is the same for Y, Cb
    // and Cr, so the byte order does not matter.
    for (u32 i = 0; i < out.size(); ++i) ASSERT_EQ(out.data()[i], 128) << i;
    // A corrupt frame: the implementor stores and returns the engine's code.
    frame[100] = 0xFF;
    // Bytes 100 and 101 lie in the first field's entropy data. 0xFF followed by 0xD3 is neither a
    // stuffed zero nor the FF D1 that joins the fields.
    frame[101] = 0xD3;
    EXPECT_EQ(c.codec.DecodeFrame(frame.data(), out.data(), static_cast<u32>(frame.size()), out.size()),
              kJpegBitStuffing);
    EXPECT_EQ(c.codec.GetLastError(), kJpegBitStuffing);
}

// The general scan path forced (scanPathForTest) keeps the set-up's
// transforms and output formatters, so a frame that both paths decode gives
// the same bytes: over the output layouts (8-bit, 2.14, split-plane ten-bit
// and V210 YCbCr in Rec. 601 and 709, 8-bit, 16-bit and 2.14 RGB), the sizes
// and the host field orders of a two-field, a one-picture, a 352-wide and a
// headerless id.
TEST(DecodeEncodedFrames, TheForcedGeneralPathGivesTheFastPathsBytesInEveryLayout) {
    struct Layout {
        u32 componentType, colorSpace, resolution;
    };
    const Layout layouts[] = {{1, 4, 1}, {1, 4, 2}, {1, 4, 4}, {1, 8, 1}, {1, 8, 2}, {1, 2, 1},
                              {8, 4, 1}, {8, 8, 1}, {8, 2, 1}, {16, 2, 1}, {64, 4, 1}, {1024, 4, 1},
                              {1024, 8, 1}};
    // 720 x 592 x 8 is 3,409,920 bytes, which fits in the 4,194,304 reserved.
    constexpr std::size_t kBytes = 4u << 20;  // the largest layout: 720 x 592 pixels of 8 bytes
    jpeg_decode_test::GuardedOutput out[2] = {jpeg_decode_test::GuardedOutput(kBytes),
                                              jpeg_decode_test::GuardedOutput(kBytes)};
    for (u32 standard : {2u, 8u})
        for (u32 id : {82u, 97u, 78u, 32u}) {
            const std::vector<u8> frame = fuzz_frames::ValidFrame(id, standard, false);
            ASSERT_FALSE(frame.empty()) << id << "/" << standard;
            for (const Layout& l : layouts) {
                // The first host order a set-up takes of each arrangement:
                // the whole frame, fields one after the other, one field.
                u32 decoded = 0;
                const std::vector<u32> groups[3] = {{1, 2, 64}, {4, 8, 128, 256}, {16, 32, 512, 1024}};
                for (const std::vector<u32>& group : groups)
                for (u32 host : group) {
                    UncompressedFormat_t f = jpeg_decode_test::Yuv8Format(standard, host, l.resolution);
                    f.componentType = l.componentType;
                    f.colorSpace = l.colorSpace;
                    // Colour space 2 is the RGB case, so the component order and subsampling of
                    // the packed 4:2:2 format are replaced.
                    if (l.colorSpace == 2) {
                        f.componentOrder = 4;
                        f.chromaSubSampling = 4;
                    }
                    jpeg_decode_test::DecodeEngine d[2];
                    // A refused host order is no failure: the next one of the group is tried. Once
                    // the first engine accepts, the second must accept the same format.
                    if (d[0].Setup(id, f) != 0) continue;
                    ASSERT_EQ(d[1].Setup(id, f), 0);
                    i32 r[2];
                    for (u32 k = 0; k < 2; ++k) {
                        // Both buffers start out alike, so the compare can run over all kBytes
                        // although most layouts fill less, and a stray write by one path alone
                        // shows up.
                        std::memset(out[k].data(), 0x5A, kBytes);
                        // DecodeEngine turns partial frames on for tests with small fields; these
                        // frames are complete, so it is turned off.
                        d[k].e().partialFramesForTest = 0;
                        // k = 0 forces the fast path (1), k = 1 the general path (2).
                        d[k].e().scanPathForTest = static_cast<u8>(k + 1);
                        d[k].codec.SetOutputRowBytes(0);
                        d[k].codec.SetOutputFieldOffset(0);
                        std::vector<u8> copy(frame);
                        r[k] = d[k].codec.DecodeFrame(copy.data(), out[k].data(), static_cast<u32>(copy.size()),
                                                      static_cast<u32>(kBytes));
                        EXPECT_TRUE(out[k].GuardsIntact());
                    }
                    SCOPED_TRACE(std::to_string(id) + "/" + std::to_string(standard) + " type " +
                                 std::to_string(l.componentType) + " colour space " + std::to_string(l.colorSpace) +
                                 " resolution " + std::to_string(l.resolution) + " host order " +
                                 std::to_string(host));
                    EXPECT_EQ(r[0], 0);
                    EXPECT_EQ(r[1], 0);
                    // Shows that the forcing took effect. If both decodes ran the same path, the
                    // byte compare below would pass without proving anything.
                    EXPECT_EQ(d[0].e().lastScanFast, 1);
                    EXPECT_EQ(d[1].e().lastScanFast, 0);
                    EXPECT_EQ(std::memcmp(out[0].data(), out[1].data(), kBytes), 0);
                    ++decoded;
                    // One accepted host order per group is enough, so a layout is decoded at most
                    // three times for each id and standard.
                    break;
                }
                // Without this check a layout refused at every host order would pass untested.
                EXPECT_GT(decoded, 0u) << "no set-up of " << id << "/" << standard << " takes type "
                                       << l.componentType << " colour space " << l.colorSpace << " resolution "
                                       << l.resolution;
            }
        }
}

}  // namespace
