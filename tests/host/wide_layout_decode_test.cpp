// Set-ups that answer 0 code and decode their frames through Process on the
// stand-in host, into buffers of the size their formats name:
// - the single-field rasters (288 and 352 pixels, and the TQS-named 720-pixel
//   one-field ones) decoded in place (raster geometry 4) at half and quarter
//   size give the picture of that size, the full-size picture made smaller;
// - the one-picture rasters (97, 98, 102, 103, 104) at the two-field orders
//   decode into 2.14 and V210 YCbCr and 2.14 and 16-bit RGB, and code from
//   2.14 and V210 YCbCr, as they do from and into 8-bit samples (a
//   split-plane encode there is refused at set-up);
// - a split ten-bit decode holds, in each block, its 2-bit plane (zero) and
//   then the lines of the 8-bit decode of the same set-up: two blocks for the
//   two-block field orders, one block of the one field the one-field orders
//   decode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ostream>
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
constexpr u8 kFill = 0xA5;
constexpr u32 kGuard = 64;

// A host layout: colour space, component type and component order.
struct Layout {
    const char* name;
    u32 colorSpace, componentType, componentOrder;
};
constexpr Layout kYuv8{"8-bit YCbCr", 4, 1, 2};
constexpr Layout kSplit{"split ten-bit", 4, 64, 2};

// Bytes of one line of `width` pixels (the 8-bit lines of a split picture).
u32 RowBytes(const Layout& l, u32 width) {
    if (l.componentType == 1024) return (width + 47) / 48 * 128;
    const u32 sample = (l.componentType == 8 || l.componentType == 16) ? 2 : 1;
    return width * (l.colorSpace == 2 ? 4 : 2) * sample;
}

HostPicture PictureOf(const OfferedFormat& f, const Layout& l, u32 order, u32 resolution, u32 geometry) {
    HostPicture p = standin::MakeHostPicture(f.signalStandard, l.componentOrder, order, resolution);
    p.colorSpace = l.colorSpace;
    p.componentType = l.componentType;
    p.rasterGeometry = geometry;
    return p;
}

// Lines of the host frame at full size with raster geometry 1 or 2.
u32 FrameLines(const HostPicture& p) {
    const RasterInfo_t* r = FindRasterInfo(p.signalStandard, p.resolution, p.fieldOrder);
    if (r == nullptr) return 0;
    return (r->lines + (p.rasterGeometry == 2 ? r->extraLines : 0)) * r->fieldCount;
}

class WideLayoutDecode : public host_test::SessionTest {
protected:
    // A valid frame of the format: the test picture coded by the codec, or
    // for a TQS-named format fields coded by libjpeg-turbo with its stored
    // header's quantisers, headers stripped (empty when there is no libjpeg).
    std::vector<u8> Frame(const OfferedFormat& f) {
        if (standin::IsHeaderlessFormat(f)) {
#if ORVU_TEST_HAVE_LIBJPEG
            return jpeg_decode_test::TqsTestFrame(f.vcId, f.storedWidth, f.storedHeight, f.fieldCount);
#else
            return {};
#endif
        }
        const HostPicture p = Picture(f, 2);
        std::vector<u8> picture(p.frameBytes);
        standin::FillTestPicture(picture.data(), p.width, p.lines, p.rowBytes, 2, 0);
        return EncodeFrom(f, p, picture);
    }

    std::vector<u8> EncodeFrom(const OfferedFormat& f, const HostPicture& p, const std::vector<u8>& picture) {
        std::vector<u8> coded(kCapacity);
        u32 written = 0;
        const u32 setUp = session.SetUpEncode(f, p);
        EXPECT_EQ(setUp, 0u) << session.DebugLog();
        if (setUp != 0) return {};
        const u32 r = session.Encode(picture.data(), u32(picture.size()), coded.data(), kCapacity, &written);
        EXPECT_EQ(r, 0u) << session.DebugLog();
        coded.resize(r == 0 ? written : 0);
        return coded;
    }

