// Capability record of one compressed format: one named resolution in one
// signal standard. Every field is also one data-format attribute of the host
// (formats/attributes.h lists the attribute of each field, in field order).
#pragma once

#include "platform/host_types.h"
#include "platform/types.h"

struct CompInfo_t {
    static constexpr u32 kTextSize = 256;  // name and family: at most 255 characters and a NUL

    u32 vcId = 0;                     // 1  compression id; with signalStandard the record key
    char name[kTextSize] = {};        // 2  resolution name ("20:1", "TQS70B", ...), not unique
    u32 fieldCount = 0;               // 3  fields per compressed frame: 1 or 2
    u32 storedWidth = 0;              // 4  samples per stored line
    u32 storedHeight = 0;             // 5  stored lines per field (per frame): active + extra lines
    DF_CompressedFrameType_t frameType = DF_CompressedFrameType_t(0);  // 6
    char family[kTextSize] = {};      // 7  "JFIF" (ratio-named) or "TQS"
    u32 attrC802B519 = 0;             // 8
    u32 compressionFactor = 0;        // 9  nominal compression ratio
    u32 attrD7DCEB23 = 0;             // 10
    u32 lineAdjust1 = 0;              // 11 lines added before the first active line, field 1
    u32 lineAdjust2 = 0;              // 12 the same for field 2
    u32 attr74965E20 = 0;             // 13
    DF_FrameLayout_t frameLayout = DF_FrameLayout_t(0);  // 14
    u32 firstStoredLine1 = 0;         // 15 video line of the first stored line, field 1 (frame)
    u32 firstStoredLine2 = 0;         // 16 the same for field 2; 0 with one field
    DF_SignalStandard_t signalStandard = DF_SignalStandard_t(0);  // 17
    DF_CompressionType_t compressionType = DF_CompressionType_t(0);  // 18
    DF_CompressionFamilyEnum_t compressionFamily = DF_CompressionFamilyEnum_t(0);  // 19
    DF_CompressionFactorLabelType_t factorLabelType = DF_CompressionFactorLabelType_t(0);  // 20
    u32 attr05FDA1C8 = 0;             // 21
    DF_ComponentType_t componentType = DF_ComponentType_t(0);  // 22
    DF_ComponentRangeType_t componentRange = DF_ComponentRangeType_t(0);  // 23
    DF_ColorSpace_t colorSpace = DF_ColorSpace_t(0);  // 24
    DF_ChromaSubSampling_t chromaSubSampling = DF_ChromaSubSampling_t(0);  // 25
    u32 activeHeight = 0;             // 26 active lines per field (per frame)
    u32 activeWidth = 0;              // 27 active samples per line
    u32 extraLines = 0;               // 28 stored lines above the active lines of each field
    u32 attr602663CE = 0;             // 29
    u32 attr65CE5495 = 0;             // 30
    DF_AspectRatio_t aspectRatio = DF_AspectRatio_t(0);  // 31
    _tlkBool attr6572968B = tlkFalse;  // 32
    _tlkBool attr53CFF8DB = tlkFalse;  // 33
    DF_ColorSiting_t colorSiting = DF_ColorSiting_t(0);  // 34
    u32 bufferWidth = 0;              // 35 width of the stored picture buffer
    u32 bufferHeight = 0;             // 36 lines of the stored picture buffer per field (frame)
    u32 attr49E74F44 = 0;             // 37
    u32 attrCCAB980E = 0;             // 38
    DF_Profile_t profile = DF_Profile_None;             // 39
    DF_Level_t level = DF_Level_None;                   // 40
    DF_BitRateType_t bitRateType = DF_BitRateType_None;  // 41
    u32 attr5C72D3DB = 0;             // 42
    u32 attr17441494 = 0;             // 43
    double attrF1BCB44A = 0.0;        // 44
    u32 attr643DA082 = 0;             // 45
    u32 attr0FE33945 = 0;             // 46 scaled with the picture area for custom rasters
    u32 attr09C6D291 = 0;             // 47
    _tlkBool attrC3966230 = tlkFalse;  // 48
    u32 attr833B6F4B = 0;             // 49

