/*
 * Builds the constant table of 68 compressed-format records at compile time and looks records up
 * in it by compression id and signal standard. Record expands each row's fourteen columns into a
 * full CompInfo_t, the array keeps the results in a fixed order, and FindCompInfoRecord scans them
 * from the front. Nothing writes to the table after that, so lookups need no setup call. The
 * header has to be included before the definition: its extern declaration gives the table external
 * linkage, which a constexpr array at namespace scope would otherwise lack.
 */
#include "formats/comp_info.h"

namespace {

// One record from the columns that vary between records; every other field
// holds the value that all records share, and the widths and the buffer
// height follow from the stored size.
constexpr CompInfo_t Record(u32 vcId, const char* name, const char* family, u32 fieldCount,
                            u32 frameLayout, u32 storedWidth, u32 storedHeight,
                            u32 activeHeight, u32 extraLines, u32 firstStoredLine1,
                            u32 firstStoredLine2, u32 signalStandard, u32 compressionFactor,
                            u32 attr74965E20) {
    // The constructor takes its values by position and most are plain u32, so two swapped
    // arguments would still compile. Note that activeWidth goes in before activeHeight here,
    // although the struct declares them the other way round. For row 0, storedWidth 720 also
    // becomes activeWidth and bufferWidth, and storedHeight 248 also becomes bufferHeight. The
    // active height 243 and the 5 extra lines come from their own columns, and nothing checks that
    // they add up to 248, so a new row has to keep that sum itself. Fields after attrCCAB980E are
    // not passed and keep their default initialisers.
    return CompInfo_t(vcId, name, fieldCount, storedWidth, storedHeight,
                      DF_CompressedFrameType_Intra, family,
                      /*attrC802B519*/ 0, compressionFactor, /*attrD7DCEB23*/ 524288,
                      /*lineAdjust1*/ 0, /*lineAdjust2*/ 0, attr74965E20,
                      DF_FrameLayout_t(frameLayout), firstStoredLine1, firstStoredLine2,
                      DF_SignalStandard_t(signalStandard), DF_CompressionType_JPEG,
                      DF_CompressionFamily_JPEG, DF_CompressionFactorLabel_Ratio,
                      /*attr05FDA1C8*/ 1, DF_ComponentType_UChar, DF_ComponentRange_Standard,
                      DF_ColorSpace_YCbCr601, DF_ChromaSubSampling_422,
                      /*activeWidth*/ storedWidth, activeHeight, extraLines,
                      /*attr602663CE*/ 0, /*attr65CE5495*/ 0, DF_AspectRatio_Standard,
                      /*attr6572968B*/ tlkFalse, /*attr53CFF8DB*/ _tlkBool(2147483647),
                      DF_ColorSiting_Standard, /*bufferWidth*/ storedWidth,
                      /*bufferHeight*/ storedHeight, /*attr49E74F44*/ 0, /*attrCCAB980E*/ 0);
}

}  // namespace

