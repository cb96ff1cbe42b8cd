// Planar 8-bit lines into the split-plane and V210 layouts:
// ConvertFromPlanar (separate Y, Cb and Cr lines; 4:2:0 planes in the SSE2
// twins) and ConvertFromPlanar420 (a Y plane and an interleaved CbCr plane)
// of the four output formatter classes.
//
// Every writer converts exactly `width` pixels per line (an odd width is -5
// before anything is written), stores an 8-bit sample b as the ten-bit code
// 4b (split-plane: high part b, low part 0) and answers -1 while not ready
// and -2 for a null pointer or a record its mode reads, before anything
// else. A line count of 0 writes nothing.
//
// ConvertFromPlanar, split-plane twins: the lines go through the record's
// firstPlane (8-bit plane) and secondPlane (2-bit plane); null planes or
// record are -2, dst is only tested for null. Pitch P = rowBytes2, or
// 2 x width when 0; the 2-bit plane's lines are P / 4 apart.
//   Scalar: every chroma code as 4:2:2 lines, line k at k x P, sources
//   packed line after line, no limit, no colour step.
//   SSE2, code 1: line k at k x lineStep x P (a single line: the record's
//   lineStep is not used), source line firstLine + k at luma + n x 2 width,
//   chroma + n x width (a single line: at the pointers themselves); with
//   colorConvertEnable 1 the Rec. 601 / 709 step, then bytes limited to
//   1..254 in the whole 32-pixel groups, the rest as they are.
//   SSE2, code 256: 4:2:0 planes by the plans of yuv10_planar_lines.h
//   (luma line i at i x 2 width, chroma line j at j x width, or j x width / 2
//   with chromaPerLine 1), written line i at i x lineStep x P; the colour
//   step (colorConvertEnable non-zero) after the chroma mean, then every
//   byte limited to 1..254.  Any other code: 0, nothing written.
// ConvertFromPlanar, V210 twins: pitch = rowBytes2, or the V210 line when
// 0; a shorter rowBytes2 is -5, nothing written. linePitch is set to it.
//   Scalar: every chroma code as 4:2:2 lines, line k at k x pitch, sources
//   packed, only the words holding the line's pixels written.
//   SSE2: code 1 as the SSE2 split-plane code 1 (no limit; colour step with
//   colorConvertEnable non-zero); code 256 at full size as its code 256 (no
//   limit); each line is cleared over the pitch before its words are
//   written. Other codes and sizes: 0, nothing written.
// ConvertFromPlanar420(luma, chroma, dst, -, n, record): the same plans over
// an interleaved chroma plane (row k at k x 2 width, or k x width with
// chromaPerLine 1; code 1: row i for line i); luma line i at i x 2 width.
// The scalar twins read neither edge flag (as if both were set).
//   Split-plane: the 8-bit plane only, line i at dst + i x lineStep x P; the
//   2-bit plane is neither read nor written. SSE2: colour step when
//   colorConvertEnable is non-zero, then bytes limited to 1..254.
//   V210: line i at dst + i x lineStep x pitch (the pitch above); the
//   scalar twin writes at full size only and zero-fills the V210 line after
//   the pixels, the SSE2 twin clears the pitch and converts colour.
#include <cstddef>
#include <cstring>

#include "transform/yuv10/yuv10_output_formatter.h"
#include "transform/yuv10/yuv10_planar_lines.h"
#include "transform/yuv10/yuv10_v210.h"

