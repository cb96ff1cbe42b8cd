/*
 * Drives one codec plug-in through its component interfaces and supplies the helpers a caller
 * needs around it: resolving format texts, describing host pictures and reading compressed field
 * headers. Start fills two parallel lists, the descriptions callers see and the data format
 * objects the codec gets back, tied together by OfferedFormat::index. A set-up has to succeed
 * before frames of its direction are passed to Encode or Decode. Both directions share one source
 * and one destination buffer, pointed at the caller's memory for each frame, so calls on a session
 * must not overlap. References are dropped before the plug-in is stopped.
 */
#include "codec_session.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "formats/attributes.h"
#include "formats/raster_table.h"

namespace standin {

namespace {

constexpr GUID kCodecClass = MakeGuid("98E874E8-EA40-42A1-90CF-7304D141B5FF");
// Ends the listing loop in Start; any other non-zero result there is a failure.
constexpr CodecResult_t kNoMoreDataFormats = 29;
constexpr u32 kNotRgbFlag = 2147483647;

// Field header of a ratio-named frame: SOI, then APP0 "AVI1" with the
// field's size at offset 12.
constexpr size_t kFieldSizeOffset = 12;

// The caller makes sure four bytes are there. Bytes 00 00 12 34 give 4660.
u32 ReadBigEndian32(const u8* p) {
    return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | u32(p[3]);
}

// Accepts decimal digits only, so "82" is a number and "20:1" is not. Nine digits at most keep the
// value at or below 999999999, which fits a u32 without an overflow check in the loop. *value is
// left alone on failure.
bool ParseNumber(const std::string& s, u32* value) {
    if (s.empty() || s.size() > 9) return false;
    u32 v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + u32(c - '0');
    }
    *value = v;
    return true;
}

}  // namespace

u32 StandardLines(u32 signalStandard) {
    return signalStandard == 2 ? 525 : signalStandard == 8 ? 625 : signalStandard;
}

u32 ComponentOrderOf(const std::string& pixFmt) {
    if (pixFmt == "uyvy422") return 2;
    if (pixFmt == "yuyv422") return 1;
    return 0;
}

const OfferedFormat* FindFormat(const std::vector<OfferedFormat>& formats, const std::string& text,
                                std::string* why) {
    // The last slash splits the text, so a slash inside the name would stay in the key: "20:1/525"
    // gives "20:1" and "525".
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos) {
        *why = "format \"" + text + "\" names no signal standard: write it as " + text + "/525 or " +
               text + "/625";
        return nullptr;
    }
    const std::string key = text.substr(0, slash);
    u32 lines = 0;
    if (!ParseNumber(text.substr(slash + 1), &lines) || (lines != 525 && lines != 625)) {
        *why = "format \"" + text + "\": the signal standard is 525 or 625";
        return nullptr;
    }
    const u32 standard = lines == 525 ? 2 : 8;
    u32 id = 0;
    // A key of digits alone is matched against ids and not names, so a format whose name is a
    // plain number is reached through its id.
    const bool byId = ParseNumber(key, &id);
    std::vector<const OfferedFormat*> found;
    for (const OfferedFormat& f : formats)
        if (f.signalStandard == standard && (byId ? f.vcId == id : f.name == key))
            found.push_back(&f);
    // The result points into `formats` and holds only while that vector is neither changed nor
    // destroyed.
    if (found.size() == 1) return found[0];
    if (found.empty()) {
        *why = "no compressed format \"" + text + "\" (orvu-host formats lists them)";
        return nullptr;
    }
    *why = "format name \"" + key + "\" is shared by ids";
    std::string choices;
    // For ids 75, 77 and 82 at 525 lines this builds "75, 77 and 82" for the message and "75/525
    // or 77/525 or 82/525" as the texts to type instead.
    for (size_t i = 0; i < found.size(); ++i) {
        *why += (i == 0 ? " " : i + 1 == found.size() ? " and " : ", ") + std::to_string(found[i]->vcId);
        choices += (i == 0 ? "" : " or ") + std::to_string(found[i]->vcId) + "/" + std::to_string(lines);
    }
    *why += ": choose one by its id, " + choices;
    return nullptr;
}

