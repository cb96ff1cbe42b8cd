// Decoded MCU sample blocks into packed 8-bit YCbCr 4:2:2 pictures.
#include "transform/yuv8/yuv8_output_formatter.h"

#include <emmintrin.h>

#include <cstddef>
#include <cstring>

#include "transform/chroma_prestep.h"
#include "transform/mcu_row_walker.h"
#include "transform/yuv8/clamp_table.h"

namespace {

constexpr std::size_t kSlot = 512;  // samples per MCU in the buffer

inline i32 Signed(u16 s) { return static_cast<i16>(s); }

// Output bytes of a sample, rounding halves up: scalar 0..255, SSE2 1..254.
inline u8 ByteScalar(u16 s) { return ClampByte(static_cast<i32>((static_cast<u32>(s) + 32) >> 6)); }
inline u8 ByteSse2(u16 s) {
    const i32 v = Signed(static_cast<u16>(s + 32)) >> 6;
    return static_cast<u8>(v < 1 ? 1 : (v > 254 ? 254 : v));
}

// One output row: the sample cursors and where its bytes go.
struct Row {
    u8* out;
    const u16* luma0;
    const u16* luma1;  // the second luma block, taken from pair 4 on
    const u16* cb;
    const u16* cr;
};

// One row sample by sample, each through the twin's byte mapping: the scalar
// twin's rows, and the SSE2 twin's at column steps its vector form lacks.
template <u8 (*ToByte)(u16)>
void WriteRowBySample(const CDCTOutputFormatter& f, const Row& row) {
    const u16 step = f.columnStep != 0 ? f.columnStep : 1;
    const u16* y = row.luma0;
    const u16* cb = row.cb;
    const u16* cr = row.cr;
    u8* o = row.out;
    const u16* pos = f.componentPos;
    for (u32 c = 0; c < 8; c += step) {
        if (c == 4) y = row.luma1;
        o[pos[0]] = ToByte(y[0]);
        o[pos[1]] = ToByte(*cb);
        o[pos[2]] = ToByte(y[1]);
        o[pos[3]] = ToByte(*cr);
        y += 2;
        ++cb;
        ++cr;
        o += 4;
    }
}

// SSE2 row of 8, 4 or 2 pixel pairs (column step 1, 2 or 4), Cb or Y first.
template <u32 N, bool CbFirst>
inline __attribute__((always_inline)) void WriteRowVector(const Row& row) {
    // Each pointer reads exactly its N samples; lanes past them are zero
    // and only reach bytes that are not stored.
    __m128i l0, l1, cb, cr;
    if constexpr (N == 8) {
        l0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row.luma0));
        l1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row.luma1));
        cb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row.cb));
        cr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row.cr));
    } else if constexpr (N == 4) {
        l0 = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row.luma0)),
                                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row.luma1)));
        l1 = _mm_setzero_si128();
        cb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row.cb));
        cr = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row.cr));
    } else {
        auto load2 = [](const u16* p) {
            i32 v;
            std::memcpy(&v, p, sizeof v);
            return _mm_cvtsi32_si128(v);
        };
        l0 = _mm_unpacklo_epi32(load2(row.luma0), load2(row.luma1));
        l1 = _mm_setzero_si128();
        cb = load2(row.cb);
        cr = load2(row.cr);
    }
    // The byte of a sample: (s + 32) >> 6 in 16 bits, limited to 1..254. The
    // limit is applied to the packed bytes: packing saturates to 0..255,
    // which the limit maps as it maps every value outside it.
    const __m128i round = _mm_set1_epi16(32);
    const __m128i cLo = _mm_srai_epi16(_mm_add_epi16(_mm_unpacklo_epi16(cb, cr), round), 6);
    const __m128i cHi = _mm_srai_epi16(_mm_add_epi16(_mm_unpackhi_epi16(cb, cr), round), 6);
    l0 = _mm_srai_epi16(_mm_add_epi16(l0, round), 6);
    l1 = _mm_srai_epi16(_mm_add_epi16(l1, round), 6);
    __m128i w[4];
    if constexpr (CbFirst) {
        w[0] = _mm_unpacklo_epi16(cLo, l0);
        w[1] = _mm_unpackhi_epi16(cLo, l0);
        w[2] = _mm_unpacklo_epi16(cHi, l1);
        w[3] = _mm_unpackhi_epi16(cHi, l1);
    } else {
        w[0] = _mm_unpacklo_epi16(l0, cLo);
        w[1] = _mm_unpackhi_epi16(l0, cLo);
        w[2] = _mm_unpacklo_epi16(l1, cHi);
        w[3] = _mm_unpackhi_epi16(l1, cHi);
    }
    const __m128i hi = _mm_set1_epi8(static_cast<char>(254)), lo = _mm_set1_epi8(1);
    const __m128i first = _mm_max_epu8(_mm_min_epu8(_mm_packus_epi16(w[0], w[1]), hi), lo);
    if constexpr (N == 8) {
        const __m128i second = _mm_max_epu8(_mm_min_epu8(_mm_packus_epi16(w[2], w[3]), hi), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row.out), first);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row.out + 16), second);
    } else if constexpr (N == 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row.out), first);
    } else {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(row.out), first);
    }
}

