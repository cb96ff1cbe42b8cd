#include "transform/resample/quality_polyline.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "transform/dct_output_formatter.h"
#include "transform/planar_call.h"

namespace {

i32 Clamp(i32 v, i32 lo, i32 hi) { return v < lo ? lo : v > hi ? hi : v; }
// Nearest integer, halves away from zero: a / 2^13 and v / 4.
i32 N13(i32 a) { return a >= 0 ? (a + 4096) >> 13 : -((4096 - a) >> 13); }
i32 N2(i32 v) { return v >= 0 ? (v + 2) >> 2 : -((2 - v) >> 2); }
i32 U11(i32 a) { return (a + 1024) >> 11; }
i32 U9(i32 a) { return (a + 256) >> 9; }

// Samples of a line: srcWidth for luma (component 1), half for chroma.
i32 Samples(i32 width, i32 component) { return component == 1 ? width : width / 2; }

// Whether a table can be read as laid out: phases, steps and coefficients
// within the header and the coefficient words.
bool Usable(const PolyphaseTable* t) {
    if (t == nullptr || t->phaseCount < 1 || t->phaseCount > PolyphaseTable::kMaxPhases || t->step < 1 ||
        t->edgeCopies < 0 || t->edgeCopies > 64)
        return false;
    for (i32 p = 0; p < t->phaseCount; ++p) {
        if (t->phaseOffset[p] < 0 || t->phaseOffset[p] > 64 || t->tapCount[p] < 0 || t->coefficientIndex[p] < 0 ||
            t->coefficientIndex[p] + t->tapCount[p] > PolyphaseTable::kMaxCoefficients)
            return false;
    }
    return true;
}

// Entries of the padded line that the groups of an n-sample line read,
// with groups `groupStride` entries apart; at least `minimum`.
i64 EntriesRead(const PolyphaseTable& t, i64 n, i64 groupStride, i64 minimum) {
    const i64 groups = (n + t.step - 1) / t.step;
    i64 reach = 0;
    for (i32 p = 0; p < t.phaseCount; ++p) reach = std::max<i64>(reach, t.phaseOffset[p] + t.tapCount[p]);
    return std::max(minimum, (groups - 1) * groupStride + reach);
}

// The table filter over a padded line e: for every S samples begun, P
// outputs; out(k, a) receives output k and its sum.
template <class E, class Out>
void RunGroups(const PolyphaseTable& t, i64 n, const E* e, i64 groupStride, Out out) {
    for (i64 g = 0; g * t.step < n; ++g)
        for (i32 p = 0; p < t.phaseCount; ++p) {
            i32 a = 0;
            const E* x = e + g * groupStride + t.phaseOffset[p];
            const i32* c = t.coefficients + t.coefficientIndex[p];
            for (i32 k = 0; k < t.tapCount[p]; ++k) a += i32(x[k]) * c[k];
            out(g * t.phaseCount + p, a);
        }
}

// The same over a padded line of 16-bit entries, eight taps per multiply-add
// (each phase's taps zero-extended to 16). Reads 16 entries from each
// phase's start: the padded line holds kVectorReach entries more.
constexpr i64 kVectorReach = 16;
bool VectorTable(const PolyphaseTable& t) {
    for (i32 p = 0; p < t.phaseCount; ++p) {
        if (t.tapCount[p] > 16) return false;
        for (i32 k = 0; k < t.tapCount[p]; ++k) {
            const i32 c = t.coefficients[t.coefficientIndex[p] + k];
            if (c < -32768 || c > 32767) return false;
        }
    }
    return true;
}
template <class Out>
void RunGroupsSse2(const PolyphaseTable& t, i64 n, const i16* e, Out out) {
    alignas(16) i16 c[PolyphaseTable::kMaxPhases][16] = {};
    for (i32 p = 0; p < t.phaseCount; ++p)
        for (i32 k = 0; k < t.tapCount[p]; ++k) c[p][k] = i16(t.coefficients[t.coefficientIndex[p] + k]);
    for (i64 g = 0; g * t.step < n; ++g)
        for (i32 p = 0; p < t.phaseCount; ++p) {
            const i16* x = e + g * t.step + t.phaseOffset[p];
            __m128i s = _mm_add_epi32(
                _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x)),
                               _mm_load_si128(reinterpret_cast<const __m128i*>(c[p]))),
                _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + 8)),
                               _mm_load_si128(reinterpret_cast<const __m128i*>(c[p] + 8))));
            s = _mm_add_epi32(s, _mm_shuffle_epi32(s, _MM_SHUFFLE(1, 0, 3, 2)));
            s = _mm_add_epi32(s, _mm_shuffle_epi32(s, _MM_SHUFFLE(2, 3, 0, 1)));
            out(g * t.phaseCount + p, _mm_cvtsi128_si32(s));
        }
}

