/*
 * Checks the row, column and offset values that UpdateGeometry derives from the picture's
 * parameters and the call record, and how ApplyLastMcuRow then trims the row counts. Tables give,
 * for groups of field orders and resolutions, only the departures from a common default. Expected
 * turns a table row into a full Geometry, RunGeometry gets one from a real formatter, and
 * CheckTable compares the two over the combinations. Separate tests work through pitches, plane
 * and field offsets, padding rows and offsets near 4 GiB by hand. In all of them Init comes first,
 * then componentsPerPixel, then UpdateGeometry, since its results depend on both.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "transform/dct_output_formatter.h"
#include "transform/formatter_info.h"

namespace {

// Every value that the geometry derives.
struct Geometry {
    u32 linePitch, secondFieldOffset;
    u16 extraPasses, firstRows, secondRows, rowStep, columnStep, parityBase, rowDivisor, firstRow,
        lineMultiplier, rowShift, mcuStep;
    u32 skipFirstPart, firstPartInSecondField, secondPartInSecondField;
    // Compares all sixteen values. A field added to the struct must be added here, in Describe and
    // in Read, or a wrong value in it would pass unnoticed.
    bool operator==(const Geometry& o) const {
        return linePitch == o.linePitch && secondFieldOffset == o.secondFieldOffset &&
               extraPasses == o.extraPasses && firstRows == o.firstRows &&
               secondRows == o.secondRows && rowStep == o.rowStep && columnStep == o.columnStep &&
               parityBase == o.parityBase && rowDivisor == o.rowDivisor && firstRow == o.firstRow &&
               lineMultiplier == o.lineMultiplier && rowShift == o.rowShift &&
               mcuStep == o.mcuStep && skipFirstPart == o.skipFirstPart &&
               firstPartInSecondField == o.firstPartInSecondField &&
               secondPartInSecondField == o.secondPartInSecondField;
    }
};

// Text for failure messages, so that got and want can be compared value by value.
std::string Describe(const Geometry& g) {
    return "pitch " + std::to_string(g.linePitch) + " sfo " + std::to_string(g.secondFieldOffset) +
           " extra " + std::to_string(g.extraPasses) + " rows " + std::to_string(g.firstRows) +
           "/" + std::to_string(g.secondRows) + " rowStep " + std::to_string(g.rowStep) +
           " colStep " + std::to_string(g.columnStep) + " parity " + std::to_string(g.parityBase) +
           " div " + std::to_string(g.rowDivisor) + " firstRow " + std::to_string(g.firstRow) +
           " mult " + std::to_string(g.lineMultiplier) + " shift " + std::to_string(g.rowShift) +
           " mcuStep " + std::to_string(g.mcuStep) + " skip " + std::to_string(g.skipFirstPart) +
           " first2nd " + std::to_string(g.firstPartInSecondField) + " second2nd " +
           std::to_string(g.secondPartInSecondField);
}

// The braces fill Geometry by position, so this list must keep the order of the struct's
// declarations. Two swapped fields of the same type would still compile.
Geometry Read(const CDCTOutputFormatter& f) {
    return {f.linePitch,  f.secondFieldOffset, f.extraPasses, f.firstRows,      f.secondRows,
            f.rowStep,    f.columnStep,        f.parityBase,  f.rowDivisor,     f.firstRow,
            f.lineMultiplier, f.rowShift,      f.mcuStep,     f.skipFirstPart,  f.firstPartInSecondField,
            f.secondPartInSecondField};
}

// The settings a table row names.
enum Field { kSfoZero, kSfoPlusF, kExtra, kSecondRows, kRowStep, kColStep, kParity, kDivisor,
             kFirstRow, kMultiplier, kShift, kSkipFirst, kFirstIn2nd, kSecondIn2nd };
using Settings = std::vector<std::pair<Field, u16>>;

// The picture of every case: width 720, 2 components per pixel, 2 bytes per
// sample, rowBytes2 0 (pitch from the width), lines 243 (h = 121) and a
// field offset of 1000 bytes (500 samples).
constexpr u16 kWidth = 720;
constexpr u32 kBytesPerSample = 2;
constexpr u32 kFieldOffset = 1000;

// Builds the default result first, then applies the row's settings, then the layout rule. This
// restates the rules independently of the formatter, so a rule changed there must be changed here
// as well.
Geometry Expected(u32 resolution, u32 layout, const Settings& settings) {
    const u32 shift = resolution == 2 ? 1 : resolution == 4 ? 2 : 0;
    // In samples per line: 1440 at resolution 1, 720 at 2 and 360 at 4. A pitch taken from the
    // width is not divided by the bytes per sample.
    const u32 pitch = (kWidth * 2u) >> shift;
    Geometry g{};
    g.linePitch = pitch;
    // 243 lines halve downward to 121 per field, so at resolution 1 the second field starts at
    // 1440 * 121 = 174240.
    g.secondFieldOffset = pitch * 121;
    g.firstRows = 8;
    g.secondRows = 8;
    g.rowStep = 1;
    g.columnStep = 1;
    g.parityBase = 2;
    g.rowDivisor = 2;
    g.lineMultiplier = 1;
    // Two components times the MCU's width in samples: 32, 16 or 8 for resolutions 1, 2 and 4.
    g.mcuStep = u16(2 * (resolution == 1 ? 16 : resolution == 2 ? 8 : 4));
    for (const auto& [field, v] : settings) {
        // kSfoZero and kSfoPlusF ignore the value beside them, which is why the tables write 0
        // there. kSfoPlusF adds to the default offset: at resolution 1, 174240 + 500 = 174740.
        switch (field) {
        case kSfoZero: g.secondFieldOffset = 0; break;
        case kSfoPlusF: g.secondFieldOffset += kFieldOffset / kBytesPerSample; break;
        case kExtra: g.extraPasses = v; break;
        case kSecondRows: g.secondRows = v; break;
        case kRowStep: g.rowStep = v; break;
        case kColStep: g.columnStep = v; break;
        case kParity: g.parityBase = v; break;
        case kDivisor: g.rowDivisor = v; break;
        case kFirstRow: g.firstRow = v; break;
        case kMultiplier: g.lineMultiplier = v; break;
        case kShift: g.rowShift = v; break;
        case kSkipFirst: g.skipFirstPart = v; break;
        case kFirstIn2nd: g.firstPartInSecondField = v; break;
        case kSecondIn2nd: g.secondPartInSecondField = v; break;
        }
    }
    // Comes after the settings because layouts 8 and 2 have no second part, whatever the table row
    // says.
    if (layout == 8 || layout == 2) g.secondRows = 0;
    return g;
}

// Runs one combination on a new formatter and returns what UpdateGeometry left in it.
Geometry RunGeometry(u32 fieldOrder, u32 resolution, u32 singleField, u32 geometryFlag, u32 layout) {
    FormatterInfo_t info;
    info.fieldOrder = fieldOrder;
    info.resolution = resolution;
    info.singleField = singleField;
    info.mcuLayout = layout;
    info.width = kWidth;
    info.lines = 243;
    info.fieldOffset = kFieldOffset;
    CDCTOutputFormatter f;
    EXPECT_EQ(f.Init(info), 0);
    // Not part of the parameter block, so it has to be set by hand. The pitch from the width and
    // mcuStep both depend on it.
    f.componentsPerPixel = 2;
    // Leftovers of an earlier call must not survive the reset.
    f.skipFirstPart = f.firstPartInSecondField = f.secondPartInSecondField = 7;
    // No table row expects 7 or 9 in these fields, so a value that is not reset shows up as a
    // mismatch.
    f.extraPasses = f.firstRow = f.rowShift = 9;
    DCTOutputCall_t call{};
    call.geometryFlag = geometryFlag;
    EXPECT_EQ(f.UpdateGeometry(&call, kBytesPerSample), 0);
    return Read(f);
}

// One row of the tables: field orders, resolutions (0 = any), the rule.
struct Row {
    // A row stands for each pairing of its orders with its resolutions. Its settings hold only
    // what differs from the defaults in Expected, so an empty list means the defaults apply
    // unchanged.
    std::vector<u32> orders;
    std::vector<u32> resolutions;
    Settings settings;
};

// These lists must stay above the tables that copy them: objects in one source file are
// initialised in the order of their definitions.
const std::vector<u32> kAny = {1, 2, 4};
const std::vector<u32> kFull = {1};
const std::vector<u32> kHalf = {2};
const std::vector<u32> kQuarter = {4};

// Table A: geometryFlag non-zero (singleField is not consulted).
const std::vector<Row> kTableA = {
    {{1, 2, 64}, kAny, {{kSfoZero, 0}, {kDivisor, 1}, {kMultiplier, 2}}},
    {{4, 128}, kAny, {{kSfoPlusF, 0}, {kDivisor, 1}, {kMultiplier, 1}, {kSecondIn2nd, 1}}},
    {{8, 256}, kAny, {{kSfoPlusF, 0}, {kDivisor, 1}, {kMultiplier, 1}, {kFirstIn2nd, 1}}},
    {{16, 512, 32, 1024}, kFull, {{kSfoZero, 0}, {kParity, 1}, {kDivisor, 1}, {kMultiplier, 1}}},
    {{16, 512}, kHalf,
     {{kSfoZero, 0}, {kSecondRows, 0}, {kRowStep, 2}, {kColStep, 2}, {kDivisor, 1}, {kShift, 2},
      {kExtra, 1}}},
    {{16, 512}, kQuarter,
     {{kSfoZero, 0}, {kSecondRows, 0}, {kRowStep, 4}, {kColStep, 4}, {kDivisor, 2}, {kShift, 4},
      {kExtra, 1}}},
    {{32, 1024}, kHalf,
     {{kSfoZero, 0}, {kSecondRows, 0}, {kRowStep, 2}, {kColStep, 2}, {kDivisor, 1}, {kShift, 2},
      {kExtra, 1}, {kSkipFirst, 1}}},
    {{32, 1024}, kQuarter,
     {{kSfoZero, 0}, {kSecondRows, 0}, {kRowStep, 4}, {kColStep, 4}, {kDivisor, 2}, {kShift, 4},
      {kExtra, 1}, {kSkipFirst, 1}}},
    {{0, 3, 5, 2048}, kAny, {}},
};

// Table B, geometryFlag 0: the single-field column (singleField 1) and the
// two-field column (any other value; the 4/128 row: 0 only).
const std::vector<Row> kTableBSingle = {
    {{1, 2, 64}, kAny, {{kSfoZero, 0}, {kDivisor, 1}}},
    {{4, 128}, kAny, {{kSfoPlusF, 0}}},
    {{8, 256}, kAny, {{kSfoPlusF, 0}, {kParity, 1}}},
    {{16, 512}, kFull, {{kSfoZero, 0}, {kRowStep, 2}}},
    {{32, 1024}, kFull, {{kSfoZero, 0}, {kRowStep, 2}, {kFirstRow, 1}}},
    {{16, 512, 32, 1024}, kHalf,
     {{kSfoZero, 0}, {kDivisor, 2}, {kShift, 2}, {kRowStep, 2}, {kColStep, 2}}},
    {{16, 512, 32, 1024}, kQuarter,
     {{kSfoZero, 0}, {kDivisor, 4}, {kShift, 4}, {kRowStep, 4}, {kColStep, 4}}},
    {{0, 3, 5, 2048}, kAny, {}},
};

// Shared by three rows of the two-field table and, like the lists above, defined before it. The
// multiplier of 1 equals the default and is spelled out only to complete the rule.
const Settings kOneFieldOfTwo = {{kSfoZero, 0}, {kParity, 1}, {kDivisor, 1}, {kMultiplier, 1}};

// Unlike the matching rows of table A, the half and quarter rows here leave secondRows at 8. The
// first order of a row also matters: TableBTwoFields finds the 4/128 row by its leading 4.
const std::vector<Row> kTableBTwo = {
    {{1, 2, 64}, kAny, {{kSfoZero, 0}, {kDivisor, 1}, {kMultiplier, 2}}},
    {{4, 128}, kAny, kOneFieldOfTwo},
    {{8, 256}, kAny, kOneFieldOfTwo},
    {{16, 512, 32, 1024}, kFull, kOneFieldOfTwo},
    {{16, 512, 32, 1024}, kHalf,
     {{kSfoZero, 0}, {kDivisor, 1}, {kRowStep, 2}, {kColStep, 2}, {kShift, 2}, {kExtra, 1}}},
    {{16, 512, 32, 1024}, kQuarter,
     {{kSfoZero, 0}, {kDivisor, 2}, {kRowStep, 4}, {kColStep, 4}, {kShift, 4}, {kExtra, 1}}},
    {{0, 3, 5, 2048}, kAny, {}},
};

// The value of singleField goes to the formatter but not to Expected, so passing several values
// claims that they give the same result. Layouts 3 and 5 keep the second rows, 8 and 2 drop them.
// A mismatch is reported without ending the loop, so one run lists all the failing combinations.
void CheckTable(const std::vector<Row>& table, u32 geometryFlag, std::initializer_list<u32> singles) {
    for (const Row& row : table)
        for (u32 order : row.orders)
            for (u32 res : row.resolutions)
                for (u32 single : singles)
                    for (u32 layout : {3u, 8u, 2u, 5u}) {
                        const Geometry want = Expected(res, layout, row.settings);
                        const Geometry got = RunGeometry(order, res, single, geometryFlag, layout);
                        EXPECT_TRUE(got == want)
                            << "order " << order << " res " << res << " single " << single
                            << " flag " << geometryFlag << " layout " << layout << "\n got  "
                            << Describe(got) << "\n want " << Describe(want);
                    }
}

TEST(OutputGeometry, TableAForEveryFieldOrder) {
    CheckTable(kTableA, 1, {0, 1, 2});
    // 0x100 has a zero low byte, so the flag would read as 0 if it were narrowed to eight bits.
    CheckTable(kTableA, 0x100, {0, 1});
}

TEST(OutputGeometry, TableBSingleField) { CheckTable(kTableBSingle, 0, {1}); }

TEST(OutputGeometry, TableBTwoFields) {
    // Value 2 counts as two fields in every row but 4/128 (checked below).
    CheckTable(kTableBTwo, 0, {0});
    std::vector<Row> notFourRow;
    // Leaves out the 4/128 row, where singleField 2 follows the single-field rule instead.
    for (const Row& r : kTableBTwo)
        if (r.orders.front() != 4) notFourRow.push_back(r);
    CheckTable(notFourRow, 0, {2});
}

TEST(OutputGeometry, FieldOrderFourTellsZeroFromAnyOtherValue) {
    // singleField 2 is "single" in the 4/128 row only.
    for (u32 order : {4u, 128u}) {
        const Geometry got = RunGeometry(order, 1, 2, 0, 3);
        // The offset is 174240 + 500, with parityBase and rowDivisor at their default of 2. With
        // singleField 0 the same orders would give offset 0 and 1 for both.
        EXPECT_TRUE(got == Expected(1, 3, {{kSfoPlusF, 0}})) << Describe(got);
    }
    // ... and "two fields" in the 8/256 row.
    const Geometry got = RunGeometry(8, 1, 2, 0, 3);
    EXPECT_TRUE(got == Expected(1, 3, kOneFieldOfTwo)) << Describe(got);
}

// One realistic picture with the numbers written out instead of taken from the tables. The row
// bytes are given, so the pitch is 1440 / 1 byte per sample. Order 4 with two fields has no
// second-field offset, although 288 lines would otherwise put it at 1440 * 144.
TEST(OutputGeometry, WorkedCaseTwoFieldDecodeInto8BitYCbCr) {
    FormatterInfo_t info;
    info.width = 720;
    info.rowBytes2 = 1440;
    info.lines = 288;
    info.resolution = 1;
    info.fieldOrder = 4;
    info.singleField = 0;
    info.mcuLayout = 8;
    CDCTOutputFormatter f;
    ASSERT_EQ(f.Init(info), 0);
    f.componentsPerPixel = 2;
    DCTOutputCall_t call{};
    ASSERT_EQ(f.UpdateGeometry(&call, 1), 0);
    EXPECT_EQ(f.linePitch, 1440u);
    EXPECT_EQ(f.mcuStep, 32u);
    EXPECT_EQ(f.secondFieldOffset, 0u);
    EXPECT_EQ(f.rowDivisor, 1u);
    EXPECT_EQ(f.lineMultiplier, 1u);
    EXPECT_EQ(f.parityBase, 1u);
    EXPECT_EQ(f.firstRows, 8u);
    EXPECT_EQ(f.secondRows, 0u);
    EXPECT_EQ(f.rowStep, 1u);
    EXPECT_EQ(f.columnStep, 1u);
}

// Prepares the caller's formatter and returns the same object, so that UpdateGeometry can be
// chained onto the call. A rowBytes2 of 0 asks for the pitch from the width. The field order stays
// at the block's default.
CDCTOutputFormatter& Pitched(CDCTOutputFormatter& f, u32 rowBytes2, u32 resolution, u16 lines) {
    FormatterInfo_t info;
    info.width = 720;
    info.rowBytes2 = rowBytes2;
    info.resolution = resolution;
    info.lines = lines;
    info.mcuLayout = 8;
    f.Init(info);
    f.componentsPerPixel = 2;
    return f;
}

TEST(OutputGeometry, LinePitchAndSecondFieldOffset) {
    const std::pair<u32, u32> fromWidth[] = {{1, 1440}, {2, 720}, {4, 360}};
    for (auto [res, pitch] : fromWidth) {
        CDCTOutputFormatter f;
        DCTOutputCall_t call{};
        Pitched(f, 0, res, 288).UpdateGeometry(&call, 1);
        EXPECT_EQ(f.linePitch, pitch) << "res " << res;
        CDCTOutputFormatter g;
        // Given row bytes win over the width and are not scaled by the resolution: 2880 bytes / 2
        // per sample is 1440 at resolutions 1, 2 and 4 alike.
        Pitched(g, 2880, res, 288).UpdateGeometry(&call, 2);
        EXPECT_EQ(g.linePitch, 1440u) << "res " << res;
    }
    // Split planes: the second field lies past both planes of the first.
    CDCTOutputFormatter f;
    DCTOutputCall_t call{};
    call.splitPlanes = 1;
    Pitched(f, 720, 1, 243).UpdateGeometry(&call, 1);
    EXPECT_EQ(f.linePitch, 720u);
    // The split planes add a quarter of the pitch to each line, 720 + 720 / 4 = 900, but only for
    // the offset; linePitch itself stays 720.
    EXPECT_EQ(f.secondFieldOffset, 900u * 121u);
    call.splitPlanes = 0;
    // The same formatter with the flag cleared must go back to the plain pitch, so the split is
    // decided anew from each call record.
    f.UpdateGeometry(&call, 1);
    EXPECT_EQ(f.secondFieldOffset, 720u * 121u);
    // The field offset is added in samples of the picture.
    f.fieldOrder = 4;
    // The parameters are changed after Init, which works because UpdateGeometry reads the
    // formatter's current fields. The offset is given in bytes: 4000 / 4 = 1000 samples, while the
    // pitch becomes 720 / 4 = 180.
    f.SetFieldOffset(4000);
    f.UpdateGeometry(&call, 4);
    EXPECT_EQ(f.linePitch, 180u);
    EXPECT_EQ(f.secondFieldOffset, 180u * 121u + 1000u);
}

TEST(OutputGeometry, ZeroBytesPerSampleAndNullRecordAreSafe) {
    CDCTOutputFormatter f;
    Pitched(f, 1440, 1, 288);
    f.fieldOrder = 1;
    // Zero bytes per sample must not divide the pitch, so it stays at the 1440 row bytes. Without
    // a record the result is still that of field order 1: no second-field offset and a divisor of
    // 1.
    EXPECT_EQ(f.UpdateGeometry(nullptr, 0), 0);
    EXPECT_EQ(f.linePitch, 1440u);
    EXPECT_EQ(f.secondFieldOffset, 0u);
    EXPECT_EQ(f.rowDivisor, 1u);
}

}  // namespace

namespace {

TEST(OutputGeometry, LastMcuRowKeepsTheRowsInThePicture) {
    struct Case {
        u16 padRows;
        u32 resolution, geometryFlag;
        u8 sideBySide;
        u16 first, second;
    };
    // Padding normally comes off the second part first, then off the first, and stops at 0: 12
    // leaves 4 and 0, 40 leaves 0 and 0. With the flag set, resolution 1 and halves side by side,
    // the remaining rows are shared instead, the first part taking the odd one: 16 - 3 = 13 gives
    // 7 and 6. The same padding at resolution 2 gives 8 and 5 again.
    const Case cases[] = {
        {0, 1, 0, 0, 8, 8},  {3, 1, 0, 0, 8, 5},  {8, 2, 0, 0, 8, 0},   {12, 1, 0, 0, 4, 0},
        {9, 4, 1, 1, 7, 0},  {3, 1, 1, 1, 7, 6},  {0, 1, 1, 1, 8, 8},   {5, 1, 1, 0, 8, 3},
        {3, 2, 1, 1, 8, 5},  {16, 1, 0, 0, 0, 0}, {40, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CDCTOutputFormatter f;
        FormatterInfo_t info;
        info.padRows = c.padRows;
        info.resolution = c.resolution;
        // A layout that keeps its second part; with 8 or 2 secondRows would be 0 before any
        // trimming.
        info.mcuLayout = 3;
        info.fieldOrder = 1;
        f.Init(info);
        DCTOutputCall_t call{};
        call.lastMcuRow = 1;
        call.geometryFlag = c.geometryFlag;
        call.halvesSideBySide = c.sideBySide;
        f.UpdateGeometry(&call, 1);
        // Must follow UpdateGeometry, which sets the counts to 8 and 8 that are trimmed here.
        f.ApplyLastMcuRow(&call);
        EXPECT_EQ(f.firstRows, c.first) << "pad " << c.padRows;
        EXPECT_EQ(f.secondRows, c.second) << "pad " << c.padRows;
        // Not the last row: the geometry's counts stand.
        call.lastMcuRow = 0;
        // Resets the counts trimmed above. Without this call they would carry over into the next
        // MCU row.
        f.UpdateGeometry(&call, 1);
        f.ApplyLastMcuRow(&call);
        EXPECT_EQ(f.firstRows, 8u);
        EXPECT_EQ(f.secondRows, 8u);
    }
    CDCTOutputFormatter f;
    f.ApplyLastMcuRow(nullptr);  // no record: nothing changes
    // 0 is the value of a new formatter, on which UpdateGeometry has not run.
    EXPECT_EQ(f.firstRows, 0u);
}

// The second field's offset comes from the host's row bytes and field
// offset. It is worked out in 64 bits: an offset that lies 4 GiB or more into
// the picture (beyond any host buffer) is refused with -3 instead of wrapping,
// and a large one that fits is exact.
TEST(OutputGeometry, SecondFieldOffsetsBeyondAnyBufferAreRefusedNotWrapped) {
    struct Case {
        const char* what;
        u32 rowBytes2, bytesPerSample;
        u16 lines;
        u8 splitPlanes;
        u32 fieldOrder, fieldOffset;
        i32 result;
        u32 secondFieldOffset;
    };
    // The limit is counted in bytes: 0x80000000 / 2 samples * 2 lines is 0x80000000 samples, which
    // fits 32 bits, yet is 4 GiB and refused. In the split case 0xE0000000 + 0x38000000 already
    // passes 32 bits for a single line. 3 * 0x40000000 + 0x3FFFFFFF is 0xFFFFFFFF, the largest
    // offset accepted, and one byte more is refused. The last case has the rows of the first but
    // passes, because order 1 uses no offset.
    const Case cases[] = {
        // 16 MiB rows x 512 lines per field is 8 GiB (0 in 32 bits).
        {"16 MiB rows, 1024 lines", 16u << 20, 1, 1024, 0, 4, 0, -3, 0},
        {"split planes, pitch + pitch / 4 above 32 bits", 0xE0000000u, 1, 2, 1, 4, 0, -3, 0},
        {"field offset takes it to 4 GiB", 0x40000000u, 1, 6, 0, 4, 0x40000000u, -3, 0},
        {"4 GiB in 16-bit samples", 0x80000000u, 2, 4, 0, 4, 0, -3, 0},
        {"the last byte below 4 GiB", 0x40000000u, 1, 6, 0, 4, 0x3FFFFFFFu, 0, 0xFFFFFFFFu},
        {"split planes, large but inside", 0x80000000u, 1, 2, 1, 4, 0, 0, 0xA0000000u},
        {"field order 1 has no second-field offset", 16u << 20, 1, 1024, 0, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CDCTOutputFormatter f;
        FormatterInfo_t info;
        info.fieldOrder = c.fieldOrder;
        info.resolution = 1;
        // With geometryFlag 0 and one field, order 4 adds the field offset to the second field's
        // start; with singleField 0 the offset would be 0 and nothing would be refused.
        info.singleField = 1;
        info.mcuLayout = 8;
        info.width = 16;
        info.lines = c.lines;
        info.rowBytes2 = c.rowBytes2;
        info.fieldOffset = c.fieldOffset;
        ASSERT_EQ(f.Init(info), 0) << c.what;
        f.componentsPerPixel = 2;
        // 12345 is no case's expected offset, so the 0 wanted after a refusal proves that the
        // field was cleared.
        f.secondFieldOffset = 12345;  // no leftover survives a refusal
        DCTOutputCall_t call{};
        call.splitPlanes = c.splitPlanes;
        EXPECT_EQ(f.UpdateGeometry(&call, c.bytesPerSample), c.result) << c.what;
        EXPECT_EQ(f.secondFieldOffset, c.secondFieldOffset) << c.what;
    }
}

}  // namespace
