// Planar 8-bit lines into the 16-bit and float YCbCr layouts:
// ConvertFromPlanar (separate Cb and Cr lines; 4:2:0 planes in the SSE2
// twins) and ConvertFromPlanar420 (Cb and Cr interleaved).
#include <cstddef>

#include "transform/yuv16/yuv16_output_formatter.h"
#include "transform/yuv16/yuv16_planar420.h"
#include "transform/yuv16/yuv16_planar_line.h"

namespace yuv16 {
namespace {

// Steps in bytes before the cast, because line pitches here are byte counts; adding to a T* would
// scale the pitch by sizeof(T).
template <class T>
T* LineAt(void* base, std::size_t bytes) {
    return reinterpret_cast<T*>(static_cast<u8*>(base) + bytes);
}

// --- ConvertFromPlanar --------------------------------------------------------

// The scalar 2.14 writer: lineCount lines of width pixels from planes packed
// line after line, no clamp, no colour step, any sampling code.
LibraryResult_t LinesScalar2_14(CDCTOutputFormatter& f, const void* yIn, const void* cbIn,
                                const void* crIn, void* dst, u32 firstLine, u32 lineCount) {
    if (f.ready == 0) return kLibNotReady;
    if (!yIn || !cbIn || !crIn || !dst) return kLibNullBuffer;
    if (f.width % 2 != 0) return kLibOddWidth;
    if (firstLine + lineCount < firstLine) return kLibOk;
    const std::size_t pitch = f.rowBytes2 != 0 ? f.rowBytes2 : 4u * std::size_t(f.width);
    const u8* y = static_cast<const u8*>(yIn);
    const u8* cb = static_cast<const u8*>(cbIn);
    const u8* cr = static_cast<const u8*>(crIn);
    // With sse2 false, WriteLine8 skips the clamp, colour and tail steps, so only cbFirst shapes
    // the result; orders other than 2 give Y0 Cb Y1 Cr.
    const Line8Rules rules{false, 0, false, nullptr, false, f.componentOrder == 2, true};
    for (u32 k = 0; k < lineCount; ++k) {
        const std::size_t w = f.width;
        const Line8 line{y + k * w, cb + k * (w / 2), cr + k * (w / 2), nullptr, nullptr, 1};
        WriteLine8<Planar2_14>(LineAt<i16>(dst, k * pitch), f.width, line, rules);
    }
    return kLibOk;
}

// The SSE2 writers (2.14 and 10_6): 4:2:2 lines (code 1) or 4:2:0 planes
// (code 256); any other code writes nothing.
template <class Enc>
LibraryResult_t LinesSse2(CDCTOutputFormatter& f, const OptColorConversion& conv, const void* yIn,
                          const void* cbIn, const void* crIn, void* dst, u32 firstLine, u32 lineCount,
                          const PlanarCall_t* call, std::size_t defaultPitch, bool setLinePitch) {
    if (f.ready == 0) return kLibNotReady;
    if (!yIn || !cbIn || !crIn || !dst) return kLibNullBuffer;
    const u32 code = f.chromaSubSampling;
    if (code != 1 && code != 256) return kLibOk;
    const u8* y = static_cast<const u8*>(yIn);
    const u8* cb = static_cast<const u8*>(cbIn);
    const u8* cr = static_cast<const u8*>(crIn);
    const std::size_t w = f.width;
    const std::size_t pitch = f.rowBytes2 != 0 ? f.rowBytes2 : defaultPitch;
    const bool order1 = f.componentOrder == 1, order2 = f.componentOrder == 2;
    const bool convert = f.colorConvertEnable != 0;

    if (code == 1) {
        // Stored before the line count and width are checked, so linePitch changes even when the
        // call goes on to write nothing.
        if (setLinePitch) f.linePitch = u32(2 * w);
        if (lineCount == 0 || firstLine + lineCount < firstLine) return kLibOk;
        if (f.width % 2 != 0) return kLibOddWidth;
        if (lineCount > 1 && call == nullptr) return kLibNullBuffer;
        const std::size_t step = lineCount > 1 ? call->lineStep : 1;
        // The 32-pixel groups are limited to bytes 1..254 and stored only in
        // component orders 1 and 2; the pairs after them take the layout's
        // tail rule.
        const Line8Rules rules{true, u32(32 * (w / 32)), true, f.colorConvertEnable == 1 ? &conv : nullptr,
                               true, order2, order1 || order2};
        for (u32 k = 0; k < lineCount; ++k) {
            // A single line is read from the start of the given planes, whatever firstLine says;
            // several are read from row firstLine on. Output starts at dst in both cases, since
            // the destination offset uses k alone.
            const std::size_t src = lineCount > 1 ? std::size_t(firstLine) + k : 0;
            // Source rows lie two line lengths apart. With width 64, firstLine 2 and k 1, src is 3
            // and the line starts at luma byte 384 and chroma byte 192.
            const Line8 line{y + src * 2 * w, cb + src * w, cr + src * w, nullptr, nullptr, 1};
            WriteLine8<Enc>(LineAt<typename Enc::Out>(dst, k * step * pitch), f.width, line, rules);
        }
        return kLibOk;
    }

    // 4:2:0 planes: luma line i at 2 i width; chroma line j at j width
    // (paired) or j width / 2 (one per line).
    if (call == nullptr) return kLibNullBuffer;
    if (f.width % 2 != 0) return kLibOddWidth;
    const bool perLine = call->chromaPerLine == 1;
    const std::size_t step = call->lineStep;
    // Signed, because the plan can name a chroma row before the plane, and the product must then
    // step backwards.
    const std::ptrdiff_t S = perLine ? std::ptrdiff_t(w / 2) : std::ptrdiff_t(w);
    // The clamped range covers the full width here, so no tail remains, and the colour step runs
    // after the clamp. It is dropped when there is one chroma row per line. Orders other than 1
    // and 2 have writeClamped false, so nothing is stored for them.
    const Line8Rules rules{true, f.width, false, convert && !perLine ? &conv : nullptr, false,
                           !order1, order1 || order2};
    // Plan420 calls back with an output line i and the chroma rows a and b it draws on. firstLine
    // plays no part, so rows count from the start of the planes.
    Plan420(lineCount, perLine, call->chromaPhase != 0, call->topEdge != 0, call->bottomEdge != 0,
            [&](i32 i, i32 a, i32 b) {
                Line8 line{y + std::size_t(i) * 2 * w, cb + a * S, cr + a * S, nullptr, nullptr, 1};
                // Two different rows are averaged to a rounded-up byte: 100 and 103 give (100 +
                // 103 + 1) >> 1 = 102. With equal rows the second pointers stay null and the row
                // is used as it is.
                if (b != a) {
                    line.cbB = cb + b * S;
                    line.crB = cr + b * S;
                }
                WriteLine8<Enc>(LineAt<typename Enc::Out>(dst, std::size_t(i) * step * pitch), f.width,
                                line, rules);
            });
    return kLibOk;
}

// --- ConvertFromPlanar420 ----------------------------------------------------

template <class Enc, bool kSse2>
LibraryResult_t Planes420(CDCTOutputFormatter& f, const void* lumaIn, const void* chromaIn, void* dst,
                          u32 lineCount, const PlanarCall_t* call, const OptColorConversion* conv) {
    if (f.ready == 0) return kLibNotReady;
    if (!lumaIn || !chromaIn || !dst || !call) return kLibNullBuffer;
    const u32 code = f.chromaSubSampling;
    if (code != 1 && code != 256) return kLibOk;
    constexpr std::size_t B = 2 * sizeof(typename Enc::Out);  // bytes per pixel
    std::size_t w, pitch;
    if (kSse2) {
        if (f.width % 2 != 0) return kLibOddWidth;
        w = f.width;
        pitch = f.rowBytes2 != 0 ? f.rowBytes2 : w * B;
    } else {
        // The scalar twin takes its line width from the pitch, not from f.width, so it has no
        // odd-width error. For 16-bit samples a pitch of 30 holds 7 whole pixels, and clearing the
        // low bit leaves 6, as WriteLine8 works in pairs.
        pitch = f.rowBytes2;
        w = (pitch / B) & ~std::size_t(1);  // whole pixel pairs of the stride
    }
    // Reached by a scalar formatter whose rowBytes2 is 0 or holds less than two pixels, since it
    // has no default pitch: the call succeeds with no output.
    if (w == 0) return kLibOk;
    const std::size_t s = 2 * w, step = std::size_t(call->lineStep) * pitch;
    const u8* luma = static_cast<const u8*>(lumaIn);
    const u8* chroma = static_cast<const u8*>(chromaIn);
    // The twins differ for orders other than 1 and 2: SSE2 puts Cb first, scalar puts luma first.
    // Unlike in LinesSse2, such orders are still written, because writeClamped is true.
    const bool cbFirst = kSse2 ? f.componentOrder != 1 : f.componentOrder == 2;
    // In the SSE2 twin the clamped range is the full width, so the layouts that clamp limit each
    // byte to 1..254 before any colour step.
    const Line8Rules rules{kSse2, u32(w), false,
                           kSse2 && f.colorConvertEnable != 0 ? conv : nullptr, false, cbFirst, true};
    // Cb and Cr share a row as byte pairs, so Cr starts one byte after Cb and both advance by a
    // stride of 2. Passing the same row twice means no mean is taken.
    auto write = [&](i32 i, const u8* a, const u8* b) {
        Line8 line{luma + std::size_t(i) * s, a, a + 1, nullptr, nullptr, 2};
        if (b != a) {
            line.cbB = b;
            line.crB = b + 1;
        }
        WriteLine8<Enc>(LineAt<typename Enc::Out>(dst, std::size_t(i) * step), u32(w), line, rules);
    };
    if (code == 1) {
        // The second bound keeps i32(i) from turning negative for line counts above 0x7FFFFFFF.
        for (u32 i = 0; i < lineCount && i < 0x7FFFFFFFu; ++i) {
            const u8* c = chroma + std::size_t(i) * s;
            write(i32(i), c, c);
        }
        return kLibOk;
    }
    const bool perLine = call->chromaPerLine == 1;
    const std::ptrdiff_t rowStep = perLine ? std::ptrdiff_t(w) : std::ptrdiff_t(s);
    // The scalar twin behaves as if both edge fields were set, except that,
    // as in the SSE2 twin, line 0 of the plan of one chroma row per line
    // averages with the row before the plane unless topEdge says there is
    // none.
    const bool top = kSse2 || perLine ? call->topEdge != 0 : true;
    const bool bottom = kSse2 ? call->bottomEdge != 0 : true;
    // Equal row indices give equal pointers, which write treats as a single row. Scalar means keep
    // the half: 100 and 103 become 203 x 128 = 25984, where the SSE2 twin codes 102 x 256 = 26112.
    Plan420(lineCount, perLine, call->chromaPhase != 0, top, bottom,
            [&](i32 i, i32 a, i32 b) { write(i, chroma + a * rowStep, chroma + b * rowStep); });
    return kLibOk;
}

}  // namespace
}  // namespace yuv16

