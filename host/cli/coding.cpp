// orvu-host encode / decode / roundtrip / picture.
//
// Raw pictures are frames end to end with no header (8-bit YCbCr 4:2:2 in the
// named layout, active lines only), as `ffmpeg -f rawvideo -pix_fmt P -s WxH`
// reads and writes them. Compressed files are frames end to end as the codec
// writes them. "-" is standard input or output. Both directions go frame by
// frame: every frame that codes is written, a frame that fails is reported
// with its number and why, and the command then exits non-zero.
#include "coding.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "codec_session.h"
#include "output_file.h"
#include "platform/console.h"
#include "platform/files.h"
#include "test_picture.h"

namespace {

using standin::CodecSession;
using standin::FieldHeader;
using standin::FormatLabel;
using standin::HostPicture;
using standin::OfferedFormat;

// Room for one compressed frame: far above the codec's 512,000-byte limit.
constexpr u32 kCompressedCapacity = 4u << 20;
// Progress lines only for inputs of more than a few frames.
constexpr u32 kProgressAfterFrames = 8;

enum class Cmd { kEncode, kDecode, kRoundtrip, kPicture };

struct Options {
    std::string format;
    std::string pixFmt = "uyvy422";
    u32 fieldOrder = 0;  // 0: the default of the standard and size
    u32 resolution = 1;
    u32 frames = 3;
    bool framesGiven = false;
    bool verbose = false;
    bool progress = false;
    std::vector<std::string> files;
};

// A decimal number of 0 to 4294967295 (the range of a u32).
bool Number(const std::string& s, u32* v) {
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) return false;
    u64 n = 0;
    for (const char c : s) {
        n = n * 10 + u64(c - '0');
        if (n > 0xFFFFFFFFu) return false;
    }
    *v = u32(n);
    return true;
}

// Parses the options a command allows; false after a message. Every option
// that takes a value takes it as the next argument or after "="; "--" ends
// the options (a file may then start with "-").
bool ParseOptions(const char* command, const std::vector<std::string>& args, Cmd cmd, Options* o) {
    const bool coding = cmd == Cmd::kEncode || cmd == Cmd::kDecode;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (optionsEnded || args[i] == "--") {
            if (optionsEnded) o->files.push_back(args[i]);
            optionsEnded = true;
            continue;
        }
        std::string a = args[i];
        std::string value;
        bool hasValue = false;
        const size_t eq = a.find('=');
        if (a.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            value = a.substr(eq + 1);
            a = a.substr(0, eq);
            hasValue = true;
        }
        const bool takesValue = a == "--format" || (a == "--pix-fmt" && cmd != Cmd::kRoundtrip) ||
                                (a == "--field-order" && cmd != Cmd::kRoundtrip) ||
                                (a == "--size" && (cmd == Cmd::kDecode || cmd == Cmd::kPicture)) ||
                                (a == "--frames" && (cmd == Cmd::kRoundtrip || cmd == Cmd::kPicture));
        if (takesValue && !hasValue) {
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "orvu-host %s: %s lacks its value (orvu-host %s --help)\n", command,
                             a.c_str(), command);
                return false;
            }
            value = args[++i];
        } else if (!takesValue && hasValue) {
            std::fprintf(stderr, "orvu-host %s: unknown option \"%s\" (orvu-host %s --help)\n", command,
                         args[i].c_str(), command);
            return false;
        }
        if (a == "--format" && takesValue) {
            o->format = value;
        } else if (a == "--pix-fmt" && takesValue) {
            o->pixFmt = value;
        } else if (a == "--field-order" && takesValue) {
            if (!Number(value, &o->fieldOrder) || o->fieldOrder == 0) {
                std::fprintf(stderr,
                             "orvu-host %s: --field-order takes a field-order bit (1, 2, 4, ... 1024; "
                             "orvu-host %s --help says what each means)\n",
                             command, command);
                return false;
            }
        } else if (a == "--size" && takesValue) {
            o->resolution = value == "full" ? 1 : value == "half" ? 2 : value == "quarter" ? 4 : 0;
            if (o->resolution == 0) {
                std::fprintf(stderr, "orvu-host %s: --size is full, half or quarter\n", command);
                return false;
            }
        } else if (a == "--frames" && takesValue) {
            if (!Number(value, &o->frames) || o->frames == 0) {
                std::fprintf(stderr, "orvu-host %s: --frames takes a whole number from 1 to 4294967295, "
                             "not \"%s\"\n", command, value.c_str());
                return false;
            }
            o->framesGiven = true;
        } else if (a == "-v" || a == "--verbose") {
            o->verbose = true;
        } else if (a == "--progress" && coding) {
            o->progress = true;
        } else if (a == "-" || a.empty() || a[0] != '-') {
            o->files.push_back(a);
        } else {
            std::fprintf(stderr, "orvu-host %s: unknown option \"%s\" (orvu-host %s --help)\n", command,
                         a.c_str(), command);
            return false;
        }
    }
    if (o->format.empty() && cmd != Cmd::kDecode) {
        std::fprintf(stderr, "orvu-host %s: --format F is required (orvu-host formats lists them)\n", command);
        return false;
    }
    if (standin::ComponentOrderOf(o->pixFmt) == 0) {
        std::fprintf(stderr, "orvu-host %s: unknown pixel format \"%s\" (uyvy422 or yuyv422)\n", command,
                     o->pixFmt.c_str());
        return false;
    }
    const bool roundtrip = cmd == Cmd::kRoundtrip, picture = cmd == Cmd::kPicture;
    const size_t wanted = roundtrip || picture ? 1 : 2;
    if (o->files.size() != wanted && !(roundtrip && o->files.empty())) {
        std::fprintf(stderr, "orvu-host %s: %s (orvu-host %s --help)\n", command,
                     roundtrip ? "at most one INPUT" : picture ? "give OUTPUT" : "give INPUT and OUTPUT",
                     command);
        return false;
    }
    return true;
}

// The codec's texts, indented, for a failure message.
void PrintDebug(const CodecSession& s) {
    std::string log = s.DebugLog();
    size_t at = 0;
    while (at < log.size()) {
        size_t end = log.find('\n', at);
        if (end == std::string::npos) end = log.size();
        std::fprintf(stderr, "  codec: %s\n", log.substr(at, end - at).c_str());
        at = end + 1;
    }
}

// The plug-in with the chosen format and host picture.
struct Setup {
    std::unique_ptr<CodecSession> session;
    const OfferedFormat* format = nullptr;
    HostPicture picture;
};

bool StartSession(const char* command, const std::string& pluginPath, Setup* s) {
    s->session = std::make_unique<CodecSession>();
    if (!s->session->Start(pluginPath)) {
        std::fprintf(stderr, "orvu-host %s: %s (give the plug-in's path with --plugin PATH)\n", command,
                     s->session->Error().c_str());
        return false;
    }
    return true;
}

bool ChooseFormat(const char* command, const Options& o, Setup* s) {
    std::string why;
    s->format = standin::FindFormat(s->session->Formats(), o.format, &why);
    if (s->format == nullptr) {
        std::fprintf(stderr, "orvu-host %s: %s\n", command, why.c_str());
        return false;
    }
    return true;
}

const char* SizeName(u32 resolution) {
    return resolution == 2 ? "half" : resolution == 4 ? "quarter" : "full";
}

