// The binding slot numbers of the codec component's two views: ICodec with
// the component's own slots 93 to 99, and ICMDebug. Host and plug-in are both
// built from the same declarations, so only their positions in the virtual
// table tie them to the numbers the host calls by; this reads those positions
// from the compiler's pointer-to-member form (a virtual member is stored as
// 1 + its byte offset in the table).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plugin/jpeg_codec_component.h"

namespace {

// Slot of a virtual member function, or -1 when the pointer is not of the
// form described above.
template <class M>
long SlotOf(M member) {
    static_assert(sizeof(M) == 2 * sizeof(void*), "pointer and this-adjustment");
    unsigned long long words[2] = {};
    std::memcpy(words, &member, sizeof member);
    if ((words[0] & 1u) == 0) return -1;
    return long((words[0] - 1) / sizeof(void*));
}

bool PointerToMemberFormKnown() { return SlotOf(&ITLKUnknown::Release) == 2; }

struct Entry {
    std::string name;
    long expected;
    long actual;
};

}  // namespace

TEST(CodecSlotMap, ICodecSlotsZeroToNinetyNine) {
    if (!PointerToMemberFormKnown()) GTEST_SKIP() << "pointer-to-member form not known";
    std::vector<Entry> entries = {
        {"QueryInterface", 0, SlotOf(&ICodec::QueryInterface)},
        {"AddRef", 1, SlotOf(&ICodec::AddRef)},
        {"Release", 2, SlotOf(&ICodec::Release)},
    };
#define SLOT_TS(slot, Name, Type) \
    entries.push_back({"SetTypedProperty_" #Name, slot, SlotOf(&ICodec::SetTypedProperty_##Name)});
#define SLOT_NS(slot, Name, Type) \
    entries.push_back({"SetNumericProperty_" #Name, slot, SlotOf(&ICodec::SetNumericProperty_##Name)});
#define SLOT_TG(slot, Name, Type) \
    entries.push_back({"GetTypedProperty_" #Name, slot, SlotOf(&ICodec::GetTypedProperty_##Name)});
    ICMUNKNOWN_SLOTS(SLOT_TS, SLOT_TS, SLOT_NS, SLOT_TG, SLOT_TG)
#undef SLOT_TS
#undef SLOT_NS
#undef SLOT_TG
    const std::vector<Entry> codec = {
        {"SetInputOutputDataFormats", 84, SlotOf(&ICodec::SetInputOutputDataFormats)},
        {"Reserved85", 85, SlotOf(&ICodec::Reserved85)},
        {"Process", 86, SlotOf(&ICodec::Process)},
        {"GetDataFormats", 87, SlotOf(&ICodec::GetDataFormats)},
        {"Reserved88", 88, SlotOf(&ICodec::Reserved88)},
        {"Reserved89", 89, SlotOf(&ICodec::Reserved89)},
        {"Reserved90", 90, SlotOf(&ICodec::Reserved90)},
        {"Reserved91", 91, SlotOf(&ICodec::Reserved91)},
        {"Reserved92", 92, SlotOf(&ICodec::Reserved92)},
        {"SetTypedProperty_DataFormatType", 93,
         SlotOf(&ICodecOwnSlots::SetTypedProperty_DataFormatType)},
        {"VerifyDataFormat", 94, SlotOf(&ICodecOwnSlots::VerifyDataFormat)},
        {"SetInputOutputDataFormatsWithMetaData", 95,
         SlotOf(&ICodecOwnSlots::SetInputOutputDataFormatsWithMetaData)},
        {"Reserved96", 96, SlotOf(&ICodecOwnSlots::Reserved96)},
        {"ProcessFrame", 97, SlotOf(&ICodecOwnSlots::ProcessFrame)},
        {"Reserved98", 98, SlotOf(&ICodecOwnSlots::Reserved98)},
        {"EncodeFrame", 99, SlotOf(&ICodecOwnSlots::EncodeFrame)},
    };
    entries.insert(entries.end(), codec.begin(), codec.end());
    ASSERT_EQ(entries.size(), 100u);
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].expected, long(i)) << entries[i].name;
        EXPECT_EQ(entries[i].actual, entries[i].expected) << entries[i].name;
    }
    // Slots of ICodecOwnSlots named like ICodec's reach the same entries.
    EXPECT_EQ(SlotOf(&ICodecOwnSlots::Process), 86);
}

TEST(CodecSlotMap, ICMDebugSlots) {
    if (!PointerToMemberFormKnown()) GTEST_SKIP() << "pointer-to-member form not known";
    EXPECT_EQ(SlotOf(&ICMDebug::QueryInterface), 0);
    EXPECT_EQ(SlotOf(&ICMDebug::AddRef), 1);
    EXPECT_EQ(SlotOf(&ICMDebug::Release), 2);
    EXPECT_EQ(SlotOf(&ICMDebug::GetLastError), 3);
    EXPECT_EQ(SlotOf(&ICMDebug::GetErrorText), 4);
}
