// The logo: "ORVAK" in large chrome letters with a deep extrusion, on
// colour 0.  Build-time generator code; single-threaded.
#include "assets/pictures/Picture.h"
#include "assets/pictures/Shading.h"
#include "assets/pictures/StrokeLetters.h"

#include <cmath>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 167;
// The main screen does not clear the frame row under the logo's row 165
// beside the wobbling logo, so that row must stay colour 0.
constexpr int kLastDrawnRow = 164;

constexpr double kStroke = 7.2; // half the stroke width
constexpr double kRim = 1.6;    // bright rim around the face
constexpr int kExtrusion = 7;   // depth of the extrusion, pixels down-right
constexpr double kTop = 13;     // top of the letter faces, centring the logo in rows 0..164
constexpr double kUnitY = 19.5; // pixels per grid unit, vertically

// Chrome: a sky above the horizon line, warm ground below it.
Rgb ChromeColour(double t)
{
    static const Rgb sky[] = {PaletteColour(Navy), PaletteColour(Blue), PaletteColour(Azure), PaletteColour(Cyan),
                              PaletteColour(White)};
    static const Rgb ground[] = {PaletteColour(Plum), PaletteColour(Magenta), PaletteColour(Line),
                                 PaletteColour(Orange), PaletteColour(Yellow)};
    constexpr double horizon = 0.54;
    return t < horizon ? Gradient(sky, 5, t / horizon) : Gradient(ground, 5, (t - horizon) / (1 - horizon));
}

// A four-pointed glint of light centred on (cx, cy).
void DrawGlint(Picture& logo, int cx, int cy)
{
    auto put = [&](int x, int y, Colour c) {
        if (x >= 0 && x < kWidth && y >= 0 && y <= kLastDrawnRow) logo.At(x, y) = c;
    };
    for (int k = -7; k <= 7; ++k) {
        Colour c = std::abs(k) <= 3 ? White : Cyan;
        put(cx + k, cy, c);
        if (std::abs(k) <= 5) put(cx, cy + k, c);
    }
    for (int dx : {-1, 1})
        for (int dy : {-1, 1}) put(cx + dx, cy + dy, Cyan);
}

} // namespace

Picture MakeLogo()
{
    Picture logo("ORVAK.IFF", kWidth, kHeight, 4);
    logo.UseCommonPalette();
    const double unitX = 10.2, advance = 60;
    const double left = (kWidth - (4 * advance + 4 * unitX + 2 * kStroke + kExtrusion)) / 2 + kStroke;
    std::vector<PlacedLetter> word = PlaceWord("ORVAK", left, kTop + kStroke, unitX, kUnitY, advance);
    const double faceTop = kTop, faceHeight = 6 * kUnitY + 2 * kStroke;

    for (int y = 0; y <= kLastDrawnRow; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            double px = x + 0.5, py = y + 0.5;
            double d = WordDistance(word, px, py);
            uint8_t& pixel = logo.At(x, y);
            if (d <= kStroke) {
                // Each stroke is a rounded tube lit from the upper left.
                double nx = WordDistance(word, px + 0.5, py) - WordDistance(word, px - 0.5, py);
                double ny = WordDistance(word, px, py + 0.5) - WordDistance(word, px, py - 0.5);
                double across = d / kStroke;
                double t = (py - faceTop) / faceHeight - (nx + ny) * across * 0.10;
                Rgb colour = ChromeColour(t);
                double light = -(nx + ny) * 0.7 * across * across;
                if (light > 0.35) colour = Mix(colour, PaletteColour(White), Clamp01((light - 0.35) * 1.6));
                pixel = DitherColour(colour, x, y);
            } else if (d <= kStroke + kRim) {
                pixel = Background;
            } else {
                // The extrusion: the face pushed back down and to the right,
                // lit less the deeper it goes.
                for (int k = 1; k <= kExtrusion; ++k) {
                    if (WordDistance(word, px - k * 0.75, py - k) <= kStroke + kRim * 0.5) {
                        Rgb side = Mix(PaletteColour(Blue), PaletteColour(Navy), k / double(kExtrusion));
                        pixel = DitherColour(side, x, y, Colours({Blue, Navy, Plum, Background}));
                        break;
                    }
                }
            }
        }
    }
    // Glints where the light strikes the upper-left edges: the O's shoulder,
    // the A's apex and the tip of the K's arm (letter, grid x, grid y).
    const struct {
        int letter;
        double gx, gy;
    } glints[] = {{0, 0, 1}, {3, 1.5, 0}, {4, 4, 0}};
    for (const auto& g : glints) {
        double x = left + g.letter * advance + g.gx * unitX - 0.45 * kStroke;
        double y = kTop + kStroke + g.gy * kUnitY - 0.55 * kStroke;
        DrawGlint(logo, static_cast<int>(x), static_cast<int>(y));
    }
    return logo;
}