// The host picture of the options' field order (or the format's default) and
// the codec's set-up for it. A field order the format does not take is
// refused with the list of those it takes. 0, else the exit status: 2 for a
// --field-order the format does not take, 1 when the set-up failed.
int SetUpCoding(const char* command, const Options& o, bool encode, Setup* s) {
    const OfferedFormat& f = *s->format;
    const u32 order = standin::ComponentOrderOf(o.pixFmt);
    auto setUp = [&](const HostPicture& p) {
        if (!p.valid) return u32(26);
        return encode ? s->session->SetUpEncode(f, p) : s->session->SetUpDecode(f, p);
    };
    const u32 fieldOrder = o.fieldOrder != 0 ? o.fieldOrder : standin::DefaultFieldOrder(f, o.resolution);
    s->picture = standin::MakeHostPicture(f.signalStandard, order, fieldOrder, o.resolution);
    s->session->ClearDebug();
    const u32 r = setUp(s->picture);
    if (r == 0) return 0;
    if (o.fieldOrder != 0) {
        std::string takes;
        for (u32 bit = 1; bit <= 1024; bit <<= 1) {
            const HostPicture p = standin::MakeHostPicture(f.signalStandard, order, bit, o.resolution);
            if (setUp(p) == 0) takes += (takes.empty() ? "" : ", ") + std::to_string(bit);
        }
        std::fprintf(stderr, "orvu-host %s: %s takes no --field-order %u at %s size; it takes %s "
                     "(orvu-host %s --help says what each means)\n",
                     command, FormatLabel(f).c_str(), o.fieldOrder, SizeName(o.resolution),
                     takes.empty() ? "none" : takes.c_str(), command);
        return 2;
    }
    std::fprintf(stderr, "orvu-host %s: the %s set-up of %s at %s size failed: codec result %u\n", command,
                 encode ? "encode" : "decode", FormatLabel(f).c_str(), SizeName(o.resolution), r);
    PrintDebug(*s->session);
    return 1;
}

std::FILE* OpenInput(const char* command, const std::string& path) {
    const std::string problem = InputProblem(path);
    if (!problem.empty()) {
        std::fprintf(stderr, "orvu-host %s: %s: %s\n", command, path.c_str(), problem.c_str());
        return nullptr;
    }
    if (path == "-") {
        PlatformSetBinaryMode(stdin);
        return stdin;
    }
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr)
        std::fprintf(stderr, "orvu-host %s: %s: cannot open: %s\n", command, path.c_str(), std::strerror(errno));
    return in;
}

void CloseInput(std::FILE* in) {
    if (in != nullptr && in != stdin) std::fclose(in);
}

bool OpenOutput(const char* command, OutputFile* out, const std::string& path, const std::string& input) {
    std::string why;
    if (out->Open(path, input, &why)) return true;
    std::fprintf(stderr, "orvu-host %s: %s: %s\n", command, path.c_str(), why.c_str());
    return false;
}

// A frame that could not be written, or an output that could not be
// finished: `what` failed and the system's why. The output is abandoned: a
// part file is removed, so that the file it was to replace stays as it was.
void OutputFailed(const char* command, OutputFile* out, const std::string& path, const std::string& what) {
    out->Abandon();
    const std::string outcome = out->Outcome();
    std::fprintf(stderr, "orvu-host %s: %s: %s: %s%s\n", command, path.c_str(), what.c_str(), out->Error().c_str(),
                 outcome.empty() ? "" : ("; " + outcome).c_str());
}

// Commit, or the message and false.
bool CommitOutput(const char* command, OutputFile* out, const std::string& path, u32 frames) {
    if (out->Commit()) return true;
    OutputFailed(command, out, path, "finishing it after " + std::to_string(frames) + " frames failed");
    return false;
}

// Why a frame failed, in words, from the engine's code where it tells one.
std::string WhyFrameFailed(CodecSession& s, u32 result) {
    const i32 e = s.LastEngineError();
    std::string what;
    switch (e) {
        case -1: what = "no JPEG field starts where the frame should"; break;
        case -2:
        case -13: what = "corrupt data in the coded picture"; break;
        case -4: what = "its fields do not fit the format's picture"; break;
        case -5: what = "the coded frame is larger than the codec allows"; break;
        case -17: what = "a damaged Huffman table"; break;
        default: what = s.EngineErrorText(e); break;
    }
    if (what.empty()) what = "the codec refused it";
    return what + " (codec result " + std::to_string(result) +
           (e != 0 ? ", engine code " + std::to_string(e) : std::string()) + ")";
}

double Megabytes(u64 bytes) { return double(bytes) / 1e6; }

// The progress line on a terminal (or always with --progress): frames, and
// the total and a percentage when the input's size is known.
class Progress {
public:
    Progress(bool forced, u64 inputBytes, u32 frameBytes)
        : start_(std::chrono::steady_clock::now()),
          shown_(forced || PlatformIsTerminal(stderr)),
          forced_(forced),
          inputBytes_(inputBytes),
          frameBytes_(frameBytes) {}
    void Frame(u32 done, u64 bytesRead) {
        if (!shown_ || (!forced_ && done <= kProgressAfterFrames)) return;
        const double s = Seconds();
        if (s - last_ < 0.25 && printed_) return;
        last_ = s;
        Print(done, bytesRead);
    }
    void End(u32 done, u64 bytesRead) {
        if (!shown_ || (!printed_ && !forced_)) return;
        Print(done, bytesRead);
        std::fprintf(stderr, "\n");
    }
    double Seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    void Print(u32 done, u64 bytesRead) {
        const double s = Seconds();
        const double fps = s > 0 ? done / s : 0.0;
        if (inputBytes_ == 0) {
            std::fprintf(stderr, "\r%u frames, %.1f frames/s", done, fps);
        } else {
            const unsigned percent = unsigned(bytesRead * 100 / inputBytes_);
            if (frameBytes_ != 0)
                std::fprintf(stderr, "\r%u of %" PRIu64 " frames (%u%%), %.1f frames/s", done,
                             inputBytes_ / frameBytes_, percent, fps);
            else
                std::fprintf(stderr, "\r%u frames, %.1f of %.1f MB (%u%%), %.1f frames/s", done,
                             Megabytes(bytesRead), Megabytes(inputBytes_), percent, fps);
        }
        printed_ = true;
    }

    std::chrono::steady_clock::time_point start_;
    bool shown_;
    bool forced_;
    u64 inputBytes_;
    u32 frameBytes_;  // raw input: frames are counted by size
    bool printed_ = false;
    double last_ = 0;
};

void PrintPicture(const char* command, const Setup& s) {
    std::fprintf(stderr, "orvu-host %s: %s, %ux%u, %u bytes per frame, field order %u\n", command,
                 FormatLabel(*s.format).c_str(), s.picture.width, s.picture.lines, s.picture.frameBytes,
                 s.picture.fieldOrder);
}

// The closing line: frames, bytes in and out, ratio, time and speed.
void PrintSummary(const char* done, u32 frames, u32 failed, u64 in, u64 out, u64 compressed,
                  u32 fieldCount, double seconds) {
    const u64 raw = in > out ? in : out;
    const u64 fields = u64(frames) * fieldCount;
    std::fprintf(stderr,
                 "%s %u frames%s: %" PRIu64 " bytes in, %" PRIu64 " bytes out, ratio %.1f:1, "
                 "mean field size %" PRIu64 " bytes, %.2f s, %.1f frames/s\n",
                 done, frames, failed != 0 ? (", " + std::to_string(failed) + " failed").c_str() : "", in, out,
                 compressed != 0 ? double(raw) / double(compressed) : 0.0,
                 fields != 0 ? compressed / fields : 0, seconds, seconds > 0 ? frames / seconds : 0.0);
}

// Sizes of the fields of one compressed frame (from their headers).
std::vector<u32> FieldSizes(const u8* frame, u32 bytes, u32 fieldCount) {
    std::vector<u32> sizes;
    u32 at = 0;
    for (u32 f = 0; f < fieldCount; ++f) {
        const u32 size = standin::CompressedFrameBytes(frame + at, bytes - at, 1);
        if (size == 0) break;
        sizes.push_back(size);
        at += size;
    }
    return sizes;
}

