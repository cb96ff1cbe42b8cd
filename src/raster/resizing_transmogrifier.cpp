/*
 * Moves picture lines between the host frame and the coded raster, resampling, copying or
 * decimating them on the way, and converts sample types through a line buffer where the codec side
 * works in 8 bits. SetDataFormats picks a pair of member routines from a table and sizes the
 * buffers. For a frame, TransformIn runs first and TransformOut follows a decode; TransformOut
 * ignores its arguments and uses the host pointer, field offset and row bytes that TransformIn
 * left in the members, so the order matters. The line routines share those members, take the
 * vertical offset between the two rasters from TopCount and hand single lines to MapLine.
 */
#include "raster/resizing_transmogrifier.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cstdint>

#include "raster/line_resampler.h"

namespace {

// Compares in 64 bits and narrows last. The callers here pass 0 as the lower bound, so a line
// count that comes out negative becomes 0 and its loop does not run.
i32 Clamp(i64 v, i64 lo, i64 hi) { return i32(v < lo ? lo : v > hi ? hi : v); }

using R = CResizingTransmogrifier;

// --- the routine-pair tables ---------------------------------------------------

enum class TopSign : u8 { Any, Negative, NotNegative };

// One line of a routine-pair table. The columns from fieldOrders to frameLayout are conditions
// that must hold together; the rest is what the match yields. A width of 0 also switches off the
// test on fields, so the fields column means something only beside a real width.
struct PairRow {
    u32 fieldOrders;   // the field-order bits the row serves
    u32 width;         // coded width; 0 for any other
    u32 fields;        // coded fields; 0 for any other
    TopSign top;       // sign of the top offset (352-pixel rows only)
    u32 frameLayout;   // coded frame layout the row is limited to; 0 for any
    R::Routine to;     // both none: the row installs nothing (unless refuse)
    R::Routine from;
    bool converter;    // the sample-type converter may be prepared
    bool refuse;       // the pairing cannot carry the picture: 16
};

// These six groups split the eleven field-order bits 1 to 1024 with no bit in two groups, so rows
// of different groups do not compete and only the order of rows inside a group matters.
constexpr u32 kFields = 4 | 8;
constexpr u32 kInterleaved = 1 | 2;
constexpr u32 kFrame = 64;
constexpr u32 kFrameHalves = 128 | 256;
constexpr u32 kOneField = 16 | 32;
constexpr u32 kFrameField = 512 | 1024;

// Full size. The rows limited to a frame layout refuse pairings whose data
// cannot match: a one-field 720-pixel frame-layout raster is already reduced
// for one-field hosts by the engine's own set-up, and the routines of the
// single-field 720-pixel rasters with frame codes expect reduced data. The
// frame codes 512 and 1024 with two coded fields are refused too. The frame
// codes 64, 128 and 256 on a one-field 720-pixel single-field raster carry the
// engine's 8-bit picture, which the converter step turns into the host's
// samples.
const PairRow kFullSize[] = {
    {kFields, 352, 1, TopSign::Negative, 0, &R::Resample720To352, &R::Resample352To720, true, false},
    {kFields, 352, 1, TopSign::NotNegative, 0, &R::Resample720To352Alt2, &R::Resample352To720Alt2, true, false},
    {kFields, 288, 1, TopSign::Any, 0, &R::Resample720To288, &R::Resample288To720, true, false},
    {kFields, 720, 1, TopSign::Any, 0, &R::CopyToCodecLines, &R::CopyFromCodecLines, true, false},
    {kFields, 720, 2, TopSign::Any, 0, &R::CopyFieldsToCodec, &R::CopyFieldsFromCodec, false, false},
    {kFields, 0, 0, TopSign::Any, 0, nullptr, nullptr, false, false},
    {kInterleaved, 352, 1, TopSign::Negative, 0, &R::Resample720To352Interleaved, &R::Resample352To720Doubled, true, false},
    {kInterleaved, 352, 1, TopSign::NotNegative, 0, &R::Resample720To352Alt, &R::Resample352To720Alt, true, false},
    {kInterleaved, 288, 1, TopSign::Any, 0, &R::Resample720To288Interleaved, &R::Resample288To720Doubled, true, false},
    {kInterleaved, 720, 1, TopSign::Any, 0, &R::CopyToCodecLinesInterleaved, &R::CopyFromCodecLinesDoubled, true, false},
    {kInterleaved, 720, 2, TopSign::Any, 0, &R::CopyInterleavedToCodec, &R::CopyInterleavedFromCodec, false, false},
    {kInterleaved, 0, 0, TopSign::Any, 0, nullptr, nullptr, false, false},
    {kFrame, 352, 1, TopSign::Negative, 0, &R::Resample720To352Interleaved, &R::Resample352To720Doubled, true, false},
    {kFrame, 352, 1, TopSign::NotNegative, 0, &R::Resample720To352Alt, &R::Resample352To720Alt, true, false},
    {kFrame, 288, 1, TopSign::Any, 0, &R::Resample720To288Interleaved, &R::Resample288To720Doubled, true, false},
    {kFrame, 720, 1, TopSign::Any, DF_FrameLayout_SingleField, &R::CopyFrameToCodec, &R::CopyFrameFromCodec, true, false},
    {kFrame, 0, 0, TopSign::Any, 0, &R::CopyFrameToCodec, &R::CopyFrameFromCodec, false, false},
    {kFrameHalves, 352, 1, TopSign::Negative, 0, &R::Resample720To352, &R::Resample352To720, true, false},
    {kFrameHalves, 352, 1, TopSign::NotNegative, 0, &R::Resample720To352Alt2, &R::Resample352To720Alt2, true, false},
    {kFrameHalves, 288, 1, TopSign::Any, 0, &R::Resample720To288, &R::Resample288To720, true, false},
    {kFrameHalves, 720, 1, TopSign::Any, DF_FrameLayout_SingleField, &R::CopyFrameFieldsToCodec, &R::CopyFrameFieldsFromCodec, true, false},
    {kFrameHalves, 0, 0, TopSign::Any, 0, &R::CopyFrameFieldsToCodec, &R::CopyFrameFieldsFromCodec, false, false},
    {kOneField, 352, 1, TopSign::Any, 0, &R::Resample720To352, &R::Resample352To720, true, false},
    {kOneField, 288, 1, TopSign::Any, 0, &R::Resample720To288, &R::Resample288To720, true, false},
    {kOneField, 720, 1, TopSign::Any, DF_FrameLayout_FullFrame, nullptr, nullptr, false, true},
    {kOneField, 720, 1, TopSign::Any, 0, &R::CopyToCodecLines, &R::CopyFromCodecLines, true, false},
    {kOneField, 720, 2, TopSign::Any, 0, &R::SetSingleFieldCodecBuffer, &R::CopySingleFieldFromCodec, false, false},
    {kOneField, 0, 0, TopSign::Any, 0, nullptr, nullptr, false, false},
    {kFrameField, 352, 1, TopSign::Any, 0, &R::Resample720To352, &R::Resample352To720, true, false},
    {kFrameField, 288, 1, TopSign::Any, 0, &R::Resample720To288, &R::Resample288To720, true, false},
    {kFrameField, 720, 1, TopSign::Any, DF_FrameLayout_SingleField, nullptr, nullptr, false, true},
    // A frame of two coded fields does not fit the half of a field that
    // the one-field pair describes for the frame codes.
    {kFrameField, 720, 2, TopSign::Any, 0, nullptr, nullptr, false, true},
    {kFrameField, 0, 0, TopSign::Any, 0, &R::SetSingleFieldCodecBuffer, &R::CopySingleFieldFromCodec, false, false},
};

// Half and quarter size. The engine decodes a two-coded-field frame into
// one field (for the frame codes too), a one-picture frame (frame layout 1)
// into the whole picture at reduced height (for the one-field codes too),
// and a one-field 720-pixel frame (frame layout 4) at full size (for every
// code): those pairings take the pair of the picture the decode gives.
const PairRow kHalfSize[] = {
    {kOneField, 352, 1, TopSign::Negative, 0, &R::ComputeLineSizes, &R::Resample352To360, false, false},
    {kOneField, 352, 1, TopSign::NotNegative, 0, &R::ComputeLineSizes, &R::Resample352To360Alt, false, false},
    {kOneField, 288, 1, TopSign::Any, 0, &R::ComputeLineSizes, &R::Resample288To360, false, false},
    {kOneField, 720, 1, TopSign::Any, DF_FrameLayout_FullFrame, &R::SetHalfSizeFrameCodecBuffer, &R::CopyHalfSizeFrameFromCodec, false, false},
    {kOneField, 720, 1, TopSign::Any, 0, &R::ComputeLineSizes, &R::Decimate720To360, false, false},
    {kOneField, 0, 0, TopSign::Any, 0, &R::SetHalfSizeCodecBuffer, &R::CopyHalfSizeFromCodec, false, false},
    {kFrameField, 352, 1, TopSign::Negative, 0, nullptr, nullptr, false, true},
    {kFrameField, 352, 1, TopSign::NotNegative, 0, &R::ComputeLineSizes, &R::Resample352To360Alt, false, false},
    {kFrameField, 288, 1, TopSign::Any, 0, &R::ComputeLineSizes, &R::Resample288To360, false, false},
    {kFrameField, 720, 1, TopSign::Any, DF_FrameLayout_SingleField, &R::ComputeLineSizes, &R::Decimate720To360, false, false},
    {kFrameField, 720, 2, TopSign::Any, 0, &R::SetHalfSizeCodecBuffer, &R::CopyHalfSizeFromCodec, false, false},
    {kFrameField, 0, 0, TopSign::Any, 0, &R::SetHalfSizeFrameCodecBuffer, &R::CopyHalfSizeFrameFromCodec, false, false},
};

// Has the same conditions in the same order as the half-size table, so a change to one usually
// concerns the other. For example, a 352-pixel one-field raster with top offset -3 gets
// Resample352To180 for code 16 but is refused for code 512, while offset 0 gives both codes the
// Alt routine.
const PairRow kQuarterSize[] = {
    {kOneField, 352, 1, TopSign::Negative, 0, &R::ComputeLineSizes, &R::Resample352To180, false, false},
    {kOneField, 352, 1, TopSign::NotNegative, 0, &R::ComputeLineSizes, &R::Resample352To180Alt, false, false},
    {kOneField, 288, 1, TopSign::Any, 0, &R::ComputeLineSizes, &R::Resample288To180, false, false},
    {kOneField, 720, 1, TopSign::Any, DF_FrameLayout_FullFrame, &R::SetQuarterSizeFrameCodecBuffer, &R::CopyQuarterSizeFrameFromCodec, false, false},
    {kOneField, 720, 1, TopSign::Any, 0, &R::ComputeLineSizes, &R::Resample720To180, false, false},
    {kOneField, 0, 0, TopSign::Any, 0, &R::SetQuarterSizeCodecBuffer, &R::CopyQuarterSizeFromCodec, false, false},
    {kFrameField, 352, 1, TopSign::Negative, 0, nullptr, nullptr, false, true},
    {kFrameField, 352, 1, TopSign::NotNegative, 0, &R::ComputeLineSizes, &R::Resample352To180Alt, false, false},
    {kFrameField, 288, 1, TopSign::Any, 0, &R::ComputeLineSizes, &R::Resample288To180, false, false},
    {kFrameField, 720, 1, TopSign::Any, DF_FrameLayout_SingleField, &R::ComputeLineSizes, &R::Resample720To180, false, false},
    {kFrameField, 720, 2, TopSign::Any, 0, &R::SetQuarterSizeCodecBuffer, &R::CopyQuarterSizeFromCodec, false, false},
    {kFrameField, 0, 0, TopSign::Any, 0, &R::SetQuarterSizeFrameCodecBuffer, &R::CopyQuarterSizeFrameFromCodec, false, false},
};

// Returns the first row whose conditions all hold, so a narrow row must stand above the broader
// one it is an exception to. With order 4, width 720 and two coded fields, the scan passes the
// 352, 288 and one-field 720 rows and stops at the CopyFields pair. With order 6 the bit test
// gives 6 & 5 = 4, which is not zero, so a combined code finds nothing.
template <size_t N>
const PairRow* FindPair(const PairRow (&table)[N], u32 fieldOrder, u32 width, u32 fields,
                        i32 topOffset, u32 frameLayout) {
    // Only the eleven single-bit codes have rows.
    if (fieldOrder == 0 || (fieldOrder & (fieldOrder - 1)) != 0 || fieldOrder > 1024) return nullptr;
    for (const PairRow& row : table) {
        if ((row.fieldOrders & fieldOrder) == 0) continue;
        if (row.width != 0 && (row.width != width || row.fields != fields)) continue;
        // An offset of exactly 0 counts as NotNegative, so for a 352-pixel raster the two signs
        // cover every offset between them.
        if (row.top == TopSign::Negative && topOffset >= 0) continue;
        if (row.top == TopSign::NotNegative && topOffset < 0) continue;
        if (row.frameLayout != 0 && row.frameLayout != frameLayout) continue;
        return &row;
    }
    // Reached, for example, by order 4 at half size, since the reduced-size tables have rows for
    // the one-field and frame-field codes only. That differs from finding a row with null
    // routines: the caller refuses the first with 16 but accepts the second with nothing
    // installed.
    return nullptr;
}

}  // namespace

