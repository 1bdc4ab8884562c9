// The two font pictures: a hand-drawn 8 x 8 font and a 24-pixel shaded font
// built from the stroke letters.  Cell i holds the glyph of character i of
// the font's map.  Build-time generator code; single-threaded.
#include "assets/pictures/Picture.h"
#include "assets/pictures/Shading.h"
#include "assets/pictures/StrokeLetters.h"
#include "graphics/BitmapFont.h"

#include <cstring>

namespace {

// 8 x 8 glyphs: 7 rows of 7 columns drawn, the last row and column left
// free as spacing.  '#' is a stroke.  Stems are two pixels wide so the
// letters stay legible when every row takes another bar colour.
struct SmallGlyph {
    // The character of the font map that this glyph draws; FindSmallGlyph compares map characters
    // against it.
    char ch;
    // Seven strings of seven characters each, top row first. MakeSmallFont reads rows[y][x] for x
    // and y in 0..6, and only '#' sets a pixel; any other character leaves it at the background.
    const char* rows[7];
};

// Searched in order by FindSmallGlyph, so if a character appeared twice the first entry would win.
// A map character with no entry here gets a blank cell.
const SmallGlyph kSmallGlyphs[] = {
    {'A', {"..###..", ".##.##.", "##...##", "##...##", "#######", "##...##", "##...##"}},
    {'B', {"######.", "##...##", "##...##", "######.", "##...##", "##...##", "######."}},
    {'C', {".#####.", "##...##", "##.....", "##.....", "##.....", "##...##", ".#####."}},
    {'D', {"#####..", "##..##.", "##...##", "##...##", "##...##", "##..##.", "#####.."}},
    {'E', {"#######", "##.....", "##.....", "######.", "##.....", "##.....", "#######"}},
    {'F', {"#######", "##.....", "##.....", "######.", "##.....", "##.....", "##....."}},
    {'G', {".#####.", "##...##", "##.....", "##.####", "##...##", "##...##", ".#####."}},
    {'H', {"##...##", "##...##", "##...##", "#######", "##...##", "##...##", "##...##"}},
    {'I', {".####..", "..##...", "..##...", "..##...", "..##...", "..##...", ".####.."}},
    {'J', {".....##", ".....##", ".....##", ".....##", "##...##", "##...##", ".#####."}},
    {'K', {"##...##", "##..##.", "##.##..", "####...", "##.##..", "##..##.", "##...##"}},
    {'L', {"##.....", "##.....", "##.....", "##.....", "##.....", "##.....", "#######"}},
    {'M', {"##...##", "###.###", "#######", "##.#.##", "##...##", "##...##", "##...##"}},
    {'N', {"##...##", "###..##", "####.##", "##.####", "##..###", "##...##", "##...##"}},
    {'O', {".#####.", "##...##", "##...##", "##...##", "##...##", "##...##", ".#####."}},
    {'P', {"######.", "##...##", "##...##", "######.", "##.....", "##.....", "##....."}},
    {'Q', {".#####.", "##...##", "##...##", "##...##", "##.#.##", "##..##.", ".###.##"}},
    {'R', {"######.", "##...##", "##...##", "######.", "##.##..", "##..##.", "##...##"}},
    {'S', {".#####.", "##...##", "##.....", ".#####.", ".....##", "##...##", ".#####."}},
    {'T', {"######.", "..##...", "..##...", "..##...", "..##...", "..##...", "..##..."}},
    {'U', {"##...##", "##...##", "##...##", "##...##", "##...##", "##...##", ".#####."}},
    {'V', {"##...##", "##...##", "##...##", "##...##", ".##.##.", "..###..", "...#..."}},
    {'W', {"##...##", "##...##", "##...##", "##.#.##", "#######", "###.###", "##...##"}},
    {'X', {"##...##", "##...##", ".##.##.", "..###..", ".##.##.", "##...##", "##...##"}},
    {'Y', {"##..##.", "##..##.", "##..##.", ".####..", "..##...", "..##...", "..##..."}},
    {'Z', {"#######", "....##.", "...##..", "..##...", ".##....", "##.....", "#######"}},
    {'0', {".#####.", "##...##", "##..###", "##.#.##", "###..##", "##...##", ".#####."}},
    {'1', {"..##...", ".###...", "..##...", "..##...", "..##...", "..##...", ".####.."}},
    {'2', {".#####.", "##...##", ".....##", "...###.", ".##....", "##.....", "#######"}},
    {'3', {".#####.", "##...##", ".....##", "..####.", ".....##", "##...##", ".#####."}},
    {'4', {"...###.", "..####.", ".##.##.", "##..##.", "#######", "....##.", "....##."}},
    {'5', {"#######", "##.....", "######.", ".....##", ".....##", "##...##", ".#####."}},
    {'6', {".#####.", "##.....", "##.....", "######.", "##...##", "##...##", ".#####."}},
    {'7', {"#######", ".....##", "....##.", "...##..", "..##...", "..##...", "..##..."}},
    {'8', {".#####.", "##...##", "##...##", ".#####.", "##...##", "##...##", ".#####."}},
    {'9', {".#####.", "##...##", "##...##", ".######", ".....##", ".....##", ".#####."}},
    {' ', {".......", ".......", ".......", ".......", ".......", ".......", "......."}},
    {'!', {"..##...", "..##...", "..##...", "..##...", "..##...", ".......", "..##..."}},
    {'"', {".##.##.", ".##.##.", ".##.##.", ".......", ".......", ".......", "......."}},
    {'#', {".##.##.", "#######", ".##.##.", ".##.##.", "#######", ".##.##.", "......."}},
    {'\'', {"..##...", "..##...", ".##....", ".......", ".......", ".......", "......."}},
    {'(', {"...##..", "..##...", ".##....", ".##....", ".##....", "..##...", "...##.."}},
    {')', {".##....", "..##...", "...##..", "...##..", "...##..", "..##...", ".##...."}},
    {',', {".......", ".......", ".......", ".......", "..##...", "..##...", ".##...."}},
    {'-', {".......", ".......", ".......", ".#####.", ".......", ".......", "......."}},
    {'.', {".......", ".......", ".......", ".......", ".......", "..##...", "..##..."}},
    {':', {".......", "..##...", "..##...", ".......", "..##...", "..##...", "......."}},
    {';', {".......", "..##...", "..##...", ".......", "..##...", "..##...", ".##...."}},
    {'?', {".#####.", "##...##", ".....##", "...###.", "..##...", ".......", "..##..."}},
    {'_', {".......", ".......", ".......", ".......", ".......", ".......", "#######"}},
};

// A linear scan over the fifty entries that returns the first glyph whose ch equals the character,
// or nullptr when none does. It runs once per cell, so its cost does not matter.
const SmallGlyph* FindSmallGlyph(char ch)
{
    for (const SmallGlyph& glyph : kSmallGlyphs)
        if (glyph.ch == ch) return &glyph;
    return nullptr;
}

// The cell a character finally occupies: its last occurrence in the map, as
// the font loader keeps it.  Other occurrences are filler cells left blank.
bool IsFinalCell(const char* map, int cell)
{
    // strrchr returns the last position of map[cell] in the null-terminated map, and that matches
    // only for the final occurrence. For a map "A.A", cell 0 gives map + 2 and is skipped, while
    // cell 2 is drawn.
    return std::strrchr(map, map[cell]) == map + cell;
}

// sizeof of a string-literal array counts the terminating null, so subtracting one gives the cell
// count: a map "AB" has sizeof 3 and 2 cells. This holds only while the map is a char array.
constexpr int kSmallCellCount = sizeof kSmallFontMap - 1;
constexpr int kLargeCellCount = sizeof kLargeFontMap - 1;
constexpr int kLargeCell = 24;
constexpr int kLargeHeight = 23;
// Pixels whose centre lies within this distance of a stroke get the shaded fill. LargeStrokeColour
// also uses it as the outer end of its bevel ramp.
constexpr double kLargeStroke = 2.2;  // half the stroke width, pixels
// Pixels between 2.2 and 3.2 from the stroke become Background.
constexpr double kLargeOutline = 1.0; // dark rim around each stroke
// The letter is tested 2 pixels up and to the left, so its shadow falls 2 pixels down and to the
// right.
constexpr int kShadowOffset = 2;

const Rgb kLargeFill[] = {PaletteColour(White), PaletteColour(Yellow), PaletteColour(Orange),
                          PaletteColour(Coral), PaletteColour(Line),   PaletteColour(Magenta)};
// Plum is added to the six gradient colours because the shaded side of the bevel mixes towards
// Plum. DitherColour may pick only these seven.
constexpr ColourSet kLargeFillColours = Colours({White, Yellow, Orange, Coral, Line, Magenta, Plum});

// Colour of a stroke pixel: warm top-to-bottom gradient with a bevel lit
// from the upper left.
Rgb LargeStrokeColour(const PlacedLetter& letter, double px, double py, double d)
{
    // t = (py - 1.5) / 19 runs top to bottom over the six stops. For example, py = 11 gives t =
    // 0.5, which lands halfway between Orange and Coral. Gradient clamps t, so rows outside
    // 1.5..20.5 keep the end colours.
    Rgb colour = Gradient(kLargeFill, 6, (py - 1.5) / 19.0);
    // The distance field grows away from the stroke, so these central differences point outward. A
    // surface facing the upper left gives a negative nx + ny.
    double nx = letter.Distance(px + 0.5, py) - letter.Distance(px - 0.5, py);
    double ny = letter.Distance(px, py + 0.5) - letter.Distance(px, py - 0.5);
    // The value is 0 in the stroke's core (d up to 0.6) and rises to 1 at its border, so the bevel
    // tints only the outer part of each stroke.
    double edge = SmoothStep(kLargeStroke - 1.6, kLargeStroke, d);
    double light = -(nx + ny) * 0.7 * edge;
    // A positive light value tints towards White, and a negative one towards Plum, with different
    // strengths; Clamp01 keeps each mix within 0..1.
    if (light > 0) colour = Mix(colour, PaletteColour(White), Clamp01(light * 0.8));
    else colour = Mix(colour, PaletteColour(Plum), Clamp01(-light * 0.6));
    return colour;
}

} // namespace

