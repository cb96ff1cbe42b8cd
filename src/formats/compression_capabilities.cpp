/*
 * Turns a table of compression records into host data-format objects, files them by key and hands
 * them to the host one after another. A record passes through CreateDataFormat and RunFormatSteps
 * into CdfLists_t, which stores a clone in one of two maps and links it at the tail of a list.
 * Build drives this over the records, and GetDataFormats then walks the links, taking its position
 * from the object the caller passes in. The keyed lookups read the same maps without starting a
 * build, so CreateCDFList or GetDataFormats has to run before they can see the table.
 */
#include "formats/compression_capabilities.h"

#include <new>

#include "formats/attributes.h"

namespace {

// Takes over the one reference that comes with p.
template <class I>
void Adopt(InterfacePtr<I>& holder, I* p) {
    *static_cast<void**>(holder.Out()) = p;
}

// Holds a reference of its own to p.
template <class I>
void Share(InterfacePtr<I>& holder, I* p) {
    // The reference is taken before the holder is overwritten, so p stays alive even when the
    // holder already had this same object.
    if (p != nullptr) p->AddRef();
    Adopt(holder, p);
}

// QueryInterface into a holder; the answer is the call's.
template <class I>
TLKResult Query(ITLKUnknown* object, const GUID& iid, InterfacePtr<I>& out) {
    const TLKResult result = object->QueryInterface(iid, out.Out());
    return result;
}

// A query succeeds by TLKSucceeded and must hand out an object; the answer
// is then TLK_OK.
template <class I>
TLKResult QueryRequired(ITLKUnknown* object, const GUID& iid, InterfacePtr<I>& out) {
    const TLKResult result = Query(object, iid, out);
    if (!TLKSucceeded(result)) return result;
    // Other success codes are folded into TLK_OK, so callers can compare with TLK_OK and then use
    // the holder without a null test of their own.
    return out.IsNull() ? TLK_E_NOINTERFACE : TLK_OK;
}

// Gives the target (a host data format) the description of source: a clone
// into a null pointer, a copy into an existing object.
TLKResult HandOut(IDataFormat* source, IDataFormat** target) {
    if (*target == nullptr) {
        // The reference that comes with the clone passes to the caller, who has to release it. The
        // target is written after the null test, so a failed clone leaves the caller's pointer
        // null.
        IDataFormat* clone = source->Clone();
        if (clone == nullptr) return TLK_E_FAIL;
        *target = clone;
        return TLK_OK;
    }
    // CopyTo answering 1 is not an end of the list: report it as a failure.
    return source->CopyTo(*target) == TLK_OK ? TLK_OK : TLK_E_FAIL;
}

bool ReadULong(IDataFormat* format, const GUID& id, u32* value) {
    return format->GetTypedProperty_ULong(id, value) == 0;
}
// Writes value on success alone, so a caller that starts with 0 still has 0 after a failed read.
// GetEntryIdByDataFormat depends on this.
bool ReadStandard(IDataFormat* format, u32* value) {
    DF_SignalStandard_t standard = DF_SignalStandard_t(0);
    if (format->GetTypedProperty_SignalStandard(DFA_SignalStandard, &standard) != 0) return false;
    *value = u32(standard);
    return true;
}

// Makes the entry an owned clone of the format, seen through IDataFormatList.
bool CloneEntry(IDataFormat* format, InterfacePtr<IDataFormatList>& entry) {
    IDataFormat* raw = format->Clone();
    if (raw == nullptr) return false;
    // This holder takes the reference that came with the clone and drops it on return. The entry
    // keeps a second one from the query, so the object lives on exactly when the query succeeded.
    InterfacePtr<IDataFormat> clone;
    Adopt(clone, raw);
    return QueryRequired(raw, IID_DataFormatList, entry) == TLK_OK;
}

// Gives the entry the class ids it lacks from the format.
void Merge(IDataFormatList* entry, IDataFormat* format) {
    GUID decoder = GUID_NULL_VALUE, encoder = GUID_NULL_VALUE;
    entry->GetDecoderClassId(&decoder);
    entry->GetEncoderClassId(&encoder);
    // Ids that are already set are kept: the first format to supply one wins. With both present
    // there is nothing to fill, and the query below is saved.
    if (decoder != GUID_NULL_VALUE && encoder != GUID_NULL_VALUE) return;
    InterfacePtr<IDataFormatList> source;
    // The entry stays as it was when the format has no list interface, and AddToMap still reports
    // the key as filed.
    if (QueryRequired(format, IID_DataFormatList, source) != TLK_OK) return;
    if (decoder == GUID_NULL_VALUE) {
        GUID id = GUID_NULL_VALUE;
        source->GetDecoderClassId(&id);
        entry->SetDecoderClassId(id);
    }
    if (encoder == GUID_NULL_VALUE) {
        GUID id = GUID_NULL_VALUE;
        source->GetEncoderClassId(&id);
        entry->SetEncoderClassId(id);
    }
}

GUID* EntryClassId(GUID* out, IDataFormatList* entry, CodecOperation_t operation) {
    *out = GUID_NULL_VALUE;
    if (entry == nullptr) return out;
    TLKResult result = TLK_OK;
    // Metadata insertion goes with the encoder and metadata extraction with the decoder. Other
    // operations keep result at TLK_OK and out at the null GUID set above.
    switch (u32(operation)) {
        case CodecOperation_Encode:
        case CodecOperation_InsertMetadata:
            result = entry->GetEncoderClassId(out);
            break;
        case CodecOperation_Decode:
        case CodecOperation_ExtractMetadata:
            result = entry->GetDecoderClassId(out);
            break;
        default:
            break;
    }
    // A failing getter may have written to out already, so the null GUID is put back.
    if (result != TLK_OK) *out = GUID_NULL_VALUE;
    return out;
}

}  // namespace

