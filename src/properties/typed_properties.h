// Generic typed property accessors of the component base.
//
// Each accessor works on the component's CCMUnknown part: `base` is the
// address of that part, `classId` its componentClassId and `propertiesLocked`
// its PropertiesLocked flag. A property found in the PropertyRegistry lives
// at base + memberOffset and has the width of its registered type.
//
// Results (CodecResult_t): 0 done, 1 null argument, 42 property not handled,
// 43 type mismatch, 44 text size above 256, 45 text does not fit / size 0,
// 46 property locked.
#pragma once

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "platform/guid.h"
#include "platform/host_types.h"
#include "platform/interfaces.h"
#include "platform/types.h"
#include "properties/property_registry.h"

inline constexpr CodecResult_t kPropertyOk = 0;
inline constexpr CodecResult_t kPropertyNullArgument = 1;
inline constexpr CodecResult_t kPropertyNotHandled = 42;
inline constexpr CodecResult_t kPropertyTypeMismatch = 43;
inline constexpr CodecResult_t kPropertyTextTooLarge = 44;
inline constexpr CodecResult_t kPropertyTextSize = 45;
inline constexpr CodecResult_t kPropertyLocked = 46;

// Longest text buffer (terminator included) a text property takes; a text
// property's member is a character array of at least this many bytes.
inline constexpr u32 kPropertyTextCapacity = 256;

namespace property_detail {

// The value types of the ICMUnknown getter slots (every value type but text).
#define PROPERTY_DETAIL_IGNORE(slot, Name, Type)
#define PROPERTY_DETAIL_IS_TYPE(slot, Name, Type) std::is_same_v<T, Type> ||
template <class T>
inline constexpr bool kIsValueType =
    ICMUNKNOWN_SLOTS(PROPERTY_DETAIL_IGNORE, PROPERTY_DETAIL_IGNORE, PROPERTY_DETAIL_IGNORE,
                     PROPERTY_DETAIL_IS_TYPE, PROPERTY_DETAIL_IGNORE) false;
#undef PROPERTY_DETAIL_IS_TYPE
#undef PROPERTY_DETAIL_IGNORE

template <class T>
inline constexpr bool kIsNumericType =
    std::is_same_v<T, double> || std::is_same_v<T, tlk_int64> || std::is_same_v<T, tlk_uint64> ||
    std::is_same_v<T, tlk_long> || std::is_same_v<T, tlk_ulong> || std::is_same_v<T, i16> ||
    std::is_same_v<T, u16> || std::is_same_v<T, signed char> || std::is_same_v<T, unsigned char>;

inline u8* MemberAddress(void* base, const PropertyInfo_t& info) {
    return static_cast<u8*>(base) + info.memberOffset;
}
inline const u8* MemberAddress(const void* base, const PropertyInfo_t& info) {
    return static_cast<const u8*>(base) + info.memberOffset;
}

// Converts a numeric value to the target type. Integers are sign- or
// zero-extended (or wrap modulo the target's width), integers become the
// nearest double; a double becomes an integer by truncation toward zero,
// saturated at the target's range (NaN gives 0) so that no value is undefined.
template <class Target, class T>
Target ConvertNumeric(T value) {
    if constexpr (std::is_floating_point_v<T> && std::is_integral_v<Target>) {
        if (std::isnan(value)) return Target(0);
        const T truncated = std::trunc(value);
        constexpr T low = T(std::numeric_limits<Target>::lowest());
        // max() + 1 is a power of two, exactly representable.
        constexpr T highExclusive = T(std::numeric_limits<Target>::max() / 2 + 1) * T(2);
        if (truncated <= low) return std::numeric_limits<Target>::lowest();
        if (truncated >= highExclusive) return std::numeric_limits<Target>::max();
        return static_cast<Target>(truncated);
    } else {
        return static_cast<Target>(value);
    }
}

// Stores `value` converted to Target when the registered name is Target's.
template <class Target, class T>
bool StoreIfNamed(const char* typeName, u8* member, T value) {
    if (!SameTypeName(typeName, PropertyTypeName<Target>())) return false;
    if constexpr (std::is_same_v<Target, T>) {
        std::memcpy(member, &value, sizeof(T));  // same type: the bytes as they are
    } else {
        const Target converted = ConvertNumeric<Target>(value);
        std::memcpy(member, &converted, sizeof(Target));
    }
    return true;
}

}  // namespace property_detail

