// orvu-hashgate: a fingerprint of everything the codec writes, to check that
// a change meant to be faster leaves every coded frame and every decoded
// picture byte for byte as it was.
//
//   build/orvu-hashgate                               SSE2 classes, fast scan paths
//   ORVU_TEST_CPU_FEATURES=none build/orvu-hashgate   scalar twins, general paths
//
// Through the stand-in host and the plug-in's Process it encodes and decodes
// deterministic pictures: every ratio-named format of both standards from
// every host field order of full size (refused set-ups count with their
// answer), three frames in a row from the default one so that the rate
// control carries over;
// both 8-bit component orders, Rec. 709, V210, split-plane and RGB (8-bit,
// 16-bit, 2.14) host layouts;
// noise, a noisy picture and a flat one; decodes at half and quarter size
// from every field order of those sizes; corrupted and truncated frames; the
// headerless frames of the TQS-named formats; for each id the benchmark times
// (82/525, 76/625, 97/525, 78/525), a run of 40 frames of a moving picture,
// every frame encoded and decoded, so that the frames after rate control has
// settled are covered. It prints one line per case,
// "case-name hash" (the hash covers the Process answer and the bytes
// written, the whole output buffer for a decode), then "total HASH".
//
// To check a speed change, run it at the base and at the tip, with and
// without ORVU_TEST_CPU_FEATURES=none, and diff the outputs: any line that
// differs names the case whose bytes changed.
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "codec_session.h"
#include "formats/raster_table.h"
#include "test_picture.h"

#ifndef ORVU_PLUGIN_FILE
#define ORVU_PLUGIN_FILE "CMOrvuJPEGCodec.plg"
#endif

namespace {

using standin::CodecSession;
using standin::HostPicture;
using standin::OfferedFormat;

constexpr u32 kCapacity = 4u << 20;
constexpr u8 kFill = 0xA5;  // decode buffers are filled with this before each call
constexpr u32 kFieldHeaderBytes = 676;

// 64-bit hash, eight bytes at a time.
class Hash {
public:
    void Add(const void* data, size_t n) {
        const u8* p = static_cast<const u8*>(data);
        for (; n >= 8; n -= 8, p += 8) {
            u64 w;
            std::memcpy(&w, p, 8);
            Mix(w);
        }
        u64 tail = 0;
        for (size_t i = 0; i < n; ++i) tail |= u64(p[i]) << (8 * i);
        Mix(tail ^ (u64(n) << 56));
    }
    void Add(u32 v) { Mix(0x5bd1e995ull ^ (u64(v) << 17)); }
    u64 Value() const {
        u64 h = h_;
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 33;
        return h;
    }

private:
    void Mix(u64 w) {
        h_ ^= w;
        h_ *= 0x9e3779b97f4a7c15ull;
        h_ ^= h_ >> 29;
    }
    u64 h_ = 0x243f6a8885a308d3ull;
};

// Deterministic pseudo-random bytes.
class Random {
public:
    explicit Random(u64 seed) : s_(seed | 1) {}
    u32 Next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 7;
        s_ ^= s_ << 17;
        return u32(s_ >> 16);
    }

private:
    u64 s_;
};

CodecSession* g_session = nullptr;
Hash g_total;
u32 g_cases = 0;

void Report(const std::string& name, const Hash& h) {
    const u64 v = h.Value();
    std::printf("%s %016" PRIx64 "\n", name.c_str(), v);
    g_total.Add(name.data(), name.size());
    g_total.Add(&v, sizeof v);
    ++g_cases;
}

u32 Be32(const u8* p) { return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | p[3]; }

std::string Std(u32 signalStandard) { return std::to_string(standin::StandardLines(signalStandard)); }

std::string FormatName(const OfferedFormat& f) { return std::to_string(f.vcId) + "/" + Std(f.signalStandard); }

u32 V210Line(u32 width) { return (width + 47) / 48 * 128; }

// Bytes of a host frame of the picture's layout.
size_t FrameBytes(const HostPicture& p) {
    if (p.colorSpace == 2) return size_t(p.width) * 8 * p.lines;  // room for every RGB layout
    if (p.componentType == 1024) return size_t(V210Line(p.width)) * p.lines;
    if (p.componentType == 64) return size_t(p.frameBytes) + size_t(p.lines) * p.rowBytes / 4;
    return p.frameBytes;
}