// --- CdfLists_t -------------------------------------------------------------

void CdfLists_t::Clear() {
    tail = nullptr;
    head = nullptr;
    byRaster.clear();
    byResolution.clear();
    entryCount = 0;
}

// Links the entry as the new tail and stores it in its map slot. Slot, tail and, for the first
// entry, head take a reference each, apart from the one in the caller's holder.
void CdfLists_t::Append(InterfacePtr<IDataFormatList>& slot, IDataFormatList* entry) {
    ++entryCount;
    Share(slot, entry);
    if (tail.IsNull())
        Share(head, entry);
    else
        tail->SetNext(entry);
    Share(tail, entry);
    // Ends the list here, whatever next link the clone may have brought along, so a walk cannot
    // run on past the newest entry.
    entry->SetNext(nullptr);
}

// Both maps are filed through this one path: a key with an entry is merged, a new key gets a
// clone. The format itself is not stored, so the caller keeps its own reference and may release
// the object afterwards.
template <class Map, class Key>
bool CdfLists_t::AddToMap(Map& map, const Key& key, IDataFormat* format) {
    if (format == nullptr) return false;
    try {
        auto found = map.find(key);
        // A slot that exists but is empty is treated like a missing key and filled below.
        if (found != map.end() && !found->second.IsNull()) {
            Merge(found->second.Get(), format);
            return true;
        }
        InterfacePtr<IDataFormatList> entry;
        if (!CloneEntry(format, entry)) return false;
        // The map insertion is evaluated before Append runs, so if it throws, the count and the
        // links are untouched and the clone is released by its holder.
        Append(found != map.end() ? found->second : map[key], entry.Get());
        return true;
    } catch (...) {
        return false;
    }
}

bool CdfLists_t::AddResolution(IDataFormat* format, u32 key) {
    return AddToMap(byResolution, key, format);
}

bool CdfLists_t::AddCustomRaster(IDataFormat* format, const RasterKey_t& key) {
    return AddToMap(byRaster, key, format);
}

TLKResult CdfLists_t::AddDataFormat(IDataFormat* format) {
    if (format == nullptr) return TLK_E_POINTER;
    if (format->IsValid() != 1) return TLK_E_INVALIDARG;
    u32 vcId = 0, standard = 0;
    if (!ReadULong(format, DFA_VcId, &vcId) || !ReadStandard(format, &standard))
        return TLK_E_INVALIDARG;
    bool filed;
    // The custom standard says nothing about the picture size, so such formats are told apart by
    // their buffer width and height in a map of their own.
    if (standard == DF_SignalStandard_Custom) {
        u32 width = 0, height = 0;
        if (!ReadULong(format, DFA_BufferWidth, &width) ||
            !ReadULong(format, DFA_BufferHeight, &height))
            return kCdfRasterSizeUnreadable;
        // For 2048 x 1080 the raster part of the key is 2048 << 16 | 1080, that is 0x08000438.
        filed = AddCustomRaster(format, MakeRasterKey(vcId, width, height));
    } else {
        // Id 5 with standard 9 gives 5 << 11 | 9 = 10249.
        filed = AddResolution(format, MakeResolutionKey(vcId, standard));
    }
    return filed ? TLK_OK : TLK_E_FAIL;
}

