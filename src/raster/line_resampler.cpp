#include "raster/line_resampler.h"

#include <emmintrin.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

// --- filter tables -------------------------------------------------------------

namespace {

constexpr double kPi = 3.14159265358979323846;

// The mirror row of row p: for odd L row L - 1 - p, for even L row L - p
// (row 0 of an even table is its own mirror about taps 3 and 4).
u32 MirrorRow(u32 L, u32 p) {
    if (L % 2 == 1) return L - 1 - p;
    return p == 0 ? 0 : L - p;
}

void SetMirror(i16 (*rows)[8], u32 L, u32 p) {
    const u32 m = MirrorRow(L, p);
    if (m == p) return;
    for (u32 j = 0; j < 7; ++j) rows[m][j] = rows[p][6 - j];
    rows[m][7] = 0;
}

i32 RowSum(const i16* row) {
    i32 s = 0;
    for (u32 j = 0; j < 7; ++j) s += row[j];
    return s;
}

// Moves a row's sum to 2048 without breaking its symmetry: a row that is
// its own mirror (the middle row about tap 3, row 0 of an even table about
// taps 3 and 4) changes at its centre, any other row at its largest tap.
void FixRowSum(i16 (*rows)[8], u32 L, u32 p, const bool* fixedTap) {
    i32 delta = 2048 - RowSum(rows[p]);
    if (delta == 0) return;
    const u32 m = MirrorRow(L, p);
    const bool middle = (L % 2 == 1) ? p == (L - 1) / 2 : p == L / 2;
    if (middle && (fixedTap == nullptr || !fixedTap[3])) {
        rows[p][3] = i16(rows[p][3] + delta);
        return;
    }
    if (m == p && !middle) {  // row 0 of an even table
        if (delta % 2 == 0) {
            rows[p][3] = i16(rows[p][3] + delta / 2);
            rows[p][4] = i16(rows[p][4] + delta / 2);
        } else {
            rows[p][0] = i16(rows[p][0] + delta);
        }
        return;
    }
    u32 best = 7;
    for (u32 j = 0; j < 7; ++j) {
        if (fixedTap != nullptr && fixedTap[j]) continue;
        if (best == 7 || std::abs(rows[p][j]) > std::abs(rows[p][best])) best = j;
    }
    if (best == 7) return;
    rows[p][best] = i16(rows[p][best] + delta);
}

struct ListedRow {
    u32 row;
    i16 taps[7];
};

ResampleFilter Designed(u32 L, u32 M, std::initializer_list<ListedRow> listed) {
    ResampleFilter f{};
    f.phases = L;
    f.step = M;
    DesignResampleFilterRows(L, M, f.taps, true);
    for (const ListedRow& r : listed) {
        for (u32 j = 0; j < 7; ++j) f.taps[r.row][j] = r.taps[j];
        f.taps[r.row][7] = 0;
        SetMirror(f.taps, L, r.row);
    }
    return f;
}

ResampleFilter Listed(u32 L, u32 M, std::initializer_list<ListedRow> rows) {
    ResampleFilter f{};
    f.phases = L;
    f.step = M;
    for (const ListedRow& r : rows)
        for (u32 j = 0; j < 7; ++j) f.taps[r.row][j] = r.taps[j];
    return f;
}

// 352 to 360: the 352-to-720 rows, except in eight rows where two taps each
// differ by one (rows 0, 1, 5, 14 and their mirrors).
ResampleFilter Make352To360() {
    ResampleFilter f = ResampleFilter352To720;
    f.step = 44;
    struct Change { u32 row, tapA; i16 a; u32 tapB; i16 b; };
    const Change changes[] = {{0, 3, 1222, 5, -199}, {1, 3, 1259, 4, 1140},
                              {5, 2, -146, 3, 1402}, {14, 3, 1631, 4, 582}};
    for (const Change& c : changes) {
        f.taps[c.row][c.tapA] = c.a;
        f.taps[c.row][c.tapB] = c.b;
        bool fixedTap[7] = {};
        fixedTap[c.tapA] = fixedTap[c.tapB] = true;
        FixRowSum(f.taps, 45, c.row, fixedTap);
        SetMirror(f.taps, 45, c.row);
    }
    return f;
}

ResampleFilter Make288To360() {
    ResampleFilter f = ResampleFilter288To720;
    f.step = 4;
    f.taps[2][3] = 1703;
    return f;
}

}  // namespace

