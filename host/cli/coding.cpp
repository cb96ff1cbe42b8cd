// orvu-host encode / decode / roundtrip.
//
// Raw pictures are frames end to end with no header (8-bit YCbCr 4:2:2 in the
// named layout, active lines only), as `ffmpeg -f rawvideo -pix_fmt P -s WxH`
// reads and writes them. Compressed files are frames end to end as the codec
// writes them. "-" is standard input or output.
#include "coding.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>

#include "codec_session.h"
#include "platform/console.h"
#include "test_picture.h"

namespace {

using standin::CodecSession;
using standin::HostPicture;
using standin::OfferedFormat;

// Room for one compressed frame: far above the codec's 512,000-byte limit.
constexpr u32 kCompressedCapacity = 4u << 20;
// Progress lines only for inputs of more than a few frames.
constexpr u32 kProgressAfterFrames = 8;

struct Options {
    std::string format;
    std::string pixFmt = "uyvy422";
    u32 fieldOrder = 0;  // 0: the default of the standard and size
    u32 resolution = 1;
    u32 frames = 3;
    bool verbose = false;
    std::vector<std::string> files;
};

bool Number(const std::string& s, u32* v) {
    if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *v = u32(std::stoul(s));
    return true;
}

// Parses the options a command allows; false after a message.
bool ParseOptions(const char* command, const std::vector<std::string>& args, bool decode,
                  bool roundtrip, Options* o, bool picture = false) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--format" && hasValue) {
            o->format = args[++i];
        } else if (a == "--pix-fmt" && hasValue && !roundtrip) {
            o->pixFmt = args[++i];
        } else if (a == "--field-order" && hasValue && !roundtrip) {
            if (!Number(args[++i], &o->fieldOrder) || o->fieldOrder == 0) {
                std::fprintf(stderr, "orvu-host %s: --field-order takes a field-order bit (1, 2, 4, ... 1024)\n", command);
                return false;
            }
        } else if (a == "--size" && hasValue && decode) {
            const std::string& s = args[++i];
            o->resolution = s == "full" ? 1 : s == "half" ? 2 : s == "quarter" ? 4 : 0;
            if (o->resolution == 0) {
                std::fprintf(stderr, "orvu-host %s: --size is full, half or quarter\n", command);
                return false;
            }
        } else if (a == "--frames" && hasValue && (roundtrip || picture)) {
            if (!Number(args[++i], &o->frames) || o->frames == 0) {
                std::fprintf(stderr, "orvu-host %s: --frames takes a positive number\n", command);
                return false;
            }
        } else if (a == "-v" || a == "--verbose") {
            o->verbose = true;
        } else if (a == "-" || a.empty() || a[0] != '-') {
            o->files.push_back(a);
        } else {
            std::fprintf(stderr, "orvu-host %s: unknown option \"%s\"\n", command, a.c_str());
            return false;
        }
    }
    if (o->format.empty()) {
        std::fprintf(stderr, "orvu-host %s: --format F is required (orvu-host formats lists them)\n", command);
        return false;
    }
    if (standin::ComponentOrderOf(o->pixFmt) == 0) {
        std::fprintf(stderr, "orvu-host %s: unknown pixel format \"%s\" (uyvy422 or yuyv422)\n", command,
                     o->pixFmt.c_str());
        return false;
    }
    const size_t wanted = roundtrip || picture ? 1 : 2;
    if (o->files.size() != wanted && !(roundtrip && o->files.empty())) {
        std::fprintf(stderr, "orvu-host %s: %s\n", command,
                     roundtrip ? "at most one INPUT" : picture ? "give OUTPUT" : "give INPUT and OUTPUT");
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

// The plug-in with the chosen format and host picture; null after a message.
struct Setup {
    std::unique_ptr<CodecSession> session;
    const OfferedFormat* format = nullptr;
    HostPicture picture;
};

bool Prepare(const char* command, const std::string& pluginPath, const Options& o, Setup* s) {
    s->session = std::make_unique<CodecSession>();
    if (!s->session->Start(pluginPath)) {
        std::fprintf(stderr, "orvu-host %s: %s\n", command, s->session->Error().c_str());
        return false;
    }
    std::string why;
    s->format = standin::FindFormat(s->session->Formats(), o.format, &why);
    if (s->format == nullptr) {
        std::fprintf(stderr, "orvu-host %s: %s\n", command, why.c_str());
        return false;
    }
    const u32 standard = s->format->signalStandard;
    const u32 fieldOrder = o.fieldOrder != 0 ? o.fieldOrder : standin::DefaultFieldOrder(*s->format, o.resolution);
    s->picture = standin::MakeHostPicture(standard, standin::ComponentOrderOf(o.pixFmt), fieldOrder, o.resolution);
    if (!s->picture.valid) {
        std::fprintf(stderr, "orvu-host %s: no %u-line host picture has field order %u at this size\n",
                     command, standin::StandardLines(standard), fieldOrder);
        return false;
    }
    return true;
}

bool SetUpFailed(const char* command, const Setup& s, u32 r, const char* what) {
    if (r == 0) return false;
    std::fprintf(stderr, "orvu-host %s: %s set-up of %s/%u failed: codec result %u\n", command, what,
                 s.format->name.c_str(), standin::StandardLines(s.format->signalStandard), r);
    PrintDebug(*s.session);
    return true;
}

// An output file that only appears under its name once it is complete.
class Output {
public:
    ~Output() { Abandon(); }
    bool Open(const std::string& path) {
        if (path == "-") {
            file_ = stdout;
            PlatformSetBinaryMode(stdout);
            return true;
        }
        path_ = path;
        partial_ = path + ".part";
        file_ = std::fopen(partial_.c_str(), "wb");
        return file_ != nullptr;
    }
    bool Write(const void* data, size_t size) { return std::fwrite(data, 1, size, file_) == size; }
    // Closes and renames; false when a write failed.
    bool Commit() {
        if (file_ == stdout) return std::fflush(stdout) == 0;
        const bool ok = std::fclose(file_) == 0;
        file_ = nullptr;
        std::remove(path_.c_str());
        if (!ok || std::rename(partial_.c_str(), path_.c_str()) != 0) {
            std::remove(partial_.c_str());
            return false;
        }
        return true;
    }
    void Abandon() {
        if (file_ != nullptr && file_ != stdout) {
            std::fclose(file_);
            std::remove(partial_.c_str());
        }
        file_ = nullptr;
    }

private:
    std::FILE* file_ = nullptr;
    std::string path_, partial_;
};

std::FILE* OpenInput(const std::string& path) {
    if (path == "-") {
        PlatformSetBinaryMode(stdin);
        return stdin;
    }
    return std::fopen(path.c_str(), "rb");
}

class Progress {
public:
    Progress() : start_(std::chrono::steady_clock::now()), terminal_(PlatformIsTerminal(stderr)) {}
    void Frame(u32 done) {
        if (!terminal_ || done <= kProgressAfterFrames) return;
        const double s = Seconds();
        if (s - last_ < 0.25) return;
        last_ = s;
        std::fprintf(stderr, "\r%u frames, %.1f frames/s", done, s > 0 ? done / s : 0.0);
        shown_ = true;
    }
    void End() {
        if (shown_) std::fprintf(stderr, "\n");
    }
    double Seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_;
    bool terminal_;
    bool shown_ = false;
    double last_ = 0;
};

void PrintPicture(const char* command, const Setup& s) {
    std::fprintf(stderr, "orvu-host %s: %s/%u (id %u), %ux%u, %u bytes per frame, field order %u\n",
                 command, s.format->name.c_str(), standin::StandardLines(s.format->signalStandard),
                 s.format->vcId, s.picture.width, s.picture.lines, s.picture.frameBytes,
                 s.picture.fieldOrder);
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

}  // namespace

int CommandEncode(const std::string& pluginPath, const std::vector<std::string>& args) {
    Options o;
    if (!ParseOptions("encode", args, false, false, &o)) return 2;
    Setup s;
    if (!Prepare("encode", pluginPath, o, &s)) return 1;
    if (SetUpFailed("encode", s, s.session->SetUpEncode(*s.format, s.picture), "encode")) return 1;
    if (o.verbose) PrintPicture("encode", s);
    const std::string& inName = o.files[0];
    std::FILE* in = OpenInput(inName);
    if (in == nullptr) {
        std::fprintf(stderr, "orvu-host encode: %s: cannot open\n", inName.c_str());
        return 1;
    }
    Output out;
    if (!out.Open(o.files[1])) {
        std::fprintf(stderr, "orvu-host encode: %s: cannot create\n", o.files[1].c_str());
        if (in != stdin) std::fclose(in);
        return 1;
    }
    std::vector<u8> frame(s.picture.frameBytes), coded(kCompressedCapacity);
    u32 frames = 0;
    u64 bytes = 0;
    Progress progress;
    int status = 0;
    for (;;) {
        const size_t got = std::fread(frame.data(), 1, frame.size(), in);
        if (got == 0) break;
        if (got != frame.size()) {
            std::fprintf(stderr, "orvu-host encode: %s: frame %u is short: %zu of %u bytes\n",
                         inName.c_str(), frames + 1, got, s.picture.frameBytes);
            status = 1;
            break;
        }
        u32 written = 0;
        const u32 r = s.session->Encode(frame.data(), u32(frame.size()), coded.data(), u32(coded.size()), &written);
        if (r != 0) {
            std::fprintf(stderr, "orvu-host encode: %s: frame %u: codec result %u\n", inName.c_str(),
                         frames + 1, r);
            PrintDebug(*s.session);
            status = 1;
            break;
        }
        if (!out.Write(coded.data(), written)) {
            std::fprintf(stderr, "orvu-host encode: %s: write failed\n", o.files[1].c_str());
            status = 1;
            break;
        }
        ++frames;
        bytes += written;
        progress.Frame(frames);
    }
    progress.End();
    if (in != stdin) std::fclose(in);
    if (status == 0 && frames == 0) {
        std::fprintf(stderr, "orvu-host encode: %s: no frame\n", inName.c_str());
        status = 1;
    }
    if (status != 0) return status;
    if (!out.Commit()) {
        std::fprintf(stderr, "orvu-host encode: %s: write failed\n", o.files[1].c_str());
        return 1;
    }
    const u64 fields = u64(frames) * s.format->fieldCount;
    std::fprintf(stderr, "encoded %u frames, %" PRIu64 " bytes, mean field size %" PRIu64 " bytes\n",
                 frames, bytes, fields != 0 ? bytes / fields : 0);
    return s.session->Finish() ? 0 : 1;
}

int CommandDecode(const std::string& pluginPath, const std::vector<std::string>& args) {
    Options o;
    if (!ParseOptions("decode", args, true, false, &o)) return 2;
    Setup s;
    if (!Prepare("decode", pluginPath, o, &s)) return 1;
    if (SetUpFailed("decode", s, s.session->SetUpDecode(*s.format, s.picture), "decode")) return 1;
    if (o.verbose) PrintPicture("decode", s);
    const std::string& inName = o.files[0];
    std::FILE* in = OpenInput(inName);
    if (in == nullptr) {
        std::fprintf(stderr, "orvu-host decode: %s: cannot open\n", inName.c_str());
        return 1;
    }
    std::vector<u8> data;
    {
        u8 chunk[1 << 16];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) data.insert(data.end(), chunk, chunk + got);
        if (in != stdin) std::fclose(in);
    }
    Output out;
    if (!out.Open(o.files[1])) {
        std::fprintf(stderr, "orvu-host decode: %s: cannot create\n", o.files[1].c_str());
        return 1;
    }
    const bool headerless = standin::IsHeaderlessFormat(*s.format);
    std::vector<u8> frame(s.picture.frameBytes);
    u32 frames = 0;
    size_t at = 0;
    Progress progress;
    while (at < data.size()) {
        const size_t left = data.size() - at;
        u32 size = headerless ? u32(left) : standin::CompressedFrameBytes(data.data() + at, left, s.format->fieldCount);
        const bool truncated = size == 0;
        if (truncated) size = u32(left);
        const u32 r = s.session->Decode(data.data() + at, size, frame.data(), u32(frame.size()));
        if (r != 0) {
            std::fprintf(stderr, "orvu-host decode: %s: frame %u: codec result %u\n", inName.c_str(),
                         frames + 1, r);
            PrintDebug(*s.session);
            return 1;
        }
        if (truncated) {
            std::fprintf(stderr,
                         "orvu-host decode: %s: frame %u is truncated: the %zu bytes left hold no "
                         "whole frame of %u field(s) (the codec answered 0 for what is there)\n",
                         inName.c_str(), frames + 1, left, s.format->fieldCount);
            return 1;
        }
        if (!out.Write(frame.data(), frame.size())) {
            std::fprintf(stderr, "orvu-host decode: %s: write failed\n", o.files[1].c_str());
            return 1;
        }
        at += size;
        ++frames;
        progress.Frame(frames);
    }
    progress.End();
    if (frames == 0) {
        std::fprintf(stderr, "orvu-host decode: %s: no frame\n", inName.c_str());
        return 1;
    }
    if (!out.Commit()) {
        std::fprintf(stderr, "orvu-host decode: %s: write failed\n", o.files[1].c_str());
        return 1;
    }
    const u64 fields = u64(frames) * s.format->fieldCount;
    std::fprintf(stderr, "decoded %u frames, %zu bytes, mean field size %" PRIu64 " bytes\n", frames,
                 data.size(), fields != 0 ? u64(data.size()) / fields : 0);
    return s.session->Finish() ? 0 : 1;
}

