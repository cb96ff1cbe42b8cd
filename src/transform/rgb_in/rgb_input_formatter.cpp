// RGB pictures into level-shifted YCbCr 4:2:2 sample blocks: one body for
// the eight classes, by pixel type and twin.
#include "transform/rgb_in/rgb_input_formatter.h"

#include "transform/rgb_in/rgb_kernels.h"
#include "transform/rgb_in/rgb_pixels.h"

using namespace rgb_in;

namespace {

// Pointer to the block at sample `start` of an MCU of `stride` samples, or
// null when the layout places it (partly) outside the MCU.
inline i16* Block(i16* slot, std::size_t stride, i64 start) {
    // The start is signed and 64 bits wide because the Cb callers subtract 64 from it: a
    // blockStart entry of 0 gives -64, which must yield null and not wrap to a large offset.
    return start >= 0 && start + 64 <= static_cast<i64>(stride) ? slot + start : nullptr;
}

// Accepts the null that Block returns and drops the row, so callers can chain the two without a
// test of their own.
inline void StoreRow(i16* block, int row, const i16* samples) {
    if (block == nullptr) return;
    for (int k = 0; k < 8; ++k) block[8 * row + k] = samples[k];
}

// Sampling code 8 of the SSE2 ten-in-sixteen class takes Cr from the even
// lines and Cb from the odd ones; every other class Cr from lines 0, 1, 4,
// 5, ... and Cb from 2, 3, 6, 7, ...
template <class P, bool Simd>
constexpr bool kAlternateLineChroma = Simd && P::kAlwaysShift;

// Runs all checks, derives the MCU geometry from the sampling code, fills blanks if asked, then
// converts line by line through ConvertYccLine into the local y, cb and cr rows. Only the
// placement of those rows differs between the sampling codes.
template <class P, bool Simd>
LibraryResult_t FormatYcc(CDCTInputFormatter& f, const void* source, i16* dst, u32 mcuCount,
                          const DCTInputCall_t* callIn) {
    if (f.ready == 0) return kLibNotReady;
    if (source == nullptr || dst == nullptr) return kLibNullBuffer;
    // Pixels have four components for every order here. The member is set before the field order
    // and sampling checks, so it stays changed when one of them refuses the call.
    f.componentsPerPixel = 4;
    SourceLines lines;
    if (!FormatterLineTable(f, P::kBytes, 4, &lines)) return kLibBadFieldLayout;
    const u32 code = f.chromaSubSampling;
    if (code != 1 && code != 8 && code != 32) return kLibNotSupported;
    if (mcuCount == 0) return kLibOk;
    const DCTInputCall_t call = callIn != nullptr ? *callIn : DCTInputCall_t{};

    const YccSetup s = MakeYccSetup<P, Simd>(f, call.noLevelShift != 0);
    const bool eightLine = f.mcuLayout == 2 || f.mcuLayout == 8;
    const bool split = code == 32 && call.halvesStacked != 0;
    const bool twoParts = (code == 1 && !eightLine) || code == 8;
    // Samples per MCU: four blocks (Y0, Y1, Cb, Cr) make 256, two such parts 512, and codes 8 and
    // 32 hold four Y blocks plus one Cb and one Cr, 384.
    const std::size_t stride = code == 1 ? (eightLine ? 256 : 512) : 384;
    const std::size_t pixelBytes = 4 * P::kBytes;
    // Stacked halves cover only 16 pixels across, since the right half lies below the left, so the
    // source moves on by 16 pixels per MCU; plain code 32 moves by 32.
    const std::size_t advance = (code == 32 && !split ? 32 : 16) * pixelBytes;

    // Lines converted: the first part (lines 0 to 7), the second part (8 to
    // 15) and, for code 32 with stacked halves, the lines below the first
    // part that give the right halves.
    int first = 8, second = twoParts ? 8 : 0, lowerRight = split ? 8 : 0;
    if (call.blankFill != 0 && f.padRows != 0) {
        // Whole MCUs are filled first; the rows that exist are written over the blank value
        // afterwards.
        for (std::size_t i = 0; i < stride * mcuCount; ++i) dst[i] = s.blank;
        const RowsInPicture rows = BlankFillRows(f.padRows, !Simd && f.singleField == 1);
        first = rows.upper;
        second = twoParts ? rows.lower : 0;
        // The single-field flag is passed as false on purpose of geometry: with stacked halves the
        // lower lines are the right half of the MCU, not a second part that a single field lacks.
        lowerRight = split ? BlankFillRows(f.padRows, false).lower : 0;
    }

    const u8* src = static_cast<const u8*>(source);
    const u16* bs = f.blockStart;
    i16 y[32], cb[8], cr[8];
    for (u32 m = 0; m < mcuCount; ++m) {
        const u8* mcu = src + advance * m;
        i16* slot = dst + stride * m;
        // Line offsets are counted in components and scaled to bytes here.
        auto lineAt = [&](int i) { return mcu + lines.Line(i) * P::kBytes; };
        if (code == 1 || code == 8) {
            for (int i = 0; i < (twoParts ? 16 : 8); ++i) {
                // Skips instead of leaving the loop, because the first part may end early while
                // lines of the second part are still due.
                if (i < 8 ? i >= first : i - 8 >= second) continue;
                const int part = i / 8, row = i % 8;
                const u8* seg[2] = {lineAt(i), nullptr};
                ConvertYccLine<P, Simd>(s, seg, 16, y, cb, cr);
                StoreRow(Block(slot, stride, i64{8} * bs[0 + 2 * part]), row, y);
                StoreRow(Block(slot, stride, i64{8} * bs[1 + 2 * part]), row, y + 8);
                if (code == 1) {
                    StoreRow(Block(slot, stride, i64{8} * bs[4 + part]), row, cb);
                    StoreRow(Block(slot, stride, i64{8} * bs[6 + part]), row, cr);
                } else {
                    const bool alt = kAlternateLineChroma<P, Simd>;
                    const bool takesCr = alt ? i % 2 == 0 : i % 4 < 2;
                    const int chromaRow = alt ? i / 2 : (i / 4) * 2 + i % 2;
                    if (takesCr) StoreRow(Block(slot, stride, i64{8} * bs[6]), chromaRow, cr);
                    else StoreRow(Block(slot, stride, i64{8} * bs[4] - 64), chromaRow, cb);
                }
            }
        } else {
            for (int i = 0; i < 8 && i < first; ++i) {
                const u8* seg[2] = {lineAt(i), nullptr};
                // The right half is either the next 16 pixels of the same line or, when stacked,
                // the line eight further down; if that line is blank padding, the pointer stays
                // null.
                if (!split) seg[1] = seg[0] + 16 * pixelBytes;
                else if (i < lowerRight) seg[1] = lineAt(i + 8);
                // A line of 32 pixels, one chroma sample per four; a line
                // without its lower partner gives only its first 16 pixels.
                const int n = seg[1] != nullptr ? 32 : 16;
                ConvertYccLine<P, Simd>(s, seg, 32, y, cb, cr);
                // Stores only the blocks that have source pixels: four for a full line, two when
                // the right half is absent, whose blocks then keep the blank fill.
                for (int b = 0; b < n / 8; ++b) StoreRow(Block(slot, stride, i64{8} * bs[b]), i, y + 8 * b);
                i16* cbBlock = Block(slot, stride, i64{8} * bs[4] - 64);
                i16* crBlock = Block(slot, stride, i64{8} * bs[6]);
                // StoreRow would write all eight samples; this loop stops at n / 4, so with 16
                // pixels only samples 0 to 3 are replaced and 4 to 7 stay blank.
                for (int k = 0; k < n / 4; ++k) {
                    if (cbBlock != nullptr) cbBlock[8 * i + k] = cb[k];
                    if (crBlock != nullptr) crBlock[8 * i + k] = cr[k];
                }
            }
        }
    }
    return kLibOk;
}

// Element 0 of componentIndex is not read; elements 1 to 3 place R, G and B. The second pixel is
// taken 4 * kBytes further on, so pairs must come from four-component pixels.
template <class P>
void PairEntry(const u8* pixel, const i8* componentIndex, u16* yOut, u16* cbOut, u16* crOut,
               u32 use601, u8 bitDepth, u8 bothChroma) {
    const Positions pos{componentIndex[1], componentIndex[2], componentIndex[3]};
    ConvertPairScalar<P>(pixel, pos, 4 * P::kBytes, use601, ScalarDepth(bitDepth), bothChroma != 0,
                         yOut, cbOut, crOut);
}

}  // namespace

