// Frames through Process: the built plug-in on the stand-in host, reached only
// through its exports and interfaces, set up for each offered compressed
// format and fed host pictures as a host application feeds them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "codec_session.h"
#include "host/host_session_fixture.h"
#include "plugin_loader.h"
#include "test_picture.h"

#include <cstdlib>

#if ORVU_TEST_HAVE_LIBJPEG
#include "jpeg/jpeg_decode_test_support.h"
#endif

#if ORVU_TEST_HAVE_LIBJPEG
#include <cstdio>
#include <jpeglib.h>
#endif

namespace {

using standin::CodecSession;
using standin::HostPicture;
using standin::OfferedFormat;

constexpr u32 kCapacity = 2u << 20;

// A host buffer with guard bytes on both sides.
struct Guarded {
    static constexpr size_t kGuard = 256;
    static constexpr u8 kByte = 0x5A;
    explicit Guarded(size_t n, u8 fill = 0) : bytes(n + 2 * kGuard, kByte), size(n) {
        std::memset(data(), fill, n);
    }
    u8* data() { return bytes.data() + kGuard; }
    bool Intact() const {
        for (size_t i = 0; i < kGuard; ++i)
            if (bytes[i] != kByte || bytes[kGuard + size + i] != kByte) return false;
        return true;
    }
    std::vector<u8> bytes;
    size_t size;
};

class FramesThroughProcess : public host_test::SessionTest {};

#if ORVU_TEST_HAVE_LIBJPEG
struct FieldInfo {
    bool ok = false;
    u32 width = 0;
    u32 height = 0;
};

// libjpeg-turbo reads one field; its size from the frame header.
FieldInfo DecodeFieldWithLibjpeg(const u8* field, u32 bytes) {
    struct Error {
        jpeg_error_mgr mgr;
        bool failed = false;
    } error;
    FieldInfo info;
    jpeg_decompress_struct cinfo;
    cinfo.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = [](j_common_ptr c) {
        reinterpret_cast<Error*>(c->err)->failed = true;
        throw 1;
    };
    error.mgr.emit_message = [](j_common_ptr c, int level) {
        if (level < 0) reinterpret_cast<Error*>(c->err)->failed = true;  // corrupt data warnings
    };
    jpeg_create_decompress(&cinfo);
    try {
        jpeg_mem_src(&cinfo, field, bytes);
        jpeg_read_header(&cinfo, TRUE);
        cinfo.out_color_space = JCS_YCbCr;
        jpeg_start_decompress(&cinfo);
        std::vector<u8> row(cinfo.output_width * 3);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW rows[1] = {row.data()};
            jpeg_read_scanlines(&cinfo, rows, 1);
        }
        jpeg_finish_decompress(&cinfo);
        info.width = cinfo.image_width;
        info.height = cinfo.image_height;
        info.ok = !error.failed;
    } catch (int) {
        info.ok = false;
    }
    jpeg_destroy_decompress(&cinfo);
    return info;
}
#endif

// Mean luma of a host picture in its component order.
double MeanLuma(const u8* data, const HostPicture& p) {
    double sum = 0;
    const u32 first = p.componentOrder == 1 ? 0 : 1;
    for (u32 line = 0; line < p.lines; ++line)
        for (u32 x = 0; x < p.width; ++x) sum += data[size_t(line) * p.rowBytes + 2 * x + first];
    return sum / (double(p.lines) * p.width);
}

#if ORVU_TEST_HAVE_LIBJPEG
// A frame of a TQS-named resolution: its fields coded by libjpeg-turbo with
// the stored header's quantisers and the standard tables, headers stripped,
// the entropy data joined by FF D1.
std::vector<u8> HeaderlessTestFrame(const OfferedFormat& f) {
    return jpeg_decode_test::TqsTestFrame(f.vcId, f.storedWidth, f.storedHeight, f.fieldCount);
}
#endif

