// Song files to bytes and back. Decoding takes any bytes without reading
// outside them and refuses what does not decode; encoding refuses a model that
// no file can hold. Any thread.
#pragma once

#include "song/SongFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Decodes the structure of a song file. On failure returns false and says why
// in error (with the byte offset where it applies).
bool DecodeSong(const uint8_t* data, size_t size, SongFile& song, std::string& error);

// Encodes song into bytes. On failure returns false and says why in error.
bool EncodeSong(const SongFile& song, std::vector<uint8_t>& bytes, std::string& error);
