// CResampler: the base of the polyline line resamplers. A resampler takes a
// planar YCbCr 4:2:2 picture (a Y plane, then a Cb and a Cr plane), changes
// the width of each line by a fixed ratio and hands each line to an output
// formatter's ConvertFromPlanar (or, in the quality family, writes planar
// lines). The base holds the parameters, the work buffers (obtained once, at
// construction) and the table choice by ratio.
#pragma once

#include "platform/types.h"
#include "transform/library_result.h"

class CDCTOutputFormatter;

// Parameter block of SetParameters. Each field has the meaning of the
// member of the same name.
struct ResampleParams_t {
    u8 outputKind = 0;
    i32 srcWidth = 0;
    i32 planeLines = 0;
    i32 resolution = 0;
    i32 componentType = 0;
    i32 colorSpace = 0;
    i32 rowBytes = 0;
    i32 fieldOffsetExtra = 0;
    i32 ratioMode = 0;
    i32 dstWidth = 0;
    i32 fieldLines = 0;
    i32 fieldOrder = 0;
    i32 draftPhases = 0;
    i32 draftStep = 0;
    i32 draftGain = 0;
    i32 interleaveFields = 0;
    i32 inputOffset = 0;
    u16 draftTaps = 0;
};

// Per-call record of Resample.
struct ResampleCall_t {
    i32 firstLine = 0;        // first source line
    i32 lineCount = 0;        // lines to resample
    u8* secondPlane = nullptr;  // two-bit plane of a split-plane output picture, or null
    u8* outputBase = nullptr;   // start of the output picture
};

// A polyphase filter table: a header of 36 words, then the coefficients
// (2048 is 1.0; 512 in the 1:4 table). Output k of a line is centred on
// source position k * step / phaseCount.
struct PolyphaseTable {
    static constexpr int kMaxPhases = 11;
    static constexpr int kMaxCoefficients = 64;
    i32 phaseCount;                       // P, outputs per group
    i32 step;                             // S, source samples per group
    i32 edgeCopies;                       // D: D copies of the first sample before the line, D + 1 of the last after
    i32 phaseOffset[kMaxPhases];          // first padded-line sample of each phase, from the group's start
    i32 coefficientIndex[kMaxPhases];     // first coefficient of each phase
    i32 tapCount[kMaxPhases];
    i32 coefficients[kMaxCoefficients];
};

namespace resample_tables {
extern const PolyphaseTable kNarrow4to3;   // modes 1, 3, planar direction
extern const PolyphaseTable kWiden3to4;    // modes 1, 3, formatter direction
extern const PolyphaseTable kNarrow3to2;   // mode 2 luma
extern const PolyphaseTable kNarrow3to2b;  // mode 2 chroma (equal contents)
extern const PolyphaseTable kWiden2to3;    // mode 2 luma
extern const PolyphaseTable kWiden2to3b;   // mode 2 chroma (equal contents)
extern const PolyphaseTable kNarrow4to1;   // mode 4
extern const PolyphaseTable kWiden1to4;    // mode 4

// Draft tables: rows of eight coefficients in units of 1/2048; coefficient
// k weights the k-th most recent source sample.
constexpr int kDraftRowTaps = 8;
extern const i16 kDraftFourPhase[4 * kDraftRowTaps];
extern const i16 kDraftThreePhase[3 * kDraftRowTaps];
// Rows of a draft table (4 or 3), 0 for any other pointer.
i32 DraftTableRows(const i16* table);
}  // namespace resample_tables

class CResampler {
public:
    static constexpr u32 kLineBufferYBytes = 1968;
    static constexpr u32 kLineBufferChromaBytes = 1008;
    static constexpr u32 kWorkLinesBytes = 7776;
    static constexpr u32 kPaddedLineBytes = 115202;

    CResampler();
    virtual ~CResampler();  // slot 0
    CResampler(const CResampler&) = delete;
    CResampler& operator=(const CResampler&) = delete;

    // Slot 1. Copies the block into the members and chooses the tables by
    // ratioMode (and the draft table by resolution 2 or 4). 3 for a ratioMode
    // other than 1 to 4, -4 when the work buffers could not all be obtained;
    // a refused call changes nothing.
    LibraryResult_t SetParameters(const ResampleParams_t& params);
    // Slot 2. The base does nothing.
    virtual LibraryResult_t Resample(const void* source, void* destination, CDCTOutputFormatter* formatter,
                                     ResampleCall_t* call);
    // Slot 3: one step of the draft filter of one component (draft classes).
    virtual LibraryResult_t FilterLine(i16* history, i32 phases, i32 step, i64* accumulator, i64* remaining,
                                       i32 lineCount, const u8** source, u8** output, i32 stride,
                                       const i16* table, i32 gain, i32* produced);
    // Slots 4 to 12: the per-line filters of the concrete classes.
    virtual LibraryResult_t FilterLine4(void* in, void* out, i32 component, const PolyphaseTable* table,
                                        i32 mode) = 0;
    virtual LibraryResult_t FilterLine5(const void* in, void* out, i32 component, const PolyphaseTable* table,
                                        i32 mode) = 0;
    virtual LibraryResult_t FilterLine6(void* in, void* out, i32 component, const PolyphaseTable* table,
                                        i32 mode) = 0;
    virtual LibraryResult_t FilterLine7(const u8* in, u8* out, i32 mode) = 0;
    virtual LibraryResult_t FilterLine8(const void* in, void* out, i32 component, const PolyphaseTable* table,
                                        i32 mode) = 0;
    virtual LibraryResult_t FilterLine9(const void* in, void* out, i32 component, const PolyphaseTable* table,
                                        i32 mode) = 0;
    virtual LibraryResult_t FilterLine10(const void* in, void* out, i32 component, const PolyphaseTable* table,
                                         i32 mode) = 0;
    virtual LibraryResult_t FilterLine11(const void* in, void* out, i32 component) = 0;
    virtual LibraryResult_t FilterLine12(const void* in, void* out, i32 component) = 0;

    u32 buffersOk = 1;
    u8 isConfigured = 0;
    u8 outputKind = 0;
    i32 srcWidth = 0;
    i32 planeLines = 0;
    i32 fieldLines = 0;
    i32 resolution = 1;
    i32 componentType = 1;
    i32 colorSpace = 4;
    i32 rowBytes = 0;
    i32 fieldOffsetExtra = 0;
    i32 ratioMode = 0;
    i32 dstWidth = 0;
    u8* lineBufferY = nullptr;   // 1,968 bytes, and its 16-byte-aligned view
    u8* lineBufferYView = nullptr;
    u8* lineBufferCb = nullptr;  // 1,008 bytes
    u8* lineBufferCbView = nullptr;
    u8* lineBufferCr = nullptr;  // 1,008 bytes
    u8* lineBufferCrView = nullptr;
    u8* workLines = nullptr;     // 7,776 bytes
    u8* workLinesView = nullptr;
    u8* paddedLine = nullptr;    // 115,202 bytes
    const PolyphaseTable* const* upTables = nullptr;    // (luma, chroma)
    const PolyphaseTable* const* downTables = nullptr;  // (luma, chroma)
    i32 fieldOrder = 0;
    i32 draftPhases = 0;
    i32 draftStep = 0;
    i32 draftGain = 0;
    const i16* draftTable = nullptr;
    u8* outputBase = nullptr;
    i32 interleaveFields = 1;
    i32 inputOffset = 0;
    u16 draftTaps = 0;

    // The pairs that upTables and downTables point at.
    const PolyphaseTable* upPair[2] = {nullptr, nullptr};
    const PolyphaseTable* downPair[2] = {nullptr, nullptr};
};
