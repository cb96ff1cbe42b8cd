// The two output walks of the ten-bit layouts, shared by the YCbCr-coded
// and the RGB-coded output formatters: the split-plane pair store and the
// V210 field writer. Each reads its rows through a pixel source, which
// gives per pixel pair 16-bit video values (the 8-bit level times 256) of
// Y0, Y1, Cb and Cr:
//
//   YccPairs          4:2:2 YCbCr MCUs (512 samples): 4 x the sample, low 16 bits
//   RgbPairs<kMean>   RGB-coded MCUs (layout 7, 768 samples) through the Q14
//                     matrix of yuv16_rgb_ycc.h; the pair's chroma is the
//                     mean of both pixels' (scalar) or the left pixel's (SSE2)
//
// and a final map: split-plane high part v >> 8 and low part (v >> 6) & 3,
// V210 code v >> 6; the SSE2 twins (and the SSE2 RGB-coded V210 class)
// first limit v to 0x0100..0xFEFF, codes 4..1019. YccPairs then writes the
// sample's code (s >> 4) mod 1024 (limited to 4..1019 where it applies).
#pragma once

#include <emmintrin.h>

#include <cstddef>

#include "transform/color_conversion.h"
#include "transform/dct_output_formatter.h"
#include "transform/mcu_row_walker.h"
#include "transform/yuv10/yuv10_v210.h"
#include "transform/yuv16/yuv16_output_walk.h"
#include "transform/yuv16/yuv16_rgb_ycc.h"

namespace yuv10 {

// --- pixel sources -------------------------------------------------------------

struct YccPairs {
    static constexpr std::size_t kSlot = 512;
    static constexpr bool kRgb = false;
    static const mcu_walk::Layout& Layout() { return mcu_walk::kYCbCr; }
    static u16 Video(u16 s) { return u16(4u * s); }
    // emit(y0, y1, cb, cr) for pairs k = 0, step, ... below 8.
    template <class Emit>
    void Pairs(const mcu_walk::Row& r, u32 step, Emit&& emit) const {
        const u16* y = r.pointer[0];
        const u16* cb = r.pointer[2];
        const u16* cr = r.pointer[3];
        for (u32 k = 0; k < 8; k += step, y += 2, ++cb, ++cr) {
            if (k == 4) y = r.pointer[1];
            emit(Video(y[0]), Video(y[1]), Video(*cb), Video(*cr));
        }
    }
};

template <bool kMean>
struct RgbPairs {
    static constexpr std::size_t kSlot = 768;
    static constexpr bool kRgb = true;
    static const mcu_walk::Layout& Layout() { return mcu_walk::kRgbCoded; }
    bool rec601;
    template <class Emit>
    void Pairs(const mcu_walk::Row& r, u32 step, Emit&& emit) const {
        const u16* c[3] = {r.pointer[0], r.pointer[2], r.pointer[4]};
        for (u32 k = 0; k < 8; k += step) {
            if (k == 4) {
                c[0] = r.pointer[1];
                c[1] = r.pointer[3];
                c[2] = r.pointer[5];
            }
            const rgb_coded::Ycc a = rgb_coded::ToYcc(c[0][0], c[1][0], c[2][0], rec601);
            const rgb_coded::Ycc b = rgb_coded::ToYcc(c[0][1], c[1][1], c[2][1], rec601);
            emit(u16(a.y), u16(b.y), u16(kMean ? (a.cb + b.cb) >> 1 : a.cb), u16(kMean ? (a.cr + b.cr) >> 1 : a.cr));
            for (const u16*& p : c) p += 2;
        }
    }
};

// A full row of 16 pixels as video values.
struct VideoRow {
    u16 y[16], cb[8], cr[8];
};
template <class Source>
void FillRow(const Source& source, const mcu_walk::Row& r, VideoRow& out) {
    u32 k = 0;
    source.Pairs(r, 1, [&](u16 y0, u16 y1, u16 cb, u16 cr) {
        out.y[2 * k] = y0;
        out.y[2 * k + 1] = y1;
        out.cb[k] = cb;
        out.cr[k] = cr;
        ++k;
    });
}

inline u16 Limit(u16 v) { return v < 0x0100 ? 0x0100 : (v > 0xFEFF ? 0xFEFF : v); }

// --- split-plane row kernel ----------------------------------------------------

// One row of 16 pixels into 32 bytes of the 8-bit plane and 8 bytes of the
// 2-bit plane, SSE2: 8 + 8 luma, 8 Cb and 8 Cr values (each << 2 first with
// `samples`, the 16-bit samples of YCbCr blocks), limited to 0x0100..0xFEFF;
// Y0 Cb Y1 Cr, or Cb Y0 Cr Y1 with cbFirst, low parts in memory order from
// bit 0. No alignment needed.
inline void SplitRowSse2(const u16* y0, const u16* y1, const u16* cb, const u16* cr, bool samples, bool cbFirst,
                         u8* high, u8* low) {
    auto load = [&](const u16* p) {
        const __m128i v = yuv16::OutLoadU(p);
        return yuv16::Clamp256To65279(samples ? _mm_slli_epi16(v, 2) : v);
    };
    __m128i w[4];
    yuv16::InterleavePairs(load(y0), load(y1), load(cb), load(cr), cbFirst, w);
    yuv16::OutStoreU(high, _mm_packus_epi16(_mm_srli_epi16(w[0], 8), _mm_srli_epi16(w[1], 8)));
    yuv16::OutStoreU(high + 16, _mm_packus_epi16(_mm_srli_epi16(w[2], 8), _mm_srli_epi16(w[3], 8)));
    // Low parts weighted 1, 4, 16, 64 by their place in the group, summed per group.
    const __m128i three = _mm_set1_epi16(3), weights = _mm_setr_epi16(1, 4, 16, 64, 1, 4, 16, 64);
    __m128i m[4];
    for (int i = 0; i < 4; ++i) m[i] = _mm_madd_epi16(_mm_and_si128(_mm_srli_epi16(w[i], 6), three), weights);
    const __m128i ones = _mm_set1_epi16(1);
    const __m128i a = _mm_madd_epi16(_mm_packs_epi32(m[0], m[1]), ones);
    const __m128i b = _mm_madd_epi16(_mm_packs_epi32(m[2], m[3]), ones);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(low), _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_setzero_si128()));
}