using yuv16::Planar10_6;
using yuv16::Planar2_14;
using yuv16::PlanarFloat;
using yuv16::Planes420;

// --- 2.14 --------------------------------------------------------------------

LibraryResult_t CBaseDCTOutputFormatterYUV_USHORT_2_14::ConvertFromPlanar(const void* y, const void* cb,
                                                                          const void* cr, void* dst,
                                                                          u32 firstLine, u32 lineCount,
                                                                          PlanarCall_t*) {
    return yuv16::LinesScalar2_14(*this, y, cb, cr, dst, firstLine, lineCount);
}

LibraryResult_t CBaseDCTOutputFormatterYUV_USHORT_2_14::ConvertFromPlanar420(const void* luma,
                                                                             const void* chroma, void* dst,
                                                                             u64, u32 lineCount,
                                                                             PlanarCall_t* call) {
    return Planes420<Planar2_14, false>(*this, luma, chroma, dst, lineCount, call, nullptr);
}

LibraryResult_t COptDCTOutputFormatterYUV_USHORT_2_14::ConvertFromPlanar(const void* y, const void* cb,
                                                                         const void* cr, void* dst,
                                                                         u32 firstLine, u32 lineCount,
                                                                         PlanarCall_t* call) {
    // The default pitch of 8 x width is twice the 4 x width bytes a line fills, so without
    // rowBytes2 a gap of one line length follows each line. The final true lets 4:2:2 calls record
    // linePitch.
    return yuv16::LinesSse2<Planar2_14>(*this, colorConverter, y, cb, cr, dst, firstLine, lineCount, call,
                                        8u * std::size_t(width), true);
}

