// A stand-in for a component's CCMUnknown part, with property members at
// known offsets, and a fixture that removes every test registration.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "platform/guid.h"
#include "platform/host_types.h"
#include "properties/property_registry.h"
#include "properties/typed_properties.h"

namespace property_test {

inline constexpr GUID kClassA = MakeGuid("7A541372-3E1E-4953-BB4A-0974010E83E6");
inline constexpr GUID kClassB = MakeGuid("7A541372-3E1E-4953-BB4A-0974010E83E7");
inline constexpr GUID kPropColorSpace = MakeGuid("11111111-0000-0000-0000-000000000001");
inline constexpr GUID kPropPointer = MakeGuid("11111111-0000-0000-0000-000000000002");
inline constexpr GUID kPropText = MakeGuid("11111111-0000-0000-0000-000000000003");
inline constexpr GUID kPropLong = MakeGuid("11111111-0000-0000-0000-000000000004");
inline constexpr GUID kPropDouble = MakeGuid("11111111-0000-0000-0000-000000000005");
inline constexpr GUID kPropShort = MakeGuid("11111111-0000-0000-0000-000000000006");
inline constexpr GUID kPropSChar = MakeGuid("11111111-0000-0000-0000-000000000007");
inline constexpr GUID kPropValue = MakeGuid("11111111-0000-0000-0000-000000000008");

inline constexpr u8 kGuard = 0xA5;

// Members are surrounded by guard bytes so that a write of the wrong width
// shows. Offsets are byte distances from the start of the part.
struct TestPart {
    u8 guard0[8];
    DF_ColorSpace_t colorSpace;
    u8 guard1[4];
    void* pointer;
    u8 guard2[8];
    tlk_long longValue;
    u8 guard3[4];
    double doubleValue;
    u8 guard4[8];
    i16 shortValue;
    u8 guard5[6];
    signed char scharValue;
    u8 guard6[7];
    u64 value;  // 8-byte slot for the numeric setters' targets of every width
    u8 guard7[8];
    char text[256];
    u8 guard8[16];

    TestPart() { std::memset(this, kGuard, sizeof *this); }

    // Every byte outside [offset, offset + width) still holds kGuard.
    bool UntouchedOutside(std::size_t offset, std::size_t width) const {
        const u8* bytes = reinterpret_cast<const u8*>(this);
        for (std::size_t i = 0; i < sizeof *this; ++i) {
            if (i >= offset && i < offset + width) continue;
            if (bytes[i] != kGuard) return false;
        }
        return true;
    }
    bool Untouched() const { return UntouchedOutside(0, 0); }
};

class PropertyTest : public ::testing::Test {
protected:
    void SetUp() override { ClearPropertiesForTesting(); }
    void TearDown() override { ClearPropertiesForTesting(); }

    template <class T>
    static void Register(const GUID& classId, const GUID& property, u64 offset, u8 locked = 0) {
        ASSERT_TRUE(AddPropertyForTesting(classId, property, PropertyTypeName<T>(), offset, locked));
    }
    static void RegisterNamed(const GUID& classId, const GUID& property, const char* typeName,
                              u64 offset, u8 locked = 0) {
        ASSERT_TRUE(AddPropertyForTesting(classId, property, typeName, offset, locked));
    }

    TestPart part;
};

}  // namespace property_test
