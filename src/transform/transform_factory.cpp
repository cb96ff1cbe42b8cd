/*
 * Turns a request for a transform, formatter or resampler into a new object in two steps that meet
 * in a class name. The Select methods map the request codes to a pair of names, one scalar and one
 * SSE2, and useBase picks one of the two; the Create methods look that name up in the creator
 * table of the matching base class and call its function. Names must therefore agree letter for
 * letter in both places, since one without a table row ends in null just like an unserved request.
 * The tables are constant, so a choice depends only on the request and the factory's two members.
 */
#include "transform/transform_factory.h"

#include <cstring>

#include "transform/dct_input_formatter.h"
#include "transform/dct_output_formatter.h"
#include "transform/processor_features.h"

// =============================================================================
// Family headers. A family that enters classes in the creator tables below
// includes its headers here, in its own block.
// -----------------------------------------------------------------------------
// Block transforms (transform/dct):
#include "transform/dct/fdct_10bit.h"
#include "transform/dct/fdct_8bit.h"
#include "transform/dct/idct_10bit_full.h"
#include "transform/dct/idct_10bit_reduced.h"
#include "transform/dct/idct_8bit_full.h"
#include "transform/dct/idct_8bit_reduced.h"
// YCbCr 8-bit formatters (transform/yuv8):
#include "transform/yuv8/yuv8_10bit_in.h"
#include "transform/yuv8/yuv8_input_formatter.h"
#include "transform/yuv8/yuv8_output_formatter.h"
#include "transform/yuv8/yuv8_rgb_coded.h"
// YCbCr 16-bit and float formatters (transform/yuv16):
#include "transform/yuv16/yuv16_input_formatter.h"
#include "transform/yuv16/yuv16_output_formatter.h"
#include "transform/yuv16/yuv16_10bit_in.h"
#include "transform/yuv16/yuv16_rgb_output.h"
// YCbCr 10-bit formatters (transform/yuv10):
#include "transform/yuv10/yuv10_input_formatter.h"
#include "transform/yuv10/yuv10_output_formatter.h"
#include "transform/yuv10/yuv10_rgb_coded.h"
#include "transform/yuv10/yuv10_tenbit_in.h"
// RGB source formatters (transform/rgb_in):
#include "transform/rgb_in/rgb_dct_input_formatter.h"
#include "transform/rgb_in/rgb_input_formatter.h"
// RGB 8-bit output formatters (transform/rgb8_out):
#include "transform/rgb8_out/rgb8_output_formatter.h"
// RGB 16-bit output formatters (transform/rgb16_out):
#include "transform/rgb16_out/rgb16_output_formatter.h"
// RGB 10-in-16-bit output formatters (transform/rgb10_out):
#include "transform/rgb10_out/rgb10_output_formatter.h"
// RGB 2.14 output formatters (transform/rgb214_out):
#include "transform/rgb214_out/rgb214_output_formatter.h"
// Resamplers (transform/resample):
#include "transform/resample/draft_polyline.h"
#include "transform/resample/quality_polyline.h"
// =============================================================================

namespace {

// One row of a creator table. Base is the type handed to the caller, so a table accepts only
// classes whose pointer converts to it, and a class entered in the wrong table fails to compile.
template <class Base>
struct Creator {
    // Matched with strcmp, so upper and lower case count. It is null only in the closing row of a
    // table.
    const char* name;
    // A plain function pointer: the lambda in ORVU_CREATOR converts to it because it captures
    // nothing. It takes no arguments, so T needs a default constructor and learns nothing of the
    // request codes from the factory. Each call makes a separate object.
    Base* (*create)();
};

}  // namespace

// Enters class T, derived from Base, under its own name.
#define ORVU_CREATOR(Base, T) Creator<Base>{#T, []() -> Base* { return new T(); }}