// Pads and filters a line of 16-bit entries: vector loops when asked and
// the table and the padded line allow them.
template <class Sample, class Out>
bool PadAndRun(bool sse2, i16* buf, const PolyphaseTable& t, i64 n, Sample sample, Out out) {
    constexpr i64 capacity = CResampler::kPaddedLineBytes / 2;
    if (sse2 && VectorTable(t) && Pad(buf, capacity, t, n, sample, kVectorReach)) {
        RunGroupsSse2(t, n, buf, out);
        return true;
    }
    if (!Pad(buf, capacity, t, n, sample)) return false;
    RunGroups(t, n, buf, t.step, out);
    return true;
}

// Builds the padded line of converted samples in `buf` (capacity entries):
// D copies of the first, the n samples, then copies of the last up to the
// entries read. False when it does not fit.
template <class E, class Sample>
bool Pad(E* buf, i64 capacity, const PolyphaseTable& t, i64 n, Sample sample, i64 extra = 0) {
    const i64 D = t.edgeCopies;
    const i64 entries = EntriesRead(t, n, t.step, n + 2 * D + 1) + extra;
    if (entries > capacity) return false;
    const E first = sample(0), last = sample(n - 1);
    i64 k = 0;
    for (; k < D; ++k) buf[k] = first;
    for (i64 i = 0; i < n; ++i) buf[k++] = sample(i);
    for (; k < entries; ++k) buf[k] = last;
    return true;
}

}  // namespace

// --- Table filters -------------------------------------------------------------------

namespace {

// The 16-bit and 8-bit table filters of both classes (sse2: vector loops).
bool LineUsable(const CResampler& r, const void* in, const void* out, i64 n, const PolyphaseTable* table) {
    return in != nullptr && out != nullptr && n > 0 && Usable(table) && r.paddedLine != nullptr &&
           EntriesRead(*table, n, table->step, n + 2 * table->edgeCopies + 1) <= CResampler::kPaddedLineBytes / 2;
}

void Widen16(CResampler& r, bool sse2, void* in, void* out, i32 component, const PolyphaseTable* table) {
    const i64 n = Samples(r.srcWidth, component), m = Samples(r.dstWidth, component);
    if (!LineUsable(r, in, out, n, table)) return;
    i16* src = static_cast<i16*>(in);
    const i32 offset = r.inputOffset == 1 ? 512 : 0;
    for (i64 i = 0; i < n; ++i) src[i] = i16(4 * Clamp(N2(Clamp(i32(src[i]) - offset, -508, 507)), -128, 127));
    u16* dst = static_cast<u16*>(out);
    PadAndRun(sse2, reinterpret_cast<i16*>(r.paddedLine), *table, n, [&](i64 i) { return src[i]; },
              [&](i64 k, i32 a) {
                  i32 v = 4 * Clamp(N13(a), -128, 127);
                  if (k < m) v = Clamp(v, -508, 504) + 512;
                  dst[k] = u16(v);
              });
}

void Narrow16(CResampler& r, bool sse2, void* in, void* out, i32 component, const PolyphaseTable* table) {
    const i64 n = Samples(r.srcWidth, component), m = Samples(r.dstWidth, component);
    if (!LineUsable(r, in, out, n, table)) return;
    i16* src = static_cast<i16*>(in);
    for (i64 i = 0; i < n; ++i) src[i] = i16(4 * Clamp(N2(Clamp(src[i], -508, 507)), -128, 127));
    i16* dst = static_cast<i16*>(out);
    PadAndRun(sse2, reinterpret_cast<i16*>(r.paddedLine), *table, n, [&](i64 i) { return src[i]; },
              [&](i64 k, i32 a) {
                  i32 v = 4 * Clamp(N13(a), -128, 127);
                  if (k < m) v = Clamp(v, -508, 507);
                  dst[k] = i16(v);
              });
}

void Widen8(CResampler& r, bool sse2, const void* in, void* out, i32 component, const PolyphaseTable* table) {
    const i64 n = Samples(r.srcWidth, component);
    if (!LineUsable(r, in, out, n, table)) return;
    const u8* src = static_cast<const u8*>(in);
    u8* dst = static_cast<u8*>(out);
    PadAndRun(sse2, reinterpret_cast<i16*>(r.paddedLine), *table, n, [&](i64 i) { return i16(4 * src[i] - 512); },
              [&](i64 k, i32 a) { dst[k] = u8((Clamp(4 * Clamp(N13(a), -128, 127), -508, 504) + 512) / 4); });
}

void Narrow8(CResampler& r, bool sse2, const void* in, void* out, i32 component, const PolyphaseTable* table) {
    const i64 n = Samples(r.srcWidth, component);
    if (!LineUsable(r, in, out, n, table)) return;
    const u8* src = static_cast<const u8*>(in);
    u8* dst = static_cast<u8*>(out);
    PadAndRun(sse2, reinterpret_cast<i16*>(r.paddedLine), *table, n,
              [&](i64 i) { return i16(Clamp(4 * src[i] - 512, -508, 507)); },
              [&](i64 k, i32 a) { dst[k] = u8(Clamp(N13(a), -128, 127) + 128); });
}

}  // namespace

