// Ten-bit planar lines into the 16-bit and float YCbCr layouts.
#include "transform/yuv16/yuv16_10bit_in.h"

#include <cstddef>

#include "transform/yuv16/yuv16_coding.h"
#include "transform/yuv16/yuv16_output_walk.h"
#include "transform/yuv16/yuv16_planar420.h"

namespace yuv16 {
namespace {

// Ten-bit samples (as V = (v x 64) mod 65536) into host components.
struct Map10_6 {
    using Out = u16;
    // The 10_6 layout leaves the source samples alone. Its SSE2 limits act on V on the way out, so
    // nothing is stored back.
    static constexpr bool kClampSamples = false;
    // The SSE2 form limits V to 256..65279 as StoreSse2 does, so pairs left after the blocks of
    // sixteen pixels get the same range: sample 3 gives V = 192 and is written as 256, sample 1020
    // gives 65280 and is written as 65279. The scalar form writes V as it is.
    static Out Luma(u32 v, bool sse2) {
        return sse2 ? u16(v < 256 ? 256 : (v > 65279 ? 65279 : v)) : u16(v);
    }
    static Out Chroma(u32 v, bool sse2) { return Luma(v, sse2); }
    static void StoreSse2(__m128i y0, __m128i y1, __m128i cb, __m128i cr, bool cbFirst, Out* dst) {
        __m128i w[4];
        InterleavePairs(Clamp256To65279(y0), Clamp256To65279(y1), Clamp256To65279(cb), Clamp256To65279(cr),
                        cbFirst, w);
        for (int i = 0; i < 4; ++i) OutStoreU(dst + 8 * i, w[i]);
    }
};

struct Map2_14 {
    using Out = i16;
    static constexpr bool kClampSamples = true;  // SSE2: 4..1019, stored back
    // The SSE2 flag is ignored because WritePairs has already limited the samples themselves, so
    // both forms share one mapping.
    static Out Luma(u32 v, bool) { return Luma2_14(v); }
    static Out Chroma(u32 v, bool) { return Chroma2_14(v); }
    // Even video values (v x 64): the products from V / 2, saturated.
    static void StoreSse2(__m128i y0, __m128i y1, __m128i cb, __m128i cr, bool cbFirst, Out* dst) {
        __m128i w[4];
        // V is a multiple of 64, so halving it loses nothing and brings it into the positive range
        // of a signed 16-bit lane: sample 940 gives V = 60160, which would read as negative, and V
        // / 2 = 30080.
        InterleavePairs(Luma2_14Sse2(_mm_srli_epi16(y0, 1)), Luma2_14Sse2(_mm_srli_epi16(y1, 1)),
                        Chroma2_14Sse2(_mm_srli_epi16(cb, 1)), Chroma2_14Sse2(_mm_srli_epi16(cr, 1)), cbFirst, w);
        for (int i = 0; i < 4; ++i) OutStoreU(dst + 8 * i, w[i]);
    }
};

struct MapFloat {
    using Out = float;
    static constexpr bool kClampSamples = false;
    static Out Luma(u32 v, bool sse2) {
        // Luma is zero at sample 64 (64 x 64 = 4096). The SSE2 form takes its own factor for the
        // pairs that StoreSse2 does not cover.
        return float(i32(v) - 4096) * (sse2 ? LumaFactorEstimate() : kLumaFactor);
    }
    static Out Chroma(u32 v, bool sse2) {
        // Chroma is centred on sample 512 (512 x 64 = 32768), so lower samples come out with the
        // opposite sign to higher ones.
        return float(i32(v) - 32768) * (sse2 ? ChromaFactorEstimate() : kChromaFactor);
    }
    static void StoreSse2(__m128i y0, __m128i y1, __m128i cb, __m128i cr, bool cbFirst, Out* dst) {
        EncoderFloat::StoreVideoSse2(y0, y1, cb, cr, cbFirst, dst);
    }
};

// The mask drops everything above the low ten bits of the sample: 1027 x 64 = 65728 becomes 192,
// the same as sample 3. The 16-bit left shift by 6 in the SSE2 loop drops the same bits.
inline u32 Video(u16 v) { return (u32(v) * 64u) & 0xFFFFu; }
// Works on the whole 16-bit sample, before Video cuts it to ten bits, so 1027 becomes 1019 and not
// 3. It must keep the same limits as the vector version in WritePairs.
inline u16 Clamp4To1019(u16 v) { return v < 4 ? 4 : (v > 1019 ? 1019 : v); }

// `pairs` pixel pairs from y[2k], y[2k + 1], cb[k], cr[k]. The SSE2 2.14
// twin limits the samples it takes unchanged (luma always, chroma when
// clampChroma) and stores them back.
template <class Map, bool kSse2>
void WritePairs(typename Map::Out* o, u32 pairs, u16* y, u16* cb, u16* cr, bool clampChroma, u32 order) {
    // The SSE2 form knows only orders 1 and 2. For any other it returns before touching samples or
    // output, and the caller still reports success. The scalar form treats every order except 2 as
    // luma first.
    if (kSse2 && order != 1 && order != 2) return;
    const bool cbFirst = order == 2;
    // Component positions within a pair's four outputs: order 2 gives Cb Y0 Cr Y1, otherwise Y0 Cb
    // Y1 Cr.
    const int pY0 = cbFirst ? 1 : 0, pCb = cbFirst ? 0 : 1, pY1 = cbFirst ? 3 : 2, pCr = cbFirst ? 2 : 3;
    u32 k = 0;
    if (kSse2) {
        // Sixteen pixels at a time, then the remaining pairs.
        auto limit = [](__m128i v) {  // unsigned 4..1019
            // SSE2 has no unsigned 16-bit minimum or maximum, so saturation does the work. With
            // top = 64516, a sample of 2000 saturates to 65535 and comes back as 1019. At the low
            // end 2 - 4 saturates to 0 and comes back as 4.
            const __m128i four = _mm_set1_epi16(4), top = _mm_set1_epi16(i16(65535 - 1019));
            v = _mm_subs_epu16(_mm_adds_epu16(v, top), top);
            return _mm_adds_epu16(_mm_subs_epu16(v, four), four);
        };
        // k counts pairs: each round takes 16 luma, 8 Cb and 8 Cr samples and writes 32
        // components. The bound keeps loads and stores inside the run.
        for (; k + 8 <= pairs; k += 8, o += 32) {
            __m128i a = OutLoadU(y + 2 * k), b = OutLoadU(y + 2 * k + 8);
            __m128i c = OutLoadU(cb + k), d = OutLoadU(cr + k);
            if (Map::kClampSamples) {
                a = limit(a);
                b = limit(b);
                // The limited samples go back into the buffer that y points to, which is the
                // caller's own line unless the luma was first copied to scratch.
                OutStoreU(y + 2 * k, a);
                OutStoreU(y + 2 * k + 8, b);
                // False for a 4:2:0 line whose chroma is the mean of two rows; such chroma goes to
                // the mapping unlimited.
                if (clampChroma) {
                    c = limit(c);
                    d = limit(d);
                    OutStoreU(cb + k, c);
                    OutStoreU(cr + k, d);
                }
            }
            Map::StoreSse2(_mm_slli_epi16(a, 6), _mm_slli_epi16(b, 6), _mm_slli_epi16(c, 6), _mm_slli_epi16(d, 6),
                           cbFirst, o);
        }
    }
    // Does the whole run in the scalar form, where k is still 0, and at most seven leftover pairs
    // in the SSE2 form. The limits and mappings must match the block loop, or the right end of a
    // line would differ from the rest.
    for (; k < pairs; ++k, o += 4) {
        if (kSse2 && Map::kClampSamples) {
            y[2 * k] = Clamp4To1019(y[2 * k]);
            y[2 * k + 1] = Clamp4To1019(y[2 * k + 1]);
            if (clampChroma) {
                cb[k] = Clamp4To1019(cb[k]);
                cr[k] = Clamp4To1019(cr[k]);
            }
        }
        o[pY0] = Map::Luma(Video(y[2 * k]), kSse2);
        o[pY1] = Map::Luma(Video(y[2 * k + 1]), kSse2);
        o[pCb] = Map::Chroma(Video(cb[k]), kSse2);
        o[pCr] = Map::Chroma(Video(cr[k]), kSse2);
    }
}

// Host line i (0-based, of this call) of the 4:2:2 mode by the field layout;
// false for a field order that the call cannot place.
struct FieldLayout {
    std::size_t pitch, firstBlock, secondBlock;  // bytes
    bool fields, swapped;
    std::size_t firstLine;

