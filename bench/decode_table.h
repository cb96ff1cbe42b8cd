// The decode table: every decode combination of a compressed format (id and
// standard) with a host layout, field order, size and raster geometry, set up
// on a fresh codec component of the built plug-in on the stand-in host. Where
// the set-up answers 0, the format's valid frame goes through Process into a
// host buffer of the size the uncompressed format names (guard bytes around
// it), and the picture is compared with the 8-bit YCbCr 4:2:2 decode of the
// same frame at the same field order, size and geometry, converted to the
// layout:
//
//   2.14 YCbCr   luma (256v x 1197 - 4900743) >> 12, chroma
//                (256v x 37449 - 1227067392) >> 17 (v the 8-bit level)
//   split 10-bit the 8-bit picture as the 8-bit lines, the 2-bit plane 0
//                (rows of width / 2 bytes): the 2-bit plane then the 8-bit
//                lines of the whole picture, or of each field block for the
//                orders that store the fields one after the other (4, 8,
//                128, 256; not on the coded raster of a one-field record);
//                nothing after the lines the 8-bit decode writes
//   V210         each component 4v, six pixels in four words, rows of
//                ceil(width / 48) x 128 bytes
//   RGB          Rec. 601 weights on the 8-bit YCbCr samples (studio range
//                in, studio range out): the 8-bit value r; 16-bit 257r;
//                2.14 studio levels (r - 16) x 16384 / 219 (16 -> 0,
//                235 -> 16384); an odd pixel's chroma its pair's or the mean
//                of its pair's and the next pair's
//
// A picture agrees when every YCbCr sample is the formula's value exactly
// (every RGB sample within one 8-bit level of the real-valued result, the
// twins rounding their fixed-point weights differently), and is within
// rounding when every sample is within kRoundingLevels 8-bit levels. Rows the
// 8-bit decode leaves untouched must stay untouched in every layout, and
// rows it writes must be written.
//
// Used by the tool orvu-decode-table (the whole table) and by the suite's
// table test (a set of ids covering every family of records).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "formats/attributes.h"
#include "formats/raster_table.h"
#include "fuzz_frames.h"
#include "plugin/codec_test_support.h"
#include "raster/raster_test_support.h"
#include "stand_in_host.h"

