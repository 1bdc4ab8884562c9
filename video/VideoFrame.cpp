// Filling and text on a video frame.  Any thread, one frame at a time.
#include "video/VideoFrame.h"

#include <algorithm>

void VideoFrame::FillRect(VideoRect rect, Colour colour) const
{
    // Intersects the rect with the frame; a rect wholly outside, or of zero or negative size,
    // leaves x0 >= x1 or y0 >= y1, so nothing is filled.
    const int32_t x0 = std::max(rect.x, 0), x1 = std::min(rect.x + rect.width, width);
    const int32_t y0 = std::max(rect.y, 0), y1 = std::min(rect.y + rect.height, height);
    if (x0 >= x1) return;
    for (int32_t y = y0; y < y1; ++y) std::fill(Row(y) + x0, Row(y) + x1, colour);
}

int32_t VideoFrame::DrawText(const PixelFont& font, int32_t x, int32_t y, int32_t scale, std::string_view text,
                             Colour colour, int32_t maxCells) const
{
    // cell is one glyph's side in frame pixels, e.g. kCell 8 at scale 2 gives 16.
    const int32_t cell = PixelFont::kCell * scale;
    int32_t cells = 0;
    for (char ch : text) {
        if (maxCells >= 0 && cells >= maxCells) break;
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        if (!font.Has(ch)) ch = '?';
        const int32_t left = x + cells * cell;
        // Every character counts, even one skipped as off the frame, so later glyphs keep their
        // places and the returned count holds.
        ++cells;
        if (left >= width || left + cell <= 0 || y >= height || y + cell <= 0) continue;
        const uint8_t* glyph = font.rows[static_cast<unsigned char>(ch)];
        for (int32_t gy = 0; gy < PixelFont::kCell; ++gy) {
            for (int32_t gx = 0; gx < PixelFont::kCell; ++gx) {
                // Bit 7 is the glyph row's leftmost pixel; each set bit becomes one scale x scale
                // square.
                if (glyph[gy] & (0x80 >> gx)) FillRect({left + gx * scale, y + gy * scale, scale, scale}, colour);
            }
        }
    }
    return cells;
}
