// The six entry points the host calls by name.
#pragma once

#include "platform/export.h"
#include "platform/interfaces.h"

PLG_EXPORT TLKResult PLG2Startup(ITLKUnknown* host);
PLG_EXPORT TLKResult PLG2Shutdown();
PLG_EXPORT TLKResult PLG2RegisterPlugin(ITLKUnknown* host, ITLKUnknown** out);
PLG_EXPORT TLKResult PLG2RegisterComponent(ITLKUnknown* host, u32 index, ITLKUnknown** out);
// The class and interface ids come as addresses (null when the host has none).
PLG_EXPORT TLKResult PLG2GetClassFactory(ITLKUnknown* host, const GUID* classId, const GUID* iid,
                                         void** out);
PLG_EXPORT TLKResult PLG2CanUnloadNow(ITLKUnknown* host);
