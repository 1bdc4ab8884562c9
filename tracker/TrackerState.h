// What the tracker core's exports share: the song being edited and the two
// buffers that bytes and texts cross by.  A module instance serves one
// caller on one thread, so this state is global.
#pragma once

#include "editor/SongDocument.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern SongDocument TheDocument;

// The output holds the text (or bytes); returns their length.
int32_t Say(std::string_view text);
int32_t SayBytes(const void* data, size_t size);
// The input's first size bytes; empty for a size it does not hold.
std::string_view InputText(int32_t size);
