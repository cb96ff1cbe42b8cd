// Shared pieces of the RGB source formatters: the conversion weights, how a
// component of each pixel type is read and how it enters each twin's
// arithmetic, and the source line addressing of one MCU.
#pragma once

#include <cstring>

#include "platform/types.h"
#include "transform/formatter.h"
#include "transform/source_lines.h"

namespace rgb_in {

// Q14 weights of R, G and B (16384 = 1.0). Luma rows sum to 16384, chroma
// rows to 0; the chroma rows are the studio-range ones (224/219).
struct Weights {
    i32 y[3];
    i32 cb[3];
    i32 cr[3];
};

inline const Weights& MatrixFor(u32 use601Matrix) {
    static constexpr Weights k601{{4899, 9617, 1868}, {-2828, -5551, 8379}, {8379, -7016, -1363}};
    static constexpr Weights k709{{3483, 11718, 1183}, {-1920, -6459, 8379}, {8379, -7611, -768}};
    return use601Matrix != 0 ? k601 : k709;
}

inline i32 Dot(const i32 (&w)[3], u32 r, u32 g, u32 b) {
    return w[0] * static_cast<i32>(r) + w[1] * static_cast<i32>(g) + w[2] * static_cast<i32>(b);
}

// Element positions of R, G and B within a four-component pixel: A, R, G, B
// for order 4, B, G, R, A for every other order.
struct Positions {
    int r, g, b;
};
inline Positions FourComponentPositions(u32 componentOrder) {
    return componentOrder == 4 ? Positions{1, 2, 3} : Positions{2, 1, 0};
}

// A component reduced to depth d: (v + r) >> (16 - d), r = 1 << (15 - d)
// kept to its low 8 bits, formed in 32 bits, low 16 bits kept.
inline u32 ReduceToDepth(u32 v, int d) {
    const u32 r = (1u << (15 - d)) & 0xFFu;
    return ((v + r) >> (16 - d)) & 0xFFFFu;
}

// The studio level of a signed 2.14 component: 0.0 -> 16 x 256, 1.0 -> 235 x 256.
inline u32 StudioLevel(u32 raw) {
    const i32 v = static_cast<i16>(static_cast<u16>(raw));
    const i32 t = (219 * v + 262176) >> 6;
    return static_cast<u32>(t < 0 ? 0 : (t > 65535 ? 65535 : t));
}

// Pixel types. Load reads one component at a byte address (no alignment
// needed). SimdEntry is the 16-bit-scale value with which the component
// enters the SSE2 twin's weights; ScalarEntry the value at depth d with which
// it enters the scalar twin's.
struct Rgb8Pixels {
    static constexpr u32 kBytes = 1;
    static u32 Load(const u8* p) { return *p; }
    static u32 SimdEntry(u32 c) { return c << 8; }
    static u32 ScalarEntry(u32 c, int d) { return (c << (d - 8)) & 0xFFFFu; }
    // The level shift is left out when the call asks for it.
    static constexpr bool kAlwaysShift = false;
};

inline u32 LoadWord(const u8* p) {
    u16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

struct Rgb16Pixels {
    static constexpr u32 kBytes = 2;
    static u32 Load(const u8* p) { return LoadWord(p); }
    // v x 255/256, rounded to a multiple of 64: c x 257 gives c x 256.
    static u32 SimdEntry(u32 v) { return ((((v - (v >> 8)) + 32) >> 6) << 6) & 0xFFFFu; }
    static u32 ScalarEntry(u32 v, int d) { return ReduceToDepth(v, d); }
    static constexpr bool kAlwaysShift = false;
};

struct Rgb214Pixels {
    static constexpr u32 kBytes = 2;
    static u32 Load(const u8* p) { return LoadWord(p); }
    static u32 SimdEntry(u32 v) { return StudioLevel(v); }
    static u32 ScalarEntry(u32 v, int d) { return ReduceToDepth(StudioLevel(v), d); }
    static constexpr bool kAlwaysShift = false;
};

// Ten significant bits in the top of 16-bit words; the low six bits are not
// masked. These classes always subtract the level shift.
struct Rgb10In16Pixels {
    static constexpr u32 kBytes = 2;
    static u32 Load(const u8* p) { return LoadWord(p); }
    static u32 SimdEntry(u32 v) { return v; }
    static u32 ScalarEntry(u32 v, int d) { return ReduceToDepth(v, d); }
    static constexpr bool kAlwaysShift = true;
};

// Depth of the scalar twins: 8 to 14 (a deeper sample does not fit their
// signed 16-bit results, a shallower one would shift by negative amounts);
// other values are taken as the nearest of the two.
inline int ScalarDepth(u8 bitDepth) { return bitDepth < 8 ? 8 : (bitDepth > 14 ? 14 : bitDepth); }

// The line table of a formatter whose lines are `elemBytes` wide elements
// and `pixelElems` elements per pixel: S = rowBytes (width x pixel when 0),
// the second stored field (lines / 2) x S + fieldOffset, in elements.
inline bool FormatterLineTable(const Formatter& f, u32 elemBytes, u32 pixelElems, SourceLines* t) {
    const std::size_t S = f.rowBytes != 0 ? f.rowBytes / elemBytes : std::size_t{f.width} * pixelElems;
    const std::size_t F = static_cast<std::size_t>(f.lines / 2) * S + f.fieldOffset / elemBytes;
    return SourceLineTable(f.fieldOrder, f.singleField, S, F, t);
}

// Clips of the twins. The SSE2 twin compares signed 16-bit words, raising to
// the lower limit first (so with the limits crossed every sample takes the
// upper one); the scalar twin takes the upper limit above it and at least
// the lower limit otherwise.
inline i32 ClipSimd(i32 v, u16 lo, u16 hi) {
    const i32 slo = static_cast<i16>(lo), shi = static_cast<i16>(hi);
    v = v > slo ? v : slo;
    return v < shi ? v : shi;
}
inline i32 ClipScalar(i32 v, u16 lo, u16 hi) { return v > hi ? hi : (v > lo ? v : lo); }

// A sample stored as the signed 16-bit word that the arithmetic leaves.
inline i16 Word(i32 v) { return static_cast<i16>(static_cast<u16>(static_cast<u32>(v) & 0xFFFFu)); }

// Saturation to the signed 16-bit range.
inline i32 Saturate16(i32 v) { return v < -32768 ? -32768 : (v > 32767 ? 32767 : v); }

}  // namespace rgb_in
