// The stand-in host's objects: host object, component factory, definitions,
// data formats, buffers and the two debug channels.
#include <cstdarg>
#include <cstring>

#include "host_internal.h"

namespace standin {

// --- registry of live objects ----------------------------------------------
namespace {
// Process-wide state shared by all hosts: it maps each registered interface address to its owning
// object, so that a bare interface pointer can be traced back. The mutex guards only the map; the
// total is atomic and is read without it.
struct Registry {
    std::mutex mutex;
    std::map<const void*, HostObject*> views;
    std::atomic<u32> total{0};
};
Registry& TheRegistry() {
    static Registry* r = new Registry;  // never destroyed: objects may outlive static destruction
    return *r;
}

constexpr GUID kNullGuid = GUID_NULL_VALUE;

std::string GuidOrNull(const GUID* g) { return g == nullptr ? "null" : GuidText(*g); }
// Copies the value so that a stored record does not depend on the caller's memory. A null pointer
// becomes an empty optional, which keeps it distinct from a pointer to the null GUID.
std::optional<GUID> CopyGuid(const GUID* g) {
    if (g == nullptr) return std::nullopt;
    return *g;
}
std::optional<std::u16string> CopyText(const char16_t* t) {
    if (t == nullptr) return std::nullopt;
    return CopyUtf16(t);
}
// Real text gets quotes and a null pointer does not, so the log can tell a missing argument from
// the text "null".
std::string QuotedUtf16(const char16_t* t) {
    if (t == nullptr) return "null";
    return "\"" + ToUtf8(CopyUtf16(t)) + "\"";
}
// Pads to eight digits, so 255 becomes 0x000000FF; with the prefix and terminator that takes 11 of
// the 16 bytes.
std::string Hex(u32 v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}
std::string Pointer(const void* p) { return ValueText(p); }
// For text that may lack a terminator: the limit is tested before the character is read, so
// nothing past it is touched. "abc" with limit 2 gives 2, with limit 10 it gives 3.
size_t BoundedLength(const char* t, u32 limit) {
    size_t n = 0;
    while (n < limit && t[n] != '\0') ++n;
    return n;
}
}  // namespace

// --- context -----------------------------------------------------------------
void Context::Log(ObjectKind kind, u32 object, u32 slot, const char* method, const GUID& guid,
                  std::string args, i64 result) {
    std::lock_guard<std::mutex> lock(mutex);
    // Checked again under the lock, because logging may have been switched off since the caller
    // asked Logging(). The mutex is not recursive, so no caller may hold it here.
    if (!logging) return;
    calls.push_back(CallRecord{kind, object, slot, method, guid, std::move(args), result});
}

bool Context::Logging() const {
    std::lock_guard<std::mutex> lock(mutex);
    return logging;
}

// Picks at most one rule for the call and counts against it. The code is written only when the
// answer is true.
bool Context::CallFails(ObjectKind kind, const char* method, const GUID* guid, u32* code) {
    std::lock_guard<std::mutex> lock(mutex);
    // The key holds the bare method name; the map's transparent comparison views both names as
    // string_view, so the lookup allocates no string.
    auto it = callRules.find(std::pair<ObjectKind, const char*>(kind, method));
    if (it == callRules.end()) return false;
    // A rule for the call's GUID comes before the rule for every call.
    CountedRule* rule = nullptr;
    for (CallRule& r : it->second)
        if (r.guid && guid != nullptr && *r.guid == *guid) rule = &r.counted;
    if (rule == nullptr)
        for (CallRule& r : it->second)
            if (!r.guid) rule = &r.counted;
    // The method can have an entry whose rules are all for other GUIDs; such a call goes through.
    if (rule == nullptr) return false;
    // With succeedFirst 2, the first two calls raise seen to 1 and 2 and pass; the third and later
    // ones fail. A GUID rule still in its passing phase lets the call succeed even if a general
    // rule exists, and the general rule's counter does not move.
    if (rule->seen < rule->succeedFirst) {
        ++rule->seen;
        return false;
    }
    *code = rule->code;
    return true;
}

// Keeps one rule per GUID and one without a GUID for each kind and method. Adding a rule that is
// already there replaces its code and starts its count again from zero.
void Context::AddCallRule(ObjectKind kind, const std::string& method, std::optional<GUID> guid,
                          u32 code, u32 succeedFirst) {
    std::lock_guard<std::mutex> lock(mutex);
    auto& rules = callRules[{kind, method}];
    for (CallRule& r : rules) {
        // Equal when both have no GUID or both have the same one. The first test must come first:
        // it ensures that r.guid holds a value before it is dereferenced.
        if (r.guid.has_value() == guid.has_value() && (!guid || *r.guid == *guid)) {
            r.counted = CountedRule{code, succeedFirst, 0};
            return;
        }
    }
    rules.push_back(CallRule{guid, CountedRule{code, succeedFirst, 0}});
}

// Counts like CallFails, but against a separate rule set keyed by class id alone. The factory
// consults it after the call rules, so a creation stopped there does not use up one of the
// successes counted here.
bool Context::CreationFails(const GUID& classId, TLKResult* code) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = creationRules.find(classId);
    if (it == creationRules.end()) return false;
    if (it->second.seen < it->second.succeedFirst) {
        ++it->second.seen;
        return false;
    }
    *code = TLKResult(it->second.code);
    return true;
}

