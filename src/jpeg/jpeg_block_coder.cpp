// The Huffman block coder: DC prediction, run/size coding of the AC
// coefficients, EOB and ZRL, byte stuffing, and the end-of-field flush. The
// SSE2 path codes coefficients that the forward transform has quantised and
// emits whole 32-bit words; the scalar path quantises while it codes and
// writes byte by byte. Both give the same bit stream for the same values.
//
// Every byte goes through the output guard: a byte that would land at or
// past writeEnd is not written, and writerOverflow is set.
#include <emmintrin.h>

#include <cstring>

#include "jpeg/jpeg_engine.h"

namespace {

inline u32 CodeLength(u32 packed) { return packed >> 24; }
inline u32 CodeBits(u32 packed) { return packed & 0xFFFFFFu; }

// True when one of the four bytes of the word is 0xFF.
inline bool HasFFByte(u32 word) {
    const u32 x = ~word;
    return ((x - 0x01010101u) & ~x & 0x80808080u) != 0;
}

inline i32 ClampTo(i32 v, i32 limit) { return v > limit ? limit : (v < -limit ? -limit : v); }

// Quantises one coefficient with the scalar path's rule: rounded by half the
// quantiser away from zero, truncated toward zero.
inline i32 Quantize(i32 x, i32 q) {
    return x >= 1 ? (x + q / 2) / q : (x - q / 2) / q;
}

template <class Append>
void CodeBlock(const CJpegEngine& e, const i16* block, const HuffmanEncodeSet_t& set, i16* predictor,
               const u16* quant, Append append) {
    const i32 dc = quant != nullptr ? Quantize(block[0], quant[0]) : block[0];
    const i32 d = ClampTo(dc - *predictor, 2047);
    *predictor = static_cast<i16>(dc);
    const u32 dcCode = set.dc[d + 2047];
    append(CodeBits(dcCode), CodeLength(dcCode));
    u32 run = 0;
    for (u32 k = 1; k < 64; ++k) {
        i32 v = quant != nullptr ? Quantize(block[k], quant[k]) : block[k];
        if (v == 0) {
            ++run;
            continue;
        }
        while (run >= 16) {
            append(CodeBits(set.zrl), CodeLength(set.zrl));
            run -= 16;
        }
        v = ClampTo(v, 1023);
        const u32 m = e.acMagnitude[v + 1023];
        const u32 size = CodeLength(m);
        const u32 code = set.ac[run][size];
        append((CodeBits(code) << size) | CodeBits(m), CodeLength(code) + size);
        run = 0;
    }
    if (run > 0) append(CodeBits(set.eob), CodeLength(set.eob));
}

}  // namespace

void CJpegEngine::BeginBitWriter(u8* cursor, u8* end) {
    bitBuffer = 0;
    bitsPending = 0;
    entropyBytes = 0;
    writeCursor = cursor;
    writeEnd = end;
    writerOverflow = 0;
}

void CJpegEngine::PutByteChecked(u8 byte) {
    if (writerOverflow != 0 || writeCursor == nullptr || writeCursor >= writeEnd) {
        writerOverflow = 1;
        return;
    }
    *writeCursor++ = byte;
    ++entropyBytes;
}

void CJpegEngine::EmitWordOrBytes(u32 word) {
    if (!HasFFByte(word) && writerOverflow == 0 && writeCursor != nullptr && writeEnd - writeCursor >= 4) {
        const u8 bytes[4] = {static_cast<u8>(word >> 24), static_cast<u8>(word >> 16),
                             static_cast<u8>(word >> 8), static_cast<u8>(word)};
        std::memcpy(writeCursor, bytes, 4);
        writeCursor += 4;
        entropyBytes += 4;
        return;
    }
    for (int shift = 24; shift >= 0; shift -= 8) {
        const u8 b = static_cast<u8>(word >> shift);
        PutByteChecked(b);
        if (b == 0xFF) PutByteChecked(0x00);
    }
}

void CJpegEngine::AppendBitsWords(u32 bits, u32 count) {
    const u32 total = static_cast<u32>(bitsPending) + count;
    if (total < 32) {
        if (count != 0) bitBuffer |= bits << (32 - total);
        bitsPending = static_cast<i32>(total);
        return;
    }
    const u64 t = (static_cast<u64>(bitBuffer) << 32) | (static_cast<u64>(bits) << (64 - total));
    EmitWordOrBytes(static_cast<u32>(t >> 32));
    bitBuffer = static_cast<u32>(t);
    bitsPending = static_cast<i32>(total - 32);
}

