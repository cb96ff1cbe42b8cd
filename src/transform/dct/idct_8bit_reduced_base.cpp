// Scalar inverse DCT, 8-bit samples, half and quarter size.
#include "transform/dct/dct_tables.h"
#include "transform/dct/idct_8bit_reduced.h"

using namespace reduced_detail;

namespace {

// Dequantised coefficients times 16 in the bit-reversed layout (limited to
// -1024..1023 as the SSE2 class limits them), then both passes with every
// value exact.
void Block(const CInverseDCT& dct, bool luma, const i16* coef, const u16* table, PassResult& res) {
    i64 D[64] = {};
    if (dct.dequantize == 1) {
        for (int n = 0; n < 64; ++n) {
            const u16 q = table != nullptr ? table[n] : 1;
            D[BitReversedIndex[n]] = static_cast<i64>(LimitedCoefficient(coef[n], q, kCoefficients8Bit)) * 16;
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
