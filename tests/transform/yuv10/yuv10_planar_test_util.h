// Test helpers of the ten-bit planar writers: references written from the
// layouts' and conversions' definitions, the 4:2:0 line plans as tables,
// and pictures with guard bytes around them.
//
// A test builds, per written line, the ten-bit values the line must hold and
// where it lies; Render* puts them into an expected picture made from the
// same starting bytes, and the whole buffers (guards included) are compared.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <random>
#include <vector>

#include "platform/types.h"
#include "transform/yuv10/yuv10_test_util.h"

namespace yuv10planar {

constexpr std::size_t kGuard = 64;
constexpr u8 kMark = 0xEE;

// Bytes with guard zones; the picture starts `misalign` bytes past a
// 16-byte boundary.
class Picture {
public:
    Picture(std::size_t bytes, std::size_t misalign, u8 fill = kMark)
        : v_(bytes + 2 * kGuard + 32, kMark), bytes_(bytes) {
        const std::uintptr_t p = reinterpret_cast<std::uintptr_t>(v_.data()) + kGuard;
        start_ = std::size_t((16 - p % 16) % 16 + misalign % 16) + kGuard;
        std::fill(v_.begin() + std::ptrdiff_t(start_), v_.begin() + std::ptrdiff_t(start_ + bytes), fill);
    }
    u8* data() { return v_.data() + start_; }
    const std::vector<u8>& all() const { return v_; }
    std::size_t size() const { return bytes_; }
    // Index of the first byte that differs from the other picture (size if none).
    std::size_t FirstDifference(const Picture& o) const {
        for (std::size_t i = 0; i < v_.size(); ++i)
            if (v_[i] != o.v_[i]) return i;
        return v_.size();
    }
    std::ptrdiff_t Offset(std::size_t index) const { return std::ptrdiff_t(index) - std::ptrdiff_t(start_); }

private:
    std::vector<u8> v_;
    std::size_t bytes_;
    std::size_t start_ = 0;
};

// Ten-bit values of one written line.
struct TenLine {
    std::vector<u16> y, cb, cr;
};

// Split-plane: pixel pairs at `high` (4 bytes each: order 2 Cb Y0 Cr Y1,
// else Y0 Cb Y1 Cr; byte v >> 2) and `low` (one byte each, the component at
// position p putting v & 3 into bits 2p, 2p + 1). Codes are the values'
// low ten bits, limited to 4..1019 when `limit`.
inline void RenderSplit(u8* high, u8* low, const TenLine& l, u32 order, bool limit) {
    const int pos[4] = {order == 2 ? 1 : 0, order == 2 ? 0 : 1, order == 2 ? 3 : 2, order == 2 ? 2 : 3};
    for (std::size_t k = 0; k < l.cb.size(); ++k) {
        u32 c[4] = {l.y[2 * k], l.cb[k], l.y[2 * k + 1], l.cr[k]};  // Y0 Cb Y1 Cr
        u32 v[4];
        for (int i = 0; i < 4; ++i) {
            u32 x = c[i] & 0x3FF;
            if (limit) x = std::min<u32>(std::max<u32>(x, 4), 1019);
            v[pos[i]] = x;
        }
        for (int i = 0; i < 4; ++i) high[4 * k + i] = u8(v[i] >> 2);
        if (low != nullptr) low[k] = u8((v[0] & 3) | (v[1] & 3) << 2 | (v[2] & 3) << 4 | (v[3] & 3) << 6);
    }
}

// V210: the line packed from the layout's definition. `clear` bytes are
// zeroed first; then the words holding the line's pixels (ceil(2 w / 3))
// are written, or the whole V210 line (zeros after the pixels) when
// `wholeLine`.
inline void RenderV210(u8* at, const TenLine& l, std::size_t clear, bool wholeLine) {
    const u32 w = u32(l.y.size());
    std::vector<u16> y(w), cb(w / 2), cr(w / 2);
    for (u32 i = 0; i < w; ++i) y[i] = l.y[i] & 0x3FF;
    for (u32 i = 0; i < w / 2; ++i) {
        cb[i] = l.cb[i] & 0x3FF;
        cr[i] = l.cr[i] & 0x3FF;
    }
    const std::vector<u8> line = yuv10test::PackLine(y, cb, cr, w);
    std::memset(at, 0, clear);
    const std::size_t words = (2 * std::size_t(w) + 2) / 3;
    std::memcpy(at, line.data(), wholeLine ? line.size() : 4 * words);
}

// The Rec. 601 / 709 step of one pixel pair, from its definition: offset
// 128 (8-bit) or 512 (ten-bit), weights and sign by mode (8: Rec. 601 to
// 709, 4: back, any other: none), arithmetic shifts, results clamped.
inline void ConvertPair(u32 mode, i32 offset, i32 top, i32& y0, i32& y1, i32& cb, i32& cr) {
    i32 aY = 0, bY = 0, aB = 0, bB = 0, aR = 0, bR = 0, s = 0;
    if (mode == 8) {
        aY = 15145, bY = 27255, aB = 4886, bB = 30046, aR = 19674, bR = 6639, s = 1;
    } else if (mode == 4) {
        aY = 13017, bY = 25126, aB = 2660, bB = 29007, aR = 18993, bR = 4352, s = -1;
    }
    const i32 d = cb - offset, e = cr - offset;
    const i32 dy = s * ((aY * d + bY * e + 65536) >> 17);
    const i32 dcb = s * ((aB * d + bB * e + 131072) >> 18);
    const i32 dcr = s * ((aR * d + bR * e + 131072) >> 18);
    auto clamp = [top](i32 v) { return v < 0 ? 0 : (v > top ? top : v); };
    y0 = clamp(y0 - dy);
    y1 = clamp(y1 - dy);
    cb = clamp(cb + dcb);
    cr = clamp(cr + dcr);
}

// One line of 8-bit samples as ten-bit values: chroma k at cbA[k * stride]
// (or the mean (a + b + 1) >> 1 with cbB), the colour step when `mode` is
// not 0, bytes of pixels before `limitPixels` limited to 1..254, then 4b.
inline TenLine FromBytes(u32 w, const u8* y, const u8* cbA, const u8* crA, const u8* cbB, const u8* crB,
                         std::size_t stride, u32 mode, u32 limitPixels) {
    TenLine l{std::vector<u16>(w), std::vector<u16>(w / 2), std::vector<u16>(w / 2)};
    for (u32 k = 0; k < w / 2; ++k) {
        i32 y0 = y[2 * k], y1 = y[2 * k + 1], b = cbA[k * stride], r = crA[k * stride];
        if (cbB != nullptr) {
            b = (b + cbB[k * stride] + 1) >> 1;
            r = (r + crB[k * stride] + 1) >> 1;
        }
        if (mode != 0) ConvertPair(mode, 128, 255, y0, y1, b, r);
        auto lim = [](i32 v) { return v < 1 ? 1 : (v > 254 ? 254 : v); };
        if (2 * k < limitPixels) {
            y0 = lim(y0);
            b = lim(b);
            r = lim(r);
        }
        if (2 * k + 1 < limitPixels) y1 = lim(y1);
        l.y[2 * k] = u16(4 * y0);
        l.y[2 * k + 1] = u16(4 * y1);
        l.cb[k] = u16(4 * b);
        l.cr[k] = u16(4 * r);
    }
    return l;
}

// One line of ten-bit samples: chroma row a (or the mean with row b), the
// ten-bit colour step when `mode` is not 0 (samples taken modulo 4096).
inline TenLine FromTenBit(u32 w, const u16* y, const u16* cbA, const u16* crA, const u16* cbB, const u16* crB,
                          u32 mode) {
    TenLine l{std::vector<u16>(w), std::vector<u16>(w / 2), std::vector<u16>(w / 2)};
    for (u32 k = 0; k < w / 2; ++k) {
        i32 y0 = y[2 * k], y1 = y[2 * k + 1], b = cbA[k], r = crA[k];
        if (cbB != nullptr) {
            b = (b + cbB[k] + 1) >> 1;
            r = (r + crB[k] + 1) >> 1;
        }
        if (mode != 0) {
            y0 %= 4096, y1 %= 4096, b %= 4096, r %= 4096;
            ConvertPair(mode, 512, 1023, y0, y1, b, r);
        }
        l.y[2 * k] = u16(y0);
        l.y[2 * k + 1] = u16(y1);
        l.cb[k] = u16(b);
        l.cr[k] = u16(r);
    }
    return l;
}

// One written line of a 4:2:0 plan: chroma row a, or the mean of rows a
// and b (b != a).
struct PlanLine {
    i32 line, a, b;
};

// The plans as their tables give them (a strip with too few lines for its
// plan writes nothing; a set top edge never reads row -1).
//   perLine, phase 0: line i row i.
//   perLine, phase: line i mean(i - 1, i); bottom: line n - 1 row n - 2.
//   paired, phase 0: line 2k row k; 2k + 1 mean(k, k + 1); bottom: the
//   last odd line row P - 1.
//   paired, phase: line 2k + 1 row k; top: line 0 row 0, 2k + 2
//   mean(k, k + 1); else 2k mean(k - 1, k).
inline std::vector<PlanLine> Plan(u32 n, bool perLine, bool phase, bool top, bool bottom) {
    std::vector<PlanLine> out;
    const i32 N = i32(n);
    auto add = [&](i32 line, i32 a, i32 b) {
        if (a < 0 && top) a = b;
        out.push_back({line, a, b});
    };
    if (perLine) {
        if (N < 1 || (phase && bottom && N < 2)) return out;
        for (i32 i = 0; i < N; ++i) {
            if (!phase) add(i, i, i);
            else if (bottom && i == N - 1) add(i, N - 2, N - 2);
            else add(i, i - 1, i);
        }
        return out;
    }
    const i32 P = N / 2;
    if (P < 1) return out;
    for (i32 line = 0; line < 2 * P; ++line) {
        const i32 k = line / 2;
        if (!phase) {
            if (line % 2 == 0) add(line, k, k);
            else if (bottom && line == 2 * P - 1) add(line, k, k);
            else add(line, k, k + 1);
        } else {
            if (line % 2 == 1) add(line, k, k);
            else if (top && line == 0) add(line, 0, 0);
            else if (top) add(line, k - 1, k);
            else add(line, k - 1, k);
        }
    }
    return out;
}

// Random bytes, the extremes frequent.
inline std::vector<u8> RandomBytes(std::mt19937& g, std::size_t n) {
    std::vector<u8> v(n);
    const u8 ends[4] = {0, 1, 254, 255};
    for (auto& b : v) b = g() % 4 == 0 ? ends[g() % 4] : u8(g());
    return v;
}

// Random ten-bit samples; one in eight with bits above the tenth set.
inline std::vector<u16> RandomTenBit(std::mt19937& g, std::size_t n) {
    std::vector<u16> v(n);
    for (auto& s : v) s = g() % 8 == 0 ? u16(g()) : u16(g() % 1024);
    return v;
}

}  // namespace yuv10planar