// The bytes that start every field this codec writes: SOI, the APP0 "AVI1"
// segment (length 16, the field's size in bytes 10 to 19) and the start of
// the COM "ORVU" segment (length 61). Where the bytes are not a field, the
// next field is looked for by these.
constexpr size_t kFieldStartBytes = 28;

// Whether the bytes at `p` (`available` of them, the rest of the input when
// fewer than kFieldStartBytes) begin as a field does.
bool FieldStartAt(const u8* p, size_t available) {
    static const u8 kSoiApp0[10] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'A', 'V', 'I', '1'};
    static const u8 kCom[8] = {0xFF, 0xFE, 0x00, 0x3D, 'O', 'R', 'V', 'U'};
    if (std::memcmp(p, kSoiApp0, std::min<size_t>(available, 10)) != 0) return false;
    if (available <= 20) return true;
    return std::memcmp(p + 20, kCom, std::min<size_t>(available - 20, 8)) == 0;
}

// The first position from `from` on at which a field starts in `bytes`
// (`size` of them); a start cut short by the end of the bytes counts only
// when `atEnd` (the input ends there). `size` when there is none.
size_t FindFieldStart(const u8* bytes, size_t size, size_t from, bool atEnd) {
    for (size_t at = from; at < size;) {
        const void* ff = std::memchr(bytes + at, 0xFF, size - at);
        if (ff == nullptr) break;
        at = size_t(static_cast<const u8*>(ff) - bytes);
        const size_t left = size - at;
        // (a start cut short by the end: at least SOI and the APP0 marker)
        if ((left >= kFieldStartBytes || (atEnd && left >= 4)) && FieldStartAt(bytes + at, left)) return at;
        ++at;
    }
    return size;
}

// Whether a field of `size` bytes that starts at `bytes` ends as a field
// does: with EOI, and with no other field's start inside it.
bool EndsAsAField(const u8* bytes, size_t size) {
    return size >= standin::kFieldHeaderBytes && bytes[size - 2] == 0xFF && bytes[size - 1] == 0xD9 &&
           FindFieldStart(bytes, size - 2, 1, false) == size - 2;
}

