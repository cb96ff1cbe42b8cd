// RGB source formatters: picture lines into Y, Cb and Cr planes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "transform/dct/dct_test_util.h"
#include "transform/rgb_in/rgb_in_test_util.h"

using dcttest::Guarded;
using dcttest::Random;
using namespace rgb_test;

namespace {

// Runs RGB source formatters over small synthetic pictures and compares the Y, Cb and Cr planes
// they write with worked values, with the same formatter's block output, or with its unhalved
// chroma. A test describes the source in a FormatterInfo_t, builds a formatter from it with Make,
// fills a Picture and passes both to Convert. Convert sizes a guarded buffer from the formatter's
// own fields, fills it with this marker byte, and returns the result code, the bytes and the guard
// state together. The marker is how the tests tell written samples from unwritten ones, so such a
// check needs picture levels that do not themselves convert to it.
constexpr u8 kUntouched = 0xEE;

// The plane buffer of a formatter: Y H x P bytes, Cb and Cr (H / v) x P / 2.
struct PlaneLayout {
    // The pitch is in bytes, and a chroma row takes half of it. For 16 x 4 pixels in 16-bit
    // samples with chroma at full height, the pitch is 32, Y takes 128 bytes, Cb starts at 128, Cr
    // at 192, and the total is 256.
    u32 pitch, height, chromaHeight;
    // Reads the formatter's fields as they stand at the call, so a test that changes a field
    // directly gets a matching layout on its next Convert. Sample codes other than 1 are sized as
    // two bytes a sample, which also gives the refused codes 0 and 3 a real buffer.
    explicit PlaneLayout(const CDCTInputFormatter& f) {
        pitch = f.planarSampleCode == 1 ? f.width : 2u * f.width;
        // A field split halves the picture lines before the pad rows are added: 8 lines with a
        // split and 2 pad rows give 6 rows, not 5.
        height = (f.planarFieldSplit != 0 ? f.lines / 2u : u32{f.lines}) + f.padRows;
        chromaHeight = f.chromaSubSampling == 1 ? height : height / 2;
    }
    std::size_t Bytes() const { return std::size_t(height) * pitch + 2 * std::size_t(chromaHeight) * (pitch / 2); }
    std::size_t Cb() const { return std::size_t(height) * pitch; }
    std::size_t Cr() const { return Cb() + std::size_t(chromaHeight) * (pitch / 2); }
};

// The outcome of one conversion, detached from the guarded buffer. The accessors take a line and a
// sample index, not a byte offset; chroma index j belongs to the pixel pair starting at 2j. The
// 16-bit and 8-bit accessors do not check the sample code, so the caller must pick the set that
// matches the formatter.
struct Planar {
    LibraryResult_t code;
    PlaneLayout layout;
    std::vector<u8> bytes;
    bool guardsIntact;
    i16 Y16(u32 line, u32 x) const { return Word(layout.pitch * line + 2 * x); }
    i16 Cb16(u32 line, u32 j) const { return Word(layout.Cb() + layout.pitch / 2 * line + 2 * j); }
    i16 Cr16(u32 line, u32 j) const { return Word(layout.Cr() + layout.pitch / 2 * line + 2 * j); }
    u8 Y8(u32 line, u32 x) const { return bytes[layout.pitch * line + x]; }
    u8 Cb8(u32 line, u32 j) const { return bytes[layout.Cb() + layout.pitch / 2 * line + j]; }
    u8 Cr8(u32 line, u32 j) const { return bytes[layout.Cr() + layout.pitch / 2 * line + j]; }
    // Takes a byte offset into the whole buffer. The copy through memcpy avoids reading the byte
    // vector through an i16 pointer, whatever the alignment.
    i16 Word(std::size_t at) const {
        i16 v;
        std::memcpy(&v, &bytes[at], 2);
        return v;
    }
};

// Converts source lines first to end, with end excluded, into a fresh buffer, so no call sees what
// an earlier one wrote. The call options are taken by value, and a default-made set is used when
// the test gives none.
Planar Convert(CDCTInputFormatter& f, const void* src, u32 first, u32 end, DCTInputCall_t call = {}) {
    const PlaneLayout layout(f);
    // The buffer has exactly the layout's size, so a write just past the last Cr row lands in the
    // guard. An empty layout still gets one byte, which keeps the destination a real address.
    Guarded<u8> buf(layout.Bytes() != 0 ? layout.Bytes() : 1, kUntouched);
    const LibraryResult_t code = f.ConvertToPlanar(src, buf.data(), first, end, &call);
    return {code, layout, std::vector<u8>(buf.data(), buf.data() + buf.size()), buf.GuardsIntact()};
}

// True only if the whole buffer still holds the marker. It is meant for refused calls, where even
// one converted sample ahead of the error would count as a failure.
bool Untouched(const std::vector<u8>& b) {
    for (u8 v : b)
        if (v != kUntouched) return false;
    return true;
}

// EngineInfo's settings with the plane sample code on top: 2, the default, selects 16-bit planes
// and 1 selects 8-bit planes.
FormatterInfo_t PlanarInfo(u16 width, u16 lines, u32 sampleCode = 2) {
    FormatterInfo_t info = EngineInfo(width, lines);
    info.planarSampleCode = sampleCode;
    return info;
}

// One uniform colour and the plane samples it must give. The twins field is a bit mask: 1 for the
// scalar twin, 2 for the SSE2 twin, 3 when both must agree. The expected y, cb and cr are
// level-shifted, so 128 has already been subtracted.
struct Example {
    Kind kind;
    int twins;
    u32 r, g, b;
    int y, cb, cr;
    const char* what;
};

const Example kExamples16[] = {
    {Kind::U8, 3, 235, 235, 235, 107, 0, 0, "8-bit grey 235"},
    {Kind::U8, 3, 16, 16, 16, -112, 0, 0, "8-bit grey 16"},
    {Kind::U8, 3, 255, 0, 0, -52, -44, 126, "8-bit red, Cr 258 clamped"},
    {Kind::F214, 2, 16384, 16384, 16384, 106, 0, 0, "2.14 1.0, SSE2 (255/256)"},
    {Kind::F214, 1, 16384, 16384, 16384, 107, 0, 0, "2.14 1.0, scalar"},
    {Kind::F214, 2, 8192, 8192, 8192, -3, 0, 0, "2.14 0.5, SSE2"},
    {Kind::F214, 1, 8192, 8192, 8192, -2, 0, 0, "2.14 0.5, scalar"},
    {Kind::F214, 3, 0, 0, 0, -112, 0, 0, "2.14 0.0"},
    {Kind::F214, 3, static_cast<u16>(-1197), static_cast<u16>(-1197), static_cast<u16>(-1197), -127, 0, 0, "2.14 -1197 decodes to 0"},
    {Kind::F214, 3, 17955, 17955, 17955, 126, 0, 0, "2.14 17955 decodes to 65535"},
    {Kind::S16, 3, 65535, 65535, 65535, 126, 0, 0, "16-bit white, lumaMax - L"},
    {Kind::T10, 3, 65472, 65472, 65472, 126, 0, 0, "10-in-16 1023"},
    {Kind::T10, 3, 65535, 65535, 65535, 126, 0, 0, "10-in-16 65535 stays at the top"},
};

}  // namespace