// Hands out a copy made under the lock, so the caller can act on the rule after the lock is gone,
// even if the map changes meanwhile.
bool Context::QueryRuleFor(ObjectKind kind, const GUID& iid, QueryRule* rule) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = queryRules.find({kind, iid});
    if (it == queryRules.end()) return false;
    *rule = it->second;
    return true;
}

// All kinds of object in one host draw from this one sequence, so an id names one object within
// its host, whatever its kind. It takes the context mutex, so it must not be called with that
// mutex held.
u32 Context::NewId() {
    std::lock_guard<std::mutex> lock(mutex);
    return nextId++;
}

// --- base --------------------------------------------------------------------
HostObject::HostObject(std::shared_ptr<Context> ctx, ObjectKind kind)
    : ctx_(std::move(ctx)), kind_(kind), id_(ctx_->NewId()) {
    {
        // NewId() in the initializer list has already taken and released this mutex. It reads
        // ctx_, not the moved-from parameter, which works because ctx_ is declared before id_.
        std::lock_guard<std::mutex> lock(ctx_->mutex);
        ctx_->objects.insert(this);
    }
    // The destructor lowers live and the total again but leaves created alone, so created counts
    // the objects made and live those that still exist.
    ctx_->live[size_t(kind)].fetch_add(1);
    ctx_->created[size_t(kind)].fetch_add(1);
    TheRegistry().total.fetch_add(1);
}

// Runs from ReleaseImpl before the delete, and again from the destructor, where the flag turns the
// second run into a no-op. Afterwards FromView answers null for the object's addresses.
void HostObject::Retire() {
    if (retired_) return;
    retired_ = true;
    {
        // The inner scope drops the registry lock before the context lock is taken. The two are
        // never held together here, so no lock order between them is needed.
        Registry& r = TheRegistry();
        std::lock_guard<std::mutex> lock(r.mutex);
        for (const void* v : views_) r.views.erase(v);
    }
    std::lock_guard<std::mutex> lock(ctx_->mutex);
    ctx_->objects.erase(this);
}

HostObject::~HostObject() {
    // Does work only for an object deleted without an earlier Retire. By now the derived parts are
    // already gone, so code that deletes directly should call Retire first, as the factory's
    // Create does.
    Retire();
    ctx_->live[size_t(kind_)].fetch_sub(1);
    TheRegistry().total.fetch_sub(1);
}

// The address must be the one an interface pointer really carries, so callers cast to the
// interface before passing it. With several interface bases these addresses differ, and FromView
// finds exact matches only.
void HostObject::RegisterView(const void* view) {
    views_.push_back(view);
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.views[view] = this;
}

// The lock covers the lookup only and no reference is added, so the result is usable just as long
// as somebody else keeps the object alive.
HostObject* HostObject::FromView(const void* view) {
    if (view == nullptr) return nullptr;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.views.find(view);
    return it == r.views.end() ? nullptr : it->second;
}

// With inject set, a client's query is logged and subject to the query rules. The factory passes
// false for its internal query, so that neither a rule nor a log entry for QueryInterface comes
// from a creation.
TLKResult HostObject::QueryImpl(const GUID& iid, void** out, bool inject) {
    const bool logging = inject && Logging();
    if (out == nullptr) {
        if (logging) Log(0, "QueryInterface", iid, GuidText(iid) + ", null", TLK_E_INVALIDARG);
        return TLK_E_INVALIDARG;
    }
    *out = nullptr;
    if (inject) {
        QueryRule rule;
        // A rule replaces the whole outcome. It can hand out a referenced object together with its
        // code, whatever that code is; if View has nothing for the iid, the output stays null and
        // the code is still returned.
        if (ctx_->QueryRuleFor(kind_, iid, &rule)) {
            if (rule.giveObject) {
                if (ITLKUnknown* v = View(iid)) {
                    v->AddRef();
                    *out = v;
                }
            }
            if (logging) Log(0, "QueryInterface", iid, GuidText(iid), rule.code);
            return rule.code;
        }
    }
    ITLKUnknown* v = View(iid);
    TLKResult r = TLK_E_NOINTERFACE;
    if (v != nullptr) {
        // The reference is added through the returned view, not through this object, because View
        // may answer with another object's interface: the host does so for its factory and debug
        // sink. The count must rise on the object the caller will release.
        v->AddRef();
        *out = v;
        r = TLK_OK;
    }
    if (logging) Log(0, "QueryInterface", iid, GuidText(iid), r);
    return r;
}

// Counts over every host in the process, not just one context.
u32 TotalLiveObjects() { return TheRegistry().total.load(); }

