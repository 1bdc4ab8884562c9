// Whether the player would take a song, asked of its own loader so that the
// answer can never drift from what stored files rely on.  Any thread.
#pragma once

#include "song/SongFile.h"

#include <cstdint>
#include <string>
#include <vector>

// Empty when SongPlayer::LoadSong takes the bytes; otherwise its reason.
std::string PlayerRefusal(const std::vector<uint8_t>& bytes);
// The same for a song model; a model that encodes to no file at all is
// refused with the encoder's reason.
std::string PlayerRefusal(const SongFile& song);
