// The codec component in-process on the stand-in host, with a recording
// implementor and transmogrifier in place of the engine and the raster
// transforms: configuration, readiness, frame coding and its refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "codec_test_support.h"
#include "formats/accepted_formats.h"
#include "formats/comp_info.h"
#include "plugin/jpeg_codec_component.h"
#include "plugin/module.h"
#include "raster/transmogrifier.h"

namespace {

using codec_test::NewCompressedFormat;
using codec_test::NewUncompressedFormat;
using codec_test::Texts;
using codec_test::Uncompressed;
using standin::ObjectKind;
using standin::Ref;
using standin::StandInHost;

// What the recording implementor and transmogrifier saw and answer.
struct Recorder {
    // One log for both fakes, so that a test can check the order of raster and engine steps
    // against each other.
    std::vector<std::string> calls;
    // implementor
    i32 initializeResult = 0;
    // The result fields are returned by the fakes as they stand; 0 is success, and a test sets
    // another value to make that step fail.
    i32 encodeResult = 0;
    i32 decodeResult = 0;
    u32 encodedBytes = 1234;
    // A value unlike the other codes, so that seeing it in GetLastError's output proves that it
    // came from the implementor.
    i32 lastError = -7;
    bool throwOnEncode = false;
    int throwOnInitialize = 0;  // 1 out of memory, 2 another exception
    UncompressedFormat_t format{};
    // Kept as a pointer, so that tests can compare it by identity with what FindCompInfoRecord
    // returns.
    const CompInfo_t* record = nullptr;
    u32 operation = 0;
    u8* src = nullptr;
    u8* dst = nullptr;
    // The input and output setters share rowBytes and fieldOffset; the names in calls tell which
    // direction was used.
    u32 srcBytes = 0, dstBytes = 0, rowBytes = 0, fieldOffset = 0;
    // Raised and lowered by constructor and destructor, so that TearDown can see an implementor
    // that was not destroyed.
    int implementorsAlive = 0;
    // transmogrifier
    u32 setDataFormatsResult = 0;
    u32 transformInResult = 0;
    u32 transformOutResult = 0;
    HostFormats_t formats{};  // the pair SetDataFormats was given
    ITLKUnknown* transmogrifierHost = nullptr;
    IBuffer* transformInHost = nullptr;   // the host buffer TransformIn was given
    IBuffer* transformOutHost = nullptr;  // the host buffer TransformOut was given
    IBuffer* transformIntermediate = nullptr;
    int transmogrifiersCreated = 0;
    int transmogrifiersAlive = 0;
    bool refuseTransmogrifier = false;
};
// The creator hooks are plain functions without a context argument, so the fakes find their
// recorder through this global. It must be set before a fake is created and stay set until the
// last one is destroyed, because their destructors write to it.
Recorder* g_recorder = nullptr;

// Takes the engine's place: it notes the arguments of a call and returns the code the recorder
// holds, without touching any picture data.
class RecordingImplementor : public IOrvuCodecInterface {
public:
    RecordingImplementor() { ++g_recorder->implementorsAlive; }
    ~RecordingImplementor() override { --g_recorder->implementorsAlive; }
    i32 EncodeFrame(u8* src, u8* dst, u32 srcBytes, u32 dstBytes, u32* outBytes) override {
        Recorder& r = *g_recorder;
        r.calls.push_back("EncodeFrame");
        // Thrown after the call is logged and before the arguments are noted, so src, dst and the
        // sizes keep the values of an earlier frame.
        if (r.throwOnEncode) throw std::bad_alloc();
        r.src = src;
        r.dst = dst;
        r.srcBytes = srcBytes;
        r.dstBytes = dstBytes;
        *outBytes = r.encodedBytes;
        // The byte count has been written even when this is an error code. The component must
        // therefore look at the code before it publishes a size, which EncodeFrameFailures checks.
        return r.encodeResult;
    }
    i32 DecodeFrame(u8* src, u8* dst, u32 srcBytes, u32 dstBytes) override {
        Recorder& r = *g_recorder;
        r.calls.push_back("DecodeFrame");
        r.src = src;
        r.dst = dst;
        r.srcBytes = srcBytes;
        r.dstBytes = dstBytes;
        return r.decodeResult;
    }
    i32 Initialize(UncompressedFormat_t* format, const CompInfo_t* compInfo, u32 operation) override {
        Recorder& r = *g_recorder;
        r.calls.push_back("Initialize");
        if (r.throwOnInitialize == 1) throw std::bad_alloc();
        if (r.throwOnInitialize == 2) throw std::runtime_error("engine");
        // The format is copied, so the tests can compare it after the caller's structure has
        // changed or gone.
        r.format = *format;
        r.record = compInfo;
        r.operation = operation;
        return r.initializeResult;
    }
    i32 GetLastError() override { return g_recorder->lastError; }
    i32 GetErrorText(i32 code, char* buffer, u32 length) override {
        // The code goes into the log entry and into the text, so a test can tell that it arrived
        // unaltered.
        g_recorder->calls.push_back("GetErrorText " + std::to_string(code));
        std::snprintf(buffer, length, "text of %d", code);
        return 0;
    }
    i32 SetOutputRowBytes(u32 v) override { return Record("SetOutputRowBytes", v, &g_recorder->rowBytes); }
    i32 SetInputRowBytes(u32 v) override { return Record("SetInputRowBytes", v, &g_recorder->rowBytes); }
    i32 SetOutputFieldOffset(u32 v) override {
        return Record("SetOutputFieldOffset", v, &g_recorder->fieldOffset);
    }
    i32 SetInputFieldOffset(u32 v) override {
        return Record("SetInputFieldOffset", v, &g_recorder->fieldOffset);
    }
    i32 EnableFlagC(i32) override { return 0; }
    i32 EnableFlagD(i32) override { return 0; }
    i32 GetFlagC() override { return 1; }
    i32 GetFlagD() override { return 0; }
    i32 GetVersion(u32* a, u32* b) override {
        *a = *b = 0;
        return 0;
    }
    i32 GetParameter(u32, u32*) override { return -16; }
    i32 SetParameter(u32, u32) override { return -16; }
    i32 Unsupported() override { return -14; }
    i32 Reserved18() override { return 3; }
    i32 Reserved19() override { return 3; }

private:
    static i32 Record(const char* name, u32 value, u32* into) {
        g_recorder->calls.push_back(name);
        *into = value;
        return 0;
    }
};

// Takes the place of the raster transforms. Its TransformIn makes no conversion but passes the
// host frame through, so the engine step ends up working on the test's own arrays.
class RecordingTransmogrifier : public CTransmogrifier {
public:
    RecordingTransmogrifier() { ++g_recorder->transmogrifiersAlive; }
    ~RecordingTransmogrifier() override { --g_recorder->transmogrifiersAlive; }
    // Describes the host frame itself on the intermediate buffer.
    u32 TransformIn(IBuffer* hostBuffer, IBuffer* intermediate) override {
        g_recorder->calls.push_back("TransformIn");
        g_recorder->transformInHost = hostBuffer;
        g_recorder->transformIntermediate = intermediate;
        // A chosen failure returns before the intermediate buffer is described, as a step that did
        // no work would.
        if (g_recorder->transformInResult != 0) return g_recorder->transformInResult;
        if (intermediate == nullptr) return 1;
        void* data = nullptr;
        tlk_ulong size = 0, rowBytes = 0, fieldOffset = 0;
        hostBuffer->GetTypedProperty(BDA_DataPointer, &data);
        hostBuffer->GetTypedProperty(BDA_DataSize, &size);
        hostBuffer->GetTypedProperty(BDA_RowBytes, &rowBytes);
        hostBuffer->GetTypedProperty(BDA_FieldOffset, &fieldOffset);
        // The engine step takes its raster side from the intermediate buffer. With the host's
        // pointer, size, row bytes and field offset copied there, recorder.src (encoding) or
        // recorder.dst (decoding) must equal the address of the test's array.
        intermediate->SetTypedProperty(BDA_DataPointer, data);
        intermediate->SetNumericProperty(BDA_DataSize, size);
        intermediate->SetNumericProperty(BDA_RowBytes, rowBytes);
        intermediate->SetNumericProperty(BDA_FieldOffset, fieldOffset);
        return 0;
    }
    u32 TransformOut(IBuffer* intermediate, IBuffer* hostBuffer) override {
        g_recorder->calls.push_back("TransformOut");
        g_recorder->transformOutHost = hostBuffer;
        // Both raster steps of a frame must be given the same intermediate buffer, or TransformOut
        // would read a raster that the engine did not write.
        EXPECT_EQ(intermediate, g_recorder->transformIntermediate);
        return g_recorder->transformOutResult;
    }
    u32 SetDataFormats(const HostFormats_t& formats, CodecOperation_t operation) override {
        // The operation is part of the entry: "SetDataFormats 1" for encoding, "SetDataFormats 2"
        // for decoding.
        g_recorder->calls.push_back("SetDataFormats " + std::to_string(operation));
        g_recorder->formats = formats;
        return g_recorder->setDataFormatsResult;
    }
};

IOrvuCodecInterface* NewRecordingImplementor() { return new RecordingImplementor; }
CTransmogrifier* NewRecordingTransmogrifier(ITLKUnknown* host) {
    // Counted before the refusal, so attempts that yield no object are included;
    // transmogrifiersAlive counts the objects themselves.
    ++g_recorder->transmogrifiersCreated;
    g_recorder->transmogrifierHost = host;
    if (g_recorder->refuseTransmogrifier) return nullptr;
    return new RecordingTransmogrifier;
}

// Creates a component with both fakes installed for each test and checks afterwards that nothing
// of it is left, neither in the module nor on the host.
class CodecComponent : public ::testing::Test {
protected:
    void SetUp() override {
        g_recorder = &recorder;
        // The hooks are process-wide, so the former creators are kept and put back in TearDown for
        // the tests that follow.
        previousImplementor = SetImplementorCreator(&NewRecordingImplementor);
        previousTransmogrifier = SetTransmogrifierCreator(&NewRecordingTransmogrifier);
        // Stopping the module before starting it gives each test the same starting point, whatever
        // an earlier test left running.
        ModuleShutdown();
        ASSERT_EQ(ModuleStartup(nullptr), TLK_OK);
        // The live count belongs to the whole module, so the baseline is taken before the
        // component exists and TearDown compares with it.
        liveBefore = GetLiveObjectCount();
        ASSERT_EQ(CCMOrvuJPEGCodec::CreateInstance(host.Host(), nullptr, IID_ICodec, codec.OutVoid()),
                  TLK_OK);
        ASSERT_EQ(codec->QueryInterface(IID_ICMDebug, debug.OutVoid()), TLK_OK);
        host.ClearDebugTexts();
    }
    // The order matters. The references go first, so that the component and its fakes are
    // destroyed while g_recorder still points to the recorder; then come the leak counts, and the
    // hooks and the global are reset last.
    void TearDown() override {
        uncompressed.Reset();
        compressed.Reset();
        debug.Reset();
        codec.Reset();
        EXPECT_EQ(GetLiveObjectCount(), liveBefore);
        EXPECT_EQ(recorder.implementorsAlive, 0);
        EXPECT_EQ(recorder.transmogrifiersAlive, 0);
        EXPECT_EQ(host.LiveObjects(), 0u) << host.DescribeLiveObjects();
        EXPECT_EQ(host.OutstandingReferences(), 0u);
        ModuleShutdown();
        SetImplementorCreator(previousImplementor);
        SetTransmogrifierCreator(previousTransmogrifier);
        g_recorder = nullptr;
    }

