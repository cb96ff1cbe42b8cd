/*
 * Forms the base of the step that carries frames between a host's raster and the raster handed to
 * a codec. Set-up flattens the two format records into members, finds or builds the host raster's
 * geometry and selects the to-codec routine; each TransformIn then reads the host buffer's
 * attributes, runs that routine and publishes the codec-side members it left. The sizing functions
 * turn a format into row and raster byte counts. The copy, blank and clear helpers for line
 * routines check addresses against the host data and the work buffer, so both extents have to be
 * current before a routine uses them.
 */
#include "raster/transmogrifier.h"

#include <cstring>
#include <memory>

#include "formats/attributes.h"
#include "transform/yuv8/aligned_buffer.h"

// Until a set-up succeeds the routine pointer is null, so TransformIn here skips that step and
// reports the null data and zero sizes set below. hostA6D702CF starts true, the same value
// ReadHostBuffer falls back to when a frame does not carry the attribute.
CTransmogrifier::CTransmogrifier()
    : hostRowBytes(0),
      hostFieldOffset(0),
      hostA6D702CF(tlkTrue),
      hostData(nullptr),
      hostDataSize(0),
      codecRowBytes(0),
      codecFieldOffset(0),
      codecData(nullptr),
      codecDataSize(0),
      codecA6D702CF(tlkFalse),
      attrF40FD141(tlkFalse),
      hostColorSpace(DF_ColorSpace_t(0)),
      hostComponentOrder(DF_ColorComponentOrder_t(0)),
      hostChromaSubSampling(DF_ChromaSubSampling_t(0)),
      hostResolution(DF_Resolution_t(0)),
      hostSignalStandard(DF_SignalStandard_t(0)),
      hostComponentType(DF_ComponentType_t(0)),
      hostFieldOrder(DF_BufferFieldOrder_t(0)),
      hostRasterGeometry(DF_RasterGeometryType_t(0)),
      hostAttr6572968B(tlkFalse),
      hostLineOrientation(DF_BufferLineOrientation_t(0)),
      codecVcId(0),
      codecName{},
      codecFieldCount(0),
      codecBufferWidth(0),
      codecBufferHeight(0),
      codecFrameType(DF_CompressedFrameType_t(0)),
      codecFamily{},
      codecAttrC802B519(0),
      codecCompressionFactor(0),
      codecAttrD7DCEB23(0),
      codecLineAdjust1(0),
      codecLineAdjust2(0),
      codecAttr74965E20(0),
      codecFrameLayout(DF_FrameLayout_t(0)),
      codecFirstStoredLine1(0),
      codecFirstStoredLine2(0),
      codecSignalStandard(DF_SignalStandard_t(0)),
      hostRaster{},
      operation(CodecOperation_None),
      transformInRoutine(nullptr),
      workBuffer(nullptr),
      workBufferSize(0) {}

CTransmogrifier::~CTransmogrifier() { ReleaseWorkBuffer(); }

void CTransmogrifier::ReleaseWorkBuffer() {
    // AlignedFree releases only a block tagged "MALC" or "NEW ".
    if (workBuffer != nullptr) AlignedFree(workBuffer);
    // Pointer and size are reset together because InWork judges addresses by both. The null also
    // makes a repeated release, such as the destructor's after an earlier one, do nothing.
    workBuffer = nullptr;
    workBufferSize = 0;
}

// Replaces the work buffer. The old block goes first, so its contents do not survive and pointers
// into it become invalid even when the call then fails. After a failure the pointer is null and
// the size 0, which makes InWork refuse every address.
bool CTransmogrifier::AllocateWorkBuffer(u64 bytes) {
    ReleaseWorkBuffer();
    // The coded raster is described to the codec in 32-bit sizes.
    if (bytes > 0xFFFFFFFFu) return false;
    void* block = AlignedMallocBlock(bytes);
    // The second allocator is tried only when the first gives nothing. Either block can later go
    // through the one AlignedFree call in ReleaseWorkBuffer, which accepts both tags.
    if (block == nullptr) block = AlignedNew(bytes);
    if (block == nullptr) return false;
    // Cleared once here: a frame whose data ends early leaves the lines it
    // does not reach as the set-up left them, never what the heap held.
    std::memset(block, 0, size_t(bytes));
    workBuffer = static_cast<u8*>(block);
    workBufferSize = bytes;
    return true;
}

// --- formats and rasters ------------------------------------------------------

