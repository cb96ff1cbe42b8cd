// The stand-in host's own objects, used in-process (no plug-in involved).
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <thread>
#include <vector>

#include "plugin_loader.h"
#include "stand_in_host.h"

using namespace standin;

namespace {

// Fixed ids with no meaning to the host: two attribute keys, an interface id it does not answer,
// and a class id its factory does not know. kClassX also serves as plain data where a test stores
// an encoder class id.
constexpr GUID kAttrA = MakeGuid("11111111-2222-3333-4444-555555555555");
constexpr GUID kAttrB = MakeGuid("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE");
constexpr GUID kOtherIid = MakeGuid("01234567-89AB-CDEF-0123-456789ABCDEF");
constexpr GUID kClassX = MakeGuid("FEDCBA98-7654-3210-FEDC-BA9876543210");

// Asks the host's factory for an object and lets the Ref take over the reference that comes back,
// so the object goes when the Ref does. T merely types the pointer; `iid` decides which interface
// is requested, and the two have to fit together. On refusal the Ref is empty and the code is in
// `result`.
template <class T>
Ref<T> Create(StandInHost& h, const GUID& clsid, const GUID& iid, TLKResult* result = nullptr) {
    Ref<T> ref;
    TLKResult r = h.Factory()->CreateInstance(clsid, nullptr, iid, ref.OutVoid());
    if (result != nullptr) *result = r;
    return ref;
}

// Same pattern as Create, but through an existing object's QueryInterface. A successful query adds
// a reference to that object for as long as the returned Ref lives, so tests that check counts
// must include these Refs.
template <class T>
Ref<T> Query(ITLKUnknown* object, const GUID& iid, TLKResult* result = nullptr) {
    Ref<T> ref;
    TLKResult r = object->QueryInterface(iid, ref.OutVoid());
    if (result != nullptr) *result = r;
    return ref;
}

}  // namespace

// --- host object -----------------------------------------------------------
TEST(StandInHostObject, AnswersFactoryDebugChannelAndItself) {
    StandInHost h;
    TLKResult r;
    auto factory = Query<IComponentFactory>(h.Host(), IID_ComponentFactory, &r);
    EXPECT_EQ(r, TLK_OK);
    EXPECT_EQ(factory.Get(), h.Factory());
    // The counter shows references taken from outside: it is 1 for the Ref above and drops to 0
    // after the Reset calls below, although the host still has its factory.
    EXPECT_EQ(h.References(ObjectKind::ComponentFactory), 1u);
    auto debug = Query<IDebugSinkA>(h.Host(), IID_DebugSinkA, &r);
    EXPECT_EQ(r, TLK_OK);
    EXPECT_EQ(debug.Get(), h.DebugA());
    auto self = Query<ITLKUnknown>(h.Host(), IID_ITLKUnknown, &r);
    EXPECT_EQ(self.Get(), h.Host());
    EXPECT_EQ(h.References(ObjectKind::Host), 1u);

    // Starting from a non-null value makes the null check below meaningful: a refused query has to
    // overwrite the caller's pointer, not merely leave it alone.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(h.Host()->QueryInterface(kOtherIid, &out), TLK_E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(h.Host()->QueryInterface(IID_ComponentFactory, nullptr), TLK_E_INVALIDARG);

    // The Refs must be let go before the counters are read, since they would otherwise still be
    // counted as outstanding.
    factory.Reset();
    debug.Reset();
    self.Reset();
    EXPECT_EQ(h.OutstandingReferences(), 0u);
    EXPECT_EQ(h.References(ObjectKind::ComponentFactory), 0u);
}

TEST(StandInHostObject, QueriesCanBeSwitchedOffOrMadeToFail) {
    StandInHost h;
    // Two ways to break a query: a disabled interface answers TLK_E_NOINTERFACE, while a set
    // result hands back exactly the code given. Either way the Ref must stay empty.
    h.DisableInterface(ObjectKind::Host, IID_DebugSinkA);
    h.SetQueryResult(ObjectKind::Host, IID_ComponentFactory, TLKResult(0x80001234u));
    TLKResult r;
    auto debug = Query<IDebugSinkA>(h.Host(), IID_DebugSinkA, &r);
    EXPECT_EQ(r, TLK_E_NOINTERFACE);
    EXPECT_FALSE(debug);
    auto factory = Query<IComponentFactory>(h.Host(), IID_ComponentFactory, &r);
    EXPECT_EQ(r, TLKResult(0x80001234u));
    EXPECT_FALSE(factory);

    // Success without an object, and a positive success code with one.
    h.SetQueryResult(ObjectKind::Host, IID_ComponentFactory, TLK_OK, false);
    factory = Query<IComponentFactory>(h.Host(), IID_ComponentFactory, &r);
    EXPECT_EQ(r, TLK_OK);
    EXPECT_FALSE(factory);
    // The code and the object are set independently. 7 is not TLK_OK but, being positive, still
    // counts as success, so a caller that compares with TLK_OK instead of testing the sign would
    // wrongly drop the object.
    h.SetQueryResult(ObjectKind::Host, IID_ComponentFactory, 7, true);
    factory = Query<IComponentFactory>(h.Host(), IID_ComponentFactory, &r);
    EXPECT_EQ(r, 7);
    EXPECT_EQ(factory.Get(), h.Factory());
    EXPECT_EQ(h.References(ObjectKind::ComponentFactory), 1u);

    h.ClearFailures();
    debug = Query<IDebugSinkA>(h.Host(), IID_DebugSinkA, &r);
    EXPECT_EQ(r, TLK_OK);
    // Five queries were made: two for the debug channel and three for the factory. Refused ones
    // are logged too, and ClearFailures removes the rules but keeps the log.
    EXPECT_EQ(h.CountCalls(ObjectKind::Host, "QueryInterface"), 5u);
}

