// The set-up entry as the set-up fuzz target drives it: what a host controls
// around a frame, over a sequence of set-ups on one component. One input
// picks encode or decode, one of the offered compressed formats, an
// uncompressed layout, resolution, field order and raster geometry, and a
// few changes of the uncompressed and compressed formats' attributes and of
// both buffers' descriptors (BDA_DataSize, BDA_RowBytes, BDA_FieldOffset) to
// 0, 1, odd, huge and negative values, or their omission (the host does not
// give the attribute). A fresh component on the stand-in host is set up (A)
// with the unchanged pair, the same pair refused (an unknown compression id)
// or the format's plain 8-bit YCbCr pair, or not at all; then (B) with the
// changed pair; when a set-up answers 0, Process runs on host buffers of
// exactly the declared sizes between guard zones (poisoned for
// AddressSanitizer), a valid frame for a decode. Every input must end with:
//   - a CodecResult_t from every set-up and from Process;
//   - the guard zones and the input buffer untouched, and an encode that
//     answers 0 reporting a size inside its output;
//   - the same component then set up plainly (C) for the same compressed
//     format coding a valid frame with 0 (a decode into the very picture a
//     fresh component makes of it);
//   - every host object the component made released with it.
//
// Input layout (missing bytes read as 0):
//   0  bit 0: decode (else encode); bit 1: the small frame of a ratio-named
//      id (decode); bit 2: BDA_RowBytes of the picture buffer the layout's
//      own row bytes (else 0, the codec's choice); bits 3-4: set-up A
//      (kPreludes); bit 5: A's frame through Process when A answers 0
//   1  offered format, by list position (modulo the list's length)
//   2  uncompressed layout (kLayouts)   3  resolution 1, 2, 4
//   4  field order: 0 the format's default, else kFieldOrders[n - 1]
//   5  raster geometry 1, 2, 4
//   then up to kMaxChanges changes of 6 bytes: target, value kind, value
//   (32 bits, little-endian; see ChangedValue; kind kOmitKind leaves the
//   target out)
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "formats/attributes.h"
#include "formats/raster_table.h"
#include "fuzz_frames.h"
#include "codec_session.h"
#include "plugin/module.h"
#include "stand_in_host.h"

#if defined(__SANITIZE_ADDRESS__)
#define ORVU_SETUP_FUZZ_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVU_SETUP_FUZZ_ASAN 1
#endif
#endif
#if defined(ORVU_SETUP_FUZZ_ASAN)
extern "C" void __asan_poison_memory_region(void const volatile* addr, std::size_t size);
extern "C" void __asan_unpoison_memory_region(void const volatile* addr, std::size_t size);
#endif

