// The application icon for the desktop's menus: a rounded tile showing the
// intro's striped sun over the glowing grid, with a chrome "Z" in front from
// 32 pixels up.  Drawn at each size rather than scaled, so small icons stay
// crisp.  Build-time generator code; single-threaded.
#include "assets/pictures/Picture.h"
#include "assets/pictures/Shading.h"
#include "assets/pictures/StrokeLetters.h"

#include <algorithm>
#include <cmath>

namespace {

// The square of the intro that the tile shows, in intro pixels: the sun
// with the mountains and the grid floor below it.
constexpr double kViewLeft = 88, kViewTop = 44, kViewSize = 144;

// The scenery averaged over the part of the intro that icon pixel (x, y)
// covers, so a small icon keeps the sun's stripes as shading, not noise.
Rgb SceneryAt(int x, int y, double tileLeft, double tileSize)
{
    const double scale = kViewSize / tileSize; // intro pixels per icon pixel
    const int samples = std::clamp(static_cast<int>(std::ceil(scale)), 1, 8);
    Rgb sum;
    for (int sy = 0; sy < samples; ++sy) {
        for (int sx = 0; sx < samples; ++sx) {
            double u = x + (sx + 0.5) / samples - tileLeft;
            double v = y + (sy + 0.5) / samples - tileLeft;
            sum = sum + IntroScenery(kViewLeft + u * scale, kViewTop + v * scale);
        }
    }
    return sum * (1.0 / (samples * samples));
}

// Distance outside a rounded square (negative inside).
double OutsideTile(double px, double py, double left, double size, double radius)
{
    double half = size / 2, cx = left + half;
    double qx = std::abs(px - cx) - (half - radius), qy = std::abs(py - cx) - (half - radius);
    double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

} // namespace

Picture MakeIcon(int size)
{
    Picture icon("ICON" + std::to_string(size), size, size, 5);
    icon.UseCommonPalette();
    icon.paletteRgb.insert(icon.paletteRgb.end(), {0, 0, 0}); // IconClear
    icon.Fill(IconClear);

    // The usual margin of the theme's icons, and a rim one pixel wide.
    const double tileLeft = size / 16, tileSize = size - 2 * tileLeft;
    const double radius = tileSize * 0.18;

    // The letter fills half the tile; its strokes keep a width that reads.
    const bool withLetter = size >= 32;
    const double unit = tileSize * 0.085, stroke = std::max(1.6, tileSize * 0.055);
    const double letterLeft = size / 2.0 - 2 * unit, letterTop = size / 2.0 - 3 * unit - 0.06 * tileSize;
    const PlacedLetter z = PlaceLetter('Z', letterLeft, letterTop, unit, unit);
    const double shadow = std::max(1.0, tileSize / 48);

    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double outside = OutsideTile(px, py, tileLeft, tileSize, radius);
            if (outside > 0) continue;
            uint8_t& pixel = icon.At(x, y);
            if (outside > -1) {
                pixel = Background;
                continue;
            }
            if (withLetter) {
                const double d = z.Distance(px, py);
                if (d <= stroke) {
                    static const Rgb chrome[] = {PaletteColour(White), PaletteColour(Cyan),     PaletteColour(Azure),
                                                 PaletteColour(Blue),  PaletteColour(Lavender), PaletteColour(White)};
                    pixel =
                        DitherColour(Gradient(chrome, 6, (py - letterTop + stroke) / (6 * unit + 2 * stroke)), x, y);
                    continue;
                }
                if (d <= stroke + std::max(1.0, stroke * 0.3) ||
                    z.Distance(px - shadow, py - shadow) <= stroke + std::max(1.0, stroke * 0.3)) {
                    pixel = Background;
                    continue;
                }
            }
            pixel = DitherColour(SceneryAt(x, y, tileLeft, tileSize), x, y);
        }
    }
    return icon;
}
