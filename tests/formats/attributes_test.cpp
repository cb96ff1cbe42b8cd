/*
 * Checks the identifiers of the attribute vocabulary: no two may be equal, and one of them must
 * have the expected bytes in memory.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "formats/attributes.h"

namespace {

// The list is kept by hand, so a new identifier is covered only once it is added here and the
// count below is raised.
TEST(AttributeVocabulary, GuidsAreDistinct) {
    const std::vector<GUID> ids = {
        DFA_VcId, DFA_Name, DFA_FieldCount, DFA_StoredWidth, DFA_StoredHeight, DFA_FrameType,
        DFA_Family, DFA_C802B519, DFA_CompressionFactor, DFA_D7DCEB23, DFA_LineAdjust1,
        DFA_LineAdjust2, DFA_74965E20, DFA_FrameLayout, DFA_FirstStoredLine1,
        DFA_FirstStoredLine2, DFA_SignalStandard, DFA_CompressionType, DFA_CompressionFamily,
        DFA_FactorLabelType, DFA_05FDA1C8, DFA_ComponentType, DFA_ComponentRangeType,
        DFA_ColorSpace, DFA_ChromaSubSampling, DFA_ActiveHeight, DFA_ActiveWidth,
        DFA_ExtraLines, DFA_602663CE, DFA_65CE5495, DFA_AspectRatio, DFA_6572968B,
        DFA_53CFF8DB, DFA_ColorSiting, DFA_BufferWidth, DFA_BufferHeight, DFA_49E74F44,
        DFA_CCAB980E, DFA_Profile, DFA_Level, DFA_BitRateType, DFA_5C72D3DB, DFA_17441494,
        DFA_F1BCB44A, DFA_643DA082, DFA_0FE33945, DFA_09C6D291, DFA_C3966230, DFA_833B6F4B,
        DFA_ColorComponentOrder, DFA_Resolution, DFA_BufferFieldOrder,
        DFA_BufferLineOrientation, DFA_RasterGeometryType, DFA_57D0A982, DFA_IsCompressed,
        DFA_IsMetadata, DFA_D090FD7F, BDA_DataPointer, BDA_DataSize, BDA_RowBytes,
        BDA_FieldOffset, BDA_3138C9DF, BDA_2F1D275D, BDA_0E211E18, BDA_03390725,
        BDA_A6D702CF, BDA_F40FD141, CP_C4D47A33, CP_174C05E3, CP_5DDB94CE, CP_9D9F7D11};
    // Catches an entry dropped from or added to the list. The loops then compare each pair once,
    // 72 x 71 / 2 = 2556 in all.
    EXPECT_EQ(ids.size(), 72u);
    for (size_t i = 0; i < ids.size(); ++i)
        for (size_t j = i + 1; j < ids.size(); ++j) EXPECT_NE(ids[i], ids[j]) << i << " " << j;
}

// The first three parts of a GUID are integers, stored low byte first on a little-endian machine:
// 9E6D6470 becomes 70 64 6D 9E. The last eight bytes keep their written order.
TEST(AttributeVocabulary, MemoryLayoutOfOneIdentifier) {
    // {9E6D6470-A514-4783-8C5C-5640CD8AFD93}
    const u8 expected[16] = {0x70, 0x64, 0x6D, 0x9E, 0x14, 0xA5, 0x83, 0x47,
                             0x8C, 0x5C, 0x56, 0x40, 0xCD, 0x8A, 0xFD, 0x93};
    EXPECT_EQ(0, std::memcmp(&DFA_VcId, expected, 16));
}

}  // namespace
