// The common palette and the plain picture record.  Build-time generator
// code; single-threaded.
#include "assets/pictures/Picture.h"

#include <algorithm>

const uint8_t CommonPaletteRgb[CommonColourCount][3] = {
    {6, 4, 22},      // Background
    {255, 56, 168},  // Line
    {24, 26, 86},    // Navy
    {38, 72, 192},   // Blue
    {48, 150, 246},  // Azure
    {124, 226, 255}, // Cyan
    {70, 20, 98},    // Plum
    {156, 34, 160},  // Magenta
    {244, 84, 92},   // Coral
    {255, 152, 48},  // Orange
    {255, 232, 112}, // Yellow
    {34, 190, 152},  // FontKey
    {255, 255, 255}, // White
    {192, 182, 238}, // Lavender
    {112, 102, 154}, // Slate
    {14, 86, 96},    // DeepTeal
};

Picture::Picture(std::string name, int w, int h, int planeCount)
    : dataName(std::move(name)), width(w), height(h), planes(planeCount), pixels(static_cast<size_t>(w) * h, 0)
{
}

void Picture::Fill(uint8_t colour)
{
    std::fill(pixels.begin(), pixels.end(), colour);
}

void Picture::UseCommonPalette()
{
    paletteRgb.assign(&CommonPaletteRgb[0][0], &CommonPaletteRgb[0][0] + 3 * CommonColourCount);
}

void Picture::UseTwoColourPalette()
{
    // Colour 0 is what start-up turns into 15 (shape or stroke), colour 1 the
    // background; shown black on white so the file reads well in any viewer.
    paletteRgb = {0, 0, 0, 255, 255, 255};
}

std::vector<Picture> MakeAllPictures()
{
    std::vector<Picture> all;
    all.push_back(MakePic1());
    all.push_back(MakePic2());
    all.push_back(MakeLogo());
    for (Picture& bar : MakeBars()) all.push_back(std::move(bar));
    all.push_back(MakeSprites());
    all.push_back(MakeMask(all.back()));
    all.push_back(MakeSmallFont());
    all.push_back(MakeLargeFont());
    return all;
}
