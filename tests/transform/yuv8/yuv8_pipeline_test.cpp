// The 8-bit YCbCr pixel path end to end: input formatter, forward transform,
// inverse transform and output formatter, driven as the JPEG engine drives
// them (SIMD path: the SSE2 classes, bit-reversed coefficients, one call per
// MCU; scalar path: the scalar classes, natural order, one call per block),
// checked against libjpeg-turbo as an independent decoder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "transform/dct/dct_tables.h"
#include "transform/dct/dct_test_util.h"
#include "transform/dct/fdct_8bit.h"
#include "transform/dct/idct_8bit_full.h"
#include "transform/dct/idct_8bit_reduced.h"
#include "transform/yuv8/yuv8_input_formatter.h"
#include "transform/yuv8/yuv8_output_formatter.h"
#include "transform/yuv8/yuv8_test_util.h"

#if ORVU_TEST_HAVE_LIBJPEG
#include <jpeglib.h>
#endif

using dcttest::Random;

namespace {

// Picks the pair of classes that Encode and Decode create and, with it, the coefficient layout:
// Decode reorders blocks to bit-reversed for Simd and passes them in natural order for Scalar.
enum class Path { Simd, Scalar };
const Path kPaths[] = {Path::Simd, Path::Scalar};
// Component ids of the MCU's blocks: 1 for Y0 and Y1, 2 for Cb, 3 for Cr. A call that transforms a
// single block reads from the front of the array, so the scalar path presents every block as
// component 1.
const u8 kIds[5] = {1, 1, 2, 3, 0};
// Far above the 8-bit range, so a sample that the inverse transform leaves unwritten ends up well
// away from the 40..200 luma of the smooth pictures and breaks the comparisons.
constexpr u16 kSentinel = 0xBEEF;

// A packed Y0 Cb Y1 Cr picture.
struct Picture {
    // Two bytes per pixel. The width has to be even, because a pixel pair shares one Cb and one Cr
    // and half a pair would run into the next line.
    u32 width, lines, stride;
    std::vector<u8> bytes;
    Picture(u32 w, u32 l) : width(w), lines(l), stride(2 * w), bytes(std::size_t(2) * w * l, 0) {}
    // Pixel x lies in the four-byte group x / 2, at byte 0 or 2 of it. For x = 5 the offset is 4 *
    // 2 + 2 * 1 = 10, the Y1 of the third group.
    u8& Y(u32 x, u32 y) { return bytes[std::size_t(y) * stride + 4 * (x / 2) + 2 * (x % 2)]; }
    // Takes the index of the pixel pair, not of the pixel: pixel 5 belongs to pair 2, whose Cb is
    // at byte 9 of the line and whose Cr is at byte 11.
    u8& Cb(u32 pair, u32 y) { return bytes[std::size_t(y) * stride + 4 * pair + 1]; }
    u8& Cr(u32 pair, u32 y) { return bytes[std::size_t(y) * stride + 4 * pair + 3]; }
};

// Smooth content in 40..200: gradients and low frequencies.
Picture SmoothPicture(u32 w, u32 l, u32 seed) {
    Random rnd(seed);
    Picture p(w, l);
    // The seed only shifts the phases of the waves, so different seeds give different pictures of
    // the same smoothness.
    const double a = rnd.Int(0, 100) / 100.0, b = rnd.Int(0, 100) / 100.0;
    for (u32 y = 0; y < l; ++y)
        for (u32 x = 0; x < w; ++x) {
            // The limits of 40 and 200 keep the luma away from 0 and 255, so small overshoots
            // after quantisation don't reach the output clamps and blur the error being measured.
            const double v = 120 + 50 * std::sin(0.11 * x + a) * std::cos(0.07 * y + b) + 0.9 * y - 0.4 * x;
            p.Y(x, y) = static_cast<u8>(std::lround(std::max(40.0, std::min(200.0, v))));
            // One chroma sample for two pixels, written on the even pixel. The amplitude of 40
            // around 128 keeps it within 88..168.
            if (x % 2 == 0) {
                p.Cb(x / 2, y) = static_cast<u8>(std::lround(128 + 40 * std::sin(0.05 * x + 0.04 * y)));
                p.Cr(x / 2, y) = static_cast<u8>(std::lround(128 + 40 * std::cos(0.03 * x - 0.06 * y + b)));
            }
        }
    return p;
}

// The width and lines are those of the full-size picture even when resolution is 2 or 4; the
// reduction is passed separately as a divisor.
FormatterInfo_t EngineInfo(u16 width, u16 lines, u32 resolution, u32 singleField, u32 fieldOrder) {
    FormatterInfo_t info = yuv8_test::DecodeInfo(width, lines);
    info.fieldOrder = fieldOrder;
    info.resolution = resolution;
    // Rounds up to whole block rows: 48 lines give 6, 33 lines would give 5.
    info.blockRows = u16((lines + 7) / 8);
    info.singleField = singleField;
    return info;
}

// Natural-order quantisers of luma and chroma.
struct Quant {
    u16 luma[64], chroma[64];
};

// With q = 1 quantisation is no more than rounding to whole coefficients, which leaves the
// transforms' own error to be measured.
Quant Uniform(u16 q) {
    Quant t;
    for (int i = 0; i < 64; ++i) t.luma[i] = t.chroma[i] = q;
    return t;
}

Quant Graded(u16 scale) {  // coarser at high frequencies
    Quant t;
    for (int i = 0; i < 64; ++i) {
        const int v = i / 8, u = i % 8;
        // The sum u + v grows from 0 to 14, so scale 4 gives luma steps from 4 * 2 / 4 = 2 to 4 *
        // 16 / 4 = 16. The lower limit of 1 matters for small scales: scale 1 would give 1 * 2 / 4
        // = 0, and the scalar path of Encode divides by these values.
        t.luma[i] = u16(std::max(1, scale * (2 + u + v) / 4));
        // Chroma is coarser than luma: scale 4 runs from 4 * 3 / 3 = 4 to 4 * 17 / 3 = 22.
        t.chroma[i] = u16(std::max(1, scale * (3 + u + v) / 3));
    }
    return t;
}

// Encodes a picture MCU by MCU: per MCU 256 quantised coefficients in zigzag
// order (Y0, Y1, Cb, Cr). The SSE2 transform quantises; on the scalar path
// the coefficients are quantised here, as the engine's scalar coder does.
std::vector<i16> Encode(Path path, const Picture& pic, const Quant& q) {
    // Both paths run through the same loop by way of the base class pointers. They differ in the
    // classes created and in who divides by the quantiser.
    const bool simd = path == Path::Simd;
    std::unique_ptr<CDCTInputFormatter> in;
    std::unique_ptr<CForwardDCT> fdct;
    if (simd) {
        in = std::make_unique<COptDCTInputFormatter_YUV_UCHAR>();
        fdct = std::make_unique<COptFDCT_8Bit_FullRes_IEEE>();
    } else {
        in = std::make_unique<CBaseDCTInputFormatter_YUV_UCHAR>();
        fdct = std::make_unique<CBaseFDCT_8Bit_FullRes_IEEE>();
    }
    auto info = EngineInfo(u16(pic.width), u16(pic.lines), 1, 1, 1);
    in->SetParameters(info);
    in->SetLineStrides(pic.stride);
    DCTInfo_t d;
    d.flagA = 2;
    d.singleField = 1;
    d.blocksPerMcu = 4;
    d.clampCoefficients = 1;
    fdct->SetParameters(d);
    alignas(16) float lumaF[64], chromaF[64];
    // The tables are put into the order of the transform's output: entry k holds the quantiser of
    // natural position kZigzagToNatural[k]. That lets the scalar path below divide coefficient k
    // by entry k without another lookup.
    for (int k = 0; k < 64; ++k) {
        lumaF[k] = q.luma[kZigzagToNatural[k]];
        chromaF[k] = q.chroma[kZigzagToNatural[k]];
    }
    const float* tables[2] = {lumaF, chromaF};
    // Whole MCUs only: a remainder of the width below 16 or of the lines below 8 is dropped. A 64
    // x 32 picture gives 4 x 4 MCUs, that is 16 * 256 = 4096 coefficients.
    const u32 cols = pic.width / 16, rows = pic.lines / 8;
    std::vector<i16> out;
    alignas(16) i16 mcu[512];
    DCTInputCall_t call;
    call.halvesStacked = 1;
    for (u32 r = 0; r < rows; ++r)
        for (u32 c = 0; c < cols; ++c) {
            // An MCU covers 16 pixels of 2 bytes on 8 lines, hence 32 bytes per column. With a
            // stride of 128, row 1 and column 2 start at 8 * 128 + 64 = 1088.
            call.firstPlane = pic.bytes.data() + std::size_t(r) * 8 * pic.stride + 32 * c;
            EXPECT_EQ(in->FormatBlocks(call.firstPlane, mcu, 0, 1, &call), 0);
            // Transforms in place: the samples the formatter put into mcu are replaced by
            // coefficients, so the blocks have to be formatted anew for each MCU.
            EXPECT_EQ(fdct->Transform(mcu, mcu, 1, kIds, tables), 0);
            for (int b = 0; b < 4; ++b)
                for (int k = 0; k < 64; ++k) {
                    i16 v = mcu[64 * b + k];
                    // In the default rounding mode nearbyint takes ties to the even number: 20 / 8
                    // = 2.5 becomes 2. The choice matters because the two encoders are later
                    // compared for exact equality, where one tie rounded the other way would fail.
                    if (!simd) v = static_cast<i16>(std::nearbyint(float(v) / tables[b < 2 ? 0 : 1][k]));
                    out.push_back(v);
                }
        }
    return out;
}

// Lines of output per MCU row, by size and field layout.
u32 LinesPerMcuRow(u32 resolution, u32 singleField) {
    // One field gives 8, 4 or 2 lines per MCU row at resolution 1, 2 or 4. With two fields the
    // reduced sizes double this, as the decoded field fills the lines of both: 8 lines at half
    // size and 4 at quarter size. Full size stays at 8 in either layout.
    const u32 perField = resolution == 1 ? 8 : (resolution == 2 ? 4 : 2);
    return resolution == 1 ? 8 : (singleField ? perField : 2 * perField);
}

// Decodes MCUs of natural-order quantised coefficients (Y0, Y1, Cb, Cr; 256
// per MCU) into a packed picture of the requested size, with the MCU sample
// buffer filled with a sentinel before every MCU.
Picture Decode(Path path, const std::vector<i16>& naturalMcus, u32 cols, u32 rows, const Quant& q,
               u32 resolution, u32 singleField, u32 fieldOrder) {
    const bool simd = path == Path::Simd;
    // Size of the picture before reduction. The formatter gets this size together with the
    // resolution, while the output picture below is allocated at the reduced size.
    const u32 width = cols * 16, lines = rows * 8;
    std::unique_ptr<CInverseDCT> idct;
    std::unique_ptr<CDCTOutputFormatter> out;
    if (simd) {
        // Full size and the reduced sizes are handled by separate inverse transform classes; the
        // output formatter is the same class for every size.
        if (resolution == 1) idct = std::make_unique<COptIDCT_8Bit_FullRes_IEEE>();
        else idct = std::make_unique<COptIDCT_8Bit_Half_QuartRes_IEEE>();
        out = std::make_unique<COptDCTOutputFormatter_YUV_UCHAR>();
    } else {
        if (resolution == 1) idct = std::make_unique<CBaseIDCT_8Bit_FullRes_IEEE>();
        else idct = std::make_unique<CBaseIDCT_8Bit_Half_QuartRes_IEEE>();
        out = std::make_unique<CBaseDCTOutputFormatter_YUV_UCHAR>();
    }
    const u32 outWidth = width / resolution;
    Picture pic(outWidth, LinesPerMcuRow(resolution, singleField) * rows);
    out->Init(EngineInfo(u16(width), u16(lines), resolution, singleField, fieldOrder));
    // The stride of the reduced output picture, 2 * outWidth, and not that of the full-size one:
    // 64 bytes for a 64-pixel picture at half size.
    out->SetLineStrides(pic.stride);

    DCTInfo_t d;
    d.fieldOrder = fieldOrder;
    d.resolution = resolution;
    d.singleField = singleField;
    d.blocksPerMcu = 4;
    d.clampCoefficients = 1;
    idct->SetParameters(d);
    // The SIMD path's tables and blocks stand in the bit-reversed layout.
    const std::vector<u16> lumaRev = dcttest::ToBitReversed(q.luma), chromaRev = dcttest::ToBitReversed(q.chroma);
    alignas(16) u16 mcu[512];
    InverseDCTCall_t call;
    // Set to 1 just for the scalar path with two fields; the SIMD path passes 0 in both field
    // layouts.
    call.alternateLines = simd ? 0 : (singleField == 0 ? 1 : 0);
    DCTOutputCall_t outCall{};
    // Bytes an MCU takes on an output line: 32 at full size, 16 at half and 8 at quarter size.
    const u32 mcuBytes = 32 / resolution;
    for (u32 r = 0; r < rows; ++r) {
        d.quantByComponent = 1;
        d.clampCoefficients = 1;
        if (simd) {
            d.quantTable[0] = lumaRev.data();
            d.quantTable[1] = chromaRev.data();
            idct->SetParameters(d);
        }
        for (u32 c = 0; c < cols; ++c) {
            const i16* natural = naturalMcus.data() + (std::size_t(r) * cols + c) * 256;
            // Refilled for each MCU; otherwise samples left by the previous MCU, which look
            // plausible in a smooth picture, could hide ones that weren't written.
            for (u16& s : mcu) s = kSentinel;
            if (simd) {
                // Reorders all four blocks of the MCU at once, matching the reversed quantiser
                // tables; coefficients and table must be in the same layout for the products to
                // pair up.
                const std::vector<i16> rev = dcttest::ToBitReversed(natural, 4);
                EXPECT_EQ(idct->Transform(rev.data(), mcu, 4, kIds, &call), 0);
            } else {
                for (int b = 0; b < 4; ++b) {
                    // Since a one-block call always sees component id 1, the block's own kind
                    // can't select the table. Both slots therefore get the table this block needs,
                    // and SetParameters is called again before each block to switch from luma to
                    // chroma.
                    d.quantTable[0] = d.quantTable[1] = b < 2 ? q.luma : q.chroma;
                    idct->SetParameters(d);
                    // Blocks stay 64 samples apart in mcu at every resolution, the spacing the
                    // formatter is then handed, even when a reduced block fills fewer samples.
                    EXPECT_EQ(idct->Transform(natural + 64 * b, mcu + 64 * b, 1, kIds, &call), 0);
                }
            }
            // Row and column offsets in the reduced picture. At half size with two fields and a
            // stride of 64, MCU row 1 and column 2 start at 8 * 64 + 16 * 2 = 544.
            u8* dst = pic.bytes.data() + std::size_t(r) * LinesPerMcuRow(resolution, singleField) * pic.stride +
                      mcuBytes * c;
            EXPECT_EQ(out->FormatBlocks(mcu, dst, 0, 1, &outCall), 0);
        }
    }
    return pic;
}

// Scatters each block: the value at zigzag index k moves to its natural position. Encode's output
// has to pass through here before Decode, whereas coefficients read by libjpeg are in natural
// order already.
std::vector<i16> ZigzagToNatural(const std::vector<i16>& zigzag) {
    std::vector<i16> natural(zigzag.size());
    for (std::size_t b = 0; b < zigzag.size() / 64; ++b)
        for (int k = 0; k < 64; ++k) natural[64 * b + kZigzagToNatural[k]] = zigzag[64 * b + k];
    return natural;
}

}  // namespace

