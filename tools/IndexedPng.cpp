// Indexed PNG encoding through libpng's simplified writer.
#include "tools/IndexedPng.h"

#include <png.h>

bool EncodeIndexedPng(const uint8_t* pixels, uint32_t width, uint32_t height, size_t stride, const uint8_t* rgb,
                      uint32_t entries, std::vector<uint8_t>& png, std::string& error, int transparentIndex)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = entries;
    // With a transparent colour the map becomes red, green, blue, alpha,
    // which libpng writes as the palette and its transparency chunk.
    std::vector<uint8_t> rgba;
    const void* colormap = rgb;
    // An index outside the palette is treated like -1, so the map stays RGB.
    if (transparentIndex >= 0 && static_cast<uint32_t>(transparentIndex) < entries) {
        for (uint32_t i = 0; i < entries; ++i) {
            const bool clear = i == static_cast<uint32_t>(transparentIndex);
            // Each triple gets alpha 255 and the transparent one gets 0, so rgba holds 4 × entries
            // bytes.
            rgba.insert(rgba.end(), {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], uint8_t(clear ? 0 : 255)});
        }
        image.format = PNG_FORMAT_RGBA_COLORMAP;
        colormap = rgba.data();
    }
    const auto rowStride = static_cast<png_int_32>(stride);
    png_alloc_size_t size = 0;
    // The size is queried first so the buffer can be sized exactly. The second call stores the
    // final size, which the resize below applies.
    bool written = png_image_write_get_memory_size(image, size, 0, pixels, rowStride, colormap);
    if (written) {
        png.resize(size);
        written = png_image_write_to_memory(&image, png.data(), &size, 0, pixels, rowStride, colormap);
    }
    if (!written) {
        // image.message holds libpng's reason, and png_image_free releases whatever libpng kept.
        error = image.message;
        png_image_free(&image);
        png.clear();
        return false;
    }
    png.resize(size);
    return true;
}