    constexpr CompInfo_t() = default;

    // One record from 38 values in field order, except that activeWidth comes
    // before activeHeight; the fields after attrCCAB980E are zero. Texts are
    // cut to 255 characters.
    constexpr CompInfo_t(u32 vcId_, const char* name_, u32 fieldCount_, u32 storedWidth_,
                         u32 storedHeight_, DF_CompressedFrameType_t frameType_,
                         const char* family_, u32 attrC802B519_, u32 compressionFactor_,
                         u32 attrD7DCEB23_, u32 lineAdjust1_, u32 lineAdjust2_,
                         u32 attr74965E20_, DF_FrameLayout_t frameLayout_,
                         u32 firstStoredLine1_, u32 firstStoredLine2_,
                         DF_SignalStandard_t signalStandard_,
                         DF_CompressionType_t compressionType_,
                         DF_CompressionFamilyEnum_t compressionFamily_,
                         DF_CompressionFactorLabelType_t factorLabelType_, u32 attr05FDA1C8_,
                         DF_ComponentType_t componentType_,
                         DF_ComponentRangeType_t componentRange_, DF_ColorSpace_t colorSpace_,
                         DF_ChromaSubSampling_t chromaSubSampling_, u32 activeWidth_,
                         u32 activeHeight_, u32 extraLines_, u32 attr602663CE_,
                         u32 attr65CE5495_, DF_AspectRatio_t aspectRatio_,
                         _tlkBool attr6572968B_, _tlkBool attr53CFF8DB_,
                         DF_ColorSiting_t colorSiting_, u32 bufferWidth_, u32 bufferHeight_,
                         u32 attr49E74F44_, u32 attrCCAB980E_)
        : vcId(vcId_), fieldCount(fieldCount_), storedWidth(storedWidth_),
          storedHeight(storedHeight_), frameType(frameType_), attrC802B519(attrC802B519_),
          compressionFactor(compressionFactor_), attrD7DCEB23(attrD7DCEB23_),
          lineAdjust1(lineAdjust1_), lineAdjust2(lineAdjust2_), attr74965E20(attr74965E20_),
          frameLayout(frameLayout_), firstStoredLine1(firstStoredLine1_),
          firstStoredLine2(firstStoredLine2_), signalStandard(signalStandard_),
          compressionType(compressionType_), compressionFamily(compressionFamily_),
          factorLabelType(factorLabelType_), attr05FDA1C8(attr05FDA1C8_),
          componentType(componentType_), componentRange(componentRange_),
          colorSpace(colorSpace_), chromaSubSampling(chromaSubSampling_),
          activeHeight(activeHeight_), activeWidth(activeWidth_), extraLines(extraLines_),
          attr602663CE(attr602663CE_), attr65CE5495(attr65CE5495_), aspectRatio(aspectRatio_),
          attr6572968B(attr6572968B_), attr53CFF8DB(attr53CFF8DB_), colorSiting(colorSiting_),
          bufferWidth(bufferWidth_), bufferHeight(bufferHeight_), attr49E74F44(attr49E74F44_),
          attrCCAB980E(attrCCAB980E_) {
        CopyText(name, name_);
        CopyText(family, family_);
    }

    // Copies a text with truncation to kTextSize - 1 characters and a NUL;
    // a null source gives the empty text.
    static constexpr void CopyText(char (&target)[kTextSize], const char* source) {
        u32 i = 0;
        if (source != nullptr)
            for (; i + 1 < kTextSize && source[i] != '\0'; ++i) target[i] = source[i];
        for (; i < kTextSize; ++i) target[i] = '\0';
    }
};

// The codec's 68 records, constant data in place before any code runs.
inline constexpr u32 kCompInfoCount = 68;
extern const CompInfo_t CompInfoTable[kCompInfoCount];

// The first record in table order with this compression id and signal
// standard; null when there is none. (32, 525-line) is "TQS70", never "TQS70h".
const CompInfo_t* FindCompInfoRecord(u32 vcId, u32 signalStandard);