LibraryResult_t CBaseQualityPolyLine::FilterLine4(void* in, void* out, i32 component, const PolyphaseTable* table,
                                                  i32) {
    Widen16(*this, false, in, out, component, table);
    return kLibOk;
}
LibraryResult_t CBaseQualityPolyLine::FilterLine6(void* in, void* out, i32 component, const PolyphaseTable* table,
                                                  i32) {
    Narrow16(*this, false, in, out, component, table);
    return kLibOk;
}
LibraryResult_t CBaseQualityPolyLine::FilterLine5(const void* in, void* out, i32 component,
                                                  const PolyphaseTable* table, i32) {
    Widen8(*this, false, in, out, component, table);
    return kLibOk;
}
LibraryResult_t CBaseQualityPolyLine::FilterLine8(const void* in, void* out, i32 component,
                                                  const PolyphaseTable* table, i32) {
    Narrow8(*this, false, in, out, component, table);
    return kLibOk;
}
LibraryResult_t COptQualityPolyLine::FilterLine4(void* in, void* out, i32 component, const PolyphaseTable* table,
                                                 i32) {
    Widen16(*this, true, in, out, component, table);
    return kLibOk;
}
LibraryResult_t COptQualityPolyLine::FilterLine6(void* in, void* out, i32 component, const PolyphaseTable* table,
                                                 i32) {
    Narrow16(*this, true, in, out, component, table);
    return kLibOk;
}
LibraryResult_t COptQualityPolyLine::FilterLine5(const void* in, void* out, i32 component,
                                                 const PolyphaseTable* table, i32) {
    Widen8(*this, true, in, out, component, table);
    return kLibOk;
}
LibraryResult_t COptQualityPolyLine::FilterLine8(const void* in, void* out, i32 component,
                                                 const PolyphaseTable* table, i32) {
    Narrow8(*this, true, in, out, component, table);
    return kLibOk;
}

// --- Byte filters: 4:1, 1:4 and the fixed 2:1 and 1:2 ----------------------------------

