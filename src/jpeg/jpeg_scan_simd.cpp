// The fast scan decoder: a 64-bit bit window, refilled by up to eight
// bytes at once whenever fewer than 32 bits are left before a code, the
// look-up form of the Huffman tables, one MCU row of coefficients decoded
// before its MCUs are transformed and formatted.
//
// The window holds bitCount valid bits from its most significant bit on;
// the bits below them are zero. The reader never reads outside
// [inputStart, inputEnd): an eight-byte load is made only where eight bytes
// remain; elsewhere, and for every group that holds an 0xFF, the bytes are
// gathered one by one. An 0xFF followed by 0x00 is a data byte 0xFF; an 0xFF
// followed by a fill byte 0xFF, the field's end marker or EOI ends the data
// (every later bit reads as 0); an 0xFF followed by any other code is a
// marker inside the field, and a field that needs bits beyond it fails. A
// code that matches no table entry fails the field. The bytes the window
// receives do not depend on when it is refilled, and the cursor never passes
// the 0xFF of the first marker: what follows the field is found as before.
#include <emmintrin.h>

#include <cstdint>
#include <cstring>
#include <typeinfo>

#include "jpeg/jpeg_engine.h"
#include "transform/dct/inverse_dct.h"
#include "transform/dct_output_formatter.h"
#include "transform/yuv8/yuv8_output_formatter.h"

namespace {

constexpr u8 kMcuComponents[4] = {1, 1, 2, 3};

// Bits a block may need before the next refill check: an AC code of up to 16
// bits and up to 15 magnitude bits, or a DC code of up to 11 bits and 11 bits.
constexpr i32 kBitsPerStep = 32;

inline i32 Extend(u32 bits, u32 size) {
    return bits >= (1u << (size - 1)) ? static_cast<i32>(bits) : static_cast<i32>(bits) - ((1 << size) - 1);
}

// True when one of the eight bytes is 0xFF.
inline bool HasFFByte(u64 bytes) {
    constexpr u64 kLow7 = 0x7F7F7F7F7F7F7F7Full, kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    return (((bytes & kLow7) + kOnes) & bytes & kHigh) != 0;
}

// Appends the next eight bytes at the cursor, as many of them as the window
// has room for, where eight bytes remain and none of them is 0xFF; false
// (and nothing read) otherwise. The count is 0 to 56.
inline bool TakeByteGroup(u64& window, i32& count, const u8*& cursor, const u8* end) {
    if (end - cursor < 8) return false;
    u64 raw;
    std::memcpy(&raw, cursor, 8);
    if (HasFFByte(raw)) return false;
    const i32 bytes = (64 - count) >> 3;
    window |= (__builtin_bswap64(raw) & (~0ull << (64 - 8 * bytes))) >> count;
    count += 8 * bytes;
    cursor += bytes;
    return true;
}

}  // namespace

bool CJpegEngine::IsFieldEndCode(u8 code) const {
    return code == 0xFF || code == fieldEndMarker || code == 0xD9;
}

void CJpegEngine::RefillWindowBytes() {
    u64 window = bitWindow;
    i32 count = bitCount;
    while (count <= 56) {
        if (inputCursor >= inputEnd) {
            readerAtEnd = 1;
            break;
        }
        const u8 b = *inputCursor;
        if (b == 0xFF) {
            if (inputEnd - inputCursor < 2) {
                readerAtEnd = 1;
                break;
            }
            const u8 next = inputCursor[1];
            if (next != 0x00) {
                // The end of the data: the cursor stays on the marker's 0xFF.
                readerAtEnd = 1;
                if (!IsFieldEndCode(next)) readerMarkerFault = 1;
                break;
            }
            inputCursor += 2;
        } else {
            ++inputCursor;
        }
        window |= static_cast<u64>(b) << (56 - count);
        count += 8;
    }
    bitWindow = window;
    bitCount = static_cast<i16>(count);
}

void CJpegEngine::RefillWindow() {
    if (readerAtEnd != 0 || bitCount > 56) return;
    u64 window = bitWindow;
    i32 count = bitCount;
    if (endOfFieldReader == 0 && TakeByteGroup(window, count, inputCursor, inputEnd)) {
        bitWindow = window;
        bitCount = static_cast<i16>(count);
        return;
    }
    RefillWindowBytes();
}

