// Set-ups one after the other on one component, through the built plug-in on
// the stand-in host: a format that lacks an attribute the set-up reads is
// refused or codes what a fresh component codes with the attribute given,
// whatever set-up came before; a compressed format must carry its record's
// family; the 288- and 352-pixel resolutions decoded into RGB give RGB.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "formats/accepted_formats.h"
#include "formats/attributes.h"
#include "formats/comp_info.h"
#include "formats/raster_table.h"
#include "fuzz_frames.h"
#include "plugin/codec_component_fixture.h"
#include "plugin/codec_test_support.h"
#include "raster/raster_test_support.h"
#include "test_picture.h"
#include "transform/rgb8_out/rgb8_test_util.h"

namespace {

using codec_test::Uncompressed;
using raster_test::GuardedBuffer;
using standin::Ref;

// One format pair: the offered compressed format of an id and standard, the
// uncompressed format, the direction.
struct Pair {
    const char* label;
    u32 vcId, standard;
    bool decode;
    Uncompressed u;
};

Uncompressed RgbFormat(u32 order, u32 type, u32 fieldOrder, u32 geometry) {
    Uncompressed u;
    u.colorSpace = 2;
    u.componentOrder = order;
    u.chromaSubSampling = 4;
    u.componentType = type;
    u.fieldOrder = fieldOrder;
    u.rasterGeometry = geometry;
    u.attr6572968B = 1;
    u.attr53CFF8DB = 1;
    return u;
}

Uncompressed YcbcrFormat(u32 fieldOrder, u32 geometry) {
    Uncompressed u;
    u.fieldOrder = fieldOrder;
    u.rasterGeometry = geometry;
    return u;
}

// The pair's uncompressed format, in the pair's signal standard.
Uncompressed UncompressedOf(const Pair& p) {
    Uncompressed u = p.u;
    u.signalStandard = p.standard;
    return u;
}

// Whether the accepted formats take an uncompressed format.
bool IsAccepted(const Uncompressed& u) {
    const UncompressedFormat_t asTable = {u.colorSpace,   u.componentOrder, u.chromaSubSampling, u.resolution,
                                          u.signalStandard, u.componentType, u.componentRange, u.fieldOrder,
                                          u.lineOrientation, u.rasterGeometry, u.attr6572968B, u.attr57D0A982,
                                          u.attr53CFF8DB};
    return IsAcceptedUncompressedFormat(asTable);
}

// Bytes of the host frame of an uncompressed format.
struct PictureSize {
    u32 width = 0, lines = 0, rowBytes = 0;
    size_t bytes = 0;
};
PictureSize HostPictureSize(const Uncompressed& u) {
    PictureSize p;
    for (const RasterInfo_t& r : RasterTable) {
        if (r.signalStandard != u.signalStandard || r.resolution != u.resolution || r.fieldOrder != u.fieldOrder)
            continue;
        p.width = r.width;
        const u32 extra = u.rasterGeometry == 2 ? r.extraLines : 0;
        p.lines = (r.lines + extra) * r.fieldCount;
        break;
    }
    const u32 bytesPerComponent = u.componentType == 1 ? 1 : 2;
    p.rowBytes = p.width * (u.colorSpace == 2 ? 4 : 2) * bytesPerComponent;
    p.bytes = size_t(p.rowBytes) * p.lines;
    return p;
}

// What one set-up and one frame on a component gave.
struct Coded {
    u32 setUp = 0;
    u32 process = 0;
    bool guardsIntact = true;
    bool inputUnchanged = true;
    std::vector<u8> output;  // the picture (decode) or the compressed frame (encode)
};

// An attribute a set-up reads, on the uncompressed or the compressed format.
struct Read {
    const char* name;
    GUID id;
    bool onCompressed;
};

#define ORVU_READ(attribute, compressed) Read{#attribute, attribute, compressed}
const Read kReads[] = {
    ORVU_READ(DFA_IsMetadata, false),         ORVU_READ(DFA_IsCompressed, false),
    ORVU_READ(DFA_ColorSpace, false),         ORVU_READ(DFA_ColorComponentOrder, false),
    ORVU_READ(DFA_ChromaSubSampling, false),  ORVU_READ(DFA_Resolution, false),
    ORVU_READ(DFA_SignalStandard, false),     ORVU_READ(DFA_ComponentType, false),
    ORVU_READ(DFA_ComponentRangeType, false), ORVU_READ(DFA_BufferFieldOrder, false),
    ORVU_READ(DFA_BufferLineOrientation, false), ORVU_READ(DFA_RasterGeometryType, false),
    ORVU_READ(DFA_6572968B, false),           ORVU_READ(DFA_57D0A982, false),
    ORVU_READ(DFA_53CFF8DB, false),
    ORVU_READ(DFA_IsMetadata, true),          ORVU_READ(DFA_IsCompressed, true),
    ORVU_READ(DFA_VcId, true),                ORVU_READ(DFA_SignalStandard, true),
    ORVU_READ(DFA_Name, true),                ORVU_READ(DFA_FieldCount, true),
    ORVU_READ(DFA_BufferWidth, true),         ORVU_READ(DFA_BufferHeight, true),
    ORVU_READ(DFA_FrameType, true),           ORVU_READ(DFA_Family, true),
    ORVU_READ(DFA_C802B519, true),            ORVU_READ(DFA_CompressionFactor, true),
    ORVU_READ(DFA_D7DCEB23, true),            ORVU_READ(DFA_LineAdjust1, true),
    ORVU_READ(DFA_LineAdjust2, true),         ORVU_READ(DFA_74965E20, true),
    ORVU_READ(DFA_FrameLayout, true),         ORVU_READ(DFA_FirstStoredLine1, true),
    ORVU_READ(DFA_FirstStoredLine2, true),
};
#undef ORVU_READ

// The component the fixture makes lists the offered formats; each case
// sets up components of its own.
class SetUpSequences : public codec_test::ComponentOnHost {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ComponentOnHost::SetUp());
        Ref<IDataFormat> format;
        for (int i = 0; i < 100; ++i) {
            IDataFormat* io = format.Get();
            if (codec->GetDataFormats(&io) != 0) break;
            if (!format) format.Reset(io);
            offered.emplace_back(format->Clone());
            offered.back()->SetTypedProperty(DFA_IsCompressed, tlkTrue);
        }
        ASSERT_EQ(offered.size(), 66u);
        host.SetLogging(false);
    }
    void TearDown() override {
        offered.clear();
        ComponentOnHost::TearDown();
    }

    // A copy of the offered compressed format of an id and standard.
    IDataFormat* NewCompressed(u32 vcId, u32 standard) {
        for (const Ref<IDataFormat>& f : offered) {
            tlk_ulong id = 0;
            DF_SignalStandard_t s = DF_SignalStandard_t(0);
            f->GetTypedProperty(DFA_VcId, &id);
            f->GetTypedProperty(DFA_SignalStandard, &s);
            if (id == vcId && u32(s) == standard) return f->Clone();
        }
        ADD_FAILURE() << "no offered format " << vcId << "/" << standard;
        return nullptr;
    }

    // The input of a pair's frame: a valid compressed frame of the id, or a
    // host picture of 8-bit YCbCr.
    std::vector<u8> Input(const Pair& p) {
        if (p.decode) return fuzz_frames::ValidFrame(p.vcId, p.standard, false);
        const PictureSize size = HostPictureSize(UncompressedOf(p));
        std::vector<u8> picture(size.bytes);
        standin::FillTestPicture(picture.data(), size.width, size.lines, size.rowBytes, p.u.componentOrder, 0);
        return picture;
    }

    // Sets the pair up on the component (without `omitted` on its format) and,
    // when that answers 0, codes the input through Process on guarded memory.
    // `omittedDescriptor`: an attribute the picture buffer lacks.
    Coded Run(ICodec* component, const Pair& p, const std::vector<u8>& input, const Read* omitted = nullptr,
              u32 vcIdOverride = 0, const GUID* omittedDescriptor = nullptr) {
        Ref<IDataFormat> uncompressed(codec_test::NewUncompressedFormat(host, UncompressedOf(p)));
        Ref<IDataFormat> compressed(NewCompressed(p.vcId, p.standard));
        Coded c;
        if (!compressed) return c;
        if (vcIdOverride != 0) compressed->SetNumericProperty(DFA_VcId, tlk_ulong(vcIdOverride));
        if (omitted != nullptr) standin::RemoveAttribute(omitted->onCompressed ? compressed.Get() : uncompressed.Get(), omitted->id);
        c.setUp = p.decode ? component->SetInputOutputDataFormats(compressed.Get(), uncompressed.Get())
                           : component->SetInputOutputDataFormats(uncompressed.Get(), compressed.Get());
        const size_t outputBytes = p.decode ? HostPictureSize(UncompressedOf(p)).bytes : size_t(2) << 20;
        GuardedBuffer in(input.size(), 0), out(outputBytes, 0x3C);
        std::memcpy(in.data(), input.data(), input.size());
        Ref<IBuffer> inBuffer(host.NewMemoryBuffer(in.data(), u32(input.size()), 0, 0));
        Ref<IBuffer> outBuffer(host.NewMemoryBuffer(out.data(), u32(outputBytes), 0, 0));
        IBuffer* picture = (p.decode ? outBuffer : inBuffer).Get();
        picture->SetTypedProperty(BDA_A6D702CF, tlkFalse);
        if (omittedDescriptor != nullptr) standin::RemoveAttribute(picture, *omittedDescriptor);
        c.process = component->Process(inBuffer.Get(), outBuffer.Get());
        c.guardsIntact = in.GuardsIntact() && out.GuardsIntact();
        c.inputUnchanged = std::memcmp(in.data(), input.data(), input.size()) == 0;
        c.output.assign(out.data(), out.data() + outputBytes);
        if (!p.decode) {
            tlk_ulong written = 0;
            outBuffer->GetTypedProperty(BDA_3138C9DF, &written);
            c.output.resize(c.process == 0 ? std::min<size_t>(written, outputBytes) : 0);
        }
        return c;
    }

    std::vector<Ref<IDataFormat>> offered;
};