namespace decode_table {

using standin::Ref;

inline constexpr u32 kNotRgb = 2147483647;

// A host layout: the attributes that tell it, and a short name.
struct Layout {
    const char* name;
    u32 colorSpace, componentOrder, chroma, componentType, attr6572968B, attr53CFF8DB;
    bool Rgb() const { return colorSpace == 2; }
};
inline constexpr Layout kLayouts[] = {
    {"yuv8-601-uyvy", 4, 2, 1, 1, 0, kNotRgb},      {"yuv8-601-yuyv", 4, 1, 1, 1, 0, kNotRgb},
    {"yuv8-709-uyvy", 8, 2, 1, 1, 0, kNotRgb},      {"yuv8-709-yuyv", 8, 1, 1, 1, 0, kNotRgb},
    {"yuv214-601-uyvy", 4, 2, 1, 8, 0, kNotRgb},    {"yuv214-601-yuyv", 4, 1, 1, 8, 0, kNotRgb},
    {"yuv214-709-uyvy", 8, 2, 1, 8, 0, kNotRgb},    {"yuv214-709-yuyv", 8, 1, 1, 8, 0, kNotRgb},
    {"split10-601-uyvy", 4, 2, 1, 64, 0, kNotRgb},  {"split10-601-yuyv", 4, 1, 1, 64, 0, kNotRgb},
    {"split10-709-uyvy", 8, 2, 1, 64, 0, kNotRgb},  {"split10-709-yuyv", 8, 1, 1, 64, 0, kNotRgb},
    {"v210-601", 4, 2, 1, 1024, 0, kNotRgb},        {"v210-709", 8, 2, 1, 1024, 0, kNotRgb},
    {"argb8", 2, 4, 4, 1, 1, 1},                     {"bgra8", 2, 8, 4, 1, 1, 1},
    {"argb214", 2, 4, 4, 8, 1, 1},                   {"bgra214", 2, 8, 4, 8, 1, 1},
    {"argb16", 2, 4, 4, 16, 1, 1},                   {"bgra16", 2, 8, 4, 16, 1, 1},
};
inline constexpr u32 kLayoutCount = sizeof kLayouts / sizeof kLayouts[0];
inline constexpr u32 kFieldOrders[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024};
inline constexpr u32 kSizes[] = {1, 2, 4};
inline constexpr u32 kGeometries[] = {1, 2, 4};
// Deviations up to this many 8-bit levels are rounding.
inline constexpr double kRoundingLevels = 2.0;

// One offered compressed format.
struct Record {
    u32 vcId = 0, standard = 0;
    std::string name;
    u32 bufferWidth = 0, storedHeight = 0, fieldCount = 0;
    Ref<IDataFormat> format;  // a copy of the offered format, marked compressed
    // One coded picture of all a frame's lines (the 720-pixel one-picture
    // ids), or one coded field (the single-field ids).
    bool OnePicture() const { return fieldCount == 1 && storedHeight >= 2 * 240; }
    bool OneField() const { return fieldCount == 1 && !OnePicture(); }
};

struct Combination {
    u32 record = 0;  // index into Runner::Records()
    u32 layout = 0;  // index into kLayouts
    u32 fieldOrder = 1, size = 1, geometry = 1;
};

enum class Outcome { Refused, ProcessFailed, GuardsBroken, NoReference, Agrees, WithinRounding, Differs };
inline const char* OutcomeName(Outcome o) {
    switch (o) {
        case Outcome::Refused: return "refused";
        case Outcome::ProcessFailed: return "set-up 0, Process fails";
        case Outcome::GuardsBroken: return "writes outside its buffer";
        case Outcome::NoReference: return "no 8-bit picture to compare with";
        case Outcome::Agrees: return "agrees";
        case Outcome::WithinRounding: return "within rounding";
        case Outcome::Differs: return "differs";
    }
    return "?";
}
inline bool Failing(Outcome o) {
    return o == Outcome::ProcessFailed || o == Outcome::GuardsBroken || o == Outcome::NoReference ||
           o == Outcome::Differs;
}

// What one combination gave.
struct Result {
    u32 setUp = 0, process = 0;
    Outcome outcome = Outcome::Refused;
    // Comparison (Differs, WithinRounding): the largest deviation in 8-bit
    // levels (1e9 for a written / untouched mismatch), samples compared and
    // beyond rounding, rows the 8-bit decode writes that stay untouched and
    // rows it leaves that are written, the first sample beyond rounding.
    double maxLevels = 0;
    u64 samples = 0, beyond = 0;
    u32 rowsUntouched = 0, rowsExtra = 0;
    std::string first;
    // The 8-bit decode compared with, when it is missing.
    u32 referenceSetUp = 0, referenceProcess = 0;
    std::string Describe() const;
};

inline std::string Result::Describe() const {
    char text[320];
    switch (outcome) {
        case Outcome::Refused: std::snprintf(text, sizeof text, "set-up %u", setUp); break;
        case Outcome::ProcessFailed:
            std::snprintf(text, sizeof text, "set-up 0, Process %u", process);
            break;
        case Outcome::GuardsBroken: std::snprintf(text, sizeof text, "set-up 0, Process %u, guard bytes changed", process); break;
        case Outcome::NoReference:
            std::snprintf(text, sizeof text, "set-up 0, Process 0, no 8-bit picture (its set-up %u, Process %u)",
                          referenceSetUp, referenceProcess);
            break;
        case Outcome::Agrees: std::snprintf(text, sizeof text, "set-up 0, Process 0, agrees"); break;
        case Outcome::WithinRounding:
            std::snprintf(text, sizeof text, "set-up 0, Process 0, within rounding (max %.2f levels)", maxLevels);
            break;
        case Outcome::Differs: {
            char levels[32];
            if (maxLevels >= 1e9)
                std::snprintf(levels, sizeof levels, "written/untouched");
            else
                std::snprintf(levels, sizeof levels, "%.2f levels", maxLevels);
            std::snprintf(text, sizeof text,
                          "set-up 0, Process 0, differs (max %s, %.1f%% of %llu samples beyond %.0f levels, rows "
                          "untouched %u, rows written beyond the 8-bit picture %u; first %s)",
                          levels, samples ? 100.0 * double(beyond) / double(samples) : 0.0,
                          static_cast<unsigned long long>(samples), kRoundingLevels, rowsUntouched, rowsExtra,
                          first.c_str());
            break;
        }
    }
    return text;
}

// The host picture a format names: width, lines, row bytes and bytes.
struct PictureSize {
    u32 width = 0, lines = 0, rowBytes = 0;
    u64 bytes = 0;
};

inline u32 V210RowBytes(u32 width) { return (width + 47) / 48 * 128; }

// Active lines only (geometry 1), with the extra lines (2: per field, or
// once for the orders 64 to 256 of one frame), or the coded raster's width
// and lines (4); a split ten-bit picture adds its 2-bit plane.
inline PictureSize HostPictureSize(const Record& rec, const Layout& l, u32 fieldOrder, u32 size, u32 geometry) {
    PictureSize p;
    const RasterInfo_t* raster = nullptr;
    for (const RasterInfo_t& r : RasterTable)
        if (r.signalStandard == rec.standard && r.resolution == size && r.fieldOrder == fieldOrder) raster = &r;
    if (raster == nullptr) return p;
    u64 width = raster->width;
    u64 lines = u64(raster->lines) * raster->fieldCount;
    if (geometry == 2) lines += u64(raster->extraLines) * (fieldOrder >= 64 && fieldOrder <= 256 ? 1 : raster->fieldCount);
    if (geometry == 4) {
        width = rec.bufferWidth / size;
        lines = u64(rec.storedHeight) * rec.fieldCount / size;
    }
    u64 row;
    if (l.componentType == 1024)
        row = V210RowBytes(u32(width));
    else if (l.Rgb())
        row = width * (l.componentType == 1 ? 4 : 8);
    else
        row = width * (l.componentType == 8 ? 4 : 2);
    p.width = u32(width);
    p.lines = u32(lines);
    p.rowBytes = u32(row);
    p.bytes = row * lines + (l.componentType == 64 ? (width / 2) * lines : 0);
    return p;
}

// --- the layouts' samples from 8-bit levels -----------------------------------------

inline i32 Luma2_14(u32 v) { return i16(u16((u32(v) * 256u * 1197u - 4900743u) >> 12)); }
inline i32 Chroma2_14(u32 v) { return i16(u16(u32(i32(u32(v) * 256u * 37449u - 1227067392u) >> 17))); }
inline double Rgb2_14(double level) { return (level - 16.0) * 16384.0 / 219.0; }

namespace detail {

inline u16 Word(const u8* p) { return u16(p[0] | (p[1] << 8)); }
inline u32 Word32(const u8* p) { return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24); }
inline bool AllFill(const u8* p, u32 n, u8 fill) {
    for (u32 i = 0; i < n; ++i)
        if (p[i] != fill) return false;
    return true;
}

// Tally of one comparison.
struct Tally {
    Result* r;
    std::vector<bool> rowBad, rowUntouched, rowExtra;
    void Sample(u32 row, double levels, const char* what, u32 x, double got, double want) {
        ++r->samples;
        if (levels > r->maxLevels) r->maxLevels = levels;
        if (levels <= kRoundingLevels) return;
        ++r->beyond;
        rowBad[row] = true;
        if (r->first.empty()) {
            char t[128];
            std::snprintf(t, sizeof t, "row %u %s %u: %.0f, want %.1f", row, what, x, got, want);
            r->first = t;
        }
    }
    void Mismatch(u32 row, const char* what, u32 x, const char* how) {
        const bool first = r->first.empty();
        Sample(row, 1e9, what, x, -1, 0);
        if (first) r->first = "row " + std::to_string(row) + " " + what + " " + std::to_string(x) + " " + how;
    }
    void Untouched(u32 row, const char* what, u32 x) {
        rowUntouched[row] = true;
        Mismatch(row, what, x, "untouched");
    }
    void Extra(u32 row, const char* what, u32 x) {
        rowExtra[row] = true;
        Mismatch(row, what, x, "written where the 8-bit picture is not");
    }
};

}  // namespace detail