const RasterInfo_t* CTransmogrifier::FindRasterInfo(u32 signalStandard, u32 resolution,
                                                    u32 fieldOrder) {
    // All three keys must match, and the first matching row wins. No match gives null, which
    // TakeDataFormats turns into result 26.
    for (const RasterInfo_t& row : RasterTable)
        if (row.signalStandard == signalStandard && row.resolution == resolution &&
            row.fieldOrder == fieldOrder)
            return &row;
    return nullptr;
}

u32 CTransmogrifier::ReadDataFormats(IDataFormat* compressed, IDataFormat* uncompressed) {
    HostFormats_t formats;
    ReadHostFormats(compressed, uncompressed, &formats);
    return TakeDataFormats(formats);
}

// Copies both records into members before anything is checked, so a result of 26 leaves the new
// formats in place next to the previous hostRaster. A caller has to treat the object as not set up
// after a non-zero result.
u32 CTransmogrifier::TakeDataFormats(const HostFormats_t& formats) {
    const UncompressedFormat_t& u = formats.uncompressed;
    hostColorSpace = DF_ColorSpace_t(u.colorSpace);
    hostComponentOrder = DF_ColorComponentOrder_t(u.componentOrder);
    hostChromaSubSampling = DF_ChromaSubSampling_t(u.chromaSubSampling);
    hostResolution = DF_Resolution_t(u.resolution);
    hostSignalStandard = DF_SignalStandard_t(u.signalStandard);
    hostComponentType = DF_ComponentType_t(u.componentType);
    hostFieldOrder = DF_BufferFieldOrder_t(u.fieldOrder);
    hostRasterGeometry = DF_RasterGeometryType_t(u.rasterGeometry);
    hostAttr6572968B = _tlkBool(u.attr6572968B);
    hostLineOrientation = DF_BufferLineOrientation_t(u.lineOrientation);

    const CompressedFormat_t& c = formats.compressed;
    codecVcId = c.vcId;
    codecSignalStandard = DF_SignalStandard_t(c.signalStandard);
    // The copies below take their length from the destination, so the assertion is what keeps them
    // from reading past the record's fields if one side changes size.
    static_assert(sizeof codecName == sizeof c.name && sizeof codecFamily == sizeof c.family);
    std::memcpy(codecName, c.name, sizeof codecName);
    codecFieldCount = c.fieldCount;
    codecBufferWidth = c.bufferWidth;
    codecBufferHeight = c.bufferHeight;
    codecFrameType = DF_CompressedFrameType_t(c.frameType);
    std::memcpy(codecFamily, c.family, sizeof codecFamily);
    codecAttrC802B519 = c.attrC802B519;
    codecCompressionFactor = c.compressionFactor;
    codecAttrD7DCEB23 = c.attrD7DCEB23;
    codecLineAdjust1 = c.lineAdjust1;
    codecLineAdjust2 = c.lineAdjust2;
    codecAttr74965E20 = c.attr74965E20;
    codecFrameLayout = DF_FrameLayout_t(c.frameLayout);
    codecFirstStoredLine1 = c.firstStoredLine1;
    codecFirstStoredLine2 = c.firstStoredLine2;
    // The texts stay terminated whatever the record holds.
    codecName[sizeof codecName - 1] = '\0';
    codecFamily[sizeof codecFamily - 1] = '\0';

    // The coded side's signal standard decides whether the table applies, but the lookup itself
    // uses the host's standard, resolution and field order.
    if (codecSignalStandard != DF_SignalStandard_Custom) {
        const RasterInfo_t* row = FindRasterInfo(hostSignalStandard, hostResolution, hostFieldOrder);
        if (row == nullptr) return 26;
        hostRaster = *row;
        return 0;
    }
    // The resolution is a divisor further down, so 0 has to be refused before the custom raster is
    // computed.
    if (hostResolution == 0 || hostFieldOrder == 0) return 26;
    auto custom = std::make_shared<RasterInfo_t>();
    custom->signalStandard = DF_SignalStandard_Custom;
    // Field orders 1, 2, 4 and 8 describe two fields and the listed higher ones a single field.
    // Any other non-zero order gets a field count of 0 and the set-up still returns 0.
    switch (u32(hostFieldOrder)) {
        case 16: case 32: case 64: case 128: case 256: case 512: case 1024:
            custom->fieldCount = 1;
            break;
        case 1: case 2: case 4: case 8:
            custom->fieldCount = 2;
            break;
        default:
            custom->fieldCount = 0;
            break;
    }
    // The resolution value serves directly as the divisor, and the division drops remainders: a
    // coded raster of 720 by 243 with resolution 2 gives a width of 360 and 121 lines.
    custom->lines = codecBufferHeight / hostResolution;
    custom->width = codecBufferWidth / hostResolution;
    custom->resolution = hostResolution;
    custom->fieldOrder = hostFieldOrder;
    custom->hasExtraLines = 0;
    custom->extraLines = 0;
    custom->firstActiveLine1 = 0;
    // Two fields lie one after the other without extra lines, so the second begins at the line
    // count of the first: with 243 lines per field, field one starts at 0 and field two at 243.
    custom->firstActiveLine2 = custom->fieldCount == 2 ? custom->lines : 0;
    // Copied by value, so hostRaster does not depend on the temporary, which is freed on return.
    hostRaster = *custom;
    return 0;
}

