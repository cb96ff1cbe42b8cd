#include "transform/resample/quality_polyline.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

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

LibraryResult_t CBaseQualityPolyLine::FilterLine9(const void* in, void* out, i32 component,
                                                  const PolyphaseTable* table, i32) {
    const i64 n = Samples(srcWidth, component);
    if (in == nullptr || out == nullptr || n <= 0 || !Usable(table) || paddedLine == nullptr) return kLibOk;
    const u8* src = static_cast<const u8*>(in);
    if (!Pad(paddedLine, kPaddedLineBytes, *table, n, [&](i64 i) { return src[i]; })) return kLibOk;
    u8* dst = static_cast<u8*>(out);
    RunGroups(*table, n, paddedLine, table->step, [&](i64 k, i32 a) { dst[k] = u8(Clamp(U11(a), 0, 255)); });
    return kLibOk;
}

LibraryResult_t CBaseQualityPolyLine::FilterLine10(const void* in, void* out, i32 component,
                                                   const PolyphaseTable* table, i32) {
    const i64 n = Samples(srcWidth, component);
    if (in == nullptr || out == nullptr || n <= 0 || !Usable(table) || paddedLine == nullptr) return kLibOk;
    const u8* src = static_cast<const u8*>(in);
    // D entries of seven bytes (0 0 0 first 0 0 0), every sample and three
    // zero bytes, then the last sample and three zero bytes up to the bytes
    // read (at least D + 1 times).
    const i64 D = table->edgeCopies, stride = i64(table->step) + 3;
    const i64 bytes = EntriesRead(*table, n, stride, 11 * D + 4 * n + 4);
    if (bytes > kPaddedLineBytes) return kLibOk;
    u8* e = paddedLine;
    std::fill(e, e + bytes, u8(0));
    for (i64 d = 0; d < D; ++d) e[7 * d + 3] = src[0];
    for (i64 i = 0; i < n; ++i) e[7 * D + 4 * i] = src[i];
    for (i64 k = 7 * D + 4 * n; k < bytes; k += 4) e[k] = src[n - 1];
    u8* dst = static_cast<u8*>(out);
    RunGroups(*table, n, e, stride, [&](i64 k, i32 a) { dst[k] = u8(Clamp(U9(a), 0, 255)); });
    return kLibOk;
}

LibraryResult_t CBaseQualityPolyLine::FilterLine11(const void* in, void* out, i32 component) {
    const i64 n = Samples(srcWidth, component);
    if (in == nullptr || out == nullptr || n <= 0) return kLibOk;
    const u8* s = static_cast<const u8*>(in);
    const auto x = [&](i64 j) { return i32(s[j < 0 ? 0 : j >= n ? n - 1 : j]); };
    u8* dst = static_cast<u8*>(out);
    for (i64 i = 0; i < n; i += 2)
        dst[i / 2] = u8(Clamp(U11(706 * x(i) + 503 * (x(i - 1) + x(i + 1)) + 160 * (x(i - 2) + x(i + 2)) +
                                  8 * (x(i - 3) + x(i + 3))),
                              0, 255));
    return kLibOk;
}

LibraryResult_t CBaseQualityPolyLine::FilterLine12(const void* in, void* out, i32 component) {
    const i64 n = Samples(srcWidth, component);
    if (in == nullptr || out == nullptr || n <= 0) return kLibOk;
    const u8* s = static_cast<const u8*>(in);
    const auto x = [&](i64 j) { return i32(s[j < 0 ? 0 : j >= n ? n - 1 : j]); };
    u8* dst = static_cast<u8*>(out);
    for (i64 i = 0; i < n; ++i) {
        dst[2 * i] = u8(Clamp((844 * x(i) + 90 * (x(i - 1) + x(i + 1)) + 512) >> 10, 0, 255));
        dst[2 * i + 1] = u8(Clamp((527 * (x(i) + x(i + 1)) - 15 * (x(i - 1) + x(i + 2)) + 512) >> 10, 0, 255));
    }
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