namespace {

// Bytes in, bytes out: the line pointers, n and the table step usable.
bool BytesUsable(const CResampler& r, const void* in, const void* out, i64 n, const PolyphaseTable* table) {
    return in != nullptr && out != nullptr && n > 0 && table != nullptr && table->step >= 1 &&
           r.paddedLine != nullptr;
}

// The lanes of four 32-bit sums, one per register, as (sum s0, sum s1, sum s2, sum s3).
__m128i Sums4(__m128i s0, __m128i s1, __m128i s2, __m128i s3) {
    const __m128i t0 = _mm_add_epi32(_mm_unpacklo_epi32(s0, s1), _mm_unpackhi_epi32(s0, s1));
    const __m128i t1 = _mm_add_epi32(_mm_unpacklo_epi32(s2, s3), _mm_unpackhi_epi32(s2, s3));
    return _mm_add_epi32(_mm_unpacklo_epi64(t0, t1), _mm_unpackhi_epi64(t0, t1));
}

// (a, b) in every 32-bit lane, for pairwise multiply-adds.
__m128i Pair(i32 a, i32 b) { return _mm_set1_epi32(i32(u32(u16(i16(a))) | (u32(u16(i16(b))) << 16))); }

// Rounds 32-bit sums by 2^shift and writes them as bytes clamped to 0..255
// (four lanes: four bytes).
template <int Shift>
__m128i RoundToBytes(__m128i lo, __m128i hi) {
    const __m128i half = _mm_set1_epi32(1 << (Shift - 1));
    lo = _mm_srai_epi32(_mm_add_epi32(lo, half), Shift);
    hi = _mm_srai_epi32(_mm_add_epi32(hi, half), Shift);
    return _mm_packs_epi32(lo, hi);
}
void Store4(u8* dst, __m128i words) {
    const i32 v = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
    std::memcpy(dst, &v, 4);
}

void Narrow41(CResampler& r, const void* in, void* out, i32 component, const PolyphaseTable* table) {
    const i64 n = Samples(r.srcWidth, component);
    if (!BytesUsable(r, in, out, n, table) || !Usable(table)) return;
    const u8* src = static_cast<const u8*>(in);
    if (!Pad(r.paddedLine, CResampler::kPaddedLineBytes, *table, n, [&](i64 i) { return src[i]; })) return;
    u8* dst = static_cast<u8*>(out);
    RunGroups(*table, n, r.paddedLine, table->step, [&](i64 k, i32 a) { dst[k] = u8(Clamp(U11(a), 0, 255)); });
}

// The SSE2 4:1 filter: the 4:1 coefficients and edge copies built in, the
// step from the table; sixteen bytes per group, four groups per pass.
void Narrow41Sse2(CResampler& r, const void* in, void* out, i32 component, const PolyphaseTable* table) {
    const i64 n = Samples(r.srcWidth, component);
    if (!BytesUsable(r, in, out, n, table)) return;
    PolyphaseTable t = resample_tables::kNarrow4to1;
    t.step = table->step;
    const u8* src = static_cast<const u8*>(in);
    const auto sample = [&](i64 i) { return src[i]; };
    // One entry more than the groups read when it fits, so that every group
    // loads sixteen bytes (its sixteenth tap is zero); else the last groups
    // go one by one.
    i64 padded = EntriesRead(t, n, t.step, n + 2 * t.edgeCopies + 1);
    if (Pad(r.paddedLine, CResampler::kPaddedLineBytes, t, n, sample, 1))
        ++padded;
    else if (!Pad(r.paddedLine, CResampler::kPaddedLineBytes, t, n, sample))
        return;
    alignas(16) i16 c[16] = {};
    for (i32 k = 0; k < t.tapCount[0]; ++k) c[k] = i16(t.coefficients[t.coefficientIndex[0] + k]);
    const __m128i c0 = _mm_load_si128(reinterpret_cast<const __m128i*>(c));
    const __m128i c1 = _mm_load_si128(reinterpret_cast<const __m128i*>(c + 8));
    const __m128i zero = _mm_setzero_si128();
    const u8* e = r.paddedLine;
    const i64 S = t.step, groups = (n + S - 1) / S;
    const i64 wide = padded >= 16 ? std::min(groups, (padded - 16) / S + 1) : 0;
    const auto group = [&](i64 g) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(e + g * S));
        return _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(x, zero), c0),
                             _mm_madd_epi16(_mm_unpackhi_epi8(x, zero), c1));
    };
    u8* dst = static_cast<u8*>(out);
    i64 g = 0;
    for (; g + 4 <= wide; g += 4) {
        const __m128i s = Sums4(group(g), group(g + 1), group(g + 2), group(g + 3));
        Store4(dst + g, RoundToBytes<11>(s, s));
    }
    for (; g < groups; ++g) {
        i32 a = 0;
        for (i32 k = 0; k < 16; ++k) a += (g * S + k < padded ? i32(e[g * S + k]) : 0) * c[k];
        dst[g] = u8(Clamp(U11(a), 0, 255));
    }
}

// Whether the 1:4 filter's padded line (seven bytes per edge copy, four
// per sample) fits the padded line buffer.
bool Widen14Fits(const PolyphaseTable& t, i64 n) {
    const i64 D = t.edgeCopies;
    return EntriesRead(t, n, i64(t.step) + 3, 11 * D + 4 * n + 4) <= CResampler::kPaddedLineBytes;
}

void Widen14(CResampler& r, const void* in, void* out, i32 component, const PolyphaseTable* table) {
    const i64 n = Samples(r.srcWidth, component);
    if (!BytesUsable(r, in, out, n, table) || !Usable(table) || !Widen14Fits(*table, n)) return;
    const u8* src = static_cast<const u8*>(in);
    // D entries of seven bytes (0 0 0 first 0 0 0), every sample and three
    // zero bytes, then the last sample and three zero bytes up to the bytes
    // read (at least D + 1 times).
    const i64 D = table->edgeCopies, stride = i64(table->step) + 3;
    const i64 bytes = EntriesRead(*table, n, stride, 11 * D + 4 * n + 4);
    u8* e = r.paddedLine;
    std::fill(e, e + bytes, u8(0));
    for (i64 d = 0; d < D; ++d) e[7 * d + 3] = src[0];
    for (i64 i = 0; i < n; ++i) e[7 * D + 4 * i] = src[i];
    for (i64 k = 7 * D + 4 * n; k < bytes; k += 4) e[k] = src[n - 1];
    u8* dst = static_cast<u8*>(out);
    RunGroups(*table, n, e, stride, [&](i64 k, i32 a) { dst[k] = u8(Clamp(U9(a), 0, 255)); });
}