void CJpegEngine::StartFastReader() {
    bitWindow = 0;
    bitWindowNext = 0;
    bitCount = 0;
    pendingStuffedZero = 0;
    readerAtEnd = 0;
    readerMarkerFault = 0;
    endOfFieldReader = 0;
    RefillWindow();
}

inline __attribute__((always_inline)) bool CJpegEngine::DecodeBlockFast(u64& window, i32& count, i16* block,
                                                                        const HuffmanDecodeTable_t& dc,
                                                                        const HuffmanDecodeTable_t& ac,
                                                                        i16& predictor) {
    // The window in the caller's locals for its row: the members are
    // written and read only around a refill, so that the coefficient stores
    // cannot make the compiler reload them. The count goes below 0 only past
    // the end of the data, where only its sign matters; it is kept at -4096
    // or above between blocks.
    const u16* const order = idctOrder;
    auto refill = [&]() {
        if (count >= kBitsPerStep || readerAtEnd != 0) return;
        if (endOfFieldReader == 0 && TakeByteGroup(window, count, inputCursor, inputEnd)) return;
        bitWindow = window;
        bitCount = static_cast<i16>(count);
        RefillWindowBytes();
        window = bitWindow;
        count = bitCount;
    };
    auto consume = [&](u32 n) {
        window <<= n;
        count -= static_cast<i32>(n);
    };
    auto finish = [&]() {
        if (count < -4096) count = -4096;
    };
    refill();
    i32 diff = 0;
    if (const u32 d = dc.combined[window >> 54]; d != 0) {
        consume(d & 15);
        diff = static_cast<i16>(d >> 16);
    } else {
        const u32 e = dc.window[window >> 53];
        if (e == 0) return false;
        const u32 s = e & 0xFF;
        consume(e >> 8);
        if (s != 0) {
            diff = Extend(static_cast<u32>(window >> (64 - s)), s);
            consume(s);
        }
    }
    for (u32 k = 1; k < 64;) {
        refill();
        const u32 bits = static_cast<u32>(window >> 48);
        if (const u32 c = ac.combined[bits >> 6]; c != 0) {
            consume(c & 15);
            const u32 run = (c >> 4) & 15;
            if ((c & 0x100) != 0) {
                if (run != 15) break;  // end of block
                k += 16;
                continue;
            }
            k += run;
            if (k > 63) {  // a run past the block's last coefficient
                finish();
                return false;
            }
            block[order[k]] = static_cast<i16>(c >> 16);
            ++k;
            continue;
        }
        u32 v, size, extra;
        if (bits < ac.level1End) {
            const u32 l = ac.level1Length[bits >> 8];
            if (l == 0) {
                finish();
                return false;
            }
            v = ac.level1Value[bits >> 8];
            size = v & 15;
            extra = size != 0 ? (bits >> (16 - l - size)) & ((1u << size) - 1) : 0;
            consume(l + size);
        } else {
            u32 entry;
            if (bits < ac.level2End) entry = (bits >> 12) == 0xF ? ac.level2[(bits >> 4) & 0xFF] : 0;
            else entry = (bits >> 8) == 0xFF ? ac.level3[bits & 0xFF] : 0;
            if (entry == 0) {
                finish();
                return false;
            }
            consume(entry >> 8);
            v = entry & 0xFF;
            size = v & 15;
            extra = size != 0 ? static_cast<u32>(window >> (64 - size)) : 0;
            consume(size);
        }
        const u32 run = v >> 4;
        if (size == 0) {
            if (run != 15) break;  // end of block
            k += 16;
            continue;
        }
        k += run;
        if (k > 63) {  // a run past the block's last coefficient
            finish();
            return false;
        }
        block[order[k]] = static_cast<i16>(size <= 10 ? magnitudeTable[(1u << size) - 2 + extra]
                                                       : Extend(extra, size));
        ++k;
    }
    finish();
    predictor = static_cast<i16>(predictor + diff);
    block[0] = predictor;
    return readerMarkerFault == 0 || count >= 0;
}

