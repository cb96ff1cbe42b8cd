/*
 * Pins the static compression table to fixed expectations, then checks the lookup over it and the
 * record constructor. The first test covers the columns that all 68 records share, and the later
 * ones cover names, raster geometry and order by compression id and signal standard. Several tests
 * address records by index, so moving a record breaks them even when its contents are unchanged.
 * Size and null checks use ASSERT where later statements index or dereference the result.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "formats/comp_info.h"
#include "formats/raster_table.h"

namespace {

// The search is bounded by the array size, so a text that fills all its bytes yields false instead
// of a read past its end. Taking the array by reference keeps that size in the type.
bool Terminated(const char (&text)[CompInfo_t::kTextSize]) {
    return std::memchr(text, '\0', CompInfo_t::kTextSize) != nullptr;
}

TEST(CompInfoTable, HoldsSixtyEightRecordsWithTheSharedColumns) {
    ASSERT_EQ(kCompInfoCount, 68u);
    ASSERT_EQ(sizeof(CompInfoTable) / sizeof(CompInfoTable[0]), 68u);
    for (u32 i = 0; i < kCompInfoCount; ++i) {
        const CompInfo_t& r = CompInfoTable[i];
        SCOPED_TRACE(i);
        // Both texts must end inside their arrays before the string comparisons and atoi below
        // read them up to the terminator, hence ASSERT rather than EXPECT.
        ASSERT_TRUE(Terminated(r.name));
        ASSERT_TRUE(Terminated(r.family));
        // Stored lines are the active lines plus the extra ones: the 525-line "20:1" record has
        // 243 + 5 = 248, its 625-line twin 288 + 8 = 296.
        EXPECT_EQ(r.storedHeight, r.activeHeight + r.extraLines);
        EXPECT_EQ(r.bufferHeight, r.storedHeight);
        EXPECT_EQ(r.activeWidth, r.storedWidth);
        EXPECT_EQ(r.bufferWidth, r.storedWidth);
        EXPECT_TRUE(r.fieldCount == 1 || r.fieldCount == 2);
        // Value 2 marks a 525-line record and 8 a 625-line one; the later tests choose their
        // expected heights and first lines by it.
        EXPECT_TRUE(r.signalStandard == 2 || r.signalStandard == 8);
        EXPECT_EQ(r.frameType, 2u);
        EXPECT_EQ(r.attrC802B519, 0u);
        EXPECT_EQ(r.attrD7DCEB23, 524288u);
        EXPECT_EQ(r.lineAdjust1, 0u);
        EXPECT_EQ(r.lineAdjust2, 0u);
        EXPECT_EQ(r.compressionType, 2u);
        EXPECT_EQ(r.compressionFamily, 4u);
        EXPECT_EQ(r.factorLabelType, 2u);
        EXPECT_EQ(r.attr05FDA1C8, 1u);
        EXPECT_EQ(r.componentType, 1u);
        EXPECT_EQ(r.componentRange, 1u);
        EXPECT_EQ(r.colorSpace, 4u);
        EXPECT_EQ(r.chromaSubSampling, 1u);
        EXPECT_EQ(r.attr602663CE, 0u);
        EXPECT_EQ(r.attr65CE5495, 0u);
        EXPECT_EQ(r.aspectRatio, 1u);
        EXPECT_EQ(r.attr6572968B, 0);
        // This flag holds a full 32-bit value, so code that reduces it to 0 or 1 while copying a
        // record would change it.
        EXPECT_EQ(r.attr53CFF8DB, 2147483647);
        EXPECT_EQ(r.colorSiting, 32u);
        EXPECT_EQ(r.attr49E74F44, 0u);
        EXPECT_EQ(r.attrCCAB980E, 0u);
        EXPECT_EQ(r.profile, 0u);
        EXPECT_EQ(r.level, 0u);
        EXPECT_EQ(r.bitRateType, 0u);
        EXPECT_EQ(r.attr5C72D3DB, 0u);
        EXPECT_EQ(r.attr17441494, 0u);
        EXPECT_EQ(r.attrF1BCB44A, 0.0);
        EXPECT_EQ(r.attr643DA082, 0u);
        EXPECT_EQ(r.attr0FE33945, 0u);
        EXPECT_EQ(r.attr09C6D291, 0u);
        EXPECT_EQ(r.attrC3966230, 0);
        EXPECT_EQ(r.attr833B6F4B, 0u);
        if (r.fieldCount == 1) {
            EXPECT_EQ(r.firstStoredLine2, 0u);
        }
        // Ratio-named ids are 75 to 113 with family "JFIF", TQS-named ids 32 to 74 with "TQS".
        if (r.vcId >= 75) {
            EXPECT_LE(r.vcId, 113u);
            EXPECT_STREQ(r.family, "JFIF");
            // The nominal ratio is the one in the name ("20:1" has 20).
            EXPECT_EQ(r.compressionFactor, u32(std::atoi(r.name)));
        } else {
            EXPECT_GE(r.vcId, 32u);
            EXPECT_STREQ(r.family, "TQS");
            // Just the prefix is compared because the names go on with a number and sometimes a
            // letter, as in "TQS70B".
            EXPECT_EQ(std::strncmp(r.name, "TQS", 3), 0);
        }
    }
}

TEST(CompInfoTable, LookupTakesTheFirstEqualRecord) {
    // Addresses are compared, not contents, because two records can share a key and only the
    // address tells which one was found.
    EXPECT_EQ(FindCompInfoRecord(82, 2), &CompInfoTable[0]);
    EXPECT_EQ(FindCompInfoRecord(82, 8), &CompInfoTable[17]);
    EXPECT_EQ(FindCompInfoRecord(82, 1024), nullptr);
    // Ids 0 and 114 lie outside the table's range of 32 to 113, so both must give null rather than
    // a nearest record.
    EXPECT_EQ(FindCompInfoRecord(0, 2), nullptr);
    EXPECT_EQ(FindCompInfoRecord(114, 2), nullptr);

    // TQS70h carries TQS70's compression id and standards and is never found.
    EXPECT_STREQ(CompInfoTable[16].name, "TQS70h");
    EXPECT_STREQ(CompInfoTable[33].name, "TQS70h");
    EXPECT_EQ(CompInfoTable[16].vcId, 32u);
    EXPECT_EQ(CompInfoTable[33].vcId, 32u);
    EXPECT_EQ(CompInfoTable[16].signalStandard, 2u);
    EXPECT_EQ(CompInfoTable[33].signalStandard, 8u);
    // Records 10 and 16 both carry id 32 with standard 2. The lower index wins, so swapping them
    // would make the lookup answer "TQS70h".
    EXPECT_EQ(FindCompInfoRecord(32, 2), &CompInfoTable[10]);
    EXPECT_STREQ(FindCompInfoRecord(32, 2)->name, "TQS70");
    EXPECT_EQ(FindCompInfoRecord(32, 8), &CompInfoTable[27]);
}

TEST(CompInfoTable, SixtySixKeysWithTheirNames) {
    // Compression ids in ascending order with the name of each resolution.
    const std::pair<u32, const char*> offered[] = {
        {32, "TQS70"},  {33, "TQS70B"}, {44, "TQS4m"},  {47, "TQS2m"},  {48, "TQS71"},
        {50, "TQS75"},  {51, "TQS75B"}, {52, "TQS12"},  {55, "TQS6m"},  {56, "TQS3s"},
        {57, "TQS4s"},  {58, "TQS6s"},  {59, "TQS8s"},  {70, "TQS2s"},  {72, "TQS77"},
        {73, "TQS9s"},  {74, "TQS3m"},  {75, "10:1"},   {76, "2:1"},    {77, "3:1"},
        {78, "15:1s"},  {79, "4:1s"},   {80, "2:1s"},   {82, "20:1"},   {97, "3:1"},
        {98, "2:1"},    {102, "35:1"},  {103, "14:1"},  {104, "28:1"},  {110, "10:1m"},
        {111, "4:1m"},  {112, "8:1m"},  {113, "3:1m"}};
    // The set folds equal keys: 68 records less the two "TQS70h" duplicates leave 66 pairs of id
    // and standard.
    std::set<std::pair<u32, u32>> keys;
    for (const CompInfo_t& r : CompInfoTable) keys.insert({r.vcId, u32(r.signalStandard)});
    EXPECT_EQ(keys.size(), 66u);
    for (const auto& [id, name] : offered) {
        for (u32 standard : {2u, 8u}) {
            const CompInfo_t* r = FindCompInfoRecord(id, standard);
            ASSERT_NE(r, nullptr) << id << " " << standard;
            EXPECT_STREQ(r->name, name);
            EXPECT_EQ(r->signalStandard, standard);
            EXPECT_TRUE(keys.count({id, standard}));
        }
    }
    // The loop showed that each listed key is in the table. With 33 distinct ids times 2 standards
    // equal to the set's 66 keys, the table can hold no key that the list lacks.
    EXPECT_EQ(sizeof(offered) / sizeof(offered[0]) * 2, keys.size());
    // The shared names stand for distinct resolutions.
    EXPECT_STREQ(FindCompInfoRecord(77, 2)->name, FindCompInfoRecord(97, 2)->name);
    EXPECT_STREQ(FindCompInfoRecord(76, 2)->name, FindCompInfoRecord(98, 2)->name);
    // Id 77 has two fields and id 97 has one, although both are named "3:1". A name is therefore
    // no substitute for the id as a key.
    EXPECT_NE(FindCompInfoRecord(77, 2)->fieldCount, FindCompInfoRecord(97, 2)->fieldCount);
}

// The coded-raster columns by group of compression ids, as the raster mapping
// relies on them.
struct RasterGroup {
    std::set<u32> ids;
    const char* family;
    u32 fieldCount;
    u32 width;
    // Buffer heights for signal standards 2 and 8; the first stored lines below are split the same
    // way.
    u32 height525, height625;
    u32 frameLayout;
    u32 firstStored525, firstStored625;
};

TEST(CompInfoTable, CodedRasterColumnsByGroup) {
    // The id sets are disjoint and hold 33 ids in all. The full-frame group with heights 496 and
    // 592 has exactly twice the lines of the 248 and 296 groups.
    const RasterGroup groups[] = {
        {{82, 75, 77, 76}, "JFIF", 2, 720, 248, 296, 2, 16, 15},
        {{97, 98, 102, 103, 104}, "JFIF", 1, 720, 496, 592, 1, 31, 29},
        {{78, 79, 80}, "JFIF", 1, 352, 248, 296, 4, 16, 15},
        {{110, 111}, "JFIF", 1, 288, 248, 296, 4, 16, 15},
        {{112, 113}, "JFIF", 1, 288, 248, 296, 1, 36, 37},
        {{52, 32, 33, 48, 50, 51, 72}, "TQS", 2, 720, 248, 296, 2, 16, 15},
        {{47, 74, 44, 55}, "TQS", 1, 352, 248, 296, 4, 16, 15},
        {{70, 56, 57, 58, 59, 73}, "TQS", 1, 720, 248, 296, 4, 16, 15},
    };
    u32 matched = 0;
    for (const CompInfo_t& r : CompInfoTable) {
        // Starts as null for each record, so an id that belongs to no group is caught below
        // instead of being checked against the previous record's group.
        const RasterGroup* g = nullptr;
        for (const RasterGroup& candidate : groups)
            if (candidate.ids.count(r.vcId)) g = &candidate;
        ASSERT_NE(g, nullptr) << r.vcId;
        ++matched;
        const bool is525 = r.signalStandard == 2;
        SCOPED_TRACE(r.name);
        EXPECT_STREQ(r.family, g->family);
        EXPECT_EQ(r.fieldCount, g->fieldCount);
        EXPECT_EQ(r.bufferWidth, g->width);
        EXPECT_EQ(r.bufferHeight, is525 ? g->height525 : g->height625);
        EXPECT_EQ(r.frameLayout, g->frameLayout);
        EXPECT_EQ(r.firstStoredLine1, is525 ? g->firstStored525 : g->firstStored625);
    }
    // A failed ASSERT leaves the test early, so this count confirms that the loop ran over 68
    // records and found a group for each.
    EXPECT_EQ(matched, 68u);
}

TEST(CompInfoTable, PointsThatStandAsListed) {
    for (const CompInfo_t& r : CompInfoTable) {
        SCOPED_TRACE(r.name);
        const bool ratio = r.vcId >= 75;
        const bool fullFrameNarrow = r.vcId == 112 || r.vcId == 113;
        // One-field records are left out here because their second first line must be 0, which the
        // shared-column test already demands.
        if (r.fieldCount == 2) {
            EXPECT_EQ(r.firstStoredLine2, r.signalStandard == 8 ? 328u : ratio ? 278u : 279u);
        }
        // The narrow ids 112 and 113 are tested first and give 0 in both standards. Otherwise id
        // 82 gives 2 in 525 lines and 1 in 625, while id 32 gives 1 in both.
        const u32 expected = fullFrameNarrow ? 0u : (ratio && r.signalStandard == 2) ? 2u : 1u;
        EXPECT_EQ(r.attr74965E20, expected);
    }
    // The 525-line two-field ratio-named records store 5 lines above line 21
    // and 5 above line 283.
    const RasterInfo_t* raster = FindRasterInfo(2, 1, 1);
    ASSERT_NE(raster, nullptr);
    for (u32 id : {82u, 75u, 77u, 76u}) {
        const CompInfo_t* r = FindCompInfoRecord(id, 2);
        EXPECT_EQ(raster->firstActiveLine1 - r->firstStoredLine1 + r->lineAdjust1, 5u);
        EXPECT_EQ(raster->firstActiveLine2 - r->firstStoredLine2 + r->lineAdjust2, 5u);
    }
    // The 525-line "20:1" record.
    const CompInfo_t& first = CompInfoTable[0];
    EXPECT_EQ(first.vcId, 82u);
    EXPECT_STREQ(first.name, "20:1");
    EXPECT_EQ(first.storedHeight, 248u);
    EXPECT_EQ(first.compressionFactor, 20u);
}

// Lookups take the first equal record, so the order of the records matters:
// the 525-line full-width resolutions (ratio-named two-field, ratio-named
// full-frame, TQS-named two-field), the same in 625 lines, the narrow
// ratio-named resolutions in 525 and then 625 lines, then the one-field
// TQS-named resolutions in 525 and then 625 lines. Each 625-line group repeats
// its 525-line group resolution by resolution.
TEST(CompInfoTable, RecordGroupsInOrder) {
    struct Group {
        u32 first, last;   // 525-line rows
        u32 first625;      // the same resolutions in 625 lines
    };
    // Both bounds are inclusive: rows 0 to 16 pair with 17 to 33, rows 34 to 40 with 41 to 47, and
    // rows 48 to 57 with 58 to 67.
    const Group groups[] = {{0, 16, 17}, {34, 40, 41}, {48, 57, 58}};
    for (const Group& g : groups) {
        for (u32 i = g.first; i <= g.last; ++i) {
            const CompInfo_t& r525 = CompInfoTable[i];
            // The offset within the group carries over to its 625-line half: row 36 pairs with 41
            // + (36 - 34) = 43.
            const CompInfo_t& r625 = CompInfoTable[g.first625 + (i - g.first)];
            SCOPED_TRACE(i);
            EXPECT_EQ(r525.signalStandard, 2u);
            EXPECT_EQ(r625.signalStandard, 8u);
            EXPECT_EQ(r625.vcId, r525.vcId);
            EXPECT_STREQ(r625.name, r525.name);
            EXPECT_EQ(r625.fieldCount, r525.fieldCount);
            EXPECT_EQ(r625.frameLayout, r525.frameLayout);
            EXPECT_EQ(r625.storedWidth, r525.storedWidth);
            EXPECT_EQ(r625.compressionFactor, r525.compressionFactor);
            const bool ratio = r525.vcId >= 75;
            if (i <= 16) {
                // Full width: ratio-named two-field (0-3), full-frame (4-8), TQS-named two-field.
                EXPECT_EQ(r525.storedWidth, 720u);
                EXPECT_EQ(ratio, i <= 8);
                EXPECT_EQ(r525.fieldCount, (i >= 4 && i <= 8) ? 1u : 2u);
            } else if (i <= 40) {
                EXPECT_TRUE(ratio);
                EXPECT_LT(r525.storedWidth, 720u);
            } else {
                EXPECT_FALSE(ratio);
                EXPECT_EQ(r525.fieldCount, 1u);
            }
        }
    }
    // The six halves add up to 68, so the index ranges above leave no row of the table unchecked.
    EXPECT_EQ(17u + 17u + 7u + 7u + 10u + 10u, kCompInfoCount);
}

TEST(CompInfoRecord, ConstructorCutsTextsAndZeroesTheTail) {
    const std::string longName(300, 'n');
    // The arguments are mostly running numbers, so two swapped members show up as wrong values.
    // Being constexpr, the object also proves that the constructor works at compile time.
    constexpr CompInfo_t sample(1, "abc", 2, 3, 4, DF_CompressedFrameType_t(5), "fam", 6, 7, 8, 9,
                                10, 11, DF_FrameLayout_t(12), 13, 14, DF_SignalStandard_t(15),
                                DF_CompressionType_t(16), DF_CompressionFamilyEnum_t(17),
                                DF_CompressionFactorLabelType_t(18), 19, DF_ComponentType_t(20),
                                DF_ComponentRangeType_t(21), DF_ColorSpace_t(22),
                                DF_ChromaSubSampling_t(23), /*activeWidth*/ 24,
                                /*activeHeight*/ 25, 26, 27, 28, DF_AspectRatio_t(29),
                                _tlkBool(30), _tlkBool(31), DF_ColorSiting_t(32), 33, 34, 35, 36);
    static_assert(sample.activeWidth == 24 && sample.activeHeight == 25, "width before height");
    // The last argument, 36, lands in attrCCAB980E. The members from profile onwards have no
    // constructor argument and must come out as zero.
    static_assert(sample.attrCCAB980E == 36 && sample.profile == 0, "tail is zero");
    EXPECT_STREQ(sample.name, "abc");
    EXPECT_STREQ(sample.family, "fam");
    EXPECT_EQ(sample.signalStandard, 15u);
    EXPECT_EQ(sample.extraLines, 26u);
    EXPECT_EQ(sample.bufferHeight, 34u);
    EXPECT_EQ(sample.attrF1BCB44A, 0.0);
    EXPECT_EQ(sample.attr833B6F4B, 0u);

    // This call needs a run-time object because the text comes from a std::string. It combines a
    // name longer than its array with a null family.
    const CompInfo_t cut(1, longName.c_str(), 1, 1, 1, DF_CompressedFrameType_t(2), nullptr, 0, 0,
                         0, 0, 0, 0, DF_FrameLayout_t(1), 0, 0, DF_SignalStandard_t(2),
                         DF_CompressionType_t(2), DF_CompressionFamilyEnum_t(4),
                         DF_CompressionFactorLabelType_t(2), 1, DF_ComponentType_t(1),
                         DF_ComponentRangeType_t(1), DF_ColorSpace_t(4), DF_ChromaSubSampling_t(1),
                         1, 1, 0, 0, 0, DF_AspectRatio_t(1), tlkFalse, tlkFalse,
                         DF_ColorSiting_t(32), 1, 1, 0, 0);
    // Of the 300 characters 255 are kept, which leaves index 255 for the terminator.
    EXPECT_EQ(std::strlen(cut.name), 255u);
    EXPECT_EQ(cut.name[255], '\0');
    // A null text pointer is accepted and stored as an empty string.
    EXPECT_STREQ(cut.family, "");
}

}  // namespace
