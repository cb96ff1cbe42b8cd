// Interfaces of the host's component framework, in their binding slot order.
// Both sides of the plug-in boundary are built from these declarations; an
// interface is a class of pure virtual functions only (no virtual destructor,
// no data), so each declaration below occupies exactly one vtable slot.
#pragma once

#include <cstdarg>

#include "platform/guid.h"
#include "platform/host_types.h"
#include "platform/types.h"

// --- interface identifiers -------------------------------------------------
inline constexpr GUID IID_ITLKUnknown = MakeGuid("00000000-0000-0000-C000-000000000046");
// MakeGuid runs at compile time for these constants, so malformed text breaks the build, but a
// wrong yet well-formed digit does not. Both sides of the boundary must agree on the 16 bytes.
inline constexpr GUID IID_ITLKClassFactory = MakeGuid("80996EEE-7FCF-11D6-ACA8-00306542A024");
inline constexpr GUID IID_ComponentFactory = MakeGuid("382B6A96-7FD0-11D6-BCFE-00306542A024");
inline constexpr GUID IID_DebugSinkA = MakeGuid("908C3A6B-F119-11D6-AD24-00039383008C");
// A CLSID names the class to create and an IID the interface wanted on it;
// IComponentFactory::CreateInstance takes one of each. Both have type GUID, so the compiler does
// not notice when they are swapped.
inline constexpr GUID CLSID_DebugSinkB = MakeGuid("0FAC8D5E-9D2B-4A2E-B30D-457D4548E1BB");
inline constexpr GUID IID_DebugSinkB = MakeGuid("24EC59BE-92B7-4EF7-FEB6-666215F5299D");
inline constexpr GUID CLSID_PluginDefinition = MakeGuid("6F8508AE-7295-11D6-8952-0030658A6504");
inline constexpr GUID IID_PluginDefinition = MakeGuid("00EEF015-7FD0-11D6-8485-00306542A024");
inline constexpr GUID CLSID_ComponentDefinition = MakeGuid("6C422BFA-70E5-11D6-8CDD-0030658A6504");
inline constexpr GUID IID_ComponentDefinition = MakeGuid("1718A226-7FD0-11D6-BD1D-00306542A024");
inline constexpr GUID CLSID_DataFormat = MakeGuid("48DBC0F7-33D2-4634-91A8-35D1515DDB6F");
inline constexpr GUID IID_DataFormat = MakeGuid("4636557C-0AFD-464B-911D-9B1520343D9D");
// The list and update interfaces derive from ITLKUnknown and not from IDataFormat, so a
// static_cast from an IDataFormat pointer cannot reach them; they have identifiers of their own to
// be asked for.
inline constexpr GUID IID_DataFormatList = MakeGuid("EAF1A72A-4C6D-4F61-B661-44DB0B52B43A");
inline constexpr GUID IID_DataFormatUpdate = MakeGuid("6BD217F9-659C-45E8-825A-38EB22652A15");
inline constexpr GUID CLSID_IntermediateBuffer = MakeGuid("C7FAB4BC-95E1-4371-B098-5BF7B0FF43E1");
inline constexpr GUID IID_Buffer = MakeGuid("E23B052E-E6F2-494C-95F5-630BC8BA2A4D");
inline constexpr GUID IID_ICodec = MakeGuid("CB9F835E-FA9F-4593-A9BF-3540622EE010");
inline constexpr GUID IID_ICMDebug = MakeGuid("7DC13BE4-9C38-4A5A-A6CF-F66157AFB502");

// --- framework result codes ------------------------------------------------
inline constexpr TLKResult TLK_OK = 0;
// The failure codes depend on TLKResult being signed and 32 bits wide: the top bit then makes them
// negative, as TLKSucceeded expects. 0x80000002, for example, becomes -2147483646.
inline constexpr TLKResult TLK_E_OUTOFMEMORY = TLKResult(0x80000002u);
inline constexpr TLKResult TLK_E_INVALIDARG = TLKResult(0x80000003u);
inline constexpr TLKResult TLK_E_NOINTERFACE = TLKResult(0x80000004u);
// InterfacePtr throws this value as a FrameworkException when a null holder is called through or
// detached.
inline constexpr TLKResult TLK_E_POINTER = TLKResult(0x80000005u);
inline constexpr TLKResult TLK_E_FAIL = TLKResult(0x80000008u);
inline constexpr TLKResult TLK_E_UNEXPECTED = TLKResult(0x8000FFFFu);
inline constexpr TLKResult TLK_E_NOAGGREGATION = TLKResult(0x80040110u);
inline constexpr TLKResult TLK_E_CLASSNOTAVAILABLE = TLKResult(0x80040111u);

