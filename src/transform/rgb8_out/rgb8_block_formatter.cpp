// Decoded MCUs into 8-bit RGB pictures: YCbCr-coded (4:2:2) and RGB-coded.
#include <emmintrin.h>

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "transform/mcu_row_walker.h"
#include "transform/rgb8_out/rgb8_output_formatter.h"
#include "transform/rgb8_out/rgb8_sample.h"
#include "transform/rgb8_out/rgb_output_kernels.h"
#include "transform/rgb8_out/rgb_output_lines.h"
#include "transform/yuv8/clamp_table.h"

namespace {

using rgb_out::CoreWeights;
using rgb_out::RowShape;
using rgb_out::ShapeOf;
// The line kernels with this family's sample.
constexpr auto WriteRowSse2 = rgb_out::WriteRowSse2<Rgb8Sample>;
constexpr auto WriteRowScalar = rgb_out::WriteRowScalar<Rgb8Sample>;

constexpr std::size_t kSlot = 512;     // samples per YCbCr MCU
constexpr std::size_t kSlotRgb = 768;  // samples per RGB-coded MCU

inline i32 Signed(u16 s) { return static_cast<i16>(s); }

// --- Chroma pre-steps ---------------------------------------------------------
// Chroma codes 32 (halved horizontally) and 8 (taken from alternate lines)
// widen the chroma blocks in place before the rows are written. The SSE2
// twin reads a block's chroma lines from its half rows, the scalar twin from
// its rows; the scalar twin re-quantises every value through the clamp table.
struct PreStep {
    bool halfRows;  // SSE2 arrangement
    bool clamp;     // scalar: through the clamp table
    u16 Copy(u16 s) const { return clamp ? u16(ClampByte(Signed(s) >> 6) * 64) : s; }
    u16 Mean(u16 a, u16 b) const {
        return clamp ? u16(ClampByte((Signed(a) + Signed(b)) >> 7) * 64) : u16(((u32(a) + u32(b)) >> 7) << 6);
    }
};

// Whether 64-sample blocks at the given sample starts all lie in the MCU and
// clear of its luma blocks.
bool BlocksFree(const CDCTOutputFormatter& f, const std::size_t* starts, int n) {
    for (int i = 0; i < n; ++i) {
        if (starts[i] + 64 > kSlot) return false;
        for (int l = 0; l < 4; ++l) {
            const std::size_t luma = 8u * f.blockStart[l];
            if (starts[i] < luma + 64 && luma < starts[i] + 64) return false;
        }
    }
    return true;
}

// W(x0..x3) = x0, m(x0,x1), x1, m(x1,x2), x2, m(x2,x3), x3, e.
void Widen4(const PreStep& p, const u16* x, u16 e, u16* out) {
    for (int i = 0; i < 4; ++i) {
        out[2 * i] = p.Copy(x[i]);
        if (i < 3) out[2 * i + 1] = p.Mean(x[i], x[i + 1]);
    }
    out[7] = e;
}

void PreStepFull(const CDCTOutputFormatter& f, u16* slot, const DCTOutputCall_t& call, const PreStep& p) {
    const std::size_t P = 8u * f.blockStart[kBlockCrUpper];
    const std::size_t starts[4] = {P, P + 64, P + 128, P + 192};
    if (!BlocksFree(f, starts, 4)) return;
    for (std::size_t s : {P, P + 128}) {
        u16 in[64], out[128];
        std::memcpy(in, slot + s, sizeof in);
        if (f.chromaSubSampling == 32) {
            for (int k = 0; k < 8; ++k) {
                // Half rows of output row k of the first (A) and second (B) block.
                int ra, ca, rb, cb;
                if (p.halfRows) {
                    ra = k < 4 ? k : 7 - k;
                    ca = k < 4 ? 0 : 4;
                    rb = k < 4 ? 4 + k : 11 - k;
                    cb = ca;
                } else {
                    ra = rb = k;
                    ca = 0;
                    cb = 4;
                }
                const u16* x = in + 8 * ra + ca;
                const u16* y = in + 8 * rb + cb;
                const u16 eA = call.widenChroma == 0 ? p.Mean(x[3], y[0]) : p.Copy(x[3]);
                Widen4(p, x, eA, out + 8 * k);
                Widen4(p, y, p.Copy(y[3]), out + 64 + 8 * k);
            }
        } else {
            // Chroma line i of the block (8 samples).
            u16 line[8][8];
            for (int i = 0; i < 8; ++i) {
                if (p.halfRows) {
                    const u16* c = i < 4 ? in + 8 * i : in + 8 * (7 - i) + 4;
                    const u16* d = i < 4 ? in + 8 * (4 + i) : in + 8 * (11 - i) + 4;
                    std::memcpy(line[i], c, 4 * sizeof(u16));
                    std::memcpy(line[i] + 4, d, 4 * sizeof(u16));
                } else {
                    std::memcpy(line[i], in + 8 * i, 8 * sizeof(u16));
                }
            }
            // Each field's lines doubled, the rows between averaged; the
            // second block one row pair lower.
            static const u8 kFirst[16][2] = {{0, 0}, {1, 1}, {0, 2}, {1, 3}, {2, 2}, {3, 3}, {2, 4}, {3, 5},
                                             {4, 4}, {5, 5}, {4, 6}, {5, 7}, {6, 6}, {7, 7}, {6, 6}, {7, 7}};
            static const u8 kSecond[16][2] = {{0, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 2}, {1, 3}, {2, 2}, {3, 3},
                                              {2, 4}, {3, 5}, {4, 4}, {5, 5}, {4, 6}, {5, 7}, {6, 6}, {7, 7}};
            const u8(*pattern)[2] = s == P ? kFirst : kSecond;
            for (int o = 0; o < 16; ++o)
                for (int x = 0; x < 8; ++x) {
                    const int a = pattern[o][0], b = pattern[o][1];
                    out[8 * o + x] = a == b ? p.Copy(line[a][x]) : p.Mean(line[a][x], line[b][x]);
                }
        }
        std::memcpy(slot + s, out, sizeof out);
    }
}

// Half and quarter size: the blocks hold 4 x 4 or 2 x 2 samples as rows of 4
// or 2 from their starts.
void PreStepReduced(const CDCTOutputFormatter& f, u16* slot, const PreStep& p) {
    const u16* bs = f.blockStart;
    const bool half = f.resolution == 2;
    if (f.chromaSubSampling == 32 || !half) {
        const std::size_t starts[4] = {8u * bs[4], 8u * bs[5], 8u * bs[6], 8u * bs[7]};
        if (!BlocksFree(f, starts, 4)) return;
        if (f.chromaSubSampling == 32) {
            const int rows = half ? 4 : 2, cols = half ? 4 : 2;  // per output block
            for (int up : {6, 4}) {
                u16 in[32];
                std::memcpy(in, slot + 8u * bs[up], sizeof in);
                u16* upper = slot + 8u * bs[up];
                u16* lower = slot + 8u * bs[up + 1];
                for (int r = 0; r < rows; ++r)
                    for (int c = 0; c < cols; ++c) {
                        upper[cols * r + c] = p.Copy(in[2 * cols * r + c]);
                        lower[cols * r + c] = p.Copy(in[2 * cols * r + cols + c]);
                    }
            }
        } else {
            // Code 8, quarter size: rows of 2 samples.
            u16 cr[8], cb[8];
            std::memcpy(cr, slot + 8u * bs[6], sizeof cr);
            std::memcpy(cb, slot + 8u * bs[4], sizeof cb);
            for (int i = 0; i < 4; ++i) {
                slot[8u * bs[6] + i] = p.Copy(cr[i]);
                slot[8u * bs[7] + i] = p.Copy(cr[4 + i]);
            }
            u16 rows[4][2];
            for (int x = 0; x < 2; ++x) {
                rows[0][x] = p.Copy(cb[x]);
                rows[1][x] = p.Mean(cb[x], cb[2 + x]);
                rows[2][x] = p.Mean(cb[2 + x], cb[4 + x]);
                rows[3][x] = p.Mean(cb[4 + x], cb[6 + x]);
            }
            std::memcpy(slot + 8u * bs[4], rows, sizeof rows);
            std::memcpy(slot + 8u * bs[5], rows[2], 2 * sizeof rows[0]);
        }
        return;
    }
    // Code 8, half size: 4 x 4 blocks at P .. P + 3.
    const std::size_t P = 8u * bs[kBlockCrUpper];
    const std::size_t starts[4] = {P, P + 64, P + 128, P + 192};
    if (!BlocksFree(f, starts, 4)) return;
    for (std::size_t s : {P, P + 128}) {
        u16 c[4][4];
        std::memcpy(c, slot + s, sizeof c);
        u16 out[8][4];
        auto copy = [&](int o, int a) {
            for (int x = 0; x < 4; ++x) out[o][x] = p.Copy(c[a][x]);
        };
        auto mean = [&](int o, int a) {
            for (int x = 0; x < 4; ++x) out[o][x] = p.Mean(c[a][x], c[a + 1][x]);
        };
        if (s == P) {
            copy(0, 0);
            mean(1, 0);
            copy(2, 1);
            mean(3, 1);
            copy(4, 2);
            mean(5, 2);
            copy(6, 3);
            copy(7, 3);
        } else {
            copy(0, 0);
            copy(1, 0);
            mean(2, 0);
            copy(3, 1);
            mean(4, 1);
            copy(5, 2);
            mean(6, 2);
            copy(7, 3);
        }
        std::memcpy(slot + s, out[0], 16 * sizeof(u16));
        std::memcpy(slot + s + 64, out[4], 16 * sizeof(u16));
    }
}

void ChromaPreStep(const CDCTOutputFormatter& f, u16* slot, const DCTOutputCall_t& call, const PreStep& p) {
    if (f.chromaSubSampling != 32 && f.chromaSubSampling != 8) return;
    if (f.resolution == 1)
        PreStepFull(f, slot, call, p);
    else
        PreStepReduced(f, slot, p);
}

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
    const PreStep pre{sse2, !sse2};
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
        ChromaPreStep(f, slot, call, pre);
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
