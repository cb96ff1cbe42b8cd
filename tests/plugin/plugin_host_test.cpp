// The built plug-in, loaded by the stand-in host through its six exports:
// start and stop, registration, the class factory, creation and release of
// codec components.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin_loader.h"
#include "stand_in_host.h"

namespace {

using standin::ObjectKind;
using standin::Ref;
using standin::StandInHost;

// The ids are literals, and the registration tests compare what the plug-in hands to the host with
// them, so an id changed on the plug-in side alone fails a comparison here.
constexpr GUID kPluginId = MakeGuid("16D5A5B7-D9C3-4A50-8397-D946EDB4DDAF");
constexpr GUID kVendorId = MakeGuid("15B67E7A-7FC5-11D6-B0F5-00306542A024");
constexpr GUID kNameId1 = MakeGuid("3C099C4A-7FD2-11D6-9AEF-00306542A024");
constexpr GUID kNameId2 = MakeGuid("40C6B9BA-7103-11D6-BB30-0030658A6504");
constexpr GUID kComponentClass = MakeGuid("7A541372-3E1E-4953-BB4A-0974010E83E6");
constexpr GUID kComponentType = MakeGuid("D5960204-709B-11D6-91B2-0030658A6504");
constexpr GUID kCodecClass = MakeGuid("98E874E8-EA40-42A1-90CF-7304D141B5FF");
constexpr GUID kCP_C4D47A33 = MakeGuid("C4D47A33-D369-4D5B-A79C-95D13D927A82");
constexpr GUID kCP_174C05E3 = MakeGuid("174C05E3-9072-45F6-974C-80ECEF815A5C");
constexpr GUID kCP_5DDB94CE = MakeGuid("5DDB94CE-6987-43C3-A2E9-52435A0618F0");
constexpr GUID kCP_9D9F7D11 = MakeGuid("9D9F7D11-6160-4CFF-894D-BCC65DD7877D");
// The codec has no answer of its own for this id: the ULong and UShort getters return 42 for it,
// while some kCP_ ids get 0 or 32.
constexpr GUID kAnyProperty = MakeGuid("01234567-89AB-CDEF-0123-456789ABCDEF");

// Keeps only the text of each entry, so a channel's whole output can be compared with one vector,
// number and order of lines included. The level is dropped and has to be checked on DebugTexts
// itself.
std::vector<std::string> Texts(const StandInHost& host, char channel) {
    std::vector<std::string> texts;
    for (const auto& t : host.DebugTexts(channel)) texts.push_back(t.text);
    return texts;
}

// Loads the plug-in for one test; the module is stopped before and after.
class PluginHost : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp makes gtest skip the test body but still run TearDown, which is why
    // TearDown asks Loaded() before it calls any export.
    void SetUp() override {
        ASSERT_TRUE(plugin.Load(standin::TestPluginPath())) << plugin.Error();
        // Gives every test a stopped module to begin with, whatever state it was in after loading.
        // Stopping a stopped module is allowed, as the first test below checks, so no condition is
        // needed.
        plugin.Shutdown();
    }
    // Runs after the locals of the test body are gone, so each Ref held there has already been
    // released and whatever is still alive is a leak.
    void TearDown() override {
        if (plugin.Loaded()) {
            // The stop has to come before the host counts below: a started module holds a
            // reference to the component factory, which would otherwise show up as outstanding.
            plugin.Shutdown();
            EXPECT_EQ(plugin.CanUnloadNow(host.Host()), TLK_OK) << "plug-in objects left alive";
        }
        // These checks need no loaded module. The reference count and the object count are checked
        // separately, and the description names what is left.
        EXPECT_EQ(host.OutstandingReferences(), 0u) << host.DescribeLiveObjects();
        EXPECT_EQ(host.LiveObjects(), 0u) << host.DescribeLiveObjects();
    }

    // A class factory of the codec class.
    Ref<ITLKClassFactory> Factory() {
        // EXPECT is used because gtest's ASSERT macros work only in functions returning void.
        // After a failure the Ref comes back empty, so callers test it before use.
        Ref<ITLKClassFactory> factory;
        EXPECT_EQ(plugin.GetClassFactory(host.Host(), &kCodecClass, &IID_ITLKClassFactory,
                                         factory.OutVoid()),
                  TLK_OK);
        return factory;
    }