namespace setup_fuzz {

using standin::Ref;

// Host memory of exactly `size` bytes between two guard zones of kGuard
// bytes, which hold kGuardByte and are poisoned while the memory lives.
class HostMemory {
public:
    static constexpr std::size_t kGuard = 4096;
    static constexpr u8 kGuardByte = 0xA5;
    explicit HostMemory(std::size_t size) : size_(size), block_(new u8[size + 2 * kGuard]) {
        std::memset(block_.get(), kGuardByte, kGuard);
        std::memset(block_.get() + kGuard + size, kGuardByte, kGuard);
        Poison(true);
    }
    ~HostMemory() { Poison(false); }
    HostMemory(const HostMemory&) = delete;
    HostMemory& operator=(const HostMemory&) = delete;
    u8* data() { return block_.get() + kGuard; }
    std::size_t size() const { return size_; }
    bool GuardsIntact() {
        static const std::vector<u8> guard(kGuard, kGuardByte);
        Poison(false);
        const bool intact = std::memcmp(block_.get(), guard.data(), kGuard) == 0 &&
                            std::memcmp(block_.get() + kGuard + size_, guard.data(), kGuard) == 0;
        Poison(true);
        return intact;
    }

private:
    void Poison([[maybe_unused]] bool on) {
#if defined(ORVU_SETUP_FUZZ_ASAN)
        if (on) {
            __asan_poison_memory_region(block_.get(), kGuard);
            __asan_poison_memory_region(block_.get() + kGuard + size_, kGuard);
        } else {
            __asan_unpoison_memory_region(block_.get(), kGuard);
            __asan_unpoison_memory_region(block_.get() + kGuard + size_, kGuard);
        }
#endif
    }
    std::size_t size_;
    std::unique_ptr<u8[]> block_;
};

// The codec's result codes (CodecResult_t).
inline bool IsCodecResult(u32 r) {
    static constexpr u32 kCodes[] = {0,  1,  2,  3,  8,  11, 13, 14, 16, 17, 23, 25, 26, 29,
                                     30, 32, 35, 36, 38, 39, 40, 41, 42, 43, 44, 45, 46, 128};
    for (u32 c : kCodes)
        if (c == r) return true;
    return false;
}

// Uncompressed layouts: colour space, component order, chroma subsampling,
// component type, and the two flags that tell RGB layouts from YCbCr ones.
struct Layout {
    u32 colorSpace, componentOrder, chroma, componentType, attr6572968B, attr53CFF8DB;
};
inline constexpr u32 kNotRgb = 2147483647;
inline constexpr Layout kLayouts[] = {
    {4, 2, 1, 1, 0, kNotRgb},    {4, 1, 1, 1, 0, kNotRgb},   {8, 2, 1, 1, 0, kNotRgb},
    {4, 2, 1, 8, 0, kNotRgb},    {8, 1, 1, 8, 0, kNotRgb},   {4, 2, 1, 64, 0, kNotRgb},
    {4, 2, 1, 1024, 0, kNotRgb}, {8, 2, 1, 1024, 0, kNotRgb}, {2, 4, 4, 1, 1, 1},
    {2, 8, 4, 1, 1, 1},          {2, 4, 4, 8, 1, 1},         {2, 8, 4, 16, 1, 1},
};
inline constexpr u32 kLayoutCount = sizeof kLayouts / sizeof kLayouts[0];
inline constexpr u32 kFieldOrders[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024};
inline constexpr u32 kMaxChanges = 8;
// Value kinds (modulo kKinds): ChangedValue's twelve, then the omission.
inline constexpr u32 kKinds = 13;
inline constexpr u32 kOmitKind = 12;
// Set-up A before the changed set-up B (byte 0, bits 3-4).
enum Prelude : u32 { kNoPrelude, kSamePair, kSamePairRefused, kPlainPair };
// The largest buffer the harness holds; a declared size above it is changed
// to it (the memory is always exactly the declared size).
inline constexpr u32 kHeldLimit = 32u << 20;
// The compressed output a host gives an encode.
inline constexpr u32 kCodedCapacity = 1u << 20;

// The thirteen attributes of an uncompressed format, in the order the
// component reads them, each written with its type.
enum class Type : u8 { ColorSpace, Order, Chroma, Resolution, Standard, ComponentType, Range, FieldOrder,
                       Orientation, Geometry, Bool, ULong, FrameType, FrameLayout, CompressionType,
                       CompressionFamily, FactorLabel, AspectRatio, ColorSiting, Text };
struct Attribute {
    GUID id;
    Type type;
};
inline constexpr Attribute kUncompressedAttributes[] = {
    {DFA_ColorSpace, Type::ColorSpace},     {DFA_ColorComponentOrder, Type::Order},
    {DFA_ChromaSubSampling, Type::Chroma},  {DFA_Resolution, Type::Resolution},
    {DFA_SignalStandard, Type::Standard},   {DFA_ComponentType, Type::ComponentType},
    {DFA_ComponentRangeType, Type::Range},  {DFA_BufferFieldOrder, Type::FieldOrder},
    {DFA_BufferLineOrientation, Type::Orientation}, {DFA_RasterGeometryType, Type::Geometry},
    {DFA_6572968B, Type::Bool},             {DFA_57D0A982, Type::ULong},
    {DFA_53CFF8DB, Type::Bool},
};
// The compressed format's attributes, as the offered format carries them.
inline constexpr Attribute kCompressedAttributes[] = {
    {DFA_VcId, Type::ULong},           {DFA_Name, Type::Text},
    {DFA_FieldCount, Type::ULong},     {DFA_StoredWidth, Type::ULong},
    {DFA_StoredHeight, Type::ULong},   {DFA_FrameType, Type::FrameType},
    {DFA_Family, Type::Text},          {DFA_C802B519, Type::ULong},
    {DFA_CompressionFactor, Type::ULong}, {DFA_D7DCEB23, Type::ULong},
    {DFA_LineAdjust1, Type::ULong},    {DFA_LineAdjust2, Type::ULong},
    {DFA_74965E20, Type::ULong},       {DFA_FrameLayout, Type::FrameLayout},
    {DFA_FirstStoredLine1, Type::ULong}, {DFA_FirstStoredLine2, Type::ULong},
    {DFA_SignalStandard, Type::Standard}, {DFA_CompressionType, Type::CompressionType},
    {DFA_CompressionFamily, Type::CompressionFamily}, {DFA_FactorLabelType, Type::FactorLabel},
    {DFA_ComponentType, Type::ComponentType}, {DFA_ComponentRangeType, Type::Range},
    {DFA_ColorSpace, Type::ColorSpace}, {DFA_ChromaSubSampling, Type::Chroma},
    {DFA_ActiveHeight, Type::ULong},   {DFA_ActiveWidth, Type::ULong},
    {DFA_ExtraLines, Type::ULong},     {DFA_AspectRatio, Type::AspectRatio},
    {DFA_ColorSiting, Type::ColorSiting}, {DFA_BufferWidth, Type::ULong},
    {DFA_BufferHeight, Type::ULong},
};
inline constexpr u32 kUncompressedCount = sizeof kUncompressedAttributes / sizeof kUncompressedAttributes[0];
inline constexpr u32 kCompressedCount = sizeof kCompressedAttributes / sizeof kCompressedAttributes[0];
// Change targets: the uncompressed attributes, the compressed ones, then the
// three descriptors of the picture buffer and of the compressed buffer.
enum Descriptor : u32 { kDataSize, kRowBytes, kFieldOffset };
inline constexpr u32 kTargetCount = kUncompressedCount + kCompressedCount + 6;

// Writes one numeric attribute with the type it has.
inline void WriteAttribute(IDataFormat* f, const Attribute& a, u32 v) {
    switch (a.type) {
        case Type::ColorSpace: f->SetTypedProperty(a.id, DF_ColorSpace_t(v)); break;
        case Type::Order: f->SetTypedProperty(a.id, DF_ColorComponentOrder_t(v)); break;
        case Type::Chroma: f->SetTypedProperty(a.id, DF_ChromaSubSampling_t(v)); break;
        case Type::Resolution: f->SetTypedProperty(a.id, DF_Resolution_t(v)); break;
        case Type::Standard: f->SetTypedProperty(a.id, DF_SignalStandard_t(v)); break;
        case Type::ComponentType: f->SetTypedProperty(a.id, DF_ComponentType_t(v)); break;
        case Type::Range: f->SetTypedProperty(a.id, DF_ComponentRangeType_t(v)); break;
        case Type::FieldOrder: f->SetTypedProperty(a.id, DF_BufferFieldOrder_t(v)); break;
        case Type::Orientation: f->SetTypedProperty(a.id, DF_BufferLineOrientation_t(v)); break;
        case Type::Geometry: f->SetTypedProperty(a.id, DF_RasterGeometryType_t(v)); break;
        case Type::Bool: f->SetTypedProperty(a.id, _tlkBool(v)); break;
        case Type::ULong: f->SetNumericProperty(a.id, tlk_ulong(v)); break;
        case Type::FrameType: f->SetTypedProperty(a.id, DF_CompressedFrameType_t(v)); break;
        case Type::FrameLayout: f->SetTypedProperty(a.id, DF_FrameLayout_t(v)); break;
        case Type::CompressionType: f->SetTypedProperty(a.id, DF_CompressionType_t(v)); break;
        case Type::CompressionFamily: f->SetTypedProperty(a.id, DF_CompressionFamilyEnum_t(v)); break;
        case Type::FactorLabel: f->SetTypedProperty(a.id, DF_CompressionFactorLabelType_t(v)); break;
        case Type::AspectRatio: f->SetTypedProperty(a.id, DF_AspectRatio_t(v)); break;
        case Type::ColorSiting: f->SetTypedProperty(a.id, DF_ColorSiting_t(v)); break;
        case Type::Text: {
            // Texts: empty, the two families, a long name.
            static const std::string kTexts[] = {"", "JFIF", "TQS", std::string(255, 'J')};
            const std::string& t = kTexts[v % 4];
            f->SetTypedProperty(a.id, t.c_str(), u32(t.size() + 1));
            break;
        }
    }
}

// Reads one numeric attribute through its type; 0 when it cannot be read.
inline u32 ReadAttribute(IDataFormat* f, const Attribute& a) {
    switch (a.type) {
        case Type::ULong: {
            tlk_ulong v = 0;
            f->GetTypedProperty(a.id, &v);
            return v;
        }
        case Type::Text: return 0;
        default: break;
    }
    // Every enumeration shares the u32 representation; read through its own getter.
    u32 v = 0;
    switch (a.type) {
#define ORVU_SETUP_FUZZ_READ(T)             \
    {                                       \
        T e = T(0);                         \
        f->GetTypedProperty(a.id, &e);      \
        v = u32(e);                         \
        break;                              \
    }
        case Type::ColorSpace: ORVU_SETUP_FUZZ_READ(DF_ColorSpace_t)
        case Type::Order: ORVU_SETUP_FUZZ_READ(DF_ColorComponentOrder_t)
        case Type::Chroma: ORVU_SETUP_FUZZ_READ(DF_ChromaSubSampling_t)
        case Type::Resolution: ORVU_SETUP_FUZZ_READ(DF_Resolution_t)
        case Type::Standard: ORVU_SETUP_FUZZ_READ(DF_SignalStandard_t)
        case Type::ComponentType: ORVU_SETUP_FUZZ_READ(DF_ComponentType_t)
        case Type::Range: ORVU_SETUP_FUZZ_READ(DF_ComponentRangeType_t)
        case Type::FieldOrder: ORVU_SETUP_FUZZ_READ(DF_BufferFieldOrder_t)
        case Type::Orientation: ORVU_SETUP_FUZZ_READ(DF_BufferLineOrientation_t)
        case Type::Geometry: ORVU_SETUP_FUZZ_READ(DF_RasterGeometryType_t)
        case Type::Bool: ORVU_SETUP_FUZZ_READ(_tlkBool)
        case Type::FrameType: ORVU_SETUP_FUZZ_READ(DF_CompressedFrameType_t)
        case Type::FrameLayout: ORVU_SETUP_FUZZ_READ(DF_FrameLayout_t)
        case Type::CompressionType: ORVU_SETUP_FUZZ_READ(DF_CompressionType_t)
        case Type::CompressionFamily: ORVU_SETUP_FUZZ_READ(DF_CompressionFamilyEnum_t)
        case Type::FactorLabel: ORVU_SETUP_FUZZ_READ(DF_CompressionFactorLabelType_t)
        case Type::AspectRatio: ORVU_SETUP_FUZZ_READ(DF_AspectRatio_t)
        case Type::ColorSiting: ORVU_SETUP_FUZZ_READ(DF_ColorSiting_t)
#undef ORVU_SETUP_FUZZ_READ
        default: break;
    }
    return v;
}

// The changed value of kind `kind` (modulo 12) from the present value `base`
// and the input's 32 bits `raw`: 0, 1, a small odd value, 0xFFFFFFFF,
// 0x80000000, 0x7FFFFFFF, a small negative value as unsigned, base plus a
// small signed step, base made odd, the raw value, a power of two, base
// halved.
inline u32 ChangedValue(u32 kind, u32 base, u32 raw) {
    switch (kind % 12) {
        case 0: return 0;
        case 1: return 1;
        case 2: return (raw & 0xFF) | 1;
        case 3: return 0xFFFFFFFFu;
        case 4: return 0x80000000u;
        case 5: return 0x7FFFFFFFu;
        case 6: return 0u - (1 + (raw & 0xFF));
        case 7: return base + u32(i32(static_cast<int8_t>(raw & 0xFF)));
        case 8: return base | 1;
        case 9: return raw;
        case 10: return 1u << (raw & 31);
        default: return base / 2;
    }
}

// One offered compressed format, as GetDataFormats handed it out.
struct Offered {
    Ref<IDataFormat> format;
    standin::OfferedFormat info;
    u32 bufferWidth = 0;
};

// What one input did (for the statistics and the messages of a finding).
struct Outcome {
    bool setUpRan = false;    // the input named a set-up (B)
    u32 setUp = 0;            // its answer
    bool processRan = false;  // the set-up answered 0 and Process ran
    u32 process = 0;          // its answer
    u32 setUps = 0;           // set-ups run on the component (A, B, C)
    u32 accepted = 0;         // of them, answered 0
    bool sequence = false;    // a set-up A came before B
    bool omitted = false;     // B lacked an attribute
    std::string finding;      // empty when every check held
};

// The picture's bytes: row bytes and lines of the host frame of a layout.
struct PictureSize {
    u32 rowBytes = 0;
    u64 bytes = 0;
};

inline u64 LayoutRowBytes(const Layout& l, u32 width) {
    if (l.componentType == 1024) return u64(width + 47) / 48 * 128;
    u64 perPixel = 2;
    if (l.colorSpace == 2)
        perPixel = l.componentType == 1 ? 4 : 8;
    else if (l.componentType == 8)
        perPixel = 4;
    return perPixel * width;
}

// The host frame a plain host gives for this layout and raster: active
// lines only (geometry 1), with the extra lines (2), or the coded raster's
// lines and width (4); a split ten-bit picture carries its 2-bit plane
// after the 8-bit one.
inline PictureSize HostPictureSize(const Offered& o, const Layout& l, u32 resolution, u32 fieldOrder,
                                   u32 geometry) {
    PictureSize p;
    const RasterInfo_t* raster = nullptr;
    for (const RasterInfo_t& r : RasterTable)
        if (r.signalStandard == o.info.signalStandard && r.resolution == resolution && r.fieldOrder == fieldOrder)
            raster = &r;
    if (raster == nullptr || resolution == 0) return p;
    u64 width = raster->width;
    u64 lines = u64(raster->lines) * raster->fieldCount;
    if (geometry == 2) lines += u64(raster->extraLines) * (fieldOrder >= 64 && fieldOrder <= 256 ? 1 : raster->fieldCount);
    if (geometry == 4) {
        width = o.bufferWidth / resolution;
        lines = u64(o.info.storedHeight) * o.info.fieldCount / resolution;
    }
    const u64 row = LayoutRowBytes(l, u32(width));
    u64 bytes = row * lines;
    if (l.componentType == 64) bytes += (width / 2) * lines;
    p.rowBytes = u32(row);
    p.bytes = bytes;
    return p;
}

// The seed inputs: a plain set-up of every offered format (the list holds
// 66) in both directions (decodes of the full frame); every layout and
// geometry in both directions for one format; and one unchanged value
// (kind 7, step 0) of every target, so that the corpus starts with inputs
// of the change layout.
inline std::vector<std::vector<u8>> SeedInputs() {
    std::vector<std::vector<u8>> seeds;
    for (u8 f = 0; f < 66; ++f)
        for (u8 d : {u8(0), u8(1)}) seeds.push_back({d, f, 0, 0, 0, 0});
    for (u8 l = 0; l < kLayoutCount; ++l)
        for (u8 g = 0; g < 3; ++g)
            for (u8 d : {u8(0), u8(1)}) seeds.push_back({d, 40, l, 0, 0, g});
    for (u8 t = 0; t < kTargetCount; ++t) seeds.push_back({1, 40, 0, 0, 0, 0, t, 7, 0, 0, 0, 0});
    // Sequences: every target omitted after each set-up A, for a decode
    // of "3:1m"/525 into BGRA (field order 64) and for an encode of the first format.
    for (u8 prelude = 1; prelude < 4; ++prelude)
        for (u8 t = 0; t < kTargetCount; ++t) {
            seeds.push_back({u8(1 | (prelude << 3) | 0x20), 64, 9, 0, 7, 0, t, kOmitKind, 0, 0, 0, 0});
            seeds.push_back({u8(prelude << 3), 0, 0, 0, 0, 0, t, kOmitKind, 0, 0, 0, 0});
        }
    return seeds;
}

class Runner {
public:
    Runner() {
        host_.SetLogging(false);
        if (ModuleStartup(host_.Host()) != TLK_OK) return;
        started_ = true;
        if (ModuleGetClassFactory(host_.Host(), &kCodecClass, &IID_ITLKClassFactory, factory_.OutVoid()) !=
                TLK_OK ||
            !factory_)
            return;
        Ref<ICodec> codec;
        if (factory_->CreateInstance(host_.Host(), nullptr, IID_ICodec, codec.OutVoid()) != TLK_OK || !codec)
            return;
        Ref<IDataFormat> df;
        for (;;) {
            IDataFormat* p = df.Detach();
            const CodecResult_t got = codec->GetDataFormats(&p);
            df.Reset(p);
            if (got != 0 || !df) break;
            Offered o;
            o.format.Reset(df->Clone());
            if (!o.format) return;
            o.format->SetTypedProperty(DFA_IsCompressed, tlkTrue);
            o.info.vcId = ReadAttribute(df.Get(), {DFA_VcId, Type::ULong});
            o.info.signalStandard = ReadAttribute(df.Get(), {DFA_SignalStandard, Type::Standard});
            o.info.fieldCount = ReadAttribute(df.Get(), {DFA_FieldCount, Type::ULong});
            o.info.storedHeight = ReadAttribute(df.Get(), {DFA_StoredHeight, Type::ULong});
            o.info.frameLayout = ReadAttribute(df.Get(), {DFA_FrameLayout, Type::FrameLayout});
            o.bufferWidth = ReadAttribute(df.Get(), {DFA_BufferWidth, Type::ULong});
            offered_.push_back(std::move(o));
        }
        ready_ = !offered_.empty();
    }
    ~Runner() {
        offered_.clear();
        factory_.Reset();
        if (started_) ModuleShutdown();
    }
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    bool Ready() const { return ready_; }
    u32 FormatCount() const { return u32(offered_.size()); }

