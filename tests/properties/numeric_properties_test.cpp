/*
 * Checks which number types may go into a property registered under another number type, and which
 * value arrives there. The first tests ask IsNumericTypeConvertible about pairs of run-time type
 * names and compare the answers with a hand-written table. The fixture tests register a property
 * on the value slot of TestPart, store through SetNumericPropertyOf and read the slot back as raw
 * bytes. StoreThrough bundles those steps for one pair of types, starting each time from a cleared
 * registry and a freshly filled part. The last test calls the conversion directly, without
 * registry or part.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "property_test_part.h"

namespace property_test {
namespace {

// Carries a type as an empty object, so a generic lambda can receive it as an argument and recover
// it with decltype(tag)::type. No object of the carried type is built.
template <class T>
struct Tag {
    using type = T;
};

// Calls f once for each of the nine numeric types, so f must compile for every Tag. Nesting two
// calls visits all ordered pairs, 9 * 9 = 81. A type added here also needs an entry in both tables
// below, because they are read with at(), which throws on a missing key.
template <class F>
void ForEachNumericType(F&& f) {
    f(Tag<double>{});
    f(Tag<tlk_int64>{});
    f(Tag<tlk_uint64>{});
    f(Tag<tlk_long>{});
    f(Tag<tlk_ulong>{});
    f(Tag<i16>{});
    f(Tag<u16>{});
    f(Tag<signed char>{});
    f(Tag<unsigned char>{});
}

// Returns the run-time name as a std::string, so that names compare by their text in the maps and
// sets and can be extended with +.
template <class T>
std::string N() {
    return PropertyTypeName<T>();
}

using uchar = unsigned char;
using schar = signed char;

// --- IsNumericTypeConvertible ---------------------------------------------

TEST(IsNumericTypeConvertible, EveryPairOfTheNineNumericTypes) {
    // Value types a property type accepts besides its own.
    const std::map<std::string, std::set<std::string>> accepted = {
        {N<u16>(), {N<uchar>(), N<schar>()}},
        {N<i16>(), {N<uchar>(), N<schar>()}},
        {N<tlk_ulong>(), {N<uchar>(), N<schar>(), N<u16>(), N<i16>()}},
        {N<tlk_long>(), {N<uchar>(), N<schar>(), N<u16>(), N<i16>()}},
        {N<tlk_uint64>(), {N<uchar>(), N<schar>(), N<u16>(), N<i16>(), N<tlk_long>(), N<tlk_ulong>()}},
        {N<tlk_int64>(), {N<uchar>(), N<schar>(), N<u16>(), N<i16>(), N<tlk_long>(), N<tlk_ulong>()}},
        {N<double>(),
         {N<uchar>(), N<schar>(), N<u16>(), N<i16>(), N<tlk_long>(), N<tlk_ulong>(), N<tlk_uint64>(),
          N<tlk_int64>()}},
        {N<uchar>(), {}},
        {N<schar>(), {}},
    };
    // Counts the inner calls, so that a type dropped from the list fails the test instead of
    // silently shrinking it.
    int pairs = 0;
    ForEachNumericType([&](auto property) {
        using P = typename decltype(property)::type;
        ForEachNumericType([&](auto value) {
            using V = typename decltype(value)::type;
            // The table lists only foreign types, so a type's match with itself is added here. The
            // two char types have empty sets and accept nothing else.
            const bool same = std::is_same_v<P, V>;
            const u32 expected = (same || accepted.at(N<P>()).count(N<V>())) ? 1 : 0;
            EXPECT_EQ(expected, IsNumericTypeConvertible(N<V>(), N<P>()))
                << "value " << N<V>() << " into property " << N<P>();
            ++pairs;
        });
    });
    EXPECT_EQ(81, pairs);
}

// The first argument is the value type and the second the property type, and the answer depends on
// that order: i16 goes into tlk_long, but tlk_long does not go into i16.
TEST(IsNumericTypeConvertible, EdgeCases) {
    EXPECT_EQ(1u, IsNumericTypeConvertible(N<i16>(), N<tlk_long>()));
    EXPECT_EQ(0u, IsNumericTypeConvertible(N<tlk_long>(), N<i16>()));
    EXPECT_EQ(1u, IsNumericTypeConvertible(N<uchar>(), N<uchar>()));
    EXPECT_EQ(0u, IsNumericTypeConvertible(N<double>(), N<tlk_uint64>()));
    // Same width, other signedness.
    EXPECT_EQ(0u, IsNumericTypeConvertible(N<i16>(), N<u16>()));
    EXPECT_EQ(0u, IsNumericTypeConvertible(N<tlk_long>(), N<tlk_ulong>()));
    // The 64-bit types refuse each other in both directions, although either one may go into a
    // double.
    EXPECT_EQ(0u, IsNumericTypeConvertible(N<tlk_int64>(), N<tlk_uint64>()));
    EXPECT_EQ(0u, IsNumericTypeConvertible(N<tlk_uint64>(), N<tlk_int64>()));
    // Signedness is not part of the rule.
    EXPECT_EQ(1u, IsNumericTypeConvertible(N<schar>(), N<u16>()));
    // A wider target is accepted even when it cannot represent negative values; the setter tests
    // show what is stored then.
    EXPECT_EQ(1u, IsNumericTypeConvertible(N<tlk_long>(), N<tlk_uint64>()));
    // Char properties and types outside the nine accept only their own type.
    EXPECT_EQ(0u, IsNumericTypeConvertible(N<uchar>(), N<schar>()));
    // The rule works on names alone: a text that names no type at all still matches itself, and
    // none of the nine types converts to or from it.
    for (const std::string& other : {N<DF_ColorSpace_t>(), N<_tlkBool>(), N<void*>(), N<char*>(),
                                     std::string("no such type"), std::string()}) {
        EXPECT_EQ(1u, IsNumericTypeConvertible(other, other));
        ForEachNumericType([&](auto value) {
            using V = typename decltype(value)::type;
            EXPECT_EQ(0u, IsNumericTypeConvertible(N<V>(), other)) << other;
            EXPECT_EQ(0u, IsNumericTypeConvertible(other, N<V>())) << other;
        });
    }
    // Whole texts: a prefix or an extension is another name.
    EXPECT_EQ(0u, IsNumericTypeConvertible(N<i16>() + "x", N<tlk_long>()));
    EXPECT_EQ(0u, IsNumericTypeConvertible(N<i16>(), N<tlk_long>() + "x"));
}

// --- SetNumericPropertyOf ---------------------------------------------------

using NumericSetterTest = PropertyTest;

// The registered types each value type writes; every other pair answers 43.
TEST_F(NumericSetterTest, WhatEachValueTypeWrites) {
    // Keyed by value type, the reverse of the table above, which is keyed by property type. The
    // two agree except for the char types: IsNumericTypeConvertible accepts a char type for
    // itself, but the setter answers 43, so neither char type appears in its own set.
    const std::map<std::string, std::set<std::string>> writes = {
        {N<double>(), {N<double>()}},
        {N<tlk_int64>(), {N<tlk_int64>(), N<double>()}},
        {N<tlk_uint64>(), {N<tlk_uint64>(), N<double>()}},
        {N<tlk_long>(), {N<tlk_long>(), N<tlk_uint64>(), N<tlk_int64>(), N<double>()}},
        {N<tlk_ulong>(), {N<tlk_ulong>(), N<tlk_uint64>(), N<tlk_int64>(), N<double>()}},
        {N<i16>(), {N<i16>(), N<tlk_ulong>(), N<tlk_long>(), N<tlk_uint64>(), N<tlk_int64>(), N<double>()}},
        {N<u16>(), {N<u16>(), N<tlk_ulong>(), N<tlk_long>(), N<tlk_uint64>(), N<tlk_int64>(), N<double>()}},
        {N<schar>(),
         {N<u16>(), N<i16>(), N<tlk_ulong>(), N<tlk_long>(), N<tlk_uint64>(), N<tlk_int64>(), N<double>()}},
        {N<uchar>(),
         {N<u16>(), N<i16>(), N<tlk_ulong>(), N<tlk_long>(), N<tlk_uint64>(), N<tlk_int64>(), N<double>()}},
    };
    const std::size_t at = offsetof(TestPart, value);
    ForEachNumericType([&](auto property) {
        using P = typename decltype(property)::type;
        ForEachNumericType([&](auto value) {
            using V = typename decltype(value)::type;
            // Each round registers the same class and property id under another type, so the entry
            // of the previous round has to go first.
            ClearPropertiesForTesting();
            Register<P>(kClassA, kPropValue, at);
            // Refills the part with guard bytes; otherwise the bytes stored by the previous round
            // would fail the checks below.
            part = TestPart();
            const bool written = writes.at(N<V>()).count(N<P>()) != 0;
            // 100 fits all nine types, signed char with its maximum of 127 included, so this test
            // depends only on the choice of types and not on rounding or sign.
            EXPECT_EQ(written ? 0u : 43u, SetNumericPropertyOf(&part, kClassA, 0, kPropValue, V(100)))
                << "value " << N<V>() << " into property " << N<P>();
            if (written) {
                P stored;
                // The slot is declared as u64, so its first sizeof(P) bytes are copied out instead
                // of being read through a pointer to another type.
                std::memcpy(&stored, &part.value, sizeof(P));
                EXPECT_EQ(P(100), stored) << N<V>() << " into " << N<P>();
                EXPECT_TRUE(part.UntouchedOutside(at, sizeof(P))) << N<V>() << " into " << N<P>();
            } else {
                EXPECT_TRUE(part.Untouched());
            }
        });
    });
}

// Registers the value slot as type P, stores value through the setter and returns the first
// sizeof(P) bytes of the slot. If expected is an error code, the returned value is only guard
// bytes and the caller looks at part instead. The part is refilled on each call, so a later
// Untouched() speaks only about the latest call.
template <class P, class V>
P StoreThrough(TestPart& part, V value, CodecResult_t expected = 0) {
    ClearPropertiesForTesting();
    EXPECT_TRUE(AddPropertyForTesting(kClassA, kPropValue, PropertyTypeName<P>(),
                                      offsetof(TestPart, value), 0));
    part = TestPart();
    EXPECT_EQ(expected, SetNumericPropertyOf(&part, kClassA, 0, kPropValue, value));
    P stored;
    std::memcpy(&stored, &part.value, sizeof(P));
    return stored;
}

// The signedness of the value type decides how the upper bits are filled, and the result is then
// taken as the target type. For example, signed char -1 is 0xFF, extends to 0xFFFF and reads as
// 65535 in a u16, while unsigned char 255 stays 255 in an i16.
TEST_F(NumericSetterTest, SignAndZeroExtension) {
    EXPECT_EQ(18446744073709551615ull, StoreThrough<tlk_uint64>(part, tlk_long(-1)));
    EXPECT_EQ(4294967295u, StoreThrough<tlk_ulong>(part, i16(-1)));
    EXPECT_EQ(65535u, StoreThrough<u16>(part, schar(-1)));
    EXPECT_EQ(255, StoreThrough<i16>(part, uchar(255)));
    EXPECT_EQ(-128, StoreThrough<tlk_int64>(part, schar(-128)));
    EXPECT_EQ(65535, StoreThrough<tlk_long>(part, u16(65535)));
    EXPECT_EQ(4294967295ll, StoreThrough<tlk_int64>(part, tlk_ulong(4294967295u)));
    EXPECT_EQ(-32768.0, StoreThrough<double>(part, i16(-32768)));
    EXPECT_EQ(-2147483648.0, StoreThrough<double>(part, tlk_long(INT32_MIN)));
}

TEST_F(NumericSetterTest, SixtyFourBitValuesIntoDouble) {
    EXPECT_EQ(9223372036854775808.0, StoreThrough<double>(part, tlk_uint64(1) << 63));
    // 2^64 - 1 needs 64 significant bits and a double has 53, so it rounds up to 2^64.
    EXPECT_EQ(18446744073709551616.0, StoreThrough<double>(part, ~tlk_uint64(0)));
    const tlk_int64 twoTo53 = tlk_int64(1) << 53;
    // From 2^53 on, neighbouring doubles are 2 apart. 2^53 + 1 lies halfway between 2^53 and 2^53
    // + 2 and goes down, while 2^53 + 3 lies halfway between 2^53 + 2 and 2^53 + 4 and goes up.
    EXPECT_EQ(double(twoTo53), StoreThrough<double>(part, twoTo53 + 1));      // tie: even neighbour
    EXPECT_EQ(double(twoTo53 + 4), StoreThrough<double>(part, twoTo53 + 3));  // tie: even neighbour
    EXPECT_EQ(-9223372036854775808.0, StoreThrough<double>(part, std::numeric_limits<tlk_int64>::min()));
}

// A NaN compares unequal even to itself, so the test compares the 64 bits; the low bits BEEF show
// that the payload survives too.
TEST_F(NumericSetterTest, DoubleIntoDoubleCopiesTheBits) {
    const u64 nanWithPayload = 0x7FF800000000BEEFull;
    double value;
    std::memcpy(&value, &nanWithPayload, 8);
    const double stored = StoreThrough<double>(part, value);
    u64 bits;
    std::memcpy(&bits, &stored, 8);
    EXPECT_EQ(nanWithPayload, bits);
}

TEST_F(NumericSetterTest, RefusedPairsLeaveTheMember) {
    StoreThrough<u16>(part, i16(1), 43);
    EXPECT_TRUE(part.Untouched());
    StoreThrough<tlk_ulong>(part, tlk_long(1), 43);
    EXPECT_TRUE(part.Untouched());
    StoreThrough<tlk_uint64>(part, tlk_int64(1), 43);
    StoreThrough<tlk_int64>(part, tlk_uint64(1), 43);
    StoreThrough<tlk_long>(part, 1.5, 43);
    // 1.0 would be exact as an integer, but the types decide and not the value.
    StoreThrough<tlk_int64>(part, 1.0, 43);
    StoreThrough<schar>(part, schar(1), 43);
    StoreThrough<uchar>(part, uchar(1), 43);
    EXPECT_TRUE(part.Untouched());
    // Non-numeric registered types.
    StoreThrough<DF_ColorSpace_t>(part, tlk_long(1), 43);
    StoreThrough<_tlkBool>(part, uchar(1), 43);
    EXPECT_TRUE(part.Untouched());
}

// The last argument of Register makes an entry lockable, and the third argument of the setter says
// whether the component is locked now. Only both together give 46.
TEST_F(NumericSetterTest, LockComesBeforeTheTypeTest) {
    Register<schar>(kClassA, kPropSChar, offsetof(TestPart, scharValue), 1);
    Register<tlk_long>(kClassA, kPropLong, offsetof(TestPart, longValue), 1);
    Register<i16>(kClassA, kPropShort, offsetof(TestPart, shortValue), 0);
    // A double does not fit a signed char property, so without the lock this call would answer 43.
    EXPECT_EQ(46u, SetNumericPropertyOf(&part, kClassA, 1, kPropSChar, 1.0));
    EXPECT_EQ(46u, SetNumericPropertyOf(&part, kClassA, 1, kPropLong, i16(1)));
    EXPECT_TRUE(part.Untouched());
    EXPECT_EQ(0u, SetNumericPropertyOf(&part, kClassA, 0, kPropLong, i16(-7)));
    EXPECT_EQ(-7, part.longValue);
    EXPECT_EQ(0u, SetNumericPropertyOf(&part, kClassA, 1, kPropShort, schar(-8)));
    EXPECT_EQ(-8, part.shortValue);
    // Another class does not see the entries.
    EXPECT_EQ(42u, SetNumericPropertyOf(&part, kClassB, 1, kPropLong, i16(1)));
}

// Conversions from double to the integer targets: never reached through the
// setter (only a double property admits a double value) but defined for every
// value: truncation toward zero, saturated, NaN as 0.
TEST(NumericConversion, DoubleToIntegerTruncatesAndSaturates) {
    using property_detail::ConvertNumeric;
    EXPECT_EQ(2, ConvertNumeric<i16>(2.9));
    EXPECT_EQ(-2, ConvertNumeric<i16>(-2.9));
    EXPECT_EQ(32767, ConvertNumeric<i16>(1e9));
    EXPECT_EQ(-32768, ConvertNumeric<i16>(-1e9));
    // Truncation gives 0 here, while -3.0 on the next line is below the range and is saturated to
    // 0.
    EXPECT_EQ(0u, ConvertNumeric<u16>(-0.5));
    EXPECT_EQ(0u, ConvertNumeric<u16>(-3.0));
    EXPECT_EQ(0, ConvertNumeric<tlk_long>(std::nan("")));
    // 2^63 is one above the largest tlk_int64 but within tlk_uint64, so a conversion that went
    // through the signed type would show here.
    EXPECT_EQ(9223372036854775808ull, ConvertNumeric<tlk_uint64>(9223372036854775808.0));
    // This is 2^64 - 2048, the largest double below 2^64, and it converts exactly. The next
    // double, 2^64 itself, is already out of range and gives the maximum.
    EXPECT_EQ(18446744073709549568ull, ConvertNumeric<tlk_uint64>(18446744073709549568.0));
    EXPECT_EQ(~tlk_uint64(0), ConvertNumeric<tlk_uint64>(18446744073709551616.0));
    EXPECT_EQ(std::numeric_limits<tlk_int64>::max(), ConvertNumeric<tlk_int64>(1e300));
    EXPECT_EQ(std::numeric_limits<tlk_int64>::min(), ConvertNumeric<tlk_int64>(-1e300));
    EXPECT_EQ(4294967295u, ConvertNumeric<tlk_ulong>(std::numeric_limits<double>::infinity()));
}

}  // namespace
}  // namespace property_test