// --- objects with attributes ---------------------------------------------------
class AttributeObject : public HostObject {
public:
    using HostObject::HostObject;
    AttributeStore store;

protected:
    // The property GUID is also passed as the rule's GUID, so a test can make one property fail
    // while others still work. The value's text is built only when calls are logged.
    template <class T>
    CodecResult_t AttrSet(u32 slot, const char* method, const GUID& p, ValueType type, T v) {
        return LoggedCall<CodecResult_t>(
            slot, method, p, [&] { return GuidText(p) + ", " + ValueText(v); },
            [&](LogEntry&) { return store.Set(p, type, v); }, &p);
    }
    template <class T>
    CodecResult_t AttrGet(u32 slot, const char* method, const GUID& p, ValueType type, T* o) {
        return LoggedCall<CodecResult_t>(slot, method, p, [&] { return GuidText(p); }, [&](LogEntry& e) {
            const CodecResult_t r = store.Get(p, type, o);
            // The output is read only after the store answered 0, so a failed read never puts an
            // unset value in the log.
            if (r == 0 && e.logging) e.args += " -> " + ValueText(*o);
            return r;
        }, &p);
    }
    // The logged text stops at n or at the first terminator: "abc" with n 2 is logged as "ab", 2.
    // The store gets the pointer and length unchanged.
    CodecResult_t AttrSetText(u32 slot, const GUID& p, const char* t, u32 n) {
        auto args = [&] {
            return GuidText(p) + ", " +
                   (t == nullptr ? std::string("null")
                                 : "\"" + std::string(t, BoundedLength(t, n)) + "\"") +
                   ", " + ValueText(n);
        };
        return LoggedCall<CodecResult_t>(slot, "SetTypedProperty_Text", p, args,
                                         [&](LogEntry&) { return store.SetText(p, t, n); }, &p);
    }
    // The argument text is made before the body runs, so it shows the count the caller passed in.
    // After a success the same variable is read again as the length of the returned text.
    CodecResult_t AttrGetText(u32 slot, const GUID& p, char* b, u32* n) {
        auto args = [&] { return GuidText(p) + ", " + (n == nullptr ? "null" : ValueText(*n)); };
        return LoggedCall<CodecResult_t>(slot, "GetTypedProperty_Text", p, args,
                                         [&](LogEntry& e) {
            const CodecResult_t r = store.GetText(p, b, n);
            if (r == 0 && e.logging) e.args += " -> \"" + std::string(b, *n) + "\"";
            return r;
        }, &p);
    }
};

// These macros each write one override for a slot. The type name yields the method name, the
// logged name and the ValueType constant together, so the three cannot drift apart. Text types
// ignore Type and use the text helpers.
#define STANDIN_ATTR_TS(slot, Name, Type)                                        \
    CodecResult_t SetTypedProperty_##Name(const GUID& p, Type v) override {      \
        return AttrSet(slot, "SetTypedProperty_" #Name, p, ValueType::Name, v);  \
    }
#define STANDIN_ATTR_XS(slot, Name, Type)                                                 \
    CodecResult_t SetTypedProperty_##Name(const GUID& p, const char* t, u32 n) override { \
        return AttrSetText(slot, p, t, n);                                                \
    }
#define STANDIN_ATTR_NS(slot, Name, Type)                                          \
    CodecResult_t SetNumericProperty_##Name(const GUID& p, Type v) override {      \
        return AttrSet(slot, "SetNumericProperty_" #Name, p, ValueType::Name, v);  \
    }
#define STANDIN_ATTR_TG(slot, Name, Type)                                        \
    CodecResult_t GetTypedProperty_##Name(const GUID& p, Type* o) override {     \
        return AttrGet(slot, "GetTypedProperty_" #Name, p, ValueType::Name, o);  \
    }
#define STANDIN_ATTR_XG(slot, Name, Type)                                           \
    CodecResult_t GetTypedProperty_##Name(const GUID& p, char* b, u32* n) override { \
        return AttrGetText(slot, p, b, n);                                          \
    }
// Expands the slot list into overrides. They have to stand in the concrete class: AttributeObject
// does not derive from the interfaces, so methods placed there would not override anything.
#define STANDIN_ATTRIBUTE_METHODS \
    ICMUNKNOWN_SLOTS(STANDIN_ATTR_TS, STANDIN_ATTR_XS, STANDIN_ATTR_NS, STANDIN_ATTR_TG, STANDIN_ATTR_XG)

