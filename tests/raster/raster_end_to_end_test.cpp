// Frames through the built plug-in on the stand-in host: the transmogrifier
// puts the host frame onto the coded raster, the engine encodes it, and
// libjpeg-turbo reads the first field back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plugin/codec_test_support.h"
#include "plugin_loader.h"
#include "raster_test_support.h"
#include "jpeg/jpeg_decode_test_support.h"
#include "transform/rgb8_out/rgb8_test_util.h"

#if ORVU_TEST_HAVE_LIBJPEG
#include <cstdio>
#include <jpeglib.h>
#endif

namespace {

using standin::Ref;
using standin::StandInHost;

constexpr GUID kCodecClass = MakeGuid("98E874E8-EA40-42A1-90CF-7304D141B5FF");

class RasterOnHost : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plugin.Load(standin::TestPluginPath())) << plugin.Error();
        plugin.Shutdown();
        ASSERT_EQ(plugin.Startup(host.Host()), TLK_OK);
        Ref<ITLKClassFactory> factory;
        ASSERT_EQ(plugin.GetClassFactory(host.Host(), &kCodecClass, &IID_ITLKClassFactory,
                                         factory.OutVoid()),
                  TLK_OK);
        ASSERT_EQ(factory->CreateInstance(host.Host(), nullptr, IID_ICodec, codec.OutVoid()), TLK_OK);
    }
    void TearDown() override {
        codec.Reset();
        compressed.Reset();
        plugin.Shutdown();
    }
    // The offered compressed format of this id and standard, as the codec describes it.
    bool FindOffered(u32 vcId, u32 standard) {
        Ref<IDataFormat> format;
        for (int i = 0; i < 200; ++i) {
            IDataFormat* io = format.Get();
            if (codec->GetDataFormats(&io) != 0) return false;
            if (!format) format.Reset(io);
            tlk_ulong id = 0;
            DF_SignalStandard_t s = DF_SignalStandard_t(0);
            format->GetTypedProperty(DFA_VcId, &id);
            format->GetTypedProperty(DFA_SignalStandard, &s);
            if (id == vcId && u32(s) == standard) {
                compressed.Reset(format->Clone());
                if (!compressed) return false;
                compressed->SetTypedProperty(DFA_IsCompressed, tlkTrue);
                return true;
            }
        }
        return false;
    }

    StandInHost host;
    standin::PluginModule plugin;
    Ref<ICodec> codec;
    Ref<IDataFormat> compressed;
};

// A two-field 525-line host frame, Cb Y0 Cr Y1, 5 extra lines above each
// field: extra lines luma 100, picture lines 0 to 125 luma 200, the rest 60.
std::vector<u8> BandedFrame() {
    std::vector<u8> frame(2 * 248 * 1440);
    for (u32 b = 0; b < 2; ++b)
        for (u32 k = 0; k < 248; ++k) {
            const u8 y = k < 5 ? 100 : (k < 131 ? 200 : 60);
            u8* line = frame.data() + (b * 248 + k) * 1440;
            for (u32 i = 0; i < 1440; i += 2) {
                line[i] = 128;
                line[i + 1] = y;
            }
        }
    return frame;
}

#if ORVU_TEST_HAVE_LIBJPEG
// Luma of the first field's rows, column `x`.
std::vector<int> FirstFieldLuma(const std::vector<u8>& stream, u32 size, u32* width, u32 x) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, stream.data(), size);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_YCbCr;
    jpeg_start_decompress(&cinfo);
    *width = cinfo.output_width;
    std::vector<u8> row(cinfo.output_width * 3);
    std::vector<int> luma;
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&cinfo, rows, 1);
        luma.push_back(row[x * 3]);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return luma;
}
#endif

}  // namespace

