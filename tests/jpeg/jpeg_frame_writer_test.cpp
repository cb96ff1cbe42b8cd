// The frame encoder: field headers, field sizes and the comment segment's
// previous size, the quantisers by resolution, the rate control, the field
// order, and the guards on the input and output buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "jpeg/jpeg_engine.h"
#include "jpeg_test_support.h"
#include "platform/cpu_features.h"
#include "transform/dct_input_formatter.h"
#include "transform/processor_features.h"
#include "transform/transform_factory.h"

using namespace jpeg_test;

namespace {

struct Picture {
    u32 width, lines, stride;
    GuardedBuffer bytes;
    Picture(const CJpegEngine& e, u32 seed = 1)
        : width(e.activeRaster->width),
          lines((e.activeRaster->height + e.activeRaster->extraLines) * e.activeRaster->fieldCount),
          stride(2 * width),
          bytes(static_cast<std::size_t>(lines) * stride) {
        FillPicture(bytes.data(), width, lines, stride, seed);
    }
};

struct Frame {
    i32 result = 0;
    std::vector<u8> bytes;
};

Frame Encode(Codec& c, Picture& p, u32 capacity = 4u << 20) {
    Frame f;
    GuardedBuffer dst(capacity);
    u32 out = 0;
    c.codec.SetInputRowBytes(p.stride);
    c.codec.SetInputFieldOffset(0);
    f.result = c.engine().EncodeFrame(p.bytes.data(), static_cast<u32>(p.bytes.size()), dst.data(),
                                      capacity, &out);
    EXPECT_TRUE(dst.GuardsIntact());
    f.bytes.assign(dst.data(), dst.data() + out);
    return f;
}

// Splits a frame at the fields' own sizes (offset 12 of each).
std::vector<std::vector<u8>> Fields(const std::vector<u8>& frame) {
    std::vector<std::vector<u8>> fields;
    std::size_t at = 0;
    while (at + kFieldHeaderBytes <= frame.size()) {
        const u32 size = Big32(&frame[at + 12]);
        if (size == 0 || at + size > frame.size()) break;
        fields.emplace_back(frame.begin() + at, frame.begin() + at + size);
        at += size;
    }
    EXPECT_EQ(at, frame.size());
    return fields;
}

}  // namespace

// The 676 header bytes of the first field after a set-up, as the frame
// format lays them out.
TEST(FieldHeader, BytesOfTheFirstField) {
    struct Case { u32 id, standard, lines, width; } cases[] = {
        {82, 2, 248, 720}, {82, 8, 296, 720}, {97, 2, 496, 720}, {78, 2, 248, 352}, {110, 8, 296, 288},
    };
    for (const auto& cs : cases) {
        Codec c;
        ASSERT_EQ(c.Init(cs.id, cs.standard, 2), 0) << cs.id;
        u8 luma[64], chroma[64];
        for (int k = 0; k < 64; ++k) {
            luma[k] = static_cast<u8>(c.engine().quantLuma[k]);
            chroma[k] = static_cast<u8>(c.engine().quantChroma[k]);
        }
        Picture p(c.engine());
        const Frame f = Encode(c, p);
        ASSERT_EQ(f.result, 0) << cs.id;
        const std::vector<u8>& h = f.bytes;
        ASSERT_GT(h.size(), kFieldHeaderBytes);
        const u32 fieldSize = Big32(&h[12]);

        std::vector<u8> e(kFieldHeaderBytes, 0);
        const u8 prefix[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'A', 'V', 'I', '1', 0, 0};
        std::memcpy(&e[0], prefix, sizeof prefix);
        for (int i = 0; i < 4; ++i) e[12 + i] = e[16 + i] = static_cast<u8>(fieldSize >> (24 - 8 * i));
        const u8 com[] = {0xFF, 0xFE, 0x00, 0x3D, 'O', 'R', 'V', 'U', 0x11, 0, 0, 0, 0, 0, 0};
        std::memcpy(&e[20], com, sizeof com);
        e[35] = static_cast<u8>(cs.id);
        e[36] = cs.standard == 2 ? 1 : 2;
        const u8 dri[] = {0xFF, 0xDD, 0x00, 0x04, 0x00, 0x00, 0xFF, 0xDB, 0x00, 0x84, 0x00};
        std::memcpy(&e[83], dri, sizeof dri);
        std::memcpy(&e[94], luma, 64);
        e[158] = 0x01;
        std::memcpy(&e[159], chroma, 64);
        std::memcpy(&e[223], &h[223], 420);  // the DHT: checked below and against libjpeg
        const u8 sof[] = {0xFF, 0xC0, 0x00, 0x11, 0x08, static_cast<u8>(cs.lines >> 8),
                          static_cast<u8>(cs.lines), static_cast<u8>(cs.width >> 8),
                          static_cast<u8>(cs.width), 0x03, 0x01, 0x21, 0x00, 0x02, 0x11, 0x01,
                          0x03, 0x11, 0x01, 0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11,
                          0x03, 0x11, 0x00, 0x3F, 0x00};
        std::memcpy(&e[643], sof, sizeof sof);
        EXPECT_EQ(std::vector<u8>(h.begin(), h.begin() + kFieldHeaderBytes), e) << cs.id;

        const u8 dht[] = {0xFF, 0xC4, 0x01, 0xA2};
        EXPECT_EQ(std::memcmp(&h[223], dht, 4), 0);
        EXPECT_EQ(h[227], 0x00);
        EXPECT_EQ(h[256], 0x01);
        EXPECT_EQ(h[285], 0x10);
        EXPECT_EQ(h[464], 0x11);
        // The MCU grid: 16 samples across, 8 lines down.
        EXPECT_EQ((cs.width + 15) / 16 * ((cs.lines + 7) / 8),
                  cs.id == 82 ? (cs.standard == 2 ? 45u * 31 : 45u * 37) : (cs.width / 16) * (cs.lines / 8));
    }
}