// --- component factory -----------------------------------------------------------
TEST(StandInFactory, CreatesEveryClassWithItsInterfaces) {
    // One row per class and interface pair. The data-format class has three rows because a single
    // object answers three interfaces besides ITLKUnknown.
    struct Case {
        GUID clsid;
        GUID iid;
        ObjectKind kind;
    };
    const Case cases[] = {
        {CLSID_PluginDefinition, IID_PluginDefinition, ObjectKind::PluginDefinition},
        {CLSID_ComponentDefinition, IID_ComponentDefinition, ObjectKind::ComponentDefinition},
        {CLSID_DataFormat, IID_DataFormat, ObjectKind::DataFormat},
        {CLSID_DataFormat, IID_DataFormatList, ObjectKind::DataFormat},
        {CLSID_DataFormat, IID_DataFormatUpdate, ObjectKind::DataFormat},
        {CLSID_IntermediateBuffer, IID_Buffer, ObjectKind::Buffer},
        {CLSID_DebugSinkB, IID_DebugSinkB, ObjectKind::DebugSinkB},
    };
    StandInHost h;
    for (const Case& c : cases) {
        SCOPED_TRACE(GuidText(c.clsid) + " " + GuidText(c.iid));
        TLKResult r;
        // The pointer belongs to the interface named by c.iid and is held through its ITLKUnknown
        // base, which lets one loop body serve every row.
        auto obj = Create<ITLKUnknown>(h, c.clsid, c.iid, &r);
        ASSERT_EQ(r, TLK_OK);
        ASSERT_TRUE(obj);
        EXPECT_EQ(KindOf(obj.Get()), c.kind);
        EXPECT_EQ(RefCountOf(obj.Get()), 1u);
        // Exactly 1 in each round: the previous round's Refs were released at the end of the loop
        // body, and the host's built-in objects are not part of this count.
        EXPECT_EQ(h.LiveObjects(), 1u);
        // Identity: every interface leads to the same ITLKUnknown.
        auto unk = Query<ITLKUnknown>(obj.Get(), IID_ITLKUnknown);
        EXPECT_EQ(IdOf(unk.Get()), IdOf(obj.Get()));
    }
    EXPECT_EQ(h.LiveObjects(), 0u);
    EXPECT_EQ(h.OutstandingReferences(), 0u);
}

