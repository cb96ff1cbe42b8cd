// Component framework: reference counts, the live-object count, the class
// factory, aggregation and the interface holder.
#include <gtest/gtest.h>

#include "plugin/framework.h"

namespace {

// Only ProbeComponent answers this id. The factory and its base class do not know it, so the tests
// below also use it as the id that a factory query must refuse.
const GUID IID_Probe = MakeGuid("11111111-2222-3333-4444-555555555555");

// An interface of a test component.
class IProbe : public ITLKUnknown {
public:
    virtual u32 Value() = 0;

protected:
    // Protected and not virtual, so nobody can delete a component through an IProbe pointer; its
    // lifetime runs through Release.
    ~IProbe() = default;
};

// The three public calls forward to controllingUnknown: the outer object when one was given,
// otherwise the component's own private unknown. The NonDelegating methods work on the component
// itself. Keeping the two sets apart lets an aggregated part be counted as one with its outer
// object.
class ProbeComponent : public IProbe, public CTLKUnknown {
public:
    explicit ProbeComponent(ITLKUnknown* outer) : CTLKUnknown(outer) {}
    TLKResult QueryInterface(const GUID& iid, void** out) override {
        return controllingUnknown->QueryInterface(iid, out);
    }
    u32 AddRef() override { return controllingUnknown->AddRef(); }
    u32 Release() override { return controllingUnknown->Release(); }
    u32 Value() override { return 7; }
    TLKResult NonDelegatingQueryInterface(const GUID& iid, void** out) override {
        // Checked before the id, so a null location gives this code whichever interface is asked
        // for.
        if (out == nullptr) return TLK_E_INVALIDARG;
        if (iid == IID_Probe) {
            // The pointer leaves as void* and is cast back to IProbe* by the caller, so it has to
            // be converted to IProbe* first. With two base classes, the address of the whole
            // object need not be the address of that view.
            IProbe* view = this;
            *out = view;
            // This is the delegating AddRef. In an aggregated component the new reference is
            // therefore counted on the outer object and has to be given back there.
            view->AddRef();
            return TLK_OK;
        }
        return CTLKUnknown::NonDelegatingQueryInterface(iid, out);
    }
    u32 Count() const { return referenceCount; }
};

// Creator with a call record.
struct CreatorLog {
    // Counts each entry into the creator, so a test can prove that a refused request never got
    // this far. The pointers beside it are plain copies and hold no references.
    int calls = 0;
    ITLKUnknown* host = nullptr;
    ITLKUnknown* outer = nullptr;
    GUID iid{};
};
CreatorLog g_creator;

TLKResult ProbeCreator(ITLKUnknown* host, ITLKUnknown* outer, const GUID& iid, void** out) {
    ++g_creator.calls;
    g_creator.host = host;
    g_creator.outer = outer;
    g_creator.iid = iid;
    auto* component = new ProbeComponent(outer);
    // A new component has a count of 0. This temporary reference keeps it alive during the query,
    // whatever the query does.
    component->NonDelegatingAddRef();
    const TLKResult r = component->NonDelegatingQueryInterface(iid, out);
    // Drops the temporary reference. Without an outer, a query that succeeds takes the count 0, 1,
    // 2 and back to 1, which belongs to the caller. A refused id takes it 0, 1, 0, and the
    // component deletes itself.
    component->NonDelegatingRelease();
    return r;
}

// An outer object that only counts its references.
class CountingUnknown : public ITLKUnknown {
public:
    TLKResult QueryInterface(const GUID&, void** out) override {
        *out = nullptr;
        ++queries;
        return TLK_E_NOINTERFACE;
    }
    u32 AddRef() override { return ++refs; }
    // Counts down without deleting, so the object can live on the stack and refs can still be read
    // at 0.
    u32 Release() override { return --refs; }
    u32 refs = 1;
    int queries = 0;
};

// A host interface that counts Release calls.
class CountedInterface : public ITLKUnknown {
public:
    TLKResult QueryInterface(const GUID&, void**) override { return TLK_E_NOINTERFACE; }
    u32 AddRef() override { return ++refs; }
    u32 Release() override { return --refs; }
    u32 refs = 1;
};

}  // namespace

TEST(Framework, AtomicStepsAnswerTheNewValue) {
    u32 counter = 41;
    EXPECT_EQ(AtomicIncrement(&counter), 42u);
    EXPECT_EQ(AtomicDecrement(&counter), 41u);
    EXPECT_EQ(counter, 41u);
    // The live count covers the whole process, so the tests compare with a starting value and not
    // with fixed numbers.
    const u32 before = GetLiveObjectCount();
    EXPECT_EQ(IncrementLiveObjectCount(), before + 1);
    EXPECT_EQ(DecrementLiveObjectCount(), before);
}

