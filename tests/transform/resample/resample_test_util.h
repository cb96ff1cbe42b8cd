// Shared pieces of the resampler tests: a formatter that records each
// ConvertFromPlanar call, and guarded byte buffers.
#pragma once

#include <cstddef>
#include <vector>

#include "transform/dct_output_formatter.h"
#include "transform/resample/resampler.h"

namespace resample_test {

struct PlanarCallRecord {
    std::vector<u8> y, cb, cr;  // the first `recordBytes` (half for chroma) bytes of each line
    void* dst;
    u32 firstLine;
    u32 lineCount;
    PlanarCall_t* call;
    bool hadCall;
    PlanarCall_t callCopy;
};

// Keeps every call's lines, position, count and record; writes nothing.
class RecordingFormatter : public CDCTOutputFormatter {
public:
    explicit RecordingFormatter(u32 recordBytes = 0) : recordBytes(recordBytes) {}
    LibraryResult_t ConvertFromPlanar(const void* y, const void* cb, const void* cr, void* dst, u32 firstLine,
                                      u32 lineCount, PlanarCall_t* call) override {
        PlanarCallRecord r;
        const u8* py = static_cast<const u8*>(y);
        const u8* pb = static_cast<const u8*>(cb);
        const u8* pr = static_cast<const u8*>(cr);
        r.y.assign(py, py + recordBytes);
        r.cb.assign(pb, pb + recordBytes / 2);
        r.cr.assign(pr, pr + recordBytes / 2);
        r.dst = dst;
        r.firstLine = firstLine;
        r.lineCount = lineCount;
        r.call = call;
        r.hadCall = call != nullptr;
        if (call != nullptr) r.callCopy = *call;
        calls.push_back(r);
        return result;
    }
    u32 recordBytes;
    LibraryResult_t result = 0;
    std::vector<PlanarCallRecord> calls;
};

// Bytes with guard zones on both sides.
class Guarded {
public:
    explicit Guarded(std::size_t n, u8 fill = 0) : n_(n), v_(n + 2 * kGuard, kMark) {
        for (std::size_t i = 0; i < n; ++i) v_[kGuard + i] = fill;
    }
    u8* data() { return v_.data() + kGuard; }
    u8& operator[](std::size_t i) { return v_[kGuard + i]; }
    std::size_t size() const { return n_; }
    bool GuardsIntact() const {
        for (std::size_t i = 0; i < kGuard; ++i)
            if (v_[i] != kMark || v_[kGuard + n_ + i] != kMark) return false;
        return true;
    }

private:
    static constexpr std::size_t kGuard = 64;
    static constexpr u8 kMark = 0xA5;
    std::size_t n_;
    std::vector<u8> v_;
};

}  // namespace resample_test
