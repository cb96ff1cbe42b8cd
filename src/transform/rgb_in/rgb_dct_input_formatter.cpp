// RGB pictures into RGB-coded sample blocks: one body for the eight classes,
// by pixel type and twin.
#include "transform/rgb_in/rgb_dct_input_formatter.h"

#include "transform/rgb_in/rgb_pixels.h"

using namespace rgb_in;

namespace {

// Three components of four 8 x 8 blocks, 3 x 4 x 64. The value is both the distance between MCUs
// in dst and the bound that a block must stay inside.
constexpr std::size_t kMcuSamples = 768;

// The sample stage of each pixel type: a component before the clip.
template <class P>
struct CodedStage;

template <>
struct CodedStage<Rgb8Pixels> {
    // Depth 8 needs its own branch because d - 9 would be a negative shift count there.
    static i32 Scalar(u32 v, int d) { return d == 8 ? static_cast<i32>(v) : static_cast<i32>((v + (1u << (d - 9))) << (d - 8)); }
    static i32 Simd(u32 v) { return static_cast<i32>(v << 2); }
    static constexpr LibraryResult_t kBadSampling = kLibConversionFailed;
};
template <>
struct CodedStage<Rgb16Pixels> {
    // The unsigned product of a 16-bit component stays below 2^24, so 32 bits hold it: 65535 gives
    // (16711425 + 8192) >> 14 = 1020. The depth argument is not read, which is why Simd can pass
    // 0.
    static i32 Scalar(u32 v, int) { return static_cast<i32>((v * 255u + 8192u) >> 14); }
    static i32 Simd(u32 v) { return Scalar(v, 0); }
    static constexpr LibraryResult_t kBadSampling = kLibConversionFailed;
};
template <>
struct CodedStage<Rgb214Pixels> {
    static i32 Scalar(u32 v, int d) { return static_cast<i32>(ReduceToDepth(StudioLevel(v), d)); }
    // Truncates where the ten-in-sixteen stage rounds: a studio level of 60160 gives 940, and the
    // top level 65535 gives 1023.
    static i32 Simd(u32 v) { return static_cast<i32>(StudioLevel(v) >> 6); }
    static constexpr LibraryResult_t kBadSampling = kLibNotSupported;
};
template <>
struct CodedStage<Rgb10In16Pixels> {
    static i32 Scalar(u32 v, int d) { return static_cast<i32>(ReduceToDepth(v, d)); }
    // Rounding can step one past the ten-bit range: 65535 gives 65567 >> 6 = 1024, which the clip
    // in FormatRgbCoded brings back to 1023.
    static i32 Simd(u32 v) { return static_cast<i32>((v + 32u) >> 6); }
    static constexpr LibraryResult_t kBadSampling = kLibConversionFailed;
};

// Each stored sample comes from exactly one source component, with no matrix and no averaging of
// neighbours, so the loops only have to find the right byte and the right block row.
template <class P, bool Simd>
LibraryResult_t FormatRgbCoded(CDCTInputFormatter& f, const void* source, i16* dst, u32 mcuCount,
                               const DCTInputCall_t* callIn) {
    const u32 order = f.componentOrder;
    const bool knownOrder = order == 4 || order == 8 || order == 64 || order == 128;
    if (Simd && !knownOrder) return kLibNotSupported;
    if (f.ready == 0) return kLibNotReady;
    if (source == nullptr || dst == nullptr) return kLibNullBuffer;
    if (!knownOrder) return kLibNotSupported;
    // Positions and pixel stride both follow the order.
    const bool three = order == 64 || order == 128;
    const u32 comps = three ? 3 : 4;
    // Order 128 also goes through the four-component lookup: B, G, R sit at the same positions as
    // in B, G, R, A, and only the pixel stride differs.
    const Positions pos = order == 64 ? Positions{0, 1, 2} : FourComponentPositions(order);
    // Set before the remaining checks, so a call refused below has still changed this member.
    f.componentsPerPixel = static_cast<u8>(comps);
    SourceLines lines;
    if (!FormatterLineTable(f, P::kBytes, comps, &lines)) return kLibBadFieldLayout;
    if (!Simd && f.chromaSubSampling != 2 && f.chromaSubSampling != 4) return CodedStage<P>::kBadSampling;
    if (mcuCount == 0) return kLibOk;
    const DCTInputCall_t call = callIn != nullptr ? *callIn : DCTInputCall_t{};

    const int d = ScalarDepth(f.bitDepth);
    // Half the sample range, which centres the output on zero: 128 at depth 8, 512 at depth 10.
    const i32 level = Simd ? 512 : 1 << (d - 1);
    const u16 lo = Simd ? 0 : f.lumaMin, hi = Simd ? 1023 : f.lumaMax;
    int count = 16;
    if (call.blankFill != 0 && f.padRows != 0) {
        const i16 blank = static_cast<i16>(Simd ? (f.bitDepth == 10 ? 511 : 127) : level - 1);
        // The fill has to come before the conversion, which then overwrites the rows that exist.
        // Rows from count on are not read from the source and keep this value, which is already
        // level-shifted.
        for (std::size_t i = 0; i < kMcuSamples * mcuCount; ++i) dst[i] = blank;
        const RowsInPicture rows = BlankFillRows(f.padRows, !Simd && f.singleField == 1);
        count = rows.upper + rows.lower;
    }

    const u8* src = static_cast<const u8*>(source);
    const std::size_t pixelBytes = comps * P::kBytes;
    const u16* bs = f.blockStart;
    for (u32 m = 0; m < mcuCount; ++m) {
        const u8* mcu = src + 16 * pixelBytes * m;
        i16* slot = dst + kMcuSamples * m;
        for (int i = 0; i < count; ++i) {
            // The line table counts components, not bytes, hence the factor kBytes.
            const u8* line = mcu + lines.Line(i) * P::kBytes;
            const int part = i / 8, row = i % 8;
            for (int c = 0; c < 3; ++c) {
                const int at = c == 0 ? pos.r : (c == 1 ? pos.g : pos.b);
                for (int half = 0; half < 2; ++half) {
                    // Block starts are stored in units of eight samples, so an entry of 8 means
                    // sample 64. The lower right block of G (c 1, part 1, half 1) uses the entry 4
                    // + 2 + 1 = 7 after the first one of R.
                    const i64 start = i64{8} * bs[kBlockComponent1 + 4 * c + 2 * part + half];
                    // A block that would run past its MCU is skipped, so the last start accepted
                    // is 704; without this the write could reach the next MCU or the end of dst.
                    if (start + 64 > static_cast<i64>(kMcuSamples)) continue;
                    i16* out = slot + start + 8 * row;
                    for (int x = 0; x < 8; ++x) {
                        const u32 v = P::Load(line + (8 * half + x) * pixelBytes + at * P::kBytes);
                        const i32 s = Simd ? CodedStage<P>::Simd(v) : CodedStage<P>::Scalar(v, d);
                        // The clip works on unshifted samples, so the level comes off last: an
                        // SSE2 8-bit 255 becomes 1020, passes the clip and is stored as 508.
                        out[x] = Word((Simd ? ClipSimd(s, lo, hi) : ClipScalar(s, lo, hi)) - level);
                    }
                }
            }
        }
    }
    return kLibOk;
}

}  // namespace

