// The frame scene: the intro for the first 600 frames, then the main screen,
// and the song selection by function key.  Window thread only.
#pragma once

#include <cstdint>

// Draws one frame into TheDisplay.Frame and counts it in FrameCount.
void DrawFrame();

// Handles a released key by its virtual-key code: from frame 600 on, F1..F8
// (112..119) restart and play songs 1..8 and change the now-playing line.
void SelectSong(int32_t key);

// The menu on the main screen: four lines of the small font from the top of
// the frame, F1..F4 starting at MenuLeft and F5..F8 at MenuRightColumn.
inline constexpr int32_t MenuLeft = 8;
inline constexpr int32_t MenuLineHeight = 8;
inline constexpr int32_t MenuRightColumn = MenuLeft + 20 * 8; // character 20 of the line

// Handles a click or tap on the frame at (x, y): one on a menu song's half
// of its line selects that song as its key would.
void SelectSongAt(int32_t x, int32_t y);

// The main screen's counters, advanced once per main-screen frame and never
// negative; the screen is a function of them, FrameCount and NowPlaying.
extern int32_t BarCount;                  // scrolls the bar colours of the menu and now-playing rows
extern int32_t WobblePhase;               // logo wobble and the wave of sprite columns
extern int32_t ColourPhase;               // bounce of the scroller's colour rows
extern int32_t ScrollPos;                 // scroller position in pixels; back to 0 at the end of the text
inline constexpr int32_t ScrollSpeed = 1; // pixels the scroller moves per frame
