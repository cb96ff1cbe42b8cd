// The stored JFIF headers of the TQS-named resolutions and LoadStoredHeader.
#include "jpeg/jpeg_stored_headers.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "jpeg/jpeg_engine.h"
#include "transform/dct/dct_tables.h"

namespace {

// Quantisers of the headers whose tables are given in full, in the order in
// which they stand in the DQT segment (zig-zag order).
struct GivenTables {
    u8 id;
    u8 luma[64];
    u8 chroma[64];
};

// Build copies this pair byte for byte into the headers of ids 72 and 73, so the entries have to
// stay in zig-zag order.
constexpr u8 kLuma72[64] = {2, 1, 1, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,  4, 4, 4, 4, 4, 4, 4,
                            4, 4, 4, 4, 4, 4, 4, 6, 4, 4, 4, 4, 4, 4, 4,  4, 4, 4, 4, 8, 7, 7,
                            10, 4, 4, 4, 4, 4, 4, 5, 12, 7, 9, 14, 5, 4, 5, 14, 11, 12, 12, 12};
constexpr u8 kChroma72[64] = {2,  1,  1,  4,  4,  4,  4,  5,  5,  4,  5,  5,  5,  6,  5,  12,
                              12, 6,  6,  6,  5,  6,  7,  7,  12, 12, 12, 12, 12, 12, 12, 12,
                              12, 12, 12, 6,  12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,
                              12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12};
constexpr u8 kLuma52[64] = {29,  22,  22,  25,  22,  25,  29,  23,  23,  29,  61,  34,  29,
                            34,  43,  72,  47,  43,  43,  63,  108, 128, 146, 101, 67,  72,
                            104, 92,  110, 115, 99,  101, 101, 243, 243, 243, 255, 255, 255,
                            173, 220, 175, 146, 202, 255, 255, 255, 255, 255, 255, 255, 255,
                            255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
constexpr u8 kChroma52[64] = {31,  32,  32,  43,  38,  43,  85,  47,  47,  85,  178, 119, 101,
                              119, 178, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                              255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                              255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                              255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
// This luma table and the chroma table after it serve two slots, ids 50 and 51. A change here
// alters both headers.
constexpr u8 kLuma50[64] = {3, 3, 3, 7, 7, 7,  7,  7, 7, 7,  7, 7,  7,  7,  7,  7,
                            7, 7, 7, 7, 7, 7,  7,  7, 7, 7,  7, 7,  8,  10, 8,  7,
                            7, 7, 7, 7, 7, 7,  7,  7, 8, 15, 12, 12, 18, 8,  8,  7,
                            7, 7, 8, 9, 23, 14, 17, 25, 9, 7, 9,  26, 20, 22, 23, 22};
constexpr u8 kChroma50[64] = {3,  3,  3,  8,  8,  8,  8,  9,  9,  8,  9,  9,  9,  10, 9,  56,
                              56, 11, 10, 10, 9,  10, 12, 12, 56, 56, 56, 56, 56, 56, 56, 56,
                              56, 56, 56, 10, 56, 56, 56, 56, 56, 56, 56, 56, 56, 56, 56, 56,
                              56, 56, 56, 56, 56, 56, 56, 56, 56, 56, 56, 56, 56, 56, 56, 56};
constexpr u8 kLuma47[64] = {16, 12, 12,  14,  12,  14,  16, 13, 13,  16,  24,  19,  16,
                            19, 24, 41,  27,  24,  24,  27, 41, 52,  59,  41,  38,  41,
                            59, 52, 62,  65,  56,  57,  57, 56, 65,  62,  94,  80,  65,
                            69, 89, 70,  56,  57,  82,  111, 83, 89, 97,  100, 105, 106,
                            105, 63, 79, 115, 123, 114, 102, 122, 94, 103, 105, 101};
constexpr u8 kChroma47[64] = {17,  18,  18,  24,  21,  24,  48,  27,  27,  48,  101, 67,  57,
                              67,  101, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                              255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                              255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                              255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
constexpr u8 kLuma74[64] = {6,  4,  4,  5,  4,  5,  6,  5,  5,  6,  9,  7,  6,  7,  9,  14,
                            9,  9,  9,  9,  14, 18, 21, 14, 13, 14, 21, 18, 22, 23, 20, 20,
                            20, 20, 23, 22, 33, 28, 23, 24, 31, 25, 20, 20, 29, 39, 29, 31,
                            34, 35, 37, 37, 37, 22, 28, 41, 44, 40, 36, 43, 33, 36, 37, 36};
constexpr u8 kChroma74[64] = {6,  6,  6,  9,  8,  9,  17, 9,  9,  17, 36, 24, 20, 24, 36, 92,
                              92, 92, 92, 92, 92, 92, 92, 92, 92, 92, 92, 92, 92, 92, 92, 92,
                              92, 92, 92, 92, 92, 92, 92, 92, 92, 92, 92, 92, 92, 92, 92, 92,
                              92, 92, 92, 92, 92, 92, 92, 92, 92, 92, 92, 92, 92, 92, 92, 92};
constexpr u8 kLuma70[64] = {32,  24,  24,  28,  24,  28,  32,  26,  26,  32,  48,  38,  32,
                            38,  48,  80,  52,  48,  48,  52,  80,  102, 116, 80,  74,  80,
                            116, 102, 122, 128, 110, 112, 112, 110, 128, 122, 184, 156, 128,
                            136, 174, 138, 110, 112, 160, 218, 162, 174, 190, 196, 206, 208,
                            206, 124, 154, 226, 242, 224, 200, 240, 184, 202, 206, 198};
constexpr u8 kChroma70[64] = {34,  36,  36,  48,  42,  48,  94,  52,  52,  94,  198, 132, 112,
                              132, 198, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                              255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                              255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                              255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
constexpr u8 kLuma56[64] = {19,  14,  14,  17,  14,  17,  19,  16,  16,  19,  41,  23,  19,
                            23,  29,  48,  31,  29,  29,  42,  72,  85,  97,  67,  44,  48,
                            70,  61,  73,  77,  66,  67,  67,  162, 162, 162, 255, 255, 192,
                            115, 146, 116, 97,  134, 192, 252, 255, 255, 255, 255, 255, 255,
                            255, 204, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
constexpr u8 kChroma56[64] = {20,  22,  22,  29,  25,  29,  56,  31,  31,  56,  119, 79,  67,
                              79,  119, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                              255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                              255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                              255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};

// The ids in slot order, with either the scale S of the T.81 Annex K tables
// K.1 and K.2 or the tables given in full.
struct SlotRecipe {
    // Becomes the slot's first byte, the key FindStoredHeader compares, so it has to fit in eight
    // bits.
    u8 id;
    // A percentage applied to the base tables. Any value but 0 makes Build ignore the two
    // pointers, which may then be null; with 0 both must point to 64 entries.
    u8 scale;         // 0: the tables below
    const u8* luma;   // zig-zag order
    const u8* chroma;
    // Written into the frame header as two bytes, high byte first: 720 gives 0x02 0xD0.
    u16 width;
};

// One entry fewer than there are slots, because the last slot has no recipe and stays empty. The
// position here is the position in the table, and so the search order.
constexpr SlotRecipe kSlots[kStoredHeaderSlots - 1] = {
    {72, 0, kLuma72, kChroma72, 720}, {52, 0, kLuma52, kChroma52, 720},
    {32, 30, nullptr, nullptr, 720},  {33, 30, nullptr, nullptr, 720},
    {48, 30, nullptr, nullptr, 720},  {50, 0, kLuma50, kChroma50, 720},
    {51, 0, kLuma50, kChroma50, 720}, {47, 0, kLuma47, kChroma47, 352},
    {74, 0, kLuma74, kChroma74, 352}, {44, 24, nullptr, nullptr, 352},
    {55, 18, nullptr, nullptr, 352},  {70, 0, kLuma70, kChroma70, 720},
    {56, 0, kLuma56, kChroma56, 720}, {57, 74, nullptr, nullptr, 720},
    {58, 54, nullptr, nullptr, 720},  {59, 18, nullptr, nullptr, 720},
    {73, 0, kLuma72, kChroma72, 720},
};

// Takes q x scale / 100 rounded to the nearest integer, then clamps it to 1 .. 255 so that it fits
// a byte and is never zero. For q = 16 and scale 30 the sum is 480 + 50 = 530, which gives 5.
u8 ScaledQuantiser(u8 q, u32 scale) {
    u32 v = (static_cast<u32>(q) * scale + 50) / 100;
    if (v < 1) v = 1;
    if (v > 255) v = 255;
    return static_cast<u8>(v);
}

struct StoredHeaders {
    // The zero initialiser matters: Build writes only the id and the header, so the bytes after
    // the EOI, and the whole last slot, keep these zeros.
    u8 slot[kStoredHeaderSlots][kStoredHeaderSlotBytes] = {};

    StoredHeaders() {
        for (u32 s = 0; s < kStoredHeaderSlots - 1; ++s) Build(kSlots[s], slot[s]);
    }

    // Writes the id, then a complete header segment by segment, with n counting the bytes after
    // the id. The header takes 634 bytes, or 636 for id 72 with its two fill bytes, which fits the
    // 1000-byte area. Nothing checks that bound while writing, so a longer segment has to be
    // counted against it. Each segment's length is a literal and must be kept in step with the
    // bytes that follow it.
    static void Build(const SlotRecipe& recipe, u8* out) {
        out[0] = recipe.id;
        u8* p = out + 1;
        u32 n = 0;
        auto put = [&](std::initializer_list<u32> bytes) {
            for (u32 b : bytes) p[n++] = static_cast<u8>(b);
        };
        put({0xFF, 0xD8});
        put({0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 1, 0, 1, 0, 72, 0, 72, 0, 0});
        // The length 0x84 is 132: two bytes for itself and twice 1 + 64 for the tables.
        put({0xFF, 0xDB, 0x00, 0x84});
        for (u32 t = 0; t < 2; ++t) {
            // The byte holds the precision in its high half and the table number in its low half,
            // so t alone means 8-bit entries for table 0 (luma) or 1 (chroma).
            p[n++] = static_cast<u8>(t);
            for (u32 k = 0; k < 64; ++k) {
                if (recipe.scale != 0) {
                    const u8* base = t == 0 ? kBaseLumaK1 : kBaseChromaK2;  // natural order
                    // The base tables are in natural order but the segment needs zig-zag order, so
                    // the entry is fetched through the index map. The full tables below are
                    // already in zig-zag order and are copied straight.
                    p[n++] = ScaledQuantiser(base[kZigzagToNatural[k]], recipe.scale);
                } else {
                    p[n++] = (t == 0 ? recipe.luma : recipe.chroma)[k];
                }
            }
        }
        // The length 0x01A2 is 418: 2 for itself, 4 x 17 for the class bytes and counts, and 348
        // for the values (12 + 162 for each DC and AC pair). Tables with other value counts would
        // need another length.
        put({0xFF, 0xC4, 0x01, 0xA2});
        const HuffmanSpec_t* tables[4] = {&kHuffmanLumaDC, &kHuffmanLumaAC, &kHuffmanChromaDC,
                                          &kHuffmanChromaAC};
        // High half: 0 for DC, 1 for AC. Low half: the table number, which the scan header below
        // selects. The order must match that of tables.
        const u8 classId[4] = {0x00, 0x10, 0x01, 0x11};
        for (u32 t = 0; t < 4; ++t) {
            p[n++] = classId[t];
            for (u32 i = 0; i < 16; ++i) p[n++] = tables[t]->counts[i];
            for (u32 i = 0; i < tables[t]->valueCount; ++i) p[n++] = tables[t]->values[i];
        }
        // A baseline frame of 8-bit samples, 256 lines high, with three components. Sampling 0x21
        // gives the first one two blocks across and one down, the others have one block each: the
        // four blocks per MCU that the scan decoder reads. The last byte of each component picks
        // its quantiser table.
        put({0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01, 0x00, u32(recipe.width) >> 8, u32(recipe.width) & 0xFFu, 0x03,
             0x01, 0x21, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01});
        static const char kComment[] = "Orvu Technology, Inc.";
        put({0xFF, 0xFE, 0x00, 0x17});
        // Copies the 21 characters without the terminating zero; with the two length bytes they
        // make the 0x17 (23) above.
        for (u32 i = 0; i < 21; ++i) p[n++] = static_cast<u8>(kComment[i]);
        // Component 1 uses Huffman tables 0, components 2 and 3 use tables 1 for both DC and AC;
        // the scan covers coefficients 0 to 63.
        put({0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00});
        if (recipe.id == 72) put({0xFF, 0xFF});  // two fill bytes before the EOI
        put({0xFF, 0xD9});
    }
};

const StoredHeaders kStoredHeaders;

}  // namespace

// Refers to the array inside kStoredHeaders rather than to a copy. The constructor fills it during
// static initialisation, so initialisers of other globals should not rely on its contents.
const u8 (&StoredHeaderTable)[kStoredHeaderSlots][kStoredHeaderSlotBytes] = kStoredHeaders.slot;

const u8* FindStoredHeader(u32 id) {
    // The first match wins. The id is compared at full width, so 256 does not match the empty
    // slot's 0.
    for (const auto& slot : StoredHeaderTable)
        if (slot[0] == id) return slot;
    return nullptr;
}

// Points the engine's input at the stored header and parses it like a frame's own. An unknown id
// returns before the input pointers change, though geometryPending is already set. Id 0 finds the
// empty slot and ends in kJpegSoiNotFound, after the input and the fields below have been set.
JpegError_t CJpegEngine::LoadStoredHeader(u32 id) {
    geometryPending = 1;
    const u8* slot = FindStoredHeader(id);
    if (slot == nullptr) return lastError = kJpegInvalidVcId;
    headerless = 1;
    // IsFieldEndCode compares against this, so 0xFF 0xD1 ends a field's data instead of counting
    // as a marker fault.
    fieldEndMarker = 0xD1;
    inputStart = inputCursor = slot + 1;
    // The end is that of the whole area, not of the header, so the zeros after the EOI count as
    // input too.
    inputEnd = inputStart + kStoredHeaderAreaBytes;
    inputBytesLeft = static_cast<i32>(kStoredHeaderAreaBytes);
    for (FrameComponent_t& c : components) c.dcSelector = c.acSelector = 0;
    extraLines = 0;
    if (inputCursor[0] != 0xFF || inputCursor[1] != 0xD8) return lastError = kJpegSoiNotFound;
    // The SOI is consumed here, so ReadHeaderSegments starts at the first segment after it; cursor
    // and byte count move together, leaving 998 bytes.
    inputCursor += 2;
    inputBytesLeft -= 2;
    return lastError = ReadHeaderSegments(false);
}

// Input and output share the zig-zag index k; only the scale factors need the natural position. A
// quantiser of 16 at k = 0 gives 1024, which four shifts bring to 16384; moved right by 2 that is
// 4096, and less 8192 x 5 it is stored as 0x7000: top bits 3, mantissa 4096.
bool BuildScaledQuantTable(u32 mode, const u16* quantisers, u16* out) {
    if (mode != 0 || quantisers == nullptr || out == nullptr) return false;
    const double pi = 3.14159265358979323846;
    double scale[8];
    scale[0] = 1.0;
    for (int n = 1; n < 8; ++n) scale[n] = std::sqrt(2.0) * std::cos(n * pi / 16);
    for (int k = 0; k < 64; ++k) {
        const int n = kZigzagToNatural[k];
        // Row factor times column factor. At k = 0 both are 1, so a quantiser of 512 gives 32768
        // and is cut to 32767, which is stored as 0xFFFF.
        const double product = quantisers[k] * 64.0 * scale[n / 8] * scale[n % 8];
        const double v = product < 32767.0 ? product : 32767.0;
        // The limit of 7 keeps the exponent in three bits and ends the loop for a zero quantiser,
        // which is stored as 0. Values below 128 never reach 16384, so their mantissa stays under
        // 4096.
        int shift = 0;
        while (shift < 7 && std::ldexp(v, shift) < 16384.0) ++shift;
        // Below 32767.5 for every 16-bit quantiser, so the mantissa stays
        // within its 13 bits.
        const i32 rounded = static_cast<i32>(std::floor(std::ldexp(v, shift) + 0.5));
        // The difference is negative, and the cast keeps its low 16 bits, which places 7 - shift
        // above the mantissa.
        out[k] = static_cast<u16>((rounded >> 2) - 8192 * (shift + 1));
    }
    return true;
}
