// The quality polyline resamplers: the table and fixed filters, both
// directions of Resample, the placement of the formatter direction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "resample_test_util.h"
#include "transform/resample/quality_polyline.h"
#include "transform/yuv8/yuv8_10bit_in.h"

using namespace resample_test;
using namespace resample_tables;

namespace {

// Checks two implementations of one resampler, a plain base class and a derived SSE2 class,
// through the same test bodies. Tests build the resampler with Make, configure it with Widths or
// SetParameters, then either call a single line filter directly or go through Resample with a
// recording or real formatter. Results are held against constants, recomputed formulas, a sine, or
// the other implementation. The configuration has to come first, because the filters take their
// line length from it and write nothing without it.
enum class Twin { Base, Opt };
constexpr Twin kTwins[] = {Twin::Base, Twin::Opt};

// Hands back either implementation behind the base pointer, still unconfigured, so a caller has to
// set widths before expecting output.
std::unique_ptr<CBaseQualityPolyLine> Make(Twin t) {
    if (t == Twin::Base) return std::make_unique<CBaseQualityPolyLine>();
    return std::make_unique<COptQualityPolyLine>();
}

// Baseline block that tests vary field by field. outputKind 1 sends widened lines to a formatter
// and 0 writes narrowed planes to the destination. rowBytes is not set here; with componentType 1
// and colorSpace 4 the row then comes out as 2 * dst bytes, as RowBytesByTypeAndColourSpace
// checks. fieldOrder 1 keeps lines in plain order with no field offset.
ResampleParams_t QualityParams(i32 mode, i32 src, i32 dst, i32 lines, u8 outputKind = 1) {
    ResampleParams_t p;
    p.outputKind = outputKind;
    p.srcWidth = src;
    p.planeLines = lines;
    p.resolution = 1;
    p.componentType = 1;
    p.colorSpace = 4;
    p.ratioMode = mode;
    p.dstWidth = dst;
    p.interleaveFields = 1;
    p.fieldOrder = 1;
    return p;
}

// Configures a resampler whose filters read src (and dst) samples.
void Widths(CBaseQualityPolyLine& r, i32 mode, i32 src, i32 dst, i32 inputOffset = 0) {
    ResampleParams_t p = QualityParams(mode, src, dst, 1);
    // With 1 the 16-bit input already carries its 512 mid level; with 0 the samples are signed and
    // FilterLine4 adds 512 to them.
    p.inputOffset = inputOffset;
    // ASSERT_EQ needs a function returning void, and a failure leaves only this helper: the
    // calling test carries on with whatever state the resampler has.
    ASSERT_EQ(r.SetParameters(p), 0);
}

}  // namespace

TEST(QualityPolyLine, FilterLine4KeepsTenBitMidGreyAndItsRange) {
    for (Twin t : kTwins) {
        auto r = Make(t);
        // Offset 1 here, so an input of 512 is already mid grey and has to come out as 512, not
        // 1024.
        Widths(*r, 1, 48, 64, 1);
        std::vector<i16> grey(48, 512);
        std::vector<u16> out(64, 0);
        r->FilterLine4(grey.data(), out.data(), 1, &kWiden3to4, 1);
        EXPECT_EQ(out, std::vector<u16>(64, 512));
        std::vector<i16> alt(48);
        // Swinging between the ends of the ten-bit scale drives the interpolated phases to
        // overshoot, and puts 0 and 1023 on samples that phase zero would otherwise pass through.
        for (int i = 0; i < 48; ++i) alt[i] = i % 2 ? 1023 : 0;
        r->FilterLine4(alt.data(), out.data(), 1, &kWiden3to4, 1);
        for (u16 v : out) {
            // The bounds are 4 * 1 and 4 * 254, the byte range FilterLine5 is held to in
            // ByteFilters, on the ten-bit scale. The multiple-of-four check holds for this extreme
            // line, not for FilterLine4 in general: WideningPhaseZeroIsTheConvertedSample expects
            // in-range samples such as 13 to pass exactly.
            EXPECT_GE(v, 4);
            EXPECT_LE(v, 1016);
            EXPECT_EQ(v % 4, 0);
        }
    }
}

TEST(QualityPolyLine, FilterLine6NarrowsAConstantLine) {
    auto r = Make(Twin::Base);
    Widths(*r, 1, 64, 48);
    // 64 samples make 16 groups of four, and three outputs per group give 48. The four spare
    // entries hold 77 so that a write past the line shows. The expected 200 equals the input
    // because this filter adds no 512.
    std::vector<i16> line(64, 200), out(48 + 4, 77);
    r->FilterLine6(line.data(), out.data(), 1, &kNarrow4to3, 1);
    EXPECT_EQ(std::vector<i16>(out.begin(), out.begin() + 48), std::vector<i16>(48, 200));
    EXPECT_EQ(out[48], 77);
}

TEST(QualityPolyLine, WideningPhaseZeroIsTheConvertedSample) {
    std::mt19937 rng(3);
    // Pairs each widening table with the ratio mode that belongs to it. A length of 60 divides by
    // both steps, giving 80 outputs at 3:4 and 90 at 2:3 with no partial group.
    for (const auto& c : {std::pair<const PolyphaseTable*, i32>{&kWiden3to4, 1}, {&kWiden2to3, 2}}) {
        const PolyphaseTable& t = *c.first;
        auto r = Make(Twin::Base);
        Widths(*r, c.second, 60, 60 / t.step * t.phaseCount);
        std::vector<i16> line(60);
        // Values of -500 to 499 become 12 to 1011 after the offset, inside the 4 to 1016 limits,
        // so clipping cannot hide a wrong phase zero.
        for (i16& v : line) v = i16(int(rng() % 1000) - 500);
        std::vector<u16> out(r->dstWidth);
        r->FilterLine4(line.data(), out.data(), 1, &t, c.second);
        // The first output of a group sits exactly on source sample g * step. At 3:4, output 8 is
        // group 2 and must equal sample 6 plus 512. The line is read after the call, so the
        // comparison is with what the filter left in it.
        for (int g = 0; g < 60 / t.step; ++g) EXPECT_EQ(out[g * t.phaseCount], line[g * t.step] + 512) << g;
    }
}