    // The factory reference ends with this function, so afterwards the codec alone keeps the
    // module in use. If there is no factory or the creation fails, the Ref is empty and the
    // caller's ASSERT_TRUE ends the test.
    Ref<ICodec> NewCodec() {
        Ref<ITLKClassFactory> factory = Factory();
        Ref<ICodec> codec;
        if (!factory) return codec;
        EXPECT_EQ(factory->CreateInstance(host.Host(), nullptr, IID_ICodec, codec.OutVoid()), TLK_OK);
        return codec;
    }

    // Members are destroyed in reverse order of declaration, so with the host declared first the
    // plug-in goes away while the host still exists. Keep this order.
    StandInHost host;
    standin::PluginModule plugin;
};

}  // namespace

// A start without a host is accepted, and so is a stop of a module that is already stopped; the
// fixture relies on the latter in every test.
TEST_F(PluginHost, StartWithoutHostAndStopAnswerZero) {
    EXPECT_EQ(plugin.Startup(nullptr), TLK_OK);
    EXPECT_EQ(plugin.Shutdown(), TLK_OK);
    EXPECT_EQ(plugin.Shutdown(), TLK_OK);
}

TEST_F(PluginHost, SecondStartKeepsOneFactoryReference) {
    // The expected counts are relative to this one, so the test does not depend on how many
    // references the host itself holds on its factory.
    const u32 before = host.References(ObjectKind::ComponentFactory);
    EXPECT_EQ(plugin.Startup(host.Host()), TLK_OK);
    EXPECT_EQ(host.References(ObjectKind::ComponentFactory), before + 1);
    EXPECT_EQ(plugin.Startup(host.Host()), TLK_OK);
    EXPECT_EQ(host.References(ObjectKind::ComponentFactory), before + 1);
    // One query after two starts shows that the second start returned early, rather than fetching
    // a second reference and giving it back.
    EXPECT_EQ(host.CountCalls(ObjectKind::Host, "QueryInterface"), 1u);
    EXPECT_EQ(plugin.Shutdown(), TLK_OK);
    EXPECT_EQ(host.References(ObjectKind::ComponentFactory), before);
}

TEST_F(PluginHost, FailingFactoryQueryIsReturnedUnchanged) {
    // The failure is scripted on the host, and the same literal is expected from the export, so a
    // code that was translated or replaced on the way would be noticed.
    host.SetQueryResult(ObjectKind::Host, IID_ComponentFactory, TLKResult(0x80004321u));
    EXPECT_EQ(plugin.Startup(host.Host()), TLKResult(0x80004321u));
    host.ClearFailures();
    // The module stayed stopped and holds nothing; a later start goes through.
    EXPECT_EQ(plugin.Startup(host.Host()), TLK_OK);
    // The call log covers both starts: one refused query and one that succeeded. Had the failed
    // start left the module marked as started, the second would have asked for nothing and the
    // count would be 1.
    EXPECT_EQ(host.CountCalls(ObjectKind::Host, "QueryInterface"), 2u);
}

