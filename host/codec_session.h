// One codec component of the plug-in on a stand-in host, driven the way a
// host application drives it: list the offered compressed formats, set up an
// encode or a decode for a pair of formats, then one frame per Process call.
// Used by the command-line program, the benchmark and the end-to-end tests.
//
//   CodecSession s;
//   if (!s.Start(pluginPath)) ... s.Error()
//   const OfferedFormat* f = ...;          // s.Formats(), FindFormat(s.Formats(), "20:1/525", &why)
//   HostPicture p = HostPictureFor(*f, pixFmt, fieldOrder, resolution);
//   s.SetUpEncode(*f, p) == 0;  s.Encode(frame, size, out, capacity, &written) == 0
//   s.SetUpDecode(*f, p) == 0;  s.Decode(in, size, frame, frameBytes) == 0
//   s.AddDecoder();  // then decodes go to a second component, encodes stay set up
//
// Results are the codec's own CodecResult_t values; a failure leaves the
// texts the codec wrote in DebugLog().
#pragma once

#include <string>
#include <vector>

#include "plugin_loader.h"
#include "stand_in_host.h"

namespace standin {

// One compressed format of the codec's list, as GetDataFormats hands it out.
struct OfferedFormat {
    u32 index = 0;         // 1, 2, ... in list order
    std::string name;      // "20:1", "TQS70", ...
    u32 vcId = 0;
    u32 signalStandard = 0;  // 2 (525 lines) or 8 (625 lines)
    u32 fieldCount = 0;
    u32 storedWidth = 0;
    u32 storedHeight = 0;
    u32 frameLayout = 0;     // 1 one picture of the frame, 2 two fields, 4 one field
};

// 525 or 625 for the signal standards 2 and 8, else the code itself.
u32 StandardLines(u32 signalStandard);
// The 8-bit YCbCr 4:2:2 layouts by their usual names: "uyvy422" (Cb Y0 Cr Y1,
// component order 2) and "yuyv422" (Y0 Cb Y1 Cr, order 1); 0 for other names.
u32 ComponentOrderOf(const std::string& pixFmt);
// True for the resolutions that carry no field sizes (ids below 75).
inline bool IsHeaderlessFormat(const OfferedFormat& f) { return f.vcId < 75; }

// Resolves a format text: NAME/STANDARD ("20:1/525") or ID/STANDARD ("82/625").
// Null and a message in *why when no format or more than one matches.
const OfferedFormat* FindFormat(const std::vector<OfferedFormat>& formats, const std::string& text,
                                std::string* why);

// The host picture of one frame: an uncompressed 8-bit YCbCr 4:2:2 layout,
// active lines only, lines of a whole frame one after the other as the field
// order arranges them.
struct HostPicture {
    u32 componentOrder = 2;
    u32 signalStandard = 2;
    u32 fieldOrder = 2;
    u32 resolution = 1;      // 1 full, 2 half, 4 quarter size
    u32 width = 0;           // pixels per line
    u32 lines = 0;           // lines of the whole picture
    u32 fieldCount = 0;      // fields in the picture (1 or 2)
    u32 rowBytes = 0;
    u32 frameBytes = 0;
    bool valid = false;      // false: no raster has this standard, size and field order
    // The layout the set-up names (8-bit YCbCr by default; 64 split-plane,
    // 1024 V210; with colour space 2, 8-bit, 16-bit or 2.14 RGB of the
    // component order 4 or 8) and its colour space (4 Rec. 601, 8 Rec. 709,
    // 2 RGB, set up as 4:4:4).
    u32 componentType = 1;
    u32 colorSpace = 4;
    // BDA_RowBytes of the frame buffers: 0 lets the codec take the layout's own.
    u32 bufferRowBytes = 0;
    // DFA_RasterGeometryType: 1 active lines only, 2 with the extra lines,
    // 4 the coded raster itself (the codec works on the frame in place).
    u32 rasterGeometry = 1;
};

// The host field order a format is coded from and decoded into by default:
// at full size the whole frame, as interleaved fields (2 for 525 lines, 1 for
// 625) or, for the resolutions that code the frame as one picture (frame
// layout 1: the one-picture ids, 8:1m and 3:1m), as one progressive picture
// (64), from which they keep every line (8:1m and 3:1m every second one); at
// half and quarter size the first field alone (16, or 512 for a resolution
// whose one picture holds all the frame's lines).
u32 DefaultFieldOrder(const OfferedFormat& format, u32 resolution);
HostPicture MakeHostPicture(u32 signalStandard, u32 componentOrder, u32 fieldOrder, u32 resolution);

// Size of the compressed frame that starts at `data`: the fields' sizes from
// their headers, `fieldCount` of them. 0 when the bytes do not hold a whole
// frame (too short, no field header, a size that does not fit).
u32 CompressedFrameBytes(const u8* data, size_t available, u32 fieldCount);

// Bytes of the header at the start of every field of a ratio-named frame
// (SOI through SOS).
constexpr u32 kFieldHeaderBytes = 676;

// What the header of one field of a ratio-named frame says about it.
struct FieldHeader {
    u32 fieldBytes = 0;      // the APP0 size: the whole field, SOI through EOI
    bool hasFormatId = false;  // an "ORVU" comment segment was found
    u32 vcId = 0;            // from the comment segment
    u32 signalStandard = 0;  // from the comment segment: 2 (525 lines), 8 (625), else 0
    // From the comment segment: the size of the field its coder wrote before
    // it (0 for the first field after a set-up), so that consecutive fields
    // of one coder form a chain.
    u32 previousFieldBytes = 0;
    u32 lines = 0;           // from SOF0: lines of the coded field (0 without SOF0)
    u32 width = 0;           // from SOF0: samples per line
};
// Reads the header of the field that starts at `data`: false when the bytes do
// not begin with SOI and an "AVI1" APP0 segment. The segments up to SOS (or
// the end of the bytes) are walked for the comment and SOF0 segments.
bool ReadFieldHeader(const u8* data, size_t available, FieldHeader* header);
// The offered format that a field header names (its id and standard); null
// when it names none.
const OfferedFormat* FormatOfField(const std::vector<OfferedFormat>& formats, const FieldHeader& h);
// "NAME/STANDARD (id N)" of a format, as messages name it.
std::string FormatLabel(const OfferedFormat& f);

class CodecSession {
public:
    CodecSession();
    ~CodecSession();  // releases the component and stops the plug-in (plugin_loader.h)
    CodecSession(const CodecSession&) = delete;
    CodecSession& operator=(const CodecSession&) = delete;

