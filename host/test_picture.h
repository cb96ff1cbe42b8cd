// A natural-looking test picture in packed 8-bit YCbCr 4:2:2 (sky, hills,
// soft shapes and fine texture that moves a little from frame to frame), and
// the PSNR of two such pictures per component.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/types.h"

namespace standin {

// Writes `lines` lines of `width` pixels (width even) with `rowBytes` between
// lines; componentOrder 2 is Cb Y0 Cr Y1, 1 is Y0 Cb Y1 Cr. Samples stay in
// the studio range (16..235 luma, 16..240 chroma).
void FillTestPicture(u8* data, u32 width, u32 lines, u32 rowBytes, u32 componentOrder, u32 frame);

// The same pictures, frame after frame, for one size: what does not move
// (the fields, the grass, the house) is worked out once per pixel and kept,
// the drifting sky once per column it passes, so that a run of frames costs
// little more than writing them. Any frame in any order gives the bytes that
// FillTestPicture gives; about 34 bytes of memory per pixel.
class TestPicture {
public:
    TestPicture(u32 width, u32 lines);
    void Fill(u8* data, u32 rowBytes, u32 componentOrder, u32 frame);

private:
    struct Sample {
        double y, cb, cr;
    };
    struct Row {
        double v;        // line / lines
        bool house;      // the line crosses the house
        bool sun;        // the line is near enough to the sun to touch it
        double dy2;      // squared distance of the line from the sun's centre
        double reach2;   // squared reach of the sun, with room to spare
    };
    Sample At(u32 x, u32 line, const Row& row);
    void MakeHouse(u32 x, u32 line, size_t at);
    void MakeGround(u32 x, u32 line, size_t at);
    void MakeCloud(u32 slot, u32 line, size_t at);

    u32 width_, lines_;
    std::vector<double> horizonBase_;   // per column: the frame-independent part of the horizon
    std::vector<u8> houseColumn_;       // per column: 1 where the house stands
    std::vector<double> horizon_;       // per column, for the frame being filled
    std::vector<double> sunDx2_;        // per column, for that frame: squared distance from the sun's centre
    std::vector<u32> slotOf_;           // per column, for that frame: the slot of its sky column
    std::vector<i64> columnOf_;         // per slot: the sky column it holds (-1 none)
    std::vector<double> horizonNoise_;  // per slot: that column's share of the horizon
    std::vector<double> cloud_;         // per line and slot: the sky's clouds
    std::vector<u8> cloudDone_;
    std::vector<Sample> ground_;        // per pixel: the fields and grass, or the house
    std::vector<u8> groundDone_;        // 1 ground_ holds the ground, 2 the house, 0 not yet worked out
};

struct PicturePsnr {
    double y = 0;
    double cb = 0;
    double cr = 0;
};

// PSNR (peak 255) of each component of `b` against `a`; 99 for identical samples.
PicturePsnr ComparePictures(const u8* a, const u8* b, u32 width, u32 lines, u32 rowBytes,
                            u32 componentOrder);

}  // namespace standin
