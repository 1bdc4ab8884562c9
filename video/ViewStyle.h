// What the views share: the tracker's colours, the size of their text and
// margins for a frame size, and the title line.  Plain C++; any thread.
#pragma once

#include "video/PixelFont.h"
#include "video/VideoFrame.h"

#include <cstdint>
#include <string_view>

// The tracker page's colours (web/tracker.css), or the like on another
// background.
struct ViewColours {
    Colour background = 0x101318;
    Colour panel = 0x181c23;
    Colour line = 0x2a303a;
    Colour text = 0xc8d0da;
    Colour dim = 0x7b8694;
};

// Panels, lines and text set off from this background, as the tracker's
// are from its own.
ViewColours ColoursOn(Colour background);

// The whole factor the font is drawn at: 2 at 1280 x 720, 3 at 1920 x 1080.
int32_t TextScale(int32_t width, int32_t height);
// The space around and between panels.
int32_t Margin(int32_t width, int32_t height);

// "m:ss" (or "h:mm:ss") of whole seconds into out; returns out.
const char* ClockText(char (&out)[32], double seconds);

// The title on the left of the line at y, and "m:ss OF m:ss" (the time at
// and the length) on its right, within width pixels from x.
void DrawTitleLine(const VideoFrame& frame, const PixelFont& font, int32_t scale, const ViewColours& colours, int32_t x,
                   int32_t y, int32_t width, std::string_view title, double at, double length);
