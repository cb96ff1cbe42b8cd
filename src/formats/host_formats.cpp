/*
 * Flattens two attribute-based format objects into one plain record of u32 fields and fixed-size
 * texts. Each value passes through a small helper that turns a failed getter into a default, so no
 * error reaches the caller and a missing attribute looks the same as a real 0. All three pointers
 * are used without a null test and must be valid.
 */
#include "formats/host_formats.h"

#include <cstring>

#include "formats/attributes.h"

namespace {

// One attribute through the getter of type T into a u32 field: 0 unless the
// getter answers 0.
template <class T>
u32 Read(IDataFormat* format, const GUID& attribute) {
    // T selects the GetTypedProperty overload, so the template argument has to match the
    // attribute's own type.
    T value = T(0);
    // Returns a literal 0, not `value`, since a failing getter may already have written to it.
    if (format->GetTypedProperty(attribute, &value) != 0) return 0;
    return u32(value);
}

// A text attribute: empty unless the getter answers 0; always terminated.
void ReadText(IDataFormat* format, const GUID& attribute, char (&text)[CompressedFormat_t::kTextSize]) {
    // `text` is a reference to the array, so sizeof gives 256 here and not a pointer's size.
    std::memset(text, 0, sizeof text);
    u32 capacity = sizeof text;
    // The second clear removes whatever a getter wrote before it failed.
    if (format->GetTypedProperty(attribute, text, &capacity) != 0) std::memset(text, 0, sizeof text);
    // A getter that fills all 256 bytes loses the last one: index 255 becomes the NUL.
    text[sizeof text - 1] = '\0';
}

}  // namespace

void ReadHostFormats(IDataFormat* compressed, IDataFormat* uncompressed, HostFormats_t* out) {
    // A field added to either struct needs its own line below, or it keeps the previous set-up's
    // value.
    UncompressedFormat_t& u = out->uncompressed;
    u.colorSpace = Read<DF_ColorSpace_t>(uncompressed, DFA_ColorSpace);
    u.componentOrder = Read<DF_ColorComponentOrder_t>(uncompressed, DFA_ColorComponentOrder);
    u.chromaSubSampling = Read<DF_ChromaSubSampling_t>(uncompressed, DFA_ChromaSubSampling);
    u.resolution = Read<DF_Resolution_t>(uncompressed, DFA_Resolution);
    u.signalStandard = Read<DF_SignalStandard_t>(uncompressed, DFA_SignalStandard);
    u.componentType = Read<DF_ComponentType_t>(uncompressed, DFA_ComponentType);
    u.componentRange = Read<DF_ComponentRangeType_t>(uncompressed, DFA_ComponentRangeType);
    u.fieldOrder = Read<DF_BufferFieldOrder_t>(uncompressed, DFA_BufferFieldOrder);
    u.lineOrientation = Read<DF_BufferLineOrientation_t>(uncompressed, DFA_BufferLineOrientation);
    u.rasterGeometry = Read<DF_RasterGeometryType_t>(uncompressed, DFA_RasterGeometryType);
    u.attr6572968B = Read<_tlkBool>(uncompressed, DFA_6572968B);
    u.attr57D0A982 = Read<tlk_ulong>(uncompressed, DFA_57D0A982);
    u.attr53CFF8DB = Read<_tlkBool>(uncompressed, DFA_53CFF8DB);

    CompressedFormat_t& c = out->compressed;
    c.vcId = Read<tlk_ulong>(compressed, DFA_VcId);
    // Read separately from the uncompressed format's standard; the two are not compared here.
    c.signalStandard = Read<DF_SignalStandard_t>(compressed, DFA_SignalStandard);
    ReadText(compressed, DFA_Name, c.name);
    c.fieldCount = Read<tlk_ulong>(compressed, DFA_FieldCount);
    c.bufferWidth = Read<tlk_ulong>(compressed, DFA_BufferWidth);
    c.bufferHeight = Read<tlk_ulong>(compressed, DFA_BufferHeight);
    c.frameType = Read<DF_CompressedFrameType_t>(compressed, DFA_FrameType);
    ReadText(compressed, DFA_Family, c.family);
    c.attrC802B519 = Read<tlk_ulong>(compressed, DFA_C802B519);
    c.compressionFactor = Read<tlk_ulong>(compressed, DFA_CompressionFactor);
    c.attrD7DCEB23 = Read<tlk_ulong>(compressed, DFA_D7DCEB23);
    c.lineAdjust1 = Read<tlk_ulong>(compressed, DFA_LineAdjust1);
    c.lineAdjust2 = Read<tlk_ulong>(compressed, DFA_LineAdjust2);
    c.attr74965E20 = Read<tlk_ulong>(compressed, DFA_74965E20);
    c.frameLayout = Read<DF_FrameLayout_t>(compressed, DFA_FrameLayout);
    c.firstStoredLine1 = Read<tlk_ulong>(compressed, DFA_FirstStoredLine1);
    c.firstStoredLine2 = Read<tlk_ulong>(compressed, DFA_FirstStoredLine2);
}