    // Expects the same texts on both channels and then clears them, so each call covers what was
    // written since the last one. An empty list asserts silence.
    void ExpectTexts(const std::vector<std::string>& expected) {
        EXPECT_EQ(Texts(host, 'A'), expected);
        EXPECT_EQ(Texts(host, 'B'), expected);
        host.ClearDebugTexts();
    }

    // An encode set-up of an accepted 8-bit pair for the 525-line "20:1".
    CodecResult_t SetUpEncode(const Uncompressed& u = {}, u32 vcId = 82, u32 standard = 2) {
        uncompressed.Reset(NewUncompressedFormat(host, u));
        compressed.Reset(NewCompressedFormat(host, vcId, standard));
        // The order of the arguments sets the direction: uncompressed first means encode,
        // compressed first means decode.
        return codec->SetInputOutputDataFormats(uncompressed.Get(), compressed.Get());
    }
    CodecResult_t SetUpDecode(const Uncompressed& u = {}, u32 vcId = 82, u32 standard = 2) {
        uncompressed.Reset(NewUncompressedFormat(host, u));
        compressed.Reset(NewCompressedFormat(host, vcId, standard));
        return codec->SetInputOutputDataFormats(compressed.Get(), uncompressed.Get());
    }

    Recorder recorder;
    ImplementorCreator previousImplementor = nullptr;
    TransmogrifierCreator previousTransmogrifier = nullptr;
    u32 liveBefore = 0;
    StandInHost host;
    Ref<ICodec> codec;
    Ref<ICMDebug> debug;
    Ref<IDataFormat> uncompressed, compressed;
    // The fakes note addresses and sizes without reading or writing the bytes, so arrays far
    // smaller than a picture are enough, as long as the sizes given stay within 256.
    u8 frameIn[256] = {};
    u8 frameOut[256] = {};
};

}  // namespace