// --- lines: resampled, copied or decimated ----------------------------------------

#define RESIZING_MAP(name, filterTable, fromWidth, toWidth) \
    const CResizingTransmogrifier::LineMap name = {CResizingTransmogrifier::LineMap::Resample, &filterTable, fromWidth, toWidth}

// Starting with configured at 0 makes both transforms return 39 until SetDataFormats has
// succeeded. The null lineBuffer lets the first realloc act as a plain allocation. The converter
// is owned by this object and lives as long as it does.
CResizingTransmogrifier::CResizingTransmogrifier()
    : toCodecRoutine(nullptr),
      fromCodecRoutine(nullptr),
      lineBuffer(nullptr),
      alignedLineBuffer(nullptr),
      lineBufferReady(0),
      lineBufferSize(0),
      converterActive(0),
      converter(new ComponentTypeConverter),
      convertToRgb(0),
      configured(0) {}

// The line buffer came from realloc and goes back through free, while the converter came from new.
// alignedLineBuffer points inside the same block and must not be released itself.
CResizingTransmogrifier::~CResizingTransmogrifier() {
    std::free(lineBuffer);
    lineBuffer = nullptr;
    delete converter;
    converter = nullptr;
}

// Sizes the line buffer and raises both flags that the transforms test, so a successful call also
// switches the converter step on. The caller sets lineBufferSize itself; on failure everything
// about the buffer is reset together, so that no flag claims a block that is gone.
bool CResizingTransmogrifier::ReallocateLineBuffer(u32 bytes) {
    void* block = std::realloc(lineBuffer, size_t(bytes) + 16);
    if (block == nullptr) {
        // A failed realloc leaves the old block allocated, so it has to be freed here or it would
        // leak.
        std::free(lineBuffer);
        lineBuffer = nullptr;
        alignedLineBuffer = nullptr;
        lineBufferReady = 0;
        lineBufferSize = 0;
        converterActive = 0;
        return false;
    }
    lineBuffer = block;
    // Rounds down to a multiple of 16 and adds 16, so the result lies 1 to 16 bytes into the
    // block, which the 16 extra bytes pay for. A block at 0x1008 gives 0x1010, and one already
    // aligned at 0x1000 gives 0x1010 too. It must be worked out anew after each realloc, because
    // the block may have moved.
    alignedLineBuffer =
        reinterpret_cast<u8*>((reinterpret_cast<std::uintptr_t>(block) & ~std::uintptr_t(15)) + 16);
    lineBufferReady = 1;
    converterActive = 1;
    return true;
}

