// The compressed formats the codec component offers (ICodec slot 87),
// through the built plug-in on the stand-in host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec_test_support.h"
#include "plugin_loader.h"

namespace {

using codec_test::Texts;
using standin::ObjectKind;
using standin::Ref;
using standin::StandInHost;

// The class asked of the plug-in for the codec object; the other id is only compared with what the
// formats report as their encoder and decoder.
constexpr GUID kCodecClass = MakeGuid("98E874E8-EA40-42A1-90CF-7304D141B5FF");
constexpr GUID kComponentClass = MakeGuid("7A541372-3E1E-4953-BB4A-0974010E83E6");

// One format as read back through the data format object, copied out because Walk reuses that
// object for the next one.
struct Offered {
    u32 vcId;
    u32 standard;
    std::string name;
};

// Gives each test a freshly started plug-in and one codec object, then checks in TearDown that no
// object or reference is left on the host.
class CodecFormats : public ::testing::Test {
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
        // Drops whatever startup and creation wrote, so the text checks see only what
        // GetDataFormats writes.
        host.ClearDebugTexts();
    }
    void TearDown() override {
        // The codec must go before Shutdown and the counts below; as a member it would otherwise
        // live until the fixture is destroyed and show up as a leak.
        codec.Reset();
        plugin.Shutdown();
        EXPECT_EQ(plugin.CanUnloadNow(host.Host()), TLK_OK);
        EXPECT_EQ(host.LiveObjects(), 0u) << host.DescribeLiveObjects();
        EXPECT_EQ(host.OutstandingReferences(), 0u);
    }

    // Walks the whole list with one object; the answers of every call.
    std::vector<Offered> Walk(std::vector<CodecResult_t>* answers = nullptr) {
        std::vector<Offered> offered;
        Ref<IDataFormat> format;
        // The bound only stops a list that never ends; a full walk takes 67 calls.
        for (int i = 0; i < 200; ++i) {
            // Null on the first pass, which makes the codec hand out an object at the start of the
            // list; later passes give the same object back to be refilled.
            IDataFormat* io = format.Get();
            const CodecResult_t r = codec->GetDataFormats(&io);
            if (!format) format.Reset(io);
            // Recorded before the break, so the answer that ends the walk is included.
            if (answers != nullptr) answers->push_back(r);
            if (r != 0) break;
            Offered o{};
            tlk_ulong vcId = 0;
            DF_SignalStandard_t standard = DF_SignalStandard_t(0);
            char name[256] = {};
            // Passed by address, so it is set to the full buffer size again on every pass.
            u32 length = sizeof name;
            format->GetTypedProperty(DFA_VcId, &vcId);
            format->GetTypedProperty(DFA_SignalStandard, &standard);
            format->GetTypedProperty(DFA_Name, name, &length);
            o.vcId = vcId;
            o.standard = standard;
            o.name = name;
            offered.push_back(o);
        }
        return offered;
    }

    // Members are destroyed in reverse order, so the host outlives the plug-in and the codec.
    StandInHost host;
    standin::PluginModule plugin;
    Ref<ICodec> codec;
};

}  // namespace

TEST_F(CodecFormats, OffersSixtySixFormatsInAscendingIdWith525First) {
    std::vector<CodecResult_t> answers;
    const std::vector<Offered> offered = Walk(&answers);
    // 33 rows, each offered under two standards, give the 66 formats. Names repeat (ids 76 and 98
    // are both "2:1"), so the id has to be compared as well.
    const std::vector<std::pair<u32, const char*>> ids = {
        {32, "TQS70"},  {33, "TQS70B"}, {44, "TQS4m"},  {47, "TQS2m"},  {48, "TQS71"},
        {50, "TQS75"},  {51, "TQS75B"}, {52, "TQS12"},  {55, "TQS6m"},  {56, "TQS3s"},
        {57, "TQS4s"},  {58, "TQS6s"},  {59, "TQS8s"},  {70, "TQS2s"},  {72, "TQS77"},
        {73, "TQS9s"},  {74, "TQS3m"},  {75, "10:1"},   {76, "2:1"},    {77, "3:1"},
        {78, "15:1s"},  {79, "4:1s"},   {80, "2:1s"},   {82, "20:1"},   {97, "3:1"},
        {98, "2:1"},    {102, "35:1"},  {103, "14:1"},  {104, "28:1"},  {110, "10:1m"},
        {111, "4:1m"},  {112, "8:1m"},  {113, "3:1m"}};
    // Must stop the test on a mismatch, since the loop indexes up to 65 without checking.
    ASSERT_EQ(offered.size(), 66u);
    for (size_t i = 0; i < ids.size(); ++i) {
        for (u32 k = 0; k < 2; ++k) {
            // Both standards of an id are neighbours, 2 before 8: i = 1, k = 1 reads offered[3],
            // id 33 with standard 8.
            const Offered& o = offered[2 * i + k];
            EXPECT_EQ(o.vcId, ids[i].first) << i;
            EXPECT_EQ(o.standard, k == 0 ? 2u : 8u) << i;
            EXPECT_EQ(o.name, ids[i].second) << i;
        }
    }
    // 66 zeros and the closing 29. Reaching the end is a normal answer, so no text is written for
    // it.
    ASSERT_EQ(answers.size(), 67u);
    EXPECT_EQ(answers.back(), 29u);
    EXPECT_TRUE(Texts(host, 'A').empty());
}