    std::size_t LineOffset(u32 i) const {
        if (!fields) return (firstLine + i) * pitch;
        const bool even = i % 2 == 0;
        const std::size_t block = (even != swapped) ? firstBlock : secondBlock;
        return block + (firstLine * pitch) / 2 + std::size_t(i / 2) * pitch;
    }
};

template <class Map, bool kSse2, class Convert>
LibraryResult_t Planar10(CDCTOutputFormatter& f, const void* yIn, const void* cbIn, const void* crIn,
                         void* dst, u32 firstLine, u32 lineCount, const PlanarCall_t* call,
                         Convert&& convert, bool codeFirst) {
    using Out = typename Map::Out;
    // The checks run in a fixed order that decides which code a caller sees when several things
    // are wrong. All of them come before the first write.
    if (f.ready == 0) return kLibNotReady;
    if (!yIn || !cbIn || !crIn || !dst) return kLibNullBuffer;
    const u32 code = f.chromaSubSampling;
    // With codeFirst an unsupported subsampling code answers success even for an odd width or an
    // unknown field order. Without it those two errors are reported first, and the code is tested
    // further down.
    if (codeFirst && code != 1 && code != 256) return kLibOk;
    if (f.width % 2 != 0) return kLibOddWidth;
    // Bytes per pixel: 4:2:2 carries two components for each pixel, so 4 bytes for the 16-bit
    // layouts and 8 for float.
    constexpr std::size_t B = 2 * sizeof(Out);
    const std::size_t w = f.width;
    // A non-zero rowBytes2 is used without comparison to the line length, so the host has to
    // supply at least w x B bytes. A width of 1920 gives a default of 7680 bytes for 16-bit
    // output.
    const std::size_t pitch = f.rowBytes2 != 0 ? f.rowBytes2 : w * B;

    // The field layout; a call of one line uses the frame layout without
    // changing fieldOrder.
    FieldLayout layout{pitch, 0, (f.lines / 2) * pitch + f.fieldOffset, false, false, firstLine};
    // The 4:2:0 path never uses the layout. Only the codeFirst caller skips the field order check
    // there; for the others a bad order still refuses a 4:2:0 call of several lines.
    const bool skipLayout = codeFirst && code == 256;
    if (!skipLayout && lineCount > 1) {
        switch (f.fieldOrder) {
        case 1: case 2: case 16: case 32: case 64: case 512: case 1024: break;
        case 4: case 128: layout.fields = true; break;
        case 8: case 256: layout.fields = true; layout.swapped = true; break;
        default: return kLibBadFieldLayout;
        }
    }
    if (code != 1 && code != 256) return kLibOk;
    // The const is cast away because source lines can be written: by the in-place 4:2:2 conversion
    // and by the SSE2 2.14 limits. The caller's buffers must therefore be writable.
    u16* y = const_cast<u16*>(static_cast<const u16*>(yIn));
    u16* cb = const_cast<u16*>(static_cast<const u16*>(cbIn));
    u16* cr = const_cast<u16*>(static_cast<const u16*>(crIn));
    const bool converting = f.colorConvertEnable != 0;
    u8* out = static_cast<u8*>(dst);

    if (code == 1) {
        for (u32 i = 0; i < lineCount; ++i) {
            u16* ly = y + std::size_t(i) * w;
            u16* lcb = cb + std::size_t(i) * (w / 2);
            u16* lcr = cr + std::size_t(i) * (w / 2);
            // Source and destination are the same line, so the caller's samples are replaced by
            // converted ones. A failure ends the call here, with earlier lines already converted
            // and written.
            if (converting && !convert(ly, lcb, lcr, ly, lcb, lcr, u32(w))) return kLibConversionFailed;
            WritePairs<Map, kSse2>(reinterpret_cast<Out*>(out + layout.LineOffset(i)), u32(w / 2), ly, lcb,
                                   lcr, true, f.componentOrder);
        }
        return kLibOk;
    }

    // Only the 4:2:0 path reads the record, so a 4:2:2 call may pass null.
    if (call == nullptr) return kLibNullBuffer;
    // Lines are placed from dst by this step alone and firstLine is not added, so dst must already
    // point at the first line of the call.
    const std::size_t step = std::size_t(call->lineStep) * pitch;
    // The callback cannot stop Plan420, so after a failure this flag turns its remaining calls
    // into no-ops.
    bool failed = false;
    Plan420(lineCount, false, call->chromaPhase != 0, call->topEdge != 0, call->bottomEdge != 0,
            [&](i32 j, i32 a, i32 b) {
                if (failed) return;
                // The span is even, so no pixel pair is split, and a multiple of 16, so only a
                // line's last span can leave pairs for the scalar loop. Width 600 runs as 256, 256
                // and 88 pixels.
                constexpr u32 kSpan = 256;
                u16 sy[kSpan], scb[kSpan / 2], scr[kSpan / 2];
                u16* ly = y + std::size_t(j) * 2 * w;
                // Chroma rows lie w samples apart, twice their w / 2 length, just as luma rows lie
                // 2 x w apart. The signed arithmetic keeps a negative row index valid as an offset
                // backwards from cb.
                u16* cbA = cb + std::ptrdiff_t(a) * std::ptrdiff_t(w);
                u16* crA = cr + std::ptrdiff_t(a) * std::ptrdiff_t(w);
                u16* cbB = cb + std::ptrdiff_t(b) * std::ptrdiff_t(w);
                u16* crB = cr + std::ptrdiff_t(b) * std::ptrdiff_t(w);
                Out* line = reinterpret_cast<Out*>(out + std::size_t(j) * step);
                for (std::size_t start = 0; start < w; start += kSpan) {
                    const u32 n = u32(w - start < kSpan ? w - start : kSpan), pairs = n / 2;
                    const std::size_t c0 = start / 2;
                    u16* py = ly + start;
                    u16* pcb = cbA + c0;
                    u16* pcr = crA + c0;
                    const bool mean = b != a;
                    // Chroma rows serve several lines (alone and in means): each
                    // line takes a copy, so that no line sees another's limits.
                    for (u32 k = 0; k < pairs; ++k) {
                        // The sum is taken in 32 bits, so it cannot overflow, and halves round up:
                        // rows holding 500 and 503 give 502.
                        if (mean) {
                            // The mean first, then any conversion of the line.
                            scb[k] = u16((u32(cbA[c0 + k]) + cbB[c0 + k] + 1) >> 1);
                            scr[k] = u16((u32(crA[c0 + k]) + crB[c0 + k] + 1) >> 1);
                        } else {
                            scb[k] = pcb[k];
                            scr[k] = pcr[k];
                        }
                    }
                    pcb = scb;
                    pcr = scr;
                    if (converting) {
                        // Luma is copied only for a conversion, which keeps the caller's line
                        // unconverted. Otherwise py stays on the caller's line, and the SSE2 2.14
                        // limits are stored there.
                        for (u32 i = 0; i < n; ++i) sy[i] = py[i];
                        if (!convert(sy, scb, scr, sy, scb, scr, n)) {
                            // Spans of this line that were written before the failure stay in the
                            // output.
                            failed = true;
                            return;
                        }
                        py = sy;
                        pcb = scb;
                        pcr = scr;
                    }
                    // The output advances two components per pixel, so the span starting at pixel
                    // 256 begins at component 512.
                    WritePairs<Map, kSse2>(line + 2 * start, pairs, py, pcb, pcr, !mean, f.componentOrder);
                }
            });
    return failed ? kLibConversionFailed : kLibOk;
}

// Conversions over `width` pixels of the converter's mode.
auto ScalarConversion(const BaseColorConversion& c) {
    // The converter is held by reference and has to outlive the returned function. Each call works
    // on a copy, so setting the span's width leaves the formatter's converter unchanged. A result
    // of 0 from ConvertLines10 counts as success.
    return [&c](const u16* sy, const u16* scb, const u16* scr, u16* dy, u16* dcb, u16* dcr, u32 width) {
        BaseColorConversion span = c;
        span.width = u16(width);
        return span.ConvertLines10(sy, scb, scr, dy, dcb, dcr) == 0;
    };
}

auto Sse2Conversion(const OptColorConversion& c) {
    // The pair-by-pair form: the same results, and nothing read or written
    // beyond the width.
    return [&c](const u16* sy, const u16* scb, const u16* scr, u16* dy, u16* dcb, u16* dcr, u32 width) {
        OptColorConversion span = c;
        span.width = u16(width);
        span.ConvertLines10Scalar(sy, scb, scr, dy, dcb, dcr);
        // No status is taken from the conversion, so the SSE2 classes never return
        // kLibConversionFailed.
        return true;
    };
}

// Init of the classes with line buffers: the parameters, then
// CDCTOutputFormatter::Init, whose -4 leaves the formatter not ready.
LibraryResult_t InitWith(CDCTOutputFormatter& f, Formatter& converter, Formatter* second,
                         const FormatterInfo_t& info, bool lineBuffers) {
    f.Formatter::SetParameters(info);
    converter.SetParameters(info);
    // The SSE2 classes with an Init here pass colorConverter as the second converter, so that both
    // hold the same parameters; the scalar classes pass null.
    if (second != nullptr) second->SetParameters(info);
    if (lineBuffers) return f.CDCTOutputFormatter::Init(info);
    // Without line buffers there is nothing to allocate, so the formatter is ready at once and
    // Init cannot fail.
    f.ready = 1;
    return kLibOk;
}

}  // namespace
}  // namespace yuv16