// The vector row writer of the formatter's column step and component order.
using RowWriter = void (*)(const Row&);

template <u32 N, bool CbFirst>
void WriteRowVectorCall(const Row& row) {
    WriteRowVector<N, CbFirst>(row);
}

RowWriter VectorRowWriter(const CDCTOutputFormatter& f) {
    const bool cbFirst = f.componentPos[1] == 0;
    switch (f.columnStep) {
        case 1: return cbFirst ? WriteRowVectorCall<8, true> : WriteRowVectorCall<8, false>;
        case 2: return cbFirst ? WriteRowVectorCall<4, true> : WriteRowVectorCall<4, false>;
        default: return cbFirst ? WriteRowVectorCall<2, true> : WriteRowVectorCall<2, false>;
    }
}

void WriteRowSse2(const CDCTOutputFormatter& f, const Row& row) { VectorRowWriter(f)(row); }

// The planned rows of mcuCount MCUs with one vector row writer, inlined.
template <u32 N, bool CbFirst>
void WritePlannedMcus(const yuv8::RowPlan& plan, const u16* src, u8* out, u32 mcuCount, std::size_t mcuStep) {
    for (u32 m = 0; m < mcuCount; ++m) {
        const u16* slot = src + kSlot * m;
        u8* o = out + mcuStep * m;
        for (u32 i = 0; i < plan.rows; ++i) {
            const u16* s = plan.sample[i];
            WriteRowVector<N, CbFirst>(Row{o + plan.out[i], slot + s[0], slot + s[1], slot + s[2], slot + s[3]});
        }
    }
}

// Writes one row by the twin's row writer.
inline void WriteRow(const CDCTOutputFormatter& f, const Row& row, bool sse2, bool vector) {
    if (vector) WriteRowSse2(f, row);
    else if (sse2) WriteRowBySample<ByteSse2>(f, row);
    else WriteRowBySample<ByteScalar>(f, row);
}

// Everything the row walk reads, in one comparable list, handed word by
// word to `use`.
template <typename Use>
inline __attribute__((always_inline)) void VisitPlanKey(const CDCTOutputFormatter& f, const DCTOutputCall_t& call,
                                                        Use&& use) {
    for (u32 i = 0; i < 8; ++i) use(static_cast<u64>(f.blockStart[i]));
    const u64 values[] = {f.extraPasses, f.firstRows, f.secondRows, f.rowStep, f.columnStep,
                          f.parityBase, f.rowDivisor, f.firstRow, f.lineMultiplier, f.rowShift,
                          f.mcuStep, f.skipFirstPart, f.firstPartInSecondField,
                          f.secondPartInSecondField, static_cast<u64>(f.linePitch),
                          static_cast<u64>(f.secondFieldOffset), call.geometryFlag,
                          call.halvesSideBySide};
    static_assert(8 + sizeof values / sizeof values[0] == yuv8::RowPlan::kKeyWords);
    for (u64 v : values) use(v);
}

void PlanKey(const CDCTOutputFormatter& f, const DCTOutputCall_t& call, u64* key) {
    u32 n = 0;
    VisitPlanKey(f, call, [&](u64 v) { key[n++] = v; });
}