    Outcome Run(const u8* data, std::size_t size) {
        Outcome out;
        if (!ready_) {
            out.finding = "no component or no offered formats on the stand-in host";
            return out;
        }
        auto byte = [&](std::size_t i) -> u32 { return i < size ? data[i] : 0; };
        const bool decode = (byte(0) & 1) != 0;
        const bool small = (byte(0) & 2) != 0;
        const bool layoutRowBytes = (byte(0) & 4) != 0;
        const u32 formatIndex = byte(1) % FormatCount();
        const Offered& offered = offered_[formatIndex];
        const Layout& layout = kLayouts[byte(2) % kLayoutCount];
        const u32 resolution = 1u << (byte(3) % 3);
        const u32 fieldOrder =
            byte(4) == 0 ? standin::DefaultFieldOrder(offered.info, resolution) : kFieldOrders[(byte(4) - 1) % 11];
        const u32 geometry = 1u << (byte(5) % 3);

        const u32 prelude = (byte(0) >> 3) & 3;
        const bool preludeFrame = (byte(0) & 0x20) != 0;

        const u32 live = host_.LiveObjects();
        {
            Ref<ICodec> codec;
            if (factory_->CreateInstance(host_.Host(), nullptr, IID_ICodec, codec.OutVoid()) != TLK_OK || !codec) {
                out.finding = "the class factory made no component";
                return out;
            }
            const std::vector<u8>* frame = decode ? &Frame(formatIndex, small) : nullptr;
            // Set-up A: the unchanged pair, the same refused, or the format's
            // plain pair; its frame when asked for.
            if (prelude != kNoPrelude) {
                out.sequence = true;
                const bool plain = prelude == kPlainPair;
                const Layout& a = plain ? kLayouts[0] : layout;
                const u32 aResolution = plain ? 1 : resolution;
                const u32 aFieldOrder = plain ? standin::DefaultFieldOrder(offered.info, 1) : fieldOrder;
                const u32 aGeometry = plain ? 1 : geometry;
                const u32 values[kUncompressedCount] = {a.colorSpace, a.componentOrder, a.chroma, aResolution,
                                                        offered.info.signalStandard, a.componentType, 1, aFieldOrder,
                                                        1, aGeometry, a.attr6572968B, 16, a.attr53CFF8DB};
                Ref<IDataFormat> uncompressed(host_.NewDataFormat());
                Ref<IDataFormat> compressed(offered.format->Clone());
                for (u32 k = 0; k < kUncompressedCount; ++k)
                    WriteAttribute(uncompressed.Get(), kUncompressedAttributes[k], values[k]);
                uncompressed->SetTypedProperty(DFA_IsCompressed, tlkFalse);
                if (prelude == kSamePairRefused) compressed->SetNumericProperty(DFA_VcId, tlk_ulong(200));
                const u32 r = SetUp(codec.Get(), decode, compressed.Get(), uncompressed.Get(), &out);
                if (!out.finding.empty()) return out;
                if (r == 0 && preludeFrame) {
                    const PictureSize picture = HostPictureSize(offered, a, aResolution, aFieldOrder, aGeometry);
                    const u32 desc[2][3] = {{u32(std::min<u64>(picture.bytes, kHeldLimit)), 0, 0},
                                            {decode ? u32(frame->size()) : kCodedCapacity, 0, 0}};
                    u32 result = 0;
                    out.finding = Process(codec.Get(), decode, frame, desc, &result);
                    if (!out.finding.empty()) {
                        out.finding = "set-up A's frame: " + out.finding;
                        return out;
                    }
                }
            }

            // Set-up B: the changed pair.
            u32 values[kUncompressedCount] = {layout.colorSpace, layout.componentOrder, layout.chroma,
                                              resolution,        offered.info.signalStandard,      layout.componentType,
                                              1,                 fieldOrder,            1,
                                              geometry,          layout.attr6572968B,   16,
                                              layout.attr53CFF8DB};
            Ref<IDataFormat> uncompressed(host_.NewDataFormat());
            Ref<IDataFormat> compressed(offered.format->Clone());
            const PictureSize picture = HostPictureSize(offered, layout, resolution, fieldOrder, geometry);
            // Picture buffer and compressed buffer: size, row bytes, field offset.
            u32 desc[2][3] = {
                {u32(picture.bytes > kHeldLimit ? kHeldLimit : picture.bytes), layoutRowBytes ? picture.rowBytes : 0, 0},
                {decode ? u32(frame->size()) : kCodedCapacity, 0, 0}};
            bool omitDesc[2][3] = {};
            for (u32 k = 0; k < kUncompressedCount; ++k) WriteAttribute(uncompressed.Get(), kUncompressedAttributes[k], values[k]);
            uncompressed->SetTypedProperty(DFA_IsCompressed, tlkFalse);
            for (u32 n = 0; n < kMaxChanges; ++n) {
                const std::size_t at = 6 + 6 * std::size_t(n);
                if (at + 2 > size) break;
                const u32 target = byte(at) % kTargetCount;
                const u32 kind = byte(at + 1) % kKinds;
                const u32 raw = byte(at + 2) | (byte(at + 3) << 8) | (byte(at + 4) << 16) | (byte(at + 5) << 24);
                const bool omit = kind == kOmitKind;
                out.omitted = out.omitted || omit;
                if (target < kUncompressedCount) {
                    if (omit) {
                        standin::RemoveAttribute(uncompressed.Get(), kUncompressedAttributes[target].id);
                        continue;
                    }
                    values[target] = ChangedValue(kind, values[target], raw);
                    WriteAttribute(uncompressed.Get(), kUncompressedAttributes[target], values[target]);
                } else if (target < kUncompressedCount + kCompressedCount) {
                    const Attribute& a = kCompressedAttributes[target - kUncompressedCount];
                    if (omit) {
                        standin::RemoveAttribute(compressed.Get(), a.id);
                        continue;
                    }
                    WriteAttribute(compressed.Get(), a,
                                   a.type == Type::Text ? kind : ChangedValue(kind, ReadAttribute(compressed.Get(), a), raw));
                } else {
                    const u32 d = target - kUncompressedCount - kCompressedCount;
                    omitDesc[d / 3][d % 3] = omit;
                    if (omit) continue;
                    u32& v = desc[d / 3][d % 3];
                    v = ChangedValue(kind, v, raw);
                    if (d % 3 == kDataSize && v > kHeldLimit) v = kHeldLimit - (v & 1);
                }
            }
            out.setUpRan = true;
            out.setUp = SetUp(codec.Get(), decode, compressed.Get(), uncompressed.Get(), &out);
            if (!out.finding.empty()) return out;
            std::vector<u8> picture8;
            if (out.setUp == 0) {
                out.processRan = true;
                out.finding = Process(codec.Get(), decode, frame, desc, &out.process, &picture8, &omitDesc);
                if (!out.finding.empty()) return out;
            }
            // After A, B must answer and decode as on a fresh component: no
            // value of an earlier set-up may reach B's.
            if (out.sequence) {
                out.finding = SameOnAFreshComponent(decode, compressed.Get(), uncompressed.Get(), frame, desc,
                                                    omitDesc, out, picture8);
                if (!out.finding.empty()) return out;
            }
            // Set-up C: the plain pair, coding what a fresh component codes.
            out.finding = PlainFrame(codec.Get(), formatIndex, decode, &out);
            if (!out.finding.empty()) return out;
        }
        host_.ClearDebugTexts();
        if (host_.LiveObjects() != live)
            out.finding = "the component did not release every host object it made:\n" + host_.DescribeLiveObjects();
        return out;
    }

private:
    static constexpr GUID kCodecClass = MakeGuid("98E874E8-EA40-42A1-90CF-7304D141B5FF");

