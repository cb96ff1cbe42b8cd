// The draft polyline resamplers, both twins, through a recording formatter
// and through the 8-bit YCbCr formatters' ConvertFromPlanar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "resample_test_util.h"
#include "transform/resample/draft_polyline.h"
#include "transform/yuv8/yuv8_output_formatter.h"

using namespace resample_test;

namespace {

// Base stands for the scalar class and Opt for the SIMD class; looping over kTwins puts both
// through the same checks.
enum class Twin { Base, Opt };
constexpr Twin kTwins[] = {Twin::Base, Twin::Opt};

// Both twins come back as a pointer to the scalar class, from which the SIMD class derives, so one
// test body can drive either.
std::unique_ptr<CBaseDraftPolyLine> Make(Twin t) {
    if (t == Twin::Base) return std::make_unique<CBaseDraftPolyLine>();
    return std::make_unique<COptiDraftPolyLine>();
}

// The family's settings: 3 to 4 for modes 1 and 3, 2 to 3 for mode 2.
ResampleParams_t DraftParams(i32 mode, i32 srcWidth, i32 dstWidth, i32 lines, i32 resolution = 2) {
    ResampleParams_t p;
    p.outputKind = 1;
    p.srcWidth = srcWidth;
    p.planeLines = lines;
    p.resolution = resolution;
    p.componentType = 1;
    p.colorSpace = 4;
    p.ratioMode = mode;
    p.dstWidth = dstWidth;
    // Phases over step is the widening ratio: 720 x 4 / 3 = 960 for mode 1, 640 x 3 / 2 = 960 for
    // mode 2. Modes other than 2, including 4, get the 4 to 3 pair.
    const bool four = mode != 2;
    p.draftPhases = four ? 4 : 3;
    p.draftStep = four ? 3 : 2;
    p.draftGain = 2048;
    p.draftTaps = 8;
    p.interleaveFields = 1;
    return p;
}

// A planar picture: Y plane of w-byte lines, then Cb and Cr of w/2.
struct Picture {
    i32 w, h;
    Guarded bytes;
    // The three planes take w x h + 2 x (w / 2) x h bytes, which is 2 x w x h for an even w. An
    // odd w leaves h bytes spare after Cr: 7 x 3 gives 42 bytes, of which the planes use 21 + 9 +
    // 9 = 39.
    Picture(i32 w, i32 h) : w(w), h(h), bytes(std::size_t(2) * w * h) {}
    u8* Y(i32 l) { return bytes.data() + std::size_t(l) * w; }
    u8* Cb(i32 l) { return bytes.data() + std::size_t(w) * h + std::size_t(l) * (w / 2); }
    u8* Cr(i32 l) { return bytes.data() + std::size_t(w) * h + std::size_t(w / 2) * h + std::size_t(l) * (w / 2); }
    // Copies the vectors whole, so y must hold w samples and cb and cr w / 2 each; a longer one
    // would run on into the next line or plane.
    void FillLine(i32 l, const std::vector<u8>& y, const std::vector<u8>& cb, const std::vector<u8>& cr) {
        std::copy(y.begin(), y.end(), Y(l));
        std::copy(cb.begin(), cb.end(), Cb(l));
        std::copy(cr.begin(), cr.end(), Cr(l));
    }
};

// The answer of one Resample call together with the lines the formatter was handed during it.
struct LineRun {
    LibraryResult_t result;
    std::vector<PlanarCallRecord> calls;
};

// Runs one call against a fresh recording formatter and checks that the picture's guard bytes
// survived. SetParameters has to come first where lines are expected, since dstWidth is read from
// the resampler. The default formatter width of 0 is covered by whatever line is produced, so the
// width check matters just to tests that pass a width.
LineRun Resample(CBaseDraftPolyLine& r, Picture& pic, i32 first, i32 count, u8* outputBase = nullptr,
             u16 formatterWidth = 0) {
    // A negative dstWidth is replaced by 0 before the cast, which would otherwise turn it into a
    // huge unsigned count.
    RecordingFormatter f(u32(r.dstWidth > 0 ? r.dstWidth : 0));
    f.width = formatterWidth;
    ResampleCall_t call;
    call.firstLine = first;
    call.lineCount = count;
    call.outputBase = outputBase;
    const LibraryResult_t res = r.Resample(pic.bytes.data(), nullptr, &f, &call);
    EXPECT_TRUE(pic.bytes.GuardsIntact());
    return {res, f.calls};
}

// The ramp levels off at 255: with a step of 10, sample 25 is 250 and the samples from 26 on are
// 255.
std::vector<u8> Ramp(i32 n, i32 step) {
    std::vector<u8> v(n);
    for (i32 i = 0; i < n; ++i) v[i] = u8(std::min(255, i * step));
    return v;
}

}  // namespace