// Columns: vcId, name, family, fieldCount, frameLayout, storedWidth, storedHeight,
// activeHeight, extraLines, firstStoredLine1, firstStoredLine2, signalStandard,
// compressionFactor, attr74965E20. Lookups take the first equal record, so the
// order decides between records that share a key ("TQS70" before "TQS70h").
constexpr CompInfo_t CompInfoTable[kCompInfoCount] = {
    // 525-line full-width resolutions: ratio-named two-field, ratio-named full-frame, TQS-named two-field
    Record( 82, "20:1",   "JFIF", 2, 2, 720, 248, 243,  5, 16, 278, 2, 20, 2),  // 0
    Record( 75, "10:1",   "JFIF", 2, 2, 720, 248, 243,  5, 16, 278, 2, 10, 2),  // 1
    Record( 77, "3:1",    "JFIF", 2, 2, 720, 248, 243,  5, 16, 278, 2,  3, 2),  // 2
    Record( 76, "2:1",    "JFIF", 2, 2, 720, 248, 243,  5, 16, 278, 2,  2, 2),  // 3
    Record( 97, "3:1",    "JFIF", 1, 1, 720, 496, 486, 10, 31,   0, 2,  3, 2),  // 4
    Record( 98, "2:1",    "JFIF", 1, 1, 720, 496, 486, 10, 31,   0, 2,  2, 2),  // 5
    Record(102, "35:1",   "JFIF", 1, 1, 720, 496, 486, 10, 31,   0, 2, 35, 2),  // 6
    Record(103, "14:1",   "JFIF", 1, 1, 720, 496, 486, 10, 31,   0, 2, 14, 2),  // 7
    Record(104, "28:1",   "JFIF", 1, 1, 720, 496, 486, 10, 31,   0, 2, 28, 2),  // 8
    Record( 52, "TQS12",  "TQS",  2, 2, 720, 248, 243,  5, 16, 279, 2, 22, 1),  // 9
    Record( 32, "TQS70",  "TQS",  2, 2, 720, 248, 243,  5, 16, 279, 2,  6, 1),  // 10
    Record( 33, "TQS70B", "TQS",  2, 2, 720, 248, 243,  5, 16, 279, 2,  6, 1),  // 11
    Record( 48, "TQS71",  "TQS",  2, 2, 720, 248, 243,  5, 16, 279, 2,  6, 1),  // 12
    Record( 50, "TQS75",  "TQS",  2, 2, 720, 248, 243,  5, 16, 279, 2,  4, 1),  // 13
    Record( 51, "TQS75B", "TQS",  2, 2, 720, 248, 243,  5, 16, 279, 2,  4, 1),  // 14
    Record( 72, "TQS77",  "TQS",  2, 2, 720, 248, 243,  5, 16, 279, 2,  2, 1),  // 15
    Record( 32, "TQS70h", "TQS",  2, 2, 720, 248, 243,  5, 16, 279, 2,  6, 1),  // 16
    // The same in 625 lines
    Record( 82, "20:1",   "JFIF", 2, 2, 720, 296, 288,  8, 15, 328, 8, 20, 1),  // 17
    Record( 75, "10:1",   "JFIF", 2, 2, 720, 296, 288,  8, 15, 328, 8, 10, 1),  // 18
    Record( 77, "3:1",    "JFIF", 2, 2, 720, 296, 288,  8, 15, 328, 8,  3, 1),  // 19
    Record( 76, "2:1",    "JFIF", 2, 2, 720, 296, 288,  8, 15, 328, 8,  2, 1),  // 20
    Record( 97, "3:1",    "JFIF", 1, 1, 720, 592, 576, 16, 29,   0, 8,  3, 1),  // 21
    Record( 98, "2:1",    "JFIF", 1, 1, 720, 592, 576, 16, 29,   0, 8,  2, 1),  // 22
    Record(102, "35:1",   "JFIF", 1, 1, 720, 592, 576, 16, 29,   0, 8, 35, 1),  // 23
    Record(103, "14:1",   "JFIF", 1, 1, 720, 592, 576, 16, 29,   0, 8, 14, 1),  // 24
    Record(104, "28:1",   "JFIF", 1, 1, 720, 592, 576, 16, 29,   0, 8, 28, 1),  // 25
    Record( 52, "TQS12",  "TQS",  2, 2, 720, 296, 288,  8, 15, 328, 8, 22, 1),  // 26
    Record( 32, "TQS70",  "TQS",  2, 2, 720, 296, 288,  8, 15, 328, 8,  6, 1),  // 27
    Record( 33, "TQS70B", "TQS",  2, 2, 720, 296, 288,  8, 15, 328, 8,  6, 1),  // 28
    Record( 48, "TQS71",  "TQS",  2, 2, 720, 296, 288,  8, 15, 328, 8,  6, 1),  // 29
    Record( 50, "TQS75",  "TQS",  2, 2, 720, 296, 288,  8, 15, 328, 8,  4, 1),  // 30
    Record( 51, "TQS75B", "TQS",  2, 2, 720, 296, 288,  8, 15, 328, 8,  4, 1),  // 31
    Record( 72, "TQS77",  "TQS",  2, 2, 720, 296, 288,  8, 15, 328, 8,  2, 1),  // 32
    Record( 32, "TQS70h", "TQS",  2, 2, 720, 296, 288,  8, 15, 328, 8,  6, 1),  // 33
    // 525-line narrow ratio-named resolutions
    Record(110, "10:1m",  "JFIF", 1, 4, 288, 248, 243,  5, 16,   0, 2, 10, 2),  // 34
    Record(111, "4:1m",   "JFIF", 1, 4, 288, 248, 243,  5, 16,   0, 2,  4, 2),  // 35
    Record( 78, "15:1s",  "JFIF", 1, 4, 352, 248, 243,  5, 16,   0, 2, 15, 2),  // 36
    Record( 79, "4:1s",   "JFIF", 1, 4, 352, 248, 243,  5, 16,   0, 2,  4, 2),  // 37
    Record( 80, "2:1s",   "JFIF", 1, 4, 352, 248, 243,  5, 16,   0, 2,  2, 2),  // 38
    Record(112, "8:1m",   "JFIF", 1, 1, 288, 248, 243,  5, 36,   0, 2,  8, 0),  // 39
    Record(113, "3:1m",   "JFIF", 1, 1, 288, 248, 243,  5, 36,   0, 2,  3, 0),  // 40
    // 625-line narrow ratio-named resolutions
    Record(110, "10:1m",  "JFIF", 1, 4, 288, 296, 288,  8, 15,   0, 8, 10, 1),  // 41
    Record(111, "4:1m",   "JFIF", 1, 4, 288, 296, 288,  8, 15,   0, 8,  4, 1),  // 42
    Record( 78, "15:1s",  "JFIF", 1, 4, 352, 296, 288,  8, 15,   0, 8, 15, 1),  // 43
    Record( 79, "4:1s",   "JFIF", 1, 4, 352, 296, 288,  8, 15,   0, 8,  4, 1),  // 44
    Record( 80, "2:1s",   "JFIF", 1, 4, 352, 296, 288,  8, 15,   0, 8,  2, 1),  // 45
    Record(112, "8:1m",   "JFIF", 1, 1, 288, 296, 288,  8, 37,   0, 8,  8, 0),  // 46
    Record(113, "3:1m",   "JFIF", 1, 1, 288, 296, 288,  8, 37,   0, 8,  3, 0),  // 47
    // 525-line one-field TQS-named resolutions
    Record( 47, "TQS2m",  "TQS",  1, 4, 352, 248, 243,  5, 16,   0, 2, 13, 1),  // 48
    Record( 74, "TQS3m",  "TQS",  1, 4, 352, 248, 243,  5, 16,   0, 2,  8, 1),  // 49
    Record( 44, "TQS4m",  "TQS",  1, 4, 352, 248, 243,  5, 16,   0, 2,  6, 1),  // 50
    Record( 55, "TQS6m",  "TQS",  1, 4, 352, 248, 243,  5, 16,   0, 2,  4, 1),  // 51
    Record( 70, "TQS2s",  "TQS",  1, 4, 720, 248, 243,  5, 16,   0, 2, 22, 1),  // 52
    Record( 56, "TQS3s",  "TQS",  1, 4, 720, 248, 243,  5, 16,   0, 2, 19, 1),  // 53
    Record( 57, "TQS4s",  "TQS",  1, 4, 720, 248, 243,  5, 16,   0, 2, 12, 1),  // 54
    Record( 58, "TQS6s",  "TQS",  1, 4, 720, 248, 243,  5, 16,   0, 2,  7, 1),  // 55
    Record( 59, "TQS8s",  "TQS",  1, 4, 720, 248, 243,  5, 16,   0, 2,  3, 1),  // 56
    Record( 73, "TQS9s",  "TQS",  1, 4, 720, 248, 243,  5, 16,   0, 2,  2, 1),  // 57
    // 625-line one-field TQS-named resolutions
    Record( 47, "TQS2m",  "TQS",  1, 4, 352, 296, 288,  8, 15,   0, 8, 13, 1),  // 58
    Record( 74, "TQS3m",  "TQS",  1, 4, 352, 296, 288,  8, 15,   0, 8,  8, 1),  // 59
    Record( 44, "TQS4m",  "TQS",  1, 4, 352, 296, 288,  8, 15,   0, 8,  6, 1),  // 60
    Record( 55, "TQS6m",  "TQS",  1, 4, 352, 296, 288,  8, 15,   0, 8,  4, 1),  // 61
    Record( 70, "TQS2s",  "TQS",  1, 4, 720, 296, 288,  8, 15,   0, 8, 22, 1),  // 62
    Record( 56, "TQS3s",  "TQS",  1, 4, 720, 296, 288,  8, 15,   0, 8, 19, 1),  // 63
    Record( 57, "TQS4s",  "TQS",  1, 4, 720, 296, 288,  8, 15,   0, 8, 12, 1),  // 64
    Record( 58, "TQS6s",  "TQS",  1, 4, 720, 296, 288,  8, 15,   0, 8,  7, 1),  // 65
    Record( 59, "TQS8s",  "TQS",  1, 4, 720, 296, 288,  8, 15,   0, 8,  3, 1),  // 66
    Record( 73, "TQS9s",  "TQS",  1, 4, 720, 296, 288,  8, 15,   0, 8,  2, 1),  // 67,
};

