// Planar conversion of RGB lines: whole picture lines into Y, Cb and Cr
// planes held back to back in one buffer.
//
// Layout: P = width x 2 bytes (planarSampleCode 2, 16-bit samples) or width
// bytes (code 1, 8-bit samples, SSE2 twins only); the Y plane has H = lines
// + padRows lines (lines / 2 + padRows with planarFieldSplit), the Cb and Cr
// planes H / v lines of P / 2 bytes, v = 1 for chromaSubSampling 1, else 2.
// Nothing outside these planes, and nothing beyond `width` samples of a
// line, is written.
//
// Source lines come in pairs (cursor A the even line, B the odd one) by the
// field order, as the blocks take them; a range starts at picture line
// firstLine, written to Y line firstLine and chroma line firstLine / v.
//
// 16-bit planes: every line's luma and, per pixel pair, Cb and Cr, clipped
// and level-shifted (chromaSubSampling 1 only, else 12). 8-bit planes:
// groups of four lines (then a two-line tail), chroma per line (code 1) or
// averaged over two lines (256, 512: neighbouring lines for field orders
// 64, 128, 256, lines of one field for 1, 2, 4, 8), bytes saturated to
// 0..255; an odd line count converts the whole groups and answers -5.
//
// Results: -1 not ready, -2 null source or planes, -3 field order or Y
// rows past the plane (nothing written), -6 plane
// sample code neither 2 nor (SSE2) 1, -5 odd width, 12 sampling code not
// served by the plane type; only noLevelShift 1 switches the level shift off.
#include <cstring>

#include "transform/planar_rows.h"
#include "transform/rgb_in/rgb_kernels.h"

