// The frame decoder: walks the markers of one or two fields (or, for the
// TQS-named resolutions, the headerless fields separated by RST1), places
// each field in the output and runs a scan decoder per field.
//
// Frames are untrusted. Before a field is decoded its geometry is checked
// against the set-up raster (the MCU grid of SOF must lie inside it), the
// host row pitch against the coded line of the output layout, and every byte
// the field will write against the output buffer.
#include <cstdint>
#include <cstring>

#include "jpeg/jpeg_engine.h"
#include "transform/dct_output_formatter.h"
#include "transform/processor_features.h"

namespace {

inline bool Aligned16(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 15) == 0; }

}  // namespace

void CJpegEngine::SetupOutputOffsets() {
    const u32 order = format->fieldOrder;
    fieldsInterleaved = (order == 1 || order == 4 || order == 8) ? 1 : 0;
    pixelShift = (format->colorSpace == 2 && forcedUcharOutput == 0) ? 2 : 1;
    if (format->componentType == 8 || format->componentType == 16) pixelShift += 1;
    resolutionShift = format->resolution == 2 ? 1 : (format->resolution == 4 ? 2 : 0);
    // The coded line is what the row's MCUs advance (whole MCUs, so that a
    // width that is not a multiple of 16 does not shift the rows); without a
    // host stride the lines are as long as the set-up raster's.
    const i32 mcuBytes = (16 << pixelShift) >> resolutionShift;
    const i32 frameLine = mcusPerRow * mcuBytes;
    const i32 rasterLine = static_cast<i32>((outputInfo.width + 15u) / 16u) * mcuBytes;
    if (outputRowBytes != 0) {
        // A host stride further past the coded line than the remainder can
        // hold is refused before anything is written (CheckFieldGeometry);
        // the offsets are then worked out with the coded line instead.
        const bool usable = i64(outputRowBytes) - frameLine <= 32767;
        linePitch = usable ? static_cast<i32>(outputRowBytes) : frameLine;
    } else {
        linePitch = rasterLine > frameLine ? rasterLine : frameLine;
    }
    outputLineRemainder = static_cast<i16>(linePitch - frameLine);
    halfFieldOffset = 0;
    secondFieldOffset = 0;
    const i64 lines = frameHeight - (noLineDrop == 1 ? 0 : extraLines);
    // The layout follows the set-up raster's fields, as the output formatter
    // does, also for a frame that holds fewer (a two-field frame whose
    // comment segments were removed decodes its first field only).
    const i32 layoutFields = LayoutFieldCount();
    // An offset past what the output can be (the host's field offset is
    // taken as given) is refused before anything is written.
    outputOffsetsFit = 1;
    auto offset = [&](i64 bytes) {
        if (bytes < 0 || bytes > 0x7FFFFFFF) {
            outputOffsetsFit = 0;
            return i32(0);
        }
        return static_cast<i32>(bytes);
    };
    if (layoutFields == 2) {
        if (order == 1) {
            secondFieldOffset = linePitch;
            linePitch = offset(2 * i64(linePitch));
        } else if (order == 4 || order == 8) {
            secondFieldOffset = offset(lines * linePitch + outputFieldOffset);
        }
    } else if (resolutionShift == 0) {
        if (order == 4 || order == 8)
            halfFieldOffset = offset(planeClearBytes / 2 + i64(linePitch) * (lines / 2) + outputFieldOffset);
        else if (order == 16 || order == 32)
            halfFieldOffset = offset(i64(linePitch) * (lines / 2));
    }
}

void CJpegEngine::AddToSecondFieldOffset(u32 bytes) {
    const i64 sum = i64(secondFieldOffset) + bytes;
    if (sum > 0x7FFFFFFF) {
        outputOffsetsFit = 0;
        return;
    }
    secondFieldOffset = static_cast<i32>(sum);
}

