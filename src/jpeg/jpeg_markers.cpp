// The decoder's marker search and segment readers. Every reader is entered
// with inputCursor on the marker's 0xFF and inputBytesLeft counting the
// bytes from there to the end of the frame data; a segment's length is
// checked against those bytes before anything after it is read, so no
// length moves the cursor outside the frame.
#include <cstring>

#include "jpeg/jpeg_engine.h"
#include "transform/dct/dct_tables.h"

namespace {

inline u32 Big16(const u8* p) { return (u32(p[0]) << 8) | u32(p[1]); }
inline u32 Big32(const u8* p) { return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | u32(p[3]); }

}  // namespace

u32 CJpegEngine::FindMarker(const u8* buffer, u32 length, u8 code) {
    if (buffer == nullptr) return 0;
    if (length < 2) return length;
    // From one 0xFF to the next (the frame decoder searches whole fields).
    const u8* const last = buffer + length - 1;  // a marker's 0xFF stands before it
    for (const u8* p = buffer; p < last;) {
        const void* ff = std::memchr(p, 0xFF, static_cast<std::size_t>(last - p));
        if (ff == nullptr) break;
        p = static_cast<const u8*>(ff);
        if (p[1] == code) return static_cast<u32>(p - buffer);
        ++p;
    }
    return length;
}

u8 CJpegEngine::NextMarker() {
    while (inputBytesLeft >= 2) {
        if (inputCursor[0] == 0xFF && inputCursor[1] != 0x00 && inputCursor[1] != 0xFF) return inputCursor[1];
        ++inputCursor;
        --inputBytesLeft;
    }
    if (inputBytesLeft > 0) inputCursor += inputBytesLeft;
    inputBytesLeft = 0;
    return 0xD9;
}

void CJpegEngine::EndInputData() {
    if (inputBytesLeft > 0) inputCursor += inputBytesLeft;
    inputBytesLeft = 0;
}

i32 CJpegEngine::SegmentLength() const {
    if (inputBytesLeft < 4) return -1;
    const i32 length = static_cast<i32>(Big16(inputCursor + 2));
    return length < 2 ? -1 : length;
}

void CJpegEngine::ConsumeSegment(i32 length) {
    if (length + 2 >= inputBytesLeft) {
        EndInputData();
        return;
    }
    inputCursor += length + 2;
    inputBytesLeft -= length + 2;
}

JpegError_t CJpegEngine::ParseSOF() {
    const i32 length = SegmentLength();
    // A frame header that is cut off or malformed cannot be decoded.
    if (length < 0 || length + 2 > inputBytesLeft || length < 8) return kJpegBitStuffing;
    const u8* s = inputCursor + 4;
    const u32 count = s[5];
    if (static_cast<u32>(length) != 8 + 3 * count) return kJpegBitStuffing;
    // This system's fields: 8-bit samples, three components with the ids 1,
    // 2, 3 in that order, Y sampled 2 x 1 and Cb, Cr 1 x 1, quantiser
    // selectors 0 to 3, and a size given in the header. Any other frame is
    // not one of the configured resolution.
    const u32 height = Big16(s + 1), width = Big16(s + 3);
    if (s[0] != 8 || count != 3 || height == 0 || width == 0 || height > 0x7FFF || width > 0x7FFF)
        return kJpegInvalidVcId;
    for (u32 c = 0; c < 3; ++c) {
        const u8* e = s + 6 + 3 * c;
        const u32 h = e[1] >> 4, v = e[1] & 15;
        if (e[0] != c + 1 || h != (c == 0 ? 2u : 1u) || v != 1 || e[2] > 3) return kJpegInvalidVcId;
    }
    samplePrecision = s[0];
    frameHeight = static_cast<i16>(height);
    frameWidth = static_cast<i16>(width);
    componentCount = static_cast<u8>(count);
    for (u32 c = 0; c < 3; ++c) {
        const u8* e = s + 6 + 3 * c;
        FrameComponent_t& fc = components[c];
        fc.hSampling = static_cast<u8>(e[1] >> 4);
        fc.vSampling = static_cast<u8>(e[1] & 15);
        fc.quantSelector = e[2];
        fc.dcPredictor = 0;
    }
    const u32 h = components[0].hSampling, v = components[0].vSampling;
    mcuRows = static_cast<i16>(((height + 7) / 8 + v - 1) / v);
    mcusPerRow = static_cast<i16>(((width + 7) / 8 + h - 1) / h);
    frameGeometryRead = 1;
    ConsumeSegment(length);
    return kJpegOk;
}

