// Helpers of the decoder tests: an engine set up for decoding one
// resolution, output buffers with guard bytes, YCbCr test pictures, and
// (where the build links libjpeg) fields coded and decoded by libjpeg.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "formats/accepted_formats.h"
#include "formats/comp_info.h"
#include "jpeg/jpeg_engine.h"
#include "jpeg/jpeg_stored_headers.h"
#include "jpeg_test_support.h"
#include "plugin/orvu_jpeg_codec.h"
#include "platform/cpu_features.h"
#include "transform/dct/dct_tables.h"
#include "transform/processor_features.h"

#if ORVU_TEST_HAVE_LIBJPEG
#include <jpeglib.h>
#endif

namespace jpeg_decode_test {

// Packed 8-bit YCbCr 4:2:2 (Y0 Cb Y1 Cr), Rec. 601, at a size.
inline UncompressedFormat_t Yuv8Format(u32 standard, u32 fieldOrder, u32 resolution = 1) {
    UncompressedFormat_t f = jpeg_test::Yuv8Format(standard, fieldOrder);
    f.resolution = resolution;
    return f;
}

// An implementor set up for decoding one resolution at a size (its
// Initialize: the id's rasters, the decode set-up, the stored header or
// header-reading mode).
struct DecodeEngine {
    OrvuJPEGCodec codec;
    UncompressedFormat_t format{};
    // The engine's tests feed fields smaller than their set-up raster (a few
    // MCUs reach the scan decoders): they decode into its top-left corner.
    DecodeEngine() {
        codec.CreateEngine();
        codec.engine->partialFramesForTest = 1;
    }
    CJpegEngine& e() { return *codec.engine; }

