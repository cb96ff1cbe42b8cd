#include "raster/lm_transmogrifier.h"

#include <algorithm>

#include "jpeg/jpeg_engine.h"

namespace {

i32 ClampLines(i64 v, i64 lo, i64 hi) { return i32(v < lo ? lo : v > hi ? hi : v); }
// Halving and quartering of signed line counts.
i32 DivUp(i32 v, i32 d) { return v >= 0 ? (v + d - 1) / d : v / d; }
i32 DivTowardZero(i32 v, i32 d) { return v / d; }

}  // namespace

CLMTransmogrifier::CLMTransmogrifier()
    : lineToCodecRoutine(nullptr), lineFromCodecRoutine(nullptr), hostExtraLines(0), lineSetUp(0) {}

CLMTransmogrifier::~CLMTransmogrifier() = default;

i32 CLMTransmogrifier::Top1() const {
    return i32(hostRaster.firstActiveLine1 + codecLineAdjust1 - codecFirstStoredLine1);
}

i32 CLMTransmogrifier::Top2() const {
    return i32(hostRaster.firstActiveLine2 + codecLineAdjust1 + codecLineAdjust2 -
               codecFirstStoredLine2);
}

bool CLMTransmogrifier::FrameOfCodedFields() const {
    return codecFieldCount == 2 && hostRaster.fieldCount == 1 &&
           (hostFieldOrder == 64 || hostFieldOrder == 128 || hostFieldOrder == 256);
}

i32 CLMTransmogrifier::FrameTop() const {
    const RasterInfo_t* fields =
        FrameOfCodedFields() ? FindRasterInfo(hostSignalStandard, hostResolution, 4) : nullptr;
    if (fields == nullptr) return Top1() + Top2();
    return i32(fields->firstActiveLine1 + codecLineAdjust1 - codecFirstStoredLine1) +
           i32(fields->firstActiveLine2 + codecLineAdjust1 + codecLineAdjust2 - codecFirstStoredLine2);
}

i32 CLMTransmogrifier::FrameCodedLines() const {
    return i32(codecBufferHeight) * i32(FrameOfCodedFields() ? codecFieldCount : hostRaster.fieldCount);
}

void CLMTransmogrifier::FrameHalvesTops(i32 tops[2]) const {
    const RasterInfo_t* fields = FindRasterInfo(hostSignalStandard, hostResolution, 4);
    const i32 top1 = i32(fields->firstActiveLine1 + codecLineAdjust1 - codecFirstStoredLine1);
    const i32 top2 = i32(fields->firstActiveLine2 + codecLineAdjust1 + codecLineAdjust2 - codecFirstStoredLine2);
    const u32 id = codecVcId & 0xFF;
    const u32 code = operation == CodecOperation_Encode
                         ? EncodeFieldOrderCode(hostFieldOrder, hostSignalStandard)
                         : DecodeFieldOrderCode(hostFieldOrder, hostSignalStandard == 8 || IsDecodedWith625Mapping(id),
                                                hostResolution);
    tops[0] = code == 4 ? top1 : top2;
    tops[1] = code == 4 ? top2 : top1;
}

i32 CLMTransmogrifier::ReducedFieldTop() const {
    if (hostFieldOrder == 16) return Top1();
    if (hostFieldOrder == 32) return Top2();
    const RasterInfo_t* field = FindRasterInfo(hostSignalStandard, hostResolution, 16);
    if (field == nullptr) return hostFieldOrder == 512 ? Top1() : Top2();
    if (hostFieldOrder == 512) return i32(field->firstActiveLine1 + codecLineAdjust1 - codecFirstStoredLine1);
    return i32(field->firstActiveLine2 + codecLineAdjust1 + codecLineAdjust2 - codecFirstStoredLine2);
}

i32 CLMTransmogrifier::ReducedFrameTop1() const {
    if (hostFieldOrder != 16 && hostFieldOrder != 32) return Top1();
    const RasterInfo_t* frame = FindRasterInfo(hostSignalStandard, hostResolution, 512);
    if (frame == nullptr) return Top1();
    return i32(frame->firstActiveLine1 + codecLineAdjust1 - codecFirstStoredLine1);
}

u32 CLMTransmogrifier::ReducedFrameOrder() const {
    if (hostFieldOrder == 16) return 512;
    if (hostFieldOrder == 32) return 1024;
    return hostFieldOrder;
}

u32 CLMTransmogrifier::HostLineBytes() const {
    return ComputeRowBytes(hostRaster.width, hostColorSpace, hostComponentType, hostComponentOrder);
}

u32 CLMTransmogrifier::HostPlaneRow() const {
    return hostComponentType == DF_ComponentType_10Bit_2_8 ? hostRaster.width / 2 : 0;
}

bool CLMTransmogrifier::SingleFieldRaster() const {
    return codecBufferWidth == 288 || codecBufferWidth == 352 ||
           (codecBufferWidth == 720 && codecFieldCount == 1 && codecFrameLayout == DF_FrameLayout_SingleField);
}

u8* CLMTransmogrifier::CodedLine(u64 row) const {
    const u64 CR = codecRowBytes;
    if (hostComponentType != DF_ComponentType_10Bit_2_8) return codecData + row * CR;
    const u64 CP = (codecBufferWidth & ~1u) / 2, H = codecBufferHeight, F = codecFieldCount;
    const u32 order = hostFieldOrder;
    if (SingleFieldRaster()) return codecData + F * H * CP + row * CR;
    if (order == 16 || order == 32 || order == 512 || order == 1024) {
        const u64 rows = F == 2 ? H : H / 2;
        return codecData + rows * CP + row * CR;
    }
    if (order != 4 && order != 8 && order != 128 && order != 256) return codecData + F * H * CP + row * CR;
    const u64 block = F == 2 ? H : H / 2;
    const u64 j = block != 0 && row >= block ? 1 : 0;
    return codecData + (j + 1) * block * CP + j * block * CR + (row - j * block) * CR;
}

