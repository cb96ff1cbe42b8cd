// The Huffman block coder: the code tables, the bit-level examples, byte
// stuffing, the end-of-field flush, and the two paths giving one stream.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "jpeg/jpeg_engine.h"
#include "jpeg_test_support.h"

namespace {

// Collects the entropy bytes of blocks coded by one path, flushed and ended.
struct Coded {
    std::vector<u8> bytes;
    u32 entropy = 0;
};

// The first `count` bits of entropy-coded bytes as a string of 0 and 1, the
// stuffed zero byte after each 0xFF removed.
std::string Bits(const std::vector<u8>& bytes, std::size_t count) {
    std::string s;
    for (std::size_t i = 0; i < bytes.size() && s.size() < count; ++i) {
        for (int b = 7; b >= 0 && s.size() < count; --b) s += ((bytes[i] >> b) & 1) ? '1' : '0';
        if (bytes[i] == 0xFF && i + 1 < bytes.size() && bytes[i + 1] == 0x00) ++i;
    }
    return s;
}

std::string CodeString(u32 packed) {
    std::string s;
    const u32 n = packed >> 24;
    for (u32 i = 0; i < n; ++i) s += ((packed >> (n - 1 - i)) & 1) ? '1' : '0';
    return s;
}

// Codes the blocks (component 0 Y, 1 Cb, 2 Cr) on one path into a fresh field.
Coded Code(CJpegEngine& e, const std::vector<std::pair<std::vector<i16>, u32>>& blocks, bool scalar,
           std::size_t capacity = 1 << 16) {
    Coded c;
    c.bytes.assign(capacity, 0xEE);
    e.dcPredictors[0] = e.dcPredictors[1] = e.dcPredictors[2] = 0;
    e.BeginBitWriter(c.bytes.data(), c.bytes.data() + capacity);
    for (const auto& b : blocks) {
        if (scalar)
            e.QuantizeAndEncodeBlock(b.first.data(), b.second);
        else if (b.second == 0)
            e.EncodeLumaBlock(b.first.data());
        else
            e.EncodeChromaBlock(b.first.data(), b.second);
    }
    e.EndField(0, kFieldHeaderBytes);
    c.entropy = e.entropyBytes;
    c.bytes.resize(e.entropyBytes);
    return c;
}

// Quantisers of 1 everywhere: the scalar path then codes the values as given.
void UnitQuantizers(CJpegEngine& e) {
    for (u32 k = 0; k < 64; ++k) e.quantLuma[k] = e.quantChroma[k] = 1;
}

}  // namespace

// The code of one symbol with its length, from the packed tables.
TEST(HuffmanEncodeTables, CanonicalCodesOfTheStandardTables) {
    CJpegEngine e;
    // Luminance DC: category 0 is 00, category 1 is 010, category 11 is 111111110.
    EXPECT_EQ(e.lumaCodes.dc[2047], (2u << 24) | 0u);
    EXPECT_EQ(e.lumaCodes.dc[2047 + 1], (4u << 24) | (0b010u << 1) | 1u);  // code 010, bit 1
    EXPECT_EQ(e.lumaCodes.dc[2047 - 1], (4u << 24) | (0b010u << 1) | 0u);  // d = -1: bit 0
    EXPECT_EQ(e.lumaCodes.dc[2047 + 2047] >> 24, 9u + 11u);
    // Chrominance DC: category 0 is 00 too.
    EXPECT_EQ(e.chromaCodes.dc[2047], (2u << 24) | 0u);
    // EOB and ZRL.
    EXPECT_EQ(e.lumaCodes.eob, (4u << 24) | 0b1010u);
    EXPECT_EQ(e.lumaCodes.zrl, (11u << 24) | 0b11111111001u);
    EXPECT_EQ(e.chromaCodes.eob, (2u << 24) | 0b00u);
    EXPECT_EQ(e.chromaCodes.zrl, (10u << 24) | 0b1111111010u);
    // Luminance AC 0/1 is 00, 0/2 is 01, 1/1 is 1100.
    EXPECT_EQ(e.lumaCodes.ac[0][1], (2u << 24) | 0b00u);
    EXPECT_EQ(e.lumaCodes.ac[0][2], (2u << 24) | 0b01u);
    EXPECT_EQ(e.lumaCodes.ac[1][1], (4u << 24) | 0b1100u);
    // Magnitudes: -3 is size 2 bits 00, 5 is size 3 bits 101, -1023 size 10;
    // -1024 and 1024 are coded as -1023 and 1023.
    EXPECT_EQ(e.acMagnitude[1024 - 3], (2u << 24) | 0u);
    EXPECT_EQ(e.acMagnitude[1024 + 5], (3u << 24) | 5u);
    EXPECT_EQ(e.acMagnitude[1], (10u << 24) | 0u);
    EXPECT_EQ(e.acMagnitude[0], e.acMagnitude[1]);
    EXPECT_EQ(e.acMagnitude[2048], e.acMagnitude[2047]);
    EXPECT_EQ(e.acMagnitude[2047], (10u << 24) | 1023u);
}

