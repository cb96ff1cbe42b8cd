// The Huffman block coder: DC prediction, run/size coding of the AC
// coefficients, EOB and ZRL, byte stuffing, and the end-of-field flush. The
// SSE2 path codes coefficients that the forward transform has quantised and
// gathers them in a 64-bit accumulator written out eight bytes at a time;
// the scalar path quantises while it codes and writes byte by byte. Both
// give the same bit stream for the same values (the bytes of a stream do
// not depend on how many of its bits are written at once).
//
// Every byte goes through the output guard: a byte that would land at or
// past writeEnd is not written, and writerOverflow is set.
#include <emmintrin.h>

#include <cstddef>
#include <cstring>

#include "jpeg/jpeg_engine.h"

namespace {

inline u32 CodeLength(u32 packed) { return packed >> 24; }
inline u32 CodeBits(u32 packed) { return packed & 0xFFFFFFu; }

// True when one of the eight bytes of the word is 0xFF.
inline bool HasFFByte(u64 word) {
    const u64 x = ~word;
    return ((x - 0x0101010101010101u) & ~x & 0x8080808080808080u) != 0;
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
        const u32 m = e.acMagnitude[v + 1024];
        const u32 size = CodeLength(m);
        const u32 code = set.ac[run][size];
        append((CodeBits(code) << size) | CodeBits(m), CodeLength(code) + size);
        run = 0;
    }
    if (run > 0) append(CodeBits(set.eob), CodeLength(set.eob));
}

// The eight bytes of the word, first byte first, in one store; false (and
// nothing written) when one of them is 0xFF or they do not fit.
inline bool StoreWholeWord(u64 word, u8*& cursor, const u8* end, u8 overflow, u32& bytes) {
    if (HasFFByte(word) || overflow != 0 || cursor == nullptr || end - cursor < 8) return false;
    const u64 bigEndian = __builtin_bswap64(word);
    std::memcpy(cursor, &bigEndian, 8);
    cursor += 8;
    bytes += 8;
    return true;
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

void CJpegEngine::EmitWordOrBytes(u64 word) {
    if (StoreWholeWord(word, writeCursor, writeEnd, writerOverflow, entropyBytes)) return;
    for (int shift = 56; shift >= 0; shift -= 8) {
        const u8 b = static_cast<u8>(word >> shift);
        PutByteChecked(b);
        if (b == 0xFF) PutByteChecked(0x00);
    }
}

void CJpegEngine::FlushWholeBytes() {
    while (bitsPending >= 8) {
        const u8 b = static_cast<u8>(bitBuffer >> 56);
        PutByteChecked(b);
        if (b == 0xFF) PutByteChecked(0x00);
        bitBuffer <<= 8;
        bitsPending -= 8;
    }
}

namespace {

// count bits (1..32, right-aligned) after the `pending` ones of the
// left-aligned buffer; a full buffer goes to emit.
template <class Emit>
inline void AppendWide(u64& buffer, u32& pending, u32 bits, u32 count, Emit emit) {
    const u32 total = pending + count;
    if (total < 64) {
        buffer |= static_cast<u64>(bits) << (64 - total);
        pending = total;
        return;
    }
    const u32 rest = total - 64;  // 0 .. 31 bits that do not fit
    emit(buffer | (static_cast<u64>(bits) >> rest));
    buffer = rest != 0 ? static_cast<u64>(bits) << (64 - rest) : 0;
    pending = rest;
}

}  // namespace

void CJpegEngine::AppendBitsWords(u32 bits, u32 count) {
    if (count == 0) return;
    u32 pending = static_cast<u32>(bitsPending);
    AppendWide(bitBuffer, pending, bits & (count < 32 ? (1u << count) - 1 : ~0u), count,
               [this](u64 word) { EmitWordOrBytes(word); });
    bitsPending = static_cast<i32>(pending);
}

void CJpegEngine::AppendBitsBytes(u32 bits, u32 count) {
    if (count != 0) {
        const u32 total = static_cast<u32>(bitsPending) + count;  // the scalar path keeps 0 .. 7 pending
        bitBuffer |= static_cast<u64>(bits & (count < 32 ? (1u << count) - 1 : ~0u)) << (64 - total);
        bitsPending = static_cast<i32>(total);
    }
    FlushWholeBytes();
}

namespace {

// AppendWide with the buffer's free bits (room: 64 - pending, 1..64) counted
// instead of its pending ones, which spares a subtraction per code.
template <class Emit>
inline void AppendFree(u64& buffer, u32& room, u32 bits, u32 count, Emit emit) {
    if (count < room) {
        room -= count;
        buffer |= static_cast<u64>(bits) << room;
        return;
    }
    const u32 rest = count - room;  // 0 .. 31 bits that do not fit
    emit(buffer | (static_cast<u64>(bits) >> rest));
    room = 64 - rest;
    buffer = rest != 0 ? static_cast<u64>(bits) << room : 0;
}

}  // namespace

template <bool Bounded, class At>
[[gnu::always_inline]] inline void CJpegEngine::CodeNonZero(const i16* block, u64 nonzero, At at,
                                                            const HuffmanEncodeSet_t& set, i16* predictor,
                                                            u64& buffer, u32& room) {
    // AppendBitsWords on the caller's copy of the bit buffer, held as its
    // free bits (every code here has 1 to 27 bits).
    // A set overflow leaves the cursor at or past the end (the guard sets it
    // only there, or with no cursor), so the room check stands for it here.
    auto emit = [this](u64 word) {
        u8* const cursor = writeCursor;
        if (!HasFFByte(word) && cursor != nullptr && writeEnd - cursor >= 8) {
            const u64 bigEndian = __builtin_bswap64(word);
            std::memcpy(cursor, &bigEndian, 8);
            writeCursor = cursor + 8;
            entropyBytes += 8;
        } else {
            EmitWordOrBytes(word);
        }
    };
    auto append = [&](u32 bits, u32 count) { AppendFree(buffer, room, bits, count, emit); };

    const u32* const magnitude = acMagnitude + 1024;  // indexed by the value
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
        if (__builtin_expect(run >= 16, 0)) {
            do {
                append(CodeBits(set.zrl), CodeLength(set.zrl));
                run -= 16;
            } while (run >= 16);
        }
        std::ptrdiff_t v = block[at(k)];
        if (!Bounded && static_cast<std::size_t>(v + 1023) > 2046u) v = v < 0 ? -1023 : 1023;
        const u32 m = magnitude[v];
        const u32 sized = set.acSized[run][CodeLength(m)];
        append((sized >> 5) | CodeBits(m), sized & 31);
        next = k + 1;
    }
    if (next < 64) append(CodeBits(set.eob), CodeLength(set.eob));
}