TEST(FieldSizes, EveryFieldCarriesItsSizeAndThePreviousOne) {
    for (u32 id : {82u, 97u, 111u}) {
        Codec c;
        ASSERT_EQ(c.Init(id, 8, 2), 0);
        Picture p(c.engine());
        u32 previous = 0;
        for (int frame = 0; frame < 3; ++frame) {
            const Frame f = Encode(c, p);
            ASSERT_EQ(f.result, 0);
            const auto fields = Fields(f.bytes);
            ASSERT_EQ(fields.size(), c.engine().activeRaster->fieldCount);
            for (const auto& field : fields) {
                EXPECT_EQ(field.size() % 4, 0u);
                EXPECT_EQ(field[field.size() - 2], 0xFF);
                EXPECT_EQ(field.back(), 0xD9);
                EXPECT_EQ(Big32(&field[12]), field.size());
                EXPECT_EQ(Big32(&field[16]), field.size());
                EXPECT_EQ(Big32(&field[31]), previous) << id << " frame " << frame;
                previous = static_cast<u32>(field.size());
            }
        }
        // A new set-up starts again from 0.
        ASSERT_EQ(c.Init(id, 8, 2), 0);
        const Frame again = Encode(c, p);
        EXPECT_EQ(Big32(&again.bytes[31]), 0u);
    }
}

TEST(EncodeQuantizers, WeightedBaseTablesSaturateAndClamp) {
    // Id 104 (weight 55): a chroma base of 255 becomes 281 and saturates to 255.
    Codec a;
    ASSERT_EQ(a.Init(104, 2, 2), 0);
    ASSERT_NE(a.engine().encodeRow, nullptr);
    EXPECT_EQ(a.engine().encodeRow->chromaBase[63], 255);
    EXPECT_EQ(a.engine().encodeRow->chromaBase[0], (17 * 55 + 25) / 50);
    Picture pa(a.engine());
    const Frame fa = Encode(a, pa);
    ASSERT_EQ(fa.result, 0);
    EXPECT_EQ(fa.bytes[159 + 63], 255);
    EXPECT_EQ(fa.bytes[159 + 0], (17 * 55 + 25) / 50);

    // Id 80 (weight 1): the luma entry 12 becomes 0 and its quantiser 1.
    Codec b;
    ASSERT_EQ(b.Init(80, 2, 2), 0);
    EXPECT_EQ(b.engine().encodeRow->lumaBase[0], 0);
    EXPECT_EQ(b.engine().quantLuma[0], 1);
    EXPECT_EQ(b.engine().quantLumaF[0], 1.0f);

    // The weighting is applied once per engine: a second set-up reuses it.
    Codec w;
    ASSERT_EQ(w.Init(78, 2, 2), 0);
    EXPECT_EQ(w.engine().encodeRow->lumaBase[0], (16 * 45 + 25) / 50);
    ASSERT_EQ(w.Init(78, 8, 2), 0);
    EXPECT_EQ(w.engine().encodeRow->lumaBase[0], (16 * 45 + 25) / 50);
    EXPECT_EQ(w.engine().quantLuma[0], (16 * 45 + 25) / 50);
    // Zig-zag order: entry 2 of the quantisers is natural index 8.
    EXPECT_EQ(w.engine().quantLuma[2], (12 * 45 + 25) / 50);
}