TLKResult CdfLists_t::GetDataFormats(IDataFormat** io) {
    if (io == nullptr) return TLK_OK;
    // The answer 1 means the end of the list. compression_capabilities::GetDataFormats turns it
    // into 29, so the other steps must not use 1 for a plain failure.
    if (Empty() || head.IsNull()) return 1;
    try {
        InterfacePtr<IDataFormat> source;
        IDataFormat* caller = *io;
        // A null pointer or an object that is not valid starts the walk at the head. A valid
        // object is itself the cursor: no position is stored here, so several callers can walk the
        // list independently.
        if (caller == nullptr || caller->IsValid() != 1) {
            const TLKResult result = QueryRequired(head.Get(), IID_DataFormat, source);
            if (result != TLK_OK) return result;
        } else {
            InterfacePtr<IDataFormatList> list;
            TLKResult result = QueryRequired(caller, IID_DataFormatList, list);
            if (result != TLK_OK) return result;
            IDataFormatList* nextRaw = nullptr;
            result = list->GetNext(&nextRaw);
            InterfacePtr<IDataFormatList> next;
            // The pointer is adopted before the result is tested, so a reference handed out
            // together with a failure code is still released.
            Adopt(next, nextRaw);
            // A 1 from GetNext passes through unchanged and tells the caller that the object was
            // the last one.
            if (result != TLK_OK) return result;
            if (next.IsNull()) return TLK_E_NOINTERFACE;
            result = QueryRequired(next.Get(), IID_DataFormat, source);
            if (result != TLK_OK) return result;
        }
        // With an existing object the copy overwrites the caller's cursor, which is why the
        // successor was fetched first.
        return HandOut(source.Get(), io);
    } catch (...) {
        return TLK_E_FAIL;
    }
}

GUID* CdfLists_t::GetEntryIdByResolutionKey(GUID* out, u32 key, CodecOperation_t operation) const {
    // Uses find and not the index operator, which would add an empty slot and make Empty() answer
    // false.
    auto found = byResolution.find(key);
    return EntryClassId(out, found == byResolution.end() ? nullptr : found->second.Get(), operation);
}

GUID* CdfLists_t::GetEntryIdByRasterKey(GUID* out, const RasterKey_t& key,
                                         CodecOperation_t operation) const {
    auto found = byRaster.find(key);
    return EntryClassId(out, found == byRaster.end() ? nullptr : found->second.Get(), operation);
}

// --- compression_capabilities ------------------------------------------------

compression_capabilities::compression_capabilities(IComponentFactory* factory_,
                                                   const CompInfo_t* compInfos_,
                                                   u64 recordCount_, const GUID& classId_,
                                                   bool decodeEnabled_, bool encodeEnabled_)
    : compInfos(compInfos_),
      recordCount(compInfos_ == nullptr ? 0 : recordCount_),
      classId(classId_),
      decodeEnabled(decodeEnabled_),
      encodeEnabled(encodeEnabled_) {
    // A null factory is accepted here; CreateDataFormat then returns null and a build fails.
    Share(factory, factory_);
    // The first record of each key wins ("TQS70" over "TQS70h").
    for (u64 i = 0; i < recordCount; ++i) {
        const CompInfo_t& record = compInfos[i];
        // Emplace leaves an existing key alone, which makes the first record win. The map points
        // into the caller's table, so the table must outlive this object. The raster is not part
        // of the key, so one id has a single custom template.
        recordsByKey.emplace(MakeRecordKey(record.vcId, u32(record.signalStandard)), &record);
    }
}

compression_capabilities::~compression_capabilities() {
    // The host objects are released before the factory. The destructor of CdfLists_t calls Clear
    // again, which then finds nothing left to release.
    cdfLists.Clear();
    recordsByKey.clear();
    factory = nullptr;
}

