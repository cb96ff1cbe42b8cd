// The scalar ten-bit planar conversion of the 10-in-16-bit RGB family
// (CBaseDCTOutputFormatter_RGB_USHORT_10_6_10BitIn::ConvertFromPlanar) on
// random ten-bit planes, against references written here from its
// arithmetic: the 4:2:2 lines (`width` pixels, placed by the field order) and the quarter-step 4:2:0 band of line pairs. Planes hold
// only the samples a call may read and start off 16-byte boundaries; the
// picture is guarded, and every word outside the written pixels must stay
// as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "transform/dct/dct_test_util.h"
#include "transform/rgb16_out/rgb_word_test_util.h"

using dcttest::Guarded;
using dcttest::Random;

namespace {

constexpr u16 kUntouched = 0xBEEF;

struct Weights10 {
    int r, gb, gr, b;
};
Weights10 WeightsFor(bool rec601) {
    return rec601 ? Weights10{22458, 5512, 11439, 28384} : Weights10{25226, 3001, 7499, 29724};
}

int Clamp10(int v) { return std::max(0, std::min(1023, v)); }

// One pixel's four words in component order 4 (A R G B) or 8 (B G R A).
void Put(u16* px, u32 order, int r, int g, int b) {
    const u16 w[3] = {u16(Clamp10(r) << 6), u16(Clamp10(g) << 6), u16(Clamp10(b) << 6)};
    if (order == 8) {
        px[0] = w[2], px[1] = w[1], px[2] = w[0], px[3] = 65535;
    } else {
        px[0] = 65535, px[1] = w[0], px[2] = w[1], px[3] = w[2];
    }
}

// The chroma (Cb, Cr) of each pixel of a line as an operation forms it from
// rows a and b: their vertical mean rounded up to a ten-bit sample
// (`roundedRows`) or exact; the odd pixel's horizontal mean of two samples
// exact, or rounded down to a sample (`flooredPairs`); pixel 15 of each
// group of 16 (`groups`) and the line's last pair alone.
std::vector<std::pair<double, double>> ChromaOfLine(const u16* cbA, const u16* cbB, const u16* crA, const u16* crB,
                                                    u32 width, bool roundedRows, bool flooredPairs, bool groups) {
    auto row = [&](const u16* a, const u16* b, u32 k) {
        return roundedRows ? double((a[k] + b[k] + 1) >> 1) : (a[k] + b[k]) / 2.0;
    };
    const u32 pairs = (width + 1) / 2;
    std::vector<std::pair<double, double>> c;
    for (u32 p = 0; p < width; ++p) {
        const u32 k = p / 2;
        const bool alone = p % 2 == 0 || k + 1 >= pairs || (groups && p % 16 == 15);
        const u32 kn = alone ? k : k + 1;
        double cb = (row(cbA, cbB, k) + row(cbA, cbB, kn)) / 2, cr = (row(crA, crB, k) + row(crA, crB, kn)) / 2;
        if (flooredPairs) cb = std::floor(cb), cr = std::floor(cr);
        c.push_back({cb, cr});
    }
    return c;
}

// Each R, G and B word of a line against the studio-range conversion in
// doubles, from Kr and Kb (the chroma weights scaled by 219/224, luma
// unscaled), of its ten-bit Y and chroma: within `tol` of 64 times the exact
// value, clamped to 0 .. `maxWord` (65472, ten bits in the top of the word,
// or 65535). The Q14 weights themselves stand up to 2
// words off the exact ones at the chroma extremes.
void ExpectStudio(const u16* line, const u16* y, const std::vector<std::pair<double, double>>& chroma, bool rec601,
                  u32 order, double tol, const std::string& what, double maxWord = 65472) {
    const double kr = rec601 ? 0.299 : 0.2126, kb = rec601 ? 0.114 : 0.0722, kg = 1 - kr - kb, s = 219.0 / 224.0;
    for (std::size_t p = 0; p < chroma.size(); ++p) {
        const double u = chroma[p].first - 512, v = chroma[p].second - 512;
        const double rgb[3] = {y[p] + 2 * (1 - kr) * s * v, y[p] - 2 * kb * (1 - kb) / kg * s * u - 2 * kr * (1 - kr) / kg * s * v,
                               y[p] + 2 * (1 - kb) * s * u};
        const u16* px = line + 4 * p;
        const int got[3] = {order == 8 ? px[2] : px[1], order == 8 ? px[1] : px[2], order == 8 ? px[0] : px[3]};
        for (int k = 0; k < 3; ++k) {
            const double want = std::max(0.0, std::min(maxWord, 64 * rgb[k]));
            ASSERT_LE(std::abs(got[k] - want), tol) << what << " pixel " << p << " component " << k;
        }
    }
}

// A 4:2:2 line of n pixels: pixel 2k takes chroma k; pixel 2k + 1 the floored
// mean of k and k + 1, except pixel 15 of each group of 16 and the line's
// last pair, which take k alone. Components (Y 16384 + weighted chroma
// - 512 + 8192) >> 14, clamped to ten bits, shifted by 6; alpha opaque.
void Line422(u16* out, const u16* y, const u16* cb, const u16* cr, u32 n, const Weights10& w, u32 order) {
    const u32 pairs = (n + 1) / 2;
    for (u32 p = 0; p < n; ++p) {
        const u32 k = p / 2;
        int b = cb[k], r = cr[k];
        if (p % 2 == 1 && p % 16 != 15 && k + 1 < pairs) {
            b = (b + cb[k + 1]) >> 1;
            r = (r + cr[k + 1]) >> 1;
        }
        const int l = y[p] * 16384 + 8192;
        Put(out + 4 * p, order, (l + w.r * (r - 512)) >> 14, (l - w.gb * (b - 512) - w.gr * (r - 512)) >> 14,
            (l + w.b * (b - 512)) >> 14);
    }
}

// A 4:2:0 line of w pixels from chroma rows a and b (the rounded-up mean of
// the two, or a alone): luma 4 y (from 16 y as a 16-bit value, plus 2, >> 2),
// chroma 16 (c - 512) as a 16-bit value, terms (c x weight) >> 16, each
// component (luma + term) >> 2; the odd pixel of a pair takes the rounded-up
// mean of its pair's and the next pair's terms, the line's last pair its own.
void Line420(u16* out, const u16* y, const u16* cbA, const u16* cbB, const u16* crA, const u16* crB, u32 width,
             const Weights10& w, u32 order) {
    const u32 pairs = (width + 1) / 2;
    struct T {
        int r, g, b;
    };
    auto terms = [&](u32 k) {
        const int cb = i16(u16(16 * (((cbA[k] + cbB[k] + 1) >> 1) - 512)));
        const int cr = i16(u16(16 * (((crA[k] + crB[k] + 1) >> 1) - 512)));
        return T{(cr * w.r) >> 16, (cb * w.gb + cr * w.gr) >> 16, (cb * w.b) >> 16};
    };
    for (u32 p = 0; p < width; ++p) {
        const u32 k = p / 2;
        T t = terms(k);
        if (p % 2 == 1 && k + 1 < pairs) {
            const T n = terms(k + 1);
            t = {(t.r + n.r + 1) >> 1, (t.g + n.g + 1) >> 1, (t.b + n.b + 1) >> 1};
        }
        const int yq = (i16(u16(16 * y[p])) + 2) >> 2;
        Put(out + 4 * p, order, (yq + t.r) >> 2, (yq - t.g) >> 2, (yq + t.b) >> 2);
    }
}

// The chroma rows (a, b) of each line a 4:2:0 call of n lines writes; a row
// -9 marks a line it does not write. Line pairs only (N = n / 2): chroma on
// even lines (phase 0) with the last odd line taking row N - 1 alone at the
// bottom edge, or on odd lines (phase 1) with line 0 taking row 0 alone at
// the top edge, also when the call has that one line only.
std::vector<std::pair<int, int>> Plan420(u32 n, u32 phase, u32 top, u32 bottom) {
    std::vector<std::pair<int, int>> plan(n, {-9, -9});
    const int N = int(n / 2);
    if (phase == 0) {
        for (int j = 0; j < N; ++j) {
            plan[2 * j] = {j, j};
            plan[2 * j + 1] = {j, j + 1};
        }
        if (bottom != 0 && N > 0) plan[2 * N - 1] = {N - 1, N - 1};
    } else {
        for (int j = 0; j < N; ++j) {
            plan[2 * j + 1] = {j, j};
            plan[2 * j] = {j - 1, j};
        }
        if (top != 0 && n > 0) plan[0] = {0, 0};
    }
    return plan;
}

std::vector<u16> RandomSamples(Random& rnd, std::size_t count) {
    std::vector<u16> v(count + 1);  // one more: the plane starts one sample in
    for (u16& s : v) s = u16(rnd.Int(0, 1023));
    return v;
}

// Random planes of a 4:2:0 call of n lines by its plan: luma lines 2 x width
// samples apart up to the last line written, chroma rows width samples apart
// from row -1 up to the last one read (that one only its pairs long);
// `cb0` and `cr0` point at row 0.
struct Band420 {
    std::vector<std::pair<int, int>> plan;
    std::vector<u16> y, cb, cr;
    const u16* cb0;
    const u16* cr0;
    Band420(Random& rnd, u32 width, u32 n, u32 phase, u32 top, u32 bottom) : plan(Plan420(n, phase, top, bottom)) {
        int lastLine = -1, lastRow = -1;
        for (u32 k = 0; k < n; ++k)
            if (plan[k].first != -9) {
                lastLine = int(k);
                lastRow = std::max(lastRow, plan[k].second);
            }
        y = RandomSamples(rnd, lastLine < 0 ? 0 : std::size_t(2 * width) * lastLine + width);
        const std::size_t chroma = lastRow < 0 ? width : std::size_t(width) * (lastRow + 1) + (width + 1) / 2;
        cb = RandomSamples(rnd, chroma);
        cr = RandomSamples(rnd, chroma);
        cb0 = cb.data() + 1 + width;
        cr0 = cr.data() + 1 + width;
    }
    // Writes line k of the plan with `line`(luma, cbA, cbB, crA, crB).
    template <class LineFn>
    void ForEachLine(u32 width, LineFn&& line) const {
        for (std::size_t k = 0; k < plan.size(); ++k) {
            if (plan[k].first == -9) continue;
            const std::ptrdiff_t a = std::ptrdiff_t(width) * plan[k].first, b = std::ptrdiff_t(width) * plan[k].second;
            line(k, y.data() + 1 + std::size_t(2 * width) * k, cb0 + a, cb0 + b, cr0 + a, cr0 + b);
        }
    }
};

std::unique_ptr<CDCTOutputFormatter> Make(u16 width, u32 sampling, u32 order, bool rec601, u32 fieldOrder) {
    auto f = std::make_unique<CBaseDCTOutputFormatter_RGB_USHORT_10_6_10BitIn>();
    FormatterInfo_t info = rgbw_test::WordInfo(width, 12, order);
    info.chromaSubSampling = sampling;
    info.use601Matrix = rec601 ? 1 : 0;
    info.fieldOrder = fieldOrder;
    info.singleField = 0;
    EXPECT_EQ(f->Init(info), 0);
    return f;
}

void ExpectPicture(const Guarded<u16>& got, const std::vector<u16>& want, const std::string& what) {
    ASSERT_TRUE(got.GuardsIntact()) << what;
    for (std::size_t i = 0; i < want.size(); ++i)
        ASSERT_EQ(got.data()[i], want[i]) << what << " word " << i;
}

}  // namespace

