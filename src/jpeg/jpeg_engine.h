// CJpegEngine: the JPEG engine's one context object. The codec implementor
// owns one per codec instance. It holds the copies of the negotiated formats,
// the two resolution rasters, the encoder's quantisers and rate-control
// state, the decoder's parser state and tables, the parameter blocks handed
// to the pixel formatters and block transforms, the four transform-library
// objects and the factory that makes them.
//
// Files of the engine:
//   jpeg_engine.cpp          construction, set-ups, setters, error texts
//   jpeg_tables.cpp          ResolutionRasterTable, field-order codes
//   jpeg_encode_tables.cpp   EncodeResolutionTable, base quantisers, Huffman
//                            tables of the encoder, quantiser installation
//   jpeg_frame_writer.cpp    field headers, EncodeFrame, EncodeField, rate control
//   jpeg_block_coder.cpp     Huffman block coder and bit writer
//   jpeg_decoder.cpp         DecodeFrame and the decode side
#pragma once

#include "formats/accepted_formats.h"
#include "formats/comp_info.h"
#include "platform/types.h"
#include "transform/dct/dct_info.h"
#include "transform/dct/fdct_8bit_fast.h"
#include "transform/formatter_info.h"

class CForwardDCT;
class CInverseDCT;
class CDCTInputFormatter;
class CDCTOutputFormatter;
class CTransformFactory;

// ---------------------------------------------------------------------------
// Engine result codes. 0 or a negative code; each has a text (GetErrorText).
using JpegError_t = i32;

enum : JpegError_t {
    kJpegOk = 0,
    kJpegSoiNotFound = -1,
    kJpegInvalidHuffmanCode = -2,
    kJpegInvalidVideoStandard = -3,
    kJpegInvalidVcId = -4,
    kJpegFrameTooLarge = -5,           // also: the frame does not fit the output buffer
    kJpegInputUnaligned = -6,
    kJpegOutputUnaligned = -7,
    kJpegInvalidRowBytes = -8,         // input stride below one picture line
    kJpegInvalidInterFieldGap = -9,    // input shorter than the picture it must hold
    kJpegInvalidOperation = -10,
    kJpegMemoryOperation = -11,
    kJpegThreadingNotSupported = -12,
    kJpegBitStuffing = -13,
    kJpegNotSupported = -14,
    kJpegInvalidFilterFlag = -15,
    kJpegInvalidParameter = -16,
    kJpegHuffmanTableReading = -17,
};

// The texts of codes 0 .. -17, indexed by the negated code, each in a slot of
// 255 bytes filled with zero bytes after the text.
inline constexpr u32 kJpegErrorSlotBytes = 255;
inline constexpr u32 kJpegErrorCount = 18;
extern const char (&JpegErrorTexts)[kJpegErrorCount][kJpegErrorSlotBytes];

// ---------------------------------------------------------------------------
// ResolutionRasterTable: for each compression id its 525-line row and then
// its 625-line row. Ratio names carry a leading "p". The last pair repeats
// id 32 as "TQS70h"; a look-up by id finds the "TQS70" pair first.
struct ResolutionRaster_t {
    u8 vcId;
    char name[11];
    u16 fieldCount;
    u16 width;
    u16 height;
    u16 extraLines;
    u32 signalStandard;     // 2 = 525-line, 8 = 625-line
    u32 targetFieldBytes;   // the encoder's target per field; 0 for TQS-named ids
};

inline constexpr u32 kResolutionRasterCount = 68;
extern const ResolutionRaster_t (&ResolutionRasterTable)[kResolutionRasterCount];

// The first row with this id (the 525-line row of its pair); null when none.
const ResolutionRaster_t* FindResolutionRaster(u32 vcId);

// Id groups.
bool IsSingleFieldId(u32 vcId);            // one field of 243 or 288 lines per frame
bool IsEncodedSingleFieldId(u32 vcId);     // 78, 79, 80, 110, 111, 112, 113
bool IsDecodedWith625Mapping(u32 vcId);    // 32, 33, 48, 50, 51, 52, 72
inline constexpr bool IsRatioNamedId(u32 vcId) { return vcId >= 75; }

