// RGB source formatters, RGB-coded kind: R, G and B as the coded
// components, every pixel type, both twins.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "transform/dct/dct_test_util.h"
#include "transform/rgb_in/rgb_in_test_util.h"

using dcttest::Guarded;
using dcttest::Random;
using namespace rgb_test;

namespace {

constexpr i16 kUnwritten = 0x7BCD;
constexpr std::size_t kMcu = 768;

struct Result {
    LibraryResult_t code;
    std::vector<i16> samples;
    bool guardsIntact;
};

Result Format(CDCTInputFormatter& f, const void* src, u32 mcuCount, DCTInputCall_t call = {}) {
    const std::size_t n = kMcu * (mcuCount != 0 ? mcuCount : 1);
    Guarded<i16> buf(n, kUnwritten);
    const LibraryResult_t code = f.FormatBlocks(src, buf.data(), 0, mcuCount, &call);
    return {code, std::vector<i16>(buf.data(), buf.data() + n), buf.GuardsIntact()};
}

bool AllUnwritten(const std::vector<i16>& s) {
    for (i16 v : s)
        if (v != kUnwritten) return false;
    return true;
}

// Twelve-block layout 7, 4:4:4 code 4, BGRA.
FormatterInfo_t CodedInfo(u16 width, u16 lines) {
    FormatterInfo_t info = EngineInfo(width, lines);
    info.mcuLayout = 7;
    info.chromaSubSampling = 4;
    return info;
}

// Sample of component c (0 R, 1 G, 2 B) at line i, pixel x of MCU m, by the
// block table of layout 7.
std::size_t At(int m, int c, int i, int x) {
    static const int start[3][4] = {{0, 8, 48, 56}, {16, 24, 64, 72}, {32, 40, 80, 88}};
    return kMcu * m + 8 * start[c][2 * (i / 8) + x / 8] + 8 * (i % 8) + x % 8;
}

u32 Comps(u32 order) { return order == 64 || order == 128 ? 3 : 4; }

struct Example {
    Kind kind;
    int twins;
    u32 order, r, g, b;
    u8 depth;
    int R, G, B;
    const char* what;
};

const Example kExamples[] = {
    {Kind::U8, 2, 128, 0, 0, 255, 8, -512, -512, 508, "8-bit blue, order 128"},
    {Kind::U8, 1, 128, 0, 0, 255, 8, -127, -127, 126, "8-bit blue, order 128"},
    {Kind::F214, 2, 8, 16384, 8192, 0, 8, 428, -10, -448, "2.14 1.0, 0.5, 0.0"},
    {Kind::F214, 1, 8, 16384, 8192, 0, 8, 107, -2, -112, "2.14 1.0, 0.5, 0.0"},
    {Kind::S16, 2, 4, 65535, 32768, 0, 8, 508, -2, -512, "16-bit 65535"},
    {Kind::S16, 1, 4, 65535, 32768, 0, 8, 126, 126, -127, "16-bit 1020 and 510 clamped to 254"},
    {Kind::T10, 2, 8, 16384, 32768, 49152, 8, -256, 0, 256, "10-in-16 quarter, half, three quarters"},
    {Kind::T10, 2, 8, 16384, 32768, 49152, 10, -256, 0, 256, "the same at depth 10"},
    {Kind::T10, 2, 8, 65472, 64, 65535, 12, 511, -511, 511, "10-in-16 1023, 1, 1024 clamped"},
    {Kind::T10, 1, 8, 16384, 32768, 49152, 8, -64, 0, 64, "10-in-16 scalar at depth 8"},
    {Kind::T10, 1, 64, 65408, 65535, 0, 8, 126, 126, -127, "10-in-16 scalar 256 clamped"},
};

}  // namespace

TEST(RgbCodedInputFormatter, WorkedExamples) {
    for (const Example& e : kExamples)
        for (Twin twin : kTwins) {
            if ((e.twins & (twin == Twin::Opt ? 2 : 1)) == 0) continue;
            FormatterInfo_t info = CodedInfo(16, 16);
            info.componentOrder = e.order;
            info.chromaSubSampling = Comps(e.order) == 3 ? 2 : 4;
            info.bitDepth = e.depth;
            auto f = Make(e.kind, twin, info, true);
            Picture pic(e.kind, 16, 16, 0, 0, Comps(e.order));
            pic.Fill(e.r, e.g, e.b, e.order);
            DCTInputCall_t call;
            call.noLevelShift = 1;  // not read
            const Result res = Format(*f, pic.Data(), 1, call);
            const std::string what = std::string(e.what) + ", " + What(e.kind, twin);
            ASSERT_EQ(res.code, 0) << what;
            EXPECT_EQ(f->componentsPerPixel, Comps(e.order)) << what;
            for (int i = 0; i < 16; ++i)
                for (int x = 0; x < 16; ++x) {
                    ASSERT_EQ(res.samples[At(0, 0, i, x)], e.R) << what;
                    ASSERT_EQ(res.samples[At(0, 1, i, x)], e.G) << what;
                    ASSERT_EQ(res.samples[At(0, 2, i, x)], e.B) << what;
                }
        }
}

