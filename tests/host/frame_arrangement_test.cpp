// Two-field records and the host's whole-frame arrangements at full size
// (field order 64, a frame; 128 and 256, a frame held as two halves), with
// the active lines only and with the extra lines, through Process on the
// stand-in host. A frame holds the two fields interleaved as the interleaved
// order of the standard holds them (2 for 525 lines, field 2 on the even
// lines; 1 for 625, field 1 on the even lines); a frame in two halves holds the two fields one after
// the other, as the two-block order of the same field sequence (4 field 1
// first, 8 field 2 first) does. So a decode at 64 gives the interleaved
// order's picture, at 128 and 256 the two-block order's, and an encode from
// such a frame codes the same fields as an encode of the interleaved
// picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codec_session.h"
#include "formats/raster_table.h"
#include "host_session_fixture.h"
#include "test_picture.h"

#if ORVU_TEST_HAVE_LIBJPEG
#include "jpeg/jpeg_decode_test_support.h"
#endif

namespace {

using standin::HostPicture;
using standin::OfferedFormat;

constexpr u32 kCapacity = 4u << 20;
constexpr u8 kFill = 0x5A;
constexpr u32 kGuard = 64;

// The ids coded with the 625-line field sequence whatever their standard.
bool Uses625Sequence(u32 id) {
    return id == 32 || id == 33 || id == 48 || id == 50 || id == 51 || id == 52 || id == 72;
}

// The two-block order (4 field 1 first, 8 field 2 first) whose field
// sequence the frame in two halves `order` (128, 256) takes.
u32 TwoBlockOrderOf(const OfferedFormat& f, u32 order) {
    const bool field1First = (f.signalStandard == 8 || Uses625Sequence(f.vcId)) == (order == 128);
    return field1First ? 4 : 8;
}

struct Arrangement {
    HostPicture p;
    u32 extra = 0;   // extra lines above each block
    u32 lines = 0;   // picture lines of each block
    u32 blocks = 1;
    u32 bytes = 0;
};

Arrangement ArrangementOf(const OfferedFormat& f, u32 order, u32 geometry) {
    Arrangement a;
    a.p = standin::MakeHostPicture(f.signalStandard, 2, order, 1);
    a.p.rasterGeometry = geometry;
    const RasterInfo_t* r = FindRasterInfo(f.signalStandard, 1, order);
    if (r == nullptr) return a;
    const u32 e = geometry == 2 ? r->extraLines : 0;
    switch (order) {
        case 4: case 8: a = {a.p, e, r->lines, 2, 0}; break;
        case 128: case 256: a = {a.p, e / 2, r->lines / 2, 2, 0}; break;
        default: a = {a.p, e * r->fieldCount, r->lines * r->fieldCount, 1, 0}; break;
    }
    a.bytes = (a.extra + a.lines) * a.blocks * a.p.rowBytes;
    return a;
}

// Row `line` of block `b`'s picture lines.
const u8* BlockLine(const Arrangement& a, const std::vector<u8>& frame, u32 b, u32 line) {
    return frame.data() + (u64(b) * (a.extra + a.lines) + a.extra + line) * a.p.rowBytes;
}
u8* BlockLine(const Arrangement& a, std::vector<u8>& frame, u32 b, u32 line) {
    return frame.data() + (u64(b) * (a.extra + a.lines) + a.extra + line) * a.p.rowBytes;
}

// The first row (of all the frame's rows) where two frames of one arrangement
// differ, or -1.
long FirstDifferentRow(const Arrangement& a, const std::vector<u8>& x, const std::vector<u8>& y) {
    if (x.size() != y.size()) return 0;
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != y[i]) return long(i / a.p.rowBytes);
    return -1;
}

class FrameArrangement : public host_test::SessionTest, public ::testing::WithParamInterface<const char*> {
protected:
    u32 InterleavedOrder(const OfferedFormat& f) const { return f.signalStandard == 2 ? 2 : 1; }

