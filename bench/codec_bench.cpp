// orvu-bench: per-frame encode and decode through the plug-in's exports and
// Process, beside libjpeg-turbo doing the same work on the same fields:
// packed 4:2:2 (UYVY) in and out on both sides (libjpeg-turbo's side
// deinterleaves each 8-line stripe of the field into planes with SSE2 before
// jpeg_write_raw_data, and interleaves the stripes jpeg_read_raw_data gives
// with SSE2 afterwards; checked once against plain C loops, whose time is
// printed beside but not in the ratios), per timed frame the quantiser
// tables our encoder chose for that frame's fields (taken from the coded
// fields after a warm-up), the standard Huffman tables, the islow DCT. At the
// 352-wide id 78 ours resamples 720 -> 352 on encode and back on decode,
// writing each decoded line into both fields of the host frame;
// libjpeg-turbo's side scales the field's lines with libswscale (bicubic
// down, about 8 source taps; Lanczos up, 6 taps; ours 7 taps both ways)
// from planes to planes: the 720-pixel UYVY lines deinterleaved and the
// 720-pixel planes interleaved by the same SSE2 loops as the other rows
// (each checked once to give the bytes of libswscale reading or writing
// UYVY itself, and faster), and it copies each line it writes into the
// other field. Without libswscale that row compares unequal work and is
// printed apart.
//
//   build/orvu-bench [--table=sse2|scalar|best]... [--rounds=N] [Google Benchmark options]
//
// e.g. build/orvu-bench --table=sse2 --benchmark_filter=encode/82/525
//
// Each benchmark (encode/ID/STANDARD, decode/ID/STANDARD) times in rounds:
// a batch of frames of ours and a batch of libjpeg-turbo's, the order
// alternating from round to round, on the processor time of the thread.
// Each figure is the median of the per-round ratios (the minimum beside it);
// the times per frame printed are the medians of the rounds' times.
//
// It runs itself as up to three processes (libjpeg-turbo reads its JSIMD_*
// variables, and the plug-in its processor probe, once per process): ours
// with the SSE2 classes against libjpeg-turbo restricted to SSE2
// (JSIMD_FORCESSE2=1, libswscale forced to SSE2 as well), the scalar twins
// (ORVU_TEST_CPU_FEATURES=none) against the same, and the SSE2 classes
// against libjpeg-turbo at its default SIMD (AVX2 where the processor has it;
// libswscale at the fastest of its levels, measured). The best-SIMD table
// takes per row whichever of the first and the third has the faster
// libjpeg-turbo side, and says which. Heap allocations inside Process are
// counted per frame after the set-up (the "allocs" column).
#include <benchmark/benchmark.h>
#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <link.h>
#include <unistd.h>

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
    bool resampled = false;                           // coded at 352 from 720-pixel host lines
    std::vector<u8> wide;                             // per field: 720-pixel UYVY lines for libswscale
    u32 scaledLines = 0;  // the resampled field's lines in the host picture (the rest of the coded raster pads)
};

CodecSession* g_session = nullptr;
std::map<std::string, Case> g_cases;

u32 Be16(const u8* p) { return (u32(p[0]) << 8) | p[1]; }
u32 Be32(const u8* p) { return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | p[3]; }

// Processor time of the calling thread, in seconds.
double ThreadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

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

// --- UYVY and planes on libjpeg-turbo's side ----------------------------------------
// The plain C loops: the reference the SSE2 loops are checked against, and
// the printed figure of what -O2 makes of them.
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

// The SSE2 loops a user feeding libjpeg-turbo from UYVY writes: 16 pairs
// at a time, then 8, then one.
void DeinterleaveSse2(const u8* uyvy, u32 width, u32 lines, u8* y, u8* cb, u8* cr) {
    const u32 pairs = width / 2;
    const __m128i low = _mm_set1_epi16(0x00FF);
    for (u32 l = 0; l < lines; ++l) {
        const u8* in = uyvy + size_t(l) * 2 * width;
        u8* ly = y + size_t(l) * width;
        u8* lcb = cb + size_t(l) * pairs;
        u8* lcr = cr + size_t(l) * pairs;
        u32 k = 0;
        for (; k + 16 <= pairs; k += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * k));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * k + 16));
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * k + 32));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * k + 48));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(ly + 2 * k),
                             _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(ly + 2 * k + 16),
                             _mm_packus_epi16(_mm_srli_epi16(c, 8), _mm_srli_epi16(d, 8)));
            const __m128i c0 = _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low));  // Cb Cr ...
            const __m128i c1 = _mm_packus_epi16(_mm_and_si128(c, low), _mm_and_si128(d, low));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(lcb + k),
                             _mm_packus_epi16(_mm_and_si128(c0, low), _mm_and_si128(c1, low)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(lcr + k),
                             _mm_packus_epi16(_mm_srli_epi16(c0, 8), _mm_srli_epi16(c1, 8)));
        }
        if (k + 8 <= pairs) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * k));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * k + 16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(ly + 2 * k),
                             _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8)));
            const __m128i c0 = _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(lcb + k),
                             _mm_packus_epi16(_mm_and_si128(c0, low), _mm_setzero_si128()));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(lcr + k),
                             _mm_packus_epi16(_mm_srli_epi16(c0, 8), _mm_setzero_si128()));
            k += 8;
        }
        for (; k < pairs; ++k) {
            lcb[k] = in[4 * k];
            ly[2 * k] = in[4 * k + 1];
            lcr[k] = in[4 * k + 2];
            ly[2 * k + 1] = in[4 * k + 3];
        }
    }
}

