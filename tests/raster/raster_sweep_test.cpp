// Every coded raster of the capability records with every accepted host
// format, field order and raster geometry, on encode and on decode: set-up,
// TransformIn and TransformOut stay inside the host buffer (guard bytes on
// both sides, exact sizes, so the sanitizer build sees any access beyond)
// and inside the coded raster of the work buffer; a host buffer one byte too
// small is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "formats/accepted_formats.h"
#include "resizing_rig.h"

using namespace raster_test;

namespace {

// Chroma subsampling has no field here because the sweep derives it from colorSpace: 4 when
// colorSpace is 2, otherwise 1.
struct Layout {
    u32 colorSpace, order, type;
};
// One of each sample type and component order (Rec. 709 maps as Rec. 601).
const Layout kLayouts[] = {
    {4, 2, 1}, {4, 1, 1}, {4, 2, 8}, {8, 1, 8}, {4, 2, 64}, {8, 2, 1024},
    {2, 4, 1}, {2, 8, 1}, {2, 8, 16}, {2, 4, 8},
};
// Single-bit values from 1 to 1024. The full list is tried against each raster, and Accepted drops
// the orders that do not fit.
const u32 kFieldOrders[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024};

// Asks the product's own format check, so the sweep follows whatever that check accepts. Fields
// not assigned here stay zero through the value initialisation; component range and line
// orientation are held at 1 and are not swept.
bool Accepted(const Layout& l, u32 resolution, u32 standard, u32 order, u32 geometry) {
    UncompressedFormat_t f{};
    f.colorSpace = l.colorSpace;
    f.componentOrder = l.order;
    f.chromaSubSampling = l.colorSpace == 2 ? 4 : 1;
    f.resolution = resolution;
    f.signalStandard = standard;
    f.componentType = l.type;
    f.componentRange = 1;
    f.fieldOrder = order;
    f.lineOrientation = 1;
    f.rasterGeometry = geometry;
    return IsAcceptedUncompressedFormat(f);
}

// The bytes the host buffer of one frame must hold for the set-up made.
u64 HostBytes(TestTransmogrifier& t, const Layout& l, CodecOperation_t op) {
    // With the converter active the size is worked out from the line buffer, counted as two bytes
    // per pixel. For width 720 and a line buffer of 699840 bytes, rows is 699840 / 1440 = 486, and
    // an RGB host of type 1 then needs 720 * 486 * 4 = 1399680 bytes, or twice that for another
    // type.
    if (t.converterActive) {
        const u64 lb = t.lineBufferSize;
        const u64 width = t.hostRaster.width;
        const u64 rows = lb / (2 * width);
        const u32 type = l.type;
        if (t.convertToRgb) return width * rows * 4 * (type == 1 ? 1 : 2);
        // Each started group of 48 pixels takes 128 bytes, so the division must round up before
        // the multiplication. Width 720 gives 15 groups and 1920 bytes a row; width 1280 gives 27
        // groups and 3456 bytes.
        if (type == 1024) return rows * ((width + 47) / 48 * 128);
        // Five quarters of the line buffer, or 2.5 bytes per pixel: a 1440-byte line becomes 1800.
        // On decode the same type falls through to the doubled size below.
        if (type == 64 && op == CodecOperation_Encode) return lb + lb / 4;
        return 2 * lb;
    }
    // Without the converter this function also changes the transmogrifier: row bytes and field
    // offset are stored in it before RequiredHostBytes is asked. It therefore has to run after a
    // successful set-up, which supplies hostRaster, and before the first transform.
    t.hostRowBytes =
        CTransmogrifier::ComputeRowBytes(t.hostRaster.width, l.colorSpace, l.type, l.order);
    t.hostFieldOffset = 0;
    return t.RequiredHostBytes();
}

// The name becomes the suffix of the gtest name, so it has to be unique within the suite and hold
// only letters, digits and underscores.
struct Shape {
    CompInfo_t record;
    std::string name;
};

// Reduces the capability table to one record per distinct raster, keeping the first of each group.
// Records that differ only in a field not compared here are swept once, so a new field that
// affects the raster has to join the comparison. The family is compared by its text, not by its
// pointer.
std::vector<Shape> Shapes() {
    std::vector<Shape> shapes;
    for (const CompInfo_t& r : CompInfoTable) {
        bool seen = false;
        for (const Shape& s : shapes) {
            const CompInfo_t& o = s.record;
            if (o.signalStandard == r.signalStandard && o.bufferWidth == r.bufferWidth &&
                o.bufferHeight == r.bufferHeight && o.fieldCount == r.fieldCount &&
                o.frameLayout == r.frameLayout && o.firstStoredLine1 == r.firstStoredLine1 &&
                o.firstStoredLine2 == r.firstStoredLine2 && std::strcmp(o.family, r.family) == 0)
                seen = true;
        }
        // Two kept records with the same vcId and signal standard would get the same name, which
        // gtest rejects.
        if (!seen)
            shapes.push_back({r, std::to_string(r.vcId) + "_" + std::to_string(u32(r.signalStandard))});
    }
    return shapes;
}

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Shape.
// Without it a failing parameter would be printed as raw bytes.
void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

class RasterSweep : public testing::TestWithParam<Shape> {};

// Must differ from the 0x41 used as coded data on decode, or a copy that runs into the tail would
// go unnoticed.
constexpr u8 kWorkGuard = 0x5C;

}  // namespace

