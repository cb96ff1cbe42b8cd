// The engine context: construction and destruction, the encode and decode
// set-ups, the per-frame geometry and filter setters, and the error texts.
#include "jpeg/jpeg_engine.h"

#include <cstring>
#include <new>

#include "transform/dct/dct_tables.h"
#include "transform/dct/forward_dct.h"
#include "transform/dct/inverse_dct.h"
#include "transform/dct_input_formatter.h"
#include "transform/dct_output_formatter.h"
#include "transform/processor_features.h"
#include "transform/transform_factory.h"

namespace {

// Builds fixed-width, zero-padded text slots at compile time. The copy loop stops one byte short
// of the slot, so a long text is cut but still ends in a zero.
struct ErrorSlots {
    char text[kJpegErrorCount][kJpegErrorSlotBytes] = {};
    constexpr ErrorSlots(const char* const (&texts)[kJpegErrorCount]) {
        for (u32 c = 0; c < kJpegErrorCount; ++c)
            for (u32 i = 0; texts[c][i] != '\0' && i + 1 < kJpegErrorSlotBytes; ++i)
                text[c][i] = texts[c][i];
    }
};

// The position is the negated error code, so the order must follow the codes and the empty text
// has to keep its place. Too few texts would leave a null pointer and stop the constant
// evaluation.
constexpr const char* kErrorTexts[kJpegErrorCount] = {
    "JPEG Opertion Successful",
    "JPEG Error: SOI not Found",
    "JPEG Error: Invalid Huffman Code found in Stream",
    "JPEG Error: Invalid Video Standard",
    "JPEG Error: Invalid VC ID",
    "JPEG Error: Generated Encode Frame too Large",
    "JPEG Error: Input Buffer Unaligned",
    "JPEG Error: Output Buffer Unaligned",
    "JPEG Error: Invalid Set Row Bytes",
    "JPEG Error: Invalid InterField Gap",
    "",
    "JPEG Error: Error Memory Operation",
    "JPEG Error: Error Threading Not Supported",
    "JPEG Error: Error In Bit Stuffing",
    "JPEG Error: Error Operation Not supported",
    "JPEG Error: Invalid Tent Filter Flag",
    "JPEG Error: Invalid Parameter Code",
    "JPEG Error: Error huffman table reading",
};

constexpr ErrorSlots kErrorSlots{kErrorTexts};

}  // namespace

const char (&JpegErrorTexts)[kJpegErrorCount][kJpegErrorSlotBytes] = kErrorSlots.text;

// Allocation failures are not reported here: the pointers stay null, and the set-up methods and
// SelectResolution check them and return an error.
CJpegEngine::CJpegEngine() {
    // Parameter blocks keep their constructed defaults (single field 1).
    quantLuma = quantLumaStorage;
    quantChroma = quantChromaStorage;
    quantLumaF = quantLumaFStorage;
    quantChromaF = quantChromaFStorage;
    idctOrder = idctOrderStorage;
    for (u32 t = 0; t < 4; ++t) permutedQuant[t] = permutedQuantStorage[t];
    // Natural order is only the starting value; SetDecodeFormat rewrites it to suit the inverse
    // transform it creates.
    for (u32 k = 0; k < 64; ++k) idctOrderStorage[k] = kZigzagToNatural[k];
    // Maps a size s and its extra bits e back to a signed value, the reverse of the encoder's
    // Magnitude. Size s starts at index 2^s - 2, so the ranges adjoin and sizes 1 to 10 fill 2046
    // entries. Size 3 with e = 2 is index 8 and gives 2 - 7 = -5; e = 5 gives 5.
    for (i32 s = 1; s <= 10; ++s)
        for (i32 e = 0; e < (1 << s); ++e)
            magnitudeTable[(1 << s) - 2 + e] =
                static_cast<i16>(e >= (1 << (s - 1)) ? e : e - ((1 << s) - 1));

    BuildHuffmanEncodeTables();

    // Each engine takes its own copy because SelectResolution weights the matrices in place.
    encodeResolutions = new (std::nothrow) EncodeResolution_t[kEncodeResolutionCount];
    if (encodeResolutions != nullptr)
        std::memcpy(encodeResolutions, EncodeResolutionTable, sizeof EncodeResolutionTable);

    // Has to run before the flag is read on the next line.
    CheckProcessorFeatures();
    noSSE2 = ProcessorFeatureFlags.sse2 ? 0 : 1;

    compInfo = new (std::nothrow) CompInfo_t();
    format = new (std::nothrow) UncompressedFormat_t{};
    factory = new (std::nothrow) CTransformFactory();
    // The scalar block coder quantises, the SSE2 forward transform does too:
    // the two must never be paired. Without SSE2 the factory makes the
    // scalar transform, which leaves the coefficients unquantised.
    if (factory != nullptr && noSSE2 != 0) factory->SetUseBase(1);
}