// 4:2:2: lines of `width` pixels at any row bytes P (or 8 x width), the
// planes' lines back to back at that count and ending right after the last
// one; a call of at most one line goes to
// startLine x P, more lines to the fields of the field order (interleaved:
// line pairs 2P apart; fields 4 and 8: the even and odd lines of the call in
// the upper and lower half of the picture, one P apart).
TEST(Rgb10TenBitPlanar, FourTwoTwoLinesAgainstTheReference) {
    Random rnd(14103);
    const u32 lines = 12;
    for (u32 width = 16; width <= 80; ++width)
        for (u32 pitchCase = 0; pitchCase < 3; ++pitchCase)
            for (u32 fieldOrder : {1u, 4u, 8u})
                for (u32 n = 0; n <= 5; ++n) {
                    const bool rec601 = (width + n) % 2 == 0;
                    const u32 order = (width / 2) % 2 == 0 ? 4 : 8;
                    const u32 rowBytes2 = pitchCase == 0 ? 0 : pitchCase == 1 ? 8 * width + 4 : 8 * (width + 3);
                    const u32 P = rowBytes2 != 0 ? rowBytes2 : 8 * width, pixels = width;
                    const u32 start = u32(rnd.Int(0, 2));
                    const std::string what = "width " + std::to_string(width) + " P " + std::to_string(P) +
                                             " field order " + std::to_string(fieldOrder) + " n " +
                                             std::to_string(n) + " start " + std::to_string(start);
                    auto f = Make(u16(width), 1, order, rec601, fieldOrder);
                    if (rowBytes2 != 0) f->SetLineStrides(rowBytes2);
                    const u32 half = (pixels + 1) / 2;
                    const std::vector<u16> y = RandomSamples(rnd, std::size_t(pixels) * n);
                    const std::vector<u16> cb = RandomSamples(rnd, std::size_t(half) * n);
                    const std::vector<u16> cr = RandomSamples(rnd, std::size_t(half) * n);
                    // Picture: `lines` rows of P bytes, the first one word in.
                    const std::size_t words = (std::size_t(lines) * P) / 2 + 1;
                    Guarded<u16> pic(words, kUntouched);
                    std::vector<u16> want(words, kUntouched);
                    const bool fields = n > 1 && fieldOrder != 1;
                    for (u32 k = 0; k < n; ++k) {
                        std::size_t at;  // bytes from the picture start
                        if (!fields) {
                            at = std::size_t(start + k) * P;
                        } else {
                            const std::size_t nearField = std::size_t(start / 2) * P;
                            const std::size_t farField = nearField + std::size_t(lines / 2) * P;
                            const bool even = k % 2 == 0;
                            at = ((even == (fieldOrder == 4)) ? nearField : farField) + std::size_t(k / 2) * P;
                        }
                        const u16* yk = y.data() + 1 + std::size_t(pixels) * k;
                        const u16* bk = cb.data() + 1 + std::size_t(half) * k;
                        const u16* rk = cr.data() + 1 + std::size_t(half) * k;
                        Line422(want.data() + 1 + at / 2, yk, bk, rk, pixels, WeightsFor(rec601), order);
                        // The reference rounds to the nearest ten-bit step (32 words).
                        ASSERT_NO_FATAL_FAILURE(ExpectStudio(want.data() + 1 + at / 2, yk,
                                                             ChromaOfLine(bk, bk, rk, rk, pixels, false, true, true),
                                                             rec601, order, 32 + 2, what));
                    }
                    ASSERT_EQ(f->ConvertFromPlanar(y.data() + 1, cb.data() + 1, cr.data() + 1, pic.data() + 1, start,
                                                   n, nullptr),
                              0)
                        << what;
                    ASSERT_NO_FATAL_FAILURE(ExpectPicture(pic, want, what));
                    EXPECT_EQ(f->fieldOrder, fieldOrder) << what;
                    EXPECT_EQ(f->linePitch, 0u) << what << ": no member is written";
                }
}