u64 CLMTransmogrifier::RequiredHostBytes() const {
    const u64 line = u64(hostRowBytes) + HostPlaneRow();
    const u64 E = hostExtraLines, L = hostRaster.lines, Fr = hostRaster.fieldCount;
    switch (u32(hostFieldOrder)) {
        case 4: case 8:
            return 2 * (E + L) * line + hostFieldOffset;
        case 128: case 256:
            return 2 * (E / 2 + L / 2) * line + hostFieldOffset;
        case 1: case 2: case 64:
            return (E + L) * Fr * line;
        default:
            return (E + L) * line;
    }
}

u32 CLMTransmogrifier::CheckHostBuffer() const {
    if (hostData == nullptr) return 1;
    if (hostRowBytes < HostLineBytes()) return 1;
    if (u64(hostDataSize) < RequiredHostBytes()) return 1;
    return 0;
}

void CLMTransmogrifier::DescribeWorkBuffer(u32 width, u64 rows) {
    codecData = workBuffer;
    codecRowBytes = ComputeRowBytes(width, hostColorSpace, hostComponentType, hostComponentOrder);
    codecFieldOffset = 0;
    // A split-plane picture holds its 2-bit plane before the lines.
    const u64 plane = hostComponentType == DF_ComponentType_10Bit_2_8 ? rows * ((width & ~1u) / 2) : 0;
    codecDataSize = u32(u64(codecRowBytes) * rows + plane);
    codecA6D702CF = tlkFalse;
}

void CLMTransmogrifier::ToCodecBlock(const Run& host, const Run& coded, i32 top, i32 active,
                                     i32 extra, i32 lines, i32 rows) {
    rows = std::max(rows, 0);
    const i32 skip = top < 0 ? -top : 0;
    const i32 t = ClampLines(top, 0, rows);
    const i32 n = ClampLines(std::min<i64>({i64(active), i64(rows) - t, i64(lines) - skip}), 0, rows);
    const i32 bottom = rows - t - n;
    i32 carried = 0, blankTop = t;
    if (hostA6D702CF == tlkTrue && skip == 0 && t >= extra) {
        carried = extra;
        blankTop = t - extra;
    }
    const u32 W = codecBufferWidth;
    const u32 lineBytes = std::min(coded.stride, host.stride);
    BlankLines(coded.lines, i32(W), blankTop, coded.stride);
    CopyRows(host.lines, host.stride, coded.lines + u64(blankTop) * coded.stride, coded.stride,
             carried, lineBytes);
    CopyRows(host.lines + u64(extra + skip) * host.stride, host.stride,
             coded.lines + u64(t) * coded.stride, coded.stride, n, lineBytes);
    BlankLines(coded.lines + u64(t + n) * coded.stride, i32(W), bottom, coded.stride);
    if (coded.planeRow != 0 && host.planeRow != 0) {
        const u32 P = std::min(coded.planeRow, host.planeRow);
        ZeroBytes(coded.plane, u64(blankTop) * coded.planeRow);
        CopyRows(host.plane + u64(extra - carried + skip) * host.planeRow, host.planeRow,
                 coded.plane + u64(blankTop) * coded.planeRow, coded.planeRow, carried + n, P);
        ZeroBytes(coded.plane + u64(t + n) * coded.planeRow, u64(bottom) * coded.planeRow);
    }
}

void CLMTransmogrifier::FromCodecBlock(const Run& coded, const Run& host, i32 top, i32 active,
                                       i32 extra, i32 lines, i32 rows) {
    rows = std::max(rows, 0);
    lines = std::max(lines, 0);
    const i32 skip = ClampLines(top < 0 ? -top : 0, 0, lines);
    const i32 t = ClampLines(top, 0, rows);
    const i32 n = ClampLines(std::min<i64>({i64(active), i64(rows) - t, i64(lines) - skip}), 0, lines);
    const i32 below = lines - skip - n;
    const u32 Wr = hostRaster.width;
    // Each host line gets the coded line's picture; longer host rows keep
    // their padding.
    const u32 lineBytes = std::min(coded.stride, host.stride);
    if (host.planeRow != 0) ZeroBytes(host.plane, u64(extra + lines) * host.planeRow);
    if (hostA6D702CF == tlkTrue && skip == 0 && t >= extra)
        CopyRows(coded.lines + u64(t - extra) * coded.stride, coded.stride, host.lines, host.stride,
                 extra, lineBytes);
    else
        BlankLines(host.lines, i32(Wr), extra, host.stride);
    BlankLines(host.lines + u64(extra) * host.stride, i32(Wr), skip, host.stride);
    CopyRows(coded.lines + u64(t) * coded.stride, coded.stride,
             host.lines + u64(extra + skip) * host.stride, host.stride, n, lineBytes);
    BlankLines(host.lines + u64(extra + skip + n) * host.stride, i32(Wr), below, host.stride);
}

void CLMTransmogrifier::BlankCodedRowsAfter(u64 written) {
    // A frame arrangement on a coded raster of more rows than the frame
    // fills: the rows left over are black, so no byte that no frame wrote is
    // coded.
    const u64 P = HostPlaneRow();
    const u64 all = u64(codecBufferHeight) * codecFieldCount * (P + codecRowBytes);
    if (written >= all || codecRowBytes == 0) return;
    BlankLines(workBuffer + written, i32(codecBufferWidth), i64((all - written) / codecRowBytes),
               codecRowBytes);
}