void DesignResampleFilterRows(u32 L, u32 M, i16 (*rows)[8], bool balanced) {
    const u32 c = (7 * L) / 2;
    const u32 N = 2 * c + 1;
    const double f = 5.0 / 6.0 * (L < M ? double(L) / double(M) : 1.0);
    auto prototype = [&](u32 n) {
        const double x = f * (double(n) - double(c)) / double(L);
        const double sinc = x == 0.0 ? 1.0 : std::sin(kPi * x) / (kPi * x);
        return sinc * (0.54 - 0.46 * std::cos(2.0 * kPi * double(n) / double(N - 1)));
    };
    for (u32 p = 0; p < L; ++p) {
        double t[7], sum = 0.0;
        for (u32 j = 0; j < 7; ++j) sum += (t[j] = prototype(L * j + p));
        for (u32 j = 0; j < 7; ++j) rows[p][j] = i16(std::floor(t[j] * 2048.0 / sum + 0.5));
        rows[p][7] = 0;
    }
    if (!balanced) return;
    for (u32 p = 0; p < L; ++p) {
        const u32 m = MirrorRow(L, p);
        if (m < p) continue;
        FixRowSum(rows, L, p, nullptr);
        SetMirror(rows, L, p);
    }
}

const ResampleFilter ResampleFilter720To180 = Listed(1, 4, {{0, {26, 158, 495, 691, 495, 158, 26}}});
const ResampleFilter ResampleFilter720To288 =
    Listed(2, 5, {{0, {-8, 36, 308, 684, 684, 308, 36}}, {1, {0, 136, 513, 750, 513, 136, 0}}});
const ResampleFilter ResampleFilter288To180 =
    Listed(5, 8, {{0, {-10, -50, 233, 960, 841, 119, -45}},
                  {1, {-15, -44, 374, 1039, 693, 35, -34}},
                  {2, {-24, -18, 532, 1068, 532, -18, -24}},
                  {3, {-34, 35, 693, 1039, 374, -44, -15}},
                  {4, {-45, 119, 841, 960, 233, -50, -10}}});
const ResampleFilter ResampleFilter288To720 =
    Listed(5, 2, {{0, {8, 0, -155, 1366, 1009, -205, 25}},
                  {1, {15, -50, 0, 1613, 620, -180, 30}},
                  {2, {24, -117, 266, 1702, 266, -117, 24}},
                  {3, {30, -180, 620, 1613, 0, -50, 15}},
                  {4, {25, -205, 1009, 1366, -155, 0, 8}}});
const ResampleFilter ResampleFilter288To360 = Make288To360();
const ResampleFilter ResampleFilter720To352 =
    Designed(22, 45, {{0, {-16, -4, 270, 766, 766, 270, -4}},
                      {1, {-15, 0, 291, 781, 749, 249, -7}},
                      {6, {-16, 30, 409, 839, 649, 154, -17}},
                      {11, {-18, 81, 531, 860, 531, 81, -18}}});
const ResampleFilter ResampleFilter352To720 =
    Designed(45, 22, {{0, {4, 15, -192, 1221, 1180, -198, 18}},
                      {11, {15, -39, -45, 1571, 710, -197, 33}},
                      {22, {27, -123, 269, 1702, 269, -123, 27}}});
