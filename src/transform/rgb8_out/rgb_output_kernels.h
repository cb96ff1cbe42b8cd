// Kernels of the RGB output formatters, shared by the RGB output families.
// A family differs only in its output sample: the kernels take an
// output-sample policy (Rgb8Sample in rgb8_sample.h) that maps the results
// to host samples and stores the pixels.
//
// Policy members the kernels use:
//   Sample, kAlpha                     host sample type and the alpha value
//   Store16(Sample*, rgb, order, n)    n (<= 16) pixels from the SSE2 core
//   FromTenBit(v)                      a ten-bit result of the scalar twins
//   FromByte(v)                        an 8-bit result of the scalar twins
//   LumaWords(bytes) / ChromaWords(bytes)   8-bit plane values widened to
//                                      8.8 luma words and centred chroma words
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstring>

#include "platform/types.h"
#include "transform/planar_call.h"
#include "transform/rgb8_out/rgb_output_tables.h"

namespace rgb_out {

// ---------------------------------------------------------------------------
// The SSE2 16-pixel core.
//
// Input: 16 luma words in 8.8 (the 8-bit value times 256), the 8 chroma
// sample pairs of the 16 pixels as interleaved (Cb, Cr) words centred on 0
// ((value - 128) x 256), and the pair that stands after them in lane 0 of
// `next` (the pixels' own last pair when nothing follows).
// Chroma terms per sample k: tR = r Cr, tG = gb Cb + gr Cr, tB = b Cb
// (32-bit). Pixel 2k takes t(k); pixel 2k+1 takes (t(k) + t(k+1) + kRound) >>
// 1. R = (Y << kShift + tR + half) >> kShift, G = (... - tG ...), B alike,
// each clamped to 0..65535 (an 8.8 value). kShift 14 for Q14 weights, 13 for
// the Q13 weights of the 4:2:0 converters.
// ---------------------------------------------------------------------------
struct CoreWeights {
    __m128i r, g, b;  // multiply-add pairs over (Cb, Cr): (0, r), (gb, gr), (b, 0)
};

inline CoreWeights MakeCoreWeights(i32 r, i32 gb, i32 gr, i32 b) {
    CoreWeights w;
    w.r = _mm_set_epi16(i16(r), 0, i16(r), 0, i16(r), 0, i16(r), 0);
    w.g = _mm_set_epi16(i16(gr), i16(gb), i16(gr), i16(gb), i16(gr), i16(gb), i16(gr), i16(gb));
    w.b = _mm_set_epi16(0, i16(b), 0, i16(b), 0, i16(b), 0, i16(b));
    return w;
}
inline CoreWeights MakeCoreWeights(const RgbWeights& w) { return MakeCoreWeights(w.r, w.gb, w.gr, w.b); }

// Signed 32-bit lanes clamped to 0..65535 and packed to 16-bit lanes.
inline __m128i ClampPackU16(__m128i a, __m128i b) {
    const __m128i bias = _mm_set1_epi32(32768);
    return _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(a, bias), _mm_sub_epi32(b, bias)),
                         _mm_set1_epi16(i16(0x8000)));
}

// The per-pixel terms of one weight pair: out[q] holds pixels 4q .. 4q+3.
template <int kRound>
inline void PixelTerms(const __m128i cc[2], __m128i next, __m128i weights, __m128i out[4]) {
    const __m128i t0 = _mm_madd_epi16(cc[0], weights);
    const __m128i t1 = _mm_madd_epi16(cc[1], weights);
    const __m128i t8 = _mm_madd_epi16(next, weights);
    const __m128i n0 = _mm_or_si128(_mm_srli_si128(t0, 4), _mm_slli_si128(t1, 12));
    const __m128i n1 = _mm_or_si128(_mm_srli_si128(t1, 4), _mm_slli_si128(t8, 12));
    const __m128i round = _mm_set1_epi32(kRound);
    const __m128i m0 = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(t0, n0), round), 1);
    const __m128i m1 = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(t1, n1), round), 1);
    out[0] = _mm_unpacklo_epi32(t0, m0);
    out[1] = _mm_unpackhi_epi32(t0, m0);
    out[2] = _mm_unpacklo_epi32(t1, m1);
    out[3] = _mm_unpackhi_epi32(t1, m1);
}