TEST(HuffmanBlockCoder, AnAllZeroBlockIsSixBits) {
    for (bool scalar : {false, true}) {
        CJpegEngine e;
        UnitQuantizers(e);
        const Coded c = Code(e, {{std::vector<i16>(64, 0), 0}}, scalar);
        // 00 1010, filled with 1-bits: 0010 1011, then FF D9 after two fill bytes.
        ASSERT_GE(c.bytes.size(), 1u);
        EXPECT_EQ(Bits(c.bytes, 6), "001010") << scalar;
        EXPECT_EQ(c.bytes[0], 0x2B);
    }
}

TEST(HuffmanBlockCoder, ASingleCoefficientAtPosition40) {
    for (bool scalar : {false, true}) {
        CJpegEngine e;
        UnitQuantizers(e);
        std::vector<i16> block(64, 0);
        block[40] = 1;
        const Coded c = Code(e, {{block, 0}}, scalar);
        // DC 00, ZRL twice (run 32), run 7 size 1 (11111010) with the bit 1, EOB 1010.
        const std::string expected = "00" "11111111001" "11111111001" "11111010" "1" "1010";
        EXPECT_EQ(Bits(c.bytes, expected.size()), expected) << scalar;
    }
}

TEST(HuffmanBlockCoder, AChromaBlockEndingAtPosition63HasNoEob) {
    CJpegEngine e;
    UnitQuantizers(e);
    std::vector<i16> block(64, 0);
    block[63] = -1;
    const Coded c = Code(e, {{block, 1}}, false);
    // DC 00; ZRL (1111111010) three times (run 48); the code of run 14 size 1,
    // then the bit 0 for -1.
    const std::string expected = std::string("00") + "1111111010" "1111111010" "1111111010" +
                                 CodeString(e.chromaCodes.ac[14][1]) + "0";
    EXPECT_EQ(e.chromaCodes.ac[14][1] >> 24, 14u);  // K.6: 0xE1 has a 14-bit code
    EXPECT_EQ(Bits(c.bytes, expected.size()), expected);
    // Nothing but 1-bits of fill follow: no EOB (00) after the last coefficient.
    const std::string all = Bits(c.bytes, ((expected.size() + 7) / 8) * 8);
    for (std::size_t i = expected.size(); i < all.size(); ++i) EXPECT_EQ(all[i], '1') << i;
}