const ResampleFilter ResampleFilter352To180 =
    Designed(45, 88, {{0, {-15, -13, 263, 791, 784, 252, -14}},
                      {11, {-17, 14, 394, 865, 670, 144, -22}},
                      {22, {-21, 65, 535, 890, 535, 65, -21}}});
const ResampleFilter ResampleFilter352To360 = Make352To360();

// --- kernels ------------------------------------------------------------------------

namespace {

// The entered-sample count and phase of one stream's current output.
struct Stream {
    i32 L, M;
    i32 e;  // entered-sample count of the current output
    i32 p;  // its phase

    void Start() {
        i32 t = L + L / 2;
        while (t < 4 * L) t += M;
        e = t / L;
        p = t % L;
    }
    void Advance() {
        p += M;
        while (p >= L) {
            p -= L;
            ++e;
        }
    }
};

// One component of a line as 16-bit samples, with copies of the first and
// last sample on either side, so that a window is one unaligned load.
constexpr i32 kPad = 16;
constexpr i32 kMaxPadded = 2048;

struct ComponentLine {
    alignas(16) i16 v[kMaxPadded + 2 * kPad];
    const u8* base;
    i32 stride;
    i32 n;

    void Load(const u8* first, i32 step, i32 count) {
        base = first;
        stride = step;
        n = count;
        if (n > kMaxPadded) return;
        for (i32 k = 0; k < kPad; ++k) v[k] = first[0];
        for (i32 i = 0; i < n; ++i) v[kPad + i] = first[i * stride];
        for (i32 k = 0; k < kPad; ++k) v[kPad + n + k] = first[(n - 1) * stride];
    }
    // W[j] = sample e - 1 - j (clamped to the line) in lane j.
    __m128i Window(i32 e) const {
        if (n <= kMaxPadded && e - 8 >= -kPad && e - 1 < n + kPad) {
            __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + kPad + e - 8));
            w = _mm_shuffle_epi32(w, _MM_SHUFFLE(0, 1, 2, 3));
            w = _mm_shufflelo_epi16(w, _MM_SHUFFLE(2, 3, 0, 1));
            return _mm_shufflehi_epi16(w, _MM_SHUFFLE(2, 3, 0, 1));
        }
        alignas(16) i16 w[8];
        for (int j = 0; j < 8; ++j) {
            i32 i = e - 1 - j;
            i = i < 0 ? 0 : (i > n - 1 ? n - 1 : i);
            w[j] = base[i64(i) * stride];
        }
        return _mm_load_si128(reinterpret_cast<const __m128i*>(w));
    }
};

// (S + 1024) >> 11 of the dot product of a window with a row, limited to 0..255.
u8 Filter(__m128i window, const i16* row) {
    const __m128i taps = _mm_load_si128(reinterpret_cast<const __m128i*>(row));
    __m128i sum = _mm_madd_epi16(window, taps);
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
    sum = _mm_add_epi32(sum, _mm_set1_epi32(1024));
    sum = _mm_srai_epi32(sum, 11);
    // Saturate to 0..255 through the two packing steps.
    sum = _mm_packs_epi32(sum, sum);
    sum = _mm_packus_epi16(sum, sum);
    return u8(_mm_cvtsi128_si32(sum) & 0xFF);
}

// The written position of each output: -1 repeats output 0 once before the
// others, +1 drops output 0.
i32 OutputShift(i32 L, i32 M) {
    if (L == 45 && (M == 22 || M == 88)) return -1;
    if (L == 5 && M == 2) return 1;
    return 0;
}

// --- the YCbCr kernel's batched form -------------------------------------------------
// The same sums as Filter(Window(e), row), eight outputs at a time: each
// window is one forward load of the padded line, multiplied by its row with
// the taps reversed (row[7 - k] in lane k), the four partial sums of four
// windows added across in one transpose, then rounded, shifted and limited
// as Filter does. Where each window of a line starts and which row it takes
// is planned once: at load for the resizing maps' widths and tables, per
// call for any other.
constexpr i32 kMaxBatched = 2048;  // outputs of one stream