// Decimal digits in groups of three ("2,099,520").
std::string Grouped(u64 n) {
    std::string digits = std::to_string(n);
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

// Compressed fields read one at a time from a stream, each by the size in its
// header, so that memory stays that of one frame. Bytes that are not a field
// (no field header, a size that does not end where a field ends, another
// field's start inside it) are passed over up to the next field start; each
// such run is kept as the gap before the field after it.
class FrameReader {
public:
    // kReadError: the input could not be read (ReadError() tells why).
    enum Status { kField, kEnd, kTruncated, kNotAFrame, kTooLarge, kReadError };

    // A run of bytes passed over as not a field.
    struct Gap {
        u64 bytes = 0;
        u64 at = 0;           // the input offset of its first byte
        bool headed = false;  // it starts with a field header (of a damaged field)
        FieldHeader header;   // that header
    };

    explicit FrameReader(std::FILE* in) : in_(in) {}

    // The header of the field at the reader's position, read ahead and kept
    // for NextField; false when the bytes there start no field.
    bool PeekField(FieldHeader* h) {
        Fill(standin::kFieldHeaderBytes);
        return standin::ReadFieldHeader(Data(), Available(), h);
    }
    // The bytes read ahead and not yet taken: at the start, the start of the
    // input.
    const u8* Data() const { return buffer_.data() + head_; }
    size_t Available() const { return buffer_.size() - head_; }

    // Passes over bytes up to the next field start (they become the gap
    // before the next field); false when the input ends first (every byte
    // left is then in the gap).
    bool SkipToField() {
        keepGap_ = true;
        return PassToField();
    }

    // Everything left, for a headerless format (whose frames carry no sizes:
    // the input is one frame).
    Status WholeInput(std::vector<u8>* frame, std::vector<FieldHeader>* headers) {
        frame->clear();
        headers->clear();
        Fill(kCompressedCapacity + 1);
        Take(Available(), frame);
        if (frame->empty()) return kEnd;
        FieldHeader h;
        if (standin::ReadFieldHeader(frame->data(), frame->size(), &h)) headers->push_back(h);
        return frame->size() > kCompressedCapacity ? kTooLarge : kField;
    }

    // The next field of a ratio-named frame, appended to `to`, bytes that are
    // not a field passed over (Gap() tells them). kEnd when the input has
    // ended before it; kTruncated when it ends inside it (what there was is
    // appended).
    Status NextField(std::vector<u8>* to, FieldHeader* h) {
        if (!keepGap_) gap_ = Gap();
        keepGap_ = false;
        for (;;) {
            Fill(standin::kFieldHeaderBytes);
            *h = FieldHeader();
            if (error_ != 0) return kReadError;
            if (Available() == 0) return kEnd;
            const bool header = standin::ReadFieldHeader(Data(), Available(), h);
            if (Available() < standin::kFieldHeaderBytes) {
                // A field start cut short by the end is a truncated field.
                if (header || FieldStartAt(Data(), Available())) {
                    Take(Available(), to);
                    return kTruncated;
                }
            } else if (header && h->fieldBytes >= standin::kFieldHeaderBytes &&
                       h->fieldBytes <= kCompressedCapacity) {
                Fill(h->fieldBytes);
                if (error_ != 0) return kReadError;
                if (Available() < h->fieldBytes) {
                    // The input ends inside the field, unless another field
                    // starts in what there is.
                    if (FindFieldStart(Data(), Available(), 1, true) == Available()) {
                        Take(Available(), to);
                        return kTruncated;
                    }
                } else if (EndsAsAField(Data(), h->fieldBytes)) {
                    offset_ = position_;
                    Take(h->fieldBytes, to);
                    return kField;
                }
            }
            // Not a field here: on to the next field start.
            if (gap_.bytes == 0) {
                gap_.at = position_;
                gap_.headed = header;
                gap_.header = *h;
            }
            Pass(1);
            PassToField();
        }
    }
    // The bytes passed over before the field NextField gave last (or before
    // the end).
    const Gap& LastGap() const { return gap_; }
    // The input offset of the field NextField gave last.
    u64 FieldOffset() const { return offset_; }

    u64 BytesRead() const { return bytesRead_; }
    // The errno of a read that failed; 0 while every read worked.
    int ReadError() const { return error_; }

    // Whether the input is a regular file, whose fields ScanAhead can walk.
    bool CanLookAhead() const { return PlatformRegularFileSize(in_) >= 0; }
    // Walks the headers of the fields after those taken, without taking them:
    // `visit` gets each field that lies whole in the file (and whether bytes
    // that are not a field come before it), until it answers false (kField),
    // the file ends (kEnd; also after bytes that are not a field: *gapAtEnd),
    // or it ends inside a field (kTruncated), or a read fails (kReadError,
    // with ReadError() still 0: the read that takes those bytes tells it).
    // Only headers and field ends are read; the input is left where it was.
    // kNotAFrame when the input is no regular file.
    Status ScanAhead(const std::function<bool(const FieldHeader&, bool gapBefore)>& visit, bool* gapAtEnd) {
        *gapAtEnd = false;
        const long long size = PlatformRegularFileSize(in_);
        const long long here = size >= 0 ? PlatformTell(in_) : -1;
        if (here < 0 || u64(here) < Available()) return kNotAFrame;
        long long at = here - static_cast<long long>(Available());
        std::vector<u8> header(standin::kFieldHeaderBytes);
        Status result = kTruncated;
        bool gap = false;
        for (;;) {
            if (at == size) {
                result = kEnd;
                *gapAtEnd = gap;
                break;
            }
            const size_t got = PlatformSeek(in_, at) ? std::fread(header.data(), 1, header.size(), in_) : 0;
            if (got == 0 || std::ferror(in_) != 0) {
                result = kReadError;
                break;
            }
            FieldHeader h;
            const bool readable = standin::ReadFieldHeader(header.data(), got, &h);
            if (readable && got == header.size() && h.fieldBytes >= standin::kFieldHeaderBytes &&
                u64(size - at) >= h.fieldBytes) {
                u8 end[2] = {0, 0};
                if (!PlatformSeek(in_, at + h.fieldBytes - 2) || std::fread(end, 1, 2, in_) != 2) {
                    result = kReadError;
                    break;
                }
                if (end[0] == 0xFF && end[1] == 0xD9) {
                    if (!visit(h, gap)) {
                        result = kField;
                        break;
                    }
                    gap = false;
                    at += h.fieldBytes;
                    continue;
                }
            }
            // Not a field: on to the next field start, if there is one.
            const bool startCut = (readable || FieldStartAt(header.data(), got)) &&
                                  (got < header.size() || u64(size - at) < h.fieldBytes);
            const long long next = NextFieldStartInFile(at + 1, size);
            if (next < 0) {
                result = kReadError;
                break;
            }
            if (next == size && startCut) break;  // the file ends inside a field
            gap = true;
            at = next;
        }
        // A failed read here is left to the read that takes those bytes.
        std::clearerr(in_);
        if (!PlatformSeek(in_, here)) {
            error_ = errno != 0 ? errno : EIO;
            return kReadError;
        }
        return result;
    }

private:
    static constexpr size_t kSearchBytes = 64 << 10;

    // The bytes up to the next field start into the gap (see SkipToField).
    bool PassToField() {
        for (size_t from = 0;;) {
            const size_t at = FindFieldStart(Data(), Available(), from, ended_);
            if (at < Available()) {
                Pass(at);
                return true;
            }
            if (ended_ || error_ != 0) {
                Pass(Available());
                return false;
            }
            // A start may begin in the last bytes: they stay for the next look.
            const size_t keep = std::min(Available(), kFieldStartBytes - 1);
            Pass(Available() - keep);
            from = 0;
            Fill(keep + kSearchBytes);
        }
    }


    // The offset of the next field start in the file from `from` (`size`
    // when there is none); -1 when a read fails.
    long long NextFieldStartInFile(long long from, long long size) {
        std::vector<u8> chunk(kSearchBytes + kFieldStartBytes);
        for (long long at = from; at < size;) {
            if (!PlatformSeek(in_, at)) return -1;
            const size_t got = std::fread(chunk.data(), 1, chunk.size(), in_);
            if (std::ferror(in_) != 0) return -1;
            const bool atEnd = at + static_cast<long long>(got) >= size;
            const size_t found = FindFieldStart(chunk.data(), got, 0, atEnd);
            if (found < got) return at + static_cast<long long>(found);
            if (atEnd || got <= kFieldStartBytes) break;
            at += static_cast<long long>(got - (kFieldStartBytes - 1));
        }
        return size;
    }

    // Reads until `bytes` are held ahead (or the input ends).
    void Fill(size_t bytes) {
        if (Available() >= bytes || ended_) return;
        if (head_ != 0) {
            buffer_.erase(buffer_.begin(), buffer_.begin() + std::ptrdiff_t(head_));
            head_ = 0;
        }
        const size_t had = buffer_.size();
        buffer_.resize(bytes);
        const size_t got = Read(buffer_.data() + had, bytes - had);
        buffer_.resize(had + got);
        if (had + got < bytes) ended_ = true;
    }
    // fread, counting the bytes and keeping the errno of a failure.
    size_t Read(u8* to, size_t bytes) {
        if (error_ != 0) return 0;
        errno = 0;
        const size_t got = std::fread(to, 1, bytes, in_);
        bytesRead_ += got;
        if (got < bytes && std::ferror(in_) != 0) error_ = errno != 0 ? errno : EIO;
        return got;
    }
    void Take(size_t bytes, std::vector<u8>* to) {
        to->insert(to->end(), Data(), Data() + bytes);
        Drop(bytes);
    }
    // Bytes that are not a field, into the gap.
    void Pass(size_t bytes) {
        if (bytes == 0) return;
        if (gap_.bytes == 0) gap_.at = position_;
        gap_.bytes += bytes;
        Drop(bytes);
    }
    void Drop(size_t bytes) {
        head_ += bytes;
        position_ += bytes;
        if (head_ == buffer_.size()) {
            buffer_.clear();
            head_ = 0;
        }
    }

    std::FILE* in_;
    std::vector<u8> buffer_;
    size_t head_ = 0;     // the first byte not yet taken
    u64 position_ = 0;    // its input offset
    u64 offset_ = 0;      // the offset of the field taken last
    bool ended_ = false;  // a read came back short: the input has ended
    Gap gap_;
    bool keepGap_ = false;  // the gap of SkipToField is the next field's
    u64 bytesRead_ = 0;
    int error_ = 0;
};

// The frames of a ratio-named file, field by field, checked against the chain
// that each field's comment segment carries: the size of the field its coder
// wrote before it, 0 for a coder's first field (so files joined end to end
// are no break). From a coder's first field on, its fields alternate first
// and second. Where the chain breaks, fields were lost, and the fields carry
// no mark of which of a frame's two they are. Where the bytes passed over
// just before the break were one field (a damaged field's header there names
// the field before it and has the size the field after them names; or, where
// the fields cannot be counted, the field after them names a field of their
// size), that one field was lost, and its place is the one after the last
// field taken. Otherwise the count of fields from the break to the next
// coder's first field or the end of the file tells it
// (a coder's output ends with whole frames, so an odd count makes the field
// after the break a second field). A frame whose second field is missing is
// reported and left out, and so is a second field without its first: every
// frame written is whole. Counting walks the headers ahead, so it needs a
// regular file; on a pipe, and where another break, bytes that are not a
// field or a cut field come before the count ends, the field after a break
// (or an input's first field that is no coder's first) is taken as a first
// field and the message says that the pairing from there on is not checked.
// A field that names the field before it, when the field after it names
// that same field and not it, was put in from elsewhere: it is reported and
// skipped. A field that names another format than the file's is reported and
// skipped on its own; the chain passes over it and it is not counted. Fields
// without a comment segment are not checked.
class FramePairer {
public:
    FramePairer(FrameReader* reader, const std::string& inName, const OfferedFormat& format,
                const std::vector<OfferedFormat>& formats)
        : reader_(reader), inName_(inName), format_(format), formats_(formats) {}

    // kField: the next frame in *frame and its fields' headers in *headers.
    // Another status: the input ended (kEnd) or frame Number() could not be
    // read (kTruncated: *headers holds one entry per field begun).
    FrameReader::Status Next(std::vector<u8>* frame, std::vector<FieldHeader>* headers) {
        frame->clear();
        headers->clear();
        for (;;) {
            const bool haveFirst = !headers->empty();
            const size_t before = frame->size();
            FieldHeader h;
            FrameReader::Gap gap;
            FrameReader::Status got = OwnField(frame, &h, haveFirst, &gap);
            if (got == FrameReader::kEnd && haveFirst && unchecked_) {
                std::fprintf(stderr, "orvu-host decode: %s: frame %u: the input ends after one whole field of it, "
                             "which is not written; a coder writes whole frames, so the fields paired unchecked "
                             "from frame %u on were most likely paired one off, each frame made of two frames' "
                             "fields\n", inName_.c_str(), number_, uncheckedFrom_);
                broken_ = true;
                ++leftOut_;
                frame->clear();
                headers->clear();
                return FrameReader::kEnd;
            }
            if (got == FrameReader::kEnd && haveFirst) got = FrameReader::kTruncated;
            if (got == FrameReader::kEnd) return got;
            if (got != FrameReader::kField) {
                if (!haveFirst) ++number_;
                headers->push_back(h);
                return got;
            }
            const bool fileStart = !haveLast_;
            const bool start = h.hasFormatId && h.previousFieldBytes == 0;
            const bool breaks = !fileStart && h.hasFormatId && !start && h.previousFieldBytes != last_;
            // The input's first field is no coder's first: fields before it are missing.
            const bool startsMid = fileStart && h.hasFormatId && !start;
            if (!fileStart && h.hasFormatId && !start && !breaks && PutInFromElsewhere(h)) {
                std::fprintf(stderr, "orvu-host decode: %s: %s: skipped the field of %s bytes at offset %s: it "
                             "names the field before it in the field chain, but the field after it names that "
                             "same field, not it, so it was put in from elsewhere\n",
                             inName_.c_str(), Where(haveFirst).c_str(), Grouped(h.fieldBytes).c_str(),
                             Grouped(reader_->FieldOffset()).c_str());
                broken_ = true;
                frame->resize(before);
                continue;
            }
            // One field lost in the bytes passed over just before this one:
            // a damaged field whose header names the last field taken and has
            // the size h names (certain), or bytes of the size h names (taken
            // where the fields cannot be counted: a field lost whole just
            // before them would not be seen).
            bool oneLost = breaks && gap.bytes != 0 && gap.headed && gap.header.hasFormatId &&
                           !Foreign(gap.header) && gap.header.previousFieldBytes == last_ &&
                           gap.header.fieldBytes == h.previousFieldBytes;
            const bool sizedGap = breaks && gap.bytes == h.previousFieldBytes;
            haveLast_ = true;
            last_ = h.fieldBytes;
            if (start) unchecked_ = false;
            if (format_.fieldCount < 2) {
                ++number_;
                if (breaks) {
                    std::fprintf(stderr, "orvu-host decode: %s: frame %u: the field chain breaks before it: "
                                 "frames are missing\n", inName_.c_str(), number_);
                    broken_ = true;
                }
                headers->push_back(h);
                return FrameReader::kField;
            }
            // Whether h is a frame's first field.
            bool first = !haveFirst;
            Count count;
            if (start) {
                first = true;
            } else if (oneLost) {
                // The lost field came after the last one taken: the second
                // field of a frame begun, else a first field.
                first = haveFirst;
                unchecked_ = false;
            } else if (breaks || startsMid) {
                count = CountFrom(h);
                oneLost = !count.known && sizedGap;
                first = oneLost ? haveFirst : !count.known || count.fields % 2 == 0;
                if (count.known || oneLost) unchecked_ = false;
            }
            if (haveFirst && (start || breaks)) {
                std::fprintf(stderr, "orvu-host decode: %s: frame %u: its second field is missing (the field "
                             "after its first does not follow it in the field chain); frame %u is not written\n",
                             inName_.c_str(), number_, number_);
                if (breaks && !oneLost && !count.known) {
                    std::fprintf(stderr, "orvu-host decode: %s: after frame %u the pairing cannot be checked (%s): "
                                 "from frame %u on, fields are paired as if that second field alone were lost, "
                                 "so each frame may be made of two frames' fields\n",
                                 inName_.c_str(), number_, count.why, number_ + 1);
                    Unchecked(number_ + 1);
                }
                broken_ = true;
                ++leftOut_;
                frame->erase(frame->begin(), frame->begin() + std::ptrdiff_t(before));
                headers->clear();
            }
            if (!first && !headers->empty()) {
                headers->push_back(h);
                return FrameReader::kField;
            }
            ++number_;
            if (!first) {
                if (oneLost)
                    std::fprintf(stderr, "orvu-host decode: %s: frame %u: its first field is missing: it was in the "
                                 "bytes skipped before the field after it, which names it in the field chain and "
                                 "so is a second field; frame %u is not written\n",
                                 inName_.c_str(), number_, number_);
                else
                    std::fprintf(stderr, "orvu-host decode: %s: frame %u: its first field is missing: %s is a "
                                 "second field (%u field%s from it to %s, an odd count); frame %u is not written\n",
                                 inName_.c_str(), number_,
                                 fileStart ? "the input starts with a field that"
                                           : "the field after the break in the field chain",
                                 count.fields, count.fields == 1 ? "" : "s",
                                 count.toEnd ? "the end of the file" : "the next coder's first field", number_);
                broken_ = true;
                ++leftOut_;
                frame->clear();
                continue;
            }
            if (breaks && !haveFirst && count.known) {
                std::fprintf(stderr, "orvu-host decode: %s: frame %u: the field chain breaks before it: whole "
                             "frames are missing (%u fields from the break to %s, an even count)\n",
                             inName_.c_str(), number_, count.fields,
                             count.toEnd ? "the end of the file" : "the next coder's first field");
                broken_ = true;
            } else if ((breaks || startsMid) && !haveFirst && !count.known) {
                std::fprintf(stderr, "orvu-host decode: %s: frame %u: the field chain breaks before it: a first "
                             "field or whole frames are missing, and which cannot be told (%s): from frame %u on, "
                             "fields are paired as if whole frames were lost, so each frame may be made of two "
                             "frames' fields\n",
                             inName_.c_str(), number_, count.why, number_);
                Unchecked(number_);
                broken_ = true;
            }
            headers->push_back(h);
        }
    }
    // The number of the frame Next gave or could not read.
    u32 Number() const { return number_; }
    // Frames reported and left out (a field missing).
    u32 LeftOut() const { return leftOut_; }
    // Whether a break in the chain, a field of another format, bytes that
    // are not a field or a frame left out was reported.
    bool Broken() const { return broken_; }
    // Whether the input held fields of other formats alone (not reported:
    // the caller refuses the input).
    bool OnlyForeign() const { return onlyForeign_; }

private:
    bool Foreign(const FieldHeader& h) const {
        return h.hasFormatId && (h.vcId != format_.vcId || h.signalStandard != format_.signalStandard);
    }
    std::string Where(bool inFrame) const {
        return inFrame ? "inside frame " + std::to_string(number_)
               : number_ == 0 ? std::string("before frame 1")
                              : "after frame " + std::to_string(number_);
    }
    void Unchecked(u32 from) {
        if (!unchecked_) uncheckedFrom_ = from;
        unchecked_ = true;
    }
    // Whether h, which names the field before it, was put in from elsewhere:
    // the field right after it names that same field and not h.
    bool PutInFromElsewhere(const FieldHeader& h) {
        FieldHeader next;
        return reader_->PeekField(&next) && next.hasFormatId && !Foreign(next) &&
               next.previousFieldBytes == h.previousFieldBytes && next.previousFieldBytes != h.fieldBytes;
    }

    // The fields of the file's format from one whose place in its frame is
    // not known up to the next coder's first field or the end of the file;
    // known false (and why) when they cannot be counted.
    struct Count {
        bool known = false;
        u32 fields = 0;
        bool toEnd = false;  // the count ends at the end of the file
        const char* why = "";
    };
    Count CountFrom(const FieldHeader& h) {
        Count c;
        if (!reader_->CanLookAhead()) {
            c.why = "the fields after a break are counted only in a regular file, not on a pipe";
            return c;
        }
        u32 fields = 1, last = h.fieldBytes;
        bool coderStart = false, broke = false, gap = false, gapAtEnd = false;
        const FrameReader::Status end = reader_->ScanAhead(
            [&](const FieldHeader& g, bool gapBefore) {
                gap = gap || gapBefore;
                if (Foreign(g)) return true;
                if (g.hasFormatId && g.previousFieldBytes == 0) {
                    coderStart = true;
                    return false;
                }
                if (g.hasFormatId && g.previousFieldBytes != last) {
                    broke = true;
                    return false;
                }
                // Bytes that are not a field before a field that follows the
                // chain: none of its fields was lost there.
                gap = false;
                ++fields;
                last = g.fieldBytes;
                return true;
            },
            &gapAtEnd);
        // Bytes that are not a field just before the end of the count may
        // have held a field of it.
        gap = gap || gapAtEnd;
        if ((end == FrameReader::kEnd || coderStart) && !gap) {
            c.known = true;
            c.fields = fields;
            c.toEnd = !coderStart;
        } else {
            c.why = broke ? "the chain breaks again before the next coder's first field or the end of the file"
                    : gap ? "bytes that are not a field come before the next coder's first field or the end "
                            "of the file"
                    : end == FrameReader::kTruncated ? "the file ends inside a field"
                                                     : "the file could not be read ahead";
        }
        return c;
    }

    // The next field that is not of another format; those before it are
    // skipped and reported, one line for a run of them, and so are bytes
    // that are not a field. *gap: the bytes passed over just before it.
    FrameReader::Status OwnField(std::vector<u8>* frame, FieldHeader* h, bool inFrame, FrameReader::Gap* gap) {
        u32 skipped = 0;
        FieldHeader foreign;
        FrameReader::Status got;
        for (;;) {
            const size_t before = frame->size();
            got = reader_->NextField(frame, h);
            *gap = reader_->LastGap();
            if (gap->bytes != 0) {
                if (skipped != 0) ReportSkipped(skipped, foreign, inFrame);
                skipped = 0;
                std::fprintf(stderr, "orvu-host decode: %s: %s: skipped %" PRIu64 " bytes at offset %s that are "
                             "not a field\n", inName_.c_str(), Where(inFrame).c_str(), gap->bytes,
                             Grouped(gap->at).c_str());
                broken_ = true;
            }
            if (got != FrameReader::kField || !Foreign(*h)) break;
            frame->resize(before);
            if (skipped != 0 && (h->vcId != foreign.vcId || h->signalStandard != foreign.signalStandard)) {
                ReportSkipped(skipped, foreign, inFrame);
                skipped = 0;
            }
            foreign = *h;
            ++skipped;
        }
        if (got == FrameReader::kEnd && skipped != 0 && !ownSeen_ && !broken_) {
            onlyForeign_ = true;
        } else if (skipped != 0) {
            ReportSkipped(skipped, foreign, inFrame);
        }
        if (got != FrameReader::kEnd) ownSeen_ = true;
        return got;
    }
    void ReportSkipped(u32 fields, const FieldHeader& h, bool inFrame) {
        const OfferedFormat* held = standin::FormatOfField(formats_, h);
        const std::string what = held != nullptr ? FormatLabel(*held) : "an unknown format (id " + std::to_string(h.vcId) + ")";
        std::fprintf(stderr, "orvu-host decode: %s: %s: %u field%s of %s, not of %s: skipped\n", inName_.c_str(),
                     Where(inFrame).c_str(), fields, fields == 1 ? "" : "s", what.c_str(),
                     FormatLabel(format_).c_str());
        broken_ = true;
    }

    FrameReader* reader_;
    const std::string& inName_;
    const OfferedFormat& format_;
    const std::vector<OfferedFormat>& formats_;
    u32 number_ = 0;
    u32 leftOut_ = 0;
    bool broken_ = false;
    bool ownSeen_ = false;      // a field of the file's format was met
    bool onlyForeign_ = false;
    bool unchecked_ = false;    // fields are paired unchecked since a break whose side could not be told
    u32 uncheckedFrom_ = 0;     // the first frame paired unchecked
    bool haveLast_ = false;
    u32 last_ = 0;  // the size of the last field of the file's format
};

// "" when every field of a frame names `format` (comment segment) and has its
// size (SOF); else what the frame holds.
std::string FrameMismatch(const std::vector<FieldHeader>& headers, const OfferedFormat& format,
                          const std::vector<OfferedFormat>& formats) {
    for (size_t f = 0; f < headers.size(); ++f) {
        const FieldHeader& h = headers[f];
        if (h.hasFormatId && (h.vcId != format.vcId || h.signalStandard != format.signalStandard)) {
            const OfferedFormat* held = standin::FormatOfField(formats, h);
            return held != nullptr ? "holds " + FormatLabel(*held)
                                   : "holds an unknown format (id " + std::to_string(h.vcId) + ")";
        }
        if (h.width == 0 && h.lines == 0) return "has a field with no frame header (SOF0)";
        if (h.width != format.storedWidth || h.lines != format.storedHeight)
            return "has a field of " + std::to_string(h.width) + "x" + std::to_string(h.lines) + ", not the " +
                   std::to_string(format.storedWidth) + "x" + std::to_string(format.storedHeight) + " of " +
                   FormatLabel(format);
    }
    return "";
}

}  // namespace

