/*
 * Checks at run time that MakeGuid turns GUID text, with or without braces, into the right fields
 * and bytes, and at compile time that the host-facing integers and the colour space enumeration
 * are 32 bits wide.
 */
#include <gtest/gtest.h>

#include "platform/guid.h"
#include "platform/interfaces.h"

TEST(Guid, TextFormGivesHostLayout) {
    constexpr GUID g = MakeGuid("382B6A96-7FD0-11D6-BCFE-00306542A024");
    EXPECT_EQ(g.Data1, 0x382B6A96u);
    EXPECT_EQ(g.Data2, 0x7FD0u);
    EXPECT_EQ(g.Data3, 0x11D6u);
    const u8 tail[8] = {0xBC, 0xFE, 0x00, 0x30, 0x65, 0x42, 0xA0, 0x24};
    EXPECT_EQ(0, std::memcmp(g.Data4, tail, 8));
    // Little-endian first three fields in memory.
    const u8* bytes = reinterpret_cast<const u8*>(&g);
    // Data1 is 0x382B6A96 stored low byte first, so byte 0 is 0x96 and byte 3 is 0x38; Data2
    // starts at byte 4 and Data3 at byte 6.
    EXPECT_EQ(bytes[0], 0x96);
    EXPECT_EQ(bytes[3], 0x38);
    EXPECT_EQ(bytes[4], 0xD0);
    EXPECT_EQ(bytes[6], 0xD6);
}

TEST(Guid, BracedFormAndEquality) {
    EXPECT_EQ(MakeGuid("{00000000-0000-0000-C000-000000000046}"), IID_ITLKUnknown);
    EXPECT_NE(IID_ITLKUnknown, IID_ITLKClassFactory);
}

// The widths the host's slots take, checked where the file is compiled.
static_assert(sizeof(tlk_long) == 4 && sizeof(tlk_ulong) == 4, "host long is 32 bits");
static_assert(sizeof(DF_ColorSpace_t) == 4, "enumerations are 32 bits");