TEST_P(RasterSweep, StaysInsideTheBuffers) {
    const CompInfo_t& record = GetParam().record;
    const u32 standard = record.signalStandard;
    u32 frames = 0;
    for (const Layout& l : kLayouts)
        for (u32 resolution : {1u, 2u, 4u})
            for (u32 order : kFieldOrders)
                for (u32 geometry : {1u, 2u, 4u})
                    for (CodecOperation_t op : {CodecOperation_Encode, CodecOperation_Decode}) {
                        if (!Accepted(l, resolution, standard, order, geometry)) continue;
                        SCOPED_TRACE(testing::Message()
                                     << "layout " << l.colorSpace << "/" << l.order << "/" << l.type
                                     << " size " << resolution << " order " << order << " geometry "
                                     << geometry << " op " << op);
                        // A new rig for each combination keeps state of an earlier set-up out of
                        // the next one.
                        Rig rig;
                        HostFormat f;
                        f.colorSpace = l.colorSpace;
                        f.componentOrder = l.order;
                        f.chromaSubSampling = l.colorSpace == 2 ? 4 : 1;
                        f.componentType = l.type;
                        f.resolution = resolution;
                        f.signalStandard = standard;
                        f.fieldOrder = order;
                        f.rasterGeometry = geometry;
                        const u32 r = rig.SetUp(record, f, op);
                        if (r != 0) {
                            // A one-field 720-pixel raster of one field per
                            // frame decodes into 8-bit YCbCr for an RGB host:
                            // a routine pair without the converter step is
                            // refused with 23.
                            const bool ycbcrIntoRgb = op == CodecOperation_Decode && l.colorSpace == 2 &&
                                                      geometry != 4 && record.bufferWidth == 720 &&
                                                      record.fieldCount == 1 &&
                                                      record.frameLayout == DF_FrameLayout_SingleField;
                            // The expected value follows r, so in the case above both 23 and 16
                            // pass; in the others a refusal must be exactly 16.
                            EXPECT_EQ(r, ycbcrIntoRgb && r == 23 ? 23u : 16u);
                            continue;
                        }
                        // Geometry 4 gets a flat 4096 bytes in place of a size computed from the
                        // raster. With no exact minimum to undercut, the pass with one byte less
                        // is skipped for it.
                        const bool passThrough = geometry == 4;
                        const u64 size = passThrough ? 4096 : HostBytes(rig.t, l, op);
                        ASSERT_GT(size, 0u);
                        // The last 256 bytes serve as the guard zone, so the checks below count on
                        // a work buffer, where there is one, of at least that size.
                        const u64 workSize = rig.t.workBufferSize;
                        // Both passes use the same set-up; only the host frame, its wrapper and
                        // the intermediate buffer are replaced.
                        for (u64 shortBy : {u64(0), u64(1)}) {
                            if (passThrough && shortBy != 0) continue;
                            GuardedBuffer frame(size_t(size - shortBy), 0x3A);
                            rig.hostBuffer.Reset(
                                rig.h.NewMemoryBuffer(frame.data(), u32(frame.size()), 0, 0));
                            rig.hostBuffer->SetTypedProperty(BDA_A6D702CF, tlkTrue);
                            rig.mid.Reset(rig.h.NewBuffer());
                            if (rig.t.workBuffer != nullptr)
                                std::memset(rig.t.workBuffer, kWorkGuard, size_t(workSize));
                            const u32 in = rig.In();
                            u32 out = 0;
                            // The fill stops 256 bytes before the end so that the test's own write
                            // leaves the guard zone alone. After a refused TransformIn,
                            // TransformOut is not called and out stays 0.
                            if (in == 0 && op == CodecOperation_Decode) {
                                // What the engine writes: the coded raster.
                                if (rig.t.workBuffer != nullptr)
                                    std::memset(rig.t.workBuffer, 0x41, size_t(workSize - 256));
                                out = rig.Out();
                            }
                            // Checked for the short buffer too: a refusal must not come after a
                            // write past the end.
                            EXPECT_TRUE(frame.GuardsIntact());
                            if (rig.t.workBuffer != nullptr) {
                                for (u64 i = workSize - 256; i < workSize; ++i)
                                    ASSERT_EQ(rig.t.workBuffer[i], kWorkGuard) << "work buffer byte " << i;
                            }
                            if (shortBy == 0) {
                                EXPECT_EQ(in, 0u);
                                EXPECT_EQ(out, 0u);
                                ++frames;
                            } else {
                                // On decode either of the two calls may be the one that refuses;
                                // on encode only TransformIn can, since out is still 0.
                                EXPECT_TRUE(in != 0 || out != 0) << "a buffer too small was used";
                            }
                        }
                    }
    // Keeps the test from passing with nothing exercised, as it would if each combination were
    // filtered out or refused.
    EXPECT_GT(frames, 0u);
}

