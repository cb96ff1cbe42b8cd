// Ten-bit frames through the built plug-in on the stand-in host, reached
// only through its exports and interfaces: at every ratio-named
// resolution and both standards, as the coded raster itself (raster
// geometry 4) and as the active lines (geometry 1), a V210 frame and a
// split-plane frame of the test picture encode, through Process, into the
// frame that the 8-bit picture gives, whose fields libjpeg-turbo decodes
// at the stored geometry.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "codec_session.h"
#include "plugin/codec_test_support.h"
#include "plugin_loader.h"
#include "test_picture.h"
#include "transform/yuv10/yuv10_test_util.h"

#if ORVU_TEST_HAVE_LIBJPEG
#include <cstdio>
#include <jpeglib.h>
#endif

namespace {

using standin::Ref;

#if ORVU_TEST_HAVE_LIBJPEG
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    bool warned = false;
};

// libjpeg-turbo decodes one field without a warning: its size, or 0 x 0.
void DecodeField(const u8* field, u32 bytes, u32* width, u32* height) {
    *width = *height = 0;
    jpeg_decompress_struct cinfo;
    JpegError error;
    cinfo.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); };
    error.mgr.emit_message = [](j_common_ptr c, int level) {
        if (level < 0) reinterpret_cast<JpegError*>(c->err)->warned = true;
    };
    jpeg_create_decompress(&cinfo);
    if (setjmp(error.jump) == 0) {
        jpeg_mem_src(&cinfo, field, bytes);
        jpeg_read_header(&cinfo, TRUE);
        cinfo.out_color_space = JCS_YCbCr;
        jpeg_start_decompress(&cinfo);
        std::vector<u8> row(std::size_t(cinfo.output_width) * 3);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW rows[1] = {row.data()};
            jpeg_read_scanlines(&cinfo, rows, 1);
        }
        jpeg_finish_decompress(&cinfo);
        if (!error.warned) {
            *width = cinfo.image_width;
            *height = cinfo.image_height;
        }
    }
    jpeg_destroy_decompress(&cinfo);
}
#endif

// The offered compressed format of this id and standard, marked compressed.
IDataFormat* Offered(ICodec* codec, u32 vcId, u32 standard) {
    Ref<IDataFormat> format;
    for (int i = 0; i < 200; ++i) {
        IDataFormat* io = format.Get();
        if (codec->GetDataFormats(&io) != 0) return nullptr;
        if (!format) format.Reset(io);
        tlk_ulong id = 0;
        DF_SignalStandard_t s = DF_SignalStandard_t(0);
        format->GetTypedProperty(DFA_VcId, &id);
        format->GetTypedProperty(DFA_SignalStandard, &s);
        if (id == vcId && u32(s) == standard) {
            IDataFormat* c = format->Clone();
            if (c != nullptr) c->SetTypedProperty(DFA_IsCompressed, tlkTrue);
            return c;
        }
    }
    return nullptr;
}

// One frame of `componentType` through a fresh set-up of the session's
// component; the compressed bytes (empty on failure, with the reason).
std::vector<u8> EncodeFrame(standin::CodecSession& s, const standin::OfferedFormat& f, u32 componentType,
                            u32 fieldOrder, u32 geometry, std::vector<u8>& frame, u32 rowBytes, std::string* why) {
    Ref<IDataFormat> compressed(Offered(s.Codec(), f.vcId, f.signalStandard));
    if (!compressed) {
        *why = "no offered format";
        return {};
    }
    codec_test::Uncompressed u;
    u.componentType = componentType;
    u.componentOrder = 2;
    u.signalStandard = f.signalStandard;
    u.fieldOrder = fieldOrder;
    u.rasterGeometry = geometry;
    Ref<IDataFormat> uncompressed(codec_test::NewUncompressedFormat(s.Host(), u));
    s.ClearDebug();
    const u32 setUp = s.Codec()->SetInputOutputDataFormats(uncompressed.Get(), compressed.Get());
    if (setUp != 0) {
        *why = "set-up " + std::to_string(setUp) + ": " + s.DebugLog();
        return {};
    }
    std::vector<u8> out(2u << 20, 0);
    Ref<IBuffer> in(s.Host().NewMemoryBuffer(frame.data(), u32(frame.size()), rowBytes, 0));
    in->SetTypedProperty(BDA_A6D702CF, tlkFalse);
    Ref<IBuffer> dst(s.Host().NewMemoryBuffer(out.data(), u32(out.size()), 0, 0));
    const u32 r = s.Codec()->Process(in.Get(), dst.Get());
    if (r != 0) {
        *why = "Process " + std::to_string(r) + ": " + s.DebugLog();
        return {};
    }
    tlk_ulong written = 0;
    dst->GetTypedProperty(BDA_3138C9DF, &written);
    out.resize(written);
    return out;
}

}  // namespace

