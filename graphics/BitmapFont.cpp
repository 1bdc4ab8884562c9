// Glyph tables and text drawing.  Window thread only; DrawText allocates nothing.
#include "graphics/BitmapFont.h"

#include <cstring>

namespace {

constexpr uint32_t kFontKeyColour = 11;

} // namespace

void BitmapFont::Load(const char* name, const char* charMap, uint32_t masked, uint32_t cellWidth)
{
    Bitmap::Load(name, 0, 0);
    if (masked != 0) BuildMask(kFontKeyColour); // the key is always 11, not masked's value
    CellWidth = cellWidth;
    std::memset(GlyphOffset, 0, sizeof GlyphOffset);
    std::memset(GlyphWidth, 0, sizeof GlyphWidth);
    if (!charMap) return;
    for (uint64_t i = 0; charMap[i] != '\0'; ++i) {
        // A cell whose right edge does not fit a 32-bit signed coordinate
        // could never be drawn; leaving it unmapped keeps the arithmetic of
        // DrawText in range.
        const uint64_t offset = i * cellWidth;
        if (offset + cellWidth > INT32_MAX) break;
        const uint8_t ch = static_cast<uint8_t>(charMap[i]);
        GlyphOffset[ch] = static_cast<uint32_t>(offset);
        GlyphWidth[ch] = cellWidth;
    }
}

void Bitmap::DrawText(int32_t x, int32_t y, const BitmapFont& font, const char* text)
{
    if (!text) return;
    if (static_cast<int64_t>(y) + font.Height - 1 < 0 || y > Height || x > Width || text[0] == '\0') return;
    const bool masked = font.KeyColour != 0;
    // Texts of any length are drawn in full; drawing stops at the right edge.
    int64_t left = x;
    for (const char* p = text; *p != '\0' && left < Width; ++p) {
        const uint8_t ch = static_cast<uint8_t>(*p);
        const int32_t sx0 = static_cast<int32_t>(font.GlyphOffset[ch]);
        const int32_t sx1 = static_cast<int32_t>(font.GlyphOffset[ch] + font.GlyphWidth[ch]);
        // A glyph wholly left of column 0 draws nothing; skipping the call
        // keeps far-left positions from leaving the 32-bit range.
        if (left + font.GlyphWidth[ch] > 0) {
            if (masked) {
                BlitRectMasked(font, sx0, 0, sx1, font.Height, static_cast<int32_t>(left), y);
            } else {
                BlitRect(font, sx0, 0, sx1, font.Height, static_cast<int32_t>(left), y);
            }
        }
        left += font.GlyphWidth[ch];
    }
}