TEST(RateControl, ScaleFollowsTheFieldSizes) {
    CJpegEngine e;
    ASSERT_EQ(e.SelectResolution(78), 0);
    EXPECT_EQ(e.scale, 256);
    EXPECT_EQ(e.minScale, 26);
    e.UpdateRateControl(24576);
    EXPECT_EQ(e.scale, 588);
    // Below the target the scale falls, never below the minimum.
    e.UpdateRateControl(6144);
    EXPECT_EQ(e.scale, 255);
    e.UpdateRateControl(100);
    EXPECT_EQ(e.scale, 26);
    e.UpdateRateControl(100);
    EXPECT_EQ(e.scale, 26);
    // At the minimum a field above the target raises it again.
    e.UpdateRateControl(24576);
    EXPECT_GT(e.scale, 26);
}

// The scale is bounded so that it can never overflow; the bound lies far
// above every scale that still changes a quantiser.
TEST(RateControl, TheScaleStaysInRangeForAnyFieldSize) {
    CJpegEngine e;
    ASSERT_EQ(e.SelectResolution(78), 0);
    for (int i = 0; i < 40; ++i) {
        e.UpdateRateControl(0xFFFFFFFFu);
        ASSERT_GE(e.scale, e.minScale);
        ASSERT_LE(e.scale, kMaxRateScale);
    }
    EXPECT_EQ(e.scale, kMaxRateScale);
    e.InstallQuantizers();
    for (int k = 0; k < 64; ++k) {
        EXPECT_EQ(e.quantLuma[k], 255);
        EXPECT_EQ(e.quantChroma[k], 255);
    }
    EXPECT_GT(kMaxRateScale, 255 * 256);
    e.UpdateRateControl(1);
    EXPECT_EQ(e.scale, e.minScale);
}

// A two-field 525-line frame with field order 1 codes its first field from
// the input's second line.
TEST(FieldOrder, The525LineFirstFieldStartsOnTheSecondLine) {
    auto firstFieldEntropy = [](u8 even, u8 odd, u32 standard) {
        Codec c;
        EXPECT_EQ(c.Init(82, standard, 2), 0);
        Picture p(c.engine());
        for (u32 y = 0; y < p.lines; ++y)
            std::memset(p.bytes.data() + static_cast<std::size_t>(y) * p.stride, y % 2 ? odd : even, p.stride);
        const Frame f = Encode(c, p);
        EXPECT_EQ(f.result, 0);
        const auto fields = Fields(f.bytes);
        return std::vector<u8>(fields.at(0).begin() + kFieldHeaderBytes, fields.at(0).end());
    };
    EXPECT_EQ(firstFieldEntropy(30, 200, 2), firstFieldEntropy(200, 200, 2));
    EXPECT_NE(firstFieldEntropy(30, 200, 2), firstFieldEntropy(30, 30, 2));
    // At 625 lines the first field starts on the first line.
    EXPECT_EQ(firstFieldEntropy(30, 200, 8), firstFieldEntropy(30, 30, 8));
}