// The four component orders give the same samples for the same colours,
// positions and pixel stride both from the order (also in the scalar twins
// whatever chromaSubSampling says); pictures start at unaligned
// whole-component offsets and end at their allocation's end.
TEST(RgbCodedInputFormatter, ComponentOrdersAgree) {
    Random rnd(1911);
    for (Kind kind : kKinds)
        for (Twin twin : kTwins) {
            std::vector<u32> rgb(3 * 32 * 16);
            for (u32& v : rgb) v = rnd.Int(0, kind == Kind::U8 ? 255 : 65535);
            std::vector<i16> first;
            for (u32 order : {64u, 128u, 4u, 8u})
                for (u32 code : {2u, 4u})
                    for (u32 offset : {0u, ElemBytes(kind), 3 * ElemBytes(kind)}) {
                    FormatterInfo_t info = CodedInfo(32, 16);
                    info.componentOrder = order;
                    info.chromaSubSampling = code;
                    auto f = Make(kind, twin, info, true);
                    Picture pic(kind, 32, 16, 0, offset, Comps(order));
                    for (u32 y = 0; y < 16; ++y)
                        for (u32 x = 0; x < 32; ++x) {
                            const u32* p = &rgb[3 * (32 * y + x)];
                            pic.Set(x, y, p[0], p[1], p[2], order);
                        }
                    const Result r = Format(*f, pic.Data(), 2);
                    ASSERT_EQ(r.code, 0);
                    ASSERT_TRUE(r.guardsIntact);
                    if (first.empty()) first = r.samples;
                    EXPECT_EQ(r.samples, first) << What(kind, twin) << " order " << order << " code " << code
                                                << " offset " << offset;
                }
        }
}

// Refusals: component order 3 (the SSE2 twins before they look at ready),
// -1, -2, field order -3 from both twins, the scalar twins' sampling codes;
// none writes anything, also with blank fill and at mcuCount 0.
TEST(RgbCodedInputFormatter, RefusalsWriteNothing) {
    for (Kind kind : kKinds)
        for (Twin twin : kTwins) {
            const std::string what = What(kind, twin);
            const bool opt = twin == Twin::Opt;
            Picture pic(kind, 16, 16);
            auto fresh = New(kind, twin, true);  // componentOrder 0, not ready
            EXPECT_EQ(Format(*fresh, pic.Data(), 1).code, opt ? 3 : -1) << what;
            fresh->componentOrder = 8;
            EXPECT_EQ(Format(*fresh, pic.Data(), 1).code, -1) << what;

            auto f = Make(kind, twin, CodedInfo(16, 16), true);
            DCTInputCall_t call;
            call.blankFill = 1;
            f->padRows = 3;
            EXPECT_EQ(Format(*f, nullptr, 1, call).code, -2) << what;
            for (u32 order : {0u, 1u, 2u, 16u, 32u}) {
                f->componentOrder = order;
                const Result r = Format(*f, pic.Data(), 1, call);
                EXPECT_EQ(r.code, 3) << what << " order " << order;
                EXPECT_TRUE(AllUnwritten(r.samples));
            }
            f->componentOrder = 8;
            for (u32 fieldOrder : {0u, 16u, 32u, 512u, 1024u})
                for (u32 count : {0u, 1u}) {
                    f->fieldOrder = fieldOrder;
                    const Result r = Format(*f, pic.Data(), count, call);
                    EXPECT_EQ(r.code, -3) << what << " field order " << fieldOrder;
                    EXPECT_TRUE(AllUnwritten(r.samples));
                }
            f->fieldOrder = 1;
            for (u32 code : {0u, 1u, 8u, 32u})
                for (u32 count : {0u, 2u}) {
                    f->chromaSubSampling = code;
                    const Result r = Format(*f, pic.Data(), count, call);
                    const LibraryResult_t want = opt ? 0 : (kind == Kind::F214 ? 3 : -8);
                    EXPECT_EQ(r.code, want) << what << " code " << code;
                    if (want != 0 || count == 0) {
                        EXPECT_TRUE(AllUnwritten(r.samples)) << what << " code " << code;
                    }
                }
            EXPECT_EQ(f->ConvertToPlanar(pic.Data(), pic.Data(), 0, 2, &call), 3);
        }
}