// --- data-format objects ------------------------------------------------------
class DataFormatObject final : public IDataFormat,
                               public IDataFormatList,
                               public IDataFormatUpdate,
                               public AttributeObject {
public:
    explicit DataFormatObject(std::shared_ptr<Context> ctx)
        : AttributeObject(std::move(ctx), ObjectKind::DataFormat) {
        // Each of the three interface bases has its own address in the object, and a client may
        // hold any of them, so all three are registered.
        RegisterView(static_cast<IDataFormat*>(this));
        RegisterView(static_cast<IDataFormatList*>(this));
        RegisterView(static_cast<IDataFormatUpdate*>(this));
    }
    // Gives up the reference on the successor. If it was the last one, the successor is destroyed
    // too and releases its own successor in turn, and so on down the list.
    ~DataFormatObject() override { SetLink(nullptr); }

    STANDIN_UNKNOWN_METHODS
    STANDIN_ATTRIBUTE_METHODS

    ITLKUnknown* View(const GUID& iid) override {
        // All three interfaces convert to ITLKUnknown, so one has to be chosen. Answering the
        // unknown iid from the same base each time gives clients one stable pointer to compare.
        if (iid == IID_ITLKUnknown || iid == IID_DataFormat) return static_cast<IDataFormat*>(this);
        if (iid == IID_DataFormatList) return static_cast<IDataFormatList*>(this);
        if (iid == IID_DataFormatUpdate) return static_cast<IDataFormatUpdate*>(this);
        return nullptr;
    }

    // IDataFormat
    IDataFormat* Clone() override {
        // Written out instead of using LoggedCall because the answer is a pointer: the log gets 1
        // for a copy and 0 for a failure. The injected code itself goes nowhere, as the caller
        // sees only null.
        u32 code;
        if (Fails("Clone", &code)) {
            Log(84, "Clone", kNullGuid, "", 0);
            return nullptr;
        }
        // The copy gets its own id and starts with no references; the one added below belongs to
        // the caller. Its update counters start afresh, since TakeDescription leaves them out.
        auto* copy = new DataFormatObject(Ctx());
        copy->TakeDescription(*this);
        copy->AddRefImpl();
        if (Logging()) Log(84, "Clone", kNullGuid, "-> #" + ValueText(copy->Id()), 1);
        return copy;
    }
    TLKResult Reserved85() override { return Unsupported(85, "Reserved85"); }
    TLKResult Reserved86() override { return Unsupported(86, "Reserved86"); }
    TLKResult CopyTo(IDataFormat* target) override {
        auto args = [&] { return target == nullptr ? "null" : "#" + ValueText(IdOf(target)); };
        return LoggedCall<TLKResult>(87, "CopyTo", kNullGuid, args, [&](LogEntry&) {
            if (target == nullptr) return TLK_E_POINTER;
            // The target may be any implementation of the interface. The registry lookup and the
            // kind check must both pass before the downcast, which checks nothing itself; foreign
            // pointers and other kinds get TLK_E_INVALIDARG.
            HostObject* t = FromView(target);
            auto* df = t == nullptr || t->Kind() != ObjectKind::DataFormat
                           ? nullptr
                           : static_cast<DataFormatObject*>(t);
            if (df == nullptr) return TLK_E_INVALIDARG;
            // Copying an object onto itself succeeds and changes nothing.
            if (df != this) df->TakeDescription(*this);
            return TLK_OK;
        });
    }
    u32 IsValid() override {
        return LoggedCall<u32>(88, "IsValid", kNullGuid, "", [&](LogEntry&) -> u32 {
            // A validity set by a test wins. Otherwise the object counts as valid once it holds an
            // attribute: a fresh one answers 0, and after one successful set it answers 1.
            return validity == Validity::Valid     ? 1
                   : validity == Validity::Invalid ? 0
                                                   : (store.Count() > 0 ? 1 : 0);
        });
    }

    // IDataFormatList
    TLKResult SetNext(IDataFormatList* next) override {
        auto args = [&] { return next == nullptr ? "null" : "#" + ValueText(IdOf(next)); };
        return LoggedCall<TLKResult>(3, "SetNext", kNullGuid, args, [&](LogEntry&) {
            // A self link would make the object hold a reference on itself, so its count could
            // never reach zero. A null argument passes this test and clears the link.
            if (next != nullptr && FromView(next) == this)
                return TLK_E_INVALIDARG;  // an object is never its own successor
            SetLink(next);
            return TLK_OK;
        });
    }
    TLKResult GetNext(IDataFormatList** out) override {
        // Done before LoggedCall so that the output is null even when an injected failure skips
        // the body.
        if (out != nullptr) *out = nullptr;
        return LoggedCall<TLKResult>(4, "GetNext", kNullGuid, "", [&](LogEntry& e) -> TLKResult {
            if (out == nullptr) {
                e.args = "null";
                return TLK_E_POINTER;
            }
            // The end of the list is answered with 1 and a null output, not with an error code.
            if (next_ == nullptr) return 1;
            // This reference belongs to the caller; the object keeps its own on the successor.
            next_->AddRef();
            *out = next_;
            if (e.logging) e.args = "-> #" + ValueText(IdOf(next_));
            return TLK_OK;
        });
    }
    TLKResult SetEncoderClassId(const GUID& id) override { return SetId(5, "SetEncoderClassId", id, &encoder); }
    TLKResult GetEncoderClassId(GUID* out) override { return GetId(6, "GetEncoderClassId", out, encoder); }
    TLKResult SetDecoderClassId(const GUID& id) override { return SetId(7, "SetDecoderClassId", id, &decoder); }
    TLKResult GetDecoderClassId(GUID* out) override { return GetId(8, "GetDecoderClassId", out, decoder); }

    // IDataFormatUpdate
    TLKResult EndUpdate() override {
        // Slots are numbered within one interface, so 3 and 4 here also occur for SetNext and
        // GetNext; the method name tells the log entries apart. A call failed by a rule never
        // reaches the counter.
        return LoggedCall<TLKResult>(3, "EndUpdate", kNullGuid, "", [&](LogEntry&) {
            ++updates.end;
            return TLK_OK;
        });
    }
    TLKResult BeginUpdate() override {
        return LoggedCall<TLKResult>(4, "BeginUpdate", kNullGuid, "", [&](LogEntry&) {
            ++updates.begin;
            return TLK_OK;
        });
    }

    Validity validity = Validity::Auto;
    UpdateCounts updates;
    GUID encoder = kNullGuid;
    GUID decoder = kNullGuid;

private:
    // Attributes, class ids and list position of `source`.
    void TakeDescription(const DataFormatObject& source) {
        store = source.store;
        validity = source.validity;
        encoder = source.encoder;
        decoder = source.decoder;
        IDataFormatList* next = source.next_;
        // Happens when the target is the source's own successor: with A linked to B, copying A to
        // B would link B to B. B then ends up with no successor, and its former one is released.
        if (next != nullptr && FromView(next) == this) next = nullptr;  // no self link
        SetLink(next);
    }
    void SetLink(IDataFormatList* next) {
        // The new reference comes before the old one is dropped. If both are the same object with
        // one reference, the count goes 1, 2, 1; the other order would reach 0 and destroy it
        // while it is being linked.
        if (next != nullptr) next->AddRef();
        IDataFormatList* old = next_;
        next_ = next;
        // Last, because it may destroy the old successor and the rest of its chain; by then next_
        // already holds the new value.
        if (old != nullptr) old->Release();
    }
    // Logs the call and fails it directly, without asking the call rules.
    TLKResult Unsupported(u32 slot, const char* method) {
        Log(slot, method, kNullGuid, "", TLK_E_FAIL);
        return TLK_E_FAIL;
    }
    TLKResult SetId(u32 slot, const char* method, const GUID& id, GUID* field) {
        // The new id serves as both the logged GUID and the rule's GUID, so a failure can be tied
        // to one particular class id.
        return LoggedCall<TLKResult>(slot, method, id, [&] { return GuidText(id); }, [&](LogEntry&) {
            *field = id;
            return TLK_OK;
        }, &id);
    }
    TLKResult GetId(u32 slot, const char* method, GUID* out, const GUID& field) {
        return LoggedCall<TLKResult>(slot, method, kNullGuid, "", [&](LogEntry& e) {
            if (out == nullptr) {
                e.args = "null";
                return TLK_E_POINTER;
            }
            *out = field;
            // The id is known only inside the body. Putting it in the entry makes the log record
            // carry the id handed out instead of the null GUID given at the start. No rule GUID is
            // passed, so only a rule for every call can fail a getter.
            e.guid = field;
            if (e.logging) e.args = "-> " + GuidText(field);
            return TLK_OK;
        });
    }

    IDataFormatList* next_ = nullptr;  // holds one reference
};

