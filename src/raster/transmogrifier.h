// CTransmogrifier: the base of the raster transmogrifiers, which map a host
// frame onto the codec's coded raster before an encode and back after a
// decode. The codec drives its one transmogrifier through these four virtual
// operations, in this slot order.
//
// The base holds both data formats of the current set-up, the host raster,
// the per-frame description of the host buffer and of the codec-side
// picture, and the aligned work buffer; it offers the format reading, the
// raster search, the row-bytes rule, the pass-through pair, line copying
// and blank lines on which the derived classes build.
#pragma once

#include "formats/comp_info.h"
#include "formats/host_formats.h"
#include "formats/raster_table.h"
#include "platform/host_types.h"
#include "platform/interfaces.h"
#include "platform/types.h"

class CTransmogrifier {
public:
    CTransmogrifier();
    virtual ~CTransmogrifier();  // 0
    CTransmogrifier(const CTransmogrifier&) = delete;
    CTransmogrifier& operator=(const CTransmogrifier&) = delete;

    // Describes on `intermediate` the coded raster the codec reads (encode)
    // or writes (decode); 0, 39 when not set up, else a failure.
    virtual u32 TransformIn(IBuffer* host, IBuffer* intermediate);  // 1
    // After a decode: the coded raster into the host frame; 0, 39, 41, ...
    virtual u32 TransformOut(IBuffer* intermediate, IBuffer* host);  // 2
    // Once per format pair whose engine configuration succeeded, with the
    // pair as the set-up read it (the record the engine was configured
    // from); 0 when the transmogrifier is set up for the pair.
    virtual u32 SetDataFormats(const HostFormats_t& formats, CodecOperation_t operation);  // 3
    // The same after one reading of both formats (ReadHostFormats); 1 for a
    // missing format.
    u32 SetDataFormats(IDataFormat* compressed, IDataFormat* uncompressed, CodecOperation_t operation);

    // The record whose coded raster the codec's engine decodes or encodes:
    // from then on a compressed format whose field count, buffer width and
    // height, line adjustments, frame layout or first stored lines differ
    // from it, or whose family is another, is refused at set-up (23). Null
    // (the default) expects none.
    void ExpectCodedRaster(const CompInfo_t* record) { expectedRecord = record; }

    // Takes the pair into the format members and finds the host raster (a
    // custom raster for the compressed signal standard 1024); 0, or 26 when
    // there is no raster (hostRaster then keeps its value).
    u32 TakeDataFormats(const HostFormats_t& formats);
    // TakeDataFormats after one reading of both formats.
    u32 ReadDataFormats(IDataFormat* compressed, IDataFormat* uncompressed);
    // The first RasterTable row with these keys; null when none.
    static const RasterInfo_t* FindRasterInfo(u32 signalStandard, u32 resolution, u32 fieldOrder);
    // Bytes of one picture line; 0 for a layout without a rule or a line
    // that 32 bits cannot describe.
    static u32 ComputeRowBytes(u32 width, u32 colorSpace, u32 componentType, u32 componentOrder);

    // The pass-through pair: the codec works on the host frame itself.
    void PassThrough();
    void PassThroughOut();
    // Copies `lines` lines between buffers of different strides (mode 0), or
    // with the lines of each pair exchanged (mode 1); any other mode copies
    // nothing. 1 when the destination lines are longer than the source lines.
    static u32 CopyLines(const u8* source, i32 sourceRowBytes, u8* destination,
                         i32 destinationRowBytes, i32 lines, i32 mode);
    // Writes black lines in the host's pixel layout; 0, 10 (colour space),
    // 11 (component order) or 15 (component type) when there is no pattern.
    u32 FillBlankLines(u8* destination, i32 pixelsPerLine, i32 lines, i32 rowBytes) const;