void compression_capabilities::MakeCustomRasterCompInfo(SharedCompInfo* out,
                                                        const CompInfo_t& record, u32 width,
                                                        u32 height) {
    if (out == nullptr) return;
    // Emptied first, so the early return for an odd width and a failed allocation both leave the
    // caller with an empty pointer.
    out->reset();
    if ((width & 1) != 0) return;
    try {
        auto copy = std::make_shared<CompInfo_t>(record);
        CompInfo_t::CopyText(copy->name, record.name);
        CompInfo_t::CopyText(copy->family, record.family);
        copy->storedWidth = copy->activeWidth = copy->bufferWidth = width;
        copy->storedHeight = copy->activeHeight = copy->bufferHeight = height;
        const u32 area = width * height;
        const u32 templateArea = record.bufferWidth * record.bufferHeight;
        // A template without an area cannot be scaled: it keeps its value.
        if (templateArea != 0) {
            // The value follows the ratio of the buffer areas. A template of 2048 x 1080 with the
            // value 1000 resized to 3840 x 2160 gives 8294400 / 2211840 = 3.75, so 3750. The
            // fraction is cut off.
            const double scaled =
                double(record.attr0FE33945) * (double(area) / double(templateArea));
            // Converting a double of 2^32 or more to u32 is undefined in C++, so larger results
            // are held at the maximum.
            copy->attr0FE33945 = scaled < 4294967296.0 ? u32(scaled) : 0xFFFFFFFFu;
        }
        *out = std::move(copy);
    } catch (...) {
        out->reset();
    }
}

void compression_capabilities::BuildCustomRasterList(const CompInfo_t& record,
                                                     std::vector<SharedCompInfo>* records) {
    if (records == nullptr) return;
    records->clear();
    static constexpr u32 kSizes[3][2] = {{2048, 1080}, {3840, 2160}, {4096, 2160}};
    for (const auto& size : kSizes) {
        SharedCompInfo resized;
        // Goes through the virtual method, so an override also shapes these sizes. A failed copy
        // is still pushed as an empty pointer, and Build tests for that.
        MakeCustomRasterCompInfo(&resized, record, size[0], size[1]);
        records->push_back(std::move(resized));
    }
}

GUID* compression_capabilities::GetClassIdForOperation(GUID* out, const CompInfo_t&,
                                                       CodecOperation_t operation) {
    *out = GUID_NULL_VALUE;
    // The metadata operations get the null GUID here, although EntryClassId accepts them: they
    // share the ids stored for encode and decode.
    if ((operation == CodecOperation_Encode && encodeEnabled) ||
        (operation == CodecOperation_Decode && decodeEnabled))
        *out = classId;
    return out;
}

