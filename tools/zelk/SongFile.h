// Reading a song file for the zelk subcommands and opening it in libzelk.
#pragma once

#include "zelk/zelk.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using ZelkSongHandle = std::unique_ptr<zelk_song, decltype(&zelk_close)>;

// Reads the whole file; on failure prints "zelk: PATH: reason" to standard
// error and returns false.
bool ReadSongFile(const std::string& path, std::vector<uint8_t>& bytes);

// Opens the bytes in libzelk; on refusal prints "zelk: PATH: not a playable
// song: reason" and returns null.
ZelkSongHandle OpenSong(const std::string& path, const std::vector<uint8_t>& bytes);