// Returns 0 on success, otherwise a code: 40 for differing signal standards, 17 for an unsuitable
// raster geometry, 13 for an unknown resolution, 2 for lack of memory, 16 for a pairing with no
// usable routines or layout and 23 for a decode that would need the missing converter step.
// configured drops to 0 first and rises on the last step, so after an early return frames are
// refused instead of running on half-changed members.
u32 CResizingTransmogrifier::SetDataFormats(const HostFormats_t& formats, CodecOperation_t op) {
    configured = 0;
    const u32 read = TakeDataFormats(formats);
    if (read != 0) return read;
    operation = op;
    // Measured while the members still hold the formats as they were read. The RGB branch further
    // down rewrites the host's colour space, order and type, so the size is checked again at the
    // end against the buffer allocated from this value.
    const u64 S = CodedRasterBytes() + 256;
    if (hostSignalStandard != codecSignalStandard) return 40;
    const u32 coded = CheckCodedRaster();
    if (coded != 0) return coded;

    const PairRow* row = nullptr;
    // Pass-through leaves row null and mapped false, so the table look-up, the converter set-up
    // and the final size check below are all skipped for it.
    if (hostRasterGeometry == DF_RasterGeometry_PassThrough) {
        toCodecRoutine = &CTransmogrifier::PassThrough;
        fromCodecRoutine = &CTransmogrifier::PassThroughOut;
    } else {
        if (hostRasterGeometry != DF_RasterGeometry_ActiveOnly &&
            hostRasterGeometry != DF_RasterGeometry_WithExtraLines)
            return 17;
        if (!AllocateWorkBuffer(S)) return 2;
        if (hostRasterGeometry == DF_RasterGeometry_WithExtraLines) {
            if (hostRaster.hasExtraLines == 0) {
                hostExtraLines = 0;
                return 17;
            }
            hostExtraLines = hostRaster.extraLines;
        } else {
            hostExtraLines = 0;
        }
        // This is TopCount() with the sign turned. With the first stored line at 20, the first
        // active line at 23 and no adjustment, it is -3, meaning three coded rows lie above the
        // picture. The rows marked Negative therefore serve routines that blank rows at the top,
        // and the NotNegative ones serve routines that skip host lines.
        const i32 topOffset = i32(codecFirstStoredLine1 - hostRaster.firstActiveLine1 - codecLineAdjust1);
        switch (u32(hostResolution)) {
            case 1: row = FindPair(kFullSize, hostFieldOrder, codecBufferWidth, codecFieldCount, topOffset, codecFrameLayout); break;
            case 2: row = FindPair(kHalfSize, hostFieldOrder, codecBufferWidth, codecFieldCount, topOffset, codecFrameLayout); break;
            case 4: row = FindPair(kQuarterSize, hostFieldOrder, codecBufferWidth, codecFieldCount, topOffset, codecFrameLayout); break;
            default: return 13;
        }
        if (row == nullptr || row->refuse) return 16;
        // Half- and quarter-size pictures come only out of a decode: their
        // to-codec routines describe a reduced raster that no host line fills.
        if (hostResolution != DF_Resolution_Full && operation == CodecOperation_Encode) return 16;
        // A row without routines leaves none installed: frames are refused
        // rather than run through a pair chosen for another format.
        toCodecRoutine = row->to;
        fromCodecRoutine = row->from;
    }

    // Clears what an earlier set-up left behind. The old line buffer block may still be allocated,
    // but it was sized for another format; with the ready flag at 0 the code below must size it
    // again before the converter counts as active.
    converterActive = 0;
    lineBufferReady = 0;
    convertToRgb = 0;
    // The line buffer holds the host picture: one field for the one-field
    // codes 16 and 32 (whose raster rows count the two fields of the signal).
    const u32 hostFields =
        (hostFieldOrder == 16 || hostFieldOrder == 32) ? 1 : hostRaster.fieldCount;
    const bool mapped = hostRasterGeometry != DF_RasterGeometry_PassThrough;
    // The engine decodes the 288- and 352-pixel resolutions, ratio-named and
    // TQS-named alike, and the one-field 720-pixel rasters of one field per
    // frame (the TQS-named ones), into 8-bit samples (8-bit YCbCr for an RGB
    // host) where it does not write the host's raster itself: the converter
    // turns that picture into RGB or into the host's sample type. A routine
    // pair without the converter step cannot carry it, and such a pair is
    // refused rather than left to give 8-bit samples in a wider layout.
    const bool engineGivesYcbcr = SingleFieldRaster();
    // The split-plane type does not count as another layout on a decode: the from-codec routines
    // zero its 2-bit plane and write 8-bit lines after it, so no converter is needed to reach it.
    const bool hostLayoutIsOther = hostColorSpace == DF_ColorSpace_RGB ||
                                   (hostComponentType != DF_ComponentType_UChar &&
                                    hostComponentType != DF_ComponentType_10Bit_2_8);
    if (mapped && engineGivesYcbcr && hostLayoutIsOther && operation == CodecOperation_Decode &&
        (row == nullptr || !row->converter))
        return 23;
    // For an RGB host the line buffer holds 8-bit YCbCr, and ConvertHostFrame later passes
    // convertToRgb to the converter to produce the host's pixels.
    if (mapped && engineGivesYcbcr && hostColorSpace == DF_ColorSpace_RGB && operation == CodecOperation_Decode) {
        convertToRgb = 1;
        lineBufferSize = ComputeRowBytes(hostRaster.width, 4, 1, 2) *
                         (hostRaster.lines + hostExtraLines) * hostFields;
        if (!ReallocateLineBuffer(lineBufferSize)) return 2;
        // The converter must get the host's own colour space, order and type before the next three
        // assignments replace them with the 8-bit YCbCr the line routines work in. After that the
        // real host type survives only in the converter.
        converter->SetParameters(1, hostComponentType, hostColorSpace, hostComponentOrder,
                                 hostFieldOrder, hostRaster.width);
        hostColorSpace = DF_ColorSpace_YCbCr601;
        hostComponentOrder = DF_ColorComponentOrder_CbY0CrY1;
        hostComponentType = DF_ComponentType_UChar;
    }
    // Read after the RGB branch, so for an RGB decode this is already the 8-bit type.
    const u32 type = hostComponentType;
    const bool convertible = type == 4 || type == 8 || type == 16 || type == 1024 ||
                             (type == 64 && operation == CodecOperation_Encode);
    // The same rasters are the only ones the engine codes from and decodes
    // into 8-bit samples whatever the host's type: for every other raster it
    // works in the host's own layout, which the routines then carry as it is.
    // The copy routines of these rows carry no 2-bit plane onto the coded
    // raster: for every other raster a split-plane encode is refused.
    if (row != nullptr && row->converter && mapped && !engineGivesYcbcr && type == DF_ComponentType_10Bit_2_8 &&
        operation == CodecOperation_Encode)
        return 16;
    // The test on lineBufferReady keeps this block from setting the converter a second time after
    // the RGB branch has done so. The direction follows the operation: host type to 8-bit for an
    // encode, 8-bit to host type for a decode.
    if (row != nullptr && row->converter && mapped && convertible && engineGivesYcbcr && lineBufferReady == 0) {
        // One gapless 8-bit row times the lines of the host picture. With a row of 1440 bytes, 240
        // lines, no extra lines and 2 fields this gives 1440 * 480 = 691200 bytes.
        // ConvertedHostFrame divides this size back into rows, so the two must be changed
        // together.
        lineBufferSize = ComputeRowBytes(hostRaster.width, hostColorSpace, 1, hostComponentOrder) *
                         (hostRaster.lines + hostExtraLines) * hostFields;
        if (!ReallocateLineBuffer(lineBufferSize)) return 2;
        if (operation == CodecOperation_Encode)
            converter->SetParameters(hostComponentType, 1, hostColorSpace, hostComponentOrder,
                                     hostFieldOrder, hostRaster.width);
        else
            converter->SetParameters(1, hostComponentType, hostColorSpace, hostComponentOrder,
                                     hostFieldOrder, hostRaster.width);
    }
    // The routines describe the coded raster in the layout they now work
    // in: it must be a layout with lines, inside the work buffer.
    if (mapped) {
        // The 256 spare bytes match those added when the work buffer was requested, so a layout
        // that grew through the changes above is refused here instead of being written past the
        // end.
        const u64 described = CodedRasterBytes();
        if (described == 0 || described + 256 > workBufferSize) return 16;
    }
    configured = 1;
    return 0;
}

