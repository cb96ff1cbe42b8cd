// Geometry of every host raster the codec can map onto its coded raster,
// keyed by signal standard, picture size and buffer field order.
#pragma once

#include "platform/types.h"

struct RasterInfo_t {
    u32 signalStandard;    // DF_SignalStandard_t (never the custom standard 1024)
    u32 fieldCount;        // fields of the raster: 1 or 2
    u32 lines;             // active lines per field (of the frame for field orders 64, 128, 256)
    u32 width;             // active samples per line
    u32 resolution;        // DF_Resolution_t: 1 full, 2 half, 4 quarter size
    u32 fieldOrder;        // the DF_BufferFieldOrder_t bit this raster serves
    u32 hasExtraLines;     // 1 when extra lines above each field may be carried
    u32 extraLines;        // extra lines per field (per frame for field orders 64, 128, 256)
    u32 firstActiveLine1;  // video line of the first active line of field 1 (of the frame)
    u32 firstActiveLine2;  // the same for field 2; 0 without a second field
};

inline constexpr u32 kRasterCount = 65;

// Keys are unique. Columns in field order.
inline constexpr RasterInfo_t RasterTable[kRasterCount] = {
    {   2,    2,  243,  720,    1,    1,    1,    5,   21,  283},  // 0
    {   2,    2,  243,  720,    1,    2,    1,    5,   21,  283},  // 1
    {   2,    2,  243,  720,    1,    4,    1,    5,   21,  283},  // 2
    {   2,    2,  243,  720,    1,    8,    1,    5,   21,  283},  // 3
    {   2,    2,  243,  720,    1,   16,    1,    5,   21,  283},  // 4
    {   2,    2,  243,  720,    1,   32,    1,    5,   21,  283},  // 5
    {   2,    1,  486,  720,    1,   64,    1,   10,   41,    0},  // 6
    {   2,    1,  486,  720,    1,  128,    1,   10,   41,    0},  // 7
    {   2,    1,  486,  720,    1,  256,    1,   10,   41,    0},  // 8
    {   2,    1,  243,  720,    1,  512,    1,    5,   41,    0},  // 9
    {   2,    1,  243,  720,    1, 1024,    1,    5,   41,    0},  // 10
    {   8,    2,  288,  720,    1,    1,    1,    8,   23,  336},  // 11
    {   8,    2,  288,  720,    1,    2,    1,    8,   23,  336},  // 12
    {   8,    2,  288,  720,    1,    4,    1,    8,   23,  336},  // 13
    {   8,    2,  288,  720,    1,    8,    1,    8,   23,  336},  // 14
    {   8,    2,  288,  720,    1,   16,    1,    8,   23,  336},  // 15
    {   8,    2,  288,  720,    1,   32,    1,    8,   23,  336},  // 16
    {   8,    1,  576,  720,    1,   64,    1,   16,   45,    0},  // 17
    {   8,    1,  288,  720,    1,  512,    1,    8,   45,    0},  // 18
    {   8,    1,  288,  720,    1, 1024,    1,    8,   45,    0},  // 19
    {   8,    1,  576,  720,    1,  128,    1,   16,   45,    0},  // 20
    {   8,    1,  576,  720,    1,  256,    1,   16,   45,    0},  // 21
    {  32,    2,  540, 1920,    1,    1,    0,    0,   21,  584},  // 22
    {  32,    2,  540, 1920,    1,    4,    0,    0,   21,  584},  // 23
    {  32,    2,  540, 1920,    1,    8,    0,    0,   21,  584},  // 24
    {  32,    1,  540, 1920,    1,   16,    0,    0,   21,  584},  // 25
    {  32,    1,  540, 1920,    1,   32,    0,    0,   21,  584},  // 26
    {  64,    1, 1080, 1920,    1,   64,    0,    0,   42,    0},  // 27
    {  64,    1,  540, 1920,    1,  512,    0,    0,   42,    0},  // 28
    {  64,    1,  540, 1920,    1, 1024,    0,    0,   42,    0},  // 29
    {  64,    1, 1080, 1920,    1,  128,    0,    0,   42,    0},  // 30
    {  64,    1, 1080, 1920,    1,  256,    0,    0,   42,    0},  // 31
    { 128,    1,  720, 1280,    1,   64,    0,    0,   26,    0},  // 32
    { 128,    1,  360, 1280,    1,  512,    0,    0,   26,    0},  // 33
    { 128,    1,  360, 1280,    1, 1024,    0,    0,   26,    0},  // 34
    { 128,    1,  720, 1280,    1,  128,    0,    0,   26,    0},  // 35
    { 128,    1,  720, 1280,    1,  256,    0,    0,   26,    0},  // 36
    {   2,    1,  243,  360,    2,   16,    1,    5,   21,  283},  // 37
    {   2,    1,  243,  360,    2,   32,    1,    5,   21,  283},  // 38
    {   2,    1,  243,  360,    2,  512,    1,    5,   41,    0},  // 39
    {   2,    1,  243,  360,    2, 1024,    1,    5,   41,    0},  // 40
    {   8,    1,  288,  360,    2,   16,    1,    8,   23,  336},  // 41
    {   8,    1,  288,  360,    2,   32,    1,    8,   23,  336},  // 42
    {   8,    1,  288,  360,    2,  512,    1,    8,   45,    0},  // 43
    {   8,    1,  288,  360,    2, 1024,    1,    8,   45,    0},  // 44
    {  32,    1,  540,  960,    2,   16,    0,    0,   21,  584},  // 45
    {  32,    1,  540,  960,    2,   32,    0,    0,   21,  584},  // 46
    {  64,    1,  540,  960,    2,  512,    0,    0,   42,    0},  // 47
    {  64,    1,  540,  960,    2, 1024,    0,    0,   42,    0},  // 48
    { 128,    1,  360,  640,    2,  512,    0,    0,   26,    0},  // 49
    { 128,    1,  360,  640,    2, 1024,    0,    0,   26,    0},  // 50
    {   2,    1,  120,  180,    4,   16,    1,    5,   21,  283},  // 51
    {   2,    1,  120,  180,    4,   32,    1,    5,   21,  283},  // 52
    {   2,    1,  120,  180,    4,  512,    1,    5,   41,    0},  // 53
    {   2,    1,  120,  180,    4, 1024,    1,    5,   41,    0},  // 54
    {   8,    1,  144,  180,    4,   16,    1,    8,   23,  336},  // 55
    {   8,    1,  144,  180,    4,   32,    1,    8,   23,  336},  // 56
    {   8,    1,  144,  180,    4,  512,    1,    8,   45,    0},  // 57
    {   8,    1,  144,  180,    4, 1024,    1,    8,   45,    0},  // 58
    {  32,    1,  270,  480,    4,   16,    0,    0,   21,  584},  // 59
    {  32,    1,  270,  480,    4,   32,    0,    0,   21,  584},  // 60
    {  64,    1,  270,  480,    4,  512,    0,    0,   42,    0},  // 61
    {  64,    1,  270,  480,    4, 1024,    0,    0,   42,    0},  // 62
    { 128,    1,  180,  320,    4,  512,    0,    0,   26,    0},  // 63
    { 128,    1,  180,  320,    4, 1024,    0,    0,   26,    0},  // 64
};

// The row whose signal standard, resolution and field order equal the key;
// null when no row does (the custom standard never matches).
constexpr const RasterInfo_t* FindRasterInfo(u32 signalStandard, u32 resolution,
                                             u32 fieldOrder) {
    for (const RasterInfo_t& row : RasterTable)
        if (row.signalStandard == signalStandard && row.resolution == resolution &&
            row.fieldOrder == fieldOrder)
            return &row;
    return nullptr;
}
