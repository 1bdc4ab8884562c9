// The two intro pictures, designed as a pair: one scene (a striped sun
// sinking behind mountains over a glowing grid, under the title) painted in
// continuous colour and dithered twice with opposite thresholds.  Shown on
// alternate frames they mix in the eye into twice as many shades as either
// holds.  Build-time generator code; single-threaded.
#include "assets/pictures/Picture.h"
#include "assets/pictures/Shading.h"
#include "assets/pictures/StrokeLetters.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr double kHorizon = 128;
constexpr double kSunX = 160, kSunY = 110, kSunRadius = 56;

Rgb Sky(double x, double y)
{
    static const Rgb stops[] = {FromBytes(6, 4, 26), FromBytes(26, 10, 66), FromBytes(70, 18, 108),
                                FromBytes(120, 28, 130), FromBytes(150, 34, 140)};
    Rgb colour = Gradient(stops, 5, y / kHorizon);
    // Stars, thinning out towards the glow of the horizon.
    int ix = static_cast<int>(x), iy = static_cast<int>(y);
    double star = HashUnit(ix, iy, 7);
    double density = 0.012 * (1 - SmoothStep(20, 95, y));
    if (star < density) colour = Mix(colour, PaletteColour(White), 0.45 + 0.55 * HashUnit(ix, iy, 8));
    return colour;
}

// The sun, or false where it is not (outside it or in a gap of its stripes).
bool Sun(double x, double y, Rgb& colour)
{
    double dx = x - kSunX, dy = y - kSunY;
    if (dx * dx + dy * dy > kSunRadius * kSunRadius) return false;
    double stripesFrom = kSunY - 12;
    if (y > stripesFrom) {
        double s = (y - stripesFrom) / (kHorizon - stripesFrom);
        double period = 9 - 3 * s;
        double gap = 1 + 4.5 * s;
        if (std::fmod(y - stripesFrom, period) < gap) return false;
    }
    static const Rgb stops[] = {PaletteColour(Yellow), PaletteColour(Orange), PaletteColour(Coral),
                                PaletteColour(Line)};
    colour = Gradient(stops, 4, (y - (kSunY - kSunRadius)) / (kHorizon - (kSunY - kSunRadius)));
    return true;
}

// Height of a mountain ridge above the horizon at x: a few sines, low in the
// middle so the sun stays in view.
double Ridge(double x, double seed, double scale)
{
    double h = 0;
    for (int i = 1; i <= 4; ++i)
        h += std::sin(x * 0.021 * i * i + seed * i) / i + 0.5 * std::sin(x * 0.11 * i + seed * 3.1) / (i * i);
    double open = SmoothStep(40, 120, std::abs(x - kSunX));
    return std::max(0.0, (12 + 9 * h) * scale * open);
}

// Coverage (0..1) of the grid line nearest to coordinate u, where one unit
// of u spans unitPixels on screen: antialiased, and faded into an even glow
// where the lines crowd closer than a few pixels.
double GridLine(double u, double unitPixels)
{
    double distance = std::abs(u - std::floor(u + 0.5)) * unitPixels;
    double sharp = 1 - SmoothStep(0.35, 1.25, distance);
    double crowd = SmoothStep(2, 6, unitPixels);
    return sharp * crowd + (1 - crowd) * std::min(1.0, 1.6 / unitPixels);
}

Rgb Floor(double x, double y)
{
    constexpr double kEye = 1.8;  // camera height in grid units
    constexpr double kFocal = 80; // pixels
    double below = y - kHorizon + 0.5;
    double across = (x - kWidth / 2.0) * kEye / below;
    double depth = kEye * kFocal / below;
    double line = std::max(GridLine(across, below / kEye), GridLine(depth, below * below / (kEye * kFocal)));
    double fade = SmoothStep(0, 70, below);
    Rgb ground = Mix(FromBytes(60, 14, 80), FromBytes(10, 6, 34), fade);
    Rgb glow = Mix(PaletteColour(Orange), PaletteColour(Line), SmoothStep(0, 8, below));
    ground = Mix(ground, glow, (1 - SmoothStep(0, 12, below)) * 0.75);
    Rgb lineColour = Mix(PaletteColour(Line), PaletteColour(Cyan), SmoothStep(8, 72, below));
    return Mix(ground, lineColour, line * (0.6 + 0.4 * fade));
}

Rgb Title(const std::vector<PlacedLetter>& word, double x, double y, double stroke, bool& inside)
{
    double d = WordDistance(word, x, y);
    inside = true;
    if (d <= stroke) {
        static const Rgb chrome[] = {PaletteColour(White), PaletteColour(Cyan),     PaletteColour(Azure),
                                     PaletteColour(Blue),  PaletteColour(Lavender), PaletteColour(White)};
        return Gradient(chrome, 6, (y - 10) / 30);
    }
    if (d <= stroke + 1.3) return PaletteColour(Background);
    if (WordDistance(word, x - 2, y - 2) <= stroke + 1.3) return FromBytes(20, 8, 50);
    inside = false;
    return {};
}

} // namespace

Rgb IntroScenery(double x, double y)
{
    Rgb colour;
    if (y >= kHorizon) return Floor(x, y);
    double far = kHorizon - Ridge(x, 1.3, 1.0);
    double near = kHorizon - Ridge(x + 57, 4.2, 0.75) + 2;
    if (y >= near) {
        double rim = SmoothStep(2, 0, y - near);
        return Mix(FromBytes(14, 8, 40), PaletteColour(Cyan), rim * 0.8);
    }
    if (y >= far) {
        double rim = SmoothStep(2, 0, y - far);
        return Mix(FromBytes(44, 14, 74), PaletteColour(Line), rim * 0.8);
    }
    if (Sun(x, y, colour)) return colour;
    colour = Sky(x, y);
    double dx = x - kSunX, dy = y - kSunY;
    double halo = std::exp(-std::max(0.0, std::sqrt(dx * dx + dy * dy) - kSunRadius) / 16);
    return Mix(colour, PaletteColour(Coral), halo * 0.35);
}

namespace {

Rgb Scene(const std::vector<PlacedLetter>& title, double x, double y)
{
    bool inTitle;
    Rgb colour = Title(title, x, y, 3.1, inTitle);
    return inTitle ? colour : IntroScenery(x, y);
}

Picture MakeIntro(const char* name, int phase)
{
    Picture picture(name, kWidth, kHeight, 4);
    picture.UseCommonPalette();
    const double unitX = 6, advance = 36, stroke = 3.1;
    const double left = (kWidth - (7 * advance + 4 * unitX + 2 * stroke)) / 2 + stroke;
    std::vector<PlacedLetter> title = PlaceWord("ZONATRAK", left, 10 + stroke, unitX, 4.4, advance);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            picture.At(x, y) = DitherColour(Scene(title, x + 0.5, y + 0.5), x, y, AllColours, phase);
    return picture;
}

} // namespace

Picture MakePic1()
{
    return MakeIntro("PIC1.IFF", 0);
}
Picture MakePic2()
{
    return MakeIntro("PIC2.IFF", 1);
}