// Compares a picture of a YCbCr layout (2.14, split ten-bit, V210) with the
// 8-bit picture of the same component order: `a` and `b` the 8-bit decode
// over two different fills (bytes that agree were written), `wide` the
// layout's picture over `fill`. Sets the comparison fields of *r; returns
// true when every sample is the formula's value exactly.
inline bool CompareYcbcr(const Layout& l, const PictureSize& ps, bool twoBlocks, const std::vector<u8>& a,
                         const std::vector<u8>& b, const std::vector<u8>& wide, u8 fill, Result* r) {
    using namespace detail;
    const u32 W = ps.width, L = ps.lines, P8 = 2 * W;
    Tally t{r, std::vector<bool>(L), std::vector<bool>(L), std::vector<bool>(L)};
    bool exact = true;
    // The split planes hold the lines the picture has: up to the last line
    // the 8-bit decode writes (one field of a two-field buffer at the
    // one-field orders of the coded raster).
    u32 lines = 0;
    for (u32 y = 0; y < L; ++y)
        for (u32 k = 0; k < P8 && u64(y) * P8 + k < a.size(); ++k)
            if (a[u64(y) * P8 + k] == b[u64(y) * P8 + k]) {
                lines = y + 1;
                break;
            }
    const bool blocks = twoBlocks;
    const bool lumaOdd = l.componentOrder == 2;
    for (u32 y = 0; y < L; ++y) {
        // Split ten-bit: where this row's two planes lie.
        u64 plane8 = 0, plane2 = 0;
        if (l.componentType == 64) {
            const u64 P = P8, Q = P8 / 4;
            if (blocks) {
                const u64 half = lines / 2, block = y < half ? 0 : 1, j = y - block * half;
                const u64 start = block * half * (P + Q);
                plane2 = start + j * Q;
                plane8 = start + half * Q + j * P;
            } else {
                plane2 = u64(y) * Q;
                plane8 = u64(lines) * Q + u64(y) * P;
            }
        }
        if (l.componentType == 64 && y >= lines) break;  // the tail, below
        for (u32 k = 0; k < P8; ++k) {
            const u64 at = u64(y) * P8 + k;
            if (at >= a.size()) break;
            const bool written = a[at] == b[at];
            const u32 v = a[at];
            const bool luma = (k % 2 == 1) == lumaOdd;
            const char* what = luma ? "luma" : "chroma";
            double got = 0, want = 0, perLevel = 4;
            bool untouched = false;
            switch (l.componentType) {
                case 8: {
                    const u8* p = wide.data() + u64(y) * ps.rowBytes + 2 * k;
                    untouched = AllFill(p, 2, fill);
                    got = i16(Word(p));
                    want = luma ? Luma2_14(v) : Chroma2_14(v);
                    perLevel = luma ? 256.0 * 1197 / 4096 : 256.0 * 37449 / 131072;
                    break;
                }
                case 64: {
                    const u8 high = wide[plane8 + k], low2 = wide[plane2 + k / 4];
                    untouched = high == fill && low2 == fill;
                    got = 4.0 * high + ((low2 >> (2 * (k % 4))) & 3);
                    want = 4.0 * v;
                    break;
                }
                case 1024: {
                    const u8* p = wide.data() + u64(y) * ps.rowBytes + (k / 3) * 4;
                    untouched = AllFill(p, 4, fill);
                    got = (Word32(p) >> (10 * (k % 3))) & 1023;
                    want = 4.0 * v;
                    break;
                }
                default: return false;
            }
            if (!written) {
                if (!untouched) t.Extra(y, what, k), exact = false;
                continue;
            }
            if (untouched) {
                t.Untouched(y, what, k), exact = false;
                continue;
            }
            if (got != want) exact = false;
            t.Sample(y, std::fabs(got - want) / perLevel, what, k, got, want);
        }
    }
    if (l.componentType == 64) {
        // Nothing is written after the picture's planes.
        const u64 end = u64(lines) * (P8 + P8 / 4);
        for (u64 i = end; i < wide.size(); ++i)
            if (wide[i] != fill) {
                const u32 row = u32(std::min<u64>(L - 1, i / (P8 + P8 / 4)));
                t.Extra(row, "byte", u32(i - end));
                exact = false;
                i = end + (i - end) / P8 * P8 + P8 - 1;  // one per row's worth of bytes
            }
    }
    for (u32 y = 0; y < L; ++y) {
        r->rowsUntouched += t.rowUntouched[y];
        r->rowsExtra += t.rowExtra[y];
    }
    return exact;
}

