// Ten-bit pictures decoded through Process: the built plug-in on the stand-in
// host, reached only through its exports and interfaces. A frame coded from
// the 8-bit test picture decodes into V210 at Rec. 601 as four times the
// bytes of its 8-bit decode, at the codec's own pitch and at a padded one
// (the padding untouched); at Rec. 709 as the Rec. 601 codes converted; and
// into a split-plane picture as its 8-bit decode with a cleared 2-bit plane.
// A one-field resolution at a padded pitch is checked against the frame,
// codes as its gapless picture, and decodes into the gapless rows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "codec_session.h"
#include "plugin_loader.h"
#include "test_picture.h"
#include "transform/yuv10/yuv10_test_util.h"

namespace {

using standin::CodecSession;
using standin::HostPicture;
using standin::OfferedFormat;

constexpr u32 kCapacity = 2u << 20;
constexpr u8 kFill = 0x5A;

// A host buffer with guard bytes on both sides.
struct Guarded {
    static constexpr size_t kGuard = 256;
    explicit Guarded(size_t n) : bytes(n + 2 * kGuard, kFill), size(n) {}
    u8* data() { return bytes.data() + kGuard; }
    bool Intact() const {
        for (size_t i = 0; i < kGuard; ++i)
            if (bytes[i] != kFill || bytes[kGuard + size + i] != kFill) return false;
        return true;
    }
    std::vector<u8> bytes;
    size_t size;
};

u32 V210Line(u32 width) { return (width + 47) / 48 * 128; }

class TenBitThroughProcess : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(session.Start(standin::TestPluginPath())) << session.Error(); }
    void TearDown() override { EXPECT_TRUE(session.Finish()) << session.Error(); }

    const OfferedFormat* Format(const std::string& text) {
        std::string why;
        const OfferedFormat* f = standin::FindFormat(session.Formats(), text, &why);
        EXPECT_NE(f, nullptr) << why;
        return f;
    }
    HostPicture Picture(const OfferedFormat& f) {
        return standin::MakeHostPicture(f.signalStandard, 2, standin::DefaultFieldOrder(f, 1), 1);
    }
    // The test picture coded through an 8-bit set-up.
    std::vector<u8> Coded(const OfferedFormat& f) {
        const HostPicture p = Picture(f);
        EXPECT_EQ(session.SetUpEncode(f, p), 0u) << session.DebugLog();
        std::vector<u8> picture(p.frameBytes);
        standin::FillTestPicture(picture.data(), p.width, p.lines, p.rowBytes, 2, 0);
        std::vector<u8> coded(kCapacity);
        u32 written = 0;
        EXPECT_EQ(session.Encode(picture.data(), p.frameBytes, coded.data(), kCapacity, &written), 0u)
            << session.DebugLog();
        coded.resize(written);
        return coded;
    }
    // Decodes into a picture of `bytes` bytes laid out as `p` says.
    bool Decode(const OfferedFormat& f, const HostPicture& p, const std::vector<u8>& coded, Guarded& out) {
        EXPECT_EQ(session.SetUpDecode(f, p), 0u) << session.DebugLog();
        const u32 r = session.Decode(coded.data(), u32(coded.size()), out.data(), u32(out.size));
        EXPECT_EQ(r, 0u) << session.DebugLog();
        EXPECT_TRUE(out.Intact());
        return r == 0 && out.Intact();
    }

    CodecSession session;
};

const char* const kFormats[] = {"20:1/525", "20:1/625", "2:1s/525"};

// The 8-bit writer limits its bytes to 1..254; V210 codes are the decoded
// level times 4, unlimited.
bool SameLevel(u32 code, u8 byte) { return code == 4u * byte || (byte == 1 && code <= 4) || (byte == 254 && code >= 1016); }

}  // namespace