TEST(Yuv8Pipeline, PictureComesBackWithinTheQuantisersError) {
    const Picture original = SmoothPicture(64, 32, 1);
    for (Path path : kPaths) {
        // Quantisers of 1: only the transforms' own rounding remains.
        const auto fine = Encode(path, original, Uniform(1));
        const Picture back = Decode(path, ZigzagToNatural(fine), 4, 4, Uniform(1), 1, 1, 1);
        // Every byte is compared, luma and chroma alike. The content stays clear of the clamps, so
        // two steps are left for rounding in the forward and inverse transforms.
        for (std::size_t i = 0; i < back.bytes.size(); ++i)
            ASSERT_NEAR(back.bytes[i], original.bytes[i], 2) << "byte " << i;
    }
    // Coarser quantisers: the decoded picture is the exact inverse DCT of the
    // dequantised coefficients within one step, and the twins' encoders give
    // identical coefficients.
    for (u16 scale : {4, 12}) {
        const Quant q = Graded(scale);
        const auto simdCoef = Encode(Path::Simd, original, q);
        // Exact equality, not a tolerance: it lets the coefficients of the SIMD encoder serve as
        // input for both decoders below.
        EXPECT_EQ(Encode(Path::Scalar, original, q), simdCoef);
        const auto natural = ZigzagToNatural(simdCoef);
        for (Path path : kPaths) {
            const Picture back = Decode(path, natural, 4, 4, q, 1, 1, 1);
            double sumSq = 0;
            for (u32 m = 0; m < 16; ++m)
                for (int b = 0; b < 4; ++b) {
                    double F[64];
                    const u16* table = b < 2 ? q.luma : q.chroma;
                    // Dequantised in double precision, so the reference carries no rounding before
                    // its final conversion to a sample.
                    for (int n = 0; n < 64; ++n) F[n] = natural[256 * m + 64 * b + n] * double(table[n]);
                    for (int y = 0; y < 8; ++y)
                        for (int x = 0; x < 8; ++x) {
                            const int ref = dcttest::RefSample(dcttest::RefInverseAt(F, x, y));
                            const u32 py = (m / 4) * 8 + y, mx = (m % 4) * 16;
                            int got;
                            // Y1 is the right half of the MCU, 8 pixels on. A chroma block spans
                            // all 16 pixels with 8 samples, so its pair index starts at mx / 2.
                            // The casts are there because the accessors aren't const; nothing is
                            // written.
                            if (b < 2) got = const_cast<Picture&>(back).Y(mx + 8 * b + x, py);
                            else if (b == 2) got = const_cast<Picture&>(back).Cb(mx / 2 + x, py);
                            else got = const_cast<Picture&>(back).Cr(mx / 2 + x, py);
                            // The SIMD path is expected to keep samples within 1..254, so a
                            // reference of 0 counts as 1 and one of 255 as 254. The scalar path is
                            // held to the unbounded reference.
                            const int bounded = path == Path::Simd ? std::max(1, std::min(254, ref)) : ref;
                            ASSERT_NEAR(got, bounded, 1) << "mcu " << m << " block " << b;
                        }
                }
            for (std::size_t i = 0; i < back.bytes.size(); ++i) {
                const double e = double(back.bytes[i]) - original.bytes[i];
                sumSq += e * e;
            }
            // Unlike the check above, this one measures the loss against the source picture. The
            // limit on the root mean square grows with the quantiser: 1.7 for scale 4 and 4.1 for
            // scale 12.
            EXPECT_LT(std::sqrt(sumSq / back.bytes.size()), 0.3 * scale + 0.5) << "scale " << scale;
        }
    }
}

