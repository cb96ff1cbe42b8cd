// Stand-in host: the objects a host application gives the plug-in, written
// from what the plug-in expects of its host, with a record of every call for
// tests. It reaches the plug-in only through the plug-in's exports
// (plugin_loader.h); nothing of the plug-in's own code is linked in.
//
// ---------------------------------------------------------------------------
// Test-facing API in brief (namespace standin)
//
//   PluginModule m; m.Load(TestPluginPath());   // plugin_loader.h: the six exports as
//   m.Startup(h.Host()); ... m.Shutdown();      // m.Startup, m.RegisterPlugin, ...
//   m.Start(); ... m.Stop();                    // the start a loaded file's users share (as sessions do)
//
//   StandInHost h;                      // one host: host object, component factory, channel A
//   h.Host()                            // ITLKUnknown* to pass to the exports (no reference added)
//   h.Factory(), h.DebugA()             // the fixed objects (no reference added)
//
//   The host object answers IID_ITLKUnknown, IID_ComponentFactory and
//   IID_DebugSinkA. The component factory (slot 3) creates CLSID_PluginDefinition,
//   CLSID_ComponentDefinition, CLSID_DataFormat, CLSID_IntermediateBuffer and
//   CLSID_DebugSinkB objects; an unknown class answers 0x80040111, an interface
//   the new object lacks 0x80000004, an outer object 0x80040110.
//
// Objects for tests (each comes with one reference for the caller):
//   h.NewDataFormat()                   // empty data-format object (IsValid 0 until written)
//   h.NewBuffer()                       // empty buffer object
//   h.NewMemoryBuffer(data, size, rowBytes, fieldOffset)
//                                       // buffer with BDA_DataPointer (void*), BDA_DataSize,
//                                       // BDA_RowBytes, BDA_FieldOffset (unsigned long)
//                                       // (formats/attributes.h names the attributes)
//   Ref<T>                              // tiny owning holder that releases on destruction
//
// Data-format and buffer objects keep a typed attribute store (attribute_store.h):
//   each attribute remembers the type it was written with; a read through another
//   type answers 43, a missing one 42 (out value untouched), a null out 1; text
//   set (text, size: at most size - 1 characters kept; null text 1, size 0 45) /
//   get (buffer, *length: capacity in, characters out; 45 when the text and its
//   terminator do not fit). Numeric setters store with the setter's own type. Data formats also: Clone, CopyTo,
//   IsValid (1 once an attribute is written, see SetValidity; Clone and CopyTo
//   carry the source's marking), SetNext/GetNext
//   (the link holds a reference; GetNext answers 1 without successor), encoder
//   and decoder class ids (null GUID when unset), BeginUpdate/EndUpdate (counted).
//
// Inspection of one object (any StandInHost's; answers "none" for foreign pointers):
//   IsStandInObject(p), KindOf(p), IdOf(p), RefCountOf(p), AttributesOf(p),
//   UpdatesOf(p), SetValidity(p, Validity::Invalid), RemoveAttribute(p, id)
//   (the object then lacks the attribute, as one that was never written)
//
// Records:
//   h.Calls(), h.Calls(kind), h.Calls(kind, "method"), h.CountCalls(kind, "method"),
//   h.ClearCalls(), h.SetLogging(false)
//       every call into a host object except AddRef/Release: kind, object id,
//       slot, method name, the GUID argument, the arguments as text, the result
//   h.DebugTexts(), h.DebugTexts('A'), h.DebugLog()     // texts of both channels
//       (channel A slots 3 and 7, B slots 3 and 4; a format slot formats the
//       given argument list with vsnprintf on a copy, leaving the caller's unread)
//   h.PluginDefinitions(), h.ComponentDefinitions()     // the description calls,
//       arguments copied (GUID values, numbers, UTF-16 texts), kept after release
//
// Failure injection (kept until ClearFailures()):
//   h.SetQueryResult(kind, iid, code, giveObject)   // QueryInterface on objects of a kind
//   h.DisableInterface(kind, iid)                   // ... answers 0x80000004
//   h.FailCreation(classId, code, succeedFirst)     // factory CreateInstance of a class
//   h.FailCall(kind, "method", code, succeedFirst)  // any other slot by method name
//       ("SetNames", "Describe", "Clone" (gives null), "IsValid" (answers code),
//        "GetNext", "GetTypedProperty_ULong", "CreateInstance", "WriteText", ...)
//   h.FailCallFor(kind, "method", guid, code, succeedFirst)
//       only the calls with that GUID argument (attribute id, class id); comes
//       before a FailCall rule of the same method
//   succeedFirst: that many matching calls succeed before the rule bites.
//   A rule on QueryInterface does not affect creation through the factory.
//
// Counters (atomic reference counts):
//   h.LiveObjects()               // objects alive besides the three fixed ones
//   h.LiveObjects(kind), h.Created(kind)
//   h.OutstandingReferences()     // references held on this host's objects by others
//   h.References(kind)            // on a fixed object (Host, ComponentFactory, DebugSinkA)
//   h.DescribeLiveObjects()       // text for failure messages
//   h.Objects(kind)               // live objects of a kind (no reference added)
//   TotalLiveObjects()            // every stand-in object of the process
//
// Texts: GuidText(g) "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", ToUtf8(u16string).
// ---------------------------------------------------------------------------
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "attribute_store.h"
#include "formats/attributes.h"
#include "platform/guid.h"
#include "platform/interfaces.h"
#include "platform/types.h"

