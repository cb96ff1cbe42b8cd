#include "transform/resample/draft_polyline.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>

#include "transform/dct_output_formatter.h"

namespace {

constexpr i32 kWindow = 8;  // history entries (entry 0 the newest)

u8 Clamp255(i64 v) { return u8(v < 0 ? 0 : v > 255 ? 255 : v); }

// The filter settings of one line.
struct DraftSettings {
    i32 phases;  // L
    i32 step;    // M
    i32 taps;    // T
    i32 gain;    // G
    const i16* table;
};

// The history of the member-driven filter: T entries, sums divided by G.
struct ScalarWindow {
    i16* h;
    const DraftSettings* s;
    void Push(u8 v) {
        for (i32 k = kWindow - 1; k > 0; --k) h[k] = h[k - 1];
        h[0] = v;
    }
    u8 Value(i64 row) const {
        i64 sum = 0;
        for (i32 k = 0; k < s->taps; ++k) sum += i64(s->table[row * s->taps + k]) * h[k];
        return Clamp255((sum + s->gain / 2) / s->gain);
    }
};

// The built-in filter: eight 16-bit samples in one register, one
// multiply-add against the coefficient row, (sum + 1024) >> 11.
struct Sse2Window {
    __m128i w;
    const i16* table;
    void Fill(u8 v) { w = _mm_set1_epi16(i16(v)); }
    void Push(u8 v) { w = _mm_insert_epi16(_mm_slli_si128(w, 2), v, 0); }
    u8 Value(i64 row) const {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + row * kWindow));
        __m128i s = _mm_madd_epi16(w, c);
        s = _mm_add_epi32(s, _mm_shuffle_epi32(s, _MM_SHUFFLE(1, 0, 3, 2)));
        s = _mm_add_epi32(s, _mm_shuffle_epi32(s, _MM_SHUFFLE(2, 3, 0, 1)));
        return Clamp255((i64(_mm_cvtsi128_si32(s)) + 1024) >> 11);
    }
};

// Counts the values a line gives, writing nothing.
struct CountWindow {
    void Push(u8) {}
    u8 Value(i64) const { return 0; }
};

// Filter state of one component.
struct DraftCursor {
    i64 acc = 0;        // position between source samples, in 1/L of a sample
    i64 remaining = 0;  // source samples not yet taken
    i32 lineCount = 0;  // samples of the line
    const u8* src = nullptr;
    u8* out = nullptr;  // null: count only
    i32 produced = 0;
};

// One filter step. A step that must take more than a window of samples
// skips the ones that would leave the window again unread.
template <class Window>
void Step(Window& w, DraftCursor& c, const DraftSettings& s, i32 stride) {
    if (c.acc >= s.phases) {
        i64 take = c.acc / s.phases;
        c.acc -= take * s.phases;
        if (take > kWindow) {
            const i64 skip = take - kWindow;
            const i64 advance = std::max<i64>(0, std::min<i64>(skip, c.remaining - 1));
            c.src += advance * stride;
            c.remaining -= skip;
            take = kWindow;
        }
        for (; take > 0; --take) {
            w.Push(*c.src);
            --c.remaining;
            if (c.remaining > 0) c.src += stride;
        }
    }
    const i64 taken = c.lineCount - c.remaining;
    while (c.acc < s.phases) {
        const u8 v = w.Value(c.acc);
        if (taken >= s.taps / 2) {
            if (c.out != nullptr) {
                *c.out = v;
                c.out += stride;
            }
            ++c.produced;
        }
        c.acc += s.step;
    }
}

// One line of the three components: the passes of the line loop, with the
// step given as `step(component index)` (0 Y, 1 Cb, 2 Cr). `limit` stops
// the loop once the luma line has that many values (the count-only run).
template <class StepFn>
void LineLoop(DraftCursor* c, const DraftSettings& s, StepFn step, i32 limit) {
    const auto more = [&] { return c[0].remaining + s.taps / 2 - 1 > 0 && c[0].produced <= limit; };
    while (more()) {
        step(1);
        step(0);
        step(2);
        if (more()) step(0);
    }
    if (s.phases > s.step) {
        step(1);
        step(2);
    }
}

void StartCursor(DraftCursor& c, const u8* line, i32 samples, u8* out, const DraftSettings& s) {
    c.acc = s.phases + s.phases / 2;
    c.remaining = samples;
    c.lineCount = samples;
    c.src = line;
    c.out = out;
    c.produced = 0;
}