    // Load, start (the start is shared by every session of the plug-in,
    // plugin_loader.h), create one codec component and read its format list.
    bool Start(const std::string& pluginPath);
    const std::string& Error() const { return error_; }
    // A second component of the plug-in (after Start) that takes the decode
    // set-ups and frames from then on, so that an encode and a decode run side
    // by side, each with its own set-up (as a host that codes and plays back
    // at once holds two); false and Error() when it cannot be created.
    bool AddDecoder();

    const std::vector<OfferedFormat>& Formats() const { return formats_; }

    // Format set-ups; 0 when the component is ready for frames.
    u32 SetUpEncode(const OfferedFormat& format, const HostPicture& picture);
    u32 SetUpDecode(const OfferedFormat& format, const HostPicture& picture);

    // One frame through Process. Encode: `written` is the size the codec set
    // on the compressed buffer.
    u32 Encode(const u8* frame, u32 frameBytes, u8* out, u32 capacity, u32* written);
    u32 Decode(const u8* in, u32 inBytes, u8* frame, u32 frameBytes);

    // The engine's code for the last frame (0 after success) and its text,
    // through the debug interface of the component that coded it; 0 and ""
    // when it has none.
    i32 LastEngineError();
    std::string EngineErrorText(i32 code);

    // Everything the codec wrote to the host's debug channels since the last
    // ClearDebug (channel A only: both channels carry the same texts).
    std::string DebugLog() const;
    void ClearDebug();

    StandInHost& Host() { return host_; }
    ICodec* Codec() const { return codec_.Get(); }

    // Releases the component, stops the plug-in (the last session's stop
    // shuts it down) and checks that the plug-in let go of every object of
    // this session's host; false and Error() otherwise.
    bool Finish();

private:
    u32 SetUp(const OfferedFormat& format, const HostPicture& picture, bool encode);
    // One more component through the plug-in's class factory.
    bool CreateComponent(Ref<ICodec>* to);
    // The component of a direction: the decoder once there is one.
    ICodec* ComponentFor(bool encode) const { return !encode && decoder_ ? decoder_.Get() : codec_.Get(); }

    PluginModule plugin_;  // declared first: unloaded after the host
    StandInHost host_;
    Ref<ICodec> codec_;
    Ref<ICodec> decoder_;  // AddDecoder's component, if any
    ICodec* last_ = nullptr;  // the component of the last set-up or frame
    std::vector<Ref<IDataFormat>> offered_;  // copies of the listed formats, in list order
    std::vector<OfferedFormat> formats_;
    Ref<IDataFormat> uncompressed_;
    Ref<IBuffer> source_;
    Ref<IBuffer> destination_;
    std::string error_;
};

}  // namespace standin
