// A monospaced font of 8 x 8 one-bit glyphs for the printable ASCII
// characters, drawn by VideoFrame::DrawText at any whole scale.  The views
// use the music disk's own small font (upper case, digits, a few signs).
// Read-only once loaded; any thread.
#pragma once

#include <cstdint>

struct PixelFont {
    static constexpr int32_t kCell = 8;
    // Row y of a character's glyph, bit 7 the leftmost pixel; all 0 for a
    // character the font lacks (see Has).
    uint8_t rows[128][kCell] = {};
    bool has[128] = {};

    bool Has(char ch) const { return static_cast<unsigned char>(ch) < 128 && has[static_cast<unsigned char>(ch)]; }
};

// The music disk's small font, read from its data item ("SMALLFONT.IFF");
// false, with the font left empty, when the item is missing or unreadable.
bool LoadSmallFont(PixelFont& font);