// Compares an RGB picture with the 8-bit YCbCr Rec. 601 picture in Cb Y0 Cr
// Y1 order (`a`, `b` over two fills). Returns true when every sample is
// within one 8-bit level.
inline bool CompareRgb(const Layout& l, const PictureSize& ps, const std::vector<u8>& a, const std::vector<u8>& b,
                       const std::vector<u8>& wide, u8 fill, Result* r) {
    using namespace detail;
    const u32 W = ps.width, L = ps.lines, P8 = 2 * W;
    const u32 bytes = l.componentType == 1 ? 1 : 2;
    const double perLevel = l.componentType == 1 ? 1.0 : l.componentType == 16 ? 257.0 : 16384.0 / 219.0;
    const double alphaFull = l.componentType == 1 ? 255 : l.componentType == 16 ? 65535 : 16384;
    // Component positions in a pixel: alpha, R, G, B.
    const u32 pos[4] = {l.componentOrder == 4 ? 0u : 3u, l.componentOrder == 4 ? 1u : 2u, l.componentOrder == 4 ? 2u : 1u,
                        l.componentOrder == 4 ? 3u : 0u};
    static const char* const kNames[4] = {"alpha", "R", "G", "B"};
    Tally t{r, std::vector<bool>(L), std::vector<bool>(L), std::vector<bool>(L)};
    bool close = true;
    auto value = [&](const u8* p) -> double {
        if (bytes == 1) return p[0];
        const u16 w = Word(p);
        return l.componentType == 8 ? double(i16(w)) : double(w);
    };
    auto mapLevel = [&](double level) {
        level = std::min(255.0, std::max(0.0, level));
        return l.componentType == 1 ? level : l.componentType == 16 ? 257.0 * level : Rgb2_14(level);
    };
    for (u32 y = 0; y < L; ++y) {
        const u64 row8 = u64(y) * P8;
        if (row8 + P8 > a.size()) break;
        for (u32 x = 0; x < W; ++x) {
            const u64 pair = row8 + 4 * u64(x / 2);
            const u64 yAt = pair + 1 + 2 * (x % 2);
            const bool written = a[pair] == b[pair] && a[pair + 2] == b[pair + 2] && a[yAt] == b[yAt];
            const u8* px = wide.data() + u64(y) * ps.rowBytes + u64(x) * 4 * bytes;
            const bool untouched = AllFill(px, 4 * bytes, fill);
            if (!written) {
                if (!untouched) t.Extra(y, "pixel", x), close = false;
                continue;
            }
            if (untouched) {
                t.Untouched(y, "pixel", x), close = false;
                continue;
            }
            // The chroma the pixel may take: its pair's, and for an odd
            // pixel the mean with the next pair's.
            struct Chroma {
                double cb, cr;
            };
            Chroma options[2] = {{double(a[pair]), double(a[pair + 2])}, {0, 0}};
            u32 count = 1;
            if (x % 2 == 1 && x + 1 < W && a[pair + 4] == b[pair + 4] && a[pair + 6] == b[pair + 6])
                options[count++] = {(a[pair] + a[pair + 4]) / 2.0, (a[pair + 2] + a[pair + 6]) / 2.0};
            const double luma = a[yAt];
            double best = 1e18, bestWant[4] = {}, got[4];
            for (u32 c = 0; c < 4; ++c) got[c] = value(px + pos[c] * bytes);
            for (u32 o = 0; o < count; ++o) {
                const double cb = options[o].cb - 128, cr = options[o].cr - 128;
                const double want[4] = {0, mapLevel(luma + 22458.0 / 16384 * cr),
                                        mapLevel(luma - 5512.0 / 16384 * cb - 11439.0 / 16384 * cr),
                                        mapLevel(luma + 28384.0 / 16384 * cb)};
                double worst = 0;
                for (u32 c = 1; c < 4; ++c) worst = std::max(worst, std::fabs(got[c] - want[c]) / perLevel);
                if (worst < best) {
                    best = worst;
                    std::copy(want, want + 4, bestWant);
                }
            }
            for (u32 c = 1; c < 4; ++c) {
                const double levels = std::fabs(got[c] - bestWant[c]) / perLevel;
                if (levels > 1.0) close = false;
                t.Sample(y, levels, kNames[c], x, got[c], bestWant[c]);
            }
            // Alpha: opaque or 0, as the formatters of each family write it.
            const bool alphaOk = got[0] == 0 || got[0] == alphaFull;
            if (!alphaOk) close = false;
            t.Sample(y, alphaOk ? 0.0 : 1e9, kNames[0], x, got[0], alphaFull);
        }
    }
    for (u32 y = 0; y < L; ++y) {
        r->rowsUntouched += t.rowUntouched[y];
        r->rowsExtra += t.rowExtra[y];
    }
    return close;
}