TEST_F(PluginHost, RegisterPluginDescribesThePlugin) {
    Ref<ITLKUnknown> definition;
    ASSERT_EQ(plugin.RegisterPlugin(host.Host(), definition.Out()), TLK_OK);
    ASSERT_TRUE(definition);

    // Order of the calls on the host.
    std::vector<std::string> calls;
    // Joining the object kind and the method into one string lets a single vector comparison check
    // receiver, method and order together.
    for (const auto& c : host.Calls()) calls.push_back(std::string(standin::ObjectKindName(c.kind)) + "." + c.method);
    const std::vector<std::string> expectedCalls = {
        std::string(standin::ObjectKindName(ObjectKind::Host)) + ".QueryInterface",
        std::string(standin::ObjectKindName(ObjectKind::ComponentFactory)) + ".CreateInstance",
        std::string(standin::ObjectKindName(ObjectKind::PluginDefinition)) + ".Describe",
        std::string(standin::ObjectKindName(ObjectKind::PluginDefinition)) + ".SetNames"};
    EXPECT_EQ(calls, expectedCalls) << host.DescribeCalls();
    const auto all = host.Calls();
    // ASSERT, because the lines below index into the list. The first guid is the interface asked
    // of the host, the second the class asked of the factory.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].guid, IID_ComponentFactory);
    EXPECT_EQ(all[1].guid, CLSID_PluginDefinition);

    const auto records = host.PluginDefinitions();
    ASSERT_EQ(records.size(), 1u);
    const auto& record = records[0];
    // The record keeps its own order of calls, so this also holds for the one definition object
    // and not just for the host's overall log.
    EXPECT_EQ(record.order, (std::vector<std::string>{"Describe", "SetNames"}));
    ASSERT_EQ(record.describe.size(), 1u);
    const auto& d = record.describe[0];
    EXPECT_EQ(d.pluginId, kPluginId);
    EXPECT_EQ(d.value1, 2u);
    EXPECT_EQ(d.reserved, nullptr);
    EXPECT_EQ(d.fileName, std::u16string(u"CMOrvuJPEGCodec.plg"));
    EXPECT_EQ(d.vendorId, kVendorId);
    EXPECT_EQ(d.company, std::u16string(u"Orvu Technology, Inc."));
    EXPECT_EQ(d.value2, 1u);
    EXPECT_EQ(d.value3, 1u);
    ASSERT_EQ(record.names.size(), 1u);
    const auto& n = record.names[0];
    EXPECT_EQ(n.firstId, kNameId1);
    EXPECT_EQ(n.secondId, kNameId2);
    EXPECT_EQ(n.name, std::u16string(u"JPEG Codec Plugin"));
    EXPECT_EQ(n.value, 0xFFFFFFFFu);

    // The caller owns the definition's one reference; the factory was released.
    EXPECT_EQ(host.OutstandingReferences(), 1u);
    definition.Reset();
}

TEST_F(PluginHost, RegisterComponentDescribesTheCodec) {
    Ref<ITLKUnknown> definition;
    ASSERT_EQ(plugin.RegisterComponent(host.Host(), 0, definition.Out()), TLK_OK);
    ASSERT_TRUE(definition);
    const auto all = host.Calls();
    // A component takes one call fewer than the plug-in: query, creation and Describe, with no
    // SetNames after it.
    ASSERT_EQ(all.size(), 3u) << host.DescribeCalls();
    EXPECT_EQ(all[0].method, "QueryInterface");
    EXPECT_EQ(all[0].guid, IID_ComponentFactory);
    EXPECT_EQ(all[1].method, "CreateInstance");
    EXPECT_EQ(all[1].guid, CLSID_ComponentDefinition);
    EXPECT_EQ(all[2].method, "Describe");
    EXPECT_EQ(all[2].slot, 6u);

    const auto records = host.ComponentDefinitions();
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(records[0].describe.size(), 1u);
    const auto& d = records[0].describe[0];
    EXPECT_EQ(d.componentClass, kComponentClass);
    EXPECT_EQ(d.componentType, kComponentType);
    EXPECT_EQ(d.value, 2u);
    EXPECT_EQ(d.reserved, nullptr);
    EXPECT_EQ(d.codecClass, kCodecClass);
    EXPECT_EQ(d.name, std::u16string(u"JPEG Codec"));
    // The single reference left is the one in definition, so the component factory that was
    // queried on the way has been given back.
    EXPECT_EQ(host.OutstandingReferences(), 1u);
}

TEST_F(PluginHost, RegisterComponentRefusesOtherIndexesWithoutCallingTheHost) {
    // Starting from null, the check further down shows only that no object was handed out. Whether
    // a failing registration overwrites a non-null pointer is tested in PluginRegistrationFailure.
    ITLKUnknown* out = nullptr;
    // Index 0 is the only one accepted. Both the next index and the largest u32 are tried, and the
    // empty call log shows that the index is checked before the host is used.
    EXPECT_EQ(plugin.RegisterComponent(host.Host(), 1, &out), TLK_E_INVALIDARG);
    EXPECT_EQ(plugin.RegisterComponent(host.Host(), 0xFFFFFFFFu, &out), TLK_E_INVALIDARG);
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(host.Calls().empty()) << host.DescribeCalls();
    // In both registration exports a null host or a null out pointer gives TLK_E_POINTER, whereas
    // GetClassFactory and CanUnloadNow answer a null host with TLK_E_INVALIDARG.
    EXPECT_EQ(plugin.RegisterPlugin(nullptr, &out), TLK_E_POINTER);
    EXPECT_EQ(plugin.RegisterPlugin(host.Host(), nullptr), TLK_E_POINTER);
    EXPECT_EQ(plugin.RegisterComponent(nullptr, 0, &out), TLK_E_POINTER);
    EXPECT_TRUE(host.Calls().empty());
}