// Encodes one frame; the hash of the answer and the coded bytes. *coded
// holds the frame (empty on failure).
Hash EncodeOne(const std::vector<u8>& host, std::vector<u8>* coded) {
    coded->assign(kCapacity, 0);
    u32 written = 0;
    const u32 r = g_session->Encode(host.data(), u32(host.size()), coded->data(), kCapacity, &written);
    Hash h;
    h.Add(r);
    if (r != 0 || written > kCapacity) written = 0;
    coded->resize(written);
    h.Add(coded->data(), coded->size());
    return h;
}

// Decodes one frame into a filled buffer; the hash of the answer and the
// whole buffer. *picture holds the buffer.
Hash DecodeOne(const std::vector<u8>& coded, size_t frameBytes, std::vector<u8>* picture) {
    picture->assign(frameBytes, kFill);
    const u32 r = g_session->Decode(coded.data(), u32(coded.size()), picture->data(), u32(frameBytes));
    Hash h;
    h.Add(r);
    h.Add(picture->data(), picture->size());
    return h;
}

Hash Refused(u32 r) {
    Hash h;
    h.Add(0xdead0000u | r);
    return h;
}

// Decode set-up and one decode; reports one case.
void DecodeCase(const std::string& name, const OfferedFormat& f, const HostPicture& p,
                const std::vector<u8>& coded, std::vector<u8>* picture = nullptr) {
    std::vector<u8> local;
    if (picture == nullptr) picture = &local;
    const u32 r = g_session->SetUpDecode(f, p);
    if (r != 0) {
        picture->clear();
        Report(name, Refused(r));
        return;
    }
    Report(name, DecodeOne(coded, FrameBytes(p), picture));
}

// Encode set-up and frames; one case per frame. *last holds the last frame.
void EncodeCase(const std::string& name, const OfferedFormat& f, const HostPicture& p,
                const std::vector<std::vector<u8>>& frames, std::vector<u8>* last) {
    last->clear();
    const u32 r = g_session->SetUpEncode(f, p);
    if (r != 0) {
        Report(name, Refused(r));
        return;
    }
    for (size_t k = 0; k < frames.size(); ++k) Report(name + "/f" + std::to_string(k), EncodeOne(frames[k], last));
}

// The test picture of a host layout, made once per layout and frame.
const std::vector<u8>& TestPicture(const HostPicture& p, u32 frame) {
    static std::map<std::vector<u32>, std::vector<u8>> made;
    std::vector<u8>& host = made[{p.signalStandard, p.fieldOrder, p.resolution, p.componentOrder, frame}];
    if (host.empty()) {
        host.resize(p.frameBytes);
        standin::FillTestPicture(host.data(), p.width, p.lines, p.rowBytes, p.componentOrder, frame);
    }
    return host;
}

std::vector<u32> FieldOrders(u32 signalStandard, u32 resolution) {
    std::vector<u32> orders;
    for (const RasterInfo_t& r : RasterTable)
        if (r.signalStandard == signalStandard && r.resolution == resolution) orders.push_back(r.fieldOrder);
    return orders;
}

