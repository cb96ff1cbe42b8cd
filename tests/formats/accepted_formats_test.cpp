/*
 * Checks the table of accepted uncompressed formats against the same policy written a second time
 * as plain rules. The main test walks every combination of single bits over the compared fields
 * and wants table, rules and a per-row bit set to agree on each. The other tests pin the row
 * count, values and grouping, and try formats with several bits or a zero in a field. Fields are
 * reached by index through Field, whose order the vocabulary and the loops share, so a reordering
 * there affects nearly all of them.
 */
#include <gtest/gtest.h>

#include <array>
#include <bitset>
#include <initializer_list>
#include <set>
#include <vector>

#include "formats/accepted_formats.h"

namespace {

// Compares whole values, not bits: In(3, {1, 2}) is false. RulesAccept therefore gives a useful
// verdict only for formats with a single bit in each field.
bool In(u32 v, std::initializer_list<u32> set) {
    for (u32 x : set)
        if (v == x) return true;
    return false;
}

// The six acceptance rules, over one value per attribute.
bool RulesAccept(const UncompressedFormat_t& f) {
    // 1. Standard range and top-down lines.
    if (f.componentRange != 1 || f.lineOrientation != 1) return false;
    // 2. 525 lines never with field order 1, 625 lines never with 2.
    const bool fields525 =
        f.signalStandard == 2 && In(f.fieldOrder, {2, 4, 8, 16, 32, 64, 128, 256, 512, 1024});
    // Differs from the 525-line list only in its first entry, 1 in place of 2. Each list has ten
    // orders, which gives 20 accepted pairs of standard and field order.
    const bool fields625 =
        f.signalStandard == 8 && In(f.fieldOrder, {1, 4, 8, 16, 32, 64, 128, 256, 512, 1024});
    if (!fields525 && !fields625) return false;
    // 3. Geometry.
    if (!In(f.rasterGeometry, {1, 2, 4})) return false;
    // 4. Picture kinds.
    const bool ycc = In(f.colorSpace, {4, 8});
    const bool rgb = f.colorSpace == 2 && In(f.componentOrder, {4, 8}) &&
                     f.chromaSubSampling == 4 && In(f.componentType, {1, 8, 16});
    const bool yuv = ycc && In(f.componentOrder, {1, 2}) && f.chromaSubSampling == 1 &&
                     In(f.componentType, {1, 8, 64});
    // The type 1024 is taken with component order 2 alone, while the other YCbCr types take 1 and
    // 2.
    const bool v210 = ycc && f.componentOrder == 2 && f.chromaSubSampling == 1 &&
                      f.componentType == 1024;
    if (!rgb && !yuv && !v210) return false;
    // 5. Reduced sizes only for 8-bit YCbCr with the single-field or field-pair orders.
    const bool splitOrders = In(f.fieldOrder, {16, 32, 512, 1024});
    // Resolution 2 with field order 16 passes for 8-bit YCbCr; the same format with field order 64
    // fails, and so does any RGB one.
    if (f.resolution != 1 &&
        !(f.componentType == 1 && ycc && In(f.resolution, {2, 4}) && splitOrders))
        return false;
    // 6. 16-bit and split ten-bit pictures take those orders only passed through.
    if (In(f.componentType, {16, 64}) && splitOrders && f.rasterGeometry != 4) return false;
    return true;
}

// Gives the fields numbers in declaration order: 0 to 9 are the compared ones, 10 to 12 those the
// acceptance test ignores. The index is not checked and must stay below 13.
u32& Field(UncompressedFormat_t& f, u32 i) {
    u32* fields[] = {&f.colorSpace,     &f.componentOrder, &f.chromaSubSampling, &f.resolution,
                     &f.signalStandard, &f.componentType,  &f.componentRange,    &f.fieldOrder,
                     &f.lineOrientation, &f.rasterGeometry, &f.attr6572968B,     &f.attr57D0A982,
                     &f.attr53CFF8DB};
    return *fields[i];
}
// Drops const only to reuse the overload above; it reads the field and returns a copy, so the
// constant table is not written.
u32 Field(const UncompressedFormat_t& f, u32 i) {
    return Field(const_cast<UncompressedFormat_t&>(f), i);
}

// Builds a format with range and orientation fixed at 1, since no other value is accepted. The
// last three values are those of the YCbCr rows; RGB rows hold others, which does not matter
// because they are not compared.
UncompressedFormat_t Format(u32 cs, u32 order, u32 chroma, u32 res, u32 standard, u32 type,
                            u32 fieldOrder, u32 geometry) {
    return {cs, order, chroma, res, standard, type, 1, fieldOrder, 1, geometry, 0, 16, 2147483647};
}

using RowSet = std::bitset<kAcceptedFormatCount>;

// Every combination of one bit per compared field. The bits of each field are
// those of the host vocabulary, every bit that any row admits, and one bit that
// no row admits: any other bit behaves like that one on both sides, since the
// table cannot accept a bit it does not hold and the rules name their values.
TEST(AcceptedFormatTable, AcceptsExactlyWhatTheSixRulesAccept) {
    // Entry n lists the bits for Field index n, so the order here must follow Field.
    const std::vector<u32> vocabulary[kComparedFormatFields] = {
        {1, 2, 4, 8},                       // colour space
        {1, 2, 4, 8, 64, 128},              // component order
        {1, 4},                             // chroma subsampling
        {1, 2, 4},                          // resolution
        {2, 8, 32, 64, 128, 1024},          // signal standard
        {1, 2, 4, 8, 16, 32, 64, 1024},     // component type
        {1},                                // component range
        {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024},  // field order
        {1},                                // line orientation
        {1, 2, 4},                          // raster geometry
    };
    // Parallel lists: rowsWithBit[field][i] holds the rows that admit bits[field][i].
    std::vector<u32> bits[kComparedFormatFields];
    std::vector<RowSet> rowsWithBit[kComparedFormatFields];
    for (u32 field = 0; field < kComparedFormatFields; ++field) {
        // A set, so that a bit found both in the vocabulary and in the rows is walked once. A
        // duplicate would inflate the accepted count checked at the end.
        std::set<u32> values(vocabulary[field].begin(), vocabulary[field].end());
        for (const UncompressedFormat_t& row : AcceptedFormatTable)
            for (u32 b = 0; b < 32; ++b)
                if (Field(row, field) & (1u << b)) values.insert(1u << b);
        // The bit that stands for every value no row admits. A table change that uses bit 30 in a
        // compared field would need another choice here.
        values.insert(1u << 30);
        for (u32 v : values) {
            // Bit r is set when row r shares this bit in this one field, which says nothing yet
            // about its other fields.
            RowSet rows;
            for (u32 r = 0; r < kAcceptedFormatCount; ++r)
                rows[r] = (Field(AcceptedFormatTable[r], field) & v) != 0;
            bits[field].push_back(v);
            rowsWithBit[field].push_back(rows);
        }
    }

    // Each level of the walk overwrites its own field before going deeper, so nothing has to be
    // restored on the way back. The ignored fields stay 0.
    UncompressedFormat_t format{};
    u64 combinations = 0, accepted = 0, mismatches = 0;
    // Depth-first over the fields; the rows still accepting travel along.
    struct Walker {
        // A local struct cannot use the test's local variables directly, so it gets pointers to
        // them.
        std::vector<u32>* bits;
        std::vector<RowSet>* rowsWithBit;
        UncompressedFormat_t* format;
        u64 *combinations, *accepted, *mismatches;
        void Walk(u32 field, const RowSet& rows) {
            // All compared fields are set. Three verdicts meet here: the function under test, the
            // surviving rows and the rules.
            if (field == kComparedFormatFields) {
                ++*combinations;
                const bool table = IsAcceptedUncompressedFormat(*format);
                const bool rules = RulesAccept(*format);
                // The function must say yes exactly when some row survived. This mismatch prints
                // no message of its own and shows only in the final count.
                if (table != rows.any()) ++*mismatches;
                *accepted += table;
                if (table != rules) {
                    // One broken rule could fail for thousands of combinations, so only the first
                    // ten mismatches are described. The count goes on and fails the test at the
                    // end.
                    if (++*mismatches <= 10) {
                        ADD_FAILURE() << "table " << table << " rules " << rules << " cs "
                                      << format->colorSpace << " order " << format->componentOrder
                                      << " chroma " << format->chromaSubSampling << " res "
                                      << format->resolution << " std " << format->signalStandard
                                      << " type " << format->componentType << " fields "
                                      << format->fieldOrder << " geometry "
                                      << format->rasterGeometry;
                    }
                }
                return;
            }
            for (size_t i = 0; i < bits[field].size(); ++i) {
                Field(*format, field) = bits[field][i];
                // A row survives only if it admits the chosen bit in every field so far. Two rows
                // that each fit half of a format therefore leave the set empty, as acceptance
                // needs one row that fits it all.
                Walk(field + 1, rows & rowsWithBit[field][i]);
            }
        }
    } walker{bits, rowsWithBit, &format, &combinations, &accepted, &mismatches};
    // Before any field is chosen no row is ruled out, so the walk starts with all of them.
    RowSet all;
    all.set();
    walker.Walk(0, all);
    EXPECT_EQ(mismatches, 0u);
    // Guards against a walk that silently covers little. The vocabulary and the extra bit alone
    // give 5 x 7 x 3 x 4 x 7 x 9 x 2 x 12 x 2 x 4 = 5080320 combinations. The accepted total below
    // comes from 20 picture kinds x 20 x 3 = 1200, less 96 for rule 6, plus 192 reduced-size
    // formats.
    EXPECT_GT(combinations, 1000000u);
    // RGB: 2 orders x 3 types; YCbCr: 2 colour spaces x 2 orders x 3 types; V210: 2 colour
    // spaces; each over 20 standard/field-order pairs and 3 geometries, less rules 5 and 6.
    EXPECT_EQ(accepted, 1296u);
}

// Three of the samples are accepted; the second is refused because it pairs 525 lines with field
// order 1.
TEST(AcceptedFormatTable, AcceptanceTestMatchesTheRowsOnSampledFormats) {
    // The table-walking function and a direct scan of the rows agree.
    const UncompressedFormat_t samples[] = {
        Format(4, 2, 1, 1, 2, 1, 2, 1), Format(4, 2, 1, 1, 2, 1, 1, 1),
        Format(8, 1, 1, 2, 8, 1, 16, 2), Format(2, 8, 4, 1, 8, 16, 512, 4),
    };
    for (const UncompressedFormat_t& f : samples) {
        bool any = false;
        for (const UncompressedFormat_t& row : AcceptedFormatTable)
            any = any || AcceptedFormatRowAccepts(row, f);
        EXPECT_EQ(IsAcceptedUncompressedFormat(f), any);
        EXPECT_EQ(IsAcceptedUncompressedFormat(f), RulesAccept(f));
    }
}

TEST(AcceptedFormatTable, RowsAsListed) {
    // An assertion that ends the test, because the code below reads row 137.
    ASSERT_EQ(sizeof(AcceptedFormatTable) / sizeof(AcceptedFormatTable[0]), 138u);
    const UncompressedFormat_t& first = AcceptedFormatTable[0];
    EXPECT_EQ(first.colorSpace, 4u);
    // Rows hold masks of admitted bits: 3 admits component orders 1 and 2, and below, 73 is 1 + 8
    // + 64, 14 is 2 + 4 + 8 and 7 is 1 + 2 + 4.
    EXPECT_EQ(first.componentOrder, 3u);
    EXPECT_EQ(first.resolution, 1u);
    EXPECT_EQ(first.signalStandard, 2u);
    EXPECT_EQ(first.componentType, 73u);
    EXPECT_EQ(first.fieldOrder, 14u);
    EXPECT_EQ(first.rasterGeometry, 7u);
    const UncompressedFormat_t& last = AcceptedFormatTable[137];
    EXPECT_EQ(last.colorSpace, 8u);
    EXPECT_EQ(last.componentOrder, 2u);
    EXPECT_EQ(last.resolution, 1u);
    EXPECT_EQ(last.signalStandard, 8u);
    EXPECT_EQ(last.componentType, 1024u);
    EXPECT_EQ(last.fieldOrder, 1536u);
    EXPECT_EQ(last.rasterGeometry, 3u);

    // One pool of masks for all seven fields checked below. It catches a stray value such as 5,
    // but not a listed mask placed in the wrong field.
    const std::set<u32> masks = {3, 12, 9, 73, 13, 14, 48, 448, 1536, 7, 1, 2, 4, 8, 16, 64, 1024};
    for (u32 i = 0; i < kAcceptedFormatCount; ++i) {
        const UncompressedFormat_t& row = AcceptedFormatTable[i];
        // Adds the row number to each failure inside the loop.
        SCOPED_TRACE(i);
        EXPECT_EQ(row.componentRange, 1u);
        EXPECT_EQ(row.lineOrientation, 1u);
        EXPECT_EQ(row.attr57D0A982, 16u);
        // RGB rows differ from the YCbCr rows in chroma subsampling and in two of the ignored
        // fields. The comparison with 2 is exact, so a row that mixed RGB with a YCbCr colour
        // space would be checked as YCbCr and fail.
        if (row.colorSpace == 2) {
            EXPECT_EQ(row.componentOrder, 12u);
            EXPECT_EQ(row.chromaSubSampling, 4u);
            EXPECT_EQ(row.attr6572968B, 1u);
            EXPECT_EQ(row.attr53CFF8DB, 1u);
        } else {
            EXPECT_EQ(row.chromaSubSampling, 1u);
            EXPECT_EQ(row.attr6572968B, 0u);
            EXPECT_EQ(row.attr53CFF8DB, 2147483647u);
        }
        for (u32 v : {row.colorSpace, row.componentOrder, row.resolution, row.signalStandard,
                      row.componentType, row.fieldOrder, row.rasterGeometry})
            EXPECT_TRUE(masks.count(v)) << v;
    }
}

TEST(AcceptedFormatTable, RowGroupsInOrder) {
    // Both ends are included, so the ranges below join without gaps: row 15 closes the first group
    // and row 16 opens the next.
    auto all = [](u32 first, u32 last, auto predicate) {
        for (u32 i = first; i <= last; ++i)
            if (!predicate(AcceptedFormatTable[i])) return false;
        return true;
    };
    auto full601OrRgb = [](const UncompressedFormat_t& r) {
        return r.resolution == 1 && (r.colorSpace == 4 || r.colorSpace == 2) &&
               (r.componentType & 16) == 0 && r.componentType != 1024;
    };
    auto halfYcc8 = [](const UncompressedFormat_t& r) {
        return r.resolution == 2 && r.componentType == 1 && r.colorSpace != 2;
    };
    // The mask 6 lets through a row with colour space 2, 4 or both; the equality tests in the
    // other predicates allow no such mixture.
    auto eightBitPair = [](const UncompressedFormat_t& r) {
        return r.resolution == 1 && r.componentType == 1 && (r.colorSpace & 6) != 0;
    };
    auto reducedYcc8 = [](const UncompressedFormat_t& r) {
        return (r.resolution == 2 || r.resolution == 4) && r.componentType == 1 && r.colorSpace != 2;
    };
    auto pair214 = [](const UncompressedFormat_t& r) {
        return r.resolution == 1 && r.componentType == 8 && (r.colorSpace & 6) != 0;
    };
    auto ycc709 = [](const UncompressedFormat_t& r) {
        return r.colorSpace == 8 && r.componentType != 1024;
    };
    auto rgb16 = [](const UncompressedFormat_t& r) {
        return r.colorSpace == 2 && r.componentType == 16;
    };
    auto v210 = [](const UncompressedFormat_t& r) { return r.componentType == 1024; };
    // The nine ranges cover all 138 rows: 16 + 4 + 12 + 8 + 8 + 16 + 22 + 12 + 40. A row inserted
    // in the table shifts every later range.
    EXPECT_TRUE(all(0, 15, full601OrRgb));
    EXPECT_TRUE(all(16, 19, halfYcc8));
    EXPECT_TRUE(all(20, 31, eightBitPair));
    EXPECT_TRUE(all(32, 39, reducedYcc8));
    EXPECT_TRUE(all(40, 47, pair214));
    EXPECT_TRUE(all(48, 63, ycc709));
    // These rows are described only by what they are not: neither 16-bit RGB, nor type 1024, nor
    // type 8.
    EXPECT_TRUE(all(64, 85, [&](const UncompressedFormat_t& r) {
        return !rgb16(r) && !v210(r) && r.componentType != 8;
    }));
    EXPECT_TRUE(all(86, 97, rgb16));
    EXPECT_TRUE(all(98, 137, v210));
}

TEST(AcceptedFormatTable, EdgeCases) {
    struct Case {
        UncompressedFormat_t format;
        bool accepted;
    };
    // The verdicts are written by hand because RulesAccept cannot judge the cases with several
    // bits. Colour space 6, component order 5 and chroma 5, for instance, are accepted since the
    // bits 4, 1 and 1 together fit a YCbCr row.
    const Case cases[] = {
        // 8-bit YCbCr Rec. 601, Cb Y0 Cr Y1, full size, 525 lines, field order 2, active lines.
        {Format(4, 2, 1, 1, 2, 1, 2, 1), true},
        {Format(4, 2, 1, 1, 2, 1, 1, 1), false},
        {Format(4, 2, 1, 1, 8, 1, 2, 1), false},
        {Format(4, 2, 1, 1, 8, 1, 1, 1), true},
        // Half size.
        {Format(8, 1, 1, 2, 2, 1, 16, 1), true},
        {Format(8, 1, 1, 2, 2, 1, 64, 1), false},
        {Format(2, 4, 4, 2, 2, 1, 16, 1), false},
        {Format(4, 1, 1, 2, 2, 8, 16, 1), false},
        {Format(4, 1, 1, 2, 2, 64, 16, 4), false},
        {Format(4, 2, 1, 2, 2, 1024, 16, 1), false},
        {Format(4, 1, 1, 4, 8, 1, 1024, 2), true},
        // V210 only in Cb Y0 Cr Y1 order.
        {Format(4, 1, 1, 1, 2, 1024, 2, 1), false},
        {Format(4, 2, 1, 1, 2, 1024, 2, 1), true},
        // 16-bit RGB with a single-field order needs pass-through.
        {Format(2, 8, 4, 1, 2, 16, 512, 1), false},
        {Format(2, 8, 4, 1, 2, 16, 512, 4), true},
        {Format(2, 8, 4, 1, 2, 16, 64, 1), true},
        // Ten-bit split planes likewise.
        {Format(8, 1, 1, 1, 8, 64, 32, 2), false},
        {Format(8, 1, 1, 1, 8, 64, 32, 4), true},
        // Types, colour spaces, orders and standards that are never accepted.
        {Format(4, 1, 1, 1, 2, 2, 2, 1), false},
        {Format(4, 1, 1, 1, 2, 4, 2, 1), false},
        {Format(4, 1, 1, 1, 2, 32, 2, 1), false},
        {Format(1, 1, 1, 1, 2, 1, 2, 1), false},
        {Format(2, 64, 4, 1, 2, 1, 2, 1), false},
        {Format(2, 128, 4, 1, 2, 1, 2, 1), false},
        {Format(4, 1, 1, 1, 32, 1, 2, 1), false},
        {Format(4, 1, 1, 1, 64, 1, 64, 1), false},
        {Format(4, 1, 1, 1, 128, 1, 64, 1), false},
        {Format(4, 1, 1, 1, 1024, 1, 64, 1), false},
        {Format(4, 1, 1, 1, 2, 1, 2, 8), false},
        // Several bits: accepted when one choice of bits would be.
        {Format(6, 1, 1, 1, 2, 1, 2, 1), true},
        {Format(4, 3, 1, 1, 2, 1, 3, 1), true},
        {Format(2 | 4, 1 | 4, 1 | 4, 1, 2, 1, 2, 1), true},
        {Format(1 | 16, 1, 1, 1, 2, 1, 2, 1), false},
        {Format(4, 1, 1, 6, 2, 1, 16, 1), true},
        {Format(4, 1, 1, 1, 2 | 32, 1, 2, 1), true},
        {Format(4, 1, 1, 1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsAcceptedUncompressedFormat(c.format), c.accepted)
            << c.format.colorSpace << " " << c.format.componentOrder << " "
            << c.format.resolution << " " << c.format.signalStandard << " "
            << c.format.componentType << " " << c.format.fieldOrder << " "
            << c.format.rasterGeometry;
    }

    // Range and orientation other than 1.
    UncompressedFormat_t f = Format(4, 2, 1, 1, 2, 1, 2, 1);
    f.componentRange = 2;
    EXPECT_FALSE(IsAcceptedUncompressedFormat(f));
    // Starts again from the accepted format, so that the orientation is the only reason for the
    // refusal.
    f = Format(4, 2, 1, 1, 2, 1, 2, 1);
    f.lineOrientation = 2;
    EXPECT_FALSE(IsAcceptedUncompressedFormat(f));

    // A 0 in any compared field is never accepted, even with every other bit set.
    for (u32 field = 0; field < kComparedFormatFields; ++field) {
        UncompressedFormat_t zero{};
        // Fills all thirteen fields, the ignored ones too. The check that this format is accepted
        // comes first, so the refusal after it can only come from the one field set to 0.
        for (u32 i = 0; i < 13; ++i) Field(zero, i) = 0xFFFFFFFF;
        EXPECT_TRUE(IsAcceptedUncompressedFormat(zero));
        Field(zero, field) = 0;
        EXPECT_FALSE(IsAcceptedUncompressedFormat(zero)) << field;
    }
}

TEST(AcceptedFormatTable, FieldsElevenToThirteenAreIgnored) {
    // The two formats differ only in field order, 2 against 1, which decides their verdict with a
    // 525-line standard.
    const UncompressedFormat_t accepted = Format(4, 2, 1, 1, 2, 1, 2, 1);
    const UncompressedFormat_t refused = Format(4, 2, 1, 1, 2, 1, 1, 1);
    for (u32 value : {0u, 1u, 16u, 2147483647u, 0xFFFFFFFFu, 12345u}) {
        // Zero-based indices 10 to 12 are the eleventh to thirteenth fields.
        for (u32 field = 10; field < 13; ++field) {
            // Fresh copies each time, so only one ignored field is changed at once. The refused
            // copy shows that no such value can turn a refusal into an acceptance either.
            UncompressedFormat_t a = accepted, r = refused;
            Field(a, field) = value;
            Field(r, field) = value;
            EXPECT_TRUE(IsAcceptedUncompressedFormat(a));
            EXPECT_FALSE(IsAcceptedUncompressedFormat(r));
        }
    }
}

}  // namespace