    // The frame decoded through Process into a buffer of `bytes`, guarded
    // after its end; the picture's bytes, or nothing (with a failure) when
    // the set-up or the decode is refused or a byte past the buffer changes.
    std::vector<u8> Decode(const OfferedFormat& f, const HostPicture& p, const std::vector<u8>& frame, u32 bytes) {
        const u32 setUp = session.SetUpDecode(f, p);
        if (setUp != 0) {
            ADD_FAILURE() << "set-up answered " << setUp << " " << session.DebugLog();
            return {};
        }
        std::vector<u8> out(bytes + kGuard + 16, kFill);
        u8* at = out.data() + (16 - reinterpret_cast<std::uintptr_t>(out.data()) % 16) % 16;
        const u32 r = session.Decode(frame.data(), u32(frame.size()), at, bytes);
        if (r != 0) {
            ADD_FAILURE() << "Process answered " << r << " (engine " << session.LastEngineError() << ") "
                          << session.DebugLog();
            return {};
        }
        for (u32 i = bytes; i < bytes + kGuard; ++i)
            if (at[i] != kFill) {
                ADD_FAILURE() << "byte " << i - bytes << " past the " << bytes << "-byte picture written";
                return {};
            }
        return std::vector<u8>(at, at + bytes);
    }
};

// --- single-field rasters decoded in place at half and quarter size ---------

class InPlaceReducedSize : public WideLayoutDecode, public ::testing::WithParamInterface<const char*> {};

// Mean luma of a `shift`-times smaller block of the full picture against the
// reduced picture's sample, over the whole reduced picture.
double MeanLumaDifference(const std::vector<u8>& full, u32 fullRowBytes, const std::vector<u8>& small,
                          u32 smallRowBytes, u32 width, u32 lines, u32 scale) {
    double sum = 0;
    for (u32 y = 0; y < lines; ++y)
        for (u32 x = 0; x < width; ++x) {
            double block = 0;
            for (u32 j = 0; j < scale; ++j)
                for (u32 i = 0; i < scale; ++i)
                    block += full[size_t(scale * y + j) * fullRowBytes + 2 * (scale * x + i) + 1];
            sum += std::fabs(block / (scale * scale) - small[size_t(y) * smallRowBytes + 2 * x + 1]);
        }
    return sum / (double(width) * lines);
}

TEST_P(InPlaceReducedSize, GivesThePictureOfTheSizeAsked) {
    const OfferedFormat& f = Format(GetParam());
    const std::vector<u8> frame = Frame(f);
    if (frame.empty()) GTEST_SKIP() << "no libjpeg to code a frame of " << GetParam();
    const u32 W = f.storedWidth, H = f.storedHeight;
    const std::vector<u8> full = Decode(f, PictureOf(f, kYuv8, 16, 1, 4), frame, 2 * W * H);
    ASSERT_FALSE(full.empty());
    for (u32 resolution : {2u, 4u})
        for (u32 order : {16u, 512u}) {
            SCOPED_TRACE("size " + std::to_string(resolution) + " order " + std::to_string(order));
            const u32 w = W / resolution, lines = H / resolution, rowBytes = 2 * w;
            HostPicture p = PictureOf(f, kYuv8, order, resolution, 4);
            const std::vector<u8> small = Decode(f, p, frame, rowBytes * lines);
            ASSERT_FALSE(small.empty());
            // (Fine texture differs more; a picture of another size or place by tens of levels.)
            EXPECT_LT(MeanLumaDifference(full, 2 * W, small, rowBytes, w, lines, resolution), 6.0);
            // With longer host rows: the same lines, each row's end untouched.
            p.bufferRowBytes = 1440;
            const std::vector<u8> wide = Decode(f, p, frame, 1440 * lines);
            ASSERT_FALSE(wide.empty());
            u32 differing = 0, touched = 0;
            for (u32 y = 0; y < lines; ++y) {
                differing += std::memcmp(&wide[size_t(y) * 1440], &small[size_t(y) * rowBytes], rowBytes) != 0;
                for (u32 x = rowBytes; x < 1440; ++x) touched += wide[size_t(y) * 1440 + x] != kFill;
            }
            EXPECT_EQ(differing, 0u);
            EXPECT_EQ(touched, 0u);
        }
}