// 4:2:0: luma line k 2 x width samples after the plane start, chroma rows
// width samples apart (row -1 just before the plane's start), output line k
// k x line step x row bytes after dst; every line order and edge flag, line
// counts 0 to 5, both weight sets (the 4:2:0 path honours use601Matrix).
TEST(Rgb10TenBitPlanar, FourTwoZeroBandsAgainstTheReference) {
    Random rnd(14104);
    for (u32 width = 16; width <= 80; ++width)
        for (u32 phase : {0u, 1u})
            for (u32 top : {0u, 1u})
                for (u32 bottom : {0u, 1u})
                    for (u32 n = 0; n <= 5; ++n) {
                        const bool rec601 = (width + n + top) % 2 == 0;
                        const u32 order = (width + bottom) % 2 == 0 ? 4 : 8;
                        const u8 lineStep = u8(1 + (width + phase) % 2);
                        const u32 rowBytes2 = 8 * width + 4 + 8 * (width % 3);
                        const std::string what = "width " + std::to_string(width) + " phase " +
                                                 std::to_string(phase) + " top " + std::to_string(top) +
                                                 " bottom " + std::to_string(bottom) + " n " + std::to_string(n) +
                                                 " step " + std::to_string(lineStep);
                        auto f = Make(u16(width), 256, order, rec601, 4);
                        f->SetLineStrides(rowBytes2);
                        const Band420 band(rnd, width, n, phase, top, bottom);
                        const std::size_t lineWords = std::size_t(lineStep) * rowBytes2 / 2;
                        const std::size_t words = lineWords * 6 + 1;
                        Guarded<u16> pic(words, kUntouched);
                        std::vector<u16> want(words, kUntouched);
                        band.ForEachLine(width, [&](std::size_t k, const u16* y, const u16* cbA, const u16* cbB,
                                                    const u16* crA, const u16* crB) {
                            Line420(want.data() + 1 + lineWords * k, y, cbA, cbB, crA, crB, width, WeightsFor(rec601),
                                    order);
                            // Quarter steps, each term and the result rounded down: within
                            // one and a half ten-bit steps.
                            ASSERT_NO_FATAL_FAILURE(ExpectStudio(want.data() + 1 + lineWords * k, y,
                                                                 ChromaOfLine(cbA, cbB, crA, crB, width, true, false, false),
                                                                 rec601, order, 96, what));
                        });
                        PlanarCall_t call;
                        call.chromaPerLine = 2;
                        call.chromaPhase = phase;
                        call.topEdge = top;
                        call.bottomEdge = bottom;
                        call.lineStep = lineStep;
                        // Pointers into planes that may hold no sample: the call reads none.
                        ASSERT_EQ(f->ConvertFromPlanar(band.y.data() + 1, band.cb0, band.cr0, pic.data() + 1, 7, n, &call),
                                  0)
                            << what;
                        ASSERT_NO_FATAL_FAILURE(ExpectPicture(pic, want, what));
                        EXPECT_EQ(f->fieldOrder, 4u) << what;
                    }
}