    // One set-up on the component, counted in `out`; a finding there when
    // its answer is no CodecResult_t.
    u32 SetUp(ICodec* codec, bool decode, IDataFormat* compressed, IDataFormat* uncompressed, Outcome* out) {
        const u32 r = decode ? codec->SetInputOutputDataFormats(compressed, uncompressed)
                             : codec->SetInputOutputDataFormats(uncompressed, compressed);
        ++out->setUps;
        if (r == 0) ++out->accepted;
        if (!IsCodecResult(r)) out->finding = "a set-up answered " + std::to_string(r) + ", no CodecResult_t";
        return r;
    }

    // A valid frame of the offered format (cached).
    const std::vector<u8>& Frame(u32 formatIndex, bool small) {
        const Offered& o = offered_[formatIndex];
        const bool useSmall = small && o.info.vcId >= 75;
        auto key = std::make_pair(formatIndex, useSmall);
        auto found = frames_.find(key);
        if (found == frames_.end())
            found = frames_.emplace(key, fuzz_frames::ValidFrame(o.info.vcId, o.info.signalStandard, useSmall)).first;
        return found->second;
    }

    // One Process call on host buffers of the declared sizes; a finding's text or empty.
    std::string Process(ICodec* codec, bool decode, const std::vector<u8>* frame, const u32 (&desc)[2][3],
                        u32* result, std::vector<u8>* pictureOut = nullptr, const bool (*omit)[2][3] = nullptr) {
        HostMemory picture(desc[0][kDataSize]);
        HostMemory coded(desc[1][kDataSize]);
        // The input: a pattern for an encode's picture, the frame (cut or
        // followed by zeros) for a decode.
        HostMemory& input = decode ? coded : picture;
        if (decode) {
            std::memset(coded.data(), 0, coded.size());
            if (!frame->empty()) std::memcpy(coded.data(), frame->data(), std::min(coded.size(), frame->size()));
            std::memset(picture.data(), 0x3C, picture.size());
        } else {
            // Smooth enough for any layout to code well inside the output.
            for (std::size_t at = 0; at < picture.size(); at += 512)
                std::memset(picture.data() + at, 0x50 + int((at >> 9) & 0x3F), std::min<std::size_t>(512, picture.size() - at));
            std::memset(coded.data(), 0x3C, coded.size());
        }
        const std::vector<u8> inputCopy(input.data(), input.data() + input.size());
        Ref<IBuffer> pictureBuffer(host_.NewMemoryBuffer(picture.data(), desc[0][kDataSize], desc[0][kRowBytes],
                                                         desc[0][kFieldOffset]));
        Ref<IBuffer> codedBuffer(host_.NewMemoryBuffer(coded.data(), desc[1][kDataSize], desc[1][kRowBytes],
                                                       desc[1][kFieldOffset]));
        pictureBuffer->SetTypedProperty(BDA_A6D702CF, tlkFalse);
        codedBuffer->SetTypedProperty(BDA_A6D702CF, tlkFalse);
        // Descriptors the host does not give.
        static constexpr GUID kDescriptors[3] = {BDA_DataSize, BDA_RowBytes, BDA_FieldOffset};
        if (omit != nullptr)
            for (u32 d = 0; d < 3; ++d) {
                if ((*omit)[0][d]) standin::RemoveAttribute(pictureBuffer.Get(), kDescriptors[d]);
                if ((*omit)[1][d]) standin::RemoveAttribute(codedBuffer.Get(), kDescriptors[d]);
            }
        *result = decode ? codec->Process(codedBuffer.Get(), pictureBuffer.Get())
                         : codec->Process(pictureBuffer.Get(), codedBuffer.Get());
        if (!IsCodecResult(*result)) return "Process answered " + std::to_string(*result) + ", no CodecResult_t";
        if (!picture.GuardsIntact()) return "a guard byte of the picture buffer changed";
        if (!coded.GuardsIntact()) return "a guard byte of the compressed buffer changed";
        if (input.size() != 0 && std::memcmp(inputCopy.data(), input.data(), input.size()) != 0)
            return "the input buffer changed";
        if (!decode && *result == 0) {
            tlk_ulong written = 0;
            codedBuffer->GetTypedProperty(BDA_3138C9DF, &written);
            if (written == 0 || written > desc[1][kDataSize])
                return "an encode answered 0 with the size " + std::to_string(written) + " for an output of " +
                       std::to_string(desc[1][kDataSize]) + " bytes";
        }
        if (pictureOut != nullptr) pictureOut->assign(picture.data(), picture.data() + picture.size());
        return {};
    }

