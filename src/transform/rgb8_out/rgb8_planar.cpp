// Planar Y, Cb and Cr lines (8-bit and ten-bit samples) into 8-bit RGB
// pictures.
#include <emmintrin.h>

#include <cstddef>
#include <cstring>

#include "transform/rgb8_out/rgb8_output_formatter.h"
#include "transform/rgb8_out/rgb8_sample.h"
#include "transform/rgb8_out/rgb_output_kernels.h"

namespace {

using rgb_out::ClampI;
using rgb_out::CoreWeights;
using rgb_out::LinePlan;
using rgb_out::PixelPositions;

void StorePixel(u8* px, const PixelPositions& pos, i32 r, i32 g, i32 b) {
    px[pos.a] = Rgb8Sample::kAlpha;
    px[pos.r] = u8(r);
    px[pos.g] = u8(g);
    px[pos.b] = u8(b);
}

// --- 8-bit planes -------------------------------------------------------------------

// One 8-bit line whose chroma is the line (cbA, crA), or the rounded-up mean
// of it and (cbB, crB). Pixels [0, groupsEnd) go through the SSE2 core in
// groups of 16, each group's last pair standing alone; the rest pixel by
// pixel (8-bit arithmetic, the odd pixel from the rounded-up mean of its two
// chroma samples, alone when it is the line's last pixel or the 16th after
// groupsEnd).
struct Line8 {
    const u8* y;
    const u8* cbA;
    const u8* cbB;
    const u8* crA;
    const u8* crB;
};

inline u8 Mean8(u8 a, u8 b) { return u8((u32(a) + b + 1) >> 1); }

void ConvertLine8Sse2(u8* out, const Line8& l, u32 width, u32 groupsEnd, const CoreWeights& cw,
                      const RgbWeights& w, u32 order) {
    const bool mean = l.cbA != l.cbB;
    for (u32 g = 0; 16 * g + 16 <= groupsEnd; ++g) {
        const __m128i yb = rgb_out::LoadU(l.y + 16 * g);
        const __m128i y[2] = {Rgb8Sample::LumaWords(yb), Rgb8Sample::LumaWords(_mm_srli_si128(yb, 8))};
        __m128i cb = rgb_out::LoadLow8(l.cbA + 8 * g), cr = rgb_out::LoadLow8(l.crA + 8 * g);
        if (mean) {
            cb = _mm_avg_epu8(cb, rgb_out::LoadLow8(l.cbB + 8 * g));
            cr = _mm_avg_epu8(cr, rgb_out::LoadLow8(l.crB + 8 * g));
        }
        __m128i rgb[3][2];
        rgb_out::CoreOwnPairs(y, Rgb8Sample::ChromaWords(cb), Rgb8Sample::ChromaWords(cr), cw, rgb);
        Rgb8Sample::Store16(out + 64 * g, rgb, order);
    }
    const PixelPositions pos = rgb_out::PositionsFor(order);
    auto chroma = [&](const u8* a, const u8* b, u32 k) { return mean ? Mean8(a[k], b[k]) : a[k]; };
    for (u32 p = groupsEnd; p < width; ++p) {
        const u32 k = p / 2;
        i32 cb = chroma(l.cbA, l.cbB, k), cr = chroma(l.crA, l.crB, k);
        const bool alone = p + 1 == width || p - groupsEnd == 15;
        if (p % 2 == 1 && !alone) {
            cb = (cb + chroma(l.cbA, l.cbB, k + 1) + 1) >> 1;
            cr = (cr + chroma(l.crA, l.crB, k + 1) + 1) >> 1;
        }
        const rgb_out::ByteRgb v = rgb_out::ConvertByte(l.y[p], cb, cr, w);
        StorePixel(out + 4 * p, pos, v.r, v.g, v.b);
    }
}

// --- Ten-bit planes -------------------------------------------------------------------

struct Line10 {
    const u16* y;
    const u16* cbA;
    const u16* cbB;
    const u16* crA;
    const u16* crB;
};

// Chroma words of a ten-bit line: 64 v - 32768, or the exact mean of two
// lines, (64 a + 64 b + 1) >> 1 - 32768.
inline __m128i TenBitChroma(const u16* a, const u16* b, bool mean) {
    __m128i v = rgb_out::TenBitScaled(rgb_out::LoadU(a));
    if (mean) v = _mm_avg_epu16(v, rgb_out::TenBitScaled(rgb_out::LoadU(b)));
    return rgb_out::CentreChromaWords(v);
}

// One ten-bit line through the SSE2 core: groups of 16 pixels, each group's
// last pair alone; a last partial group of the line takes the same
// arithmetic, its last pair alone too.
void ConvertLine10Sse2(u8* out, const Line10& l, u32 width, const CoreWeights& cw, u32 order) {
    const bool mean = l.cbA != l.cbB;
    for (u32 g = 0; 16 * g < width; ++g) {
        const u32 n = width - 16 * g < 16 ? width - 16 * g : 16;
        const u32 pairs = (n + 1) / 2;
        alignas(16) u16 y[16] = {}, cb[2][8] = {}, cr[2][8] = {};
        const u16* ys = l.y + 16 * g;
        const u16* c[4] = {l.cbA + 8 * g, l.cbB + 8 * g, l.crA + 8 * g, l.crB + 8 * g};
        if (n == 16) {
            std::memcpy(y, ys, sizeof y);
            std::memcpy(cb[0], c[0], 16);
            std::memcpy(cb[1], c[1], 16);
            std::memcpy(cr[0], c[2], 16);
            std::memcpy(cr[1], c[3], 16);
        } else {
            std::memcpy(y, ys, n * sizeof(u16));
            for (u32 k = 0; k < 8; ++k) {
                const u32 s = k < pairs ? k : pairs - 1;  // the last pair stands alone
                cb[0][k] = c[0][s];
                cb[1][k] = c[1][s];
                cr[0][k] = c[2][s];
                cr[1][k] = c[3][s];
            }
        }
        const __m128i yw[2] = {rgb_out::TenBitLuma(rgb_out::LoadU(y)), rgb_out::TenBitLuma(rgb_out::LoadU(y + 8))};
        __m128i rgb[3][2];
        rgb_out::CoreOwnPairs(yw, TenBitChroma(cb[0], cb[1], mean), TenBitChroma(cr[0], cr[1], mean), cw, rgb);
        Rgb8Sample::Store16(out + 64 * g, rgb, order, n);
    }
}

// The scalar ten-bit 4:2:2 line: pixel pairs through WritePixelPair, the
// last pair of every group of 16 and of the line alone.
void ConvertLine10Pairs(u8* out, const u16* y, const u16* cb, const u16* cr, u32 width, const u16* positions,
                        u32 use601) {
    for (u32 p = 0; p < width; p += 2) {
        const u32 k = p / 2;
        const bool alone = p % 16 == 14 || p + 2 >= width;
        if (p + 1 < width) {
            rgb_out::WritePixelPairT<Rgb8Sample, 0>(out + 4 * p, positions, y + p, cb + k, cr + k, alone ? 0 : 1, use601);
        } else {
            u8 two[8];
            const u16 luma[2] = {y[p], y[p]};
            rgb_out::WritePixelPairT<Rgb8Sample, 0>(two, positions, luma, cb + k, cr + k, 0, use601);
            std::memcpy(out + 4 * p, two, 4);
        }
    }
}

// The scalar ten-bit half-height line: samples cut to 8 bits first, the
// chroma mean rounded on the ten-bit samples.
void ConvertLine10Cut(u8* out, const Line10& l, u32 width, const RgbWeights& w, const PixelPositions& pos) {
    const bool mean = l.cbA != l.cbB;
    auto cut = [](i32 s) { return ClampI((s + 2) >> 2, 1, 255); };
    auto chroma = [&](const u16* a, const u16* b, u32 k) {
        return cut(mean ? (i32(a[k]) + i32(b[k]) + 1) >> 1 : i32(a[k]));
    };
    struct Terms {
        i32 r, g, b;
    };
    auto terms = [&](u32 k) {
        const i32 cb = 64 * chroma(l.cbA, l.cbB, k) - 8192, cr = 64 * chroma(l.crA, l.crB, k) - 8192;
        return Terms{(cr * w.r) >> 16, (cb * w.gb + cr * w.gr) >> 16, (cb * w.b) >> 16};
    };
    auto put = [&](u32 p, i32 y16, i32 tr, i32 tg, i32 tb) {
        auto byte = [](i32 v10) { return Rgb8Sample::FromTenBit(ClampI(v10, 0, 1023)); };
        StorePixel(out + 4 * p, pos, byte((y16 + tr) >> 2), byte((y16 - tg) >> 2), byte((y16 + tb) >> 2));
    };
    const u32 pairs = (width + 1) / 2;
    for (u32 k = 0; k < pairs; ++k) {
        const Terms t = terms(k);
        put(2 * k, 16 * cut(l.y[2 * k]), t.r, t.g, t.b);
        if (2 * k + 1 >= width) break;
        const Terms n = k + 1 < pairs && 2 * k + 2 < width ? terms(k + 1) : t;  // the line's last pair alone
        put(2 * k + 1, 16 * cut(l.y[2 * k + 1]), (t.r + n.r + 1) >> 1, (t.g + n.g + 1) >> 1, (t.b + n.b + 1) >> 1);
    }
}

// The half-height plan of a ten-bit or 8-bit call: chroma sited on odd
// lines when chromaPhase is non-zero, on even lines otherwise.
LinePlan HalfHeightPlan(const PlanarCall_t& call) {
    return call.chromaPhase != 0 ? LinePlan::kOddSited : LinePlan::kEvenSited;
}

// The output line step of the line-plan paths: the record's step (low 8
// bits) times the row bytes rounded down to a multiple of 16 (4 x width
// when no row bytes are given).
std::size_t PlanStep(const CDCTOutputFormatter& f, const PlanarCall_t& call, bool round16) {
    const u32 rowBytes = f.rowBytes2 != 0 ? f.rowBytes2 : 4u * f.width;
    return std::size_t(call.lineStep) * (round16 ? rowBytes & ~15u : rowBytes);
}

}  // namespace

