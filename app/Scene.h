// The frame scene: the intro for the first 600 frames, then the main screen,
// and the song selection by function key.  Window thread only.
#pragma once

#include <cstdint>

// Draws one frame into TheDisplay.Frame and counts it in FrameCount.
void DrawFrame();

// Handles a released key by its virtual-key code: from frame 600 on, F1..F8
// (112..119) restart and play songs 1..8 and change the now-playing line.
void SelectSong(int32_t key);
