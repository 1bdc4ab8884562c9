// Output files of the tools: written to a temporary beside the target and
// renamed into place, so a failed run never leaves a partial file.
#pragma once

#include <cstddef>
#include <string>

// Writes size bytes to path; on failure prints a message naming the path to
// standard error, leaves nothing behind and returns false.  An executable
// file may be run by whoever may read it.
bool WriteFileAtomically(const std::string& path, const void* bytes, size_t size, bool executable = false);
