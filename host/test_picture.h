// A natural-looking test picture in packed 8-bit YCbCr 4:2:2 (sky, hills,
// soft shapes and fine texture that moves a little from frame to frame), and
// the PSNR of two such pictures per component.
#pragma once

#include "platform/types.h"

namespace standin {

// Writes `lines` lines of `width` pixels (width even) with `rowBytes` between
// lines; componentOrder 2 is Cb Y0 Cr Y1, 1 is Y0 Cb Y1 Cr. Samples stay in
// the studio range (16..235 luma, 16..240 chroma).
void FillTestPicture(u8* data, u32 width, u32 lines, u32 rowBytes, u32 componentOrder, u32 frame);

struct PicturePsnr {
    double y = 0;
    double cb = 0;
    double cr = 0;
};

// PSNR (peak 255) of each component of `b` against `a`; 99 for identical samples.
PicturePsnr ComparePictures(const u8* a, const u8* b, u32 width, u32 lines, u32 rowBytes,
                            u32 componentOrder);

}  // namespace standin