// The SSE2 1:4 filter: the 1:4 coefficients built in and applied to the
// samples without the zero bytes (four taps per phase), the step from the
// table. Step 1: eight samples, 32 outputs per pass; any other step one
// group per multiply-add pair. It refuses what the scalar filter refuses
// with the 1:4 table at that step.
void Widen14Sse2(CResampler& r, const void* in, void* out, i32 component, const PolyphaseTable* table) {
    const i64 n = Samples(r.srcWidth, component);
    if (!BytesUsable(r, in, out, n, table)) return;
    PolyphaseTable t = resample_tables::kWiden1to4;
    t.step = table->step;
    if (!Widen14Fits(t, n)) return;
    // Sample j of a group stands at byte 3 + 4 j of the spread-out group.
    i32 c[4][4] = {};
    for (i32 p = 0; p < 4; ++p)
        for (i32 j = 0; j < 4; ++j) {
            const i32 tap = 3 + 4 * j - t.phaseOffset[p];
            if (tap >= 0 && tap < t.tapCount[p]) c[p][j] = t.coefficients[t.coefficientIndex[p] + tap];
        }
    // The padded samples: D copies of the first, the line, copies of the last.
    const i64 S = t.step, D = t.edgeCopies, groups = (n + S - 1) / S;
    const u8* src = static_cast<const u8*>(in);
    const i64 entries = std::max(n + 2 * D + 1, (groups - 1) * S + 4);
    if (entries > i64(CResampler::kPaddedLineBytes)) return;
    u8* e = r.paddedLine;
    std::fill(e, e + D, src[0]);
    std::copy(src, src + n, e + D);
    std::fill(e + D + n, e + entries, src[n - 1]);

    u8* dst = static_cast<u8*>(out);
    const __m128i zero = _mm_setzero_si128();
    i64 g = 0;
    if (S == 1) {
        __m128i a01[4], a23[4];
        for (i32 p = 0; p < 4; ++p) {
            a01[p] = Pair(c[p][0], c[p][1]);
            a23[p] = Pair(c[p][2], c[p][3]);
        }
        const auto load8 = [&](i64 i) {
            return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(e + i)), zero);
        };
        for (; g + 8 <= groups; g += 8) {
            const __m128i x0 = load8(g), x1 = load8(g + 1), x2 = load8(g + 2), x3 = load8(g + 3);
            const __m128i lo01 = _mm_unpacklo_epi16(x0, x1), hi01 = _mm_unpackhi_epi16(x0, x1);
            const __m128i lo23 = _mm_unpacklo_epi16(x2, x3), hi23 = _mm_unpackhi_epi16(x2, x3);
            __m128i w[4];  // phase p of the eight groups
            for (i32 p = 0; p < 4; ++p)
                w[p] = RoundToBytes<9>(
                    _mm_add_epi32(_mm_madd_epi16(lo01, a01[p]), _mm_madd_epi16(lo23, a23[p])),
                    _mm_add_epi32(_mm_madd_epi16(hi01, a01[p]), _mm_madd_epi16(hi23, a23[p])));
            const __m128i lo = _mm_unpacklo_epi16(w[0], w[1]), hi = _mm_unpackhi_epi16(w[0], w[1]);
            const __m128i lo2 = _mm_unpacklo_epi16(w[2], w[3]), hi2 = _mm_unpackhi_epi16(w[2], w[3]);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * g),
                             _mm_packus_epi16(_mm_unpacklo_epi32(lo, lo2), _mm_unpackhi_epi32(lo, lo2)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * g + 16),
                             _mm_packus_epi16(_mm_unpacklo_epi32(hi, hi2), _mm_unpackhi_epi32(hi, hi2)));
        }
    }
    // One group: samples (x0, x1) and (x2, x3) against each phase's pairs.
    const __m128i c01 = _mm_setr_epi16(i16(c[0][0]), i16(c[0][1]), i16(c[1][0]), i16(c[1][1]), i16(c[2][0]),
                                       i16(c[2][1]), i16(c[3][0]), i16(c[3][1]));
    const __m128i c23 = _mm_setr_epi16(i16(c[0][2]), i16(c[0][3]), i16(c[1][2]), i16(c[1][3]), i16(c[2][2]),
                                       i16(c[2][3]), i16(c[3][2]), i16(c[3][3]));
    for (; g < groups; ++g) {
        i32 four;
        std::memcpy(&four, e + g * S, 4);
        const __m128i x = _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero);
        const __m128i s = _mm_add_epi32(_mm_madd_epi16(_mm_shuffle_epi32(x, 0x00), c01),
                                        _mm_madd_epi16(_mm_shuffle_epi32(x, 0x55), c23));
        Store4(dst + 4 * g, RoundToBytes<9>(s, s));
    }
}