int CommandEncode(const std::string& pluginPath, const std::vector<std::string>& args) {
    Options o;
    if (!ParseOptions("encode", args, Cmd::kEncode, &o)) return 2;
    const std::string& inName = o.files[0];
    const std::string& outName = o.files[1];
    const std::string problem = InputProblem(inName);
    if (!problem.empty()) {
        std::fprintf(stderr, "orvu-host encode: %s: %s\n", inName.c_str(), problem.c_str());
        return 1;
    }
    Setup s;
    if (!StartSession("encode", pluginPath, &s)) return 1;
    if (!ChooseFormat("encode", o, &s)) return 2;
    if (standin::IsHeaderlessFormat(*s.format)) {
        std::fprintf(stderr, "orvu-host encode: %s is decoded only: choose a ratio-named format "
                     "(orvu-host formats marks the decode-only ones)\n", FormatLabel(*s.format).c_str());
        return 2;
    }
    if (const int st = SetUpCoding("encode", o, true, &s)) return st;
    if (o.verbose) PrintPicture("encode", s);
    std::FILE* in = OpenInput("encode", inName);
    if (in == nullptr) return 1;
    OutputFile out;
    if (!OpenOutput("encode", &out, outName, inName)) {
        CloseInput(in);
        return 1;
    }
    std::vector<u8> frame(s.picture.frameBytes), coded(kCompressedCapacity);
    u32 frames = 0, failed = 0, number = 0;
    u64 bytesIn = 0, bytesOut = 0;
    Progress progress(o.progress, InputSize(inName), s.picture.frameBytes);
    int status = 0;
    bool writeFailed = false;
    for (;;) {
        errno = 0;
        const size_t got = std::fread(frame.data(), 1, frame.size(), in);
        if (got != frame.size() && std::ferror(in) != 0) {
            std::fprintf(stderr, "orvu-host encode: %s: frame %u could not be read: %s\n", inName.c_str(),
                         number + 1, std::strerror(errno != 0 ? errno : EIO));
            status = 1;
            break;
        }
        if (got == 0) break;
        bytesIn += got;
        ++number;
        if (got != frame.size()) {
            std::fprintf(stderr, "orvu-host encode: %s: frame %u is short: %zu of %u bytes\n", inName.c_str(),
                         number, got, s.picture.frameBytes);
            status = 1;
            break;
        }
        u32 written = 0;
        s.session->ClearDebug();
        const u32 r = s.session->Encode(frame.data(), u32(frame.size()), coded.data(), u32(coded.size()), &written);
        if (r != 0) {
            std::fprintf(stderr, "orvu-host encode: %s: frame %u failed: %s\n", inName.c_str(), number,
                         WhyFrameFailed(*s.session, r).c_str());
            status = 1;
            ++failed;
            continue;
        }
        if (!out.Write(coded.data(), written)) {
            OutputFailed("encode", &out, outName, "frame " + std::to_string(number) + " could not be written");
            writeFailed = true;
            break;
        }
        ++frames;
        bytesOut += written;
        progress.Frame(frames, bytesIn);
    }
    progress.End(frames, bytesIn);
    CloseInput(in);
    if (writeFailed) {
        // What a device, pipe or standard output got is told; a file got nothing.
        if (std::string(out.Outcome()).empty() && frames != 0)
            PrintSummary("encoded", frames, failed, bytesIn, bytesOut, bytesOut, s.format->fieldCount,
                         progress.Seconds());
        return 1;
    }
    if (frames == 0) {
        out.Abandon();
        if (status == 0) std::fprintf(stderr, "orvu-host encode: %s: no frame\n", inName.c_str());
        return 1;
    }
    if (!CommitOutput("encode", &out, outName, frames)) return 1;
    PrintSummary("encoded", frames, failed, bytesIn, bytesOut, bytesOut, s.format->fieldCount, progress.Seconds());
    if (!s.session->Finish()) return 1;
    return status;
}

