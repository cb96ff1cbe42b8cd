// Planar Y, Cb and Cr lines (8-bit and ten-bit samples) into 8-bit RGB
// pictures.
#include <cstddef>

#include "transform/rgb8_out/rgb8_output_formatter.h"
#include "transform/rgb8_out/rgb8_sample.h"
#include "transform/rgb8_out/rgb_output_kernels.h"
#include "transform/rgb8_out/rgb_output_lines.h"
#include "transform/rgb8_out/rgb_tenbit_placement.h"
#include "transform/rgb16_out/rgb_word_planar.h"

namespace {

using rgb_out::CoreWeights;
using rgb_out::Line10;
using rgb_out::LinePlan;
using rgb_out::PixelPositions;
// The line kernels with this family's sample.
constexpr auto ConvertLine10Sse2 = rgb_out::ConvertLine10Sse2<Rgb8Sample>;
// Scalar kernel of the 4:2:2 branch: one Cb and one Cr line per luma line, with the component
// places given as an array of four.
constexpr auto ConvertLine10Pairs = rgb_out::ConvertLine10Pairs<Rgb8Sample>;
// Scalar kernel of the half-height branch: it takes a Line10 with two lines each of Cb and Cr.
constexpr auto ConvertLine10Cut = rgb_out::ConvertLine10Cut<Rgb8Sample>;

// The half-height plan of a ten-bit or 8-bit call: chroma sited on odd
// lines when chromaPhase is non-zero, on even lines otherwise.
LinePlan HalfHeightPlan(const PlanarCall_t& call) {
    return call.chromaPhase != 0 ? LinePlan::kOddSited : LinePlan::kEvenSited;
}

}  // namespace

// --- 8-bit planes, scalar ---------------------------------------------------------------

LibraryResult_t CBaseDCTOutputFormatter_RGB_UCHAR::ConvertFromPlanar(const void* yPlane, const void* cbPlane,
                                                                     const void* crPlane, void* dst, u32,
                                                                     u32 lineCount, PlanarCall_t*) {
    // Readiness is tested before the pointers, so an unprepared formatter answers kLibNotReady
    // even when a plane is null.
    if (ready == 0) return kLibNotReady;
    if (yPlane == nullptr || cbPlane == nullptr || crPlane == nullptr || dst == nullptr)
        return kLibNullBuffer;
    // A zero rowBytes2 means tightly packed lines of four bytes per pixel: a width of 720 gives a
    // step of 2880 bytes.
    const std::size_t step = rowBytes2 != 0 ? rowBytes2 : 4u * width;
    const RgbWeights& w = RgbWeightsFor(use601Matrix);
    const PixelPositions pos = rgb_out::PositionsFor(componentOrder);
    for (u32 k = 0; k < lineCount; ++k) {
        const u8* y = static_cast<const u8*>(yPlane) + std::size_t(width) * k;
        const u8* cb = static_cast<const u8*>(cbPlane) + std::size_t(width / 2) * k;
        const u8* cr = static_cast<const u8*>(crPlane) + std::size_t(width / 2) * k;
        rgb_out::ConvertPackedLine8<Rgb8Sample>(static_cast<u8*>(dst) + step * k, y, cb, cr, width, w, pos);
    }
    return kLibOk;
}

// --- 8-bit planes, SSE2 -----------------------------------------------------------------

LibraryResult_t COptDCTOutputFormatter_RGB_UCHAR::ConvertFromPlanar(const void* yPlane, const void* cbPlane,
                                                                    const void* crPlane, void* dst,
                                                                    u32 firstLine, u32 lineCount,
                                                                    PlanarCall_t* call) {
    // Every code but 1 is a band by the record; the tail pixel by pixel.
    return rgb_out::ConvertPlanar8Words<Rgb8Sample>(*this, yPlane, cbPlane, crPlane, dst, firstLine, lineCount,
                                                    call, rgb_out::Tail8::kMeans, rgb_out::BottomRow::kRowBefore,
                                                    kLibOk, true);
}

// --- Ten-bit planes ------------------------------------------------------------------------

namespace {

using rgb_out::TenBitPlacement;

}  // namespace

