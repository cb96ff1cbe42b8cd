// The encoder's tables: the resolution rows with their base quantisers, the
// standard Huffman tables with the derived code tables, the field header
// templates, and the quantiser installation.
#include <cstring>

#include "jpeg/jpeg_engine.h"
#include "transform/dct/dct_tables.h"

// T.81 Annex K, Table K.1 (luminance) and Table K.2 (chrominance), natural order.
const u8 kBaseLumaK1[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
};
const u8 kBaseChromaK2[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
};
// K.2 with every entry whose row plus column is 5 or more set to 255.
const u8 kBaseChromaK2x[64] = {
    17,  18,  24,  47,  99,  255, 255, 255, 18,  21,  26,  66,  255, 255, 255, 255,
    24,  26,  56,  255, 255, 255, 255, 255, 47,  66,  255, 255, 255, 255, 255, 255,
    99,  255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
};
// Natural order like the K.1 and K.2 arrays, because InstallQuantizers reads the bases through
// kZigzagToNatural. A table entered in zigzag order would be scrambled.
const u8 kBaseLumaL2[64] = {
    12, 12, 30, 30, 30, 30, 30, 35,  12, 30, 30, 30, 30, 30, 46,  55,
    30, 30, 30, 30, 30, 36, 69, 56,  30, 30, 30, 30, 30, 36, 80,  62,
    30, 30, 30, 30, 30, 36, 103, 77, 30, 30, 30, 30, 36, 41, 113, 92,
    30, 30, 30, 30, 36, 41, 120, 101, 30, 30, 30, 30, 30, 41, 103, 99,
};
const u8 kBaseChromaC2[64] = {
    12, 12, 36, 36, 41, 99, 99, 99, 12, 36, 41, 46, 99, 99, 99, 99,
    36, 41, 41, 51, 99, 99, 99, 99, 36, 41, 46, 99, 99, 99, 99, 99,
    41, 46, 56, 99, 99, 99, 99, 99, 41, 56, 99, 99, 99, 99, 99, 99,
    46, 99, 99, 99, 99, 99, 99, 99, 46, 99, 99, 99, 99, 99, 99, 99,
};
// The C2 table above with each 99 raised to 255. At scale 256 and a weight of 50 or more such an
// entry stays at 255, the coarsest 8-bit step.
const u8 kBaseChromaC2x[64] = {
    12, 12,  36,  36,  41,  255, 255, 255, 12, 36,  41,  46,  255, 255, 255, 255,
    36, 41,  41,  51,  255, 255, 255, 255, 36, 41,  46,  255, 255, 255, 255, 255,
    41, 46,  56,  255, 255, 255, 255, 255, 41, 56,  255, 255, 255, 255, 255, 255,
    46, 255, 255, 255, 255, 255, 255, 255, 46, 255, 255, 255, 255, 255, 255, 255,
};

namespace {

struct RowSpec {
    u32 id, target, minScale, maxScale, weight;
    const u8* luma;
    const u8* chroma;
};

// SelectResolution compares only the low byte of an id and takes the first match, so the low bytes
// have to stay distinct. The initialiser must fill the array: a missing row would leave null
// matrix pointers for the memcpy in EncodeRows.
const RowSpec kRows[kEncodeResolutionCount] = {
    {78, 12288, 26, 307, 45, kBaseLumaK1, kBaseChromaK2},
    {79, 51200, 102, 384, 5, kBaseLumaL2, kBaseChromaC2x},
    {80, 102400, 102, 384, 1, kBaseLumaL2, kBaseChromaC2},
    {82, 17920, 26, 307, 33, kBaseLumaK1, kBaseChromaK2x},
    {75, 35840, 26, 307, 26, kBaseLumaK1, kBaseChromaK2x},
    {77, 102400, 102, 384, 7, kBaseLumaL2, kBaseChromaC2x},
    {76, 153600, 128, 384, 4, kBaseLumaL2, kBaseChromaC2},
    {97, 204800, 102, 384, 7, kBaseLumaL2, kBaseChromaC2x},
    {98, 307200, 128, 384, 4, kBaseLumaL2, kBaseChromaC2},
    {102, 20480, 26, 307, 85, kBaseLumaK1, kBaseChromaK2x},
    {103, 51200, 26, 307, 22, kBaseLumaK1, kBaseChromaK2x},
    {104, 25600, 26, 307, 55, kBaseLumaK1, kBaseChromaK2x},
    {110, 14285, 102, 384, 30, kBaseLumaL2, kBaseChromaC2},
    {111, 35712, 102, 384, 8, kBaseLumaL2, kBaseChromaC2},
    {112, 17856, 102, 384, 25, kBaseLumaL2, kBaseChromaC2},
    {113, 47616, 102, 384, 5, kBaseLumaL2, kBaseChromaC2},
};

// Expands kRows into the full row type by a constructor that calls memcpy, so the rows may be
// filled only during static initialisation. An engine copies them when it is constructed and
// therefore has to be constructed after that.
struct EncodeRows {
    EncodeResolution_t rows[kEncodeResolutionCount] = {};
    EncodeRows() {
        for (u32 i = 0; i < kEncodeResolutionCount; ++i) {
            EncodeResolution_t& r = rows[i];
            r.vcId = kRows[i].id;
            r.targetFieldBytes = kRows[i].target;
            r.minScale = kRows[i].minScale;
            r.maxScale = kRows[i].maxScale;
            r.weight = kRows[i].weight;
            // Several rows point at the same base matrix. Copying it gives each row 64 entries of
            // its own, so weighting one row later cannot disturb another.
            std::memcpy(r.lumaBase, kRows[i].luma, 64);
            std::memcpy(r.chromaBase, kRows[i].chroma, 64);
        }
    }
};

const EncodeRows kEncodeRows;

}  // namespace

