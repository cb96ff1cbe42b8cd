// The component base on the stand-in host: its debug channels, the rules of
// InitializeInstance and the generic accessors of an empty registry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/cm_unknown.h"
#include "stand_in_host.h"

namespace {

using standin::ObjectKind;
using standin::StandInHost;

// Opens the base's inner state to the tests: the using-declaration makes componentClassId writable
// from outside, and the accessors report whether a sink is held for either channel.
class BareComponent : public CCMUnknown {
public:
    BareComponent() : CCMUnknown(nullptr) {}
    using CCMUnknown::componentClassId;
    bool HasChannelA() const { return !debugSinkA.IsNull(); }
    bool HasChannelB() const { return !debugSinkB.IsNull(); }
    ITLKUnknown* Host() const { return host; }
};

std::vector<std::string> Texts(const StandInHost& host, char channel) {
    std::vector<std::string> texts;
    for (const auto& t : host.DebugTexts(channel)) texts.push_back(t.text);
    return texts;
}

}  // namespace

// The component lives in an inner scope so that its destructor has released the host and both
// sinks before the live objects and outstanding references are counted.
TEST(ComponentBase, InitialisationTakesBothChannels) {
    StandInHost host;
    {
        BareComponent component;
        EXPECT_EQ(component.InitializeInstance(host.Host()), TLK_OK);
        EXPECT_TRUE(component.HasChannelA());
        EXPECT_TRUE(component.HasChannelB());
        EXPECT_EQ(component.Host(), host.Host());
        component.DebugMessage(1, "one\n");
        component.DebugMessage(2, "two\n");  // channel B only
        component.DebugPrintf(1, "JPEG:Codec Decode Error %d\n", -5);
        EXPECT_EQ(Texts(host, 'A'), (std::vector<std::string>{"one\n", "JPEG:Codec Decode Error -5\n"}));
        EXPECT_EQ(Texts(host, 'B'),
                  (std::vector<std::string>{"one\n", "two\n", "JPEG:Codec Decode Error -5\n"}));
        for (const auto& t : host.DebugTexts()) {
            // The formatted flag tells the two write paths apart. The one text here that starts
            // with "JPEG" came through DebugPrintf, so the flag must be set for it and clear for
            // the DebugMessage texts.
            EXPECT_EQ(t.formatted, t.text.rfind("JPEG", 0) == 0) << t.text;
        }
        // A second initialisation replaces the channels instead of leaking them.
        EXPECT_EQ(component.InitializeInstance(host.Host()), TLK_OK);
        // A count of 2 would mean that the first sink was overwritten without being released.
        EXPECT_EQ(host.LiveObjects(ObjectKind::DebugSinkB), 1u);
    }
    EXPECT_EQ(host.LiveObjects(), 0u) << host.DescribeLiveObjects();
    EXPECT_EQ(host.OutstandingReferences(), 0u);
}

TEST(ComponentBase, WithoutComponentFactoryOnlyChannelAIsWritten) {
    StandInHost host;
    // Channel B needs the component factory. Losing it is tolerated and InitializeInstance still
    // returns TLK_OK, unlike a failing query for channel A, which makes initialisation fail.
    host.DisableInterface(ObjectKind::Host, IID_ComponentFactory);
    BareComponent component;
    EXPECT_EQ(component.InitializeInstance(host.Host()), TLK_OK);
    EXPECT_TRUE(component.HasChannelA());
    EXPECT_FALSE(component.HasChannelB());
    component.DebugMessage(1, "text\n");
    component.DebugPrintf(1, "%s", "formatted\n");
    EXPECT_EQ(Texts(host, 'A'), (std::vector<std::string>{"text\n", "formatted\n"}));
    EXPECT_TRUE(Texts(host, 'B').empty());
    // A factory query that answers 0 without a factory counts as failed too.
    host.ClearFailures();
    host.SetQueryResult(ObjectKind::Host, IID_ComponentFactory, TLK_OK, false);
    // CreateDebugSink can be called again on an initialised component. It stays without a channel
    // while the factory query yields no object, and gets one at the next call after the failure is
    // lifted.
    component.CreateDebugSink();
    EXPECT_FALSE(component.HasChannelB());
    host.ClearFailures();
    component.CreateDebugSink();
    EXPECT_TRUE(component.HasChannelB());
}

