// CJpegCodecSetup: the JPEG codec's steps of a format set-up and of one frame,
// as the codec life cycle (CCMCodec) calls them: translating the host's pair
// of data formats into an uncompressed format block and a capability record,
// configuring the codec implementor and creating the raster transmogrifier,
// and encoding or decoding one frame through the implementor with the
// engine's result mapped to a host result.
//
// The layers run one way: the JPEG codec component (CCMOrvuJPEGCodec, its
// interfaces and creation) derives from this class, which derives from the
// codec life cycle; nothing here knows the component.
#pragma once

#include <map>
#include <memory>

#include "formats/accepted_formats.h"
#include "platform/interfaces.h"
#include "plugin/cm_codec.h"
#include "plugin/codec_interface.h"

struct CompInfo_t;

// Creates a component's implementor / raster transmogrifier. The component
// uses the library's own creators; tests may install others.
using ImplementorCreator = IOrvuCodecInterface* (*)();
using TransmogrifierCreator = CTransmogrifier* (*)(ITLKUnknown* host);
// Each returns the creator it replaces; null restores the library's own.
ImplementorCreator SetImplementorCreator(ImplementorCreator creator);
TransmogrifierCreator SetTransmogrifierCreator(TransmogrifierCreator creator);

class CJpegCodecSetup : public CCMCodec {
public:
    // Steps of CCMCodec (slots 7 to 12).
    u32 EncodeFrame(IBuffer* src, IBuffer* dst) override;                                   // 7
    u32 DecodeFrame(IBuffer* src, IBuffer* dst) override;                                   // 8
    u32 TranslateEncodeParameters(IDataFormat* uncompressed, IDataFormat* compressed) override;  // 9
    u32 TranslateDecodeParameters(IDataFormat* compressed, IDataFormat* uncompressed) override;  // 10
    u32 ConfigureCodec() override;                                                          // 11
    u32 GetCapabilities(CodecCapabilities_t* out) override;                                 // 12
    bool IsReadyForFrames() const override { return ready != 0; }

    // The host result of an engine code.
    u32 MapEngineError(i32 engineCode) const;

protected:
    // ErrorMap filled from EngineErrorTable; no implementor, no record.
    explicit CJpegCodecSetup(ITLKUnknown* outer);
    ~CJpegCodecSetup() override;

    bool OperationChosen() const {
        return codecOperation == CodecOperation_Encode || codecOperation == CodecOperation_Decode;
    }

    IOrvuCodecInterface* implementor;  // owned; null until the first configuration
    u32 codecOperation;                // CodecOperation_t chosen by the last translation
    u8 ready;                          // 1 exactly while the last set-up has succeeded
    std::map<i32, u32> ErrorMap;       // engine code -> host result
    const CompInfo_t* record;          // the selected capability record, or null
    ITLKUnknown* codecHost;            // the host given to InitializeInstance; no reference

private:
    // The translate steps of both directions (they differ only in the
    // operation they choose).
    u32 TranslateParameters(IDataFormat* uncompressed, IDataFormat* compressed, u32 chosenOperation);
    // One frame in either direction (CodecOperation_Encode or _Decode): the
    // uncompressed side's buffer gives row bytes and field offset.
    u32 CodeFrame(IBuffer* src, IBuffer* dst, u32 direction);
};