// --- frame transforms ---------------------------------------------------------------

u32 CResizingTransmogrifier::TransformIn(IBuffer* host, IBuffer* intermediate) {
    // On an encode this converts and maps the picture into the work buffer. On a decode the
    // routines of this class merely describe the work buffer, so that the engine has a place to
    // decode into; the picture lines move later, in TransformOut.
    if (configured == 0) return 39;
    if (host == nullptr || intermediate == nullptr) return 1;
    ReadHostBuffer(host);
    if (converterActive == 1) {
        if (lineBufferReady == 0 || converter == nullptr) return 39;
        // The host frame's rows lie at the host's row bytes (0: gapless) and
        // its second block where the field offset puts it. Any other layout
        // than one run of gapless rows is converted row by row, and the frame
        // must hold every row where that layout puts it.
        const u32 frameLine = HostFrameLineBytes();
        // Kept in its own member because hostRowBytes is reset below and from then on means the
        // 8-bit rows. ConvertHostFrame needs the frame's real row bytes, also when TransformOut
        // calls it after the decode.
        hostFrameRowBytes = hostRowBytes != 0 ? hostRowBytes : frameLine;
        const HostFrame frame = ConvertedHostFrame();
        if (!frame.oneRun) {
            if (hostData == nullptr || frameLine == 0 || frame.line8 == 0 || hostFrameRowBytes < frameLine)
                return 1;
            if (frame.bytes > hostDataSize) return 1;
        }
        if (operation == CodecOperation_Encode) {
            const u32 r = ConvertHostFrame(false);
            if (r != 0) return r;
            // From here on the to-codec routine reads the converted picture instead of the
            // caller's frame. On a decode hostData stays on the caller's frame, since TransformOut
            // still has to find it there.
            hostData = alignedLineBuffer;
            hostDataSize = lineBufferSize;
            // The line buffer holds the picture without the host's gap.
            hostFieldOffset = 0;
        }
        // The routines now see 8-bit samples. HostFrameLineBytes therefore asks the converter for
        // the host's type and not this member. Setting the row bytes to 0 makes the next step
        // compute them, which has to come after the type has changed.
        hostComponentType = DF_ComponentType_UChar;
        hostRowBytes = 0;
    }
    if (hostRowBytes == 0) hostRowBytes = ComputedHostRowBytes();
    if (toCodecRoutine == nullptr) return 39;
    const bool passThrough = toCodecRoutine == static_cast<Routine>(&CTransmogrifier::PassThrough);
    // The host frame must hold what the routines address (on a decode through
    // the converter they address the line buffer, which always does).
    if (!passThrough && (converterActive == 0 || operation == CodecOperation_Encode)) {
        const u32 r = CheckHostBuffer();
        if (r != 0) return r;
    }
    u32 result = 0;
    try {
        (this->*toCodecRoutine)();
    } catch (...) {
        // An exception from the routine becomes code 41 and does not leave the method. The codec
        // buffer is still written afterwards, so a caller must go by the return value.
        result = 41;
    }
    WriteCodecBuffer(intermediate);
    return result;
}

// Runs the from-codec routine on the decoded work buffer. With the converter active the routine
// writes 8-bit lines into the line buffer, and a second step converts them into the caller's
// frame; without it the routine writes straight into that frame.
u32 CResizingTransmogrifier::TransformOut(IBuffer*, IBuffer*) {
    if (configured == 0 || fromCodecRoutine == nullptr) return 39;
    u8* savedData = hostData;
    const u32 savedSize = hostDataSize;
    const u32 savedOffset = hostFieldOffset;
    if (converterActive == 1) {
        if (lineBufferReady == 0 || converter == nullptr) return 39;
        // Recomputes both row sizes for 8-bit samples, replacing what TransformIn set. The RGB
        // case names its YCbCr layout outright, and the other case takes the host's colour space
        // and order, which the converter leaves unchanged.
        if (convertToRgb == 1) {
            codecRowBytes = ComputeRowBytes(codecBufferWidth, 4, 1, 2);
            hostRowBytes = ComputeRowBytes(hostRaster.width, 4, 1, 2);
        } else {
            codecRowBytes = ComputeRowBytes(codecBufferWidth, hostColorSpace, 1, hostComponentOrder);
            hostRowBytes = ComputeRowBytes(hostRaster.width, hostColorSpace, 1, hostComponentOrder);
        }
        hostComponentType = DF_ComponentType_UChar;
        hostData = alignedLineBuffer;
        hostDataSize = lineBufferSize;
        // The line buffer holds its two blocks without a gap, so the host's field offset must be 0
        // while the routine runs and is put back afterwards.
        hostFieldOffset = 0;
    }
    u32 result = 0;
    try {
        (this->*fromCodecRoutine)();
    } catch (...) {
        result = 41;
    }
    if (converterActive == 1) {
        // The caller's pointer, size and offset must be back before the conversion, because
        // ConvertHostFrame takes its destination from them.
        hostData = savedData;
        hostDataSize = savedSize;
        hostFieldOffset = savedOffset;
        const u32 r = ConvertHostFrame(true);
        // The conversion also runs after a failed routine, but the first error is the one
        // reported.
        if (result == 0) result = r;
    }
    return result;
}

// Bytes of one gapless row in the host's own sample type. The host is the converter's source on an
// encode and its destination on a decode.
u32 CResizingTransmogrifier::HostFrameLineBytes() const {
    const u32 type = operation == CodecOperation_Encode ? converter->sourceType : converter->destinationType;
    return ComputeRowBytes(hostRaster.width, converter->colorSpace, type, converter->componentOrder);
}

// Works out how the caller's frame is laid out, for the checks in TransformIn and the loops in
// ConvertHostFrame. hostFrameRowBytes must be set before the call. With 691200 line buffer bytes,
// 1440-byte rows and two blocks, rows is 240; at 1920 host bytes per row and a field offset of 512
// the frame needs 2 * 460800 + 512 = 922112 bytes.
CResizingTransmogrifier::HostFrame CResizingTransmogrifier::ConvertedHostFrame() const {
    HostFrame f;
    f.line8 = ComputeRowBytes(hostRaster.width, hostColorSpace, 1, hostComponentOrder);
    f.frameLine = HostFrameLineBytes();
    const u32 order = hostFieldOrder;
    f.blocks = (order == 4 || order == 8 || order == 128 || order == 256) ? 2 : 1;
    f.rows = f.line8 != 0 ? lineBufferSize / f.line8 / f.blocks : 0;
    // Split planes (encode only): each block begins with its 2-bit plane.
    f.split = operation == CodecOperation_Encode && converter->sourceType == DF_ComponentType_10Bit_2_8;
    f.plane = f.split ? u64(hostRaster.width / 2) * f.rows : 0;
    f.blockBytes = f.plane + u64(f.rows) * hostFrameRowBytes;
    f.bytes = f.blocks * f.blockBytes + (f.blocks - 1) * u64(hostFieldOffset);
    // One run means nothing lies between rows or blocks. A field offset does not spoil it for a
    // one-block frame, where there is no second block to shift.
    f.oneRun = hostFrameRowBytes == f.frameLine && (f.blocks == 1 || hostFieldOffset == 0);
    return f;
}