// Two-field pictures at half and quarter size: every output line comes from
// the field decoded (the MCU buffer is full of a sentinel before each MCU),
// with the rows from top to bottom.
TEST(Yuv8Pipeline, ReducedTwoFieldPicturesTakeEveryLineFromTheField) {
    // The 32 lines are those of one field, which is encoded like an ordinary picture and then
    // decoded with singleField = 0.
    const Picture field = SmoothPicture(64, 32, 2);
    const Quant q = Graded(2);
    const auto natural = ZigzagToNatural(Encode(Path::Simd, field, q));
    Picture fieldCopy = field;
    // All four field orders are held to the same reference: whichever is given, the lines have to
    // come out in the order of the field's rows.
    for (u32 res : {2u, 4u})
        for (u32 fieldOrder : {16u, 32u, 512u, 1024u})
            for (Path path : kPaths) {
                Picture out = Decode(path, natural, 4, 4, q, res, 0, fieldOrder);
                // Half size halves the 64 pixels but keeps 32 lines, because the field's rows fill
                // both fields' places. Quarter size gives 16 lines of 16 pixels, or 8 pairs.
                const u32 lines = res == 2 ? 32 : 16, pairs = 32 / res;
                ASSERT_EQ(out.lines, lines);
                for (u32 y = 0; y < lines; ++y)
                    for (u32 k = 0; k < pairs; ++k) {
                        // The reference: the field scaled down (pixel pairs; at
                        // quarter size 2 x 2, rows 2y and 2y + 1). Chroma: the
                        // SIMD path keeps every second (fourth) sample, the
                        // scalar path, which transforms every block as luma,
                        // averages them.
                        const u32 rowsIn = res == 2 ? 1 : 2;
                        const u32 chromaIn = path == Path::Simd ? 1 : res;
                        double y0 = 0, y1 = 0, cb = 0;
                        for (u32 dy = 0; dy < rowsIn; ++dy) {
                            const u32 fy = y * rowsIn + dy;
                            for (u32 dx = 0; dx < res; ++dx) {
                                // An output pair covers 2 * res source pixels. At half size pair 3
                                // takes pixels 12 and 13 for its first luma sample and 14 and 15
                                // for its second.
                                y0 += fieldCopy.Y(2 * res * k + dx, fy);
                                y1 += fieldCopy.Y(2 * res * k + res + dx, fy);
                            }
                            for (u32 dx = 0; dx < chromaIn; ++dx) cb += fieldCopy.Cb(res * k + dx, fy);
                        }
                        y0 /= res * rowsIn;
                        y1 /= res * rowsIn;
                        cb /= rowsIn * chromaIn;
                        const std::string where = "res " + std::to_string(res) + " fo " + std::to_string(fieldOrder) +
                                                  (path == Path::Simd ? " simd" : " scalar") + " line " +
                                                  std::to_string(y) + " pair " + std::to_string(k);
                        // Four steps allow for the quantisation loss and for the difference
                        // between a reduced transform and a plain mean of pixels.
                        ASSERT_NEAR(out.Y(2 * k, y), y0, 4.0) << where;
                        ASSERT_NEAR(out.Y(2 * k + 1, y), y1, 4.0) << where;
                        ASSERT_NEAR(out.Cb(k, y), cb, 4.0) << where;
                    }
            }
    // And the two paths agree.
    for (u32 res : {2u, 4u}) {
        const Picture a = Decode(Path::Simd, natural, 4, 4, q, res, 0, 16);
        const Picture b = Decode(Path::Scalar, natural, 4, 4, q, res, 0, 16);
        // Luma stands at the even bytes. The odd ones are left out because the paths reduce chroma
        // differently, one by dropping samples and the other by averaging.
        for (std::size_t i = 0; i < a.bytes.size(); ++i)
            if (i % 2 == 0) {
                ASSERT_NEAR(a.bytes[i], b.bytes[i], 2) << i;  // luma
            }
    }
}