// Binds a class to one instance of the shared body; the pixel type and the twin flag must match
// what the class name says, as nothing else ties them together.
#define ORVU_RGB_CODED_BODY(Name, Pixels, Simd)                                                 \
    LibraryResult_t Name::FormatBlocks(const void* src, i16* dst, u32, u32 mcuCount,            \
                                       DCTInputCall_t* call) {                                  \
        return FormatRgbCoded<Pixels, Simd>(*this, src, dst, mcuCount, call);                   \
    }                                                                                           \
    LibraryResult_t Name::ConvertToPlanar(const void*, void*, u32, u32, DCTInputCall_t*) {      \
        return kLibNotSupported;                                                                \
    }

ORVU_RGB_CODED_BODY(CBaseDCTRGBInputFormatter_RGB_UCHAR, Rgb8Pixels, false)
ORVU_RGB_CODED_BODY(CBaseDCTRGBInputFormatter_RGB_SHORT, Rgb16Pixels, false)
ORVU_RGB_CODED_BODY(CBaseDCTRGBInputFormatter_RGB_USHORT_2_14, Rgb214Pixels, false)
ORVU_RGB_CODED_BODY(CBaseDCTRGBInputFormatter_RGB_USHORT_10_6, Rgb10In16Pixels, false)
ORVU_RGB_CODED_BODY(COptDCTRGBInputFormatter_RGB_UCHAR, Rgb8Pixels, true)
ORVU_RGB_CODED_BODY(COPtDCTRGBInputFormatter_RGB_SHORT, Rgb16Pixels, true)
ORVU_RGB_CODED_BODY(COptDCTRGBInputFormatter_RGB_USHORT_2_14, Rgb214Pixels, true)
ORVU_RGB_CODED_BODY(COptDCTRGBInputFormatter_RGB_USHORT_10_6, Rgb10In16Pixels, true)

#undef ORVU_RGB_CODED_BODY