INSTANTIATE_TEST_SUITE_P(SingleFieldRasters, InPlaceReducedSize,
                         ::testing::Values("78/525", "80/625", "110/625", "113/525", "44/625", "47/525",
                                           "70/525", "57/625", "73/525"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '/', '_');
                             return "id" + name;
                         });

// --- one-picture rasters and the wider layouts ----------------------------

class OnePictureWideLayouts : public WideLayoutDecode, public ::testing::WithParamInterface<const char*> {};

// The wider layout's sample as the 8-bit level it stands for.
double LevelOf(const Layout& l, const std::vector<u8>& pic, size_t sample, bool luma) {
    if (l.componentType == 1024) {
        u32 word;
        std::memcpy(&word, &pic[4 * (sample / 3)], 4);
        return double((word >> (10 * (sample % 3))) & 1023) / 4;
    }
    i16 v;
    std::memcpy(&v, &pic[2 * sample], 2);
    if (l.componentType == 16) return double(u16(v)) / 257;
    // 2.14 RGB keeps what lies beyond black and white; 8-bit RGB is clipped.
    if (l.colorSpace == 2) return std::clamp(double(v) * 219 / 16384 + 16, 0.0, 255.0);
    return luma ? double(v) * 219 / 16384 + 16 : double(v) * 224 / 16384 + 128;
}

// Largest difference, in 8-bit levels, between the wider picture and the
// 8-bit one of the same set-up (RGB: without the alpha component).
double LargestDifference(const Layout& l, const std::vector<u8>& wide, const std::vector<u8>& ref, u32 width,
                         u32 lines) {
    const u32 wideRow = RowBytes(l, width);
    const u32 perLine = width * (l.colorSpace == 2 ? 4 : 2);
    double worst = 0;
    for (u32 y = 0; y < lines; ++y) {
        const std::vector<u8> row(wide.begin() + std::ptrdiff_t(y) * wideRow,
                                  wide.begin() + std::ptrdiff_t(y + 1) * wideRow);
        const u8* r8 = &ref[size_t(y) * perLine];
        const u32 alpha = l.componentOrder == 4 ? 0 : 3;
        auto colour = [&](u32 k) { return l.colorSpace != 2 || k % 4 != alpha; };
        bool blank = l.colorSpace == 2;
        for (u32 k = 0; k < perLine && blank; ++k) blank = !colour(k) || r8[k] == r8[1];
        if (blank) {
            // A blank line (the blank lines' 2.14 level is not this test's
            // matter): one value in every colour component.
            for (u32 k = 0; k < perLine; ++k)
                if (colour(k) && LevelOf(l, row, k, false) != LevelOf(l, row, 1, false)) worst = 255;
            continue;
        }
        for (u32 k = 0; k < perLine; ++k) {
            if (!colour(k)) continue;
            const bool luma = k % 2 == 1;
            worst = std::max(worst, std::fabs(LevelOf(l, row, k, luma) - ref[size_t(y) * perLine + k]));
        }
    }
    return worst;
}