TEST_F(TenBitThroughProcess, V210DecodesAtRec601AtTheCodecsAndAPaddedPitch) {
    for (const char* text : kFormats) {
        SCOPED_TRACE(text);
        const OfferedFormat* f = Format(text);
        ASSERT_NE(f, nullptr);
        const std::vector<u8> coded = Coded(*f);
        const HostPicture p8 = Picture(*f);
        Guarded eight(p8.frameBytes);
        ASSERT_TRUE(Decode(*f, p8, coded, eight));
        // One-field resolutions reach V210 through the 8-bit lines that the
        // raster converts row by row at the host's row bytes; the V210
        // formatters write the two-field ones. Either way a padded row holds
        // the row of the gapless decode.
        const u32 line = V210Line(p8.width);
        std::vector<u8> gapless;
        for (u32 pad : {0u, 192u}) {
            SCOPED_TRACE(pad);
            HostPicture pv = p8;
            pv.componentType = 1024;
            const u32 pitch = V210Line(p8.width) + pad;
            pv.bufferRowBytes = pad == 0 ? 0 : pitch;
            Guarded v210(size_t(pitch) * p8.lines);
            ASSERT_TRUE(Decode(*f, pv, coded, v210));
            size_t bad = 0;
            for (u32 y = 0; y < p8.lines; ++y) {
                const u8* b = eight.data() + size_t(y) * p8.rowBytes;  // Cb Y0 Cr Y1
                const u8* v = v210.data() + size_t(y) * pitch;
                for (u32 x = 0; x < p8.width; ++x) {
                    if (!SameLevel(yuv10test::LumaAt(v, x), b[4 * (x / 2) + 1 + 2 * (x % 2)])) ++bad;
                    if (x % 2 == 0 && !SameLevel(yuv10test::CbAt(v, x), b[4 * (x / 2)])) ++bad;
                    if (x % 2 == 0 && !SameLevel(yuv10test::CrAt(v, x), b[4 * (x / 2) + 2])) ++bad;
                }
                for (u32 i = line; i < pitch; ++i)
                    if (v[i] != kFill) ++bad;
                if (pad == 0)
                    gapless.insert(gapless.end(), v, v + line);
                else if (std::memcmp(v, gapless.data() + size_t(y) * line, line) != 0)
                    ++bad;
            }
            EXPECT_EQ(bad, 0u);
        }
    }
}