JpegError_t CJpegEngine::CheckFieldGeometry(const u8* fieldBase) const {
    // The MCU grid of the frame inside the set-up raster's (and inside the
    // fast path's row of 45 MCUs).
    // A frame of another size than the set-up raster is refused: one that
    // does not fill it would leave lines that no frame wrote (test seam:
    // smaller frames decode into the raster's top-left corner).
    const i32 rasterMcus = static_cast<i32>((outputInfo.width + 15u) / 16u);
    const i32 rasterRows = static_cast<i32>((outputInfo.lines + 7u) / 8u);
    if (mcusPerRow < 1 || mcuRows < 1 || mcusPerRow > rasterMcus || mcusPerRow > 45 || mcuRows > rasterRows)
        return kJpegInvalidVcId;
    if (partialFramesForTest == 0 && (mcusPerRow != rasterMcus || mcuRows != rasterRows)) return kJpegInvalidVcId;
    const i32 dropRows = noLineDrop != 0 ? 0 : extraLines / 8;
    const i32 shownRows = mcuRows - dropRows;
    if (shownRows < 1) return kJpegInvalidVcId;

    // A host stride that cannot hold a coded line of the output layout.
    const i64 mcuBytes = (16 << pixelShift) >> resolutionShift;
    const bool v210 = format->componentType == 1024;
    auto lineBytes = [&](i64 mcus) { return v210 ? ((mcus + 2) / 3) * 128 : mcus * mcuBytes; };
    const i64 frameLine = mcusPerRow * mcuBytes;
    if (outputRowBytes != 0 &&
        (i64(outputRowBytes) < lineBytes(rasterMcus) || i64(outputRowBytes) - frameLine > 32767))
        return kJpegInvalidRowBytes;

    // Every byte the field writes, with the scan's own row step.
    const i64 pitch = linePitch;
    i64 s;
    const i32 layoutFields = LayoutFieldCount();
    if (resolutionShift == 1 && layoutFields == 1) s = 3;
    else if (resolutionShift == 2 && layoutFields == 1) s = 1;
    else if (resolutionShift == 2 && layoutFields == 2) s = 3;
    else s = halfFieldOffset != 0 ? 3 : 7;
    const i64 v = components[0].vSampling;
    const i64 rowAdvance = frameLine + s * v * pitch + outputLineRemainder +
                           (secondFieldOffset < linePitch ? secondFieldOffset : 0);
    i64 footprint = s * v * pitch + lineBytes(mcusPerRow);
    const u32 order = format->fieldOrder;
    if (layoutFields == 1 && resolutionShift == 0 && (order == 4 || order == 8)) {
        // One field stored as two: half of each MCU row goes to the second.
        const i64 rasterHalf = pitch * (outputInfo.lines / 2) + outputFieldOffset + outputPlaneOffset;
        footprint += halfFieldOffset > rasterHalf ? halfFieldOffset : rasterHalf;
    }
    const i64 start = fieldBase - frameOutput;
    const i64 capacity = outputLimit - frameOutput;
    if (outputOffsetsFit == 0 || start < 0 || secondFieldOffset < 0 || halfFieldOffset < 0 ||
        start + (shownRows - 1) * rowAdvance + footprint > capacity)
        return kJpegInvalidInterFieldGap;
    return kJpegOk;
}

i32 CJpegEngine::RunScanDecoder() {
    // The fast path serves this system's MCU shape with the tables inside
    // its look-up domain, rows of 4 to 45 MCUs and two shown rows at least;
    // every other scan goes to the general path.
    const i32 dropRows = noLineDrop != 0 ? 0 : extraLines / 8;
    const FrameComponent_t* c = components;
    const bool fastShape = mcusPerRow >= 4 && mcusPerRow <= 45 && mcuRows - dropRows >= 2 &&
                           dcFastForm[0] && dcFastForm[1] && acFastForm[0] && acFastForm[1] &&
                           c[0].dcSelector == 0 && c[0].acSelector == 0 && c[0].quantSelector == 0 &&
                           c[1].dcSelector == 1 && c[1].acSelector == 1 && c[1].quantSelector == 1 &&
                           c[2].dcSelector == 1 && c[2].acSelector == 1 && c[2].quantSelector == 1;
    bool fast = CheckProcessorFeatures();
    if (scanPathForTest == 1) fast = true;
    if (scanPathForTest == 2) fast = false;
    lastScanFast = fast && fastShape ? 1 : 0;
    return lastScanFast != 0 ? DecodeScanSimd() : DecodeScan();
}