namespace rgb_in {

namespace {

// How the SSE2 twin reduces a 16-bit-scale value w for each plane type.
template <class P>
struct PlanarReduce {
    // 16-bit planes.
    static i32 Sample16(i32 w, bool ten) { return ten ? (w + 32) >> 6 : (w + 128) >> 8; }
    // 8-bit planes: the value before the byte, luma and chroma.
    static i32 Luma8(i32 w, bool) { return (w + 128) >> 8; }
    // Chroma goes through a ten-bit value that two lines average before
    // (value + 2) >> 2; the 8-bit class averages its 8-bit values directly.
    static i32 Chroma10(i32 w) { return (w + 128) >> 8; }
    // 8-bit chroma is clipped and level-shifted (not by the 8-bit class).
    static constexpr bool kShiftChroma8 = false;
};

inline i32 TenBitScaled(i32 w) { return (4 * w - ((4 * w) >> 8) + 128) >> 8; }

template <>
struct PlanarReduce<Rgb16Pixels> {
    static i32 Sample16(i32 w, bool ten) { return ten ? (w + 32) >> 6 : (w + 128) >> 8; }
    static i32 Luma8(i32 w, bool ten) { return ten ? TenBitScaled(w) : (TenBitScaled(w) + 2) >> 2; }
    static i32 Chroma10(i32 w) { return TenBitScaled(w); }
    static constexpr bool kShiftChroma8 = true;
};

template <>
struct PlanarReduce<Rgb214Pixels> {
    static i32 Sample16(i32 w, bool ten) { return ten ? TenBitScaled(w) : (w - (w >> 8) + 128) >> 8; }
    static i32 Luma8(i32 w, bool ten) { return PlanarReduce<Rgb16Pixels>::Luma8(w, ten); }
    static i32 Chroma10(i32 w) { return TenBitScaled(w); }
    static constexpr bool kShiftChroma8 = true;
};

template <>
struct PlanarReduce<Rgb10In16Pixels> {
    static i32 Sample16(i32 w, bool ten) { return ten ? (w + 32) >> 6 : (w + 128) >> 8; }
    static i32 Luma8(i32 w, bool ten) { return ten ? (w + 32) >> 6 : (((w + 32) >> 6) + 2) >> 2; }
    static i32 Chroma10(i32 w) { return (w + 32) >> 6; }
    static constexpr bool kShiftChroma8 = true;
};

inline u8 Byte(i32 v) { return static_cast<u8>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

inline void Store16(u8* at, i16 v) { std::memcpy(at, &v, sizeof v); }

// One run of up to 16 pixels of a source line converted: luma (the final
// sample or, for 8-bit planes, the byte) and per pixel pair the chroma value
// before it is placed (16-bit planes: the final sample; 8-bit planes: the
// value that two lines may average). `left` carries the chroma of the pixel
// before the run from one run to the next (the scalar twin's filter).
struct PlanarRun {
    u32 x0, n;
    i32 y[16];
    i32 cb[8], cr[8];
};

template <class P, bool Simd>
void ConvertPlanarRun(const YccSetup& s, const u8* line, bool eightBit, i32 (&left)[2], PlanarRun* out) {
    const std::size_t pixelBytes = 4 * P::kBytes;
    // SSE2 twins: the weighing of a whole run of 16 at once, pixel by pixel
    // at the end of a line.
    i32 wy[16], wcb[16], wcr[16];
    if (Simd) {
        if (out->n == 16) {
            sse2::WeighRun<P>(line + out->x0 * pixelBytes, s.pos, *s.m, wy, wcb, wcr);
        } else {
            for (u32 x = 0; x < out->n; ++x)
                WeighSimd<P>(line + (out->x0 + x) * pixelBytes, s.pos, *s.m, &wy[x], &wcb[x], &wcr[x]);
        }
    }
    for (u32 j = 0; 2 * j < out->n; ++j) {
        const u32 x = out->x0 + 2 * j;
        const u8* p = line + x * pixelBytes;
        i32 c[2][2];  // [pixel][Cb, Cr]
        if (Simd) {
            for (int k = 0; k < 2; ++k) {
                c[k][0] = wcb[2 * j + k];
                c[k][1] = wcr[2 * j + k];
                const i32 w = wy[2 * j + k];
                out->y[2 * j + k] =
                    eightBit ? Byte(ClipSimd(Saturate16(PlanarReduce<P>::Luma8(w, s.ten)), s.lumaMin, s.lumaMax) - s.level)
                             : ClipSimd(Saturate16(PlanarReduce<P>::Sample16(w, s.ten)), s.lumaMin, s.lumaMax) - s.level;
            }
        } else {
            u16 py[2], pcb[2] = {0, 0}, pcr[2] = {0, 0};
            ConvertPairScalar<P>(p, s.pos, pixelBytes, s.use601, s.depth, s.filter, py, pcb, pcr);
            for (int k = 0; k < 2; ++k) {
                out->y[2 * j + k] = ClipScalar(static_cast<i16>(py[k]), s.lumaMin, s.lumaMax) - s.level;
                c[k][0] = ClipScalar(static_cast<i16>(pcb[k]), s.chromaMin, s.chromaMax);
                c[k][1] = ClipScalar(static_cast<i16>(pcr[k]), s.chromaMin, s.chromaMax);
            }
        }
        // The filter's left neighbour is the pair's own pixel at the line's
        // start (scalar) or at every 16 pixels (SSE2).
        const bool restart = Simd ? x % 16 == 0 : x == 0;
        for (int kind = 0; kind < 2; ++kind) {
            i32 v = c[0][kind];
            if (s.filter) {
                const i32 sum = (restart ? c[0][kind] : left[kind]) + 2 * c[0][kind] + c[1][kind];
                v = Simd ? sum >> 2 : sum / 4;
            }
            left[kind] = c[1][kind];
            if (!Simd) v -= s.level;
            else if (!eightBit) v = ClipSimd(Saturate16(PlanarReduce<P>::Sample16(v, s.ten)), s.chromaMin, s.chromaMax) - s.level;
            else v = PlanarReduce<P>::Chroma10(v);
            (kind == 0 ? out->cb : out->cr)[j] = v;
        }
    }
}

// An 8-bit chroma byte from one value or the average of two.
template <class P>
u8 ChromaByte(const YccSetup& s, i32 v) {
    if (!PlanarReduce<P>::kShiftChroma8) return Byte(v);
    return Byte(ClipSimd(Saturate16((v + 2) >> 2), s.chromaMin, s.chromaMax) - s.level);
}

// The three planes; a line outside its plane is not written.
class Planes {
public:
    Planes(u8* base, u32 pitch, u32 height, u32 chromaHeight)
        : y_(base), cb_(base + std::size_t(height) * pitch),
          cr_(cb_ + std::size_t(chromaHeight) * (pitch / 2)), pitch_(pitch), height_(height),
          chromaHeight_(chromaHeight) {}

    void Luma16(u32 line, const PlanarRun& r) const {
        if (line >= height_) return;
        u8* at = y_ + std::size_t(line) * pitch_ + 2 * r.x0;
        for (u32 x = 0; x < r.n; ++x) Store16(at + 2 * x, Word(r.y[x]));
    }
    void Chroma16(u32 line, const PlanarRun& r) const {
        if (line >= chromaHeight_) return;
        const std::size_t at = std::size_t(line) * (pitch_ / 2) + r.x0;
        for (u32 j = 0; j < r.n / 2; ++j) {
            Store16(cb_ + at + 2 * j, Word(r.cb[j]));
            Store16(cr_ + at + 2 * j, Word(r.cr[j]));
        }
    }
    void Luma8(u32 line, const PlanarRun& r) const {
        if (line >= height_) return;
        u8* at = y_ + std::size_t(line) * pitch_ + r.x0;
        for (u32 x = 0; x < r.n; ++x) at[x] = static_cast<u8>(r.y[x]);
    }
    // One chroma line from a line's values, or from the average of two.
    template <class P>
    void Chroma8(u32 line, const YccSetup& s, const PlanarRun& a, const PlanarRun* b) const {
        if (line >= chromaHeight_) return;
        const std::size_t at = std::size_t(line) * (pitch_ / 2) + a.x0 / 2;
        for (u32 j = 0; j < a.n / 2; ++j) {
            const i32 vb = b != nullptr ? (a.cb[j] + b->cb[j] + 1) >> 1 : a.cb[j];
            const i32 vr = b != nullptr ? (a.cr[j] + b->cr[j] + 1) >> 1 : a.cr[j];
            cb_[at + j] = ChromaByte<P>(s, vb);
            cr_[at + j] = ChromaByte<P>(s, vr);
        }
    }

private:
    u8* y_;
    u8* cb_;
    u8* cr_;
    u32 pitch_, height_, chromaHeight_;
};

// Converts `count` lines run by run: each run of up to 16 pixels of every
// line, then `store` with the runs.
template <class P, bool Simd, int N, class Store>
void ConvertLines(const YccSetup& s, const u8* const (&from)[N], int count, u32 width, bool eightBit,
                  Store store) {
    PlanarRun runs[N];
    i32 left[N][2] = {};
    for (u32 x0 = 0; x0 < width; x0 += 16) {
        for (int i = 0; i < count; ++i) {
            runs[i].x0 = x0;
            runs[i].n = width - x0 < 16 ? width - x0 : 16;
            ConvertPlanarRun<P, Simd>(s, from[i], eightBit, left[i], &runs[i]);
        }
        store(runs);
    }
}

}  // namespace

template <class P, bool Simd>
LibraryResult_t ConvertRgbToPlanar(CDCTInputFormatter& f, const void* source, void* planes, u32 firstLine,
                                   u32 endLine, const DCTInputCall_t* call) {
    if (f.ready == 0) return kLibNotReady;
    if (source == nullptr || planes == nullptr) return kLibNullBuffer;
    const YccSetup s = MakeYccSetup<P, Simd>(f, call != nullptr && call->noLevelShift == 1, true);
    const std::size_t pixelBytes = 4 * P::kBytes;
    const std::size_t S = f.rowBytes != 0 ? f.rowBytes : std::size_t{f.width} * pixelBytes;
    const std::size_t F = static_cast<std::size_t>(f.lines / 2) * S + f.fieldOffset;
    SourceLines cursor;
    if (!SourceLineTable(f.fieldOrder, f.singleField, S, F, &cursor)) return kLibBadFieldLayout;
    const bool eightBit = Simd && f.planarSampleCode == 1;
    if (f.planarSampleCode != 2 && !eightBit) return kLibPlaneSampleSize;
    if (f.width % 2 != 0) return kLibOddWidth;
    const u32 code = f.chromaSubSampling;
    if (!eightBit && code != 1) return kLibSamplingNotServed;

    const u32 width = f.width;
    const u32 pitch = eightBit ? width : 2 * width;
    const u32 height = (f.planarFieldSplit != 0 ? f.lines / 2u : u32{f.lines}) + f.padRows;
    const u32 v = code == 1 ? 1 : 2;
    const Planes out(static_cast<u8*>(planes), pitch, height, height / v);
    const u8* src = static_cast<const u8*>(source);
    // The range's first pair of lines; the cursors advance by one step per pair.
    const std::size_t base = (std::size_t(firstLine) * cursor.step) / 2;
    const u8* a = src + base + cursor.even;
    const u8* b = src + base + cursor.odd;
    // Pairs and groups counted from firstLine: no line at or past endLine.
    const PlanarRows rows = CountPlanarRows(firstLine, endLine);
    const bool halved = code == 256 || code == 512;
    const bool oneField = f.planarFieldSplit != 0 && halved;

    if (!eightBit) {
        // Y rows past the plane: refused before anything is written.
        if (!PlanarRowsFit(firstLine, 2ull * rows.pairs, height)) return kLibLinesDoNotFit;
        u32 line = firstLine;
        for (u32 pair = 0; pair < rows.pairs; ++pair, a += cursor.step, b += cursor.step, line += 2) {
            const u8* const from[2] = {a, b};
            ConvertLines<P, Simd>(s, from, 2, width, false, [&](const PlanarRun* runs) {
                for (u32 i = 0; i < 2; ++i) {
                    out.Luma16(line + i, runs[i]);
                    out.Chroma16(line + i, runs[i]);
                }
            });
        }
        return kLibOk;
    }

    // 8-bit planes: groups of four lines a, b, c, d, then a two-line tail.
    const bool neighbours = f.fieldOrder == 64 || f.fieldOrder == 128 || f.fieldOrder == 256;
    const u32 groups = rows.groups;
    const bool tail = rows.tail;
    if ((groups != 0 || tail) && code != 1 && !halved) return kLibSamplingNotServed;
    if (!PlanarRowsFit(firstLine, u64(groups) * (oneField ? 2 : 4) + (tail ? 2 : 0), height))
        return kLibLinesDoNotFit;
    u32 yLine = firstLine, cLine = firstLine / v;
    for (u32 g = 0; g < groups; ++g, a += 2 * cursor.step, b += 2 * cursor.step) {
        const u8* const from[4] = {a, b, a + cursor.step, b + cursor.step};
        ConvertLines<P, Simd>(s, from, 4, width, true, [&](const PlanarRun* r) {
            u32 y = yLine, c = cLine;
            for (int i = 0; i < 4; ++i)
                if (!oneField || i % 2 == 0) out.Luma8(y++, r[i]);
            if (!halved) {
                for (int i = 0; i < 4; ++i) out.Chroma8<P>(c++, s, r[i], nullptr);
            } else {
                // Neighbouring lines a with b and c with d, or the lines of
                // one field a with c and b with d.
                out.Chroma8<P>(c++, s, r[0], neighbours ? &r[1] : &r[2]);
                if (!oneField) out.Chroma8<P>(c++, s, neighbours ? r[2] : r[1], &r[3]);
            }
        });
        yLine += oneField ? 2 : 4;
        cLine += halved ? (oneField ? 1 : 2) : 4;
    }
    if (tail) {
        const u8* const from[2] = {a, b};
        ConvertLines<P, Simd>(s, from, 2, width, true, [&](const PlanarRun* r) {
            out.Luma8(yLine, r[0]);
            out.Luma8(yLine + 1, r[1]);
            if (!halved) {
                out.Chroma8<P>(cLine, s, r[0], nullptr);
                out.Chroma8<P>(cLine + 1, s, r[1], nullptr);
            } else {
                // Lines of one field have no partner here: the first line's chroma.
                out.Chroma8<P>(cLine, s, r[0], neighbours ? &r[1] : nullptr);
            }
        });
    }
    return rows.odd ? kLibOddWidth : kLibOk;
}

#define ORVU_RGB_PLANAR(P)                                                                        \
    template LibraryResult_t ConvertRgbToPlanar<P, false>(CDCTInputFormatter&, const void*, void*, \
                                                          u32, u32, const DCTInputCall_t*);       \
    template LibraryResult_t ConvertRgbToPlanar<P, true>(CDCTInputFormatter&, const void*, void*,  \
                                                         u32, u32, const DCTInputCall_t*);
ORVU_RGB_PLANAR(Rgb8Pixels)
ORVU_RGB_PLANAR(Rgb16Pixels)
ORVU_RGB_PLANAR(Rgb214Pixels)
ORVU_RGB_PLANAR(Rgb10In16Pixels)
#undef ORVU_RGB_PLANAR

}  // namespace rgb_in