// 1 when a value of the first type may be stored into a property of the
// second: equal names, or a property type wider than the value's (every
// integer counting narrower than double). Same width, other signedness: 0.
u32 IsNumericTypeConvertible(const std::string& valueTypeName, const std::string& propertyTypeName);

// Typed getter: 1 for a null out, 42 without an entry, 43 for an entry of
// another type, else the member's bytes copied to *out and 0.
template <class T>
CodecResult_t GetTypedPropertyOf(const void* base, const GUID& classId, const GUID& property, T* out) {
    static_assert(property_detail::kIsValueType<T>, "not a property value type");
    if (out == nullptr) return kPropertyNullArgument;
    const PropertyInfo_t* info = FindProperty(classId, property);
    if (info == nullptr) return kPropertyNotHandled;
    if (!SameTypeName(info->typeName, PropertyTypeName<T>())) return kPropertyTypeMismatch;
    std::memcpy(out, property_detail::MemberAddress(base, *info), sizeof(T));
    return kPropertyOk;
}

// Typed setter: 42 without an entry, 46 for a lockable entry while the
// component's properties are locked (before the type test), 43 for an entry
// of another type, else the value's bytes stored and 0.
template <class T>
CodecResult_t SetTypedPropertyOf(void* base, const GUID& classId, u8 propertiesLocked,
                                 const GUID& property, T value) {
    static_assert(property_detail::kIsValueType<T>, "not a property value type");
    const PropertyInfo_t* info = FindProperty(classId, property);
    if (info == nullptr) return kPropertyNotHandled;
    if (info->locked != 0 && propertiesLocked != 0) return kPropertyLocked;
    if (!SameTypeName(info->typeName, PropertyTypeName<T>())) return kPropertyTypeMismatch;
    std::memcpy(property_detail::MemberAddress(base, *info), &value, sizeof(T));
    return kPropertyOk;
}

// Numeric setter: 42 without an entry, 46 as the typed setter, 43 when the
// value's type may not be stored into the registered type or the registered
// type is an 8-bit one, else the value converted to the registered type,
// stored in its width, and 0.
template <class T>
CodecResult_t SetNumericPropertyOf(void* base, const GUID& classId, u8 propertiesLocked,
                                   const GUID& property, T value) {
    static_assert(property_detail::kIsNumericType<T>, "not a numeric property type");
    using namespace property_detail;
    const PropertyInfo_t* info = FindProperty(classId, property);
    if (info == nullptr) return kPropertyNotHandled;
    if (info->locked != 0 && propertiesLocked != 0) return kPropertyLocked;
    if (info->typeName == nullptr ||
        IsNumericTypeConvertible(PropertyTypeName<T>(), info->typeName) == 0)
        return kPropertyTypeMismatch;
    const char* name = info->typeName;
    u8* member = MemberAddress(base, *info);
    if (StoreIfNamed<u16>(name, member, value) || StoreIfNamed<i16>(name, member, value) ||
        StoreIfNamed<tlk_ulong>(name, member, value) || StoreIfNamed<tlk_long>(name, member, value) ||
        StoreIfNamed<tlk_uint64>(name, member, value) ||
        StoreIfNamed<tlk_int64>(name, member, value) || StoreIfNamed<double>(name, member, value))
        return kPropertyOk;
    return kPropertyTypeMismatch;  // 8-bit properties are never written
}

// Text getter. On entry *length is the buffer's capacity in bytes, terminator
// included; on 0 the buffer holds the text with its terminator and *length
// the number of characters, terminator excluded. 42 without an entry
// (whatever the pointers), 1 for a null buffer or length, 42 for an entry of
// another type, 45 when the text with its terminator does not fit.
CodecResult_t GetTextPropertyOf(const void* base, const GUID& classId, const GUID& property,
                                char* buffer, u32* length);

// Text setter. `size` is the size of the caller's text buffer, terminator
// included. 42 without an entry, 46 locked, 44 for a size above 256, 45 for a
// size of 0, 1 for a null text, 42 for an entry of another type; otherwise
// the first min(length, size - 1) characters and a zero byte are stored, 0.
CodecResult_t SetTextPropertyOf(void* base, const GUID& classId, u8 propertiesLocked,
                                const GUID& property, const char* text, u32 size);
