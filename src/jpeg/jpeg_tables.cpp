// The engine's raster table, its id groups and its field-order codes.
#include "jpeg/jpeg_engine.h"

namespace {

// Holds one compact entry from which two table rows grow. RasterRows expands the pairs at compile
// time, the columns ending in 525 feeding the first row and those ending in 625 the second, while
// both rows share the id, name, field count, width and target.
struct RasterPair {
    u8 vcId;
    const char* name;
    u16 fields, width, height525, extra525, height625, extra625;
    u32 target;
};

// Order matters because FindResolutionRaster stops at the first match. Id 32 stands here twice, so
// a search by id returns TQS70 and the later TQS70h row is reached by walking the table.
constexpr RasterPair kPairs[kResolutionRasterCount / 2] = {
    {78, "p15:1s", 1, 352, 243, 5, 288, 8, 12288},
    {79, "p4:1s", 1, 352, 243, 5, 288, 8, 51200},
    {80, "p2:1s", 1, 352, 243, 5, 288, 8, 102400},
    {82, "p20:1", 2, 720, 243, 5, 288, 8, 17920},
    {75, "p10:1", 2, 720, 243, 5, 288, 8, 35840},
    {77, "p3:1", 2, 720, 243, 5, 288, 8, 102400},
    {76, "p2:1", 2, 720, 243, 5, 288, 8, 153600},
    {97, "p3:1", 1, 720, 486, 10, 576, 16, 204800},
    {98, "p2:1", 1, 720, 486, 10, 576, 16, 307200},
    {102, "p35:1", 1, 720, 486, 10, 576, 16, 20480},
    {103, "p14:1", 1, 720, 486, 10, 576, 16, 51200},
    {104, "p28:1", 1, 720, 486, 10, 576, 16, 25600},
    {110, "p10:1m", 1, 288, 243, 5, 288, 8, 14285},
    {111, "p4:1m", 1, 288, 243, 5, 288, 8, 35712},
    {112, "p8:1m", 1, 288, 243, 5, 288, 8, 17856},
    {113, "p3:1m", 1, 288, 243, 5, 288, 8, 47616},
    {47, "TQS2m", 1, 352, 243, 13, 288, 16, 0},
    {74, "TQS3m", 1, 352, 243, 13, 288, 16, 0},
    {44, "TQS4m", 1, 352, 243, 13, 288, 16, 0},
    {55, "TQS6m", 1, 352, 243, 13, 288, 16, 0},
    {70, "TQS2s", 1, 720, 243, 13, 288, 16, 0},
    {56, "TQS3s", 1, 720, 243, 13, 288, 16, 0},
    {57, "TQS4s", 1, 720, 243, 13, 288, 16, 0},
    {58, "TQS6s", 1, 720, 243, 13, 288, 16, 0},
    {59, "TQS8s", 1, 720, 243, 13, 288, 16, 0},
    {73, "TQS9s", 1, 720, 243, 13, 288, 16, 0},
    {52, "TQS12", 2, 720, 243, 13, 288, 16, 0},
    {32, "TQS70", 2, 720, 243, 13, 288, 16, 0},
    {33, "TQS70B", 2, 720, 243, 13, 288, 16, 0},
    {48, "TQS71", 2, 720, 243, 13, 288, 16, 0},
    {50, "TQS75", 2, 720, 243, 13, 288, 16, 0},
    {51, "TQS75B", 2, 720, 243, 13, 288, 16, 0},
    {72, "TQS77", 2, 720, 243, 13, 288, 16, 0},
    {32, "TQS70h", 2, 720, 243, 13, 288, 16, 0},
};

struct RasterRows {
    ResolutionRaster_t rows[kResolutionRasterCount] = {};
    constexpr RasterRows() {
        for (u32 p = 0; p < kResolutionRasterCount / 2; ++p) {
            for (u32 s = 0; s < 2; ++s) {
                // Pair p fills rows 2p and 2p + 1: pair 7 (id 97) gives row 14 with 486 lines and
                // row 15 with 576.
                ResolutionRaster_t& r = rows[2 * p + s];
                r.vcId = kPairs[p].vcId;
                for (u32 i = 0; i < sizeof r.name; ++i) r.name[i] = '\0';
                // Stops one character short of the array, so a long name is cut and the terminator
                // stays.
                for (u32 i = 0; kPairs[p].name[i] != '\0' && i + 1 < sizeof r.name; ++i)
                    r.name[i] = kPairs[p].name[i];
                r.fieldCount = kPairs[p].fields;
                r.width = kPairs[p].width;
                r.height = s == 0 ? kPairs[p].height525 : kPairs[p].height625;
                r.extraLines = s == 0 ? kPairs[p].extra525 : kPairs[p].extra625;
                r.signalStandard = s == 0 ? 2 : 8;
                r.targetFieldBytes = kPairs[p].target;
            }
        }
    }
};

constexpr RasterRows kRasterRows{};

// Compares the whole 32-bit id with the widened byte, so 288 does not match a listed 32 although
// their low bytes agree.
bool InList(u32 id, const u8* list, u32 count) {
    for (u32 i = 0; i < count; ++i)
        if (list[i] == id) return true;
    return false;
}

}  // namespace