// Whether a split ten-bit picture is two field blocks (each its 2-bit plane,
// then its 8-bit lines): the orders that store the fields one after the
// other, except on the coded raster of a single-field record, which is
// decoded as one picture.
inline bool TwoSplitBlocks(const Record& rec, const Combination& c) {
    const bool blockOrder = c.fieldOrder == 4 || c.fieldOrder == 8 || c.fieldOrder == 128 || c.fieldOrder == 256;
    return blockOrder && !(c.geometry == 4 && rec.OneField());
}

// Runs combinations on components of the plug-in that `factory` makes.
class Runner {
public:
    static constexpr u8 kFillA = 0x3C, kFillB = 0xC3;

    Runner(standin::StandInHost& host, ITLKClassFactory* factory) : host_(host), factory_(factory) {
        Ref<ICodec> codec = NewComponent();
        if (!codec) return;
        Ref<IDataFormat> format;
        for (int i = 0; i < 200; ++i) {
            IDataFormat* io = format.Get();
            if (codec->GetDataFormats(&io) != 0) break;
            if (!format) format.Reset(io);
            Record rec;
            rec.format.Reset(format->Clone());
            rec.format->SetTypedProperty(DFA_IsCompressed, tlkTrue);
            tlk_ulong v = 0;
            DF_SignalStandard_t s = DF_SignalStandard_t(0);
            format->GetTypedProperty(DFA_VcId, &v);
            rec.vcId = v;
            format->GetTypedProperty(DFA_SignalStandard, &s);
            rec.standard = u32(s);
            v = 0;
            format->GetTypedProperty(DFA_BufferWidth, &v);
            rec.bufferWidth = v;
            v = 0;
            format->GetTypedProperty(DFA_StoredHeight, &v);
            rec.storedHeight = v;
            v = 0;
            format->GetTypedProperty(DFA_FieldCount, &v);
            rec.fieldCount = v;
            records_.push_back(std::move(rec));
        }
    }
    ~Runner() {
        references_.clear();
        records_.clear();
    }