// Corrupted copies of a coded frame, each decoded at full and half size.
void CorruptCases(const std::string& base, const OfferedFormat& f, const std::vector<u8>& coded, u64 seed,
                  bool all) {
    if (coded.size() < kFieldHeaderBytes + 64) return;
    struct Variant {
        const char* name;
        std::vector<u8> bytes;
    };
    std::vector<Variant> variants;
    const size_t n = coded.size();
    Random rnd(seed);
    auto scanAt = [&](u32 r) { return kFieldHeaderBytes + r % u32(n - kFieldHeaderBytes - 2); };
    variants.push_back({"truncated-half", std::vector<u8>(coded.begin(), coded.begin() + n / 2)});
    variants.push_back({"truncated-end", std::vector<u8>(coded.begin(), coded.end() - 7)});
    variants.push_back({"truncated-header", std::vector<u8>(coded.begin(), coded.begin() + 600)});
    {
        std::vector<u8> b = coded;
        for (int i = 0; i < 3; ++i) b[scanAt(rnd.Next())] ^= u8(1u << (rnd.Next() % 8));
        variants.push_back({"bit-flips", b});
    }
    {
        std::vector<u8> b = coded;
        const size_t at = scanAt(rnd.Next());
        for (size_t i = at; i < at + 64 && i < n; ++i) b[i] = u8(rnd.Next());
        variants.push_back({"random-run", b});
    }
    {
        std::vector<u8> b = coded;
        const size_t at = scanAt(rnd.Next());
        b[at] = 0xFF;
        b[at + 1] = 0xD9;
        variants.push_back({"early-eoi", b});
    }
    {
        std::vector<u8> b(coded.begin(), coded.begin() + kFieldHeaderBytes);
        b.resize(n, 0);
        variants.push_back({"zero-scan", b});
    }
    {
        std::vector<u8> b = coded;
        for (size_t i = 20; i < kFieldHeaderBytes; i += 37) b[i] = u8(rnd.Next());
        variants.push_back({"header-bytes", b});
    }
    {
        std::vector<u8> b = coded;
        b[12] = 0x7F;  // the first field's size
        variants.push_back({"field-size", b});
    }
    for (const Variant& v : variants) {
        const bool scanFault = std::strcmp(v.name, "bit-flips") == 0 || std::strcmp(v.name, "random-run") == 0;
        if (!all && !scanFault) continue;
        const std::string name = base + "/corrupt/" + v.name;
        DecodeCase(name + "/full", f, standin::MakeHostPicture(f.signalStandard, 2, standin::DefaultFieldOrder(f, 1), 1),
                   v.bytes);
        if (all && scanFault)
            DecodeCase(name + "/half", f,
                       standin::MakeHostPicture(f.signalStandard, 2, standin::DefaultFieldOrder(f, 2), 2), v.bytes);
    }
}

void RatioNamedCases(const OfferedFormat& f) {
    const std::string base = FormatName(f);
    const u32 defaultOrder = standin::DefaultFieldOrder(f, 1);
    std::vector<u8> coded, picture, defaultFrame;
    // Every host field order of full size, UYVY; three moving frames from
    // the default field order, one from the others.
    for (u32 order : FieldOrders(f.signalStandard, 1)) {
        const std::string name = base + "/fo" + std::to_string(order);
        const HostPicture p = standin::MakeHostPicture(f.signalStandard, 2, order, 1);
        std::vector<std::vector<u8>> frames{TestPicture(p, 0)};
        if (order == defaultOrder) frames.insert(frames.end(), {TestPicture(p, 1), TestPicture(p, 2)});
        EncodeCase(name + "/encode", f, p, frames, &coded);
        if (coded.empty()) continue;
        DecodeCase(name + "/decode", f, p, coded);
        if (order == defaultOrder) defaultFrame = coded;
    }
    if (defaultFrame.empty()) return;
    const HostPicture uyvy = standin::MakeHostPicture(f.signalStandard, 2, defaultOrder, 1);
    // YUYV in and out.
    {
        const HostPicture p = standin::MakeHostPicture(f.signalStandard, 1, defaultOrder, 1);
        EncodeCase(base + "/yuyv/encode", f, p, {TestPicture(p, 0), TestPicture(p, 1)}, &coded);
        if (!coded.empty()) DecodeCase(base + "/yuyv/decode", f, p, coded);
    }
    // Rec. 709 out and back in.
    {
        HostPicture p = uyvy;
        p.colorSpace = 8;
        DecodeCase(base + "/rec709/decode", f, p, defaultFrame, &picture);
        if (!picture.empty()) EncodeCase(base + "/rec709/encode", f, p, {picture}, &coded);
    }
    // V210 and split-plane host layouts: the decode, then that picture coded again.
    for (u32 type : {1024u, 64u}) {
        HostPicture p = uyvy;
        p.componentType = type;
        const std::string name = base + (type == 1024 ? "/v210" : "/split");
        DecodeCase(name + "/decode", f, p, defaultFrame, &picture);
        if (!picture.empty()) EncodeCase(name + "/encode", f, p, {picture}, &coded);
    }
    // RGB host layouts (8-bit in two orders, 16-bit, 2.14): the decode at
    // full size (8-bit also at half size), then the 8-bit picture coded again.
    {
        const struct {
            const char* name;
            u32 type, order, resolution;
        } layouts[] = {{"/rgb8-argb", 1, 4, 1}, {"/rgb8-bgra", 1, 8, 1}, {"/rgb16", 16, 4, 1},
                       {"/rgb214", 8, 4, 1},     {"/rgb8-argb-half", 1, 4, 2}};
        for (const auto& l : layouts) {
            HostPicture p = standin::MakeHostPicture(f.signalStandard, 2, standin::DefaultFieldOrder(f, l.resolution),
                                                     l.resolution);
            p.colorSpace = 2;
            p.componentType = l.type;
            p.componentOrder = l.order;
            DecodeCase(base + l.name + "/decode", f, p, defaultFrame, &picture);
            if (l.type == 1 && l.resolution == 1 && !picture.empty())
                EncodeCase(base + l.name + "/encode", f, p, {picture}, &coded);
        }
    }
    // Noise, a noisy picture and a flat picture.
    {
        Random rnd(0x9e37u + f.vcId * 131u + f.signalStandard);
        std::vector<u8> noise(uyvy.frameBytes), noisy = TestPicture(uyvy, 3), flat(uyvy.frameBytes);
        for (u8& b : noise) b = u8(rnd.Next());
        for (u8& b : noisy) {
            const int v = int(b) + int(rnd.Next() % 33) - 16;
            b = u8(v < 1 ? 1 : v > 254 ? 254 : v);
        }
        for (size_t i = 0; i < flat.size(); ++i) flat[i] = i % 2 == 0 ? 128 : 16;
        const struct {
            const char* name;
            const std::vector<u8>* frame;
        } inputs[] = {{"noise", &noise}, {"noisy", &noisy}, {"flat", &flat}};
        for (const auto& in : inputs) {
            EncodeCase(base + "/" + in.name + "/encode", f, uyvy, {*in.frame}, &coded);
            if (!coded.empty()) DecodeCase(base + "/" + in.name + "/decode", f, uyvy, coded);
            if (!coded.empty() && std::strcmp(in.name, "noise") == 0)
                CorruptCases(base + "/noise", f, coded, 0x51ed27u + f.vcId, false);
        }
    }
    // Half and quarter size, every field order of those sizes.
    for (u32 resolution : {2u, 4u})
        for (u32 order : FieldOrders(f.signalStandard, resolution))
            DecodeCase(base + (resolution == 2 ? "/half" : "/quarter") + "/fo" + std::to_string(order), f,
                       standin::MakeHostPicture(f.signalStandard, 2, order, resolution), defaultFrame);
    CorruptCases(base, f, defaultFrame, 0x2545f491u + f.vcId * 7u + f.signalStandard, true);
}

