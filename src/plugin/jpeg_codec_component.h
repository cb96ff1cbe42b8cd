// CCMOrvuJPEGCodec: the JPEG codec component, the one component the host
// creates from this library. Its primary view is ICodec followed by seven
// slots of its own; it also answers ICMDebug and, through its private
// unknown, ITLKUnknown.
#pragma once

#include <new>
#include <type_traits>

#include "platform/interfaces.h"
#include "plugin/jpeg_codec_setup.h"

// The primary view: ICodec's 93 slots, then the component's slots 93 to 99.
class ICodecOwnSlots : public ICodec {
public:
    // The order of declaration fixes the slot numbers a host calls by. A new operation may only be
    // added after the last one; inserting or moving one would send existing callers to the wrong
    // function.
    virtual CodecResult_t SetTypedProperty_DataFormatType(const GUID& property,
                                                          IDataFormatType_t value) = 0;  // 93
    virtual CodecResult_t VerifyDataFormat(IDataFormat* format) = 0;                   // 94
    virtual CodecResult_t SetInputOutputDataFormatsWithMetaData(IDataFormat* in, IDataFormat* out,
                                                                IDataFormat* metadata) = 0;  // 95
    // Holds its place so that ProcessFrame stays at 97; slot 98 does the same for EncodeFrame at
    // 99.
    virtual CodecResult_t Reserved96() = 0;                                                // 96
    virtual CodecResult_t ProcessFrame(IBuffer* in, IBuffer* out, IBuffer* metadata) = 0;  // 97
    virtual CodecResult_t Reserved98() = 0;                                                // 98
    virtual CodecResult_t EncodeFrame(IBuffer* buffer) = 0;                                // 99
protected:
    // Protected, so that a holder of the view cannot delete the object and has to use Release. It
    // is not virtual because a virtual destructor would add entries to the table behind slot 99.
    ~ICodecOwnSlots() = default;
};

// The component over its set-up and frame steps (CJpegCodecSetup), which
// are over the codec life cycle (CCMCodec).
class CCMOrvuJPEGCodec : public ICodecOwnSlots, public ICMDebug, public CJpegCodecSetup {
public:
    // The creator the class factory calls.
    static TLKResult CreateInstance(ITLKUnknown* host, ITLKUnknown* outer, const GUID& iid,
                                    void** out);

    ~CCMOrvuJPEGCodec() override;

    // --- ITLKUnknown slots of both views: the controlling unknown ---
    TLKResult QueryInterface(const GUID& iid, void** out) override;
    // One definition overrides the slot in both views. Under aggregation the outer object's count
    // moves and referenceCount here stays as it is.
    u32 AddRef() override;
    u32 Release() override;

    // --- ICMUnknown slots 3 to 83 ---
#define ORVU_JPEG_TS(slot, Name, Type)                                                 \
    CodecResult_t SetTypedProperty_##Name(const GUID& property, Type value) override { \
        return Guarded([&] { return CCMUnknown::SetTypedProperty<Type>(property, value); }); \
    }
// The text forms ignore Type and always take characters with a size. Three arguments select the
// non-template overload of SetTypedProperty.
#define ORVU_JPEG_XS(slot, Name, Type)                                                          \
    CodecResult_t SetTypedProperty_##Name(const GUID& property, const char* text, u32 size) override { \
        return Guarded([&] { return CCMUnknown::SetTypedProperty(property, text, size); });     \
    }
// Numeric setters pass through NumericSetterSlot, which keeps tlk_ulong and u16 for the
// component's own properties. The typed setters above go to the registry for every type.
#define ORVU_JPEG_NS(slot, Name, Type)                                                   \
    CodecResult_t SetNumericProperty_##Name(const GUID& property, Type value) override { \
        return Guarded([&] { return NumericSetterSlot<Type>(property, value); });        \
    }
// Getters are divided by type in the same way, through GetterSlot.
#define ORVU_JPEG_TG(slot, Name, Type)                                                \
    CodecResult_t GetTypedProperty_##Name(const GUID& property, Type* out) override { \
        return Guarded([&] { return GetterSlot<Type>(property, out); });              \
    }
// Text is read from the registry alone; no property held by the component itself has a text form.
#define ORVU_JPEG_XG(slot, Name, Type)                                                            \
    CodecResult_t GetTypedProperty_##Name(const GUID& property, char* buffer, u32* length) override { \
        return Guarded([&] { return CCMUnknown::GetTypedProperty(property, buffer, length); });   \
    }
    // Expands to one override per slot, so the five macros must be defined before this line.
    // Because each carries the override keyword, a name or type that does not match the interface
    // fails to compile.
    ICMUNKNOWN_SLOTS(ORVU_JPEG_TS, ORVU_JPEG_XS, ORVU_JPEG_NS, ORVU_JPEG_TG, ORVU_JPEG_XG)
