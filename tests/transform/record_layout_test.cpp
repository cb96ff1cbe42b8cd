// The records shared between the engine, the formatters and the transforms:
// every member in its place and of its width. Members of one access level
// lie at increasing addresses in declaration order, so the order is checked
// on the addresses of the members of one object.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "transform/dct_input_call.h"
#include "transform/dct_input_formatter.h"
#include "transform/dct_output_call.h"
#include "transform/dct_output_formatter.h"
#include "transform/formatter.h"
#include "transform/formatter_info.h"
#include "transform/processor_features.h"

namespace {

// The member kinds that the records are checked for; an expected kind is passed to MEMBER as a
// plain value, so it can be tested at run time and also be named in a failure message.
enum Width { kU8, kU16, kU32, kPtr };

const char* WidthName(Width w) {
    switch (w) {
    case kU8: return "u8";
    case kU16: return "u16";
    case kU32: return "u32";
    case kPtr: return "pointer";
    }
    return "?";
}

// Strips array extents first and const or volatile after that, so an array such as u16[20] is
// judged by its element type and matches kU16. The integer kinds need the exact type: a signed or
// enum member of four bytes does not pass as kU32. For kPtr a pointer to whatever type is enough.
template <class M>
constexpr bool HasWidth(Width w) {
    using T = std::remove_cv_t<std::remove_all_extents_t<M>>;
    switch (w) {
    case kU8: return std::is_same_v<T, u8>;
    case kU16: return std::is_same_v<T, u16>;
    case kU32: return std::is_same_v<T, u32>;
    case kPtr: return std::is_pointer_v<T>;
    }
    return false;
}

// What CheckRecord needs to know about one member of a live object. The address is kept as an
// integer because it is compared and not dereferenced.
struct Member {
    const char* name;
    std::uintptr_t address;
    Width want;
    bool widthOk;
    std::size_t extent;  // elements of an array member, 1 otherwise
};

// Builds a Member in the order of its fields, so the two must be changed together.
// decltype((object).field) names a member access and gives the declared type; one more pair of
// parentheses around the whole expression would give a reference, and both the width test and the
// array test would then fail. For an array the first extent is taken.
#define MEMBER(object, field, width)                                                             \
    Member {                                                                                     \
        #field, reinterpret_cast<std::uintptr_t>(&(object).field), width,                        \
            HasWidth<decltype((object).field)>(width),                                           \
            std::is_array_v<decltype((object).field)> ? std::extent_v<decltype((object).field)> \
                                                      : std::size_t(1)                           \
    }

// Compares each member with the one before it, which puts the whole list in order. Padding between
// members passes, and a member left out of the list goes unnoticed, so a new field has to be added
// to the list by hand. Entries of `extents` match members by index.
void CheckRecord(const char* record, const std::vector<Member>& members,
                 const std::vector<std::size_t>& extents = {}) {
    for (std::size_t i = 0; i < members.size(); ++i) {
        const Member& m = members[i];
        EXPECT_TRUE(m.widthOk) << record << "::" << m.name << " is not " << WidthName(m.want);
        // A member beyond the end of `extents` is expected to be no array, so a record of plain
        // members can leave the argument out.
        const std::size_t want = i < extents.size() ? extents[i] : 1;
        EXPECT_EQ(m.extent, want) << record << "::" << m.name;
        if (i > 0) {
            EXPECT_LT(members[i - 1].address, m.address)
                << record << ": " << members[i - 1].name << " comes before " << m.name;
        }
    }
}

TEST(RecordLayout, FormatterInfo) {
    FormatterInfo_t r;
    CheckRecord("FormatterInfo_t",
                {MEMBER(r, chromaSubSampling, kU32), MEMBER(r, fieldOrder, kU32),
                 MEMBER(r, rasterGeometry, kU32), MEMBER(r, componentOrder, kU32),
                 MEMBER(r, resolution, kU32), MEMBER(r, lumaMax, kU16), MEMBER(r, lumaMin, kU16),
                 MEMBER(r, chromaMax, kU16), MEMBER(r, chromaMin, kU16), MEMBER(r, bitDepth, kU8),
                 MEMBER(r, rowBytes, kU32), MEMBER(r, rowBytes2, kU32),
                 MEMBER(r, fieldOffset, kU32), MEMBER(r, lines, kU16), MEMBER(r, width, kU16),
                 MEMBER(r, blockRows, kU16), MEMBER(r, mcuColumns, kU16),
                 MEMBER(r, padRows, kU16), MEMBER(r, singleField, kU32),
                 MEMBER(r, mcuLayout, kU32), MEMBER(r, colorConvertEnable, kU32),
                 MEMBER(r, colorConvertMode, kU32), MEMBER(r, use601Matrix, kU32),
                 MEMBER(r, matrixIndex, kU16), MEMBER(r, planarSampleCode, kU32),
                 MEMBER(r, chromaFilter, kU32), MEMBER(r, planarFieldSplit, kU32),
                 MEMBER(r, planar420Step, kU32)});
    // The records can serve as base classes, and a derived object deleted through a pointer to
    // this type needs the virtual destructor.
    EXPECT_TRUE(std::has_virtual_destructor_v<FormatterInfo_t>);
}

// Takes the base by reference, so a derived formatter can be passed as well. The addresses then
// lie inside the derived object, and the caller can append its own members and have them compared
// with planar420Step, the last one here.
std::vector<Member> FormatterMembers(const Formatter& f) {
    return {MEMBER(f, chromaSubSampling, kU32), MEMBER(f, fieldOrder, kU32),
            MEMBER(f, componentOrder, kU32), MEMBER(f, resolution, kU32),
            MEMBER(f, colorConvertMode, kU32), MEMBER(f, bitDepth, kU8),
            MEMBER(f, rowBytes, kU32), MEMBER(f, rowBytes2, kU32), MEMBER(f, fieldOffset, kU32),
            MEMBER(f, lines, kU16), MEMBER(f, width, kU16), MEMBER(f, blockRows, kU16),
            MEMBER(f, mcuColumns, kU16), MEMBER(f, padRows, kU16),
            MEMBER(f, componentsPerPixel, kU8), MEMBER(f, secondFieldOffset, kU32),
            MEMBER(f, linePitch, kU32), MEMBER(f, singleField, kU32),
            MEMBER(f, mcuLayout, kU32), MEMBER(f, blockStart, kU16),
            MEMBER(f, colorConvertEnable, kU32), MEMBER(f, use601Matrix, kU32),
            MEMBER(f, lumaMax, kU16), MEMBER(f, lumaMin, kU16), MEMBER(f, chromaMax, kU16),
            MEMBER(f, chromaMin, kU16), MEMBER(f, matrixIndex, kU16),
            MEMBER(f, planarSampleCode, kU32), MEMBER(f, chromaFilter, kU32),
            MEMBER(f, planarFieldSplit, kU32), MEMBER(f, planar420Step, kU32)};
}

// Runs parallel to FormatterMembers: 31 entries, with index 19 standing for blockStart. Inserting
// a member ahead of blockStart moves that index, and adding one anywhere changes the 31.
std::vector<std::size_t> FormatterExtents() {
    std::vector<std::size_t> e(31, 1);
    e[19] = 20;  // the MCU block-start table
    return e;
}

TEST(RecordLayout, Formatter) {
    Formatter f;
    CheckRecord("Formatter", FormatterMembers(f), FormatterExtents());
    EXPECT_TRUE(std::has_virtual_destructor_v<Formatter>);
}

TEST(RecordLayout, InputFormatterAddsReadyAfterTheBase) {
    CDCTInputFormatter f;
    std::vector<Member> m = FormatterMembers(f);
    // This entry gets index 31, one past the end of the extents, and so is expected to be a single
    // value.
    m.push_back(MEMBER(f, ready, kU32));
    CheckRecord("CDCTInputFormatter", m, FormatterExtents());
}

TEST(RecordLayout, OutputFormatterAddsReadyAndTheGeometry) {
    CDCTOutputFormatter f;
    std::vector<Member> m = FormatterMembers(f);
    std::vector<std::size_t> e = FormatterExtents();
    const std::vector<Member> own = {
        MEMBER(f, ready, kU32),           MEMBER(f, extraPasses, kU16),
        MEMBER(f, firstRows, kU16),       MEMBER(f, secondRows, kU16),
        MEMBER(f, rowStep, kU16),         MEMBER(f, columnStep, kU16),
        MEMBER(f, parityBase, kU16),      MEMBER(f, rowDivisor, kU16),
        MEMBER(f, firstRow, kU16),        MEMBER(f, lineMultiplier, kU16),
        MEMBER(f, rowShift, kU16),        MEMBER(f, mcuStep, kU16),
        MEMBER(f, componentPos, kU16),    MEMBER(f, skipFirstPart, kU32),
        MEMBER(f, firstPartInSecondField, kU32), MEMBER(f, secondPartInSecondField, kU32),
        MEMBER(f, lineBufferY, kPtr),     MEMBER(f, lineBufferCb, kPtr),
        MEMBER(f, lineBufferCr, kPtr)};
    // Members and extents grow together, so the index of componentPos agrees in both lists. This
    // holds because the two base lists have equal lengths.
    for (const Member& x : own) {
        m.push_back(x);
        // Wrapping the name in std::string compares the text; two char pointers would be compared
        // by address.
        e.push_back(std::string(x.name) == "componentPos" ? 4 : 1);
    }
    CheckRecord("CDCTOutputFormatter", m, e);
}

// Both records hold secondPlane ahead of firstPlane, and the lists pin that order.
TEST(RecordLayout, CallRecords) {
    DCTInputCall_t in;
    CheckRecord("DCTInputCall_t",
                {MEMBER(in, blankFill, kU32), MEMBER(in, noLevelShift, kU32),
                 MEMBER(in, halvesStacked, kU32), MEMBER(in, secondPlane, kPtr),
                 MEMBER(in, firstPlane, kPtr), MEMBER(in, v210Phase, kU32)});
    DCTOutputCall_t out;
    CheckRecord("DCTOutputCall_t",
                {MEMBER(out, lastMcuRow, kU32), MEMBER(out, geometryFlag, kU32),
                 MEMBER(out, widenChroma, kU32), MEMBER(out, halvesSideBySide, kU8),
                 MEMBER(out, splitPlanes, kU8), MEMBER(out, secondPlane, kPtr),
                 MEMBER(out, firstPlane, kPtr), MEMBER(out, v210Phase, kU32)});
}

TEST(RecordLayout, ProcessorFeatureFlagsAreFiveBytes) {
    ProcessorFeatureFlagsRecord& r = ProcessorFeatureFlags;
    CheckRecord("ProcessorFeatureFlags",
                {MEMBER(r, done, kU8), MEMBER(r, mmxAndSse, kU8), MEMBER(r, mmx, kU8),
                 MEMBER(r, sse, kU8), MEMBER(r, sse2, kU8)});
    // Five one-byte members at increasing addresses in a record of five bytes can only sit at
    // offsets 0 to 4, so this size also rules out padding and further data members.
    EXPECT_EQ(sizeof(ProcessorFeatureFlagsRecord), 5u);
}

#undef MEMBER

}  // namespace