// The scan data of the first `fields` fields of a ratio-named frame, joined
// by FF D1: a headerless frame.
std::vector<u8> Headerless(const std::vector<u8>& frame, u32 fields) {
    std::vector<u8> out;
    size_t at = 0;
    for (u32 k = 0; k < fields && at + kFieldHeaderBytes + 2 <= frame.size(); ++k) {
        const u32 size = Be32(&frame[at + 12]);
        if (size < kFieldHeaderBytes + 2 || at + size > frame.size()) break;
        if (k != 0) out.insert(out.end(), {0xFF, 0xD1});
        out.insert(out.end(), frame.begin() + std::ptrdiff_t(at + kFieldHeaderBytes),
                   frame.begin() + std::ptrdiff_t(at + size - 2));
        at += size;
    }
    return out;
}

// TQS-named formats: headerless frames made from the scans of a ratio-named
// frame of the same stored width (82 or 78), at every size.
void HeaderlessCases(const OfferedFormat& f, const std::vector<OfferedFormat>& formats) {
    const u32 sourceId = f.storedWidth == 720 ? 82 : 78;
    const OfferedFormat* source = nullptr;
    for (const OfferedFormat& s : formats)
        if (s.vcId == sourceId && s.signalStandard == f.signalStandard) source = &s;
    if (source == nullptr) return;
    const HostPicture sp = standin::MakeHostPicture(source->signalStandard, 2, standin::DefaultFieldOrder(*source, 1), 1);
    std::vector<u8> coded;
    EncodeCase(FormatName(f) + "/source", *source, sp, {TestPicture(sp, 0)}, &coded);
    const std::vector<u8> frame = Headerless(coded, f.fieldCount);
    const std::string base = FormatName(f);
    for (u32 resolution : {1u, 2u, 4u}) {
        const HostPicture p =
            standin::MakeHostPicture(f.signalStandard, 2, standin::DefaultFieldOrder(f, resolution), resolution);
        DecodeCase(base + (resolution == 1 ? "/full" : resolution == 2 ? "/half" : "/quarter"), f, p, frame);
    }
    if (frame.size() > 200) {
        std::vector<u8> b = frame;
        Random rnd(f.vcId * 977u + f.signalStandard);
        for (int i = 0; i < 3; ++i) b[rnd.Next() % b.size()] ^= u8(1u << (rnd.Next() % 8));
        DecodeCase(base + "/corrupt/bit-flips", f,
                   standin::MakeHostPicture(f.signalStandard, 2, standin::DefaultFieldOrder(f, 1), 1), b);
        b.resize(b.size() / 2);
        DecodeCase(base + "/corrupt/truncated-half", f,
                   standin::MakeHostPicture(f.signalStandard, 2, standin::DefaultFieldOrder(f, 1), 1), b);
    }
}

