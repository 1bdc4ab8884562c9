// The views' shared look.
#include "video/ViewStyle.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

ViewColours ColoursOn(Colour background)
{
    const ViewColours tracker;
    // The tracker's own background keeps its fixed colours rather than derived ones.
    if (background == tracker.background) return tracker;
    // Luma uses weights of 299, 587 and 114 per thousand; e.g. 0x101318 gives
    // (16*299+19*587+24*114)/1000 = 18, so the ink is white.
    const int32_t luma =
        (((background >> 16) & 0xFF) * 299 + ((background >> 8) & 0xFF) * 587 + (background & 0xFF) * 114) / 1000;
    const Colour ink = luma < 128 ? 0xFFFFFF : 0x000000;
    ViewColours colours;
    colours.background = background;
    // Coverage is out of 256: panels stay close to the background, while text goes most of the way
    // to the ink.
    colours.panel = VideoFrame::Mix(background, ink, 8);
    colours.line = VideoFrame::Mix(background, ink, 28);
    colours.text = VideoFrame::Mix(background, ink, 200);
    colours.dim = VideoFrame::Mix(background, ink, 110);
    return colours;
}

int32_t TextScale(int32_t width, int32_t height)
{
    return std::max(1, std::min(width / 640, height / 360));
}

int32_t Margin(int32_t width, int32_t height)
{
    // Scales with the shorter side but never goes below 4 pixels; e.g. at 1920 x 1080 it is
    // 1080/54 = 20.
    return std::max(4, std::min(width, height) / 54);
}

const char* ClockText(char (&out)[32], double seconds)
{
    // Negative times show as 0, and fractions are dropped; e.g. 3725.9 becomes 3725, which prints
    // as "1:02:05".
    const auto whole = static_cast<long long>(std::max(seconds, 0.0));
    if (whole >= 3600) {
        std::snprintf(out, sizeof out, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    } else {
        std::snprintf(out, sizeof out, "%lld:%02lld", whole / 60, whole % 60);
    }
    return out;
}

void DrawTitleLine(const VideoFrame& frame, const PixelFont& font, int32_t scale, const ViewColours& colours, int32_t x,
                   int32_t y, int32_t width, std::string_view title, double at, double length)
{
    char now[32], end[32], clock[80];
    std::snprintf(clock, sizeof clock, "%s OF %s", ClockText(now, at), ClockText(end, length));
    const int32_t cell = PixelFont::kCell * scale;
    const auto clockCells = static_cast<int32_t>(std::strlen(clock));
    // Counts only whole cells, so the clock is right-aligned to the last whole cell that fits in
    // width.
    const int32_t cells = width / cell;
    frame.DrawText(font, x + (cells - clockCells) * cell, y, scale, clock, colours.dim);
    // The title stops two cells short of the clock; when there is no room left, it gets 0 cells.
    frame.DrawText(font, x, y, scale, title, colours.text, std::max(cells - clockCells - 2, 0));
}