TEST(Yuv8Pipeline, ReducedSingleFieldPictures) {
    // Here the 32 lines hold both fields interleaved, and one of them is picked out: half size
    // gives 16 lines and quarter size 8.
    const Picture frame = SmoothPicture(64, 32, 3);
    const Quant q = Graded(2);
    const auto natural = ZigzagToNatural(Encode(Path::Simd, frame, q));
    Picture copy = frame;
    for (u32 res : {2u, 4u})
        for (u32 fieldOrder : {16u, 32u})
            for (Path path : kPaths) {
                Picture out = Decode(path, natural, 4, 4, q, res, 1, fieldOrder);
                const u32 first = fieldOrder == 32 ? 1 : 0, pairs = 32 / res;
                for (u32 y = 0; y < out.lines; ++y)
                    for (u32 k = 0; k < pairs; ++k) {
                        // Rows of the chosen field: half size every second row,
                        // quarter size the mean of rows 4y + first and 4y + first + 2.
                        double ref = 0;
                        const u32 rowsIn = res == 2 ? 1 : 2;
                        for (u32 dy = 0; dy < rowsIn; ++dy)
                            for (u32 dx = 0; dx < res; ++dx)
                                ref += copy.Y(2 * res * k + dx, (res == 2 ? 2 * y : 4 * y) + first + 2 * dy);
                        ASSERT_NEAR(out.Y(2 * k, y), ref / (res * rowsIn), 4.0)
                            << "res " << res << " fo " << fieldOrder << " line " << y;
                    }
            }
}