TEST(StandInFactory, RefusalsLeaveOutNullAndNothingAlive) {
    StandInHost h;
    TLKResult r;
    auto a = Create<ITLKUnknown>(h, kClassX, IID_ITLKUnknown, &r);
    EXPECT_EQ(r, TLK_E_CLASSNOTAVAILABLE);
    EXPECT_FALSE(a);
    auto b = Create<ITLKUnknown>(h, CLSID_DataFormat, IID_Buffer, &r);
    EXPECT_EQ(r, TLK_E_NOINTERFACE);
    EXPECT_FALSE(b);
    auto c = Create<ITLKUnknown>(h, CLSID_IntermediateBuffer, IID_DataFormat, &r);
    EXPECT_EQ(r, TLK_E_NOINTERFACE);
    void* out = reinterpret_cast<void*>(1);
    // A non-null second argument asks for aggregation, which the factory refuses. `out` starts
    // non-null so that the check after it shows the pointer was cleared.
    EXPECT_EQ(h.Factory()->CreateInstance(CLSID_DataFormat, h.Host(), IID_DataFormat, &out),
              TLK_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(h.Factory()->CreateInstance(CLSID_DataFormat, nullptr, IID_DataFormat, nullptr),
              TLK_E_INVALIDARG);
    EXPECT_EQ(h.LiveObjects(), 0u);
    // Three requests named this class, but the aggregated one and the one with a null out pointer
    // were turned down before an object was made, hence 1 and not 3.
    EXPECT_EQ(h.Created(ObjectKind::DataFormat), 1u);  // made, refused the interface, gone
    EXPECT_EQ(h.CountCalls(ObjectKind::ComponentFactory, "CreateInstance"), 5u);
}

TEST(StandInFactory, CreationOfAClassFailsOnRequestAfterSomeSucceed) {
    StandInHost h;
    // The last argument is the number of creations let through before the failure sets in: with 2,
    // d1 and d2 succeed and d3 gets TLK_E_OUTOFMEMORY.
    h.FailCreation(CLSID_DataFormat, TLK_E_OUTOFMEMORY, 2);
    TLKResult r;
    auto d1 = Create<IDataFormat>(h, CLSID_DataFormat, IID_DataFormat, &r);
    EXPECT_EQ(r, TLK_OK);
    auto d2 = Create<IDataFormat>(h, CLSID_DataFormat, IID_DataFormat, &r);
    EXPECT_EQ(r, TLK_OK);
    auto d3 = Create<IDataFormat>(h, CLSID_DataFormat, IID_DataFormat, &r);
    EXPECT_EQ(r, TLK_E_OUTOFMEMORY);
    EXPECT_FALSE(d3);
    auto buffer = Create<IBuffer>(h, CLSID_IntermediateBuffer, IID_Buffer, &r);
    EXPECT_EQ(r, TLK_OK);  // other classes are unaffected
    EXPECT_EQ(h.LiveObjects(ObjectKind::DataFormat), 2u);
}

// --- typed attribute store ---------------------------------------------------------
TEST(StandInAttributes, ReadsAnswerByTheTypeTheValueWasWrittenWith) {
    StandInHost h;
    Ref<IDataFormat> df(h.NewDataFormat());
    // The cast selects the unsigned long overload, and that type is stored with the value. The
    // store's answers in these tests are 0 for success, 1 for a null pointer, 42 for a missing
    // attribute, 43 for a value of another type and 45 for a size that does not suffice.
    EXPECT_EQ(df->SetNumericProperty(kAttrA, tlk_ulong(720)), 0u);
    tlk_ulong ul = 0;
    EXPECT_EQ(df->GetTypedProperty(kAttrA, &ul), 0u);
    EXPECT_EQ(ul, 720u);

    // The variables are loaded with recognisable values first, so that the checks after a refused
    // read prove the output was left untouched. There is no conversion between types, even where
    // 720 would fit.
    tlk_long l = -5;
    EXPECT_EQ(df->GetTypedProperty(kAttrA, &l), 43u);  // written as unsigned long
    EXPECT_EQ(l, -5);
    u16 us = 9;
    EXPECT_EQ(df->GetTypedProperty(kAttrA, &us), 43u);
    EXPECT_EQ(us, 9);
    DF_SignalStandard_t ss = DF_SignalStandard_625;
    EXPECT_EQ(df->GetTypedProperty(kAttrA, &ss), 43u);
    EXPECT_EQ(ss, DF_SignalStandard_625);

    tlk_ulong missing = 77;
    EXPECT_EQ(df->GetTypedProperty(kAttrB, &missing), 42u);
    EXPECT_EQ(missing, 77u);
    // The overload is named outright because a bare nullptr could not choose between the getter's
    // pointer types.
    EXPECT_EQ(df->GetTypedProperty_ULong(kAttrA, nullptr), 1u);

    // Enumerations of distinct types do not mix, even with equal widths.
    EXPECT_EQ(df->SetTypedProperty(kAttrB, DF_SignalStandard_525), 0u);
    DF_ColorSpace_t cs = DF_ColorSpace_RGB;
    EXPECT_EQ(df->GetTypedProperty(kAttrB, &cs), 43u);
    // `ss` still holds DF_SignalStandard_625 from the refused read above, so finding 525
    // afterwards shows that this read really wrote it.
    EXPECT_EQ(df->GetTypedProperty(kAttrB, &ss), 0u);
    EXPECT_EQ(ss, DF_SignalStandard_525);

    // A later write with another type replaces value and type.
    EXPECT_EQ(df->SetNumericProperty(kAttrA, -1.5), 0u);
    EXPECT_EQ(df->GetTypedProperty(kAttrA, &ul), 43u);
    double d = 0;
    EXPECT_EQ(df->GetTypedProperty(kAttrA, &d), 0u);
    EXPECT_EQ(d, -1.5);
    // Looks into the stored entry directly instead of going through a getter, to confirm that the
    // type tag changed along with the value.
    EXPECT_EQ(AttributesOf(df.Get()).Find(kAttrA)->type, ValueType::Double);
}

TEST(StandInAttributes, EveryValueTypeRoundTripsInItsWidth) {
    StandInHost h;
    Ref<IBuffer> b(h.NewBuffer());
    int x = 0;
    // The cast to void* picks the pointer overload. What is stored is the address itself, so the
    // read must give back &x.
    EXPECT_EQ(b->SetTypedProperty(kAttrA, static_cast<void*>(&x)), 0u);
    void* p = nullptr;
    EXPECT_EQ(b->GetTypedProperty(kAttrA, &p), 0u);
    EXPECT_EQ(p, &x);
    EXPECT_EQ(b->SetTypedProperty(kAttrA, tlkTrue), 0u);
    _tlkBool flag = tlkFalse;
    EXPECT_EQ(b->GetTypedProperty(kAttrA, &flag), 0u);
    EXPECT_EQ(flag, tlkTrue);
    // Signedness is part of the type: -1 written as a 64-bit signed value is refused with 43 when
    // read as unsigned, although both have the same width. The char pair below checks the same for
    // 8 bits.
    EXPECT_EQ(b->SetNumericProperty(kAttrA, tlk_int64(-1)), 0u);
    tlk_int64 i64v = 0;
    EXPECT_EQ(b->GetTypedProperty(kAttrA, &i64v), 0u);
    EXPECT_EQ(i64v, -1);
    tlk_uint64 u64v = 0;
    EXPECT_EQ(b->GetTypedProperty(kAttrA, &u64v), 43u);
    EXPECT_EQ(b->SetNumericProperty(kAttrA, static_cast<signed char>(-3)), 0u);
    signed char sc = 0;
    EXPECT_EQ(b->GetTypedProperty(kAttrA, &sc), 0u);
    EXPECT_EQ(sc, -3);
    unsigned char uc = 0;
    EXPECT_EQ(b->GetTypedProperty(kAttrA, &uc), 43u);
    EXPECT_EQ(b->SetNumericProperty(kAttrA, i16(-300)), 0u);
    i16 s = 0;
    EXPECT_EQ(b->GetTypedProperty(kAttrA, &s), 0u);
    EXPECT_EQ(s, -300);
    // The getter writes only the width of its type.
    u8 bytes[8];
    // The attribute still holds the i16 written above, so the read may fill bytes[0] and bytes[1].
    // bytes[2] is the first byte past the value and has to keep the filler.
    std::memset(bytes, 0xAB, sizeof bytes);
    EXPECT_EQ(b->GetTypedProperty(kAttrA, reinterpret_cast<i16*>(bytes)), 0u);
    EXPECT_EQ(bytes[2], 0xAB);
}

TEST(StandInAttributes, TextRulesOfSizeAndCapacity) {
    StandInHost h;
    Ref<IDataFormat> df(h.NewDataFormat());
    // Written as the library writes names: the text with its 256-byte buffer size.
    char name[256] = "10:1";
    EXPECT_EQ(df->SetTypedProperty(kAttrA, name, 256), 0u);
    char buf[256];
    // `len` works both ways: on entry it is the capacity of the buffer, on success it becomes the
    // text length without the terminator. It must therefore be set again before each read, or the
    // previous length would act as the capacity.
    u32 len = 256;
    EXPECT_EQ(df->GetTypedProperty(kAttrA, buf, &len), 0u);
    EXPECT_EQ(len, 4u);
    EXPECT_STREQ(buf, "10:1");

    // Capacity must hold the terminator too.
    std::memset(buf, 'x', sizeof buf);
    // \"10:1\" has four characters and needs five bytes. Capacity 4 is refused with 45 and nothing
    // is copied, not even a shortened text; capacity 5 is just enough.
    len = 4;
    EXPECT_EQ(df->GetTypedProperty(kAttrA, buf, &len), 45u);
    EXPECT_EQ(len, 4u);
    EXPECT_EQ(buf[0], 'x');
    len = 5;
    EXPECT_EQ(df->GetTypedProperty(kAttrA, buf, &len), 0u);
    EXPECT_EQ(len, 4u);

    // A size shorter than the text keeps size - 1 characters.
    EXPECT_EQ(df->SetTypedProperty(kAttrB, "abcdef", 4), 0u);
    len = 256;
    EXPECT_EQ(df->GetTypedProperty(kAttrB, buf, &len), 0u);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(df->SetTypedProperty(kAttrB, nullptr, 4), 1u);
    // Size 0 has no room even for a terminator and is a size error, 45. A null text is a pointer
    // error, 1, whatever the size.
    EXPECT_EQ(df->SetTypedProperty(kAttrB, "abc", 0), 45u);
    EXPECT_EQ(df->GetTypedProperty(kAttrB, nullptr, &len), 1u);
    EXPECT_EQ(df->GetTypedProperty(kAttrB, buf, nullptr), 1u);

    // Text and numbers do not mix.
    tlk_ulong ul = 3;
    EXPECT_EQ(df->GetTypedProperty(kAttrA, &ul), 43u);
    EXPECT_EQ(ul, 3u);
    // Replaces the text by a number, so the text getter must now answer 43 and leave the capacity
    // in `len` as it was.
    df->SetNumericProperty(kAttrB, tlk_ulong(1));
    len = 256;
    EXPECT_EQ(df->GetTypedProperty(kAttrB, buf, &len), 43u);
    EXPECT_EQ(len, 256u);
    constexpr GUID kMissing = MakeGuid("99999999-9999-9999-9999-999999999999");
    EXPECT_EQ(df->GetTypedProperty(kMissing, buf, &len), 42u);
}

TEST(StandInAttributes, MemoryBufferDescribesItsBlock) {
    StandInHost h;
    u8 block[64];
    // The arguments after the block are its size, the row bytes and the field offset, and they
    // come back as attributes. The data pointer is the caller's own address, not a copy, so the
    // block must outlive the buffer; declared first, it is destroyed last.
    Ref<IBuffer> b(h.NewMemoryBuffer(block, sizeof block, 16, 32));
    void* p = nullptr;
    tlk_ulong size = 0, row = 0, offset = 0;
    EXPECT_EQ(b->GetTypedProperty(BDA_DataPointer, &p), 0u);
    EXPECT_EQ(b->GetTypedProperty(BDA_DataSize, &size), 0u);
    EXPECT_EQ(b->GetTypedProperty(BDA_RowBytes, &row), 0u);
    EXPECT_EQ(b->GetTypedProperty(BDA_FieldOffset, &offset), 0u);
    EXPECT_EQ(p, block);
    EXPECT_EQ(size, 64u);
    EXPECT_EQ(row, 16u);
    EXPECT_EQ(offset, 32u);
}

// --- data-format objects -----------------------------------------------------------
TEST(StandInDataFormat, ValidOnceDescribedUnlessMarked) {
    StandInHost h;
    Ref<IDataFormat> df(h.NewDataFormat());
    // Without a marking, validity follows from the content: no attributes gives 0, one attribute
    // gives 1. A marking overrides this in both directions, as the described-but-invalid and the
    // empty-but-valid object show.
    EXPECT_EQ(df->IsValid(), 0u);
    df->SetTypedProperty(kAttrA, DF_SignalStandard_525);
    EXPECT_EQ(df->IsValid(), 1u);
    EXPECT_TRUE(SetValidity(df.Get(), Validity::Invalid));
    EXPECT_EQ(df->IsValid(), 0u);
    Ref<IDataFormat> empty(h.NewDataFormat());
    SetValidity(empty.Get(), Validity::Valid);
    EXPECT_EQ(empty->IsValid(), 1u);
    Ref<IBuffer> buffer(h.NewBuffer());
    // The marking exists for data formats alone; for any other object SetValidity answers false.
    EXPECT_FALSE(SetValidity(buffer.Get(), Validity::Valid));
}

TEST(StandInDataFormat, CloneAndCopyToCarryAttributesIdsAndNextLink) {
    StandInHost h;
    Ref<IDataFormat> a(h.NewDataFormat());
    Ref<IDataFormat> b(h.NewDataFormat());
    a->SetNumericProperty(kAttrA, tlk_ulong(75));
    a->SetTypedProperty(kAttrB, "2:1s", 256);
    auto aList = Query<IDataFormatList>(a.Get(), IID_DataFormatList);
    auto bList = Query<IDataFormatList>(b.Get(), IID_DataFormatList);
    aList->SetEncoderClassId(kClassX);
    // The link holds its own reference on the successor, which keeps b alive even if nobody else
    // does. The counts and the release order further down depend on it.
    EXPECT_EQ(aList->SetNext(bList.Get()), TLK_OK);
    EXPECT_EQ(RefCountOf(b.Get()), 3u);  // b, bList, a's link

    // Clone hands over an object that already carries one reference, and the Ref takes it without
    // adding another, hence the count of 1 below.
    Ref<IDataFormat> clone(a->Clone());
    ASSERT_TRUE(clone);
    EXPECT_NE(IdOf(clone.Get()), IdOf(a.Get()));
    EXPECT_EQ(RefCountOf(clone.Get()), 1u);
    EXPECT_TRUE(AttributesOf(clone.Get()) == AttributesOf(a.Get()));
    auto cList = Query<IDataFormatList>(clone.Get(), IID_DataFormatList);
    // Filled with an unrelated id so that the reads below must overwrite it. The encoder id was
    // set on the source and is carried over; the decoder id was never set and reads as the null
    // GUID.
    GUID id = kAttrA;
    EXPECT_EQ(cList->GetEncoderClassId(&id), TLK_OK);
    EXPECT_EQ(id, kClassX);
    EXPECT_EQ(cList->GetDecoderClassId(&id), TLK_OK);
    EXPECT_EQ(id, GUID_NULL_VALUE);
    Ref<IDataFormatList> next;
    EXPECT_EQ(cList->GetNext(next.Out()), TLK_OK);
    EXPECT_EQ(IdOf(next.Get()), IdOf(b.Get()));
    // Gives up the reference on b so that the next call to Out starts from an empty Ref.
    next.Reset();

    // CopyTo replaces the target's description.
    Ref<IDataFormat> target(h.NewDataFormat());
    // The target already has kAttrB, as a double. Equality with the source afterwards proves that
    // the old entry was replaced by the text and that nothing was merged.
    target->SetNumericProperty(kAttrB, 2.0);
    EXPECT_EQ(a->CopyTo(target.Get()), TLK_OK);
    EXPECT_TRUE(AttributesOf(target.Get()) == AttributesOf(a.Get()));
    auto tList = Query<IDataFormatList>(target.Get(), IID_DataFormatList);
    EXPECT_EQ(tList->GetNext(next.Out()), TLK_OK);
    EXPECT_EQ(IdOf(next.Get()), IdOf(b.Get()));
    next.Reset();
    EXPECT_EQ(a->CopyTo(nullptr), TLK_E_POINTER);
    EXPECT_EQ(a->CopyTo(a.Get()), TLK_OK);

    // b has no successor: GetNext answers 1 with null.
    IDataFormatList* none = bList.Get();
    // `none` starts out non-null to show that the end of the list also clears the pointer. The
    // answer 1 is not an error code, so callers must test for it before using the result.
    EXPECT_EQ(bList->GetNext(&none), 1);
    EXPECT_EQ(none, nullptr);
    // A link holds a reference, so an object linked to itself could never reach a count of zero.
    EXPECT_EQ(bList->SetNext(bList.Get()), TLK_E_INVALIDARG);

    // b outlives its own Reset: the clone and the target still link to it, so it goes when the
    // last of them does. The list Refs have to go as well, because each keeps its object alive.
    aList.Reset();
    bList.Reset();
    cList.Reset();
    tList.Reset();
    a.Reset();
    b.Reset();
    clone.Reset();
    target.Reset();
    EXPECT_EQ(h.LiveObjects(), 0u) << h.DescribeLiveObjects();
    EXPECT_EQ(h.OutstandingReferences(), 0u);
}

TEST(StandInDataFormat, WalkingAListByCopyingEachSuccessorIntoOneObject) {
    // The way a host walks a list it is handed: copy the next entry into the
    // object it holds, until GetNext answers 1.
    StandInHost h;
    std::vector<Ref<IDataFormat>> entries;
    for (u32 i = 0; i < 4; ++i) {
        entries.emplace_back(h.NewDataFormat());
        entries.back()->SetNumericProperty(kAttrA, tlk_ulong(100 + i));
    }
    // Three links join the four entries. The last one gets no successor, which is what ends the
    // walk below.
    for (u32 i = 0; i + 1 < 4; ++i) {
        auto from = Query<IDataFormatList>(entries[i].Get(), IID_DataFormatList);
        auto to = Query<IDataFormatList>(entries[i + 1].Get(), IID_DataFormatList);
        from->SetNext(to.Get());
    }
    // The walk overwrites the object it holds at every step, so it starts from a copy to leave the
    // first entry as it is.
    Ref<IDataFormat> walker(entries[0]->Clone());
    std::vector<tlk_ulong> seen;
    for (;;) {
        tlk_ulong v = 0;
        EXPECT_EQ(walker->GetTypedProperty(kAttrA, &v), 0u);
        seen.push_back(v);
        auto list = Query<IDataFormatList>(walker.Get(), IID_DataFormatList);
        // Keeps the successor referenced while CopyTo replaces the walker's description, including
        // the link through which the successor was found.
        Ref<IDataFormatList> next;
        TLKResult r = list->GetNext(next.Out());
        if (r == 1) break;
        ASSERT_EQ(r, TLK_OK);
        auto nextFormat = Query<IDataFormat>(next.Get(), IID_DataFormat);
        // CopyTo brings the successor's next link along with its attributes, and that alone moves
        // the walk forward. The walker's value goes 100, 101, 102, 103; the copy of the last entry
        // has no link, so GetNext then answers 1.
        ASSERT_EQ(nextFormat->CopyTo(walker.Get()), TLK_OK);
    }
    EXPECT_EQ(seen, (std::vector<tlk_ulong>{100, 101, 102, 103}));
    entries.clear();
    walker.Reset();
    EXPECT_EQ(h.LiveObjects(), 0u) << h.DescribeLiveObjects();
}

TEST(StandInDataFormat, UpdatesAreCountedAndLogged) {
    StandInHost h;
    Ref<IDataFormatUpdate> u = Create<IDataFormatUpdate>(h, CLSID_DataFormat, IID_DataFormatUpdate);
    EXPECT_EQ(u->BeginUpdate(), TLK_OK);
    auto df = Query<IDataFormat>(u.Get(), IID_DataFormat);
    df->SetNumericProperty(kAttrA, tlk_ulong(1));
    EXPECT_EQ(u->EndUpdate(), TLK_OK);
    EXPECT_EQ(UpdatesOf(df.Get()).begin, 1u);
    EXPECT_EQ(UpdatesOf(df.Get()).end, 1u);
    std::vector<std::string> methods;
    // The log keeps the order of calls. It contains the query made by the Query helper but neither
    // the AddRef and Release calls nor the interface request made during creation, which is why
    // BeginUpdate comes first.
    for (const auto& c : h.Calls(ObjectKind::DataFormat)) methods.push_back(c.method);
    EXPECT_EQ(methods, (std::vector<std::string>{"BeginUpdate", "QueryInterface",
                                                 "SetNumericProperty_ULong", "EndUpdate"}));
    // Calls are logged under the name of the overload that ran, not the shared name used at the
    // call site. Filters and failure rules need that full name.
    auto set = h.Calls(ObjectKind::DataFormat, "SetNumericProperty_ULong");
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].slot, 38u);
    EXPECT_EQ(set[0].guid, kAttrA);
}