// The picture is one flat colour, so each plane must hold a single value throughout, and a sample
// that differs points to a wrong position rather than wrong arithmetic. Both component orders must
// reach the same numbers.
TEST(RgbPlanar, SixteenBitPlaneExamples) {
    for (const Example& e : kExamples16)
        for (Twin twin : kTwins) {
            // Skips a row whose mask leaves out this twin; its expected values belong to the other
            // one.
            if ((e.twins & (twin == Twin::Opt ? 2 : 1)) == 0) continue;
            for (u32 order : {4u, 8u}) {
                FormatterInfo_t info = PlanarInfo(16, 4);
                info.componentOrder = order;
                auto f = Make(e.kind, twin, info);
                Picture pic(e.kind, 16, 4);
                pic.Fill(e.r, e.g, e.b, order);
                const Planar p = Convert(*f, pic.Data(), 0, 4);
                const std::string what = std::string(e.what) + ", " + What(e.kind, twin);
                ASSERT_EQ(p.code, 0) << what;
                ASSERT_TRUE(p.guardsIntact);
                for (u32 line = 0; line < 4; ++line) {
                    for (u32 x = 0; x < 16; ++x) ASSERT_EQ(p.Y16(line, x), e.y) << what;
                    for (u32 j = 0; j < 8; ++j) {
                        ASSERT_EQ(p.Cb16(line, j), e.cb) << what;
                        ASSERT_EQ(p.Cr16(line, j), e.cr) << what;
                    }
                }
            }
        }
}

