// orvu-bench: per-frame encode and decode through the plug-in's exports and
// Process, beside libjpeg-turbo doing the same work on the same fields:
// packed 4:2:2 (UYVY) in and out on both sides (libjpeg-turbo's side
// deinterleaves the field into planes before jpeg_write_raw_data and
// interleaves the planes of jpeg_read_raw_data afterwards, in a plain C
// loop compiled as the rest of this program), per timed frame the
// quantiser tables our encoder chose for that frame's fields (taken from
// the coded fields after a warm-up), the standard Huffman tables, the islow
// DCT. At the 352-wide id 78 ours resamples 720 -> 352 on encode and back on
// decode; libjpeg-turbo's side scales the field's lines with libswscale
// (bicubic down, about 8 source taps; Lanczos up, 6 taps; ours 7 taps both
// ways), which also does its deinterleave and interleave there. Without
// libswscale that row compares unequal work and is printed apart.
//
//   build/orvu-bench [Google Benchmark options]
//
// It runs itself three times: ours with the SSE2 classes against
// libjpeg-turbo restricted to SSE2 (JSIMD_FORCESSE2=1, libswscale forced to
// SSE2 as well), the scalar twins (ORVU_TEST_CPU_FEATURES=none) against the
// same, and the SSE2 classes against libjpeg-turbo's best SIMD on this
// processor. Each figure is the minimum over repetitions of the processor
// time per frame, both sides timed in the same run. Heap allocations inside
// Process are counted per frame after the set-up (the "allocs" counter).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <link.h>

#ifdef ORVU_BENCH_SWSCALE
extern "C" {
#include <libavutil/cpu.h>
#include <libswscale/swscale.h>
}
#endif

#include <new>

#include "codec_session.h"
#include "test_picture.h"

#ifndef ORVU_PLUGIN_FILE
#define ORVU_PLUGIN_FILE "CMOrvuJPEGCodec.plg"
#endif

// --- heap allocations, counted while g_counting is set ---------------------------
// Every allocation inside Process counts in g_allocations (the stand-in
// host's own bookkeeping included); those called from the plug-in's code
// (its address range) also in g_pluginAllocations.
namespace {
std::atomic<bool> g_counting{false};
std::atomic<u64> g_allocations{0};
std::atomic<u64> g_pluginAllocations{0};
uintptr_t g_pluginBegin = 0, g_pluginEnd = 0;

inline void Count(const void* caller) {
    if (!g_counting.load(std::memory_order_relaxed)) return;
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    const uintptr_t a = reinterpret_cast<uintptr_t>(caller);
    if (a >= g_pluginBegin && a < g_pluginEnd) g_pluginAllocations.fetch_add(1, std::memory_order_relaxed);
}

int FindPlugin(dl_phdr_info* info, size_t, void*) {
    if (info->dlpi_name == nullptr || std::strstr(info->dlpi_name, ORVU_PLUGIN_FILE) == nullptr) return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& h = info->dlpi_phdr[i];
        if (h.p_type != PT_LOAD) continue;
        const uintptr_t b = info->dlpi_addr + h.p_vaddr, e = b + h.p_memsz;
        if (g_pluginBegin == 0 || b < g_pluginBegin) g_pluginBegin = b;
        if (e > g_pluginEnd) g_pluginEnd = e;
    }
    return 1;
}
}  // namespace

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t n) {
    Count(__builtin_return_address(0));
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
    Count(__builtin_return_address(0));
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
    Count(__builtin_return_address(0));
    return __libc_realloc(p, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
    Count(__builtin_return_address(0));
    void* p = __libc_memalign(alignment, n);
    if (p == nullptr) return 12;  // ENOMEM
    *out = p;
    return 0;
}
void* aligned_alloc(size_t alignment, size_t n) {
    Count(__builtin_return_address(0));
    return __libc_memalign(alignment, n);
}
void* memalign(size_t alignment, size_t n) {
    Count(__builtin_return_address(0));
    return __libc_memalign(alignment, n);
}
}