enum class Before { Nothing, ValidSetUp, RefusedSetUp };
const char* BeforeName(Before b) {
    return b == Before::Nothing ? "fresh component" : b == Before::ValidSetUp ? "after a valid set-up" : "after a refused set-up";
}

}  // namespace

// Each attribute the set-up reads left out of its format: on a fresh
// component, after a valid set-up of the same pair and after one refused
// with 23 (an unknown compression id, the uncompressed format read whole),
// the set-up is refused and so is the frame, which touches no byte of the
// picture; or the frame is what a fresh component codes with the attribute
// given. Then the plain set-up on the same component codes that frame too.
// Before, an omitted attribute kept an earlier set-up's value in the format
// block and another in the transmogrifier: a decode into BGRA lacking the
// component order or type wrote past the work buffer, one lacking the colour
// space gave YCbCr samples in the BGRA picture.
TEST_F(SetUpSequences, AnOmittedAttributeIsRefusedOrTakesNoEarlierValue) {
    const Pair pairs[] = {
        {"3:1m/525 decoded into 8-bit BGRA", 113, 2, true, RgbFormat(8, 1, 64, 1)},
        {"TQS2m/625 decoded into 16-bit ARGB", 47, 8, true, RgbFormat(4, 16, 1, 2)},
        {"20:1/525 encoded from 8-bit YCbCr", 82, 2, false, YcbcrFormat(2, 1)},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.label);
        const std::vector<u8> input = Input(p);
        ASSERT_FALSE(input.empty());
        Ref<ICodec> fresh = NewComponent();
        const Coded reference = Run(fresh.Get(), p, input);
        ASSERT_EQ(reference.setUp, 0u);
        ASSERT_EQ(reference.process, 0u);
        ASSERT_TRUE(reference.guardsIntact);
        ASSERT_FALSE(reference.output.empty());
        for (const Read& omitted : kReads)
            for (Before before : {Before::Nothing, Before::ValidSetUp, Before::RefusedSetUp}) {
                SCOPED_TRACE(testing::Message() << omitted.name << (omitted.onCompressed ? " of the compressed format, "
                                                                                        : " of the uncompressed format, ")
                                                << BeforeName(before));
                Ref<ICodec> component = NewComponent();
                if (before == Before::ValidSetUp) {
                    ASSERT_EQ(Run(component.Get(), p, input).setUp, 0u);
                }
                if (before == Before::RefusedSetUp) {
                    ASSERT_EQ(Run(component.Get(), p, input, nullptr, 200).setUp, 23u);
                }
                const Coded b = Run(component.Get(), p, input, &omitted);
                EXPECT_TRUE(b.guardsIntact);
                EXPECT_TRUE(b.inputUnchanged);
                if (b.setUp == 0) {
                    EXPECT_EQ(b.process, 0u);
                    EXPECT_TRUE(b.output == reference.output) << "the frame differs from a fresh component's";
                } else {
                    EXPECT_NE(b.process, 0u);
                    if (p.decode) {
                        EXPECT_TRUE(std::all_of(b.output.begin(), b.output.end(), [](u8 v) { return v == 0x3C; }))
                            << "a refused frame wrote into the picture";
                    }
                }
                const Coded c = Run(component.Get(), p, input);
                EXPECT_EQ(c.setUp, 0u);
                EXPECT_EQ(c.process, 0u);
                EXPECT_TRUE(c.guardsIntact);
                EXPECT_TRUE(c.output == reference.output) << "the plain set-up afterwards codes another frame";
            }
    }
}