void InterleaveSse2(const u8* y, const u8* cb, const u8* cr, u32 width, u32 lines, u8* uyvy) {
    const u32 pairs = width / 2;
    for (u32 l = 0; l < lines; ++l) {
        u8* out = uyvy + size_t(l) * 2 * width;
        const u8* ly = y + size_t(l) * width;
        const u8* lcb = cb + size_t(l) * pairs;
        const u8* lcr = cr + size_t(l) * pairs;
        u32 k = 0;
        for (; k + 16 <= pairs; k += 16) {
            const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lcb + k));
            const __m128i vr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lcr + k));
            const __m128i y0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ly + 2 * k));
            const __m128i y1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ly + 2 * k + 16));
            const __m128i c0 = _mm_unpacklo_epi8(vb, vr), c1 = _mm_unpackhi_epi8(vb, vr);  // Cb Cr ...
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * k), _mm_unpacklo_epi8(c0, y0));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * k + 16), _mm_unpackhi_epi8(c0, y0));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * k + 32), _mm_unpacklo_epi8(c1, y1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * k + 48), _mm_unpackhi_epi8(c1, y1));
        }
        if (k + 8 <= pairs) {
            const __m128i vb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lcb + k));
            const __m128i vr = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lcr + k));
            const __m128i y0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ly + 2 * k));
            const __m128i c0 = _mm_unpacklo_epi8(vb, vr);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * k), _mm_unpacklo_epi8(c0, y0));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * k + 16), _mm_unpackhi_epi8(c0, y0));
            k += 8;
        }
        for (; k < pairs; ++k) {
            out[4 * k] = lcb[k];
            out[4 * k + 1] = ly[2 * k];
            out[4 * k + 2] = lcr[k];
            out[4 * k + 3] = ly[2 * k + 1];
        }
    }
}