TEST_P(OnePictureWideLayouts, DecodeIntoEachLayoutAtTheTwoFieldOrders) {
    const OfferedFormat& f = Format(GetParam());
    const std::vector<u8> frame = Frame(f);
    ASSERT_FALSE(frame.empty());
    const Layout layouts[] = {{"2.14 YCbCr", 4, 8, 2}, {"V210", 4, 1024, 2}, {"2.14 ARGB", 2, 8, 4},
                              {"16-bit BGRA", 2, 16, 8}};
    const u32 interleaved = f.signalStandard == 8 ? 1 : 2;
    for (const Layout& l : layouts)
        for (u32 order : {interleaved, 4u, 8u})
            for (u32 geometry : {1u, 2u}) {
                SCOPED_TRACE(std::string(l.name) + " order " + std::to_string(order) + " geometry " +
                             std::to_string(geometry));
                const Layout eight = l.colorSpace == 2 ? Layout{"8-bit RGB", 2, 1, l.componentOrder} : kYuv8;
                const HostPicture p8 = PictureOf(f, eight, order, 1, geometry);
                const u32 lines = FrameLines(p8);
                const std::vector<u8> ref = Decode(f, p8, frame, RowBytes(eight, p8.width) * lines);
                const HostPicture p = PictureOf(f, l, order, 1, geometry);
                const std::vector<u8> wide = Decode(f, p, frame, RowBytes(l, p.width) * lines);
                ASSERT_FALSE(ref.empty());
                ASSERT_FALSE(wide.empty());
                EXPECT_LE(LargestDifference(l, wide, ref, p.width, lines), 1.5);
            }
}

// The test picture in 2.14 YCbCr or V210 (Cb Y0 Cr Y1) of `lines` lines,
// from its 8-bit lines.
std::vector<u8> WidePicture(const Layout& l, const std::vector<u8>& eight, u32 width, u32 lines) {
    const u32 row8 = 2 * width;
    const u32 row = RowBytes(l, width);
    std::vector<u8> out(size_t(row) * lines, 0);
    for (u32 y = 0; y < lines; ++y)
        for (u32 k = 0; k < row8; ++k) {
            const i64 v = eight[size_t(y) * row8 + k];
            u8* line = &out[size_t(y) * row];
            if (l.componentType == 1024) {
                u32 word;
                std::memcpy(&word, line + 4 * (k / 3), 4);
                word |= u32(v << 2) << (10 * (k % 3));
                std::memcpy(line + 4 * (k / 3), &word, 4);
            } else {
                const i64 w = k % 2 == 1 ? (v * 306432 - 4900743) >> 12 : (v * 9586944 - 1227067392) >> 17;
                const i16 s = i16(w);
                std::memcpy(line + 2 * k, &s, 2);
            }
        }
    return out;
}

