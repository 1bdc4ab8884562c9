// Reading a song file or a song source for the zelk subcommands and opening
// it in libzelk.
#pragma once

#include "song/SongSource.h" // CompileSongSource
#include "zelk/zelk.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using ZelkSongHandle = std::unique_ptr<zelk_song, decltype(&zelk_close)>;

// Reads the whole file; on failure says why in error ("PATH: reason").
bool ReadSongBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// Reads the whole file; on failure prints "zelk: PATH: reason" to standard
// error and returns false.
bool ReadSongFile(const std::string& path, std::vector<uint8_t>& bytes);

// True for a path that names a song source (".zsrc") rather than a song file.
bool IsSongSourcePath(const std::string& path);

// Reads the source at path and compiles it, printing the compiler's warnings
// on standard error; on failure prints why there too and returns false.
bool CompileSourceFile(const std::string& path, std::vector<uint8_t>& bytes);

// The song file at path, compiled first when it is a source; only a regular
// file, read without ever waiting on it.  On failure error says why as
// ReadSongBytes or CompileSongSource do; nothing is printed.
bool LoadSongOrSource(const std::string& path, std::vector<uint8_t>& bytes, std::string& error,
                      std::vector<std::string>& warnings);

// Whether a command takes song sources as well as song files.
enum class SongSources { Refused, Compiled };
// The start of the commands that play a song: the song at path read into
// bytes (a source compiled first where sources are taken) and opened in
// libzelk.  On failure what went wrong is printed ("zelk: PATH: reason", the
// compiler's warnings and mistakes as CompileSourceFile prints them) and the
// handle is null.
ZelkSongHandle ReadAndOpenSong(const std::string& path, SongSources sources, std::vector<uint8_t>& bytes);

// Opens song bytes already read from path in libzelk; on failure prints
// "zelk: PATH: reason" and the handle is null.
ZelkSongHandle OpenSongBytes(const std::string& path, const std::vector<uint8_t>& bytes);
