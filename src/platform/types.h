// Fixed-width types with the widths of the 64-bit Windows host ABI.
// On that platform `long` is 32 bits wide, so every code, attribute and
// record uses these names instead of the built-in integer words.
#pragma once

#include <cstddef>
#include <cstdint>

using i8 = std::int8_t;
using u8 = std::uint8_t;
using i16 = std::int16_t;
using u16 = std::uint16_t;
using i32 = std::int32_t;
using u32 = std::uint32_t;
using i64 = std::int64_t;
using u64 = std::uint64_t;

// Host ABI names. `long` / `unsigned long` of the host are 32 bits.
using tlk_long = std::int32_t;
using tlk_ulong = std::uint32_t;
using tlk_int64 = std::int64_t;   // the host's __int64
using tlk_uint64 = std::uint64_t; // the host's unsigned __int64

// Result of framework calls (exports, QueryInterface, CreateInstance ...):
// negative values are failures.
using TLKResult = std::int32_t;

// Result of codec calls (CodecResult_t) and of typed property accessors.
using CodecResult_t = std::uint32_t;

// The framework's boolean: 0 false, anything else true.
enum _tlkBool : std::int32_t { tlkFalse = 0, tlkTrue = 1 };

static_assert(sizeof(_tlkBool) == 4, "_tlkBool is 32 bits");
static_assert(sizeof(void*) == 8, "64-bit targets only");
