// 2.14 YCbCr frames through the built plug-in on the stand-in host: a host
// frame in 2.14 encodes, through the component's Process, into the frame
// that its 8-bit original gives, and a frame decodes into the 2.14 code of
// its 8-bit decode.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "plugin/codec_test_support.h"
#include "plugin_loader.h"
#include "raster/raster_test_support.h"
#include "transform/yuv16/yuv16_coding.h"

namespace {

using standin::Ref;
using standin::StandInHost;

constexpr GUID kCodecClass = MakeGuid("98E874E8-EA40-42A1-90CF-7304D141B5FF");

// The plug-in stays loaded until the process ends (its aligned-block
// registry lives until exit).
standin::PluginModule& Plugin() {
    static standin::PluginModule* module = new standin::PluginModule;
    return *module;
}

class Yuv16OnHost : public ::testing::Test {
protected:
    void SetUp() override {
        if (!plugin.Loaded()) {
            ASSERT_TRUE(plugin.Load(standin::TestPluginPath())) << plugin.Error();
        }
        plugin.Shutdown();
        ASSERT_EQ(plugin.Startup(host.Host()), TLK_OK);
        ASSERT_EQ(plugin.GetClassFactory(host.Host(), &kCodecClass, &IID_ITLKClassFactory, factory.OutVoid()),
                  TLK_OK);
    }
    void TearDown() override {
        factory.Reset();
        plugin.Shutdown();
    }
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
    // Encodes one host frame through a fresh component; the compressed bytes.
    std::vector<u8> Encode(u32 componentType, u32 vcId, std::vector<u8>& frame, u32 rowBytes, u32 fieldOrder) {
        Ref<ICodec> codec;
        EXPECT_EQ(factory->CreateInstance(host.Host(), nullptr, IID_ICodec, codec.OutVoid()), TLK_OK);
        if (!codec) return {};
        Ref<IDataFormat> compressed(Offered(codec.Get(), vcId, 2));
        EXPECT_TRUE(compressed);
        if (!compressed) return {};
        codec_test::Uncompressed u;
        u.componentType = componentType;
        u.fieldOrder = fieldOrder;
        u.rasterGeometry = 2;
        Ref<IDataFormat> uncompressed(codec_test::NewUncompressedFormat(host, u));
        EXPECT_EQ(codec->SetInputOutputDataFormats(uncompressed.Get(), compressed.Get()), 0u) << host.DebugLog();
        std::vector<u8> out(600000, 0);
        Ref<IBuffer> in(host.NewMemoryBuffer(frame.data(), u32(frame.size()), rowBytes, 0));
        in->SetTypedProperty(BDA_A6D702CF, tlkFalse);
        Ref<IBuffer> dst(host.NewMemoryBuffer(out.data(), u32(out.size()), 0, 0));
        EXPECT_EQ(codec->Process(in.Get(), dst.Get()), 0u) << host.DebugLog();
        tlk_ulong written = 0;
        dst->GetTypedProperty(BDA_3138C9DF, &written);
        out.resize(written);
        return out;
    }

    // Decodes a compressed frame through a fresh component into `picture`;
    // Process's answer.
    u32 Decode(u32 componentType, u32 vcId, std::vector<u8>& frame, std::vector<u8>& picture, u32 rowBytes,
               u32 fieldOrder) {
        Ref<ICodec> codec;
        EXPECT_EQ(factory->CreateInstance(host.Host(), nullptr, IID_ICodec, codec.OutVoid()), TLK_OK);
        if (!codec) return 1000;
        Ref<IDataFormat> compressed(Offered(codec.Get(), vcId, 2));
        if (!compressed) return 1001;
        codec_test::Uncompressed u;
        u.componentType = componentType;
        u.fieldOrder = fieldOrder;
        u.rasterGeometry = 2;
        Ref<IDataFormat> uncompressed(codec_test::NewUncompressedFormat(host, u));
        const u32 setUp = codec->SetInputOutputDataFormats(compressed.Get(), uncompressed.Get());
        EXPECT_EQ(setUp, 0u) << host.DebugLog();
        if (setUp != 0) return setUp;
        Ref<IBuffer> in(host.NewMemoryBuffer(frame.data(), u32(frame.size()), 0, 0));
        Ref<IBuffer> out(host.NewMemoryBuffer(picture.data(), u32(picture.size()), rowBytes, 0));
        out->SetTypedProperty(BDA_A6D702CF, tlkFalse);
        return codec->Process(in.Get(), out.Get());
    }

