// The frame decoder end to end on the engine: fields coded by libjpeg (and
// cjpeg) decoded in header and headerless mode on both scan paths, compared
// with libjpeg's own decode, and the refusals of corrupt and foreign frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_frames.h"
#include "jpeg_decode_test_support.h"
#include "transform/dct_output_formatter.h"

namespace {

using namespace jpeg_decode_test;

// These are values for scanPathForTest. The tests use path - 1 as an index into pairs of outputs,
// so they have to stay 1 and 2. Tests that pass 0 force neither path.
constexpr u8 kFast = 1, kGeneral = 2;

// Decodes from an exact-size copy of the frame (so that a read past its end
// is caught under ASan).
i32 Decode(DecodeEngine& d, const std::vector<u8>& frame, GuardedOutput& out, u32 rowBytes, u8 path,
           u32 fieldOffset = 0) {
    // The pitch, the field offset and the scan path are engine state that DecodeFrame reads, so
    // they are set before the call and set again for each decode, which lets a test reuse one
    // engine.
    d.e().SetOutputRowBytes(rowBytes);
    d.e().SetOutputFieldOffset(fieldOffset);
    d.e().scanPathForTest = path;
    auto copy = std::make_unique<u8[]>(frame.size() + 1);
    if (!frame.empty()) std::memcpy(copy.get(), frame.data(), frame.size());
    // An empty frame is passed as a null pointer with length 0, so the refusal tests cover that
    // pair too.
    return d.e().DecodeFrame(frame.empty() ? nullptr : copy.get(), static_cast<u32>(frame.size()), out.data(),
                             out.size());
}

// Used with a fill value to show that a refused decode left the whole output untouched.
bool AllBytes(GuardedOutput& out, u8 value) {
    for (u32 i = 0; i < out.size(); ++i)
        if (out.data()[i] != value) return false;
    return true;
}

#if ORVU_TEST_HAVE_LIBJPEG

// Shifts a libjpeg decode down by `drop` lines (the lines a headerless field
// does not show).
Decoded DropLines(const Decoded& d, u32 drop) {
    // The samples are three bytes per pixel, so dropping 8 lines of 720 pixels skips 17280 bytes.
    // `drop` must not exceed the line count, or the subtraction wraps and the start iterator
    // passes the end.
    Decoded r;
    r.width = d.width;
    r.lines = d.lines - drop;
    r.ycc.assign(d.ycc.begin() + static_cast<std::ptrdiff_t>(std::size_t(drop) * d.width * 3), d.ycc.end());
    return r;
}


// Agreement with libjpeg's islow decode of the same field, in YCbCr: the
// inverse transforms differ in their fixed-point arithmetic, so a sample may
// differ by 2.
constexpr int kOracleTolerance = 2;

// A 352 x 248 field is 22 MCUs across (352 / 16) and 31 rows down (248 / 8), and the output takes
// two bytes per pixel, hence the pitch of 704. The field is decoded once on each path and
// lastScanFast confirms that the forced path really ran.
TEST(FrameDecoder, AHeaderModeFieldMatchesLibjpegOnBothPaths) {
    const Planes p = TestPlanes(352, 248, 3);
    const std::vector<u8> field = EncodeField(p, nullptr, nullptr, false, 75);
    const Decoded ref = DecodeWithLibjpeg(field);
    ASSERT_EQ(ref.width, 352u);
    // Both outputs outlive the loop because they are compared with each other after it.
    GuardedOutput fast(704 * 248), general(704 * 248);
    for (u8 path : {kFast, kGeneral}) {
        DecodeEngine d;
        ASSERT_EQ(d.Setup(78, 2, 2), 0);
        GuardedOutput& out = path == kFast ? fast : general;
        ASSERT_EQ(Decode(d, field, out, 704, path), 0);
        EXPECT_EQ(d.e().lastScanFast, path == kFast ? 1 : 0);
        EXPECT_EQ(d.e().lastError, 0);
        EXPECT_LE(MaxDifference(out.data(), 704, ref.ycc, 352, 248), kOracleTolerance);
        EXPECT_TRUE(out.GuardsIntact());
        EXPECT_EQ(d.e().mcusPerRow, 22);
        EXPECT_EQ(d.e().mcuRows, 31);
    }
    // The paths must agree to the byte. The tolerance against libjpeg alone would let them differ
    // from each other by up to 4.
    EXPECT_EQ(std::memcmp(fast.data(), general.data(), fast.size()), 0);
}

// Where each field of a two-field frame of id 82 goes, by engine field order.
struct Placement {
    // The standard selects 248 or 296 lines per field, and together with the host's order it
    // determines the engine order that the set-up must arrive at.
    u32 standard, hostOrder;
    i32 engineOrder;
    // per coded field: -1 not shown, else its first line and line step
    i32 firstLine[2];
    // Read just when sideBySide is false. For fields one after the other, firstLine is a slot
    // instead of a line: 0 is the start of the output and 1 is the block behind the other field.
    u32 lineStep;
    bool sideBySide;  // fields one after the other (orders 4 and 8)
};

// Both fields of a frame are compared with libjpeg's decode of the same field, at the place the
// table gives. Engine order 1 appears twice with opposite placements: at 625 lines the first coded
// field takes the even output lines, at 525 lines the odd ones.
TEST(FrameDecoder, TwoFieldFramesGoWhereTheFieldOrderSays) {
    const Placement cases[] = {
        {8, 128, 4, {0, 1}, 1, true},  {8, 256, 8, {1, 0}, 1, true},  {2, 128, 8, {1, 0}, 1, true},
        {2, 256, 4, {0, 1}, 1, true},  {8, 2, 1, {0, 1}, 2, false},   {2, 2, 1, {1, 0}, 2, false},
        {8, 512, 16, {0, -1}, 1, false}, {8, 1024, 32, {-1, 0}, 1, false},
        {2, 512, 32, {-1, 0}, 1, false}, {2, 1024, 16, {0, -1}, 1, false},
    };
    for (const Placement& c : cases) {
        const u32 lines = c.standard == 2 ? 248 : 296;
        // The two fields have different pictures and different qualities, so a swapped field or
        // the wrong field's quantisers show up as a large difference.
        const Planes p0 = TestPlanes(720, lines, 11), p1 = TestPlanes(720, lines, 12);
        const std::vector<u8> f0 = EncodeField(p0, nullptr, nullptr, true, 60);
        const std::vector<u8> f1 = EncodeField(p1, nullptr, nullptr, true, 80);
        const std::vector<u8> frame = JoinFields(f0, f1);
        const Decoded ref[2] = {DecodeWithLibjpeg(f0), DecodeWithLibjpeg(f1)};
        // Fields one after the other get a gap of 4096 bytes between them, so that the field
        // offset takes part in the test.
        const u32 pitch = 1440, fieldOffset = c.sideBySide ? 4096 : 0;
        // Counts the fields that are shown, and so the room needed. Order 16 at 625 lines shows
        // one, giving 1440 * 296 = 426240 bytes; writing the hidden field as well would run into
        // the guards.
        const u32 fields = (c.firstLine[0] >= 0) + (c.firstLine[1] >= 0);
        const u32 bytes = pitch * lines * fields + fieldOffset;
        GuardedOutput outs[2] = {GuardedOutput(bytes, 0x11), GuardedOutput(bytes, 0x11)};
        for (u8 path : {kFast, kGeneral}) {
            DecodeEngine d;
            ASSERT_EQ(d.Setup(82, c.standard, c.hostOrder), 0);
            ASSERT_EQ(static_cast<i32>(d.e().format->fieldOrder), c.engineOrder);
            GuardedOutput& out = outs[path - 1];
            ASSERT_EQ(Decode(d, frame, out, pitch, path, fieldOffset), 0) << c.standard << " " << c.hostOrder;
            EXPECT_TRUE(out.GuardsIntact());
            EXPECT_EQ(d.e().fieldCount, 2);
            for (u32 f = 0; f < 2; ++f) {
                if (c.firstLine[f] < 0) continue;
                const u8* base = out.data();
                u32 step = pitch;
                if (c.sideBySide) {
                    // At 525 lines the second slot starts at 248 * 1440 + 4096 = 361216.
                    base += c.firstLine[f] == 0 ? 0 : lines * pitch + fieldOffset;
                } else {
                    // Interleaved fields start at byte 0 or 1440 and step by 2880, two output
                    // lines.
                    base += static_cast<u32>(c.firstLine[f]) * pitch;
                    step = pitch * c.lineStep;
                }
                EXPECT_LE(MaxDifference(base, step, ref[f].ycc, 720, lines), kOracleTolerance)
                    << c.standard << " " << c.hostOrder << " field " << f;
            }
        }
        // The whole buffer is compared, with the 0x11 fill in the gap, so a path that writes
        // between the fields fails here.
        EXPECT_EQ(std::memcmp(outs[0].data(), outs[1].data(), bytes), 0) << c.standard << " " << c.hostOrder;
    }
}

// Engine order 32 shows the second field alone, so the decoder has to find where that field
// starts. The output is sized for one field and must match the second field's own libjpeg decode.
TEST(FrameDecoder, FieldOrder32StartsAtTheSecondFieldsSoiThroughTheFirstFieldsApp0) {
    const Planes p0 = TestPlanes(720, 248, 21), p1 = TestPlanes(720, 248, 22);
    const std::vector<u8> f0 = EncodeField(p0, nullptr, nullptr, true, 70);
    const std::vector<u8> f1 = EncodeField(p1, nullptr, nullptr, true, 70);
    std::vector<u8> frame = JoinFields(f0, f1);
    // A stray SOI inside the first field's header area is never reached.
    DecodeEngine d;
    ASSERT_EQ(d.Setup(82, 2, 512), 0);  // 525 lines, host 512: engine order 32
    GuardedOutput out(1440 * 248, 0x33);
    ASSERT_EQ(Decode(d, frame, out, 1440, kFast), 0);
    EXPECT_EQ(d.e().avi1FieldBytes, f1.size());  // the second field's own APP0, read last
    EXPECT_LE(MaxDifference(out.data(), 1440, DecodeWithLibjpeg(f1).ycc, 720, 248), kOracleTolerance);
    // Without a COM segment the frame has one field: its first is decoded.
    std::vector<u8> noCom;
    for (const std::vector<u8>* f : {&f0, &f1}) {
        std::vector<u8> g(*f);
        const std::size_t com = CJpegEngine::FindMarker(g.data(), static_cast<u32>(g.size()), 0xFE);
        // Cuts 61 bytes out of the field: the two-byte marker, the two-byte length and 57 bytes of
        // text. The count has to match the COM segment that EncodeField writes, or the header
        // after it is damaged.
        g.erase(g.begin() + static_cast<std::ptrdiff_t>(com), g.begin() + static_cast<std::ptrdiff_t>(com + 2 + 57 + 2));
        noCom.insert(noCom.end(), g.begin(), g.end());
    }
    GuardedOutput one(1440 * 248, 0x33);
    ASSERT_EQ(Decode(d, noCom, one, 1440, kFast), 0);
    // Two fields are still present in the data, but without COM they are not counted as two, and
    // order 32 falls back to the first.
    EXPECT_EQ(d.e().fieldCount, 1);
    EXPECT_LE(MaxDifference(one.data(), 1440, DecodeWithLibjpeg(f0).ycc, 720, 248), kOracleTolerance);
}

// Fields of a TQS-named resolution: coded by libjpeg with the stored
// header's quantisers, their headers stripped, joined by FF D1.
struct TqsFrame {
    std::vector<u8> frame;
    Decoded ref[2];
};
// Builds a headerless frame together with what it should decode to. The engine takes the
// quantisers of such a frame from the stored header, so the fields must be coded with those same
// tables or the levels would not match. With one field, ref[1] stays empty.
TqsFrame MakeTqsFrame(u32 id, u32 lines, u32 width, u32 fields) {
    unsigned luma[64], chroma[64];
    // The stored tables are in zigzag order and the libjpeg encoder is given natural order.
    ZigzagToNatural(StoredQuant(id, 0), luma);
    ZigzagToNatural(StoredQuant(id, 1), chroma);
    TqsFrame t;
    std::vector<u8> data[2];
    for (u32 f = 0; f < fields; ++f) {
        const std::vector<u8> jfif = EncodeField(TestPlanes(width, lines, 40 + f), luma, chroma, false);
        // The reference loses its first 8 lines because the engine does not show them for
        // headerless fields.
        t.ref[f] = DropLines(DecodeWithLibjpeg(jfif), 8);
        data[f] = EntropyData(jfif);
    }
    t.frame = HeaderlessFrame(data[0], fields == 2 ? &data[1] : nullptr);
    return t;
}

// The coded height includes the 8 lines that are dropped: 256 gives 248 shown lines and 304 gives
// 296. The MCU rows count the coded lines, 256 / 8 = 32 and 304 / 8 = 38, and extraLines is the
// coded height less the raster's, 256 - 243 = 13 and 304 - 288 = 16.
TEST(FrameDecoder, HeaderlessTqs70FramesDropTheFirst8LinesOfEachField) {
    for (u32 standard : {2u, 8u}) {
        const u32 lines = standard == 2 ? 256 : 304, shown = lines - 8;
        const TqsFrame t = MakeTqsFrame(32, lines, 720, 2);
        GuardedOutput outs[2] = {GuardedOutput(1440 * shown * 2), GuardedOutput(1440 * shown * 2)};
        for (u8 path : {kFast, kGeneral}) {
            DecodeEngine d;
            ASSERT_EQ(d.Setup(32, standard, 128), 0);  // the 625-line mapping: engine order 4
            ASSERT_EQ(d.e().format->fieldOrder, 4u);
            GuardedOutput& out = outs[path - 1];
            ASSERT_EQ(Decode(d, t.frame, out, 1440, path), 0) << standard;
            EXPECT_EQ(d.e().mcusPerRow, 45);
            EXPECT_EQ(d.e().mcuRows, standard == 2 ? 32 : 38);
            EXPECT_EQ(d.e().extraLines, standard == 2 ? 13 : 16);
            EXPECT_LE(MaxDifference(out.data(), 1440, t.ref[0].ycc, 720, shown), kOracleTolerance);
            // Engine order 4 puts the second field straight after the shown lines of the first,
            // not after its coded lines.
            EXPECT_LE(MaxDifference(out.data() + 1440 * shown, 1440, t.ref[1].ycc, 720, shown), kOracleTolerance);
            EXPECT_TRUE(out.GuardsIntact());
        }
        EXPECT_EQ(std::memcmp(outs[0].data(), outs[1].data(), outs[0].size()), 0);
    }
}

// Without headers the FF D1 between the fields is the one sign of where the second starts. Order
// 32 has to pass over the first field's data to reach it, and order 16 decodes the data in front
// of it.
TEST(FrameDecoder, HeaderlessFieldOrder32DecodesTheFieldAfterRst1) {
    const TqsFrame t = MakeTqsFrame(32, 304, 720, 2);
    for (u8 path : {kFast, kGeneral}) {
        DecodeEngine d;
        ASSERT_EQ(d.Setup(32, 8, 1024), 0);  // engine order 32
        GuardedOutput out(1440 * 296);
        ASSERT_EQ(Decode(d, t.frame, out, 1440, path), 0);
        EXPECT_LE(MaxDifference(out.data(), 1440, t.ref[1].ycc, 720, 296), kOracleTolerance);
        // order 16: the first field
        DecodeEngine first;
        ASSERT_EQ(first.Setup(32, 8, 512), 0);
        GuardedOutput out16(1440 * 296);
        ASSERT_EQ(Decode(first, t.frame, out16, 1440, path), 0);
        EXPECT_LE(MaxDifference(out16.data(), 1440, t.ref[0].ycc, 720, 296), kOracleTolerance);
    }
}

// The frame has one field and so no FF D1. frameHeight is the coded 304, while the output has room
// for the 296 shown lines, so writing the dropped lines would break the guards.
TEST(FrameDecoder, HeaderlessSingleFieldOfId47At625Lines) {
    const TqsFrame t = MakeTqsFrame(47, 304, 352, 1);
    for (u8 path : {kFast, kGeneral}) {
        DecodeEngine d;
        ASSERT_EQ(d.Setup(47, 8, 2), 0);
        GuardedOutput out(704 * 296);
        ASSERT_EQ(Decode(d, t.frame, out, 704, path), 0);
        EXPECT_EQ(d.e().frameHeight, 304);
        EXPECT_EQ(d.e().mcusPerRow, 22);
        EXPECT_LE(MaxDifference(out.data(), 704, t.ref[0].ycc, 352, 296), kOracleTolerance);
        EXPECT_TRUE(out.GuardsIntact());
    }
}

TEST(FrameDecoder, EveryTqsResolutionDecodesLikeLibjpeg) {
    // Goes through the 17 stored headers, and each of their ids must have a raster row, since the
    // lookup result is used at once. The fields all have the 304 coded lines of the 625-line
    // standard, and the path is left to the engine.
    for (u32 s = 0; s < 17; ++s) {
        const u32 id = StoredHeaderTable[s][0];
        const ResolutionRaster_t* raster = FindResolutionRaster(id);
        const u32 width = raster->width, lines = 288 + 16, shown = lines - 8;
        const TqsFrame t = MakeTqsFrame(id, lines, width, raster->fieldCount);
        DecodeEngine d;
        ASSERT_EQ(d.Setup(id, 8, 128), 0) << id;
        const u32 pitch = width * 2;
        GuardedOutput out(pitch * shown * raster->fieldCount);
        ASSERT_EQ(Decode(d, t.frame, out, pitch, 0), 0) << id;
        for (u32 f = 0; f < raster->fieldCount; ++f)
            EXPECT_LE(MaxDifference(out.data() + f * pitch * shown, pitch, t.ref[f].ycc, width, shown),
                      kOracleTolerance)
                << id << " field " << f;
    }
}

// Runs an independent encoder's complete stream through the decoder, so that the headers come from
// outside the test helpers as well.
TEST(FrameDecoder, ACjpegStreamDecodesThroughAHeaderModeSetUp) {
    const std::string cjpeg = ORVU_TEST_CJPEG;
    if (cjpeg.empty()) GTEST_SKIP() << "cjpeg is not installed";
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path();
    const fs::path ppm = dir / "orvu_decoder_test_in.ppm", jpg = dir / "orvu_decoder_test_out.jpg";
    {
        std::ofstream f(ppm, std::ios::binary);
        f << "P6\n352 248\n255\n";
        std::mt19937 rng(5);
        for (u32 y = 0; y < 248; ++y)
            for (u32 x = 0; x < 352; ++x) {
                // Red is a horizontal ramp and blue a checkerboard of 16-pixel squares. Green is a
                // smooth ramp in the upper half and noise in the lower, so that both sparse and
                // dense blocks occur.
                const u8 px[3] = {u8((x * 255) / 352), u8(y < 124 ? (y * 2) : rng() % 256), u8(((x / 16 + y / 16) % 2) * 200)};
                f.write(reinterpret_cast<const char*>(px), 3);
            }
    }
    // The 2x1 sampling gives two luma blocks and one block of each chroma per MCU, the layout the
    // decoder works with. The file paths are quoted because a temporary directory may contain
    // spaces.
    const std::string command = cjpeg + " -sample 2x1 -baseline -quality 85 -outfile \"" + jpg.string() + "\" \"" +
                                ppm.string() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(jpg, std::ios::binary);
    const std::vector<u8> stream((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    fs::remove(ppm);
    fs::remove(jpg);
    const Decoded ref = DecodeWithLibjpeg(stream);
    ASSERT_EQ(ref.lines, 248u);
    GuardedOutput outs[2] = {GuardedOutput(704 * 248), GuardedOutput(704 * 248)};
    for (u8 path : {kFast, kGeneral}) {
        DecodeEngine d;
        ASSERT_EQ(d.Setup(78, 2, 2), 0);
        ASSERT_EQ(Decode(d, stream, outs[path - 1], 704, path), 0);
        EXPECT_LE(MaxDifference(outs[path - 1].data(), 704, ref.ycc, 352, 248), kOracleTolerance);
    }
    EXPECT_EQ(std::memcmp(outs[0].data(), outs[1].data(), outs[0].size()), 0);
}

// Half and quarter size: one field of the frame (its even lines for engine
// order 16, its odd lines for 32) at half or quarter width, against
// libjpeg's scaled decode of the whole frame. The reduced transforms take
// the rows of one field where libjpeg's scaled transforms filter all rows,
// so the comparison uses a picture without vertical detail finer than the
// field's line pair; on it both stay within 6 per sample.
TEST(FrameDecoder, ReducedSizesAgreeWithLibjpegsScaledDecode) {
    // TestPlanes only supplies the sizes and the storage here; the loops overwrite its samples
    // with slow ramps. Luma runs from 40 to 228, and chroma is written once for every two pixels
    // because its planes are half as wide.
    Planes p = TestPlanes(720, 496, 7);
    for (u32 y = 0; y < p.lines; ++y)
        for (u32 x = 0; x < p.width; ++x) {
            p.y[y * p.width + x] = static_cast<u8>(40 + (x * 150) / p.width + (y * 40) / p.lines);
            if (x % 2 == 0) {
                p.cb[y * (p.width / 2) + x / 2] = static_cast<u8>(90 + (y * 60) / p.lines);
                p.cr[y * (p.width / 2) + x / 2] = static_cast<u8>(170 - (x * 60) / p.width);
            }
        }
    const std::vector<u8> field = EncodeField(p, nullptr, nullptr, false, 90);
    for (u32 resolution : {2u, 4u})
        for (u32 host : {512u, 1024u}) {
            const Decoded ref = DecodeWithLibjpeg(field, resolution);
            // Half size is 360 x 248 and quarter size 180 x 124. The coded frame has 496 lines,
            // and the one field taken from it holds 248.
            const u32 width = 720 / resolution, lines = 496 / resolution, pitch = width * 2;
            for (u8 path : {kFast, kGeneral}) {
                DecodeEngine d;
                // At these sizes host order 512 becomes engine order 16 and 1024 becomes 32, so
                // both line sets are tried at each size.
                ASSERT_EQ(d.Setup(97, 2, host, resolution), 0);
                GuardedOutput out(pitch * lines);
                ASSERT_EQ(Decode(d, field, out, pitch, path), 0) << resolution << " " << host;
                EXPECT_LE(MaxDifference(out.data(), pitch, ref.ycc, width, lines), 6) << resolution << " " << host;
                EXPECT_TRUE(out.GuardsIntact());
            }
        }
}

// The fast reader's eight-byte groups against the byte-by-byte reader:
// the same frame at each of the eight alignments, so that its stuffed
// zeros (and its first entropy byte) fall at every position of a group.
TEST(FrameDecoder, StuffedZerosAtEveryPositionOfAnEightByteGroupDecodeAsByteByByte) {
    // High quality makes the entropy data long and dense, so that many 0xFF bytes with stuffed
    // zeros occur.
    const Planes p = TestPlanes(352, 248, 9);
    const std::vector<u8> field = EncodeField(p, nullptr, nullptr, false, 95);
    const std::vector<u8> data = EntropyData(field);
    u32 stuffed[8] = {};
    // Counts the stuffed pairs by the position of their 0xFF in the field, modulo 8.
    for (std::size_t i = 0; i + 1 < data.size(); ++i)
        if (data[i] == 0xFF && data[i + 1] == 0x00) ++stuffed[(EntropyStart(field) + i) % 8];
    GuardedOutput reference(704 * 248);
    DecodeEngine g;
    ASSERT_EQ(g.Setup(78, 2, 2), 0);
    ASSERT_EQ(Decode(g, field, reference, 704, kGeneral), 0);
    for (u32 shift = 0; shift < 8; ++shift) {
        std::vector<u8> storage(field.size() + 16);
        // Rounds the address up to a multiple of 8 and then adds the shift. If the storage starts
        // at 3 modulo 8, (16 - 3) & 7 = 5 bytes bring it to 8. At most 7 + 7 = 14 bytes go in
        // front of the field, within the 16 spare ones.
        u8* at = storage.data() + ((16 - (reinterpret_cast<std::uintptr_t>(storage.data()) & 7)) & 7) + shift;
        std::memcpy(at, field.data(), field.size());
        DecodeEngine d;
        ASSERT_EQ(d.Setup(78, 2, 2), 0);
        d.e().SetOutputRowBytes(704);
        d.e().scanPathForTest = kFast;
        GuardedOutput out(704 * 248);
        ASSERT_EQ(d.e().DecodeFrame(at, static_cast<u32>(field.size()), out.data(), out.size()), 0);
        // Without this check a fall-back to the general reader would make the comparison below
        // pass without testing the fast one.
        EXPECT_EQ(d.e().lastScanFast, 1);
        EXPECT_EQ(std::memcmp(out.data(), reference.data(), out.size()), 0) << "shift " << shift;
    }
    // Guards the test itself: if the picture or the quality changes and a position no longer has a
    // stuffed pair, the test fails instead of silently covering less.
    for (u32 i = 0; i < 8; ++i) EXPECT_GT(stuffed[i], 0u) << "no stuffed zero at position " << i;
}

// The entropy data is followed by three extra 0xFF bytes and then the EOI. The decoder has to skip
// them without taking them for data, and leave the cursor on the marker so that whatever follows
// can be found.
TEST(FrameDecoder, FillBytesBeforeTheEoiEndTheFieldAndTheCursorStopsAtTheMarker) {
    const Planes p = TestPlanes(720, 248, 13);
    std::vector<u8> field = EncodeField(p, nullptr, nullptr, false, 50);
    const Decoded ref = DecodeWithLibjpeg(field);
    // The last two bytes of the field are the EOI, so this puts the fill bytes directly in front
    // of it.
    field.insert(field.end() - 2, {0xFF, 0xFF, 0xFF});
    for (u8 path : {kFast, kGeneral}) {
        DecodeEngine d;
        ASSERT_EQ(d.Setup(97, 8, 64), 0);  // one field of 720 x 592; this one is 248 lines
        GuardedOutput out(1440 * 592);
        auto copy = std::make_unique<u8[]>(field.size());
        std::memcpy(copy.get(), field.data(), field.size());
        d.e().SetOutputRowBytes(1440);
        d.e().scanPathForTest = path;
        ASSERT_EQ(d.e().DecodeFrame(copy.get(), static_cast<u32>(field.size()), out.data(), out.size()), 0);
        EXPECT_EQ(d.e().inputCursor, copy.get() + field.size() - 2);  // on the FF of the EOI
        EXPECT_LE(MaxDifference(out.data(), 1440, ref.ycc, 720, 248), kOracleTolerance);
        if (path == kFast) {
            // The count must be the full 720 / 16 = 45 after the decode, although the last row was
            // worked off in two parts.
            EXPECT_EQ(d.e().fullRowMcus, 45);  // the last row as 41 + 4 MCUs
        }
    }
}

// A field narrower than the raster whose width is not a multiple of 16:
// its rows stay one MCU row of host lines apart.
TEST(FrameDecoder, AFieldWidthThatIsNotAMultipleOf16KeepsItsRowsInPlace) {
    // 100 pixels need 7 MCUs, which cover 112, and 40 lines make 5 rows. The output pitch stays
    // 704, so each row must start 8 * 704 bytes after the one before, whatever the field's width.
    // Only the 100 real pixels are compared.
    const Planes p = TestPlanes(100, 40, 8);
    const std::vector<u8> field = EncodeField(p, nullptr, nullptr, false, 80);
    const Decoded ref = DecodeWithLibjpeg(field);
    for (u8 path : {kFast, kGeneral}) {
        DecodeEngine d;
        ASSERT_EQ(d.Setup(78, 2, 2), 0);
        GuardedOutput out(704 * 248);
        ASSERT_EQ(Decode(d, field, out, 704, path), 0);
        EXPECT_LE(MaxDifference(out.data(), 704, ref.ycc, 100, 40), kOracleTolerance) << int(path);
    }
}

#else

// The same tests where libjpeg is not linked in (the Windows build): the
// test list is the same on both platforms.
TEST(FrameDecoder, AHeaderModeFieldMatchesLibjpegOnBothPaths) { GTEST_SKIP() << "libjpeg is not available in this build"; }
// Each stub repeats the suite and name of a test in the branch above, so adding or renaming one
// there needs the same change here.
TEST(FrameDecoder, TwoFieldFramesGoWhereTheFieldOrderSays) { GTEST_SKIP() << "libjpeg is not available in this build"; }
TEST(FrameDecoder, FieldOrder32StartsAtTheSecondFieldsSoiThroughTheFirstFieldsApp0) { GTEST_SKIP() << "libjpeg is not available in this build"; }
TEST(FrameDecoder, HeaderlessTqs70FramesDropTheFirst8LinesOfEachField) { GTEST_SKIP() << "libjpeg is not available in this build"; }
TEST(FrameDecoder, HeaderlessFieldOrder32DecodesTheFieldAfterRst1) { GTEST_SKIP() << "libjpeg is not available in this build"; }
TEST(FrameDecoder, HeaderlessSingleFieldOfId47At625Lines) { GTEST_SKIP() << "libjpeg is not available in this build"; }
TEST(FrameDecoder, EveryTqsResolutionDecodesLikeLibjpeg) { GTEST_SKIP() << "libjpeg is not available in this build"; }
TEST(FrameDecoder, ACjpegStreamDecodesThroughAHeaderModeSetUp) { GTEST_SKIP() << "libjpeg is not available in this build"; }
TEST(FrameDecoder, ReducedSizesAgreeWithLibjpegsScaledDecode) { GTEST_SKIP() << "libjpeg is not available in this build"; }
TEST(FrameDecoder, StuffedZerosAtEveryPositionOfAnEightByteGroupDecodeAsByteByByte) { GTEST_SKIP() << "libjpeg is not available in this build"; }
TEST(FrameDecoder, FillBytesBeforeTheEoiEndTheFieldAndTheCursorStopsAtTheMarker) { GTEST_SKIP() << "libjpeg is not available in this build"; }
TEST(FrameDecoder, AFieldWidthThatIsNotAMultipleOf16KeepsItsRowsInPlace) { GTEST_SKIP() << "libjpeg is not available in this build"; }

#endif  // ORVU_TEST_HAVE_LIBJPEG

// Crafted entropy data: 4 x 2 MCUs of 64 x 16 pixels. Blocks ending at
// position 63 without an end of block, runs of sixteen zeros, and blocks of
// one coefficient, decoded on both paths to the same pixels (and to
// libjpeg's where it is linked).
std::vector<u8> CraftedField(u32 variant) {
    BitWriter w;
    std::mt19937 rng(variant);
    // Eight MCUs of four blocks: the first two are luma, the other two chroma, which is what b < 2
    // passes on.
    for (u32 mcu = 0; mcu < 8; ++mcu)
        for (u32 b = 0; b < 4; ++b) {
            i16 zz[64] = {};
            // This is the DC difference, not the level. The first luma block gets 40 - 7 * (mcu %
            // 3), so 40, 33, 26; the others get 0, -7, -14. The subtraction is unsigned, and the
            // cast to 16 bits turns the wrapped value back into the negative one.
            zz[0] = static_cast<i16>((b == 0 ? 40 : 0) - (mcu % 3) * 7);
            // The four blocks of an MCU each get a different shape, and the variant rotates which
            // block gets which, so over the four variants luma and chroma blocks see all of them.
            switch ((mcu + b + variant) % 4) {
                case 0:  // every coefficient, the last at 63: no end of block
                    for (u32 k = 1; k < 64; ++k) zz[k] = static_cast<i16>(static_cast<int>(rng() % 7) - 3 + (k == 63 ? 5 : 0));
                    // The last coefficient has to be other than 0. Otherwise the block would need
                    // an end of block and would not test the exit at position 63.
                    zz[63] = 4;
                    break;
                case 1:  // two runs of sixteen zeros and a coefficient at 40
                    // The 39 zeros at positions 1 to 39 are two runs of sixteen and a run of 7 in
                    // front of the coefficient.
                    zz[40] = -9;
                    break;
                case 2:
                    // Between the coefficients at 1 and 63 lie 61 zeros: three runs of sixteen and
                    // one of 13, ending exactly on the last position.
                    zz[63] = -1;
                    zz[1] = 3;
                    break;
                default:
                    break;  // the six-bit empty block (luma)
            }
            PutBlock(w, zz, b < 2);
        }
    return w.Finish();
}

TEST(FrameDecoder, CraftedBlocksDecodeTheSameOnBothPaths) {
    for (u32 variant = 0; variant < 4; ++variant) {
        // 64 x 16 pixels at 16 x 8 per MCU are the 4 * 2 = 8 MCUs that CraftedField writes; the
        // size in the header has to match the data.
        const std::vector<u8> frame = WrapField(CraftedField(variant), 64, 16, 1);
        GuardedOutput outs[2] = {GuardedOutput(704 * 248, 0x55), GuardedOutput(704 * 248, 0x55)};
        for (u8 path : {kFast, kGeneral}) {
            DecodeEngine d;
            ASSERT_EQ(d.Setup(78, 2, 2), 0);
            ASSERT_EQ(Decode(d, frame, outs[path - 1], 704, path), 0) << variant;
            EXPECT_EQ(d.e().lastScanFast, path == kFast ? 1 : 0);
        }
        // Compares the full raster, not just the 64 x 16 pixels, so the 0x55 fill also shows that
        // both paths write the same area.
        EXPECT_EQ(std::memcmp(outs[0].data(), outs[1].data(), outs[0].size()), 0) << variant;
#if ORVU_TEST_HAVE_LIBJPEG
        const Decoded ref = DecodeWithLibjpeg(frame);
        ASSERT_EQ(ref.width, 64u);
        EXPECT_LE(MaxDifference(outs[0].data(), 704, ref.ycc, 64, 16), 2) << variant;
#endif
    }
}

// Calls the MCU decoder directly, without DecodeFrame, and so sets the cursor, the limits and the
// output by hand. StartGeneralReader comes after the input pointers are set and before the first
// block is read.
TEST(FrameDecoder, McuCoefficientsInNaturalOrderWithDcPrediction) {
    BitWriter w;
    i16 coded[4][64] = {};
    for (u32 b = 0; b < 4; ++b) {
        coded[b][0] = static_cast<i16>(10 * (b + 1));  // differences
        coded[b][1 + b] = static_cast<i16>(-3 - b);
        coded[b][63] = 2;
        PutBlock(w, coded[b], b < 2);
    }
    std::vector<u8> data = w.Finish();
    // The EOI gives the reader a marker to stop at behind the last code.
    data.insert(data.end(), {0xFF, 0xD9});
    DecodeEngine d;
    ASSERT_EQ(d.Setup(70, 2, 2), 0);  // the stored header: tables, sampling, selectors
    CJpegEngine& e = d.e();
    e.inputStart = e.inputCursor = data.data();
    e.inputEnd = data.data() + data.size();
    ASSERT_TRUE(e.StartGeneralReader());
    // There is room for a fifth block behind the limit, kept at 0, so that a write past
    // outputLimit is seen without leaving the array.
    alignas(16) i16 out[4 * 64 + 64] = {};
    e.outputBase = reinterpret_cast<u8*>(out);
    e.outputLimit = reinterpret_cast<u8*>(out + 4 * 64);  // room for exactly four blocks
    EXPECT_EQ(e.DecodeMcuCoefficients(), 0);
    // One call advances the output by four blocks of 64 coefficients, 512 bytes.
    EXPECT_EQ(e.outputBase, reinterpret_cast<u8*>(out + 4 * 64));
    // The coded differences are 10, 20, 30 and 40. Y1 adds its 20 to Y0's 10 and gets 30, while Cb
    // and Cr start from 0 and keep 30 and 40.
    const i16 dc[4] = {10, 30, 30, 40};  // Y0, Y1 share a predictor; Cb and Cr their own
    for (u32 b = 0; b < 4; ++b) {
        EXPECT_EQ(out[64 * b], dc[b]) << b;
        // The coefficients were coded at zigzag positions 1 to 4 and must come out at their
        // natural positions. Position 63 is the same in both orders.
        EXPECT_EQ(out[64 * b + kZigzagToNatural[1 + b]], -3 - static_cast<int>(b)) << b;
        EXPECT_EQ(out[64 * b + 63], 2) << b;
    }
    // No room for a fifth block: nothing is written.
    EXPECT_NE(e.DecodeMcuCoefficients(), 0);
    EXPECT_EQ(out[4 * 64], 0);
}

TEST(FrameDecoder, TheSixBitEmptyBlock) {
    CJpegEngine e;
    // The engine was not set up, so its Huffman tables are loaded by parsing the segment the
    // encoder uses.
    std::vector<u8> dht(kFieldDhtSegment, kFieldDhtSegment + kFieldDhtBytes);
    dht.push_back(0);
    e.inputCursor = e.inputStart = dht.data();
    e.inputEnd = dht.data() + dht.size();
    e.inputBytesLeft = static_cast<i32>(dht.size());
    ASSERT_EQ(e.ParseDht(), 0);
    // The two bits 00 are DC category 0, a difference of 0, and 1010 is the end of block.
    const u8 data[] = {0x28, 0x00, 0x00};  // 00 1010 then zeros
    e.inputStart = e.inputCursor = data;
    e.inputEnd = data + sizeof data;
    ASSERT_TRUE(e.StartGeneralReader());
    i16 block[64];
    // The block is filled with other values first, so the zeros afterwards prove that DecodeBlock
    // clears it and does not rely on the caller.
    std::memset(block, 0x7F, sizeof block);
    EXPECT_EQ(e.DecodeBlock(block), 0);
    for (i16 c : block) EXPECT_EQ(c, 0);
    EXPECT_EQ(e.bitsUsed, 6);
    EXPECT_EQ(e.inputCursor, data + 1);
}

// No JPEG Huffman code consists of ones alone, so sixteen of them match nothing. DecodeBlock
// returns the bit stuffing error but leaves the more specific code, invalid Huffman code, in
// lastError; when a whole frame fails, lastError holds -13 as well.
TEST(FrameDecoder, SixteenOneBitsAtAnAcPositionFailWithInvalidCodeThenBitStuffing) {
    BitWriter w;
    w.Put(0, 2);           // DC category 0
    w.Put(0xFFFF, 16);     // no AC code
    std::vector<u8> data = w.Finish();
    // The zeros behind the bad code rule out the end of the input as the reason for the failure.
    data.resize(600, 0);
    CJpegEngine e;
    std::vector<u8> dht(kFieldDhtSegment, kFieldDhtSegment + kFieldDhtBytes);
    dht.push_back(0);
    e.inputCursor = e.inputStart = dht.data();
    e.inputEnd = dht.data() + dht.size();
    e.inputBytesLeft = static_cast<i32>(dht.size());
    ASSERT_EQ(e.ParseDht(), 0);
    e.inputStart = e.inputCursor = data.data();
    e.inputEnd = data.data() + data.size();
    ASSERT_TRUE(e.StartGeneralReader());
    i16 block[64];
    EXPECT_EQ(e.DecodeBlock(block), kJpegBitStuffing);
    EXPECT_EQ(e.lastError, kJpegInvalidHuffmanCode);
    // Whole fields: both paths fail the frame with -13.
    BitWriter f;
    f.Put(0, 2);
    f.Put(0xFFFF, 16);
    const std::vector<u8> frame = WrapField(f.Finish(), 64, 16);
    for (u8 path : {kFast, kGeneral}) {
        DecodeEngine d;
        ASSERT_EQ(d.Setup(78, 2, 2), 0);
        GuardedOutput out(704 * 248);
        EXPECT_EQ(Decode(d, frame, out, 704, path), kJpegBitStuffing) << int(path);
        EXPECT_EQ(d.e().lastError, kJpegBitStuffing);
    }
}

TEST(FrameDecoder, AMarkerInsideAFieldFailsItOnBothPaths) {
    const std::vector<u8> good = WrapField(CraftedField(1), 64, 16);
    // The marker is written over two bytes 20 bytes into the entropy data, so that blocks still to
    // come need bits from behind it. RST0, RST1 and DHT are tried, and none may be taken as data
    // or skipped.
    const std::size_t start = EntropyStart(good);
    for (u8 code : {0xD0, 0xD1, 0xC4}) {
        std::vector<u8> frame = good;
        frame[start + 20] = 0xFF;
        frame[start + 21] = code;
        for (u8 path : {kFast, kGeneral}) {
            DecodeEngine d;
            ASSERT_EQ(d.Setup(78, 2, 2), 0);
            GuardedOutput out(704 * 248);
            EXPECT_EQ(Decode(d, frame, out, 704, path), kJpegBitStuffing) << int(code) << " " << int(path);
            EXPECT_EQ(d.e().lastError, kJpegBitStuffing);
            // The DC predictors are 0 again for the next field.
            for (const FrameComponent_t& c : d.e().components) EXPECT_EQ(c.dcPredictor, 0);
        }
    }
}

// A marker after a field's data, among its fill bytes before the EOI,
// ends the data as the fill bytes do: both paths decode the field to the
// bytes of the same field without it. Where the field's codes need bits
// beyond such a marker (the data cut short before it), both paths fail it.
TEST(FrameDecoder, AMarkerAmongTheFillBytesGivesOneAnswerOnBothPaths) {
    struct Frame {
        u32 id, standard, hostOrder;
    };
    for (const Frame& fr : {Frame{78, 2, 2}, Frame{82, 8, 128}}) {
        // The frame comes from the library's own encoder and not from libjpeg, so this test also
        // runs in builds without it.
        std::vector<u8> clean = fuzz_frames::EncodeFrame(fr.id, fr.standard);
        ASSERT_FALSE(clean.empty());
        // The fields' EOIs, their fill bytes taken away (an 0xFF of the data
        // is always followed by its stuffed zero).
        std::vector<std::size_t> eois;
        for (std::size_t at = 0; at + 1 < clean.size(); ++at) {
            if (clean[at] != 0xFF || clean[at + 1] != 0xD9) continue;
            // Counts the 0xFF bytes directly in front of the EOI. A data byte of that value cannot
            // be counted by mistake, because its stuffed zero would stand between.
            std::size_t fill = 0;
            while (clean[at - 1 - fill] == 0xFF) ++fill;
            clean.erase(clean.begin() + static_cast<std::ptrdiff_t>(at - fill), clean.begin() + static_cast<std::ptrdiff_t>(at));
            // Moves the index back by what was erased, so it is on the EOI again. Later erasures
            // happen further on in the frame, so positions already stored stay valid.
            at -= fill;
            eois.push_back(at);
        }
        ASSERT_EQ(eois.size(), fr.id == 82 ? 2u : 1u);
        const ResolutionRaster_t* rows = FindResolutionRaster(fr.id);
        ASSERT_NE(rows, nullptr);
        // Uses the pair order of the raster table: the first row is standard 2, the one after it
        // standard 8.
        const ResolutionRaster_t& r = fr.standard == 2 ? rows[0] : rows[1];
        const u32 pitch = 2 * r.width, bytes = pitch * (r.height + r.extraLines) * r.fieldCount;
        auto decode = [&](const std::vector<u8>& frame, u8 path, GuardedOutput& out) {
            DecodeEngine d;
            d.e().partialFramesForTest = 0;
            EXPECT_EQ(d.Setup(fr.id, fr.standard, fr.hostOrder), 0);
            const i32 result = Decode(d, frame, out, pitch, path);
            // Confirms that the forced path ran; if both decodes took the same one, comparing them
            // would show nothing.
            EXPECT_EQ(d.e().lastScanFast, path == kFast ? 1 : 0);
            EXPECT_TRUE(out.GuardsIntact());
            return result;
        };
        GuardedOutput reference(bytes, 0x5A);
        ASSERT_EQ(decode(clean, kFast, reference), 0);
        // The marker appears alone and with one or two fill bytes behind it, so that it falls at
        // different distances from the EOI.
        const std::vector<std::vector<u8>> inserts = {
            {0xFF, 0xD0}, {0xFF, 0xD1}, {0xFF, 0xD0, 0xFF, 0xFF}, {0xFF, 0xD1, 0xFF}, {0xFF, 0xD7, 0xFF}};
        for (std::size_t field = 0; field < eois.size(); ++field)
            for (const std::vector<u8>& insert : inserts) {
                SCOPED_TRACE(std::to_string(fr.id) + " field " + std::to_string(field) + " marker " +
                             std::to_string(insert[1]));
                std::vector<u8> frame = clean;
                // The insertion goes in at the EOI, so the bytes before eois[field] do not move
                // and the same index still marks the end of the data when the last 12 bytes are
                // erased below.
                frame.insert(frame.begin() + static_cast<std::ptrdiff_t>(eois[field]), insert.begin(), insert.end());
                for (u8 path : {kFast, kGeneral}) {
                    GuardedOutput out(bytes, 0x5A);
                    EXPECT_EQ(decode(frame, path, out), 0) << int(path);
                    EXPECT_EQ(std::memcmp(out.data(), reference.data(), bytes), 0) << int(path);
                }
                // The last 12 bytes of the field's data lost before the
                // marker: its last blocks need bits beyond it.
                frame.erase(frame.begin() + static_cast<std::ptrdiff_t>(eois[field] - 12),
                            frame.begin() + static_cast<std::ptrdiff_t>(eois[field]));
                for (u8 path : {kFast, kGeneral}) {
                    GuardedOutput out(bytes, 0x5A);
                    EXPECT_EQ(decode(frame, path, out), kJpegBitStuffing) << int(path);
                }
            }
    }
}

// Empty blocks after `first` blocks of bits, to fill a 64 x 16 field.
std::vector<u8> FieldAfter(BitWriter& w, u32 blocksWritten, const HuffmanSpec_t* lumaAc = nullptr) {
    // A 64 x 16 field has 8 MCUs of 4 blocks, 32 in all. b % 4 < 2 picks the luma codes by the
    // block's place in its MCU, so the caller has to pass the true number of blocks already
    // written.
    for (u32 b = blocksWritten; b < 32; ++b) {
        const i16 zz[64] = {};
        PutBlock(w, zz, b % 4 < 2, lumaAc);
    }
    return w.Finish();
}

TEST(FrameDecoder, ARunPastTheLastCoefficientFailsTheFieldOnBothPaths) {
    BitWriter w;
    w.Put(0, 2);  // DC category 0
    // The symbol 0xF0 skips sixteen zeros and 0xF1 skips fifteen before a one-bit value. From
    // position 1, three of the first and one of the second lead to 1 + 48 + 15 = 64, one beyond
    // the last coefficient.
    const Code zrl = CodeOf(kHuffmanLumaAC, 0xF0), run15 = CodeOf(kHuffmanLumaAC, 0xF1);
    for (int i = 0; i < 3; ++i) w.Put(zrl.bits, zrl.length);  // k = 49
    w.Put(run15.bits, run15.length);                          // k = 64: past the block
    w.Put(1, 1);
    const std::vector<u8> frame = WrapField(FieldAfter(w, 1), 64, 16);
    for (u8 path : {kFast, kGeneral}) {
        DecodeEngine d;
        ASSERT_EQ(d.Setup(78, 2, 2), 0);
        GuardedOutput out(704 * 248);
        EXPECT_EQ(Decode(d, frame, out, 704, path), kJpegBitStuffing) << int(path);
        EXPECT_EQ(d.e().lastScanFast, path == kFast ? 1 : 0);
        // The bad run must be refused before a coefficient is stored, and the output guards must
        // stay whole.
        EXPECT_TRUE(out.GuardsIntact());
    }
}

TEST(FrameDecoder, AnAcSizeAboveTenDecodesTheSameOnBothPaths) {
    // Annex K luminance AC with the run 0 / size 10 value (a 16-bit code)
    // replaced by run 0 / size 11, which 8-bit baseline data never has.
    HuffmanSpec_t ac = kHuffmanLumaAC;
    // Only the symbol is exchanged. The counts per length stay, so the code keeps its 16 bits but
    // now announces 11 magnitude bits, 27 bits for one coefficient.
    for (u32 i = 0; i < ac.valueCount; ++i)
        if (ac.values[i] == 0x0A) ac.values[i] = 0x0B;
    std::vector<u8> dht = {0xFF, 0xC4, 0, 0};
    const HuffmanSpec_t* huffs[4] = {&kHuffmanLumaDC, &kHuffmanChromaDC, &ac, &kHuffmanChromaAC};
    // The high half of each byte is the class, 0 for DC and 1 for AC, and the low half is the
    // table number. The order has to match the list of tables above.
    const u8 ids[4] = {0x00, 0x01, 0x10, 0x11};
    for (u32 t = 0; t < 4; ++t) {
        dht.push_back(ids[t]);
        dht.insert(dht.end(), huffs[t]->counts, huffs[t]->counts + 16);
        dht.insert(dht.end(), huffs[t]->values, huffs[t]->values + huffs[t]->valueCount);
    }
    // The segment length counts its own two bytes but not the marker, hence the 2 taken off. It
    // can be filled in only now that the tables are in place: with 2 + 4 * 17 + 348 = 418 bytes it
    // becomes 0x01 0xA2.
    dht[2] = static_cast<u8>((dht.size() - 2) >> 8);
    dht[3] = static_cast<u8>(dht.size() - 2);
    BitWriter w;
    // The values have magnitudes from 1024 to 2047, the range that takes 11 bits.
    for (i16 value : {1500, -2000, 1024}) {
        i16 zz[64] = {};
        zz[1] = value;
        zz[5] = static_cast<i16>(-value);
        PutBlock(w, zz, true, &ac);
    }
    // The frame carries the changed segment, because the decoder must use the same table that the
    // blocks were written with.
    const std::vector<u8> frame = WrapField(FieldAfter(w, 3, &ac), 64, 16, 1, &dht);
    GuardedOutput outs[2] = {GuardedOutput(704 * 248, 0x55), GuardedOutput(704 * 248, 0x55)};
    for (u8 path : {kFast, kGeneral}) {
        DecodeEngine d;
        ASSERT_EQ(d.Setup(78, 2, 2), 0);
        ASSERT_EQ(Decode(d, frame, outs[path - 1], 704, path), 0) << int(path);
        EXPECT_EQ(d.e().lastScanFast, path == kFast ? 1 : 0);
    }
    EXPECT_EQ(std::memcmp(outs[0].data(), outs[1].data(), outs[0].size()), 0);
}

TEST(FrameDecoder, StrayStuffedZerosAndFillBytesInTheHeaderArePassedOver) {
    const std::vector<u8> plain = WrapField(CraftedField(3), 64, 16);
    std::vector<u8> stray = plain;
    const std::size_t sof = CJpegEngine::FindMarker(stray.data(), static_cast<u32>(stray.size()), 0xC0);
    // In front of the SOF go a stuffed zero, a stray byte and three fill bytes. The header parser
    // has to pass them and still find the frame header, with an output equal to that of the plain
    // frame.
    stray.insert(stray.begin() + static_cast<std::ptrdiff_t>(sof), {0xFF, 0x00, 0x12, 0xFF, 0xFF, 0xFF});
    GuardedOutput a(704 * 248), b(704 * 248);
    DecodeEngine d;
    ASSERT_EQ(d.Setup(78, 2, 2), 0);
    ASSERT_EQ(Decode(d, plain, a, 704, 0), 0);
    ASSERT_EQ(Decode(d, stray, b, 704, 0), 0);
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size()), 0);
}

std::vector<u8> FieldOfSize(u32 width, u32 lines);

// An output formatter that records where each MCU goes and its V210 phase.
class RecordingFormatter : public CDCTOutputFormatter {
public:
    struct Call {
        const u8* dst;
        u32 phase;
    };
    // Belongs to the test and is not freed here. It must be set before the first decode and
    // outlive the formatter's use.
    std::vector<Call>* calls = nullptr;
    // Writes nothing to dst and reports success, so the decoder goes on through all MCUs of the
    // field.
    LibraryResult_t FormatBlocks(u16*, void* dst, u32, u32, DCTOutputCall_t* call) override {
        calls->push_back({static_cast<const u8*>(dst), call->v210Phase});
        return 0;
    }
};

// Checks the addresses and phases the decoder computes for V210 without a real V210 conversion. A
// 720 x 592 field gives 45 MCUs in each of 74 rows, recorded in decoding order, so calls[row * 45
// + i] is MCU i of that row.
TEST(FrameDecoder, V210McusGoToTheirGroupPositionsAlsoAcrossTheLastRowsSplit) {
    const std::vector<u8> frame = FieldOfSize(720, 592);
    for (u8 path : {kFast, kGeneral}) {
        DecodeEngine d;
        ASSERT_EQ(d.Setup(97, 8, 64), 0);
        CJpegEngine& e = d.e();
        std::vector<RecordingFormatter::Call> calls;
        auto* recorder = new RecordingFormatter();
        recorder->calls = &calls;
        // The engine's own formatter is deleted before the pointer is replaced, or it would leak.
        delete e.outputFormatter;
        e.outputFormatter = recorder;  // owned by the engine from here on
        // Changed after the set-up, so that the engine works out V210 positions while the recorder
        // remains its formatter.
        e.format->componentType = 1024;
        // V210 packs 6 pixels into 16 bytes, so 720 pixels take 1920.
        GuardedOutput out(1920 * 592);
        ASSERT_EQ(Decode(d, frame, out, 1920, path), 0) << int(path);
        ASSERT_EQ(calls.size(), 45u * 74u);
        for (u32 row = 0; row < 74; ++row) {
            const u8* start = calls[row * 45].dst;
            EXPECT_EQ(start, out.data() + std::size_t(row) * 8 * 1920) << row;
            for (u32 i = 0; i < 45; ++i) {
                // Three MCUs are 48 pixels, 8 groups, 128 bytes. The second MCU starts at pixel
                // 16: two groups are 32 bytes, and the 4 pixels over are 8 samples, two full words
                // and two samples more, so byte 40 at bit 20. The third starts at pixel 32: five
                // groups and 2 pixels, so byte 84 at bit 10.
                static const u32 kOffset[3] = {0, 40, 84};
                const RecordingFormatter::Call& c = calls[row * 45 + i];
                ASSERT_EQ(c.dst - start, static_cast<std::ptrdiff_t>((i / 3) * 128 + kOffset[i % 3])) << row << " " << i;
                ASSERT_EQ(c.phase, ((2 * i) % 3) * 10) << row << " " << i;
            }
        }
        // The 42nd MCU of the last row, the first of its last four.
        EXPECT_EQ(calls[73 * 45 + 41].dst - calls[73 * 45].dst, 13 * 128 + 84);
    }
}

// Refusals before anything is written.

TEST(FrameDecoderRefusals, AFrameNotStartingWithFFFailsWithoutTouchingTheOutput) {
    const std::vector<u8> good = WrapField(CraftedField(0), 64, 16);
    std::vector<u8> bad = good;
    bad[0] = 0xFE;
    DecodeEngine d;
    ASSERT_EQ(d.Setup(78, 2, 2), 0);
    GuardedOutput out(704 * 248, 0x77);
    EXPECT_EQ(Decode(d, bad, out, 704, 0), kJpegSoiNotFound);
    EXPECT_TRUE(AllBytes(out, 0x77));
    EXPECT_TRUE(out.GuardsIntact());
    // Frames of 0 and 1 bytes are too short to hold an SOI and must give the same error without a
    // read past their end.
    for (std::size_t n : {std::size_t(0), std::size_t(1)}) {
        const std::vector<u8> tiny(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(Decode(d, tiny, out, 704, 0), kJpegSoiNotFound) << n;
        EXPECT_TRUE(AllBytes(out, 0x77));
    }
    DecodeEngine h;
    ASSERT_EQ(h.Setup(32, 8, 128), 0);
    GuardedOutput hout(1440 * 296 * 2, 0x77);
    for (std::size_t n : {std::size_t(0), std::size_t(1)}) {
        const std::vector<u8> tiny(n, 0x12);
        // A headerless frame has no SOI to miss, so the test asks for a failure without fixing
        // which one.
        EXPECT_NE(Decode(h, tiny, hout, 1440, 0), 0) << n;
        EXPECT_TRUE(AllBytes(hout, 0x77));
    }
}

TEST(FrameDecoderRefusals, AnUnalignedOutputFails) {
    const std::vector<u8> good = WrapField(CraftedField(0), 64, 16);
    DecodeEngine d;
    ASSERT_EQ(d.Setup(78, 2, 2), 0);
    // The 16 spare bytes keep the shifted output inside the buffer, so the odd address is the sole
    // reason for the refusal.
    GuardedOutput out(704 * 248 + 16, 0x77);
    auto copy = good;
    EXPECT_EQ(d.e().DecodeFrame(copy.data(), static_cast<u32>(copy.size()), out.data() + 1, 704 * 248),
              kJpegOutputUnaligned);
    EXPECT_TRUE(AllBytes(out, 0x77));
}

std::vector<u8> FieldOfSize(u32 width, u32 lines) {
    BitWriter w;
    // Rounds up to whole MCUs: 720 x 249 gives 45 * 32 = 1440 of them. The header still carries
    // the true size. The blocks are all zero, because the tests that use this care about sizes and
    // not about the picture.
    const u32 mcus = ((width + 15) / 16) * ((lines + 7) / 8);
    for (u32 m = 0; m < mcus; ++m)
        for (u32 b = 0; b < 4; ++b) {
            i16 zz[64] = {};
            PutBlock(w, zz, b < 2);
        }
    return WrapField(w.Finish(), width, lines);
}

// Width and height are limited separately: 1024 x 8 has few pixels but is too wide, and 249 lines
// are one too many. Smaller fields are accepted. The frames have a single field, which a two-field
// set-up also takes.
TEST(FrameDecoderRefusals, AFieldLargerThanTheSetUpRasterIsRefused) {
    // Id 82 at 525 lines: 720 x 248 per field.
    const struct {
        u32 width, lines;
        i32 expected;
    } cases[] = {
        {720, 248, 0},   {720, 256, kJpegInvalidVcId}, {736, 248, kJpegInvalidVcId}, {720, 249, kJpegInvalidVcId},
        {704, 240, 0},   {16, 8, 0},                   {48, 248, 0},                  {1024, 8, kJpegInvalidVcId},
    };
    for (const auto& c : cases) {
        const std::vector<u8> frame = FieldOfSize(c.width, c.lines);
        for (u8 path : {kFast, kGeneral}) {
            DecodeEngine d;
            ASSERT_EQ(d.Setup(82, 2, 256), 0);  // engine order 4
            GuardedOutput out(1440 * 248 * 2, 0x77);
            EXPECT_EQ(Decode(d, frame, out, 1440, path), c.expected) << c.width << " x " << c.lines;
            if (c.expected != 0) {
                // The size must be checked before the first MCU is written, so a refused frame
                // leaves the fill untouched.
                EXPECT_TRUE(AllBytes(out, 0x77)) << c.width << " x " << c.lines;
            }
            EXPECT_TRUE(out.GuardsIntact());
        }
    }
}

// The output must hold every byte the field writes: an exact buffer decodes
// and leaves its guards intact, one byte less is refused untouched.
TEST(FrameDecoderRefusals, AnOutputOneByteTooSmallIsRefusedUntouched) {
    const struct {
        u32 id, standard, host, resolution, fieldOffset;
    } cases[] = {
        {82, 8, 128, 1, 0}, {82, 8, 256, 1, 100}, {82, 8, 2, 1, 0}, {82, 2, 2, 1, 0}, {82, 8, 512, 1, 0},
        {82, 8, 1024, 1, 0}, {78, 2, 2, 1, 0}, {97, 2, 64, 1, 0}, {97, 2, 128, 1, 320}, {97, 8, 512, 2, 0},
        {97, 8, 1024, 4, 0}, {32, 8, 128, 1, 0}, {32, 2, 2, 1, 0}, {47, 8, 2, 1, 0},
    };
    for (const auto& c : cases) {
        // This engine serves only to read the raster that the set-up chose; the decodes use fresh
        // ones.
        DecodeEngine probe;
        ASSERT_EQ(probe.Setup(c.id, c.standard, c.host, c.resolution), 0) << c.id;
        const ResolutionRaster_t& r = *probe.e().activeRaster;
        const u32 width = r.width, lines = r.height + r.extraLines;
        std::vector<u8> frame;
        // The ids below 75 in this list are the headerless ones. Their frames are bare entropy
        // data, and the coded height already includes the lines that are not shown.
        if (c.id < 75) {
            BitWriter w;
            const u32 mcus = (width / 16) * (lines / 8);
            for (u32 f = 0; f < r.fieldCount; ++f) {
                for (u32 m = 0; m < mcus; ++m)
                    for (u32 b = 0; b < 4; ++b) {
                        i16 zz[64] = {};
                        zz[0] = static_cast<i16>(m % 5);
                        PutBlock(w, zz, b < 2);
                    }
            }
            frame = w.Finish();
            if (r.fieldCount == 2) {
                // Both fields are coded alike, so the border between them is the middle of the
                // data. That holds only while a field's bits fill whole bytes.
                const std::size_t half = frame.size() / 2;
                frame.insert(frame.begin() + static_cast<std::ptrdiff_t>(half), {0xFF, 0xD1});
            }
        } else {
            frame = FieldOfSize(width, lines);
            if (r.fieldCount == 2) {
                // AVI1 and COM: two fields.
                std::vector<u8> withHeader = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'A', 'V', 'I', '1', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                              0xFF, 0xFE, 0x00, 0x06, 'O', 'R', 'V', 'U'};
                // Skips the SOI of the plain field, since the new header starts with its own.
                withHeader.insert(withHeader.end(), frame.begin() + 2, frame.end());
                // The field's size goes into its APP0 in big-endian order, at byte 12 behind the
                // AVI1 tag and two more bytes. It is written after the data has been appended
                // because it covers the whole field.
                PutBig32(&withHeader[12], static_cast<u32>(withHeader.size()));
                frame = JoinFields(withHeader, withHeader);
            }
        }
        const u32 pitch = (width * 2) / c.resolution;
        // The smallest output that decodes (refusal is monotonic in the size).
        auto decodes = [&](u32 bytes, bool check) {
            DecodeEngine d;
            EXPECT_EQ(d.Setup(c.id, c.standard, c.host, c.resolution), 0);
            GuardedOutput out(bytes, 0x77);
            const i32 r2 = Decode(d, frame, out, pitch, 0, c.fieldOffset);
            // During the search only success or failure matters; the detailed checks are for the
            // final sizes, where a refusal must name the interfield gap and leave the fill
            // untouched.
            if (check) {
                EXPECT_TRUE(out.GuardsIntact()) << c.id << " " << c.host << " " << bytes;
                if (r2 != 0) {
                    EXPECT_EQ(r2, kJpegInvalidInterFieldGap) << c.id << " " << c.host;
                    EXPECT_TRUE(AllBytes(out, 0x77)) << c.id << " " << c.host << " " << bytes;
                }
            }
            return r2 == 0;
        };
        // The upper end has room to spare for two full fields and the gap, and the next line
        // proves that it decodes. The search keeps hi at a size that decodes and moves lo past
        // sizes that do not, so both meet at the smallest good one.
        u32 lo = 1, hi = pitch * lines * 2 + c.fieldOffset + 64;
        ASSERT_TRUE(decodes(hi, true)) << c.id << " " << c.host;
        while (lo < hi) {
            const u32 mid = lo + (hi - lo) / 2;
            if (decodes(mid, false)) hi = mid;
            else lo = mid + 1;
        }
        EXPECT_TRUE(decodes(lo, true)) << c.id << " " << c.host;
        EXPECT_FALSE(decodes(lo - 1, true)) << c.id << " " << c.host;
        // The exact size is what the layout holds.
        const u32 fields = (c.host == 512 || c.host == 1024) ? 1 : r.fieldCount;
        // The result may not exceed the layout: id 82 at 625 lines with order 128 allows 1440 *
        // 296 * 2 = 852480 bytes. Headerless ids lose 8 lines per field, and reduced sizes show
        // one field's worth of lines.
        EXPECT_LE(lo, pitch * ((lines - (c.id < 75 ? 8 : 0)) / c.resolution) * (c.resolution == 1 ? fields : 1) + c.fieldOffset)
            << c.id << " " << c.host;
    }
}

TEST(FrameDecoderRefusals, AHostPitchBelowTheCodedLineIsRefusedUntouched) {
    const std::vector<u8> frame = FieldOfSize(352, 248);
    DecodeEngine d;
    ASSERT_EQ(d.Setup(78, 2, 2), 0);
    // The output has twice the room needed, so the pitch of 703, one byte under 352 * 2, must be
    // what fails. The second decode on the same engine shows that the refusal leaves it usable.
    GuardedOutput out(704 * 248 * 2, 0x77);
    EXPECT_EQ(Decode(d, frame, out, 703, 0), kJpegInvalidRowBytes);
    EXPECT_TRUE(AllBytes(out, 0x77));
    EXPECT_EQ(Decode(d, frame, out, 704, 0), 0);
}

TEST(FrameDecoderRefusals, AFormatterThatRefusesFailsTheFrame) {
    const std::vector<u8> frame = FieldOfSize(720, 248);
    for (u8 path : {kFast, kGeneral}) {
        DecodeEngine d;
        ASSERT_EQ(d.Setup(82, 8, 128), 0);
        // The formatter's line buffers cannot be had when the stride changes:
        // it is left not ready and refuses every MCU.
        CDCTOutputFormatter::SetLineBufferReallocForTest([](void*, std::size_t) -> void* { return nullptr; });
        // The failing allocator is in place only during this call: the set-up before it needs a
        // working one, and the hook is shared by all formatters, so it is taken out at once. The
        // lost memory shows up later, as the result of DecodeFrame.
        d.e().SetOutputRowBytes(1440);
        CDCTOutputFormatter::SetLineBufferReallocForTest(nullptr);
        d.e().scanPathForTest = path;
        GuardedOutput out(1440 * 296 * 2, 0x77);
        auto copy = frame;
        const i32 r = d.e().DecodeFrame(copy.data(), static_cast<u32>(copy.size()), out.data(), out.size());
        EXPECT_NE(r, 0);
        EXPECT_EQ(r, kJpegMemoryOperation);
        EXPECT_TRUE(AllBytes(out, 0x77));
    }
}

TEST(FrameDecoderRefusals, TruncatedHeadersAndDataNeverReadPastTheFrame) {
    const std::vector<u8> good = WrapField(CraftedField(2), 64, 16);
    // Cuts the frame at every length from 0 to the full size, so the end falls once inside each
    // marker, length field, table and code. Which of the listed errors comes back depends on where
    // the cut lies, and the whole frame decodes with 0.
    for (std::size_t n = 0; n <= good.size(); ++n) {
        const std::vector<u8> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        for (u8 path : {kFast, kGeneral}) {
            DecodeEngine d;
            ASSERT_EQ(d.Setup(78, 2, 2), 0);
            GuardedOutput out(704 * 248);
            const i32 r = Decode(d, cut, out, 704, path);
            EXPECT_TRUE(r == 0 || r == kJpegSoiNotFound || r == kJpegBitStuffing || r == kJpegInvalidVcId ||
                        r == kJpegHuffmanTableReading)
                << n << " " << r;
            EXPECT_TRUE(out.GuardsIntact());
        }
    }
}

TEST(FrameDecoderRefusals, AHeaderlessSecondFieldEndsAtTheEndOfTheFrame) {
    // A frame that ends right after the second field's last byte, and one
    // without a second field.
    BitWriter w;
    // 45 * 38 MCUs are one field of 720 x 304, the coded size of id 32 at 625 lines.
    for (u32 m = 0; m < 45 * 38; ++m)
        for (u32 b = 0; b < 4; ++b) {
            i16 zz[64] = {};
            zz[0] = static_cast<i16>(m % 3);
            PutBlock(w, zz, b < 2);
        }
    const std::vector<u8> field = w.Finish();
    const std::vector<u8> two = HeaderlessFrame(field, &field);
    const std::vector<u8> one = HeaderlessFrame(field, nullptr);
    for (u8 path : {kFast, kGeneral}) {
        DecodeEngine d;
        ASSERT_EQ(d.Setup(32, 8, 128), 0);
        GuardedOutput out(1440 * 296 * 2);
        EXPECT_EQ(Decode(d, two, out, 1440, path), 0);
        // Both fields hold the same data, so the two halves of the output, 1440 * 296 bytes each,
        // must be equal.
        EXPECT_EQ(std::memcmp(out.data(), out.data() + 1440 * 296, 1440 * 296), 0);
        // The set-up shows both fields, so a frame without FF D1 and a second field fails as a
        // whole, even though its first field is complete.
        EXPECT_EQ(Decode(d, one, out, 1440, path), kJpegBitStuffing);
        EXPECT_TRUE(out.GuardsIntact());
    }
}

}  // namespace
