// The line stores shared by the planar writers of the ten-bit layouts:
// one line of ten-bit values into the split-plane layout (8-bit plane v >> 2,
// 2-bit plane v & 3) or into V210 words, span by span, with the 8-bit line
// sources (means, Rec. 601 / 709 step, byte limits) in front of them.
//
// Every store writes exactly `width` pixels (even): the split-plane store
// 2 x width bytes of the 8-bit plane and width / 2 bytes of the 2-bit plane;
// the V210 store the ceil(width / 6) x 4 (less one or two for the tail)
// words that hold the line's pixels, each written whole.
#pragma once

#include <emmintrin.h>

#include <cstddef>

#include "platform/types.h"
#include "transform/color_conversion.h"
#include "transform/yuv10/yuv10_v210.h"
#include "transform/yuv16/yuv16_planar420.h"

namespace yuv10 {

// Pixels per span of the stores (a multiple of 48, so that each span starts
// a V210 group).
constexpr u32 kPlanarSpan = 240;

// Ten-bit values of one span: luma, Cb and Cr.
struct TenBitSpan {
    u16 y[kPlanarSpan];
    u16 cb[kPlanarSpan / 2];
    u16 cr[kPlanarSpan / 2];
};

// Component positions of a pixel pair in the 8-bit plane: componentOrder 2
// Cb Y0 Cr Y1, any other Y0 Cb Y1 Cr.
struct PairOrder {
    int y0, cb, y1, cr;
};
inline PairOrder OrderOf(u32 componentOrder) {
    return componentOrder == 2 ? PairOrder{1, 0, 3, 2} : PairOrder{0, 1, 2, 3};
}

// Sixteen pixels of ten-bit values as their components in the 8-bit plane's
// order: four vectors of eight 16-bit samples (pairs 0-1, 2-3, 4-5, 6-7),
// Y0 Cb Y1 Cr, or Cb Y0 Cr Y1 when `cbFirst` (which is also the V210 field
// order). Codes are the low ten bits, limited to 4..1019 when `limit`.
inline void InterleaveSixteen(const u16* y, const u16* cb, const u16* cr, bool cbFirst, bool limit, __m128i w[4]) {
    const __m128i mask = _mm_set1_epi16(0x3FF);
    __m128i y0 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y)), mask);
    __m128i y1 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y + 8)), mask);
    __m128i b = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cb)), mask);
    __m128i r = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cr)), mask);
    if (limit) {
        const __m128i lo = _mm_set1_epi16(4), hi = _mm_set1_epi16(1019);
        y0 = _mm_min_epi16(_mm_max_epi16(y0, lo), hi);
        y1 = _mm_min_epi16(_mm_max_epi16(y1, lo), hi);
        b = _mm_min_epi16(_mm_max_epi16(b, lo), hi);
        r = _mm_min_epi16(_mm_max_epi16(r, lo), hi);
    }
    const __m128i c01 = _mm_unpacklo_epi16(b, r), c23 = _mm_unpackhi_epi16(b, r);
    if (cbFirst) {
        w[0] = _mm_unpacklo_epi16(c01, y0);
        w[1] = _mm_unpackhi_epi16(c01, y0);
        w[2] = _mm_unpacklo_epi16(c23, y1);
        w[3] = _mm_unpackhi_epi16(c23, y1);
    } else {
        w[0] = _mm_unpacklo_epi16(y0, c01);
        w[1] = _mm_unpackhi_epi16(y0, c01);
        w[2] = _mm_unpacklo_epi16(y1, c23);
        w[3] = _mm_unpackhi_epi16(y1, c23);
    }
}

// `pairs` pixel pairs of ten-bit values (their low ten bits; limited to
// 4..1019 when `limit`) into the two planes; `sse2` takes eight pairs at a
// time with unaligned accesses of exactly their bytes.
inline void StoreSplitPairs(u8* high, u8* low, u32 pairs, const u16* y, const u16* cb, const u16* cr,
                            PairOrder order, bool limit, bool sse2 = false) {
    u32 k = 0;
    if (sse2) {
        const bool cbFirst = order.cb == 0;
        const __m128i lowBits = _mm_set1_epi16(3), weights = _mm_set_epi16(4, 1, 4, 1, 4, 1, 4, 1);
        const __m128i byteMask = _mm_set_epi32(0, 0xFF, 0, 0xFF);
        for (; k + 8 <= pairs; k += 8) {
            __m128i w[4];
            InterleaveSixteen(y + 2 * k, cb + k, cr + k, cbFirst, limit, w);
            u8* h = high + 4 * std::size_t(k);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(h),
                             _mm_packus_epi16(_mm_srli_epi16(w[0], 2), _mm_srli_epi16(w[1], 2)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(h + 16),
                             _mm_packus_epi16(_mm_srli_epi16(w[2], 2), _mm_srli_epi16(w[3], 2)));
            // Each pair's four low parts into one byte: p0 + 4 p1 per 32 bits,
            // then the two halves of each 64 bits as low and high nibble.
            __m128i t[4];
            for (int i = 0; i < 4; ++i) {
                const __m128i m = _mm_madd_epi16(_mm_and_si128(w[i], lowBits), weights);
                t[i] = _mm_and_si128(_mm_or_si128(m, _mm_srli_epi64(m, 28)), byteMask);
            }
            const __m128i bytes = _mm_packs_epi32(_mm_packs_epi32(t[0], t[1]), _mm_packs_epi32(t[2], t[3]));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(low + k), _mm_packus_epi16(bytes, bytes));
        }
    }
    auto code = [limit](u16 s) {
        u32 v = s & 0x3FFu;
        if (limit) v = v < 4 ? 4 : (v > 1019 ? 1019 : v);
        return v;
    };
    for (; k < pairs; ++k) {
        u32 v[4];
        v[order.y0] = code(y[2 * k]);
        v[order.cb] = code(cb[k]);
        v[order.y1] = code(y[2 * k + 1]);
        v[order.cr] = code(cr[k]);
        u8* h = high + 4 * std::size_t(k);
        for (int i = 0; i < 4; ++i) h[i] = u8(v[i] >> 2);
        low[k] = u8((v[0] & 3) | (v[1] & 3) << 2 | (v[2] & 3) << 4 | (v[3] & 3) << 6);
    }
}