// A frame whose picture buffer lacks one of its descriptors is coded, or
// refused, as on a fresh component, also after a frame that gave them all.
// Before, the transmogrifier kept the earlier frame's value: a decode into
// BGRA lacking BDA_DataSize took the earlier buffer's size and answered 0
// where a fresh component refuses it, one lacking BDA_RowBytes took the
// earlier frame's line length of the converter's YCbCr picture.
TEST_F(SetUpSequences, AFrameBufferLackingADescriptorTakesNoEarlierValue) {
    const Pair pairs[] = {
        {"3:1m/525 decoded into 8-bit BGRA", 113, 2, true, RgbFormat(8, 1, 64, 1)},
        {"20:1/525 encoded from 8-bit YCbCr", 82, 2, false, YcbcrFormat(2, 1)},
    };
    const GUID descriptors[] = {BDA_DataPointer, BDA_DataSize, BDA_RowBytes, BDA_FieldOffset, BDA_A6D702CF};
    for (const Pair& p : pairs)
        for (const GUID& d : descriptors) {
            SCOPED_TRACE(testing::Message() << p.label << ", the picture buffer lacks " << standin::GuidText(d));
            const std::vector<u8> input = Input(p);
            Ref<ICodec> fresh = NewComponent();
            const Coded reference = Run(fresh.Get(), p, input, nullptr, 0, &d);
            ASSERT_EQ(reference.setUp, 0u);
            Ref<ICodec> component = NewComponent();
            const Coded first = Run(component.Get(), p, input);
            ASSERT_EQ(first.process, 0u);
            const Coded got = Run(component.Get(), p, input, nullptr, 0, &d);
            EXPECT_EQ(got.process, reference.process);
            EXPECT_TRUE(got.guardsIntact);
            EXPECT_TRUE(got.output == reference.output);
        }
}

// What the set-up answers for each omitted attribute, after a valid decode
// into BGRA: a compared attribute of the uncompressed format (0 names no
// value), the compression id or standard (no record), the family, frame
// layout and first line that the record fixes: 23; a coded raster of no
// fields, width or height: 16; a compressed format not marked compressed:
// 1. The attributes nothing compares take their default (0, false, an empty
// name) and code the frame as given (the test above).
TEST_F(SetUpSequences, WhichOmittedAttributesAreRefused) {
    const Pair p = {"3:1m/525 decoded into 8-bit BGRA", 113, 2, true, RgbFormat(8, 1, 64, 1)};
    const std::vector<u8> input = Input(p);
    const std::vector<std::string> refused = {
        "DFA_ColorSpace 23", "DFA_ColorComponentOrder 23", "DFA_ChromaSubSampling 23", "DFA_Resolution 23",
        "DFA_SignalStandard 23", "DFA_ComponentType 23", "DFA_ComponentRangeType 23", "DFA_BufferFieldOrder 23",
        "DFA_BufferLineOrientation 23", "DFA_RasterGeometryType 23", "compressed DFA_IsCompressed 1",
        "compressed DFA_VcId 23", "compressed DFA_SignalStandard 23", "compressed DFA_FieldCount 16",
        "compressed DFA_BufferWidth 16", "compressed DFA_BufferHeight 16", "compressed DFA_Family 23",
        "compressed DFA_FrameLayout 23", "compressed DFA_FirstStoredLine1 23"};
    std::vector<std::string> got;
    for (const Read& omitted : kReads) {
        Ref<ICodec> component = NewComponent();
        ASSERT_EQ(Run(component.Get(), p, input).setUp, 0u);
        const Coded b = Run(component.Get(), p, input, &omitted);
        if (b.setUp != 0)
            got.push_back(std::string(omitted.onCompressed ? "compressed " : "") + omitted.name + " " +
                          std::to_string(b.setUp));
    }
    EXPECT_EQ(got, refused);
}

