// The planar operations of every RGB output family (8-bit, 16-bit,
// 10-in-16-bit and 2.14; both twins; 8-bit and ten-bit lines; the two-plane
// 4:2:0 operation) write pixels only: no member of the formatter changes,
// whatever the sampling code, field order or line count. A later
// FormatBlocks recomputes its geometry, and nothing may depend on what a
// planar call left behind.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "transform/formatter_info.h"
#include "transform/rgb10_out/rgb10_output_formatter.h"
#include "transform/rgb16_out/rgb16_output_formatter.h"
#include "transform/rgb214_out/rgb214_output_formatter.h"
#include "transform/rgb8_out/rgb8_output_formatter.h"

namespace {

// One formatter class under test. The factory returns a base pointer, from which the size of the
// real object can't be told, so the size is recorded beside it.
struct Class {
    const char* name;
    std::function<std::unique_ptr<CDCTOutputFormatter>()> make;
    std::size_t size;  // bytes of the object
};

// Takes both the constructor and sizeof from the concrete T, the one place where the type is still
// known. A size taken from the base would leave members added by derived classes out of the
// comparison.
template <class T>
Class Of(const char* name) {
    return {name, [] { return std::unique_ptr<CDCTOutputFormatter>(new T); }, sizeof(T)};
}

// Copies the raw object, including private members, padding and any hidden pointers. That is sound
// here because a snapshot is compared only with a later one of the same object, never with another
// object's. The size must be that of the object's real class, or the copy reads past its end or
// misses members.
std::vector<u8> Bytes(const CDCTOutputFormatter& f, std::size_t size) {
    std::vector<u8> b(size);
    std::memcpy(b.data(), static_cast<const void*>(&f), size);
    return b;
}

}  // namespace