// --- split-plane walk ----------------------------------------------------------

// Through the record's planes: firstPlane (8-bit) and secondPlane (2-bit),
// each at the MCU's first line; dst is only tested for null. componentOrder
// 2 writes Cb Y0 Cr Y1, any other Y0 Cb Y1 Cr. The scalar twin leaves the
// record's planes moved on by the MCUs written. `conversion` and `widen`
// serve the YCbCr MCUs (Rec. 709 conversion in the SSE2 twin, the chroma
// pre-step). RGB-coded MCUs: 3 for a layout other than 7, and in the scalar
// twin for a sampling code other than 1.
template <class Source, bool kSse2>
LibraryResult_t SplitPlaneWalk(CDCTOutputFormatter& f, const Source& source, const OptColorConversion* conversion,
                               u16* src, void* dst, u32 mcuCount, DCTOutputCall_t* call) {
    constexpr std::size_t kSlot = Source::kSlot;
    if (f.ready == 0) return kLibNotReady;
    if (src == nullptr || dst == nullptr || call == nullptr || call->firstPlane == nullptr ||
        call->secondPlane == nullptr)
        return kLibNullBuffer;
    if (Source::kRgb && f.mcuLayout != 7) return kLibNotSupported;
    f.componentsPerPixel = 2;
    call->splitPlanes = 1;
    if (!kSse2 && !Source::kRgb)
        for (u32 m = 0; m < mcuCount; ++m) yuv16::WidenChroma2_14(f, src + kSlot * m, *call);
    if (const LibraryResult_t g = f.UpdateGeometry(call, 1); g != kLibOk) return g;
    if (kSse2 && !Source::kRgb) {
        for (u32 m = 0; m < mcuCount; ++m) yuv16::WidenChroma2_14(f, src + kSlot * m, *call);
        if (conversion != nullptr && f.colorConvertEnable != 0)
            for (u32 m = 0; m < mcuCount; ++m) conversion->ConvertBlocks(src + kSlot * m, src + kSlot * m, 1, call);
    }
    const DCTOutputCall_t walk = yuv16::ReducedPlacement(f, *call);
    f.ApplyLastMcuRow(call);
    if (Source::kRgb && !kSse2 && f.chromaSubSampling != 1) return kLibNotSupported;

    const bool cbFirst = f.componentOrder == 2;
    const int pY0 = cbFirst ? 1 : 0, pCb = cbFirst ? 0 : 1, pY1 = cbFirst ? 3 : 2, pCr = cbFirst ? 2 : 3;
    const u32 step = f.columnStep != 0 ? f.columnStep : 1;
    const u32 mcuStep = f.mcuStep;
    u8* high = call->firstPlane;
    u8* low = call->secondPlane;
    const mcu_walk::Layout& layout = Source::Layout();
    for (u32 m = 0; m < mcuCount; ++m) {
        const u16* slot = src + kSlot * m;
        // The rows' places in the 2-bit plane: the same walk with a quarter
        // of the 8-bit plane's line pitch and MCU step.
        u8* lowRows[64];
        u32 rows = 0;
        const u32 pitch = f.linePitch;
        const u16 fullStep = f.mcuStep;
        f.linePitch = pitch / 4;
        f.mcuStep = u16(fullStep / 4);
        mcu_walk::WriteMcu(f, slot, low + std::size_t(mcuStep / 4) * m, walk, layout, mcu_walk::Options{},
                           [&](u8* rowOut, const mcu_walk::Row&) {
                               if (rows < 64) lowRows[rows++] = rowOut;
                           });
        f.linePitch = pitch;
        f.mcuStep = fullStep;
        u32 row = 0;
        mcu_walk::WriteMcu(
            f, slot, high + std::size_t(mcuStep) * m, walk, layout, mcu_walk::Options{},
            [&](u8* o, const mcu_walk::Row& r) {
                if (row >= rows) return;
                u8* l = lowRows[row++];
                if (kSse2 && step == 1) {
                    if constexpr (!Source::kRgb) {
                        SplitRowSse2(r.pointer[0], r.pointer[1], r.pointer[2], r.pointer[3], true, cbFirst, o, l);
                    } else {
                        VideoRow v;
                        FillRow(source, r, v);
                        SplitRowSse2(v.y, v.y + 8, v.cb, v.cr, false, cbFirst, o, l);
                    }
                    return;
                }
                source.Pairs(r, step, [&](u16 y0, u16 y1, u16 cb, u16 cr) {
                    u16 v[4];
                    v[pY0] = y0;
                    v[pCb] = cb;
                    v[pY1] = y1;
                    v[pCr] = cr;
                    u8 bits = 0;
                    for (int i = 0; i < 4; ++i) {
                        const u16 t = kSse2 ? Limit(v[i]) : v[i];
                        o[i] = u8(t >> 8);
                        bits = u8(bits | ((t >> 6) & 3) << (2 * i));
                    }
                    *l++ = bits;
                    o += 4;
                });
            });
    }
    if (!kSse2) {
        call->firstPlane = high + std::size_t(mcuStep) * mcuCount;
        call->secondPlane = low + std::size_t(mcuStep / 4) * mcuCount;
    }
    return kLibOk;
}

