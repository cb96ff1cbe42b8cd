// Scalar inverse DCT, 8-bit samples, full size; and the direct-mode
// destinations both twins use.
#include <cstring>

#include "transform/dct/dct_tables.h"
#include "transform/dct/idct_8bit_full.h"

namespace idct_detail {

void PrepareDirectTargets(const CInverseDCT& dct, u16* out, const u8* componentIds, u16 blockCount,
                          const InverseDCTCall_t& call, bool swapSixBlock, DirectTarget& target) {
    const std::size_t lines = dct.planeGeometry[0];
    const std::size_t lumaPitch = dct.planeGeometry[1];
    const std::size_t chromaPitch = lumaPitch / 2;
    u16* planeY = out;
    u16* planeCb = planeY + lines * lumaPitch;
    u16* planeCr = planeCb + lines * chromaPitch;
    const std::size_t lumaX = call.lineOffset / 2;    // bytes of 16-bit samples
    const std::size_t chromaX = call.lineOffset / 4;  // half of it in a chroma line
    const bool wide = call.wideMcu != 0;
    const bool interlaced = !wide && call.alternateLines != 0;
    const std::size_t spacing = interlaced ? 2 : 1;
    const std::size_t lower = interlaced ? 1 : 8;  // line of the lower blocks

    struct Place {
        int plane;  // 0 Y, 1 Cb, 2 Cr
        std::size_t line, column;
    };
    Place place[8];
    if (wide) {
        const Place p[8] = {{0, 0, 0}, {0, 0, 8}, {0, 0, 16}, {0, 0, 24},
                            {1, 0, 0}, {1, 0, 8}, {2, 0, 0}, {2, 0, 8}};
        std::memcpy(place, p, sizeof p);
    } else {
        const Place p[8] = {{0, 0, 0}, {0, 0, 8}, {0, lower, 0}, {0, lower, 8},
                            {1, 0, 0}, {1, lower, 0}, {2, 0, 0}, {2, lower, 0}};
        std::memcpy(place, p, sizeof p);
    }
    // The exchange matters only to a call that reaches block 5; such a call
    // has codes 4 and 5.
    if (swapSixBlock && componentIds != nullptr && blockCount > 5 && componentIds[4] == 2 &&
        componentIds[5] == 3) {
        const Place t = place[5];
        place[5] = place[6];
        place[6] = t;
    }
    for (int n = 0; n < 8; ++n) {
        // Blocks beyond the call are never written: their code is not read.
        const bool lumaRows = componentIds == nullptr || n >= blockCount || componentIds[n] == 1;
        const std::size_t pitch = lumaRows ? lumaPitch : chromaPitch;
        const Place& p = place[n];
        u16* base = p.plane == 0 ? planeY : (p.plane == 1 ? planeCb : planeCr);
        const std::size_t planePitch = p.plane == 0 ? lumaPitch : chromaPitch;
        const std::size_t x = p.plane == 0 ? lumaX : chromaX;
        target.row0[n] = base + p.line * planePitch + x + p.column;
        target.rowStride[n] = pitch * spacing;
    }
}

}  // namespace idct_detail

