// Decoded MCUs into 2.14 RGB pictures: the 2.14 mapping, both twins of the
// YCbCr block formatter against the closed forms of their arithmetic, the
// placement of the rows, and the RGB-coded classes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "transform/dct/dct_test_util.h"
#include "transform/rgb214_out/rgb214_test_util.h"
#include "transform/formatter_info.h"
#include "transform/processor_features.h"
#include "transform/rgb214_out/rgb214_output_formatter.h"
#include "transform/rgb10_out/rgb10_output_formatter.h"
#include "transform/rgb16_out/rgb16_output_formatter.h"
#include "transform/rgb214_out/rgb214_sample.h"
#include "transform/rgb8_out/rgb8_output_formatter.h"
#include "transform/transform_factory.h"

using dcttest::Guarded;
using dcttest::Random;
using namespace rgb214_test;

namespace {

// Read as i16 this is -16657, far below the smallest mapped word (-1197), so a word a formatter
// wrote cannot be mistaken for one it left alone. RunBlocks fills the picture with it before each
// call.
constexpr u16 kUntouched = 0xBEEF;

// The numeric values matter: tests index result arrays with int(twin), so Base must stay 0 and Opt
// 1 for got[1] - got[0] to mean SSE2 minus scalar.
enum class Twin { Base, Opt };
constexpr Twin kTwins[] = {Twin::Base, Twin::Opt};
const char* Name(Twin t) { return t == Twin::Base ? "scalar" : "sse2"; }

// The defaults describe one full-size picture in which the eight rows of an MCU land on
// consecutive lines (fieldOrder 1 with singleField 1). Order 8 stores a pixel as B G R A and order
// 4 as A R G B. With four words per pixel, a width of 16 gives a line pitch of 64 words. Tests
// override single fields before Init, so a changed default reaches every test that does not set
// that field.
FormatterInfo_t Info(u16 width, u16 lines, u32 order = 8) {
    FormatterInfo_t info;
    info.chromaSubSampling = 1;
    info.fieldOrder = 1;
    info.componentOrder = order;
    info.resolution = 1;
    info.bitDepth = 8;
    info.lines = lines;
    info.width = width;
    info.singleField = 1;
    info.mcuLayout = 8;
    info.use601Matrix = 1;
    return info;
}

std::unique_ptr<CDCTOutputFormatter> Make(Twin twin) {
    if (twin == Twin::Base) return std::make_unique<BaseOutputFormatter_RGB_USHORT_2_14>();
    return std::make_unique<OptOutputFormatter_RGB_USHORT_2_14>();
}
// Adds the Init call that FormatBlocks needs first; without it the call answers -1. The check is
// an EXPECT because the ASSERT macros cannot be used in a function that returns a value, so a
// failed Init is reported but the test runs on.
std::unique_ptr<CDCTOutputFormatter> Make(Twin twin, const FormatterInfo_t& info) {
    auto f = Make(twin);
    EXPECT_EQ(f->Init(info), 0);
    return f;
}


// One pixel in a fixed A, R, G, B order, whatever the memory order was, so one expected value
// serves both component orders. The members are signed because levels below 16 map to negative
// 2.14 words.
struct Px {
    int a, r, g, b;
};
// ASSERT_EQ on pixels needs this comparison, and it uses the stream operator below to print both
// pixels when they differ.
bool operator==(const Px& x, const Px& y) { return x.a == y.a && x.r == y.r && x.g == y.g && x.b == y.b; }
std::ostream& operator<<(std::ostream& o, const Px& p) {
    return o << "(" << p.a << ", " << p.r << ", " << p.g << ", " << p.b << ")";
}
// The index counts pixels from the start of the buffer, so the pixel x of row r in a picture 16
// wide is 16 * r + x. Any order but 4 is read as B G R A, which suits the scalar twin's fallback
// for unknown orders. Three-word pixels cannot be read with this.
Px PixelAt(const u16* words, std::size_t pixel, u32 order) {
    const i16* w = reinterpret_cast<const i16*>(words) + 4 * pixel;
    if (order == 4) return {w[0], w[1], w[2], w[3]};
    return {w[3], w[2], w[1], w[0]};
}

// Chroma factors scaled by 16384: 22458 stands for about 1.371. Both green factors are kept
// positive and their sum is subtracted from luma, so a sign must not be folded in here. They leave
// black at level 16 and white at 235; Map does the stretch to 0 and 16384.
struct Weights {
    long long r, gb, gr, b;
};
Weights WeightsOf(bool rec601) {
    return rec601 ? Weights{22458, 5512, 11439, 28384} : Weights{25226, 3001, 7499, 29724};
}

// One 16-pixel row of the SSE2 formatter from its 16 luma and 8 + 8 chroma
// samples (the 8-bit value times 64).
std::vector<Px> SseRow(const u16* luma, const u16* cb, const u16* cr, bool rec601) {
    // Each sample is brought to 8.8 by a factor of 4, with chroma then centred on zero: level 128
    // is 8192, times 4 is 32768, minus 32768 is 0. The casts to u16 and i16 keep the wrap of
    // 16-bit lanes.
    const Weights w = WeightsOf(rec601);
    long long kr[9], kg[9], kb[9];
    for (int j = 0; j < 8; ++j) {
        const long long u = i16(u16(cb[j] * 4 - 32768)), v = i16(u16(cr[j] * 4 - 32768));
        kr[j] = v * w.r;
        kb[j] = u * w.b;
        kg[j] = u * w.gb + v * w.gr;
    }
    // The copy gives the last odd pixel a right neighbour. Pixel 15 then averages chroma 7 with
    // itself and keeps its value, so no sample of the next MCU is involved.
    kr[8] = kr[7], kg[8] = kg[7], kb[8] = kb[7];
    std::vector<Px> out;
    for (int i = 0; i < 16; ++i) {
        const int j = i / 2;
        long long r = kr[j], g = kg[j], b = kb[j];
        // Odd pixels lie between two chroma samples and take the mean of the weighted products,
        // not of the samples. Averaging the samples first would round at another place and could
        // change the last bit.
        if (i % 2 == 1) r = FloorHalf(kr[j] + kr[j + 1]), g = FloorHalf(kg[j] + kg[j + 1]), b = FloorHalf(kb[j] + kb[j + 1]);
        // The remainder keeps luma within 16 bits as a lane would; levels up to 255 give at most
        // 65280 and never wrap. The 8192 is half of 16384, so the shift by 14 below rounds to
        // nearest.
        const long long y = (long long)((luma[i] * 4) % 65536) * 16384 + 8192;
        // The clamp must come before the lowest bit is cleared: an overflowing sum becomes 65535,
        // then 65534, which maps to 17954 and not to the 17955 of a full 65535.
        auto word = [](long long v) { return Map(ClampLL(v >> 14, 0, 65535) & ~1LL); };
        out.push_back({16384, word(y + r), word(y - g), word(y + b)});
    }
    return out;
}

// The same row of the scalar formatter: ten-bit values, chroma means
// rounded up, the folded constants.
std::vector<Px> ScalarRow(const u16* luma, const u16* cb, const u16* cr, bool rec601) {
    // Works on ten-bit values, the samples shifted right by 4, so level 255 is 1020 and neutral
    // chroma is 512. Here the chroma samples themselves are averaged before weighting, unlike in
    // SseRow, which is one reason why the twins differ slightly.
    const Weights w = WeightsOf(rec601);
    std::vector<Px> out;
    for (int i = 0; i < 16; ++i) {
        // The last pair has no right neighbour and uses its own sample again; a mean of two equal
        // values with the added 1 still gives that value.
        const int j = i / 2, n = j == 7 ? 7 : j + 1;
        long long u = cb[j] >> 4, v = cr[j] >> 4;
        if (i % 2 == 1) u = (u + (cb[n] >> 4) + 1) >> 1, v = (v + (cr[n] >> 4) + 1) >> 1;
        const long long y = (luma[i] >> 4) * 16384 + 8192;
        // The ten-bit result is clamped to 1023 and multiplied by 64 to reach the 8.8 scale Map
        // expects. The largest input is therefore 65472, giving 17936, where the SSE2 row can
        // reach 17954.
        auto word = [](long long s) { return Map((long long)ClampLL(s >> 14, 0, 1023) * 64); };
        out.push_back({16384, word(y + w.r * (v - 512)), word(y - w.gb * (u - 512) - w.gr * (v - 512)),
                       word(y + w.b * (u - 512))});
    }
    return out;
}

// An MCU of layout 8 (Y left, Y right, Cb, Cr) from 8-bit rows.
struct Mcu {
    // The MCU takes a slot of 512 samples although layout 8 fills only the first 256: two luma
    // blocks and one block each of Cb and Cr.
    std::vector<u16> s = std::vector<u16>(512, 0);
    // Pixels x and x + 1 of an even x share one chroma sample, so the later call of a pair decides
    // its value. Pixel 9 of row 2 goes to luma 64 + 16 + 1 = 81 and to chroma index 16 + 4 = 20 of
    // both chroma blocks.
    void Set(int row, int x, int y, int cb, int cr) {
        s[(x < 8 ? 0 : 64) + 8 * row + x % 8] = u16(y * 64);
        s[128 + 8 * row + x / 2] = u16(cb * 64);
        s[192 + 8 * row + x / 2] = u16(cr * 64);
    }
    void Fill(int y, int cb, int cr) {
        for (int r = 0; r < 8; ++r)
            for (int x = 0; x < 16; ++x) Set(r, x, y, cb, cr);
    }
    // The 16 luma samples of a row lie in two separate blocks, so they are gathered into the
    // caller's buffer. The returned pointer is valid only until that buffer is changed or
    // destroyed; Cb and Cr point straight into the MCU instead.
    const u16* Luma(int row, std::vector<u16>& tmp) const {
        tmp.assign(16, 0);
        for (int x = 0; x < 16; ++x) tmp[x] = s[(x < 8 ? 0 : 64) + 8 * row + x % 8];
        return tmp.data();
    }
    const u16* Cb(int row) const { return s.data() + 128 + 8 * row; }
    const u16* Cr(int row) const { return s.data() + 192 + 8 * row; }
};

// Runs one FormatBlocks call on a private copy of the samples, since the formatter receives a
// writable pointer, and returns the picture words from offset at onwards. Counts and offsets are
// in 16-bit words, not bytes or pixels. The guard words must survive whatever status is expected,
// so refused calls are checked for stray writes too.
std::vector<u16> RunBlocks(CDCTOutputFormatter& f, std::vector<u16> samples, std::size_t words, u32 mcuCount = 1,
                     DCTOutputCall_t call = {}, std::size_t at = 0, LibraryResult_t expect = 0) {
    Guarded<u16> pic(words + at, kUntouched);
    EXPECT_EQ(f.FormatBlocks(samples.data(), pic.data() + at, 0, mcuCount, &call), expect);
    EXPECT_TRUE(pic.GuardsIntact());
    return std::vector<u16>(pic.data() + at, pic.data() + at + words);
}

}  // namespace