TEST_F(RasterOnHost, EncodedFieldsCarryTheHostLinesWhereTheRasterPutsThem) {
#if !ORVU_TEST_HAVE_LIBJPEG
    GTEST_SKIP() << "libjpeg is not available in this build";
#else
    struct Case { u32 vcId; u32 width; };
    for (const Case& c : {Case{82, 720}, Case{78, 352}}) {
        SCOPED_TRACE(c.vcId);
        ASSERT_TRUE(FindOffered(c.vcId, 2));
        codec_test::Uncompressed u;
        u.fieldOrder = 4;
        u.rasterGeometry = 2;
        Ref<IDataFormat> uncompressed(codec_test::NewUncompressedFormat(host, u));
        ASSERT_EQ(codec->SetInputOutputDataFormats(uncompressed.Get(), compressed.Get()), 0u)
            << host.DebugLog();
        std::vector<u8> frame = BandedFrame();
        std::vector<u8> out(600000, 0);
        Ref<IBuffer> in(host.NewMemoryBuffer(frame.data(), u32(frame.size()), 1440, 0));
        in->SetTypedProperty(BDA_A6D702CF, tlkFalse);
        Ref<IBuffer> dst(host.NewMemoryBuffer(out.data(), u32(out.size()), 0, 0));
        ASSERT_EQ(codec->Process(in.Get(), dst.Get()), 0u) << host.DebugLog();
        tlk_ulong written = 0;
        dst->GetTypedProperty(BDA_3138C9DF, &written);
        ASSERT_GT(written, 0u);
        u32 width = 0;
        const std::vector<int> luma = FirstFieldLuma(out, written, &width, 100);
        EXPECT_EQ(width, c.width);
        ASSERT_EQ(luma.size(), 248u);
        // Rows 0 to 4 black (the extra lines are not carried), then the picture.
        for (u32 r : {1u, 3u}) EXPECT_NEAR(luma[r], 16, 8) << r;
        for (u32 r : {20u, 60u, 120u}) EXPECT_NEAR(luma[r], 200, 8) << r;
        for (u32 r : {150u, 200u, 240u}) EXPECT_NEAR(luma[r], 60, 8) << r;
    }
#endif
}

// The frame encoded through the component decodes back into 8-bit ARGB and
// BGRA pictures (the engine writes them with the 8-bit RGB output
// formatter): every band on its lines in both fields, grey, alpha 255.
TEST_F(RasterOnHost, AnEncodedFrameDecodesIntoArgbAndBgraPictures) {
    ASSERT_TRUE(FindOffered(82, 2));
    // Encode the banded frame.
    codec_test::Uncompressed yuv;
    yuv.fieldOrder = 4;
    yuv.rasterGeometry = 2;
    Ref<IDataFormat> source(codec_test::NewUncompressedFormat(host, yuv));
    ASSERT_EQ(codec->SetInputOutputDataFormats(source.Get(), compressed.Get()), 0u) << host.DebugLog();
    std::vector<u8> frame = BandedFrame();
    std::vector<u8> coded(600000, 0);
    Ref<IBuffer> in(host.NewMemoryBuffer(frame.data(), u32(frame.size()), 1440, 0));
    in->SetTypedProperty(BDA_A6D702CF, tlkFalse);
    Ref<IBuffer> dst(host.NewMemoryBuffer(coded.data(), u32(coded.size()), 0, 0));
    ASSERT_EQ(codec->Process(in.Get(), dst.Get()), 0u) << host.DebugLog();
    tlk_ulong written = 0;
    dst->GetTypedProperty(BDA_3138C9DF, &written);
    ASSERT_GT(written, 0u);
    for (u32 order : {4u, 8u}) {
        SCOPED_TRACE(order);
        codec_test::Uncompressed rgb = yuv;
        rgb.colorSpace = 2;
        rgb.componentOrder = order;
        rgb.chromaSubSampling = 4;
        rgb.attr6572968B = 1;
        rgb.attr53CFF8DB = 1;
        Ref<IDataFormat> picture(codec_test::NewUncompressedFormat(host, rgb));
        compressed->SetTypedProperty(DFA_IsCompressed, tlkTrue);
        ASSERT_EQ(codec->SetInputOutputDataFormats(compressed.Get(), picture.Get()), 0u) << host.DebugLog();
        std::vector<u8> pixels(2 * 248 * 2880, 0x5A);
        Ref<IBuffer> from(host.NewMemoryBuffer(coded.data(), u32(written), 0, 0));
        from->SetNumericProperty(BDA_3138C9DF, written);
        Ref<IBuffer> to(host.NewMemoryBuffer(pixels.data(), u32(pixels.size()), 2880, 0));
        ASSERT_EQ(codec->Process(from.Get(), to.Get()), 0u) << host.DebugLog();
        const int a = order == 8 ? 3 : 0;
        for (u32 b = 0; b < 2; ++b)
            for (u32 k : {20u, 60u, 120u, 150u, 200u, 240u}) {
                const u8* px = pixels.data() + (b * 248 + k) * 2880 + 4 * 100;
                const int want = k < 131 ? 200 : 60;
                for (int c = 0; c < 4; ++c) {
                    if (c == a) EXPECT_EQ(px[c], 255) << "field " << b << " line " << k;
                    else EXPECT_NEAR(px[c], want, 8) << "field " << b << " line " << k << " byte " << c;
                }
            }
    }
}

