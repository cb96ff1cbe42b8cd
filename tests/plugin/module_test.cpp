// Module state, start and stop, the critical-section wrapper and the
// argument rules of the entry points, run in-process on small fakes.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/debug_output.h"
#include "plugin/framework.h"
#include "plugin/module.h"
#include "plugin/registration.h"

namespace {

// Stands in for the host's component factory. refs starts at 1 for the object itself, so a value
// of 2 means the module holds one reference and 1 means it holds none.
class CountingFactory : public IComponentFactory {
public:
    TLKResult QueryInterface(const GUID&, void** out) override {
        *out = nullptr;
        return TLK_E_NOINTERFACE;
    }
    u32 AddRef() override { return ++refs; }
    u32 Release() override { return --refs; }
    TLKResult CreateInstance(const GUID&, ITLKUnknown*, const GUID&, void** out) override {
        // Counted before the throw, so a creation that ends in an exception is counted too.
        ++creations;
        *out = nullptr;
        if (throwOnCreate) throw std::runtime_error("host failure");
        return TLK_E_FAIL;
    }
    u32 refs = 1;
    int creations = 0;
    bool throwOnCreate = false;
};

// A host whose factory query answers a chosen code.
class StartupHost : public ITLKUnknown {
public:
    TLKResult QueryInterface(const GUID& iid, void** out) override {
        // Counted before the id is looked at, so refused queries show up as well. The tests rely
        // on 0 here to prove that the host was not asked.
        ++queries;
        *out = nullptr;
        if (iid != IID_ComponentFactory) return TLK_E_NOINTERFACE;
        // Negative codes are failures: no pointer and no reference are handed out. Zero and
        // positive codes go on and deliver the factory.
        if (answer < 0) return answer;
        *out = static_cast<IComponentFactory*>(&factory);
        // This reference belongs to the caller, which has to release it.
        factory.AddRef();
        return answer;
    }
    // References to the host are not tracked; the tests watch those of the factory.
    u32 AddRef() override { return 1; }
    u32 Release() override { return 1; }
    TLKResult answer = TLK_OK;
    int queries = 0;
    CountingFactory factory;
};

// Every test starts and ends with the module stopped.
class Module : public ::testing::Test {
protected:
    // The module state is global, so a test could otherwise inherit what an earlier one left.
    // Stopping a stopped module is harmless.
    void SetUp() override { ModuleShutdown(); }
    // Runs after the test body, when its local hosts are already destroyed. A test that starts the
    // module with a host must therefore stop it itself, or this call would release a factory that
    // no longer exists.
    void TearDown() override { ModuleShutdown(); }
};

std::string g_debugText;
// Appends, so a message written twice would show up as doubled text.
void CaptureDebug(const char* text) { g_debugText += text; }

}  // namespace

TEST_F(Module, StartWithoutHostStartsTheModule) {
    // Starting without a host is allowed; there is simply no component factory to keep.
    EXPECT_EQ(ModuleStartup(nullptr), TLK_OK);
    EXPECT_EQ(ModuleInitialized, 1);
    EXPECT_EQ(LibraryReady, 1);
    EXPECT_EQ(ModuleCriticalSectionReady, 1);
    EXPECT_EQ(IsCriticalSectionInitialized(&ModuleCriticalSection), 1u);
    EXPECT_EQ(HostComponentFactory, nullptr);
    EXPECT_EQ(ModuleShutdown(), TLK_OK);
    EXPECT_EQ(ModuleInitialized, 0);
    EXPECT_EQ(LibraryReady, 0);
    EXPECT_EQ(ModuleCriticalSectionReady, 0);
    EXPECT_EQ(IsCriticalSectionInitialized(&ModuleCriticalSection), 0u);
}

TEST_F(Module, SecondStartKeepsOneFactoryReference) {
    StartupHost host;
    EXPECT_EQ(ModuleStartup(&host), TLK_OK);
    EXPECT_EQ(ModuleStartup(&host), TLK_OK);
    // The second start finds the module running and does not query again. The factory therefore
    // stands at 2: its own reference and the module's.
    EXPECT_EQ(host.queries, 1);
    EXPECT_EQ(host.factory.refs, 2u);
    EXPECT_EQ(HostComponentFactory, &host.factory);
    ModuleShutdown();
    // Stopping gives the module's reference back, 2 to 1, and clears the pointer, so the second
    // stop below has nothing left to release.
    EXPECT_EQ(host.factory.refs, 1u);
    EXPECT_EQ(HostComponentFactory, nullptr);
    // A second stop changes nothing.
    EXPECT_EQ(ModuleShutdown(), TLK_OK);
    EXPECT_EQ(host.factory.refs, 1u);
}

