// The V210 picture layout: YCbCr 4:2:2, three 10-bit codes per
// little-endian 32-bit word (bits 0-9, 10-19, 20-29; bits 30 and 31 clear
// in words written whole, ignored when read), four words per group of six
// pixels:
//
//   word 0: Cb0 Y0 Cr0   word 1: Y1 Cb1 Y2   word 2: Cr1 Y3 Cb2   word 3: Y4 Cr2 Y5
//
// 48 pixels fill 128 bytes; a line takes ceil(width / 48) x 128 bytes. A
// pixel pair starts at phase 0 (its Cb in bits 0-9 of word 0), 10 (bits
// 10-19 of word 1) or 20 (bits 20-29 of word 2); a run is addressed by the
// word that holds its first Cb together with that phase. MCU k (16 pixels)
// of a line starts at byte 128 (k / 3) + (0, 40, 84)[k % 3] with phase
// (0, 20, 10)[k % 3].
#pragma once

#include <cstddef>
#include <cstring>

#include "platform/types.h"

namespace yuv10 {

// Bytes of one V210 line of `width` pixels.
inline u64 V210LineBytes(u32 width) { return (u64(width) + 47) / 48 * 128; }

// The pitch a V210 formatter works with: the host's, or the V210 line when
// the host gives 0. 0 when the host's is shorter than the line (refused).
inline u64 V210Pitch(u32 hostPitch, u32 width) {
    const u64 line = V210LineBytes(width);
    if (hostPitch == 0) return line;
    return hostPitch < line ? 0 : hostPitch;
}

inline u32 LoadWord(const u8* p) {
    u32 w;
    std::memcpy(&w, p, 4);
    return w;  // little-endian hosts only (x86-64)
}
inline void StoreWord(u8* p, u32 w) { std::memcpy(p, &w, 4); }

// Where pixel `pixel` (even) lies counted from a run start at `phase`:
// byte offset of the word holding its Cb, and its phase. A phase other than
// 10 or 20 counts as 0.
struct V210Place {
    std::size_t byte;
    u32 phase;
};
inline V210Place PlaceFrom(u32 phase, u32 pixel) {
    const u32 s = phase == 10 ? 2 : (phase == 20 ? 4 : 0);  // pixel of the start in its group
    const u32 x = s + pixel;
    return {std::size_t(16) * (x / 6) + 4 * ((x % 6) / 2) - 4 * (s / 2), ((x % 6) / 2) * 10};
}

// Reads `count` pixels (even) of a V210 line from phase `phase` at
// `words` (a phase other than 10 or 20 reads as 0), handing each pixel
// pair's codes in order to emit(pair, cb, y0, cr, y1). Touches only the
// words that hold the run's fields. Returns the phase of the pair after the
// run.
template <class Emit>
u32 UnpackV210Pairs(const u8* words, u32 phase, u32 count, Emit&& emit) {
    u32 field = phase == 10 ? 1 : (phase == 20 ? 2 : 0);
    const u8* w = words;
    auto next = [&]() {
        const u32 code = (LoadWord(w) >> (10 * field)) & 0x3FF;
        if (++field == 3) {
            field = 0;
            w += 4;
        }
        return code;
    };
    for (u32 j = 0; j < count / 2; ++j) {
        const u32 cb = next(), y0 = next(), cr = next(), y1 = next();
        emit(j, cb, y0, cr, y1);
    }
    return field * 10;
}

// Packs `count` pixels (even, at least 2) from phase `phase` at `words`:
// luma[0 .. count-1], cb/cr[0 .. count/2 - 1], each code (sample >> 4) mod
// 1024 passed through `map`. Words owned wholly by the run are written whole
// (bits 30-31 clear); the start word of a phase-10 or phase-20 run keeps
// the fields below the run's first Cb and the end word of a run ending
// inside a word gets zeros in the fields after the run, which the next run
// (written later) merges in. Returns the phase of the pair after the run.
template <class Map>
u32 PackV210Run(u8* words, u32 phase, const u16* luma, const u16* cb, const u16* cr, u32 count,
                Map&& map) {
    u32 fields[3] = {0, 0, 0};
    u32 field = phase == 10 ? 1 : (phase == 20 ? 2 : 0);
    u8* w = words;
    bool first = true;
    auto put = [&](u32 code) {
        fields[field++] = code & 0x3FF;
        if (field == 3) {
            u32 word = fields[0] | fields[1] << 10 | fields[2] << 20;
            if (first && phase == 10) word = (LoadWord(w) & 0x3FF) | word;
            else if (first && phase == 20) word = (LoadWord(w) & 0xFFFFF) | word;
            StoreWord(w, word);
            first = false;
            w += 4;
            field = 0;
            fields[0] = fields[1] = fields[2] = 0;
        }
    };
    // Field sequence of a group: Cb Y Cr Y | Cb Y Cr Y | ..., three fields a word.
    for (u32 j = 0; j < count / 2; ++j) {
        put(map(cb[j]));
        put(map(luma[2 * j]));
        put(map(cr[j]));
        put(map(luma[2 * j + 1]));
    }
    if (field != 0) {
        u32 word = fields[0] | fields[1] << 10 | fields[2] << 20;
        const bool startWord = first;
        if (startWord && phase == 10) word |= LoadWord(w) & 0x3FF;
        else if (startWord && phase == 20) word |= LoadWord(w) & 0xFFFFF;
        StoreWord(w, word);
    }
    return field == 1 ? 10 : (field == 2 ? 20 : 0);
}

}  // namespace yuv10
