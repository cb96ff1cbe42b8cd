/*
 * Checks how the processor probes decide between the scalar (Base) and SSE2 (Opt) twins, and which
 * class the transform factory names and creates for each request. The expected names come from
 * tables and selection rules written out here independently of the factory, with null for a
 * request that no class serves. A Select call must give the name even when the class isn't
 * entered, while Create must then give null. The probe results are one global set of flags, so
 * tests that change them use a fixture that resets them, and the table tests fix the twin through
 * SetUseBase instead.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/cpu_features.h"
#include "transform/dct_input_formatter.h"
#include "transform/dct_output_formatter.h"
#include "transform/processor_features.h"
#include "transform/transform_factory.h"

// The bases of families that enter classes in the factory: a family adds its
// base header here so that the table test can check the objects it creates.
#if __has_include("transform/dct/forward_dct.h")
#include "transform/dct/forward_dct.h"
#endif
#if __has_include("transform/dct/inverse_dct.h")
#include "transform/dct/inverse_dct.h"
#endif
#include "transform/resample/resampler.h"

namespace {

// Restores the real processor answer after a test that changed it.
class ProcessorCheck : public ::testing::Test {
protected:
    // Both steps are needed: once the flags are marked done, CheckProcessorFeatures answers from
    // them, so clearing the override alone would leave the simulated processor in force for later
    // tests.
    void TearDown() override {
        ClearCpuFeatureOverride();
        ResetProcessorFeaturesForTest();
    }
    // Simulates a processor with just the features in the mask. Nothing is probed yet: the reset
    // leaves done at 0, and the next check fills the flags.
    static void Recheck(u32 mask) {
        SetCpuFeatureOverride(mask);
        ResetProcessorFeaturesForTest();
    }
};

// No override is set, so the same word, with bits 23, 25 and 26 set, is expected whatever
// processor runs the test. A null pointer is accepted and doesn't change the return value.
TEST_F(ProcessorCheck, FeatureQueryReportsEveryFeature) {
    u32 word = 0;
    EXPECT_EQ(QueryProcessorVendorAndFeatures(&word), 1);
    EXPECT_EQ(word, 0x06800000u);
    EXPECT_EQ(QueryProcessorVendorAndFeatures(nullptr), 1);
}

TEST_F(ProcessorCheck, AllProbesPass) {
    Recheck(CpuFeature_MMX | CpuFeature_SSE | CpuFeature_SSE2);
    // Shows that the reset took effect, so the flags read below come from this check and not from
    // an earlier test.
    EXPECT_EQ(ProcessorFeatureFlags.done, 0);
    EXPECT_TRUE(CheckProcessorFeatures());
    EXPECT_EQ(ProcessorFeatureFlags.done, 1);
    EXPECT_EQ(ProcessorFeatureFlags.mmx, 1);
    EXPECT_EQ(ProcessorFeatureFlags.sse, 1);
    EXPECT_EQ(ProcessorFeatureFlags.sse2, 1);
    EXPECT_EQ(ProcessorFeatureFlags.mmxAndSse, 1);
    CTransformFactory factory;
    EXPECT_EQ(factory.UseBase(), 0u);
    EXPECT_EQ(factory.RgbDctMode(), 0u);
    EXPECT_STREQ(factory.SelectForwardDCT8(), "COptFDCT_8Bit_FullRes_IEEE");
}

// A failed MMX probe doesn't stop the others: SSE and SSE2 are still reported as present. Only the
// combined flag and the overall answer turn false, and that is enough to make a new factory start
// with the scalar twins.
TEST_F(ProcessorCheck, FaultingMmxProbeSelectsTheScalarTwins) {
    Recheck(CpuFeature_SSE | CpuFeature_SSE2);
    EXPECT_FALSE(CheckProcessorFeatures());
    EXPECT_EQ(ProcessorFeatureFlags.mmx, 0);
    EXPECT_EQ(ProcessorFeatureFlags.sse, 1);
    EXPECT_EQ(ProcessorFeatureFlags.sse2, 1);
    EXPECT_EQ(ProcessorFeatureFlags.mmxAndSse, 0);
    EXPECT_EQ(ProcessorFeatureFlags.done, 1);
    CTransformFactory factory;
    EXPECT_EQ(factory.UseBase(), 1u);
    EXPECT_STREQ(factory.SelectInputFormatter(1, 4), "CBaseDCTInputFormatter_YUV_UCHAR");
}

TEST_F(ProcessorCheck, NoFeatures) {
    Recheck(0);
    EXPECT_FALSE(CheckProcessorFeatures());
    EXPECT_EQ(ProcessorFeatureFlags.mmx, 0);
    EXPECT_EQ(ProcessorFeatureFlags.sse, 0);
    EXPECT_EQ(ProcessorFeatureFlags.sse2, 0);
    EXPECT_EQ(ProcessorFeatureFlags.mmxAndSse, 0);
    // A negative answer is also marked done, so a processor without the features isn't probed
    // again on each call.
    EXPECT_EQ(ProcessorFeatureFlags.done, 1);
    EXPECT_EQ(CTransformFactory().UseBase(), 1u);
}

TEST_F(ProcessorCheck, SecondCallAnswersFromTheFlags) {
    Recheck(CpuFeature_MMX | CpuFeature_SSE | CpuFeature_SSE2);
    EXPECT_TRUE(CheckProcessorFeatures());
    // The override changes without a reset, so the true answer and the sse2 flag below can only
    // come from the stored flags.
    SetCpuFeatureOverride(0);  // a probe now would fail
    EXPECT_TRUE(CheckProcessorFeatures());
    EXPECT_EQ(ProcessorFeatureFlags.sse2, 1);
    EXPECT_EQ(CTransformFactory().UseBase(), 0u);
}

TEST_F(ProcessorCheck, ConcurrentFirstCallsAgree) {
    // Leaving SSE2 out gives the flags a mix of ones and zeros, so a thread that reads them before
    // they are filled, or half filled, doesn't count as agreeing. The overall answer is still
    // true, as it rests on MMX and SSE alone.
    Recheck(CpuFeature_MMX | CpuFeature_SSE);
    std::atomic<int> go{0};
    std::atomic<int> agreed{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            // Holds the threads until all eight have been created, so that their first calls are
            // likely to overlap.
            while (go.load() == 0) {
            }
            const bool answer = CheckProcessorFeatures();
            // Whoever sees the answer sees the final flags.
            if (answer && ProcessorFeatureFlags.done == 1 && ProcessorFeatureFlags.mmx == 1 &&
                ProcessorFeatureFlags.sse == 1 && ProcessorFeatureFlags.sse2 == 0)
                ++agreed;
        });
    go = 1;
    for (auto& t : threads) t.join();
    EXPECT_EQ(agreed.load(), 8);
}

// --- The creation tables -------------------------------------------------

struct Names {
    // The two twins of one class: the scalar one, chosen when UseBase is nonzero, and the SSE2
    // one.
    const char* base;
    const char* opt;
};
using ByType = std::map<u32, Names>;

// Keyed by component type. A type with no row has no class: 32 is served for YUV input below but
// not here, so SelectInputFormatter(32, 2) gives null.
const ByType kInputRgb = {
    {1, {"CBaseDCTInputFormatter_RGB_UCHAR", "COptDCTInputFormatter_RGB_UCHAR"}},
    {4, {"CBaseDCTInputFormatter_RGB_USHORT_10_6", "COptDCTInputFormatter_RGB_USHORT_10_6"}},
    {8, {"CBaseDCTInputFormatter_RGB_USHORT_2_14", "COptDCTInputFormatter_RGB_USHORT_2_14"}},
    {16, {"CBaseDCTInputFormatter_RGB_SHORT", "COptDCTInputFormatter_RGB_SHORT"}},
};
// Has no row for type 16, which only the RGB tables serve. The names follow no single pattern
// (compare the two twins of type 8), so they are listed in full and must not be built from parts.
const ByType kInputYuv = {
    {1, {"CBaseDCTInputFormatter_YUV_UCHAR", "COptDCTInputFormatter_YUV_UCHAR"}},
    {4, {"CBaseDCTInputFormatter_YUV_USHORT_10_6", "COptDCTInputFormatter_YUV_USHORT_10_6"}},
    {8, {"CBaseInputFormatterYUV_Short_2_14", "COptInputFormatter_YUV_USHORT_2_14"}},
    {32, {"CBaseDCTInputFormatter_YUV_FLOAT", "COptDCTInputFormatter_YUV_FLOAT"}},
    {64, {"CBaseInputFormatterYUV_10_2_8", "COptInputFormatter_YUV_10Bit_2_8"}},
    {1024, {"CBaseInputFormatterYUV_V210", "COptDCTInputFormatter_YUV_V210"}},
};
// The capital P in the second twin of type 16 is deliberate in this table: names are compared
// letter by letter, both with the Select result and with the type of the created object.
const ByType kInputRgbCoded = {
    {1, {"CBaseDCTRGBInputFormatter_RGB_UCHAR", "COptDCTRGBInputFormatter_RGB_UCHAR"}},
    {4, {"CBaseDCTRGBInputFormatter_RGB_USHORT_10_6", "COptDCTRGBInputFormatter_RGB_USHORT_10_6"}},
    {8, {"CBaseDCTRGBInputFormatter_RGB_USHORT_2_14", "COptDCTRGBInputFormatter_RGB_USHORT_2_14"}},
    {16, {"CBaseDCTRGBInputFormatter_RGB_SHORT", "COPtDCTRGBInputFormatter_RGB_SHORT"}},
};

const ByType kOutputRgb = {
    {1, {"CBaseDCTOutputFormatter_RGB_UCHAR", "COptDCTOutputFormatter_RGB_UCHAR"}},
    {4, {"CBaseDCTOutputFormatter_RGB_USHORT_10_6", "COptDCTOutputFormatter_RGB_USHORT_10_6"}},
    {8, {"BaseOutputFormatter_RGB_USHORT_2_14", "OptOutputFormatter_RGB_USHORT_2_14"}},
    {16, {"CBaseDCTOutputFormatter_RGB_SHORT", "COptDCTOutputFormatter_RGB_SHORT"}},
};
const ByType kOutputYuv = {
    {1, {"CBaseDCTOutputFormatter_YUV_UCHAR", "COptDCTOutputFormatter_YUV_UCHAR"}},
    {4, {"CBaseDCTOutputFormatterYUV_USHORT_10_6", "COptDCTOutputFormatterYUV_USHORT_10_6"}},
    {8, {"CBaseDCTOutputFormatterYUV_USHORT_2_14", "COptDCTOutputFormatterYUV_USHORT_2_14"}},
    {32, {"CBaseDCTOutputFormatterYUV_FLOAT", "COptDCTOutputFormatter_YUV_FLOAT"}},
    {64, {"CBaseOutputFormatter_YUV_10Bit_2_8", "COptOutputFormatter_YUV_10Bit_2_8"}},
    {1024, {"CBaseDCTOutputFormatterYUV_V210", "COptDCTOutputFormatterYUV_V210"}},
};
// Has the same component types as kOutputRgb, but the classes that take ten-bit lines.
const ByType kOutputRgb10BitIn = {
    {1, {"CBaseDCTOutputFormatter_RGB_UCHAR_10BitIn", "COptDCTOutputFormatter_RGB_UCHAR_10BitIn"}},
    {4, {"CBaseDCTOutputFormatter_RGB_USHORT_10_6_10BitIn",
         "COptDCTOutputFormatter_RGB_USHORT_10_6_10BitIn"}},
    {8, {"BaseOutputFormatter_RGB_USHORT_2_14_10BitIn", "OptOutputFormatter_RGB_USHORT_2_14_10BitIn"}},
    {16, {"CBaseDCTOutputFormatter_RGB_SHORT_10BitIn", "COptDCTOutputFormatter_RGB_SHORT_10BitIn"}},
};
const ByType kOutputYuv10BitIn = {
    {1, {"CBaseDCTOutputFormatter_YUV_UCHAR_10BitIn", "COptDCTOutputFormatter_YUV_UCHAR_10BitIn"}},
    {4, {"CBaseDCTOutputFormatterYUV_USHORT_10_6_10BitIn",
         "COptDCTOutputFormatterYUV_USHORT_10_6_10BitIn"}},
    {8, {"CBaseDCTOutputFormatterYUV_USHORT_2_14_10BitIn",
         "COptDCTOutputFormatterYUV_USHORT_2_14_10BitIn"}},
    {32, {"CBaseDCTOutputFormatterYUV_FLOAT_10BitIn", "COptDCTOutputFormatter_YUV_FLOAT_10BitIn"}},
    {64, {"CBaseOutputFormatter_YUV_10Bit_2_8_10BitIn", "COptOutputFormatter_YUV_10Bit_2_8_10BitIn"}},
    {1024, {"CBaseDCTOutputFormatterYUV_V210_10BitIn", "COptDCTOutputFormatterYUV_V210_10BitIn"}},
};
// Types 1 and 2 both name 8-bit YUV classes here; the type picks between 8-bit and ten-bit lines.
// This is the only table with a row for type 2.
const ByType kOutputReduced10BitIn = {
    {1, {"CBaseDCTOutputFormatter_YUV_UCHAR", "COptDCTOutputFormatter_YUV_UCHAR"}},
    {2, {"CBaseDCTOutputFormatter_YUV_UCHAR_10BitIn", "COptDCTOutputFormatter_YUV_UCHAR_10BitIn"}},
};
const ByType kOutputRgbCodedRgb = {
    {1, {"CBaseDCTRGBOutputFormatter_RGB_UCHAR", "COptDCTRGBOutputFormatter_RGB_UCHAR"}},
    {4, {"CBaseDCTRGBOutputFormatter_RGB_USHORT_10_6", "COptDCTRGBOutputFormatter_RGB_USHORT_10_6"}},
    {8, {"CBaseDCTRGBOutputFormatter_RGB_USHORT_2_14", "COptDCTRGBOutputFormatter_RGB_USHORT_2_14"}},
    {16, {"CBaseDCTRGBOutputFormatter_RGB_SHORT", "COptDCTRGBOutputFormatter_RGB_SHORT"}},
};
const ByType kOutputRgbCodedYuv = {
    {1, {"CBaseDCTRGBOutputFormatter_YUV_UCHAR", "COptDCTRGBOutputFormatter_YUV_UCHAR"}},
    {4, {"CBaseDCTRGBOutputFormatter_YUV_USHORT_10_6", "COptDCTRGBOutputFormatter_YUV_USHORT_10_6"}},
    {8, {"CBaseDCTRGBOutputFormatter_YUV_SHORT_2_14", "COptDCTRGBOutputFormatter_YUV_USHORT_2_14"}},
    {32, {"CBaseDCTRGBOutputFormatter_YUV_FLOAT", "COptDCTRGBOutputFormatter_YUV_FLOAT"}},
    {64, {"CBaseDCTRGBOutputFormatter_YUV_10Bit_2_8", "COptDCTRGBOutputFormatter_YUV_10Bit_2_8"}},
    {1024, {"CBaseDCTRGBOutputFormatter_YUV_V210", "COptDCTRGBOutputFormatter_YUV_V210"}},
};

// A null table (colour space not served) and a missing row (component type not served) both end as
// null, the same answer the factory must give. For example, Pick(&kInputYuv, 1024, 1) gives
// "CBaseInputFormatterYUV_V210", and type 16 in the same table gives null.
const char* Pick(const ByType* table, u32 componentType, u32 useBase) {
    if (table == nullptr) return nullptr;
    auto it = table->find(componentType);
    if (it == table->end()) return nullptr;
    return useBase ? it->second.base : it->second.opt;
}

// The served types are single bits. The list adds unserved ones and 3, which is 1 and 2 together,
// to show that a type is matched as a whole value and not bit by bit.
const u32 kComponentTypes[] = {0, 1, 2, 3, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048};
// Only 2, 4 and 8 are told apart by the rules below. 6 combines 2 and 4 and must be treated as
// neither.
const u32 kColorSpaces[] = {0, 1, 2, 3, 4, 6, 8, 16};
// Only 1 counts as full resolution. The invalid modes 0, 3 and -1 must behave like 2 and 4.
const i32 kResolutionModes[] = {1, 2, 4, 0, 3, -1};
// 7 checks that any nonzero value counts as set, not just 1.
const u32 kTenBitIn[] = {0, 1, 7};

bool IsYuv(u32 cs) { return cs == 4 || cs == 8; }

// In RGB-coded mode only colour space 2 has input classes, so YUV input gives null there, unlike
// output, where every other colour space falls to a YUV table.
const char* ExpectedInput(u32 rgbDct, u32 ct, u32 cs, u32 useBase) {
    const ByType* t = nullptr;
    if (rgbDct) t = cs == 2 ? &kInputRgbCoded : nullptr;
    else t = cs == 2 ? &kInputRgb : IsYuv(cs) ? &kInputYuv : nullptr;
    return Pick(t, ct, useBase);
}

// The order of the tests is the rule: RGB-coded mode overrides resolution and the ten-bit flag, a
// clear flag makes the resolution irrelevant, and only with the flag set does the resolution
// choose the table. For example, type 2, resolution 2, flag 1, colour space 1 reaches
// kOutputReduced10BitIn and gives the ten-bit YUV_UCHAR class; with resolution 1 the same request
// gives null.
const char* ExpectedOutput(u32 rgbDct, u32 ct, i32 res, u32 tenBitIn, u32 cs, u32 useBase) {
    const ByType* t = nullptr;
    if (rgbDct) t = cs == 2 ? &kOutputRgbCodedRgb : &kOutputRgbCodedYuv;          // any res, flag
    else if (tenBitIn == 0) t = cs == 2 ? &kOutputRgb : IsYuv(cs) ? &kOutputYuv : nullptr;  // table 2
    else if (res == 1) t = cs == 2 ? &kOutputRgb10BitIn : IsYuv(cs) ? &kOutputYuv10BitIn : nullptr;
    else t = cs == 2 ? nullptr : &kOutputReduced10BitIn;  // table 4: any colour space but 2
    return Pick(t, ct, useBase);
}

// Lets null and real names be compared and printed alike, since a std::string can't be built from
// a null pointer.
std::string Show(const char* s) { return s ? s : "(none)"; }

// The object is of the named class (plain names of the global namespace).
bool IsOfClass(const std::type_info& type, const char* name) {
    // GCC and Clang put the length before a global class name, as in "16CNoSuchFormatter", while
    // MSVC writes "class CNoSuchFormatter". Comparing the whole string keeps a class whose name
    // merely contains the expected one from passing.
    const std::string n = type.name();
    return n == std::to_string(std::strlen(name)) + name || n == std::string("class ") + name;
}

// The fallback, used when sizeof(T) can't be formed because T is only declared.
template <class T, class = void>
struct IsComplete : std::false_type {};
// Preferred when T is fully defined. The answer is fixed at first use in the translation unit, so
// the base headers must be included above that point.
template <class T>
struct IsComplete<T, std::void_t<decltype(sizeof(T))>> : std::true_type {};

// A Create gives an object of the selected class when its family has entered
// it, and null otherwise. A base that this file does not see (its header not
// there yet) is left to its family's own tests: an object of it could not be
// deleted here.
template <class T, class Make>
void CheckCreated(Make make, const char* selected, const std::string& what) {
    // The branch not taken is never instantiated, which lets this template compile for a base that
    // is only declared; typeid on such a type would not.
    if constexpr (IsComplete<T>::value) {
        // Takes ownership of what Create returned, so each object is deleted before the next
        // request.
        std::unique_ptr<T> created(make());
        if (selected != nullptr && CTransformFactory::IsClassAvailable(selected)) {
            // Must stop here on null, as typeid of a dereferenced null pointer throws. ASSERT
            // leaves only this helper, so the caller's loop goes on with the next request.
            ASSERT_NE(created, nullptr) << what;
            EXPECT_TRUE(IsOfClass(typeid(*created), selected))
                << what << " made " << typeid(*created).name();
        } else {
            EXPECT_EQ(created, nullptr) << what;
        }
    } else {
        // A base this file does not see has no classes entered yet; the family
        // that enters one adds its base header above.
        EXPECT_FALSE(selected != nullptr && CTransformFactory::IsClassAvailable(selected))
            << what << ": " << selected << " is entered, but its base header is not included here";
    }
}

TEST(TransformFactory, InputFormatterTable) {
    for (u32 rgbDct : {0u, 1u})
        for (u32 useBase : {0u, 1u}) {
            CTransformFactory factory(rgbDct);
            // Fixes the twin whatever the processor, so both columns of the tables are checked on
            // every machine. The return value is 0 on success.
            EXPECT_EQ(factory.SetUseBase(useBase), 0);
            // 14 types by 8 colour spaces, for each coding mode and twin: 448 requests, most of
            // which must give null.
            for (u32 ct : kComponentTypes)
                for (u32 cs : kColorSpaces) {
                    const char* want = ExpectedInput(rgbDct, ct, cs, useBase);
                    const char* got = factory.SelectInputFormatter(ct, cs);
                    const std::string what = "input rgbDct " + std::to_string(rgbDct) + " base " +
                                             std::to_string(useBase) + " type " +
                                             std::to_string(ct) + " cs " + std::to_string(cs);
                    EXPECT_EQ(Show(got), Show(want)) << what;
                    CheckCreated<CDCTInputFormatter>([&] { return factory.CreateInputFormatter(ct, cs); },
                                                     want, what);
                }
        }
}

// The same check over all five inputs of the output selection, 8064 requests in all, so that
// inputs meant to be ignored are also shown to have no effect.
TEST(TransformFactory, OutputFormatterTables) {
    for (u32 rgbDct : {0u, 1u})
        for (u32 useBase : {0u, 1u}) {
            CTransformFactory factory(rgbDct);
            factory.SetUseBase(useBase);
            for (u32 ct : kComponentTypes)
                for (i32 res : kResolutionModes)
                    for (u32 ten : kTenBitIn)
                        for (u32 cs : kColorSpaces) {
                            const char* want = ExpectedOutput(rgbDct, ct, res, ten, cs, useBase);
                            const char* got = factory.SelectOutputFormatter(ct, res, ten, cs);
                            const std::string what =
                                "output rgbDct " + std::to_string(rgbDct) + " base " +
                                std::to_string(useBase) + " type " + std::to_string(ct) + " res " +
                                std::to_string(res) + " tenBitIn " + std::to_string(ten) + " cs " +
                                std::to_string(cs);
                            EXPECT_EQ(Show(got), Show(want)) << what;
                            CheckCreated<CDCTOutputFormatter>(
                                [&] { return factory.CreateOutputFormatter(ct, res, ten, cs); },
                                want, what);
                        }
        }
}

// Mostly literal requests and answers that don't pass through the Expected functions, so a mistake
// shared by those functions and the factory would still show here.
TEST(TransformFactory, EdgeCasesOfTheTables) {
    CTransformFactory f;
    f.SetUseBase(0);
    EXPECT_EQ(f.SelectInputFormatter(16, 4), nullptr);
    EXPECT_EQ(f.SelectInputFormatter(32, 2), nullptr);
    EXPECT_EQ(f.SelectInputFormatter(1, 1), nullptr);
    EXPECT_EQ(f.CreateInputFormatter(1, 1), nullptr);
    // With the ten-bit flag clear, half resolution selects the same class as full resolution.
    EXPECT_STREQ(f.SelectOutputFormatter(1, 2, 0, 4), f.SelectOutputFormatter(1, 1, 0, 4));
    // At reduced resolution with ten-bit input, even colour space 1 is served. The next request
    // asks for the same type at full resolution, whose YUV table has no row for type 2, and gets
    // null.
    EXPECT_STREQ(f.SelectOutputFormatter(2, 2, 1, 1), "COptDCTOutputFormatter_YUV_UCHAR_10BitIn");
    EXPECT_EQ(f.SelectOutputFormatter(2, 1, 1, 4), nullptr);
    EXPECT_EQ(f.CreateOutputFormatter(2, 1, 1, 4), nullptr);
    EXPECT_STREQ(f.SelectInverseDCT8(4), f.SelectInverseDCT8(2));
    EXPECT_STREQ(f.SelectInverseDCT8(4), "COptIDCT_8Bit_Half_QuartRes_IEEE");
    // The engine's requests on decode of a split-plane picture and of a
    // single-field resolution into RGB.
    EXPECT_STREQ(f.SelectOutputFormatter(1, 1, 0, 4), "COptDCTOutputFormatter_YUV_UCHAR");
    EXPECT_STREQ(f.SelectOutputFormatter(1, 1, 0, 8), "COptDCTOutputFormatter_YUV_UCHAR");
    // Switches a factory already in use; the next selection must follow at once.
    f.SetUseBase(1);
    EXPECT_STREQ(f.SelectOutputFormatter(1, 4, 0, 8), "CBaseDCTOutputFormatter_YUV_UCHAR");
}

struct TransformCase {
    // The resolution mode passed to the inverse transform, followed by the class names for 8-bit
    // and 10-bit samples, each as scalar and SSE2 twin.
    i32 mode;
    const char* base8;
    const char* opt8;
    const char* base10;
    const char* opt10;
};

TEST(TransformFactory, BlockTransformTables) {
    // Mode 1 has its own class, and 2 and 4 share one. The rows for 0 and -3 show that any other
    // mode also gets the shared class rather than null.
    const TransformCase inverse[] = {
        {1, "CBaseIDCT_8Bit_FullRes_IEEE", "COptIDCT_8Bit_FullRes_IEEE", "CBaseIDCT_10Bit_FullRes_IEEE",
         "COptIDCT_10Bit_FullRes_IEEE"},
        {2, "CBaseIDCT_8Bit_Half_QuartRes_IEEE", "COptIDCT_8Bit_Half_QuartRes_IEEE",
         "CBaseIDCT_10Bit_Half_QuartRes_IEEE", "COptIDCT_10Bit_Half_QuartRes_IEEE"},
        {4, "CBaseIDCT_8Bit_Half_QuartRes_IEEE", "COptIDCT_8Bit_Half_QuartRes_IEEE",
         "CBaseIDCT_10Bit_Half_QuartRes_IEEE", "COptIDCT_10Bit_Half_QuartRes_IEEE"},
        {0, "CBaseIDCT_8Bit_Half_QuartRes_IEEE", "COptIDCT_8Bit_Half_QuartRes_IEEE",
         "CBaseIDCT_10Bit_Half_QuartRes_IEEE", "COptIDCT_10Bit_Half_QuartRes_IEEE"},
        {-3, "CBaseIDCT_8Bit_Half_QuartRes_IEEE", "COptIDCT_8Bit_Half_QuartRes_IEEE",
         "CBaseIDCT_10Bit_Half_QuartRes_IEEE", "COptIDCT_10Bit_Half_QuartRes_IEEE"},
    };
    for (u32 useBase : {0u, 1u}) {
        CTransformFactory f;
        f.SetUseBase(useBase);
        const std::string tag = " base " + std::to_string(useBase);
        // The forward transforms take no mode: one full-resolution class for each sample depth.
        const char* fdct8 = useBase ? "CBaseFDCT_8Bit_FullRes_IEEE" : "COptFDCT_8Bit_FullRes_IEEE";
        const char* fdct10 = useBase ? "CBaseFDCT_10Bit_FullRes_IEEE" : "COptFDCT_10Bit_FullRes_IEEE";
        EXPECT_STREQ(f.SelectForwardDCT8(), fdct8);
        EXPECT_STREQ(f.SelectForwardDCT10(), fdct10);
        CheckCreated<CForwardDCT>([&] { return f.CreateForwardDCT8(); }, fdct8, "fdct8" + tag);
        CheckCreated<CForwardDCT>([&] { return f.CreateForwardDCT10(); }, fdct10, "fdct10" + tag);
        for (const TransformCase& c : inverse) {
            const char* w8 = useBase ? c.base8 : c.opt8;
            const char* w10 = useBase ? c.base10 : c.opt10;
            EXPECT_STREQ(f.SelectInverseDCT8(c.mode), w8) << c.mode;
            EXPECT_STREQ(f.SelectInverseDCT10(c.mode), w10) << c.mode;
            CheckCreated<CInverseDCT>([&] { return f.CreateInverseDCT8(c.mode); }, w8,
                                      "idct8 " + std::to_string(c.mode) + tag);
            CheckCreated<CInverseDCT>([&] { return f.CreateInverseDCT10(c.mode); }, w10,
                                      "idct10 " + std::to_string(c.mode) + tag);
        }
    }
}

TEST(TransformFactory, ResamplerTable) {
    for (u32 useBase : {0u, 1u}) {
        CTransformFactory f;
        f.SetUseBase(useBase);
        // Only 1 selects the quality class; every other value listed, even a negative one, falls
        // back to the draft class, so none of them gives null. The optimised draft class begins
        // with "COpti", not "COpt" alone.
        for (i32 q : {1, 0, 2, -1, 7}) {
            const char* want = q == 1 ? (useBase ? "CBaseQualityPolyLine" : "COptQualityPolyLine")
                                      : (useBase ? "CBaseDraftPolyLine" : "COptiDraftPolyLine");
            EXPECT_STREQ(f.SelectResampler(q), want) << q;
            CheckCreated<CResampler>([&] { return f.CreateResampler(q); }, want,
                                     "resampler " + std::to_string(q));
        }
    }
}

TEST(TransformFactory, UnservedNamesAreNotAvailable) {
    // Select gives null for an unserved request, so a caller may pass that result straight on; it
    // must be answered with false.
    EXPECT_FALSE(CTransformFactory::IsClassAvailable(nullptr));
    EXPECT_FALSE(CTransformFactory::IsClassAvailable(""));
    EXPECT_FALSE(CTransformFactory::IsClassAvailable("CNoSuchFormatter"));
}

// Forces the scalar path without an override mask, as if the probes had failed. Ending the force
// must also drop the stored flags, which done at 0 shows; otherwise the forced answer would stay.
TEST_F(ProcessorCheck, ForcedScalarTwins) {
    ForceScalarTwinsForTest(true);
    EXPECT_FALSE(CheckProcessorFeatures());
    EXPECT_EQ(ProcessorFeatureFlags.sse2, 0);
    EXPECT_STREQ(CTransformFactory().SelectInverseDCT8(1), "CBaseIDCT_8Bit_FullRes_IEEE");
    ForceScalarTwinsForTest(false);
    EXPECT_EQ(ProcessorFeatureFlags.done, 0);
    // With no override left, the answer must match the real probes, so the expected value is
    // computed from them and the test holds on any processor. SSE2 isn't part of it.
    EXPECT_EQ(CheckProcessorFeatures(), PlatformProbeMMX() != 0 && PlatformProbeSSE() != 0);
}

// The mask makes the starting twin known: a new factory reads the features itself, with no check
// called before. Setting the switch must then reach transforms, formatters and resamplers alike,
// and setting it back must restore the SSE2 names.
TEST_F(ProcessorCheck, SetUseBaseSwitchesEveryCreation) {
    Recheck(CpuFeature_MMX | CpuFeature_SSE | CpuFeature_SSE2);
    CTransformFactory f;
    EXPECT_EQ(f.UseBase(), 0u);
    EXPECT_EQ(f.SetUseBase(1), 0);
    EXPECT_EQ(f.UseBase(), 1u);
    EXPECT_STREQ(f.SelectForwardDCT8(), "CBaseFDCT_8Bit_FullRes_IEEE");
    EXPECT_STREQ(f.SelectOutputFormatter(8, 1, 0, 2), "BaseOutputFormatter_RGB_USHORT_2_14");
    EXPECT_STREQ(f.SelectResampler(1), "CBaseQualityPolyLine");
    EXPECT_EQ(f.SetUseBase(0), 0);
    EXPECT_STREQ(f.SelectOutputFormatter(8, 1, 0, 2), "OptOutputFormatter_RGB_USHORT_2_14");
}

TEST_F(ProcessorCheck, MmxAndSseWithoutSse2SelectsTheScalarTwins) {
    Recheck(CpuFeature_MMX | CpuFeature_SSE);
    // The overall answer is true here although the factory must choose the scalar twins, so this
    // answer alone, or mmxAndSse, can't be used to decide that SSE2 code may run.
    EXPECT_TRUE(CheckProcessorFeatures());
    EXPECT_EQ(ProcessorFeatureFlags.sse2, 0);
    EXPECT_EQ(ProcessorFeatureFlags.mmxAndSse, 1);
    // The SSE2 twins would execute SSE2 instructions: the scalar ones serve.
    CTransformFactory factory;
    EXPECT_EQ(factory.UseBase(), 1u);
    EXPECT_STREQ(factory.SelectForwardDCT8(), "CBaseFDCT_8Bit_FullRes_IEEE");
    EXPECT_STREQ(factory.SelectInverseDCT8(2), "CBaseIDCT_8Bit_Half_QuartRes_IEEE");
    EXPECT_STREQ(factory.SelectInputFormatter(1, 4), "CBaseDCTInputFormatter_YUV_UCHAR");
    // Creates a real object, to show that Create follows the same choice as Select. Unlike
    // CheckCreated, this doesn't ask first whether the class is available, so the scalar YUV_UCHAR
    // output class has to be entered in the factory.
    std::unique_ptr<CDCTOutputFormatter> out(factory.CreateOutputFormatter(1, 1, 0, 8));
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(IsOfClass(typeid(*out), "CBaseDCTOutputFormatter_YUV_UCHAR")) << typeid(*out).name();
}

}  // namespace
