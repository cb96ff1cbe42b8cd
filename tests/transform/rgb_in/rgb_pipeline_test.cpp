// RGB pictures through the encoder: the JPEG engine codes ARGB and BGRA
// pictures (8-bit, 16-bit, 2.14) through the RGB source formatters, and
// libjpeg-turbo, an independent decoder, reads every field back within a
// PSNR floor of a double-precision conversion of the source field's lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <cmath>
#include <string>
#include <vector>

#include "jpeg/jpeg_engine.h"
#include "jpeg/jpeg_test_support.h"
#include "transform/rgb_in/rgb_in_test_util.h"

#if ORVU_TEST_HAVE_LIBJPEG
#include <cstdio>

#include <jpeglib.h>
#endif

using jpeg_test::Big32;
using jpeg_test::Codec;
using jpeg_test::GuardedBuffer;
using rgb_test::Kind;

namespace {

u32 ComponentType(Kind k) { return k == Kind::U8 ? 1 : (k == Kind::S16 ? 16 : (k == Kind::F214 ? 8 : 4)); }

UncompressedFormat_t RgbFormat(u32 standard, u32 fieldOrder, Kind kind, u32 componentOrder) {
    UncompressedFormat_t f{};
    f.colorSpace = 2;
    f.componentOrder = componentOrder;
    f.chromaSubSampling = 4;
    f.resolution = 1;
    f.signalStandard = standard;
    f.componentType = ComponentType(kind);
    f.componentRange = 1;
    f.fieldOrder = fieldOrder;
    f.lineOrientation = 1;
    f.rasterGeometry = 4;
    return f;
}

// The colour of field `field`, line y, pixel x, in 8-bit levels: smooth,
// different in the two fields.
void Colour(u32 field, u32 x, u32 y, double* rgb) {
    rgb[0] = 128 + 90 * std::sin(0.05 * x + 0.9 * field) * std::cos(0.04 * y);
    rgb[1] = 120 + 80 * std::cos(0.03 * x - 0.05 * y + 1.7 * field);
    rgb[2] = 110 + 100 * std::sin(0.02 * (x + y) + 2.3 * field);
}

// The colours of a field of w x lines pixels, computed once.
const std::vector<double>& Colours(u32 field, u32 w, u32 lines) {
    static std::map<std::array<u32, 3>, std::vector<double>> cache;
    std::vector<double>& c = cache[{field, w, lines}];
    if (c.empty()) {
        c.resize(std::size_t(w) * lines * 3);
        for (u32 y = 0; y < lines; ++y)
            for (u32 x = 0; x < w; ++x) Colour(field, x, y, &c[(std::size_t(y) * w + x) * 3]);
    }
    return c;
}

// One component at a level, as the pixel type stores it.
u32 Stored(Kind kind, double level) {
    switch (kind) {
    case Kind::U8: return static_cast<u32>(std::lround(level));
    case Kind::S16: return static_cast<u32>(std::lround(level * 257));
    case Kind::F214: return static_cast<u16>(std::lround((level - 16) / 219 * 16384));
    default: return static_cast<u32>(std::lround(level * 4)) * 64;
    }
}

// A host picture: two fields of `lines` lines (interleaved, or stored one
// after the other `fieldOffset` bytes apart), or one frame of `lines` lines
// (consecutive, or its even and odd lines stored as two fields).
struct Picture {
    u32 stride;
    GuardedBuffer bytes;
    Picture(Kind kind, u32 w, u32 lines, bool twoFields, bool stored, u32 componentOrder, u32 fieldOffset)
        : stride(w * 4 * rgb_test::ElemBytes(kind)),
          bytes(std::size_t(lines) * stride * (twoFields ? 2 : 1) + (stored ? fieldOffset : 0)) {
        const u32 pixelBytes = 4 * rgb_test::ElemBytes(kind);
        rgb_test::Picture view(kind, 1, 1);
        const std::size_t storedField = (twoFields ? lines : lines / 2) * std::size_t(stride) + fieldOffset;
        for (u32 field = 0; field < (twoFields ? 2u : 1u); ++field) {
            const std::vector<double>& colours = Colours(field, w, lines);
            for (u32 y = 0; y < lines; ++y) {
                std::size_t at;
                if (twoFields) at = stored ? field * storedField + std::size_t(y) * stride : (2 * std::size_t(y) + field) * stride;
                else at = stored ? (y % 2) * storedField + std::size_t(y / 2) * stride : std::size_t(y) * stride;
                for (u32 x = 0; x < w; ++x) {
                    const double* c = &colours[(std::size_t(y) * w + x) * 3];
                    view.Set(0, 0, Stored(kind, c[0]), Stored(kind, c[1]), Stored(kind, c[2]), componentOrder);
                    std::memcpy(bytes.data() + at + std::size_t(x) * pixelBytes, view.Data(), pixelBytes);
                }
            }
        }
    }
};

struct Encoded {
    i32 init = 0, result = 0;
    std::vector<std::vector<u8>> fields;
    std::vector<u8> frame;
};

Encoded Encode(Kind kind, u32 id, u32 standard, u32 fieldOrder, u32 componentOrder, u32 fieldOffset = 0) {
    Encoded e;
    Codec c;
    c.format = RgbFormat(standard, fieldOrder, kind, componentOrder);
    const CompInfo_t* record = FindCompInfoRecord(id, standard);
    if (record == nullptr) {
        e.init = 1000;
        return e;
    }
    e.init = c.codec.Initialize(&c.format, record, 1);
    if (e.init != 0) return e;
    const ResolutionRaster_t& r = *c.engine().activeRaster;
    const bool twoFields = r.fieldCount == 2;
    const u32 mapped = c.engine().format->fieldOrder;
    Picture pic(kind, r.width, r.height + r.extraLines, twoFields, mapped == 4 || mapped == 8, componentOrder,
                fieldOffset);
    c.codec.SetInputRowBytes(pic.stride);
    c.codec.SetInputFieldOffset(fieldOffset);
    GuardedBuffer dst(4u << 20);
    u32 out = 0;
    e.result = c.engine().EncodeFrame(pic.bytes.data(), static_cast<u32>(pic.bytes.size()), dst.data(), 4u << 20, &out);
    EXPECT_TRUE(dst.GuardsIntact());
    EXPECT_TRUE(pic.bytes.GuardsIntact());
    e.frame.assign(dst.data(), dst.data() + out);
    std::size_t at = 0;
    while (at + 20 <= e.frame.size()) {
        const u32 size = Big32(&e.frame[at + 12]);
        if (size == 0 || at + size > e.frame.size()) break;
        e.fields.emplace_back(e.frame.begin() + at, e.frame.begin() + at + size);
        at += size;
    }
    return e;
}

// The ratio-named ids that the encoder serves.
const u32 kIds[] = {75, 76, 77, 78, 79, 80, 82, 97, 98, 102, 103, 104, 110, 111, 112, 113};

}  // namespace