// Gives the bytes of one gapless row, or 0 where the combination has no layout. Callers have to
// read 0 as "no layout", since no error code accompanies it. A width of 720 with two one-byte
// components gives 720 * 2 * 1 = 1440.
u32 CTransmogrifier::ComputeRowBytes(u32 width, u32 colorSpace, u32 componentType,
                                     u32 componentOrder) {
    i32 components = 0;
    switch (colorSpace) {
        case DF_ColorSpace_RGB:
            // For RGB an unlisted component order leaves the count at 0 and so ends in a result of
            // 0, while the YCbCr branch below takes two components per pixel for any order it does
            // not list.
            if (componentOrder == 4 || componentOrder == 8 || componentOrder == 2048 ||
                componentOrder == 4096)
                components = 4;
            else if (componentOrder == 64 || componentOrder == 128)
                components = 3;
            break;
        case DF_ColorSpace_YCbCr601:
        case DF_ColorSpace_YCbCr709:
            if (componentOrder == 256 || componentOrder == 512)
                components = 4;
            else if (componentOrder == 16 || componentOrder == 32)
                components = 3;
            else
                components = 2;
            break;
        case DF_ColorSpace_Mono:
            components = 1;
            break;
        default:
            break;
    }
    if (components == 0) return 0;
    // In 64 bits, the width being any host value; a row that 32 bits cannot
    // describe has no layout either.
    const u64 w = width, c = u64(components);
    u64 row = 0;
    if (componentType == DF_ComponentType_V210) {
        // Rows are padded to whole groups of 48 pixels, each group taking 192 * c / 3 bytes. With
        // two components, 720 is a multiple of 48 and gives 720 * 4 * 2 / 3 = 1920; 1280 leaves a
        // remainder of 32, so (1248 * 4 + 192) * 2 / 3 = 3456, the same as a width of 1296.
        row = w % 48 == 0 ? (w * 4 * c) / 3 : (((w - w % 48) * 4 + 192) * c) / 3;
    } else {
        u64 bytes = 0;
        switch (componentType) {
            case 1: case 64: bytes = 1; break;
            case 2: case 4: case 8: case 16: bytes = 2; break;
            case 32: bytes = 4; break;
            default: return 0;
        }
        row = w * c * bytes;
    }
    return row > 0xFFFFFFFFu ? 0 : u32(row);
}

// --- the coded raster's size ------------------------------------------------------

u32 CTransmogrifier::CheckCodedRaster() const {
    constexpr u32 kMaxLines = 0xFFFF;  // a JPEG frame's samples per line and lines
    // Range checks answer 16 and come before the comparison with the expected record, which
    // answers 23. A raster that fails both therefore reports 16.
    if (codecFieldCount != 1 && codecFieldCount != 2) return 16;
    if (codecBufferWidth == 0 || codecBufferWidth > kMaxLines) return 16;
    if (codecBufferHeight == 0 || codecBufferHeight > kMaxLines) return 16;
    // Video line numbers and the adjustments to them.
    if (codecFirstStoredLine1 > kMaxLines || codecFirstStoredLine2 > kMaxLines) return 16;
    if (codecLineAdjust1 > kMaxLines || codecLineAdjust2 > kMaxLines) return 16;
    // With no expected record the range checks alone decide. With one, every compared field has to
    // be equal; strcmp can run on codecFamily because TakeDataFormats forces a terminator into its
    // last byte.
    const CompInfo_t* r = expectedRecord;
    if (r != nullptr &&
        (codecFieldCount != r->fieldCount || codecBufferWidth != r->bufferWidth ||
         codecBufferHeight != r->bufferHeight || codecLineAdjust1 != r->lineAdjust1 ||
         codecLineAdjust2 != r->lineAdjust2 || codecFrameLayout != r->frameLayout ||
         codecFirstStoredLine1 != r->firstStoredLine1 || codecFirstStoredLine2 != r->firstStoredLine2 ||
         std::strcmp(codecFamily, r->family) != 0))
        return 23;
    return 0;
}

