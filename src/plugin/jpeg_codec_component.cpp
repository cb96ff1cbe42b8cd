/*
 * Creates the JPEG codec component and answers the host's calls on its codec and debug views. The
 * creator constructs the object, initializes it under a temporary reference and hands out the
 * requested interface. After that, most codec operations are forwarded to CCMCodec through
 * Guarded, which turns exceptions into result codes. Setting a format pair governs the ready flag,
 * and the debug view reaches the engine only while that flag is set. A few properties are answered
 * from the component's own fields instead of the registry.
 */
#include "plugin/jpeg_codec_component.h"

#include "formats/attributes.h"
#include "plugin/module.h"
#include "plugin/registration.h"
#include "raster/transmogrifier.h"

// --- creation -----------------------------------------------------------------
CCMOrvuJPEGCodec::CCMOrvuJPEGCodec(ITLKUnknown* outer)
    : CJpegCodecSetup(outer),
      value5DDB94CE(0x7FFF),
      value9D9F7D11(0xFFFF),
      valueC4D47A33(1),
      value174C05E3(1) {}

// The implementor, the format block and ErrorMap go with the set-up's part.
CCMOrvuJPEGCodec::~CCMOrvuJPEGCodec() = default;

TLKResult CCMOrvuJPEGCodec::CreateInstance(ITLKUnknown* host, ITLKUnknown* outer, const GUID& iid,
                                           void** out) {
    if (out == nullptr) return TLK_E_INVALIDARG;
    *out = nullptr;
    // An aggregating caller must ask for the private unknown.
    if (outer != nullptr && iid != IID_ITLKUnknown) return TLK_E_NOAGGREGATION;

    CCMOrvuJPEGCodec* component = nullptr;
    try {
        // The nothrow form covers only the memory of the component itself. A constructor can still
        // throw while it allocates for a member, so both the null test and the handlers are
        // needed.
        component = new (std::nothrow) CCMOrvuJPEGCodec(outer);
    } catch (const std::bad_alloc&) {
        return TLK_E_OUTOFMEMORY;  // the partly built component is gone
    } catch (...) {
        return TLK_E_UNEXPECTED;
    }
    if (component == nullptr) return TLK_E_OUTOFMEMORY;

    // The object is born with a count of 0. Holding 1 here keeps a paired AddRef and Release
    // during initialization from deleting it. The non-delegating form is used because AddRef would
    // count on the outer object under aggregation.
    component->NonDelegatingAddRef();
    TLKResult result;
    try {
        result = component->InitializeInstance(host);
    } catch (FrameworkException code) {
        // A thrown code of 0 or above would pass the test below as success, so it is replaced; a
        // negative code is kept.
        result = code < 0 ? code : TLK_E_UNEXPECTED;
    } catch (const std::bad_alloc&) {
        result = TLK_E_OUTOFMEMORY;
    } catch (...) {
        result = TLK_E_UNEXPECTED;
    }
    if (result < 0) {
        component->NonDelegatingRelease();
        return result;
    }
    // Asks this object directly, since QueryInterface would ask the outer one under aggregation.
    // On success the count goes from 1 to 2 and the release leaves the caller's one; on failure
    // the release brings it to 0 and deletes the component.
    result = component->NonDelegatingQueryInterface(iid, out);
    component->NonDelegatingRelease();
    return result;
}

TLKResult CCMOrvuJPEGCodec::InitializeInstance(ITLKUnknown* hostObject) {
    if (hostObject == nullptr) return TLK_E_INVALIDARG;
    // Set before the base initialization, because the property accessors use it as half of their
    // registry key.
    componentClassId = CLASSID_JPEGCodecComponent;
    codecHost = hostObject;
    if (ModuleInitialized == 0) {
        // CreateOrvuJPEGCodec gives null until the library is started, so this must precede the
        // making of an implementor. The flag is set only after a start that returned 0; a failed
        // start is tried again by the next initialization.
        if (InitializeJPEGLibrary() != 0) return TLK_E_FAIL;
        ModuleInitialized = 1;
    }
    return CCMCodec::InitializeInstance(hostObject);
}

