// The rotation kernel's frame, shared by the 8-bit and 10-bit forward
// transforms: the first (row) pass is the same for both sample widths; the
// second (column) pass is the width's own.
#pragma once

#include <emmintrin.h>

#include <cstring>

#include "platform/types.h"
#include "transform/dct/forward_dct.h"

namespace fdct_detail {

// Scalar: the second pass of column u from its eight first-pass values t
// (rows 0..7, 32-bit) into the coefficients F[v], v = 0..7.
using RotationColumnFn = void (*)(const i32* t, int u, i32* F);
// The rotation transform of one block (natural order in and out); each
// coefficient is kept as its low 16 bits.
void RotationBlock(const i16* in, i16* F, RotationColumnFn column);
// The 8-bit second pass.
void RotationColumn8(const i32* t, int u, i32* F);

// SSE2: the second pass of four columns at once; t[i] holds row i of those
// columns (32-bit lanes), outer marks the lanes of columns 0, 1, 4 and 7;
// F[v] receives coefficient row v of the four columns.
using RotationSecondPassFn = void (*)(const __m128i* t, __m128i outer, __m128i* F);
// The rotation transform of one block (natural order out) with the SSE2
// first pass; unaligned loads.
void RotationBlockSse2(const i16* in, i16* F, RotationSecondPassFn secondPass);

// Natural-order coefficients of one block by the SSE2 Lee kernel (no
// quantisation): Fv[v] holds coefficient row v. Unaligned loads.
void LeeBlockRows(const i16* in, __m128i* Fv);
// Its second pass and output scaling alone, from the first-pass rows X[y].
void LeeColumnRows(const __m128i* X, __m128i* Fv);

// Divides eight vectors of coefficients by the 64 single-precision values of
// `table` (same order) in IEEE single precision and rounds to nearest, ties
// to even, saturating to 16 bits; the caller holds a dct_sse2::NearestRounding.
void DivideRounded(__m128i* Z, const float* table);

// The frame of every forward kernel: not ready -1, null buffer -2, a count of
// 0 or fewer than one block per MCU 0; otherwise each block is copied out
// whole (so that in and out may be one buffer), transformed and written by
// fn(block, destination, block number in the MCU).
template <class BlockFn>
LibraryResult_t ForEachBlock(const CForwardDCT& dct, const i16* in, i16* out, u16 mcuCount,
                             BlockFn&& fn) {
    if (dct.ready == 0) return kLibNotReady;
    if (in == nullptr || out == nullptr) return kLibNullBuffer;
    if (mcuCount == 0 || dct.blocksPerMcu < 1) return kLibOk;
    const u32 perMcu = static_cast<u32>(dct.blocksPerMcu);
    const std::size_t blocks = static_cast<std::size_t>(mcuCount) * perMcu;
    for (std::size_t i = 0; i < blocks; ++i) {
        alignas(16) i16 local[64];
        std::memcpy(local, in + 64 * i, sizeof local);
        fn(static_cast<const i16*>(local), out + 64 * i, static_cast<u32>(i % perMcu));
    }
    return kLibOk;
}

}  // namespace fdct_detail