// Size of all coded fields together, in the host's colour space and sample type but at the coded
// width. It is 0 when ComputeRowBytes finds no layout.
u64 CTransmogrifier::CodedRasterBytes() const {
    const u64 rowBytes = ComputeRowBytes(codecBufferWidth, hostColorSpace, hostComponentType, hostComponentOrder);
    // The multiplication runs in 64 bits because rowBytes is u64. Within the limits of
    // CheckCodedRaster, at most 65535 lines and two fields, the product cannot overflow.
    u64 bytes = rowBytes * codecBufferHeight * codecFieldCount;
    // This sample type needs a quarter more room than its row bytes account for, for the 2-bit
    // part of each sample: 699840 bytes become 874800.
    if (hostComponentType == DF_ComponentType_10Bit_2_8) bytes = (bytes * 5) / 4;
    return bytes;
}

// --- the base operations --------------------------------------------------------

u32 CTransmogrifier::SetDataFormats(IDataFormat* compressed, IDataFormat* uncompressed,
                                    CodecOperation_t op) {
    if (compressed == nullptr || uncompressed == nullptr) return 1;
    HostFormats_t formats;
    ReadHostFormats(compressed, uncompressed, &formats);
    return SetDataFormats(formats, op);
}

// The operation and the routine are stored only after the formats were accepted, so a failed call
// keeps the earlier pair. PassThrough is the default routine here.
u32 CTransmogrifier::SetDataFormats(const HostFormats_t& formats, CodecOperation_t op) {
    const u32 r = TakeDataFormats(formats);
    if (r != 0) return r;
    operation = op;
    transformInRoutine = &CTransmogrifier::PassThrough;
    return 0;
}

namespace {
// One buffer attribute of a frame: `fallback` unless the getter answers 0, so
// that nothing of an earlier frame's buffer stays.
template <class T>
T ReadFrameAttribute(IBuffer* buffer, const GUID& attribute, T fallback) {
    // The getter writes into a local that starts as the fallback, and that local is used only on
    // result 0, so a value written by a failing getter is dropped too.
    T value = fallback;
    return buffer->GetTypedProperty(attribute, &value) == 0 ? value : fallback;
}
}  // namespace

// Has to run before any bounded helper touches the host frame, because InHost measures against the
// hostData and hostDataSize stored here. If the frame gives no data pointer, hostData becomes null
// and InHost refuses every address.
void CTransmogrifier::ReadHostBuffer(IBuffer* host) {
    // Not given: row bytes 0 (the layout's own), contiguous blocks, no data,
    // and the extra lines carried, as after construction.
    hostRowBytes = ReadFrameAttribute<tlk_ulong>(host, BDA_RowBytes, 0);
    hostFieldOffset = ReadFrameAttribute<tlk_ulong>(host, BDA_FieldOffset, 0);
    hostDataSize = ReadFrameAttribute<tlk_ulong>(host, BDA_DataSize, 0);
    hostData = static_cast<u8*>(ReadFrameAttribute<void*>(host, BDA_DataPointer, nullptr));
    hostA6D702CF = ReadFrameAttribute<_tlkBool>(host, BDA_A6D702CF, tlkTrue);
}

// Publishes whatever the codec members hold at that moment, so a to-codec routine has to have set
// all five of them for the current frame before this runs.
void CTransmogrifier::WriteCodecBuffer(IBuffer* intermediate) const {
    intermediate->SetNumericProperty(BDA_RowBytes, tlk_ulong(codecRowBytes));
    intermediate->SetNumericProperty(BDA_FieldOffset, tlk_ulong(codecFieldOffset));
    intermediate->SetNumericProperty(BDA_DataSize, tlk_ulong(codecDataSize));
    intermediate->SetTypedProperty(BDA_DataPointer, static_cast<void*>(codecData));
    intermediate->SetTypedProperty(BDA_A6D702CF, codecA6D702CF);
}