TEST(StandInDataFormat, InjectedFailuresOfItsSlots) {
    StandInHost h;
    Ref<IDataFormat> df(h.NewDataFormat());
    df->SetNumericProperty(kAttrA, tlk_ulong(5));
    // The injected value is shaped by what the method returns: Clone returns a pointer and so
    // gives null, while IsValid below returns the given 0 directly although the object has an
    // attribute.
    h.FailCall(ObjectKind::DataFormat, "Clone", 1);
    EXPECT_EQ(df->Clone(), nullptr);
    h.FailCall(ObjectKind::DataFormat, "IsValid", 0);
    EXPECT_EQ(df->IsValid(), 0u);
    // The last argument lets one call through before the failure starts. `v` is cleared between
    // the two reads so that the final 0 shows the failing read wrote nothing.
    h.FailCall(ObjectKind::DataFormat, "GetTypedProperty_ULong", 42, 1);
    tlk_ulong v = 0;
    EXPECT_EQ(df->GetTypedProperty(kAttrA, &v), 0u);  // the first one succeeds
    v = 0;
    EXPECT_EQ(df->GetTypedProperty(kAttrA, &v), 42u);
    EXPECT_EQ(v, 0u);
    h.DisableInterface(ObjectKind::DataFormat, IID_DataFormatList);
    TLKResult r;
    auto list = Query<IDataFormatList>(df.Get(), IID_DataFormatList, &r);
    EXPECT_EQ(r, TLK_E_NOINTERFACE);
    // Creation through the factory is not affected by a query rule.
    auto created = Create<IDataFormatList>(h, CLSID_DataFormat, IID_DataFormatList, &r);
    EXPECT_EQ(r, TLK_OK);
    h.ClearFailures();
    // Clearing the rules brings back the real answer, since the failures never touched the stored
    // attribute.
    EXPECT_EQ(df->IsValid(), 1u);
    EXPECT_EQ(h.LiveObjects(ObjectKind::DataFormat), 2u);
}