// The fixed filters, one output: sample j of the line, the edge samples
// repeated beyond it.
struct EdgeLine {
    const u8* s;
    i64 n;
    i32 operator()(i64 j) const { return s[j < 0 ? 0 : j >= n ? n - 1 : j]; }
};
u8 Half7(const EdgeLine& x, i64 i) {
    return u8(Clamp(U11(706 * x(i) + 503 * (x(i - 1) + x(i + 1)) + 160 * (x(i - 2) + x(i + 2)) +
                        8 * (x(i - 3) + x(i + 3))),
                    0, 255));
}
u8 DoubleEven(const EdgeLine& x, i64 i) {
    return u8(Clamp((844 * x(i) + 90 * (x(i - 1) + x(i + 1)) + 512) >> 10, 0, 255));
}
u8 DoubleOdd(const EdgeLine& x, i64 i) {
    return u8(Clamp((527 * (x(i) + x(i + 1)) - 15 * (x(i - 1) + x(i + 2)) + 512) >> 10, 0, 255));
}

// 2:1: output j from samples 2j - 3 .. 2j + 3. The SSE2 form takes eight
// outputs per pass from four sixteen-byte loads wherever they lie inside
// the line (its even and odd bytes are samples 2j + d and 2j + d + 1).
void Halve(const CResampler& r, bool sse2, const void* in, void* out, i32 component) {
    const i64 n = Samples(r.srcWidth, component);
    if (in == nullptr || out == nullptr || n <= 0) return;
    const EdgeLine x{static_cast<const u8*>(in), n};
    u8* dst = static_cast<u8*>(out);
    const i64 outputs = (n + 1) / 2;
    i64 j = 0;
    if (sse2) {
        const __m128i even = _mm_set1_epi16(0x00FF);
        const __m128i k3 = Pair(8, 160), k1 = Pair(503, 706);
        for (; j < std::min<i64>(outputs, 2); ++j) dst[j] = Half7(x, 2 * j);
        for (; 2 * j + 19 <= n; j += 8) {
            const auto load = [&](i64 i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(x.s + i)); };
            const __m128i la = load(2 * j - 3), lb = load(2 * j - 1), lc = load(2 * j + 1), ld = load(2 * j + 3);
            const __m128i s3 = _mm_add_epi16(_mm_and_si128(la, even), _mm_and_si128(ld, even));
            const __m128i s2 = _mm_add_epi16(_mm_srli_epi16(la, 8), _mm_srli_epi16(lc, 8));
            const __m128i s1 = _mm_add_epi16(_mm_and_si128(lb, even), _mm_and_si128(lc, even));
            const __m128i x0 = _mm_srli_epi16(lb, 8);
            const __m128i lo = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(s3, s2), k3),
                                             _mm_madd_epi16(_mm_unpacklo_epi16(s1, x0), k1));
            const __m128i hi = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(s3, s2), k3),
                                             _mm_madd_epi16(_mm_unpackhi_epi16(s1, x0), k1));
            const __m128i w = RoundToBytes<11>(lo, hi);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + j), _mm_packus_epi16(w, w));
        }
    }
    for (; j < outputs; ++j) dst[j] = Half7(x, 2 * j);
}

