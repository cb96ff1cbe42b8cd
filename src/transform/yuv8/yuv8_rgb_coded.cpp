// RGB-coded MCUs into packed 8-bit YCbCr 4:2:2.
#include "transform/yuv8/yuv8_rgb_coded.h"

#include "transform/mcu_row_walker.h"
#include "transform/yuv8/yuv8_output_formatter.h"

namespace {

// Samples from one MCU to the next in the source: twelve blocks of 64. MCU 2 therefore starts at
// sample 1536.
constexpr std::size_t kSlotRgb = 768;

// Q14 rows (R, G, B weights) of Y, Cb and Cr.
struct StudioMatrix {
    i32 y[3], cb[3], cr[3];
};
// Each luma row sums to 16384, which is 1.0 in Q14, and each chroma row sums to 0. A grey pixel
// thus keeps its value as Y and gets 128 for Cb and Cr; changed weights must keep these sums.
constexpr StudioMatrix k601{{4899, 9617, 1868}, {-2828, -5551, 8379}, {8379, -7016, -1363}};
constexpr StudioMatrix k709{{3483, 11718, 1183}, {-1920, -6459, 8379}, {8379, -7611, -768}};

inline i32 Weigh(const i32* w, i32 r, i32 g, i32 b) { return w[0] * r + w[1] * g + w[2] * b; }
inline i32 Clamp(i32 v, i32 lo, i32 hi) { return v < lo ? lo : (v > hi ? hi : v); }

// One row: pixel pairs from the R, G and B cursors (left blocks, then from
// pair 4 on the right ones), each pixel's components the sample >> 6.
template <bool Sse2>
void WriteRow(const CDCTOutputFormatter& f, const StudioMatrix& m, u8* o, const mcu_walk::Row& row) {
    // A step of 0 would never end the loop. Larger steps write fewer pairs but still read
    // neighbouring samples from each block's start. Only 1, 2 and 4 land on pair 4, where the
    // cursors move to the right blocks.
    const u32 step = f.columnStep != 0 ? f.columnStep : 1;
    const u16* c[3] = {row.pointer[0], row.pointer[2], row.pointer[4]};
    const u16* pos = f.componentPos;
    for (u32 j = 0; j < 8; j += step, o += 4) {
        if (j == 4) {
            c[0] = row.pointer[1];
            c[1] = row.pointer[3];
            c[2] = row.pointer[5];
        }
        i32 Y[2], Cb[2], Cr[2];
        for (int p = 0; p < 2; ++p) {
            const i32 r = c[0][p] >> 6, g = c[1][p] >> 6, b = c[2][p] >> 6;
            if (Sse2) {
                // Adding 32 nearly truncates: with the 601 row, g = 1 alone gives (9617 + 32) >>
                // 14 = 0, where the other branch gives (9617 + 8192) >> 14 = 1.
                Y[p] = Clamp((Weigh(m.y, r, g, b) + 32) >> 14, 1, 254);
                Cb[p] = Clamp(((Weigh(m.cb, r, g, b) + 32) >> 14) + 128, 1, 254);
                Cr[p] = Clamp(((Weigh(m.cr, r, g, b) + 32) >> 14) + 128, 1, 254);
            } else {
                // Luma weights and samples are never negative, so only the upper bound needs a
                // test.
                const i32 y = (Weigh(m.y, r, g, b) + 8192) >> 14;
                Y[p] = y > 255 ? 255 : y;
                // Chroma can leave the byte range: b = 255 alone gives 130 + 128 = 258, stored as
                // 255.
                Cb[p] = Clamp(((Weigh(m.cb, r, g, b) + 8192) >> 14) + 128, 0, 255);
                Cr[p] = Clamp(((Weigh(m.cr, r, g, b) + 8192) >> 14) + 128, 0, 255);
            }
        }
        // By reference, so that the cursors in c advance; the row's own pointers stay as they
        // were.
        for (const u16*& q : c) q += 2;
        o[pos[0]] = u8(Y[0]);
        o[pos[1]] = u8(Sse2 ? Cb[0] : (Cb[0] + Cb[1]) >> 1);
        o[pos[2]] = u8(Y[1]);
        o[pos[3]] = u8(Sse2 ? Cr[0] : (Cr[0] + Cr[1]) >> 1);
    }
}

template <bool Sse2>
LibraryResult_t FormatRgbCoded(CDCTOutputFormatter& f, u16* src, void* dst, u32 mcuCount, DCTOutputCall_t* callIn) {
    if (f.ready == 0) return kLibNotReady;
    if (src == nullptr || dst == nullptr) return kLibNullBuffer;
    // Stands in when the caller passes no call record, so the placement steps below always have
    // one to work on.
    DCTOutputCall_t local{};
    DCTOutputCall_t& call = callIn != nullptr ? *callIn : local;
    if (const LibraryResult_t geometry = yuv8::PlaceRows(f, call, Sse2); geometry != kLibOk) return geometry;
    f.ApplyLastMcuRow(&call);
    // WriteRow reads these positions through f, so they must be set before the MCU loop. Order 2
    // gives Cb Y0 Cr Y1, any other value Y0 Cb Y1 Cr.
    const bool cbFirst = f.componentOrder == 2;
    f.componentPos[0] = cbFirst ? 1 : 0;  // Y0
    f.componentPos[1] = cbFirst ? 0 : 1;  // Cb
    f.componentPos[2] = cbFirst ? 3 : 2;  // Y1
    f.componentPos[3] = cbFirst ? 2 : 3;  // Cr
    if (!Sse2 && f.chromaSubSampling != 1) return kLibNotSupported;
    if (Sse2 && ((f.componentOrder != 1 && f.componentOrder != 2) ||
                 (f.resolution != 1 && f.resolution != 2 && f.resolution != 4)))
        return kLibOk;
    const StudioMatrix& m = f.use601Matrix != 0 ? k601 : k709;
    u8* out = static_cast<u8*>(dst);
    for (u32 i = 0; i < mcuCount; ++i)
        mcu_walk::WriteMcu(f, src + kSlotRgb * i, out + std::size_t(f.mcuStep) * i, call, mcu_walk::kRgbCoded,
                           mcu_walk::Options{},
                           [&](u8* o, const mcu_walk::Row& row) { WriteRow<Sse2>(f, m, o, row); });
    return kLibOk;
}

}  // namespace

LibraryResult_t CBaseDCTRGBOutputFormatter_YUV_UCHAR::FormatBlocks(u16* src, void* dst, u32, u32 mcuCount,
                                                                   DCTOutputCall_t* call) {
    return FormatRgbCoded<false>(*this, src, dst, mcuCount, call);
}

LibraryResult_t COptDCTRGBOutputFormatter_YUV_UCHAR::FormatBlocks(u16* src, void* dst, u32, u32 mcuCount,
                                                                  DCTOutputCall_t* call) {
    return FormatRgbCoded<true>(*this, src, dst, mcuCount, call);
}