// A host failure at any step of a registration comes back as the export's
// result, with out null and nothing of the host held.
struct RegistrationFailure {
    const char* label;
    bool component;       // PLG2RegisterComponent, else PLG2RegisterPlugin
    // Selects which failure the test sets on the host. For kinds 0 and 1 the next two fields are
    // not read, and the cases fill them with Host and an empty string.
    int kind;             // 0 refused query, 1 refused creation, 2 failing slot
    ObjectKind callKind;  // for kind 2
    const char* method;   // for kind 2
    TLKResult code;
};

// gtest finds this overload by argument-dependent lookup and prints the label for a failing case
// instead of the raw bytes of the struct. It has to stay in the namespace of the struct.
void PrintTo(const RegistrationFailure& c, std::ostream* os) { *os << c.label; }

class PluginRegistrationFailure : public PluginHost,
                                  public ::testing::WithParamInterface<RegistrationFailure> {};

TEST_P(PluginRegistrationFailure, ReturnsTheHostCodeAndLeavesNothing) {
    const RegistrationFailure& c = GetParam();
    // FailCreation is keyed by class id, so this must be the class that the chosen export creates;
    // with the other one the failure would never be met.
    const GUID definitionClass = c.component ? CLSID_ComponentDefinition : CLSID_PluginDefinition;
    if (c.kind == 0) host.SetQueryResult(ObjectKind::Host, IID_ComponentFactory, c.code);
    if (c.kind == 1) host.FailCreation(definitionClass, c.code);
    if (c.kind == 2) host.FailCall(c.callKind, c.method, u32(c.code));
    // A non-null marker that is never dereferenced. An export that returned the error but left out
    // alone would fail the null check below.
    ITLKUnknown* out = reinterpret_cast<ITLKUnknown*>(0x1);
    const TLKResult r = c.component ? plugin.RegisterComponent(host.Host(), 0, &out)
                                    : plugin.RegisterPlugin(host.Host(), &out);
    EXPECT_EQ(r, c.code);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(host.OutstandingReferences(), 0u) << host.DescribeLiveObjects();
    EXPECT_EQ(host.LiveObjects(), 0u) << host.DescribeLiveObjects();
}

// The cases walk through each step in turn: four for the plug-in (query, creation, Describe,
// SetNames) and three for the component, which has no SetNames. Every case has its own code, so a
// result from the wrong step cannot pass. The labels become test names, so they must be unique and
// contain only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, PluginRegistrationFailure,
    ::testing::Values(
        RegistrationFailure{"PluginQuery", false, 0, ObjectKind::Host, "", TLKResult(0x80000004u)},
        RegistrationFailure{"PluginCreation", false, 1, ObjectKind::Host, "", TLKResult(0x80001111u)},
        RegistrationFailure{"PluginDescribe", false, 2, ObjectKind::PluginDefinition, "Describe",
                            TLKResult(0x80002222u)},
        RegistrationFailure{"PluginSetNames", false, 2, ObjectKind::PluginDefinition, "SetNames",
                            TLKResult(0x80003333u)},
        RegistrationFailure{"ComponentQuery", true, 0, ObjectKind::Host, "", TLKResult(0x80000008u)},
        RegistrationFailure{"ComponentCreation", true, 1, ObjectKind::Host, "",
                            TLKResult(0x80004444u)},
        RegistrationFailure{"ComponentDescribe", true, 2, ObjectKind::ComponentDefinition,
                            "Describe", TLKResult(0x80005555u)}),
    [](const ::testing::TestParamInfo<RegistrationFailure>& info) { return std::string(info.param.label); });

TEST_F(PluginHost, FactoryQueryWithoutObjectGivesNullPointer) {
    // With false as the last argument the query reports success but delivers no object. The
    // plug-in has to look at the pointer as well as the result, and answers TLK_E_POINTER itself
    // because there is no host error to pass on.
    host.SetQueryResult(ObjectKind::Host, IID_ComponentFactory, TLK_OK, false);
    ITLKUnknown* out = nullptr;
    EXPECT_EQ(plugin.RegisterPlugin(host.Host(), &out), TLK_E_POINTER);
    EXPECT_EQ(plugin.RegisterComponent(host.Host(), 0, &out), TLK_E_POINTER);
    EXPECT_EQ(out, nullptr);
}