// The values per line of Y, Cb and Cr for a source line of n luma samples.
void CountLine(i32 n, const DraftSettings& s, i32 produced[3]) {
    static const u8 zero[1] = {0};
    DraftCursor c[3];
    StartCursor(c[0], zero, n, nullptr, s);
    StartCursor(c[1], zero, n / 2, nullptr, s);
    StartCursor(c[2], zero, n / 2, nullptr, s);
    CountWindow w;
    LineLoop(c, s, [&](int k) { Step(w, c[k], s, 0); }, CBaseDraftPolyLine::kMaxLumaSamples);
    for (int k = 0; k < 3; ++k) produced[k] = c[k].produced;
}

// The call as both twins serve it: `n` luma samples read per line.
struct DraftPlan {
    i64 rowStride;
    const u8* planes[3];  // Y, Cb, Cr planes
    i64 pitch[3];         // bytes from one source line to the next
    u8* out[3];           // the line buffers (aligned views)
};

// Checks a call that passed the argument and configuration checks; 0 when
// it can be served reading n luma samples per line with settings s.
LibraryResult_t Plan(const CResampler& r, const void* source, const CDCTOutputFormatter& f,
                     const ResampleCall_t& call, i32 n, const DraftSettings& s, DraftPlan& plan) {
    if (r.srcWidth < 2 || n < 2 || r.planeLines <= 0) return kLibNotSupported;
    if (call.firstLine < 0 || i64(call.firstLine) + call.lineCount > r.planeLines) return kLibNotSupported;
    i32 produced[3];
    CountLine(n, s, produced);
    if (produced[0] > CBaseDraftPolyLine::kMaxLumaSamples || produced[1] > CBaseDraftPolyLine::kMaxChromaSamples ||
        produced[2] > CBaseDraftPolyLine::kMaxChromaSamples)
        return kLibNotSupported;
    if (produced[0] != r.dstWidth || produced[1] != r.dstWidth / 2 || produced[2] != r.dstWidth / 2)
        return kLibNotSupported;
    if (i32(f.width) > r.dstWidth) return kLibNotSupported;

    const i64 V = r.dstWidth;
    plan.rowStride = r.rowBytes > 0 ? i64(r.rowBytes)
                                    : V * ((r.colorSpace == 8 || r.colorSpace == 4) ? 2 : 4) *
                                          ((r.componentType == 1 || r.componentType == 64) ? 1 : 2);
    const u8* base = static_cast<const u8*>(source);
    const i64 W = r.srcWidth, H = r.planeLines;
    plan.planes[0] = base;
    plan.planes[1] = base + W * H;
    plan.planes[2] = base + W * H + (W / 2) * H;
    plan.pitch[0] = W;
    plan.pitch[1] = plan.pitch[2] = W / 2;
    plan.out[0] = r.lineBufferYView;
    plan.out[1] = r.lineBufferCbView;
    plan.out[2] = r.lineBufferCrView;
    return kLibOk;
}

// Runs the lines of a planned call; `lineStep(cursors, line starts)`
// resamples one line into the line buffers.
template <class LineFn>
void RunLines(CResampler& r, CDCTOutputFormatter& f, const ResampleCall_t& call, const DraftPlan& plan,
              LineFn lineFn) {
    for (i32 i = 0; i < call.lineCount; ++i) {
        const i64 line = i64(call.firstLine) + i;
        const u8* starts[3];
        for (int k = 0; k < 3; ++k) starts[k] = plan.planes[k] + line * plan.pitch[k];
        lineFn(starts);
        u8* dst = r.outputBase != nullptr ? r.outputBase + line * plan.rowStride : nullptr;
        f.ConvertFromPlanar(plan.out[0], plan.out[1], plan.out[2], dst, u32(line), 1, nullptr);
    }
}

}  // namespace

LibraryResult_t CBaseDraftPolyLine::FilterLine(i16* history, i32 phases, i32 step, i64* accumulator,
                                               i64* remaining, i32 lineCount, const u8** source, u8** output,
                                               i32 stride, const i16* table, i32 gain, i32* produced) {
    const DraftSettings s{phases, step, draftTaps, gain, table};
    DraftCursor c;
    c.acc = *accumulator;
    c.remaining = *remaining;
    c.lineCount = lineCount;
    c.src = *source;
    c.out = *output;
    c.produced = *produced;
    ScalarWindow w{history, &s};
    Step(w, c, s, stride);
    *accumulator = c.acc;
    *remaining = c.remaining;
    *source = c.src;
    *output = c.out;
    *produced = c.produced;
    return kLibOk;
}

