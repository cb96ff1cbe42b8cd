/*
 * Checks the accessors that read and write property members as typed values or as text, with
 * emphasis on the order of their tests and the exact bytes they touch. Each test registers an
 * entry that ties a class id and property id to an offset, calls an accessor on the fixture's part
 * and inspects the result code, the caller's variable and the guard bytes. Typed accessors need
 * the exact type name and copy exactly its width. The text accessors work on a 256-byte member and
 * treat sizes as including the closing zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "property_test_part.h"

namespace property_test {
namespace {

using TypedGetterTest = PropertyTest;
using TypedSetterTest = PropertyTest;
using TextGetterTest = PropertyTest;
using TextSetterTest = PropertyTest;

// --- typed getters ----------------------------------------------------------

TEST_F(TypedGetterTest, CopiesTheMemberInItsWidth) {
    Register<DF_ColorSpace_t>(kClassA, kPropColorSpace, offsetof(TestPart, colorSpace));
    Register<void*>(kClassA, kPropPointer, offsetof(TestPart, pointer));
    Register<i16>(kClassA, kPropShort, offsetof(TestPart, shortValue));
    Register<signed char>(kClassA, kPropSChar, offsetof(TestPart, scharValue));
    part.colorSpace = DF_ColorSpace_YCbCr601;
    part.pointer = &part;
    part.shortValue = -2;
    part.scharValue = -3;

    // The output variable is followed by spare bytes filled with 0x11. In the part each member is
    // followed by guard bytes 0xA5, so a copy that is too wide would carry 0xA5 into the spare
    // bytes. The i16 and signed char checks below work the same way.
    struct {
        DF_ColorSpace_t cs;
        u8 after[4];
    } cs;
    std::memset(&cs, 0x11, sizeof cs);
    EXPECT_EQ(0u, GetTypedPropertyOf(&part, kClassA, kPropColorSpace, &cs.cs));
    EXPECT_EQ(DF_ColorSpace_YCbCr601, cs.cs);
    EXPECT_EQ(0x11, cs.after[0]);

    void* p = nullptr;
    EXPECT_EQ(0u, GetTypedPropertyOf(&part, kClassA, kPropPointer, &p));
    EXPECT_EQ(static_cast<void*>(&part), p);

    struct {
        i16 s;
        u8 after[2];
    } s;
    std::memset(&s, 0x11, sizeof s);
    EXPECT_EQ(0u, GetTypedPropertyOf(&part, kClassA, kPropShort, &s.s));
    EXPECT_EQ(-2, s.s);
    EXPECT_EQ(0x11, s.after[0]);

    struct {
        signed char c;
        u8 after[3];
    } c;
    std::memset(&c, 0x11, sizeof c);
    EXPECT_EQ(0u, GetTypedPropertyOf(&part, kClassA, kPropSChar, &c.c));
    EXPECT_EQ(-3, c.c);
    EXPECT_EQ(0x11, c.after[0]);
}

// The null test wins over the other answers: the second call has the wrong type and the third
// names an entry that does not exist, yet both give 1.
TEST_F(TypedGetterTest, NullOutAnswersOneBeforeTheLookup) {
    Register<DF_ColorSpace_t>(kClassA, kPropColorSpace, offsetof(TestPart, colorSpace));
    EXPECT_EQ(1u, GetTypedPropertyOf(&part, kClassA, kPropColorSpace, static_cast<DF_ColorSpace_t*>(nullptr)));
    EXPECT_EQ(1u, GetTypedPropertyOf(&part, kClassA, kPropColorSpace, static_cast<void**>(nullptr)));
    EXPECT_EQ(1u, GetTypedPropertyOf(&part, kClassB, GUID_NULL_VALUE, static_cast<double*>(nullptr)));
}

TEST_F(TypedGetterTest, AnotherTypeAnswers43AndLeavesTheVariable) {
    Register<DF_ColorSpace_t>(kClassA, kPropColorSpace, offsetof(TestPart, colorSpace));
    Register<tlk_long>(kClassA, kPropLong, offsetof(TestPart, longValue));
    part.colorSpace = DF_ColorSpace_RGB;
    part.longValue = 77;

    // Same width, other enumeration.
    DF_ColorComponentOrder_t order = DF_ColorComponentOrder_BGRA;
    // The type names are compared and not the sizes, so an enumeration of equal width is still
    // another type.
    EXPECT_EQ(43u, GetTypedPropertyOf(&part, kClassA, kPropColorSpace, &order));
    EXPECT_EQ(DF_ColorComponentOrder_BGRA, order);
    // Nothing is widened on reading.
    tlk_int64 wide = -5;
    // SetNumericPropertyOf would accept a tlk_long value for a tlk_int64 property, but a getter
    // converts nothing, and the variable keeps its old value.
    EXPECT_EQ(43u, GetTypedPropertyOf(&part, kClassA, kPropLong, &wide));
    EXPECT_EQ(-5, wide);
    tlk_ulong unsignedLong = 3;
    EXPECT_EQ(43u, GetTypedPropertyOf(&part, kClassA, kPropLong, &unsignedLong));
    EXPECT_EQ(3u, unsignedLong);
    _tlkBool b = tlkTrue;
    EXPECT_EQ(43u, GetTypedPropertyOf(&part, kClassA, kPropLong, &b));
    EXPECT_EQ(tlkTrue, b);
}

TEST_F(TypedGetterTest, DoubleIsCopiedBitForBit) {
    Register<double>(kClassA, kPropDouble, offsetof(TestPart, doubleValue));
    const u64 nanWithPayload = 0x7FF4000000ABCDEFull;  // a signalling NaN
    // The bits go in and out with memcpy, because arithmetic on a signalling NaN turns it into a
    // quiet one and would change the pattern.
    std::memcpy(&part.doubleValue, &nanWithPayload, 8);
    double out = 0;
    EXPECT_EQ(0u, GetTypedPropertyOf(&part, kClassA, kPropDouble, &out));
    u64 bits = 0;
    std::memcpy(&bits, &out, 8);
    EXPECT_EQ(nanWithPayload, bits);
}

// The entry is lockable, but the getter takes no lock argument, so the flag has no effect on it.
TEST_F(TypedGetterTest, LockedFlagDoesNotConcernReading) {
    Register<tlk_long>(kClassA, kPropLong, offsetof(TestPart, longValue), 1);
    part.longValue = 12;
    tlk_long v = 0;
    EXPECT_EQ(0u, GetTypedPropertyOf(&part, kClassA, kPropLong, &v));
    EXPECT_EQ(12, v);
}

// --- typed setters ----------------------------------------------------------

TEST_F(TypedSetterTest, LockRule) {
    Register<DF_ColorSpace_t>(kClassA, kPropColorSpace, offsetof(TestPart, colorSpace), 1);
    Register<tlk_long>(kClassA, kPropLong, offsetof(TestPart, longValue), 0);
    // Lockable and locked: 46, before the type test.
    EXPECT_EQ(46u, SetTypedPropertyOf(&part, kClassA, 1, kPropColorSpace, DF_ColorSpace_RGB));
    // The pointer type does not match either, so 46 instead of 43 shows that the lock is tested
    // first.
    EXPECT_EQ(46u, SetTypedPropertyOf(&part, kClassA, 1, kPropColorSpace, static_cast<void*>(nullptr)));
    // Any nonzero lock value counts as locked, not just 1.
    EXPECT_EQ(46u, SetTypedPropertyOf(&part, kClassA, 0xFF, kPropColorSpace, DF_ColorSpace_RGB));
    EXPECT_TRUE(part.Untouched());
    // Lockable and not locked: written.
    EXPECT_EQ(0u, SetTypedPropertyOf(&part, kClassA, 0, kPropColorSpace, DF_ColorSpace_RGB));
    EXPECT_EQ(DF_ColorSpace_RGB, part.colorSpace);
    // Not lockable while locked: written. (The entry is tlk_long, reached
    // through the typed setter of the host long.)
    EXPECT_EQ(0u, SetTypedPropertyOf(&part, kClassA, 1, kPropLong, tlk_long(-9)));
    EXPECT_EQ(-9, part.longValue);
}

// Tries a pointer, another enumeration and a boolean against a colour space entry. None is
// converted, and the part has to keep all its guard bytes.
TEST_F(TypedSetterTest, AnotherTypeAnswers43AndLeavesTheMember) {
    Register<DF_ColorSpace_t>(kClassA, kPropColorSpace, offsetof(TestPart, colorSpace));
    EXPECT_EQ(43u, SetTypedPropertyOf(&part, kClassA, 0, kPropColorSpace, static_cast<void*>(&part)));
    EXPECT_EQ(43u, SetTypedPropertyOf(&part, kClassA, 0, kPropColorSpace, DF_ColorComponentOrder_ARGB));
    EXPECT_EQ(43u, SetTypedPropertyOf(&part, kClassA, 0, kPropColorSpace, tlkTrue));
    EXPECT_TRUE(part.Untouched());
}

TEST_F(TypedSetterTest, WritesExactlyTheWidthOfTheType) {
    Register<DF_ColorSpace_t>(kClassA, kPropColorSpace, offsetof(TestPart, colorSpace));
    Register<void*>(kClassA, kPropPointer, offsetof(TestPart, pointer));
    EXPECT_EQ(0u, SetTypedPropertyOf(&part, kClassA, 0, kPropColorSpace, DF_ColorSpace_YCbCr709));
    EXPECT_EQ(DF_ColorSpace_YCbCr709, part.colorSpace);
    EXPECT_TRUE(part.UntouchedOutside(offsetof(TestPart, colorSpace), 4));

    // Starts again from guard bytes, since the colour space written above would otherwise count as
    // a stray write in the check of the pointer.
    part = TestPart();
    // All eight bytes of the pattern differ, so a shortened or shifted copy would show. The
    // pointer is only stored and compared, never followed.
    void* const p = reinterpret_cast<void*>(std::uintptr_t(0x0123456789ABCDEFull));
    EXPECT_EQ(0u, SetTypedPropertyOf(&part, kClassA, 0, kPropPointer, p));
    EXPECT_EQ(p, part.pointer);
    EXPECT_TRUE(part.UntouchedOutside(offsetof(TestPart, pointer), 8));
}

// The 4-byte type sits in the 8-byte slot, so the upper half has to keep its guard bytes.
TEST_F(TypedSetterTest, DataFormatTypeSetter) {
    Register<IDataFormatType_t>(kClassA, kPropValue, offsetof(TestPart, value));
    EXPECT_EQ(0u, SetTypedPropertyOf(&part, kClassA, 0, kPropValue, IDataFormatType_t(6)));
    IDataFormatType_t out{};
    EXPECT_EQ(0u, GetTypedPropertyOf(&part, kClassA, kPropValue, &out));
    EXPECT_EQ(6u, u32(out));
    EXPECT_TRUE(part.UntouchedOutside(offsetof(TestPart, value), 4));
}

// --- text getter ------------------------------------------------------------

class TextBuffer {
public:
    // Fills the guards and the data area alike with '#', so that any byte written later stands
    // out, provided it is not '#' itself.
    TextBuffer() { std::memset(bytes_, '#', sizeof bytes_); }
    // Skips the 8 guard bytes in front. 300 bytes are usable from here, more than the 257 needed
    // for a full member and its zero.
    char* data() { return bytes_ + 8; }
    // Nothing written outside [0, n) of the data.
    bool UntouchedOutside(std::size_t n) const {
        for (std::size_t i = 0; i < sizeof bytes_; ++i) {
            if (i >= 8 && i < 8 + n) continue;
            if (bytes_[i] != '#') return false;
        }
        return true;
    }

private:
    // Front guard, data area and back guard. The offset 8 is repeated in data() and
    // UntouchedOutside(), so the three have to change together.
    char bytes_[8 + 300 + 8];
};

// On entry the length is the capacity including the zero, and on success it becomes the number of
// characters without it. With 45 neither the buffer nor the length changes, so the caller does not
// learn the size it needs.
TEST_F(TextGetterTest, LengthRules) {
    Register<char*>(kClassA, kPropText, offsetof(TestPart, text));
    std::strcpy(part.text, "0123456789");

    struct Case {
        u32 count;
        CodecResult_t result;
    };
    // 10 characters fit a capacity of 11 and more; 10 and less do not.
    for (const Case& c : {Case{11, 0}, Case{256, 0}, Case{10, 45}, Case{9, 45}, Case{1, 45}, Case{0, 45}}) {
        TextBuffer buffer;
        u32 length = c.count;
        EXPECT_EQ(c.result, GetTextPropertyOf(&part, kClassA, kPropText, buffer.data(), &length)) << c.count;
        if (c.result == 0) {
            EXPECT_STREQ("0123456789", buffer.data());
            EXPECT_EQ(10u, length);
            // 10 characters and the zero make 11 bytes; the rest of a larger buffer is not padded.
            EXPECT_TRUE(buffer.UntouchedOutside(11));
        } else {
            EXPECT_EQ(c.count, length);
            EXPECT_TRUE(buffer.UntouchedOutside(0));
        }
    }
}

// Even an empty text needs one byte for its zero, so capacity 0 gives 45 and capacity 1 succeeds
// with length 0.
TEST_F(TextGetterTest, EmptyText) {
    Register<char*>(kClassA, kPropText, offsetof(TestPart, text));
    part.text[0] = '\0';
    TextBuffer buffer;
    u32 length = 0;
    EXPECT_EQ(45u, GetTextPropertyOf(&part, kClassA, kPropText, buffer.data(), &length));
    EXPECT_EQ(0u, length);
    length = 1;
    EXPECT_EQ(0u, GetTextPropertyOf(&part, kClassA, kPropText, buffer.data(), &length));
    EXPECT_EQ(0u, length);
    EXPECT_EQ('\0', buffer.data()[0]);
    EXPECT_TRUE(buffer.UntouchedOutside(1));
}

TEST_F(TextGetterTest, NullPointersAndOtherType) {
    Register<char*>(kClassA, kPropText, offsetof(TestPart, text));
    // Points at the same bytes as the text entry but is registered as a pointer, so only the type
    // name can cause the refusal.
    Register<void*>(kClassA, kPropPointer, offsetof(TestPart, text));
    std::strcpy(part.text, "abc");
    TextBuffer buffer;
    u32 length = 20;
    EXPECT_EQ(1u, GetTextPropertyOf(&part, kClassA, kPropText, nullptr, &length));
    EXPECT_EQ(1u, GetTextPropertyOf(&part, kClassA, kPropText, buffer.data(), nullptr));
    EXPECT_EQ(42u, GetTextPropertyOf(&part, kClassA, kPropPointer, buffer.data(), &length));
    // Not registered: 42 whatever the pointers.
    EXPECT_EQ(42u, GetTextPropertyOf(&part, kClassB, kPropText, nullptr, nullptr));
    EXPECT_EQ(20u, length);
    EXPECT_TRUE(buffer.UntouchedOutside(0));
}

TEST_F(TextGetterTest, UnterminatedMemberIsReadNoFurtherThanItsCapacity) {
    // The component part is exactly the 256-byte text member, without a zero
    // byte: the getter must not read past it.
    std::unique_ptr<char[]> member(new char[256]);
    std::memset(member.get(), 'z', 256);
    // The offset is 0 because the member itself is passed as the component.
    Register<char*>(kClassA, kPropText, 0);
    std::unique_ptr<char[]> buffer(new char[300]);
    u32 length = 256;
    // 256 characters and the zero need 257 bytes, so a capacity of 256 is one short and 300 is
    // enough.
    EXPECT_EQ(45u, GetTextPropertyOf(member.get(), kClassA, kPropText, buffer.get(), &length));
    length = 300;
    EXPECT_EQ(0u, GetTextPropertyOf(member.get(), kClassA, kPropText, buffer.get(), &length));
    EXPECT_EQ(256u, length);
    // Building a string from the plain pointer relies on the getter having added a zero after the
    // 256 characters, since the member has none.
    EXPECT_EQ(std::string(256, 'z'), std::string(buffer.get()));
}

// --- text setter ------------------------------------------------------------

TEST_F(TextSetterTest, OrderOfTests) {
    // The entry is lockable, so the lock argument alone switches between the two groups of calls
    // below.
    Register<char*>(kClassA, kPropText, offsetof(TestPart, text), 1);
    // Locked comes before the size and null tests.
    EXPECT_EQ(46u, SetTextPropertyOf(&part, kClassA, 1, kPropText, nullptr, 300));
    EXPECT_EQ(46u, SetTextPropertyOf(&part, kClassA, 1, kPropText, nullptr, 0));
    // Size above 256, then size 0, then null text.
    EXPECT_EQ(44u, SetTextPropertyOf(&part, kClassA, 0, kPropText, nullptr, 257));
    // The largest u32 must be refused as too big; a size calculation that wrapped around could let
    // it through.
    EXPECT_EQ(44u, SetTextPropertyOf(&part, kClassA, 0, kPropText, "abc", 0xFFFFFFFFu));
    EXPECT_EQ(45u, SetTextPropertyOf(&part, kClassA, 0, kPropText, nullptr, 0));
    EXPECT_EQ(45u, SetTextPropertyOf(&part, kClassA, 0, kPropText, "abc", 0));
    EXPECT_EQ(1u, SetTextPropertyOf(&part, kClassA, 0, kPropText, nullptr, 1));
    // 256 passes the size test, so the null pointer is what gets reported; 257 above was already
    // too large.
    EXPECT_EQ(1u, SetTextPropertyOf(&part, kClassA, 0, kPropText, nullptr, 256));
    EXPECT_TRUE(part.Untouched());
}

TEST_F(TextSetterTest, EntryOfAnotherTypeAnswers42) {
    Register<void*>(kClassA, kPropText, offsetof(TestPart, text));
    // The typed setters answer 43 for another type, but the text setter treats such an entry as
    // not handled.
    EXPECT_EQ(42u, SetTextPropertyOf(&part, kClassA, 0, kPropText, "abc", 4));
    // The size tests still come first.
    EXPECT_EQ(44u, SetTextPropertyOf(&part, kClassA, 0, kPropText, "abc", 300));
    EXPECT_TRUE(part.Untouched());
}

TEST_F(TextSetterTest, CopiesAtMostSizeMinusOneCharactersAndAZero) {
    Register<char*>(kClassA, kPropText, offsetof(TestPart, text));
    const std::size_t textAt = offsetof(TestPart, text);
    struct Case {
        const char* text;
        u32 size;
        std::string stored;
    };
    const std::string long255(255, 'q');
    const std::string long300(300, 'r');
    // The size covers the zero: "abcdef" with size 4 stores "abc" and a zero, and with size 1 only
    // the zero. A size beyond the text, such as 10 for an empty one, copies no more than the text.
    // With the maximum of 256, a text of 300 characters is cut to 255.
    for (const Case& c : {Case{"abcdef", 4, "abc"}, Case{"abc", 4, "abc"}, Case{"abcdef", 1, ""},
                          Case{"", 10, ""}, Case{long255.c_str(), 256, long255},
                          Case{long300.c_str(), 256, std::string(255, 'r')}}) {
        // Each case needs a fresh part, because a longer text from an earlier case would otherwise
        // show up behind a shorter one.
        part = TestPart();
        EXPECT_EQ(0u, SetTextPropertyOf(&part, kClassA, 0, kPropText, c.text, c.size)) << c.size;
        const std::string& expected = c.stored;
        EXPECT_EQ(expected, std::string(part.text));
        // The bytes after the written zero keep their contents.
        EXPECT_TRUE(part.UntouchedOutside(textAt, expected.size() + 1));
    }
}

// With size 4 only three characters are copied and the fourth place takes the zero. The setter
// must therefore not search for the end of the text beyond the given size.
TEST_F(TextSetterTest, ReadsTheCallersTextNoFurtherThanItsSize) {
    Register<char*>(kClassA, kPropText, offsetof(TestPart, text));
    // A 4-byte buffer without a terminator.
    std::unique_ptr<char[]> text(new char[4]);
    std::memcpy(text.get(), "wxyz", 4);
    EXPECT_EQ(0u, SetTextPropertyOf(&part, kClassA, 0, kPropText, text.get(), 4));
    EXPECT_STREQ("wxy", part.text);
}

// The size 256 is far larger than the 11 bytes of the literal, so copying has to stop at its zero.
// The getter then reports 10 characters.
TEST_F(TextSetterTest, WrittenTextReadsBack) {
    Register<char*>(kClassA, kPropText, offsetof(TestPart, text));
    EXPECT_EQ(0u, SetTextPropertyOf(&part, kClassA, 0, kPropText, "JPEG Codec", 256));
    char buffer[256];
    u32 length = sizeof buffer;
    EXPECT_EQ(0u, GetTextPropertyOf(&part, kClassA, kPropText, buffer, &length));
    EXPECT_EQ(10u, length);
    EXPECT_STREQ("JPEG Codec", buffer);
}

}  // namespace
}  // namespace property_test