// Engine field-order codes: 1 one frame or interleaved fields; 4 and 8 fields
// stored one after the other; 16 first field only; 32 second field only.
// Host values 2, 64, 128, 256, 512 and 1024 are mapped, any other value is
// kept as it is.
struct FieldOrderCodeRow_t {
    u32 hostValue;
    u32 encode625;
    u32 encode525;
    u32 decode625;          // also for the ids decoded with the 625-line mapping
    u32 decode525Full;      // full size
    u32 decode525Reduced;   // half and quarter size
};
inline constexpr u32 kFieldOrderCodeRows = 6;
extern const FieldOrderCodeRow_t FieldOrderCodeTable[kFieldOrderCodeRows];

u32 EncodeFieldOrderCode(u32 hostValue, u32 signalStandard);
u32 DecodeFieldOrderCode(u32 hostValue, bool mapping625, u32 resolution);

// ---------------------------------------------------------------------------
// EncodeResolutionTable: the encoder's 16 rows (base tables in natural order).
struct EncodeResolution_t {
    u32 vcId;               // only the low byte is compared
    u32 targetFieldBytes;
    u32 minScale;           // 1/256
    u32 maxScale;           // not applied by the encoder
    u32 weight;
    u8 lumaBase[64];
    u8 chromaBase[64];
};

inline constexpr u32 kEncodeResolutionCount = 16;
extern const EncodeResolution_t (&EncodeResolutionTable)[kEncodeResolutionCount];

// Base tables of the encoder, natural order.
extern const u8 kBaseLumaK1[64];    // T.81 Table K.1
extern const u8 kBaseChromaK2[64];  // T.81 Table K.2
extern const u8 kBaseChromaK2x[64]; // K.2 with row + column >= 5 set to 255
extern const u8 kBaseLumaL2[64];
extern const u8 kBaseChromaC2[64];
extern const u8 kBaseChromaC2x[64];

// T.81 Annex K Huffman tables K.3 to K.6: 16 code-length counts, then values.
struct HuffmanSpec_t {
    u8 counts[16];
    u8 values[162];
    u32 valueCount;
};
extern const HuffmanSpec_t kHuffmanLumaDC;    // K.3
extern const HuffmanSpec_t kHuffmanChromaDC;  // K.4
extern const HuffmanSpec_t kHuffmanLumaAC;    // K.5
extern const HuffmanSpec_t kHuffmanChromaAC;  // K.6

// Field header templates and sizes (a field's header is 676 bytes).
inline constexpr u32 kFieldHeaderBytes = 676;
inline constexpr u32 kFieldPrefixBytes = 93;   // SOI .. the DQT length
inline constexpr u32 kFieldDhtBytes = 420;
inline constexpr u32 kFieldFrameScanBytes = 33; // SOF0 and SOS
extern const u8 kFieldPrefixTemplate[kFieldPrefixBytes];
extern const u8 (&kFieldDhtSegment)[kFieldDhtBytes];
extern const u8 kFieldFrameScanTemplate[kFieldFrameScanBytes];

// Upper bound of the rate control's quantiser scale (1/256): far above any
// scale that still changes a quantiser (255 x 256), far below the i32 range.
inline constexpr i32 kMaxRateScale = 1 << 20;

// ---------------------------------------------------------------------------
// Decoder tables (the decode side fills and reads them).
struct HuffmanDecodeTable_t {
    u8 cumulativeCounts[17];
    u8 values[256];
    u16 codes[256];
    i16 maxCode[16];
    u16 window[2048];       // DC tables: look-up by the next 11 bits
    u8 level1Length[256];   // AC tables
    u8 level1Value[256];
    u16 level1End;
    u16 level2[256];
    u16 level2End;
    u16 level3[256];
    // By the next 10 bits, where a code and its magnitude bits fit them.
    // AC tables (codes of level 1): bits consumed (1..10) | run << 4 | 0x100
    // for size 0 | the coefficient << 16. DC tables: bits consumed (1..10) |
    // the difference << 16. 0 elsewhere.
    u32 combined[1024];
};

struct FrameComponent_t {
    u8 hSampling;
    u8 vSampling;
    u8 quantSelector;
    u8 dcSelector;
    u8 acSelector;
    i16 dcPredictor;
};

// Huffman code tables of the encoder for one class pair (luminance or
// chrominance). Each entry packs (length << 24) | bits, the bits right-aligned.
struct HuffmanEncodeSet_t {
    u32 dc[4095];           // DC difference -2047 .. 2047 at index d + 2047: code + magnitude bits
    u32 ac[16][16];         // run 0..15, size 0..15: the code of symbol run * 16 + size
    // The same codes moved up by their size, to take the size magnitude bits
    // below them: (code << size) << 5 | (code length + size); 0 for size 0.
    u32 acSized[16][16];
    u32 eob;
    u32 zrl;
};