namespace yuv10 {
namespace {

bool NullLines(const void* y, const void* cb, const void* cr, const void* dst) {
    return y == nullptr || cb == nullptr || cr == nullptr || dst == nullptr;
}
bool NullPlanes(const PlanarCall_t* call) {
    return call == nullptr || call->firstPlane == nullptr || call->secondPlane == nullptr;
}
bool Wraps(u32 firstLine, u32 lineCount) { return u32(firstLine + lineCount) < firstLine; }

std::size_t SplitPitch(const CDCTOutputFormatter& f) {
    return f.rowBytes2 != 0 ? f.rowBytes2 : 2 * std::size_t(f.width);
}

// The V210 pitch of a call, or 0 when the host's is too short.
std::size_t V210CallPitch(const CDCTOutputFormatter& f) {
    const u64 p = V210Pitch(f.rowBytes2, f.width);
    return p > 0xFFFFFFFFu ? 0 : std::size_t(p);
}

// Where one written line goes.
struct SplitTarget {
    u8* high;
    u8* low;
};

// The 4:2:2 lines of the SSE2 writers: the sources and places of line k.
struct Lines422 {
    const u8* y;
    const u8* cb;
    const u8* cr;
    std::size_t width;
    u32 firstLine, lineCount;
    std::size_t step;  // lines between two written lines
    Bytes8 Source(u32 k) const {
        const std::size_t n = lineCount > 1 ? std::size_t(firstLine) + k : 0;
        return Bytes8{y + n * 2 * width, cb + n * width, cr + n * width, nullptr, nullptr, 1};
    }
};

// The 4:2:0 plan over separate Cb and Cr planes (slot 4) or an interleaved
// chroma plane (slot 5): emit(line, source) for each written line.
template <class Emit>
void Run420(const u8* luma, const u8* cb, const u8* cr, u32 chromaStride, std::ptrdiff_t rowBytes,
            std::size_t width, u32 lineCount, bool perLine, bool phase, bool top, bool bottom, Emit&& emit) {
    Plan420(lineCount, perLine, phase, top, bottom, [&](i32 i, i32 a, i32 b) {
        Bytes8 s{luma + std::size_t(i) * 2 * width, cb + a * rowBytes, cr + a * rowBytes, nullptr, nullptr,
                 chromaStride};
        if (b != a) {
            s.cbB = cb + b * rowBytes;
            s.crB = cr + b * rowBytes;
        }
        emit(u32(i), s);
    });
}

// --- ConvertFromPlanar, split-plane ---------------------------------------------

LibraryResult_t SplitLinesScalar(CDCTOutputFormatter& f, const void* yIn, const void* cbIn, const void* crIn,
                                 void* dst, u32 firstLine, u32 lineCount, const PlanarCall_t* call) {
    if (f.ready == 0) return kLibNotReady;
    if (NullLines(yIn, cbIn, crIn, dst) || NullPlanes(call)) return kLibNullBuffer;
    if (f.width % 2 != 0) return kLibOddWidth;
    if (Wraps(firstLine, lineCount)) return kLibOk;
    const std::size_t w = f.width, P = SplitPitch(f);
    const u8* y = static_cast<const u8*>(yIn);
    const u8* cb = static_cast<const u8*>(cbIn);
    const u8* cr = static_cast<const u8*>(crIn);
    const Rules8 rules{false, 0, 0};
    for (u32 k = 0; k < lineCount; ++k) {
        const Bytes8 src{y + k * w, cb + k * (w / 2), cr + k * (w / 2), nullptr, nullptr, 1};
        WriteSplitLine8(call->firstPlane + k * P, call->secondPlane + k * (P / 4), f.width, src, rules,
                        OrderOf(f.componentOrder));
    }
    return kLibOk;
}

LibraryResult_t SplitLinesSse2(CDCTOutputFormatter& f, const OptColorConversion& conv, const void* yIn,
                               const void* cbIn, const void* crIn, void* dst, u32 firstLine, u32 lineCount,
                               const PlanarCall_t* call) {
    if (f.ready == 0) return kLibNotReady;
    if (NullLines(yIn, cbIn, crIn, dst) || NullPlanes(call)) return kLibNullBuffer;
    const u32 code = f.chromaSubSampling;
    if (code != 1 && code != 256) return kLibOk;
    if (f.width % 2 != 0) return kLibOddWidth;
    const std::size_t w = f.width, P = SplitPitch(f);
    const u8* y = static_cast<const u8*>(yIn);
    const u8* cb = static_cast<const u8*>(cbIn);
    const u8* cr = static_cast<const u8*>(crIn);
    const PairOrder order = OrderOf(f.componentOrder);
    if (code == 1) {
        if (lineCount == 0 || Wraps(firstLine, lineCount)) return kLibOk;
        const Lines422 lines{y, cb, cr, w, firstLine, lineCount, lineCount > 1 ? call->lineStep : 1u};
        const Rules8 rules{f.colorConvertEnable == 1, conv.colorConvertMode, u32(32 * (w / 32)), true};
        for (u32 k = 0; k < lineCount; ++k)
            WriteSplitLine8(call->firstPlane + k * lines.step * P, call->secondPlane + k * lines.step * (P / 4),
                            f.width, lines.Source(k), rules, order);
        return kLibOk;
    }
    const bool perLine = call->chromaPerLine == 1;
    const std::ptrdiff_t rowBytes = std::ptrdiff_t(perLine ? w / 2 : w);
    const std::size_t step = call->lineStep;
    const Rules8 rules{f.colorConvertEnable != 0, conv.colorConvertMode, f.width, true};
    Run420(y, cb, cr, 1, rowBytes, w, lineCount, perLine, call->chromaPhase != 0, call->topEdge != 0,
           call->bottomEdge != 0, [&](u32 i, const Bytes8& s) {
               WriteSplitLine8(call->firstPlane + i * step * P, call->secondPlane + i * step * (P / 4), f.width,
                               s, rules, order);
           });
    return kLibOk;
}

// --- ConvertFromPlanar, V210 ---------------------------------------------------

LibraryResult_t V210LinesScalar(CDCTOutputFormatter& f, const void* yIn, const void* cbIn, const void* crIn,
                                void* dst, u32 firstLine, u32 lineCount) {
    if (f.ready == 0) return kLibNotReady;
    if (NullLines(yIn, cbIn, crIn, dst)) return kLibNullBuffer;
    const std::size_t pitch = V210CallPitch(f);
    if (pitch == 0 || f.width % 2 != 0) return kLibOddWidth;
    f.linePitch = u32(pitch);
    if (Wraps(firstLine, lineCount)) return kLibOk;
    const std::size_t w = f.width;
    const u8* y = static_cast<const u8*>(yIn);
    const u8* cb = static_cast<const u8*>(cbIn);
    const u8* cr = static_cast<const u8*>(crIn);
    u8* out = static_cast<u8*>(dst);
    const Rules8 rules{false, 0, 0};
    for (u32 k = 0; k < lineCount; ++k) {
        const Bytes8 src{y + k * w, cb + k * (w / 2), cr + k * (w / 2), nullptr, nullptr, 1};
        WriteV210Line8(out + k * pitch, f.width, src, rules);
    }
    return kLibOk;
}

LibraryResult_t V210LinesSse2(CDCTOutputFormatter& f, const OptColorConversion& conv, const void* yIn,
                              const void* cbIn, const void* crIn, void* dst, u32 firstLine, u32 lineCount,
                              const PlanarCall_t* call) {
    if (f.ready == 0) return kLibNotReady;
    if (NullLines(yIn, cbIn, crIn, dst)) return kLibNullBuffer;
    const std::size_t pitch = V210CallPitch(f);
    if (pitch == 0) return kLibOddWidth;
    const u32 code = f.chromaSubSampling;
    if (code != 1 && (code != 256 || f.resolution != 1)) return kLibOk;
    if (f.width % 2 != 0) return kLibOddWidth;
    if (lineCount == 0) return kLibOk;
    if (call == nullptr && (code == 256 || lineCount > 1)) return kLibNullBuffer;
    const std::size_t w = f.width;
    const u8* y = static_cast<const u8*>(yIn);
    const u8* cb = static_cast<const u8*>(cbIn);
    const u8* cr = static_cast<const u8*>(crIn);
    u8* out = static_cast<u8*>(dst);
    const Rules8 rules{f.colorConvertEnable != 0, conv.colorConvertMode, 0, true};
    auto line = [&](u8* at, const Bytes8& s) {
        std::memset(at, 0, pitch);
        WriteV210Line8(at, f.width, s, rules);
    };
    if (code == 1) {
        if (Wraps(firstLine, lineCount)) return kLibOk;
        const Lines422 lines{y, cb, cr, w, firstLine, lineCount, lineCount > 1 ? call->lineStep : 1u};
        for (u32 k = 0; k < lineCount; ++k) line(out + k * lines.step * pitch, lines.Source(k));
        return kLibOk;
    }
    const bool perLine = call->chromaPerLine == 1;
    const std::size_t step = std::size_t(call->lineStep) * pitch;
    Run420(y, cb, cr, 1, std::ptrdiff_t(perLine ? w / 2 : w), w, lineCount, perLine, call->chromaPhase != 0,
           call->topEdge != 0, call->bottomEdge != 0,
           [&](u32 i, const Bytes8& s) { line(out + i * step, s); });
    return kLibOk;
}

// --- ConvertFromPlanar420 ------------------------------------------------------

// The plan of an interleaved chroma plane: code 1 line i takes row i; code
// 256 the 4:2:0 plans. Returns false for other codes.
template <class Emit>
bool Interleaved(const CDCTOutputFormatter& f, const u8* luma, const u8* chroma, u32 lineCount,
                 const PlanarCall_t& call, bool readEdges, Emit&& emit) {
    const std::size_t w = f.width;
    if (f.chromaSubSampling == 1) {
        for (u32 i = 0; i < lineCount; ++i) {
            const u8* c = chroma + std::size_t(i) * 2 * w;
            emit(i, Bytes8{luma + std::size_t(i) * 2 * w, c, c + 1, nullptr, nullptr, 2});
        }
        return true;
    }
    if (f.chromaSubSampling != 256) return false;
    const bool perLine = call.chromaPerLine == 1;
    Run420(luma, chroma, chroma + 1, 2, std::ptrdiff_t(perLine ? w : 2 * w), w, lineCount, perLine,
           call.chromaPhase != 0, readEdges ? call.topEdge != 0 : true, readEdges ? call.bottomEdge != 0 : true,
           emit);
    return true;
}

LibraryResult_t SplitPlanes420(CDCTOutputFormatter& f, const OptColorConversion* conv, const void* lumaIn,
                               const void* chromaIn, void* dst, u32 lineCount, const PlanarCall_t* call) {
    if (f.ready == 0) return kLibNotReady;
    if (lumaIn == nullptr || chromaIn == nullptr || dst == nullptr || call == nullptr) return kLibNullBuffer;
    if (f.chromaSubSampling != 1 && f.chromaSubSampling != 256) return kLibOk;
    if (f.width % 2 != 0) return kLibOddWidth;
    const bool sse2 = conv != nullptr;
    const std::size_t step = std::size_t(call->lineStep) * SplitPitch(f);
    const Rules8 rules{sse2 && f.colorConvertEnable != 0, sse2 ? conv->colorConvertMode : 0, sse2 ? f.width : 0u, sse2};
    const PairOrder order = OrderOf(f.componentOrder);
    u8* out = static_cast<u8*>(dst);
    Interleaved(f, static_cast<const u8*>(lumaIn), static_cast<const u8*>(chromaIn), lineCount, *call, sse2,
                [&](u32 i, const Bytes8& s) {
                    // The 2-bit plane is not written: its bytes go to scratch.
                    u8* high = out + i * step;
                    TenBitSpan t;
                    u8 low[kPlanarSpan / 2];
                    for (u32 start = 0; start < f.width; start += kPlanarSpan) {
                        const u32 n = f.width - start < kPlanarSpan ? f.width - start : kPlanarSpan;
                        Prepare8(t, s, start, n, rules);
                        StoreSplitPairs(high + 2 * std::size_t(start), low, n / 2, t.y, t.cb, t.cr, order, false, sse2);
                    }
                });
    return kLibOk;
}

LibraryResult_t V210Planes420(CDCTOutputFormatter& f, const OptColorConversion* conv, const void* lumaIn,
                              const void* chromaIn, void* dst, u32 lineCount, const PlanarCall_t* call) {
    if (f.ready == 0) return kLibNotReady;
    if (lumaIn == nullptr || chromaIn == nullptr || dst == nullptr || call == nullptr) return kLibNullBuffer;
    const bool sse2 = conv != nullptr;
    if (!sse2 && f.resolution != 1) return kLibOk;
    if (f.chromaSubSampling != 1 && f.chromaSubSampling != 256) return kLibOk;
    const std::size_t pitch = V210CallPitch(f);
    if (pitch == 0 || f.width % 2 != 0) return kLibOddWidth;
    const std::size_t step = std::size_t(call->lineStep) * pitch;
    const std::size_t lineBytes = std::size_t(V210LineBytes(f.width));
    const Rules8 rules{sse2 && f.colorConvertEnable != 0, sse2 ? conv->colorConvertMode : 0, 0, sse2};
    u8* out = static_cast<u8*>(dst);
    Interleaved(f, static_cast<const u8*>(lumaIn), static_cast<const u8*>(chromaIn), lineCount, *call, sse2,
                [&](u32 i, const Bytes8& s) {
                    u8* at = out + i * step;
                    // SSE2: the whole pitch cleared; scalar: the V210 line after the pixels.
                    std::memset(at, 0, sse2 ? pitch : lineBytes);
                    WriteV210Line8(at, f.width, s, rules);
                });
    return kLibOk;
}

}  // namespace
}  // namespace yuv10