// --- 8-bit planes, scalar ---------------------------------------------------------------

LibraryResult_t CBaseDCTOutputFormatter_RGB_UCHAR::ConvertFromPlanar(const void* yPlane, const void* cbPlane,
                                                                     const void* crPlane, void* dst, u32, u32 lineCount,
                                                                     PlanarCall_t*) {
    if (ready == 0) return kLibNotReady;
    if (yPlane == nullptr || cbPlane == nullptr || crPlane == nullptr || dst == nullptr) return kLibNullBuffer;
    linePitch = 4u * width;
    const std::size_t step = rowBytes2 != 0 ? rowBytes2 : 4u * width;
    const RgbWeights& w = RgbWeightsFor(use601Matrix);
    const PixelPositions pos = rgb_out::PositionsFor(componentOrder);
    const u32 groupsEnd = width & ~31u;
    for (u32 k = 0; k < lineCount; ++k) {
        const u8* y = static_cast<const u8*>(yPlane) + std::size_t(width) * k;
        const u8* cb = static_cast<const u8*>(cbPlane) + std::size_t(width / 2) * k;
        const u8* cr = static_cast<const u8*>(crPlane) + std::size_t(width / 2) * k;
        u8* out = static_cast<u8*>(dst) + step * k;
        for (u32 p = 0; p < width; ++p) {
            const u32 i = p / 2;
            i32 b = cb[i], r = cr[i];
            const bool alone = p + 1 == width || (p < groupsEnd ? p % 16 == 15 : p - groupsEnd == 15);
            if (p % 2 == 1 && !alone) {
                b = (b + cb[i + 1] + 1) >> 1;
                r = (r + cr[i + 1] + 1) >> 1;
            }
            const rgb_out::ByteRgb v = rgb_out::ConvertByte(y[p], b, r, w);
            StorePixel(out + 4 * p, pos, v.r, v.g, v.b);
        }
    }
    return kLibOk;
}

