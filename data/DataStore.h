// The executable's own store of data items: read-only bytes by upper-case
// name, compiled in at build time and valid for the whole run of the process.
// Each executable links exactly one generated table (zt_embed_data in CMake).
#pragma once

#include <cstdint>

struct DataStoreItem {
    const char* name;          // upper-case data name, such as "PIC1.IFF"
    const unsigned char* data; // never null, even for an empty item
    uint32_t size;
};

// Defined by the generated table of the executable.
extern const DataStoreItem DataStoreItems[];
extern const uint32_t DataStoreItemCount;

// Returns the item stored under exactly this name, or null.
const DataStoreItem* FindStoredItem(const char* upperName);