// The one rule by which an answer of the host is judged: every non-negative
// code (0 and the positive success codes) is a success, a negative one a failure.
inline constexpr bool TLKSucceeded(TLKResult result) { return result >= 0; }

// --- ITLKUnknown -----------------------------------------------------------
class ITLKUnknown {
public:
    // Because the result travels as void*, the implementer must store a pointer to exactly the
    // interface that iid names. With several base interfaces their addresses differ within one
    // object, and InterfacePtr casts the stored value straight back to its own type.
    virtual TLKResult QueryInterface(const GUID& iid, void** out) = 0;  // 0
    virtual u32 AddRef() = 0;                                           // 1
    // The caller gives up its reference and must not use the pointer afterwards. InterfacePtr
    // clears its member before calling this, so code that re-enters the holder during the release
    // finds it null.
    virtual u32 Release() = 0;                                          // 2
protected:
    // Protected and non-virtual: delete through an interface pointer does not compile, leaving
    // Release as the way to end a lifetime, and the destructor takes no vtable slot. Making it
    // virtual would break the slot numbering.
    ~ITLKUnknown() = default;
};

using CreatorFunction = TLKResult (*)(ITLKUnknown* host, ITLKUnknown* outer, const GUID& iid,
                                      void** out);

class ITLKClassFactory : public ITLKUnknown {
public:
    // The parameters are the same as those of CreatorFunction, so a factory can hand its arguments
    // on to a creator unchanged.
    virtual TLKResult CreateInstance(ITLKUnknown* host, ITLKUnknown* outer, const GUID& iid,
                                     void** out) = 0;  // 3
protected:
    ~ITLKClassFactory() = default;
};