TEST_F(CodecComponent, EncodeSetUpConfiguresTheImplementorAndTheTransmogrifier) {
    Uncompressed u;
    u.attr6572968B = 1;
    // An unusual value that is easy to find again: it must turn up as the twelfth word of the
    // format the engine receives.
    u.attr57D0A982 = 77;
    ASSERT_EQ(SetUpEncode(u), 0u);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"Initialize", "SetDataFormats 1"}));
    EXPECT_EQ(recorder.operation, 1u);
    EXPECT_EQ(recorder.record, FindCompInfoRecord(82, 2));
    ASSERT_NE(recorder.record, nullptr);
    EXPECT_STREQ(recorder.record->name, "20:1");
    const u32 expected[13] = {4, 2, 1, 1, 2, 1, 1, 2, 1, 1, 1, 77, 2147483647};
    // Compares the first 13 32-bit words, 52 bytes, in member order. A field added or moved inside
    // that span of UncompressedFormat_t needs the expected array changed to match.
    EXPECT_EQ(std::memcmp(&recorder.format, expected, sizeof expected), 0);
    // The transmogrifier is given the pair as the translation read it: the
    // engine's uncompressed format and the compressed format's attributes.
    EXPECT_EQ(std::memcmp(&recorder.formats.uncompressed, expected, sizeof expected), 0);
    EXPECT_EQ(recorder.formats.compressed.vcId, 82u);
    EXPECT_EQ(recorder.formats.compressed.signalStandard, 2u);
    EXPECT_STREQ(recorder.formats.compressed.name, "20:1");
    EXPECT_STREQ(recorder.formats.compressed.family, "JFIF");
    EXPECT_EQ(recorder.formats.compressed.bufferWidth, 720u);
    EXPECT_EQ(recorder.formats.compressed.firstStoredLine2, 278u);
    EXPECT_EQ(recorder.transmogrifierHost, host.Host());
    ExpectTexts({});
    u32 last = 0;
    EXPECT_EQ(debug->GetLastError(&last), 0u);
    // The return value reports whether the query worked; the implementor's own code, -7 here,
    // comes back in the out parameter as an unsigned number.
    EXPECT_EQ(last, u32(-7));
    char text[32] = {};
    EXPECT_EQ(debug->GetErrorText(-3, text, sizeof text), 0u);
    EXPECT_STREQ(text, "text of -3");

    // A second set-up reuses the implementor and the transmogrifier.
    recorder.calls.clear();
    // Changing from encode to decode configures both helpers again but creates neither anew, which
    // the two counts below confirm.
    ASSERT_EQ(SetUpDecode(), 0u);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"Initialize", "SetDataFormats 2"}));
    EXPECT_EQ(std::memcmp(&recorder.formats.uncompressed, &recorder.format, sizeof recorder.format), 0);
    EXPECT_EQ(recorder.formats.compressed.vcId, 82u);
    EXPECT_EQ(recorder.operation, 2u);
    EXPECT_EQ(recorder.transmogrifiersCreated, 1);
    EXPECT_EQ(recorder.implementorsAlive, 1);
}