using yuv16::Map10_6;
using yuv16::Map2_14;
using yuv16::MapFloat;
using yuv16::Planar10;

// --- 10_6 --------------------------------------------------------------------

LibraryResult_t CBaseDCTOutputFormatterYUV_USHORT_10_6_10BitIn::Init(const FormatterInfo_t& info) {
    return yuv16::InitWith(*this, planarConverter, nullptr, info, true);
}

LibraryResult_t CBaseDCTOutputFormatterYUV_USHORT_10_6_10BitIn::ConvertFromPlanar(
    const void* y, const void* cb, const void* cr, void* dst, u32 firstLine, u32 lineCount, PlanarCall_t* call) {
    return Planar10<Map10_6, false>(*this, y, cb, cr, dst, firstLine, lineCount, call,
                                    yuv16::ScalarConversion(planarConverter), false);
}

LibraryResult_t COptDCTOutputFormatterYUV_USHORT_10_6_10BitIn::Init(const FormatterInfo_t& info) {
    // The only Init here that asks for no line buffers.
    return yuv16::InitWith(*this, planarConverter, &colorConverter, info, false);
}

LibraryResult_t COptDCTOutputFormatterYUV_USHORT_10_6_10BitIn::ConvertFromPlanar(
    const void* y, const void* cb, const void* cr, void* dst, u32 firstLine, u32 lineCount, PlanarCall_t* call) {
    return Planar10<Map10_6, true>(*this, y, cb, cr, dst, firstLine, lineCount, call,
                                   yuv16::Sse2Conversion(planarConverter), false);
}

