/*
 * Calls the property accessors for each value type while the registry is empty, and checks that a
 * refused call changes neither the caller's output nor the component. There is one macro per
 * accessor shape, and ICMUNKNOWN_SLOTS applies them to its list of slots inside the single test.
 * The macros use that test's local c, so they work only where such a variable exists. The registry
 * must be empty before they run, or the expected answers would not hold.
 */
#include <gtest/gtest.h>

#include "platform/interfaces.h"
#include "properties/typed_properties.h"

namespace {

// This is the value that plugin_host_test.cpp calls kComponentClass, not the one it calls
// kCodecClass.
constexpr GUID kCodecClass = MakeGuid("7A541372-3E1E-4953-BB4A-0974010E83E6");
constexpr GUID kSomeProperty = MakeGuid("C4D47A33-0000-0000-0000-000000000001");

// Empty braces give zero for numbers and enums and null for pointers, so one helper serves every
// setter type.
template <class T>
T ZeroOf() {
    T v{};
    return v;
}

// Plain memory in place of a real component: the accessors get only its address, and its bytes can
// be checked afterwards.
struct Component {
    u8 bytes[512];
};

// With nothing registered (the library's own state) every accessor for every
// value type answers 42; a getter with a null out pointer answers 1 first.
#define EMPTY_TS(slot, Name, Type)                                                                 \
    EXPECT_EQ(42u, SetTypedPropertyOf<Type>(&c, kCodecClass, 1, kSomeProperty, ZeroOf<Type>())) << slot;   \
    EXPECT_EQ(42u, SetTypedPropertyOf<Type>(&c, kCodecClass, 0, GUID_NULL_VALUE, ZeroOf<Type>())) << slot;
// A null text, a size beyond the 4 bytes of "abc" and the exact size all get the same answer.
#define EMPTY_XS(slot, Name, Type)                                                                 \
    EXPECT_EQ(42u, SetTextPropertyOf(&c, kCodecClass, 0, kSomeProperty, nullptr, 0)) << slot;      \
    EXPECT_EQ(42u, SetTextPropertyOf(&c, kCodecClass, 0, kSomeProperty, "abc", 300)) << slot;      \
    EXPECT_EQ(42u, SetTextPropertyOf(&c, kCodecClass, 1, kSomeProperty, "abc", 4)) << slot;
#define EMPTY_NS(slot, Name, Type)                                                                 \
    EXPECT_EQ(42u, SetNumericPropertyOf<Type>(&c, kCodecClass, 0, kSomeProperty, static_cast<Type>(1))) << slot; \
    EXPECT_EQ(42u, SetNumericPropertyOf<Type>(&c, kCodecClass, 1, GUID_NULL_VALUE, static_cast<Type>(0))) << slot;
// The 0x5A fill makes any write visible, even one of zeros.
#define EMPTY_TG(slot, Name, Type)                                                              \
    {                                                                                           \
        Type value{};                                                                           \
        std::memset(&value, 0x5A, sizeof value);                                                \
        Type before = value;                                                                    \
        EXPECT_EQ(42u, GetTypedPropertyOf<Type>(&c, kCodecClass, kSomeProperty, &value)) << slot; \
        EXPECT_EQ(0, std::memcmp(&value, &before, sizeof value)) << slot;                       \
        EXPECT_EQ(1u, GetTypedPropertyOf<Type>(&c, kCodecClass, kSomeProperty, (Type*)nullptr)) \
            << slot;                                                                            \
    }
// Unlike the typed getters, the text getter answers 42 and not 1 when its pointers are null.
#define EMPTY_XG(slot, Name, Type)                                                               \
    {                                                                                            \
        char buffer[8] = "keep";                                                                 \
        u32 length = 8;                                                                          \
        EXPECT_EQ(42u, GetTextPropertyOf(&c, kCodecClass, kSomeProperty, buffer, &length)) << slot; \
        EXPECT_EQ(8u, length);                                                                   \
        EXPECT_STREQ("keep", buffer);                                                            \
        EXPECT_EQ(42u, GetTextPropertyOf(&c, kCodecClass, kSomeProperty, nullptr, nullptr)) << slot; \
    }

TEST(EmptyPropertyRegistry, EveryAccessorAnswersNotHandled) {
    ASSERT_NE(nullptr, PropertyRegistry::Instance());
    ASSERT_EQ(0u, PropertyRegistry::Instance()->size());
    Component c;
    std::memset(c.bytes, 0xEE, sizeof c.bytes);
    ICMUNKNOWN_SLOTS(EMPTY_TS, EMPTY_XS, EMPTY_NS, EMPTY_TG, EMPTY_XG)
    // IDataFormatType_t has a setter only on the codec's own interface.
    EXPECT_EQ(42u, SetTypedPropertyOf<IDataFormatType_t>(&c, kCodecClass, 0, kSomeProperty,
                                                         IDataFormatType_t(0)));
    // ASSERT stops at the first changed byte instead of reporting up to 512 failures.
    for (u8 b : c.bytes) ASSERT_EQ(0xEE, b);
}

}  // namespace
