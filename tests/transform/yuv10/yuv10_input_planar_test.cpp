// Split-plane and V210 host lines into Y, Cb and Cr planes (ConvertToPlanar
// of the four ten-bit input formatters), each twin against a reference
// written here from the layouts and the sample rule; V210 pictures come
// from the packer of yuv10_test_util.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "transform/dct/dct_test_util.h"
#include "transform/yuv10/yuv10_input_formatter.h"
#include "transform/yuv10/yuv10_test_util.h"

namespace {

using dcttest::Guarded;
using dcttest::Random;
using yuv10test::EngineInfo;

// The enumerators, the entries of kMembers and the four expected results per refusal case share
// one order. Tests also pick members by index, so a new kind must not be put in between without
// changing those places.
enum class Kind { kSplitScalar, kSplitSse2, kV210Scalar, kV210Sse2 };

struct Member {
    const char* name;
    Kind kind;
    bool Split() const { return kind == Kind::kSplitScalar || kind == Kind::kSplitSse2; }
    bool Sse2() const { return kind == Kind::kSplitSse2 || kind == Kind::kV210Sse2; }
    // Returns the formatter with its parameters set and thus ready to convert. Line strides are
    // not set here; callers that need a padded pitch call SetLineStrides afterwards.
    std::unique_ptr<CDCTInputFormatter> Make(const FormatterInfo_t& info) const {
        std::unique_ptr<CDCTInputFormatter> f;
        switch (kind) {
            case Kind::kSplitScalar: f = std::make_unique<CBaseInputFormatterYUV_10_2_8>(); break;
            case Kind::kSplitSse2: f = std::make_unique<COptInputFormatter_YUV_10Bit_2_8>(); break;
            case Kind::kV210Scalar: f = std::make_unique<CBaseInputFormatterYUV_V210>(); break;
            case Kind::kV210Sse2: f = std::make_unique<COptDCTInputFormatter_YUV_V210>(); break;
        }
        f->SetParameters(info);
        return f;
    }
};
const Member kMembers[] = {{"split scalar", Kind::kSplitScalar},
                           {"split sse2", Kind::kSplitSse2},
                           {"v210 scalar", Kind::kV210Scalar},
                           {"v210 sse2", Kind::kV210Sse2}};

// A host picture of random ten-bit codes, stored as the layout arranges it:
// fields interleaved (one block of all lines) or two field blocks
// `fieldOffset` bytes apart; split-plane blocks hold their 2-bit plane and
// then their 8-bit plane, V210 blocks their lines.
struct Picture {
    u32 width, lines, P, fieldOffset;
    bool split, blocks;
    std::vector<u16> y, cb, cr;  // per stored line: field block f, line i -> index f * (lines / 2) + i
    std::vector<u8> bytes;

    u32 Q() const { return P / 4; }
    // Size of one block, which is the whole picture when fields are interleaved and one field
    // otherwise. With P 32 and 8 lines in field blocks, a split-plane block is 4 x (32 + 8) = 160
    // bytes.
    std::size_t BlockBytes() const {
        const std::size_t n = blocks ? lines / 2 : lines;
        return split ? n * (P + Q()) : n * P;
    }
    // Distance from any byte of the first field block to its counterpart in the second. The extra
    // fieldOffset is a gap after the first block, which keeps the filler 0xEE.
    std::size_t H() const { return BlockBytes() + fieldOffset; }
    // Where the 2-bit plane (split) or the lines (V210) of the picture begin: the buffer start.
    // The 8-bit plane of the first block: after its 2-bit plane.
    std::size_t HighStart() const { return std::size_t(blocks ? lines / 2 : lines) * Q(); }

