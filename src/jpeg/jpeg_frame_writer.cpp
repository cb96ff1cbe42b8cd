// The frame encoder: field headers, the MCU loop over the input picture, the
// per-field rate control, and the guards on the input and output buffers.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <typeinfo>

#include "jpeg/jpeg_engine.h"
#include "transform/dct/fdct_8bit.h"
#include "transform/dct/fdct_8bit_fast.h"
#include "transform/dct/forward_dct.h"
#include "transform/dct_input_formatter.h"
#include "transform/yuv8/yuv8_input_formatter.h"

namespace {

// Stores v most significant byte first, the byte order of JPEG segments, whatever the host's
// order. p needs no alignment.
void PutBig32(u8* p, u32 v) {
    p[0] = static_cast<u8>(v >> 24);
    p[1] = static_cast<u8>(v >> 16);
    p[2] = static_cast<u8>(v >> 8);
    p[3] = static_cast<u8>(v);
}

void PutBig16(u8* p, u32 v) {
    p[0] = static_cast<u8>(v >> 8);
    p[1] = static_cast<u8>(v);
}

// Natural stride of one picture line of the format copy.
u64 NaturalStride(const UncompressedFormat_t& f, u32 width) {
    // Lines of this type are padded to whole groups of 48 pixels, 128 bytes each. A width of 1280
    // rounds up to 1296 and gives 3456 bytes; 1920 is already a multiple and gives 5120.
    if (f.componentType == 1024) return static_cast<u64>((width + 47) / 48 * 48) * 16 / 6;
    // An unknown type or colour space has a pixel size of 0, so the stride is then 0 too.
    return static_cast<u64>(CJpegEngine::PixelSizeFactor(f.componentType, f.colorSpace)) * width;
}

constexpr u8 kBlockComponents[5] = {1, 1, 2, 3, 0};

// True when `dct` is the SSE2 8-bit class running the Lee kernel with
// quantisation on the engine's four blocks per MCU: then the encoder's own
// kernel gives its coefficients.
bool IsEngineLeeTransform(const CForwardDCT& dct) {
    // The exact type is compared, so a derived class with other behaviour does not match, and the
    // static_cast below is valid.
    if (typeid(dct) != typeid(COptFDCT_8Bit_FullRes_IEEE)) return false;
    const auto& opt = static_cast<const COptFDCT_8Bit_FullRes_IEEE&>(dct);
    return opt.kernel == &COptFDCT_8Bit_FullRes_IEEE::ForwardLee && opt.ready != 0 && opt.flagA != 1 &&
           opt.blocksPerMcu == 4;
}

}  // namespace

// Scales by (fieldBytes / target) to the power 1.2, worked out in logarithms. With scale 256, a
// target of 100000 and a field of 120000 bytes the factor is about 1.245 and the new scale 318.
// The result only takes effect once InstallQuantizers runs.
void CJpegEngine::UpdateRateControl(u32 fieldBytes) {
    // A field on or under target leaves a scale at its minimum there; a raised scale is recomputed
    // after each field, so it can come down again.
    if (static_cast<i64>(fieldBytes) > targetFieldBytes || scale > minScale) {
        double next = minScale;
        // Zero or negative inputs have no usable logarithm; the scale then falls back to the
        // minimum.
        if (fieldBytes > 0 && targetFieldBytes > 0 && scale > 0)
            next = std::pow(10.0, std::log10(static_cast<double>(scale)) +
                                      1.2 * (std::log10(static_cast<double>(fieldBytes)) -
                                             std::log10(static_cast<double>(targetFieldBytes))));
        // The bound only keeps the arithmetic in range: every scale above
        // 255 x 256 already gives the largest quantisers.
        if (!(next < kMaxRateScale)) next = kMaxRateScale;
        const i32 s = static_cast<i32>(next);
        // The minimum is applied last, so it wins over the computed value.
        scale = s > minScale ? s : minScale;
    } else {
        scale = minScale;
    }
}

