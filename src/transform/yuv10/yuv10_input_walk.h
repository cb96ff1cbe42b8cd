// The input block walk of the ten-bit layouts over a line reader.
//
// A reader turns 16 pixels of one source row into samples (depth rule,
// clip and level shift done) and writes the non-null rows it is given:
//   void Read(i32 row, bool below, u32 pixel, i16* y0, i16* y1, i16* cb, i16* cr)
// row 0..15 of the MCU by the field order; `below` takes the line four line
// steps further down (the second half of a stacked 16x16 MCU of chroma code
// 32); `pixel` counts from the call's first MCU. The walk places the rows in
// the blocks by sampling code (1, 32, 8; any other writes only the blank
// fill), and never writes a block that the block-start table places outside
// its MCU.
#pragma once

#include "transform/dct_input_formatter.h"
#include "transform/source_lines.h"

namespace yuv10 {

struct WalkRows {
    i32 upper = 8, lower = 8;  // rows read in each half, 0..8
    i32 below = 8;             // code 32 stacked: rows whose lower partner is read
    i16 blank = 0;             // blank-fill value
};

inline i32 ClampRows(i32 n) { return n < 0 ? 0 : (n > 8 ? 8 : n); }

// The rows of a blank-filled call: those of the MCU row's lines in the
// picture (source_lines.h), the lower rows left out when `noLowerRows`;
// a code-32 line whose lower partner lies past the picture reads only its
// own 16 pixels.
inline WalkRows BlankWalkRows(u32 padRows, bool noLowerRows, i16 blank) {
    const RowsInPicture in = BlankFillRows(padRows, noLowerRows);
    WalkRows rows;
    rows.upper = in.upper;
    rows.lower = in.lower;
    rows.below = BlankFillRows(padRows, false).lower;
    rows.blank = blank;
    return rows;
}

template <class Reader>
void InputBlockWalk(const CDCTInputFormatter& f, Reader& rd, i16* dst, u32 mcuCount,
                    const DCTInputCall_t& call, WalkRows rows, bool blank) {
    const u32 code = f.chromaSubSampling;
    const bool eightLine = f.mcuLayout == 8 || f.mcuLayout == 2;
    const bool stacked = call.halvesStacked != 0;
    const std::size_t mcuSamples = code == 1 ? (eightLine ? 256 : 512) : (code == 8 || code == 32 ? 384 : 512);
    if (blank)
        for (std::size_t i = 0; i < mcuSamples * mcuCount; ++i) dst[i] = rows.blank;
    if (code != 1 && code != 8 && code != 32) return;
    // Pixels along the line per MCU: 32 for chroma code 32 side by side.
    const u32 advance = code == 32 && !stacked ? 32 : 16;
    const u16* bs = f.blockStart;
    auto at = [&](i16* slot, i64 start, i32 row) -> i16* {
        return start >= 0 && start + 64 <= i64(mcuSamples) ? slot + start + 8 * row : nullptr;
    };
    const i32 upper = ClampRows(rows.upper), lower = ClampRows(rows.lower), below = ClampRows(rows.below);
    for (u32 m = 0; m < mcuCount; ++m) {
        i16* slot = dst + mcuSamples * m;
        const u32 px = advance * m;
        if (code == 1) {
            for (i32 r = 0; r < (eightLine ? 8 : 16); ++r) {
                if (r < 8 ? r >= upper : r - 8 >= lower) continue;
                const int h = r < 8 ? 0 : 1, br = r % 8;
                rd.Read(r, false, px, at(slot, 8 * i64(bs[0 + 2 * h]), br), at(slot, 8 * i64(bs[1 + 2 * h]), br),
                        at(slot, 8 * i64(bs[4 + h]), br), at(slot, 8 * i64(bs[6 + h]), br));
            }
        } else if (code == 32) {
            for (i32 r = 0; r < upper; ++r) {
                i16 cbA[8], crA[8], cbB[8], crB[8];
                rd.Read(r, false, px, at(slot, 8 * i64(bs[0]), r), at(slot, 8 * i64(bs[1]), r), cbA, crA);
                // A line whose lower partner lies past the picture gives
                // only its own 16 pixels (the rest keeps the blank value).
                const bool partner = !stacked || r < below;
                if (partner)
                    rd.Read(r, stacked, stacked ? px : px + 16, at(slot, 8 * i64(bs[2]), r),
                            at(slot, 8 * i64(bs[3]), r), cbB, crB);
                i16* cbRow = at(slot, 8 * i64(bs[4]) - 64, r);
                i16* crRow = at(slot, 8 * i64(bs[6]), r);
                for (int k = 0; k < (partner ? 8 : 4); ++k) {
                    if (cbRow) cbRow[k] = k < 4 ? cbA[2 * k] : cbB[2 * (k - 4)];
                    if (crRow) crRow[k] = k < 4 ? crA[2 * k] : crB[2 * (k - 4)];
                }
            }
        } else {  // 8: chroma of alternate row pairs
            for (i32 r = 0; r < 16; ++r) {
                if (r < 8 ? r >= upper : r - 8 >= lower) continue;
                const int h = r < 8 ? 0 : 1, br = r % 8;
                const bool toCb = (r & 2) != 0;
                const i32 chromaRow = (r / 4) * 2 + r % 2;
                i16 scratch[8];
                i16* cbRow = toCb ? at(slot, 8 * i64(bs[4]) - 64, chromaRow) : nullptr;
                i16* crRow = toCb ? nullptr : at(slot, 8 * i64(bs[6]), chromaRow);
                rd.Read(r, false, px, at(slot, 8 * i64(bs[0 + 2 * h]), br),
                        at(slot, 8 * i64(bs[1 + 2 * h]), br), toCb ? cbRow : scratch,
                        toCb ? scratch : crRow);
            }
        }
    }
}

}  // namespace yuv10
