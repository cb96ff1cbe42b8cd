/*
 * Checks the property registry: how its keys are ordered and found, how it is created, destroyed
 * and cleared, and how type names are matched. A key is a class id plus a property id, ordered by
 * ComparePropertyGuid through PropertyKeyLess. The fixture tests add entries and then look them up
 * directly or through the property accessors, which answer 42 when there is no entry and 43 when a
 * typed or numeric accessor meets another type name. One test destroys the registry and has to
 * create it again before it ends, because the other tests use the same instance.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/interfaces.h"
#include "property_test_part.h"

namespace property_test {
namespace {

// Builds GUIDs that share Data1 to Data3 and differ only in Data4. Bytes that are not given stay
// zero; the index is not checked, so the list may have at most 8 bytes.
GUID WithData4(std::initializer_list<u8> data4) {
    GUID g{0x01020304u, 0x0506, 0x0708, {}};
    std::size_t i = 0;
    for (u8 b : data4) g.Data4[i++] = b;
    return g;
}

// Data4 is compared as two 32-bit words, each with its lowest byte first, so the result differs
// from a byte-by-byte comparison such as memcmp. In most checks a less significant field pulls the
// other way, to prove which one decides.
TEST(PropertyRegistryOrder, FieldsInOrderDataFourAsLittleEndianWords) {
    const GUID base = WithData4({0, 0, 0, 0, 0, 0, 0, 0});
    // Data4 01 00 00 00 ... has first word 1, 00 01 00 00 ... has 256.
    EXPECT_LT(ComparePropertyGuid(WithData4({1, 0, 0, 0, 0, 0, 0, 0}), WithData4({0, 1, 0, 0, 0, 0, 0, 0})), 0);
    // The same pair swapped: the sign has to turn with the arguments.
    EXPECT_GT(ComparePropertyGuid(WithData4({0, 1, 0, 0, 0, 0, 0, 0}), WithData4({1, 0, 0, 0, 0, 0, 0, 0})), 0);
    // Byte 3 is the most significant of the first word.
    EXPECT_LT(ComparePropertyGuid(WithData4({0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0}), WithData4({0, 0, 0, 1, 0, 0, 0, 0})), 0);
    // The second word is read the same way and counts only after the first.
    EXPECT_LT(ComparePropertyGuid(WithData4({0, 0, 0, 0, 0xFF, 0, 0, 0}), WithData4({0, 0, 0, 0, 0, 0, 0, 1})), 0);
    // The first words are 0 and 1, which settles the order although the second word on the left is
    // 0xFFFFFFFF.
    EXPECT_LT(ComparePropertyGuid(WithData4({0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}), WithData4({1, 0, 0, 0, 0, 0, 0, 0})), 0);
    // Data1, Data2, Data3 come first, compared unsigned.
    GUID g1 = base, g2 = base;
    // As signed numbers 0x80000000 would be negative and sort first. The 0xFF in Data4 of g1 must
    // not matter, because Data1 already differs.
    g1.Data1 = 0x7FFFFFFFu;
    g2.Data1 = 0x80000000u;
    g1.Data4[0] = 0xFF;
    EXPECT_LT(ComparePropertyGuid(g1, g2), 0);
    g1 = base, g2 = base;
    g1.Data2 = 0x7FFF;
    g2.Data2 = 0x8000;
    // Makes g1 larger in Data3, so the expected result holds only if Data2 is compared earlier.
    g1.Data3 = 0xFFFF;
    EXPECT_LT(ComparePropertyGuid(g1, g2), 0);
    g1 = base, g2 = base;
    g1.Data3 = 1;
    g2.Data3 = 2;
    g1.Data4[7] = 0xFF;
    EXPECT_LT(ComparePropertyGuid(g1, g2), 0);
    EXPECT_EQ(0, ComparePropertyGuid(g1, g1));
}

// The two class ids differ only in their last byte, E6 against E7, and a carries the largest
// possible property id while b carries the null GUID. Comparing a key with itself must give false,
// as a strict ordering requires.
TEST(PropertyRegistryOrder, ClassIdDecidesBeforePropertyId) {
    PropertyKeyLess less;
    const PropertyKey_t a{kClassA, MakeGuid("FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF")};
    const PropertyKey_t b{kClassB, GUID_NULL_VALUE};
    EXPECT_TRUE(less(a, b));
    EXPECT_FALSE(less(b, a));
    EXPECT_FALSE(less(a, a));
}

using PropertyRegistryTest = PropertyTest;

// The test makes no call to InitPropertyRegistry, so the instance must already exist. Lookups in
// the empty registry have to return null, for a null class id as well.
TEST_F(PropertyRegistryTest, CreatedEmptyAtLoad) {
    ASSERT_NE(nullptr, PropertyRegistry::Instance());
    EXPECT_EQ(0u, PropertyRegistry::Instance()->size());
    for (const GUID& g : {GUID_NULL_VALUE, MakeGuid("C4D47A33-0000-0000-0000-000000000000"),
                          kPropColorSpace}) {
        EXPECT_EQ(nullptr, FindProperty(kClassA, g));
        EXPECT_EQ(nullptr, FindProperty(GUID_NULL_VALUE, g));
    }
}

TEST_F(PropertyRegistryTest, EntriesDifferingOnlyInDataFourSortAndAreFoundByTheirOwnKeys) {
    const GUID first = WithData4({1, 0, 0, 0, 0, 0, 0, 0});
    const GUID second = WithData4({0, 1, 0, 0, 0, 0, 0, 0});
    // Inserted in the other order on purpose.
    Register<tlk_long>(kClassA, second, 200);
    // The offsets 100 and 200 serve only as marks that tell the two entries apart; no member is
    // accessed through them.
    Register<tlk_long>(kClassA, first, 100);
    const PropertyRegistry* registry = PropertyRegistry::Instance();
    ASSERT_EQ(2u, registry->size());
    const PropertyInfo_t* f = registry->find(PropertyKey_t{kClassA, first});
    const PropertyInfo_t* s = registry->find(PropertyKey_t{kClassA, second});
    ASSERT_NE(nullptr, f);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(100u, f->memberOffset);
    EXPECT_EQ(200u, s->memberOffset);
    // The first word of this key is 257, just after 1 and 256. The lookup must return null and not
    // the nearest entry.
    EXPECT_EQ(nullptr, registry->find(PropertyKey_t{kClassA, WithData4({1, 1, 0, 0, 0, 0, 0, 0})}));
    EXPECT_TRUE(PropertyKeyLess{}(PropertyKey_t{kClassA, first}, PropertyKey_t{kClassA, second}));
}

TEST_F(PropertyRegistryTest, EntryOfOneClassIsNotSeenFromAnother) {
    Register<DF_ColorSpace_t>(kClassA, kPropColorSpace, offsetof(TestPart, colorSpace));
    EXPECT_NE(nullptr, FindProperty(kClassA, kPropColorSpace));
    EXPECT_EQ(nullptr, FindProperty(kClassB, kPropColorSpace));

    part.colorSpace = DF_ColorSpace_YCbCr709;
    // Starts with a value other than the member's, so that a copy made in spite of the 42 would be
    // noticed.
    DF_ColorSpace_t value = DF_ColorSpace_RGB;
    EXPECT_EQ(42u, GetTypedPropertyOf(&part, kClassB, kPropColorSpace, &value));
    EXPECT_EQ(DF_ColorSpace_RGB, value);
    EXPECT_EQ(42u, SetTypedPropertyOf(&part, kClassB, 0, kPropColorSpace, DF_ColorSpace_RGB));
    EXPECT_EQ(DF_ColorSpace_YCbCr709, part.colorSpace);

    // Two components of the same class see the same entry, each its own member.
    TestPart other;
    // The registry stores an offset and not an address, so the object passed in decides which
    // member is read.
    other.colorSpace = DF_ColorSpace_RGB;
    EXPECT_EQ(0u, GetTypedPropertyOf(&part, kClassA, kPropColorSpace, &value));
    EXPECT_EQ(DF_ColorSpace_YCbCr709, value);
    EXPECT_EQ(0u, GetTypedPropertyOf(&other, kClassA, kPropColorSpace, &value));
    EXPECT_EQ(DF_ColorSpace_RGB, value);
}

TEST_F(PropertyRegistryTest, ClearingRemovesEveryTestEntry) {
    Register<tlk_long>(kClassA, kPropLong, 0);
    Register<tlk_long>(kClassB, kPropLong, 0);
    ClearPropertiesForTesting();
    EXPECT_EQ(0u, PropertyRegistry::Instance()->size());
    EXPECT_EQ(nullptr, FindProperty(kClassA, kPropLong));
}

// Without a registry adding fails and lookups find nothing, so the accessors answer 42. The null
// output pointer still gives 1, because the typed getter tests it before the lookup.
TEST_F(PropertyRegistryTest, WithoutRegistryEveryAccessorAnswersNotHandled) {
    DestroyPropertyRegistry();
    EXPECT_EQ(nullptr, PropertyRegistry::Instance());
    EXPECT_FALSE(AddPropertyForTesting(kClassA, kPropLong, PropertyTypeName<tlk_long>(), 0, 0));
    tlk_long value = 7;
    EXPECT_EQ(42u, GetTypedPropertyOf(&part, kClassA, kPropLong, &value));
    EXPECT_EQ(1u, GetTypedPropertyOf(&part, kClassA, kPropLong, static_cast<tlk_long*>(nullptr)));
    EXPECT_EQ(42u, SetNumericPropertyOf(&part, kClassA, 0, kPropLong, tlk_long(1)));
    EXPECT_EQ(42u, SetTextPropertyOf(&part, kClassA, 0, kPropText, "x", 2));
    ClearPropertiesForTesting();  // harmless without a registry
    // Restores the shared instance for the tests that follow; it starts empty.
    InitPropertyRegistry();
    ASSERT_NE(nullptr, PropertyRegistry::Instance());
    EXPECT_EQ(0u, PropertyRegistry::Instance()->size());
    EXPECT_TRUE(part.Untouched());
}

// A repeated call must neither replace the object nor drop its entries, so pointers obtained
// earlier stay valid.
TEST_F(PropertyRegistryTest, SecondInitKeepsTheRegistry) {
    Register<tlk_long>(kClassA, kPropLong, 0);
    PropertyRegistry* before = PropertyRegistry::Instance();
    InitPropertyRegistry();
    EXPECT_EQ(before, PropertyRegistry::Instance());
    EXPECT_NE(nullptr, FindProperty(kClassA, kPropLong));
}

TEST_F(PropertyRegistryTest, TypeNameWithExtraTrailingCharacterDoesNotMatch) {
    const std::string longer = std::string(PropertyTypeName<tlk_long>()) + "x";
    RegisterNamed(kClassA, kPropLong, longer.c_str(), offsetof(TestPart, longValue));
    part.longValue = 5;
    tlk_long value = 9;
    // The answer is 43 and not 42 because the entry is found and only its type name differs. The
    // value 9 and the member 5 must survive all three calls.
    EXPECT_EQ(43u, GetTypedPropertyOf(&part, kClassA, kPropLong, &value));
    EXPECT_EQ(43u, SetTypedPropertyOf(&part, kClassA, 0, kPropLong, tlk_long(1)));
    EXPECT_EQ(43u, SetNumericPropertyOf(&part, kClassA, 0, kPropLong, tlk_long(1)));
    EXPECT_EQ(9, value);
    EXPECT_EQ(5, part.longValue);
    // A null registered name matches nothing either.
    RegisterNamed(kClassA, kPropShort, nullptr, offsetof(TestPart, shortValue));
    i16 s = 3;
    EXPECT_EQ(43u, GetTypedPropertyOf(&part, kClassA, kPropShort, &s));
    EXPECT_EQ(43u, SetNumericPropertyOf(&part, kClassA, 0, kPropShort, i16(1)));
    char buffer[4] = "abc";
    u32 length = 4;
    // The text getter reports an entry that is not text as 42, where the typed getter answers 43.
    EXPECT_EQ(42u, GetTextPropertyOf(&part, kClassA, kPropShort, buffer, &length));
}

// The 41 value types of the interface have 41 different run-time names.
#define COLLECT_NAME(slot, Name, Type) names.push_back(PropertyTypeName<Type>());
// ICMUNKNOWN_SLOTS takes five macros and applies them to its entries. The test passes this empty
// one for the first three kinds and collects a type name for the last two.
#define COLLECT_NONE(slot, Name, Type)
TEST(PropertyTypeNames, FortyOneValueTypesHaveDistinctNames) {
    std::vector<std::string> names;
    ICMUNKNOWN_SLOTS(COLLECT_NONE, COLLECT_NONE, COLLECT_NONE, COLLECT_NAME, COLLECT_NAME)
    ASSERT_EQ(41u, names.size());
    // A set drops duplicates, so an unchanged count proves the names distinct. The accessors tell
    // types apart by name, and two equal names would let one type pass for another.
    const std::set<std::string> distinct(names.begin(), names.end());
    EXPECT_EQ(41u, distinct.size());
    for (const std::string& n : names) EXPECT_FALSE(n.empty());
    EXPECT_EQ(std::string(PropertyTypeName<char*>()), names[30]);  // slot 73
}

}  // namespace
}  // namespace property_test