// `count` pixels (even) of ten-bit values (low ten bits) as V210 words from
// the start of a group at `words`. `sse2`: each whole 48-pixel group's 96
// fields are interleaved by vectors into a stack stage and packed three a
// word; the pixels after the groups as the scalar form.
inline void StoreV210Pixels(u8* words, u32 count, const u16* y, const u16* cb, const u16* cr, bool sse2 = false) {
    u32 done = 0;
    if (sse2) {
        alignas(16) u16 stage[96];
        for (; done + 48 <= count; done += 48) {
            for (u32 c = 0; c < 3; ++c) {
                __m128i w[4];
                InterleaveSixteen(y + done + 16 * c, cb + done / 2 + 8 * c, cr + done / 2 + 8 * c, true, false, w);
                for (int i = 0; i < 4; ++i) _mm_store_si128(reinterpret_cast<__m128i*>(stage + 32 * c + 8 * i), w[i]);
            }
            u8* out = words + std::size_t(done) / 48 * 128;
            for (u32 j = 0; j < 32; ++j)
                StoreWord(out + 4 * j, u32(stage[3 * j]) | u32(stage[3 * j + 1]) << 10 | u32(stage[3 * j + 2]) << 20);
        }
    }
    if (count == done) return;
    PackV210Run(words + std::size_t(done) / 48 * 128, 0, y + done, cb + done / 2, cr + done / 2, count - done,
                [](u16 s) { return u32(s); });
}

// An 8-bit line source: luma bytes, chroma sample k at cbA[k * stride] (and
// crA), or the rounding-up mean (a + b + 1) >> 1 with cbB / crB when those
// are set.
struct Bytes8 {
    const u8* y;
    const u8* cbA;
    const u8* crA;
    const u8* cbB;
    const u8* crB;
    u32 stride;
};

// What is done to the bytes before they become ten-bit values 4b: the
// Rec. 601 / 709 step (per pair, clamped to 0..255), then the limit to
// 1..254 of the pixels before `limitPixels`.
struct Rules8 {
    bool convert;
    u32 convertMode;
    u32 limitPixels;
    bool sse2 = false;  // the stores' vector forms
};

inline void Prepare8(TenBitSpan& s, const Bytes8& src, u32 start, u32 n, const Rules8& r) {
    const u32 first = start / 2;
    auto limit = [](u8 b) { return u8(b < 1 ? 1 : (b > 254 ? 254 : b)); };
    for (u32 k = 0; k < n / 2; ++k) {
        const std::size_t at = std::size_t(first + k) * src.stride;
        u8 y0 = src.y[start + 2 * k], y1 = src.y[start + 2 * k + 1];
        u8 cb = src.cbA[at], cr = src.crA[at];
        if (src.cbB != nullptr) {
            cb = u8((cb + src.cbB[at] + 1) >> 1);
            cr = u8((cr + src.crB[at] + 1) >> 1);
        }
        if (r.convert) ConvertPixelPair8(r.convertMode, y0, y1, cb, cr);
        const u32 pixel = start + 2 * k;
        if (pixel < r.limitPixels) {
            y0 = limit(y0);
            cb = limit(cb);
            cr = limit(cr);
        }
        if (pixel + 1 < r.limitPixels) y1 = limit(y1);
        s.y[2 * k] = u16(4 * y0);
        s.y[2 * k + 1] = u16(4 * y1);
        s.cb[k] = u16(4 * cb);
        s.cr[k] = u16(4 * cr);
    }
}

// One 8-bit line into the split-plane layout.
inline void WriteSplitLine8(u8* high, u8* low, u32 width, const Bytes8& src, const Rules8& r, PairOrder order) {
    TenBitSpan s;
    for (u32 start = 0; start < width; start += kPlanarSpan) {
        const u32 n = width - start < kPlanarSpan ? width - start : kPlanarSpan;
        Prepare8(s, src, start, n, r);
        StoreSplitPairs(high + 2 * std::size_t(start), low + start / 2, n / 2, s.y, s.cb, s.cr, order, false, r.sse2);
    }
}

// One 8-bit line into V210 words.
inline void WriteV210Line8(u8* out, u32 width, const Bytes8& src, const Rules8& r) {
    TenBitSpan s;
    for (u32 start = 0; start < width; start += kPlanarSpan) {
        const u32 n = width - start < kPlanarSpan ? width - start : kPlanarSpan;
        Prepare8(s, src, start, n, r);
        StoreV210Pixels(out + std::size_t(start) / 48 * 128, n, s.y, s.cb, s.cr, r.sse2);
    }
}

// The 4:2:0 line sources (a set top edge never reads the row before the
// first).
using yuv16::Plan420;

}  // namespace yuv10