TEST(RgbPlanarMembers, NoPlanarCallWritesAMember) {
    const Class classes[] = {
        Of<CBaseDCTOutputFormatter_RGB_UCHAR>("CBaseDCTOutputFormatter_RGB_UCHAR"),
        Of<COptDCTOutputFormatter_RGB_UCHAR>("COptDCTOutputFormatter_RGB_UCHAR"),
        Of<CBaseDCTOutputFormatter_RGB_UCHAR_10BitIn>("CBaseDCTOutputFormatter_RGB_UCHAR_10BitIn"),
        Of<COptDCTOutputFormatter_RGB_UCHAR_10BitIn>("COptDCTOutputFormatter_RGB_UCHAR_10BitIn"),
        Of<CBaseDCTOutputFormatter_RGB_SHORT>("CBaseDCTOutputFormatter_RGB_SHORT"),
        Of<COptDCTOutputFormatter_RGB_SHORT>("COptDCTOutputFormatter_RGB_SHORT"),
        Of<CBaseDCTOutputFormatter_RGB_SHORT_10BitIn>("CBaseDCTOutputFormatter_RGB_SHORT_10BitIn"),
        Of<COptDCTOutputFormatter_RGB_SHORT_10BitIn>("COptDCTOutputFormatter_RGB_SHORT_10BitIn"),
        Of<CBaseDCTOutputFormatter_RGB_USHORT_10_6>("CBaseDCTOutputFormatter_RGB_USHORT_10_6"),
        Of<COptDCTOutputFormatter_RGB_USHORT_10_6>("COptDCTOutputFormatter_RGB_USHORT_10_6"),
        Of<CBaseDCTOutputFormatter_RGB_USHORT_10_6_10BitIn>("CBaseDCTOutputFormatter_RGB_USHORT_10_6_10BitIn"),
        Of<COptDCTOutputFormatter_RGB_USHORT_10_6_10BitIn>("COptDCTOutputFormatter_RGB_USHORT_10_6_10BitIn"),
        Of<BaseOutputFormatter_RGB_USHORT_2_14>("BaseOutputFormatter_RGB_USHORT_2_14"),
        Of<OptOutputFormatter_RGB_USHORT_2_14>("OptOutputFormatter_RGB_USHORT_2_14"),
        Of<BaseOutputFormatter_RGB_USHORT_2_14_10BitIn>("BaseOutputFormatter_RGB_USHORT_2_14_10BitIn"),
        Of<OptOutputFormatter_RGB_USHORT_2_14_10BitIn>("OptOutputFormatter_RGB_USHORT_2_14_10BitIn"),
    };
    const u16 width = 32, lines = 16;
    // Planes and picture far larger than any of these calls reads or writes.
    std::vector<u16> y(64 * width, 512), cb(64 * width, 512), cr(64 * width, 512);
    // Room for 64 lines of 32 pixels at four 16-bit components, the widest pixel used here: 256
    // bytes a line.
    std::vector<u16> picture(64 * 4 * width);
    PlanarCall_t record;
    record.lineStep = 1;
    // Each class goes through 3 * 6 * 4 * 2 = 144 settings, including a line count of zero and a
    // field order of -1, which the trace prints as a signed number.
    for (const Class& c : classes)
        for (u32 sampling : {1u, 256u, 2u})
            for (u32 fieldOrder : {1u, 2u, 4u, 8u, 16u, u32(-1)})
                for (u32 lineCount : {0u, 1u, 2u, 5u})
                    for (u32 rowBytes2 : {0u, 4u * 8 * width}) {
                        SCOPED_TRACE(testing::Message() << c.name << " code " << sampling << " order "
                                                        << i32(fieldOrder) << " lines " << lineCount
                                                        << " row bytes " << rowBytes2);
                        FormatterInfo_t info;
                        info.chromaSubSampling = sampling;
                        info.fieldOrder = fieldOrder;
                        info.componentOrder = 4;
                        info.resolution = 1;
                        info.lines = lines;
                        info.width = width;
                        info.rowBytes2 = rowBytes2;
                        info.singleField = 1;
                        info.mcuLayout = 8;
                        info.use601Matrix = 1;
                        // A fresh formatter for each setting, so that nothing left by an earlier
                        // setting can hide or cause a difference.
                        std::unique_ptr<CDCTOutputFormatter> f = c.make();
                        ASSERT_EQ(f->Init(info), 0);
                        // Values no operation would compute, so that a write of
                        // the value already held still shows.
                        f->linePitch = 777;
                        f->componentsPerPixel = 9;
                        // Taken after Init and after the two marker values are set, since either
                        // would otherwise show up as a change. All three calls below are compared
                        // with this one snapshot, so a write by the first call is reported again
                        // by the later checks.
                        const std::vector<u8> before = Bytes(*f, c.size);
                        f->ConvertFromPlanar(y.data(), cb.data(), cr.data(), picture.data(), 1, lineCount, &record);
                        EXPECT_TRUE(Bytes(*f, c.size) == before) << "ConvertFromPlanar with a record";
                        // The same call with no record, as the null case may take another path
                        // through the operation.
                        f->ConvertFromPlanar(y.data(), cb.data(), cr.data(), picture.data(), 1, lineCount, nullptr);
                        EXPECT_TRUE(Bytes(*f, c.size) == before) << "ConvertFromPlanar without a record";
                        // This operation gets two planes, so cb stands in for the chroma plane and
                        // cr isn't passed.
                        f->ConvertFromPlanar420(y.data(), cb.data(), picture.data(), 0, lineCount, &record);
                        EXPECT_TRUE(Bytes(*f, c.size) == before) << "ConvertFromPlanar420";
                        // Repeats two members by name, so that a failure shows the value. The
                        // field order is compared with the one given to Init, which also covers a
                        // change made by Init itself, before the snapshot.
                        EXPECT_EQ(f->linePitch, 777u);
                        EXPECT_EQ(f->fieldOrder, fieldOrder);
                    }
}
