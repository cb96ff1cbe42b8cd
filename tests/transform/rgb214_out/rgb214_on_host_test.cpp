// 2.14 RGB pictures through the built plug-in on the stand-in host: a frame
// encoded through the component decodes through Process into 2.14 ARGB and
// BGRA pictures (component type 8, the formatter the processor answer
// selects; ctest runs these once more with the probe reporting no SIMD), in
// 525- and 625-line set-ups, interleaved and as separate fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "codec_session.h"
#include "jpeg/jpeg_decode_test_support.h"
#include "plugin/codec_test_support.h"
#include "plugin_loader.h"
#include "test_picture.h"
#include "transform/processor_features.h"
#include "transform/rgb16_out/rgb_word_test_util.h"
#include "transform/rgb214_out/rgb214_test_util.h"

namespace {

using standin::Ref;

constexpr GUID kCodecClass = MakeGuid("98E874E8-EA40-42A1-90CF-7304D141B5FF");
constexpr u32 kWidth = 720, kLines = 640;

struct SetUp214 {
    u32 standard, fieldOrder;
};

class Rgb214OnHost : public ::testing::TestWithParam<SetUp214> {
protected:
    void SetUp() override {
        ASSERT_TRUE(plugin.Load(standin::TestPluginPath())) << plugin.Error();
        plugin.Shutdown();
        ASSERT_EQ(plugin.Startup(host.Host()), TLK_OK);
        Ref<ITLKClassFactory> factory;
        ASSERT_EQ(plugin.GetClassFactory(host.Host(), &kCodecClass, &IID_ITLKClassFactory, factory.OutVoid()),
                  TLK_OK);
        ASSERT_EQ(factory->CreateInstance(host.Host(), nullptr, IID_ICodec, codec.OutVoid()), TLK_OK);
        // The compressed format of id 82 in this standard.
        Ref<IDataFormat> format;
        for (int i = 0; i < 200 && !compressed; ++i) {
            IDataFormat* io = format.Get();
            ASSERT_EQ(codec->GetDataFormats(&io), 0u);
            if (!format) format.Reset(io);
            tlk_ulong id = 0;
            DF_SignalStandard_t s = DF_SignalStandard_t(0);
            format->GetTypedProperty(DFA_VcId, &id);
            format->GetTypedProperty(DFA_SignalStandard, &s);
            if (id == 82 && u32(s) == GetParam().standard) compressed.Reset(format->Clone());
        }
        ASSERT_TRUE(compressed);
    }
    void TearDown() override {
        codec.Reset();
        compressed.Reset();
        plugin.Shutdown();
    }

    // The host picture encoded from: the whole frame, interleaved fields.
    standin::HostPicture Source() const {
        return standin::MakeHostPicture(GetParam().standard, 2, GetParam().standard == 8 ? 1 : 2, 1);
    }

    // One host frame (Cb Y0 Cr Y1) through an encode; the coded frame.
    std::vector<u8> Encode(const std::vector<u8>& frame, u32 rowBytes, u32 fieldOrder) {
        codec_test::Uncompressed yuv;
        yuv.signalStandard = GetParam().standard;
        yuv.fieldOrder = fieldOrder;
        Ref<IDataFormat> from(codec_test::NewUncompressedFormat(host, yuv));
        compressed->SetTypedProperty(DFA_IsCompressed, tlkTrue);
        EXPECT_EQ(codec->SetInputOutputDataFormats(from.Get(), compressed.Get()), 0u) << host.DebugLog();
        std::vector<u8> in(frame), coded(1u << 20, 0);
        Ref<IBuffer> src(host.NewMemoryBuffer(in.data(), u32(in.size()), rowBytes, 0));
        Ref<IBuffer> dst(host.NewMemoryBuffer(coded.data(), u32(coded.size()), 0, 0));
        EXPECT_EQ(codec->Process(src.Get(), dst.Get()), 0u) << host.DebugLog();
        tlk_ulong written = 0;
        dst->GetTypedProperty(BDA_3138C9DF, &written);
        coded.resize(written);
        return coded;
    }

