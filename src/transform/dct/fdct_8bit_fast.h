// The forward transform of the encoder's own block layout, SSE2: the Lee
// kernel of COptFDCT_8Bit_FullRes_IEEE with quantisation, the same values,
// computed with fewer instructions:
// - the first pass's products in forms that are exact for samples in
//   -128..127 (where no product leaves the 16-bit range);
// - the second pass in 16-bit lanes, one per column, for blocks whose
//   column differences are small enough that every value of the 32-bit
//   column pass fits 16 bits (nearly every block of a natural picture); the
//   class's 32-bit pass for the others;
// - quantisation by integer reciprocals instead of single-precision
//   division, with the same rounding;
// - no zigzag reordering: the coefficients stay in natural order and the
//   kernel reports which of them are non-zero in zigzag order.
//
// Quantisation by reciprocal: for a coefficient c and a quantiser q in
// 1..255, the quotient c / q rounded to nearest with ties to even (what the
// division in single precision and the conversion with ties to even give) is
//
//   r = floor(floor(32 (|c| + floor(q / 2)) multiplier / 2^16) scale / 2^16)
//
// less one where the quotient is a tie (q even and r q = |c| + q / 2) and r
// is odd, with the sign of c. multiplier = ceil(2^n / q) for the least
// n >= 12 with 2^n >= 1151 q, scale = 2^(27 - n): exact for every |c| up to
// 1024 (|c| + q / 2 <= 1151), and for any larger n whose multiplier still
// fits 16 bits. Where one n serves all eight quantisers of a table row, the
// row takes it (its scale multiply is then a shift by n - 11 in every lane).
// A block with a coefficient beyond -1024..1024, or with a sample beyond
// -128..127, is transformed and divided as the class does it.
#pragma once

#include "platform/types.h"
#include "transform/dct/dct_tables.h"

namespace fdct_fast {

// Positions in the kernel's layout.
struct Layout {
    u8 ofZigzag[64] = {};   // layout position of zigzag position k
    u8 ofNatural[64] = {};  // layout position of natural index 8v + u
    u8 naturalOf[64] = {};  // natural index at layout position p
    constexpr Layout();
};

// One component's quantisers in the reciprocal form, by layout position.
struct QuantReciprocals {
    alignas(16) u16 multiplier[64];
    alignas(16) u16 scale[64];
    alignas(16) u16 half[64];     // floor(q / 2) x 32
    // q x 32 where q is even, for the tie check; 1 where q is odd (no ties:
    // r never equals 32 (|c| + floor(q / 2)) but where both are 0).
    alignas(16) u16 tieCheck[64];
    alignas(16) float divisor[64];
    u32 rowShift[8];  // n - 11 where the row shares one n, else 0
};

// Fills `out` from 64 single-precision quantisers in zigzag order; false,
// and `out` not to be used, when one of them is not a whole number in 1..255.
bool MakeQuantReciprocals(const float* zigzagQuantisers, QuantReciprocals* out);

// Quantises 64 coefficients in the kernel's layout (16-byte aligned) into
// `out` (16-byte aligned, may be the input) by the rule above (division for
// a block with a coefficient beyond -1024..1024).
void QuantiseLayout(const i16* coefficients, i16* out, const QuantReciprocals& q);

// One block of 64 level-shifted samples (row order, 16-byte aligned) into its
// quantised coefficients in the kernel's layout at `out` (16-byte aligned,
// may be the input): coefficient k of COptFDCT_8Bit_FullRes_IEEE::ForwardLee
// with flagA 2 and the table's quantisers is out[layout.ofZigzag[k]]. The
// result has bit k set where that coefficient is not zero.
u64 LeeQuantised(const i16* in, i16* out, const QuantReciprocals& q);
// The same for samples the caller knows to lie in -128..127 (bytes less
// 128), which it does not check.
u64 LeeQuantisedBytes(const i16* in, i16* out, const QuantReciprocals& q);

// The kernel's layout is the natural order: row v of the coefficients is
// vector v, lane u its column u.
inline constexpr Layout::Layout() {
    for (int p = 0; p < 64; ++p) {
        ofNatural[p] = static_cast<u8>(p);
        naturalOf[p] = static_cast<u8>(p);
    }
    for (int k = 0; k < 64; ++k) ofZigzag[k] = kZigzagToNatural[k];
}

inline constexpr Layout kLayout{};

}  // namespace fdct_fast