// --- ICMUnknown: typed attribute accessors, slots 3 to 83 -------------------
//
// One list gives every slot in order. Kinds:
//   TS  typed setter     (GUID, value)
//   XS  text setter      (GUID, const char* text, u32 size)      slot 32
//   NS  numeric setter   (GUID, value)
//   TG  typed getter     (GUID, value* out)
//   XG  text getter      (GUID, char* buffer, u32* length)       slot 73
// Each entry is (slot, Name, Type); the method is <Kind prefix>_<Name>.
#define ICMUNKNOWN_SLOTS(TS, XS, NS, TG, XG)                     \
    TS(3, AudioChannelType, AudioChannelType_t)                  \
    TS(4, SampleType, DF_SampleType_t)                           \
    TS(5, AudioCompressionType, AudioCompressionType_t)          \
    TS(6, AudioCompressionFamily, AudioCompressionFamily_t)      \
    TS(7, AudioChannelMode, AudioChannelMode_t)                  \
    TS(8, MediaStreamType, MediaStreamType_t)                    \
    TS(9, BufferStatus, BD_BufferStatus_t)                       \
    TS(10, BitRateType, DF_BitRateType_t)                        \
    TS(11, Profile, DF_Profile_t)                                \
    TS(12, Level, DF_Level_t)                                    \
    TS(13, Pointer, void*)                                       \
    TS(14, CodecOperation, CodecOperation_t)                     \
    TS(15, FrameLayout, DF_FrameLayout_t)                        \
    TS(16, BufferLineOrientation, DF_BufferLineOrientation_t)    \
    TS(17, ColorSiting, DF_ColorSiting_t)                        \
    TS(18, AspectRatio, DF_AspectRatio_t)                        \
    TS(19, ComponentRangeType, DF_ComponentRangeType_t)          \
    TS(20, CompressionFactorLabelType, DF_CompressionFactorLabelType_t) \
    TS(21, CompressionFamily, DF_CompressionFamilyEnum_t)        \
    TS(22, CompressedFrameType, DF_CompressedFrameType_t)        \
    TS(23, CompressionType, DF_CompressionType_t)                \
    TS(24, RasterGeometryType, DF_RasterGeometryType_t)          \
    TS(25, BufferFieldOrder, DF_BufferFieldOrder_t)              \
    TS(26, ComponentType, DF_ComponentType_t)                    \
    TS(27, SignalStandard, DF_SignalStandard_t)                  \
    TS(28, Resolution, DF_Resolution_t)                          \
    TS(29, ChromaSubSampling, DF_ChromaSubSampling_t)            \
    TS(30, ColorComponentOrder, DF_ColorComponentOrder_t)        \
    TS(31, ColorSpace, DF_ColorSpace_t)                          \
    XS(32, Text, char*)                                          \
    TS(33, Bool, _tlkBool)                                       \
    NS(34, Double, double)                                       \
    NS(35, Int64, tlk_int64)                                     \
    NS(36, UInt64, tlk_uint64)                                   \
    NS(37, Long, tlk_long)                                       \
    NS(38, ULong, tlk_ulong)                                     \
    NS(39, Short, i16)                                           \
    NS(40, UShort, u16)                                          \
    NS(41, SChar, signed char)                                   \
    NS(42, UChar, unsigned char)                                 \
    TG(43, AudioChannelType, AudioChannelType_t)                 \
    TG(44, SampleType, DF_SampleType_t)                          \
    TG(45, DataFormatType, IDataFormatType_t)                    \
    TG(46, AudioCompressionType, AudioCompressionType_t)         \
    TG(47, AudioCompressionFamily, AudioCompressionFamily_t)     \
    TG(48, AudioChannelMode, AudioChannelMode_t)                 \
    TG(49, MediaStreamType, MediaStreamType_t)                   \
    TG(50, BufferStatus, BD_BufferStatus_t)                      \
    TG(51, BitRateType, DF_BitRateType_t)                        \
    TG(52, Profile, DF_Profile_t)                                \
    TG(53, Level, DF_Level_t)                                    \
    TG(54, Pointer, void*)                                       \
    TG(55, CodecOperation, CodecOperation_t)                     \
    TG(56, FrameLayout, DF_FrameLayout_t)                        \
    TG(57, BufferLineOrientation, DF_BufferLineOrientation_t)    \
    TG(58, ColorSiting, DF_ColorSiting_t)                        \
    TG(59, AspectRatio, DF_AspectRatio_t)                        \
    TG(60, ComponentRangeType, DF_ComponentRangeType_t)          \
    TG(61, CompressionFactorLabelType, DF_CompressionFactorLabelType_t) \
    TG(62, CompressionFamily, DF_CompressionFamilyEnum_t)        \
    TG(63, CompressedFrameType, DF_CompressedFrameType_t)        \
    TG(64, CompressionType, DF_CompressionType_t)                \
    TG(65, RasterGeometryType, DF_RasterGeometryType_t)          \
    TG(66, BufferFieldOrder, DF_BufferFieldOrder_t)              \
    TG(67, ComponentType, DF_ComponentType_t)                    \
    TG(68, SignalStandard, DF_SignalStandard_t)                  \
    TG(69, Resolution, DF_Resolution_t)                          \
    TG(70, ChromaSubSampling, DF_ChromaSubSampling_t)            \
    TG(71, ColorComponentOrder, DF_ColorComponentOrder_t)        \
    TG(72, ColorSpace, DF_ColorSpace_t)                          \
    XG(73, Text, char*)                                          \
    TG(74, Bool, _tlkBool)                                       \
    TG(75, Double, double)                                       \
    TG(76, Int64, tlk_int64)                                     \
    TG(77, UInt64, tlk_uint64)                                   \
    TG(78, Long, tlk_long)                                       \
    TG(79, ULong, tlk_ulong)                                     \
    TG(80, Short, i16)                                           \
    TG(81, UShort, u16)                                          \
    TG(82, SChar, signed char)                                   \
    TG(83, UChar, unsigned char)