// The engine owns all of these objects, including the transforms and formatters its factory made.
// Deleting a null pointer does nothing, so an engine that was never set up, or only partly, is
// destroyed the same way.
CJpegEngine::~CJpegEngine() {
    delete[] encodeResolutions;
    delete inputFormatter;
    delete forwardDCT;
    delete inverseDCT;
    delete outputFormatter;
    delete compInfo;
    delete format;
    delete factory;
}

// Multiplies a base for the colour space by a factor for the component type; an unknown value of
// either gives 0. Type 1 in space 4 gives 2, the figure SetDecodeFormat also sets for its forced
// output, and type 32 in space 2 gives 4 * 4 = 16.
i32 CJpegEngine::PixelSizeFactor(u32 componentType, u32 colorSpace) {
    i32 base;
    switch (colorSpace) {
    case 1: base = 1; break;
    case 2: base = 4; break;
    case 4: case 8: base = 2; break;
    default: return 0;
    }
    switch (componentType) {
    case 1: case 64: case 1024: return base;
    case 2: case 4: case 8: case 16: return base * 2;
    case 32: return base * 4;
    default: return 0;
    }
}

// Returns kJpegOk in every case, so the caller cannot tell an unknown code by the result, only by
// the empty text. A null buffer or a zero length writes nothing.
JpegError_t CJpegEngine::GetErrorText(JpegError_t code, char* buffer, u32 length) const {
    if (buffer == nullptr || length == 0) return kJpegOk;
    // Valid codes are zero or negative, and negating one gives the slot index. The bounds are
    // tested first so that the index stays inside the table.
    if (code > 0 || code < -static_cast<i32>(kJpegErrorCount - 1)) {
        buffer[0] = '\0';
        return kJpegOk;
    }
    const char* slot = JpegErrorTexts[-code];
    if (length >= kJpegErrorSlotBytes) {
        // The whole slot: the text and the zero bytes after it.
        std::memcpy(buffer, slot, kJpegErrorSlotBytes);
    } else {
        // A short buffer gets a cut text with its own terminator. With length 1 nothing is copied
        // and only the zero is written.
        std::memcpy(buffer, slot, length - 1);
        buffer[length - 1] = '\0';
    }
    return kJpegOk;
}

// The set-ups adjust fields of these copies, so the host's structures stay as they were passed.
void CJpegEngine::CopyFormats(const UncompressedFormat_t* formatIn, const CompInfo_t* compInfoIn) {
    if (format != nullptr && formatIn != nullptr) *format = *formatIn;
    if (compInfo != nullptr && compInfoIn != nullptr) {
        *compInfo = *compInfoIn;
        // The host's text may fill its array, so the last byte is forced to zero.
        compInfo->name[CompInfo_t::kTextSize - 1] = '\0';
        compInfo->family[CompInfo_t::kTextSize - 1] = '\0';
    }
}

// Leaves activeRaster unchanged on an unknown standard, so callers have to check the result before
// using it. It needs a non-null format.
JpegError_t CJpegEngine::SelectActiveRaster() {
    if (format->signalStandard == 2) {
        activeRaster = &raster525;
        return kJpegOk;
    }
    if (format->signalStandard == 8) {
        activeRaster = &raster625;
        return kJpegOk;
    }
    return kJpegInvalidVideoStandard;
}