#undef ORVU_JPEG_TS
#undef ORVU_JPEG_XS
#undef ORVU_JPEG_NS
#undef ORVU_JPEG_TG
#undef ORVU_JPEG_XG

    // --- ICodec slots 84 to 92 ---
    CodecResult_t SetInputOutputDataFormats(IDataFormat* in, IDataFormat* out) override;  // 84
    CodecResult_t Reserved85() override;                                                  // 85
    CodecResult_t Process(IBuffer* in, IBuffer* out) override;                            // 86
    CodecResult_t GetDataFormats(IDataFormat** io) override;                              // 87
    CodecResult_t Reserved88() override;                                                  // 88
    CodecResult_t Reserved89() override;                                                  // 89
    CodecResult_t Reserved90() override;                                                  // 90
    CodecResult_t Reserved91() override;                                                  // 91
    CodecResult_t Reserved92() override;                                                  // 92

    // --- the component's own slots 93 to 99 ---
    CodecResult_t SetTypedProperty_DataFormatType(const GUID& property,
                                                  IDataFormatType_t value) override;
    // This name also exists as a plain member of CCMCodec, which it hides. The definition must
    // therefore call CCMCodec::VerifyDataFormat by its full name, or it would call itself; the
    // same holds for ProcessFrame and EncodeFrame.
    CodecResult_t VerifyDataFormat(IDataFormat* format) override;
    CodecResult_t SetInputOutputDataFormatsWithMetaData(IDataFormat* in, IDataFormat* out,
                                                        IDataFormat* metadata) override;
    CodecResult_t Reserved96() override;
    CodecResult_t ProcessFrame(IBuffer* in, IBuffer* out, IBuffer* metadata) override;
    CodecResult_t Reserved98() override;
    // Declaring this form hides the inherited EncodeFrame with two buffers, which the next line
    // makes visible again. The number of arguments then decides: one buffer is slot 99, two are
    // the coding step.
    CodecResult_t EncodeFrame(IBuffer* buffer) override;
    using CJpegCodecSetup::EncodeFrame;  // step 7 beside slot 99

    // --- ICMDebug ---
    CodecResult_t GetLastError(u32* out) override;                            // 3
    CodecResult_t GetErrorText(i32 code, char* buffer, u32 length) override;  // 4

    // --- CTLKUnknown / CCMCodec ---
    TLKResult InitializeInstance(ITLKUnknown* host) override;
    // Adds ICodec and ICMDebug to what the base answers, and leaves the private unknown to the
    // base.
    TLKResult NonDelegatingQueryInterface(const GUID& iid, void** out) override;

    // The numbers 13 to 19 are positions in the table of CCMCodec, not slots of the host's view.
    u32 TranslateInsertMetaDataParameters(IDataFormat* in, IDataFormat* out) override;      // 13
    u32 TranslateExtractMetaDataParameters(IDataFormat* in, IDataFormat* out) override;     // 14
    u32 InsertMetaData(IBuffer* in, IBuffer* out) override;                                 // 15
    u32 ExtractMetaData(IBuffer* in, IBuffer* out) override;                                // 16
    u32 VerifyCDF(IDataFormat* format) override;                                            // 17
    u32 EncodeFrameDirect(IBuffer* buffer) override;                                        // 18
    u32 GetCodecID(GUID* out) override;                                                     // 19

    // The component's own properties (slots 38, 40, 79, 81).
    CodecResult_t SetOwnNumericProperty(const GUID& property, tlk_ulong value);
    CodecResult_t SetOwnNumericProperty(const GUID& property, u16 value);
    // The type of the output chooses the set of properties: CP_5DDB94CE asked for as tlk_ulong
    // gives 42, although the u16 form knows it.
    CodecResult_t GetOwnTypedProperty(const GUID& property, tlk_ulong* out) const;
    CodecResult_t GetOwnTypedProperty(const GUID& property, u16* out) const;

private:
    // Private, so that objects come only from CreateInstance. That puts them on the heap, which
    // DeleteThis relies on, and under a reference before they are used.
    explicit CCMOrvuJPEGCodec(ITLKUnknown* outer);

    // No exception leaves an operation of the component's views: running out
    // of memory gives 2, any other exception 38.
    template <class F>
    static CodecResult_t Guarded(F&& call) noexcept {
        // Both handlers only return a constant, so nothing can reach the noexcept boundary, where
        // an exception would end the process. A thrown framework code also becomes 38 here,
        // whereas CreateInstance keeps a negative one.
        try {
            return call();
        } catch (const std::bad_alloc&) {
            return 2;
        } catch (...) {
            return 38;
        }
    }

    // Chooses the target at compile time. For tlk_ulong and u16 the registry is not consulted at
    // all, so a property registered under either type is out of reach of these slots. Any other
    // type, such as a float, goes to the registry.
    template <class T>
    CodecResult_t NumericSetterSlot(const GUID& property, T value) {
        if constexpr (std::is_same_v<T, tlk_ulong> || std::is_same_v<T, u16>)
            return SetOwnNumericProperty(property, value);
        else
            return CCMUnknown::SetNumericProperty<T>(property, value);
    }
    // The choice has to be made with if constexpr: GetOwnTypedProperty has overloads for two
    // pointer types only, and the unused branch would not compile for the others.
    template <class T>
    CodecResult_t GetterSlot(const GUID& property, T* out) const {
        if constexpr (std::is_same_v<T, tlk_ulong> || std::is_same_v<T, u16>)
            return GetOwnTypedProperty(property, out);
        else
            return CCMUnknown::GetTypedProperty<T>(property, out);
    }

    // Starts at 0x7FFF, and the setter writes that same value again, so a read always gives 32767.
    u16 value5DDB94CE;                 // CP_5DDB94CE
    // Stays at 0xFFFF from construction on; no setter accepts its property.
    u16 value9D9F7D11;                 // CP_9D9F7D11
    // Starts at 1 and is rewritten as 1 by its setter. It is held as u32 and converted to
    // tlk_ulong when read.
    u32 valueC4D47A33;                 // CP_C4D47A33
    // Stays at 1; it can be read once an operation is chosen, but not set.
    u32 value174C05E3;                 // CP_174C05E3
};