u32 DefaultFieldOrder(const OfferedFormat& format, u32 resolution) {
    // One field can mean a whole frame kept as one picture or a single field by itself; the stored
    // height tells them apart. At half size, one field with 496 stored lines gives 512, one with
    // 248 gives 16.
    const bool onePicture = format.fieldCount == 1 && format.storedHeight > 300;
    if (resolution != 1) return onePicture ? 512 : 16;
    if (onePicture || format.frameLayout == 1) return 64;
    return format.signalStandard == 8 ? 1 : 2;
}

// Takes size figures from the first raster that matches standard, resolution and field order.
// Without a match the sizes stay 0 and valid stays false. The component order is copied as given
// and has no part in valid.
HostPicture MakeHostPicture(u32 signalStandard, u32 componentOrder, u32 fieldOrder, u32 resolution) {
    HostPicture p;
    p.componentOrder = componentOrder;
    p.signalStandard = signalStandard;
    p.fieldOrder = fieldOrder;
    p.resolution = resolution;
    for (const RasterInfo_t& r : RasterTable) {
        if (r.signalStandard != signalStandard || r.resolution != resolution ||
            r.fieldOrder != fieldOrder)
            continue;
        p.width = r.width;
        p.fieldCount = r.fieldCount;
        // The table counts lines per field. A raster 720 wide with 243 lines and 2 fields gives
        // 486 lines, 1440 bytes a row (two bytes a pixel in 8-bit 4:2:2) and 699840 bytes a frame.
        p.lines = r.lines * r.fieldCount;
        p.rowBytes = r.width * 2;
        p.frameBytes = p.rowBytes * p.lines;
        p.valid = true;
        break;
    }
    return p;
}

// Hops from field to field by the size each header states; bytes after the last field are ignored.
// With 3000 bytes available, fields of 1200 and 1300 give 2500.
u32 CompressedFrameBytes(const u8* data, size_t available, u32 fieldCount) {
    size_t at = 0;
    for (u32 f = 0; f < fieldCount; ++f) {
        // `at` never passes `available`, because each size is checked before it is added, so this
        // subtraction cannot wrap.
        if (available - at < kFieldHeaderBytes) return 0;
        const u8* field = data + at;
        if (field[0] != 0xFF || field[1] != 0xD8 || field[2] != 0xFF || field[3] != 0xE0 ||
            std::memcmp(field + 6, "AVI1", 4) != 0)
            return 0;
        const u32 size = ReadBigEndian32(field + kFieldSizeOffset);
        // The lower bound makes every hop move forward past a full header; the upper bound keeps
        // the next one inside the data. After a first field of 1200 in 3000 bytes, a second one
        // stating 1900 is refused, as only 1800 remain.
        if (size < kFieldHeaderBytes || size > available - at) return 0;
        at += size;
    }
    return u32(at);
}

bool ReadFieldHeader(const u8* data, size_t available, FieldHeader* header) {
    *header = FieldHeader();
    // Twenty bytes are enough here, so a header cut short can still be read in part. The field
    // size is reported as stated, without comparing it with `available`.
    if (available < 20 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF || data[3] != 0xE0 ||
        std::memcmp(data + 6, "AVI1", 4) != 0)
        return false;
    header->fieldBytes = ReadBigEndian32(data + kFieldSizeOffset);
    // Segments after the SOI: a marker, a two-byte length, the content.
    size_t at = 2;
    while (at + 4 <= available && data[at] == 0xFF) {
        const u8 code = data[at + 1];
        // Coded picture data follows SOS, and EOI carries no length, so the walk by segment
        // lengths has to end at either.
        if (code == 0xDA || code == 0xD9) break;
        const size_t length = (size_t(data[at + 2]) << 8) | data[at + 3];
        // The length counts its own two bytes; a smaller value would make the subtraction below
        // wrap.
        if (length < 2) break;
        const u8* content = data + at + 4;
        // A segment cut off by the end of the data counts only the bytes present, and the size
        // tests below then decide whether its fields can be read.
        const size_t contentBytes = std::min(length - 2, available - at - 4);
        // Thirteen bytes are needed because the standard is read at offset 12. The file's codes 1
        // and 2 become signal standards 2 and 8.
        if (code == 0xFE && contentBytes >= 13 && std::memcmp(content, "ORVU", 4) == 0) {
            header->hasFormatId = true;
            header->previousFieldBytes = ReadBigEndian32(content + 7);
            header->vcId = content[11];
            header->signalStandard = content[12] == 1 ? 2 : content[12] == 2 ? 8 : 0;
        } else if (code == 0xC0 && contentBytes >= 5) {
            // Content byte 0 is the sample precision; height and width follow, high byte first.
            // Bytes 00 F8 give 248 lines.
            header->lines = (u32(content[1]) << 8) | content[2];
            header->width = (u32(content[3]) << 8) | content[4];
        }
        // The length leaves out the two marker bytes, hence the extra 2. A step beyond the data
        // ends the loop.
        at += 2 + length;
    }
    return true;
}

