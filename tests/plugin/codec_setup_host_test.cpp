// Format set-up and frame refusals of the codec component, through the
// built plug-in on the stand-in host.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "codec_test_support.h"
#include "plugin_loader.h"

namespace {

using codec_test::NewCompressedFormat;
using codec_test::NewUncompressedFormat;
using codec_test::Texts;
using codec_test::Uncompressed;
using standin::ObjectKind;
using standin::Ref;
using standin::StandInHost;

constexpr GUID kCodecClass = MakeGuid("98E874E8-EA40-42A1-90CF-7304D141B5FF");

class CodecOnHost : public ::testing::Test {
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
        host.ClearDebugTexts();
        host.ClearCalls();
    }
    void TearDown() override {
        codec.Reset();
        plugin.Shutdown();
        EXPECT_EQ(plugin.CanUnloadNow(host.Host()), TLK_OK);
        EXPECT_EQ(host.LiveObjects(), 0u) << host.DescribeLiveObjects();
        EXPECT_EQ(host.OutstandingReferences(), 0u);
    }

    // The same texts on both channels.
    void ExpectTexts(const std::vector<std::string>& expected) {
        EXPECT_EQ(Texts(host, 'A'), expected);
        EXPECT_EQ(Texts(host, 'B'), expected);
    }

    StandInHost host;
    standin::PluginModule plugin;
    Ref<ICodec> codec;
};

enum class Pair { EncodeDefault, TwoCompressed, TwoUncompressed, InvalidIn, InvalidOut,
                  MetadataIn, MetadataOut, Refused, UnknownId, MissingIn, MissingOut, Stopped };

struct SetUpCase {
    const char* label;
    Pair pair;
    Uncompressed uncompressed;
    u32 vcId;
    CodecResult_t result;
    std::vector<std::string> texts;
    CodecResult_t frame;  // Process afterwards: 32 while no operation was chosen, else 39
};

void PrintTo(const SetUpCase& c, std::ostream* os) { *os << c.label; }

Uncompressed With(void (*change)(Uncompressed&)) {
    Uncompressed u;
    change(u);
    return u;
}

class CodecSetUpTable : public CodecOnHost, public ::testing::WithParamInterface<SetUpCase> {};

const char* const kInvalidOperation = "SetInputOutputDataFormats: Invalid Codec operation\n";
const char* const kTranslateEncode = "Translate Encode Parameters could not be done.\n";

}  // namespace