// One stream's outputs: per output the padded-line index of its window's
// first sample (low 16 bits) and the offset of its reversed row (high 16
// bits), one load for both; `count` rounded up to eight with copies of the
// last output.
struct StreamPlan {
    u32* entry;
    i32 count;

    bool Add(i32 e, i32 p, i32 n) {
        if (e - 8 < -kPad || e - 1 >= n + kPad) return false;
        entry[count] = u32(kPad + e - 8) | (u32(8 * p) << 16);
        ++count;
        return true;
    }
    void Round() {
        for (i32 k = count; k % 8 != 0; ++k) entry[k] = entry[count - 1];
    }
};

// The plan of one set of widths and table: false where a window would lie
// past the padded lines (the per-sample form then does the call).
bool PlanYCbCr(i32 sourceWidth, i32 destinationWidth, i32 phases, i32 step, StreamPlan* luma,
               StreamPlan* chroma) {
    const i32 pairs = destinationWidth / 2;
    if (sourceWidth > kMaxPadded || 2 * pairs > kMaxBatched || phases > 45 || pairs == 0) return false;
    const i32 shift = OutputShift(phases, step);
    luma->count = chroma->count = 0;
    Stream ls{phases, step, 0, 0};
    Stream cs{phases, step, 0, 0};
    ls.Start();
    cs.Start();
    if (shift > 0) {
        ls.Advance();
        cs.Advance();
    }
    for (i32 k = 0; k < pairs; ++k) {
        if (!chroma->Add(cs.e, cs.p, sourceWidth / 2)) return false;
        if (!(shift < 0 && k == 0)) cs.Advance();
        if (!luma->Add(ls.e, ls.p, sourceWidth)) return false;
        if (!(shift < 0 && k == 0)) ls.Advance();
        if (!luma->Add(ls.e, ls.p, sourceWidth)) return false;
        ls.Advance();
    }
    luma->Round();
    chroma->Round();
    return true;
}

void ReverseRows(const i16* filter, i32 phases, i16* reversed) {
    for (i32 p = 0; p < phases; ++p)
        for (i32 k = 0; k < 8; ++k) reversed[8 * p + k] = filter[8 * p + 7 - k];
}

inline __m128i Product(const i16* v, const i16* reversed, u32 entry) {
    return _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + (entry & 0xFFFFu))),
                          _mm_load_si128(reinterpret_cast<const __m128i*>(reversed + (entry >> 16))));
}

inline __m128i SumsOfFour(const i16* v, const i16* reversed, const u32* entry) {
    const __m128i m0 = Product(v, reversed, entry[0]);
    const __m128i m1 = Product(v, reversed, entry[1]);
    const __m128i m2 = Product(v, reversed, entry[2]);
    const __m128i m3 = Product(v, reversed, entry[3]);
    const __m128i t0 = _mm_add_epi32(_mm_unpacklo_epi32(m0, m1), _mm_unpackhi_epi32(m0, m1));
    const __m128i t1 = _mm_add_epi32(_mm_unpacklo_epi32(m2, m3), _mm_unpackhi_epi32(m2, m3));
    const __m128i sum = _mm_add_epi32(_mm_unpacklo_epi64(t0, t1), _mm_unpackhi_epi64(t0, t1));
    return _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(1024)), 11);
}

// All outputs of one stream into `out` (count rounded up to eight bytes).
void FilterStream(const i16* v, const i16* reversed, const StreamPlan& plan, u8* out) {
    for (i32 k = 0; k < plan.count; k += 8) {
        const __m128i a = SumsOfFour(v, reversed, plan.entry + k);
        const __m128i b = SumsOfFour(v, reversed, plan.entry + k + 4);
        const __m128i words = _mm_packs_epi32(a, b);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(words, words));
    }
}

