// Parts shared by both twins of the 10-bit reduced-size inverse transform:
// coefficient preparation, the output forms, the direct-mode slots and the
// block walk.
#include "transform/dct/dct_tables.h"
#include "transform/dct/idct_10bit_reduced.h"

namespace reduced10_detail {

namespace {

inline bool FirstField(u32 fieldOrder) { return fieldOrder == 16 || fieldOrder == 512; }
inline bool SecondField(u32 fieldOrder) { return fieldOrder == 32 || fieldOrder == 1024; }
inline i32 Up(i32 a, i32 b) { return (a + b + 1) >> 1; }
inline i32 Down(i32 a, i32 b) { return (a + b) >> 1; }

// One direct-mode slot: the plane it lies in and where its first byte is.
struct Slot {
    u8* plane = nullptr;   // first byte of the plane
    u64 planeBytes = 0;    // pitch x lines
    u64 pitch = 0;         // bytes per plane line
    u64 line = 0, column = 0;
    u64 stride = 0;        // bytes between the block's lines
    bool lumaPlane = false;
    // Whether `rows` lines of `width` bytes from the slot stay in the plane
    // (no line running past the end of its plane line).
    bool Fits(u64 rows, u64 width) const {
        if (plane == nullptr || rows == 0) return false;
        if (column + width > pitch) return false;
        return line * pitch + column + (rows - 1) * stride + width <= planeBytes;
    }
    u8* At(u64 row, u64 x) const { return plane + line * pitch + column + row * stride + x; }
};

struct Slots {
    Slot slot[8];
};

// Slot table of a direct-mode call. wideColumn: the slots of the 32 x 8
// arrangement (wideMcu), otherwise those of the alternate-lines or of the
// 16 x 16 arrangement.
void PrepareSlots(const CInverseDCT& dct, u16* out, const u8* componentIds, u16 blockCount,
                  const InverseDCTCall_t& call, bool quarter, bool wideColumn, bool alternateColumn,
                  Slots& slots) {
    const u64 k = quarter ? 4 : 2;
    const u64 W = dct.planeGeometry[1], H = dct.planeGeometry[0];
    const u64 ls = W / k, cs = W / (2 * k), h = H / k;
    u8* base = reinterpret_cast<u8*>(out);
    u8* planes[3] = {base, base + ls * h, base + ls * h + cs * h};  // Y, second, third
    const u64 bytes[3] = {ls * h, cs * h, cs * h};
    const u64 pitch[3] = {ls, cs, cs};
    const u64 offset[3] = {call.lineOffset, call.lineOffset >> 1, call.lineOffset >> 1};
    const u64 bw = quarter ? 2 : 4, bh = quarter ? 2 : 4;
    struct Place {
        int plane;
        u64 line, column;
    };
    Place place[8];
    for (int n = 0; n < 8; ++n) {
        Place p{0, 0, 0};
        const int pair = n < 4 ? 0 : (n < 6 ? 2 : 1);  // blocks 4, 5 third plane, 6, 7 second
        p.plane = pair;
        const int inPair = n & 1;
        if (alternateColumn) {
            if (n < 4) p.column = inPair * bw;
        } else if (wideColumn) {
            p.column = (n < 4 ? n : inPair) * bw;
        } else if (n < 4) {
            p.column = inPair * bw;
            p.line = (n >> 1) * bh;
        } else {
            p.line = inPair * bh;
        }
        place[n] = p;
    }
    for (int n = 0; n < 8; ++n) {
        Slot& s = slots.slot[n];
        const Place& p = place[n];
        const bool lumaRows = componentIds == nullptr || n >= blockCount || componentIds[n] == 1;
        s.plane = planes[p.plane];
        s.planeBytes = bytes[p.plane];
        s.pitch = pitch[p.plane];
        s.line = p.line;
        s.column = offset[p.plane] + p.column;
        s.stride = lumaRows ? ls : cs;
        s.lumaPlane = p.plane == 0;
    }
}

// The samples of one block and the output forms built from them.
class Block {
public:
    Block(const LineValues& v, bool luma) : v_(v), luma_(luma) {}