TEST(DraftPolyLine, RampWidensThreeToFour) {
    for (Twin t : kTwins) {
        auto r = Make(t);
        ASSERT_EQ(r->SetParameters(DraftParams(1, 720, 960, 2)), 0);
        Picture pic(720, 2);
        pic.FillLine(1, Ramp(720, 10), std::vector<u8>(360, 50), std::vector<u8>(360, 60));
        LineRun run = Resample(*r, pic, 1, 1);
        ASSERT_EQ(run.result, 0);
        ASSERT_EQ(run.calls.size(), 1u);
        const auto& c = run.calls[0];
        // Four outputs span three inputs, so a slope of 10 per input sample becomes 30 per four
        // outputs: 1, 31, 61 at indices 0, 4, 8 and 16, 46, 76 at indices 2, 6, 10.
        const std::vector<u8> head = {1, 8, 16, 24, 31, 39, 46, 54, 61, 69, 76, 84};
        EXPECT_EQ(std::vector<u8>(c.y.begin(), c.y.begin() + 12), head);
        EXPECT_EQ(c.y.back(), 255);
        EXPECT_EQ(c.cb, std::vector<u8>(480, 50));
        EXPECT_EQ(c.cr, std::vector<u8>(480, 60));
        // The formatter is told the line's number in the plane, not its place within the requested
        // range.
        EXPECT_EQ(c.firstLine, 1u);
        EXPECT_EQ(c.lineCount, 1u);
        EXPECT_FALSE(c.hadCall);
    }
}

// A filter phase whose weights did not add up to the full gain would shift a flat line. Clamping
// hides an excess at 255 and a shortfall at 0, so the values next to the limits and one in the
// middle are tried too.
TEST(DraftPolyLine, ConstantLinesStayConstant) {
    struct Case {
        i32 mode, src, dst;
    };
    for (const Case& k : {Case{1, 720, 960}, Case{3, 720, 960}, Case{2, 640, 960}})
        for (Twin t : kTwins)
            for (u8 v : {u8(0), u8(1), u8(128), u8(254), u8(255)}) {
                auto r = Make(t);
                ASSERT_EQ(r->SetParameters(DraftParams(k.mode, k.src, k.dst, 1)), 0);
                Picture pic(k.src, 1);
                pic.FillLine(0, std::vector<u8>(k.src, v), std::vector<u8>(k.src / 2, v),
                             std::vector<u8>(k.src / 2, v));
                LineRun run = Resample(*r, pic, 0, 1);
                ASSERT_EQ(run.result, 0);
                ASSERT_EQ(run.calls.size(), 1u);
                EXPECT_EQ(run.calls[0].y, std::vector<u8>(k.dst, v)) << k.mode << " " << int(v);
                EXPECT_EQ(run.calls[0].cb, std::vector<u8>(k.dst / 2, v));
                EXPECT_EQ(run.calls[0].cr, std::vector<u8>(k.dst / 2, v));
            }
}

