// The FormatBlocks bodies of the RGB output families over the output-sample
// policy (rgb_output_kernels.h): 4:2:2 YCbCr MCUs through the SSE2 core or
// the scalar pixel pairs, and RGB-coded MCUs (layout 7, 768 samples). A
// family supplies its policy; its classes keep their own checks around these.
#pragma once

#include <cstddef>

#include "transform/chroma_prestep.h"
#include "transform/mcu_row_walker.h"
#include "transform/rgb8_out/rgb_output_kernels.h"
#include "transform/rgb8_out/rgb_output_lines.h"

namespace rgb_out {

constexpr std::size_t kYCbCrSlot = 512;    // samples per YCbCr MCU
constexpr std::size_t kRgbCodedSlot = 768;  // samples per RGB-coded MCU

constexpr mcu_walk::Options kOptWalk{mcu_walk::LowerRow::kModulo8, true};
constexpr mcu_walk::Options kBaseWalk{mcu_walk::LowerRow::kModulo8, false};

// The geometry of one call: UpdateGeometry, the reduced-size placement, the
// cut strip. An 8-line MCU (layouts 2 and 8) has no lower rows. A geometry
// that UpdateGeometry refuses is answered at once; nothing may be written.
template <class Policy>
LibraryResult_t PrepareGeometry(CDCTOutputFormatter& f, DCTOutputCall_t& call, u8 samplesPerPixel,
                                bool reduced) {
    f.componentsPerPixel = samplesPerPixel;
    call.splitPlanes = 0;
    const LibraryResult_t geometry = f.UpdateGeometry(&call, Policy::kBytesPerSample);
    if (geometry != kLibOk) return geometry;
    if (reduced) mcu_walk::UseReducedPlacement(f, call);
    f.ApplyLastMcuRow(&call);
    if (f.mcuLayout == 2 || f.mcuLayout == 8) f.secondRows = 0;
    return kLibOk;
}

// YCbCr MCUs, both twins. The SSE2 twin serves orders 4 and 8 only and
// answers 3 for any other, changing nothing; the scalar twin places the components by `positionsFor` (A R G B
// for any order other than 8 unless a family gives its own).
template <class Policy>
LibraryResult_t FormatYCbCrBlocks(CDCTOutputFormatter& f, u16* src, void* dst, u32 mcuCount,
                                  DCTOutputCall_t* callIn, bool sse2,
                                  PixelPositions (*positionsFor)(u32) = PositionsFor) {
    using Sample = typename Policy::Sample;
    if (f.ready == 0) return kLibNotReady;
    if (src == nullptr || dst == nullptr) return kLibNullBuffer;
    if (sse2 && f.componentOrder != 4 && f.componentOrder != 8) return kLibNotSupported;
    DCTOutputCall_t local{};
    DCTOutputCall_t& call = callIn != nullptr ? *callIn : local;
    const mcu_walk::ChromaPreStep pre{sse2, !sse2, true, true};
    if (const LibraryResult_t g = PrepareGeometry<Policy>(f, call, 4, true); g != kLibOk) return g;
    const PixelPositions pos = positionsFor(f.componentOrder);
    f.componentPos[0] = pos.a;
    f.componentPos[1] = pos.r;
    f.componentPos[2] = pos.g;
    f.componentPos[3] = pos.b;
    const CoreWeights w = MakeCoreWeights(RgbWeightsFor(f.use601Matrix));
    const RowShape shape = ShapeOf(f);
    Sample* out = static_cast<Sample*>(dst);
    for (u32 m = 0; m < mcuCount; ++m) {
        u16* slot = src + kYCbCrSlot * m;
        mcu_walk::ApplyChromaPreStep(f, slot, call, pre);
        Sample* mcuOut = out + std::size_t(f.mcuStep) * m;
        if (sse2) {
            mcu_walk::WriteMcu(f, slot, mcuOut, call, mcu_walk::kYCbCr, kOptWalk,
                               [&](Sample* o, const mcu_walk::Row& row) {
                                   WriteRowSse2<Policy>(o, row, shape, w, f.componentOrder);
                               });
        } else {
            mcu_walk::WriteMcu(f, slot, mcuOut, call, mcu_walk::kYCbCr, kBaseWalk,
                               [&](Sample* o, const mcu_walk::Row& row) { WriteRowScalar<Policy>(o, row, f); });
        }
    }
    return kLibOk;
}

// --- RGB-coded MCUs -------------------------------------------------------------
// Sample positions of R, G, B (and alpha) in a pixel of the order, and the pixel size.
struct RgbCodedForm {
    u32 bytes;  // samples per pixel, 4 or 3; 0 when the order is not served
    u8 r, g, b, a;
};
inline RgbCodedForm RgbCodedFormOf(u32 order) {
    switch (order) {
        case 4: return {4, 1, 2, 3, 0};
        case 8: return {4, 2, 1, 0, 3};
        case 64: return {3, 0, 1, 2, 0};
        case 128: return {3, 2, 1, 0, 0};
        default: return {0, 0, 0, 0, 0};
    }
}

// One row of RGB-coded pixels, pixel pair by pixel pair, every `step`
// samples; Policy::FromRgbCoded(s, low) maps a sample.
template <class Policy>
void WriteRgbCodedRow(typename Policy::Sample* out, const mcu_walk::Row& row, const RgbCodedForm& form, u32 step,
                      i32 low) {
    for (u32 j = 0; j < 8; j += step) {
        const u32 half = j < 4 ? 0 : 1;
        const u32 at = half == 0 ? 2 * (j / step) : 2 * ((j - 4) / step);
        for (u32 i = 0; i < 2; ++i) {
            typename Policy::Sample* px = out + form.bytes * (2 * (j / step) + i);
            px[form.r] = Policy::FromRgbCoded(row.pointer[0 + half][at + i], low);
            px[form.g] = Policy::FromRgbCoded(row.pointer[2 + half][at + i], low);
            px[form.b] = Policy::FromRgbCoded(row.pointer[4 + half][at + i], low);
            if (form.bytes == 4) px[form.a] = Policy::kAlpha;
        }
    }
}

// Both RGB-coded walks answer 3 before any member changes when the MCU
// layout is not 7: only that layout places the twelve blocks.
//
// The scalar RGB-coded walk: 3 for an order other than 4, 8, 64 and 128
// (before any member changes) and for a chromaSubSampling that does not
// name the order's pixel size (4 four samples, 2 three samples).
template <class Policy>
LibraryResult_t FormatRgbCodedScalar(CDCTOutputFormatter& f, u16* src, void* dst, u32 mcuCount,
                                     DCTOutputCall_t* callIn, i32 low) {
    using Sample = typename Policy::Sample;
    if (f.ready == 0) return kLibNotReady;
    if (src == nullptr || dst == nullptr) return kLibNullBuffer;
    if (f.mcuLayout != 7) return kLibNotSupported;
    const RgbCodedForm form = RgbCodedFormOf(f.componentOrder);
    if (form.bytes == 0) return kLibNotSupported;
    const u32 wanted = form.bytes == 4 ? 4 : 2;
    f.componentPos[0] = form.bytes == 4 ? form.a : form.r;
    f.componentPos[1] = form.bytes == 4 ? form.r : form.g;
    f.componentPos[2] = form.bytes == 4 ? form.g : form.b;
    f.componentPos[3] = form.bytes == 4 ? form.b : 0;
    DCTOutputCall_t local{};
    DCTOutputCall_t& call = callIn != nullptr ? *callIn : local;
    if (const LibraryResult_t g = PrepareGeometry<Policy>(f, call, u8(form.bytes), true); g != kLibOk) return g;
    if (f.chromaSubSampling != wanted) return kLibNotSupported;
    const u32 step = f.columnStep != 0 ? f.columnStep : 1;
    Sample* out = static_cast<Sample*>(dst);
    for (u32 m = 0; m < mcuCount; ++m)
        mcu_walk::WriteMcu(f, src + kRgbCodedSlot * m, out + std::size_t(f.mcuStep) * m, call, mcu_walk::kRgbCoded,
                           kBaseWalk, [&](Sample* o, const mcu_walk::Row& row) {
                               WriteRgbCodedRow<Policy>(o, row, form, step, low);
                           });
    return kLibOk;
}

// The SSE2 RGB-coded walk at full size (3 at half and quarter size); an
// order other than 4, 8, 64 and 128 stores nothing. rowWriter(out, row, form)
// writes the 16 pixels of a row.
template <class Policy, class RowWriter>
LibraryResult_t FormatRgbCodedSse2(CDCTOutputFormatter& f, u16* src, void* dst, u32 mcuCount,
                                   DCTOutputCall_t* callIn, RowWriter&& rowWriter) {
    using Sample = typename Policy::Sample;
    if (f.ready == 0) return kLibNotReady;
    if (src == nullptr || dst == nullptr) return kLibNullBuffer;
    if (f.mcuLayout != 7) return kLibNotSupported;
    const RgbCodedForm form = RgbCodedFormOf(f.componentOrder);
    DCTOutputCall_t local{};
    DCTOutputCall_t& call = callIn != nullptr ? *callIn : local;
    if (const LibraryResult_t g = PrepareGeometry<Policy>(f, call, u8(form.bytes == 4 ? 4 : 3), false); g != kLibOk)
        return g;
    if (f.resolution != 1) return kLibNotSupported;
    if (form.bytes == 0) return kLibOk;
    Sample* out = static_cast<Sample*>(dst);
    for (u32 m = 0; m < mcuCount; ++m)
        mcu_walk::WriteMcu(f, src + kRgbCodedSlot * m, out + std::size_t(f.mcuStep) * m, call, mcu_walk::kRgbCoded,
                           kOptWalk, [&](Sample* o, const mcu_walk::Row& row) { rowWriter(o, row, form); });
    return kLibOk;
}

}  // namespace rgb_out