// The SSE2 loops give the plain loops' planes and packed lines for this
// field (its width's 16-, 8- and 1-pair steps).
bool Sse2LoopsMatch(const Field& f) {
    const size_t n = size_t(f.width) * f.height, cn = n / 2;
    std::vector<u8> y(n), cb(cn), cr(cn), uyvy(2 * n), py(n), pcb(cn), pcr(cn), puyvy(2 * n);
    Deinterleave(f.uyvy.data(), f.width, f.height, py.data(), pcb.data(), pcr.data());
    DeinterleaveSse2(f.uyvy.data(), f.width, f.height, y.data(), cb.data(), cr.data());
    Interleave(f.y.data(), f.cb.data(), f.cr.data(), f.width, f.height, puyvy.data());
    InterleaveSse2(f.y.data(), f.cb.data(), f.cr.data(), f.width, f.height, uyvy.data());
    return y == py && cb == pcb && cr == pcr && uyvy == puyvy && py == f.y && pcb == f.cb && pcr == f.cr;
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
        if (!Sse2LoopsMatch(field)) {
            std::fprintf(stderr, "orvu-bench: %s: the SSE2 (de)interleave differs from the plain loops\n",
                         c->format.c_str());
            return false;
        }
        c->fields.push_back(std::move(field));
        at += size;
    }
    // The 352-wide id: libjpeg-turbo's side starts from 720-pixel lines, the
    // first field's lines of our decode of the frame (the picture as the
    // host hands it back).
    c->resampled = p.width != c->fields[0].width;
    if (c->resampled) {
        const Field& fd = c->fields[0];
        c->scaledLines = std::min(fd.height, (p.lines + 1) / 2);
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

// --- the two sides: frames on demand ------------------------------------------------------
class Side {
public:
    virtual ~Side() = default;
    // n frames; false when one fails.
    virtual bool Frames(u32 n) = 0;
    bool ready = false;
    u64 frames = 0;
    double bytes = 0;  // encode: bytes written
};

class OursEncode : public Side {
public:
    explicit OursEncode(Case& c) : c_(c), out_(kCapacity) {
        if (g_session->SetUpEncode(*c.offered, c.picture) != 0) return;
        u32 written = 0;
        for (int k = 0; k < kWarmUp; ++k)  // as recorded
            g_session->Encode(c.host.data(), c.picture.frameBytes, out_.data(), kCapacity, &written);
        ready = true;
    }
    bool Frames(u32 n) override {
        for (u32 i = 0; i < n; ++i) {
            u32 written = 0;
            g_counting = true;
            const u32 r = g_session->Encode(c_.host.data(), c_.picture.frameBytes, out_.data(), kCapacity, &written);
            g_counting = false;
            if (r != 0) return false;
            ++frames;
            bytes += written;
        }
        return true;
    }

private:
    Case& c_;
    std::vector<u8> out_;
};

class OursDecode : public Side {
public:
    explicit OursDecode(Case& c) : c_(c), frame_(c.picture.frameBytes) {
        if (g_session->SetUpDecode(*c.offered, c.picture) != 0) return;
        g_session->Decode(c.coded.data(), u32(c.coded.size()), frame_.data(), u32(frame_.size()));  // first frame
        ready = true;
    }
    bool Frames(u32 n) override {
        for (u32 i = 0; i < n; ++i) {
            g_counting = true;
            const u32 r = g_session->Decode(c_.coded.data(), u32(c_.coded.size()), frame_.data(), u32(frame_.size()));
            g_counting = false;
            if (r != 0) return false;
            ++frames;
        }
        return true;
    }

private:
    Case& c_;
    std::vector<u8> frame_;
};

#ifdef ORVU_BENCH_SWSCALE
// libswscale's SIMD levels: forced to SSE2 (the SSE2 and scalar tables),
// or, at libjpeg-turbo's default, the fastest of those this processor has,
// measured per context.
struct SwsLevel {
    const char* name;
    int flags;  // for av_force_cpu_flags; -1: all the processor has
};
constexpr int kSwsSse2 = AV_CPU_FLAG_MMX | AV_CPU_FLAG_MMXEXT | AV_CPU_FLAG_SSE | AV_CPU_FLAG_SSE2;
constexpr int kSwsSse42 = kSwsSse2 | AV_CPU_FLAG_CMOV | AV_CPU_FLAG_SSE3 | AV_CPU_FLAG_SSSE3 | AV_CPU_FLAG_SSE4 |
                          AV_CPU_FLAG_SSE42;
constexpr SwsLevel kSwsLevels[] = {
    {"SSE2", kSwsSse2}, {"SSE4.2", kSwsSse42}, {"AVX", kSwsSse42 | AV_CPU_FLAG_AVX}, {"AVX2", -1}};
bool g_swsForcedSse2 = false;

// 720 -> coded width (bicubic) on encode, back (Lanczos) on decode, planes
// to planes (`packed`: UYVY on the 720-pixel side, the check of the
// deinterleave and the interleave); lines unchanged in number.
SwsContext* Scaler(u32 hostWidth, u32 width, u32 lines, bool down, bool packed = false) {
    const AVPixelFormat wide = packed ? AV_PIX_FMT_UYVY422 : AV_PIX_FMT_YUV422P;
    return down ? sws_getContext(int(hostWidth), int(lines), wide, int(width), int(lines), AV_PIX_FMT_YUV422P,
                                 SWS_BICUBIC, nullptr, nullptr, nullptr)
                : sws_getContext(int(width), int(lines), AV_PIX_FMT_YUV422P, int(hostWidth), int(lines), wide,
                                 SWS_LANCZOS, nullptr, nullptr, nullptr);
}

// The context to time, at the fastest level; `scale` runs one field
// through a context. *level names it.
template <typename Scale>
SwsContext* FastestScaler(u32 hostWidth, u32 width, u32 lines, bool down, Scale scale, std::string* level) {
    if (g_swsForcedSse2) {
        *level = "SSE2";
        return Scaler(hostWidth, width, lines, down);
    }
    av_force_cpu_flags(-1);
    const int found = av_get_cpu_flags();
    std::vector<const SwsLevel*> levels;
    std::vector<SwsContext*> contexts;
    for (const SwsLevel& l : kSwsLevels) {
        if (l.flags != -1 && (l.flags & found) != l.flags) continue;
        av_force_cpu_flags(l.flags);
        levels.push_back(&l);
        contexts.push_back(Scaler(hostWidth, width, lines, down));
    }
    // The levels in turn, eight passes; each level's best time.
    std::vector<double> times(levels.size(), 1e9);
    for (int pass = 0; pass < 8; ++pass)
        for (size_t i = 0; i < levels.size(); ++i) {
            av_force_cpu_flags(levels[i]->flags);
            for (int k = 0; k < 2; ++k) {
                const double a = ThreadSeconds();
                scale(contexts[i]);
                if (pass != 0) times[i] = std::min(times[i], ThreadSeconds() - a);
            }
        }
    size_t best = 0;
    for (size_t i = 0; i < levels.size(); ++i) {
        if (times[i] < times[best]) best = i;
        sws_freeContext(contexts[i]);
    }
    av_force_cpu_flags(levels[best]->flags);
    *level = levels[best]->name;
    return Scaler(hostWidth, width, lines, down);
}
#endif

// The quantisers, frame size and sampling of one field on libjpeg-turbo's
// side. *buffer and *size are the output's, and must stay in place until
// jpeg_finish_compress, which sets them.
void StartField(jpeg_compress_struct* e, const Field& f, const Quantisers& q, unsigned char** buffer,
                unsigned long* size) {
    *size = kCapacity;
    jpeg_mem_dest(e, buffer, size);
    e->image_width = f.width;
    e->image_height = f.height;
    e->input_components = 3;
    e->in_color_space = JCS_YCbCr;
    jpeg_set_defaults(e);
    jpeg_set_colorspace(e, JCS_YCbCr);
    e->raw_data_in = TRUE;
    e->dct_method = JDCT_ISLOW;
    e->optimize_coding = FALSE;
    e->comp_info[0].h_samp_factor = 2;
    e->comp_info[0].v_samp_factor = 1;
    for (int i = 1; i < 3; ++i) {
        e->comp_info[i].h_samp_factor = 1;
        e->comp_info[i].v_samp_factor = 1;
    }
    jpeg_add_quant_table(e, 0, q.luma, 100, TRUE);
    jpeg_add_quant_table(e, 1, q.chroma, 100, TRUE);
    jpeg_start_compress(e, TRUE);
}

// Rows of an 8-line stripe of planes (lines beyond `valid` repeat the last).
void StripeRows(u8* y, u8* cb, u8* cr, u32 w, u32 valid, JSAMPROW* ry, JSAMPROW* rcb, JSAMPROW* rcr) {
    const u32 cw = w / 2;
    for (u32 i = 0; i < 8; ++i) {
        const u32 line = i < valid ? i : valid - 1;
        ry[i] = y + size_t(line) * w;
        rcb[i] = cb + size_t(line) * cw;
        rcr[i] = cr + size_t(line) * cw;
    }
}

#ifdef ORVU_BENCH_SWSCALE
constexpr bool kScales = true;
#else
constexpr bool kScales = false;  // the 352-wide id codes its own planes, unequal work printed apart
#endif

class TurboEncode : public Side {
public:
    explicit TurboEncode(Case& c) : c_(c), scales_(kScales && c.resampled), out_(kCapacity) {
        e_.err = jpeg_std_error(&err_);
        jpeg_create_compress(&e_);
        const Field& f = c.fields[0];
        const size_t lines = scales_ ? f.height : 8;  // the field's planes, or one stripe
        y_.resize(size_t(f.width) * lines);
        cb_.resize(size_t(f.width / 2) * lines);
        cr_.resize(cb_.size());
#ifdef ORVU_BENCH_SWSCALE
        if (scales_) {
            const u32 w = c.picture.width;
            wy_.assign(size_t(w) * c.scaledLines, 0);
            wcb_.assign(size_t(w / 2) * c.scaledLines, 0);
            wcr_.assign(wcb_.size(), 0);
            scaler_ = FastestScaler(w, f.width, c.scaledLines, true, [&](SwsContext* s) { Scale(s); }, &level);
            if (!DeinterleaveMatchesLibswscale()) {
                std::fprintf(stderr, "orvu-bench: %s: libswscale's planes from the deinterleaved lines differ from "
                                     "its planes from UYVY\n",
                             c.format.c_str());
                return;
            }
        }
#endif
        ready = true;
    }
    ~TurboEncode() override {
#ifdef ORVU_BENCH_SWSCALE
        sws_freeContext(scaler_);
#endif
        jpeg_destroy_compress(&e_);
    }
    bool Frames(u32 n) override {
        for (u32 i = 0; i < n; ++i) {
            const std::vector<Quantisers>& q = c_.quantisers[frames % c_.quantisers.size()];
            for (size_t k = 0; k < c_.fields.size(); ++k) {
                const Field& f = c_.fields[k];
                const u32 w = f.width, h = f.height;
#ifdef ORVU_BENCH_SWSCALE
                if (scales_) Scale(scaler_);
#endif
                unsigned char* buffer = out_.data();
                unsigned long size = 0;
                StartField(&e_, f, q[k], &buffer, &size);
                while (e_.next_scanline < h) {
                    const u32 top = e_.next_scanline, valid = std::min(8u, h - top);
                    JSAMPROW ry[8], rcb[8], rcr[8];
                    if (scales_) {  // the scaled lines, the last one repeated below them
                        const u32 from = std::min(top, c_.scaledLines - 1);
                        StripeRows(y_.data() + size_t(from) * w, cb_.data() + size_t(from) * (w / 2),
                                   cr_.data() + size_t(from) * (w / 2), w,
                                   std::min(valid, c_.scaledLines - from), ry, rcb, rcr);
                    } else {
                        DeinterleaveSse2(f.uyvy.data() + size_t(top) * 2 * w, w, valid, y_.data(), cb_.data(),
                                         cr_.data());
                        StripeRows(y_.data(), cb_.data(), cr_.data(), w, valid, ry, rcb, rcr);
                    }
                    JSAMPARRAY planes[3] = {ry, rcb, rcr};
                    jpeg_write_raw_data(&e_, planes, 8);
                }
                jpeg_finish_compress(&e_);
                bytes += double(size);
            }
            ++frames;
        }
        return true;
    }
    std::string level;  // libswscale's, when it scales

private:
#ifdef ORVU_BENCH_SWSCALE
    // The 720-pixel UYVY lines deinterleaved into planes, scaled into the
    // field's planes.
    void Scale(SwsContext* s) {
        const Field& f = c_.fields[0];
        const u32 w = c_.picture.width;
        DeinterleaveSse2(c_.wide.data(), w, c_.scaledLines, wy_.data(), wcb_.data(), wcr_.data());
        const u8* in[3] = {wy_.data(), wcb_.data(), wcr_.data()};
        const int inStrides[3] = {int(w), int(w / 2), int(w / 2)};
        u8* planes[3] = {y_.data(), cb_.data(), cr_.data()};
        const int strides[3] = {int(f.width), int(f.width / 2), int(f.width / 2)};
        sws_scale(s, in, inStrides, 0, int(c_.scaledLines), planes, strides);
    }
    // Deinterleaved and scaled, the field's planes hold the bytes that
    // libswscale writes when it reads the UYVY lines itself, at the level
    // chosen.
    bool DeinterleaveMatchesLibswscale() {
        const Field& f = c_.fields[0];
        Scale(scaler_);
        const std::vector<u8> y = y_, cb = cb_, cr = cr_;
        SwsContext* reader = Scaler(c_.picture.width, f.width, c_.scaledLines, true, true);
        const u8* in[1] = {c_.wide.data()};
        const int inStride[1] = {int(c_.picture.width * 2)};
        u8* planes[3] = {y_.data(), cb_.data(), cr_.data()};
        const int strides[3] = {int(f.width), int(f.width / 2), int(f.width / 2)};
        sws_scale(reader, in, inStride, 0, int(c_.scaledLines), planes, strides);
        sws_freeContext(reader);
        return y == y_ && cb == cb_ && cr == cr_;
    }
    SwsContext* scaler_ = nullptr;
    std::vector<u8> wy_, wcb_, wcr_;  // the 720-pixel lines' planes
#endif
    Case& c_;
    const bool scales_;
    std::vector<u8> out_;
    std::vector<u8> y_, cb_, cr_;
    jpeg_compress_struct e_;
    jpeg_error_mgr err_;
};

class TurboDecode : public Side {
public:
    explicit TurboDecode(Case& c) : c_(c), scales_(kScales && c.resampled) {
        d_.err = jpeg_std_error(&err_);
        jpeg_create_decompress(&d_);
        const Field& f = c.fields[0];
        const size_t lines = scales_ ? f.height : 8;  // the field's planes, or one stripe
        y_.resize(size_t(f.width) * lines);
        cb_.resize(size_t(f.width / 2) * lines);
        cr_.resize(cb_.size());
        for (const Field& g : c.fields) packed_.emplace_back(g.uyvy.size());
#ifdef ORVU_BENCH_SWSCALE
        if (scales_) {
            const HostPicture& p = c.picture;
            frame_.assign(p.frameBytes, 0);
            wy_.assign(size_t(p.width) * c.scaledLines, 0);
            wcb_.assign(size_t(p.width / 2) * c.scaledLines, 0);
            wcr_.assign(wcb_.size(), 0);
            scaler_ = FastestScaler(p.width, f.width, c.scaledLines, false, [&](SwsContext* s) { Scale(s); }, &level);
            if (!PackingMatchesLibswscale()) {
                std::fprintf(stderr, "orvu-bench: %s: libswscale's planes interleaved differ from its UYVY\n",
                             c.format.c_str());
                return;
            }
        }
#endif
        ready = true;
    }
    ~TurboDecode() override {
#ifdef ORVU_BENCH_SWSCALE
        sws_freeContext(scaler_);
#endif
        jpeg_destroy_decompress(&d_);
    }
    bool Frames(u32 n) override {
        for (u32 i = 0; i < n; ++i) {
            for (size_t k = 0; k < c_.fields.size(); ++k) {
                const Field& f = c_.fields[k];
                const u32 w = f.width, h = f.height;
                jpeg_mem_src(&d_, f.bytes.data(), static_cast<unsigned long>(f.bytes.size()));
                jpeg_read_header(&d_, TRUE);
                d_.raw_data_out = TRUE;
                d_.dct_method = JDCT_ISLOW;
                jpeg_start_decompress(&d_);
                while (d_.output_scanline < h) {
                    const u32 top = d_.output_scanline, valid = std::min(8u, h - top);
                    JSAMPROW ry[8], rcb[8], rcr[8];
                    const size_t at = scales_ ? top : 0;
                    StripeRows(y_.data() + at * w, cb_.data() + at * (w / 2), cr_.data() + at * (w / 2), w, valid,
                               ry, rcb, rcr);
                    JSAMPARRAY planes[3] = {ry, rcb, rcr};
                    jpeg_read_raw_data(&d_, planes, 8);
                    if (!scales_)
                        InterleaveSse2(y_.data(), cb_.data(), cr_.data(), w, valid,
                                       packed_[k].data() + size_t(top) * 2 * w);
                }
                jpeg_finish_decompress(&d_);
#ifdef ORVU_BENCH_SWSCALE
                if (scales_) {
                    Scale(scaler_);
                    ToHostFrame();
                }
#endif
            }
            benchmark::DoNotOptimize(packed_[0].data());
            benchmark::DoNotOptimize(frame_.data());
            ++frames;
        }
        return true;
    }
    std::string level;  // libswscale's, when it scales

private:
#ifdef ORVU_BENCH_SWSCALE
    // The decoded planes to 720-pixel planes.
    void Scale(SwsContext* s) {
        const Field& f = c_.fields[0];
        const u8* in[3] = {y_.data(), cb_.data(), cr_.data()};
        const int inStrides[3] = {int(f.width), int(f.width / 2), int(f.width / 2)};
        const u32 w = c_.picture.width;
        u8* out[3] = {wy_.data(), wcb_.data(), wcr_.data()};
        const int outStrides[3] = {int(w), int(w / 2), int(w / 2)};
        sws_scale(s, in, inStrides, 0, int(c_.scaledLines), out, outStrides);
    }
    // The 720-pixel planes packed into the first field's lines of the host
    // frame, each copied into the other field as ours writes it.
    void ToHostFrame() {
        const HostPicture& p = c_.picture;
        const u32 w = p.width;
        for (u32 l = 0; l < c_.scaledLines; ++l) {
            u8* line = frame_.data() + size_t(2 * l) * p.rowBytes;
            InterleaveSse2(wy_.data() + size_t(l) * w, wcb_.data() + size_t(l) * (w / 2),
                           wcr_.data() + size_t(l) * (w / 2), w, 1, line);
            if (2 * l + 1 < p.lines) std::memcpy(line + p.rowBytes, line, size_t(w) * 2);
        }
    }
    // Scaled to planes and interleaved, the host frame holds the bytes that
    // libswscale writes when it packs the UYVY lines itself, at the level
    // chosen.
    bool PackingMatchesLibswscale() {
        const HostPicture& p = c_.picture;
        const Field& f = c_.fields[0];
        y_ = f.y;  // the first field's decoded planes
        cb_ = f.cb;
        cr_ = f.cr;
        Scale(scaler_);
        ToHostFrame();
        std::vector<u8> direct(p.frameBytes, 0);
        SwsContext* packer = Scaler(p.width, f.width, c_.scaledLines, false, true);
        const u8* in[3] = {y_.data(), cb_.data(), cr_.data()};
        const int inStrides[3] = {int(f.width), int(f.width / 2), int(f.width / 2)};
        u8* out[1] = {direct.data()};
        const int outStride[1] = {int(p.rowBytes * 2)};
        sws_scale(packer, in, inStrides, 0, int(c_.scaledLines), out, outStride);
        sws_freeContext(packer);
        for (u32 l = 0; l < c_.scaledLines; ++l)
            if (std::memcmp(direct.data() + size_t(2 * l) * p.rowBytes, frame_.data() + size_t(2 * l) * p.rowBytes,
                            size_t(p.width) * 2) != 0)
                return false;
        return true;
    }
    SwsContext* scaler_ = nullptr;
    std::vector<u8> wy_, wcb_, wcr_;  // the scaled planes, 720 pixels a line
#endif
    Case& c_;
    const bool scales_;
    std::vector<u8> y_, cb_, cr_;
    std::vector<std::vector<u8>> packed_;  // per field
    std::vector<u8> frame_;                // the host frame, when scaling
    jpeg_decompress_struct d_;
    jpeg_error_mgr err_;
};

// --- rounds ----------------------------------------------------------------------------
// A batch takes about this much processor time on the slower side.
constexpr double kBatchSeconds = 0.01;
int g_rounds = 31;

struct Row {
    std::string dir, format;
    double oursUs = 0, turboUs = 0;  // medians of the rounds' times per frame
    double ratio = 0, minRatio = 0;  // median and minimum of the per-round ratios
    double allocs = 0, pluginAllocs = 0, oursBytes = 0, turboBytes = 0;
    std::string swsLevel;  // libswscale's SIMD level, where it scales
    int resampled = 0;     // ours resamples 720 <-> 352
};
std::vector<Row> g_rows;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// One row: rounds of a batch of ours and one of libjpeg-turbo's, the order
// alternating. Heap allocations inside Process are counted per frame of
// ours in the rounds: all of them, and the plug-in's.
void Compare(benchmark::State& state, const std::string& dir, const std::string& format) {
    Case& c = CaseOf(format);
    const bool encode = dir == "encode";
    std::unique_ptr<Side> ours, turbo;
    std::string level;
    if (encode) {
        ours = std::make_unique<OursEncode>(c);
        auto t = std::make_unique<TurboEncode>(c);
        level = t->level;
        turbo = std::move(t);
    } else {
        ours = std::make_unique<OursDecode>(c);
        auto t = std::make_unique<TurboDecode>(c);
        level = t->level;
        turbo = std::move(t);
    }
    if (!ours->ready || !turbo->ready) {
        state.SkipWithError("set-up failed");
        return;
    }
    // A frame of each untimed, then one timed: the batch size. Both sides
    // code as many frames, so that libjpeg-turbo's frame i keeps our frame
    // i's quantisers.
    if (!ours->Frames(1) || !turbo->Frames(1)) {
        state.SkipWithError(encode ? "encode failed" : "decode failed");
        return;
    }
    double at = ThreadSeconds();
    const bool ok = ours->Frames(1);
    const double oursOne = ThreadSeconds() - at;
    at = ThreadSeconds();
    turbo->Frames(1);
    const double turboOne = ThreadSeconds() - at;
    if (!ok) {
        state.SkipWithError(encode ? "encode failed" : "decode failed");
        return;
    }
    const u32 batch = u32(std::clamp(kBatchSeconds / std::max(oursOne, turboOne), 1.0, 200.0));
    const u64 oursFrom = ours->frames, turboFrom = turbo->frames;
    const double oursBytesFrom = ours->bytes, turboBytesFrom = turbo->bytes;
    g_allocations = 0;
    g_pluginAllocations = 0;
    std::vector<double> ratios, oursTimes, turboTimes;
    for (auto _ : state) {
        const bool oursFirst = ratios.size() % 2 == 0;
        double t[2] = {0, 0};  // ours, libjpeg-turbo: per frame
        bool done = true;
        for (int pass = 0; pass < 2 && done; ++pass) {
            const int side = (pass == 0) == oursFirst ? 0 : 1;
            Side* s = side == 0 ? ours.get() : turbo.get();
            const double a = ThreadSeconds();
            done = s->Frames(batch);
            t[side] = (ThreadSeconds() - a) / batch;
        }
        if (!done) {
            state.SkipWithError(encode ? "encode failed" : "decode failed");
            break;
        }
        state.SetIterationTime(t[0]);
        ratios.push_back(t[0] / t[1]);
        oursTimes.push_back(t[0]);
        turboTimes.push_back(t[1]);
    }
    if (ratios.empty()) return;
    Row r;
    r.dir = dir;
    r.format = format;
    r.oursUs = 1e6 * Median(oursTimes);
    r.turboUs = 1e6 * Median(turboTimes);
    r.ratio = Median(ratios);
    r.minRatio = *std::min_element(ratios.begin(), ratios.end());
    const double oursFrames = double(ours->frames - oursFrom), turboFrames = double(turbo->frames - turboFrom);
    r.allocs = double(g_allocations.load()) / oursFrames;
    r.pluginAllocs = double(g_pluginAllocations.load()) / oursFrames;
    r.oursBytes = (ours->bytes - oursBytesFrom) / oursFrames;
    r.turboBytes = (turbo->bytes - turboBytesFrom) / turboFrames;
    r.swsLevel = level;
    r.resampled = c.resampled ? 1 : 0;
    state.counters["ratio"] = r.ratio;
    state.counters["min_ratio"] = r.minRatio;
    state.counters["turbo_us"] = r.turboUs;
    state.counters["allocs"] = r.allocs;
    state.counters["plugin_allocs"] = r.pluginAllocs;
    state.counters["batch"] = batch;
    if (encode) state.counters["bytes"] = r.oursBytes;
    g_rows.push_back(r);
}

// --- the tables ------------------------------------------------------------------------
const char* const kFormats[] = {"82/525", "76/625", "97/525", "78/525"};

#define ORVU_STRINGIFY2(x) #x
#define ORVU_STRINGIFY(x) ORVU_STRINGIFY2(x)

const char* const kTurboVersion = "libjpeg-turbo " ORVU_STRINGIFY(LIBJPEG_TURBO_VERSION);

// libjpeg-turbo's SIMD at its default: AVX2 where the processor has it.
const char* TurboDefaultLevel() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? "AVX2" : "SSE2";
}