// Every 288- and 352-pixel record decoded into 8-bit BGRA or 2.14 ARGB at
// raster geometry 1 or 2 (and encoded, for the ratio-named ones): a compressed
// format whose family text is not its record's is refused with 23, and the
// frame after it with 35; the record's own family is taken. Before, any text
// but "JFIF" on a ratio-named record set up and gave YCbCr in the RGB picture.
TEST_F(SetUpSequences, TheFamilyIsItsRecords) {
    u32 records = 0;
    for (const CompInfo_t& r : CompInfoTable) {
        if (r.bufferWidth != 288 && r.bufferWidth != 352) continue;
        if (r.vcId == 32 && std::strcmp(r.name, "TQS70h") == 0) continue;  // not offered
        ++records;
        Ref<ICodec> component = NewComponent();
        for (const char* family : {"JFIF", "TQS", "", "jfif", "JFIF ", "TQS2m"})
            for (const Uncompressed& u : {RgbFormat(8, 1, r.signalStandard == 2 ? 2u : 1u, 1),
                                          RgbFormat(4, 8, r.signalStandard == 2 ? 2u : 1u, 2)})
                for (bool decode : {true, false}) {
                    if (!decode && r.vcId < 75) continue;
                    SCOPED_TRACE(testing::Message() << r.name << "/" << u32(r.signalStandard) << " family \"" << family
                                                    << "\" type " << u.componentType << (decode ? " decode" : " encode"));
                    Uncompressed v = u;
                    v.signalStandard = u32(r.signalStandard);
                    Ref<IDataFormat> uncompressed(codec_test::NewUncompressedFormat(host, v));
                    Ref<IDataFormat> compressed(NewCompressed(r.vcId, u32(r.signalStandard)));
                    ASSERT_TRUE(compressed);
                    compressed->SetTypedProperty(DFA_Family, family, u32(std::strlen(family) + 1));
                    const u32 setUp = decode ? component->SetInputOutputDataFormats(compressed.Get(), uncompressed.Get())
                                             : component->SetInputOutputDataFormats(uncompressed.Get(), compressed.Get());
                    EXPECT_EQ(setUp, std::strcmp(family, r.family) == 0 ? 0u : 23u);
                    if (setUp == 0) continue;
                    std::vector<u8> bytes(64);
                    Ref<IBuffer> a(host.NewMemoryBuffer(bytes.data(), 32)), b(host.NewMemoryBuffer(bytes.data() + 32, 32));
                    const u32 frame = component->Process(a.Get(), b.Get());
                    EXPECT_TRUE(frame == 35 || frame == 39) << frame;  // 39 before any set-up succeeded
                }
    }
    EXPECT_EQ(records, 22u);
}

// How far an RGB picture is from the 8-bit YCbCr picture of the same frame
// converted (Rec. 601 weights, each chroma pair shared by its two pixels), in
// 8-bit units over `lines` lines of `width` pixels: 16-bit samples are
// v x 257, 2.14 samples the studio level v as the RGB 2.14 formatters write
// it (16 -> 0, 235 -> 16384: floor((v x 306432 - 4900743) / 4096)); alpha
// must be 1.0.
struct RgbAgainstYcbcr {
    int worst = 0;
    bool exactUnits = true, opaque = true;
};
RgbAgainstYcbcr CompareRgbWithYcbcr(const std::vector<u8>& rgb, u32 order, u32 type, u32 rgbRowBytes,
                                    const std::vector<u8>& ycbcr, u32 ycbcrRowBytes, u32 width, u32 lines) {
    RgbAgainstYcbcr d;
    const u32 bytes = type == 1 ? 1 : 2;
    const u32 unit = type == 1 ? 1 : 257;
    const u32 one = type == 1 ? 255 : type == 16 ? 65535 : 16384;
    for (u32 line = 0; line < lines; ++line)
        for (u32 x = 0; x < width; ++x) {
            const u8* pair = &ycbcr[size_t(line) * ycbcrRowBytes + 4 * (x / 2)];
            double want[3];
            rgb8_test::DoublePixel(pair[1 + 2 * (x % 2)], pair[0], pair[2], true, want);
            const u8* px = &rgb[size_t(line) * rgbRowBytes + size_t(x) * 4 * bytes];
            u32 c[4];
            for (int k = 0; k < 4; ++k) c[k] = bytes == 1 ? px[k] : u32(px[2 * k] | (px[2 * k + 1] << 8));
            const u32 alpha = order == 4 ? c[0] : c[3];
            const u32 r = order == 4 ? c[1] : c[2], g = order == 4 ? c[2] : c[1], b = order == 4 ? c[3] : c[0];
            d.opaque = d.opaque && alpha == one;
            const u32 rgbValues[3] = {r, g, b};
            for (int k = 0; k < 3; ++k) {
                if (type == 8) {
                    const double level = 16 + double(i16(u16(rgbValues[k]))) * 219 / 16384;
                    const double v = std::round(level);
                    d.exactUnits = d.exactUnits && i16(u16(rgbValues[k])) == std::floor((v * 306432 - 4900743) / 4096);
                    d.worst = std::max(d.worst, int(std::lround(std::abs(v - want[k]))));
                    continue;
                }
                d.exactUnits = d.exactUnits && rgbValues[k] % unit == 0;
                d.worst = std::max(d.worst, int(std::lround(std::abs(double(rgbValues[k] / unit) - want[k]))));
            }
        }
    return d;
}