TEST(DraftPolyLine, StepOvershootIsClamped) {
    std::vector<u8> y(720, 0);
    // The edge at source sample 100 falls at output 100 x 4 / 3 = 133.3, and the compared window
    // of outputs 128 to 139 surrounds it.
    std::fill(y.begin() + 100, y.end(), 255);
    for (Twin t : kTwins) {
        auto r = Make(t);
        ASSERT_EQ(r->SetParameters(DraftParams(1, 720, 960, 1)), 0);
        Picture pic(720, 1);
        pic.FillLine(0, y, std::vector<u8>(360, 128), std::vector<u8>(360, 128));
        LineRun run = Resample(*r, pic, 0, 1);
        ASSERT_EQ(run.result, 0);
        // Outputs 132 and 133 hold the transition, 43 and 212. The 2 and the 253 are ripples of
        // the filter that stay in range; sums below 0 or above 255 have to stop at the limit, as a
        // plain cast to a byte would wrap them to the opposite end.
        const std::vector<u8> expect = {0, 2, 0, 0, 43, 212, 255, 255, 253, 255, 255, 255};
        EXPECT_EQ(std::vector<u8>(run.calls[0].y.begin() + 128, run.calls[0].y.begin() + 140), expect);
    }
}

// The SIMD twin gives the scalar's lines byte for byte, at both ratios and
// both line lengths (resolution 2: 720 / 640, resolution 4: 360 / 320),
// and also for narrower lines, which it resamples whole.
TEST(DraftPolyLine, TwinsAgreeOnRandomLines) {
    struct Case {
        i32 mode, resolution, src, dst;
    };
    // The destination widths follow the ratio exactly, for example 600 x 4 / 3 = 800 and 100 x 3 /
    // 2 = 150. The last two cases have lines of 12 and 4 luma samples with 6 and 2 chroma samples,
    // mostly shorter than the eight taps, so the handling of both line ends meets in one window.
    const Case cases[] = {{1, 2, 720, 960}, {3, 2, 720, 960}, {2, 2, 640, 960}, {1, 4, 360, 480},
                          {2, 4, 320, 480}, {1, 1, 360, 480}, {1, 2, 600, 800}, {2, 2, 100, 150},
                          {1, 4, 12, 16},   {2, 2, 4, 6}};
    std::mt19937 rng(16);
    for (const Case& k : cases) {
        Picture pic(k.src, 3);
        for (std::size_t i = 0; i < pic.bytes.size(); ++i) pic.bytes[i] = u8(rng());
        std::vector<PlanarCallRecord> out[2];
        for (Twin t : kTwins) {
            auto r = Make(t);
            // The case's resolution reaches just the SIMD twin; the scalar one is set to 2 below,
            // because its draft table depends on that setting.
            ResampleParams_t p = DraftParams(k.mode, k.src, k.dst, 3, k.resolution);
            if (t == Twin::Base) p.resolution = 2;  // the scalar twin's table
            ASSERT_EQ(r->SetParameters(p), 0);
            LineRun run = Resample(*r, pic, 0, 3);
            ASSERT_EQ(run.result, 0) << k.src;
            // The comparison serves as index: 0 holds the scalar lines, 1 the SIMD lines.
            out[t == Twin::Opt] = run.calls;
        }
        // Stops here if a line is missing, as the loop below indexes three calls on both sides.
        ASSERT_EQ(out[0].size(), 3u);
        ASSERT_EQ(out[1].size(), 3u);
        for (int l = 0; l < 3; ++l) {
            EXPECT_EQ(out[0][l].y, out[1][l].y) << k.src << " line " << l;
            EXPECT_EQ(out[0][l].cb, out[1][l].cb);
            EXPECT_EQ(out[0][l].cr, out[1][l].cr);
        }
    }
}

// The SIMD twin reads only the fixed line length of a wider line.
TEST(DraftPolyLine, SimdReadsTheFixedLengthOfAWiderLine) {
    auto r = std::make_unique<COptiDraftPolyLine>();
    // At resolution 4 the twin takes 360 luma samples of the 800, which widen to 360 x 4 / 3 =
    // 480, the dstWidth given.
    ASSERT_EQ(r->SetParameters(DraftParams(1, 800, 480, 1, 4)), 0);
    Picture pic(800, 1);
    pic.FillLine(0, std::vector<u8>(800, 77), std::vector<u8>(400, 88), std::vector<u8>(400, 99));
    // Zeros from sample 360 on act as a marker: if a tap at the right end reached beyond the fixed
    // length, the last outputs would drop below 77.
    std::fill(pic.Y(0) + 360, pic.Y(0) + 800, 0);
    LineRun run = Resample(*r, pic, 0, 1);
    ASSERT_EQ(run.result, 0);
    EXPECT_EQ(run.calls[0].y, std::vector<u8>(480, 77));
}