// --- The SSE2 ten-bit operation of both families -----------------------------------------

namespace {

// One line of the SSE2 ten-bit operation (the 16-bit family's, and the
// 10-in-16 family's with each word cut to its top ten bits): chroma c'
// = (64 C mod 65536) - 32768, products kR = cR c'r, kG = cGb c'b + cGr c'r,
// kB = cB c'b; luma (64 Y mod 65536) x 16384; the odd pixel of a pair takes
// the floored mean of its pair's and the next pair's products, except pixel
// 15 of each group of 16 and the line's last pair; each component (luma +-
// product + 8192) >> 14 clamped to 0..65535. Chroma rows a and b are
// averaged first, (a + b + 1) >> 1.
void LineSse2(u16* out, const u16* y, const u16* cbA, const u16* cbB, const u16* crA, const u16* crB, u32 width,
              const Weights10& w, u32 order, bool tenBitWords) {
    const u32 pairs = (width + 1) / 2;
    struct K {
        i64 r, g, b;
    };
    auto products = [&](u32 k) {
        const i64 cb = i64(u16(((cbA[k] + cbB[k] + 1) >> 1) << 6)) - 32768;
        const i64 cr = i64(u16(((crA[k] + crB[k] + 1) >> 1) << 6)) - 32768;
        return K{w.r * cr, w.gb * cb + w.gr * cr, w.b * cb};
    };
    auto floorHalf = [](i64 v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); };
    auto word = [&](i64 v) {
        const i64 c = std::max<i64>(0, std::min<i64>(65535, v >= 0 ? v >> 14 : -((-v + 16383) >> 14)));
        return u16(tenBitWords ? (c & 0xFFC0) : c);
    };
    for (u32 p = 0; p < width; ++p) {
        const u32 k = p / 2;
        K t = products(k);
        if (p % 2 == 1 && p % 16 != 15 && k + 1 < pairs) {
            const K n = products(k + 1);
            t = {floorHalf(t.r + n.r), floorHalf(t.g + n.g), floorHalf(t.b + n.b)};
        }
        const i64 l = i64(u16(y[p] << 6)) * 16384 + 8192;
        const u16 r = word(l + t.r), g = word(l - t.g), b = word(l + t.b);
        u16* px = out + 4 * p;
        if (order == 8) {
            px[0] = b, px[1] = g, px[2] = r, px[3] = 65535;
        } else {
            px[0] = 65535, px[1] = r, px[2] = g, px[3] = b;
        }
    }
}

