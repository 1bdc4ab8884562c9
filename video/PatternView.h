// The pattern view: the position being heard as the tracker shows it (row
// numbers, then each voice's note, instrument, command and parameter in the
// tracker's colours), the heard row lit in the middle and the rows scrolling
// past it, under the title line, the order list with the position marked and
// each voice's track.  Plain C++ with no platform calls; one thread; Draw
// allocates nothing.
#pragma once

#include "video/PixelFont.h"
#include "video/SongTimeline.h"
#include "video/VideoFrame.h"
#include "video/ViewStyle.h"

#include <cstdint>
#include <string>

class PatternView {
public:
    PatternView(int32_t width, int32_t height, const PixelFont& font, Colour background, std::string title);

    void Draw(const VideoFrame& frame, const SongTimeline& timeline, int64_t at) const;

    // Cells of a pattern line: the row number, then each voice's fields.
    static constexpr int32_t kRowNumberCells = 4;
    static constexpr int32_t kVoiceCells = 12; // " C-3 01 A0F "
    static constexpr int32_t kLineCells = kRowNumberCells + ZELK_VOICES * kVoiceCells;

private:
    void DrawOrderList(const VideoFrame& frame, const zelk_song* song, int32_t position, int32_t y) const;
    void DrawVoiceHeads(const VideoFrame& frame, const zelk_position& entry, int32_t y) const;
    void DrawRow(const VideoFrame& frame, const zelk_song* song, const zelk_position& entry, int32_t row,
                 int32_t y) const;

    int32_t width, height;
    const PixelFont& font;
    ViewColours colours;
    std::string title;
    int32_t scale; // of the whole view's text
    int32_t margin;
    int32_t cell;       // a character's width and height in pixels
    int32_t lineHeight; // of a pattern row
    int32_t left;       // where the pattern's lines start, centred
    int32_t rowsTop;    // where the rows' area starts
};
