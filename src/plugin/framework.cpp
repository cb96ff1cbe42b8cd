/*
 * Counts references and gives objects their identity. A CTLKUnknown starts at a count of zero; its
 * creator takes a reference, and the release that returns the count to zero runs FinalRelease and
 * then deletes the object. Calls on a class factory's public interface go to the controlling
 * unknown, either an outer object or the object's own private unknown, which leads to the
 * non-delegating operations. A separate process-wide count follows construction and destruction.
 */
#include "plugin/framework.h"

#include <new>

namespace {
u32 LiveObjectCount = 0;
}  // namespace

u32 AtomicIncrement(u32* value) { return __atomic_add_fetch(value, 1u, __ATOMIC_SEQ_CST); }
u32 AtomicDecrement(u32* value) { return __atomic_sub_fetch(value, 1u, __ATOMIC_SEQ_CST); }

u32 GetLiveObjectCount() { return __atomic_load_n(&LiveObjectCount, __ATOMIC_SEQ_CST); }
u32 IncrementLiveObjectCount() { return AtomicIncrement(&LiveObjectCount); }
u32 DecrementLiveObjectCount() { return AtomicDecrement(&LiveObjectCount); }

// --- CTLKUnknown::PrivateUnknown --------------------------------------------
TLKResult CTLKUnknown::PrivateUnknown::QueryInterface(const GUID& iid, void** out) {
    return owner_->NonDelegatingQueryInterface(iid, out);
}
u32 CTLKUnknown::PrivateUnknown::AddRef() { return owner_->NonDelegatingAddRef(); }
u32 CTLKUnknown::PrivateUnknown::Release() { return owner_->NonDelegatingRelease(); }

// --- CTLKUnknown ------------------------------------------------------------
CTLKUnknown::CTLKUnknown(ITLKUnknown* outer)
    : referenceCount(0),
      controllingUnknown(outer != nullptr ? outer : &privateUnknown),
      privateUnknown(this) {
    // If the constructor of a derived class throws afterwards, ~CTLKUnknown still runs and takes
    // this step back.
    IncrementLiveObjectCount();
}

CTLKUnknown::~CTLKUnknown() { DecrementLiveObjectCount(); }

TLKResult CTLKUnknown::InitializeInstance(ITLKUnknown*) { return TLK_OK; }

void CTLKUnknown::FinalRelease() {}

void CTLKUnknown::DeleteThis() { delete this; }

TLKResult CTLKUnknown::NonDelegatingQueryInterface(const GUID& iid, void** out) {
    *out = nullptr;
    if (iid == IID_ITLKUnknown) {
        *out = &privateUnknown;
        // Counts on this object itself, even when an outer object controls it.
        privateUnknown.AddRef();
        return TLK_OK;
    }
    return TLK_E_NOINTERFACE;
}

u32 CTLKUnknown::NonDelegatingAddRef() { return AtomicIncrement(&referenceCount); }

// Only the caller whose step produced 0 destroys the object: from 2 the answer is 1, from 1 the
// object goes. The constant 0 is returned because no member may be read after DeleteThis.
u32 CTLKUnknown::NonDelegatingRelease() {
    const u32 count = AtomicDecrement(&referenceCount);
    if (count != 0) return count;
    FinalRelease();
    DeleteThis();
    return 0;
}

// --- CTLKClassFactory -------------------------------------------------------
CTLKClassFactory::CTLKClassFactory(CreatorFunction creatorFunction)
    : CTLKUnknown(nullptr), creator(creatorFunction) {}

CTLKClassFactory::~CTLKClassFactory() { creator = nullptr; }

TLKResult CTLKClassFactory::QueryInterface(const GUID& iid, void** out) {
    return controllingUnknown->QueryInterface(iid, out);
}
u32 CTLKClassFactory::AddRef() { return controllingUnknown->AddRef(); }
u32 CTLKClassFactory::Release() { return controllingUnknown->Release(); }

TLKResult CTLKClassFactory::CreateInstance(ITLKUnknown* host, ITLKUnknown* outer,
                                           const GUID& iid, void** out) {
    if (creator == nullptr) return TLK_E_UNEXPECTED;
    if (host == nullptr || out == nullptr) return TLK_E_INVALIDARG;
    *out = nullptr;
    // An aggregating caller must ask for the inner object's private unknown.
    if (outer != nullptr && iid != IID_ITLKUnknown) return TLK_E_NOAGGREGATION;
    return creator(host, outer, iid, out);
}

TLKResult CTLKClassFactory::InitializeInstance(ITLKUnknown*) { return TLK_OK; }

void CTLKClassFactory::FinalRelease() {}

TLKResult CTLKClassFactory::NonDelegatingQueryInterface(const GUID& iid, void** out) {
    // Tested here because the base version writes to the output at once.
    if (out == nullptr) return TLK_E_INVALIDARG;
    if (iid == IID_ITLKClassFactory) {
        // Converted before it is stored as an untyped pointer, since the two bases lie at
        // different addresses.
        ITLKClassFactory* view = this;
        *out = view;
        view->AddRef();
        return TLK_OK;
    }
    return CTLKUnknown::NonDelegatingQueryInterface(iid, out);
}

TLKResult CreateClassFactory(CreatorFunction creator, const GUID& iid, void** out) {
    if (creator == nullptr || out == nullptr) return TLK_E_INVALIDARG;
    *out = nullptr;
    CTLKClassFactory* factory = new (std::nothrow) CTLKClassFactory(creator);
    if (factory == nullptr) return TLK_E_OUTOFMEMORY;
    // Keeps the factory alive through the query. On success the count goes 1, 2, then 1 for the
    // caller; on failure it goes 1, then 0, and the factory is deleted.
    factory->AddRef();
    const TLKResult result = factory->QueryInterface(iid, out);
    factory->Release();
    return result;
}