INSTANTIATE_TEST_SUITE_P(Records, RasterSweep, testing::ValuesIn(Shapes()),
                         [](const testing::TestParamInfo<Shape>& info) { return info.param.name; });

namespace {
// The using-declaration makes RequiredHostBytes public, so the test can size the frame exactly.
class TestLineMapping : public CLMTransmogrifier {
public:
    using CLMTransmogrifier::RequiredHostBytes;
};
class LineMappingSweep : public testing::TestWithParam<Shape> {};
}  // namespace

// The line-mapping transmogrifier by itself (window pairs included): the
// coded raster it reports lies inside the host frame or the work buffer,
// and its routines write nothing outside either.
TEST_P(LineMappingSweep, StaysInsideTheBuffers) {
    const CompInfo_t& record = GetParam().record;
    const u32 standard = record.signalStandard;
    // Geometry 4 is left out here, so each frame size comes from RequiredHostBytes.
    for (const Layout& l : kLayouts)
        for (u32 resolution : {1u, 2u, 4u})
            for (u32 order : kFieldOrders)
                for (u32 geometry : {1u, 2u})
                    for (CodecOperation_t op : {CodecOperation_Encode, CodecOperation_Decode}) {
                        if (!Accepted(l, resolution, standard, order, geometry)) continue;
                        SCOPED_TRACE(testing::Message()
                                     << "layout " << l.colorSpace << "/" << l.order << "/" << l.type
                                     << " size " << resolution << " order " << order << " geometry "
                                     << geometry << " op " << op);
                        // Declared first and so destroyed last, after the references to the
                        // formats and buffers created through it.
                        standin::StandInHost h;
                        TestLineMapping t;
                        HostFormat f;
                        f.colorSpace = l.colorSpace;
                        f.componentOrder = l.order;
                        f.componentType = l.type;
                        f.resolution = resolution;
                        f.signalStandard = standard;
                        f.fieldOrder = order;
                        f.rasterGeometry = geometry;
                        standin::Ref<IDataFormat> c(NewCodecFormat(h, record));
                        standin::Ref<IDataFormat> u(NewHostFormat(h, f));
                        // A refused set-up is passed over whatever its code; this sweep checks
                        // only the combinations that are taken on.
                        if (t.SetDataFormats(c.Get(), u.Get(), op) != 0) continue;
                        // The width is known only after SetDataFormats, and both values must be in
                        // place before the size is requested.
                        t.hostRowBytes = CTransmogrifier::ComputeRowBytes(t.hostRaster.width, l.colorSpace,
                                                                          l.type, l.order);
                        t.hostFieldOffset = 0;
                        const u64 size = t.RequiredHostBytes();
                        GuardedBuffer frame(size_t(size), 0x3A);
                        standin::Ref<IBuffer> host(h.NewMemoryBuffer(frame.data(), u32(size), 0, 0));
                        host->SetTypedProperty(BDA_A6D702CF, tlkTrue);
                        standin::Ref<IBuffer> mid(h.NewBuffer());
                        // An assertion, because codecData and codecDataSize are read next and mean
                        // nothing after a failure.
                        ASSERT_EQ(t.TransformIn(host.Get(), mid.Get()), 0u);
                        const u8* data = t.codecData;
                        // The pointer comparison has to come first. For data 10 bytes before the
                        // frame the unsigned offset wraps, and adding a size of 20 would give 10
                        // and look valid. A raster ending exactly at the last byte passes: offset
                        // 200 plus 800 in a frame of 1000.
                        const bool inHost = data >= frame.data() &&
                                            u64(data - frame.data()) + t.codecDataSize <= size;
                        const bool inWork = t.workBuffer != nullptr && data >= t.workBuffer &&
                                            u64(data - t.workBuffer) + t.codecDataSize <= t.workBufferSize;
                        EXPECT_TRUE(inHost || inWork) << "reported coded raster outside both buffers";
                        if (op == CodecOperation_Decode) {
                            // The whole work buffer is filled, with no guard zone kept. If the
                            // coded raster lies in the host frame, TransformOut works on the frame
                            // as it stands.
                            if (inWork) std::memset(t.workBuffer, 0x41, size_t(t.workBufferSize));
                            EXPECT_EQ(t.TransformOut(mid.Get(), host.Get()), 0u);
                        }
                        EXPECT_TRUE(frame.GuardsIntact());
                    }
}

// The prefix Records can be used again because gtest joins it with the suite name, which differs.
INSTANTIATE_TEST_SUITE_P(Records, LineMappingSweep, testing::ValuesIn(Shapes()),
                         [](const testing::TestParamInfo<Shape>& info) { return info.param.name; });