std::string SwsVersion() {
#ifdef ORVU_BENCH_SWSCALE
    return "libswscale " ORVU_STRINGIFY(LIBSWSCALE_VERSION_MAJOR) "." ORVU_STRINGIFY(
        LIBSWSCALE_VERSION_MINOR) "." ORVU_STRINGIFY(LIBSWSCALE_VERSION_MICRO);
#else
    return "";
#endif
}

std::string RowText(const Row& r, const std::string& note) {
    char bytes[64] = "";
    if (r.dir == "encode") std::snprintf(bytes, sizeof bytes, "  bytes %6.0f / %6.0f", r.oursBytes, r.turboBytes);
    char row[320];
    std::snprintf(row, sizeof row, "  %-7s %-7s ours %9.1f us  libjpeg-turbo %9.1f us%s  allocs %.0f  ratio %.2f (min %.2f)%s\n",
                  r.dir.c_str(), r.format.c_str(), r.oursUs, r.turboUs, bytes, r.allocs, r.ratio, r.minRatio,
                  note.c_str());
    return row;
}

// The rows; without libswscale the 352-wide id's rows apart.
void PrintRows(const std::vector<Row>& rows, const std::vector<std::string>& notes) {
    std::string apart;
    bool resampled = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string text = RowText(rows[i], notes[i]);
        if (rows[i].resampled == 0) {
            std::fputs(text.c_str(), stdout);
            continue;
        }
        resampled = true;
        if (kScales)
            std::fputs(text.c_str(), stdout);
        else
            apart += text;
    }
    if (kScales && resampled)
        std::printf("  (78/525: libjpeg-turbo's side scales with libswscale, bicubic 720 -> 352 from planes that\n"
                    "   the SSE2 deinterleave makes, Lanczos 352 -> 720 into planes that the SSE2 interleave packs,\n"
                    "   and copies each decoded line into the other field, as ours writes both)\n");
    if (!apart.empty())
        std::printf("  unequal work (ours resamples 720 <-> 352, libjpeg-turbo's side does not; no libswscale):\n%s",
                    apart.c_str());
}

