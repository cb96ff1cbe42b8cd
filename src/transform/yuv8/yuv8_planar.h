// Planar line operations of the 8-bit YCbCr formatters, both twins: packed
// lines into planes (ConvertToPlanar) and planar lines into packed lines
// (ConvertFromPlanar: 4:2:2 lines, and in the SSE2 twin 4:2:0 planes;
// ConvertFromPlanar420: a Y plane with an interleaved CbCr plane). Every
// one converts exactly `width` pixels per line, reads and writes no line
// outside the planes and picture it is given, and answers -2 for a null
// pointer or a record that its mode reads.
#pragma once

#include <emmintrin.h>

#include <cstddef>

#include "platform/types.h"
#include "transform/color_conversion.h"
#include "transform/dct_input_formatter.h"
#include "transform/dct_output_formatter.h"

namespace yuv8 {

LibraryResult_t ConvertToPlanar(CDCTInputFormatter& f, bool sse2, const void* src, void* planes,
                                u32 firstLine, u32 endLine, const DCTInputCall_t* call);

// conversion: the SSE2 twin's colour-conversion member (null for the scalar twin).
LibraryResult_t ConvertFromPlanar(CDCTOutputFormatter& f, const OptColorConversion* conversion,
                                  const void* y, const void* cb, const void* cr, void* dst,
                                  u32 firstLine, u32 count, const PlanarCall_t* call);

LibraryResult_t ConvertFromPlanar420(const CDCTOutputFormatter& f, bool sse2, const void* luma,
                                     const void* chroma, void* out, u32 lines,
                                     const PlanarCall_t* call);

// The packed line writer shared by the planar operations. Output pair i
// takes luma samples 2 s i and 2 s i + s and chroma sample s i (s = step:
// 1 full, 2 half, 4 quarter size) of the planar line; chroma is one line or
// the rounding-up mean of two. Samples are bytes or (ten-bit lines) 16-bit
// words; `Map` turns each sample into its output byte.
template <class T>
struct ChromaLine {
    const T* cb;
    const T* cr;
    u32 step;  // samples from chroma sample k to k + 1 (1: separate planes, 2: interleaved)
};
template <class T>
struct PlanarLine {
    const T* y;
    ChromaLine<T> a;
    const ChromaLine<T>* b;  // second line of a mean, or null
};
enum class Convert { None, OutputPairs, SourcePairs };
struct PackRules {
    u32 pairs;          // output pairs written
    u32 step;           // 1, 2 or 4
    bool cbFirst;       // Cb Y0 Cr Y1, else Y0 Cb Y1 Cr
    u32 clampPairs;     // pairs from the start whose bytes are limited to 1..254
    Convert convert;    // 8-bit samples; SourcePairs: each luma sample with its own pair's chroma
    u32 convertMode;    // colorConvertMode
    bool vector = false;  // SSE2 twin: full-size pairs without conversion eight at a time
};

// Output bytes: 8-bit samples as they are; ten-bit samples (x + 2) >> 2
// (x + 2 taken modulo 2^16), 255 from 1023 on (scalar twin) or saturated
// to 255 (SSE2 twin).
struct ByteSamples {
    static u8 Out(u8 v) { return v; }
};
struct TenBitSamples {
    bool sse2;
    u8 Out(u16 x) const {
        const u32 v = (u32(x) + 2) & 0xFFFFu;
        if (!sse2) return v >= 1023 ? 255 : u8(v >> 2);
        return (v >> 2) > 255 ? 255 : u8(v >> 2);
    }
};

// The SSE2 twin's full-size step: pairs i0 .. i0 + 7 (16 pixels), chroma
// means by the rounding-up average, bytes limited to 1..254 when `limit`
// (ten-bit samples: (x + 2) >> 2 saturated first). Unaligned accesses of
// exactly the samples of those pairs.
template <class T>
void WriteEightPairsSse2(u8* dst, const PlanarLine<T>& src, u32 i0, bool cbFirst, bool limit) {
    auto load = [](const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); };
    auto load8 = [](const void* p) { return _mm_loadl_epi64(static_cast<const __m128i*>(p)); };
    __m128i y, c;  // 16 luma bytes; 16 chroma bytes Cb0 Cr0 Cb1 Cr1 ...
    if constexpr (sizeof(T) == 1) {
        y = load(src.y + 2 * std::size_t(i0));
        auto chroma = [&](const ChromaLine<T>& l) {
            return l.step == 2 ? load(l.cb + 2 * std::size_t(i0))
                               : _mm_unpacklo_epi8(load8(l.cb + i0), load8(l.cr + i0));
        };
        c = chroma(src.a);
        if (src.b != nullptr) c = _mm_avg_epu8(c, chroma(*src.b));
    } else {
        const __m128i two = _mm_set1_epi16(2);
        auto bytes = [&](__m128i lo, __m128i hi) {
            return _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(lo, two), 2), _mm_srli_epi16(_mm_add_epi16(hi, two), 2));
        };
        const T* yp = src.y + 2 * std::size_t(i0);
        y = bytes(load(yp), load(yp + 8));
        __m128i cb = load(src.a.cb + i0), cr = load(src.a.cr + i0);
        if (src.b != nullptr) {
            cb = _mm_avg_epu16(cb, load(src.b->cb + i0));
            cr = _mm_avg_epu16(cr, load(src.b->cr + i0));
        }
        const __m128i bc = bytes(cb, cr);  // Cb0..Cb7 Cr0..Cr7
        c = _mm_unpacklo_epi8(bc, _mm_srli_si128(bc, 8));
    }
    __m128i lo = cbFirst ? _mm_unpacklo_epi8(c, y) : _mm_unpacklo_epi8(y, c);
    __m128i hi = cbFirst ? _mm_unpackhi_epi8(c, y) : _mm_unpackhi_epi8(y, c);
    if (limit) {
        const __m128i one = _mm_set1_epi8(1), top = _mm_set1_epi8(char(254));
        lo = _mm_min_epu8(_mm_max_epu8(lo, one), top);
        hi = _mm_min_epu8(_mm_max_epu8(hi, one), top);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * std::size_t(i0)), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * std::size_t(i0) + 16), hi);
}

