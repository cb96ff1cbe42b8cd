/*
 * Ties a component to its host: initialization keeps the host object, asks it directly for debug
 * channel A and obtains channel B from the host's component factory. The message functions then
 * write to whichever channels were obtained, so a component runs with both, one or neither. The
 * lock byte kept here is what the property setters are given.
 */
#include "plugin/cm_unknown.h"

#include <cstdarg>

CCMUnknown::CCMUnknown(ITLKUnknown* outer)
    : CTLKUnknown(outer), PropertiesLocked(0), host(nullptr), componentClassId(GUID_NULL_VALUE) {}

CCMUnknown::~CCMUnknown() {
    debugSinkB = nullptr;
    debugSinkA = nullptr;
}

// Only the answer for channel A decides the result; a missing factory or channel B goes
// unreported.
TLKResult CCMUnknown::InitializeInstance(ITLKUnknown* hostObject) {
    const TLKResult result = hostObject->QueryInterface(IID_DebugSinkA, debugSinkA.Out());
    host = hostObject;
    {
        InterfacePtr<IComponentFactory> factory;
        const TLKResult query = hostObject->QueryInterface(IID_ComponentFactory, factory.Out());
        if (TLKSucceeded(query) && !factory.IsNull()) {
            factory->CreateInstance(CLSID_DebugSinkB, nullptr, IID_DebugSinkB, debugSinkB.Out());
        }
    }
    return result;
}

void CCMUnknown::CreateDebugSink() {
    if (host == nullptr) return;
    InterfacePtr<IComponentFactory> factory;
    const TLKResult query = host->QueryInterface(IID_ComponentFactory, factory.Out());
    if (!TLKSucceeded(query) || factory.IsNull()) return;
    factory->CreateInstance(CLSID_DebugSinkB, nullptr, IID_DebugSinkB, debugSinkB.Out());
}

u32 CCMUnknown::SetLock() {
    PropertiesLocked = 1;
    return 0;
}

u32 CCMUnknown::ClearLock() {
    PropertiesLocked = 0;
    return 0;
}

void CCMUnknown::DebugMessage(u32 level, const char* text) {
    if (!debugSinkA.IsNull() && level == 1) debugSinkA->WriteText(level, text);
    if (!debugSinkB.IsNull()) debugSinkB->WriteText(level, text);
}

void CCMUnknown::DebugPrintf(u32 level, const char* format, ...) {
    if (!debugSinkA.IsNull() && level == 1) {
        va_list arguments;
        va_start(arguments, format);
        debugSinkA->WriteFormat(level, format, arguments);
        va_end(arguments);
    }
    if (!debugSinkB.IsNull()) {
        va_list arguments;
        // The list is started anew because WriteFormat may have used up the one passed to channel
        // A.
        va_start(arguments, format);
        debugSinkB->WriteFormat(level, format, arguments);
        va_end(arguments);
    }
}

u32 CCMUnknown::IsNumericTypeConvertible(const std::string& valueTypeName,
                                         const std::string& propertyTypeName) {
    // The leading :: selects the free function; without it this member would call itself without
    // end.
    return ::IsNumericTypeConvertible(valueTypeName, propertyTypeName);
}
