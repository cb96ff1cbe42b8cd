// The decoder's marker search and segment readers, and the stored headers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "jpeg_decode_test_support.h"

namespace {

using namespace jpeg_decode_test;

// An engine reading `data` from its first byte; `data` keeps a copy with
// the given number of bytes after it.
struct Reader {
    std::unique_ptr<CJpegEngine> e = std::make_unique<CJpegEngine>();
    // The engine's cursors point into this vector, so it must keep its size and storage for as
    // long as the engine reads from it.
    std::vector<u8> data;
    // The bytes are copied first and the cursors are taken from the copy, so a caller may pass a
    // temporary. The four input fields are set together, with inputBytesLeft equal to inputEnd
    // minus inputCursor.
    void Start(const std::vector<u8>& bytes) {
        data = bytes;
        e->inputStart = e->inputCursor = data.data();
        e->inputEnd = data.data() + data.size();
        e->inputBytesLeft = static_cast<i32>(data.size());
    }
    // Counts from the first byte of the data, so the two marker bytes of a segment are part of the
    // offset.
    std::ptrdiff_t At() const { return e->inputCursor - data.data(); }
};

TEST(FindMarker, FindsTheFirstPairInsideTheBuffer) {
    // The 0xFF at index 1 is followed by 0x00 and does not match. The pairs at 3 and 5 both do,
    // and the answer 3 shows that the first one wins and that the result is the index of its 0xFF.
    const u8 b[] = {0x00, 0xFF, 0x00, 0xFF, 0xD8, 0xFF, 0xD8};
    EXPECT_EQ(CJpegEngine::FindMarker(b, sizeof b, 0xD8), 3u);
    // A search without a match returns the buffer size, which cannot be the index of a pair.
    EXPECT_EQ(CJpegEngine::FindMarker(b, sizeof b, 0xD9), sizeof b);
    // With no bytes the result 0 equals the size, so it means "not found" and not a match at index
    // 0.
    EXPECT_EQ(CJpegEngine::FindMarker(b, 0, 0xD8), 0u);
}

TEST(FindMarker, ABufferEndingInFFIsNotReadPastItsEnd) {
    // The code byte after the last 0xFF lies outside the buffer: no marker.
    std::vector<u8> storage = {0x12, 0x34, 0xFF, 0xD9};
    // Four bytes are stored but three are passed. The 0xD9 at index 3 would complete the pair, so
    // a search that looked at it would return 2 instead of 3.
    EXPECT_EQ(CJpegEngine::FindMarker(storage.data(), 3, 0xD9), 3u);
    // The allocation ends right after the last 0xFF, which lets ASan see a read at index 3. In the
    // vector above that read would land on a valid element and go unnoticed.
    auto exact = std::make_unique<u8[]>(3);
    exact[0] = 0x00;
    exact[1] = 0x11;
    exact[2] = 0xFF;
    EXPECT_EQ(CJpegEngine::FindMarker(exact.get(), 3, 0xD9), 3u);  // ASan: nothing read after it
}

TEST(NextMarker, PassesOverStuffedZerosAndFillBytes) {
    Reader r;
    // The 0xFF at index 1 is passed because 0x00 follows it. In the run at 3 to 5 the first two
    // count as fill, and the last one pairs with the 0xDB at 6. The cursor stays on that last
    // 0xFF, index 5, leaving 8 - 5 = 3 bytes.
    r.Start({0x00, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xDB, 0x00});
    EXPECT_EQ(r.e->NextMarker(), 0xDB);
    EXPECT_EQ(r.At(), 5);
    EXPECT_EQ(r.e->inputBytesLeft, 3);
}

TEST(NextMarker, TheEndOfTheDataReadsAsEoi) {
    Reader r;
    // The final 0xFF has no code byte after it, so it is no marker. The search uses up all the
    // data and reports 0xD9, which lets a caller treat truncated data like a finished picture.
    r.Start({0x00, 0x01, 0xFF});
    EXPECT_EQ(r.e->NextMarker(), 0xD9);
    EXPECT_EQ(r.e->inputBytesLeft, 0);
    EXPECT_EQ(r.e->inputCursor, r.e->inputEnd);
}

// Segment lengths of 0, 1 and beyond the data, for every reader: none moves
// the cursor outside the frame, and none reads after it (ASan).
TEST(SegmentReaders, LengthsOfZeroOneOrBeyondTheDataKeepTheCursorInsideTheFrame) {
    using Parse = JpegError_t (CJpegEngine::*)();
    // Each reader is paired with a marker code that leads to it, and the readers share one
    // signature so that one loop can drive them. ParseAPP0 stands twice, since it is run on the
    // code 0xE5 as well as on 0xE0.
    const struct {
        u8 code;
        Parse parse;
    } readers[] = {
        {0xC0, &CJpegEngine::ParseSOF}, {0xDA, &CJpegEngine::ParseSOS},
        {0xDB, &CJpegEngine::ParseDQT}, {0xDD, &CJpegEngine::ParseDRI},
        {0xE0, &CJpegEngine::ParseAPP0}, {0xE5, &CJpegEngine::ParseAPP0},
        {0xFE, &CJpegEngine::ParseResolutionSegment}, {0xC4, &CJpegEngine::ParseDht},
    };
    // A length counts its own two bytes, so 0 and 1 are impossible and 2 means an empty payload.
    // With at most 20 bytes of data, 16 fits in the largest size alone (2 + 16 = 18), while 200
    // and 0xFFFF reach past the end at every size.
    const u16 lengths[] = {0, 1, 2, 3, 16, 200, 0xFFFF};
    for (const auto& reader : readers)
        for (u16 length : lengths)
            for (u32 size : {2u, 3u, 4u, 8u, 20u}) {
                Reader r;
                std::vector<u8> seg = {0xFF, reader.code, u8(length >> 8), u8(length & 0xFF)};
                // Sizes 2 and 3 cut the length field away or in half, size 4 ends right after it,
                // and 8 and 20 add payload bytes of 0x41.
                seg.resize(size, 0x41);
                seg.resize(size);
                // Reader::Start is not used here: a vector shrunk to 2 bytes keeps its larger
                // storage, and a read just past the end could stay hidden. An allocation of
                // exactly the given size exposes it to ASan.
                auto exact = std::make_unique<u8[]>(size);
                std::memcpy(exact.get(), seg.data(), size);
                r.e->inputStart = r.e->inputCursor = exact.get();
                r.e->inputEnd = exact.get() + size;
                r.e->inputBytesLeft = static_cast<i32>(size);
                // A unique_ptr has no ->* operator, so the member pointer is applied to the raw
                // pointer.
                const JpegError_t result = (r.e.get()->*reader.parse)();
                EXPECT_GE(r.e->inputCursor, exact.get());
                // The end itself is allowed, since a segment may fill the data exactly.
                EXPECT_LE(r.e->inputCursor, exact.get() + size) << std::hex << int(reader.code) << " " << length;
                EXPECT_GE(r.e->inputBytesLeft, 0);
                // A segment read or passed over leaves cursor and count in step.
                if (result == 0) {
                    EXPECT_EQ(r.e->inputCursor + r.e->inputBytesLeft, exact.get() + size);
                }
            }
}

// Builds a start-of-frame segment between its marker and an EOI. Components come as triples of id,
// sampling byte and quantiser selector, and their count is taken from the list, so a list of six
// bytes gives a frame of two components.
std::vector<u8> Sof(u32 lines, u32 width, std::vector<u8> components, u8 precision = 8) {
    std::vector<u8> s = {0xFF, 0xC0, 0, 0, precision, u8(lines >> 8), u8(lines), u8(width >> 8), u8(width),
                         u8(components.size() / 3)};
    s.insert(s.end(), components.begin(), components.end());
    // The length leaves out the two marker bytes: three components make 10 + 9 = 19 bytes and a
    // length of 17. It is set before the EOI is appended, so the EOI stays outside the segment.
    // The high byte remains 0, which limits the segment to short lists.
    s[3] = static_cast<u8>(s.size() - 2);
    s.push_back(0xFF);
    s.push_back(0xD9);
    return s;
}

TEST(SegmentReaders, SofGivesGeometryAndSampling) {
    Reader r;
    // Sampling 0x21 gives an MCU of 16 by 8 pixels, hence 248 / 8 = 31 rows and 720 / 16 = 45 MCUs
    // in a row. The reader must stop at 2 + 17 = 19, on the EOI.
    r.Start(Sof(248, 720, {1, 0x21, 0, 2, 0x11, 1, 3, 0x11, 1}));
    ASSERT_EQ(r.e->ParseSOF(), 0);
    EXPECT_EQ(r.e->frameHeight, 248);
    EXPECT_EQ(r.e->frameWidth, 720);
    EXPECT_EQ(r.e->mcuRows, 31);
    EXPECT_EQ(r.e->mcusPerRow, 45);
    EXPECT_EQ(r.e->components[0].hSampling, 2);
    EXPECT_EQ(r.e->components[2].quantSelector, 1);
    EXPECT_EQ(r.At(), 19);
}

// Frames of another shape: component ids outside 1..3, a count other than
// 3, sampling other than 2x1 / 1x1 / 1x1 (0 included), quantiser selectors
// above 3, other precisions or sizes. Refused before any component is
// written.
TEST(SegmentReaders, SofOfAnotherShapeIsRefused) {
    // Most rows change one thing in the accepted frame. The fourth repeats id 1, so ids within 1
    // to 3 are not enough: a duplicate is refused too.
    const std::vector<std::vector<u8>> foreign = {
        Sof(248, 720, {4, 0x21, 0, 2, 0x11, 1, 3, 0x11, 1}),
        Sof(248, 720, {0, 0x21, 0, 2, 0x11, 1, 3, 0x11, 1}),
        Sof(248, 720, {1, 0x21, 0, 2, 0x11, 1, 200, 0x11, 1}),
        Sof(248, 720, {1, 0x21, 0, 1, 0x11, 1, 3, 0x11, 1}),
        Sof(248, 720, {1, 0x21, 0, 2, 0x11, 1}),
        Sof(248, 720, {1, 0x11, 0}),
        Sof(248, 720, {1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}),
        Sof(248, 720, {1, 0x20, 0, 2, 0x11, 1, 3, 0x11, 1}),
        Sof(248, 720, {1, 0x01, 0, 2, 0x11, 1, 3, 0x11, 1}),
        Sof(248, 720, {1, 0x21, 0, 2, 0x00, 1, 3, 0x11, 1}),
        Sof(248, 720, {1, 0x21, 4, 2, 0x11, 1, 3, 0x11, 1}),
        Sof(248, 720, {1, 0x21, 0, 2, 0x11, 255, 3, 0x11, 1}),
        Sof(248, 720, {1, 0x21, 0, 2, 0x11, 1, 3, 0x11, 1}, 12),
        Sof(0, 720, {1, 0x21, 0, 2, 0x11, 1, 3, 0x11, 1}),
        Sof(248, 0, {1, 0x21, 0, 2, 0x11, 1, 3, 0x11, 1}),
    };
    for (std::size_t i = 0; i < foreign.size(); ++i) {
        Reader r;
        r.Start(foreign[i]);
        // A value put in beforehand: a reader that cleared the components, or stored the selector
        // 255 of one of the rows, before refusing the frame would change it.
        r.e->components[1].quantSelector = 1;
        EXPECT_NE(r.e->ParseSOF(), 0) << i;
        EXPECT_EQ(r.e->frameGeometryRead, 0) << i;
        EXPECT_EQ(r.e->components[1].quantSelector, 1) << i;
    }
}

TEST(SegmentReaders, SosSelectorsAboveOneAndOtherScansAreRefused) {
    // Components come as pairs of id and selector byte, with the DC table in the high four bits
    // and the AC table in the low four. The defaults 0 and 63 span the whole block, as a baseline
    // scan does.
    auto sos = [](std::vector<u8> comps, u8 ss = 0, u8 se = 63) {
        std::vector<u8> s = {0xFF, 0xDA, 0, 0, u8(comps.size() / 2)};
        s.insert(s.end(), comps.begin(), comps.end());
        s.push_back(ss);
        s.push_back(se);
        s.push_back(0);
        s[3] = static_cast<u8>(s.size() - 2);
        // Added after the length is set, this byte lies behind the segment where the coded data
        // would begin. With three components the segment takes 5 + 6 + 3 = 14 bytes, so a
        // successful read leaves the cursor here.
        s.push_back(0x00);
        return s;
    };
    Reader ok;
    ok.Start(sos({1, 0x00, 2, 0x11, 3, 0x11}));
    ASSERT_EQ(ok.e->ParseSOS(), 0);
    EXPECT_EQ(ok.e->components[2].dcSelector, 1);
    EXPECT_EQ(ok.At(), 14);
    // In order: DC table 2, AC table 2, DC table 15, component id 4, two components instead of
    // three, a spectral start of 1 and a spectral end of 5.
    const std::vector<std::vector<u8>> bad = {
        sos({1, 0x20, 2, 0x11, 3, 0x11}), sos({1, 0x02, 2, 0x11, 3, 0x11}),
        sos({1, 0x00, 2, 0xF1, 3, 0x11}), sos({1, 0x00, 4, 0x11, 3, 0x11}),
        sos({1, 0x00, 2, 0x11}),          sos({1, 0x00, 2, 0x11, 3, 0x11}, 1, 63),
        sos({1, 0x00, 2, 0x11, 3, 0x11}, 0, 5),
    };
    for (std::size_t i = 0; i < bad.size(); ++i) {
        Reader r;
        r.Start(bad[i]);
        EXPECT_EQ(r.e->ParseSOS(), kJpegBitStuffing) << i;
        // The first row would leave 2 here if its selectors were stored before the refusal. In the
        // same way the second component's low four bits, 1 in these rows, would show in the check
        // below.
        EXPECT_EQ(r.e->components[0].dcSelector, 0) << i;
        EXPECT_EQ(r.e->components[1].acSelector, 0) << i;
    }
}

// Each byte of tableBytes opens one table, with the precision in the high four bits and the table
// number in the low four, and 64 copies of fill follow it.
std::vector<u8> Dqt(std::vector<u8> tableBytes, u8 fill = 7) {
    std::vector<u8> s = {0xFF, 0xDB, 0, 0};
    for (u8 b : tableBytes) {
        s.push_back(b);
        for (int k = 0; k < 64; ++k) s.push_back(fill);
    }
    // Two tables give 2 + 2 * 65 = 132 (0x84). Both length bytes are written because four tables
    // already need 262.
    const u32 length = static_cast<u32>(s.size() - 2);
    s[2] = u8(length >> 8);
    s[3] = u8(length);
    s.push_back(0xFF);
    s.push_back(0xD9);
    return s;
}

TEST(SegmentReaders, DqtStoresBothOrders) {
    Reader r;
    std::vector<u8> s = Dqt({0x02});
    // The values start at index 5, after the marker, the length and the table byte. Making them 1
    // to 64 gives every position its own value, so an entry stored in the wrong place shows.
    for (int k = 0; k < 64; ++k) s[5 + k] = static_cast<u8>(k + 1);
    r.Start(s);
    ASSERT_EQ(r.e->ParseDQT(), 0);
    for (u32 k = 0; k < 64; ++k) {
        // The segment lists its values in zig-zag order. One table keeps them in natural order and
        // the other in the order of idctOrder, and both must be filled from the same segment.
        EXPECT_EQ(r.e->decodeQuant[2][kZigzagToNatural[k]], k + 1);
        EXPECT_EQ(r.e->permutedQuant[2][r.e->idctOrder[k]], k + 1);
    }
    EXPECT_EQ(r.At(), 69);
}

TEST(SegmentReaders, DqtOfAnotherPrecisionOrTableOrLengthWritesNoTable) {
    // Removing index 100 takes a value out of the second table, which spans 69 to 133, and the
    // length drops from 132 to 131 to match. The first table is still complete, yet it must not be
    // stored either.
    std::vector<u8> ragged = Dqt({0x00, 0x01});
    ragged.erase(ragged.begin() + 100);
    ragged[3] = static_cast<u8>(ragged[3] - 1);
    const std::vector<std::vector<u8>> bad = {Dqt({0x10}), Dqt({0x04}), Dqt({0x0F}), Dqt({0x00, 0x14}), ragged};
    for (std::size_t i = 0; i < bad.size(); ++i) {
        Reader r;
        r.Start(bad[i]);
        EXPECT_EQ(r.e->ParseDQT(), kJpegBitStuffing) << i;
        // The rows that begin with a valid table 0 make this strict: the whole segment has to be
        // checked before the first value is written.
        for (u32 t = 0; t < 4; ++t)
            for (u32 k = 0; k < 64; ++k) ASSERT_EQ(r.e->decodeQuant[t][k], 0) << i;
    }
}

TEST(SegmentReaders, App0ReadsTheAvi1SizeOnlyInsideTheSegment) {
    Reader r;
    // The length 16 covers itself, the tag, two zero bytes and the bytes 00 01 02 03 twice. Read
    // big-endian they give 0x00010203, and the cursor ends at 2 + 16 = 18.
    r.Start({0xFF, 0xE0, 0x00, 0x10, 'A', 'V', 'I', '1', 0, 0, 0x00, 0x01, 0x02, 0x03, 0, 1, 2, 3, 0xFF, 0xD9});
    ASSERT_EQ(r.e->ParseAPP0(), 0);
    EXPECT_EQ(r.e->avi1Found, 1);
    EXPECT_EQ(r.e->avi1FieldBytes, 0x00010203u);
    EXPECT_EQ(r.At(), 18);
    Reader shortSeg;
    // The length 6 covers itself and the tag alone, so the segment ends at 8. The bytes from 0x12
    // on lie in the buffer but outside the segment and must not be taken for a size.
    shortSeg.Start({0xFF, 0xE0, 0x00, 0x06, 'A', 'V', 'I', '1', 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFF, 0xD9});
    ASSERT_EQ(shortSeg.e->ParseAPP0(), 0);
    EXPECT_EQ(shortSeg.e->avi1Found, 0);
    EXPECT_EQ(shortSeg.At(), 8);
}

// The stored headers.

TEST(StoredHeaders, EightteenSlotsInSearchOrderTheLastEmpty) {
    // The order matters as well as the set, because the slots are compared by position.
    const u8 ids[17] = {72, 52, 32, 33, 48, 50, 51, 47, 74, 44, 55, 70, 56, 57, 58, 59, 73};
    for (u32 s = 0; s < 17; ++s) {
        EXPECT_EQ(StoredHeaderTable[s][0], ids[s]);
        EXPECT_EQ(StoredHeaderTable[s][1], 0xFF);
        EXPECT_EQ(StoredHeaderTable[s][2], 0xD8);
    }
    // The zero id byte of this slot is what a search for id 0 finds.
    for (u32 i = 0; i < kStoredHeaderSlotBytes; ++i) ASSERT_EQ(StoredHeaderTable[17][i], 0);
}

TEST(StoredHeaders, SegmentsStandAtTheirOffsets) {
    for (u32 s = 0; s < 17; ++s) {
        // Skips the id byte at the start of the slot, so the offsets below count from the SOI.
        const u8* h = StoredHeaderTable[s] + 1;
        const u32 id = StoredHeaderTable[s][0];
        EXPECT_EQ(std::memcmp(h + 2, "\xFF\xE0\x00\x10JFIF\x00\x01\x00\x01\x00\x48\x00\x48\x00\x00", 18), 0) << id;
        // The length 0x84 gives a segment of 134 bytes, which places the next one at 20 + 134 =
        // 154. The second table's byte follows 4 + 65 bytes in, at 69.
        EXPECT_EQ(std::memcmp(h + 20, "\xFF\xDB\x00\x84\x00", 5), 0) << id;
        EXPECT_EQ(h[20 + 69], 0x01) << id;
        // The length 0x1A2 is 418, so the segment ends at 154 + 420 = 574. A DC table takes 1 + 16
        // + 12 = 29 bytes and an AC table 1 + 16 + 162 = 179, which gives the steps used below.
        EXPECT_EQ(std::memcmp(h + 154, "\xFF\xC4\x01\xA2\x00", 5), 0) << id;
        EXPECT_EQ(h[154 + 4 + 29], 0x10) << id;  // K.5 second
        EXPECT_EQ(h[154 + 4 + 29 + 179], 0x01) << id;
        const u32 width = (id == 47 || id == 74 || id == 44 || id == 55) ? 352 : 720;
        const u8 sof[19] = {0xFF, 0xC0, 0x00, 0x11, 8, 0x01, 0x00, u8(width >> 8), u8(width & 0xFF), 3,
                            1, 0x21, 0, 2, 0x11, 1, 3, 0x11, 1};
        EXPECT_EQ(std::memcmp(h + 574, sof, 19), 0) << id;
        EXPECT_EQ(std::memcmp(h + 593, "\xFF\xFE\x00\x17Orvu Technology, Inc.", 25), 0) << id;
        EXPECT_EQ(std::memcmp(h + 618, "\xFF\xDA\x00\x0C\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00", 14), 0) << id;
        // The scan header ends at 618 + 14 = 632. Id 72 has two fill bytes there, which move its
        // EOI to 634.
        const u32 eoi = id == 72 ? 634 : 632;
        if (id == 72) {
            EXPECT_EQ(std::memcmp(h + 632, "\xFF\xFF", 2), 0);
        }
        EXPECT_EQ(std::memcmp(h + eoi, "\xFF\xD9", 2), 0) << id;
        for (u32 i = eoi + 2; i < kStoredHeaderAreaBytes; ++i) ASSERT_EQ(h[i], 0) << id;
    }
}

TEST(StoredHeaders, QuantisersByIdScaledFromAnnexKOrGivenInFull) {
    // Scaled K.1 / K.2 at their first zig-zag entries (16 and 17).
    const struct {
        // The scale is a percentage, rounded to the nearest integer: for 30 the first luma entry
        // is (480 + 50) / 100 = 5 and the last is (2970 + 50) / 100 = 30. Entries 0 and 63 have
        // the same index in zig-zag and natural order.
        u32 id, scale;
    } scaled[] = {{32, 30}, {33, 30}, {48, 30}, {44, 24}, {55, 18}, {59, 18}, {57, 74}, {58, 54}};
    for (const auto& c : scaled) {
        const u8* luma = StoredQuant(c.id, 0);
        const u8* chroma = StoredQuant(c.id, 1);
        EXPECT_EQ(luma[0], (16 * c.scale + 50) / 100) << c.id;
        EXPECT_EQ(chroma[0], (17 * c.scale + 50) / 100) << c.id;
        EXPECT_EQ(luma[63], (99 * c.scale + 50) / 100) << c.id;  // natural index 63 of K.1
    }
    EXPECT_EQ(StoredQuant(32, 0)[1], 3);  // K.1 zig-zag 1 = 11: (330 + 50) / 100
    const struct {
        u32 id;
        u8 luma0, luma63, chroma0, chroma15;
    } given[] = {{72, 2, 12, 2, 12}, {73, 2, 12, 2, 12}, {52, 29, 255, 31, 255}, {50, 3, 22, 3, 56},
                 {51, 3, 22, 3, 56}, {47, 16, 101, 17, 255}, {74, 6, 36, 6, 92},  {70, 32, 198, 34, 255},
                 {56, 19, 255, 20, 255}};
    for (const auto& g : given) {
        EXPECT_EQ(StoredQuant(g.id, 0)[0], g.luma0) << g.id;
        EXPECT_EQ(StoredQuant(g.id, 0)[63], g.luma63) << g.id;
        EXPECT_EQ(StoredQuant(g.id, 1)[0], g.chroma0) << g.id;
        // Zig-zag entry 15 is the first whose row and column add up to 5, where the weighted
        // chroma table changes to 255. Ids 47, 52, 56 and 70 hold 255 there.
        EXPECT_EQ(StoredQuant(g.id, 1)[15], g.chroma15) << g.id;
    }
}

TEST(StoredHeaders, EverySlotsHeaderLoads) {
    for (u32 s = 0; s < 17; ++s) {
        const u32 id = StoredHeaderTable[s][0];
        for (u32 standard : {2u, 8u}) {
            // A new engine for each combination keeps values of an earlier header from satisfying
            // the checks.
            DecodeEngine d;
            ASSERT_EQ(d.Setup(id, standard, 1), 0) << id;
            CJpegEngine& e = d.e();
            EXPECT_EQ(e.headerless, 1);
            EXPECT_EQ(e.fieldEndMarker, 0xD1);
            EXPECT_EQ(e.geometryPending, 1);
            // The height is the 256 of the stored frame header, the same for both standards, while
            // extraLines depends on the standard.
            EXPECT_EQ(e.frameHeight, 256);
            EXPECT_EQ(e.componentCount, 3);
            EXPECT_EQ(e.components[0].hSampling, 2);
            EXPECT_EQ(e.components[1].dcSelector, 1);
            EXPECT_EQ(e.acTables[1].level1End, 0xFA00);
            const ResolutionRaster_t* raster = FindResolutionRaster(id);
            EXPECT_EQ(e.fieldCount, raster->fieldCount) << id;
            EXPECT_EQ(e.extraLines, standard == 2 ? 13 : 16) << id;
            const u8* luma = StoredQuant(id, 0);
            // StoredQuant gives zig-zag order and the engine keeps natural order, so the index
            // goes through the zig-zag table.
            for (u32 k = 0; k < 64; ++k) ASSERT_EQ(e.decodeQuant[0][kZigzagToNatural[k]], luma[k]) << id;
        }
    }
}

TEST(StoredHeaders, IdZeroFindsTheEmptySlotAndAnUnknownIdFails) {
    CJpegEngine e;
    // Id 0 matches the id byte of the empty slot, so the lookup succeeds and the load fails later,
    // for want of an SOI. Id 99 matches no slot and fails in the lookup, hence the different
    // error.
    EXPECT_EQ(e.LoadStoredHeader(0), kJpegSoiNotFound);
    EXPECT_EQ(e.headerless, 1);
    EXPECT_EQ(e.LoadStoredHeader(99), kJpegInvalidVcId);
    EXPECT_EQ(e.lastError, kJpegInvalidVcId);
}

TEST(StoredHeaders, TheWalkPassesTheFillBytesBeforeTheEoiOfId72) {
    DecodeEngine d;
    // The two fill bytes at 632 and 633 run into the 0xFF of the EOI. The walk has to pass them
    // and stop on the last 0xFF of the run.
    ASSERT_EQ(d.Setup(72, 8, 1), 0);
    // The walk ended on the EOI after the two fill bytes.
    EXPECT_EQ(d.e().inputCursor - (FindStoredHeader(72) + 1), 634);
}

}  // namespace