// Blank partial MCUs: the call's MCUs (768 samples each) hold the blank
// value, then only the lines that exist are converted: 16 - padRows, and in
// the scalar twins no more than lines 0 to 7 of a single-field picture.
TEST(RgbCodedInputFormatter, BlankFillReadsOnlyTheLinesThatExist) {
    for (Kind kind : kKinds)
        for (Twin twin : kTwins)
            for (u32 single : {0u, 1u})
                for (u16 pad = 0; pad <= 16; ++pad) {
                    const u32 lines = pad == 16 ? 1 : 16 - pad;
                    Picture pic(kind, 48, lines);
                    const u32 scale = kind == Kind::U8 ? 1 : 256;
                    pic.Fill(10 * scale, 20 * scale, 30 * scale);
                    FormatterInfo_t info = CodedInfo(48, 16);
                    info.singleField = single;
                    info.fieldOrder = single != 0 ? 1 : 4;
                    info.padRows = pad;
                    info.bitDepth = 10;
                    info.lumaMax = 1023;
                    auto f = Make(kind, twin, info, true);
                    DCTInputCall_t call;
                    call.blankFill = pad != 0 ? 1 : 0;
                    const bool opt = twin == Twin::Opt;
                    int converted = 16 - pad;
                    if (!opt && single == 1 && pad != 0 && converted > 8) converted = 8;
                    const i16 blank = 511;
                    const std::string what = What(kind, twin) + " single " + std::to_string(single) +
                                             " pad " + std::to_string(pad);
                    for (u32 count = 0; count <= 3; ++count) {
                        const Result r = Format(*f, pic.Data(), count, call);
                        ASSERT_EQ(r.code, 0) << what;
                        ASSERT_TRUE(r.guardsIntact) << what;
                        if (count == 0) {
                            ASSERT_TRUE(AllUnwritten(r.samples)) << what;
                            continue;
                        }
                        for (int m = 0; m < static_cast<int>(count); ++m)
                            for (int c = 0; c < 3; ++c)
                                for (int i = 0; i < 16; ++i)
                                    for (int x = 0; x < 16; ++x) {
                                        const i16 s = r.samples[At(m, c, i, x)];
                                        if (i < converted) {
                                            ASSERT_EQ(s, r.samples[At(0, c, 0, 0)]) << what;
                                        } else {
                                            ASSERT_EQ(s, blank) << what << " line " << i;
                                        }
                                    }
                        if (converted > 0) {
                            ASSERT_NE(r.samples[0], blank);
                        }
                    }
                }
}

// Lines by the field order, counted in elements: a single-field picture of
// two stored fields takes its lines from both; row i of every block names
// its source line.
TEST(RgbCodedInputFormatter, SourceLines) {
    for (Kind kind : {Kind::U8, Kind::S16})
        for (Twin twin : kTwins)
            for (u32 order : {64u, 8u}) {
                const u32 comps = Comps(order), pix = comps * ElemBytes(kind);
                const u32 S = 16 * pix + 16, fieldOffset = 32;
                Picture pic(kind, 16, 34, S, 0, comps);
                const u32 scale = kind == Kind::U8 ? 1 : 256;
                // Stored field f, line k: grey 10 + 40 f + k.
                for (u32 field = 0; field < 2; ++field)
                    for (u32 k = 0; k < 16; ++k)
                        for (u32 x = 0; x < 16; ++x) {
                            u8* p = pic.Data() + field * (16 * S + fieldOffset) + k * S + x * pix;
                            for (u32 e = 0; e < comps; ++e) pic.SetElem(p, e, (10 + 40 * field + k) * scale);
                        }
                FormatterInfo_t info = CodedInfo(16, 32);
                info.componentOrder = order;
                info.chromaSubSampling = comps == 3 ? 2 : 4;
                info.fieldOrder = 8;  // second stored field on top
                info.rowBytes = S;
                info.fieldOffset = fieldOffset;
                info.lumaMin = 0;
                info.lumaMax = 255;
                auto f = Make(kind, twin, info, true);
                const Result r = Format(*f, pic.Data(), 1);
                ASSERT_EQ(r.code, 0);
                for (int i = 0; i < 16; ++i) {
                    const int level = 10 + (i % 2 == 0 ? 40 : 0) + i / 2;
                    int stage = kind == Kind::U8 ? (twin == Twin::Opt ? 4 * level : level)
                                                 : (256 * level * 255 + 8192) >> 14;
                    if (twin == Twin::Base) stage = std::min(stage, 255);
                    const int want = stage - (twin == Twin::Opt ? 512 : 128);
                    for (int c = 0; c < 3; ++c)
                        EXPECT_EQ(r.samples[At(0, c, i, 3 + 4 * c)], want)
                            << What(kind, twin) << " order " << order << " row " << i;
                }
            }
}

// The scalar twins take depths below 8 as 8 and above 14 as 14.
TEST(RgbCodedInputFormatter, ScalarDepthsTakeTheNearest) {
    Random rnd(1912);
    for (Kind kind : kKinds) {
        Picture pic(kind, 16, 16);
        for (u32 y = 0; y < 16; ++y)
            for (u32 x = 0; x < 16; ++x) pic.Set(x, y, rnd.Int(0, 65535), rnd.Int(0, 65535), rnd.Int(0, 65535));
        auto run = [&](u8 depth) {
            FormatterInfo_t info = CodedInfo(16, 16);
            info.bitDepth = depth;
            info.lumaMin = 0;
            info.lumaMax = 32767;
            auto f = Make(kind, Twin::Base, info, true);
            DCTInputCall_t call;
            call.blankFill = 1;
            f->padRows = 5;
            return Format(*f, pic.Data(), 1, call).samples;
        };
        EXPECT_EQ(run(3), run(8)) << Name(kind);
        EXPECT_EQ(run(15), run(14)) << Name(kind);
        EXPECT_EQ(run(200), run(14)) << Name(kind);
        EXPECT_NE(run(14), run(8)) << Name(kind);
    }
}
