// The process-wide property registry: maps (component class, property) onto
// the member of a component object that holds the property's value.
//
// The registry is created empty when the library is loaded and destroyed when
// it is unloaded. The library itself never adds an entry, so every lookup of
// the library finds nothing; tests add entries through the functions marked
// "ForTesting" below.
#pragma once

#include <cstddef>
#include <map>
#include <typeinfo>

#include "platform/guid.h"
#include "platform/types.h"

// Key of an entry: the component's class, then the property.
struct PropertyKey_t {
    GUID componentClassId;
    GUID propertyId;
};

// Value of an entry.
struct PropertyInfo_t {
    const char* typeName;  // run-time type name of the member's type (not owned)
    u64 memberOffset;      // byte distance of the member from the start of the CCMUnknown part
    u8 locked;             // non-zero: writes are refused while the component's properties are locked
    u64 reserved[4];       // not used
};

// Order of GUIDs inside a key: Data1, Data2, Data3, then Data4 read as two
// little-endian 32-bit words (bytes 0-3, then bytes 4-7), all unsigned. This
// is not the byte order of Data4: 01 00 00 00 ... sorts before 00 01 00 00 ...
int ComparePropertyGuid(const GUID& a, const GUID& b);

struct PropertyKeyLess {
    bool operator()(const PropertyKey_t& a, const PropertyKey_t& b) const;
};

class PropertyRegistry {
public:
    using Map = std::map<PropertyKey_t, PropertyInfo_t, PropertyKeyLess>;

    // The entry whose key equals `key`, or null.
    const PropertyInfo_t* find(const PropertyKey_t& key) const;
    std::size_t size() const { return entries_.size(); }

    // The process's registry; null before InitPropertyRegistry and after
    // DestroyPropertyRegistry.
    static PropertyRegistry* Instance();

private:
    friend bool AddPropertyForTesting(const GUID&, const GUID&, const char*, u64, u8);
    friend void ClearPropertiesForTesting();
    Map entries_;
};

// Creates the empty registry (runs by static initialisation at load; a second
// call keeps the existing one).
void InitPropertyRegistry();
// Frees every entry and the registry (runs at unload).
void DestroyPropertyRegistry();

// Lookup used by every typed property accessor: the entry registered for
// (classId, property), or null. Allocates nothing.
const PropertyInfo_t* FindProperty(const GUID& classId, const GUID& property);

// Run-time type name of a property value type. Registration and the accessors
// use this one name for a type.
template <class T>
const char* PropertyTypeName() {
    return typeid(T).name();
}

// Whole-text comparison of two type names (same length, same bytes). A null
// name matches nothing.
bool SameTypeName(const char* a, const char* b);

// --- for tests only: the library never calls these --------------------------
// Adds (or replaces) an entry; false when the registry does not exist.
bool AddPropertyForTesting(const GUID& classId, const GUID& property, const char* typeName,
                           u64 memberOffset, u8 locked);
// Removes every entry.
void ClearPropertiesForTesting();
