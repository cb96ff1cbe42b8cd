// 16-byte GUID in the host's memory layout, with compile-time construction
// from the usual text form "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX".
#pragma once

#include <cstring>

#include "platform/types.h"

struct GUID {
    u32 Data1;
    u16 Data2;
    u16 Data3;
    u8 Data4[8];
};
// The comparison below works on raw bytes, so the struct must have no padding: 4 + 2 + 2 + 8 = 16.
static_assert(sizeof(GUID) == 16, "GUID is 16 bytes");

inline bool operator==(const GUID& a, const GUID& b) {
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

namespace guid_detail {
// Reaching the throw during constant evaluation stops the build, so a mistyped digit in a
// constexpr GUID is a compile error. At run time it would throw a const char*.
constexpr u32 HexDigit(char c) {
    return (c >= '0' && c <= '9')   ? u32(c - '0')
           : (c >= 'a' && c <= 'f') ? u32(c - 'a' + 10)
           : (c >= 'A' && c <= 'F') ? u32(c - 'A' + 10)
                                    : throw "bad hex digit in GUID text";
}
// The first digit is the most significant: "1A" goes from 1 to 1 * 16 + 10 = 26. Eight digits fill
// the u32 exactly.
constexpr u32 Hex(const char* s, int digits) {
    u32 v = 0;
    for (int i = 0; i < digits; ++i) v = (v << 4) | HexDigit(s[i]);
    return v;
}
}  // namespace guid_detail

// Text without braces, 36 characters.
constexpr GUID MakeGuid(const char* s) {
    // Skipping an opening brace keeps the fixed offsets below valid; a closing brace is not looked
    // at.
    if (s[0] == '{') ++s;
    if (s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') throw "bad GUID text";
    // The offsets 9, 14, 19 and 24 step over the dashes. The last two groups are stored bytewise
    // in text order, so C000-000000000046 gives Data4[0] = 0xC0 and Data4[7] = 0x46.
    return GUID{guid_detail::Hex(s, 8),
                u16(guid_detail::Hex(s + 9, 4)),
                u16(guid_detail::Hex(s + 14, 4)),
                {u8(guid_detail::Hex(s + 19, 2)), u8(guid_detail::Hex(s + 21, 2)),
                 u8(guid_detail::Hex(s + 24, 2)), u8(guid_detail::Hex(s + 26, 2)),
                 u8(guid_detail::Hex(s + 28, 2)), u8(guid_detail::Hex(s + 30, 2)),
                 u8(guid_detail::Hex(s + 32, 2)), u8(guid_detail::Hex(s + 34, 2))}};
}

inline constexpr GUID GUID_NULL_VALUE{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