// ---------------------------------------------------------------------------
class CJpegEngine {
public:
    CJpegEngine();
    ~CJpegEngine();
    CJpegEngine(const CJpegEngine&) = delete;
    CJpegEngine& operator=(const CJpegEngine&) = delete;

    // Set-ups. The implementor calls one of them after it has loaded the two
    // rasters, and then SelectResolution or LoadStoredHeader.
    JpegError_t SetEncodeFormat(const UncompressedFormat_t* formatIn, const CompInfo_t* compInfoIn);
    JpegError_t SetDecodeFormat(const UncompressedFormat_t* formatIn, const CompInfo_t* compInfoIn);

    // Per-frame geometry from the host buffer; always 0.
    JpegError_t SetOutputRowBytes(u32 n);
    JpegError_t SetOutputFieldOffset(u32 n);
    JpegError_t SetInputRowBytes(u32 n);
    JpegError_t SetInputFieldOffset(u32 n);

    JpegError_t SetFilterFlag(i32 v);
    u32 GetFilterFlag() const { return filterFlag; }

    // Bytes per pixel of an uncompressed picture; 0 for an unknown type or space.
    static i32 PixelSizeFactor(u32 componentType, u32 colorSpace);

    void SetLastError(JpegError_t code) { lastError = code; }
    JpegError_t GetLastError() const { return lastError; }
    // Always leaves a terminated text within `length` bytes (nothing for a
    // null buffer or a length of 0); an unknown code gives the empty text.
    // Does not change lastError. Returns 0.
    JpegError_t GetErrorText(JpegError_t code, char* buffer, u32 length) const;

    // --- Encoder ------------------------------------------------------------
    JpegError_t SelectResolution(u32 id);
    // One frame from src into dst; never writes past dst + dstBytes.
    JpegError_t EncodeFrame(const u8* src, u32 srcBytes, u8* dst, u32 dstBytes, u32* outBytes);
    // Bytes of input that a frame of the set-up's picture needs with the
    // current stride and field offset (0 before a set-up).
    u64 RequiredInputBytes() const;

    // Quantisers from the selected row and the current scale.
    void InstallQuantizers();
    // Rate control after a field of `fieldBytes` bytes.
    void UpdateRateControl(u32 fieldBytes);

    // Block coder. Blocks are 64 coefficients in zig-zag order.
    void BuildHuffmanEncodeTables();
    void EncodeLumaBlock(const i16* block);
    void EncodeChromaBlock(const i16* block, u32 component);   // component 1 Cb, 2 Cr
    // Scalar path: quantises with the u16 quantisers while coding.
    // component 0 Y, 1 Cb, 2 Cr.
    void QuantizeAndEncodeBlock(const i16* block, u32 component);
    // The four blocks of a 4:2:2 MCU (Y0, Y1, Cb, Cr, 64 coefficients each)
    // of the encoder's own transform kernel: coefficients in its layout,
    // bit k of nonZero[b] set where zigzag position k of block b is not zero.
    // `bounded`: every coefficient lies within -1024..1024 (no clamp needed).
    void EncodeLayoutMcu(const i16* blocks, const u64* nonZero, bool bounded);
    template <bool Bounded>
    void CodeLayoutMcu(const i16* blocks, const u64* nonZero);
    // Codes a block whose zigzag coefficient k is block[at(k)], bit k - 1 of
    // acNonZero set where AC coefficient k is not zero.
    // Bounded: every AC coefficient lies within -1024..1024.
    template <bool Bounded, class At>
    void CodeNonZero(const i16* block, u64 acNonZero, At at, const HuffmanEncodeSet_t& set, i16* predictor);
    // The same on a copy of the bit buffer held by the caller: `buffer`
    // left-aligned, `room` its free bits (1..64).
    template <bool Bounded, class At>
    void CodeNonZero(const i16* block, u64 acNonZero, At at, const HuffmanEncodeSet_t& set, i16* predictor,
                     u64& buffer, u32& room);
    // Bit writer over [cursor, end). A write that does not fit sets
    // writerOverflow and writes nothing more.
    void BeginBitWriter(u8* cursor, u8* end);
    void AppendBitsWords(u32 bits, u32 count);   // SSE2 path: whole 64-bit words
    void AppendBitsBytes(u32 bits, u32 count);   // scalar path: byte by byte
    // Flush, fill, pad to a multiple of 4 of `frameBytesBefore` + this
    // field's bytes, EOI.
    void EndField(u32 frameBytesBefore, u32 headerBytes);

