// libjpeg as an independent oracle of the encoder: the standard tables, and
// every field of frames of every ratio-named resolution decoded by libjpeg
// without a warning, within the quality that libjpeg itself reaches with the
// same quantisers on the same field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "jpeg/jpeg_engine.h"
#include "jpeg_test_support.h"
#include "transform/dct/dct_tables.h"

#if ORVU_TEST_HAVE_LIBJPEG
#include <jpeglib.h>
#endif

using namespace jpeg_test;

#if ORVU_TEST_HAVE_LIBJPEG

namespace {

// The three planes of a 4:2:2 field: Y at full width, Cb and Cr at half.
struct Planes {
    u32 width = 0, lines = 0;
    std::vector<u8> y, cb, cr;
    // Both chroma planes get w / 2 samples a line, so the width has to be even. The products are
    // formed in size_t, so they are not limited to 32 bits.
    void Resize(u32 w, u32 h) {
        width = w;
        lines = h;
        y.assign(static_cast<std::size_t>(w) * h, 0);
        cb.assign(static_cast<std::size_t>(w / 2) * h, 0);
        cr.assign(static_cast<std::size_t>(w / 2) * h, 0);
    }
};

// The libjpeg part must stay the first member: the error handler receives a pointer to it and
// casts that back to the whole struct to reach the jump buffer.
struct OracleError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// libjpeg expects error_exit not to return, and its default handler ends the process. Jumping back
// to the setjmp of the running call turns a fatal error into a failed result.
void ExitWithJump(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<OracleError*>(cinfo->err)->jump, 1);
}
// Drops the message text alone. libjpeg still counts its warnings in num_warnings, which the tests
// read.
void Silent(j_common_ptr) {}

// The result stays not ok until the whole stream is decoded, and the other members have a meaning
// only when ok is true.
struct DecodeResult {
    bool ok = false;
    long warnings = 0;
    u32 mcusPerRow = 0, mcuRows = 0;
    Planes planes;
};

// Decodes a baseline 4:2:2 stream into its raw planes.
DecodeResult DecodeRaw(const std::vector<u8>& stream) {
    DecodeResult r;
    jpeg_decompress_struct d;
    OracleError err;
    // jpeg_std_error fills in all the handlers, so the two replacements have to come after it.
    d.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = ExitWithJump;
    err.pub.output_message = Silent;
    jpeg_create_decompress(&d);
    // A fatal error in the calls below comes back here with a nonzero value. Destroying the object
    // releases what libjpeg has allocated so far.
    if (setjmp(err.jump) != 0) {
        jpeg_destroy_decompress(&d);
        r.ok = false;
        return r;
    }
    // libjpeg reads straight from the stream's memory without copying it, so the stream must
    // outlive the decoding.
    jpeg_mem_src(&d, stream.data(), static_cast<unsigned long>(stream.size()));
    jpeg_read_header(&d, TRUE);
    // Raw output skips the chroma upsampling and the colour conversion, so the planes hold the
    // samples as they were coded. It has to be set after the header is read, which sets the
    // defaults, and before decompression starts.
    d.raw_data_out = TRUE;
    d.out_color_space = d.jpeg_color_space;
    jpeg_start_decompress(&d);
    r.mcusPerRow = d.MCUs_per_row;
    r.mcuRows = d.MCU_rows_in_scan;
    const u32 w = d.image_width, h = d.image_height;
    r.planes.Resize(w, h);
    // Raw rows are whole blocks wide, which can exceed the picture width. For 720 pixels this
    // gives 90 blocks of luma and 45 of chroma, or 720 and 360 samples.
    const u32 yw = d.comp_info[0].width_in_blocks * 8, cw = d.comp_info[1].width_in_blocks * 8;
    // One allocation holds eight lines of Y, then eight of Cb, then eight of Cr; for 720 pixels
    // that is 8 * (720 + 2 * 360) = 11520 bytes.
    std::vector<u8> rows(static_cast<std::size_t>(8) * (yw + 2 * cw));
    JSAMPROW yr[8], cbr[8], crr[8];
    for (int i = 0; i < 8; ++i) {
        yr[i] = rows.data() + static_cast<std::size_t>(i) * yw;
        cbr[i] = rows.data() + 8u * yw + static_cast<std::size_t>(i) * cw;
        crr[i] = rows.data() + 8u * yw + 8u * cw + static_cast<std::size_t>(i) * cw;
    }
    JSAMPARRAY planes[3] = {yr, cbr, crr};
    while (d.output_scanline < h) {
        const u32 at = d.output_scanline;
        // A raw read delivers one full row of MCUs, which is eight lines because the vertical
        // sampling is 1.
        const u32 got = jpeg_read_raw_data(&d, planes, 8);
        // The last MCU row can reach below the picture, so lines from h on are dropped; the copies
        // also leave out any padding at the right.
        for (u32 i = 0; i < got && at + i < h; ++i) {
            std::memcpy(&r.planes.y[static_cast<std::size_t>(at + i) * w], yr[i], w);
            std::memcpy(&r.planes.cb[static_cast<std::size_t>(at + i) * (w / 2)], cbr[i], w / 2);
            std::memcpy(&r.planes.cr[static_cast<std::size_t>(at + i) * (w / 2)], crr[i], w / 2);
        }
        // Without progress the scanline would stay below h and the loop would not end.
        if (got == 0) break;
    }
    jpeg_finish_decompress(&d);
    // Read after jpeg_finish_decompress, so that warnings raised while reading up to the EOI are
    // counted too.
    r.warnings = err.pub.num_warnings;
    jpeg_destroy_decompress(&d);
    r.ok = true;
    return r;
}

