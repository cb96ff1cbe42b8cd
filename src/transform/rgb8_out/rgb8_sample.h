// The output sample of the 8-bit RGB pictures: one byte per component, four
// bytes per pixel (A R G B or B G R A), alpha 255.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "platform/types.h"
#include "transform/rgb8_out/rgb_output_kernels.h"

struct Rgb8Sample {
    using Sample = u8;
    static constexpr u32 kBytesPerSample = 1;
    static constexpr Sample kAlpha = 255;

    // A component in 8.8, clamped to 0..65535: (min(v, 65407) + 128) >> 8,
    // rounded to the nearest level.
    static Sample From88(u32 v) { return Sample(((v < 65407 ? v : 65407) + 128) >> 8); }
    // Sixteen such components (two vectors of 16-bit lanes) to 16 bytes.
    static __m128i From88x16(__m128i lo, __m128i hi) {
        const __m128i flip = _mm_set1_epi16(i16(0x8000));
        const __m128i limit = _mm_set1_epi16(65407 - 32768);
        const __m128i round = _mm_set1_epi16(128);
        auto map = [&](__m128i v) {
            v = _mm_xor_si128(_mm_min_epi16(_mm_xor_si128(v, flip), limit), flip);
            return _mm_srli_epi16(_mm_add_epi16(v, round), 8);
        };
        return _mm_packus_epi16(map(lo), map(hi));
    }
    // A ten-bit result (clamped to 0..1023 by the caller): (v + 2) >> 2,
    // written 1..255.
    static Sample FromTenBit(i32 v) { return Sample(rgb_out::ClampI((v + 2) >> 2, 1, 255)); }
    // An 8-bit result, clamped to 0..255.
    static Sample FromByte(i32 v) { return Sample(rgb_out::ClampI(v, 0, 255)); }
    // A sample of an RGB-coded block (the 8-bit value times 64):
    // (((s + 8) >> 4) + 2) >> 2, clamped to `low`..255.
    static Sample FromRgbCoded(u16 s, i32 low) {
        return Sample(rgb_out::ClampI(i32((((u32(s) + 8) >> 4) + 2) >> 2), low, 255));
    }

    // Eight plane bytes widened to 8.8 luma words (x 256) and to centred
    // chroma words ((c - 128) x 256).
    static __m128i LumaWords(__m128i bytes8) {
        return _mm_slli_epi16(_mm_unpacklo_epi8(bytes8, _mm_setzero_si128()), 8);
    }
    static __m128i ChromaWords(__m128i bytes8) {
        return _mm_xor_si128(LumaWords(bytes8), _mm_set1_epi16(i16(0x8000)));
    }

    // Stores `count` (1..16) pixels of the core's result: order 8 as
    // B G R A, any other order as A R G B. With `stream` and a 16-byte
    // aligned destination whole groups go out as non-temporal stores.
    static void Store16(Sample* dst, const __m128i rgb[3][2], u32 order, u32 count = 16,
                        bool stream = false) {
        const __m128i r = From88x16(rgb[0][0], rgb[0][1]);
        const __m128i g = From88x16(rgb[1][0], rgb[1][1]);
        const __m128i b = From88x16(rgb[2][0], rgb[2][1]);
        const __m128i a = _mm_set1_epi8(i8(-1));
        __m128i lo0, lo1, hi0, hi1;
        if (order == 8) {
            lo0 = _mm_unpacklo_epi8(b, g);
            hi0 = _mm_unpackhi_epi8(b, g);
            lo1 = _mm_unpacklo_epi8(r, a);
            hi1 = _mm_unpackhi_epi8(r, a);
        } else {
            lo0 = _mm_unpacklo_epi8(a, r);
            hi0 = _mm_unpackhi_epi8(a, r);
            lo1 = _mm_unpacklo_epi8(g, b);
            hi1 = _mm_unpackhi_epi8(g, b);
        }
        const __m128i px[4] = {_mm_unpacklo_epi16(lo0, lo1), _mm_unpackhi_epi16(lo0, lo1),
                               _mm_unpacklo_epi16(hi0, hi1), _mm_unpackhi_epi16(hi0, hi1)};
        if (count >= 16) {
            __m128i* o = reinterpret_cast<__m128i*>(dst);
            if (stream && (reinterpret_cast<std::uintptr_t>(dst) & 15) == 0) {
                for (int i = 0; i < 4; ++i) _mm_stream_si128(o + i, px[i]);
            } else {
                for (int i = 0; i < 4; ++i) _mm_storeu_si128(o + i, px[i]);
            }
            return;
        }
        alignas(16) u8 tmp[64];
        for (int i = 0; i < 4; ++i) _mm_store_si128(reinterpret_cast<__m128i*>(tmp) + i, px[i]);
        std::memcpy(dst, tmp, std::size_t(count) * 4);
    }
};