// The returned object carries one reference that belongs to the caller; RunFormatSteps puts it
// into a holder at once.
IDataFormat* compression_capabilities::CreateDataFormat(const CompInfo_t& r) {
    if (factory.IsNull()) return nullptr;
    IDataFormat* df = nullptr;
    const TLKResult created = factory->CreateInstance(CLSID_DataFormat, nullptr, IID_DataFormat,
                                                      reinterpret_cast<void**>(&df));
    // A failure code with an object and a success code without one both count as failure; an
    // object that did arrive is released.
    if (!TLKSucceeded(created) || df == nullptr) {
        if (df != nullptr) df->Release();
        return nullptr;
    }
    InterfacePtr<IDataFormatUpdate> update;
    if (QueryRequired(df, IID_DataFormatUpdate, update) != TLK_OK) {
        // The update interface is let go before the last reference to the object that implements
        // it.
        update = nullptr;
        df->Release();
        return nullptr;
    }
    // The attributes are written as one batch. The setters' answers are not looked at here;
    // RunFormatSteps calls IsValid and reads the key attributes back after EndUpdate.
    update->BeginUpdate();
    df->SetNumericProperty_ULong(DFA_VcId, r.vcId);
    df->SetTypedProperty_Text(DFA_Name, r.name, CompInfo_t::kTextSize);
    df->SetNumericProperty_ULong(DFA_FieldCount, r.fieldCount);
    df->SetNumericProperty_ULong(DFA_StoredWidth, r.storedWidth);
    df->SetNumericProperty_ULong(DFA_StoredHeight, r.storedHeight);
    df->SetTypedProperty_CompressedFrameType(DFA_FrameType, r.frameType);
    df->SetTypedProperty_Text(DFA_Family, r.family, CompInfo_t::kTextSize);
    df->SetNumericProperty_ULong(DFA_C802B519, r.attrC802B519);
    df->SetNumericProperty_ULong(DFA_CompressionFactor, r.compressionFactor);
    df->SetNumericProperty_ULong(DFA_D7DCEB23, r.attrD7DCEB23);
    df->SetNumericProperty_ULong(DFA_LineAdjust1, r.lineAdjust1);
    df->SetNumericProperty_ULong(DFA_LineAdjust2, r.lineAdjust2);
    df->SetNumericProperty_ULong(DFA_74965E20, r.attr74965E20);
    df->SetTypedProperty_FrameLayout(DFA_FrameLayout, r.frameLayout);
    df->SetNumericProperty_ULong(DFA_FirstStoredLine1, r.firstStoredLine1);
    df->SetNumericProperty_ULong(DFA_FirstStoredLine2, r.firstStoredLine2);
    df->SetTypedProperty_SignalStandard(DFA_SignalStandard, r.signalStandard);
    df->SetTypedProperty_CompressionType(DFA_CompressionType, r.compressionType);
    df->SetTypedProperty_CompressionFamily(DFA_CompressionFamily, r.compressionFamily);
    df->SetTypedProperty_CompressionFactorLabelType(DFA_FactorLabelType, r.factorLabelType);
    df->SetNumericProperty_ULong(DFA_05FDA1C8, r.attr05FDA1C8);
    df->SetTypedProperty_ComponentType(DFA_ComponentType, r.componentType);
    df->SetTypedProperty_ComponentRangeType(DFA_ComponentRangeType, r.componentRange);
    df->SetTypedProperty_ColorSpace(DFA_ColorSpace, r.colorSpace);
    df->SetTypedProperty_ChromaSubSampling(DFA_ChromaSubSampling, r.chromaSubSampling);
    df->SetNumericProperty_ULong(DFA_ActiveHeight, r.activeHeight);
    df->SetNumericProperty_ULong(DFA_ActiveWidth, r.activeWidth);
    df->SetNumericProperty_ULong(DFA_ExtraLines, r.extraLines);
    df->SetNumericProperty_ULong(DFA_602663CE, r.attr602663CE);
    df->SetNumericProperty_ULong(DFA_65CE5495, r.attr65CE5495);
    df->SetTypedProperty_AspectRatio(DFA_AspectRatio, r.aspectRatio);
    df->SetTypedProperty_Bool(DFA_6572968B, r.attr6572968B);
    df->SetTypedProperty_Bool(DFA_53CFF8DB, r.attr53CFF8DB);
    df->SetTypedProperty_ColorSiting(DFA_ColorSiting, r.colorSiting);
    // For the custom standard these two attributes form the raster key, not the stored or active
    // size.
    df->SetNumericProperty_ULong(DFA_BufferWidth, r.bufferWidth);
    df->SetNumericProperty_ULong(DFA_BufferHeight, r.bufferHeight);
    df->SetNumericProperty_ULong(DFA_49E74F44, r.attr49E74F44);
    df->SetNumericProperty_ULong(DFA_CCAB980E, r.attrCCAB980E);
    df->SetTypedProperty_Profile(DFA_Profile, r.profile);
    df->SetTypedProperty_Level(DFA_Level, r.level);
    df->SetTypedProperty_BitRateType(DFA_BitRateType, r.bitRateType);
    df->SetNumericProperty_ULong(DFA_5C72D3DB, r.attr5C72D3DB);
    df->SetNumericProperty_ULong(DFA_17441494, r.attr17441494);
    df->SetNumericProperty_Double(DFA_F1BCB44A, r.attrF1BCB44A);
    df->SetNumericProperty_ULong(DFA_643DA082, r.attr643DA082);
    df->SetNumericProperty_ULong(DFA_0FE33945, r.attr0FE33945);
    df->SetNumericProperty_ULong(DFA_09C6D291, r.attr09C6D291);
    df->SetTypedProperty_Bool(DFA_C3966230, r.attrC3966230);
    df->SetNumericProperty_ULong(DFA_833B6F4B, r.attr833B6F4B);
    update->EndUpdate();
    return df;
}