// --- debug channels ------------------------------------------------------------------
namespace {
// WriteFormat takes a va_list, so a variadic wrapper is needed to build one from ordinary
// arguments. FormatB does the same for the other channel.
i32 FormatA(IDebugSinkA* a, u32 level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    i32 r = a->WriteFormat(level, format, args);
    va_end(args);
    return r;
}
i32 FormatB(IDebugSinkB* b, u32 level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    i32 r = b->WriteFormat(level, format, args);
    va_end(args);
    return r;
}
// Hands one argument list to both channels in turn, as a component does.
void FormatBoth(IDebugSinkA* a, IDebugSinkB* b, const char* format, ...) {
    va_list args;
    va_start(args, format);
    a->WriteFormat(1, format, args);
    // The same list is passed a second time without being restarted. That works only if the first
    // channel formats from its own copy, because a va_list that a callee has read from cannot be
    // used again.
    b->WriteFormat(1, format, args);
    va_end(args);
}
}  // namespace

TEST(StandInDebug, BothChannelsRecordTextsWithLevelAndChannel) {
    StandInHost h;
    // Channel A comes with the host, whereas channel B is an ordinary object that has to be
    // created through the factory. Both write into the same list of texts.
    auto b = Create<IDebugSinkB>(h, CLSID_DebugSinkB, IID_DebugSinkB);
    ASSERT_TRUE(b);
    EXPECT_EQ(h.DebugA()->WriteText(1, "Configure Codec Failed.\n"), 0);
    EXPECT_EQ(FormatA(h.DebugA(), 1, "JPEG:Codec Decode Error %d\n", -3), 0);
    EXPECT_EQ(b->WriteText(2, "plain"), 0);
    EXPECT_EQ(FormatB(b.Get(), 1, "%s=%u", "size", 512000u), 0);
    FormatBoth(h.DebugA(), b.Get(), "%d,%d", 7, 8);

    auto texts = h.DebugTexts();
    // Four single writes plus one from each channel in FormatBoth. Channel B has three of them:
    // the plain text, the size and the shared pair.
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[0].channel, 'A');
    EXPECT_FALSE(texts[0].formatted);
    EXPECT_EQ(texts[1].text, "JPEG:Codec Decode Error -3\n");
    EXPECT_TRUE(texts[1].formatted);
    EXPECT_EQ(texts[2].channel, 'B');
    EXPECT_EQ(texts[2].level, 2u);
    EXPECT_EQ(texts[3].text, "size=512000");
    EXPECT_EQ(texts[4].text, "7,8");
    EXPECT_EQ(texts[5].text, "7,8");  // the caller's list is not consumed
    EXPECT_EQ(h.DebugTexts('B').size(), 3u);
    // The log joins the texts in the order written and adds no prefix. The first text is 24
    // characters long, counting its newline.
    EXPECT_EQ(h.DebugLog().substr(0, 24), "Configure Codec Failed.\n");
    auto slots = h.Calls(ObjectKind::DebugSinkA);
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_EQ(slots[0].slot, 3u);
    EXPECT_EQ(slots[1].slot, 7u);
}

