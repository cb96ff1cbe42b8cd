// Helpers of the block-transform tests: a double-precision DCT written from
// its definition, buffers with guard zones, and coefficient layouts.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/types.h"

namespace dcttest {

constexpr double kPi = 3.14159265358979323846;

inline double C(int k) { return k == 0 ? 1.0 / std::sqrt(2.0) : 1.0; }

// F[8v + u] = 1/4 C(u) C(v) sum s(y, x) cos((2x+1) u pi/16) cos((2y+1) v pi/16).
inline void RefForward(const i16* s, double* F) {
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) {
            double sum = 0;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    sum += s[8 * y + x] * std::cos((2 * x + 1) * u * kPi / 16) *
                           std::cos((2 * y + 1) * v * kPi / 16);
            F[8 * v + u] = 0.25 * C(u) * C(v) * sum;
        }
}

// s(y, x) at any real position (x, y) from natural-order coefficients,
// optionally only horizontal frequencies below uLimit.
inline double RefInverseAt(const double* F, double x, double y, int uLimit = 8) {
    double sum = 0;
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < uLimit; ++u)
            sum += C(u) * C(v) * F[8 * v + u] * std::cos((2 * x + 1) * u * kPi / 16) *
                   std::cos((2 * y + 1) * v * kPi / 16);
    return 0.25 * sum;
}

// The reference decoded sample: level shift, rounding, clamp.
inline int RefSample(double v) {
    const double s = std::floor(v + 128.0 + 0.5);
    return s < 0 ? 0 : (s > 255 ? 255 : static_cast<int>(s));
}

inline int BitRev6(int i) {
    int r = 0;
    for (int b = 0; b < 6; ++b)
        if ((i >> b) & 1) r |= 1 << (5 - b);
    return r;
}

// Natural order to the bit-reversed layout.
template <class T>
std::vector<T> ToBitReversed(const T* natural, std::size_t blocks = 1) {
    std::vector<T> out(64 * blocks);
    for (std::size_t b = 0; b < blocks; ++b)
        for (int n = 0; n < 64; ++n) out[64 * b + BitRev6(n)] = natural[64 * b + n];
    return out;
}

// A buffer of `count` values with guard zones on both sides, filled with a
// pattern that a correct kernel never writes outside the buffer.
template <class T>
class Guarded {
public:
    explicit Guarded(std::size_t count, T fill = T(0x5A5A)) : count_(count), buf_(count + 2 * kGuard) {
        for (std::size_t i = 0; i < buf_.size(); ++i) buf_[i] = static_cast<T>(kPattern + i * 7);
        for (std::size_t i = 0; i < count_; ++i) data()[i] = fill;
    }
    T* data() { return buf_.data() + kGuard; }
    const T* data() const { return buf_.data() + kGuard; }
    T& operator[](std::size_t i) { return data()[i]; }
    std::size_t size() const { return count_; }
    bool GuardsIntact() const {
        for (std::size_t i = 0; i < kGuard; ++i) {
            if (buf_[i] != static_cast<T>(kPattern + i * 7)) return false;
            const std::size_t j = kGuard + count_ + i;
            if (buf_[j] != static_cast<T>(kPattern + j * 7)) return false;
        }
        return true;
    }

private:
    static constexpr std::size_t kGuard = 32;
    static constexpr unsigned kPattern = 0xA5C3;
    std::size_t count_;
    std::vector<T> buf_;
};

// Level-shifted ten-bit blocks (-512..511) at the extremes: the patterns
// whose transforms reach the largest intermediate values.
struct TenBitPattern {
    std::string name;
    i16 samples[64];
};