TEST_F(CodecComponent, SecondRecordOfAKeyIsNeverSelected) {
    // "TQS70h" carries the id and standards of "TQS70", which comes first.
    ASSERT_EQ(SetUpDecode({}, 32, 8), 0u);
    ASSERT_NE(recorder.record, nullptr);
    EXPECT_STREQ(recorder.record->name, "TQS70");
    EXPECT_EQ(recorder.record->signalStandard, DF_SignalStandard_t(8));
}

TEST_F(CodecComponent, RefusedUncompressedFormatStillSelectsTheRecord) {
    ASSERT_EQ(SetUpEncode({}, 82, 2), 0u);
    const CompInfo_t* first = recorder.record;
    // Unaccepted format with another record: the record changes, the set-up fails.
    Uncompressed refused;
    refused.colorSpace = 1;
    recorder.calls.clear();
    // The refusal comes before any helper is configured, so the log stays empty; an engine that
    // refuses would have left an "Initialize" entry.
    EXPECT_EQ(SetUpEncode(refused, 75, 8), 23u);
    EXPECT_TRUE(recorder.calls.empty());
    // The following successful set-up hands the implementor the 75 record.
    recorder.calls.clear();
    ASSERT_EQ(SetUpEncode({}, 75, 8), 0u);
    EXPECT_NE(recorder.record, first);
    EXPECT_EQ(recorder.record, FindCompInfoRecord(75, 8));
}