    const std::vector<Record>& Records() const { return records_; }
    // The index of an id and standard's record; -1 when it is not offered.
    int Find(u32 vcId, u32 standard) const {
        for (size_t i = 0; i < records_.size(); ++i)
            if (records_[i].vcId == vcId && records_[i].standard == standard) return int(i);
        return -1;
    }
    static std::string Label(const Record& r) {
        return std::to_string(r.vcId) + "/" + (r.standard == 2 ? "525" : r.standard == 8 ? "625" : "?");
    }
    std::string Label(const Combination& c) const {
        char t[160];
        std::snprintf(t, sizeof t, "%s %s order %u size %u geometry %u", Label(records_[c.record]).c_str(),
                      kLayouts[c.layout].name, c.fieldOrder, c.size, c.geometry);
        return t;
    }

    Result Run(const Combination& c) {
        Result r;
        const Record& rec = records_[c.record];
        const Layout& l = kLayouts[c.layout];
        std::vector<u8> picture;
        bool guards = true;
        r.setUp = Decode(rec, l, c, kFillA, &r.process, &picture, &guards);
        if (r.setUp != 0) return r;
        if (r.process != 0) {
            r.outcome = guards ? Outcome::ProcessFailed : Outcome::GuardsBroken;
            return r;
        }
        if (!guards) {
            r.outcome = Outcome::GuardsBroken;
            return r;
        }
        // The 8-bit picture it is compared with.
        const Layout reference{"", l.Rgb() ? 4u : l.colorSpace, l.Rgb() || l.componentType == 1024 ? 2u : l.componentOrder, 1,
                               1, 0, kNotRgb};
        const Reference& ref = ReferenceFor(rec, reference, c);
        r.referenceSetUp = ref.setUp;
        r.referenceProcess = ref.process;
        if (ref.setUp != 0 || ref.process != 0 || !ref.guards) {
            r.outcome = Outcome::NoReference;
            return r;
        }
        const PictureSize ps = HostPictureSize(rec, l, c.fieldOrder, c.size, c.geometry);
        bool best;
        if (l.componentType == 1 && !l.Rgb()) {
            // The 8-bit layouts are the reference; each must write something.
            best = true;
            bool any = false;
            for (size_t i = 0; i < ref.a.size() && !any; ++i) any = ref.a[i] == ref.b[i];
            if (!any) {
                r.outcome = Outcome::Differs;
                r.maxLevels = 1e9;
                r.first = "nothing written";
                return r;
            }
        } else if (l.Rgb()) {
            best = CompareRgb(l, ps, ref.a, ref.b, picture, kFillA, &r);
        } else {
            best = CompareYcbcr(l, ps, TwoSplitBlocks(rec, c), ref.a, ref.b, picture, kFillA, &r);
        }
        r.outcome = best ? Outcome::Agrees : r.beyond == 0 ? Outcome::WithinRounding : Outcome::Differs;
        return r;
    }

private:
    struct Reference {
        u32 setUp = 0, process = 0;
        bool guards = true;
        std::vector<u8> a, b;  // over kFillA and kFillB
    };