// --- identity -------------------------------------------------------------------
TLKResult CCMOrvuJPEGCodec::QueryInterface(const GUID& iid, void** out) {
    return controllingUnknown->QueryInterface(iid, out);
}
u32 CCMOrvuJPEGCodec::AddRef() { return controllingUnknown->AddRef(); }
u32 CCMOrvuJPEGCodec::Release() { return controllingUnknown->Release(); }

TLKResult CCMOrvuJPEGCodec::NonDelegatingQueryInterface(const GUID& iid, void** out) {
    if (out == nullptr) return TLK_E_INVALIDARG;
    if (iid == IID_ICodec) {
        // The one pointer serves ICodec's slots and, behind them, the component's slots 93 to 99.
        ICodec* view = static_cast<ICodecOwnSlots*>(this);
        *out = view;
        view->AddRef();
        return TLK_OK;
    }
    if (iid == IID_ICMDebug) {
        ICMDebug* view = this;
        *out = view;
        view->AddRef();
        return TLK_OK;
    }
    return CTLKUnknown::NonDelegatingQueryInterface(iid, out);
}

// --- own properties ---------------------------------------------------------------
CodecResult_t CCMOrvuJPEGCodec::GetOwnTypedProperty(const GUID& property, tlk_ulong* out) const {
    if (out == nullptr) return 1;
    const u32* value = property == CP_C4D47A33   ? &valueC4D47A33
                       : property == CP_174C05E3 ? &value174C05E3
                                                 : nullptr;
    // An unknown property gives 42 even before an operation is chosen; 32 is kept for a known
    // property asked for too early.
    if (value == nullptr) return 42;
    if (!OperationChosen()) return 32;
    *out = *value;
    return 0;
}

// Unlike the tlk_ulong form, this one needs no chosen operation: 32767 and 65535 can be read
// straight after creation.
CodecResult_t CCMOrvuJPEGCodec::GetOwnTypedProperty(const GUID& property, u16* out) const {
    if (out == nullptr) return 1;
    const u16* value = property == CP_5DDB94CE   ? &value5DDB94CE
                       : property == CP_9D9F7D11 ? &value9D9F7D11
                                                 : nullptr;
    if (value == nullptr) return 42;
    *out = *value;
    return 0;
}

// The settable properties keep their one value whatever is passed.
CodecResult_t CCMOrvuJPEGCodec::SetOwnNumericProperty(const GUID& property, tlk_ulong) {
    // CP_174C05E3 can be read but not set, so it gives 42 here.
    if (property != CP_C4D47A33) return 42;
    if (!OperationChosen()) return 32;
    valueC4D47A33 = 1;
    return 0;
}

CodecResult_t CCMOrvuJPEGCodec::SetOwnNumericProperty(const GUID& property, u16) {
    // CP_9D9F7D11 is likewise read-only through this pair of accessors.
    if (property != CP_5DDB94CE) return 42;
    if (!OperationChosen()) return 32;
    value5DDB94CE = 0x7FFF;
    return 0;
}

// --- ICodec slots -----------------------------------------------------------------
CodecResult_t CCMOrvuJPEGCodec::SetInputOutputDataFormats(IDataFormat* in, IDataFormat* out) {
    // Cleared first, so that readiness from an earlier format pair does not last into a set-up
    // that fails.
    ready = 0;
    // An exception comes back as 2 or 38, so the test below also runs after a throw.
    const CodecResult_t result = Guarded([&] { return CCMCodec::SetInputOutputDataFormats(in, out); });
    // Ready exactly when the last set-up returned 0.
    if (result != 0) ready = 0;
    return result;
}

CodecResult_t CCMOrvuJPEGCodec::Process(IBuffer* in, IBuffer* out) {
    return Guarded([&] { return CCMCodec::Process(in, out); });
}

CodecResult_t CCMOrvuJPEGCodec::GetDataFormats(IDataFormat** io) {
    return Guarded([&] { return CCMCodec::GetDataFormats(io); });
}

