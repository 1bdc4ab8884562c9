// The two buffers that bytes and texts cross by between the page and a
// module of the tracker (tk_input, tk_output, tk_output_length in
// TrackerCore.h): the core's and the video module's alike.  A module
// instance serves one caller on one thread, so they are global.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The output holds the text (or bytes); returns their length.
int32_t Say(std::string_view text);
int32_t SayBytes(const void* data, size_t size);
// The input's first size bytes; empty for a size it does not hold.
std::string_view InputText(int32_t size);
