/*
 * Keeps one sorted map for the process that tells where in a component object a property's value
 * lives. A static object creates the map at load and deletes it at unload; lookups and edits reach
 * it through one global pointer and do nothing useful while that is null. Neither the map nor the
 * pointer is guarded by a lock, so changes must not overlap with lookups on other threads.
 */
#include "properties/property_registry.h"

#include <cstring>
#include <new>

namespace {

// Constant-initialised, so it is null before any dynamic initialiser runs.
PropertyRegistry* g_registry = nullptr;

u32 LittleEndianWord(const u8* bytes) {
    return u32(bytes[0]) | (u32(bytes[1]) << 8) | (u32(bytes[2]) << 16) | (u32(bytes[3]) << 24);
}

template <class U>
int CompareUnsigned(U a, U b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Creates the registry when the library is loaded and frees it at unload.
struct RegistryLifetime {
    RegistryLifetime() { InitPropertyRegistry(); }
    ~RegistryLifetime() { DestroyPropertyRegistry(); }
    RegistryLifetime(const RegistryLifetime&) = delete;
    RegistryLifetime& operator=(const RegistryLifetime&) = delete;
};
RegistryLifetime g_registryLifetime;

}  // namespace

int ComparePropertyGuid(const GUID& a, const GUID& b) {
    if (int c = CompareUnsigned(a.Data1, b.Data1)) return c;
    if (int c = CompareUnsigned(a.Data2, b.Data2)) return c;
    if (int c = CompareUnsigned(a.Data3, b.Data3)) return c;
    if (int c = CompareUnsigned(LittleEndianWord(a.Data4), LittleEndianWord(b.Data4))) return c;
    return CompareUnsigned(LittleEndianWord(a.Data4 + 4), LittleEndianWord(b.Data4 + 4));
}

// Equal keys must give false in both directions, because std::map takes two keys for the same
// entry only then.
bool PropertyKeyLess::operator()(const PropertyKey_t& a, const PropertyKey_t& b) const {
    if (int c = ComparePropertyGuid(a.componentClassId, b.componentClassId)) return c < 0;
    return ComparePropertyGuid(a.propertyId, b.propertyId) < 0;
}

const PropertyInfo_t* PropertyRegistry::find(const PropertyKey_t& key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

PropertyRegistry* PropertyRegistry::Instance() { return g_registry; }

// A failed allocation leaves the pointer null, and lookups then find no property.
void InitPropertyRegistry() {
    if (g_registry == nullptr) g_registry = new (std::nothrow) PropertyRegistry();
}

// Resetting the pointer turns later lookups into misses instead of reads of freed memory; entry
// pointers handed out earlier dangle.
void DestroyPropertyRegistry() {
    delete g_registry;
    g_registry = nullptr;
}

const PropertyInfo_t* FindProperty(const GUID& classId, const GUID& property) {
    const PropertyRegistry* registry = g_registry;
    if (registry == nullptr) return nullptr;
    return registry->find(PropertyKey_t{classId, property});
}

bool SameTypeName(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return false;
    return std::strcmp(a, b) == 0;
}

// Only the typeName pointer is kept, so the text must outlive the entry.
bool AddPropertyForTesting(const GUID& classId, const GUID& property, const char* typeName,
                           u64 memberOffset, u8 locked) {
    if (g_registry == nullptr) return false;
    PropertyInfo_t info{};
    info.typeName = typeName;
    info.memberOffset = memberOffset;
    info.locked = locked;
    g_registry->entries_[PropertyKey_t{classId, property}] = info;
    return true;
}

void ClearPropertiesForTesting() {
    if (g_registry != nullptr) g_registry->entries_.clear();
}
