#include "formats/accepted_formats.h"

namespace {

constexpr u32 kNotRgbFlag53CFF8DB = 2147483647;

// YCbCr 4:2:2 in either component order.
constexpr UncompressedFormat_t YccRow(u32 colorSpace, u32 componentType, u32 resolution,
                                      u32 signalStandard, u32 fieldOrder, u32 rasterGeometry) {
    return {colorSpace, /*componentOrder*/ 1 | 2, /*chromaSubSampling*/ 1, resolution,
            signalStandard, componentType, /*componentRange*/ 1, fieldOrder,
            /*lineOrientation*/ 1, rasterGeometry, /*attr6572968B*/ 0, /*attr57D0A982*/ 16,
            kNotRgbFlag53CFF8DB};
}

// ARGB or BGRA at full size.
constexpr UncompressedFormat_t RgbRow(u32 componentType, u32 signalStandard, u32 fieldOrder,
                                      u32 rasterGeometry) {
    return {/*colorSpace*/ 2, /*componentOrder*/ 4 | 8, /*chromaSubSampling*/ 4,
            /*resolution*/ 1, signalStandard, componentType, /*componentRange*/ 1, fieldOrder,
            /*lineOrientation*/ 1, rasterGeometry, /*attr6572968B*/ 1, /*attr57D0A982*/ 16,
            /*attr53CFF8DB*/ 1};
}

// V210 (component order Cb Y0 Cr Y1 only) at full size.
constexpr UncompressedFormat_t V210Row(u32 colorSpace, u32 signalStandard, u32 fieldOrder,
                                       u32 rasterGeometry) {
    return {colorSpace, /*componentOrder*/ 2, /*chromaSubSampling*/ 1, /*resolution*/ 1,
            signalStandard, /*componentType*/ 1024, /*componentRange*/ 1, fieldOrder,
            /*lineOrientation*/ 1, rasterGeometry, /*attr6572968B*/ 0, /*attr57D0A982*/ 16,
            kNotRgbFlag53CFF8DB};
}

}  // namespace

