// CCMUnknown: the base through which a component of the library meets its
// host. It keeps the host object, the host's two debug channels, the
// component's class id and the property lock byte, and it owns the generic
// typed property accessors of ICMUnknown (served from the process-wide
// property registry).
#pragma once

#include <string>

#include "platform/interfaces.h"
#include "plugin/framework.h"
#include "properties/typed_properties.h"

class CCMUnknown : public CTLKUnknown {
public:
    explicit CCMUnknown(ITLKUnknown* outer);
    ~CCMUnknown() override;

    TLKResult InitializeInstance(ITLKUnknown* host) override;  // 1

    // Creates debug channel B alone through the kept host.
    void CreateDebugSink();

    u32 SetLock();
    u32 ClearLock();

    // Level 1 reaches channel A and channel B; any other level channel B only.
    void DebugMessage(u32 level, const char* text);
    // The format and the arguments go to the channels unformatted.
    void DebugPrintf(u32 level, const char* format, ...);

    u32 IsNumericTypeConvertible(const std::string& valueTypeName,
                                 const std::string& propertyTypeName);

    // Generic accessors; each runs on this CCMUnknown part.
    template <class T>
    CodecResult_t GetTypedProperty(const GUID& property, T* out) const {
        return GetTypedPropertyOf<T>(this, componentClassId, property, out);
    }
    template <class T>
    CodecResult_t SetTypedProperty(const GUID& property, T value) {
        return SetTypedPropertyOf<T>(this, componentClassId, PropertiesLocked, property, value);
    }
    template <class T>
    CodecResult_t SetNumericProperty(const GUID& property, T value) {
        return SetNumericPropertyOf<T>(this, componentClassId, PropertiesLocked, property, value);
    }
    // The text forms (the `char *` getter and setter).
    CodecResult_t GetTypedProperty(const GUID& property, char* buffer, u32* length) const {
        return GetTextPropertyOf(this, componentClassId, property, buffer, length);
    }
    CodecResult_t SetTypedProperty(const GUID& property, const char* text, u32 size) {
        return SetTextPropertyOf(this, componentClassId, PropertiesLocked, property, text, size);
    }

protected:
    InterfacePtr<IDebugSinkA> debugSinkA;  // the host's debug interface
    InterfacePtr<IDebugSinkB> debugSinkB;  // the second debug object
    u8 PropertiesLocked;
    ITLKUnknown* host;  // no reference of its own
    // The component's class: the first half of every property registry key.
    GUID componentClassId;
};