    // The interleaved test picture of the standard in the arrangement of
    // order 1 or 2 with `geometry` (its extra lines black).
    std::vector<u8> TestPicture(const Arrangement& a) {
        std::vector<u8> frame(a.bytes);
        for (size_t i = 0; i < frame.size(); ++i) frame[i] = i % 2 == 0 ? 128 : 16;
        standin::FillTestPicture(BlockLine(a, frame, 0, 0), a.p.width, a.lines, a.p.rowBytes, 2, 0);
        return frame;
    }

    // The interleaved picture's two fields in the arrangement `to` of two
    // blocks, field `first` (1 or 2) in the first block.
    static std::vector<u8> Fields(const OfferedFormat& f, const Arrangement& from, const std::vector<u8>& frame,
                                  const Arrangement& to, u32 first) {
        const u32 field1Parity = f.signalStandard == 2 ? 1 : 0;
        std::vector<u8> out(to.bytes);
        for (size_t i = 0; i < out.size(); ++i) out[i] = i % 2 == 0 ? 128 : 16;
        for (u32 b = 0; b < 2; ++b) {
            const u32 parity = (b == 0) == (first == 1) ? field1Parity : 1 - field1Parity;
            for (u32 line = 0; line < to.lines; ++line)
                std::copy_n(BlockLine(from, frame, 0, 2 * line + parity), from.p.rowBytes,
                            BlockLine(to, out, b, line));
        }
        return out;
    }

    std::vector<u8> Encode(const OfferedFormat& f, const Arrangement& a, const std::vector<u8>& picture) {
        const u32 setUp = session.SetUpEncode(f, a.p);
        EXPECT_EQ(setUp, 0u) << session.DebugLog();
        if (setUp != 0) return {};
        std::vector<u8> coded(kCapacity);
        u32 written = 0;
        const u32 r = session.Encode(picture.data(), u32(picture.size()), coded.data(), kCapacity, &written);
        EXPECT_EQ(r, 0u) << session.DebugLog();
        coded.resize(r == 0 ? written : 0);
        return coded;
    }

    // A valid frame of the format: the test picture coded by the codec, or
    // for a TQS-named format fields coded by libjpeg-turbo, headers stripped.
    std::vector<u8> Frame(const OfferedFormat& f) {
        if (standin::IsHeaderlessFormat(f)) {
#if ORVU_TEST_HAVE_LIBJPEG
            return jpeg_decode_test::TqsTestFrame(f.vcId, f.storedWidth, f.storedHeight, f.fieldCount);
#else
            return {};
#endif
        }
        const Arrangement a = ArrangementOf(f, InterleavedOrder(f), 1);
        return Encode(f, a, TestPicture(a));
    }

    // `frame` decoded into the arrangement, guarded after its end; empty
    // (with a failure) when refused or a byte past the picture is written.
    std::vector<u8> Decode(const OfferedFormat& f, const Arrangement& a, const std::vector<u8>& frame) {
        const u32 setUp = session.SetUpDecode(f, a.p);
        if (setUp != 0) {
            ADD_FAILURE() << "set-up answered " << setUp << " " << session.DebugLog();
            return {};
        }
        std::vector<u8> out(a.bytes + kGuard + 16, kFill);
        u8* at = out.data() + (16 - reinterpret_cast<std::uintptr_t>(out.data()) % 16) % 16;
        std::vector<u8> in(frame);
        const u32 r = session.Decode(in.data(), u32(in.size()), at, a.bytes);
        if (r != 0) {
            ADD_FAILURE() << "Process answered " << r << " " << session.DebugLog();
            return {};
        }
        for (u32 i = a.bytes; i < a.bytes + kGuard; ++i)
            if (at[i] != kFill) {
                ADD_FAILURE() << "byte " << i - a.bytes << " past the picture written";
                return {};
            }
        return std::vector<u8>(at, at + a.bytes);
    }

    // PSNR of the luma of block pictures `b` against `a`, the lowest block's.
    static double LumaPsnr(const Arrangement& a, const std::vector<u8>& x, const std::vector<u8>& y) {
        double low = 99;
        for (u32 b = 0; b < a.blocks; ++b)
            low = std::min(low, standin::ComparePictures(BlockLine(a, x, b, 0), BlockLine(a, y, b, 0), a.p.width,
                                                         a.lines, a.p.rowBytes, 2)
                                    .y);
        return low;
    }
};