// A field the host does not give takes its default, never the value of the
// last translation: one that nothing compares reaches the engine as 0; a
// compared one (the component type left out, or the raster geometry written
// with another type, so that its typed read fails) names no value and is
// refused with 23 before the engine is configured again.
TEST_F(CodecComponent, FieldNotReadTakesNoPreviousValue) {
    Uncompressed u;
    // Both this and the 77 differ from what the next format should give, so a value carried over
    // from this set-up would show in the checks below.
    u.componentType = 8;  // 2.14 samples: accepted
    u.attr57D0A982 = 77;
    ASSERT_EQ(SetUpEncode(u), 0u);
    Ref<IDataFormat> lacking(NewUncompressedFormat(host));
    ASSERT_TRUE(standin::RemoveAttribute(lacking.Get(), DFA_57D0A982));
    ASSERT_EQ(codec->SetInputOutputDataFormats(lacking.Get(), compressed.Get()), 0u);
    EXPECT_EQ(recorder.format.attr57D0A982, 0u);
    // The second format does carry a component type, so 1 is a value that was read, while the 0
    // above stands for the removed attribute.
    EXPECT_EQ(recorder.format.componentType, 1u);
    EXPECT_EQ(recorder.formats.uncompressed.attr57D0A982, 0u);

    recorder.calls.clear();
    Ref<IDataFormat> noType(NewUncompressedFormat(host));
    ASSERT_TRUE(standin::RemoveAttribute(noType.Get(), DFA_ComponentType));
    EXPECT_EQ(codec->SetInputOutputDataFormats(noType.Get(), compressed.Get()), 23u);
    Ref<IDataFormat> geometryOfAnotherType(NewUncompressedFormat(host));
    geometryOfAnotherType->SetNumericProperty(DFA_RasterGeometryType, tlk_ulong(1));
    EXPECT_EQ(codec->SetInputOutputDataFormats(geometryOfAnotherType.Get(), compressed.Get()), 23u);
    EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(CodecComponent, ConfigurationFailures) {
    // The engine refuses: its code mapped, not ready.
    recorder.initializeResult = -3;
    // Engine codes are translated into the component's own: -3 becomes 14, and -17, which has no
    // counterpart, becomes the general 36.
    EXPECT_EQ(SetUpEncode(), 14u);
    ExpectTexts({"Configure Codec Failed.\n"});
    // The engine is configured before the transmogrifier is created, so an engine refusal leaves
    // the count at 0.
    EXPECT_EQ(recorder.transmogrifiersCreated, 0);
    u32 last = 0;
    // Here 30 is the answer of GetLastError itself: after a failed set-up it does not report the
    // implementor's -7.
    EXPECT_EQ(debug->GetLastError(&last), 30u);
    // An unpaired engine code is still a failure.
    recorder.initializeResult = -17;
    EXPECT_EQ(SetUpEncode(), 36u);
    host.ClearDebugTexts();
    // The transmogrifier refuses the formats: its code, not ready.
    recorder.initializeResult = 0;
    recorder.setDataFormatsResult = 26;
    // Unlike engine codes, the transmogrifier's code is handed back as it is.
    EXPECT_EQ(SetUpEncode(), 26u);
    ExpectTexts({"Transmogrifier Set Data Formats Failed.\n"});
    EXPECT_EQ(debug->GetLastError(&last), 30u);
    // One creation over three set-ups: the first two stopped at the engine and the third got as
    // far as the transmogrifier.
    EXPECT_EQ(recorder.transmogrifiersCreated, 1);
}

TEST_F(CodecComponent, NoTransmogrifierCanBeCreated) {
    recorder.refuseTransmogrifier = true;
    // A creator that returns null is reported as 2, the same code an out-of-memory exception gives
    // in a set-up.
    EXPECT_EQ(SetUpEncode(), 2u);
    ExpectTexts({"Configure Codec Failed.\n"});
    u32 last = 0;
    EXPECT_EQ(debug->GetLastError(&last), 30u);
    Ref<IBuffer> in(host.NewMemoryBuffer(frameIn, 64)), out(host.NewMemoryBuffer(frameOut, 64));
    // The buffer pointers are checked before the transmogrifier. With one missing the answer is 1;
    // with both present the missing transmogrifier shows as 39.
    EXPECT_EQ(codec->Process(in.Get(), nullptr), 1u);
    ExpectTexts({"Invalid buffer descriptors\n"});
    EXPECT_EQ(codec->Process(in.Get(), out.Get()), 39u);
    ExpectTexts({"Transmogrifer not initialized\n"});
}

TEST_F(CodecComponent, NoImplementorWhileTheLibraryIsStopped) {
    // Null removes the fake, so the set-up goes through the library's own creator, which yields no
    // implementor once the library is terminated.
    SetImplementorCreator(nullptr);  // the library's own creator
    TerminateJPEGLibrary();
    EXPECT_EQ(SetUpEncode(), 25u);
    // The inner step reports first and the set-up around it second; failing frames write their two
    // texts in the same order.
    ExpectTexts({"JPEG: Couldnt Create the implementor\n", "Configure Codec Failed.\n"});
}

TEST_F(CodecComponent, EncodeFrame) {
    ASSERT_EQ(SetUpEncode(), 0u);
    recorder.calls.clear();
    // 200 bytes, 40 per row, second field at 100: three different numbers, so that values passed
    // in the wrong place would be noticed below.
    Ref<IBuffer> in(host.NewMemoryBuffer(frameIn, 200, 40, 100));
    Ref<IBuffer> out(host.NewMemoryBuffer(frameOut, 150));
    EXPECT_EQ(codec->Process(in.Get(), out.Get()), 0u);
    // TransformIn has to come first, because the row bytes and field offset passed to the engine
    // are read from the buffer it fills. Both must be set before EncodeFrame runs.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"TransformIn", "SetInputRowBytes",
                                                        "SetInputFieldOffset", "EncodeFrame"}));
    EXPECT_EQ(recorder.src, frameIn);
    EXPECT_EQ(recorder.dst, frameOut);
    EXPECT_EQ(recorder.srcBytes, 200u);
    EXPECT_EQ(recorder.dstBytes, 150u);
    EXPECT_EQ(recorder.rowBytes, 40u);
    EXPECT_EQ(recorder.fieldOffset, 100u);
    // The frame's size twice, then two zeros, on the compressed buffer.
    std::vector<std::string> sets;
    // The fake TransformIn also sets numeric properties, on the intermediate buffer, so the calls
    // are filtered by object to keep those on the compressed buffer.
    for (const auto& call : host.Calls(ObjectKind::Buffer, "SetNumericProperty_ULong"))
        if (call.object == standin::IdOf(out.Get())) sets.push_back(standin::GuidText(call.guid) + " " + call.args);
    ASSERT_EQ(sets.size(), 4u);
    tlk_ulong value = 0;
    EXPECT_EQ(out->GetTypedProperty(BDA_3138C9DF, &value), 0u);
    // This is the size the engine reported, not the 150 bytes the buffer was given.
    EXPECT_EQ(value, 1234u);
    EXPECT_EQ(out->GetTypedProperty(BDA_2F1D275D, &value), 0u);
    EXPECT_EQ(value, 1234u);
    EXPECT_EQ(out->GetTypedProperty(BDA_0E211E18, &value), 0u);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(out->GetTypedProperty(BDA_03390725, &value), 0u);
    EXPECT_EQ(value, 0u);
    // The entries are joined in call order, so a smaller position in the string means an earlier
    // call.
    const std::string order = sets[0] + sets[1] + sets[2] + sets[3];
    EXPECT_LT(order.find(standin::GuidText(BDA_3138C9DF)), order.find(standin::GuidText(BDA_2F1D275D)));
    EXPECT_LT(order.find(standin::GuidText(BDA_2F1D275D)), order.find(standin::GuidText(BDA_0E211E18)));
    EXPECT_LT(order.find(standin::GuidText(BDA_0E211E18)), order.find(standin::GuidText(BDA_03390725)));
    ExpectTexts({});
}

TEST_F(CodecComponent, EncodeFrameFailures) {
    ASSERT_EQ(SetUpEncode(), 0u);
    Ref<IBuffer> in(host.NewMemoryBuffer(frameIn, 200));
    Ref<IBuffer> out(host.NewMemoryBuffer(frameOut, 150));
    // Frame too large for the engine.
    recorder.encodeResult = -5;
    // The raw engine code -5 appears in the text, while the caller receives the translated 36.
    EXPECT_EQ(codec->Process(in.Get(), out.Get()), 36u);
    ExpectTexts({"JPEG:Codec Encode Error -5\n", "Encode frame failed.\n"});
    tlk_ulong value = 0;
    // The fake engine did write 1234 as its byte count, but after a failed encode no size may
    // reach the buffer, so the property is still unknown: 42.
    EXPECT_EQ(out->GetTypedProperty(BDA_3138C9DF, &value), 42u);
    // A buffer without data.
    Ref<IBuffer> empty(host.NewBuffer());
    EXPECT_EQ(codec->Process(in.Get(), empty.Get()), 1u);
    ExpectTexts({"JPEG: Invalid parameter to encode frame\n", "Encode frame failed.\n"});
    // A transform that fails ends the frame before the engine.
    recorder.calls.clear();
    recorder.transformInResult = 41;
    // The transform's code passes through unchanged, and the log shows that the engine was not
    // called.
    EXPECT_EQ(codec->Process(in.Get(), out.Get()), 41u);
    ExpectTexts({"Transform uncompressed to codec input could not be done.\n"});
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"TransformIn"});
    // An exception inside the frame is caught.
    recorder.transformInResult = 0;
    recorder.throwOnEncode = true;
    // In a frame even std::bad_alloc ends as 38; in a set-up the same exception gives 2.
    EXPECT_EQ(codec->Process(in.Get(), out.Get()), 38u);
    ExpectTexts({"Codec Operation failed\n"});
}