    Picture(const Member& m, u32 w, u32 l, u32 pitch, u32 order, u32 offset, Random& rnd, u32 componentOrder)
        : width(w), lines(l), P(pitch), fieldOffset(offset), split(m.Split()),
          blocks(order == 4 || order == 8 || order == 128 || order == 256) {
        // With field blocks an odd last line belongs to neither field and is not stored. The code
        // vectors grow in storage order, which is why StoredLine returns an index into them and
        // not a display line.
        const u32 stored = blocks ? 2 * (lines / 2) : lines;
        bytes.assign((blocks ? H() + BlockBytes() : BlockBytes()) + 64, 0xEE);
        for (u32 s = 0; s < stored; ++s) {
            std::vector<u16> ly(w), lb(w / 2), lr(w / 2);
            for (auto& v : ly) v = u16(rnd.Int(0, 1023));
            for (auto& v : lb) v = u16(rnd.Int(0, 1023));
            for (auto& v : lr) v = u16(rnd.Int(0, 1023));
            const u32 f = blocks ? s / (lines / 2) : 0, i = blocks ? s % (lines / 2) : s;
            const std::size_t block = f * H();
            if (split) {
                // Byte positions of the components within a group: Y0 Cb Y1 Cr for order 1, Cb Y0
                // Cr Y1 for order 2. The 2-bit parts follow the same positions, the first one in
                // the lowest bits.
                const int pY0 = componentOrder == 2 ? 1 : 0, pCb = componentOrder == 2 ? 0 : 1,
                          pY1 = componentOrder == 2 ? 3 : 2, pCr = componentOrder == 2 ? 2 : 3;
                u8* low = &bytes[block + std::size_t(i) * Q()];
                u8* high = &bytes[block + HighStart() + std::size_t(i) * P];
                for (u32 g = 0; g < w / 2; ++g) {
                    u16 c[4];
                    c[pY0] = ly[2 * g];
                    c[pY1] = ly[2 * g + 1];
                    c[pCb] = lb[g];
                    c[pCr] = lr[g];
                    u8 lowByte = 0;
                    for (int k = 0; k < 4; ++k) {
                        high[4 * g + k] = u8(c[k] >> 2);
                        lowByte = u8(lowByte | ((c[k] & 3) << (2 * k)));
                    }
                    low[g] = lowByte;
                }
            } else {
                const std::vector<u8> line = yuv10test::PackLine(ly, lb, lr, w);
                std::memcpy(&bytes[block + std::size_t(i) * P], line.data(), line.size());
                // Bits 30 and 31 are read as nothing.
                for (std::size_t b = 3; b < line.size(); b += 4) bytes[block + std::size_t(i) * P + b] |= 0xC0;
            }
            y.insert(y.end(), ly.begin(), ly.end());
            cb.insert(cb.end(), lb.begin(), lb.end());
            cr.insert(cr.end(), lr.begin(), lr.end());
        }
    }
};

// The stored line (index into Picture's codes) of coded row n.
u32 StoredLine(u32 order, bool single, u32 lines, u32 n) {
    switch (order) {
        case 1: case 2: case 64: return single ? n : 2 * n;
        case 4: case 128: return single ? (n % 2 == 0 ? n / 2 : lines / 2 + n / 2) : n;
        default: return single ? (n % 2 == 0 ? lines / 2 + n / 2 : n / 2) : n;  // 8, 256
    }
}

// The expected sample rule, kept apart from the formatters so that the two can disagree. The
// scalar twins round to any depth from 1 to 10, whereas the SSE2 twins know only 10 and treat
// other depths as 8; a depth of 3 therefore gives different expectations for the two.
struct Rule {
    bool sse2;
    u32 depth, level;
    u16 lumaMin, lumaMax, chromaMin, chromaMax;
    Rule(const Member& m, const FormatterInfo_t& info, bool noShift) : sse2(m.Sse2()) {
        const u32 d = info.bitDepth < 1 ? 1 : (info.bitDepth > 10 ? 10 : info.bitDepth);
        depth = sse2 ? (d == 10 ? 10 : 8) : d;
        level = noShift ? 0 : 1u << (depth - 1);
        lumaMin = info.lumaMin; lumaMax = info.lumaMax; chromaMin = info.chromaMin; chromaMax = info.chromaMax;
    }
    i16 Sample(u32 c, u16 lo, u16 hi) const {
        // Adds half of the dropped range before shifting: at depth 3 code 1023 gives (1023 + 64)
        // >> 7 = 8. Depth 10 drops no bits and needs its own branch, since 9 - depth would be a
        // negative shift count.
        const i32 v = i32(depth == 10 ? c : (c + (1u << (9 - depth))) >> (10 - depth));
        const i32 k = v > hi ? hi : (v < lo ? lo : v);
        return i16(k - i32(level));
    }
    i16 Luma(u32 c) const { return Sample(c, lumaMin, lumaMax); }
    i16 Chroma(u32 c) const { return Sample(c, chromaMin, chromaMax); }
};

// Copies the sample as two bytes in the machine's own order, because the expected planes are held
// and compared as bytes.
void Put16(u8* p, i16 v) { std::memcpy(p, &v, 2); }

// One conversion to check. A pitch of 0 asks for the default of the width, offset is the gap
// between field blocks, and first and end bound the coded rows of the call. With two fields, end
// must not pass the rows that one field has.
struct PlanarCase {
    u32 width = 48, lines = 16, order = 1, single = 1, pitch = 0, offset = 0, depth = 8;
    u32 componentOrder = 1, noShift = 0, padRows = 0, fieldSplit = 0, first = 0, end = 16;
    bool recordPlanes = false;
};

// Runs one 16-bit conversion and checks every plane byte (and the guards)
// against the reference.
void CheckSixteenBit(const Member& m, const PlanarCase& s, Random& rnd) {
    SCOPED_TRACE(std::string(m.name) + " width " + std::to_string(s.width) + " order " + std::to_string(s.order) +
                 " single " + std::to_string(s.single) + " depth " + std::to_string(s.depth) + " lines " +
                 std::to_string(s.first) + ".." + std::to_string(s.end));
    FormatterInfo_t info = EngineInfo(u16(s.width), u16(s.lines));
    info.fieldOrder = s.order;
    info.singleField = s.single;
    info.bitDepth = u8(s.depth);
    info.componentOrder = s.componentOrder;
    info.padRows = u16(s.padRows);
    info.planarFieldSplit = s.fieldSplit;
    info.fieldOffset = s.offset;
    // These limits apply only when depth 10 is asked for. A depth of 12 is taken as 10 too, but
    // keeps the limits that EngineInfo set.
    if (s.depth == 10) {
        info.lumaMin = 4; info.lumaMax = 1019; info.chromaMin = 16; info.chromaMax = 1000;
    }
    auto f = m.Make(info);
    // Repeats the default pitch that the formatter uses for rowBytes 0: two bytes per pixel for
    // split planes, and 128 bytes per started 48 pixels for V210, so 720 pixels give 1920. The
    // picture must be laid out with the same value or the rows would not match.
    const u32 P = s.pitch != 0 ? s.pitch : (m.Split() ? 2 * s.width : (s.width + 47) / 48 * 128);
    f->SetLineStrides(s.pitch);
    Picture pic(m, s.width, s.lines, P, s.order, s.offset, rnd, s.componentOrder);
    // The picture at an odd address.
    std::vector<u8> host(pic.bytes.size() + 1);
    std::memcpy(host.data() + 1, pic.bytes.data(), pic.bytes.size());
    const u8* src = host.data() + 1;
    DCTInputCall_t call;
    call.noLevelShift = s.noShift;
    // Coding two fields from split planes needs the plane addresses in the record, or the call is
    // refused with -2. V210 has a single plane and always goes by src.
    if (m.Split() && (s.recordPlanes || s.single == 0)) {
        call.secondPlane = src;
        call.firstPlane = src + pic.HighStart();
    }
    const std::size_t W = s.width, R = 2 * W;
    // Rows that each plane holds, which fixes where Cb and Cr begin. With 16 lines and 3 padding
    // rows the planes have 19 rows, but the scalar split-plane twin ignores padding and field
    // split and stays at 16.
    const std::size_t N = m.kind == Kind::kSplitScalar ? s.lines : (s.fieldSplit ? s.lines / 2 : s.lines) + s.padRows;
    const std::size_t total = N * R * 2;
    // The one extra byte lets the planes start at an odd distance from the buffer start. That
    // leading byte is not part of the output and is checked on its own after the call.
    Guarded<u8> planes(total + 1, 0x77);
    // The expectation starts as a copy of the untouched buffer. Rows outside the range and padding
    // rows must therefore keep 0x77, and a stray write there fails the byte comparison.
    std::vector<u8> expect(planes.data() + 1, planes.data() + 1 + total);
    const Rule rule(m, info, s.noShift == 1);
    for (u32 j = 0; s.first / 2 + j < s.end / 2; ++j)
        for (u32 second = 0; second < 2; ++second) {
            // Rows are placed by their absolute number: a call for rows 4 to 10 writes at row 4 of
            // the planes and reads from row 4 of the picture, though both pointers name the start.
            const u32 n = s.first + 2 * j + second;
            // The stored line of the row: half a pair step from an odd first line is not used here.
            const u32 stored = StoredLine(s.order, s.single != 0, s.lines, n);
            for (u32 x = 0; x < s.width; ++x)
                Put16(&expect[std::size_t(n) * R + 2 * x], rule.Luma(pic.y[std::size_t(stored) * W + x]));
            for (u32 k = 0; k < s.width / 2; ++k) {
                Put16(&expect[N * R + std::size_t(n) * W + 2 * k], rule.Chroma(pic.cb[std::size_t(stored) * W / 2 + k]));
                Put16(&expect[N * R + N * W + std::size_t(n) * W + 2 * k],
                      rule.Chroma(pic.cr[std::size_t(stored) * W / 2 + k]));
            }
        }
    ASSERT_EQ(f->ConvertToPlanar(src, planes.data() + 1, s.first, s.end, &call), 0);
    EXPECT_TRUE(planes.GuardsIntact());
    EXPECT_EQ(planes[0], 0x77);
    for (std::size_t i = 0; i < total; ++i) ASSERT_EQ(planes[1 + i], expect[i]) << "plane byte " << i;
    const bool single = s.single != 0;
    // The conversion leaves its source step in linePitch, doubled for two fields because the next
    // line of the same field is two lines away.
    EXPECT_EQ(f->linePitch, single ? P : 2 * P);
}

// Random pictures at every served field order, one and two fields, widths
// from 2 to past 1920 (whole 16-pixel groups and tails), depths 8, 10 and
// 3, both component orders, odd plane and picture addresses, padded
// pitches, partial line ranges.
TEST(Yuv10ToPlanar, EveryMemberMatchesTheReference) {
    Random rnd(1806);
    for (const Member& m : kMembers) {
        const std::vector<u32> orders = m.kind == Kind::kSplitScalar ? std::vector<u32>{1, 4, 8}
                                                                        : std::vector<u32>{1, 2, 64, 4, 128, 8, 256};
        for (u32 order : orders)
            for (u32 single : {1u, 0u}) {
                PlanarCase s;
                s.order = order;
                s.single = single;
                s.width = u32(2 * rnd.Int(1, 60));
                s.lines = 12;
                // Twelve stored lines give twelve rows as one field but only six per field, so a
                // two-field range has to end at 6.
                s.end = order == 1 || order == 2 || order == 64 ? (single ? 12 : 6) : (single ? 12 : 6);
                s.depth = u32(rnd.Int(0, 2) == 0 ? 10 : 8);
                s.componentOrder = u32(rnd.Int(1, 2));
                s.offset = u32(rnd.Int(0, 3)) * 4;
                CheckSixteenBit(m, s, rnd);
            }
        for (u32 width : {2u, 6u, 8u, 16u, 40u, 46u, 98u, 720u, 1280u, 1934u}) {
            PlanarCase s;
            s.width = width;
            s.lines = 4;
            s.end = 4;
            // Widths that are no multiple of 4 get a padded pitch, the others the default. For
            // split planes width 6 gives P = 18 and a 2-bit pitch of 18 / 4 = 4, still enough for
            // its three groups.
            s.pitch = width % 4 == 0 ? 0 : (m.Split() ? 2 * width + 6 : (width + 47) / 48 * 128 + 12);
            CheckSixteenBit(m, s, rnd);
        }
        // Depth outside 1..10 takes the nearest (0 -> 1, 12 -> 10), no level shift, part of the lines.
        for (u32 depth : {0u, 1u, 3u, 12u}) {
            PlanarCase s;
            s.depth = depth;
            s.noShift = depth == 3 ? 1 : 0;
            s.first = 4;
            s.end = 10;
            s.padRows = 3;
            CheckSixteenBit(m, s, rnd);
        }
    }
}

// The worked values: 0x80 / 0 -> 0 and 0xFF / 3 -> 126 at depth 8 with the
// engine's limits, 1023 -> 511 at depth 10; V210 codes 1023 / 514 / 0 ->
// 126 / 1 / -127, and 1023 -> 1023 - 512 at depth 10 with limits 0..1023.
TEST(Yuv10ToPlanar, WorkedValues) {
    for (const Member& m : kMembers) {
        struct Case { u32 code; u8 depth; u16 lo, hi; i16 expect; } cases[] = {
            {512, 8, 1, 254, 0}, {1023, 8, 1, 254, 126}, {514, 8, 1, 254, 1}, {0, 8, 1, 254, -127},
            {1023, 10, 0, 1023, 511}, {515, 8, 1, 254, 1}};
        for (const Case& c : cases) {
            FormatterInfo_t info = EngineInfo(8, 2);
            info.bitDepth = c.depth;
            info.lumaMin = info.chromaMin = c.lo;
            info.lumaMax = info.chromaMax = c.hi;
            auto f = m.Make(info);
            std::vector<u8> host(1024, 0);
            if (m.Split()) {
                // 2-bit plane (2 lines of 4 bytes) then the 8-bit plane.
                for (int i = 0; i < 8; ++i) host[i] = u8((c.code & 3) * 0x55);
                for (int i = 0; i < 32; ++i) host[8 + i] = u8(c.code >> 2);
            } else {
                const std::vector<u16> y(8, u16(c.code)), ch(4, u16(c.code));
                const std::vector<u8> line = yuv10test::PackLine(y, ch, ch, 8);
                std::memcpy(host.data(), line.data(), line.size());
                // Eight pixels need only part of a 128-byte unit, but the default pitch is the
                // whole unit, so the second line starts at byte 128.
                std::memcpy(host.data() + 128, line.data(), line.size());
            }
            std::vector<i16> planes(32, 0x5A5A);
            DCTInputCall_t call;
            ASSERT_EQ(f->ConvertToPlanar(host.data(), planes.data(), 0, 2, &call), 0) << m.name;
            for (int i = 0; i < 32; ++i) ASSERT_EQ(planes[i], c.expect) << m.name << " code " << c.code << " at " << i;
        }
    }
}

// Refusals, each before anything is written.
TEST(Yuv10ToPlanar, RefusalsWriteNothing) {
    struct Case {
        const char* what;
        u32 order, single, width, rowBytes, sampleCode, chroma;
        bool nullSrc, nullPlanes, nullRecord, recordPlanes, notReady;
        // Several rows also fix the order of the checks: 8-bit planes with chroma code 32 give 12
        // in the SSE2 twins, yet -6 in the scalar V210 one, which turns down the sample code
        // first. Zeros mark members for which the same setting is valid. The result 12 is
        // positive, so callers cannot test for failure with r < 0.
        i32 expect[4];  // split scalar, split sse2, v210 scalar, v210 sse2
    } cases[] = {
        {"not ready", 1, 1, 16, 0, 2, 1, false, false, false, false, true, {-1, -1, -1, -1}},
        {"null source", 1, 1, 16, 0, 2, 1, true, false, false, false, false, {-2, -2, -2, -2}},
        {"null planes", 1, 1, 16, 0, 2, 1, false, true, false, false, false, {-2, -2, -2, -2}},
        {"null record", 1, 1, 16, 0, 2, 1, false, false, true, false, false, {-2, -2, -2, -2}},
        {"two fields, no record planes", 1, 0, 16, 0, 2, 1, false, false, false, false, false, {-2, -2, 0, 0}},
        {"field order 2", 2, 1, 16, 0, 2, 1, false, false, false, false, false, {-3, 0, 0, 0}},
        {"field order 64", 64, 1, 16, 0, 2, 1, false, false, false, false, false, {-3, 0, 0, 0}},
        {"field order 128", 128, 1, 16, 0, 2, 1, false, false, false, false, false, {-3, 0, 0, 0}},
        {"field order 256", 256, 1, 16, 0, 2, 1, false, false, false, false, false, {-3, 0, 0, 0}},
        {"field order 16", 16, 1, 16, 0, 2, 1, false, false, false, false, false, {-3, -3, -3, -3}},
        {"field order 1024", 1024, 1, 16, 0, 2, 1, false, false, false, false, false, {-3, -3, -3, -3}},
        {"sample code 3", 1, 1, 16, 0, 3, 1, false, false, false, false, false, {0, -6, -6, -6}},
        {"sample code 1", 1, 1, 16, 0, 1, 1, false, false, false, false, false, {0, 0, -6, 0}},
        {"16-bit planes of chroma code 8", 1, 1, 16, 0, 2, 8, false, false, false, false, false, {0, 12, 12, 12}},
        {"8-bit planes of chroma code 32", 1, 1, 16, 0, 1, 32, false, false, false, false, false, {0, 12, -6, 12}},
        {"odd width", 1, 1, 15, 0, 2, 1, false, false, false, false, false, {-5, -5, -5, -5}},
        {"V210 pitch below the line", 1, 1, 720, 1916, 2, 1, false, false, false, false, false, {0, 0, -5, -5}},
    };
    for (const Case& c : cases)
        for (int k = 0; k < 4; ++k) {
            const Member& m = kMembers[k];
            SCOPED_TRACE(std::string(m.name) + ": " + c.what);
            FormatterInfo_t info = EngineInfo(u16(c.width), 8);
            info.fieldOrder = c.order;
            info.singleField = c.single;
            info.planarSampleCode = c.sampleCode;
            info.chromaSubSampling = c.chroma;
            std::unique_ptr<CDCTInputFormatter> f = m.Make(info);
            if (c.notReady) f->ready = 0;
            f->SetLineStrides(c.rowBytes);
            // A marker value: a refused call must leave linePitch as it was, while a served one
            // sets it.
            f->linePitch = 1234;
            std::vector<u8> host(64 * 1024, 0x80);
            Guarded<u8> planes(4 * 720 * 8 * 2, 0x77);
            DCTInputCall_t call;
            if (c.recordPlanes) {
                call.firstPlane = host.data() + 1024;
                call.secondPlane = host.data();
            }
            const i32 r = f->ConvertToPlanar(c.nullSrc ? nullptr : host.data(), c.nullPlanes ? nullptr : planes.data(),
                                             0, 8, c.nullRecord ? nullptr : &call);
            EXPECT_EQ(r, c.expect[k]);
            if (r != 0) {
                for (std::size_t i = 0; i < planes.size(); ++i) ASSERT_EQ(planes[i], 0x77) << i;
                EXPECT_EQ(f->linePitch, 1234u);
            }
            EXPECT_TRUE(planes.GuardsIntact());
        }
}

// A field-block picture coded as one field with its planes in the call
// record: the odd rows come from H bytes on in both planes, and the SSE2
// twin takes the record's planes (the buffer at src is not read).
TEST(Yuv10ToPlanar, SplitPlaneFieldBlocksFromTheRecord) {
    Random rnd(44);
    for (u32 order : {4u, 8u, 128u}) {
        PlanarCase s;
        s.order = order;
        s.lines = 8;
        s.end = 8;
        s.offset = 64;
        s.recordPlanes = true;
        CheckSixteenBit(kMembers[1], s, rnd);
    }
    // The scalar twin, with one field, always reads from src.
    FormatterInfo_t info = EngineInfo(16, 2);
    auto f = kMembers[0].Make(info);
    std::vector<u8> atSrc(16 + 64, 0), inRecord(16 + 64, 0xFF);
    // At 16 pixels and 2 lines the 2-bit plane takes 16 bytes and the 8-bit plane the next 64. The
    // buffer at src holds code 512 and the record's holds 1023, so samples of 0 or 126 reveal
    // which buffer was read.
    for (int i = 16; i < 80; ++i) atSrc[i] = 0x80;
    DCTInputCall_t call;
    call.secondPlane = inRecord.data();
    call.firstPlane = inRecord.data() + 16;
    std::vector<i16> planes(64, 0x5A5A);
    ASSERT_EQ(f->ConvertToPlanar(atSrc.data(), planes.data(), 0, 2, &call), 0);
    for (i16 v : planes) EXPECT_EQ(v, 0);
    auto g = kMembers[1].Make(info);
    ASSERT_EQ(g->ConvertToPlanar(atSrc.data(), planes.data(), 0, 2, &call), 0);
    for (i16 v : planes) EXPECT_EQ(v, 126);
}

// The scalar split-plane twin's own layout: lines rows per plane whatever
// padRows, planarFieldSplit, planarSampleCode and the chroma code say.
TEST(Yuv10ToPlanar, ScalarSplitPlaneKeepsItsOwnLayout) {
    Random rnd(45);
    PlanarCase s;
    s.padRows = 5;
    // In the other three members these settings would give planes of 16 / 2 + 5 = 13 rows. Here Cb
    // still has to start after 16.
    s.fieldSplit = 1;
    s.first = 2;
    s.end = 8;
    CheckSixteenBit(kMembers[0], s, rnd);
    FormatterInfo_t info = EngineInfo(16, 4);
    info.planarSampleCode = 1;
    info.chromaSubSampling = 8;
    auto f = kMembers[0].Make(info);
    std::vector<u8> host(16 * 4 / 2 + 32 * 4, 0x80);
    std::fill(host.begin(), host.begin() + 32, u8(0));  // low parts 0: code 512
    Guarded<i16> planes(16 * 4 * 2, 0x5A5A);
    DCTInputCall_t call;
    ASSERT_EQ(f->ConvertToPlanar(host.data(), planes.data(), 0, 4, &call), 0);
    for (std::size_t i = 0; i < planes.size(); ++i) ASSERT_EQ(planes[i], 0) << i;
    EXPECT_TRUE(planes.GuardsIntact());
}

// 8-bit planes of the SSE2 twins: groups of four rows; luma bytes of the
// samples; chroma per row (code 1) or the rounded-up mean of two rows
// (codes 256, 512), paired by field order; rows 0 and 2 only with
// planarFieldSplit; a two-row remainder as half a group; one or three rows
// over give -5 after the groups are written.
TEST(Yuv10ToPlanar, EightBitPlanesOfTheSse2Twins) {
    Random rnd(8);
    for (Kind kind : {Kind::kSplitSse2, Kind::kV210Sse2})
        for (u32 chroma : {1u, 256u, 512u})
            for (u32 order : {1u, 64u, 4u, 128u})
                for (u32 split : {0u, 1u})
                    for (u32 end : {8u, 10u, 9u}) {
                        const Member m{kind == Kind::kSplitSse2 ? "split sse2" : "v210 sse2", kind};
                        SCOPED_TRACE(std::string(m.name) + " chroma " + std::to_string(chroma) + " order " +
                                     std::to_string(order) + " split " + std::to_string(split) + " end " +
                                     std::to_string(end));
                        const u32 width = 38, lines = 12;
                        FormatterInfo_t info = EngineInfo(width, lines);
                        info.fieldOrder = order;
                        info.planarSampleCode = 1;
                        info.chromaSubSampling = chroma;
                        info.planarFieldSplit = split;
                        auto f = m.Make(info);
                        const u32 P = m.Split() ? 2 * width : 128;
                        Picture pic(m, width, lines, P, order, 0, rnd, 1);
                        DCTInputCall_t call;
                        call.noLevelShift = 1;  // video levels
                        // N is the number of luma rows per plane and c the number of rows that
                        // share one chroma row. With field split and shared chroma, 12 lines leave
                        // 6 luma rows and 3 chroma rows.
                        const std::size_t N = (split ? lines / 2 : lines), c = chroma == 1 ? 1 : 2;
                        const std::size_t total = N * width + 2 * (N / c) * (width / 2);
                        Guarded<u8> planes(total, 0x77);
                        std::vector<u8> expect(planes.data(), planes.data() + total);
                        const Rule rule(m, info, true);
                        auto sat = [](i32 v) { return u8(v < 0 ? 0 : (v > 255 ? 255 : v)); };
                        // The twins average at different stages. Split-plane takes the mean of the
                        // ten-bit codes and then rounds to 8 bits; V210 rounds each code first and
                        // averages the results. Codes 514 and 512 give 128 in the first and 129 in
                        // the second. With both arguments equal, the two reduce to the plain
                        // sample.
                        auto chromaByte = [&](u32 a, u32 b) {
                            if (m.Split()) {
                                const u32 mean = (a + b + 1) >> 1;
                                u32 v = (mean + 2) >> 2;
                                v = v < 1 ? 1 : (v > 254 ? 254 : v);
                                return u8(v);
                            }
                            return sat((rule.Chroma(a) + rule.Chroma(b) + 1) >> 1);
                        };
                        const bool adjacent = order == 64 || order == 128;
                        // Output rows are counted separately from source rows, since skipped rows
                        // leave no gap in the planes.
                        std::size_t yRow = 0, cRow = 0;
                        const u32 groups = end / 4, left = end % 4;
                        for (u32 g = 0; g < groups + (left == 2 ? 1 : 0); ++g) {
                            const u32 count = g < groups ? 4 : 2;
                            u32 stored[4];
                            for (u32 i = 0; i < count; ++i) stored[i] = StoredLine(order, true, lines, 4 * g + i);
                            for (u32 i = 0; i < count; ++i) {
                                if (split && i % 2 == 1) continue;
                                for (u32 x = 0; x < width; ++x)
                                    expect[yRow * width + x] = sat(rule.Luma(pic.y[stored[i] * width + x]));
                                ++yRow;
                            }
                            auto emit = [&](u32 a, u32 b) {
                                for (u32 k = 0; k < width / 2; ++k) {
                                    expect[N * width + cRow * (width / 2) + k] =
                                        chromaByte(pic.cb[stored[a] * width / 2 + k], pic.cb[stored[b] * width / 2 + k]);
                                    expect[N * width + (N / c) * (width / 2) + cRow * (width / 2) + k] =
                                        chromaByte(pic.cr[stored[a] * width / 2 + k], pic.cr[stored[b] * width / 2 + k]);
                                }
                                ++cRow;
                            };
                            if (chroma == 1) {
                                for (u32 i = 0; i < count; ++i)
                                    if (!split || i % 2 == 0) emit(i, i);
                            } else if (adjacent) {
                                for (u32 i = 0; i + 1 < count; i += 2)
                                    if (!split || i == 0) emit(i, i + 1);
                            } else {
                                // Rows of the same field are paired here, 0 with 2 and 1 with 3. A
                                // half group has no rows 2 and 3, so each of its rows is used
                                // alone and yields two chroma rows, where adjacent pairing yields
                                // one.
                                for (u32 i = 0; i < 2; ++i)
                                    if (!split || i == 0) emit(i, i + 2 < count ? i + 2 : i);
                            }
                        }
                        const i32 r = f->ConvertToPlanar(pic.bytes.data(), planes.data(), 0, end, &call);
                        // With end 9 the two whole groups are written and the single row left over
                        // gives -5. The byte comparison below still runs, to prove that eight rows
                        // arrived and nothing of the ninth did.
                        EXPECT_EQ(r, end == 9 ? -5 : 0);
                        EXPECT_TRUE(planes.GuardsIntact());
                        for (std::size_t i = 0; i < total; ++i) ASSERT_EQ(planes[i], expect[i]) << "byte " << i;
                    }
}

// V210 rows of width 8 hold one group and one pair; at width 1280 with
// rowBytes 0 the rows lie 3456 bytes apart.
TEST(Yuv10ToPlanar, V210RowsAtTheDefaultPitch) {
    Random rnd(1280);
    for (const Member& m : {kMembers[2], kMembers[3]})
        for (u32 width : {8u, 1280u}) {
            PlanarCase s;
            s.width = width;
            // Leaving pitch at 0 is the point of the test: the rows are found only if the
            // formatter derives the same default as the reference, 128 bytes for width 8 and 27 x
            // 128 = 3456 for width 1280.
            s.lines = 4;
            s.end = 4;
            CheckSixteenBit(m, s, rnd);
        }
}

}  // namespace
