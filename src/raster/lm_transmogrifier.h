// CLMTransmogrifier: the line machinery between the host's raster and the
// coded raster where no horizontal resampling is needed: copy pairs (the
// coded raster in the work buffer) and window pairs (the coded raster a
// window of the host frame), each a to-codec routine run before an encode
// or decode and a from-codec routine run after a decode.
//
// Every routine stays inside the host frame (hostData, hostDataSize) and the
// work buffer: counts are bounded by the lines each side holds, and each
// line is written only where it lies inside one of the two.
#pragma once

#include "raster/transmogrifier.h"

class CLMTransmogrifier : public CTransmogrifier {
public:
    using Routine = void (CLMTransmogrifier::*)();

    CLMTransmogrifier();
    ~CLMTransmogrifier() override;

    u32 TransformIn(IBuffer* host, IBuffer* intermediate) override;
    u32 TransformOut(IBuffer* intermediate, IBuffer* host) override;
    using CTransmogrifier::SetDataFormats;
    u32 SetDataFormats(const HostFormats_t& formats, CodecOperation_t operation) override;

    // Copy pairs.
    void CopyFieldsToCodec();         // field orders 4, 8; full size
    void CopyFieldsFromCodec();
    void CopyInterleavedToCodec();    // 1, 2; full size (one block)
    void CopyInterleavedFromCodec();
    void CopyFrameToCodec() { CopyInterleavedToCodec(); }      // 64
    void CopyFrameFromCodec() { CopyInterleavedFromCodec(); }
    void CopyFrameFieldsToCodec();    // 128, 256: a frame in two blocks
    void CopyFrameFieldsFromCodec();
    void SetSingleFieldCodecBuffer(); // 16, 32, 512, 1024; full size
    void CopySingleFieldFromCodec();
    void SetHalfSizeCodecBuffer();    // 16, 32; half size
    void CopyHalfSizeFromCodec();
    void SetHalfSizeFrameCodecBuffer();  // 512, 1024; half size
    void CopyHalfSizeFrameFromCodec();
    void SetQuarterSizeCodecBuffer();    // 16, 32; quarter size
    void CopyQuarterSizeFromCodec();
    void SetQuarterSizeFrameCodecBuffer();  // 512, 1024; quarter size
    void CopyQuarterSizeFrameFromCodec();

    // Window pairs and the quarter-size pairs at the host's stride.
    void MapLines();                  // 4, 8; full size
    void FillMargins();
    void MapInterleavedLines();       // 1, 2, 64; full size
    void FillInterleavedMargins();
    void MapFrameLines() { MapInterleavedLines(); }
    void FillFrameMargins() { FillInterleavedMargins(); }
    void MapFrameFieldLines();        // 128, 256
    void FillFrameFieldMargins();
    void MapSingleFieldLines();       // 16, 32, 512, 1024; full size
    void FillSingleFieldMargins();
    void MapHalfSizeLines();          // 16, 32; half size
    void FillHalfSizeMargins();
    void MapHalfSizeFrameLines();     // 512, 1024; half size
    void FillHalfSizeFrameMargins();
    void SetQuarterSizeWorkBuffer();  // 16, 32, 512, 1024; quarter size
    void SetQuarterSizeFrameWorkBuffer() { SetQuarterSizeWorkBuffer(); }
    void CopyQuarterSizeLines();
    void CopyQuarterSizeFrameLines();