// Fills the part common to both directions, so SelectActiveRaster and CopyFormats must have run.
// The field order and mcuColumns are left to the caller.
void CJpegEngine::FillFormatterInfo(FormatterInfo_t* info) const {
    const ResolutionRaster_t& r = *activeRaster;
    info->chromaSubSampling = compInfo->chromaSubSampling;
    info->rasterGeometry = format->rasterGeometry;
    info->componentOrder = format->componentOrder;
    info->resolution = format->resolution;
    info->lumaMin = 1;
    info->lumaMax = 254;
    info->chromaMin = 1;
    info->chromaMax = 254;
    info->bitDepth = 8;
    info->rowBytes = 0;
    info->rowBytes2 = 0;
    info->fieldOffset = 0;
    info->lines = static_cast<u16>(r.height + r.extraLines);
    info->width = r.width;
    // Rounds up so that a partial block row counts: 243 lines would give 250 / 8 = 31 rows.
    info->blockRows = static_cast<u16>((info->lines + 7) / 8);
    info->padRows = 0;
    info->chromaFilter = filterFlag;
    info->use601Matrix = 1;
    info->mcuLayout = 8;
    info->singleField = r.fieldCount == 2 ? 0 : 1;
}

// Both directions share dctInfo, so each set-up overwrites what the other left. It reads
// format->fieldOrder, which the caller must already have converted to its internal code.
void CJpegEngine::FillDctInfo(u32 singleField) {
    dctInfo.fieldOrder = format->fieldOrder;
    dctInfo.resolution = format->resolution;
    dctInfo.singleField = singleField;
    dctInfo.directMode = 0;
    dctInfo.blocksPerMcu = 4;
    dctInfo.quantByComponent = 0;
    dctInfo.mismatchControl = 0;
    dctInfo.reorderInput = 0;
    dctInfo.clampCoefficients = 1;
}

JpegError_t CJpegEngine::SetEncodeFormat(const UncompressedFormat_t* formatIn,
                                         const CompInfo_t* compInfoIn) {
    // Cleared first and set again only at the very end, so each early return leaves the engine
    // marked as not ready to encode.
    encodeReady = 0;
    if (format == nullptr || compInfo == nullptr || factory == nullptr || formatIn == nullptr ||
        compInfoIn == nullptr)
        return lastError = kJpegMemoryOperation;
    CopyFormats(formatIn, compInfoIn);
    UncompressedFormat_t& f = *format;
    const u32 id = compInfo->vcId & 0xFF;
    if (IsEncodedSingleFieldId(id)) {
        f.fieldOrder = 1;
        f.resolution = 1;
        if (f.rasterGeometry != 4 && f.componentType != 1) f.componentType = 1;
        inputInfo.fieldOrder = 1;
    } else {
        if (f.signalStandard != 2 && f.signalStandard != 8) return lastError = kJpegInvalidVideoStandard;
        // The formatter needs the host's own field order, so it is saved before the next line
        // replaces it with the encoder's code.
        inputInfo.fieldOrder = f.fieldOrder;
        f.fieldOrder = EncodeFieldOrderCode(f.fieldOrder, f.signalStandard);
    }
    // The single-field branch has not checked the standard, so for those ids an unsupported one is
    // caught here.
    if (SelectActiveRaster() != kJpegOk) return lastError = kJpegInvalidVideoStandard;
    alternateOrder = (f.componentOrder == 1 || f.componentOrder == 8) ? 0 : 1;

    delete forwardDCT;
    forwardDCT = factory->CreateForwardDCT8();
    delete inputFormatter;
    inputFormatter = factory->CreateInputFormatter(f.componentType, f.colorSpace);
    // Both old objects are already deleted and replaced by now, so a failure leaves null or new
    // pointers, never stale ones.
    if (forwardDCT == nullptr || inputFormatter == nullptr) return lastError = kJpegMemoryOperation;

    FillFormatterInfo(&inputInfo);
    // An MCU is 16 pixels wide, and a partial one counts as whole: 720 pixels give 45 columns.
    inputInfo.mcuColumns = static_cast<u16>((activeRaster->width + 15) / 16);

    dctInfo.flagA = 2;
    FillDctInfo(1);
    forwardDCT->SetParameters(dctInfo);
    inputFormatter->SetParameters(inputInfo);
    // The formatter's own strides and field offset follow the host buffer.
    inputFormatter->SetLineStrides(inputRowBytes);
    inputFormatter->SetFieldOffset(inputFieldOffset);

    // A formatter that refuses these parameters refuses every picture: ask it
    // once, with no MCU to format, so that the set-up fails instead.
    DCTInputCall_t probe;
    probe.halvesStacked = 1;
    if (inputFormatter->FormatBlocks(encodeBlocks, encodeBlocks, 0, 0, &probe) != 0)
        return lastError = kJpegNotSupported;
    encodeReady = 1;
    return lastError = kJpegOk;
}

