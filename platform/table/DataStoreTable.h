// The data store as a table compiled into the executable, for platforms
// without executable resources.  zt-embedgen writes the table.
#pragma once

#include "platform/DataStore.h"

// Defined by the generated table of the executable.
extern const DataStoreItem DataStoreItems[];
extern const uint32_t DataStoreItemCount;