// One line of the 16-bit family's scalar ten-bit operation: samples widened
// to (64 s) mod 65536; the vertical mean of two rows and the odd pixel's mean
// of two samples exact (half the sums of the widened values), then centred on
// 32768; (16384 Y + weighted chroma + 8192) >> 14 clamped to 0..65535.
// Pixel 15 of each group of 16 takes its own sample on 4:2:2 lines
// (`groups`), and the line's last pair always does.
void LineExact(u16* out, const u16* y, const u16* cbA, const u16* cbB, const u16* crA, const u16* crB, u32 width,
               const Weights10& w, u32 order, bool groups) {
    const u32 pairs = (width + 1) / 2;
    auto wide = [](u16 s) { return i64(u16(s << 6)); };
    for (u32 p = 0; p < width; ++p) {
        const u32 k = p / 2;
        const bool alone = p % 2 == 0 || k + 1 >= pairs || (groups && p % 16 == 15);
        const u32 kn = alone ? k : k + 1;
        // Four widened samples (two rows, two positions) over 4: exact.
        const i64 cb = (wide(cbA[k]) + wide(cbB[k]) + wide(cbA[kn]) + wide(cbB[kn])) / 4 - 32768;
        const i64 cr = (wide(crA[k]) + wide(crB[k]) + wide(crA[kn]) + wide(crB[kn])) / 4 - 32768;
        const i64 l = 16384 * wide(y[p]) + 8192;
        auto word = [](i64 v) { return u16(std::max<i64>(0, std::min<i64>(65535, v >= 0 ? v >> 14 : -((-v + 16383) >> 14)))); };
        const u16 r = word(l + w.r * cr), g = word(l - w.gb * cb - w.gr * cr), b = word(l + w.b * cb);
        u16* px = out + 4 * p;
        if (order == 8) {
            px[0] = b, px[1] = g, px[2] = r, px[3] = 65535;
        } else {
            px[0] = 65535, px[1] = r, px[2] = g, px[3] = b;
        }
    }
}

