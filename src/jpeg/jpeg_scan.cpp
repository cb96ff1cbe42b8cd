// The general scan decoder: a byte-at-a-time bit reader and the general
// form of the Huffman tables, one MCU decoded, transformed and formatted at
// a time. It follows the frame's own table and quantiser selectors and stops
// on bad data.
//
// Coefficients are stored in the order of the inverse transform that the
// set-up created (idctOrder: natural order for the scalar classes), with the
// quantisers of the same order, so that either transform twin can follow
// either scan decoder.
#include <cstring>

#include "jpeg/jpeg_engine.h"
#include "transform/dct/dct_tables.h"
#include "transform/dct/inverse_dct.h"
#include "transform/dct_output_formatter.h"

namespace {

constexpr u8 kMcuComponents[4] = {1, 1, 2, 3};

inline i32 Extend(u32 bits, u32 size) {
    return bits >= (1u << (size - 1)) ? static_cast<i32>(bits) : static_cast<i32>(bits) - ((1 << size) - 1);
}

}  // namespace

u8 CJpegEngine::GeneralDataByte(const u8*& p, bool& marker) const {
    if (p >= inputEnd) return 0;
    const u8 b = *p;
    if (b != 0xFF) {
        ++p;
        return b;
    }
    if (inputEnd - p < 2) return 0;
    const u8 next = p[1];
    if (next == 0x00) {
        p += 2;
        return 0xFF;
    }
    // The end of the data, or a marker inside it: the position stays on the
    // 0xFF and every further bit reads as 0.
    if (!IsFieldEndCode(next)) marker = true;
    return 0;
}

bool CJpegEngine::StartGeneralReader() {
    bool marker = false;
    const u8* at = inputCursor;
    bitByte = GeneralDataByte(inputCursor, marker);
    bitsUsed = 0;
    generalMarker = marker ? at[1] : 0;
    return !marker;
}

u32 CJpegEngine::PeekBits16() const {
    // Bits beyond the data read as 0; only consuming them is a failure.
    const u8* p = inputCursor;
    bool marker = false;
    const u32 b1 = GeneralDataByte(p, marker);
    const u32 b2 = GeneralDataByte(p, marker);
    const u32 v = (u32(bitByte) << 16) | (b1 << 8) | b2;
    return (v >> (8 - bitsUsed)) & 0xFFFF;
}

u32 CJpegEngine::PeekBits8() const {
    const u8* p = inputCursor;
    bool marker = false;
    const u32 b1 = GeneralDataByte(p, marker);
    return (((u32(bitByte) << 8) | b1) >> (8 - bitsUsed)) & 0xFF;
}

i32 CJpegEngine::ConsumeBits(u32 n) {
    // A marker inside the field ends its data where it stands, as on the
    // fast path: the field fails once a bit beyond it is consumed (the
    // marker's code is the result), not when the reader only reaches it.
    u32 used = bitsUsed + n;
    while (used >= 8) {
        if (generalMarker != 0) return generalMarker;
        bool marker = false;
        const u8* at = inputCursor;
        bitByte = GeneralDataByte(inputCursor, marker);
        if (marker) generalMarker = at[1];  // the cursor stays on its 0xFF
        used -= 8;
    }
    bitsUsed = static_cast<u8>(used);
    return generalMarker != 0 && used != 0 ? generalMarker : 0;
}

i32 CJpegEngine::DecodeHuffman(const HuffmanDecodeTable_t& t, u32& value) {
    const u32 w = PeekBits16();
    for (u32 l = 1; l <= 16; ++l) {
        const u32 code = w >> (16 - l);
        // -1 marks a length without codes; any other entry is the largest
        // code of that length, compared as the unsigned number it is.
        const i32 maxCode = t.maxCode[l - 1];
        if (maxCode == -1 || code > static_cast<u16>(maxCode)) continue;
        const u32 j = t.cumulativeCounts[l - 1];
        const u32 index = j + code - t.codes[j];
        if (code < t.codes[j] || index >= t.cumulativeCounts[16]) break;
        const i32 r = ConsumeBits(l);
        if (r != 0) return r;
        value = t.values[index];
        return 0;
    }
    lastError = kJpegInvalidHuffmanCode;
    return kJpegInvalidHuffmanCode;
}

i32 CJpegEngine::DecodeDc(i16* block) {
    u32 s = 0;
    const i32 r = DecodeHuffman(dcTables[currentDcTable], s);
    if (r != 0) return r;
    if (s == 0) {
        block[0] = 0;
        return 0;
    }
    // 8-bit samples have DC differences of at most 11 bits.
    if (s > 11) return kJpegInvalidHuffmanCode;
    const u32 b = PeekBits16() >> (16 - s);
    const i32 c = ConsumeBits(s);
    if (c != 0) return c;
    block[0] = static_cast<i16>(Extend(b, s));
    return 0;
}

