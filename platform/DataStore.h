// The executable's own store of data items: read-only bytes by upper-case
// name, compiled in at build time and valid for the whole run of the process.
// Each executable gets its store from zt_embed_data in CMake; the platform
// decides how it is kept (a generated table, or the executable's resources).
#pragma once

#include <cstdint>
#include <optional>

struct DataStoreItem {
    const char* name;          // upper-case data name, such as "PIC1.IFF"
    const unsigned char* data; // never null, even for an empty item
    uint32_t size;
};

// Returns the item stored under this name, or nothing.
std::optional<DataStoreItem> FindStoredItem(const char* upperName);
