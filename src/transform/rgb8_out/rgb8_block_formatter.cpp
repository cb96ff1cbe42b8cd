// Decoded MCUs into 8-bit RGB pictures: YCbCr-coded (4:2:2) and RGB-coded.
#include <emmintrin.h>

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "transform/chroma_prestep.h"
#include "transform/mcu_row_walker.h"
#include "transform/rgb8_out/rgb8_output_formatter.h"
#include "transform/rgb8_out/rgb8_sample.h"
#include "transform/rgb8_out/rgb_output_kernels.h"
#include "transform/rgb8_out/rgb_output_lines.h"

namespace {

using rgb_out::CoreWeights;
using rgb_out::RowShape;
using rgb_out::ShapeOf;
// The line kernels with this family's sample.
constexpr auto WriteRowSse2 = rgb_out::WriteRowSse2<Rgb8Sample>;
constexpr auto WriteRowScalar = rgb_out::WriteRowScalar<Rgb8Sample>;

constexpr std::size_t kSlot = 512;     // samples per YCbCr MCU
constexpr std::size_t kSlotRgb = 768;  // samples per RGB-coded MCU

// The geometry of one call: UpdateGeometry, the reduced-size placement, the
// cut strip. An 8-line MCU (layouts 2 and 8) has no lower rows. A geometry
// that UpdateGeometry refuses is answered at once; nothing may be written.
LibraryResult_t PrepareGeometry(CDCTOutputFormatter& f, DCTOutputCall_t& call, u8 samplesPerPixel,
                                bool reduced) {
    f.componentsPerPixel = samplesPerPixel;
    call.splitPlanes = 0;
    const LibraryResult_t geometry = f.UpdateGeometry(&call, Rgb8Sample::kBytesPerSample);
    if (geometry != kLibOk) return geometry;
    if (reduced) mcu_walk::UseReducedPlacement(f, call);
    f.ApplyLastMcuRow(&call);
    if (f.mcuLayout == 2 || f.mcuLayout == 8) f.secondRows = 0;
    return kLibOk;
}

constexpr mcu_walk::Options kOptWalk{mcu_walk::LowerRow::kModulo8, true};
constexpr mcu_walk::Options kBaseWalk{mcu_walk::LowerRow::kModulo8, false};

LibraryResult_t FormatYCbCr(CDCTOutputFormatter& f, u16* src, void* dst, u32 mcuCount,
                            DCTOutputCall_t* callIn, bool sse2) {
    if (f.ready == 0) return kLibNotReady;
    if (src == nullptr || dst == nullptr) return kLibNullBuffer;
    DCTOutputCall_t local{};
    DCTOutputCall_t& call = callIn != nullptr ? *callIn : local;
    const mcu_walk::ChromaPreStep pre{sse2, !sse2, true, true};
    if (const LibraryResult_t g = PrepareGeometry(f, call, 4, true); g != kLibOk) return g;
    const rgb_out::PixelPositions pos = rgb_out::PositionsFor(f.componentOrder);
    f.componentPos[0] = pos.a;
    f.componentPos[1] = pos.r;
    f.componentPos[2] = pos.g;
    f.componentPos[3] = pos.b;
    const CoreWeights w = rgb_out::MakeCoreWeights(RgbWeightsFor(f.use601Matrix));
    const RowShape shape = ShapeOf(f);
    const bool store = !sse2 || f.componentOrder == 4 || f.componentOrder == 8;
    u8* out = static_cast<u8*>(dst);
    for (u32 m = 0; m < mcuCount; ++m) {
        u16* slot = src + kSlot * m;
        mcu_walk::ApplyChromaPreStep(f, slot, call, pre);
        u8* mcuOut = out + std::size_t(f.mcuStep) * m;
        if (!store) continue;
        if (sse2) {
            mcu_walk::WriteMcu(
                f, slot, mcuOut, call, mcu_walk::kYCbCr, kOptWalk,
                [&](u8* o, const mcu_walk::Row& row) { WriteRowSse2(o, row, shape, w, f.componentOrder); });
        } else {
            mcu_walk::WriteMcu(f, slot, mcuOut, call, mcu_walk::kYCbCr, kBaseWalk,
                               [&](u8* o, const mcu_walk::Row& row) { WriteRowScalar(o, row, f); });
        }
    }
    return kLibOk;
}

// --- RGB-coded MCUs -------------------------------------------------------------
// Byte positions of R, G, B (and alpha) in a pixel of the order, and the pixel size.
struct RgbCodedForm {
    u32 bytes;  // 4 or 3; 0 when the order is not served
    u8 r, g, b, a;
};
RgbCodedForm RgbCodedFormOf(u32 order) {
    switch (order) {
        case 4: return {4, 1, 2, 3, 0};
        case 8: return {4, 2, 1, 0, 3};
        case 64: return {3, 0, 1, 2, 0};
        case 128: return {3, 2, 1, 0, 0};
        default: return {0, 0, 0, 0, 0};
    }
}

void WriteRgbCodedRow(u8* out, const mcu_walk::Row& row, const RgbCodedForm& form, u32 step, i32 low) {
    for (u32 j = 0; j < 8; j += step) {
        const u32 half = j < 4 ? 0 : 1;
        const u32 at = half == 0 ? 2 * (j / step) : 2 * ((j - 4) / step);
        for (u32 i = 0; i < 2; ++i) {
            u8* px = out + form.bytes * (2 * (j / step) + i);
            px[form.r] = Rgb8Sample::FromRgbCoded(row.pointer[0 + half][at + i], low);
            px[form.g] = Rgb8Sample::FromRgbCoded(row.pointer[2 + half][at + i], low);
            px[form.b] = Rgb8Sample::FromRgbCoded(row.pointer[4 + half][at + i], low);
            if (form.bytes == 4) px[form.a] = Rgb8Sample::kAlpha;
        }
    }
}

// SSE2 row of 16 RGB-coded pixels.
void WriteRgbCodedRowSse2(u8* out, const mcu_walk::Row& row, const RgbCodedForm& form) {
    alignas(16) u8 c[3][16];
    for (int k = 0; k < 3; ++k) {
        auto map = [](__m128i s) {
            const __m128i v = _mm_srli_epi16(_mm_adds_epu16(s, _mm_set1_epi16(8)), 4);
            return _mm_srli_epi16(_mm_add_epi16(v, _mm_set1_epi16(2)), 2);
        };
        const __m128i lo = map(rgb_out::LoadU(row.pointer[2 * k]));
        const __m128i hi = map(rgb_out::LoadU(row.pointer[2 * k + 1]));
        _mm_store_si128(reinterpret_cast<__m128i*>(c[k]), _mm_packus_epi16(lo, hi));
    }
    if (form.bytes == 4) {
        for (int p = 0; p < 16; ++p) {
            u8* px = out + 4 * p;
            px[form.r] = c[0][p];
            px[form.g] = c[1][p];
            px[form.b] = c[2][p];
            px[form.a] = Rgb8Sample::kAlpha;
        }
    } else {
        for (int p = 0; p < 16; ++p) {
            u8* px = out + 3 * p;
            px[form.r] = c[0][p];
            px[form.g] = c[1][p];
            px[form.b] = c[2][p];
        }
    }
}

}  // namespace

