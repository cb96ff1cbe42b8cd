// Scalar inverse DCT, 8-bit samples, full size; and the direct-mode
// destinations both twins use.
#include <cstring>

#include "transform/dct/dct_tables.h"
#include "transform/dct/idct_8bit_full.h"
#include "transform/dct/idct_network.h"

namespace idct_detail {

void PrepareDirectTargets(const CInverseDCT& dct, u16* out, const u8* componentIds, u16 blockCount,
                          const InverseDCTCall_t& call, const DirectLayout& layout,
                          DirectTarget& target) {
    // Offsets are counted in samples from `out`, in 64 bits: the members and
    // the call record are any 32-bit values.
    const u64 lines = dct.planeGeometry[0];
    const u64 lumaPitch = dct.planeGeometry[1];
    const u64 chromaPitch = lumaPitch / 2;
    const u64 planeStart[3] = {0, lines * lumaPitch, lines * lumaPitch + lines * chromaPitch};
    const u64 planeSize[3] = {lines * lumaPitch, lines * chromaPitch, lines * chromaPitch};
    const u64 lumaX = call.lineOffset / 2;    // bytes of 16-bit samples
    const u64 chromaX = call.lineOffset / 4;  // half of it in a chroma line
    const bool wide = call.wideMcu != 0;
    const bool interlaced = !wide && call.alternateLines != 0;
    const u64 spacing = interlaced ? 2 : 1;
    const u64 lower = interlaced ? 1 : 8;  // line of the lower blocks
    // Plane of the first and of the second chroma pair of blocks (4, 5 / 6, 7).
    const int first = layout.crFirst ? 2 : 1, second = layout.crFirst ? 1 : 2;

    struct Place {
        int plane;  // 0 Y, 1 Cb, 2 Cr
        u64 line, column;
    };
    Place place[8];
    if (wide) {
        const Place p[8] = {{0, 0, 0},     {0, 0, 8},     {0, 0, 16},     {0, 0, 24},
                            {first, 0, 0}, {first, 0, 8}, {second, 0, 0}, {second, 0, 8}};
        std::memcpy(place, p, sizeof p);
    } else {
        const Place p[8] = {{0, 0, 0},     {0, 0, 8},         {0, lower, 0},  {0, lower, 8},
                            {first, 0, 0}, {first, lower, 0}, {second, 0, 0}, {second, lower, 0}};
        std::memcpy(place, p, sizeof p);
    }
    // The exchange matters only to a call that reaches block 5; such a call
    // has codes 4 and 5.
    if (layout.swapSixBlock && componentIds != nullptr && blockCount > 5 && componentIds[4] == 2 &&
        componentIds[5] == 3) {
        const Place t = place[5];
        place[5] = place[6];
        place[6] = t;
    }
    for (int n = 0; n < 8; ++n) {
        // Blocks beyond the call are never written: their code is not read.
        const bool lumaRows = componentIds == nullptr || n >= blockCount || componentIds[n] == 1;
        const u64 stride = (lumaRows ? lumaPitch : chromaPitch) * spacing;
        const Place& p = place[n];
        const u64 planePitch = p.plane == 0 ? lumaPitch : chromaPitch;
        const u64 column = (p.plane == 0 ? lumaX : chromaX) + p.column;
        const u64 first0 = p.line * planePitch + column;
        // A block is written only when its eight rows of eight samples lie
        // inside its plane and no row runs past the end of its line.
        const bool inside = column + 8 <= planePitch && first0 + 7 * stride + 8 <= planeSize[p.plane];
        target.valid[n] = inside;
        target.row0[n] = inside ? out + planeStart[p.plane] + first0 : nullptr;
        target.rowStride[n] = static_cast<std::size_t>(stride);
    }
}

}  // namespace idct_detail

namespace {

// Constant multiplication of the network: (x C + R) >> s, low 16 bits. The
// product is formed exactly, so each writing of a constant gives the same
// result for every argument.
inline i32 K(i64 x, i64 C, int s) { return Low16(Sra64(x * C + 16384, s)); }

// The network's arithmetic here: named values reduced to 16 bits, the
// arguments of the multiplications exact; exactLast keeps the last sums exact.
struct Reduced16 {
    using V = i32;
    using Out = i64;
    bool exactLast;
    static i32 Mul(idct_network::Constant k, i64 x) {
        static constexpr i64 kC[7] = {23170, 17734, 42814, 16705, 19705, 29490, 83980};
        return K(x, kC[k], 15);
    }
    i32 Add(i32 a, i32 b) const { return Low16(static_cast<i64>(a) + b); }
    i32 Sub(i32 a, i32 b) const { return Low16(static_cast<i64>(a) - b); }
    i32 MulSum(idct_network::Constant k, i32 a, i32 b) const { return Mul(k, static_cast<i64>(a) + b); }
    i32 MulDiff(idct_network::Constant k, i32 a, i32 b) const { return Mul(k, static_cast<i64>(a) - b); }
    i64 LastAdd(i32 a, i32 b) const { return exactLast ? static_cast<i64>(a) + b : Add(a, b); }
    i64 LastSub(i32 a, i32 b) const { return exactLast ? static_cast<i64>(a) - b : Sub(a, b); }
};

void Network(const i32* r, i64* y, bool exactLast) {
    idct_network::Network(Reduced16{exactLast}, r, y);
}

inline i32 ClampSample(i64 v) { return v < 0 ? 0 : (v > 255 ? 255 : static_cast<i32>(v)); }

// Input-scaling constant of row a, position b of the bit-reversed layout.
inline i32 ScaleConstant(int a, int b) {
    const int low = (a < 2 ? 1 : 0) + (b < 2 ? 1 : 0);
    return low == 2 ? 16384 : (low == 1 ? 23168 : 32767);
}

}  // namespace

