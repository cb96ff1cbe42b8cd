// The JPEG codec's steps of a format set-up and of one frame.
#include "plugin/jpeg_codec_setup.h"

#include "formats/accepted_formats.h"
#include "formats/attributes.h"
#include "formats/codec_capabilities.h"
#include "formats/comp_info.h"
#include "formats/engine_errors.h"
#include "plugin/module.h"
#include "plugin/registration.h"
#include "raster/resizing_transmogrifier.h"

namespace {
IOrvuCodecInterface* LibraryImplementorCreator() { return CreateOrvuJPEGCodec(); }

// The codec's raster transmogrifier; null when memory runs out.
CTransmogrifier* LibraryTransmogrifierCreator(ITLKUnknown*) {
    try {
        return new CResizingTransmogrifier;
    } catch (...) {
        return nullptr;
    }
}

ImplementorCreator CurrentImplementorCreator = &LibraryImplementorCreator;
TransmogrifierCreator CurrentTransmogrifierCreator = &LibraryTransmogrifierCreator;

// Reads one buffer attribute; an attribute that cannot be read (or a missing
// buffer) leaves the value as it was.
template <class T>
void ReadBufferAttribute(IBuffer* buffer, const GUID& attribute, T* value) {
    if (buffer != nullptr) buffer->GetTypedProperty(attribute, value);
}
}  // namespace

ImplementorCreator SetImplementorCreator(ImplementorCreator creator) {
    ImplementorCreator previous = CurrentImplementorCreator;
    CurrentImplementorCreator = creator != nullptr ? creator : &LibraryImplementorCreator;
    return previous;
}

TransmogrifierCreator SetTransmogrifierCreator(TransmogrifierCreator creator) {
    TransmogrifierCreator previous = CurrentTransmogrifierCreator;
    CurrentTransmogrifierCreator = creator != nullptr ? creator : &LibraryTransmogrifierCreator;
    return previous;
}

CJpegCodecSetup::CJpegCodecSetup(ITLKUnknown* outer)
    : CCMCodec(outer),
      implementor(nullptr),
      codecOperation(CodecOperation_None),
      ready(0),
      record(nullptr),
      codecHost(nullptr) {
    for (const EngineErrorEntry_t& entry : EngineErrorTable)
        ErrorMap.emplace(entry.engineCode, entry.codecResult);  // the first pair of a code wins
}

CJpegCodecSetup::~CJpegCodecSetup() {
    delete implementor;
    implementor = nullptr;
    ErrorMap.clear();
}

u32 CJpegCodecSetup::MapEngineError(i32 engineCode) const {
    if (engineCode == 0) return 0;
    const auto found = ErrorMap.find(engineCode);
    // A failure of the engine reaches the host as a failure, also for a code
    // that has no pair.
    if (found == ErrorMap.end() || found->second == 0) return 36;
    return found->second;
}

u32 CJpegCodecSetup::ConfigureCodec() {
    if (implementor == nullptr) {
        implementor = CurrentImplementorCreator();
        if (implementor == nullptr) {
            DebugMessage(1, "JPEG: Couldnt Create the implementor\n");
            return 25;
        }
    }
    const i32 r = implementor->Initialize(&formats->uncompressed, record, codecOperation);
    if (r != 0) return MapEngineError(r);
    ready = 1;
    if (!HasTransmogrifier()) {
        CTransmogrifier* created = CurrentTransmogrifierCreator(codecHost);
        if (created == nullptr) {
            ready = 0;
            return 2;
        }
        AdoptTransmogrifier(created);
    }
    // The coded raster the transmogrifier lays out must be the one the
    // engine now decodes or encodes.
    transmogrifier->ExpectCodedRaster(record);
    return 0;
}