int CommandDecode(const std::string& pluginPath, const std::vector<std::string>& args) {
    Options o;
    if (!ParseOptions("decode", args, Cmd::kDecode, &o)) return 2;
    const std::string& inName = o.files[0];
    const std::string& outName = o.files[1];
    Setup s;
    if (!StartSession("decode", pluginPath, &s)) return 1;
    if (!o.format.empty() && !ChooseFormat("decode", o, &s)) return 2;
    std::FILE* in = OpenInput("decode", inName);
    if (in == nullptr) return 1;
    struct Closer {
        std::FILE* f;
        ~Closer() { CloseInput(f); }
    } closer{in};
    FrameReader reader(in);
    FieldHeader first;
    bool headerFrames = reader.PeekField(&first);
    const std::vector<u8> ahead(reader.Data(), reader.Data() + reader.Available());
    if (reader.ReadError() != 0) {
        std::fprintf(stderr, "orvu-host decode: %s: frame 1 could not be read: %s\n", inName.c_str(),
                     std::strerror(reader.ReadError()));
        return 1;
    }
    if (ahead.empty()) {
        std::fprintf(stderr, "orvu-host decode: %s: the input is empty: it holds no frame\n", inName.c_str());
        return 1;
    }
    const bool headerlessGiven = s.format != nullptr && standin::IsHeaderlessFormat(*s.format);
    if (!headerFrames && !headerlessGiven && ahead.size() < 20) {
        std::fprintf(stderr, "orvu-host decode: %s: holds no frame: the input is only %zu byte%s\n",
                     inName.c_str(), ahead.size(), ahead.size() == 1 ? "" : "s");
        return 1;
    }
    // Bytes that are not a field at the start: the field after them is the
    // first (the bytes are reported with it).
    if (!headerFrames && !headerlessGiven && reader.SkipToField()) headerFrames = reader.PeekField(&first);
    if (reader.ReadError() != 0) {
        std::fprintf(stderr, "orvu-host decode: %s: frame 1 could not be read: %s\n", inName.c_str(),
                     std::strerror(reader.ReadError()));
        return 1;
    }
    if (!headerFrames && ahead.size() >= 3 && ahead[0] == 0xFF && ahead[1] == 0xD8 && ahead[2] == 0xFF) {
        std::fprintf(stderr, "orvu-host decode: %s: a JPEG without this codec's field segments (APP0 \"AVI1\" "
                     "with the field's size, COM \"ORVU\" with its format): orvu-host decodes only the frames "
                     "this codec writes, not other JPEG or MJPEG files\n", inName.c_str());
        return 1;
    }
    if (o.format.empty()) {
        // The format from the file: the comment segment of its first field.
        s.format = headerFrames ? standin::FormatOfField(s.session->Formats(), first) : nullptr;
        if (s.format == nullptr) {
            std::fprintf(stderr, "orvu-host decode: %s: %s: give --format F (orvu-host formats lists them)\n",
                         inName.c_str(),
                         !headerFrames ? "not a compressed frame of this codec, or a decode-only (TQS-named) "
                                         "format, whose frames name no format"
                                       : "its first field names no format of this codec");
            return 1;
        }
    }
    const OfferedFormat& f = *s.format;
    const bool headerless = standin::IsHeaderlessFormat(f);
    const auto& formats = s.session->Formats();
    // A first field of the format decides whether it is of the format's size;
    // a first field of another format is skipped as any such field (the file
    // is refused when it holds no field of the format at all).
    const bool foreignFirst = headerFrames && first.hasFormatId &&
                              (first.vcId != f.vcId || first.signalStandard != f.signalStandard);
    if (headerFrames && (headerless || !foreignFirst)) {
        const std::string mismatch = headerless ? "holds frames with JPEG field headers of no known format"
                                                : FrameMismatch({first}, f, formats);
        if (!mismatch.empty()) {
            std::fprintf(stderr, "orvu-host decode: %s: frame 1 %s\n", inName.c_str(), mismatch.c_str());
            return 1;
        }
    } else if (!headerFrames && !headerless) {
        std::fprintf(stderr, "orvu-host decode: %s: not a compressed frame of %s (no field of this codec in it)\n",
                     inName.c_str(), FormatLabel(f).c_str());
        return 1;
    }
    if (const int st = SetUpCoding("decode", o, false, &s)) return st;
    if (o.verbose) PrintPicture("decode", s);
    OutputFile out;
    if (!OpenOutput("decode", &out, outName, inName)) return 1;
    std::vector<u8> frame(s.picture.frameBytes), coded;
    coded.reserve(kCompressedCapacity);
    std::vector<FieldHeader> headers;
    FramePairer pairer(&reader, inName, f, formats);
    u32 frames = 0, failed = 0, number = 0;
    u64 bytesOut = 0, compressed = 0;
    Progress progress(o.progress, InputSize(inName), 0);
    int status = 0;
    bool writeFailed = false;
    for (;;) {
        const FrameReader::Status got =
            headerless ? reader.WholeInput(&coded, &headers) : pairer.Next(&coded, &headers);
        // (a frame is whole before a read ahead of it that failed)
        if (got == FrameReader::kReadError || (headerless && reader.ReadError() != 0)) {
            number = headerless ? number + 1 : pairer.Number();
            std::fprintf(stderr, "orvu-host decode: %s: frame %u could not be read: %s\n", inName.c_str(), number,
                         std::strerror(reader.ReadError()));
            status = 1;
            break;
        }
        if (got == FrameReader::kEnd) break;
        number = headerless ? number + 1 : pairer.Number();
        if (got == FrameReader::kTruncated) {
            std::fprintf(stderr, "orvu-host decode: %s: frame %u is truncated: the input ends inside field %zu "
                         "(%zu bytes of the frame read)\n",
                         inName.c_str(), number, headers.size(), coded.size());
            status = 1;
            break;
        }
        if (got == FrameReader::kTooLarge) {
            std::fprintf(stderr, "orvu-host decode: %s: frame %u: larger than any frame of this codec "
                         "(more than %u bytes)\n", inName.c_str(), number, kCompressedCapacity);
            status = 1;
            break;
        }
        const std::string mismatch = FrameMismatch(headers, f, formats);
        if (!mismatch.empty() || (headerless && !headers.empty())) {
            std::fprintf(stderr, "orvu-host decode: %s: frame %u %s%s%s\n", inName.c_str(), number,
                         mismatch.empty() ? "holds fields with JPEG headers" : mismatch.c_str(),
                         mismatch.compare(0, 5, "holds") == 0 || mismatch.empty() ? ", not " : "",
                         mismatch.compare(0, 5, "holds") == 0 || mismatch.empty() ? FormatLabel(f).c_str() : "");
            status = 1;
            ++failed;
            continue;
        }
        s.session->ClearDebug();
        const u32 r = s.session->Decode(coded.data(), u32(coded.size()), frame.data(), u32(frame.size()));
        if (r != 0) {
            std::fprintf(stderr, "orvu-host decode: %s: frame %u failed: %s\n", inName.c_str(), number,
                         WhyFrameFailed(*s.session, r).c_str());
            status = 1;
            ++failed;
            continue;
        }
        if (!out.Write(frame.data(), frame.size())) {
            OutputFailed("decode", &out, outName, "frame " + std::to_string(number) + " could not be written");
            writeFailed = true;
            break;
        }
        ++frames;
        bytesOut += frame.size();
        compressed += coded.size();
        progress.Frame(frames, reader.BytesRead());
    }
    progress.End(frames, reader.BytesRead());
    if (pairer.OnlyForeign()) {
        out.Abandon();
        const OfferedFormat* held = standin::FormatOfField(formats, first);
        if (held != nullptr)
            std::fprintf(stderr, "orvu-host decode: %s holds %s, not %s: give --format %u/%u, or leave --format out\n",
                         inName.c_str(), FormatLabel(*held).c_str(), FormatLabel(f).c_str(), held->vcId,
                         standin::StandardLines(held->signalStandard));
        else
            std::fprintf(stderr, "orvu-host decode: %s holds an unknown format (id %u), not %s\n", inName.c_str(),
                         first.vcId, FormatLabel(f).c_str());
        return 1;
    }
    failed += pairer.LeftOut();
    if (pairer.Broken()) status = 1;
    if (writeFailed) {
        // What a device, pipe or standard output got is told; a file got nothing.
        if (std::string(out.Outcome()).empty() && frames != 0)
            PrintSummary("decoded", frames, failed, reader.BytesRead(), bytesOut, compressed, f.fieldCount,
                         progress.Seconds());
        return 1;
    }
    if (frames == 0) {
        out.Abandon();
        if (status == 0) std::fprintf(stderr, "orvu-host decode: %s: no frame\n", inName.c_str());
        return 1;
    }
    if (!CommitOutput("decode", &out, outName, frames)) return 1;
    PrintSummary("decoded", frames, failed, reader.BytesRead(), bytesOut, compressed, f.fieldCount,
                 progress.Seconds());
    if (!s.session->Finish()) return 1;
    return status;
}