// libjpeg-turbo's side's UYVY <-> planes per frame of the first 720-wide
// case, SSE2 and plain C (minimum of 20).
void PrintLoopTimes() {
    for (const char* format : kFormats) {
        const Case& c = CaseOf(format);
        if (c.resampled) continue;
        size_t n = 0;
        for (const Field& f : c.fields) n = std::max(n, size_t(f.width) * f.height);
        std::vector<u8> y(n), cb(n / 2), cr(n / 2), uyvy(2 * n);
        double t[4] = {1e9, 1e9, 1e9, 1e9};  // deinterleave SSE2, plain; interleave SSE2, plain
        for (int k = 0; k < 20; ++k)
            for (int which = 0; which < 4; ++which) {
                const double a = ThreadSeconds();
                for (const Field& f : c.fields) {
                    if (which == 0) DeinterleaveSse2(f.uyvy.data(), f.width, f.height, y.data(), cb.data(), cr.data());
                    if (which == 1) Deinterleave(f.uyvy.data(), f.width, f.height, y.data(), cb.data(), cr.data());
                    if (which == 2) InterleaveSse2(f.y.data(), f.cb.data(), f.cr.data(), f.width, f.height, uyvy.data());
                    if (which == 3) Interleave(f.y.data(), f.cb.data(), f.cr.data(), f.width, f.height, uyvy.data());
                }
                benchmark::DoNotOptimize(y.data());
                benchmark::DoNotOptimize(uyvy.data());
                t[which] = std::min(t[which], ThreadSeconds() - a);
            }
        std::printf("  libjpeg-turbo's side, UYVY -> planes + planes -> UYVY per %s frame: SSE2 %.1f + %.1f us"
                    " (plain C loops %.1f + %.1f us, not in the ratios)\n",
                    format, 1e6 * t[0], 1e6 * t[2], 1e6 * t[1], 1e6 * t[3]);
        return;
    }
}