    // --- Decoder ------------------------------------------------------------
    JpegError_t DecodeFrame(const u8* src, u32 srcBytes, u8* dst, u32 dstBytes);
    // Reads the stored header of a TQS-named resolution and switches the
    // decoder to headerless mode.
    JpegError_t LoadStoredHeader(u32 id);
    // Offset of the first 0xFF in the buffer followed, inside it, by `code`;
    // `length` when there is none.
    static u32 FindMarker(const u8* buffer, u32 length, u8 code);
    // From inputCursor: the next 0xFF followed by a code other than 0x00 and
    // 0xFF (the cursor left on it), or 0xD9 when the data runs out.
    u8 NextMarker();
    void SetupOutputOffsets();
    // Segment readers, entered with inputCursor on the marker's 0xFF.
    JpegError_t ParseSOF();
    JpegError_t ParseSOS();
    JpegError_t ParseDQT();
    JpegError_t ParseDRI();
    JpegError_t ParseAPP0();
    JpegError_t ParseResolutionSegment();
    JpegError_t ParseDht();
    // Codes, largest codes and look-up tables of one table whose counts and
    // values are stored; tableClass 1 DC, any other value AC.
    void BuildHuffmanDecodeTables(u32 id, u32 tableClass);
    // Scan decoders: the fast path and the general path.
    i32 DecodeScanSimd();
    i32 DecodeMcuRowSimd();
    i32 DecodeMcuRowSimd2();
    i32 OutputBlocks(const i16* coefficients, u16* blocks, u8* output, i32 n);
    i32 DecodeScan();
    i32 DecodeDc(i16* block);
    i32 DecodeAc(i16* block);
    i32 DecodeBlock(i16* block);
    i32 DecodeMcu();
    i32 DecodeMcuCoefficients();
    // Starts the general path's bit reader at inputCursor; false when a
    // marker inside the field stands there (the field's data is then empty).
    bool StartGeneralReader();

    // =======================================================================
    // Fields, in order.
    u32 bytesPerPixelOut = 0;
    i32 inputSecondField = 0;
    u32 outputRowBytes = 0;
    u32 inputRowBytes = 0;
    i32 extraLines = 0;
    i16 outputLineRemainder = 0;
    u16 inputRowExcess = 0;
    ResolutionRaster_t raster525 = {};
    ResolutionRaster_t raster625 = {};
    const ResolutionRaster_t* activeRaster = nullptr;
    u16* quantLuma = nullptr;
    u16* quantChroma = nullptr;
    float* quantLumaF = nullptr;
    float* quantChromaF = nullptr;
    u8 weightedRows[kEncodeResolutionCount] = {};
    EncodeResolution_t* encodeResolutions = nullptr;
    u16* idctOrder = nullptr;
    i32 scale = 256;
    i32 minScale = 0;
    i32 maxScale = 0;
    i32 targetFieldBytes = 0;
    u8 fieldEndMarker = 0xD9;
    u32 previousFieldBytes = 0;
    JpegError_t lastError = 0;
    UncompressedFormat_t* format = nullptr;
    CompInfo_t* compInfo = nullptr;
    i32 flagD = 1;
    i32 flagC = 1;
    u32 inputFieldOffset = 0;
    u32 outputFieldOffset = 0;
    u8 headerless = 0;
    u8 geometryPending = 1;

    // Decoder parser state.
    const u8* inputCursor = nullptr;
    i32 inputBytesLeft = 0;
    u8* outputBase = nullptr;
    u32 outputCapacity = 0;
    u8 avi1Found = 0;
    u32 avi1FieldBytes = 0;
    i32 fieldCount = 1;
    u8 secondFieldStarted = 0;
    u8 samplePrecision = 0;
    i16 frameHeight = 0;
    i16 frameWidth = 0;
    i16 mcuRows = 0;
    i16 mcusPerRow = 0;
    u8 componentCount = 0;
    FrameComponent_t components[3] = {};
    i32 extraLinesSaved = 0;
    u8 noLineDrop = 0;
    u8 alternateOrder = 0;       // 1 unless the component order is 1 or 8
    u8 frameDecodePending = 0;   // per-frame decode flag
    i32 linePitch = 0;
    i32 secondFieldOffset = 0;
    i32 halfFieldOffset = 0;
    i32 resolutionShift = 0;
    i32 pixelShift = 0;
    i32 fieldsInterleaved = 0;
    u32 planeClearBytes = 0;
    u64 bitWindow = 0;
    u64 bitWindowNext = 0;
    i16 bitCount = 0;
    u8 pendingStuffedZero = 0;
    u8* scanOutput = nullptr;
    i32 fullRowMcus = 0;

