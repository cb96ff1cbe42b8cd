/*
 * Implements the host side that a plug-in talks to, along with the controls and records around it.
 * A StandInHost owns a shared Context holding the live objects, recorded calls, debug texts,
 * definitions and failure rules; the host objects are created with that same Context. Queries lock
 * its mutex and return copies, so results can be walked while other threads go on recording. The
 * free functions at the end take an interface pointer back to its HostObject to inspect or change
 * it, and convert GUIDs and UTF-16 to text.
 */
#include "stand_in_host.h"

#include <algorithm>
#include <cstdio>

#include "host_internal.h"

namespace standin {

const char* ObjectKindName(ObjectKind kind) {
    switch (kind) {
        case ObjectKind::Host: return "Host";
        case ObjectKind::ComponentFactory: return "ComponentFactory";
        case ObjectKind::DebugSinkA: return "DebugSinkA";
        case ObjectKind::DebugSinkB: return "DebugSinkB";
        case ObjectKind::PluginDefinition: return "PluginDefinition";
        case ObjectKind::ComponentDefinition: return "ComponentDefinition";
        case ObjectKind::DataFormat: return "DataFormat";
        case ObjectKind::Buffer: return "Buffer";
    }
    return "?";
}

namespace {
// The kinds that exist once per host, made together by the constructor. LiveObjects leaves them
// out, and the reference counts deduct one from each. DebugSinkB is not among them.
bool IsFixed(ObjectKind kind) {
    return kind == ObjectKind::Host || kind == ObjectKind::ComponentFactory ||
           kind == ObjectKind::DebugSinkA;
}
}  // namespace

StandInHost::StandInHost() : ctx_(std::make_shared<Context>()) {
    HostObject* h = CreateHostObjectTrio(ctx_);
    // This is the reference the destructor gives back through host_. The factory and debug
    // pointers below get no reference of their own here and are not released separately.
    h->AddRefImpl();
    host_ = h->View(IID_ITLKUnknown);
    factory_ = HostFactoryOf(h);
    debugA_ = HostDebugAOf(h);
}

StandInHost::~StandInHost() { host_->Release(); }

ITLKUnknown* StandInHost::Host() const { return host_; }
IComponentFactory* StandInHost::Factory() const { return factory_; }
IDebugSinkA* StandInHost::DebugA() const { return debugA_; }

IDataFormat* StandInHost::NewDataFormat() {
    // The class id selects what is created; the interface id below selects which of its views is
    // returned.
    HostObject* o = CreateHostObject(ctx_, CLSID_DataFormat);
    void* p = nullptr;
    o->QueryImpl(IID_DataFormat, &p, false);
    return static_cast<IDataFormat*>(p);
}

IBuffer* StandInHost::NewBuffer() {
    HostObject* o = CreateHostObject(ctx_, CLSID_IntermediateBuffer);
    void* p = nullptr;
    o->QueryImpl(IID_Buffer, &p, false);
    return static_cast<IBuffer*>(p);
}

IBuffer* StandInHost::NewMemoryBuffer(void* data, u32 size, u32 rowBytes, u32 fieldOffset) {
    IBuffer* b = NewBuffer();
    AttributeStore* s = StoreOf(HostObject::FromView(b));
    // The attributes go straight into the object's store rather than through the IBuffer
    // interface. Only the address of data is handed over, not its bytes.
    s->Set(BDA_DataPointer, ValueType::Pointer, data);
    s->Set(BDA_DataSize, ValueType::ULong, tlk_ulong(size));
    s->Set(BDA_RowBytes, ValueType::ULong, tlk_ulong(rowBytes));
    s->Set(BDA_FieldOffset, ValueType::ULong, tlk_ulong(fieldOffset));
    return b;
}

// --- records ---------------------------------------------------------------------
std::vector<CallRecord> StandInHost::Calls() const {
    std::lock_guard<std::mutex> lock(ctx_->mutex);
    return ctx_->calls;
}

std::vector<CallRecord> StandInHost::Calls(ObjectKind kind) const {
    std::lock_guard<std::mutex> lock(ctx_->mutex);
    std::vector<CallRecord> out;
    for (const auto& c : ctx_->calls)
        if (c.kind == kind) out.push_back(c);
    return out;
}

std::vector<CallRecord> StandInHost::Calls(ObjectKind kind, const std::string& method) const {
    std::lock_guard<std::mutex> lock(ctx_->mutex);
    std::vector<CallRecord> out;
    for (const auto& c : ctx_->calls)
        if (c.kind == kind && c.method == method) out.push_back(c);
    return out;
}

size_t StandInHost::CountCalls(ObjectKind kind, const std::string& method) const {
    // Takes no lock itself: Calls locks the same std::mutex, which a thread must not lock twice.
    return Calls(kind, method).size();
}

void StandInHost::ClearCalls() {
    std::lock_guard<std::mutex> lock(ctx_->mutex);
    ctx_->calls.clear();
}

void StandInHost::SetLogging(bool on) {
    std::lock_guard<std::mutex> lock(ctx_->mutex);
    ctx_->logging = on;
}

// Gives one line per call, for example "Buffer#3 slot 4 Name(args) = 0". Only the number parts
// pass through the fixed buffers; method and arguments are appended as strings, so long ones are
// not cut.
std::string StandInHost::DescribeCalls() const {
    std::string s;
    for (const auto& c : Calls()) {
        char head[96];
        std::snprintf(head, sizeof head, "%s#%u slot %u ", ObjectKindName(c.kind), c.object, c.slot);
        char tail[48];
        std::snprintf(tail, sizeof tail, " = %lld\n", static_cast<long long>(c.result));
        s += head + c.method + "(" + c.args + ")" + tail;
    }
    return s;
}

std::vector<DebugText> StandInHost::DebugTexts() const {
    std::lock_guard<std::mutex> lock(ctx_->mutex);
    return ctx_->texts;
}

std::vector<DebugText> StandInHost::DebugTexts(char channel) const {
    std::lock_guard<std::mutex> lock(ctx_->mutex);
    std::vector<DebugText> out;
    for (const auto& t : ctx_->texts)
        if (t.channel == channel) out.push_back(t);
    return out;
}

// Joins the texts of all channels in recorded order, adding neither separators nor channel names.
std::string StandInHost::DebugLog() const {
    std::string s;
    for (const auto& t : DebugTexts()) s += t.text;
    return s;
}

void StandInHost::ClearDebugTexts() {
    std::lock_guard<std::mutex> lock(ctx_->mutex);
    ctx_->texts.clear();
}

std::vector<PluginDefinitionRecord> StandInHost::PluginDefinitions() const {
    std::lock_guard<std::mutex> lock(ctx_->mutex);
    std::vector<PluginDefinitionRecord> out;
    for (const auto& kv : ctx_->pluginDefinitions) out.push_back(kv.second);
    return out;
}

std::vector<ComponentDefinitionRecord> StandInHost::ComponentDefinitions() const {
    std::lock_guard<std::mutex> lock(ctx_->mutex);
    std::vector<ComponentDefinitionRecord> out;
    for (const auto& kv : ctx_->componentDefinitions) out.push_back(kv.second);
    return out;
}

// --- failure injection --------------------------------------------------------------
void StandInHost::SetQueryResult(ObjectKind kind, const GUID& iid, TLKResult code, bool giveObject) {
    std::lock_guard<std::mutex> lock(ctx_->mutex);
    // One rule per pair of kind and interface: setting it again replaces the earlier one.
    ctx_->queryRules[{kind, iid}] = QueryRule{code, giveObject};
}

void StandInHost::DisableInterface(ObjectKind kind, const GUID& iid) {
    SetQueryResult(kind, iid, TLK_E_NOINTERFACE, false);
}

void StandInHost::FailCreation(const GUID& classId, TLKResult code, u32 succeedFirst) {
    std::lock_guard<std::mutex> lock(ctx_->mutex);
    // Replaces any rule for the same class, so the last field starts from 0 again. The signed
    // result is stored as its u32 bit pattern.
    ctx_->creationRules[classId] = CountedRule{u32(code), succeedFirst, 0};
}

void StandInHost::FailCall(ObjectKind kind, const std::string& method, u32 code, u32 succeedFirst) {
    // Passes no GUID, where FailCallFor passes one to narrow the rule.
    ctx_->AddCallRule(kind, method, std::nullopt, code, succeedFirst);
}

void StandInHost::FailCallFor(ObjectKind kind, const std::string& method, const GUID& guid,
                              u32 code, u32 succeedFirst) {
    ctx_->AddCallRule(kind, method, guid, code, succeedFirst);
}

std::vector<ITLKUnknown*> StandInHost::Objects(ObjectKind kind) const {
    std::lock_guard<std::mutex> lock(ctx_->mutex);
    std::vector<std::pair<u32, ITLKUnknown*>> found;
    for (HostObject* o : ctx_->objects)
        if (o->Kind() == kind) found.push_back({o->Id(), o->View(IID_ITLKUnknown)});
    // Sorting by id makes the order independent of how the context keeps its objects.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ITLKUnknown*> out;
    for (const auto& f : found) out.push_back(f.second);
    return out;
}

// Drops the query, creation and call rules together under one lock; recorded calls and texts stay.
void StandInHost::ClearFailures() {
    std::lock_guard<std::mutex> lock(ctx_->mutex);
    ctx_->queryRules.clear();
    ctx_->creationRules.clear();
    ctx_->callRules.clear();
}

// --- counters ------------------------------------------------------------------------
u32 StandInHost::LiveObjects() const {
    u32 n = 0;
    for (size_t k = 0; k < kObjectKindCount; ++k)
        if (!IsFixed(ObjectKind(k))) n += ctx_->live[k].load();
    return n;
}

u32 StandInHost::LiveObjects(ObjectKind kind) const { return ctx_->live[size_t(kind)].load(); }
u32 StandInHost::Created(ObjectKind kind) const { return ctx_->created[size_t(kind)].load(); }

// Sums the references beyond those the fixed objects hold among themselves. With 3 on the host, 1
// on the factory, 1 on the debug sink and 2 on a buffer, the result is 2 + 0 + 0 + 2 = 4.
// PluginModule::Stop expects 0 here after PLG2Shutdown.
u32 StandInHost::OutstandingReferences() const {
    std::lock_guard<std::mutex> lock(ctx_->mutex);
    u32 n = 0;
    for (HostObject* o : ctx_->objects) {
        u32 r = o->Refs();
        // The fixed objects keep one reference each among themselves.
        if (IsFixed(o->Kind()) && r > 0) --r;
        n += r;
    }
    return n;
}

u32 StandInHost::References(ObjectKind fixedKind) const {
    const ITLKUnknown* p = nullptr;
    if (fixedKind == ObjectKind::Host) p = host_;
    if (fixedKind == ObjectKind::ComponentFactory) p = factory_;
    if (fixedKind == ObjectKind::DebugSinkA) p = debugA_;
    u32 r = RefCountOf(p);
    // The same deduction as in OutstandingReferences, so a raw count of 4 is reported as 3. The
    // test keeps an unsigned 0 from wrapping around.
    return r > 0 ? r - 1 : 0;
}

// Lists the fixed objects too, with raw counts: a host shown as refs=1 counts as 0 in References.
std::string StandInHost::DescribeLiveObjects() const {
    std::lock_guard<std::mutex> lock(ctx_->mutex);
    std::string s;
    for (HostObject* o : ctx_->objects) {
        char line[96];
        std::snprintf(line, sizeof line, "%s#%u refs=%u\n", ObjectKindName(o->Kind()), o->Id(),
                      o->Refs());
        s += line;
    }
    return s;
}

// --- inspection -------------------------------------------------------------------------
bool IsStandInObject(const ITLKUnknown* object) { return HostObject::FromView(object) != nullptr; }

std::optional<ObjectKind> KindOf(const ITLKUnknown* object) {
    HostObject* o = HostObject::FromView(object);
    if (o == nullptr) return std::nullopt;
    return o->Kind();
}

u32 IdOf(const ITLKUnknown* object) {
    HostObject* o = HostObject::FromView(object);
    // 0 stands for an object that is not one of this host's, so callers need no separate check.
    return o == nullptr ? 0 : o->Id();
}

u32 RefCountOf(const ITLKUnknown* object) {
    HostObject* o = HostObject::FromView(object);
    return o == nullptr ? 0 : o->Refs();
}

AttributeStore AttributesOf(const ITLKUnknown* object) {
    AttributeStore* s = StoreOf(HostObject::FromView(object));
    // Returned by value, so changing the result does not touch the object; RemoveAttribute works
    // on the store itself.
    return s == nullptr ? AttributeStore() : *s;
}

UpdateCounts UpdatesOf(const ITLKUnknown* object) {
    return DataFormatUpdates(HostObject::FromView(object));
}

bool SetValidity(ITLKUnknown* dataFormat, Validity validity) {
    return SetDataFormatValidity(HostObject::FromView(dataFormat), validity);
}

bool RemoveAttribute(ITLKUnknown* object, const GUID& id) {
    AttributeStore* s = StoreOf(HostObject::FromView(object));
    return s != nullptr && s->Remove(id);
}

// --- texts ----------------------------------------------------------------------------------
std::string GuidText(const GUID& g) {
    // The text takes 38 characters, braces and hyphens included, plus the terminator, so 40 is
    // enough.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1,
                  g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                  g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

// Converts UTF-16 to UTF-8 without failing: bad input is replaced, not rejected. The branches run
// from the shortest encoding to the longest, each relying on the earlier ones having taken the
// smaller values; 0xE9, for example, becomes C3 A9.
std::string ToUtf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        u32 c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written
            // below as F0 9F 98 80. The extra step of i skips the second half, which would
            // otherwise be taken for a lone surrogate.
            c = 0x10000 + ((c - 0xD800) << 10) + (u32(text[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // The replacement character, which comes out as EF BF BD. A high surrogate at the very
            // end of the text lands here too.
            c = 0xFFFD;  // lone surrogate
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Null gives an empty string. Other input must end in a zero unit, as the length is found by
// scanning for it; the count is in UTF-16 units, so a surrogate pair counts as 2.
std::u16string CopyUtf16(const char16_t* text) {
    if (text == nullptr) return std::u16string();
    size_t n = 0;
    while (text[n] != 0) ++n;
    return std::u16string(text, n);
}

}  // namespace standin