// The same frame decoded into 16-bit ARGB and BGRA pictures (the 16-bit RGB
// output formatter, SSE2 or, with the processor answer forced, scalar), with
// a row stride that is not a multiple of 16 bytes: every band on its lines in
// both fields, grey at 257 times the level, alpha 65535.
TEST_F(RasterOnHost, AnEncodedFrameDecodesInto16BitRgbPictures) {
    ASSERT_TRUE(FindOffered(82, 2));
    codec_test::Uncompressed yuv;
    yuv.fieldOrder = 4;
    yuv.rasterGeometry = 2;
    Ref<IDataFormat> source(codec_test::NewUncompressedFormat(host, yuv));
    ASSERT_EQ(codec->SetInputOutputDataFormats(source.Get(), compressed.Get()), 0u) << host.DebugLog();
    std::vector<u8> frame = BandedFrame();
    std::vector<u8> coded(600000, 0);
    Ref<IBuffer> in(host.NewMemoryBuffer(frame.data(), u32(frame.size()), 1440, 0));
    in->SetTypedProperty(BDA_A6D702CF, tlkFalse);
    Ref<IBuffer> dst(host.NewMemoryBuffer(coded.data(), u32(coded.size()), 0, 0));
    ASSERT_EQ(codec->Process(in.Get(), dst.Get()), 0u) << host.DebugLog();
    tlk_ulong written = 0;
    dst->GetTypedProperty(BDA_3138C9DF, &written);
    ASSERT_GT(written, 0u);
    const u32 rowBytes = 5760 + 8;
    for (u32 order : {4u, 8u}) {
        SCOPED_TRACE(order);
        codec_test::Uncompressed rgb = yuv;
        rgb.colorSpace = 2;
        rgb.componentType = 16;
        rgb.componentOrder = order;
        rgb.chromaSubSampling = 4;
        rgb.attr6572968B = 1;
        rgb.attr53CFF8DB = 1;
        Ref<IDataFormat> picture(codec_test::NewUncompressedFormat(host, rgb));
        compressed->SetTypedProperty(DFA_IsCompressed, tlkTrue);
        ASSERT_EQ(codec->SetInputOutputDataFormats(compressed.Get(), picture.Get()), 0u) << host.DebugLog();
        std::vector<u8> pixels(2 * 248 * rowBytes + 16, 0x5A);
        Ref<IBuffer> from(host.NewMemoryBuffer(coded.data(), u32(written), 0, 0));
        from->SetNumericProperty(BDA_3138C9DF, written);
        Ref<IBuffer> to(host.NewMemoryBuffer(pixels.data(), u32(pixels.size()), rowBytes, 0));
        ASSERT_EQ(codec->Process(from.Get(), to.Get()), 0u) << host.DebugLog();
        const int a = order == 8 ? 3 : 0;
        for (u32 b = 0; b < 2; ++b)
            for (u32 k : {20u, 60u, 120u, 150u, 200u, 240u}) {
                u16 px[4];
                std::memcpy(px, pixels.data() + (b * 248 + k) * rowBytes + 8 * 100, sizeof px);
                const int want = k < 131 ? 200 : 60;
                for (int c = 0; c < 4; ++c) {
                    if (c == a) EXPECT_EQ(px[c], 65535) << "field " << b << " line " << k;
                    else EXPECT_NEAR(px[c], 257 * want, 257 * 8) << "field " << b << " line " << k << " word " << c;
                }
            }
    }
}

