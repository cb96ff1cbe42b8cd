// Ten-bit split-plane and V210 pictures into MCU sample blocks.
#include "transform/yuv10/yuv10_input_formatter.h"

#include <emmintrin.h>

#include <cstddef>

#include "transform/source_lines.h"
#include "transform/yuv10/yuv10_input_walk.h"
#include "transform/yuv10/yuv10_sample.h"
#include "transform/yuv10/yuv10_split_plane.h"
#include "transform/yuv10/yuv10_v210.h"
#include "transform/yuv16/yuv16_input_walk.h"

namespace {

using yuv10::InputBlockWalk;
using yuv10::WalkRows;

using yuv10::TenBitSample;

// V210Blocks shifts by this value minus one, so the result must be at least 1.
u32 DepthOf(u8 bitDepth) { return yuv10::NearestDepth(bitDepth); }

// --- split-plane pictures ------------------------------------------------------

struct SplitPlaneReader {
    const u8* high;   // the MCU row's first line in the 8-bit plane
    const u8* low;    // ... in the 2-bit plane
    SourceLines hiLines, loLines;
    bool sse2;
    bool cbFirst;
    yuv16::InputRules rules;  // clip limits, level shift
    u32 depth;

    i16 Luma(u32 v) const { return Sample(v, rules.lumaMin, rules.lumaMax); }
    i16 Chroma(u32 v) const { return Sample(v, rules.chromaMin, rules.chromaMax); }
    i16 Sample(u32 v, u16 lo, u16 hi) const { return TenBitSample(v, depth, lo, hi, u32(rules.level)); }

    // Reads 16 pixels of one line: 32 bytes of the 8-bit plane and 8 of the 2-bit plane, where one
    // byte serves two pixels. `below` adds four steps, which is the line eight further down: for r
    // = 3, odd + step + 4 x step equals Line(11).
    void Read(i32 r, bool below, u32 pixel, i16* y0, i16* y1, i16* cb, i16* cr) const {
        const u8* h = high + hiLines.Line(r) + (below ? 4 * hiLines.step : 0) + 2u * pixel;
        const u8* l = low + loLines.Line(r) + (below ? 4 * loLines.step : 0) + pixel / 2;
        if (sse2) {
            // Ten-bit codes times 64 as the video values of the shared row
            // kernel, whose depth rule then keeps the code (depth 10) or
            // rounds it to 8 bits.
            __m128i v[4];
            yuv10::SplitPlaneVideoSse2(h, l, cbFirst, v);
            yuv16::StoreRowSse2(v, rules, y0, y1, cb, cr);
            return;
        }
        // Byte order within a group of two pixels: Cb Y0 Cr Y1 with cbFirst, otherwise Y0 Cb Y1
        // Cr.
        const int pY0 = cbFirst ? 1 : 0, pCb = cbFirst ? 0 : 1, pY1 = cbFirst ? 3 : 2, pCr = cbFirst ? 2 : 3;
        for (int g = 0; g < 8; ++g) {
            // Position k in the group also selects the bit pair in the 2-bit plane, lowest pair
            // first. A high byte of 128 with low bits 3 gives 4 x 128 + 3 = 515.
            auto code = [&](int k) { return 4u * h[4 * g + k] + ((l[g] >> (2 * k)) & 3u); };
            i16* y = g < 4 ? y0 : y1;
            // Groups 0 to 3 fill y0 and 4 to 7 fill y1, the index starting again at 0: group 5
            // writes y1[2] and y1[3]. A null target skips its component.
            if (y) {
                y[(2 * g) % 8] = Luma(code(pY0));
                y[(2 * g) % 8 + 1] = Luma(code(pY1));
            }
            if (cb) cb[g] = Chroma(code(pCb));
            if (cr) cr[g] = Chroma(code(pCr));
        }
    }
};

template <bool kSse2>
LibraryResult_t SplitPlaneBlocks(CDCTInputFormatter& f, i16* dst, u32 mcuCount,
                                 const DCTInputCall_t* callIn) {
    if (f.ready == 0) return kLibNotReady;
    const DCTInputCall_t call = callIn != nullptr ? *callIn : DCTInputCall_t{};
    // The planes are needed only when there is an MCU to read (the engine's
    // set-up asks with none and no planes).
    if (dst == nullptr || (mcuCount != 0 && (call.firstPlane == nullptr || call.secondPlane == nullptr)))
        return kLibNullBuffer;
    f.componentsPerPixel = 2;
    // Each 8-bit line of P bytes has a 2-bit line of P / 4. A field's two planes lie together, so
    // the second field is (P + Q) x half the lines away in both planes: width 720 and 480 lines
    // give 1800 x 240 = 432000 bytes, plus the field offset.
    const std::size_t P = f.rowBytes != 0 ? f.rowBytes : 2u * std::size_t(f.width), Q = P / 4;
    const std::size_t H = (P + Q) * std::size_t(f.lines >> 1) + f.fieldOffset;
    SourceLines hi, lo;
    if (!SourceLineTable(f.fieldOrder, f.singleField, P, H, &hi)) return kLibBadFieldLayout;
    // The result can be ignored: refusal depends on the field order alone, which the call above
    // has accepted.
    SourceLineTable(f.fieldOrder, f.singleField, Q, H, &lo);

    Formatter depthView = f;  // the depth range of the layout: 1 to 10
    depthView.bitDepth = u8(DepthOf(f.bitDepth));
    // The SSE2 path works at 10 bits only when bitDepth is exactly 10 and at 8 bits otherwise,
    // while the scalar path uses the depth DepthOf returns.
    SplitPlaneReader rd{call.firstPlane, call.secondPlane, hi, lo, kSse2, f.componentOrder == 2,
                        yuv16::InputRules(depthView, kSse2, call.noLevelShift != 0),
                        kSse2 ? (f.bitDepth == 10 ? 10u : 8u) : DepthOf(f.bitDepth)};
    WalkRows rows;
    rows.blank = rd.rules.blank;
    const bool blank = call.blankFill != 0 && f.padRows != 0;
    if (blank) rows = yuv10::BlankWalkRows(f.padRows, !kSse2 && f.singleField == 1, rows.blank);
    InputBlockWalk(f, rd, dst, mcuCount, call, rows, blank);
    return kLibOk;
}

// --- V210 pictures -------------------------------------------------------------

struct V210Reader {
    const u8* source;
    u32 startPhase;
    SourceLines lines;
    u32 level;
    u8 depth;
    u16 lumaMin, lumaMax, chromaMin, chromaMax;

