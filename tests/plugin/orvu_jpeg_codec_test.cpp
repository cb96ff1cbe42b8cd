// The codec implementor: creation, Initialize by operation and id, the
// second encode pass, and the parameter, flag and reserved slots.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../jpeg/jpeg_test_support.h"
#include "plugin/module.h"
#include "plugin/orvu_jpeg_codec.h"

using namespace jpeg_test;

TEST(OrvuJPEGCodecCreation, OnlyWhileTheJpegLibraryIsStarted) {
    const u8 wasReady = LibraryReady;
    TerminateJPEGLibrary();
    EXPECT_EQ(CreateOrvuJPEGCodec(), nullptr);
    ASSERT_EQ(InitializeJPEGLibrary(), 0);
    std::unique_ptr<IOrvuCodecInterface> codec(CreateOrvuJPEGCodec());
    ASSERT_NE(codec, nullptr);
    EXPECT_NE(static_cast<OrvuJPEGCodec*>(codec.get())->engine, nullptr);
    if (wasReady == 0) TerminateJPEGLibrary();
}

TEST(OrvuJPEGCodecInitialize, LoadsBothRastersOfTheId) {
    Codec c;
    ASSERT_EQ(c.Init(110, 8, 2), 0);
    const CJpegEngine& e = c.engine();
    EXPECT_EQ(e.raster525.vcId, 110);
    EXPECT_EQ(e.raster525.width, 288);
    EXPECT_EQ(e.raster525.height, 243);
    EXPECT_EQ(e.raster525.extraLines, 5);
    EXPECT_EQ(e.raster625.height, 288);
    EXPECT_EQ(e.raster625.extraLines, 8);
    EXPECT_EQ(e.raster625.fieldCount, 1);
    EXPECT_EQ(e.activeRaster, &e.raster625);
    EXPECT_EQ(e.resolutionId, 110);
    EXPECT_EQ(e.GetLastError(), 0);
}

TEST(OrvuJPEGCodecInitialize, TqsIdsHaveNoEncoderAndOtherOperationsAreRefused) {
    Codec c;
    EXPECT_EQ(c.Init(32, 2, 2, 1), -4);
    EXPECT_EQ(c.codec.GetLastError(), -4);
    Codec d;
    EXPECT_EQ(d.Init(82, 2, 2, 4), -10);
    EXPECT_EQ(d.codec.GetLastError(), 0);
    EXPECT_EQ(d.Init(82, 2, 2, 0), -10);
}

TEST(OrvuJPEGCodecInitialize, ARepeatedSetUpStartsAgain) {
    Codec c;
    ASSERT_EQ(c.Init(82, 2, 2), 0);
    c.engine().scale = 900;
    c.engine().previousFieldBytes = 77;
    ASSERT_EQ(c.Init(75, 8, 128), 0);
    EXPECT_EQ(c.engine().scale, 256);
    EXPECT_EQ(c.engine().previousFieldBytes, 0u);
    EXPECT_EQ(c.engine().targetFieldBytes, 35840);
    EXPECT_EQ(c.engine().format->fieldOrder, 4u);
}

// The second pass, with the passes scripted.
TEST(OrvuJPEGCodecSecondPass, AFrameAbove512000BytesIsEncodedOnceMore) {
    struct Case {
        std::vector<std::pair<i32, u32>> passes;  // result and size of each pass
        i32 result;
        u32 outBytes;
        std::size_t calls;
    } cases[] = {
        {{{0, 600000}, {0, 480000}}, 0, 480000, 2},
        {{{0, 600000}, {0, 520000}}, -5, 520000, 2},
        {{{-5, 0}, {0, 480000}}, 0, 480000, 2},
        {{{-5, 0}, {-5, 0}}, -5, 0, 2},
        {{{0, 512000}}, 0, 512000, 1},
        {{{0, 400000}}, 0, 400000, 1},
        {{{-6, 0}}, -6, 0, 1},
    };
    for (const auto& c : cases) {
        std::size_t calls = 0;
        u32 out = 0;
        const i32 r = EncodeWithSecondPass(
            [&](u32* bytes) {
                const auto& p = c.passes.at(calls++);
                *bytes = p.second;
                return p.first;
            },
            &out);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(out, c.outBytes);
        EXPECT_EQ(calls, c.calls);
    }
}

