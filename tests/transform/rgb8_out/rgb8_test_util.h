// Shared pieces of the 8-bit RGB output formatter tests: the parameter
// block, the twins, integer references written from the conversion formulas
// and a double-precision conversion from Kr and Kb.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "transform/formatter_info.h"
#include "transform/rgb8_out/rgb8_output_formatter.h"

namespace rgb8_test {

enum class Twin { Base, Opt };
inline constexpr Twin kTwins[] = {Twin::Base, Twin::Opt};
inline const char* Name(Twin t) { return t == Twin::Base ? "scalar" : "sse2"; }

// The output parameter block of an 8-bit RGB decode: one-field frame, full
// size, MCU layout 8, Rec. 601.
inline FormatterInfo_t RgbInfo(u16 width, u16 lines, u32 order = 8) {
    FormatterInfo_t info;
    info.chromaSubSampling = 1;
    info.fieldOrder = 1;
    info.componentOrder = order;
    info.resolution = 1;
    info.bitDepth = 8;
    info.lines = lines;
    info.width = width;
    info.singleField = 1;
    info.mcuLayout = 8;
    info.use601Matrix = 1;
    return info;
}

inline std::unique_ptr<CDCTOutputFormatter> MakeYcc(Twin twin) {
    if (twin == Twin::Base) return std::make_unique<CBaseDCTOutputFormatter_RGB_UCHAR>();
    return std::make_unique<COptDCTOutputFormatter_RGB_UCHAR>();
}
inline std::unique_ptr<CDCTOutputFormatter> MakeYcc(Twin twin, const FormatterInfo_t& info) {
    auto f = MakeYcc(twin);
    EXPECT_EQ(f->Init(info), 0);
    return f;
}

struct Weights {
    int r, gb, gr, b;
};
inline Weights WeightsOf(bool rec601) {
    return rec601 ? Weights{22458, 5512, 11439, 28384} : Weights{25226, 3001, 7499, 29724};
}

struct Rgb {
    int r, g, b;
};
inline int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(hi, v)); }

// SSE2 rows: 8.8 components from 8.8 luma, centred chroma terms (Q14), the
// odd pixel from the floored mean of the two terms.
struct Terms {
    long long r, g, b;
};
inline Terms TermsOf(int cb256, int cr256, const Weights& w) {
    return {(long long)w.r * cr256, (long long)w.gb * cb256 + (long long)w.gr * cr256,
            (long long)w.b * cb256};
}
inline Terms MeanTerms(const Terms& a, const Terms& b) {
    auto m = [](long long x, long long y) {
        const long long s = x + y;
        return s >= 0 ? s / 2 : -((-s + 1) / 2);  // floor
    };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}
inline int Byte88(long long v) {
    v = std::max(0LL, std::min(65407LL, v));
    return int((v + 128) >> 8);
}
inline long long Shift14(long long v) { return v >= 0 ? v >> 14 : -((-v + 16383) >> 14); }
inline Rgb FromTerms(long long y88, const Terms& t) {
    const long long l = y88 * 16384 + 8192;
    return {Byte88(Shift14(l + t.r)), Byte88(Shift14(l - t.g)), Byte88(Shift14(l + t.b))};
}

// The scalar pixel on ten-bit values: components clamped to 0..1023, then
// (x + 2) >> 2 limited to 1..255.
inline Rgb TenBitPixel(int y10, int cb10, int cr10, const Weights& w) {
    auto f = [](long long v) {
        const int x = Clamp(int(Shift14(v)), 0, 1023);
        return Clamp((x + 2) >> 2, 1, 255);
    };
    const long long l = 16384LL * y10 + 8192;
    return {f(l + (long long)w.r * (cr10 - 512)),
            f(l - (long long)w.gb * (cb10 - 512) - (long long)w.gr * (cr10 - 512)),
            f(l + (long long)w.b * (cb10 - 512))};
}

// The colour conversion in doubles from Kr and Kb: chroma weights scaled by
// 219/224, luma unscaled, values clamped to 0..255.
inline void DoublePixel(double y, double cb, double cr, bool rec601, double out[3]) {
    const double kr = rec601 ? 0.299 : 0.2126, kb = rec601 ? 0.114 : 0.0722, kg = 1 - kr - kb;
    const double s = 219.0 / 224.0, u = cb - 128, v = cr - 128;
    out[0] = y + 2 * (1 - kr) * s * v;
    out[1] = y - 2 * kb * (1 - kb) / kg * s * u - 2 * kr * (1 - kr) / kg * s * v;
    out[2] = y + 2 * (1 - kb) * s * u;
    for (int i = 0; i < 3; ++i) out[i] = std::max(0.0, std::min(255.0, out[i]));
}

// R, G, B of pixel p of a four-byte line in componentOrder `order`.
inline Rgb PixelAt(const u8* line, int p, u32 order) {
    const u8* px = line + 4 * p;
    if (order == 8) return {px[2], px[1], px[0]};
    return {px[1], px[2], px[3]};
}
inline int AlphaAt(const u8* line, int p, u32 order) { return line[4 * p + (order == 8 ? 3 : 0)]; }

// A four-byte line against its reference pixels, alpha 255.
inline void ExpectLine(const u8* line, const std::vector<Rgb>& ref, u32 order, const std::string& what) {
    for (std::size_t p = 0; p < ref.size(); ++p) {
        const Rgb got = PixelAt(line, int(p), order);
        ASSERT_TRUE(got.r == ref[p].r && got.g == ref[p].g && got.b == ref[p].b)
            << what << " pixel " << p << ": " << got.r << "," << got.g << "," << got.b << " want " << ref[p].r
            << "," << ref[p].g << "," << ref[p].b;
        ASSERT_EQ(AlphaAt(line, int(p), order), 255) << what << " pixel " << p;
    }
}

// A cjpeg 4:2:2 baseline stream (quality 90) of a w x h picture in moderate
// colours; empty, with the reason, when cjpeg is missing or fails.
inline std::vector<u8> CjpegStream(u32 w, u32 h, std::string& why) {
    const std::string cjpeg = ORVU_TEST_CJPEG;
    if (cjpeg.empty() || !std::filesystem::exists(cjpeg)) {
        why = "cjpeg is not available";
        return {};
    }
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path();
    const std::string tag = std::to_string(reinterpret_cast<std::uintptr_t>(&why));
    const fs::path ppm = dir / ("orvu_rgb8_decode_" + tag + ".ppm"), jpg = dir / ("orvu_rgb8_decode_" + tag + ".jpg");
    {
        std::ofstream f(ppm, std::ios::binary);
        f << "P6\n" << w << " " << h << "\n255\n";
        for (u32 y = 0; y < h; ++y)
            for (u32 x = 0; x < w; ++x) {
                // Moderate colours: no sample of the decode reaches the limits.
                const u8 px[3] = {u8(50 + (x * 150) / w), u8(60 + ((x / 8 + y / 8) % 2) * 100),
                                  u8(40 + (y * 150) / h)};
                f.write(reinterpret_cast<const char*>(px), 3);
            }
    }
    const std::string command =
        "\"" + cjpeg + "\" -sample 2x1 -baseline -quality 90 -outfile \"" + jpg.string() + "\" \"" + ppm.string() + "\"";
    if (std::system(command.c_str()) != 0) {
        why = "cjpeg failed: " + command;
        return {};
    }
    std::ifstream in(jpg, std::ios::binary);
    std::vector<u8> stream((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    fs::remove(ppm);
    fs::remove(jpg);
    return stream;
}

}  // namespace rgb8_test