// The TQS-named 352-pixel one-field resolutions decoded into every RGB
// layout (8-bit, 16-bit and 2.14; ARGB and BGRA) at raster geometry 1 and 2:
// every pixel of the picture is the YCbCr decode of the same frame, into the
// same raster, converted to RGB, with opaque alpha. Before, the set-up
// answered 0 and the picture held the YCbCr samples as they were.
TEST_F(SetUpSequences, TqsNamedNarrowResolutionsDecodeIntoRgb) {
    struct Layout {
        u32 order, type;
    };
    const Layout layouts[] = {{4, 1}, {8, 1}, {4, 16}, {8, 16}, {4, 8}, {8, 8}};
    for (u32 standard : {2u, 8u})
        for (u32 vcId : {47u, 74u, 44u, 55u})
            for (u32 geometry : {1u, 2u}) {
                const u32 fieldOrder = standard == 2 ? 2 : 1;
                const Pair ycbcr = {"YCbCr", vcId, standard, true, YcbcrFormat(fieldOrder, geometry)};
                const std::vector<u8> frame = Input(ycbcr);
                ASSERT_FALSE(frame.empty());
                Ref<ICodec> component = NewComponent();
                const Coded reference = Run(component.Get(), ycbcr, frame);
                ASSERT_EQ(reference.setUp, 0u);
                ASSERT_EQ(reference.process, 0u);
                const PictureSize ySize = HostPictureSize(UncompressedOf(ycbcr));
                for (const Layout& l : layouts) {
                    SCOPED_TRACE(testing::Message() << vcId << "/" << standard << " geometry " << geometry << " order "
                                                    << l.order << " type " << l.type);
                    const Pair rgb = {"RGB", vcId, standard, true, RgbFormat(l.order, l.type, fieldOrder, geometry)};
                    const Coded got = Run(component.Get(), rgb, frame);
                    ASSERT_EQ(got.setUp, 0u);
                    ASSERT_EQ(got.process, 0u);
                    EXPECT_TRUE(got.guardsIntact);
                    const PictureSize size = HostPictureSize(UncompressedOf(rgb));
                    ASSERT_EQ(size.lines, ySize.lines);
                    const RgbAgainstYcbcr d = CompareRgbWithYcbcr(got.output, l.order, l.type, size.rowBytes,
                                                                  reference.output, ySize.rowBytes, size.width,
                                                                  size.lines);
                    EXPECT_TRUE(d.opaque);
                    EXPECT_TRUE(d.exactUnits);
                    EXPECT_LE(d.worst, 1);
                }
            }
}

// The TQS-named 720-pixel one-field resolutions (one 243- or 288-line field
// per frame), both standards, decoded into every RGB layout that the
// accepted formats take at raster geometry 1 and 2, in every field order
// they take: every pixel is the 8-bit YCbCr decode of the same frame into
// the same raster, converted, with opaque alpha, the frame codes 64, 128 and
// 256 included (their pair has the converter step); 512 and 1024 are refused
// with 16, as their YCbCr decode is, and the frame after them writes nothing.
// Before, the set-up answered 0 and the picture held the engine's YCbCr
// samples; then 64, 128 and 256 were refused with 23.
const u32 kTqsOneFieldFullWidthIds[] = {70, 56, 57, 58, 59, 73};

TEST_F(SetUpSequences, TqsNamedOneFieldFullWidthResolutionsAreTheSixTheRgbCasesCover) {
    std::vector<u32> ids;
    for (const CompInfo_t& r : CompInfoTable)
        if (r.vcId < 75 && r.bufferWidth == 720 && r.fieldCount == 1 &&
            std::find(ids.begin(), ids.end(), r.vcId) == ids.end())
            ids.push_back(r.vcId);
    ASSERT_EQ(ids, std::vector<u32>(std::begin(kTqsOneFieldFullWidthIds), std::end(kTqsOneFieldFullWidthIds)));
}

// One id and standard a case, so that each stays well inside the time a test
// is given under the sanitizers.
class TqsNamedOneFieldFullWidthIntoRgb : public SetUpSequences,
                                         public testing::WithParamInterface<std::tuple<u32, u32>> {};