// True when the plan was walked for the geometry the call has now.
inline bool PlanMatches(const CDCTOutputFormatter& f, const DCTOutputCall_t& call, const yuv8::RowPlan& plan) {
    if (!plan.valid) return false;
    u32 n = 0;
    u64 differ = 0;
    VisitPlanKey(f, call, [&](u64 v) { differ |= v ^ plan.key[n++]; });
    return differ == 0;
}

// Walks one MCU (the first of the call, at `slot` and `out`) and keeps its
// rows in the plan; false (and no plan) when they do not fit it.
bool MakePlan(const CDCTOutputFormatter& f, const u16* slot, u8* out, const DCTOutputCall_t& call,
              yuv8::RowPlan& plan) {
    plan.valid = false;
    PlanKey(f, call, plan.key);
    u32 rows = 0;
    bool fits = true;
    mcu_walk::WriteMcu(f, slot, out, call, mcu_walk::kYCbCr, mcu_walk::Options{},
                       [&](u8* o, const mcu_walk::Row& r) {
                           if (rows == yuv8::RowPlan::kMaxRows) {
                               fits = false;
                               return;
                           }
                           plan.out[rows] = static_cast<std::size_t>(o - out);
                           for (u32 i = 0; i < 4; ++i)
                               plan.sample[rows][i] = static_cast<u16>(r.pointer[i] - slot);
                           ++rows;
                       });
    plan.rows = rows;
    plan.valid = fits;
    return fits;
}

// Writes one MCU from its slot to `out` by the geometry members.
void WriteMcu(const CDCTOutputFormatter& f, const u16* slot, u8* out, const DCTOutputCall_t& call,
              bool sse2) {
    const bool vector = sse2 && (f.columnStep == 1 || f.columnStep == 2 || f.columnStep == 4);
    mcu_walk::WriteMcu(f, slot, out, call, mcu_walk::kYCbCr, mcu_walk::Options{},
                       [&](u8* o, const mcu_walk::Row& r) {
                           const Row row{o, r.pointer[0], r.pointer[1], r.pointer[2], r.pointer[3]};
                           WriteRow(f, row, sse2, vector);
                       });
}

// Writes mcuCount MCUs by the walk of the current geometry, planned once.
void WriteMcus(const CDCTOutputFormatter& f, yuv8::RowPlan& plan, const u16* src, u8* out,
               u32 mcuCount, const DCTOutputCall_t& call, bool sse2) {
    if (mcuCount == 0) return;
    if (!PlanMatches(f, call, plan) && !MakePlan(f, src, out, call, plan)) {
        for (u32 m = 0; m < mcuCount; ++m) WriteMcu(f, src + kSlot * m, out + std::size_t(f.mcuStep) * m, call, sse2);
        return;
    }
    const bool vector = sse2 && (f.columnStep == 1 || f.columnStep == 2 || f.columnStep == 4);
    if (vector) {
        const bool cbFirst = f.componentPos[1] == 0;
        const std::size_t step = f.mcuStep;
        if (f.columnStep == 1) {
            if (cbFirst) WritePlannedMcus<8, true>(plan, src, out, mcuCount, step);
            else WritePlannedMcus<8, false>(plan, src, out, mcuCount, step);
        } else if (f.columnStep == 2) {
            if (cbFirst) WritePlannedMcus<4, true>(plan, src, out, mcuCount, step);
            else WritePlannedMcus<4, false>(plan, src, out, mcuCount, step);
        } else {
            if (cbFirst) WritePlannedMcus<2, true>(plan, src, out, mcuCount, step);
            else WritePlannedMcus<2, false>(plan, src, out, mcuCount, step);
        }
        return;
    }
    for (u32 m = 0; m < mcuCount; ++m) {
        const u16* slot = src + kSlot * m;
        u8* o = out + std::size_t(f.mcuStep) * m;
        for (u32 i = 0; i < plan.rows; ++i) {
            const u16* s = plan.sample[i];
            const Row row{o + plan.out[i], slot + s[0], slot + s[1], slot + s[2], slot + s[3]};
            WriteRow(f, row, sse2, vector);
        }
    }
}

