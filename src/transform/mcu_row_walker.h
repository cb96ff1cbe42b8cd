// The row walk of the output formatters: which rows of one MCU's sample
// blocks are written, from which samples, and where in the host picture each
// row lands, by the geometry that CDCTOutputFormatter::UpdateGeometry derives.
// The families differ only in the row writer (how one row of samples becomes
// pixels) and in the few placement choices below.
#pragma once

#include <cstddef>

#include "transform/dct_output_formatter.h"

namespace mcu_walk {

// How a row pointer moves with the row index: the left luma block of a row
// (and the chroma blocks, one sample per pixel pair) step by whole block
// rows; the right luma block restarts at each half of a 16x16 MCU.
enum class Part : u8 { kLeft, kRight, kChroma };

// The blocks one row reads: block-start entries of the first (upper) and
// second (lower) half and how each pointer moves.
struct Layout {
    u32 count;  // pointers per row, at most kMaxPointers
    u8 upper[6];
    u8 lower[6];
    Part part[6];
    std::size_t slotSamples;  // samples of one MCU in the buffer
};
constexpr u32 kMaxPointers = 6;

// 4:2:2 YCbCr MCUs: luma left, luma right, Cb, Cr.
inline constexpr Layout kYCbCr{
    4, {0, 1, 4, 6}, {2, 3, 5, 7}, {Part::kLeft, Part::kRight, Part::kChroma, Part::kChroma}, 512};
// RGB-coded MCUs: each component left and right (layout 7).
inline constexpr Layout kRgbCoded{
    6,
    {8, 9, 12, 13, 16, 17},
    {10, 11, 14, 15, 18, 19},
    {Part::kLeft, Part::kRight, Part::kLeft, Part::kRight, Part::kLeft, Part::kRight},
    768};

// Which block row a row of the second half reads when a strip is cut
// between the halves (lastMcuRow with geometryFlag and halvesSideBySide):
// kAfterUpper counts the lower rows from 0 after the written upper rows,
// kModulo8 takes the row index modulo 8.
enum class LowerRow : u8 { kAfterUpper, kModulo8 };

struct Options {
    LowerRow lowerRow = LowerRow::kAfterUpper;
    // With geometryFlag: halvesSideBySide splits each half into quads of four
    // rows, the second quad one mcuStep to the right, and a lower row without
    // a second field lands half a line step on (kQuads); otherwise the
    // halves are placed without quads and a lower row lands one line on.
    bool quads = false;
};

// The samples of one row. `pointer[i]` reads `count[i]` samples.
struct Row {
    const u16* pointer[kMaxPointers];
};

inline bool InSlot(const u16* slot, std::size_t slotSamples, const u16* p, std::size_t count) {
    return p >= slot && p + count <= slot + slotSamples;
}

// Writes one MCU whose samples start at `slot` to `out` (the MCU's first
// pixel on the strip's first line) by the geometry members of `f`.
// writeRow(Out* rowOut, const Row& row) converts one row. Positions are
// counted in Out units (linePitch, secondFieldOffset and mcuStep are in
// samples of the host picture). A row whose samples would lie outside the
// MCU's slot is not written.
template <class Out, class RowWriter>
void WriteMcu(const CDCTOutputFormatter& f, const u16* slot, Out* out, const DCTOutputCall_t& call,
              const Layout& layout, const Options& options, RowWriter&& writeRow) {
    const u16* bs = f.blockStart;
    const u32 upper = f.firstRows, total = static_cast<u32>(f.firstRows) + f.secondRows;
    const u32 rowStep = f.rowStep != 0 ? f.rowStep : 1;
    const u32 divisor = f.rowDivisor != 0 ? f.rowDivisor : 1;
    const u32 shift = f.rowShift < 16 ? f.rowShift : 15;
    const std::size_t lineStep = static_cast<std::size_t>(f.linePitch) * f.lineMultiplier;
    const std::size_t field = f.secondFieldOffset;
    const bool side = f.skipFirstPart == 1;
    const bool quads = options.quads && call.halvesSideBySide != 0;
    // Samples each pointer of a row reads.
    const u32 step = f.columnStep != 0 ? f.columnStep : 1;
    const u32 pairs = (8 + step - 1) / step;
    const bool switches = 4 % step == 0;
    const u32 firstHalf = switches ? 4 / step : pairs;
    std::size_t count[kMaxPointers];
    for (u32 i = 0; i < layout.count; ++i)
        count[i] = layout.part[i] == Part::kChroma ? pairs
                   : layout.part[i] == Part::kLeft ? 2u * firstHalf
                                                   : 2u * (pairs - firstHalf);
    for (u32 h = 0; h <= f.extraPasses; ++h) {
        const u16* base = slot + (16 / divisor) * h;
        for (u32 r = f.firstRow; r < total; r += rowStep) {
            Row row;
            Out* rowOut;
            if (r < upper) {
                std::size_t at;
                if (call.geometryFlag == 0) {
                    at = (r / divisor + h) * lineStep + field * ((f.parityBase + r) % 2);
                } else if (quads) {
                    at = ((r % 4) / divisor + h) * lineStep + (r / 4) * std::size_t(f.mcuStep) +
                         field * f.firstPartInSecondField;
                } else {
                    at = (r / divisor + h) * lineStep + field * f.firstPartInSecondField;
                }
                rowOut = out + at;
                const std::size_t off = (8u * r) >> shift;
                const std::size_t lumaSide = side ? upper * 16u : 0, chromaSide = side ? upper * 8u : 0;
                for (u32 i = 0; i < layout.count; ++i) {
                    const u16* b = base + 8u * bs[layout.upper[i]];
                    switch (layout.part[i]) {
                        case Part::kLeft: row.pointer[i] = b + off + lumaSide; break;
                        case Part::kRight: row.pointer[i] = b + (((r % 8) * 8u) >> shift) + lumaSide; break;
                        case Part::kChroma: row.pointer[i] = b + off + chromaSide; break;
                    }
                }
            } else {
                const u32 lr = options.lowerRow == LowerRow::kModulo8 ? 8 + r % 8 : 8 + (r - upper);
                const u32 s = lr - 8;
                const std::size_t parity = (lr + f.parityBase - 8) % 2;
                std::size_t at;
                if (call.geometryFlag != 0) {
                    if (quads)
                        at = (s % 4) * lineStep + (s / 4) * std::size_t(f.mcuStep) +
                             field * f.secondPartInSecondField + (field == 0 ? lineStep / 2 : 0);
                    else
                        at =
                            s * lineStep + field * f.secondPartInSecondField + (field == 0 ? f.linePitch : 0);
                } else if (call.halvesSideBySide == 0) {
                    at = ((8 / divisor) + h + s / divisor) * lineStep + field * parity;
                } else {
                    at = (s / divisor) * lineStep + field * parity + f.mcuStep;
                }
                rowOut = out + at;
                const std::size_t off = (8u * lr - 64) >> shift;
                for (u32 i = 0; i < layout.count; ++i) {
                    const u16* b = base + 8u * bs[layout.lower[i]];
                    row.pointer[i] =
                        layout.part[i] == Part::kRight ? b + (((lr % 8) * 8u) >> shift) : b + off;
                }
            }
            bool inside = true;
            for (u32 i = 0; i < layout.count; ++i)
                inside = inside && InSlot(slot, layout.slotSamples, row.pointer[i], count[i]);
            if (!inside) continue;
            writeRow(rowOut, row);
        }
    }
}

// Half and quarter size: 8 x 4 or 4 x 2 pixels per field on consecutive
// lines, whatever the field order (the placement of field codes 16 and 32);
// two-field pictures take a second set of reduced rows on the lines between.
// With the call's geometryFlag the field codes that UpdateGeometry does not
// reduce get that placement too. Nothing changes at full size.
inline void UseReducedPlacement(CDCTOutputFormatter& f, const DCTOutputCall_t& call) {
    if (f.resolution == 1) return;
    const u16 s = f.resolution == 2 ? 2 : 4;
    const u32 code = f.fieldOrder;
    const bool reducedByGeometry = code == 16 || code == 512 || code == 32 || code == 1024;
    if (call.geometryFlag != 0 && reducedByGeometry) return;
    f.secondFieldOffset = 0;
    f.rowStep = s;
    f.columnStep = s;
    f.rowShift = s;
    f.firstRow = 0;
    f.lineMultiplier = 1;
    f.skipFirstPart = 0;
    if (call.geometryFlag != 0) {
        f.rowDivisor = f.resolution == 2 ? 1 : 2;
        f.extraPasses = 1;
        f.secondRows = 0;
        f.firstPartInSecondField = 0;
        f.secondPartInSecondField = 0;
    } else if (f.singleField == 1) {
        f.rowDivisor = s;
        f.extraPasses = 0;
    } else {
        f.rowDivisor = f.resolution == 2 ? 1 : 2;
        f.extraPasses = 1;
    }
}

}  // namespace mcu_walk