// Rows exchanged between the processes through a file, one per line.
void WriteRows(const char* path, const std::string& table) {
    FILE* f = std::fopen(path, "a");
    if (f == nullptr) return;
    for (const Row& r : g_rows)
        std::fprintf(f, "%s\t%s\t%s\t%.17g\t%.17g\t%.17g\t%.17g\t%.17g\t%.17g\t%.17g\t%.17g\t%s\t%d\n", table.c_str(),
                     r.dir.c_str(), r.format.c_str(), r.oursUs, r.turboUs, r.ratio, r.minRatio, r.allocs,
                     r.pluginAllocs, r.oursBytes, r.turboBytes, r.swsLevel.empty() ? "-" : r.swsLevel.c_str(),
                     r.resampled);
    std::fclose(f);
}

std::vector<std::pair<std::string, Row>> ReadRows(const char* path) {
    std::vector<std::pair<std::string, Row>> rows;
    FILE* f = std::fopen(path, "r");
    if (f == nullptr) return rows;
    char line[512];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        char table[16], dir[16], format[16], level[32];
        Row r;
        if (std::sscanf(line, "%15s %15s %15s %lf %lf %lf %lf %lf %lf %lf %lf %31s %d", table, dir, format, &r.oursUs,
                        &r.turboUs, &r.ratio, &r.minRatio, &r.allocs, &r.pluginAllocs, &r.oursBytes, &r.turboBytes,
                        level, &r.resampled) != 13)
            continue;
        r.dir = dir;
        r.format = format;
        if (std::strcmp(level, "-") != 0) r.swsLevel = level;
        rows.emplace_back(table, r);
    }
    std::fclose(f);
    return rows;
}

