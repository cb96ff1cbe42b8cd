// orvu-bench: per-frame encode and decode through the plug-in's exports and
// Process, beside libjpeg-turbo doing the same coding work on the same
// fields: 4:2:2 planar data in and out (jpeg_write_raw_data /
// jpeg_read_raw_data), the quantiser tables our encoder chose for the
// frame, the standard Huffman tables, the islow DCT.
//
//   build/orvu-bench [Google Benchmark options]
//
// After the benchmarks it prints one line per format and direction with
// both times and the ratio ours / libjpeg-turbo, then runs itself once more
// with the processor probe reporting no SIMD (ORVU_TEST_CPU_FEATURES=none)
// for the scalar twins' row. Heap allocations inside Process are counted
// per frame after the set-up (the "allocs" counter).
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

struct Field {
    std::vector<u8> bytes;          // our field as coded
    u32 width = 0, height = 0;      // coded raster
    unsigned luma[64], chroma[64];  // its quantisers, natural order
    std::vector<u8> y, cb, cr;      // the field's planes, 4:2:2
};

// One benchmarked format: the session set up for it, the host picture, our
// coded frame and its fields as planes.
struct Case {
    std::string format;
    const OfferedFormat* offered = nullptr;
    HostPicture picture;
    std::vector<u8> host;    // the test picture in the host layout
    std::vector<u8> coded;   // one frame as our encoder wrote it
    std::vector<Field> fields;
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
    u32 written = 0;
    if (g_session->SetUpEncode(f, p) != 0 ||
        g_session->Encode(c->host.data(), p.frameBytes, c->coded.data(), kCapacity, &written) != 0) {
        std::fprintf(stderr, "orvu-bench: %s: encode failed\n%s", c->format.c_str(), g_session->DebugLog().c_str());
        return false;
    }
    c->coded.resize(written);
    u32 at = 0;
    for (u32 k = 0; k < f.fieldCount; ++k) {
        Field field;
        const u8* b = c->coded.data() + at;
        const u32 size = Be32(b + 12);
        field.bytes.assign(b, b + size);
        field.height = Be16(b + 648);
        field.width = Be16(b + 650);
        for (int i = 0; i < 64; ++i) {
            field.luma[kZigZag[i]] = b[94 + i];
            field.chroma[kZigZag[i]] = b[159 + i];
        }
        PlanesOf(&field);
        c->fields.push_back(std::move(field));
        at += size;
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

void OursEncode(benchmark::State& state, std::string format) {
    Case& c = CaseOf(format);
    const HostPicture& p = c.picture;
    std::vector<u8> out(kCapacity);
    if (g_session->SetUpEncode(*c.offered, p) != 0) {
        state.SkipWithError("set-up failed");
        return;
    }
    u32 written = 0;
    g_session->Encode(c.host.data(), p.frameBytes, out.data(), kCapacity, &written);  // first frame
    g_allocations = 0;
    g_pluginAllocations = 0;
    u64 frames = 0;
    for (auto _ : state) {
        g_counting = true;
        const u32 r = g_session->Encode(c.host.data(), p.frameBytes, out.data(), kCapacity, &written);
        g_counting = false;
        if (r != 0) {
            state.SkipWithError("encode failed");
            break;
        }
        ++frames;
    }
    Allocations(state, frames);
    state.counters["bytes"] = written;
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

// --- libjpeg-turbo ---------------------------------------------------------------
void TurboEncode(benchmark::State& state, std::string format) {
    Case& c = CaseOf(format);
    std::vector<u8> out(kCapacity);
    jpeg_compress_struct e;
    jpeg_error_mgr err;
    e.err = jpeg_std_error(&err);
    jpeg_create_compress(&e);
    u64 bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (Field& f : c.fields) {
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
            for (int k = 1; k < 3; ++k) {
                e.comp_info[k].h_samp_factor = 1;
                e.comp_info[k].v_samp_factor = 1;
            }
            jpeg_add_quant_table(&e, 0, f.luma, 100, TRUE);
            jpeg_add_quant_table(&e, 1, f.chroma, 100, TRUE);
            jpeg_start_compress(&e, TRUE);
            const u32 w = f.width, cw = w / 2;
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
            bytes += size;
        }
    }
    jpeg_destroy_compress(&e);
    state.counters["bytes"] = double(bytes);
}

void TurboDecode(benchmark::State& state, std::string format) {
    Case& c = CaseOf(format);
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    std::vector<std::vector<u8>> y(c.fields.size()), cb(c.fields.size()), cr(c.fields.size());
    for (size_t k = 0; k < c.fields.size(); ++k) {
        y[k].resize(c.fields[k].y.size());
        cb[k].resize(c.fields[k].cb.size());
        cr[k].resize(c.fields[k].cr.size());
    }
    for (auto _ : state) {
        for (size_t k = 0; k < c.fields.size(); ++k) {
            Field& f = c.fields[k];
            jpeg_mem_src(&d, f.bytes.data(), static_cast<unsigned long>(f.bytes.size()));
            jpeg_read_header(&d, TRUE);
            d.raw_data_out = TRUE;
            d.dct_method = JDCT_ISLOW;
            jpeg_start_decompress(&d);
            const u32 w = f.width, cw = w / 2;
            while (d.output_scanline < f.height) {
                const u32 top = d.output_scanline;
                JSAMPROW ry[8], rcb[8], rcr[8];
                for (u32 i = 0; i < 8; ++i) {
                    ry[i] = y[k].data() + size_t(top + i) * w;
                    rcb[i] = cb[k].data() + size_t(top + i) * cw;
                    rcr[i] = cr[k].data() + size_t(top + i) * cw;
                }
                JSAMPARRAY planes[3] = {ry, rcb, rcr};
                jpeg_read_raw_data(&d, planes, 8);
            }
            jpeg_finish_decompress(&d);
        }
        benchmark::DoNotOptimize(y[0].data());
    }
    jpeg_destroy_decompress(&d);
}

// Collects the time per iteration of every run for the ratio table.
class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration)
                times[r.benchmark_name()] = r.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

const char* const kFormats[] = {"82/525", "76/625", "97/525", "78/525"};

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    benchmark::Initialize(&argc, argv);
    const char* features = std::getenv("ORVU_TEST_CPU_FEATURES");
    const bool scalarRow = features != nullptr && std::strcmp(features, "none") == 0;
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
        benchmark::RegisterBenchmark(("encode/ours/" + f).c_str(), OursEncode, f)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("encode/libjpeg-turbo/" + f).c_str(), TurboEncode, f)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("decode/ours/" + f).c_str(), OursDecode, f)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("decode/libjpeg-turbo/" + f).c_str(), TurboDecode, f)->Unit(benchmark::kMicrosecond);
    }
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    std::printf("\n%s: processor time per frame, ours / libjpeg-turbo\n",
                scalarRow ? "scalar twins (processor probe reporting no SIMD)" : "SSE2");
    for (const char* format : kFormats)
        for (const char* dir : {"encode", "decode"}) {
            const std::string f = format;
            auto ours = collector.times.find(std::string(dir) + "/ours/" + f);
            auto turbo = collector.times.find(std::string(dir) + "/libjpeg-turbo/" + f);
            if (ours == collector.times.end() || turbo == collector.times.end()) continue;
            std::printf("  %-7s %-7s ours %9.1f us  libjpeg-turbo %9.1f us  ratio %.2f\n", dir, format,
                        ours->second, turbo->second, ours->second / turbo->second);
        }
    std::fflush(stdout);
    g_cases.clear();
    session.reset();
    benchmark::Shutdown();
    if (scalarRow || features != nullptr) return 0;
    // The scalar twins' row: the probe is read once per process.
    std::string again = "ORVU_TEST_CPU_FEATURES=none '" + std::string(argv[0]) + "'";
    for (const std::string& a : arguments) again += " '" + a + "'";
    return std::system(again.c_str()) == 0 ? 0 : 1;
}
