// Loading a plug-in file and finding its six exports; where the plug-in file
// is looked for. All path decisions of the host are made here.
#pragma once

#include <string>

#include "platform/interfaces.h"

namespace standin {

// Signatures of the plug-in's exports (C linkage on the plug-in's side).
using PLG2StartupFn = TLKResult (*)(ITLKUnknown* host);
using PLG2ShutdownFn = TLKResult (*)();
using PLG2RegisterPluginFn = TLKResult (*)(ITLKUnknown* host, ITLKUnknown** out);
using PLG2RegisterComponentFn = TLKResult (*)(ITLKUnknown* host, u32 index, ITLKUnknown** out);
using PLG2GetClassFactoryFn = TLKResult (*)(ITLKUnknown* host, const GUID* classId,
                                            const GUID* iid, void** out);
using PLG2CanUnloadNowFn = TLKResult (*)(ITLKUnknown* host);

class PluginModule {
public:
    PluginModule() = default;
    ~PluginModule() { Unload(); }
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    // Loads the file and resolves all six exports; false (and Error()) when
    // the file cannot be loaded or an export is missing.
    bool Load(const std::string& path);
    void Unload();  // stops first when started
    bool Loaded() const { return library_ != nullptr; }

    // The plug-in's start as a host application makes it: once per loaded
    // file, shared by every PluginModule of the process that loaded it. The
    // first Start calls PLG2Startup, with a host object kept for the plug-in
    // while it runs; later ones only join. The Stop of the last one asks
    // PLG2CanUnloadNow and calls PLG2Shutdown. Starts and stops are taken one
    // at a time, so modules may start and stop on any thread.
    // Start: the PLG2Startup result, 0 when the plug-in runs already.
    TLKResult Start();
    // Stop: false and *why when the last stop finds objects of the plug-in
    // alive or the host object still held after PLG2Shutdown (the plug-in is
    // shut down all the same).
    bool Stop(std::string* why = nullptr);
    bool Started() const { return started_; }
    const std::string& Error() const { return error_; }
    const std::string& Path() const { return path_; }

    // The exports themselves (Startup and Shutdown called here bypass the
    // shared start above).
    PLG2StartupFn Startup = nullptr;
    PLG2ShutdownFn Shutdown = nullptr;
    PLG2RegisterPluginFn RegisterPlugin = nullptr;
    PLG2RegisterComponentFn RegisterComponent = nullptr;
    PLG2GetClassFactoryFn GetClassFactory = nullptr;
    PLG2CanUnloadNowFn CanUnloadNow = nullptr;

private:
    void* library_ = nullptr;
    bool started_ = false;
    std::string path_;
    std::string error_;
};

// Path of the plug-in for tests: the environment variable ORVU_PLUGIN_PATH
// when set and not empty, else `builtIn` (the build's path of the plug-in).
std::string PluginPathForTests(const char* builtIn);
// The rule itself: `environment` (the variable's value or null) before `builtIn`.
std::string PluginPathFrom(const char* environment, const char* builtIn);

// Path of the plug-in for a program: the file `fileName` in the directory of
// the program as named by `argv0` (the current directory when argv0 has none).
std::string PluginPathNextToProgram(const char* argv0, const char* fileName);
// The same beside the program's own file as the system tells it (also when
// the program runs from PATH, through a link or from another folder); argv0
// only where the system cannot tell.
std::string PluginPathForProgram(const char* argv0, const char* fileName);

}  // namespace standin

#if defined(ORVU_PLUGIN_PATH)
namespace standin {
namespace {
// The plug-in of this build, as tests find it.
inline std::string TestPluginPath() { return PluginPathForTests(ORVU_PLUGIN_PATH); }
}  // namespace
}  // namespace standin
#endif