// 8-bit planes of the SSE2 classes: the ten-bit value T of the 16-bit and
// 2.14 classes, the plain reduction of the ten-in-sixteen class.
TEST(RgbPlanar, EightBitPlaneValues) {
    // A grey level in the pixel type's own scale, whether the level shift is applied, and the
    // expected luma and chroma bytes. Neutral chroma is 128 unshifted and 0 where the shift
    // reaches it.
    struct Case {
        Kind kind;
        u32 grey;
        bool shift;
        int y, c;
    };
    // The reductions differ by class: 32640 / 256 is 127.5, which gives 128 for ten-in-sixteen but
    // 127 for 16-bit. With the shift, T 797 / 4 gives 199, and 199 - 128 = 71.
    const Case cases[] = {
        {Kind::S16, 65535, false, 254, 128},  // T 1016
        {Kind::S16, 32640, false, 127, 128},
        {Kind::T10, 32640, false, 128, 128},
        {Kind::T10, 16384, false, 64, 128},
        {Kind::U8, 100, false, 100, 128},
        {Kind::U8, 100, true, 0, 128},    // luma below the shift becomes 0; 8-bit chroma unshifted
        {Kind::U8, 200, true, 72, 128},
        {Kind::S16, 200 * 257, true, 71, 0},  // T 797; chroma shifted too
        {Kind::F214, 0, true, 0, 0},
    };
    for (const Case& c : cases) {
        FormatterInfo_t info = PlanarInfo(16, 4, 1);
        // Opens the limits to the full byte, so the expected zeros are not raised to a higher
        // minimum and the 254 of 16-bit white comes from the conversion, not from a clamp.
        info.lumaMin = info.chromaMin = 0;
        info.lumaMax = info.chromaMax = 255;
        auto f = Make(c.kind, Twin::Opt, info);
        Picture pic(c.kind, 16, 4);
        pic.Fill(c.grey, c.grey, c.grey);
        DCTInputCall_t call;
        // The option is a negative one: 1 turns the shift off and 0 leaves it on, hence the
        // inversion of the case's flag.
        call.noLevelShift = c.shift ? 0 : 1;
        const Planar p = Convert(*f, pic.Data(), 0, 4, call);
        ASSERT_EQ(p.code, 0);
        EXPECT_TRUE(p.guardsIntact);
        // One luma and one chroma position a line is enough, because the picture is a single grey.
        for (u32 line = 0; line < 4; ++line) {
            EXPECT_EQ(p.Y8(line, 3), c.y) << Name(c.kind) << " " << c.grey;
            EXPECT_EQ(p.Cb8(line, 5), c.c) << Name(c.kind) << " " << c.grey;
            EXPECT_EQ(p.Cr8(line, 7), c.c) << Name(c.kind) << " " << c.grey;
        }
    }
}

// Lines of 8-bit planes: groups of four, a two-line tail, -5 for an odd
// count with the last one or three lines left untouched.
TEST(RgbPlanar, EightBitLineCounts) {
    // Only the SSE2 twins are built here, since the scalar twins refuse 8-bit planes with -6.
    for (Kind kind : kKinds) {
        auto f = Make(kind, Twin::Opt, PlanarInfo(16, 8, 1));
        Picture pic(kind, 16, 8);
        pic.Fill(1000, 2000, 3000);
        for (u32 end = 0; end <= 8; ++end) {
            const Planar p = Convert(*f, pic.Data(), 0, end);
            EXPECT_EQ(p.code, end % 2 != 0 ? -5 : 0) << end;
            const u32 converted = end % 2 != 0 ? end / 4 * 4 : end;
            for (u32 line = 0; line < 8; ++line) {
                EXPECT_EQ(p.Y8(line, 0) != kUntouched, line < converted) << Name(kind) << " end " << end << " line " << line;
                EXPECT_EQ(p.Cb8(line, 0) != kUntouched, line < converted) << Name(kind) << " end " << end;
            }
        }
    }
}

