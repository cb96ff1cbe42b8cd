// Internals of the stand-in host: the shared context of one host and the base
// of its objects. Not for tests; use stand_in_host.h.
#pragma once

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "stand_in_host.h"

namespace standin {

struct QueryRule {
    TLKResult code;
    bool giveObject;
};

struct CountedRule {
    u32 code;
    u32 succeedFirst;
    u32 seen;
};

// A rule for one method, for every call or only for calls with one GUID.
struct CallRule {
    std::optional<GUID> guid;
    CountedRule counted;
};

class HostObject;

// State shared by one host and every object it made; objects keep it alive.
struct Context {
    mutable std::mutex mutex;
    u32 nextId = 1;
    bool logging = true;
    std::vector<CallRecord> calls;
    std::vector<DebugText> texts;
    std::map<u32, PluginDefinitionRecord> pluginDefinitions;
    std::map<u32, ComponentDefinitionRecord> componentDefinitions;
    std::map<std::pair<ObjectKind, GUID>, QueryRule,
             bool (*)(const std::pair<ObjectKind, GUID>&, const std::pair<ObjectKind, GUID>&)>
        queryRules{&KindGuidLess};
    std::map<GUID, CountedRule, GuidLess> creationRules;
    // Keyed by kind and method name; found by a call's own name without
    // making a string of it.
    struct CallRuleKeyLess {
        using is_transparent = void;
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            if (a.first != b.first) return a.first < b.first;
            return std::string_view(a.second) < std::string_view(b.second);
        }
    };
    std::map<std::pair<ObjectKind, std::string>, std::vector<CallRule>, CallRuleKeyLess> callRules;
    std::set<HostObject*> objects;
    std::atomic<u32> live[kObjectKindCount] = {};
    std::atomic<u32> created[kObjectKindCount] = {};

    static bool KindGuidLess(const std::pair<ObjectKind, GUID>& a,
                             const std::pair<ObjectKind, GUID>& b) {
        if (a.first != b.first) return a.first < b.first;
        return GuidLess()(a.second, b.second);
    }

    void Log(ObjectKind kind, u32 object, u32 slot, const char* method, const GUID& guid,
             std::string args, i64 result);
    // Whether calls are logged now; callers skip making the texts of a call
    // that would not be recorded.
    bool Logging() const;
    // True (and the code) when a rule makes this call fail; `guid` is the
    // call's GUID argument, null when it has none.
    bool CallFails(ObjectKind kind, const char* method, const GUID* guid, u32* code);
    void AddCallRule(ObjectKind kind, const std::string& method, std::optional<GUID> guid,
                     u32 code, u32 succeedFirst);
    bool CreationFails(const GUID& classId, TLKResult* code);
    bool QueryRuleFor(ObjectKind kind, const GUID& iid, QueryRule* rule);
    u32 NewId();
};

// Base of every host object: identity, atomic reference count, registration.
class HostObject {
public:
    HostObject(std::shared_ptr<Context> ctx, ObjectKind kind);
    virtual ~HostObject();
    HostObject(const HostObject&) = delete;
    HostObject& operator=(const HostObject&) = delete;

    // The object's interface for an iid, or null; no reference added.
    virtual ITLKUnknown* View(const GUID& iid) = 0;

    u32 AddRefImpl() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    u32 ReleaseImpl() {
        u32 n = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (n == 0) {
            Retire();
            delete this;
        }
        return n;
    }
    u32 Refs() const { return refs_.load(); }

    // QueryInterface with the context's rules applied (inject) or not (creation).
    TLKResult QueryImpl(const GUID& iid, void** out, bool inject);

    ObjectKind Kind() const { return kind_; }
    u32 Id() const { return id_; }
    const std::shared_ptr<Context>& Ctx() const { return ctx_; }

    void Log(u32 slot, const char* method, const GUID& guid, std::string args, i64 result) const {
        ctx_->Log(kind_, id_, slot, method, guid, std::move(args), result);
    }
    bool Logging() const { return ctx_->Logging(); }
    bool Fails(const char* method, u32* code, const GUID* guid = nullptr) const {
        return ctx_->CallFails(kind_, method, guid, code);
    }

    // What a call leaves in the log besides its slot, name and answer. With
    // logging off `args` stays empty and `logging` is false: a body adds to
    // the texts only when `logging` is set, so that a call allocates nothing.
    struct LogEntry {
        GUID guid;
        std::string args;
        bool logging;
    };
    // One call as every host method makes it: a failure injected for the
    // method (and, with `rule`, for that GUID argument) is logged with the
    // call's arguments and answered; otherwise body(entry) runs, may add to
    // the entry what it hands out, and its answer is logged. `args` is the
    // arguments' text, or a function making it, called (before the body runs)
    // only when calls are logged.
    template <class R, class Args, class Body>
    R LoggedCall(u32 slot, const char* method, const GUID& guid, Args&& args, Body&& body,
                 const GUID* rule = nullptr) {
        const bool logging = Logging();
        LogEntry entry{guid, std::string(), logging};
        if (logging) {
            if constexpr (std::is_invocable_v<Args&>)
                entry.args = args();
            else
                entry.args = args;
        }
        u32 code;
        if (Fails(method, &code, rule)) {
            if (logging) Log(slot, method, entry.guid, std::move(entry.args), i64(R(code)));
            return R(code);
        }
        const R r = body(entry);
        if (logging) Log(slot, method, entry.guid, std::move(entry.args), i64(r));
        return r;
    }

    // Every interface address of the object becomes known to the inspection
    // functions (call from the derived constructor, once per view).
    void RegisterView(const void* view);

    static HostObject* FromView(const void* view);  // null for foreign pointers

    // Leaves the registry and the host's list of objects, before destruction
    // begins, so that no inspection reaches a half-destroyed object.
    void Retire();

private:
    bool retired_ = false;
    std::shared_ptr<Context> ctx_;
    ObjectKind kind_;
    u32 id_;
    std::atomic<u32> refs_{0};
    std::vector<const void*> views_;
};

#define STANDIN_UNKNOWN_METHODS                                          \
    TLKResult QueryInterface(const GUID& iid, void** out) override {     \
        return QueryImpl(iid, out, true);                                \
    }                                                                    \
    u32 AddRef() override { return AddRefImpl(); }                       \
    u32 Release() override { return ReleaseImpl(); }

// Creates an object of a class the component factory serves (no reference
// yet); null for an unknown class.
HostObject* CreateHostObject(const std::shared_ptr<Context>& ctx, const GUID& classId);

// The host object itself with its two fixed companions.
HostObject* CreateHostObjectTrio(const std::shared_ptr<Context>& ctx);
IComponentFactory* HostFactoryOf(HostObject* host);
IDebugSinkA* HostDebugAOf(HostObject* host);

// Value of a data-format object for tests.
bool SetDataFormatValidity(HostObject* object, Validity validity);
AttributeStore* StoreOf(HostObject* object);
UpdateCounts DataFormatUpdates(HostObject* object);

template <class T>
std::string ValueText(T v) {
    char buf[64];
    if constexpr (std::is_enum_v<T>) {
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
    } else if constexpr (std::is_pointer_v<T>) {
        std::snprintf(buf, sizeof buf, "%p", static_cast<const void*>(v));
    } else if constexpr (std::is_floating_point_v<T>) {
        std::snprintf(buf, sizeof buf, "%.17g", static_cast<double>(v));
    } else if constexpr (std::is_signed_v<T>) {
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
    } else {
        std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(v));
    }
    return buf;
}

}  // namespace standin
