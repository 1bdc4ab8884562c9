// Input files of the tools: read whole, with a message that says why not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads the file at path into bytes.  Anything that cannot be read as a file
// (missing, unreadable, a directory, larger than maxSize) fails with error set
// to "PATH: reason".  With regularOnly, anything but a regular file is refused
// without waiting on it (a named pipe without a writer would block the open).
bool ReadInputFile(const std::string& path, size_t maxSize, std::vector<uint8_t>& bytes, std::string& error,
                   bool regularOnly = false);
