#include "plugin_loader.h"

#include <cstdlib>

#include "platform/dynamic_library.h"
#include "platform/program_path.h"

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
    ok &= Resolve(library_, "PLG2Startup", &Startup, &missing);
    ok &= Resolve(library_, "PLG2Shutdown", &Shutdown, &missing);
    ok &= Resolve(library_, "PLG2RegisterPlugin", &RegisterPlugin, &missing);
    ok &= Resolve(library_, "PLG2RegisterComponent", &RegisterComponent, &missing);
    ok &= Resolve(library_, "PLG2GetClassFactory", &GetClassFactory, &missing);
    ok &= Resolve(library_, "PLG2CanUnloadNow", &CanUnloadNow, &missing);
    if (!ok) {
        std::string keep = "missing exports in " + path + ": " + missing;
        Unload();
        error_ = keep;
        return false;
    }
    return true;
}

void PluginModule::Unload() {
    if (library_ != nullptr) PlatformFreeLibrary(library_);
    library_ = nullptr;
    Startup = nullptr;
    Shutdown = nullptr;
    RegisterPlugin = nullptr;
    RegisterComponent = nullptr;
    GetClassFactory = nullptr;
    CanUnloadNow = nullptr;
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
    size_t cut = program.find_last_of("/\\");
    if (cut == std::string::npos) return std::string("./") + fileName;
    return program.substr(0, cut + 1) + fileName;
}

std::string PluginPathForProgram(const char* argv0, const char* fileName) {
    const std::string self = PlatformProgramPath();
    return PluginPathNextToProgram(self.empty() ? argv0 : self.c_str(), fileName);
}

}  // namespace standin