TEST_P(TqsNamedOneFieldFullWidthIntoRgb, ConvertedOrRefused) {
    const u32 fieldOrders[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024};
    struct Layout {
        u32 order, type;
    };
    const Layout layouts[] = {{4, 1}, {8, 1}, {4, 16}, {8, 16}, {4, 8}, {8, 8}};
    const u32 standard = std::get<0>(GetParam());
    const u32 vcId = std::get<1>(GetParam());
    u32 converted = 0, refused = 0;
        {
            const std::vector<u8> frame = fuzz_frames::ValidFrame(vcId, standard, false);
            ASSERT_FALSE(frame.empty());
            for (u32 fieldOrder : fieldOrders)
                for (u32 geometry : {1u, 2u}) {
                    Ref<ICodec> component = NewComponent();
                    Coded reference;
                    bool haveReference = false;
                    for (const Layout& l : layouts) {
                        Uncompressed u = RgbFormat(l.order, l.type, fieldOrder, geometry);
                        u.signalStandard = standard;
                        if (!IsAccepted(u)) continue;
                        SCOPED_TRACE(testing::Message() << vcId << "/" << standard << " field order " << fieldOrder
                                                        << " geometry " << geometry << " order " << l.order
                                                        << " type " << l.type);
                        const Pair rgb = {"RGB", vcId, standard, true, u};
                        const Coded got = Run(component.Get(), rgb, frame);
                        EXPECT_TRUE(got.guardsIntact);
                        if (fieldOrder >= 512) {
                            EXPECT_EQ(got.setUp, 16u);
                            EXPECT_NE(got.process, 0u);
                            EXPECT_TRUE(std::all_of(got.output.begin(), got.output.end(),
                                                    [](u8 v) { return v == 0x3C; }))
                                << "a refused frame wrote into the picture";
                            ++refused;
                            continue;
                        }
                        ASSERT_EQ(got.setUp, 0u);
                        ASSERT_EQ(got.process, 0u);
                        if (!haveReference) {
                            const Pair ycbcr = {"YCbCr", vcId, standard, true, YcbcrFormat(fieldOrder, geometry)};
                            reference = Run(component.Get(), ycbcr, frame);
                            ASSERT_EQ(reference.setUp, 0u);
                            ASSERT_EQ(reference.process, 0u);
                            haveReference = true;
                        }
                        // The one-field codes 16 and 32 fill one field of
                        // their raster's two.
                        const PictureSize size = HostPictureSize(UncompressedOf(rgb));
                        const u32 lines = fieldOrder == 16 || fieldOrder == 32 ? size.lines / 2 : size.lines;
                        const u32 ycbcrRowBytes = size.width * 2;
                        ASSERT_GE(reference.output.size(), size_t(ycbcrRowBytes) * lines);
                        const RgbAgainstYcbcr d = CompareRgbWithYcbcr(got.output, l.order, l.type, size.rowBytes,
                                                                      reference.output, ycbcrRowBytes, size.width,
                                                                      lines);
                        EXPECT_TRUE(d.opaque);
                        EXPECT_TRUE(d.exactUnits);
                        EXPECT_LE(d.worst, 1);
                        ++converted;
                    }
                }
        }
    EXPECT_GT(converted, 0u);
    EXPECT_GT(refused, 0u);
}

INSTANTIATE_TEST_SUITE_P(SetUpSequences, TqsNamedOneFieldFullWidthIntoRgb,
                         testing::Combine(testing::Values(2u, 8u), testing::ValuesIn(kTqsOneFieldFullWidthIds)));

namespace {

// The host picture of a YCbCr layout at full size: its lines, the bytes of
// one line (row) and of its 2-bit plane row (split planes), the blocks the
// frame is held in (two for the frame halves 128 and 256).
struct WideLayoutSize {
    u32 lines = 0, row = 0, planeRow = 0, blocks = 1;
    size_t bytes = 0;
};
WideLayoutSize WideYcbcrSize(const Uncompressed& u) {
    WideLayoutSize s;
    Uncompressed eight = u;
    eight.componentType = 1;
    const PictureSize p = HostPictureSize(eight);
    s.lines = p.lines;
    s.row = u.componentType == 1024 ? p.width / 48 * 128 : u.componentType == 8 ? 2 * p.rowBytes : p.rowBytes;
    s.planeRow = u.componentType == 64 ? p.width / 2 : 0;
    s.blocks = u.fieldOrder == 4 || u.fieldOrder == 8 || u.fieldOrder == 128 || u.fieldOrder == 256 ? 2 : 1;
    s.bytes = size_t(s.row + s.planeRow) * s.lines;
    return s;
}

// The 8-bit YCbCr picture `eight` (gapless rows of 2 x width bytes) in the
// wider layout of `u`, written from the layouts' rules: 2.14 luma
// floor((v x 306432 - 4900743) / 4096) and chroma
// floor((v x 9586944 - 1227067392) / 131072) (16 -> 0, 235 -> 1.0, 128 ->
// 0, 240 -> 0.5); V210 the 8-bit values as the top eight of ten bits, three
// to a word, lowest first; split planes per block the zero 2-bit plane and
// then the 8-bit lines.
std::vector<u8> EightBitInWideLayout(const std::vector<u8>& eight, const Uncompressed& u, const WideLayoutSize& s) {
    const u32 row8 = s.row;  // only for 2.14, where it is twice the 8-bit row
    std::vector<u8> out(s.bytes, 0);
    const u32 eightRow = u.componentType == 8 ? row8 / 2 : u.componentType == 1024 ? s.row / 128 * 48 * 2 : s.row;
    for (u32 line = 0; line < s.lines; ++line) {
        const u8* in = &eight[size_t(line) * eightRow];
        if (u.componentType == 8) {
            u8* o = &out[size_t(line) * s.row];
            for (u32 k = 0; k < eightRow; ++k) {
                const bool luma = (k % 2 == 0) == (u.componentOrder == 1);
                const double v = in[k];
                const i32 w = luma ? i32(std::floor((v * 306432 - 4900743) / 4096))
                                   : i32(std::floor((v * 9586944 - 1227067392) / 131072));
                o[2 * k] = u8(u16(i16(w)) & 0xFF);
                o[2 * k + 1] = u8(u16(i16(w)) >> 8);
            }
        } else if (u.componentType == 1024) {
            u8* o = &out[size_t(line) * s.row];
            for (u32 k = 0; k + 3 <= eightRow; k += 3) {
                const u32 word = (u32(in[k]) << 2) | (u32(in[k + 1]) << 12) | (u32(in[k + 2]) << 22);
                for (int b = 0; b < 4; ++b) o[(k / 3) * 4 + b] = u8(word >> (8 * b));
            }
        } else {
            const u32 perBlock = s.lines / s.blocks, block = line / perBlock, inBlock = line % perBlock;
            const size_t start = size_t(block) * perBlock * (s.row + s.planeRow) + size_t(perBlock) * s.planeRow;
            std::memcpy(&out[start + size_t(inBlock) * s.row], in, s.row);
        }
    }
    return out;
}

}  // namespace

