// Encoding of 8-bit indexed pixels as a PNG that carries its palette, for the
// tools that write pictures.  Pure function; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Encodes width x height colour indices, rows stride bytes apart, with a
// palette of entries (1..256) red, green, blue triples.  A transparentIndex
// in 0..entries-1 makes that one colour fully transparent (icons); -1 keeps
// every colour opaque.  On failure returns false with the reason in error.
bool EncodeIndexedPng(const uint8_t* pixels, uint32_t width, uint32_t height, size_t stride, const uint8_t* rgb,
                      uint32_t entries, std::vector<uint8_t>& png, std::string& error, int transparentIndex = -1);