// --- V210 walk -----------------------------------------------------------------

// Byte offset and phase of MCU k of a call of several MCUs.
inline u32 McuByte(u32 k) { return 128 * (k / 3) + (k % 3 == 0 ? 0 : (k % 3 == 1 ? 40 : 84)); }
inline u32 McuPhase(u32 k) { return k % 3 == 0 ? 0 : (k % 3 == 1 ? 20 : 10); }

// Each block row packed as 16 pixels from its MCU's phase: the call's
// v210Phase with one MCU, MCU k at McuByte(k) with McuPhase(k) with more.
// The pitch is rowBytes2, or the V210 line when 0 (rowBytes2 and width are
// not rewritten); a shorter one is -5. 3 at half and quarter size. Nothing
// is written unless the result is 0. Rows the call would move right of the
// MCU (halvesSideBySide) are placed below it. kLimit: codes 4..1019.
template <class Source, bool kLimit>
LibraryResult_t V210Walk(CDCTOutputFormatter& f, const Source& source, const OptColorConversion* conversion,
                         bool refuseSampling, u16* src, void* dst, u32 mcuCount, DCTOutputCall_t* callIn) {
    constexpr std::size_t kSlot = Source::kSlot;
    if (f.ready == 0) return kLibNotReady;
    if (src == nullptr || dst == nullptr) return kLibNullBuffer;
    if (Source::kRgb && f.mcuLayout != 7) return kLibNotSupported;
    if (f.resolution != 1) return kLibNotSupported;
    const u64 pitch = V210Pitch(f.rowBytes2, f.width);
    if (pitch == 0 || pitch > 0xFFFFFFFFu) return kLibOddWidth;
    DCTOutputCall_t local{};
    DCTOutputCall_t& call = callIn != nullptr ? *callIn : local;
    f.componentsPerPixel = 1;
    call.splitPlanes = 0;
    // The geometry at the call's pitch; the member keeps the host's value.
    const u32 hostPitch = f.rowBytes2;
    f.rowBytes2 = u32(pitch);
    const LibraryResult_t g = f.UpdateGeometry(&call, 1);
    f.rowBytes2 = hostPitch;
    if (g != kLibOk) return g;
    if (refuseSampling && f.chromaSubSampling != 1) return kLibNotSupported;
    if (!Source::kRgb) {
        for (u32 m = 0; m < mcuCount; ++m) yuv16::WidenChroma2_14(f, src + kSlot * m, call);
        if (conversion != nullptr && f.colorConvertEnable != 0)
            for (u32 m = 0; m < mcuCount; ++m) conversion->ConvertBlocks(src + kSlot * m, src + kSlot * m, 1, &call);
    }
    f.ApplyLastMcuRow(&call);
    DCTOutputCall_t walk = call;
    walk.halvesSideBySide = 0;

    const auto code = [](u16 v) { return u32(kLimit ? Limit(v) : v) >> 6; };
    u8* out = static_cast<u8*>(dst);
    for (u32 m = 0; m < mcuCount; ++m) {
        const u32 phase = mcuCount == 1 ? call.v210Phase : McuPhase(m);
        u8* mcuOut = out + (mcuCount == 1 ? 0 : McuByte(m));
        mcu_walk::WriteMcu(f, src + kSlot * m, mcuOut, walk, Source::Layout(), mcu_walk::Options{},
                           [&](u8* rowOut, const mcu_walk::Row& row) {
                               VideoRow v;
                               FillRow(source, row, v);
                               const u32 q = PackV210Run(rowOut, phase, v.y, v.cb, v.cr, 8, code);
                               PackV210Run(rowOut + (q != 0 ? 20 : 24), q, v.y + 8, v.cb + 4, v.cr + 4, 8, code);
                           });
    }
    return kLibOk;
}

}  // namespace yuv10
