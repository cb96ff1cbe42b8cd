// Ten-bit planar lines (one sample per 16-bit word, low ten bits) into the
// RGB pictures with 16-bit words: the ConvertFromPlanar operations of the
// _10BitIn classes of the 16-bit and 10-in-16-bit RGB families.
#pragma once

#include <cstddef>

#include "transform/dct_output_formatter.h"
#include "transform/rgb16_out/rgb_word_planar.h"
#include "transform/rgb16_out/rgb_word_sample.h"
#include "transform/rgb8_out/rgb_output_kernels.h"
#include "transform/rgb8_out/rgb_output_lines.h"
#include "transform/rgb8_out/rgb_tenbit_placement.h"

namespace rgb_out {

// A scalar line at 16-bit precision: samples widened to (64 s) mod 65536,
// chroma centred on 32768, the vertical mean of two rows and the odd pixel's
// mean of two samples exact; each component clamped to 0..65535 and written
// by Policy::FromCore. With `groups16` pixel 15 of every 16 takes its own
// chroma sample; the line's last pair always does.
template <class Policy>
void ConvertLine10Exact(u16* out, const Line10& l, u32 width, const RgbWeights& w, const PixelPositions& pos,
                        bool groups16) {
    const bool mean = l.cbA != l.cbB;
    auto wide = [](u16 s) { return i64(u16(s << 6)); };
    // Twice the widened chroma of sample k.
    auto two = [&](const u16* a, const u16* b, u32 k) { return mean ? wide(a[k]) + wide(b[k]) : 2 * wide(a[k]); };
    const u32 pairs = (width + 1) / 2;
    for (u32 p = 0; p < width; ++p) {
        const u32 k = p / 2;
        const bool alone = p % 2 == 0 || k + 1 >= pairs || (groups16 && p % 16 == 15);
        const u32 kn = alone ? k : k + 1;
        const i64 cb = (two(l.cbA, l.cbB, k) + two(l.cbA, l.cbB, kn)) / 4 - 32768;
        const i64 cr = (two(l.crA, l.crB, k) + two(l.crA, l.crB, kn)) / 4 - 32768;
        const i64 y = 16384 * wide(l.y[p]) + 8192;
        auto put = [](i64 v) { return Policy::FromCore(u32(v < 0 ? 0 : v > 65535 ? 65535 : v)); };
        u16* px = out + 4 * p;
        px[pos.a] = Policy::kAlpha;
        px[pos.r] = put((y + w.r * cr) >> 14);
        px[pos.g] = put((y - w.gb * cb - w.gr * cr) >> 14);
        px[pos.b] = put((y + w.b * cb) >> 14);
    }
}

// A scalar 4:2:2 line in ten-bit arithmetic: groups of 16 pixels, the odd
// pixel from the floored mean of its two chroma samples, pixel 15 of a group
// and the line's last pair alone; components clamped to 0..1023.
template <class Policy>
void ConvertLine10Floored(u16* out, const u16* y, const u16* cb, const u16* cr, u32 width, const RgbWeights& w,
                          const PixelPositions& pos) {
    const u32 pairs = (width + 1) / 2;
    for (u32 p = 0; p < width; ++p) {
        const u32 k = p / 2;
        const bool alone = p % 2 == 0 || k + 1 >= pairs || p % 16 == 15;
        const u32 kn = alone ? k : k + 1;
        const i32 b = (i32(cb[k] & 0x3FF) + i32(cb[kn] & 0x3FF)) >> 1;
        const i32 r = (i32(cr[k] & 0x3FF) + i32(cr[kn] & 0x3FF)) >> 1;
        const TenBitRgb v = ConvertTenBit(i32(y[p] & 0x3FF), b, r, w);
        u16* px = out + 4 * p;
        px[pos.a] = Policy::kAlpha;
        px[pos.r] = Policy::FromTenBit(v.r);
        px[pos.g] = Policy::FromTenBit(v.g);
        px[pos.b] = Policy::FromTenBit(v.b);
    }
}

// The quarter-step scalar line of ten-bit 4:2:0 rows: luma 4 y, chroma
// 16 (c - 512) as 16-bit values, terms (c x weight) >> 16, each component
// (luma + term) >> 2 clamped to 0..1023; the odd pixel takes the rounded-up
// mean of its pair's and the next pair's terms, the line's last pair its
// own. The vertical mean of two rows is (a + b + 1) >> 1 on the samples.
template <class Policy>
void ConvertLine10Quarter(u16* out, const Line10& l, u32 width, const RgbWeights& w, const PixelPositions& pos) {
    const bool mean = l.cbA != l.cbB;
    auto chroma = [&](const u16* a, const u16* b, u32 k) {
        const i32 v = mean ? (i32(a[k] & 0x3FF) + i32(b[k] & 0x3FF) + 1) >> 1 : i32(a[k] & 0x3FF);
        return i32(i16(u16(16 * (v - 512))));
    };
    struct Terms {
        i32 r, g, b;
    };
    auto terms = [&](u32 k) {
        const i32 cb = chroma(l.cbA, l.cbB, k), cr = chroma(l.crA, l.crB, k);
        return Terms{(cr * w.r) >> 16, (cb * w.gb + cr * w.gr) >> 16, (cb * w.b) >> 16};
    };
    auto put = [&](u32 p, const Terms& t) {
        const i32 yq = (i32(i16(u16(16 * (l.y[p] & 0x3FF)))) + 2) >> 2;
        u16* px = out + 4 * p;
        px[pos.a] = Policy::kAlpha;
        px[pos.r] = Policy::FromTenBit(ClampI((yq + t.r) >> 2, 0, 1023));
        px[pos.g] = Policy::FromTenBit(ClampI((yq - t.g) >> 2, 0, 1023));
        px[pos.b] = Policy::FromTenBit(ClampI((yq + t.b) >> 2, 0, 1023));
    };
    const u32 pairs = (width + 1) / 2;
    for (u32 k = 0; k < pairs; ++k) {
        const Terms t = terms(k);
        put(2 * k, t);
        if (2 * k + 1 >= width) break;
        const Terms n = k + 1 < pairs ? terms(k + 1) : t;
        put(2 * k + 1, Terms{(t.r + n.r + 1) >> 1, (t.g + n.g + 1) >> 1, (t.b + n.b + 1) >> 1});
    }
}

// Which ten-bit operation a class runs.
enum class TenBitKind : u8 {
    kSse2,          // SSE2 groups of 16, the ten-bit vertical mean rounded
    kScalarExact,   // 16-bit precision, exact means
    kScalarTenBit,  // ten-bit arithmetic, quarter-step 4:2:0
};

// ConvertFromPlanar of the _10BitIn classes: 4:2:2 lines placed by the field
// order (a call of at most one line interleaved; no member written), or a
// 4:2:0 band of line pairs by the call record (a null record reads as the RGB
// default). Weights by use601Matrix on both paths. A code other than 1 and
// 256 answers `otherSampling`; the SSE2 operation answers 3 for an order
// other than 4 and 8.
template <class Policy>
LibraryResult_t ConvertPlanar10Words(CDCTOutputFormatter& f, const void* yPlane, const void* cbPlane,
                                     const void* crPlane, void* dst, u32 firstLine, u32 lineCount,
                                     const PlanarCall_t* callIn, TenBitKind kind, LibraryResult_t otherSampling) {
    TenBitPlacement place{};
    const LibraryResult_t entry = TenBitEntry(f, yPlane, cbPlane, crPlane, dst, firstLine, lineCount, 8, place);
    if (entry != kLibOk) return entry;
    const bool sse2 = kind == TenBitKind::kSse2;
    if (sse2 && f.componentOrder != 4 && f.componentOrder != 8) return kLibNotSupported;
    const u16* Y = static_cast<const u16*>(yPlane);
    const u16* Cb = static_cast<const u16*>(cbPlane);
    const u16* Cr = static_cast<const u16*>(crPlane);
    const RgbWeights& w = RgbWeightsFor(f.use601Matrix);
    const CoreWeights cw = MakeCoreWeights(w);
    const PixelPositions pos = PositionsFor(f.componentOrder);
    const u32 width = f.width;
    if (f.chromaSubSampling == 1) {
        // Every input line holds `width` pixels, at any row bytes.
        const u32 n = width;
        const std::size_t half = (std::size_t(n) + 1) / 2;
        ForEachTenBitLine(place, lineCount, [&](u8* o, u32 k) {
            u16* out = reinterpret_cast<u16*>(o);
            const u16* y = Y + std::size_t(n) * k;
            const u16* cb = Cb + half * k;
            const u16* cr = Cr + half * k;
            switch (kind) {
                case TenBitKind::kSse2:
                    ConvertLine10Sse2<Policy, true>(out, Line10{y, cb, cb, cr, cr}, n, cw, f.componentOrder);
                    break;
                case TenBitKind::kScalarExact: ConvertLine10Exact<Policy>(out, Line10{y, cb, cb, cr, cr}, n, w, pos, true); break;
                case TenBitKind::kScalarTenBit: ConvertLine10Floored<Policy>(out, y, cb, cr, n, w, pos); break;
            }
        });
        return kLibOk;
    }
    if (f.chromaSubSampling != 256) return otherSampling;
    const PlanarCall_t& call = PlanarCallOrDefault(callIn);
    const std::size_t step = WordLineStep(f, call, sse2, width);
    const std::ptrdiff_t wd = width;
    u16* out = static_cast<u16*>(dst);
    const LinePlan plan = call.chromaPhase != 0 ? LinePlan::kOddSited : LinePlan::kEvenSited;
    ForEachWordPlannedLine(plan, lineCount, call.topEdge != 0, call.bottomEdge != 0, BottomRow::kRowBefore,
                           [&](i64 k, i64 a, i64 b) {
                               const Line10 l{Y + 2 * wd * k, Cb + wd * a, Cb + wd * b, Cr + wd * a, Cr + wd * b};
                               u16* o = out + step * std::size_t(k);
                               switch (kind) {
                                   case TenBitKind::kSse2:
                                       ConvertLine10Sse2<Policy, true>(o, l, width, cw, f.componentOrder);
                                       break;
                                   case TenBitKind::kScalarExact: ConvertLine10Exact<Policy>(o, l, width, w, pos, false); break;
                                   case TenBitKind::kScalarTenBit:
                                       ConvertLine10Quarter<Policy>(o, l, width, w, pos);
                                       break;
                               }
                           });
    return kLibOk;
}

}  // namespace rgb_out
