// One host line of the 16-bit and float YCbCr layouts written from 8-bit
// planar samples: the line body shared by ConvertFromPlanar (separate Cb and
// Cr lines) and ConvertFromPlanar420 (Cb and Cr interleaved) of both twins.
//
// Per pixel pair k: luma bytes 2k and 2k + 1; chroma sample k of each
// chroma line (every `chromaStride`-th byte), or the mean of two lines:
// exact in the scalar twin (video (a + b) x 128), rounded up to a byte in
// the SSE2 twin ((a + b + 1) >> 1). The SSE2 twin then limits the bytes of
// its clamped pixels to 1..254 (layouts that clamp), converts Rec. 601 /
// Rec. 709 (when asked) and codes video b x 256. Exactly `width` pixels are
// read and written.
#pragma once

#include <cstddef>

#include "transform/color_conversion.h"
#include "transform/yuv16/yuv16_coding.h"
#include "transform/yuv16/yuv16_output_walk.h"

namespace yuv16 {

// 8-bit planar samples (as 16-bit video values) into host components.
struct Planar2_14 {
    using Out = i16;
    static constexpr bool kClampBytes = true;
    static Out Luma(u32 v, bool) { return Luma2_14(v); }
    static Out Chroma(u32 v, bool) { return Chroma2_14(v); }
    // The pixels after the 32-pixel groups (SSE2 4:2:2 road): video limited
    // to 0x0100..0xFEFF.
    static u32 Tail(u32 v) { return v < 0x0100 ? 0x0100 : (v > 0xFEFF ? 0xFEFF : v); }
    // Sixteen pixels of even video values: the products from V / 2.
    static void StoreSse2(__m128i y0, __m128i y1, __m128i cb, __m128i cr, bool cbFirst, Out* dst) {
        __m128i w[4];
        InterleavePairs(Luma2_14Sse2(_mm_srli_epi16(y0, 1)), Luma2_14Sse2(_mm_srli_epi16(y1, 1)),
                        Chroma2_14Sse2(_mm_srli_epi16(cb, 1)), Chroma2_14Sse2(_mm_srli_epi16(cr, 1)), cbFirst, w);
        for (int i = 0; i < 4; ++i) OutStoreU(dst + 8 * i, w[i]);
    }
};

struct Planar10_6 {
    using Out = u16;
    static constexpr bool kClampBytes = true;
    static Out Luma(u32 v, bool) { return u16(v); }
    static Out Chroma(u32 v, bool) { return u16(v); }
    static u32 Tail(u32 v) { return v; }
    static void StoreSse2(__m128i y0, __m128i y1, __m128i cb, __m128i cr, bool cbFirst, Out* dst) {
        __m128i w[4];
        InterleavePairs(y0, y1, cb, cr, cbFirst, w);
        for (int i = 0; i < 4; ++i) OutStoreU(dst + 8 * i, w[i]);
    }
};

struct PlanarFloat {
    using Out = float;
    static constexpr bool kClampBytes = false;
    static Out Luma(u32 v, bool sse2) {
        return float(i32(v) - 4096) * (sse2 ? LumaFactorEstimate() : kLumaFactor);
    }
    static Out Chroma(u32 v, bool sse2) {
        return float(i32(v) - 32768) * (sse2 ? ChromaFactorEstimate() : kChromaFactor);
    }
    static u32 Tail(u32 v) { return v; }
    static void StoreSse2(__m128i y0, __m128i y1, __m128i cb, __m128i cr, bool cbFirst, Out* dst) {
        EncoderFloat::StoreVideoSse2(y0, y1, cb, cr, cbFirst, dst);
    }
};

struct Line8 {
    const u8* luma;
    const u8* cbA;  // chroma sample k at cbA[k * chromaStride]
    const u8* crA;
    const u8* cbB;  // second chroma line of a mean, or null
    const u8* crB;
    u32 chromaStride;
};

struct Line8Rules {
    bool sse2;
    u32 clampedPixels;   // SSE2: pixels from the start whose bytes are limited to 1..254
    bool tailRule;       // SSE2: the other pixels take the layout's Tail rule
    const OptColorConversion* convert;  // Rec. 601 / 709 step on the bytes, or null
    bool convertFirst;   // the step before the clamp (4:2:2 lines) or after it
    bool cbFirst;        // Cb Y0 Cr Y1
    bool writeClamped;   // false: the clamped pixels are not stored
};

// Writes `width` pixels (even) of one line.
template <class Enc>
void WriteLine8(typename Enc::Out* dst, u32 width, const Line8& src, const Line8Rules& r) {
    constexpr u32 kSpan = 256;  // pixels per step
    u8 y[kSpan], cb[kSpan / 2], cr[kSpan / 2];
    u32 vcb[kSpan / 2], vcr[kSpan / 2];
    OptColorConversion conv;
    if (r.convert != nullptr) conv.colorConvertMode = r.convert->colorConvertMode;
    const int pY0 = r.cbFirst ? 1 : 0, pCb = r.cbFirst ? 0 : 1, pY1 = r.cbFirst ? 3 : 2, pCr = r.cbFirst ? 2 : 3;
    for (u32 start = 0; start < width; start += kSpan) {
        const u32 n = width - start < kSpan ? width - start : kSpan;
        const u32 pairs = n / 2, first = start / 2;
        for (u32 i = 0; i < n; ++i) y[i] = src.luma[start + i];
        for (u32 k = 0; k < pairs; ++k) {
            const std::size_t at = std::size_t(first + k) * src.chromaStride;
            if (src.cbB == nullptr) {
                cb[k] = src.cbA[at];
                cr[k] = src.crA[at];
                vcb[k] = cb[k] * 256u;
                vcr[k] = cr[k] * 256u;
            } else if (r.sse2) {
                cb[k] = u8((src.cbA[at] + src.cbB[at] + 1) >> 1);
                cr[k] = u8((src.crA[at] + src.crB[at] + 1) >> 1);
            } else {
                vcb[k] = (u32(src.cbA[at]) + src.cbB[at]) * 128u;
                vcr[k] = (u32(src.crA[at]) + src.crB[at]) * 128u;
            }
        }
        if (r.sse2) {
            if (r.convert != nullptr && r.convertFirst) {
                conv.width = u16(n);
                conv.ConvertLines8Scalar(y, cb, cr, y, cb, cr);
            }
            if (Enc::kClampBytes) {
                auto clamp = [](u8 b) { return u8(b < 1 ? 1 : (b > 254 ? 254 : b)); };
                for (u32 i = 0; i < n && start + i < r.clampedPixels; ++i) y[i] = clamp(y[i]);
                for (u32 k = 0; k < pairs && start + 2 * k < r.clampedPixels; ++k) {
                    cb[k] = clamp(cb[k]);
                    cr[k] = clamp(cr[k]);
                }
            }
            if (r.convert != nullptr && !r.convertFirst) {
                conv.width = u16(n);
                conv.ConvertLines8Scalar(y, cb, cr, y, cb, cr);
            }
            for (u32 k = 0; k < pairs; ++k) {
                vcb[k] = cb[k] * 256u;
                vcr[k] = cr[k] * 256u;
            }
        }
        u32 k = 0;
        if (r.sse2 && r.writeClamped) {
            // Whole groups of sixteen clamped pixels at a time: video b x 256.
            const __m128i zero = _mm_setzero_si128();
            for (; 2 * k + 16 <= n && start + 2 * k + 16 <= r.clampedPixels; k += 8) {
                const __m128i yb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + 2 * k));
                const __m128i cbv = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb + k));
                const __m128i crv = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr + k));
                Enc::StoreSse2(_mm_unpacklo_epi8(zero, yb), _mm_unpackhi_epi8(zero, yb), _mm_unpacklo_epi8(zero, cbv),
                               _mm_unpacklo_epi8(zero, crv), r.cbFirst, dst + 2 * std::size_t(start + 2 * k));
            }
        }
        for (; k < pairs; ++k) {
            const u32 pixel = start + 2 * k;
            const bool clamped = r.sse2 && pixel < r.clampedPixels;
            if (clamped && !r.writeClamped) continue;
            u32 v0 = y[2 * k] * 256u, v1 = y[2 * k + 1] * 256u, vb = vcb[k], vr = vcr[k];
            if (r.sse2 && !clamped && r.tailRule) {
                v0 = Enc::Tail(v0);
                v1 = Enc::Tail(v1);
                vb = Enc::Tail(vb);
                vr = Enc::Tail(vr);
            }
            typename Enc::Out* o = dst + 2 * std::size_t(pixel);
            o[pY0] = Enc::Luma(v0, r.sse2);
            o[pY1] = Enc::Luma(v1, r.sse2);
            o[pCb] = Enc::Chroma(vb, r.sse2);
            o[pCr] = Enc::Chroma(vr, r.sse2);
        }
    }
}

}  // namespace yuv16
