// Reads a PNG the tools wrote, as RGB, noting whether it was indexed and how
// many palette entries it had.  Tests only; needs libpng.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

struct PngPicture {
    bool indexed = false;
    uint32_t colours = 0; // palette entries of an indexed picture
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

inline bool ReadPng(const std::string& path, PngPicture& picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    picture.indexed = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
    picture.colours = image.colormap_entries;
    picture.width = image.width;
    picture.height = image.height;
    image.format = PNG_FORMAT_RGB;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
}