// A cjpeg 4:2:2 stream decoded through the plug-in (header-mode resolution
// 78, pass-through geometry) into 8-bit ARGB and BGRA pictures: each line
// where the stream's rows go, each pixel near libjpeg's decode converted in
// doubles. The decoder's samples lie within 2 of libjpeg's, which the
// conversion carries into R, G and B with its chroma weights (up to 1.8), so
// a component may differ by 1 + 2 x 2.8.
TEST_F(RasterOnHost, ACjpegStreamDecodesIntoArgbAndBgraPictures) {
#if !ORVU_TEST_HAVE_LIBJPEG
    GTEST_SKIP() << "libjpeg is not available in this build";
#else
    const u32 w = 352, h = 248;
    std::string why;
    const std::vector<u8> stream = rgb8_test::CjpegStream(w, h, why);
    if (stream.empty()) GTEST_SKIP() << why;
    const jpeg_decode_test::Decoded libjpeg = jpeg_decode_test::DecodeWithLibjpeg(stream);
    ASSERT_EQ(libjpeg.lines, h);
    const std::vector<u8>& ycc = libjpeg.ycc;

    ASSERT_TRUE(FindOffered(78, 2));
    for (u32 order : {4u, 8u}) {
        SCOPED_TRACE(order);
        codec_test::Uncompressed rgb;
        rgb.colorSpace = 2;
        rgb.componentOrder = order;
        rgb.chromaSubSampling = 4;
        rgb.attr6572968B = 1;
        rgb.attr53CFF8DB = 1;
        rgb.rasterGeometry = 4;
        Ref<IDataFormat> picture(codec_test::NewUncompressedFormat(host, rgb));
        ASSERT_EQ(codec->SetInputOutputDataFormats(compressed.Get(), picture.Get()), 0u) << host.DebugLog();
        std::vector<u8> coded(stream);
        std::vector<u8> pixels(std::size_t(w) * 4 * h, 0x5A);
        Ref<IBuffer> from(host.NewMemoryBuffer(coded.data(), u32(coded.size()), 0, 0));
        from->SetNumericProperty(BDA_3138C9DF, tlk_ulong(coded.size()));
        Ref<IBuffer> to(host.NewMemoryBuffer(pixels.data(), u32(pixels.size()), 4 * w, 0));
        ASSERT_EQ(codec->Process(from.Get(), to.Get()), 0u) << host.DebugLog();
        int worst = 0;
        for (u32 line = 0; line < h; ++line)
            for (u32 x = 0; x < w; ++x) {
                const u8* ref = &ycc[(std::size_t(line) * w + x) * 3];
                double cb = ref[1], cr = ref[2];
                if (x % 2 == 1 && x % 16 != 15) {
                    cb = (cb + ref[4]) / 2;
                    cr = (cr + ref[5]) / 2;
                }
                double d[3];
                rgb8_test::DoublePixel(ref[0], cb, cr, true, d);
                const rgb8_test::Rgb got = rgb8_test::PixelAt(pixels.data() + std::size_t(line) * 4 * w, int(x), order);
                worst = std::max({worst, int(std::lround(std::abs(got.r - d[0]))), int(std::lround(std::abs(got.g - d[1]))),
                                  int(std::lround(std::abs(got.b - d[2])))});
                ASSERT_EQ(rgb8_test::AlphaAt(pixels.data() + std::size_t(line) * 4 * w, int(x), order), 255);
            }
        EXPECT_LE(worst, 7);
    }
#endif
}