// Binding a reference to the array, not a pointer, keeps its length in the type, which the
// range-based loop below needs.
const ResolutionRaster_t (&ResolutionRasterTable)[kResolutionRasterCount] = kRasterRows.rows;

// The row found is the 525 one, since it precedes its 625 twin. An unknown id gives null.
const ResolutionRaster_t* FindResolutionRaster(u32 vcId) {
    for (const ResolutionRaster_t& row : ResolutionRasterTable)
        if (row.vcId == vcId) return &row;
    return nullptr;
}

// A field count of 1 in kPairs is not enough to be listed: ids 97, 98, 102, 103 and 104 have it
// too, but with 486 or 576 lines.
bool IsSingleFieldId(u32 vcId) {
    static constexpr u8 kIds[] = {44, 47, 55, 56, 57, 58, 59, 70, 73, 74, 78, 79, 80, 110, 111, 112, 113};
    return InList(vcId, kIds, sizeof kIds);
}

// These are the single-field ids with a nonzero target in kPairs.
bool IsEncodedSingleFieldId(u32 vcId) {
    static constexpr u8 kIds[] = {78, 79, 80, 110, 111, 112, 113};
    return InList(vcId, kIds, sizeof kIds);
}

// These are the two-field ids whose target in kPairs is 0.
bool IsDecodedWith625Mapping(u32 vcId) {
    static constexpr u8 kIds[] = {32, 33, 48, 50, 51, 52, 72};
    return InList(vcId, kIds, sizeof kIds);
}

// Rows are filled by position, so the column order must match the struct. The two decode 525
// columns differ just for 512 and 1024.
const FieldOrderCodeRow_t FieldOrderCodeTable[kFieldOrderCodeRows] = {
    // host, encode 625, encode 525, decode 625, decode 525 full, decode 525 reduced
    {2, 1, 1, 1, 1, 1},
    {64, 1, 1, 1, 1, 1},
    {128, 4, 8, 4, 8, 8},
    {256, 8, 4, 8, 4, 4},
    {512, 16, 32, 16, 32, 16},
    {1024, 32, 16, 32, 16, 32},
};

// Any standard other than 8 takes the 525 column: 512 becomes 16 for standard 8 and 32 otherwise.
// A value without a row passes through unchanged.
u32 EncodeFieldOrderCode(u32 hostValue, u32 signalStandard) {
    for (const FieldOrderCodeRow_t& row : FieldOrderCodeTable)
        if (row.hostValue == hostValue) return signalStandard == 8 ? row.encode625 : row.encode525;
    return hostValue;
}

// The 625 mapping is tested first and makes the resolution irrelevant. Without it, 1024 gives 16
// at resolution 1 and 32 at other resolutions.
u32 DecodeFieldOrderCode(u32 hostValue, bool mapping625, u32 resolution) {
    for (const FieldOrderCodeRow_t& row : FieldOrderCodeTable)
        if (row.hostValue == hostValue) {
            if (mapping625) return row.decode625;
            return resolution == 1 ? row.decode525Full : row.decode525Reduced;
        }
    return hostValue;
}
