// The character maps of the two fonts: cell i of a font picture holds the
// glyph of the map's i-th character.  Shared by the picture generator, the
// text checker and whoever loads the fonts; plain constants, any thread.
#pragma once

// Small 8 x 8 font, 58 cells.  The underscores fill cells no character uses;
// the underscore itself lands on the last of them (cell 30).
inline constexpr char SmallFontMap[] =
    " !\"#___'()__,-._0123456789:;___?ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Large 24-pixel font, 46 cells.
inline constexpr char LargeFontMap[] =
    "0123456789:;ABCDEFGHIJKLMNOPQRSTUVWXYZ?!'\",-. ";

inline constexpr int SmallFontCellCount = sizeof SmallFontMap - 1;
inline constexpr int LargeFontCellCount = sizeof LargeFontMap - 1;
static_assert(SmallFontCellCount == 58 && LargeFontCellCount == 46);