// Converts between the caller's frame and the line buffer, into the frame when intoHost is true. A
// frame without gaps goes through in one call, any other row by row so that the padding between
// rows is neither read as picture nor overwritten. The first row that fails ends the work and
// gives the result; rows before it stay converted.
u32 CResizingTransmogrifier::ConvertHostFrame(bool intoHost) {
    const HostFrame f = ConvertedHostFrame();
    if (f.oneRun) {
        // The converter's own layout: the whole picture in one call, given the
        // bytes of the picture (the host buffer may be longer).
        const u32 hostBytes = u32(std::min<u64>(hostDataSize, f.bytes));
        return intoHost ? converter->Convert(alignedLineBuffer, lineBufferSize, hostData, hostBytes, convertToRgb)
                        : converter->Convert(hostData, hostBytes, alignedLineBuffer, lineBufferSize, 0);
    }
    // TransformIn checked that the frame holds every row of this layout.
    for (u32 b = 0; b < f.blocks; ++b) {
        // The host block start counts the gap and skips the 2-bit plane, while the line buffer has
        // neither. With 240 rows of 1920 bytes and an offset of 512, block 1 starts at 461312 in
        // the frame but, at 1440 bytes per row, at 345600 in the line buffer.
        u8* block = hostData + b * (f.blockBytes + hostFieldOffset) + f.plane;
        u8* eightBlock = alignedLineBuffer + u64(b) * f.rows * f.line8;
        for (u32 r = 0; r < f.rows; ++r) {
            u8* host = block + u64(r) * hostFrameRowBytes;
            u8* eight = eightBlock + u64(r) * f.line8;
            if (f.split) {
                // A split-plane row into 8 bits is its 8-bit samples, as the
                // converter takes them from a whole picture.
                std::memcpy(eight, host, f.line8);
                continue;
            }
            const u32 result = intoHost ? converter->Convert(eight, f.line8, host, f.frameLine, convertToRgb)
                                        : converter->Convert(host, f.frameLine, eight, f.line8, 0);
            if (result != 0) return result;
        }
    }
    return 0;
}

// --- shared pieces of the line routines -------------------------------------------------

i32 CResizingTransmogrifier::TopCount() const {
    return i32(hostRaster.firstActiveLine1 + codecLineAdjust1 - codecFirstStoredLine1);
}

// A unit is one contiguous block of host lines. The codes 128 and 256 put two halves into one
// raster, so their counts are halved, and 480 lines become 240 per unit; for the other codes the
// raster's own count is used.
u32 CResizingTransmogrifier::UnitExtraLines() const {
    return (hostFieldOrder == 128 || hostFieldOrder == 256) ? hostExtraLines / 2 : hostExtraLines;
}

u32 CResizingTransmogrifier::UnitLines() const {
    return (hostFieldOrder == 128 || hostFieldOrder == 256) ? hostRaster.lines / 2 : hostRaster.lines;
}

// Two bits for each of the two samples of a pixel make half a byte, hence width / 2 bytes per
// line. A unit of 240 lines at 720 pixels has a plane of 360 * 240 = 86400 bytes. The result is 0
// for types without split planes.
u32 CResizingTransmogrifier::HostPlaneBytes() const {
    if (hostComponentType != DF_ComponentType_10Bit_2_8) return 0;
    return (hostRaster.width / 2) * (UnitExtraLines() + UnitLines());
}

// Steps over the whole first unit, its plane included, and the gap behind it. For split planes the
// result is the start of the second unit's plane, not of its lines.
u8* CResizingTransmogrifier::SecondUnit() const {
    return hostData + HostPlaneBytes() + u64(UnitExtraLines() + UnitLines()) * hostRowBytes +
           hostFieldOffset;
}

// Writes to the host frame, so it belongs to the from-codec direction. The 8-bit lines carry no
// low bits, and zeroing the plane keeps old bytes in the frame from being taken for them. Only the
// first unit's plane is cleared; the caller fills the second unit.
u8* CResizingTransmogrifier::HostLinesAfterPlanes(u32) const {
    if (hostComponentType != DF_ComponentType_10Bit_2_8) return hostData;
    ZeroBytes(hostData, HostPlaneBytes());
    return hostData + HostPlaneBytes();
}

// Unlike the host's planes, which stand before each unit, this takes a single plane for the lines
// of all coded fields. The width is rounded down to even because two pixels share a byte.
const u8* CResizingTransmogrifier::CodedLinesAfterPlane() const {
    if (hostComponentType != DF_ComponentType_10Bit_2_8) return codecData;
    return codecData + u64((codecBufferWidth & ~1u) / 2) * codecFieldCount * codecBufferHeight;
}

// Points the codec members at the work buffer, in the layout the host members describe at that
// moment. The to-codec routines of this class call it first, since their loops take codecData and
// codecRowBytes from it.
void CResizingTransmogrifier::DescribeCodedRaster() {
    codecData = workBuffer;
    codecRowBytes = ComputeRowBytes(codecBufferWidth, hostColorSpace, hostComponentType, hostComponentOrder);
    codecFieldOffset = 0;
    // A split-plane picture holds its 2-bit plane before the lines.
    const u64 plane = hostComponentType == DF_ComponentType_10Bit_2_8
                          ? u64((codecBufferWidth & ~1u) / 2) * codecFieldCount * codecBufferHeight
                          : 0;
    codecDataSize = u32(u64(codecFieldCount) * codecBufferHeight * codecRowBytes + plane);
    codecA6D702CF = tlkFalse;
}

// Carries one line in either direction. A line to be resampled or decimated that would leave the
// known buffers is skipped whole, and its destination keeps what it held.
void CResizingTransmogrifier::MapLine(const LineMap& map, const u8* source, u8* destination) const {
    const bool ycbcr = hostColorSpace == DF_ColorSpace_YCbCr601 || hostColorSpace == DF_ColorSpace_YCbCr709;
    switch (map.kind) {
        case LineMap::Copy:
            // The length is the coded row's, not the host stride, so padding behind a host line is
            // left alone.
            CopyBytes(destination, source, codecRowBytes);
            return;
        case LineMap::Decimate: {
            // The host's width is the reduced one, so the source must hold twice as many pixels:
            // 360 here means 720 read.
            const u32 pixels = hostRaster.width;
            if (ycbcr) {
                const u32 groups = pixels / 2;
                if (!InFrame(source, u64(groups) * 8) || !InFrame(destination, u64(groups) * 4)) return;
                const bool lumaFirst = hostComponentOrder == DF_ColorComponentOrder_Y0CbY1Cr;
                // Each group of 8 bytes, four pixels, becomes two pixels. With chroma first the
                // bytes kept are 0, 1, 6 and 5: the first pair's leading chroma and luma, then the
                // second pair's other chroma and first luma. With luma first they are 0, 1, 4 and
                // 7. The luma thus comes from pixels 0 and 2, and the output keeps the input's
                // byte order.
                for (u32 g = 0; g < groups; ++g) {
                    const u8* in = source + 8 * g;
                    u8* out = destination + 4 * g;
                    out[0] = in[0];
                    out[1] = in[1];
                    out[2] = lumaFirst ? in[4] : in[6];
                    out[3] = lumaFirst ? in[7] : in[5];
                }
            } else {
                if (!InFrame(source, u64(pixels) * 8) || !InFrame(destination, u64(pixels) * 4)) return;
                for (u32 j = 0; j < pixels; ++j) std::memcpy(destination + 4 * j, source + 8 * j, 4);
            }
            return;
        }
        case LineMap::Resample: {
            const u32 bpp = ycbcr ? 2 : 4;
            // The bounds come from the map and not from the rasters: 352 to 720 in YCbCr reads 704
            // bytes and writes 1440, whatever the row bytes say. A raster of another width must
            // not be paired with such a map.
            if (!InFrame(source, u64(map.from) * bpp) || !InFrame(destination, u64(map.to) * bpp)) return;
            const u8 flag = (hostComponentOrder == 2 || hostComponentOrder == 4) ? 1 : 0;
            auto kernel = ycbcr ? &ResampleLine7TapYCbCr : &ResampleLine7TapRGB;
            kernel(source, destination, 1, map.from, map.to, map.filter->Rows(), i32(map.filter->phases),
                   i32(map.filter->step), 2048, flag);
            return;
        }
    }
}