inline std::vector<TenBitPattern> TenBitExtremePatterns(u32 seed, int randomBlocks) {
    const i16 lo = -512, hi = 511;
    std::vector<TenBitPattern> p;
    auto add = [&](const std::string& name, auto high) {
        TenBitPattern t;
        t.name = name;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) t.samples[8 * y + x] = high(x, y) ? hi : lo;
        p.push_back(t);
    };
    add("checkerboard 0/1023", [](int x, int y) { return (x + y) % 2 == 1; });
    add("checkerboard 1023/0", [](int x, int y) { return (x + y) % 2 == 0; });
    add("vertical edge", [](int x, int) { return x >= 4; });
    add("vertical edge, reversed", [](int x, int) { return x < 4; });
    add("horizontal edge", [](int, int y) { return y >= 4; });
    add("horizontal edge, reversed", [](int, int y) { return y < 4; });
    add("vertical stripes", [](int x, int) { return x % 2 == 1; });
    add("horizontal stripes", [](int, int y) { return y % 2 == 1; });
    add("vertical stripes two wide", [](int x, int) { return (x / 2) % 2 == 1; });
    add("horizontal stripes two wide", [](int, int y) { return (y / 2) % 2 == 1; });
    add("checkerboard of 2 x 2", [](int x, int y) { return (x / 2 + y / 2) % 2 == 1; });
    std::mt19937 gen(seed);
    for (int b = 0; b < randomBlocks; ++b)
        add("random block " + std::to_string(b), [&](int, int) { return (gen() & 1) != 0; });
    return p;
}

// A fixed-seed generator per test, so that no test depends on another.
class Random {
public:
    explicit Random(u32 seed) : gen_(seed) {}
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen_); }

private:
    std::mt19937 gen_;
};

// Blocks whose exact inverse transform lies beyond the sample range, as
// natural-order quantised coefficients with their quantisers (dequantised
// values within 16 bits): one large frequency, a dozen quantisation steps of
// 255, many frequencies at once up to every one of the 64, a bright or dark
// block under large frequencies, and the first column or row of frequencies
// alone.
struct BeyondBlock {
    std::vector<i16> coef;
    std::vector<u16> quant;
};

inline std::vector<BeyondBlock> BlocksBeyondTheRange(u32 seed, int perKind) {
    Random rnd(seed);
    std::vector<BeyondBlock> blocks;
    for (int kind = 0; kind < 7; ++kind)
        for (int t = 0; t < perKind; ++t) {
            BeyondBlock b{std::vector<i16>(64, 0), std::vector<u16>(64)};
            for (u16& q : b.quant) q = static_cast<u16>(kind == 1 ? 255 : rnd.Int(1, 255));
            auto put = [&](int n, int magnitude) {
                const int q = b.quant[n], most = 32767 / q;
                const int c = std::min(std::max(magnitude / q + rnd.Int(0, 2), 1), most);
                b.coef[n] = static_cast<i16>(rnd.Int(0, 1) != 0 ? c : -c);
            };
            if (kind == 0) {
                put(rnd.Int(0, 63), rnd.Int(1100, 32767));  // one frequency
            } else if (kind == 1) {
                for (int i = 0; i < 12; ++i) b.coef[rnd.Int(0, 20)] = static_cast<i16>(rnd.Int(0, 1) ? 1 : -1);
                b.coef[0] = static_cast<i16>(rnd.Int(-3, 3));
            } else if (kind == 2) {
                for (int i = 0; i < 24; ++i) put(rnd.Int(0, 63), rnd.Int(200, 1023));
            } else if (kind == 3) {
                for (int n = 0; n < 64; ++n) put(n, rnd.Int(0, 32767));
            } else if (kind == 5) {
                for (int v = 0; v < 8; ++v) put(8 * v, rnd.Int(300, 32767));  // the first column only
            } else if (kind == 6) {
                for (int u = 0; u < 8; ++u) put(u, rnd.Int(300, 32767));  // the first row only
            } else {
                // A bright or dark block with large frequencies over it.
                b.quant[0] = 8;
                b.coef[0] = static_cast<i16>(rnd.Int(0, 1) ? 120 : -120);
                for (int i = 0; i < 8; ++i) put(rnd.Int(1, 63), rnd.Int(300, 1023));
            }
            blocks.push_back(b);
        }
    return blocks;
}