namespace standin {

enum class ObjectKind : u8 {
    Host,
    ComponentFactory,
    DebugSinkA,
    DebugSinkB,
    PluginDefinition,
    ComponentDefinition,
    DataFormat,
    Buffer,
};
inline constexpr size_t kObjectKindCount = 8;
const char* ObjectKindName(ObjectKind kind);

struct CallRecord {
    ObjectKind kind;
    u32 object;          // id of the object: 1, 2, ... in creation order within one host
    u32 slot;            // slot of the method in its interface
    std::string method;  // method name ("QueryInterface", "CreateInstance", "GetTypedProperty_ULong", ...)
    GUID guid;           // the call's GUID argument (iid, class id, attribute id); null when none
    std::string args;    // every argument as text
    i64 result;          // the answer (for Clone: 1 for an object, 0 for null)
};

struct DebugText {
    char channel;      // 'A' or 'B'
    u32 object;        // id of the channel object
    u32 level;
    bool formatted;    // came through the format slot (A 7, B 4)
    std::string text;  // as written, formatted
};

// Plug-in definition slot 6.
struct PluginDescribeCall {
    std::optional<GUID> pluginId;
    u32 value1 = 0;
    const void* reserved = nullptr;
    std::optional<std::u16string> fileName;
    std::optional<GUID> vendorId;
    std::optional<std::u16string> company;
    u32 value2 = 0;
    u32 value3 = 0;
};
// Plug-in definition slot 3.
struct PluginNamesCall {
    std::optional<GUID> firstId;
    std::optional<GUID> secondId;
    std::optional<std::u16string> name;
    u32 value = 0;
};
struct PluginDefinitionRecord {
    u32 object = 0;
    bool alive = true;
    std::vector<std::string> order;  // "Describe" / "SetNames" in call order
    std::vector<PluginDescribeCall> describe;
    std::vector<PluginNamesCall> names;
};
// Component definition slot 6.
struct ComponentDescribeCall {
    std::optional<GUID> componentClass;
    std::optional<GUID> componentType;
    u32 value = 0;
    const void* reserved = nullptr;
    std::optional<GUID> codecClass;
    std::optional<std::u16string> name;
};
struct ComponentDefinitionRecord {
    u32 object = 0;
    bool alive = true;
    std::vector<ComponentDescribeCall> describe;
};

enum class Validity : u8 { Auto, Valid, Invalid };

struct UpdateCounts {
    u32 begin = 0;
    u32 end = 0;
};

struct Context;

class StandInHost {
public:
    StandInHost();
    ~StandInHost();  // drops the host's own references; objects still held elsewhere live on
    StandInHost(const StandInHost&) = delete;
    StandInHost& operator=(const StandInHost&) = delete;

    ITLKUnknown* Host() const;
    IComponentFactory* Factory() const;
    IDebugSinkA* DebugA() const;