// --- the pair for two fields one after the other -------------------------------

void CLMTransmogrifier::CopyFieldsToCodec() {
    const u32 H = codecBufferHeight;
    DescribeWorkBuffer(codecBufferWidth, u64(H) * codecFieldCount);
    if (operation != CodecOperation_Encode) return;
    const i32 E = i32(hostExtraLines), L = i32(hostRaster.lines);
    const i32 topA = hostFieldOrder == 4 ? Top1() : Top2();
    const i32 topB = hostFieldOrder == 4 ? Top2() : Top1();
    const u32 P = HostPlaneRow();
    const u32 R = hostRowBytes, CR = codecRowBytes;
    const u64 hostBlock = u64(E + L) * (P + R);
    const u64 codedField = u64(H) * (P + CR);
    for (int b = 0; b < 2; ++b) {
        u8* h = hostData + (b == 0 ? 0 : hostBlock + hostFieldOffset);
        u8* c = workBuffer + (b == 0 ? 0 : codedField);
        const Run host{h, h + u64(E + L) * P, R, P};
        const Run coded{c, c + u64(H) * P, CR, P};
        const i32 top = b == 0 ? topA : topB;
        ToCodecBlock(host, coded, top, i32(H) - top, E, L, i32(H));
    }
}

void CLMTransmogrifier::CopyFieldsFromCodec() {
    const u32 H = codecBufferHeight;
    const i32 E = i32(hostExtraLines), L = i32(hostRaster.lines);
    const i32 topA = hostFieldOrder == 4 ? Top1() : Top2();
    const i32 topB = hostFieldOrder == 4 ? Top2() : Top1();
    const u32 P = HostPlaneRow();
    const u32 CP = P != 0 ? codecBufferWidth / 2 : 0;
    const u32 R = hostRowBytes, CR = codecRowBytes;
    const u64 hostBlock = u64(E + L) * (P + R);
    const u64 codedField = u64(H) * (CP + CR);
    for (int b = 0; b < 2; ++b) {
        u8* h = hostData + (b == 0 ? 0 : hostBlock + hostFieldOffset);
        u8* c = codecData + (b == 0 ? 0 : codedField);
        const Run host{h, h + u64(E + L) * P, R, P};
        const Run coded{c, c + u64(H) * CP, CR, CP};
        const i32 top = b == 0 ? topA : topB;
        FromCodecBlock(coded, host, top, i32(H) - top, E, L, i32(H));
    }
}

// --- one block: interleaved fields or a frame ------------------------------------

void CLMTransmogrifier::CopyInterleavedToCodec() {
    const i32 Fr = i32(hostRaster.fieldCount);
    const i32 Hc = FrameCodedLines(), Lf = i32(hostRaster.lines) * Fr;
    const i32 Ex = i32(hostExtraLines) * Fr;
    DescribeWorkBuffer(codecBufferWidth, u64(codecBufferHeight) * codecFieldCount);
    if (operation != CodecOperation_Encode) return;
    const i32 top = FrameTop();
    const u32 P = HostPlaneRow();
    const Run host{hostData, hostData + u64(Ex + Lf) * P, hostRowBytes, P};
    const Run coded{workBuffer, workBuffer + u64(Hc) * P, codecRowBytes, P};
    ToCodecBlock(host, coded, top, std::min(Hc - top, Lf), Ex, Lf, Hc);
    BlankCodedRowsAfter(u64(Hc) * (P + codecRowBytes));
}

void CLMTransmogrifier::CopyInterleavedFromCodec() {
    const i32 Fr = i32(hostRaster.fieldCount);
    const i32 Hc = FrameCodedLines(), Lf = i32(hostRaster.lines) * Fr;
    const i32 Ex = i32(hostExtraLines) * Fr;
    const i32 top = FrameTop();
    const u32 P = HostPlaneRow();
    const u32 CP = P != 0 ? codecBufferWidth / 2 : 0;
    const Run host{hostData, hostData + u64(Ex + Lf) * P, hostRowBytes, P};
    const Run coded{codecData, codecData + u64(codecFieldCount) * codecBufferHeight * CP,
                    codecRowBytes, CP};
    FromCodecBlock(coded, host, top, std::min(Hc - top, Lf), Ex, Lf, Hc);
}

// --- a frame held as two blocks -------------------------------------------------------

namespace {
struct FrameSplit {
    i32 top[2];
    i32 active[2];
};

FrameSplit SplitFrame(u32 fieldOrder, i32 topSum, i32 activeAll) {
    FrameSplit s{};
    const i32 topLow = DivTowardZero(topSum, 2), topHigh = DivUp(topSum, 2);
    const i32 actLow = DivTowardZero(activeAll, 2), actHigh = DivUp(activeAll, 2);
    if (fieldOrder == 128) {
        s = {{topLow, topHigh}, {actHigh, actLow}};
    } else {
        s = {{topHigh, topLow}, {actLow, actHigh}};
    }
    return s;
}
}  // namespace

