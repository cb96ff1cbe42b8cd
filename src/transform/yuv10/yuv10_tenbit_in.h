// The split-plane and V210 output formatters that also take ten-bit planar
// lines: FormatBlocks and ConvertFromPlanar420 are their parents'; Init and
// ConvertFromPlanar are their own.
//
// Init: the parameters on the object, on colorConverter (the inherited
// block path converts with it) and on planarConverter; then the line
// buffers as the parent's Init makes them, -4 and not ready when they cannot
// be had (the SSE2 V210 class makes none and always answers 0).
//
// ConvertFromPlanar(y, cb, cr, dst, firstLine, lineCount, call): unsigned
// 16-bit samples, each taken as its low ten bits (a luma line of width
// samples, Cb and Cr lines of width / 2).
//   -1 not ready; -2 a null line or dst, for the split-plane classes a null
//   record or plane, for the V210 classes (code 256) a null record; -5 an
//   odd width, or (V210) a non-zero rowBytes2 shorter than the V210 line;
//   -3 lineCount above 1 with a field order other than 1, 2, 4, 8, 16, 32,
//   64, 128, 256, 512, 1024 (a call of one line uses the frame layout and
//   leaves fieldOrder as it is); -8 (scalar) a failed conversion, lines
//   before it stay written. Nothing is written in the other cases.
//   Pitch P: split-plane the larger of rowBytes2 and 2 x width (8-bit plane;
//   the 2-bit plane P / 4), V210 rowBytes2 or the V210 line; linePitch := P.
//   Line positions A (first) and B (second): frame layouts A = host line
//   firstLine, B the next, both moving two lines per pair; field orders 4,
//   128 A in the first field block at (firstLine x P) / 2, B the same row of
//   the second, both moving one line per pair (8, 256: exchanged). The
//   second block lies Q + Q / 4 (split-plane, Q = (lines / 2) x P, both
//   planes) or (lines / 2) x P + fieldOffset (V210) after the first.
//   Code 1, 4:2:2 lines: line i of lineCount at A (even i) or B (odd i),
//   source lines packed line after line; with colorConvertEnable each line
//   is converted in place first.
//   Code 256, 4:2:0 rows (luma row j at 2 j width samples, chroma row k at
//   k width): the paired plans of yuv10_planar_lines.h (chroma means
//   (a + b + 1) >> 1, edges from the record, the call's first and last lines
//   being the edges), except the SSE2 V210 class (below). Written line j at
//   j x lineStep x P (split-plane) or j x P (scalar V210) after A, after B
//   with chromaPhase set. With conversion each line is converted after its
//   mean, in scratch spans; the caller's lines are not changed.
//   Any other code: 0, nothing written.
//   Split-plane codes: 8-bit plane v >> 2, 2-bit plane v & 3 (scalar v,
//   SSE2 v limited to 4..1019); component order 2 Cb Y0 Cr Y1, any other
//   Y0 Cb Y1 Cr. V210: each line cleared over P, then its pixels' words.
//   SSE2 V210, code 256: lineCount lines in pairs (A then B; an odd count
//   ends with an A), line m at (P x firstLine) / 2 + m x P (field orders 4,
//   128, 8, 256) or P x firstLine + 2 m x P (frame orders); pair i's A line
//   takes row i (chromaPhase 0) or the mean of rows i - 1 and i (row i
//   alone for the first pair with topEdge), its B line the mean of rows i
//   and i + 1 (row i alone for the call's last line with bottomEdge) or row
//   i (chromaPhase set).
#pragma once

#include "transform/color_conversion.h"
#include "transform/yuv10/yuv10_output_formatter.h"

class CBaseOutputFormatter_YUV_10Bit_2_8_10BitIn : public CBaseOutputFormatter_YUV_10Bit_2_8 {
public:
    ~CBaseOutputFormatter_YUV_10Bit_2_8_10BitIn() override = default;
    LibraryResult_t Init(const FormatterInfo_t& info) override;
    LibraryResult_t ConvertFromPlanar(const void* y, const void* cb, const void* cr, void* dst,
                                      u32 firstLine, u32 lineCount, PlanarCall_t* call) override;

    BaseColorConversion planarConverter;
};

class COptOutputFormatter_YUV_10Bit_2_8_10BitIn : public COptOutputFormatter_YUV_10Bit_2_8 {
public:
    ~COptOutputFormatter_YUV_10Bit_2_8_10BitIn() override = default;
    LibraryResult_t Init(const FormatterInfo_t& info) override;
    LibraryResult_t ConvertFromPlanar(const void* y, const void* cb, const void* cr, void* dst,
                                      u32 firstLine, u32 lineCount, PlanarCall_t* call) override;

    OptColorConversion planarConverter;
};

class CBaseDCTOutputFormatterYUV_V210_10BitIn : public CBaseDCTOutputFormatterYUV_V210 {
public:
    ~CBaseDCTOutputFormatterYUV_V210_10BitIn() override = default;
    LibraryResult_t Init(const FormatterInfo_t& info) override;
    LibraryResult_t ConvertFromPlanar(const void* y, const void* cb, const void* cr, void* dst,
                                      u32 firstLine, u32 lineCount, PlanarCall_t* call) override;

    BaseColorConversion planarConverter;
};

class COptDCTOutputFormatterYUV_V210_10BitIn : public COptDCTOutputFormatterYUV_V210 {
public:
    ~COptDCTOutputFormatterYUV_V210_10BitIn() override = default;
    LibraryResult_t Init(const FormatterInfo_t& info) override;
    LibraryResult_t ConvertFromPlanar(const void* y, const void* cb, const void* cr, void* dst,
                                      u32 firstLine, u32 lineCount, PlanarCall_t* call) override;

    OptColorConversion planarConverter;
};