TEST_F(CodecComponent, DecodeFrame) {
    ASSERT_EQ(SetUpDecode(), 0u);
    recorder.calls.clear();
    Ref<IBuffer> in(host.NewMemoryBuffer(frameIn, 120));
    Ref<IBuffer> out(host.NewMemoryBuffer(frameOut, 220, 44, 110));
    EXPECT_EQ(codec->Process(in.Get(), out.Get()), 0u);
    // TransformIn runs before decoding too: it describes the host's uncompressed buffer, which
    // tells the engine where and with what layout to write. TransformOut follows once the engine
    // is done.
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"TransformIn", "SetOutputRowBytes", "SetOutputFieldOffset",
                                        "DecodeFrame", "TransformOut"}));
    EXPECT_EQ(recorder.src, frameIn);
    EXPECT_EQ(recorder.dst, frameOut);  // where the transmogrifier said
    // The source size comes from the compressed host buffer, while the destination's 220 bytes, 44
    // per row and offset 110 arrive through the intermediate one.
    EXPECT_EQ(recorder.srcBytes, 120u);
    EXPECT_EQ(recorder.dstBytes, 220u);
    EXPECT_EQ(recorder.rowBytes, 44u);
    EXPECT_EQ(recorder.fieldOffset, 110u);
    // The uncompressed host buffer goes to both raster steps; the compressed
    // one is read by the engine step alone.
    EXPECT_EQ(recorder.transformInHost, out.Get());
    EXPECT_EQ(recorder.transformOutHost, out.Get());
    EXPECT_NE(recorder.transformIntermediate, nullptr);
    EXPECT_NE(recorder.transformIntermediate, in.Get());
    ExpectTexts({});

    recorder.calls.clear();
    recorder.decodeResult = -3;
    // The same translation as at set-up: -3 becomes 14.
    EXPECT_EQ(codec->Process(in.Get(), out.Get()), 14u);
    ExpectTexts({"JPEG:Codec Decode Error -3\n", "Decode frame failed.\n"});
    EXPECT_EQ(recorder.calls.back(), "DecodeFrame");  // no TransformOut
    recorder.decodeResult = 0;
    recorder.transformOutResult = 41;
    EXPECT_EQ(codec->Process(in.Get(), out.Get()), 41u);
    ExpectTexts({"Transform codec output to uncompressed could not be done.\n"});
    // A compressed buffer without data: refused before the engine runs.
    recorder.transformOutResult = 0;
    recorder.calls.clear();
    Ref<IBuffer> empty(host.NewBuffer());
    EXPECT_EQ(codec->Process(empty.Get(), out.Get()), 1u);
    ExpectTexts({"JPEG: Invalid parameter to decode frame\n", "Decode frame failed.\n"});
    // The compressed data is checked after the raster step has run but before the engine, hence
    // the single entry.
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"TransformIn"});
    // A raster step that fails before the engine.
    recorder.calls.clear();
    recorder.transformInResult = 26;
    // The failure text is the same as when encoding, since both directions share this first raster
    // step.
    EXPECT_EQ(codec->Process(in.Get(), out.Get()), 26u);
    ExpectTexts({"Transform uncompressed to codec input could not be done.\n"});
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"TransformIn"});
}

TEST_F(CodecComponent, FrameAfterAFailedSetUpIsRefusedBeforeAnyRasterWork) {
    ASSERT_EQ(SetUpEncode(), 0u);
    Ref<IBuffer> in(host.NewMemoryBuffer(frameIn, 200));
    Ref<IBuffer> out(host.NewMemoryBuffer(frameOut, 150));
    // A frame that works first shows that the refusals below come from the failed set-ups and not
    // from the buffers.
    ASSERT_EQ(codec->Process(in.Get(), out.Get()), 0u);
    struct Failing {
        const char* label;
        Uncompressed format;
        u32 vcId;
    };
    Uncompressed refused;
    refused.fieldOrder = 1;
    // The first row fails on the uncompressed side and the second on the compressed side, whose id
    // 5 is not accepted; both give 23.
    for (const Failing& f : {Failing{"refused format", refused, 82}, Failing{"unknown id", {}, 5}}) {
        SCOPED_TRACE(f.label);
        EXPECT_EQ(SetUpEncode(f.format, f.vcId), 23u);
        host.ClearDebugTexts();
        recorder.calls.clear();
        // The transmogrifier of the first set-up still exists, so the answer is 35 for a codec
        // that is not ready, and not the 39 given when there is no transmogrifier.
        EXPECT_EQ(codec->Process(in.Get(), out.Get()), 35u);
        ExpectTexts({"JPEG: Codec Not Ready\n", "Encode frame failed.\n"});
        EXPECT_TRUE(recorder.calls.empty());  // neither the transmogrifier nor the engine ran
    }
    // A set-up whose transmogrifier step fails, on the decode side.
    recorder.setDataFormatsResult = 17;
    EXPECT_EQ(SetUpDecode(), 17u);
    host.ClearDebugTexts();
    recorder.calls.clear();
    // The buffers change places, because the compressed one is the input when decoding. The text
    // "Decode frame failed." shows that the failed set-up had already switched the operation.
    EXPECT_EQ(codec->Process(out.Get(), in.Get()), 35u);
    ExpectTexts({"JPEG: Codec Not Ready\n", "Decode frame failed.\n"});
    EXPECT_TRUE(recorder.calls.empty());
    // A set-up that succeeds again makes frames go through.
    recorder.setDataFormatsResult = 0;
    ASSERT_EQ(SetUpEncode(), 0u);
    // A failed set-up is not final: the same component works again after the next good one.
    EXPECT_EQ(codec->Process(in.Get(), out.Get()), 0u);
}