// A frame that does not fit the destination is encoded once more with the
// scale the first pass left; -5 is stored as the last error.
TEST(OrvuJPEGCodecSecondPass, ADestinationTooSmallGivesFrameTooLarge) {
    Codec c;
    ASSERT_EQ(c.Init(97, 2, 2), 0);
    const ResolutionRaster_t& r = *c.engine().activeRaster;
    GuardedBuffer src(static_cast<std::size_t>(r.height + r.extraLines) * 1440);
    FillPicture(src.data(), 720, r.height + r.extraLines, 1440);
    GuardedBuffer dst(2000);
    u32 out = 0;
    EXPECT_EQ(c.codec.EncodeFrame(src.data(), dst.data(), static_cast<u32>(src.size()), 2000, &out), -5);
    EXPECT_EQ(c.codec.GetLastError(), -5);
    EXPECT_TRUE(dst.GuardsIntact());
    GuardedBuffer big(1 << 20);
    EXPECT_EQ(c.codec.EncodeFrame(src.data(), big.data(), static_cast<u32>(src.size()), 1 << 20, &out), 0);
    EXPECT_EQ(c.codec.GetLastError(), 0);
    EXPECT_GT(out, 0u);
}

TEST(OrvuJPEGCodecSlots, ParametersFlagsVersionAndReservedSlots) {
    Codec c;
    ASSERT_EQ(c.Init(82, 2, 2), 0);
    OrvuJPEGCodec& k = c.codec;
    u32 value = 9;
    EXPECT_EQ(k.SetParameter(3, 1), 0);
    EXPECT_EQ(k.GetParameter(3, &value), 0);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(k.SetParameter(3, 2), -15);
    EXPECT_EQ(k.GetLastError(), -15);
    EXPECT_EQ(k.GetParameter(3, &value), 0);
    EXPECT_EQ(value, 1u);
    c.engine().SetLastError(0);
    value = 9;
    EXPECT_EQ(k.GetParameter(4, &value), -16);
    EXPECT_EQ(value, 9u);
    EXPECT_EQ(k.SetParameter(4, 0), -16);
    EXPECT_EQ(k.Unsupported(), -14);
    EXPECT_EQ(k.GetLastError(), 0);  // -16 and -14 are not stored

    EXPECT_EQ(k.GetFlagC(), 1);
    EXPECT_EQ(k.GetFlagD(), 1);
    EXPECT_EQ(k.EnableFlagC(0), -12);
    EXPECT_EQ(k.GetLastError(), -12);
    EXPECT_EQ(k.EnableFlagD(2), -12);
    EXPECT_EQ(k.EnableFlagC(1), 0);
    EXPECT_EQ(k.GetLastError(), 0);
    EXPECT_EQ(k.EnableFlagD(1), 0);
    EXPECT_EQ(k.GetFlagC(), 1);

    u32 major = 7, minor = 7;
    EXPECT_EQ(k.GetVersion(&major, &minor), 0);
    EXPECT_EQ(major, 0u);
    EXPECT_EQ(minor, 0u);
    EXPECT_EQ(k.Reserved18(), 3);
    EXPECT_EQ(k.Reserved19(), 3);

    char text[64];
    EXPECT_EQ(k.GetErrorText(-5, text, sizeof text), 0);
    EXPECT_STREQ(text, "JPEG Error: Generated Encode Frame too Large");

    EXPECT_EQ(k.SetInputRowBytes(1440), 0);
    EXPECT_EQ(k.SetInputFieldOffset(8), 0);
    EXPECT_EQ(c.engine().inputRowBytes, 1440u);
    EXPECT_EQ(c.engine().inputFieldOffset, 8u);
    EXPECT_EQ(k.SetOutputRowBytes(1440), 0);
    EXPECT_EQ(k.SetOutputFieldOffset(16), 0);
    EXPECT_EQ(c.engine().outputRowBytes, 1440u);
    EXPECT_EQ(c.engine().outputFieldOffset, 16u);
}