TEST(DraftPolyLine, RowsAndPositions) {
    // Row stride: rowBytes when positive, else dstWidth x 2 (4:2:2) or 4, x 1 or 2 by type.
    struct Case {
        i32 rowBytes, colorSpace, componentType;
        i64 stride;
    };
    // With dstWidth 960 the fallback gives 960 x 2 x 1 = 1920, color space 2 gives 960 x 4 x 1 =
    // 3840 and component type 2 gives 960 x 2 x 2 = 3840. A negative rowBytes falls back like
    // zero, and 40000 is taken as it stands.
    const Case cases[] = {{0, 4, 1, 1920},  {0, 8, 64, 1920}, {0, 2, 1, 3840},
                          {0, 4, 2, 3840},  {-5, 4, 1, 1920}, {40000, 4, 1, 40000}};
    for (const Case& k : cases)
        for (Twin t : kTwins) {
            auto r = Make(t);
            ResampleParams_t p = DraftParams(1, 720, 960, 4);
            p.rowBytes = k.rowBytes;
            p.colorSpace = k.colorSpace;
            p.componentType = k.componentType;
            ASSERT_EQ(r->SetParameters(p), 0);
            Picture pic(720, 4);
            std::vector<u8> out(std::size_t(k.stride) * 4);
            LineRun run = Resample(*r, pic, 1, 3, out.data());
            ASSERT_EQ(run.result, 0);
            ASSERT_EQ(run.calls.size(), 3u);
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(run.calls[i].dst, out.data() + (1 + i) * k.stride) << k.stride;
                EXPECT_EQ(run.calls[i].firstLine, u32(1 + i));
            }
            // The resampler still holds the call's output base after the call returns.
            EXPECT_EQ(r->outputBase, out.data());
        }
}

TEST(DraftPolyLine, EntryResults) {
    for (Twin t : kTwins) {
        Picture pic(720, 2);
        RecordingFormatter f(960);
        ResampleCall_t call;
        call.lineCount = 1;
        auto fresh = Make(t);
        // Without SetParameters the answer is 3. The next call shows that a null call record is
        // noticed ahead of the missing settings, since it answers 1 on the same object.
        EXPECT_EQ(fresh->Resample(pic.bytes.data(), nullptr, &f, &call), 3);
        EXPECT_EQ(fresh->Resample(pic.bytes.data(), nullptr, &f, nullptr), 1);
        auto r = Make(t);
        ASSERT_EQ(r->SetParameters(DraftParams(1, 720, 960, 2)), 0);
        EXPECT_EQ(r->Resample(nullptr, nullptr, &f, &call), 1);
        EXPECT_EQ(r->Resample(pic.bytes.data(), nullptr, nullptr, &call), 1);
        EXPECT_EQ(r->Resample(pic.bytes.data(), nullptr, &f, nullptr), 1);
        // A count of zero or less is a successful call that does nothing, and the formatter is not
        // reached.
        for (i32 count : {0, -3}) {
            call.lineCount = count;
            EXPECT_EQ(r->Resample(pic.bytes.data(), nullptr, &f, &call), 0);
        }
        EXPECT_TRUE(f.calls.empty());
        // A refused line does not stop the next one.
        f.result = -2;
        call.lineCount = 2;
        // The result stays 0 although the formatter refused both lines, so a caller cannot learn
        // of such a refusal from this value.
        EXPECT_EQ(r->Resample(pic.bytes.data(), nullptr, &f, &call), 0);
        EXPECT_EQ(f.calls.size(), 2u);
    }
}