// Counts up to the end of the last line's pixels, not its padding. With 4 lines per field, a
// stride of 100 and 80 bytes of pixels, two interleaved fields need 7 * 100 + 80 = 780 bytes.
// EncodeFrame must choose activeRaster before it calls this.
u64 CJpegEngine::RequiredInputBytes() const {
    if (format == nullptr || activeRaster == nullptr) return 0;
    const UncompressedFormat_t& f = *format;
    const ResolutionRaster_t& r = *activeRaster;
    const u64 natural = NaturalStride(f, r.width);
    const u64 R = inputRowBytes != 0 ? inputRowBytes : natural;
    const u64 lines = static_cast<u64>(r.height) + r.extraLines;
    // Without this exit, lines - 1 below would wrap round in unsigned arithmetic.
    if (lines == 0) return 0;
    const bool separate = f.fieldOrder == 4 || f.fieldOrder == 8;
    u64 need;
    if (r.fieldCount == 2) {
        if (separate)  // two fields one after the other, the second at the field offset
            need = lines * R + inputFieldOffset + (lines - 1) * R + natural;
        else  // interleaved lines of both fields
            need = (2 * lines - 1) * R + natural;
    } else if (separate) {
        // One frame of two fields stored apart, read as interleaved lines.
        need = (lines - 1) * R + inputFieldOffset + natural;
    } else {
        need = (lines - 1) * R + natural;
    }
    // Split planes: the 2-bit plane comes on top, a quarter of the 8-bit one.
    if (f.componentType == 64) need += need / 4;
    return need;
}

JpegError_t CJpegEngine::EncodeFrame(const u8* src, u32 srcBytes, u8* dst, u32 dstBytes,
                                     u32* outBytes) {
    u32 localOut = 0;
    // EncodeField adds to this counter rather than setting it, so it must start at 0 and holds the
    // running size of the frame. A null outBytes is allowed and counts into the local.
    u32& out = outBytes != nullptr ? *outBytes : localOut;
    out = 0;
    // Drops the previous frame's range first, so an early return leaves no writer aimed at an old
    // buffer.
    BeginBitWriter(nullptr, nullptr);
    if (src == nullptr || (reinterpret_cast<std::uintptr_t>(src) & 15) != 0)
        return lastError = kJpegInputUnaligned;
    if (encodeReady == 0 || encodeRow == nullptr || inputFormatter == nullptr || forwardDCT == nullptr ||
        format == nullptr)
        return lastError = kJpegInvalidOperation;
    const UncompressedFormat_t& f = *format;
    if (f.signalStandard == 2)
        activeRaster = &raster525;
    else if (f.signalStandard == 8)
        activeRaster = &raster625;
    else
        return lastError = kJpegInvalidVideoStandard;
    const ResolutionRaster_t& r = *activeRaster;

    // Input stride: a stride below one picture line (or so far above it that
    // the excess has no 16-bit form) would send the cursors astray.
    const u64 natural = NaturalStride(f, r.width);
    if (inputRowBytes == 0) {
        // The natural stride is stored in the member because RequiredInputBytes and EncodeField
        // read it from there.
        inputRowBytes = static_cast<u32>(natural);
        inputRowExcess = 0;
    } else {
        // The first test must come first: the subtraction is unsigned and would wrap for a short
        // stride.
        if (inputRowBytes < natural || inputRowBytes - natural > 0xFFFF)
            return lastError = kJpegInvalidRowBytes;
        inputRowExcess = static_cast<u16>(inputRowBytes - natural);
    }
    // The whole picture must lie inside the input before anything is read.
    if (RequiredInputBytes() > srcBytes) return lastError = kJpegInvalidInterFieldGap;
    // A null output gets a capacity of 0, so EncodeField stops at its header size check before it
    // writes.
    if (dst == nullptr) dstBytes = 0;

    extraLines = r.extraLines;
    const u64 R = inputRowBytes;
    const u32 order = f.fieldOrder;
    u64 second;
    // Distance between the starts of the two fields. Fields stored apart are a whole field plus
    // the host's gap from each other; interleaved ones are one line apart. For type 64 the start
    // lies in the 2-bit plane, whose lines take a quarter of the stride, hence R / 4.
    if (order == 4 || order == 8) {
        second = (static_cast<u64>(r.height) + r.extraLines) * R;
        if (f.componentType == 64) second += second / 4;
        second += inputFieldOffset;
    } else {
        second = f.componentType == 64 ? R / 4 : R;
    }
    inputSecondField = static_cast<i32>(second);
    // The field coded first is not always the one at src: in these cases the one at the second
    // position goes out first. A single-field raster ignores this and starts at src.
    const bool swap = order == 8 || (f.signalStandard == 2 && order == 1);
    const bool twoFields = r.fieldCount == 2;
    const u8* first = (twoFields && swap) ? src + second : src;
    const u8* secondStart = swap ? src : src + second;

    JpegError_t result = kJpegOk;
    EncodeField(first, dst, dstBytes, &out, 1, 0, &result);
    if (result != kJpegOk) {
        out = 0;
        return lastError = result;
    }
    const u32 firstBytes = out;
    previousFieldBytes = firstBytes;
    // The order matters: the second field's header copies the quantisers, so the new scale must be
    // installed before that field is coded. The first field uses what the previous frame, or the
    // set-up, left installed.
    UpdateRateControl(firstBytes);
    InstallQuantizers();
    // The size is known only after coding, so the two size slots of the header are filled in
    // afterwards, both with the same padded size.
    PutBig32(dst + 12, firstBytes);
    PutBig32(dst + 16, firstBytes);
    if (!twoFields) return lastError = kJpegOk;

    // EncodeField clears extraLines once it has used it, so it is set again for the second field.
    extraLines = r.extraLines;
    EncodeField(secondStart, dst + firstBytes, dstBytes - firstBytes, &out, 2, firstBytes, &result);
    if (result != kJpegOk) {
        out = 0;
        return lastError = result;
    }
    // out now covers both fields; the rate control and the header need the second one alone.
    const u32 s2 = out - firstBytes;
    UpdateRateControl(s2);
    InstallQuantizers();
    PutBig32(dst + firstBytes + 12, s2);
    PutBig32(dst + firstBytes + 16, s2);
    // Goes into the header of the next frame's first field.
    previousFieldBytes = s2;
    return lastError = kJpegOk;
}