namespace {

// =============================================================================
// Creator tables: the classes that are built. A family adds one line per
// class in its own block; the selection tables further down decide which
// name a request gets. The last line of each table closes it.
// -----------------------------------------------------------------------------
const Creator<CForwardDCT> kForwardTransforms[] = {
    // --- Block transforms (transform/dct) ---
    ORVU_CREATOR(CForwardDCT, CBaseFDCT_8Bit_FullRes_IEEE),
    ORVU_CREATOR(CForwardDCT, COptFDCT_8Bit_FullRes_IEEE),
    ORVU_CREATOR(CForwardDCT, CBaseFDCT_10Bit_FullRes_IEEE),
    ORVU_CREATOR(CForwardDCT, COptFDCT_10Bit_FullRes_IEEE),
    {nullptr, nullptr},
};

// Only names that SelectInverseDCT8 or SelectInverseDCT10 can return are ever built from this
// table. A row that neither names would compile and satisfy IsClassAvailable, yet no Create method
// would reach it.
const Creator<CInverseDCT> kInverseTransforms[] = {
    // --- Block transforms (transform/dct) ---
    ORVU_CREATOR(CInverseDCT, CBaseIDCT_8Bit_FullRes_IEEE),
    ORVU_CREATOR(CInverseDCT, COptIDCT_8Bit_FullRes_IEEE),
    ORVU_CREATOR(CInverseDCT, CBaseIDCT_8Bit_Half_QuartRes_IEEE),
    ORVU_CREATOR(CInverseDCT, COptIDCT_8Bit_Half_QuartRes_IEEE),
    ORVU_CREATOR(CInverseDCT, CBaseIDCT_10Bit_FullRes_IEEE),
    ORVU_CREATOR(CInverseDCT, COptIDCT_10Bit_FullRes_IEEE),
    ORVU_CREATOR(CInverseDCT, CBaseIDCT_10Bit_Half_QuartRes_IEEE),
    ORVU_CREATOR(CInverseDCT, COptIDCT_10Bit_Half_QuartRes_IEEE),
    {nullptr, nullptr},
};

// The normal and the DCTRGB input classes share this table; rgbDctMode decides in
// SelectInputFormatter which of them is asked for. The order of the rows has no effect as long as
// the names differ.
const Creator<CDCTInputFormatter> kInputFormatters[] = {
    // --- YCbCr 8-bit (transform/yuv8) ---
    ORVU_CREATOR(CDCTInputFormatter, CBaseDCTInputFormatter_YUV_UCHAR),
    ORVU_CREATOR(CDCTInputFormatter, COptDCTInputFormatter_YUV_UCHAR),
    // --- YCbCr 16-bit and float (transform/yuv16) ---
    ORVU_CREATOR(CDCTInputFormatter, CBaseInputFormatterYUV_Short_2_14),
    ORVU_CREATOR(CDCTInputFormatter, COptInputFormatter_YUV_USHORT_2_14),
    ORVU_CREATOR(CDCTInputFormatter, CBaseDCTInputFormatter_YUV_USHORT_10_6),
    ORVU_CREATOR(CDCTInputFormatter, COptDCTInputFormatter_YUV_USHORT_10_6),
    ORVU_CREATOR(CDCTInputFormatter, CBaseDCTInputFormatter_YUV_FLOAT),
    ORVU_CREATOR(CDCTInputFormatter, COptDCTInputFormatter_YUV_FLOAT),
    // --- YCbCr 10-bit (transform/yuv10) ---
    ORVU_CREATOR(CDCTInputFormatter, CBaseInputFormatterYUV_10_2_8),
    ORVU_CREATOR(CDCTInputFormatter, COptInputFormatter_YUV_10Bit_2_8),
    ORVU_CREATOR(CDCTInputFormatter, CBaseInputFormatterYUV_V210),
    ORVU_CREATOR(CDCTInputFormatter, COptDCTInputFormatter_YUV_V210),
    // --- RGB source (transform/rgb_in) ---
    ORVU_CREATOR(CDCTInputFormatter, CBaseDCTInputFormatter_RGB_UCHAR),
    ORVU_CREATOR(CDCTInputFormatter, COptDCTInputFormatter_RGB_UCHAR),
    ORVU_CREATOR(CDCTInputFormatter, CBaseDCTInputFormatter_RGB_SHORT),
    ORVU_CREATOR(CDCTInputFormatter, COptDCTInputFormatter_RGB_SHORT),
    ORVU_CREATOR(CDCTInputFormatter, CBaseDCTInputFormatter_RGB_USHORT_2_14),
    ORVU_CREATOR(CDCTInputFormatter, COptDCTInputFormatter_RGB_USHORT_2_14),
    ORVU_CREATOR(CDCTInputFormatter, CBaseDCTInputFormatter_RGB_USHORT_10_6),
    ORVU_CREATOR(CDCTInputFormatter, COptDCTInputFormatter_RGB_USHORT_10_6),
    ORVU_CREATOR(CDCTInputFormatter, CBaseDCTRGBInputFormatter_RGB_UCHAR),
    ORVU_CREATOR(CDCTInputFormatter, COptDCTRGBInputFormatter_RGB_UCHAR),
    ORVU_CREATOR(CDCTInputFormatter, CBaseDCTRGBInputFormatter_RGB_SHORT),
    ORVU_CREATOR(CDCTInputFormatter, COPtDCTRGBInputFormatter_RGB_SHORT),
    ORVU_CREATOR(CDCTInputFormatter, CBaseDCTRGBInputFormatter_RGB_USHORT_2_14),
    ORVU_CREATOR(CDCTInputFormatter, COptDCTRGBInputFormatter_RGB_USHORT_2_14),
    ORVU_CREATOR(CDCTInputFormatter, CBaseDCTRGBInputFormatter_RGB_USHORT_10_6),
    ORVU_CREATOR(CDCTInputFormatter, COptDCTRGBInputFormatter_RGB_USHORT_10_6),
    {nullptr, nullptr},
};

// Some rows serve more than one request: CBaseDCTOutputFormatter_YUV_UCHAR is named both by
// OutputTwins and by OutputTwins10BitInReduced. Taking out a row makes every request that leads to
// it return null at run time, with no error from the compiler.
const Creator<CDCTOutputFormatter> kOutputFormatters[] = {
    // --- YCbCr 8-bit (transform/yuv8) ---
    ORVU_CREATOR(CDCTOutputFormatter, CBaseDCTOutputFormatter_YUV_UCHAR),
    ORVU_CREATOR(CDCTOutputFormatter, COptDCTOutputFormatter_YUV_UCHAR),
    ORVU_CREATOR(CDCTOutputFormatter, CBaseDCTOutputFormatter_YUV_UCHAR_10BitIn),
    ORVU_CREATOR(CDCTOutputFormatter, COptDCTOutputFormatter_YUV_UCHAR_10BitIn),
    ORVU_CREATOR(CDCTOutputFormatter, CBaseDCTRGBOutputFormatter_YUV_UCHAR),
    ORVU_CREATOR(CDCTOutputFormatter, COptDCTRGBOutputFormatter_YUV_UCHAR),
    // --- YCbCr 16-bit and float (transform/yuv16) ---
    ORVU_CREATOR(CDCTOutputFormatter, CBaseDCTOutputFormatterYUV_USHORT_2_14),
    ORVU_CREATOR(CDCTOutputFormatter, COptDCTOutputFormatterYUV_USHORT_2_14),
    ORVU_CREATOR(CDCTOutputFormatter, CBaseDCTOutputFormatterYUV_USHORT_10_6),
    ORVU_CREATOR(CDCTOutputFormatter, COptDCTOutputFormatterYUV_USHORT_10_6),
    ORVU_CREATOR(CDCTOutputFormatter, CBaseDCTOutputFormatterYUV_FLOAT),
    ORVU_CREATOR(CDCTOutputFormatter, COptDCTOutputFormatter_YUV_FLOAT),
    ORVU_CREATOR(CDCTOutputFormatter, CBaseDCTOutputFormatterYUV_USHORT_10_6_10BitIn),
    ORVU_CREATOR(CDCTOutputFormatter, COptDCTOutputFormatterYUV_USHORT_10_6_10BitIn),
    ORVU_CREATOR(CDCTOutputFormatter, CBaseDCTOutputFormatterYUV_USHORT_2_14_10BitIn),
    ORVU_CREATOR(CDCTOutputFormatter, COptDCTOutputFormatterYUV_USHORT_2_14_10BitIn),
    ORVU_CREATOR(CDCTOutputFormatter, CBaseDCTOutputFormatterYUV_FLOAT_10BitIn),
    ORVU_CREATOR(CDCTOutputFormatter, COptDCTOutputFormatter_YUV_FLOAT_10BitIn),
    ORVU_CREATOR(CDCTOutputFormatter, CBaseDCTRGBOutputFormatter_YUV_USHORT_10_6),
    ORVU_CREATOR(CDCTOutputFormatter, COptDCTRGBOutputFormatter_YUV_USHORT_10_6),
    ORVU_CREATOR(CDCTOutputFormatter, CBaseDCTRGBOutputFormatter_YUV_SHORT_2_14),
    ORVU_CREATOR(CDCTOutputFormatter, COptDCTRGBOutputFormatter_YUV_USHORT_2_14),
    ORVU_CREATOR(CDCTOutputFormatter, CBaseDCTRGBOutputFormatter_YUV_FLOAT),
    ORVU_CREATOR(CDCTOutputFormatter, COptDCTRGBOutputFormatter_YUV_FLOAT),
    // --- YCbCr 10-bit (transform/yuv10) ---
    ORVU_CREATOR(CDCTOutputFormatter, CBaseOutputFormatter_YUV_10Bit_2_8),
    ORVU_CREATOR(CDCTOutputFormatter, COptOutputFormatter_YUV_10Bit_2_8),
    ORVU_CREATOR(CDCTOutputFormatter, CBaseDCTOutputFormatterYUV_V210),
    ORVU_CREATOR(CDCTOutputFormatter, COptDCTOutputFormatterYUV_V210),
    ORVU_CREATOR(CDCTOutputFormatter, CBaseDCTRGBOutputFormatter_YUV_10Bit_2_8),
    ORVU_CREATOR(CDCTOutputFormatter, COptDCTRGBOutputFormatter_YUV_10Bit_2_8),
    ORVU_CREATOR(CDCTOutputFormatter, CBaseDCTRGBOutputFormatter_YUV_V210),
    ORVU_CREATOR(CDCTOutputFormatter, COptDCTRGBOutputFormatter_YUV_V210),
    ORVU_CREATOR(CDCTOutputFormatter, CBaseOutputFormatter_YUV_10Bit_2_8_10BitIn),
    ORVU_CREATOR(CDCTOutputFormatter, COptOutputFormatter_YUV_10Bit_2_8_10BitIn),
    ORVU_CREATOR(CDCTOutputFormatter, CBaseDCTOutputFormatterYUV_V210_10BitIn),
    ORVU_CREATOR(CDCTOutputFormatter, COptDCTOutputFormatterYUV_V210_10BitIn),
    // --- RGB 8-bit output (transform/rgb8_out) ---
    ORVU_CREATOR(CDCTOutputFormatter, CBaseDCTOutputFormatter_RGB_UCHAR),
    ORVU_CREATOR(CDCTOutputFormatter, CBaseDCTOutputFormatter_RGB_UCHAR_10BitIn),
    ORVU_CREATOR(CDCTOutputFormatter, CBaseDCTRGBOutputFormatter_RGB_UCHAR),
    ORVU_CREATOR(CDCTOutputFormatter, COptDCTOutputFormatter_RGB_UCHAR),
    ORVU_CREATOR(CDCTOutputFormatter, COptDCTOutputFormatter_RGB_UCHAR_10BitIn),
    ORVU_CREATOR(CDCTOutputFormatter, COptDCTRGBOutputFormatter_RGB_UCHAR),
    // --- RGB 16-bit output (transform/rgb16_out) ---
    ORVU_CREATOR(CDCTOutputFormatter, CBaseDCTOutputFormatter_RGB_SHORT),
    ORVU_CREATOR(CDCTOutputFormatter, CBaseDCTOutputFormatter_RGB_SHORT_10BitIn),
    ORVU_CREATOR(CDCTOutputFormatter, CBaseDCTRGBOutputFormatter_RGB_SHORT),
    ORVU_CREATOR(CDCTOutputFormatter, COptDCTOutputFormatter_RGB_SHORT),
    ORVU_CREATOR(CDCTOutputFormatter, COptDCTOutputFormatter_RGB_SHORT_10BitIn),
    ORVU_CREATOR(CDCTOutputFormatter, COptDCTRGBOutputFormatter_RGB_SHORT),
    // --- RGB 10-in-16-bit output (transform/rgb10_out) ---
    ORVU_CREATOR(CDCTOutputFormatter, CBaseDCTOutputFormatter_RGB_USHORT_10_6),
    ORVU_CREATOR(CDCTOutputFormatter, CBaseDCTOutputFormatter_RGB_USHORT_10_6_10BitIn),
    ORVU_CREATOR(CDCTOutputFormatter, CBaseDCTRGBOutputFormatter_RGB_USHORT_10_6),
    ORVU_CREATOR(CDCTOutputFormatter, COptDCTOutputFormatter_RGB_USHORT_10_6),
    ORVU_CREATOR(CDCTOutputFormatter, COptDCTOutputFormatter_RGB_USHORT_10_6_10BitIn),
    ORVU_CREATOR(CDCTOutputFormatter, COptDCTRGBOutputFormatter_RGB_USHORT_10_6),
    // --- RGB 2.14 output (transform/rgb214_out) ---
    ORVU_CREATOR(CDCTOutputFormatter, BaseOutputFormatter_RGB_USHORT_2_14),
    ORVU_CREATOR(CDCTOutputFormatter, BaseOutputFormatter_RGB_USHORT_2_14_10BitIn),
    ORVU_CREATOR(CDCTOutputFormatter, CBaseDCTRGBOutputFormatter_RGB_USHORT_2_14),
    ORVU_CREATOR(CDCTOutputFormatter, OptOutputFormatter_RGB_USHORT_2_14),
    ORVU_CREATOR(CDCTOutputFormatter, OptOutputFormatter_RGB_USHORT_2_14_10BitIn),
    ORVU_CREATOR(CDCTOutputFormatter, COptDCTRGBOutputFormatter_RGB_USHORT_2_14),
    {nullptr, nullptr},
};

// COptiDraftPolyLine is spelled with an extra i, unlike COptQualityPolyLine; SelectResampler
// repeats that spelling, and the two must stay equal.
const Creator<CResampler> kResamplers[] = {
    // --- Polyline resamplers (transform/resample) ---
    ORVU_CREATOR(CResampler, CBaseDraftPolyLine),
    ORVU_CREATOR(CResampler, COptiDraftPolyLine),
    ORVU_CREATOR(CResampler, CBaseQualityPolyLine),
    ORVU_CREATOR(CResampler, COptQualityPolyLine),
    {nullptr, nullptr},
};
// =============================================================================

template <class Base, std::size_t N>
const Creator<Base>* Find(const Creator<Base> (&table)[N], const char* name) {
    // An unserved request arrives here as a null name. strcmp must not be given a null pointer, so
    // this return turns it into "not found" first.
    if (name == nullptr) return nullptr;
    // Rows are tried in order and the first match wins. N includes the closing row, so kResamplers
    // is walked over five rows for its four classes; the null test ahead of strcmp is what lets
    // the walk pass over the closing row.
    for (const Creator<Base>& c : table)
        if (c.name != nullptr && std::strcmp(c.name, name) == 0) return &c;
    return nullptr;
}

// Joins selection to construction. Null covers two cases that the result alone does not tell
// apart: no selection table serves the request, or the selected name has no creator row. Calling
// the Select method and then IsClassAvailable separates them.
template <class Base, std::size_t N>
Base* Create(const Creator<Base> (&table)[N], const char* name) {
    const Creator<Base>* c = Find(table, name);
    return c != nullptr ? c->create() : nullptr;
}

// A scalar class and its SSE2 twin.
struct Twins {
    // Both names are set or both are null in every pair built below, so a request is served or
    // refused for the two twins alike.
    const char* base;
    const char* opt;
};

// Null in both places, so an unserved request stays null whichever twin useBase asks for.
constexpr Twins kNone{nullptr, nullptr};

// Codes 4 and 8 lead to the same classes, and the factory does not pass the code on, so the
// created object cannot tell from its creation which of the two was requested.
bool IsYCbCr(u32 colorSpace) { return colorSpace == 4 || colorSpace == 8; }

// --- Input formatters, normal families ---------------------------------------
Twins InputTwins(u32 componentType, u32 colorSpace) {
    // The colour space is tested first because one component type stands for different classes:
    // type 1 gives the RGB_UCHAR pair with colour space 2 and the YUV_UCHAR pair with 4 or 8. The
    // switches compare the whole value, so a sum such as 1 + 4 = 5 matches no case and is refused.
    if (colorSpace == 2) {
        switch (componentType) {
        case 1: return {"CBaseDCTInputFormatter_RGB_UCHAR", "COptDCTInputFormatter_RGB_UCHAR"};
        case 4:
            return {"CBaseDCTInputFormatter_RGB_USHORT_10_6", "COptDCTInputFormatter_RGB_USHORT_10_6"};
        case 8:
            return {"CBaseDCTInputFormatter_RGB_USHORT_2_14", "COptDCTInputFormatter_RGB_USHORT_2_14"};
        // Type 16 exists for colour space 2 only, while 32, 64 and 1024 exist for YCbCr only;
        // crossing them gives kNone.
        case 16: return {"CBaseDCTInputFormatter_RGB_SHORT", "COptDCTInputFormatter_RGB_SHORT"};
        default: return kNone;
        }
    }
    // Without this test a colour space such as 1 would get a YCbCr class on the strength of its
    // component type alone.
    if (!IsYCbCr(colorSpace)) return kNone;
    switch (componentType) {
    case 1: return {"CBaseDCTInputFormatter_YUV_UCHAR", "COptDCTInputFormatter_YUV_UCHAR"};
    case 4:
        return {"CBaseDCTInputFormatter_YUV_USHORT_10_6", "COptDCTInputFormatter_YUV_USHORT_10_6"};
    // The two names do not follow one pattern (FormatterYUV_Short against Formatter_YUV_USHORT),
    // so one cannot be derived from the other. Copy both from the creator table when changing
    // them.
    case 8: return {"CBaseInputFormatterYUV_Short_2_14", "COptInputFormatter_YUV_USHORT_2_14"};
    case 32: return {"CBaseDCTInputFormatter_YUV_FLOAT", "COptDCTInputFormatter_YUV_FLOAT"};
    case 64: return {"CBaseInputFormatterYUV_10_2_8", "COptInputFormatter_YUV_10Bit_2_8"};
    case 1024: return {"CBaseInputFormatterYUV_V210", "COptDCTInputFormatter_YUV_V210"};
    default: return kNone;
    }
}

// --- Input formatters, RGB-coded families (RGB pictures only) ---------------
Twins InputTwinsRgbDct(u32 componentType, u32 colorSpace) {
    // In RGB-coded mode a YCbCr input is refused; there is no fall-back to InputTwins.
    if (colorSpace != 2) return kNone;
    switch (componentType) {
    case 1: return {"CBaseDCTRGBInputFormatter_RGB_UCHAR", "COptDCTRGBInputFormatter_RGB_UCHAR"};
    case 4:
        return {"CBaseDCTRGBInputFormatter_RGB_USHORT_10_6",
                "COptDCTRGBInputFormatter_RGB_USHORT_10_6"};
    case 8:
        return {"CBaseDCTRGBInputFormatter_RGB_USHORT_2_14",
                "COptDCTRGBInputFormatter_RGB_USHORT_2_14"};
    // The capital P in COPt is how the class is spelled, and the lookup is case-sensitive.
    // Changing it here alone would make type 16 return null with the SSE2 twin chosen while the
    // scalar twin still worked.
    case 16: return {"CBaseDCTRGBInputFormatter_RGB_SHORT", "COPtDCTRGBInputFormatter_RGB_SHORT"};
    default: return kNone;
    }
}

// --- Output formatters, normal families, full-size sample lines -------------
Twins OutputTwins(u32 componentType, u32 colorSpace) {
    // Accepts exactly the pairs of component type and colour space that InputTwins accepts, so in
    // normal mode a layout that has an input formatter also has a full-size output formatter. Keep
    // the two in step when adding a type.
    if (colorSpace == 2) {
        switch (componentType) {
        case 1: return {"CBaseDCTOutputFormatter_RGB_UCHAR", "COptDCTOutputFormatter_RGB_UCHAR"};
        case 4:
            return {"CBaseDCTOutputFormatter_RGB_USHORT_10_6",
                    "COptDCTOutputFormatter_RGB_USHORT_10_6"};
        // These class names have no leading C, here and in the creator table, so code that tells
        // the twins apart by a CBase or COpt prefix would miss them.
        case 8: return {"BaseOutputFormatter_RGB_USHORT_2_14", "OptOutputFormatter_RGB_USHORT_2_14"};
        case 16: return {"CBaseDCTOutputFormatter_RGB_SHORT", "COptDCTOutputFormatter_RGB_SHORT"};
        default: return kNone;
        }
    }
    if (!IsYCbCr(colorSpace)) return kNone;
    switch (componentType) {
    case 1: return {"CBaseDCTOutputFormatter_YUV_UCHAR", "COptDCTOutputFormatter_YUV_UCHAR"};
    case 4:
        return {"CBaseDCTOutputFormatterYUV_USHORT_10_6", "COptDCTOutputFormatterYUV_USHORT_10_6"};
    case 8:
        return {"CBaseDCTOutputFormatterYUV_USHORT_2_14", "COptDCTOutputFormatterYUV_USHORT_2_14"};
    case 32: return {"CBaseDCTOutputFormatterYUV_FLOAT", "COptDCTOutputFormatter_YUV_FLOAT"};
    case 64: return {"CBaseOutputFormatter_YUV_10Bit_2_8", "COptOutputFormatter_YUV_10Bit_2_8"};
    case 1024: return {"CBaseDCTOutputFormatterYUV_V210", "COptDCTOutputFormatterYUV_V210"};
    default: return kNone;
    }
}

// --- Output formatters, normal families, ten-bit planar input, full size ----
Twins OutputTwins10BitIn(u32 componentType, u32 colorSpace) {
    // Serves the same combinations as OutputTwins, and each name is the one given there with
    // _10BitIn appended. A layout added to one of the two functions needs its counterpart in the
    // other, or it is refused as soon as tenBitIn changes.
    if (colorSpace == 2) {
        switch (componentType) {
        case 1:
            return {"CBaseDCTOutputFormatter_RGB_UCHAR_10BitIn",
                    "COptDCTOutputFormatter_RGB_UCHAR_10BitIn"};
        case 4:
            return {"CBaseDCTOutputFormatter_RGB_USHORT_10_6_10BitIn",
                    "COptDCTOutputFormatter_RGB_USHORT_10_6_10BitIn"};
        case 8:
            return {"BaseOutputFormatter_RGB_USHORT_2_14_10BitIn",
                    "OptOutputFormatter_RGB_USHORT_2_14_10BitIn"};
        case 16:
            return {"CBaseDCTOutputFormatter_RGB_SHORT_10BitIn",
                    "COptDCTOutputFormatter_RGB_SHORT_10BitIn"};
        default: return kNone;
        }
    }
    if (!IsYCbCr(colorSpace)) return kNone;
    switch (componentType) {
    case 1:
        return {"CBaseDCTOutputFormatter_YUV_UCHAR_10BitIn",
                "COptDCTOutputFormatter_YUV_UCHAR_10BitIn"};
    case 4:
        return {"CBaseDCTOutputFormatterYUV_USHORT_10_6_10BitIn",
                "COptDCTOutputFormatterYUV_USHORT_10_6_10BitIn"};
    case 8:
        return {"CBaseDCTOutputFormatterYUV_USHORT_2_14_10BitIn",
                "COptDCTOutputFormatterYUV_USHORT_2_14_10BitIn"};
    case 32:
        return {"CBaseDCTOutputFormatterYUV_FLOAT_10BitIn", "COptDCTOutputFormatter_YUV_FLOAT_10BitIn"};
    case 64:
        return {"CBaseOutputFormatter_YUV_10Bit_2_8_10BitIn",
                "COptOutputFormatter_YUV_10Bit_2_8_10BitIn"};
    case 1024:
        return {"CBaseDCTOutputFormatterYUV_V210_10BitIn", "COptDCTOutputFormatterYUV_V210_10BitIn"};
    default: return kNone;
    }
}

// --- Output formatters, ten-bit planar input, reduced size ------------------
Twins OutputTwins10BitInReduced(u32 componentType, u32 colorSpace) {
    // Only colour space 2 is turned away. Any other value goes on to the switch, as there is no
    // IsYCbCr test here.
    if (colorSpace == 2) return kNone;
    switch (componentType) {
    // The component type selects differently here than at full size: type 1 gives the classes
    // without _10BitIn and type 2 those with it. No other type is served, so with tenBitIn set,
    // type 4 and colour space 4 give a class in resolution mode 1 but null in mode 2.
    case 1: return {"CBaseDCTOutputFormatter_YUV_UCHAR", "COptDCTOutputFormatter_YUV_UCHAR"};
    case 2:
        return {"CBaseDCTOutputFormatter_YUV_UCHAR_10BitIn",
                "COptDCTOutputFormatter_YUV_UCHAR_10BitIn"};
    default: return kNone;
    }
}

// --- Output formatters, RGB-coded families ----------------------------------
Twins OutputTwinsRgbDct(u32 componentType, u32 colorSpace) {
    // Neither the resolution mode nor tenBitIn reaches this function, so in RGB-coded mode the
    // same class is returned for all their values.
    if (colorSpace == 2) {
        switch (componentType) {
        case 1:
            return {"CBaseDCTRGBOutputFormatter_RGB_UCHAR", "COptDCTRGBOutputFormatter_RGB_UCHAR"};
        case 4:
            return {"CBaseDCTRGBOutputFormatter_RGB_USHORT_10_6",
                    "COptDCTRGBOutputFormatter_RGB_USHORT_10_6"};
        case 8:
            return {"CBaseDCTRGBOutputFormatter_RGB_USHORT_2_14",
                    "COptDCTRGBOutputFormatter_RGB_USHORT_2_14"};
        case 16:
            return {"CBaseDCTRGBOutputFormatter_RGB_SHORT", "COptDCTRGBOutputFormatter_RGB_SHORT"};
        default: return kNone;
        }
    }
    // Reached with every colour space other than 2, not just 4 and 8; the component type alone
    // decides from here on.
    switch (componentType) {
    case 1: return {"CBaseDCTRGBOutputFormatter_YUV_UCHAR", "COptDCTRGBOutputFormatter_YUV_UCHAR"};
    case 4:
        return {"CBaseDCTRGBOutputFormatter_YUV_USHORT_10_6",
                "COptDCTRGBOutputFormatter_YUV_USHORT_10_6"};
    // The scalar name says SHORT and the SSE2 name USHORT; both match their creator rows as they
    // stand.
    case 8:
        return {"CBaseDCTRGBOutputFormatter_YUV_SHORT_2_14",
                "COptDCTRGBOutputFormatter_YUV_USHORT_2_14"};
    case 32: return {"CBaseDCTRGBOutputFormatter_YUV_FLOAT", "COptDCTRGBOutputFormatter_YUV_FLOAT"};
    case 64:
        return {"CBaseDCTRGBOutputFormatter_YUV_10Bit_2_8",
                "COptDCTRGBOutputFormatter_YUV_10Bit_2_8"};
    case 1024: return {"CBaseDCTRGBOutputFormatter_YUV_V210", "COptDCTRGBOutputFormatter_YUV_V210"};
    default: return kNone;
    }
}

}  // namespace