// The decode slot stores and returns the engine decoder's answer.
TEST(OrvuJPEGCodecSlots, DecodeFrameReportsTheEnginesAnswer) {
    Codec c;
    ASSERT_EQ(c.Init(82, 2, 2, 2), 0);
    std::vector<u8> frame(64, 0);
    GuardedBuffer dst(1 << 20);
    const i32 r = c.codec.DecodeFrame(frame.data(), dst.data(), 64, 1 << 20);
    EXPECT_NE(r, 0);  // not a JPEG frame
    EXPECT_EQ(c.codec.GetLastError(), r);
}

// Real frames above 512,000 bytes: the first pass's field size has raised
// the scale, and the second pass, coded with it, is the one handed out; a
// second pass still above the limit gives -5.
TEST(OrvuJPEGCodecSecondPass, ALargeFrameIsCodedAgainWithTheRaisedScale) {
    for (u32 amplitude : {64u, 256u}) {
        Codec c;
        ASSERT_EQ(c.Init(98, 8, 2), 0);
        const ResolutionRaster_t& r = *c.engine().activeRaster;
        const u32 lines = r.height + r.extraLines, stride = 2u * r.width;
        GuardedBuffer src(static_cast<std::size_t>(lines) * stride);
        std::mt19937 rng(5);
        for (std::size_t i = 0; i < src.size(); ++i)
            src.data()[i] = static_cast<u8>(128 - amplitude / 2 + rng() % amplitude);
        GuardedBuffer dst(2u << 20);
        u32 first = 0;
        {
            Codec once;
            ASSERT_EQ(once.Init(98, 8, 2), 0);
            ASSERT_EQ(once.engine().EncodeFrame(src.data(), static_cast<u32>(src.size()), dst.data(), 2u << 20, &first), 0);
        }
        ASSERT_GT(first, kMaxEncodedFrameBytes) << amplitude;
        u32 out = 0;
        const i32 result = c.codec.EncodeFrame(src.data(), dst.data(), static_cast<u32>(src.size()), 2u << 20, &out);
        EXPECT_GT(c.engine().scale, 256);
        if (amplitude == 64) {
            EXPECT_EQ(result, 0);
            EXPECT_LE(out, kMaxEncodedFrameBytes);
            EXPECT_EQ(Big32(dst.data() + 12), out);
            EXPECT_EQ(Big32(dst.data() + 31), 0u);  // the first field of the coder
        } else {
            EXPECT_EQ(result, -5);
            EXPECT_GT(out, kMaxEncodedFrameBytes);
        }
        EXPECT_EQ(c.codec.GetLastError(), result);
    }
}

namespace {

// A frame of 720-pixel lines: flat (every byte 128) for width 0, otherwise
// diagonal stripes of 0 and 255 `width` pixels wide, which code above the
// frame cap in a first pass.
void FillStripes(u8* p, std::size_t lines, u32 width) {
    for (std::size_t y = 0; y < lines; ++y)
        for (u32 x = 0; x < 720; ++x) {
            const u8 v = width == 0 ? 128 : (((x + y) / width) % 2 != 0 ? 255 : 0);
            p[y * 1440 + 2 * x] = p[y * 1440 + 2 * x + 1] = v;
        }
}

// Checks that each field of a frame names the size of the field before it;
// returns the size of the frame's last field.
u32 CheckChain(const u8* frame, u32 bytes, u32 before, const std::string& what) {
    for (u32 at = 0, n = 0; at < bytes; ++n) {
        const u32 size = Big32(frame + at + 12);
        EXPECT_EQ(Big32(frame + at + 31), before) << what << ", field " << n;
        if (size == 0 || size > bytes - at) {
            ADD_FAILURE() << what << ": field " << n << " of " << size << " bytes";
            break;
        }
        before = size;
        at += size;
    }
    return before;
}

constexpr std::size_t kLines = 608;  // enough for every raster
constexpr u32 kCapacity = 2u << 20;

}  // namespace