#if ORVU_TEST_HAVE_LIBJPEG

namespace {

// Owns the temporary directory of a test and deletes it with everything inside when the test
// function is left, also when an ASSERT or a skip returns early.
struct JpegFile {
    std::filesystem::path dir;
    std::filesystem::path jpg;
    ~JpegFile() {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor, which would end the whole test program.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// An RGB picture with smooth regions, edges and detail.
void WritePpm(const std::filesystem::path& path, u32 w, u32 h) {
    // Binary mode, because the samples after the header are raw bytes and a value of 10 must not
    // be turned into another line ending.
    std::ofstream f(path, std::ios::binary);
    f << "P6\n" << w << " " << h << "\n255\n";
    Random rnd(77);
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) {
            int r = int(128 + 100 * std::sin(0.09 * x) * std::cos(0.13 * y));
            int g = int(40 + 2 * x + y);
            // Squares of 8 pixels match the luma block grid, but a chroma block is 16 pixels wide,
            // so the colour edges fall in the middle of chroma blocks and give them strong
            // coefficients.
            int b = (x / 8 + y / 8) % 2 ? 220 : 30;  // a checkerboard of edges
            if (x > w / 2 && y > h / 2) {
                r += rnd.Int(-40, 40);
                g += rnd.Int(-40, 40);
            }
            const int px[3] = {r, g, b};
            // The clamp is needed before the cast: green alone reaches 40 + 2 * 95 + 47 = 277 in a
            // 96 x 48 picture, which would wrap to 21.
            for (int c : px) f.put(static_cast<char>(std::max(0, std::min(255, c))));
        }
}

// The coefficient blocks (MCUs of Y0, Y1, Cb, Cr in natural order) and
// the quantisers of a 4:2:2 baseline file of w x h pixels.
void ReadCoefficients(const std::filesystem::path& jpg, u32 w, u32 h, std::vector<i16>& mcus, Quant& q) {
        // Results go out through the reference parameters because the ASSERT macros need a
        // function that returns void. The blocks are appended, so the caller passes an empty
        // vector.
        FILE* in = std::fopen(jpg.string().c_str(), "rb");
        ASSERT_NE(in, nullptr);
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        // The error manager has to be in place before the decompressor is created, since creating
        // it can already report an error.
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_stdio_src(&cinfo, in);
        jpeg_read_header(&cinfo, TRUE);
        ASSERT_EQ(cinfo.num_components, 3);
        // Luma factors of 2 x 1 are what makes an MCU two Y blocks with one Cb and one Cr, the
        // layout the loop below assumes.
        ASSERT_EQ(cinfo.comp_info[0].h_samp_factor, 2);
        ASSERT_EQ(cinfo.comp_info[0].v_samp_factor, 1);
        // Stops after entropy decoding: the result is the quantised coefficients, with no inverse
        // transform applied by libjpeg.
        jvirt_barray_ptr* coef = jpeg_read_coefficients(&cinfo);
        for (int n = 0; n < 64; ++n) {
            q.luma[n] = cinfo.comp_info[0].quant_table->quantval[n];
            q.chroma[n] = cinfo.comp_info[1].quant_table->quantval[n];
            // Quant has a single chroma table, so Cb and Cr must have been coded with the same
            // quantisers.
            ASSERT_EQ(cinfo.comp_info[2].quant_table->quantval[n], q.chroma[n]);
        }
        // All components have one block row per MCU row here, so the same r addresses each of
        // them. The FALSE in the calls asks for read access only.
        for (u32 r = 0; r < h / 8; ++r) {
            JBLOCKARRAY rowsY = (*cinfo.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&cinfo), coef[0], r, 1, FALSE);
            JBLOCKARRAY rowsCb = (*cinfo.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&cinfo), coef[1], r, 1, FALSE);
            JBLOCKARRAY rowsCr = (*cinfo.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&cinfo), coef[2], r, 1, FALSE);
            for (u32 c = 0; c < w / 16; ++c) {
                // Interleaves the component planes into MCUs: MCU c owns Y blocks 2c and 2c + 1.
                // At a width of 96 that makes 6 MCUs from 12 Y blocks per row.
                const JCOEF* blocks[4] = {rowsY[0][2 * c], rowsY[0][2 * c + 1], rowsCb[0][c], rowsCr[0][c]};
                for (const JCOEF* b : blocks)
                    for (int n = 0; n < 64; ++n) mcus.push_back(static_cast<i16>(b[n]));
            }
        }
        // The coefficient arrays belong to the decompressor's memory, which is released here; by
        // now every block has been copied into mcus.
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        std::fclose(in);
}

}  // namespace

