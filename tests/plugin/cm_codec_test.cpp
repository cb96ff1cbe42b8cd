// The codec life cycle's frame paths for the metadata operations, which the
// JPEG codec never chooses: a small codec of the test's own chooses them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/cm_codec.h"
#include "stand_in_host.h"

namespace {

using standin::Ref;
using standin::StandInHost;

// The four frame steps log their name and return the answer the test has set, so a test can see
// which step Process picked and steer what it gets back. The other overrides just return 3 to make
// the class concrete.
class MetadataCodec : public CCMCodec {
public:
    // Sets the base's operation directly, since no format translation here would choose one: 4
    // selects insertion and 8 extraction.
    void Choose(u32 chosen) { operation = chosen; }
    u32 answer = 0;
    std::vector<std::string> calls;

    u32 InsertMetaData(IBuffer*, IBuffer*) override { return Record("InsertMetaData"); }
    u32 ExtractMetaData(IBuffer*, IBuffer*) override { return Record("ExtractMetaData"); }

    u32 EncodeFrame(IBuffer*, IBuffer*) override { return Record("EncodeFrame"); }
    u32 DecodeFrame(IBuffer*, IBuffer*) override { return Record("DecodeFrame"); }
    u32 TranslateEncodeParameters(IDataFormat*, IDataFormat*) override { return 3; }
    u32 TranslateDecodeParameters(IDataFormat*, IDataFormat*) override { return 3; }
    u32 ConfigureCodec() override { return 3; }
    u32 GetCapabilities(CodecCapabilities_t*) override { return 3; }
    u32 TranslateInsertMetaDataParameters(IDataFormat*, IDataFormat*) override { return 3; }
    u32 TranslateExtractMetaDataParameters(IDataFormat*, IDataFormat*) override { return 3; }
    u32 VerifyCDF(IDataFormat*) override { return 3; }
    u32 EncodeFrameDirect(IBuffer*) override { return 3; }
    u32 GetCodecID(GUID*) override { return 3; }

private:
    u32 Record(const char* name) {
        calls.push_back(name);
        return answer;
    }
};

std::vector<std::string> Texts(const StandInHost& host, char channel) {
    std::vector<std::string> texts;
    for (const auto& t : host.DebugTexts(channel)) texts.push_back(t.text);
    return texts;
}

// One row: the step's answer goes in, result is what Process must return, and texts is what must
// appear on both debug channels.
struct MetadataCase {
    const char* label;
    u32 operation;
    u32 answer;
    u32 result;
    std::vector<std::string> texts;
};

}  // namespace

TEST(CodecLifeCycle, MetadataFramePaths) {
    // The step's code comes back from Process unchanged in every row; codes 1 and 3 also produce a
    // text, while 36 passes silently.
    const std::vector<MetadataCase> cases = {
        {"insert done", 4, 0, 0, {}},
        {"extract done", 8, 0, 0, {}},
        {"insert without buffer", 4, 1, 1, {"NULL Buffer passed.\n"}},
        {"extract without buffer", 8, 1, 1, {"NULL Buffer passed.\n"}},
        // A step that is not supported, or fails otherwise, is no success.
        {"insert not supported", 4, 3, 3, {"Insert Meta Data Not Supported.\n"}},
        {"extract not supported", 8, 3, 3, {"Extract Meta Data Not Supported.\n"}},
        {"insert failing", 4, 36, 36, {}},
        {"extract failing", 8, 36, 36, {}},
    };
    StandInHost host;
    for (const MetadataCase& c : cases) {
        SCOPED_TRACE(c.label);
        auto* codec = new MetadataCodec;
        // The codec is made with plain new, so the test takes a reference itself and gives it back
        // with NonDelegatingRelease at the end of the loop body. The live-object check after the
        // loop depends on that.
        codec->NonDelegatingAddRef();
        ASSERT_EQ(codec->InitializeInstance(host.Host()), TLK_OK);
        // Drops whatever initialisation wrote, so that the comparison below sees the texts of
        // Process alone.
        host.ClearDebugTexts();
        codec->Choose(c.operation);
        codec->answer = c.answer;
        // Both buffers are real even in the "without buffer" rows: the text there follows from the
        // step answering 1, not from a null pointer given to Process.
        Ref<IBuffer> in(host.NewBuffer()), out(host.NewBuffer());
        EXPECT_EQ(codec->Process(in.Get(), out.Get()), c.result);
        // Exactly one logged call also proves that neither the encode and decode steps nor the
        // other metadata step ran.
        EXPECT_EQ(codec->calls,
                  std::vector<std::string>{c.operation == 4 ? "InsertMetaData" : "ExtractMetaData"});
        EXPECT_EQ(Texts(host, 'A'), c.texts);
        EXPECT_EQ(Texts(host, 'B'), c.texts);
        codec->NonDelegatingRelease();
    }
    EXPECT_EQ(host.LiveObjects(), 0u) << host.DescribeLiveObjects();
}