LibraryResult_t COptDCTOutputFormatterYUV_USHORT_2_14::ConvertFromPlanar420(const void* luma,
                                                                            const void* chroma, void* dst,
                                                                            u64, u32 lineCount,
                                                                            PlanarCall_t* call) {
    return Planes420<Planar2_14, true>(*this, luma, chroma, dst, lineCount, call, &colorConverter);
}

// --- 10_6 --------------------------------------------------------------------

LibraryResult_t CBaseDCTOutputFormatterYUV_USHORT_10_6::ConvertFromPlanar420(const void* luma,
                                                                             const void* chroma, void* dst,
                                                                             u64, u32 lineCount,
                                                                             PlanarCall_t* call) {
    // Needs rowBytes2 set: the line width is derived from it at 4 bytes per pixel, and a zero
    // pitch writes nothing.
    return Planes420<Planar10_6, false>(*this, luma, chroma, dst, lineCount, call, nullptr);
}

LibraryResult_t COptDCTOutputFormatterYUV_USHORT_10_6::ConvertFromPlanar(const void* y, const void* cb,
                                                                         const void* cr, void* dst,
                                                                         u32 firstLine, u32 lineCount,
                                                                         PlanarCall_t* call) {
    // Lines of 4 x width bytes when no pitch is set.
    return yuv16::LinesSse2<Planar10_6>(*this, colorConverter, y, cb, cr, dst, firstLine, lineCount, call,
                                        4u * std::size_t(width), false);
}

LibraryResult_t COptDCTOutputFormatterYUV_USHORT_10_6::ConvertFromPlanar420(const void* luma,
                                                                            const void* chroma, void* dst,
                                                                            u64, u32 lineCount,
                                                                            PlanarCall_t* call) {
    return Planes420<Planar10_6, true>(*this, luma, chroma, dst, lineCount, call, &colorConverter);
}

// --- float -------------------------------------------------------------------

LibraryResult_t CBaseDCTOutputFormatterYUV_FLOAT::ConvertFromPlanar420(const void* luma, const void* chroma,
                                                                       void* dst, u64, u32 lineCount,
                                                                       PlanarCall_t* call) {
    return Planes420<PlanarFloat, false>(*this, luma, chroma, dst, lineCount, call, nullptr);
}

LibraryResult_t COptDCTOutputFormatter_YUV_FLOAT::ConvertFromPlanar420(const void* luma, const void* chroma,
                                                                       void* dst, u64, u32 lineCount,
                                                                       PlanarCall_t* call) {
    // Float samples skip the 1..254 limit (kClampBytes is false), so the converter, when enabled,
    // sees the bytes unlimited.
    return Planes420<PlanarFloat, true>(*this, luma, chroma, dst, lineCount, call, &colorConverter);
}