namespace {
RESIZING_MAP(k720To352, ResampleFilter720To352, 720, 352);
RESIZING_MAP(k720To288, ResampleFilter720To288, 720, 288);
RESIZING_MAP(k352To720, ResampleFilter352To720, 352, 720);
RESIZING_MAP(k288To720, ResampleFilter288To720, 288, 720);
RESIZING_MAP(k352To360, ResampleFilter352To360, 352, 360);
RESIZING_MAP(k288To360, ResampleFilter288To360, 288, 360);
RESIZING_MAP(k352To180, ResampleFilter352To180, 352, 180);
RESIZING_MAP(k288To180, ResampleFilter288To180, 288, 180);
RESIZING_MAP(k720To180, ResampleFilter720To180, 720, 180);
// MapLine reads the two widths only for Resample, so the 720 and 360 in these last two maps do not
// limit what is copied or decimated.
const CResizingTransmogrifier::LineMap kCopy = {CResizingTransmogrifier::LineMap::Copy, nullptr, 720, 720};
const CResizingTransmogrifier::LineMap kDecimate = {CResizingTransmogrifier::LineMap::Decimate, nullptr, 720, 360};
}  // namespace

#undef RESIZING_MAP

// One unit of the host frame onto the one coded field. A negative top
// count skips that many picture lines instead of writing before the field.
void CResizingTransmogrifier::FieldToCodec(const LineMap& map) {
    DescribeCodedRaster();
    // On a decode the engine fills the work buffer, so the description is all that is needed and
    // the host lines must not be read.
    if (operation != CodecOperation_Encode) return;
    // With H and U at 240 and T = 3, three rows are blanked, 237 lines are mapped and the last 3
    // picture lines find no row. With T = -2, the first 2 picture lines are skipped, 238 are
    // mapped and 2 rows are blanked at the bottom.
    const i32 H = i32(codecBufferHeight), U = i32(UnitLines()), Xu = i32(UnitExtraLines());
    const i32 T = TopCount();
    const i32 skip = T < 0 ? -T : 0;
    const i32 t = Clamp(T, 0, H);
    const i32 count = Clamp(std::min(H - t, U - skip), 0, H);
    const u32 C = codecRowBytes, Rb = hostRowBytes;
    // The raster has one coded field, so one of the two host units is coded: the second for the
    // codes 8 and 256, the first for the others.
    const u8* unit = (hostFieldOrder == 8 || hostFieldOrder == 256) ? SecondUnit() : hostData;
    BlankLines(codecData, i32(codecBufferWidth), t, C);
    for (i32 i = 0; i < count; ++i)
        MapLine(map, unit + u64(Xu + skip + i) * Rb, codecData + u64(t + i) * C);
    // The blank rows at the top, the mapped rows and these add up to H, so no rows of an earlier
    // picture remain in the work buffer to be encoded.
    BlankLines(codecData + u64(t + count) * C, i32(codecBufferWidth), H - t - count, C);
}

void CResizingTransmogrifier::FieldFromCodec(const LineMap& map) {
    const i32 H = i32(codecBufferHeight), U = i32(UnitLines()), Xu = i32(UnitExtraLines());
    const i32 T = TopCount();
    // Held to U so that the blanking below cannot run past the unit when the rasters do not
    // overlap at all.
    const i32 skip = Clamp(T < 0 ? -T : 0, 0, U);
    const i32 t = Clamp(T, 0, H);
    const i32 count = Clamp(std::min(H - t, U - skip), 0, U);
    const u32 Rb = hostRowBytes;
    u8* h0 = HostLinesAfterPlanes(1);
    const i32 W = i32(hostRaster.width);
    BlankLines(h0, W, Xu + skip, Rb);
    for (i32 i = 0; i < count; ++i) MapLine(map, CodedLine(u64(t + i)), h0 + u64(Xu + skip + i) * Rb);
    BlankLines(h0 + u64(Xu + skip + count) * Rb, W, U - skip - count, Rb);
    const u32 order = hostFieldOrder;
    // One coded field has to serve both host units, so the finished first unit, with its plane and
    // blank lines, is copied to the second. This must come last, once the first unit is complete.
    if (order == 4 || order == 8 || order == 128 || order == 256) {
        const u64 unitBytes = HostPlaneBytes() + u64(Xu + U) * Rb;
        CopyBytes(hostData + unitBytes + hostFieldOffset, hostData, unitBytes);
    }
}

void CResizingTransmogrifier::InterleavedToCodec(const LineMap& map) {
    DescribeCodedRaster();
    if (operation != CodecOperation_Encode) return;
    const i32 H = i32(codecBufferHeight), N = i32(hostRaster.lines), F = i32(hostRaster.fieldCount);
    const i32 X = i32(hostExtraLines);
    const i32 T = TopCount();
    const i32 skip = T < 0 ? -T : 0;
    const i32 t = Clamp(T, 0, H);
    // First host line to take. Lines of the two fields alternate, so a skipped field line costs
    // two frame lines, and code 2 starts one line lower. With no extra lines, skip 3 and code 2
    // this is 7.
    const i32 k0 = X * F + (hostFieldOrder == 2 ? 1 : 0) + 2 * skip;
    const i32 frameLines = X * F + F * N;
    // Counts every second line from k0 to the end of the frame, rounding up because k0 itself
    // counts. For 480 lines and k0 = 7 this is 237, and the last line read is 7 + 2 * 236 = 479.
    const i32 available = k0 < frameLines ? (frameLines - k0 + 1) / 2 : 0;
    const i32 count = Clamp(std::min({H - t, N, available}), 0, H);
    const u32 C = codecRowBytes, Rb = hostRowBytes;
    BlankLines(codecData, i32(codecBufferWidth), t, C);
    for (i32 i = 0; i < count; ++i)
        MapLine(map, hostData + u64(k0 + 2 * i) * Rb, codecData + u64(t + i) * C);
    BlankLines(codecData + u64(t + count) * C, i32(codecBufferWidth), H - t - count, C);
}

// Fills an interleaved frame from one coded field by writing each coded line to two neighbouring
// host lines, so counts here are pairs. With 480 picture lines, 240 coded rows and T = 3, 237
// pairs fill 474 lines and the last 6 are blanked.
void CResizingTransmogrifier::DoubledFromCodec(const LineMap& map) {
    const i32 H = i32(codecBufferHeight), N = i32(hostRaster.lines), F = i32(hostRaster.fieldCount);
    const i32 XA = i32(hostExtraLines) * F, Lt = F * N;
    const i32 T = TopCount();
    const i32 skip = Clamp(T < 0 ? -T : 0, 0, Lt / 2);
    const i32 t = Clamp(T, 0, H);
    const i32 count = Clamp(std::min(H - t, Lt / 2 - skip), 0, Lt / 2);
    const u32 C = codecRowBytes, Rb = hostRowBytes;
    u8* h0 = hostData;
    if (hostComponentType == DF_ComponentType_10Bit_2_8) {
        const u64 plane = u64(F) * (hostExtraLines + hostRaster.lines) * (hostRaster.width / 2);
        ZeroBytes(hostData, plane);
        h0 = hostData + plane;
    }
    const u8* c0 = CodedLinesAfterPlane();
    const i32 W = i32(hostRaster.width);
    // The second line of a pair is copied by its picture bytes, not by the stride, so nothing is
    // written behind the picture, not even after the last line of the frame.
    const u32 lineBytes = std::min(HostLineBytes(), Rb);
    BlankLines(h0, W, XA + 2 * skip, Rb);
    for (i32 i = 0; i < count; ++i) {
        u8* line = h0 + u64(XA + 2 * skip + 2 * i) * Rb;
        MapLine(map, c0 + u64(t + i) * C, line);
        CopyBytes(line + Rb, line, lineBytes);
    }
    BlankLines(h0 + u64(XA + 2 * skip + 2 * count) * Rb, W, Lt - 2 * skip - 2 * count, Rb);
}