LibraryResult_t CBaseDCTOutputFormatter_RGB_UCHAR_10BitIn::ConvertFromPlanar(const void* yPlane,
                                                                             const void* cbPlane,
                                                                             const void* crPlane, void* dst,
                                                                             u32 firstLine, u32 lineCount,
                                                                             PlanarCall_t* callIn) {
    TenBitPlacement place{};
    // This must come first: it can refuse the call, and it fills the placement that the 4:2:2
    // branch below hands to ForEachTenBitLine. The 4 is the pixel size in bytes.
    const LibraryResult_t r = rgb_out::TenBitEntry(*this, yPlane, cbPlane, crPlane, dst, firstLine, lineCount, 4, place);
    if (r != kLibOk) return r;
    const u16* Y = static_cast<const u16*>(yPlane);
    const u16* Cb = static_cast<const u16*>(cbPlane);
    const u16* Cr = static_cast<const u16*>(crPlane);
    const PixelPositions pos = rgb_out::PositionsFor(componentOrder);
    if (chromaSubSampling == 1) {
        // The order alpha, R, G, B is the one WritePixelPair documents for its positions; swapping
        // entries would swap colours.
        const u16 positions[4] = {pos.a, pos.r, pos.g, pos.b};
        // The placement yields the output address of each line, while k counts the source lines.
        // The offsets are in 16-bit samples, not bytes, because the plane pointers are already
        // typed.
        rgb_out::ForEachTenBitLine(place, lineCount, [&](u8* out, u32 k) {
            ConvertLine10Pairs(out, Y + std::size_t(width) * k, Cb + std::size_t(width / 2) * k,
                               Cr + std::size_t(width / 2) * k, width, positions, use601Matrix);
        });
        return kLibOk;
    }
    // Any code other than 1 and 256 is answered with success and no pixel written. The SSE2 twin
    // differs: it treats every code but 1 as half-height.
    if (chromaSubSampling != 256) return kLibOk;
    // The record may be null, so it is replaced by the default before its phase and edge members
    // are read.
    const PlanarCall_t& call = rgb_out::PlanarCallOrDefault(callIn);
    const RgbWeights& w = RgbWeightsFor(use601Matrix);
    const std::size_t step = rgb_out::PlanarLineStep(*this, call, false, width, 1);
    // Signed, so that the products with the signed line numbers a and b below stay signed.
    const std::ptrdiff_t wd = width;
    u8* out = static_cast<u8*>(dst);
    // Unlike the scalar ConvertFromPlanar420, which always sets both edges, this plan takes them
    // from the record. For each output line k it names the two chroma lines a and b to use.
    rgb_out::ForEachPlannedLine(
        HalfHeightPlan(call), lineCount, call.topEdge != 0, call.bottomEdge != 0, [&](i64 k, i64 a, i64 b) {
            const Line10 l{Y + 2 * wd * k, Cb + wd * a, Cb + wd * b, Cr + wd * a, Cr + wd * b};
            ConvertLine10Cut(out + step * std::size_t(k), l, width, w, pos);
        });
    return kLibOk;
}

LibraryResult_t COptDCTOutputFormatter_RGB_UCHAR_10BitIn::ConvertFromPlanar(const void* yPlane,
                                                                            const void* cbPlane,
                                                                            const void* crPlane, void* dst,
                                                                            u32 firstLine, u32 lineCount,
                                                                            PlanarCall_t* callIn) {
    TenBitPlacement place{};
    const LibraryResult_t r = rgb_out::TenBitEntry(*this, yPlane, cbPlane, crPlane, dst, firstLine, lineCount, 4, place);
    if (r != kLibOk) return r;
    // Tested after TenBitEntry, so its errors take precedence, and before the first store, so a
    // refused order leaves the picture untouched.
    if (componentOrder != 4 && componentOrder != 8) return kLibNotSupported;
    const u16* Y = static_cast<const u16*>(yPlane);
    const u16* Cb = static_cast<const u16*>(cbPlane);
    const u16* Cr = static_cast<const u16*>(crPlane);
    // Built once per call and shared by both branches, since the weights depend only on
    // use601Matrix.
    const CoreWeights cw = rgb_out::MakeCoreWeights(RgbWeightsFor(use601Matrix));
    if (chromaSubSampling == 1) {
        rgb_out::ForEachTenBitLine(place, lineCount, [&](u8* out, u32 k) {
            const u16* cb = Cb + std::size_t(width / 2) * k;
            const u16* cr = Cr + std::size_t(width / 2) * k;
            // The kernel expects two lines per chroma component. In 4:2:2 each luma line has its
            // own chroma line, so the same one fills both places.
            ConvertLine10Sse2(out, Line10{Y + std::size_t(width) * k, cb, cb, cr, cr}, width, cw,
                              componentOrder);
        });
        return kLibOk;
    }
    // Reached for every chromaSubSampling other than 1, without a further test.
    const PlanarCall_t& call = rgb_out::PlanarCallOrDefault(callIn);
    const std::size_t step = rgb_out::PlanarLineStep(*this, call, true, width, 1);
    const std::ptrdiff_t wd = width;
    u8* out = static_cast<u8*>(dst);
    rgb_out::ForEachPlannedLine(
        HalfHeightPlan(call), lineCount, call.topEdge != 0, call.bottomEdge != 0, [&](i64 k, i64 a, i64 b) {
            // The same two-line stride as in the scalar twin, but a and b are normally different
            // chroma lines here, and the kernel combines them.
            const Line10 l{Y + 2 * wd * k, Cb + wd * a, Cb + wd * b, Cr + wd * a, Cr + wd * b};
            ConvertLine10Sse2(out + step * std::size_t(k), l, width, cw, componentOrder);
        });
    return kLibOk;
}