    // B's formats on a fresh component: the same set-up answer and, for a
    // decode, the same Process answer and picture as after set-up A.
    std::string SameOnAFreshComponent(bool decode, IDataFormat* compressed, IDataFormat* uncompressed,
                                      const std::vector<u8>* frame, const u32 (&desc)[2][3],
                                      const bool (&omitDesc)[2][3], const Outcome& after,
                                      const std::vector<u8>& pictureAfter) {
        Ref<ICodec> fresh;
        if (factory_->CreateInstance(host_.Host(), nullptr, IID_ICodec, fresh.OutVoid()) != TLK_OK || !fresh)
            return "the class factory made no component";
        const u32 setUp = decode ? fresh->SetInputOutputDataFormats(compressed, uncompressed)
                                 : fresh->SetInputOutputDataFormats(uncompressed, compressed);
        if (setUp != after.setUp)
            return "after set-up A the changed set-up answered " + std::to_string(after.setUp) +
                   ", on a fresh component " + std::to_string(setUp);
        if (setUp != 0 || !decode) return {};
        u32 result = 0;
        std::vector<u8> picture;
        const std::string f = Process(fresh.Get(), decode, frame, desc, &result, &picture, &omitDesc);
        if (!f.empty()) return "on a fresh component: " + f;
        if (result != after.process)
            return "after set-up A the changed decode answered " + std::to_string(after.process) +
                   ", on a fresh component " + std::to_string(result);
        if (result == 0 && picture != pictureAfter)
            return "after set-up A the changed decode gives another picture than on a fresh component";
        return {};
    }

