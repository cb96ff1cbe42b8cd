/*
 * Loads a plug-in library, resolves its exports into function pointers, and shares one start among
 * the PluginModule objects that loaded the same file. Load must succeed before Start, since Start
 * calls through a resolved pointer. Starts and stops meet in a process-wide registry keyed by
 * library handle, where a user count decides which Start calls the plug-in's startup and which
 * Stop its shutdown. The path functions at the end work out where the plug-in file lies.
 */
#include "plugin_loader.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "platform/dynamic_library.h"
#include "platform/program_path.h"
#include "stand_in_host.h"

namespace standin {

namespace {
template <class Fn>
bool Resolve(void* library, const char* name, Fn* fn, std::string* missing) {
    *fn = reinterpret_cast<Fn>(PlatformGetProcAddress(library, name));
    if (*fn == nullptr) {
        if (!missing->empty()) *missing += ", ";
        *missing += name;
        return false;
    }
    return true;
}

// The start of each loaded plug-in file, by library handle (the same for
// every load of one file).
struct SharedStart {
    u32 users = 0;
    std::unique_ptr<StandInHost> host;  // given to PLG2Startup
};
struct StartRegistry {
    std::mutex mutex;
    std::map<void*, SharedStart> modules;
};
StartRegistry& Starts() {
    static StartRegistry* r = new StartRegistry;  // never destroyed: modules may stop during static destruction
    return *r;
}
}  // namespace

bool PluginModule::Load(const std::string& path) {
    Unload();
    path_ = path;
    error_.clear();
    library_ = PlatformLoadLibrary(path.c_str());
    if (library_ == nullptr) {
        error_ = "cannot load " + path + ": " + PlatformLastLoadError();
        return false;
    }
    std::string missing;
    bool ok = true;
    // &= on bool does not short-circuit, so each export is tried and the error names them all,
    // such as "PLG2Startup, PLG2CanUnloadNow".
    ok &= Resolve(library_, "PLG2Startup", &Startup, &missing);
    ok &= Resolve(library_, "PLG2Shutdown", &Shutdown, &missing);
    ok &= Resolve(library_, "PLG2RegisterPlugin", &RegisterPlugin, &missing);
    ok &= Resolve(library_, "PLG2RegisterComponent", &RegisterComponent, &missing);
    ok &= Resolve(library_, "PLG2GetClassFactory", &GetClassFactory, &missing);
    ok &= Resolve(library_, "PLG2CanUnloadNow", &CanUnloadNow, &missing);
    if (!ok) {
        std::string keep = "missing exports in " + path + ": " + missing;
        // Also resets the exports that were found, so a failed Load leaves no pointer into the
        // freed library.
        Unload();
        error_ = keep;
        return false;
    }
    return true;
}

void PluginModule::Unload() {
    // Must come before the library is freed, because Stop calls CanUnloadNow and Shutdown inside
    // it.
    Stop();
    if (library_ != nullptr) PlatformFreeLibrary(library_);
    library_ = nullptr;
    Startup = nullptr;
    Shutdown = nullptr;
    RegisterPlugin = nullptr;
    RegisterComponent = nullptr;
    GetClassFactory = nullptr;
    CanUnloadNow = nullptr;
}

TLKResult PluginModule::Start() {
    if (library_ == nullptr) return TLK_E_FAIL;
    if (started_) return TLK_OK;
    StartRegistry& registry = Starts();
    // Held across Startup, so a second thread waits for its result instead of joining a
    // half-finished start.
    std::lock_guard<std::mutex> lock(registry.mutex);
    SharedStart& shared = registry.modules[library_];
    TLKResult result = TLK_OK;
    if (shared.users == 0) {
        if (!shared.host) {
            shared.host = std::make_unique<StandInHost>();
            shared.host->SetLogging(false);
        }
        result = Startup(shared.host->Host());
        // Only negative results are failures. The user count and started_ stay untouched, so a
        // later Stop does nothing and a later Start tries again with the same host.
        if (result < 0) return result;
    }
    ++shared.users;
    started_ = true;
    return result;
}

bool PluginModule::Stop(std::string* why) {
    if (!started_) return true;
    started_ = false;
    StartRegistry& registry = Starts();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto it = registry.modules.find(library_);
    // With two modules on one file the count is 2: the first Stop lowers it to 1 and returns here,
    // the second reaches 0 and shuts down.
    if (it == registry.modules.end() || --it->second.users != 0) return true;
    std::string problem;
    const StandInHost& host = *it->second.host;
    if (CanUnloadNow(host.Host()) != TLK_OK) problem = "the plug-in cannot unload: objects are still alive";
    // Runs whatever CanUnloadNow answered; the earliest problem is the one reported.
    if (Shutdown() != TLK_OK && problem.empty()) problem = "PLG2Shutdown failed";
    if (problem.empty() && host.OutstandingReferences() != 0)
        problem = "the plug-in still holds the host's objects after PLG2Shutdown";
    registry.modules.erase(it);  // objects the plug-in still holds live on until it lets go
    if (problem.empty()) return true;
    if (why != nullptr) *why = problem;
    return false;
}

std::string PluginPathForTests(const char* builtIn) {
    return PluginPathFrom(std::getenv("ORVU_PLUGIN_PATH"), builtIn);
}

std::string PluginPathFrom(const char* environment, const char* builtIn) {
    if (environment != nullptr && environment[0] != '\0') return environment;
    return builtIn != nullptr ? builtIn : "";
}

std::string PluginPathNextToProgram(const char* argv0, const char* fileName) {
    std::string program = argv0 != nullptr ? argv0 : "";
    // "/opt/app/tool" is cut at index 8, which gives "/opt/app/" plus the file name; a bare "tool"
    // gives "./" plus it.
    size_t cut = program.find_last_of("/\\");
    if (cut == std::string::npos) return std::string("./") + fileName;
    return program.substr(0, cut + 1) + fileName;
}

std::string PluginPathForProgram(const char* argv0, const char* fileName) {
    const std::string self = PlatformProgramPath();
    return PluginPathNextToProgram(self.empty() ? argv0 : self.c_str(), fileName);
}

}  // namespace standin