// --- 8-bit planes, SSE2 -----------------------------------------------------------------

LibraryResult_t COptDCTOutputFormatter_RGB_UCHAR::ConvertFromPlanar(const void* yPlane, const void* cbPlane,
                                                                    const void* crPlane, void* dst, u32 firstLine,
                                                                    u32 lineCount, PlanarCall_t* callIn) {
    if (ready == 0) return kLibNotReady;
    if (yPlane == nullptr || cbPlane == nullptr || crPlane == nullptr || dst == nullptr) return kLibNullBuffer;
    const PlanarCall_t& call = rgb_out::PlanarCallOrDefault(callIn);
    const RgbWeights& w = RgbWeightsFor(use601Matrix);
    const CoreWeights cw = rgb_out::MakeCoreWeights(w);
    const u8* Y = static_cast<const u8*>(yPlane);
    const u8* Cb = static_cast<const u8*>(cbPlane);
    const u8* Cr = static_cast<const u8*>(crPlane);
    u8* out = static_cast<u8*>(dst);
    const std::size_t w16 = width & ~15u;
    if (chromaSubSampling == 1) {
        // 4:2:2: the planes from their own line 0, firstLine selects the lines.
        const std::size_t step = std::size_t(call.lineStep) * (rowBytes2 != 0 ? rowBytes2 : 4u * width);
        for (u32 i = 0; i < lineCount; ++i) {
            const std::size_t L = std::size_t(firstLine) + i;
            const Line8 l{Y + 2 * w16 * L, Cb + w16 * L, Cb + w16 * L, Cr + w16 * L, Cr + w16 * L};
            ConvertLine8Sse2(out + step * i, l, width, width & ~31u, cw, w, componentOrder);
        }
        return kLibOk;
    }
    LinePlan plan;
    std::ptrdiff_t chromaStep;
    if (call.chromaPerLine == 1) {
        plan = call.chromaPhase != 0 ? LinePlan::kWithPrevious : LinePlan::kOwn;
        chromaStep = std::ptrdiff_t(16 * (width / 32));
    } else {
        plan = HalfHeightPlan(call);
        chromaStep = std::ptrdiff_t(w16);
    }
    const std::size_t step = PlanStep(*this, call, true);
    rgb_out::ForEachPlannedLine(plan, lineCount, call.topEdge != 0, call.bottomEdge != 0,
                                [&](i64 k, i64 a, i64 b) {
                                    const Line8 l{Y + std::ptrdiff_t(2 * w16) * k, Cb + chromaStep * a,
                                                  Cb + chromaStep * b, Cr + chromaStep * a, Cr + chromaStep * b};
                                    ConvertLine8Sse2(out + step * std::size_t(k), l, width, u32(w16), cw, w,
                                                     componentOrder);
                                });
    return kLibOk;
}