// A 4:2:2 baseline stream made by cjpeg; its coefficients, read by libjpeg,
// decoded through the inverse transforms and the output formatters, match
// libjpeg's own islow decode without fancy upsampling within one step.
TEST(Yuv8Pipeline, MatchesLibjpegOnA422BaselineStream) {
    const std::string cjpeg = ORVU_TEST_CJPEG;
    if (cjpeg.empty() || !std::filesystem::exists(cjpeg)) GTEST_SKIP() << "cjpeg is not available";
    // Multiples of 16 and 8, so the picture consists of whole MCUs and neither decoder has to deal
    // with padded edges.
    const u32 w = 96, h = 48;
    JpegFile file;
    file.dir = std::filesystem::temp_directory_path() /
               ("orvu_yuv8_pipeline_" + std::to_string(static_cast<unsigned long>(::testing::UnitTest::GetInstance()->random_seed())) +
                "_" + std::to_string(reinterpret_cast<std::uintptr_t>(&file)));
    std::filesystem::create_directories(file.dir);
    const auto ppm = file.dir / "in.ppm";
    file.jpg = file.dir / "out.jpg";
    WritePpm(ppm, w, h);
    // Each round overwrites the same output file, so encoding, reading and decoding have to finish
    // before the next quality starts.
    for (int quality : {90, 50}) {
        const std::string cmd = "\"" + cjpeg + "\" -quality " + std::to_string(quality) +
                                " -sample 2x1,1x1,1x1 -baseline -outfile \"" + file.jpg.string() + "\" \"" +
                                ppm.string() + "\"";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

        // The coefficients and quantisers.
        std::vector<i16> mcus;
        Quant q{};
        ReadCoefficients(file.jpg, w, h, mcus, q);

        // libjpeg's own decode into YCbCr.
        std::vector<u8> ref(std::size_t(w) * h * 3);
        {
            FILE* in = std::fopen(file.jpg.string().c_str(), "rb");
            ASSERT_NE(in, nullptr);
            jpeg_decompress_struct cinfo;
            jpeg_error_mgr err;
            cinfo.err = jpeg_std_error(&err);
            jpeg_create_decompress(&cinfo);
            jpeg_stdio_src(&cinfo, in);
            jpeg_read_header(&cinfo, TRUE);
            // These settings go between reading the header, which fills in defaults, and the start
            // of decompression. YCbCr output avoids a colour conversion and its rounding; without
            // fancy upsampling each chroma sample is simply repeated for both pixels of its pair.
            cinfo.out_color_space = JCS_YCbCr;
            cinfo.dct_method = JDCT_ISLOW;
            cinfo.do_fancy_upsampling = FALSE;
            jpeg_start_decompress(&cinfo);
            while (cinfo.output_scanline < cinfo.output_height) {
                // Each line is written straight into its place in ref; jpeg_read_scanlines
                // advances output_scanline, which ends the loop.
                JSAMPROW row = ref.data() + std::size_t(cinfo.output_scanline) * w * 3;
                jpeg_read_scanlines(&cinfo, &row, 1);
            }
            jpeg_finish_decompress(&cinfo);
            jpeg_destroy_decompress(&cinfo);
            std::fclose(in);
        }

        for (Path path : kPaths) {
            Picture out = Decode(path, mcus, w / 16, h / 8, q, 1, 1, 1);
            int maxDiff = 0;
            for (u32 y = 0; y < h; ++y)
                for (u32 x = 0; x < w; ++x) {
                    const u8* px = ref.data() + (std::size_t(y) * w + x) * 3;
                    maxDiff = std::max(maxDiff, std::abs(int(out.Y(x, y)) - px[0]));
                    // Both pixels of a pair carry the same chroma in ref, so looking at the even
                    // one is enough.
                    if (x % 2 == 0) {
                        maxDiff = std::max(maxDiff, std::abs(int(out.Cb(x / 2, y)) - px[1]));
                        maxDiff = std::max(maxDiff, std::abs(int(out.Cr(x / 2, y)) - px[2]));
                    }
                }
            // The step of tolerance also covers the SIMD path's range of 1..254 where libjpeg
            // gives 0 or 255.
            EXPECT_LE(maxDiff, 1) << "quality " << quality << (path == Path::Simd ? " simd" : " scalar");
        }
    }
}