    void Read(i32 r, bool below, u32 pixel, i16* y0, i16* y1, i16* cb, i16* cr) const {
        const yuv10::V210Place at = yuv10::PlaceFrom(startPhase, pixel);
        const u8* line = source + lines.Line(r) + (below ? 4 * lines.step : 0) + at.byte;
        // UnpackV210Run writes luma and both chroma components unconditionally, so it fills local
        // arrays, and the loop below copies only the components that have a target.
        i16 y[16], b[8], c[8];
        const u32 q = CBaseInputFormatterYUV_V210::UnpackV210Run(
            line, at.phase, y, b, c, 8, u16(level), depth, lumaMin, lumaMax, chromaMin, chromaMax);
        // Eight pixels are 16 samples, three to a 4-byte word. From the first sample of a word the
        // run ends one sample into the sixth word, so the next starts 20 bytes on at a non-zero
        // phase. A run that ends on a word boundary has used six words, 24 bytes, and returns
        // phase 0.
        CBaseInputFormatterYUV_V210::UnpackV210Run(line + (q != 0 ? 20 : 24), q, y + 8, b + 4, c + 4, 8,
                                                   u16(level), depth, lumaMin, lumaMax, chromaMin,
                                                   chromaMax);
        for (int k = 0; k < 8; ++k) {
            if (y0) y0[k] = y[k];
            if (y1) y1[k] = y[8 + k];
            if (cb) cb[k] = b[k];
            if (cr) cr[k] = c[k];
        }
    }
};

LibraryResult_t V210Blocks(CDCTInputFormatter& f, const void* source, i16* dst, u32 mcuCount,
                           const DCTInputCall_t* callIn) {
    if (f.ready == 0) return kLibNotReady;
    // Unlike the split-plane path, a null source is refused even when there is no MCU to read.
    if (source == nullptr || dst == nullptr) return kLibNullBuffer;
    const DCTInputCall_t call = callIn != nullptr ? *callIn : DCTInputCall_t{};
    const u64 P = yuv10::V210Pitch(f.rowBytes, f.width);
    SourceLines lines;
    // Field orders outside the table have no line addressing: refused.
    if (!SourceLineTable(f.fieldOrder, f.singleField, std::size_t(P),
                         std::size_t(f.lines / 2) * std::size_t(P) + f.fieldOffset, &lines))
        return kLibBadFieldLayout;
    // A host pitch shorter than the V210 line, when there is a line to read:
    // the pitch comes with each frame, so the engine's zero-MCU set-up probe
    // (made with the previous frame's pitch) is not refused for it.
    if (P == 0 && mcuCount != 0) return kLibOddWidth;
    const u32 depth = DepthOf(f.bitDepth);
    // The caller's start phase counts only for a single MCU; longer runs start at phase 0. The
    // level shift is half the range, 512 at depth 10 and 128 at depth 8, or 0 when the call turns
    // it off.
    V210Reader rd{static_cast<const u8*>(source),
                  mcuCount == 1 ? call.v210Phase : 0,
                  lines,
                  call.noLevelShift != 0 ? 0u : 1u << (depth - 1),
                  u8(depth),
                  f.lumaMin,
                  f.lumaMax,
                  f.chromaMin,
                  f.chromaMax};
    WalkRows rows;
    // Gives 511 at depth 10 and 127 at depth 8, whether or not the call turns the level shift off.
    rows.blank = i16((1 << (depth - 1)) - 1);
    const bool blank = call.blankFill != 0 && f.padRows != 0;
    if (blank) rows = yuv10::BlankWalkRows(f.padRows, f.singleField == 1, rows.blank);
    InputBlockWalk(f, rd, dst, mcuCount, call, rows, blank);
    return kLibOk;
}

}  // namespace

