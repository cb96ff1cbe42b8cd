// The block transforms as the transform factory creates them.
#include <gtest/gtest.h>

#include <memory>

#include "transform/dct/fdct_8bit.h"
#include "transform/dct/idct_8bit_full.h"
#include "transform/dct/idct_8bit_reduced.h"
#include "transform/transform_factory.h"

TEST(BlockTransformFactory, CreatesEachTwinInItsInitialState) {
    for (u32 useBase : {0u, 1u}) {
        CTransformFactory factory;
        // The choice is made before any transform is created, and the same factory then serves the
        // forward and the inverse classes.
        factory.SetUseBase(useBase);
        std::unique_ptr<CForwardDCT> fdct(factory.CreateForwardDCT8());
        ASSERT_NE(fdct, nullptr);
        EXPECT_EQ(fdct->flagA, 1);
        EXPECT_EQ(fdct->flagB, 0);
        EXPECT_EQ(fdct->blocksPerMcu, 0);
        EXPECT_EQ(fdct->ready, 0u);
        if (useBase) {
            auto* base = dynamic_cast<CBaseFDCT_8Bit_FullRes_IEEE*>(fdct.get());
            ASSERT_NE(base, nullptr);
            // The kernel is a pointer to a member function of the concrete class, so the cast has
            // to succeed before it can be compared. Lee is the kernel in place before any
            // SelectKernel call.
            EXPECT_EQ(base->kernel, &CBaseFDCT_8Bit_FullRes_IEEE::ForwardLee);
        } else {
            auto* opt = dynamic_cast<COptFDCT_8Bit_FullRes_IEEE*>(fdct.get());
            ASSERT_NE(opt, nullptr);
            EXPECT_EQ(opt->kernel, &COptFDCT_8Bit_FullRes_IEEE::ForwardLee);
        }
        // Modes 2 and 4 must both give the reduced-size class; only mode 1 gives the full-size
        // one.
        for (i32 mode : {1, 2, 4}) {
            std::unique_ptr<CInverseDCT> idct(factory.CreateInverseDCT8(mode));
            ASSERT_NE(idct, nullptr);
            EXPECT_EQ(idct->ready, 0u);
            EXPECT_EQ(idct->singleField, 1u);
            EXPECT_EQ(idct->resolution, 0u);  // the mode only chooses the class
            EXPECT_EQ(idct->quantTable[0], nullptr);
            EXPECT_EQ(idct->quantTable[1], nullptr);
            EXPECT_EQ(idct->blocksPerMcu, 0);
            // No parameters have been set, so Transform has to return -1 before it touches the
            // null buffers.
            EXPECT_EQ(idct->Transform(nullptr, nullptr, 4, nullptr, nullptr), -1);
            CInverseDCT* p = idct.get();
            // The casts test the dynamic type, so a factory that returned the other twin or the
            // other size would fail here even though the initial fields agree.
            const bool right =
                mode == 1 ? (useBase ? dynamic_cast<CBaseIDCT_8Bit_FullRes_IEEE*>(p) != nullptr
                                     : dynamic_cast<COptIDCT_8Bit_FullRes_IEEE*>(p) != nullptr)
                          : (useBase ? dynamic_cast<CBaseIDCT_8Bit_Half_QuartRes_IEEE*>(p) != nullptr
                                     : dynamic_cast<COptIDCT_8Bit_Half_QuartRes_IEEE*>(p) != nullptr);
            EXPECT_TRUE(right) << mode << " " << useBase;
        }
    }
}

namespace {
// A derived class that keeps the base's Transform.
class PlainForward : public CForwardDCT {
public:
    // This single override is enough to make the class concrete, so the Transform called below is
    // the one inherited from the base.
    i32 SelectKernel(i32) override { return 0; }
};
// Needs no override at all, since the inverse base can be instantiated as it stands.
class PlainInverse : public CInverseDCT {};
}  // namespace

// The two defaults differ: the forward base returns 0 and the inverse base 1. Neither returns the
// -1 that the concrete inverse classes give when they are not set up.
TEST(BlockTransformFactory, BaseDefaults) {
    PlainForward f;
    PlainInverse i;
    EXPECT_EQ(f.Transform(nullptr, nullptr, 1, nullptr, nullptr), 0);
    EXPECT_EQ(i.Transform(nullptr, nullptr, 1, nullptr, nullptr), 1);
}

TEST(BlockTransformFactory, CreatesTheTenBitTwins) {
    for (u32 useBase : {0u, 1u}) {
        CTransformFactory factory;
        factory.SetUseBase(useBase);
        std::unique_ptr<CForwardDCT> fdct(factory.CreateForwardDCT10());
        ASSERT_NE(fdct, nullptr);
        // The ten-bit classes are identified by the name the factory reports, not by a cast, so
        // this checks the selection while the created object is checked only through its base
        // interface.
        EXPECT_STREQ(factory.SelectForwardDCT10(),
                     useBase ? "CBaseFDCT_10Bit_FullRes_IEEE" : "COptFDCT_10Bit_FullRes_IEEE");
        EXPECT_EQ(fdct->flagA, 1);
        EXPECT_EQ(fdct->ready, 0u);
        for (i32 mode : {1, 2, 4}) {
            std::unique_ptr<CInverseDCT> idct(factory.CreateInverseDCT10(mode));
            ASSERT_NE(idct, nullptr) << mode;
            EXPECT_EQ(idct->singleField, 1u);
            // As with the eight-bit classes, a call without parameters must be refused before the
            // null pointers are used.
            EXPECT_EQ(idct->Transform(nullptr, nullptr, 4, nullptr, nullptr), -1);
            const bool full = mode == 1;
            // The name depends on both the mode and the useBase setting; modes 2 and 4 share one
            // name.
            EXPECT_STREQ(factory.SelectInverseDCT10(mode),
                         full ? (useBase ? "CBaseIDCT_10Bit_FullRes_IEEE" : "COptIDCT_10Bit_FullRes_IEEE")
                              : (useBase ? "CBaseIDCT_10Bit_Half_QuartRes_IEEE"
                                         : "COptIDCT_10Bit_Half_QuartRes_IEEE"));
        }
    }
}