    // Encoder bit writer.
    u64 bitBuffer = 0;           // pending bits, left-aligned
    i32 bitsPending = 0;         // 0 .. 63 (the scalar path leaves 0 .. 7)
    u32 entropyBytes = 0;        // entropy bytes of the field, stuffed zeros included
    u8* writeCursor = nullptr;
    u8* writeEnd = nullptr;
    u8 writerOverflow = 0;

    u32 filterFlag = 0;

    // Decoder tables.
    alignas(16) i16 decodeBlocks[12][64] = {};   // sampleBlocks is decodeBlocks[0..3]
    u16 decodeQuant[4][64] = {};                 // natural order
    alignas(16) u16 permutedQuantStorage[4][64] = {};
    u16* permutedQuant[4] = {};                  // in idctOrder order
    i16 magnitudeTable[2046] = {};
    HuffmanDecodeTable_t dcTables[2] = {};
    HuffmanDecodeTable_t acTables[2] = {};
    alignas(16) i16 coefficientRow[45][4][64] = {};
    // The fast path's samples of up to kBatchMcus MCUs, one formatter slot
    // each, formatted in one call where the formatter writes them as it
    // would one by one (batchFormatting).
    static constexpr i32 kBatchMcus = 8;
    alignas(16) u16 batchSamples[kBatchMcus][512] = {};
    u8 batchFormatting = 0;

    u8 resolutionId = 0;
    EncodeResolution_t* encodeRow = nullptr;

    // Huffman encode tables.
    HuffmanEncodeSet_t lumaCodes = {};
    HuffmanEncodeSet_t chromaCodes = {};
    // Value -1024 .. 1024 at index v + 1024: (size << 24) | bits; +-1024, past
    // the coded range, as +-1023 (the clamp every AC value gets).
    u32 acMagnitude[2049] = {};

    i16 dcPredictors[3] = {};    // Y, Cb, Cr

    CDCTInputFormatter* inputFormatter = nullptr;
    CForwardDCT* forwardDCT = nullptr;
    CInverseDCT* inverseDCT = nullptr;
    CDCTOutputFormatter* outputFormatter = nullptr;
    FormatterInfo_t inputInfo;
    FormatterInfo_t outputInfo;
    DCTInfo_t dctInfo;
    CTransformFactory* factory = nullptr;
    const u8* secondPlaneCursor[2] = {nullptr, nullptr};
    u32 noSSE2 = 0;
    u32 outputPlaneOffset = 0;
    u8 outputPlaneFields = 0;
    u8 singleFieldId = 0;
    u8 forcedUcharOutput = 0;

    // Storage of the in-context tables, on 16-byte boundaries.
    alignas(16) u16 quantLumaStorage[64] = {};
    alignas(16) u16 quantChromaStorage[64] = {};
    alignas(16) float quantLumaFStorage[64] = {};
    alignas(16) float quantChromaFStorage[64] = {};
    alignas(16) u16 idctOrderStorage[64] = {};
    // The encoder's McuBlockBuffer (an MCU slot of eight blocks: the
    // formatters may place blocks anywhere in it).
    alignas(16) i16 encodeBlocks[512] = {};
    // The quantisers of the current field (luma, chroma) in the reciprocal
    // form of the encoder's own transform kernel.
    fdct_fast::QuantReciprocals encodeReciprocals[2] = {};
    // 1 after a successful SetEncodeFormat, 0 after any other set-up;
    // EncodeFrame refuses frames without it and without a selected row.
    u8 encodeReady = 0;