// Lines up the two pictures at the bottom: when the decode gives more rows than the host has
// lines, the surplus is dropped from the top. With 248 rows and 240 lines, rows 8 to 247 are used.
// With fewer rows than lines, all rows are used and the lines below them are blanked.
void CResizingTransmogrifier::HalfSizeFromCodec(const LineMap& map) {
    const i32 H = i32(codecBufferHeight), N = i32(hostRaster.lines), X = i32(hostExtraLines);
    const i32 lines = Clamp(std::min(N, H), 0, N);
    const u32 C = codecRowBytes, Rb = hostRowBytes;
    const i32 W = i32(hostRaster.width);
    BlankLines(hostData, W, X, Rb);
    for (i32 i = 0; i < lines; ++i)
        MapLine(map, codecData + u64(H - lines + i) * C, hostData + u64(X + i) * Rb);
    BlankLines(hostData + u64(X + lines) * Rb, W, N - lines, Rb);
}

// Takes every second coded row from row S on, which halves the height while the map reduces the
// width. With H = 240, S = 5 and N = 120, the count is (235 + 1) / 2 = 118, the last row read is
// 239, and 2 lines are blanked. An S at or beyond H leaves a wholly blank picture.
void CResizingTransmogrifier::QuarterSizeFromCodec(const LineMap& map, i32 S) {
    const i32 H = i32(codecBufferHeight), N = i32(hostRaster.lines), X = i32(hostExtraLines);
    S = std::max(S, 0);
    const i32 count = S < H ? Clamp(std::min(N, (H - S + 1) / 2), 0, N) : 0;
    const u32 C = codecRowBytes, Rb = hostRowBytes;
    const i32 W = i32(hostRaster.width);
    BlankLines(hostData, W, X, Rb);
    for (i32 i = 0; i < count; ++i)
        MapLine(map, codecData + u64(S + 2 * i) * C, hostData + u64(X + i) * Rb);
    BlankLines(hostData + u64(X + count) * Rb, W, N - count, Rb);
}

// --- the routines ----------------------------------------------------------------------

void CResizingTransmogrifier::Resample720To352() { FieldToCodec(k720To352); }
// The pair tables hold pointers to member functions without parameters, so each combination of
// line map and line order needs a named entry like these.
void CResizingTransmogrifier::Resample720To288() { FieldToCodec(k720To288); }
void CResizingTransmogrifier::CopyToCodecLines() { FieldToCodec(kCopy); }
void CResizingTransmogrifier::Resample352To720() { FieldFromCodec(k352To720); }
void CResizingTransmogrifier::Resample288To720() { FieldFromCodec(k288To720); }
void CResizingTransmogrifier::CopyFromCodecLines() { FieldFromCodec(kCopy); }
void CResizingTransmogrifier::Resample720To352Interleaved() { InterleavedToCodec(k720To352); }
void CResizingTransmogrifier::Resample720To288Interleaved() { InterleavedToCodec(k720To288); }
void CResizingTransmogrifier::CopyToCodecLinesInterleaved() { InterleavedToCodec(kCopy); }
void CResizingTransmogrifier::Resample352To720Doubled() { DoubledFromCodec(k352To720); }
void CResizingTransmogrifier::Resample288To720Doubled() { DoubledFromCodec(k288To720); }
void CResizingTransmogrifier::CopyFromCodecLinesDoubled() { DoubledFromCodec(kCopy); }
// The to-codec half of the reduced-size pairs. SetDataFormats refuses an encode at those sizes, so
// describing the raster for the engine is enough.
void CResizingTransmogrifier::ComputeLineSizes() { DescribeCodedRaster(); }
void CResizingTransmogrifier::Resample352To360() { HalfSizeFromCodec(k352To360); }
void CResizingTransmogrifier::Resample288To360() { HalfSizeFromCodec(k288To360); }
void CResizingTransmogrifier::Decimate720To360() { HalfSizeFromCodec(kDecimate); }
void CResizingTransmogrifier::Resample352To180() {
    // The start row also fixes which rows are kept, because the step is two: 5, 7, 9 and so on for
    // the 525 standard, 8, 10, 12 otherwise.
    QuarterSizeFromCodec(k352To180, hostSignalStandard == DF_SignalStandard_525 ? 5 : 8);
}
void CResizingTransmogrifier::Resample288To180() {
    QuarterSizeFromCodec(k288To180, hostSignalStandard == DF_SignalStandard_525 ? 5 : 8);
}
void CResizingTransmogrifier::Resample720To180() {
    QuarterSizeFromCodec(k720To180, hostSignalStandard == DF_SignalStandard_525 ? 5 : 8);
}

// --- the variants for a coded raster at or below the first active line ----------------------

void CResizingTransmogrifier::Resample720To352Alt() {
    DescribeCodedRaster();
    if (operation != CodecOperation_Encode) return;
    const i32 H = i32(codecBufferHeight), N = i32(hostRaster.lines), F = i32(hostRaster.fieldCount);
    const i32 X = i32(hostExtraLines);
    // The table picks this routine for top offsets of 0 or more, so there are no rows to blank at
    // the top, just host lines to pass over.
    const i32 down = std::max(-TopCount(), 0);
    // For code 64 the offset already counts frame lines and is rounded down to even, so that
    // reading starts on a line of the same field; otherwise it counts field lines and is doubled.
    // An offset of 3 without extra lines gives k0 = 2 for code 64, 6 for code 1 and 7 for code 2.
    i32 k0 = X * F + (hostFieldOrder == 64 ? (down & ~1) : 2 * down);
    if (hostFieldOrder == 2) ++k0;
    const i32 frameLines = X * F + F * N;
    const i32 available = k0 < frameLines ? (frameLines - k0 + 1) / 2 : 0;
    const i32 count = Clamp(std::min(H, available), 0, H);
    const u32 C = codecRowBytes, Rb = hostRowBytes;
    for (i32 i = 0; i < count; ++i)
        MapLine(k720To352, hostData + u64(k0 + 2 * i) * Rb, codecData + u64(i) * C);
    BlankLines(codecData + u64(count) * C, i32(codecBufferWidth), H - count, C);
}

// Doubles coded lines like DoubledFromCodec, but for a raster that starts at or below the first
// active line. Coded row 0 is therefore the first one used, and the lines above it in the frame
// are blanked.
void CResizingTransmogrifier::Resample352To720Alt() {
    const i32 H = i32(codecBufferHeight), N = i32(hostRaster.lines), F = i32(hostRaster.fieldCount);
    const i32 XA = i32(hostExtraLines) * F;
    const i32 half = (F * N) / 2;
    const bool frame = hostFieldOrder == 64;
    const i32 down = std::max(-TopCount(), 0);
    i32 d1 = 0, d2 = 0;
    // These layouts have one vertical offset for both fields. For code 64 it counts frame lines
    // and is halved, because d1 and d2 are field lines that are added up again below.
    if (codecFrameLayout == DF_FrameLayout_SingleField || codecFrameLayout == DF_FrameLayout_FullFrame) {
        d1 = d2 = frame ? down / 2 : down;
    } else {
        d1 = down;
        d2 = i32(codecFirstStoredLine2 - codecLineAdjust2 - hostRaster.firstActiveLine2 - codecLineAdjust1);
    }
    const i32 pairsAvailable = frame ? N / 2 : half;
    d1 = Clamp(d1, 0, pairsAvailable);
    d2 = Clamp(d2, 0, pairsAvailable);
    // The field that starts lower limits the number of pairs. With 240 pairs available, H = 240,
    // d1 = 3 and d2 = 4, the count is 236: 7 lines are blanked above, 472 are written and the 1
    // left over is blanked below.
    const i32 count = Clamp(std::min({H, half, pairsAvailable - std::max(d1, d2)}), 0, H);
    const i32 bottoms = std::max(F * N - (d1 + d2) - 2 * count, 0);
    u8* h0 = hostData;
    if (hostComponentType == DF_ComponentType_10Bit_2_8) {
        const u64 plane = u64(F) * (hostExtraLines + hostRaster.lines) * (hostRaster.width / 2);
        ZeroBytes(hostData, plane);
        h0 = hostData + plane;
    }
    const u8* c0 = CodedLinesAfterPlane();
    const u32 C = codecRowBytes, Rb = hostRowBytes;
    const i32 W = i32(hostRaster.width);
    const u32 lineBytes = std::min(HostLineBytes(), Rb);
    const i32 first = XA + d1 + d2;
    BlankLines(h0, W, first, Rb);
    for (i32 i = 0; i < count; ++i) {
        u8* line = h0 + u64(first + 2 * i) * Rb;
        MapLine(k352To720, c0 + u64(i) * C, line);
        CopyBytes(line + Rb, line, lineBytes);
    }
    BlankLines(h0 + u64(first + 2 * count) * Rb, W, bottoms, Rb);
}