TEST(ComponentBase, WithoutDebugInterfaceInitialisationFailsWithTheHostCode) {
    StandInHost host;
    // A failure code of the test's own choosing shows that InitializeInstance returns the host's
    // code itself and not a general one.
    host.SetQueryResult(ObjectKind::Host, IID_DebugSinkA, TLKResult(0x80007777u));
    BareComponent component;
    EXPECT_EQ(component.InitializeInstance(host.Host()), TLKResult(0x80007777u));
    EXPECT_FALSE(component.HasChannelA());
    // Nothing is written where no channel exists; B alone still works.
    component.DebugMessage(1, "only B\n");
    EXPECT_TRUE(Texts(host, 'A').empty());
    // Channel B is set up although the query for channel A failed, so a failed initialisation can
    // still report diagnostics.
    EXPECT_EQ(Texts(host, 'B'), std::vector<std::string>{"only B\n"});
}

// InitializeInstance is not called, so both sinks are null; the write methods must cope with that
// and simply return.
TEST(ComponentBase, WithoutChannelsNothingIsWritten) {
    BareComponent component;
    component.DebugMessage(1, "nowhere\n");
    component.DebugPrintf(1, "%d\n", 1);
}

// With no property registered, every typed get and set ends in 42, whichever overload is used, and
// a failed get leaves the caller's variable alone: value stays 5. A null result pointer is refused
// earlier, with 1.
TEST(ComponentBase, GenericAccessorsOfTheEmptyRegistry) {
    BareComponent component;
    component.componentClassId = MakeGuid("7A541372-3E1E-4953-BB4A-0974010E83E6");
    const GUID property = MakeGuid("C4D47A33-D369-4D5B-A79C-95D13D927A82");
    tlk_ulong value = 5;
    EXPECT_EQ(component.GetTypedProperty<tlk_ulong>(property, &value), 42u);
    EXPECT_EQ(value, 5u);
    EXPECT_EQ(component.GetTypedProperty<tlk_ulong>(property, nullptr), 1u);
    EXPECT_EQ(component.SetTypedProperty<DF_ColorSpace_t>(property, DF_ColorSpace_t(4)), 42u);
    EXPECT_EQ(component.SetNumericProperty<double>(property, 2.0), 42u);
    char buffer[8] = {};
    u32 length = sizeof buffer;
    EXPECT_EQ(component.GetTypedProperty(property, buffer, &length), 42u);
    EXPECT_EQ(component.SetTypedProperty(property, "x", 2u), 42u);
    // A set between SetLock and ClearLock gives the same 42 as one outside, so holding the lock
    // does not change the outcome.
    EXPECT_EQ(component.SetLock(), 0u);
    EXPECT_EQ(component.SetTypedProperty<_tlkBool>(property, tlkTrue), 42u);
    EXPECT_EQ(component.ClearLock(), 0u);
}

// Types are compared by their typeid names. Widening i16 to tlk_long is accepted and the reverse
// refused; double to a 64-bit integer is refused. Signed char to unsigned char is refused at equal
// width, yet the signed tlk_long may go to the wider tlk_uint64, so a change of sign alone does
// not decide.
TEST(ComponentBase, NumericConversionRule) {
    BareComponent component;
    const std::string uc = typeid(unsigned char).name(), sc = typeid(signed char).name();
    const std::string s = typeid(i16).name(), l = typeid(tlk_long).name();
    const std::string u64n = typeid(tlk_uint64).name(), d = typeid(double).name();
    EXPECT_EQ(component.IsNumericTypeConvertible(s, l), 1u);
    EXPECT_EQ(component.IsNumericTypeConvertible(l, s), 0u);
    EXPECT_EQ(component.IsNumericTypeConvertible(uc, uc), 1u);
    EXPECT_EQ(component.IsNumericTypeConvertible(d, u64n), 0u);
    EXPECT_EQ(component.IsNumericTypeConvertible(sc, uc), 0u);
    EXPECT_EQ(component.IsNumericTypeConvertible(l, u64n), 1u);
}