CodecResult_t CCMOrvuJPEGCodec::Reserved85() { return 3; }
CodecResult_t CCMOrvuJPEGCodec::Reserved88() { return CCMCodec::Reserved88(); }
CodecResult_t CCMOrvuJPEGCodec::Reserved89() { return CCMCodec::Reserved89(); }
CodecResult_t CCMOrvuJPEGCodec::Reserved90() { return 3; }
CodecResult_t CCMOrvuJPEGCodec::Reserved91() { return 3; }
CodecResult_t CCMOrvuJPEGCodec::Reserved92() { return 3; }

CodecResult_t CCMOrvuJPEGCodec::SetTypedProperty_DataFormatType(const GUID& property,
                                                                IDataFormatType_t value) {
    return Guarded([&] { return CCMUnknown::SetTypedProperty<IDataFormatType_t>(property, value); });
}

CodecResult_t CCMOrvuJPEGCodec::VerifyDataFormat(IDataFormat* dataFormat) {
    return Guarded([&] { return CCMCodec::VerifyDataFormat(dataFormat); });
}

CodecResult_t CCMOrvuJPEGCodec::SetInputOutputDataFormatsWithMetaData(IDataFormat* in,
                                                                      IDataFormat* out,
                                                                      IDataFormat* metadata) {
    return Guarded([&] { return CCMCodec::SetInputOutputDataFormats(in, out, metadata); });
}

CodecResult_t CCMOrvuJPEGCodec::Reserved96() { return 3; }

CodecResult_t CCMOrvuJPEGCodec::ProcessFrame(IBuffer* in, IBuffer* out, IBuffer* metadata) {
    return Guarded([&] { return CCMCodec::ProcessFrame(in, out, metadata); });
}

CodecResult_t CCMOrvuJPEGCodec::Reserved98() { return 3; }

CodecResult_t CCMOrvuJPEGCodec::EncodeFrame(IBuffer* buffer) {
    return Guarded([&] { return CCMCodec::EncodeFrame(buffer); });
}

// --- ICMDebug -----------------------------------------------------------------------
CodecResult_t CCMOrvuJPEGCodec::GetLastError(u32* out) {
    // Tested before the pointer: without a successful set-up the answer is 30 even when the output
    // is null.
    if (ready == 0 || implementor == nullptr) return 30;
    if (out == nullptr) return 1;
    // Engine codes are 0 or negative and travel here as unsigned: -1 arrives as 0xFFFFFFFF and
    // must be turned back into a signed value before it is passed to GetErrorText.
    return Guarded([&] {
        *out = u32(implementor->GetLastError());
        return CodecResult_t(0);
    });
}

CodecResult_t CCMOrvuJPEGCodec::GetErrorText(i32 code, char* buffer, u32 length) {
    if (ready == 0 || implementor == nullptr) return 30;
    return Guarded([&] {
        // The engine's own answer is not passed on; the caller gets 0 whenever the call returns
        // normally.
        implementor->GetErrorText(code, buffer, length);
        return CodecResult_t(0);
    });
}

// --- steps without a JPEG form ---------------------------------------------------------
u32 CCMOrvuJPEGCodec::TranslateInsertMetaDataParameters(IDataFormat*, IDataFormat*) { return 3; }
// These steps are pure in CCMCodec, so each needs a definition before the component can be created
// at all.
u32 CCMOrvuJPEGCodec::TranslateExtractMetaDataParameters(IDataFormat*, IDataFormat*) { return 3; }
u32 CCMOrvuJPEGCodec::InsertMetaData(IBuffer*, IBuffer*) { return 3; }
u32 CCMOrvuJPEGCodec::ExtractMetaData(IBuffer*, IBuffer*) { return 3; }
u32 CCMOrvuJPEGCodec::VerifyCDF(IDataFormat*) { return 3; }
u32 CCMOrvuJPEGCodec::EncodeFrameDirect(IBuffer*) { return 3; }
// The output is left unwritten and CODECID_Expected is never answered. CCMCodec asks for that
// identity behind slots 94, 95, 97 and 99, so those operations do not go on for this codec.
u32 CCMOrvuJPEGCodec::GetCodecID(GUID*) { return 3; }