// Draft settings that name no filter, or one outside the history or the
// table, are refused before any line.
TEST(DraftPolyLine, ScalarRefusesUnusableDraftSettings) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*edit)(ResampleParams_t&);
    };
    const Case cases[] = {
        {"ratio 4: no draft table", [](ResampleParams_t& p) { p.ratioMode = 4; }},
        {"resolution 1: no draft table", [](ResampleParams_t& p) { p.resolution = 1; }},
        {"phases 0", [](ResampleParams_t& p) { p.draftPhases = 0; }},
        {"phases negative", [](ResampleParams_t& p) { p.draftPhases = -4; }},
        {"step 0", [](ResampleParams_t& p) { p.draftStep = 0; }},
        {"step negative", [](ResampleParams_t& p) { p.draftStep = -1; }},
        {"gain 0", [](ResampleParams_t& p) { p.draftGain = 0; }},
        {"taps 9", [](ResampleParams_t& p) { p.draftTaps = 9; }},
        {"more phases than rows", [](ResampleParams_t& p) { p.draftPhases = 5; }},
    };
    for (const Case& c : cases) {
        CBaseDraftPolyLine r;
        ResampleParams_t p = DraftParams(1, 720, 960, 1);
        // Each case starts from settings that work and spoils one field, so the refusal can be put
        // down to that field.
        c.edit(p);
        // SetParameters accepts these settings; it is Resample that answers 3, before the
        // formatter sees a line.
        ASSERT_EQ(r.SetParameters(p), 0) << c.what;
        Picture pic(720, 1);
        LineRun run = Resample(r, pic, 0, 1);
        EXPECT_EQ(run.result, 3) << c.what;
        EXPECT_TRUE(run.calls.empty()) << c.what;
    }
    // The SIMD twin has its settings built in: ratio 4 widens 2 to 3.
    COptiDraftPolyLine opt;
    ResampleParams_t p = DraftParams(4, 640, 960, 1);
    // Zero phases make the scalar twin refuse. The call below still succeeds, and 640 samples
    // reach 960 by 3 to 2, not by the 4 to 3 that DraftParams filled in.
    p.draftPhases = 0;
    ASSERT_EQ(opt.SetParameters(p), 0);
    Picture pic(640, 1);
    EXPECT_EQ(Resample(opt, pic, 0, 1).result, 0);
}

// Lines must lie in the picture and the widened lines must fit the line
// buffers, have dstWidth samples and cover the formatter's width.
TEST(DraftPolyLine, RefusesWhatDoesNotFit) {
    struct Case {
        const char* what;
        i32 src, dst, first, count;
        u16 formatterWidth;
    };
    // The planes have 4 lines, so first 3 with count 2 ends at 5. In the huge count case, first
    // plus count exceeds 32 signed bits, so a sum of that width cannot serve for the check. A
    // width of 720 calls for exactly 960 outputs, which makes both 959 and 1000 wrong, and 1500 x
    // 4 / 3 = 2000 is longer than the line buffer.
    const Case cases[] = {
        {"negative first line", 720, 960, -1, 1, 0},
        {"past the plane", 720, 960, 3, 2, 0},
        {"huge count", 720, 960, 1, 0x7FFFFFFF, 0},
        {"dstWidth too small", 720, 959, 0, 1, 0},
        {"dstWidth too large", 720, 1000, 0, 1, 0},
        {"line past the buffer", 1500, 2000, 0, 1, 0},
        {"empty line", 0, 0, 0, 1, 0},
        {"one-sample line", 1, 0, 0, 1, 0},
        {"formatter wider than the line", 720, 960, 0, 1, 962},
    };
    for (const Case& c : cases)
        for (Twin t : kTwins) {
            auto r = Make(t);
            ASSERT_EQ(r->SetParameters(DraftParams(1, c.src, c.dst, 4, t == Twin::Opt ? 1 : 2)), 0);
            // The 360 samples widen to 480, not 960, so the 720 cases would be refused for their
            // dstWidth and say nothing about the reason they are named after. The SIMD twin is
            // left with the widths 1500, 0 and 1.
            if (t == Twin::Opt && c.src > 360 && c.src != 1500) continue;  // reads 360 at resolution 1
            // At least two samples per line keep the planes from being empty and give one chroma
            // sample for the widths 0 and 1.
            Picture pic(std::max(c.src, 2), 4);
            LineRun run = Resample(*r, pic, c.first, c.count, nullptr, c.formatterWidth);
            EXPECT_EQ(run.result, 3) << c.what;
            EXPECT_TRUE(run.calls.empty()) << c.what;
        }
    // A formatter as wide as the line is served.
    CBaseDraftPolyLine r;
    ASSERT_EQ(r.SetParameters(DraftParams(1, 720, 960, 1)), 0);
    Picture pic(720, 1);
    // Equality is allowed: 960 against a line of 960 is served, while 962 is refused above.
    EXPECT_EQ(Resample(r, pic, 0, 1, nullptr, 960).result, 0);
}