// The best-SIMD table: per row the run whose libjpeg-turbo side was faster,
// SSE2 (the SSE2 table's run) or libjpeg-turbo's default: the one with the
// higher ratio, as ours runs the same code in both and so measures each
// libjpeg-turbo side against the same yardstick whatever the machine did
// between the two processes.
void PrintBestTable(const std::vector<std::pair<std::string, Row>>& rows) {
    std::map<std::string, const Row*> atDefault;
    for (const auto& [table, r] : rows)
        if (table == "simd") atDefault[r.dir + " " + r.format] = &r;
    std::vector<Row> best;
    std::vector<std::string> notes;
    for (const auto& [table, r] : rows) {
        if (table != "sse2") continue;
        auto it = atDefault.find(r.dir + " " + r.format);
        if (it == atDefault.end()) continue;
        const bool sse2 = r.ratio >= it->second->ratio;
        const Row& chosen = sse2 ? r : *it->second;
        std::string note = std::string("  [") + (sse2 ? "SSE2" : TurboDefaultLevel());
        if (!chosen.swsLevel.empty()) note += ", libswscale " + chosen.swsLevel;
        best.push_back(chosen);
        notes.push_back(note + "]");
    }
    if (best.empty()) return;
    std::printf("\nbest SIMD: ours (SSE2 classes) / libjpeg-turbo at the faster of its SIMD levels; per row [its level]\n");
    std::printf("  %s (libjpeg API %d): SSE2 (JSIMD_FORCESSE2=1, the SSE2 table's run) or %s (its default on this\n"
                "  processor, a run of its own), whichever was the faster against ours (the higher ratio)",
                kTurboVersion, JPEG_LIB_VERSION, TurboDefaultLevel());
    if (kScales) std::printf(";\n  %s at the fastest of its levels (SSE2, SSE4.2, AVX, AVX2), measured", SwsVersion().c_str());
    std::printf("\n");
    PrintRows(best, notes);
}

int Usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--table=sse2|scalar|best]... [--rounds=N] [Google Benchmark options]\n"
                 "  --table   the tables to run (all three when none is named)\n"
                 "  --rounds  rounds per row (each a batch of ours and one of libjpeg-turbo's), default %d\n"
                 "  e.g. --table=sse2 --benchmark_filter=encode/82/525\n",
                 program, g_rounds);
    return 2;
}

std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char ch : s) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return q + "'";
}

// Runs the tables' processes; prints the best-SIMD table from the rows of
// the SSE2 one and of libjpeg-turbo's default.
int Parent(const char* program, std::vector<std::string> tables, const std::vector<char*>& rest) {
    auto wants = [&](const char* t) { return tables.empty() || std::find(tables.begin(), tables.end(), t) != tables.end(); };
    struct Run {
        const char* table;
        const char* environment;
    };
    std::vector<Run> runs;
    if (wants("sse2") || wants("best")) runs.push_back({"sse2", "JSIMD_FORCESSE2=1"});
    if (wants("scalar")) runs.push_back({"scalar", "JSIMD_FORCESSE2=1 ORVU_TEST_CPU_FEATURES=none"});
    if (wants("best")) runs.push_back({"simd", ""});
    char path[] = "/tmp/orvu-bench-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        std::perror("orvu-bench: mkstemp");
        return 1;
    }
    close(fd);
    int failures = 0;
    for (const Run& r : runs) {
        std::string run = std::string("env -u JSIMD_FORCESSE2 -u JSIMD_FORCEAVX2 -u JSIMD_FORCENONE -u ORVU_TEST_CPU_FEATURES") +
                          " ORVU_BENCH_RESULTS=" + Quoted(path) + " ORVU_BENCH_TABLE=" + r.table + " " + r.environment +
                          " " + Quoted(program) + " --rounds=" + std::to_string(g_rounds);
        for (size_t i = 1; i < rest.size(); ++i) run += " " + Quoted(rest[i]);
        std::fflush(stdout);
        if (std::system(run.c_str()) != 0) ++failures;
    }
    if (wants("best")) PrintBestTable(ReadRows(path));
    std::fflush(stdout);
    unlink(path);
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> tables;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--table=", 0) == 0) {
            const std::string t = a.substr(8);
            if (t != "sse2" && t != "scalar" && t != "best") return Usage(argv[0]);
            tables.push_back(t);
        } else if (a.rfind("--rounds=", 0) == 0) {
            g_rounds = std::atoi(a.c_str() + 9);
            if (g_rounds < 1) return Usage(argv[0]);
        } else {
            rest.push_back(argv[i]);
        }
    }
    const char* mode = std::getenv("ORVU_BENCH_TABLE");
    if (mode == nullptr) return Parent(argv[0], tables, rest);
    const std::string table = mode;
    const char* forced = std::getenv("JSIMD_FORCESSE2");
    const bool forcedSse2 = forced != nullptr && std::strcmp(forced, "1") == 0;
#ifdef ORVU_BENCH_SWSCALE
    if (forcedSse2) {
        av_force_cpu_flags(kSwsSse2);
        g_swsForcedSse2 = true;
    }
#endif
    int benchArgc = int(rest.size());
    benchmark::Initialize(&benchArgc, rest.data());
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
    for (const char* format : kFormats)
        for (const char* dir : {"encode", "decode"})
            benchmark::RegisterBenchmark((std::string(dir) + "/" + format).c_str(),
                                         [dir = std::string(dir), format = std::string(format)](benchmark::State& s) {
                                             Compare(s, dir, format);
                                         })
                ->Unit(benchmark::kMicrosecond)
                ->Iterations(g_rounds)
                ->UseManualTime();
    benchmark::RunSpecifiedBenchmarks();
    if (table != "simd") {
        const char* heading = table == "sse2" ? "SSE2: ours (SSE2 classes) / libjpeg-turbo restricted to SSE2"
                                              : "scalar twins (processor probe reporting no SIMD) / libjpeg-turbo restricted to SSE2";
        std::printf("\n%s; processor time of the thread per frame, median of %d rounds;\n"
                    "  ratio: median of the per-round ratios (minimum beside it); each round a batch of ours and one of\n"
                    "  libjpeg-turbo's, the order alternating\n",
                    heading, g_rounds);
        std::printf("  %s (libjpeg API %d), SIMD: %s", kTurboVersion, JPEG_LIB_VERSION,
                    forcedSse2 ? "SSE2 (JSIMD_FORCESSE2=1)" : TurboDefaultLevel());
        if (kScales) std::printf("; %s (SSE2)", SwsVersion().c_str());
        std::printf("\n");
        PrintLoopTimes();
        PrintRows(g_rows, std::vector<std::string>(g_rows.size()));
    }
    if (const char* path = std::getenv("ORVU_BENCH_RESULTS")) WriteRows(path, table);
    std::fflush(stdout);
    g_cases.clear();
    session.reset();
    benchmark::Shutdown();
    return 0;
}
