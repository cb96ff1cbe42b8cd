// The list of compressed data formats the codec offers the host ("CDF list"):
// one host data-format object per distinct (compression id, signal standard)
// of the capability records, each carrying every attribute of its record and
// naming the codec's component class as its encoder and decoder class. The
// objects are the host's; this object only keeps references to them, by key
// and in a singly linked list through the objects' own next links.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "formats/comp_info.h"
#include "platform/guid.h"
#include "platform/host_types.h"
#include "platform/interface_ptr.h"
#include "platform/interfaces.h"
#include "platform/types.h"

// Result of a custom-raster filing whose picture size cannot be read.
inline constexpr TLKResult kCdfRasterSizeUnreadable = TLKResult(0xA000006Au);

// Key of a custom-raster entry: compression id, then width << 16 | (height & 0xFFFF).
struct RasterKey_t {
    u32 vcId;
    u32 rasterSize;
};
inline bool operator<(const RasterKey_t& a, const RasterKey_t& b) {
    return a.vcId != b.vcId ? a.vcId < b.vcId : a.rasterSize < b.rasterSize;
}
inline RasterKey_t MakeRasterKey(u32 vcId, u32 width, u32 height) {
    return RasterKey_t{vcId, (width << 16) | (height & 0xFFFFu)};
}

// Compression id << 11 | signal standard (standards are below 2048).
inline u32 MakeResolutionKey(u32 vcId, u32 signalStandard) {
    return (vcId << 11) | signalStandard;
}

// Heap record for a custom raster, freed with its last reference.
using SharedCompInfo = std::shared_ptr<const CompInfo_t>;

// Map slots each own one reference to their entry; an empty slot counts as no entry.
using ResolutionKeyMap = std::map<u32, InterfacePtr<IDataFormatList>>;
using RasterKeyMap = std::map<RasterKey_t, InterfacePtr<IDataFormatList>>;

struct CdfLists_t {
    ResolutionKeyMap byResolution;
    RasterKeyMap byRaster;
    u64 entryCount = 0;                  // entries filed (one per key seen for the first time)
    InterfacePtr<IDataFormatList> head;  // first entry; empty while nothing is filed
    InterfacePtr<IDataFormatList> tail;  // last entry

    CdfLists_t() = default;
    CdfLists_t(const CdfLists_t&) = delete;
    CdfLists_t& operator=(const CdfLists_t&) = delete;
    ~CdfLists_t() { Clear(); }

    // Releases every entry (tail, head, raster entries, resolution entries)
    // and empties the list.
    void Clear();
    bool Empty() const { return byResolution.empty() && byRaster.empty(); }

    // Files a data format under a key: a new key stores a clone of the format
    // and links it at the end of the list; a known key only gives the entry the
    // class ids it lacks (null GUID) from the format. False when no clone can
    // be made (nothing is stored then).
    bool AddResolution(IDataFormat* format, u32 key);
    bool AddCustomRaster(IDataFormat* format, const RasterKey_t& key);

    // Files a data format that already carries its class ids: 0x80000005 for
    // null, 0x80000003 when it is not valid, kCdfRasterSizeUnreadable when a
    // custom raster's size cannot be read, 0x80000008 when it cannot be filed.
    TLKResult AddDataFormat(IDataFormat* format);

    // The hand-out steps of GetDataFormats with the host's raw codes: 0 for a
    // null io, 1 for an empty list, else 0 or the code of the failing step.
    TLKResult GetDataFormats(IDataFormat** io);

    // Class id of the entry of a key: the encoder id for operations 1 and 4,
    // the decoder id for 2 and 8; the null GUID for other operations and keys
    // without an entry. Adds no entry.
    GUID* GetEntryIdByResolutionKey(GUID* out, u32 key, CodecOperation_t operation) const;
    GUID* GetEntryIdByRasterKey(GUID* out, const RasterKey_t& key,
                                CodecOperation_t operation) const;

private:
    void Append(InterfacePtr<IDataFormatList>& slot, IDataFormatList* entry);
    template <class Map, class Key>
    bool AddToMap(Map& map, const Key& key, IDataFormat* format);
};