// The slot number is not used in the expansion; it is the position of an entry in the list that
// fixes its vtable slot, so moving an entry changes the binary interface without a compile error.
// TS(28, Resolution, ...) declares SetTypedProperty_Resolution. The suffix gives each virtual a
// name of its own, since the Microsoft compiler groups overloaded virtuals in the vtable and would
// upset the order.
#define ICM_DECLARE_TS(slot, Name, Type) \
    virtual CodecResult_t SetTypedProperty_##Name(const GUID& property, Type value) = 0;
// The Type argument is ignored here: the text comes as a const pointer with its size beside it.
#define ICM_DECLARE_XS(slot, Name, Type) \
    virtual CodecResult_t SetTypedProperty_##Name(const GUID& property, const char* text, u32 size) = 0;
// The numeric setters have a prefix of their own, while the getters for the same value types share
// the GetTypedProperty prefix with the enumerations.
#define ICM_DECLARE_NS(slot, Name, Type) \
    virtual CodecResult_t SetNumericProperty_##Name(const GUID& property, Type value) = 0;
#define ICM_DECLARE_TG(slot, Name, Type) \
    virtual CodecResult_t GetTypedProperty_##Name(const GUID& property, Type* out) = 0;
// The length is passed by pointer, unlike the size of the text setter, so the callee can write it
// as well as read it.
#define ICM_DECLARE_XG(slot, Name, Type) \
    virtual CodecResult_t GetTypedProperty_##Name(const GUID& property, char* buffer, u32* length) = 0;

// Overriding forms for implementers: define the five macros ICM_IMPL_TS ...
// and expand ICMUNKNOWN_SLOTS(ICM_IMPL_TS, ICM_IMPL_XS, ...).