LibraryResult_t CBaseDraftPolyLine::Resample(const void* source, void*, CDCTOutputFormatter* formatter,
                                             ResampleCall_t* call) {
    if (source == nullptr || formatter == nullptr || call == nullptr) return kLibNullArgument;
    if (isConfigured == 0) return kLibNotSupported;
    outputBase = call->outputBase;
    if (call->lineCount <= 0) return kLibOk;
    // The draft settings come from the caller: each must describe a filter
    // that stays within the history and the table.
    const i32 rows = resample_tables::DraftTableRows(draftTable);
    if (draftTable == nullptr || draftPhases < 1 || draftPhases > rows || draftStep < 1 || draftGain == 0 ||
        draftTaps > kWindow)
        return kLibNotSupported;
    const DraftSettings s{draftPhases, draftStep, draftTaps, draftGain, draftTable};
    DraftPlan plan;
    const LibraryResult_t planned = Plan(*this, source, *formatter, *call, srcWidth, s, plan);
    if (planned != kLibOk) return planned;

    RunLines(*this, *formatter, *call, plan, [&](const u8* const* starts) {
        i16 history[3][kWindow];
        DraftCursor c[3];
        const i32 samples[3] = {srcWidth, srcWidth / 2, srcWidth / 2};
        for (int k = 0; k < 3; ++k) {
            std::fill(history[k], history[k] + kWindow, i16(starts[k][0]));
            StartCursor(c[k], starts[k], samples[k], plan.out[k], s);
        }
        LineLoop(c, s, [&](int k) {
            FilterLine(history[k], s.phases, s.step, &c[k].acc, &c[k].remaining, c[k].lineCount, &c[k].src,
                       &c[k].out, 1, s.table, s.gain, &c[k].produced);
        }, kMaxLumaSamples);
    });
    return kLibOk;
}

LibraryResult_t COptiDraftPolyLine::Resample(const void* source, void*, CDCTOutputFormatter* formatter,
                                             ResampleCall_t* call) {
    if (source == nullptr || formatter == nullptr || call == nullptr) return kLibNullArgument;
    if (isConfigured == 0) return kLibNotSupported;
    outputBase = call->outputBase;
    if (call->lineCount <= 0) return kLibOk;
    const bool fourPhase = ratioMode == 1 || ratioMode == 3;
    const DraftSettings s = fourPhase ? DraftSettings{4, 3, 8, 2048, resample_tables::kDraftFourPhase}
                                      : DraftSettings{3, 2, 8, 2048, resample_tables::kDraftThreePhase};
    // The fixed line length, or the whole line when it is narrower.
    const i32 fixed = (fourPhase ? 720 : 640) / (resolution == 2 ? 1 : 2);
    const i32 n = std::min(srcWidth, fixed);
    DraftPlan plan;
    const LibraryResult_t planned = Plan(*this, source, *formatter, *call, n, s, plan);
    if (planned != kLibOk) return planned;

    RunLines(*this, *formatter, *call, plan, [&](const u8* const* starts) {
        Sse2Window w[3];
        DraftCursor c[3];
        const i32 samples[3] = {n, n / 2, n / 2};
        for (int k = 0; k < 3; ++k) {
            w[k].Fill(starts[k][0]);
            w[k].table = s.table;
            StartCursor(c[k], starts[k], samples[k], plan.out[k], s);
        }
        LineLoop(c, s, [&](int k) { Step(w[k], c[k], s, 1); }, kMaxLumaSamples);
    });
    return kLibOk;
}

LibraryResult_t COptiDraftPolyLine::FilterLine7(const u8* in, u8* out, i32 mode) {
    if (in == nullptr || out == nullptr) return kLibOk;
    constexpr i32 kLineBytes = 1440;
    const i32 stride = mode == 1 ? 1 : 2;
    const i32 samples = kLineBytes / stride;
    const auto t = [&](i32 k) { return i32(in[std::min(k, samples - 1) * stride]); };
    for (i32 j = 0; j < samples / 3; ++j) {
        out[2 * j] = Clamp255((498 * t(3 * j) + 1499 * t(3 * j + 1) + 51 * t(3 * j + 2) + 1024) >> 11);
        out[2 * j + 1] = Clamp255((51 * t(3 * j + 1) + 1499 * t(3 * j + 2) + 498 * t(3 * j + 3) + 1024) >> 11);
    }
    return kLibOk;
}