// Host field orders 16, 32, 512 and 1024 reach the formatter unmapped at the
// two-field ids: the formatter's refusal fails the set-up.
TEST(RgbPipeline, UnservedFieldOrdersFailTheSetUp) {
    for (Kind kind : {Kind::U8, Kind::S16, Kind::F214})
        for (u32 id : {75u, 76u, 77u, 82u, 97u, 98u, 102u, 103u, 104u})
            for (u32 order : {16u, 32u, 512u, 1024u})
                for (u32 standard : {2u, 8u}) {
                    Codec c;
                    c.format = RgbFormat(standard, order, kind, 8);
                    const CompInfo_t* record = FindCompInfoRecord(id, standard);
                    ASSERT_NE(record, nullptr);
                    EXPECT_NE(c.codec.Initialize(&c.format, record, 1), 0)
                        << rgb_test::Name(kind) << " id " << id << " order " << order << " standard " << standard;
                }
}

// Component orders 4 and 8 give identical frames.
TEST(RgbPipeline, ArgbAndBgraGiveIdenticalFields) {
    for (Kind kind : {Kind::U8, Kind::S16, Kind::F214})
        for (u32 standard : {2u, 8u}) {
            const Encoded a = Encode(kind, 82, standard, 2, 4), b = Encode(kind, 82, standard, 2, 8);
            ASSERT_EQ(a.init, 0);
            ASSERT_EQ(a.result, 0);
            EXPECT_EQ(a.fields.size(), 2u);
            EXPECT_EQ(a.frame, b.frame) << rgb_test::Name(kind) << " standard " << standard;
        }
}

#if ORVU_TEST_HAVE_LIBJPEG