// --- CBaseDCTOutputFormatter_RGB_UCHAR -------------------------------------------------

void CBaseDCTOutputFormatter_RGB_UCHAR::WritePixelPair(u8* dst, const u16* positions, const u16* luma,
                                                       const u16* cb, const u16* cr, u8 next, u32 use601) {
    rgb_out::WritePixelPairT<Rgb8Sample, 4>(dst, positions, luma, cb, cr, next, use601);
}

LibraryResult_t CBaseDCTOutputFormatter_RGB_UCHAR::FormatBlocks(u16* src, void* dst, u32, u32 mcuCount,
                                                                DCTOutputCall_t* call) {
    return FormatYCbCr(*this, src, dst, mcuCount, call, false);
}

LibraryResult_t CBaseDCTOutputFormatter_RGB_UCHAR::ReservedOperation() { return kLibOk; }

// --- COptDCTOutputFormatter_RGB_UCHAR --------------------------------------------------

LibraryResult_t COptDCTOutputFormatter_RGB_UCHAR::FormatBlocks(u16* src, void* dst, u32, u32 mcuCount,
                                                               DCTOutputCall_t* call) {
    return FormatYCbCr(*this, src, dst, mcuCount, call, true);
}

LibraryResult_t COptDCTOutputFormatter_RGB_UCHAR::ReservedOperation() { return kLibOk; }