    Ref<ICodec> NewComponent() {
        Ref<ICodec> codec;
        if (factory_ == nullptr ||
            factory_->CreateInstance(host_.Host(), nullptr, IID_ICodec, codec.OutVoid()) != TLK_OK)
            codec.Reset();
        return codec;
    }

    const std::vector<u8>& FrameOf(const Record& rec) {
        auto key = std::make_pair(rec.vcId, rec.standard);
        auto it = frames_.find(key);
        if (it == frames_.end()) it = frames_.emplace(key, fuzz_frames::ValidFrame(rec.vcId, rec.standard, false)).first;
        return it->second;
    }

    // A set-up on a fresh component and, when it answers 0, the frame into
    // a guarded picture over `fill`.
    u32 Decode(const Record& rec, const Layout& l, const Combination& c, u8 fill, u32* process,
               std::vector<u8>* picture, bool* guards) {
        *process = 0;
        *guards = true;
        Ref<ICodec> component = NewComponent();
        if (!component) return 0xFFFFFFFFu;
        codec_test::Uncompressed u;
        u.colorSpace = l.colorSpace;
        u.componentOrder = l.componentOrder;
        u.chromaSubSampling = l.chroma;
        u.resolution = c.size;
        u.signalStandard = rec.standard;
        u.componentType = l.componentType;
        u.fieldOrder = c.fieldOrder;
        u.rasterGeometry = c.geometry;
        u.attr6572968B = l.attr6572968B;
        u.attr53CFF8DB = l.attr53CFF8DB;
        Ref<IDataFormat> uncompressed(codec_test::NewUncompressedFormat(host_, u));
        Ref<IDataFormat> compressed(rec.format->Clone());
        const u32 setUp = component->SetInputOutputDataFormats(compressed.Get(), uncompressed.Get());
        if (setUp != 0) return setUp;
        const std::vector<u8>& frame = FrameOf(rec);
        const PictureSize ps = HostPictureSize(rec, l, c.fieldOrder, c.size, c.geometry);
        raster_test::GuardedBuffer in(frame.size(), 0), out(size_t(ps.bytes), fill);
        if (!frame.empty()) std::memcpy(in.data(), frame.data(), frame.size());
        Ref<IBuffer> inBuffer(host_.NewMemoryBuffer(in.data(), u32(frame.size()), 0, 0));
        Ref<IBuffer> outBuffer(host_.NewMemoryBuffer(out.data(), u32(ps.bytes), 0, 0));
        outBuffer->SetTypedProperty(BDA_A6D702CF, tlkFalse);
        *process = component->Process(inBuffer.Get(), outBuffer.Get());
        *guards = in.GuardsIntact() && out.GuardsIntact() &&
                  (frame.empty() || std::memcmp(in.data(), frame.data(), frame.size()) == 0);
        picture->assign(out.data(), out.data() + ps.bytes);
        return 0;
    }

