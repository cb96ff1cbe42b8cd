#include "plugin/cm_codec.h"

#include <new>

#include "formats/attributes.h"
#include "formats/codec_capabilities.h"
#include "formats/compression_capabilities.h"
#include "raster/transmogrifier.h"

CCMCodec::CCMCodec(ITLKUnknown* outer)
    : CCMUnknown(outer),
      transmogrifier(nullptr),
      operation(CodecOperation_None),
      formats(new HostFormats_t{}),
      capabilities(nullptr) {}

CCMCodec::CCMCodec() : CCMCodec(nullptr) {}

CCMCodec::~CCMCodec() {
    delete capabilities;
    capabilities = nullptr;
    intermediateBuffer = nullptr;
    delete transmogrifier;
    transmogrifier = nullptr;
}

TLKResult CCMCodec::InitializeInstance(ITLKUnknown* hostObject) {
    if (hostObject == nullptr) return TLK_E_INVALIDARG;
    InterfacePtr<IComponentFactory> factory;
    const TLKResult query = hostObject->QueryInterface(IID_ComponentFactory, factory.Out());
    // A positive answer is one of the host's success codes (TLKSucceeded),
    // here as at every other host call: returning it would leave a living
    // component without its intermediate buffer and its debug channels.
    if (!TLKSucceeded(query)) return query;
    if (factory.IsNull()) return TLK_E_POINTER;
    host = hostObject;
    const TLKResult created = factory->CreateInstance(CLSID_IntermediateBuffer, nullptr, IID_Buffer,
                                                      intermediateBuffer.Out());
    if (!TLKSucceeded(created)) return created;
    // Every frame needs the buffer; a success without one counts as a null pointer.
    if (intermediateBuffer.IsNull()) return TLK_E_POINTER;
    return CCMUnknown::InitializeInstance(hostObject);
}

void CCMCodec::AdoptTransmogrifier(CTransmogrifier* created) {
    delete transmogrifier;
    transmogrifier = created;
}

u32 CCMCodec::SetInputOutputDataFormats(IDataFormat* in, IDataFormat* out) {
    if (in == nullptr || out == nullptr) return 1;
    if (in->IsValid() != 1 || out->IsValid() != 1) return 23;

    _tlkBool outMetadata = tlkFalse, inMetadata = tlkFalse;
    _tlkBool inCompressed = tlkFalse, outCompressed = tlkFalse;
    out->GetTypedProperty(DFA_IsMetadata, &outMetadata);
    in->GetTypedProperty(DFA_IsMetadata, &inMetadata);
    in->GetTypedProperty(DFA_IsCompressed, &inCompressed);
    out->GetTypedProperty(DFA_IsCompressed, &outCompressed);

    if (outMetadata == 1 || inMetadata == 1) {
        // No codec of this library has an identity (GetCodecID answers 3),
        // so no metadata operation is ever configured: an answer of 0 is
        // refused as not supported too.
        GUID identity = GUID_NULL_VALUE;
        const u32 answer = GetCodecID(&identity);
        const u32 refusal = answer != 0 ? answer : 3;
        DebugMessage(1, refusal == 3 ? "Operation not supported\n" : "Invalid parameter\n");
        return refusal;
    }

    const bool inIsCompressed = inCompressed == 1;
    const bool outIsCompressed = outCompressed == 1;
    if (inIsCompressed == outIsCompressed) {
        DebugMessage(1, "SetInputOutputDataFormats: Invalid Codec operation\n");
        return 1;
    }

    if (inIsCompressed) {
        operation = CodecOperation_Decode;
        const u32 r = TranslateDecodeParameters(in, out);
        if (r != 0) {
            DebugMessage(1, "Translate Decode Parameters could not be done.\n");
            return r;
        }
    } else {
        operation = CodecOperation_Encode;
        const u32 r = TranslateEncodeParameters(in, out);
        if (r != 0) {
            DebugMessage(1, "Translate Encode Parameters could not be done.\n");
            return r;
        }
    }

    const u32 configured = ConfigureCodec();
    if (configured != 0) {
        DebugMessage(1, "Configure Codec Failed.\n");
        return configured;
    }

    if (transmogrifier == nullptr) {
        DebugMessage(1, "Transmogrifier Set Data Formats Failed.\n");
        return 39;
    }
    // The pair as the translation read it, not a second reading: the
    // transmogrifier lays out the picture the engine was configured for.
    const u32 taken = transmogrifier->SetDataFormats(*formats, CodecOperation_t(operation));
    if (taken != 0) {
        DebugMessage(1, "Transmogrifier Set Data Formats Failed.\n");
        return taken;
    }
    return 0;
}

