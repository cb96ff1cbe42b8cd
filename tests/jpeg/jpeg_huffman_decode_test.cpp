// The decoder's Huffman tables: DHT segments and the general and fast forms
// of the T.81 Annex K tables.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "jpeg/jpeg_engine.h"

namespace {

// A DHT segment of the given tables (class-and-id byte, 16 counts, values).
std::vector<u8> Dht(const std::vector<std::vector<u8>>& tables, int lengthAdjust = 0) {
    std::vector<u8> s = {0xFF, 0xC4, 0, 0};
    for (const auto& t : tables) s.insert(s.end(), t.begin(), t.end());
    const int length = static_cast<int>(s.size()) - 2 + lengthAdjust;
    s[2] = static_cast<u8>(length >> 8);
    s[3] = static_cast<u8>(length & 0xFF);
    return s;
}

std::vector<u8> Table(u8 classId, const HuffmanSpec_t& huff, u32 valueCount) {
    std::vector<u8> t = {classId};
    t.insert(t.end(), huff.counts, huff.counts + 16);
    t.insert(t.end(), huff.values, huff.values + valueCount);
    return t;
}

struct DhtReader {
    std::unique_ptr<CJpegEngine> e = std::make_unique<CJpegEngine>();
    std::vector<u8> data;
    // Reads the segment with one byte of data after it (a segment that ends
    // the data is passed over unread).
    i32 Read(const std::vector<u8>& segment, i32 extra = 1) {
        data = segment;
        data.resize(segment.size() + static_cast<std::size_t>(extra), 0xFF);
        e->inputStart = e->inputCursor = data.data();
        e->inputEnd = data.data() + data.size();
        e->inputBytesLeft = static_cast<i32>(data.size());
        return e->ParseDht();
    }
    std::ptrdiff_t Consumed() const { return e->inputCursor - data.data(); }
};

std::vector<u8> AnnexKSegment() {
    return std::vector<u8>(kFieldDhtSegment, kFieldDhtSegment + kFieldDhtBytes);
}

TEST(HuffmanDecodeTables, TheAnnexKSegmentReadsAllFourTablesInExactly420Bytes) {
    DhtReader r;
    const std::vector<u8> segment = AnnexKSegment();
    ASSERT_EQ(segment[2] * 256 + segment[3], 418);
    EXPECT_EQ(r.Read(segment, 10), 0);
    EXPECT_EQ(r.Consumed(), 420);
    EXPECT_EQ(r.e->inputBytesLeft, 10);
    EXPECT_EQ(r.e->lastError, 0);
    EXPECT_EQ(r.e->dcTables[0].cumulativeCounts[16], 12);
    EXPECT_EQ(r.e->dcTables[1].cumulativeCounts[16], 12);
    EXPECT_EQ(r.e->acTables[0].cumulativeCounts[16], 162);
    EXPECT_EQ(r.e->acTables[1].cumulativeCounts[16], 162);
    for (u32 t = 0; t < 2; ++t) {
        EXPECT_EQ(r.e->dcFastForm[t], 1) << t;
        EXPECT_EQ(r.e->acFastForm[t], 1) << t;
    }
}

TEST(HuffmanDecodeTables, LuminanceDcMaxCodesAndWindow) {
    DhtReader r;
    ASSERT_EQ(r.Read(AnnexKSegment()), 0);
    const HuffmanDecodeTable_t& t = r.e->dcTables[0];
    const i16 expected[16] = {-1, 0, 6, 14, 30, 62, 126, 254, 510, -1, -1, -1, -1, -1, -1, -1};
    for (u32 l = 0; l < 16; ++l) EXPECT_EQ(t.maxCode[l], expected[l]) << "length " << l + 1;
    for (u32 i = 0; i < 512; ++i) ASSERT_EQ(t.window[i], 0x0200) << i;  // code 00, category 0
    EXPECT_EQ(t.window[2047], 0);                                       // eleven 1-bits: no code
}

TEST(HuffmanDecodeTables, ChrominanceDcCategoryElevenFillsOnlyEntry2046) {
    DhtReader r;
    ASSERT_EQ(r.Read(AnnexKSegment()), 0);
    const HuffmanDecodeTable_t& t = r.e->dcTables[1];
    const i16 expected[16] = {-1, 2, 6, 14, 30, 62, 126, 254, 510, 1022, 2046, -1, -1, -1, -1, -1};
    for (u32 l = 0; l < 16; ++l) EXPECT_EQ(t.maxCode[l], expected[l]) << "length " << l + 1;
    EXPECT_EQ(t.window[2046], 0x0B0B);
    EXPECT_NE(t.window[2045], 0x0B0B);
    EXPECT_EQ(t.window[2047], 0);
    for (u32 i = 0; i < 2046; ++i) ASSERT_NE(t.window[i] & 0xFF, 11) << i;
}

TEST(HuffmanDecodeTables, LuminanceAcLevels) {
    DhtReader r;
    ASSERT_EQ(r.Read(AnnexKSegment()), 0);
    const HuffmanDecodeTable_t& t = r.e->acTables[0];
    EXPECT_EQ(t.level1End, 0xFB00);
    EXPECT_EQ(t.level2End, 0xFF80);
    EXPECT_EQ(t.maxCode[14], 32704);
    EXPECT_EQ(t.maxCode[15], static_cast<i16>(0xFFFE));
    for (u32 i = 0xA0; i <= 0xAF; ++i) {
        EXPECT_EQ(t.level1Length[i], 4) << i;  // end of block: 1010
        EXPECT_EQ(t.level1Value[i], 0) << i;
    }
    // Sixteen zeros (0xF0) is the 11-bit code 11111111001: bits 11..4 of its
    // window select level2 entries 0xF2 and 0xF3.
    EXPECT_EQ(t.level2[0xF2], 11 * 256 + 0xF0);
    EXPECT_EQ(t.level2[0xF3], 11 * 256 + 0xF0);
}

TEST(HuffmanDecodeTables, ChrominanceAcLevels) {
    DhtReader r;
    ASSERT_EQ(r.Read(AnnexKSegment()), 0);
    const HuffmanDecodeTable_t& t = r.e->acTables[1];
    EXPECT_EQ(t.level1End, 0xFA00);
    EXPECT_EQ(t.level2End, 0xFF80);
    for (u32 i = 0; i < 64; ++i) {
        EXPECT_EQ(t.level1Length[i], 2) << i;  // end of block: 00
        EXPECT_EQ(t.level1Value[i], 0) << i;
    }
}

TEST(HuffmanDecodeTables, ASecondTableShortOfOneValueLeavesTheFirstInForce) {
    DhtReader r;
    const std::vector<u8> segment =
        Dht({Table(0x00, kHuffmanLumaDC, 12), Table(0x10, kHuffmanLumaAC, 161)});
    EXPECT_EQ(r.Read(segment), kJpegHuffmanTableReading);
    EXPECT_EQ(r.e->lastError, kJpegHuffmanTableReading);
    EXPECT_EQ(r.e->dcTables[0].cumulativeCounts[16], 12);
    EXPECT_EQ(r.e->dcTables[0].maxCode[1], 0);
    EXPECT_EQ(r.e->acTables[0].cumulativeCounts[16], 0);  // never stored
}

TEST(HuffmanDecodeTables, ALengthOfTwoChangesNothing) {
    DhtReader r;
    ASSERT_EQ(r.Read(AnnexKSegment()), 0);
    const HuffmanDecodeTable_t before = r.e->acTables[1];
    const std::vector<u8> empty = {0xFF, 0xC4, 0x00, 0x02};
    EXPECT_EQ(r.Read(empty, 3), 0);
    EXPECT_EQ(r.Consumed(), 4);
    EXPECT_EQ(r.e->inputBytesLeft, 3);
    EXPECT_EQ(std::memcmp(&before, &r.e->acTables[1], sizeof before), 0);
}

TEST(HuffmanDecodeTables, ASegmentThatEndsTheDataIsPassedOver) {
    DhtReader r;
    EXPECT_EQ(r.Read(AnnexKSegment(), 0), 0);
    EXPECT_EQ(r.e->inputBytesLeft, 0);
    EXPECT_EQ(r.e->dcTables[0].cumulativeCounts[16], 0);
}

// Segments that would write outside the four tables or past their arrays:
// each is refused with -17 and leaves every table as it was.
TEST(HuffmanDecodeTables, TablesOutsideTheFourOrTheirArraysAreRefused) {
    std::vector<u8> counts256 = {0x10, 0, 0, 0, 0, 0, 0, 0, 16, 16, 16, 16, 16, 16, 16, 16, 128};
    counts256.resize(17 + 256, 0x01);
    std::vector<u8> overfull = {0x00, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3};
    std::vector<u8> allOnes = {0x00, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2};
    std::vector<u8> shortValues = Table(0x00, kHuffmanLumaDC, 5);
    const struct {
        const char* what;
        std::vector<u8> segment;
    } cases[] = {
        {"DC id 2", Dht({Table(0x02, kHuffmanLumaDC, 12)})},
        {"AC id 2", Dht({Table(0x12, kHuffmanLumaAC, 162)})},
        {"DC byte 0x0F", Dht({Table(0x0F, kHuffmanLumaDC, 12)})},
        {"256 codes", Dht({counts256})},
        {"three codes of one bit", Dht({overfull})},
        {"two codes of one bit (the all-ones code)", Dht({allOnes})},
        {"values past the segment", Dht({shortValues})},
        {"a table header past the segment", Dht({Table(0x00, kHuffmanLumaDC, 12)}, -20)},
        {"length 0x8000", Dht({Table(0x00, kHuffmanLumaDC, 12)}, 0x8000 - 31)},
        {"length 0", Dht({Table(0x00, kHuffmanLumaDC, 12)}, -31)},
        {"length 1", Dht({Table(0x00, kHuffmanLumaDC, 12)}, -30)},
    };
    for (const auto& c : cases) {
        DhtReader r;
        ASSERT_EQ(r.Read(AnnexKSegment()), 0);
        const HuffmanDecodeTable_t dc0 = r.e->dcTables[0], dc1 = r.e->dcTables[1];
        const HuffmanDecodeTable_t ac0 = r.e->acTables[0], ac1 = r.e->acTables[1];
        EXPECT_EQ(r.Read(c.segment, 600), kJpegHuffmanTableReading) << c.what;
        EXPECT_EQ(std::memcmp(&dc0, &r.e->dcTables[0], sizeof dc0), 0) << c.what;
        EXPECT_EQ(std::memcmp(&dc1, &r.e->dcTables[1], sizeof dc1), 0) << c.what;
        EXPECT_EQ(std::memcmp(&ac0, &r.e->acTables[0], sizeof ac0), 0) << c.what;
        EXPECT_EQ(std::memcmp(&ac1, &r.e->acTables[1], sizeof ac1), 0) << c.what;
        EXPECT_LE(r.e->inputCursor, r.e->inputEnd) << c.what;
    }
}

TEST(HuffmanDecodeTables, ADataEndBeforeTheLengthFieldIsNotRead) {
    DhtReader r;
    const std::vector<u8> two = {0xFF, 0xC4};
    r.data = two;
    r.e->inputStart = r.e->inputCursor = r.data.data();
    r.e->inputEnd = r.data.data() + 2;
    r.e->inputBytesLeft = 2;
    EXPECT_EQ(r.e->ParseDht(), 0);
    EXPECT_EQ(r.e->inputBytesLeft, 0);
    EXPECT_EQ(r.e->inputCursor, r.e->inputEnd);
}

TEST(HuffmanDecodeTables, TablesOutsideTheLookUpDomainAreMarkedForTheGeneralPath) {
    // A DC code of 12 bits, and AC codes of 9 bits that do not begin with
    // four 1-bits.
    std::vector<u8> longDc = {0x00, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    std::vector<u8> lowAc = {0x11, 1, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x01, 0x02, 0x03, 0x04};
    DhtReader r;
    ASSERT_EQ(r.Read(Dht({longDc, lowAc})), 0);
    EXPECT_EQ(r.e->dcFastForm[0], 0);
    EXPECT_EQ(r.e->acFastForm[1], 0);
    EXPECT_EQ(r.e->dcTables[0].maxCode[11], 2047);
}

}  // namespace

namespace {

// The largest code of each length is compared as the unsigned number it is:
// a window of 0x8000 against a table whose only code is the 16-bit 0 is no
// code (a signed comparison would take it as one and index its value far
// outside the table).
TEST(HuffmanDecodeTables, TheGeneralDecoderComparesLongCodesUnsigned) {
    DhtReader r;
    std::vector<u8> onlyLong = {0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x05};
    ASSERT_EQ(r.Read(Dht({onlyLong, Table(0x10, kHuffmanLumaAC, 162)})), 0);
    EXPECT_EQ(r.e->dcTables[0].maxCode[15], 0);
    const u8 data[] = {0x80, 0x00, 0x00, 0x00};
    r.e->inputStart = r.e->inputCursor = data;
    r.e->inputEnd = data + sizeof data;
    ASSERT_TRUE(r.e->StartGeneralReader());
    i16 block[64];
    EXPECT_EQ(r.e->DecodeBlock(block), kJpegBitStuffing);
    EXPECT_EQ(r.e->lastError, kJpegInvalidHuffmanCode);
    // The code itself decodes: sixteen 0-bits are category 5.
    const u8 zeros[] = {0x00, 0x00, 0xF8, 0x00, 0x00};  // then five 1-bits, EOB 1010
    r.e->inputStart = r.e->inputCursor = zeros;
    r.e->inputEnd = zeros + sizeof zeros;
    ASSERT_TRUE(r.e->StartGeneralReader());
    EXPECT_EQ(r.e->DecodeDc(block), 0);
    EXPECT_EQ(block[0], 31);
}

}  // namespace

namespace {

// Every derived form of a table and its fast-form flag.
void ExpectSameForms(const CJpegEngine& a, const CJpegEngine& b, const char* what) {
    for (u32 id = 0; id < 2; ++id) {
        for (u32 dc = 0; dc < 2; ++dc) {
            const HuffmanDecodeTable_t& x = dc != 0 ? a.dcTables[id] : a.acTables[id];
            const HuffmanDecodeTable_t& y = dc != 0 ? b.dcTables[id] : b.acTables[id];
            SCOPED_TRACE(testing::Message() << what << ", " << (dc != 0 ? "DC " : "AC ") << id);
            const u32 n = x.cumulativeCounts[16];
            ASSERT_EQ(std::memcmp(x.cumulativeCounts, y.cumulativeCounts, sizeof x.cumulativeCounts), 0);
            EXPECT_EQ(std::memcmp(x.values, y.values, n), 0);
            EXPECT_EQ(std::memcmp(x.codes, y.codes, n * sizeof x.codes[0]), 0);
            EXPECT_EQ(std::memcmp(x.maxCode, y.maxCode, sizeof x.maxCode), 0);
            EXPECT_EQ(std::memcmp(x.window, y.window, sizeof x.window), 0);
            EXPECT_EQ(std::memcmp(x.level1Length, y.level1Length, sizeof x.level1Length), 0);
            EXPECT_EQ(std::memcmp(x.level1Value, y.level1Value, sizeof x.level1Value), 0);
            EXPECT_EQ(std::memcmp(x.level2, y.level2, sizeof x.level2), 0);
            EXPECT_EQ(std::memcmp(x.level3, y.level3, sizeof x.level3), 0);
            EXPECT_EQ(std::memcmp(x.combined, y.combined, sizeof x.combined), 0);
            EXPECT_EQ(x.level1End, y.level1End);
            EXPECT_EQ(x.level2End, y.level2End);
            EXPECT_EQ(dc != 0 ? a.dcFastForm[id] : a.acFastForm[id], dc != 0 ? b.dcFastForm[id] : b.acFastForm[id]);
        }
    }
}

// Fields repeat their tables, and a repeated table keeps the forms built for
// it; every sequence of segments leaves the forms a fresh engine derives from
// the last one: a table that differs in one value only, in its counts only,
// the empty table first, and a table again after another.
TEST(HuffmanDecodeTables, EverySequenceOfSegmentsLeavesTheFormsOfTheLastTables) {
    HuffmanSpec_t oneValue = kHuffmanLumaAC;
    std::swap(oneValue.values[0], oneValue.values[1]);
    HuffmanSpec_t otherCounts = kHuffmanLumaDC;  // a code of 3 bits moves to 4 bits
    otherCounts.counts[2] -= 1;
    otherCounts.counts[3] += 1;
    const std::vector<u8> empty = {0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<u8> annexK = AnnexKSegment();
    const std::vector<u8> changed =
        Dht({Table(0x00, otherCounts, 12), Table(0x10, oneValue, 162), empty, Table(0x11, oneValue, 162)});
    const std::vector<u8> emptyFirst = Dht({empty});
    struct Case {
        std::vector<std::vector<u8>> segments;  // read by one engine
        std::vector<std::vector<u8>> inForce;   // the tables they leave, read by a fresh one
    };
    const std::vector<Case> cases = {
        {{annexK, annexK}, {annexK}},
        {{annexK, changed}, {changed}},
        {{changed, annexK}, {annexK}},
        {{annexK, changed, annexK}, {annexK}},
        {{emptyFirst, annexK, emptyFirst}, {annexK, emptyFirst}},
        {{emptyFirst, emptyFirst}, {emptyFirst}},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        DhtReader reused;
        for (const std::vector<u8>& segment : cases[c].segments) ASSERT_EQ(reused.Read(segment), 0) << c;
        DhtReader fresh;
        for (const std::vector<u8>& segment : cases[c].inForce) ASSERT_EQ(fresh.Read(segment), 0) << c;
        ExpectSameForms(*reused.e, *fresh.e, ("case " + std::to_string(c)).c_str());
    }
    // The empty table read first has no code of any length.
    DhtReader r;
    ASSERT_EQ(r.Read(emptyFirst), 0);
    for (u32 l = 0; l < 16; ++l) EXPECT_EQ(r.e->dcTables[1].maxCode[l], -1) << l;
}

}  // namespace

namespace {

// The one-look-up DC entries of both Annex K tables against the canonical
// codes: every 10-bit window whose code and magnitude bits fit it gives their
// length and the difference, every other window 0 (the look-up by code
// first then takes it).
TEST(HuffmanDecodeTables, DcCombinedEntriesAreTheCodeAndItsDifferenceWhereBothFitTenBits) {
    DhtReader r;
    ASSERT_EQ(r.Read(AnnexKSegment()), 0);
    for (u32 id = 0; id < 2; ++id) {
        const HuffmanDecodeTable_t& t = r.e->dcTables[id];
        u32 filled = 0;
        for (u32 p = 0; p < 1024; ++p) {
            u32 expected = 0;
            for (u32 k = 0, l = 1; l <= 16; ++l)
                for (; k < t.cumulativeCounts[l]; ++k)
                    if (l <= 10 && (p >> (10 - l)) == t.codes[k] && l + t.values[k] <= 10) {
                        const u32 s = t.values[k];
                        const i32 b = static_cast<i32>((p >> (10 - l - s)) & ((1u << s) - 1));
                        const i32 diff = s == 0 ? 0 : (b < (1 << (s - 1)) ? b - (1 << s) + 1 : b);
                        expected = (l + s) | (static_cast<u32>(static_cast<u16>(diff)) << 16);
                    }
            ASSERT_EQ(t.combined[p], expected) << "table " << id << " window " << p;
            filled += expected != 0;
        }
        EXPECT_GT(filled, 900u) << id;  // nearly every window of these tables
    }
}

}  // namespace