// --- split-plane -----------------------------------------------------------------

LibraryResult_t CBaseOutputFormatter_YUV_10Bit_2_8::ConvertFromPlanar(const void* y, const void* cb, const void* cr,
                                                                      void* dst, u32 firstLine, u32 lineCount,
                                                                      PlanarCall_t* call) {
    return yuv10::SplitLinesScalar(*this, y, cb, cr, dst, firstLine, lineCount, call);
}

LibraryResult_t CBaseOutputFormatter_YUV_10Bit_2_8::ConvertFromPlanar420(const void* luma, const void* chroma,
                                                                         void* dst, u64, u32 lineCount,
                                                                         PlanarCall_t* call) {
    return yuv10::SplitPlanes420(*this, nullptr, luma, chroma, dst, lineCount, call);
}

LibraryResult_t COptOutputFormatter_YUV_10Bit_2_8::ConvertFromPlanar(const void* y, const void* cb, const void* cr,
                                                                     void* dst, u32 firstLine, u32 lineCount,
                                                                     PlanarCall_t* call) {
    return yuv10::SplitLinesSse2(*this, colorConverter, y, cb, cr, dst, firstLine, lineCount, call);
}

LibraryResult_t COptOutputFormatter_YUV_10Bit_2_8::ConvertFromPlanar420(const void* luma, const void* chroma,
                                                                        void* dst, u64, u32 lineCount,
                                                                        PlanarCall_t* call) {
    return yuv10::SplitPlanes420(*this, &colorConverter, luma, chroma, dst, lineCount, call);
}

