// The items a made disk carries after the program's own bytes: they take the
// place of the built-in items of the same name.  Filled once at start-up on
// the window thread, read-only afterwards.
#pragma once

#include "platform/DataStore.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Reads the program's own file for a made disk's items.  A program as built
// has none and goes on with its built-in items.  Items that are not sound
// (cut short, changed, from a newer version) are reported ("File", 180) with
// the reason, and none of them is ever used.
void OpenOwnDiskItems();

// Uses the items of this trailer, copied, instead of the program's own: for
// the tools that draw a made disk.  False, with the reason, when they are
// not sound; the items used before stay.
bool UseDiskItems(const uint8_t* trailer, size_t size, std::string& error);

// The disk's item of this upper-case name, or nothing.  Its bytes live as
// long as the process.
std::optional<DataStoreItem> FindDiskItem(const char* upperName);