TEST(HuffmanBlockCoder, DcIsCodedAsTheDifferenceToThePredictorOfItsComponent) {
    CJpegEngine e;
    UnitQuantizers(e);
    std::vector<i16> y(64, 0), cb(64, 0), cr(64, 0);
    y[0] = 5;
    cb[0] = -3;
    cr[0] = 5;
    const Coded first = Code(e, {{y, 0}, {cb, 1}, {cr, 2}, {y, 0}, {cb, 1}, {cr, 2}}, false);
    EXPECT_EQ(e.dcPredictors[0], 5);
    EXPECT_EQ(e.dcPredictors[1], -3);
    EXPECT_EQ(e.dcPredictors[2], 5);
    // The second MCU repeats the DC values: each codes as a zero difference.
    CJpegEngine f;
    const Coded zero = Code(f, {{std::vector<i16>(64, 0), 0}}, false);
    // Y 5: 100 101, EOB 1010; Cb -3: 10 00, EOB 00; Cr 5: 110 101, EOB 00;
    // Y 0: 00 1010; Cb 0: 00 00; Cr 0: 00 00.
    const std::string expected = "100101" "1010" "1000" "00" "110101" "00" "001010" "0000" "0000";
    EXPECT_EQ(Bits(first.bytes, expected.size()), expected);
    (void)zero;
}

// Random quantised blocks: the SSE2 path (32-bit words) and the scalar path
// (byte by byte, quantising with quantisers of 1) write the same stream, and
// every 0xFF in it is followed by 0x00.
TEST(HuffmanBlockCoder, BothPathsWriteOneStreamWithStuffing) {
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        std::vector<std::pair<std::vector<i16>, u32>> blocks;
        for (int b = 0; b < 64; ++b) {
            std::vector<i16> block(64, 0);
            const int density = static_cast<int>(rng() % 64);
            for (int k = 0; k < 64; ++k) {
                if (static_cast<int>(rng() % 64) >= density) continue;
                const int span = (rng() % 4 == 0) ? 2047 : 15;
                block[k] = static_cast<i16>(static_cast<int>(rng() % (2 * span + 1)) - span);
            }
            if (round == 0 && b == 0) block[0] = 2047;  // extremes of the tables
            if (round == 0 && b == 1) block[5] = -1023;
            blocks.push_back({block, static_cast<u32>(b % 4 == 0 || b % 4 == 1 ? 0 : b % 4 - 1)});
        }
        CJpegEngine a, s;
        UnitQuantizers(s);
        const Coded wa = Code(a, blocks, false);
        const Coded ws = Code(s, blocks, true);
        ASSERT_EQ(wa.bytes, ws.bytes) << round;
        // The stream ends in fill bytes and EOI; before that no lone 0xFF.
        ASSERT_GE(wa.bytes.size(), 2u);
        EXPECT_EQ(wa.bytes[wa.bytes.size() - 2], 0xFF);
        EXPECT_EQ(wa.bytes.back(), 0xD9);
        // Every 0xFF is followed by a stuffed zero, except the 0 to 3 fill
        // bytes before EOI.
        const std::size_t end = wa.bytes.size() - 2;
        for (std::size_t i = 0; i < end; ++i) {
            if (wa.bytes[i] != 0xFF) continue;
            if (wa.bytes[i + 1] == 0x00) {
                ++i;
                continue;
            }
            EXPECT_LE(end - i, 3u) << round << " lone 0xFF at " << i;
            for (std::size_t j = i; j < end; ++j) EXPECT_EQ(wa.bytes[j], 0xFF);
            break;
        }
    }
}

TEST(HuffmanBlockCoder, TheScalarPathQuantisesRoundingHalfAwayFromZero) {
    CJpegEngine q, v;
    UnitQuantizers(v);
    for (u32 k = 0; k < 64; ++k) q.quantLuma[k] = 10;
    std::vector<i16> raw(64, 0), quantised(64, 0);
    const i16 in[6] = {15, -15, 14, -14, 4, -5};
    const i16 out[6] = {2, -2, 1, -1, 0, -1};
    for (int i = 0; i < 6; ++i) {
        raw[i] = in[i];
        quantised[i] = out[i];
    }
    EXPECT_EQ(Code(q, {{raw, 0}}, true).bytes, Code(v, {{quantised, 0}}, true).bytes);
}