// Nothing is written into the line buffers past the widened line.
TEST(DraftPolyLine, LineBuffersKeepTheirTails) {
    for (Twin t : kTwins) {
        auto r = Make(t);
        // 1464 x 4 / 3 = 1952 gives the scalar twin a long line. The SIMD twin works on a fixed
        // length at resolution 2, so it is set again to the matching 720 to 960.
        ASSERT_EQ(r->SetParameters(DraftParams(1, 1464, 1952, 1)), 0);
        if (t == Twin::Opt) {
            ASSERT_EQ(r->SetParameters(DraftParams(1, 720, 960, 1)), 0);
        }
        const i32 dst = r->dstWidth;
        // The pattern goes in after the last SetParameters and before the single line, so a byte
        // that differs afterwards was written in between.
        std::memset(r->lineBufferY, 0x5C, CResampler::kLineBufferYBytes);
        std::memset(r->lineBufferCb, 0x5C, CResampler::kLineBufferChromaBytes);
        std::memset(r->lineBufferCr, 0x5C, CResampler::kLineBufferChromaBytes);
        Picture pic(r->srcWidth, 1);
        ASSERT_EQ(Resample(*r, pic, 0, 1).result, 0);
        // The view points into the block, at the first sample of the widened line. Both the bytes
        // ahead of the view and those after the used part must keep the pattern; `used` is dst for
        // luma and half of it for chroma.
        const auto intact = [](const u8* block, const u8* view, u32 bytes, i32 used) {
            for (const u8* p = block; p < view; ++p)
                if (*p != 0x5C) return false;
            for (const u8* p = view + used; p < block + bytes; ++p)
                if (*p != 0x5C) return false;
            return true;
        };
        EXPECT_TRUE(intact(r->lineBufferY, r->lineBufferYView, CResampler::kLineBufferYBytes, dst));
        EXPECT_TRUE(intact(r->lineBufferCb, r->lineBufferCbView, CResampler::kLineBufferChromaBytes, dst / 2));
        EXPECT_TRUE(intact(r->lineBufferCr, r->lineBufferCrView, CResampler::kLineBufferChromaBytes, dst / 2));
    }
}