TEST_F(CodecFormats, ListIsBuiltOnceAndNamesTheComponentClass) {
    ASSERT_EQ(Walk().size(), 66u);
    // Taken after the first walk, so it already holds the list's own formats; a rebuild would
    // raise it by far more than the one object the second walk receives.
    const u32 created = host.Created(ObjectKind::DataFormat);
    // A second walk with a new object reuses the list.
    ASSERT_EQ(Walk().size(), 66u);
    EXPECT_EQ(host.Created(ObjectKind::DataFormat), created + 1);

    IDataFormat* first = nullptr;
    ASSERT_EQ(codec->GetDataFormats(&first), 0u);
    // Holds the reference for release at the end of the test, while the raw pointer stays usable
    // for the calls below.
    Ref<IDataFormat> held(first);
    Ref<IDataFormatList> list;
    ASSERT_EQ(first->QueryInterface(IID_DataFormatList, list.OutVoid()), TLK_OK);
    GUID encoder{}, decoder{};
    list->GetEncoderClassId(&encoder);
    list->GetDecoderClassId(&decoder);
    EXPECT_EQ(encoder, kComponentClass);
    EXPECT_EQ(decoder, kComponentClass);
    // After the last format every call answers 29 again.
    CodecResult_t r = 0;
    // One format is already taken, so 65 more calls answer 0 and the 66th (i = 65) answers 29,
    // within the bound of 70.
    for (int i = 0; i < 70 && r == 0; ++i) r = codec->GetDataFormats(&first);
    EXPECT_EQ(r, 29u);
    // The position stays at the end and does not wrap round to the first format.
    EXPECT_EQ(codec->GetDataFormats(&first), 29u);
}

TEST_F(CodecFormats, NullIoAnswersZero) {
    EXPECT_EQ(codec->GetDataFormats(nullptr), 0u);
    EXPECT_GT(host.Created(ObjectKind::DataFormat), 0u);  // the list was built all the same
}

TEST_F(CodecFormats, WithoutFactoryNothingIsBuiltAndTheNextCallTriesAgain) {
    // The host itself refuses the factory interface, so the build fails before any format is asked
    // for.
    host.SetQueryResult(ObjectKind::Host, IID_ComponentFactory, TLKResult(0x80004444u));
    IDataFormat* io = nullptr;
    EXPECT_NE(codec->GetDataFormats(&io), 0u);
    EXPECT_EQ(io, nullptr);
    // Comparing whole vectors also proves that the message is written exactly once to each output.
    EXPECT_EQ(Texts(host, 'A'), std::vector<std::string>{"CMCodec : Error getting component factory\n"});
    EXPECT_EQ(Texts(host, 'B'), std::vector<std::string>{"CMCodec : Error getting component factory\n"});
    EXPECT_EQ(host.Created(ObjectKind::DataFormat), 0u);
    host.ClearFailures();
    // The same codec object is used, so a failed attempt must not be remembered as an empty or
    // finished list.
    EXPECT_EQ(Walk().size(), 66u);
}

namespace {
// Data-format creations asked of the host's factory so far.
size_t DataFormatCreations(const StandInHost& host) {
    size_t n = 0;
    for (const auto& call : host.Calls(ObjectKind::ComponentFactory, "CreateInstance"))
        if (call.guid == CLSID_DataFormat) ++n;
    return n;
}
}  // namespace

// The call whose build fails reports it, answers 1 and hands out nothing; it
// does not build a second time. The next call builds again.
TEST_F(CodecFormats, FailedBuildRunsOncePerCallAndTheNextCallBuildsAgain) {
    host.ClearCalls();
    // Failing midway, not at the first creation, leaves a partial list that the codec has to
    // release.
    host.FailCreation(CLSID_DataFormat, TLKResult(0x80000002u), 10);
    IDataFormat* io = nullptr;
    EXPECT_EQ(codec->GetDataFormats(&io), 1u);
    EXPECT_EQ(io, nullptr);
    EXPECT_EQ(Texts(host, 'A'), std::vector<std::string>{"CMCodec : Error creating CDF list\n"});
    EXPECT_EQ(Texts(host, 'B'), std::vector<std::string>{"CMCodec : Error creating CDF list\n"});
    // One build: ten formats made, the eleventh refused.
    EXPECT_EQ(DataFormatCreations(host), 11u);
    EXPECT_EQ(host.LiveObjects(ObjectKind::DataFormat), 0u) << host.DescribeLiveObjects();

    host.ClearFailures();
    // Without this the 11 earlier requests would be added to the next count, giving 77.
    host.ClearCalls();
    host.ClearDebugTexts();
    EXPECT_EQ(Walk().size(), 66u);
    // Resuming after the ten formats made earlier would ask for only 56.
    EXPECT_EQ(DataFormatCreations(host), 66u);  // built once more, in full
    EXPECT_TRUE(Texts(host, 'A').empty());
}