TEST_P(FrameArrangement, DecodesGiveTheFieldsAsTheInterleavedAndTwoBlockOrdersDo) {
    const OfferedFormat& f = Format(GetParam());
    const std::vector<u8> frame = Frame(f);
    if (frame.empty()) GTEST_SKIP() << "no frame for " << GetParam();
    for (u32 geometry : {1u, 2u}) {
        SCOPED_TRACE("geometry " + std::to_string(geometry));
        const Arrangement il = ArrangementOf(f, InterleavedOrder(f), geometry);
        const std::vector<u8> interleaved = Decode(f, il, frame);
        ASSERT_FALSE(interleaved.empty());
        // The frame: the interleaved order's picture, extra lines included.
        const Arrangement whole = ArrangementOf(f, 64, geometry);
        ASSERT_EQ(whole.bytes, il.bytes);
        const std::vector<u8> asFrame = Decode(f, whole, frame);
        EXPECT_EQ(FirstDifferentRow(il, asFrame, interleaved), -1) << "order 64 against " << InterleavedOrder(f);
        // The two-block orders: the interleaved picture's fields.
        for (u32 order : {4u, 8u}) {
            const Arrangement two = ArrangementOf(f, order, geometry);
            const std::vector<u8> blocks = Decode(f, two, frame);
            ASSERT_FALSE(blocks.empty());
            EXPECT_EQ(FirstDifferentRow(two, blocks, Fields(f, il, interleaved, two, order == 4 ? 1 : 2)), -1)
                << "order " << order << " against the interleaved picture's fields";
            // The frame in two halves whose field sequence this is.
            for (u32 halves : {128u, 256u}) {
                if (TwoBlockOrderOf(f, halves) != order) continue;
                const Arrangement h = ArrangementOf(f, halves, geometry);
                const std::vector<u8> asHalves = Decode(f, h, frame);
                ASSERT_EQ(h.bytes, two.bytes);
                EXPECT_EQ(FirstDifferentRow(h, asHalves, blocks), -1) << "order " << halves << " against " << order;
            }
        }
    }
}

// The ratio-named records, which are also coded.
class FrameArrangementCoding : public FrameArrangement {};

TEST_P(FrameArrangementCoding, EncodesFromAFrameGiveBackThePicture) {
    const OfferedFormat& f = Format(GetParam());
    for (u32 geometry : {1u, 2u}) {
        SCOPED_TRACE("geometry " + std::to_string(geometry));
        const Arrangement il = ArrangementOf(f, InterleavedOrder(f), geometry);
        const std::vector<u8> picture = TestPicture(il);
        const std::vector<u8> fromInterleaved = Encode(f, il, picture);
        ASSERT_FALSE(fromInterleaved.empty());
        for (u32 order : {64u, 128u, 256u}) {
            SCOPED_TRACE("order " + std::to_string(order));
            const Arrangement a = ArrangementOf(f, order, geometry);
            const std::vector<u8> source =
                order == 64 ? picture : Fields(f, il, picture, a, TwoBlockOrderOf(f, order) == 4 ? 1 : 2);
            const std::vector<u8> coded = Encode(f, a, source);
            EXPECT_TRUE(coded == fromInterleaved) << "the frame's fields coded otherwise than the interleaved picture's";
            const std::vector<u8> back = Decode(f, a, coded);
            ASSERT_FALSE(back.empty());
            const double psnr = LumaPsnr(a, source, back);
            EXPECT_GT(psnr, 30.0) << "luma PSNR " << psnr;
        }
    }
}

std::string CaseName(const ::testing::TestParamInfo<const char*>& info) {
    std::string name = info.param;
    for (char& c : name)
        if (c == '/') c = '_';
    return "id" + name;
}

INSTANTIATE_TEST_SUITE_P(TwoFieldRecords, FrameArrangement,
                         ::testing::Values("82/525", "75/525", "76/625", "77/625", "82/625", "77/525", "32/525",
                                           "50/625", "72/525"),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(TwoFieldRecords, FrameArrangementCoding,
                         ::testing::Values("82/525", "75/525", "76/525", "77/525", "82/625", "75/625", "76/625",
                                           "77/625"),
                         CaseName);

}  // namespace
