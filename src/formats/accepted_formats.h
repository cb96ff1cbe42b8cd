// Uncompressed formats the codec accepts: the thirteen attribute values of a
// host format and the constant table of masks they are tested against.
#pragma once

#include "platform/types.h"

// The attribute values of one uncompressed data format, in the order they are
// read from the host. In a row of AcceptedFormatTable each field is instead
// the OR of the values that the row admits.
struct UncompressedFormat_t {
    u32 colorSpace;         // DF_ColorSpace_t
    u32 componentOrder;     // DF_ColorComponentOrder_t
    u32 chromaSubSampling;  // DF_ChromaSubSampling_t
    u32 resolution;         // DF_Resolution_t
    u32 signalStandard;     // DF_SignalStandard_t
    u32 componentType;      // DF_ComponentType_t
    u32 componentRange;     // DF_ComponentRangeType_t
    u32 fieldOrder;         // DF_BufferFieldOrder_t
    u32 lineOrientation;    // DF_BufferLineOrientation_t
    u32 rasterGeometry;     // DF_RasterGeometryType_t
    // Read and carried along, never compared.
    u32 attr6572968B;       // _tlkBool
    u32 attr57D0A982;       // unsigned long
    u32 attr53CFF8DB;       // _tlkBool
};

// Number of leading fields that the acceptance test compares.
inline constexpr u32 kComparedFormatFields = 10;

inline constexpr u32 kAcceptedFormatCount = 138;
extern const UncompressedFormat_t AcceptedFormatTable[kAcceptedFormatCount];

// True when each of the first ten masks of the row shares a bit with the
// format's value.
constexpr bool AcceptedFormatRowAccepts(const UncompressedFormat_t& row,
                                        const UncompressedFormat_t& format) {
    return (row.colorSpace & format.colorSpace) != 0 &&
           (row.componentOrder & format.componentOrder) != 0 &&
           (row.chromaSubSampling & format.chromaSubSampling) != 0 &&
           (row.resolution & format.resolution) != 0 &&
           (row.signalStandard & format.signalStandard) != 0 &&
           (row.componentType & format.componentType) != 0 &&
           (row.componentRange & format.componentRange) != 0 &&
           (row.fieldOrder & format.fieldOrder) != 0 &&
           (row.lineOrientation & format.lineOrientation) != 0 &&
           (row.rasterGeometry & format.rasterGeometry) != 0;
}

// The acceptance test of the format negotiation: true when some row of
// AcceptedFormatTable accepts the format (rows tried in order, the first
// accepting one ends the search; which row it was is not kept).
bool IsAcceptedUncompressedFormat(const UncompressedFormat_t& format);

// True when each of the first ten fields holds exactly one bit, as every
// value of their enumerations does (a host's format names one value; only
// the table's rows hold several).
constexpr bool NamesOneValuePerField(const UncompressedFormat_t& format) {
    const u32 fields[kComparedFormatFields] = {
        format.colorSpace,    format.componentOrder,  format.chromaSubSampling, format.resolution,
        format.signalStandard, format.componentType,  format.componentRange,   format.fieldOrder,
        format.lineOrientation, format.rasterGeometry};
    for (u32 v : fields)
        if (v == 0 || (v & (v - 1)) != 0) return false;
    return true;
}