// --- Ten-bit planes ------------------------------------------------------------------------

namespace {

// Checks, linePitch and the field-order step shared by both ten-bit twins.
// Gives the bases of the even and odd lines of the 4:2:2 path and whether
// their line pairs advance by two pitches (interleaved) or one (fields).
struct TenBitPlacement {
    u8* evenBase;
    u8* oddBase;
    std::size_t pairStep;
};

LibraryResult_t TenBitEntry(CDCTOutputFormatter& f, const void* y, const void* cb, const void* cr, void* dst,
                            u32 firstLine, u32 lineCount, TenBitPlacement& place) {
    if (f.ready == 0) return kLibNotReady;
    if (y == nullptr || cb == nullptr || cr == nullptr || dst == nullptr) return kLibNullBuffer;
    f.linePitch = 4u * f.width;
    // A call of one line (or none) is placed as interleaved lines; the
    // formatter's field order stays as it is.
    const i32 order = lineCount <= 1 ? 1 : static_cast<i32>(f.fieldOrder);
    int layout;  // 0 interleaved, 1 even lines near, 2 even lines far
    switch (order) {
    case 1: case 2: case 16: case 32: case 64: case 512: case 1024: layout = 0; break;
    case 4: case 128: layout = 1; break;
    case 8: case 256: layout = 2; break;
    default: return kLibBadFieldLayout;
    }
    std::size_t pitch = 4u * f.width;
    if (f.rowBytes2 != 0) {
        pitch = f.rowBytes2;
        f.linePitch = f.rowBytes2;
    }
    u8* d = static_cast<u8*>(dst);
    if (layout == 0) {
        place.evenBase = d + std::size_t(firstLine) * pitch;
        place.oddBase = place.evenBase + pitch;
        place.pairStep = 2 * pitch;
    } else {
        // Whole lines: an odd first line starts its field block at a line start.
        u8* near = d + std::size_t(firstLine / 2) * pitch;
        u8* far = near + std::size_t(f.lines >> 1) * pitch + f.fieldOffset;
        place.evenBase = layout == 1 ? near : far;
        place.oddBase = layout == 1 ? far : near;
        place.pairStep = pitch;
    }
    return kLibOk;
}

// Calls line(out, k) for each input line k of a 4:2:2 call.
template <class LineFn>
void ForEachTenBitLine(const TenBitPlacement& place, u32 lineCount, LineFn&& line) {
    for (u32 k = 0; k < lineCount; ++k) {
        const std::size_t pair = k / 2;
        line((k % 2 == 0 ? place.evenBase : place.oddBase) + pair * place.pairStep, k);
    }
}

}  // namespace