namespace {
// The SSE2 twins execute SSE2 instructions: they are chosen only where the
// check found MMX and SSE and the SSE2 probe passed as well.
u32 UseBaseByProcessor() {
    // The check is called before the flag is read, and the flag counts only if the check
    // succeeded. The result is inverted: 0 allows the SSE2 twins, 1 keeps to the scalar ones.
    const bool mmxAndSse = CheckProcessorFeatures();
    return mmxAndSse && ProcessorFeatureFlags.sse2 != 0 ? 0u : 1u;
}
}  // namespace

// The check runs once for each factory and its result is stored in that object, so SetUseBase on
// one factory leaves the others as they were.
CTransformFactory::CTransformFactory(u32 rgbDct) : useBase(UseBaseByProcessor()), rgbDctMode(rgbDct) {}

// The value is not compared with the processor check: 0 selects the SSE2 twins even where the
// constructor had stored 1, so a caller passing 0 must know that SSE2 is present. Any non-zero
// value selects the scalar twins. Objects created earlier keep their class.
i32 CTransformFactory::SetUseBase(u32 value) {
    useBase = value;
    return 0;
}

// Reads the member useBase, so it can be used only inside the class's non-static methods; it is
// undefined again after the last Select method.
#define ORVU_PICK(base, opt) (useBase != 0 ? (base) : (opt))

