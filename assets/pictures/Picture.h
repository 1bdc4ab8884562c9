// One generated picture (8-bit colour indices plus its colour map) and the
// common 16-colour palette the whole screen is designed around.  Build-time
// generator code; single-threaded.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Indices into the common palette.  Background, Line and FontKey have fixed
// jobs on screen: colour 0 behind everything, colour 1 the two horizontal
// lines of the main screen, colour 11 the transparent background of the
// large font.  The rest form two ramps (cool and warm) and a few neutrals.
enum Colour : uint8_t {
    Background = 0, // deep indigo, almost black
    Line = 1,       // hot pink
    Navy = 2,
    Blue = 3,
    Azure = 4,
    Cyan = 5,
    Plum = 6,
    Magenta = 7,
    Coral = 8,
    Orange = 9,
    Yellow = 10,
    FontKey = 11, // teal; transparent only inside the large font
    White = 12,
    Lavender = 13,
    Slate = 14,
    DeepTeal = 15,
};

inline constexpr int CommonColourCount = 16;
extern const uint8_t CommonPaletteRgb[CommonColourCount][3];

// A set of palette colours as a bit mask (bit i = colour i).
using ColourSet = uint16_t;
inline constexpr ColourSet AllColours = 0xFFFF;
constexpr ColourSet Colours(std::initializer_list<Colour> list)
{
    ColourSet set = 0;
    for (Colour c : list) set = static_cast<ColourSet>(set | (1u << c));
    return set;
}

struct Picture {
    std::string dataName; // upper case, such as "PIC1.IFF"
    int width = 0;
    int height = 0;
    int planes = 0;
    std::vector<uint8_t> pixels;     // width x height, top row first
    std::vector<uint8_t> paletteRgb; // red, green, blue triples

    Picture(std::string name, int w, int h, int planeCount);
    uint8_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    void Fill(uint8_t colour);
    void UseCommonPalette();
    // A two-colour map for the one-plane pictures (stencil and small font).
    void UseTwoColourPalette();
};

// The twelve pictures, in the order start-up loads them.
std::vector<Picture> MakeAllPictures();

Picture MakePic1();
Picture MakePic2();
Picture MakeLogo();
std::vector<Picture> MakeBars();
Picture MakeSprites();
Picture MakeMask(const Picture& sprites);
Picture MakeSmallFont();
Picture MakeLargeFont();

// Not embedded: the application icon, size x size pixels, drawn from the
// intro's scenery.  Colour IconClear (past the common palette) is
// transparent.
inline constexpr uint8_t IconClear = CommonColourCount;
Picture MakeIcon(int size);