// Luma PSNR floor of the test picture coded and decoded at each ratio-named
// id: the nominal ratio sets it; the one-field ids, 8:1m and 3:1m repeat each
// line they code in the line below it.
double LumaFloor(u32 vcId) {
    switch (vcId) {
        case 75: return 40;
        case 76: case 77: case 97: case 98: return 50;
        case 82: return 36;
        case 102: return 35;
        case 103: return 42;
        case 104: return 37;
        default: return 28;  // 78, 79, 80, 110, 111
    }
}

}  // namespace

// Every offered format, both component orders: the set-up succeeds; each
// ratio-named format encodes the test picture through Process into fields
// that libjpeg-turbo decodes at the stored geometry, and decoding the frame
// through Process gives back the picture above the id's PSNR floor.
class EveryOfferedFormat : public FramesThroughProcess, public ::testing::WithParamInterface<int> {};

TEST_F(FramesThroughProcess, SixtySixFormatsAreOffered) { EXPECT_EQ(session.Formats().size(), 66u); }

TEST_P(EveryOfferedFormat, SetsUpAndRatioNamedOnesEncodeAndDecode) {
    ASSERT_LT(size_t(GetParam()), session.Formats().size());
    std::vector<u8> coded(kCapacity);
    {
        const OfferedFormat& f = session.Formats()[size_t(GetParam())];
        for (u32 order : {1u, 2u}) {
            SCOPED_TRACE(f.name + "/" + std::to_string(standin::StandardLines(f.signalStandard)) +
                         " id " + std::to_string(f.vcId) + " order " + std::to_string(order));
            const HostPicture p = Picture(f, order);
            ASSERT_TRUE(p.valid);
            session.ClearDebug();
            EXPECT_EQ(session.SetUpDecode(f, p), 0u) << session.DebugLog();
            for (u32 resolution : {2u, 4u})
                EXPECT_EQ(session.SetUpDecode(f, Picture(f, order, resolution)), 0u) << resolution;
            if (standin::IsHeaderlessFormat(f)) {
                // Decoded only: the encode set-up is refused; a headerless
                // frame of libjpeg-coded fields decodes through Process.
                EXPECT_NE(session.SetUpEncode(f, p), 0u);
#if ORVU_TEST_HAVE_LIBJPEG
                ASSERT_EQ(session.SetUpDecode(f, p), 0u) << session.DebugLog();
                const std::vector<u8> frame = HeaderlessTestFrame(f);
                Guarded out(p.frameBytes);
                ASSERT_EQ(session.Decode(frame.data(), u32(frame.size()), out.data(), p.frameBytes), 0u)
                    << session.DebugLog();
                EXPECT_TRUE(out.Intact());
                EXPECT_GT(MeanLuma(out.data(), p), 40.0);  // pictures, not black lines
#endif
                continue;
            }
            ASSERT_EQ(session.SetUpEncode(f, p), 0u) << session.DebugLog();
            std::vector<u8> picture(p.frameBytes);
            standin::FillTestPicture(picture.data(), p.width, p.lines, p.rowBytes, order, 0);
            u32 written = 0;
            ASSERT_EQ(session.Encode(picture.data(), p.frameBytes, coded.data(), kCapacity, &written), 0u)
                << session.DebugLog();
            ASSERT_EQ(standin::CompressedFrameBytes(coded.data(), written, f.fieldCount), written);
#if ORVU_TEST_HAVE_LIBJPEG
            u32 at = 0;
            for (u32 field = 0; field < f.fieldCount; ++field) {
                const u32 size = standin::CompressedFrameBytes(coded.data() + at, written - at, 1);
                const FieldInfo info = DecodeFieldWithLibjpeg(coded.data() + at, size);
                EXPECT_TRUE(info.ok) << "field " << field + 1;
                EXPECT_EQ(info.width, f.storedWidth);
                EXPECT_EQ(info.height, f.storedHeight);
                at += size;
            }
#endif
            ASSERT_EQ(session.SetUpDecode(f, p), 0u) << session.DebugLog();
            std::vector<u8> decoded(p.frameBytes, 0);
            ASSERT_EQ(session.Decode(coded.data(), written, decoded.data(), p.frameBytes), 0u)
                << session.DebugLog();
            const standin::PicturePsnr q =
                standin::ComparePictures(picture.data(), decoded.data(), p.width, p.lines, p.rowBytes, order);
            EXPECT_GE(q.y, LumaFloor(f.vcId));
            EXPECT_GE(q.cb, 30.0);
            EXPECT_GE(q.cr, 30.0);
            // The half- and quarter-size decode rasters: the frame decodes
            // into the smaller picture, which keeps the source's brightness.
            for (u32 resolution : {2u, 4u}) {
                SCOPED_TRACE(resolution);
                const HostPicture small = Picture(f, order, resolution);
                ASSERT_TRUE(small.valid);
                ASSERT_EQ(session.SetUpDecode(f, small), 0u) << session.DebugLog();
                Guarded out(small.frameBytes);
                ASSERT_EQ(session.Decode(coded.data(), written, out.data(), small.frameBytes), 0u)
                    << session.DebugLog();
                EXPECT_TRUE(out.Intact());
                EXPECT_NEAR(MeanLuma(out.data(), small), MeanLuma(picture.data(), p), 12.0);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryOfferedFormat, ::testing::Range(0, 66));

// A successful encode sets the frame's size on the compressed buffer twice
// and two further results to 0, whatever they held.
TEST_F(FramesThroughProcess, EncodeResultsOnTheCompressedBuffer) {
    const OfferedFormat& f = Format("20:1/625");
    const HostPicture p = Picture(f);
    ASSERT_EQ(session.SetUpEncode(f, p), 0u) << session.DebugLog();
    std::vector<u8> picture(p.frameBytes), coded(kCapacity);
    standin::FillTestPicture(picture.data(), p.width, p.lines, p.rowBytes, 2, 0);
    standin::StandInHost& host = session.Host();
    standin::Ref<IBuffer> in(host.NewMemoryBuffer(picture.data(), p.frameBytes));
    standin::Ref<IBuffer> out(host.NewMemoryBuffer(coded.data(), kCapacity));
    for (const GUID& g : {BDA_3138C9DF, BDA_2F1D275D, BDA_0E211E18, BDA_03390725})
        out->SetNumericProperty(g, tlk_ulong(77));
    ASSERT_EQ(session.Codec()->Process(in.Get(), out.Get()), 0u) << session.DebugLog();
    tlk_ulong r[4] = {};
    out->GetTypedProperty(BDA_3138C9DF, &r[0]);
    out->GetTypedProperty(BDA_2F1D275D, &r[1]);
    out->GetTypedProperty(BDA_0E211E18, &r[2]);
    out->GetTypedProperty(BDA_03390725, &r[3]);
    const u32 frame = standin::CompressedFrameBytes(coded.data(), kCapacity, 2);
    EXPECT_GT(frame, 0u);
    EXPECT_EQ(r[0], frame);
    EXPECT_EQ(r[1], frame);
    EXPECT_EQ(r[2], 0u);
    EXPECT_EQ(r[3], 0u);
}

// Format texts as the command-line program takes them: name or id with the
// standard; a name two resolutions share is refused naming the ids.
TEST_F(FramesThroughProcess, FormatTexts) {
    std::string why;
    const auto& list = session.Formats();
    const OfferedFormat* f = standin::FindFormat(list, "20:1/525", &why);
    ASSERT_NE(f, nullptr) << why;
    EXPECT_EQ(f->vcId, 82u);
    EXPECT_EQ(f->signalStandard, 2u);
    f = standin::FindFormat(list, "82/625", &why);
    ASSERT_NE(f, nullptr) << why;
    EXPECT_EQ(f->signalStandard, 8u);
    f = standin::FindFormat(list, "TQS70/625", &why);
    ASSERT_NE(f, nullptr) << why;
    EXPECT_EQ(f->vcId, 32u);
    EXPECT_EQ(standin::FindFormat(list, "3:1/525", &why), nullptr);
    EXPECT_NE(why.find("77 and 97"), std::string::npos) << why;
    EXPECT_NE(why.find("77/525 or 97/525"), std::string::npos) << why;
    EXPECT_EQ(standin::FindFormat(list, "2:1/625", &why), nullptr);
    EXPECT_NE(why.find("76 and 98"), std::string::npos) << why;
    for (const char* bad : {"20:1", "20:1/524", "81/525", "TQS70h/525", "/525"})
        EXPECT_EQ(standin::FindFormat(list, bad, &why), nullptr) << bad;
}

// Refusals the host reads: a compressed buffer too small for the frame (engine
// -5, host 36, nothing written past it), a frame before a set-up succeeded
// again (35, "JPEG: Codec Not Ready"), the same texts on both channels.
TEST_F(FramesThroughProcess, TooSmallAndNotReadyRefusals) {
    const OfferedFormat& f = Format("76/525");
    const HostPicture p = Picture(f);
    ASSERT_EQ(session.SetUpEncode(f, p), 0u) << session.DebugLog();
    std::vector<u8> picture(p.frameBytes);
    standin::FillTestPicture(picture.data(), p.width, p.lines, p.rowBytes, 2, 0);
    Guarded small(4000, 0xC3);
    u32 written = 0;
    session.ClearDebug();
    EXPECT_EQ(session.Encode(picture.data(), p.frameBytes, small.data(), u32(small.size), &written), 36u);
    EXPECT_TRUE(small.Intact());
    const std::vector<std::string> tooLarge = {"JPEG:Codec Encode Error -5\n", "Encode frame failed.\n"};
    std::vector<std::string> a, b;
    for (const auto& t : session.Host().DebugTexts('A')) a.push_back(t.text);
    for (const auto& t : session.Host().DebugTexts('B')) b.push_back(t.text);
    EXPECT_EQ(a, tooLarge);
    EXPECT_EQ(b, tooLarge);

    // A set-up that fails leaves the component not ready until one succeeds.
    HostPicture wrong = p;
    wrong.fieldOrder = 1;  // not a 525-line field order of the accepted table
    EXPECT_NE(session.SetUpEncode(f, wrong), 0u);
    std::vector<u8> coded(kCapacity);
    session.ClearDebug();
    EXPECT_EQ(session.Encode(picture.data(), p.frameBytes, coded.data(), kCapacity, &written), 35u);
    a.clear();
    for (const auto& t : session.Host().DebugTexts('A')) a.push_back(t.text);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a.front(), "JPEG: Codec Not Ready\n");
    ASSERT_EQ(session.SetUpEncode(f, p), 0u);
    EXPECT_EQ(session.Encode(picture.data(), p.frameBytes, coded.data(), kCapacity, &written), 0u);
    EXPECT_GT(written, 0u);
}

// A decode into a host buffer too small for the raster is refused, and
// nothing outside the buffer is touched.
TEST_F(FramesThroughProcess, DecodeIntoATooSmallPictureIsRefused) {
    const OfferedFormat& f = Format("20:1/525");
    const HostPicture p = Picture(f);
    ASSERT_EQ(session.SetUpEncode(f, p), 0u);
    std::vector<u8> picture(p.frameBytes), coded(kCapacity);
    standin::FillTestPicture(picture.data(), p.width, p.lines, p.rowBytes, 2, 0);
    u32 written = 0;
    ASSERT_EQ(session.Encode(picture.data(), p.frameBytes, coded.data(), kCapacity, &written), 0u);
    ASSERT_EQ(session.SetUpDecode(f, p), 0u);
    for (u32 size : {0u, 1440u, p.frameBytes / 2, p.frameBytes - 1}) {
        SCOPED_TRACE(size);
        Guarded out(size, 0x77);
        EXPECT_NE(session.Decode(coded.data(), written, out.data(), size), 0u);
        EXPECT_TRUE(out.Intact());
    }
}

// Repeated set-ups (encode, decode, another format, again) reuse the one
// component: the host objects alive stay the same from round to round.
TEST_F(FramesThroughProcess, RepeatedSetUpsReuseTheComponent) {
    const OfferedFormat& a = Format("20:1/525");
    const OfferedFormat& b = Format("15:1s/625");
    std::vector<u8> coded(kCapacity);
    u32 live = 0;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        for (const OfferedFormat* f : {&a, &b}) {
            const HostPicture p = Picture(*f, round % 2 == 0 ? 2 : 1);
            std::vector<u8> picture(p.frameBytes);
            standin::FillTestPicture(picture.data(), p.width, p.lines, p.rowBytes, p.componentOrder, round);
            ASSERT_EQ(session.SetUpEncode(*f, p), 0u) << session.DebugLog();
            u32 written = 0;
            ASSERT_EQ(session.Encode(picture.data(), p.frameBytes, coded.data(), kCapacity, &written), 0u);
            ASSERT_EQ(session.SetUpDecode(*f, p), 0u) << session.DebugLog();
        }
        const u32 now = session.Host().LiveObjects();
        if (round == 0) live = now;
        EXPECT_EQ(now, live) << session.Host().DescribeLiveObjects();
    }
}

// A second component takes the decodes (AddDecoder): frames decoded between
// the encodes leave the encoder's set-up and rate control alone, so the coded
// frames are byte for byte those of the encodes alone, and each decodes as it
// does after a decode set-up of the one component. A failed decode's engine
// code is the decoder's.
TEST_F(FramesThroughProcess, DecodesBetweenEncodesGoToASecondComponent) {
    const OfferedFormat& f = Format("20:1/525");
    const HostPicture p = Picture(f);
    constexpr u32 kFrames = 4;
    std::vector<std::vector<u8>> pictures, alone, decodedAlone;
    std::vector<u8> coded(kCapacity), decoded(p.frameBytes);
    ASSERT_EQ(session.SetUpEncode(f, p), 0u) << session.DebugLog();
    for (u32 n = 0; n < kFrames; ++n) {
        pictures.emplace_back(p.frameBytes);
        standin::FillTestPicture(pictures.back().data(), p.width, p.lines, p.rowBytes, p.componentOrder, n);
        u32 written = 0;
        ASSERT_EQ(session.Encode(pictures.back().data(), p.frameBytes, coded.data(), kCapacity, &written), 0u);
        alone.emplace_back(coded.begin(), coded.begin() + written);
    }
    ASSERT_EQ(session.SetUpDecode(f, p), 0u) << session.DebugLog();
    for (const std::vector<u8>& c : alone) {
        ASSERT_EQ(session.Decode(c.data(), u32(c.size()), decoded.data(), p.frameBytes), 0u);
        decodedAlone.push_back(decoded);
    }
    const u32 live = session.Host().LiveObjects();

    ASSERT_TRUE(session.AddDecoder()) << session.Error();
    EXPECT_GT(session.Host().LiveObjects(), live);
    ASSERT_EQ(session.SetUpEncode(f, p), 0u) << session.DebugLog();
    ASSERT_EQ(session.SetUpDecode(f, p), 0u) << session.DebugLog();
    for (u32 n = 0; n < kFrames; ++n) {
        SCOPED_TRACE(n);
        u32 written = 0;
        ASSERT_EQ(session.Encode(pictures[n].data(), p.frameBytes, coded.data(), kCapacity, &written), 0u);
        EXPECT_EQ(std::vector<u8>(coded.begin(), coded.begin() + written), alone[n]);
        ASSERT_EQ(session.Decode(coded.data(), written, decoded.data(), p.frameBytes), 0u);
        EXPECT_EQ(decoded, decodedAlone[n]);
    }
    EXPECT_EQ(session.LastEngineError(), 0);
    EXPECT_NE(session.Decode(alone[0].data(), 1000, decoded.data(), p.frameBytes), 0u);
    EXPECT_NE(session.LastEngineError(), 0);
}

#if ORVU_TEST_HAVE_LIBJPEG
namespace {

// Mean luma difference between the host picture's lines parity, parity + 2,
// ... and the rows shift, shift + 1, ... of a decoded field (YCbCr pixels),
// over the lines both hold.
double LineMatch(const std::vector<u8>& host, const HostPicture& p, u32 parity,
                 const jpeg_decode_test::Decoded& field, int shift) {
    double sum = 0;
    u32 n = 0;
    for (u32 k = 30; 2 * k + parity < p.lines && k + 30 < field.lines; ++k) {
        const int row = int(k) + shift;
        if (row < 0 || u32(row) >= field.lines) continue;
        const u8* line = host.data() + size_t(2 * k + parity) * p.rowBytes;
        for (u32 x = 8; x < p.width - 8; x += 5) {
            sum += std::abs(int(line[2 * x + 1]) - int(field.ycc[(size_t(row) * field.width + x) * 3]));
            ++n;
        }
    }
    return n != 0 ? sum / n : 1e9;
}

}  // namespace
#endif

// A one-field frame cut off inside its field decodes as far as its data goes;
// the lines it does not reach come from the work buffer as the set-up made
// it, never from what the heap held before: with the heap's free blocks
// filled with one byte before the set-up, that byte is no more frequent in
// the picture than in a whole decode.
TEST_F(FramesThroughProcess, TruncatedFrameShowsNothingOfTheHeapsOldContents) {
    constexpr u8 kPattern = 0x3C;
    // (A two-field frame cut inside its first field is refused: FrameGeometry.)
    for (const char* name : {"97/525", "78/625"}) {
        SCOPED_TRACE(name);
        const OfferedFormat& f = Format(name);
        const HostPicture p = Picture(f);
        std::vector<u8> host(p.frameBytes), coded(kCapacity);
        standin::FillTestPicture(host.data(), p.width, p.lines, p.rowBytes, 2, 0);
        u32 written = 0;
        ASSERT_EQ(session.SetUpEncode(f, p), 0u) << session.DebugLog();
        ASSERT_EQ(session.Encode(host.data(), p.frameBytes, coded.data(), kCapacity, &written), 0u);
        const u32 first = (u32(coded[12]) << 24) | (u32(coded[13]) << 16) | (u32(coded[14]) << 8) | coded[15];
        ASSERT_LE(first, written);
        coded.resize(first * 3 / 4);  // a quarter of the first field's data lost, the second field's all
        {
            // Blocks the size of the coded raster and larger, filled and
            // freed, so that the set-up's block is likely one of them (a
            // large block freed first, so that the allocator keeps the next
            // ones rather than handing them back).
            std::unique_ptr<u8[]> large(new u8[size_t(p.frameBytes) * 8]);
            large[0] = kPattern;
            large.reset();
            std::vector<std::unique_ptr<u8[]>> blocks;
            for (size_t size : {size_t(p.frameBytes) / 2, size_t(p.frameBytes), size_t(p.frameBytes) * 2}) {
                blocks.emplace_back(new u8[size]);
                std::memset(blocks.back().get(), kPattern, size);
            }
        }
        ASSERT_EQ(session.SetUpDecode(f, p), 0u) << session.DebugLog();
        std::vector<u8> picture(p.frameBytes, 0);
        ASSERT_EQ(session.Decode(coded.data(), u32(coded.size()), picture.data(), p.frameBytes), 0u)
            << session.DebugLog();
        size_t pattern = 0;
        for (u8 v : picture) pattern += v == kPattern;
        EXPECT_LT(pattern, picture.size() / 100) << "the decoded picture shows the heap's old bytes";
    }
}

// A frame of a TQS-named resolution carries no headers: two fields coded by
// libjpeg-turbo with the stored header's quantisers and the standard tables,
// their headers stripped and the entropy data joined by FF D1. Decoded
// through Process, each field lands on alternate host lines as libjpeg-turbo
// decodes it (the first MCU row of each field is decoded but not shown).
TEST_F(FramesThroughProcess, HeaderlessFrameOfATqsResolution) {
#if !ORVU_TEST_HAVE_LIBJPEG
    GTEST_SKIP() << "libjpeg is not available in this build";
#else
    using namespace jpeg_decode_test;
    for (const char* name : {"TQS70/525", "TQS70/625"}) {
        SCOPED_TRACE(name);
        const OfferedFormat& f = Format(name);
        ASSERT_EQ(f.fieldCount, 2u);
        unsigned luma[64], chroma[64];
        ZigzagToNatural(StoredQuant(f.vcId, 0), luma);
        ZigzagToNatural(StoredQuant(f.vcId, 1), chroma);
        std::vector<u8> jfif[2];
        Decoded reference[2];
        for (u32 k = 0; k < 2; ++k) {
            jfif[k] = EncodeField(TestPlanes(f.storedWidth, f.storedHeight, 11 + k), luma, chroma, false);
            reference[k] = DecodeWithLibjpeg(jfif[k]);
            ASSERT_EQ(reference[k].lines, f.storedHeight);
        }
        const std::vector<u8> second = EntropyData(jfif[1]);
        const std::vector<u8> frame = HeaderlessFrame(EntropyData(jfif[0]), &second);
        const HostPicture p = Picture(f);
        ASSERT_EQ(session.SetUpDecode(f, p), 0u) << session.DebugLog();
        std::vector<u8> host(p.frameBytes, 0);
        ASSERT_EQ(session.Decode(frame.data(), u32(frame.size()), host.data(), p.frameBytes), 0u)
            << session.DebugLog();
        // Each field matches one parity of host lines at one line shift.
        u32 parityOf[2] = {2, 2};
        for (u32 k = 0; k < 2; ++k) {
            double best = 1e9;
            int bestShift = 0;
            for (u32 parity = 0; parity < 2; ++parity)
                for (int shift = -24; shift <= 24; ++shift) {
                    const double m = LineMatch(host, p, parity, reference[k], shift);
                    if (m < best) best = m, parityOf[k] = parity, bestShift = shift;
                }
            EXPECT_LT(best, 3.0) << "field " << k + 1 << " parity " << parityOf[k] << " shift " << bestShift;
        }
        EXPECT_NE(parityOf[0], parityOf[1]);
    }
#endif
}

// Field placement judged on the host picture end to end: every host line is
// stamped with its own number (two luma levels), encoded at a near-lossless
// id and decoded through Process into the same layout; each line comes back
// as itself. Two-field ids for the field orders of a whole frame (interleaved
// and one field after the other), the one-picture id 98 as one picture.
TEST_F(FramesThroughProcess, StampedLinesComeBackInPlace) {
    struct Case {
        const char* format;
        u32 fieldOrder;
    };
    const Case cases[] = {{"76/525", 2}, {"76/525", 4}, {"76/525", 8}, {"76/625", 1},
                          {"76/625", 4}, {"76/625", 8}, {"98/525", 64}, {"98/625", 64}};
    std::vector<u8> coded(kCapacity);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " field order " + std::to_string(c.fieldOrder));
        const OfferedFormat& f = Format(c.format);
        const HostPicture p = standin::MakeHostPicture(f.signalStandard, 2, c.fieldOrder, 1);
        ASSERT_TRUE(p.valid);
        // Left half: 16 + 9 (line % 24); right half: 16 + 9 (line / 24).
        std::vector<u8> picture(p.frameBytes);
        for (u32 line = 0; line < p.lines; ++line)
            for (u32 x = 0; x < p.width; ++x) {
                u8* px = picture.data() + size_t(line) * p.rowBytes + 2 * x;
                px[0] = 128;
                px[1] = u8(x < p.width / 2 ? 16 + 9 * (line % 24) : 16 + 9 * (line / 24));
            }
        ASSERT_EQ(session.SetUpEncode(f, p), 0u) << session.DebugLog();
        u32 written = 0;
        ASSERT_EQ(session.Encode(picture.data(), p.frameBytes, coded.data(), kCapacity, &written), 0u);
        ASSERT_EQ(session.SetUpDecode(f, p), 0u) << session.DebugLog();
        std::vector<u8> back(p.frameBytes, 0);
        ASSERT_EQ(session.Decode(coded.data(), written, back.data(), p.frameBytes), 0u);
        u32 wrong = 0;
        std::string first;
        for (u32 line = 0; line < p.lines; ++line) {
            const u8* px = back.data() + size_t(line) * p.rowBytes;
            const int low = (int(px[2 * (p.width / 4) + 1]) - 16 + 4) / 9;
            const int high = (int(px[2 * (3 * p.width / 4) + 1]) - 16 + 4) / 9;
            const int got = high * 24 + low;
            if (got != int(line)) {
                if (wrong++ == 0) first = "line " + std::to_string(line) + " reads " + std::to_string(got);
            }
        }
        EXPECT_EQ(wrong, 0u) << first;
    }
}
