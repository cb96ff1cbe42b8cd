/*
 * Sets up what the output formatters share: three aligned line buffers and the numbers that place
 * the rows of an MCU in the host picture. Init copies the parameters, sizes the buffers and only
 * then marks the object ready. For each call, UpdateGeometry rebuilds the row and field geometry
 * from those parameters and the call record, and ApplyLastMcuRow may then shorten the row counts,
 * so it has to run second. The conversion slots here write nothing and report success.
 */
#include "transform/dct_output_formatter.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Shared by every formatter; null selects std::realloc. Blocks it returns are later passed to
// std::free, so a replacement must allocate compatibly.
CDCTOutputFormatter::ReallocFn g_realloc = nullptr;

void* ReallocLine(void* block, std::size_t bytes) {
    return g_realloc != nullptr ? g_realloc(block, bytes) : std::realloc(block, bytes);
}

// The outer mask keeps an aligned pointer in place: low bits 0 give 16 & 15 = 0, while low bits 5
// give a step of 11.
u8* AlignUp16(u8* p) {
    if (p == nullptr) return nullptr;
    auto v = reinterpret_cast<std::uintptr_t>(p);
    return p + ((16 - (v & 15)) & 15);
}

// Resizes one line buffer, keeping its block when it can. On failure the
// buffer is released and left absent.
bool ResizeLine(u8*& buffer, u32& size, std::size_t bytes) {
    void* p = ReallocLine(buffer, bytes);
    if (p == nullptr) {
        // A failed realloc leaves the old block allocated, so it is freed here before the pointer
        // is cleared.
        std::free(buffer);
        buffer = nullptr;
        size = 0;
        return false;
    }
    buffer = static_cast<u8*>(p);
    size = u32(bytes);
    return true;
}

// Field-order groups of the geometry tables.
enum FieldGroup { kGroupNone, kGroupFrame, kGroupFirstStored, kGroupSecondStored, kGroupFirstOnly,
                  kGroupSecondOnly };

// Codes that share a group get the same geometry; an unlisted code, 0 included, keeps the defaults
// UpdateGeometry sets.
FieldGroup GroupOf(u32 fieldOrder) {
    switch (fieldOrder) {
    case 1: case 2: case 64: return kGroupFrame;
    case 4: case 128: return kGroupFirstStored;
    case 8: case 256: return kGroupSecondStored;
    case 16: case 512: return kGroupFirstOnly;
    case 32: case 1024: return kGroupSecondOnly;
    default: return kGroupNone;
    }
}

}  // namespace

void CDCTOutputFormatter::SetLineBufferReallocForTest(ReallocFn fn) { g_realloc = fn; }

CDCTOutputFormatter::CDCTOutputFormatter() = default;

CDCTOutputFormatter::~CDCTOutputFormatter() { ReleaseLineBuffers(); }

void CDCTOutputFormatter::ReleaseLineBuffers() {
    std::free(lineBufferY);
    std::free(lineBufferCb);
    std::free(lineBufferCr);
    // Clearing the pointers along with the aligned views makes a repeated release harmless, since
    // freeing null does nothing.
    lineBufferY = lineBufferCb = lineBufferCr = nullptr;
    lineY = lineCb = lineCr = nullptr;
    lineBufferYSize = lineBufferCbSize = lineBufferCrSize = 0;
}

LibraryResult_t CDCTOutputFormatter::Init(const FormatterInfo_t& info) {
    Formatter::SetParameters(info);
    // Ready only once every line buffer is in place: a formatter whose
    // buffers could not be had reports -4 and stays not ready.
    ready = 0;
    // Aligning the view uses up at most 15 of the 80 spare bytes, so at least 65 remain past the
    // line's samples.
    const std::size_t lumaBytes = std::size_t(width) + 80;
    const std::size_t chromaBytes = std::size_t(width / 2) + 80;
    bool ok = ResizeLine(lineBufferY, lineBufferYSize, lumaBytes);
    ok = ok && ResizeLine(lineBufferCb, lineBufferCbSize, chromaBytes);
    ok = ok && ResizeLine(lineBufferCr, lineBufferCrSize, chromaBytes);
    // The views are recomputed even after a failure, because a successful realloc may have moved
    // an earlier buffer; an absent buffer gives a null view.
    lineY = AlignUp16(lineBufferY);
    lineCb = AlignUp16(lineBufferCb);
    lineCr = AlignUp16(lineBufferCr);
    if (!ok) return kLibOutOfMemory;
    ready = 1;
    return kLibOk;
}

LibraryResult_t CDCTOutputFormatter::FormatBlocks(u16*, void*, u32, u32, DCTOutputCall_t*) {
    return kLibOk;
}

LibraryResult_t CDCTOutputFormatter::ReservedOperation() { return kLibOk; }

LibraryResult_t CDCTOutputFormatter::ConvertFromPlanar(const void*, const void*, const void*, void*,
                                                       u32, u32, PlanarCall_t*) {
    return kLibOk;
}

LibraryResult_t CDCTOutputFormatter::ConvertFromPlanar420(const void*, const void*, void*, u64, u32,
                                                          PlanarCall_t*) {
    return kLibOk;
}