// The classes of the test: the SSE2 twins of the 16-bit and 10-in-16
// families and the 16-bit family's scalar twin.
enum class TenBitClass { kSse2Words16, kSse2Words10, kScalarWords16 };
std::unique_ptr<CDCTOutputFormatter> MakeTenBitClass(TenBitClass c) {
    if (c == TenBitClass::kSse2Words10) return std::make_unique<COptDCTOutputFormatter_RGB_USHORT_10_6_10BitIn>();
    if (c == TenBitClass::kSse2Words16) return std::make_unique<COptDCTOutputFormatter_RGB_SHORT_10BitIn>();
    return std::make_unique<CBaseDCTOutputFormatter_RGB_SHORT_10BitIn>();
}
const char* Name(TenBitClass c) {
    return c == TenBitClass::kSse2Words16 ? "16-bit sse2" : c == TenBitClass::kSse2Words10 ? "10-in-16 sse2" : "16-bit scalar";
}
// A line of the class's reference.
// A line of the class's reference, which also lies within the class's
// output quantum of the studio-range conversion in doubles: 16-bit words
// rounded to the nearest, 10-in-16 words cut to ten bits (below by up to 64).
void RefLine(TenBitClass c, u16* out, const u16* y, const u16* cbA, const u16* cbB, const u16* crA, const u16* crB,
             u32 width, const Weights10& w, u32 order, bool fourTwoTwo, const std::string& what) {
    const bool scalar = c == TenBitClass::kScalarWords16;
    if (scalar) LineExact(out, y, cbA, cbB, crA, crB, width, w, order, fourTwoTwo);
    else LineSse2(out, y, cbA, cbB, crA, crB, width, w, order, c == TenBitClass::kSse2Words10);
    ExpectStudio(out, y, ChromaOfLine(cbA, cbB, crA, crB, width, !scalar, false, fourTwoTwo || !scalar), w.r == 22458,
                 order, c == TenBitClass::kSse2Words10 ? 64 + 2 : 0.5 + 2, what,
                 c == TenBitClass::kSse2Words10 ? 65472 : 65535);
}

}  // namespace

