// The scopes view: an oscilloscope per voice, drawn from that voice's own
// output and triggered on a rising edge so that a steady note stands still,
// labelled with the voice's number and the instrument it plays, and one of
// the four together; in a 2 x 2 grid or in rows, under the title line.
// Plain C++ with no platform calls; one thread; Draw allocates nothing.
#pragma once

#include "video/PixelFont.h"
#include "video/SongTimeline.h"
#include "video/VideoFrame.h"
#include "video/ViewStyle.h"

#include <cstdint>
#include <string>
#include <vector>

enum class ScopeLayout { Grid, Rows };

struct ScopeStyle {
    Colour voices[ZELK_VOICES] = {0x5fd3c0, 0xffd9a0, 0xd7a3ff, 0x9fc7ff};
    Colour master = 0xc8d0da;
    Colour background = 0x101318;
    double lineWidth = 0; // pixels; 0: one per 360 rows of the frame
    ScopeLayout layout = ScopeLayout::Grid;
};

class ScopeView {
public:
    ScopeView(int32_t width, int32_t height, const PixelFont& font, const ScopeStyle& style, std::string title);

    // Frames of sound past a moment that Draw reads: render that far first.
    int32_t Lookahead(int32_t rate) const { return WindowFrames(rate) / 2 + 1; }
    // Draws the moment at frame `at` of the timeline's sound, the traces
    // scaled by gain (a fade).
    void Draw(const VideoFrame& frame, const SongTimeline& timeline, int64_t at, double gain);

private:
    static constexpr int32_t kMaster = ZELK_VOICES; // the panel of all four
    struct Panel {
        VideoRect box;  // the panel
        VideoRect plot; // where the trace goes
        Colour colour;
    };

    static int32_t WindowFrames(int32_t rate) { return rate / 40; } // 25 ms across a scope
    void DrawTrace(const VideoFrame& frame, const Panel& panel, const SongTimeline& timeline, int32_t voice, int64_t at,
                   double gain);

    int32_t width, height;
    const PixelFont& font;
    ScopeStyle style;
    ViewColours colours;
    std::string title;
    int32_t scale;
    int32_t margin;
    double halfLine; // half the line's width
    int32_t reach;   // columns a column's stroke reaches either side
    Panel panels[ZELK_VOICES + 1];
    std::vector<float> ys, tops, bottoms; // per column of a plot
};