// --- definitions -----------------------------------------------------------------------
TEST(StandInDefinitions, DescriptionCallsAreRecordedExactly) {
    StandInHost h;
    constexpr GUID kPlugin = MakeGuid("16D5A5B7-D9C3-4A50-8397-D946EDB4DDAF");
    constexpr GUID kVendor = MakeGuid("15B67E7A-7FC5-11D6-B0F5-00306542A024");
    {
        // Lives in an inner scope so that the definition is released before its record is read:
        // the host keeps the record and marks it as no longer alive.
        auto d = Create<IPluginDefinition>(h, CLSID_PluginDefinition, IID_PluginDefinition);
        char16_t file[] = u"CMOrvuJPEGCodec.plg";
        EXPECT_EQ(d->Describe(&kPlugin, 2, nullptr, file, &kVendor, u"Orvu Technology, Inc.", 1, 1),
                  TLK_OK);
        // Changing the caller's array after the call would show up in the record below if the host
        // had kept the pointer instead of the characters.
        file[0] = u'X';  // the host keeps its own copy
        EXPECT_EQ(d->SetNames(&kVendor, nullptr, u"JPEG Codec Plugin", 0xFFFFFFFFu), TLK_OK);
    }
    auto defs = h.PluginDefinitions();
    ASSERT_EQ(defs.size(), 1u);
    EXPECT_FALSE(defs[0].alive);
    EXPECT_EQ(defs[0].order, (std::vector<std::string>{"Describe", "SetNames"}));
    ASSERT_EQ(defs[0].describe.size(), 1u);
    const auto& d = defs[0].describe[0];
    EXPECT_EQ(d.pluginId, kPlugin);
    EXPECT_EQ(d.value1, 2u);
    EXPECT_EQ(d.reserved, nullptr);
    EXPECT_EQ(d.fileName, std::u16string(u"CMOrvuJPEGCodec.plg"));
    EXPECT_EQ(d.vendorId, kVendor);
    EXPECT_EQ(ToUtf8(*d.company), "Orvu Technology, Inc.");
    EXPECT_EQ(d.value2, 1u);
    EXPECT_EQ(d.value3, 1u);
    const auto& n = defs[0].names.at(0);
    EXPECT_EQ(n.firstId, kVendor);
    // A null id is recorded as absent, which keeps it distinct from an id whose bytes are zero.
    EXPECT_FALSE(n.secondId.has_value());
    EXPECT_EQ(n.value, 0xFFFFFFFFu);

    auto c = Create<IComponentDefinition>(h, CLSID_ComponentDefinition, IID_ComponentDefinition);
    EXPECT_EQ(c->Describe(&kPlugin, &kVendor, 2, nullptr, &kPlugin, u"JPEG Codec"), TLK_OK);
    auto cdefs = h.ComponentDefinitions();
    ASSERT_EQ(cdefs.size(), 1u);
    // Unlike the plug-in definition above, `c` is still held here, so its record reads as alive.
    EXPECT_TRUE(cdefs[0].alive);
    EXPECT_EQ(cdefs[0].describe.at(0).name, std::u16string(u"JPEG Codec"));
    EXPECT_EQ(cdefs[0].describe.at(0).value, 2u);
    auto log = h.Calls(ObjectKind::ComponentDefinition, "Describe");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].slot, 6u);
    const std::string& args = log[0].args;
    // rfind with position 0 tests for a prefix. Prefix and tail are compared separately so that
    // the text logged for the null fourth argument, which lies between them, is not pinned down.
    EXPECT_EQ(args.rfind(GuidText(kPlugin) + ", " + GuidText(kVendor) + ", 0x00000002, ", 0), 0u)
        << args;
    const std::string tail = ", " + GuidText(kPlugin) + ", \"JPEG Codec\"";
    EXPECT_EQ(args.substr(args.size() - tail.size()), tail) << args;
}