// --- V210 ------------------------------------------------------------------------

LibraryResult_t CBaseDCTOutputFormatterYUV_V210::ConvertFromPlanar(const void* y, const void* cb, const void* cr,
                                                                   void* dst, u32 firstLine, u32 lineCount,
                                                                   PlanarCall_t*) {
    return yuv10::V210LinesScalar(*this, y, cb, cr, dst, firstLine, lineCount);
}

LibraryResult_t CBaseDCTOutputFormatterYUV_V210::ConvertFromPlanar420(const void* luma, const void* chroma,
                                                                      void* dst, u64, u32 lineCount,
                                                                      PlanarCall_t* call) {
    return yuv10::V210Planes420(*this, nullptr, luma, chroma, dst, lineCount, call);
}

LibraryResult_t COptDCTOutputFormatterYUV_V210::ConvertFromPlanar(const void* y, const void* cb, const void* cr,
                                                                  void* dst, u32 firstLine, u32 lineCount,
                                                                  PlanarCall_t* call) {
    return yuv10::V210LinesSse2(*this, colorConverter, y, cb, cr, dst, firstLine, lineCount, call);
}

LibraryResult_t COptDCTOutputFormatterYUV_V210::ConvertFromPlanar420(const void* luma, const void* chroma,
                                                                     void* dst, u64, u32 lineCount,
                                                                     PlanarCall_t* call) {
    return yuv10::V210Planes420(*this, &colorConverter, luma, chroma, dst, lineCount, call);
}