template <int kShift, int kRound>
inline void Core16(const __m128i y[2], const __m128i cc[2], __m128i next, const CoreWeights& w,
                   __m128i rgb[3][2]) {
    __m128i tr[4], tg[4], tb[4];
    PixelTerms<kRound>(cc, next, w.r, tr);
    PixelTerms<kRound>(cc, next, w.g, tg);
    PixelTerms<kRound>(cc, next, w.b, tb);
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi32(1 << (kShift - 1));
    __m128i r[4], g[4], b[4];
    for (int q = 0; q < 4; ++q) {
        const __m128i words = y[q / 2];
        const __m128i l = _mm_slli_epi32(
            q % 2 == 0 ? _mm_unpacklo_epi16(words, zero) : _mm_unpackhi_epi16(words, zero), kShift);
        const __m128i lh = _mm_add_epi32(l, half);
        r[q] = _mm_srai_epi32(_mm_add_epi32(lh, tr[q]), kShift);
        g[q] = _mm_srai_epi32(_mm_sub_epi32(lh, tg[q]), kShift);
        b[q] = _mm_srai_epi32(_mm_add_epi32(lh, tb[q]), kShift);
    }
    rgb[0][0] = ClampPackU16(r[0], r[1]);
    rgb[0][1] = ClampPackU16(r[2], r[3]);
    rgb[1][0] = ClampPackU16(g[0], g[1]);
    rgb[1][1] = ClampPackU16(g[2], g[3]);
    rgb[2][0] = ClampPackU16(b[0], b[1]);
    rgb[2][1] = ClampPackU16(b[2], b[3]);
}

// The 12.101-style group: 16 luma words and 8 Cb and 8 Cr words, the last
// pair standing alone (pixel 15 takes sample 7's terms).
template <int kShift = 14>
inline void CoreOwnPairs(const __m128i y[2], __m128i cb, __m128i cr, const CoreWeights& w,
                         __m128i rgb[3][2]) {
    const __m128i cc[2] = {_mm_unpacklo_epi16(cb, cr), _mm_unpackhi_epi16(cb, cr)};
    Core16<kShift, 0>(y, cc, _mm_srli_si128(cc[1], 12), w, rgb);
}