JpegError_t CJpegEngine::ParseSOS() {
    const i32 length = SegmentLength();
    if (length < 0 || length + 2 > inputBytesLeft || length < 3) return kJpegBitStuffing;
    const u8* s = inputCursor + 4;
    const u32 count = s[0];
    // One interleaved baseline scan of the three components in frame order,
    // each with DC and AC tables 0 or 1.
    if (count != 3 || static_cast<u32>(length) != 6 + 2 * count) return kJpegBitStuffing;
    for (u32 c = 0; c < 3; ++c) {
        const u8* e = s + 1 + 2 * c;
        if (e[0] != c + 1 || (e[1] >> 4) > 1 || (e[1] & 15) > 1) return kJpegBitStuffing;
    }
    const u8* spectral = s + 1 + 2 * count;
    if (spectral[0] != 0 || spectral[1] != 63 || spectral[2] != 0) return kJpegBitStuffing;
    for (u32 c = 0; c < 3; ++c) {
        const u8* e = s + 1 + 2 * c;
        components[c].dcSelector = static_cast<u8>(e[1] >> 4);
        components[c].acSelector = static_cast<u8>(e[1] & 15);
    }
    ConsumeSegment(length);
    return kJpegOk;
}

JpegError_t CJpegEngine::ParseDQT() {
    const i32 length = SegmentLength();
    if (length < 0) return kJpegBitStuffing;
    if (inputBytesLeft <= length + 2 || length == 2) {
        ConsumeSegment(length);
        return kJpegOk;
    }
    // 8-bit tables 0 to 3 only, 65 bytes each; the whole segment is checked
    // before any table is stored.
    if ((length - 2) % 65 != 0) return kJpegBitStuffing;
    const u32 tables = static_cast<u32>(length - 2) / 65;
    const u8* s = inputCursor + 4;
    for (u32 t = 0; t < tables; ++t)
        if ((s[65 * t] >> 4) != 0 || (s[65 * t] & 15) > 3) return kJpegBitStuffing;
    for (u32 t = 0; t < tables; ++t) {
        const u8* table = s + 65 * t;
        const u32 tq = table[0] & 15;
        for (u32 k = 0; k < 64; ++k) {
            decodeQuant[tq][kZigzagToNatural[k]] = table[1 + k];
            permutedQuant[tq][idctOrder[k]] = table[1 + k];
        }
    }
    ConsumeSegment(length);
    return kJpegOk;
}

JpegError_t CJpegEngine::ParseDRI() {
    // The restart interval is not used: the decoder expects none.
    if (inputBytesLeft < 6 || Big16(inputCursor + 2) != 4) return kJpegBitStuffing;
    ConsumeSegment(4);
    return kJpegOk;
}

JpegError_t CJpegEngine::ParseAPP0() {
    const i32 length = SegmentLength();
    if (length < 0) return kJpegBitStuffing;
    if (inputBytesLeft <= length + 2) {
        EndInputData();
        return kJpegOk;
    }
    // The identifier and the field size are read only where the segment holds them.
    const u8* s = inputCursor;
    if (length >= 12 && std::memcmp(s + 4, "AVI1", 4) == 0) {
        avi1Found = 1;
        avi1FieldBytes = Big32(s + 10);
    } else {
        avi1Found = 0;
    }
    ConsumeSegment(length);
    return kJpegOk;
}

JpegError_t CJpegEngine::ParseResolutionSegment() {
    const i32 length = SegmentLength();
    if (length < 0) return kJpegBitStuffing;
    fieldCount = 1;
    const u32 id = compInfo != nullptr ? (compInfo->vcId & 0xFF) : 0;
    const u32 standard = format != nullptr ? format->signalStandard : 0;
    for (const ResolutionRaster_t& row : ResolutionRasterTable)
        if (row.vcId == id && row.signalStandard == standard) {
            fieldCount = row.fieldCount;
            extraLines = row.extraLines;
            break;
        }
    ConsumeSegment(length);
    return kJpegOk;
}