// --- buffer objects ----------------------------------------------------------
class BufferObject final : public IBuffer, public AttributeObject {
public:
    explicit BufferObject(std::shared_ptr<Context> ctx)
        : AttributeObject(std::move(ctx), ObjectKind::Buffer) {
        // One interface means one view. The object's only content is its attribute store, reached
        // through the attribute methods.
        RegisterView(static_cast<IBuffer*>(this));
    }

    STANDIN_UNKNOWN_METHODS
    STANDIN_ATTRIBUTE_METHODS

    ITLKUnknown* View(const GUID& iid) override {
        if (iid == IID_ITLKUnknown || iid == IID_Buffer) return static_cast<IBuffer*>(this);
        return nullptr;
    }
};

// --- debug channels ------------------------------------------------------------
namespace {
std::string FormatText(const char* format, va_list arguments) {
    // Both passes work on copies, so the caller's argument list stays unread.
    va_list first;
    va_copy(first, arguments);
    // The first pass writes nothing and returns the length without the terminator. "%d" with 42
    // gives 2, so three bytes are allocated, the second pass fills them with the terminator
    // included, and the final resize leaves "42".
    int n = std::vsnprintf(nullptr, 0, format, first);
    va_end(first);
    // A negative length means a formatting error. The result is then empty text, which the caller
    // still records as a message.
    if (n < 0) return std::string();
    std::string text(size_t(n) + 1, '\0');
    va_list second;
    va_copy(second, arguments);
    std::vsnprintf(&text[0], text.size(), format, second);
    va_end(second);
    text.resize(size_t(n));
    return text;
}
}  // namespace

// Common body of both debug channels. The slot is a parameter because the two interfaces place
// WriteFormat differently, at 7 for A and at 4 for B.
class DebugChannel : public HostObject {
public:
    DebugChannel(std::shared_ptr<Context> ctx, ObjectKind kind, char channel)
        : HostObject(std::move(ctx), kind), channel_(channel) {}

protected:
    // A null text is logged and answered with TLK_E_POINTER, but leaves no record among the debug
    // texts.
    i32 Text(u32 slot, u32 level, const char* text) {
        auto args = [&] {
            return ValueText(level) + ", " + (text == nullptr ? "null" : "\"" + std::string(text) + "\"");
        };
        return LoggedCall<i32>(slot, "WriteText", GUID_NULL_VALUE, args, [&](LogEntry&) {
            if (text == nullptr) return TLK_E_POINTER;
            Record(level, false, text);
            return 0;
        });
    }
    i32 Format(u32 slot, u32 level, const char* format, va_list arguments) {
        auto args = [&] {
            return ValueText(level) + ", " + (format == nullptr ? "null" : "\"" + std::string(format) + "\"");
        };
        return LoggedCall<i32>(slot, "WriteFormat", GUID_NULL_VALUE, args, [&](LogEntry& e) {
            if (format == nullptr) return TLK_E_POINTER;
            // Formatted once and used twice: Record takes its own copy, and the log entry shows
            // the format followed by the finished text.
            std::string text = FormatText(format, arguments);
            Record(level, true, text);
            if (e.logging) e.args += " -> \"" + text + "\"";
            return 0;
        });
    }
    // Answers 0, unlike the reserved methods of the definitions, which answer TLK_E_FAIL. No call
    // rule is consulted.
    i32 Reserved(u32 slot) {
        Log(slot, "Reserved", GUID_NULL_VALUE, "", 0);
        return 0;
    }

private:
    void Record(u32 level, bool formatted, std::string text) {
        // The lock can be taken here because LoggedCall holds none while the body runs. The text
        // is stored whether or not calls are being logged, so switching the call log off does not
        // lose debug output.
        std::lock_guard<std::mutex> lock(Ctx()->mutex);
        Ctx()->texts.push_back(DebugText{channel_, Id(), level, formatted, std::move(text)});
    }
    char channel_;
};