// --- 2.14 --------------------------------------------------------------------

LibraryResult_t CBaseDCTOutputFormatterYUV_USHORT_2_14_10BitIn::Init(const FormatterInfo_t& info) {
    return yuv16::InitWith(*this, planarConverter, nullptr, info, true);
}

LibraryResult_t CBaseDCTOutputFormatterYUV_USHORT_2_14_10BitIn::ConvertFromPlanar(
    const void* y, const void* cb, const void* cr, void* dst, u32 firstLine, u32 lineCount, PlanarCall_t* call) {
    return Planar10<Map2_14, false>(*this, y, cb, cr, dst, firstLine, lineCount, call,
                                    yuv16::ScalarConversion(planarConverter), false);
}

LibraryResult_t COptDCTOutputFormatterYUV_USHORT_2_14_10BitIn::Init(const FormatterInfo_t& info) {
    // Unlike the SSE2 10_6 class, this one does go through CDCTOutputFormatter::Init and can come
    // back not ready.
    return yuv16::InitWith(*this, planarConverter, &colorConverter, info, true);
}

LibraryResult_t COptDCTOutputFormatterYUV_USHORT_2_14_10BitIn::ConvertFromPlanar(
    const void* y, const void* cb, const void* cr, void* dst, u32 firstLine, u32 lineCount, PlanarCall_t* call) {
    return Planar10<Map2_14, true>(*this, y, cb, cr, dst, firstLine, lineCount, call,
                                   yuv16::Sse2Conversion(planarConverter), false);
}