// Both id and standard must agree, so a header whose standard was read as 0 finds no 525 or 625
// line format. The result points into `formats`.
const OfferedFormat* FormatOfField(const std::vector<OfferedFormat>& formats, const FieldHeader& h) {
    if (!h.hasFormatId) return nullptr;
    for (const OfferedFormat& f : formats)
        if (f.vcId == h.vcId && f.signalStandard == h.signalStandard) return &f;
    return nullptr;
}

std::string FormatLabel(const OfferedFormat& f) {
    return f.name + "/" + std::to_string(StandardLines(f.signalStandard)) + " (id " + std::to_string(f.vcId) + ")";
}

CodecSession::CodecSession() = default;

// The references go first because the component code must still be running when they are released;
// left to member destruction, they would outlive the Stop call here.
CodecSession::~CodecSession() {
    destination_.Reset();
    source_.Reset();
    uncompressed_.Reset();
    offered_.clear();
    last_ = nullptr;
    decoder_.Reset();
    codec_.Reset();
    plugin_.Stop();
}

// Call it once per session: the format lists are appended to, not cleared. On false, Error() names
// the step that failed.
bool CodecSession::Start(const std::string& pluginPath) {
    host_.SetLogging(false);
    if (!plugin_.Load(pluginPath)) {
        error_ = plugin_.Error();
        return false;
    }
    const TLKResult started = plugin_.Start();
    if (started < 0) {
        error_ = "PLG2Startup failed: " + std::to_string(started);
        return false;
    }
    if (!CreateComponent(&codec_)) return false;
    Ref<IDataFormat> df;  // the codec copies each next format into this one object
    for (;;) {
        // The reference is lent to the call and taken back before the result is checked, so df
        // owns whatever came back on each way out of the loop.
        IDataFormat* p = df.Detach();
        const CodecResult_t got = codec_->GetDataFormats(&p);
        df.Reset(p);
        if (got == kNoMoreDataFormats) break;
        if (got != 0 || !df) {
            error_ = "GetDataFormats failed: " + std::to_string(got);
            return false;
        }
        OfferedFormat f;
        f.index = u32(formats_.size() + 1);
        char name[256] = "";
        u32 length = sizeof name;
        if (df->GetTypedProperty(DFA_Name, name, &length) != 0) name[0] = '\0';
        f.name = name;
        tlk_ulong v = 0;
        DF_SignalStandard_t standard{};
        df->GetTypedProperty(DFA_VcId, &v);
        f.vcId = v;
        df->GetTypedProperty(DFA_SignalStandard, &standard);
        f.signalStandard = u32(standard);
        // Cleared before each read, so a property that cannot be read gives 0 and not the value of
        // the one before.
        v = 0;
        df->GetTypedProperty(DFA_FieldCount, &v);
        f.fieldCount = v;
        v = 0;
        df->GetTypedProperty(DFA_StoredWidth, &v);
        f.storedWidth = v;
        v = 0;
        df->GetTypedProperty(DFA_StoredHeight, &v);
        f.storedHeight = v;
        DF_FrameLayout_t layout{};
        df->GetTypedProperty(DFA_FrameLayout, &layout);
        f.frameLayout = u32(layout);
        // df is overwritten by the next format, so the session keeps a clone.
        Ref<IDataFormat> copy(df->Clone());
        if (!copy) {
            error_ = "cloning a data format failed";
            return false;
        }
        copy->SetTypedProperty(DFA_IsCompressed, tlkTrue);
        // Both lists grow together, after the last check that can fail, which keeps offered_[index
        // - 1] the object for that description.
        offered_.push_back(std::move(copy));
        formats_.push_back(f);
    }
    // The buffers start without memory; Encode and Decode set pointer and size for each frame.
    source_.Reset(host_.NewMemoryBuffer(nullptr, 0, 0, 0));
    destination_.Reset(host_.NewMemoryBuffer(nullptr, 0, 0, 0));
    source_->SetTypedProperty(BDA_A6D702CF, tlkFalse);
    destination_->SetTypedProperty(BDA_A6D702CF, tlkFalse);
    return true;
}