    // Decoder: bounds of the frame's data and output, the general path's bit
    // reader, the fast path's reader flags, table forms and scan bookkeeping.
    const u8* inputStart = nullptr;
    const u8* inputEnd = nullptr;
    u8* frameOutput = nullptr;   // dst after a cleared 2-bit plane
    u8* outputLimit = nullptr;   // dst + dstBytes
    u8 bitByte = 0;
    u8 bitsUsed = 0;
    u8 generalMarker = 0;        // general reader: the code of a marker inside the field that ended its data
    u8 currentDcTable = 0;
    u8 currentAcTable = 0;
    u8 currentQuantTable = 0;
    i32 rowExtraLines = 0;
    u8 readerAtEnd = 0;          // fast reader: only zero bits follow
    u8 readerMarkerFault = 0;    // fast reader: a marker inside the field ended the data
    u8 endOfFieldReader = 0;     // fast reader: gather bytes one by one
    i32 rowFirstMcu = 0;         // index in its row of the first MCU of an OutputBlocks call
    u8 dcFastForm[2] = {};       // 1: the table lies inside the look-up domain of the fast path
    u8 acFastForm[2] = {};
    u8 decodeTableBuilt[2][2] = {};  // [AC 0, DC 1][id]: 1 once the table's forms are built
    u8 frameGeometryRead = 0;    // a SOF0 has been read in this frame
    u8 outputOffsetsFit = 1;     // SetupOutputOffsets: every offset inside 31 bits
    i32 scansDecoded = 0;
    u8 lastScanFast = 0;         // the path of the last scan: 1 fast, 0 general
    // Test seam: 0 the processor check chooses the scan decoder, 1 the fast
    // path (where the scan has its shape), 2 the general path.
    u8 scanPathForTest = 0;
    // Test seam: 1 lets a header-mode frame smaller than the set-up raster,
    // or of one field where the layout has two, decode into the raster's
    // top-left corner instead of being refused (-4); the engine's tests and
    // the decode fuzz target reach the scan decoders with small frames.
    u8 partialFramesForTest = 0;

private:
    // Decoder helpers.
    void EndInputData();
    i32 SegmentLength() const;
    void ConsumeSegment(i32 length);
    JpegError_t ReadHeaderSegments(bool decodeScans);
    JpegError_t DecodeFieldAtSos();
    // The byte after the second field's SOI that follows the first field's
    // EOI found from `from`; nullptr when the frame ends before it.
    const u8* SecondFieldAfter(const u8* from) const;
    JpegError_t DecodeHeaderFrame(const u8* src, u32 srcBytes);
    JpegError_t DecodeHeaderlessFrame(const u8* src, u32 srcBytes);
    JpegError_t CheckFieldGeometry(const u8* fieldBase) const;
    // The 2-bit planes' share before the second field; an offset past 31
    // bits clears outputOffsetsFit.
    void AddToSecondFieldOffset(u32 bytes);
    i32 RunScanDecoder();
    // Fields of the set-up raster (the output layout): 1 or 2.
    i32 LayoutFieldCount() const { return outputInfo.singleField == 0 ? 2 : 1; }
    bool IsFieldEndCode(u8 code) const;
    void RefillWindowBytes();
    void RefillWindow();
    void StartFastReader();
    bool DecodeBlockFast(u64& window, i32& count, i16* block, const HuffmanDecodeTable_t& dc,
                         const HuffmanDecodeTable_t& ac, i16& predictor);
    i32 DecodeMcuRowFast(bool endOfField);
    u32 McuOutputAdvance(u32 phase) const;
    void ScanRowStep(i32 d);
    void EndScan();
    u8 GeneralDataByte(const u8*& p, bool& marker) const;
    u32 PeekBits16() const;
    u32 PeekBits8() const;
    i32 ConsumeBits(u32 n);
    i32 DecodeHuffman(const HuffmanDecodeTable_t& t, u32& value);
    i32 DecodeMcuTo(u8* output, u32 phase);
    void EncodeField(const u8* fieldStart, u8* dst, u32 dstBytes, u32* outBytes, u32 fieldIndex,
                     u32 frameBytesBefore, JpegError_t* result);
    void CopyFormats(const UncompressedFormat_t* formatIn, const CompInfo_t* compInfoIn);
    JpegError_t SelectActiveRaster();
    // The parts of a formatter's parameter block that the two set-ups share.
    void FillFormatterInfo(FormatterInfo_t* info) const;
    void FillDctInfo(u32 singleField);
    // Writes 64 bits: one 8-byte store when none of their bytes is 0xFF and
    // they fit, else byte by byte with stuffing.
    void EmitWordOrBytes(u64 word);
    // Writes the whole bytes of the pending bits, stuffed.
    void FlushWholeBytes();
    // The SSE2 path's coder of one quantised block.
    void CodeQuantisedBlock(const i16* block, const HuffmanEncodeSet_t& set, i16* predictor);
    void PutByteChecked(u8 byte);
};