// --- float -------------------------------------------------------------------

LibraryResult_t CBaseDCTOutputFormatterYUV_FLOAT_10BitIn::Init(const FormatterInfo_t& info) {
    return yuv16::InitWith(*this, planarConverter, nullptr, info, true);
}

LibraryResult_t CBaseDCTOutputFormatterYUV_FLOAT_10BitIn::ConvertFromPlanar(
    const void* y, const void* cb, const void* cr, void* dst, u32 firstLine, u32 lineCount, PlanarCall_t* call) {
    return Planar10<MapFloat, false>(*this, y, cb, cr, dst, firstLine, lineCount, call,
                                     yuv16::ScalarConversion(planarConverter), false);
}

LibraryResult_t COptDCTOutputFormatter_YUV_FLOAT_10BitIn::ConvertFromPlanar(
    const void* y, const void* cb, const void* cr, void* dst, u32 firstLine, u32 lineCount, PlanarCall_t* call) {
    // Differs from the other classes in two ways: it converts with colorConverter instead of
    // planarConverter, and it passes codeFirst as true, so the subsampling code is tested before
    // width and field order.
    return Planar10<MapFloat, true>(*this, y, cb, cr, dst, firstLine, lineCount, call,
                                    yuv16::Sse2Conversion(colorConverter), true);
}
