// Typed attribute store of the stand-in host's data-format and buffer objects.
//
// Every attribute is keyed by its GUID and remembers the value type it was
// written with (one of the value types of the ICMUnknown slots). Reading it
// through another type answers 43; reading an attribute that was never written
// answers 42; in both cases, as for a null out pointer (1), the caller's
// variable is left untouched.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/guid.h"
#include "platform/interfaces.h"
#include "platform/types.h"

namespace standin {

// One value type per getter slot of ICMUnknown (slots 43 to 83), in slot order.
#define STANDIN_VT_TS(slot, Name, Type)
#define STANDIN_VT_TG(slot, Name, Type) Name,
enum class ValueType : u8 {
    ICMUNKNOWN_SLOTS(STANDIN_VT_TS, STANDIN_VT_TS, STANDIN_VT_TS, STANDIN_VT_TG, STANDIN_VT_TG)
};
#undef STANDIN_VT_TS
#undef STANDIN_VT_TG

// Name of a value type ("ULong", "SignalStandard", "Text", ...).
const char* ValueTypeName(ValueType type);

// Result codes of the host objects' typed accessors.
inline constexpr CodecResult_t kAttrOk = 0;
inline constexpr CodecResult_t kAttrNullArgument = 1;
inline constexpr CodecResult_t kAttrMissing = 42;
inline constexpr CodecResult_t kAttrTypeMismatch = 43;
inline constexpr CodecResult_t kAttrTextTooLong = 45;

struct GuidLess {
    bool operator()(const GUID& a, const GUID& b) const {
        return std::memcmp(&a, &b, sizeof(GUID)) < 0;
    }
};

struct AttributeValue {
    ValueType type = ValueType::ULong;
    u64 bits = 0;      // the value's bytes in its own width (pointers, numbers, enumerations)
    std::string text;  // Text values
};

class AttributeStore {
public:
    template <class T>
    CodecResult_t Set(const GUID& id, ValueType type, T value) {
        static_assert(sizeof(T) <= sizeof(u64), "value wider than the store");
        AttributeValue v;
        v.type = type;
        std::memcpy(&v.bits, &value, sizeof(T));
        values_[id] = v;
        return kAttrOk;
    }

    template <class T>
    CodecResult_t Get(const GUID& id, ValueType type, T* out) const {
        if (out == nullptr) return kAttrNullArgument;
        auto it = values_.find(id);
        if (it == values_.end()) return kAttrMissing;
        if (it->second.type != type) return kAttrTypeMismatch;
        std::memcpy(out, &it->second.bits, sizeof(T));
        return kAttrOk;
    }

    // Text setter: `size` is the byte count of the caller's buffer, terminator
    // included. The text up to its terminator is stored, at most size - 1
    // characters. A null text answers 1, a size of 0 answers 45.
    CodecResult_t SetText(const GUID& id, const char* text, u32 size);

    // Text getter: on entry *length is the buffer's capacity in bytes,
    // terminator included; on 0 it is the number of characters written,
    // terminator excluded. A text that does not fit with its terminator
    // answers 45 and leaves buffer and length unchanged.
    CodecResult_t GetText(const GUID& id, char* buffer, u32* length) const;

    bool Has(const GUID& id) const { return values_.count(id) != 0; }
    const AttributeValue* Find(const GUID& id) const;
    bool Remove(const GUID& id) { return values_.erase(id) != 0; }
    size_t Count() const { return values_.size(); }
    void Clear() { values_.clear(); }
    std::vector<GUID> Ids() const;

    bool operator==(const AttributeStore& other) const;
    bool operator!=(const AttributeStore& other) const { return !(*this == other); }

private:
    std::map<GUID, AttributeValue, GuidLess> values_;
};

}  // namespace standin