class DebugSinkAObject final : public IDebugSinkA, public DebugChannel {
public:
    explicit DebugSinkAObject(std::shared_ptr<Context> ctx)
        : DebugChannel(std::move(ctx), ObjectKind::DebugSinkA, 'A') {
        RegisterView(static_cast<IDebugSinkA*>(this));
    }
    STANDIN_UNKNOWN_METHODS
    ITLKUnknown* View(const GUID& iid) override {
        if (iid == IID_ITLKUnknown || iid == IID_DebugSinkA) return static_cast<IDebugSinkA*>(this);
        return nullptr;
    }
    i32 WriteText(u32 level, const char* text) override { return Text(3, level, text); }
    // Slots 4 to 6 lie between WriteText and WriteFormat in this interface; they log the call and
    // do nothing else.
    i32 Reserved4() override { return Reserved(4); }
    i32 Reserved5() override { return Reserved(5); }
    i32 Reserved6() override { return Reserved(6); }
    i32 WriteFormat(u32 level, const char* format, va_list arguments) override {
        return Format(7, level, format, arguments);
    }
};

class DebugSinkBObject final : public IDebugSinkB, public DebugChannel {
public:
    explicit DebugSinkBObject(std::shared_ptr<Context> ctx)
        : DebugChannel(std::move(ctx), ObjectKind::DebugSinkB, 'B') {
        RegisterView(static_cast<IDebugSinkB*>(this));
    }
    STANDIN_UNKNOWN_METHODS
    ITLKUnknown* View(const GUID& iid) override {
        if (iid == IID_ITLKUnknown || iid == IID_DebugSinkB) return static_cast<IDebugSinkB*>(this);
        return nullptr;
    }
    i32 WriteText(u32 level, const char* text) override { return Text(3, level, text); }
    i32 WriteFormat(u32 level, const char* format, va_list arguments) override {
        return Format(4, level, format, arguments);
    }
};

// --- definitions ---------------------------------------------------------------
class PluginDefinitionObject final : public IPluginDefinition, public HostObject {
public:
    explicit PluginDefinitionObject(std::shared_ptr<Context> ctx)
        : HostObject(std::move(ctx), ObjectKind::PluginDefinition) {
        RegisterView(static_cast<IPluginDefinition*>(this));
        // Opens this object's record under its id. The record lives in the context, not in the
        // object, so a test can still read it after the definition is gone.
        std::lock_guard<std::mutex> lock(Ctx()->mutex);
        Ctx()->pluginDefinitions[Id()].object = Id();
    }
    ~PluginDefinitionObject() override {
        // Only marks the record as dead and keeps its contents. The guard ends with this body,
        // before the base destructor, whose Retire may need the same mutex.
        std::lock_guard<std::mutex> lock(Ctx()->mutex);
        Ctx()->pluginDefinitions[Id()].alive = false;
    }
    STANDIN_UNKNOWN_METHODS
    ITLKUnknown* View(const GUID& iid) override {
        if (iid == IID_ITLKUnknown || iid == IID_PluginDefinition)
            return static_cast<IPluginDefinition*>(this);
        return nullptr;
    }

    TLKResult SetNames(const GUID* firstId, const GUID* secondId, const char16_t* name,
                       u32 value) override {
        // The texts and GUIDs are copied because the caller's pointers need only last for the
        // call. A null argument is kept as an empty optional, so it stays distinct from an empty
        // text.
        PluginNamesCall call{CopyGuid(firstId), CopyGuid(secondId), CopyText(name), value};
        {
            // Recorded before LoggedCall, so a call that a rule makes fail still shows up in the
            // record. The scope must close first, as LoggedCall locks the same mutex.
            std::lock_guard<std::mutex> lock(Ctx()->mutex);
            auto& rec = Ctx()->pluginDefinitions[Id()];
            // Names and descriptions go into separate lists; this one keeps the order in which the
            // two methods were called.
            rec.order.push_back("SetNames");
            rec.names.push_back(call);
        }
        auto args = [&] {
            return GuidOrNull(firstId) + ", " + GuidOrNull(secondId) + ", " + QuotedUtf16(name) + ", " +
                   Hex(value);
        };
        // A null first id is logged as the null GUID. No GUID is passed for rules, so only a rule
        // for every SetNames call applies.
        return LoggedCall<TLKResult>(3, "SetNames", firstId != nullptr ? *firstId : kNullGuid, args,
                                     [](LogEntry&) { return TLK_OK; });
    }
    TLKResult Reserved4() override { return Reserved(4); }
    TLKResult Reserved5() override { return Reserved(5); }
    TLKResult Describe(const GUID* pluginId, u32 value1, void* reserved, const char16_t* fileName,
                       const GUID* vendorId, const char16_t* company, u32 value2,
                       u32 value3) override {
        // The reserved pointer is kept as a bare value and never followed; the other pointer
        // arguments are copied in depth.
        PluginDescribeCall call{CopyGuid(pluginId), value1, reserved, CopyText(fileName),
                                CopyGuid(vendorId), CopyText(company), value2, value3};
        {
            std::lock_guard<std::mutex> lock(Ctx()->mutex);
            auto& rec = Ctx()->pluginDefinitions[Id()];
            rec.order.push_back("Describe");
            rec.describe.push_back(call);
        }
        auto args = [&] {
            return GuidOrNull(pluginId) + ", " + Hex(value1) + ", " + Pointer(reserved) + ", " +
                   QuotedUtf16(fileName) + ", " + GuidOrNull(vendorId) + ", " + QuotedUtf16(company) +
                   ", " + Hex(value2) + ", " + Hex(value3);
        };
        return LoggedCall<TLKResult>(6, "Describe", pluginId != nullptr ? *pluginId : kNullGuid, args,
                                     [](LogEntry&) { return TLK_OK; });
    }

private:
    // Fails without consulting the call rules and leaves no entry in the definition's record, only
    // in the call log.
    TLKResult Reserved(u32 slot) {
        Log(slot, "Reserved", kNullGuid, "", TLK_E_FAIL);
        return TLK_E_FAIL;
    }
};