i32 CJpegEngine::DecodeMcuRowFast(bool endOfField) {
    endOfFieldReader = endOfField ? 1 : 0;
    u8* rowOutput = scanOutput;
    const i32 n = mcusPerRow;
    const bool dropping = extraLines >= 8 && noLineDrop == 0;
    const i32 mcuBytes = (16 << pixelShift) >> resolutionShift;
    const __m128i zero = _mm_setzero_si128();
    u64 window = bitWindow;
    i32 count = bitCount;
    for (i32 i = 0; i < n; ++i) {
        i16(*mcu)[64] = coefficientRow[i];
        // The MCU's four blocks are cleared as they are reached, while they
        // are about to be written anyway.
        __m128i* clear = reinterpret_cast<__m128i*>(mcu[0]);
        // Unrolled, so that it stays 32 stores rather than a call to memset.
#pragma GCC unroll 32
        for (u32 q = 0; q < 4 * 64 * sizeof(i16) / sizeof(__m128i); ++q) _mm_store_si128(clear + q, zero);
        if (!DecodeBlockFast(window, count, mcu[0], dcTables[0], acTables[0], components[0].dcPredictor) ||
            !DecodeBlockFast(window, count, mcu[1], dcTables[0], acTables[0], components[0].dcPredictor) ||
            !DecodeBlockFast(window, count, mcu[2], dcTables[1], acTables[1], components[1].dcPredictor) ||
            !DecodeBlockFast(window, count, mcu[3], dcTables[1], acTables[1], components[2].dcPredictor)) {
            bitWindow = window;
            bitCount = static_cast<i16>(count);
            endOfFieldReader = 0;
            return kJpegBitStuffing;
        }
        if (!dropping) scanOutput += mcuBytes;
    }
    bitWindow = window;
    bitCount = static_cast<i16>(count);
    endOfFieldReader = 0;
    dctInfo.blocksPerMcu = 4;
    dctInfo.quantTable[0] = permutedQuant[0];
    dctInfo.quantTable[1] = permutedQuant[1];
    dctInfo.quantByComponent = 1;
    dctInfo.mismatchControl = 0;
    dctInfo.reorderInput = 0;
    dctInfo.clampCoefficients = 1;
    inverseDCT->SetParameters(dctInfo);
    return OutputBlocks(coefficientRow[0][0], reinterpret_cast<u16*>(decodeBlocks[0]), rowOutput, n);
}

i32 CJpegEngine::DecodeMcuRowSimd() { return DecodeMcuRowFast(false); }

i32 CJpegEngine::DecodeMcuRowSimd2() { return DecodeMcuRowFast(true); }

u32 CJpegEngine::McuOutputAdvance(u32 phase) const {
    if (format->componentType == 1024) return phase == 0 ? 40 : 44;
    const u32 m = format->resolution == 2 ? 1 : (format->resolution == 4 ? 2 : 0);
    return (bytesPerPixelOut * 16) >> m;
}

