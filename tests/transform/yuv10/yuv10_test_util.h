// Test helpers of the ten-bit formatters: a V210 packer and unpacker
// written from the layout's definition (three 10-bit codes per 32-bit
// little-endian word, six pixels per four words in the order Cb0 Y0 Cr0 |
// Y1 Cb1 Y2 | Cr1 Y3 Cb2 | Y4 Cr2 Y5), and the engine's parameter block.
#pragma once

#include <cstring>
#include <vector>

#include "platform/types.h"
#include "transform/formatter_info.h"

namespace yuv10test {

// One V210 line of `width` pixels (width even): y[width], cb/cr[width / 2]
// codes 0..1023, into ceil(width / 48) x 128 bytes (fields after the last
// pixel 0).
inline std::vector<u8> PackLine(const std::vector<u16>& y, const std::vector<u16>& cb,
                                const std::vector<u16>& cr, u32 width) {
    std::vector<u32> fields;
    for (u32 j = 0; j < width / 2; ++j) {
        fields.push_back(cb[j]);
        fields.push_back(y[2 * j]);
        fields.push_back(cr[j]);
        fields.push_back(y[2 * j + 1]);
    }
    const std::size_t bytes = (width + 47) / 48 * 128;
    std::vector<u8> line(bytes, 0);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::size_t word = i / 3, shift = 10 * (i % 3);
        u32 w;
        std::memcpy(&w, &line[4 * word], 4);
        w |= (fields[i] & 0x3FF) << shift;
        std::memcpy(&line[4 * word], &w, 4);
    }
    return line;
}

// Field i (0 Cb0, 1 Y0, 2 Cr0, 3 Y1, ...) of a V210 line.
inline u32 Field(const u8* line, std::size_t i) {
    u32 w;
    std::memcpy(&w, line + 4 * (i / 3), 4);
    return (w >> (10 * (i % 3))) & 0x3FF;
}
inline u32 LumaAt(const u8* line, u32 x) { return Field(line, 4 * (x / 2) + 1 + 2 * (x % 2)); }
inline u32 CbAt(const u8* line, u32 x) { return Field(line, 4 * (x / 2)); }
inline u32 CrAt(const u8* line, u32 x) { return Field(line, 4 * (x / 2) + 2); }

// The engine's input or output block for a 4:2:2 picture.
inline FormatterInfo_t EngineInfo(u16 width, u16 lines) {
    FormatterInfo_t info;
    info.chromaSubSampling = 1;
    info.fieldOrder = 1;
    info.componentOrder = 1;
    info.resolution = 1;
    info.lumaMax = 254;
    info.lumaMin = 1;
    info.chromaMax = 254;
    info.chromaMin = 1;
    info.bitDepth = 8;
    info.lines = lines;
    info.width = width;
    info.blockRows = u16((lines + 7) / 8);
    info.mcuColumns = u16((width + 15) / 16);
    info.singleField = 1;
    info.mcuLayout = 8;
    info.use601Matrix = 1;
    info.colorConvertMode = 4;
    return info;
}

}  // namespace yuv10test