void CLMTransmogrifier::CopyFrameFieldsToCodec() {
    const i32 Fr = i32(hostRaster.fieldCount);
    const i32 Hc = FrameCodedLines(), Lf = i32(hostRaster.lines) * Fr;
    DescribeWorkBuffer(codecBufferWidth, u64(codecBufferHeight) * codecFieldCount);
    if (operation != CodecOperation_Encode) return;
    const i32 topSum = FrameTop();
    FrameSplit split = SplitFrame(hostFieldOrder, topSum, std::min(Hc - topSum, Lf));
    if (FrameOfCodedFields() && FindRasterInfo(hostSignalStandard, hostResolution, 4) != nullptr)
        FrameHalvesTops(split.top);
    const i32 Eh = i32(hostExtraLines) / 2, Hh = Hc / 2, Lh = Lf / 2;
    const u32 P = HostPlaneRow();
    const u32 R = hostRowBytes, CR = codecRowBytes;
    const u64 hostBlock = u64(Eh + Lh) * (P + R);
    const u64 codedBlock = u64(Hh) * (P + CR);
    for (int b = 0; b < 2; ++b) {
        u8* h = hostData + (b == 0 ? 0 : hostBlock + hostFieldOffset);
        u8* c = workBuffer + (b == 0 ? 0 : codedBlock);
        const Run host{h, h + u64(Eh + Lh) * P, R, P};
        const Run coded{c, c + u64(Hh) * P, CR, P};
        ToCodecBlock(host, coded, split.top[b], split.active[b], Eh, Lh, Hh);
    }
    BlankCodedRowsAfter(2 * codedBlock);
}

void CLMTransmogrifier::CopyFrameFieldsFromCodec() {
    const i32 Fr = i32(hostRaster.fieldCount);
    const i32 Hc = FrameCodedLines(), Lf = i32(hostRaster.lines) * Fr;
    const i32 topSum = FrameTop();
    FrameSplit split = SplitFrame(hostFieldOrder, topSum, std::min(Hc - topSum, Lf));
    if (FrameOfCodedFields() && FindRasterInfo(hostSignalStandard, hostResolution, 4) != nullptr)
        FrameHalvesTops(split.top);
    const i32 Eh = i32(hostExtraLines) / 2, Hh = Hc / 2, Lh = Lf / 2;
    const u32 P = HostPlaneRow();
    const u32 CP = P != 0 ? codecBufferWidth / 2 : 0;
    const u32 R = hostRowBytes, CR = codecRowBytes;
    const u64 hostBlock = u64(Eh + Lh) * (P + R);
    for (int b = 0; b < 2; ++b) {
        u8* h = hostData + (b == 0 ? 0 : hostBlock + hostFieldOffset);
        // The coded 2-bit rows are not read back.
        u8* c = CodedLine(b == 0 ? 0 : u64(Hh));
        const Run host{h, h + u64(Eh + Lh) * P, R, P};
        const Run coded{nullptr, c, CR, CP};
        FromCodecBlock(coded, host, split.top[b], split.active[b], Eh, Lh, Hh);
    }
}

// --- one field at full size ----------------------------------------------------------

namespace {
// The top of a one-field host frame and the coded rows it may use.
struct SingleField {
    i32 top;
    i32 rows;
};

SingleField SingleFieldPlace(u32 fieldOrder, i32 top1, i32 top2, i32 H, i32 divisor) {
    // divisor: 1 full, 2 half, 4 quarter size of the frame codes' top.
    if (fieldOrder == 16 || fieldOrder == 32) return {fieldOrder == 16 ? top1 : top2, H};
    const i32 top = fieldOrder == 512 ? DivUp(top1, 2 * divisor) : DivTowardZero(top1, 2 * divisor);
    return {top, i32(u32(H) / u32(2 * divisor))};
}
}  // namespace

void CLMTransmogrifier::SetSingleFieldCodecBuffer() {
    const u32 H = codecBufferHeight;
    const bool field = hostFieldOrder == 16 || hostFieldOrder == 32;
    DescribeWorkBuffer(codecBufferWidth, field ? H : H / 2);
    if (operation != CodecOperation_Encode) return;
    // The host's field goes onto the coded raster where its decode takes it
    // from; every further coded row is black, so no byte that no frame wrote
    // is coded.
    const SingleField f = SingleFieldPlace(hostFieldOrder, Top1(), Top2(), i32(H), 1);
    const i32 E = i32(hostExtraLines), L = i32(hostRaster.lines);
    const u32 P = HostPlaneRow();
    const u64 allRows = u64(H) * codecFieldCount;
    const Run host{hostData, hostData + u64(E + L) * P, hostRowBytes, P};
    const Run coded{workBuffer, workBuffer + u64(allRows) * P, codecRowBytes, P};
    ToCodecBlock(host, coded, f.top, f.rows - f.top, E, L, f.rows);
    BlankLines(coded.lines + u64(f.rows) * codecRowBytes, i32(codecBufferWidth),
               i64(allRows) - f.rows, codecRowBytes);
    if (P != 0) ZeroBytes(coded.plane + u64(f.rows) * P, (allRows - u64(f.rows)) * P);
}

void CLMTransmogrifier::CopySingleFieldFromCodec() {
    const u32 H = codecBufferHeight;
    const SingleField f = SingleFieldPlace(hostFieldOrder, Top1(), Top2(), i32(H), 1);
    const i32 E = i32(hostExtraLines), L = i32(hostRaster.lines);
    const u32 P = HostPlaneRow();
    const u32 CP = P != 0 ? codecBufferWidth / 2 : 0;
    const Run host{hostData, hostData + u64(E + L) * P, hostRowBytes, P};
    const Run coded{nullptr, CodedLine(0), codecRowBytes, CP};
    FromCodecBlock(coded, host, f.top, f.rows - f.top, E, L, f.rows);
}

// --- half and quarter size (decodes at reduced size) ---------------------------------

