// The stand-in host allocates nothing per frame while its call log is off:
// the calls a frame makes on buffer and data-format objects, and whole
// frames through the built plug-in's Process. With the log on, the same
// calls are recorded as before.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "codec_session.h"
#include "formats/attributes.h"
#include "plugin_loader.h"
#include "stand_in_host.h"
#include "test_picture.h"

using namespace standin;
using test_support::StartCountingAllocations;
using test_support::StopCountingAllocations;

namespace {

constexpr GUID kNeverWritten = MakeGuid("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");

// The calls a host and a codec make on a buffer for one frame: the typed and
// numeric setters and getters, the data pointer, a text, a missing attribute,
// a read through the wrong type, an injected failure, QueryInterface and the
// reference count. Answers the number of calls made.
size_t FrameCalls(IBuffer* b, IDataFormat* df, u8* data) {
    size_t calls = 0;
    auto call = [&calls](CodecResult_t) { ++calls; };
    call(b->SetTypedProperty(BDA_DataPointer, static_cast<void*>(data)));
    call(b->SetNumericProperty(BDA_DataSize, tlk_ulong(4096)));
    call(b->SetNumericProperty(BDA_RowBytes, tlk_ulong(1440)));
    call(b->SetTypedProperty(BDA_A6D702CF, tlkFalse));
    void* pointer = nullptr;
    tlk_ulong size = 0;
    _tlkBool flag = tlkTrue;
    call(b->GetTypedProperty(BDA_DataPointer, &pointer));
    call(b->GetTypedProperty(BDA_DataSize, &size));
    call(b->GetTypedProperty(BDA_A6D702CF, &flag));
    call(b->GetTypedProperty(kNeverWritten, &size));             // never written: 42
    call(b->GetTypedProperty(BDA_DataSize, &flag));              // another type: 43
    call(b->GetTypedProperty(BDA_DataSize, static_cast<tlk_ulong*>(nullptr)));  // 1
    call(b->GetTypedProperty(BDA_3138C9DF, &size));              // failure injected below
    call(b->SetTypedProperty(DFA_Name, "frame", 6));
    char text[16];
    u32 length = sizeof text;
    call(b->GetTypedProperty(DFA_Name, text, &length));
    DF_SignalStandard_t standard{};
    tlk_ulong width = 0;
    call(df->GetTypedProperty(DFA_SignalStandard, &standard));
    call(df->GetTypedProperty(DFA_StoredWidth, &width));
    call(df->IsValid());
    void* view = nullptr;
    call(b->QueryInterface(IID_Buffer, &view));
    static_cast<IBuffer*>(view)->Release();
    b->AddRef();
    b->Release();
    EXPECT_EQ(pointer, data);
    EXPECT_EQ(width, tlk_ulong(720));
    return calls;
}

class HostAllocations : public ::testing::Test {
protected:
    void SetUp() override {
        buffer.Reset(host.NewMemoryBuffer(nullptr, 0));
        format.Reset(host.NewDataFormat());
        format->SetTypedProperty(DFA_SignalStandard, DF_SignalStandard_t(2));
        format->SetNumericProperty(DFA_StoredWidth, tlk_ulong(720));
        // A rule for one call's attribute: every call looks the rules up.
        host.FailCallFor(ObjectKind::Buffer, "GetTypedProperty_ULong", BDA_3138C9DF, 7);
        host.ClearCalls();
    }

