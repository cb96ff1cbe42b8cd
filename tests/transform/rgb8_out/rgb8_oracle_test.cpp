// The 8-bit RGB output formatters on decoded samples of an independent
// decoder: libjpeg-turbo reads cjpeg's 4:2:2 and 4:2:0 streams as raw Y, Cb
// and Cr planes, which go to the formatters as MCUs and as planar lines; the
// pixels lie within 1 of the conversion in doubles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "transform/dct/dct_test_util.h"
#include "transform/rgb8_out/rgb8_test_util.h"

#if ORVU_TEST_HAVE_LIBJPEG
#include <jpeglib.h>
#endif

using namespace rgb8_test;

#if ORVU_TEST_HAVE_LIBJPEG

namespace {

// Raw planes of a decoded stream.
struct RawPlanes {
    // The planes are packed without padding: a luma line is width bytes, a chroma line chromaWidth
    // bytes, and the tests index them on that basis.
    u32 width = 0, height = 0, chromaWidth = 0, chromaHeight = 0;
    std::vector<u8> y, cb, cr;
};

// Scratch directory that lives as long as the object, so each early return in DecodeRaw also
// removes the files. The object's address in the name keeps two live instances in one process
// apart.
struct TempDir {
    std::filesystem::path dir;
    TempDir() {
        dir = std::filesystem::temp_directory_path() /
              ("orvu_rgb8_oracle_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(dir);
    }
    ~TempDir() {
        // With an error_code, remove_all reports a failure instead of throwing; an exception
        // leaving a destructor would end the test program.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// Red is a smooth wave with noise in the right half, green a ramp, and blue a board of 8 x 4
// cells, so both flat and busy chroma reach the formatters.
void WritePpm(const std::filesystem::path& path, u32 w, u32 h) {
    std::ofstream f(path, std::ios::binary);
    f << "P6\n" << w << " " << h << "\n255\n";
    dcttest::Random rnd(91);
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) {
            int r = int(128 + 110 * std::sin(0.08 * x + 0.3) * std::cos(0.11 * y));
            int g = int(20 + 3 * x + y);
            // Blue jumps at x = 8, 16, 24 and so on. An expected value that keeps pixel 15 on its
            // own pair's chroma therefore differs clearly from one blended with the next pair.
            int b = (x / 8 + y / 4) % 2 ? 235 : 10;
            if (x > w / 2) r += rnd.Int(-60, 60);
            const int px[3] = {r, g, b};
            // Wave plus noise can leave the byte range, as in 128 + 110 + 60 = 298; without the
            // clamp the cast would wrap that to 42.
            for (int c : px) f.put(static_cast<char>(std::max(0, std::min(255, c))));
        }
}

// cjpeg's stream of a test picture at the given sampling, read back raw.
bool DecodeRaw(const std::string& sampling, u32 w, u32 h, RawPlanes& out, std::string& why) {
    const std::string cjpeg = ORVU_TEST_CJPEG;
    if (cjpeg.empty() || !std::filesystem::exists(cjpeg)) {
        why = "cjpeg is not available";
        return false;
    }
    TempDir tmp;
    const auto ppm = tmp.dir / "in.ppm", jpg = tmp.dir / "out.jpg";
    WritePpm(ppm, w, h);
    // The sampling factor applies to luma while both chroma components stay 1x1: "2x1" halves the
    // chroma width, "2x2" halves width and height.
    const std::string cmd = "\"" + cjpeg + "\" -quality 85 -sample " + sampling +
                            ",1x1,1x1 -baseline -outfile \"" + jpg.string() + "\" \"" + ppm.string() + "\"";
    if (std::system(cmd.c_str()) != 0) {
        why = "cjpeg failed: " + cmd;
        return false;
    }
    FILE* in = std::fopen(jpg.string().c_str(), "rb");
    if (in == nullptr) {
        why = "no stream";
        return false;
    }
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    // The error manager has to be in place before jpeg_create_decompress, which already reports
    // problems through it.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, in);
    jpeg_read_header(&cinfo, TRUE);
    // Set after the header is read, which fills in the defaults, and before decompression starts.
    // It makes the library hand out component samples without upsampling or colour conversion, so
    // the formatters are the only code converting them.
    cinfo.raw_data_out = TRUE;
    cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&cinfo);
    const int vs = cinfo.comp_info[0].v_samp_factor;
    out.width = w;
    out.height = h;
    // Both samplings used here halve the width. The height follows the luma factor: 32 / 1 = 32
    // lines for 4:2:2, 32 / 2 = 16 for 4:2:0. Sizes are expected to divide evenly.
    out.chromaWidth = w / 2;
    out.chromaHeight = h / vs;
    out.y.assign(std::size_t(w) * h, 0);
    out.cb.assign(std::size_t(out.chromaWidth) * out.chromaHeight, 0);
    out.cr = out.cb;
    // jpeg_read_raw_data delivers one whole row of MCUs per call and refuses a smaller buffer: 8
    // luma lines for 4:2:2, 16 for 4:2:0, with 8 lines of each chroma component in both cases.
    const u32 rowsPerCall = 8u * vs;
    std::vector<std::vector<u8>> bufs(3);
    std::vector<JSAMPROW> rows[3];
    for (int c = 0; c < 3; ++c) {
        // The decoder writes whole 8 x 8 blocks, so the buffer lines span the component's block
        // width, which may exceed the picture's.
        const u32 cw = cinfo.comp_info[c].width_in_blocks * 8;
        const u32 ch = c == 0 ? rowsPerCall : 8;
        bufs[c].assign(std::size_t(cw) * ch, 0);
        for (u32 r = 0; r < ch; ++r) rows[c].push_back(bufs[c].data() + std::size_t(r) * cw);
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        // Taken before the read, because the call moves output_scanline on by rowsPerCall.
        const u32 top = cinfo.output_scanline;
        JSAMPARRAY planes[3] = {rows[0].data(), rows[1].data(), rows[2].data()};
        jpeg_read_raw_data(&cinfo, planes, rowsPerCall);
        for (u32 r = 0; r < rowsPerCall && top + r < h; ++r)
            std::memcpy(out.y.data() + std::size_t(top + r) * w, rows[0][r], w);
        for (u32 r = 0; r < 8 && top / vs + r < out.chromaHeight; ++r) {
            std::memcpy(out.cb.data() + std::size_t(top / vs + r) * out.chromaWidth, rows[1][r],
                        out.chromaWidth);
            std::memcpy(out.cr.data() + std::size_t(top / vs + r) * out.chromaWidth, rows[2][r],
                        out.chromaWidth);
        }
    }
    // Finishing is valid only once all lines are read, which the loop ensures. The file stays open
    // until the decoder, which reads from it, is done.
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(in);
    return true;
}

}  // namespace

// 4:2:2 samples as the engine hands them over: one MCU per call, Y0, Y1, Cb
// and Cr blocks of the decoded values times 64.
TEST(Rgb8Oracle, McusOfA422StreamWithinOneOfTheFormula) {
    RawPlanes raw;
    std::string why;
    const u32 w = 64, h = 32;
    if (!DecodeRaw("2x1", w, h, raw, why)) GTEST_SKIP() << why;
    for (Twin twin : kTwins)
        for (u32 order : {4u, 8u}) {
            auto f = MakeYcc(twin, RgbInfo(u16(w), u16(h), order));
            std::vector<u8> pic(std::size_t(w) * 4 * h, 0);
            std::vector<u16> mcu(512);
            for (u32 strip = 0; strip < h / 8; ++strip)
                for (u32 col = 0; col < w / 16; ++col) {
                    for (u32 r = 0; r < 8; ++r)
                        for (u32 c = 0; c < 8; ++c) {
                            const u32 line = 8 * strip + r;
                            // The factor 64 keeps the largest sample at 255 * 64 = 16320, well
                            // within 16 bits.
                            mcu[8 * r + c] = u16(raw.y[line * w + 16 * col + c] * 64);
                            mcu[64 + 8 * r + c] = u16(raw.y[line * w + 16 * col + 8 + c] * 64);
                            // An MCU covers 16 luma but only 8 chroma samples per line, hence the
                            // step of 8 * col here against 16 * col for luma.
                            mcu[128 + 8 * r + c] = u16(raw.cb[line * raw.chromaWidth + 8 * col + c] * 64);
                            mcu[192 + 8 * r + c] = u16(raw.cr[line * raw.chromaWidth + 8 * col + c] * 64);
                        }
                    // The destination is the MCU's top left pixel: 16 pixels of 4 bytes make 64
                    // bytes per column, so strip 1, column 2 starts at 1 * 8 * 64 * 4 + 128 =
                    // 2176.
                    DCTOutputCall_t call{};
                    ASSERT_EQ(
                        f->FormatBlocks(mcu.data(), pic.data() + std::size_t(strip) * 8 * w * 4 + 64 * col, 0,
                                        1, &call),
                        0);
                }
            for (u32 line = 0; line < h; ++line)
                for (u32 x = 0; x < w; ++x) {
                    // Even pixels take their pair's chroma and odd ones the mean with the next
                    // pair: x = 5 uses pairs 2 and 3. Pixel 15 of an MCU uses pair 7 alone, since
                    // the next pair belongs to another call.
                    const u32 k = x / 2, last = (x % 16) == 15;
                    double cb = raw.cb[line * raw.chromaWidth + k], cr = raw.cr[line * raw.chromaWidth + k];
                    if (x % 2 == 1 && !last) {
                        cb = (cb + raw.cb[line * raw.chromaWidth + k + 1]) / 2;
                        cr = (cr + raw.cr[line * raw.chromaWidth + k + 1]) / 2;
                    }
                    double d[3];
                    DoublePixel(raw.y[line * w + x], cb, cr, true, d);
                    const Rgb got = PixelAt(pic.data() + std::size_t(line) * w * 4, int(x), order);
                    // An ASSERT leaves the test at the first pixel out of range, so the message
                    // names that pixel and the remaining ones are not checked.
                    ASSERT_NEAR(got.r, d[0], 1.0) << Name(twin) << " line " << line << " x " << x;
                    ASSERT_NEAR(got.g, d[1], 1.0) << Name(twin) << " line " << line << " x " << x;
                    ASSERT_NEAR(got.b, d[2], 1.0) << Name(twin) << " line " << line << " x " << x;
                }
        }
}

// The same 4:2:2 samples as planar lines: the SSE2 twin's Y lines lie two
// line widths apart, the scalar twin's lines follow each other.
TEST(Rgb8Oracle, PlanarLinesOfA422StreamWithinOneOfTheFormula) {
    RawPlanes raw;
    std::string why;
    const u32 w = 64, h = 32;
    if (!DecodeRaw("2x1", w, h, raw, why)) GTEST_SKIP() << why;
    for (Twin twin : kTwins) {
        auto f = MakeYcc(twin, RgbInfo(u16(w), u16(h), 8));
        const std::size_t yStep = twin == Twin::Opt ? 2 * w : w, cStep = twin == Twin::Opt ? w : w / 2;
        // The gaps between the SSE2 lines stay zero, so stepping by the wrong distance would pick
        // up zeros instead of samples.
        std::vector<u8> y(yStep * h), cb(cStep * h), cr(cStep * h);
        for (u32 line = 0; line < h; ++line) {
            std::memcpy(y.data() + yStep * line, raw.y.data() + std::size_t(w) * line, w);
            std::memcpy(cb.data() + cStep * line, raw.cb.data() + std::size_t(w / 2) * line, w / 2);
            std::memcpy(cr.data() + cStep * line, raw.cr.data() + std::size_t(w / 2) * line, w / 2);
        }
        std::vector<u8> pic(std::size_t(w) * 4 * h);
        ASSERT_EQ(f->ConvertFromPlanar(y.data(), cb.data(), cr.data(), pic.data(), 0, h, nullptr), 0);
        for (u32 line = 0; line < h; ++line)
            for (u32 x = 0; x < w; ++x) {
                const u8* c0 = raw.cb.data() + std::size_t(w / 2) * line;
                const u8* r0 = raw.cr.data() + std::size_t(w / 2) * line;
                const u32 k = x / 2;
                double b = c0[k], r = r0[k];
                if (x % 2 == 1 && x % 16 != 15) {
                    // SSE2: the mean of the terms; scalar: the samples' rounded-up mean.
                    b = twin == Twin::Opt ? (b + c0[k + 1]) / 2 : std::floor((b + c0[k + 1] + 1) / 2);
                    // For samples 100 and 103 the SSE2 reference uses 101.5 and the scalar one
                    // floor(204 / 2) = 102.
                    r = twin == Twin::Opt ? (r + r0[k + 1]) / 2 : std::floor((r + r0[k + 1] + 1) / 2);
                }
                double d[3];
                DoublePixel(raw.y[std::size_t(w) * line + x], b, r, true, d);
                const Rgb got = PixelAt(pic.data() + std::size_t(w) * 4 * line, int(x), 8);
                ASSERT_NEAR(got.r, d[0], 1.0) << Name(twin) << " line " << line << " x " << x;
                ASSERT_NEAR(got.g, d[1], 1.0) << Name(twin) << " line " << line << " x " << x;
                ASSERT_NEAR(got.b, d[2], 1.0) << Name(twin) << " line " << line << " x " << x;
            }
    }
}

// A 4:2:0 stream as a luma plane and an interleaved chroma plane, chroma
// sited on even lines up to the bottom edge, with the Rec. 601 matrix scaled
// by 219/224 (matrix 8): both twins within 1 of the formula on the chroma
// each twin's vertical mean gives.
TEST(Rgb8Oracle, PlanesOfA420StreamWithinOneOfTheFormula) {
    RawPlanes raw;
    std::string why;
    const u32 w = 64, h = 32;
    if (!DecodeRaw("2x2", w, h, raw, why)) GTEST_SKIP() << why;
    // The interleaving and the reference below rely on one chroma line per two luma lines.
    ASSERT_EQ(raw.chromaHeight, h / 2);
    for (Twin twin : kTwins) {
        auto info = RgbInfo(u16(w), u16(h), 4);
        info.chromaSubSampling = 256;
        info.matrixIndex = 8;
        // Must equal the distance at which the check below reads the picture's lines.
        info.rowBytes2 = 4 * w;
        auto f = MakeYcc(twin, info);
        // Both twins: luma and chroma lines 2 x width apart.
        std::vector<u8> y(std::size_t(2) * w * h), c(std::size_t(2) * w * raw.chromaHeight);
        for (u32 line = 0; line < h; ++line) std::memcpy(y.data() + 2 * w * line, raw.y.data() + w * line, w);
        for (u32 j = 0; j < raw.chromaHeight; ++j)
            for (u32 k = 0; k < w / 2; ++k) {
                // Each chroma line holds Cb in the even bytes and Cr in the odd ones, w bytes in
                // all, followed by w unused bytes.
                c[2 * w * j + 2 * k] = raw.cb[raw.chromaWidth * j + k];
                c[2 * w * j + 2 * k + 1] = raw.cr[raw.chromaWidth * j + k];
            }
        PlanarCall_t call;
        call.chromaPhase = 0;
        call.chromaPerLine = 0;
        call.lineStep = 1;
        call.bottomEdge = 1;
        std::vector<u8> pic(std::size_t(w) * 4 * h);
        ASSERT_EQ(f->ConvertFromPlanar420(y.data(), c.data(), pic.data(), 0, h, &call), 0);
        for (u32 line = 0; line < h; ++line) {
            const u32 j = line / 2, jn = line % 2 == 1 && j + 1 < raw.chromaHeight ? j + 1 : j;
            auto chroma = [&](const std::vector<u8>& plane, u32 k) {
                const int a = plane[raw.chromaWidth * j + k], b = plane[raw.chromaWidth * jn + k];
                return twin == Twin::Opt ? (a + b + 1) / 2 : (a + b) / 2;
            };
            for (u32 x = 0; x < w; ++x) {
                const u32 k = x / 2;
                double b = chroma(raw.cb, k), r = chroma(raw.cr, k);
                // Unlike in the 4:2:2 tests, pixel 15 does blend with pair 8 here; only the line's
                // last pixel, x = 63, stands alone. This horizontal mean follows the rounded
                // vertical one and keeps its half.
                if (x % 2 == 1 && k + 1 < w / 2) {
                    b = (b + chroma(raw.cb, k + 1)) / 2;
                    r = (r + chroma(raw.cr, k + 1)) / 2;
                }
                double d[3];
                DoublePixel(raw.y[w * line + x], b, r, true, d);
                const Rgb got = PixelAt(pic.data() + std::size_t(w) * 4 * line, int(x), 4);
                ASSERT_NEAR(got.r, d[0], 1.0) << Name(twin) << " line " << line << " x " << x;
                ASSERT_NEAR(got.g, d[1], 1.0) << Name(twin) << " line " << line << " x " << x;
                ASSERT_NEAR(got.b, d[2], 1.0) << Name(twin) << " line " << line << " x " << x;
            }
        }
    }
}

#else

// The same test names exist without libjpeg, so the cases show up as skipped rather than vanishing
// from the run.
TEST(Rgb8Oracle, McusOfA422StreamWithinOneOfTheFormula) {
    GTEST_SKIP() << "libjpeg is not available in this build";
}
TEST(Rgb8Oracle, PlanarLinesOfA422StreamWithinOneOfTheFormula) {
    GTEST_SKIP() << "libjpeg is not available in this build";
}
TEST(Rgb8Oracle, PlanesOfA420StreamWithinOneOfTheFormula) {
    GTEST_SKIP() << "libjpeg is not available in this build";
}

#endif
