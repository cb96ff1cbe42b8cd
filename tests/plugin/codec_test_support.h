// Data formats and buffers on the stand-in host for the codec's tests.
#pragma once

#include <string>
#include <vector>

#include "formats/attributes.h"
#include "formats/comp_info.h"
#include "stand_in_host.h"

namespace codec_test {

// The thirteen attributes of an uncompressed format (defaults: an accepted
// 8-bit YCbCr Rec. 601 format, 525-line, interleaved fields).
struct Uncompressed {
    u32 colorSpace = 4;
    u32 componentOrder = 2;
    u32 chromaSubSampling = 1;
    u32 resolution = 1;
    u32 signalStandard = 2;
    u32 componentType = 1;
    u32 componentRange = 1;
    u32 fieldOrder = 2;
    u32 lineOrientation = 1;
    u32 rasterGeometry = 1;
    u32 attr6572968B = 0;
    u32 attr57D0A982 = 16;
    u32 attr53CFF8DB = 2147483647;
};

inline IDataFormat* NewUncompressedFormat(standin::StandInHost& host, const Uncompressed& u = {}) {
    IDataFormat* f = host.NewDataFormat();
    f->SetTypedProperty(DFA_ColorSpace, DF_ColorSpace_t(u.colorSpace));
    f->SetTypedProperty(DFA_ColorComponentOrder, DF_ColorComponentOrder_t(u.componentOrder));
    f->SetTypedProperty(DFA_ChromaSubSampling, DF_ChromaSubSampling_t(u.chromaSubSampling));
    f->SetTypedProperty(DFA_Resolution, DF_Resolution_t(u.resolution));
    f->SetTypedProperty(DFA_SignalStandard, DF_SignalStandard_t(u.signalStandard));
    f->SetTypedProperty(DFA_ComponentType, DF_ComponentType_t(u.componentType));
    f->SetTypedProperty(DFA_ComponentRangeType, DF_ComponentRangeType_t(u.componentRange));
    f->SetTypedProperty(DFA_BufferFieldOrder, DF_BufferFieldOrder_t(u.fieldOrder));
    f->SetTypedProperty(DFA_BufferLineOrientation, DF_BufferLineOrientation_t(u.lineOrientation));
    f->SetTypedProperty(DFA_RasterGeometryType, DF_RasterGeometryType_t(u.rasterGeometry));
    f->SetTypedProperty(DFA_6572968B, _tlkBool(u.attr6572968B));
    f->SetNumericProperty(DFA_57D0A982, tlk_ulong(u.attr57D0A982));
    f->SetTypedProperty(DFA_53CFF8DB, _tlkBool(u.attr53CFF8DB));
    f->SetTypedProperty(DFA_IsCompressed, tlkFalse);
    return f;
}

// A compressed format as the host would pass it back: compression id and
// signal standard (82, 2 is the 525-line "20:1") and, where the table has
// that record, the attributes of its coded raster.
inline IDataFormat* NewCompressedFormat(standin::StandInHost& host, u32 vcId = 82,
                                        u32 signalStandard = 2) {
    IDataFormat* f = host.NewDataFormat();
    f->SetNumericProperty(DFA_VcId, tlk_ulong(vcId));
    f->SetTypedProperty(DFA_SignalStandard, DF_SignalStandard_t(signalStandard));
    f->SetTypedProperty(DFA_IsCompressed, tlkTrue);
    if (const CompInfo_t* r = FindCompInfoRecord(vcId, signalStandard)) {
        f->SetTypedProperty(DFA_Name, r->name, CompInfo_t::kTextSize);
        f->SetNumericProperty(DFA_FieldCount, tlk_ulong(r->fieldCount));
        f->SetNumericProperty(DFA_BufferWidth, tlk_ulong(r->bufferWidth));
        f->SetNumericProperty(DFA_BufferHeight, tlk_ulong(r->bufferHeight));
        f->SetTypedProperty(DFA_Family, r->family, CompInfo_t::kTextSize);
        f->SetNumericProperty(DFA_LineAdjust1, tlk_ulong(r->lineAdjust1));
        f->SetNumericProperty(DFA_LineAdjust2, tlk_ulong(r->lineAdjust2));
        f->SetTypedProperty(DFA_FrameLayout, r->frameLayout);
        f->SetNumericProperty(DFA_FirstStoredLine1, tlk_ulong(r->firstStoredLine1));
        f->SetNumericProperty(DFA_FirstStoredLine2, tlk_ulong(r->firstStoredLine2));
    }
    return f;
}

inline std::vector<std::string> Texts(const standin::StandInHost& host, char channel) {
    std::vector<std::string> texts;
    for (const auto& t : host.DebugTexts(channel)) texts.push_back(t.text);
    return texts;
}

}  // namespace codec_test
