/*
 * Checks four constant tables (rasters, audio sample rates, engine errors and codec capability
 * ranges) against expected values written out by hand. The raster tests go through FindRasterInfo
 * as well as by row index, so they pin both the lookup result and the row order; the other tests
 * walk their tables directly. The tests share no mutable state and can run in any order. Changing,
 * adding or moving a row in a table generally means changing the matching numbers here too.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <set>
#include <tuple>

#include "formats/audio_sample_rates.h"
#include "formats/codec_capabilities.h"
#include "formats/engine_errors.h"
#include "formats/raster_table.h"

namespace {

// The rasters grouped as the raster mapping relies on them: one row for each
// listed field order, every other column equal within the group.
struct RasterGroup {
    // These two and one entry of fieldOrders form the lookup key; the remaining numeric columns
    // are the values expected for it.
    u32 signalStandard, resolution;
    // An initializer_list only refers to its numbers. They last here because each group is
    // aggregate-initialised at namespace scope; assigning a braced list later would leave it
    // dangling.
    std::initializer_list<u32> fieldOrders;
    // In the groups below, firstActive2 is 0 exactly where the field orders are 64 and up, and
    // extraLines is 0 wherever hasExtraLines is 0.
    u32 fieldCount, lines, width, hasExtraLines, extraLines, firstActive1, firstActive2;
};

// One group stands for as many table rows as it lists field orders: the first covers six, with
// keys (2, 1, 1) to (2, 1, 32). The field orders of all groups add up to 65.
const RasterGroup kRasterGroups[] = {
    {2, 1, {1, 2, 4, 8, 16, 32}, 2, 243, 720, 1, 5, 21, 283},
    {2, 1, {64, 128, 256}, 1, 486, 720, 1, 10, 41, 0},
    {2, 1, {512, 1024}, 1, 243, 720, 1, 5, 41, 0},
    {2, 2, {16, 32}, 1, 243, 360, 1, 5, 21, 283},
    {2, 2, {512, 1024}, 1, 243, 360, 1, 5, 41, 0},
    {2, 4, {16, 32}, 1, 120, 180, 1, 5, 21, 283},
    {2, 4, {512, 1024}, 1, 120, 180, 1, 5, 41, 0},
    {8, 1, {1, 2, 4, 8, 16, 32}, 2, 288, 720, 1, 8, 23, 336},
    {8, 1, {64, 128, 256}, 1, 576, 720, 1, 16, 45, 0},
    {8, 1, {512, 1024}, 1, 288, 720, 1, 8, 45, 0},
    {8, 2, {16, 32}, 1, 288, 360, 1, 8, 23, 336},
    {8, 2, {512, 1024}, 1, 288, 360, 1, 8, 45, 0},
    {8, 4, {16, 32}, 1, 144, 180, 1, 8, 23, 336},
    {8, 4, {512, 1024}, 1, 144, 180, 1, 8, 45, 0},
    {32, 1, {1, 4, 8}, 2, 540, 1920, 0, 0, 21, 584},
    {32, 1, {16, 32}, 1, 540, 1920, 0, 0, 21, 584},
    {32, 2, {16, 32}, 1, 540, 960, 0, 0, 21, 584},
    {32, 4, {16, 32}, 1, 270, 480, 0, 0, 21, 584},
    {64, 1, {64, 128, 256}, 1, 1080, 1920, 0, 0, 42, 0},
    {64, 1, {512, 1024}, 1, 540, 1920, 0, 0, 42, 0},
    {64, 2, {512, 1024}, 1, 540, 960, 0, 0, 42, 0},
    {64, 4, {512, 1024}, 1, 270, 480, 0, 0, 42, 0},
    {128, 1, {64, 128, 256}, 1, 720, 1280, 0, 0, 26, 0},
    {128, 1, {512, 1024}, 1, 360, 1280, 0, 0, 26, 0},
    {128, 2, {512, 1024}, 1, 360, 640, 0, 0, 26, 0},
    {128, 4, {512, 1024}, 1, 180, 320, 0, 0, 26, 0},
};

// Tries 11 standards, 5 resolutions and 13 field orders, 715 keys in all. The 65 keys expanded
// from the groups must return a row with matching columns and the other 650 must return null.
// Resolution 3 and field orders 2048 and 4096 are in no group, so they probe values outside the
// table.
TEST(RasterTable, EveryKeyFindsItsRasterAndNoOtherKeyFindsOne) {
    ASSERT_EQ(sizeof(RasterTable) / sizeof(RasterTable[0]), 65u);
    std::map<std::tuple<u32, u32, u32>, const RasterGroup*> expected;
    for (const RasterGroup& g : kRasterGroups)
        for (u32 order : g.fieldOrders) expected[{g.signalStandard, g.resolution, order}] = &g;
    // A key listed in two groups would overwrite its earlier entry and leave fewer than 65.
    EXPECT_EQ(expected.size(), 65u);

    // Collects row addresses, not contents: 65 different addresses in a table of 65 rows mean that
    // no row is unreachable.
    std::set<const RasterInfo_t*> found;
    for (u32 standard : {1u, 2u, 4u, 8u, 16u, 32u, 64u, 128u, 256u, 512u, 1024u}) {
        for (u32 resolution : {1u, 2u, 4u, 8u, 3u}) {
            for (u32 b = 0; b <= 12; ++b) {
                const u32 order = 1u << b;
                const RasterInfo_t* r = FindRasterInfo(standard, resolution, order);
                auto it = expected.find({standard, resolution, order});
                if (it == expected.end()) {
                    EXPECT_EQ(r, nullptr) << standard << " " << resolution << " " << order;
                    continue;
                }
                // Fatal, unlike the column checks, because r is dereferenced right after.
                ASSERT_NE(r, nullptr) << standard << " " << resolution << " " << order;
                const RasterGroup& g = *it->second;
                EXPECT_EQ(r->signalStandard, standard);
                EXPECT_EQ(r->resolution, resolution);
                EXPECT_EQ(r->fieldOrder, order);
                EXPECT_EQ(r->fieldCount, g.fieldCount);
                EXPECT_EQ(r->lines, g.lines);
                EXPECT_EQ(r->width, g.width);
                EXPECT_EQ(r->hasExtraLines, g.hasExtraLines);
                EXPECT_EQ(r->extraLines, g.extraLines);
                EXPECT_EQ(r->firstActiveLine1, g.firstActive1);
                EXPECT_EQ(r->firstActiveLine2, g.firstActive2);
                found.insert(r);
            }
        }
    }
    EXPECT_EQ(found.size(), 65u);
}

// Pins row positions, which do not follow the field order: for standard 8 at resolution 1, order
// 64 is row 17, order 512 row 18 and order 128 row 20.
TEST(RasterTable, ExamplesAndRowPositions) {
    EXPECT_EQ(FindRasterInfo(2, 1, 1), &RasterTable[0]);
    EXPECT_EQ(FindRasterInfo(8, 1, 128), &RasterTable[20]);
    EXPECT_EQ(FindRasterInfo(8, 1, 512), &RasterTable[18]);
    EXPECT_EQ(FindRasterInfo(2, 2, 1), nullptr);
    EXPECT_EQ(FindRasterInfo(32, 1, 2), nullptr);
    for (u32 order : {1u, 2u, 4u, 8u, 16u, 32u}) {
        EXPECT_EQ(FindRasterInfo(64, 1, order), nullptr);
        EXPECT_EQ(FindRasterInfo(128, 1, order), nullptr);
    }
    for (u32 order = 1; order <= 1024; order <<= 1) EXPECT_EQ(FindRasterInfo(1024, 1, order), nullptr);
    // 525 and 1080i at field orders 16 and 32 differ in their field count.
    EXPECT_EQ(RasterTable[4].fieldCount, 2u);
    EXPECT_EQ(RasterTable[5].fieldCount, 2u);
    EXPECT_EQ(RasterTable[25].fieldCount, 1u);
    EXPECT_EQ(RasterTable[26].fieldCount, 1u);
    EXPECT_EQ(FindRasterInfo(2, 4, 16)->lines, 120u);
    // Checked while compiling, so the build breaks if the lookup stops being constexpr or this row
    // moves.
    static_assert(FindRasterInfo(8, 1, 64) == &RasterTable[17], "usable in constant expressions");
}

// After the zero row, row i carries flag 1 << (i - 1): row 7 has flag 64 and 44100 Hz. The loop
// runs to kAudioSampleRateCount, which must not exceed the ten entries of the local arrays.
TEST(AudioSampleRateTable, FlagsAndRates) {
    const u32 flags[] = {0, 1, 2, 4, 8, 16, 32, 64, 128, 256};
    const u32 rates[] = {0, 8000, 11025, 16000, 22050, 24000, 32000, 44100, 48000, 96000};
    ASSERT_EQ(sizeof(AudioSampleRateTable) / sizeof(AudioSampleRateTable[0]), 10u);
    for (u32 i = 0; i < kAudioSampleRateCount; ++i) {
        EXPECT_EQ(AudioSampleRateTable[i].flag, flags[i]);
        EXPECT_EQ(AudioSampleRateTable[i].rateHz, rates[i]);
    }
}

TEST(EngineErrorTable, SeventeenPairsInOrder) {
    ASSERT_EQ(sizeof(EngineErrorTable) / sizeof(EngineErrorTable[0]), 17u);
    // Indexed by the negated engine code: results[14] is 3, the result for code -14.
    const CodecResult_t results[] = {0, 36, 36, 14, 36, 36, 8, 8, 36, 36, 32, 36, 36, 36, 3, 43, 1};
    for (i32 i = 0; i < 17; ++i) {
        EXPECT_EQ(EngineErrorTable[i].engineCode, -i);
        EXPECT_EQ(EngineErrorTable[i].codecResult, results[i]) << -i;
    }
    // A map filled in row order answers as the component's error map does.
    std::map<i32, CodecResult_t> map;
    // emplace keeps the first entry of a repeated code, so the size of 17 checked next also shows
    // that the codes are unique.
    for (const EngineErrorEntry_t& e : EngineErrorTable) map.emplace(e.engineCode, e.codecResult);
    EXPECT_EQ(map.size(), 17u);
    EXPECT_EQ(map.at(-3), 14u);
    EXPECT_EQ(map.at(-6), 8u);
    EXPECT_EQ(map.at(-7), 8u);
    EXPECT_EQ(map.at(-14), 3u);
    EXPECT_EQ(map.at(-15), 43u);
    EXPECT_EQ(map.at(-16), 1u);
    EXPECT_EQ(map.at(0), 0u);
    EXPECT_EQ(map.count(-17), 0u);
    // Only code 0 may map to result 0; otherwise an engine failure would read as success.
    for (const auto& [code, result] : map)
        if (code != 0) {
            EXPECT_NE(result, 0u) << code;
        }
}

TEST(CapabilityRanges, CountsFirstRowsAndBounds) {
    ASSERT_EQ(sizeof(EncodeCapabilityRanges) / sizeof(EncodeCapabilityRanges[0]), 24u);
    ASSERT_EQ(sizeof(DecodeCapabilityRanges) / sizeof(DecodeCapabilityRanges[0]), 98u);
    for (const CapabilityRange_t* first : {&EncodeCapabilityRanges[0], &DecodeCapabilityRanges[0]}) {
        EXPECT_EQ(first->compFirst, 0u);
        EXPECT_EQ(first->compLast, 3u);
        EXPECT_EQ(first->fmtFirst, 0u);
        EXPECT_EQ(first->fmtLast, 1u);
    }
    // Ranges may overlap, so record indices go into a set. With each index below kCompInfoCount, a
    // set of that size means every record is covered by some decode range.
    std::set<u32> decodedRecords;
    for (const CapabilityRange_t& r : DecodeCapabilityRanges) {
        EXPECT_LE(r.compFirst, r.compLast);
        EXPECT_LT(r.compLast, kCompInfoCount);
        EXPECT_LE(r.fmtFirst, r.fmtLast);
        EXPECT_LT(r.fmtLast, kAcceptedFormatCount);
        // Both bounds are inclusive: the first row, 0 to 3, adds four records.
        for (u32 i = r.compFirst; i <= r.compLast; ++i) decodedRecords.insert(i);
    }
    EXPECT_EQ(decodedRecords.size(), kCompInfoCount);
    for (const CapabilityRange_t& r : EncodeCapabilityRanges) {
        EXPECT_LE(r.fmtFirst, r.fmtLast);
        EXPECT_LT(r.fmtLast, kAcceptedFormatCount);
        // Only ratio-named records are encoded.
        for (u32 i = r.compFirst; i <= r.compLast; ++i) EXPECT_GE(CompInfoTable[i].vcId, 75u) << i;
    }
}

}  // namespace