TEST_P(OnePictureWideLayouts, CodeFromEachWiderYcbcrLayoutAtTheTwoFieldOrders) {
    const OfferedFormat& f = Format(GetParam());
    const Layout layouts[] = {{"2.14 YCbCr", 4, 8, 2}, {"V210", 4, 1024, 2}};
    const u32 interleaved = f.signalStandard == 8 ? 1 : 2;
    for (u32 order : {interleaved, 4u, 8u}) {
        // The routines of these orders carry no 2-bit plane onto the coded
        // raster: a split-plane encode is refused at set-up.
        EXPECT_EQ(session.SetUpEncode(f, PictureOf(f, kSplit, order, 1, 1)), 16u) << order;
        const HostPicture p8 = PictureOf(f, kYuv8, order, 1, 1);
        const u32 lines = FrameLines(p8);
        std::vector<u8> eight(size_t(p8.rowBytes) * lines);
        standin::FillTestPicture(eight.data(), p8.width, lines, p8.rowBytes, 2, 0);
        const std::vector<u8> coded8 = EncodeFrom(f, p8, eight);
        ASSERT_FALSE(coded8.empty());
        const std::vector<u8> ref = Decode(f, p8, coded8, p8.rowBytes * lines);
        ASSERT_FALSE(ref.empty());
        for (const Layout& l : layouts) {
            SCOPED_TRACE(std::string(l.name) + " order " + std::to_string(order));
            const HostPicture p = PictureOf(f, l, order, 1, 1);
            const std::vector<u8> picture = WidePicture(l, eight, p8.width, lines);
            const std::vector<u8> coded = EncodeFrom(f, p, picture);
            ASSERT_FALSE(coded.empty());
            const std::vector<u8> back = Decode(f, p8, coded, p8.rowBytes * lines);
            ASSERT_FALSE(back.empty());
            double sum = 0;
            for (size_t i = 0; i < back.size(); ++i) sum += std::abs(int(back[i]) - int(ref[i]));
            EXPECT_LT(sum / double(back.size()), 1.0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(OnePictureRasters, OnePictureWideLayouts,
                         ::testing::Values("97/525", "97/625", "98/525", "98/625", "102/525", "102/625",
                                           "103/525", "103/625", "104/525", "104/625"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '/', '_');
                             return "id" + name;
                         });

// --- the split ten-bit layout ------------------------------------------------

struct SplitCase {
    const char* format;
    u32 order, geometry;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.format << " order " << c.order << " geometry " << c.geometry;
}

class SplitTenBitLayout : public WideLayoutDecode, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(SplitTenBitLayout, EachBlockHoldsItsPlaneThenTheEightBitLines) {
    const SplitCase c = GetParam();
    const OfferedFormat& f = Format(c.format);
    const std::vector<u8> frame = Frame(f);
    if (frame.empty()) GTEST_SKIP() << "no libjpeg to code a frame of " << c.format;
    const u32 o = c.order;
    const u32 blocks = (o == 4 || o == 8 || o == 128 || o == 256) ? 2 : 1;
    const HostPicture p8 = PictureOf(f, kYuv8, o, 1, c.geometry);
    u32 width = p8.width, lines = FrameLines(p8);
    if (c.geometry == 4) {
        // The coded raster: one coded field for the one-field orders (every
        // second line of a one-field raster).
        width = f.storedWidth;
        const bool oneField = o == 16 || o == 32 || o == 512 || o == 1024;
        lines = f.storedHeight * (oneField ? 1 : f.fieldCount);
        if (oneField && f.fieldCount == 1 && f.frameLayout != 4) lines /= 2;
    }
    const u32 R = 2 * width, P = width / 2;
    const std::vector<u8> ref = Decode(f, p8, frame, R * lines);
    const std::vector<u8> split = Decode(f, PictureOf(f, kSplit, o, 1, c.geometry), frame, (R + P) * lines);
    ASSERT_FALSE(ref.empty());
    ASSERT_FALSE(split.empty());
    const u32 per = lines / blocks;
    for (u32 b = 0; b < blocks; ++b) {
        SCOPED_TRACE("block " + std::to_string(b + 1));
        const u8* block = split.data() + size_t(b) * per * (R + P);
        EXPECT_TRUE(std::all_of(block, block + size_t(per) * P, [](u8 v) { return v == 0; }));
        u32 differing = 0, first = per;
        for (u32 y = 0; y < per; ++y)
            if (std::memcmp(block + size_t(per) * P + size_t(y) * R, ref.data() + size_t(b * per + y) * R, R) != 0) {
                ++differing;
                first = std::min(first, y);
            }
        EXPECT_EQ(differing, 0u) << "first at line " << first;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Orders, SplitTenBitLayout,
    ::testing::Values(SplitCase{"82/525", 16, 4}, SplitCase{"82/625", 32, 4}, SplitCase{"82/525", 512, 4},
                      SplitCase{"82/625", 1024, 4}, SplitCase{"97/525", 16, 4}, SplitCase{"97/625", 1024, 4},
                      SplitCase{"32/525", 32, 4}, SplitCase{"82/525", 4, 4}, SplitCase{"97/625", 8, 4},
                      SplitCase{"97/525", 4, 1}, SplitCase{"97/625", 8, 2}, SplitCase{"102/525", 8, 1},
                      SplitCase{"82/525", 128, 1}, SplitCase{"82/625", 256, 2}, SplitCase{"76/525", 256, 1},
                      SplitCase{"97/525", 128, 2}, SplitCase{"82/525", 8, 2}, SplitCase{"70/525", 128, 1},
                      SplitCase{"57/625", 256, 2}, SplitCase{"32/625", 128, 1}),
    [](const ::testing::TestParamInfo<SplitCase>& info) {
        std::string name = info.param.format;
        std::replace(name.begin(), name.end(), '/', '_');
        return "id" + name + "_order" + std::to_string(info.param.order) + "_geometry" +
               std::to_string(info.param.geometry);
    });

}  // namespace
