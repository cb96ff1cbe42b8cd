// The clamp table of the 8-bit output paths: 2048 read-only bytes indexed
// from -1024 to 1023 (0 below 0, the index from 0 to 255, 255 from 256 on).
#pragma once

#include "platform/types.h"

namespace yuv8_detail {

struct ClampTableData {
    u8 bytes[2048] = {};
    constexpr ClampTableData() {
        for (int i = 0; i < 2048; ++i) {
            const int v = i - 1024;
            bytes[i] = static_cast<u8>(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
    }
};

inline constexpr ClampTableData kClampTableData{};

}  // namespace yuv8_detail

// The table itself, from its first entry (index -1024).
inline constexpr const u8 (&kClampTable)[2048] = yuv8_detail::kClampTableData.bytes;

// Entry i of the table, for i from -1024 to 1023; indices beyond either end
// read the end entry.
inline u8 ClampByte(i32 i) {
    return kClampTable[(i < -1024 ? -1024 : (i > 1023 ? 1023 : i)) + 1024];
}