// Blocks whose dequantised coefficients leave 16 bits (products beyond
// -32768..32767, which the 8-bit inverse transforms limit to -1024..1023):
// quantisers of 255 under a DC of +130 steps (33,150), of -130, and of +130
// with -130 steps of the first horizontal frequency; then random blocks of a
// few such coefficients (magnitudes a baseline stream carries, up to 1023,
// quantisers 129 to 255) among small ones.
inline std::vector<BeyondBlock> BlocksBeyondSixteenBits(u32 seed, int count) {
    std::vector<BeyondBlock> blocks;
    const i16 fixed[3][2] = {{130, 0}, {-130, 0}, {130, -130}};
    for (const auto& f : fixed) {
        BeyondBlock b{std::vector<i16>(64, 0), std::vector<u16>(64, 255)};
        b.coef[0] = f[0];
        b.coef[1] = f[1];
        blocks.push_back(b);
    }
    Random rnd(seed);
    for (int t = 0; t < count; ++t) {
        BeyondBlock b{std::vector<i16>(64, 0), std::vector<u16>(64)};
        for (u16& q : b.quant) q = static_cast<u16>(rnd.Int(129, 255));
        for (int i = 0; i < 6; ++i) b.coef[rnd.Int(0, 63)] = static_cast<i16>(rnd.Int(-3, 3));
        for (int i = 0, wide = rnd.Int(1, 8); i < wide; ++i) {
            const int n = rnd.Int(0, 63), c = rnd.Int(32767 / b.quant[n] + 1, 1023);
            b.coef[n] = static_cast<i16>(rnd.Int(0, 1) != 0 ? c : -c);
        }
        blocks.push_back(b);
    }
    return blocks;
}

// The dequantised coefficients of a block in natural order, limited to
// lo..hi (by default -1024..1023, as the 8-bit inverse transforms limit
// them) and divided by `divisor` (the 10-bit transforms take the product as
// 8 times the coefficient).
inline void Dequantised(const BeyondBlock& b, double* F, long long lo = -1024, long long hi = 1023,
                        double divisor = 1) {
    for (int n = 0; n < 64; ++n) {
        const long long d = static_cast<long long>(b.coef[n]) * static_cast<i16>(b.quant[n]);
        F[n] = static_cast<double>(std::min(std::max(d, lo), hi)) / divisor;
    }
}

// Blocks of 10-bit data whose dequantised products leave 16 bits: a DC of
// 100 steps of 400 (40,000) and of -100; a DC of +5,000 (the coefficient
// as the transforms take it, the product / 8) under -5,000 of the first
// horizontal frequency, which brings the left columns back into the range;
// a DC product twice the largest product `most` the transform keeps under
// a first horizontal frequency of 0.72 times `most`; a DC of -2,500 under
// -5,000 of the first horizontal frequency (these five blocks:
// kTenBitFixedBlocksOfFewFrequencies); the largest coefficient and quantiser
// at several frequencies and both signs; then random blocks with one or two
// such products (up to 1.5 times `most`) among small ones.
constexpr std::size_t kTenBitFixedBlocksOfFewFrequencies = 5;
inline std::vector<BeyondBlock> TenBitBlocksBeyondSixteenBits(u32 seed, int count, int most) {
    std::vector<BeyondBlock> blocks;
    auto block = [&](u16 q, std::vector<std::pair<int, int>> coefs) {
        BeyondBlock b{std::vector<i16>(64, 0), std::vector<u16>(64, q)};
        for (const auto& c : coefs) b.coef[c.first] = static_cast<i16>(c.second);
        blocks.push_back(b);
    };
    const int large = static_cast<int>(most * 0.72) / 400;
    block(400, {{0, 100}});
    block(400, {{0, -100}});
    block(400, {{0, 100}, {1, -100}});
    block(400, {{0, 2 * most / 400 + 7}, {1, -large}});
    block(400, {{0, -50}, {1, -100}});
    block(32767, {{0, 32767}, {1, -32768}, {8, 32767}});
    block(32767, {{0, -32768}, {9, 32767}});
    Random rnd(seed);
    for (int t = 0; t < count; ++t) {
        BeyondBlock b{std::vector<i16>(64, 0), std::vector<u16>(64)};
        for (u16& q : b.quant) q = static_cast<u16>(rnd.Int(1, 255));
        for (int i = 0; i < 6; ++i) b.coef[rnd.Int(0, 63)] = static_cast<i16>(rnd.Int(-3, 3));
        for (int i = 0, wide = rnd.Int(1, 2); i < wide; ++i) {
            const int n = rnd.Int(0, 63);
            b.quant[n] = static_cast<u16>(rnd.Int(129, 2047));
            const int c = rnd.Int(32767 / b.quant[n] + 1, std::min(32767, 3 * most / 2 / b.quant[n]));
            b.coef[n] = static_cast<i16>(rnd.Int(0, 1) != 0 ? c : -c);
        }
        blocks.push_back(b);
    }
    return blocks;
}

}  // namespace dcttest