// Has no request code to refuse, so the result is never null.
const char* CTransformFactory::SelectForwardDCT8() const {
    return ORVU_PICK("CBaseFDCT_8Bit_FullRes_IEEE", "COptFDCT_8Bit_FullRes_IEEE");
}

// Only mode 1 gives the full-size class. Every other value, 0 and negative ones included, gives
// the reduced-size class and not null, so a wrong mode does not show up as a failed creation.
const char* CTransformFactory::SelectInverseDCT8(i32 resolutionMode) const {
    if (resolutionMode == 1)
        return ORVU_PICK("CBaseIDCT_8Bit_FullRes_IEEE", "COptIDCT_8Bit_FullRes_IEEE");
    return ORVU_PICK("CBaseIDCT_8Bit_Half_QuartRes_IEEE", "COptIDCT_8Bit_Half_QuartRes_IEEE");
}

const char* CTransformFactory::SelectForwardDCT10() const {
    return ORVU_PICK("CBaseFDCT_10Bit_FullRes_IEEE", "COptFDCT_10Bit_FullRes_IEEE");
}

// Follows the mode rule of SelectInverseDCT8: mode 2 with useBase 1 gives
// CBaseIDCT_10Bit_Half_QuartRes_IEEE.
const char* CTransformFactory::SelectInverseDCT10(i32 resolutionMode) const {
    if (resolutionMode == 1)
        return ORVU_PICK("CBaseIDCT_10Bit_FullRes_IEEE", "COptIDCT_10Bit_FullRes_IEEE");
    return ORVU_PICK("CBaseIDCT_10Bit_Half_QuartRes_IEEE", "COptIDCT_10Bit_Half_QuartRes_IEEE");
}