class ComponentDefinitionObject final : public IComponentDefinition, public HostObject {
public:
    explicit ComponentDefinitionObject(std::shared_ptr<Context> ctx)
        : HostObject(std::move(ctx), ObjectKind::ComponentDefinition) {
        RegisterView(static_cast<IComponentDefinition*>(this));
        // As with plugin definitions, the record belongs to the context and outlives the object;
        // the destructor merely clears its alive flag.
        std::lock_guard<std::mutex> lock(Ctx()->mutex);
        Ctx()->componentDefinitions[Id()].object = Id();
    }
    ~ComponentDefinitionObject() override {
        std::lock_guard<std::mutex> lock(Ctx()->mutex);
        Ctx()->componentDefinitions[Id()].alive = false;
    }
    STANDIN_UNKNOWN_METHODS
    ITLKUnknown* View(const GUID& iid) override {
        if (iid == IID_ITLKUnknown || iid == IID_ComponentDefinition)
            return static_cast<IComponentDefinition*>(this);
        return nullptr;
    }

    TLKResult Reserved3() override { return Reserved(3); }
    TLKResult Reserved4() override { return Reserved(4); }
    TLKResult Reserved5() override { return Reserved(5); }
    TLKResult Describe(const GUID* componentClass, const GUID* componentType, u32 value,
                       void* reserved, const GUID* codecClass, const char16_t* name) override {
        ComponentDescribeCall call{CopyGuid(componentClass), CopyGuid(componentType), value,
                                   reserved, CopyGuid(codecClass), CopyText(name)};
        {
            // Stored before the rules are asked, so rejected calls are recorded too. There is no
            // order list here because Describe is the only method that adds to this record.
            std::lock_guard<std::mutex> lock(Ctx()->mutex);
            Ctx()->componentDefinitions[Id()].describe.push_back(call);
        }
        auto args = [&] {
            return GuidOrNull(componentClass) + ", " + GuidOrNull(componentType) + ", " + Hex(value) +
                   ", " + Pointer(reserved) + ", " + GuidOrNull(codecClass) + ", " + QuotedUtf16(name);
        };
        return LoggedCall<TLKResult>(6, "Describe", componentClass != nullptr ? *componentClass : kNullGuid,
                                     args, [](LogEntry&) { return TLK_OK; });
    }

private:
    TLKResult Reserved(u32 slot) {
        Log(slot, "Reserved", kNullGuid, "", TLK_E_FAIL);
        return TLK_E_FAIL;
    }
};

// --- component factory ------------------------------------------------------------
class ComponentFactoryObject final : public IComponentFactory, public HostObject {
public:
    explicit ComponentFactoryObject(std::shared_ptr<Context> ctx)
        : HostObject(std::move(ctx), ObjectKind::ComponentFactory) {
        RegisterView(static_cast<IComponentFactory*>(this));
    }
    STANDIN_UNKNOWN_METHODS
    ITLKUnknown* View(const GUID& iid) override {
        if (iid == IID_ITLKUnknown || iid == IID_ComponentFactory)
            return static_cast<IComponentFactory*>(this);
        return nullptr;
    }

    TLKResult CreateInstance(const GUID& classId, ITLKUnknown* outer, const GUID& iid,
                             void** out) override {
        // Read once, so that the argument text and the decision to log agree throughout the call,
        // even if the setting changes in between.
        const bool logging = Logging();
        std::string args;
        if (logging) args = GuidText(classId) + ", " + Pointer(outer) + ", " + GuidText(iid);
        TLKResult r = Create(classId, outer, iid, out);
        if (logging) {
            // Only a success has an object to name. QueryImpl stored an ITLKUnknown pointer in the
            // void output, so casting back to that type gives the exact pointer.
            if (r == TLK_OK && out != nullptr)
                args += " -> #" + ValueText(IdOf(static_cast<ITLKUnknown*>(*out)));
            Log(3, "CreateInstance", classId, std::move(args), r);
        }
        return r;
    }

private:
    // The order of the checks decides which answer wins: null output, call rule, creation rule,
    // aggregation, then unknown class. A rule can therefore set the code even for a class id the
    // factory does not know.
    TLKResult Create(const GUID& classId, ITLKUnknown* outer, const GUID& iid, void** out) {
        if (out == nullptr) return TLK_E_INVALIDARG;
        *out = nullptr;
        u32 code;
        if (Fails("CreateInstance", &code, &classId)) return TLKResult(code);
        TLKResult injected;
        if (Ctx()->CreationFails(classId, &injected)) return injected;
        if (outer != nullptr) return TLK_E_NOAGGREGATION;
        // The new object has a count of zero. The query below adds the first reference on success,
        // and that one belongs to the caller.
        HostObject* object = CreateHostObject(Ctx(), classId);
        if (object == nullptr) return TLK_E_CLASSNOTAVAILABLE;
        TLKResult r = object->QueryImpl(iid, out, false);
        // A failed query added no reference, so no Release would ever delete the object. Retire
        // comes first to take it out of the registry before its derived destructor starts.
        if (r != TLK_OK) {  // never referenced
            object->Retire();
            delete object;
        }
        return r;
    }
};