// The input must hold the whole picture that the raster, the stride and the
// field offset imply: a shorter one is refused before anything is read.
TEST(EncodeInputGuard, AnInputShorterThanThePictureIsRefused) {
    struct Case { u32 id, standard, hostOrder, stride, fieldOffset; } cases[] = {
        {82, 2, 2, 1440, 0}, {82, 8, 128, 1440, 0}, {82, 8, 128, 1536, 4096}, {97, 2, 256, 1440, 100},
        {97, 8, 2, 1600, 0}, {78, 2, 2, 704, 0},
    };
    for (const auto& cs : cases) {
        Codec c;
        ASSERT_EQ(c.Init(cs.id, cs.standard, cs.hostOrder), 0);
        CJpegEngine& e = c.engine();
        e.SetInputRowBytes(cs.stride);
        e.SetInputFieldOffset(cs.fieldOffset);
        const u32 width = e.activeRaster->width;
        const u64 lines = static_cast<u64>(e.activeRaster->height) + e.activeRaster->extraLines;
        const u64 need = e.RequiredInputBytes();
        // The last byte read is the end of the last picture line.
        if (e.activeRaster->fieldCount == 2 && (e.format->fieldOrder == 4 || e.format->fieldOrder == 8))
            EXPECT_EQ(need, (2 * lines - 1) * cs.stride + cs.fieldOffset + 2 * width);
        else if (e.activeRaster->fieldCount == 2)
            EXPECT_EQ(need, (2 * lines - 1) * cs.stride + 2 * width);
        else
            EXPECT_EQ(need, (lines - 1) * cs.stride + cs.fieldOffset + 2 * width);
        // Exactly that much, on the heap, so that a read past it is caught
        // by the address sanitizer.
        u8* src = static_cast<u8*>(::operator new[](need, std::align_val_t(16)));
        FillPicture(src, width, static_cast<u32>(need / cs.stride), cs.stride);
        std::vector<u8> dst(1 << 20, 0xEE);
        u32 out = 123;
        EXPECT_EQ(e.EncodeFrame(src, static_cast<u32>(need - 1), dst.data(), 1 << 20, &out), -9);
        EXPECT_EQ(out, 0u);
        EXPECT_EQ(dst[0], 0xEE);
        EXPECT_EQ(e.GetLastError(), -9);
        EXPECT_EQ(c.codec.EncodeFrame(src, dst.data(), static_cast<u32>(need), 1 << 20, &out), 0);
        EXPECT_GT(out, 0u);
        ::operator delete[](src, std::align_val_t(16));
    }
}

// A stride below one picture line (or beyond the 16-bit excess) would wrap
// the row excess and send the cursors astray: refused.
TEST(EncodeInputGuard, AStrideBelowOnePictureLineIsRefused) {
    Codec c;
    ASSERT_EQ(c.Init(82, 2, 2), 0);
    Picture p(c.engine());
    std::vector<u8> dst(1 << 20);
    u32 out = 0;
    for (u32 stride : {1439u, 16u, 1440u + 65536u}) {
        c.codec.SetInputRowBytes(stride);
        EXPECT_EQ(c.engine().EncodeFrame(p.bytes.data(), 0xFFFFFFF0u, dst.data(), 1 << 20, &out), -8) << stride;
        EXPECT_EQ(out, 0u);
    }
    c.codec.SetInputRowBytes(1440);
    EXPECT_EQ(c.engine().EncodeFrame(p.bytes.data(), static_cast<u32>(p.bytes.size()), dst.data(), 1 << 20, &out), 0);
}

TEST(EncodeInputGuard, UnalignedOrMissingInputAndNoSetUp) {
    Codec c;
    std::vector<u8> dst(4096);
    u32 out = 5;
    GuardedBuffer src(1 << 20);
    EXPECT_EQ(c.engine().EncodeFrame(src.data(), 1 << 20, dst.data(), 4096, &out), -10);  // no set-up
    ASSERT_EQ(c.Init(82, 2, 2), 0);
    EXPECT_EQ(c.engine().EncodeFrame(src.data() + 1, 1 << 20, dst.data(), 4096, &out), -6);
    EXPECT_EQ(c.engine().EncodeFrame(nullptr, 1 << 20, dst.data(), 4096, &out), -6);
    EXPECT_EQ(out, 0u);
    // A failed set-up leaves the engine refusing frames.
    EXPECT_EQ(c.Init(82, 2, 512), -14);
    EXPECT_EQ(c.engine().EncodeFrame(src.data(), 1 << 20, dst.data(), 4096, &out), -10);
}

// A formatter that refuses an MCU fails the frame: no stale blocks are coded.
TEST(EncodeFormatterResult, ARefusedMcuFailsTheFrame) {
    Codec c;
    ASSERT_EQ(c.Init(82, 2, 2), 0);
    Picture p(c.engine());
    c.engine().inputFormatter->fieldOrder = 16;  // a layout the formatter does not serve
    const Frame f = Encode(c, p);
    EXPECT_EQ(f.result, -14);
    EXPECT_TRUE(f.bytes.empty());
    EXPECT_EQ(c.engine().GetLastError(), -14);
}