i32 CJpegEngine::OutputBlocks(const i16* coefficients, u16* blocks, u8* output, i32 n) {
    const InverseDCTCall_t transformCall{};
    i32 m = 0;
    if (batchFormatting != 0 && n > 1) {
        // The first MCU alone: its call sets the formatter's geometry, whose
        // step per MCU must be the engine's for the others to go in batches.
        DCTOutputCall_t call{};
        if (inverseDCT->Transform(coefficients, blocks, 4, kMcuComponents, &transformCall) != 0 ||
            outputFormatter->FormatBlocks(blocks, output, 0, 1, &call) != 0)
            return lastError = kJpegMemoryOperation;
        const u32 advance = McuOutputAdvance(0);
        output += advance;
        coefficients += 4 * 64;
        m = 1;
        if (outputFormatter->mcuStep == advance) {
            for (; m < n;) {
                const i32 batch = n - m < kBatchMcus ? n - m : kBatchMcus;
                for (i32 b = 0; b < batch; ++b)
                    if (inverseDCT->Transform(coefficients + 4 * 64 * b, batchSamples[b], 4, kMcuComponents,
                                              &transformCall) != 0)
                        return lastError = kJpegMemoryOperation;
                DCTOutputCall_t batchCall{};
                if (outputFormatter->FormatBlocks(batchSamples[0], output, 0, static_cast<u32>(batch),
                                                  &batchCall) != 0)
                    return lastError = kJpegMemoryOperation;
                output += static_cast<std::size_t>(advance) * batch;
                coefficients += 4 * 64 * batch;
                m += batch;
            }
        }
    }
    for (; m < n; ++m) {
        const u32 phase = static_cast<u32>((2 * (rowFirstMcu + m)) % 3) * 10;
        DCTOutputCall_t call{};
        call.v210Phase = phase;
        // A transform or formatter that refuses leaves the picture unwritten:
        // the field fails.
        if (inverseDCT->Transform(coefficients, blocks, 4, kMcuComponents, &transformCall) != 0 ||
            outputFormatter->FormatBlocks(blocks, output, 0, 1, &call) != 0)
            return lastError = kJpegMemoryOperation;
        output += McuOutputAdvance(phase);
        coefficients += 4 * 64;
    }
    return lastError = kJpegOk;
}

void CJpegEngine::ScanRowStep(i32 d) {
    i32 s;
    const i32 layoutFields = LayoutFieldCount();
    if (resolutionShift == 1 && layoutFields == 1) s = 3 - d;
    else if (resolutionShift == 2 && layoutFields == 1) s = 1 - d;
    else if (resolutionShift == 2 && layoutFields == 2) s = 3 - (d + 1) / 2;
    else s = halfFieldOffset != 0 ? 3 - d : 7 - d;
    const i32 v = components[0].vSampling;
    scanOutput += static_cast<std::ptrdiff_t>(s) * v * linePitch + outputLineRemainder;
    if (secondFieldOffset < linePitch) scanOutput += secondFieldOffset;
}

void CJpegEngine::EndScan() {
    for (FrameComponent_t& c : components) c.dcPredictor = 0;
    extraLines = extraLinesSaved;
}

i32 CJpegEngine::DecodeScanSimd() {
    StartFastReader();
    // The SSE2 8-bit YCbCr formatter writes a call of several MCUs as it
    // writes them one call each.
    batchFormatting = typeid(*outputFormatter) == typeid(COptDCTOutputFormatter_YUV_UCHAR) &&
                              format->componentType != 1024
                          ? 1
                          : 0;
    scanOutput = outputBase;
    i32 d = noLineDrop != 0 ? 0 : extraLines;
    i32 row = 0;
    i32 result = kJpegOk;
    const i32 fullRow = mcusPerRow;
    rowFirstMcu = 0;
    // Rows not shown: decoded, and overwritten by the next row.
    while (result == kJpegOk && d >= 8) {
        extraLines = 8;
        result = DecodeMcuRowSimd();
        d -= 8;
        ++row;
    }
    extraLines = d;
    if (result == kJpegOk) {
        result = DecodeMcuRowSimd();
        ScanRowStep(d);
        ++row;
    }
    for (; result == kJpegOk && row < mcuRows - 1; ++row) {
        result = DecodeMcuRowSimd();
        ScanRowStep(0);
    }
    if (result == kJpegOk) {
        // The last row: all but its last four MCUs, then those four with the
        // end-of-field reader.
        fullRowMcus = fullRow;
        u8* rowStart = scanOutput;
        mcusPerRow = static_cast<i16>(fullRow - 4);
        result = DecodeMcuRowSimd();
        if (result == kJpegOk) {
            const i32 j = fullRow - 4;
            if (format->componentType == 1024) {
                static constexpr i32 kGroupOffset[3] = {0, 40, 84};
                scanOutput = rowStart + (j / 3) * 128 + kGroupOffset[j % 3];
            }
            mcusPerRow = 4;
            rowFirstMcu = j;
            result = DecodeMcuRowSimd2();
        }
        mcusPerRow = static_cast<i16>(fullRow);
        rowFirstMcu = 0;
    }
    EndScan();
    return lastError = result;
}
