#include "test_picture.h"

#include <algorithm>
#include <cmath>

namespace standin {

namespace {

double Hash(i32 x, i32 y, u32 seed) {
    u32 h = u32(x) * 374761393u + u32(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return double(h & 0xFFFFu) / 65535.0;
}

// Smooth value noise in 0..1, one octave of cell size `cell`.
double Noise(double x, double y, double cell, u32 seed) {
    const double fx = x / cell, fy = y / cell;
    const i32 ix = i32(std::floor(fx)), iy = i32(std::floor(fy));
    double tx = fx - ix, ty = fy - iy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const double a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed);
    const double c = Hash(ix, iy + 1, seed), d = Hash(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Rounded to the nearest, halves up: for the clamped values (16 and above)
// the sum with 0.5 is exact or lands on the same integer, so this is lround.
u8 Clamp(double v, double lo, double hi) {
    const double above = v > lo ? v : lo;
    return u8((above < hi ? above : hi) + 0.5);
}

// The scene at picture position (x, y) of a picture w x h: a sky with clouds
// that drift by two pixels a frame above a horizon that drifts with them,
// fields and grass below it, a sun that moves across, a house in front.
//   horizon: HorizonBase(x) + HorizonNoise(x + t)   (t = 2 * frame)
//   sky:     from v = y / h and Cloud(x + t, y)
//   ground:  Ground(x, y), plus 20 * (v - horizon) in luma
//   sun:     blended over both; the house replaces everything.
double HorizonBase(double x, double w) { return 0.45 + 0.08 * std::sin(x / w * 6.0 + 0.3); }
double HorizonNoise(double column) { return 0.05 * Noise(column, 0, 90, 7); }
double Cloud(double column, double y) { return Noise(column, y, 60, 1) * 0.6 + Noise(column, y, 20, 2) * 0.4; }

bool InHouse(double u, double v) { return u > 0.2 && u < 0.38 && v > 0.5 && v < 0.8; }

}  // namespace

TestPicture::TestPicture(u32 width, u32 lines)
    : width_(width),
      lines_(lines),
      horizonBase_(width),
      houseColumn_(width),
      horizon_(width),
      sunDx2_(width),
      slotOf_(width),
      columnOf_(width, -1),
      horizonNoise_(width),
      cloud_(size_t(width) * lines),
      cloudDone_(size_t(width) * lines),
      ground_(size_t(width) * lines),
      groundDone_(size_t(width) * lines) {
    for (u32 x = 0; x < width; ++x) {
        horizonBase_[x] = HorizonBase(x, width);
        houseColumn_[x] = InHouse(x / double(width), 0.6);
    }
}

// The parts worked out once, the first time a pixel needs them.
void TestPicture::MakeHouse(u32 x, u32 line, size_t at) {
    const bool window = std::fmod(double(x), 24.0) > 14 && std::fmod(double(line), 20.0) > 10;
    ground_[at] = {window ? 40 : 180 + 10 * Noise(x, line, 2, 6), window ? 128.0 : 110.0, window ? 128.0 : 150.0};
    groundDone_[at] = 2;
}

void TestPicture::MakeGround(u32 x, u32 line, size_t at) {
    const double grass = Noise(x, line, 3, 3) * 0.5 + Noise(x, line, 9, 4) * 0.5;
    const double field = Noise(x, line, 120, 5);
    ground_[at] = {60 + 60 * field + 40 * grass, 100 - 15 * field, 118 + 25 * field - 10 * grass};
    groundDone_[at] = 1;
}

void TestPicture::MakeCloud(u32 slot, u32 line, size_t at) {
    cloud_[at] = Cloud(double(columnOf_[slot]), line);
    cloudDone_[at] = 1;
}

inline TestPicture::Sample TestPicture::At(u32 x, u32 line, const Row& row) {
    const size_t at = size_t(line) * width_ + x;
    if (row.house && houseColumn_[x]) {
        if (groundDone_[at] == 0) MakeHouse(x, line, at);
        return ground_[at];
    }
    Sample s;
    const double v = row.v, horizon = horizon_[x];
    if (v < horizon) {  // sky with clouds
        const u32 slot = slotOf_[x];
        const size_t c = size_t(line) * width_ + slot;
        if (cloudDone_[c] == 0) MakeCloud(slot, line, c);
        const double cloud = cloud_[c];
        s.y = 150 + 50 * v + 40 * std::max(0.0, cloud - 0.5);
        s.cb = 150 - 20 * v - 20 * std::max(0.0, cloud - 0.5);
        s.cr = 112 + 6 * v;
    } else {  // fields and grass
        if (groundDone_[at] == 0) MakeGround(x, line, at);
        s = ground_[at];
        s.y = s.y + 20 * (v - horizon);
    }
    // A sun: soft edges. (Outside the square around it r is above 1.2.)
    if (row.sun && sunDx2_[x] <= row.reach2) {
        const double r = std::sqrt(sunDx2_[x] + row.dy2) / (0.06 * double(width_));
        if (r < 1.2) {
            const double k = r < 1 ? 1.0 : (1.2 - r) / 0.2;
            s.y += (225 - s.y) * k;
            s.cb += (80 - s.cb) * k;
            s.cr += (150 - s.cr) * k;
        }
    }
    return s;
}

void TestPicture::Fill(u8* data, u32 rowBytes, u32 componentOrder, u32 frame) {
    const double w = width_, h = lines_, t = frame * 2.0;
    const double reach = 1.3 * 0.06 * w;
    // The sky columns of this frame: a slot per column, kept while the
    // column stays in the picture.
    for (u32 x = 0; x < width_; ++x) {
        const i64 column = i64(x) + 2 * i64(frame);
        const u32 slot = u32(column % width_);
        if (columnOf_[slot] != column) {
            columnOf_[slot] = column;
            horizonNoise_[slot] = HorizonNoise(double(column));
            for (u32 line = 0; line < lines_; ++line) cloudDone_[size_t(line) * width_ + slot] = 0;
        }
        slotOf_[x] = slot;
        horizon_[x] = horizonBase_[x] + horizonNoise_[slot];
        const double dx = x - (0.75 * w + t);
        sunDx2_[x] = dx * dx;
    }
    const bool cbFirst = componentOrder != 1;
    for (u32 line = 0; line < lines_; ++line) {
        u8* out = data + size_t(line) * rowBytes;
        Row row;
        row.v = line / h;
        row.house = InHouse(0.3, row.v);
        const double dy = line - 0.2 * h;
        row.dy2 = dy * dy;
        row.reach2 = reach * reach;
        row.sun = row.dy2 <= row.reach2;
        for (u32 x = 0; x + 1 < width_; x += 2) {
            const Sample a = At(x, line, row);
            const Sample b = At(x + 1, line, row);
            const u8 y0 = Clamp(a.y, 16, 235), y1 = Clamp(b.y, 16, 235);
            const u8 cb = Clamp((a.cb + b.cb) / 2, 16, 240), cr = Clamp((a.cr + b.cr) / 2, 16, 240);
            u8* p = out + size_t(x) * 2;
            if (cbFirst) {
                p[0] = cb, p[1] = y0, p[2] = cr, p[3] = y1;
            } else {
                p[0] = y0, p[1] = cb, p[2] = y1, p[3] = cr;
            }
        }
    }
}

void FillTestPicture(u8* data, u32 width, u32 lines, u32 rowBytes, u32 componentOrder, u32 frame) {
    TestPicture(width, lines).Fill(data, rowBytes, componentOrder, frame);
}

namespace {

double Psnr(double squaredError, double count) {
    if (squaredError == 0 || count == 0) return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 * count / squaredError);
}

}  // namespace

PicturePsnr ComparePictures(const u8* a, const u8* b, u32 width, u32 lines, u32 rowBytes,
                            u32 componentOrder) {
    const bool cbFirst = componentOrder != 1;
    double ey = 0, ecb = 0, ecr = 0;
    for (u32 line = 0; line < lines; ++line) {
        const u8* p = a + size_t(line) * rowBytes;
        const u8* q = b + size_t(line) * rowBytes;
        for (u32 i = 0; i + 4 <= width * 2; i += 4) {
            auto d = [&](u32 k) { return double(int(p[i + k]) - int(q[i + k])); };
            const double y0 = cbFirst ? d(1) : d(0), y1 = cbFirst ? d(3) : d(2);
            const double cb = cbFirst ? d(0) : d(1), cr = cbFirst ? d(2) : d(3);
            ey += y0 * y0 + y1 * y1;
            ecb += cb * cb;
            ecr += cr * cr;
        }
    }
    const double pixels = double(width) * lines;
    return {Psnr(ey, pixels), Psnr(ecb, pixels / 2), Psnr(ecr, pixels / 2)};
}

}  // namespace standin
