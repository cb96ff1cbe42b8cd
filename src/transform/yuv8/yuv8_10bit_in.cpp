// Ten-bit planar lines into packed 8-bit YCbCr lines.
#include "transform/yuv8/yuv8_10bit_in.h"

#include <new>

#include "transform/yuv8/yuv8_planar.h"

namespace {

using yuv8::ChromaLine;
using yuv8::PlanarLine;
using yuv8::PackRules;

// The twin's converter: in place on three lines, or from three lines into
// three others; false when it reports a failure.
struct Converter {
    // Exactly one of the two pointers is set; Run tests base first, so opt may be null only when
    // base is not.
    const BaseColorConversion* base;
    const OptColorConversion* opt;
    bool Run(const u16* y, const u16* cb, const u16* cr, u16* dy, u16* dcb, u16* dcr) const {
        if (base != nullptr) return base->ConvertLines10(y, cb, cr, dy, dcb, dcr) == 0;
        // The scalar form: the same results, reading and writing exactly width samples.
        opt->ConvertLines10Scalar(y, cb, cr, dy, dcb, dcr);
        return true;
    }
};

// None stands for every field order that LayoutOf does not list; whether it is an error depends on
// the twin and the chroma code.
enum class Layout { Progressive, FieldA, FieldB, None };

Layout LayoutOf(u32 fieldOrder) {
    switch (fieldOrder) {
    case 1: case 2: case 16: case 32: case 64: case 512: case 1024: return Layout::Progressive;
    case 4: case 128: return Layout::FieldA;
    case 8: case 256: return Layout::FieldB;
    default: return Layout::None;
    }
}

// Shared body of both twins: sse2 selects the sample mapping, the clamp mask, the quarter-size
// line count and how strictly the field order is checked, while conv supplies the matching colour
// converter. The checks run in a fixed order, so the first one that fails decides the result.
LibraryResult_t FromTenBitPlanar(CDCTOutputFormatter& f, const Converter& conv, std::vector<u16>& scratch,
                                 bool sse2, const void* yIn, const void* cbIn, const void* crIn, void* dstIn,
                                 u32 firstLine, u32 lineCount, const PlanarCall_t* call) {
    if (f.ready == 0) return kLibNotReady;
    if (yIn == nullptr || cbIn == nullptr || crIn == nullptr || dstIn == nullptr) return kLibNullBuffer;
    // The const is cast away because chroma code 1 with conversion writes the converted samples
    // back into the caller's planes.
    u16* y = static_cast<u16*>(const_cast<void*>(yIn));
    u16* cb = static_cast<u16*>(const_cast<void*>(cbIn));
    u16* cr = static_cast<u16*>(const_cast<void*>(crIn));
    u8* dst = static_cast<u8*>(dstIn);
    const u32 W = f.width;
    const std::size_t pitch = f.rowBytes2 != 0 ? f.rowBytes2 : 2u * W;
    f.linePitch = static_cast<u32>(pitch);
    // One line (or none) is placed as a frame line, whatever the field
    // order; the member stays as it is.
    const Layout layout = lineCount <= 1 ? Layout::Progressive : LayoutOf(f.fieldOrder);
    const u32 cs = f.chromaSubSampling;
    // This comes before the chroma code test, so the scalar twin answers -3 for an unlisted order
    // even with a chroma code it would otherwise ignore with 0.
    if (layout == Layout::None && (!sse2 || cs == 1)) return kLibBadFieldLayout;
    if (cs != 1 && cs != 256) return kLibOk;
    if (cs == 256 && call == nullptr) return kLibNullBuffer;
    const u32 res = f.resolution;
    if (res != 1 && res != 2 && res != 4) return kLibOk;
    const yuv8::TenBitSamples map{sse2};
    const bool cbFirst = f.componentOrder == 2;
    const u32 clampAll = sse2 ? 0xFFFFFFFFu : 0;
    const bool convert = f.colorConvertEnable != 0;
    const u32 step = res == 1 ? 1 : (res == 2 ? 2 : 4);
    const u32 fieldLines = f.lines / 2;
    // One output pair covers 2 x step input pixels: a width of 1920 gives 960, 480 or 240 pairs.
    const u32 pairs = W / (2 * step);

    if (cs == 1) {
        // The 64-bit k keeps k * W from wrapping in 32 bits. Conversion is in place, so passing
        // the same lines in a second call would convert them twice.
        auto convertLine = [&](u64 k) {
            u16* ly = y + k * W;
            u16* lcb = cb + k * (W / 2);
            u16* lcr = cr + k * (W / 2);
            return !convert || conv.Run(ly, lcb, lcr, ly, lcb, lcr);
        };
        auto line = [&](u64 k) {
            return PlanarLine<u16>{y + k * W, ChromaLine<u16>{cb + k * (W / 2), cr + k * (W / 2), 1}, nullptr};
        };
        const PackRules rules{pairs, step, cbFirst, clampAll, yuv8::Convert::None, 0, sse2};
        if (res == 1) {
            const std::size_t second = std::size_t(fieldLines) * pitch + f.fieldOffset;
            for (u32 k = 0; k < lineCount; ++k) {
                std::size_t at;
                if (layout == Layout::Progressive) {
                    // The sum is taken in 64 bits so that a large firstLine cannot wrap back into
                    // the picture; later lines lie further down, hence break.
                    if (u64(firstLine) + k >= f.lines) break;
                    at = pitch * (std::size_t(firstLine) + k);
                } else {
                    const u64 fieldLine = firstLine / 2 + k / 2;
                    if (fieldLine >= fieldLines) break;
                    // With firstLine 16 and k = 5 the field line is 8 + 2 = 10; k is odd, so
                    // FieldA puts it in the second field and FieldB in the first.
                    const bool toSecond = ((k & 1) != 0) == (layout == Layout::FieldA);
                    at = pitch * fieldLine + (toSecond ? second : 0);
                }
                // Converted only after the range check, so lines outside the picture stay as they
                // were. On a failure the lines before this one are already converted and written.
                if (!convertLine(k)) return kLibConversionFailed;
                yuv8::WritePackedLine(dst + at, line(k), rules, map);
            }
            return kLibOk;
        }
        // Bytes of a reduced line at two bytes per pixel: W / 2 pixels take W bytes, W / 4 pixels
        // take W / 2. The full-size default pitch of 2 x W does not apply here.
        const std::size_t length = res == 2 ? W : W / 2;
        const std::size_t out = f.rowBytes2 != 0 ? f.rowBytes2 : length;
        const u32 count = res == 2 ? lineCount / 2 : (sse2 ? lineCount / 4 : (lineCount / 2 + 1) / 2);
        const u32 limit = f.lines / res;
        for (u32 m = 0; m < count && m < limit; ++m) {
            const u64 k = u64(m) * step;
            if (!convertLine(k)) return kLibConversionFailed;
            yuv8::WritePackedLine(dst + m * out, line(k), rules, map);
        }
        return kLibOk;
    }

    // Code 256: one field of interlaced planes.
    const u32 N = lineCount & ~1u;
    if (N < 2) return kLibOk;
    const std::size_t outPitch = std::size_t(f.rowBytes2) * call->lineStep;
    const bool phase = call->chromaPhase != 0;
    if (convert) {
        try {
            // The buffer only grows, so calls of the same or a smaller width reuse it without
            // allocating.
            if (scratch.size() < 3u * W) scratch.assign(3u * W, 0);
        } catch (const std::bad_alloc&) {
            return kLibOutOfMemory;
        }
    }
    // Chroma field line c starts 2 c plane lines of W / 2 samples down, which is c x W. The index
    // is signed because emit may be asked for line -1.
    auto chroma = [&](i64 c) { return ChromaLine<u16>{cb + c * i64(W), cr + c * i64(W), 1}; };
    // Line n of the output: luma field line `luma`, chroma C(a) or the mean of C(a) and C(b).
    auto emit = [&](u32 n, u64 luma, i64 a, i64 b) -> bool {
        // cbLine is the whole second chroma line b, Cb and Cr together, not just a Cb line.
        const ChromaLine<u16> ca = chroma(a), cbLine = chroma(b);
        PlanarLine<u16> src{y + 2 * luma * W, ca, b != a ? &cbLine : nullptr};
        if (convert) {
            // Into the formatter's own lines: the mean first, then the conversion.
            u16* sy = scratch.data();
            u16* scb = sy + W;
            u16* scr = scb + W / 2;
            for (u32 k = 0; k < W / 2; ++k) {
                // Rounded mean, summed in 32 bits: 512 and 515 give 1028 >> 1 = 514.
                scb[k] = src.b != nullptr ? u16((u32(ca.cb[k]) + cbLine.cb[k] + 1) >> 1) : ca.cb[k];
                scr[k] = src.b != nullptr ? u16((u32(ca.cr[k]) + cbLine.cr[k] + 1) >> 1) : ca.cr[k];
            }
            if (!conv.Run(src.y, scb, scr, sy, scb, scr)) return false;
            // The second chroma line is dropped here because the mean is already in scb and scr;
            // keeping it would blend the chroma twice.
            src = PlanarLine<u16>{sy, ChromaLine<u16>{scb, scr, 1}, nullptr};
        }
        yuv8::WritePackedLine(dst + n * outPitch, src, PackRules{pairs, step, cbFirst, clampAll, yuv8::Convert::None, 0, sse2}, map);
        return true;
    };
    bool ok = true;
    if (res == 1) {
        for (u32 n = 0; n < N && n < fieldLines && ok; ++n) {
            const i64 i = n / 2;
            if (!phase) {
                if (n % 2 == 0) ok = emit(n, n, i, i);
                else if (n == N - 1 && call->bottomEdge != 0) ok = emit(n, n, i, i);
                else ok = emit(n, n, i, i + 1);
            } else {
                if (n % 2 == 1) ok = emit(n, n, i, i);
                else if (n == 0) ok = call->topEdge != 0 ? emit(0, 0, 0, 0) : emit(0, 0, 0, -1);
                else ok = emit(n, n, i - 1, i);
            }
        }
    } else if (res == 2) {
        for (u32 n = 0; n < N && n < fieldLines && ok; ++n) {
            const i64 c = !phase ? n / 2 : (n == 0 ? 0 : (n - 1) / 2);
            ok = emit(n, n, c, c);
        }
    } else {
        for (u32 m = 0; m < N / 2 && m < fieldLines / 2 && ok; ++m) ok = emit(m, 2ull * m, m, m);
    }
    return ok ? kLibOk : kLibConversionFailed;
}

}  // namespace