// In pass-through geometry the host frame is the coded raster itself, so the width comes from the
// coded side: 720 stays 720 at full resolution, becomes 360 at half and 180 at any other
// resolution. Other geometries use the width of hostRaster.
u32 CTransmogrifier::ComputedHostRowBytes() const {
    u32 w = hostRaster.width;
    if (hostRasterGeometry == DF_RasterGeometry_PassThrough) {
        if (hostResolution == DF_Resolution_Full)
            w = codecBufferWidth;
        else if (hostResolution == DF_Resolution_Half)
            w = codecBufferWidth >> 1;
        else
            w = codecBufferWidth >> 2;
    }
    return ComputeRowBytes(w, hostColorSpace, hostComponentType, hostComponentOrder);
}

u32 CTransmogrifier::TransformIn(IBuffer* host, IBuffer* intermediate) {
    if (host == nullptr || intermediate == nullptr) return 1;
    ReadHostBuffer(host);
    attrF40FD141 = ReadFrameAttribute<_tlkBool>(host, BDA_F40FD141, tlkFalse);
    // The default is filled in before the routine runs, because PassThrough copies hostRowBytes
    // into the codec's description and would otherwise hand on a row size of 0.
    if (hostRowBytes == 0) hostRowBytes = ComputedHostRowBytes();
    if (transformInRoutine != nullptr) (this->*transformInRoutine)();
    // Comes after the routine, which is what sets the codec members for this frame.
    WriteCodecBuffer(intermediate);
    intermediate->SetTypedProperty(BDA_F40FD141, attrF40FD141);
    return 0;
}

u32 CTransmogrifier::TransformOut(IBuffer*, IBuffer*) { return 0; }

// --- pass-through, line copy and blank lines -------------------------------------

void CTransmogrifier::PassThrough() {
    codecRowBytes = hostRowBytes;
    codecFieldOffset = hostFieldOffset;
    codecData = hostData;
    codecDataSize = hostDataSize;
    codecA6D702CF = hostA6D702CF;
}

void CTransmogrifier::PassThroughOut() {}

// Copies lines in order (mode 0) or with the two lines of each pair exchanged (mode 1). A
// destination row wider than the source row is refused with 1, since each copy takes
// destinationRowBytes and would read past the source row. Addresses are not checked here, unlike
// in CopyRows, so the caller guarantees both extents and that they do not overlap.
u32 CTransmogrifier::CopyLines(const u8* source, i32 sourceRowBytes, u8* destination,
                               i32 destinationRowBytes, i32 lines, i32 mode) {
    // Any other mode counts as nothing to do and returns 0, even where the row sizes would have
    // been refused.
    if (mode != 0 && mode != 1) return 0;
    if (destinationRowBytes > sourceRowBytes) return 1;
    if (lines <= 0) return 0;
    if (mode == 0) {
        // Equal row sizes mean both blocks have the same layout, so one copy covers every line.
        if (destinationRowBytes == sourceRowBytes) {
            std::memcpy(destination, source, size_t(u32(lines) * u32(sourceRowBytes)));
            return 0;
        }
        for (i32 i = 0; i < lines; ++i)
            std::memcpy(destination + u32(i) * u32(destinationRowBytes),
                        source + u32(i) * u32(sourceRowBytes), size_t(destinationRowBytes));
        return 0;
    }
    for (i32 k = 0; k + 1 < lines; k += 2) {
        std::memcpy(destination + u32(k) * u32(destinationRowBytes),
                    source + u32(k + 1) * u32(sourceRowBytes), size_t(destinationRowBytes));
        std::memcpy(destination + u32(k + 1) * u32(destinationRowBytes),
                    source + u32(k) * u32(sourceRowBytes), size_t(destinationRowBytes));
    }
    return 0;
}

