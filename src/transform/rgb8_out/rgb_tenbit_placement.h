// Placement of the lines of a ten-bit 4:2:2 ConvertFromPlanar call of the
// RGB output families: interleaved, or the even and odd lines of the call in
// the two fields of the picture by fieldOrder.
#pragma once

#include <cstddef>

#include "transform/dct_output_formatter.h"

namespace rgb_out {

// Checks and the field-order step shared by the ten-bit ConvertFromPlanar
// operations; lines lie pixelBytes x width or the row bytes apart. Gives the
// bases of the even and odd lines of the 4:2:2 path and whether their line
// pairs advance by two pitches (interleaved) or one (fields). No member of
// the formatter is written.
struct TenBitPlacement {
    u8* evenBase;
    u8* oddBase;
    std::size_t pairStep;
};

inline LibraryResult_t TenBitEntry(const CDCTOutputFormatter& f, const void* y, const void* cb, const void* cr,
                                   void* dst, u32 firstLine, u32 lineCount, u32 pixelBytes, TenBitPlacement& place) {
    if (f.ready == 0) return kLibNotReady;
    if (y == nullptr || cb == nullptr || cr == nullptr || dst == nullptr) return kLibNullBuffer;
    // A call of one line (or none) is placed as interleaved lines; the
    // formatter's field order stays as it is.
    const i32 order = lineCount <= 1 ? 1 : static_cast<i32>(f.fieldOrder);
    int layout;  // 0 interleaved, 1 even lines near, 2 even lines far
    switch (order) {
        case 1:
        case 2:
        case 16:
        case 32:
        case 64:
        case 512:
        case 1024: layout = 0; break;
        case 4:
        case 128: layout = 1; break;
        case 8:
        case 256: layout = 2; break;
        default: return kLibBadFieldLayout;
    }
    const std::size_t pitch = f.rowBytes2 != 0 ? f.rowBytes2 : std::size_t(pixelBytes) * f.width;
    u8* d = static_cast<u8*>(dst);
    if (layout == 0) {
        place.evenBase = d + std::size_t(firstLine) * pitch;
        place.oddBase = place.evenBase + pitch;
        place.pairStep = 2 * pitch;
    } else {
        // Whole lines: an odd first line starts its field block at a line start.
        u8* near = d + std::size_t(firstLine / 2) * pitch;
        u8* far = near + std::size_t(f.lines >> 1) * pitch + f.fieldOffset;
        place.evenBase = layout == 1 ? near : far;
        place.oddBase = layout == 1 ? far : near;
        place.pairStep = pitch;
    }
    return kLibOk;
}

// Calls line(out, k) for each input line k of a 4:2:2 call.
template <class LineFn>
void ForEachTenBitLine(const TenBitPlacement& place, u32 lineCount, LineFn&& line) {
    for (u32 k = 0; k < lineCount; ++k) {
        const std::size_t pair = k / 2;
        line((k % 2 == 0 ? place.evenBase : place.oddBase) + pair * place.pairStep, k);
    }
}

}  // namespace rgb_out
