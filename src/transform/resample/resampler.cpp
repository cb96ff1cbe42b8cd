/*
 * Supplies the constant filter tables of the line resamplers and the base object that owns their
 * work memory and picks tables for a ratio. The polyphase tables are built at compile time from
 * tap lists, then copied into the exported objects. Construction obtains the buffers without
 * throwing and records failure in buffersOk, which SetParameters tests before it accepts a
 * configuration. A successful SetParameters leaves upTables and downTables pointing at pairs held
 * inside the object, for the filters of derived classes to use.
 */
#include "transform/resample/resampler.h"

#include <cstdint>
#include <initializer_list>
#include <new>

namespace resample_tables {
namespace {

// Builds a table from its phases: offsets and tap lists in phase order; the
// coefficient index of a phase is the sum of the tap counts before it.
constexpr PolyphaseTable Make(i32 phases, i32 step, i32 edge, std::initializer_list<i32> offsets,
                              std::initializer_list<std::initializer_list<i32>> taps) {
    // Zeroing first leaves unused phases and coefficients at 0. Because the tables are constexpr,
    // a tap list too long for the arrays fails to compile instead of writing past them.
    PolyphaseTable t{};
    t.phaseCount = phases;
    t.step = step;
    t.edgeCopies = edge;
    int p = 0;
    for (i32 o : offsets) t.phaseOffset[p++] = o;
    p = 0;
    i32 index = 0;
    for (const auto& row : taps) {
        // With 15, 16 and 16 taps, as in kN43, the phases start at coefficients 0, 15 and 31.
        t.coefficientIndex[p] = index;
        t.tapCount[p] = i32(row.size());
        for (i32 c : row) t.coefficients[index++] = c;
        ++p;
    }
    return t;
}

// The 7 edge copies put source sample 0 at padded index 7, under the centre tap 1538 of phase 0.
// Phase 1 is centred on 4/3: its offset 1 puts 1383 on sample 1 and 968 on sample 2. Each row sums
// to 2048, so a flat line keeps its level.
constexpr PolyphaseTable kN43 = Make(
    3, 4, 7, {0, 1, 2},
    {{-12, 34, -43, 0, 119, -292, 449, 1538, 449, -292, 119, 0, -43, 34, -12},
     {-12, 19, 0, -61, 142, -170, 0, 1383, 968, -256, 0, 85, -73, 29, 0, -6},
     {-6, 0, 29, -73, 85, 0, -256, 968, 1383, 0, -170, 142, -61, 0, 19, -12}});
// Phase 0 falls exactly on a source sample, so its single 2048 tap passes that sample through
// unchanged.
constexpr PolyphaseTable kW34 = Make(4, 3, 3, {0, 0, 1, 2},
                                     {{0, 0, 0, 2048, 0, 0, 0},
                                      {-13, 62, -182, 577, 1834, -307, 109, -32},
                                      {-30, 117, -333, 1270, 1270, -333, 117, -30},
                                      {-32, 109, -307, 1834, 577, -182, 62, -13}});
constexpr PolyphaseTable kN32 =
    Make(2, 3, 7, {0, 1},
         {{11, 0, -47, 82, 0, -248, 546, 1360, 546, -248, 0, 82, -47, 0, 11},
          {0, 17, -34, 0, 107, -184, 0, 1118, 1118, 0, -184, 107, 0, -34, 17, 0}});
constexpr PolyphaseTable kW23 = Make(
    3, 2, 7, {0, 0, 1},
    {{0, 0, 0, 0, 0, 0, 0, 2048, 0, 0, 0, 0, 0, 0, 0},
     {-6, 16, -33, 59, -100, 170, -312, 836, 1691, -402, 205, -119, 71, -40, 21, -9},
     {-9, 21, -40, 71, -119, 205, -402, 1691, 836, -312, 170, -100, 59, -33, 16, -6}});
constexpr PolyphaseTable kN41 =
    Make(1, 4, 7, {0}, {{-38, -5, 48, 116, 189, 255, 300, 318, 300, 255, 189, 116, 48, -5, -38}});
// The non-zero taps are four apart to match the zero-filled line. Offset plus tap index gives 3,
// 7, 11 or 15 in each phase, so the zeros between samples never meet a weight. Rows sum to 512.
constexpr PolyphaseTable kW14 = Make(4, 1, 1, {0, 1, 2, 3},
                                     {{0, 0, 0, 23, 0, 0, 0, 466, 0, 0, 0, 23, 0, 0, 0},
                                      {0, 0, -23, 0, 0, 0, 413, 0, 0, 0, 131, 0, 0, 0, -9},
                                      {0, -23, 0, 0, 0, 279, 0, 0, 0, 279, 0, 0, 0, -23, 0},
                                      {-9, 0, 0, 0, 131, 0, 0, 0, 413, 0, 0, 0, -23, 0, 0}});

}  // namespace

const PolyphaseTable kNarrow4to3 = kN43;
const PolyphaseTable kWiden3to4 = kW34;
const PolyphaseTable kNarrow3to2 = kN32;
const PolyphaseTable kNarrow3to2b = kN32;
const PolyphaseTable kWiden2to3 = kW23;
const PolyphaseTable kWiden2to3b = kW23;
const PolyphaseTable kNarrow4to1 = kN41;
const PolyphaseTable kWiden1to4 = kW14;

// Seven taps are in use; the closing 0 fills the row to kDraftRowTaps. Rows 3 and 4 are rows 2 and
// 1 with those seven reversed.
const i16 kDraftFourPhase[4 * kDraftRowTaps] = {
    9,  -5,   -141, 1402, 960, -203, 26,   0,  //
    18, -72,  87,   1667, 478, -157, 28,   0,  //
    28, -157, 478,  1667, 87,  -72,  18,   0,  //
    26, -203, 960,  1402, -141, -5,  9,    0,
};
const i16 kDraftThreePhase[3 * kDraftRowTaps] = {
    10, -13,  -114, 1460, 876, -198, 26, 0,  //
    22, -112, 263,  1702, 263, -112, 22, 0,  //
    26, -198, 876,  1460, -114, -13, 10, 0,
};

// Recognises a table by address, not by contents, so a copy of either table yields 0.
i32 DraftTableRows(const i16* table) {
    if (table == kDraftFourPhase) return 4;
    if (table == kDraftThreePhase) return 3;
    return 0;
}

}  // namespace resample_tables