    i32 Setup(u32 id, u32 standard, u32 hostFieldOrder, u32 resolution = 1) {
        return Setup(id, Yuv8Format(standard, hostFieldOrder, resolution));
    }
    i32 Setup(u32 id, const UncompressedFormat_t& f) {
        format = f;
        const CompInfo_t* record = FindCompInfoRecord(id, f.signalStandard);
        if (record == nullptr) return 1000;
        return codec.Initialize(&format, record, 2);
    }
};

using GuardedOutput = jpeg_test::GuardedBuffer;

// A YCbCr 4:2:2 picture as three planes (chroma at half width).
struct Planes {
    u32 width = 0, lines = 0;
    std::vector<u8> y, cb, cr;
};

// Smooth gradients, hard edges and a band of noise.
inline Planes TestPlanes(u32 width, u32 lines, u32 seed = 1) {
    Planes p;
    p.width = width;
    p.lines = lines;
    p.y.resize(std::size_t(width) * lines);
    p.cb.resize(std::size_t(width / 2) * lines);
    p.cr.resize(std::size_t(width / 2) * lines);
    std::mt19937 rng(seed);
    for (u32 r = 0; r < lines; ++r)
        for (u32 x = 0; x < width; ++x) {
            u32 Y, cb, cr;
            if (r < lines / 3) {
                Y = 16 + (x * 200) / width + (r % 7);
                cb = 64 + (r * 128) / lines;
                cr = 200 - (x * 100) / width;
            } else if (r < 2 * lines / 3) {
                const bool on = ((x / 8) + (r / 8) + seed) % 2 == 0;
                Y = on ? 235 : 20;
                cb = on ? 90 : 160;
                cr = on ? 170 : 100;
            } else {
                Y = 128 + rng() % 81 - 40;
                cb = 128 + rng() % 41 - 20;
                cr = 128 + rng() % 41 - 20;
            }
            p.y[std::size_t(r) * width + x] = static_cast<u8>(Y);
            if (x % 2 == 0) {
                p.cb[std::size_t(r) * (width / 2) + x / 2] = static_cast<u8>(cb);
                p.cr[std::size_t(r) * (width / 2) + x / 2] = static_cast<u8>(cr);
            }
        }
    return p;
}

// Natural-order copy of a table given in zig-zag order.
inline void ZigzagToNatural(const u8* zigzag, unsigned* natural) {
    for (u32 k = 0; k < 64; ++k) natural[kZigzagToNatural[k]] = zigzag[k];
}

// The quantisers (zig-zag order) of a stored header: DQT at offset 20.
inline const u8* StoredQuant(u32 id, u32 table) {
    const u8* slot = FindStoredHeader(id);
    return slot == nullptr ? nullptr : slot + 1 + 20 + 5 + 65 * table;
}

inline u32 Big32(const u8* p) { return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | u32(p[3]); }
inline void PutBig32(u8* p, u32 v) {
    p[0] = u8(v >> 24);
    p[1] = u8(v >> 16);
    p[2] = u8(v >> 8);
    p[3] = u8(v);
}

// Offset just past the SOS segment of a JFIF stream (the first entropy byte).
inline std::size_t EntropyStart(const std::vector<u8>& jpeg) {
    for (std::size_t i = 2; i + 3 < jpeg.size();) {
        if (jpeg[i] != 0xFF) return 0;
        const u8 code = jpeg[i + 1];
        const std::size_t length = (std::size_t(jpeg[i + 2]) << 8) | jpeg[i + 3];
        if (code == 0xDA) return i + 2 + length;
        i += 2 + length;
    }
    return 0;
}

// The entropy-coded data of a JFIF field: from after SOS to before its EOI.
inline std::vector<u8> EntropyData(const std::vector<u8>& jpeg) {
    const std::size_t start = EntropyStart(jpeg);
    std::size_t end = jpeg.size();
    if (end >= 2 && jpeg[end - 2] == 0xFF && jpeg[end - 1] == 0xD9) end -= 2;
    return std::vector<u8>(jpeg.begin() + static_cast<std::ptrdiff_t>(start),
                           jpeg.begin() + static_cast<std::ptrdiff_t>(end));
}

// Largest difference between a packed 4:2:2 picture (`lines` lines of
// `width` pixels at `pitch`) and YCbCr pixels (3 bytes each), the reference
// samples limited to 1..254 as the output formatters limit theirs.
inline int MaxDifference(const u8* packed, u32 pitch, const std::vector<u8>& ycc, u32 width, u32 lines) {
    int worst = 0;
    auto lim = [](int v) { return v < 1 ? 1 : (v > 254 ? 254 : v); };
    for (u32 r = 0; r < lines; ++r)
        for (u32 x = 0; x < width; x += 2) {
            const u8* o = packed + std::size_t(r) * pitch + 2 * x;
            const u8* a = &ycc[(std::size_t(r) * width + x) * 3];
            const u8* b = a + 3;
            const int d[4] = {std::abs(lim(o[0]) - lim(a[0])), std::abs(lim(o[1]) - lim(a[1])),
                              std::abs(lim(o[2]) - lim(b[0])), std::abs(lim(o[3]) - lim(a[2]))};
            for (int v : d) worst = std::max(worst, v);
        }
    return worst;
}

// A decoded picture as YCbCr pixels (3 bytes each).
struct Decoded {
    u32 width = 0, lines = 0;
    std::vector<u8> ycc;
};

#if ORVU_TEST_HAVE_LIBJPEG

// One baseline field coded by libjpeg from the planes: Y sampled 2 x 1, Cb
// and Cr 1 x 1, the standard Huffman tables, the given quantisers (natural
// order) or libjpeg's at `quality`. With `avi1`, an APP0 "AVI1" segment
// holding the field's size and a comment segment stand after the SOI (and
// no JFIF segment), as in this system's fields.
inline std::vector<u8> EncodeField(const Planes& p, const unsigned* lumaQ, const unsigned* chromaQ,
                                   bool avi1, int quality = 75, u32 srcLineStep = 1, u32 srcLine0 = 0) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&c, &out, &outSize);
    const u32 lines = (p.lines - srcLine0 + srcLineStep - 1) / srcLineStep;
    c.image_width = p.width;
    c.image_height = lines;
    c.input_components = 3;
    c.in_color_space = JCS_YCbCr;
    jpeg_set_defaults(&c);
    jpeg_set_colorspace(&c, JCS_YCbCr);
    if (lumaQ != nullptr) {
        jpeg_add_quant_table(&c, 0, lumaQ, 100, TRUE);
        jpeg_add_quant_table(&c, 1, chromaQ, 100, TRUE);
    } else {
        jpeg_set_quality(&c, quality, TRUE);
    }
    c.raw_data_in = TRUE;
    c.comp_info[0].h_samp_factor = 2;
    c.comp_info[0].v_samp_factor = 1;
    c.comp_info[1].h_samp_factor = c.comp_info[1].v_samp_factor = 1;
    c.comp_info[2].h_samp_factor = c.comp_info[2].v_samp_factor = 1;
    c.write_JFIF_header = avi1 ? FALSE : TRUE;
    c.dct_method = JDCT_ISLOW;
    jpeg_start_compress(&c, TRUE);
    if (avi1) {
        u8 app[14] = {'A', 'V', 'I', '1', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        jpeg_write_marker(&c, JPEG_APP0, app, sizeof app);
        u8 com[57] = {'O', 'R', 'V', 'U'};
        jpeg_write_marker(&c, JPEG_COM, com, sizeof com);
    }
    std::vector<JSAMPROW> rows[3];
    for (auto& r : rows) r.resize(8);
    JSAMPARRAY planes[3] = {rows[0].data(), rows[1].data(), rows[2].data()};
    for (u32 line = 0; line < lines; line += 8) {
        for (u32 i = 0; i < 8; ++i) {
            const u32 l = std::min(line + i, lines - 1) * srcLineStep + srcLine0;
            rows[0][i] = const_cast<u8*>(&p.y[std::size_t(l) * p.width]);
            rows[1][i] = const_cast<u8*>(&p.cb[std::size_t(l) * (p.width / 2)]);
            rows[2][i] = const_cast<u8*>(&p.cr[std::size_t(l) * (p.width / 2)]);
        }
        jpeg_write_raw_data(&c, planes, 8);
    }
    jpeg_finish_compress(&c);
    std::vector<u8> field(out, out + outSize);
    std::free(out);
    jpeg_destroy_compress(&c);
    if (avi1) PutBig32(&field[2 + 10], static_cast<u32>(field.size()));
    return field;
}