// End to end through the 8-bit formatters: each row is the widened line
// packed Y0 Cb Y1 Cr (the SSE2 formatter limits its bytes to 1..254).
TEST(DraftPolyLine, ThroughTheEightBitFormatters) {
    std::mt19937 rng(61);
    Picture pic(720, 3);
    for (std::size_t i = 0; i < pic.bytes.size(); ++i) pic.bytes[i] = u8(rng());
    // The scalar resampler with a recording formatter supplies the expected lines for both twins,
    // which is valid because the twins agree byte for byte.
    CBaseDraftPolyLine ref;
    ASSERT_EQ(ref.SetParameters(DraftParams(1, 720, 960, 3)), 0);
    LineRun lines = Resample(ref, pic, 0, 3);
    ASSERT_EQ(lines.calls.size(), 3u);
    // Pairs both resamplers with both formatters, four combinations in all.
    for (Twin rt : kTwins)
        for (int opt = 0; opt < 2; ++opt) {
            std::unique_ptr<CDCTOutputFormatter> f;
            if (opt) f = std::make_unique<COptDCTOutputFormatter_YUV_UCHAR>();
            else f = std::make_unique<CBaseDCTOutputFormatter_YUV_UCHAR>();
            FormatterInfo_t info;
            info.chromaSubSampling = 1;
            info.fieldOrder = 1;
            info.componentOrder = 1;
            info.resolution = 1;
            info.bitDepth = 8;
            info.lines = 3;
            // The formatter's width equals the widened line; a larger one would make Resample
            // answer 3.
            info.width = 960;
            info.singleField = 1;
            info.mcuLayout = 8;
            ASSERT_EQ(f->Init(info), 0);
            auto r = Make(rt);
            ASSERT_EQ(r->SetParameters(DraftParams(1, 720, 960, 3)), 0);
            // A row has 960 samples at two bytes each, 1920 bytes, and three rows fill the buffer
            // exactly, so a write beyond the last row hits the guard bytes.
            Guarded out(3 * 1920);
            ResampleCall_t call;
            call.lineCount = 3;
            call.outputBase = out.data();
            ASSERT_EQ(r->Resample(pic.bytes.data(), nullptr, f.get(), &call), 0);
            EXPECT_TRUE(out.GuardsIntact());
            for (int l = 0; l < 3; ++l) {
                const auto& c = lines.calls[l];
                // With the SSE2 formatter 0 becomes 1 and 255 becomes 254; the scalar formatter's
                // bytes are compared unchanged.
                const auto lim = [&](u8 v) { return opt ? u8(std::min(254, std::max(1, int(v)))) : v; };
                for (int i = 0; i < 480; ++i) {
                    // Four bytes carry two luma samples and the Cb and Cr they share, so 480
                    // groups make up the 1920 byte row.
                    const u8* px = out.data() + l * 1920 + 4 * i;
                    ASSERT_EQ(px[0], lim(c.y[2 * i])) << l << " " << i;
                    ASSERT_EQ(px[1], lim(c.cb[i]));
                    ASSERT_EQ(px[2], lim(c.y[2 * i + 1]));
                    ASSERT_EQ(px[3], lim(c.cr[i]));
                }
            }
        }
}

TEST(DraftPolyLine, FilterLine7ReducesThreeToTwoWithinTheLine) {
    std::mt19937 rng(7);
    std::vector<u8> line(1440);
    for (u8& v : line) v = u8(rng());
    COptiDraftPolyLine r;
    for (i32 mode : {1, 2}) {
        // The mode is also the distance between samples: mode 1 reads 1440 neighbouring bytes and
        // gives 960 values, mode 2 reads every second byte, 720 samples, and gives 480.
        const int stride = mode == 1 ? 1 : 2, samples = 1440 / stride, values = 2 * samples / 3;
        // The index stops at the last sample. In mode 1 the final pair has j = 479 and asks for
        // sample 3 x 479 + 3 = 1440, one past the end, and gets sample 1439.
        const auto t = [&](int k) { return int(line[std::min(k, samples - 1) * stride]); };
        Guarded out(values + 1);
        ASSERT_EQ(r.FilterLine7(line.data(), out.data() + 1, mode), 0);  // unaligned destination
        for (int j = 0; j < values / 2; ++j) {
            const auto c = [](int v) { return std::min(255, std::max(0, v)); };
            // The weights 498 + 1499 + 51 add up to 2048, so the shift by 11 restores the scale
            // and 1024 rounds to nearest: a flat 100 gives (204800 + 1024) >> 11 = 100. The second
            // value of the pair uses the same weights mirrored.
            ASSERT_EQ(out[1 + 2 * j], c((498 * t(3 * j) + 1499 * t(3 * j + 1) + 51 * t(3 * j + 2) + 1024) >> 11));
            ASSERT_EQ(out[2 + 2 * j],
                      c((51 * t(3 * j + 1) + 1499 * t(3 * j + 2) + 498 * t(3 * j + 3) + 1024) >> 11));
        }
        EXPECT_TRUE(out.GuardsIntact());
    }
    // The scalar class's FilterLine7 does nothing.
    CBaseDraftPolyLine base;
    // The buffer starts out filled with 3, so a first byte that is still 3 shows it was not
    // written.
    Guarded out(960, 3);
    EXPECT_EQ(base.FilterLine7(line.data(), out.data(), 1), 0);
    EXPECT_EQ(out[0], 3);
}