    StandInHost host;
    standin::PluginModule& plugin = Plugin();
    Ref<ITLKClassFactory> factory;
};

}  // namespace

TEST_F(Yuv16OnHost, A2_14FrameEncodesAsItsEightBitOriginal) {
    // A two-field 525-line frame, 720 pixels, Cb Y0 Cr Y1, fields stored one
    // after the other, 248 lines each: smooth content with some noise.
    const u32 width = 720, lines = 2 * 248;
    std::vector<u8> eight(std::size_t(2) * width * lines);
    std::mt19937 rng(214);
    for (u32 y = 0; y < lines; ++y)
        for (u32 i = 0; i < 2 * width; ++i) {
            const int base = i % 2 == 0 ? 128 + int((i / 4) % 60) - 30 : 40 + int((i / 2 + 3 * y) % 180);
            eight[std::size_t(y) * 2 * width + i] = u8(base + int(rng() % 9) - 4);
        }
    std::vector<u8> fixed(2 * eight.size());
    for (std::size_t i = 0; i < eight.size(); ++i) {
        i16 v;
        if (i % 2 == 0) ChromaToFixed2_14(u16(eight[i] * 256), &v);  // Cb or Cr
        else ScaleToFixed2_14(u16(eight[i] * 256), &v);
        std::memcpy(fixed.data() + 2 * i, &v, 2);
    }
    const std::vector<u8> a = Encode(1, 82, eight, 2 * width, 4);
    const std::vector<u8> b = Encode(8, 82, fixed, 4 * width, 4);
    ASSERT_GT(a.size(), 1000u);
    EXPECT_EQ(a, b) << host.DebugLog();
}

TEST_F(Yuv16OnHost, AFrameDecodesIntoTheCodeOfItsEightBitDecode) {
    const u32 width = 720, lines = 2 * 248;
    std::vector<u8> eight(std::size_t(2) * width * lines);
    std::mt19937 rng(1402);
    for (u32 y = 0; y < lines; ++y)
        for (u32 i = 0; i < 2 * width; ++i)
            eight[std::size_t(y) * 2 * width + i] =
                u8((i % 2 == 0 ? 100 + (i / 8) % 50 : 30 + (i / 2 + y) % 200) + int(rng() % 5));
    std::vector<u8> frame = Encode(1, 82, eight, 2 * width, 4);
    ASSERT_GT(frame.size(), 1000u);
    std::vector<u8> bytes(eight.size() + 4096, 0x5A), words(2 * eight.size() + 8192, 0x5A);
    ASSERT_EQ(Decode(1, 82, frame, bytes, 2 * width, 4), 0u) << host.DebugLog();
    ASSERT_EQ(Decode(8, 82, frame, words, 4 * width, 4), 0u) << host.DebugLog();
    // Wherever the 8-bit decode wrote, the 2.14 decode wrote the code of a
    // level within one of it (the SSE2 twins write 1..254 and 2..255).
    std::size_t compared = 0, bad = 0;
    for (std::size_t i = 0; i < eight.size(); ++i) {
        i16 w;
        std::memcpy(&w, words.data() + 2 * i, 2);
        const u8 b = bytes[i];
        bool ok = false;
        for (int d = -1; d <= 1 && !ok; ++d) {
            const int level = int(b) + d;
            if (level < 0 || level > 255) continue;
            ok = w == (i % 2 == 0 ? yuv16::Chroma2_14(u32(level) * 256) : yuv16::Luma2_14(u32(level) * 256));
        }
        ++compared;
        if (!ok) ++bad;
    }
    EXPECT_GT(compared, 0u);
    EXPECT_EQ(bad, 0u);
}
