// Scalar inverse DCT, 8-bit samples, half and quarter size.
#include "transform/dct/dct_tables.h"
#include "transform/dct/idct_8bit_reduced.h"

using namespace reduced_detail;

namespace {

// Dequantised coefficients times 16 in the bit-reversed layout (the product
// keeps its low 16 bits), then both passes with every value exact.
void Block(const CInverseDCT& dct, bool luma, const i16* coef, const u16* table, PassResult& res) {
    i64 D[64] = {};
    if (dct.dequantize == 1) {
        for (int n = 0; n < 64; ++n) {
            const i64 q = table != nullptr ? table[n] : 1;
            D[BitReversedIndex[n]] = static_cast<i64>(Low16(coef[n] * q)) * 16;
        }
    } else if (dct.dequantize == 0) {
        for (int n = 0; n < 64; ++n) D[dct.transposeInput != 0 ? BitReversedIndex[n] : n] = static_cast<i64>(coef[n]) * 16;
    }  // any other value: a block of zeros
    ExactPasses(false, luma, D, res);
}

}  // namespace

LibraryResult_t CBaseIDCT_8Bit_Half_QuartRes_IEEE::Transform(const i16* in, u16* out, u16 blockCount,
                                                             const u8* componentIds,
                                                             const InverseDCTCall_t* call) {
    return TransformBlocks(*this, &Block, TwinTraits{true}, resolution == 4, in, out, blockCount,
                           componentIds, call);
}
