// The five colour-bar strips.  Each row is one colour (the scroller's strip:
// one two-pixel pattern), because the main screen takes a whole row's colour
// from its first pixels: AndRows colours text rows with them, StencilFill
// and the scroller fill whole frame rows.  Build-time generator code.
#include "assets/pictures/Picture.h"
#include "assets/pictures/Shading.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int kBarWidth = 16;

// Ordered threshold along a column, so transitions interleave rows evenly.
double RowThreshold(int y)
{
    static const double kThresholds[4] = {0.125, 0.625, 0.375, 0.875};
    return kThresholds[y & 3];
}

// A strip that walks through path (cyclically), rowsPerStep rows per colour;
// the second half of each step blends into the next colour by interleaving rows.
Picture PathBar(const char* name, int height, const std::vector<Colour>& path, int rowsPerStep, int startRow = 0)
{
    Picture bar(name, kBarWidth, height, 4);
    bar.UseCommonPalette();
    int count = static_cast<int>(path.size());
    for (int y = 0; y < height; ++y) {
        int pos = y + startRow;
        int step = pos / rowsPerStep;
        double within = (pos % rowsPerStep + 0.5) / rowsPerStep;
        double blend = Clamp01((within - 0.5) / 0.5);
        Colour colour = blend > RowThreshold(y) ? path[(step + 1) % count] : path[step % count];
        for (int x = 0; x < kBarWidth; ++x) bar.At(x, y) = colour;
    }
    return bar;
}

// The scroller's strip: glowing tubes on a dark ground.  Its rows are
// two-pixel patterns, so two neighbouring ramp colours side by side give
// the in-between shades.
Picture ScrollerBar()
{
    static const Colour kRamp[] = {Background, Navy, Blue, Azure, Cyan, White};
    constexpr int kTop = 5; // last index of the ramp
    Picture bar("BARS3.IFF", kBarWidth, 58, 4);
    bar.UseCommonPalette();
    for (int y = 0; y < bar.height; ++y) {
        double glow = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * (y + 0.5) / 29.0);
        double level = std::pow(glow, 1.4) * 0.86 * kTop;
        int low = static_cast<int>(level);
        double frac = level - low;
        Colour left = kRamp[frac < 0.75 ? low : low + 1];
        Colour right = kRamp[frac < 0.25 ? low : low + 1];
        for (int x = 0; x < kBarWidth; ++x) bar.At(x, y) = (x & 1) ? right : left;
    }
    return bar;
}

} // namespace

std::vector<Picture> MakeBars()
{
    std::vector<Picture> bars;
    // Behind the sprite columns, fixed to the screen rows 36..195: a rainbow
    // from cool at the top to warm at the bottom, so every column changes
    // colour as it rises and falls.
    bars.push_back(
        PathBar("BARS2.IFF", 184, {Cyan, Azure, Blue, Magenta, Line, Coral, Orange, Yellow, White, Cyan}, 20));
    bars.push_back(ScrollerBar());
    // The menu rows: warm flames for lines 1 and 4, cool ice for lines 2 and 3.
    bars.push_back(PathBar("BARS4.IFF", 128, {Yellow, Orange, Coral, Line, Magenta, Line, Coral, Orange}, 4));
    bars.push_back(PathBar("BARS5.IFF", 128, {White, Lavender, Cyan, Azure, Blue, Azure, Cyan, Lavender}, 4));
    // The now-playing line: a slow sea-green shimmer, set apart from the menu.
    bars.push_back(PathBar("BARS6.IFF", 64, {White, Cyan, FontKey, Cyan, White, Yellow}, 6));
    return bars;
}
