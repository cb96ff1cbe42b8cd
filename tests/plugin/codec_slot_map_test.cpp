// The binding slot numbers of the codec component's two views: ICodec with
// the component's own slots 93 to 99, and ICMDebug. Host and plug-in are both
// built from the same declarations, so only their positions in the virtual
// table tie them to the numbers the host calls by; this reads those positions
// from the compiler's pointer-to-member form (a virtual member is stored as
// 1 + its byte offset in the table).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>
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

// The forms of the property operations, by the value type they take.
template <class T>
using Setter = CodecResult_t (ICMUnknown::*)(const GUID&, T);
template <class T>
using Getter = CodecResult_t (ICMUnknown::*)(const GUID&, T*);
using TextSetter = CodecResult_t (ICMUnknown::*)(const GUID&, const char*, u32);
using TextGetter = CodecResult_t (ICMUnknown::*)(const GUID&, char*, u32*);

template <class Expected, class Actual>
bool SameType(Actual) {
    return std::is_same<Expected, Actual>::value;
}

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
    // Slots 3 to 83 as the host calls them: each slot's value type written
    // out here, independent of the list that declares the interface, so that
    // a moved slot or a wrong type at a slot fails.
    struct Typed {
        long slot;
        const char* name;
        long actual;
        bool typeMatches;
    };