// The padded 16-bit lines of luma, Cb and Cr of one packed 4:2:2 line, as
// ComponentLine::Load makes them, eight pixels per step.
void LoadYCbCrLines(const u8* src, i32 width, u8 layoutFlag, i16* y, i16* cb, i16* cr) {
    const i32 lumaOffset = layoutFlag ? 1 : 0;
    const i32 cbOffset = layoutFlag ? 0 : 1;
    const i32 pairs = width / 2;
    i16* yv = y + kPad;
    i16* cbv = cb + kPad;
    i16* crv = cr + kPad;
    const __m128i low = _mm_set1_epi16(0x00FF);
    auto split = [&](const u8* at, __m128i* luma, __m128i* b, __m128i* r) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        *luma = layoutFlag ? _mm_srli_epi16(in, 8) : _mm_and_si128(in, low);
        const __m128i chroma = layoutFlag ? _mm_and_si128(in, low) : _mm_srli_epi16(in, 8);
        *b = _mm_srai_epi32(_mm_slli_epi32(chroma, 16), 16);
        *r = _mm_srai_epi32(chroma, 16);
    };
    i32 x = 0;
    for (; x + 16 <= width; x += 16) {
        __m128i l0, b0, r0, l1, b1, r1;
        split(src + 2 * x, &l0, &b0, &r0);
        split(src + 2 * x + 16, &l1, &b1, &r1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(yv + x), l0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(yv + x + 8), l1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cbv + x / 2), _mm_packs_epi32(b0, b1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(crv + x / 2), _mm_packs_epi32(r0, r1));
    }
    for (; x + 8 <= width; x += 8) {
        __m128i l0, b0, r0;
        split(src + 2 * x, &l0, &b0, &r0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(yv + x), l0);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(cbv + x / 2), _mm_packs_epi32(b0, b0));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(crv + x / 2), _mm_packs_epi32(r0, r0));
    }
    for (; x < width; ++x) yv[x] = src[2 * x + lumaOffset];
    for (i32 i = (width & ~7) / 2; i < pairs; ++i) {
        cbv[i] = src[4 * i + cbOffset];
        crv[i] = src[4 * i + cbOffset + 2];
    }
    // kPad copies of each end, two stores each.
    auto pad = [](i16* at, i16 value) {
        const __m128i v = _mm_set1_epi16(value);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 8), v);
    };
    static_assert(kPad == 16, "two stores of eight samples per end");
    pad(y, yv[0]);
    pad(cb, cbv[0]);
    pad(cr, crv[0]);
    pad(yv + width, yv[width - 1]);
    pad(cbv + pairs, cbv[pairs - 1]);
    pad(crv + pairs, crv[pairs - 1]);
}

void ResampleYCbCrPlanned(const u8* source, u8* destination, i32 lines, i32 sourceWidth, i32 destinationWidth,
                          const i16* reversed, const StreamPlan& luma, const StreamPlan& chroma, u8 layoutFlag) {
    const i32 pairs = destinationWidth / 2;
    alignas(16) i16 y[kMaxPadded + 2 * kPad], cb[kMaxPadded / 2 + 2 * kPad], cr[kMaxPadded / 2 + 2 * kPad];
    alignas(16) u8 yOut[kMaxBatched + 16], cbOut[kMaxBatched / 2 + 16], crOut[kMaxBatched / 2 + 16];
    for (i32 line = 0; line < lines; ++line) {
        const u8* src = source + i64(line) * 2 * sourceWidth;
        u8* dst = destination + i64(line) * 2 * destinationWidth;
        LoadYCbCrLines(src, sourceWidth, layoutFlag, y, cb, cr);
        FilterStream(y, reversed, luma, yOut);
        FilterStream(cb, reversed, chroma, cbOut);
        FilterStream(cr, reversed, chroma, crOut);
        i32 k = 0;
        for (; k + 8 <= pairs; k += 8) {
            const __m128i c = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cbOut + k)),
                                                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(crOut + k)));
            const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(yOut + 2 * k));
            const __m128i lo = layoutFlag ? _mm_unpacklo_epi8(c, l) : _mm_unpacklo_epi8(l, c);
            const __m128i hi = layoutFlag ? _mm_unpackhi_epi8(c, l) : _mm_unpackhi_epi8(l, c);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * k), lo);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * k + 16), hi);
        }
        for (; k < pairs; ++k) {
            u8* out = dst + 4 * k;
            if (layoutFlag) {
                out[0] = cbOut[k];
                out[1] = yOut[2 * k];
                out[2] = crOut[k];
                out[3] = yOut[2 * k + 1];
            } else {
                out[0] = yOut[2 * k];
                out[1] = cbOut[k];
                out[2] = yOut[2 * k + 1];
                out[3] = crOut[k];
            }
        }
    }
}

