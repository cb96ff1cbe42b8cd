// RGB-coded MCU blocks into the 16-bit and float YCbCr 4:2:2 layouts.
#include "transform/yuv16/yuv16_rgb_output.h"

#include "transform/mcu_block_start.h"
#include "transform/yuv16/yuv16_output_walk.h"
#include "transform/yuv16/yuv16_rgb_ycc.h"

namespace yuv16 {
namespace {

constexpr std::size_t kRgbSlot = 768;  // samples per MCU: twelve blocks

using rgb_coded::Ycc;
using rgb_coded::ToYcc;

inline u32 Limit(u32 v, u32 lo, u32 hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Samples hold the 16-bit video value as it is. The SSE2 limits 256..65279 (0x0100..0xFEFF) keep
// the high byte within 1..254.
struct Rgb10_6 {
    using Out = u16;
    static constexpr u32 kLo = 256, kHi = 65279;  // SSE2 limits
    static Out Luma(u32 v, bool) { return u16(v); }
    static Out Chroma(u32 v, bool) { return u16(v); }
    static Out Mean(Out a, Out b) { return u16((u32(a) + b) >> 1); }
};

struct Rgb2_14 {
    using Out = i16;
    static constexpr u32 kLo = 256, kHi = 65279;
    // The SSE2 coder takes half the video value, so bit 0 is lost: 4096 and 4097 code alike.
    static Out Luma(u32 v, bool sse2) { return sse2 ? Out(Luma2_14Clamped(v >> 1)) : Luma2_14(v); }
    static Out Chroma(u32 v, bool sse2) { return sse2 ? Out(Chroma2_14Clamped(v >> 1)) : Chroma2_14(v); }
    // Samples are signed, and the division truncates towards zero: -3 and 0 give -1, where a right
    // shift would give -2.
    static Out Mean(Out a, Out b) { return Out((i32(a) + i32(b)) / 2); }
};

struct RgbFloat {
    using Out = float;
    static constexpr u32 kLo = 0, kHi = 65535;
    static Out Luma(u32 v, bool sse2) {
        return float(i32(v) - 4096) * (sse2 ? LumaFactorEstimate() : kLumaFactor);
    }
    static Out Chroma(u32 v, bool sse2) {
        return float(i32(v) - 32768) * (sse2 ? ChromaFactorEstimate() : kChromaFactor);
    }
    static Out Mean(Out a, Out b) { return (a + b) * 0.5f; }
};

// Shared body of the six FormatBlocks. It settles the geometry, then for each MCU, pass and row
// lets PlaceRow choose the output position and turns pixel pairs into four samples each.
template <class Enc, bool kSse2>
LibraryResult_t RgbWalk(CDCTOutputFormatter& f, u16* src, void* dst, u32 mcuCount, DCTOutputCall_t* callIn) {
    using Out = typename Enc::Out;
    if (f.ready == 0) return kLibNotReady;
    if (src == nullptr || dst == nullptr) return kLibNullBuffer;
    // Takes the place of a null callIn; with a real one, the writes below reach the caller's
    // struct.
    DCTOutputCall_t local{};
    DCTOutputCall_t& call = callIn != nullptr ? *callIn : local;
    f.componentsPerPixel = 2;
    call.splitPlanes = 0;
    if (const LibraryResult_t g = f.UpdateGeometry(&call, sizeof(Out)); g != kLibOk) return g;
    // A copy by value, made before ApplyLastMcuRow gets a pointer to call, so changes that step
    // makes to call do not reach PlaceRow. The row fields of f are read after it.
    const DCTOutputCall_t walk = ReducedPlacement(f, call);
    f.ApplyLastMcuRow(&call);
    const u32 order = f.componentOrder;
    const bool cbFirst = order == 2;
    // The twins refuse differently: scalar stores the component positions and then rejects
    // sampling codes other than 1, while SSE2 returns success without output for an unknown
    // component order.
    if (!kSse2) {
        f.componentPos[0] = cbFirst ? 1 : 0;
        f.componentPos[1] = cbFirst ? 0 : 1;
        f.componentPos[2] = cbFirst ? 3 : 2;
        f.componentPos[3] = cbFirst ? 2 : 3;
        if (f.chromaSubSampling != 1) return kLibNotSupported;
    } else if (order != 1 && order != 2) {
        return kLibOk;
    }
    const u16 pos[4] = {u16(cbFirst ? 1 : 0), u16(cbFirst ? 0 : 1), u16(cbFirst ? 3 : 2), u16(cbFirst ? 2 : 3)};
    const bool rec601 = f.use601Matrix != 0;
    const u16* bs = f.blockStart;
    const u32 upper = f.firstRows, total = u32(f.firstRows) + f.secondRows;
    // Zero steps and a zero divisor are read as 1; the loops would otherwise never advance, or the
    // pass offset would divide by zero.
    const u32 rowStep = f.rowStep != 0 ? f.rowStep : 1;
    const u32 divisor = f.rowDivisor != 0 ? f.rowDivisor : 1;
    const u32 shift = f.rowShift < 16 ? f.rowShift : 15;
    const u32 step = f.columnStep != 0 ? f.columnStep : 1;
    const bool side = f.skipFirstPart == 1;
    Out* out = static_cast<Out*>(dst);

    auto code = [&](Ycc c) {
        if (kSse2) c = {Limit(c.y, Enc::kLo, Enc::kHi), Limit(c.cb, Enc::kLo, Enc::kHi), Limit(c.cr, Enc::kLo, Enc::kHi)};
        struct Coded {
            Out y, cb, cr;
        };
        return Coded{Enc::Luma(c.y, kSse2), Enc::Chroma(c.cb, kSse2), Enc::Chroma(c.cr, kSse2)};
    };
    for (u32 m = 0; m < mcuCount; ++m) {
        const u16* slot = src + kRgbSlot * m;
        Out* mcuOut = out + std::size_t(f.mcuStep) * m;
        for (u32 h = 0; h <= f.extraPasses; ++h) {
            // Each extra pass starts 16 / divisor samples further on: two rows of eight with a
            // divisor of 1, one row with 2.
            const u16* base = slot + (16 / divisor) * h;
            for (u32 r = f.firstRow; r < total; r += rowStep) {
                const RowPlace place = PlaceRow<kSse2>(f, walk, r, h);
                const u32 half = place.lower ? 2 : 0;
                // A row is 8 samples, and rows of the lower blocks count from 8: blockRow 10 gives
                // 80 - 64 = 16, the third row of its block, before the shift.
                const std::size_t off = place.lower ? (8u * place.blockRow - 64) >> shift : (8u * r) >> shift;
                const std::size_t extra = !place.lower && side ? upper * 16u : 0;
                const u16* comp[3][2];
                bool inside = true;
                for (u32 k = 0; k < 3; ++k)
                    for (u32 s = 0; s < 2; ++s) {
                        // blockStart counts in units of 8 samples, with four entries per
                        // component: two upper blocks, then two lower ones. If the 8 samples at
                        // one of these pointers leave the MCU's slot, the whole row is skipped and
                        // its output stays untouched.
                        const u16* p = base + 8u * bs[kBlockComponent1 + 4 * k + half + s] + off + extra;
                        if (p < slot || p + 8 > slot + kRgbSlot) inside = false;
                        comp[k][s] = p;
                    }
                if (!inside) continue;
                Out* o = mcuOut + place.out;
                const u16 *pr = comp[0][0], *pg = comp[1][0], *pb = comp[2][0];
                // The second block starts at c == 4. Step 1 gives eight pairs, using all 8 samples
                // of both blocks; step 2 gives four pairs, from the first 4 samples of each.
                for (u32 c = 0; c < 8; c += step, o += 4) {
                    if (c == 4) {
                        pr = comp[0][1];
                        pg = comp[1][1];
                        pb = comp[2][1];
                    }
                    const auto a = code(ToYcc(pr[0], pg[0], pb[0], rec601));
                    const auto b = code(ToYcc(pr[1], pg[1], pb[1], rec601));
                    o[pos[0]] = a.y;
                    o[pos[2]] = b.y;
                    // SSE2 keeps the chroma of the pair's first pixel; scalar averages the two
                    // coded values. For 10_6, Cb of 30000 and 30005 gives 30000 in SSE2 and 30002
                    // in scalar.
                    o[pos[1]] = kSse2 ? a.cb : Enc::Mean(a.cb, b.cb);
                    o[pos[3]] = kSse2 ? a.cr : Enc::Mean(a.cr, b.cr);
                    pr += 2;
                    pg += 2;
                    pb += 2;
                }
            }
        }
    }
    return kLibOk;
}

}  // namespace
}  // namespace yuv16

using yuv16::Rgb10_6;
using yuv16::Rgb2_14;
using yuv16::RgbFloat;
using yuv16::RgbWalk;

LibraryResult_t CBaseDCTRGBOutputFormatter_YUV_USHORT_10_6::FormatBlocks(u16* src, void* dst, u32, u32 mcuCount,
                                                                         DCTOutputCall_t* call) {
    return RgbWalk<Rgb10_6, false>(*this, src, dst, mcuCount, call);
}

LibraryResult_t COptDCTRGBOutputFormatter_YUV_USHORT_10_6::FormatBlocks(u16* src, void* dst, u32, u32 mcuCount,
                                                                        DCTOutputCall_t* call) {
    return RgbWalk<Rgb10_6, true>(*this, src, dst, mcuCount, call);
}

LibraryResult_t CBaseDCTRGBOutputFormatter_YUV_SHORT_2_14::FormatBlocks(u16* src, void* dst, u32, u32 mcuCount,
                                                                        DCTOutputCall_t* call) {
    return RgbWalk<Rgb2_14, false>(*this, src, dst, mcuCount, call);
}

LibraryResult_t COptDCTRGBOutputFormatter_YUV_USHORT_2_14::FormatBlocks(u16* src, void* dst, u32, u32 mcuCount,
                                                                        DCTOutputCall_t* call) {
    return RgbWalk<Rgb2_14, true>(*this, src, dst, mcuCount, call);
}

LibraryResult_t CBaseDCTRGBOutputFormatter_YUV_FLOAT::FormatBlocks(u16* src, void* dst, u32, u32 mcuCount,
                                                                   DCTOutputCall_t* call) {
    return RgbWalk<RgbFloat, false>(*this, src, dst, mcuCount, call);
}

// The limits 0..65535 leave 16-bit video values alone, so out-of-range colours are not clipped to
// 256..65279 as in the integer SSE2 twins.
LibraryResult_t COptDCTRGBOutputFormatter_YUV_FLOAT::FormatBlocks(u16* src, void* dst, u32, u32 mcuCount,
                                                                  DCTOutputCall_t* call) {
    return RgbWalk<RgbFloat, true>(*this, src, dst, mcuCount, call);
}
