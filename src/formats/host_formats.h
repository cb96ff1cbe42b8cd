// The host's pair of data formats as one set-up reads them: the uncompressed
// format's thirteen attributes and the compressed format's seventeen, each
// read once, through the getter of its type. The acceptance check, the
// engine and the raster transmogrifier all work from this one record.
//
// An attribute the host does not give (its getter answers anything but 0)
// holds its default: 0, or an empty text. Nothing of an earlier set-up's
// reading remains; a default that names no value (a compared attribute of
// the uncompressed format, the compression id, the standard, the coded
// raster's attributes that the record fixes) is refused where that value is
// checked.
#pragma once

#include "formats/accepted_formats.h"
#include "platform/interfaces.h"
#include "platform/types.h"

// The attributes of a compressed format that a set-up reads, in the order
// they are read.
struct CompressedFormat_t {
    static constexpr u32 kTextSize = 256;  // name and family: at most 255 characters and a NUL
    u32 vcId;              // DFA_VcId
    u32 signalStandard;    // DFA_SignalStandard
    char name[kTextSize];  // DFA_Name
    u32 fieldCount;        // DFA_FieldCount
    u32 bufferWidth;       // DFA_BufferWidth
    u32 bufferHeight;      // DFA_BufferHeight
    u32 frameType;         // DFA_FrameType
    char family[kTextSize];  // DFA_Family
    u32 attrC802B519;      // DFA_C802B519
    u32 compressionFactor;  // DFA_CompressionFactor
    u32 attrD7DCEB23;      // DFA_D7DCEB23
    u32 lineAdjust1;       // DFA_LineAdjust1
    u32 lineAdjust2;       // DFA_LineAdjust2
    u32 attr74965E20;      // DFA_74965E20
    u32 frameLayout;       // DFA_FrameLayout
    u32 firstStoredLine1;  // DFA_FirstStoredLine1
    u32 firstStoredLine2;  // DFA_FirstStoredLine2
};

struct HostFormats_t {
    UncompressedFormat_t uncompressed;
    CompressedFormat_t compressed;
};

// One reading of both formats into `out`, wholly replaced: the uncompressed
// format's attributes first, in field order, then the compressed format's.
void ReadHostFormats(IDataFormat* compressed, IDataFormat* uncompressed, HostFormats_t* out);