// Builds a one-plane strip of 8-pixel cells in map order. The strip is filled with colour 1, and
// only ink pixels are set to 0, so each cell's eighth row and column stay as spacing.
Picture MakeSmallFont()
{
    constexpr int kCell = 8;
    Picture font("SMALLFONT.IFF", kCell * kSmallCellCount, kCell, 1);
    font.UseTwoColourPalette();
    font.Fill(1);
    for (int cell = 0; cell < kSmallCellCount; ++cell) {
        const SmallGlyph* glyph = FindSmallGlyph(kSmallFontMap[cell]);
        // Cells with no glyph, and cells that are not a character's final occurrence, stay all
        // colour 1.
        if (!glyph || !IsFinalCell(kSmallFontMap, cell)) continue;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x)
                if (glyph->rows[y][x] == '#') font.At(cell * kCell + x, y) = 0;
    }
    return font;
}

// Builds a four-plane strip of 24-pixel cells on FontKey, the large font's transparent colour.
// Each pixel is layered by its distance to the letter: fill, then outline, then shadow.
Picture MakeLargeFont()
{
    Picture font("FONT2.IFF", kLargeCell * kLargeCellCount, kLargeHeight, 4);
    font.UseCommonPalette();
    font.Fill(FontKey);
    for (int cell = 0; cell < kLargeCellCount; ++cell) {
        // The letter is placed in cell-local coordinates, because Distance is later queried with x
        // in 0..23. A character with no strokes leaves its cell all FontKey.
        PlacedLetter letter = PlaceLetter(kLargeFontMap[cell], 4.2, 3.0, 3.5, 2.55);
        if (letter.strokes.empty()) continue;
        for (int y = 0; y < kLargeHeight; ++y) {
            for (int x = 0; x < kLargeCell; ++x) {
                // Distances are measured from pixel centres.
                double px = x + 0.5, py = y + 0.5;
                double d = letter.Distance(px, py);
                uint8_t& pixel = font.At(cell * kLargeCell + x, y);
                // Order matters here. The shadow test runs only outside the outlined letter, so
                // the shadow never covers the letter or its rim. Pixels that no test reaches keep
                // FontKey.
                if (d <= kLargeStroke)
                    pixel = DitherColour(LargeStrokeColour(letter, px, py, d), x, y, kLargeFillColours);
                else if (d <= kLargeStroke + kLargeOutline) pixel = Background;
                else if (letter.Distance(px - kShadowOffset, py - kShadowOffset) <= kLargeStroke + kLargeOutline)
                    pixel = Navy;
            }
        }
    }
    return font;
}