namespace {
// Turns an offset in frame lines into one for a half of the frame. The halves round in opposite
// directions, so together they cover an odd offset: 5 gives 2 for code 128 and 3 for code 256.
// Other codes already count in their own lines.
i32 HalveDown(u32 fieldOrder, i32 down) {
    if (fieldOrder == 128) return down / 2;
    if (fieldOrder == 256) return (down + 1) / 2;
    return down;
}
}  // namespace

// Counterpart of FieldToCodec for offsets at or below the first active line, so mapping starts at
// coded row 0. For code 256 with an offset of 5 and 240 lines and rows, d is 3, 237 lines are
// mapped and the last 3 rows are blanked.
void CResizingTransmogrifier::Resample720To352Alt2() {
    DescribeCodedRaster();
    if (operation != CodecOperation_Encode) return;
    const i32 H = i32(codecBufferHeight), U = i32(UnitLines()), Xu = i32(UnitExtraLines());
    const i32 d = Clamp(HalveDown(hostFieldOrder, std::max(-TopCount(), 0)), 0, U);
    const i32 count = Clamp(std::min(H, U - d), 0, H);
    const u32 C = codecRowBytes, Rb = hostRowBytes;
    const u8* unit = (hostFieldOrder == 8 || hostFieldOrder == 256) ? SecondUnit() : hostData;
    for (i32 i = 0; i < count; ++i)
        MapLine(k720To352, unit + u64(Xu + d + i) * Rb, codecData + u64(i) * C);
    BlankLines(codecData + u64(count) * C, i32(codecBufferWidth), H - count, C);
}

// Resamples into the first host unit and copies the result to the second. The units can have
// different offsets, since the two fields may start on different lines, so they differ in their
// blank margins but not in their picture lines.
void CResizingTransmogrifier::Resample352To720Alt2() {
    const i32 H = i32(codecBufferHeight), N = i32(hostRaster.lines), X = i32(hostExtraLines);
    const u32 order = hostFieldOrder;
    const bool halves = order == 128 || order == 256;
    i32 Xu = X, V = N, d1 = 0, d2 = 0;
    if (codecFrameLayout == DF_FrameLayout_SingleField || codecFrameLayout == DF_FrameLayout_FullFrame) {
        Xu = halves ? X / 2 : X;
        V = halves ? N / 2 : N;
        d1 = d2 = HalveDown(order, std::max(-TopCount(), 0));
    } else {
        const i32 down1 = i32(codecFirstStoredLine1 - hostRaster.firstActiveLine1 - codecLineAdjust1);
        const i32 down2 = i32(codecFirstStoredLine2 - codecLineAdjust2 - hostRaster.firstActiveLine2 -
                              codecLineAdjust1);
        // The first unit holds a different field under code 8 than under code 4, so the two
        // offsets change places with it.
        d1 = order == 4 ? down1 : down2;
        d2 = order == 4 ? down2 : down1;
    }
    d1 = Clamp(d1, 0, V);
    d2 = Clamp(d2, 0, V);
    // One count serves both units, limited by the larger offset, so that the copy below also fits
    // the second unit. With 240 rows and lines, d1 = 2 and d2 = 3, it is 237 and the first unit
    // ends with 1 blank line.
    const i32 count = Clamp(std::min({H, V - d1, V - d2}), 0, V);
    const u32 C = codecRowBytes, Rb = hostRowBytes;
    const i32 W = i32(hostRaster.width);
    const u64 plane = hostComponentType == DF_ComponentType_10Bit_2_8 ? u64(hostRaster.width / 2) * (Xu + V) : 0;
    const u8* c0 = CodedLinesAfterPlane();
    // First unit.
    ZeroBytes(hostData, plane);
    u8* h0 = hostData + plane;
    BlankLines(h0, W, Xu + d1, Rb);
    for (i32 i = 0; i < count; ++i) MapLine(k352To720, c0 + u64(i) * C, h0 + u64(Xu + d1 + i) * Rb);
    BlankLines(h0 + u64(Xu + d1 + count) * Rb, W, V - d1 - count, Rb);
    // These codes describe a host picture of one unit, so there is no second block to write.
    if (order == 16 || order == 32 || order == 512 || order == 1024) return;
    // Second unit: the same picture lines at its own offset.
    u8* second = h0 + u64(Xu + V) * Rb + hostFieldOffset;
    ZeroBytes(second, plane);
    u8* h1 = second + plane;
    BlankLines(h1, W, Xu + d2, Rb);
    // Copies lines that are already resampled instead of filtering them again. Whole strides are
    // taken, and source and destination start at their own offsets, so both must lie past their
    // blanked margins.
    CopyBytes(h1 + u64(Xu + d2) * Rb, h0 + u64(Xu + d1) * Rb, u64(count) * Rb);
    BlankLines(h1 + u64(Xu + d2 + count) * Rb, W, V - d2 - count, Rb);
}

// Half-size decode into one host unit when the coded raster starts at or below the first active
// line. Which line numbers give the offset depends on the layout and the field code. For
// one-picture layouts an offset of 5 frame lines becomes 3 for code 512 and 2 for code 1024.
void CResizingTransmogrifier::Resample352To360Alt() {
    const i32 H = i32(codecBufferHeight), N = i32(hostRaster.lines), X = i32(hostExtraLines);
    const u32 order = hostFieldOrder;
    const i32 down = std::max(-TopCount(), 0);
    i32 d = 0;
    if (codecFrameLayout == DF_FrameLayout_SingleField || codecFrameLayout == DF_FrameLayout_FullFrame) {
        if (order == 16)
            d = down;
        else if (order == 32)
            d = i32(codecFirstStoredLine1 - codecLineAdjust2 - hostRaster.firstActiveLine1);
        else if (order == 512)
            d = (down + 1) / 2;
        else
            d = down / 2;
    } else {
        d = order == 16 ? down
                        : i32(codecFirstStoredLine2 - codecLineAdjust1 - codecLineAdjust2 -
                              hostRaster.firstActiveLine2);
    }
    // The differences above can be negative or larger than the picture. Clamping keeps the blank
    // margin and the mapped lines within the N picture lines; with d = N the whole picture is
    // blank.
    d = Clamp(d, 0, N);
    const i32 count = Clamp(std::min(H, N - d), 0, N);
    const u32 C = codecRowBytes, Rb = hostRowBytes;
    const i32 W = i32(hostRaster.width);
    BlankLines(hostData, W, X + d, Rb);
    for (i32 i = 0; i < count; ++i) MapLine(k352To360, codecData + u64(i) * C, hostData + u64(X + d + i) * Rb);
    BlankLines(hostData + u64(X + d + count) * Rb, W, N - d - count, Rb);
}

// Starts at the number of coded rows by which this raster exceeds the one looked up, so 248 rows
// against 240 give S = 8. If no raster is found, or this one is not taller, reading starts at row
// 0.
void CResizingTransmogrifier::Resample352To180Alt() {
    const RasterInfo_t* full = FindRasterInfo(hostSignalStandard, 1, 1);
    i32 S = full != nullptr ? i32(codecBufferHeight) - i32(full->lines) : 0;
    if (S <= 0) S = 0;
    QuarterSizeFromCodec(k352To180, S);
}
