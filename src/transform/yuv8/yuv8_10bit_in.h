// The 8-bit YCbCr output formatters that also take ten-bit planar lines:
// FormatBlocks and ConvertFromPlanar420 are their parents'; Init and
// ConvertFromPlanar are their own.
//
// Init: the parameters on the object and on planarConverter, ready; no
// line buffers. Always 0.
//
// ConvertFromPlanar(y, cb, cr, dst, firstLine, lineCount, call): planar
// lines of unsigned 16-bit samples holding ten-bit values (a Y line of
// width samples, Cb and Cr lines of width / 2) into packed 8-bit lines,
// each sample written as (x + 2) >> 2 (scalar: 0..255; SSE2: 1..254).
//   -1 not ready; -2 a null line or dst, or (chroma code 256) a null
//   record; -3 a field order other than 1, 2, 4, 8, 16, 32, 64, 128, 256,
//   512, 1024 (scalar: every chroma code; SSE2: code 1); -4 (code 256 with
//   conversion) no conversion lines; -8 (scalar) a failed conversion.
//   Code 1, full size: line k to host line firstLine + k (progressive
//   orders, and any call of at most one line), or for field orders 4, 128
//   (8, 256) even lines to the first (second) field and odd lines to the
//   other, field line firstLine / 2 + k / 2; the second field lies
//   (lines / 2) x pitch + fieldOffset bytes after dst. No line beyond
//   `lines` (its field's lines / 2) is written. Half / quarter size: every
//   second / fourth input line and sample, lines rowBytes2 (or their
//   length) apart. With colorConvertEnable the lines used are converted in
//   place first.
//   Code 256 (one field of interlaced planes: luma field line n at plane
//   line 2 n, chroma field line c at plane line 2 c): an even number of
//   lines written rowBytes2 x lineStep apart; full size interpolates the
//   chroma of the lines between two chroma lines by the record's phase and
//   strip flags, half and quarter size take chroma lines as they are. With
//   conversion each line is converted into the formatter's own lines (kept
//   between calls, sized by the width), the caller's lines untouched.
//   Any other chroma code or resolution: 0, nothing written.
// The pitch is rowBytes2, or 2 x width when it is 0; linePitch is set to it.
// Exactly the pixels of `width` are read and written.
#pragma once

#include <vector>

#include "transform/color_conversion.h"
#include "transform/yuv8/yuv8_output_formatter.h"

class CBaseDCTOutputFormatter_YUV_UCHAR_10BitIn : public CBaseDCTOutputFormatter_YUV_UCHAR {
public:
    ~CBaseDCTOutputFormatter_YUV_UCHAR_10BitIn() override = default;
    LibraryResult_t Init(const FormatterInfo_t& info) override;
    LibraryResult_t ConvertFromPlanar(const void* y, const void* cb, const void* cr, void* dst,
                                      u32 firstLine, u32 lineCount, PlanarCall_t* call) override;

    BaseColorConversion planarConverter;
    std::vector<u16> conversionLines;  // Y, Cb, Cr of one line (code 256 with conversion)
};

class COptDCTOutputFormatter_YUV_UCHAR_10BitIn : public COptDCTOutputFormatter_YUV_UCHAR {
public:
    ~COptDCTOutputFormatter_YUV_UCHAR_10BitIn() override = default;
    LibraryResult_t Init(const FormatterInfo_t& info) override;
    LibraryResult_t ConvertFromPlanar(const void* y, const void* cb, const void* cr, void* dst,
                                      u32 firstLine, u32 lineCount, PlanarCall_t* call) override;

    OptColorConversion planarConverter;
    std::vector<u16> conversionLines;
};