int CommandRoundtrip(const std::string& pluginPath, const std::vector<std::string>& args) {
    Options o;
    if (!ParseOptions("roundtrip", args, Cmd::kRoundtrip, &o)) return 2;
    Setup s;
    if (!StartSession("roundtrip", pluginPath, &s)) return 1;
    if (!ChooseFormat("roundtrip", o, &s)) return 2;
    if (standin::IsHeaderlessFormat(*s.format)) {
        std::fprintf(stderr, "orvu-host roundtrip: %s is decoded only: choose a ratio-named format\n",
                     FormatLabel(*s.format).c_str());
        return 2;
    }
    std::FILE* in = nullptr;
    if (!o.files.empty()) {
        in = OpenInput("roundtrip", o.files[0]);
        if (in == nullptr) return 1;
    }
    if (const int st = SetUpCoding("roundtrip", o, true, &s)) {
        CloseInput(in);
        return st;
    }
    const HostPicture& p = s.picture;
    std::printf("%s/%u (id %u): %ux%u %s, field order %u\n", s.format->name.c_str(),
                standin::StandardLines(s.format->signalStandard), s.format->vcId, p.width, p.lines,
                o.pixFmt.c_str(), p.fieldOrder);
    // Each frame is encoded, decoded and compared before the next is read, so
    // memory stays that of one frame. The decodes go to a second component:
    // the encode keeps its one set-up, so the rate control runs over the
    // frames as a host's would. From INPUT: every frame, or the first
    // --frames of them.
    if (!s.session->AddDecoder()) {
        std::fprintf(stderr, "orvu-host roundtrip: %s\n", s.session->Error().c_str());
        CloseInput(in);
        return 1;
    }
    if (const int st = SetUpCoding("roundtrip", o, false, &s)) {
        CloseInput(in);
        return st;
    }
    std::vector<u8> source(p.frameBytes), decoded(p.frameBytes), coded(kCompressedCapacity);
    std::unique_ptr<standin::TestPicture> picture;  // without INPUT
    int status = 0;
    for (u32 frame = 0; (in != nullptr && !o.framesGiven) || frame < o.frames; ++frame) {
        if (in != nullptr) {
            errno = 0;
            const size_t got = std::fread(source.data(), 1, source.size(), in);
            if (got != source.size() && std::ferror(in) != 0) {
                std::fprintf(stderr, "orvu-host roundtrip: %s: frame %u could not be read: %s\n",
                             o.files[0].c_str(), frame + 1, std::strerror(errno != 0 ? errno : EIO));
                status = 1;
                break;
            }
            if (got == 0 && frame > 0) break;
            if (got != source.size()) {
                std::fprintf(stderr, "orvu-host roundtrip: %s: frame %u is short: %zu of %u bytes\n",
                             o.files[0].c_str(), frame + 1, got, p.frameBytes);
                status = 1;
                break;
            }
        } else {
            if (picture == nullptr) picture = std::make_unique<standin::TestPicture>(p.width, p.lines);
            picture->Fill(source.data(), p.rowBytes, p.componentOrder, frame);
        }
        u32 written = 0;
        u32 r = s.session->Encode(source.data(), p.frameBytes, coded.data(), u32(coded.size()), &written);
        if (r != 0) {
            std::fprintf(stderr, "orvu-host roundtrip: frame %u: encode failed: %s\n", frame + 1,
                         WhyFrameFailed(*s.session, r).c_str());
            status = 1;
            break;
        }
        r = s.session->Decode(coded.data(), written, decoded.data(), p.frameBytes);
        if (r != 0) {
            std::fprintf(stderr, "orvu-host roundtrip: frame %u: decode failed: %s\n", frame + 1,
                         WhyFrameFailed(*s.session, r).c_str());
            status = 1;
            break;
        }
        const standin::PicturePsnr q = standin::ComparePictures(source.data(), decoded.data(), p.width, p.lines,
                                                                p.rowBytes, p.componentOrder);
        std::printf("frame %u:", frame + 1);
        const std::vector<u32> sizes = FieldSizes(coded.data(), written, s.format->fieldCount);
        for (size_t f = 0; f < sizes.size(); ++f) std::printf(" field %zu %u bytes,", f + 1, sizes[f]);
        std::printf(" PSNR Y %.2f dB, Cb %.2f dB, Cr %.2f dB\n", q.y, q.cb, q.cr);
    }
    CloseInput(in);
    if (status != 0) return status;
    return s.session->Finish() ? 0 : 1;
}

