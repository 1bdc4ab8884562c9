// Lookup in the executable's generated data store.
#include "platform/table/DataStoreTable.h"

#include <cstring>

std::optional<DataStoreItem> FindStoredItem(const char* upperName)
{
    for (uint32_t i = 0; i < DataStoreItemCount; ++i) {
        if (std::strcmp(DataStoreItems[i].name, upperName) == 0) return DataStoreItems[i];
    }
    return std::nullopt;
}