    const Reference& ReferenceFor(const Record& rec, const Layout& l, const Combination& c) {
        const auto place = std::make_tuple(c.record, c.fieldOrder, c.size, c.geometry);
        if (place != place_) {
            references_.clear();
            place_ = place;
        }
        const u32 key = l.colorSpace * 16 + l.componentOrder;
        auto it = references_.find(key);
        if (it != references_.end()) return it->second;
        Reference ref;
        ref.setUp = Decode(rec, l, c, kFillA, &ref.process, &ref.a, &ref.guards);
        if (ref.setUp == 0 && ref.process == 0 && ref.guards) {
            u32 process = 0;
            bool guards = true;
            Decode(rec, l, c, kFillB, &process, &ref.b, &guards);
            if (process != 0 || !guards || ref.b.size() != ref.a.size()) ref.guards = false;
        }
        return references_.emplace(key, std::move(ref)).first->second;
    }

    standin::StandInHost& host_;
    ITLKClassFactory* factory_;
    std::vector<Record> records_;
    std::map<std::pair<u32, u32>, std::vector<u8>> frames_;
    std::tuple<u32, u32, u32, u32> place_{~0u, 0, 0, 0};
    std::map<u32, Reference> references_;
};

// Every combination of one record, layouts innermost (so that the 8-bit
// pictures are decoded once per place).
inline std::vector<Combination> CombinationsOf(u32 record, const std::vector<u32>& layouts) {
    std::vector<Combination> all;
    for (u32 order : kFieldOrders)
        for (u32 size : kSizes)
            for (u32 geometry : kGeometries)
                for (u32 l : layouts) all.push_back({record, l, order, size, geometry});
    return all;
}

inline std::vector<u32> AllLayouts() {
    std::vector<u32> l;
    for (u32 i = 0; i < kLayoutCount; ++i) l.push_back(i);
    return l;
}

}  // namespace decode_table