// The SSE2 twins of both families and the 16-bit scalar twin, both
// arrangements on random planes, every width from 16 to 80 (the tail after
// the last whole group takes the same arithmetic), line counts 0 to 5 under
// every line order and edge flag, both weight sets, unaligned planes and
// lines in a guarded picture; the SSE2 4:2:0 lines are the row bytes rounded
// down to 16-byte units apart, times the line step, or the row bytes where
// those units would not hold a line of an odd width; the scalar lines are
// the row bytes apart.
TEST(RgbWordTenBitLines, SseAndScalarTwinsAgainstTheReference) {
    Random rnd(13107);
    for (TenBitClass kind : {TenBitClass::kSse2Words16, TenBitClass::kSse2Words10, TenBitClass::kScalarWords16})
        for (u32 width = 16; width <= 80; ++width)
            for (u32 sampling : {1u, 256u})
                for (u32 phase : {0u, 1u})
                    for (u32 edge : {0u, 1u, 2u})  // 2: both flags
                        for (u32 n = 0; n <= 5; ++n) {
                            if (sampling == 1 && (phase != 0 || edge != 0)) continue;
                            const u32 top = edge != 0 && edge != 1 ? 1 : (edge == 1 && phase == 1);
                            const u32 bottom = edge == 2 || (edge == 1 && phase == 0) ? 1 : 0;
                            const bool rec601 = (width + n + edge) % 2 == 0;
                            const u32 order = (width / 3) % 2 == 0 ? 4 : 8;
                            const u8 lineStep = u8(1 + (width + phase) % 2);
                            const u32 fieldOrder = sampling == 1 ? (width % 3 == 0 ? 1 : width % 3 == 1 ? 4 : 8) : 1;
                            // Row bytes in whole 16-byte units, or 4 more (their units then
                            // fall short of an odd width's line, whose lines stay row bytes apart).
                            const u32 rowBytes2 = width % 4 == 1 ? 8 * width + 4 : ((8 * width + 15) & ~15u) + 16 * (width % 2);
                            const std::string what = std::string(Name(kind)) + " width " +
                                                     std::to_string(width) + " sampling " + std::to_string(sampling) +
                                                     " phase " + std::to_string(phase) + " top " + std::to_string(top) +
                                                     " bottom " + std::to_string(bottom) + " n " + std::to_string(n);
                            auto f = MakeTenBitClass(kind);
                            FormatterInfo_t info = rgbw_test::WordInfo(u16(width), 12, order);
                            info.chromaSubSampling = sampling;
                            info.use601Matrix = rec601 ? 1 : 0;
                            info.fieldOrder = fieldOrder;
                            ASSERT_EQ(f->Init(info), 0);
                            f->SetLineStrides(rowBytes2);
                            const Weights10 wts = WeightsFor(rec601);
                            const std::size_t pairs = (width + 1) / 2;
                            std::vector<u16> y, cb, cr;
                            std::unique_ptr<Band420> band;
                            const u16* yp;
                            const u16* cb0;
                            const u16* cr0;
                            std::size_t words;
                            std::vector<u16> want;
                            const u32 start = sampling == 1 ? u32(rnd.Int(0, 2)) : 9;
                            if (sampling == 1) {
                                y = RandomSamples(rnd, std::size_t(width) * n);
                                cb = RandomSamples(rnd, pairs * n);
                                cr = RandomSamples(rnd, pairs * n);
                                yp = y.data() + 1;
                                cb0 = cb.data() + 1;
                                cr0 = cr.data() + 1;
                                words = std::size_t(12) * rowBytes2 / 2 + 1;
                                want.assign(words, kUntouched);
                                const bool fields = n > 1 && fieldOrder != 1;
                                for (u32 k = 0; k < n; ++k) {
                                    std::size_t at = std::size_t(start + k) * rowBytes2;
                                    if (fields) {
                                        const std::size_t nearField = std::size_t(start / 2) * rowBytes2;
                                        const std::size_t farField = nearField + std::size_t(6) * rowBytes2;
                                        at = ((k % 2 == 0) == (fieldOrder == 4) ? nearField : farField) +
                                             std::size_t(k / 2) * rowBytes2;
                                    }
                                    const u16* b = cb0 + pairs * k;
                                    const u16* r = cr0 + pairs * k;
                                    RefLine(kind, want.data() + 1 + at / 2, y.data() + 1 + std::size_t(width) * k, b, b, r,
                                            r, width, wts, order, true, what);
                                }
                            } else {
                                band = std::make_unique<Band420>(rnd, width, n, phase, top, bottom);
                                yp = band->y.data() + 1;
                                cb0 = band->cb0;
                                cr0 = band->cr0;
                                const u32 units = rowBytes2 & ~15u;
                                const bool sse2 = kind != TenBitClass::kScalarWords16;
                                const std::size_t lineWords =
                                    std::size_t(lineStep) * (sse2 && units >= 8 * width ? units : rowBytes2) / 2;
                                words = lineWords * 6 + 1;
                                want.assign(words, kUntouched);
                                band->ForEachLine(width, [&](std::size_t k, const u16* y, const u16* cbA,
                                                             const u16* cbB, const u16* crA, const u16* crB) {
                                    RefLine(kind, want.data() + 1 + lineWords * k, y, cbA, cbB, crA, crB, width, wts, order,
                                            false, what);
                                });
                            }
                            Guarded<u16> pic(words, kUntouched);
                            PlanarCall_t call;
                            call.chromaPerLine = 2;
                            call.chromaPhase = phase;
                            call.topEdge = top;
                            call.bottomEdge = bottom;
                            call.lineStep = lineStep;
                            ASSERT_EQ(f->ConvertFromPlanar(yp, cb0, cr0, pic.data() + 1, start, n, &call), 0)
                                << what;
                            ASSERT_NO_FATAL_FAILURE(ExpectPicture(pic, want, what));
                            EXPECT_EQ(f->fieldOrder, fieldOrder) << what;
                        }
}
