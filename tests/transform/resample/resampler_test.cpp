// The resampler base: construction, the parameter block, the table choice
// by ratio and the constant tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <typeinfo>

#include "transform/resample/draft_polyline.h"
#include "transform/resample/resampler.h"
#include "transform/transform_factory.h"

using namespace resample_tables;

namespace {

// Fills a complete parameter block in which just ratioMode and resolution vary between tests. The
// widths stay at 720 and 960, a 3:4 ratio, even for modes that pick 2:3 or 1:4 tables, so the
// expected tables follow from the mode and not from the widths.
ResampleParams_t Params(i32 ratioMode, i32 resolution) {
    ResampleParams_t p;
    p.srcWidth = 720;
    p.planeLines = 4;
    p.resolution = resolution;
    p.componentType = 1;
    p.colorSpace = 4;
    p.ratioMode = ratioMode;
    p.dstWidth = 960;
    p.draftPhases = 4;
    p.draftStep = 3;
    p.draftGain = 2048;
    p.draftTaps = 8;
    p.interleaveFields = 1;
    return p;
}

}  // namespace

TEST(Resampler, NewObject) {
    CBaseDraftPolyLine r;
    EXPECT_EQ(r.buffersOk, 1u);
    EXPECT_EQ(r.isConfigured, 0);
    EXPECT_EQ(r.resolution, 1);
    EXPECT_EQ(r.componentType, 1);
    EXPECT_EQ(r.colorSpace, 4);
    EXPECT_EQ(r.interleaveFields, 1);
    EXPECT_EQ(r.upTables, nullptr);
    EXPECT_EQ(r.downTables, nullptr);
    EXPECT_EQ(r.draftTable, nullptr);
    EXPECT_EQ(r.outputBase, nullptr);
    // The views are the 16-byte aligned starts inside the raw allocations. Rounding up skips at
    // most 15 bytes: a raw address ending in 8 puts the view 8 bytes further on.
    for (u8* view : {r.lineBufferYView, r.lineBufferCbView, r.lineBufferCrView, r.workLinesView}) {
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(view) % 16, 0u);
    }
    EXPECT_LT(r.lineBufferYView - r.lineBufferY, 16);
    EXPECT_NE(r.paddedLine, nullptr);
}

TEST(Resampler, TableChoiceByRatio) {
    // Index 0 of upTables and downTables serves luma and index 1 chroma. The comparisons are by
    // address, so mode 2 must yield the separate b tables for chroma although their contents match
    // the luma ones.
    struct Case {
        i32 mode, resolution;
        const PolyphaseTable *upY, *upC, *downY, *downC;
        const i16* draft;
    };
    const Case cases[] = {
        {1, 2, &kWiden3to4, &kWiden3to4, &kNarrow4to3, &kNarrow4to3, kDraftFourPhase},
        {1, 1, &kWiden3to4, &kWiden3to4, &kNarrow4to3, &kNarrow4to3, nullptr},
        {3, 4, &kWiden3to4, &kWiden3to4, &kNarrow4to3, &kNarrow4to3, kDraftFourPhase},
        {2, 4, &kWiden2to3, &kWiden2to3b, &kNarrow3to2, &kNarrow3to2b, kDraftThreePhase},
        {4, 2, &kWiden1to4, &kWiden1to4, &kNarrow4to1, &kNarrow4to1, nullptr},
    };
    for (const Case& c : cases) {
        // Each case needs a new object: where a choice leaves draftTable alone, the expected
        // nullptr holds only if no earlier call has set it.
        CBaseDraftPolyLine r;
        ASSERT_EQ(r.SetParameters(Params(c.mode, c.resolution)), 0);
        EXPECT_EQ(r.isConfigured, 1);
        EXPECT_EQ(r.upTables[0], c.upY) << c.mode;
        EXPECT_EQ(r.upTables[1], c.upC) << c.mode;
        EXPECT_EQ(r.downTables[0], c.downY) << c.mode;
        EXPECT_EQ(r.downTables[1], c.downC) << c.mode;
        EXPECT_EQ(r.draftTable, c.draft) << c.mode << " " << c.resolution;
    }
    // Mode 2 keeps two tables of equal contents.
    EXPECT_EQ(std::memcmp(&kWiden2to3, &kWiden2to3b, sizeof(PolyphaseTable)), 0);
    EXPECT_EQ(std::memcmp(&kNarrow3to2, &kNarrow3to2b, sizeof(PolyphaseTable)), 0);
}

// draftTable depends on the history of calls. The first call sets the three-phase table; mode 4,
// and then mode 1 at resolution 1, succeed without touching it.
TEST(Resampler, ModeFourOrOtherResolutionKeepsTheDraftTable) {
    CBaseDraftPolyLine r;
    ASSERT_EQ(r.SetParameters(Params(2, 2)), 0);
    ASSERT_EQ(r.SetParameters(Params(4, 2)), 0);
    EXPECT_EQ(r.draftTable, kDraftThreePhase);
    ASSERT_EQ(r.SetParameters(Params(1, 1)), 0);
    EXPECT_EQ(r.draftTable, kDraftThreePhase);
}

TEST(Resampler, RefusedRatioLeavesANewObjectUnconfigured) {
    for (i32 mode : {0, 5, -1}) {
        CBaseDraftPolyLine r;
        EXPECT_EQ(r.SetParameters(Params(mode, 2)), 3);
        EXPECT_EQ(r.isConfigured, 0);
        EXPECT_EQ(r.upTables, nullptr);
        // Still zero, so the ratio is checked before any width is stored.
        EXPECT_EQ(r.srcWidth, 0);
    }
}

