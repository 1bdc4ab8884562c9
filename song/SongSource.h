// The song source: a line-based text a musician can edit, parsed into the
// song file model. Any thread.
#pragma once

#include "song/SongFile.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct SourceError {
    int line = 0;   // from 1
    int column = 0; // from 1, in bytes
    std::string message;
};

// Parses a whole source. On failure returns false with the first error. Values
// that the file holds but the player does not handle (a track beyond the
// highest, notes above B-5, volumes above 64, ...) compile as written and are
// listed in warnings when given: CheckSong's warnings, at the line and column
// of the value, in text order (one about a value the text never states, such as
// the restart of a song without positions or a restart line, is left out).
bool ParseSongSource(std::string_view text, SongFile& song, SourceError& error,
                     std::vector<SourceError>* warnings = nullptr);

// "FILE:LINE:COLUMN: MESSAGE", the form editors jump to.
std::string FormatSourceError(const std::string& file, const SourceError& error);

// Compiles a source read from path into song file bytes.  On failure error
// is what the compiler prints ("PATH:LINE:COLUMN: message" for a mistake in
// the text, "PATH: message" for a song the encoder cannot write); warnings
// get "PATH:LINE:COLUMN: warning: ..." lines.
bool CompileSongSource(const std::string& path, std::string_view text, std::vector<uint8_t>& bytes, std::string& error,
                       std::vector<std::string>& warnings);