void CJpegEngine::AppendBitsBytes(u32 bits, u32 count) {
    u32 total = static_cast<u32>(bitsPending) + count;
    u64 t = (static_cast<u64>(bitBuffer) << 32);
    if (count != 0) t |= static_cast<u64>(bits) << (64 - total);
    while (total >= 8) {
        const u8 b = static_cast<u8>(t >> 56);
        PutByteChecked(b);
        if (b == 0xFF) PutByteChecked(0x00);
        t <<= 8;
        total -= 8;
    }
    bitBuffer = static_cast<u32>(t >> 32);
    bitsPending = static_cast<i32>(total);
}

template <class At>
void CJpegEngine::CodeNonZero(const i16* block, u64 nonzero, At at, const HuffmanEncodeSet_t& set,
                              i16* predictor) {
    // AppendBitsWords on locals.
    u32 buffer = bitBuffer;
    u32 pending = static_cast<u32>(bitsPending);
    auto append = [&](u32 bits, u32 count) {
        const u32 total = pending + count;
        if (total < 32) {
            if (count != 0) buffer |= bits << (32 - total);
            pending = total;
            return;
        }
        const u64 t = (static_cast<u64>(buffer) << 32) | (static_cast<u64>(bits) << (64 - total));
        EmitWordOrBytes(static_cast<u32>(t >> 32));
        buffer = static_cast<u32>(t);
        pending = total - 32;
    };

    const i32 dc = block[0];
    const i32 d = ClampTo(dc - *predictor, 2047);
    *predictor = static_cast<i16>(dc);
    const u32 dcCode = set.dc[d + 2047];
    append(CodeBits(dcCode), CodeLength(dcCode));
    u32 next = 1;  // the coefficient after the last one coded
    while (nonzero != 0) {
        const u32 k = static_cast<u32>(__builtin_ctzll(nonzero)) + 1;
        nonzero &= nonzero - 1;
        u32 run = k - next;
        while (run >= 16) {
            append(CodeBits(set.zrl), CodeLength(set.zrl));
            run -= 16;
        }
        const i32 v = ClampTo(block[at(k)], 1023);
        const u32 m = acMagnitude[v + 1023];
        const u32 size = CodeLength(m);
        const u32 code = set.ac[run][size];
        append((CodeBits(code) << size) | CodeBits(m), CodeLength(code) + size);
        next = k + 1;
    }
    if (next < 64) append(CodeBits(set.eob), CodeLength(set.eob));
    bitBuffer = buffer;
    bitsPending = static_cast<i32>(pending);
}

void CJpegEngine::CodeQuantisedBlock(const i16* block, const HuffmanEncodeSet_t& set, i16* predictor) {
    // Bit k of `nonzero` is set when coefficient k is not zero.
    const __m128i zero = _mm_setzero_si128();
    u64 nonzero = 0;
    for (int k = 0; k < 64; k += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + k));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + k + 8));
        const u32 zeros = static_cast<u32>(
            _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero))));
        nonzero |= static_cast<u64>(~zeros & 0xFFFFu) << k;
    }
    CodeNonZero(block, nonzero >> 1, [](u32 k) { return k; }, set, predictor);
}

void CJpegEngine::EncodeLayoutBlock(const i16* block, u64 nonZero, const HuffmanEncodeSet_t& set,
                                    i16* predictor) {
    CodeNonZero(block, nonZero >> 1, [](u32 k) { return fdct_fast::kLayout.ofZigzag[k]; }, set, predictor);
}

void CJpegEngine::EncodeLumaBlock(const i16* block) { CodeQuantisedBlock(block, lumaCodes, &dcPredictors[0]); }

void CJpegEngine::EncodeChromaBlock(const i16* block, u32 component) {
    CodeQuantisedBlock(block, chromaCodes, &dcPredictors[component == 2 ? 2 : 1]);
}

void CJpegEngine::QuantizeAndEncodeBlock(const i16* block, u32 component) {
    const bool luma = component == 0;
    CodeBlock(*this, block, luma ? lumaCodes : chromaCodes, &dcPredictors[component > 2 ? 2 : component],
              luma ? quantLuma : quantChroma,
              [this](u32 bits, u32 count) { AppendBitsBytes(bits, count); });
}

void CJpegEngine::EndField(u32 frameBytesBefore, u32 headerBytes) {
    // Whole bytes still pending.
    AppendBitsBytes(0, 0);
    if (bitsPending > 0) {
        const u32 fill = (1u << (8 - bitsPending)) - 1;
        const u8 b = static_cast<u8>((bitBuffer >> 24) | fill);
        PutByteChecked(b);
        if (b == 0xFF) PutByteChecked(0x00);
        bitBuffer = 0;
        bitsPending = 0;
    }
    const u64 total = static_cast<u64>(frameBytesBefore) + headerBytes + entropyBytes + 2;
    const u32 pad = static_cast<u32>((4 - total % 4) % 4);
    for (u32 i = 0; i < pad; ++i) PutByteChecked(0xFF);
    PutByteChecked(0xFF);
    PutByteChecked(0xD9);
}
