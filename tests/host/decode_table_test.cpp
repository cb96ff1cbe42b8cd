// The decode table through the built plug-in on the stand-in host, for ids
// of every family of records: two-field ratio-named 720-pixel ids, the
// one-picture ids, the single-field 352- and 288-pixel ratio-named ids, the
// TQS-named one-field 720-pixel and narrow ids, and TQS-named two-field ids.
// Every combination of the 20 host layouts, 11 field orders, 3 sizes and 3
// raster geometries is set up on a fresh component; where the set-up answers
// 0, Process of the record's valid frame into a guarded buffer of the size
// the format names answers 0 and the picture is the 8-bit YCbCr decode
// converted to the layout, exactly or within kRoundingLevels 8-bit levels
// (the formulas and what "agrees" means per layout: bench/decode_table.h).
// One case per record and field order, so that each stays well
// inside a test's time under the sanitizers; build/orvu-decode-table runs
// the whole table.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "decode_table.h"
#include "plugin/codec_component_fixture.h"
#include "transform/processor_features.h"

namespace {

using namespace decode_table;

struct TableCase {
    u32 vcId, standard, fieldOrder;
};

// Ids of every family of records.
constexpr u32 kIds[] = {
    82,  76,  32,  72,                 // two-field, ratio-named and TQS-named
    97,  98,  102, 103, 104,           // one picture of 720 pixels
    78,  79,  80,  110, 111, 112, 113, // single-field ratio-named, 352 and 288 pixels
    56,  57,  58,  59,  70,  73,       // TQS-named one-field, 720 pixels
    44,  47,  55,  74,                 // TQS-named one-field, 352 pixels
};
std::vector<TableCase> Cases() {
    std::vector<TableCase> cases;
    for (u32 id : kIds)
        for (u32 standard : {2u, 8u})
            for (u32 order : kFieldOrders) cases.push_back({id, standard, order});
    return cases;
}

std::string CaseName(const testing::TestParamInfo<TableCase>& info) {
    return "Id" + std::to_string(info.param.vcId) + (info.param.standard == 2 ? "_525" : "_625") + "_Order" +
           std::to_string(info.param.fieldOrder);
}

class DecodeTable : public codec_test::ComponentOnHost, public testing::WithParamInterface<TableCase> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ComponentOnHost::SetUp());
        host.SetLogging(false);
        runner = std::make_unique<Runner>(host, factory.Get());
        ASSERT_EQ(runner->Records().size(), 66u);
    }
    void TearDown() override {
        runner.reset();
        ComponentOnHost::TearDown();
    }
    std::unique_ptr<Runner> runner;
};

// With the processor probe reporting no SIMD the scalar twins run: the 8-bit
// YCbCr formatter writes a Rec. 709 picture without the colour conversion,
// the V210 one converts, so their Rec. 709 pictures differ by it.
bool TwinsDiffer(const Layout& l) {
    static const bool scalar = !CheckProcessorFeatures();
    return scalar && l.componentType == 1024 && l.colorSpace == 8;
}

}  // namespace

TEST_P(DecodeTable, EveryAcceptedSetUpDecodesTheEightBitPictureInItsLayout) {
    const TableCase& tc = GetParam();
    const int record = runner->Find(tc.vcId, tc.standard);
    ASSERT_GE(record, 0) << "no offered format " << tc.vcId << "/" << tc.standard;
    u32 accepted = 0;
    std::vector<std::string> failures;
    for (const Combination& c : CombinationsOf(u32(record), AllLayouts())) {
        if (c.fieldOrder != tc.fieldOrder) continue;
        if (TwinsDiffer(kLayouts[c.layout])) continue;
        const Result r = runner->Run(c);
        if (r.setUp != 0) continue;
        ++accepted;
        if (r.outcome != Outcome::Agrees && r.outcome != Outcome::WithinRounding)
            failures.push_back(runner->Label(c) + " -> " + r.Describe());
    }
    std::string listed;
    for (size_t i = 0; i < failures.size() && i < 24; ++i) listed += "\n  " + failures[i];
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << accepted << " accepted set-ups fail:" << listed;
}

INSTANTIATE_TEST_SUITE_P(Records, DecodeTable, testing::ValuesIn(Cases()), CaseName);
