// Decoded MCU sample blocks into packed 16-bit and float YCbCr 4:2:2 pictures.
#include "transform/yuv16/yuv16_output_formatter.h"

#include "transform/chroma_prestep.h"
#include "transform/yuv16/yuv16_output_walk.h"

using yuv16::Encoder10_6;
using yuv16::Encoder2_14;
using yuv16::EncoderFloat;
using yuv16::OutputWalk;

// A null out is ignored. y is already on the 16-bit video scale: Encoder2_14 feeds the same
// mapping 4 s, so a decoded sample needs that factor first (level 16 is sample 1024, video 4096).
void ScaleToFixed2_14(u16 y, i16* out) {
    if (out != nullptr) *out = yuv16::Luma2_14(y);
}

// Same scale and null rule as the luma twin; neutral chroma, level 128, is sample 8192 and arrives
// here as 32768.
void ChromaToFixed2_14(u16 c, i16* out) {
    if (out != nullptr) *out = yuv16::Chroma2_14(c);
}

namespace yuv16 {

// Changes the MCU's slot in place. OutputWalk runs it before colour conversion and before any row
// is written, but after UpdateGeometry in the SSE2 twin and ahead of it in the scalar one.
void WidenChroma2_14(const CDCTOutputFormatter& f, u16* slot, const DCTOutputCall_t& call) {
    // The blocks' rows as chroma lines, every value re-quantised through the
    // clamp table, both blocks placed alike; at half and quarter size the
    // blocks are only re-quantised.
    static constexpr mcu_walk::ChromaPreStep kStep{false, true, false, false};
    mcu_walk::ApplyChromaPreStep(f, slot, call, kStep);
}

}  // namespace yuv16

namespace {

// Init of the SSE2 twins with line buffers: the parameters on the object and
// its converter, then CDCTOutputFormatter::Init, whose -4 leaves the
// formatter not ready.
LibraryResult_t InitWithConverter(CDCTOutputFormatter& f, OptColorConversion& converter,
                                  const FormatterInfo_t& info) {
    // Both parameter sets are stored before Init can fail, so after -4 the converter already holds
    // the new ones.
    f.Formatter::SetParameters(info);
    converter.SetParameters(info);
    // The qualified name bypasses virtual dispatch: the callers are themselves Init overrides of
    // this object, and a plain f.Init(info) would call them again without end.
    return f.CDCTOutputFormatter::Init(info);
}

}  // namespace

// --- 2.14 --------------------------------------------------------------------

LibraryResult_t CBaseDCTOutputFormatterYUV_USHORT_2_14::FormatBlocks(u16* src, void* dst, u32,
                                                                     u32 mcuCount,
                                                                     DCTOutputCall_t* call) {
    // With no converter, colorConvertEnable has no effect here; widening still rewrites src.
    return OutputWalk<Encoder2_14, false>(*this, src, dst, mcuCount, call, nullptr, true);
}

LibraryResult_t CBaseDCTOutputFormatterYUV_USHORT_2_14::ReservedOperation() { return kLibOk; }

LibraryResult_t COptDCTOutputFormatterYUV_USHORT_2_14::Init(const FormatterInfo_t& info) {
    return InitWithConverter(*this, colorConverter, info);
}

LibraryResult_t COptDCTOutputFormatterYUV_USHORT_2_14::FormatBlocks(u16* src, void* dst, u32,
                                                                    u32 mcuCount,
                                                                    DCTOutputCall_t* call) {
    // Chroma is widened first and then converted, both inside src, so the caller's blocks do not
    // survive the call unchanged when either step applies.
    return OutputWalk<Encoder2_14, true>(*this, src, dst, mcuCount, call, &colorConverter, true);
}

LibraryResult_t COptDCTOutputFormatterYUV_USHORT_2_14::ReservedOperation() { return kLibOk; }

// --- 10_6 --------------------------------------------------------------------

LibraryResult_t CBaseDCTOutputFormatterYUV_USHORT_10_6::FormatBlocks(u16* src, void* dst, u32,
                                                                     u32 mcuCount,
                                                                     DCTOutputCall_t* call) {
    // Nothing is clamped: sample 16384 gives 65536, which wraps to 0.
    return OutputWalk<Encoder10_6, false>(*this, src, dst, mcuCount, call, nullptr, false);
}

LibraryResult_t CBaseDCTOutputFormatterYUV_USHORT_10_6::ReservedOperation() { return kLibOk; }

LibraryResult_t COptDCTOutputFormatterYUV_USHORT_10_6::Init(const FormatterInfo_t& info) {
    return InitWithConverter(*this, colorConverter, info);
}

LibraryResult_t COptDCTOutputFormatterYUV_USHORT_10_6::FormatBlocks(u16* src, void* dst, u32,
                                                                    u32 mcuCount,
                                                                    DCTOutputCall_t* call) {
    // Level 255 is sample 16320, 4 s = 65280, and is stored as 65279; the scalar twin keeps 65280.
    // Sample 0 becomes 256.
    return OutputWalk<Encoder10_6, true>(*this, src, dst, mcuCount, call, &colorConverter, false);
}

LibraryResult_t COptDCTOutputFormatterYUV_USHORT_10_6::ReservedOperation() { return kLibOk; }

// --- float -------------------------------------------------------------------

LibraryResult_t CBaseDCTOutputFormatterYUV_FLOAT::FormatBlocks(u16* src, void* dst, u32,
                                                               u32 mcuCount, DCTOutputCall_t* call) {
    // Level 235 is sample 15040, video 60160, and (60160 - 4096) / 56064 comes out at about 1.0;
    // level 16 gives 0.
    return OutputWalk<EncoderFloat, false>(*this, src, dst, mcuCount, call, nullptr, false);
}

LibraryResult_t CBaseDCTOutputFormatterYUV_FLOAT::ReservedOperation() { return kLibOk; }

LibraryResult_t COptDCTOutputFormatter_YUV_FLOAT::Init(const FormatterInfo_t& info) {
    Formatter::SetParameters(info);
    colorConverter.SetParameters(info);
    // Set by hand because the base Init is not run; while it is 0, OutputWalk answers
    // kLibNotReady.
    ready = 1;
    return kLibOk;
}

LibraryResult_t COptDCTOutputFormatter_YUV_FLOAT::FormatBlocks(u16* src, void* dst, u32,
                                                               u32 mcuCount, DCTOutputCall_t* call) {
    // The reciprocal estimates are approximate, so results can differ slightly from the scalar
    // twin's and between processors.
    return OutputWalk<EncoderFloat, true>(*this, src, dst, mcuCount, call, &colorConverter, false);
}

LibraryResult_t COptDCTOutputFormatter_YUV_FLOAT::ReservedOperation() { return kLibOk; }