// Takes one record from attributes to a filed entry. The object created here is temporary: the
// list keeps a clone, and this one is released on return.
bool compression_capabilities::RunFormatSteps(const CompInfo_t& record) {
    IDataFormat* created = CreateDataFormat(record);
    if (created == nullptr) return false;
    InterfacePtr<IDataFormat> df;
    Adopt(df, created);
    InterfacePtr<IDataFormatList> list;
    if (QueryRequired(created, IID_DataFormatList, list) != TLK_OK) return false;
    GUID id;
    // The ids must be set before filing, because later changes to this object would not reach the
    // stored clone. A disabled direction gets the null GUID, which Merge may fill from a later
    // format with the same key.
    list->SetDecoderClassId(*GetClassIdForOperation(&id, record, CodecOperation_Decode));
    list->SetEncoderClassId(*GetClassIdForOperation(&id, record, CodecOperation_Encode));
    if (created->IsValid() != 1) return false;
    // The key comes from what the host object carries; a format whose key
    // cannot be read back is not filed under a made-up key.
    u32 vcId = 0, standard = 0;
    if (!ReadULong(created, DFA_VcId, &vcId) || !ReadStandard(created, &standard)) return false;
    if (standard == DF_SignalStandard_Custom) {
        u32 width = 0, height = 0;
        if (!ReadULong(created, DFA_BufferWidth, &width) ||
            !ReadULong(created, DFA_BufferHeight, &height))
            return false;
        return cdfLists.AddCustomRaster(created, MakeRasterKey(vcId, width, height));
    }
    return cdfLists.AddResolution(created, MakeResolutionKey(vcId, standard));
}

compression_capabilities::BuildOutcome compression_capabilities::Build() {
    // Set before the work starts and taken back on failure. With both directions disabled it stays
    // true, so later calls do not try again.
    listBuilt = true;
    if (!encodeEnabled && !decodeEnabled) return BuildOutcome::NothingEnabled;
    bool ok = true;
    try {
        // The map is walked in ascending key order, so the host sees formats sorted by key and not
        // in table order. For id 5, standard 9 (10249) comes before the custom standard 1024
        // (11264).
        for (const auto& keyed : recordsByKey) {
            const CompInfo_t& record = *keyed.second;
            if (record.signalStandard == DF_SignalStandard_Custom) {
                std::vector<SharedCompInfo> resized;
                BuildCustomRasterList(record, &resized);
                // One custom template yields an entry per size, filed in the order of
                // BuildCustomRasterList. The break leaves this inner loop; the test of ok below
                // then ends the outer one.
                for (const SharedCompInfo& r : resized) {
                    ok = r != nullptr && RunFormatSteps(*r);
                    if (!ok) break;
                }
            } else {
                ok = RunFormatSteps(record);
            }
            if (!ok) break;
        }
    } catch (...) {
        ok = false;
    }
    if (ok) return BuildOutcome::Built;
    // No partial list: drop what was filed and build again on the next use.
    cdfLists.Clear();
    listBuilt = false;
    return BuildOutcome::Failed;
}

bool compression_capabilities::CreateCDFList() {
    // Gives the same answer as the build did: false when neither direction is enabled, although
    // the list counts as built.
    if (listBuilt) return encodeEnabled || decodeEnabled;
    return Build() == BuildOutcome::Built;
}

CodecResult_t compression_capabilities::GetDataFormats(IDataFormat** io) {
    // The build runs before io is looked at, so a call with a null io prepares the list and
    // answers 0 even if the build failed. The failure shows on the next call with a real io, which
    // builds again.
    const bool buildFailed = !listBuilt && Build() == BuildOutcome::Failed;
    if (io == nullptr) return 0;
    if (buildFailed) return 1;
    const TLKResult raw = cdfLists.GetDataFormats(io);
    if (raw == TLK_OK) return 0;
    // The codes of the failing steps are not passed on: apart from the end of the list, they all
    // become 1.
    return raw == 1 ? 29 : 1;
}

bool compression_capabilities::AddCompInfo(const CompInfo_t& record) {
    try {
        // Files into the same lists as Build but leaves listBuilt alone, so the next
        // GetDataFormats still builds the table's entries if that has not happened.
        return RunFormatSteps(record);
    } catch (...) {
        return false;
    }
}

TLKResult compression_capabilities::GetDataFormatByResolution(u32 vcId, u32 signalStandard,
                                                              IDataFormat** io) {
    if (io == nullptr) return TLK_E_POINTER;
    // Custom formats are filed by raster and would not be found in this map, so that standard is
    // turned away as an invalid argument instead of as a missing entry.
    if (vcId == 0 || signalStandard == 0 || signalStandard == DF_SignalStandard_Custom)
        return TLK_E_INVALIDARG;
    auto found = cdfLists.byResolution.find(MakeResolutionKey(vcId, signalStandard));
    if (found == cdfLists.byResolution.end() || found->second.IsNull()) return 1;
    InterfacePtr<IDataFormat> df;
    const TLKResult result = QueryRequired(found->second.Get(), IID_DataFormat, df);
    if (result != TLK_OK) return result;
    return HandOut(df.Get(), io);
}