const char* CTransformFactory::SelectInputFormatter(u32 componentType, u32 colorSpace) const {
    // The mode exchanges the whole selection table. For type 16 and colour space 2 with useBase 0,
    // a non-zero rgbDctMode gives COPtDCTRGBInputFormatter_RGB_SHORT, and zero gives
    // COptDCTInputFormatter_RGB_SHORT.
    const Twins t = rgbDctMode != 0 ? InputTwinsRgbDct(componentType, colorSpace)
                                    : InputTwins(componentType, colorSpace);
    return ORVU_PICK(t.base, t.opt);
}

const char* CTransformFactory::SelectOutputFormatter(u32 componentType, i32 resolutionMode,
                                                     u32 tenBitIn, u32 colorSpace) const {
    // Needs no initial value, since each of the four branches below assigns it.
    Twins t;
    // The order of the tests sets what is ignored. RGB-coded mode wins over everything, and with
    // tenBitIn 0 the resolution mode is not looked at. In normal mode, type 1, colour space 4 and
    // tenBitIn 1 give the YUV_UCHAR_10BitIn pair at resolution mode 1 and the plain YUV_UCHAR pair
    // at any other.
    if (rgbDctMode != 0) t = OutputTwinsRgbDct(componentType, colorSpace);
    else if (tenBitIn == 0) t = OutputTwins(componentType, colorSpace);
    else if (resolutionMode == 1) t = OutputTwins10BitIn(componentType, colorSpace);
    else t = OutputTwins10BitInReduced(componentType, colorSpace);
    return ORVU_PICK(t.base, t.opt);
}