    // 10-bit samples: luma L[y][x], chroma C[y][c] (full-size columns 0, 2, 4, 6).
    i32 Sample(int y, int x) const {
        const i32 r = v_.r[y][x];
        if (luma_) return Clamp((r + 4100) >> 3, 0, 1023);
        return Clamp(r >> 4, 0, 1023);
    }
    // Signed values of the unclamped output (b0 was increased by 8 for chroma).
    i32 Signed(int y, int x) const { return luma_ ? (v_.r[y][x] + 4) >> 3 : v_.r[y][x] >> 4; }
    i32 SignedQuarter(int y, int x) const {
        const i32 v = (v_.r[y][x] + 2052) >> 3;
        return v > 0 ? v : 0;
    }
    // Vertical means of lines p and q in 1/16 units, rounding down.
    i32 VerticalMean(int p, int q, int x) const { return Down(Sample(p, x) << 4, Sample(q, x) << 4); }
    // The two quarter-size values of the line pair (p, q) from those means,
    // horizontal neighbours rounding up (1/16 units, keeping a fraction).
    void MeanPair(int p, int q, i32* out) const {
        out[0] = Up(VerticalMean(p, q, 0), VerticalMean(p, q, 1));
        out[1] = Up(VerticalMean(p, q, 2), VerticalMean(p, q, 3));
    }
    // The same from 8-bit samples: vertical rounding down (one field) or up
    // (alternate lines, the 10-bit samples averaged first).
    void MeanPair8(int p, int q, bool alternate, i32* out) const {
        i32 e[4];
        for (int x = 0; x < 4; ++x)
            e[x] = alternate ? Up(Sample(p, x), Sample(q, x)) >> 2 : Down(Sample(p, x) >> 2, Sample(q, x) >> 2);
        out[0] = Up(e[0], e[1]);
        out[1] = Up(e[2], e[3]);
    }

private:
    const LineValues& v_;
    bool luma_;
};

void WriteLine(u16* out, int word, const Block& b, int y) {
    for (int x = 0; x < 4; ++x) out[word + x] = static_cast<u16>(b.Sample(y, x) << 4);
}
void Zero(u16* out, int from, int to) {
    for (int w = from; w < to; ++w) out[w] = 0;
}
// D(a, b): columns 0 and 4 of lines a and b, then copies of the first,
// first, third and third word.
void WriteD(u16* out, int word, const Block& b, int la, int lb, bool copies) {
    out[word + 0] = static_cast<u16>(b.Sample(la, 0) << 4);
    out[word + 1] = static_cast<u16>(b.Sample(la, 2) << 4);
    out[word + 2] = static_cast<u16>(b.Sample(lb, 0) << 4);
    out[word + 3] = static_cast<u16>(b.Sample(lb, 2) << 4);
    if (!copies) return;
    out[word + 4] = out[word + 0];
    out[word + 5] = out[word + 0];
    out[word + 6] = out[word + 2];
    out[word + 7] = out[word + 2];
}
// The half-size arrangement: both fields in words 0-31, or one field's
// lines in words 0-15 (zeros for an unlisted field order).
void WriteHalf(u16* out, const Block& b, bool twoFields, u32 fieldOrder) {
    if (twoFields) {
        for (int k = 0; k < 4; ++k) {
            WriteLine(out, 4 * k, b, 2 * k);
            WriteLine(out, 16 + 4 * k, b, 2 * k + 1);
        }
        return;
    }
    if (!FirstField(fieldOrder) && !SecondField(fieldOrder)) {
        Zero(out, 0, 16);
        return;
    }
    const int odd = SecondField(fieldOrder) ? 1 : 0;
    for (int k = 0; k < 4; ++k) WriteLine(out, 4 * k, b, 2 * k + odd);
}

// Four words from the line pairs (a, a2) and (b, b2) in 1/16 units; with
// `means`, the next four words the vertical means of (b, b2).
void WritePairs(u16* out, int word, const Block& blk, int a, int a2, int b, int b2, bool means) {
    i32 v[4];
    blk.MeanPair(a, a2, v);
    blk.MeanPair(b, b2, v + 2);
    for (int i = 0; i < 4; ++i) out[word + i] = static_cast<u16>(v[i]);
    if (means)
        for (int x = 0; x < 4; ++x) out[word + 4 + x] = static_cast<u16>(blk.VerticalMean(b, b2, x));
}

// The scalar class's quarter size: the half-size arrangement, then the
// reduced values over its first words.
void WriteQuarterScalar(u16* out, const Block& b, bool luma, bool twoFields, u32 fieldOrder) {
    WriteHalf(out, b, twoFields, fieldOrder);
    if (!twoFields && !FirstField(fieldOrder) && !SecondField(fieldOrder)) return;
    const int odd = !twoFields && SecondField(fieldOrder) ? 1 : 0;
    if (!luma) {
        WriteD(out, 0, b, twoFields ? 0 : odd, twoFields ? 4 : 4 + odd, false);
        if (twoFields) WriteD(out, 8, b, 2, 6, false);
        return;
    }
    if (twoFields) {
        WritePairs(out, 0, b, 0, 1, 4, 5, true);
        WritePairs(out, 8, b, 2, 3, 6, 7, true);
        return;
    }
    WritePairs(out, 0, b, odd, odd + 2, odd + 4, odd + 6, true);
}

// The SSE2 class's quarter size.
void WriteQuarterSse2(u16* out, const Block& b, bool luma, bool twoFields, u32 fieldOrder) {
    if (!twoFields && !FirstField(fieldOrder) && !SecondField(fieldOrder)) {
        Zero(out, 0, 16);
        return;
    }
    const int odd = !twoFields && SecondField(fieldOrder) ? 1 : 0;
    if (!luma) {
        WriteD(out, 0, b, odd, 4 + odd, true);
        if (twoFields) WriteD(out, 16, b, 2, 6, true);
        return;
    }
    if (twoFields) {
        WritePairs(out, 0, b, 0, 1, 4, 5, false);
        Zero(out, 4, 8);
        WritePairs(out, 16, b, 2, 3, 6, 7, false);
        Zero(out, 20, 24);
        return;
    }
    i32 v[4];
    b.MeanPair8(odd, odd + 2, false, v);
    b.MeanPair8(odd + 4, odd + 6, false, v + 2);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<u16>(v[i] << 6);
    Zero(out, 4, 8);
}

// Unclamped output in the full 8 x 8 layout (alternateLines 0).
void WriteUnclamped(u16* out, const Block& b, bool luma, bool quarter, bool scalar, u32 fieldOrder) {
    const int first = SecondField(fieldOrder) ? 1 : (FirstField(fieldOrder) ? 0 : -1);
    if (luma && first < 0) return;  // no field chosen: a luma block writes nothing
    if (luma && quarter && !scalar) {
        // The field's line pairs, each value four times.
        for (int pair = 0; pair < 2; ++pair) {
            const int ya = first + 4 * pair, yb = ya + 2;
            i32 A[4];
            for (int x = 0; x < 4; ++x) A[x] = Up(b.SignedQuarter(ya, x), b.SignedQuarter(yb, x));
            for (int j = 0; j < 2; ++j) {
                const u16 q = static_cast<u16>(Up(A[2 * j], A[2 * j + 1]) - 256);
                for (int w = 0; w < 4; ++w) out[8 * ya + 4 * j + w] = q;
            }
        }
        return;
    }
    // Chroma: every line; luma: the field's lines; each value twice.
    for (int y = luma ? first : 0; y < 8; y += luma ? 2 : 1)
        for (int j = 0; j < 4; ++j) {
            const i32 v = scalar ? Clamp(b.Signed(y, j), -255, 255) : b.Signed(y, j);
            out[8 * y + 2 * j] = static_cast<u16>(v);
            out[8 * y + 2 * j + 1] = static_cast<u16>(v);
        }
    if (!quarter || !scalar) return;
    // The scalar class reduces again in place, line by line, from what the
    // buffer holds at that moment.
    for (int y = 0; y < 8; ++y) {
        i32 A[4];
        for (int i = 0; i < 4; ++i) {
            A[i] = static_cast<i16>(out[8 * y + 2 * i]);
            if (y == 0 || y == 1 || y == 4 || y == 5)
                A[i] = (A[i] + static_cast<i16>(out[8 * (y + 2) + 2 * i])) >> 1;
        }
        out[8 * y + 0] = static_cast<u16>((A[0] + A[2]) >> 1);
        out[8 * y + 1] = static_cast<u16>((A[1] + A[3]) >> 1);
        out[8 * y + 2] = static_cast<u16>(A[2]);
        out[8 * y + 3] = static_cast<u16>(A[3]);
    }
}

// Block output with alternateLines.
void WriteAlternate(u16* out, const Block& b, bool luma, bool scalar, u32 resolution) {
    if (resolution == 2) {
        WriteHalf(out, b, true, 0);
        return;
    }
    if (scalar) {
        if (resolution == 4) WriteQuarterScalar(out, b, luma, true, 0);
        return;
    }
    if (!luma) {
        WriteD(out, 0, b, 0, 2, false);
        WriteD(out, 8, b, 4, 6, false);
    } else {
        if (resolution != 4) return;
        i32 v[2];
        const int pairs[4][3] = {{0, 1, 0}, {2, 3, 2}, {4, 5, 8}, {6, 7, 10}};
        for (const auto& p : pairs) {
            b.MeanPair8(p[0], p[1], true, v);
            out[p[2]] = static_cast<u16>(v[0] << 6);
            out[p[2] + 1] = static_cast<u16>(v[1] << 6);
        }
    }
    Zero(out, 4, 8);
    Zero(out, 12, 16);
}

// Direct mode: the block's bytes at its slot.
void WriteDirect(const CInverseDCT& dct, const Block& b, bool luma, bool quarter, bool scalar,
                 bool alternate, bool wide, const Slot& slot) {
    // Lines of bytes, top to bottom.
    u8 lines[8][4];
    u64 rows = 0, width = quarter ? 2 : 4;
    if (!alternate) {
        if (dct.singleField == 0) return;  // two fields need alternate lines
        if (!FirstField(dct.fieldOrder) && !SecondField(dct.fieldOrder)) return;
        const int odd = SecondField(dct.fieldOrder) ? 1 : 0;
        if (!quarter) {
            rows = 4;
            for (int k = 0; k < 4; ++k)
                for (int x = 0; x < 4; ++x) lines[k][x] = static_cast<u8>(b.Sample(2 * k + odd, x) >> 2);
        } else {
            rows = 2;
            for (int k = 0; k < 2; ++k) {
                const int la = odd + 4 * k, lb = la + 2;
                if (!luma) {
                    lines[k][0] = static_cast<u8>(b.Sample(la, 0) >> 2);
                    lines[k][1] = static_cast<u8>(b.Sample(la, 2) >> 2);
                    continue;
                }
                i32 v[2];
                if (scalar) {
                    b.MeanPair(la, lb, v);
                    lines[k][0] = static_cast<u8>(v[0] >> 6);
                    lines[k][1] = static_cast<u8>(v[1] >> 6);
                } else {
                    b.MeanPair8(la, lb, false, v);
                    lines[k][0] = static_cast<u8>(v[0] & ~1);
                    lines[k][1] = static_cast<u8>(v[1] & ~1);
                }
            }
        }
    } else {
        if (!quarter) {
            rows = 8;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 4; ++x) lines[y][x] = static_cast<u8>(b.Sample(y, x) >> 2);
        } else {
            rows = 4;
            for (int k = 0; k < 4; ++k) {
                if (!luma) {
                    lines[k][0] = static_cast<u8>(b.Sample(2 * k, 0) >> 2);
                    lines[k][1] = static_cast<u8>(b.Sample(2 * k, 2) >> 2);
                    continue;
                }
                i32 v[2];
                if (scalar) {
                    b.MeanPair(2 * k, 2 * k + 1, v);
                    lines[k][0] = static_cast<u8>(v[0] >> 6);
                    lines[k][1] = static_cast<u8>(v[1] >> 6);
                } else {
                    b.MeanPair8(2 * k, 2 * k + 1, true, v);
                    lines[k][0] = static_cast<u8>(v[0]);
                    lines[k][1] = static_cast<u8>(v[1]);
                }
            }
        }
    }
    if (alternate && wide && !scalar) {
        // The lower half of the lines goes onto the upper half, further right.
        const u64 half = rows / 2;
        const u64 right = slot.lumaPlane ? 2 * width : width;
        if (!slot.Fits(half, right + width)) return;
        for (u64 k = 0; k < rows; ++k)
            for (u64 x = 0; x < width; ++x) *slot.At(k % half, x + (k < half ? 0 : right)) = lines[k][x];
        return;
    }
    if (!slot.Fits(rows, width)) return;
    for (u64 k = 0; k < rows; ++k)
        for (u64 x = 0; x < width; ++x) *slot.At(k, x) = lines[k][x];
}

}  // namespace