TEST(Rgb214Mapping, EveryInputAgainstTheIntegerFormula) {
    for (u32 x = 0; x < 65536; ++x) {
        i16 out = 0;
        ScaleToFixed2_14(u16(x), &out);
        ASSERT_EQ(out, Map(x)) << x;
    }
    // Anchors that do not depend on Map, so a mistake shared by Map and the code would still show:
    // level 16 is 4096 and gives 0, level 235 is 60160 and gives 16384 (1.0 in 2.14). Black at
    // level 0 goes below zero.
    const std::pair<u16, int> fixed[] = {{4096, 0}, {60160, 16384}, {0, -1197}, {65472, 17936}, {65535, 17955}};
    for (const auto& p : fixed) EXPECT_EQ(Fixed2_14Of(p.first), p.second) << p.first;
    // The SSE2 mapping of the core's clamped values: the lowest bit cleared.
    Random rnd(214);
    for (int t = 0; t < 4096; ++t) {
        alignas(16) u16 in[8], got[8];
        for (u16& v : in) v = u16(rnd.Int(0, 65535));
        // The first vector is forced to hold both ends of the range and their neighbours, which
        // random draws could miss: 65535 must map like 65534, and 1 like 0.
        if (t == 0) in[0] = 65535, in[1] = 0, in[2] = 1, in[3] = 65534;
        _mm_store_si128(reinterpret_cast<__m128i*>(got), rgb_out::Fixed2_14x8(_mm_load_si128(reinterpret_cast<const __m128i*>(in))));
        for (int k = 0; k < 8; ++k) ASSERT_EQ(i16(got[k]), Map(in[k] & ~1)) << in[k];
    }
}

