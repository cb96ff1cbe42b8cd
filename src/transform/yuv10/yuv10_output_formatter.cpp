// Decoded MCU sample blocks into V210 pictures.
#include "transform/yuv10/yuv10_output_formatter.h"

#include <cstddef>

#include "transform/mcu_row_walker.h"
#include "transform/yuv10/yuv10_v210.h"
#include "transform/yuv16/yuv16_output_walk.h"

namespace {

constexpr std::size_t kSlot = 512;  // samples per MCU in the block buffer

inline u32 TenBitCode(u16 s) { return u32(s >> 4) & 0x3FF; }

// Byte offset and phase of MCU k of a call of several MCUs.
inline u32 McuByte(u32 k) { return 128 * (k / 3) + (k % 3 == 0 ? 0 : (k % 3 == 1 ? 40 : 84)); }
inline u32 McuPhase(u32 k) { return k % 3 == 0 ? 0 : (k % 3 == 1 ? 20 : 10); }

LibraryResult_t V210Output(CBaseDCTOutputFormatterYUV_V210& f, u16* src, void* dst, u32 mcuCount,
                           DCTOutputCall_t* callIn) {
    if (f.ready == 0) return kLibNotReady;
    if (src == nullptr || dst == nullptr) return kLibNullBuffer;
    if (f.resolution != 1) return kLibNotSupported;
    const u64 pitch = yuv10::V210Pitch(f.rowBytes2, f.width);
    if (pitch == 0 || pitch > 0xFFFFFFFFu) return kLibOddWidth;
    DCTOutputCall_t local{};
    DCTOutputCall_t& call = callIn != nullptr ? *callIn : local;
    f.componentsPerPixel = 1;
    call.splitPlanes = 0;
    // The geometry at the call's pitch; the member keeps the host's value.
    const u32 hostPitch = f.rowBytes2;
    f.rowBytes2 = u32(pitch);
    const LibraryResult_t g = f.UpdateGeometry(&call, 1);
    f.rowBytes2 = hostPitch;
    if (g != kLibOk) return g;
    for (u32 m = 0; m < mcuCount; ++m) yuv16::WidenChroma2_14(f, src + kSlot * m, call);
    if (f.colorConvertEnable != 0)
        for (u32 m = 0; m < mcuCount; ++m)
            f.colorConverter.ConvertBlocks(src + kSlot * m, src + kSlot * m, 1, &call);
    f.ApplyLastMcuRow(&call);
    DCTOutputCall_t walk = call;
    walk.halvesSideBySide = 0;

    u8* out = static_cast<u8*>(dst);
    for (u32 m = 0; m < mcuCount; ++m) {
        const u32 phase = mcuCount == 1 ? call.v210Phase : McuPhase(m);
        u8* mcuOut = out + (mcuCount == 1 ? 0 : McuByte(m));
        mcu_walk::WriteMcu(f, src + kSlot * m, mcuOut, walk, mcu_walk::kYCbCr, mcu_walk::Options{},
                           [&](u8* rowOut, const mcu_walk::Row& row) {
                               const u16* y0 = row.pointer[0];
                               const u16* y1 = row.pointer[1];
                               const u16* cb = row.pointer[2];
                               const u16* cr = row.pointer[3];
                               const u32 q = yuv10::PackV210Run(rowOut, phase, y0, cb, cr, 8, TenBitCode);
                               yuv10::PackV210Run(rowOut + (q != 0 ? 20 : 24), q, y1, cb + 4, cr + 4, 8,
                                                  TenBitCode);
                           });
    }
    return kLibOk;
}

// --- split-plane pictures ------------------------------------------------------

// One component into its high part and low part.
struct SplitCode {
    u8 high, low;
};
template <bool kSse2>
inline SplitCode SplitOf(u16 s) {
    if (!kSse2) return {u8(s >> 6), u8((s >> 4) & 3)};
    u32 t = (4u * s) & 0xFFFF;
    t = t < 0x0100 ? 0x0100 : (t > 0xFEFF ? 0xFEFF : t);
    return {u8(t >> 8), u8((t >> 6) & 3)};
}

template <bool kSse2>
LibraryResult_t SplitPlaneOutput(CDCTOutputFormatter& f, const OptColorConversion* conversion, u16* src,
                                 void* dst, u32 mcuCount, DCTOutputCall_t* call) {
    if (f.ready == 0) return kLibNotReady;
    if (src == nullptr || dst == nullptr || call == nullptr || call->firstPlane == nullptr ||
        call->secondPlane == nullptr)
        return kLibNullBuffer;
    f.componentsPerPixel = 2;
    call->splitPlanes = 1;
    if (!kSse2)
        for (u32 m = 0; m < mcuCount; ++m) yuv16::WidenChroma2_14(f, src + kSlot * m, *call);
    if (const LibraryResult_t g = f.UpdateGeometry(call, 1); g != kLibOk) return g;
    if (kSse2) {
        for (u32 m = 0; m < mcuCount; ++m) yuv16::WidenChroma2_14(f, src + kSlot * m, *call);
        if (conversion != nullptr && f.colorConvertEnable != 0)
            for (u32 m = 0; m < mcuCount; ++m) conversion->ConvertBlocks(src + kSlot * m, src + kSlot * m, 1, call);
    }
    const DCTOutputCall_t walk = yuv16::ReducedPlacement(f, *call);
    f.ApplyLastMcuRow(call);

    const bool cbFirst = f.componentOrder == 2;
    const int pY0 = cbFirst ? 1 : 0, pCb = cbFirst ? 0 : 1, pY1 = cbFirst ? 3 : 2, pCr = cbFirst ? 2 : 3;
    const u32 step = f.columnStep != 0 ? f.columnStep : 1;
    const u32 mcuStep = f.mcuStep;
    u8* high = call->firstPlane;
    u8* low = call->secondPlane;
    for (u32 m = 0; m < mcuCount; ++m) {
        const u16* slot = src + kSlot * m;
        // The rows' places in the 2-bit plane: the same walk with a quarter
        // of the 8-bit plane's line pitch and MCU step.
        u8* lowRows[64];
        u32 rows = 0;
        const u32 pitch = f.linePitch;
        const u16 fullStep = f.mcuStep;
        f.linePitch = pitch / 4;
        f.mcuStep = u16(fullStep / 4);
        mcu_walk::WriteMcu(f, slot, low + std::size_t(mcuStep / 4) * m, walk, mcu_walk::kYCbCr, mcu_walk::Options{},
                           [&](u8* rowOut, const mcu_walk::Row&) {
                               if (rows < 64) lowRows[rows++] = rowOut;
                           });
        f.linePitch = pitch;
        f.mcuStep = fullStep;
        u32 row = 0;
        mcu_walk::WriteMcu(f, slot, high + std::size_t(mcuStep) * m, walk, mcu_walk::kYCbCr, mcu_walk::Options{},
                           [&](u8* o, const mcu_walk::Row& r) {
                               if (row >= rows) return;
                               u8* l = lowRows[row++];
                               const u16* y = r.pointer[0];
                               const u16* cb = r.pointer[2];
                               const u16* cr = r.pointer[3];
                               for (u32 k = 0; k < 8; k += step, o += 4, ++l) {
                                   if (k == 4) y = r.pointer[1];
                                   SplitCode c[4];
                                   c[pY0] = SplitOf<kSse2>(y[0]);
                                   c[pCb] = SplitOf<kSse2>(*cb);
                                   c[pY1] = SplitOf<kSse2>(y[1]);
                                   c[pCr] = SplitOf<kSse2>(*cr);
                                   for (int i = 0; i < 4; ++i) o[i] = c[i].high;
                                   *l = u8(c[0].low | c[1].low << 2 | c[2].low << 4 | c[3].low << 6);
                                   y += 2;
                                   ++cb;
                                   ++cr;
                               }
                           });
    }
    if (!kSse2) {
        call->firstPlane = high + std::size_t(mcuStep) * mcuCount;
        call->secondPlane = low + std::size_t(mcuStep / 4) * mcuCount;
    }
    return kLibOk;
}

}  // namespace