// libjpeg's own 4:2:2 baseline encoding of the planes with the given
// quantisers (zig-zag order, as they stand in a DQT segment).
std::vector<u8> EncodeWithLibjpeg(const Planes& p, const u8* lumaZigzag, const u8* chromaZigzag) {
    jpeg_compress_struct c;
    OracleError err;
    c.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = ExitWithJump;
    err.pub.output_message = Silent;
    jpeg_create_compress(&c);
    // Starting from null and zero makes libjpeg allocate the output itself. It does not free that
    // memory, so both ways out of the function do.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(err.jump) != 0) {
        jpeg_destroy_compress(&c);
        std::free(buffer);
        // An empty vector tells the caller that the encoding failed.
        return {};
    }
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = p.width;
    c.image_height = p.lines;
    c.input_components = 3;
    c.in_color_space = JCS_YCbCr;
    // The defaults depend on in_color_space, which is why it is set before this call.
    jpeg_set_defaults(&c);
    jpeg_set_colorspace(&c, JCS_YCbCr);
    c.raw_data_in = TRUE;
    c.dct_method = JDCT_ISLOW;
    // Setting the colour space gives the luma 2x2 sampling, so these overrides must follow it to
    // get 4:2:2.
    c.comp_info[0].h_samp_factor = 2;
    c.comp_info[0].v_samp_factor = 1;
    for (int i = 1; i < 3; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    unsigned int luma[64], chroma[64];
    for (int k = 0; k < 64; ++k) {
        // jpeg_add_quant_table takes natural order, so each zig-zag entry is moved to its natural
        // place.
        luma[kZigzagToNatural[k]] = lumaZigzag[k];
        chroma[kZigzagToNatural[k]] = chromaZigzag[k];
    }
    // A scale of 100 percent keeps the values as they are.
    jpeg_add_quant_table(&c, 0, luma, 100, FALSE);
    jpeg_add_quant_table(&c, 1, chroma, 100, FALSE);
    jpeg_start_compress(&c, TRUE);
    std::vector<u8> rows(8u * 2u * p.width);
    JSAMPROW yr[8], cbr[8], crr[8];
    for (u32 at = 0; at < p.lines; at += 8) {
        for (u32 i = 0; i < 8; ++i) {
            const u32 line = at + i < p.lines ? at + i : p.lines - 1;
            // libjpeg takes non-const rows but only reads them here. The rows are passed without
            // padding, so the width has to be a multiple of 16 for the chroma rows to hold whole
            // blocks.
            yr[i] = const_cast<u8*>(&p.y[static_cast<std::size_t>(line) * p.width]);
            cbr[i] = const_cast<u8*>(&p.cb[static_cast<std::size_t>(line) * (p.width / 2)]);
            crr[i] = const_cast<u8*>(&p.cr[static_cast<std::size_t>(line) * (p.width / 2)]);
        }
        JSAMPARRAY planes[3] = {yr, cbr, crr};
        jpeg_write_raw_data(&c, planes, 8);
    }
    jpeg_finish_compress(&c);
    // The pointer and the size are final only after jpeg_finish_compress, because libjpeg may move
    // the buffer as it grows.
    std::vector<u8> out(buffer, buffer + size);
    jpeg_destroy_compress(&c);
    std::free(buffer);
    return out;
}