namespace {

// Only ever clears ok, so one failed allocation stays recorded even when later ones succeed. The
// caller owns the block.
u8* Obtain(u32 bytes, u32& ok) {
    u8* p = new (std::nothrow) u8[bytes];
    if (p == nullptr) ok = 0;
    return p;
}

// Rounds up to the next multiple of 16: an address ending in 8 moves on by 8 bytes. The view can
// therefore have up to 15 bytes fewer than the block, and the block pointer must be kept for
// delete[].
u8* AlignedView(u8* block) {
    if (block == nullptr) return nullptr;
    const std::uintptr_t a = (reinterpret_cast<std::uintptr_t>(block) + 15u) & ~std::uintptr_t(15);
    return block + (a - reinterpret_cast<std::uintptr_t>(block));
}

}  // namespace

CResampler::CResampler() {
    lineBufferY = Obtain(kLineBufferYBytes, buffersOk);
    lineBufferYView = AlignedView(lineBufferY);
    lineBufferCb = Obtain(kLineBufferChromaBytes, buffersOk);
    lineBufferCbView = AlignedView(lineBufferCb);
    lineBufferCr = Obtain(kLineBufferChromaBytes, buffersOk);
    lineBufferCrView = AlignedView(lineBufferCr);
    workLines = Obtain(kWorkLinesBytes, buffersOk);
    workLinesView = AlignedView(workLines);
    paddedLine = Obtain(kPaddedLineBytes, buffersOk);
}

// Frees the blocks, not the views, which may point inside them. Blocks that were never obtained
// are null, which delete[] accepts.
CResampler::~CResampler() {
    delete[] paddedLine;
    delete[] lineBufferY;
    delete[] lineBufferCb;
    delete[] lineBufferCr;
    delete[] workLines;
    paddedLine = lineBufferY = lineBufferCb = lineBufferCr = workLines = nullptr;
    lineBufferYView = lineBufferCbView = lineBufferCrView = workLinesView = nullptr;
}

LibraryResult_t CResampler::SetParameters(const ResampleParams_t& p) {
    using namespace resample_tables;
    // Everything is checked before anything is copied: a refused call leaves
    // the object as it was.
    if (p.ratioMode < 1 || p.ratioMode > 4) return kLibNotSupported;
    // Tested after the mode, so an unsupported ratioMode is reported as such even when buffers are
    // lacking.
    if (buffersOk == 0) return kLibOutOfMemory;

    outputKind = p.outputKind;
    srcWidth = p.srcWidth;
    planeLines = p.planeLines;
    resolution = p.resolution;
    componentType = p.componentType;
    colorSpace = p.colorSpace;
    rowBytes = p.rowBytes;
    fieldOffsetExtra = p.fieldOffsetExtra;
    ratioMode = p.ratioMode;
    dstWidth = p.dstWidth;
    fieldLines = p.fieldLines;
    fieldOrder = p.fieldOrder;
    draftPhases = p.draftPhases;
    draftStep = p.draftStep;
    draftGain = p.draftGain;
    interleaveFields = p.interleaveFields;
    inputOffset = p.inputOffset;
    draftTaps = p.draftTaps;

    // Stays null in mode 4, which has no draft table, so the assignment after the switch is
    // skipped.
    const i16* draft = nullptr;
    switch (ratioMode) {
        case 2:
            upPair[0] = &kWiden2to3;
            upPair[1] = &kWiden2to3b;
            downPair[0] = &kNarrow3to2;
            downPair[1] = &kNarrow3to2b;
            draft = kDraftThreePhase;
            break;
        case 4:
            upPair[0] = upPair[1] = &kWiden1to4;
            downPair[0] = downPair[1] = &kNarrow4to1;
            break;
        default:  // 1 and 3
            upPair[0] = upPair[1] = &kWiden3to4;
            downPair[0] = downPair[1] = &kNarrow4to3;
            draft = kDraftFourPhase;
            break;
    }
    if (draft != nullptr && (resolution == 2 || resolution == 4)) draftTable = draft;
    // These point into this very object, so a memberwise copy would refer to the pairs of its
    // source; copying is deleted in the class.
    upTables = upPair;
    downTables = downPair;
    isConfigured = 1;
    return kLibOk;
}

LibraryResult_t CResampler::Resample(const void*, void*, CDCTOutputFormatter*, ResampleCall_t*) { return kLibOk; }

// Reports success without touching its arguments, so produced keeps whatever the caller stored
// there.
LibraryResult_t CResampler::FilterLine(i16*, i32, i32, i64*, i64*, i32, const u8**, u8**, i32, const i16*, i32,
                                       i32*) {
    return kLibOk;
}