// The TQS-named 720-pixel one-field resolutions decoded at the frame codes
// 64, 128 and 256, raster geometry 1 and 2, Rec. 601 and 709, into every
// wider YCbCr layout the accepted formats take there (2.14 in both component
// orders, V210, split planes in both orders): the set-up answers 0 and the
// picture is the 8-bit decode of the same frame, set-up and colour space,
// converted to the layout, byte for byte, with nothing written after it.
// Before, 2.14 and V210 answered 0 and each host row held the engine's
// 8-bit row as it was.
class TqsNamedOneFieldFullWidthIntoWideYcbcr : public SetUpSequences,
                                               public testing::WithParamInterface<std::tuple<u32, u32>> {};

TEST_P(TqsNamedOneFieldFullWidthIntoWideYcbcr, IsTheEightBitDecodeConverted) {
    const u32 standard = std::get<0>(GetParam());
    const u32 vcId = std::get<1>(GetParam());
    struct Layout {
        u32 type, order;
    };
    const Layout layouts[] = {{8, 2}, {8, 1}, {1024, 2}, {64, 2}, {64, 1}};
    const std::vector<u8> frame = fuzz_frames::ValidFrame(vcId, standard, false);
    ASSERT_FALSE(frame.empty());
    u32 compared = 0;
    for (u32 fieldOrder : {64u, 128u, 256u})
        for (u32 geometry : {1u, 2u})
            for (u32 colorSpace : {4u, 8u})
                for (u32 order : {1u, 2u}) {
                    Ref<ICodec> component = NewComponent();
                    Uncompressed eight = YcbcrFormat(fieldOrder, geometry);
                    eight.colorSpace = colorSpace;
                    eight.componentOrder = order;
                    const Pair reference = {"8-bit", vcId, standard, true, eight};
                    const Coded ref = Run(component.Get(), reference, frame);
                    ASSERT_EQ(ref.setUp, 0u);
                    ASSERT_EQ(ref.process, 0u);
                    for (const Layout& l : layouts) {
                        if (l.order != order) continue;
                        Uncompressed u = eight;
                        u.componentType = l.type;
                        u.signalStandard = standard;
                        if (!IsAccepted(u)) continue;
                        SCOPED_TRACE(testing::Message() << vcId << "/" << standard << " field order " << fieldOrder
                                                        << " geometry " << geometry << " colour space " << colorSpace
                                                        << " type " << l.type << " order " << l.order);
                        const WideLayoutSize size = WideYcbcrSize(u);
                        const std::vector<u8> want = EightBitInWideLayout(ref.output, u, size);
                        // Run gives the picture buffer the bytes of the 8-bit
                        // layout's 4:4:4 size, more than every layout here.
                        const Pair wide = {"wide", vcId, standard, true, u};
                        const Coded got = Run(component.Get(), wide, frame);
                        ASSERT_EQ(got.setUp, 0u);
                        ASSERT_EQ(got.process, 0u);
                        EXPECT_TRUE(got.guardsIntact);
                        ASSERT_GE(got.output.size(), want.size());
                        size_t firstDiff = want.size();
                        for (size_t i = 0; i < want.size() && firstDiff == want.size(); ++i)
                            if (got.output[i] != want[i]) firstDiff = i;
                        EXPECT_EQ(firstDiff, want.size()) << "first differing byte (line " << firstDiff / (size.row + size.planeRow) << ")";
                        EXPECT_TRUE(std::all_of(got.output.begin() + want.size(), got.output.end(),
                                                [](u8 v) { return v == 0x3C; }))
                            << "written after the picture";
                        ++compared;
                    }
                }
    EXPECT_GT(compared, 0u);
}

INSTANTIATE_TEST_SUITE_P(SetUpSequences, TqsNamedOneFieldFullWidthIntoWideYcbcr,
                         testing::Combine(testing::Values(2u, 8u), testing::ValuesIn(kTqsOneFieldFullWidthIds)));

// The two-field 720-pixel resolutions decoded into 2.14 RGB at the frame
// codes 64, 128 and 256, raster geometry 1 and 2, ARGB and BGRA: the engine's
// RGB formatter writes the picture lines and the line routines the black
// lines around them, both on the one scale of 2.14 RGB (studio levels, black
// 0.0 and white 1.0): a line that the 8-bit decode of the same set-up leaves
// black is 0.0 in every colour word, and every component is within one
// level of the 8-bit RGB decode of the same set-up read on that scale (16 ->
// 0.0, 235 -> 1.0). 16-bit RGB, on the one scale of 257 per level, within
// one and a half levels. Before, the black lines were 1024 (16 x 64) in the 2.14
// pictures, where the formatter's black is 0.
class TwoFieldFrameCodesIntoRgb : public SetUpSequences,
                                  public testing::WithParamInterface<std::tuple<u32, u32>> {};