// libjpeg's islow decode of a stream into YCbCr pixels (3 bytes each), the
// chroma repeated over its two pixels (no fancy upsampling), at 1 / denom
// size. Empty when libjpeg refuses the stream.
inline Decoded DecodeWithLibjpeg(const std::vector<u8>& jpeg, unsigned denom = 1) {
    Decoded d;
    jpeg_decompress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    if (jpeg_read_header(&c, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&c);
        return d;
    }
    c.out_color_space = JCS_YCbCr;
    c.dct_method = JDCT_ISLOW;
    c.do_fancy_upsampling = FALSE;
    c.scale_num = 1;
    c.scale_denom = denom;
    jpeg_start_decompress(&c);
    d.width = c.output_width;
    d.lines = c.output_height;
    d.ycc.resize(std::size_t(d.width) * d.lines * 3);
    while (c.output_scanline < c.output_height) {
        JSAMPROW row = &d.ycc[std::size_t(c.output_scanline) * d.width * 3];
        jpeg_read_scanlines(&c, &row, 1);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    return d;
}

// libjpeg's islow decode of one 4:2:2 field at `data` (jpeg_read_raw_data:
// the samples before any upsampling or colour conversion) into Y, Cb and Cr
// planes; `*used` is the number of bytes the field took, up to its EOI. An
// empty picture when libjpeg refuses the stream or it is not 2 x 1 sampled.
inline Planes DecodeRawPlanes(const u8* data, std::size_t size, std::size_t* used = nullptr) {
    Planes p;
    jpeg_decompress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&c, TRUE) != JPEG_HEADER_OK || c.num_components != 3 ||
        c.comp_info[0].h_samp_factor != 2 || c.comp_info[0].v_samp_factor != 1 ||
        c.comp_info[1].h_samp_factor != 1 || c.comp_info[1].v_samp_factor != 1) {
        jpeg_destroy_decompress(&c);
        return p;
    }
    c.raw_data_out = TRUE;
    c.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&c);
    const u32 w = c.image_width, h = c.image_height;
    const u32 yw = c.comp_info[0].width_in_blocks * 8, cw = c.comp_info[1].width_in_blocks * 8;
    std::vector<u8> rows(std::size_t(8) * (yw + 2 * cw));
    JSAMPROW yr[8], cbr[8], crr[8];
    for (u32 i = 0; i < 8; ++i) {
        yr[i] = rows.data() + std::size_t(i) * yw;
        cbr[i] = rows.data() + std::size_t(8) * yw + std::size_t(i) * cw;
        crr[i] = rows.data() + std::size_t(8) * (yw + cw) + std::size_t(i) * cw;
    }
    p.width = w;
    p.lines = h;
    p.y.assign(std::size_t(w) * h, 0);
    p.cb.assign(std::size_t(w / 2) * h, 0);
    p.cr.assign(std::size_t(w / 2) * h, 0);
    JSAMPARRAY planes[3] = {yr, cbr, crr};
    while (c.output_scanline < h) {
        const u32 at = c.output_scanline;
        const u32 got = jpeg_read_raw_data(&c, planes, 8);
        for (u32 i = 0; i < got && at + i < h; ++i) {
            std::memcpy(&p.y[std::size_t(at + i) * w], yr[i], w);
            std::memcpy(&p.cb[std::size_t(at + i) * (w / 2)], cbr[i], w / 2);
            std::memcpy(&p.cr[std::size_t(at + i) * (w / 2)], crr[i], w / 2);
        }
        if (got == 0) break;
    }
    jpeg_finish_decompress(&c);
    if (used != nullptr) *used = size - c.src->bytes_in_buffer;
    jpeg_destroy_decompress(&c);
    return p;
}

