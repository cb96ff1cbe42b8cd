// Every output formatter the factory serves refuses a picture whose second
// field would start 4 GiB or more into the host buffer (16 MiB rows, 512
// lines per field), before it writes a sample: the geometry is worked out in
// 64 bits and a refused one is answered, not wrapped and not written.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "transform/dct/dct_test_util.h"
#include "transform/dct_output_formatter.h"
#include "transform/transform_factory.h"

namespace {

using dcttest::Guarded;

constexpr u8 kUntouched = 0xEE;

FormatterInfo_t HugeStridePicture() {
    FormatterInfo_t info;
    info.chromaSubSampling = 1;
    info.fieldOrder = 4;  // two fields stored one after the other
    info.componentOrder = 1;
    info.resolution = 1;
    info.lumaMax = 254;
    info.lumaMin = 1;
    info.chromaMax = 254;
    info.chromaMin = 1;
    info.bitDepth = 8;
    info.lines = 1024;
    info.width = 16;
    info.singleField = 1;
    info.mcuLayout = 8;
    info.colorConvertMode = 4;
    info.use601Matrix = 1;
    return info;
}

}  // namespace

TEST(OutputGeometryRefusal, EveryServedOutputFormatterRefusesAHugeStrideWithoutWriting) {
    const u32 componentTypes[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048};
    const u32 colorSpaces[] = {2, 4, 8};
    int checked = 0;
    for (u32 rgbDct : {0u, 1u})
        for (u32 useBase : {0u, 1u}) {
            CTransformFactory factory(rgbDct);
            factory.SetUseBase(useBase);
            for (u32 ct : componentTypes)
                for (u32 cs : colorSpaces) {
                    std::unique_ptr<CDCTOutputFormatter> f(factory.CreateOutputFormatter(ct, 1, 0, cs));
                    if (!f) continue;
                    const std::string what = std::string(factory.SelectOutputFormatter(ct, 1, 0, cs)) +
                                             " (type " + std::to_string(ct) + ", colour space " +
                                             std::to_string(cs) + ")";
                    ASSERT_EQ(f->Init(HugeStridePicture()), 0) << what;
                    f->SetLineStrides(16u << 20);
                    std::vector<u16> samples(2048, 128 * 64);
                    Guarded<u8> picture(256, kUntouched), second(256, kUntouched), first(256, kUntouched);
                    DCTOutputCall_t call{};
                    call.secondPlane = second.data();
                    call.firstPlane = first.data();
                    EXPECT_NE(f->FormatBlocks(samples.data(), picture.data(), 0, 1, &call), 0) << what;
                    EXPECT_TRUE(picture.GuardsIntact() && second.GuardsIntact() && first.GuardsIntact())
                        << what;
                    bool untouched = true;
                    for (std::size_t i = 0; i < 256; ++i)
                        untouched = untouched && picture[i] == kUntouched && second[i] == kUntouched &&
                                    first[i] == kUntouched;
                    EXPECT_TRUE(untouched) << what << " wrote into the picture";
                    ++checked;
                }
        }
    EXPECT_GT(checked, 0);
}