TEST_P(TwoFieldFrameCodesIntoRgb, OneScale) {
    const u32 standard = std::get<0>(GetParam());
    const u32 vcId = std::get<1>(GetParam());
    const std::vector<u8> frame = fuzz_frames::ValidFrame(vcId, standard, false);
    ASSERT_FALSE(frame.empty());
    u32 blackLines = 0;
    for (u32 fieldOrder : {64u, 128u, 256u})
        for (u32 geometry : {1u, 2u}) {
            Ref<ICodec> component = NewComponent();
            const Pair ycbcr = {"YCbCr", vcId, standard, true, YcbcrFormat(fieldOrder, geometry)};
            const Coded reference = Run(component.Get(), ycbcr, frame);
            ASSERT_EQ(reference.setUp, 0u);
            ASSERT_EQ(reference.process, 0u);
            const PictureSize ySize = HostPictureSize(UncompressedOf(ycbcr));
            for (u32 type : {8u, 16u})
                for (u32 order : {4u, 8u}) {
                    SCOPED_TRACE(testing::Message() << vcId << "/" << standard << " field order " << fieldOrder
                                                    << " geometry " << geometry << " type " << type << " order "
                                                    << order);
                    const Pair rgb = {"RGB", vcId, standard, true, RgbFormat(order, type, fieldOrder, geometry)};
                    const PictureSize size = HostPictureSize(UncompressedOf(rgb));
                    ASSERT_EQ(size.lines, ySize.lines);
                    const Coded got = Run(component.Get(), rgb, frame);
                    EXPECT_TRUE(got.guardsIntact);
                    ASSERT_EQ(got.setUp, 0u);
                    ASSERT_EQ(got.process, 0u);
                    const Pair rgb8 = {"RGB", vcId, standard, true, RgbFormat(order, 1, fieldOrder, geometry)};
                    const Coded eight = Run(component.Get(), rgb8, frame);
                    ASSERT_EQ(eight.setUp, 0u);
                    ASSERT_EQ(eight.process, 0u);
                    double worst = 0;
                    for (size_t i = 0; i < size_t(size.width) * size.lines * 4; ++i) {
                        const u16 w = u16(got.output[2 * i] | (got.output[2 * i + 1] << 8));
                        const bool isAlpha = i % 4 == (order == 4 ? 0u : 3u);
                        const double level = isAlpha ? (w == (type == 8 ? 16384 : 65535) ? 255 : -1000)
                                             : type == 8 ? 16 + double(i16(w)) * 219 / 16384
                                                         : double(w) / 257;
                        worst = std::max(worst, std::abs(level - eight.output[i]));
                    }
                    // The scalar twins write 16-bit words from ten-bit
                    // results as v << 6, up to a level below 257 per level.
                    EXPECT_LE(worst, type == 8 ? 1.0 : 1.5);
                    if (type != 8) continue;
                    const u32 alpha = order == 4 ? 0 : 3;
                    for (u32 line = 0; line < size.lines; ++line) {
                        const u8* y = &reference.output[size_t(line) * ySize.rowBytes];
                        bool black = true;
                        for (u32 k = 0; k < ySize.rowBytes && black; ++k) black = y[k] == (k % 2 == 0 ? 128 : 16);
                        if (!black) continue;
                        ++blackLines;
                        const u8* w = &got.output[size_t(line) * size.rowBytes];
                        for (u32 k = 0; k < size.rowBytes / 2; ++k)
                            ASSERT_EQ(w[2 * k] | (w[2 * k + 1] << 8), k % 4 == alpha ? 16384 : 0)
                                << "line " << line << " word " << k;
                    }
                }
        }
    EXPECT_GT(blackLines, 0u);
}

const u32 kTwoFieldFullWidthIds[] = {32, 33, 48, 50, 51, 52, 72, 75, 76, 77, 82};

INSTANTIATE_TEST_SUITE_P(SetUpSequences, TwoFieldFrameCodesIntoRgb,
                         testing::Combine(testing::Values(2u, 8u), testing::ValuesIn(kTwoFieldFullWidthIds)));

// Encodes from 2.14 ARGB read the one scale too, through the converter (the
// 352- and 288-pixel ratio-named resolutions) and through the engine's RGB
// formatter (the two-field ones): a picture black (0.0) on its left half and
// white (1.0) on its right decodes to Y 16 and 235 with neutral chroma.
// Before, the converter read 2.14 as the 8-bit value times 64 (0.0 gave Y 1).
TEST_F(SetUpSequences, TwoFourteenRgbEncodesReadTheOneScale) {
    for (u32 vcId : {78u, 110u, 82u}) {
        SCOPED_TRACE(testing::Message() << vcId << "/525");
        const Pair rgb = {"RGB", vcId, 2, false, RgbFormat(4, 8, 2, 1)};
        const PictureSize size = HostPictureSize(UncompressedOf(rgb));
        std::vector<u8> picture(size.bytes);
        for (u32 line = 0; line < size.lines; ++line)
            for (u32 x = 0; x < size.width; ++x)
                for (u32 k = 0; k < 4; ++k) {
                    const u16 w = k == 0 || x >= size.width / 2 ? 16384 : 0;
                    u8* p = &picture[size_t(line) * size.rowBytes + 8 * x + 2 * k];
                    p[0] = u8(w & 0xFF);
                    p[1] = u8(w >> 8);
                }
        Ref<ICodec> component = NewComponent();
        const Coded encoded = Run(component.Get(), rgb, picture);
        ASSERT_EQ(encoded.setUp, 0u);
        ASSERT_EQ(encoded.process, 0u);
        ASSERT_FALSE(encoded.output.empty());
        const Pair ycbcr = {"YCbCr", vcId, 2, true, YcbcrFormat(2, 1)};
        const Coded decoded = Run(component.Get(), ycbcr, encoded.output);
        ASSERT_EQ(decoded.setUp, 0u);
        ASSERT_EQ(decoded.process, 0u);
        const PictureSize ySize = HostPictureSize(UncompressedOf(ycbcr));
        const u8* mid = &decoded.output[size_t(ySize.lines / 2) * ySize.rowBytes];
        const u8* black = mid + 4 * (ySize.width / 8);
        const u8* white = mid + 4 * (3 * ySize.width / 8);
        EXPECT_NEAR(black[1], 16, 2);
        EXPECT_NEAR(black[3], 16, 2);
        EXPECT_NEAR(white[1], 235, 2);
        EXPECT_NEAR(white[3], 235, 2);
        for (const u8* pair : {black, white}) {
            EXPECT_NEAR(pair[0], 128, 2);
            EXPECT_NEAR(pair[2], 128, 2);
        }
    }
}