TEST(StandInDefinitions, SlotsFailWithTheChosenCode) {
    StandInHost h;
    // Failure codes are passed as u32 whatever the method returns, hence the cast; the caller gets
    // them back as a TLKResult.
    h.FailCall(ObjectKind::PluginDefinition, "SetNames", u32(TLK_E_FAIL));
    h.FailCall(ObjectKind::ComponentDefinition, "Describe", 0x80000123u);
    auto d = Create<IPluginDefinition>(h, CLSID_PluginDefinition, IID_PluginDefinition);
    // Describe has no failure rule on this kind of object, so it succeeds even with nothing but
    // null and zero arguments. The SetNames rule affects that one method.
    EXPECT_EQ(d->Describe(nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0, 0), TLK_OK);
    EXPECT_EQ(d->SetNames(nullptr, nullptr, u"x", 0), TLK_E_FAIL);
    auto c = Create<IComponentDefinition>(h, CLSID_ComponentDefinition, IID_ComponentDefinition);
    EXPECT_EQ(c->Describe(nullptr, nullptr, 0, nullptr, nullptr, nullptr), TLKResult(0x80000123u));
    // The log records the injected code as the call's result, so a test can see what the caller
    // was told.
    EXPECT_EQ(h.Calls(ObjectKind::PluginDefinition, "SetNames").at(0).result, TLK_E_FAIL);
}

// --- counters ------------------------------------------------------------------------------
TEST(StandInCounters, LiveObjectsAndReferencesFollowEveryRelease) {
    // This total spans every host in the process, so it is compared with a starting value and not
    // with zero.
    u32 before = TotalLiveObjects();
    {
        StandInHost h;
        EXPECT_EQ(TotalLiveObjects(), before + 3);  // host object, factory, channel A
        IDataFormat* df = h.NewDataFormat();
        IBuffer* b = h.NewBuffer();
        EXPECT_EQ(h.LiveObjects(), 2u);
        // References and objects are counted separately. Two objects with one reference each give
        // 2; the AddRef below raises the references to 3 while the objects stay at 2.
        EXPECT_EQ(h.OutstandingReferences(), 2u);
        EXPECT_EQ(df->AddRef(), 2u);
        EXPECT_EQ(h.OutstandingReferences(), 3u);
        EXPECT_EQ(df->Release(), 1u);
        EXPECT_EQ(df->Release(), 0u);
        EXPECT_EQ(h.LiveObjects(ObjectKind::DataFormat), 0u);
        IComponentFactory* f = nullptr;
        h.Host()->QueryInterface(IID_ComponentFactory, reinterpret_cast<void**>(&f));
        // One reference on the buffer and one on the factory. The factory is built in, so it adds
        // to the references but not to LiveObjects, which stays at 1.
        EXPECT_EQ(h.OutstandingReferences(), 2u);
        EXPECT_EQ(h.LiveObjects(), 1u);
        f->Release();
        b->Release();
        EXPECT_EQ(h.LiveObjects(), 0u);
        EXPECT_EQ(h.OutstandingReferences(), 0u);
        // Created is a running total and does not fall when objects are released.
        EXPECT_EQ(h.Created(ObjectKind::Buffer), 1u);
    }
    EXPECT_EQ(TotalLiveObjects(), before);
}