TEST_F(PluginHost, ClassFactoryServesOnlyTheCodecClass) {
    // The marker shows which refusals write to out. A wrong class or a null id leaves it at 0x1,
    // while the right class with an unsupported interface sets it to null, so out is cleared only
    // once class and arguments have been accepted.
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(plugin.GetClassFactory(host.Host(), &kComponentClass, &IID_ITLKClassFactory, &out),
              TLK_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, reinterpret_cast<void*>(0x1));
    EXPECT_EQ(plugin.GetClassFactory(host.Host(), &kCodecClass, &IID_ICodec, &out), TLK_E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(plugin.GetClassFactory(nullptr, &kCodecClass, &IID_ITLKClassFactory, &out),
              TLK_E_INVALIDARG);
    // The ids come as addresses: a host that has none passes null.
    out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(plugin.GetClassFactory(host.Host(), nullptr, &IID_ITLKClassFactory, &out),
              TLK_E_INVALIDARG);
    EXPECT_EQ(plugin.GetClassFactory(host.Host(), &kCodecClass, nullptr, &out), TLK_E_INVALIDARG);
    EXPECT_EQ(out, reinterpret_cast<void*>(0x1));
    // None of the refused requests above may leave a factory counted, or the module would report
    // itself as still in use.
    EXPECT_EQ(plugin.CanUnloadNow(host.Host()), TLK_OK);
    EXPECT_EQ(plugin.CanUnloadNow(nullptr), TLK_E_INVALIDARG);
    EXPECT_TRUE(host.Calls().empty()) << host.DescribeCalls();
}

TEST_F(PluginHost, CanUnloadOnlyAfterTheLastFactoryAndComponent) {
    Ref<ITLKClassFactory> factory = Factory();
    ASSERT_TRUE(factory);
    // TLK_E_FAIL is the answer for "still in use". The factory alone is enough to cause it, before
    // any component exists.
    EXPECT_EQ(plugin.CanUnloadNow(host.Host()), TLK_E_FAIL);
    Ref<ICodec> codec;
    ASSERT_EQ(factory->CreateInstance(host.Host(), nullptr, IID_ICodec, codec.OutVoid()), TLK_OK);
    // With the factory released first, the next answer depends on the codec alone, which shows
    // that components are counted independently of the factory that made them.
    factory.Reset();
    EXPECT_EQ(plugin.CanUnloadNow(host.Host()), TLK_E_FAIL);
    codec.Reset();
    EXPECT_EQ(plugin.CanUnloadNow(host.Host()), TLK_OK);
}

TEST_F(PluginHost, CreationRules) {
    Ref<ITLKClassFactory> factory = Factory();
    ASSERT_TRUE(factory);
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(factory->CreateInstance(nullptr, nullptr, IID_ICodec, &out), TLK_E_INVALIDARG);
    // The second argument is the outer object of an aggregation. The host is passed only because
    // it is a non-null object at hand; anything but null is refused.
    EXPECT_EQ(factory->CreateInstance(host.Host(), host.Host(), IID_ICodec, &out),
              TLK_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
    // The component does not implement the class factory interface, so this creation fails on the
    // requested interface and not on its other arguments.
    EXPECT_EQ(factory->CreateInstance(host.Host(), nullptr, IID_ITLKClassFactory, &out),
              TLK_E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    // Nothing of the failed creation is left on either side.
    EXPECT_EQ(host.LiveObjects(), 0u) << host.DescribeLiveObjects();
    factory.Reset();
    EXPECT_EQ(plugin.CanUnloadNow(host.Host()), TLK_OK);
}

TEST_F(PluginHost, CreationFailsWithTheHostCodeWithoutDebugInterface) {
    // Here the host answers the query as for an interface it does not have, so the expected code
    // is TLK_E_NOINTERFACE. The next test sets a code of its own to show that the result is passed
    // through and not fixed.
    host.DisableInterface(ObjectKind::Host, IID_DebugSinkA);
    Ref<ITLKClassFactory> factory = Factory();
    ASSERT_TRUE(factory);
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(factory->CreateInstance(host.Host(), nullptr, IID_ICodec, &out), TLK_E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    factory.Reset();
    EXPECT_EQ(plugin.CanUnloadNow(host.Host()), TLK_OK);
}

TEST_F(PluginHost, RefusedDebugInterfaceCodeReachesTheCaller) {
    // The host's own code, whatever it is, and nothing of the attempt stays
    // alive while the factory does.
    host.SetQueryResult(ObjectKind::Host, IID_DebugSinkA, TLKResult(0x80006543u));
    Ref<ITLKClassFactory> factory = Factory();
    ASSERT_TRUE(factory);
    // Taken while the factory is alive but before the attempt, so the comparison after the failure
    // counts only what the attempt itself left on the host.
    const u32 liveHostObjects = host.LiveObjects();
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(factory->CreateInstance(host.Host(), nullptr, IID_ICMDebug, &out),
              TLKResult(0x80006543u));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(host.LiveObjects(), liveHostObjects) << host.DescribeLiveObjects();
    host.ClearFailures();
    // The next creation through the same factory succeeds.
    Ref<ICMDebug> debug;
    ASSERT_EQ(factory->CreateInstance(host.Host(), nullptr, IID_ICMDebug, debug.OutVoid()), TLK_OK);
    factory.Reset();
    // The factory is already gone, so the module is kept in use by the component alone, held here
    // through its debug interface and not through ICodec.
    EXPECT_EQ(plugin.CanUnloadNow(host.Host()), TLK_E_FAIL);
    debug.Reset();
    EXPECT_EQ(plugin.CanUnloadNow(host.Host()), TLK_OK);
}

TEST_F(PluginHost, CreationFailsWhenTheIntermediateBufferIsRefused) {
    // The buffer is required: its refusal ends the creation with the host's code. A refused second
    // debug object, by contrast, is tolerated, as WithoutChannelBOnlyChannelAIsWritten shows.
    host.FailCreation(CLSID_IntermediateBuffer, TLKResult(0x80000002u));
    Ref<ITLKClassFactory> factory = Factory();
    ASSERT_TRUE(factory);
    void* out = nullptr;
    EXPECT_EQ(factory->CreateInstance(host.Host(), nullptr, IID_ICodec, &out), TLKResult(0x80000002u));
    EXPECT_EQ(out, nullptr);
}

TEST_F(PluginHost, ComponentAnswersItsInterfacesAsOneObject) {
    Ref<ITLKClassFactory> factory = Factory();
    ASSERT_TRUE(factory);
    // The object is created through ICMDebug on purpose, so that ICodec is reached by a query and
    // the way back can be compared with the first pointer.
    Ref<ICMDebug> debug;
    ASSERT_EQ(factory->CreateInstance(host.Host(), nullptr, IID_ICMDebug, debug.OutVoid()), TLK_OK);
    Ref<ICodec> codec;
    ASSERT_EQ(debug->QueryInterface(IID_ICodec, codec.OutVoid()), TLK_OK);
    Ref<ICMDebug> debugAgain;
    ASSERT_EQ(codec->QueryInterface(IID_ICMDebug, debugAgain.OutVoid()), TLK_OK);
    EXPECT_EQ(debugAgain.Get(), debug.Get());
    Ref<ITLKUnknown> unknown1, unknown2;
    ASSERT_EQ(codec->QueryInterface(IID_ITLKUnknown, unknown1.OutVoid()), TLK_OK);
    ASSERT_EQ(debug->QueryInterface(IID_ITLKUnknown, unknown2.OutVoid()), TLK_OK);
    // As in COM, identity is decided by the base interface: a query for it must give the same
    // pointer from every view, even where the views themselves have different addresses.
    EXPECT_EQ(unknown1.Get(), unknown2.Get());
    Ref<ICodec> codecAgain;
    ASSERT_EQ(unknown1->QueryInterface(IID_ICodec, codecAgain.OutVoid()), TLK_OK);
    EXPECT_EQ(codecAgain.Get(), codec.Get());
    void* none = reinterpret_cast<void*>(0x1);
    // An unsupported interface also clears the out pointer, while a null out pointer is an
    // argument error even for an interface the component has.
    EXPECT_EQ(codec->QueryInterface(IID_ITLKClassFactory, &none), TLK_E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(codec->QueryInterface(IID_ICodec, nullptr), TLK_E_INVALIDARG);

    // One count for all views.
    const u32 count = codec->AddRef();
    EXPECT_EQ(debug->Release(), count - 1);
}

TEST_F(PluginHost, GenericAccessorsAnswerNotHandled) {
    Ref<ICodec> codec = NewCodec();
    ASSERT_TRUE(codec);
    // 77 is an arbitrary value that must survive the call, because an accessor that answers 42 may
    // not write to its output. A null out pointer is noticed earlier and gives 1.
    DF_ColorSpace_t colorSpace = DF_ColorSpace_t(77);
    EXPECT_EQ(codec->GetTypedProperty_ColorSpace(kAnyProperty, &colorSpace), 42u);
    EXPECT_EQ(colorSpace, DF_ColorSpace_t(77));
    EXPECT_EQ(codec->GetTypedProperty_ColorSpace(kAnyProperty, nullptr), 1u);
    IDataFormatType_t dataFormatType = IDataFormatType_t(5);
    EXPECT_EQ(codec->GetTypedProperty_DataFormatType(kAnyProperty, &dataFormatType), 42u);
    EXPECT_EQ(codec->GetTypedProperty_DataFormatType(kAnyProperty, nullptr), 1u);
    void* pointer = nullptr;
    // The ULong getter recognises this id, yet the pointer getter answers 42: an own property is
    // tied to its value type as well as its id. The Short getter below shows the same for an id
    // that the UShort getter serves.
    EXPECT_EQ(codec->GetTypedProperty_Pointer(kCP_C4D47A33, &pointer), 42u);
    double d = 0;
    EXPECT_EQ(codec->GetTypedProperty_Double(kAnyProperty, &d), 42u);
    EXPECT_EQ(codec->GetTypedProperty_Double(kAnyProperty, nullptr), 1u);
    i16 s = 0;
    EXPECT_EQ(codec->GetTypedProperty_Short(kCP_5DDB94CE, &s), 42u);
    unsigned char uc = 0;
    EXPECT_EQ(codec->GetTypedProperty_UChar(GUID_NULL_VALUE, &uc), 42u);
    _tlkBool b = tlkFalse;
    EXPECT_EQ(codec->GetTypedProperty_Bool(kAnyProperty, &b), 42u);
    // Text getter: 42 before looking at the buffer.
    u32 length = 77;
    EXPECT_EQ(codec->GetTypedProperty_Text(kAnyProperty, nullptr, &length), 42u);
    EXPECT_EQ(length, 77u);
    // Setters.
    EXPECT_EQ(codec->SetTypedProperty_ColorSpace(kAnyProperty, DF_ColorSpace_t(4)), 42u);
    EXPECT_EQ(codec->SetTypedProperty_Pointer(kAnyProperty, nullptr), 42u);
    EXPECT_EQ(codec->SetTypedProperty_Text(kAnyProperty, "text", 300), 42u);
    EXPECT_EQ(codec->SetTypedProperty_Bool(kAnyProperty, tlkTrue), 42u);
    EXPECT_EQ(codec->SetNumericProperty_Double(kAnyProperty, 1.5), 42u);
    EXPECT_EQ(codec->SetNumericProperty_Long(kCP_C4D47A33, 1), 42u);
    EXPECT_EQ(codec->SetNumericProperty_UChar(kAnyProperty, 1), 42u);
    // Reserved slots.
    EXPECT_EQ(codec->Reserved85(), 3u);
    EXPECT_EQ(codec->Reserved88(), 3u);
    EXPECT_EQ(codec->Reserved89(), 3u);
    EXPECT_EQ(codec->Reserved90(), 3u);
    EXPECT_EQ(codec->Reserved91(), 3u);
    EXPECT_EQ(codec->Reserved92(), 3u);
}

TEST_F(PluginHost, OwnPropertiesBeforeAnySetUp) {
    Ref<ICodec> codec = NewCodec();
    ASSERT_TRUE(codec);
    tlk_ulong ul = 99;
    // 32 and 42 mean different things here: the codec recognises the first two ids but refuses
    // them in this state, while it does not handle kAnyProperty at all. A refused read leaves ul
    // at 99.
    EXPECT_EQ(codec->GetTypedProperty_ULong(kCP_C4D47A33, &ul), 32u);
    EXPECT_EQ(codec->GetTypedProperty_ULong(kCP_174C05E3, &ul), 32u);
    EXPECT_EQ(ul, 99u);
    EXPECT_EQ(codec->GetTypedProperty_ULong(kAnyProperty, &ul), 42u);
    EXPECT_EQ(codec->GetTypedProperty_ULong(kAnyProperty, nullptr), 1u);
    EXPECT_EQ(codec->GetTypedProperty_ULong(kCP_C4D47A33, nullptr), 1u);
    u16 us = 0;
    // Unlike the ULong properties, these two can be read before any set-up and already have fixed
    // starting values.
    EXPECT_EQ(codec->GetTypedProperty_UShort(kCP_5DDB94CE, &us), 0u);
    EXPECT_EQ(us, 0x7FFFu);
    EXPECT_EQ(codec->GetTypedProperty_UShort(kCP_9D9F7D11, &us), 0u);
    EXPECT_EQ(us, 0xFFFFu);
    EXPECT_EQ(codec->GetTypedProperty_UShort(kAnyProperty, &us), 42u);
    EXPECT_EQ(codec->GetTypedProperty_UShort(kAnyProperty, nullptr), 1u);
    // Getters and setters do not know the same ids. kCP_C4D47A33 and kCP_5DDB94CE are recognised
    // for writing and refused with 32, but kCP_174C05E3 and kCP_9D9F7D11 are known only to the
    // getters, so setting them gives 42.
    EXPECT_EQ(codec->SetNumericProperty_ULong(kCP_C4D47A33, 5), 32u);
    EXPECT_EQ(codec->SetNumericProperty_ULong(kCP_174C05E3, 5), 42u);
    EXPECT_EQ(codec->SetNumericProperty_UShort(kCP_5DDB94CE, 5), 32u);
    EXPECT_EQ(codec->SetNumericProperty_UShort(kCP_9D9F7D11, 5), 42u);
}

TEST_F(PluginHost, DebugTextReachesBothChannels) {
    Ref<ICodec> codec = NewCodec();
    ASSERT_TRUE(codec);
    // Drops whatever was written during creation, so the exact comparisons below see only the
    // output of Process.
    host.ClearDebugTexts();
    EXPECT_EQ(codec->Process(nullptr, nullptr), 1u);
    EXPECT_EQ(Texts(host, 'A'), std::vector<std::string>{"Invalid buffer descriptors\n"});
    EXPECT_EQ(Texts(host, 'B'), std::vector<std::string>{"Invalid buffer descriptors\n"});
    for (const auto& t : host.DebugTexts()) EXPECT_EQ(t.level, 1u);
}

TEST_F(PluginHost, WithoutChannelBOnlyChannelAIsWritten) {
    // A refused second debug object does not stop the creation.
    host.FailCreation(CLSID_DebugSinkB, TLKResult(0x80000002u));
    // NewCodec itself expects TLK_OK, so the creation has to succeed although the second debug
    // object was refused.
    Ref<ICodec> codec = NewCodec();
    ASSERT_TRUE(codec);
    host.ClearDebugTexts();
    EXPECT_EQ(codec->Process(nullptr, nullptr), 1u);
    EXPECT_EQ(Texts(host, 'A'), std::vector<std::string>{"Invalid buffer descriptors\n"});
    EXPECT_TRUE(Texts(host, 'B').empty());
}

TEST_F(PluginHost, ReleaseLeavesNothingAliveOnEitherSide) {
    {
        // The inner scope releases the codec before the final checks. TearDown would find a leak
        // too, but only after a Shutdown; here the module must be free without one.
        Ref<ICodec> codec = NewCodec();
        ASSERT_TRUE(codec);
        EXPECT_GT(host.LiveObjects(), 0u);  // intermediate buffer and channel B
        EXPECT_EQ(plugin.CanUnloadNow(host.Host()), TLK_E_FAIL);
    }
    EXPECT_EQ(plugin.CanUnloadNow(host.Host()), TLK_OK);
    EXPECT_EQ(host.LiveObjects(), 0u) << host.DescribeLiveObjects();
    EXPECT_EQ(host.OutstandingReferences(), 0u);
}

TEST_F(PluginHost, ComponentCreationStartsAStoppedModule) {
    // No PLG2Startup: creation starts the module, so that a later stop and
    // start work as usual.
    Ref<ICodec> codec = NewCodec();
    ASSERT_TRUE(codec);
    // The codec is still alive during this stop and is released only at the end of the body, after
    // the last Shutdown, so its release must work in a stopped module.
    EXPECT_EQ(plugin.Shutdown(), TLK_OK);
    EXPECT_EQ(plugin.Startup(nullptr), TLK_OK);
    EXPECT_EQ(plugin.Shutdown(), TLK_OK);
}