LibraryResult_t CBaseDCTOutputFormatter_YUV_UCHAR_10BitIn::Init(const FormatterInfo_t& info) {
    Formatter::SetParameters(info);
    // The converter needs the same parameters as the formatter, since ConvertFromPlanar hands it
    // lines of this width.
    planarConverter.SetParameters(info);
    ready = 1;
    return kLibOk;
}

LibraryResult_t CBaseDCTOutputFormatter_YUV_UCHAR_10BitIn::ConvertFromPlanar(const void* y, const void* cb,
                                                                             const void* cr, void* dst,
                                                                             u32 firstLine, u32 lineCount,
                                                                             PlanarCall_t* call) {
    return FromTenBitPlanar(*this, Converter{&planarConverter, nullptr}, conversionLines, false, y, cb, cr, dst,
                            firstLine, lineCount, call);
}

LibraryResult_t COptDCTOutputFormatter_YUV_UCHAR_10BitIn::Init(const FormatterInfo_t& info) {
    Formatter::SetParameters(info);
    planarConverter.SetParameters(info);
    ready = 1;
    return kLibOk;
}

LibraryResult_t COptDCTOutputFormatter_YUV_UCHAR_10BitIn::ConvertFromPlanar(const void* y, const void* cb,
                                                                            const void* cr, void* dst,
                                                                            u32 firstLine, u32 lineCount,
                                                                            PlanarCall_t* call) {
    // Run takes the opt branch here, which has no failure to report, so this twin does not return
    // -8.
    return FromTenBitPlanar(*this, Converter{nullptr, &planarConverter}, conversionLines, true, y, cb, cr, dst,
                            firstLine, lineCount, call);
}