namespace {

// The level that the stored component means (2.14: its studio level).
double Meant(Kind kind, double level) {
    switch (kind) {
    case Kind::U8: return std::lround(level);
    case Kind::S16: return std::lround(level * 257) / 257.0;
    case Kind::F214: return 16 + 219 * std::lround((level - 16) / 219 * 16384) / 16384.0;
    default: return std::lround(level * 4) / 4.0;
    }
}

struct Decoded {
    u32 width = 0, height = 0;
    std::vector<u8> ycc;  // per pixel Y, Cb, Cr
};

Decoded DecodeField(const std::vector<u8>& field) {
    Decoded d;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, field.data(), static_cast<unsigned long>(field.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return d;
    }
    cinfo.out_color_space = JCS_YCbCr;
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&cinfo);
    d.width = cinfo.output_width;
    d.height = cinfo.output_height;
    d.ycc.resize(std::size_t(d.width) * d.height * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = d.ycc.data() + std::size_t(cinfo.output_scanline) * d.width * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return d;
}

// PSNR of the decoded field against the conversion of source field `field`
// (the engine's limits 1..254; chroma of the pair's even pixel), luma and
// chroma apart; the smaller of the two.
double Psnr(const Decoded& d, Kind kind, u32 field, u32 width, u32 lines) {
    double se[2] = {0, 0};
    std::size_t n[2] = {0, 0};
    const double kr = 0.299, kb = 0.114;
    auto clip = [](double v) { return std::min(std::max(v, 1.0), 254.0); };
    const std::vector<double>& colours = Colours(field, width, lines);
    auto meant = [&](u32 x, u32 y, int k) { return Meant(kind, colours[(std::size_t(y) * width + x) * 3 + k]); };
    for (u32 y = 0; y < std::min(lines, d.height); ++y)
        for (u32 x = 0; x < std::min(width, d.width); ++x) {
            const u32 e = x & ~1u;
            const double R = meant(e, y, 0), G = meant(e, y, 1), B = meant(e, y, 2);
            const double Yc = kr * R + (1 - kr - kb) * G + kb * B;
            const double Cb = 128 + (B - Yc) / (2 * (1 - kb)) * 224 / 219;
            const double Cr = 128 + (R - Yc) / (2 * (1 - kr)) * 224 / 219;
            const double Y = kr * meant(x, y, 0) + (1 - kr - kb) * meant(x, y, 1) + kb * meant(x, y, 2);
            const u8* p = &d.ycc[(std::size_t(y) * d.width + x) * 3];
            se[0] += std::pow(p[0] - clip(Y), 2);
            se[1] += std::pow(p[1] - clip(Cb), 2) + std::pow(p[2] - clip(Cr), 2);
            n[0] += 1;
            n[1] += 2;
        }
    double worst = 1e9;
    for (int k = 0; k < 2; ++k) {
        const double mse = se[k] / std::max<std::size_t>(n[k], 1);
        worst = std::min(worst, mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99.0);
    }
    return worst;
}

// Every field of every frame is a stream libjpeg-turbo reads; each matches
// one source field (a different one for each coded field) within the floor.
void ExpectFieldsMatchTheSource(Kind kind, u32 id, u32 standard, u32 fieldOrder, double floor) {
    const std::string what = std::string(rgb_test::Name(kind)) + " id " + std::to_string(id) + " standard " +
                             std::to_string(standard) + " field order " + std::to_string(fieldOrder);
    const Encoded e = Encode(kind, id, standard, fieldOrder, 8, fieldOrder == 4 || fieldOrder == 8 ? 64 : 0);
    ASSERT_EQ(e.init, 0) << what;
    ASSERT_EQ(e.result, 0) << what;
    ASSERT_FALSE(e.fields.empty()) << what;
    const ResolutionRaster_t* r = nullptr;
    for (const ResolutionRaster_t& row : ResolutionRasterTable)
        if (row.vcId == id && row.signalStandard == standard) r = &row;
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(e.fields.size(), r->fieldCount) << what;
    std::vector<u32> matched;
    for (const std::vector<u8>& field : e.fields) {
        const Decoded d = DecodeField(field);
        ASSERT_EQ(d.width, r->width) << what;
        ASSERT_GT(d.height, 0u) << what;
        double best = 0;
        u32 which = 0;
        for (u32 f = 0; f < r->fieldCount; ++f) {
            const double p = Psnr(d, kind, f, r->width, r->height + r->extraLines);
            if (p > best) best = p, which = f;
        }
        EXPECT_GE(best, floor) << what;
        matched.push_back(which);
    }
    if (matched.size() == 2) {
        EXPECT_NE(matched[0], matched[1]) << what;
    }
}

}  // namespace

#endif  // ORVU_TEST_HAVE_LIBJPEG

// The same tests on both platforms; where libjpeg is not linked in (the
// Windows build) each skips.
class RgbPipelineByType : public ::testing::TestWithParam<Kind> {};

TEST_P(RgbPipelineByType, EveryIdAndStandardDecodesNearTheSource) {
#if ORVU_TEST_HAVE_LIBJPEG
    for (u32 id : kIds)
        for (u32 standard : {2u, 8u}) ExpectFieldsMatchTheSource(GetParam(), id, standard, 2, 38.0);
#else
    GTEST_SKIP() << "libjpeg is not available in this build";
#endif
}

TEST_P(RgbPipelineByType, EveryServedFieldOrderDecodesNearTheSource) {
#if ORVU_TEST_HAVE_LIBJPEG
    for (u32 id : {82u, 98u})
        for (u32 order : {1u, 2u, 4u, 8u, 64u, 128u, 256u})
            for (u32 standard : {2u, 8u}) ExpectFieldsMatchTheSource(GetParam(), id, standard, order, 38.0);
#else
    GTEST_SKIP() << "libjpeg is not available in this build";
#endif
}

INSTANTIATE_TEST_SUITE_P(Types, RgbPipelineByType, ::testing::Values(Kind::U8, Kind::S16, Kind::F214),
                         [](const ::testing::TestParamInfo<Kind>& i) {
                             return std::string(i.param == Kind::U8 ? "Rgb8" : (i.param == Kind::S16 ? "Rgb16" : "Rgb214"));
                         });