// --- the host object -------------------------------------------------------------
class HostUnknownObject final : public ITLKUnknown, public HostObject {
public:
    // The context is copied, not moved, since the companions need it too. The base takes its id
    // first, then the factory, then the sink, so in a fresh context they are 1, 2 and 3.
    explicit HostUnknownObject(std::shared_ptr<Context> ctx)
        : HostObject(ctx, ObjectKind::Host),
          factory_(new ComponentFactoryObject(ctx)),
          debugA_(new DebugSinkAObject(ctx)) {
        RegisterView(static_cast<ITLKUnknown*>(this));
        // The host keeps one reference on each companion for its whole life, which is why View and
        // the accessors can use the pointers without a null check.
        factory_->AddRefImpl();
        debugA_->AddRefImpl();
    }
    ~HostUnknownObject() override {
        // Drops only the host's own references. A companion a client still holds lives on, and its
        // shared pointer keeps the context alive with it.
        debugA_->ReleaseImpl();
        factory_->ReleaseImpl();
    }
    STANDIN_UNKNOWN_METHODS
    ITLKUnknown* View(const GUID& iid) override {
        if (iid == IID_ITLKUnknown) return static_cast<ITLKUnknown*>(this);
        // The factory and sink are separate objects with their own counts and identities. A query
        // on either one does not lead back to the host, since their View methods know only their
        // own interfaces.
        if (iid == IID_ComponentFactory) return static_cast<IComponentFactory*>(factory_);
        if (iid == IID_DebugSinkA) return static_cast<IDebugSinkA*>(debugA_);
        return nullptr;
    }
    // Adds no reference; the pointer is good while the host lives or while the caller has added
    // one of its own.
    IComponentFactory* Factory() const { return factory_; }
    IDebugSinkA* DebugA() const { return debugA_; }

private:
    ComponentFactoryObject* factory_;
    DebugSinkAObject* debugA_;
};

// The result has a count of zero, so the caller must either add a reference or retire and delete
// it. The host, the factory and the A sink have no class id here; they come from
// CreateHostObjectTrio.
HostObject* CreateHostObject(const std::shared_ptr<Context>& ctx, const GUID& classId) {
    if (classId == CLSID_DataFormat) return new DataFormatObject(ctx);
    if (classId == CLSID_IntermediateBuffer) return new BufferObject(ctx);
    if (classId == CLSID_PluginDefinition) return new PluginDefinitionObject(ctx);
    if (classId == CLSID_ComponentDefinition) return new ComponentDefinitionObject(ctx);
    if (classId == CLSID_DebugSinkB) return new DebugSinkBObject(ctx);
    return nullptr;
}

HostObject* CreateHostObjectTrio(const std::shared_ptr<Context>& ctx) {
    // Only the host is returned, with no reference yet; its constructor makes the two companions.
    // The first Release that brings the count back to zero destroys it and lets go of both.
    return new HostUnknownObject(ctx);
}

bool SetDataFormatValidity(HostObject* object, Validity validity) {
    // The kind is fixed at construction and names the concrete class, which is what makes the cast
    // below valid. A null or other object is left alone and answered with false.
    if (object == nullptr || object->Kind() != ObjectKind::DataFormat) return false;
    static_cast<DataFormatObject*>(object)->validity = validity;
    return true;
}

// Points into the object itself, so it must not be used after the object is gone. Kinds without
// attributes give null.
AttributeStore* StoreOf(HostObject* object) {
    if (object == nullptr) return nullptr;
    if (object->Kind() == ObjectKind::DataFormat) return &static_cast<DataFormatObject*>(object)->store;
    if (object->Kind() == ObjectKind::Buffer) return &static_cast<BufferObject*>(object)->store;
    return nullptr;
}

// Returns a copy of the counters at this moment; later updates do not show in it. A null pointer
// or another kind gives default counts.
UpdateCounts DataFormatUpdates(HostObject* object) {
    if (object == nullptr || object->Kind() != ObjectKind::DataFormat) return {};
    return static_cast<DataFormatObject*>(object)->updates;
}

// Unlike the helpers above, it checks neither null nor kind: the argument must be the object made
// by CreateHostObjectTrio. No reference is added to the result.
IComponentFactory* HostFactoryOf(HostObject* host) {
    return static_cast<HostUnknownObject*>(host)->Factory();
}
IDebugSinkA* HostDebugAOf(HostObject* host) {
    return static_cast<HostUnknownObject*>(host)->DebugA();
}

}  // namespace standin