TLKResult compression_capabilities::GetDataFormatByRaster(u32 vcId, u32 width, u32 height,
                                                          IDataFormat** io) {
    if (io == nullptr) return TLK_E_POINTER;
    if (vcId == 0) return TLK_E_INVALIDARG;
    // The size has to match the entry's buffer size exactly. The key keeps 16 bits of each
    // dimension.
    auto found = cdfLists.byRaster.find(MakeRasterKey(vcId, width, height));
    if (found == cdfLists.byRaster.end() || found->second.IsNull()) return 1;
    InterfacePtr<IDataFormat> df;
    const TLKResult result = QueryRequired(found->second.Get(), IID_DataFormat, df);
    if (result != TLK_OK) return result;
    return HandOut(df.Get(), io);
}

GUID* compression_capabilities::GetEntryIdByResolution(GUID* out, u32 vcId, u32 signalStandard,
                                                       CodecOperation_t operation) const {
    return cdfLists.GetEntryIdByResolutionKey(out, MakeResolutionKey(vcId, signalStandard),
                                              operation);
}

GUID* compression_capabilities::GetEntryIdByRaster(GUID* out, u32 vcId, u32 width, u32 height,
                                                   CodecOperation_t operation) const {
    return cdfLists.GetEntryIdByRasterKey(out, MakeRasterKey(vcId, width, height), operation);
}

GUID* compression_capabilities::GetEntryIdByDataFormat(GUID* out, IDataFormat* format,
                                                       CodecOperation_t operation) const {
    *out = GUID_NULL_VALUE;
    if (format == nullptr) return out;
    u32 vcId = 0, standard = 0;
    ReadULong(format, DFA_VcId, &vcId);
    ReadStandard(format, &standard);
    // Standard 0 covers a failed read as well, since ReadStandard then leaves the variable alone;
    // out already holds the null GUID.
    if (standard == 0) return out;
    if (standard == DF_SignalStandard_Custom) {
        u32 width = 0, height = 0;
        if (!ReadULong(format, DFA_BufferWidth, &width) ||
            !ReadULong(format, DFA_BufferHeight, &height))
            return out;
        return GetEntryIdByRaster(out, vcId, width, height, operation);
    }
    return GetEntryIdByResolution(out, vcId, standard, operation);
}

// Makes an independent heap copy, unlike FindCompInfo, which shares the static record for
// standards other than custom.
void compression_capabilities::NewCompInfo(SharedCompInfo* out, const CompInfo_t& record) const {
    if (out == nullptr) return;
    try {
        *out = std::make_shared<CompInfo_t>(record);
    } catch (...) {
        out->reset();
    }
}

void compression_capabilities::FindCompInfo(SharedCompInfo* out, IDataFormat* format) {
    if (out == nullptr) return;
    out->reset();
    if (format == nullptr) return;
    u32 vcId = 0, standard = 0;
    if (!ReadULong(format, DFA_VcId, &vcId) || !ReadStandard(format, &standard) || standard == 0)
        return;
    // Searches the constructor's records and not the filed list, so it works before a build and
    // with both directions disabled.
    auto found = recordsByKey.find(MakeRecordKey(vcId, standard));
    if (found == recordsByKey.end()) return;
    if (standard == DF_SignalStandard_Custom) {
        u32 width = 0, height = 0;
        ReadULong(format, DFA_BufferWidth, &width);
        ReadULong(format, DFA_BufferHeight, &height);
        // The record found is the template for the id. It is resized to the format's own buffer
        // size, so sizes beyond the three that Build files work too, while an odd width leaves out
        // empty.
        MakeCustomRasterCompInfo(out, *found->second, width, height);
        return;
    }
    // The pointer handed out stays usable as long as the record table does, independent of this
    // object. Creating the shared pointer still allocates its control block, hence the try.
    try {
        // The static record is shared, never deleted.
        *out = SharedCompInfo(found->second, [](const CompInfo_t*) {});
    } catch (...) {
        out->reset();
    }
}