namespace {
// Luma of line k of a decoded Cb Y0 Cr Y1 frame at pixel x.
int LumaAt(const std::vector<u8>& f, u32 rowBytes, u32 k, u32 x) { return f[size_t(k) * rowBytes + 2 * x + 1]; }
}  // namespace

TEST_F(RasterOnHost, FramesComeBackWhereTheyWere) {
    struct Case {
        u32 vcId;
        u32 encodeOrder;
        u32 decodeOrder, resolution;
        u32 lines, rowBytes;  // of the decoded host frame
    };
    const Case cases[] = {
        {82, 4, 4, 1, 496, 1440}, {82, 8, 8, 1, 496, 1440}, {78, 4, 4, 1, 496, 1440},
        {110, 4, 8, 1, 496, 1440}, {78, 4, 16, 2, 248, 720}, {78, 4, 16, 4, 125, 360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.vcId << " decode order " << c.decodeOrder
                                        << " size " << c.resolution);
        ASSERT_TRUE(FindOffered(c.vcId, 2));
        codec_test::Uncompressed u;
        u.fieldOrder = c.encodeOrder;
        u.rasterGeometry = 2;
        Ref<IDataFormat> source(codec_test::NewUncompressedFormat(host, u));
        ASSERT_EQ(codec->SetInputOutputDataFormats(source.Get(), compressed.Get()), 0u) << host.DebugLog();
        std::vector<u8> frame = BandedFrame();
        std::vector<u8> coded(600000, 0);
        Ref<IBuffer> in(host.NewMemoryBuffer(frame.data(), u32(frame.size()), 1440, 0));
        in->SetTypedProperty(BDA_A6D702CF, tlkFalse);
        Ref<IBuffer> out(host.NewMemoryBuffer(coded.data(), u32(coded.size()), 0, 0));
        ASSERT_EQ(codec->Process(in.Get(), out.Get()), 0u) << host.DebugLog();
        tlk_ulong written = 0;
        out->GetTypedProperty(BDA_3138C9DF, &written);

        codec_test::Uncompressed d;
        d.fieldOrder = c.decodeOrder;
        d.resolution = c.resolution;
        d.rasterGeometry = 2;
        Ref<IDataFormat> target(codec_test::NewUncompressedFormat(host, d));
        ASSERT_EQ(codec->SetInputOutputDataFormats(compressed.Get(), target.Get()), 0u) << host.DebugLog();
        std::vector<u8> back(size_t(c.lines) * c.rowBytes, 0xEE);
        Ref<IBuffer> src(host.NewMemoryBuffer(coded.data(), u32(written), 0, 0));
        Ref<IBuffer> dst(host.NewMemoryBuffer(back.data(), u32(back.size()), c.rowBytes, 0));
        dst->SetTypedProperty(BDA_A6D702CF, tlkFalse);
        ASSERT_EQ(codec->Process(src.Get(), dst.Get()), 0u) << host.DebugLog();
        const u32 x = c.rowBytes / 4;  // a pixel in the middle of the line
        EXPECT_NEAR(LumaAt(back, c.rowBytes, 2, x), 16, 8);  // extra lines black
        if (c.resolution == 4) {
            EXPECT_NEAR(LumaAt(back, c.rowBytes, 30, x), 200, 10);
            EXPECT_NEAR(LumaAt(back, c.rowBytes, 100, x), 60, 10);
        } else {
            for (u32 k : {20u, 60u, 120u}) EXPECT_NEAR(LumaAt(back, c.rowBytes, k, x), 200, 10) << k;
            for (u32 k : {150u, 200u, 240u}) EXPECT_NEAR(LumaAt(back, c.rowBytes, k, x), 60, 10) << k;
            if (c.lines == 496) {
                for (u32 k : {248u + 2, 248u + 60, 248u + 200})
                    EXPECT_NEAR(LumaAt(back, c.rowBytes, k, x), k - 248 < 5 ? 16 : (k - 248 < 131 ? 200 : 60), 10) << k;
            }
        }
    }
}