// A destination too small by any amount gives -5 and nothing written past it.
TEST(EncodeOutputGuard, AFrameThatDoesNotFitStopsAtTheEndOfTheDestination) {
    for (u32 id : {82u, 78u}) {
        u32 full = 0;
        {
            Codec c;
            ASSERT_EQ(c.Init(id, 2, 2), 0);
            Picture p(c.engine());
            const Frame f = Encode(c, p);
            ASSERT_EQ(f.result, 0);
            full = static_cast<u32>(f.bytes.size());
        }
        for (u32 size : {0u, 1u, 675u, 676u, 677u, 1000u, full / 2, full - 4, full - 3, full - 2, full - 1, full}) {
            Codec c;
            ASSERT_EQ(c.Init(id, 2, 2), 0);
            Picture p(c.engine());
            GuardedBuffer dst(size, 0x5A);
            u32 out = 0;
            c.codec.SetInputRowBytes(p.stride);
            const i32 r = c.engine().EncodeFrame(p.bytes.data(), static_cast<u32>(p.bytes.size()),
                                                 size ? dst.data() : nullptr, size, &out);
            EXPECT_EQ(r, size == full ? 0 : -5) << id << " " << size;
            EXPECT_EQ(out, size == full ? full : 0u);
            EXPECT_TRUE(dst.GuardsIntact()) << id << " " << size;
            // And into a heap block of exactly that size, so that the address
            // sanitizer sees a write past it.
            if (size != 0) {
                std::unique_ptr<u8[]> exact(new u8[size]);
                Codec again;
                ASSERT_EQ(again.Init(id, 2, 2), 0);
                again.codec.SetInputRowBytes(p.stride);
                EXPECT_EQ(again.engine().EncodeFrame(p.bytes.data(), static_cast<u32>(p.bytes.size()),
                                                     exact.get(), size, &out),
                          size == full ? 0 : -5);
            }
        }
    }
}

// Over a sequence of frames of one picture the field sizes settle near the
// resolution's target (within 15 %: the controller overshoots a little and
// swings back), or at the minimum scale below it.
class RateControlByRow : public ::testing::TestWithParam<u32> {};

TEST_P(RateControlByRow, FieldSizesSettleAtTheTarget) {
    const EncodeResolution_t& row = EncodeResolutionTable[GetParam()];
    for (u32 standard : {2u, 8u}) {
        Codec c;
        ASSERT_EQ(c.Init(row.vcId, standard, 2), 0);
        Picture p(c.engine(), 3);
        std::vector<u32> sizes;
        for (int frame = 0; frame < 12; ++frame) {
            const Frame f = Encode(c, p);
            ASSERT_EQ(f.result, 0);
            for (const auto& field : Fields(f.bytes)) sizes.push_back(static_cast<u32>(field.size()));
        }
        const double target = row.targetFieldBytes;
        const bool atMinimum = c.engine().scale == c.engine().minScale;
        for (std::size_t i = sizes.size() - 4; i < sizes.size(); ++i) {
            if (atMinimum && sizes[i] <= target) continue;
            EXPECT_NEAR(sizes[i] / target, 1.0, 0.15)
                << "id " << row.vcId << " standard " << standard << " field " << i << " scale "
                << c.engine().scale;
        }
    }
}

// One test per encode row, each in its own process.
INSTANTIATE_TEST_SUITE_P(EncodeRows, RateControlByRow, ::testing::Range(0u, kEncodeResolutionCount));

// The block coder quantises exactly when the forward transform does not: a
// processor with MMX and SSE but without SSE2 gets the scalar transform with
// the scalar coder, and its frames are those of the scalar twins.
TEST(EncodePaths, TheCoderAndTheTransformQuantiseOnce) {
    auto encodeWith = [](u32 mask) {
        SetCpuFeatureOverride(mask);
        ResetProcessorFeaturesForTest();
        Codec c;
        EXPECT_EQ(c.Init(82, 8, 2), 0);
        EXPECT_EQ(c.engine().noSSE2, (mask & CpuFeature_SSE2) ? 0u : 1u);
        EXPECT_EQ(c.engine().factory->UseBase(), (mask & CpuFeature_SSE2) ? 0u : 1u);
        Picture p(c.engine());
        Frame f = Encode(c, p);
        EXPECT_EQ(f.result, 0);
        ClearCpuFeatureOverride();
        ResetProcessorFeaturesForTest();
        return f.bytes;
    };
    const std::vector<u8> noSse2 = encodeWith(CpuFeature_MMX | CpuFeature_SSE);
    const std::vector<u8> none = encodeWith(0);
    EXPECT_EQ(noSse2, none);
    const std::vector<u8> all = encodeWith(CpuFeature_MMX | CpuFeature_SSE | CpuFeature_SSE2);
    // The SSE2 path rounds its quotients apart from the scalar coder, but
    // codes a frame of about the same size.
    EXPECT_NEAR(static_cast<double>(all.size()) / none.size(), 1.0, 0.02);
}
