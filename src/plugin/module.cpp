/*
 * Starts and stops the codec module and answers the host's calls for registration, class creation
 * and unloading. A start keeps the host's component factory, marks the JPEG library ready, sets up
 * the critical section and raises ModuleInitialized last; a stop undoes this and releases the
 * factory. The flags gate work elsewhere: format translation is refused while ModuleInitialized is
 * 0, and no codec implementor is created while LibraryReady is 0. Registration queries the host
 * for a factory of its own on each call, so it does not depend on an earlier start.
 */
#include "plugin/module.h"

#include <cstring>

#include "platform/debug_output.h"
#include "plugin/framework.h"
#include "plugin/jpeg_codec_component.h"
#include "plugin/registration.h"

IComponentFactory* HostComponentFactory = nullptr;
u8 ModuleInitialized = 0;
PlatformCriticalSection ModuleCriticalSection = {};
u8 ModuleCriticalSectionReady = 0;
u8 LibraryReady = 0;

// --- critical-section wrapper -------------------------------------------------
u32 IsCriticalSectionInitialized(PlatformCriticalSection* cs) {
    if (cs == nullptr) return 0;
    // Judges by content: one non-zero byte in the storage counts as initialised, so a section has
    // to start out zeroed, as ModuleCriticalSection does, for the answer to mean something.
    for (u8 b : cs->storage) {
        if (b != 0) return 1;
    }
    return 0;
}

u32 EnterCriticalSectionSafe(PlatformCriticalSection* cs) {
    if (cs == nullptr) return 0;
    PlatformEnterCriticalSection(cs);
    return 1;
}

u32 LeaveCriticalSectionSafe(PlatformCriticalSection* cs) {
    if (cs == nullptr) return 0;
    PlatformLeaveCriticalSection(cs);
    return 1;
}

u32 DeleteCriticalSectionSafe(PlatformCriticalSection* cs) {
    if (cs == nullptr) return 0;
    PlatformDeleteCriticalSection(cs);
    return 1;
}

u32 InitializeCriticalSectionSafe(PlatformCriticalSection* cs) {
    if (cs == nullptr) return 0;
    if (IsCriticalSectionInitialized(cs) != 0) {
        PlatformOutputDebugString("ASSERT: CriticalSection is already initialized!!!");
    }
    PlatformInitializeCriticalSection(cs);
    return 1;
}

// --- module and library -------------------------------------------------------
i32 InitializeJPEGLibrary() {
    LibraryReady = 1;
    return 0;
}

void TerminateJPEGLibrary() { LibraryReady = 0; }

i32 InitializeCodecModule() {
    // Starts are not counted: a repeated start succeeds without work, and a single
    // TerminateCodecModule undoes them together.
    if (ModuleInitialized != 0) return 0;
    const i32 library = InitializeJPEGLibrary();
    if (library != 0) return library;
    if (ModuleCriticalSectionReady == 0) {
        ModuleCriticalSectionReady = u8(InitializeCriticalSectionSafe(&ModuleCriticalSection));
        // Leaving here keeps ModuleInitialized at 0, so the next start tries again.
        if (ModuleCriticalSectionReady == 0) return -1;
    }
    ModuleInitialized = 1;
    return 0;
}

void TerminateCodecModule() {
    TerminateJPEGLibrary();
    // The flag lets a stop without an earlier start pass through without deleting a section that
    // was not set up.
    if (ModuleCriticalSectionReady != 0) {
        DeleteCriticalSectionSafe(&ModuleCriticalSection);
        ModuleCriticalSectionReady = 0;
    }
    ModuleInitialized = 0;
}

// --- entry points -------------------------------------------------------------
TLKResult ModuleStartup(ITLKUnknown* host) {
    TLKResult result = TLK_OK;
    // The reference gained by the query is held until ModuleShutdown. A repeated start must not
    // query again, or it would overwrite a pointer that still owes a Release.
    if (host != nullptr && HostComponentFactory == nullptr) {
        void* factory = nullptr;
        result = host->QueryInterface(IID_ComponentFactory, &factory);
        if (result < 0) return result;
        HostComponentFactory = static_cast<IComponentFactory*>(factory);
    }
    if (InitializeCodecModule() != 0) return TLK_E_FAIL;
    return result;
}