LibraryResult_t CBaseOutputFormatter_YUV_10Bit_2_8::Init(const FormatterInfo_t& info) {
    colorConverter.SetParameters(info);
    return CDCTOutputFormatter::Init(info);
}

LibraryResult_t CBaseOutputFormatter_YUV_10Bit_2_8::FormatBlocks(u16* src, void* dst, u32, u32 mcuCount,
                                                                 DCTOutputCall_t* call) {
    return SplitPlaneOutput<false>(*this, nullptr, src, dst, mcuCount, call);
}

LibraryResult_t CBaseOutputFormatter_YUV_10Bit_2_8::ReservedOperation() { return kLibOk; }

LibraryResult_t COptOutputFormatter_YUV_10Bit_2_8::Init(const FormatterInfo_t& info) {
    colorConverter.SetParameters(info);
    return CDCTOutputFormatter::Init(info);
}

LibraryResult_t COptOutputFormatter_YUV_10Bit_2_8::FormatBlocks(u16* src, void* dst, u32, u32 mcuCount,
                                                                DCTOutputCall_t* call) {
    return SplitPlaneOutput<true>(*this, &colorConverter, src, dst, mcuCount, call);
}

LibraryResult_t COptOutputFormatter_YUV_10Bit_2_8::ReservedOperation() { return kLibOk; }

LibraryResult_t CBaseDCTOutputFormatterYUV_V210::Init(const FormatterInfo_t& info) {
    Formatter::SetParameters(info);
    colorConverter.SetParameters(info);
    ready = 1;
    return kLibOk;
}

LibraryResult_t CBaseDCTOutputFormatterYUV_V210::FormatBlocks(u16* src, void* dst, u32,
                                                              u32 mcuCount, DCTOutputCall_t* call) {
    return V210Output(*this, src, dst, mcuCount, call);
}

LibraryResult_t CBaseDCTOutputFormatterYUV_V210::ReservedOperation() { return kLibOk; }

LibraryResult_t COptDCTOutputFormatterYUV_V210::Init(const FormatterInfo_t& info) {
    colorConverter.SetParameters(info);
    return CDCTOutputFormatter::Init(info);
}

LibraryResult_t COptDCTOutputFormatterYUV_V210::FormatBlocks(u16* src, void* dst, u32,
                                                             u32 mcuCount, DCTOutputCall_t* call) {
    return V210Output(*this, src, dst, mcuCount, call);
}