TEST(Rgb214BlockFormatter, FactoryRowsAndBases) {
    struct Row {
        u32 tenBit, rgbDct, useBase;
        const char* name;
    } rows[] = {
        {0, 0, 0, "OptOutputFormatter_RGB_USHORT_2_14"},
        {0, 0, 1, "BaseOutputFormatter_RGB_USHORT_2_14"},
        {1, 0, 0, "OptOutputFormatter_RGB_USHORT_2_14_10BitIn"},
        {1, 0, 1, "BaseOutputFormatter_RGB_USHORT_2_14_10BitIn"},
        {0, 1, 0, "COptDCTRGBOutputFormatter_RGB_USHORT_2_14"},
        {1, 1, 1, "CBaseDCTRGBOutputFormatter_RGB_USHORT_2_14"},
    };
    // The RGB-coded choice is fixed when the factory is built, while base or optimised is set
    // afterwards and must precede the selection. In the last row both flags are set and the
    // RGB-coded class wins over the ten-bit input one. The factory hands out a raw pointer, which
    // the unique_ptr takes over.
    for (const Row& r : rows) {
        CTransformFactory factory(r.rgbDct);
        factory.SetUseBase(r.useBase);
        EXPECT_STREQ(factory.SelectOutputFormatter(8, 1, r.tenBit, 2), r.name);
        std::unique_ptr<CDCTOutputFormatter> f(factory.CreateOutputFormatter(8, 1, r.tenBit, 2));
        EXPECT_NE(f, nullptr) << r.name;
        EXPECT_TRUE(CTransformFactory::IsClassAvailable(r.name)) << r.name;
    }
    // The ten-bit input classes must stay derived from their eight-bit counterparts, for both
    // twins.
    OptOutputFormatter_RGB_USHORT_2_14_10BitIn a;
    EXPECT_NE(dynamic_cast<OptOutputFormatter_RGB_USHORT_2_14*>(&a), nullptr);
    BaseOutputFormatter_RGB_USHORT_2_14_10BitIn b;
    EXPECT_NE(dynamic_cast<BaseOutputFormatter_RGB_USHORT_2_14*>(&b), nullptr);
}

