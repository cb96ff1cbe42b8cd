// Arithmetic of the RGB-to-YCbCr formatters, by pixel type P and twin
// (Simd: the SSE2 classes, otherwise the scalar ones).
#pragma once

#include "transform/dct_input_formatter.h"
#include "transform/rgb_in/rgb_pixels.h"
#include "transform/rgb_in/rgb_sse2.h"

namespace rgb_in {

// One pixel through the SSE2 twin's weights at 16-bit scale: w values
// (chroma with the offset 32768).
template <class P>
inline void WeighSimd(const u8* p, Positions pos, const Weights& m, i32* wy, i32* wcb, i32* wcr) {
    const u32 r = P::SimdEntry(P::Load(p + pos.r * P::kBytes));
    const u32 g = P::SimdEntry(P::Load(p + pos.g * P::kBytes));
    const u32 b = P::SimdEntry(P::Load(p + pos.b * P::kBytes));
    *wy = (Dot(m.y, r, g, b) + 8192) >> 14;
    *wcb = ((Dot(m.cb, r, g, b) + 8192) >> 14) + 32768;
    *wcr = ((Dot(m.cr, r, g, b) + 8192) >> 14) + 32768;
}

// A w value rounded to the SSE2 twin's depth (10, or 8 for any other).
inline i32 SimdToDepth(i32 w, bool ten) { return Saturate16(ten ? (w + 32) >> 6 : (w + 128) >> 8); }

// Two neighbouring pixels (`pixelBytes` apart) through the scalar twin's
// weights at depth d (8 to 14): 16-bit words, chroma offset by 1 << (d - 1).
template <class P>
inline void ConvertPairScalar(const u8* pixel, Positions pos, std::size_t pixelBytes, u32 use601, int d,
                              bool bothChroma, u16* yOut, u16* cbOut, u16* crOut) {
    const Weights& m = MatrixFor(use601);
    const i32 offset = (16384 << (d - 1)) + 8192;
    for (int k = 0; k < 2; ++k) {
        const u8* p = pixel + k * pixelBytes;
        const u32 r = P::ScalarEntry(P::Load(p + pos.r * P::kBytes), d);
        const u32 g = P::ScalarEntry(P::Load(p + pos.g * P::kBytes), d);
        const u32 b = P::ScalarEntry(P::Load(p + pos.b * P::kBytes), d);
        yOut[k] = static_cast<u16>((static_cast<u32>(Dot(m.y, r, g, b)) + 8192u) >> 14);
        if (k == 1 && !bothChroma) break;
        cbOut[k] = static_cast<u16>(static_cast<u32>((Dot(m.cb, r, g, b) + offset) >> 14));
        crOut[k] = static_cast<u16>(static_cast<u32>((Dot(m.cr, r, g, b) + offset) >> 14));
    }
}

// What a FormatBlocks or ConvertToPlanar call works with.
struct YccSetup {
    const Weights* m;
    Positions pos;
    u32 use601;
    bool ten;    // SSE2 twin: depth 10
    int depth;   // scalar twin: depth 8 to 14
    i32 level;   // level shift (0 when switched off)
    i16 blank;   // blank-fill value
    bool filter; // [1 2 1] chroma filter
    u16 lumaMin, lumaMax, chromaMin, chromaMax;
};

// `noLevelShift` switches the level shift off; FormatBlocks of the
// ten-in-sixteen classes never does (`planar` false), their planar
// conversion does.
template <class P, bool Simd>
YccSetup MakeYccSetup(const Formatter& f, bool noLevelShift, bool planar = false) {
    YccSetup s;
    s.m = &MatrixFor(f.use601Matrix);
    s.pos = FourComponentPositions(f.componentOrder);
    s.use601 = f.use601Matrix;
    s.ten = f.bitDepth == 10;
    s.depth = ScalarDepth(f.bitDepth);
    if (Simd) s.level = s.ten ? 512 : 128;
    else s.level = 1 << (s.depth - 1);
    s.blank = static_cast<i16>(s.level - 1);
    if (noLevelShift && (planar || !P::kAlwaysShift)) s.level = 0;
    s.filter = f.chromaFilter != 0;
    s.lumaMin = f.lumaMin;
    s.lumaMax = f.lumaMax;
    s.chromaMin = f.chromaMin;
    s.chromaMax = f.chromaMax;
    return s;
}

// One MCU line of n pixels (16, or 32 for sampling code 32), given as up to
// two runs of 16 pixels (seg[1] null: only the first run is read and only
// its outputs are valid): n luma samples and 8 chroma samples of each kind
// (one per two pixels for n = 16, one per four for n = 32: with seg[1] null
// the first 4, from pixels 0, 4, 8 and 12), all clipped and level-shifted. The chroma filter restarts at every run of 16
// in the SSE2 twin and only at the line's start in the scalar twin.
template <class P, bool Simd>
void ConvertYccLine(const YccSetup& s, const u8* const seg[2], int n, i16* y, i16* cb, i16* cr) {
    const std::size_t pixelBytes = 4 * P::kBytes;
    const int runs = seg[1] != nullptr ? 2 : 1;
    i32 preCb[32], preCr[32];
    for (int run = 0; run < runs; ++run) {
        if (Simd) {
            i32 wy[16];
            sse2::WeighRun<P>(seg[run], s.pos, *s.m, wy, &preCb[16 * run], &preCr[16 * run]);
            for (int j = 0; j < 16; ++j)
                y[16 * run + j] = Word(ClipSimd(SimdToDepth(wy[j], s.ten), s.lumaMin, s.lumaMax) - s.level);
            continue;
        }
        for (int j = 0; j < 16; j += 2) {
            const int q = 16 * run + j;
            const u8* p = seg[run] + j * pixelBytes;
            u16 py[2], pcb[2] = {0, 0}, pcr[2] = {0, 0};
            ConvertPairScalar<P>(p, s.pos, pixelBytes, s.use601, s.depth, s.filter, py, pcb, pcr);
            for (int k = 0; k < 2; ++k) {
                y[q + k] = Word(ClipScalar(static_cast<i16>(py[k]), s.lumaMin, s.lumaMax) - s.level);
                preCb[q + k] = ClipScalar(static_cast<i16>(pcb[k]), s.chromaMin, s.chromaMax);
                preCr[q + k] = ClipScalar(static_cast<i16>(pcr[k]), s.chromaMin, s.chromaMax);
            }
        }
    }
    const int every = n / 8;
    for (int k = 0; k < 8 && every * k < 16 * runs; ++k) {
        const int c = every * k;
        const bool restart = Simd ? c % 16 == 0 : c == 0;
        for (int kind = 0; kind < 2; ++kind) {
            const i32* pre = kind == 0 ? preCb : preCr;
            i32 v = pre[c];
            if (s.filter) {
                const i32 sum = (restart ? pre[c] : pre[c - 1]) + 2 * pre[c] + pre[c + 1];
                v = Simd ? sum >> 2 : sum / 4;
            }
            if (Simd) v = ClipSimd(SimdToDepth(v, s.ten), s.chromaMin, s.chromaMax);
            (kind == 0 ? cb : cr)[k] = Word(v - s.level);
        }
    }
}

// ConvertToPlanar of the YCbCr-kind classes (rgb_planar.cpp).
template <class P, bool Simd>
LibraryResult_t ConvertRgbToPlanar(CDCTInputFormatter& f, const void* source, void* planes, u32 firstLine,
                                   u32 endLine, const DCTInputCall_t* call);

}  // namespace rgb_in