bool CodecSession::CreateComponent(Ref<ICodec>* to) {
    Ref<ITLKClassFactory> factory;
    TLKResult r = plugin_.GetClassFactory(host_.Host(), &kCodecClass, &IID_ITLKClassFactory,
                                          factory.OutVoid());
    // A null pointer counts as failure even with a good result, so callers may use the component
    // after true.
    if (r < 0 || !factory) {
        error_ = "PLG2GetClassFactory failed: " + std::to_string(r);
        return false;
    }
    r = factory->CreateInstance(host_.Host(), nullptr, IID_ICodec, to->OutVoid());
    if (r < 0 || !*to) {
        error_ = "creating a codec component failed: " + std::to_string(r);
        return false;
    }
    return true;
}

bool CodecSession::AddDecoder() {
    if (!codec_) {
        error_ = "no codec component: the session has not started";
        return false;
    }
    // Calling again keeps the existing decoder. A decode set-up made earlier belongs to the first
    // component, so SetUpDecode has to be called again before the next Decode.
    return decoder_ || CreateComponent(&decoder_);
}

u32 CodecSession::SetUp(const OfferedFormat& format, const HostPicture& picture, bool encode) {
    // Only the index selects the compressed format, so `format` must come from this session's
    // list. Index 0, or any index once Finish has emptied offered_, returns 1 before a component
    // is touched.
    if (format.index == 0 || format.index > offered_.size()) return 1;
    IDataFormat* compressed = offered_[format.index - 1].Get();
    // A new object for each set-up, so no property of an earlier picture carries over.
    uncompressed_.Reset(host_.NewDataFormat());
    IDataFormat* u = uncompressed_.Get();
    u->SetTypedProperty(DFA_ColorSpace, DF_ColorSpace_t(picture.colorSpace));
    u->SetTypedProperty(DFA_ColorComponentOrder, DF_ColorComponentOrder_t(picture.componentOrder));
    // RGB pictures: 4:4:4 and the flags an RGB layout carries.
    const bool rgb = picture.colorSpace == 2;
    u->SetTypedProperty(DFA_ChromaSubSampling, DF_ChromaSubSampling_t(rgb ? 4 : 1));
    u->SetTypedProperty(DFA_Resolution, DF_Resolution_t(picture.resolution));
    u->SetTypedProperty(DFA_SignalStandard, DF_SignalStandard_t(picture.signalStandard));
    u->SetTypedProperty(DFA_ComponentType, DF_ComponentType_t(picture.componentType));
    u->SetTypedProperty(DFA_ComponentRangeType, DF_ComponentRangeType_t(1));
    u->SetTypedProperty(DFA_BufferFieldOrder, DF_BufferFieldOrder_t(picture.fieldOrder));
    u->SetTypedProperty(DFA_BufferLineOrientation, DF_BufferLineOrientation_t(1));
    u->SetTypedProperty(DFA_RasterGeometryType, DF_RasterGeometryType_t(picture.rasterGeometry));
    u->SetTypedProperty(DFA_6572968B, rgb ? tlkTrue : tlkFalse);
    u->SetNumericProperty(DFA_57D0A982, tlk_ulong(16));
    u->SetTypedProperty(DFA_53CFF8DB, _tlkBool(rgb ? 1 : kNotRgbFlag));
    u->SetTypedProperty(DFA_IsCompressed, tlkFalse);
    // These buffers serve both directions, so the row bytes of the latest set-up apply to encodes
    // and decodes alike.
    source_->SetNumericProperty(BDA_RowBytes, tlk_ulong(picture.bufferRowBytes));
    destination_->SetNumericProperty(BDA_RowBytes, tlk_ulong(picture.bufferRowBytes));
    // Set before the call, so that after a failed set-up the engine's error is asked of the
    // component that failed.
    last_ = ComponentFor(encode);
    // The input format comes first: uncompressed for an encode, compressed for a decode.
    return encode ? last_->SetInputOutputDataFormats(u, compressed)
                  : last_->SetInputOutputDataFormats(compressed, u);
}

