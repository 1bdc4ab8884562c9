// A made disk's pictures: a PNG (decoded by the caller) or an IFF ILBM,
// checked against the screen (the size it is shown at, the 16 colours the
// logo's palette gives the screen, which the bars, fonts and sprites share)
// and written as the IFF ILBM item the disk loads.  Pure; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Red, green, blue, alpha bytes, rows of width x 4 bytes, top row first.
struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
};

// Colour indices, rows of width bytes, and the palette as red, green, blue.
struct IndexedImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> paletteRgb;
};

inline constexpr uint32_t kScreenColours = 16;

// An IFF ILBM picture read whole; false with the reason.
bool DecodeIlbm(const std::vector<uint8_t>& iff, IndexedImage& image, std::string& error);

// The same, each pixel's colour looked up.
RgbaImage ColoursOf(const IndexedImage& image);

// The screen's colours: the first kScreenColours of the logo's palette.
bool ScreenPaletteOf(const std::vector<uint8_t>& logoIff, std::vector<uint8_t>& paletteRgb, std::string& error);

// The picture as the disk's item: an IFF ILBM of 4 planes with the screen's
// palette, when it is width x height, opaque, and draws with the screen's
// colours only.  Otherwise false, with what the screen needs and what the
// picture has.
bool PictureItem(const RgbaImage& image, uint32_t width, uint32_t height, const std::vector<uint8_t>& paletteRgb,
                 std::vector<uint8_t>& iff, std::string& error);