TEST(QualityPolyLine, InPlaceConversionIsIdempotent) {
    std::mt19937 rng(4);
    auto r = Make(Twin::Base);
    Widths(*r, 2, 64, 96);
    std::vector<i16> line(64);
    // The range of -1500 to 1499 goes well past ten bits, so the filter has to limit samples,
    // which it does in the caller's own line.
    for (i16& v : line) v = i16(int(rng() % 3000) - 1500);
    std::vector<u16> a(96), b(96);
    r->FilterLine4(line.data(), a.data(), 1, &kWiden2to3, 2);
    // Taken after the first call on purpose: the line already holds converted samples. The second
    // call must leave them alone and give the same output, which would fail if the 512 offset were
    // stored back into the line.
    const std::vector<i16> converted = line;
    r->FilterLine4(line.data(), b.data(), 1, &kWiden2to3, 2);
    EXPECT_EQ(a, b);
    EXPECT_EQ(line, converted);
    Widths(*r, 2, 96, 64);
    std::vector<i16> c(64), d(64);
    std::vector<i16> wide(96);
    for (i16& v : wide) v = i16(int(rng() % 3000) - 1500);
    // For FilterLine6 only the outputs of the two calls are compared; whether the input line
    // changed is not checked.
    r->FilterLine6(wide.data(), c.data(), 1, &kNarrow3to2, 2);
    r->FilterLine6(wide.data(), d.data(), 1, &kNarrow3to2, 2);
    EXPECT_EQ(c, d);
}

TEST(QualityPolyLine, ByteFilters) {
    for (Twin t : kTwins) {
        SCOPED_TRACE(t == Twin::Opt ? "SSE2" : "scalar");
        auto r = Make(t);
        Widths(*r, 1, 64, 48);
        // Sized for the largest user, the 1:4 filter with 256 outputs. The other filters fill a
        // part of it and leave the 9s behind as a marker.
        std::vector<u8> zeros(64, 0), full(64, 255), out(64 * 4, 9);
        r->FilterLine8(zeros.data(), out.data(), 1, &kNarrow4to3, 1);
        // FilterLine8 raises black to 1 but leaves 255 alone, so its limits differ from the 1 to
        // 254 that FilterLine5 is held to below.
        EXPECT_EQ(std::vector<u8>(out.begin(), out.begin() + 48), std::vector<u8>(48, 1));
        r->FilterLine8(full.data(), out.data(), 1, &kNarrow4to3, 1);
        EXPECT_EQ(std::vector<u8>(out.begin(), out.begin() + 48), std::vector<u8>(48, 255));
        std::mt19937 rng(5);
        std::vector<u8> noise(64);
        for (u8& v : noise) v = u8(rng() % 2 ? 255 : 0);
        r->FilterLine5(noise.data(), out.data(), 1, &kWiden3to4, 1);
        // 64 samples hold 21 whole groups of three, which is 84 outputs. The last, partial group
        // is left out of the range check.
        for (int i = 0; i < 84; ++i) {
            EXPECT_GE(out[i], 1);
            EXPECT_LE(out[i], 254);
        }
        // 4:1 and 1:4 keep a constant line constant, one output per four samples / four per sample.
        std::vector<u8> flat(64, 90);
        // Restores the marker, so that out[16] shows whether the 4:1 filter stopped after 64 / 4 =
        // 16 outputs.
        std::fill(out.begin(), out.end(), 9);
        r->FilterLine9(flat.data(), out.data(), 1, &kNarrow4to1, 4);
        EXPECT_EQ(std::vector<u8>(out.begin(), out.begin() + 16), std::vector<u8>(16, 90));
        EXPECT_EQ(out[16], 9);
        r->FilterLine10(flat.data(), out.data(), 1, &kWiden1to4, 4);
        EXPECT_EQ(out, std::vector<u8>(256, 90));
        // Fixed filters.
        std::fill(out.begin(), out.end(), 9);
        r->FilterLine11(flat.data(), out.data(), 1);
        EXPECT_EQ(std::vector<u8>(out.begin(), out.begin() + 32), std::vector<u8>(32, 90));
        EXPECT_EQ(out[32], 9);
        // Narrows the configured line to two samples, since FilterLine12 has no length argument
        // and would otherwise read 64 samples from a two-byte array.
        Widths(*r, 1, 2, 4);
        const u8 two[2] = {10, 20};
        r->FilterLine12(two, out.data(), 1);
        // The outputs on the source samples are 11 and 19, not 10 and 20: this filter smooths at
        // those positions too, unlike phase zero of FilterLine4.
        EXPECT_EQ(std::vector<u8>(out.begin(), out.begin() + 4), (std::vector<u8>{11, 15, 19, 20}));
    }
}

