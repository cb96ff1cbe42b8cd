/*
 * Prepares the chroma samples of one MCU in place, before the formatter that owns the block layout
 * uses them. ApplyChromaPreStep picks a routine by sub-sampling code and resolution; each one
 * first asks BlocksFree whether the four chroma blocks fit, and leaves the slot untouched if they
 * do not. Input is copied to a local array before output is written, because the output overlaps
 * it. Every written value goes through Values, so clamping is decided in one place. Blocks are
 * addressed in samples, as 8 times the formatter's blockStart entry.
 */
#include "transform/chroma_prestep.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "transform/yuv8/clamp_table.h"

namespace mcu_walk {
namespace {

constexpr std::size_t kSlot = 512;  // samples per MCU

// Samples are stored unsigned but may be negative; reading them as signed lets the right shifts in
// Values keep the sign for ClampByte.
inline i32 Signed(u16 s) { return static_cast<i16>(s); }

// The values a pre-step writes: copies and floored means of two samples,
// through the clamp table or as they are.
struct Values {
    bool clamp;
    u16 Copy(u16 s) const { return clamp ? u16(ClampByte(Signed(s) >> 6) * 64) : s; }
    // One shift by 7 halves the sum and drops the six low bits together, so the result is a
    // multiple of 64 rounded down: 640 and 704 give 1344 >> 7 = 10, hence 640.
    u16 Mean(u16 a, u16 b) const {
        return clamp ? u16(ClampByte((Signed(a) + Signed(b)) >> 7) * 64) : u16(((u32(a) + u32(b)) >> 7) << 6);
    }
};

// Whether 64-sample blocks at the given sample starts all lie in the MCU and
// clear of its luma blocks.
bool BlocksFree(const CDCTOutputFormatter& f, const std::size_t* starts, int n) {
    for (int i = 0; i < n; ++i) {
        // A start of 448 is the last that fits, since 448 + 64 = 512.
        if (starts[i] + 64 > kSlot) return false;
        for (int l = 0; l < 4; ++l) {
            const std::size_t luma = 8u * f.blockStart[l];
            // Half-open overlap test: a block starting exactly where a luma block ends is
            // accepted.
            if (starts[i] < luma + 64 && luma < starts[i] + 64) return false;
        }
    }
    return true;
}

// W(x0..x3) = x0, m(x0,x1), x1, m(x1,x2), x2, m(x2,x3), x3, e.
void Widen4(const Values& p, const u16* x, u16 e, u16* out) {
    for (int i = 0; i < 4; ++i) {
        out[2 * i] = p.Copy(x[i]);
        if (i < 3) out[2 * i + 1] = p.Mean(x[i], x[i + 1]);
    }
    // The eighth value needs the sample to the right of x[3], which lies outside these four, so
    // the caller supplies it.
    out[7] = e;
}

void PreStepFull(const CDCTOutputFormatter& f, u16* slot, const DCTOutputCall_t& call, const ChromaPreStep& step) {
    const Values p{step.clampTable};
    const std::size_t P = 8u * f.blockStart[kBlockCrUpper];
    const std::size_t starts[4] = {P, P + 64, P + 128, P + 192};
    if (!BlocksFree(f, starts, 4)) return;
    // Each pass reads 64 samples and writes 128. The first ends at P + 127, so the second input at
    // P + 128 is still intact when its turn comes.
    for (std::size_t s : {P, P + 128}) {
        u16 in[64], out[128];
        std::memcpy(in, slot + s, sizeof in);
        if (f.chromaSubSampling == 32) {
            for (int k = 0; k < 8; ++k) {
                // Half rows of output row k of the first (A) and second (B) block.
                int ra, ca, rb, cb;
                if (step.halfRows) {
                    // With half rows, output rows 0 to 3 come from the left halves going down and
                    // rows 4 to 7 from the right halves going back up. For k = 5, A reads samples
                    // 4 to 7 of input row 2 and B those of row 6.
                    ra = k < 4 ? k : 7 - k;
                    ca = k < 4 ? 0 : 4;
                    rb = k < 4 ? 4 + k : 11 - k;
                    cb = ca;
                } else {
                    ra = rb = k;
                    ca = 0;
                    cb = 4;
                }
                const u16* x = in + 8 * ra + ca;
                const u16* y = in + 8 * rb + cb;
                // A's last value bridges to B's first sample when widenChroma is 0; otherwise x[3]
                // is repeated and the blocks stay independent. B has no right neighbour, so it
                // always repeats y[3].
                const u16 eA = call.widenChroma == 0 ? p.Mean(x[3], y[0]) : p.Copy(x[3]);
                Widen4(p, x, eA, out + 8 * k);
                Widen4(p, y, p.Copy(y[3]), out + 64 + 8 * k);
            }
        } else {
            // Chroma line i of the block (8 samples).
            u16 line[8][8];
            for (int i = 0; i < 8; ++i) {
                if (step.halfRows) {
                    const u16* c = i < 4 ? in + 8 * i : in + 8 * (7 - i) + 4;
                    const u16* d = i < 4 ? in + 8 * (4 + i) : in + 8 * (11 - i) + 4;
                    std::memcpy(line[i], c, 4 * sizeof(u16));
                    std::memcpy(line[i] + 4, d, 4 * sizeof(u16));
                } else {
                    std::memcpy(line[i], in + 8 * i, 8 * sizeof(u16));
                }
            }
            // Each field's lines doubled, the rows between averaged; the
            // second block one row pair lower.
            static const u8 kFirst[16][2] = {{0, 0}, {1, 1}, {0, 2}, {1, 3}, {2, 2}, {3, 3}, {2, 4}, {3, 5},
                                             {4, 4}, {5, 5}, {4, 6}, {5, 7}, {6, 6}, {7, 7}, {6, 6}, {7, 7}};
            static const u8 kSecond[16][2] = {{0, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 2}, {1, 3}, {2, 2}, {3, 3},
                                              {2, 4}, {3, 5}, {4, 4}, {5, 5}, {4, 6}, {5, 7}, {6, 6}, {7, 7}};
            const u8(*pattern)[2] = s == P || !step.secondOneRowPairLower ? kFirst : kSecond;
            for (int o = 0; o < 16; ++o)
                for (int x = 0; x < 8; ++x) {
                    const int a = pattern[o][0], b = pattern[o][1];
                    out[8 * o + x] = a == b ? p.Copy(line[a][x]) : p.Mean(line[a][x], line[b][x]);
                }
        }
        std::memcpy(slot + s, out, sizeof out);
    }
}

// Half and quarter size: the blocks hold 4 x 4 or 2 x 2 samples as rows of 4
// or 2 from their starts.
void PreStepReduced(const CDCTOutputFormatter& f, u16* slot, const Values& p) {
    const u16* bs = f.blockStart;
    // Any resolution other than 2 is handled as quarter size here; 1 never arrives, as the caller
    // sends it to PreStepFull.
    const bool half = f.resolution == 2;
    if (f.chromaSubSampling == 32 || !half) {
        const std::size_t starts[4] = {8u * bs[4], 8u * bs[5], 8u * bs[6], 8u * bs[7]};
        if (!BlocksFree(f, starts, 4)) return;
        if (f.chromaSubSampling == 32) {
            const int rows = half ? 4 : 2, cols = half ? 4 : 2;  // per output block
            // Nothing is averaged here: each input row of 2 * cols samples is split, its left half
            // going to the first block and its right half to the second. At half size, r = 1 and c
            // = 2 put in[10] into upper[6] and in[14] into lower[6].
            for (int up : {6, 4}) {
                u16 in[32];
                std::memcpy(in, slot + 8u * bs[up], sizeof in);
                u16* upper = slot + 8u * bs[up];
                u16* lower = slot + 8u * bs[up + 1];
                for (int r = 0; r < rows; ++r)
                    for (int c = 0; c < cols; ++c) {
                        upper[cols * r + c] = p.Copy(in[2 * cols * r + c]);
                        lower[cols * r + c] = p.Copy(in[2 * cols * r + cols + c]);
                    }
            }
        } else {
            // Code 8, quarter size: rows of 2 samples.
            u16 cr[8], cb[8];
            std::memcpy(cr, slot + 8u * bs[6], sizeof cr);
            std::memcpy(cb, slot + 8u * bs[4], sizeof cb);
            for (int i = 0; i < 4; ++i) {
                slot[8u * bs[6] + i] = p.Copy(cr[i]);
                slot[8u * bs[7] + i] = p.Copy(cr[4 + i]);
            }
            u16 rows[4][2];
            for (int x = 0; x < 2; ++x) {
                rows[0][x] = p.Copy(cb[x]);
                rows[1][x] = p.Mean(cb[x], cb[2 + x]);
                rows[2][x] = p.Mean(cb[2 + x], cb[4 + x]);
                rows[3][x] = p.Mean(cb[4 + x], cb[6 + x]);
            }
            std::memcpy(slot + 8u * bs[4], rows, sizeof rows);
            std::memcpy(slot + 8u * bs[5], rows[2], 2 * sizeof rows[0]);
        }
        return;
    }
    // Code 8, half size: 4 x 4 blocks at P .. P + 3.
    const std::size_t P = 8u * bs[kBlockCrUpper];
    const std::size_t starts[4] = {P, P + 64, P + 128, P + 192};
    if (!BlocksFree(f, starts, 4)) return;
    for (std::size_t s : {P, P + 128}) {
        u16 c[4][4];
        std::memcpy(c, slot + s, sizeof c);
        u16 out[8][4];
        auto copy = [&](int o, int a) {
            for (int x = 0; x < 4; ++x) out[o][x] = p.Copy(c[a][x]);
        };
        // Reads line a + 1 as well, so a may be at most 2.
        auto mean = [&](int o, int a) {
            for (int x = 0; x < 4; ++x) out[o][x] = p.Mean(c[a][x], c[a + 1][x]);
        };
        if (s == P) {
            copy(0, 0);
            mean(1, 0);
            copy(2, 1);
            mean(3, 1);
            copy(4, 2);
            mean(5, 2);
            copy(6, 3);
            copy(7, 3);
        } else {
            copy(0, 0);
            copy(1, 0);
            mean(2, 0);
            copy(3, 1);
            mean(4, 1);
            copy(5, 2);
            mean(6, 2);
            copy(7, 3);
        }
        std::memcpy(slot + s, out[0], 16 * sizeof(u16));
        std::memcpy(slot + s + 64, out[4], 16 * sizeof(u16));
    }
}


// Half and quarter size without widening: the two input blocks re-quantised
// where they are.
void RequantiseReduced(const CDCTOutputFormatter& f, u16* slot) {
    const std::size_t P = 8u * f.blockStart[kBlockCrUpper];
    const std::size_t starts[4] = {P, P + 64, P + 128, P + 192};
    if (!BlocksFree(f, starts, 4)) return;
    // Clamps whatever step.clampTable says. Running it again changes nothing, because a clamped
    // multiple of 64 maps to itself.
    const Values p{true};
    for (std::size_t s : {P, P + 128})
        for (std::size_t i = 0; i < 64; ++i) slot[s + i] = p.Copy(slot[s + i]);
}

}  // namespace

// The slot must hold 512 samples, the bound BlocksFree checks against. Sub-sampling codes other
// than 32 and 8 are left as they are, and no result tells the caller whether anything was changed.
void ApplyChromaPreStep(const CDCTOutputFormatter& f, u16* slot, const DCTOutputCall_t& call,
                        const ChromaPreStep& step) {
    if (f.chromaSubSampling != 32 && f.chromaSubSampling != 8) return;
    if (f.resolution == 1) PreStepFull(f, slot, call, step);
    else if (step.widenReduced) PreStepReduced(f, slot, Values{step.clampTable});
    else RequantiseReduced(f, slot);
}

}  // namespace mcu_walk
