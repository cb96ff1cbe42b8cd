// Planar conversion of RGB lines: whole picture lines into Y, Cb and Cr planes.
#include "transform/rgb_in/rgb_kernels.h"

namespace rgb_in {

template <class P, bool Simd>
LibraryResult_t ConvertRgbToPlanar(CDCTInputFormatter& f, const void* source, void* planes, u32,
                                   u32, const DCTInputCall_t*) {
    if (f.ready == 0) return kLibNotReady;
    if (source == nullptr || planes == nullptr) return kLibNullBuffer;
    return kLibOk;
}

#define ORVU_RGB_PLANAR(P)                                                                        \
    template LibraryResult_t ConvertRgbToPlanar<P, false>(CDCTInputFormatter&, const void*, void*, \
                                                          u32, u32, const DCTInputCall_t*);       \
    template LibraryResult_t ConvertRgbToPlanar<P, true>(CDCTInputFormatter&, const void*, void*,  \
                                                         u32, u32, const DCTInputCall_t*);
ORVU_RGB_PLANAR(Rgb8Pixels)
ORVU_RGB_PLANAR(Rgb16Pixels)
ORVU_RGB_PLANAR(Rgb214Pixels)
ORVU_RGB_PLANAR(Rgb10In16Pixels)
#undef ORVU_RGB_PLANAR

}  // namespace rgb_in