// Unconfigured (no widths), or with a null table, a filter writes nothing.
TEST(QualityPolyLine, EmptyLinesWriteNothing) {
    for (Twin t : kTwins) {
        auto r = Make(t);
        std::vector<u8> in(64, 50);
        std::vector<i16> in16(64, 50);
        Guarded out(64, 7);
        r->FilterLine4(in16.data(), out.data(), 1, &kWiden3to4, 1);
        r->FilterLine5(in.data(), out.data(), 1, &kWiden3to4, 1);
        r->FilterLine6(in16.data(), out.data(), 1, &kNarrow4to3, 1);
        r->FilterLine8(in.data(), out.data(), 1, &kNarrow4to3, 1);
        r->FilterLine9(in.data(), out.data(), 1, &kNarrow4to1, 4);
        r->FilterLine10(in.data(), out.data(), 1, &kWiden1to4, 4);
        r->FilterLine11(in.data(), out.data(), 1);
        r->FilterLine12(in.data(), out.data(), 1);
        // From here the widths are valid, so a null table, source or output is the sole reason for
        // each remaining call to write nothing.
        Widths(*r, 1, 48, 64);
        r->FilterLine4(in16.data(), out.data(), 1, nullptr, 1);
        r->FilterLine9(in.data(), out.data(), 1, nullptr, 1);
        r->FilterLine10(in.data(), out.data(), 1, nullptr, 4);
        r->FilterLine9(nullptr, out.data(), 1, &kNarrow4to1, 4);
        r->FilterLine10(in.data(), nullptr, 1, &kWiden1to4, 4);
        r->FilterLine11(nullptr, out.data(), 1);
        r->FilterLine12(in.data(), nullptr, 1);
        for (int i = 0; i < 64; ++i) ASSERT_EQ(out[i], 7) << (t == Twin::Opt);
        EXPECT_TRUE(out.GuardsIntact());
    }
}

// A line whose padding would not fit the padded line is not filtered.
TEST(QualityPolyLine, FiltersCheckTheirPadding) {
    for (Twin t : kTwins) {
        auto r = Make(t);
        // The ratio is right at 3:4, so it is the length that stops the filter: 60000 16-bit
        // samples take 120000 bytes before any padding.
        Widths(*r, 1, 60000, 80000);
        std::vector<i16> in(60000, 5);
        std::vector<u16> out(80000, 3);
        r->FilterLine4(in.data(), out.data(), 1, &kWiden3to4, 1);
        EXPECT_EQ(out[0], 3);
        EXPECT_EQ(in[0], 5);
    }
    // The byte filters at the last length whose padding fits and the first
    // that does not: 4:1 pads n + 15 bytes, 1:4 four bytes per sample and 15.
    struct Case {
        int slot;
        i32 n;
        bool fits;
    };
    // Both filters meet the same limit. For 4:1, 115187 + 15 = 115202 bytes fit and 115203 do not.
    // For 1:4, 4 * 28796 + 15 = 115199 fit, while one more sample gives 4 * 28797 + 15 = 115203. A
    // change to the padding or to the padded line's size moves these numbers.
    const Case cases[] = {{9, 115187, true}, {9, 115188, false}, {10, 28796, true}, {10, 28797, false}};
    std::mt19937 rng(29);
    for (const Case& c : cases) {
        std::vector<u8> in(std::size_t(c.n));
        for (u8& v : in) v = u8(rng());
        // 4:1 rounds up, so a partial last group still yields one byte: 115187 samples give 28797
        // outputs.
        const std::size_t outBytes = c.slot == 9 ? std::size_t(c.n + 3) / 4 : std::size_t(4) * c.n;
        std::vector<u8> out[2];
        for (Twin t : kTwins) {
            auto r = Make(t);
            // The destination width is a mere placeholder here: these two filters derive their
            // output count from the source width and the table.
            Widths(*r, 4, c.n, c.n);
            Guarded o(outBytes, 3);
            if (c.slot == 9)
                r->FilterLine9(in.data(), o.data(), 1, &kNarrow4to1, 4);
            else
                r->FilterLine10(in.data(), o.data(), 1, &kWiden1to4, 4);
            EXPECT_TRUE(o.GuardsIntact());
            out[t == Twin::Opt].assign(o.data(), o.data() + o.size());
        }
        EXPECT_EQ(out[0], out[1]) << c.slot << " " << c.n;
        // A filtered random line cannot plausibly be 3 throughout, so a buffer full of 3s means
        // that the filter declined the line. Both implementations must decline at the same length,
        // which the comparison above ensures.
        const bool untouched = std::all_of(out[0].begin(), out[0].end(), [](u8 v) { return v == 3; });
        EXPECT_EQ(untouched, !c.fits) << c.slot << " " << c.n;
    }
}

// Independent oracle: a slowly varying sine through every table matches the
// sine at source position k S / P, within two steps of the output scale
// (8 on the ten-bit scale, 2 for bytes), away from the line ends.
TEST(QualityPolyLine, SineFollowsEveryTable) {
    const double kPi = 3.14159265358979;
    // One period spans 96 source samples, slow enough that the filters' smoothing hardly lowers
    // the peaks and a wrong phase or position shows up as an error.
    const auto sine = [&](double x, double amp, double mid) { return mid + amp * std::sin(2 * kPi * x / 96.0); };
    struct Case {
        const PolyphaseTable* t;
        int slot;  // 4, 6 (16-bit), 9, 10 (bytes)
    };
    const Case cases[] = {{&kWiden3to4, 4},  {&kWiden2to3, 4},  {&kNarrow4to3, 6},
                          {&kNarrow3to2, 6}, {&kNarrow4to1, 9}, {&kWiden1to4, 10}};
    for (const Case& c : cases) {
        for (Twin tw : kTwins) {
            // 384 divides by each table's step, so m is exact: 512 outputs at 3:4, 288 at 4:3, 96
            // at 4:1.
            const int n = 384, m = n / c.t->step * c.t->phaseCount;
            auto r = Make(tw);
            // Mode 1 is set whatever the table. Step, phases and coefficients come from the table
            // passed to the filter, not from the configured ratio.
            Widths(*r, 1, n, m);
            const double S = c.t->step, P = c.t->phaseCount;
            int worst = 0;
            if (c.slot == 4 || c.slot == 6) {
                std::vector<i16> in(n);
                for (int i = 0; i < n; ++i) in[i] = i16(std::lround(sine(i, 400, 0)));
                std::vector<i16> out(m);
                if (c.slot == 4)
                    r->FilterLine4(in.data(), out.data(), 1, c.t, 1);
                else
                    r->FilterLine6(in.data(), out.data(), 1, c.t, 1);
                // Leaves out 24 outputs at either end, where repeated edge samples stand in for
                // the sine. At 4:1 that still leaves 48 of 96 to check.
                for (int k = 24; k < m - 24; ++k) {
                    // Output k lies at source position k * S / P, for example 5 * 3 / 4 = 3.75 for
                    // output 5 at 3:4. The middle is 512 for FilterLine4, which adds the offset to
                    // signed input, and 0 for FilterLine6, which does not.
                    const double want = sine(k * S / P, 400, c.slot == 4 ? 512 : 0);
                    worst = std::max(worst, int(std::lround(std::fabs(out[k] - want))));
                }
                EXPECT_LE(worst, 8) << c.slot << " " << P << "/" << S;
            } else {
                std::vector<u8> in(n);
                for (int i = 0; i < n; ++i) in[i] = u8(std::lround(sine(i, 100, 128)));
                std::vector<u8> out(m);
                if (c.slot == 9)
                    r->FilterLine9(in.data(), out.data(), 1, c.t, 4);
                else
                    r->FilterLine10(in.data(), out.data(), 1, c.t, 4);
                for (int k = 24; k < m - 24; ++k)
                    worst = std::max(worst, int(std::lround(std::fabs(out[k] - sine(k * S / P, 100, 128)))));
                EXPECT_LE(worst, 2) << c.slot << " " << P << "/" << S;
            }
        }
    }
}

