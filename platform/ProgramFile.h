// The program's own file, read back: a made disk carries its items after the
// program's own bytes.  Each platform says which file that is (the
// executable; in a page, the items the page was given).  Window thread, at
// start-up.
#pragma once

#include <cstddef>
#include <cstdint>

// The size of the program's own file; false when there is none to read.
bool ProgramFileSize(uint64_t& size);

// Copies size bytes from offset of the program's own file into buffer; false
// unless all of them were read.
bool ReadProgramFile(uint64_t offset, void* buffer, size_t size);
