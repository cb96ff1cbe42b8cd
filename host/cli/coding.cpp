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

// Compressed fields read one at a time from a stream, each by the size in its
// header, so that memory stays that of one frame.
class FrameReader {
public:
    // kReadError: the input could not be read (ReadError() tells why).
    enum Status { kField, kEnd, kTruncated, kNotAFrame, kTooLarge, kReadError };

    explicit FrameReader(std::FILE* in) : in_(in) {}

    // The header of the next field, read ahead and kept for NextField; false
    // when the input holds none.
    bool PeekField(FieldHeader* h) {
        Fill(standin::kFieldHeaderBytes);
        return standin::ReadFieldHeader(pending_.data(), pending_.size(), h);
    }
    // The bytes read ahead by PeekField: the start of the input before any
    // field is taken.
    const std::vector<u8>& Ahead() const { return pending_; }

    // Everything left, for a headerless format (whose frames carry no sizes:
    // the input is one frame).
    Status WholeInput(std::vector<u8>* frame, std::vector<FieldHeader>* headers) {
        frame->clear();
        headers->clear();
        Fill(kCompressedCapacity + 1);
        frame->swap(pending_);
        pending_.clear();
        if (frame->empty()) return kEnd;
        FieldHeader h;
        if (standin::ReadFieldHeader(frame->data(), frame->size(), &h)) headers->push_back(h);
        return frame->size() > kCompressedCapacity ? kTooLarge : kField;
    }

    // The next field of a ratio-named frame, appended to `to`. kEnd when the
    // input has ended before it; kTruncated when it ends inside it (what there
    // was is appended); kNotAFrame when the bytes are no field.
    Status NextField(std::vector<u8>* to, FieldHeader* h) {
        Fill(standin::kFieldHeaderBytes);
        *h = FieldHeader();
        if (error_ != 0) return kReadError;
        if (pending_.empty()) return kEnd;
        if (!standin::ReadFieldHeader(pending_.data(), pending_.size(), h)) {
            // A field start cut short is a truncated field.
            static const u8 kStart[4] = {0xFF, 0xD8, 0xFF, 0xE0};
            const bool cut = pending_.size() < standin::kFieldHeaderBytes &&
                             std::memcmp(pending_.data(), kStart, std::min<size_t>(4, pending_.size())) == 0;
            Take(pending_.size(), to);
            return cut ? kTruncated : kNotAFrame;
        }
        if (pending_.size() < standin::kFieldHeaderBytes) {
            Take(pending_.size(), to);
            return kTruncated;
        }
        if (h->fieldBytes < standin::kFieldHeaderBytes) return kNotAFrame;
        if (to->size() + h->fieldBytes > kCompressedCapacity) return kTooLarge;
        const size_t start = to->size();
        Take(pending_.size(), to);
        const size_t want = start + h->fieldBytes;
        const size_t had = to->size();
        to->resize(want);
        const size_t got = Read(to->data() + had, want - had);
        if (had + got < want) {
            to->resize(had + got);
            return error_ != 0 ? kReadError : kTruncated;
        }
        return kField;
    }
    u64 BytesRead() const { return bytesRead_; }
    // The errno of a read that failed; 0 while every read worked.
    int ReadError() const { return error_; }