    // --- state, in declaration order ---------------------------------------
    // Per frame: the host buffer and the codec-side picture.
    u32 hostRowBytes;
    u32 hostFieldOffset;
    _tlkBool hostA6D702CF;
    u8* hostData;
    u32 hostDataSize;
    u32 codecRowBytes;
    u32 codecFieldOffset;
    u8* codecData;
    u32 codecDataSize;
    _tlkBool codecA6D702CF;
    _tlkBool attrF40FD141;
    // Per set-up: the uncompressed (host) format.
    DF_ColorSpace_t hostColorSpace;
    DF_ColorComponentOrder_t hostComponentOrder;
    DF_ChromaSubSampling_t hostChromaSubSampling;
    DF_Resolution_t hostResolution;
    DF_SignalStandard_t hostSignalStandard;
    DF_ComponentType_t hostComponentType;
    DF_BufferFieldOrder_t hostFieldOrder;
    DF_RasterGeometryType_t hostRasterGeometry;
    _tlkBool hostAttr6572968B;
    DF_BufferLineOrientation_t hostLineOrientation;
    // Per set-up: the compressed (codec) format.
    tlk_ulong codecVcId;
    char codecName[256];
    tlk_ulong codecFieldCount;
    tlk_ulong codecBufferWidth;
    tlk_ulong codecBufferHeight;
    DF_CompressedFrameType_t codecFrameType;
    char codecFamily[256];
    tlk_ulong codecAttrC802B519;
    tlk_ulong codecCompressionFactor;
    tlk_ulong codecAttrD7DCEB23;
    tlk_ulong codecLineAdjust1;
    tlk_ulong codecLineAdjust2;
    tlk_ulong codecAttr74965E20;
    DF_FrameLayout_t codecFrameLayout;
    tlk_ulong codecFirstStoredLine1;
    tlk_ulong codecFirstStoredLine2;
    DF_SignalStandard_t codecSignalStandard;
    RasterInfo_t hostRaster;
    CodecOperation_t operation;
    void (CTransmogrifier::*transformInRoutine)();
    u8* workBuffer;         // 16-byte aligned, tagged block; null when none
    u64 workBufferSize;     // bytes asked for; 0 when none
    const CompInfo_t* expectedRecord = nullptr;  // see ExpectCodedRaster

protected:
    // Releases the work buffer (by its tag) and clears both members.
    void ReleaseWorkBuffer();
    // Takes a new work buffer of `bytes` after releasing the former one:
    // first from the standard allocator, then from the non-throwing new.
    // False (no buffer) when both fail, or for a size past 32 bits, which the
    // codec could not be told.
    bool AllocateWorkBuffer(u64 bytes);
    // The compressed format's coded raster before it is sized or addressed:
    // 16 for a field count other than 1 or 2, a width or height of 0 or
    // past 65535 (a JPEG frame's limits), or a first stored line or line
    // adjustment past 65535; 23 when a record is expected and the format's
    // coded raster or family is not the record's; else 0.
    u32 CheckCodedRaster() const;
    // Bytes of the coded raster in the host's pixel layout (the 2-bit plane
    // of split ten-bit samples included), without slack.
    u64 CodedRasterBytes() const;

    // Bounds of what a routine may touch in the current frame: the host
    // frame (hostData, hostDataSize) and the work buffer.
    bool InHost(const u8* p, u64 bytes) const;
    bool InWork(const u8* p, u64 bytes) const;
    bool InFrame(const u8* p, u64 bytes) const { return InHost(p, bytes) || InWork(p, bytes); }
    // The bytes FillBlankLines writes into each line of `pixels` pixels in
    // the current layout (0 when the layout has no pattern).
    u32 BlankLineBytes(i32 pixels) const;
    // The bounded forms the line routines use: each line is written only when
    // it lies wholly inside the host frame or the work buffer (and, for
    // copies, is read from inside one of them); other lines are skipped.
    void BlankLines(u8* destination, i32 pixels, i64 lines, u32 rowBytes) const;
    void CopyRows(const u8* source, u32 sourceRowBytes, u8* destination, u32 destinationRowBytes,
                  i64 lines, u32 lineBytes) const;
    void CopyBytes(u8* destination, const u8* source, u64 bytes) const;
    void ZeroBytes(u8* destination, u64 bytes) const;

    // Reads the host buffer's attributes of one frame (row bytes, field
    // offset, data size, data pointer, A6D702CF).
    void ReadHostBuffer(IBuffer* host);
    // Sets the codec-side description on the intermediate buffer.
    void WriteCodecBuffer(IBuffer* intermediate) const;
    // The row bytes of a host line when the host gave 0 (w by geometry).
    u32 ComputedHostRowBytes() const;
};