u32 CJpegCodecSetup::CodeFrame(IBuffer* src, IBuffer* dst, u32 direction) {
    const bool encode = direction == CodecOperation_Encode;
    void* srcData = nullptr;
    void* dstData = nullptr;
    ReadBufferAttribute(src, BDA_DataPointer, &srcData);
    ReadBufferAttribute(dst, BDA_DataPointer, &dstData);
    if (ready == 0 || implementor == nullptr) {
        DebugMessage(1, "JPEG: Codec Not Ready\n");
        return 35;
    }
    if (srcData == nullptr || dstData == nullptr) {
        DebugMessage(1, encode ? "JPEG: Invalid parameter to encode frame\n"
                               : "JPEG: Invalid parameter to decode frame\n");
        return 1;
    }
    IBuffer* picture = encode ? src : dst;
    tlk_ulong rowBytes = 0, srcSize = 0, dstSize = 0, fieldOffset = 0;
    ReadBufferAttribute(picture, BDA_RowBytes, &rowBytes);
    ReadBufferAttribute(src, BDA_DataSize, &srcSize);
    ReadBufferAttribute(dst, BDA_DataSize, &dstSize);
    ReadBufferAttribute(picture, BDA_FieldOffset, &fieldOffset);
    u8* const from = static_cast<u8*>(srcData);
    u8* const to = static_cast<u8*>(dstData);
    u32 written = 0;
    i32 r;
    if (encode) {
        implementor->SetInputRowBytes(rowBytes);
        implementor->SetInputFieldOffset(fieldOffset);
        r = implementor->EncodeFrame(from, to, srcSize, dstSize, &written);
    } else {
        implementor->SetOutputRowBytes(rowBytes);
        implementor->SetOutputFieldOffset(fieldOffset);
        r = implementor->DecodeFrame(from, to, srcSize, dstSize);
    }
    if (r != 0) {
        DebugPrintf(1, encode ? "JPEG:Codec Encode Error %d\n" : "JPEG:Codec Decode Error %d\n", r);
        return MapEngineError(r);
    }
    if (encode) {
        // The compressed frame's size on the output buffer.
        dst->SetNumericProperty(BDA_3138C9DF, tlk_ulong(written));
        dst->SetNumericProperty(BDA_2F1D275D, tlk_ulong(written));
        dst->SetNumericProperty(BDA_0E211E18, tlk_ulong(0));
        dst->SetNumericProperty(BDA_03390725, tlk_ulong(0));
    }
    return 0;
}

u32 CJpegCodecSetup::EncodeFrame(IBuffer* src, IBuffer* dst) {
    return CodeFrame(src, dst, CodecOperation_Encode);
}

u32 CJpegCodecSetup::DecodeFrame(IBuffer* src, IBuffer* dst) {
    return CodeFrame(src, dst, CodecOperation_Decode);
}

u32 CJpegCodecSetup::TranslateParameters(IDataFormat* uncompressed, IDataFormat* compressed,
                                          u32 chosenOperation) {
    codecOperation = chosenOperation;
    if (ModuleInitialized == 0) {
        DebugMessage(1, "HDCodec:Codec not initialized\n");
        return 30;
    }
    // One reading of both formats for the whole set-up: an attribute the
    // host does not give holds its default, never an earlier set-up's value.
    ReadHostFormats(compressed, uncompressed, formats.get());
    // The table's masks take a value with several bits, while the engine and
    // the raster would each read another layout from it: each compared
    // attribute must name one value of its enumeration (0, an attribute not
    // given, names none).
    const UncompressedFormat_t& u = formats->uncompressed;
    const bool accepted = NamesOneValuePerField(u) && IsAcceptedUncompressedFormat(u);

    const u32 vcId = formats->compressed.vcId;
    const u32 signalStandard = formats->compressed.signalStandard;
    const CompInfo_t* matching = FindCompInfoRecord(vcId, signalStandard);
    if (matching == nullptr) return 23;  // the previously selected record stays
    record = matching;
    return accepted ? 0 : 23;
}

u32 CJpegCodecSetup::TranslateEncodeParameters(IDataFormat* uncompressed, IDataFormat* compressed) {
    return TranslateParameters(uncompressed, compressed, CodecOperation_Encode);
}

u32 CJpegCodecSetup::TranslateDecodeParameters(IDataFormat* compressed, IDataFormat* uncompressed) {
    return TranslateParameters(uncompressed, compressed, CodecOperation_Decode);
}

u32 CJpegCodecSetup::GetCapabilities(CodecCapabilities_t* out) {
    if (out == nullptr) return 1;
    out->classId = CLASSID_JPEGCodecComponent;
    out->compInfoCount = kCompInfoCount;
    out->formatCount = kAcceptedFormatCount;
    out->encodeRangeCount = kEncodeCapabilityRangeCount;
    out->decodeRangeCount = kDecodeCapabilityRangeCount;
    out->compInfoTable = CompInfoTable;
    out->formatTable = AcceptedFormatTable;
    out->encodeRanges = EncodeCapabilityRanges;
    out->decodeRanges = DecodeCapabilityRanges;
    return 0;
}