void CBaseDCTInputFormatter_RGB_UCHAR::ConvertPixelPair(const u8* pixel, const i8* componentIndex,
                                                        u16* yOut, u16* cbOut, u16* crOut,
                                                        u32 use601, u8 bitDepth, u8 bothChroma) {
    PairEntry<Rgb8Pixels>(pixel, componentIndex, yOut, cbOut, crOut, use601, bitDepth, bothChroma);
}

void CBaseDCTInputFormatter_RGB_SHORT::ConvertPixelPair(const u16* pixel, const i8* componentIndex,
                                                        u16* yOut, u16* cbOut, u16* crOut,
                                                        i32 use601, u8 bitDepth, u8 bothChroma) {
    // The matrix flag is signed in this signature, so it is reduced to 0 or 1 before the call; -1
    // selects the same matrix as 1.
    PairEntry<Rgb16Pixels>(reinterpret_cast<const u8*>(pixel), componentIndex, yOut, cbOut, crOut,
                           use601 != 0 ? 1u : 0u, bitDepth, bothChroma);
}

void CBaseDCTInputFormatter_RGB_USHORT_2_14::ConvertPixelPair(const u16* pixels,
                                                              const i8* componentIndex, u16* yOut,
                                                              u16* cbOut, u16* crOut,
                                                              u32 use601Matrix, u8 bitDepth,
                                                              u8 writeSecondChroma) {
    PairEntry<Rgb214Pixels>(reinterpret_cast<const u8*>(pixels), componentIndex, yOut, cbOut, crOut,
                            use601Matrix, bitDepth, writeSecondChroma);
}

