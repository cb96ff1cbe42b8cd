// Ten-bit planar lines into the split-plane and V210 layouts.
#include "transform/yuv10/yuv10_tenbit_in.h"

#include <cstddef>
#include <cstring>

#include "transform/yuv10/yuv10_planar_lines.h"
#include "transform/yuv10/yuv10_v210.h"

namespace yuv10 {
namespace {

// Byte offsets of a line in the 8-bit plane (V210: the picture) and in the
// 2-bit plane (split-plane only).
struct Pos {
    // For V210 the low offset stays 0, which lets the same additions and multiples serve both
    // layouts.
    std::size_t high = 0, low = 0;
    Pos operator+(const Pos& o) const { return {high + o.high, low + o.low}; }
    Pos Times(std::size_t n) const { return {high * n, low * n}; }
};

struct Layout {
    // Line i of a call lies at a (i even) or b (i odd) plus pairStep times i / 2.
    Pos a, b, pairStep;
    // True when consecutive lines are one pitch apart; false when a and b start in separate
    // fields. The SSE2 V210 path derives its own 4:2:0 positions from this flag.
    bool frame;
};

// The line positions of a call; false for a field order it cannot place.
bool LayoutOf(u32 fieldOrder, u32 lineCount, u32 firstLine, std::size_t P, bool split, std::size_t fieldGap,
              Layout& l) {
    // A line takes 2 x width bytes in the 8-bit plane and width / 2 in the 2-bit plane, hence a
    // quarter of the pitch.
    const std::size_t lowP = split ? P / 4 : 0;
    // A call of fewer than two lines has no second line to place, so it is laid out as order 1 and
    // even an unknown field order passes.
    const u32 order = lineCount < 2 ? 1 : fieldOrder;
    switch (order) {
    case 1: case 2: case 16: case 32: case 64: case 512: case 1024: {
        const std::size_t at = std::size_t(firstLine) * P;
        l.a = {at, split ? at / 4 : 0};
        l.b = l.a + Pos{P, lowP};
        l.pairStep = {2 * P, 2 * lowP};
        l.frame = true;
        return true;
    }
    case 4: case 128: case 8: case 256: {
        const std::size_t at = std::size_t(firstLine) * P;
        // firstLine counts lines of the whole picture, and a field holds half of them. With P =
        // 1440 and firstLine 16, the offsets are 11520 in the 8-bit plane and 2880 in the 2-bit
        // plane.
        l.a = {at / 2, split ? at / 8 : 0};
        l.b = l.a + Pos{fieldGap, split ? fieldGap : 0};
        l.pairStep = {P, lowP};
        l.frame = false;
        // These two orders put the call's even lines into the field that lies second in memory.
        if (order == 8 || order == 256) {
            const Pos t = l.a;
            l.a = l.b;
            l.b = t;
        }
        return true;
    }
    default: return false;
    }
}

// Converts n pixels in place by the converter's mode; false on failure.
struct Converter {
    // Exactly one of the two pointers must be set: sse2 is dereferenced without a test when scalar
    // is null.
    const BaseColorConversion* scalar;
    const OptColorConversion* sse2;
    bool operator()(u16* y, u16* cb, u16* cr, u32 n) const {
        if (scalar != nullptr) {
            // Works on a copy, so that setting the width to this run's n leaves the formatter's
            // own converter unchanged.
            BaseColorConversion c = *scalar;
            c.width = u16(n);
            return c.ConvertLines10(y, cb, cr, y, cb, cr) == 0;
        }
        // The pair-by-pair form: the same results as the vector one, and
        // nothing read or written beyond the n pixels.
        OptColorConversion c = *sse2;
        c.width = u16(n);
        c.ConvertLines10Scalar(y, cb, cr, y, cb, cr);
        return true;
    }
};

// The host side of a writer: where a line goes and how its pixels are stored.
struct Target {
    u8* high;  // 8-bit plane or V210 picture
    u8* low;   // 2-bit plane (split-plane)
    bool v210;
    bool limit;          // split-plane SSE2: codes 4..1019
    bool sse2;           // the stores' vector forms
    PairOrder order;
    std::size_t clearBytes;  // V210: bytes cleared at each line
    void Begin(const Pos& at) const {
        // The V210 store writes just the words that hold pixels, so clearing the whole pitch first
        // leaves the padding zero. This must come before the line's first Store, and the
        // destination must have room for a full pitch at every line, the last included.
        if (v210) std::memset(high + at.high, 0, clearBytes);
    }
    // n pixels from pixel `start` of the line at `at`.
    void Store(const Pos& at, u32 start, u32 n, const u16* y, const u16* cb, const u16* cr) const {
        if (v210) {
            // 48 pixels fill 128 bytes, so start must be a multiple of 48; the second span, at
            // pixel 240, begins at byte 640.
            StoreV210Pixels(high + at.high + std::size_t(start) / 48 * 128, n, y, cb, cr, sse2);
            return;
        }
        StoreSplitPairs(high + at.high + 2 * std::size_t(start), low + at.low + start / 2, n / 2, y, cb, cr, order,
                        limit, sse2);
    }
};

// One 4:2:0 line: luma row, chroma row a (or the mean of rows a and b),
// through scratch spans, converted when asked.
bool Write420Line(const Target& t, const Pos& at, u32 width, const u16* luma, const u16* cbA, const u16* crA,
                  const u16* cbB, const u16* crB, const Converter* convert) {
    t.Begin(at);
    // Converting in scratch keeps the source rows intact. A chroma row can serve more than one
    // picture line, and conversion in place would apply the matrix to it again.
    TenBitSpan s;
    for (u32 start = 0; start < width; start += kPlanarSpan) {
        const u32 n = width - start < kPlanarSpan ? width - start : kPlanarSpan;
        const u32 c0 = start / 2;
        for (u32 i = 0; i < n; ++i) s.y[i] = luma[start + i];
        for (u32 k = 0; k < n / 2; ++k) {
            if (cbB != nullptr) {
                // The mean rounds up: 100 and 103 give 102.
                s.cb[k] = u16((u32(cbA[c0 + k]) + cbB[c0 + k] + 1) >> 1);
                s.cr[k] = u16((u32(crA[c0 + k]) + crB[c0 + k] + 1) >> 1);
            } else {
                s.cb[k] = cbA[c0 + k];
                s.cr[k] = crA[c0 + k];
            }
        }
        // Spans stored before a failure stay in the picture.
        if (convert != nullptr && !(*convert)(s.y, s.cb, s.cr, n)) return false;
        t.Store(at, start, n, s.y, s.cb, s.cr);
    }
    return true;
}

struct Args {
    const void* y;
    const void* cb;
    const void* cr;
    void* dst;
    u32 firstLine, lineCount;
    const PlanarCall_t* call;
};

// V210 has two kinds because its twins place 4:2:0 lines by different rules; the split-plane twins
// share one.
enum class Kind { Split, V210Scalar, V210Sse2 };

template <Kind kKind>
LibraryResult_t TenBitLines(CDCTOutputFormatter& f, const Args& a, bool sse2, const Converter& conv) {
    constexpr bool kSplit = kKind == Kind::Split;
    if (f.ready == 0) return kLibNotReady;
    if (a.y == nullptr || a.cb == nullptr || a.cr == nullptr || a.dst == nullptr) return kLibNullBuffer;
    if (kSplit && (a.call == nullptr || a.call->firstPlane == nullptr || a.call->secondPlane == nullptr))
        return kLibNullBuffer;
    const u32 code = f.chromaSubSampling;
    // V210 needs the call record for 4:2:0 alone, where the chroma phase and edge flags come from
    // it.
    if (!kSplit && code == 256 && a.call == nullptr) return kLibNullBuffer;
    const std::size_t w = f.width;
    std::size_t P;
    if (kSplit) {
        // A rowBytes2 too short for the line is replaced, not refused: for width 720, both 0 and
        // 1000 give 1440, while 1536 is kept.
        P = f.rowBytes2 > 2 * w ? f.rowBytes2 : 2 * w;
    } else {
        const u64 p = V210Pitch(f.rowBytes2, f.width);
        if (p == 0 || p > 0xFFFFFFFFu) return kLibOddWidth;
        P = std::size_t(p);
    }
    if (f.width % 2 != 0) return kLibOddWidth;
    // The split-plane gap spans one field's 8-bit lines and their quarter-size 2-bit lines, and
    // moves both planes alike. For 480 lines at P = 1440 it is 345600 + 86400 = 432000 bytes.
    const std::size_t fieldGap = kSplit ? (std::size_t(f.lines / 2) * P) + (std::size_t(f.lines / 2) * P) / 4
                                        : std::size_t(f.lines / 2) * P + f.fieldOffset;
    Layout layout;
    if (!LayoutOf(f.fieldOrder, a.lineCount, a.firstLine, P, kSplit, fieldGap, layout)) return kLibBadFieldLayout;
    // Set before the sampling test, so a call with a sampling code other than 1 or 256 still
    // updates the pitch, then returns kLibOk with no pixels written.
    f.linePitch = u32(P);
    if (code != 1 && code != 256) return kLibOk;

    // Split-plane output goes through the record's planes; dst has only been tested for null.
    const Target target{kSplit ? a.call->firstPlane : static_cast<u8*>(a.dst), kSplit ? a.call->secondPlane : nullptr,
                        !kSplit, kSplit && sse2, sse2, OrderOf(f.componentOrder), P};
    const Converter* convert = f.colorConvertEnable != 0 ? &conv : nullptr;
    u16* y = const_cast<u16*>(static_cast<const u16*>(a.y));
    u16* cb = const_cast<u16*>(static_cast<const u16*>(a.cb));
    u16* cr = const_cast<u16*>(static_cast<const u16*>(a.cr));

    if (code == 1) {
        for (u32 i = 0; i < a.lineCount; ++i) {
            u16* ly = y + std::size_t(i) * w;
            u16* lcb = cb + std::size_t(i) * (w / 2);
            u16* lcr = cr + std::size_t(i) * (w / 2);
            // Conversion here overwrites the caller's samples, which is why the const was cast
            // away above. Passing the same buffers again would convert them twice. On failure,
            // earlier lines remain written.
            if (convert != nullptr && !(*convert)(ly, lcb, lcr, u32(w))) return kLibConversionFailed;
            const Pos at = (i % 2 == 0 ? layout.a : layout.b) + layout.pairStep.Times(i / 2);
            target.Begin(at);
            target.Store(at, 0, u32(w), ly, lcb, lcr);
        }
        return kLibOk;
    }

    const PlanarCall_t& call = *a.call;
    const bool phase = call.chromaPhase != 0;
    // Chroma rows are w samples apart although w / 2 are used, just as luma rows below are 2 x w
    // apart. The index is signed because row -1 is reached when the phase is set and no top edge
    // is flagged.
    auto row = [&](u16* plane, i32 k) { return plane + std::ptrdiff_t(k) * std::ptrdiff_t(w); };
    if (kKind == Kind::V210Sse2) {
        // Pairs A, B of lines m = 2i, 2i + 1.
        const bool frame = layout.frame;
        // Lines run on from this one start whatever the phase; fieldGap plays no part in this
        // branch.
        const std::size_t first = frame ? std::size_t(a.firstLine) * P : (std::size_t(a.firstLine) * P) / 2;
        const std::size_t lineStep = frame ? 2 * P : P;
        for (u32 m = 0; m < a.lineCount; ++m) {
            const i32 i = i32(m / 2);
            const bool isA = m % 2 == 0;
            // Without phase, odd lines average two rows: m = 3 takes rows 1 and 2, or row 1 alone
            // if it is the last line at a bottom edge. With phase, even lines do: m = 2 takes rows
            // 0 and 1, while m = 0 at a top edge keeps row 0.
            i32 ra = i, rb = i;
            if (!phase && !isA && !(call.bottomEdge != 0 && m + 1 == a.lineCount)) rb = i + 1;
            if (phase && isA && !(call.topEdge != 0 && m == 0)) ra = i - 1;
            const bool mean = ra != rb;
            if (!Write420Line(target, Pos{first + m * lineStep, 0}, u32(w), y + std::size_t(m) * 2 * w, row(cb, ra),
                              row(cr, ra), mean ? row(cb, rb) : nullptr, mean ? row(cr, rb) : nullptr, convert))
                return kLibConversionFailed;
        }
        return kLibOk;
    }
    // The phase selects the start of the call's odd lines, so a second field is written from its
    // own first line.
    const Pos start = phase ? layout.b : layout.a;
    // For the split-plane layout the caller sets the distance between lines: a lineStep of 2 at P
    // = 1440 moves 2880 and 720 bytes. V210 lines here are one pitch apart.
    const std::size_t ls = kSplit ? call.lineStep : 1;
    const Pos lineStep{ls * P, kSplit ? ls * (P / 4) : 0};
    bool failed = false;
    Plan420(a.lineCount, false, phase, call.topEdge != 0, call.bottomEdge != 0, [&](i32 j, i32 ra, i32 rb) {
        // The callback returns nothing to Plan420, so after a failure the remaining lines are
        // skipped through this flag.
        if (failed) return;
        const bool mean = ra != rb;
        if (!Write420Line(target, start + lineStep.Times(std::size_t(j)), u32(w), y + std::size_t(j) * 2 * w,
                          row(cb, ra), row(cr, ra), mean ? row(cb, rb) : nullptr, mean ? row(cr, rb) : nullptr,
                          convert))
            failed = true;
    });
    return failed ? kLibConversionFailed : kLibOk;
}

// Init of the classes: the parameters on the object and both converters,
// then the line buffers (-4 and not ready when they cannot be had) or
// ready at once.
LibraryResult_t InitBoth(CDCTOutputFormatter& f, Formatter& blockConverter, Formatter& planarConverter,
                         const FormatterInfo_t& info, bool lineBuffers) {
    f.Formatter::SetParameters(info);
    blockConverter.SetParameters(info);
    planarConverter.SetParameters(info);
    // The qualified call runs the base Init directly; a virtual call would re-enter the derived
    // Init that led here.
    if (lineBuffers) return f.CDCTOutputFormatter::Init(info);
    f.ready = 1;
    return kLibOk;
}

}  // namespace
}  // namespace yuv10

