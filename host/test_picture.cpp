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

u8 Clamp(double v, double lo, double hi) { return u8(std::lround(std::min(hi, std::max(lo, v)))); }

struct Sample {
    double y, cb, cr;
};

// The scene at picture position (x, y) in a picture of w x h.
Sample Scene(double x, double y, double w, double h, u32 frame) {
    const double u = x / w, v = y / h, t = frame * 2.0;
    Sample s;
    const double horizon = 0.45 + 0.08 * std::sin(u * 6.0 + 0.3) + 0.05 * Noise(x + t, 0, 90, 7);
    if (v < horizon) {  // sky with clouds
        const double cloud = Noise(x + t, y, 60, 1) * 0.6 + Noise(x + t, y, 20, 2) * 0.4;
        s.y = 150 + 50 * v + 40 * std::max(0.0, cloud - 0.5);
        s.cb = 150 - 20 * v - 20 * std::max(0.0, cloud - 0.5);
        s.cr = 112 + 6 * v;
    } else {  // fields and grass
        const double grass = Noise(x, y, 3, 3) * 0.5 + Noise(x, y, 9, 4) * 0.5;
        const double field = Noise(x, y, 120, 5);
        s.y = 60 + 60 * field + 40 * grass + 20 * (v - horizon);
        s.cb = 100 - 15 * field;
        s.cr = 118 + 25 * field - 10 * grass;
    }
    // A sun and a house: soft edges and hard edges.
    const double dx = x - (0.75 * w + t), dy = y - 0.2 * h;
    const double r = std::sqrt(dx * dx + dy * dy) / (0.06 * w);
    if (r < 1.2) {
        const double k = r < 1 ? 1.0 : (1.2 - r) / 0.2;
        s.y += (225 - s.y) * k;
        s.cb += (80 - s.cb) * k;
        s.cr += (150 - s.cr) * k;
    }
    if (u > 0.2 && u < 0.38 && v > 0.5 && v < 0.8) {
        const bool window = std::fmod(x, 24.0) > 14 && std::fmod(y, 20.0) > 10;
        s.y = window ? 40 : 180 + 10 * Noise(x, y, 2, 6);
        s.cb = window ? 128 : 110;
        s.cr = window ? 128 : 150;
    }
    return s;
}

double Psnr(double squaredError, double count) {
    if (squaredError == 0 || count == 0) return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 * count / squaredError);
}

}  // namespace

void FillTestPicture(u8* data, u32 width, u32 lines, u32 rowBytes, u32 componentOrder, u32 frame) {
    const bool cbFirst = componentOrder != 1;
    for (u32 line = 0; line < lines; ++line) {
        u8* row = data + size_t(line) * rowBytes;
        for (u32 x = 0; x + 1 < width; x += 2) {
            const Sample a = Scene(x, line, width, lines, frame);
            const Sample b = Scene(x + 1, line, width, lines, frame);
            const u8 y0 = Clamp(a.y, 16, 235), y1 = Clamp(b.y, 16, 235);
            const u8 cb = Clamp((a.cb + b.cb) / 2, 16, 240), cr = Clamp((a.cr + b.cr) / 2, 16, 240);
            u8* p = row + size_t(x) * 2;
            if (cbFirst) {
                p[0] = cb, p[1] = y0, p[2] = cr, p[3] = y1;
            } else {
                p[0] = y0, p[1] = cb, p[2] = y1, p[3] = cr;
            }
        }
    }
}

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