void CLMTransmogrifier::SetHalfSizeCodecBuffer() {
    DescribeWorkBuffer(codecBufferWidth / 2, u64(codecBufferHeight) * codecFieldCount);
}

void CLMTransmogrifier::SetHalfSizeFrameCodecBuffer() {
    DescribeWorkBuffer(codecBufferWidth / 2, codecBufferHeight / 2);
}

void CLMTransmogrifier::SetQuarterSizeCodecBuffer() {
    const _tlkBool keep = codecA6D702CF;
    DescribeWorkBuffer(codecBufferWidth / 4, codecBufferHeight / 2);
    codecA6D702CF = keep;
}

void CLMTransmogrifier::SetQuarterSizeFrameCodecBuffer() {
    const _tlkBool keep = codecA6D702CF;
    DescribeWorkBuffer(codecBufferWidth / 4, codecBufferHeight / 4);
    codecA6D702CF = keep;
}

void CLMTransmogrifier::CopyHalfSizeFromCodec() {
    const i32 top = ReducedFieldTop();
    const i32 E = i32(hostExtraLines), L = i32(hostRaster.lines), H = i32(codecBufferHeight);
    const Run host{hostData, hostData, hostRowBytes, 0};
    const Run coded{codecData, codecData, codecRowBytes, 0};
    FromCodecBlock(coded, host, top, H - top, E, L, H);
}

void CLMTransmogrifier::CopyHalfSizeFrameFromCodec() {
    const SingleField f = SingleFieldPlace(ReducedFrameOrder(), ReducedFrameTop1(), Top2(), i32(codecBufferHeight), 1);
    const i32 E = i32(hostExtraLines), L = i32(hostRaster.lines);
    const Run host{hostData, hostData, hostRowBytes, 0};
    const Run coded{codecData, codecData, codecRowBytes, 0};
    FromCodecBlock(coded, host, f.top, f.rows - f.top, E, L, f.rows);
}

void CLMTransmogrifier::CopyQuarterSizeFromCodec() {
    const i32 top = DivUp(ReducedFieldTop(), 2);
    const i32 rows = i32(codecBufferHeight / 2);
    const i32 E = i32(hostExtraLines), L = i32(hostRaster.lines);
    const Run host{hostData, hostData, hostRowBytes, 0};
    const Run coded{codecData, codecData, codecRowBytes, 0};
    FromCodecBlock(coded, host, top, rows - top, E, L, rows);
}

void CLMTransmogrifier::CopyQuarterSizeFrameFromCodec() {
    const SingleField f = SingleFieldPlace(ReducedFrameOrder(), ReducedFrameTop1(), Top2(), i32(codecBufferHeight), 2);
    const i32 E = i32(hostExtraLines), L = i32(hostRaster.lines);
    const Run host{hostData, hostData, hostRowBytes, 0};
    const Run coded{codecData, codecData, codecRowBytes, 0};
    FromCodecBlock(coded, host, f.top, f.rows - f.top, E, L, f.rows);
}

// --- window pairs: the coded raster is a window of the host frame -------------------

namespace {
// The skip lines of the frame codes' one field, as the copy pairs take its top.
i32 SingleFieldSkip(u32 fieldOrder, i32 top1, i32 top2) {
    if (fieldOrder == 16) return -top1;
    if (fieldOrder == 32) return -top2;
    if (fieldOrder == 512) return DivUp(-top1, 2);
    return DivTowardZero(-top1, 2);
}
}  // namespace

void CLMTransmogrifier::BlankHostLines(u8* start, i64 lines) {
    BlankLines(start, i32(hostRaster.width), lines, hostRowBytes);
}

// One window of `window` lines, `before` host lines after the block's start.
// The size reported reaches no further than the host buffer.
namespace {
u32 WindowSize(u32 hostDataSize, u64 offset, u64 leftOut) {
    const u64 size = hostDataSize > leftOut ? hostDataSize - leftOut : 0;
    const u64 room = hostDataSize > offset ? hostDataSize - offset : 0;
    return u32(size < room ? size : room);
}
}  // namespace

void CLMTransmogrifier::MapLines() {
    if (hostComponentType == DF_ComponentType_10Bit_2_8) {
        MapSplitPlaneWindows();
        return;
    }
    const i32 E = i32(hostExtraLines), L = i32(hostRaster.lines), H = i32(codecBufferHeight);
    const i32 topA = hostFieldOrder == 4 ? Top1() : Top2();
    const i32 topB = hostFieldOrder == 4 ? Top2() : Top1();
    const i32 skipA = std::max(-topA, 0), skipB = std::max(-topB, 0);
    const u32 R = hostRowBytes;
    const i64 between = i64(L - skipA - H) + E + skipB;
    codecRowBytes = R;
    const u64 offset = u64(E + skipA) * R;
    codecData = hostData + offset;
    codecFieldOffset = u32(std::max<i64>(i64(hostFieldOffset) + between * R, 0));
    codecDataSize = WindowSize(hostDataSize, offset, u64(std::max<i64>(between, 0)) * R);
}


void CLMTransmogrifier::MapInterleavedLines() {
    if (hostComponentType == DF_ComponentType_10Bit_2_8) {
        MapSplitPlaneWindows();
        return;
    }
    const i32 Fr = i32(hostRaster.fieldCount);
    const i32 start = std::max(i32(hostExtraLines) * Fr - (Top1() + Top2()), 0);
    const u32 R = hostRowBytes;
    codecRowBytes = R;
    codecData = hostData + u64(start) * R;
    codecFieldOffset = 0;
    codecDataSize = WindowSize(hostDataSize, u64(start) * R, u64(start) * R);
    codecA6D702CF = tlkFalse;
}