TEST(StandInCounters, ReferencesCountedFromManyThreadsAtOnce) {
    StandInHost h;
    // The one reference held here keeps the object alive throughout. Every thread pairs its AddRef
    // with a Release, so the count must return to exactly 1; a counter that was not atomic could
    // lose updates under this load.
    IDataFormat* df = h.NewDataFormat();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([df] {
            for (int i = 0; i < 20000; ++i) {
                df->AddRef();
                df->Release();
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(RefCountOf(df), 1u);
    EXPECT_EQ(df->Release(), 0u);
    EXPECT_EQ(h.LiveObjects(), 0u);
}

TEST(StandInCounters, ObjectsOutliveTheirHostWhileReferenced) {
    IDataFormat* df;
    {
        StandInHost h;
        df = h.NewDataFormat();
    }
    // The host has been destroyed by now, so the calls that follow must work from the object's own
    // state.
    EXPECT_TRUE(IsStandInObject(df));
    df->SetNumericProperty(kAttrA, tlk_ulong(1));
    EXPECT_EQ(df->IsValid(), 1u);
    EXPECT_EQ(df->Release(), 0u);
    // The count has reached 0 and the object is gone, so this check has to manage without reading
    // through df.
    EXPECT_FALSE(IsStandInObject(df));
}

// --- loader ----------------------------------------------------------------------------------
TEST(StandInLoader, MissingFileFailsWithAText) {
    PluginModule m;
    EXPECT_FALSE(m.Load("/nonexistent/dir/CMOrvuJPEGCodec.plg"));
    EXPECT_FALSE(m.Loaded());
    // The message must name the path that was tried, and a failed load must leave the entry points
    // null so that a caller can test them.
    EXPECT_NE(m.Error().find("/nonexistent/dir"), std::string::npos);
    EXPECT_EQ(m.Startup, nullptr);
}

TEST(StandInLoader, BuiltPluginResolvesAllSixExports) {
    PluginModule m;
    // Stops the test on failure, because the entry points below are filled in by a successful
    // load.
    ASSERT_TRUE(m.Load(TestPluginPath())) << m.Error();
    EXPECT_NE(m.Startup, nullptr);
    EXPECT_NE(m.Shutdown, nullptr);
    EXPECT_NE(m.RegisterPlugin, nullptr);
    EXPECT_NE(m.RegisterComponent, nullptr);
    EXPECT_NE(m.GetClassFactory, nullptr);
    EXPECT_NE(m.CanUnloadNow, nullptr);
    m.Unload();
    EXPECT_FALSE(m.Loaded());
}

TEST(StandInLoader, PathNextToProgram) {
    // Keeps everything up to the last separator, slash or backslash, and puts the file name after
    // it. A program name without a directory yields the current one, \"./\".
    EXPECT_EQ(PluginPathNextToProgram("/a/b/orvu-host", "x.plg"), "/a/b/x.plg");
    EXPECT_EQ(PluginPathNextToProgram("C:\\dir\\orvu-host.exe", "x.plg"), "C:\\dir\\x.plg");
    EXPECT_EQ(PluginPathNextToProgram("orvu-host", "x.plg"), "./x.plg");
}

TEST(StandInTexts, GuidAndUtf8) {
    EXPECT_EQ(GuidText(MakeGuid("98E874E8-EA40-42A1-90CF-7304D141B5FF")),
              "{98E874E8-EA40-42A1-90CF-7304D141B5FF}");
    // Covers UTF-8 sequences of one to four bytes. The last character takes two UTF-16 units, a
    // surrogate pair, which must be joined before encoding to give the single sequence F0 9F 98
    // 80.
    EXPECT_EQ(ToUtf8(u"Orvu \u00e9\u20ac\U0001F600"), "Orvu \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
}

TEST(StandInDataFormat, FailuresForOneAttributeLeaveTheOthersAlone) {
    StandInHost h;
    Ref<IDataFormat> df(h.NewDataFormat());
    df->SetNumericProperty(kAttrA, tlk_ulong(2048));
    df->SetNumericProperty(kAttrB, tlk_ulong(1080));
    h.FailCall(ObjectKind::DataFormat, "GetTypedProperty_ULong", 99);
    // A rule for one attribute takes precedence over the general rule for the same method. This
    // holds even for the call it lets through: the first read of kAttrB succeeds instead of
    // falling back to 99, and the second gets 42.
    h.FailCallFor(ObjectKind::DataFormat, "GetTypedProperty_ULong", kAttrB, 42, 1);
    tlk_ulong v = 0;
    EXPECT_EQ(df->GetTypedProperty(kAttrA, &v), 99u);  // the general rule
    EXPECT_EQ(df->GetTypedProperty(kAttrB, &v), 0u);   // its own rule lets one through
    EXPECT_EQ(v, 1080u);
    v = 0;
    EXPECT_EQ(df->GetTypedProperty(kAttrB, &v), 42u);
    EXPECT_EQ(v, 0u);
    // A rule for an attribute of the setter.
    h.FailCallFor(ObjectKind::DataFormat, "SetNumericProperty_ULong", kAttrA, 7);
    EXPECT_EQ(df->SetNumericProperty(kAttrA, tlk_ulong(1)), 7u);
    EXPECT_EQ(df->SetNumericProperty(kAttrB, tlk_ulong(1)), 0u);
    h.ClearFailures();
    EXPECT_EQ(df->GetTypedProperty(kAttrA, &v), 0u);
    EXPECT_EQ(v, 2048u);  // the refused write changed nothing
}

TEST(StandInDataFormat, CopiesCarryTheValidityMarking) {
    StandInHost h;
    Ref<IDataFormat> source(h.NewDataFormat());
    source->SetNumericProperty(kAttrA, tlk_ulong(1));
    Ref<IDataFormat> walker(h.NewDataFormat());
    // The marking belongs to what CopyTo replaces. The source is unmarked and has an attribute, so
    // the walker's Invalid disappears and it reads as valid; a stale marking would otherwise spoil
    // a walk that reuses one object.
    SetValidity(walker.Get(), Validity::Invalid);
    EXPECT_EQ(walker->IsValid(), 0u);
    EXPECT_EQ(source->CopyTo(walker.Get()), TLK_OK);
    EXPECT_EQ(walker->IsValid(), 1u);  // it now describes the source's format
    SetValidity(source.Get(), Validity::Invalid);
    Ref<IDataFormat> clone(source->Clone());
    EXPECT_EQ(clone->IsValid(), 0u);
}

TEST(StandInHostObject, ObjectsOfAKindAreListedInCreationOrder) {
    StandInHost h;
    Ref<IBuffer> a(h.NewBuffer());
    // Created between the two buffers to show that the listing filters by kind and still keeps the
    // order of creation.
    Ref<IDataFormat> df(h.NewDataFormat());
    Ref<IBuffer> b(h.NewBuffer());
    auto buffers = h.Objects(ObjectKind::Buffer);
    ASSERT_EQ(buffers.size(), 2u);
    EXPECT_EQ(IdOf(buffers[0]), IdOf(a.Get()));
    EXPECT_EQ(IdOf(buffers[1]), IdOf(b.Get()));
    // The listed pointers carry no reference of their own, so they must not be released and are
    // good only while someone else holds the object.
    EXPECT_EQ(RefCountOf(buffers[0]), 1u);
    EXPECT_EQ(h.Objects(ObjectKind::Host).size(), 1u);
}

TEST(StandInLoader, EnvironmentNamesThePluginForTests) {
    // The first argument wins if it has any text. Null and empty both count as unset and fall back
    // to the second, and with neither given the result is an empty path, not a failure.
    EXPECT_EQ(PluginPathFrom("/elsewhere/p.plg", "/built/p.plg"), "/elsewhere/p.plg");
    EXPECT_EQ(PluginPathFrom("", "/built/p.plg"), "/built/p.plg");
    EXPECT_EQ(PluginPathFrom(nullptr, "/built/p.plg"), "/built/p.plg");
    EXPECT_EQ(PluginPathFrom(nullptr, nullptr), "");
}