TEST_F(CodecComponent, InvalidPairAfterASuccessfulSetUpLeavesTheOperation) {
    ASSERT_EQ(SetUpEncode(), 0u);
    // Two compressed formats give no direction, so the pair is refused with 1. The codec is no
    // longer ready, but the texts below still speak of encoding, as the operation was left alone.
    EXPECT_EQ(codec->SetInputOutputDataFormats(compressed.Get(), compressed.Get()), 1u);
    host.ClearDebugTexts();
    Ref<IBuffer> in(host.NewMemoryBuffer(frameIn, 200));
    Ref<IBuffer> out(host.NewMemoryBuffer(frameOut, 150));
    EXPECT_EQ(codec->Process(in.Get(), out.Get()), 35u);
    ExpectTexts({"JPEG: Codec Not Ready\n", "Encode frame failed.\n"});
    tlk_ulong value = 0;
    EXPECT_EQ(codec->GetTypedProperty_ULong(CP_C4D47A33, &value), 0u);
}

TEST_F(CodecComponent, OwnSlotsOfThePrimaryView) {
    // The two interfaces are related by inheritance, so a cast reaches these slots without a query
    // and takes no further reference.
    auto* view = static_cast<ICodecOwnSlots*>(codec.Get());
    // This setter ends in a silent 42, as for a property that is not known, while the slots below
    // answer 3 and write a text.
    EXPECT_EQ(view->SetTypedProperty_DataFormatType(CP_C4D47A33, IDataFormatType_t(1)), 42u);
    ExpectTexts({});
    EXPECT_EQ(view->VerifyDataFormat(nullptr), 3u);
    ExpectTexts({"Invalid pointer\n"});
    EXPECT_EQ(view->SetInputOutputDataFormatsWithMetaData(nullptr, nullptr, nullptr), 3u);
    ExpectTexts({"Invalid pointer\n"});
    EXPECT_EQ(view->ProcessFrame(nullptr, nullptr, nullptr), 3u);
    ExpectTexts({"Invalid pointer\n"});
    EXPECT_EQ(view->EncodeFrame(nullptr), 3u);
    ExpectTexts({"Invalid pointer\n"});
    // The reserved slots return the same 3 but write nothing, which the empty list below confirms.
    EXPECT_EQ(view->Reserved96(), 3u);
    EXPECT_EQ(view->Reserved98(), 3u);
    ExpectTexts({});
}

TEST(CodecComponentCreation, FailuresLeaveNothingAlive) {
    StandInHost host;
    const u32 before = GetLiveObjectCount();
    // Starts out non-null, so the check after the failing call proves that the component clears
    // it.
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(CCMOrvuJPEGCodec::CreateInstance(nullptr, nullptr, IID_ICodec, &out), TLK_E_INVALIDARG);
    EXPECT_EQ(out, nullptr);
    // The query reports success but gives no factory; creation must look at the pointer as well as
    // the code.
    host.SetQueryResult(ObjectKind::Host, IID_ComponentFactory, TLK_OK, false);
    EXPECT_EQ(CCMOrvuJPEGCodec::CreateInstance(host.Host(), nullptr, IID_ICodec, &out), TLK_E_POINTER);
    host.ClearFailures();
    // With an outer object the first interface asked for must be IID_ITLKUnknown. Asking for
    // IID_ICodec is refused; the next test makes the permitted request.
    EXPECT_EQ(CCMOrvuJPEGCodec::CreateInstance(host.Host(), host.Host(), IID_ICodec, &out),
              TLK_E_NOAGGREGATION);
    EXPECT_EQ(CCMOrvuJPEGCodec::CreateInstance(host.Host(), nullptr, IID_ICodec, nullptr),
              TLK_E_INVALIDARG);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(GetLiveObjectCount(), before);
    EXPECT_EQ(host.LiveObjects(), 0u) << host.DescribeLiveObjects();
    ModuleShutdown();
}