// The field chain across frames coded twice, in one-field and two-field
// formats: every pass starts from the field handed out before the frame
// (none after a set-up: 0), and a frame that fails hands out nothing and
// leaves the chain as it was.
TEST(OrvuJPEGCodecSecondPass, TheFieldChainNamesTheFieldHandedOutBefore) {
    struct Case {
        u32 id, standard;
        std::vector<u32> frames;  // stripe width of each frame, 0 flat
        std::vector<i32> results;
    } cases[] = {
        {98, 2, {3, 3, 3}, {-5, 0, 0}},
        {98, 2, {4, 0, 4, 0}, {0, 0, -5, 0}},
        {98, 8, {2, 2, 0}, {0, 0, 0}},
        {97, 2, {3, 3, 0}, {0, 0, 0}},
        {98, 2, {0, 2, 0}, {0, 0, 0}},
        {98, 2, {0, 3, 3}, {0, -5, 0}},
        {98, 8, {0, 3, 0}, {0, -5, 0}},
        {76, 2, {0, 3, 3}, {0, 0, 0}},
        {76, 8, {3, 0, 4}, {0, 0, 0}},
    };
    for (const Case& k : cases) {
        const std::string what = "id " + std::to_string(k.id) + "/" + std::to_string(k.standard);
        Codec c, probe;
        ASSERT_EQ(c.Init(k.id, k.standard, 2), 0);
        ASSERT_EQ(probe.Init(k.id, k.standard, 2), 0);
        GuardedBuffer src(kLines * 1440), dst(kCapacity);
        u32 before = 0;
        bool probed = false;
        for (std::size_t f = 0; f < k.frames.size(); ++f) {
            FillStripes(src.data(), kLines, k.frames[f]);
            if (!probed) {
                // Up to the first frame of stripes the probe codes as the
                // codec does; that frame's first pass is over the cap.
                u32 first = 0;
                if (k.frames[f] != 0) {
                    ASSERT_EQ(probe.engine().EncodeFrame(src.data(), static_cast<u32>(src.size()), dst.data(), kCapacity, &first), 0);
                    EXPECT_GT(first, kMaxEncodedFrameBytes) << what << ", frame " << f + 1;
                    probed = true;
                } else {
                    ASSERT_EQ(probe.codec.EncodeFrame(src.data(), dst.data(), static_cast<u32>(src.size()), kCapacity, &first), 0);
                }
            }
            u32 out = 0;
            const i32 r = c.codec.EncodeFrame(src.data(), dst.data(), static_cast<u32>(src.size()), kCapacity, &out);
            ASSERT_EQ(r, k.results[f]) << what << ", frame " << f + 1;
            if (r == 0) before = CheckChain(dst.data(), out, before, what + ", frame " + std::to_string(f + 1));
        }
        EXPECT_TRUE(probed) << what;
        EXPECT_TRUE(dst.GuardsIntact());
    }
}

// A two-field frame whose second field does not fit the destination (in
// either pass) hands out nothing: the next frame names the field before it.
TEST(OrvuJPEGCodecSecondPass, AFrameThatDoesNotFitLeavesTheFieldChain) {
    Codec c;
    ASSERT_EQ(c.Init(76, 2, 2), 0);
    GuardedBuffer src(kLines * 1440), dst(kCapacity);
    // The first field flat, the second striped: far larger.
    FillStripes(src.data(), kLines, 16);
    for (std::size_t y = 1; y < kLines; y += 2) std::memset(src.data() + y * 1440, 128, 1440);
    u32 out = 0;
    ASSERT_EQ(c.codec.EncodeFrame(src.data(), dst.data(), static_cast<u32>(src.size()), kCapacity, &out), 0);
    const u32 last = CheckChain(dst.data(), out, 0, "frame 1");
    const u32 firstField = Big32(dst.data() + 12);
    ASSERT_LT(firstField, out);
    ASSERT_LT(firstField + 20000, last);
    const u32 small = firstField + 20000;  // the first field fits, the second does not
    GuardedBuffer tight(small);
    EXPECT_EQ(c.codec.EncodeFrame(src.data(), tight.data(), static_cast<u32>(src.size()), small, &out), -5);
    EXPECT_TRUE(tight.GuardsIntact());
    EXPECT_GT(Big32(tight.data() + 12), 0u);  // its first field was written
    EXPECT_EQ(c.engine().previousFieldBytes, last);
    ASSERT_EQ(c.codec.EncodeFrame(src.data(), dst.data(), static_cast<u32>(src.size()), kCapacity, &out), 0);
    CheckChain(dst.data(), out, last, "frame 3");
}

