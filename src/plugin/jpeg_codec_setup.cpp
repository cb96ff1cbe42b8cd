// The JPEG codec's steps of a format set-up and of one frame.
#include "formats/attributes.h"
#include "plugin/jpeg_codec_component.h"
#include "raster/transmogrifier.h"

namespace {
IOrvuCodecInterface* LibraryImplementorCreator() { return CreateOrvuJPEGCodec(); }

// The raster transmogrifier of the library is not part of it yet: creating
// one fails as an allocation would.
CTransmogrifier* LibraryTransmogrifierCreator(ITLKUnknown*) { return nullptr; }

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

u32 CCMOrvuJPEGCodec::ConfigureCodec() {
    if (implementor == nullptr) {
        implementor = CurrentImplementorCreator();
        if (implementor == nullptr) {
            DebugMessage(1, "JPEG: Couldnt Create the implementor\n");
            return 25;
        }
    }
    const i32 r = implementor->Initialize(format, record, codecOperation);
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
    return 0;
}

u32 CCMOrvuJPEGCodec::EncodeFrame(IBuffer* src, IBuffer* dst) {
    void* srcData = nullptr;
    void* dstData = nullptr;
    ReadBufferAttribute(src, BDA_DataPointer, &srcData);
    ReadBufferAttribute(dst, BDA_DataPointer, &dstData);
    if (ready == 0 || implementor == nullptr) {
        DebugMessage(1, "JPEG: Codec Not Ready\n");
        return 35;
    }
    if (srcData == nullptr || dstData == nullptr) {
        DebugMessage(1, "JPEG: Invalid parameter to encode frame\n");
        return 1;
    }
    tlk_ulong rowBytes = 0, srcSize = 0, dstSize = 0, fieldOffset = 0;
    ReadBufferAttribute(src, BDA_RowBytes, &rowBytes);
    ReadBufferAttribute(src, BDA_DataSize, &srcSize);
    ReadBufferAttribute(dst, BDA_DataSize, &dstSize);
    ReadBufferAttribute(src, BDA_FieldOffset, &fieldOffset);
    implementor->SetInputRowBytes(rowBytes);
    implementor->SetInputFieldOffset(fieldOffset);
    u32 written = 0;
    const i32 r = implementor->EncodeFrame(static_cast<u8*>(srcData), static_cast<u8*>(dstData),
                                           srcSize, dstSize, &written);
    if (r == 0) {
        dst->SetNumericProperty(BDA_3138C9DF, tlk_ulong(written));
        dst->SetNumericProperty(BDA_2F1D275D, tlk_ulong(written));
        dst->SetNumericProperty(BDA_0E211E18, tlk_ulong(0));
        dst->SetNumericProperty(BDA_03390725, tlk_ulong(0));
        return 0;
    }
    DebugPrintf(1, "JPEG:Codec Encode Error %d\n", r);
    return MapEngineError(r);
}

u32 CCMOrvuJPEGCodec::DecodeFrame(IBuffer* src, IBuffer* dst) {
    void* srcData = nullptr;
    void* dstData = nullptr;
    ReadBufferAttribute(src, BDA_DataPointer, &srcData);
    ReadBufferAttribute(dst, BDA_DataPointer, &dstData);
    if (ready == 0 || implementor == nullptr) {
        DebugMessage(1, "JPEG: Codec Not Ready\n");
        return 35;
    }
    if (srcData == nullptr || dstData == nullptr) {
        DebugMessage(1, "JPEG: Invalid parameter to decode frame\n");
        return 1;
    }
    tlk_ulong rowBytes = 0, srcSize = 0, dstSize = 0, fieldOffset = 0;
    ReadBufferAttribute(dst, BDA_RowBytes, &rowBytes);
    ReadBufferAttribute(src, BDA_DataSize, &srcSize);
    ReadBufferAttribute(dst, BDA_DataSize, &dstSize);
    ReadBufferAttribute(dst, BDA_FieldOffset, &fieldOffset);
    implementor->SetOutputRowBytes(rowBytes);
    implementor->SetOutputFieldOffset(fieldOffset);
    const i32 r = implementor->DecodeFrame(static_cast<u8*>(srcData), static_cast<u8*>(dstData),
                                           srcSize, dstSize);
    if (r == 0) return 0;
    DebugPrintf(1, "JPEG:Codec Decode Error %d\n", r);
    return MapEngineError(r);
}

u32 CCMOrvuJPEGCodec::TranslateEncodeParameters(IDataFormat*, IDataFormat*) {
    codecOperation = CodecOperation_Encode;
    return 3;
}

u32 CCMOrvuJPEGCodec::TranslateDecodeParameters(IDataFormat*, IDataFormat*) {
    codecOperation = CodecOperation_Decode;
    return 3;
}

u32 CCMOrvuJPEGCodec::GetCapabilities(CodecCapabilities_t*) { return 3; }