// Compares both keys for equality, unlike the accepted-format test, which treats its fields as
// masks. A signalStandard of 2 or 8 can match, but the combination 10 matches no row. For (32, 8)
// the scan passes rows 10 and 16, which have the id but standard 2, and stops at row 27, "TQS70";
// row 33 with the same key is never reached. The result points into the constant table, so it
// stays valid for the whole run, must not be freed, and gives the row index when CompInfoTable is
// subtracted from it.
const CompInfo_t* FindCompInfoRecord(u32 vcId, u32 signalStandard) {
    // The loop variable has to be a reference, because its address is returned: with a copy the
    // caller would get a pointer to a local that is gone after the return. It also avoids copying
    // two 256-byte texts per row. The loop covers all kCompInfoCount elements, whatever the number
    // of rows written out. If the count were raised without adding rows, the remaining elements
    // would be default records with id 0 and standard 0, and a lookup of (0, 0) would find one of
    // them.
    for (const CompInfo_t& record : CompInfoTable)
        if (record.vcId == vcId && u32(record.signalStandard) == signalStandard) return &record;
    // Reached only after every row has been compared. That happens for an id the table does not
    // hold, such as (1, 2), and for a known id with a standard other than 2 or 8, such as (32, 0).
    // Each id in the table occurs under both standards, so changing only between 2 and 8 never
    // turns a hit into a miss. Callers have to test for null before they read a field.
    return nullptr;
}
