// RGB pictures through the real boundary: the stand-in host loads the built
// plug-in, sets up an encode of an ARGB or BGRA picture and hands it a frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/attributes.h"
#include "plugin/codec_component_fixture.h"
#include "plugin/codec_test_support.h"
#include "plugin_loader.h"


namespace {

using codec_test::NewCompressedFormat;
using codec_test::NewUncompressedFormat;
using codec_test::Uncompressed;
using standin::Ref;
using standin::StandInHost;

class RgbEncodeOnHost : public codec_test::ComponentOnHost {
protected:
    // Sets up the encode of an RGB picture and hands it one frame; `size` is
    // the compressed size the host was given, or 0 when none was set.
    CodecResult_t EncodeFrame(u32 componentType, u32 componentOrder, u32 fieldOrder, u32 vcId, u32 standard,
                              const std::vector<u8>& picture, u32 rowBytes, std::vector<u8>* frame,
                              tlk_ulong* size, CodecResult_t* setUp) {
        Uncompressed u;
        u.colorSpace = 2;
        u.componentOrder = componentOrder;
        u.chromaSubSampling = 4;
        u.componentType = componentType;
        u.fieldOrder = fieldOrder;
        u.signalStandard = standard;
        Ref<IDataFormat> uncompressed(NewUncompressedFormat(host, u));
        Ref<IDataFormat> compressed(NewCompressedFormat(host, vcId, standard));
        *setUp = codec->SetInputOutputDataFormats(uncompressed.Get(), compressed.Get());
        frame->assign(1u << 20, 0);
        std::vector<u8> in(picture);
        Ref<IBuffer> a(host.NewMemoryBuffer(in.data(), static_cast<u32>(in.size()), rowBytes, 0));
        Ref<IBuffer> b(host.NewMemoryBuffer(frame->data(), static_cast<u32>(frame->size())));
        const CodecResult_t r = codec->Process(a.Get(), b.Get());
        *size = 0;
        if (b->GetTypedProperty(BDA_3138C9DF, size) != 0) *size = 0;
        return r;
    }
};

}  // namespace

// Host field orders 16, 32, 512 and 1024 at the ids that take the host's
// order: the frame ends in a failure and the host gets no size.
TEST_F(RgbEncodeOnHost, UnservedFieldOrdersEndInAFailureWithoutASize) {
    const std::vector<u8> picture(720u * 4 * 2 * 8 * 512, 0x40);
    for (u32 type : {1u, 16u, 8u})
        for (u32 id : {75u, 82u, 97u, 102u})
            for (u32 order : {16u, 32u, 512u, 1024u}) {
                std::vector<u8> frame;
                tlk_ulong size = 0;
                CodecResult_t setUp = 0;
                const u32 rowBytes = 720 * 4 * (type == 1 ? 1 : 2);
                const CodecResult_t r = EncodeFrame(type, 8, order, id, 2, picture, rowBytes, &frame, &size, &setUp);
                EXPECT_NE(setUp, 0u) << "type " << type << " id " << id << " order " << order;
                EXPECT_NE(r, 0u) << "type " << type << " id " << id << " order " << order;
                EXPECT_EQ(size, 0u) << "type " << type << " id " << id << " order " << order;
            }
}