LibraryResult_t CBaseDCTOutputFormatter_RGB_UCHAR_10BitIn::ConvertFromPlanar(const void* yPlane, const void* cbPlane,
                                                                            const void* crPlane, void* dst,
                                                                            u32 firstLine, u32 lineCount,
                                                                            PlanarCall_t* callIn) {
    TenBitPlacement place{};
    const LibraryResult_t r = TenBitEntry(*this, yPlane, cbPlane, crPlane, dst, firstLine, lineCount, place);
    if (r != kLibOk) return r;
    const u16* Y = static_cast<const u16*>(yPlane);
    const u16* Cb = static_cast<const u16*>(cbPlane);
    const u16* Cr = static_cast<const u16*>(crPlane);
    const PixelPositions pos = rgb_out::PositionsFor(componentOrder);
    if (chromaSubSampling == 1) {
        const u16 positions[4] = {pos.a, pos.r, pos.g, pos.b};
        ForEachTenBitLine(place, lineCount, [&](u8* out, u32 k) {
            ConvertLine10Pairs(out, Y + std::size_t(width) * k, Cb + std::size_t(width / 2) * k,
                               Cr + std::size_t(width / 2) * k, width, positions, use601Matrix);
        });
        return kLibOk;
    }
    if (chromaSubSampling != 256) return kLibOk;
    const PlanarCall_t& call = rgb_out::PlanarCallOrDefault(callIn);
    const RgbWeights& w = RgbWeightsFor(use601Matrix);
    const std::size_t step = PlanStep(*this, call, false);
    const std::ptrdiff_t wd = width;
    u8* out = static_cast<u8*>(dst);
    rgb_out::ForEachPlannedLine(HalfHeightPlan(call), lineCount, call.topEdge != 0, call.bottomEdge != 0,
                                [&](i64 k, i64 a, i64 b) {
                                    const Line10 l{Y + 2 * wd * k, Cb + wd * a, Cb + wd * b, Cr + wd * a, Cr + wd * b};
                                    ConvertLine10Cut(out + step * std::size_t(k), l, width, w, pos);
                                });
    return kLibOk;
}

LibraryResult_t COptDCTOutputFormatter_RGB_UCHAR_10BitIn::ConvertFromPlanar(const void* yPlane, const void* cbPlane,
                                                                           const void* crPlane, void* dst,
                                                                           u32 firstLine, u32 lineCount,
                                                                           PlanarCall_t* callIn) {
    TenBitPlacement place{};
    const LibraryResult_t r = TenBitEntry(*this, yPlane, cbPlane, crPlane, dst, firstLine, lineCount, place);
    if (r != kLibOk) return r;
    const u16* Y = static_cast<const u16*>(yPlane);
    const u16* Cb = static_cast<const u16*>(cbPlane);
    const u16* Cr = static_cast<const u16*>(crPlane);
    const CoreWeights cw = rgb_out::MakeCoreWeights(RgbWeightsFor(use601Matrix));
    if (chromaSubSampling == 1) {
        ForEachTenBitLine(place, lineCount, [&](u8* out, u32 k) {
            const u16* cb = Cb + std::size_t(width / 2) * k;
            const u16* cr = Cr + std::size_t(width / 2) * k;
            ConvertLine10Sse2(out, Line10{Y + std::size_t(width) * k, cb, cb, cr, cr}, width, cw, componentOrder);
        });
        return kLibOk;
    }
    const PlanarCall_t& call = rgb_out::PlanarCallOrDefault(callIn);
    const std::size_t step = PlanStep(*this, call, true);
    const std::ptrdiff_t wd = width;
    u8* out = static_cast<u8*>(dst);
    rgb_out::ForEachPlannedLine(HalfHeightPlan(call), lineCount, call.topEdge != 0, call.bottomEdge != 0,
                                [&](i64 k, i64 a, i64 b) {
                                    const Line10 l{Y + 2 * wd * k, Cb + wd * a, Cb + wd * b, Cr + wd * a, Cr + wd * b};
                                    ConvertLine10Sse2(out + step * std::size_t(k), l, width, cw, componentOrder);
                                });
    return kLibOk;
}