    // The plain set-up of the same compressed format (a decode for the
    // formats that are not encoded), one valid frame through Process.
    std::string PlainFrame(ICodec* codec, u32 formatIndex, bool decode, Outcome* counts) {
        const Offered& o = offered_[formatIndex];
        if (standin::IsHeaderlessFormat(o.info)) decode = true;
        u32 setUp = 0, result = 0;
        std::vector<u8> picture;
        const std::string finding = PlainFrameOn(codec, formatIndex, decode, &setUp, &result, &picture);
        ++counts->setUps;
        if (setUp == 0) ++counts->accepted;
        if (!finding.empty()) return finding;
        if (setUp != 0 || result != 0)
            return "the plain " + std::string(decode ? "decode" : "encode") + " set-up afterwards answered " +
                   std::to_string(setUp) + " and Process " + std::to_string(result);
        if (!decode) return {};
        auto found = references_.find(formatIndex);
        if (found == references_.end()) {
            Ref<ICodec> fresh;
            if (factory_->CreateInstance(host_.Host(), nullptr, IID_ICodec, fresh.OutVoid()) != TLK_OK || !fresh)
                return "the class factory made no component";
            std::vector<u8> reference;
            const std::string f = PlainFrameOn(fresh.Get(), formatIndex, true, &setUp, &result, &reference);
            if (!f.empty() || setUp != 0 || result != 0)
                return "a fresh component does not decode the plain frame: " + f + " set-up " +
                       std::to_string(setUp) + ", Process " + std::to_string(result);
            found = references_.emplace(formatIndex, std::move(reference)).first;
        }
        if (found->second != picture) return "the plain decode afterwards differs from a fresh component's";
        return {};
    }