JpegError_t CJpegEngine::DecodeFieldAtSos() {
    JpegError_t r = ParseSOS();
    if (r != kJpegOk) return r;
    if (frameGeometryRead == 0) return kJpegInvalidVcId;  // no baseline frame header before the scan
    SetupOutputOffsets();
    const u32 order = format->fieldOrder;
    if (format->componentType == 64 && (order == 4 || order == 8))
        AddToSecondFieldOffset(planeClearBytes / 2);
    const bool secondFirst = (order == 8 && fieldCount == 2) || (format->signalStandard == 2 && order == 1);
    if (fieldsInterleaved == 1 && secondFieldStarted == 0 && secondFirst) outputBase += secondFieldOffset;
    r = CheckFieldGeometry(outputBase);
    // A layout of two fields that this decode fills both of needs a frame of
    // two fields (one without its comment segments has one).
    if (r == kJpegOk && partialFramesForTest == 0 && fieldsInterleaved == 1 && LayoutFieldCount() == 2 &&
        fieldCount != 2)
        r = kJpegInvalidVcId;
    // The second field, where it will go with this field's geometry, before
    // anything is written (its own header is checked again when it comes).
    const bool moveOn = fieldsInterleaved == 1 && secondFieldStarted == 0 && fieldCount == 2;
    u8* const secondBase = secondFirst ? frameOutput : frameOutput + secondFieldOffset;
    if (r == kJpegOk && moveOn) r = CheckFieldGeometry(secondBase);
    // A frame that ends before its second field begins lacks half its
    // picture, however its first field ends: refused before anything is
    // written (the host's picture keeps what it held).
    if (r == kJpegOk && moveOn && SecondFieldAfter(inputCursor) == nullptr) r = kJpegBitStuffing;
    if (r != kJpegOk) return r;
    r = RunScanDecoder();
    // The scan moved the cursor: the marker walk goes on from there.
    inputBytesLeft = static_cast<i32>(inputEnd - inputCursor);
    if (r != kJpegOk) return r;
    ++scansDecoded;
    if (moveOn) {
        // The same from where the scan ended (its data may have held an
        // EOI and SOI of its own).
        const u8* second = SecondFieldAfter(inputCursor);
        if (second == nullptr) return kJpegBitStuffing;
        outputBase = secondBase;
        inputCursor = second;
        inputBytesLeft = static_cast<i32>(inputEnd - inputCursor);
        secondFieldStarted = 1;
    }
    return kJpegOk;
}

const u8* CJpegEngine::SecondFieldAfter(const u8* from) const {
    // The first field's EOI, then the second field's SOI.
    const u32 left = static_cast<u32>(inputEnd - from);
    const u32 eoi = FindMarker(from, left, 0xD9);
    if (eoi >= left) return nullptr;
    const u8* p = from + eoi + 2;
    const u32 rest = static_cast<u32>(inputEnd - p);
    const u32 soi = FindMarker(p, rest, 0xD8);
    return soi < rest ? p + soi + 2 : nullptr;
}

JpegError_t CJpegEngine::ReadHeaderSegments(bool decodeScans) {
    for (;;) {
        const u8 code = NextMarker();
        if (code == 0xD9) return kJpegOk;
        JpegError_t r = kJpegOk;
        switch (code) {
            case 0xC0: r = ParseSOF(); break;
            case 0xC4: r = ParseDht(); break;
            case 0xDB: r = ParseDQT(); break;
            case 0xDD: r = ParseDRI(); break;
            case 0xFE: r = ParseResolutionSegment(); break;
            case 0xDA: r = decodeScans ? DecodeFieldAtSos() : ParseSOS(); break;
            default:
                if (code >= 0xE0 && code <= 0xEF) {
                    r = ParseAPP0();
                } else {
                    inputCursor += 2;
                    inputBytesLeft -= 2;
                }
                break;
        }
        if (r != kJpegOk) return r;
    }
}