void CLMTransmogrifier::MapFrameFieldLines() {
    if (hostComponentType == DF_ComponentType_10Bit_2_8) {
        MapSplitPlaneWindows();
        return;
    }
    const i32 Eh = i32(hostExtraLines) / 2, Lh = i32(hostRaster.lines) / 2;
    const i32 Hh = i32(codecBufferHeight) / 2;
    const i32 skip = std::max(-(Top1() + Top2()), 0);
    const i32 low = skip / 2, high = (skip + 1) / 2;
    const i32 skipA = hostFieldOrder == 128 ? low : high, skipB = hostFieldOrder == 128 ? high : low;
    const u32 R = hostRowBytes;
    const i64 between = i64(Lh - skipA - Hh) + Eh + skipB;
    codecRowBytes = R;
    const u64 offset = u64(Eh + skipA) * R;
    codecData = hostData + offset;
    codecFieldOffset = u32(std::max<i64>(i64(hostFieldOffset) + between * R, 0));
    const i64 leftOut = i64(skip) + 2 * Eh + (2 * Lh - skip - 2 * Hh);
    codecDataSize = WindowSize(hostDataSize, offset, u64(std::max<i64>(leftOut, 0)) * R);
}


namespace {
struct OneWindow {
    i32 skip;
    i32 lines;
};
}  // namespace

static OneWindow SingleWindow(u32 order, u32 resolution, i32 top1, i32 top2, i32 H) {
    if (resolution == 1) {
        const bool field = order == 16 || order == 32;
        return {std::max(SingleFieldSkip(order, top1, top2), 0), field ? H : i32(u32(H) / 2)};
    }
    if (order == 16 || order == 32) return {std::max(order == 16 ? -top1 : -top2, 0), H};
    return {top1 < 0 ? (-top1) >> 1 : 0, i32(u32(H) / 2)};
}

void CLMTransmogrifier::MapSingleFieldLines() {
    if (hostComponentType == DF_ComponentType_10Bit_2_8) {
        MapSplitPlaneWindows();
        return;
    }
    const OneWindow w = SingleWindow(hostFieldOrder, 1, Top1(), Top2(), i32(codecBufferHeight));
    const i32 E = i32(hostExtraLines), L = i32(hostRaster.lines);
    const u32 R = hostRowBytes;
    const u64 offset = u64(E + w.skip) * R;
    codecRowBytes = R;
    codecData = hostData + offset;
    codecFieldOffset = 0;
    const i64 leftOut = i64(E) + w.skip + std::max(L - w.skip - w.lines, 0);
    codecDataSize = WindowSize(hostDataSize, offset, u64(leftOut) * R);
}


u32 CLMTransmogrifier::WindowBlocks(WindowBlock* out) const {
    const u32 P = HostPlaneRow(), R = hostRowBytes;
    const i32 E = i32(hostExtraLines), L = i32(hostRaster.lines), H = i32(codecBufferHeight);
    switch (u32(hostFieldOrder)) {
        case 4: case 8: {
            const i32 topA = hostFieldOrder == 4 ? Top1() : Top2();
            const i32 topB = hostFieldOrder == 4 ? Top2() : Top1();
            out[0] = {hostData, E, L, std::max(-topA, 0), H};
            out[1] = {hostData + u64(E + L) * (P + R) + hostFieldOffset, E, L, std::max(-topB, 0), H};
            return 2;
        }
        case 1: case 2: case 64: {
            const i32 Fr = i32(hostRaster.fieldCount);
            out[0] = {hostData, E * Fr, L * Fr, std::max(-(Top1() + Top2()), 0), H * Fr};
            return 1;
        }
        case 128: case 256: {
            const i32 Eh = E / 2, Lh = L / 2, Hh = H / 2;
            const i32 skip = std::max(-(Top1() + Top2()), 0);
            const i32 low = skip / 2, high = (skip + 1) / 2;
            const bool first128 = hostFieldOrder == 128;
            out[0] = {hostData, Eh, Lh, first128 ? low : high, Hh};
            out[1] = {hostData + u64(Eh + Lh) * (P + R) + hostFieldOffset, Eh, Lh, first128 ? high : low, Hh};
            return 2;
        }
        default: {
            const OneWindow w = SingleWindow(hostFieldOrder, 1, Top1(), Top2(), H);
            out[0] = {hostData, E, L, w.skip, w.lines};
            return 1;
        }
    }
}

void CLMTransmogrifier::FillWindows() {
    WindowBlock blocks[2];
    const u32 count = WindowBlocks(blocks);
    const u32 P = HostPlaneRow(), R = hostRowBytes;
    const bool single = hostFieldOrder == 16 || hostFieldOrder == 32 || hostFieldOrder == 512 ||
                        hostFieldOrder == 1024;
    const u8* coded = codecData;
    for (u32 b = 0; b < count; ++b) {
        const WindowBlock& k = blocks[b];
        const i32 skip = ClampLines(k.skip, 0, k.lines);
        const i32 n = ClampLines(std::min(k.window, k.lines - skip), 0, k.lines);
        u8* lines = k.start + u64(k.extra + k.lines) * P;
        if (P != 0) {
            // Split planes went through the work buffer: the window's lines come
            // back from it, the 2-bit plane is cleared (kept for one field).
            ZeroBytes(k.start, u64(k.extra + k.lines) * P);
            const u8* codedLines = coded + u64(k.window) * P;
            if (single) CopyRows(coded, P, k.start + u64(k.extra + skip) * P, P, n, P);
            CopyRows(codedLines, codecRowBytes, lines + u64(k.extra + skip) * R, R, n,
                     std::min(codecRowBytes, R));
            coded = codedLines + u64(k.window) * codecRowBytes;
        }
        BlankHostLines(lines, k.extra + skip);
        BlankHostLines(lines + u64(k.extra + skip + n) * R, k.lines - skip - n);
    }
}

