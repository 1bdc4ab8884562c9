// The disk maker over files: the description and what it names read from
// the file system (PNG pictures decoded with libpng), our disk's inputs from
// the tool's data store, and a made disk's items from any of its three
// outputs.  For zelk disk, zelk info and zonatrak-shot --disk.  One thread.
#pragma once

#include "disk/DiskMaker.h"

#include <cstdint>
#include <string>
#include <vector>

// The largest file read as a made disk or a runtime.
inline constexpr size_t kLargestDiskFile = 256u << 20;

// Reads the description at path and makes its disk.  False with every
// problem ("FILE:LINE: message"); files names every file read (the
// description first), as the tools name them.
bool MakeDiskFromFile(const std::string& path, MadeDisk& disk, std::vector<std::string>& problems,
                      std::vector<std::string>* files = nullptr);

// The items of a disk given as a file: one of a made disk's outputs, or its
// description (the disk made on the way).  False with what is wrong, one
// problem a line.
bool DiskItemsFromFile(const std::string& path, std::vector<uint8_t>& trailer, std::string& error);
