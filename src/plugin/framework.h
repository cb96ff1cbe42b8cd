// The library's side of the host's component framework: the reference-counted
// base of every component (CTLKUnknown with its private unknown), the class
// factory that creates components through a creator function, the
// process-wide live-object count (the holder of host interfaces is
// platform/interface_ptr.h).
#pragma once

#include <cstddef>

#include "platform/interface_ptr.h"
#include "platform/interfaces.h"

// Interlocked steps on any counter; each answers the value the atomic
// operation produced.
u32 AtomicIncrement(u32* value);
u32 AtomicDecrement(u32* value);

// Objects between construction and destruction of their CTLKUnknown part
// (components and class factories alike).
u32 GetLiveObjectCount();
u32 IncrementLiveObjectCount();
u32 DecrementLiveObjectCount();

class CTLKUnknown {
public:
    // The object's identity as an outer object that aggregates it sees it:
    // every call goes to the owner's non-delegating operations.
    class PrivateUnknown : public ITLKUnknown {
    public:
        explicit PrivateUnknown(CTLKUnknown* owner) : owner_(owner) {}
        TLKResult QueryInterface(const GUID& iid, void** out) override;
        u32 AddRef() override;
        u32 Release() override;

    private:
        CTLKUnknown* owner_;
    };

    explicit CTLKUnknown(ITLKUnknown* outer);
    CTLKUnknown(const CTLKUnknown&) = delete;
    CTLKUnknown& operator=(const CTLKUnknown&) = delete;

    virtual ~CTLKUnknown();                                                 // 0
    virtual TLKResult InitializeInstance(ITLKUnknown* host);                // 1
    virtual void FinalRelease();                                            // 2
    virtual void DeleteThis();                                              // 3
    virtual TLKResult NonDelegatingQueryInterface(const GUID& iid, void** out);  // 4
    virtual u32 NonDelegatingAddRef();                                      // 5
    virtual u32 NonDelegatingRelease();                                     // 6

    ITLKUnknown* GetControllingUnknown() const { return controllingUnknown; }
    ITLKUnknown* GetPrivateUnknown() { return &privateUnknown; }

protected:
    u32 referenceCount;
    ITLKUnknown* controllingUnknown;
    PrivateUnknown privateUnknown;
};

class CTLKClassFactory : public ITLKClassFactory, public CTLKUnknown {
public:
    explicit CTLKClassFactory(CreatorFunction creator);
    ~CTLKClassFactory() override;

    // ITLKClassFactory
    TLKResult QueryInterface(const GUID& iid, void** out) override;
    u32 AddRef() override;
    u32 Release() override;
    TLKResult CreateInstance(ITLKUnknown* host, ITLKUnknown* outer, const GUID& iid,
                             void** out) override;

    // CTLKUnknown
    TLKResult InitializeInstance(ITLKUnknown* host) override;
    void FinalRelease() override;
    TLKResult NonDelegatingQueryInterface(const GUID& iid, void** out) override;

private:
    CreatorFunction creator;
};

// Makes a class factory for a creator and hands out the requested interface
// of it; the caller then holds the factory's one reference.
TLKResult CreateClassFactory(CreatorFunction creator, const GUID& iid, void** out);
