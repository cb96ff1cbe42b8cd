// Shared pieces of the 16-bit and float YCbCr formatter tests.
#pragma once

#include <memory>
#include <vector>

#include "transform/dct_input_formatter.h"
#include "transform/dct_output_formatter.h"
#include "transform/formatter_info.h"
#include "transform/yuv16/yuv16_input_formatter.h"
#include "transform/yuv16/yuv16_output_formatter.h"
#include "transform/yuv8/yuv8_test_util.h"

namespace yuv16_test {

// Supplies the parameter block and the formatter objects for tests that run the same checks over
// layouts and twins. A test loops over kTwins, passes a Layout and Twin to MakeInput or
// MakeOutput, and gives the result the block from EngineInfo through Init. The factories return
// base-class pointers, so the test body stays the same for every combination, and Name labels the
// twin in failure messages.
enum class Twin { Base, Opt };
inline constexpr Twin kTwins[] = {Twin::Base, Twin::Opt};
inline const char* Name(Twin t) { return t == Twin::Base ? "scalar" : "SSE2"; }

enum class Layout { L2_14, L10_6, Float };

// The parameter block as the engine fills it: one field-order-1 frame at
// full size, MCU layout 8, depth 8, limits 1..254, Rec. 601.
inline FormatterInfo_t EngineInfo(u16 width, u16 lines) {
    // The namespace has to be spelled out: a plain EngineInfo here would find this function itself
    // and recurse without end.
    FormatterInfo_t info = yuv8_test::EngineInfo(width, lines);
    info.use601Matrix = 1;
    return info;
}

// The object comes back without Init having been called, which is left to the test.
inline std::unique_ptr<CDCTInputFormatter> MakeInput(Layout layout, Twin twin) {
    const bool base = twin == Twin::Base;
    switch (layout) {
    case Layout::L2_14:
        if (base) return std::make_unique<CBaseInputFormatterYUV_Short_2_14>();
        return std::make_unique<COptInputFormatter_YUV_USHORT_2_14>();
    case Layout::L10_6:
        if (base) return std::make_unique<CBaseDCTInputFormatter_YUV_USHORT_10_6>();
        return std::make_unique<COptDCTInputFormatter_YUV_USHORT_10_6>();
    case Layout::Float:
        if (base) return std::make_unique<CBaseDCTInputFormatter_YUV_FLOAT>();
        return std::make_unique<COptDCTInputFormatter_YUV_FLOAT>();
    }
    return nullptr;
}

inline std::unique_ptr<CDCTOutputFormatter> MakeOutput(Layout layout, Twin twin) {
    const bool base = twin == Twin::Base;
    switch (layout) {
    case Layout::L2_14:
        if (base) return std::make_unique<CBaseDCTOutputFormatterYUV_USHORT_2_14>();
        return std::make_unique<COptDCTOutputFormatterYUV_USHORT_2_14>();
    case Layout::L10_6:
        if (base) return std::make_unique<CBaseDCTOutputFormatterYUV_USHORT_10_6>();
        return std::make_unique<COptDCTOutputFormatterYUV_USHORT_10_6>();
    case Layout::Float:
        if (base) return std::make_unique<CBaseDCTOutputFormatterYUV_FLOAT>();
        return std::make_unique<COptDCTOutputFormatter_YUV_FLOAT>();
    }
    // The switch handles every Layout enumerator, so null comes back only for a value outside the
    // enum.
    return nullptr;
}

}  // namespace yuv16_test
