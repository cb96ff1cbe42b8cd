// Planar line operations of the 8-bit YCbCr formatters, both twins: packed
// lines into planes (ConvertToPlanar) and planar lines into packed lines
// (ConvertFromPlanar: 4:2:2 lines, and in the SSE2 twin 4:2:0 planes;
// ConvertFromPlanar420: a Y plane with an interleaved CbCr plane). Every
// one converts exactly `width` pixels per line, reads and writes no line
// outside the planes and picture it is given, and answers -2 for a null
// pointer or a record that its mode reads.
#pragma once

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
    for (u32 i = 0; i < r.pairs; ++i) {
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