void PrepareCoefficients(const CInverseDCT& dct, bool scalar, bool alternate, const i16* coef,
                         const u16* table, i16* w) {
    for (int i = 0; i < 64; ++i) w[i] = 0;
    if (dct.dequantize == 1) {
        for (int k = 0; k < 64; ++k) {
            const int n = kZigzagToNatural[k];
            const u16 q = table != nullptr ? table[scalar ? n : k] : 1;
            w[BitReversedIndex[n]] = static_cast<i16>(LimitedCoefficient(coef[k], q, kCoefficients10BitReduced));
        }
    } else if (dct.dequantize == 0) {
        const bool natural = dct.transposeInput != 0 && !alternate;
        for (int n = 0; n < 64; ++n) w[natural ? BitReversedIndex[n] : n] = static_cast<i16>(Low16(coef[n] * 8));
    }  // other values: a block of zeros
}

LibraryResult_t TransformBlocks(const CInverseDCT& dct, bool scalar, BlockFunction block,
                                const i16* in, u16* out, u16 blockCount, const u8* componentIds,
                                const InverseDCTCall_t* call) {
    if (dct.ready == 0) return kLibNotReady;
    if (in == nullptr || out == nullptr) return kLibNullBuffer;
    if (blockCount == 0) return kLibOk;
    const InverseDCTCall_t record = call != nullptr ? *call : InverseDCTCall_t{};
    const bool alternate = record.alternateLines != 0;
    const bool wide = record.wideMcu != 0;
    const bool direct = dct.directMode == 1;
    const bool quarter = scalar ? dct.resolution == 4 : dct.resolution != 2;
    const bool unclamped = !direct && !alternate && (scalar ? dct.unclampedOutput != 0 : dct.unclampedOutput == 1);
    Slots slots;
    if (direct)
        PrepareSlots(dct, out, componentIds, blockCount, record, quarter, wide && (!alternate || scalar),
                     alternate && !(wide && scalar), slots);
    for (u32 i = 0; i < blockCount; ++i) {
        const u8 code = componentIds != nullptr ? componentIds[i % 8] : 1;
        if (code == 0) continue;
        const bool luma = code == 1;
        // Sizes that write nothing for this block.
        if (alternate && (scalar ? (dct.resolution != 2 && dct.resolution != 4)
                                 : (luma && dct.resolution != 2 && dct.resolution != 4)))
            continue;
        alignas(16) i16 w[64];
        PrepareCoefficients(dct, scalar, alternate, in + 64 * static_cast<std::size_t>(i),
                            dct.quantTable[luma ? 0 : 1], w);
        LineValues values;
        block(luma, w, static_cast<i16>(unclamped ? 8 : 8200), values);
        const Block b(values, luma);
        u16* dst = out + 64 * static_cast<std::size_t>(i);
        if (direct) WriteDirect(dct, b, luma, quarter, scalar, alternate, wide, slots.slot[i % 8]);
        else if (alternate) WriteAlternate(dst, b, luma, scalar, dct.resolution);
        else if (unclamped) WriteUnclamped(dst, b, luma, quarter, scalar, dct.fieldOrder);
        else if (!quarter) WriteHalf(dst, b, dct.singleField == 0, dct.fieldOrder);
        else if (scalar) WriteQuarterScalar(dst, b, luma, dct.singleField == 0, dct.fieldOrder);
        else WriteQuarterSse2(dst, b, luma, dct.singleField == 0, dct.fieldOrder);
    }
    return kLibOk;
}

}  // namespace reduced10_detail
