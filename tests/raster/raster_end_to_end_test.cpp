// Frames through the built plug-in on the stand-in host: the transmogrifier
// puts the host frame onto the coded raster, the engine encodes it, and
// libjpeg-turbo reads the first field back.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "codec_session.h"
#include "plugin/codec_test_support.h"
#include "plugin_loader.h"
#include "test_picture.h"
#include "raster_test_support.h"
#include "jpeg/jpeg_decode_test_support.h"
#include "transform/processor_features.h"
#include "transform/rgb16_out/rgb_word_test_util.h"
#include "transform/rgb8_out/rgb8_test_util.h"

#if ORVU_TEST_HAVE_LIBJPEG
#include <cstdio>
#include <jpeglib.h>
#endif

namespace {

using standin::Ref;
using standin::StandInHost;

constexpr GUID kCodecClass = MakeGuid("98E874E8-EA40-42A1-90CF-7304D141B5FF");

std::vector<u8> BandedFrame();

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

    // Encodes BandedFrame() through the component, from a host frame of
    // `fieldOrder` at raster geometry 2, into `coded`; `written` gets the
    // frame's size. The offered format must have been found first.
    void EncodeBandedFrame(u32 fieldOrder, std::vector<u8>& coded, tlk_ulong& written) {
        codec_test::Uncompressed u;
        u.fieldOrder = fieldOrder;
        u.rasterGeometry = 2;
        Ref<IDataFormat> source(codec_test::NewUncompressedFormat(host, u));
        ASSERT_EQ(codec->SetInputOutputDataFormats(source.Get(), compressed.Get()), 0u) << host.DebugLog();
        std::vector<u8> frame = BandedFrame();
        coded.assign(600000, 0);
        Ref<IBuffer> in(host.NewMemoryBuffer(frame.data(), u32(frame.size()), 1440, 0));
        in->SetTypedProperty(BDA_A6D702CF, tlkFalse);
        Ref<IBuffer> dst(host.NewMemoryBuffer(coded.data(), u32(coded.size()), 0, 0));
        ASSERT_EQ(codec->Process(in.Get(), dst.Get()), 0u) << host.DebugLog();
        written = 0;
        dst->GetTypedProperty(BDA_3138C9DF, &written);
        ASSERT_GT(written, 0u);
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
        std::vector<u8> out;
        tlk_ulong written = 0;
        ASSERT_NO_FATAL_FAILURE(EncodeBandedFrame(4, out, written));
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

// The frame encoded through the component decodes back into 8-bit and
// 16-bit ARGB and BGRA pictures (the engine writes them with the 8-bit or the
// 16-bit RGB output formatter, SSE2 or, with the processor answer forced,
// scalar): every band on its lines in both fields, grey (at 257 times the
// level in 16-bit words), alpha opaque. The 16-bit picture has a row stride
// that is not a multiple of 16 bytes.
TEST_F(RasterOnHost, AnEncodedFrameDecodesIntoArgbAndBgraPictures) {
    ASSERT_TRUE(FindOffered(82, 2));
    std::vector<u8> coded;
    tlk_ulong written = 0;
    ASSERT_NO_FATAL_FAILURE(EncodeBandedFrame(4, coded, written));
    codec_test::Uncompressed yuv;  // the encode's host frame, the base of each decode's
    yuv.fieldOrder = 4;
    yuv.rasterGeometry = 2;
    struct Picture {
        u32 componentType, pixelBytes, rowBytes, alpha, scale;
    };
    for (const Picture& t : {Picture{1, 4, 2880, 255, 1}, Picture{16, 8, 5760 + 8, 65535, 257}})
        for (u32 order : {4u, 8u}) {
            SCOPED_TRACE(testing::Message() << "component type " << t.componentType << " order " << order);
            codec_test::Uncompressed rgb = yuv;
            rgb.colorSpace = 2;
            rgb.componentType = t.componentType;
            rgb.componentOrder = order;
            rgb.chromaSubSampling = 4;
            rgb.attr6572968B = 1;
            rgb.attr53CFF8DB = 1;
            Ref<IDataFormat> picture(codec_test::NewUncompressedFormat(host, rgb));
            compressed->SetTypedProperty(DFA_IsCompressed, tlkTrue);
            ASSERT_EQ(codec->SetInputOutputDataFormats(compressed.Get(), picture.Get()), 0u) << host.DebugLog();
            std::vector<u8> pixels(2 * 248 * t.rowBytes + 16, 0x5A);
            Ref<IBuffer> from(host.NewMemoryBuffer(coded.data(), u32(written), 0, 0));
            from->SetNumericProperty(BDA_3138C9DF, written);
            Ref<IBuffer> to(host.NewMemoryBuffer(pixels.data(), u32(pixels.size()), t.rowBytes, 0));
            ASSERT_EQ(codec->Process(from.Get(), to.Get()), 0u) << host.DebugLog();
            const int a = order == 8 ? 3 : 0;
            for (u32 b = 0; b < 2; ++b)
                for (u32 k : {20u, 60u, 120u, 150u, 200u, 240u}) {
                    const u8* at = pixels.data() + (b * 248 + k) * t.rowBytes + t.pixelBytes * 100;
                    int px[4];
                    for (int c = 0; c < 4; ++c) {
                        u16 w = at[c];
                        if (t.pixelBytes == 8) std::memcpy(&w, at + 2 * c, 2);
                        px[c] = w;
                    }
                    const int want = k < 131 ? 200 : 60;
                    for (int c = 0; c < 4; ++c) {
                        if (c == a) EXPECT_EQ(px[c], int(t.alpha)) << "field " << b << " line " << k;
                        else EXPECT_NEAR(px[c], int(t.scale) * want, t.scale * 8) << "field " << b << " line " << k << " component " << c;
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
        std::vector<u8> coded;
        tlk_ulong written = 0;
        ASSERT_NO_FATAL_FAILURE(EncodeBandedFrame(c.encodeOrder, coded, written));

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
    std::vector<u8> coded;
    tlk_ulong written = 0;
    ASSERT_NO_FATAL_FAILURE(EncodeBandedFrame(4, coded, written));
    codec_test::Uncompressed u;  // the encode's host frame, the base of each decode's
    u.fieldOrder = 4;
    u.rasterGeometry = 2;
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

// --- 16-bit RGB pictures through Process ------------------------------------------------

namespace {

// One decode set-up of the 16-bit RGB rows of the accepted-format table.
struct Rgb16Case {
    u32 standard, fieldOrder, geometry;
};

std::vector<Rgb16Case> Rgb16Cases() {
    std::vector<Rgb16Case> cases;
    for (u32 standard : {2u, 8u}) {
        const u32 interleaved = standard == 2 ? 2 : 1;
        for (u32 order : {interleaved, 4u, 8u, 64u, 128u, 256u})
            for (u32 geometry : {1u, 2u, 4u}) cases.push_back({standard, order, geometry});
        for (u32 order : {16u, 32u, 512u, 1024u}) cases.push_back({standard, order, 4});
    }
    return cases;
}

class Rgb16OnHost : public RasterOnHost, public ::testing::WithParamInterface<Rgb16Case> {
protected:
    // Decodes `coded` through Process into a picture of kLines lines at
    // `rowBytes`, every byte `fill` first; false when Process fails.
    bool DecodeInto(const std::vector<u8>& coded, const codec_test::Uncompressed& u, u32 rowBytes, u8 fill,
                    std::vector<u8>& picture) {
        Ref<IDataFormat> target(codec_test::NewUncompressedFormat(host, u));
        compressed->SetTypedProperty(DFA_IsCompressed, tlkTrue);
        if (codec->SetInputOutputDataFormats(compressed.Get(), target.Get()) != 0u) return false;
        picture.assign(std::size_t(kLines) * rowBytes, fill);
        std::vector<u8> in(coded);
        Ref<IBuffer> from(host.NewMemoryBuffer(in.data(), u32(in.size()), 0, 0));
        from->SetNumericProperty(BDA_3138C9DF, tlk_ulong(in.size()));
        Ref<IBuffer> to(host.NewMemoryBuffer(picture.data(), u32(picture.size()), rowBytes, 0));
        return codec->Process(from.Get(), to.Get()) == 0u;
    }
    static constexpr u32 kLines = 640;
};

// A row of 16 pixels (one MCU) as the block formatters take it: samples of
// 8-bit values times 64, each value moved by `dy`, `dcb`, `dcr` and held
// inside 0..255.
struct McuRow {
    u16 y[16], cb[8], cr[8];
    McuRow(const u8* yl, const u8* cbl, const u8* crl, int dy = 0, int dcb = 0, int dcr = 0) {
        auto s = [](int v) { return u16(64 * std::max(0, std::min(255, v))); };
        for (int k = 0; k < 8; ++k) {
            y[2 * k] = s(yl[2 * k] + dy);
            y[2 * k + 1] = s(yl[2 * k + 1] + dy);
            cb[k] = s(cbl[k] + dcb);
            cr[k] = s(crl[k] + dcr);
        }
    }
};

// The closed form of the twin the factory serves (the SSE2 class's 8.8
// intermediate widened to 16 bits, or the scalar twin's ten-bit values
// shifted by 6): R, G, B of the 16 pixels.
std::vector<std::array<int, 3>> ClosedForm(const McuRow& m, bool scalar) {
    const rgbw_test::Weights w = rgbw_test::WeightsOf(true);
    std::vector<std::array<int, 3>> out;
    if (scalar) {
        for (const rgb8_test::Rgb& t : rgbw_test::TenBitRow(m.y, m.cb, m.cr, w))
            out.push_back({t.r << 6, t.g << 6, t.b << 6});
    } else {
        for (const rgbw_test::Q8& q : rgbw_test::Q8Row(m.y, m.cb, m.cr, w))
            out.push_back({rgbw_test::Word16Of(q.c[0]), rgbw_test::Word16Of(q.c[1]), rgbw_test::Word16Of(q.c[2])});
    }
    return out;
}

}  // namespace

// A frame encoded through the component decodes through Process into 16-bit
// ARGB and BGRA pictures, on every 16-bit RGB set-up the codec accepts (both
// standards, every field order and raster geometry), with the twin the
// processor answer selects (ctest runs these once more with the probe
// reporting no SIMD):
//  - every line lands where the same frame's 8-bit YCbCr decode puts it, and
//    no other line is touched;
//  - each pixel whose MCU samples the YCbCr decode keeps unclipped (2..253)
//    is the twin's closed form of those samples, alpha 65535;
//  - its R, G and B lie within the closed form of libjpeg's raw samples of
//    the same field row (jpeg_read_raw_data) moved by one level each way;
//  - a row stride off 16-byte units gives the same pixels.
TEST_P(Rgb16OnHost, DecodesMatchTheYCbCrDecodeAndLibjpeg) {
    const Rgb16Case c = GetParam();
    const bool scalar = !CheckProcessorFeatures();
    SCOPED_TRACE(testing::Message() << "standard " << c.standard << " field order " << c.fieldOrder << " geometry "
                                    << c.geometry << (scalar ? " scalar" : " sse2"));
    ASSERT_TRUE(FindOffered(82, c.standard));
    const standin::HostPicture source = standin::MakeHostPicture(c.standard, 2, c.standard == 8 ? 1 : 2, 1);
    ASSERT_TRUE(source.valid);
    codec_test::Uncompressed yuv;
    yuv.signalStandard = c.standard;
    yuv.fieldOrder = source.fieldOrder;
    Ref<IDataFormat> from(codec_test::NewUncompressedFormat(host, yuv));
    ASSERT_EQ(codec->SetInputOutputDataFormats(from.Get(), compressed.Get()), 0u) << host.DebugLog();
    std::vector<u8> frame(source.frameBytes);
    standin::FillTestPicture(frame.data(), source.width, source.lines, source.rowBytes, 2, 3);
    std::vector<u8> coded(1u << 20, 0);
    Ref<IBuffer> in(host.NewMemoryBuffer(frame.data(), u32(frame.size()), source.rowBytes, 0));
    Ref<IBuffer> out(host.NewMemoryBuffer(coded.data(), u32(coded.size()), 0, 0));
    ASSERT_EQ(codec->Process(in.Get(), out.Get()), 0u) << host.DebugLog();
    tlk_ulong written = 0;
    out->GetTypedProperty(BDA_3138C9DF, &written);
    ASSERT_GT(written, 0u);
    coded.resize(written);

    // The same frame as 8-bit Y0 Cb Y1 Cr pictures; 0 marks unwritten bytes.
    codec_test::Uncompressed ycc;
    ycc.signalStandard = c.standard;
    ycc.componentOrder = 1;
    ycc.fieldOrder = c.fieldOrder;
    ycc.rasterGeometry = c.geometry;
    std::vector<u8> packed;
    ASSERT_TRUE(DecodeInto(coded, ycc, 1440, 0, packed)) << host.DebugLog();
    const u32 width = 720;

#if ORVU_TEST_HAVE_LIBJPEG
    // libjpeg's raw samples of each field of the frame.
    const std::vector<jpeg_decode_test::Planes> fields = jpeg_decode_test::DecodeRawFields(coded);
    ASSERT_EQ(fields.size(), 2u);
    for (const jpeg_decode_test::Planes& f : fields) ASSERT_EQ(f.width, width);
    // The field row each YCbCr line holds: the row after the last line's, or
    // else the first whose samples all lie within 1 of the line's.
    jpeg_decode_test::FieldRow last;
#endif

    // Both component orders, each at a stride of whole 16-byte units and at
    // one 8 bytes longer.
    const u32 aligned = 8 * width, unaligned = 8 * width + 8;
    const u32 orders[2] = {4, 8};
    std::vector<u8> pixels[2], shifted[2];
    for (int o = 0; o < 2; ++o) {
        codec_test::Uncompressed rgb = ycc;
        rgb.colorSpace = 2;
        rgb.componentType = 16;
        rgb.componentOrder = orders[o];
        rgb.chromaSubSampling = 4;
        rgb.attr6572968B = 1;
        rgb.attr53CFF8DB = 1;
        ASSERT_TRUE(DecodeInto(coded, rgb, aligned, 0x5A, pixels[o])) << host.DebugLog();
        ASSERT_TRUE(DecodeInto(coded, rgb, unaligned, 0x5A, shifted[o])) << host.DebugLog();
    }
    u64 fromFields = 0, compared = 0, all = 0;
    for (u32 l = 0; l < kLines; ++l) {
        const u8* yl = packed.data() + std::size_t(l) * 1440;
        const u8* px[2] = {pixels[0].data() + std::size_t(l) * aligned, pixels[1].data() + std::size_t(l) * aligned};
        for (int o = 0; o < 2; ++o) {
            const u8* sx = shifted[o].data() + std::size_t(l) * unaligned;
            ASSERT_TRUE(std::all_of(sx + aligned, sx + unaligned, [](u8 b) { return b == 0x5A; }))
                << "order " << orders[o] << " line " << l;
            if (yl[0] == 0) {
                // Not written in the YCbCr picture: nor in the RGB ones.
                ASSERT_TRUE(std::all_of(px[o], px[o] + aligned, [](u8 b) { return b == 0x5A; }))
                    << "order " << orders[o] << " line " << l;
                ASSERT_TRUE(std::all_of(sx, sx + aligned, [](u8 b) { return b == 0x5A; }))
                    << "order " << orders[o] << " line " << l;
            } else {
                ASSERT_EQ(std::memcmp(px[o], sx, aligned), 0)
                    << "order " << orders[o] << " line " << l << " differs with the unaligned stride";
            }
        }
        if (yl[0] == 0) {
            ASSERT_TRUE(std::all_of(yl, yl + 1440, [](u8 b) { return b == 0; })) << "line " << l;
            continue;
        }
        u8 y[720], cb[360], cr[360];
        for (u32 x = 0; x < width; x += 2) {
            y[x] = yl[2 * x];
            cb[x / 2] = yl[2 * x + 1];
            y[x + 1] = yl[2 * x + 2];
            cr[x / 2] = yl[2 * x + 3];
        }
        // A black line the raster adds holds its blank pattern, R, G and B
        // 4096 (the SSE2 formatter gives 4112 for Y 16); its YCbCr line is
        // exact black, as a decoded line of the black extra lines may be.
        const bool black = std::all_of(y, y + width, [](u8 v) { return v == 16; }) &&
                           std::all_of(cb, cb + width / 2, [](u8 v) { return v == 128; }) &&
                           std::all_of(cr, cr + width / 2, [](u8 v) { return v == 128; });
        bool added[2];
        for (int o = 0; o < 2; ++o) {
            const u16* words = reinterpret_cast<const u16*>(px[o]);
            added[o] = black && rgbw_test::WordsAt(words, 0, orders[o]).r == 4096;
            if (!added[o]) continue;
            for (u32 p = 0; p < width; ++p) {
                const rgbw_test::Words got = rgbw_test::WordsAt(words, int(p), orders[o]);
                ASSERT_TRUE(got.a == 65535 && got.r == 4096 && got.g == 4096 && got.b == 4096)
                    << "order " << orders[o] << " line " << l << " pixel " << p;
            }
        }
        if (added[0] && added[1]) continue;
        ++fromFields;
#if ORVU_TEST_HAVE_LIBJPEG
        ASSERT_TRUE(jpeg_decode_test::FindFieldRow(fields, yl, width, &last))
            << "line " << l << ": no field row of libjpeg's decode within 1 of it";
        const jpeg_decode_test::Planes& field = fields[last.field];
        const u8* lj[3] = {field.y.data() + std::size_t(last.row) * width,
                           field.cb.data() + std::size_t(last.row) * (width / 2),
                           field.cr.data() + std::size_t(last.row) * (width / 2)};
#endif
        for (u32 m = 0; m < width / 16; ++m) {
            bool inside = true;
            for (u32 i = 0; i < 16; ++i) inside = inside && y[16 * m + i] > 1 && y[16 * m + i] < 254;
            for (u32 i = 0; i < 8; ++i)
                inside = inside && cb[8 * m + i] > 1 && cb[8 * m + i] < 254 && cr[8 * m + i] > 1 && cr[8 * m + i] < 254;
            all += 16;
            for (int o = 0; o < 2; ++o)
                for (int p = 0; p < 16 && !added[o]; ++p)
                    ASSERT_EQ(rgbw_test::WordsAt(reinterpret_cast<const u16*>(px[o]) + 64 * m, p, orders[o]).a, 65535)
                        << "order " << orders[o] << " line " << l << " mcu " << m;
            if (!inside) continue;
            const auto want = ClosedForm(McuRow(y + 16 * m, cb + 8 * m, cr + 8 * m), scalar);
#if ORVU_TEST_HAVE_LIBJPEG
            // Each component rises with Y and falls or rises with Cb and Cr by
            // the sign of its weight: its bounds are the closed form at the
            // corners of the one-level box.
            const u8 *ly = lj[0] + 16 * m, *lb = lj[1] + 8 * m, *lr = lj[2] + 8 * m;
            const auto lo = ClosedForm(McuRow(ly, lb, lr, -1, -1, -1), scalar);
            const auto hi = ClosedForm(McuRow(ly, lb, lr, 1, 1, 1), scalar);
            const auto loG = ClosedForm(McuRow(ly, lb, lr, -1, 1, 1), scalar);
            const auto hiG = ClosedForm(McuRow(ly, lb, lr, 1, -1, -1), scalar);
#endif
            for (int o = 0; o < 2; ++o) {
                if (added[o]) continue;
                const u16* words = reinterpret_cast<const u16*>(px[o]) + 64 * m;
                for (int p = 0; p < 16; ++p) {
                    const rgbw_test::Words got = rgbw_test::WordsAt(words, p, orders[o]);
                    const int g[3] = {got.r, got.g, got.b};
                    for (int k = 0; k < 3; ++k) {
                        ASSERT_EQ(g[k], want[p][k]) << "order " << orders[o] << " line " << l << " mcu " << m
                                                    << " pixel " << p << " component " << k;
#if ORVU_TEST_HAVE_LIBJPEG
                        const int low = k == 1 ? loG[p][1] : lo[p][k], high = k == 1 ? hiG[p][1] : hi[p][k];
                        ASSERT_TRUE(g[k] >= low && g[k] <= high)
                            << "order " << orders[o] << " line " << l << " mcu " << m << " pixel " << p
                            << " component " << k << ": " << g[k] << " outside " << low << ".." << high
                            << " of libjpeg's samples";
#endif
                    }
                }
            }
            compared += 16;
        }
    }
    EXPECT_GE(fromFields, 230u) << "lines from the fields";
    EXPECT_GT(compared, all * 9 / 10) << "most pixels are compared";
}

INSTANTIATE_TEST_SUITE_P(AcceptedSetUps, Rgb16OnHost, ::testing::ValuesIn(Rgb16Cases()),
                         [](const ::testing::TestParamInfo<Rgb16Case>& i) {
                             return std::to_string(i.param.standard == 2 ? 525 : 625) + "_order" +
                                    std::to_string(i.param.fieldOrder) + "_geometry" +
                                    std::to_string(i.param.geometry);
                         });

// --- host layouts of the converted sample types -------------------------------------------

namespace {

// A host sample type that reaches the coded raster through the sample-type
// converter (352-pixel "JFIF" raster, field orders 4 and 8, geometry 2).
struct ConvertedType {
    const char* name;
    u32 colorSpace, componentOrder, chromaSubSampling, componentType;
    u32 line;   // bytes of one host line of 720 pixels
    bool split; // 2-bit plane before each block's lines
    bool decodes;
};
const ConvertedType kConvertedTypes[] = {
    {"2.14 YCbCr", 4, 2, 1, 8, 2880, false, true},
    {"V210", 4, 2, 1, 1024, 1920, false, true},
    {"split planes", 4, 2, 1, 64, 1440, true, true},
    {"16-bit BGRA", 2, 8, 4, 16, 5760, false, true},
    {"2.14 ARGB", 2, 4, 4, 8, 5760, false, true},
};

// The two blocks of a 525-line host frame, 248 lines each (a field of 243
// picture lines and 5 extra lines, or half of a 486-line frame with its 10
// extra lines), `pad` bytes after each line and `gap` bytes between the
// blocks, `slack` bytes after the frame.
struct HostLayout {
    u32 fieldOrder, pad, gap, slack;
};
const HostLayout kHostLayouts[] = {{4, 0, 15360, 0}, {8, 160, 100000, 0}, {8, 160, 0, 0}, {4, 0, 0, 4096}, {128, 160, 15360, 0}, {256, 0, 15360, 0}};

struct Placement {
    u32 line, stride, plane, gap;
    static constexpr u32 kRows = 248;
    size_t Block(u32 b) const { return size_t(b) * (plane + size_t(kRows) * stride + gap); }
    size_t Row(u32 b, u32 r) const { return Block(b) + plane + size_t(r) * stride; }
    size_t Bytes() const { return 2 * (plane + size_t(kRows) * stride) + gap; }
};
Placement Place(const ConvertedType& t, const HostLayout& l) {
    return {t.line, t.line + l.pad, t.split ? 360 * Placement::kRows : 0, l.gap};
}

// Copies the picture of a gapless frame into the frame of another placement.
void Replace(const std::vector<u8>& gapless, const Placement& from, std::vector<u8>& frame, const Placement& to) {
    for (u32 b = 0; b < 2; ++b) {
        std::memcpy(frame.data() + to.Block(b), gapless.data() + from.Block(b), from.plane);
        for (u32 r = 0; r < Placement::kRows; ++r)
            std::memcpy(frame.data() + to.Row(b, r), gapless.data() + from.Row(b, r), from.line);
    }
}

class ConvertedLayoutsOnHost : public RasterOnHost {
protected:
    static codec_test::Uncompressed Format(const ConvertedType& t, u32 fieldOrder) {
        codec_test::Uncompressed u;
        u.colorSpace = t.colorSpace;
        u.componentOrder = t.componentOrder;
        u.chromaSubSampling = t.chromaSubSampling;
        u.componentType = t.componentType;
        u.fieldOrder = fieldOrder;
        u.rasterGeometry = 2;
        if (t.colorSpace == 2) {
            u.attr6572968B = 1;
            u.attr53CFF8DB = 1;
        }
        return u;
    }
    // One frame through a fresh set-up; the coded bytes in `coded`.
    u32 Encode(const codec_test::Uncompressed& u, std::vector<u8>& frame, u32 rowBytes, u32 gap,
               std::vector<u8>& coded) {
        Ref<IDataFormat> source(codec_test::NewUncompressedFormat(host, u));
        compressed->SetTypedProperty(DFA_IsCompressed, tlkTrue);
        const u32 s = codec->SetInputOutputDataFormats(source.Get(), compressed.Get());
        if (s != 0) return s;
        coded.assign(600000, 0);
        Ref<IBuffer> in(host.NewMemoryBuffer(frame.data(), u32(frame.size()), rowBytes, gap));
        in->SetTypedProperty(BDA_A6D702CF, tlkFalse);
        Ref<IBuffer> dst(host.NewMemoryBuffer(coded.data(), u32(coded.size()), 0, 0));
        const u32 r = codec->Process(in.Get(), dst.Get());
        tlk_ulong written = 0;
        dst->GetTypedProperty(BDA_3138C9DF, &written);
        coded.resize(r == 0 ? written : 0);
        return r;
    }
    u32 Decode(const codec_test::Uncompressed& u, const std::vector<u8>& coded, std::vector<u8>& frame,
               u32 rowBytes, u32 gap) {
        Ref<IDataFormat> target(codec_test::NewUncompressedFormat(host, u));
        compressed->SetTypedProperty(DFA_IsCompressed, tlkTrue);
        const u32 s = codec->SetInputOutputDataFormats(compressed.Get(), target.Get());
        if (s != 0) return s;
        std::vector<u8> in(coded);
        Ref<IBuffer> from(host.NewMemoryBuffer(in.data(), u32(in.size()), 0, 0));
        from->SetNumericProperty(BDA_3138C9DF, tlk_ulong(in.size()));
        Ref<IBuffer> to(host.NewMemoryBuffer(frame.data(), u32(frame.size()), rowBytes, gap));
        to->SetTypedProperty(BDA_A6D702CF, tlkFalse);
        return codec->Process(from.Get(), to.Get());
    }
};

}  // namespace

// The same picture held at a padded row stride, with a gap between its
// fields, or in a longer buffer codes exactly the bytes of its gapless frame,
// for every sample type the converter reads (field orders 4 and 8; padding,
// gap and slack bytes hold other values).
TEST_F(ConvertedLayoutsOnHost, APictureCodesTheSameAtAnyStrideFieldGapAndBufferSize) {
    ASSERT_TRUE(FindOffered(78, 2));
    for (const ConvertedType& t : kConvertedTypes)
        for (const HostLayout& l : kHostLayouts) {
            SCOPED_TRACE(testing::Message() << t.name << ", field order " << l.fieldOrder << ", pad " << l.pad
                                            << ", gap " << l.gap << ", slack " << l.slack);
            const codec_test::Uncompressed u = Format(t, l.fieldOrder);
            const Placement gapless = Place(t, {l.fieldOrder, 0, 0, 0}), placed = Place(t, l);
            std::vector<u8> frame(gapless.Bytes());
            u32 seed = 12345;
            for (u8& b : frame) {
                seed = seed * 1103515245u + 12345u;
                b = u8(seed >> 24);
            }
            std::vector<u8> want, got;
            ASSERT_EQ(Encode(u, frame, 0, 0, want), 0u) << host.DebugLog();
            ASSERT_FALSE(want.empty());
            std::vector<u8> held(placed.Bytes() + l.slack, 0xA5);
            Replace(frame, gapless, held, placed);
            ASSERT_EQ(Encode(u, held, placed.stride, l.gap, got), 0u) << host.DebugLog();
            EXPECT_TRUE(got == want) << "the coded frame differs from the gapless frame's";
        }
}

// A row stride shorter than a host line, or a frame one byte short of its
// rows at a padded stride and field gap, is refused before anything is read.
TEST_F(ConvertedLayoutsOnHost, AStrideOrFrameTooShortForTheLayoutIsRefused) {
    ASSERT_TRUE(FindOffered(78, 2));
    for (const ConvertedType& t : kConvertedTypes) {
        SCOPED_TRACE(t.name);
        const codec_test::Uncompressed u = Format(t, 8);
        const Placement placed = Place(t, {8, 160, 15360, 0});
        std::vector<u8> frame(placed.Bytes() - 1, 0x40), coded;
        EXPECT_EQ(Encode(u, frame, placed.stride, placed.gap, coded), 1u);
        frame.assign(placed.Bytes(), 0x40);
        EXPECT_EQ(Encode(u, frame, t.line - 16, 0, coded), 1u);
    }
}

// A frame decoded into a padded, gapped or longer host frame holds the rows of
// the gapless decode where the layout puts them (the one coded field in both
// host fields), and no padding, gap or slack byte is written.
TEST_F(ConvertedLayoutsOnHost, DecodesPutEachFieldWhereTheHostsLayoutPutsIt) {
    ASSERT_TRUE(FindOffered(78, 2));
    std::vector<u8> coded;
    tlk_ulong written = 0;
    ASSERT_NO_FATAL_FAILURE(EncodeBandedFrame(4, coded, written));
    coded.resize(written);
    for (const ConvertedType& t : kConvertedTypes)
        for (const HostLayout& l : kHostLayouts) {
            if (!t.decodes) continue;
            SCOPED_TRACE(testing::Message() << t.name << ", field order " << l.fieldOrder << ", pad " << l.pad
                                            << ", gap " << l.gap << ", slack " << l.slack);
            const codec_test::Uncompressed u = Format(t, l.fieldOrder);
            const Placement gapless = Place(t, {l.fieldOrder, 0, 0, 0}), placed = Place(t, l);
            std::vector<u8> want(gapless.Bytes(), 0x5A);
            ASSERT_EQ(Decode(u, coded, want, 0, 0), 0u) << host.DebugLog();
            for (u32 r : {20u, 120u, 200u})
                ASSERT_EQ(std::memcmp(want.data() + gapless.Row(0, r), want.data() + gapless.Row(1, r), t.line), 0)
                    << "row " << r << ": the fields differ";
            std::vector<u8> got(placed.Bytes() + l.slack, 0xA5);
            ASSERT_EQ(Decode(u, coded, got, placed.stride, l.gap), 0u) << host.DebugLog();
            // Every byte outside the picture's rows and planes still 0xA5.
            std::vector<u8> expected(got.size(), 0xA5);
            Replace(want, gapless, expected, placed);
            size_t firstBad = got.size();
            for (size_t i = 0; i < got.size() && firstBad == got.size(); ++i)
                if (got[i] != expected[i]) firstBad = i;
            EXPECT_EQ(firstBad, got.size()) << "first differing byte (of " << got.size() << ")";
        }
}

// --- V210 frames of one field on the two-field rasters ------------------------------------

namespace {
// Luma of pixel 6k of line `row` of a V210 picture (bits 10 to 19 of the
// group's first word), as an 8-bit level.
int V210LumaAt(const std::vector<u8>& f, u32 rowBytes, u32 row, u32 k) {
    const u8* w = f.data() + size_t(row) * rowBytes + 16 * size_t(k);
    const u32 word = u32(w[0]) | (u32(w[1]) << 8) | (u32(w[2]) << 16) | (u32(w[3]) << 24);
    return int((word >> 10) & 0x3FF) >> 2;
}
}  // namespace

// V210 host frames with the one-field codes 16, 32, 512 and 1024 on a
// two-field coded raster ("20:1", both standards): an encode is refused at
// set-up (there is no second field to code) and a frame sent after it is
// refused without a byte written; a decode at 16 and 32 gives the field where
// the 8-bit decode puts it; a decode at 512 and 1024, whose one-field pair
// holds half a field, is refused at set-up with 16 at raster geometries 1 and
// 2 and served at geometry 4.
TEST_F(RasterOnHost, V210FramesOfOneFieldOnTwoFieldRastersAreServedOrRefusedAtSetUp) {
    for (u32 standard : {2u, 8u}) {
        SCOPED_TRACE(standard);
        ASSERT_TRUE(FindOffered(82, standard));
        const u32 fieldLines = standard == 2 ? 248 : 296;
        // A coded frame of the banded picture's kind: 8-bit, field order 4.
        codec_test::Uncompressed e;
        e.signalStandard = standard;
        e.fieldOrder = 4;
        e.rasterGeometry = 2;
        std::vector<u8> picture(size_t(2) * fieldLines * 1440);
        for (u32 k = 0; k < 2 * fieldLines; ++k)
            for (u32 i = 0; i < 1440; i += 2) {
                picture[size_t(k) * 1440 + i] = 128;
                picture[size_t(k) * 1440 + i + 1] = u8((k % fieldLines) < 130 ? 200 : 60);
            }
        Ref<IDataFormat> eight(codec_test::NewUncompressedFormat(host, e));
        ASSERT_EQ(codec->SetInputOutputDataFormats(eight.Get(), compressed.Get()), 0u) << host.DebugLog();
        std::vector<u8> coded(600000, 0);
        {
            Ref<IBuffer> in(host.NewMemoryBuffer(picture.data(), u32(picture.size()), 0, 0));
            Ref<IBuffer> out(host.NewMemoryBuffer(coded.data(), u32(coded.size()), 0, 0));
            ASSERT_EQ(codec->Process(in.Get(), out.Get()), 0u) << host.DebugLog();
            tlk_ulong written = 0;
            out->GetTypedProperty(BDA_3138C9DF, &written);
            ASSERT_GT(written, 0u);
            coded.resize(written);
        }
        for (u32 order : {16u, 32u, 512u, 1024u})
            for (u32 geometry : {1u, 2u, 4u}) {
                SCOPED_TRACE(testing::Message() << "field order " << order << " geometry " << geometry);
                codec_test::Uncompressed v;
                v.signalStandard = standard;
                v.componentType = 1024;
                v.fieldOrder = order;
                v.rasterGeometry = geometry;
                Ref<IDataFormat> v210(codec_test::NewUncompressedFormat(host, v));
                // Encode: refused at set-up, and so is the frame after it.
                std::vector<u8> frame(size_t(2) * fieldLines * 1920, 0x40), out(600000, 0xEE);
                EXPECT_NE(codec->SetInputOutputDataFormats(v210.Get(), compressed.Get()), 0u);
                {
                    Ref<IBuffer> in(host.NewMemoryBuffer(frame.data(), u32(frame.size()), 0, 0));
                    Ref<IBuffer> dst(host.NewMemoryBuffer(out.data(), u32(out.size()), 0, 0));
                    EXPECT_NE(codec->Process(in.Get(), dst.Get()), 0u);
                    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](u8 b) { return b == 0xEE; }));
                }
                // Decode.
                compressed->SetTypedProperty(DFA_IsCompressed, tlkTrue);
                const u32 setUp = codec->SetInputOutputDataFormats(compressed.Get(), v210.Get());
                if ((order == 512 || order == 1024) && geometry != 4) {
                    EXPECT_EQ(setUp, 16u) << host.DebugLog();
                    continue;
                }
                ASSERT_EQ(setUp, 0u) << host.DebugLog();
                std::vector<u8> back(size_t(2) * fieldLines * 1920, 0x5A);
                Ref<IBuffer> from(host.NewMemoryBuffer(coded.data(), u32(coded.size()), 0, 0));
                from->SetNumericProperty(BDA_3138C9DF, tlk_ulong(coded.size()));
                Ref<IBuffer> to(host.NewMemoryBuffer(back.data(), u32(back.size()), 0, 0));
                ASSERT_EQ(codec->Process(from.Get(), to.Get()), 0u) << host.DebugLog();
                if (geometry == 4) continue;
                // The 8-bit decode of the same set-up, line for line.
                codec_test::Uncompressed d = v;
                d.componentType = 1;
                Ref<IDataFormat> target(codec_test::NewUncompressedFormat(host, d));
                ASSERT_EQ(codec->SetInputOutputDataFormats(compressed.Get(), target.Get()), 0u) << host.DebugLog();
                std::vector<u8> want(size_t(2) * fieldLines * 1440, 0x5A);
                Ref<IBuffer> to8(host.NewMemoryBuffer(want.data(), u32(want.size()), 0, 0));
                ASSERT_EQ(codec->Process(from.Get(), to8.Get()), 0u) << host.DebugLog();
                u32 bands = 0;
                for (u32 row = 0; row < fieldLines - 5; row += 7)
                    for (u32 k : {1u, 50u, 110u}) {
                        const int y8 = want[size_t(row) * 1440 + 12 * k + 1];
                        EXPECT_NEAR(V210LumaAt(back, 1920, row, k), y8, 1) << "row " << row << " pixel " << 6 * k;
                        bands += std::abs(y8 - 200) < 10 || std::abs(y8 - 60) < 10;
                    }
                EXPECT_GT(bands, 60u);
            }
    }
}