JpegError_t CJpegEngine::SetDecodeFormat(const UncompressedFormat_t* formatIn,
                                         const CompInfo_t* compInfoIn) {
    encodeReady = 0;
    if (format == nullptr || compInfo == nullptr || factory == nullptr || formatIn == nullptr ||
        compInfoIn == nullptr)
        return lastError = kJpegMemoryOperation;
    CopyFormats(formatIn, compInfoIn);
    UncompressedFormat_t& f = *format;
    const u32 id = compInfo->vcId & 0xFF;
    singleFieldId = IsSingleFieldId(id) ? 1 : 0;
    if (singleFieldId != 0) {
        f.fieldOrder = 1;
        // Decoded in place (raster geometry 4) the picture is the one the
        // host's size names, so it is decoded at that size; otherwise the
        // transmogrifier resizes the full-size picture.
        if (f.rasterGeometry != 4) f.resolution = 1;
        if (f.rasterGeometry != 4 && f.componentType != 1 && f.componentType != 64)
            f.componentType = 1;
        outputInfo.fieldOrder = 1;
    } else if (f.signalStandard == 8 || IsDecodedWith625Mapping(id)) {
        if (f.signalStandard != 2 && f.signalStandard != 8) return lastError = kJpegInvalidVideoStandard;
        f.fieldOrder = DecodeFieldOrderCode(f.fieldOrder, true, f.resolution);
        outputInfo.fieldOrder = f.fieldOrder;
    } else if (f.signalStandard == 2) {
        // Here the output formatter keeps the host's order and only the internal copy is
        // converted, so this line must come first. In the 625 branch above both use the converted
        // code.
        outputInfo.fieldOrder = f.fieldOrder;
        f.fieldOrder = DecodeFieldOrderCode(f.fieldOrder, false, f.resolution);
    } else {
        return lastError = kJpegInvalidVideoStandard;
    }
    alternateOrder = (f.componentOrder == 1 || f.componentOrder == 8) ? 0 : 1;
    noLineDrop = 1;
    if (SelectActiveRaster() != kJpegOk) return lastError = kJpegInvalidVideoStandard;

    delete inverseDCT;
    inverseDCT = factory->CreateInverseDCT8(static_cast<i32>(f.resolution));
    delete outputFormatter;
    // Cleared after the delete, since the creation that follows lies in one of two branches.
    outputFormatter = nullptr;
    forcedUcharOutput = 0;
    if (singleFieldId != 0 && f.colorSpace == 2 && f.rasterGeometry != 4) {
        forcedUcharOutput = 1;
        // For a single-field id in colour space 2 that is not decoded in place, the picture is
        // first written as type 1, colour space 4, at full size. The block guarded by
        // forcedUcharOutput below makes the formatter's parameters agree with this.
        outputFormatter = factory->CreateOutputFormatter(1, 1, 0, 4);
    } else {
        const u32 type = f.componentType == 64 ? 1 : f.componentType;
        outputFormatter = factory->CreateOutputFormatter(type, static_cast<i32>(f.resolution), 0,
                                                         f.colorSpace);
    }
    if (inverseDCT == nullptr || outputFormatter == nullptr) return lastError = kJpegMemoryOperation;

    const ResolutionRaster_t& r = *activeRaster;
    FillFormatterInfo(&outputInfo);
    outputInfo.colorConvertMode = f.colorSpace;
    outputInfo.mcuColumns = r.width;
    bytesPerPixelOut = static_cast<u32>(PixelSizeFactor(f.componentType, f.colorSpace));
    outputInfo.colorConvertEnable = f.colorSpace == 8 ? 1 : 0;

    FillDctInfo(outputInfo.singleField);
    dctInfo.unclampedOutput = 0;
    dctInfo.transposeInput = 0;
    inverseDCT->SetParameters(dctInfo);

    // Has to come after FillFormatterInfo, whose values it overrides, and before Init, which
    // receives them.
    if (forcedUcharOutput != 0) {
        outputInfo.colorConvertMode = 4;
        outputInfo.componentOrder = 2;
        outputInfo.rasterGeometry = 4;
        outputInfo.resolution = 1;
        bytesPerPixelOut = 2;
        outputInfo.colorConvertEnable = 0;
        outputInfo.use601Matrix = 1;
        outputInfo.mcuLayout = 8;
        outputFormatter->SetLineStrides(2 * compInfo->bufferWidth);
    }
    if (outputFormatter->Init(outputInfo) != 0) return lastError = kJpegMemoryOperation;

    if (f.componentType == 64 && (f.fieldOrder == 4 || f.fieldOrder == 8)) {
        // Assumes two bytes per pixel: 486 lines of 720 with two fields give 174960.
        // SetOutputRowBytes later recomputes it from the real stride and gets the same figure for
        // 1440 bytes per row.
        outputPlaneOffset = static_cast<u32>(outputInfo.lines) * outputInfo.width * r.fieldCount / 4;
        outputFormatter->SetFieldOffset(outputPlaneOffset);
        outputPlaneFields = static_cast<u8>(r.fieldCount);
    } else {
        outputPlaneOffset = 0;
        outputPlaneFields = 0;
    }

    // The coefficient order of the inverse transform: natural for the scalar
    // classes, bit-reversed rows and columns for the SSE2 classes.
    const bool scalar = factory->UseBase() != 0;
    // The table must match the class the factory made, or coefficients land in the wrong places.
    // It is rebuilt on each decode set-up.
    for (u32 k = 0; k < 64; ++k) {
        const u32 n = kZigzagToNatural[k];
        idctOrderStorage[k] = static_cast<u16>(scalar ? n : static_cast<u32>(BitReversedIndex[n]));
    }
    return lastError = kJpegOk;
}