// The plans of the resizing maps' widths and tables, made at load.
struct KnownPlan {
    const ResampleFilter* filter;
    i32 from, to;
    bool ready;
    alignas(16) i16 reversed[45 * 8];
    std::vector<u32> lumaEntries, chromaEntries;
    StreamPlan luma, chroma;

    KnownPlan(const ResampleFilter* f, i32 source, i32 destination)
        : filter(f),
          from(source),
          to(destination),
          ready(false),
          reversed{},
          lumaEntries(size_t(destination) + 8),
          chromaEntries(size_t(destination) / 2 + 8) {
        luma = {lumaEntries.data(), 0};
        chroma = {chromaEntries.data(), 0};
        ReverseRows(f->Rows(), i32(f->phases), reversed);
        ready = PlanYCbCr(source, destination, i32(f->phases), i32(f->step), &luma, &chroma);
    }
};

const KnownPlan kKnownPlans[] = {
    {&ResampleFilter720To352, 720, 352}, {&ResampleFilter720To288, 720, 288}, {&ResampleFilter352To720, 352, 720},
    {&ResampleFilter288To720, 288, 720}, {&ResampleFilter352To360, 352, 360}, {&ResampleFilter288To360, 288, 360},
    {&ResampleFilter352To180, 352, 180}, {&ResampleFilter288To180, 288, 180}, {&ResampleFilter720To180, 720, 180},
};

// The batched YCbCr kernel; false (nothing written) where a line or a
// window lies outside what it handles, for the per-sample form to do.
bool ResampleYCbCrBatched(const u8* source, u8* destination, i32 lines, i32 sourceWidth,
                          i32 destinationWidth, const i16* filter, i32 phases, i32 step, u8 layoutFlag) {
    for (const KnownPlan& k : kKnownPlans)
        if (k.ready && k.filter->Rows() == filter && i32(k.filter->phases) == phases &&
            i32(k.filter->step) == step && k.from == sourceWidth && k.to == destinationWidth) {
            ResampleYCbCrPlanned(source, destination, lines, sourceWidth, destinationWidth, k.reversed, k.luma,
                                 k.chroma, layoutFlag);
            return true;
        }
    u32 lumaEntries[kMaxBatched + 8], chromaEntries[kMaxBatched / 2 + 8];
    StreamPlan luma{lumaEntries, 0}, chroma{chromaEntries, 0};
    if (!PlanYCbCr(sourceWidth, destinationWidth, phases, step, &luma, &chroma)) return false;
    alignas(16) i16 reversed[45 * 8];
    ReverseRows(filter, phases, reversed);
    ResampleYCbCrPlanned(source, destination, lines, sourceWidth, destinationWidth, reversed, luma, chroma,
                         layoutFlag);
    return true;
}

}  // namespace