TEST_F(Module, FailingFactoryQueryIsReturnedUnchanged) {
    StartupHost host;
    // The top bit is set, so the code is negative as a signed result and the host takes its
    // failure branch.
    host.answer = TLKResult(0x80001234u);
    EXPECT_EQ(ModuleStartup(&host), TLKResult(0x80001234u));
    // A failed start leaves no flag set, which is why the next start queries the host again.
    EXPECT_EQ(ModuleInitialized, 0);
    EXPECT_EQ(LibraryReady, 0);
    EXPECT_EQ(HostComponentFactory, nullptr);
    // A positive success code of the host comes back as the result.
    host.answer = 5;
    EXPECT_EQ(ModuleStartup(&host), 5);
    EXPECT_EQ(ModuleInitialized, 1);
    EXPECT_EQ(host.factory.refs, 2u);
    ModuleShutdown();  // before the host goes
    EXPECT_EQ(host.factory.refs, 1u);
}

TEST_F(Module, LibraryAndModuleFlags) {
    // Sets the library flag without starting the module; the codec module has its own pair of
    // calls below.
    EXPECT_EQ(InitializeJPEGLibrary(), 0);
    EXPECT_EQ(LibraryReady, 1);
    TerminateJPEGLibrary();
    EXPECT_EQ(LibraryReady, 0);
    EXPECT_EQ(InitializeCodecModule(), 0);
    EXPECT_EQ(InitializeCodecModule(), 0);  // already started
    EXPECT_EQ(ModuleInitialized, 1);
    TerminateCodecModule();
    EXPECT_EQ(ModuleInitialized, 0);
}

TEST(CriticalSectionWrapper, NullSectionAnswersZero) {
    EXPECT_EQ(IsCriticalSectionInitialized(nullptr), 0u);
    EXPECT_EQ(EnterCriticalSectionSafe(nullptr), 0u);
    EXPECT_EQ(LeaveCriticalSectionSafe(nullptr), 0u);
    EXPECT_EQ(DeleteCriticalSectionSafe(nullptr), 0u);
    EXPECT_EQ(InitializeCriticalSectionSafe(nullptr), 0u);
}

TEST(CriticalSectionWrapper, SecondInitialisationWritesTheAssertion) {
    // Zeroed memory counts as not initialised, as the first check below shows.
    PlatformCriticalSection cs = {};
    g_debugText.clear();
    // The hook is global. The previous one is put back at the end, and the checks in between are
    // all EXPECT, so none of them can leave the test early.
    DebugOutputHook previous = SetDebugOutputHook(&CaptureDebug);
    EXPECT_EQ(IsCriticalSectionInitialized(&cs), 0u);
    EXPECT_EQ(InitializeCriticalSectionSafe(&cs), 1u);
    EXPECT_EQ(g_debugText, "");
    EXPECT_EQ(IsCriticalSectionInitialized(&cs), 1u);
    EXPECT_EQ(EnterCriticalSectionSafe(&cs), 1u);
    EXPECT_EQ(LeaveCriticalSectionSafe(&cs), 1u);
    // A repeated initialisation still answers 1; the message is the sole sign of it. One delete is
    // enough afterwards.
    EXPECT_EQ(InitializeCriticalSectionSafe(&cs), 1u);
    EXPECT_EQ(g_debugText, "ASSERT: CriticalSection is already initialized!!!");
    EXPECT_EQ(DeleteCriticalSectionSafe(&cs), 1u);
    EXPECT_EQ(IsCriticalSectionInitialized(&cs), 0u);
    SetDebugOutputHook(previous);
}