// 1:2: outputs 2i and 2i + 1 from samples i - 1 .. i + 2. The SSE2 form
// takes eight samples, sixteen outputs, per pass inside the line.
void Double(const CResampler& r, bool sse2, const void* in, void* out, i32 component) {
    const i64 n = Samples(r.srcWidth, component);
    if (in == nullptr || out == nullptr || n <= 0) return;
    const EdgeLine x{static_cast<const u8*>(in), n};
    u8* dst = static_cast<u8*>(out);
    i64 i = 0;
    if (sse2) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i kEven = Pair(844, 90), kOdd = Pair(527, -15);
        const auto load = [&](i64 k) {
            return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(x.s + k)), zero);
        };
        dst[0] = DoubleEven(x, 0);
        dst[1] = DoubleOdd(x, 0);
        for (i = 1; i + 10 <= n; i += 8) {
            const __m128i xm1 = load(i - 1), x0 = load(i), xp1 = load(i + 1), xp2 = load(i + 2);
            const __m128i side = _mm_add_epi16(xm1, xp1), mid = _mm_add_epi16(x0, xp1),
                          outer = _mm_add_epi16(xm1, xp2);
            const __m128i ev = RoundToBytes<10>(_mm_madd_epi16(_mm_unpacklo_epi16(x0, side), kEven),
                                                _mm_madd_epi16(_mm_unpackhi_epi16(x0, side), kEven));
            const __m128i od = RoundToBytes<10>(_mm_madd_epi16(_mm_unpacklo_epi16(mid, outer), kOdd),
                                                _mm_madd_epi16(_mm_unpackhi_epi16(mid, outer), kOdd));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * i),
                             _mm_packus_epi16(_mm_unpacklo_epi16(ev, od), _mm_unpackhi_epi16(ev, od)));
        }
    }
    for (; i < n; ++i) {
        dst[2 * i] = DoubleEven(x, i);
        dst[2 * i + 1] = DoubleOdd(x, i);
    }
}

}  // namespace

LibraryResult_t CBaseQualityPolyLine::FilterLine9(const void* in, void* out, i32 component,
                                                  const PolyphaseTable* table, i32) {
    Narrow41(*this, in, out, component, table);
    return kLibOk;
}
LibraryResult_t CBaseQualityPolyLine::FilterLine10(const void* in, void* out, i32 component,
                                                   const PolyphaseTable* table, i32) {
    Widen14(*this, in, out, component, table);
    return kLibOk;
}
LibraryResult_t CBaseQualityPolyLine::FilterLine11(const void* in, void* out, i32 component) {
    Halve(*this, false, in, out, component);
    return kLibOk;
}
LibraryResult_t CBaseQualityPolyLine::FilterLine12(const void* in, void* out, i32 component) {
    Double(*this, false, in, out, component);
    return kLibOk;
}
LibraryResult_t COptQualityPolyLine::FilterLine9(const void* in, void* out, i32 component,
                                                 const PolyphaseTable* table, i32) {
    Narrow41Sse2(*this, in, out, component, table);
    return kLibOk;
}
LibraryResult_t COptQualityPolyLine::FilterLine10(const void* in, void* out, i32 component,
                                                  const PolyphaseTable* table, i32) {
    Widen14Sse2(*this, in, out, component, table);
    return kLibOk;
}
LibraryResult_t COptQualityPolyLine::FilterLine11(const void* in, void* out, i32 component) {
    Halve(*this, true, in, out, component);
    return kLibOk;
}
LibraryResult_t COptQualityPolyLine::FilterLine12(const void* in, void* out, i32 component) {
    Double(*this, true, in, out, component);
    return kLibOk;
}

// --- Resample --------------------------------------------------------------------------

namespace {

// Outputs of a table for an n-sample line: P for every S samples begun.
i64 TableOutputs(const PolyphaseTable& t, i64 n) { return (n + t.step - 1) / t.step * t.phaseCount; }

u8* At(u8* base, i64 offset) {
    return reinterpret_cast<u8*>(reinterpret_cast<std::uintptr_t>(base) + std::uintptr_t(offset));
}

}  // namespace

LibraryResult_t CBaseQualityPolyLine::Resample(const void* source, void* destination, CDCTOutputFormatter* formatter,
                                               ResampleCall_t* call) {
    return ResampleWith(Placement{false, false, 0}, source, destination, formatter, call);
}

LibraryResult_t COptQualityPolyLine::Resample(const void* source, void* destination, CDCTOutputFormatter* formatter,
                                              ResampleCall_t* call) {
    return ResampleWith(Placement{true, true, 16}, source, destination, formatter, call);
}