int CommandRoundtrip(const std::string& pluginPath, const std::vector<std::string>& args) {
    Options o;
    if (!ParseOptions("roundtrip", args, false, true, &o)) return 2;
    Setup s;
    if (!Prepare("roundtrip", pluginPath, o, &s)) return 1;
    if (standin::IsHeaderlessFormat(*s.format)) {
        std::fprintf(stderr, "orvu-host roundtrip: %s/%u is decoded only: choose a ratio-named format\n",
                     s.format->name.c_str(), standin::StandardLines(s.format->signalStandard));
        return 1;
    }
    const HostPicture& p = s.picture;
    std::FILE* in = nullptr;
    if (!o.files.empty()) {
        in = OpenInput(o.files[0]);
        if (in == nullptr) {
            std::fprintf(stderr, "orvu-host roundtrip: %s: cannot open\n", o.files[0].c_str());
            return 1;
        }
    }
    std::printf("%s/%u (id %u): %ux%u %s, field order %u\n", s.format->name.c_str(),
                standin::StandardLines(s.format->signalStandard), s.format->vcId, p.width, p.lines,
                o.pixFmt.c_str(), p.fieldOrder);
    // All frames are encoded first, then all decoded: one set-up for each
    // direction, so the rate control runs over the frames as a host's would.
    std::vector<std::vector<u8>> sources, frames;
    std::vector<u8> source(p.frameBytes), decoded(p.frameBytes), coded(kCompressedCapacity);
    u32 r = s.session->SetUpEncode(*s.format, p);
    if (SetUpFailed("roundtrip", s, r, "encode")) return 1;
    for (u32 frame = 0; in != nullptr || frame < o.frames; ++frame) {
        if (in != nullptr) {
            const size_t got = std::fread(source.data(), 1, source.size(), in);
            if (got == 0 && frame > 0) break;
            if (got != source.size()) {
                std::fprintf(stderr, "orvu-host roundtrip: %s: frame %u is short: %zu of %u bytes\n",
                             o.files[0].c_str(), frame + 1, got, p.frameBytes);
                if (in != stdin) std::fclose(in);
                return 1;
            }
        } else {
            standin::FillTestPicture(source.data(), p.width, p.lines, p.rowBytes, p.componentOrder, frame);
        }
        u32 written = 0;
        r = s.session->Encode(source.data(), p.frameBytes, coded.data(), u32(coded.size()), &written);
        if (r != 0) {
            std::fprintf(stderr, "orvu-host roundtrip: frame %u: encode: codec result %u\n", frame + 1, r);
            PrintDebug(*s.session);
            if (in != nullptr && in != stdin) std::fclose(in);
            return 1;
        }
        sources.push_back(source);
        frames.emplace_back(coded.begin(), coded.begin() + written);
    }
    if (in != nullptr && in != stdin) std::fclose(in);
    r = s.session->SetUpDecode(*s.format, p);
    if (SetUpFailed("roundtrip", s, r, "decode")) return 1;
    for (size_t frame = 0; frame < frames.size(); ++frame) {
        const std::vector<u8>& c = frames[frame];
        r = s.session->Decode(c.data(), u32(c.size()), decoded.data(), p.frameBytes);
        if (r != 0) {
            std::fprintf(stderr, "orvu-host roundtrip: frame %zu: decode: codec result %u\n", frame + 1, r);
            PrintDebug(*s.session);
            return 1;
        }
        const standin::PicturePsnr q = standin::ComparePictures(sources[frame].data(), decoded.data(),
                                                                p.width, p.lines, p.rowBytes, p.componentOrder);
        std::printf("frame %zu:", frame + 1);
        const std::vector<u32> sizes = FieldSizes(c.data(), u32(c.size()), s.format->fieldCount);
        for (size_t f = 0; f < sizes.size(); ++f) std::printf(" field %zu %u bytes,", f + 1, sizes[f]);
        std::printf(" PSNR Y %.2f dB, Cb %.2f dB, Cr %.2f dB\n", q.y, q.cb, q.cr);
    }
    return s.session->Finish() ? 0 : 1;
}

int CommandPicture(const std::string& pluginPath, const std::vector<std::string>& args) {
    Options o;
    if (!ParseOptions("picture", args, true, false, &o, true)) return 2;
    Setup s;
    if (!Prepare("picture", pluginPath, o, &s)) return 1;
    if (o.verbose) PrintPicture("picture", s);
    const HostPicture& p = s.picture;
    Output out;
    if (!out.Open(o.files[0])) {
        std::fprintf(stderr, "orvu-host picture: %s: cannot create\n", o.files[0].c_str());
        return 1;
    }
    std::vector<u8> frame(p.frameBytes);
    for (u32 f = 0; f < o.frames; ++f) {
        standin::FillTestPicture(frame.data(), p.width, p.lines, p.rowBytes, p.componentOrder, f);
        if (!out.Write(frame.data(), frame.size())) {
            std::fprintf(stderr, "orvu-host picture: %s: write failed\n", o.files[0].c_str());
            return 1;
        }
    }
    if (!out.Commit()) {
        std::fprintf(stderr, "orvu-host picture: %s: write failed\n", o.files[0].c_str());
        return 1;
    }
    return s.session->Finish() ? 0 : 1;
}
