// CResizingTransmogrifier: the codec's transmogrifier. Its set-up chooses,
// once per format pair, the pair of line routines that carries a frame
// between the host's raster and the coded raster (resampling 720-pixel host
// lines to 352 or 288 coded pixels and back, copying, placing half- and
// quarter-size decodes, or passing the host frame through), and prepares
// the sample-type converter and its line buffer where the host's samples
// are not 8-bit or a decode ends in RGB.
#pragma once

#include "raster/component_type_converter.h"
#include "raster/lm_transmogrifier.h"

class CResizingTransmogrifier : public CLMTransmogrifier {
public:
    using Routine = void (CResizingTransmogrifier::*)();

    CResizingTransmogrifier();
    ~CResizingTransmogrifier() override;

    u32 TransformIn(IBuffer* host, IBuffer* intermediate) override;
    u32 TransformOut(IBuffer* intermediate, IBuffer* host) override;
    using CTransmogrifier::SetDataFormats;
    u32 SetDataFormats(const HostFormats_t& formats, CodecOperation_t operation) override;

    // Full-size field routines.
    void Resample720To352();
    void Resample720To288();
    void CopyToCodecLines();
    void Resample352To720();
    void Resample288To720();
    void CopyFromCodecLines();
    // Interleaving (encode) and doubling (decode) for field orders 1, 2, 64.
    void Resample720To352Interleaved();
    void Resample720To288Interleaved();
    void CopyToCodecLinesInterleaved();
    void Resample352To720Doubled();
    void Resample288To720Doubled();
    void CopyFromCodecLinesDoubled();
    // Half- and quarter-size decodes.
    void ComputeLineSizes();
    void Resample352To360();
    void Resample288To360();
    void Decimate720To360();
    void Resample352To180();
    void Resample288To180();
    void Resample720To180();
    // The 352-pixel variants for a coded raster that begins at or below the
    // host's first active line.
    void Resample720To352Alt();
    void Resample352To720Alt();
    void Resample720To352Alt2();
    void Resample352To720Alt2();
    void Resample352To360Alt();
    void Resample352To180Alt();

    Routine toCodecRoutine;
    Routine fromCodecRoutine;
    void* lineBuffer;          // heap block of lineBufferSize + 16 bytes
    u8* alignedLineBuffer;     // first 16-byte boundary strictly above lineBuffer
    u8 lineBufferReady;
    u32 lineBufferSize;
    u8 converterActive;
    ComponentTypeConverter* converter;  // owned
    u8 convertToRgb;
    // 1 while the last SetDataFormats succeeded: frames are refused (39)
    // after a set-up that failed, whatever state it left.
    u8 configured;
    // The host frame's row bytes on the converter path: the host's, or the
    // gapless line of its sample type when the host gave 0.
    u32 hostFrameRowBytes = 0;

    // How a routine carries one line: through a resampler, copied, or
    // decimated 2 to 1.
    struct LineMap {
        enum Kind : u8 { Resample, Copy, Decimate } kind;
        const struct ResampleFilter* filter;
        i32 from, to;  // pixels
    };

private:
    // Steps that begin every to-codec routine: the coded raster in the work
    // buffer, one field of codecBufferHeight lines per coded field.
    void DescribeCodedRaster();
    // One line through a resampler or copied.
    void MapLine(const LineMap& map, const u8* source, u8* destination) const;
    void FieldToCodec(const LineMap& map);
    void FieldFromCodec(const LineMap& map);
    void InterleavedToCodec(const LineMap& map);
    void DoubledFromCodec(const LineMap& map);
    void HalfSizeFromCodec(const LineMap& map);
    void QuarterSizeFromCodec(const LineMap& map, i32 firstCodedLine);
    // The top count T: coded lines above the host's first active line.
    i32 TopCount() const;
    // The lines of one host unit (extra lines, picture lines), by field order.
    u32 UnitExtraLines() const;
    u32 UnitLines() const;
    u8* SecondUnit() const;
    // Clears the 2-bit plane of every host unit the from-codec routine writes;
    // gives the start of the 8-bit lines of the first unit.
    u8* HostLinesAfterPlanes(u32 units) const;
    const u8* CodedLinesAfterPlane() const;
    u32 HostPlaneBytes() const;
    bool ReallocateLineBuffer(u32 bytes);
    // The gapless bytes of one host line in the host's own sample type, as
    // the converter reads or writes it.
    u32 HostFrameLineBytes() const;
    // The host frame as the converter path reads (encode) or writes (decode)
    // it: one block, or two for the field orders 4, 8, 128 and 256, the
    // second beginning hostFieldOffset bytes after the end of the first; each
    // block holds its 2-bit plane (split planes) and then its rows
    // hostFrameRowBytes apart, in the order of the line buffer's rows.
    struct HostFrame {
        u32 blocks = 1, rows = 0;      // rows per block
        u32 line8 = 0, frameLine = 0;  // bytes of a line buffer row, of a host line
        bool split = false;            // split-plane source
        u64 plane = 0, blockBytes = 0, bytes = 0;
        bool oneRun = false;           // gapless rows and no gap: the converter's own layout
    };
    HostFrame ConvertedHostFrame() const;
    // Converts the picture between the line buffer and the host frame: in one
    // call where the frame is one run of gapless rows, else row by row; the
    // first non-zero result, or 0.
    u32 ConvertHostFrame(bool intoHost);
};
