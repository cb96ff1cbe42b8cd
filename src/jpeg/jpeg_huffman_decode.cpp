// The decoder's Huffman tables: reading a DHT segment and deriving the
// general form (canonical codes, largest code per length) and the fast
// look-up form (DC window of 11 bits, AC levels of 8, 12 and 16 bits).
#include <cstring>

#include "jpeg/jpeg_engine.h"

namespace {

inline u32 Big16(const u8* p) { return (u32(p[0]) << 8) | u32(p[1]); }

}  // namespace

static bool HuffmanCountsValid(const u8 counts[16]) {
    // At most 255 codes (the cumulative counts are 8-bit), and no length
    // holds more codes than its code space leaves: the canonical code after
    // the last code of each length must still fit that length without being
    // all 1-bits (as in ITU-T T.81 Annex C; a code of sixteen 1-bits would
    // also be the "no code" mark of the 16-bit comparison).
    u32 sum = 0;
    u32 code = 0;
    for (u32 l = 1; l <= 16; ++l) {
        sum += counts[l - 1];
        code += counts[l - 1];
        if (code >= (1u << l)) return false;
        code <<= 1;
    }
    return sum <= 255;
}

void CJpegEngine::BuildHuffmanDecodeTables(u32 id, u32 tableClass) {
    if (id > 1) return;
    const bool dc = tableClass == 1;
    HuffmanDecodeTable_t& t = dc ? dcTables[id] : acTables[id];
    if (dc) {
        std::memset(t.window, 0, sizeof t.window);
    } else {
        std::memset(t.level1Length, 0, sizeof t.level1Length);
        std::memset(t.level1Value, 0, sizeof t.level1Value);
        std::memset(t.level2, 0, sizeof t.level2);
        std::memset(t.level3, 0, sizeof t.level3);
    }
    // The fast form serves the table only inside its look-up domain; outside
    // it the general decoder takes the scan.
    bool fast = true;
    u32 end8 = 0, end12 = 0;  // left-aligned end of the last code of <= 8 and <= 12 bits
    u32 code = 0, k = 0;
    for (u32 l = 1; l <= 16; ++l) {
        const u32 m = static_cast<u8>(t.cumulativeCounts[l] - t.cumulativeCounts[l - 1]);
        if (m == 0 || code + m > (1u << l)) {
            // (an oversized count list never reaches here from ParseDht)
            t.maxCode[l - 1] = -1;
            code <<= 1;
            continue;
        }
        for (u32 i = 0; i < m && k < 256; ++i, ++k, ++code) {
            t.codes[k] = static_cast<u16>(code);
            const u8 v = t.values[k];
            const u32 end16 = (code + 1) << (16 - l);
            if (dc) {
                if (l <= 11 && v <= 11) {
                    const u32 n = 1u << (11 - l), first = code << (11 - l);
                    for (u32 j = 0; j < n; ++j) t.window[first + j] = static_cast<u16>(l * 256 + v);
                } else {
                    fast = false;
                }
            } else if (l <= 8) {
                const u32 n = 1u << (8 - l), first = code << (8 - l);
                for (u32 j = 0; j < n; ++j) {
                    t.level1Length[first + j] = static_cast<u8>(l);
                    t.level1Value[first + j] = v;
                }
                if (l + (v & 15) > 16) fast = false;
                end8 = end12 = end16;
            } else if (l <= 12) {
                if ((code >> (l - 4)) != 0xF) fast = false;
                const u32 n = 1u << (12 - l), first = (code << (12 - l)) & 0xFF;
                for (u32 j = 0; j < n && first + j < 256; ++j)
                    t.level2[first + j] = static_cast<u16>(l * 256 + v);
                end12 = end16;
            } else {
                if ((code >> (l - 8)) != 0xFF) fast = false;
                const u32 n = 1u << (16 - l), first = (code << (16 - l)) & 0xFF;
                for (u32 j = 0; j < n && first + j < 256; ++j)
                    t.level3[first + j] = static_cast<u16>(l * 256 + v);
            }
        }
        t.maxCode[l - 1] = static_cast<i16>(static_cast<u16>(code - 1));
        code <<= 1;
    }
    if (!dc) {
        t.level1End = static_cast<u16>(end8 > 0xFFFF ? 0xFFFF : end8);
        t.level2End = static_cast<u16>(end12 > 0xFFFF ? 0xFFFF : end12);
        acFastForm[id] = fast ? 1 : 0;
        // The combined entries repeat what the level-1 path derives from
        // the same bits.
        for (u32 p = 0; p < 1024; ++p) {
            u32 entry = 0;
            const u32 w = p << 6;
            if ((w | 63) < t.level1End) {
                const u32 l = t.level1Length[w >> 8];
                const u32 v = t.level1Value[w >> 8];
                const u32 size = v & 15;
                if (l != 0 && l + size <= 10) {
                    const u32 extra = size != 0 ? (w >> (16 - l - size)) & ((1u << size) - 1) : 0;
                    const i32 value = size != 0 ? magnitudeTable[(1u << size) - 2 + extra] : 0;
                    entry = (l + size) | ((v >> 4) << 4) | (size == 0 ? 0x100u : 0u) |
                            (static_cast<u32>(static_cast<u16>(value)) << 16);
                }
            }
            t.combined[p] = entry;
        }
    } else {
        dcFastForm[id] = fast ? 1 : 0;
        // The combined entries of a DC table: a code and its magnitude bits
        // within the next 10 bits give the difference in one look-up.
        for (u32 p = 0; p < 1024; ++p) {
            const u32 e = t.window[p << 1];
            const u32 l = e >> 8, s = e & 0xFF;
            u32 entry = 0;
            if (e != 0 && l + s <= 10) {
                const u32 b = (p >> (10 - l - s)) & ((1u << s) - 1);
                const i32 diff = s != 0 ? magnitudeTable[(1u << s) - 2 + b] : 0;
                entry = (l + s) | (static_cast<u32>(static_cast<u16>(diff)) << 16);
            }
            t.combined[p] = entry;
        }
    }
}

