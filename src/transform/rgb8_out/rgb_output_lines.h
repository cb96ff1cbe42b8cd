// Line kernels of the RGB output formatters, shared by the RGB output
// families: one row of an MCU, one planar 8-bit or ten-bit line, one 4:2:0
// line. Each takes the family's output-sample policy (see
// rgb_output_kernels.h); pixels are four samples.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstring>

#include "transform/mcu_row_walker.h"
#include "transform/rgb8_out/rgb_output_kernels.h"

namespace rgb_out {

// The row bytes between planar output lines: with `round16` whole 16-byte
// units of `rowBytes`, unless they fall short of the `lineBytes` a line is
// written with (odd widths) while the row bytes hold it; there the row bytes
// stand, so that no line overwrites the next.
inline u32 PlannedRowBytes(u32 rowBytes, bool round16, u32 lineBytes) {
    const u32 rounded = rowBytes & ~15u;
    const bool keepUnits = round16 && !(rounded < lineBytes && lineBytes <= rowBytes);
    return keepUnits ? rounded : rowBytes;
}

// --- Row writers ----------------------------------------------------------------
// Pixels per row and the samples each pointer of a row gives.
struct RowShape {
    u32 pairs;      // pixel pairs (chroma samples) of the row
    u32 firstHalf;  // pairs from the left luma block
};
inline RowShape ShapeOf(const CDCTOutputFormatter& f) {
    const u32 step = f.columnStep != 0 ? f.columnStep : 1;
    const u32 pairs = (8 + step - 1) / step;
    return {pairs, 4 % step == 0 ? 4 / step : pairs};
}

// SSE2 row: up to 16 pixels from the core.
template <class Policy>
void WriteRowSse2(typename Policy::Sample* out, const mcu_walk::Row& row, const RowShape& shape,
                  const CoreWeights& w, u32 order) {
    alignas(16) u16 luma[16] = {}, cb[8], cr[8];
    const u32 n = shape.pairs, left = 2 * shape.firstHalf;
    std::memcpy(luma, row.pointer[0], left * sizeof(u16));
    std::memcpy(luma + left, row.pointer[1], (2 * n - left) * sizeof(u16));
    std::memcpy(cb, row.pointer[2], n * sizeof(u16));
    std::memcpy(cr, row.pointer[3], n * sizeof(u16));
    for (u32 k = n; k < 8; ++k) {  // a reduced row's last pair stands alone
        cb[k] = cb[n - 1];
        cr[k] = cr[n - 1];
    }
    const __m128i y[2] = {BlockLuma(LoadU(luma)), BlockLuma(LoadU(luma + 8))};
    __m128i rgb[3][2];
    CoreOwnPairs(y, BlockChroma(LoadU(cb)), BlockChroma(LoadU(cr)), w, rgb);
    Policy::Store16(out, rgb, order, 2 * n);
}

// Scalar row: pixel pair by pixel pair.
template <class Policy>
void WriteRowScalar(typename Policy::Sample* out, const mcu_walk::Row& row, const CDCTOutputFormatter& f) {
    const u32 step = f.columnStep != 0 ? f.columnStep : 1;
    const u16* y = row.pointer[0];
    const u16* cb = row.pointer[2];
    const u16* cr = row.pointer[3];
    for (u32 j = 0; j < 8; j += step) {
        if (j == 4) y = row.pointer[1];
        const u8 next = j + step >= 8 ? 0 : 1;
        WritePixelPairT<Policy, 4>(out, f.componentPos, y, cb, cr, next, f.use601Matrix);
        y += 2;
        ++cb;
        ++cr;
        out += 8;
    }
}

// A pixel from 8-bit (ten-bit) results already limited to the byte range.
template <class Policy>
void StorePixel(typename Policy::Sample* px, const PixelPositions& pos, i32 r, i32 g, i32 b) {
    px[pos.a] = Policy::kAlpha;
    px[pos.r] = Policy::FromByte(r);
    px[pos.g] = Policy::FromByte(g);
    px[pos.b] = Policy::FromByte(b);
}

// --- 8-bit planes -------------------------------------------------------------------

// One line of the scalar 8-bit planar twins, pixel by pixel: the odd pixel
// takes the rounded-up mean of its two chroma samples, alone at the end of
// each 16 pixels and at the line's end.
template <class Policy>
void ConvertPackedLine8(typename Policy::Sample* out, const u8* y, const u8* cb, const u8* cr, u32 width,
                        const RgbWeights& w, const PixelPositions& pos) {
    const u32 groupsEnd = width & ~31u;
    for (u32 p = 0; p < width; ++p) {
        const u32 i = p / 2;
        i32 b = cb[i], r = cr[i];
        const bool alone = p + 1 == width || (p < groupsEnd ? p % 16 == 15 : p - groupsEnd == 15);
        if (p % 2 == 1 && !alone) {
            b = (b + cb[i + 1] + 1) >> 1;
            r = (r + cr[i + 1] + 1) >> 1;
        }
        const ByteRgb v = ConvertByte(y[p], b, r, w);
        StorePixel<Policy>(out + 4 * std::size_t(p), pos, v.r, v.g, v.b);
    }
}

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

template <class Policy>
void ConvertLine8Sse2(typename Policy::Sample* out, const Line8& l, u32 width, u32 groupsEnd,
                      const CoreWeights& cw, const RgbWeights& w, u32 order) {
    const bool mean = l.cbA != l.cbB;
    for (u32 g = 0; 16 * g + 16 <= groupsEnd; ++g) {
        const __m128i yb = LoadU(l.y + 16 * g);
        const __m128i y[2] = {Policy::LumaWords(yb), Policy::LumaWords(_mm_srli_si128(yb, 8))};
        __m128i cb = LoadLow8(l.cbA + 8 * g), cr = LoadLow8(l.crA + 8 * g);
        if (mean) {
            cb = _mm_avg_epu8(cb, LoadLow8(l.cbB + 8 * g));
            cr = _mm_avg_epu8(cr, LoadLow8(l.crB + 8 * g));
        }
        __m128i rgb[3][2];
        CoreOwnPairs(y, Policy::ChromaWords(cb), Policy::ChromaWords(cr), cw, rgb);
        Policy::Store16(out + 64 * g, rgb, order);
    }
    const PixelPositions pos = PositionsFor(order);
    auto chroma = [&](const u8* a, const u8* b, u32 k) { return mean ? Mean8(a[k], b[k]) : a[k]; };
    for (u32 p = groupsEnd; p < width; ++p) {
        const u32 k = p / 2;
        i32 cb = chroma(l.cbA, l.cbB, k), cr = chroma(l.crA, l.crB, k);
        const bool alone = p + 1 == width || p - groupsEnd == 15;
        if (p % 2 == 1 && !alone) {
            cb = (cb + chroma(l.cbA, l.cbB, k + 1) + 1) >> 1;
            cr = (cr + chroma(l.crA, l.crB, k + 1) + 1) >> 1;
        }
        const ByteRgb v = ConvertByte(l.y[p], cb, cr, w);
        StorePixel<Policy>(out + 4 * p, pos, v.r, v.g, v.b);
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
// lines, (64 a + 64 b + 1) >> 1 - 32768; with kRoundedMean the mean of the
// two words rounded up to ten bits first, 64 ((a + b + 1) >> 1) - 32768.
template <bool kRoundedMean = false>
inline __m128i TenBitChroma(const u16* a, const u16* b, bool mean) {
    if (kRoundedMean && mean) return CentreChromaWords(TenBitScaled(_mm_avg_epu16(LoadU(a), LoadU(b))));
    __m128i v = TenBitScaled(LoadU(a));
    if (mean) v = _mm_avg_epu16(v, TenBitScaled(LoadU(b)));
    return CentreChromaWords(v);
}

// One ten-bit line through the SSE2 core: groups of 16 pixels, each group's
// last pair alone; a last partial group of the line takes the same
// arithmetic, its last pair alone too. kRoundedMean: see TenBitChroma.
template <class Policy, bool kRoundedMean = false>
void ConvertLine10Sse2(typename Policy::Sample* out, const Line10& l, u32 width, const CoreWeights& cw,
                       u32 order) {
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
        const __m128i yw[2] = {TenBitLuma(LoadU(y)), TenBitLuma(LoadU(y + 8))};
        __m128i rgb[3][2];
        CoreOwnPairs(yw, TenBitChroma<kRoundedMean>(cb[0], cb[1], mean), TenBitChroma<kRoundedMean>(cr[0], cr[1], mean),
                     cw, rgb);
        Policy::Store16(out + 64 * g, rgb, order, n);
    }
}

// The scalar ten-bit 4:2:2 line: pixel pairs through WritePixelPair, the
// last pair of every group of 16 and of the line alone.
template <class Policy>
void ConvertLine10Pairs(typename Policy::Sample* out, const u16* y, const u16* cb, const u16* cr, u32 width,
                        const u16* positions, u32 use601) {
    for (u32 p = 0; p < width; p += 2) {
        const u32 k = p / 2;
        const bool alone = p % 16 == 14 || p + 2 >= width;
        if (p + 1 < width) {
            WritePixelPairT<Policy, 0>(out + 4 * p, positions, y + p, cb + k, cr + k, alone ? 0 : 1, use601);
        } else {
            typename Policy::Sample two[8];
            const u16 luma[2] = {y[p], y[p]};
            WritePixelPairT<Policy, 0>(two, positions, luma, cb + k, cr + k, 0, use601);
            std::memcpy(out + 4 * p, two, 4 * sizeof two[0]);
        }
    }
}

// The scalar ten-bit half-height line: samples cut to 8 bits first, the
// chroma mean rounded on the ten-bit samples.
template <class Policy>
void ConvertLine10Cut(typename Policy::Sample* out, const Line10& l, u32 width, const RgbWeights& w,
                      const PixelPositions& pos) {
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
        auto sample = [](i32 v10) { return Policy::FromTenBit(ClampI(v10, 0, 1023)); };
        typename Policy::Sample* px = out + 4 * p;
        px[pos.a] = Policy::kAlpha;
        px[pos.r] = sample((y16 + tr) >> 2);
        px[pos.g] = sample((y16 - tg) >> 2);
        px[pos.b] = sample((y16 + tb) >> 2);
    };
    const u32 pairs = (width + 1) / 2;
    for (u32 k = 0; k < pairs; ++k) {
        const Terms t = terms(k);
        put(2 * k, 16 * cut(l.y[2 * k]), t.r, t.g, t.b);
        if (2 * k + 1 >= width) break;
        const Terms n = k + 1 < pairs && 2 * k + 2 < width ? terms(k + 1) : t;  // the line's last pair alone
        put(2 * k + 1, 16 * cut(l.y[2 * k + 1]), (t.r + n.r + 1) >> 1, (t.g + n.g + 1) >> 1,
            (t.b + n.b + 1) >> 1);
    }
}

// One SSE2 line: groups of 16 pixels, chroma pairs (Cb, Cr) centred by
// Policy::ChromaWords ((c - 128) x 256 for 8-bit RGB), the pair after each group's last read ahead from the next
// group and the line's last pair alone. `b` == `a` takes chroma line a
// unchanged, else the rounded-up byte mean of the two lines.
template <class Policy>
void Line420Sse2(typename Policy::Sample* out, const u8* y, const u8* a, const u8* b, u32 groups,
                 const CoreWeights& w, u32 order) {
    const bool mean = a != b;
    auto chroma = [&](u32 g) {
        __m128i c = LoadU(a + 16 * g);
        if (mean) c = _mm_avg_epu8(c, LoadU(b + 16 * g));
        return c;
    };
    // Chroma bytes to centred words by the policy's widening.
    auto words = [](__m128i c, bool high) { return Policy::ChromaWords(high ? _mm_srli_si128(c, 8) : c); };
    __m128i current = chroma(0);
    for (u32 g = 0; g < groups; ++g) {
        const __m128i cc[2] = {words(current, false), words(current, true)};
        __m128i next;
        if (g + 1 < groups) {
            const __m128i ahead = chroma(g + 1);
            next = words(ahead, false);
            current = ahead;
        } else {
            next = _mm_srli_si128(cc[1], 12);
        }
        const __m128i yb = LoadU(y + 16 * g);
        const __m128i yw[2] = {Policy::LumaWords(yb), Policy::LumaWords(_mm_srli_si128(yb, 8))};
        __m128i rgb[3][2];
        Core16<13, 1>(yw, cc, next, w, rgb);
        Policy::Store16(out + 64 * g, rgb, order, 16, true);
    }
}

// One scalar line of `pairs` pixel pairs with the Q16 matrix m; `b` == `a`
// takes chroma line a unchanged, else the truncated byte mean.
template <class Policy>
void Line420Scalar(typename Policy::Sample* out, const u8* y, const u8* a, const u8* b, u32 pairs,
                   const i32* m, u32 order) {
    const bool mean = a != b;
    auto c = [&](u32 i) { return mean ? i32((u32(a[i]) + b[i]) >> 1) : i32(a[i]); };
    auto byte = [](i32 v) { return u8(ClampI(v >> 16, 0, 255)); };
    const bool argb = order == 4;
    for (u32 j = 0; j < pairs; ++j) {
        const u32 jn = j + 1 < pairs ? j + 1 : j;
        const i32 u = c(2 * j) - 128, v = c(2 * j + 1) - 128;
        const i32 su = c(2 * j) + c(2 * jn) - 256, sv = c(2 * j + 1) + c(2 * jn + 1) - 256;
        const i32 y0 = y[2 * j], y1 = y[2 * j + 1];
        const u8 px[2][3] = {
            {byte(m[0] * y0 + m[1] * u + m[2] * v + 32768), byte(m[3] * y0 - m[4] * u - m[5] * v + 32768),
             byte(m[6] * y0 + m[7] * u + m[8] * v + 32768)},
            {byte(m[0] * y1 + (m[1] * su) / 2 + (m[2] * sv) / 2 + 32768),
             byte(m[3] * y1 - (m[4] * su) / 2 - (m[5] * sv) / 2 + 32768),
             byte(m[6] * y1 + (m[7] * su) / 2 + (m[8] * sv) / 2 + 32768)},
        };
        for (int i = 0; i < 2; ++i) {
            const PixelPositions pos = argb ? PixelPositions{0, 1, 2, 3} : PixelPositions{3, 2, 1, 0};
            StorePixel<Policy>(out + 8 * j + 4 * i, pos, px[i][0], px[i][1], px[i][2]);
        }
    }
}


// The scalar two-plane body (ConvertFromPlanar420 of the scalar twins): a
// luma plane and an interleaved CbCr plane in pixel pairs with the Q16
// matrix m, a chroma line per line (chromaSubSampling 1) or a 4:2:0 band by
// the record (any other code; the caller refuses the codes it does not
// serve). The geometry comes from rowBytes2: with P = rowBytes2 / (pixel
// bytes), lines of P / 2 pairs, luma lines 2P bytes apart, chroma lines P
// (a chroma line per line of a band) or 2P apart, output lines lineStep x
// rowBytes2 bytes apart. walk(plan, lineCount, line) runs the family's
// line plan with both edges set (the scalar twins read no edge flag).
template <class Policy, class Walk>
void ConvertPlanar420Pairs(const CDCTOutputFormatter& f, const void* luma, const void* chroma, void* dst,
                           u32 lineCount, const PlanarCall_t& call, const i32* m, Walk&& walk) {
    constexpr u32 pixelBytes = 4 * Policy::kBytesPerSample;
    LinePlan plan = LinePlan::kOwn;
    bool lineRate = false;
    if (f.chromaSubSampling != 1) {
        lineRate = call.chromaPerLine == 1;
        if (lineRate)
            plan = call.chromaPhase != 0 ? LinePlan::kWithPrevious : LinePlan::kOwn;
        else
            plan = call.chromaPhase != 0 ? LinePlan::kOddSited : LinePlan::kEvenSited;
    }
    const u32 pairs = f.rowBytes2 / (2 * pixelBytes);
    const std::ptrdiff_t lumaStep = std::ptrdiff_t(2 * f.rowBytes2 / pixelBytes);
    const std::ptrdiff_t chromaStep = lineRate ? std::ptrdiff_t(f.rowBytes2 / pixelBytes) : lumaStep;
    const std::size_t outStep = std::size_t(call.lineStep) * (f.rowBytes2 / Policy::kBytesPerSample);
    const u8* Y = static_cast<const u8*>(luma);
    const u8* C = static_cast<const u8*>(chroma);
    typename Policy::Sample* out = static_cast<typename Policy::Sample*>(dst);
    walk(plan, lineCount, [&](i64 k, i64 a, i64 b) {
        Line420Scalar<Policy>(out + outStep * std::size_t(k), Y + lumaStep * k, C + chromaStep * a,
                              C + chromaStep * b, pairs, m, f.componentOrder);
    });
}

}  // namespace rgb_out