// Both planes must have the same size, since the loop runs over the first and indexes the second.
// A mean squared error of 1 gives about 48.1 dB.
double Psnr(const std::vector<u8>& a, const std::vector<u8>& b) {
    double se = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        se += d * d;
    }
    // Equal planes would divide by zero, so they get a fixed value above the 50 dB that the
    // comparison asks for at most.
    if (se == 0) return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 * a.size() / se);
}

// The source lines of one field of a packed 4:2:2 frame.
Planes SourceField(const u8* frame, u32 width, u32 stride, u32 lines, u32 firstLine, u32 lineStep) {
    Planes p;
    p.Resize(width, lines);
    for (u32 y = 0; y < lines; ++y) {
        const u8* row = frame + static_cast<std::size_t>(firstLine + y * lineStep) * stride;
        for (u32 x = 0; x < width; x += 2) {
            // Two pixels share four bytes in the order Y, Cb, Y, Cr. For x = 2 these are bytes 4
            // to 7, and they give luma samples 2 and 3 and chroma sample 1.
            p.y[static_cast<std::size_t>(y) * width + x] = row[2 * x];
            p.cb[static_cast<std::size_t>(y) * (width / 2) + x / 2] = row[2 * x + 1];
            p.y[static_cast<std::size_t>(y) * width + x + 1] = row[2 * x + 2];
            p.cr[static_cast<std::size_t>(y) * (width / 2) + x / 2] = row[2 * x + 3];
        }
    }
    return p;
}

}  // namespace

#endif

// Tables K.1 to K.6 of the engine against libjpeg's own standard tables.
TEST(JpegOracle, StandardTablesMatchLibjpeg) {
#if !ORVU_TEST_HAVE_LIBJPEG
    GTEST_SKIP() << "libjpeg is not available in this build";
#else
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    c.in_color_space = JCS_YCbCr;
    c.input_components = 3;
    jpeg_set_defaults(&c);
    // At quality 50 libjpeg scales its base tables by 100 percent, so they can be compared with
    // K.1 and K.2 directly.
    jpeg_set_quality(&c, 50, TRUE);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(c.quant_tbl_ptrs[0]->quantval[i], kBaseLumaK1[i]) << i;
        EXPECT_EQ(c.quant_tbl_ptrs[1]->quantval[i], kBaseChromaK2[i]) << i;
    }
    // Both lists must keep the same order, luma DC, chroma DC, luma AC, chroma AC, because they
    // are compared by position.
    const HuffmanSpec_t* ours[4] = {&kHuffmanLumaDC, &kHuffmanChromaDC, &kHuffmanLumaAC, &kHuffmanChromaAC};
    JHUFF_TBL* theirs[4] = {c.dc_huff_tbl_ptrs[0], c.dc_huff_tbl_ptrs[1], c.ac_huff_tbl_ptrs[0],
                            c.ac_huff_tbl_ptrs[1]};
    for (int t = 0; t < 4; ++t) {
        ASSERT_NE(theirs[t], nullptr);
        u32 total = 0;
        for (int l = 0; l < 16; ++l) {
            // libjpeg leaves bits[0] unused and starts at code length 1, while the engine's counts
            // start at index 0, hence the shift by one.
            EXPECT_EQ(ours[t]->counts[l], theirs[t]->bits[l + 1]) << t << " length " << l + 1;
            total += theirs[t]->bits[l + 1];
        }
        EXPECT_EQ(ours[t]->valueCount, total);
        for (u32 i = 0; i < total; ++i) EXPECT_EQ(ours[t]->values[i], theirs[t]->huffval[i]) << t << " " << i;
    }
    jpeg_destroy_compress(&c);
    // The weighted K.2x table is K.2 with the far corner at 255.
    for (int r = 0; r < 8; ++r)
        for (int col = 0; col < 8; ++col)
            EXPECT_EQ(kBaseChromaK2x[8 * r + col], r + col >= 5 ? 255 : kBaseChromaK2[8 * r + col]);
#endif
}