// Refusals write nothing: -1, -2, -3 (every class), -6 (plane sample codes
// other than 2, and 1 for the scalar twins), -5 odd width, 12 for a sampling
// code the plane type does not serve; noLevelShift 2 leaves the shift on.
TEST(RgbPlanar, Refusals) {
    // One formatter is reused for most of the checks by changing its fields directly. Each bad
    // value must be put back before the next check, or the earlier error would hide the one being
    // tested.
    for (Kind kind : kKinds)
        for (Twin twin : kTwins) {
            const std::string what = What(kind, twin);
            const bool opt = twin == Twin::Opt;
            Picture pic(kind, 16, 8);
            pic.Fill(100, 100, 100);
            // This formatter is never given a FormatterInfo_t, which is what -1 reports. Width and
            // lines are set by hand only so that Convert has dimensions to size its buffer from.
            auto fresh = New(kind, twin);
            fresh->width = 16;
            fresh->lines = 8;
            EXPECT_EQ(Convert(*fresh, pic.Data(), 0, 8).code, -1) << what;
            auto f = Make(kind, twin, PlanarInfo(16, 8));
            EXPECT_EQ(Convert(*f, nullptr, 0, 8).code, -2) << what;
            DCTInputCall_t call;
            // Called directly because Convert always supplies a destination buffer.
            EXPECT_EQ(f->ConvertToPlanar(pic.Data(), nullptr, 0, 8, &call), -2) << what;
            // Captures the formatter by reference, so it sees the field values in force at each
            // call, and checks the code, the untouched planes and the guards together.
            auto expectRefused = [&](LibraryResult_t want, u32 first, u32 end, const char* why) {
                const Planar p = Convert(*f, pic.Data(), first, end);
                EXPECT_EQ(p.code, want) << what << " " << why;
                EXPECT_TRUE(Untouched(p.bytes)) << what << " " << why;
                EXPECT_TRUE(p.guardsIntact);
            };
            f->fieldOrder = 16;
            expectRefused(-3, 0, 8, "field order 16");
            f->fieldOrder = 1;
            for (u32 code : {0u, 3u}) {
                f->planarSampleCode = code;
                expectRefused(-6, 0, 8, "plane sample code");
            }
            f->planarSampleCode = 1;
            if (!opt) expectRefused(-6, 0, 8, "8-bit planes of a scalar twin");
            // The SSE2 twin runs this with both plane types. The scalar twin would stop at -6 for
            // 8-bit planes, so it gets code 2 twice.
            for (u32 sampleCode : {2u, opt ? 1u : 2u}) {
                f->planarSampleCode = sampleCode;
                f->width = 15;
                expectRefused(-5, 0, 8, "odd width");
                f->width = 16;
                f->chromaSubSampling = 8;
                expectRefused(12, 0, 8, "sampling code 8");
                f->chromaSubSampling = 1;
            }
            // 8-bit planes check the sampling code only when a group or tail is converted.
            if (opt) {
                // With no lines to convert the call succeeds despite sampling code 8, and with one
                // line the odd count is reported as -5 instead of 12, as no group or tail is
                // reached.
                f->planarSampleCode = 1;
                f->chromaSubSampling = 8;
                expectRefused(0, 0, 0, "empty range");
                expectRefused(-5, 0, 1, "one line");
                f->chromaSubSampling = 1;
            }
            f->planarSampleCode = 2;
            DCTInputCall_t two, none;
            // Only the value 1 is shown to switch the shift off elsewhere in these tests; 2 must
            // give the same bytes as the default options.
            two.noLevelShift = 2;
            const Planar shifted = Convert(*f, pic.Data(), 0, 2, none);
            EXPECT_EQ(Convert(*f, pic.Data(), 0, 2, two).bytes, shifted.bytes) << what;
            // Equal bytes alone would also hold if neither call shifted. Grey 100 coming out as
            // -28 proves that both did.
            if (kind == Kind::U8) {
                EXPECT_EQ(shifted.Y16(0, 0), 100 - 128) << what;
            }
        }
}