    std::string PlainFrameOn(ICodec* codec, u32 formatIndex, bool decode, u32* setUp, u32* result,
                             std::vector<u8>* pictureOut) {
        const Offered& o = offered_[formatIndex];
        const Layout& layout = kLayouts[0];
        const u32 fieldOrder = standin::DefaultFieldOrder(o.info, 1);
        Ref<IDataFormat> uncompressed(host_.NewDataFormat());
        const u32 values[kUncompressedCount] = {layout.colorSpace, layout.componentOrder, layout.chroma, 1,
                                                o.info.signalStandard, layout.componentType, 1, fieldOrder, 1, 1,
                                                layout.attr6572968B, 16, layout.attr53CFF8DB};
        for (u32 k = 0; k < kUncompressedCount; ++k) WriteAttribute(uncompressed.Get(), kUncompressedAttributes[k], values[k]);
        uncompressed->SetTypedProperty(DFA_IsCompressed, tlkFalse);
        Ref<IDataFormat> compressed(o.format->Clone());
        *setUp = decode ? codec->SetInputOutputDataFormats(compressed.Get(), uncompressed.Get())
                        : codec->SetInputOutputDataFormats(uncompressed.Get(), compressed.Get());
        if (*setUp != 0) return {};
        const PictureSize size = HostPictureSize(o, layout, 1, fieldOrder, 1);
        const std::vector<u8>& frame = Frame(formatIndex, false);
        const u32 desc[2][3] = {{u32(size.bytes), 0, 0}, {decode ? u32(frame.size()) : kCodedCapacity, 0, 0}};
        const std::string finding = Process(codec, decode, &frame, desc, result, pictureOut);
        if (!finding.empty()) return "the plain frame: " + finding;
        return {};
    }

    standin::StandInHost host_;
    bool started_ = false;
    bool ready_ = false;
    Ref<ITLKClassFactory> factory_;
    std::vector<Offered> offered_;
    std::map<std::pair<u32, bool>, std::vector<u8>> frames_;
    std::map<u32, std::vector<u8>> references_;
};

}  // namespace setup_fuzz
