// PNG decoding through libpng's simplified reader.
#include "tools/RgbaPng.h"

#include <png.h>

namespace {

// Far above the screen's 320 x 240; keeps a crafted header from asking for
// gigabytes before the size is refused.
constexpr uint64_t kMostPixels = 4096 * 4096;

} // namespace

bool DecodeRgbaPng(const std::vector<uint8_t>& png, RgbaImage& image, std::string& error)
{
    png_image reader{};
    reader.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&reader, png.data(), png.size())) {
        error = std::string("is not a PNG libpng can read: ") + reader.message;
        return false;
    }
    if (uint64_t{reader.width} * reader.height > kMostPixels) {
        error = "is " + std::to_string(reader.width) + " x " + std::to_string(reader.height) +
                ", far larger than the screen";
        png_image_free(&reader);
        return false;
    }
    reader.format = PNG_FORMAT_RGBA;
    image.width = reader.width;
    image.height = reader.height;
    image.pixels.assign(PNG_IMAGE_SIZE(reader), 0);
    if (!png_image_finish_read(&reader, nullptr, image.pixels.data(), 0, nullptr)) {
        error = std::string("cannot be decoded: ") + reader.message;
        png_image_free(&reader);
        return false;
    }
    return true;
}