    IDataFormat* NewDataFormat();
    IBuffer* NewBuffer();
    IBuffer* NewMemoryBuffer(void* data, u32 size, u32 rowBytes = 0, u32 fieldOffset = 0);

    // Call log.
    std::vector<CallRecord> Calls() const;
    std::vector<CallRecord> Calls(ObjectKind kind) const;
    std::vector<CallRecord> Calls(ObjectKind kind, const std::string& method) const;
    size_t CountCalls(ObjectKind kind, const std::string& method) const;
    void ClearCalls();
    void SetLogging(bool on);
    std::string DescribeCalls() const;  // one line per call

    // Debug texts.
    std::vector<DebugText> DebugTexts() const;
    std::vector<DebugText> DebugTexts(char channel) const;
    std::string DebugLog() const;  // every text in order, concatenated
    void ClearDebugTexts();

    // Definition objects and what was described on them.
    std::vector<PluginDefinitionRecord> PluginDefinitions() const;
    std::vector<ComponentDefinitionRecord> ComponentDefinitions() const;

    // Failure injection.
    void SetQueryResult(ObjectKind kind, const GUID& iid, TLKResult code, bool giveObject = false);
    void DisableInterface(ObjectKind kind, const GUID& iid);
    void FailCreation(const GUID& classId, TLKResult code, u32 succeedFirst = 0);
    void FailCall(ObjectKind kind, const std::string& method, u32 code, u32 succeedFirst = 0);
    void FailCallFor(ObjectKind kind, const std::string& method, const GUID& guid, u32 code,
                     u32 succeedFirst = 0);
    void ClearFailures();

    // Counters.
    u32 LiveObjects() const;
    u32 LiveObjects(ObjectKind kind) const;
    u32 Created(ObjectKind kind) const;
    u32 OutstandingReferences() const;
    u32 References(ObjectKind fixedKind) const;
    std::string DescribeLiveObjects() const;

    // The live objects of a kind in creation order (no reference added), for
    // instance the buffer a codec component had the factory create.
    std::vector<ITLKUnknown*> Objects(ObjectKind kind) const;

private:
    std::shared_ptr<Context> ctx_;
    ITLKUnknown* host_ = nullptr;
    IComponentFactory* factory_ = nullptr;
    IDebugSinkA* debugA_ = nullptr;
};

// Inspection of any stand-in object through any of its interface pointers.
bool IsStandInObject(const ITLKUnknown* object);
std::optional<ObjectKind> KindOf(const ITLKUnknown* object);
u32 IdOf(const ITLKUnknown* object);        // 0 for a foreign pointer
u32 RefCountOf(const ITLKUnknown* object);  // 0 for a foreign pointer
AttributeStore AttributesOf(const ITLKUnknown* object);  // a copy; empty for other objects
UpdateCounts UpdatesOf(const ITLKUnknown* object);
bool SetValidity(ITLKUnknown* dataFormat, Validity validity);  // false: not a stand-in data format
bool RemoveAttribute(ITLKUnknown* object, const GUID& id);  // false: no such attribute or object
u32 TotalLiveObjects();

std::string GuidText(const GUID& g);
std::string ToUtf8(const std::u16string& text);
std::u16string CopyUtf16(const char16_t* text);  // up to the terminator

// Owning holder for tests: one reference, released on destruction.
template <class T>
class Ref {
public:
    Ref() = default;
    explicit Ref(T* p) : p_(p) {}  // adopts the reference
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    Ref& operator=(Ref&& o) noexcept {
        if (this != &o) {
            Reset();
            p_ = o.p_;
            o.p_ = nullptr;
        }
        return *this;
    }
    ~Ref() { Reset(); }
    void Reset(T* p = nullptr) {
        if (p_ != nullptr) p_->Release();
        p_ = p;
    }
    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    T* Detach() {
        T* p = p_;
        p_ = nullptr;
        return p;
    }
    // Releases what it holds and hands out its slot as an out-parameter.
    T** Out() {
        Reset();
        return &p_;
    }
    void** OutVoid() { return reinterpret_cast<void**>(Out()); }

private:
    T* p_ = nullptr;
};

}  // namespace standin