// libjpeg's raw-data decode of a cjpeg -sample 2x1 file (its Y, Cb and Cr
// planes, islow), packed line by line by ConvertFromPlanar, within one step
// of our own block decode of the same coefficients.
TEST(Yuv8Pipeline, RawPlanesOfLibjpegPackedByConvertFromPlanar) {
    const std::string cjpeg = ORVU_TEST_CJPEG;
    if (cjpeg.empty() || !std::filesystem::exists(cjpeg)) GTEST_SKIP() << "cjpeg is not available";
    const u32 w = 96, h = 48;
    JpegFile file;
    file.dir = std::filesystem::temp_directory_path() /
               ("orvu_yuv8_raw_" + std::to_string(reinterpret_cast<std::uintptr_t>(&file)));
    std::filesystem::create_directories(file.dir);
    const auto ppm = file.dir / "in.ppm";
    file.jpg = file.dir / "out.jpg";
    WritePpm(ppm, w, h);
    const std::string cmd = "\"" + cjpeg + "\" -quality 75 -sample 2x1,1x1,1x1 -baseline -outfile \"" +
                            file.jpg.string() + "\" \"" + ppm.string() + "\"";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::vector<i16> mcus;
    Quant q{};
    ReadCoefficients(file.jpg, w, h, mcus, q);

    // The raw planes.
    std::vector<u8> Y(std::size_t(w) * h), Cb(std::size_t(w / 2) * h), Cr(std::size_t(w / 2) * h);
    {
        FILE* in = std::fopen(file.jpg.string().c_str(), "rb");
        ASSERT_NE(in, nullptr);
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_stdio_src(&cinfo, in);
        jpeg_read_header(&cinfo, TRUE);
        // Hands out the component planes as they leave the inverse transform, skipping upsampling
        // and colour conversion.
        cinfo.raw_data_out = TRUE;
        cinfo.dct_method = JDCT_ISLOW;
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height) {
            const u32 y0 = cinfo.output_scanline;
            // Raw output is delivered by whole MCU rows, here 8 lines of every component, through
            // tables of line pointers. As libjpeg writes full blocks, the planes must be whole
            // blocks in size: 96 and 48 samples wide and 48 lines high.
            JSAMPROW rows[3][8];
            for (u32 r = 0; r < 8; ++r) {
                rows[0][r] = Y.data() + std::size_t(y0 + r) * w;
                rows[1][r] = Cb.data() + std::size_t(y0 + r) * (w / 2);
                rows[2][r] = Cr.data() + std::size_t(y0 + r) * (w / 2);
            }
            JSAMPARRAY planes[3] = {rows[0], rows[1], rows[2]};
            // Anything but 8 lines would mean a short read; each full call moves output_scanline
            // on by 8, so y0 steps through 0, 8, 16 and so on.
            ASSERT_EQ(jpeg_read_raw_data(&cinfo, planes, 8), 8u);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        std::fclose(in);
    }

    for (Path path : kPaths) {
        const bool simd = path == Path::Simd;
        std::unique_ptr<CDCTOutputFormatter> f;
        if (simd) f = std::make_unique<COptDCTOutputFormatter_YUV_UCHAR>();
        else f = std::make_unique<CBaseDCTOutputFormatter_YUV_UCHAR>();
        ASSERT_EQ(f->Init(EngineInfo(u16(w), u16(h), 1, 1, 1)), 0);
        Picture packed(w, h);
        // One line per call, with the sources advanced by their own widths and the target by the
        // packed stride.
        for (u32 y = 0; y < h; ++y)
            ASSERT_EQ(f->ConvertFromPlanar(Y.data() + std::size_t(y) * w, Cb.data() + std::size_t(y) * (w / 2),
                                           Cr.data() + std::size_t(y) * (w / 2),
                                           packed.bytes.data() + std::size_t(y) * packed.stride, y, 1, nullptr),
                      0);
        Picture ours = Decode(path, mcus, w / 16, h / 8, q, 1, 1, 1);
        int maxDiff = 0;
        // Both pictures have the same packed layout, so a plain byte comparison covers luma and
        // chroma together.
        for (std::size_t i = 0; i < packed.bytes.size(); ++i)
            maxDiff = std::max(maxDiff, std::abs(int(packed.bytes[i]) - int(ours.bytes[i])));
        EXPECT_LE(maxDiff, 1) << (simd ? "simd" : "scalar");
    }
}

#else

// Without libjpeg the two tests keep their names and report themselves as skipped, so their
// absence shows up in the results.
TEST(Yuv8Pipeline, MatchesLibjpegOnA422BaselineStream) {
    GTEST_SKIP() << "libjpeg is not available in this build";
}

TEST(Yuv8Pipeline, RawPlanesOfLibjpegPackedByConvertFromPlanar) {
    GTEST_SKIP() << "libjpeg is not available in this build";
}

#endif
