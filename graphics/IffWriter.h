// Writes pictures as IFF ILBM files for our own tools and build-time
// generators.  Depends on nothing but the standard library; any thread.
#pragma once

#include <cstdint>
#include <vector>

enum class IlbmCompression : uint8_t { None = 0, ByteRun1 = 1 };

// Encodes width x height pixels (one colour index per byte, rows of width
// bytes, top row first) as an ILBM "FORM" with a BMHD, a CMAP and a BODY of
// `planes` bit-planes.  paletteRgb holds the colour map as red, green, blue
// triples; an empty palette writes no CMAP.  Plane rows are padded to whole
// 16-bit words as the format asks, so any width works (our reader takes only
// widths that are a multiple of 16).
//
// Returns false and leaves `out` empty when the picture cannot be stored
// faithfully: width or height 0 or above 65,535, planes outside 1..8, a
// pixel index that needs more than `planes` bits, a palette whose size is
// not a multiple of 3 or holds more than 256 colours.
bool WriteIlbm(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t planes,
               const std::vector<uint8_t>& paletteRgb, std::vector<uint8_t>& out,
               IlbmCompression compression = IlbmCompression::ByteRun1);