// Every field of two frames of every ratio-named id, at both standards.
TEST(JpegOracle, EveryFieldDecodesInLibjpegWithinItsQuality) {
#if !ORVU_TEST_HAVE_LIBJPEG
    GTEST_SKIP() << "libjpeg is not available in this build";
#else
    for (const EncodeResolution_t& row : EncodeResolutionTable) {
        for (u32 standard : {2u, 8u}) {
            const u32 id = row.vcId;
            Codec c;
            ASSERT_EQ(c.Init(id, standard, 2), 0) << id;
            // The raster is read after Init, which has made the engine ready for this id and
            // standard.
            const ResolutionRaster_t r = *c.engine().activeRaster;
            const u32 lines = r.height + r.extraLines;
            const u32 stride = 2u * r.width;
            const u32 frameLines = lines * r.fieldCount;
            GuardedBuffer src(static_cast<std::size_t>(frameLines) * stride);
            FillPicture(src.data(), r.width, frameLines, stride, id);
            GuardedBuffer dst(2u << 20);
            // The same codec encodes both frames, so the second one also covers whatever state the
            // first has left behind.
            for (int frame = 0; frame < 2; ++frame) {
                u32 out = 0;
                c.codec.SetInputRowBytes(stride);
                ASSERT_EQ(c.codec.EncodeFrame(src.data(), dst.data(), static_cast<u32>(src.size()), 2u << 20, &out), 0);
                std::size_t at = 0;
                for (u32 field = 0; field < r.fieldCount; ++field) {
                    // Each field stores its own size big-endian at its byte 12, and the sizes are
                    // how the loop finds the next field.
                    const u32 size = Big32(dst.data() + at + 12);
                    // An assertion and not an expectation, because the copy below would otherwise
                    // run past the encoded bytes.
                    ASSERT_LE(at + size, out);
                    const std::vector<u8> stream(dst.data() + at, dst.data() + at + size);
                    const std::string what = "id " + std::to_string(id) + " standard " + std::to_string(standard) +
                                             " frame " + std::to_string(frame) + " field " + std::to_string(field);
                    const DecodeResult d = DecodeRaw(stream);
                    ASSERT_TRUE(d.ok) << what;
                    EXPECT_EQ(d.warnings, 0) << what;
                    ASSERT_EQ(d.planes.width, r.width) << what;
                    ASSERT_EQ(d.planes.lines, lines) << what;
                    // With 2x1 sampling an MCU covers 16 by 8 pixels, so a width of 720 gives 45.
                    EXPECT_EQ(d.mcusPerRow, r.width / 16u) << what;
                    EXPECT_EQ(d.mcuRows, lines / 8) << what;
                    // The field's source lines: interleaved fields, the
                    // 525-line first field on the odd lines.
                    u32 first = 0, step = 1;
                    if (r.fieldCount == 2) {
                        step = 2;
                        first = (standard == 2) == (field == 0) ? 1 : 0;
                    }
                    const Planes source = SourceField(src.data(), r.width, stride, lines, first, step);
                    // The luma and chroma quantisers are taken from the stream itself, still in
                    // zig-zag order. They stand 65 bytes apart, 64 values and the byte that opens
                    // the second table.
                    const std::vector<u8> ref = EncodeWithLibjpeg(source, &stream[94], &stream[159]);
                    ASSERT_FALSE(ref.empty()) << what;
                    const DecodeResult rd = DecodeRaw(ref);
                    ASSERT_TRUE(rd.ok) << what;
                    // Within half a decibel of libjpeg with the same quantisers;
                    // near-lossless fields (above 50 dB) differ by the
                    // transforms' arithmetic alone and need only reach 50 dB.
                    auto floorOf = [](double ref) { return std::min(ref - 0.5, 50.0); };
                    // Both decodings are measured against the same source field, so a picture that
                    // is hard to code lowers the bound as well.
                    const double py = Psnr(d.planes.y, source.y), pyRef = Psnr(rd.planes.y, source.y);
                    const double pb = Psnr(d.planes.cb, source.cb), pbRef = Psnr(rd.planes.cb, source.cb);
                    const double pr = Psnr(d.planes.cr, source.cr), prRef = Psnr(rd.planes.cr, source.cr);
                    // If libjpeg reaches 40 dB the field needs 39.5; if it reaches 60 dB, 50 is
                    // enough.
                    EXPECT_GE(py, floorOf(pyRef)) << what;
                    EXPECT_GE(pb, floorOf(pbRef)) << what;
                    EXPECT_GE(pr, floorOf(prRef)) << what;
                    // A fixed minimum for luma, so that a poor result from libjpeg cannot lower
                    // the bound without limit.
                    EXPECT_GE(py, 24.0) << what;
                    at += size;
                }
                // The sizes of the fields must add up to the frame exactly, with no gap and
                // nothing left over.
                EXPECT_EQ(at, out);
            }
        }
    }
#endif
}

