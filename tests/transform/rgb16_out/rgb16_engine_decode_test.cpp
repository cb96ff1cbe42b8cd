// Frames decoded by the engine into 16-bit RGB pictures (the reachable
// COptDCTOutputFormatter_RGB_SHORT, and its scalar twin with the processor
// answer forced): every pixel whose samples the 8-bit YCbCr decode of the
// same frame keeps unclipped (1..254) equals the closed form of those
// samples, for both component orders and both standards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jpeg/jpeg_test_support.h"
#include "transform/processor_features.h"
#include "transform/rgb16_out/rgb_word_test_util.h"

namespace {

using namespace rgbw_test;

constexpr u32 kId = 75;

struct Decoded {
    i32 result = -100;
    u32 width = 0, lines = 0;
    std::vector<u8> bytes;
};

std::vector<u8> EncodeFrame(u32 standard, ResolutionRaster_t& raster) {
    jpeg_test::Codec c;
    if (c.Init(kId, standard, 2) != 0) return {};
    raster = *c.engine().activeRaster;
    const u32 frameLines = (raster.height + raster.extraLines) * raster.fieldCount;
    jpeg_test::GuardedBuffer src(std::size_t(frameLines) * 2 * raster.width);
    jpeg_test::FillPicture(src.data(), raster.width, frameLines, 2 * raster.width, standard + 7);
    jpeg_test::GuardedBuffer dst(2u << 20);
    c.codec.SetInputRowBytes(2 * raster.width);
    c.codec.SetInputFieldOffset(0);
    u32 out = 0;
    if (c.codec.EncodeFrame(src.data(), dst.data(), u32(src.size()), 2u << 20, &out) != 0) return {};
    return std::vector<u8>(dst.data(), dst.data() + out);
}

// Decodes with the two fields one after the other; `rgbOrder` 0 asks for
// packed 8-bit YCbCr, 4 or 8 for 16-bit RGB in that order.
Decoded Decode(const std::vector<u8>& frame, const ResolutionRaster_t& r, u32 standard, u32 rgbOrder,
               u32 extraRowBytes = 0) {
    jpeg_test::Codec c;
    Decoded d;
    const u32 host = r.fieldCount == 1 ? 64 : (standard == 8 ? 128 : 256);
    c.format = jpeg_test::Yuv8Format(standard, host);
    u32 pixelBytes = 2;
    if (rgbOrder != 0) {
        c.format.colorSpace = 2;
        c.format.componentType = 16;
        c.format.componentOrder = rgbOrder;
        pixelBytes = 8;
    }
    const CompInfo_t* record = FindCompInfoRecord(kId, standard);
    if (record == nullptr || c.codec.Initialize(&c.format, record, 2) != 0) return d;
    d.width = r.width;
    d.lines = (r.height + r.extraLines) * r.fieldCount;
    const u32 rowBytes = pixelBytes * r.width + extraRowBytes;
    jpeg_test::GuardedBuffer out(std::size_t(rowBytes) * d.lines, 0);
    c.codec.SetOutputRowBytes(rowBytes);
    c.codec.SetOutputFieldOffset(0);
    std::vector<u8> copy(frame);
    u8* at = out.data();
    d.result = c.codec.DecodeFrame(copy.data(), at, u32(copy.size()), u32(out.size()));
    EXPECT_TRUE(out.GuardsIntact());
    for (u32 l = 0; l < d.lines; ++l) d.bytes.insert(d.bytes.end(), at + l * rowBytes, at + l * rowBytes + pixelBytes * r.width);
    return d;
}

}  // namespace

TEST(Rgb16EngineDecode, PixelsEqualTheClosedFormOfTheYCbCrDecode) {
    for (u32 standard : {2u, 8u}) {
        ResolutionRaster_t raster{};
        const std::vector<u8> frame = EncodeFrame(standard, raster);
        ASSERT_FALSE(frame.empty()) << standard;
        const Decoded ycc = Decode(frame, raster, standard, 0);
        ASSERT_EQ(ycc.result, 0) << standard;
        for (u32 order : {4u, 8u}) {
            const Decoded rgb = Decode(frame, raster, standard, order);
            ASSERT_EQ(rgb.result, 0) << standard << " order " << order;
            const Weights w = WeightsOf(true);
            const bool scalar = !CheckProcessorFeatures();  // the factory then serves the scalar twin
            long long compared = 0;
            for (u32 l = 0; l < ycc.lines; ++l)
                for (u32 m = 0; m < ycc.width / 16; ++m) {
                    const u8* in = ycc.bytes.data() + 2 * (l * ycc.width + 16 * m);  // Y0 Cb Y1 Cr ...
                    u16 y[16], cb[8], cr[8];
                    bool inside = true;
                    for (int k = 0; k < 8; ++k) {
                        cb[k] = u16(64 * in[4 * k + 1]);
                        cr[k] = u16(64 * in[4 * k + 3]);
                        y[2 * k] = u16(64 * in[4 * k]);
                        y[2 * k + 1] = u16(64 * in[4 * k + 2]);
                        for (int i : {0, 1, 2, 3}) inside = inside && in[4 * k + i] > 1 && in[4 * k + i] < 254;
                    }
                    if (!inside) continue;
                    const u16* px = reinterpret_cast<const u16*>(rgb.bytes.data()) + 4 * (l * ycc.width + 16 * m);
                    const std::vector<Q8> q = Q8Row(y, cb, cr, w);
                    const std::vector<rgb8_test::Rgb> t = TenBitRow(y, cb, cr, w);
                    for (int p = 0; p < 16; ++p) {
                        const Words got = WordsAt(px, p, order);
                        const int want[3] = {scalar ? t[p].r << 6 : Word16Of(q[p].c[0]),
                                             scalar ? t[p].g << 6 : Word16Of(q[p].c[1]),
                                             scalar ? t[p].b << 6 : Word16Of(q[p].c[2])};
                        ASSERT_TRUE(got.a == 65535 && got.r == want[0] && got.g == want[1] && got.b == want[2])
                            << "standard " << standard << " order " << order << " line " << l << " mcu " << m
                            << " pixel " << p << ": " << got.r << "," << got.g << "," << got.b << " want " << want[0]
                            << "," << want[1] << "," << want[2];
                        ++compared;
                    }
                }
            EXPECT_GT(compared, 0);
        }
    }
}

// A host stride that is not a multiple of 16 bytes (every line but the first
// off a 16-byte boundary) gives the same pixels. (The engine itself refuses a
// picture that does not start on a 16-byte boundary.)
TEST(Rgb16EngineDecode, UnalignedHostStrideGivesTheSamePixels) {
    ResolutionRaster_t raster{};
    const std::vector<u8> frame = EncodeFrame(2, raster);
    ASSERT_FALSE(frame.empty());
    const Decoded aligned = Decode(frame, raster, 2, 4);
    const Decoded shifted = Decode(frame, raster, 2, 4, 6);
    ASSERT_EQ(aligned.result, 0);
    ASSERT_EQ(shifted.result, 0);
    EXPECT_EQ(aligned.bytes, shifted.bytes);
}