TLKResult ModuleShutdown() {
    TerminateCodecModule();
    if (HostComponentFactory != nullptr) {
        IComponentFactory* factory = HostComponentFactory;
        // The global is cleared before Release, so code that runs during the release no longer
        // finds the departing factory.
        HostComponentFactory = nullptr;
        factory->Release();
    }
    return TLK_OK;
}

namespace {
// A negative answer of a host call ends the registration with that code.
void ThrowOnFailure(TLKResult result) {
    if (result < 0) throw FrameworkException(result);
}
}  // namespace

TLKResult ModuleRegisterPlugin(ITLKUnknown* host, ITLKUnknown** out) {
    if (host == nullptr || out == nullptr) return TLK_E_POINTER;
    // Failures travel as exceptions inside the block and leave as result codes, so no C++
    // exception reaches the host. The out pointer stays null unless each call succeeded.
    try {
        *out = nullptr;
        InterfacePtr<IComponentFactory> factory;
        InterfacePtr<IPluginDefinition> definition;
        ThrowOnFailure(host->QueryInterface(IID_ComponentFactory, factory.Out()));
        ThrowOnFailure(factory->CreateInstance(CLSID_PluginDefinition, nullptr,
                                               IID_PluginDefinition, definition.Out()));
        ThrowOnFailure(definition->Describe(&PLUGIN_ID, 2, nullptr, PLUGIN_FILE_NAME, &VENDOR_ID,
                                            PLUGIN_COMPANY, 1, 1));
        ThrowOnFailure(definition->SetNames(&PLUGIN_NAME_ID_1, &PLUGIN_NAME_ID_2, PLUGIN_NAME,
                                            0xFFFFFFFFu));
        *out = definition.Detach();
        factory = nullptr;
        return TLK_OK;
    } catch (FrameworkException code) {
        return code;
    } catch (...) {
        return TLK_E_UNEXPECTED;
    }
}

TLKResult ModuleRegisterComponent(ITLKUnknown* host, u32 index, ITLKUnknown** out) {
    if (host == nullptr || out == nullptr) return TLK_E_POINTER;
    if (index != 0) return TLK_E_INVALIDARG;
    try {
        *out = nullptr;
        InterfacePtr<IComponentFactory> factory;
        InterfacePtr<IComponentDefinition> definition;
        ThrowOnFailure(host->QueryInterface(IID_ComponentFactory, factory.Out()));
        ThrowOnFailure(factory->CreateInstance(CLSID_ComponentDefinition, nullptr,
                                               IID_ComponentDefinition, definition.Out()));
        ThrowOnFailure(definition->Describe(&CLASSID_JPEGCodecComponent, &COMPONENT_TYPE_ID, 2,
                                            nullptr, &CLSID_JPEGCodec, COMPONENT_NAME));
        *out = definition.Detach();
        factory = nullptr;
        return TLK_OK;
    } catch (FrameworkException code) {
        return code;
    } catch (...) {
        return TLK_E_UNEXPECTED;
    }
}

TLKResult ModuleGetClassFactory(ITLKUnknown* host, const GUID* classId, const GUID* iid,
                                void** out) {
    if (host == nullptr || classId == nullptr || out == nullptr) return TLK_E_INVALIDARG;
    // The class is checked before iid, so an unknown class with a null iid answers
    // TLK_E_CLASSNOTAVAILABLE, not TLK_E_INVALIDARG.
    if (std::memcmp(classId, &CLSID_JPEGCodec, sizeof(GUID)) != 0) return TLK_E_CLASSNOTAVAILABLE;
    if (iid == nullptr) return TLK_E_INVALIDARG;
    return CreateClassFactory(&CCMOrvuJPEGCodec::CreateInstance, *iid, out);
}

TLKResult ModuleCanUnloadNow(ITLKUnknown* host) {
    if (host == nullptr) return TLK_E_INVALIDARG;
    // Live objects still need this module's code, so unloading waits until the count is 0.
    if (GetLiveObjectCount() > 0) return TLK_E_FAIL;
    return TLK_OK;
}