template <bool Bounded, class At>
void CJpegEngine::CodeNonZero(const i16* block, u64 nonzero, At at, const HuffmanEncodeSet_t& set,
                              i16* predictor) {
    u64 buffer = bitBuffer;
    u32 room = 64 - static_cast<u32>(bitsPending);
    CodeNonZero<Bounded>(block, nonzero, at, set, predictor, buffer, room);
    bitBuffer = buffer;
    bitsPending = static_cast<i32>(64 - room);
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
    CodeNonZero<false>(block, nonzero >> 1, [](u32 k) { return k; }, set, predictor);
}

template <bool Bounded>
void CJpegEngine::CodeLayoutMcu(const i16* blocks, const u64* nonZero) {
    // The bit buffer stays in locals across the four blocks.
    u64 buffer = bitBuffer;
    u32 room = 64 - static_cast<u32>(bitsPending);
    auto at = [](u32 k) { return fdct_fast::kLayout.ofZigzag[k]; };
    CodeNonZero<Bounded>(blocks, nonZero[0] >> 1, at, lumaCodes, &dcPredictors[0], buffer, room);
    CodeNonZero<Bounded>(blocks + 64, nonZero[1] >> 1, at, lumaCodes, &dcPredictors[0], buffer, room);
    CodeNonZero<Bounded>(blocks + 128, nonZero[2] >> 1, at, chromaCodes, &dcPredictors[1], buffer, room);
    CodeNonZero<Bounded>(blocks + 192, nonZero[3] >> 1, at, chromaCodes, &dcPredictors[2], buffer, room);
    bitBuffer = buffer;
    bitsPending = static_cast<i32>(64 - room);
}

void CJpegEngine::EncodeLayoutMcu(const i16* blocks, const u64* nonZero, bool bounded) {
    if (bounded) CodeLayoutMcu<true>(blocks, nonZero);
    else CodeLayoutMcu<false>(blocks, nonZero);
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
    FlushWholeBytes();
    if (bitsPending > 0) {
        const u32 fill = (1u << (8 - bitsPending)) - 1;
        const u8 b = static_cast<u8>((bitBuffer >> 56) | fill);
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