TEST(FieldEnd, FillWithOneBitsAndPadToAMultipleOfFour) {
    struct Case {
        u32 bits, count, before;
        std::vector<u8> tail;
    } cases[] = {
        // 676 + 0 + 2 = 678 = 2 mod 4: two fill bytes before EOI.
        {0, 0, 0, {0xFF, 0xFF, 0xFF, 0xD9}},
        // One entropy byte 101 1111 1: 679 = 3 mod 4: one fill byte.
        {0b101, 3, 0, {0xBF, 0xFF, 0xFF, 0xD9}},
        // All-one fill gives FF 00; 676 + 2 + 2 = 680: no fill byte.
        {0b1111111, 7, 0, {0xFF, 0x00, 0xFF, 0xD9}},
        // Two whole bytes and nothing pending: 680: no fill; the frame before counts.
        {0x1234, 16, 0, {0x12, 0x34, 0xFF, 0xD9}},
        {0x1234, 16, 2, {0x12, 0x34, 0xFF, 0xFF, 0xFF, 0xD9}},
    };
    for (const auto& c : cases) {
        CJpegEngine e;
        std::vector<u8> out(16, 0xEE);
        e.BeginBitWriter(out.data(), out.data() + out.size());
        e.AppendBitsWords(c.bits, c.count);
        e.EndField(c.before, kFieldHeaderBytes);
        std::vector<u8> got(out.begin(), out.begin() + e.entropyBytes);
        EXPECT_EQ(got, c.tail) << c.bits;
        EXPECT_EQ((c.before + kFieldHeaderBytes + e.entropyBytes) % 4, 0u);
    }
}

// The writer never writes at or past its end: it stops and says so.
TEST(FieldEnd, TheWriterStopsAtItsEnd) {
    for (std::size_t capacity = 0; capacity < 12; ++capacity) {
        CJpegEngine e;
        std::vector<u8> out(capacity + 8, 0xEE);
        e.BeginBitWriter(out.data(), out.data() + capacity);
        for (int i = 0; i < 3; ++i) e.AppendBitsWords(0xFFFFFF, 24);  // stuffing on every byte
        e.EndField(0, kFieldHeaderBytes);
        EXPECT_EQ(e.writerOverflow, 1) << capacity;
        for (std::size_t i = capacity; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << capacity;
    }
}

// Cut short at any length, both paths write the first bytes of the whole
// stream up to their end, stop there and say so.
TEST(FieldEnd, AStreamCutShortIsTheWholeStreamsFirstBytes) {
    std::mt19937 rng(11);
    std::vector<std::pair<std::vector<i16>, u32>> blocks;
    for (int b = 0; b < 8; ++b) {
        std::vector<i16> block(64, 0);
        for (int k = 0; k < 64; k += 1 + static_cast<int>(rng() % 3))
            block[k] = static_cast<i16>(static_cast<int>(rng() % 61) - 30);
        blocks.push_back({block, static_cast<u32>(b % 3)});
    }
    CJpegEngine whole;
    const Coded all = Code(whole, blocks, false);
    ASSERT_EQ(whole.writerOverflow, 0);
    for (bool scalar : {false, true}) {
        for (std::size_t capacity = 0; capacity < all.bytes.size(); ++capacity) {
            CJpegEngine e;
            if (scalar) UnitQuantizers(e);
            std::vector<u8> out(capacity + 16, 0xEE);
            e.dcPredictors[0] = e.dcPredictors[1] = e.dcPredictors[2] = 0;
            e.BeginBitWriter(out.data(), out.data() + capacity);
            for (const auto& b : blocks) {
                if (scalar) e.QuantizeAndEncodeBlock(b.first.data(), b.second);
                else if (b.second == 0) e.EncodeLumaBlock(b.first.data());
                else e.EncodeChromaBlock(b.first.data(), b.second);
            }
            e.EndField(0, kFieldHeaderBytes);
            ASSERT_EQ(e.writerOverflow, 1) << capacity;
            ASSERT_EQ(e.entropyBytes, capacity) << capacity;
            for (std::size_t i = 0; i < capacity; ++i) ASSERT_EQ(out[i], all.bytes[i]) << capacity << " " << i;
            for (std::size_t i = capacity; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << capacity;
        }
    }
}
