// Weight sets of the YCbCr-to-RGB output conversions, shared by every RGB
// output family.
#pragma once

#include "platform/types.h"

// Q14 (16384 = 1.0) colour-difference weights, scaled by 219/224 so that
// studio-range YCbCr gives studio-range RGB; luma enters with weight 1:
// R = Y + r Cr, G = Y - gb Cb - gr Cr, B = Y + b Cb (chroma centred on 128).
struct RgbWeights {
    i32 r, gb, gr, b;
};
inline constexpr RgbWeights kRgbWeights601{22458, 5512, 11439, 28384};
inline constexpr RgbWeights kRgbWeights709{25226, 3001, 7499, 29724};
inline const RgbWeights& RgbWeightsFor(u32 use601Matrix) {
    return use601Matrix != 0 ? kRgbWeights601 : kRgbWeights709;
}

// The nine matrices of the 4:2:0 converters, chosen by matrixIndex. Q16
// (65536 = 1.0), in the order R<-Y, R<-Cb, R<-Cr, G<-Y, G<-Cb, G<-Cr, B<-Y,
// B<-Cb, B<-Cr; G<-Cb and G<-Cr are magnitudes that are subtracted.
inline constexpr i32 YuvToRgbMatrixTable[9][9] = {
    {65536, 0, 117504, 65536, 13954, 34903, 65536, 138453, 0},  // Rec. 709, x 255/224
    {65536, 0, 100904, 65536, 12004, 29996, 65536, 118896, 0},  // Rec. 709, x 219/224
    {65536, 0, 104597, 65536, 25675, 53279, 65536, 132201, 0},  // Rec. 601, x 255/224
    {65536, 0, 104597, 65536, 25675, 53279, 65536, 132201, 0},
    {65536, 0, 104448, 65536, 24759, 53109, 65536, 132798, 0},  // Kr 0.30, Kb 0.11, x 255/224
    {65536, 0, 104597, 65536, 25675, 53279, 65536, 132201, 0},
    {65536, 0, 104597, 65536, 25675, 53279, 65536, 132201, 0},
    {65536, 0, 117579, 65536, 16907, 35559, 65536, 136230, 0},  // Kr 0.212, Kb 0.087, x 255/224
    {65536, 0, 89832, 65536, 22048, 45756, 65536, 113536, 0},   // Rec. 601, x 219/224
};

// The same matrices for the SSE2 4:2:0 converters: Q13 (8192 = 1.0), each
// weight the matching one above divided by 8 and rounded down; per entry the
// pair (G<-Cb, G<-Cr) four times, then the pair (B<-Cb, R<-Cr) four times,
// laid out for a multiply-add over interleaved Cb, Cr words.
struct RgbCoefficientPair {
    i16 green[8];
    i16 blueRed[8];
};
#define ORVU_PAIR_ENTRY(gb, gr, b, r) {{gb, gr, gb, gr, gb, gr, gb, gr}, {b, r, b, r, b, r, b, r}}
inline constexpr RgbCoefficientPair RgbCoefficientPairTable[9] = {
    ORVU_PAIR_ENTRY(1744, 4362, 17306, 14688), ORVU_PAIR_ENTRY(1500, 3749, 14862, 12613),
    ORVU_PAIR_ENTRY(3209, 6659, 16525, 13074), ORVU_PAIR_ENTRY(3209, 6659, 16525, 13074),
    ORVU_PAIR_ENTRY(3094, 6638, 16599, 13056), ORVU_PAIR_ENTRY(3209, 6659, 16525, 13074),
    ORVU_PAIR_ENTRY(3209, 6659, 16525, 13074), ORVU_PAIR_ENTRY(2113, 4444, 17028, 14697),
    ORVU_PAIR_ENTRY(2756, 5719, 14192, 11229),
};
#undef ORVU_PAIR_ENTRY
