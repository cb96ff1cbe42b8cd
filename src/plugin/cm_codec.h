// CCMCodec: the host-facing life cycle of a codec component. It answers the
// codec operations of ICodec (negotiate a format pair, process one frame,
// hand out the supported compressed formats), owns the raster transmogrifier
// and the intermediate buffer object through which frames pass, and leaves
// the codec-specific steps to the derived codec.
#pragma once

#include <memory>

#include "formats/host_formats.h"
#include "platform/interfaces.h"
#include "plugin/cm_unknown.h"

class CTransmogrifier;
class compression_capabilities;
struct CodecCapabilities_t;

// The identity a codec must answer from GetCodecID before the metadata and
// direct-encode entry points go on.
inline constexpr GUID CODECID_Expected = MakeGuid("2C02379F-2117-4007-AC96-DDE01F0C902E");

class CCMCodec : public CCMUnknown {
public:
    explicit CCMCodec(ITLKUnknown* outer);
    CCMCodec();
    ~CCMCodec() override;

    TLKResult InitializeInstance(ITLKUnknown* host) override;  // 1

    // Steps of the derived codec. A translation reads the pair of formats
    // once, into `formats`, which the transmogrifier is then given.
    virtual u32 EncodeFrame(IBuffer* src, IBuffer* dst) = 0;                                  // 7
    virtual u32 DecodeFrame(IBuffer* src, IBuffer* dst) = 0;                                  // 8
    virtual u32 TranslateEncodeParameters(IDataFormat* uncompressed, IDataFormat* compressed) = 0;  // 9
    virtual u32 TranslateDecodeParameters(IDataFormat* compressed, IDataFormat* uncompressed) = 0;  // 10
    virtual u32 ConfigureCodec() = 0;                                                          // 11
    virtual u32 GetCapabilities(CodecCapabilities_t* out) = 0;                                 // 12
    virtual u32 TranslateInsertMetaDataParameters(IDataFormat* in, IDataFormat* out) = 0;      // 13
    virtual u32 TranslateExtractMetaDataParameters(IDataFormat* in, IDataFormat* out) = 0;     // 14
    virtual u32 InsertMetaData(IBuffer* in, IBuffer* out) = 0;                                 // 15
    virtual u32 ExtractMetaData(IBuffer* in, IBuffer* out) = 0;                                // 16
    virtual u32 VerifyCDF(IDataFormat* format) = 0;                                            // 17
    virtual u32 EncodeFrameDirect(IBuffer* buffer) = 0;                                        // 18
    virtual u32 GetCodecID(GUID* out) = 0;                                                     // 19
    // Whether frames may be coded: false after a set-up that failed, so that
    // a frame is refused before any raster work runs.
    virtual bool IsReadyForFrames() const { return true; }

    // ICodec operations (slots 84, 86, 87, 88, 89), forwarded by the derived codec.
    u32 SetInputOutputDataFormats(IDataFormat* in, IDataFormat* out);
    u32 Process(IBuffer* in, IBuffer* out);
    u32 GetDataFormats(IDataFormat** io);
    u32 Reserved88();
    u32 Reserved89();

    // Entry points of the derived codec's own slots; each needs the codec
    // identity CODECID_Expected.
    u32 VerifyDataFormat(IDataFormat* format);
    u32 SetInputOutputDataFormats(IDataFormat* in, IDataFormat* out, IDataFormat* metadata);
    u32 ProcessFrame(IBuffer* in, IBuffer* out, IBuffer* metadata);
    u32 EncodeFrame(IBuffer* buffer);

protected:
    // Hands a newly created transmogrifier to this class, which owns it from
    // then on.
    void AdoptTransmogrifier(CTransmogrifier* created);
    bool HasTransmogrifier() const { return transmogrifier != nullptr; }

    CTransmogrifier* transmogrifier;          // owned; null until the derived codec creates it
    InterfacePtr<IBuffer> intermediateBuffer;  // the host buffer object frames pass through
    u32 operation;                             // CodecOperation_t chosen by the last set-up
    // The pair of formats as the last translation read them: what the
    // acceptance check, the engine and the transmogrifier work from. Zeroed
    // at creation; wholly replaced by each reading.
    std::unique_ptr<HostFormats_t> formats;
    compression_capabilities* capabilities;    // owned; null until the first GetDataFormats

private:
    // 0 when GetCodecID answers 0 with CODECID_Expected; otherwise its answer,
    // written as "Invalid pointer\n".
    u32 CheckCodecIdentity();
    // The first GetDataFormats: the capabilities object from the derived
    // codec's description and the host's component factory, and its list.
    // 0, or 1 without a factory (nothing built) or when the list's build
    // failed (the object stays; the next call builds again), 2 without memory.
    u32 BuildCapabilities();
};