int CommandPicture(const std::string& pluginPath, const std::vector<std::string>& args) {
    Options o;
    if (!ParseOptions("picture", args, Cmd::kPicture, &o)) return 2;
    Setup s;
    if (!StartSession("picture", pluginPath, &s)) return 1;
    if (!ChooseFormat("picture", o, &s)) return 2;
    const u32 fieldOrder = o.fieldOrder != 0 ? o.fieldOrder : standin::DefaultFieldOrder(*s.format, o.resolution);
    s.picture = standin::MakeHostPicture(s.format->signalStandard, standin::ComponentOrderOf(o.pixFmt), fieldOrder,
                                         o.resolution);
    if (!s.picture.valid) {
        std::fprintf(stderr, "orvu-host picture: no %u-line host picture has field order %u at %s size\n",
                     standin::StandardLines(s.format->signalStandard), fieldOrder, SizeName(o.resolution));
        return 2;
    }
    if (o.verbose) PrintPicture("picture", s);
    const HostPicture& p = s.picture;
    OutputFile out;
    if (!OpenOutput("picture", &out, o.files[0], "")) return 1;
    std::vector<u8> frame(p.frameBytes);
    standin::TestPicture picture(p.width, p.lines);
    for (u32 f = 0; f < o.frames; ++f) {
        picture.Fill(frame.data(), p.rowBytes, p.componentOrder, f);
        if (!out.Write(frame.data(), frame.size())) {
            OutputFailed("picture", &out, o.files[0], "frame " + std::to_string(f + 1) + " could not be written");
            return 1;
        }
    }
    if (!CommitOutput("picture", &out, o.files[0], o.frames)) return 1;
    return s.session->Finish() ? 0 : 1;
}