// Rec. 709: each pair of the Rec. 601 decode converted as the colour
// conversion defines it (ten-bit codes, chroma centred on 512, weights
// (15145, 27255), (4886, 30046), (19674, 6639), results 0..1023). The
// one-field resolutions convert their 8-bit lines: four times the bytes of
// the 8-bit Rec. 709 decode.
TEST_F(TenBitThroughProcess, V210DecodesAtRec709AsTheConvertedRec601Codes) {
    for (const char* text : kFormats) {
        SCOPED_TRACE(text);
        const OfferedFormat* f = Format(text);
        ASSERT_NE(f, nullptr);
        const std::vector<u8> coded = Coded(*f);
        HostPicture p = Picture(*f);
        p.componentType = 1024;
        const u32 pitch = V210Line(p.width);
        Guarded v601(size_t(pitch) * p.lines), v709(size_t(pitch) * p.lines);
        ASSERT_TRUE(Decode(*f, p, coded, v601));
        p.colorSpace = 8;
        ASSERT_TRUE(Decode(*f, p, coded, v709));
        if (f->fieldCount == 1) {
            HostPicture p8 = Picture(*f);
            p8.colorSpace = 8;
            Guarded eight(p8.frameBytes);
            ASSERT_TRUE(Decode(*f, p8, coded, eight));
            size_t bad = 0;
            for (u32 y = 0; y < p.lines; ++y) {
                const u8* b = eight.data() + size_t(y) * p8.rowBytes;
                const u8* v = v709.data() + size_t(y) * pitch;
                for (u32 x = 0; x < p.width; ++x) {
                    if (yuv10test::LumaAt(v, x) != 4u * b[4 * (x / 2) + 1 + 2 * (x % 2)]) ++bad;
                    if (x % 2 == 0 && yuv10test::CbAt(v, x) != 4u * b[4 * (x / 2)]) ++bad;
                }
            }
            EXPECT_EQ(bad, 0u);
            continue;
        }
        auto clamp = [](int v) { return v < 0 ? 0 : (v > 1023 ? 1023 : v); };
        size_t bad = 0, changed = 0;
        for (u32 y = 0; y < p.lines; ++y) {
            const u8* a = v601.data() + size_t(y) * pitch;
            const u8* b = v709.data() + size_t(y) * pitch;
            for (u32 x = 0; x < p.width; x += 2) {
                const int cb = int(yuv10test::CbAt(a, x)) - 512, cr = int(yuv10test::CrAt(a, x)) - 512;
                const int dy = (15145 * cb + 27255 * cr + 65536) >> 17;
                const int dcb = (4886 * cb + 30046 * cr + 131072) >> 18;
                const int dcr = (19674 * cb + 6639 * cr + 131072) >> 18;
                const int want[4] = {clamp(int(yuv10test::LumaAt(a, x)) - dy), clamp(int(yuv10test::LumaAt(a, x + 1)) - dy),
                                     clamp(cb + 512 + dcb), clamp(cr + 512 + dcr)};
                const u32 got[4] = {yuv10test::LumaAt(b, x), yuv10test::LumaAt(b, x + 1), yuv10test::CbAt(b, x),
                                    yuv10test::CrAt(b, x)};
                for (int i = 0; i < 4; ++i) {
                    if (got[i] != u32(want[i])) ++bad;
                    if (got[i] != (i < 2 ? yuv10test::LumaAt(a, x + u32(i)) : (i == 2 ? yuv10test::CbAt(a, x) : yuv10test::CrAt(a, x))))
                        ++changed;
                }
            }
        }
        EXPECT_EQ(bad, 0u);
        EXPECT_GT(changed, size_t(p.width) * p.lines / 4) << "the conversion changes the picture";
    }
}

// Split-plane pictures: the 2-bit plane (lines x row bytes / 4, first in
// the buffer) cleared, the 8-bit plane after it the 8-bit decode, both
// component orders.
TEST_F(TenBitThroughProcess, SplitPlaneDecodesIntoTheEightBitDecodeAndAClearedLowPlane) {
    for (const char* text : kFormats) {
        SCOPED_TRACE(text);
        const OfferedFormat* f = Format(text);
        ASSERT_NE(f, nullptr);
        const std::vector<u8> coded = Coded(*f);
        for (u32 order : {2u, 1u}) {
            SCOPED_TRACE(order);
            HostPicture p8 = standin::MakeHostPicture(f->signalStandard, order, standin::DefaultFieldOrder(*f, 1), 1);
            Guarded eight(p8.frameBytes);
            ASSERT_TRUE(Decode(*f, p8, coded, eight));
            HostPicture ps = p8;
            ps.componentType = 64;
            const size_t low = size_t(p8.lines) * p8.rowBytes / 4;
            Guarded split(low + p8.frameBytes);
            ASSERT_TRUE(Decode(*f, ps, coded, split));
            size_t nonZero = 0;
            for (size_t i = 0; i < low; ++i) nonZero += split.data()[i] != 0;
            EXPECT_EQ(nonZero, 0u);
            EXPECT_EQ(std::memcmp(split.data() + low, eight.data(), p8.frameBytes), 0);
        }
    }
}