void CLMTransmogrifier::MapSplitPlaneWindows() {
    WindowBlock blocks[2];
    const u32 count = WindowBlocks(blocks);
    const u32 P = HostPlaneRow(), R = hostRowBytes;
    const u32 CR = ComputeRowBytes(codecBufferWidth, hostColorSpace, hostComponentType, hostComponentOrder);
    u64 rows = 0;
    for (u32 b = 0; b < count; ++b) rows += u64(std::max(blocks[b].window, 0));
    codecData = workBuffer;
    codecRowBytes = CR;
    codecFieldOffset = 0;
    codecDataSize = u32(rows * CR + (rows * codecBufferWidth) / 2);
    codecA6D702CF = tlkFalse;
    if (operation != CodecOperation_Encode) return;
    u8* coded = workBuffer;
    for (u32 b = 0; b < count; ++b) {
        const WindowBlock& k = blocks[b];
        const i32 window = std::max(k.window, 0);
        const i32 skip = ClampLines(k.skip, 0, k.lines);
        const i32 n = ClampLines(std::min(window, k.lines - skip), 0, window);
        const u8* lines = k.start + u64(k.extra + k.lines) * P;
        u8* codedLines = coded + u64(window) * P;
        CopyRows(k.start + u64(k.extra + skip) * P, P, coded, P, n, P);
        ZeroBytes(coded + u64(n) * P, u64(window - n) * P);
        CopyRows(lines + u64(k.extra + skip) * R, R, codedLines, CR, n, std::min(CR, R));
        BlankLines(codedLines + u64(n) * CR, i32(codecBufferWidth), window - n, CR);
        coded = codedLines + u64(window) * CR;
    }
}

void CLMTransmogrifier::FillMargins() { FillWindows(); }
void CLMTransmogrifier::FillInterleavedMargins() { FillWindows(); }
void CLMTransmogrifier::FillFrameFieldMargins() { FillWindows(); }
void CLMTransmogrifier::FillSingleFieldMargins() { FillWindows(); }

void CLMTransmogrifier::MapHalfSizeLines() {
    const OneWindow w = SingleWindow(hostFieldOrder, 2, Top1(), Top2(), i32(codecBufferHeight));
    const i32 E = i32(hostExtraLines), L = i32(hostRaster.lines);
    const u32 R = hostRowBytes;
    const u64 offset = u64(E + w.skip) * R;
    codecRowBytes = R;
    codecData = hostData + offset;
    codecFieldOffset = 0;
    const i64 leftOut = i64(E) + w.skip + std::max(L - w.skip - w.lines, 0);
    codecDataSize = WindowSize(hostDataSize, offset, u64(leftOut) * R);
}

void CLMTransmogrifier::FillHalfSizeMargins() {
    const OneWindow w = SingleWindow(hostFieldOrder, 2, Top1(), Top2(), i32(codecBufferHeight));
    const i32 E = i32(hostExtraLines), L = i32(hostRaster.lines);
    const i32 skip = ClampLines(w.skip, 0, L);
    const i32 window = std::min(w.lines, L - skip);
    BlankHostLines(hostData, E + skip);
    BlankHostLines(hostData + u64(E + skip + window) * hostRowBytes, L - skip - window);
}

void CLMTransmogrifier::MapHalfSizeFrameLines() { MapHalfSizeLines(); }
void CLMTransmogrifier::FillHalfSizeFrameMargins() { FillHalfSizeMargins(); }

void CLMTransmogrifier::SetQuarterSizeWorkBuffer() {
    codecData = workBuffer;
    codecRowBytes = hostRowBytes;
    codecFieldOffset = 0;
    const u64 extra = u64(hostRowBytes) * hostExtraLines;
    const u64 size = hostDataSize > extra ? hostDataSize - extra : 0;
    codecDataSize = u32(size < workBufferSize ? size : workBufferSize);
}

void CLMTransmogrifier::CopyQuarterSizeLines() {
    const i32 E = i32(hostExtraLines), L = i32(hostRaster.lines);
    const i32 lines = std::min(L, i32(codecBufferHeight / 2));
    BlankHostLines(hostData, E);
    CopyRows(codecData, codecRowBytes, hostData + u64(E) * hostRowBytes, hostRowBytes, lines,
             std::min(codecRowBytes, hostRowBytes));
}

void CLMTransmogrifier::CopyQuarterSizeFrameLines() {
    const i32 E = i32(hostExtraLines), L = i32(hostRaster.lines);
    const i32 lines = std::min(L, i32(codecBufferHeight / 4));
    BlankHostLines(hostData, E);
    CopyRows(codecData, codecRowBytes, hostData + u64(E) * hostRowBytes, hostRowBytes, lines,
             std::min(codecRowBytes, hostRowBytes));
}

// --- the class's own set-up and frame transforms ---------------------------------------

u64 CLMTransmogrifier::CopyPairRows() const {
    const u64 H = codecBufferHeight;
    switch (u32(hostFieldOrder)) {
        case 4: case 8: return 2 * H;
        case 1: case 2: case 64: case 128: case 256: return H * hostRaster.fieldCount;
        default: return 0;
    }
}