namespace {

// Constant multiplication of the network: (x C + R) >> s, low 16 bits. The
// product is formed exactly, so each writing of a constant gives the same
// result for every argument.
inline i32 K(i64 x, i64 C, int s) { return Low16(Sra64(x * C + 16384, s)); }
inline i32 K4(i64 x) { return K(x, 23170, 15); }
inline i32 K2(i64 x) { return K(x, 17734, 15); }
inline i32 K6(i64 x) { return K(x, 42814, 15); }
inline i32 K1(i64 x) { return K(x, 16705, 15); }
inline i32 K3(i64 x) { return K(x, 19705, 15); }
inline i32 K5(i64 x) { return K(x, 29490, 15); }
inline i32 K7(i64 x) { return K(x, 83980, 15); }

// The 8-point network on r[0..7] (bit-reversed frequency order) into y[0..7]
// (spatial order). Named values are reduced to 16 bits; the arguments of the
// multiplications are exact. exactLast keeps the last sums exact.
void Network(const i32* r, i64* y, bool exactLast) {
    const i32 a = K4(static_cast<i64>(r[2]) + r[3]);
    const i32 k2 = K2(static_cast<i64>(r[2]) + a);
    const i32 k6 = K6(static_cast<i64>(r[2]) - a);
    const i32 E0 = Low16(r[0] + r[1] + k2), E3 = Low16(r[0] + r[1] - k2);
    const i32 E1 = Low16(r[0] - r[1] + k6), E2 = Low16(r[0] - r[1] - k6);
    const i32 b = K4(static_cast<i64>(r[5]) + r[6]);
    const i32 s = Low16(r[4] + r[6]);
    const i32 r57 = Low16(r[5] + r[7]);
    const i32 c = K4(static_cast<i64>(s) + r57);
    const i32 p = Low16(r[4] + b), q = Low16(r[4] - b);
    const i32 ks = K2(static_cast<i64>(s) + c), kc = K6(static_cast<i64>(s) - c);
    const i32 O0 = Low16(p + ks), O3 = Low16(p - ks), O1 = Low16(q + kc), O2 = Low16(q - kc);
    const i32 m0 = K1(O0), m1 = K3(O1), m2 = K5(O2), m3 = K7(O3);
    const i64 v[8] = {static_cast<i64>(E0) + m0, static_cast<i64>(E1) + m1,
                      static_cast<i64>(E2) + m2, static_cast<i64>(E3) + m3,
                      static_cast<i64>(E3) - m3, static_cast<i64>(E2) - m2,
                      static_cast<i64>(E1) - m1, static_cast<i64>(E0) - m0};
    for (int k = 0; k < 8; ++k) y[k] = exactLast ? v[k] : Low16(v[k]);
}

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
        idct_detail::PrepareDirectTargets(*this, out, componentIds, blockCount, record, false, target);
    if (blockCount == 0) return kLibOk;

    for (u32 i = 0; i < blockCount; ++i) {
        const i16* coef = in + 64 * static_cast<std::size_t>(i);
        const u8 code = componentIds != nullptr ? componentIds[i % 8] : 1;
        const u16* table = quantTable[code == 1 ? 0 : 1];

        // Input stage: the block in the bit-reversed layout, times 16.
        i32 S[64];
        for (int k = 0; k < 64; ++k) S[k] = 0;
        if (dequantize == 1) {
            for (int n = 0; n < 64; ++n) {
                const u32 q = table != nullptr ? table[n] : 1u;
                S[BitReversedIndex[n]] = Low16(static_cast<i64>(static_cast<u16>(coef[n]) * q));
            }
        } else if (dequantize == 0) {
            if (transposeInput != 0)
                for (int n = 0; n < 64; ++n) S[BitReversedIndex[n]] = coef[n];
            else
                for (int n = 0; n < 64; ++n) S[n] = coef[n];
        }  // other values: a block of zeros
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
        i64 Y[64];
        for (int k = 0; k < 8; ++k) {
            i32 r[8];
            i64 y[8];
            for (int b = 0; b < 8; ++b) r[b] = P[8 * k + b];
            Network(r, y, true);
            for (int m = 0; m < 8; ++m) Y[8 * m + k] = y[m];
        }

        // Output stage.
        const bool unclamped = unclampedOutput != 0;
        if (direct && !unclamped) {
            const u32 n = i % 8;
            for (int m = 0; m < 8; ++m) {
                u16* row = target.row0[n] + m * target.rowStride[n];
                const i64 addend = (m & 1) != 0 ? 8223 : 8224;
                for (int x = 0; x < 8; ++x)
                    row[x] = static_cast<u16>(Clamp(static_cast<i32>(Sra64(Y[8 * m + x] + addend, 6)), 0, 255) * 4);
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
                    const i32 v = static_cast<i32>(Sra64(y + addend, 6));  // |y| < 2^18
                    dst[8 * m + x] = static_cast<u16>(Clamp(v, 0, 255) * 64);
                }
            }
    }
    return kLibOk;
}
