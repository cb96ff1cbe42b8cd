// Shared pieces of the tests of the RGB families with 16-bit words (16-bit
// and 10-in-16-bit RGB): the classes by family and twin, the parameter block,
// MCU sample buffers and the integer references of the conversions.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "transform/formatter_info.h"
#include "transform/rgb10_out/rgb10_output_formatter.h"
#include "transform/rgb16_out/rgb16_output_formatter.h"
#include "transform/rgb8_out/rgb8_test_util.h"

namespace rgbw_test {

using rgb8_test::Twin;
using rgb8_test::Weights;
using rgb8_test::WeightsOf;

enum class Family { Rgb16, Rgb10in16 };
inline constexpr Family kFamilies[] = {Family::Rgb16, Family::Rgb10in16};
inline const char* Name(Family f) { return f == Family::Rgb16 ? "16-bit" : "10-in-16"; }

inline std::unique_ptr<CDCTOutputFormatter> MakeYcc(Family fam, Twin twin) {
    if (fam == Family::Rgb16) {
        if (twin == Twin::Base) return std::make_unique<CBaseDCTOutputFormatter_RGB_SHORT>();
        return std::make_unique<COptDCTOutputFormatter_RGB_SHORT>();
    }
    if (twin == Twin::Base) return std::make_unique<CBaseDCTOutputFormatter_RGB_USHORT_10_6>();
    return std::make_unique<COptDCTOutputFormatter_RGB_USHORT_10_6>();
}
inline std::unique_ptr<CDCTOutputFormatter> MakeRgbCoded(Family fam, Twin twin) {
    if (fam == Family::Rgb16) {
        if (twin == Twin::Base) return std::make_unique<CBaseDCTRGBOutputFormatter_RGB_SHORT>();
        return std::make_unique<COptDCTRGBOutputFormatter_RGB_SHORT>();
    }
    if (twin == Twin::Base) return std::make_unique<CBaseDCTRGBOutputFormatter_RGB_USHORT_10_6>();
    return std::make_unique<COptDCTRGBOutputFormatter_RGB_USHORT_10_6>();
}

// A one-field full-size picture, MCU layout 8, Rec. 601.
inline FormatterInfo_t WordInfo(u16 width, u16 lines, u32 order = 4) { return rgb8_test::RgbInfo(width, lines, order); }

// The samples of `count` MCUs of layout 8 (Y0, Y1, Cb, Cr), as 8-bit levels.
struct Mcus {
    std::vector<u16> s;
    explicit Mcus(u32 count = 1) : s(512 * count, 0) {}
    u16& Y(u32 m, int row, int px) { return s[512 * m + (px < 8 ? 0 : 64) + 8 * row + px % 8]; }
    u16& Cb(u32 m, int row, int k) { return s[512 * m + 128 + 8 * row + k]; }
    u16& Cr(u32 m, int row, int k) { return s[512 * m + 192 + 8 * row + k]; }
    void Fill(int y, int cb, int cr) {
        for (u32 m = 0; m < s.size() / 512; ++m)
            for (int r = 0; r < 8; ++r) {
                for (int p = 0; p < 16; ++p) Y(m, r, p) = u16(64 * y);
                for (int k = 0; k < 8; ++k) {
                    Cb(m, r, k) = u16(64 * cb);
                    Cr(m, r, k) = u16(64 * cr);
                }
            }
    }
};

struct Words {
    int a, r, g, b;
};
inline Words WordsAt(const u16* line, int p, u32 order) {
    const u16* px = line + 4 * p;
    if (order == 8) return {px[3], px[2], px[1], px[0]};
    return {px[0], px[1], px[2], px[3]};
}

// The SSE2 block formatters' clamped 8.8 intermediate of the 16 pixels of
// one MCU row (R, G, B per pixel), from the samples (the 8-bit value x 64).
struct Q8 {
    long long c[3];
};
inline std::vector<Q8> Q8Row(const u16* y, const u16* cb, const u16* cr, const Weights& w) {
    using rgb8_test::Terms;
    auto terms = [&](int j) {
        return rgb8_test::TermsOf(i16(u16(4 * cb[j] - 32768)), i16(u16(4 * cr[j] - 32768)), w);
    };
    std::vector<Q8> out;
    for (int k = 0; k < 8; ++k) {
        const int kn = k < 7 ? k + 1 : 7;
        const Terms t[2] = {terms(k), rgb8_test::MeanTerms(terms(k), terms(kn))};
        for (int i = 0; i < 2; ++i) {
            const long long l = (long long)u16(4 * y[2 * k + i]) * 16384 + 8192;
            auto c = [](long long v) { return std::max(0LL, std::min(65535LL, rgb8_test::Shift14(v))); };
            out.push_back({{c(l + t[i].r), c(l - t[i].g), c(l + t[i].b)}});
        }
    }
    return out;
}
inline int Word16Of(long long c) { return int(std::min(65535LL, c + (c >> 8))); }
inline int Word10in16Of(long long c) { return int(c & 0xFFC0); }
inline int Byte8Of(long long c) { return int((std::min(c, 65407LL) + 128) >> 8); }

// The scalar twins' ten-bit components of one MCU row (the last pair alone).
inline std::vector<rgb8_test::Rgb> TenBitRow(const u16* y, const u16* cb, const u16* cr, const Weights& w) {
    std::vector<rgb8_test::Rgb> px;
    for (int k = 0; k < 8; ++k) {
        const int kn = k < 7 ? k + 1 : 7;
        const int cb0 = cb[k] >> 4, cr0 = cr[k] >> 4;
        for (int i = 0; i < 2; ++i) {
            const int ub = i == 0 ? cb0 : (cb0 + (cb[kn] >> 4) + 1) >> 1;
            const int ur = i == 0 ? cr0 : (cr0 + (cr[kn] >> 4) + 1) >> 1;
            const long long l = 16384LL * (y[2 * k + i] >> 4) + 8192;
            auto f = [](long long v) { return rgb8_test::Clamp(int(rgb8_test::Shift14(v)), 0, 1023); };
            px.push_back({f(l + (long long)w.r * (ur - 512)),
                          f(l - (long long)w.gb * (ub - 512) - (long long)w.gr * (ur - 512)),
                          f(l + (long long)w.b * (ub - 512))});
        }
    }
    return px;
}

}  // namespace rgbw_test