TEST(CodecComponentCreation, AggregatedComponentHandsOutItsPrivateUnknown) {
    StandInHost host;
    // A minimal outer object on the stack: it starts with the test's own reference, counts without
    // deleting itself, and refuses every query, so an interface obtained here cannot have come
    // from it.
    class Outer : public ITLKUnknown {
    public:
        TLKResult QueryInterface(const GUID&, void** o) override {
            *o = nullptr;
            return TLK_E_NOINTERFACE;
        }
        u32 AddRef() override { return ++refs; }
        u32 Release() override { return --refs; }
        u32 refs = 1;
    } outer;
    const u32 before = GetLiveObjectCount();
    // Holds the component's private unknown, whose references are counted apart from the outer
    // object's.
    Ref<ITLKUnknown> inner;
    ASSERT_EQ(CCMOrvuJPEGCodec::CreateInstance(host.Host(), &outer, IID_ITLKUnknown, inner.OutVoid()),
              TLK_OK);
    void* view = nullptr;
    ASSERT_EQ(inner->QueryInterface(IID_ICodec, &view), TLK_OK);
    // The view's reference went to the outer object.
    EXPECT_EQ(outer.refs, 2u);
    auto* codecView = static_cast<ICodec*>(view);
    EXPECT_EQ(codecView->Reserved85(), 3u);
    // Goes to the outer object as well and takes its count from 2 back to 1; the component itself
    // stays alive.
    codecView->Release();
    EXPECT_EQ(outer.refs, 1u);
    // Releasing the private unknown is what ends the component, so views must be given back before
    // this point.
    inner.Reset();
    EXPECT_EQ(GetLiveObjectCount(), before);
    ModuleShutdown();
}

TEST_F(CodecComponent, ExceptionsInASetUpBecomeCodes) {
    recorder.throwOnInitialize = 1;
    // std::bad_alloc becomes 2 and other exceptions 38, so none crosses the interface to the host.
    EXPECT_EQ(SetUpEncode(), 2u);
    recorder.throwOnInitialize = 2;
    EXPECT_EQ(SetUpEncode(), 38u);
    u32 last = 0;
    EXPECT_EQ(debug->GetLastError(&last), 30u);
    recorder.throwOnInitialize = 0;
    EXPECT_EQ(SetUpEncode(), 0u);
    // The query works again after a good set-up, so the earlier exceptions left no lasting state
    // behind.
    EXPECT_EQ(debug->GetLastError(&last), 0u);
}

TEST_F(CodecComponent, PositiveAnswerOfTheFactoryQueryIsASuccess) {
    // A host may answer its factory query with a positive success code: the
    // component is then set up as fully as after an answer of 0. The answer
    // stays positive for the whole test, so every later query sees it too.
    host.SetQueryResult(ObjectKind::Host, IID_ComponentFactory, 1, true);
    // The fixture has already created one component, so the counts are compared with these
    // baselines instead of with fixed numbers.
    const u32 buffersBefore = host.Created(ObjectKind::Buffer);
    const u32 channelsBefore = host.Created(ObjectKind::DebugSinkB);
    Ref<ICodec> other;
    ASSERT_EQ(CCMOrvuJPEGCodec::CreateInstance(host.Host(), nullptr, IID_ICodec, other.OutVoid()),
              TLK_OK);
    ASSERT_TRUE(other);
    EXPECT_EQ(host.Created(ObjectKind::Buffer), buffersBefore + 1);         // its intermediate buffer
    EXPECT_EQ(host.Created(ObjectKind::DebugSinkB), channelsBefore + 1);    // its channel B
    host.ClearDebugTexts();

    // The compressed formats are handed out: the list is built with the
    // factory that the positive answer gave.
    IDataFormat* io = nullptr;
    ASSERT_EQ(other->GetDataFormats(&io), 0u);
    ASSERT_NE(io, nullptr);
    // The Ref takes over the reference handed out, so it is released at the end of the test.
    Ref<IDataFormat> first(io);
    tlk_ulong vcId = 0;
    EXPECT_EQ(first->GetTypedProperty(DFA_VcId, &vcId), 0u);
    EXPECT_EQ(vcId, 32u);
    EXPECT_EQ(other->GetDataFormats(&io), 0u);
    EXPECT_TRUE(Texts(host, 'A').empty());

    // Set-up and frames as after an answer of 0.
    uncompressed.Reset(NewUncompressedFormat(host));
    compressed.Reset(NewCompressedFormat(host));
    ASSERT_EQ(other->SetInputOutputDataFormats(uncompressed.Get(), compressed.Get()), 0u);
    Ref<IBuffer> in(host.NewMemoryBuffer(frameIn, 200)), out(host.NewMemoryBuffer(frameOut, 150));
    EXPECT_EQ(other->Process(in.Get(), out.Get()), 0u);
    EXPECT_NE(recorder.transformIntermediate, nullptr);
    // Its diagnostics reach both debug channels.
    EXPECT_EQ(other->Process(nullptr, nullptr), 1u);
    EXPECT_EQ(Texts(host, 'A'), std::vector<std::string>{"Invalid buffer descriptors\n"});
    EXPECT_EQ(Texts(host, 'B'), std::vector<std::string>{"Invalid buffer descriptors\n"});
    host.ClearFailures();
}

TEST(CodecComponentCreation, IntermediateBufferAnsweredWithoutObjectFailsTheCreation) {
    // A factory that answers success without a buffer object: no component
    // is left whose frames would have nowhere to describe the coded raster.
    StandInHost host;
    const u32 before = GetLiveObjectCount();
    // The failure is given with TLK_OK as its code, so the creation call looks successful although
    // no buffer comes back; the component answers TLK_E_POINTER, as it does for a missing factory.
    host.FailCreation(CLSID_IntermediateBuffer, TLK_OK);
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(CCMOrvuJPEGCodec::CreateInstance(host.Host(), nullptr, IID_ICodec, &out), TLK_E_POINTER);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(GetLiveObjectCount(), before);
    EXPECT_EQ(host.LiveObjects(), 0u) << host.DescribeLiveObjects();
    ModuleShutdown();
}