// Both operations of a class get the same pixel type and twin flag, so blocks and planes are
// converted by matching variants.
#define ORVU_RGB_FORMAT_BLOCKS(Name, Pixels, Simd)                                              \
    LibraryResult_t Name::FormatBlocks(const void* src, i16* dst, u32, u32 mcuCount,            \
                                       DCTInputCall_t* call) {                                  \
        return FormatYcc<Pixels, Simd>(*this, src, dst, mcuCount, call);                        \
    }                                                                                           \
    LibraryResult_t Name::ConvertToPlanar(const void* src, void* planes, u32 firstLine,         \
                                          u32 endLine, DCTInputCall_t* call) {                  \
        return ConvertRgbToPlanar<Pixels, Simd>(*this, src, planes, firstLine, endLine, call);  \
    }

// The flag false selects the scalar path and true the SSE2 one. Together with the pixel type it
// also decides the chroma line order of sampling code 8, through kAlternateLineChroma.
ORVU_RGB_FORMAT_BLOCKS(CBaseDCTInputFormatter_RGB_UCHAR, Rgb8Pixels, false)
ORVU_RGB_FORMAT_BLOCKS(CBaseDCTInputFormatter_RGB_SHORT, Rgb16Pixels, false)
ORVU_RGB_FORMAT_BLOCKS(CBaseDCTInputFormatter_RGB_USHORT_2_14, Rgb214Pixels, false)
ORVU_RGB_FORMAT_BLOCKS(CBaseDCTInputFormatter_RGB_USHORT_10_6, Rgb10In16Pixels, false)
ORVU_RGB_FORMAT_BLOCKS(COptDCTInputFormatter_RGB_UCHAR, Rgb8Pixels, true)
ORVU_RGB_FORMAT_BLOCKS(COptDCTInputFormatter_RGB_SHORT, Rgb16Pixels, true)
ORVU_RGB_FORMAT_BLOCKS(COptDCTInputFormatter_RGB_USHORT_2_14, Rgb214Pixels, true)
ORVU_RGB_FORMAT_BLOCKS(COptDCTInputFormatter_RGB_USHORT_10_6, Rgb10In16Pixels, true)

#undef ORVU_RGB_FORMAT_BLOCKS