namespace {

// One black pattern: its bytes and the pixels it covers.
struct BlankPattern {
    // Sixteen bytes hold the largest pattern used, the one covering six pixels. FindBlankPattern
    // sets size and pixels to match, since FillBlankLines advances by size and counts by pixels.
    u8 bytes[16];
    u32 size;
    u32 pixels;
};

// Stores each word low byte first whatever the machine's byte order. It sets the size but not the
// pixel count, which the caller has to choose: the same 8 bytes are one pixel in RGB and two in
// YCbCr.
void PutWords(BlankPattern* p, const u16 (&words)[4]) {
    for (int i = 0; i < 4; ++i) {
        p->bytes[2 * i] = u8(words[i] & 0xFF);
        p->bytes[2 * i + 1] = u8(words[i] >> 8);
    }
    p->size = 8;
}

// 0 and the pattern, or the result of FillBlankLines without one.
u32 FindBlankPattern(u32 colorSpace, u32 order, u32 type, BlankPattern* p) {
    p->pixels = 1;
    if (colorSpace == DF_ColorSpace_RGB) {
        if (order != 4 && order != 8) return 11;
        const bool argb = order == 4;
        switch (type) {
            case 1: case 64: {
                const u8 argbBytes[4] = {255, 16, 16, 16};
                const u8 bgraBytes[4] = {16, 16, 16, 255};
                std::memcpy(p->bytes, argb ? argbBytes : bgraBytes, 4);
                p->size = 4;
                return 0;
            }
            case 2: {
                const u16 a[4] = {0, 16, 16, 16}, b[4] = {16, 16, 16, 0};
                PutWords(p, argb ? a : b);
                return 0;
            }
            case 4: case 16: {
                const u16 a[4] = {65535, 4096, 4096, 4096}, b[4] = {4096, 4096, 4096, 65535};
                PutWords(p, argb ? a : b);
                return 0;
            }
            case 8: {
                // Black on the scale of the RGB 2.14 pictures (0.0).
                const u16 a[4] = {16384, 0, 0, 0}, b[4] = {0, 0, 0, 16384};
                PutWords(p, argb ? a : b);
                return 0;
            }
            default:
                return 15;
        }
    }
    if (colorSpace == DF_ColorSpace_YCbCr601 || colorSpace == DF_ColorSpace_YCbCr709) {
        if (order != 1 && order != 2) return 11;
        const bool yFirst = order == 1;
        // Chroma is shared between two neighbouring pixels, so a YCbCr pattern covers at least a
        // pair.
        p->pixels = 2;
        switch (type) {
            case 1: case 64: {
                const u8 y[4] = {16, 128, 16, 128}, c[4] = {128, 16, 128, 16};
                std::memcpy(p->bytes, yFirst ? y : c, 4);
                p->size = 4;
                return 0;
            }
            case 2: {
                const u16 y[4] = {16, 128, 16, 128}, c[4] = {128, 16, 128, 16};
                PutWords(p, yFirst ? y : c);
                return 0;
            }
            case 4: {
                const u16 y[4] = {4096, 32768, 4096, 32768}, c[4] = {32768, 4096, 32768, 4096};
                PutWords(p, yFirst ? y : c);
                return 0;
            }
            case 8: {
                const u16 z[4] = {0, 0, 0, 0};
                PutWords(p, z);
                return 0;
            }
            case 1024: {
                // This sample type has a pattern for component order 2 only; order 1 reports 15.
                if (yFirst) return 15;
                const u32 words[4] = {0x20010200u, 0x04080040u, 0x20010200u, 0x04080040u};
                // Writes the 32-bit words low byte first, independent of the machine's byte order.
                for (int i = 0; i < 4; ++i)
                    for (int b = 0; b < 4; ++b) p->bytes[4 * i + b] = u8(words[i] >> (8 * b));
                p->size = 16;
                p->pixels = 6;
                return 0;
            }
            default:
                return 15;
        }
    }
    return 10;
}

}  // namespace

// Builds the first line pattern by pattern and copies it to the others, so the destination needs
// room for every line at the given spacing. No bounds are checked here; BlankLines does that
// before calling. Zero or fewer lines return 0 even for a format without a pattern.
u32 CTransmogrifier::FillBlankLines(u8* destination, i32 pixelsPerLine, i32 lines,
                                    i32 rowBytes) const {
    if (lines <= 0) return 0;
    BlankPattern p{};
    const u32 r = FindBlankPattern(hostColorSpace, hostComponentOrder, hostComponentType, &p);
    if (r != 0) return r;
    // Only whole patterns are written, and pixels left over stay untouched: with a six-pixel
    // pattern, 720 pixels give 120 patterns or 1920 bytes, while 722 pixels give the same 120.
    const u32 n = pixelsPerLine > 0 ? u32(pixelsPerLine) / p.pixels : 0;
    for (u32 i = 0; i < n; ++i) std::memcpy(destination + i * p.size, p.bytes, p.size);
    const size_t lineBytes = size_t(n) * p.size;
    for (i32 i = 1; i < lines; ++i)
        std::memcpy(destination + u32(i) * u32(rowBytes), destination, lineBytes);
    return 0;
}

