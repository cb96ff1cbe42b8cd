// Shared pieces of the RGB source formatter tests: the classes by pixel type
// and twin, the engine's parameter block, and RGB pictures.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "transform/formatter_info.h"
#include "transform/rgb_in/rgb_dct_input_formatter.h"
#include "transform/rgb_in/rgb_input_formatter.h"

namespace rgb_test {

enum class Kind { U8, S16, F214, T10 };
enum class Twin { Base, Opt };
inline constexpr Kind kKinds[] = {Kind::U8, Kind::S16, Kind::F214, Kind::T10};
inline constexpr Twin kTwins[] = {Twin::Base, Twin::Opt};

inline u32 ElemBytes(Kind k) { return k == Kind::U8 ? 1 : 2; }

inline const char* Name(Kind k) {
    switch (k) {
    case Kind::U8: return "8-bit";
    case Kind::S16: return "16-bit";
    case Kind::F214: return "2.14";
    default: return "10-in-16";
    }
}

inline std::string What(Kind k, Twin t) { return std::string(Name(k)) + (t == Twin::Opt ? " SSE2" : " scalar"); }

// A new YCbCr-kind (coded false) or RGB-coded formatter, not yet set up.
inline std::unique_ptr<CDCTInputFormatter> New(Kind k, Twin t, bool coded = false) {
    const bool opt = t == Twin::Opt;
    if (!coded) {
        switch (k) {
        case Kind::U8:
            if (opt) return std::make_unique<COptDCTInputFormatter_RGB_UCHAR>();
            return std::make_unique<CBaseDCTInputFormatter_RGB_UCHAR>();
        case Kind::S16:
            if (opt) return std::make_unique<COptDCTInputFormatter_RGB_SHORT>();
            return std::make_unique<CBaseDCTInputFormatter_RGB_SHORT>();
        case Kind::F214:
            if (opt) return std::make_unique<COptDCTInputFormatter_RGB_USHORT_2_14>();
            return std::make_unique<CBaseDCTInputFormatter_RGB_USHORT_2_14>();
        default:
            if (opt) return std::make_unique<COptDCTInputFormatter_RGB_USHORT_10_6>();
            return std::make_unique<CBaseDCTInputFormatter_RGB_USHORT_10_6>();
        }
    }
    switch (k) {
    case Kind::U8:
        if (opt) return std::make_unique<COptDCTRGBInputFormatter_RGB_UCHAR>();
        return std::make_unique<CBaseDCTRGBInputFormatter_RGB_UCHAR>();
    case Kind::S16:
        if (opt) return std::make_unique<COPtDCTRGBInputFormatter_RGB_SHORT>();
        return std::make_unique<CBaseDCTRGBInputFormatter_RGB_SHORT>();
    case Kind::F214:
        if (opt) return std::make_unique<COptDCTRGBInputFormatter_RGB_USHORT_2_14>();
        return std::make_unique<CBaseDCTRGBInputFormatter_RGB_USHORT_2_14>();
    default:
        if (opt) return std::make_unique<COptDCTRGBInputFormatter_RGB_USHORT_10_6>();
        return std::make_unique<CBaseDCTRGBInputFormatter_RGB_USHORT_10_6>();
    }
}

// The input block as the engine fills it for an RGB picture: 4:2:2 code 1,
// layout 8, depth 8, limits 1..254, Rec. 601, no filter, BGRA.
inline FormatterInfo_t EngineInfo(u16 width, u16 lines) {
    FormatterInfo_t info;
    info.chromaSubSampling = 1;
    info.fieldOrder = 1;
    info.componentOrder = 8;
    info.resolution = 1;
    info.lumaMax = 254;
    info.lumaMin = 1;
    info.chromaMax = 254;
    info.chromaMin = 1;
    info.bitDepth = 8;
    info.lines = lines;
    info.width = width;
    info.singleField = 1;
    info.mcuLayout = 8;
    info.use601Matrix = 1;
    return info;
}

inline std::unique_ptr<CDCTInputFormatter> Make(Kind k, Twin t, const FormatterInfo_t& info,
                                                bool coded = false) {
    auto f = New(k, t, coded);
    EXPECT_EQ(f->SetParameters(info), 0);
    return f;
}

// An RGB picture in memory: `comps` elements of ElemBytes(kind) per pixel,
// lines `stride` bytes apart, starting `offset` bytes into its allocation;
// the allocation ends right after the last line, or after `size` bytes.
struct Picture {
    Kind kind;
    u32 comps, width, lines, stride, offset;
    std::vector<u8> bytes;
    Picture(Kind k, u32 w, u32 l, u32 s = 0, u32 off = 0, u32 c = 4)
        : kind(k), comps(c), width(w), lines(l), stride(s != 0 ? s : w * c * ElemBytes(k)), offset(off),
          bytes(off + std::size_t(stride) * l, 0) {}
    u8* Data() { return bytes.data() + offset; }
    u8* Pixel(u32 x, u32 y) { return Data() + std::size_t(y) * stride + std::size_t(x) * comps * ElemBytes(kind); }
    void SetElem(u8* p, u32 i, u32 v) {
        if (ElemBytes(kind) == 1) {
            p[i] = static_cast<u8>(v);
        } else {
            const u16 w = static_cast<u16>(v);
            std::memcpy(p + 2 * i, &w, 2);
        }
    }
    // Raw component values in the memory order of componentOrder.
    void Set(u32 x, u32 y, u32 r, u32 g, u32 b, u32 order = 8, u32 a = 0xA5) {
        u8* p = Pixel(x, y);
        switch (order) {
        case 4: SetElem(p, 0, a); SetElem(p, 1, r); SetElem(p, 2, g); SetElem(p, 3, b); break;
        case 64: SetElem(p, 0, r); SetElem(p, 1, g); SetElem(p, 2, b); break;
        case 128: SetElem(p, 0, b); SetElem(p, 1, g); SetElem(p, 2, r); break;
        default: SetElem(p, 0, b); SetElem(p, 1, g); SetElem(p, 2, r); SetElem(p, 3, a); break;
        }
    }
    void Fill(u32 r, u32 g, u32 b, u32 order = 8) {
        for (u32 y = 0; y < lines; ++y)
            for (u32 x = 0; x < width; ++x) Set(x, y, r, g, b, order);
    }
};

}  // namespace rgb_test