LibraryResult_t CBaseIDCT_8Bit_FullRes_IEEE::Transform(const i16* in, u16* out, u16 blockCount,
                                                       const u8* componentIds,
                                                       const InverseDCTCall_t* call) {
    if (ready == 0) return kLibNotReady;
    if (in == nullptr || out == nullptr) return kLibNullBuffer;
    const InverseDCTCall_t record = call != nullptr ? *call : InverseDCTCall_t{};
    const bool direct = directMode == 1;
    idct_detail::DirectTarget target{};
    if (direct)
        idct_detail::PrepareDirectTargets(*this, out, componentIds, blockCount, record, {false, false},
                                          target);
    if (blockCount == 0) return kLibOk;

    for (u32 i = 0; i < blockCount; ++i) {
        const i16* coef = in + 64 * static_cast<std::size_t>(i);
        const u8 code = componentIds != nullptr ? componentIds[i % 8] : 1;
        const u16* table = quantTable[code == 1 ? 0 : 1];

        // Input stage: the block in the bit-reversed layout (dequantised
        // coefficients limited as the SSE2 class limits them), times 16.
        i32 S[64];
        for (int k = 0; k < 64; ++k) S[k] = 0;
        if (dequantize == 1) {
            for (int n = 0; n < 64; ++n) {
                const u16 q = table != nullptr ? table[n] : 1;
                S[BitReversedIndex[n]] = LimitedCoefficient(coef[n], q, kCoefficients8Bit);
            }
        } else if (dequantize == 0) {
            if (transposeInput != 0)
                for (int n = 0; n < 64; ++n) S[BitReversedIndex[n]] = coef[n];
            else
                for (int n = 0; n < 64; ++n) S[n] = coef[n];
        }  // other values: a block of zeros
        // Samples that are clamped come from the exact network, so that one
        // beyond the range is clamped to the end it lies beyond; the
        // unclamped output keeps the 16-bit reductions of every named value.
        const bool unclamped = unclampedOutput != 0;
        i64 Y[64];
        if (!unclamped) {
            i64 X[64];
            for (int a = 0; a < 8; ++a)
                for (int b = 0; b < 8; ++b)
                    X[8 * a + b] = Sra64(static_cast<i64>(S[8 * a + b]) * 16 * ScaleConstant(a, b) + 16384, 15);
            idct_network::ExactBlock(X, Y);
        } else {
            for (int a = 0; a < 8; ++a)
                for (int b = 0; b < 8; ++b) {
                    const i32 x = S[8 * a + b] * 16;
                    S[8 * a + b] = Low16(Sra(Add32(Mul32(x, ScaleConstant(a, b)), 16384), 15));
                }
            // Pass 1: the network down each position b; output k to row k.
            i32 P[64];
            for (int b = 0; b < 8; ++b) {
                i32 r[8];
                i64 y[8];
                for (int a = 0; a < 8; ++a) r[a] = S[8 * a + b];
                Network(r, y, false);
                for (int k = 0; k < 8; ++k) P[8 * k + b] = static_cast<i32>(y[k]);
            }
            // Transpose, then pass 2 down each position k: output m is row m.
            for (int k = 0; k < 8; ++k) {
                i32 r[8];
                i64 y[8];
                for (int b = 0; b < 8; ++b) r[b] = P[8 * k + b];
                Network(r, y, true);
                for (int m = 0; m < 8; ++m) Y[8 * m + k] = y[m];
            }
        }

        // Output stage.
        if (direct && !unclamped) {
            const u32 n = i % 8;
            if (!target.valid[n]) continue;
            for (int m = 0; m < 8; ++m) {
                u16* row = target.row0[n] + m * target.rowStride[n];
                const i64 addend = (m & 1) != 0 ? 8223 : 8224;
                for (int x = 0; x < 8; ++x)
                    row[x] = static_cast<u16>(ClampSample(Sra64(Y[8 * m + x] + addend, 6)) * 4);
            }
            continue;
        }
        u16* dst = out + 64 * static_cast<std::size_t>(i);
        for (int m = 0; m < 8; ++m)
            for (int x = 0; x < 8; ++x) {
                const i64 y = Y[8 * m + x];
                if (unclamped) {
                    const i64 addend = (m & 1) != 0 ? 31 : 32;
                    dst[8 * m + x] = static_cast<u16>(Low16(Sra64(y + addend, 6)));
                } else {
                    const i64 addend = (m & 1) != 0 ? 8223 : 8224;
                    dst[8 * m + x] = static_cast<u16>(ClampSample(Sra64(y + addend, 6)) * 64);
                }
            }
    }
    return kLibOk;
}
