// The draft polyline resamplers: each line of a planar 8-bit YCbCr 4:2:2
// picture is widened 3 to 4 (ratioMode 1, 3) or 2 to 3 (ratioMode 2) with a
// short polyphase filter into the line buffers, and handed at once to the
// output formatter's ConvertFromPlanar, one line at
// outputBase + firstLine x row stride and on.
//
// CBaseDraftPolyLine runs on the draft members (draftPhases, draftStep,
// draftTaps, draftGain and the draft table chosen by SetParameters);
// COptiDraftPolyLine has the settings built in (eight taps, gain 2048, 4/3
// or 3/2) and keeps its eight-sample window in one SSE2 register. It reads
// 720 or 640 luma samples per line at resolution 2 (360 or 320 otherwise),
// or the whole line when srcWidth is narrower.
//
// Resample answers 1 for a null source, formatter or record, 3 when not
// configured, and 3 before any line when the call cannot be served within
// the buffers: a missing draft table or unusable draft settings (scalar),
// a source narrower than two samples, lines outside 0..planeLines, widened
// lines longer than the line buffers (1,952 luma, 992 chroma samples) or
// not of dstWidth (dstWidth / 2) samples, or a formatter wider than the
// widened line. A lineCount of 0 or less answers 0 and writes nothing.
#pragma once

#include "transform/resample/resampler.h"

class CBaseDraftPolyLine : public CResampler {
public:
    static constexpr i32 kMaxLumaSamples = 1952;
    static constexpr i32 kMaxChromaSamples = 992;

    ~CBaseDraftPolyLine() override = default;
    LibraryResult_t Resample(const void* source, void* destination, CDCTOutputFormatter* formatter,
                             ResampleCall_t* call) override;
    // One step of one component: takes source samples while the accumulator
    // is at least `phases`, then computes values while it is below, each
    // written once draftTaps / 2 samples have been taken.
    LibraryResult_t FilterLine(i16* history, i32 phases, i32 step, i64* accumulator, i64* remaining,
                               i32 lineCount, const u8** source, u8** output, i32 stride, const i16* table,
                               i32 gain, i32* produced) override;
    // Slots 4 to 12 do nothing in the draft family.
    LibraryResult_t FilterLine4(void*, void*, i32, const PolyphaseTable*, i32) override { return kLibOk; }
    LibraryResult_t FilterLine5(const void*, void*, i32, const PolyphaseTable*, i32) override { return kLibOk; }
    LibraryResult_t FilterLine6(void*, void*, i32, const PolyphaseTable*, i32) override { return kLibOk; }
    LibraryResult_t FilterLine7(const u8*, u8*, i32) override { return kLibOk; }
    LibraryResult_t FilterLine8(const void*, void*, i32, const PolyphaseTable*, i32) override { return kLibOk; }
    LibraryResult_t FilterLine9(const void*, void*, i32, const PolyphaseTable*, i32) override { return kLibOk; }
    LibraryResult_t FilterLine10(const void*, void*, i32, const PolyphaseTable*, i32) override { return kLibOk; }
    LibraryResult_t FilterLine11(const void*, void*, i32) override { return kLibOk; }
    LibraryResult_t FilterLine12(const void*, void*, i32) override { return kLibOk; }
};

class COptiDraftPolyLine : public CBaseDraftPolyLine {
public:
    ~COptiDraftPolyLine() override = default;
    LibraryResult_t Resample(const void* source, void* destination, CDCTOutputFormatter* formatter,
                             ResampleCall_t* call) override;
    // Fixed 3-to-2 reduction of a 1,440-byte line: every byte a sample
    // (mode 1, 960 values) or the even bytes (any other mode, 480 values).
    // The last value repeats the line's last sample; nothing past the line
    // is read.
    LibraryResult_t FilterLine7(const u8* in, u8* out, i32 mode) override;
};
