// Decoded MCU sample blocks into packed 16-bit and float YCbCr 4:2:2 pictures.
#include "transform/yuv16/yuv16_output_formatter.h"

#include <initializer_list>

#include "transform/yuv16/yuv16_output_walk.h"

using yuv16::Encoder10_6;
using yuv16::Encoder2_14;
using yuv16::EncoderFloat;
using yuv16::OutputWalk;

void ScaleToFixed2_14(u16 y, i16* out) {
    if (out != nullptr) *out = yuv16::Luma2_14(y);
}

void ChromaToFixed2_14(u16 c, i16* out) {
    if (out != nullptr) *out = yuv16::Chroma2_14(c);
}

namespace yuv16 {

void WidenChroma2_14(const CDCTOutputFormatter& f, u16* slot, const DCTOutputCall_t& call) {
    const u32 code = f.chromaSubSampling;
    if (f.resolution != 1 || (code != 32 && code != 8)) return;
    const std::size_t q = 8u * f.blockStart[6];
    if (q + 256 > kOutSlot) return;  // the four blocks would not lie inside the MCU
    auto one = [](u16 a) { return u16(64 * (a / 64 > 255 ? 255 : a / 64)); };
    auto mean = [](u16 a, u16 b) {
        const u32 m = (u32(a) + b) / 128;
        return u16(64 * (m > 255 ? 255 : m));
    };
    for (std::size_t start : {q, q + 128}) {
        u16* blk = slot + start;
        u16* next = blk + 64;
        if (code == 32) {
            for (int y = 0; y < 8; ++y) {
                u16 s[8], w[16];
                std::memcpy(s, blk + 8 * y, sizeof s);
                for (int i = 0; i < 8; ++i) {
                    w[2 * i] = one(s[i]);
                    w[2 * i + 1] = i < 7 ? mean(s[i], s[i + 1]) : one(s[7]);
                }
                if (call.widenChroma != 0) w[7] = one(s[3]);
                std::memcpy(blk + 8 * y, w, 8 * sizeof(u16));
                std::memcpy(next + 8 * y, w + 8, 8 * sizeof(u16));
            }
        } else {
            // s0, s1, m(s0, s2), m(s1, s3), s2, s3, ... s6, s7, s6, s7.
            u16 s[8][8], o[16][8];
            std::memcpy(s, blk, sizeof s);
            for (int k = 0; k < 8; ++k) {
                const int pair = k / 2, parity = k % 2;
                const int a = 2 * pair + parity, b = a + 2;
                for (int x = 0; x < 8; ++x) {
                    o[4 * pair + parity][x] = one(s[a][x]);
                    o[4 * pair + 2 + parity][x] = b < 8 ? mean(s[a][x], s[b][x]) : one(s[a][x]);
                }
            }
            std::memcpy(blk, o[0], 64 * sizeof(u16));
            std::memcpy(next, o[8], 64 * sizeof(u16));
        }
    }
}

}  // namespace yuv16

namespace {

// Init of the SSE2 twins with line buffers: the parameters on the object and
// its converter, then CDCTOutputFormatter::Init, whose -4 leaves the
// formatter not ready.
LibraryResult_t InitWithConverter(CDCTOutputFormatter& f, OptColorConversion& converter,
                                  const FormatterInfo_t& info) {
    f.Formatter::SetParameters(info);
    converter.SetParameters(info);
    return f.CDCTOutputFormatter::Init(info);
}

}  // namespace

// --- 2.14 --------------------------------------------------------------------

LibraryResult_t CBaseDCTOutputFormatterYUV_USHORT_2_14::FormatBlocks(u16* src, void* dst, u32,
                                                                     u32 mcuCount,
                                                                     DCTOutputCall_t* call) {
    return OutputWalk<Encoder2_14, false>(*this, src, dst, mcuCount, call, nullptr, true);
}

LibraryResult_t CBaseDCTOutputFormatterYUV_USHORT_2_14::ReservedOperation() { return kLibOk; }

LibraryResult_t COptDCTOutputFormatterYUV_USHORT_2_14::Init(const FormatterInfo_t& info) {
    return InitWithConverter(*this, colorConverter, info);
}

LibraryResult_t COptDCTOutputFormatterYUV_USHORT_2_14::FormatBlocks(u16* src, void* dst, u32,
                                                                    u32 mcuCount,
                                                                    DCTOutputCall_t* call) {
    return OutputWalk<Encoder2_14, true>(*this, src, dst, mcuCount, call, &colorConverter, true);
}

LibraryResult_t COptDCTOutputFormatterYUV_USHORT_2_14::ReservedOperation() { return kLibOk; }

// --- 10_6 --------------------------------------------------------------------

LibraryResult_t CBaseDCTOutputFormatterYUV_USHORT_10_6::FormatBlocks(u16* src, void* dst, u32,
                                                                     u32 mcuCount,
                                                                     DCTOutputCall_t* call) {
    return OutputWalk<Encoder10_6, false>(*this, src, dst, mcuCount, call, nullptr, false);
}

LibraryResult_t CBaseDCTOutputFormatterYUV_USHORT_10_6::ReservedOperation() { return kLibOk; }

LibraryResult_t COptDCTOutputFormatterYUV_USHORT_10_6::Init(const FormatterInfo_t& info) {
    return InitWithConverter(*this, colorConverter, info);
}

LibraryResult_t COptDCTOutputFormatterYUV_USHORT_10_6::FormatBlocks(u16* src, void* dst, u32,
                                                                    u32 mcuCount,
                                                                    DCTOutputCall_t* call) {
    return OutputWalk<Encoder10_6, true>(*this, src, dst, mcuCount, call, &colorConverter, false);
}

LibraryResult_t COptDCTOutputFormatterYUV_USHORT_10_6::ReservedOperation() { return kLibOk; }

// --- float -------------------------------------------------------------------

LibraryResult_t CBaseDCTOutputFormatterYUV_FLOAT::FormatBlocks(u16* src, void* dst, u32,
                                                               u32 mcuCount, DCTOutputCall_t* call) {
    return OutputWalk<EncoderFloat, false>(*this, src, dst, mcuCount, call, nullptr, false);
}

LibraryResult_t CBaseDCTOutputFormatterYUV_FLOAT::ReservedOperation() { return kLibOk; }

LibraryResult_t COptDCTOutputFormatter_YUV_FLOAT::Init(const FormatterInfo_t& info) {
    Formatter::SetParameters(info);
    colorConverter.SetParameters(info);
    ready = 1;
    return kLibOk;
}

LibraryResult_t COptDCTOutputFormatter_YUV_FLOAT::FormatBlocks(u16* src, void* dst, u32,
                                                               u32 mcuCount, DCTOutputCall_t* call) {
    return OutputWalk<EncoderFloat, true>(*this, src, dst, mcuCount, call, &colorConverter, false);
}

LibraryResult_t COptDCTOutputFormatter_YUV_FLOAT::ReservedOperation() { return kLibOk; }