JpegError_t CJpegEngine::DecodeHeaderFrame(const u8* src, u32 srcBytes) {
    fieldCount = 1;
    lastError = kJpegOk;
    inputCursor = src;
    inputBytesLeft = static_cast<i32>(srcBytes);
    outputBase = frameOutput;
    secondFieldStarted = 0;
    extraLines = 0;
    frameGeometryRead = 0;
    scansDecoded = 0;
    if (srcBytes < 2 || src[0] != 0xFF || src[1] != 0xD8) return lastError = kJpegSoiNotFound;

    const u8* start = src;
    if (format->fieldOrder == 32) {
        // The second field only: from the first field's APP0 size, when the
        // frame has two fields and the size lies inside it.
        const u32 com = FindMarker(src, srcBytes, 0xFE);
        if (com < srcBytes) {
            inputCursor = src + com;
            inputBytesLeft = static_cast<i32>(srcBytes - com);
            if (ParseResolutionSegment() != kJpegOk) fieldCount = 1;
        }
        if (fieldCount == 2) {
            const u32 app = FindMarker(src, srcBytes, 0xE0);
            if (app < srcBytes) {
                inputCursor = src + app;
                inputBytesLeft = static_cast<i32>(srcBytes - app);
                avi1Found = 0;
                if (ParseAPP0() == kJpegOk && avi1Found != 0) {
                    // A frame that ends before the second field it gives
                    // the place of has none to show.
                    if (avi1FieldBytes >= srcBytes) return lastError = kJpegBitStuffing;
                    start = src + avi1FieldBytes;
                }
            }
        }
    }
    const u32 startBytes = static_cast<u32>(inputEnd - start);
    const u32 soi = FindMarker(start, startBytes, 0xD8);
    if (soi >= startBytes) return lastError = kJpegSoiNotFound;
    inputCursor = start + soi + 2;
    inputBytesLeft = static_cast<i32>(startBytes - soi - 2);
    const JpegError_t r = ReadHeaderSegments(true);
    if (r != kJpegOk) return lastError = r;
    // A frame whose data ends before any scan has written nothing; one whose
    // second field has no scan has written half its picture.
    if (scansDecoded == 0) return lastError = kJpegBitStuffing;
    if (secondFieldStarted != 0 && scansDecoded < 2) return lastError = kJpegBitStuffing;
    return lastError = kJpegOk;
}