// 16-bit planes of every class but the SSE2 2.14 one hold the samples of the
// blocks: the same lines through FormatBlocks.
TEST(RgbPlanar, SixteenBitPlanesEqualTheBlocks) {
    // The two outputs are compared on random pixels across filter, bit depth and matrix settings.
    // This catches a change made to one path and not the other, but not an error that both share.
    Random rnd(1921);
    for (Kind kind : kKinds)
        for (Twin twin : kTwins) {
            if (kind == Kind::F214 && twin == Twin::Opt) continue;
            for (u32 filter : {0u, 1u})
                for (u8 depth : {8, 10})
                    for (u32 use601 : {0u, 1u}) {
                        FormatterInfo_t info = PlanarInfo(16, 8);
                        info.chromaFilter = filter;
                        info.bitDepth = depth;
                        info.use601Matrix = use601;
                        // Ties the component order to the filter setting, so both orders are
                        // covered without another loop.
                        info.componentOrder = filter != 0 ? 4 : 8;
                        auto f = Make(kind, twin, info);
                        Picture pic(kind, 16, 8);
                        for (u32 y = 0; y < 8; ++y)
                            for (u32 x = 0; x < 16; ++x)
                                pic.Set(x, y, rnd.Int(0, 65535), rnd.Int(0, 65535), rnd.Int(0, 65535), info.componentOrder);
                        const Planar p = Convert(*f, pic.Data(), 0, 8);
                        ASSERT_EQ(p.code, 0);
                        // Four blocks of 64 samples for one 16 x 8 area: two Y blocks side by
                        // side, then Cb at 128 and Cr at 192.
                        std::vector<i16> blocks(256);
                        DCTInputCall_t call;
                        ASSERT_EQ(f->FormatBlocks(pic.Data(), blocks.data(), 0, 1, &call), 0);
                        for (u32 line = 0; line < 8; ++line) {
                            for (u32 x = 0; x < 16; ++x)
                                ASSERT_EQ(p.Y16(line, x), blocks[64 * (x / 8) + 8 * line + x % 8]) << What(kind, twin);
                            for (u32 j = 0; j < 8; ++j) {
                                ASSERT_EQ(p.Cb16(line, j), blocks[128 + 8 * line + j]) << What(kind, twin);
                                ASSERT_EQ(p.Cr16(line, j), blocks[192 + 8 * line + j]) << What(kind, twin);
                            }
                        }
                    }
        }
}

// The chroma filter of pixel 16: the scalar twins take pixel 15 as its left
// neighbour, the SSE2 twins pixel 16 itself.
TEST(RgbPlanar, ChromaFilterAtPixelSixteen) {
    // Records a difference between the twins as expected behaviour, so aligning one with the other
    // means changing this test too.
    for (Twin twin : kTwins) {
        FormatterInfo_t info = PlanarInfo(32, 2);
        info.chromaFilter = 1;
        auto f = Make(Kind::U8, twin, info);
        Picture pic(Kind::U8, 32, 2);
        for (u32 x = 0; x < 32; ++x) pic.Set(x, 0, 40, 40, x == 15 ? 250 : 40), pic.Set(x, 1, 40, 40, 40);
        const Planar p = Convert(*f, pic.Data(), 0, 2);
        ASSERT_EQ(p.code, 0);
        // Cb of grey 40 is 128; of pixel 15: (8379 x 210 + 128 x 16384 + 8192) >> 14 = 235.
        const int expected = twin == Twin::Opt ? 0 : (235 + 2 * 128 + 128) / 4 - 128;
        // Chroma sample 8 belongs to pixel 16. The scalar twin weighs its neighbours 1-2-1: (235 +
        // 256 + 128) / 4 = 154, less 128 is 26. The SSE2 twin sees three greys and gives 0.
        EXPECT_EQ(p.Cb16(0, 8), expected) << What(Kind::U8, twin);
        EXPECT_EQ(p.Cb16(1, 8), 0);
    }
}

