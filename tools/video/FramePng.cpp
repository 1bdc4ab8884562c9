// Frame pictures through libpng's simplified writer.
#include "tools/video/FramePng.h"

#include <png.h>

// Unpacks each frame pixel, held as 0xRRGGBB in a 32-bit word, into a tightly packed 8-bit RGB
// buffer row by row. libpng's simplified writer then runs twice: first to learn the size, then to
// write into png. On success png is trimmed to the bytes written. On failure the reason is
// libpng's message from the image.
bool EncodeFramePng(const VideoFrame& frame, std::vector<uint8_t>& png, std::string& error)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 3);
    uint8_t* out = rgb.data();
    for (int32_t y = 0; y < frame.height; ++y) {
        const uint32_t* row = frame.Row(y);
        for (int32_t x = 0; x < frame.width; ++x) {
            *out++ = static_cast<uint8_t>(row[x] >> 16);
            *out++ = static_cast<uint8_t>(row[x] >> 8);
            *out++ = static_cast<uint8_t>(row[x]);
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(frame.width);
    image.height = static_cast<png_uint_32>(frame.height);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    bool written = png_image_write_get_memory_size(image, size, 0, rgb.data(), 0, nullptr);
    if (written) {
        png.resize(size);
        written = png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr);
    }
    if (!written) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    png.resize(size);
    return true;
}
