/*
 * Exercises the list of compressed formats that compression_capabilities builds from a record
 * table, using a test host that counts objects, logs calls and refuses steps on request. Records
 * become data formats, which are filed as clones by resolution or raster key and handed out one at
 * a time through GetDataFormats. The walk keeps its position in the object passed back in, so a
 * test must reuse the same pointer to advance. The fixture checks after each test that no host
 * object or factory reference is left, which obliges every test to release what it receives.
 * Result 0 means a format or success, 29 the end of the walk, and 1 a failure.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/attributes.h"
#include "formats/comp_info.h"
#include "formats/compression_capabilities.h"
#include "stand_in_host.h"

namespace {

using standin::AttributeStore;
using standin::AttributeValue;
using standin::ObjectKind;
using standin::Ref;
using standin::StandInHost;
using standin::ValueType;

constexpr GUID kComponentClass = MakeGuid("7A541372-3E1E-4953-BB4A-0974010E83E6");
// Differs from the component's own class id, so a test can tell an id that was merged in from one
// that the list wrote itself.
constexpr GUID kOtherClass = MakeGuid("11111111-2222-3333-4444-555555555555");

u32 ReadULong(IDataFormat* df, const GUID& id) {
    // Starts from a conspicuous non-zero value, so a getter that reports success without writing
    // is not mistaken for one that read 0.
    u32 v = 0xDEADBEEF;
    EXPECT_EQ(df->GetTypedProperty_ULong(id, &v), 0u);
    return v;
}
u32 ReadStandard(IDataFormat* df) {
    DF_SignalStandard_t v = DF_SignalStandard_t(0);
    EXPECT_EQ(df->GetTypedProperty_SignalStandard(DFA_SignalStandard, &v), 0u);
    return u32(v);
}
std::string ReadText(IDataFormat* df, const GUID& id) {
    char buffer[256] = {};
    // The length goes in as the buffer's capacity and comes back as the number of characters. The
    // string is built from that count, so a terminator included in it would make the comparisons
    // fail.
    u32 length = sizeof(buffer);
    EXPECT_EQ(df->GetTypedProperty_Text(id, buffer, &length), 0u);
    return std::string(buffer, length);
}
GUID ClassId(IDataFormat* df, bool encoder) {
    // The query adds a reference, which is released below. If it fails, the null class id is
    // returned along with the recorded test failure.
    IDataFormatList* list = nullptr;
    EXPECT_EQ(df->QueryInterface(IID_DataFormatList, reinterpret_cast<void**>(&list)), 0);
    GUID id = GUID_NULL_VALUE;
    if (list != nullptr) {
        if (encoder)
            list->GetEncoderClassId(&id);
        else
            list->GetDecoderClassId(&id);
        list->Release();
    }
    return id;
}

// One attribute of a compressed format: its id, the setter it is written with
// (named by the value type the host records) and its value in the record.
struct AttributeCase {
    GUID id;
    ValueType type;
    const char* setter;
    // Exactly one of these two functions is set in each case, and ExpectCarriesRecord chooses the
    // comparison by testing whether text is set.
    std::function<u64(const CompInfo_t&)> value;  // the value's bytes, for non-text types
    std::function<std::string(const CompInfo_t&)> text;
};

template <class T>
u64 Bits(T v) {
    // The word is zeroed first because T may be narrower than eight bytes; the unused bytes then
    // compare equal. T must not be larger than eight bytes, or the copy would overrun the word.
    u64 bits = 0;
    std::memcpy(&bits, &v, sizeof(T));
    return bits;
}

#define UL(guid, member) \
    {guid, ValueType::ULong, "SetNumericProperty_ULong", [](const CompInfo_t& r) { return Bits(r.member); }, nullptr}
// Name serves twice: as the value type the host records and, turned into text, as the end of the
// setter's name. CompressedFrameType gives "SetTypedProperty_CompressedFrameType".
#define TY(guid, Name, member)                                                             \
    {guid, ValueType::Name, "SetTypedProperty_" #Name,                                     \
     [](const CompInfo_t& r) { return Bits(r.member); }, nullptr}
#define TX(guid, member) \
    {guid, ValueType::Text, "SetTypedProperty_Text", nullptr, [](const CompInfo_t& r) { return std::string(r.member); }}

// The 49 attributes in the order they are written.
const std::vector<AttributeCase>& CompressedAttributes() {
    // Built on the first call and shared afterwards. The setter-order test compares this list with
    // the call log index by index, so the order of the entries is itself an expectation.
    static const std::vector<AttributeCase> cases = {
        UL(DFA_VcId, vcId),
        TX(DFA_Name, name),
        UL(DFA_FieldCount, fieldCount),
        UL(DFA_StoredWidth, storedWidth),
        UL(DFA_StoredHeight, storedHeight),
        TY(DFA_FrameType, CompressedFrameType, frameType),
        TX(DFA_Family, family),
        UL(DFA_C802B519, attrC802B519),
        UL(DFA_CompressionFactor, compressionFactor),
        UL(DFA_D7DCEB23, attrD7DCEB23),
        UL(DFA_LineAdjust1, lineAdjust1),
        UL(DFA_LineAdjust2, lineAdjust2),
        UL(DFA_74965E20, attr74965E20),
        TY(DFA_FrameLayout, FrameLayout, frameLayout),
        UL(DFA_FirstStoredLine1, firstStoredLine1),
        UL(DFA_FirstStoredLine2, firstStoredLine2),
        TY(DFA_SignalStandard, SignalStandard, signalStandard),
        TY(DFA_CompressionType, CompressionType, compressionType),
        TY(DFA_CompressionFamily, CompressionFamily, compressionFamily),
        TY(DFA_FactorLabelType, CompressionFactorLabelType, factorLabelType),
        UL(DFA_05FDA1C8, attr05FDA1C8),
        TY(DFA_ComponentType, ComponentType, componentType),
        TY(DFA_ComponentRangeType, ComponentRangeType, componentRange),
        TY(DFA_ColorSpace, ColorSpace, colorSpace),
        TY(DFA_ChromaSubSampling, ChromaSubSampling, chromaSubSampling),
        UL(DFA_ActiveHeight, activeHeight),
        UL(DFA_ActiveWidth, activeWidth),
        UL(DFA_ExtraLines, extraLines),
        UL(DFA_602663CE, attr602663CE),
        UL(DFA_65CE5495, attr65CE5495),
        TY(DFA_AspectRatio, AspectRatio, aspectRatio),
        TY(DFA_6572968B, Bool, attr6572968B),
        TY(DFA_53CFF8DB, Bool, attr53CFF8DB),
        TY(DFA_ColorSiting, ColorSiting, colorSiting),
        UL(DFA_BufferWidth, bufferWidth),
        UL(DFA_BufferHeight, bufferHeight),
        UL(DFA_49E74F44, attr49E74F44),
        UL(DFA_CCAB980E, attrCCAB980E),
        TY(DFA_Profile, Profile, profile),
        TY(DFA_Level, Level, level),
        TY(DFA_BitRateType, BitRateType, bitRateType),
        UL(DFA_5C72D3DB, attr5C72D3DB),
        UL(DFA_17441494, attr17441494),
        {DFA_F1BCB44A, ValueType::Double, "SetNumericProperty_Double",
         [](const CompInfo_t& r) { return Bits(r.attrF1BCB44A); }, nullptr},
        UL(DFA_643DA082, attr643DA082),
        UL(DFA_0FE33945, attr0FE33945),
        UL(DFA_09C6D291, attr09C6D291),
        TY(DFA_C3966230, Bool, attrC3966230),
        UL(DFA_833B6F4B, attr833B6F4B),
    };
    return cases;
}

void ExpectCarriesRecord(IDataFormat* df, const CompInfo_t& record) {
    const AttributeStore store = standin::AttributesOf(df);
    // Together with the lookups below, the count shows that the object carries these 49 attributes
    // and no others.
    EXPECT_EQ(store.Count(), 49u);
    for (const AttributeCase& entry : CompressedAttributes()) {
        const AttributeValue* v = store.Find(entry.id);
        // A failed ASSERT returns from this helper alone; the calling test carries on with its
        // next statement.
        ASSERT_NE(v, nullptr) << standin::GuidText(entry.id);
        EXPECT_EQ(v->type, entry.type) << standin::GuidText(entry.id);
        if (entry.text) {
            EXPECT_EQ(v->text, entry.text(record));
        } else {
            EXPECT_EQ(v->bits, entry.value(record)) << standin::GuidText(entry.id);
        }
    }
}

// Holds copies of what was read, because the walk overwrites the same object with the next format.
struct Offered {
    u32 vcId;
    u32 standard;
    std::string name;
    GUID encoder, decoder;
};

// Walks the list as the host does; returns the formats and the answer that ended the walk.
std::vector<Offered> Walk(compression_capabilities& caps, CodecResult_t* end, u32 limit = 200) {
    // The limit stops a list that never reports its end. In that case the result stored in end is
    // 0, which the callers' comparisons with 29 would catch.
    std::vector<Offered> seen;
    IDataFormat* io = nullptr;
    CodecResult_t r = 0;
    for (u32 i = 0; i < limit; ++i) {
        // The same pointer is passed each time. The first call finds it null and supplies an
        // object; later calls read the position from that object and copy the next format into it.
        r = caps.GetDataFormats(&io);
        if (r != 0) break;
        if (io == nullptr) break;
        seen.push_back({ReadULong(io, DFA_VcId), ReadStandard(io), ReadText(io, DFA_Name),
                        ClassId(io, true), ClassId(io, false)});
    }
    *end = r;
    // One release is enough for the whole walk, since the later formats were copied into the first
    // object.
    if (io != nullptr) io->Release();
    return seen;
}

class CdfListTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The list owns its entries, so it has to go before live objects are counted. Locals of
        // the test body are already destroyed at this point, including additional capabilities
        // objects and Ref holders.
        caps.reset();
        EXPECT_EQ(host.LiveObjects(), 0u) << host.DescribeLiveObjects();
        EXPECT_EQ(host.References(ObjectKind::ComponentFactory), factoryRefs);
    }
    compression_capabilities& Make(bool decode = true, bool encode = true,
                                   const CompInfo_t* table = CompInfoTable,
                                   u64 count = kCompInfoCount) {
        // Taken before construction, so that TearDown can check that the constructed object gave
        // back its reference to the factory.
        factoryRefs = host.References(ObjectKind::ComponentFactory);
        caps = std::make_unique<compression_capabilities>(host.Factory(), table, count,
                                                          kComponentClass, decode, encode);
        return *caps;
    }

    StandInHost host;
    // Declared after the host and therefore destroyed before it, so its entries can still be
    // released into a living host.
    std::unique_ptr<compression_capabilities> caps;
    u32 factoryRefs = 0;
};

TEST_F(CdfListTest, WalkOffersSixtySixFormatsInKeyOrder) {
    compression_capabilities& c = Make();
    // Construction takes one reference to the factory and holds it for the object's lifetime.
    EXPECT_EQ(host.References(ObjectKind::ComponentFactory), factoryRefs + 1);
    EXPECT_TRUE(c.CreateCDFList());
    EXPECT_EQ(c.GetEntryCount(), 66u);

    std::vector<Offered> seen;
    IDataFormat* io = nullptr;
    for (u32 i = 0; i < 66; ++i) {
        ASSERT_EQ(c.GetDataFormats(&io), 0u) << i;
        ASSERT_NE(io, nullptr);
        const u32 id = ReadULong(io, DFA_VcId);
        const u32 standard = ReadStandard(io);
        const CompInfo_t* record = FindCompInfoRecord(id, standard);
        ASSERT_NE(record, nullptr) << id << " " << standard;
        // The comparison uses the record that the lookup finds for the key. For id 32 this is
        // "TQS70", so attributes taken from "TQS70h" would be noticed.
        ExpectCarriesRecord(io, *record);
        seen.push_back({id, standard, ReadText(io, DFA_Name), ClassId(io, true), ClassId(io, false)});
    }
    // Calling again at the end gives the same answer; the walk does not start over.
    EXPECT_EQ(c.GetDataFormats(&io), 29u);
    EXPECT_EQ(c.GetDataFormats(&io), 29u);
    // The object still describes the last format.
    EXPECT_EQ(ReadULong(io, DFA_VcId), 113u);
    io->Release();

    EXPECT_EQ(seen.front().name, "TQS70");
    EXPECT_EQ(seen.front().standard, 2u);
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_NE(seen[i].name, "TQS70h");
        EXPECT_EQ(seen[i].encoder, kComponentClass);
        EXPECT_EQ(seen[i].decoder, kComponentClass);
        // Keys sort by id first and standard second, since the key is the id shifted left by 11
        // bits plus the standard. Ids 32 and 33 give 65538, 65544, 67586 and 67592, so even
        // positions hold 525 lines and odd ones 625.
        if (i % 2 == 0) {
            EXPECT_EQ(seen[i].standard, 2u) << i;
            ASSERT_LT(i + 1, seen.size());
            EXPECT_EQ(seen[i + 1].vcId, seen[i].vcId);
            EXPECT_EQ(seen[i + 1].standard, 8u);
        }
        if (i + 2 < seen.size() && i % 2 == 0) {
            // The strict comparison also rules out the same id appearing in two neighbouring
            // pairs.
            EXPECT_LT(seen[i].vcId, seen[i + 2].vcId);
        }
    }
    // Every format was written between BeginUpdate and EndUpdate.
    EXPECT_EQ(host.CountCalls(ObjectKind::DataFormat, "BeginUpdate"), 66u);
    EXPECT_EQ(host.CountCalls(ObjectKind::DataFormat, "EndUpdate"), 66u);
}

TEST_F(CdfListTest, AttributesAreWrittenInFieldOrderThroughTheirSetters) {
    compression_capabilities& c = Make();
    IDataFormat* df = c.CreateDataFormat(CompInfoTable[0]);
    ASSERT_NE(df, nullptr);
    const u32 id = standin::IdOf(df);
    std::vector<standin::CallRecord> between;
    bool inside = false;
    for (const standin::CallRecord& call : host.Calls(ObjectKind::DataFormat)) {
        // The log covers all data formats of the host, so calls on other objects are skipped. Of
        // this object's calls, those outside the update bracket are dropped as well.
        if (call.object != id) continue;
        if (call.method == "BeginUpdate") inside = true;
        else if (call.method == "EndUpdate") inside = false;
        else if (inside) between.push_back(call);
    }
    const auto& cases = CompressedAttributes();
    // The sizes must agree before both lists are indexed together; this also catches an attribute
    // that is written twice.
    ASSERT_EQ(between.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(between[i].guid, cases[i].id) << i;
        EXPECT_EQ(between[i].method, cases[i].setter) << i;
    }
    EXPECT_EQ(standin::UpdatesOf(df).begin, 1u);
    EXPECT_EQ(standin::UpdatesOf(df).end, 1u);
    ExpectCarriesRecord(df, CompInfoTable[0]);
    df->Release();
}

TEST_F(CdfListTest, The525Line20To1Format) {
    compression_capabilities& c = Make();
    ASSERT_TRUE(c.CreateCDFList());
    IDataFormat* df = nullptr;
    ASSERT_EQ(c.GetDataFormatByResolution(82, 2, &df), 0);
    ASSERT_NE(df, nullptr);
    EXPECT_EQ(ReadULong(df, DFA_VcId), 82u);
    EXPECT_EQ(ReadStandard(df), 2u);
    EXPECT_EQ(ReadText(df, DFA_Name), "20:1");
    EXPECT_EQ(ReadText(df, DFA_Family), "JFIF");
    EXPECT_EQ(ReadULong(df, DFA_StoredHeight), 248u);
    _tlkBool flag = tlkFalse;
    EXPECT_EQ(df->GetTypedProperty_Bool(DFA_53CFF8DB, &flag), 0u);
    // The value passes through the host's Bool setter and getter unchanged rather than as 1.
    EXPECT_EQ(flag, 2147483647);
    // Handing out into an existing object copies.
    ASSERT_EQ(c.GetDataFormatByResolution(32, 8, &df), 0);
    EXPECT_EQ(ReadText(df, DFA_Name), "TQS70");
    EXPECT_EQ(ReadStandard(df), 8u);
    df->Release();

    IDataFormat* none = nullptr;
    // Standard 1024 belongs to formats that are filed by raster size, so a lookup by resolution
    // rejects it as an argument instead of reporting that nothing was found.
    EXPECT_EQ(c.GetDataFormatByResolution(82, 1024, &none), TLK_E_INVALIDARG);
    EXPECT_EQ(c.GetDataFormatByResolution(0, 2, &none), TLK_E_INVALIDARG);
    EXPECT_EQ(c.GetDataFormatByResolution(82, 0, &none), TLK_E_INVALIDARG);
    // Id 83 is a well-formed key that is not in the list. That answers 1, which is distinct from
    // the error codes for bad arguments and null pointers.
    EXPECT_EQ(c.GetDataFormatByResolution(83, 2, &none), 1);
    EXPECT_EQ(c.GetDataFormatByResolution(82, 2, nullptr), TLK_E_POINTER);
    EXPECT_EQ(c.GetDataFormatByRaster(0, 2048, 1080, &none), TLK_E_INVALIDARG);
    // The built-in table has no record with standard 1024, so the raster lookup finds nothing even
    // for an id that exists by resolution.
    EXPECT_EQ(c.GetDataFormatByRaster(82, 2048, 1080, &none), 1);
    EXPECT_EQ(none, nullptr);
}

TEST_F(CdfListTest, NullIoAnswersZeroAndStillBuilds) {
    compression_capabilities& c = Make();
    EXPECT_FALSE(c.IsListBuilt());
    // With nowhere to put a format the call still succeeds, and it builds the list as a side
    // effect.
    EXPECT_EQ(c.GetDataFormats(nullptr), 0u);
    EXPECT_TRUE(c.IsListBuilt());
    EXPECT_EQ(c.GetEntryCount(), 66u);
    EXPECT_EQ(c.GetDataFormats(nullptr), 0u);
    // Filing stores a clone, so each of the 66 formats accounts for two creations. The second null
    // call adds none, which shows that the list was not rebuilt.
    EXPECT_EQ(host.Created(ObjectKind::DataFormat), 66u * 2);  // each created object and its entry
    CodecResult_t end = 0;
    EXPECT_EQ(Walk(c, &end).size(), 66u);
    EXPECT_EQ(end, 29u);
}

TEST_F(CdfListTest, AnInvalidObjectReceivesTheFirstFormatAgain) {
    compression_capabilities& c = Make();
    Ref<IDataFormat> blank(host.NewDataFormat());
    IDataFormat* io = blank.Get();
    EXPECT_EQ(c.GetDataFormats(&io), 0u);
    // The caller's object is filled in place and not exchanged, so the reference held by blank
    // still covers it.
    EXPECT_EQ(io, blank.Get());
    EXPECT_EQ(ReadText(io, DFA_Name), "TQS70");
    EXPECT_EQ(c.GetDataFormats(&io), 0u);
    EXPECT_EQ(ReadText(io, DFA_Name), "TQS70");
    EXPECT_EQ(ReadStandard(io), 8u);
    // An object marked invalid has lost its place in the list. The next call starts over with id
    // 32 in 525 lines instead of going on to id 33.
    standin::SetValidity(io, standin::Validity::Invalid);
    EXPECT_EQ(c.GetDataFormats(&io), 0u);
    EXPECT_EQ(ReadText(io, DFA_Name), "TQS70");
    EXPECT_EQ(ReadStandard(io), 2u);
}

TEST_F(CdfListTest, BothDirectionsDisabledFilesNothing) {
    compression_capabilities& c = Make(false, false);
    // An empty result returns false here, yet the list counts as built. The walk then ends with 29
    // rather than with the 1 that a failed build gives.
    EXPECT_FALSE(c.CreateCDFList());
    EXPECT_TRUE(c.IsListBuilt());
    IDataFormat* io = nullptr;
    EXPECT_EQ(c.GetDataFormats(&io), 29u);
    EXPECT_EQ(c.GetDataFormats(&io), 29u);
    EXPECT_EQ(io, nullptr);
    EXPECT_EQ(c.GetEntryCount(), 0u);
    EXPECT_EQ(host.Created(ObjectKind::DataFormat), 0u);
}

TEST_F(CdfListTest, DecodeOnlyEntriesHaveNoEncoder) {
    compression_capabilities& c = Make(true, false);
    CodecResult_t end = 0;
    const std::vector<Offered> seen = Walk(c, &end);
    ASSERT_EQ(seen.size(), 66u);
    EXPECT_EQ(end, 29u);
    for (const Offered& o : seen) {
        // A disabled direction shows as a null class id; the format itself stays in the list.
        EXPECT_EQ(o.encoder, GUID_NULL_VALUE);
        EXPECT_EQ(o.decoder, kComponentClass);
    }
}

TEST_F(CdfListTest, ClassIdForOperation) {
    compression_capabilities& both = Make();
    GUID id;
    EXPECT_EQ(*both.GetClassIdForOperation(&id, CompInfoTable[0], CodecOperation_Encode), kComponentClass);
    EXPECT_EQ(*both.GetClassIdForOperation(&id, CompInfoTable[0], CodecOperation_Decode), kComponentClass);
    // The metadata operations get no class id from this method. The lookups by filed entry behave
    // differently and map them to the encoder or decoder id.
    EXPECT_EQ(*both.GetClassIdForOperation(&id, CompInfoTable[0], CodecOperation_InsertMetadata), GUID_NULL_VALUE);
    EXPECT_EQ(*both.GetClassIdForOperation(&id, CompInfoTable[0], CodecOperation_ExtractMetadata), GUID_NULL_VALUE);
    EXPECT_EQ(*both.GetClassIdForOperation(&id, CompInfoTable[0], CodecOperation_t(3)), GUID_NULL_VALUE);
    // A second object on the same host. It leaves scope before TearDown, so its factory reference
    // does not disturb the count there.
    compression_capabilities encodeOnly(host.Factory(), CompInfoTable, kCompInfoCount, kComponentClass,
                                        false, true);
    EXPECT_EQ(*encodeOnly.GetClassIdForOperation(&id, CompInfoTable[0], CodecOperation_Encode), kComponentClass);
    EXPECT_EQ(*encodeOnly.GetClassIdForOperation(&id, CompInfoTable[0], CodecOperation_Decode), GUID_NULL_VALUE);
}

// A data format that carries the record's attributes and the given class ids.
IDataFormat* FormatWithIds(compression_capabilities& c, const CompInfo_t& record,
                           const GUID& encoder, const GUID& decoder) {
    // The caller owns the returned format. Releasing the list interface below gives back just the
    // reference that the query added.
    IDataFormat* df = c.CreateDataFormat(record);
    IDataFormatList* list = nullptr;
    df->QueryInterface(IID_DataFormatList, reinterpret_cast<void**>(&list));
    list->SetEncoderClassId(encoder);
    list->SetDecoderClassId(decoder);
    list->Release();
    return df;
}

TEST_F(CdfListTest, MergeTakesOnlyTheMissingClassIds) {
    // With encoding disabled the filed encoder ids are null while the decoder ids are set, so one
    // merge can show both a filled gap and a kept value.
    compression_capabilities& c = Make(true, false);
    ASSERT_TRUE(c.CreateCDFList());
    CdfLists_t& lists = c.GetCdfLists();
    Ref<IDataFormat> extra(FormatWithIds(c, CompInfoTable[0], kOtherClass, kOtherClass));
    const u32 created = host.Created(ObjectKind::DataFormat);
    EXPECT_EQ(lists.AddDataFormat(extra.Get()), 0);
    EXPECT_EQ(c.GetEntryCount(), 66u);
    EXPECT_EQ(lists.byResolution.size(), 66u);
    EXPECT_EQ(host.Created(ObjectKind::DataFormat), created);  // no clone for a known key
    GUID id;
    // The null encoder took the other class id, whereas the existing decoder was not overwritten
    // although the added format carried a different one.
    EXPECT_EQ(*c.GetEntryIdByResolution(&id, 82, 2, CodecOperation_Encode), kOtherClass);
    EXPECT_EQ(*c.GetEntryIdByResolution(&id, 82, 2, CodecOperation_Decode), kComponentClass);
    // Another record keeps its null encoder.
    EXPECT_EQ(*c.GetEntryIdByResolution(&id, 82, 8, CodecOperation_Encode), GUID_NULL_VALUE);

    // The list is unchanged: still 66 formats, in the same order.
    CodecResult_t end = 0;
    const std::vector<Offered> seen = Walk(c, &end);
    ASSERT_EQ(seen.size(), 66u);
    EXPECT_EQ(seen[0].name, "TQS70");
}

TEST_F(CdfListTest, EntryIdsByOperation) {
    compression_capabilities& c = Make();
    ASSERT_TRUE(c.CreateCDFList());
    // An entry whose encoder and decoder differ.
    CdfLists_t& lists = c.GetCdfLists();
    // Looked up with at(), which throws for an absent key instead of inserting an empty entry. The
    // change is made on the filed entry itself, so the lookups below see it.
    IDataFormatList* entry = lists.byResolution.at(MakeResolutionKey(75, 8)).Get();
    entry->SetEncoderClassId(kOtherClass);
    GUID id;
    const u32 key = MakeResolutionKey(75, 8);
    // 75 shifted left by 11 is 153600, and adding standard 8 gives 153608. The standard has to
    // stay below 2048 to keep clear of the id bits.
    EXPECT_EQ(key, (75u << 11) | 8u);
    EXPECT_EQ(*lists.GetEntryIdByResolutionKey(&id, key, CodecOperation_Encode), kOtherClass);
    // Inserting metadata follows the encoder and extracting follows the decoder. Giving the two
    // sides different ids is what makes this visible.
    EXPECT_EQ(*lists.GetEntryIdByResolutionKey(&id, key, CodecOperation_InsertMetadata), kOtherClass);
    EXPECT_EQ(*lists.GetEntryIdByResolutionKey(&id, key, CodecOperation_Decode), kComponentClass);
    EXPECT_EQ(*lists.GetEntryIdByResolutionKey(&id, key, CodecOperation_ExtractMetadata), kComponentClass);
    for (u32 op : {0u, 3u, 16u}) {
        EXPECT_EQ(*lists.GetEntryIdByResolutionKey(&id, key, CodecOperation_t(op)), GUID_NULL_VALUE);
    }
    EXPECT_EQ(*lists.GetEntryIdByResolutionKey(&id, MakeResolutionKey(83, 2), CodecOperation_Encode),
              GUID_NULL_VALUE);
    // Looking up an absent key must not create an entry for it.
    EXPECT_EQ(lists.byResolution.size(), 66u);

    // By a host data format's attributes.
    Ref<IDataFormat> probe(host.NewDataFormat());
    EXPECT_EQ(*c.GetEntryIdByDataFormat(&id, probe.Get(), CodecOperation_Decode), GUID_NULL_VALUE);
    probe->SetNumericProperty_ULong(DFA_VcId, 75);
    probe->SetTypedProperty_SignalStandard(DFA_SignalStandard, DF_SignalStandard_625);
    EXPECT_EQ(*c.GetEntryIdByDataFormat(&id, probe.Get(), CodecOperation_Encode), kOtherClass);
    probe->SetTypedProperty_SignalStandard(DFA_SignalStandard, DF_SignalStandard_t(0));
    EXPECT_EQ(*c.GetEntryIdByDataFormat(&id, probe.Get(), CodecOperation_Encode), GUID_NULL_VALUE);
    probe->SetTypedProperty_SignalStandard(DFA_SignalStandard, DF_SignalStandard_Custom);
    // The custom standard makes the lookup depend on the buffer size, which this probe does not
    // have, so the answer is the null id.
    EXPECT_EQ(*c.GetEntryIdByDataFormat(&id, probe.Get(), CodecOperation_Encode), GUID_NULL_VALUE);
    EXPECT_EQ(*c.GetEntryIdByDataFormat(&id, nullptr, CodecOperation_Encode), GUID_NULL_VALUE);
}

TEST_F(CdfListTest, AddDataFormatRefusals) {
    compression_capabilities& c = Make();
    // The list has not been built here, so the entry counts below start from zero and reflect
    // these additions alone.
    CdfLists_t& lists = c.GetCdfLists();
    EXPECT_EQ(lists.AddDataFormat(nullptr), TLK_E_POINTER);
    Ref<IDataFormat> blank(host.NewDataFormat());
    EXPECT_EQ(lists.AddDataFormat(blank.Get()), TLK_E_INVALIDARG);
    Ref<IDataFormat> custom(host.NewDataFormat());
    custom->SetNumericProperty_ULong(DFA_VcId, 82);
    custom->SetTypedProperty_SignalStandard(DFA_SignalStandard, DF_SignalStandard_Custom);
    custom->SetNumericProperty_ULong(DFA_BufferWidth, 2048);
    // Width alone is not enough for a raster key. The missing height has its own result code,
    // separate from that for a missing id.
    EXPECT_EQ(lists.AddDataFormat(custom.Get()), kCdfRasterSizeUnreadable);
    custom->SetNumericProperty_ULong(DFA_BufferHeight, 1080);
    EXPECT_EQ(lists.AddDataFormat(custom.Get()), 0);
    EXPECT_EQ(c.GetEntryCount(), 1u);
    // The size is packed with the width in the upper 16 bits and the height in the lower: 2048 *
    // 65536 + 1080 = 134218808.
    EXPECT_EQ(lists.byRaster.count(RasterKey_t{82, (2048u << 16) | 1080u}), 1u);
    host.FailCall(ObjectKind::DataFormat, "Clone", 0);
    Ref<IDataFormat> other(c.CreateDataFormat(CompInfoTable[1]));
    EXPECT_EQ(lists.AddDataFormat(other.Get()), TLK_E_FAIL);
    // A refused clone must leave both the list and the key map as they were, with no entry that
    // can be reached through one but not the other.
    EXPECT_EQ(c.GetEntryCount(), 1u);
    EXPECT_EQ(lists.byResolution.size(), 0u);
}

CompInfo_t CustomTemplate(u32 vcId, u32 standard) {
    // Name and field count stay those of the 525-line "20:1" record whatever id is given, which is
    // why the formats with id 300 are also named "20:1".
    CompInfo_t r = CompInfoTable[0];
    r.vcId = vcId;
    r.signalStandard = DF_SignalStandard_t(standard);
    r.bufferWidth = r.storedWidth = r.activeWidth = 1920;
    r.bufferHeight = r.storedHeight = r.activeHeight = 1080;
    // The base value for scaling: it belongs to the template's area of 1920 x 1080 and grows in
    // proportion to the area of each derived size.
    r.attr0FE33945 = 1000;
    return r;
}

TEST_F(CdfListTest, CustomRasterRecordYieldsThreeSizesInItsPlace) {
    // The records are deliberately out of key order, with the 625-line one first, so the walk's
    // order can be seen to come from the keys and not from the table.
    const CompInfo_t table[] = {CompInfoTable[17], CustomTemplate(82, 1024), CompInfoTable[1],
                                CompInfoTable[0], CustomTemplate(300, 1024)};
    compression_capabilities& c = Make(true, true, table, 5);
    EXPECT_TRUE(c.CreateCDFList());
    // Three plain records give one format each and two templates give three each, nine in all.
    EXPECT_EQ(c.GetEntryCount(), 2u + 3 + 1 + 3);

    IDataFormat* io = nullptr;
    struct Step {
        u32 vcId, standard, width, height, activeHeight, scaled;
        const char* name;
    };
    // The last number is 1000 scaled by area and rounded down: 2048 x 1080 gives 1066.67 and so
    // 1066, 3840 x 2160 gives 4000, and 4096 x 2160 gives 4266.67 and so 4266. The plain records
    // keep their 0.
    const Step expected[] = {
        {75, 2, 720, 248, 243, 0, "10:1"},
        {82, 2, 720, 248, 243, 0, "20:1"},
        {82, 8, 720, 296, 288, 0, "20:1"},
        {82, 1024, 2048, 1080, 1080, 1066, "20:1"},
        {82, 1024, 3840, 2160, 2160, 4000, "20:1"},
        {82, 1024, 4096, 2160, 2160, 4266, "20:1"},
        {300, 1024, 2048, 1080, 1080, 1066, "20:1"},
        {300, 1024, 3840, 2160, 2160, 4000, "20:1"},
        {300, 1024, 4096, 2160, 2160, 4266, "20:1"},
    };
    for (const Step& s : expected) {
        ASSERT_EQ(c.GetDataFormats(&io), 0u);
        EXPECT_EQ(ReadULong(io, DFA_VcId), s.vcId);
        EXPECT_EQ(ReadStandard(io), s.standard);
        for (const GUID& g : {DFA_StoredWidth, DFA_ActiveWidth, DFA_BufferWidth})
            EXPECT_EQ(ReadULong(io, g), s.width);
        EXPECT_EQ(ReadULong(io, DFA_StoredHeight), s.height);
        EXPECT_EQ(ReadULong(io, DFA_BufferHeight), s.height);
        EXPECT_EQ(ReadULong(io, DFA_ActiveHeight), s.activeHeight);
        EXPECT_EQ(ReadULong(io, DFA_0FE33945), s.scaled);
        EXPECT_EQ(ReadText(io, DFA_Name), s.name);
    }
    EXPECT_EQ(c.GetDataFormats(&io), 29u);
    io->Release();

    // None at the template's own size; the sized ones by raster key.
    GUID id;
    // The template serves as a pattern alone; its size of 1920 x 1080 is not offered.
    EXPECT_EQ(*c.GetEntryIdByRaster(&id, 82, 1920, 1080, CodecOperation_Decode), GUID_NULL_VALUE);
    EXPECT_EQ(*c.GetEntryIdByRaster(&id, 82, 3840, 2160, CodecOperation_Decode), kComponentClass);
    IDataFormat* sized = nullptr;
    ASSERT_EQ(c.GetDataFormatByRaster(300, 4096, 2160, &sized), 0);
    EXPECT_EQ(ReadULong(sized, DFA_BufferWidth), 4096u);
    sized->Release();

    Ref<IDataFormat> probe(host.NewDataFormat());
    probe->SetNumericProperty_ULong(DFA_VcId, 82);
    probe->SetTypedProperty_SignalStandard(DFA_SignalStandard, DF_SignalStandard_Custom);
    probe->SetNumericProperty_ULong(DFA_BufferWidth, 2048);
    probe->SetNumericProperty_ULong(DFA_BufferHeight, 1080);
    // With id, custom standard and both buffer sizes present, the probe is matched through the
    // raster key.
    EXPECT_EQ(*c.GetEntryIdByDataFormat(&id, probe.Get(), CodecOperation_Encode), kComponentClass);
}

TEST_F(CdfListTest, CustomRasterRecords) {
    compression_capabilities& c = Make();
    const CompInfo_t templ = CustomTemplate(82, 1024);
    SharedCompInfo r;
    c.MakeCustomRasterCompInfo(&r, templ, 2047, 1080);
    // A width of 2047 gives an empty pointer, while a width of 256 is accepted further down, so
    // this is no lower limit on the width.
    EXPECT_EQ(r, nullptr);
    c.MakeCustomRasterCompInfo(&r, templ, 3840, 2160);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->attr0FE33945, 4000u);
    EXPECT_EQ(r->vcId, 82u);
    EXPECT_EQ(r->signalStandard, 1024u);
    EXPECT_STREQ(r->name, "20:1");
    EXPECT_EQ(r->fieldCount, templ.fieldCount);

    // The list starts with two records so that the size of 3 afterwards proves that the old
    // contents are replaced, not extended.
    std::vector<SharedCompInfo> list = {r, r};
    c.BuildCustomRasterList(templ, &list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->bufferWidth, 2048u);
    EXPECT_EQ(list[0]->bufferHeight, 1080u);
    EXPECT_EQ(list[0]->attr0FE33945, 1066u);
    EXPECT_EQ(list[1]->bufferWidth, 3840u);
    EXPECT_EQ(list[2]->storedWidth, 4096u);
    EXPECT_EQ(list[2]->activeHeight, 2160u);
    EXPECT_EQ(list[2]->attr0FE33945, 4266u);

    // The area products wrap at 32 bits.
    CompInfo_t wide = templ;
    wide.bufferWidth = 65536;
    wide.bufferHeight = 65537;  // product 65536 modulo 2^32
    wide.attr0FE33945 = 3;
    // The wrapped area gives 3 * 131072 / 65536 = 6. A 64-bit product would make the divisor over
    // four billion and the result 0.
    c.MakeCustomRasterCompInfo(&r, wide, 256, 512);  // area 131072: twice the template's
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->attr0FE33945, 6u);

    // A template without an area keeps its value; a scaled value beyond 32 bits saturates.
    CompInfo_t empty = templ;
    // A zero width makes the template's area 0. The value is then taken over unscaled, which
    // avoids a division by zero.
    empty.bufferWidth = 0;
    c.MakeCustomRasterCompInfo(&r, empty, 2048, 1080);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->attr0FE33945, 1000u);
    CompInfo_t tiny = templ;
    tiny.bufferWidth = tiny.bufferHeight = 1;
    // The scale factor is 4096 * 2160 = 8847360, far beyond what 32 bits can hold with this base.
    // The result stops at the maximum instead of wrapping.
    tiny.attr0FE33945 = 0xFFFFFFFF;
    c.MakeCustomRasterCompInfo(&r, tiny, 4096, 2160);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->attr0FE33945, 0xFFFFFFFFu);

    // An unterminated template name is cut to 255 characters.
    CompInfo_t unterminated = templ;
    // Overwrites the terminator too, so a copy that relied on finding one would run on into the
    // next member.
    std::memset(unterminated.name, 'x', sizeof(unterminated.name));
    c.MakeCustomRasterCompInfo(&r, unterminated, 2048, 1080);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::strlen(r->name), 255u);
}

TEST_F(CdfListTest, FindCompInfoOfAHostFormat) {
    compression_capabilities& c = Make();
    Ref<IDataFormat> probe(host.NewDataFormat());
    SharedCompInfo r;
    c.FindCompInfo(&r, probe.Get());
    EXPECT_EQ(r, nullptr);
    probe->SetNumericProperty_ULong(DFA_VcId, 32);
    probe->SetTypedProperty_SignalStandard(DFA_SignalStandard, DF_SignalStandard_525);
    c.FindCompInfo(&r, probe.Get());
    // For a plain standard the result points at the table's own record and not at a copy.
    EXPECT_EQ(r.get(), &CompInfoTable[10]);
    r.reset();  // never deletes the static record
    EXPECT_STREQ(CompInfoTable[10].name, "TQS70");
    probe->SetNumericProperty_ULong(DFA_VcId, 83);
    // A failed search leaves the output empty, and the caller learns of it through the pointer
    // alone.
    c.FindCompInfo(&r, probe.Get());
    EXPECT_EQ(r, nullptr);
    c.FindCompInfo(&r, nullptr);
    EXPECT_EQ(r, nullptr);

    const CompInfo_t table[] = {CustomTemplate(90, 1024)};
    compression_capabilities custom(host.Factory(), table, 1, kComponentClass, true, true);
    probe->SetNumericProperty_ULong(DFA_VcId, 90);
    probe->SetTypedProperty_SignalStandard(DFA_SignalStandard, DF_SignalStandard_Custom);
    probe->SetNumericProperty_ULong(DFA_BufferWidth, 1280);
    probe->SetNumericProperty_ULong(DFA_BufferHeight, 720);
    custom.FindCompInfo(&r, probe.Get());
    ASSERT_NE(r, nullptr);
    // The size comes from the host's format and not from the template's 1920 x 1080 or the three
    // listed sizes. This requires a new record, as the address check below confirms.
    EXPECT_EQ(r->bufferWidth, 1280u);
    EXPECT_EQ(r->storedHeight, 720u);
    EXPECT_NE(r.get(), &table[0]);

    c.NewCompInfo(&r, CompInfoTable[3]);
    ASSERT_NE(r, nullptr);
    // NewCompInfo copies the record it is given, in contrast to the search above, which hands back
    // the table's own record.
    EXPECT_NE(r.get(), &CompInfoTable[3]);
    EXPECT_EQ(r->vcId, 76u);
}

TEST_F(CdfListTest, AddCompInfoFilesOneRecord) {
    compression_capabilities& c = Make();
    EXPECT_TRUE(c.AddCompInfo(CompInfoTable[5]));
    // The second call finds the key already filed, merges class ids into that entry and still
    // reports success.
    EXPECT_TRUE(c.AddCompInfo(CompInfoTable[5]));  // merged
    EXPECT_EQ(c.GetEntryCount(), 1u);
    GUID id;
    EXPECT_EQ(*c.GetEntryIdByResolution(&id, 98, 2, CodecOperation_Encode), kComponentClass);
}

// One way for the host to refuse a step of the build.
struct Refusal {
    const char* what;
    // Runs on a new host before the build. The optional last argument of the failure calls lets
    // that many calls succeed first, so a refusal can strike in the middle of the list.
    std::function<void(StandInHost&)> inject;
};

// The parameter is an index into kRefusals, and the fixture's leak checks run again for each one.
class CdfListRefusalTest : public CdfListTest, public ::testing::WithParamInterface<int> {};

const Refusal kRefusals[] = {
    {"creation refused at once", [](StandInHost& h) { h.FailCreation(CLSID_DataFormat, TLK_E_OUTOFMEMORY); }},
    {"creation refused after ten", [](StandInHost& h) { h.FailCreation(CLSID_DataFormat, TLK_E_FAIL, 10); }},
    {"creation refused for the last", [](StandInHost& h) { h.FailCreation(CLSID_DataFormat, TLK_E_FAIL, 65); }},
    {"no update interface", [](StandInHost& h) { h.DisableInterface(ObjectKind::DataFormat, IID_DataFormatUpdate); }},
    {"no list interface", [](StandInHost& h) { h.DisableInterface(ObjectKind::DataFormat, IID_DataFormatList); }},
    {"list query without object", [](StandInHost& h) { h.SetQueryResult(ObjectKind::DataFormat, IID_DataFormatList, 0, false); }},
    {"not valid", [](StandInHost& h) { h.FailCall(ObjectKind::DataFormat, "IsValid", 0, 20); }},
    {"clone refused", [](StandInHost& h) { h.FailCall(ObjectKind::DataFormat, "Clone", 0, 30); }},
    {"key not readable", [](StandInHost& h) { h.FailCall(ObjectKind::DataFormat, "GetTypedProperty_ULong", 42, 5); }},
    {"standard not readable", [](StandInHost& h) { h.FailCall(ObjectKind::DataFormat, "GetTypedProperty_SignalStandard", 42); }},
};

TEST_P(CdfListRefusalTest, FailedBuildLeavesNothingAndIsBuiltAgain) {
    const Refusal& refusal = kRefusals[GetParam()];
    SCOPED_TRACE(refusal.what);
    compression_capabilities& c = Make();
    // Injected after construction, so the refusal hits the build and not the setup of the object.
    refusal.inject(host);
    EXPECT_FALSE(c.CreateCDFList());
    // Unlike a list that is empty because both directions are disabled, a failed build is not
    // recorded as done. That is what allows the later retry.
    EXPECT_FALSE(c.IsListBuilt());
    EXPECT_EQ(c.GetEntryCount(), 0u);
    EXPECT_TRUE(c.GetCdfLists().Empty());
    // Formats filed before the refusal are released too: with the clone refused after thirty,
    // those thirty entries must be gone.
    EXPECT_EQ(host.LiveObjects(ObjectKind::DataFormat), 0u) << host.DescribeLiveObjects();

    // The walk reports the failure, hands out nothing and leaks nothing.
    IDataFormat* io = nullptr;
    // The walk tries the build again, meets the same refusal and answers 1, not the 29 of an ended
    // list.
    EXPECT_EQ(c.GetDataFormats(&io), 1u);
    EXPECT_EQ(io, nullptr);
    EXPECT_EQ(host.LiveObjects(ObjectKind::DataFormat), 0u) << host.DescribeLiveObjects();

    // Once the host stops refusing, the next use builds the whole list.
    host.ClearFailures();
    CodecResult_t end = 0;
    const std::vector<Offered> seen = Walk(c, &end);
    EXPECT_EQ(seen.size(), 66u);
    EXPECT_EQ(end, 29u);
    EXPECT_TRUE(c.IsListBuilt());
    EXPECT_EQ(c.GetEntryCount(), 66u);
}

// The upper bound comes from the array and is exclusive, so a refusal added to it is run without a
// change here.
INSTANTIATE_TEST_SUITE_P(Refusals, CdfListRefusalTest,
                         ::testing::Range(0, int(sizeof(kRefusals) / sizeof(kRefusals[0]))));

TEST_F(CdfListTest, WalkFailuresAreMapped) {
    compression_capabilities& c = Make();
    // Built before any failure is injected, so that the cases below affect a step of the walk and
    // not the build.
    ASSERT_TRUE(c.CreateCDFList());
    IDataFormat* io = nullptr;
    ASSERT_EQ(c.GetDataFormats(&io), 0u);

    struct Case {
        const char* what;
        std::function<void()> inject;
        CodecResult_t expected;
    };
    // Of these answers just the 1 from GetNext counts as the end of the list and becomes 29. The
    // other cases answer 1, even where the host's own code was a success.
    const Case cases[] = {
        {"GetNext answers 1", [&] { host.FailCall(ObjectKind::DataFormat, "GetNext", 1); }, 29},
        {"GetNext fails", [&] { host.FailCall(ObjectKind::DataFormat, "GetNext", TLKResult(TLK_E_FAIL)); }, 1},
        // A positive answer is a success: without an interface it is one that gives nothing.
        {"list query answers 1 without an interface", [&] { host.SetQueryResult(ObjectKind::DataFormat, IID_DataFormatList, 1); }, 1},
        {"list query fails", [&] { host.DisableInterface(ObjectKind::DataFormat, IID_DataFormatList); }, 1},
        {"list query gives nothing", [&] { host.SetQueryResult(ObjectKind::DataFormat, IID_DataFormatList, 0, false); }, 1},
        {"format query fails", [&] { host.DisableInterface(ObjectKind::DataFormat, IID_DataFormat); }, 1},
        {"copy fails", [&] { host.FailCall(ObjectKind::DataFormat, "CopyTo", 1); }, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        k.inject();
        const u32 before = ReadULong(io, DFA_VcId);
        EXPECT_EQ(c.GetDataFormats(&io), k.expected);
        // Cleared before the object is read again, so the check sees its contents and not the
        // injected failure.
        host.ClearFailures();
        // The id alone cannot show whether the walk moved, because the first two formats both have
        // id 32. The check for standard 8 after the loop settles that.
        EXPECT_EQ(ReadULong(io, DFA_VcId), before);
    }
    // The walk goes on where it was.
    EXPECT_EQ(c.GetDataFormats(&io), 0u);
    EXPECT_EQ(ReadText(io, DFA_Name), "TQS70");
    EXPECT_EQ(ReadStandard(io), 8u);
    EXPECT_EQ(c.GetDataFormats(&io), 0u);
    EXPECT_EQ(ReadText(io, DFA_Name), "TQS70B");
    io->Release();

    // A refused clone of the first format is a failure, not a format.
    IDataFormat* fresh = nullptr;
    // With a null pointer the first format has to be cloned for the caller, so this refusal
    // strikes there and not in the copy step.
    host.FailCall(ObjectKind::DataFormat, "Clone", 0);
    EXPECT_EQ(c.GetDataFormats(&fresh), 1u);
    EXPECT_EQ(fresh, nullptr);
    host.ClearFailures();
}

TEST_F(CdfListTest, DestructionReleasesEveryEntry) {
    compression_capabilities& c = Make();
    ASSERT_TRUE(c.CreateCDFList());
    // The objects the records were first written to are already released; what lives on is one
    // clone for each entry.
    EXPECT_EQ(host.LiveObjects(ObjectKind::DataFormat), 66u);
    IDataFormat* io = nullptr;
    ASSERT_EQ(c.GetDataFormats(&io), 0u);
    // Destroys the list while the test still holds its own clone of the first format, which makes
    // 67 live objects just before this.
    caps.reset();
    // The host's object lives on until the host releases it, and with it the
    // successors its list position links to (every entry but the first).
    EXPECT_EQ(host.LiveObjects(ObjectKind::DataFormat), 66u);
    EXPECT_EQ(ReadText(io, DFA_Name), "TQS70");
    io->Release();
    // Releasing the held object frees its link, and the chain of successors goes with it.
    EXPECT_EQ(host.LiveObjects(ObjectKind::DataFormat), 0u);
}

}  // namespace