// Line addressing by field order: every source line is grey with its own
// level; the plane lines name their source lines. 8-bit planes with halved
// chroma average neighbouring lines (orders 64, 128, 256) or lines of one
// field (1, 2, 4, 8).
TEST(RgbPlanar, SourceLinesAndChromaPairs) {
    // For plane line k, field[k] and line[k] name the source line expected there. Field -1 means
    // that the picture is one frame of consecutive lines rather than two stored fields.
    struct Case {
        u32 order, single;
        int field[8], line[8];
    };
    // Order 1 walks the frame line by line with single 1 and takes every second line with single
    // 0. Orders 128 and 256 alternate the stored fields, starting with field 0 and field 1
    // respectively. Orders 4 and 8 with single 0 stay in one field.
    const Case cases[] = {
        {1, 1, {-1, -1, -1, -1, -1, -1, -1, -1}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {1, 0, {-1, -1, -1, -1, -1, -1, -1, -1}, {0, 2, 4, 6, 8, 10, 12, 14}},
        {128, 1, {0, 1, 0, 1, 0, 1, 0, 1}, {0, 0, 1, 1, 2, 2, 3, 3}},
        {4, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {256, 1, {1, 0, 1, 0, 1, 0, 1, 0}, {0, 0, 1, 1, 2, 2, 3, 3}},
        {8, 0, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (Twin twin : kTwins)
        for (const Case& c : cases)
            for (u32 first : {0u, 4u}) {
                // A row is 64 bytes of pixels plus 16 of padding, and the second field starts 48
                // bytes late, so an address that ignores either one reads the wrong line. Two
                // fields end at 2 x 1280 + 48 = 2608 bytes, which the 34 lines of 80 bytes (2720)
                // can hold.
                const u32 S = 16 * 4 + 16, fieldOffset = 48;
                Picture pic(Kind::U8, 16, 34, S);
                // The levels identify the line without overlap: field 0 covers 20 to 95, field 1
                // covers 100 to 175, and a frame's 32 lines cover 20 to 175, all in steps of 5.
                auto level = [](int field, int line) { return 20 + (field == 1 ? 80 : 0) + 5 * line; };
                for (int field = -1; field < 2; ++field) {
                    // Fills only the arrangement that this field order reads: a frame for order 1,
                    // two stored fields for the others.
                    if ((field < 0) != (c.order == 1)) continue;
                    for (int line = 0; line < (field < 0 ? 32 : 16); ++line)
                        for (u32 x = 0; x < 16; ++x) {
                            const std::size_t at = field < 0 ? std::size_t(line) * S
                                                             : field * (16 * S + fieldOffset) + std::size_t(line) * S;
                            // All four bytes get the level, so the pixel is grey wherever the
                            // component order places alpha.
                            for (u32 e = 0; e < 4; ++e) pic.Data()[at + 4 * x + e] = static_cast<u8>(level(field, line));
                        }
                }
                FormatterInfo_t info = PlanarInfo(16, 32);
                info.fieldOrder = c.order;
                info.singleField = c.single;
                info.rowBytes = S;
                info.fieldOffset = fieldOffset;
                info.lumaMin = 0;
                info.lumaMax = 255;
                auto f = Make(Kind::U8, twin, info);
                DCTInputCall_t call;
                // With the shift off and the luma limits opened, a plane sample equals the source
                // level and can be compared with it directly.
                call.noLevelShift = 1;
                const Planar p = Convert(*f, pic.Data(), first, first + 8 - first, call);
                ASSERT_EQ(p.code, 0);
                for (u32 k = first; k < 8; ++k)
                    EXPECT_EQ(p.Y16(k, 2), level(c.field[k], c.line[k]))
                        << "order " << c.order << " single " << c.single << " first " << first << " line " << k;
                if (twin == Twin::Base) continue;
                // 8-bit planes, chroma halved: a red that names each line.
                for (u32 y = 0; y < 34; ++y)
                    for (u32 x = 0; x < 16; ++x) pic.Data()[std::size_t(y) * S + 4 * x + 2] = static_cast<u8>(10 + 7 * (y % 32));
                f->planarSampleCode = 1;
                f->chromaSubSampling = 1;
                // The full-height chroma serves as the reference: the halved planes must be
                // averages of these rows, so the test needs no colour arithmetic of its own.
                const Planar full = Convert(*f, pic.Data(), 0, 8, call);
                f->chromaSubSampling = 256;
                const Planar halved = Convert(*f, pic.Data(), 0, 8, call);
                ASSERT_EQ(halved.code, 0);
                const bool neighbours = c.order != 1 && c.order != 4 && c.order != 8;
                for (u32 g = 0; g < 2; ++g) {
                    const u32 a = 4 * g, b = a + 1, cc = a + 2, d = a + 3;
                    const u32 p0 = neighbours ? b : cc, q1 = neighbours ? cc : b;
                    EXPECT_EQ(halved.Cr8(2 * g, 1), (full.Cr8(a, 1) + full.Cr8(p0, 1) + 1) / 2) << c.order;
                    EXPECT_EQ(halved.Cr8(2 * g + 1, 1), (full.Cr8(q1, 1) + full.Cr8(d, 1) + 1) / 2) << c.order;
                    // Halving the chroma must leave the luma rows as they were.
                    EXPECT_EQ(halved.Y8(a, 1), full.Y8(a, 1));
                }
            }
}

// Every class and plane type, widths that are no multiple of 16, ranges past
// the plane layout: nothing outside the planes (allocated to their exact
// size) or beyond `width` is written, and nothing past the picture is read.
TEST(RgbPlanar, SweepStaysInsideThePlanes) {
    Random rnd(1922);
    for (Kind kind : kKinds)
        for (Twin twin : kTwins)
            for (u32 sampleCode : {1u, 2u}) {
                // The scalar twins have no 8-bit planes, so only their 16-bit output is swept.
                if (sampleCode == 1 && twin == Twin::Base) continue;
                for (u32 code : sampleCode == 1 ? std::vector<u32>{1, 256, 512} : std::vector<u32>{1})
                    for (u32 split : {0u, 1u})
                        for (u16 width : {2, 16, 18, 30, 34})
                            for (u16 pad : {0, 2}) {
                                // The picture has 14 lines but the planes are laid out for 8, or 4
                                // with a split, before padding. The longer ranges therefore have
                                // valid source lines and too few plane rows.
                                const u32 end = 14, lines = 8;
                                Picture pic(kind, width, end);
                                for (u32 y = 0; y < end; ++y)
                                    for (u32 x = 0; x < width; ++x) pic.Set(x, y, rnd.Int(0, 65535), rnd.Int(0, 65535), rnd.Int(0, 65535));
                                FormatterInfo_t info = PlanarInfo(width, lines, sampleCode);
                                info.chromaSubSampling = code;
                                info.planarFieldSplit = split;
                                info.padRows = pad;
                                info.chromaFilter = 1;
                                auto f = Make(kind, twin, info);
                                for (u32 first : {0u, 4u})
                                    for (u32 stop : {first, first + 2, first + 4, first + 5, end}) {
                                        const Planar p = Convert(*f, pic.Data(), first, stop);
                                        const std::string what = What(kind, twin) + " planes " + std::to_string(sampleCode) +
                                                                 " code " + std::to_string(code) + " split " +
                                                                 std::to_string(split) + " width " + std::to_string(width) +
                                                                 " range " + std::to_string(first) + ".." + std::to_string(stop);
                                        ASSERT_TRUE(p.guardsIntact) << what;
                                        // Y rows past the plane are refused (-5) before any write.
                                        const u32 n = stop - first, height = (split != 0 ? lines / 2 : lines) + pad;
                                        // With split fields and halved chroma, a group of four
                                        // source lines yields two luma rows instead of four.
                                        const bool oneField = split != 0 && code != 1;
                                        // Predicts the luma rows a range needs. For 8-bit planes,
                                        // 14 lines are three groups and a tail: 3 x 4 + 2 = 14
                                        // rows, or 3 x 2 + 2 = 8 in the one-field case. For 16-bit
                                        // planes, lines count in pairs and an odd last one is
                                        // dropped.
                                        const u32 yRows = sampleCode == 2 ? 2 * (n / 2)
                                                                          : (n / 4) * (oneField ? 2 : 4) + (n % 4 == 2 ? 2 : 0);
                                        // A range that yields no rows fits even when it starts at
                                        // or past the plane's end. Otherwise the start line counts
                                        // as a plane row: 4 to 6 with a split needs 6 rows, so it
                                        // is refused without padding and accepted with 2 pad rows.
                                        const bool fits = yRows == 0 || first + yRows <= height;
                                        // An odd count is an error only for 8-bit planes; 16-bit
                                        // planes return 0 for five lines if the four converted
                                        // rows fit.
                                        ASSERT_EQ(p.code, !fits || (sampleCode == 1 && n % 2 != 0) ? -5 : 0) << what;
                                    }
                            }
            }
}