JpegError_t CJpegEngine::SetOutputRowBytes(u32 n) {
    if (n != outputRowBytes && singleFieldId == 0 && outputFormatter != nullptr) {
        outputInfo.rowBytes2 = n;
        outputFormatter->Init(outputInfo);
    }
    outputRowBytes = n;
    if (outputFormatter != nullptr) outputFormatter->SetLineStrides(n);
    // For the forced two-byte output the host's value does not apply. The stride is bufferWidth *
    // 2, as in SetDecodeFormat, and replaces the n set just above.
    if (singleFieldId != 0 && format != nullptr && compInfo != nullptr && format->colorSpace == 2 &&
        format->rasterGeometry != 4) {
        outputRowBytes = compInfo->bufferWidth * bytesPerPixelOut;
        if (outputFormatter != nullptr) outputFormatter->SetLineStrides(outputRowBytes);
    }
    // The product is formed in 64 bits so that it cannot overflow before the division. With
    // outputPlaneFields at 0 the offset is 0.
    outputPlaneOffset = static_cast<u32>(static_cast<u64>(outputPlaneFields) * outputInfo.lines *
                                         outputRowBytes / 8);
    if (outputFormatter != nullptr) outputFormatter->SetFieldOffset(outputFieldOffset + outputPlaneOffset);
    return kJpegOk;
}

// The formatter takes a single offset, so the host's offset and the plane offset are added. Both
// are stored, so either can change without losing the other.
JpegError_t CJpegEngine::SetOutputFieldOffset(u32 n) {
    outputFieldOffset = n;
    if (outputFormatter != nullptr) outputFormatter->SetFieldOffset(n + outputPlaneOffset);
    return kJpegOk;
}

// The value is kept even when there is no formatter yet; SetEncodeFormat hands it to the one it
// creates.
JpegError_t CJpegEngine::SetInputRowBytes(u32 n) {
    inputRowBytes = n;
    if (inputFormatter != nullptr) inputFormatter->SetLineStrides(n);
    return kJpegOk;
}

JpegError_t CJpegEngine::SetInputFieldOffset(u32 n) {
    inputFieldOffset = n;
    if (inputFormatter != nullptr) inputFormatter->SetFieldOffset(n);
    return kJpegOk;
}

JpegError_t CJpegEngine::SetFilterFlag(i32 v) {
    // A rejected value leaves the previous flag in force.
    if (v != 0 && v != 1) return lastError = kJpegInvalidFilterFlag;
    // Stored in the engine as well, because FillFormatterInfo copies it into the parameters at
    // every later set-up.
    filterFlag = static_cast<u32>(v);
    inputInfo.chromaFilter = filterFlag;
    if (inputFormatter != nullptr) inputFormatter->SetParameters(inputInfo);
    if (outputFormatter != nullptr) outputFormatter->Init(outputInfo);
    return lastError = kJpegOk;
}