using yuv10::Args;
using yuv10::Converter;
using yuv10::Kind;
using yuv10::TenBitLines;

LibraryResult_t CBaseOutputFormatter_YUV_10Bit_2_8_10BitIn::Init(const FormatterInfo_t& info) {
    return yuv10::InitBoth(*this, colorConverter, planarConverter, info, true);
}

LibraryResult_t CBaseOutputFormatter_YUV_10Bit_2_8_10BitIn::ConvertFromPlanar(const void* y, const void* cb,
                                                                              const void* cr, void* dst,
                                                                              u32 firstLine, u32 lineCount,
                                                                              PlanarCall_t* call) {
    // The planar path uses planarConverter; colorConverter merely receives its parameters in Init.
    return TenBitLines<Kind::Split>(*this, Args{y, cb, cr, dst, firstLine, lineCount, call}, false,
                                    Converter{&planarConverter, nullptr});
}

LibraryResult_t COptOutputFormatter_YUV_10Bit_2_8_10BitIn::Init(const FormatterInfo_t& info) {
    return yuv10::InitBoth(*this, colorConverter, planarConverter, info, true);
}

LibraryResult_t COptOutputFormatter_YUV_10Bit_2_8_10BitIn::ConvertFromPlanar(const void* y, const void* cb,
                                                                             const void* cr, void* dst,
                                                                             u32 firstLine, u32 lineCount,
                                                                             PlanarCall_t* call) {
    // The true flag turns on the vector stores and the 4..1019 code limit.
    return TenBitLines<Kind::Split>(*this, Args{y, cb, cr, dst, firstLine, lineCount, call}, true,
                                    Converter{nullptr, &planarConverter});
}