LibraryResult_t CBaseQualityPolyLine::ResampleWith(const Placement& pl, const void* source, void* destination,
                                                   CDCTOutputFormatter* formatter, ResampleCall_t* call) {
    if (source == nullptr || call == nullptr) return kLibNullArgument;
    if (isConfigured == 0) return kLibNotSupported;
    outputBase = call->outputBase;
    const bool toFormatter = outputKind == 1;
    if (toFormatter ? formatter == nullptr : destination == nullptr) return kLibNullArgument;
    if (call->lineCount <= 0) return kLibOk;

    // Everything the lines use is checked before the first one.
    const i64 W = srcWidth, V = dstWidth, H = planeLines;
    const PolyphaseTable* const* tables = toFormatter ? upTables : downTables;
    if (W < 2 || V < 2 || H <= 0 || tables == nullptr || !Usable(tables[0]) || !Usable(tables[1]))
        return kLibNotSupported;
    if (call->firstLine < 0 || i64(call->firstLine) + call->lineCount > H) return kLibNotSupported;
    if (TableOutputs(*tables[0], W) != V || TableOutputs(*tables[1], W / 2) != V / 2) return kLibNotSupported;
    for (const PolyphaseTable* t : {tables[0], tables[1]})
        for (i64 n : {W, W / 2})
            if (EntriesRead(*t, n, t->step, n + 2 * t->edgeCopies + 1) > kPaddedLineBytes / 2)
                return kLibNotSupported;

    const i16* src = static_cast<const i16*>(source);
    i16* const planes[3] = {const_cast<i16*>(src), const_cast<i16*>(src) + W * H,
                            const_cast<i16*>(src) + W * H + (W / 2) * H};
    const i64 first = call->firstLine;

    if (!toFormatter) {
        i16* dst = static_cast<i16*>(destination);
        i16* const out[3] = {dst, dst + V * H, dst + V * H + (V / 2) * H};
        for (i64 l = first; l < i64(call->firstLine) + call->lineCount; ++l) {
            FilterLine6(planes[0] + l * W, out[0] + l * V, 1, tables[0], ratioMode);
            FilterLine6(planes[1] + l * (W / 2), out[1] + l * (V / 2), 3, tables[1], ratioMode);
            FilterLine6(planes[2] + l * (W / 2), out[2] + l * (V / 2), 2, tables[1], ratioMode);
        }
        return kLibOk;
    }

    // Work lines: Y of V samples, then Cb and Cr of V / 2, the gap after Y and Cb.
    const i64 workBytes = 4 * V + 2 * i64(pl.workGap);
    if (workLinesView == nullptr || workBytes > i64(kWorkLinesBytes) - (workLinesView - workLines))
        return kLibNotSupported;
    if (i64(formatter->width) > V) return kLibNotSupported;
    u16* workY = reinterpret_cast<u16*>(workLinesView);
    u16* workCb = reinterpret_cast<u16*>(workLinesView + 2 * V + pl.workGap);
    u16* workCr = reinterpret_cast<u16*>(workLinesView + 3 * V + 2 * pl.workGap);

    // Row bytes, field offset and field handling.
    i64 R = rowBytes;
    if (R <= 0) {
        if (componentType == 1024) {
            R = 8 * V / 3;
        } else {
            const i64 s = (colorSpace == 4 || colorSpace == 8) ? 2 : 4;
            const i64 b = (componentType == 1 || componentType == 64) ? 1 : componentType == 32 ? 4 : 2;
            R = V * s * b;
        }
    }
    i64 F = (pl.fieldLinesOffset && fieldLines != 0 && fieldOffsetExtra <= 0 ? i64(fieldLines) : H) * R >> 1;
    if (fieldOffsetExtra > 0) F += fieldOffsetExtra;
    i32 k = 0, p = 0;
    if (interleaveFields == 0) {
        if (fieldOrder == 1 || fieldOrder == 2 || fieldOrder == 64) {
            R *= 2;
            F = 0;
        }
    } else if (fieldOrder == 4 || fieldOrder == 128) {
        k = 1;
    } else if (fieldOrder == 8 || fieldOrder == 256) {
        k = 1;
        p = 1;
    } else if (fieldOrder == 16 || fieldOrder == 32) {
        k = 1;
        F = 0;
    }
    const bool split = call->secondPlane != nullptr && call->outputBase != nullptr;
    const i64 Q = ((H >> k) * R) / 4;
    const i64 F54 = pl.splitPlaneFive4 ? (5 * F) / 4 : F;

    for (i64 l = first; l < i64(call->firstLine) + call->lineCount; ++l) {
        FilterLine4(planes[0] + l * W, workY, 1, tables[0], ratioMode);
        FilterLine4(planes[2] + l * (W / 2), workCr, 2, tables[1], ratioMode);
        FilterLine4(planes[1] + l * (W / 2), workCb, 3, tables[1], ratioMode);
        const i64 r = l >> k;
        u8* O = At(outputBase, r * R + p * F);
        PlanarCall_t record;
        if (split) {
            record.secondPlane = At(call->secondPlane, p * F54 + r * R / 4);
            record.firstPlane = pl.splitPlaneFive4 ? At(outputBase, r * R + p * F54) : O;
        } else {
            record.secondPlane = At(outputBase, p * F + r * R / 4 + p * Q);
            record.firstPlane = At(O, Q + p * Q);
        }
        formatter->ConvertFromPlanar(workY, workCb, workCr, O, 0, 1, &record);
        if (k == 1) p ^= 1;
    }
    return kLibOk;
}