// libjpeg's raw planes of the first `maxFields` fields of a coded frame
// (fields one after the other, each from its SOI); a field libjpeg refuses
// ends the list.
inline std::vector<Planes> DecodeRawFields(const std::vector<u8>& coded, std::size_t maxFields = 2) {
    std::vector<Planes> fields;
    for (std::size_t at = 0; at < coded.size() && fields.size() < maxFields;) {
        std::size_t used = 0;
        Planes p = DecodeRawPlanes(coded.data() + at, coded.size() - at, &used);
        if (p.width == 0) break;
        fields.push_back(std::move(p));
        at += used;
        while (at + 1 < coded.size() && !(coded[at] == 0xFF && coded[at + 1] == 0xD8)) ++at;
    }
    return fields;
}

// The field and row of `fields` that a decoded Y0 Cb Y1 Cr line of `width`
// pixels holds (every sample within 1 of the row's), looked for first in the
// row after `*at` (a row of ~0u looks everywhere); false when no row holds it.
struct FieldRow {
    u32 field = 0, row = ~0u;
};
inline bool FindFieldRow(const std::vector<Planes>& fields, const u8* line, u32 width, FieldRow* at) {
    auto holds = [&](const Planes& f, u32 row) {
        for (u32 x = 0; x < width; x += 2) {
            const std::size_t k = std::size_t(row) * (width / 2) + x / 2, y = std::size_t(row) * width + x;
            const u8* p = line + 2 * x;
            if (std::abs(p[0] - f.y[y]) > 1 || std::abs(p[2] - f.y[y + 1]) > 1 || std::abs(p[1] - f.cb[k]) > 1 ||
                std::abs(p[3] - f.cr[k]) > 1)
                return false;
        }
        return true;
    };
    if (at->row != ~0u && at->field < fields.size() && at->row + 1 < fields[at->field].lines &&
        holds(fields[at->field], at->row + 1)) {
        ++at->row;
        return true;
    }
    for (u32 f = 0; f < fields.size(); ++f)
        for (u32 r = 0; r < fields[f].lines; ++r)
            if (fields[f].width == width && holds(fields[f], r)) {
                *at = {f, r};
                return true;
            }
    return false;
}

#endif  // ORVU_TEST_HAVE_LIBJPEG

// Two fields of a header-mode frame one after the other.
inline std::vector<u8> JoinFields(const std::vector<u8>& a, const std::vector<u8>& b) {
    std::vector<u8> f(a);
    f.insert(f.end(), b.begin(), b.end());
    return f;
}

// A headerless frame: the entropy data of the fields, joined by FF D1.
inline std::vector<u8> HeaderlessFrame(const std::vector<u8>& first, const std::vector<u8>* second) {
    std::vector<u8> f(first);
    if (second != nullptr) {
        f.push_back(0xFF);
        f.push_back(0xD1);
        f.insert(f.end(), second->begin(), second->end());
    }
    return f;
}

#if ORVU_TEST_HAVE_LIBJPEG
// A frame of a TQS-named resolution of `fields` fields of width x lines:
// its fields coded by libjpeg-turbo with the stored header's quantisers and
// the standard tables, headers stripped, the entropy data joined by FF D1.
inline std::vector<u8> TqsTestFrame(u32 vcId, u32 width, u32 lines, u32 fields) {
    unsigned luma[64], chroma[64];
    ZigzagToNatural(StoredQuant(vcId, 0), luma);
    ZigzagToNatural(StoredQuant(vcId, 1), chroma);
    const std::vector<u8> first = EntropyData(EncodeField(TestPlanes(width, lines, 3), luma, chroma, false));
    if (fields == 1) return HeaderlessFrame(first, nullptr);
    const std::vector<u8> second = EntropyData(EncodeField(TestPlanes(width, lines, 4), luma, chroma, false));
    return HeaderlessFrame(first, &second);
}
#endif

}  // namespace jpeg_decode_test