TEST(QualityPolyLine, EntryResults) {
    for (Twin t : kTwins) {
        std::vector<i16> src(2 * 48 * 2, 0);
        RecordingFormatter f(0);
        ResampleCall_t call;
        call.lineCount = 1;
        auto fresh = Make(t);
        // Missing pointers answer 1 and are found before the configuration is looked at: this
        // resampler has no parameters either, yet gives 3 only once both pointers are present.
        EXPECT_EQ(fresh->Resample(src.data(), nullptr, &f, nullptr), 1);
        EXPECT_EQ(fresh->Resample(nullptr, nullptr, &f, &call), 1);
        EXPECT_EQ(fresh->Resample(src.data(), nullptr, &f, &call), 3);
        auto r = Make(t);
        ASSERT_EQ(r->SetParameters(QualityParams(1, 48, 64, 2)), 0);
        EXPECT_EQ(r->Resample(src.data(), nullptr, nullptr, &call), 1);
        // No lines is a success, not an error, and the formatter is not called.
        call.lineCount = 0;
        EXPECT_EQ(r->Resample(src.data(), nullptr, &f, &call), 0);
        EXPECT_TRUE(f.calls.empty());
        // Outputs planes now, at a width for which src is too short. That is harmless because the
        // call below is turned down before any line is read.
        ASSERT_EQ(r->SetParameters(QualityParams(1, 64, 48, 2, 0)), 0);
        call.lineCount = 1;
        EXPECT_EQ(r->Resample(src.data(), nullptr, nullptr, &call), 1);  // planar: no destination
    }
}

TEST(QualityPolyLine, RefusesWhatDoesNotFit) {
    struct Case {
        const char* what;
        i32 mode, src, dst, first, count;
        u8 kind;
        u16 formatterWidth;
    };
    const Case cases[] = {
        {"negative first line", 1, 48, 64, -1, 1, 1, 0},
        {"past the planes", 1, 48, 64, 1, 4, 1, 0},
        {"dstWidth off the ratio", 1, 48, 66, 0, 1, 1, 0},
        {"planar dstWidth off the ratio", 1, 64, 50, 0, 1, 0, 0},
        {"work lines too long", 1, 1500, 2000, 0, 1, 1, 0},
        {"empty line", 1, 0, 0, 0, 1, 1, 0},
        {"formatter wider than the line", 1, 48, 64, 0, 1, 1, 66},
    };
    for (const Case& c : cases)
        for (Twin t : kTwins) {
            auto r = Make(t);
            // SetParameters accepts even these blocks. The geometry is judged in Resample, so a 0
            // from here does not promise that a call will run.
            ASSERT_EQ(r->SetParameters(QualityParams(c.mode, c.src, c.dst, 3, c.kind)), 0);
            // The minimum of 2 keeps the buffers non-empty for the zero-width case, so that the
            // answer is 3 for the geometry and not 1 for a null pointer.
            std::vector<i16> src(std::size_t(2) * std::max(c.src, 2) * 3, 0);
            std::vector<i16> dst(std::size_t(2) * std::max(c.dst, 2) * 3, 0);
            RecordingFormatter f(0);
            f.width = c.formatterWidth;
            ResampleCall_t call;
            call.firstLine = c.first;
            call.lineCount = c.count;
            EXPECT_EQ(r->Resample(src.data(), dst.data(), &f, &call), 3) << c.what;
            // The refusal has to come before the first line is handed over, not partway through
            // the picture.
            EXPECT_TRUE(f.calls.empty()) << c.what;
        }
}

TEST(QualityPolyLine, PlanarDirectionNarrowsEveryPlane) {
    for (Twin t : kTwins) {
        auto r = Make(t);
        ASSERT_EQ(r->SetParameters(QualityParams(2, 96, 64, 2, 0)), 0);
        std::vector<i16> src(2 * 96 * 2);
        for (int plane = 0; plane < 3; ++plane) {
            // The planes lie back to back with half-width chroma: 96 * 2 = 192 luma samples, then
            // 96 for each chroma plane, starting at 192 and 288.
            const std::size_t start = plane == 0 ? 0 : plane == 1 ? 192 : 288;
            const std::size_t len = plane == 0 ? 192 : 96;
            std::fill(src.begin() + start, src.begin() + start + len, i16(40 * (plane + 1)));
        }
        std::vector<i16> dst(2 * 64 * 2 + 8, 99);
        ResampleCall_t call;
        call.lineCount = 2;
        ASSERT_EQ(r->Resample(src.data(), dst.data(), nullptr, &call), 0);
        // The output planes follow the same layout at width 64, starting at 0, 128 and 192.
        // Different constants per plane reveal a plane read from or written to the wrong start,
        // and 40 staying 40 shows that no offset is added.
        for (int i = 0; i < 128; ++i) ASSERT_EQ(dst[i], 40);
        for (int i = 128; i < 192; ++i) ASSERT_EQ(dst[i], 80);
        for (int i = 192; i < 256; ++i) ASSERT_EQ(dst[i], 120);
        EXPECT_EQ(dst[256], 99);
    }
}