// The frame readers on a frame of the encoder, on a plain JPEG stream and on
// truncated buffers.
TEST(OrvuJPEGCodecFrameInfo, ReadsTheCommentOrTheFrameHeader) {
    Codec c;
    ASSERT_EQ(c.Init(82, 8, 2), 0);
    const ResolutionRaster_t& r = *c.engine().activeRaster;
    const u32 lines = 2 * (r.height + r.extraLines);
    GuardedBuffer src(static_cast<std::size_t>(lines) * 1440);
    FillPicture(src.data(), 720, lines, 1440);
    GuardedBuffer dst(1 << 20);
    u32 out = 0;
    ASSERT_EQ(c.codec.EncodeFrame(src.data(), dst.data(), static_cast<u32>(src.size()), 1 << 20, &out), 0);
    const u8* frame = dst.data();

    EXPECT_TRUE(c.codec.IsJPEGFrame(frame, out));
    u8 id = 0;
    EXPECT_EQ(c.codec.GetFrameResolutionId(frame, out, &id), 1u);
    EXPECT_EQ(id, 82);
    FrameInfo_t info;
    EXPECT_EQ(c.codec.GetFrameInfo(frame, out, &info), 1u);
    EXPECT_EQ(info.vcId, 82);
    EXPECT_EQ(info.signalStandard, 8u);
    EXPECT_EQ(info.fieldCount, 2u);
    EXPECT_EQ(info.width, 720u);
    EXPECT_EQ(info.height, 288u);
    EXPECT_EQ(info.extraLines, 8u);
    EXPECT_STREQ(info.name, "p20:1");

    // The first field without its comment: the SOF0 geometry, one field.
    const u32 field = Big32(frame + 12);
    std::vector<u8> plain(frame, frame + field);
    plain[21] = 0x00;  // the COM marker's code
    EXPECT_FALSE(c.codec.IsJPEGFrame(plain.data(), field));
    id = 0;
    EXPECT_EQ(c.codec.GetFrameResolutionId(plain.data(), field, &id), 0u);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(c.codec.GetFrameInfo(plain.data(), field, &info), 1u);
    EXPECT_EQ(info.vcId, 0);
    EXPECT_EQ(info.signalStandard, 0u);
    EXPECT_EQ(info.height, 296u);
    EXPECT_EQ(info.width, 720u);
    EXPECT_EQ(info.fieldCount, 1u);

    // A standard byte other than 1 or 2.
    std::vector<u8> odd(frame, frame + out);
    odd[36] = 3;
    EXPECT_EQ(c.codec.GetFrameInfo(odd.data(), out, &info), 0u);

    // Truncated buffers are read within their length.
    for (u32 n : {0u, 1u, 22u, 30u, 36u, 37u, 645u, 651u}) {
        std::vector<u8> cut(frame, frame + n);
        u8* p = n ? cut.data() : nullptr;
        EXPECT_EQ(c.codec.IsJPEGFrame(p, n), n >= 225) << n;  // the DHT marker at 223
        c.codec.GetFrameResolutionId(p, n, &id);
        c.codec.GetFrameInfo(p, n, &info);
    }
    EXPECT_EQ(c.codec.GetFrameInfo(frame, 651, &info), 1u);  // ends inside the SOF0
}