// operator new, so that an allocation the plug-in's code asks for is seen
// with the plug-in's return address.
void* operator new(size_t n) {
    Count(__builtin_return_address(0));
    if (void* p = __libc_malloc(n != 0 ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) {
    Count(__builtin_return_address(0));
    if (void* p = __libc_malloc(n != 0 ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    Count(__builtin_return_address(0));
    return __libc_malloc(n != 0 ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    Count(__builtin_return_address(0));
    return __libc_malloc(n != 0 ? n : 1);
}
void* operator new(size_t n, std::align_val_t a) {
    Count(__builtin_return_address(0));
    if (void* p = __libc_memalign(size_t(a), n != 0 ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n, std::align_val_t a) {
    Count(__builtin_return_address(0));
    if (void* p = __libc_memalign(size_t(a), n != 0 ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, size_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { __libc_free(p); }

namespace {

using standin::CodecSession;
using standin::HostPicture;
using standin::OfferedFormat;

constexpr u32 kCapacity = 4u << 20;

// T.81 zig-zag order: position k of the stream holds natural index kZigZag[k].
constexpr int kZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

struct Quantisers {
    unsigned luma[64], chroma[64];  // natural order
};

struct Field {
    std::vector<u8> bytes;          // our field as coded
    u32 width = 0, height = 0;      // coded raster
    std::vector<u8> y, cb, cr;      // the field's planes, 4:2:2
    std::vector<u8> uyvy;           // the same samples packed, Cb Y0 Cr Y1
};

// Frames recorded after the warm-up: libjpeg-turbo's frame i codes with
// the quantisers of our recorded frame i mod kRecorded.
constexpr int kWarmUp = 16;
constexpr int kRecorded = 16;

// One benchmarked format: the host picture, our coded frame, its fields as
// planes and packed, the quantisers of our recorded frames.
struct Case {
    std::string format;
    const OfferedFormat* offered = nullptr;
    HostPicture picture;
    std::vector<u8> host;    // the test picture in the host layout
    std::vector<u8> coded;   // one frame as our encoder wrote it
    std::vector<Field> fields;
    std::vector<std::vector<Quantisers>> quantisers;  // [recorded frame][field]
    double ourBytes = 0;                              // mean frame size of the recorded frames
    bool resampled = false;                           // coded at 352 from 720-pixel host lines
    std::vector<u8> wide;                             // per field: 720-pixel UYVY lines for libswscale
};

CodecSession* g_session = nullptr;
std::map<std::string, Case> g_cases;

u32 Be16(const u8* p) { return (u32(p[0]) << 8) | p[1]; }
u32 Be32(const u8* p) { return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | p[3]; }

// The planes libjpeg-turbo codes: the frame's own fields, decoded by
// libjpeg-turbo from our stream (so both sides code the same samples).
void PlanesOf(Field* f) {
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, f->bytes.data(), static_cast<unsigned long>(f->bytes.size()));
    jpeg_read_header(&d, TRUE);
    d.raw_data_out = TRUE;
    d.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&d);
    const u32 w = f->width, cw = w / 2, h = f->height;
    f->y.assign(size_t(w) * h, 0);
    f->cb.assign(size_t(cw) * h, 0);
    f->cr.assign(size_t(cw) * h, 0);
    while (d.output_scanline < h) {
        const u32 top = d.output_scanline;
        JSAMPROW ry[8], rcb[8], rcr[8];
        for (u32 i = 0; i < 8; ++i) {
            const u32 line = top + i < h ? top + i : h - 1;
            ry[i] = f->y.data() + size_t(line) * w;
            rcb[i] = f->cb.data() + size_t(line) * cw;
            rcr[i] = f->cr.data() + size_t(line) * cw;
        }
        JSAMPARRAY planes[3] = {ry, rcb, rcr};
        jpeg_read_raw_data(&d, planes, 8);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
}

// --- UYVY and planes: the plain C loops of libjpeg-turbo's side -----------------------
void Deinterleave(const u8* uyvy, u32 width, u32 lines, u8* y, u8* cb, u8* cr) {
    const u32 pairs = width / 2;
    for (u32 l = 0; l < lines; ++l) {
        const u8* in = uyvy + size_t(l) * 2 * width;
        u8* ly = y + size_t(l) * width;
        u8* lcb = cb + size_t(l) * pairs;
        u8* lcr = cr + size_t(l) * pairs;
        for (u32 k = 0; k < pairs; ++k) {
            lcb[k] = in[4 * k];
            ly[2 * k] = in[4 * k + 1];
            lcr[k] = in[4 * k + 2];
            ly[2 * k + 1] = in[4 * k + 3];
        }
    }
}

void Interleave(const u8* y, const u8* cb, const u8* cr, u32 width, u32 lines, u8* uyvy) {
    const u32 pairs = width / 2;
    for (u32 l = 0; l < lines; ++l) {
        u8* out = uyvy + size_t(l) * 2 * width;
        const u8* ly = y + size_t(l) * width;
        const u8* lcb = cb + size_t(l) * pairs;
        const u8* lcr = cr + size_t(l) * pairs;
        for (u32 k = 0; k < pairs; ++k) {
            out[4 * k] = lcb[k];
            out[4 * k + 1] = ly[2 * k];
            out[4 * k + 2] = lcr[k];
            out[4 * k + 3] = ly[2 * k + 1];
        }
    }
}

void ReadQuantisers(const u8* field, Quantisers* q) {
    for (int i = 0; i < 64; ++i) {
        q->luma[kZigZag[i]] = field[94 + i];
        q->chroma[kZigZag[i]] = field[159 + i];
    }
}

bool Prepare(Case* c) {
    std::string why;
    c->offered = standin::FindFormat(g_session->Formats(), c->format, &why);
    if (c->offered == nullptr) {
        std::fprintf(stderr, "orvu-bench: %s\n", why.c_str());
        return false;
    }
    const OfferedFormat& f = *c->offered;
    c->picture = standin::MakeHostPicture(f.signalStandard, 2, standin::DefaultFieldOrder(f, 1), 1);
    const HostPicture& p = c->picture;
    c->host.resize(p.frameBytes);
    standin::FillTestPicture(c->host.data(), p.width, p.lines, p.rowBytes, 2, 0);
    c->coded.resize(kCapacity);
    if (g_session->SetUpEncode(f, p) != 0) {
        std::fprintf(stderr, "orvu-bench: %s: set-up failed\n%s", c->format.c_str(), g_session->DebugLog().c_str());
        return false;
    }
    // The warm-up, then the recorded frames' quantisers; the last one is the
    // frame that both decoders read.
    for (int k = 0; k < kWarmUp + kRecorded; ++k) {
        u32 written = 0;
        c->coded.resize(kCapacity);
        if (g_session->Encode(c->host.data(), p.frameBytes, c->coded.data(), kCapacity, &written) != 0) {
            std::fprintf(stderr, "orvu-bench: %s: encode failed\n%s", c->format.c_str(),
                         g_session->DebugLog().c_str());
            return false;
        }
        c->coded.resize(written);
        if (k < kWarmUp) continue;
        c->ourBytes += double(written) / kRecorded;
        std::vector<Quantisers> q(f.fieldCount);
        for (u32 at = 0, i = 0; i < f.fieldCount; ++i) {
            ReadQuantisers(c->coded.data() + at, &q[i]);
            at += Be32(c->coded.data() + at + 12);
        }
        c->quantisers.push_back(q);
    }
    u32 at = 0;
    for (u32 k = 0; k < f.fieldCount; ++k) {
        Field field;
        const u8* b = c->coded.data() + at;
        const u32 size = Be32(b + 12);
        field.bytes.assign(b, b + size);
        field.height = Be16(b + 648);
        field.width = Be16(b + 650);
        PlanesOf(&field);
        field.uyvy.resize(size_t(field.width) * 2 * field.height);
        Interleave(field.y.data(), field.cb.data(), field.cr.data(), field.width, field.height, field.uyvy.data());
        c->fields.push_back(std::move(field));
        at += size;
    }
    // The 352-wide id: libjpeg-turbo's side starts from 720-pixel lines, the
    // first field's lines of our decode of the frame (the picture as the
    // host hands it back).
    c->resampled = p.width != c->fields[0].width;
    if (c->resampled) {
        const Field& fd = c->fields[0];
        c->wide.assign(size_t(p.width) * 2 * fd.height, 0);
        std::vector<u8> frame(p.frameBytes);
        if (g_session->SetUpDecode(f, p) != 0 ||
            g_session->Decode(c->coded.data(), u32(c->coded.size()), frame.data(), p.frameBytes) != 0) {
            std::fprintf(stderr, "orvu-bench: %s: decode failed\n", c->format.c_str());
            return false;
        }
        for (u32 l = 0; l < fd.height; ++l) {  // the lines of the first field
            const u32 from = 2 * l < p.lines ? 2 * l : p.lines - 2;
            std::memcpy(c->wide.data() + size_t(l) * 2 * p.width, frame.data() + size_t(from) * p.rowBytes,
                        size_t(p.width) * 2);
        }
    }
    return true;
}

Case& CaseOf(const std::string& format) { return g_cases.at(format); }

// --- ours ----------------------------------------------------------------------
// Heap allocations per frame inside Process: all of them, and the plug-in's.
void Allocations(benchmark::State& state, u64 frames) {
    const double n = frames != 0 ? double(frames) : 1;
    state.counters["allocs"] = double(g_allocations.load()) / n;
    state.counters["plugin_allocs"] = double(g_pluginAllocations.load()) / n;
}

std::map<std::string, double> g_meanBytes;  // benchmark name -> mean bytes per frame

void OursEncode(benchmark::State& state, std::string format) {
    Case& c = CaseOf(format);
    const HostPicture& p = c.picture;
    std::vector<u8> out(kCapacity);
    if (g_session->SetUpEncode(*c.offered, p) != 0) {
        state.SkipWithError("set-up failed");
        return;
    }
    u32 written = 0;
    for (int k = 0; k < kWarmUp; ++k)
        g_session->Encode(c.host.data(), p.frameBytes, out.data(), kCapacity, &written);  // as recorded
    g_allocations = 0;
    g_pluginAllocations = 0;
    u64 frames = 0;
    double bytes = 0;
    for (auto _ : state) {
        g_counting = true;
        const u32 r = g_session->Encode(c.host.data(), p.frameBytes, out.data(), kCapacity, &written);
        g_counting = false;
        if (r != 0) {
            state.SkipWithError("encode failed");
            break;
        }
        ++frames;
        bytes += written;
    }
    Allocations(state, frames);
    state.counters["bytes"] = frames != 0 ? bytes / double(frames) : 0;
    g_meanBytes["encode/ours/" + format] = state.counters["bytes"];
}

void OursDecode(benchmark::State& state, std::string format) {
    Case& c = CaseOf(format);
    const HostPicture& p = c.picture;
    std::vector<u8> frame(p.frameBytes);
    if (g_session->SetUpDecode(*c.offered, p) != 0) {
        state.SkipWithError("set-up failed");
        return;
    }
    g_session->Decode(c.coded.data(), u32(c.coded.size()), frame.data(), p.frameBytes);  // first frame
    g_allocations = 0;
    g_pluginAllocations = 0;
    u64 frames = 0;
    for (auto _ : state) {
        g_counting = true;
        const u32 r = g_session->Decode(c.coded.data(), u32(c.coded.size()), frame.data(), p.frameBytes);
        g_counting = false;
        if (r != 0) {
            state.SkipWithError("decode failed");
            break;
        }
        ++frames;
    }
    Allocations(state, frames);
}

// --- libjpeg-turbo (and libswscale) ------------------------------------------------
#ifdef ORVU_BENCH_SWSCALE
// 720 -> coded width (bicubic) on encode, back (Lanczos) on decode, lines
// unchanged in number; UYVY on the 720-pixel side, planes on the other.
SwsContext* Scaler(u32 hostWidth, u32 width, u32 lines, bool down) {
    return down ? sws_getContext(int(hostWidth), int(lines), AV_PIX_FMT_UYVY422, int(width), int(lines),
                                 AV_PIX_FMT_YUV422P, SWS_BICUBIC, nullptr, nullptr, nullptr)
                : sws_getContext(int(width), int(lines), AV_PIX_FMT_YUV422P, int(hostWidth), int(lines),
                                 AV_PIX_FMT_UYVY422, SWS_LANCZOS, nullptr, nullptr, nullptr);
}
#endif

void TurboEncode(benchmark::State& state, std::string format) {
    Case& c = CaseOf(format);
    std::vector<u8> out(kCapacity);
    jpeg_compress_struct e;
    jpeg_error_mgr err;
    e.err = jpeg_std_error(&err);
    jpeg_create_compress(&e);
    std::vector<Field> work = c.fields;  // planes the loop writes
#ifdef ORVU_BENCH_SWSCALE
    SwsContext* scaler = c.resampled ? Scaler(c.picture.width, work[0].width, work[0].height, true) : nullptr;
#endif
    u64 frames = 0;
    double bytes = 0;
    for (auto _ : state) {
        const std::vector<Quantisers>& q = c.quantisers[frames % c.quantisers.size()];
        for (size_t k = 0; k < work.size(); ++k) {
            Field& f = work[k];
            const u32 w = f.width, cw = w / 2;
#ifdef ORVU_BENCH_SWSCALE
            if (c.resampled) {
                const u8* in[1] = {c.wide.data()};
                const int inStride[1] = {int(c.picture.width * 2)};
                u8* planes[3] = {f.y.data(), f.cb.data(), f.cr.data()};
                const int strides[3] = {int(w), int(cw), int(cw)};
                sws_scale(scaler, in, inStride, 0, int(f.height), planes, strides);
            } else
#endif
                Deinterleave(c.fields[k].uyvy.data(), w, f.height, f.y.data(), f.cb.data(), f.cr.data());
            unsigned char* buffer = out.data();
            unsigned long size = kCapacity;
            jpeg_mem_dest(&e, &buffer, &size);
            e.image_width = f.width;
            e.image_height = f.height;
            e.input_components = 3;
            e.in_color_space = JCS_YCbCr;
            jpeg_set_defaults(&e);
            jpeg_set_colorspace(&e, JCS_YCbCr);
            e.raw_data_in = TRUE;
            e.dct_method = JDCT_ISLOW;
            e.optimize_coding = FALSE;
            e.comp_info[0].h_samp_factor = 2;
            e.comp_info[0].v_samp_factor = 1;
            for (int i = 1; i < 3; ++i) {
                e.comp_info[i].h_samp_factor = 1;
                e.comp_info[i].v_samp_factor = 1;
            }
            jpeg_add_quant_table(&e, 0, q[k].luma, 100, TRUE);
            jpeg_add_quant_table(&e, 1, q[k].chroma, 100, TRUE);
            jpeg_start_compress(&e, TRUE);
            while (e.next_scanline < f.height) {
                const u32 top = e.next_scanline;
                JSAMPROW ry[8], rcb[8], rcr[8];
                for (u32 i = 0; i < 8; ++i) {
                    ry[i] = f.y.data() + size_t(top + i) * w;
                    rcb[i] = f.cb.data() + size_t(top + i) * cw;
                    rcr[i] = f.cr.data() + size_t(top + i) * cw;
                }
                JSAMPARRAY planes[3] = {ry, rcb, rcr};
                jpeg_write_raw_data(&e, planes, 8);
            }
            jpeg_finish_compress(&e);
            bytes += double(size);
        }
        ++frames;
    }
#ifdef ORVU_BENCH_SWSCALE
    sws_freeContext(scaler);
#endif
    jpeg_destroy_compress(&e);
    state.counters["bytes"] = frames != 0 ? bytes / double(frames) : 0;
    g_meanBytes["encode/libjpeg-turbo/" + format] = state.counters["bytes"];
}

void TurboDecode(benchmark::State& state, std::string format) {
    Case& c = CaseOf(format);
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    std::vector<Field> work = c.fields;  // planes and packed lines the loop writes
#ifdef ORVU_BENCH_SWSCALE
    SwsContext* scaler = c.resampled ? Scaler(c.picture.width, work[0].width, work[0].height, false) : nullptr;
    std::vector<u8> wide(c.wide.size());
#endif
    for (auto _ : state) {
        for (size_t k = 0; k < work.size(); ++k) {
            Field& f = work[k];
            jpeg_mem_src(&d, c.fields[k].bytes.data(), static_cast<unsigned long>(c.fields[k].bytes.size()));
            jpeg_read_header(&d, TRUE);
            d.raw_data_out = TRUE;
            d.dct_method = JDCT_ISLOW;
            jpeg_start_decompress(&d);
            const u32 w = f.width, cw = w / 2;
            while (d.output_scanline < f.height) {
                const u32 top = d.output_scanline;
                JSAMPROW ry[8], rcb[8], rcr[8];
                for (u32 i = 0; i < 8; ++i) {
                    ry[i] = f.y.data() + size_t(top + i) * w;
                    rcb[i] = f.cb.data() + size_t(top + i) * cw;
                    rcr[i] = f.cr.data() + size_t(top + i) * cw;
                }
                JSAMPARRAY planes[3] = {ry, rcb, rcr};
                jpeg_read_raw_data(&d, planes, 8);
            }
            jpeg_finish_decompress(&d);
#ifdef ORVU_BENCH_SWSCALE
            if (c.resampled) {
                const u8* in[3] = {f.y.data(), f.cb.data(), f.cr.data()};
                const int inStrides[3] = {int(w), int(cw), int(cw)};
                u8* outPlane[1] = {wide.data()};
                const int outStride[1] = {int(c.picture.width * 2)};
                sws_scale(scaler, in, inStrides, 0, int(f.height), outPlane, outStride);
                continue;
            }
#endif
            Interleave(f.y.data(), f.cb.data(), f.cr.data(), w, f.height, f.uyvy.data());
        }
        benchmark::DoNotOptimize(work[0].uyvy.data());
    }
#ifdef ORVU_BENCH_SWSCALE
    sws_freeContext(scaler);
#endif
    jpeg_destroy_decompress(&d);
}

// The processor time per frame of every benchmark: the minimum over its
// repetitions.
class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
            const std::string name = r.run_name.function_name;
            const double t = r.GetAdjustedCPUTime();
            auto it = times.find(name);
            if (it == times.end() || t < it->second) times[name] = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

const char* const kFormats[] = {"82/525", "76/625", "97/525", "78/525"};
constexpr int kRepetitions = 5;

#define ORVU_STRINGIFY2(x) #x
#define ORVU_STRINGIFY(x) ORVU_STRINGIFY2(x)

// The libjpeg-turbo build and the SIMD level it runs at in this process.
std::string TurboText(bool forcedSse2) {
    std::string t = "libjpeg-turbo " ORVU_STRINGIFY(LIBJPEG_TURBO_VERSION) " (libjpeg API ";
    t += std::to_string(JPEG_LIB_VERSION) + "), SIMD: ";
    __builtin_cpu_init();
    if (forcedSse2)
        t += "SSE2 (JSIMD_FORCESSE2=1)";
    else if (__builtin_cpu_supports("avx2"))
        t += "AVX2 (its best on this processor)";
    else
        t += "SSE2 (its best on this processor)";
#ifdef ORVU_BENCH_SWSCALE
    t += "; libswscale " ORVU_STRINGIFY(LIBSWSCALE_VERSION_MAJOR) "." ORVU_STRINGIFY(LIBSWSCALE_VERSION_MINOR) "." ORVU_STRINGIFY(LIBSWSCALE_VERSION_MICRO);
    t += forcedSse2 ? " (SSE2)" : " (its best)";
#endif
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const char* mode = std::getenv("ORVU_BENCH_TABLE");
    if (mode == nullptr) {
        // The three tables, each from a process of its own: libjpeg-turbo
        // reads JSIMD_FORCESSE2 and the plug-in its processor probe once.
        const char* tables[] = {"ORVU_BENCH_TABLE=sse2 JSIMD_FORCESSE2=1",
                                "ORVU_BENCH_TABLE=scalar JSIMD_FORCESSE2=1 ORVU_TEST_CPU_FEATURES=none",
                                "ORVU_BENCH_TABLE=best"};
        int failures = 0;
        for (const char* t : tables) {
            std::string run = std::string("env -u JSIMD_FORCESSE2 -u ORVU_TEST_CPU_FEATURES ") + t + " '" + argv[0] + "'";
            for (const std::string& a : arguments) run += " '" + a + "'";
            std::fflush(stdout);
            if (std::system(run.c_str()) != 0) ++failures;
        }
        return failures == 0 ? 0 : 1;
    }
    const std::string table = mode;
    const bool forcedSse2 = std::getenv("JSIMD_FORCESSE2") != nullptr;
#ifdef ORVU_BENCH_SWSCALE
    if (forcedSse2) av_force_cpu_flags(AV_CPU_FLAG_MMX | AV_CPU_FLAG_MMXEXT | AV_CPU_FLAG_SSE | AV_CPU_FLAG_SSE2);
#endif
    benchmark::Initialize(&argc, argv);
    auto session = std::make_unique<CodecSession>();
    if (!session->Start(standin::PluginPathForProgram(argv[0], ORVU_PLUGIN_FILE))) {
        std::fprintf(stderr, "orvu-bench: %s\n", session->Error().c_str());
        return 1;
    }
    g_session = session.get();
    dl_iterate_phdr(&FindPlugin, nullptr);
    for (const char* format : kFormats) {
        Case c;
        c.format = format;
        if (!Prepare(&c)) return 1;
        g_cases[format] = std::move(c);
    }
    for (const char* format : kFormats) {
        const std::string f = format;
        for (const char* dir : {"encode", "decode"}) {
            const bool encode = dir[0] == 'e';
            benchmark::RegisterBenchmark((std::string(dir) + "/ours/" + f).c_str(), encode ? OursEncode : OursDecode, f)
                ->Unit(benchmark::kMicrosecond)
                ->MinTime(0.2)
                ->Repetitions(kRepetitions);
            benchmark::RegisterBenchmark((std::string(dir) + "/libjpeg-turbo/" + f).c_str(),
                                         encode ? TurboEncode : TurboDecode, f)
                ->Unit(benchmark::kMicrosecond)
                ->MinTime(0.2)
                ->Repetitions(kRepetitions);
        }
    }
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    const char* heading = table == "sse2"     ? "SSE2: ours (SSE2 classes) / libjpeg-turbo restricted to SSE2"
                          : table == "scalar" ? "scalar twins (processor probe reporting no SIMD) / libjpeg-turbo restricted to SSE2"
                                              : "best SIMD: ours (SSE2 classes) / libjpeg-turbo at its best SIMD";
    std::printf("\n%s; processor time per frame, minimum of %d repetitions\n", heading, kRepetitions);
    std::printf("  %s\n", TurboText(forcedSse2).c_str());
    std::string apart;
    for (const char* format : kFormats)
        for (const char* dir : {"encode", "decode"}) {
            const std::string f = format;
            const std::string oursName = std::string(dir) + "/ours/" + f, turboName = std::string(dir) + "/libjpeg-turbo/" + f;
            auto ours = collector.times.find(oursName);
            auto turbo = collector.times.find(turboName);
            if (ours == collector.times.end() || turbo == collector.times.end()) continue;
            char bytes[64] = "";
            if (dir[0] == 'e')
                std::snprintf(bytes, sizeof bytes, "  bytes %6.0f / %6.0f", g_meanBytes[oursName], g_meanBytes[turboName]);
            char row[256];
            std::snprintf(row, sizeof row, "  %-7s %-7s ours %9.1f us  libjpeg-turbo %9.1f us%s  ratio %.2f\n", dir,
                          format, ours->second, turbo->second, bytes, ours->second / turbo->second);
#ifndef ORVU_BENCH_SWSCALE
            if (CaseOf(f).resampled) {
                apart += row;
                continue;
            }
#endif
            std::fputs(row, stdout);
        }
#ifdef ORVU_BENCH_SWSCALE
    std::printf("  (78/525: libjpeg-turbo's side scales with libswscale, bicubic 720 -> 352, Lanczos 352 -> 720)\n");
#else
    if (!apart.empty())
        std::printf("  unequal work (ours resamples 720 <-> 352, libjpeg-turbo's side does not; no libswscale):\n%s",
                    apart.c_str());
#endif
    std::fflush(stdout);
    g_cases.clear();
    session.reset();
    benchmark::Shutdown();
    return 0;
}
