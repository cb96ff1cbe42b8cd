/*
 * Decides which numeric types may be stored into which properties, and copies text into and out of
 * a component's member. The registry entry supplies the member's offset, its type name and its
 * lock flag, and both text accessors check these and the arguments before touching the member. The
 * order of the checks decides which code a call with several problems gets.
 */
#include "properties/typed_properties.h"

#include <cstring>

namespace {

bool IsNamed(const std::string& name, const char* typeName) { return name == typeName; }

template <class... Ts>
bool IsOneOf(const std::string& name) {
    return (IsNamed(name, PropertyTypeName<Ts>()) || ...);
}

// Number of characters before the first zero among the first `limit` bytes
// (`limit` when there is none); never reads further.
u32 BoundedLength(const char* text, u32 limit) {
    u32 n = 0;
    while (n < limit && text[n] != '\0') ++n;
    return n;
}

}  // namespace

// Equal names pass first, so unsigned char into unsigned char gives 1 here although
// SetNumericPropertyOf still refuses to write it. Signedness is ignored when widening: a signed
// char -1 is accepted for a u16 property and is stored as 65535.
u32 IsNumericTypeConvertible(const std::string& valueTypeName, const std::string& propertyTypeName) {
    if (valueTypeName == propertyTypeName) return 1;
    using uchar = unsigned char;
    using schar = signed char;
    if (IsOneOf<u16, i16>(propertyTypeName)) return IsOneOf<uchar, schar>(valueTypeName) ? 1 : 0;
    if (IsOneOf<tlk_ulong, tlk_long>(propertyTypeName))
        return IsOneOf<uchar, schar, u16, i16>(valueTypeName) ? 1 : 0;
    if (IsOneOf<tlk_uint64, tlk_int64>(propertyTypeName))
        return IsOneOf<uchar, schar, u16, i16, tlk_long, tlk_ulong>(valueTypeName) ? 1 : 0;
    if (IsOneOf<double>(propertyTypeName))
        return IsOneOf<uchar, schar, u16, i16, tlk_long, tlk_ulong, tlk_uint64, tlk_int64>(valueTypeName)
                   ? 1
                   : 0;
    return 0;
}

CodecResult_t GetTextPropertyOf(const void* base, const GUID& classId, const GUID& property,
                                char* buffer, u32* length) {
    const PropertyInfo_t* info = FindProperty(classId, property);
    if (info == nullptr) return kPropertyNotHandled;
    if (buffer == nullptr || length == nullptr) return kPropertyNullArgument;
    // The entry is registered as char*, but the member is the character array itself, so its
    // address is used as the text and no pointer is loaded from it.
    if (!SameTypeName(info->typeName, PropertyTypeName<char*>())) return kPropertyNotHandled;
    const char* member = reinterpret_cast<const char*>(property_detail::MemberAddress(base, *info));
    // The member holds at least kPropertyTextCapacity bytes; the search for its
    // terminator stays inside them.
    const u32 n = BoundedLength(member, kPropertyTextCapacity);
    // Without a terminator in the member n is 256, and the buffer then needs 257 bytes.
    const u32 capacity = *length;
    // The text must fit together with its terminator.
    if (n >= capacity) return kPropertyTextSize;
    std::memcpy(buffer, member, n);
    buffer[n] = '\0';
    *length = n;
    return kPropertyOk;
}

CodecResult_t SetTextPropertyOf(void* base, const GUID& classId, u8 propertiesLocked,
                                const GUID& property, const char* text, u32 size) {
    const PropertyInfo_t* info = FindProperty(classId, property);
    if (info == nullptr) return kPropertyNotHandled;
    if (info->locked != 0 && propertiesLocked != 0) return kPropertyLocked;
    if (size > kPropertyTextCapacity) return kPropertyTextTooLarge;
    if (size == 0) return kPropertyTextSize;
    if (text == nullptr) return kPropertyNullArgument;
    if (!SameTypeName(info->typeName, PropertyTypeName<char*>())) return kPropertyNotHandled;
    char* member = reinterpret_cast<char*>(property_detail::MemberAddress(base, *info));
    // The caller's buffer holds `size` bytes: look no further for the terminator.
    const u32 n = BoundedLength(text, size - 1);
    // The size is at least 1 here, so size - 1 cannot wrap, and n is at most 255, which keeps the
    // terminator inside the member. memmove allows a text that overlaps the member.
    std::memmove(member, text, n);
    member[n] = '\0';
    return kPropertyOk;
}