// Non-virtual overloads so that callers can write GetTypedProperty(guid, &v)
// and let the value type pick the slot.
#define ICM_OVERLOAD_TS(slot, Name, Type) \
    CodecResult_t SetTypedProperty(const GUID& p, Type v) { return SetTypedProperty_##Name(p, v); }
// Three parameters keep this form apart from the two-parameter typed setters, so a text cannot
// fall into the void* overload by mistake as long as its size is given.
#define ICM_OVERLOAD_XS(slot, Name, Type) \
    CodecResult_t SetTypedProperty(const GUID& p, const char* t, u32 n) { return SetTypedProperty_##Name(p, t, n); }
// Overload resolution goes by the type of the value, so cast it to the width the attribute has:
// i16(2) goes to slot 39, u16(2) to slot 40 and 2.0 to slot 34.
#define ICM_OVERLOAD_NS(slot, Name, Type) \
    CodecResult_t SetNumericProperty(const GUID& p, Type v) { return SetNumericProperty_##Name(p, v); }
// Pointers to different value types do not convert into one another, so the variable must have
// exactly the attribute's type. A u16 variable reaches slot 81, a DF_Resolution_t variable slot
// 69, and a void* variable slot 54.
#define ICM_OVERLOAD_TG(slot, Name, Type) \
    CodecResult_t GetTypedProperty(const GUID& p, Type* o) { return GetTypedProperty_##Name(p, o); }
#define ICM_OVERLOAD_XG(slot, Name, Type) \
    CodecResult_t GetTypedProperty(const GUID& p, char* b, u32* n) { return GetTypedProperty_##Name(p, b, n); }

// Expands the one slot list twice: first into 81 pure virtuals, which follow the three of
// ITLKUnknown as slots 3 to 83, then into inline overloads that forward to them. Callers use the
// overloads and implementers override the suffixed virtuals. An interface derived from this one
// starts its own methods at slot 84.
class ICMUnknown : public ITLKUnknown {
public:
    // This expansion must remain the first source of virtuals in the class, since a virtual
    // declared above it would push the whole list down by one slot.
    ICMUNKNOWN_SLOTS(ICM_DECLARE_TS, ICM_DECLARE_XS, ICM_DECLARE_NS, ICM_DECLARE_TG, ICM_DECLARE_XG)

    ICMUNKNOWN_SLOTS(ICM_OVERLOAD_TS, ICM_OVERLOAD_XS, ICM_OVERLOAD_NS, ICM_OVERLOAD_TG, ICM_OVERLOAD_XG)
protected:
    ~ICMUnknown() = default;
};

// --- host objects ----------------------------------------------------------
class IComponentFactory : public ITLKUnknown {
public:
    // Shares its name and slot with ITLKClassFactory::CreateInstance but takes the class id first
    // and has no host argument. The two interfaces therefore cannot stand in for each other, even
    // though both calls have four arguments.
    virtual TLKResult CreateInstance(const GUID& classId, ITLKUnknown* outer, const GUID& iid,
                                     void** out) = 0;  // 3
protected:
    ~IComponentFactory() = default;
};

// Debug channel A: slot 3 writes a text, slot 7 a format with its arguments.
class IDebugSinkA : public ITLKUnknown {
public:
    virtual i32 WriteText(u32 level, const char* text) = 0;                        // 3
    // The reserved methods keep WriteFormat at slot 7. Removing the three of them would move it to
    // slot 4, and calls would land in the wrong function.
    virtual i32 Reserved4() = 0;                                                   // 4
    virtual i32 Reserved5() = 0;                                                   // 5
    virtual i32 Reserved6() = 0;                                                   // 6
    // Once the callee has read from the va_list, its value is indeterminate for the caller.
    // Sending the same arguments to both sinks needs a va_copy for one of them.
    virtual i32 WriteFormat(u32 level, const char* format, va_list arguments) = 0;  // 7
protected:
    ~IDebugSinkA() = default;
};

// Debug channel B: slot 3 writes a text, slot 4 a format with its arguments.
class IDebugSinkB : public ITLKUnknown {
public:
    virtual i32 WriteText(u32 level, const char* text) = 0;                        // 3
    // Here the format call is slot 4, which in channel A is a reserved method. Pointers to the two
    // sinks must not be mixed, although their WriteText slots agree.
    virtual i32 WriteFormat(u32 level, const char* format, va_list arguments) = 0;  // 4
protected:
    ~IDebugSinkB() = default;
};

class IPluginDefinition : public ITLKUnknown {
public:
    // Names are char16_t, 16-bit units on every platform, where wchar_t is often 32 bits wide
    // outside Windows. The ids are passed by pointer here, not by reference as in QueryInterface.
    virtual TLKResult SetNames(const GUID* firstId, const GUID* secondId, const char16_t* name,
                               u32 value) = 0;  // 3
    virtual TLKResult Reserved4() = 0;          // 4
    virtual TLKResult Reserved5() = 0;          // 5
    // IComponentDefinition has a Describe in slot 6 as well, but with a different parameter list,
    // so the pointer must come from the matching interface identifier.
    virtual TLKResult Describe(const GUID* pluginId, u32 value1, void* reserved,
                               const char16_t* fileName, const GUID* vendorId,
                               const char16_t* company, u32 value2, u32 value3) = 0;  // 6
protected:
    ~IPluginDefinition() = default;
};

class IComponentDefinition : public ITLKUnknown {
public:
    // Placeholders for slots 3 to 5, which keep Describe at 6. Being pure virtual, they must still
    // be defined by an implementing class before it can be instantiated.
    virtual TLKResult Reserved3() = 0;  // 3
    virtual TLKResult Reserved4() = 0;  // 4
    virtual TLKResult Reserved5() = 0;  // 5
    virtual TLKResult Describe(const GUID* componentClass, const GUID* componentType, u32 value,
                               void* reserved, const GUID* codecClass,
                               const char16_t* name) = 0;  // 6
protected:
    ~IComponentDefinition() = default;
};

class IDataFormat : public ICMUnknown {
public:
    // Returns the object itself and no result code, so there is nothing for TLKSucceeded to judge.
    // InterfacePtr has no assignment from a raw pointer, so the caller must store the result
    // through Out() or release it by hand.
    virtual IDataFormat* Clone() = 0;               // 84: new object, one reference for the caller
    virtual TLKResult Reserved85() = 0;             // 85
    virtual TLKResult Reserved86() = 0;             // 86
    // Writes into a format that already exists, whereas Clone makes a new object and hands over a
    // reference.
    virtual TLKResult CopyTo(IDataFormat* target) = 0;  // 87
    // The answer is a flag and not a result code. Do not pass it to TLKSucceeded, which would take
    // the 0 of an invalid format for a success; compare it with 1.
    virtual u32 IsValid() = 0;                      // 88: 1 for a valid format
protected:
    ~IDataFormat() = default;
};

// One node of a singly linked chain. Besides the link it carries the class ids of an encoder and a
// decoder, and the chain is walked by calling GetNext on one node after another.
class IDataFormatList : public ITLKUnknown {
public:
    virtual TLKResult SetNext(IDataFormatList* next) = 0;        // 3 (null: none)
    // The end of the chain is reported as 1, which TLKSucceeded counts as a success. A loop that
    // walks the chain must therefore test for 0, or it would go on past the last node.
    virtual TLKResult GetNext(IDataFormatList** out) = 0;        // 4: 0, or 1 without successor
    virtual TLKResult SetEncoderClassId(const GUID& id) = 0;     // 5
    virtual TLKResult GetEncoderClassId(GUID* out) = 0;          // 6
    virtual TLKResult SetDecoderClassId(const GUID& id) = 0;     // 7
    virtual TLKResult GetDecoderClassId(GUID* out) = 0;          // 8
protected:
    ~IDataFormatList() = default;
};

class IDataFormatUpdate : public ITLKUnknown {
public:
    // The closing call has the lower slot, so the declaration order is the reverse of the order of
    // use. Swapping the two lines to look natural would exchange the calls at the binary boundary.
    virtual TLKResult EndUpdate() = 0;    // 3
    virtual TLKResult BeginUpdate() = 0;  // 4
protected:
    ~IDataFormatUpdate() = default;
};

// Buffer objects carry their descriptor attributes (BDA_...) as typed properties.
class IBuffer : public ICMUnknown {
protected:
    // No virtual is added, so a buffer has the same slots 0 to 83 as ICMUnknown. The separate
    // class lets the compiler tell buffers from formats in calls such as ICodec::Process.
    ~IBuffer() = default;
};

// --- the codec component's interfaces --------------------------------------
class ICodec : public ICMUnknown {
public:
    // Both parameters have the same type, so swapped formats compile without a warning: input
    // comes first, then output, as in Process.
    virtual CodecResult_t SetInputOutputDataFormats(IDataFormat* in, IDataFormat* out) = 0;  // 84
    virtual CodecResult_t Reserved85() = 0;                                                  // 85
    virtual CodecResult_t Process(IBuffer* in, IBuffer* out) = 0;                            // 86
    // The parameter is a typed IDataFormat**, so InterfacePtr::Out(), which converts to void**,
    // cannot be passed here directly.
    virtual CodecResult_t GetDataFormats(IDataFormat** io) = 0;                              // 87
    // Together with slot 85 these placeholders make up the rest of the table to slot 92. An
    // implementing class must define them too, or it stays abstract.
    virtual CodecResult_t Reserved88() = 0;                                                  // 88
    virtual CodecResult_t Reserved89() = 0;                                                  // 89
    virtual CodecResult_t Reserved90() = 0;                                                  // 90
    virtual CodecResult_t Reserved91() = 0;                                                  // 91
    virtual CodecResult_t Reserved92() = 0;                                                  // 92
protected:
    ~ICodec() = default;
};

// Derives from ITLKUnknown and not from ICodec, so its methods start at slot 3 and it needs its
// own pointer, obtained with IID_ICMDebug.
class ICMDebug : public ITLKUnknown {
public:
    // The code is delivered as u32 while GetErrorText takes i32, so passing it on involves a
    // conversion; codes with the top bit set become negative there.
    virtual CodecResult_t GetLastError(u32* out) = 0;                          // 3
    // The length is passed by value, so unlike the text getter in slot 73 this call cannot report
    // a length back through it.
    virtual CodecResult_t GetErrorText(i32 code, char* buffer, u32 length) = 0;  // 4
protected:
    ~ICMDebug() = default;
};