const char* CTransformFactory::SelectResampler(i32 quality) const {
    // Only 1 asks for the quality class; every other value falls to the draft class, so this
    // selection never returns null.
    if (quality == 1) return ORVU_PICK("CBaseQualityPolyLine", "COptQualityPolyLine");
    return ORVU_PICK("CBaseDraftPolyLine", "COptiDraftPolyLine");
}

#undef ORVU_PICK

CForwardDCT* CTransformFactory::CreateForwardDCT8() const {
    return Create(kForwardTransforms, SelectForwardDCT8());
}

// The 8-bit and 10-bit inverse transforms share one table, so the depth is settled entirely by
// which Select method is called.
CInverseDCT* CTransformFactory::CreateInverseDCT8(i32 resolutionMode) const {
    return Create(kInverseTransforms, SelectInverseDCT8(resolutionMode));
}

CForwardDCT* CTransformFactory::CreateForwardDCT10() const {
    return Create(kForwardTransforms, SelectForwardDCT10());
}

CInverseDCT* CTransformFactory::CreateInverseDCT10(i32 resolutionMode) const {
    return Create(kInverseTransforms, SelectInverseDCT10(resolutionMode));
}

// The result must be tested for null before use, because the codes can form a combination that no
// table serves, such as type 32 with colour space 2.
CDCTInputFormatter* CTransformFactory::CreateInputFormatter(u32 componentType,
                                                            u32 colorSpace) const {
    return Create(kInputFormatters, SelectInputFormatter(componentType, colorSpace));
}

// With useBase 1, normal mode, type 8, resolution mode 1, tenBitIn 1 and colour space 2, the
// selection returns BaseOutputFormatter_RGB_USHORT_2_14_10BitIn, Find stops at that row and its
// function makes the object.
CDCTOutputFormatter* CTransformFactory::CreateOutputFormatter(u32 componentType, i32 resolutionMode,
                                                              u32 tenBitIn, u32 colorSpace) const {
    return Create(kOutputFormatters,
                  SelectOutputFormatter(componentType, resolutionMode, tenBitIn, colorSpace));
}

CResampler* CTransformFactory::CreateResampler(i32 quality) const {
    return Create(kResamplers, SelectResampler(quality));
}

// A name does not tell its base class, so the tables are searched in turn until one has it; a null
// name gives false. useBase plays no part: true for an SSE2 class says that it is entered, not
// that this processor can run it.
bool CTransformFactory::IsClassAvailable(const char* className) {
    return Find(kForwardTransforms, className) != nullptr ||
           Find(kInverseTransforms, className) != nullptr ||
           Find(kInputFormatters, className) != nullptr ||
           Find(kOutputFormatters, className) != nullptr || Find(kResamplers, className) != nullptr;
}