template <class T, class Map>
void WritePackedLine(u8* dst, const PlanarLine<T>& src, const PackRules& r, const Map& map) {
    auto chroma = [&](u32 k, T& cb, T& cr) {
        const std::size_t at = std::size_t(k) * src.a.step;
        cb = src.a.cb[at];
        cr = src.a.cr[at];
        if (src.b != nullptr) {
            const std::size_t bt = std::size_t(k) * src.b->step;
            cb = T((u32(cb) + src.b->cb[bt] + 1) >> 1);
            cr = T((u32(cr) + src.b->cr[bt] + 1) >> 1);
        }
    };
    auto limit = [](u8 v) { return u8(v < 1 ? 1 : (v > 254 ? 254 : v)); };
    const int pY0 = r.cbFirst ? 1 : 0, pCb = r.cbFirst ? 0 : 1, pY1 = r.cbFirst ? 3 : 2, pCr = r.cbFirst ? 2 : 3;
    u32 i = 0;
    const bool vectorChroma = (src.a.step == 1 || (sizeof(T) == 1 && src.a.step == 2)) &&
                              (src.b == nullptr || src.b->step == src.a.step);
    if (r.vector && r.step == 1 && r.convert == Convert::None && vectorChroma) {
        // Blocks of eight pairs, each wholly inside or outside the limited
        // pairs (ten-bit samples: the SSE2 twin limits every pair).
        for (; i + 8 <= r.pairs && (i + 8 <= r.clampPairs || i >= r.clampPairs); i += 8)
            WriteEightPairsSse2(dst, src, i, r.cbFirst, i < r.clampPairs);
    }
    for (; i < r.pairs; ++i) {
        const u32 p0 = r.step * i;  // source pair of Y0 and of the chroma
        T y0 = src.y[2 * std::size_t(p0)], y1 = src.y[2 * std::size_t(p0) + r.step], cb, cr;
        chroma(p0, cb, cr);
        if constexpr (sizeof(T) == 1) {
            if (r.convert == Convert::OutputPairs || (r.convert == Convert::SourcePairs && r.step == 1)) {
                ConvertPixelPair8(r.convertMode, y0, y1, cb, cr);
            } else if (r.convert == Convert::SourcePairs) {
                // Y1 lies in source pair p0 + step / 2 and is corrected with
                // that pair's chroma; Y0 and the chroma written with pair p0's.
                T unused = y0, cb1, cr1;
                chroma(p0 + r.step / 2, cb1, cr1);
                ConvertPixelPair8(r.convertMode, unused, y1, cb1, cr1);
                ConvertPixelPair8(r.convertMode, y0, unused, cb, cr);
            }
        }
        u8 b[4] = {map.Out(y0), map.Out(cb), map.Out(y1), map.Out(cr)};
        if (i < r.clampPairs)
            for (u8& v : b) v = limit(v);
        u8* o = dst + 4 * std::size_t(i);
        o[pY0] = b[0];
        o[pCb] = b[1];
        o[pY1] = b[2];
        o[pCr] = b[3];
    }
}

}  // namespace yuv8