// A reference to the whole array, not a pointer: the engine's constructor relies on sizeof
// EncodeResolutionTable covering all rows.
const EncodeResolution_t (&EncodeResolutionTable)[kEncodeResolutionCount] = kEncodeRows.rows;

// T.81 Annex K, Tables K.3 to K.6.
const HuffmanSpec_t kHuffmanLumaDC = {
    {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
    12,
};
// The 12 values are the DC size categories 0 to 11, enough for differences up to 2047 in
// magnitude. The counts have to add up to valueCount, here 3 + 9 = 12.
const HuffmanSpec_t kHuffmanChromaDC = {
    {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
    12,
};
// Each AC value holds the zero run in its high nibble and the size in its low nibble: 0x00 ends
// the block and 0xf0 stands for 16 zeros. The sizes go no higher than 10, which is why acMagnitude
// is clamped to 1023.
const HuffmanSpec_t kHuffmanLumaAC = {
    {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d},
    {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
     0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52,
     0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25,
     0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45,
     0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
     0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
     0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
     0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,
     0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
     0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8,
     0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa},
    162,
};
const HuffmanSpec_t kHuffmanChromaAC = {
    {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77},
    {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
     0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33,
     0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18,
     0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44,
     0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63,
     0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
     0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
     0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,
     0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
     0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7,
     0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa},
    162,
};

namespace {

// The DHT segment of every field: the four tables, DC before AC, luminance
// before chrominance.
struct DhtBytes {
    // The constructor writes 4 bytes of marker and length, 4 times 17 bytes of class and counts,
    // and 12 + 12 + 162 + 162 values: 420 bytes. kFieldDhtBytes has to equal that sum, or the
    // array overflows or ends in stray zeros.
    u8 b[kFieldDhtBytes] = {};
    DhtBytes() {
        u32 n = 0;
        b[n++] = 0xFF;
        b[n++] = 0xC4;
        // The length counts itself but not the two marker bytes, high byte first: 420 - 2 = 418,
        // written as 0x01 0xA2.
        b[n++] = static_cast<u8>((kFieldDhtBytes - 2) >> 8);
        b[n++] = static_cast<u8>((kFieldDhtBytes - 2) & 0xFF);
        const HuffmanSpec_t* huffs[4] = {&kHuffmanLumaDC, &kHuffmanChromaDC, &kHuffmanLumaAC,
                                         &kHuffmanChromaAC};
        // High nibble 0 for DC and 1 for AC, low nibble the table number. This order must match
        // huffs, and the numbers must match the selectors 0x00 and 0x11 in the SOS part of
        // kFieldFrameScanTemplate.
        const u8 classId[4] = {0x00, 0x01, 0x10, 0x11};
        for (u32 t = 0; t < 4; ++t) {
            b[n++] = classId[t];
            for (u32 i = 0; i < 16; ++i) b[n++] = huffs[t]->counts[i];
            for (u32 i = 0; i < huffs[t]->valueCount; ++i) b[n++] = huffs[t]->values[i];
        }
    }
};

const DhtBytes kDht;

}  // namespace

const u8 (&kFieldDhtSegment)[kFieldDhtBytes] = kDht.b;

// The segment lengths are fixed, so the zero fields are to be overwritten in place, never widened.
// The template stops right after the DQT length: 132 is 2 length bytes plus two tables of 65, one
// id byte and 64 entries each, which have to follow before the next marker.
const u8 kFieldPrefixTemplate[kFieldPrefixBytes] = {
    0xFF, 0xD8,                                      // SOI
    0xFF, 0xE0, 0x00, 0x10, 'A', 'V', 'I', '1',      // APP0
    0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0,              // polarity, reserved, size twice
    0xFF, 0xFE, 0x00, 0x3D, 'O', 'R', 'V', 'U',      // COM
    0x11, 0x00, 0x00, 0, 0, 0, 0,                    // previous field's size
    0, 0,                                            // compression id, standard
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0xFF, 0xDD, 0x00, 0x04, 0x00, 0x00,              // DRI, interval 0
    0xFF, 0xDB, 0x00, 0x84,                          // DQT, length 132
};

// Component 1 is sampled 2x1 and the other two 1x1, so an MCU covers 16x8 pixels with four blocks,
// two of them luminance. That agrees with blocksPerMcu in FillDctInfo. Component 1 uses quantiser
// table 0, the others table 1.
const u8 kFieldFrameScanTemplate[kFieldFrameScanBytes] = {
    0xFF, 0xC0, 0x00, 0x11, 0x08, 0, 0, 0, 0, 0x03,  // SOF0: lines and samples put in
    0x01, 0x21, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01,
    0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11,  // SOS
    0x00, 0x3F, 0x00,
};

namespace {

// Canonical codes (T.81 Annex C) of one table: code and length per symbol.
void BuildCodes(const HuffmanSpec_t& huff, u16 (&code)[256], u8 (&length)[256]) {
    std::memset(code, 0, sizeof code);
    // A length of 0 is what marks a symbol the table does not define.
    std::memset(length, 0, sizeof length);
    u32 value = 0, k = 0;
    for (u32 len = 1; len <= 16; ++len) {
        // The test on k keeps the walk inside the listed values even if the counts add up to more.
        for (u32 i = 0; i < huff.counts[len - 1] && k < huff.valueCount; ++i, ++k) {
            code[huff.values[k]] = static_cast<u16>(value);
            length[huff.values[k]] = static_cast<u8>(len);
            ++value;
        }
        // Moving to the next length appends a zero bit to the next free code. For luminance DC the
        // one 2-bit code is 00, value becomes 1 and then 2, so the five 3-bit codes run from 010
        // to 110 and the 4-bit code is 1110.
        value <<= 1;
    }
}

// The bit count sits in the top byte, so the bits must fit in 24. The longest DC entry is
// chrominance size 11, with an 11-bit code and 11 magnitude bits, 22 in all.
u32 Pack(u32 bits, u32 count) { return (count << 24) | bits; }

// Size (bit count) and magnitude bits of a value: the low s bits of v for
// v > 0, of v - 1 for v < 0.
void Magnitude(i32 v, u32* size, u32* bits) {
    const u32 a = static_cast<u32>(v < 0 ? -v : v);
    // Counts the significant bits of the absolute value. For v = -5 the size is 3 and the bits are
    // the low three of -6, 010; for v = 5 they are 101. Zero gives size 0 and no bits.
    u32 s = 0;
    while ((a >> s) != 0) ++s;
    *size = s;
    *bits = s == 0 ? 0 : (static_cast<u32>(v < 0 ? v - 1 : v) & ((1u << s) - 1));
}

void BuildSet(const HuffmanSpec_t& dcSpec, const HuffmanSpec_t& acSpec, HuffmanEncodeSet_t* set) {
    u16 code[256];
    u8 length[256];
    BuildCodes(dcSpec, code, length);
    // A DC entry joins code and magnitude bits, so the difference needs a single lookup at index d
    // + 2047. Differences outside -2047 to 2047 have no entry.
    for (i32 d = -2047; d <= 2047; ++d) {
        u32 s, bits;
        Magnitude(d, &s, &bits);
        set->dc[d + 2047] = Pack((static_cast<u32>(code[s]) << s) | bits, length[s] + s);
    }
    // Reuses both arrays. BuildCodes clears them first, so no DC code survives under an AC symbol.
    BuildCodes(acSpec, code, length);
    for (u32 run = 0; run < 16; ++run)
        for (u32 size = 0; size < 16; ++size) {
            const u32 symbol = run * 16 + size;
            set->ac[run][size] = Pack(code[symbol], length[symbol]);
            // Leaves room below the code for the magnitude bits and keeps the total length in the
            // low 5 bits. Luminance run 0, size 2 has code 01, giving (1 << 2) << 5 | 4 = 132. The
            // longest total, 16 + 10 = 26, fits in 5 bits and the whole entry in 31.
            set->acSized[run][size] =
                size == 0 ? 0 : ((static_cast<u32>(code[symbol]) << size) << 5) | (length[symbol] + size);
        }
    // Both symbols have size 0, for which acSized holds 0, so they are taken from ac. Luminance
    // end of block is 1010, four bits.
    set->eob = set->ac[0][0];
    set->zrl = set->ac[15][0];
}

}  // namespace

void CJpegEngine::BuildHuffmanEncodeTables() {
    BuildSet(kHuffmanLumaDC, kHuffmanLumaAC, &lumaCodes);
    BuildSet(kHuffmanChromaDC, kHuffmanChromaAC, &chromaCodes);
    for (i32 v = -1024; v <= 1024; ++v) {
        u32 s, bits;
        // The index range reaches 1024 either way, but that magnitude would need size 11, for
        // which the AC tables have no code. The end entries therefore repeat those of -1023 and
        // 1023.
        Magnitude(v < -1023 ? -1023 : (v > 1023 ? 1023 : v), &s, &bits);
        acMagnitude[v + 1024] = Pack(bits, s);
    }
}

// Derives the four working quantiser arrays from the selected row and the current scale. It has to
// run again whenever either changes, and does nothing while no row is selected.
void CJpegEngine::InstallQuantizers() {
    if (encodeRow == nullptr) return;
    const i64 s = scale;
    for (u32 k = 0; k < 64; ++k) {
        // The results are stored in zigzag order, k, while the base matrices are read in natural
        // order, n.
        const u32 n = kZigzagToNatural[k];
        // A scale of 256 means 1.0. A base of 16 becomes 16 * 307 >> 8 = 19 at scale 307 and 16 *
        // 26 >> 8 = 1 at scale 26.
        i64 l = (static_cast<i64>(encodeRow->lumaBase[n]) * s) >> 8;
        i64 c = (static_cast<i64>(encodeRow->chromaBase[n]) * s) >> 8;
        // JPEG forbids a zero quantiser, and one can arise here: weight 1 turns a base of 12 into
        // (12 + 25) / 50 = 0. The upper bound keeps the entry within the 8 bits of a baseline
        // table.
        l = l < 1 ? 1 : (l > 255 ? 255 : l);
        c = c < 1 ? 1 : (c > 255 ? 255 : c);
        quantLuma[k] = static_cast<u16>(l);
        quantChroma[k] = static_cast<u16>(c);
        // Converted from the clamped integers, so both forms describe the same quantiser.
        quantLumaF[k] = static_cast<float>(l);
        quantChromaF[k] = static_cast<float>(c);
    }
}

JpegError_t CJpegEngine::SelectResolution(u32 id) {
    previousFieldBytes = 0;
    headerless = 0;
    geometryPending = 1;
    fieldEndMarker = 0xD9;
    // Cleared before the search, so a failed selection leaves no row behind and InstallQuantizers
    // then returns early.
    encodeRow = nullptr;
    // The table is null when its allocation failed in the constructor, which is reported here as
    // an invalid id.
    if (encodeResolutions == nullptr) return lastError = kJpegInvalidVcId;
    u32 row = kEncodeResolutionCount;
    for (u32 i = 0; i < kEncodeResolutionCount; ++i)
        if ((encodeResolutions[i].vcId & 0xFF) == (id & 0xFF)) {
            row = i;
            break;
        }
    if (row == kEncodeResolutionCount) return lastError = kJpegInvalidVcId;
    // A reference into the engine's own table, since the weighting below changes the row in place.
    EncodeResolution_t& r = encodeResolutions[row];
    resolutionId = static_cast<u8>(id);
    encodeRow = &r;
    scale = 256;
    minScale = static_cast<i32>(r.minScale);
    maxScale = static_cast<i32>(r.maxScale);
    targetFieldBytes = static_cast<i32>(r.targetFieldBytes);
    // The weight must be applied once per row and engine, because the result replaces the base.
    // With weight 45 a base of 16 becomes 745 / 50 = 14; a second pass would make it 13.
    if (weightedRows[row] == 0) {
        for (u32 i = 0; i < 64; ++i) {
            const u32 l = (r.lumaBase[i] * r.weight + 25) / 50;
            const u32 c = (r.chromaBase[i] * r.weight + 25) / 50;
            r.lumaBase[i] = static_cast<u8>(l > 255 ? 255 : l);
            r.chromaBase[i] = static_cast<u8>(c > 255 ? 255 : c);
        }
        weightedRows[row] = 1;
    }
    // Comes last because it reads encodeRow, scale and the weighted bases set above.
    InstallQuantizers();
    return lastError = kJpegOk;
}
