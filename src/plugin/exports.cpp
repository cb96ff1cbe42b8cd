#include "plugin/exports.h"

// Placeholder bodies; the module's real entry points replace these.
PLG_EXPORT TLKResult PLG2Startup(ITLKUnknown*) { return TLK_OK; }
PLG_EXPORT TLKResult PLG2Shutdown() { return TLK_OK; }
PLG_EXPORT TLKResult PLG2RegisterPlugin(ITLKUnknown*, ITLKUnknown**) { return TLK_E_FAIL; }
PLG_EXPORT TLKResult PLG2RegisterComponent(ITLKUnknown*, u32, ITLKUnknown**) { return TLK_E_FAIL; }
PLG_EXPORT TLKResult PLG2GetClassFactory(ITLKUnknown*, const GUID&, const GUID&, void**) {
    return TLK_E_CLASSNOTAVAILABLE;
}
PLG_EXPORT TLKResult PLG2CanUnloadNow(ITLKUnknown*) { return TLK_OK; }
