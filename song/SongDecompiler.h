// Song file model to song source text: the source compiles back to the same
// bytes. Any thread.
#pragma once

#include "song/SongFile.h"

#include <string>

std::string DecompileSong(const SongFile& song);