    StandInHost host;
    Ref<IBuffer> buffer;
    Ref<IDataFormat> format;
    std::vector<u8> data = std::vector<u8>(4096);
};

TEST_F(HostAllocations, AFramesObjectCallsAllocateNothingWithTheLogOff) {
    host.SetLogging(false);
    FrameCalls(buffer.Get(), format.Get(), data.data());  // first writes of each attribute
    for (int frame = 0; frame < 3; ++frame) {
        StartCountingAllocations();
        FrameCalls(buffer.Get(), format.Get(), data.data());
        EXPECT_EQ(StopCountingAllocations(), 0) << "frame " << frame;
    }
    EXPECT_TRUE(host.Calls().empty());
}

TEST_F(HostAllocations, WithTheLogOnTheSameCallsAreRecordedInFull) {
    FrameCalls(buffer.Get(), format.Get(), data.data());
    host.ClearCalls();
    StartCountingAllocations();
    const size_t calls = FrameCalls(buffer.Get(), format.Get(), data.data());
    EXPECT_GT(StopCountingAllocations(), 0);  // the counter sees the log's texts
    const std::vector<CallRecord> log = host.Calls();
    ASSERT_EQ(log.size(), calls);
    char pointer[32];
    std::snprintf(pointer, sizeof pointer, "%p", static_cast<void*>(data.data()));
    EXPECT_EQ(log[0].method, "SetTypedProperty_Pointer");
    EXPECT_EQ(log[0].args, GuidText(BDA_DataPointer) + ", " + pointer);
    EXPECT_EQ(log[1].args, GuidText(BDA_DataSize) + ", 4096");
    EXPECT_EQ(log[4].method, "GetTypedProperty_Pointer");
    EXPECT_EQ(log[4].args, GuidText(BDA_DataPointer) + " -> " + pointer);
    EXPECT_EQ(log[5].args, GuidText(BDA_DataSize) + " -> 4096");
    EXPECT_EQ(log[7].result, 42);
    EXPECT_EQ(log[7].args, GuidText(kNeverWritten));
    EXPECT_EQ(log[8].result, 43);
    EXPECT_EQ(log[9].result, 1);
    EXPECT_EQ(log[10].result, 7);  // the injected failure, with its arguments
    EXPECT_EQ(log[10].args, GuidText(BDA_3138C9DF));
    EXPECT_EQ(log[11].args, GuidText(DFA_Name) + ", \"frame\", 6");
    EXPECT_EQ(log[12].args, GuidText(DFA_Name) + ", 16 -> \"frame\"");
    EXPECT_EQ(log[13].kind, ObjectKind::DataFormat);
    EXPECT_EQ(log[13].args, GuidText(DFA_SignalStandard) + " -> 2");
    EXPECT_EQ(log[16].method, "QueryInterface");
    EXPECT_EQ(log[16].args, GuidText(IID_Buffer));
}

// Whole frames through Process, as the benchmark runs them: after the first
// frame of a set-up, neither the host nor the plug-in allocates.
TEST(HostAllocationsThroughProcess, FramesAfterTheFirstAllocateNothing) {
    CodecSession session;
    ASSERT_TRUE(session.Start(TestPluginPath())) << session.Error();
    for (const char* text : {"82/525", "76/625", "97/525", "78/525"}) {
        std::string why;
        const OfferedFormat* f = FindFormat(session.Formats(), text, &why);
        ASSERT_NE(f, nullptr) << why;
        const HostPicture p = MakeHostPicture(f->signalStandard, 2, DefaultFieldOrder(*f, 1), 1);
        std::vector<u8> picture(p.frameBytes), back(p.frameBytes);
        FillTestPicture(picture.data(), p.width, p.lines, p.rowBytes, 2, 0);
        std::vector<u8> coded(4u << 20);
        u32 written = 0;
        ASSERT_EQ(session.SetUpEncode(*f, p), 0u) << text;
        ASSERT_EQ(session.Encode(picture.data(), p.frameBytes, coded.data(), u32(coded.size()), &written), 0u);
        for (int frame = 0; frame < 2; ++frame) {
            StartCountingAllocations();
            const u32 r = session.Encode(picture.data(), p.frameBytes, coded.data(), u32(coded.size()), &written);
            const long allocations = StopCountingAllocations();
            ASSERT_EQ(r, 0u) << text;
            EXPECT_EQ(allocations, 0) << text << " encode, frame " << frame;
        }
        ASSERT_EQ(session.SetUpDecode(*f, p), 0u) << text;
        ASSERT_EQ(session.Decode(coded.data(), written, back.data(), p.frameBytes), 0u) << text;
        for (int frame = 0; frame < 2; ++frame) {
            StartCountingAllocations();
            const u32 r = session.Decode(coded.data(), written, back.data(), p.frameBytes);
            const long allocations = StopCountingAllocations();
            ASSERT_EQ(r, 0u) << text;
            EXPECT_EQ(allocations, 0) << text << " decode, frame " << frame;
        }
    }
    EXPECT_TRUE(session.Finish()) << session.Error();
}

}  // namespace