TEST(Rgb214BlockFormatter, EntryChecksAndOrders) {
    for (Twin twin : kTwins) {
        auto f = Make(twin);
        Mcu m;
        m.Fill(235, 128, 128);
        u16 pic[64] = {};
        DCTOutputCall_t call;
        // Both pointers are null here as well, so the answer -1 shows that the missing Init is
        // reported before the null pointers, which give -2 once Init has run.
        EXPECT_EQ(f->FormatBlocks(nullptr, nullptr, 0, 1, &call), -1) << Name(twin);
        EXPECT_EQ(f->ReservedOperation(), 0);
        ASSERT_EQ(f->Init(Info(16, 8, 1)), 0);
        EXPECT_EQ(f->FormatBlocks(nullptr, pic, 0, 1, &call), -2);
        EXPECT_EQ(f->FormatBlocks(m.s.data(), nullptr, 0, 1, &call), -2);
        EXPECT_EQ(f->componentsPerPixel, 0) << "nothing changed before the checks pass";
        // Order 1: the SSE2 twin answers 3 and writes nothing; the scalar twin
        // writes B G R A (every order but 4).
        const std::vector<u16> out = RunBlocks(*f, m.s, 8 * 64, 1, {}, 0, twin == Twin::Opt ? 3 : 0);
        if (twin == Twin::Opt) {
            for (u16 w : out) ASSERT_EQ(w, kUntouched);
        } else {
            EXPECT_EQ(PixelAt(out.data(), 5, 8), (Px{16384, 16384, 16384, 16384}));
            // Entry 0 is the position of alpha and entry 1 that of red inside a pixel: 3 and 2
            // mean B G R A in memory.
            EXPECT_EQ(f->componentPos[0], 3);
            EXPECT_EQ(f->componentPos[1], 2);
        }
        // An MCU count of 0 writes nothing.
        f->componentOrder = 4;
        for (u16 w : RunBlocks(*f, m.s, 8 * 64, 0)) ASSERT_EQ(w, kUntouched);
    }
}

// The worked values of both twins, both orders.
TEST(Rgb214BlockFormatter, WorkedValues) {
    // Traced for Y 255, Cb 255, Cr 0. SSE2 red is 65280 - 32768 * 22458 / 16384 = 65280 - 44916 =
    // 20364, which maps to 4754. Scalar red is 1020 - 701.8 rounded down after adding a half, so
    // 318, times 64 is 20352, which maps to 4751. Green and blue overflow and show the two clamps,
    // 17954 and 17936.
    struct Case {
        int y, cb, cr;
        int opt[3], base[3];  // R G B
    } cases[] = {
        {16, 128, 128, {0, 0, 0}, {0, 0, 0}},
        {235, 128, 128, {16384, 16384, 16384}, {16384, 16384, 16384}},
        {0, 128, 128, {-1197, -1197, -1197}, {-1197, -1197, -1197}},
        {255, 128, 128, {17880, 17880, 17880}, {17880, 17880, 17880}},
        {255, 255, 0, {4754, 17954, 17954}, {4751, 17936, 17936}},
        {0, 0, 255, {11826, -1197, -1197}, {11820, -1197, -1197}},
    };
    for (const Case& c : cases)
        for (u32 order : {4u, 8u})
            for (Twin twin : kTwins) {
                auto f = Make(twin, Info(16, 8, order));
                Mcu m;
                m.Fill(c.y, c.cb, c.cr);
                const std::vector<u16> out = RunBlocks(*f, m.s, 8 * 64);
                const int* e = twin == Twin::Opt ? c.opt : c.base;
                for (int p = 0; p < 16 * 8; ++p)
                    ASSERT_EQ(PixelAt(out.data(), p, order), (Px{16384, e[0], e[1], e[2]}))
                        << Name(twin) << " order " << order << " Y " << c.y << " pixel " << p;
            }
}

// Random MCUs: each twin equals its closed form in both weight sets, with
// guard words around the picture; the twins stay within -10..+18.
TEST(Rgb214BlockFormatter, RandomMcusMatchTheClosedForms) {
    Random rnd(2014);
    for (int t = 0; t < 200; ++t) {
        Mcu m;
        for (u16& s : m.s) s = u16(rnd.Int(0, 255) * 64);
        // The two conditions step through the four pairings of weight set and component order, 50
        // cases each: case 0 is Rec. 601 with order 4, case 1 the other weights with order 4,
        // cases 2 and 3 the same with order 8.
        const bool rec601 = t % 2 == 0;
        const u32 order = t % 4 < 2 ? 4 : 8;
        FormatterInfo_t info = Info(16, 8, order);
        info.use601Matrix = rec601 ? 1 : 0;
        std::vector<u16> got[2];
        for (Twin twin : kTwins) {
            auto f = Make(twin, info);
            got[int(twin)] = RunBlocks(*f, m.s, 8 * 64);
            for (int r = 0; r < 8; ++r) {
                std::vector<u16> luma;
                const std::vector<Px> want = twin == Twin::Opt ? SseRow(m.Luma(r, luma), m.Cb(r), m.Cr(r), rec601)
                                                               : ScalarRow(m.Luma(r, luma), m.Cb(r), m.Cr(r), rec601);
                for (int x = 0; x < 16; ++x)
                    ASSERT_EQ(PixelAt(got[int(twin)].data(), 16 * r + x, order), want[x])
                        << Name(twin) << " case " << t << " row " << r << " x " << x;
            }
        }
        for (std::size_t k = 0; k < got[0].size(); ++k) {
            // The range is not symmetric because of the upper clamp: where both twins saturate,
            // SSE2 gives 17954 and the scalar twin 17936, a difference of 18. Alpha words are
            // compared too and differ by 0.
            const int d = i16(got[1][k]) - i16(got[0][k]);
            ASSERT_GE(d, -10) << "case " << t << " word " << k;
            ASSERT_LE(d, 18) << "case " << t << " word " << k;
        }
    }
}