class compression_capabilities {
public:
    // Keeps a reference of its own to the factory; the records are not owned.
    compression_capabilities(IComponentFactory* factory, const CompInfo_t* compInfos,
                             u64 recordCount, const GUID& classId, bool decodeEnabled,
                             bool encodeEnabled);
    compression_capabilities(const compression_capabilities&) = delete;
    compression_capabilities& operator=(const compression_capabilities&) = delete;

    // Slot 0: a copy of the template resized to width x height, its
    // attr0FE33945 scaled with the picture area; an odd width gives an empty pointer.
    virtual void MakeCustomRasterCompInfo(SharedCompInfo* out, const CompInfo_t& record,
                                          u32 width, u32 height);
    // Slot 1: the template at 2048 x 1080, 3840 x 2160 and 4096 x 2160.
    virtual void BuildCustomRasterList(const CompInfo_t& record,
                                       std::vector<SharedCompInfo>* records);
    // Slot 2: classId for encode (when enabled) and decode (when enabled), else null.
    virtual GUID* GetClassIdForOperation(GUID* out, const CompInfo_t& record,
                                         CodecOperation_t operation);
    // Slot 3: releases the list, the records map and the factory.
    virtual ~compression_capabilities();

    // Builds the list from the records. True when every record was filed.
    // A build that fails leaves no entries and the list unbuilt, so the next
    // use builds it again. With both directions disabled nothing is filed,
    // the list counts as built and the answer is false.
    bool CreateCDFList();

    // io points at the caller's IDataFormat pointer. Builds the list when it
    // is not built, then: null io 0; a null pointer receives a clone of the
    // first format; an object that is not valid is made to describe the
    // first format; otherwise the object is made to describe its successor.
    // 29 after the last format (and for an empty list), 1 for any failure,
    // the failed build included.
    CodecResult_t GetDataFormats(IDataFormat** io);

    // Create, set class ids and file one record at its own size.
    bool AddCompInfo(const CompInfo_t& record);

    // A new host data-format object carrying every field of the record as an
    // attribute, written between BeginUpdate and EndUpdate; null on failure.
    IDataFormat* CreateDataFormat(const CompInfo_t& record);

    // Hands out the entry of a key as GetDataFormats does (clone into a null
    // pointer, copy into an existing object). 0x80000005 for a null io,
    // 0x80000003 for id 0 (or standard 0 or 1024), 1 for a key without an entry.
    TLKResult GetDataFormatByResolution(u32 vcId, u32 signalStandard, IDataFormat** io);
    TLKResult GetDataFormatByRaster(u32 vcId, u32 width, u32 height, IDataFormat** io);

    GUID* GetEntryIdByResolution(GUID* out, u32 vcId, u32 signalStandard,
                                 CodecOperation_t operation) const;
    GUID* GetEntryIdByRaster(GUID* out, u32 vcId, u32 width, u32 height,
                             CodecOperation_t operation) const;
    // By the format's compression id and standard (and, for the custom
    // standard, its buffer width and height); the null GUID when they cannot be read.
    GUID* GetEntryIdByDataFormat(GUID* out, IDataFormat* format, CodecOperation_t operation) const;

    u32 GetEntryCount() const { return u32(cdfLists.entryCount); }
    CdfLists_t& GetCdfLists() { return cdfLists; }
    const CdfLists_t& GetCdfLists() const { return cdfLists; }
    bool IsListBuilt() const { return listBuilt; }

    void NewCompInfo(SharedCompInfo* out, const CompInfo_t& record) const;
    // The record of a host data format by its compression id and standard; a
    // resized copy for the custom standard; empty when unknown or unreadable.
    void FindCompInfo(SharedCompInfo* out, IDataFormat* format);

    static u64 MakeRecordKey(u32 vcId, u32 signalStandard) {
        return u64(u32(vcId << 11)) + u64(i64(i32(signalStandard)));
    }

private:
    enum class BuildOutcome { Built, NothingEnabled, Failed };
    BuildOutcome Build();
    bool RunFormatSteps(const CompInfo_t& record);

    InterfacePtr<IComponentFactory> factory;
    const CompInfo_t* compInfos;
    u64 recordCount;
    bool listBuilt = false;
    std::map<u64, const CompInfo_t*> recordsByKey;
    CdfLists_t cdfLists;
    GUID classId;
    bool decodeEnabled;
    bool encodeEnabled;
};