u32 CCMCodec::Process(IBuffer* in, IBuffer* out) {
    try {
        if (in == nullptr || out == nullptr) {
            DebugMessage(1, "Invalid buffer descriptors\n");
            return 1;
        }
        const bool coding = operation == CodecOperation_Encode || operation == CodecOperation_Decode;
        if (coding && transmogrifier == nullptr) {
            DebugMessage(1, "Transmogrifer not initialized\n");
            return 39;
        }
        // A codec whose last set-up failed refuses the frame in its coding
        // step; the transmogrifier is not run for it.
        const bool ready = !coding || IsReadyForFrames();
        if (operation == CodecOperation_Encode) {
            if (ready) {
                const u32 r = transmogrifier->TransformIn(in, intermediateBuffer.Get());
                if (r != 0) {
                    DebugMessage(1, "Transform uncompressed to codec input could not be done.\n");
                    return r;
                }
            }
            const u32 r = EncodeFrame(intermediateBuffer.Get(), out);
            if (r != 0) {
                DebugMessage(1, "Encode frame failed.\n");
                return r;
            }
            return 0;
        }
        if (operation == CodecOperation_Decode) {
            if (ready) {
                const u32 r = transmogrifier->TransformIn(out, intermediateBuffer.Get());
                if (r != 0) {
                    DebugMessage(1, "Transform uncompressed to codec input could not be done.\n");
                    return r;
                }
            }
            const u32 decoded = DecodeFrame(in, intermediateBuffer.Get());
            if (decoded != 0) {
                DebugMessage(1, "Decode frame failed.\n");
                return decoded;
            }
            const u32 r = transmogrifier->TransformOut(intermediateBuffer.Get(), out);
            if (r != 0) {
                DebugMessage(1, "Transform codec output to uncompressed could not be done.\n");
                return r;
            }
            return 0;
        }
        if (operation == CodecOperation_InsertMetadata || operation == CodecOperation_ExtractMetadata) {
            const bool insert = operation == CodecOperation_InsertMetadata;
            const u32 r = insert ? InsertMetaData(in, out) : ExtractMetaData(in, out);
            if (r == 1) {
                DebugMessage(1, "NULL Buffer passed.\n");
                return 1;
            }
            if (r == 3) {
                DebugMessage(1, insert ? "Insert Meta Data Not Supported.\n"
                                       : "Extract Meta Data Not Supported.\n");
            }
            // A step that is not supported or fails is no success.
            return r;
        }
        DebugMessage(1, "Invalid Codec operation\n");
        return 32;
    } catch (...) {
        try {
            DebugMessage(1, "Codec Operation failed\n");
        } catch (...) {
        }
        return 38;
    }
}

u32 CCMCodec::BuildCapabilities() {
    CodecCapabilities_t description{};
    GetCapabilities(&description);
    InterfacePtr<IComponentFactory> factory;
    const TLKResult query =
        host != nullptr ? host->QueryInterface(IID_ComponentFactory, factory.Out()) : TLK_E_POINTER;
    if (!TLKSucceeded(query) || factory.IsNull()) {
        DebugMessage(1, "CMCodec : Error getting component factory\n");
        return 1;  // nothing built; the next call tries again
    }
    try {
        capabilities = new compression_capabilities(
            factory.Get(), description.compInfoTable, description.compInfoCount, description.classId,
            description.decodeRangeCount > 0, description.encodeRangeCount > 0);
    } catch (const std::bad_alloc&) {
        return 2;
    }
    factory = nullptr;
    if (!capabilities->CreateCDFList()) {
        DebugMessage(1, "CMCodec : Error creating CDF list\n");
        // A build that failed is not run again in the same call: this call
        // answers 1 and the next one builds again. A list with nothing
        // enabled counts as built (every call then answers 29).
        if (!capabilities->IsListBuilt()) return 1;
    }
    return 0;
}

u32 CCMCodec::GetDataFormats(IDataFormat** io) {
    if (capabilities == nullptr) {
        const u32 built = BuildCapabilities();
        if (built != 0) return built;
    }
    return capabilities->GetDataFormats(io);
}

u32 CCMCodec::Reserved88() { return 3; }
u32 CCMCodec::Reserved89() { return 3; }

u32 CCMCodec::CheckCodecIdentity() {
    GUID identity = GUID_NULL_VALUE;
    const u32 answer = GetCodecID(&identity);
    if (answer != 0) {
        DebugMessage(1, "Invalid pointer\n");
        return answer;
    }
    return identity == CODECID_Expected ? 0 : 3;
}

// The codecs of this library have no identity, so these never go further.
u32 CCMCodec::VerifyDataFormat(IDataFormat* format) {
    const u32 identity = CheckCodecIdentity();
    if (identity != 0) return identity;
    return VerifyCDF(format);
}

u32 CCMCodec::SetInputOutputDataFormats(IDataFormat*, IDataFormat*, IDataFormat*) {
    const u32 identity = CheckCodecIdentity();
    if (identity != 0) return identity;
    return 3;
}

u32 CCMCodec::ProcessFrame(IBuffer*, IBuffer*, IBuffer*) {
    const u32 identity = CheckCodecIdentity();
    if (identity != 0) return identity;
    return 3;
}

u32 CCMCodec::EncodeFrame(IBuffer* buffer) {
    const u32 identity = CheckCodecIdentity();
    if (identity != 0) return identity;
    return EncodeFrameDirect(buffer);
}