// The source argument is unused, because the two planes come from the call record; a null record
// therefore brings no planes of the caller's.
LibraryResult_t CBaseInputFormatterYUV_10_2_8::FormatBlocks(const void*, i16* dst, u32, u32 mcuCount,
                                                            DCTInputCall_t* call) {
    return SplitPlaneBlocks<false>(*this, dst, mcuCount, call);
}

LibraryResult_t COptInputFormatter_YUV_10Bit_2_8::FormatBlocks(const void*, i16* dst, u32,
                                                               u32 mcuCount, DCTInputCall_t* call) {
    return SplitPlaneBlocks<true>(*this, dst, mcuCount, call);
}

LibraryResult_t CBaseInputFormatterYUV_V210::FormatBlocks(const void* src, i16* dst, u32,
                                                          u32 mcuCount, DCTInputCall_t* call) {
    return V210Blocks(*this, src, dst, mcuCount, call);
}

// Runs the same code as the scalar class, so the two give identical samples.
LibraryResult_t COptDCTInputFormatter_YUV_V210::FormatBlocks(const void* src, i16* dst, u32,
                                                             u32 mcuCount, DCTInputCall_t* call) {
    return V210Blocks(*this, src, dst, mcuCount, call);
}

// `count` is in pixels and each callback handles a pair, so 8 pixels write 8 luma samples and 4 of
// each chroma. The return value is the phase at which the next run must continue.
u32 CBaseInputFormatterYUV_V210::UnpackV210Run(const u8* words, u32 phase, i16* luma, i16* cb,
                                               i16* cr, u32 count, u16 levelShift, u8 depth,
                                               u16 lumaMin, u16 lumaMax, u16 chromaMin,
                                               u16 chromaMax) {
    const u32 d = DepthOf(depth);
    return yuv10::UnpackV210Pairs(words, phase, count, [&](u32 j, u32 b, u32 y0, u32 r, u32 y1) {
        cb[j] = TenBitSample(b, d, chromaMin, chromaMax, levelShift);
        luma[2 * j] = TenBitSample(y0, d, lumaMin, lumaMax, levelShift);
        cr[j] = TenBitSample(r, d, chromaMin, chromaMax, levelShift);
        luma[2 * j + 1] = TenBitSample(y1, d, lumaMin, lumaMax, levelShift);
    });
}