// Placement of the formatter direction, through the recorder.
TEST(QualityPolyLine, FormatterDirectionPlacement) {
    const i32 V = 64, H = 4;
    const i64 R = 2 * V;  // 8-bit 4:2:2
    struct Case {
        i32 interleave, fieldOrder;
        // For picture line l, rows is its row within its field and parity tells which field it
        // goes to. rowBytes is the distance between rows of a field, and fieldOffset says whether
        // the second field starts half a picture further on.
        i64 rows[4], parity[4], rowBytes;
        bool fieldOffset;
    };
    const Case cases[] = {
        {1, 4, {0, 0, 1, 1}, {0, 1, 0, 1}, R, true},
        {1, 8, {0, 0, 1, 1}, {1, 0, 1, 0}, R, true},
        {1, 16, {0, 0, 1, 1}, {0, 1, 0, 1}, R, false},
        {0, 1, {0, 1, 2, 3}, {0, 0, 0, 0}, 2 * R, false},
        {1, 1, {0, 1, 2, 3}, {0, 0, 0, 0}, R, true},
    };
    for (const Case& c : cases)
        for (Twin t : kTwins) {
            auto r = Make(t);
            ResampleParams_t p = QualityParams(1, 48, V, H);
            p.interleaveFields = c.interleave;
            p.fieldOrder = c.fieldOrder;
            ASSERT_EQ(r->SetParameters(p), 0);
            std::vector<i16> src(2 * 48 * H, 0);
            std::vector<u8> out(4096);
            RecordingFormatter f(0);
            ResampleCall_t call;
            call.lineCount = H;
            call.outputBase = out.data();
            ASSERT_EQ(r->Resample(src.data(), nullptr, &f, &call), 0);
            ASSERT_EQ(f.calls.size(), 4u);
            const i64 F = c.fieldOffset ? H * R / 2 : 0;
            for (int l = 0; l < 4; ++l) {
                const PlanarCallRecord& rec = f.calls[l];
                EXPECT_EQ(rec.dst, out.data() + c.rows[l] * c.rowBytes + c.parity[l] * F)
                    << c.fieldOrder << " line " << l;
                EXPECT_EQ(rec.firstLine, 0u);
                EXPECT_EQ(rec.lineCount, 1u);
                ASSERT_TRUE(rec.hadCall);
                // Halves the line count when the picture is split into fields, so that Q below is
                // measured on one field and not on the whole picture.
                const i64 k = c.interleave && c.fieldOrder != 1 ? 1 : 0;
                const i64 Q = ((H >> k) * c.rowBytes) / 4;
                EXPECT_EQ(rec.callCopy.secondPlane,
                          out.data() + c.parity[l] * F + c.rows[l] * c.rowBytes / 4 + c.parity[l] * Q);
                EXPECT_EQ(rec.callCopy.firstPlane, static_cast<u8*>(rec.dst) + Q + c.parity[l] * Q);
                EXPECT_EQ(rec.callCopy.reserved0, nullptr);
                EXPECT_EQ(rec.callCopy.lineStep, 0);
            }
        }
}

// The split-plane record: the SSE2 class steps both plane positions by 5F/4
// per field, and takes the field offset from fieldLines when set.
TEST(QualityPolyLine, SplitPlaneRecordAndFieldLines) {
    const i32 V = 64, H = 4;
    const i64 R = 2 * V;
    for (Twin t : kTwins) {
        auto r = Make(t);
        ResampleParams_t p = QualityParams(1, 48, V, H);
        p.fieldOrder = 4;
        // Differs from the picture's four lines on purpose, to show which class uses it.
        p.fieldLines = 6;
        ASSERT_EQ(r->SetParameters(p), 0);
        std::vector<i16> src(2 * 48 * H, 0);
        std::vector<u8> out(4096), second(4096);
        RecordingFormatter f(0);
        ResampleCall_t call;
        call.lineCount = 2;
        call.outputBase = out.data();
        // Supplying a second plane changes the record: the plane positions then start from the
        // caller's two pointers, without the Q terms of FormatterDirectionPlacement.
        call.secondPlane = second.data();
        ASSERT_EQ(r->Resample(src.data(), nullptr, &f, &call), 0);
        const bool opt = t == Twin::Opt;
        // The SSE2 class gets F = 6 * 128 / 2 = 384 and a plane step of 5 * 384 / 4 = 480. The
        // base class ignores fieldLines and uses 4 * 128 / 2 = 256 for both.
        const i64 F = (opt ? 6 : H) * R / 2, F54 = opt ? 5 * F / 4 : F;
        // The second picture line is row 0 of the second field, so its positions consist of the
        // field step alone.
        const PlanarCallRecord& odd = f.calls[1];
        EXPECT_EQ(odd.dst, out.data() + F);
        EXPECT_EQ(odd.callCopy.secondPlane, second.data() + F54);
        EXPECT_EQ(odd.callCopy.firstPlane, opt ? out.data() + F54 : out.data() + F);
    }
}