// Where the rows of one MCU go (full size, the decoder's calls), by field
// order and singleField; line -1 marks a row that is not written.
TEST(Rgb214BlockFormatter, RowsToLinesByFieldOrder) {
    // The pitch is 64 words for 16 pixels, and the second field starts after 8 lines, at word 512.
    // An entry of 103 is thus word 512 + 3 * 64 = 704, and the whole picture holds 1024 words.
    const u16 lines = 16;
    const std::size_t pitch = 64, field = (lines / 2) * pitch;
    struct Case {
        u32 order, single;
        int line[8];  // destination word offset / pitch, second field as 100 + line
    } cases[] = {
        {1, 0, {0, 2, 4, 6, 8, 10, 12, 14}},   {1, 1, {0, 1, 2, 3, 4, 5, 6, 7}},
        {64, 0, {0, 2, 4, 6, 8, 10, 12, 14}},  {4, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
        {4, 1, {0, 100, 1, 101, 2, 102, 3, 103}}, {8, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
        {8, 1, {100, 0, 101, 1, 102, 2, 103, 3}}, {16, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
        {16, 1, {0, -1, 1, -1, 2, -1, 3, -1}},   {32, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
        {32, 1, {-1, 0, -1, 1, -1, 2, -1, 3}},   {2048, 0, {0, 100, 1, 101, 2, 102, 3, 103}},
        {128, 1, {0, 100, 1, 101, 2, 102, 3, 103}}, {256, 1, {100, 0, 101, 1, 102, 2, 103, 3}},
    };
    for (const Case& c : cases)
        for (Twin twin : kTwins) {
            FormatterInfo_t info = Info(16, lines, 4);
            info.fieldOrder = c.order;
            info.singleField = c.single;
            auto f = Make(twin, info);
            Mcu m;
            // Each row gets its own grey level, 16, 36 and so on to 156, so the value found on a
            // line tells which MCU row was put there.
            for (int r = 0; r < 8; ++r)
                for (int x = 0; x < 16; ++x) m.Set(r, x, 16 + 20 * r, 128, 128);
            const std::vector<u16> out = RunBlocks(*f, m.s, 2 * field);
            for (int r = 0; r < 8; ++r) {
                if (c.line[r] < 0) continue;
                const std::size_t at = c.line[r] >= 100 ? field + (c.line[r] - 100) * pitch : c.line[r] * pitch;
                const int want = Map((16 + 20 * r) * 256);
                for (int x = 0; x < 16; ++x)
                    ASSERT_EQ(i16(out[at + 4 * x + 1]), want)
                        << Name(twin) << " field order " << c.order << " single " << c.single << " row " << r;
            }
            // Nothing else is written: count the written pixels.
            std::size_t written = 0;
            // The step of 4 visits only the alpha words, which hold 16384 in a written pixel. The
            // total must match the rows of the table, so a stray row would fail even where no
            // entry names its line. Field order 16 with singleField 1, for example, must give 4 *
            // 16 = 64 pixels.
            for (std::size_t k = 0; k < out.size(); k += 4) written += out[k] != kUntouched;
            std::size_t rows = 0;
            for (int l : c.line) rows += l >= 0;
            EXPECT_EQ(written, 16 * rows) << Name(twin) << " field order " << c.order;
        }
}

// A strip cut by applyTopSkip on an MCU of two block rows (layout 0: luma
// 0, 8, 16, 24, Cb 32, 40, Cr 48, 56).
TEST(Rgb214BlockFormatter, TopSkipOnTwoRowMcus) {
    // The two values cut the 16-row MCU in different block rows: 10 leaves 6 rows, all from the
    // upper luma blocks, and 3 leaves 13, the upper 8 plus 5 of the lower blocks.
    for (u16 skip : {u16(10), u16(3)})
        for (Twin twin : kTwins) {
            FormatterInfo_t info = Info(16, 16, 4);
            info.mcuLayout = 0;
            info.padRows = skip;
            auto f = Make(twin, info);
            std::vector<u16> s(512, 128 * 64);
            for (int r = 0; r < 16; ++r)
                for (int x = 0; x < 8; ++x) {
                    // Blocks 0 and 1 are the left and right upper luma blocks, 2 and 3 the lower
                    // ones. Both halves of a line get the same level, and chroma stays at the
                    // neutral 128 the buffer was filled with.
                    const int block = (r < 8 ? 0 : 2), row = r % 8;
                    s[64 * block + 8 * row + x] = u16((16 + 10 * r) * 64);
                    s[64 * (block + 1) + 8 * row + x] = u16((16 + 10 * r) * 64);
                }
            DCTOutputCall_t call;
            call.lastMcuRow = 1;
            const std::vector<u16> out = RunBlocks(*f, s, 16 * 64, 1, call);
            const int written = skip == 10 ? 6 : 13;
            for (int r = 0; r < 16; ++r) {
                const bool on = r < written;
                for (int x = 0; x < 16; ++x) {
                    const u16 w = out[64 * r + 4 * x + 1];
                    if (on) {
                        ASSERT_EQ(i16(w), Map((16 + 10 * r) * 256)) << Name(twin) << " skip " << skip << " row " << r;
                    } else {
                        ASSERT_EQ(w, kUntouched) << Name(twin) << " skip " << skip << " row " << r;
                    }
                }
            }
        }
}

// Half size: an MCU's reduced blocks (4 rows of 4 samples at the start of
// each slot) give 8 pixels per line on 4 lines, the destination advancing 32
// words per MCU, in both twins.
TEST(Rgb214BlockFormatter, HalfSizeWritesEightPixelsPerMcuRow) {
    // Gives samples of the two luma slots and two MCUs levels that tell their source. The largest
    // is 16 + 100 + 40 + 15 = 171, within 8 bits.
    auto lumaOf = [](int mcu, int slot, int k) { return 16 + 100 * mcu + 40 * slot + k; };
    for (Twin twin : kTwins) {
        FormatterInfo_t info = Info(32, 8, 4);
        info.resolution = 2;
        auto f = Make(twin, info);
        std::vector<u16> s(1024, 128 * 64);
        for (int k = 0; k < 2; ++k)
            for (int slot = 0; slot < 2; ++slot)
                for (int j = 0; j < 16; ++j) s[512 * k + 64 * slot + j] = u16(lumaOf(k, slot, j) * 64);
        // The line pitch follows the reduced width: 32 source pixels become 16, at 4 words each,
        // and two MCUs of 32 words fill one line.
        const std::size_t pitch = 64;
        const std::vector<u16> out = RunBlocks(*f, s, 8 * pitch, 2);
        EXPECT_EQ(f->mcuStep, 32) << Name(twin);
        for (int line = 0; line < 4; ++line)
            for (int k = 0; k < 2; ++k)
                for (int p = 0; p < 8; ++p) {
                    const u16* px = out.data() + line * pitch + 32 * k + 4 * p;
                    EXPECT_EQ(px[0], 16384) << Name(twin);
                    const int y = lumaOf(k, p / 4, 4 * line + p % 4);
                    EXPECT_EQ(i16(px[1]), Map(y * 256)) << Name(twin) << " line " << line << " mcu " << k << " pixel " << p;
                }
        for (std::size_t w = 4 * pitch; w < out.size(); ++w) ASSERT_EQ(out[w], kUntouched) << Name(twin);
    }
}

// The destination needs no alignment: an odd word offset gives the same
// words (the stores are alignment-safe).
TEST(Rgb214BlockFormatter, UnalignedDestinationsAndCalls) {
    Random rnd(7);
    Mcu m;
    for (u16& s : m.s) s = u16(rnd.Int(0, 255) * 64);
    for (Twin twin : kTwins) {
        auto f = Make(twin, Info(16, 8, 8));
        const std::vector<u16> aligned = RunBlocks(*f, m.s, 8 * 64);
        // The offsets count 16-bit words, so the destination moves by 2, 6 and 10 bytes, none of
        // them a multiple of 8 or 16.
        for (std::size_t at : {std::size_t(1), std::size_t(3), std::size_t(5)})
            EXPECT_EQ(RunBlocks(*f, m.s, 8 * 64, 1, {}, at), aligned) << Name(twin) << " offset " << at;
    }
}

// The chroma pre-step widens every MCU of a call: two equal MCUs with
// chroma code 32 give two equal pictures, each equal to a call of one MCU.
TEST(Rgb214BlockFormatter, ChromaPreStepRunsForEveryMcu) {
    Random rnd(32);
    for (u32 code : {32u, 8u})
        for (Twin twin : kTwins) {
            FormatterInfo_t info = Info(32, 8, 4);
            info.chromaSubSampling = code;
            auto f = Make(twin, info);
            std::vector<u16> one(512);
            // Random chroma makes the check sensitive: in a flat MCU a skipped widening step might
            // not show. RunBlocks copies its input, so the second run starts from samples the
            // first run has not altered.
            for (u16& s : one) s = u16(rnd.Int(0, 255) * 64);
            std::vector<u16> two(one);
            two.insert(two.end(), one.begin(), one.end());
            // The single call keeps the width of 32, so both pictures have a pitch of 128 words
            // and can be compared line by line; its MCU fills only words 0 to 63 of each line.
            const std::vector<u16> single = RunBlocks(*f, one, 8 * 128);
            const std::vector<u16> both = RunBlocks(*f, two, 8 * 128, 2);
            for (int r = 0; r < 8; ++r)
                for (int w = 0; w < 64; ++w) {
                    ASSERT_EQ(both[128 * r + w], single[128 * r + w]) << Name(twin) << " code " << code;
                    ASSERT_EQ(both[128 * r + 64 + w], single[128 * r + w])
                        << Name(twin) << " code " << code << ": the second MCU row " << r << " word " << w;
                }
        }
}

// RGB-coded MCUs: 1024, 15040, 0 and 16320 give 0, 16384, -1197 and 17880;
// the SSE2 twin equals the scalar one for every sample up to 16375.
TEST(Rgb214RgbCoded, WorkedValuesAndTwinsAgree) {
    // RGB-coded samples carry the level times 64, a quarter of the 8.8 scale: 15040 is level 235
    // and gives the same 16384 as 60160 does in the mapping test.
    const std::pair<u16, int> worked[] = {{1024, 0}, {15040, 16384}, {0, -1197}, {16320, 17880}};
    for (const auto& p : worked) EXPECT_EQ(i16(rgb_out::RgbCodedTo2_14(p.first)), p.second) << p.first;
    // The vectors cover consecutive samples without gaps; the last one starts at 16368 and ends
    // exactly at 16375.
    for (u32 s = 0; s <= 16375; s += 8) {
        alignas(16) u16 in[8], got[8];
        for (int k = 0; k < 8; ++k) in[k] = u16(s + k);
        _mm_store_si128(reinterpret_cast<__m128i*>(got), rgb_out::RgbCodedTo2_14(_mm_load_si128(reinterpret_cast<const __m128i*>(in))));
        for (int k = 0; k < 8; ++k)
            if (in[k] <= 16375) {
                ASSERT_EQ(got[k], rgb_out::RgbCodedTo2_14(in[k])) << in[k];
            }
    }
    Random rnd(3);
    // Three components of 256 samples each, enough for one 16 by 16 MCU with a full sample per
    // component and pixel.
    std::vector<u16> s(768);
    for (u16& v : s) v = u16(rnd.Int(0, 16320));
    for (u32 order : {4u, 8u, 64u, 128u}) {
        std::vector<u16> got[2];
        for (int t = 0; t < 2; ++t) {
            std::unique_ptr<CDCTOutputFormatter> f;
            if (t == 0) f = std::make_unique<CBaseDCTRGBOutputFormatter_RGB_USHORT_2_14>();
            else f = std::make_unique<COptDCTRGBOutputFormatter_RGB_USHORT_2_14>();
            FormatterInfo_t info = Info(16, 16, order);
            info.mcuLayout = 7;
            info.chromaSubSampling = order < 64 ? 4 : 2;
            ASSERT_EQ(f->Init(info), 0);
            // Orders 64 and 128 have no alpha and take three words per pixel, so the picture
            // shrinks from 1024 to 768 words.
            const std::size_t px = order < 64 ? 4 : 3;
            got[t] = RunBlocks(*f, s, 16 * 16 * px);
            // R of pixel (0, 0) is R upper-left's first sample.
            const std::size_t rAt = order == 4 ? 1 : order == 8 ? 2 : order == 64 ? 0 : 2;
            EXPECT_EQ(got[t][rAt], rgb_out::RgbCodedTo2_14(s[0])) << order;
            if (px == 4) {
                EXPECT_EQ(got[t][order == 4 ? 0 : 3], 16384) << order;
            }
        }
        EXPECT_EQ(got[0], got[1]) << order;
        // An MCU layout other than 7 is refused.
        COptDCTRGBOutputFormatter_RGB_USHORT_2_14 f;
        FormatterInfo_t info = Info(16, 16, order);
        ASSERT_EQ(f.Init(info), 0);
        for (u16 w : RunBlocks(f, s, 64, 1, {}, 0, 3)) ASSERT_EQ(w, kUntouched);
    }
    u8 line[64] = {};
    CBaseDCTRGBOutputFormatter_RGB_USHORT_2_14 b;
    COptDCTRGBOutputFormatter_RGB_USHORT_2_14 o;
    // Both twins answer 3 to the planar entry points, and also to ReservedOperation, where the
    // YCbCr block formatters answer 0.
    for (CDCTOutputFormatter* f : {static_cast<CDCTOutputFormatter*>(&b), static_cast<CDCTOutputFormatter*>(&o)}) {
        EXPECT_EQ(f->ReservedOperation(), 3);
        EXPECT_EQ(f->ConvertFromPlanar(line, line, line, line, 0, 1, nullptr), 3);
        EXPECT_EQ(f->ConvertFromPlanar420(line, line, line, 0, 1, nullptr), 3);
    }
}

// The SSE2 block formatters of the 8-bit, 16-bit, 10-in-16 and 2.14 RGB
// families map one clamped 8.8 intermediate c: on random MCUs (clamps
// included) every component of every pixel has a c whose 8-bit byte
// ((min(c, 65407) + 128) >> 8), 16-bit word (min(c + (c >> 8), 65535)),
// 10-in-16 word (c & 0xFFC0) and 2.14 word (of c with its lowest bit
// cleared) are the four families' words.
TEST(Rgb214BlockFormatter, OneIntermediateAcrossTheRgbFamilies) {
    // The intermediate cannot be read from outside, so the test searches for a value that explains
    // all four outputs at once. Trials step through both orders and both weight sets, six each.
    Random rnd(1101);
    for (int trial = 0; trial < 24; ++trial) {
        const u32 order = trial % 2 == 0 ? 4 : 8;
        FormatterInfo_t info = Info(16, 8, order);
        info.use601Matrix = trial % 4 < 2 ? 1 : 0;
        std::vector<u16> mcu(512);
        for (u16& v : mcu) v = u16(64 * rnd.Int(0, 255));
        COptDCTOutputFormatter_RGB_UCHAR f8;
        COptDCTOutputFormatter_RGB_SHORT f16;
        COptDCTOutputFormatter_RGB_USHORT_10_6 f10;
        OptOutputFormatter_RGB_USHORT_2_14 f214;
        for (CDCTOutputFormatter* f : std::initializer_list<CDCTOutputFormatter*>{&f8, &f16, &f10, &f214})
            ASSERT_EQ(f->Init(info), 0);
        Guarded<u8> pic8(16 * 8 * 4);
        // The 8-bit formatter is called directly because RunBlocks handles 16-bit pictures only;
        // it gets its own copy of the samples so the other three start from the same MCU.
        std::vector<u16> s8 = mcu;
        DCTOutputCall_t call{};
        ASSERT_EQ(f8.FormatBlocks(s8.data(), pic8.data(), 0, 1, &call), 0);
        const std::vector<u16> w16 = RunBlocks(f16, mcu, 16 * 8 * 4), w10 = RunBlocks(f10, mcu, 16 * 8 * 4),
                               w214 = RunBlocks(f214, mcu, 16 * 8 * 4);
        // Colour words of a pixel sit at 1..3 (order 4) or 0..2 (order 8).
        const int first = order == 4 ? 1 : 0;
        for (int i = 0; i < 16 * 8; ++i)
            for (int k = first; k < first + 3; ++k) {
                const std::size_t at = 4 * std::size_t(i) + k;
                const long long a = w16[at];
                bool found = false;
                // The 16-bit word is about c * 257 / 256, so c is sought within 2 of its inverse:
                // a word of 32896 gives 32768 and a search from 32766 to 32770. At 65535 the word
                // is saturated and every c from 65280 up yields it, so the inverse says too little
                // and the whole top range is tried.
                const long long lo = a == 65535 ? 65279 : std::max(0LL, a * 256 / 257 - 2);
                const long long hi = a == 65535 ? 65535 : std::min(65535LL, a * 256 / 257 + 2);
                // All four conditions must hold for the same c; a separate match for each family
                // would prove nothing. The limit of 65407 keeps the rounded byte at 255, since
                // 65407 + 128 is 65535.
                for (long long c = lo; c <= hi && !found; ++c)
                    found = std::min(c + (c >> 8), 65535LL) == a && (c & 0xFFC0) == w10[at] &&
                            ((std::min(c, 65407LL) + 128) >> 8) == pic8[at] && Map(c & ~1LL) == i16(w214[at]);
                ASSERT_TRUE(found) << "trial " << trial << " pixel " << i << " word " << k << ": 16-bit " << a
                                   << ", 10-in-16 " << w10[at] << ", 8-bit " << int(pic8[at]) << ", 2.14 "
                                   << i16(w214[at]);
            }
    }
}

// RGB-coded MCUs: the 2.14 classes put their words where the 10-in-16 SSE2
// class puts its own, each colour word the 2.14 word of the 10-in-16 word
// and alpha 16384 where that class writes 65535, for every order.
TEST(Rgb214RgbCoded, WordsLandWhereThe10In16ClassPutsThem) {
    Random rnd(202);
    std::vector<u16> s(768);
    // Samples stop at 16320, level 255, whose 2.14 word is that of 65280. This keeps colour words
    // away from 65535, the value the comparison below takes as the sign of alpha.
    for (u16& v : s) v = u16(rnd.Int(0, 16320));
    for (u32 order : {4u, 8u, 64u, 128u}) {
        FormatterInfo_t info = Info(16, 16, order);
        info.mcuLayout = 7;
        info.chromaSubSampling = order < 64 ? 4 : 2;
        const std::size_t words = 16 * 16 * (order < 64 ? 4 : 3);
        COptDCTRGBOutputFormatter_RGB_USHORT_10_6 ten;
        ASSERT_EQ(ten.Init(info), 0);
        const std::vector<u16> ref = RunBlocks(ten, s, words);
        for (Twin twin : kTwins) {
            std::unique_ptr<CDCTOutputFormatter> f;
            if (twin == Twin::Base) f = std::make_unique<CBaseDCTRGBOutputFormatter_RGB_USHORT_2_14>();
            else f = std::make_unique<COptDCTRGBOutputFormatter_RGB_USHORT_2_14>();
            ASSERT_EQ(f->Init(info), 0);
            const std::vector<u16> got = RunBlocks(*f, s, words);
            for (std::size_t i = 0; i < words; ++i) {
                // The reference supplies both position and value, so a swapped component or
                // shifted row fails here even if both 2.14 twins made the same mistake and agreed
                // with each other.
                const int want = ref[i] == 65535 ? 16384 : Map(ref[i]);
                ASSERT_EQ(i16(got[i]), want) << Name(twin) << " order " << order << " word " << i;
            }
        }
    }
}