    Routine lineToCodecRoutine;
    Routine lineFromCodecRoutine;
    u32 hostExtraLines;
    // 1 while the last SetDataFormats of this class succeeded.
    u8 lineSetUp;

protected:
    // The lines of the coded raster above the host's first active line.
    i32 Top1() const;
    i32 Top2() const;
    // The frame codes (64, 128, 256) over a coded raster of two fields: the
    // engine puts the two coded fields into the frame interleaved (64) or one
    // after the other (128, 256), so the frame spans both fields' coded lines
    // and its first active line is each field's first active line. The
    // frame rasters number their lines in the frame and name no second
    // field; the fields' tops come from the two-field raster of the same
    // standard and size.
    bool FrameOfCodedFields() const;
    // The coded lines above the frame's first active line, and the coded
    // lines the frame arrangement spans.
    i32 FrameTop() const;
    i32 FrameCodedLines() const;
    // A frame in two halves (128, 256) of two coded fields: each half is one
    // coded field, in the order the engine codes them for this direction,
    // standard and id; each half's top lines are its own field's.
    void FrameHalvesTops(i32 tops[2]) const;
    // A reduced-size decode gives one field of a two-coded-field raster
    // (field 1 for the codes 16 and 512, field 2 for 32 and 1024) and the
    // whole picture of a one-picture raster at reduced height, whichever
    // code names the host picture. The frame codes' rasters number their
    // lines in the frame, the one-field codes' in the field: these give the
    // top in the numbering of what the decode gave, from the raster of the
    // same size that uses it.
    i32 ReducedFieldTop() const;
    i32 ReducedFrameTop1() const;
    // The frame code whose rounding a one-picture raster's reduced top takes:
    // 512 for 16, 1024 for 32, the code itself otherwise.
    u32 ReducedFrameOrder() const;
    // Bytes of one host line's picture, and of one row of its 2-bit plane
    // (0 unless the host's samples are split planes).
    u32 HostLineBytes() const;
    u32 HostPlaneRow() const;
    // The single-field rasters (288 and 352 pixels wide, and 720 pixels with
    // one field per frame): the engine codes them as one block of lines
    // whatever the host's field order, in 8-bit samples unless the host
    // frame is the coded raster itself.
    bool SingleFieldRaster() const;
    // Coded line `row` of a decode in the order the 8-bit lines follow one
    // another. A split-plane decode puts each of its blocks' 2-bit plane
    // before the block's lines: two blocks for the two-block field codes
    // (one per coded field, or the two halves of a one-field raster), one
    // block of the lines the decode gives otherwise.
    u8* CodedLine(u64 row) const;
    // The bytes the host frame must hold for the installed line routines
    // (its raster as they address it); 0 when they address no host lines.
    u64 RequiredHostBytes() const;
    // 0 when the host buffer of this frame holds what the routines address,
    // else 1 (bad buffer description).
    u32 CheckHostBuffer() const;

    // One run of lines: an optional 2-bit plane of `planeRow` bytes per line
    // and the 8-bit lines, `stride` bytes apart.
    struct Run {
        u8* plane;
        u8* lines;
        u32 stride;
        u32 planeRow;
    };
    // Host lines onto a coded field or block of `rows` rows: `top` coded rows
    // above the active picture (a negative top skips host lines instead),
    // at most `active` host lines, extra lines carried when asked and room
    // allows, blank rows elsewhere.
    void ToCodecBlock(const Run& host, const Run& coded, i32 top, i32 active, i32 extra,
                      i32 lines, i32 rows);
    // Coded rows back into the host block: extra lines carried or blank,
    // `top` and `active` as above, blank lines below.
    void FromCodecBlock(const Run& coded, const Run& host, i32 top, i32 active, i32 extra,
                        i32 lines, i32 rows);
    // Black coded rows from byte `written` of the work buffer to the end of
    // the coded raster (encode).
    void BlankCodedRowsAfter(u64 written);
    // The work buffer as the coded raster of the copy pairs.
    void DescribeWorkBuffer(u32 width, u64 rows);
    // Blank host lines of a window pair, bounded like every other write.
    void BlankHostLines(u8* start, i64 lines);
    // The row count a copy pair writes into the work buffer (0: none).
    u64 CopyPairRows() const;
    // The host blocks of a full-size window pair: where each begins, its
    // extra and picture lines, the lines it skips and the window's lines.
    struct WindowBlock {
        u8* start;
        i32 extra, lines, skip, window;
    };
    u32 WindowBlocks(WindowBlock* out) const;
    // After a decode: blank margins around every window (split planes: the
    // window's lines back from the work buffer).
    void FillWindows();
    // Split-plane frames: the windows go through the work buffer, block by
    // block, 2-bit rows first.
    void MapSplitPlaneWindows();
};
