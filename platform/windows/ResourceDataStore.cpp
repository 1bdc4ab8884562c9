// The data store on Windows: the executable's own resources of type "DATA",
// named by upper-case data name.  Resource memory lives as long as the
// process and is used in place.  Window thread only.
#include "platform/DataStore.h"

#include <windows.h>

std::optional<DataStoreItem> FindStoredItem(const char* upperName)
{
    HRSRC resource = FindResourceA(nullptr, upperName, "DATA");
    if (!resource) return std::nullopt;
    const DWORD size = SizeofResource(nullptr, resource);
    HGLOBAL loaded = LoadResource(nullptr, resource);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    // A resource that cannot be loaded is not an error: the loose files follow.
    if (!data) return std::nullopt;
    return DataStoreItem{upperName, static_cast<const unsigned char*>(data), static_cast<uint32_t>(size)};
}