// Uses the same rounding as FillBlankLines, so the length BlankLines checks is exactly the length
// that gets written. A format without a pattern gives 0, which BlankLines takes as nothing to do.
u32 CTransmogrifier::BlankLineBytes(i32 pixels) const {
    BlankPattern p{};
    if (FindBlankPattern(hostColorSpace, hostComponentOrder, hostComponentType, &p) != 0) return 0;
    return pixels > 0 ? (u32(pixels) / p.pixels) * p.size : 0;
}

// --- bounded forms ------------------------------------------------------------------

namespace {
bool Within(const u8* p, u64 bytes, const u8* base, u64 size) {
    if (p == nullptr || base == nullptr) return false;
    if (p < base) return false;
    const u64 offset = u64(p - base);
    // Comparing with the remaining room instead of adding offset and length keeps a huge length
    // from wrapping around. With a size of 1000 and an offset of 990, 20 bytes are refused because
    // only 10 remain; zero bytes at offset 1000 are accepted.
    return offset <= size && bytes <= size - offset;
}
}  // namespace

bool CTransmogrifier::InHost(const u8* p, u64 bytes) const {
    return Within(p, bytes, hostData, hostDataSize);
}

bool CTransmogrifier::InWork(const u8* p, u64 bytes) const {
    return Within(p, bytes, workBuffer, workBufferSize);
}

// Lines that do not fit are skipped one at a time and those after them are still tried. Nothing is
// reported to the caller about skipped lines.
void CTransmogrifier::BlankLines(u8* destination, i32 pixels, i64 lines, u32 rowBytes) const {
    if (lines <= 0 || destination == nullptr) return;
    const u32 lineBytes = BlankLineBytes(pixels);
    if (lineBytes == 0) return;
    // The first line that fits carries the pattern; whole runs of lines that
    // fit are written with one call.
    i64 first = 0;
    while (first < lines) {
        u8* line = destination + u64(first) * rowBytes;
        if (!InFrame(line, lineBytes)) {
            ++first;
            continue;
        }
        i64 last = first;
        while (last + 1 < lines && InFrame(destination + u64(last + 1) * rowBytes, lineBytes) &&
               (InHost(line, lineBytes) == InHost(destination + u64(last + 1) * rowBytes, lineBytes)))
            ++last;
        FillBlankLines(line, pixels, i32(last - first + 1), i32(rowBytes));
        first = last + 1;
    }
}

void CTransmogrifier::CopyRows(const u8* source, u32 sourceRowBytes, u8* destination,
                               u32 destinationRowBytes, i64 lines, u32 lineBytes) const {
    if (lines <= 0 || source == nullptr || destination == nullptr || lineBytes == 0) return;
    // Gapless rows on both sides form one block and can move in a single call, provided the whole
    // block fits. If it does not, the loop below still copies each row that fits on its own.
    if (sourceRowBytes == lineBytes && destinationRowBytes == lineBytes &&
        InFrame(source, u64(lines) * lineBytes) && InFrame(destination, u64(lines) * lineBytes)) {
        std::memmove(destination, source, size_t(u64(lines) * lineBytes));
        return;
    }
    for (i64 i = 0; i < lines; ++i) {
        const u8* s = source + u64(i) * sourceRowBytes;
        u8* d = destination + u64(i) * destinationRowBytes;
        // Both ends of a row have to fit or that row is left out, without stopping the rest.
        // memmove allows a row to overlap its own destination.
        if (InFrame(s, lineBytes) && InFrame(d, lineBytes)) std::memmove(d, s, lineBytes);
    }
}

// All or nothing, unlike CopyRows: if either range reaches outside the frame, no byte is copied
// and the caller is not told.
void CTransmogrifier::CopyBytes(u8* destination, const u8* source, u64 bytes) const {
    if (bytes == 0 || source == nullptr || destination == nullptr) return;
    if (InFrame(source, bytes) && InFrame(destination, bytes))
        std::memmove(destination, source, size_t(bytes));
}

void CTransmogrifier::ZeroBytes(u8* destination, u64 bytes) const {
    if (bytes == 0 || destination == nullptr) return;
    // A range that fits only in part is left entirely unchanged, so callers clearing a plane have
    // to pass its exact length.
    if (InFrame(destination, bytes)) std::memset(destination, 0, size_t(bytes));
}