// RGB pictures (ARGB and BGRA in 8 bits, ARGB in 16 bits) go through their
// own formatters with the cursors stepping 16 pixels of their size an MCU: a
// horizontal grey ramp comes back as a ramp on every line of both fields.
TEST(JpegOracle, RgbPicturesEncodeThroughTheirFormatters) {
#if !ORVU_TEST_HAVE_LIBJPEG
    GTEST_SKIP() << "libjpeg is not available in this build";
#else
    struct Case { u32 type, order, bytesPerSample; } cases[] = {{1, 4, 1}, {1, 8, 1}, {16, 4, 2}};
    for (const Case& k : cases)
    for (u32 standard : {2u, 8u}) {
        Codec c;
        c.format = Yuv8Format(standard, 2);
        c.format.colorSpace = 2;
        c.format.componentType = k.type;
        c.format.componentOrder = k.order;
        ASSERT_EQ(c.codec.Initialize(&c.format, FindCompInfoRecord(75, standard), 1), 0) << k.type;
        const ResolutionRaster_t r = *c.engine().activeRaster;
        const u32 pixelBytes = 4 * k.bytesPerSample;
        // The 64 extra bytes make the row stride differ from the width in bytes, so an encoder
        // that ignored the row bytes would drift from line to line.
        const u32 frameLines = (r.height + r.extraLines) * 2, stride = pixelBytes * r.width + 64;
        GuardedBuffer src(static_cast<std::size_t>(frameLines) * stride);
        // The alpha sample comes first in ARGB and last in BGRA.
        const u32 alpha = k.order == 4 ? 0 : 3;
        for (u32 y = 0; y < frameLines; ++y)
            for (u32 x = 0; x < r.width; ++x) {
                u8* px = src.data() + static_cast<std::size_t>(y) * stride + pixelBytes * x;
                // The ramp runs from 0 at the left edge to 255 at the right. At a width of 720,
                // pixel 360 gets 360 * 255 / 719 = 127.
                const u8 v = static_cast<u8>(x * 255 / (r.width - 1));
                // Both bytes of a 16-bit sample get the same value, so the picture does not depend
                // on the byte order. The three colour samples are equal, which makes the pixel
                // grey.
                for (u32 s = 0; s < 4; ++s)
                    for (u32 b = 0; b < k.bytesPerSample; ++b)
                        px[s * k.bytesPerSample + b] = s == alpha ? 255 : v;
            }
        GuardedBuffer dst(1u << 20);
        u32 out = 0;
        c.codec.SetInputRowBytes(stride);
        ASSERT_EQ(c.codec.EncodeFrame(src.data(), dst.data(), static_cast<u32>(src.size()), 1u << 20, &out), 0);
        std::size_t at = 0;
        for (int field = 0; field < 2; ++field) {
            const u32 size = Big32(dst.data() + at + 12);
            const DecodeResult d = DecodeRaw(std::vector<u8>(dst.data() + at, dst.data() + at + size));
            ASSERT_TRUE(d.ok);
            EXPECT_EQ(d.warnings, 0);
            const Planes& p = d.planes;
            const u8* first = &p.y[0];
            // A flat picture would pass the line comparisons below, so the ramp has to be seen to
            // rise first.
            EXPECT_GT(first[r.width - 1] - first[0], 150) << k.type << " " << k.order << " " << standard;
            for (u32 y = 0; y < p.lines; ++y)
                for (u32 x = 0; x < p.width; ++x) {
                    const int v = p.y[static_cast<std::size_t>(y) * p.width + x];
                    ASSERT_NEAR(v, first[x], 3) << standard << " line " << y << " x " << x;
                    // The first eight samples have no neighbour eight to the left. From there on
                    // the ramp may fall by at most 4 levels over that distance.
                    if (x >= 8) {
                        ASSERT_GE(v + 4, p.y[static_cast<std::size_t>(y) * p.width + x - 8]) << x;
                    }
                    // One chroma sample covers two pixels, so it is checked at the even ones. Grey
                    // has no colour, which puts both planes near the middle value 128.
                    if (x % 2 == 0) {
                        ASSERT_NEAR(p.cb[static_cast<std::size_t>(y) * (p.width / 2) + x / 2], 128, 3);
                        ASSERT_NEAR(p.cr[static_cast<std::size_t>(y) * (p.width / 2) + x / 2], 128, 3);
                    }
                }
            at += size;
        }
    }
#endif
}
