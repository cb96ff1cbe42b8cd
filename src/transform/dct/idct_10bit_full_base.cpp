// Scalar inverse DCT, 10-bit samples, full size.
#include "transform/dct/dct_tables.h"
#include "transform/dct/idct_10bit_full.h"
#include "transform/dct/idct_8bit_full.h"
#include "transform/dct/idct_network.h"

namespace {

// (x C + R) >> s with the product in 64 bits: the values of blocks at the
// ends of the ten-bit range take products past 32 bits; the result always
// fits.
inline i32 MulShift(i32 x, i32 C, i32 R, int s) {
    return static_cast<i32>((static_cast<i64>(x) * C + R) >> s);
}

// The network's arithmetic here: 32-bit values (sums wrapping, which no
// 16-bit input reaches), products in 64 bits. halved: pass 2, where K2, K1
// and K3 take x >> 1 and a 14-bit constant form.
struct Wide32 : idct_network::PlainSums<Wide32> {
    using V = i32;
    using Out = i32;
    bool halved;
    i32 Mul(idct_network::Constant k, i32 x) const {
        if (halved && (k == idct_network::K1 || k == idct_network::K2 || k == idct_network::K3))
            return MulShift(Sra(x, 1), idct_network::kForms[k].C, 8192, 14);
        const idct_network::ConstantForm& f = idct_network::kForms[k];
        return MulShift(x, f.C, f.R, f.s);
    }
    i32 Add(i32 a, i32 b) const { return Add32(a, b); }
    i32 Sub(i32 a, i32 b) const { return Sub32(a, b); }
};

inline i32 ScaleConstant(int a, int b) {
    const int low = (a < 2 ? 1 : 0) + (b < 2 ? 1 : 0);
    return low == 2 ? 16384 : (low == 1 ? 23168 : 32767);
}

constexpr i32 kClampedAddend[8] = {16399, 16400, 16399, 16399, 16400, 16399, 16399, 16399};
constexpr i32 kSignedAddend[8] = {15, 16, 15, 15, 16, 15, 15, 15};

}  // namespace

LibraryResult_t CBaseIDCT_10Bit_FullRes_IEEE::Transform(const i16* in, u16* out, u16 blockCount,
                                                        const u8* componentIds,
                                                        const InverseDCTCall_t* call) {
    if (ready == 0) return kLibNotReady;
    if (in == nullptr || out == nullptr) return kLibNullBuffer;
    const InverseDCTCall_t record = call != nullptr ? *call : InverseDCTCall_t{};
    const bool direct = directMode == 1;
    idct_detail::DirectTarget target{};
    if (direct)
        idct_detail::PrepareDirectTargets(*this, out, componentIds, blockCount, record, {false, true},
                                          target);
    if (blockCount == 0) return kLibOk;
    const bool unclamped = unclampedOutput == 1;

    for (u32 i = 0; i < blockCount; ++i) {
        const u32 n = i % 8;
        if (direct && !target.valid[n]) continue;
        const i16* coef = in + 64 * static_cast<std::size_t>(i);
        const u8 code = componentIds != nullptr ? componentIds[n] : 1;
        const u16* table = quantTable[code == 1 ? 0 : 1];

        // Input stage into the bit-reversed layout (dequantised coefficients
        // limited to the range the SSE2 class keeps), then the input scaling.
        i32 S[64] = {};
        i32 factor = 16;
        if (dequantize == 1) {
            factor = 2;
            for (int nat = 0; nat < 64; ++nat) {
                const u16 q = table != nullptr ? table[nat] : 1;
                S[BitReversedIndex[nat]] =
                    LimitedCoefficient(coef[kNaturalToZigzag[nat]], q, kCoefficients10BitFull);
            }
        } else if (dequantize == 0) {
            if (transposeInput != 0)
                for (int nat = 0; nat < 64; ++nat) S[BitReversedIndex[nat]] = coef[nat];
            else
                for (int k = 0; k < 64; ++k) S[k] = coef[k];
        }
        for (int a = 0; a < 8; ++a)
            for (int b = 0; b < 8; ++b) {
                const i32 v = S[8 * a + b] * factor;
                S[8 * a + b] = MulShift(v, ScaleConstant(a, b), 16384, 15);
            }

        // Pass 1 down each position b (output k to row k), halved.
        i32 P[64];
        for (int b = 0; b < 8; ++b) {
            i32 r[8], y[8];
            for (int a = 0; a < 8; ++a) r[a] = S[8 * a + b];
            idct_network::Network(Wide32{{}, false}, r, y);
            for (int k = 0; k < 8; ++k) P[8 * k + b] = Sra(Add32(y[k], 1), 1);
        }
        // Transpose, then pass 2 down each position k: output m is row m.
        i32 Y[64];
        for (int k = 0; k < 8; ++k) {
            i32 r[8], y[8];
            for (int b = 0; b < 8; ++b) r[b] = P[8 * k + b];
            idct_network::Network(Wide32{{}, true}, r, y);
            for (int m = 0; m < 8; ++m) Y[8 * m + k] = y[m];
        }

        for (int m = 0; m < 8; ++m) {
            u16* row = direct ? target.row0[n] + m * target.rowStride[n]
                              : out + 64 * static_cast<std::size_t>(i) + 8 * m;
            for (int x = 0; x < 8; ++x) {
                const i32 y = Y[8 * m + x];
                if (unclamped) {
                    row[x] = static_cast<u16>(Low16(Sra(Add32(y, kSignedAddend[m]), 5)));
                } else {
                    const i32 v = Clamp(Sra(Add32(y, kClampedAddend[m]), 5), 0, 1023);
                    row[x] = static_cast<u16>(direct ? v : v * 16);
                }
            }
        }
    }
    return kLibOk;
}
