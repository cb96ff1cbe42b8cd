// The codec's description of itself, from which the list of compressed data
// formats is built, and the two capability range tables it points at.
#pragma once

#include "formats/accepted_formats.h"
#include "formats/comp_info.h"
#include "platform/guid.h"
#include "platform/types.h"

// Inclusive index ranges: capability records compFirst..compLast with the
// accepted-format rows fmtFirst..fmtLast.
struct CapabilityRange_t {
    u32 compFirst;
    u32 compLast;
    u32 fmtFirst;
    u32 fmtLast;
};

struct CodecCapabilities_t {
    GUID classId;           // the component class that data formats name as encoder and decoder
    u32 compInfoCount;      // records of compInfoTable
    u32 formatCount;        // rows of formatTable
    u32 encodeRangeCount;   // rows of encodeRanges; above 0 enables encoding
    u32 decodeRangeCount;   // rows of decodeRanges; above 0 enables decoding
    const CompInfo_t* compInfoTable;
    const UncompressedFormat_t* formatTable;
    const CapabilityRange_t* encodeRanges;
    const CapabilityRange_t* decodeRanges;
};

// Only the counts of these tables are used: a count above 0 enables that
// direction. The encode ranges pair the groups of ratio-named records with
// the full-size rows they are encoded from; the decode ranges pair every
// group of records, the TQS-named ones included, with the row groups they
// are decoded into.
inline constexpr u32 kEncodeCapabilityRangeCount = 24;
inline constexpr u32 kDecodeCapabilityRangeCount = 98;
extern const CapabilityRange_t EncodeCapabilityRanges[kEncodeCapabilityRangeCount];
extern const CapabilityRange_t DecodeCapabilityRanges[kDecodeCapabilityRangeCount];