// A refused call changes nothing, also on a configured object.
TEST(Resampler, RefusedRatioChangesNothingOnAConfiguredObject) {
    CBaseDraftPolyLine r;
    ASSERT_EQ(r.SetParameters(Params(2, 2)), 0);
    // Mode, resolution and both widths differ from the accepted block, so a partial copy made
    // before the refusal would show in one of the checks below.
    ResampleParams_t bad = Params(7, 4);
    bad.srcWidth = 100;
    bad.dstWidth = 133;
    EXPECT_EQ(r.SetParameters(bad), 3);
    EXPECT_EQ(r.isConfigured, 1);
    EXPECT_EQ(r.srcWidth, 720);
    EXPECT_EQ(r.dstWidth, 960);
    EXPECT_EQ(r.resolution, 2);
    EXPECT_EQ(r.ratioMode, 2);
    EXPECT_EQ(r.upTables[0], &kWiden2to3);
    EXPECT_EQ(r.draftTable, kDraftThreePhase);
}

// Without its work buffers an object is never configured.
TEST(Resampler, MissingBuffersRefuseConfiguration) {
    CBaseDraftPolyLine r;
    // Clearing the flag by hand stands in for a failed allocation. Mode 1 at resolution 2 is
    // otherwise accepted, so -4 can come only from the flag.
    r.buffersOk = 0;
    EXPECT_EQ(r.SetParameters(Params(1, 2)), -4);
    EXPECT_EQ(r.isConfigured, 0);
    EXPECT_EQ(r.srcWidth, 0);
    EXPECT_EQ(r.draftTable, nullptr);
}

TEST(ResamplerTables, DraftRowsSumToUnity) {
    for (const auto& t : {std::pair<const i16*, int>{kDraftFourPhase, 4}, {kDraftThreePhase, 3}}) {
        EXPECT_EQ(DraftTableRows(t.first), t.second);
        for (int row = 0; row < t.second; ++row) {
            int sum = 0;
            for (int k = 0; k < kDraftRowTaps; ++k) sum += t.first[row * kDraftRowTaps + k];
            // Weights are fixed point with 2048 as 1.0; rounding each one to an integer may leave
            // a row one off.
            EXPECT_NEAR(sum, 2048, 1) << row;
            EXPECT_EQ(t.first[row * kDraftRowTaps + 7], 0);
        }
    }
}

TEST(ResamplerTables, PolyphaseLayout) {
    struct Case {
        const PolyphaseTable* t;
        // P output samples are made from every S source samples: kWiden3to4 has P = 4 and S = 3,
        // so 720 samples become 960. D is the expected edgeCopies, and unity the sum of one
        // phase's weights, which is 512 rather than 2048 for kWiden1to4.
        i32 P, S, D, unity;
    };
    const Case cases[] = {{&kNarrow4to3, 3, 4, 7, 2048}, {&kWiden3to4, 4, 3, 3, 2048},
                          {&kNarrow3to2, 2, 3, 7, 2048}, {&kWiden2to3, 3, 2, 7, 2048},
                          {&kNarrow4to1, 1, 4, 7, 2048}, {&kWiden1to4, 4, 1, 1, 512}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.t->phaseCount, c.P);
        EXPECT_EQ(c.t->step, c.S);
        EXPECT_EQ(c.t->edgeCopies, c.D);
        // Coefficients lie back to back, so each phase must start where the tap counts of the
        // earlier ones end.
        i32 index = 0;
        for (int p = 0; p < PolyphaseTable::kMaxPhases; ++p) {
            if (p >= c.P) {
                // The OR is zero only if all three fields are, so unused phase slots must be fully
                // cleared.
                EXPECT_EQ(c.t->phaseOffset[p] | c.t->coefficientIndex[p] | c.t->tapCount[p], 0);
                continue;
            }
            EXPECT_EQ(c.t->coefficientIndex[p], index);
            EXPECT_LE(c.t->tapCount[p], 16);
            int sum = 0;
            for (int k = 0; k < c.t->tapCount[p]; ++k) sum += c.t->coefficients[index + k];
            EXPECT_EQ(sum, c.unity) << c.P << "/" << c.S << " phase " << p;
            index += c.t->tapCount[p];
        }
    }
}

// Phase 0 of the widening tables is the identity: its only weight falls on
// source sample g * S.
TEST(ResamplerTables, WideningPhaseZeroIsTheIdentity) {
    for (const PolyphaseTable* t : {&kWiden3to4, &kWiden2to3}) {
        for (int k = 0; k < t->tapCount[0]; ++k) {
            // Taps count from the start of the extended line, where edgeCopies samples precede
            // source sample 0. With edgeCopies 7, the 2048 must sit at tap 7 - phaseOffset[0].
            // kWiden1to4 is left out because its phases sum to 512.
            const bool centre = t->phaseOffset[0] + k == t->edgeCopies;
            EXPECT_EQ(t->coefficients[t->coefficientIndex[0] + k], centre ? 2048 : 0);
        }
    }
}

TEST(ResamplerCreation, QualityArgumentPicksTheFamily) {
    // The expected class depends on SetUseBase alone; zero, positive and negative arguments must
    // all give the same one.
    for (u32 useBase : {0u, 1u}) {
        CTransformFactory f;
        f.SetUseBase(useBase);
        for (i32 q : {0, 2, -5}) {
            std::unique_ptr<CResampler> r(f.CreateResampler(q));
            ASSERT_NE(r, nullptr);
            // typeid of the dereferenced pointer compares the exact dynamic type, so a derived
            // class would not pass for its base. This needs the null check above.
            if (useBase) EXPECT_EQ(typeid(*r), typeid(CBaseDraftPolyLine));
            else EXPECT_EQ(typeid(*r), typeid(COptiDraftPolyLine));
            EXPECT_EQ(r->isConfigured, 0);
        }
    }
}