LibraryResult_t CDCTOutputFormatter::UpdateGeometry(const DCTOutputCall_t* call,
                                                    u32 bytesPerSample) {
    const DCTOutputCall_t none{};
    if (call == nullptr) call = &none;
    const u32 b = bytesPerSample != 0 ? bytesPerSample : 1;

    extraPasses = 0;
    firstRows = 8;
    secondRows = 8;
    rowStep = 1;
    columnStep = 1;
    parityBase = 2;
    rowDivisor = 2;
    firstRow = 0;
    lineMultiplier = 1;
    rowShift = 0;
    skipFirstPart = 0;
    firstPartInSecondField = 0;
    secondPartInSecondField = 0;

    if (rowBytes2 != 0) {
        // Pitch and offsets count samples, not bytes: 1440 row bytes at 2 bytes per sample give
        // 720.
        linePitch = rowBytes2 / b;
    } else {
        u32 pitch = u32(width) * componentsPerPixel;
        if (resolution == 2) pitch >>= 1;
        else if (resolution == 4) pitch >>= 2;
        linePitch = pitch;
    }
    // The second-field offset comes from the host's row bytes and field
    // offset: it is worked out in 64 bits and checked before it is stored.
    const u64 h = lines / 2u;
    const u64 pitch = linePitch;
    // The second field follows half the picture's lines; with split planes each line counts for a
    // quarter more. A pitch of 2160 and 480 lines give 2160 * 240 = 518400 samples.
    u64 offset = call->splitPlanes == 1 ? (pitch + pitch / 4) * h : pitch * h;
    mcuStep = u16(componentsPerPixel * (resolution == 1 ? 16u : resolution == 2 ? 8u : 4u));

    auto addFieldOffset = [&] {
        if (fieldOffset != 0) offset += fieldOffset / b;
    };
    // The reduced-size extraction of one field (groups 16/512 and 32/1024).
    auto reduced = [&](bool twoFields) {
        offset = 0;
        const u16 step = resolution == 2 ? 2 : 4;
        rowStep = step;
        columnStep = step;
        rowShift = step;
        if (twoFields) {
            rowDivisor = resolution == 2 ? 1 : 2;
            extraPasses = 1;
        } else {
            rowDivisor = step;
        }
    };
    auto oneFieldOfTwo = [&] {
        // With a zero offset, the parity choice no longer moves a row, and a divisor of 1 gives
        // each row its own line.
        offset = 0;
        parityBase = 1;
        rowDivisor = 1;
        lineMultiplier = 1;
    };

    const FieldGroup group = GroupOf(fieldOrder);
    if (call->geometryFlag != 0) {
        switch (group) {
        case kGroupFrame:
            offset = 0;
            rowDivisor = 1;
            lineMultiplier = 2;
            break;
        case kGroupFirstStored:
            addFieldOffset();
            rowDivisor = 1;
            lineMultiplier = 1;
            secondPartInSecondField = 1;
            break;
        case kGroupSecondStored:
            addFieldOffset();
            rowDivisor = 1;
            lineMultiplier = 1;
            firstPartInSecondField = 1;
            break;
        case kGroupFirstOnly:
        case kGroupSecondOnly:
            if (resolution == 1) {
                oneFieldOfTwo();
            } else {
                reduced(true);
                secondRows = 0;
                // Both codes write one half of the MCU in two passes; this one takes the rows
                // after the first firstRows.
                if (group == kGroupSecondOnly) skipFirstPart = 1;
            }
            break;
        case kGroupNone:
            break;
        }
    } else {
        const bool single = singleField == 1;
        switch (group) {
        case kGroupFrame:
            offset = 0;
            rowDivisor = 1;
            if (!single) lineMultiplier = 2;
            break;
        case kGroupFirstStored:
            // This row tells 0 (two fields) from any other value.
            if (singleField != 0) addFieldOffset();
            else oneFieldOfTwo();
            break;
        case kGroupSecondStored:
            if (single) {
                addFieldOffset();
                // Shifts the parity by one, so even rows go to the second field and odd rows to
                // the first.
                parityBase = 1;
            } else {
                oneFieldOfTwo();
            }
            break;
        case kGroupFirstOnly:
        case kGroupSecondOnly:
            if (resolution == 1) {
                if (single) {
                    offset = 0;
                    rowStep = 2;
                    if (group == kGroupSecondOnly) firstRow = 1;
                } else {
                    oneFieldOfTwo();
                }
            } else {
                reduced(!single);
            }
            break;
        case kGroupNone:
            break;
        }
    }

    // Comes after the switch so that it overrides the row counts of every field order.
    if (mcuLayout == 8 || mcuLayout == 2) secondRows = 0;

    // No host buffer (its byte size is 32 bits) reaches a second field
    // beyond 4 GiB: such a picture is refused rather than wrapped.
    if (offset * b > u64{0xFFFFFFFFu}) {
        secondFieldOffset = 0;
        return kLibBadFieldLayout;
    }
    secondFieldOffset = u32(offset);
    return kLibOk;
}

void CDCTOutputFormatter::ApplyLastMcuRow(const DCTOutputCall_t* call) {
    if (call == nullptr || call->lastMcuRow != 1) return;
    // More pad rows than the MCU row has leave nothing to write.
    const u16 rows = padRows < 16 ? u16(16 - padRows) : u16(0);
    if (padRows <= 8) {
        if (resolution == 1 && call->geometryFlag != 0 && call->halvesSideBySide != 0) {
            // The halves share the remaining rows, an odd one going to the first: padRows 5 leaves
            // 11, split 6 and 5. The other branch gives 8 and 3.
            secondRows = u16(rows / 2);
            firstRows = u16(rows - secondRows);
        } else {
            firstRows = 8;
            secondRows = u16(8 - padRows);
        }
    } else {
        // The picture ends inside the first half: padRows 10 leaves 6 rows there and none in the
        // second.
        firstRows = rows;
        secondRows = 0;
    }
}
