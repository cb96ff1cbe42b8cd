// Output samples of the RGB pictures with 16-bit words: four words per pixel
// (A R G B or B G R A), alpha 65535. A word sample is the output-sample
// policy of the RGB kernels (rgb8_out/rgb_output_kernels.h) with a mapping
// of the kernels' clamped 0..65535 results to host words:
//
//   Rgb16Sample       the SSE2 core's 8.8 value c as c + (c >> 8) (an 8-bit
//                     value v gives 257 v); decoded blocks
//   Rgb16PlaneSample  planes widened to 257 Y and 257 (C - 128) before the
//                     core, whose result is the word itself; 8-bit planes
//   Rgb10in16Sample   the top ten bits of c (c & 0xFFC0); blocks and planes
//
// The scalar twins' ten-bit results are written as v << 6 and 8-bit results
// as v << 8 by every word sample.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "platform/types.h"
#include "transform/rgb8_out/rgb_output_kernels.h"

namespace rgb_out {

// Sixteen pixels from their R, G and B words (two vectors of 8 lanes each)
// and `alpha` (65535 unless given): order 8 as B G R A, any other as A R G B. `count` (1..16)
// pixels are stored; whole groups go out as non-temporal stores with
// `stream` and a 16-byte aligned destination.
inline void StoreWords16(u16* dst, const __m128i r[2], const __m128i g[2], const __m128i b[2], u32 order,
                         u32 count, bool stream, u16 alpha = 0xFFFF) {
    const __m128i a = _mm_set1_epi16(i16(alpha));
    __m128i px[8];
    for (int h = 0; h < 2; ++h) {
        const __m128i w0 = order == 8 ? b[h] : a, w1 = order == 8 ? g[h] : r[h];
        const __m128i w2 = order == 8 ? r[h] : g[h], w3 = order == 8 ? a : b[h];
        const __m128i lo01 = _mm_unpacklo_epi16(w0, w1), hi01 = _mm_unpackhi_epi16(w0, w1);
        const __m128i lo23 = _mm_unpacklo_epi16(w2, w3), hi23 = _mm_unpackhi_epi16(w2, w3);
        px[4 * h + 0] = _mm_unpacklo_epi32(lo01, lo23);
        px[4 * h + 1] = _mm_unpackhi_epi32(lo01, lo23);
        px[4 * h + 2] = _mm_unpacklo_epi32(hi01, hi23);
        px[4 * h + 3] = _mm_unpackhi_epi32(hi01, hi23);
    }
    __m128i* o = reinterpret_cast<__m128i*>(dst);
    if (count >= 16) {
        if (stream && (reinterpret_cast<std::uintptr_t>(dst) & 15) == 0) {
            for (int i = 0; i < 8; ++i) _mm_stream_si128(o + i, px[i]);
        } else {
            for (int i = 0; i < 8; ++i) _mm_storeu_si128(o + i, px[i]);
        }
        return;
    }
    alignas(16) u16 tmp[64];
    for (int i = 0; i < 8; ++i) _mm_store_si128(reinterpret_cast<__m128i*>(tmp) + i, px[i]);
    std::memcpy(dst, tmp, std::size_t(count) * 8);
}

template <class Map>
struct WordSample {
    using Sample = u16;
    static constexpr u32 kBytesPerSample = 2;
    static constexpr Sample kAlpha = 65535;

    // A clamped core result (0..65535) to its word.
    static Sample FromCore(u32 v) { return Map::Scalar(v); }
    // A ten-bit result (0..1023, clamped by the caller) and an 8-bit result.
    static Sample FromTenBit(i32 v) { return Sample(ClampI(v, 0, 1023) << 6); }
    static Sample FromByte(i32 v) { return Sample(ClampI(v, 0, 255) << 8); }
    // A sample of an RGB-coded block (the 8-bit value times 64); `low` is
    // not used (every word sample starts at 0).
    static Sample FromRgbCoded(u16 s, i32 /*low*/) { return Map::RgbCoded(s); }
    static __m128i FromRgbCodedx8(__m128i s) { return Map::RgbCodedVector(s); }

    // Eight plane bytes widened to luma and centred chroma words.
    static __m128i LumaWords(__m128i bytes8) { return Map::LumaWords(bytes8); }
    static __m128i ChromaWords(__m128i bytes8) { return Map::ChromaWords(bytes8); }

