// POSIX stand-ins for the Windows services the library uses.
#if !defined(_WIN32)

#include <cpuid.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "platform/cpu_features.h"
#include "platform/critical_section.h"
#include "platform/console.h"
#include "platform/debug_output.h"
#include "platform/dynamic_library.h"
#include "platform/program_path.h"

// --- critical section -------------------------------------------------------
namespace {
struct PosixSection {
    u32 marker;  // non-zero while initialised, so the storage is not all zero
    std::recursive_mutex mutex;  // the platform's sections are recursive
};
constexpr u32 kSectionMarker = 0x53435453u;
static_assert(sizeof(PosixSection) <= sizeof(PlatformCriticalSection::storage), "storage");
static_assert(alignof(PosixSection) <= 16, "alignment");

PosixSection* AsSection(PlatformCriticalSection* cs) {
    return std::launder(reinterpret_cast<PosixSection*>(cs->storage));
}
}  // namespace

void PlatformInitializeCriticalSection(PlatformCriticalSection* cs) {
    // Like the platform call, a second initialisation starts a fresh section.
    PosixSection* s = new (cs->storage) PosixSection;
    s->marker = kSectionMarker;
}

void PlatformDeleteCriticalSection(PlatformCriticalSection* cs) {
    PosixSection* s = AsSection(cs);
    if (s->marker == kSectionMarker) s->~PosixSection();
    std::memset(cs->storage, 0, sizeof(cs->storage));
}

void PlatformEnterCriticalSection(PlatformCriticalSection* cs) { AsSection(cs)->mutex.lock(); }
void PlatformLeaveCriticalSection(PlatformCriticalSection* cs) { AsSection(cs)->mutex.unlock(); }

// --- debug output -----------------------------------------------------------
namespace {
std::atomic<DebugOutputHook> g_debugHook{nullptr};
}

void PlatformOutputDebugString(const char* text) {
    DebugOutputHook hook = g_debugHook.load();
    if (hook != nullptr) hook(text);
    // Without a debugger attached the platform's output goes nowhere.
}

DebugOutputHook SetDebugOutputHook(DebugOutputHook hook) { return g_debugHook.exchange(hook); }

// --- processor probe --------------------------------------------------------
u32 PlatformHardwareFeatures() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return 0;
    u32 mask = 0;
    if (d & bit_MMX) mask |= CpuFeature_MMX;
    if (d & bit_SSE) mask |= CpuFeature_SSE;
    if (d & bit_SSE2) mask |= CpuFeature_SSE2;
    return mask;
}

// --- dynamic libraries --------------------------------------------------------
void* PlatformLoadLibrary(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
void* PlatformGetProcAddress(void* library, const char* name) { return dlsym(library, name); }
void PlatformFreeLibrary(void* library) {
    if (library != nullptr) dlclose(library);
}
std::string PlatformLastLoadError() {
    const char* e = dlerror();
    return e ? e : "";
}

// --- console streams ----------------------------------------------------------
void PlatformSetBinaryMode(std::FILE*) {}  // streams carry bytes unchanged here

bool PlatformIsTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

// --- the program's own file ----------------------------------------------------
std::string PlatformProgramPath() {
    std::string path(256, '\0');
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", &path[0], path.size());
        if (n < 0) return "";
        if (size_t(n) < path.size()) {
            path.resize(size_t(n));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

#endif  // !_WIN32