// --- RGB-coded classes -------------------------------------------------------------------

LibraryResult_t CBaseDCTRGBOutputFormatter_RGB_UCHAR::FormatBlocks(u16* src, void* dst, u32, u32 mcuCount,
                                                                   DCTOutputCall_t* callIn) {
    if (ready == 0) return kLibNotReady;
    if (src == nullptr || dst == nullptr) return kLibNullBuffer;
    const RgbCodedForm form = RgbCodedFormOf(componentOrder);
    if (form.bytes == 0) return kLibNotSupported;
    // The sampling code names the pixel size: 4 four bytes, 2 three bytes.
    const u32 wanted = form.bytes == 4 ? 4 : 2;
    componentPos[0] = form.bytes == 4 ? form.a : form.r;
    componentPos[1] = form.bytes == 4 ? form.r : form.g;
    componentPos[2] = form.bytes == 4 ? form.g : form.b;
    componentPos[3] = form.bytes == 4 ? form.b : 0;
    DCTOutputCall_t local{};
    DCTOutputCall_t& call = callIn != nullptr ? *callIn : local;
    if (const LibraryResult_t g = PrepareGeometry(*this, call, u8(form.bytes), true); g != kLibOk) return g;
    if (chromaSubSampling != wanted) return kLibNotSupported;
    const u32 step = columnStep != 0 ? columnStep : 1;
    u8* out = static_cast<u8*>(dst);
    for (u32 m = 0; m < mcuCount; ++m)
        mcu_walk::WriteMcu(*this, src + kSlotRgb * m, out + std::size_t(mcuStep) * m, call,
                           mcu_walk::kRgbCoded, kBaseWalk,
                           [&](u8* o, const mcu_walk::Row& row) { WriteRgbCodedRow(o, row, form, step, 1); });
    return kLibOk;
}

LibraryResult_t CBaseDCTRGBOutputFormatter_RGB_UCHAR::ReservedOperation() { return kLibNotSupported; }

LibraryResult_t CBaseDCTRGBOutputFormatter_RGB_UCHAR::ConvertFromPlanar(const void*, const void*, const void*,
                                                                        void*, u32, u32, PlanarCall_t*) {
    return kLibNotSupported;
}

LibraryResult_t COptDCTRGBOutputFormatter_RGB_UCHAR::FormatBlocks(u16* src, void* dst, u32, u32 mcuCount,
                                                                  DCTOutputCall_t* callIn) {
    if (ready == 0) return kLibNotReady;
    if (src == nullptr || dst == nullptr) return kLibNullBuffer;
    const RgbCodedForm form = RgbCodedFormOf(componentOrder);
    DCTOutputCall_t local{};
    DCTOutputCall_t& call = callIn != nullptr ? *callIn : local;
    if (const LibraryResult_t g = PrepareGeometry(*this, call, u8(form.bytes == 4 ? 4 : 3), false); g != kLibOk) return g;
    if (resolution != 1) return kLibNotSupported;
    if (form.bytes == 0) return kLibOk;
    u8* out = static_cast<u8*>(dst);
    for (u32 m = 0; m < mcuCount; ++m)
        mcu_walk::WriteMcu(*this, src + kSlotRgb * m, out + std::size_t(mcuStep) * m, call,
                           mcu_walk::kRgbCoded, kOptWalk,
                           [&](u8* o, const mcu_walk::Row& row) { WriteRgbCodedRowSse2(o, row, form); });
    return kLibOk;
}

LibraryResult_t COptDCTRGBOutputFormatter_RGB_UCHAR::ReservedOperation() { return kLibNotSupported; }

LibraryResult_t COptDCTRGBOutputFormatter_RGB_UCHAR::ConvertFromPlanar(const void*, const void*, const void*,
                                                                       void*, u32, u32, PlanarCall_t*) {
    return kLibNotSupported;
}