TEST_F(Module, ArgumentRulesOfTheEntryPoints) {
    StartupHost host;
    // A marker that is not null, passed as the location's old content.
    ITLKUnknown* out = reinterpret_cast<ITLKUnknown*>(0x1);
    EXPECT_EQ(ModuleRegisterPlugin(nullptr, &out), TLK_E_POINTER);
    EXPECT_EQ(ModuleRegisterPlugin(&host, nullptr), TLK_E_POINTER);
    EXPECT_EQ(ModuleRegisterComponent(nullptr, 0, &out), TLK_E_POINTER);
    EXPECT_EQ(ModuleRegisterComponent(&host, 0, nullptr), TLK_E_POINTER);
    // An index other than 0 is refused with a different code than a null pointer is.
    EXPECT_EQ(ModuleRegisterComponent(&host, 1, &out), TLK_E_INVALIDARG);
    // The arguments are checked before the host is touched.
    EXPECT_EQ(host.queries, 0);

    void* factory = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(ModuleGetClassFactory(nullptr, &CLSID_JPEGCodec, &IID_ITLKClassFactory, &factory),
              TLK_E_INVALIDARG);
    EXPECT_EQ(ModuleGetClassFactory(&host, nullptr, &IID_ITLKClassFactory, &factory),
              TLK_E_INVALIDARG);
    EXPECT_EQ(ModuleGetClassFactory(&host, &CLSID_JPEGCodec, &IID_ITLKClassFactory, nullptr),
              TLK_E_INVALIDARG);
    // This id names a different thing from CLSID_JPEGCodec, and no class factory is offered for
    // it.
    EXPECT_EQ(ModuleGetClassFactory(&host, &CLASSID_JPEGCodecComponent, &IID_ITLKClassFactory,
                                    &factory),
              TLK_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(factory, reinterpret_cast<void*>(0x1));  // untouched

    EXPECT_EQ(ModuleCanUnloadNow(nullptr), TLK_E_INVALIDARG);
    EXPECT_EQ(host.queries, 0);
}

TEST_F(Module, ClassFactoryOfTheCodecClass) {
    StartupHost host;
    const u32 before = GetLiveObjectCount();
    void* out = nullptr;
    // Here the class is known and the interface is not. Unlike the argument errors, this clears
    // the output, and the factory made for the request is gone again.
    EXPECT_EQ(ModuleGetClassFactory(&host, &CLSID_JPEGCodec, &IID_ICodec, &out), TLK_E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(GetLiveObjectCount(), before);
    ASSERT_EQ(ModuleGetClassFactory(&host, &CLSID_JPEGCodec, &IID_ITLKClassFactory, &out), TLK_OK);
    EXPECT_EQ(GetLiveObjectCount(), before + 1);
    // Unloading depends on the live count of the whole process. The answer can be predicted only
    // if no other object was alive at the start.
    if (before == 0) {
        EXPECT_EQ(ModuleCanUnloadNow(&host), TLK_E_FAIL);
    }
    EXPECT_EQ(static_cast<ITLKClassFactory*>(out)->Release(), 0u);
    EXPECT_EQ(GetLiveObjectCount(), before);
    if (before == 0) {
        EXPECT_EQ(ModuleCanUnloadNow(&host), TLK_OK);
    }
    EXPECT_EQ(host.queries, 0);  // the host is not passed on
}

TEST_F(Module, RegistrationTurnsOtherExceptionsIntoUnexpected) {
    StartupHost host;
    host.factory.throwOnCreate = true;
    ITLKUnknown* out = reinterpret_cast<ITLKUnknown*>(0x1);
    // The factory throws a std::runtime_error, which must not leave the entry point; it comes back
    // as a result code.
    EXPECT_EQ(ModuleRegisterPlugin(&host, &out), TLK_E_UNEXPECTED);
    EXPECT_EQ(out, nullptr);
    // Set again, so that the second null check proves something about the second call.
    out = reinterpret_cast<ITLKUnknown*>(0x1);
    EXPECT_EQ(ModuleRegisterComponent(&host, 0, &out), TLK_E_UNEXPECTED);
    EXPECT_EQ(out, nullptr);
    // Each entry point made one attempt and stopped at the exception.
    EXPECT_EQ(host.factory.creations, 2);
    // The factory reference taken for each call was released on the way out.
    EXPECT_EQ(host.factory.refs, 1u);
    // A refused creation returns the code with the factory released as well.
    host.factory.throwOnCreate = false;
    // This time the factory answers normally with a failure code, which comes back unchanged.
    EXPECT_EQ(ModuleRegisterPlugin(&host, &out), TLK_E_FAIL);
    EXPECT_EQ(host.factory.refs, 1u);
}