namespace jpeg_decode_test {

// A bit writer with T.81 byte stuffing, and the Annex K codes, to build
// entropy-coded data bit by bit.
class BitWriter {
public:
    void Put(u32 bits, u32 count) {
        for (u32 i = count; i-- > 0;) {
            acc_ = (acc_ << 1) | ((bits >> i) & 1);
            if (++n_ == 8) Flush();
        }
    }
    // Fills the last byte with 1-bits.
    std::vector<u8> Finish() {
        while (n_ != 0) Put(1, 1);
        return bytes_;
    }

private:
    void Flush() {
        bytes_.push_back(static_cast<u8>(acc_));
        if (static_cast<u8>(acc_) == 0xFF) bytes_.push_back(0x00);
        acc_ = 0;
        n_ = 0;
    }
    u32 acc_ = 0, n_ = 0;
    std::vector<u8> bytes_;
};

// Canonical code of a value in an Annex K table.
struct Code {
    u32 bits = 0, length = 0;
};
inline Code CodeOf(const HuffmanSpec_t& huff, u8 value) {
    u32 code = 0, k = 0;
    for (u32 l = 1; l <= 16; ++l) {
        for (u32 i = 0; i < huff.counts[l - 1]; ++i, ++k, ++code)
            if (huff.values[k] == value) return {code, l};
        code <<= 1;
    }
    return {};
}

// Codes a block of coefficients (zig-zag order; DC as the difference).
inline void PutBlock(BitWriter& w, const i16* zz, bool luma, const HuffmanSpec_t* lumaAc = nullptr) {
    const HuffmanSpec_t& dc = luma ? kHuffmanLumaDC : kHuffmanChromaDC;
    const HuffmanSpec_t& ac = luma ? (lumaAc != nullptr ? *lumaAc : kHuffmanLumaAC) : kHuffmanChromaAC;
    auto size = [](i32 v) {
        u32 s = 0;
        for (u32 a = static_cast<u32>(v < 0 ? -v : v); a != 0; a >>= 1) ++s;
        return s;
    };
    auto bits = [](i32 v, u32 s) { return v < 0 ? static_cast<u32>(v + (1 << s) - 1) : static_cast<u32>(v); };
    const u32 s0 = size(zz[0]);
    const Code c0 = CodeOf(dc, static_cast<u8>(s0));
    w.Put(c0.bits, c0.length);
    if (s0 != 0) w.Put(bits(zz[0], s0), s0);
    u32 run = 0;
    for (u32 k = 1; k < 64; ++k) {
        if (zz[k] == 0) {
            ++run;
            continue;
        }
        while (run >= 16) {
            const Code z = CodeOf(ac, 0xF0);
            w.Put(z.bits, z.length);
            run -= 16;
        }
        const u32 s = size(zz[k]);
        const Code c = CodeOf(ac, static_cast<u8>(run * 16 + s));
        w.Put(c.bits, c.length);
        w.Put(bits(zz[k], s), s);
        run = 0;
    }
    if (run != 0) {
        const Code eob = CodeOf(ac, 0x00);
        w.Put(eob.bits, eob.length);
    }
}

// A JFIF stream around entropy data: SOI, DQT (all quantisers `q`), SOF0 of
// the size with 4:2:2 sampling, the Annex K tables, SOS, the data, EOI.
inline std::vector<u8> WrapField(const std::vector<u8>& entropy, u32 width, u32 lines, u8 q = 1,
                                 const std::vector<u8>* dht = nullptr) {
    std::vector<u8> f = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x84, 0x00};
    f.insert(f.end(), 64, q);
    f.push_back(0x01);
    f.insert(f.end(), 64, q);
    const u8 sof[19] = {0xFF, 0xC0, 0x00, 0x11, 8, u8(lines >> 8), u8(lines), u8(width >> 8), u8(width), 3,
                        1, 0x21, 0, 2, 0x11, 1, 3, 0x11, 1};
    f.insert(f.end(), sof, sof + 19);
    if (dht != nullptr) f.insert(f.end(), dht->begin(), dht->end());
    else f.insert(f.end(), kFieldDhtSegment, kFieldDhtSegment + kFieldDhtBytes);
    const u8 sos[14] = {0xFF, 0xDA, 0x00, 0x0C, 3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0};
    f.insert(f.end(), sos, sos + 14);
    f.insert(f.end(), entropy.begin(), entropy.end());
    f.push_back(0xFF);
    f.push_back(0xD9);
    return f;
}

}  // namespace jpeg_decode_test