// ---------------------------------------------------------------------------
// Loaders.
// ---------------------------------------------------------------------------
inline __m128i LoadU(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline __m128i LoadLow8(const void* p) { return _mm_loadl_epi64(static_cast<const __m128i*>(p)); }

// Decoded samples (the 8-bit value times 64) to 8.8 luma words and centred
// chroma words: 4 s and 4 s - 32768, in 16-bit arithmetic.
inline __m128i BlockLuma(__m128i s) { return _mm_slli_epi16(s, 2); }
inline __m128i BlockChroma(__m128i s) {
    return _mm_xor_si128(_mm_slli_epi16(s, 2), _mm_set1_epi16(i16(0x8000)));
}

// Ten-bit plane samples (low ten bits of each word) to 8.8 luma words and
// centred chroma words: 64 v and 64 v - 32768.
inline __m128i TenBitLuma(__m128i s) { return _mm_slli_epi16(_mm_and_si128(s, _mm_set1_epi16(0x3FF)), 6); }
inline __m128i TenBitScaled(__m128i s) { return TenBitLuma(s); }
inline __m128i CentreChromaWords(__m128i scaled) {
    return _mm_xor_si128(scaled, _mm_set1_epi16(i16(0x8000)));
}

// ---------------------------------------------------------------------------
// Scalar conversions of the scalar twins.
// ---------------------------------------------------------------------------
inline i32 ClampI(i32 v, i32 lo, i32 hi) { return v < lo ? lo : (v > hi ? hi : v); }

// One pixel from ten-bit luma and chroma values (Q14 weights): the ten-bit
// components clamped to 0..1023.
struct TenBitRgb {
    i32 r, g, b;
};
inline TenBitRgb ConvertTenBit(i32 y, i32 cb, i32 cr, const RgbWeights& w) {
    const i32 u = cb - 512, v = cr - 512, l = y * 16384 + 8192;
    return {ClampI((l + w.r * v) >> 14, 0, 1023), ClampI((l - w.gb * u - w.gr * v) >> 14, 0, 1023),
            ClampI((l + w.b * u) >> 14, 0, 1023)};
}

// The pixel pair of the scalar block formatter and of the scalar ten-bit
// 4:2:2 planes: luma[0], luma[1], the pair's chroma and the chroma `next`
// samples on (0: the pair's own), each sample shifted right by kToTenBit to
// a ten-bit value. The second pixel takes the rounded-up mean of the two
// chroma values. `positions` are the byte (sample) positions of alpha, R, G
// and B within a pixel.
template <class Policy, int kToTenBit, class In>
inline void WritePixelPairT(typename Policy::Sample* dst, const u16* positions, const In* luma, const In* cb,
                            const In* cr, u8 next, u32 use601) {
    const RgbWeights& w = RgbWeightsFor(use601);
    const i32 cb0 = i32(cb[0]) >> kToTenBit, cr0 = i32(cr[0]) >> kToTenBit;
    const i32 cb1 = (cb0 + (i32(cb[next]) >> kToTenBit) + 1) >> 1;
    const i32 cr1 = (cr0 + (i32(cr[next]) >> kToTenBit) + 1) >> 1;
    const TenBitRgb p0 = ConvertTenBit(i32(luma[0]) >> kToTenBit, cb0, cr0, w);
    const TenBitRgb p1 = ConvertTenBit(i32(luma[1]) >> kToTenBit, cb1, cr1, w);
    const TenBitRgb* px[2] = {&p0, &p1};
    for (int i = 0; i < 2; ++i) {
        typename Policy::Sample* o = dst + 4 * i;
        o[positions[0]] = Policy::kAlpha;
        o[positions[1]] = Policy::FromTenBit(px[i]->r);
        o[positions[2]] = Policy::FromTenBit(px[i]->g);
        o[positions[3]] = Policy::FromTenBit(px[i]->b);
    }
}

// One pixel of the scalar 8-bit planar conversion (Q14 weights on 8-bit
// values, each component clamped to 0..255).
struct ByteRgb {
    i32 r, g, b;
};
inline ByteRgb ConvertByte(i32 y, i32 cb, i32 cr, const RgbWeights& w) {
    const i32 u = cb - 128, v = cr - 128, l = 16384 * y + 8192;
    return {ClampI((l + w.r * v) >> 14, 0, 255), ClampI((l - w.gb * u - w.gr * v) >> 14, 0, 255),
            ClampI((l + w.b * u) >> 14, 0, 255)};
}

// Byte positions of alpha, R, G, B: order 8 gives B G R A, any other A R G B.
struct PixelPositions {
    u8 a, r, g, b;
};
inline PixelPositions PositionsFor(u32 componentOrder) {
    return componentOrder == 8 ? PixelPositions{3, 2, 1, 0} : PixelPositions{0, 1, 2, 3};
}

// ---------------------------------------------------------------------------
// Planar calls.
// ---------------------------------------------------------------------------

// The record a planar call without one reads: output lines one line step
// apart, a chroma line of its own for every line, copied, and the band
// covering the picture from its top to its bottom line.
inline const PlanarCall_t& PlanarCallOrDefault(const PlanarCall_t* call) {
    static const PlanarCall_t kDefault = [] {
        PlanarCall_t c;
        c.chromaPhase = 0;
        c.chromaPerLine = 1;
        c.lineStep = 1;
        c.topEdge = 1;
        c.bottomEdge = 1;
        return c;
    }();
    return call != nullptr ? *call : kDefault;
}

// The line plans of the planar converters: which chroma line, or the mean
// of which two, each output line takes (output line k always takes luma line
// k). Only lines 0 .. lineCount - 1 are written, and only the chroma lines a
// plan lists are read (line -1 is the one just before the chroma plane).
enum class LinePlan : u8 {
    kOwn,           // line k: chroma line k
    kWithPrevious,  // line k: mean of chroma lines k - 1 and k; with the
                    // bottom edge the last line takes line lineCount - 2 alone
    kEvenSited,     // chroma line j belongs to line 2j; odd lines take the
                    // mean of j and j + 1, the last one j alone at the bottom edge
    kOddSited,      // chroma line j belongs to line 2j + 1; even lines take the
                    // mean of j - 1 and j, line 0 line 0 alone at the top edge
};

// Calls line(out, chromaA, chromaB) for each line of the plan, in the order
// the converters write them; chromaA == chromaB means that line unchanged.
// The sited plans convert whole line pairs only: an odd count leaves its
// last line, and a count below 2 writes nothing, except that the top edge
// line of the odd-sited plan is written whenever the band has a line.
template <class LineFn>
void ForEachPlannedLine(LinePlan plan, u32 lineCount, bool topEdge, bool bottomEdge, LineFn&& line) {
    const i64 n = lineCount;
    switch (plan) {
        case LinePlan::kOwn:
            for (i64 k = 0; k < n; ++k) line(k, k, k);
            break;
        case LinePlan::kWithPrevious: {
            if (n == 0) break;
            const i64 averaged = bottomEdge ? n - 1 : n;
            for (i64 k = 0; k < averaged; ++k) line(k, k - 1, k);
            if (bottomEdge) line(n - 1, n - 2, n - 2);
            break;
        }
        case LinePlan::kEvenSited: {
            const i64 h = n / 2;
            if (h == 0) break;
            for (i64 j = 0; j < h; ++j) line(2 * j, j, j);
            const i64 m = bottomEdge ? h - 1 : h;
            for (i64 j = 0; j < m; ++j) line(2 * j + 1, j, j + 1);
            if (bottomEdge) line(2 * h - 1, h - 1, h - 1);
            break;
        }
        case LinePlan::kOddSited: {
            const i64 h = n / 2;
            if (topEdge && n > 0) line(0, 0, 0);
            if (h == 0) break;
            for (i64 j = 0; j < h; ++j) line(2 * j + 1, j, j);
            for (i64 j = topEdge ? 1 : 0; j < h; ++j) line(2 * j, j - 1, j);
            break;
        }
    }
}

}  // namespace rgb_out