JpegError_t CJpegEngine::DecodeHeaderlessFrame(const u8* src, u32 srcBytes) {
    noLineDrop = 1;
    lastError = kJpegOk;
    inputCursor = src;
    inputBytesLeft = static_cast<i32>(srcBytes);
    outputBase = frameOutput;
    secondFieldStarted = 0;
    if (activeRaster == nullptr || (format->signalStandard != 2 && format->signalStandard != 8))
        return lastError = kJpegInvalidVideoStandard;
    if (srcBytes < 2) return lastError = kJpegBitStuffing;
    const ResolutionRaster_t& raster = *activeRaster;
    if (geometryPending == 1) {
        frameHeight = static_cast<i16>(raster.height + raster.extraLines);
        frameWidth = static_cast<i16>(raster.width);
        const i32 h = components[0].hSampling, v = components[0].vSampling;
        if (h < 1 || v < 1) return lastError = kJpegInvalidVcId;
        mcuRows = static_cast<i16>(((frameHeight + 7) / 8 + v - 1) / v);
        mcusPerRow = static_cast<i16>(((frameWidth + 7) / 8 + h - 1) / h);
        fieldCount = raster.fieldCount;
        extraLines = extraLinesSaved = raster.extraLines;
        geometryPending = 0;
    }
    // 8 lines dropped at the top of every field.
    extraLines = extraLinesSaved = raster.extraLines - (format->signalStandard == 2 ? 5 : 8);
    noLineDrop = 0;
    SetupOutputOffsets();
    const u32 order = format->fieldOrder;
    if (format->componentType == 64 && (order == 4 || order == 8))
        AddToSecondFieldOffset(planeClearBytes / 2);
    const bool twoFields = fieldsInterleaved == 1 && fieldCount == 2;
    u8* second = nullptr;
    if (twoFields) {
        const bool inOrder = order == 1 || order == 4;
        outputBase = inOrder ? frameOutput : frameOutput + secondFieldOffset;
        second = inOrder ? outputBase + secondFieldOffset : frameOutput;
    } else if (fieldCount == 2 && order == 32) {
        // The second field only: the data after the fields' RST1.
        const u32 rst = FindMarker(src, srcBytes, 0xD1);
        if (rst < srcBytes) {
            inputCursor = src + rst + 2;
            inputBytesLeft = static_cast<i32>(srcBytes - rst - 2);
        }
    }
    JpegError_t r = CheckFieldGeometry(outputBase);
    if (r == kJpegOk && twoFields) r = CheckFieldGeometry(second);
    if (r == kJpegOk) r = RunScanDecoder();
    if (r == kJpegOk && twoFields) {
        outputBase = second;
        const u32 left = static_cast<u32>(inputEnd - inputCursor);
        const u32 rst = FindMarker(inputCursor, left, 0xD1);
        if (rst >= left) {
            r = kJpegBitStuffing;  // no second field in the frame
        } else {
            inputCursor += rst + 2;
            inputBytesLeft = static_cast<i32>(left - rst - 2);
            r = RunScanDecoder();
        }
    }
    extraLines = raster.extraLines;
    return lastError = r;
}

JpegError_t CJpegEngine::DecodeFrame(const u8* src, u32 srcBytes, u8* dst, u32 dstBytes) {
    if (dst == nullptr || !Aligned16(dst)) return lastError = kJpegOutputUnaligned;
    if (format == nullptr || inverseDCT == nullptr || outputFormatter == nullptr)
        return lastError = kJpegMemoryOperation;
    if (src == nullptr) srcBytes = 0;
    planeClearBytes = 0;
    inputStart = src;
    inputEnd = src + srcBytes;
    outputCapacity = dstBytes;
    outputLimit = dst + dstBytes;

    if (format->componentType == 64) {
        // Ten-bit split planes: the 2-bit plane is cleared, the 8-bit plane
        // follows it.
        if (activeRaster == nullptr) return lastError = kJpegInvalidVideoStandard;
        const u64 lines = u64(activeRaster->height) + activeRaster->extraLines - (headerless != 0 ? 8 : 0);
        const u64 fields = activeRaster->fieldCount;
        const u32 order = format->fieldOrder;
        // The one-field codes decode one field of a two-field raster, or
        // every second line of a one-field raster: one block, whose plane
        // has a row for each of those lines alone.
        const bool oneField = order == 16 || order == 32;
        const u64 clear = oneField ? (fields == 2 ? lines : lines / 2) * (outputRowBytes / 4)
                                   : fields * lines * (outputRowBytes / 4);
        if (order == 1 || oneField) {
            if (clear > dstBytes) return lastError = kJpegInvalidInterFieldGap;
            std::memset(dst, 0, clear);
            dst += clear;
        } else {
            const u64 half = clear / 2;
            const u64 secondAt = half + (fields * lines / 2) * outputRowBytes + outputFieldOffset;
            if (half > dstBytes || secondAt + half > dstBytes) return lastError = kJpegInvalidInterFieldGap;
            std::memset(dst, 0, half);
            std::memset(dst + secondAt, 0, half);
            dst += half;
        }
        planeClearBytes = static_cast<u32>(clear);
    }
    frameOutput = dst;
    return headerless != 0 ? DecodeHeaderlessFrame(src, srcBytes) : DecodeHeaderFrame(src, srcBytes);
}