    static void Store16(Sample* dst, const __m128i rgb[3][2], u32 order, u32 count = 16, bool stream = false) {
        const __m128i r[2] = {Map::Vector(rgb[0][0]), Map::Vector(rgb[0][1])};
        const __m128i g[2] = {Map::Vector(rgb[1][0]), Map::Vector(rgb[1][1])};
        const __m128i b[2] = {Map::Vector(rgb[2][0]), Map::Vector(rgb[2][1])};
        StoreWords16(dst, r, g, b, order, count, stream);
    }
};

// Plane widenings: 256 Y and 256 (C - 128), or 257 Y and 257 (C - 128)
// (the latter held to -32768 for C = 0, where it leaves the 16-bit lane).
inline __m128i Widen256(__m128i bytes8) { return _mm_slli_epi16(_mm_unpacklo_epi8(bytes8, _mm_setzero_si128()), 8); }
inline __m128i Centre256(__m128i bytes8) { return _mm_xor_si128(Widen256(bytes8), _mm_set1_epi16(i16(0x8000))); }
inline __m128i Widen257(__m128i bytes8) { return _mm_unpacklo_epi8(bytes8, bytes8); }
inline __m128i Centre257(__m128i bytes8) {
    const __m128i c = _mm_sub_epi16(_mm_unpacklo_epi8(bytes8, _mm_setzero_si128()), _mm_set1_epi16(128));
    return _mm_adds_epi16(_mm_slli_epi16(c, 8), c);
}

// RGB-coded samples: 4 min(s, 16320) + (that >> 8), an 8-bit value v giving
// 257 v; or ((s + 8) >> 4) << 6, limited to 0xFFC0 (v gives 256 v).
inline u16 RgbCodedTo16(u16 s) {
    const u32 t = 4u * (s < 16320 ? s : 16320u);
    return u16(t + (t >> 8));
}
inline u16 RgbCodedTo10in16(u16 s) {
    const u32 v = (u32(s) + 8) >> 4;
    return u16((v < 1023 ? v : 1023u) << 6);
}

// The same for eight samples; min(s, k) as s - (s -sat k) in unsigned lanes.
inline __m128i MinU16(__m128i s, i16 k) { return _mm_subs_epu16(s, _mm_subs_epu16(s, _mm_set1_epi16(k))); }
inline __m128i RgbCodedTo16(__m128i s) {
    const __m128i t = _mm_slli_epi16(MinU16(s, 16320), 2);
    return _mm_add_epi16(t, _mm_srli_epi16(t, 8));
}
inline __m128i RgbCodedTo10in16(__m128i s) {
    return _mm_slli_epi16(MinU16(_mm_srli_epi16(_mm_adds_epu16(s, _mm_set1_epi16(8)), 4), 1023), 6);
}

struct Map16 {
    static u16 RgbCoded(u16 s) { return RgbCodedTo16(s); }
    static __m128i RgbCodedVector(__m128i s) { return RgbCodedTo16(s); }
    static u16 Scalar(u32 v) { return u16(v + (v >> 8) < 65535 ? v + (v >> 8) : 65535); }
    static __m128i Vector(__m128i v) { return _mm_adds_epu16(v, _mm_srli_epi16(v, 8)); }
    static __m128i LumaWords(__m128i b) { return Widen256(b); }
    static __m128i ChromaWords(__m128i b) { return Centre256(b); }
};
struct MapPlane16 {
    static u16 RgbCoded(u16 s) { return RgbCodedTo16(s); }
    static __m128i RgbCodedVector(__m128i s) { return RgbCodedTo16(s); }
    static u16 Scalar(u32 v) { return u16(v); }
    static __m128i Vector(__m128i v) { return v; }
    static __m128i LumaWords(__m128i b) { return Widen257(b); }
    static __m128i ChromaWords(__m128i b) { return Centre257(b); }
};
struct Map10in16 {
    static u16 RgbCoded(u16 s) { return RgbCodedTo10in16(s); }
    static __m128i RgbCodedVector(__m128i s) { return RgbCodedTo10in16(s); }
    static u16 Scalar(u32 v) { return u16(v & 0xFFC0u); }
    static __m128i Vector(__m128i v) { return _mm_and_si128(v, _mm_set1_epi16(i16(0xFFC0))); }
    static __m128i LumaWords(__m128i b) { return Widen256(b); }
    static __m128i ChromaWords(__m128i b) { return Centre256(b); }
};

}  // namespace rgb_out

using Rgb16Sample = rgb_out::WordSample<rgb_out::Map16>;
using Rgb16PlaneSample = rgb_out::WordSample<rgb_out::MapPlane16>;
using Rgb10in16Sample = rgb_out::WordSample<rgb_out::Map10in16>;