// Raster geometry 4 (the host frame is the coded raster) and 1 (the active
// lines, placed on the coded raster by the transmogrifier), each standard.
class Yuv10OnHost : public ::testing::TestWithParam<std::pair<u32, u32>> {};

TEST_P(Yuv10OnHost, TenBitFramesAtEveryRatioNamedResolutionDecodeInLibjpeg) {
    const u32 geometry = GetParam().first, standard = GetParam().second;
    standin::CodecSession session;
    ASSERT_TRUE(session.Start(standin::TestPluginPath())) << session.Error();
    u32 formats = 0;
    for (const standin::OfferedFormat& f : session.Formats()) {
        // The TQS-named resolutions are decoded only.
        if (standin::IsHeaderlessFormat(f) || f.signalStandard != standard) continue;
        SCOPED_TRACE(f.name + "/" + std::to_string(standin::StandardLines(f.signalStandard)) + " id " +
                     std::to_string(f.vcId));
        const u32 order = standin::DefaultFieldOrder(f, 1);
        standin::HostPicture p;
        if (geometry == 4) {
            // The coded raster: the stored lines of every field, interleaved.
            p.width = f.storedWidth;
            p.lines = f.storedHeight * f.fieldCount;
            p.rowBytes = 2 * p.width;
            p.frameBytes = p.rowBytes * p.lines;
        } else {
            p = standin::MakeHostPicture(f.signalStandard, 2, order, 1);
            ASSERT_TRUE(p.valid);
        }
        std::vector<u8> eight(p.frameBytes);
        standin::FillTestPicture(eight.data(), p.width, p.lines, p.rowBytes, 2, f.vcId);
        // V210: each level b as the code 4b, at the V210 pitch.
        const u32 v210Pitch = (p.width + 47) / 48 * 128;
        std::vector<u8> v210;
        for (u32 line = 0; line < p.lines; ++line) {
            std::vector<u16> y(p.width), cb(p.width / 2), cr(p.width / 2);
            const u8* s = eight.data() + std::size_t(line) * p.rowBytes;  // Cb Y0 Cr Y1
            for (u32 j = 0; j < p.width / 2; ++j) {
                cb[j] = u16(4 * s[4 * j]);
                y[2 * j] = u16(4 * s[4 * j + 1]);
                cr[j] = u16(4 * s[4 * j + 2]);
                y[2 * j + 1] = u16(4 * s[4 * j + 3]);
            }
            const std::vector<u8> packed = yuv10test::PackLine(y, cb, cr, p.width);
            v210.insert(v210.end(), packed.begin(), packed.end());
        }
        // Split-plane: the 2-bit plane of all lines (low parts 0), then the 8-bit plane.
        std::vector<u8> split(std::size_t(p.lines) * (p.rowBytes / 4), 0);
        split.insert(split.end(), eight.begin(), eight.end());

        std::string why;
        const std::vector<u8> want = EncodeFrame(session, f, 1, order, geometry, eight, p.rowBytes, &why);
        ASSERT_FALSE(want.empty()) << why;
        for (u32 type : {1024u, 64u}) {
            SCOPED_TRACE(type == 1024 ? "V210" : "split-plane");
            std::vector<u8>& frame = type == 1024 ? v210 : split;
            const std::vector<u8> got = EncodeFrame(session, f, type, order, geometry, frame, type == 1024 ? v210Pitch : p.rowBytes,
                                                    &why);
            ASSERT_FALSE(got.empty()) << why;
            EXPECT_EQ(got, want);
            ASSERT_EQ(standin::CompressedFrameBytes(got.data(), got.size(), f.fieldCount), got.size());
#if ORVU_TEST_HAVE_LIBJPEG
            std::size_t at = 0;
            for (u32 field = 0; field < f.fieldCount; ++field) {
                const u32 size = standin::CompressedFrameBytes(got.data() + at, got.size() - at, 1);
                u32 w = 0, h = 0;
                DecodeField(got.data() + at, size, &w, &h);
                EXPECT_EQ(w, f.storedWidth) << "field " << field + 1;
                EXPECT_EQ(h, f.storedHeight) << "field " << field + 1;
                at += size;
            }
#endif
        }
        ++formats;
    }
    EXPECT_GT(formats, 0u);
    EXPECT_TRUE(session.Finish()) << session.Error();
#if !ORVU_TEST_HAVE_LIBJPEG
    GTEST_SKIP() << "libjpeg is not available in this build: the frames were encoded but not decoded";
#endif
}

INSTANTIATE_TEST_SUITE_P(GeometryAndStandard, Yuv10OnHost,
                         ::testing::Values(std::make_pair(4u, 2u), std::make_pair(4u, 8u), std::make_pair(1u, 2u),
                                           std::make_pair(1u, 8u)));
