// Ten-bit YCbCr 4:2:2 host pictures into level-shifted MCU sample blocks:
// split-plane pictures (an 8-bit plane of the high parts and a 2-bit plane
// of the low parts) and V210 pictures, a scalar class and its SSE2 twin for
// each. All four walk as yuv10_input_walk.h describes.
//
// Split-plane layout (component type 64): each 10-bit code v is a high
// part v >> 2 in the 8-bit plane (packed 4:2:2, groups Y0 Cb Y1 Cr, or Cb
// Y0 Cr Y1 for componentOrder 2; any other order reads as the first) and a
// low part v & 3 in the 2-bit plane, one byte per group: the low part of the
// group's byte k in bits 2k and 2k+1. The 8-bit pitch P is rowBytes, or
// width x 2 when 0; the 2-bit pitch P / 4. A picture of fields stored one
// after the other has its other field (P + P / 4) x (lines / 2) + fieldOffset
// bytes further on in both planes. The call record's firstPlane and
// secondPlane point at the MCU's first line in each plane; the source
// argument is not read.
//
// Twins of the split-plane classes: the SSE2 twin codes at depth 10 (the
// code itself, level shift 512) or at 8 for any other depth ((v + 2) >> 2,
// level shift 128); the scalar twin at any depth d from 1 to 10 (others
// take the nearest) with (v + (1 << (9 - d))) >> (10 - d) and 1 << (d - 1).
// Under blank fill (blankFill and padRows) the blocks are first filled
// with the blank value and the rows of the MCU row's 16 - padRows lines in
// the picture are read, nothing past its last line (source_lines.h); the
// scalar twin reads no lower rows of a one-field picture. Results: 0; -1 not
// ready; -2 a null block buffer, or a null plane when there is an MCU to
// read; -3 a field order other than 1, 2, 4, 8, 64, 128, 256 (nothing but
// samplesPerPixel written).
//
// V210 (component type 1024, layout in yuv10_v210.h): the source points at
// the word holding the first MCU's first Cb in its first line; with one MCU
// per call the call's v210Phase gives its phase, with more the MCUs follow
// the 40/44/44-byte rule from phase 0. Both twins run the same scalar walk
// through UnpackV210Run, with the split-plane scalar twin's blank fill. The pitch is rowBytes, or the V210 line when 0.
// Results: 0; -1; -2 null source or blocks; -3 a field order outside the
// table (also with no MCU); -5 a non-zero rowBytes shorter than the V210
// line of `width` (with an MCU to read). Nothing is written unless the result is 0; `width` is
// never changed.
//
// ConvertToPlanar (yuv10_input_planar.cpp): host lines firstLine ..
// endLine - 1 (in row pairs, by the field order; any non-zero singleField
// is one field) into Y, Cb and Cr planes of the ten-bit sample rule
// (yuv10_sample.h); the level shift is off only for noLevelShift 1.
// Exactly `width` pixels of each row are read; host memory and planes need
// no alignment.
//   Split-plane: with two fields (singleField 0) the planes are the call
//   record's; with one field the scalar twin, and the SSE2 twin when a
//   record plane is null, takes them from `src`: the 2-bit plane first,
//   the 8-bit plane lines x P / 4 bytes on (fields interleaved) or
//   (lines / 2) x P / 4 (field blocks). The scalar twin serves field
//   orders 1, 4 and 8 and writes 16-bit samples into a fixed layout (Y rows
//   of `width`, Cb from width x lines, Cr from 1.5 x width x lines samples).
//   V210: the pitch is rowBytes, or the V210 line when 0.
//   The other three place the planes by planarSampleCode,
//   planarFieldSplit, lines and padRows as the 16-bit families do; 16-bit
//   planes (code 2) of chroma code 1; the SSE2 twins also 8-bit planes
//   (code 1) of chroma codes 1, 256 and 512 in groups of four rows.
// Results: 0; -1 not ready; -2 a null source, planes, record or record
// plane; -3 a field order not served; -6 a plane sample code not served;
// 12 a chroma code not served by the plane mode; -5 an odd width or a V210
// pitch shorter than the line (all these before anything is written), and
// -5 after the groups of four rows of an 8-bit call that leaves one or
// three rows over.
#pragma once

#include "transform/dct_input_formatter.h"

class CBaseInputFormatterYUV_10_2_8 : public CDCTInputFormatter {
public:
    ~CBaseInputFormatterYUV_10_2_8() override = default;
    LibraryResult_t FormatBlocks(const void* src, i16* dst, u32 reserved, u32 mcuCount,
                                 DCTInputCall_t* call) override;
    LibraryResult_t ConvertToPlanar(const void* src, void* planes, u32 firstLine, u32 endLine,
                                    DCTInputCall_t* call) override;
};

class COptInputFormatter_YUV_10Bit_2_8 : public CDCTInputFormatter {
public:
    ~COptInputFormatter_YUV_10Bit_2_8() override = default;
    LibraryResult_t FormatBlocks(const void* src, i16* dst, u32 reserved, u32 mcuCount,
                                 DCTInputCall_t* call) override;
    LibraryResult_t ConvertToPlanar(const void* src, void* planes, u32 firstLine, u32 endLine,
                                    DCTInputCall_t* call) override;
};

class CBaseInputFormatterYUV_V210 : public CDCTInputFormatter {
public:
    ~CBaseInputFormatterYUV_V210() override = default;
    LibraryResult_t FormatBlocks(const void* src, i16* dst, u32 reserved, u32 mcuCount,
                                 DCTInputCall_t* call) override;
    LibraryResult_t ConvertToPlanar(const void* src, void* planes, u32 firstLine, u32 endLine,
                                    DCTInputCall_t* call) override;

    // Reads `count` pixels (even, at least 2) of one V210 line from `phase`
    // (0, 10 or 20; any other reads as 0) of the word at `words` into
    // luma[0 .. count-1], cb[0 ..] and cr[0 .. count/2 - 1]. Each code c
    // becomes (c + (1 << (9 - depth))) >> (10 - depth) (c itself at depth
    // 10), the high limit when above it, else the low limit when not above
    // the low one, minus levelShift. Returns the phase of the pair after the
    // run.
    static u32 UnpackV210Run(const u8* words, u32 phase, i16* luma, i16* cb, i16* cr, u32 count,
                             u16 levelShift, u8 depth, u16 lumaMin, u16 lumaMax, u16 chromaMin,
                             u16 chromaMax);
};

class COptDCTInputFormatter_YUV_V210 : public CBaseInputFormatterYUV_V210 {
public:
    ~COptDCTInputFormatter_YUV_V210() override = default;
    LibraryResult_t FormatBlocks(const void* src, i16* dst, u32 reserved, u32 mcuCount,
                                 DCTInputCall_t* call) override;
    LibraryResult_t ConvertToPlanar(const void* src, void* planes, u32 firstLine, u32 endLine,
                                    DCTInputCall_t* call) override;
};
