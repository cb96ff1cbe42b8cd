// InterfacePtr: the holder through which the library keeps the interfaces of
// host objects (and of its own components), and the failure it throws.
#pragma once

#include <cstddef>

#include "platform/interfaces.h"

// The value of every failure a framework holder throws (a 32-bit code, as the
// host's `long` is).
using FrameworkException = tlk_long;

// Holder of one host interface pointer with one reference.
//  - starts null; assigning null releases what it holds;
//  - destruction releases;
//  - calling through a null holder throws FrameworkException(0x80000005);
//  - Out() releases what it holds and hands out a location for an
//    out-parameter (QueryInterface, a host CreateInstance);
//  - Detach() passes ownership to the caller; a null holder throws.
template <class I>
class InterfacePtr {
public:
    // Receives the pointer a callee writes through `void**` and stores it in
    // the holder when the full expression of the call ends.
    class OutLocation {
    public:
        explicit OutLocation(InterfacePtr& owner) : owner_(owner) {}
        OutLocation(const OutLocation&) = delete;
        OutLocation& operator=(const OutLocation&) = delete;
        ~OutLocation() { owner_.pointer_ = static_cast<I*>(raw_); }
        operator void**() { return &raw_; }

    private:
        InterfacePtr& owner_;
        void* raw_ = nullptr;
    };

    InterfacePtr() = default;
    InterfacePtr(const InterfacePtr&) = delete;
    InterfacePtr& operator=(const InterfacePtr&) = delete;
    ~InterfacePtr() { Reset(); }

    InterfacePtr& operator=(std::nullptr_t) {
        Reset();
        return *this;
    }

    void Reset() {
        if (pointer_ != nullptr) {
            I* held = pointer_;
            pointer_ = nullptr;
            held->Release();
        }
    }

    I* operator->() const {
        if (pointer_ == nullptr) throw FrameworkException(TLK_E_POINTER);
        return pointer_;
    }

    I* Get() const { return pointer_; }
    bool IsNull() const { return pointer_ == nullptr; }

    OutLocation Out() {
        Reset();
        return OutLocation(*this);
    }

    I* Detach() {
        if (pointer_ == nullptr) throw FrameworkException(TLK_E_POINTER);
        I* held = pointer_;
        pointer_ = nullptr;
        return held;
    }

private:
    I* pointer_ = nullptr;
};