TEST(Framework, ReleaseToZeroDeletesAndLowersTheLiveCount) {
    const u32 before = GetLiveObjectCount();
    auto* component = new ProbeComponent(nullptr);
    EXPECT_EQ(GetLiveObjectCount(), before + 1);
    // Construction gives no reference. Whoever creates a component must add the first one before
    // releasing anything.
    EXPECT_EQ(component->Count(), 0u);
    EXPECT_EQ(component->AddRef(), 1u);
    EXPECT_EQ(component->AddRef(), 2u);
    EXPECT_EQ(component->Release(), 1u);
    EXPECT_EQ(GetLiveObjectCount(), before + 1);
    // The component is gone after this call, so the last check reads the live count and no longer
    // touches the pointer.
    EXPECT_EQ(component->Release(), 0u);
    EXPECT_EQ(GetLiveObjectCount(), before);
}

TEST(Framework, BaseQueryAnswersOnlyThePrivateUnknown) {
    auto* component = new ProbeComponent(nullptr);
    component->NonDelegatingAddRef();
    // A value that is not null, so that the null found afterwards proves the call wrote it.
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(component->NonDelegatingQueryInterface(IID_ITLKClassFactory, &out), TLK_E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    // Without an outer, the forwarded query ends at the component's own private unknown.
    EXPECT_EQ(component->QueryInterface(IID_ITLKUnknown, &out), TLK_OK);
    EXPECT_EQ(out, component->GetPrivateUnknown());
    // One reference from NonDelegatingAddRef and one from the successful query. The Release below
    // takes the second back, and the last line of the test drops the first and deletes the
    // component.
    EXPECT_EQ(component->Count(), 2u);
    static_cast<ITLKUnknown*>(out)->Release();
    EXPECT_EQ(component->NonDelegatingQueryInterface(IID_Probe, nullptr), TLK_E_INVALIDARG);
    component->NonDelegatingRelease();
}

TEST(ClassFactory, UnknownInterfaceLeavesNothingAlive) {
    const u32 before = GetLiveObjectCount();
    void* out = reinterpret_cast<void*>(0x1);
    // A refused id must not leave the factory made for this request behind, which the live count
    // shows.
    EXPECT_EQ(CreateClassFactory(&ProbeCreator, IID_Probe, &out), TLK_E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(GetLiveObjectCount(), before);
}

TEST(ClassFactory, NullCreatorOrOutIsAnInvalidArgument) {
    void* out = nullptr;
    EXPECT_EQ(CreateClassFactory(nullptr, IID_ITLKClassFactory, &out), TLK_E_INVALIDARG);
    EXPECT_EQ(CreateClassFactory(&ProbeCreator, IID_ITLKClassFactory, nullptr), TLK_E_INVALIDARG);
}

TEST(ClassFactory, PrivateUnknownLeadsToTheFactoryView) {
    const u32 before = GetLiveObjectCount();
    void* unknown = nullptr;
    ASSERT_EQ(CreateClassFactory(&ProbeCreator, IID_ITLKUnknown, &unknown), TLK_OK);
    EXPECT_EQ(GetLiveObjectCount(), before + 1);
    auto* privateUnknown = static_cast<ITLKUnknown*>(unknown);
    void* view = nullptr;
    ASSERT_EQ(privateUnknown->QueryInterface(IID_ITLKClassFactory, &view), TLK_OK);
    ASSERT_NE(view, nullptr);
    // The private unknown and the factory view are two addresses within one object that share one
    // count.
    EXPECT_NE(view, unknown);
    auto* factory = static_cast<ITLKClassFactory*>(view);
    // The view's own slots 0-2 reach the same object.
    void* again = nullptr;
    EXPECT_EQ(factory->QueryInterface(IID_ITLKUnknown, &again), TLK_OK);
    EXPECT_EQ(again, unknown);
    // Creation, the view and the second query added one reference each, which makes 3. The two
    // releases here give 2 and 1, and the private unknown holds the last.
    EXPECT_EQ(factory->Release(), 2u);
    EXPECT_EQ(factory->Release(), 1u);
    EXPECT_EQ(GetLiveObjectCount(), before + 1);  // a live factory keeps the count up
    EXPECT_EQ(privateUnknown->Release(), 0u);
    EXPECT_EQ(GetLiveObjectCount(), before);
}

TEST(ClassFactory, CreateInstanceRules) {
    void* view = nullptr;
    ASSERT_EQ(CreateClassFactory(&ProbeCreator, IID_ITLKClassFactory, &view), TLK_OK);
    auto* factory = static_cast<ITLKClassFactory*>(view);
    CountedInterface host;
    CountingUnknown outer;

    g_creator = {};
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(factory->CreateInstance(nullptr, nullptr, IID_Probe, &out), TLK_E_INVALIDARG);
    EXPECT_EQ(factory->CreateInstance(&host, nullptr, IID_Probe, nullptr), TLK_E_INVALIDARG);
    // An outer is accepted together with IID_ITLKUnknown, as shown further down. With IID_Probe,
    // ProbeCreator's query would count its reference on the outer, and dropping the temporary one
    // would delete the new component.
    EXPECT_EQ(factory->CreateInstance(&host, &outer, IID_Probe, &out), TLK_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(g_creator.calls, 0);

    // Without outer: the creator gets the arguments unchanged.
    ASSERT_EQ(factory->CreateInstance(&host, nullptr, IID_Probe, &out), TLK_OK);
    EXPECT_EQ(g_creator.calls, 1);
    EXPECT_EQ(g_creator.host, &host);
    EXPECT_EQ(g_creator.iid, IID_Probe);
    auto* probe = static_cast<IProbe*>(out);
    EXPECT_EQ(probe->Value(), 7u);
    // The instance arrives with a single reference, so this release deletes it.
    EXPECT_EQ(probe->Release(), 0u);

    // With outer and IID_ITLKUnknown: the aggregated component's private unknown.
    ASSERT_EQ(factory->CreateInstance(&host, &outer, IID_ITLKUnknown, &out), TLK_OK);
    EXPECT_EQ(g_creator.calls, 2);
    EXPECT_EQ(g_creator.outer, &outer);
    // The private unknown counts on the component itself, which gives the outer a handle to end
    // the inner object's life.
    auto* inner = static_cast<ITLKUnknown*>(out);
    void* probeView = nullptr;
    ASSERT_EQ(inner->QueryInterface(IID_Probe, &probeView), TLK_OK);
    // The inner view forwards its reference counting and queries to the outer.
    auto* aggregated = static_cast<IProbe*>(probeView);
    // Read after the inner query, whose reference already went to the outer.
    const u32 outerRefs = outer.refs;
    aggregated->AddRef();
    EXPECT_EQ(outer.refs, outerRefs + 1);
    aggregated->Release();
    void* ignored = nullptr;
    aggregated->QueryInterface(IID_Probe, &ignored);
    // Just the query made through the view arrives here. The earlier one through inner was
    // answered by the component itself.
    EXPECT_EQ(outer.queries, 1);
    // The reference the inner query added went to the outer; the outer drops it.
    outer.Release();
    const u32 before = GetLiveObjectCount();
    // The component's own count was still 1, untouched by the traffic on the outer. After this,
    // the views into it are invalid.
    EXPECT_EQ(inner->Release(), 0u);
    EXPECT_EQ(GetLiveObjectCount(), before - 1);

    EXPECT_EQ(factory->Release(), 0u);
}

TEST(ClassFactory, FactoryWithoutCreatorIsUnexpected) {
    // Built directly, because CreateClassFactory refuses a null creator before a factory could
    // exist.
    auto* factory = new CTLKClassFactory(nullptr);
    factory->AddRef();
    CountedInterface host;
    void* out = nullptr;
    EXPECT_EQ(factory->CreateInstance(&host, nullptr, IID_Probe, &out), TLK_E_UNEXPECTED);
    EXPECT_EQ(factory->Release(), 0u);
}

TEST(InterfacePtr, HolderRules) {
    CountedInterface a;
    CountedInterface b;
    {
        InterfacePtr<ITLKUnknown> holder;
        EXPECT_TRUE(holder.IsNull());
        // Written out by hand because the test checks the code carried by the exception as well as
        // its type.
        try {
            holder->AddRef();
            FAIL() << "a null holder must throw";
        } catch (FrameworkException code) {
            EXPECT_EQ(code, TLK_E_POINTER);
        }
        EXPECT_THROW(holder.Detach(), FrameworkException);

        // Out() hands out a location that the callee fills.
        auto fill = [](void** out, ITLKUnknown* with) { *out = with; };
        fill(holder.Out(), &a);
        EXPECT_EQ(holder.Get(), &a);
        // The holder takes over the reference stored through Out() without adding one, so the
        // count stays at 1.
        EXPECT_EQ(a.refs, 1u);
        // Handing the address out again first releases what is held.
        fill(holder.Out(), &b);
        EXPECT_EQ(a.refs, 0u);
        EXPECT_EQ(holder.Get(), &b);
        // Detach hands the reference to the caller without releasing it, so b stays at 1 and the
        // holder is empty.
        ITLKUnknown* detached = holder.Detach();
        EXPECT_EQ(detached, &b);
        EXPECT_TRUE(holder.IsNull());
        EXPECT_EQ(b.refs, 1u);
        fill(holder.Out(), &b);
        holder = nullptr;
        EXPECT_EQ(b.refs, 0u);
        // The assignment of null used up b's reference. A fresh one is set up so that the end of
        // the scope has something to release.
        b.refs = 1;
        fill(holder.Out(), &b);
    }
    EXPECT_EQ(b.refs, 0u);  // destruction releases
}
