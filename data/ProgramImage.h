// Where the program as built ends in its file, so that what follows (a made
// disk's items) can be found: an ELF or PE executable ends with the last of
// its headers, sections and tables; any other file (a page's inlined items)
// has no program part.  The headers are read through a callback, from a file
// or from memory.  Pure; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Copies size bytes from offset of the file into buffer; false unless all
// of them could be read.
using ReadFileBytes = std::function<bool(uint64_t offset, void* buffer, size_t size)>;

// The length of the program part of a file of fileSize bytes: 0 for a file
// that is neither ELF nor PE.  False, with the reason, for an executable
// whose headers point outside the file.
bool ProgramImageSize(const ReadFileBytes& read, uint64_t fileSize, uint64_t& imageSize, std::string& error);
