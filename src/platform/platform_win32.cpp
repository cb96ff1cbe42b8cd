// The Windows services the library uses: critical sections, debugger
// output, the processor probe and library loading.
#if defined(_WIN32)

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/cpu_features.h"
#include "platform/critical_section.h"
#include "platform/console.h"
#include "platform/debug_output.h"
#include "platform/dynamic_library.h"
#include "platform/program_path.h"

// --- critical section -------------------------------------------------------
static_assert(sizeof(CRITICAL_SECTION) <= sizeof(PlatformCriticalSection::storage),
              "PlatformCriticalSection holds a CRITICAL_SECTION");
static_assert(alignof(CRITICAL_SECTION) <= alignof(PlatformCriticalSection),
              "PlatformCriticalSection is aligned for a CRITICAL_SECTION");

namespace {
CRITICAL_SECTION* AsSection(PlatformCriticalSection* cs) {
    return reinterpret_cast<CRITICAL_SECTION*>(cs->storage);
}
}  // namespace

void PlatformInitializeCriticalSection(PlatformCriticalSection* cs) {
    InitializeCriticalSection(AsSection(cs));
}

void PlatformDeleteCriticalSection(PlatformCriticalSection* cs) {
    DeleteCriticalSection(AsSection(cs));
    // The module tells an initialised section by its non-zero bytes.
    std::memset(cs->storage, 0, sizeof(cs->storage));
}

void PlatformEnterCriticalSection(PlatformCriticalSection* cs) { EnterCriticalSection(AsSection(cs)); }
void PlatformLeaveCriticalSection(PlatformCriticalSection* cs) { LeaveCriticalSection(AsSection(cs)); }

// --- debug output -----------------------------------------------------------
namespace {
std::atomic<DebugOutputHook> g_debugHook{nullptr};
}

void PlatformOutputDebugString(const char* text) {
    DebugOutputHook hook = g_debugHook.load();
    if (hook != nullptr) {
        hook(text);
        return;
    }
    OutputDebugStringA(text);
}

DebugOutputHook SetDebugOutputHook(DebugOutputHook hook) { return g_debugHook.exchange(hook); }

// --- processor probe --------------------------------------------------------
//
// Each probe executes a short sequence of the feature's instructions. A
// processor without the feature raises an exception inside the sequence; the
// handler below then resumes at OrvuProbeFaulted, which answers 0 to the probe's
// caller (the probes are leaf routines: the return address is on top of the
// stack wherever they fault).
extern "C" {
u32 OrvuProbeMmx(void* slot8);
u32 OrvuProbeSse(void* slot16);
u32 OrvuProbeSse2(void* slot16);
extern const char OrvuProbeBegin[];
extern const char OrvuProbeEnd[];
extern const char OrvuProbeFaulted[];
}

asm(R"(
    .text
    .p2align 4
OrvuProbeBegin:
OrvuProbeMmx:
    pxor %mm0, %mm0
    movq %mm0, (%rcx)
    emms
    movl $1, %eax
    ret
OrvuProbeSse:
    xorps %xmm0, %xmm0
    movaps %xmm0, (%rcx)
    movl $1, %eax
    ret
OrvuProbeSse2:
    pxor %xmm0, %xmm0
    movdqa %xmm0, (%rcx)
    movl $1, %eax
    ret
OrvuProbeEnd:
OrvuProbeFaulted:
    xorl %eax, %eax
    ret
)");

namespace {
LONG CALLBACK ProbeExceptionHandler(EXCEPTION_POINTERS* info) {
    const auto at = reinterpret_cast<std::uintptr_t>(info->ExceptionRecord->ExceptionAddress);
    if (at >= reinterpret_cast<std::uintptr_t>(OrvuProbeBegin) &&
        at < reinterpret_cast<std::uintptr_t>(OrvuProbeEnd)) {
        // Every exception inside a probe means the feature is not usable.
        info->ContextRecord->Rip = reinterpret_cast<DWORD64>(OrvuProbeFaulted);
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

u32 RunProbe(u32 (*probe)(void*)) {
    alignas(16) u8 slot[16];
    void* handler = AddVectoredExceptionHandler(1, &ProbeExceptionHandler);
    if (handler == nullptr) return 0;
    u32 ran = probe(slot);
    RemoveVectoredExceptionHandler(handler);
    return ran;
}

u32 HardwareMask() {
    u32 mask = 0;
    if (RunProbe(&OrvuProbeMmx)) mask |= CpuFeature_MMX;
    if (RunProbe(&OrvuProbeSse)) mask |= CpuFeature_SSE;
    if (RunProbe(&OrvuProbeSse2)) mask |= CpuFeature_SSE2;
    return mask;
}
}  // namespace

u32 PlatformHardwareFeatures() { return HardwareMask(); }

// --- dynamic libraries --------------------------------------------------------
void* PlatformLoadLibrary(const char* path) {
    return reinterpret_cast<void*>(LoadLibraryA(path));
}

void* PlatformGetProcAddress(void* library, const char* name) {
    if (library == nullptr) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void PlatformFreeLibrary(void* library) {
    if (library != nullptr) FreeLibrary(static_cast<HMODULE>(library));
}

std::string PlatformLastLoadError() {
    DWORD code = GetLastError();
    if (code == 0) return "";
    char* text = nullptr;
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = "error " + std::to_string(code);
    if (n != 0 && text != nullptr) {
        std::string s(text, n);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
        message += ": " + s;
    }
    if (text != nullptr) LocalFree(text);
    return message;
}

// --- console streams ----------------------------------------------------------
void PlatformSetBinaryMode(std::FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }

bool PlatformIsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

// --- the program's own file ----------------------------------------------------
// In the code page LoadLibraryA takes, so that the plug-in path built from it
// loads.
std::string PlatformProgramPath() {
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD n = GetModuleFileNameA(nullptr, &path[0], DWORD(path.size()));
        if (n == 0) return "";
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

#endif  // _WIN32