// Pixels through the ten-bit-input 8-bit formatters: 512s give bytes of 128.
TEST(QualityPolyLine, ThroughTheTenBitInFormatters) {
    for (Twin t : kTwins)
        for (int opt = 0; opt < 2; ++opt) {
            std::unique_ptr<CDCTOutputFormatter> f;
            if (opt) f = std::make_unique<COptDCTOutputFormatter_YUV_UCHAR_10BitIn>();
            else f = std::make_unique<CBaseDCTOutputFormatter_YUV_UCHAR_10BitIn>();
            FormatterInfo_t info;
            info.chromaSubSampling = 1;
            info.fieldOrder = 1;
            info.componentOrder = 1;
            info.resolution = 1;
            info.bitDepth = 8;
            info.lines = 2;
            // Equal to the resampled width; a formatter wider than the line would make Resample
            // answer 3.
            info.width = 64;
            info.singleField = 1;
            info.mcuLayout = 8;
            ASSERT_EQ(f->Init(info), 0);
            auto r = Make(t);
            ResampleParams_t p = QualityParams(1, 48, 64, 2);
            // The source is already at 512, so it must not be offset again; the formatter then
            // reduces 512 to 512 / 4 = 128.
            p.inputOffset = 1;
            ASSERT_EQ(r->SetParameters(p), 0);
            std::vector<i16> src(2 * 48 * 2, 512);
            // Two rows of 2 * 64 bytes in packed 4:2:2, with guards to catch a row written too
            // far.
            Guarded out(2 * 128);
            ResampleCall_t call;
            call.lineCount = 2;
            call.outputBase = out.data();
            ASSERT_EQ(r->Resample(src.data(), nullptr, f.get(), &call), 0);
            for (int i = 0; i < 256; ++i) ASSERT_EQ(out[i], 128) << i;
            EXPECT_TRUE(out.GuardsIntact());
            // The formatter belongs to the caller, so its field order must read as configured once
            // Resample returns.
            EXPECT_EQ(f->fieldOrder, 1u);
        }
}

// Random parameter blocks and calls never reach outside the pictures and
// answer 0 or 3.
TEST(QualityPolyLine, ParameterFuzz) {
    std::mt19937 rng(107);
    // Draws from short lists of edge values instead of the full integer range, so that valid and
    // invalid combinations both turn up often.
    const auto pick = [&](std::initializer_list<i32> v) { return *(v.begin() + rng() % v.size()); };
    for (int iter = 0; iter < 2000; ++iter) {
        const i32 mode = pick({1, 2, 3, 4});
        ResampleParams_t p = QualityParams(mode, pick({48, 64, 96, 0, 1, 2, 7, 1500, 1944}),
                                           pick({64, 48, 96, 32, 16, 192, 0, -2, 3, 2592}), pick({1, 2, 3, 0, -1}),
                                           u8(pick({0, 1})));
        p.inputOffset = pick({0, 1});
        for (Twin t : kTwins) {
            auto r = Make(t);
            ASSERT_EQ(r->SetParameters(p), 0);
            const std::size_t w = std::size_t(std::max(p.srcWidth, 0)), v = std::size_t(std::max(p.dstWidth, 0)),
                              h = std::size_t(std::max(p.planeLines, 0));
            // The extra element keeps data() non-null when a dimension is zero. A null source
            // would answer 1, which the check below does not accept.
            std::vector<i16> src(2 * w * h + 1), dst(2 * v * h + 1, 0);
            RecordingFormatter f(0);
            f.width = u16(pick({0, 16, 64, 4000}));
            ResampleCall_t call;
            call.firstLine = pick({0, 1, -1, 0x7FFFFFFF});
            call.lineCount = pick({1, 2, 0, -1, 0x7FFFFFFF});
            const LibraryResult_t res = r->Resample(src.data(), dst.data(), &f, &call);
            ASSERT_TRUE(res == 0 || res == 3) << res;
            if (res == 0 && call.lineCount > 0) {
                // Success with a positive count implies that the lines lie inside the planes. The
                // sum is taken in 64 bits because both values can be 0x7FFFFFFF, which would
                // overflow 32.
                EXPECT_LE(i64(call.firstLine) + call.lineCount, i64(h));
                if (p.outputKind == 1) {
                    EXPECT_LE(i64(f.width), p.dstWidth);
                }
            }
        }
    }
}