JpegError_t CJpegEngine::ParseDht() {
    // The marker and the length must lie in the data before the length is read.
    if (inputBytesLeft < 4) {
        inputCursor += inputBytesLeft > 0 ? inputBytesLeft : 0;
        inputBytesLeft = 0;
        return lastError = kJpegOk;
    }
    const i32 lh = static_cast<i16>(static_cast<u16>(Big16(inputCursor + 2)));
    inputCursor += 4;
    if (inputBytesLeft <= lh + 2 || lh == 2) {
        // Nothing after the segment, or no table in it: passed over.
        inputBytesLeft -= lh + 2;
        if (inputBytesLeft < 0) {
            inputBytesLeft = 0;
            inputCursor = inputEnd;
        }
        return lastError = kJpegOk;
    }
    i32 remaining = lh - 2;
    while (remaining != 0) {
        if (remaining < 17) return lastError = kJpegHuffmanTableReading;
        const u8 tc = inputCursor[0];
        const u8* counts = inputCursor + 1;
        u32 n = 0;
        for (u32 l = 0; l < 16; ++l) n += counts[l];
        if (remaining - 17 < static_cast<i32>(n)) return lastError = kJpegHuffmanTableReading;
        // Baseline tables: ids 0 and 1 of each class, at most 255 codes that
        // fit their lengths.
        const bool dc = tc < 16;
        const u32 id = dc ? tc : (tc & 15u);
        if (id > 1 || !HuffmanCountsValid(counts)) return lastError = kJpegHuffmanTableReading;
        HuffmanDecodeTable_t& t = dc ? dcTables[id] : acTables[id];
        // The derived forms depend only on the counts and the n values: a
        // table of the same bytes as the one built last keeps its forms.
        u8 cumulative[17];
        cumulative[0] = 0;
        for (u32 l = 1; l <= 16; ++l) cumulative[l] = static_cast<u8>(cumulative[l - 1] + counts[l - 1]);
        u8& built = decodeTableBuilt[dc ? 1 : 0][id];
        if (built == 0 || std::memcmp(t.cumulativeCounts, cumulative, sizeof cumulative) != 0 ||
            std::memcmp(t.values, inputCursor + 17, n) != 0) {
            std::memcpy(t.cumulativeCounts, cumulative, sizeof cumulative);
            std::memcpy(t.values, inputCursor + 17, n);
            BuildHuffmanDecodeTables(id, dc ? 1u : 0u);
            built = 1;
        }
        inputCursor += 17 + n;
        remaining -= static_cast<i32>(17 + n);
    }
    inputBytesLeft -= lh + 2;
    return lastError = kJpegOk;
}