    // Whether the input is a regular file, whose fields ScanAhead can walk.
    bool CanLookAhead() const { return PlatformRegularFileSize(in_) >= 0; }
    // Walks the headers of the fields after those taken, without taking them:
    // `visit` gets each field that lies whole in the file, until it answers
    // false (kField), the file ends where a field would start (kEnd), or the
    // bytes there are cut short or no field (kTruncated, kNotAFrame; also for
    // a read that fails). Only headers are read; the input is left where it
    // was. kNotAFrame when the input is no regular file.
    Status ScanAhead(const std::function<bool(const FieldHeader&)>& visit) {
        const long long size = PlatformRegularFileSize(in_);
        const long long here = size >= 0 ? PlatformTell(in_) : -1;
        if (here < 0 || u64(here) < pending_.size()) return kNotAFrame;
        long long at = here - static_cast<long long>(pending_.size());
        std::vector<u8> header(standin::kFieldHeaderBytes);
        Status result = kNotAFrame;
        for (;;) {
            if (at == size) {
                result = kEnd;
                break;
            }
            if (!PlatformSeek(in_, at)) break;
            const size_t got = std::fread(header.data(), 1, header.size(), in_);
            FieldHeader h;
            if (got < header.size() || !standin::ReadFieldHeader(header.data(), got, &h)) {
                static const u8 kStart[4] = {0xFF, 0xD8, 0xFF, 0xE0};
                if (std::ferror(in_) == 0 && got < header.size() &&
                    std::memcmp(header.data(), kStart, std::min<size_t>(4, got)) == 0)
                    result = kTruncated;
                break;
            }
            if (h.fieldBytes < standin::kFieldHeaderBytes) break;
            if (u64(size - at) < h.fieldBytes) {
                result = kTruncated;
                break;
            }
            if (!visit(h)) {
                result = kField;
                break;
            }
            at += h.fieldBytes;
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
    void Fill(size_t bytes) {
        if (pending_.size() >= bytes) return;
        const size_t had = pending_.size();
        pending_.resize(bytes);
        const size_t got = Read(pending_.data() + had, bytes - had);
        pending_.resize(had + got);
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
        to->insert(to->end(), pending_.begin(), pending_.begin() + std::ptrdiff_t(bytes));
        pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(bytes));
    }

    std::FILE* in_;
    std::vector<u8> pending_;
    u64 bytesRead_ = 0;
    int error_ = 0;
};

// The frames of a ratio-named file, field by field, checked against the chain
// that each field's comment segment carries: the size of the field its coder
// wrote before it, 0 for a coder's first field (so files joined end to end
// are no break). From a coder's first field on, its fields alternate first
// and second. Where the chain breaks, fields were lost, and the fields carry
// no mark of which of a frame's two they are: the count of fields from the
// break to the next coder's first field or the end of the file tells it (a
// coder's output ends with whole frames, so an odd count makes the field
// after the break a second field). A frame whose second field is missing is
// reported and left out, and so is a second field without its first: every
// frame written is whole. Counting walks the headers ahead, so it needs a
// regular file; on a pipe, and where another break or a cut field comes
// before the count ends, the field after a break is taken as a first field
// and the message says that the pairing from there on is not checked. A field
// that names another format than the file's is reported and skipped on its
// own; the chain passes over it and it is not counted. Fields without a
// comment segment are not checked.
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
            FrameReader::Status got = OwnField(frame, &h, haveFirst);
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
            haveLast_ = true;
            last_ = h.fieldBytes;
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
            } else if (breaks || (fileStart && h.hasFormatId)) {
                count = CountFrom(h);
                first = !count.known || count.fields % 2 == 0;
            }
            if (haveFirst && (start || breaks)) {
                std::fprintf(stderr, "orvu-host decode: %s: frame %u: its second field is missing (the field "
                             "after its first does not follow it in the field chain); frame %u is not written\n",
                             inName_.c_str(), number_, number_);
                if (breaks && !count.known)
                    std::fprintf(stderr, "orvu-host decode: %s: after frame %u the pairing cannot be checked (%s): "
                                 "from frame %u on, fields are paired as if that second field alone were lost, "
                                 "so each frame may be made of two frames' fields\n",
                                 inName_.c_str(), number_, count.why, number_ + 1);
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
                std::fprintf(stderr, "orvu-host decode: %s: frame %u: its first field is missing: %s is a second "
                             "field (%u field%s from it to %s, an odd count); frame %u is not written\n",
                             inName_.c_str(), number_,
                             fileStart ? "the input starts with a field that" : "the field after the break in the "
                                                                                 "field chain",
                             count.fields, count.fields == 1 ? "" : "s", count.toEnd ? "the end of the file" : "the next coder's first field",
                             number_);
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
            } else if (breaks && !haveFirst) {
                std::fprintf(stderr, "orvu-host decode: %s: frame %u: the field chain breaks before it: a first "
                             "field or whole frames are missing, and which cannot be told (%s): from frame %u on, "
                             "fields are paired as if whole frames were lost, so each frame may be made of two "
                             "frames' fields\n",
                             inName_.c_str(), number_, count.why, number_);
                broken_ = true;
            }
            headers->push_back(h);
        }
    }
    // The number of the frame Next gave or could not read.
    u32 Number() const { return number_; }
    // Frames reported and left out (a field missing).
    u32 LeftOut() const { return leftOut_; }
    // Whether a break in the chain, a field of another format or a frame
    // left out was reported.
    bool Broken() const { return broken_; }

