// A video frame as the views draw it: 32-bit pixels 0x00RRGGBB (in memory
// blue, green, red, unused), rows stride pixels apart, in memory the frame
// does not own (an encoder's buffer, or FramePixels).  Plain C++ with no
// platform calls; one thread draws a frame at a time, and nothing allocates.
#pragma once

#include "video/PixelFont.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

using Colour = uint32_t; // 0x00RRGGBB

struct VideoRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

struct VideoFrame {
    uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0; // pixels from one row to the next

    uint32_t* Row(int32_t y) const { return pixels + static_cast<ptrdiff_t>(y) * stride; }

    // Everything below is clipped to the frame.
    void Fill(Colour colour) const { FillRect({0, 0, width, height}, colour); }
    void FillRect(VideoRect rect, Colour colour) const;
    // Mixes colour into pixel (x, y) by coverage 0..256.
    void Blend(int32_t x, int32_t y, Colour colour, int32_t coverage) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        uint32_t& pixel = Row(y)[x];
        pixel = Mix(pixel, colour, coverage);
    }
    // Text in the font's cells, each pixel scale x scale, from (x, y), at most
    // maxCells cells (-1: all).  Lower case shows as upper case and a
    // character the font lacks as '?'.  Returns the cells drawn.
    int32_t DrawText(const PixelFont& font, int32_t x, int32_t y, int32_t scale, std::string_view text, Colour colour,
                     int32_t maxCells = -1) const;

    // a + (b - a) x coverage / 256 in each channel.
    static uint32_t Mix(uint32_t a, uint32_t b, int32_t coverage)
    {
        const uint32_t k = static_cast<uint32_t>(coverage);
        const uint32_t rb = ((a & 0xFF00FF) * (256 - k) + (b & 0xFF00FF) * k) >> 8;
        const uint32_t g = ((a & 0x00FF00) * (256 - k) + (b & 0x00FF00) * k) >> 8;
        return (rb & 0xFF00FF) | (g & 0x00FF00);
    }
};

// A frame with pixels of its own: previews, tests, benchmarks.
struct FramePixels {
    FramePixels(int32_t width, int32_t height)
        : pixels(static_cast<size_t>(width) * static_cast<size_t>(height)), frame{pixels.data(), width, height, width}
    {
    }
    std::vector<uint32_t> pixels;
    VideoFrame frame;
};