LibraryResult_t CBaseDCTOutputFormatterYUV_V210_10BitIn::Init(const FormatterInfo_t& info) {
    return yuv10::InitBoth(*this, colorConverter, planarConverter, info, true);
}

LibraryResult_t CBaseDCTOutputFormatterYUV_V210_10BitIn::ConvertFromPlanar(const void* y, const void* cb,
                                                                           const void* cr, void* dst, u32 firstLine,
                                                                           u32 lineCount, PlanarCall_t* call) {
    return TenBitLines<Kind::V210Scalar>(*this, Args{y, cb, cr, dst, firstLine, lineCount, call}, false,
                                         Converter{&planarConverter, nullptr});
}

LibraryResult_t COptDCTOutputFormatterYUV_V210_10BitIn::Init(const FormatterInfo_t& info) {
    // No line buffers are requested, so this Init sets ready itself and returns kLibOk.
    return yuv10::InitBoth(*this, colorConverter, planarConverter, info, false);
}

LibraryResult_t COptDCTOutputFormatterYUV_V210_10BitIn::ConvertFromPlanar(const void* y, const void* cb,
                                                                          const void* cr, void* dst, u32 firstLine,
                                                                          u32 lineCount, PlanarCall_t* call) {
    // Vector stores are used without the code limit, which applies to split-plane output alone.
    return TenBitLines<Kind::V210Sse2>(*this, Args{y, cb, cr, dst, firstLine, lineCount, call}, true,
                                       Converter{nullptr, &planarConverter});
}
