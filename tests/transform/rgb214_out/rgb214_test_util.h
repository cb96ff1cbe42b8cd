// Shared pieces of the 2.14 RGB output tests: the 2.14 mapping in 64-bit
// arithmetic, floored and clamped helpers, the parameters of planar lines,
// a pixel's words by order and the line plans of the planar bands.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <utility>

#include "platform/types.h"
#include "transform/formatter_info.h"
#include "transform/planar_call.h"

namespace rgb214_test {

// floor((x * 1197 - 4900743) / 4096).
inline int Map(long long x) {
    const long long n = x * 1197 - 4900743;
    return int(n >= 0 ? n / 4096 : -((-n + 4095) / 4096));
}
// Planar lines of `width` pixels, one field, Rec. 601 unless told.
inline FormatterInfo_t LineInfo(u16 width, u32 order, u32 code = 1, bool rec601 = true) {
    FormatterInfo_t info;
    info.chromaSubSampling = code;
    info.fieldOrder = 1;
    info.componentOrder = order;
    info.resolution = 1;
    info.lines = 8;
    info.width = width;
    info.singleField = 1;
    info.mcuLayout = 8;
    info.use601Matrix = rec601 ? 1 : 0;
    return info;
}

inline long long FloorHalf(long long s) { return s >= 0 ? s / 2 : -((-s + 1) / 2); }
inline long long ClampLL(long long v, long long lo, long long hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A, R, G, B of pixel p of a line of order 4 (A R G B) or 8 (B G R A).
inline void Words(const void* line, std::size_t p, u32 order, int px[4]) {
    const i16* w = static_cast<const i16*>(line) + 4 * p;
    if (order == 4) {
        px[0] = w[0], px[1] = w[1], px[2] = w[2], px[3] = w[3];
    } else {
        px[0] = w[3], px[1] = w[2], px[2] = w[1], px[3] = w[0];
    }
}

// Pixels [0, pixels) of a line against want(p, rgb), alpha 16384, and the
// words from there to `lineWords` still `untouched`.
template <class Want>
::testing::AssertionResult PixelsMatch(const u16* line, std::size_t pixels, u32 order, std::size_t lineWords,
                                       u16 untouched, Want&& want) {
    for (std::size_t p = 0; p < pixels; ++p) {
        int rgb[3], got[4];
        want(p, rgb);
        Words(line, p, order, got);
        if (got[0] != 16384 || got[1] != rgb[0] || got[2] != rgb[1] || got[3] != rgb[2])
            return ::testing::AssertionFailure() << "pixel " << p << ": " << got[0] << " " << got[1] << " " << got[2]
                                                 << " " << got[3] << ", want 16384 " << rgb[0] << " " << rgb[1] << " "
                                                 << rgb[2];
    }
    for (std::size_t w = 4 * pixels; w < lineWords; ++w)
        if (line[w] != untouched) return ::testing::AssertionFailure() << "word " << w << " past the pixels written";
    return ::testing::AssertionSuccess();
}

// Which chroma lines (a, b) output line k takes; a == b: line a as stored.
using Plan = std::map<int, std::pair<int, int>>;

enum class Mode { k422, kOwn, kWithPrevious, kEvenSited, kOddSited };
inline const char* Name(Mode m) {
    switch (m) {
        case Mode::k422: return "4:2:2";
        case Mode::kOwn: return "per-line";
        case Mode::kWithPrevious: return "per-line shifted";
        case Mode::kEvenSited: return "pair";
        case Mode::kOddSited: return "pair shifted";
    }
    return "?";
}
inline constexpr Mode kModes[] = {Mode::k422, Mode::kOwn, Mode::kWithPrevious, Mode::kEvenSited, Mode::kOddSited};
inline u32 CodeOf(Mode m) { return m == Mode::k422 ? 1 : 256; }
inline u32 PerLineOf(Mode m) { return m == Mode::kOwn || m == Mode::kWithPrevious ? 1 : 0; }
inline u32 ShiftOf(Mode m) { return m == Mode::kWithPrevious || m == Mode::kOddSited ? 1 : 0; }
inline bool PerLineSpacing(Mode m) { return m == Mode::kOwn || m == Mode::kWithPrevious; }

// The line schedule of n output lines under the edge flags `first` and
// `last` as the call honours them. Pair modes convert whole line pairs (an
// odd count leaves its last line); a one-line shifted pair call at the top
// edge writes its edge line from chroma line 0.
inline Plan ExpectedPlan(Mode mode, int n, bool first, bool last) {
    Plan p;
    const int h = n / 2;
    switch (mode) {
        case Mode::k422:
        case Mode::kOwn:
            for (int k = 0; k < n; ++k) p[k] = {k, k};
            break;
        case Mode::kWithPrevious:
            if (n == 0) break;
            for (int k = 0; k < (last ? n - 1 : n); ++k) p[k] = {k - 1, k};
            if (last) p[n - 1] = {n - 2, n - 2};
            break;
        case Mode::kEvenSited:
            if (h == 0) break;
            for (int j = 0; j < h; ++j) p[2 * j] = {j, j};
            for (int j = 0; j < (last ? h - 1 : h); ++j) p[2 * j + 1] = {j, j + 1};
            if (last) p[2 * h - 1] = {h - 1, h - 1};
            break;
        case Mode::kOddSited:
            if (n == 1 && first) p[0] = {0, 0};
            if (h == 0) break;
            if (first) p[0] = {0, 0};
            for (int j = 0; j < h; ++j) p[2 * j + 1] = {j, j};
            for (int j = first ? 1 : 0; j < h; ++j) p[2 * j] = {j - 1, j};
            break;
    }
    return p;
}

// The first and last chroma line a plan reads (0 and 0 for none).
inline std::pair<int, int> ChromaSpan(const Plan& plan) {
    int lo = 0, hi = 0;
    for (const auto& e : plan) {
        lo = std::min({lo, e.second.first, e.second.second});
        hi = std::max({hi, e.second.first, e.second.second});
    }
    return {lo, hi};
}

inline PlanarCall_t Record(u32 perLine, u32 shift, u8 step, u32 first, u32 last) {
    PlanarCall_t c;
    c.chromaPerLine = perLine;
    c.chromaPhase = shift;
    c.lineStep = step;
    c.topEdge = first;
    c.bottomEdge = last;
    return c;
}

}  // namespace rgb214_test