u32 CodecSession::SetUpEncode(const OfferedFormat& format, const HostPicture& picture) {
    return SetUp(format, picture, true);
}

u32 CodecSession::SetUpDecode(const OfferedFormat& format, const HostPicture& picture) {
    return SetUp(format, picture, false);
}

u32 CodecSession::Encode(const u8* frame, u32 frameBytes, u8* out, u32 capacity, u32* written) {
    source_->SetTypedProperty(BDA_DataPointer, static_cast<void*>(const_cast<u8*>(frame)));
    source_->SetNumericProperty(BDA_DataSize, tlk_ulong(frameBytes));
    destination_->SetTypedProperty(BDA_DataPointer, static_cast<void*>(out));
    destination_->SetNumericProperty(BDA_DataSize, tlk_ulong(capacity));
    // Cleared so that a size left from an earlier frame cannot be taken for this one's.
    destination_->SetNumericProperty(BDA_3138C9DF, tlk_ulong(0));
    last_ = ComponentFor(true);
    const u32 r = last_->Process(source_.Get(), destination_.Get());
    tlk_ulong size = 0;
    destination_->GetTypedProperty(BDA_3138C9DF, &size);
    *written = r == 0 ? size : 0;
    return r;
}

// The source buffer now holds compressed data and the destination the picture, the reverse of
// Encode. Both still point at the caller's memory after the return, until the next frame replaces
// them.
u32 CodecSession::Decode(const u8* in, u32 inBytes, u8* frame, u32 frameBytes) {
    source_->SetTypedProperty(BDA_DataPointer, static_cast<void*>(const_cast<u8*>(in)));
    source_->SetNumericProperty(BDA_DataSize, tlk_ulong(inBytes));
    destination_->SetTypedProperty(BDA_DataPointer, static_cast<void*>(frame));
    destination_->SetNumericProperty(BDA_DataSize, tlk_ulong(frameBytes));
    last_ = ComponentFor(false);
    return last_->Process(source_.Get(), destination_.Get());
}

i32 CodecSession::LastEngineError() {
    // Before any set-up or frame, the first component is asked.
    ICodec* codec = last_ != nullptr ? last_ : codec_.Get();
    if (codec == nullptr) return 0;
    Ref<ICMDebug> debug;
    if (codec->QueryInterface(IID_ICMDebug, debug.OutVoid()) < 0 || !debug) return 0;
    u32 code = 0;
    // 0 also stands for a code that could not be fetched, so success is judged by the result of
    // Encode or Decode.
    if (debug->GetLastError(&code) != 0) return 0;
    return i32(code);
}

std::string CodecSession::EngineErrorText(i32 code) {
    ICodec* codec = last_ != nullptr ? last_ : codec_.Get();
    if (codec == nullptr) return "";
    Ref<ICMDebug> debug;
    if (codec->QueryInterface(IID_ICMDebug, debug.OutVoid()) < 0 || !debug) return "";
    char text[256] = "";
    if (debug->GetErrorText(code, text, sizeof text) != 0) return "";
    // Ends the text even if the codec filled the whole buffer, leaving at most 255 characters.
    text[sizeof text - 1] = '\0';
    return text;
}

std::string CodecSession::DebugLog() const {
    std::string log;
    // Texts are joined as they are, with no separator added.
    for (const DebugText& t : host_.DebugTexts('A')) log += t.text;
    return log;
}

void CodecSession::ClearDebug() { host_.ClearDebugTexts(); }

// The session's own references go first, so that they are not counted as objects the plug-in still
// holds. Formats() stays readable afterwards, but set-ups are refused.
bool CodecSession::Finish() {
    destination_.Reset();
    source_.Reset();
    uncompressed_.Reset();
    offered_.clear();
    last_ = nullptr;
    decoder_.Reset();
    codec_.Reset();
    if (!plugin_.Started()) return true;
    if (!plugin_.Stop(&error_)) return false;
    // Counted after the stop, so objects let go during it are not reported.
    if (host_.LiveObjects() != 0 || host_.OutstandingReferences() != 0) {
        error_ = "host objects still held after the component's release:\n" + host_.DescribeLiveObjects();
        return false;
    }
    return true;
}

}  // namespace standin