i32 CJpegEngine::DecodeAc(i16* block) {
    const HuffmanDecodeTable_t& t = acTables[currentAcTable];
    for (u32 k = 1; k < 64;) {
        const u32 next8 = PeekBits8();
        u32 v;
        const u32 l = t.level1Length[next8];
        if (l > 0) {
            const i32 c = ConsumeBits(l);
            if (c != 0) return c;
            v = t.level1Value[next8];
        } else {
            const i32 r = DecodeHuffman(t, v);
            if (r != 0) return r;
        }
        const u32 run = v >> 4, size = v & 15;
        if (size == 0) {
            if (run != 15) return 0;  // end of block
            k += 16;
            continue;
        }
        u32 b;
        if (size <= 8) {
            b = PeekBits8() >> (8 - size);
        } else {
            b = PeekBits16() >> (16 - size);
        }
        const i32 c = ConsumeBits(size);
        if (c != 0) return c;
        k += run;
        if (k > 63) return kJpegBitStuffing;  // a run past the block's last coefficient
        block[idctOrder[k]] = static_cast<i16>(Extend(b, size));
        ++k;
    }
    return 0;
}

i32 CJpegEngine::DecodeBlock(i16* block) {
    std::memset(block, 0, 64 * sizeof(i16));
    if (DecodeDc(block) != 0 || DecodeAc(block) != 0) return kJpegBitStuffing;
    return 0;
}

i32 CJpegEngine::DecodeMcuTo(u8* output, u32 phase) {
    u16* samples = reinterpret_cast<u16*>(decodeBlocks[0]);
    i16* block = decodeBlocks[8];
    InverseDCTCall_t transformCall{};
    transformCall.alternateLines = outputInfo.singleField == 0 ? 1 : 0;
    dctInfo.quantByComponent = 1;
    dctInfo.blocksPerMcu = 4;
    dctInfo.mismatchControl = 0;
    dctInfo.reorderInput = 0;
    dctInfo.clampCoefficients = 1;
    u32 b = 0;
    for (u32 c = 0; c < componentCount && c < 3; ++c) {
        FrameComponent_t& fc = components[c];
        currentDcTable = fc.dcSelector;
        currentAcTable = fc.acSelector;
        currentQuantTable = fc.quantSelector;
        dctInfo.quantTable[0] = dctInfo.quantTable[1] = permutedQuant[currentQuantTable & 3];
        const u32 blocks = static_cast<u32>(fc.hSampling) * fc.vSampling;
        for (u32 i = 0; i < blocks; ++i, ++b) {
            if (b >= 4 || DecodeBlock(block) != 0) return kJpegBitStuffing;
            fc.dcPredictor = static_cast<i16>(fc.dcPredictor + block[0]);
            block[0] = fc.dcPredictor;
            inverseDCT->SetParameters(dctInfo);
            if (inverseDCT->Transform(block, samples + 64 * b, 1, kMcuComponents + b, &transformCall) != 0)
                return kJpegMemoryOperation;
        }
    }
    DCTOutputCall_t call{};
    call.v210Phase = phase;
    if (outputFormatter->FormatBlocks(samples, output, 0, 1, &call) != 0) return kJpegMemoryOperation;
    return 0;
}

i32 CJpegEngine::DecodeMcu() {
    const i32 r = DecodeMcuTo(scanOutput, 0);
    return r == kJpegMemoryOperation ? r : (r != 0 ? kJpegBitStuffing : 0);
}

i32 CJpegEngine::DecodeMcuCoefficients() {
    i32 result = 0;
    i16 natural[64];
    i16* block = decodeBlocks[8];
    for (u32 c = 0; c < componentCount && c < 3; ++c) {
        FrameComponent_t& fc = components[c];
        currentDcTable = fc.dcSelector;
        currentAcTable = fc.acSelector;
        currentQuantTable = fc.quantSelector;
        const u32 blocks = static_cast<u32>(fc.hSampling) * fc.vSampling;
        for (u32 i = 0; i < blocks; ++i) {
            // Each block's coefficients go to outputBase, inside the output only.
            if (outputBase == nullptr || outputLimit - outputBase < static_cast<std::ptrdiff_t>(sizeof natural))
                return kJpegBitStuffing;
            result = DecodeBlock(block);
            fc.dcPredictor = static_cast<i16>(fc.dcPredictor + block[0]);
            block[0] = fc.dcPredictor;
            for (u32 k = 0; k < 64; ++k) natural[kZigzagToNatural[k]] = block[idctOrder[k]];
            std::memcpy(outputBase, natural, sizeof natural);
            outputBase += sizeof natural;
        }
    }
    return result;
}

i32 CJpegEngine::DecodeScan() {
    scanOutput = outputBase;
    i32 d = noLineDrop != 0 ? 0 : extraLines;
    StartGeneralReader();  // a marker at the start fails the first block
    i32 result = kJpegOk;
    const i32 mcuBytes = (16 << pixelShift) >> resolutionShift;
    for (i32 row = 0; result == kJpegOk && row < mcuRows; ++row) {
        rowExtraLines = d;
        u8* rowStart = scanOutput;
        for (i32 i = 0; i < mcusPerRow; ++i) {
            u8* output = scanOutput;
            u32 phase = 0;
            if (format->componentType == 1024) {
                static constexpr i32 kGroupOffset[3] = {0, 40, 84};
                output = rowStart + (i / 3) * 128 + kGroupOffset[i % 3];
                phase = static_cast<u32>((2 * i) % 3) * 10;
            }
            const i32 r = DecodeMcuTo(output, phase);
            if (r != 0) {
                result = r == kJpegMemoryOperation ? r : kJpegBitStuffing;
                break;
            }
            if (rowExtraLines < 8) scanOutput += mcuBytes;
        }
        if (result != kJpegOk) break;
        if (d < 8) ScanRowStep(d);
        d = d > 8 ? d - 8 : 0;
    }
    EndScan();
    return lastError = result;
}