// The twins agree on random lines in every ratio mode, for every table
// filter (the 4:1 and 1:4 filters with their own tables) and both fixed
// filters, on odd and even lengths, with guard bytes around every output.
TEST(QualityPolyLine, TwinsAgreeOnRandomLines) {
    std::mt19937 rng(1073);
    for (i32 mode : {1, 2, 3, 4}) {
        // Mode 3 has no branch of its own and shares the 3:4 and 4:3 tables with mode 1.
        const PolyphaseTable* up = mode == 2 ? &kWiden2to3 : mode == 4 ? &kWiden1to4 : &kWiden3to4;
        const PolyphaseTable* down = mode == 2 ? &kNarrow3to2 : mode == 4 ? &kNarrow4to1 : &kNarrow4to3;
        for (i32 width : {1, 2, 3, 5, 14, 17, 31, 38, 41, 96, 250, 333, 720, 1001}) {
            std::vector<i16> line16(width);
            std::vector<u8> line8(width);
            // -300 to 1099 leaves the valid range at both ends when read as offset input, and at
            // the top when read as signed input, so the clipping is compared too.
            for (i16& v : line16) v = i16(int(rng() % 1400) - 300);
            for (u8& v : line8) v = u8(rng());
            for (int slot : {4, 5, 6, 8, 9, 10, 11, 12})
                for (i32 component : {1, 2}) {
                    // Component 2 is a chroma line of half the width, rounded down. A width of 1
                    // leaves no samples, and then nothing may be written.
                    const i64 n = component == 1 ? width : width / 2;
                    const PolyphaseTable* t = slot == 9    ? &kNarrow4to1
                                              : slot == 10 ? &kWiden1to4
                                              : slot == 4 || slot == 5 ? up
                                                                       : down;
                    // Table filters complete a partial group: 17 samples at step 3 make 6 groups,
                    // or 24 outputs at four phases. The fixed 2:1 filter rounds up and the fixed
                    // 1:2 filter doubles.
                    const i64 outputs = slot == 11   ? (n + 1) / 2
                                        : slot == 12 ? 2 * n
                                                     : (n + t->step - 1) / t->step * t->phaseCount;
                    const std::size_t bytes = std::size_t(slot == 4 || slot == 6 ? 2 : 1) * std::size_t(outputs);
                    std::vector<u8> out[2];
                    for (Twin tw : kTwins) {
                        auto r = Make(tw);
                        // The configured destination is a luma width, so a chroma line's output
                        // count has to be doubled.
                        Widths(*r, mode, width, i32(component == 1 ? outputs : 2 * outputs), slot == 4 ? 1 : 0);
                        // A fresh copy for each implementation, because FilterLine4 converts its
                        // input in place and the second run would otherwise start from samples
                        // already limited by the first.
                        std::vector<i16> in16 = line16;
                        Guarded o(bytes, 0x3C);
                        if (slot == 4) r->FilterLine4(in16.data(), o.data(), component, t, mode);
                        if (slot == 5) r->FilterLine5(line8.data(), o.data(), component, t, mode);
                        if (slot == 6) r->FilterLine6(in16.data(), o.data(), component, t, mode);
                        if (slot == 8) r->FilterLine8(line8.data(), o.data(), component, t, mode);
                        if (slot == 9) r->FilterLine9(line8.data(), o.data(), component, t, mode);
                        if (slot == 10) r->FilterLine10(line8.data(), o.data(), component, t, mode);
                        if (slot == 11) r->FilterLine11(line8.data(), o.data(), component);
                        if (slot == 12) r->FilterLine12(line8.data(), o.data(), component);
                        EXPECT_TRUE(o.GuardsIntact()) << "slot " << slot << " n " << n;
                        out[tw == Twin::Opt].assign(o.data(), o.data() + o.size());
                    }
                    EXPECT_EQ(out[0], out[1]) << "mode " << mode << " slot " << slot << " n " << n;
                }
        }
    }
}

namespace {

// The filters written from their formulas, on lines whose edge samples
// repeat: the table filter with the table's own padding (eleven-bit
// rounding, as FilterLine9), and the 4:1 and 1:4 byte filters with their
// coefficients on the samples (1:4 four taps per phase) at any step.
i32 At(const std::vector<u8>& x, i64 j) { return x[std::size_t(std::clamp<i64>(j, 0, i64(x.size()) - 1))]; }
// Adds half a unit before the shift, so results round to nearest, then limits to a byte. With
// shift 11, 3000 becomes (3000 + 1024) >> 11 = 1.
u8 Byte(i64 a, int shift) { return u8(std::clamp<i64>((a + (i64(1) << (shift - 1))) >> shift, 0, 255)); }

// Emits phaseCount outputs for each started group, so a line whose length is no multiple of the
// step still ends with a full group.
std::vector<u8> TableFilter11(const std::vector<u8>& x, const PolyphaseTable& t) {
    std::vector<u8> out;
    const i64 n = i64(x.size());
    for (i64 g = 0; g * t.step < n; ++g)
        for (i32 p = 0; p < t.phaseCount; ++p) {
            i64 a = 0;
            for (i32 k = 0; k < t.tapCount[p]; ++k)
                a += i64(At(x, g * t.step + t.phaseOffset[p] + k - t.edgeCopies)) *
                     t.coefficients[t.coefficientIndex[p] + k];
            out.push_back(Byte(a, 11));
        }
    return out;
}

std::vector<u8> Narrow41At(const std::vector<u8>& x, i64 step) {
    // The taps sum to 2048, matching the shift of 11, so a constant line keeps its value. The
    // middle tap, 318, falls on sample g * step, with seven taps on either side.
    static const int c[15] = {-38, -5, 48, 116, 189, 255, 300, 318, 300, 255, 189, 116, 48, -5, -38};
    std::vector<u8> out;
    for (i64 g = 0; g * step < i64(x.size()); ++g) {
        i64 a = 0;
        for (int k = 0; k < 15; ++k) a += i64(At(x, g * step + k - 7)) * c[k];
        out.push_back(Byte(a, 11));
    }
    return out;
}

std::vector<u8> Widen14At(const std::vector<u8>& x, i64 step) {
    // Each row sums to 512, matching the shift of 9, and covers the samples from one before g *
    // step to two after. For samples 0, 0, 255, 255 the third row gives (279 - 23) * 255 = 65280,
    // and (65280 + 256) >> 9 = 128, halfway.
    static const int c[4][4] = {{23, 466, 23, 0}, {-23, 413, 131, -9}, {-23, 279, 279, -23}, {-9, 131, 413, -23}};
    std::vector<u8> out;
    for (i64 g = 0; g * step < i64(x.size()); ++g)
        for (int p = 0; p < 4; ++p) {
            i64 a = 0;
            for (int j = 0; j < 4; ++j) a += i64(At(x, g * step + j - 1)) * c[p][j];
            out.push_back(Byte(a, 9));
        }
    return out;
}

}  // namespace

