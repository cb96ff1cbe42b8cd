// The fast scan decoder: a 128-bit bit window refilled eight bytes at a
// time, the look-up form of the Huffman tables, one MCU row of coefficients
// decoded before its MCUs are transformed and formatted.
//
// The reader never reads outside [inputStart, inputEnd): an eight-byte load
// is made only where eight bytes remain; elsewhere, and for every group that
// holds an 0xFF, the bytes are gathered one by one. An 0xFF followed by 0x00
// is a data byte 0xFF; an 0xFF followed by a fill byte 0xFF, the field's end
// marker or EOI ends the data (every later bit reads as 0); an 0xFF followed
// by any other code is a marker inside the field, and a field that needs
// bits beyond it fails. A code that matches no table entry fails the field.
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "jpeg/jpeg_engine.h"
#include "transform/dct/inverse_dct.h"
#include "transform/dct_output_formatter.h"

namespace {

constexpr u8 kMcuComponents[4] = {1, 1, 2, 3};

inline i32 Extend(u32 bits, u32 size) {
    return bits >= (1u << (size - 1)) ? static_cast<i32>(bits) : static_cast<i32>(bits) - ((1 << size) - 1);
}

}  // namespace

bool CJpegEngine::IsFieldEndCode(u8 code) const {
    return code == 0xFF || code == fieldEndMarker || code == 0xD9;
}

void CJpegEngine::AppendWindowBits(u64 bits, i32 count) {
    const i32 c = bitCount < 0 ? 0 : bitCount;
    if (c < 64) {
        bitWindow |= bits >> c;
        if (c > 0) bitWindowNext |= bits << (64 - c);
    } else {
        bitWindowNext |= bits >> (c - 64);
    }
    bitCount = static_cast<i16>(c + count);
}

void CJpegEngine::RefillWindowBytes(i32 maxBytes) {
    u64 gathered = 0;
    i32 got = 0;
    while (got < maxBytes) {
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
        gathered = (gathered << 8) | b;
        ++got;
    }
    if (got > 0) AppendWindowBits(gathered << (64 - 8 * got), 8 * got);
}

void CJpegEngine::RefillWindow() {
    if (readerAtEnd != 0) return;
    if (endOfFieldReader == 0 && inputEnd - inputCursor >= 8) {
        const __m128i group = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(inputCursor));
        const int ff = _mm_movemask_epi8(_mm_cmpeq_epi8(group, _mm_set1_epi8(-1))) & 0xFF;
        if (ff == 0) {
            u64 raw;
            std::memcpy(&raw, inputCursor, 8);
            AppendWindowBits(__builtin_bswap64(raw), 64);
            inputCursor += 8;
            return;
        }
    }
    RefillWindowBytes(8);
}

void CJpegEngine::ConsumeWindowBits(u32 n) {
    if (n == 0) return;
    bitWindow = (bitWindow << n) | (bitWindowNext >> (64 - n));
    bitWindowNext <<= n;
    i32 count = bitCount - static_cast<i32>(n);
    if (count < -4096) count = -4096;  // past the end of the data: only its sign matters
    bitCount = static_cast<i16>(count);
    if (bitCount < 16) RefillWindow();
}

void CJpegEngine::StartFastReader() {
    bitWindow = 0;
    bitWindowNext = 0;
    bitCount = 0;
    pendingStuffedZero = 0;
    readerAtEnd = 0;
    readerMarkerFault = 0;
    endOfFieldReader = 0;
    // The bytes up to the next 8-byte boundary first, then aligned groups.
    const i32 head = 8 - static_cast<i32>(reinterpret_cast<std::uintptr_t>(inputCursor) & 7);
    RefillWindowBytes(head);
    while (bitCount < 16 && readerAtEnd == 0) RefillWindow();
}

namespace {

// The fast reader's window in locals for one block: the members are read
// once and written back only around a refill and at the end, so that the
// coefficient stores cannot make the compiler reload them.
struct LocalWindow {
    u64 window;
    u64 next;
    i32 count;
};

}  // namespace

bool CJpegEngine::DecodeBlockFast(i16* block, const HuffmanDecodeTable_t& dc,
                                  const HuffmanDecodeTable_t& ac, i16& predictor) {
    LocalWindow w{bitWindow, bitWindowNext, bitCount};
    const u16* const order = idctOrder;
    // As ConsumeWindowBits, on the locals.
    auto consume = [&](u32 n) {
        if (n == 0) return;
        w.window = (w.window << n) | (w.next >> (64 - n));
        w.next <<= n;
        i32 count = w.count - static_cast<i32>(n);
        if (count < -4096) count = -4096;
        w.count = count;
        if (count < 16) {
            bitWindow = w.window;
            bitWindowNext = w.next;
            bitCount = static_cast<i16>(count);
            RefillWindow();
            w = LocalWindow{bitWindow, bitWindowNext, bitCount};
        }
    };
    auto store = [&]() {
        bitWindow = w.window;
        bitWindowNext = w.next;
        bitCount = static_cast<i16>(w.count);
    };
    const u32 e = dc.window[w.window >> 53];
    if (e == 0) return false;
    consume(e >> 8);
    const u32 s = e & 0xFF;
    i32 diff = 0;
    if (s != 0) {
        const u32 b = static_cast<u32>(w.window >> (64 - s));
        consume(s);
        diff = Extend(b, s);
    }
    for (u32 k = 1; k < 64;) {
        const u32 bits = static_cast<u32>(w.window >> 48);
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
                store();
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
                store();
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
                store();
                return false;
            }
            consume(entry >> 8);
            v = entry & 0xFF;
            size = v & 15;
            extra = size != 0 ? static_cast<u32>(w.window >> (64 - size)) : 0;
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
            store();
            return false;
        }
        block[order[k]] = static_cast<i16>(size <= 10 ? magnitudeTable[(1u << size) - 2 + extra]
                                                       : Extend(extra, size));
        ++k;
    }
    store();
    predictor = static_cast<i16>(predictor + diff);
    block[0] = predictor;
    return readerMarkerFault == 0 || bitCount >= 0;
}

i32 CJpegEngine::DecodeMcuRowFast(bool endOfField) {
    endOfFieldReader = endOfField ? 1 : 0;
    while (bitCount < 16 && readerAtEnd == 0) RefillWindow();
    u8* rowOutput = scanOutput;
    const i32 n = mcusPerRow;
    std::memset(coefficientRow, 0, sizeof(coefficientRow[0]) * static_cast<std::size_t>(n));
    const bool dropping = extraLines >= 8 && noLineDrop == 0;
    const i32 mcuBytes = (16 << pixelShift) >> resolutionShift;
    for (i32 i = 0; i < n; ++i) {
        i16(*mcu)[64] = coefficientRow[i];
        if (!DecodeBlockFast(mcu[0], dcTables[0], acTables[0], components[0].dcPredictor) ||
            !DecodeBlockFast(mcu[1], dcTables[0], acTables[0], components[0].dcPredictor) ||
            !DecodeBlockFast(mcu[2], dcTables[1], acTables[1], components[1].dcPredictor) ||
            !DecodeBlockFast(mcu[3], dcTables[1], acTables[1], components[2].dcPredictor)) {
            endOfFieldReader = 0;
            return kJpegBitStuffing;
        }
        if (!dropping) scanOutput += mcuBytes;
    }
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
    for (i32 m = 0; m < n; ++m) {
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