LibraryResult_t WriteMcuPixels(CBaseDCTOutputFormatter_YUV_UCHAR& f, u16* src, void* dst, u32 mcuCount,
                               DCTOutputCall_t* callIn, const OptColorConversion* conversion) {
    if (f.ready == 0) return kLibNotReady;
    if (src == nullptr || dst == nullptr) return kLibNullBuffer;
    const bool sse2 = conversion != nullptr;
    DCTOutputCall_t local{};
    DCTOutputCall_t& call = callIn != nullptr ? *callIn : local;
    if (const LibraryResult_t geometry = yuv8::PlaceRows(f, call, true); geometry != kLibOk) return geometry;

    // The chroma pre-steps of codes 32 and 8 from the blocks' rows, through the
    // clamp table; at half and quarter size the blocks are only re-quantised.
    const mcu_walk::ChromaPreStep pre{false, true, false, false};
    for (u32 m = 0; m < mcuCount; ++m) mcu_walk::ApplyChromaPreStep(f, src + kSlot * m, call, pre);
    if (sse2 && f.colorConvertEnable != 0)
        for (u32 m = 0; m < mcuCount; ++m)
            conversion->ConvertBlocks(src + kSlot * m, src + kSlot * m, 1, &call);

    f.ApplyLastMcuRow(&call);
    if (f.mcuLayout == 2 || f.mcuLayout == 8) f.secondRows = 0;  // an 8-line MCU has no lower rows

    const bool cbFirst = f.componentOrder == 2;
    f.componentPos[0] = cbFirst ? 1 : 0;  // Y0
    f.componentPos[1] = cbFirst ? 0 : 1;  // Cb
    f.componentPos[2] = cbFirst ? 3 : 2;  // Y1
    f.componentPos[3] = cbFirst ? 2 : 3;  // Cr

    WriteMcus(f, f.rowPlan, src, static_cast<u8*>(dst), mcuCount, call, sse2);
    return kLibOk;
}

}  // namespace

LibraryResult_t yuv8::PlaceRows(CDCTOutputFormatter& f, DCTOutputCall_t& call, bool reduceAnyResolution) {
    f.componentsPerPixel = 2;
    call.splitPlanes = 0;
    if (const LibraryResult_t geometry = f.UpdateGeometry(&call, 1); geometry != kLibOk) return geometry;
    // Half and quarter size: 8 x 4 or 4 x 2 pixels per field on consecutive
    // lines, whatever the field order.
    if (reduceAnyResolution || f.resolution == 2 || f.resolution == 4) mcu_walk::UseReducedPlacement(f, call);
    return kLibOk;
}

LibraryResult_t CBaseDCTOutputFormatter_YUV_UCHAR::InitWithConversion(const FormatterInfo_t& info,
                                                                       Formatter& conversion) {
    Formatter::SetParameters(info);
    conversion.SetParameters(info);
    // Line buffers; a formatter whose buffers could not be had stays not ready.
    const LibraryResult_t result = CDCTOutputFormatter::Init(info);
    if (result != kLibOk) return result;
    ready = 1;
    return kLibOk;
}

LibraryResult_t CBaseDCTOutputFormatter_YUV_UCHAR::Init(const FormatterInfo_t& info) {
    return InitWithConversion(info, baseConversion);
}

LibraryResult_t CBaseDCTOutputFormatter_YUV_UCHAR::FormatBlocks(u16* src, void* dst, u32, u32 mcuCount,
                                                                DCTOutputCall_t* call) {
    return WriteMcuPixels(*this, src, dst, mcuCount, call, nullptr);
}

LibraryResult_t CBaseDCTOutputFormatter_YUV_UCHAR::ReservedOperation() { return kLibOk; }

LibraryResult_t COptDCTOutputFormatter_YUV_UCHAR::Init(const FormatterInfo_t& info) {
    return InitWithConversion(info, optConversion);
}

LibraryResult_t COptDCTOutputFormatter_YUV_UCHAR::FormatBlocks(u16* src, void* dst, u32, u32 mcuCount,
                                                               DCTOutputCall_t* call) {
    return WriteMcuPixels(*this, src, dst, mcuCount, call, &optConversion);
}

LibraryResult_t COptDCTOutputFormatter_YUV_UCHAR::ReservedOperation() { return kLibOk; }