// A one-field resolution converted at a padded V210 pitch: a frame one byte
// short of its rows at that pitch, or a pitch shorter than a V210 line, is
// refused before anything is written; an encode reads each host row at the
// host's row bytes, so a padded copy of a picture codes as its gapless form.
TEST_F(TenBitThroughProcess, OneFieldV210AtAPaddedPitchIsCheckedAndEncodesAsTheGaplessPicture) {
    const OfferedFormat* f = Format("2:1s/525");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->fieldCount, 1u);
    const std::vector<u8> coded = Coded(*f);
    HostPicture pv = Picture(*f);
    pv.componentType = 1024;
    const u32 line = V210Line(pv.width), pitch = line + 192;
    Guarded gapless(size_t(line) * pv.lines);
    ASSERT_TRUE(Decode(*f, pv, coded, gapless));

    struct Case { u32 rowBytes; size_t bytes; };
    const Case refused[] = {{pitch, size_t(pitch) * pv.lines - 1}, {line - 128, size_t(pitch) * pv.lines}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.rowBytes);
        HostPicture p = pv;
        p.bufferRowBytes = c.rowBytes;
        Guarded out(c.bytes);
        ASSERT_EQ(session.SetUpDecode(*f, p), 0u) << session.DebugLog();
        EXPECT_EQ(session.Decode(coded.data(), u32(coded.size()), out.data(), u32(out.size)), 1u);
        EXPECT_TRUE(out.Intact());
        size_t touched = 0;
        for (size_t i = 0; i < out.size; ++i) touched += out.data()[i] != kFill;
        EXPECT_EQ(touched, 0u);
    }

    std::vector<u8> padded(size_t(pitch) * pv.lines, kFill);
    for (u32 y = 0; y < pv.lines; ++y)
        std::memcpy(padded.data() + size_t(y) * pitch, gapless.data() + size_t(y) * line, line);
    std::vector<u8> streams[2];
    for (int k = 0; k < 2; ++k) {
        HostPicture p = pv;
        p.bufferRowBytes = k == 0 ? 0 : pitch;
        const u8* frame = k == 0 ? gapless.data() : padded.data();
        const u32 bytes = k == 0 ? u32(gapless.size) : u32(padded.size());
        ASSERT_EQ(session.SetUpEncode(*f, p), 0u) << session.DebugLog();
        streams[k].resize(kCapacity);
        u32 written = 0;
        ASSERT_EQ(session.Encode(frame, bytes, streams[k].data(), kCapacity, &written), 0u) << session.DebugLog();
        streams[k].resize(written);
    }
    EXPECT_FALSE(streams[0].empty());
    EXPECT_EQ(streams[0], streams[1]);

    // Refused on the way in as well: one byte short of the rows at the pitch.
    HostPicture p = pv;
    p.bufferRowBytes = pitch;
    ASSERT_EQ(session.SetUpEncode(*f, p), 0u) << session.DebugLog();
    std::vector<u8> out(kCapacity);
    u32 written = 0;
    EXPECT_EQ(session.Encode(padded.data(), u32(padded.size()) - 1, out.data(), kCapacity, &written), 1u);
}

// The 8-bit layout of a one-field resolution needs no conversion: its lines
// are written straight at the host's row bytes, each the gapless decode's
// row, the padding untouched.
TEST_F(TenBitThroughProcess, OneFieldEightBitDecodeAtAPaddedPitchHoldsTheGaplessRows) {
    const OfferedFormat* f = Format("2:1s/525");
    ASSERT_NE(f, nullptr);
    const std::vector<u8> coded = Coded(*f);
    const HostPicture p8 = Picture(*f);
    Guarded gapless(p8.frameBytes);
    ASSERT_TRUE(Decode(*f, p8, coded, gapless));
    HostPicture p = p8;
    const u32 pitch = p8.rowBytes + 64;
    p.bufferRowBytes = pitch;
    Guarded padded(size_t(pitch) * p8.lines);
    ASSERT_TRUE(Decode(*f, p, coded, padded));
    size_t bad = 0;
    for (u32 y = 0; y < p8.lines; ++y) {
        const u8* row = padded.data() + size_t(y) * pitch;
        if (std::memcmp(row, gapless.data() + size_t(y) * p8.rowBytes, p8.rowBytes) != 0) ++bad;
        for (u32 i = p8.rowBytes; i < pitch; ++i) bad += row[i] != kFill;
    }
    EXPECT_EQ(bad, 0u);
}