TEST_P(CodecSetUpTable, ResultAndTextOnBothChannels) {
    const SetUpCase& c = GetParam();
    Ref<IDataFormat> uncompressed(NewUncompressedFormat(host, c.uncompressed));
    Ref<IDataFormat> compressed(NewCompressedFormat(host, c.vcId));
    IDataFormat* in = uncompressed.Get();
    IDataFormat* out = compressed.Get();
    switch (c.pair) {
        case Pair::TwoCompressed: in = out; break;
        case Pair::TwoUncompressed: out = in; break;
        case Pair::InvalidIn: standin::SetValidity(in, standin::Validity::Invalid); break;
        case Pair::InvalidOut: standin::SetValidity(out, standin::Validity::Invalid); break;
        case Pair::MetadataIn: in->SetTypedProperty(DFA_IsMetadata, tlkTrue); break;
        case Pair::MetadataOut: out->SetTypedProperty(DFA_IsMetadata, tlkTrue); break;
        case Pair::MissingIn: in = nullptr; break;
        case Pair::MissingOut: out = nullptr; break;
        case Pair::Stopped: plugin.Shutdown(); break;
        default: break;
    }
    host.ClearCalls();
    EXPECT_EQ(codec->SetInputOutputDataFormats(in, out), c.result);
    ExpectTexts(c.texts);
    if (c.pair == Pair::InvalidIn || c.pair == Pair::InvalidOut) {
        // Nothing is read from either format.
        for (const auto& call : host.Calls(ObjectKind::DataFormat))
            EXPECT_NE(call.method.rfind("GetTypedProperty_", 0), 0u) << call.method;
    }
    // The component is not ready: a frame is refused.
    host.ClearDebugTexts();
    Ref<IBuffer> a(host.NewBuffer()), b(host.NewBuffer());
    EXPECT_EQ(codec->Process(a.Get(), b.Get()), c.frame);
    ExpectTexts({c.frame == 32 ? "Invalid Codec operation\n" : "Transmogrifer not initialized\n"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CodecSetUpTable,
    ::testing::Values(
        SetUpCase{"TwoCompressed", Pair::TwoCompressed, {}, 82, 1, {kInvalidOperation}, 32},
        SetUpCase{"TwoUncompressed", Pair::TwoUncompressed, {}, 82, 1, {kInvalidOperation}, 32},
        SetUpCase{"InvalidIn", Pair::InvalidIn, {}, 82, 23, {}, 32},
        SetUpCase{"InvalidOut", Pair::InvalidOut, {}, 82, 23, {}, 32},
        SetUpCase{"MetadataIn", Pair::MetadataIn, {}, 82, 3, {"Operation not supported\n"}, 32},
        SetUpCase{"MetadataOut", Pair::MetadataOut, {}, 82, 3, {"Operation not supported\n"}, 32},
        SetUpCase{"NoRowAccepts", Pair::Refused, With([](Uncompressed& u) { u.fieldOrder = 1; }),
                  82, 23, {kTranslateEncode}, 39},
        SetUpCase{"ColourSpaceZero", Pair::Refused, With([](Uncompressed& u) { u.colorSpace = 0; }),
                  82, 23, {kTranslateEncode}, 39},
        SetUpCase{"UnknownCompressionId", Pair::UnknownId, {}, 81, 23, {kTranslateEncode}, 39},
        SetUpCase{"MissingIn", Pair::MissingIn, {}, 82, 1, {}, 32},
        SetUpCase{"MissingOut", Pair::MissingOut, {}, 82, 1, {}, 32},
        SetUpCase{"ModuleStopped", Pair::Stopped, {}, 82, 30,
                  {"HDCodec:Codec not initialized\n", kTranslateEncode}, 39}),
    [](const ::testing::TestParamInfo<SetUpCase>& info) { return std::string(info.param.label); });

TEST_F(CodecOnHost, DecodeDirectionTranslatesTheSamePair) {
    Ref<IDataFormat> uncompressed(NewUncompressedFormat(host, With([](Uncompressed& u) { u.componentOrder = 64; })));
    Ref<IDataFormat> compressed(NewCompressedFormat(host));
    EXPECT_EQ(codec->SetInputOutputDataFormats(compressed.Get(), uncompressed.Get()), 23u);
    ExpectTexts({"Translate Decode Parameters could not be done.\n"});
}

// The translation reads the pair once for the whole set-up: the thirteen
// attributes of the uncompressed format, then the compressed format's, the
// compression id and standard first, then those of its coded raster.
TEST_F(CodecOnHost, TranslationReadsTheThirteenAttributesInOrder) {
    Ref<IDataFormat> uncompressed(NewUncompressedFormat(host, With([](Uncompressed& u) { u.fieldOrder = 1; })));
    Ref<IDataFormat> compressed(NewCompressedFormat(host));
    host.ClearCalls();
    EXPECT_EQ(codec->SetInputOutputDataFormats(uncompressed.Get(), compressed.Get()), 23u);
    std::vector<std::string> reads;
    for (const auto& call : host.Calls(ObjectKind::DataFormat)) {
        if (call.method.rfind("GetTypedProperty_", 0) != 0) continue;
        const bool fromIn = call.object == standin::IdOf(uncompressed.Get());
        reads.push_back(std::string(fromIn ? "in." : "out.") + call.method.substr(17) + " " +
                        standin::GuidText(call.guid));
    }
    using standin::GuidText;
    const std::vector<std::string> expected = {
        "out.Bool " + GuidText(DFA_IsMetadata),
        "in.Bool " + GuidText(DFA_IsMetadata),
        "in.Bool " + GuidText(DFA_IsCompressed),
        "out.Bool " + GuidText(DFA_IsCompressed),
        "in.ColorSpace " + GuidText(DFA_ColorSpace),
        "in.ColorComponentOrder " + GuidText(DFA_ColorComponentOrder),
        "in.ChromaSubSampling " + GuidText(DFA_ChromaSubSampling),
        "in.Resolution " + GuidText(DFA_Resolution),
        "in.SignalStandard " + GuidText(DFA_SignalStandard),
        "in.ComponentType " + GuidText(DFA_ComponentType),
        "in.ComponentRangeType " + GuidText(DFA_ComponentRangeType),
        "in.BufferFieldOrder " + GuidText(DFA_BufferFieldOrder),
        "in.BufferLineOrientation " + GuidText(DFA_BufferLineOrientation),
        "in.RasterGeometryType " + GuidText(DFA_RasterGeometryType),
        "in.Bool " + GuidText(DFA_6572968B),
        "in.ULong " + GuidText(DFA_57D0A982),
        "in.Bool " + GuidText(DFA_53CFF8DB),
        "out.ULong " + GuidText(DFA_VcId),
        "out.SignalStandard " + GuidText(DFA_SignalStandard),
        "out.Text " + GuidText(DFA_Name),
        "out.ULong " + GuidText(DFA_FieldCount),
        "out.ULong " + GuidText(DFA_BufferWidth),
        "out.ULong " + GuidText(DFA_BufferHeight),
        "out.CompressedFrameType " + GuidText(DFA_FrameType),
        "out.Text " + GuidText(DFA_Family),
        "out.ULong " + GuidText(DFA_C802B519),
        "out.ULong " + GuidText(DFA_CompressionFactor),
        "out.ULong " + GuidText(DFA_D7DCEB23),
        "out.ULong " + GuidText(DFA_LineAdjust1),
        "out.ULong " + GuidText(DFA_LineAdjust2),
        "out.ULong " + GuidText(DFA_74965E20),
        "out.FrameLayout " + GuidText(DFA_FrameLayout),
        "out.ULong " + GuidText(DFA_FirstStoredLine1),
        "out.ULong " + GuidText(DFA_FirstStoredLine2),
    };
    EXPECT_EQ(reads, expected) << host.DescribeCalls();
}

TEST_F(CodecOnHost, ProcessBeforeAnySetUp) {
    Ref<IBuffer> a(host.NewBuffer()), b(host.NewBuffer());
    EXPECT_EQ(codec->Process(a.Get(), b.Get()), 32u);
    ExpectTexts({"Invalid Codec operation\n"});
}

TEST_F(CodecOnHost, ProcessAfterAFailedTranslationHasNoTransmogrifier) {
    Ref<IDataFormat> uncompressed(NewUncompressedFormat(host));
    Ref<IDataFormat> compressed(NewCompressedFormat(host, 200));
    EXPECT_EQ(codec->SetInputOutputDataFormats(uncompressed.Get(), compressed.Get()), 23u);
    host.ClearDebugTexts();
    std::vector<u8> data(64);
    Ref<IBuffer> a(host.NewMemoryBuffer(data.data(), 32)), b(host.NewMemoryBuffer(data.data() + 32, 32));
    host.ClearCalls();
    EXPECT_EQ(codec->Process(a.Get(), b.Get()), 39u);
    ExpectTexts({"Transmogrifer not initialized\n"});
    EXPECT_TRUE(host.Calls(ObjectKind::Buffer).empty()) << host.DescribeCalls();
}

TEST_F(CodecOnHost, OwnPropertiesOnceATranslationChoseAnOperation) {
    tlk_ulong value = 0;
    EXPECT_EQ(codec->GetTypedProperty_ULong(CP_C4D47A33, &value), 32u);
    // Even a translation that fails chooses the operation.
    Ref<IDataFormat> uncompressed(NewUncompressedFormat(host));
    Ref<IDataFormat> compressed(NewCompressedFormat(host, 200));
    EXPECT_EQ(codec->SetInputOutputDataFormats(uncompressed.Get(), compressed.Get()), 23u);
    EXPECT_EQ(codec->GetTypedProperty_ULong(CP_C4D47A33, &value), 0u);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(codec->SetNumericProperty_ULong(CP_C4D47A33, 5), 0u);
    value = 0;
    EXPECT_EQ(codec->GetTypedProperty_ULong(CP_C4D47A33, &value), 0u);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(codec->GetTypedProperty_ULong(CP_174C05E3, &value), 0u);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(codec->SetNumericProperty_ULong(CP_174C05E3, 5), 42u);
    EXPECT_EQ(codec->SetNumericProperty_UShort(CP_5DDB94CE, 5), 0u);
    u16 us = 0;
    EXPECT_EQ(codec->GetTypedProperty_UShort(CP_5DDB94CE, &us), 0u);
    EXPECT_EQ(us, 0x7FFFu);
    EXPECT_EQ(codec->SetNumericProperty_UShort(CP_9D9F7D11, 5), 42u);
}

TEST_F(CodecOnHost, DebugViewAnswersNotInitialisedBeforeASetUp) {
    Ref<ICMDebug> debug;
    ASSERT_EQ(codec->QueryInterface(IID_ICMDebug, debug.OutVoid()), TLK_OK);
    u32 last = 77;
    EXPECT_EQ(debug->GetLastError(&last), 30u);
    EXPECT_EQ(last, 77u);
    char text[256] = "unchanged";
    EXPECT_EQ(debug->GetErrorText(-1, text, sizeof text), 30u);
    EXPECT_STREQ(text, "unchanged");
}

// Each compared attribute of the uncompressed format names one value of its
// enumeration. One that carries further bits (every bit, or one past the
// vocabulary) passes the table's masks, but the engine and the raster would
// each read a layout of their own from it (an 8-bit ARGB decode with
// component type 0xFFFFFFFF sized its raster for no layout and the engine
// wrote whole fields past it): the translation refuses it with 23, in both
// directions, for YCbCr and RGB formats alike; the plain format is taken.
TEST_F(CodecOnHost, AnUncompressedAttributeWithSeveralBitsIsRefused) {
    Ref<IDataFormat> offered, format;  // the codec copies each next format into the one object
    for (int i = 0; i < 200 && !offered; ++i) {
        IDataFormat* io = format.Get();
        if (codec->GetDataFormats(&io) != 0) break;
        if (!format) format.Reset(io);
        tlk_ulong id = 0;
        DF_SignalStandard_t standard = DF_SignalStandard_t(0);
        format->GetTypedProperty(DFA_VcId, &id);
        format->GetTypedProperty(DFA_SignalStandard, &standard);
        if (id == 82 && standard == 2) offered.Reset(format->Clone());
    }
    ASSERT_TRUE(offered);
    offered->SetTypedProperty(DFA_IsCompressed, tlkTrue);
    auto setUp = [&](const Uncompressed& u, bool decode) {
        Ref<IDataFormat> uncompressed(NewUncompressedFormat(host, u));
        return decode ? codec->SetInputOutputDataFormats(offered.Get(), uncompressed.Get())
                      : codec->SetInputOutputDataFormats(uncompressed.Get(), offered.Get());
    };
    u32 Uncompressed::* const fields[] = {
        &Uncompressed::colorSpace,     &Uncompressed::componentOrder, &Uncompressed::chromaSubSampling,
        &Uncompressed::resolution,     &Uncompressed::signalStandard, &Uncompressed::componentType,
        &Uncompressed::componentRange, &Uncompressed::fieldOrder,     &Uncompressed::lineOrientation,
        &Uncompressed::rasterGeometry};
    const Uncompressed argb = With([](Uncompressed& u) {
        u.colorSpace = 2;
        u.componentOrder = 4;
        u.chromaSubSampling = 4;
        u.attr6572968B = 1;
        u.attr53CFF8DB = 1;
    });
    for (const Uncompressed& base : {Uncompressed{}, argb})
        for (bool decode : {false, true}) {
            EXPECT_EQ(setUp(base, decode), 0u) << host.DebugLog();
            for (size_t f = 0; f < std::size(fields); ++f)
                for (u32 extra : {0xFFFFFFFFu, 1u << 30}) {
                    Uncompressed u = base;
                    u.*fields[f] |= extra;
                    EXPECT_EQ(setUp(u, decode), 23u) << "field " << f << " | " << extra << (decode ? " decode" : " encode")
                                                     << " colour space " << base.colorSpace;
                }
        }
}