private:
    bool Foreign(const FieldHeader& h) const {
        return h.hasFormatId && (h.vcId != format_.vcId || h.signalStandard != format_.signalStandard);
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
        bool coderStart = false, broke = false;
        const FrameReader::Status end = reader_->ScanAhead([&](const FieldHeader& g) {
            if (Foreign(g)) return true;
            if (g.hasFormatId && g.previousFieldBytes == 0) {
                coderStart = true;
                return false;
            }
            if (g.hasFormatId && g.previousFieldBytes != last) {
                broke = true;
                return false;
            }
            ++fields;
            last = g.fieldBytes;
            return true;
        });
        if (end == FrameReader::kEnd || coderStart) {
            c.known = true;
            c.fields = fields;
            c.toEnd = !coderStart;
        } else {
            c.why = broke ? "the chain breaks again before the next coder's first field or the end of the file"
                    : end == FrameReader::kTruncated ? "the file ends inside a field"
                    : end == FrameReader::kReadError ? "the file could not be read ahead"
                                                     : "bytes that are no field follow it";
        }
        return c;
    }

    // The next field that is not of another format; those before it are
    // skipped and reported, one line for a run of them.
    FrameReader::Status OwnField(std::vector<u8>* frame, FieldHeader* h, bool inFrame) {
        u32 skipped = 0;
        FieldHeader foreign;
        FrameReader::Status got;
        for (;;) {
            const size_t before = frame->size();
            got = reader_->NextField(frame, h);
            if (got != FrameReader::kField || !Foreign(*h)) break;
            frame->resize(before);
            if (skipped != 0 && (h->vcId != foreign.vcId || h->signalStandard != foreign.signalStandard)) {
                ReportSkipped(skipped, foreign, inFrame);
                skipped = 0;
            }
            foreign = *h;
            ++skipped;
        }
        if (skipped != 0) ReportSkipped(skipped, foreign, inFrame);
        return got;
    }
    void ReportSkipped(u32 fields, const FieldHeader& h, bool inFrame) {
        const OfferedFormat* held = standin::FormatOfField(formats_, h);
        const std::string what = held != nullptr ? FormatLabel(*held) : "an unknown format (id " + std::to_string(h.vcId) + ")";
        const std::string where = inFrame ? "inside frame " + std::to_string(number_)
                                  : number_ == 0 ? std::string("before frame 1")
                                                 : "after frame " + std::to_string(number_);
        std::fprintf(stderr, "orvu-host decode: %s: %s: %u field%s of %s, not of %s: skipped\n", inName_.c_str(),
                     where.c_str(), fields, fields == 1 ? "" : "s", what.c_str(), FormatLabel(format_).c_str());
        broken_ = true;
    }

    FrameReader* reader_;
    const std::string& inName_;
    const OfferedFormat& format_;
    const std::vector<OfferedFormat>& formats_;
    u32 number_ = 0;
    u32 leftOut_ = 0;
    bool broken_ = false;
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
    const bool headerFrames = reader.PeekField(&first);
    const std::vector<u8>& ahead = reader.Ahead();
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
    // Frame 1 decides whether this file is of the format at all.
    if (headerFrames) {
        const OfferedFormat* held = standin::FormatOfField(formats, first);
        if (held != nullptr && held != &f) {
            std::fprintf(stderr, "orvu-host decode: %s holds %s, not %s: give --format %u/%u, or leave --format out\n",
                         inName.c_str(), FormatLabel(*held).c_str(), FormatLabel(f).c_str(), held->vcId,
                         standin::StandardLines(held->signalStandard));
            return 1;
        }
        const std::string mismatch = headerless ? "holds frames with JPEG field headers of no known format"
                                                : FrameMismatch({first}, f, formats);
        if (!mismatch.empty()) {
            std::fprintf(stderr, "orvu-host decode: %s: frame 1 %s\n", inName.c_str(), mismatch.c_str());
            return 1;
        }
    } else if (!headerless) {
        std::fprintf(stderr, "orvu-host decode: %s: not a compressed frame of %s (no JPEG field header at its start)\n",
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
        if (got == FrameReader::kReadError || reader.ReadError() != 0) {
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
        if (got == FrameReader::kNotAFrame) {
            std::fprintf(stderr, "orvu-host decode: %s: frame %u: not a compressed frame of %s\n", inName.c_str(),
                         number, FormatLabel(f).c_str());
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
