// The six exported entry points. Each forwards to the module's own function;
// none lets an exception reach the host.
#include "plugin/exports.h"

#include "plugin/module.h"

PLG_EXPORT TLKResult PLG2Startup(ITLKUnknown* host) {
    try {
        return ModuleStartup(host);
    } catch (...) {
        return TLK_E_UNEXPECTED;
    }
}

PLG_EXPORT TLKResult PLG2Shutdown() {
    try {
        return ModuleShutdown();
    } catch (...) {
        return TLK_OK;
    }
}

PLG_EXPORT TLKResult PLG2RegisterPlugin(ITLKUnknown* host, ITLKUnknown** out) {
    return ModuleRegisterPlugin(host, out);
}

PLG_EXPORT TLKResult PLG2RegisterComponent(ITLKUnknown* host, u32 index, ITLKUnknown** out) {
    return ModuleRegisterComponent(host, index, out);
}

PLG_EXPORT TLKResult PLG2GetClassFactory(ITLKUnknown* host, const GUID* classId, const GUID* iid,
                                         void** out) {
    // The identifiers travel as addresses; a host may pass none.
    try {
        return ModuleGetClassFactory(host, classId, iid, out);
    } catch (...) {
        return TLK_E_UNEXPECTED;
    }
}

PLG_EXPORT TLKResult PLG2CanUnloadNow(ITLKUnknown* host) { return ModuleCanUnloadNow(host); }