TEST_F(RasterOnHost, NarrowFramesComeBackThroughTheConverter) {
    // "15:1s" decoded into BGRA (YCbCr to RGB after the resampling) and into
    // 2.14 YCbCr (8 bits to 2.14 after the resampling).
    ASSERT_TRUE(FindOffered(78, 2));
    codec_test::Uncompressed u;
    u.fieldOrder = 4;
    u.rasterGeometry = 2;
    Ref<IDataFormat> source(codec_test::NewUncompressedFormat(host, u));
    ASSERT_EQ(codec->SetInputOutputDataFormats(source.Get(), compressed.Get()), 0u) << host.DebugLog();
    std::vector<u8> frame = BandedFrame();
    std::vector<u8> coded(600000, 0);
    Ref<IBuffer> in(host.NewMemoryBuffer(frame.data(), u32(frame.size()), 1440, 0));
    in->SetTypedProperty(BDA_A6D702CF, tlkFalse);
    Ref<IBuffer> out(host.NewMemoryBuffer(coded.data(), u32(coded.size()), 0, 0));
    ASSERT_EQ(codec->Process(in.Get(), out.Get()), 0u) << host.DebugLog();
    tlk_ulong written = 0;
    out->GetTypedProperty(BDA_3138C9DF, &written);
    struct Target { u32 colorSpace, order, chroma, type; };
    for (const Target& t : {Target{2, 8, 4, 1}, Target{4, 2, 1, 8}}) {
        SCOPED_TRACE(testing::Message() << "colour space " << t.colorSpace << " type " << t.type);
        codec_test::Uncompressed d = u;
        d.colorSpace = t.colorSpace;
        d.componentOrder = t.order;
        d.chromaSubSampling = t.chroma;
        d.componentType = t.type;
        Ref<IDataFormat> target(codec_test::NewUncompressedFormat(host, d));
        ASSERT_EQ(codec->SetInputOutputDataFormats(compressed.Get(), target.Get()), 0u) << host.DebugLog();
        const u32 rowBytes = 2880;  // 720 BGRA pixels, or 720 2.14 YCbCr pixels
        std::vector<u8> back(size_t(496) * rowBytes, 0xEE);
        Ref<IBuffer> src(host.NewMemoryBuffer(coded.data(), u32(written), 0, 0));
        Ref<IBuffer> dst(host.NewMemoryBuffer(back.data(), u32(back.size()), 0, 0));
        dst->SetTypedProperty(BDA_A6D702CF, tlkFalse);
        ASSERT_EQ(codec->Process(src.Get(), dst.Get()), 0u) << host.DebugLog();
        for (u32 b = 0; b < 2; ++b)
            for (u32 k : {20u, 120u, 200u}) {
                const u8* line = back.data() + size_t(b * 248 + k) * rowBytes;
                const int want = k < 131 ? 200 : 60;
                if (t.colorSpace == 2) {
                    EXPECT_NEAR(line[400], want, 10) << k;  // blue of pixel 100
                    EXPECT_EQ(line[403], 255);
                } else {
                    const i16 luma = i16(line[402] | (line[403] << 8));  // Y of pixel 100
                    EXPECT_NEAR(luma, (want - 16) * 16384 / 219, 800) << k;
                }
            }
    }
}