// FilterLine9 and FilterLine10 of each twin against their formulas. With the
// 4:1 and 1:4 tables both twins give these; with another table the scalar
// FilterLine9 filters by that table, and the SSE2 forms keep their built-in
// coefficients and take only the table's step.
TEST(QualityPolyLine, FourToOneAndOneToFourByTheirFormulas) {
    std::mt19937 rng(4107);
    const PolyphaseTable* const tables[] = {&kNarrow4to1, &kWiden1to4, &kNarrow4to3, &kWiden3to4, &kWiden2to3,
                                            &kNarrow3to2};
    // Lengths below the 15 taps of the 4:1 filter make one window run over both line ends at once.
    for (i32 n : {1, 2, 3, 7, 16, 37, 64, 101, 360}) {
        std::vector<u8> x(static_cast<std::size_t>(n));
        for (u8& v : x) v = u8(rng());
        for (const PolyphaseTable* t : tables) {
            for (Twin tw : kTwins) {
                auto r = Make(tw);
                Widths(*r, 4, n, n);
                const bool opt = tw == Twin::Opt;
                // With a foreign table even the output counts differ. For 16 samples and the 4:3
                // table, the SSE2 form gives one byte per four samples, so 4, while the scalar
                // form gives three per group, so 12.
                const std::vector<u8> want9 = opt ? Narrow41At(x, t->step) : TableFilter11(x, *t);
                {
                    // Sized to the expected count exactly, so an output written for phases the
                    // filter should not produce hits the guards.
                    Guarded o(want9.size(), 0x5A);
                    r->FilterLine9(x.data(), o.data(), 1, t, 4);
                    EXPECT_TRUE(o.GuardsIntact());
                    EXPECT_EQ(std::vector<u8>(o.data(), o.data() + o.size()), want9)
                        << "FilterLine9 " << opt << " n " << n << " S " << t->step;
                }
                // FilterLine10: the twins agree on the 1:4 table; the SSE2 form
                // keeps its coefficients at any step.
                if (opt || t == &kWiden1to4) {
                    const std::vector<u8> want10 = Widen14At(x, t->step);
                    Guarded o(want10.size(), 0x5A);
                    r->FilterLine10(x.data(), o.data(), 1, t, 4);
                    EXPECT_TRUE(o.GuardsIntact());
                    EXPECT_EQ(std::vector<u8>(o.data(), o.data() + o.size()), want10)
                        << "FilterLine10 " << opt << " n " << n << " S " << t->step;
                }
            }
        }
    }
}

// Row bytes of the formatter direction: rowBytes when positive, else by
// component type and colour space (V210: 8 V / 3).
TEST(QualityPolyLine, RowBytesByTypeAndColourSpace) {
    const i64 V = 96;
    struct Case {
        i32 rowBytes, componentType, colorSpace;
        i64 R;
    };
    // The first column overrides the rest when positive: 1000 is used as it is, while -7 falls
    // back to the derived 4 * 96 = 384, just as 0 does. For component type 1024, 8 * 96 / 3 = 256.
    const Case cases[] = {{0, 1, 4, 2 * V},   {0, 64, 8, 2 * V},  {0, 1, 2, 4 * V},  {0, 2, 4, 4 * V},
                          {0, 32, 4, 8 * V},  {0, 32, 1, 16 * V}, {0, 1024, 4, 8 * V / 3},
                          {-7, 2, 4, 4 * V},  {1000, 1, 4, 1000}};
    for (const Case& c : cases)
        for (Twin t : kTwins) {
            auto r = Make(t);
            ResampleParams_t p = QualityParams(1, 72, i32(V), 4);
            p.rowBytes = c.rowBytes;
            p.componentType = c.componentType;
            p.colorSpace = c.colorSpace;
            ASSERT_EQ(r->SetParameters(p), 0);
            std::vector<i16> src(2 * 72 * 4, 0);
            std::vector<u8> out(4 * 4000);
            RecordingFormatter f(0);
            ResampleCall_t call;
            call.firstLine = 1;
            call.lineCount = 3;
            call.outputBase = out.data();
            ASSERT_EQ(r->Resample(src.data(), nullptr, &f, &call), 0);
            ASSERT_EQ(f.calls.size(), 3u);
            for (int i = 0; i < 3; ++i) EXPECT_EQ(f.calls[i].dst, out.data() + (1 + i) * c.R) << c.componentType;
        }
}

// Nothing is written into the work lines past the three widened lines
// (the SSE2 class leaves 16 bytes after the Y and the Cb line).
TEST(QualityPolyLine, WorkLinesKeepTheirTails) {
    for (Twin t : kTwins) {
        auto r = Make(t);
        const i32 V = 1926;  // 4 V + 32 bytes within the aligned part of the work lines
        ASSERT_EQ(r->SetParameters(QualityParams(2, 1284, V, 1)), 0);
        // Filled after SetParameters, so that any byte that differs later was changed by Resample
        // itself.
        std::memset(r->workLines, 0x5C, CResampler::kWorkLinesBytes);
        std::vector<i16> src(2 * 1284, 300);
        RecordingFormatter f(0);
        ResampleCall_t call;
        call.lineCount = 1;
        ASSERT_EQ(r->Resample(src.data(), nullptr, &f, &call), 0) << (t == Twin::Opt);
        // The widened Y, Cb and Cr lines lie one behind the other as 16-bit samples, taking 2 V, V
        // and V bytes. The base class packs them without a gap.
        const i64 gap = t == Twin::Opt ? 16 : 0;
        const u8* view = r->workLinesView;
        // The view may start some bytes into the buffer; whatever lies before it must stay
        // untouched as well.
        for (const u8* q = r->workLines; q < view; ++q) ASSERT_EQ(*q, 0x5C);
        // The end of the Cr line: 4 * 1926 = 7704 bytes into the view for the base class, and 7736
        // with the two gaps of 16.
        for (const u8* q = view + 4 * V + 2 * gap; q < r->workLines + CResampler::kWorkLinesBytes; ++q)
            ASSERT_EQ(*q, 0x5C);
        if (gap) {
            for (i64 i = 0; i < 16; ++i) {
                // The first gap follows the 2 V bytes of Y. The second starts at 3 V + 16, since
                // the Cb line is itself moved on by the first gap.
                EXPECT_EQ(view[2 * V + i], 0x5C);
                EXPECT_EQ(view[3 * V + 16 + i], 0x5C);
            }
        }
    }
}