// The ids the benchmark times, which it times after rate control has
// settled (from frame 16 on): a run of 40 frames of a moving picture from
// one encode set-up, every frame reported, then the frames decoded in order
// from one decode set-up, every picture reported.
void SettledRunCases(const std::vector<OfferedFormat>& formats) {
    constexpr u32 kRunFrames = 40;
    const struct {
        u32 vcId, lines;
    } ids[] = {{82, 525}, {76, 625}, {97, 525}, {78, 525}};
    for (const auto& id : ids) {
        const OfferedFormat* f = nullptr;
        for (const OfferedFormat& s : formats)
            if (s.vcId == id.vcId && standin::StandardLines(s.signalStandard) == id.lines &&
                !standin::IsHeaderlessFormat(s))
                f = &s;
        if (f == nullptr) continue;
        const std::string base = FormatName(*f) + "/run" + std::to_string(kRunFrames);
        const HostPicture p = standin::MakeHostPicture(f->signalStandard, 2, standin::DefaultFieldOrder(*f, 1), 1);
        std::vector<std::vector<u8>> coded(kRunFrames);
        const u32 r = g_session->SetUpEncode(*f, p);
        if (r != 0) {
            Report(base + "/encode", Refused(r));
            continue;
        }
        std::vector<u8> host(p.frameBytes), picture;
        for (u32 k = 0; k < kRunFrames; ++k) {
            standin::FillTestPicture(host.data(), p.width, p.lines, p.rowBytes, p.componentOrder, k);
            Report(base + "/encode/f" + std::to_string(k), EncodeOne(host, &coded[k]));
        }
        const u32 d = g_session->SetUpDecode(*f, p);
        if (d != 0) {
            Report(base + "/decode", Refused(d));
            continue;
        }
        for (u32 k = 0; k < kRunFrames; ++k)
            Report(base + "/decode/f" + std::to_string(k), DecodeOne(coded[k], FrameBytes(p), &picture));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        std::fprintf(stderr,
                     "usage: %s\n"
                     "Encodes and decodes deterministic pictures through the plug-in (every ratio-named\n"
                     "format of both standards, every host field order, full, half and quarter size, several\n"
                     "host layouts (YCbCr and RGB), noisy and corrupted inputs, the TQS-named headerless\n"
                     "frames, 40 frames in a row of a moving picture at each id the benchmark times) and\n"
                     "prints one line per case, \"case-name hash\", then \"total HASH\". Run it again with\n"
                     "ORVU_TEST_CPU_FEATURES=none for the scalar twins and general paths. A change that\n"
                     "keeps every byte leaves the output unchanged: diff the runs at base and tip.\n",
                     argv[0]);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    CodecSession session;
    if (!session.Start(standin::PluginPathNextToProgram(argv[0], ORVU_PLUGIN_FILE))) {
        std::fprintf(stderr, "orvu-hashgate: %s\n", session.Error().c_str());
        return 1;
    }
    g_session = &session;
    const std::vector<OfferedFormat> formats = session.Formats();
    for (const OfferedFormat& f : formats)
        if (!standin::IsHeaderlessFormat(f)) RatioNamedCases(f);
    for (const OfferedFormat& f : formats)
        if (standin::IsHeaderlessFormat(f)) HeaderlessCases(f, formats);
    SettledRunCases(formats);
    const u64 total = g_total.Value();
    std::printf("total %016" PRIx64 "\n", total);
    std::fflush(stdout);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const char* features = std::getenv("ORVU_TEST_CPU_FEATURES");
    std::fprintf(stderr, "orvu-hashgate: %u cases in %.1f s (processor probe: %s)\n", g_cases, seconds,
                 features != nullptr ? features : "as found");
    return session.Finish() ? 0 : 1;
}