namespace {
struct LinePair {
    u32 resolution;
    u32 fieldOrders;
    CLMTransmogrifier::Routine windowTo, windowFrom, copyTo, copyFrom;
};
using LM = CLMTransmogrifier;
const LinePair kLinePairs[] = {
    {1, 4 | 8, &LM::MapLines, &LM::FillMargins, &LM::CopyFieldsToCodec, &LM::CopyFieldsFromCodec},
    {1, 1 | 2, &LM::MapInterleavedLines, &LM::FillInterleavedMargins, &LM::CopyInterleavedToCodec, &LM::CopyInterleavedFromCodec},
    {1, 64, &LM::MapFrameLines, &LM::FillFrameMargins, &LM::CopyFrameToCodec, &LM::CopyFrameFromCodec},
    {1, 128 | 256, &LM::MapFrameFieldLines, &LM::FillFrameFieldMargins, &LM::CopyFrameFieldsToCodec, &LM::CopyFrameFieldsFromCodec},
    {1, 16 | 32 | 512 | 1024, &LM::MapSingleFieldLines, &LM::FillSingleFieldMargins, &LM::SetSingleFieldCodecBuffer, &LM::CopySingleFieldFromCodec},
    {2, 16 | 32, &LM::MapHalfSizeLines, &LM::FillHalfSizeMargins, &LM::SetHalfSizeCodecBuffer, &LM::CopyHalfSizeFromCodec},
    {2, 512 | 1024, &LM::MapHalfSizeFrameLines, &LM::FillHalfSizeFrameMargins, &LM::SetHalfSizeFrameCodecBuffer, &LM::CopyHalfSizeFrameFromCodec},
    {4, 16 | 32, &LM::SetQuarterSizeWorkBuffer, &LM::CopyQuarterSizeLines, &LM::SetQuarterSizeCodecBuffer, &LM::CopyQuarterSizeFromCodec},
    {4, 512 | 1024, &LM::SetQuarterSizeFrameWorkBuffer, &LM::CopyQuarterSizeFrameLines, &LM::SetQuarterSizeFrameCodecBuffer, &LM::CopyQuarterSizeFrameFromCodec},
};
}  // namespace

u32 CLMTransmogrifier::SetDataFormats(const HostFormats_t& formats, CodecOperation_t op) {
    lineSetUp = 0;
    const u32 read = TakeDataFormats(formats);
    if (read != 0) return read;
    operation = op;
    const u64 bytes = CodedRasterBytes();
    if (hostSignalStandard != codecSignalStandard) return 40;
    const u32 coded = CheckCodedRaster();
    if (coded != 0) return coded;
    if (hostRasterGeometry == DF_RasterGeometry_PassThrough) {
        lineToCodecRoutine = &CTransmogrifier::PassThrough;
        lineFromCodecRoutine = &CTransmogrifier::PassThroughOut;
        lineSetUp = 1;
        return 0;
    }
    if (hostRasterGeometry != DF_RasterGeometry_ActiveOnly &&
        hostRasterGeometry != DF_RasterGeometry_WithExtraLines)
        return 17;
    if (!AllocateWorkBuffer(bytes)) return 2;
    if (hostRasterGeometry == DF_RasterGeometry_WithExtraLines) {
        if (hostRaster.hasExtraLines == 0) {
            hostExtraLines = 0;
            return 17;
        }
        hostExtraLines = hostRaster.extraLines;
    } else {
        hostExtraLines = 0;
    }
    if (hostResolution != 1 && hostResolution != 2 && hostResolution != 4) return 13;
    const LinePair* pair = nullptr;
    const u32 order = hostFieldOrder;
    if (order != 0 && (order & (order - 1)) == 0)
        for (const LinePair& p : kLinePairs)
            if (p.resolution == hostResolution && (p.fieldOrders & order) != 0) pair = &p;
    if (pair == nullptr) return 16;
    // Reduced sizes are decodes only (their copy pairs fill no coded row).
    if (hostResolution != 1 && operation == CodecOperation_Encode) return 16;
    const bool window = Top1() + Top2() <= 0;
    if (window) {
        lineToCodecRoutine = pair->windowTo;
        lineFromCodecRoutine = pair->windowFrom;
    } else {
        // A copy pair that would write more rows than the work buffer holds
        // is not installed.
        if (CopyPairRows() > u64(codecBufferHeight) * codecFieldCount) return 16;
        lineToCodecRoutine = pair->copyTo;
        lineFromCodecRoutine = pair->copyFrom;
    }
    lineSetUp = 1;
    return 0;
}

u32 CLMTransmogrifier::TransformIn(IBuffer* host, IBuffer* intermediate) {
    if (lineSetUp == 0 || lineToCodecRoutine == nullptr) return 39;
    if (host == nullptr || intermediate == nullptr) return 1;
    ReadHostBuffer(host);
    if (hostRowBytes == 0) hostRowBytes = ComputedHostRowBytes();
    if (lineToCodecRoutine != static_cast<Routine>(&CTransmogrifier::PassThrough)) {
        const u32 r = CheckHostBuffer();
        if (r != 0) return r;
    }
    (this->*lineToCodecRoutine)();
    WriteCodecBuffer(intermediate);
    return 0;
}

u32 CLMTransmogrifier::TransformOut(IBuffer*, IBuffer*) {
    if (lineSetUp == 0 || lineFromCodecRoutine == nullptr) return 41;
    try {
        (this->*lineFromCodecRoutine)();
    } catch (...) {
        return 41;
    }
    return 0;
}
