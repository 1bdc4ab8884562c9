// The song source: a line-based text a musician can edit, parsed into the
// song file model. Any thread.
#pragma once

#include "tools/songsource/SongFile.h"

#include <string>
#include <string_view>

struct SourceError {
    int line = 0;   // from 1
    int column = 0; // from 1, in bytes
    std::string message;
};

// Parses a whole source. On failure returns false with the first error.
bool ParseSongSource(std::string_view text, SongFile& song, SourceError& error);

// "FILE:LINE:COLUMN: MESSAGE", the form editors jump to.
std::string FormatSourceError(const std::string& file, const SourceError& error);