    // Decodes into kLines lines at `rowBytes`, every byte `fill` first: Y0
    // Cb Y1 Cr (componentType 0) or 2.14 RGB of `order`.
    bool Decode(const std::vector<u8>& coded, u32 componentType, u32 order, u32 rowBytes, u8 fill,
                std::vector<u8>& picture) {
        codec_test::Uncompressed u;
        u.signalStandard = GetParam().standard;
        u.fieldOrder = GetParam().fieldOrder;
        u.componentOrder = 1;
        if (componentType != 0) {
            u.colorSpace = 2;
            u.componentType = componentType;
            u.componentOrder = order;
            u.chromaSubSampling = 4;
            u.attr6572968B = 1;
            u.attr53CFF8DB = 1;
        }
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

    standin::StandInHost host;
    standin::PluginModule plugin;
    Ref<ICodec> codec;
    Ref<IDataFormat> compressed;
};

// The samples of one MCU row of a Y0 Cb Y1 Cr line (the 8-bit value times
// 64), each level moved by d (per component) and held inside 0..255.
struct Row16 {
    u16 y[16], cb[8], cr[8];
    Row16(const u8* line, int dy = 0, int dcb = 0, int dcr = 0) {
        auto s = [](int v) { return u16(64 * std::max(0, std::min(255, v))); };
        for (int k = 0; k < 8; ++k) {
            y[2 * k] = s(line[4 * k] + dy);
            cb[k] = s(line[4 * k + 1] + dcb);
            y[2 * k + 1] = s(line[4 * k + 2] + dy);
            cr[k] = s(line[4 * k + 3] + dcr);
        }
    }
};

// The 2.14 words of the serving twin for one MCU row: the SSE2 formatter
// maps its clamped 8.8 intermediate with the lowest bit cleared, the scalar
// twin its ten-bit result shifted left by 6.
std::vector<std::array<int, 3>> Closed214(const Row16& m, bool scalar) {
    const rgbw_test::Weights w = rgbw_test::WeightsOf(true);
    std::vector<std::array<int, 3>> out;
    if (scalar) {
        for (const rgb8_test::Rgb& t : rgbw_test::TenBitRow(m.y, m.cb, m.cr, w))
            out.push_back({rgb214_test::Map(t.r << 6), rgb214_test::Map(t.g << 6), rgb214_test::Map(t.b << 6)});
    } else {
        for (const rgbw_test::Q8& q : rgbw_test::Q8Row(m.y, m.cb, m.cr, w))
            out.push_back({rgb214_test::Map(q.c[0] & ~1LL), rgb214_test::Map(q.c[1] & ~1LL),
                           rgb214_test::Map(q.c[2] & ~1LL)});
    }
    return out;
}

// A, R, G, B of pixel p of a 2.14 line.
std::array<int, 4> PixelOf(const u8* line, u32 p, u32 order) {
    int px[4];
    rgb214_test::Words(line, p, order, px);
    return {px[0], px[1], px[2], px[3]};
}

std::string SetUpName(const ::testing::TestParamInfo<SetUp214>& i) {
    return std::to_string(i.param.standard == 2 ? 525 : 625) + "_order" + std::to_string(i.param.fieldOrder);
}

}  // namespace

// The natural test picture: every line the YCbCr decode writes is written in
// both 2.14 pictures and no other; each MCU row whose YCbCr samples lie
// within 2..253 equals the serving twin's closed form of them, alpha 16384;
// and each component lies within the closed forms of libjpeg's raw samples
// (jpeg_read_raw_data) of the same field row moved by one level each way.
// A row stride off 16-byte units gives the same pixels.
TEST_P(Rgb214OnHost, DecodesMatchTheYCbCrDecodeAndLibjpeg) {
    const bool scalar = !CheckProcessorFeatures();
    SCOPED_TRACE(scalar ? "scalar" : "sse2");
    const standin::HostPicture source = Source();
    ASSERT_TRUE(source.valid);
    std::vector<u8> frame(source.frameBytes);
    standin::FillTestPicture(frame.data(), source.width, source.lines, source.rowBytes, 2, 5);
    const std::vector<u8> coded = Encode(frame, source.rowBytes, source.fieldOrder);
    ASSERT_FALSE(coded.empty());
    std::vector<u8> packed;
    ASSERT_TRUE(Decode(coded, 0, 1, 2 * kWidth, 0, packed)) << host.DebugLog();

#if ORVU_TEST_HAVE_LIBJPEG
    const std::vector<jpeg_decode_test::Planes> fields = jpeg_decode_test::DecodeRawFields(coded);
    ASSERT_EQ(fields.size(), 2u);
    ASSERT_EQ(fields[0].width, kWidth);
    jpeg_decode_test::FieldRow last;
    u64 bounded = 0;
#endif

    const u32 aligned = 8 * kWidth, unaligned = 8 * kWidth + 8;
    std::vector<u8> pictures[2], shifted[2];
    const u32 orders[2] = {4, 8};
    for (int o = 0; o < 2; ++o) {
        ASSERT_TRUE(Decode(coded, 8, orders[o], aligned, 0x5A, pictures[o])) << host.DebugLog();
        ASSERT_TRUE(Decode(coded, 8, orders[o], unaligned, 0x5A, shifted[o])) << host.DebugLog();
    }
    u64 written = 0, compared = 0, mcus = 0;
    for (u32 l = 0; l < kLines; ++l) {
        const u8* yl = packed.data() + std::size_t(l) * 2 * kWidth;
        const bool unwritten = std::all_of(yl, yl + 2 * kWidth, [](u8 b) { return b == 0; });
        for (int o = 0; o < 2; ++o) {
            const u8* px = pictures[o].data() + std::size_t(l) * aligned;
            const u8* sx = shifted[o].data() + std::size_t(l) * unaligned;
            ASSERT_TRUE(std::all_of(sx + aligned, sx + unaligned, [](u8 b) { return b == 0x5A; })) << "line " << l;
            if (unwritten) {
                ASSERT_TRUE(std::all_of(px, px + aligned, [](u8 b) { return b == 0x5A; })) << "line " << l;
            } else {
                ASSERT_EQ(std::memcmp(px, sx, aligned), 0) << "line " << l << " differs with the unaligned stride";
            }
        }
        if (unwritten) continue;
        ++written;
#if ORVU_TEST_HAVE_LIBJPEG
        const u8* lj[3] = {nullptr, nullptr, nullptr};
        // Only a blank line the raster adds has no field row.
        if (jpeg_decode_test::FindFieldRow(fields, yl, kWidth, &last)) {
            ++bounded;
            const jpeg_decode_test::Planes& f = fields[last.field];
            lj[0] = f.y.data() + std::size_t(last.row) * kWidth;
            lj[1] = f.cb.data() + std::size_t(last.row) * (kWidth / 2);
            lj[2] = f.cr.data() + std::size_t(last.row) * (kWidth / 2);
        } else {
            const bool blank = std::all_of(yl, yl + 2 * kWidth, [&](const u8& b) { return b == ((&b - yl) % 2 == 0 ? 16 : 128); });
            ASSERT_TRUE(blank) << "line " << l << ": no field row of libjpeg's decode within 1 of it";
        }
        // libjpeg's row as a Y0 Cb Y1 Cr line.
        std::vector<u8> ref(2 * kWidth);
        if (lj[0] != nullptr)
            for (u32 x = 0; x < kWidth; x += 2) {
                ref[2 * x] = lj[0][x];
                ref[2 * x + 1] = lj[1][x / 2];
                ref[2 * x + 2] = lj[0][x + 1];
                ref[2 * x + 3] = lj[2][x / 2];
            }
#endif
        for (u32 m = 0; m < kWidth / 16; ++m) {
            const u8* s = yl + 32 * m;
            ++mcus;
            const bool inside = std::all_of(s, s + 32, [](u8 v) { return v > 1 && v < 254; });
            const auto want = Closed214(Row16(s), scalar);
#if ORVU_TEST_HAVE_LIBJPEG
            std::vector<std::array<int, 3>> lo, hi, loG, hiG;
            if (lj[0] != nullptr) {
                const u8* r = ref.data() + 32 * m;
                lo = Closed214(Row16(r, -1, -1, -1), scalar);
                hi = Closed214(Row16(r, 1, 1, 1), scalar);
                loG = Closed214(Row16(r, -1, 1, 1), scalar);
                hiG = Closed214(Row16(r, 1, -1, -1), scalar);
            }
#endif
            for (int o = 0; o < 2; ++o)
                for (u32 p = 0; p < 16; ++p) {
                    const auto got = PixelOf(pictures[o].data() + std::size_t(l) * aligned, 16 * m + p, orders[o]);
                    ASSERT_EQ(got[0], 16384) << "line " << l << " pixel " << 16 * m + p;
                    for (int k = 0; k < 3; ++k) {
                        if (inside) {
                            ASSERT_EQ(got[1 + k], want[p][k]) << "order " << orders[o] << " line " << l << " pixel "
                                                              << 16 * m + p << " component " << k;
                        }
#if ORVU_TEST_HAVE_LIBJPEG
                        if (lj[0] == nullptr) continue;
                        const int low = k == 1 ? loG[p][1] : lo[p][k], high = k == 1 ? hiG[p][1] : hi[p][k];
                        ASSERT_TRUE(got[1 + k] >= low && got[1 + k] <= high)
                            << "order " << orders[o] << " line " << l << " pixel " << 16 * m + p << " component " << k
                            << ": " << got[1 + k] << " outside " << low << ".." << high << " of libjpeg's samples";
#endif
                    }
                }
            if (inside) ++compared;
        }
    }
    EXPECT_GE(written, 480u);
#if ORVU_TEST_HAVE_LIBJPEG
    EXPECT_GE(bounded, 480u) << "lines held against libjpeg's rows";
#endif
    EXPECT_GT(compared, mcus * 9 / 10) << "most MCU rows are compared";
}

// Studio black and white bars 64 pixels wide (Y 16 and 235, chroma 128):
// every MCU row that decodes to exact black or white in the YCbCr picture
// is R, G, B 0 or 16384 (alpha 16384) in both 2.14 pictures, and both bars
// decode exactly on many rows; a bar row whose level the coding moved by
// one (17, 234 or 236) is grey at that level's 2.14 word.
TEST_P(Rgb214OnHost, StudioBlackAndWhiteBars) {
    const bool scalar = !CheckProcessorFeatures();
    SCOPED_TRACE(scalar ? "scalar" : "sse2");
    const standin::HostPicture source = Source();
    ASSERT_TRUE(source.valid);
    std::vector<u8> frame(source.frameBytes);
    for (u32 l = 0; l < source.lines; ++l)
        for (u32 x = 0; x < source.width; x += 2) {
            u8* p = frame.data() + std::size_t(l) * source.rowBytes + 2 * x;
            p[0] = p[2] = 128;
            p[1] = p[3] = (x / 64) % 2 == 0 ? 16 : 235;
        }
    const std::vector<u8> coded = Encode(frame, source.rowBytes, source.fieldOrder);
    ASSERT_FALSE(coded.empty());
    std::vector<u8> packed;
    ASSERT_TRUE(Decode(coded, 0, 1, 2 * kWidth, 0, packed)) << host.DebugLog();
    for (u32 order : {4u, 8u}) {
        std::vector<u8> picture;
        ASSERT_TRUE(Decode(coded, 8, order, 8 * kWidth, 0x5A, picture)) << host.DebugLog();
        u64 mcus = 0, exact[2] = {0, 0}, bars = 0;
        for (u32 l = 0; l < kLines; ++l) {
            const u8* yl = packed.data() + std::size_t(l) * 2 * kWidth;
            if (std::all_of(yl, yl + 2 * kWidth, [](u8 b) { return b == 0; })) continue;
            for (u32 m = 0; m < kWidth / 16; ++m) {
                const u8* s = yl + 32 * m;
                ++mcus;
                bool grey = true;
                for (int i = 0; i < 32; i += 2) grey = grey && s[i] == s[0] && s[i + 1] == 128;
                const int level = s[0];
                if (!grey || !(std::abs(level - 16) <= 1 || std::abs(level - 235) <= 1)) continue;
                ++bars;
                // Studio black 0, white 16384; a moved level its grey word.
                const int want = level == 16 ? 0 : level == 235 ? 16384 : rgb214_test::Map(level * 256);
                if (level == 16) ++exact[0];
                if (level == 235) ++exact[1];
                for (u32 p = 0; p < 16; ++p) {
                    const auto got = PixelOf(picture.data() + std::size_t(l) * 8 * kWidth, 16 * m + p, order);
                    ASSERT_TRUE(got[0] == 16384 && got[1] == want && got[2] == want && got[3] == want)
                        << "order " << order << " line " << l << " pixel " << 16 * m + p << " level " << level << ": "
                        << got[1] << " " << got[2] << " " << got[3] << ", want " << want;
                }
            }
        }
        EXPECT_GT(bars, mcus * 9 / 10) << "order " << order << ": the bars decode within a level";
        EXPECT_GT(exact[0], mcus / 8) << "exact black rows";
        EXPECT_GT(exact[1], mcus / 8) << "exact white rows";
    }
}

INSTANTIATE_TEST_SUITE_P(SetUps, Rgb214OnHost,
                         ::testing::Values(SetUp214{2, 2}, SetUp214{2, 8}, SetUp214{8, 1}, SetUp214{8, 4}),
                         SetUpName);
