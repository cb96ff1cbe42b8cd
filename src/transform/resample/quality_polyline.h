// The quality polyline resamplers: polyphase FIR filters from the constant
// tables (up to 16 taps per phase) change the width of planar YCbCr 4:2:2
// lines of 16-bit samples (ten-bit scale: the 8-bit value times four).
//
// Resample, outputKind 1: each source line triple is widened (FilterLine4,
// upTables) into the work lines and written through the formatter's
// ConvertFromPlanar as one host row, placed by rowBytes / componentType /
// colorSpace, the field offset and the field handling. Any other
// outputKind: the planes are narrowed (FilterLine6, downTables) into the
// planes of the destination picture.
//
// Resample answers 1 for a null source or record (formatter direction: a
// null formatter; planar direction: a null destination), 3 when not
// configured, and 3 before any line unless the lines lie in the planes,
// the table gives exactly dstWidth (dstWidth / 2) outputs per line, the
// padded line and the work lines fit their buffers and the formatter is no
// wider than the widened line.
//
// The filters read srcWidth (and dstWidth) from the object, n samples for
// component 1 and n / 2 otherwise. Each writes P outputs for every S
// samples begun and nothing at all for an empty line, a null line or
// table, or a line whose padding does not fit paddedLine. FilterLine4 and
// FilterLine6 convert their source line in place.
#pragma once

#include "transform/resample/resampler.h"

class CBaseQualityPolyLine : public CResampler {
public:
    ~CBaseQualityPolyLine() override = default;
    LibraryResult_t Resample(const void* source, void* destination, CDCTOutputFormatter* formatter,
                             ResampleCall_t* call) override;
    // 16-bit widening: unsigned output with the offset 512, multiples of
    // four between 4 and 1016.
    LibraryResult_t FilterLine4(void* in, void* out, i32 component, const PolyphaseTable* table, i32 mode) override;
    // 8-bit widening: bytes 1..254.
    LibraryResult_t FilterLine5(const void* in, void* out, i32 component, const PolyphaseTable* table,
                                i32 mode) override;
    // 16-bit narrowing: signed output, -508..507.
    LibraryResult_t FilterLine6(void* in, void* out, i32 component, const PolyphaseTable* table, i32 mode) override;
    LibraryResult_t FilterLine7(const u8*, u8*, i32) override { return kLibOk; }
    // 8-bit narrowing: bytes 1..255.
    LibraryResult_t FilterLine8(const void* in, void* out, i32 component, const PolyphaseTable* table,
                                i32 mode) override;
    // 8-bit table filter with eleven-bit rounding (4:1).
    LibraryResult_t FilterLine9(const void* in, void* out, i32 component, const PolyphaseTable* table,
                                i32 mode) override;
    // 8-bit 1:4: each sample followed by three zero bytes in the padded line.
    LibraryResult_t FilterLine10(const void* in, void* out, i32 component, const PolyphaseTable* table,
                                 i32 mode) override;
    // Fixed 2:1 (seven taps) and 1:2 filters on bytes.
    LibraryResult_t FilterLine11(const void* in, void* out, i32 component) override;
    LibraryResult_t FilterLine12(const void* in, void* out, i32 component) override;

protected:
    // The differences of the SSE2 class's Resample.
    struct Placement {
        bool fieldLinesOffset;  // the field offset from fieldLines when set
        bool splitPlaneFive4;   // split-plane records step 5F / 4 per field
        i32 workGap;            // bytes between the work lines
    };
    LibraryResult_t ResampleWith(const Placement& placement, const void* source, void* destination,
                                 CDCTOutputFormatter* formatter, ResampleCall_t* call);
};

// The SSE2 class: the 16-bit and 8-bit table filters multiply eight samples
// by eight coefficients at a time (the same results as the scalar class, in
// every ratio mode). FilterLine9 has the 4:1 coefficients and edge copies
// built in and FilterLine10 the 1:4 coefficients (four taps per phase, on
// the samples without the zero bytes); both take only the step from the
// table, so they give the scalar results with the 4:1 and 1:4 tables, and
// with any other table the built-in filter at that table's step.
// FilterLine11 and FilterLine12 give the scalar results.
class COptQualityPolyLine : public CBaseQualityPolyLine {
public:
    ~COptQualityPolyLine() override = default;
    LibraryResult_t Resample(const void* source, void* destination, CDCTOutputFormatter* formatter,
                             ResampleCall_t* call) override;
    LibraryResult_t FilterLine4(void* in, void* out, i32 component, const PolyphaseTable* table, i32 mode) override;
    LibraryResult_t FilterLine5(const void* in, void* out, i32 component, const PolyphaseTable* table,
                                i32 mode) override;
    LibraryResult_t FilterLine6(void* in, void* out, i32 component, const PolyphaseTable* table, i32 mode) override;
    LibraryResult_t FilterLine8(const void* in, void* out, i32 component, const PolyphaseTable* table,
                                i32 mode) override;
    LibraryResult_t FilterLine9(const void* in, void* out, i32 component, const PolyphaseTable* table,
                                i32 mode) override;
    LibraryResult_t FilterLine10(const void* in, void* out, i32 component, const PolyphaseTable* table,
                                 i32 mode) override;
    LibraryResult_t FilterLine11(const void* in, void* out, i32 component) override;
    LibraryResult_t FilterLine12(const void* in, void* out, i32 component) override;
};
