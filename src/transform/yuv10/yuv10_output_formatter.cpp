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

}  // namespace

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