#define SETTER(slot, Name, T)                                                      \
    Typed{slot, "SetTypedProperty_" #Name, SlotOf(&ICodec::SetTypedProperty_##Name), \
          SameType<Setter<T>>(&ICodec::SetTypedProperty_##Name)}
#define SETTER_TEXT(slot, Name)                                                    \
    Typed{slot, "SetTypedProperty_" #Name, SlotOf(&ICodec::SetTypedProperty_##Name), \
          SameType<TextSetter>(&ICodec::SetTypedProperty_##Name)}
#define NUMERIC(slot, Name, T)                                                         \
    Typed{slot, "SetNumericProperty_" #Name, SlotOf(&ICodec::SetNumericProperty_##Name), \
          SameType<Setter<T>>(&ICodec::SetNumericProperty_##Name)}
#define GETTER(slot, Name, T)                                                      \
    Typed{slot, "GetTypedProperty_" #Name, SlotOf(&ICodec::GetTypedProperty_##Name), \
          SameType<Getter<T>>(&ICodec::GetTypedProperty_##Name)}
#define GETTER_TEXT(slot, Name)                                                    \
    Typed{slot, "GetTypedProperty_" #Name, SlotOf(&ICodec::GetTypedProperty_##Name), \
          SameType<TextGetter>(&ICodec::GetTypedProperty_##Name)}
    const Typed typed[] = {
        SETTER(3, AudioChannelType, AudioChannelType_t),
        SETTER(4, SampleType, DF_SampleType_t),
        SETTER(5, AudioCompressionType, AudioCompressionType_t),
        SETTER(6, AudioCompressionFamily, AudioCompressionFamily_t),
        SETTER(7, AudioChannelMode, AudioChannelMode_t),
        SETTER(8, MediaStreamType, MediaStreamType_t),
        SETTER(9, BufferStatus, BD_BufferStatus_t),
        SETTER(10, BitRateType, DF_BitRateType_t),
        SETTER(11, Profile, DF_Profile_t),
        SETTER(12, Level, DF_Level_t),
        SETTER(13, Pointer, void*),
        SETTER(14, CodecOperation, CodecOperation_t),
        SETTER(15, FrameLayout, DF_FrameLayout_t),
        SETTER(16, BufferLineOrientation, DF_BufferLineOrientation_t),
        SETTER(17, ColorSiting, DF_ColorSiting_t),
        SETTER(18, AspectRatio, DF_AspectRatio_t),
        SETTER(19, ComponentRangeType, DF_ComponentRangeType_t),
        SETTER(20, CompressionFactorLabelType, DF_CompressionFactorLabelType_t),
        SETTER(21, CompressionFamily, DF_CompressionFamilyEnum_t),
        SETTER(22, CompressedFrameType, DF_CompressedFrameType_t),
        SETTER(23, CompressionType, DF_CompressionType_t),
        SETTER(24, RasterGeometryType, DF_RasterGeometryType_t),
        SETTER(25, BufferFieldOrder, DF_BufferFieldOrder_t),
        SETTER(26, ComponentType, DF_ComponentType_t),
        SETTER(27, SignalStandard, DF_SignalStandard_t),
        SETTER(28, Resolution, DF_Resolution_t),
        SETTER(29, ChromaSubSampling, DF_ChromaSubSampling_t),
        SETTER(30, ColorComponentOrder, DF_ColorComponentOrder_t),
        SETTER(31, ColorSpace, DF_ColorSpace_t),
        SETTER_TEXT(32, Text),
        SETTER(33, Bool, _tlkBool),
        NUMERIC(34, Double, double),
        NUMERIC(35, Int64, tlk_int64),
        NUMERIC(36, UInt64, tlk_uint64),
        NUMERIC(37, Long, tlk_long),
        NUMERIC(38, ULong, tlk_ulong),
        NUMERIC(39, Short, i16),
        NUMERIC(40, UShort, u16),
        NUMERIC(41, SChar, signed char),
        NUMERIC(42, UChar, unsigned char),
        GETTER(43, AudioChannelType, AudioChannelType_t),
        GETTER(44, SampleType, DF_SampleType_t),
        GETTER(45, DataFormatType, IDataFormatType_t),
        GETTER(46, AudioCompressionType, AudioCompressionType_t),
        GETTER(47, AudioCompressionFamily, AudioCompressionFamily_t),
        GETTER(48, AudioChannelMode, AudioChannelMode_t),
        GETTER(49, MediaStreamType, MediaStreamType_t),
        GETTER(50, BufferStatus, BD_BufferStatus_t),
        GETTER(51, BitRateType, DF_BitRateType_t),
        GETTER(52, Profile, DF_Profile_t),
        GETTER(53, Level, DF_Level_t),
        GETTER(54, Pointer, void*),
        GETTER(55, CodecOperation, CodecOperation_t),
        GETTER(56, FrameLayout, DF_FrameLayout_t),
        GETTER(57, BufferLineOrientation, DF_BufferLineOrientation_t),
        GETTER(58, ColorSiting, DF_ColorSiting_t),
        GETTER(59, AspectRatio, DF_AspectRatio_t),
        GETTER(60, ComponentRangeType, DF_ComponentRangeType_t),
        GETTER(61, CompressionFactorLabelType, DF_CompressionFactorLabelType_t),
        GETTER(62, CompressionFamily, DF_CompressionFamilyEnum_t),
        GETTER(63, CompressedFrameType, DF_CompressedFrameType_t),
        GETTER(64, CompressionType, DF_CompressionType_t),
        GETTER(65, RasterGeometryType, DF_RasterGeometryType_t),
        GETTER(66, BufferFieldOrder, DF_BufferFieldOrder_t),
        GETTER(67, ComponentType, DF_ComponentType_t),
        GETTER(68, SignalStandard, DF_SignalStandard_t),
        GETTER(69, Resolution, DF_Resolution_t),
        GETTER(70, ChromaSubSampling, DF_ChromaSubSampling_t),
        GETTER(71, ColorComponentOrder, DF_ColorComponentOrder_t),
        GETTER(72, ColorSpace, DF_ColorSpace_t),
        GETTER_TEXT(73, Text),
        GETTER(74, Bool, _tlkBool),
        GETTER(75, Double, double),
        GETTER(76, Int64, tlk_int64),
        GETTER(77, UInt64, tlk_uint64),
        GETTER(78, Long, tlk_long),
        GETTER(79, ULong, tlk_ulong),
        GETTER(80, Short, i16),
        GETTER(81, UShort, u16),
        GETTER(82, SChar, signed char),
        GETTER(83, UChar, unsigned char),
    };
#undef SETTER
#undef SETTER_TEXT
#undef NUMERIC
#undef GETTER
#undef GETTER_TEXT
    for (const Typed& t : typed) {
        EXPECT_TRUE(t.typeMatches) << t.name << " at slot " << t.slot << " has another value type";
        entries.push_back({t.name, t.slot, t.actual});
    }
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
