// Process-wide state of the module, the start and stop of the module and of
// the JPEG library, the module's critical-section wrapper, and the bodies of
// the six exported entry points (the exports themselves only forward here).
#pragma once

#include "platform/critical_section.h"
#include "platform/interfaces.h"

// The host's component factory, kept from start to stop with one reference.
extern IComponentFactory* HostComponentFactory;
// 1 while the module is started.
extern u8 ModuleInitialized;
extern PlatformCriticalSection ModuleCriticalSection;
// 1 while ModuleCriticalSection is initialised.
extern u8 ModuleCriticalSectionReady;
// 1 while the JPEG library is started; implementors are created only then.
extern u8 LibraryReady;

i32 InitializeCodecModule();
void TerminateCodecModule();
i32 InitializeJPEGLibrary();
void TerminateJPEGLibrary();

// Critical-section wrapper: a null section makes each answer 0 and do nothing.
u32 IsCriticalSectionInitialized(PlatformCriticalSection* cs);
u32 EnterCriticalSectionSafe(PlatformCriticalSection* cs);
u32 LeaveCriticalSectionSafe(PlatformCriticalSection* cs);
u32 DeleteCriticalSectionSafe(PlatformCriticalSection* cs);
u32 InitializeCriticalSectionSafe(PlatformCriticalSection* cs);

// Bodies of PLG2Startup, PLG2Shutdown, PLG2RegisterPlugin,
// PLG2RegisterComponent, PLG2GetClassFactory and PLG2CanUnloadNow.
TLKResult ModuleStartup(ITLKUnknown* host);
TLKResult ModuleShutdown();
TLKResult ModuleRegisterPlugin(ITLKUnknown* host, ITLKUnknown** out);
TLKResult ModuleRegisterComponent(ITLKUnknown* host, u32 index, ITLKUnknown** out);
TLKResult ModuleGetClassFactory(ITLKUnknown* host, const GUID* classId, const GUID* iid,
                                void** out);
TLKResult ModuleCanUnloadNow(ITLKUnknown* host);