// Masks in use: colour space 2, 4, 8; component type 73 = 8-bit, 2.14 and
// split ten-bit, 9 = 8-bit and 2.14; field order 14 = {2, 4, 8} (525 lines),
// 13 = {1, 4, 8} (625 lines), 48 = {16, 32}, 448 = {64, 128, 256},
// 1536 = {512, 1024}; raster geometry 7 = any, 3 = active lines with or without
// extra lines, 4 = pass-through. The ten-bit and 16-bit types take the field
// orders 16, 32, 512 and 1024 only with pass-through geometry, and only 8-bit
// YCbCr comes at half and quarter size (field orders 16, 32, 512, 1024 only).
//
// YccRow(colorSpace, componentType, resolution, signalStandard, fieldOrder, geometry)
// RgbRow(componentType, signalStandard, fieldOrder, geometry)
// V210Row(colorSpace, signalStandard, fieldOrder, geometry)
constexpr UncompressedFormat_t AcceptedFormatTable[kAcceptedFormatCount] = {
    // Full size: 8-bit, 2.14 and ten-bit YCbCr Rec. 601 paired with 8-bit and 2.14 RGB (rows 0 to 15)
    YccRow(4, 73, 1, 2,   14, 7),    // 0
    RgbRow( 9, 2,   14, 7),          // 1
    YccRow(4, 73, 1, 8,   13, 7),    // 2
    RgbRow( 9, 8,   13, 7),          // 3
    YccRow(4, 73, 1, 2,  448, 7),    // 4
    RgbRow( 9, 2,  448, 7),          // 5
    YccRow(4, 73, 1, 8,  448, 7),    // 6
    RgbRow( 9, 8,  448, 7),          // 7
    YccRow(4, 73, 1, 2,   48, 4),    // 8
    RgbRow( 9, 2,   48, 4),          // 9
    YccRow(4, 73, 1, 8,   48, 4),    // 10
    RgbRow( 9, 8,   48, 4),          // 11
    YccRow(4, 73, 1, 2, 1536, 4),    // 12
    RgbRow( 9, 2, 1536, 4),          // 13
    YccRow(4, 73, 1, 8, 1536, 4),    // 14
    RgbRow( 9, 8, 1536, 4),          // 15
    // Half-size 8-bit YCbCr Rec. 601 (rows 16 to 19)
    YccRow(4,  1, 2, 2,   48, 3),    // 16
    YccRow(4,  1, 2, 8,   48, 3),    // 17
    YccRow(4,  1, 2, 2, 1536, 3),    // 18
    YccRow(4,  1, 2, 8, 1536, 3),    // 19
    // 8-bit pairs (rows 20 to 31)
    YccRow(4,  1, 1, 2,   48, 1),    // 20
    RgbRow( 1, 2,   48, 1),          // 21
    YccRow(4,  1, 1, 8,   48, 1),    // 22
    RgbRow( 1, 8,   48, 1),          // 23
    YccRow(4,  1, 1, 2, 1536, 1),    // 24
    RgbRow( 1, 2, 1536, 1),          // 25
    YccRow(4,  1, 1, 8, 1536, 1),    // 26
    RgbRow( 1, 8, 1536, 1),          // 27
    YccRow(4,  1, 1, 2,   48, 2),    // 28
    RgbRow( 1, 2,   48, 2),          // 29
    YccRow(4,  1, 1, 8,   48, 2),    // 30
    RgbRow( 1, 8,   48, 2),          // 31
    // Half- and quarter-size 8-bit YCbCr Rec. 601 (rows 32 to 39)
    YccRow(4,  1, 2, 2,   48, 4),    // 32
    YccRow(4,  1, 2, 8,   48, 4),    // 33
    YccRow(4,  1, 2, 2, 1536, 4),    // 34
    YccRow(4,  1, 2, 8, 1536, 4),    // 35
    YccRow(4,  1, 4, 2,   48, 7),    // 36
    YccRow(4,  1, 4, 8,   48, 7),    // 37
    YccRow(4,  1, 4, 2, 1536, 7),    // 38
    YccRow(4,  1, 4, 8, 1536, 7),    // 39
    // 2.14 pairs (rows 40 to 47)
    YccRow(4,  8, 1, 2,   48, 3),    // 40
    RgbRow( 8, 2,   48, 3),          // 41
    YccRow(4,  8, 1, 8,   48, 3),    // 42
    RgbRow( 8, 8,   48, 3),          // 43
    YccRow(4,  8, 1, 2, 1536, 3),    // 44
    RgbRow( 8, 2, 1536, 3),          // 45
    YccRow(4,  8, 1, 8, 1536, 3),    // 46
    RgbRow( 8, 8, 1536, 3),          // 47
    // YCbCr Rec. 709 at full size (rows 48 to 63)
    YccRow(8, 73, 1, 2,   14, 7),    // 48
    YccRow(8, 73, 1, 8,   13, 7),    // 49
    YccRow(8, 73, 1, 2,  448, 7),    // 50
    YccRow(8, 73, 1, 8,  448, 7),    // 51
    YccRow(8, 73, 1, 2,   48, 4),    // 52
    YccRow(8, 73, 1, 8,   48, 4),    // 53
    YccRow(8, 73, 1, 2, 1536, 4),    // 54
    YccRow(8, 73, 1, 8, 1536, 4),    // 55
    YccRow(8,  1, 1, 2,   48, 1),    // 56
    YccRow(8,  1, 1, 8,   48, 1),    // 57
    YccRow(8,  1, 1, 2, 1536, 1),    // 58
    YccRow(8,  1, 1, 8, 1536, 1),    // 59
    YccRow(8,  8, 1, 2,   48, 3),    // 60
    YccRow(8,  8, 1, 8,   48, 3),    // 61
    YccRow(8,  8, 1, 2, 1536, 3),    // 62
    YccRow(8,  8, 1, 8, 1536, 3),    // 63
    // Remaining field orders and geometries: 8-bit pairs, Rec. 709 8-bit, reduced-size Rec. 709 (rows 64 to 85)
    YccRow(4,  1, 1, 2, 1536, 2),    // 64
    RgbRow( 1, 2, 1536, 2),          // 65
    YccRow(4,  1, 1, 8, 1536, 2),    // 66
    RgbRow( 1, 8, 1536, 2),          // 67
    YccRow(8,  1, 1, 2,   48, 2),    // 68
    YccRow(8,  1, 1, 8,   48, 2),    // 69
    YccRow(8,  1, 1, 2, 1536, 2),    // 70
    YccRow(8,  1, 1, 8, 1536, 2),    // 71
    YccRow(8,  1, 2, 2,   48, 3),    // 72
    YccRow(8,  1, 2, 8,   48, 3),    // 73
    YccRow(8,  1, 2, 2, 1536, 3),    // 74
    YccRow(8,  1, 2, 8, 1536, 3),    // 75
    YccRow(8,  1, 2, 2,   48, 4),    // 76
    YccRow(8,  1, 2, 8,   48, 4),    // 77
    YccRow(8,  1, 2, 2, 1536, 4),    // 78
    YccRow(8,  1, 2, 8, 1536, 4),    // 79
    YccRow(8,  1, 4, 2,   48, 7),    // 80
    YccRow(8,  1, 4, 8,   48, 7),    // 81
    YccRow(8,  1, 4, 2, 1536, 3),    // 82
    YccRow(8,  1, 4, 8, 1536, 3),    // 83
    YccRow(8,  1, 4, 2, 1536, 4),    // 84
    YccRow(8,  1, 4, 8, 1536, 4),    // 85
    // 16-bit RGB (rows 86 to 97)
    RgbRow(16, 2,   14, 3),          // 86
    RgbRow(16, 2,   14, 4),          // 87
    RgbRow(16, 2,  448, 3),          // 88
    RgbRow(16, 2,  448, 4),          // 89
    RgbRow(16, 2,   48, 4),          // 90
    RgbRow(16, 2, 1536, 4),          // 91
    RgbRow(16, 8,   13, 3),          // 92
    RgbRow(16, 8,   13, 4),          // 93
    RgbRow(16, 8,  448, 3),          // 94
    RgbRow(16, 8,  448, 4),          // 95
    RgbRow(16, 8,   48, 4),          // 96
    RgbRow(16, 8, 1536, 4),          // 97
    // V210 (rows 98 to 137)
    V210Row(4, 2,    2, 4),          // 98
    V210Row(4, 2,    2, 3),          // 99
    V210Row(4, 2,   12, 4),          // 100
    V210Row(4, 2,   12, 3),          // 101
    V210Row(4, 2,   48, 4),          // 102
    V210Row(4, 2,   48, 3),          // 103
    V210Row(4, 2,  448, 4),          // 104
    V210Row(4, 2,  448, 3),          // 105
    V210Row(4, 2, 1536, 4),          // 106
    V210Row(4, 2, 1536, 3),          // 107
    V210Row(4, 8,    1, 4),          // 108
    V210Row(4, 8,    1, 3),          // 109
    V210Row(4, 8,   12, 4),          // 110
    V210Row(4, 8,   12, 3),          // 111
    V210Row(4, 8,   48, 4),          // 112
    V210Row(4, 8,   48, 3),          // 113
    V210Row(4, 8,  448, 4),          // 114
    V210Row(4, 8,  448, 3),          // 115
    V210Row(4, 8, 1536, 4),          // 116
    V210Row(4, 8, 1536, 3),          // 117
    V210Row(8, 2,    2, 4),          // 118
    V210Row(8, 2,    2, 3),          // 119
    V210Row(8, 2,   12, 4),          // 120
    V210Row(8, 2,   12, 3),          // 121
    V210Row(8, 2,   48, 4),          // 122
    V210Row(8, 2,   48, 3),          // 123
    V210Row(8, 2,  448, 4),          // 124
    V210Row(8, 2,  448, 3),          // 125
    V210Row(8, 2, 1536, 4),          // 126
    V210Row(8, 2, 1536, 3),          // 127
    V210Row(8, 8,    1, 4),          // 128
    V210Row(8, 8,    1, 3),          // 129
    V210Row(8, 8,   12, 4),          // 130
    V210Row(8, 8,   12, 3),          // 131
    V210Row(8, 8,   48, 4),          // 132
    V210Row(8, 8,   48, 3),          // 133
    V210Row(8, 8,  448, 4),          // 134
    V210Row(8, 8,  448, 3),          // 135
    V210Row(8, 8, 1536, 4),          // 136
    V210Row(8, 8, 1536, 3),          // 137
};

bool IsAcceptedUncompressedFormat(const UncompressedFormat_t& format) {
    for (const UncompressedFormat_t& row : AcceptedFormatTable)
        if (AcceptedFormatRowAccepts(row, format)) return true;
    return false;
}
