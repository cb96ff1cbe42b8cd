/*
 * Supplies the base behaviour of the forward and inverse transform classes: SetParameters copies
 * settings from the caller's DCTInfo_t and marks the object ready, while the base Transform bodies
 * touch no samples and only return a code.
 */
#include "transform/dct/forward_dct.h"
#include "transform/dct/inverse_dct.h"

LibraryResult_t CForwardDCT::Transform(const i16*, i16*, u16, const u8*, const float* const*) {
    return kLibOk;
}

i32 CForwardDCT::SetParameters(const DCTInfo_t& info) {
    flagA = info.flagA;
    flagB = info.flagB;
    blocksPerMcu = static_cast<i32>(info.blocksPerMcu);
    ready = 1;
    return 0;
}

LibraryResult_t CInverseDCT::Transform(const i16*, u16*, u16, const u8*, const InverseDCTCall_t*) {
    return 1;
}

i32 CInverseDCT::SetParameters(const DCTInfo_t& info) {
    flagA = info.flagA;
    flagB = info.flagB;
    fieldOrder = info.fieldOrder;
    resolution = info.resolution;
    directMode = info.directMode;
    for (int i = 0; i < 5; ++i) planeGeometry[i] = info.planeGeometry[i];
    singleField = info.singleField;
    dequantize = info.quantByComponent;
    // Takes the pointers, not the 64 quantisers behind them, so the tables must outlive their use
    // by the transform.
    quantTable[0] = info.quantTable[0];
    quantTable[1] = info.quantTable[1];
    blocksPerMcu = static_cast<i32>(info.blocksPerMcu);
    mismatchControl = info.mismatchControl;
    reorderInput = info.reorderInput;
    clampCoefficients = info.clampCoefficients;
    unclampedOutput = info.unclampedOutput;
    transposeInput = info.transposeInput;
    ready = 1;
    return 0;
}