// Random parameter blocks and calls (zero, negative, huge values): every
// call answers 0, 1 or 3, reads only the source picture and passes the
// formatter only lines of the widths it was promised.
TEST(DraftPolyLine, ParameterFuzz) {
    std::mt19937 rng(1616);
    // Returns one list entry by value. The seed is fixed, but the order in which a compiler
    // evaluates the pick calls inside one argument list is not, so an iteration number identifies
    // the same settings just within one build.
    const auto pick = [&](std::initializer_list<i32> v) { return *(v.begin() + rng() % v.size()); };
    for (int iter = 0; iter < 3000; ++iter) {
        ResampleParams_t p = DraftParams(pick({1, 2, 3, 4}), pick({720, 640, 360, 320, 0, 1, 2, 7, 99, 1464, 1500}),
                                         pick({960, 480, 0, -2, 3, 133, 1952, 2000}), pick({1, 2, 3, 0, -1}),
                                         pick({1, 2, 4, 0}));
        if (rng() % 2) p.draftPhases = pick({0, 1, 2, 3, 4, 5, -1, 0x7FFFFFFF});
        if (rng() % 2) p.draftStep = pick({0, 1, 2, 3, 4, 9, -1, 0x7FFFFFFF});
        if (rng() % 3 == 0) p.draftGain = pick({0, 1, -1, 2048, 0x7FFFFFFF});
        if (rng() % 3 == 0) p.draftTaps = u16(pick({0, 1, 7, 8, 9, 0xFFFF}));
        if (rng() % 3 == 0) p.rowBytes = pick({0, -1, 1, 0x7FFFFFFF});
        for (Twin t : kTwins) {
            auto r = Make(t);
            // Settings may be refused here already; that is an accepted outcome and the next twin
            // is tried.
            if (r->SetParameters(p) != 0) continue;
            // Negative sizes count as empty, so the picture can be built whatever was drawn.
            const i32 w = std::max(p.srcWidth, 0), h = std::max(p.planeLines, 0);
            Picture pic(w, h);
            // The second call reuses the resampler, so it also runs after a call that was refused.
            for (int k = 0; k < 2; ++k) {
                const i32 first = pick({0, 1, 2, -1, 0x7FFFFFFF}), count = pick({1, 2, 3, 0, -1, 0x7FFFFFFF});
                RecordingFormatter f(0);
                f.width = u16(pick({0, 2, 960, 2000}));
                ResampleCall_t call;
                call.firstLine = first;
                call.lineCount = count;
                const LibraryResult_t res = r->Resample(pic.bytes.data(), nullptr, &f, &call);
                // An answer of 1 stands for a null argument, and none is passed here, so 0 and 3
                // are what remains.
                ASSERT_TRUE(res == 0 || res == 3) << res;
                // A count of zero or less may answer 0 even with a first line outside the picture,
                // so the range checks below apply to calls that had lines to deliver.
                if (res == 0 && count > 0) {
                    EXPECT_GE(first, 0);
                    // The sum is formed in 64 bits, because 0x7FFFFFFF plus a positive count does
                    // not fit in 32 signed bits.
                    EXPECT_LE(i64(first) + count, h);
                    EXPECT_LE(f.width, r->dstWidth);
                    EXPECT_LE(r->dstWidth, CBaseDraftPolyLine::kMaxLumaSamples);
                    EXPECT_EQ(f.calls.size(), std::size_t(count));
                }
                ASSERT_TRUE(pic.bytes.GuardsIntact());
            }
        }
    }
}
