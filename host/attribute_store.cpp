/*
 * Holds the non-template half of the attribute store: text values, lookup, listing and comparison.
 * Text goes through the same map as the typed values, tagged ValueType::Text, so a typed read of
 * it fails on the type check. Each write replaces the whole entry, and the map's byte order of
 * GUIDs fixes the order of listing and comparing.
 */
#include "attribute_store.h"

namespace standin {

const char* ValueTypeName(ValueType type) {
// Expands the same slot list as the enum, with the same groups left empty, so index and enumerator
// stay in step.
#define STANDIN_VN_TS(slot, Name, Type)
#define STANDIN_VN_TG(slot, Name, Type) #Name,
    static const char* const names[] = {
        ICMUNKNOWN_SLOTS(STANDIN_VN_TS, STANDIN_VN_TS, STANDIN_VN_TS, STANDIN_VN_TG, STANDIN_VN_TG)};
#undef STANDIN_VN_TS
#undef STANDIN_VN_TG
    size_t index = static_cast<size_t>(type);
    return index < sizeof(names) / sizeof(names[0]) ? names[index] : "?";
}

CodecResult_t AttributeStore::SetText(const GUID& id, const char* text, u32 size) {
    if (text == nullptr) return kAttrNullArgument;
    if (size == 0) return kAttrTextTooLong;
    // Stops one short of size: "abcd" with size 4 stores "abc".
    size_t n = 0;
    while (n + 1 < size && text[n] != '\0') ++n;
    // A fresh value keeps bits at 0, which operator== also compares.
    AttributeValue v;
    v.type = ValueType::Text;
    v.text.assign(text, n);
    values_[id] = v;
    return kAttrOk;
}

CodecResult_t AttributeStore::GetText(const GUID& id, char* buffer, u32* length) const {
    if (buffer == nullptr || length == nullptr) return kAttrNullArgument;
    auto it = values_.find(id);
    if (it == values_.end()) return kAttrMissing;
    if (it->second.type != ValueType::Text) return kAttrTypeMismatch;
    const std::string& t = it->second.text;
    // "abc" needs *length of at least 4; the 64-bit sum cannot wrap.
    if (u64(t.size()) + 1 > u64(*length)) return kAttrTextTooLong;
    std::memcpy(buffer, t.data(), t.size());
    buffer[t.size()] = '\0';
    *length = u32(t.size());
    return kAttrOk;
}

// The pointer refers into the map, so removing the entry or clearing the store invalidates it.
const AttributeValue* AttributeStore::Find(const GUID& id) const {
    auto it = values_.find(id);
    return it == values_.end() ? nullptr : &it->second;
}

std::vector<GUID> AttributeStore::Ids() const {
    std::vector<GUID> ids;
    ids.reserve(values_.size());
    for (const auto& kv : values_) ids.push_back(kv.first);
    return ids;
}

bool AttributeStore::operator==(const AttributeStore& other) const {
    if (values_.size() != other.values_.size()) return false;
    // Equal counts and one sort order let both maps be walked in lockstep.
    auto a = values_.begin();
    auto b = other.values_.begin();
    for (; a != values_.end(); ++a, ++b) {
        if (a->first != b->first || a->second.type != b->second.type ||
            a->second.bits != b->second.bits || a->second.text != b->second.text)
            return false;
    }
    return true;
}

}  // namespace standin
