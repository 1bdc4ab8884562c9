// The views' font taken from the music disk's small font picture: its
// strokes are colour 0 on colour 1, one 8-pixel cell per character of
// kSmallFontMap.
#include "video/PixelFont.h"

#include "graphics/BitmapFont.h"

bool LoadSmallFont(PixelFont& font)
{
    font = PixelFont{};
    BitmapFont picture;
    picture.Load("Smallfont.iff", kSmallFontMap, 0, PixelFont::kCell);
    if (!picture.Pixels || picture.BitsPerPixel != 8 || picture.Height < PixelFont::kCell) return false;
    for (int32_t ch = 32; ch < 127; ++ch) {
        if (picture.GlyphWidth[ch] != PixelFont::kCell) continue;
        const int64_t left = picture.GlyphOffset[ch];
        if (left + PixelFont::kCell > picture.Width) continue;
        for (int32_t y = 0; y < PixelFont::kCell; ++y) {
            const uint8_t* pixels = PixelAddress(picture, static_cast<int32_t>(left), y);
            uint8_t bits = 0;
            for (int32_t x = 0; x < PixelFont::kCell; ++x) {
                if (pixels[x] == 0) bits |= static_cast<uint8_t>(0x80 >> x);
            }
            font.rows[ch][y] = bits;
        }
        font.has[ch] = true;
    }
    return true;
}