i32 ResampleLine7TapYCbCr(const u8* source, u8* destination, i32 lines, i32 sourceWidth,
                          i32 destinationWidth, const i16* filter, i32 phases, i32 step, i32,
                          u8 layoutFlag) {
    if (lines <= 0 || sourceWidth < 2 || destinationWidth < 2 || phases < 1 || step < 1 ||
        step > 8 * phases || filter == nullptr)
        return 0;
    if (ResampleYCbCrBatched(source, destination, lines, sourceWidth, destinationWidth, filter, phases, step,
                             layoutFlag))
        return 0;
    const i32 shift = OutputShift(phases, step);
    const i32 lumaOffset = layoutFlag ? 1 : 0;
    const i32 cbOffset = layoutFlag ? 0 : 1;
    const i32 pairs = destinationWidth / 2;
    for (i32 line = 0; line < lines; ++line) {
        const u8* src = source + i64(line) * 2 * sourceWidth;
        u8* dst = destination + i64(line) * 2 * destinationWidth;
        ComponentLine y, cb, cr;
        y.Load(src + lumaOffset, 2, sourceWidth);
        cb.Load(src + cbOffset, 4, sourceWidth / 2);
        cr.Load(src + cbOffset + 2, 4, sourceWidth / 2);
        Stream luma{phases, step, 0, 0};
        Stream chroma{phases, step, 0, 0};
        luma.Start();
        chroma.Start();
        if (shift > 0) {
            luma.Advance();
            chroma.Advance();
        }
        for (i32 k = 0; k < pairs; ++k) {
            const i16* chromaRow = filter + 8 * chroma.p;
            const u8 cbv = Filter(cb.Window(chroma.e), chromaRow);
            const u8 crv = Filter(cr.Window(chroma.e), chromaRow);
            if (!(shift < 0 && k == 0)) chroma.Advance();
            const u8 ya = Filter(y.Window(luma.e), filter + 8 * luma.p);
            if (!(shift < 0 && k == 0)) luma.Advance();
            const u8 yb = Filter(y.Window(luma.e), filter + 8 * luma.p);
            luma.Advance();
            u8* out = dst + 4 * k;
            if (layoutFlag) {
                out[0] = cbv;
                out[1] = ya;
                out[2] = crv;
                out[3] = yb;
            } else {
                out[0] = ya;
                out[1] = cbv;
                out[2] = yb;
                out[3] = crv;
            }
        }
    }
    return 0;
}

i32 ResampleLine7TapRGB(const u8* source, u8* destination, i32 lines, i32 sourceWidth,
                        i32 destinationWidth, const i16* filter, i32 phases, i32 step, i32,
                        u8 layoutFlag) {
    if (lines <= 0 || sourceWidth < 1 || destinationWidth < 1 || phases < 1 || step < 1 ||
        step > 8 * phases || filter == nullptr)
        return 0;
    const i32 blue = layoutFlag ? 3 : 0;
    const i32 green = layoutFlag ? 2 : 1;
    const i32 red = layoutFlag ? 1 : 2;
    const i32 alpha = layoutFlag ? 0 : 3;
    for (i32 line = 0; line < lines; ++line) {
        const u8* src = source + i64(line) * 4 * sourceWidth;
        u8* dst = destination + i64(line) * 4 * destinationWidth;
        i32 first = 0;
        if (phases > step) {
            std::memcpy(dst, src, 4);
            dst[alpha] = 255;
            first = 1;
        }
        ComponentLine b, g, r;
        b.Load(src + blue, 4, sourceWidth);
        g.Load(src + green, 4, sourceWidth);
        r.Load(src + red, 4, sourceWidth);
        Stream s{phases, step, 0, 0};
        s.Start();
        for (i32 k = first; k < destinationWidth; ++k) {
            u8* out = dst + 4 * k;
            const i16* row = filter + 8 * s.p;
            out[blue] = Filter(b.Window(s.e), row);
            out[green] = Filter(g.Window(s.e), row);
            out[red] = Filter(r.Window(s.e), row);
            out[alpha] = 255;
            s.Advance();
        }
    }
    return 0;
}