void CJpegEngine::EncodeField(const u8* fieldStart, u8* dst, u32 dstBytes, u32* outBytes, u32 fieldIndex,
                              u32 frameBytesBefore, JpegError_t* result) {
    BeginBitWriter(nullptr, nullptr);
    // Each field is a JPEG image of its own, so DC prediction starts again from 0.
    dcPredictors[0] = dcPredictors[1] = dcPredictors[2] = 0;
    const UncompressedFormat_t& f = *format;
    const ResolutionRaster_t& r = *activeRaster;
    // The header is written without further checks, so all 676 bytes must fit: 93 + 2 * 65 for the
    // tables + 420 + 33.
    if (dstBytes < kFieldHeaderBytes) {
        *result = kJpegFrameTooLarge;
        return;
    }

    // Header.
    const u32 lines = static_cast<u32>(r.height) + static_cast<u32>(extraLines);
    u8* p = dst;
    std::memcpy(p, kFieldPrefixTemplate, kFieldPrefixBytes);
    PutBig32(p + 31, previousFieldBytes);
    p[35] = resolutionId;
    p[36] = f.signalStandard == 2 ? 1 : 2;
    p += kFieldPrefixBytes;
    *p++ = 0x00;
    // Entries go out one byte each in stored order. A DQT segment lists them in zig-zag order, so
    // the quantiser arrays must hold that order and values up to 255.
    for (u32 k = 0; k < 64; ++k) *p++ = static_cast<u8>(quantLuma[k]);
    *p++ = 0x01;
    for (u32 k = 0; k < 64; ++k) *p++ = static_cast<u8>(quantChroma[k]);
    std::memcpy(p, kFieldDhtSegment, kFieldDhtBytes);
    p += kFieldDhtBytes;
    std::memcpy(p, kFieldFrameScanTemplate, kFieldFrameScanBytes);
    // Height and width of SOF0 follow its marker, length and precision byte, at offsets 5 and 7.
    PutBig16(p + 5, lines);
    PutBig16(p + 7, r.width);
    p += kFieldFrameScanBytes;
    *outBytes += kFieldHeaderBytes;

    // An MCU covers 16 x 8 pixels, and partial ones are rounded up: 243 lines give 31 rows.
    const u32 mcuRowsOfField = (lines + 7) / 8;
    const u32 mcuColumns = (static_cast<u32>(r.width) + 15) / 16;
    extraLines = 0;

    // Cursors.
    const u64 R = inputRowBytes;
    const bool type64 = f.componentType == 64;
    const u64 H2 = lines / 2;
    // Size of one field's 2-bit plane, which lies in front of the 8-bit plane: 544 lines at a
    // stride of 3840 give 522240 bytes.
    const u64 P = type64 ? R * H2 / 2 : 0;
    const bool separate = f.fieldOrder == 4 || f.fieldOrder == 8;
    u64 offC, t1, t2;
    // t1 and t2 bring C to the next MCU row. The MCU loop itself covers one stride, and 3 * t1 +
    // t2 is added, so interleaved fields advance R + 12R + 3R = 16R, which is 8 lines at a pitch
    // of two strides. The other layouts advance 8R, and one frame stored as two separate fields
    // 4R, four lines from each.
    if (r.fieldCount != 2) {
        if (separate) {
            offC = P / 2; t1 = R; t2 = 0;
        } else {
            offC = P; t1 = 2 * R; t2 = R;
        }
    } else if (separate) {
        offC = P; t1 = 2 * R; t2 = R;
    } else {
        // The field that starts one line down has fieldStart only R / 4 into the 2-bit plane, but
        // its 8-bit data is a full R down. The extra 3 * R / 4 makes up the difference.
        const bool d = type64 && ((fieldIndex == 1 && f.signalStandard == 2) ||
                                  (fieldIndex == 2 && f.signalStandard == 8));
        offC = 2 * P + (d ? 3 * R / 4 : 0); t1 = 4 * R; t2 = 3 * R;
    }
    const u8* C = fieldStart + offC;
    const u8* C2 = fieldStart;
    const i32 ps = PixelSizeFactor(f.componentType, f.colorSpace);
    const bool v210 = f.componentType == 1024;
    const bool v210Tail = v210 && compInfo != nullptr && compInfo->activeWidth % 48 != 0;

    BeginBitWriter(p, dst + dstBytes);
    const float* quantF[2] = {quantLumaF, quantChromaF};
    // The reciprocals are rebuilt for each field because the quantisers change between fields. If
    // either table has no such form, the transform object does the work instead.
    const bool ownTransform = noSSE2 == 0 && IsEngineLeeTransform(*forwardDCT) &&
                              fdct_fast::MakeQuantReciprocals(quantLumaF, &encodeReciprocals[0]) &&
                              fdct_fast::MakeQuantReciprocals(quantChromaF, &encodeReciprocals[1]);
    i16* const y0 = encodeBlocks;
    i16* const y1 = encodeBlocks + 64;
    i16* const cb = encodeBlocks + 128;
    i16* const cr = encodeBlocks + 192;
    // The SSE2 8-bit 4:2:2 formatter in the engine's layout: its walk planned
    // once for the field.
    DCTInputCall_t engineCall;
    // These settings must match those of the per-MCU call below, since the planned walk replaces
    // that call.
    engineCall.blankFill = 0;
    engineCall.noLevelShift = 0;
    engineCall.halvesStacked = 1;
    yuv8::Walk422 walk;
    const bool ownWalk = noSSE2 == 0 && typeid(*inputFormatter) == typeid(COptDCTInputFormatter_YUV_UCHAR) &&
                         yuv8::PlanWalk422(*inputFormatter, engineCall, &walk);
    // Samples that are bytes less 128 need no range check in the kernel, and
    // their quantised coefficients lie within -1024..1024.
    const bool byteSamples = ownWalk && walk.bytes;
    u64 (*const lee)(const i16*, i16*, const fdct_fast::QuantReciprocals&) =
        byteSamples ? &fdct_fast::LeeQuantisedBytes : &fdct_fast::LeeQuantised;
    for (u32 row = 0; row < mcuRowsOfField; ++row) {
        const u8* rowStart = C;
        for (u32 i = 0; i < mcuColumns; ++i) {
            DCTInputCall_t call;
            call.blankFill = 0;
            call.noLevelShift = 0;
            call.halvesStacked = 1;
            call.secondPlane = C2;
            call.firstPlane = C;
            // Sixteen pixels do not fill whole 32-bit words here, so an MCU can start inside one.
            // The bit offsets run 0, 20, 10 and then repeat every three MCUs.
            const u32 phase = ((2 * i) % 3) * 10;
            call.v210Phase = phase;
            if (ownWalk) {
                yuv8::FormatMcuByWalk(walk, C, encodeBlocks);
            } else if (inputFormatter->FormatBlocks(C, encodeBlocks, 0, 1, &call) != 0) {
                *result = kJpegNotSupported;
                return;
            }
            if (ownTransform) {
                // The class's coefficients, by the encoder's own kernel.
                const u64 nonZero[4] = {lee(y0, y0, encodeReciprocals[0]), lee(y1, y1, encodeReciprocals[0]),
                                        lee(cb, cb, encodeReciprocals[1]), lee(cr, cr, encodeReciprocals[1])};
                // The masks must stay in the block order Y0, Y1, Cb, Cr. The kernel has already
                // quantised the blocks in place.
                EncodeLayoutMcu(encodeBlocks, nonZero, byteSamples);
            } else if (noSSE2 != 0) {
                forwardDCT->Transform(encodeBlocks, encodeBlocks, 1, kBlockComponents, quantF);
                // On this path quantisation happens inside the coder; the SSE2 branch below codes
                // blocks that the transform has already quantised.
                QuantizeAndEncodeBlock(y0, 0);
                QuantizeAndEncodeBlock(y1, 0);
                QuantizeAndEncodeBlock(cb, 1);
                QuantizeAndEncodeBlock(cr, 2);
            } else {
                forwardDCT->Transform(encodeBlocks, encodeBlocks, 1, kBlockComponents, quantF);
                EncodeLumaBlock(y0);
                EncodeLumaBlock(y1);
                EncodeChromaBlock(cb, 1);
                EncodeChromaBlock(cr, 2);
            }
            // The writer drops data silently once full, so the flag is tested after each MCU to
            // stop early.
            if (writerOverflow != 0) {
                *result = kJpegFrameTooLarge;
                return;
            }
            if (v210) {
                // The steps 40, 44, 44 add up to 128 bytes, exactly 48 pixels, and keep C on the
                // word where each phase begins.
                C += phase == 0 ? 40 : 44;
            } else {
                C += 16 * ps;
                // The 2-bit plane holds a quarter of the bytes of the 8-bit plane for the same
                // pixels.
                C2 += 4 * ps;
            }
        }
        // With a width that is no multiple of 48 the MCU steps end short of the padded line: 1280
        // pixels advance 3412 bytes of 3456. Adding the row excess would leave C 44 bytes behind,
        // so it is set from the row start.
        if (v210Tail) {
            C = rowStart + R;
        } else {
            C += inputRowExcess;
            C2 += inputRowExcess / 4;
        }
        C += 3 * t1 + t2;
        C2 += 3 * t1 / 4 + t2 / 4;
    }

    // Pending bits, padding and EOI are written here and can still overflow, so the flag is tested
    // once more. entropyBytes is added only after this call, when it is final.
    EndField(frameBytesBefore, kFieldHeaderBytes);
    if (writerOverflow != 0) {
        *result = kJpegFrameTooLarge;
        return;
    }
    *outBytes += entropyBytes;
}
