// Fonts that are ordinary pictures: one row of equally wide glyph cells and
// a character map saying which character each cell shows.  Window thread only.
#pragma once

#include "graphics/Bitmap.h"

#include <cstdint>

// Cell by cell, the characters of the two fonts of the presentation.  The
// underscores fill cells no character uses; the underscore itself ends up on
// the last of them.
inline constexpr const char kSmallFontMap[] = " !\"#___'()__,-._0123456789:;___?ABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr const char kLargeFontMap[] = "0123456789:;ABCDEFGHIJKLMNOPQRSTUVWXYZ?!'\",-. ";
static_assert(sizeof kSmallFontMap - 1 == 58 && sizeof kLargeFontMap - 1 == 46);

class BitmapFont : public Bitmap {
public:
    // Loads the picture, builds the mask for colour 11 when masked is nonzero
    // (whatever its value), and maps character i of charMap to cell i.  A
    // character that occurs twice keeps its last cell.
    void Load(const char* name, const char* charMap, uint32_t masked, uint32_t cellWidth);

    uint32_t CellWidth = 0;
    uint32_t GlyphOffset[256] = {}; // x of the character's cell; 0 when unmapped
    uint32_t GlyphWidth[256] = {};  // width drawn and advance; 0 when unmapped
};
